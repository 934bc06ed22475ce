// The statement analyser of the Transact-SQL dialect: the generic analyser
// with the generic keyword tables.
#pragma once

#include "dbc/DsGenericSqlAnalyser.h"

class TDsSybaseStatementAnalyser : public TDsGenericStatementAnalyser {
public:
    TDsSybaseStatementAnalyser() = default;
};
