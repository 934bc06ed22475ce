// The result set through which the datasets see and change rows. Every row
// seen is kept as a row buffer; the caller moves freely among them, edits a
// row in a private scratch buffer, and every inserted, changed or deleted row
// goes to a resolver that writes it to the database, at once (immediate
// posting, the default) or later in one pass (cached updates). A saved copy
// of each row with a pending change, as it was before the change, allows
// posting, cancelling or reverting row by row.
//
// Fetched rows are stored packed (see DsDbcCache.h): at their real size, read
// as full rows are. A stored row is written only in the full layout: before a
// change it is replaced in the row list by a full copy (FullRow), whose
// packed bytes stay in the arena until the result set closes. So the saved
// and the changed rows of pending entries, the edit and insert rows and
// every inserted row are full; only unchanged fetched rows are packed.
//
// A row's room for a String or Bytes column comes from its declared length,
// which binds nothing on some databases (SQLite keeps any length anywhere).
// A longer value, fetched or written, is never cut: every row is laid out
// again with a wider column (a stream past WidestRowValue), and the value is
// read or written once more (WidenColumn).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbc/DsDbcCache.h"
#include "dbc/DsDbcResultSet.h"

class IDsCachedResultSet;
class IDsCachedResolver;
using IDsCachedResultSetPtr = std::shared_ptr<IDsCachedResultSet>;
using IDsCachedResolverPtr = std::shared_ptr<IDsCachedResolver>;

// Writes a cached result set's changed rows to the database.
class IDsCachedResolver : public virtual IInterface {
public:
    // Fills the defaults of a row about to be inserted.
    virtual void CalculateDefaults(const IDsCachedResultSetPtr& Sender,
                                   TDsRowAccessor* RowAccessor) = 0;
    // Writes one change: the old row as it was, the new row as it is.
    virtual void PostUpdates(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                             TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) = 0;
    // Puts the values the server generated into the new row.
    virtual void UpdateAutoIncrementFields(const IDsCachedResultSetPtr& Sender,
                                           TDsRowUpdateType UpdateType,
                                           TDsRowAccessor* OldRowAccessor,
                                           TDsRowAccessor* NewRowAccessor,
                                           const IDsCachedResolverPtr& Resolver) = 0;
};

class IDsCachedResultSet : public virtual IDsResultSet {
public:
    virtual IDsCachedResolverPtr GetResolver() = 0;
    // The first resolver ever set also becomes the native resolver.
    virtual void SetResolver(const IDsCachedResolverPtr& Resolver) = 0;
    virtual IDsCachedResolverPtr GetNativeResolver() = 0;
    virtual bool IsCachedUpdates() = 0;
    // Switching cached updates off posts the pending changes, all in one
    // transaction when the connection is in auto-commit: a failure rolls
    // them all back, keeps them pending and leaves cached updates on.
    virtual void SetCachedUpdates(bool Value) = 0;
    virtual bool IsPendingUpdates() = 0;
    // Posts the pending changes, oldest first; a failure leaves the failing
    // row and the later ones pending.
    virtual void PostUpdates() = 0;
    // Restores every pending row; cancelled inserts stay as deleted rows.
    virtual void CancelUpdates() = 0;
    // Restores the current row when it has a pending change.
    virtual void RevertRecord() = 0;
    // Shows the current row as it was before its pending change.
    virtual void MoveToInitialRow() = 0;
};

