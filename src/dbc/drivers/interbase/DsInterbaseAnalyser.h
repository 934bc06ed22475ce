// The Interbase/Firebird statement analyser: the generic one.
#pragma once

#include "dbc/DsGenericSqlAnalyser.h"

class TDsInterbaseStatementAnalyser : public TDsGenericStatementAnalyser {};
