// The description of a result set's columns. The driver fills label, type
// and sizes; the table each column comes from, its catalogue name, whether it
// can be written and its default are loaded lazily, on the first question
// that needs them, by analysing the statement's SELECT and reading the
// database's column catalogue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsSelectSchema.h"

// One result column.
class TDsColumnInfo {
public:
    bool AutoIncrement = false;
    bool CaseSensitive = false;
    // May stand in a WHERE clause.
    bool Searchable = false;
    bool Currency = false;
    // 0 not nullable, 1 nullable, 2 unknown.
    uint8_t Nullable = 2;
    bool Signed = false;
    int32_t ColumnDisplaySize = 0;
    // The name the result gives the column.
    std::string ColumnLabel;
    // The table column's name.
    std::string ColumnName;
    std::string SchemaName;
    int32_t Precision = 0;
    int32_t Scale = 0;
    std::string TableName;
    std::string CatalogName;
    TDsSQLType ColumnType = stUnknown;
    bool ReadOnly = true;
    bool Writable = false;
    bool DefinitelyWritable = false;
    // The column default as SQL text.
    std::string DefaultValue;
    // A text column of signed durations, "[-]h:mm:ss[.f]" (a MySQL TIME,
    // beyond a day and below zero): rows are ordered by the duration; or
    // of times with their zones, ordered by the instant (TimeWithZoneOf).
    bool Duration = false;

    // "Boolean" .. "BinaryStream", "Unknown".
    std::string GetColumnTypeName() const;
};

// The ordered, owning list of a result set's column infos. Indexes count
// from 0. An info stays where it is until the list is cleared; the room of
// the infos cleared is used again by the next ones added.
//
// A list may instead show the infos of another list that stays as it is
// (Share): many result sets of the same columns then hold one set of infos.
// Such a list is read only; Detach gives it infos of its own to change (Add,
// Reserve and Clear do so themselves).
class TDsColumnInfoList {
public:
    TDsColumnInfoList() = default;
    // The infos go with their blocks; the list moved from is left empty.
    TDsColumnInfoList(TDsColumnInfoList&& Other) noexcept { *this = std::move(Other); }
    TDsColumnInfoList& operator=(TDsColumnInfoList&& Other) noexcept;
    TDsColumnInfoList(const TDsColumnInfoList&) = delete;
    TDsColumnInfoList& operator=(const TDsColumnInfoList&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    TDsColumnInfo& operator[](int32_t Index) const { return *FItems[static_cast<size_t>(Index)]; }
    TDsColumnInfo& Add(std::unique_ptr<TDsColumnInfo> ColumnInfo);
    // A new column info with the defaults, appended.
    TDsColumnInfo& Add();
    void Clear();
    // Room for Count column infos in all.
    void Reserve(int32_t Count);
    // Shows Shared's infos, in place of its own ones.
    void Share(std::shared_ptr<const TDsColumnInfoList> Shared);
    // The infos of a list that shows another one's become copies of its own.
    void Detach();
    bool IsShared() const { return FShared != nullptr; }
    // The list shown (null when none is).
    const std::shared_ptr<const TDsColumnInfoList>& SharedList() const { return FShared; }

private:
    // The infos in their order: in the blocks below or in FOwned.
    std::vector<TDsColumnInfo*> FItems;
    // Infos handed over by Add(unique_ptr).
    std::vector<std::unique_ptr<TDsColumnInfo>> FOwned;
    // Infos made by Add(), a block at a time; the first FBlockUsed of all
    // the blocks' places (counted across them in order) are taken.
    struct TBlock {
        std::unique_ptr<TDsColumnInfo[]> Infos;
        size_t Size = 0;
    };
    std::vector<TBlock> FBlocks;
    size_t FBlockUsed = 0;
    size_t FBlockRoom = 0;
    // The places used since the blocks were made.
    size_t FBlockTouched = 0;
    // The list whose infos FItems shows (Share).
    std::shared_ptr<const TDsColumnInfoList> FShared;
};

class TDsAbstractResultSet;
struct TDsColumnsDigest;
struct TDsColumnsDigestTable;
using TDsColumnLabelsPtr = std::shared_ptr<const std::vector<std::string>>;

// Where the columns of one statement's result were found in the column
// answers, as result set metadata worked it out: the result's labels and,
// for each column, the row of a digest that describes it (none when no
// table column was found). Without Analysed the statement was not a SELECT
// that the analyser understood, and no column was touched.
struct TDsSelectColumnLinks {
    struct TLink {
        std::shared_ptr<const TDsColumnsDigest> Digest;
        int32_t Row = -1;
        // The name as the statement spells it.
        std::string ColumnName;
    };
    bool Analysed = false;
    std::vector<std::string> Labels;
    std::vector<TLink> Columns;
    // The column answers the links were worked out from, as asked for (see
    // TDsAbstractDatabaseMetadata::RevalidateSelectColumnLinks). Checkable
    // when all of them are known: each was the catalogue cache's own.
    struct TRead {
        std::string Catalog, Schema, TablePattern;
        std::shared_ptr<const TDsColumnsDigest> Digest;
    };
    std::vector<TRead> Read;
    bool Checkable = false;
};
using TDsSelectColumnLinksPtr = std::shared_ptr<const TDsSelectColumnLinks>;

// The metadata of one result set, owned by it: an interface reference to the
// metadata keeps the result set alive (TDsAbstractResultSet::GetMetadata).
// A column number outside 1..column count raises EDsSQLException "Column with
// index %d is not accessable".
class TDsAbstractResultSetMetadata : public TObject, public virtual IDsResultSetMetadata {
public:
    // Metadata may be null: the columns then stay as the driver filled them.
    // The result set is bound when the metadata is handed to it.
    TDsAbstractResultSetMetadata(const IDsDatabaseMetadataPtr& Metadata, const std::string& SQL,
                                 TDsAbstractResultSet* ResultSet);
    ~TDsAbstractResultSetMetadata() override;

