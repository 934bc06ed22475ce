// The statement analyser of the SQLite dialect: the generic analyser with
// SQLite's section names, select options, joins and FROM-clause key words.
#pragma once

#include "dbc/DsGenericSqlAnalyser.h"

class TDsSQLiteStatementAnalyser : public TDsGenericStatementAnalyser {
public:
    TDsSQLiteStatementAnalyser();
};
