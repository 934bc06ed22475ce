// The database metadata every driver derives its own from: a default answer
// to every capability question, the catalogue queries with their cache of
// read-only answers, the fixed column layouts of those answers, the in-memory
// result set the answers are written into, and the identifier convertor that
// quotes names the way the metadata says the server stores them.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcIntfs.h"

// One column of a catalogue answer.
struct TDsMetadataColumnDef {
    std::string Name;
    TDsSQLType SQLType;
    int32_t Length;
};
using TDsMetadataColumnDefs = std::vector<TDsMetadataColumnDef>;

// The fixed layouts of the catalogue answers. Columns count from 1 in the
// order given; stString columns are 255 long, the others 0.
enum TDsMetadataLayout : uint8_t {
    mlProcedures,
    mlProcedureColumns,
    mlTables,
    mlSchemas,
    mlCatalogs,
    mlTableTypes,
    mlColumns,
    mlColumnPrivileges,
    mlTablePrivileges,
    mlBestRowIdentifier,
    mlVersionColumns,
    mlPrimaryKeys,
    mlImportedKeys,
    mlExportedKeys,
    mlCrossReference,
    mlTypeInfo,
    mlIndexInfo,
    mlSequences,
    mlUDTs
};
const TDsMetadataColumnDefs& MetadataColumnDefs(TDsMetadataLayout Layout);

// ---------------------------------------------------------------------------

// One table of a column answer (TDsColumnsDigest): the name (and schema) its
// rows carry, its rows in the answer's order, and the first of them for each
// column name, as spelled and upper-cased.
struct TDsColumnsDigestTable {
    bool Found = false;
    std::string TableName;
    std::string SchemaName;
    std::vector<int32_t> Rows;
    std::unordered_map<std::string, int32_t> ByName;
    std::unordered_map<std::string, int32_t> ByUpperName;
};

// The answer of a cached column lookup (GetColumns) read once into plain
// values, for callers that look columns up by table and name again and again
// without copying the cached answer. A value the answer holds as null is
// left empty. Read-only once built, except for Tables, the tables resolved
// in it so far, which its readers fill.
struct TDsColumnsDigest {
    struct TRow {
        std::string Catalog;
        std::string Schema;
        std::string Table;
        std::string Column;
        std::optional<int32_t> DataType;
        std::optional<int32_t> Nullable;
        std::optional<bool> AutoIncrement;
        std::optional<bool> CaseSensitive;
        std::optional<bool> Searchable;
        std::optional<bool> Writable;
        std::optional<bool> DefinitelyWritable;
        std::optional<bool> ReadOnly;
        std::optional<std::string> DefaultValue;
    };
    std::vector<TRow> Rows;
    // By the table name and schema asked for.
    mutable std::map<std::pair<std::string, std::string>, TDsColumnsDigestTable> Tables;
};
using TDsColumnsDigestPtr = std::shared_ptr<const TDsColumnsDigest>;
// Reads every row of a column answer (the layout of GetColumns); Rows is
// left before its first row.
TDsColumnsDigestPtr DigestColumns(IDsResultSet& Rows);

// ---------------------------------------------------------------------------

// A cached result set whose rows live only in memory: inserts, updates and
// deletes never reach a database.
class IDsVirtualResultSet : public virtual IDsCachedResultSet {
public:
    virtual void SetType(TDsResultSetType Value) = 0;
    virtual void SetConcurrency(TDsResultSetConcurrency Value) = 0;
};
using IDsVirtualResultSetPtr = std::shared_ptr<IDsVirtualResultSet>;

class TDsVirtualResultSet : public TDsAbstractCachedResultSet, public virtual IDsVirtualResultSet {
public:
    // Copies the column infos; opened, read-only and forward-only until set
    // otherwise.
    TDsVirtualResultSet(const TDsColumnInfoList& ColumnsInfo, const std::string& SQL);

    void SetType(TDsResultSetType Value) override { TDsAbstractResultSet::SetType(Value); }
    void SetConcurrency(TDsResultSetConcurrency Value) override {
        TDsAbstractResultSet::SetConcurrency(Value);
    }

protected:
    // Nothing: no defaults are computed and no change is posted.
    void CalculateRowDefaults(TDsRowAccessor* RowAccessor) override;
    void PostRowUpdates(TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) override;
};

