/*
 * Hands the generic analyser MySQL's key-word lists at construction; the analysing itself is
 * inherited.
 */
#include "dbc/mysql/DsMySqlAnalyser.h"

// STRAIGHT_JOIN stands in two lists because MySQL takes it both as a select option and as a join.
// Names of several words have "*" between them.
TDsMySQLStatementAnalyser::TDsMySQLStatementAnalyser()
    : TDsGenericStatementAnalyser(
          ArrayToStrings({"SELECT", "UPDATE", "DELETE", "INSERT", "FROM", "WHERE", "INTO",
                          "GROUP*BY", "HAVING", "ORDER*BY", "FOR*UPDATE", "LIMIT", "OFFSET",
                          "INTO*OUTFILE", "INTO*DUMPFILE", "PROCEDURE", "LOCK*IN*SHARE"}),
          ArrayToStrings({"DISTINCT", "ALL", "DISTINCTROW", "STRAIGHT_JOIN", "SQL_SMALL_RESULT",
                          "SQL_BIG_RESULT", "SQL_BUFFER_RESULT", "HIGH_PRIORITY"}),
          ArrayToStrings({"NATURAL", "RIGHT", "LEFT", "INNER", "OUTER", "JOIN", "STRAIGHT_JOIN",
                          "CROSS"}),
          ArrayToStrings({"ON", "USING", "USE", "IGNORE"})) {}
