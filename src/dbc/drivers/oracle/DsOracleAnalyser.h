// The statement analyser of the Oracle dialect: the generic analyser with
// Oracle's section names (hierarchical queries included), select options,
// joins and FROM-clause key words.
#pragma once

#include "dbc/DsGenericSqlAnalyser.h"

class TDsOracleStatementAnalyser : public TDsGenericStatementAnalyser {
public:
    TDsOracleStatementAnalyser();
};