// ---------------------------------------------------------------------------

// The base of every driver's metadata. It lives inside its connection: the
// connection owns it and hands it out sharing its own reference count, so the
// back-reference to the connection is not counted.
//
// Every cached catalogue query builds a text key from its arguments; a key
// already cached gives a fresh read-only copy of the stored answer (its own
// cursor); otherwise the uncached query runs, a copy of its answer is stored
// and the answer itself is returned, before its first row. A failing query
// stores nothing.
class TDsAbstractDatabaseMetadata : public TObject, public virtual IDsDatabaseMetadata {
public:
    // Info is the connection's property list (not owned; may be null).
    TDsAbstractDatabaseMetadata(IDsConnection* Connection, const std::string& Url,
                                const TStrings* Info);
    ~TDsAbstractDatabaseMetadata() override;

    // Capability answers of a database that says little about itself.
    bool AllProceduresAreCallable() override;
    bool AllTablesAreSelectable() override;
    // The connection URL.
    std::string GetURL() override;
    // The Info value "UID", else "username".
    std::string GetUserName() override;
    bool IsReadOnly() override;
    bool NullsAreSortedHigh() override;
    bool NullsAreSortedLow() override;
    bool NullsAreSortedAtStart() override;
    bool NullsAreSortedAtEnd() override;
    std::string GetDatabaseProductName() override;
    std::string GetDatabaseProductVersion() override;
    std::string GetDriverName() override;
    // "<major>.<minor>".
    std::string GetDriverVersion() override;
    int32_t GetDriverMajorVersion() override;
    int32_t GetDriverMinorVersion() override;
    bool UsesLocalFiles() override;
    bool UsesLocalFilePerTable() override;
    bool SupportsMixedCaseIdentifiers() override;
    bool StoresUpperCaseIdentifiers() override;
    bool StoresLowerCaseIdentifiers() override;
    bool StoresMixedCaseIdentifiers() override;
    bool SupportsMixedCaseQuotedIdentifiers() override;
    bool StoresUpperCaseQuotedIdentifiers() override;
    bool StoresLowerCaseQuotedIdentifiers() override;
    bool StoresMixedCaseQuotedIdentifiers() override;
    std::string GetIdentifierQuoteString() override;
    std::string GetSQLKeywords() override;
    std::string GetNumericFunctions() override;
    std::string GetStringFunctions() override;
    std::string GetSystemFunctions() override;
    std::string GetTimeDateFunctions() override;
    std::string GetSearchStringEscape() override;
    std::string GetExtraNameCharacters() override;
    bool SupportsAlterTableWithAddColumn() override;
    bool SupportsAlterTableWithDropColumn() override;
    bool SupportsColumnAliasing() override;
    bool NullPlusNonNullIsNull() override;
    bool SupportsConvert() override;
    bool SupportsConvertForTypes(TDsSQLType FromType, TDsSQLType ToType) override;
    bool SupportsTableCorrelationNames() override;
    bool SupportsDifferentTableCorrelationNames() override;
    bool SupportsExpressionsInOrderBy() override;
    bool SupportsOrderByUnrelated() override;
    bool SupportsGroupBy() override;
    bool SupportsGroupByUnrelated() override;
    bool SupportsGroupByBeyondSelect() override;
    bool SupportsLikeEscapeClause() override;
    bool SupportsMultipleResultSets() override;
    bool SupportsMultipleTransactions() override;
    bool SupportsNonNullableColumns() override;
    bool SupportsMinimumSQLGrammar() override;
    bool SupportsCoreSQLGrammar() override;
    bool SupportsExtendedSQLGrammar() override;
    bool SupportsANSI92EntryLevelSQL() override;
    bool SupportsANSI92IntermediateSQL() override;
    bool SupportsANSI92FullSQL() override;
    bool SupportsIntegrityEnhancementFacility() override;
    bool SupportsOuterJoins() override;
    bool SupportsFullOuterJoins() override;
    bool SupportsLimitedOuterJoins() override;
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
    TDsTransactIsolationLevel GetDefaultTransactionIsolation() override;
    bool SupportsTransactions() override;
    bool SupportsTransactionIsolationLevel(TDsTransactIsolationLevel Level) override;
    bool SupportsDataDefinitionAndDataManipulationTransactions() override;
    bool SupportsDataManipulationTransactionsOnly() override;
    bool DataDefinitionCausesTransactionCommit() override;
    bool DataDefinitionIgnoredInTransactions() override;

