// Helpers of the statement analyser tests: sections and select schemas as
// short texts.
#pragma once

#include <string>
#include <vector>

#include "dbc/DsGenericSqlAnalyser.h"
#include "dbc/DsSelectSchema.h"

// "NAME=text" per section, the section's tokens composed.
inline std::vector<std::string> DescribeSections(const IDsStatementAnalyser& Analyser,
                                                 const TDsStatementSectionList& Sections) {
    std::vector<std::string> result;
    for (const TDsStatementSection& section : Sections)
        result.push_back(section.Name + "=" + Analyser.ComposeTokens(section.Tokens));
    return result;
}

// "Catalog.Schema.Table.Field AS Alias" for a column, "expr AS Alias" for an
// expression; " -> " and the table's full name when the field has a table.
inline std::string DescribeField(const TDsFieldRef& Field) {
    std::string result = Field.IsField ? Field.Catalog + "." + Field.Schema + "." +
                                             Field.Table + "." + Field.Field
                                       : "expr";
    if (!Field.Alias.empty()) result += " AS " + Field.Alias;
    if (Field.TableRef) result += " -> " + Field.TableRef->GetFullName();
    return result;
}

// "Catalog.Schema.Table AS Alias".
inline std::string DescribeTable(const TDsTableRef& Table) {
    std::string result = Table.Catalog + "." + Table.Schema + "." + Table.Table;
    if (!Table.Alias.empty()) result += " AS " + Table.Alias;
    return result;
}

inline std::vector<std::string> DescribeFields(const IDsSelectSchema& Schema) {
    std::vector<std::string> result;
    for (int32_t i = 0; i < Schema.GetFieldCount(); ++i)
        result.push_back(DescribeField(*Schema.GetField(i)));
    return result;
}

inline std::vector<std::string> DescribeTables(const IDsSelectSchema& Schema) {
    std::vector<std::string> result;
    for (int32_t i = 0; i < Schema.GetTableCount(); ++i)
        result.push_back(DescribeTable(*Schema.GetTable(i)));
    return result;
}

// One row of a schema table: the statement, its fields and tables as read,
// and its fields after LinkReferences without convertor.
struct SchemaCase {
    std::string SQL;
    std::vector<std::string> Fields;
    std::vector<std::string> Tables;
    std::vector<std::string> LinkedFields;
};

inline void PrintTo(const SchemaCase& Case, std::ostream* Out) { *Out << Case.SQL; }

// One row of a section table: the statement and its sections.
struct SectionCase {
    std::string SQL;
    bool Cleanup;
    std::vector<std::string> Sections;
};

inline void PrintTo(const SectionCase& Case, std::ostream* Out) { *Out << Case.SQL; }
