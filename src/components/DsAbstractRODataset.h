// The read-only dataset: the rows of one SQL statement presented as the
// record-set framework's fields and records. It prepares the statement on
// its connection, binds the named parameters, executes, and reads the result
// set lazily: rows are fetched one at a time as navigation needs them into
// the list of visible row numbers, and the current row is copied into a
// record buffer that is a row of a TDsRowAccessor. A row that a cache with
// the record layout keeps packed is not copied: the record refers to it
// (TDataSet::SetRecordReference), and takes a copy of its own only when
// it is to be written (editing, inserting, calculating) or the cache is
// about to change or close.
//
// Which fetched rows are visible, and in what order, is decided here too:
// the row filter (update status, a field-linked master, OnFilterRecord and
// the filter expression) and the sort over SortedFields. A parameter-linked
// master (DataSource) re-runs the query on every master scroll; a
// field-linked master (MasterSource) re-filters the fetched rows. Locate,
// Lookup and the refresh that comes back to the same key work on the visible
// rows.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/DsDatasetUtils.h"
#include "components/DsExpression.h"
#include "components/DsSqlStrings.h"
#include "db/DB.h"
#include "dbc/DsDbcCache.h"
#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcIntfs.h"

class TDsConnection;
class TDsEmulatedPreparedStatement;
class TDsAbstractCachedResultSet;
class TDsAbstractRODataset;

enum TDsDatasetOption : uint8_t { doOemTranslate, doCalcDefaults, doAlwaysDetailResync, doSmartOpen };
using TDsDatasetOptions = TSet<TDsDatasetOption>;

// The direction of SortedFields: all ascending, all descending, or mixed.
enum TSortType : uint8_t { stAscending, stDescending, stIgnored };

// The dataset's link to the data source whose fields feed its parameters.
// When the source's dataset opens or closes, or moves to another record, the
// open dataset runs its query again (RequeryForMaster).
class TDsDataLink : public TDataLink {
public:
    explicit TDsDataLink(TDsAbstractRODataset* Dataset) : FDataset(Dataset) {}
    TDsAbstractRODataset* GetDataset() const { return FDataset; }

protected:
    void ActiveChanged() override;
    // Only a change of the whole record (no field) counts.
    void RecordChanged(TField* Field) override;

private:
    TDsAbstractRODataset* FDataset;
};

class TDsAbstractRODataset : public TDataSet {
public:
    explicit TDsAbstractRODataset(TComponent* AOwner);
    // Detaches from the connection and closes.
    ~TDsAbstractRODataset() override;

    // --- Settings
    TDsConnection* GetConnection() const { return FConnection; }
    // Closes the dataset, drops the statement and moves to the new connection.
    void SetConnection(TDsConnection* Value);
    // The connection is being closed: the statement kept for a next text
    // (see HoldStatement) goes with it.
    void ConnectionClosing() { FSpareStatement.reset(); }
    // Whether the dataset holds changes kept back (cached updates) that
    // have not reached the database yet; none here.
    virtual bool HoldsPendingUpdates() { return false; }
    // Whether those changes were applied by a commit the server never
    // confirmed, so that they may be stored; none here.
    virtual bool PendingUpdatesMayBeStored() { return false; }
    TDsSQLStrings* GetSQL() const { return FSQL.get(); }
    void SetSQL(const TStrings* Value);
    bool GetParamCheck() const { return FSQL->GetParamCheck(); }
    void SetParamCheck(bool Value);
    TParams* GetParams() const { return FParams.get(); }
    // Copies the values of the parameters of the same names.
    void SetParams(const TParams* Value);
    bool GetReadOnly() const { return !FRequestLive; }
    void SetReadOnly(bool Value) { FRequestLive = !Value; }
    TUpdateStatusSet GetShowRecordTypes() const { return FShowRecordTypes; }
    // Re-filters the fetched rows when the set changes.
    void SetShowRecordTypes(TUpdateStatusSet Value);
    TDsDatasetOptions GetOptions() const { return FOptions; }
    void SetOptions(TDsDatasetOptions Value) {
        if (Value != FOptions) FStatementPropertiesValid = false;
        FOptions = Value;
    }
    // Statement properties (name=value lines).
    TStrings* GetProperties() const { return FProperties.get(); }
    void SetProperties(const TStrings* Value);
    // The source whose current record supplies parameter values by name.
    TDataSource* GetDataSource() const override { return FDataLink->GetDataSource(); }
    // Raises "Datasource makes a circular link" when the source leads back here.
    void SetDataSource(TDataSource* Value);

