// The database metadata of an Oracle connection: Oracle's names, keyword
// lists and capability answers, and the catalogue read from the SYS.ALL_*
// dictionary views. Every name or pattern pasted into a catalogue query has
// its apostrophes doubled.
#pragma once

#include <cstdint>
#include <string>

#include "dbc/DsDbcMetadata.h"

class TDsOracleDatabaseMetadata : public TDsAbstractDatabaseMetadata {
public:
    using TDsAbstractDatabaseMetadata::TDsAbstractDatabaseMetadata;

    std::string GetDatabaseProductName() override;
    std::string GetDatabaseProductVersion() override;
    std::string GetDriverName() override;
    int32_t GetDriverMajorVersion() override;
    int32_t GetDriverMinorVersion() override;
    bool StoresUpperCaseIdentifiers() override;
    bool StoresLowerCaseIdentifiers() override;
    bool StoresMixedCaseIdentifiers() override;
    bool StoresUpperCaseQuotedIdentifiers() override;
    bool StoresLowerCaseQuotedIdentifiers() override;
    bool StoresMixedCaseQuotedIdentifiers() override;
    std::string GetSQLKeywords() override;
    std::string GetNumericFunctions() override;
    std::string GetStringFunctions() override;
    std::string GetSystemFunctions() override;
    std::string GetTimeDateFunctions() override;
    std::string GetSearchStringEscape() override;
    std::string GetExtraNameCharacters() override;
    bool SupportsGroupByBeyondSelect() override;
    bool SupportsIntegrityEnhancementFacility() override;
    std::string GetSchemaTerm() override;
    std::string GetProcedureTerm() override;
    std::string GetCatalogTerm() override;
    std::string GetCatalogSeparator() override;
    bool SupportsSchemasInDataManipulation() override;
    bool SupportsSchemasInProcedureCalls() override;
    bool SupportsSchemasInTableDefinitions() override;
    bool SupportsSchemasInIndexDefinitions() override;
    bool SupportsSchemasInPrivilegeDefinitions() override;
    bool SupportsSelectForUpdate() override;
    bool SupportsStoredProcedures() override;
    bool SupportsSubqueriesInComparisons() override;
    bool SupportsSubqueriesInExists() override;
    bool SupportsSubqueriesInIns() override;
    bool SupportsSubqueriesInQuantifieds() override;
    bool SupportsCorrelatedSubqueries() override;
    bool SupportsUnion() override;
    bool SupportsUnionAll() override;
    bool SupportsOpenStatementsAcrossCommit() override;
    bool SupportsOpenStatementsAcrossRollback() override;
    int32_t GetMaxBinaryLiteralLength() override;
    int32_t GetMaxCharLiteralLength() override;
    int32_t GetMaxColumnNameLength() override;
    int32_t GetMaxColumnsInIndex() override;
    int32_t GetMaxColumnsInTable() override;
    int32_t GetMaxSchemaNameLength() override;
    int32_t GetMaxProcedureNameLength() override;
    int32_t GetMaxRowSize() override;
    int32_t GetMaxStatementLength() override;
    int32_t GetMaxTableNameLength() override;
    int32_t GetMaxUserNameLength() override;
    bool SupportsDataManipulationTransactionsOnly() override;
    // Forward-only only.
    bool SupportsResultSetType(TDsResultSetType Type) override;
    // Forward-only and read-only only.
    bool SupportsResultSetConcurrency(TDsResultSetType Type,
                                      TDsResultSetConcurrency Concurrency) override;

protected:
    // TABLE, SYNONYM, VIEW and SEQUENCE rows (those of Types, all when it is
    // empty); no query at all when Types names none of them.
    IDsResultSetPtr UncachedGetTables(const std::string& Catalog, const std::string& SchemaPattern,
                                      const std::string& TableNamePattern,
                                      const TStringDynArray& Types) override;
    IDsResultSetPtr UncachedGetSchemas() override;
    IDsResultSetPtr UncachedGetTableTypes() override;
    IDsResultSetPtr UncachedGetColumns(const std::string& Catalog,
                                       const std::string& SchemaPattern,
                                       const std::string& TableNamePattern,
                                       const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetColumnPrivileges(const std::string& Catalog,
                                                const std::string& Schema,
                                                const std::string& Table,
                                                const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetTablePrivileges(const std::string& Catalog,
                                               const std::string& SchemaPattern,
                                               const std::string& TableNamePattern) override;
    // The columns of the unique, system-made "SYS_" indexes.
    IDsResultSetPtr UncachedGetPrimaryKeys(const std::string& Catalog, const std::string& Schema,
                                           const std::string& Table) override;
    IDsResultSetPtr UncachedGetIndexInfo(const std::string& Catalog, const std::string& Schema,
                                         const std::string& Table, bool Unique,
                                         bool Approximate) override;

private:
    // Value with its apostrophes doubled, for a text in single quotes.
    std::string Escape(const std::string& Value);
    // Column LIKE Pattern (read with the driver's escape string), rewritten
    // for a backslash ESCAPE clause.
    std::string NameCondition(const std::string& Column, const std::string& Pattern);
    // The rows of SQL copied into a new answer of Layout.
    IDsResultSetPtr CopyQuery(TDsMetadataLayout Layout, const std::string& SQL);
};