    // The cached catalogue queries.
    IDsResultSetPtr GetProcedures(const std::string& Catalog, const std::string& SchemaPattern,
                                  const std::string& ProcedureNamePattern) final;
    IDsResultSetPtr GetProcedureColumns(const std::string& Catalog,
                                        const std::string& SchemaPattern,
                                        const std::string& ProcedureNamePattern,
                                        const std::string& ColumnNamePattern) final;
    IDsResultSetPtr GetTables(const std::string& Catalog, const std::string& SchemaPattern,
                              const std::string& TableNamePattern,
                              const TStringDynArray& Types) final;
    IDsResultSetPtr GetSchemas() final;
    IDsResultSetPtr GetCatalogs() final;
    IDsResultSetPtr GetTableTypes() final;
    IDsResultSetPtr GetColumns(const std::string& Catalog, const std::string& SchemaPattern,
                               const std::string& TableNamePattern,
                               const std::string& ColumnNamePattern) final;
    IDsResultSetPtr GetColumnPrivileges(const std::string& Catalog, const std::string& Schema,
                                        const std::string& Table,
                                        const std::string& ColumnNamePattern) final;
    IDsResultSetPtr GetTablePrivileges(const std::string& Catalog, const std::string& SchemaPattern,
                                       const std::string& TableNamePattern) final;
    IDsResultSetPtr GetBestRowIdentifier(const std::string& Catalog, const std::string& Schema,
                                         const std::string& Table, int32_t Scope,
                                         bool Nullable) final;
    IDsResultSetPtr GetVersionColumns(const std::string& Catalog, const std::string& Schema,
                                      const std::string& Table) final;
    IDsResultSetPtr GetPrimaryKeys(const std::string& Catalog, const std::string& Schema,
                                   const std::string& Table) final;
    IDsResultSetPtr GetImportedKeys(const std::string& Catalog, const std::string& Schema,
                                    const std::string& Table) final;
    IDsResultSetPtr GetExportedKeys(const std::string& Catalog, const std::string& Schema,
                                    const std::string& Table) final;
    IDsResultSetPtr GetCrossReference(const std::string& PrimaryCatalog,
                                      const std::string& PrimarySchema,
                                      const std::string& PrimaryTable,
                                      const std::string& ForeignCatalog,
                                      const std::string& ForeignSchema,
                                      const std::string& ForeignTable) final;
    IDsResultSetPtr GetTypeInfo() final;
    IDsResultSetPtr GetIndexInfo(const std::string& Catalog, const std::string& Schema,
                                 const std::string& Table, bool Unique, bool Approximate) final;
    IDsResultSetPtr GetSequences(const std::string& Catalog, const std::string& SchemaPattern,
                                 const std::string& SequenceNamePattern) final;
    IDsResultSetPtr GetUDTs(const std::string& Catalog, const std::string& SchemaPattern,
                            const std::string& TypeNamePattern,
                            const TIntegerDynArray& Types) final;

    // True.
    bool SupportsResultSetType(TDsResultSetType Type) override;
    bool SupportsResultSetConcurrency(TDsResultSetType Type,
                                      TDsResultSetConcurrency Concurrency) override;
    bool SupportsBatchUpdates() override;