    // --- Field-linked master: the rows whose LinkedFields equal the
    // master's MasterFields, pairwise in list order.
    TDataSource* GetMasterSource() const { return FMasterLink->GetDataSource(); }
    // Raises "Datasource makes a circular link" when the source leads back here.
    void SetMasterSource(TDataSource* Value);
    const std::string& GetMasterFields() const { return FMasterLink->GetFieldNames(); }
    void SetMasterFields(const std::string& Value);
    const std::string& GetLinkedFields() const { return FLinkedFields; }
    void SetLinkedFields(const std::string& Value);

    // --- Filtering: OnFilterRecord and the filter expression apply while
    // Filtered is on. Setting a filter text parses it at once.
    void SetFiltered(bool Value) override;
    void SetFilter(const std::string& Value) override;

    // --- Sorting. SortedFields holds field names ("," or ";" between them);
    // a direction written after a name (ASC, DESC) sets SortType, and mixed
    // directions (stIgnored) stay in the text. IndexFieldNames is the same
    // list with the directions written out; brackets around it are dropped.
    // On an open dataset each setter sorts the rows, and an empty list
    // brings back the server's order (a refresh).
    const std::string& GetSortedFields() const { return FSortedFields; }
    void SetSortedFields(const std::string& Value);
    TSortType GetSortType() const { return FSortType; }
    void SetSortType(TSortType Value);
    std::string GetIndexFieldNames() const;
    void SetIndexFieldNames(const std::string& Value);

    // Runs the SQL as a statement without a result.
    virtual void ExecuteSQL();

    bool CanModify() const override { return FRequestLive; }

    // The exact text of a decimal column's value in the active record ("."
    // as the point); false for other fields, a null value and a decimal of
    // more digits than a row keeps.
    bool ReadFieldDecimalText(const TField* Field, std::string& Text) override;
    // Whether Field reads as null in the active record though the server
    // holds a value there the field cannot show (an infinite date, one
    // the calendar lacks; marked as read otherwise than stored).
    bool FieldHoldsUnshownValue(const TField* Field);

    // --- Provider operations
    void ProviderStartTransaction() override;
    void ProviderEndTransaction(bool Commit) override;
    bool ProviderInTransaction() override;
    std::string ProviderGetQuoteChar() override;
    bool ProviderIsSQLSupported() override { return true; }
    bool ProviderIsSQLBased() override { return true; }
    void ProviderReset() override;
    void ProviderExecute() override { ExecuteSQL(); }
    TParams* ProviderGetParams() override { return FParams.get(); }
    void ProviderSetParams(const TParams& Params) override;
    void ProviderSetCommandText(const std::string& CommandText) override;
    EUpdateError ProviderGetUpdateException(std::exception_ptr Error,
                                            const EUpdateError* Previous) override;
    std::string ProviderGetTableName() override;
    // Binds the parameters by position with the types they hold.
    int ProviderExecuteStatement(const std::string& SQL, const TParams* Params) override;

protected:
    friend class TDsDataLink;

    // The cache of rows that ResultSet is, or null; the same result set is
    // answered again without being looked at again.
    TDsAbstractCachedResultSet* CachedRowsOf(const IDsResultSetPtr& ResultSet);

