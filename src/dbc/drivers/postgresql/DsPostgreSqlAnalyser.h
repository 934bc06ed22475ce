// The statement analyser of the PostgreSQL dialect: the generic analyser with
// PostgreSQL's section names, select options, joins and FROM-clause words.
#pragma once

#include "dbc/DsGenericSqlAnalyser.h"

class TDsPostgreSQLStatementAnalyser : public TDsGenericStatementAnalyser {
public:
    TDsPostgreSQLStatementAnalyser();
};