class TDsAbstractCachedResultSet : public TDsAbstractResultSet,
                                   public virtual IDsCachedResultSet {
public:
    // An in-memory result set over copies of the column infos; opened.
    TDsAbstractCachedResultSet(const TDsColumnInfoList& ColumnsInfo, const std::string& SQL);
    ~TDsAbstractCachedResultSet() override;

    // "Resultset is already open" when open.
    void Open() override;
    void Close() override;

    // Reading needs a current row: "Row data is not available" otherwise.
    bool IsNull(int32_t ColumnIndex) override;
    const char* GetPChar(int32_t ColumnIndex) override;
    std::string GetString(int32_t ColumnIndex) override;
    // A String column's whole text where the row keeps it; the text of a
    // String or Bytes column widened into a stream (see WidenColumn) too.
    bool GetTextView(int32_t ColumnIndex, std::string_view& Value) override;
    std::u16string GetUnicodeString(int32_t ColumnIndex) override;
    bool GetBoolean(int32_t ColumnIndex) override;
    int8_t GetByte(int32_t ColumnIndex) override;
    int16_t GetShort(int32_t ColumnIndex) override;
    int32_t GetInt(int32_t ColumnIndex) override;
    int64_t GetLong(int32_t ColumnIndex) override;
    float GetFloat(int32_t ColumnIndex) override;
    double GetDouble(int32_t ColumnIndex) override;
    long double GetBigDecimal(int32_t ColumnIndex) override;
    TByteDynArray GetBytes(int32_t ColumnIndex) override;
    TDateTime GetDate(int32_t ColumnIndex) override;
    TDateTime GetTime(int32_t ColumnIndex) override;
    TDateTime GetTimestamp(int32_t ColumnIndex) override;
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override;

    // Rows 0 .. last + 1; false without a row there.
    bool MoveAbsolute(int32_t Row) override;

    bool RowUpdated() override;
    bool RowInserted() override;
    bool RowDeleted() override;

    // The updaters edit a private copy of the current row (or the insert
    // row after MoveToInsertRow).
    void UpdateNull(int32_t ColumnIndex) override;
    void UpdateBoolean(int32_t ColumnIndex, bool Value) override;
    void UpdateByte(int32_t ColumnIndex, int8_t Value) override;
    void UpdateShort(int32_t ColumnIndex, int16_t Value) override;
    void UpdateInt(int32_t ColumnIndex, int32_t Value) override;
    void UpdateLong(int32_t ColumnIndex, int64_t Value) override;
    void UpdateFloat(int32_t ColumnIndex, float Value) override;
    void UpdateDouble(int32_t ColumnIndex, double Value) override;
    void UpdateBigDecimal(int32_t ColumnIndex, long double Value) override;
    void UpdatePChar(int32_t ColumnIndex, const char* Value) override;
    void UpdateString(int32_t ColumnIndex, const std::string& Value) override;
    void UpdateUnicodeString(int32_t ColumnIndex, const std::u16string& Value) override;
    void UpdateBytes(int32_t ColumnIndex, const TByteDynArray& Value) override;
    void UpdateDate(int32_t ColumnIndex, TDateTime Value) override;
    void UpdateTime(int32_t ColumnIndex, TDateTime Value) override;
    void UpdateTimestamp(int32_t ColumnIndex, TDateTime Value) override;
    void UpdateAsciiStream(int32_t ColumnIndex, TStream* Value) override;
    void UpdateUnicodeStream(int32_t ColumnIndex, TStream* Value) override;
    void UpdateBinaryStream(int32_t ColumnIndex, TStream* Value) override;

    // Without cached updates each row change is posted before it returns;
    // when posting fails the row is restored and the error raised again.
    void InsertRow() override;
    void UpdateRow() override;
    void DeleteRow() override;
    void CancelRowUpdates() override;
    void MoveToInsertRow() override;
    void MoveToCurrentRow() override;

    int CompareRows(int32_t Row1, int32_t Row2, const TIntegerDynArray& ColumnIndices,
                    const TBooleanDynArray& ColumnDirs) override;

    IDsCachedResolverPtr GetResolver() override;
    void SetResolver(const IDsCachedResolverPtr& Resolver) override;
    IDsCachedResolverPtr GetNativeResolver() override;
    bool IsCachedUpdates() override;
    void SetCachedUpdates(bool Value) override;
    bool IsPendingUpdates() override;
    // Whether the pending changes are those of an apply whose commit the
    // server never confirmed (the link lost with it): they may be stored.
    bool CommitNotConfirmed() const { return FCommitNotConfirmed && !FInitialRowsList.empty(); }
    void PostUpdates() override;
    void CancelUpdates() override;
    void RevertRecord() override;
    void MoveToInitialRow() override;

    // The accessor of the row the caller works on.
    TDsRowAccessor* GetRowAccessor() const { return FRowAccessor.get(); }
    // The arena of the rows and their small texts; a reader that keeps
    // pointers at those texts holds it.
    std::shared_ptr<TDsRowArena> GetRowArena() const { return FRowArena; }
    // The stored buffer of row Row (from 1) without moving there; null when
    // the row has not been read.
    TDsRowBuffer* GetRowBuffer(int32_t Row) const {
        return IsValidRow(Row) ? FRowsList[static_cast<size_t>(Row - 1)] : nullptr;
    }
    // The stored rows' buffers by row number - 1 (null where a row has not
    // been read), LastRowNo of them, for a reader that walks many rows
    // without moving; valid until rows are fetched, added or removed.
    TDsRowBuffer* const* RowBuffers() const { return FRowsList.data(); }
    int32_t LastRowNo() const { return FLastRowNo; }
    // GetRow without a virtual call, for a reader that checks the cursor
    // on every row.
    int32_t CurrentRowNo() const { return FRowNo; }
    // Counts the times the rows were laid out again (see WidenColumn): a
    // reader that worked out places in the rows (GetRowAccessor's layout)
    // works them out again when it moved.
    uint32_t LayoutVersion() const { return FLayoutVersion; }
    // Whether a value of the column was longer than its declared room
    // (and the column was widened for it).
    bool IsWidened(int32_t ColumnIndex) const {
        return ColumnIndex >= 1 && static_cast<size_t>(ColumnIndex) <= FLongest.size() &&
               FLongest[static_cast<size_t>(ColumnIndex - 1)] != 0;
    }
    // Whether a String column keeps its values as a stream in the rows
    // (told wider than a row lays out, or widened into one).
    bool IsTextKeptAsStream(int32_t ColumnIndex) const {
        return ColumnIndex >= 1 && ColumnIndex <= FRowColumns.GetCount() &&
               ColumnIndex <= FColumnsInfo.GetCount() &&
               FRowColumns[ColumnIndex - 1].ColumnType == stAsciiStream &&
               FColumnsInfo[ColumnIndex - 1].ColumnType == stString;
    }
    // The longest value, in bytes, the rows hold in a widened String or
    // Bytes column (every row read so far is looked at); 0 for a column
    // that was never widened.
    size_t LongestValue(int32_t ColumnIndex);
    // A String or Bytes slot of a row grows up to this room; a longer value
    // turns its column into a stream of its kind (each value kept at its
    // own size, not as room in every full row).
    static constexpr size_t WidestRowValue = 16384;

protected:
    // Not opened: the subclass describes the columns, then calls Open.
    TDsAbstractCachedResultSet(const IDsStatementPtr& Statement, const std::string& SQL);

    virtual void CalculateRowDefaults(TDsRowAccessor* RowAccessor);
    // The resolver's PostUpdates with the new row's update type; without a
    // resolver the read-only error.
    virtual void PostRowUpdates(TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor);

    // The current row for reading, checked.
    TDsRowAccessor& ReadAccessor() {
        if (FClosed || !FRowAccessor->GetRowBuffer()) RaiseNoRowData();
        return *FRowAccessor;
    }
    [[noreturn]] void RaiseNoRowData() const;
    // Points the accessor at a private copy of the selected row to edit.
    TDsRowAccessor& PrepareRowForUpdates();
    // Set(accessor) on the row to edit; a String or Bytes value that Set
    // cut to its column's room widens the column and is written again.
    template <typename TSet>
    void UpdateWhole(TSet&& Set);
    // Every row (stored, saved, edited, inserted) laid out again with room
    // in column ColumnIndex for a value of Size bytes: the room at least
    // doubles, up to WidestRowValue, past which the column becomes a
    // stream. The accessors and the arena are new; so are the rows'
    // addresses (the selection and the lists follow them).
    void WidenColumn(int32_t ColumnIndex, size_t Size);
    // Stored row RowNo in the full layout, replacing a packed one (and
    // moving the selection and the accessor with it).
    TDsRowBuffer* FullRow(int32_t RowNo);
    // Saves a copy of Buffer (a full stored row) before its first pending change.
    void RecordChange(TDsRowBuffer* Buffer);
    // The pending entry of the row with that index; -1 when none.
    int32_t FindPending(int32_t RowIndex) const;
    // Puts the saved copy of pending entry Entry back into its row.
    void RevertPending(size_t Entry);
    // Undoes the pending entry recorded for a failed immediate post: the row
    // comes back from its saved copy.
    void RestoreFailedRow(int32_t RowNo);
    // Disposes a saved copy; when it is shown (MoveToInitialRow), the stored
    // row is shown again instead.
    void DisposeSaved(TDsRowBuffer* Saved);
    // Drops pending entry Entry from the saved and the changed lists.
    void ErasePending(size_t Entry);
    // Posts pending entry Entry through the resolver, leaving it pending.
    void PostPending(size_t Entry);
    // Marks posted entry Entry stored and drops it from the pending lists.
    void FinishPosted(size_t Entry);
    // Posts every pending change at once (see SetCachedUpdates).
    void ApplyCachedUpdates();
    // The error of pending entry Entry's post, naming its row; E's message
    // alone for an Entry beyond the pending ones (the commit failed).
    [[noreturn]] void RaisePendingError(size_t Entry, const std::exception& E);
    // The error of changes that may have been stored, their answer lost
    // (a commit, or a change stored as it ran): they stay pending, and
    // CommitNotConfirmed tells it until they are applied or dropped.
    // With Stored given: E lost the answer of the first pending change alone,
    // each stored as it ran, after Stored changes before it were stored; the
    // error says so of it, of those and of the pending ones after it.
    [[noreturn]] void RaiseMayBeStored(const std::exception& E, std::optional<size_t> Stored = std::nullopt);
    // The number of the row (from 1) of pending entry Entry; 0 when none.
    int32_t PendingRowNo(size_t Entry) const;
    // The checks before changing the current row: open, a current row, and
    // updatable (the read-only error otherwise).
    void CheckRowEditable();
    // Without cached updates, posts the change of the current row; when
    // posting fails the row is restored and the error raised again.
    void PostCurrentRowChange();
    // The current row is stored and has this update type.
    bool CurrentRowIs(TDsRowUpdateType UpdateType) const;
    bool IsValidRow(int32_t Row) const { return Row >= 1 && Row <= FLastRowNo; }
    void DisposeBuffers();

    bool FCachedUpdates = false;
    bool FCommitNotConfirmed = false;
    std::vector<TDsRowBuffer*> FRowsList;
    std::vector<TDsRowBuffer*> FInitialRowsList;
    std::vector<TDsRowBuffer*> FCurrentRowsList;
    TDsRowBuffer* FSelectedRow = nullptr;
    TDsRowBuffer* FUpdatedRow = nullptr;
    TDsRowBuffer* FInsertedRow = nullptr;
    // The rows' buffers and their small stream texts; outlives every buffer.
    std::shared_ptr<TDsRowArena> FRowArena;
    // Every stored row is packed and holds no blob (its texts are in the
    // arena, if any), unless TDsRowAccessor::PackedRowBlobsPlaced moved
    // from its count at the opening: then closing has nothing to release
    // row by row.
    bool FBareRows = true;
    uint64_t FPackedRowBlobsAtOpen = 0;
    std::unique_ptr<TDsRowAccessor> FRowAccessor;
    // The rows a posted change is made of: made when the first change is
    // posted (most caches are only read), of FRowAccessor's layout; dropped
    // when that changes.
    std::unique_ptr<TDsRowAccessor> FOldRowAccessor;
    std::unique_ptr<TDsRowAccessor> FNewRowAccessor;
    void MakeUpdateAccessors();
    // The result set's columns held once for it and its rows (FRowColumns).
    void ShareColumns();
    void ReleaseUpdateRows();
    int32_t FNextRowIndex = 0;
    uint32_t FLayoutVersion = 0;
    // The columns as the rows keep them: those of the result set (its
    // metadata's) but where WidenColumn widened one.
    TDsColumnInfoList FRowColumns;
    // Per column, the longest value that did not fit its declared room.
    std::vector<size_t> FLongest;
    // The text GetTextView lends of a widened stream column.
    std::string FWidenedText;
    IDsCachedResolverPtr FResolver;
    IDsCachedResolverPtr FNativeResolver;
};