    int32_t GetColumnCount() override;
    bool IsAutoIncrement(int32_t Column) override;
    bool IsCaseSensitive(int32_t Column) override;
    bool IsSearchable(int32_t Column) override;
    bool IsCurrency(int32_t Column) override;
    uint8_t IsNullable(int32_t Column) override;
    bool IsSigned(int32_t Column) override;
    int32_t GetColumnDisplaySize(int32_t Column) override;
    std::string GetColumnLabel(int32_t Column) override;
    std::string GetColumnName(int32_t Column) override;
    std::string GetSchemaName(int32_t Column) override;
    int32_t GetPrecision(int32_t Column) override;
    int32_t GetScale(int32_t Column) override;
    std::string GetTableName(int32_t Column) override;
    std::string GetCatalogName(int32_t Column) override;
    TDsSQLType GetColumnType(int32_t Column) override;
    std::string GetColumnTypeName(int32_t Column) override;
    bool IsReadOnly(int32_t Column) override;
    bool IsWritable(int32_t Column) override;
    bool IsDefinitelyWritable(int32_t Column) override;
    std::string GetDefaultValue(int32_t Column) override;
    bool HasDefaultValue(int32_t Column) override;
    bool IsDuration(int32_t Column) override;

    bool IsLoaded() const { return FLoaded; }
    // Loads the columns from what the database metadata keeps of the same
    // statement and labels, without a word to the server (see
    // LoadColumns); false, and nothing loaded, when it keeps nothing that
    // fits. True when the columns are loaded already.
    bool LoadKeptColumns();
    // The same with what the database metadata keeps of the statement
    // (KeptColumnLinks), asked for already.
    bool LoadKeptColumns(const TDsSelectColumnLinksPtr& Links);
    // What a database metadata of our own keeps of the statement; null when
    // it keeps nothing, or when the metadata is another one.
    TDsSelectColumnLinksPtr KeptColumnLinks() const;
    // The result set's columns carry their table attributes already: they
    // were taken from a result of the same columns and the same links,
    // whose unique labels (GetColumnLabel) are Labels, when given.
    void NoteColumnsLoaded(const TDsColumnLabelsPtr& Labels) {
        FLoaded = true;
        if (Labels) FColumnLabels = Labels;
    }
    // The unique labels of the columns (GetColumnLabel's), made once.
    const TDsColumnLabelsPtr& ColumnLabels();

protected:
    // The column info of Column (1-based), checked.
    TDsColumnInfo& ColumnInfo(int32_t Column);
    // ColumnInfo after loading the table attributes when they are not loaded.
    TDsColumnInfo& LoadedColumnInfo(int32_t Column);
    // Analyses the SQL and fills every column from the catalogue, once. A
    // database metadata of our own keeps what the analysis found for the
    // statement, and the next result of the same statement and labels
    // takes it from there.
    void LoadColumns();

