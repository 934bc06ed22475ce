// The database metadata of the DB-Library connections: "mssql" asks the
// server's ODBC catalogue procedures (sp_tables, sp_columns, ...), "sybase"
// its JDBC ones (sp_jdbc_tables, ...); both read syscolumns for the column
// flags and share the fixed capability answers.
#pragma once

#include <cstdint>
#include <string>

#include "dbc/DsDbcMetadata.h"

// Two kinds of members work together here. The public ones take no arguments and describe the
// server and the driver; the protected Uncached ones take names or patterns and answer with a
// result set. The Sybase class below derives from this one, so whatever it does not override is
// answered here for both servers, and a value changed for "mssql" changes for "sybase" too.
class TDsMsSqlDatabaseMetadata : public TDsAbstractDatabaseMetadata {
public:
    // Connection is a plain pointer, while GetStatement needs the owning connection for its
    // statements, so the connection has to be alive whenever a catalogue question goes to the
    // server. The Sybase class inherits this constructor: a changed parameter list applies to both
    // classes at once.
    TDsMsSqlDatabaseMetadata(IDsConnection* Connection, const std::string& Url,
                             const TStrings* Info);

    // The product name, the product version and the driver name are the only public answers the
    // Sybase class replaces.
    std::string GetDatabaseProductName() override;
    std::string GetDatabaseProductVersion() override;
    std::string GetDriverName() override;
    // Both driver version numbers are inherited by the Sybase class, so the two drivers report the
    // same version.
    int32_t GetDriverMajorVersion() override;
    int32_t GetDriverMinorVersion() override;
    // The upper, lower and mixed case answers are three sides of one question, how quoted names
    // are stored, so a change to one has to be weighed against the other two.
    bool StoresUpperCaseQuotedIdentifiers() override;
    bool StoresLowerCaseQuotedIdentifiers() override;
    bool StoresMixedCaseQuotedIdentifiers() override;
    // The keyword and function lists are shared with the Sybase class; a word added for one server
    // is reported for the other as well, unless an override is added there.
    std::string GetSQLKeywords() override;
    std::string GetNumericFunctions() override;
    std::string GetStringFunctions() override;
    std::string GetSystemFunctions() override;
    std::string GetTimeDateFunctions() override;
    // By the usual SQL LIKE rules "_" stands for any one character, so the pattern "a_b" also
    // finds "axb". A caller that means the name literally puts this escape before the wildcard in
    // the Pattern arguments below.
    std::string GetSearchStringEscape() override;
    std::string GetExtraNameCharacters() override;
    bool SupportsGroupByBeyondSelect() override;
    std::string GetSchemaTerm() override;
    std::string GetProcedureTerm() override;
    std::string GetCatalogTerm() override;
    // Whether a name may carry its schema is answered separately for five kinds of statement, and
    // the five catalog answers further down follow the same division. Keep the two groups in step
    // when the rules for qualified names change.
    bool SupportsSchemasInDataManipulation() override;
    bool SupportsSchemasInProcedureCalls() override;
    bool SupportsSchemasInTableDefinitions() override;
    bool SupportsSchemasInIndexDefinitions() override;
    bool SupportsSchemasInPrivilegeDefinitions() override;
    bool SupportsCatalogsInDataManipulation() override;
    bool SupportsCatalogsInProcedureCalls() override;
    bool SupportsCatalogsInTableDefinitions() override;
    bool SupportsCatalogsInIndexDefinitions() override;
    bool SupportsCatalogsInPrivilegeDefinitions() override;
    bool SupportsPositionedDelete() override;
    bool SupportsPositionedUpdate() override;
    bool SupportsSelectForUpdate() override;
    bool SupportsStoredProcedures() override;
    bool SupportsSubqueriesInComparisons() override;
    bool SupportsSubqueriesInExists() override;
    bool SupportsSubqueriesInIns() override;
    bool SupportsSubqueriesInQuantifieds() override;
    bool SupportsCorrelatedSubqueries() override;
    bool SupportsUnion() override;
    bool SupportsUnionAll() override;
    // Cursors and statements are asked about separately, and each for commit and for rollback, so
    // one changed behaviour at the end of a transaction may touch up to four answers.
    bool SupportsOpenCursorsAcrossCommit() override;
    bool SupportsOpenCursorsAcrossRollback() override;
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
    int32_t GetMaxConnections() override;
    int32_t GetMaxCursorNameLength() override;
    int32_t GetMaxIndexLength() override;
    int32_t GetMaxSchemaNameLength() override;
    int32_t GetMaxProcedureNameLength() override;
    int32_t GetMaxCatalogNameLength() override;
    int32_t GetMaxRowSize() override;
    bool DoesMaxRowSizeIncludeBlobs() override;
    int32_t GetMaxStatementLength() override;
    int32_t GetMaxStatements() override;
    int32_t GetMaxTableNameLength() override;
    int32_t GetMaxTablesInSelect() override;
    int32_t GetMaxUserNameLength() override;
    // The four transaction answers have to agree with each other: data definition together with
    // data manipulation, and data manipulation only, exclude one another.
    bool SupportsTransactions() override;
    bool SupportsDataDefinitionAndDataManipulationTransactions() override;
    bool SupportsDataManipulationTransactionsOnly() override;
    bool DataDefinitionCausesTransactionCommit() override;

protected:
    // A new statement of the owning connection.
    IDsStatementPtr GetStatement();
    // The column flags from syscolumns, matched to the answer's rows by
    // table and column name.
    void FillColumnFlags(const IDsVirtualResultSetPtr& Answer, const std::string& TablePattern,
                         bool WithComputed);