    // The owning connection (null once it is no longer shared).
    IDsConnectionPtr GetConnection() override;
    // A new TDsDefaultIdentifierConvertor over this metadata.
    IDsIdentifierConvertorPtr GetIdentifierConvertor() override;
    void ClearCache() override;
    void ClearCache(const std::string& Key) override;
    void ClearCacheOfTable(const std::string& Table) override;
    // The answer GetColumns gives for the same arguments, as a digest that
    // stays valid while that answer stays cached (an answer cached again is
    // digested again). Raises what GetColumns raises.
    TDsColumnsDigestPtr GetColumnsDigest(const std::string& Catalog,
                                         const std::string& SchemaPattern,
                                         const std::string& TableNamePattern,
                                         const std::string& ColumnNamePattern);
    // The column links worked out for the result of SQL; null when none are
    // kept. Links stay kept while the column answers they were read from
    // do: clearing the cache drops them.
    TDsSelectColumnLinksPtr GetSelectColumnLinks(const std::string& SQL) const;
    // The links of SQL that ClearCacheOfTable dropped, kept again when every
    // column answer they were read from is read anew and found unchanged (a
    // table dropped and made again just as it was); null otherwise, and
    // then they are gone. Asks the server: call it only where the
    // connection is free.
    TDsSelectColumnLinksPtr RevalidateSelectColumnLinks(const std::string& SQL);
    TDsAbstractDatabaseMetadata* AsAbstractMetadata() override { return this; }
    // Keeps Links for SQL (a bounded number of statements).
    void KeepSelectColumnLinks(const std::string& SQL, TDsSelectColumnLinksPtr Links);
    // Reads and keeps the columns of every table SQL selects from, as the
    // metadata of its result looks them up: a result that streams then finds
    // them without a word to the server, which would first read its rows
    // through. Nothing when the links of SQL are kept already.
    void KeepColumnsOfQuery(const std::string& SQL);
    // With "\" as escape and the wildcards "_" and "%", a_b%c\d becomes
    // a\_b\%c\\d.
    std::string AddEscapeCharToWildcards(const std::string& Pattern) final;

    // The wildcard characters as a set of the 256 byte values.
    std::bitset<256> GetWildcardsSet() const;

protected:
    // Sets the wildcard characters: "_" and "%".
    virtual void FillWildcards();

    // The catalogue queries a driver answers; each base answer is an empty
    // result set of its layout, except the best row identifier (below).
    virtual IDsResultSetPtr UncachedGetTables(const std::string& Catalog,
                                              const std::string& SchemaPattern,
                                              const std::string& TableNamePattern,
                                              const TStringDynArray& Types);
    virtual IDsResultSetPtr UncachedGetSchemas();
    virtual IDsResultSetPtr UncachedGetCatalogs();
    virtual IDsResultSetPtr UncachedGetTableTypes();
    virtual IDsResultSetPtr UncachedGetColumns(const std::string& Catalog,
                                               const std::string& SchemaPattern,
                                               const std::string& TableNamePattern,
                                               const std::string& ColumnNamePattern);
    virtual IDsResultSetPtr UncachedGetTablePrivileges(const std::string& Catalog,
                                                       const std::string& SchemaPattern,
                                                       const std::string& TableNamePattern);
    virtual IDsResultSetPtr UncachedGetColumnPrivileges(const std::string& Catalog,
                                                        const std::string& Schema,
                                                        const std::string& Table,
                                                        const std::string& ColumnNamePattern);
    virtual IDsResultSetPtr UncachedGetPrimaryKeys(const std::string& Catalog,
                                                   const std::string& Schema,
                                                   const std::string& Table);
    virtual IDsResultSetPtr UncachedGetImportedKeys(const std::string& Catalog,
                                                    const std::string& Schema,
                                                    const std::string& Table);
    virtual IDsResultSetPtr UncachedGetExportedKeys(const std::string& Catalog,
                                                    const std::string& Schema,
                                                    const std::string& Table);
    virtual IDsResultSetPtr UncachedGetCrossReference(const std::string& PrimaryCatalog,
                                                      const std::string& PrimarySchema,
                                                      const std::string& PrimaryTable,
                                                      const std::string& ForeignCatalog,
                                                      const std::string& ForeignSchema,
                                                      const std::string& ForeignTable);
    virtual IDsResultSetPtr UncachedGetIndexInfo(const std::string& Catalog,
                                                 const std::string& Schema,
                                                 const std::string& Table, bool Unique,
                                                 bool Approximate);
    virtual IDsResultSetPtr UncachedGetSequences(const std::string& Catalog,
                                                 const std::string& SchemaPattern,
                                                 const std::string& SequenceNamePattern);
    virtual IDsResultSetPtr UncachedGetProcedures(const std::string& Catalog,
                                                  const std::string& SchemaPattern,
                                                  const std::string& ProcedureNamePattern);
    virtual IDsResultSetPtr UncachedGetProcedureColumns(const std::string& Catalog,
                                                        const std::string& SchemaPattern,
                                                        const std::string& ProcedureNamePattern,
                                                        const std::string& ColumnNamePattern);
    // The primary key's columns, else those of the first unique index, else
    // every column that is not a byte array or a stream; SCOPE 2 and
    // PSEUDO_COLUMN 1 on every row.
    virtual IDsResultSetPtr UncachedGetBestRowIdentifier(const std::string& Catalog,
                                                         const std::string& Schema,
                                                         const std::string& Table, int32_t Scope,
                                                         bool Nullable);
    virtual IDsResultSetPtr UncachedGetVersionColumns(const std::string& Catalog,
                                                      const std::string& Schema,
                                                      const std::string& Table);
    virtual IDsResultSetPtr UncachedGetTypeInfo();
    virtual IDsResultSetPtr UncachedGetUDTs(const std::string& Catalog,
                                            const std::string& SchemaPattern,
                                            const std::string& TypeNamePattern,
                                            const TIntegerDynArray& Types);