    // --- Statements
    // "SQL Query is empty" / "Cannot execute more then one query".
    virtual void CheckSQLQuery();
    // Sets each marker of the statement from a field of the linked source,
    // else from Params.
    virtual void BindParameters(IDsPreparedStatement& Statement,
                                const TStringDynArray& MarkerNames, TDsDataLink* DataLink,
                                TParams& Params);
    // Prepares SQL with Properties and the settings of AddStatementProperties
    // (this dataset's own Properties: with the list kept by
    // StatementProperties).
    virtual IDsPreparedStatementPtr CreateStatement(const std::string& SQL,
                                                    const TStrings* Properties);
    // Adds the settings of this dataset that every statement it prepares
    // carries ("defaults").
    virtual void AddStatementProperties(TStrings& Properties) const;
    // Properties with the settings added: built at the first statement and
    // kept while Properties has the same lines and no setting changed.
    const TStrings* StatementProperties();
    // A setting that AddStatementProperties adds has changed.
    void StatementPropertiesChanged() { FStatementPropertiesValid = false; }
    // Prepares (or reuses) the statement of the first parsed statement,
    // binds and executes it. Null when doSmartOpen is on and the statement
    // gives no rows.
    virtual IDsResultSetPtr CreateResultSet(const std::string& SQL, int32_t MaxRows);
    // Keeps the statement of the first parsed statement: the held one with
    // its parameters cleared while its connection is open, else a new one.
    void HoldStatement();
    // The connection is assigned (connected on demand) and holds a
    // low-level connection.
    void CheckConnected();
    // "Operation is not allowed for closed dataset" when not active.
    void CheckOpened() const;

    // Runs the query again for the master's new record (a refresh), unless
    // the master is being edited.
    virtual void RequeryForMaster();

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // --- Cursor hooks
    void OpenCursor() override;
    void CloseCursor() override;
    bool HasOpenCursor() const override { return FResultSet != nullptr; }
    void HandleCursorException() override {}
    void BuildFieldDefs() override;
    void VerifyFieldAgainstDef(TField* Field, const TFieldDef* Def) override;

