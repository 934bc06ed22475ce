// The database metadata of an SQLite connection: SQLite's capability answers,
// and the catalogue read from SQLITE_MASTER and the PRAGMA statements
// table_info, index_list and index_info into the fixed answer layouts.
#pragma once

#include <cstdint>
#include <string>

#include "dbc/DsDbcMetadata.h"

// A Catalog argument names an attached database: every catalogue statement
// then reads that database ("<catalog>." before SQLITE_MASTER and the
// pragmas). Names pasted into the statements' texts are escaped by the
// connection.
class TDsSQLiteDatabaseMetadata : public TDsAbstractDatabaseMetadata {
public:
    using TDsAbstractDatabaseMetadata::TDsAbstractDatabaseMetadata;

    std::string GetDatabaseProductName() override;
    std::string GetDatabaseProductVersion() override;
    std::string GetDriverName() override;
    int32_t GetDriverMajorVersion() override;
    int32_t GetDriverMinorVersion() override;
    bool SupportsMixedCaseIdentifiers() override;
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
    bool SupportsExpressionsInOrderBy() override;
    bool SupportsOrderByUnrelated() override;
    bool SupportsGroupByBeyondSelect() override;
    std::string GetSchemaTerm() override;
    std::string GetProcedureTerm() override;
    std::string GetCatalogTerm() override;
    std::string GetCatalogSeparator() override;
    bool SupportsSchemasInDataManipulation() override;
    bool SupportsCatalogsInDataManipulation() override;
    bool SupportsCatalogsInPrivilegeDefinitions() override;
    bool SupportsSubqueriesInComparisons() override;
    bool SupportsSubqueriesInExists() override;
    bool SupportsSubqueriesInIns() override;
    bool SupportsSubqueriesInQuantifieds() override;
    bool SupportsCorrelatedSubqueries() override;
    bool SupportsUnion() override;
    bool SupportsUnionAll() override;
    bool SupportsOpenStatementsAcrossCommit() override;
    bool SupportsOpenStatementsAcrossRollback() override;
    // 65535.
    int32_t GetMaxStatementLength() override;
    TDsTransactIsolationLevel GetDefaultTransactionIsolation() override;
    bool SupportsDataManipulationTransactionsOnly() override;
    // Forward-only only.
    bool SupportsResultSetType(TDsResultSetType Type) override;
    // Forward-only and read-only only.
    bool SupportsResultSetConcurrency(TDsResultSetType Type,
                                      TDsResultSetConcurrency Concurrency) override;

protected:
    // Tables and views whose name matches the pattern ("%" when empty); Types
    // may ask for "TABLE" and / or "VIEW" (both when empty), and asking for
    // neither gives no rows.
    IDsResultSetPtr UncachedGetTables(const std::string& Catalog, const std::string& SchemaPattern,
                                      const std::string& TableNamePattern,
                                      const TStringDynArray& Types) override;
    // "TABLE" and "VIEW".
    IDsResultSetPtr UncachedGetTableTypes() override;
    // The columns of the one table TableNamePattern names (no pattern).
    IDsResultSetPtr UncachedGetColumns(const std::string& Catalog,
                                       const std::string& SchemaPattern,
                                       const std::string& TableNamePattern,
                                       const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetPrimaryKeys(const std::string& Catalog, const std::string& Schema,
                                           const std::string& Table) override;
    IDsResultSetPtr UncachedGetTypeInfo() override;
    // Every index column; indexes SQLite made itself (" autoindex ") are
    // left out, and with Unique set also the indexes that are not unique.
    IDsResultSetPtr UncachedGetIndexInfo(const std::string& Catalog, const std::string& Schema,
                                         const std::string& Table, bool Unique,
                                         bool Approximate) override;

private:
    // Runs a PRAGMA on Table (or an index) of the catalog's database.
    std::string PragmaText(const std::string& Catalog, const char* Pragma,
                           const std::string& Name);
    std::string Escape(const std::string& Value);
    // TBL_NAME LIKE Pattern (read with the driver's escape string), rewritten
    // for a backslash ESCAPE clause.
    std::string NameCondition(const std::string& Pattern);
};
