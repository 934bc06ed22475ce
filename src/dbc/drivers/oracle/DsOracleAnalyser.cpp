/*
 * Configures the generic analyser with Oracle's word lists: section names, select options, join
 * words and the words that introduce join conditions. A star joins the words of one name.
 */
#include "dbc/drivers/oracle/DsOracleAnalyser.h"

TDsOracleStatementAnalyser::TDsOracleStatementAnalyser()
    : TDsGenericStatementAnalyser(
          ArrayToStrings({"SELECT", "UPDATE", "DELETE", "INSERT", "FROM", "WHERE", "INTO",
                          "GROUP*BY", "HAVING", "ORDER*BY", "ORDER*SIBLINGS*BY", "FOR*UPDATE",
                          "START*WITH", "CONNECT*BY"}),
          ArrayToStrings({"DISTINCT", "ALL", "UNIQUE"}),
          ArrayToStrings({"NATURAL", "RIGHT", "LEFT", "FULL", "INNER", "OUTER", "JOIN", "CROSS"}),
          ArrayToStrings({"ON", "USING"})) {}