    int RecordBufferSize() override;
    TRecordBuffer AllocateRecordBuffer() override;
    void ReleaseRecordBuffer(TRecordBuffer& Buffer) override;
    void ClearRecordBuffer(TRecordBuffer Buffer) override;
    void ClearCalculatedFields(TRecordBuffer Buffer) override;
    TGetResult FetchRecord(TRecordBuffer Buffer, TGetMode Mode, bool ReportErrors) override;
    void MoveBeforeFirst() override;
    void MoveAfterLast() override;
    void GotoBookmarkRow(const TBookmark& Bookmark) override;
    void PositionOnBuffer(TRecordBuffer Buffer) override;
    void ReadBookmark(TRecordBuffer Buffer, void* Data) override;
    void WriteBookmark(TRecordBuffer Buffer, const void* Data) override;
    // After the row number: the refresh generation and the row's key values.
    void ExtendBookmark(TRecordBuffer Buffer, TBookmark& Bookmark) override;
    TBookmarkFlag ReadBookmarkFlag(TRecordBuffer Buffer) override;
    void WriteBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) override;
    bool IsBookmarkValid(const TBookmark& Bookmark) override;
    int CompareBookmarkPositions(const TBookmark& A, const TBookmark& B) override;

    bool ReadFieldData(TField* Field, void* Buffer) override;
    bool ReadFieldDataNative(TField* Field, void* Buffer, bool NativeFormat) final {
        return TDsAbstractRODataset::ReadFieldData(Field, Buffer);
    }
    // The text of a string field straight from the record buffer.
    bool ReadFieldTextView(TField* Field, std::string_view& Text) override;
    void WriteFieldData(TField* Field, const void* Buffer) override;
    // A float field of a decimal column stores the text's exact value; a
    // text of more digits than a row keeps raises.
    bool WriteFieldDecimalText(TField* Field, const std::string& Text) override;
    std::unique_ptr<TStream> OpenBlobStream(TField* Field, TBlobStreamMode Mode) override;
    // What a reading blob stream would hold, without the stream.
    bool ReadBlobData(TField* Field, std::string& Data) override;
    int TranslateText(std::string_view Source, std::string& Dest, bool ToOem) override;
    bool TranslatesText() const override { return FOptions.Contains(doOemTranslate); }

    // A read-only dataset refuses to store rows.
    void PostRecord() override;
    void DeleteCurrentRow() override;
    void AppendRecordRow(TRecordBuffer Buffer, bool Append) override;
    TUpdateStatus RowUpdateStatus() override;

    int CountRecords() override;
    int GetCurrentRecordNumber() override;
    void MoveToRecordNumber(int Value) override;
    bool HasRecordNumbers() override { return !GetFiltered(); }

    // --- Master-detail, searching and refreshing
    // A new record takes the master's values in its linked fields.
    void HandleNewRecord() override;
    // The next (or prior) row that passes the filter while Filtered is off.
    bool FindFilteredRecord(bool Restart, bool GoForward) override;
    bool LocateRecord(const std::string& KeyFields, const Variant& KeyValues,
                      TLocateOptions Options) override;
    Variant LookupValues(const std::string& KeyFields, const Variant& KeyValues,
                         const std::string& ResultFields) override;
    // Runs the query again and comes back to the row with the same key
    // values ("KeyFields" of Properties, else every plain data field).
    void RefreshCursor() override;

    // --- Services for descendants
    // Fetches the next row of the result set into the visible rows when it
    // passes the row filter; false at the end of the rows.
    bool FetchOneRow();
    // FetchOneRow, inline for the fetching loops.
    bool FetchNextRow();
    // FetchRows after the rows at hand, without and with the busy cursor.
    bool FetchRowsUpTo(int32_t Count);
    bool FetchRowsShowingHourGlass(int32_t Count);
    // Fetches until Count rows are visible (0: every row); whether they are.
    bool FetchRows(int32_t Count);
    // Whether a visible row stands at Position (0-based), fetching up to it
    // only when it lies beyond the rows fetched so far.
    bool HasVisibleRow(int32_t Position);
    // Whether a fetched row (a result-set row number) is shown: its update
    // status, the master link, and with Filtered on OnFilterRecord and the
    // filter expression.
    virtual bool FilterRow(int32_t RowNo);
    // Whether nothing but a deletion hides a row: every status but
    // "deleted" shown, no master link, no filter.
    [[gnu::always_inline]] bool RowsPlainlyShown() const {
        return !FFilterEnabled && FShowRecordTypes.Contains(usUnmodified) &&
               FShowRecordTypes.Contains(usModified) && FShowRecordTypes.Contains(usInserted) &&
               !FShowRecordTypes.Contains(usDeleted) && !FMasterLink->GetActive();
    }
    // FilterRow of the row a cache with the record layout just moved to,
    // read from its stored header where nothing but a deletion can hide a
    // row (every status but "deleted" shown, no master link, no filter).
    [[gnu::always_inline]] bool PlainRowShown(int32_t RowNo) {
        if (FWholeRowSource && FWholeRowSource->CurrentRowNo() == RowNo && RowsPlainlyShown()) {
            // GetRowBuffer, read in place.
            const TDsRowBuffer* stored = RowNo >= 1 && RowNo <= FWholeRowSource->LastRowNo()
                                             ? FWholeRowSource->RowBuffers()[RowNo - 1]
                                             : nullptr;
            return !stored || stored->UpdateType != utDeleted;
        }
        return FilterRow(RowNo);
    }
    // Runs the row filter anew over every fetched row, keeping the current
    // row where it can; sorts when SortedFields is set.
    void RefilterRows();
    // Sorts the visible rows by the sort list (every row is
    // fetched first), keeping the current row.
    void SortRows();
    // The visible position (from 0) of the first row matching the key
    // values, fetching rows as the search needs them; -1 when none does.
    // ExactFloats: float columns match only their own double (a lookup's
    // key), not a neighbour within the float tolerance.
    int32_t LocateRow(const std::string& KeyFields, const Variant& KeyValues,
                      TLocateOptions Options, bool ExactFloats = false);
    // LocateRow without leaving an edit first.
    int32_t SearchRow(const std::string& KeyFields, const Variant& KeyValues,
                      TLocateOptions Options, bool ExactFloats = false);
    // Makes the visible row at Position (from 1) current and shows it.
    void MoveToVisibleRow(int32_t Position);
    // The result-set row of the current visible row; 0 when there is none.
    int32_t CurrentRowNo() const;
    // The result set's current row (GetRow), read straight from a cache
    // with the record layout.
    int32_t ResultSetRow() const {
        return FWholeRowSource ? FWholeRowSource->CurrentRowNo() : FResultSet->GetRow();
    }
    // The record buffer field operations use in the current state; null
    // when there is none.
    TDsRowBuffer* GetActiveRowBuffer() {
        // Browsing, the common case: the active record's row.
        if (GetState() == dsBrowse) return IsEmpty() ? nullptr : ValueRowOf(ActiveBuffer());
        return GetStateRowBuffer();
    }
    // GetActiveRowBuffer in the other states: in those that write, the
    // record's own buffer (a record that refers takes a copy first).
    TDsRowBuffer* GetStateRowBuffer();
    // The row that holds the values of a record buffer of the ring: the
    // cache's row it refers to, else the buffer itself. Read only.
    TDsRowBuffer* ValueRowOf(TRecordBuffer Buffer) const {
        if (TDsRowBuffer* row = ReferredRowOf(Buffer)) return row;
        return RowBufferOf(Buffer);
    }
    // The cache's row a record buffer of the ring refers to; null where it
    // holds its values.
    TDsRowBuffer* ReferredRowOf(TRecordBuffer Buffer) const {
        const int32_t at = GetRecordReference();
        if (at == 0 || !Buffer) return nullptr;
        TDsRowBuffer* row;
        std::memcpy(&row, Buffer + at, sizeof(row));
        return row;
    }
    // A record buffer of the ring made to hold its values: a copy of the
    // row it refers to, if it does.
    TDsRowBuffer* OwnRowOf(TRecordBuffer Buffer);
    // OwnRowOf every record buffer: before the cache changes its rows.
    void OwnRecordRows();
    // The field's accessor column, or -1.
    int32_t ColumnOf(const TField* Field) const {
        // A data field usually sits at its field number.
        const int32_t hint = Field ? Field->GetFieldNo() : 0;
        if (hint >= 1 && static_cast<size_t>(hint) <= FFieldsLookupTable.size() &&
            FFieldsLookupTable[static_cast<size_t>(hint - 1)] == Field)
            return hint;
        return ColumnOfField(FFieldsLookupTable, Field);
    }
    // Raises the error that refuses to write Field now (closed, read-only
    // dataset or field, not editing).
    void CheckFieldWritable(TField* Field);
    // The data event and the refresh of the old and new values after a field
    // was written in State.
    void FieldDataWritten(TField* Field, TDataSetState State);
    [[noreturn]] void RaiseReadOnlyError() const;
    // The accessor's current buffer takes ResultSet's current row, field by
    // field (or as one block from a cached result set of the same layout).
    void CopyRowFrom(IDsResultSet& ResultSet);
    // Gives each data field whose column holds its own type the place of
    // that column in the record buffers, so that reads while browsing take
    // it from there (TField::SetRecordSlot); Clear takes the places back.
    void SetFieldRecordSlots(bool Clear);

    int32_t FCurrentRow = 0;
    std::shared_ptr<TDsRowAccessor> FRowAccessor;
    // The cached result set whose rows have the record layout, field by
    // column: its rows are copied into record buffers as one block.
    TDsAbstractCachedResultSet* FWholeRowSource = nullptr;
    // The text ReadFieldTextView lends of a text field kept as a stream.
    std::string FFieldText;
    // Its LayoutVersion when the layouts were compared.
    uint32_t FWholeRowLayout = 0;
    // FWholeRowSource while its rows keep the layout compared; dropped
    // (rows then go field by field) once it laid them out again.
    TDsAbstractCachedResultSet* WholeRowSource() {
        if (FWholeRowSource && FWholeRowSource->LayoutVersion() != FWholeRowLayout) FWholeRowSource = nullptr;
        return FWholeRowSource;
    }
    // The accessor the record buffers were made by, held while any is: a
    // refresh replaces FRowAccessor, and one that failed leaves none, yet the
    // buffers (and the blobs they hold) must still be freed by their layout.
    std::shared_ptr<TDsRowAccessor> FRecordBufferAccessor;
    std::vector<TDsRowBuffer*> FRecordBuffers;
    // Record buffers released (cleared), all of FSpareRecordSize bytes, kept
    // for the next ones of that size: a dataset opened again mostly takes
    // as many of the same size. Bounded in count and bytes.
    std::vector<void*> FSpareRecordBuffers;
    size_t FSpareRecordSize = 0;
    void KeepSpareRecordBuffer(void* Buffer, size_t Size);
    void FreeSpareRecordBuffers();
    // The arena of FWholeRowSource's rows: record buffers (and the old and
    // new value buffers) copied from its rows point at the texts kept there
    // instead of copying each; CloseCursor gives them copies of their own
    // before it lets the arena go.
    std::shared_ptr<TDsRowArena> FWholeRowArena;
    TDsRowBuffer* FOldRowBuffer = nullptr;
    TDsRowBuffer* FNewRowBuffer = nullptr;
    std::vector<int32_t> FCurrentRows;
    int32_t FFetchCount = 0;
    TDsFieldTable FFieldsLookupTable;
    IDsExpressionPtr FFilterExpression;
    TDsExecutionStack FFilterStack;
    TDsFieldArray FFilterFieldRefs;
    bool FFilterFieldsCurrent = false;
    // Whether the filter text parsed to an expression, and what evaluating
    // it needs, taken once per filter text instead of once per row (and again
    // should the variables' names change).
    bool FHasFilterExpression = false;
    IDsVariablesListPtr FFilterVariables;
    IDsFunctionsListPtr FFilterFunctions;
    IDsVariantManagerPtr FFilterManager;
    TDsFilterSlots FFilterSlots;
    uint64_t FFilterNamesStamp = 0;
    bool FFilterEnabled = false;
    bool FRequestLive = false;
    std::unique_ptr<TDsSQLStrings> FSQL;
    std::unique_ptr<TParams> FParams;
    TUpdateStatusSet FShowRecordTypes{usUnmodified, usModified, usInserted};
    TDsDatasetOptions FOptions{doCalcDefaults};
    std::unique_ptr<TStringList> FProperties;
    TStringList FStatementProperties;
    TStringList FStatementPropertiesSource;
    bool FStatementPropertiesValid = false;
    TDsConnection* FConnection = nullptr;
    IDsPreparedStatementPtr FStatement;
    // The statement of the text before, kept when the dataset closed or its
    // text changed: the next statement takes it on where it can (see
    // HoldStatement).
    IDsPreparedStatementPtr FSpareStatement;
    // The statement last asked whether it can take a new text on, and the
    // answer's class (the statement is made once and taken on many times).
    std::weak_ptr<IDsPreparedStatement> FReaimable;
    IDsPreparedStatement* FReaimableAt = nullptr;
    TDsEmulatedPreparedStatement* FReaimableAs = nullptr;
    // The result set CachedRowsOf last looked at, and what it found.
    std::weak_ptr<IDsResultSet> FRowsOf;
    IDsResultSet* FRowsAt = nullptr;
    TDsAbstractCachedResultSet* FRowsAs = nullptr;
    IDsResultSetPtr FResultSet;
    bool FRefreshInProgress = false;
    // Counts the Refreshes: a bookmark of another count is found by its key.
    uint32_t FRefreshCount = 0;
    // The rows the keys of bookmarks from before the last Refresh found
    // (0: none), by the keys; for the rows the cursor has now.
    std::unordered_map<std::string, int32_t> FRefoundRows;
    // A change this dataset posted to the key values a bookmark holds of a
    // row (result-set row Row at refresh count RefreshCount), or the row's
    // deletion (Gone), in the order made: a bookmark taken before finds the
    // row after a Refresh by its values now, and never another row that
    // took the values it held. Kept while the dataset stays open.
    struct TRowKeyChange {
        uint32_t RefreshCount;
        int32_t Row;
        std::string OldKey;
        std::string NewKey;
        bool Gone;
    };
    std::vector<TRowKeyChange> FRowKeyChanges;
    // The key values a bookmark of result-set row RowNo holds now, as
    // ExtendBookmark writes them; empty where none can be read.
    std::string BookmarkKeyOfRow(int32_t RowNo);
    // Notes that a post changed the bookmark key of RowNo from OldKey (to
    // the values it has now), or that a delete removed the row (Gone).
    void NoteRowKeyChange(int32_t RowNo, const std::string& OldKey, bool Gone);
    std::unique_ptr<TDsDataLink> FDataLink;
    std::unique_ptr<TMasterDataLink> FMasterLink;
    std::string FLinkedFields;
    TDsFieldArray FLinkedFieldList;
    // The sort list with its directions, and SortedFields.
    std::string FIndexFieldNames;
    std::string FSortedFields;
    TSortType FSortType = stAscending;

