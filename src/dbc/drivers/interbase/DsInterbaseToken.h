// The Interbase/Firebird dialect of the tokenizer: "$" in words (system names
// such as RDB$RELATIONS), "/* */" comments only (neither "--" nor "//"), the
// symbols "!=", "!<" and "!>", names in double quotes and texts in
// apostrophes with doubled inner quotes, and the PostgreSQL number rules.
#pragma once

#include "dbc/DsGenericSqlToken.h"
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"

class TDsInterbaseNumberState : public TDsPostgreSQLNumberState {};

class TDsInterbaseQuoteState : public TDsGenericSQLQuoteState {};

class TDsInterbaseCommentState : public TDsCCommentState {};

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
