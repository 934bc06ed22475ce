/*
 * Hands four word lists to the generic analyser and adds no parsing of its own; a "*" joins the
 * words of a two-word section name.
 */
#include "dbc/drivers/sqlite/DsSqLiteAnalyser.h"

TDsSQLiteStatementAnalyser::TDsSQLiteStatementAnalyser()
    : TDsGenericStatementAnalyser(
          ArrayToStrings({"SELECT", "UPDATE", "DELETE", "INSERT", "FROM", "WHERE", "INTO",
                          "GROUP*BY", "HAVING", "ORDER*BY", "OFFSET", "LIMIT"}),
          ArrayToStrings({"DISTINCT", "ALL"}),
          ArrayToStrings({"NATURAL", "RIGHT", "LEFT", "FULL", "INNER", "OUTER", "JOIN", "CROSS"}),
          ArrayToStrings({"ON", "USING"})) {}
