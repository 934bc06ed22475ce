// The statement analyser of the MySQL dialect: the generic analyser with
// MySQL's section names, select options, joins and FROM-clause key words.
#pragma once

#include "dbc/DsGenericSqlAnalyser.h"

class TDsMySQLStatementAnalyser : public TDsGenericStatementAnalyser {
public:
    TDsMySQLStatementAnalyser();
};
