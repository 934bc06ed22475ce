// The database metadata of an Interbase/Firebird connection: its capability
// answers, and the catalogue read from the RDB$ system tables into the fixed
// answer layouts, with one query text for Interbase 5 servers and one for
// later servers where the two differ.
#pragma once

#include <cstdint>
#include <string>

#include "dbc/DsDbcMetadata.h"

// Describes one Interbase connection to generic database code, both by fixed answers and by
// queries on the system tables. Name arguments become where-clause conditions through
// ConstructNameCondition, which relies on HasNoWildcards and StripEscape to settle between
// equality and like. An empty condition means no restriction, so a query that joins conditions
// with "and" has to leave it out. Single-letter grant codes turn into words through PrivilegeName.
// The only state added to the base class is the server's version text, which is kept for the life
// of the object.
class TDsInterbase6DatabaseMetadata : public TDsAbstractDatabaseMetadata {
public:
    using TDsAbstractDatabaseMetadata::TDsAbstractDatabaseMetadata;

    std::string GetDatabaseProductName() override;
    std::string GetDatabaseProductVersion() override;
    std::string GetDriverName() override;
    int32_t GetDriverMajorVersion() override;
    int32_t GetDriverMinorVersion() override;
    // Interbase folds unquoted identifiers to upper case and, in SQL dialect 3, keeps quoted ones
    // as written. The case answers here have to agree with that, because catalogue names are
    // compared as stored: a pattern "emp" does not match a table created as EMP.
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
    bool SupportsGroupByBeyondSelect() override;
    // Interbase itself has neither schemas nor catalogs; the catalog and schema parameters further
    // down are there because the overridden signatures carry them.
    std::string GetSchemaTerm() override;
    std::string GetProcedureTerm() override;
    std::string GetCatalogTerm() override;
    std::string GetCatalogSeparator() override;
    bool SupportsPositionedDelete() override;
    bool SupportsPositionedUpdate() override;
    bool SupportsSelectForUpdate() override;
    bool SupportsStoredProcedures() override;
    bool SupportsSubqueriesInComparisons() override;
    bool SupportsSubqueriesInExists() override;
    bool SupportsSubqueriesInQuantifieds() override;
    bool SupportsCorrelatedSubqueries() override;
    bool SupportsUnion() override;
    bool SupportsUnionAll() override;
    // In the JDBC interface that these limits mirror, 0 means "no limit or not known", so a caller
    // must not take it as a length of zero.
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
    // Interbase stores blob contents apart from the record, which holds just an 8-byte blob id.
    bool DoesMaxRowSizeIncludeBlobs() override;
    int32_t GetMaxStatementLength() override;
    int32_t GetMaxTableNameLength() override;
    int32_t GetMaxTablesInSelect() override;
    int32_t GetMaxUserNameLength() override;
    TDsTransactIsolationLevel GetDefaultTransactionIsolation() override;
    // tiReadCommitted, tiRepeatableRead and tiSerializable.
    bool SupportsTransactionIsolationLevel(TDsTransactIsolationLevel Level) override;
    // Scroll-insensitive only (and read-only concurrency).
    bool SupportsResultSetType(TDsResultSetType Type) override;
    // Concurrency is judged together with Type, so a supported result set type alone does not
    // settle the answer.
    bool SupportsResultSetConcurrency(TDsResultSetType Type,
                                      TDsResultSetConcurrency Concurrency) override;

    // The condition for a name pattern on Column: empty for "" and "%",
    // "Column = 'name'" without wildcards (escapes removed), else the like
    // form. Apostrophes in the name are doubled. Over 62 characters raises
    // "Pattern is too long".
    std::string ConstructNameCondition(const std::string& Pattern, const std::string& Column);
    // Decides the form of the condition: for a column C, "EMP" gives C = 'EMP', while "EMP%" needs
    // the like form and "%" alone gives no condition.
    bool HasNoWildcards(const std::string& Pattern);
    // Needed for the equality form, where an escape left in front of a literal wildcard would be
    // compared as part of the name and match nothing.
    std::string StripEscape(const std::string& Pattern);
    // "S" SELECT, "I" INSERT, "U" UPDATE, "D" DELETE, "R" REFERENCE; empty.
    static std::string PrivilegeName(const std::string& Code);
    // The server's version text, asked once.
    std::string GetServerVersion();

protected:
    IDsResultSetPtr UncachedGetProcedures(const std::string& Catalog,
                                          const std::string& SchemaPattern,
                                          const std::string& ProcedureNamePattern) override;
    // The server numbers input and output parameters separately, each from 0, so a position
    // identifies a parameter only together with its direction.
    IDsResultSetPtr UncachedGetProcedureColumns(const std::string& Catalog,
                                                const std::string& SchemaPattern,
                                                const std::string& ProcedureNamePattern,
                                                const std::string& ColumnNamePattern) override;
    // Tables and views share RDB$RELATIONS, where a view is told apart by its view definition and
    // a system table by its system flag.
    IDsResultSetPtr UncachedGetTables(const std::string& Catalog, const std::string& SchemaPattern,
                                      const std::string& TableNamePattern,
                                      const TStringDynArray& Types) override;
    IDsResultSetPtr UncachedGetTableTypes() override;
    // A column's type lives in its domain, the RDB$FIELDS row named by RDB$FIELD_SOURCE, while
    // not-null and default settings can sit on either the column or the domain.
    IDsResultSetPtr UncachedGetColumns(const std::string& Catalog, const std::string& SchemaPattern,
                                       const std::string& TableNamePattern,
                                       const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetColumnPrivileges(const std::string& Catalog,
                                                const std::string& Schema, const std::string& Table,
                                                const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetTablePrivileges(const std::string& Catalog,
                                               const std::string& SchemaPattern,
                                               const std::string& TableNamePattern) override;
    IDsResultSetPtr UncachedGetVersionColumns(const std::string& Catalog, const std::string& Schema,
                                              const std::string& Table) override;
    IDsResultSetPtr UncachedGetPrimaryKeys(const std::string& Catalog, const std::string& Schema,
                                           const std::string& Table) override;
    IDsResultSetPtr UncachedGetImportedKeys(const std::string& Catalog, const std::string& Schema,
                                            const std::string& Table) override;
    IDsResultSetPtr UncachedGetExportedKeys(const std::string& Catalog, const std::string& Schema,
                                            const std::string& Table) override;
    IDsResultSetPtr UncachedGetTypeInfo() override;
    // In RDB$INDICES a unique index has RDB$UNIQUE_FLAG 1; a non-unique one may hold 0 or null, so
    // a test for non-unique must allow for both.
    IDsResultSetPtr UncachedGetIndexInfo(const std::string& Catalog, const std::string& Schema,
                                         const std::string& Table, bool Unique,
                                         bool Approximate) override;
    IDsResultSetPtr UncachedGetSequences(const std::string& Catalog,
                                         const std::string& SchemaPattern,
                                         const std::string& SequenceNamePattern) override;

private:
    IDsConnectionPtr RequireConnection();
    // Where the query texts differ, a change to one has to be carried to the other, with the same
    // columns in the same order.
    bool IsInterbase5();
    // The imported or exported keys of the SQL.
    IDsResultSetPtr KeysOf(const std::string& SQL);

    // Holds what GetServerVersion obtained, so later calls need no further request to the server.
    std::string FServerVersion;
};
