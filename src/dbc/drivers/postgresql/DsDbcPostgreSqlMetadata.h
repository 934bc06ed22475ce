// The database metadata of a PostgreSQL connection: PostgreSQL's capability
// answers, and the catalogue read from the system tables into the fixed
// answer layouts, with one query text for servers from 7.3 on (schemas) and
// one for older servers.
#pragma once

#include <cstdint>
#include <string>

#include "dbc/DsDbcMetadata.h"

class TDsPostgreSQLDatabaseMetadata : public TDsAbstractDatabaseMetadata {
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
    bool SupportsMixedCaseQuotedIdentifiers() override;
    bool StoresUpperCaseQuotedIdentifiers() override;
    bool StoresLowerCaseQuotedIdentifiers() override;
    bool StoresMixedCaseQuotedIdentifiers() override;
    std::string GetSQLKeywords() override;
    std::string GetSearchStringEscape() override;
    bool SupportsOrderByUnrelated() override;
    bool SupportsGroupByUnrelated() override;
    bool SupportsGroupByBeyondSelect() override;
    std::string GetSchemaTerm() override;
    std::string GetProcedureTerm() override;
    std::string GetCatalogTerm() override;
    bool IsCatalogAtStart() override;
    std::string GetCatalogSeparator() override;
    bool SupportsSchemasInDataManipulation() override;
    bool SupportsSchemasInProcedureCalls() override;
    bool SupportsSchemasInTableDefinitions() override;
    bool SupportsSchemasInIndexDefinitions() override;
    bool SupportsSchemasInPrivilegeDefinitions() override;
    bool SupportsSelectForUpdate() override;
    bool SupportsSubqueriesInComparisons() override;
    bool SupportsSubqueriesInExists() override;
    bool SupportsSubqueriesInIns() override;
    bool SupportsSubqueriesInQuantifieds() override;
    bool SupportsCorrelatedSubqueries() override;
    bool SupportsUnion() override;
    bool SupportsUnionAll() override;
    int32_t GetMaxColumnNameLength() override;
    int32_t GetMaxColumnsInIndex() override;
    int32_t GetMaxColumnsInTable() override;
    int32_t GetMaxConnections() override;
    int32_t GetMaxCursorNameLength() override;
    int32_t GetMaxSchemaNameLength() override;
    int32_t GetMaxProcedureNameLength() override;
    int32_t GetMaxCatalogNameLength() override;
    int32_t GetMaxRowSize() override;
    int32_t GetMaxStatementLength() override;
    int32_t GetMaxStatements() override;
    int32_t GetMaxTableNameLength() override;
    int32_t GetMaxUserNameLength() override;
    TDsTransactIsolationLevel GetDefaultTransactionIsolation() override;
    // tiReadCommitted and tiSerializable.
    bool SupportsTransactionIsolationLevel(TDsTransactIsolationLevel Level) override;
    bool DataDefinitionCausesTransactionCommit() override;
    // Scroll-insensitive only (and read-only concurrency).
    bool SupportsResultSetType(TDsResultSetType Type) override;
    bool SupportsResultSetConcurrency(TDsResultSetType Type,
                                      TDsResultSetConcurrency Concurrency) override;

    // The server is at least Major.Minor.
    bool HaveServerVersion(int32_t Major, int32_t Minor);
    // Text in apostrophes, escaped by the client for the open connection;
    // without the client's escaping, a backslash before every apostrophe
    // and backslash, as an escape-string literal (E'...') from server 8.1 on.
    std::string EscapeLiteral(const std::string& Text);
    // The condition that selects one table type; empty for an unknown type.
    std::string TableTypeCondition(const std::string& TableType, bool UseSchemas);
    // The server's limit on names and on the keys of an index.
    int32_t MaxNameLength();
    int32_t MaxIndexKeys();
    std::string TypeNameOfTypeOid(int32_t Oid);
    TDsSQLType SQLTypeOfTypeName(const std::string& Name);
    TDsSQLType SQLTypeOfTypeOid(int32_t Oid);
    // The entries of an access-control list text "{a,b,...}".
    static void ParseAclList(TStrings& List, const std::string& AclText);
    // The name of an access-control privilege letter; "UNKNOWN" for others.
    static std::string PrivilegeName(char Letter);

protected:
    IDsResultSetPtr UncachedGetTables(const std::string& Catalog, const std::string& SchemaPattern,
                                      const std::string& TableNamePattern,
                                      const TStringDynArray& Types) override;
    IDsResultSetPtr UncachedGetSchemas() override;
    IDsResultSetPtr UncachedGetCatalogs() override;
    IDsResultSetPtr UncachedGetTableTypes() override;
    IDsResultSetPtr UncachedGetColumns(const std::string& Catalog, const std::string& SchemaPattern,
                                       const std::string& TableNamePattern,
                                       const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetTablePrivileges(const std::string& Catalog,
                                               const std::string& SchemaPattern,
                                               const std::string& TableNamePattern) override;
    IDsResultSetPtr UncachedGetColumnPrivileges(const std::string& Catalog,
                                                const std::string& Schema, const std::string& Table,
                                                const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetPrimaryKeys(const std::string& Catalog, const std::string& Schema,
                                           const std::string& Table) override;
    IDsResultSetPtr UncachedGetImportedKeys(const std::string& Catalog, const std::string& Schema,
                                            const std::string& Table) override;
    IDsResultSetPtr UncachedGetExportedKeys(const std::string& Catalog, const std::string& Schema,
                                            const std::string& Table) override;
    IDsResultSetPtr UncachedGetCrossReference(const std::string& PrimaryCatalog,
                                              const std::string& PrimarySchema,
                                              const std::string& PrimaryTable,
                                              const std::string& ForeignCatalog,
                                              const std::string& ForeignSchema,
                                              const std::string& ForeignTable) override;
    IDsResultSetPtr UncachedGetIndexInfo(const std::string& Catalog, const std::string& Schema,
                                         const std::string& Table, bool Unique,
                                         bool Approximate) override;
    IDsResultSetPtr UncachedGetSequences(const std::string& Catalog,
                                         const std::string& SchemaPattern,
                                         const std::string& SequenceNamePattern) override;
    IDsResultSetPtr UncachedGetProcedures(const std::string& Catalog,
                                          const std::string& SchemaPattern,
                                          const std::string& ProcedureNamePattern) override;
    IDsResultSetPtr UncachedGetProcedureColumns(const std::string& Catalog,
                                                const std::string& SchemaPattern,
                                                const std::string& ProcedureNamePattern,
                                                const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetVersionColumns(const std::string& Catalog, const std::string& Schema,
                                              const std::string& Table) override;
    IDsResultSetPtr UncachedGetTypeInfo() override;

private:
    IDsConnectionPtr RequireConnection();
    // A server from 7.3 on (schemas, pg_catalog).
    bool NewServer() { return HaveServerVersion(7, 3); }
    // The fixed texts hold LIKE patterns written 'pg\\_...': from server 8.1
    // on they become escape-string literals, so that the server reads them
    // as the old servers did, whatever its standard_conforming_strings.
    std::string FixedPatterns(std::string SQL);
    // A copy of the whole answer of SQL in the layout.
    IDsResultSetPtr CopyQuery(TDsMetadataLayout Layout, const std::string& SQL);
    // The first integer of the first row of SQL; "Unknown error" when none.
    int32_t QueryInteger(const std::string& SQL, int32_t Column);
};
