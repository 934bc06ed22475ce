// The database metadata of a MySQL connection: MySQL's capability answers,
// and the catalogue read with SHOW statements and from the server's privilege
// tables into the fixed answer layouts.
#pragma once

#include <cstdint>
#include <string>

#include "dbc/DsDbcMetadata.h"

// Every name pasted inside apostrophes is escaped by the connection, and every
// identifier is quoted by the identifier convertor when it needs it.
//
// Which database a query works on: for tables, columns and privileges the
// Catalog argument, else the schema argument, else the URL's database, with
// "%" for an empty name pattern; for keys and indexes the same without the
// pattern rule.
class TDsMySQLDatabaseMetadata : public TDsAbstractDatabaseMetadata {
public:
    // The database is the URL's.
    TDsMySQLDatabaseMetadata(IDsConnection* Connection, const std::string& Url,
                             const TStrings* Info);

    std::string GetDatabaseProductName() override;
    std::string GetDatabaseProductVersion() override;
    std::string GetDriverName() override;
    int32_t GetDriverMinorVersion() override;
    bool UsesLocalFilePerTable() override;
    std::string GetIdentifierQuoteString() override;
    std::string GetSQLKeywords() override;
    std::string GetNumericFunctions() override;
    std::string GetStringFunctions() override;
    std::string GetSystemFunctions() override;
    std::string GetTimeDateFunctions() override;
    std::string GetSearchStringEscape() override;
    // From server 5.0.
    bool SupportsOrderByUnrelated() override;
    bool SupportsGroupByUnrelated() override;
    bool SupportsGroupByBeyondSelect() override;
    std::string GetSchemaTerm() override;
    std::string GetProcedureTerm() override;
    std::string GetCatalogTerm() override;
    // From server 3.22.
    bool SupportsCatalogsInDataManipulation() override;
    bool SupportsSubqueriesInComparisons() override;
    // From server 4.0.
    bool SupportsUnionAll() override;
    bool SupportsOpenStatementsAcrossCommit() override;
    bool SupportsOpenStatementsAcrossRollback() override;
    int32_t GetMaxBinaryLiteralLength() override;
    int32_t GetMaxCharLiteralLength() override;
    int32_t GetMaxColumnNameLength() override;
    int32_t GetMaxColumnsInGroupBy() override;
    int32_t GetMaxColumnsInIndex() override;
    int32_t GetMaxColumnsInOrderBy() override;
    int32_t GetMaxColumnsInSelect() override;
    int32_t GetMaxColumnsInTable() override;
    int32_t GetMaxCursorNameLength() override;
    int32_t GetMaxIndexLength() override;
    int32_t GetMaxCatalogNameLength() override;
    int32_t GetMaxRowSize() override;
    int32_t GetMaxStatementLength() override;
    int32_t GetMaxTableNameLength() override;
    int32_t GetMaxTablesInSelect() override;
    int32_t GetMaxUserNameLength() override;
    TDsTransactIsolationLevel GetDefaultTransactionIsolation() override;
    // True when the connection runs at an isolation level.
    bool SupportsDataManipulationTransactionsOnly() override;

    const std::string& GetDatabase() const { return FDatabase; }

protected:
    IDsResultSetPtr UncachedGetTables(const std::string& Catalog, const std::string& SchemaPattern,
                                      const std::string& TableNamePattern,
                                      const TStringDynArray& Types) override;
    IDsResultSetPtr UncachedGetCatalogs() override;
    IDsResultSetPtr UncachedGetTableTypes() override;
    IDsResultSetPtr UncachedGetColumns(const std::string& Catalog, const std::string& SchemaPattern,
                                       const std::string& TableNamePattern,
                                       const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetColumnPrivileges(const std::string& Catalog,
                                                const std::string& Schema, const std::string& Table,
                                                const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetTablePrivileges(const std::string& Catalog,
                                               const std::string& SchemaPattern,
                                               const std::string& TableNamePattern) override;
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
    IDsResultSetPtr UncachedGetTypeInfo() override;
    IDsResultSetPtr UncachedGetVersionColumns(const std::string& Catalog, const std::string& Schema,
                                              const std::string& Table) override;

    // The server's major and minor version; servers before 4.1 are asked
    // with "SELECT VERSION()".
    void GetServerVersion(int32_t& Major, int32_t& Minor);

private:
    // Which foreign keys a table-status scan lists.
    enum class TForeignKeys { Imported, Exported, CrossReference };

    // The connection; raises when the metadata has none.
    IDsConnectionPtr RequireConnection();
    // Value escaped for a text literal.
    std::string Escape(const std::string& Value);
    // Catalog, else Schema, else the URL's database.
    std::string DatabaseFor(const std::string& Catalog, const std::string& Schema) const;
    // Whether the table answers SHOW COLUMNS: no when the server says there
    // is no such table or database; any other error is raised.
    bool TableExists(const std::string& Database, const std::string& Table);
    // Whether the server keeps table names as given and compares them
    // exactly (lower_case_table_names 0), asked once; false when the server
    // has no such variable. An error of the server is raised and kept for
    // no answer.
    bool TableNamesAreExact();
    // The imported, exported or cross-referenced keys read from the InnoDB
    // table comments.
    IDsResultSetPtr ForeignKeys(TForeignKeys Kind, const std::string& Database,
                                const std::string& Table, const std::string& ForeignTable,
                                const std::string& PrimarySchema, const std::string& ForeignSchema);

    std::string FDatabase;
    // lower_case_table_names; -1 before it is answered, -2 when the server
    // has no such variable.
    int32_t FLowerCaseTableNames = -1;
};