// What a cache makes of a native result set's columns as it opens: the
// columns of its rows and an accessor of their layout. A driver that meets
// a result of the same columns again hands it to the next cache, which takes
// it as it is instead of describing the columns once more.
struct TDsCachedColumns {
    std::shared_ptr<const TDsColumnInfoList> Columns;
    // Copied (WithSameLayout) for each cache.
    std::unique_ptr<const TDsRowAccessor> Rows;
};
using TDsCachedColumnsPtr = std::shared_ptr<const TDsCachedColumns>;

// A cached result set filled on demand from a driver's native result set.
class TDsCachedResultSet : public TDsAbstractCachedResultSet {
public:
    // The statement is the native result set's; opened. Columns, when
    // given, must be what this cache would make of the native result set's
    // columns (see GetCachedColumns).
    TDsCachedResultSet(const IDsResultSetPtr& ResultSet, const std::string& SQL,
                       const IDsCachedResolverPtr& Resolver, TDsCachedColumnsPtr Columns = nullptr);
    // What this cache made of the columns as it opened; null once a column
    // was widened.
    TDsCachedColumnsPtr GetCachedColumns();
    ~TDsCachedResultSet() override;

    // Describes the columns from the native result set's metadata.
    void Open() override;
    // The columns of the rows a cache lays out for a native result set of
    // Metadata (a text's room in bytes for every character it may hold).
    static void DescribeColumns(IDsResultSetMetadata& Metadata, TDsColumnInfoList& Columns);
    // Also drops the native result set.
    void Close() override;
    // The native result set's metadata.
    IDsResultSetMetadataPtr GetMetadata() override;
    // These read every row first.
    bool IsAfterLast() override;
    void AfterLast() override;
    bool IsLast() override;
    bool Last() override;
    // Fetches rows up to Row; a negative Row is refused (false).
    bool MoveAbsolute(int32_t Row) override;
    // MoveAbsolute to the next row, the forward reader's step, taken at
    // once where it is plain (open, within the row limit).
    bool Next() override;

