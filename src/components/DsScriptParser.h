// The delimiter settings of an SQL script: how statements of a script are
// separated, and the statements parsed from it.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Classes.h"

enum TDsDelimiterType : uint8_t { dtDefault, dtGo, dtSetTerm, dtEmptyLine };

class TDsSQLScriptParser {
public:
    TDsSQLScriptParser() = default;
    TDsSQLScriptParser(const std::string& Delimiter, TDsDelimiterType DelimiterType,
                       bool CleanupStatements)
        : FDelimiter(Delimiter), FDelimiterType(DelimiterType),
          FCleanupStatements(CleanupStatements) {}

    const std::string& GetDelimiter() const { return FDelimiter; }
    void SetDelimiter(const std::string& Value) { FDelimiter = Value; }
    TDsDelimiterType GetDelimiterType() const { return FDelimiterType; }
    void SetDelimiterType(TDsDelimiterType Value) { FDelimiterType = Value; }
    bool GetCleanupStatements() const { return FCleanupStatements; }
    void SetCleanupStatements(bool Value) { FCleanupStatements = Value; }

    const std::string& GetUncompletedStatement() const { return FUncompletedStatement; }
    const TStringList& GetStatements() const { return FStatements; }
    // Forgets the parsed statements and the pending text.
    void Clear();

private:
    std::string FDelimiter = ";";
    TDsDelimiterType FDelimiterType = dtDefault;
    bool FCleanupStatements = true;
    std::string FUncompletedStatement;
    TStringList FStatements;
};