    TDsAbstractResultSet* GetResultSet() const { return FResultSet; }
    // IgnoresTrailingBlanks by the catalogue, asked once per column: for a
    // text column of a table, Pads reads the first row SQL gives (its
    // parameters: the column's catalog where WithCatalog, then its table
    // and its name). False for any other column, where the catalogue has
    // no row, or where asking fails.
    bool CataloguePadsWithBlanks(int32_t Column, const std::string& SQL, bool WithCatalog,
                                 const std::function<bool(IDsResultSet& Row)>& Pads);

private:
    friend class TDsAbstractResultSet;

    // Replaces each "*" field that has a table by the table's columns.
    void ReplaceStarColumns(IDsSelectSchema& Schema);
    // Links the result column at Position (1-based; -1 = match by label only)
    // to a field of the SELECT and reads its table attributes; Link tells
    // where they were found.
    void FillColumnInfo(int32_t Position, TDsColumnInfo& ColumnInfo, IDsSelectSchema& Schema,
                        TDsSelectColumnLinks::TLink& Link);
    // Finds the catalogue row of FieldName in Table; false when the table or
    // the column is unknown (Link is then left as it was).
    bool FindColumn(const std::string& FieldName, const TDsTableRef& Table,
                    TDsSelectColumnLinks::TLink& Link);
    // Sets the table attributes of ColumnInfo from the row Link names (none:
    // a column of no table, read-only).
    static void ApplyColumnLink(const TDsSelectColumnLinks::TLink& Link, TDsColumnInfo& ColumnInfo);
    // The links were worked out for a result with these columns.
    static bool LinksFit(const TDsSelectColumnLinks& Links, const TDsColumnInfoList& Infos);
    // The catalogue's columns of one table: the answer to the lookup and the
    // table name (and schema) its rows must carry, since the lookup is a
    // pattern that may name more than one table.
    struct TTableColumns {
        std::shared_ptr<const TDsColumnsDigest> Digest;
        // The table in Digest; null when the catalogue does not know it.
        const TDsColumnsDigestTable* Table = nullptr;
        // How the answer was asked for, when from the catalogue cache.
        std::optional<TDsSelectColumnLinks::TRead> Read;
    };
    // The catalogue's columns of Table, asked once per table.
    const TTableColumns& GetTableColumns(const TDsTableRef& Table);

    IDsDatabaseMetadataPtr FMetadata;
    std::string FSQL;
    // Per column from 1 (CataloguePadsWithBlanks): 0 not asked yet, 1
    // pads, 2 does not or unknown.
    std::vector<uint8_t> FPadsWithBlanks;
    // Made at the first question (ColumnLabels).
    TDsColumnLabelsPtr FColumnLabels;
    std::map<std::string, TTableColumns> FTableColumns;
    IDsIdentifierConvertorPtr FIdentifierConvertor;
    TDsAbstractResultSet* FResultSet;
    bool FLoaded;
};