    // Types narrows the answer by table type name, the kind of name UncachedGetTableTypes lists.
    // Schema and table name are patterns, the catalog is a plain name.
    IDsResultSetPtr UncachedGetTables(const std::string& Catalog, const std::string& SchemaPattern,
                                      const std::string& TableNamePattern,
                                      const TStringDynArray& Types) override;
    IDsResultSetPtr UncachedGetSchemas() override;
    IDsResultSetPtr UncachedGetCatalogs() override;
    // The one Uncached member the Sybase class does not override: both servers give the same list
    // of table types.
    IDsResultSetPtr UncachedGetTableTypes() override;
    // The rows have to be in the answer before the flags can be set, because FillColumnFlags finds
    // them by table and column name.
    IDsResultSetPtr UncachedGetColumns(const std::string& Catalog, const std::string& SchemaPattern,
                                       const std::string& TableNamePattern,
                                       const std::string& ColumnNamePattern) override;
    // Takes patterns for schema and table, so one call may cover several tables; the column
    // privileges below take one schema and one table and leave only the column name as a pattern.
    IDsResultSetPtr UncachedGetTablePrivileges(const std::string& Catalog,
                                               const std::string& SchemaPattern,
                                               const std::string& TableNamePattern) override;
    IDsResultSetPtr UncachedGetColumnPrivileges(const std::string& Catalog,
                                                const std::string& Schema,
                                                const std::string& Table,
                                                const std::string& ColumnNamePattern) override;
    // The key questions take plain names, not patterns: each is about one table.
    IDsResultSetPtr UncachedGetPrimaryKeys(const std::string& Catalog, const std::string& Schema,
                                           const std::string& Table) override;
    // Imported keys are the ones the table refers to, exported keys the ones that refer to it.
    // Where orders points to customers, the same key is imported for orders and exported for
    // customers.
    IDsResultSetPtr UncachedGetImportedKeys(const std::string& Catalog, const std::string& Schema,
                                            const std::string& Table) override;
    IDsResultSetPtr UncachedGetExportedKeys(const std::string& Catalog, const std::string& Schema,
                                            const std::string& Table) override;
    // Six strings in a fixed order, the primary side first and then the foreign side, each as
    // catalog, schema, table. They share one type, so the compiler does not notice two sides
    // passed the wrong way round.
    IDsResultSetPtr UncachedGetCrossReference(const std::string& PrimaryCatalog,
                                              const std::string& PrimarySchema,
                                              const std::string& PrimaryTable,
                                              const std::string& ForeignCatalog,
                                              const std::string& ForeignSchema,
                                              const std::string& ForeignTable) override;
    // Unique and Approximate stand side by side and are both bool; a swapped pair compiles and
    // asks a different question.
    IDsResultSetPtr UncachedGetIndexInfo(const std::string& Catalog, const std::string& Schema,
                                         const std::string& Table, bool Unique,
                                         bool Approximate) override;
    IDsResultSetPtr UncachedGetProcedures(const std::string& Catalog,
                                          const std::string& SchemaPattern,
                                          const std::string& ProcedureNamePattern) override;
    // Two patterns work together here: the procedure pattern picks the procedures and the column
    // pattern narrows the columns within them.
    IDsResultSetPtr UncachedGetProcedureColumns(const std::string& Catalog,
                                                const std::string& SchemaPattern,
                                                const std::string& ProcedureNamePattern,
                                                const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetVersionColumns(const std::string& Catalog,
                                              const std::string& Schema,
                                              const std::string& Table) override;
    IDsResultSetPtr UncachedGetTypeInfo() override;
    // Types holds integer codes here, unlike the type names UncachedGetTables takes.
    IDsResultSetPtr UncachedGetUDTs(const std::string& Catalog, const std::string& SchemaPattern,
                                    const std::string& TypeNamePattern,
                                    const TIntegerDynArray& Types) override;
};

// The same fixed answers under the Sybase names; the catalogue questions go
// to the sp_jdbc_ procedures.
class TDsSybaseDatabaseMetadata : public TDsMsSqlDatabaseMetadata {
public:
    using TDsMsSqlDatabaseMetadata::TDsMsSqlDatabaseMetadata;