    // A new, empty in-memory answer with the layout's columns, scrollable and
    // updatable, ready to be filled with MoveToInsertRow, the updaters and
    // InsertRow.
    IDsVirtualResultSetPtr ConstructVirtualResultSet(const TDsMetadataColumnDefs& Layout);
    // The answer of a catalogue query: an in-memory answer with the layout's
    // columns and one row for each row the query SQL returns, filled by
    // CopyRow from the query's current row; before its first row.
    IDsVirtualResultSetPtr CopyCatalogRows(
        TDsMetadataLayout Layout, const std::string& SQL,
        const std::function<void(const IDsResultSetPtr& From, const IDsVirtualResultSetPtr& To)>& CopyRow);

    // A fresh copy of the answer cached under Key; null when there is none.
    IDsResultSetPtr GetResultSetFromCache(const std::string& Key);
    // Stores a copy of ResultSet under Key, replacing an earlier answer.
    void AddResultSetToCache(const std::string& Key, const IDsResultSetPtr& ResultSet);
    // A read-only in-memory copy of every row of Source, before its first
    // row; Source is left before its first row.
    IDsVirtualResultSetPtr CloneCachedResultSet(const IDsResultSetPtr& Source);
    // Appends every row of Source to Destination, then leaves Destination
    // before its first row and read-only.
    void CopyToVirtualResultSet(const IDsResultSetPtr& Source,
                                const IDsVirtualResultSetPtr& Destination);

    // For UncachedGetColumns: Fingerprint is a text that wholly decides the
    // answer being made (the server's own rows, say). True when it equals
    // that of a former answer being checked again: the answer kept stands,
    // and the driver may return null instead of making it.
    bool NoteColumnsFingerprint(std::string Fingerprint);

    const std::string& GetUrl() const { return FUrl; }
    const TStrings* GetInfo() const { return FInfo; }
    IDsConnection* GetConnectionObject() const { return FConnection; }

private:
    // Answers from the cache under Key, or runs Query and caches its answer.
    template <typename TQuery>
    IDsResultSetPtr Cached(const std::string& Key, TQuery Query);

