/*
 * Gives the generic analyser its PostgreSQL keyword lists, whose argument order sets their role:
 * section names, select options, join words, then join condition words.
 */
#include "dbc/drivers/postgresql/DsPostgreSqlAnalyser.h"

TDsPostgreSQLStatementAnalyser::TDsPostgreSQLStatementAnalyser()
    : TDsGenericStatementAnalyser(
          ArrayToStrings({"SELECT", "UPDATE", "DELETE", "INSERT", "FROM", "WHERE", "INTO",
                          "GROUP*BY", "HAVING", "ORDER*BY", "FOR*UPDATE", "LIMIT", "OFFSET"}),
          ArrayToStrings({"DISTINCT", "ALL"}),
          ArrayToStrings({"NATURAL", "RIGHT", "LEFT", "INNER", "OUTER", "JOIN", "FULL", "CROSS"}),
          ArrayToStrings({"ON", "USING"})) {}
