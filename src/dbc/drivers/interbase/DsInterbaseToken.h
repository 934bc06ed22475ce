// The Interbase/Firebird dialect of the tokenizer: "$" in words (system names
// such as RDB$RELATIONS), "/* */" comments and "--" to the end of the line
// (no "//"), the
// symbols "!=", "!<" and "!>", names in double quotes and texts in
// apostrophes with doubled inner quotes, and the PostgreSQL number rules.
#pragma once

#include "dbc/DsGenericSqlToken.h"
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"

class TDsInterbaseNumberState : public TDsPostgreSQLNumberState {};

class TDsInterbaseQuoteState : public TDsGenericSQLQuoteState {};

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
