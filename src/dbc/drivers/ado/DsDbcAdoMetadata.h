// The ADO database metadata: catalogue queries answered from the provider's
// schema rowsets (only the restriction positions the provider supports are
// passed) and copied into the metadata layer's columns; fixed answers to the
// capability questions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ado/Ado.h"
#include "dbc/DsDbcMetadata.h"

// A schema rowset the provider serves: its GUID, the restriction positions
// it takes (bit i: position i) and its ADO schema number.
struct TDsAdoSupportedSchema {
    TGUID SchemaGuid;
    uint32_t SupportedRestrictions = 0;
    int32_t AdoSchemaId = -1;
};

class TDsAdoDatabaseMetadata : public TDsAbstractDatabaseMetadata {
public:
    TDsAdoDatabaseMetadata(IDsConnection* Connection, const std::string& Url,
                           const TStrings* Info);

    std::string GetDatabaseProductName() override;
    std::string GetDatabaseProductVersion() override;
    std::string GetDriverName() override;
    int32_t GetDriverMajorVersion() override;
    int32_t GetDriverMinorVersion() override;
    bool StoresUpperCaseQuotedIdentifiers() override;
    bool StoresLowerCaseQuotedIdentifiers() override;
    bool StoresMixedCaseQuotedIdentifiers() override;
    // The provider's identifier quote when it names one, else "[]".
    std::string GetIdentifierQuoteString() override;
    std::string GetSQLKeywords() override;
    std::string GetNumericFunctions() override;
    std::string GetStringFunctions() override;
    std::string GetSystemFunctions() override;
    std::string GetTimeDateFunctions() override;
    std::string GetSearchStringEscape() override;
    std::string GetExtraNameCharacters() override;
    bool SupportsGroupByBeyondSelect() override;
    std::string GetSchemaTerm() override;
    std::string GetProcedureTerm() override;
    std::string GetCatalogTerm() override;
    std::string GetCatalogSeparator() override;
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
    bool DataDefinitionCausesTransactionCommit() override;

    // Whether the provider serves the schema rowset (loading the list of
    // schemas first when it is not loaded).
    bool IsSchemaSupported(int32_t AdoSchemaId);
    // The restrictions for the provider: Null without arguments or for a
    // schema it does not serve; otherwise one element per argument, the
    // text where the position is supported and the text is not empty.
    // Arguments are names compared for equality: a search-escaped wildcard
    // in them stands for itself.
    Variant BuildRestrictions(int32_t AdoSchemaId, const std::vector<std::string>& Args);

protected:
    IDsResultSetPtr UncachedGetTables(const std::string& Catalog, const std::string& SchemaPattern,
                                      const std::string& TableNamePattern,
                                      const TStringDynArray& Types) override;
    IDsResultSetPtr UncachedGetSchemas() override;
    IDsResultSetPtr UncachedGetCatalogs() override;
    IDsResultSetPtr UncachedGetTableTypes() override;
    IDsResultSetPtr UncachedGetColumns(const std::string& Catalog,
                                       const std::string& SchemaPattern,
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
    IDsResultSetPtr UncachedGetUDTs(const std::string& Catalog, const std::string& SchemaPattern,
                                    const std::string& TypeNamePattern,
                                    const TIntegerDynArray& Types) override;

private:
    // The provider's schema rowsets and restriction masks, once per object.
    void LoadSupportedSchemas();
    int32_t FindSupportedSchema(int32_t AdoSchemaId);
    // The provider's rowset, or null (any failure swallowed).
    Recordset15Ptr OpenSchemaRowset(int32_t AdoSchemaId, const std::vector<std::string>& Args);
    // Fills a new answer of Layout with one row per provider row, written by
    // CopyRow (source, destination); a row CopyRow declines is skipped.
    template <typename TCopy>
    IDsResultSetPtr CopySchema(TDsMetadataLayout Layout, int32_t AdoSchemaId,
                               const std::vector<std::string>& Args, TCopy CopyRow,
                               const char* Sort = nullptr);

    Connection15Ptr FAdoConnection;
    bool FSchemasLoaded = false;
    std::vector<TDsAdoSupportedSchema> FSupportedSchemas;
};