private:
    // The SQL text changed: forget the statement and rebuild Params.
    void UpdateSQLStrings();
    const TDsSQLStatement& FirstStatement() const { return FSQL->ParsedAt(0); }
    // The current visible row's result-set row into Buffer when Buffer does
    // not hold it; null when there is no such row.
    TDsRowBuffer* RefillValueBuffer(TDsRowBuffer* Buffer, bool OldValues);
    static TDsRowBuffer* RowBufferOf(TRecordBuffer Buffer) {
        return reinterpret_cast<TDsRowBuffer*>(Buffer);
    }
    // Position (from 0) of a result-set row in the visible rows, or -1.
    int32_t VisiblePositionOf(int32_t RowNo) const;
    // The visible position of a bookmark's row, or -1. A bookmark taken
    // before the last Refresh finds its row by the key values it holds.
    int32_t BookmarkPosition(const TBookmark& Bookmark);
    // The key fields a Refresh finds the current row again by, and the
    // values of result-set row RowNo (a decimal by its digits); false when
    // there is no such row.
    bool RowKey(int32_t RowNo, std::string& KeyFields, Variant& KeyValues);
    // The row passes the master link: each linked field equals its master field.
    bool MatchesMaster();
    // Whether Column of the result set's current row reads as null though
    // the server holds a value there (see FieldHoldsUnshownValue).
    bool RowHoldsUnshownValue(int32_t Column);
    // Result compares the detail field's value in the result set's current
    // row with the master field's, exactly, where one of them is a decimal
    // column and the other a decimal or a whole number; false otherwise.
    bool ExactNumbersCompare(const TField& Detail, const TField& Master, int& Result);
    // The detail text field's value in the result set's current row equals
    // the master's but for blanks at the end, and the server's "=" overlooks
    // those in both columns (IgnoresTrailingBlanks): it finds the row.
    bool MatchesMasterPadded(const TField& Detail, const TField& Master);
    // OnFilterRecord with the fields reading row RowNo; the accept flag.
    bool AcceptedByFilterEvent(int32_t RowNo);
    // The filter expression over the result set's current row.
    bool MatchesFilterExpression();
    // Takes the filter's variables, their fields and slots anew when the
    // expression or its names changed.
    void PrepareFilterSlots();
    // The fields named by the filter's variables; a name that is neither a
    // field nor a function (it would be null in every row: a typing error,
    // "0x10") raises SFieldNotFound.
    TDsFieldArray FieldsOfFilterNames() const;
    // RefilterRows over a cache's row buffers in place, without moving the
    // cursor per row, when nothing but the row status and the filter
    // expression over fields read straight from the buffers decides; false
    // (nothing done) otherwise.
    bool RefilterCachedRows();
    // RefilterCachedRows' walk where the filter expression is one comparison
    // of a field of Slots with a constant of the kind the field's value
    // takes: each row's value is ordered against the constant in place,
    // giving what the expression gives. False (nothing done) otherwise.
    bool RefilterByComparison(const TDsFilterRowSlots& Slots, bool ShowDeleted);
    // The master link's notifications.
    void MasterChanged();
    void MasterDisabled();
    // Stores a new sort list: the type it states and the names
    // without directions (unless they are mixed).
    void ApplySortSpec(const std::string& Value);
    // Sorts, or refreshes when there is nothing to sort by (open only).
    void SortOrRefresh();
    // A data source used by either link no longer needs its notification.
    void ForgetSource(TDataSource* Source);
    // Buffer (the accessor's current buffer afterwards) takes result-set
    // row RowNo with its calculated fields.
    void FillRowBuffer(TDsRowBuffer* Buffer, int32_t RowNo);
    // The result set's current row, when a record may refer to it instead
    // of copying it: a packed row stored by a cache with the record layout,
    // in an arena held here, with no blob of its own; null otherwise.
    TDsRowBuffer* ReferableRow(int32_t RowNo);
    // FetchRecord's step past the rows fetched so far, where the record can
    // refer to the stored row of a cache with the record layout that only a
    // deletion hides rows of: grOK or grEOF as the general step answers, or
    // grError (nothing done) where it does not apply.
    TGetResult FetchNextStoredRecord(TRecordBuffer Buffer);
    // The record of Buffer made row Row of the result set, as a fetch leaves
    // it: referring to the stored row where it can, else a copy of it.
    void LoadRecordRow(TRecordBuffer Buffer, int32_t Row);
    // Points a record buffer of the ring at Row (null: the buffer holds
    // its values). A buffer that starts referring gives up what it held.
    void SetReferredRow(TRecordBuffer Buffer, TDsRowBuffer* Row);
};