    // These three overrides are virtual, but a call made while the base constructor runs still
    // reaches the "mssql" version, since the Sybase part of the object does not exist yet.
    std::string GetDatabaseProductName() override;
    std::string GetDatabaseProductVersion() override;
    std::string GetDriverName() override;

protected:
    // From here on each override repeats the base signature exactly; "override" makes the compiler
    // reject it when a parameter changes in only one of the classes. A new catalogue question
    // added to the base class without a counterpart here would send the "mssql" procedures to a
    // Sybase server.
    IDsResultSetPtr UncachedGetTables(const std::string& Catalog, const std::string& SchemaPattern,
                                      const std::string& TableNamePattern,
                                      const TStringDynArray& Types) override;
    IDsResultSetPtr UncachedGetSchemas() override;
    IDsResultSetPtr UncachedGetCatalogs() override;
    IDsResultSetPtr UncachedGetColumns(const std::string& Catalog, const std::string& SchemaPattern,
                                       const std::string& TableNamePattern,
                                       const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetTablePrivileges(const std::string& Catalog,
                                               const std::string& SchemaPattern,
                                               const std::string& TableNamePattern) override;
    IDsResultSetPtr UncachedGetColumnPrivileges(const std::string& Catalog,
                                                const std::string& Schema,
                                                const std::string& Table,
                                                const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetPrimaryKeys(const std::string& Catalog, const std::string& Schema,
                                           const std::string& Table) override;
    IDsResultSetPtr UncachedGetImportedKeys(const std::string& Catalog, const std::string& Schema,
                                            const std::string& Table) override;
    IDsResultSetPtr UncachedGetExportedKeys(const std::string& Catalog, const std::string& Schema,
                                            const std::string& Table) override;
    // The argument order is that of the base class, primary side first, so callers need not know
    // which server they talk to.
    IDsResultSetPtr UncachedGetCrossReference(const std::string& PrimaryCatalog,
                                              const std::string& PrimarySchema,
                                              const std::string& PrimaryTable,
                                              const std::string& ForeignCatalog,
                                              const std::string& ForeignSchema,
                                              const std::string& ForeignTable) override;
    IDsResultSetPtr UncachedGetIndexInfo(const std::string& Catalog, const std::string& Schema,
                                         const std::string& Table, bool Unique,
                                         bool Approximate) override;
    IDsResultSetPtr UncachedGetProcedures(const std::string& Catalog,
                                          const std::string& SchemaPattern,
                                          const std::string& ProcedureNamePattern) override;
    IDsResultSetPtr UncachedGetProcedureColumns(const std::string& Catalog,
                                                const std::string& SchemaPattern,
                                                const std::string& ProcedureNamePattern,
                                                const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetVersionColumns(const std::string& Catalog,
                                              const std::string& Schema,
                                              const std::string& Table) override;
    IDsResultSetPtr UncachedGetTypeInfo() override;
    // Takes the same integer codes in Types as the base class does.
    IDsResultSetPtr UncachedGetUDTs(const std::string& Catalog, const std::string& SchemaPattern,
                                    const std::string& TypeNamePattern,
                                    const TIntegerDynArray& Types) override;
};