    // Reads the next native row into a new row buffer (none beyond the row
    // limit); false at the end of the native rows.
    bool Fetch();
    void FetchAll();

    IDsResultSetPtr GetNativeResultSet() const { return FResultSet; }
    // The native result set's count, within the row limit: a reader that
    // lists the rows may size its list by it.
    int32_t KnownRowCount() const override;
    // The native result set's texts may be longer than their columns
    // declare: their lengths are known once the rows are read.
    bool ValuesMayExceedPrecision() const override {
        return FNativeReader && FNativeReader->ValuesMayExceedPrecision();
    }

private:
    // How many rows ahead of a Next its rows are asked for.
    static constexpr size_t RowsAskedAhead = 6;
    // The most rows FetchAll asks a native reader for in one run.
    static constexpr int32_t RowRun = 256;
    // Reads the native row into a new packed row at the end of the list:
    // the next one, moved to first (Moved false; false at the end of the
    // rows), or the current one.
    bool StoreRow(bool Moved);
    // Count rows were put at the end of the list.
    void NoteRowsStored(int32_t Count);
    // Sizes the row list for every row of the native result set, where it
    // knows their count.
    void ReserveRows();
    // The native rows have all been read: tells the driver once that it may
    // free them.
    void NoteNativeRowsRead();

    IDsResultSetPtr FResultSet;
    TDsCachedColumnsPtr FCachedColumns;
    // The native result set when it reads its rows into the cache itself.
    TDsAbstractResultSet* FNativeReader = nullptr;
    // The native result set was told that every row has been read.
    bool FNativeRowsReleased = false;
};
