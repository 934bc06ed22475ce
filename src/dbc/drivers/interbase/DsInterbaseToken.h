// The Interbase/Firebird dialect of the tokenizer: "$" in words (system names
// such as RDB$RELATIONS), "/* */" comments and "--" to the end of the line
// (no "//"), the
// symbols "!=", "!<" and "!>", names in double quotes and texts in
// apostrophes with doubled inner quotes, and the PostgreSQL number rules.
#pragma once

#include "dbc/DsGenericSqlToken.h"
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"

class TDsInterbaseNumberState : public TDsPostgreSQLNumberState {};

// Texts in apostrophes with doubled inner quotes, names in double quotes,
// and texts of another delimiter as the server reads them: after a "q" or
// "Q" word, "'{...}'", "'(...)'", "'[...]'", "'<...>'", or "'!...!'" with
// any other byte, end only at the closing delimiter followed by an
// apostrophe (the "q" stays a word of its own).
class TDsInterbaseQuoteState : public TDsGenericSQLQuoteState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar, IDsTokenizer* Tokenizer) override;
};

// "/* ... */", and "--" to the end of its line, as the server reads them
// (a "--" starts a comment whatever follows it).
class TDsInterbaseCommentState : public TDsCCommentState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar, IDsTokenizer* Tokenizer) override;
};

class TDsInterbaseSymbolState : public TDsSymbolState {
public:
    TDsInterbaseSymbolState();
};

class TDsInterbaseWordState : public TDsGenericSQLWordState {
public:
    TDsInterbaseWordState();
};

class TDsInterbaseTokenizer : public TDsTokenizer {
public:
    TDsInterbaseTokenizer();
};