    IDsConnection* FConnection;
    std::string FUrl;
    const TStrings* FInfo;
    // Cached answers by key, each with the number its key was cached under
    // (counted from 1 by FAnswersCached; an answer replaced under the same
    // key keeps it).
    struct TCachedAnswer {
        IDsResultSetPtr Answer;
        uint64_t Serial = 0;
    };
    std::map<std::string, TCachedAnswer> FCachedResultSets;
    uint64_t FAnswersCached = 0;
    // Caches Answer under Key, a new key under the next number.
    void CacheAnswer(const std::string& Key, IDsResultSetPtr Answer);
    // Digests of cached column answers, each with the cached answer it was
    // read from.
    std::map<std::string, std::pair<IDsResultSetPtr, TDsColumnsDigestPtr>> FColumnsDigests;
    // Links by statement, with the statement's text upper-cased (looked
    // through for a table's name when the table changes) and the number
    // the statement was kept under (counted from 1 by FLinksKept).
    struct TKeptLinks {
        TDsSelectColumnLinksPtr Links;
        std::string UpperSQL;
        uint64_t Serial = 0;
    };
    std::unordered_map<std::string, TKeptLinks> FSelectColumnLinks;
    uint64_t FLinksKept = 0;
    // By table (upper-cased): the last numbers of answers and of links kept
    // when the table's cache was last cleared, and the search escape it
    // was cleared with. No answer kept under that number or below and kept
    // still may tell of the table, nor does a statement so kept name it (a
    // key and a statement's text never change, and those that told of it
    // went): the next clearing looks only through those kept since.
    struct TTableCleared {
        uint64_t Answers = 0, Links = 0;
        std::string Escape;
    };
    std::unordered_map<std::string, TTableCleared> FTablesCleared;
    // The fingerprints drivers noted for cached answers.
    std::map<std::string, std::string> FFingerprints;

    // What ClearCacheOfTable dropped of column answers and links, until the
    // answer is read again (see RevalidateSelectColumnLinks).
    struct TFormerColumns {
        IDsResultSetPtr Answer;
        TDsColumnsDigestPtr Digest;
        std::string Fingerprint;
    };
    std::map<std::string, TFormerColumns> FFormerColumns;
    std::unordered_map<std::string, TKeptLinks> FFormerLinks;
    // The answer being made: the fingerprint noted for it, and the former
    // one it is checked against (null when none).
    std::string FNotedFingerprint;
    const std::string* FExpectedFingerprint = nullptr;
    bool FFingerprintMatched = false;
    // Reads the answer of Key again for a former one: the former digest when
    // the answer is unchanged (cached again as it was), else null with the
    // new answer cached.
    TDsColumnsDigestPtr ReadColumnsAgain(const std::string& Key, const TFormerColumns& Former,
                                         const std::string& Catalog, const std::string& SchemaPattern,
                                         const std::string& TableNamePattern,
                                         const std::string& ColumnNamePattern);
    void ForgetFormers();
    class TAnswerMaking;
    void KeepFingerprint(const std::string& Key, std::string Fingerprint);

protected:
    // The wildcard characters of name patterns.
    std::string FWildcards;
};

// ---------------------------------------------------------------------------

// Quotes and unquotes identifiers as the metadata says the server stores
// them. A name needs quoting when it starts with a digit or holds a
// character other than A-Z, a-z, 0-9 and "_", when its letter case is not one
// the server stores unquoted, or when it is a reserved word (a fixed list and
// the metadata's SQL keywords).
class TDsDefaultIdentifierConvertor : public TDsAbstractObject,
                                      public virtual IDsIdentifierConvertor {
public:
    explicit TDsDefaultIdentifierConvertor(IDsDatabaseMetadataPtr Metadata);

    bool NeedsQuoting(const std::string& Name) override;
    // The first character is the quote string's first character.
    bool IsQuoted(const std::string& Name) override;
    // The name in the quote characters, the closing one doubled inside;
    // unchanged when it needs no quoting.
    std::string Quote(const std::string& Name) override;
    // A quoted name without its quotes, then folded to the case the server
    // stores names in.
    std::string ExtractQuote(const std::string& Name) override;

    const IDsDatabaseMetadataPtr& GetMetadata() const { return FMetadata; }

private:
    // Whether the lower-cased name is in the reserved list.
    bool IsReservedWord(const std::string& LowerName);

    IDsDatabaseMetadataPtr FMetadata;
    // The words, taken from the metadata's list on first use.
    std::shared_ptr<const std::unordered_set<std::string>> FReservedWords;
};
