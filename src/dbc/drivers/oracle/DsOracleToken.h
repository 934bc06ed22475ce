// The Oracle dialect of the tokenizer: numbers with exponents, texts in
// apostrophes and names in double quotes with doubled quotes inside, texts
// with a delimiter of their own ("q'[...]'"), "--" and
// "/*" comments, the two-character symbols "<=", ">=", "<>", "!=" and "||",
// and words of letters, digits, "_", "$", "#", "@" and the bytes 128..255
// (every byte of a UTF-8 sequence, so a name never splits); a word never
// starts with a digit or "@".
#pragma once

#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsTokenizer.h"
#include "dbc/drivers/dblib/DsSybaseToken.h"
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"

class TDsOracleNumberState : public TDsPostgreSQLNumberState {};

class TDsOracleQuoteState : public TDsGenericSQLQuoteState {};

// "--" to the end of the line and "/* ... */"; a lone "-" or "/" is a symbol.
class TDsOracleCommentState : public TDsSybaseCommentState {};

class TDsOracleSymbolState : public TDsSymbolState {
public:
    TDsOracleSymbolState();
};

// Words; and the texts with a quote delimiter of their own, "q'[...]'",
// "Q'{...}'", "nq'<...>'", "q'(...)'", "q'!...!'": a bracket closes with its
// partner, any other character with itself, and the text ends at the
// closing delimiter followed by an apostrophe (tkQuoted).
class TDsOracleWordState : public TDsGenericSQLWordState {
public:
    TDsOracleWordState();
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

class TDsOracleTokenizer : public TDsTokenizer {
public:
    TDsOracleTokenizer();
};
