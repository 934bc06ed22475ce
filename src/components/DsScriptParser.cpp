/*
 * Empties the parser's results and leaves its delimiter settings unchanged.
 */
#include "components/DsScriptParser.h"

void TDsSQLScriptParser::Clear() {
    FStatements.Clear();
    FUncompletedStatement.clear();
}
