// The database metadata of an ASA connection: the fixed names, keyword lists
// and capability answers, and the catalogue read from the server's JDBC
// catalogue procedures (sp_jdbc_*), whose rows are copied by column name into
// the standard answer layouts; the column answer is completed from the
// system tables (computed columns are read-only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbc/DsDbcMetadata.h"

// The SQL type of a DATA_TYPE code the catalogue procedures answer.
TDsSQLType ConvertASAJDBCToSqlType(int16_t Code);

// Adds no data members and takes over the base constructors unchanged, so all state of an object
// lives in TDsAbstractDatabaseMetadata. The public overrides take no arguments. The catalogue
// questions are protected overrides, so code outside cannot call them through this type and has to
// go through what the base class offers. Each signature must match the base exactly, or override
// stops the build.
class TDsASADatabaseMetadata : public TDsAbstractDatabaseMetadata {
public:
    using TDsAbstractDatabaseMetadata::TDsAbstractDatabaseMetadata;

    std::string GetDatabaseProductName() override;
    std::string GetDatabaseProductVersion() override;
    std::string GetDriverName() override;
    bool NullsAreSortedAtStart() override;
    bool UsesLocalFiles() override;
    // These four answers belong together, since they all describe how an unquoted name is compared
    // and stored. Changing one calls for a look at the other three. The four that follow do the
    // same for quoted names.
    bool SupportsMixedCaseIdentifiers() override;
    bool StoresUpperCaseIdentifiers() override;
    bool StoresLowerCaseIdentifiers() override;
    bool StoresMixedCaseIdentifiers() override;
    bool SupportsMixedCaseQuotedIdentifiers() override;
    bool StoresUpperCaseQuotedIdentifiers() override;
    bool StoresLowerCaseQuotedIdentifiers() override;
    bool StoresMixedCaseQuotedIdentifiers() override;
    // JDBC, whose metadata interface this class mirrors, gives such word lists as one
    // comma-separated string, which is why this and the four function lists return text instead of
    // an array.
    std::string GetSQLKeywords() override;
    std::string GetNumericFunctions() override;
    std::string GetStringFunctions() override;
    std::string GetSystemFunctions() override;
    std::string GetTimeDateFunctions() override;
    // Matters to the arguments named Pattern below: in a LIKE pattern an underscore stands for one
    // character, so the pattern A_B also finds a table AXB unless the underscore is escaped with
    // this text.
    std::string GetSearchStringEscape() override;
    std::string GetExtraNameCharacters() override;
    bool SupportsIntegrityEnhancementFacility() override;
    std::string GetSchemaTerm() override;
    std::string GetProcedureTerm() override;
    std::string GetCatalogTerm() override;
    std::string GetCatalogSeparator() override;
    bool SupportsSchemasInDataManipulation() override;
    bool SupportsSchemasInProcedureCalls() override;
    bool SupportsSchemasInTableDefinitions() override;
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
    // TDsASAResultSet fetches every row from a named server cursor as it moves, so this answer and
    // the next three matter to a caller that ends a transaction while it is still reading a
    // result.
    bool SupportsOpenCursorsAcrossCommit() override;
    bool SupportsOpenCursorsAcrossRollback() override;
    bool SupportsOpenStatementsAcrossCommit() override;
    bool SupportsOpenStatementsAcrossRollback() override;
    // By JDBC convention a limit of 0 from this group means that there is no limit or that it is
    // unknown, so a caller must not read 0 as a length or count to enforce.
    int32_t GetMaxCharLiteralLength() override;
    int32_t GetMaxColumnNameLength() override;
    int32_t GetMaxColumnsInIndex() override;
    int32_t GetMaxColumnsInOrderBy() override;
    int32_t GetMaxColumnsInSelect() override;
    int32_t GetMaxColumnsInTable() override;
    int32_t GetMaxCursorNameLength() override;
    int32_t GetMaxSchemaNameLength() override;
    int32_t GetMaxProcedureNameLength() override;
    bool DoesMaxRowSizeIncludeBlobs() override;
    int32_t GetMaxTableNameLength() override;
    int32_t GetMaxUserNameLength() override;
    TDsTransactIsolationLevel GetDefaultTransactionIsolation() override;

    // The text of the tables question (for the tests of the quoting).
    static std::string TablesSQL(const std::string& Catalog, const std::string& SchemaPattern,
                                 const std::string& TableNamePattern, const TStringDynArray& Types);

protected:
    // Takes the same four arguments, in the same order, as the static TablesSQL above. A new
    // filter added to one signature has to be considered for the other as well.
    IDsResultSetPtr UncachedGetTables(const std::string& Catalog, const std::string& SchemaPattern,
                                      const std::string& TableNamePattern,
                                      const TStringDynArray& Types) override;
    IDsResultSetPtr UncachedGetSchemas() override;
    IDsResultSetPtr UncachedGetTableTypes() override;
    IDsResultSetPtr UncachedGetColumns(const std::string& Catalog,
                                       const std::string& SchemaPattern,
                                       const std::string& TableNamePattern,
                                       const std::string& ColumnNamePattern) override;
    IDsResultSetPtr UncachedGetTablePrivileges(const std::string& Catalog,
                                               const std::string& SchemaPattern,
                                               const std::string& TableNamePattern) override;
    // Schema and Table carry no Pattern suffix here, in contrast to the table privileges above.
    // JDBC makes the same distinction: these two are exact names, and the column alone is a LIKE
    // pattern.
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
    // Six arguments of one type in a row: the compiler cannot notice a swapped pair. The order is
    // the primary side first, then the foreign side, each as catalogue, schema and table.
    IDsResultSetPtr UncachedGetCrossReference(const std::string& PrimaryCatalog,
                                              const std::string& PrimarySchema,
                                              const std::string& PrimaryTable,
                                              const std::string& ForeignCatalog,
                                              const std::string& ForeignSchema,
                                              const std::string& ForeignTable) override;
    // Unique and Approximate are neighbouring bools, so exchanging them in a call still compiles
    // and silently asks another question.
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
    // Types is a list of integer codes here, while UncachedGetTables takes its types as strings.
    IDsResultSetPtr UncachedGetUDTs(const std::string& Catalog, const std::string& SchemaPattern,
                                    const std::string& TypeNamePattern,
                                    const TIntegerDynArray& Types) override;

public:
    // How one column of a procedure's answer goes into the answer.
    enum TCopyKind : uint8_t { ckText, ckShort, ckInt, ckEmpty, ckConverted, ckOneIsTrue };
    // A plain aggregate, so a copy list can be written with braces, such as {"TABLE_NAME",
    // ckText}. That relies on the order of the two fields. It is public so that code outside the
    // class, for instance a constant table at file scope, can build such lists.
    struct TCopy {
        // A bare pointer that owns nothing: the text must outlive the list. A string literal does,
        // while c_str() of a temporary string would be left dangling.
        const char* Name;
        TCopyKind Kind;
    };

private:
    // Runs SQL and copies every row into a new answer of Layout.
    IDsVirtualResultSetPtr CopyRows(TDsMetadataLayout Layout, const std::string& SQL,
                                    const std::vector<TCopy>& Copies);
    // Private and not virtual, so a derived class can neither call it nor replace it.
    IDsStatementPtr GetStatement();
};
