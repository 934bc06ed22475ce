// The desktop database engine's datasets: TBDEDataSet over an engine cursor,
// TDBDataSet bound to a database by name, TTable over one table with its
// indexes, key searches and ranges, and TQuery over an SQL text.
//
// The engine keeps each database in an SQLite file: DatabaseName names the
// file, a table is an SQLite table and an index one of its SQLite indexes.
// A cursor (TBDECursor) reads the rows of its table or statement in the
// order of the current index, inside the current range, and moves over
// them; a cloned cursor reads the same rows with a position of its own, and
// one cursor can be put on the row another stands on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/DB.h"

struct sqlite3;
struct sqlite3_stmt;

// An engine error: the engine's result code and its message.
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(int32_t errorCode, const std::string& message)
        : EDatabaseError(message), FErrorCode(errorCode) {}
    int32_t GetErrorCode() const { return FErrorCode; }

private:
    int32_t FErrorCode;
};

// Engine result codes the callers look at.
constexpr int32_t DBIERR_NONE = 0;
constexpr int32_t DBIERR_NOTSUPPORTED = 10000;
constexpr int32_t DBIERR_NOSUCHINDEX = 10022;
constexpr int32_t DBIERR_NOSUCHTABLE = 10024;
constexpr int32_t DBIERR_INVALIDPARAM = 10050;
constexpr int32_t DBIERR_NA = 10051;
constexpr int32_t DBIERR_SQLERROR = 13059;
// Raises EDBEngineError for a result other than DBIERR_NONE.
void Check(int32_t result);

struct TBDEColumn {
    std::string Name;
    TFieldType Type = ftUnknown;
    int32_t Size = 0;
    // A text column that its long texts made a memo: the characters its
    // longest text needs (0 for any other column).
    int32_t TextSize = 0;
    // The table's row-id key (INTEGER PRIMARY KEY).
    bool RowIdKey = false;
    // The column keeps a text that reads as a number as the number (its
    // declared type names no characters: STRING, MEMO, none).
    bool KeepsNumbers = false;
};

struct TBDERow {
    int64_t Id = 0;   // the table's row id, or the statement row's number
    std::vector<Variant> Values;   // one per column
};

// A record filter on a cursor: true keeps the row.
using TBDERowFilter = std::function<bool(const TBDERow& row)>;

// An open cursor of the engine.
class TBDECursor {
public:
    // The rows of a table; raises when the file or the table is missing.
    static std::shared_ptr<TBDECursor> OpenTable(const std::string& databaseName, const std::string& tableName,
                                                 bool readOnly);
    // The rows of a statement; a statement that returns no rows runs and
    // answers null.
    static std::shared_ptr<TBDECursor> OpenStatement(const std::string& databaseName, const std::string& sql);

    // A second cursor on the same rows, on the same row.
    std::shared_ptr<TBDECursor> Clone(bool readOnly) const;
    // Puts this cursor on the row other stands on (DBIERR_NA when this
    // cursor does not hold it).
    int32_t SetToCursor(const TBDECursor& other);
    // Drops the range; the rows are read again.
    int32_t ResetRange();
    // Adds a record filter (null keeps every row); answers its id in id.
    int32_t AddFilter(TBDERowFilter filter, int& id);
    int32_t DropFilter(int id);

    const std::string& GetTableName() const { return FTableName; }
    const std::vector<TBDEColumn>& GetColumns() const { return FColumns; }
    bool GetReadOnly() const { return FReadOnly; }
    sqlite3* GetDatabase() const { return FDatabase.get(); }

    // Order: column names (case-insensitive text order with noCase),
    // descending for the whole key; the rows are read again.
    void SetOrder(std::vector<std::string> fields, bool descending, bool noCase);
    const std::vector<std::string>& GetOrderFields() const { return FOrderFields; }
    bool GetOrderNoCase() const { return FOrderNoCase; }
    bool GetOrderDescending() const { return FOrderDescending; }
    // Range over the leading order fields, both ends included; the rows are
    // read again.
    void SetRange(std::vector<Variant> low, std::vector<Variant> high);
    bool HasRange() const { return FHasRange; }
    // An expression the rows must satisfy ("" none); the rows are read again.
    // One that would reach past its brackets, or that the engine refuses,
    // raises EDBEngineError and leaves the filter and the rows as they were.
    void SetFilterText(const std::string& text);

    // Rows and position (1-based; 0 before the first, count + 1 after the last).
    void Reload();
    int GetRowCount() const { return static_cast<int>(FRows.size()); }
    const TBDERow& GetRow(int position) const { return FRows.at(static_cast<size_t>(position - 1)); }
    TBDERow& GetRow(int position) { return FRows.at(static_cast<size_t>(position - 1)); }
    int PositionOf(int64_t id) const;
    int Current = 0;
    // The row passes every record filter.
    bool Accepts(const TBDERow& row) const;
    // Compares two values as the order does (-1, 0, 1).
    int CompareValues(const Variant& a, const Variant& b) const;
    // Index of a column by name (case-insensitive), -1 when none.
    int ColumnIndex(const std::string& name) const;

    // Table rows: written to the table and to this cursor's copy.
    int64_t InsertRow(const std::vector<Variant>& values);
    void UpdateRow(int64_t id, const std::vector<Variant>& values);
    void DeleteRow(int64_t id);

private:
    TBDECursor() = default;
    std::string SelectText() const;
    // The rows of the table as SelectText reads them (ReadRows names the
    // filter where it asked for more work than a statement may do), and
    // taking them as this cursor's, keeping its row where it is still there.
    std::vector<TBDERow> ReadRows() const;
    std::vector<TBDERow> ReadSelectedRows() const;
    void TakeRows(std::vector<TBDERow> rows);
    // Finds the rows' positions by their ids again (see the source).
    void IndexRows();
    // Changes the order, range or filter by change and reads the rows so;
    // keeps the former ones where they cannot be read (see the source).
    void ChangeReading(const std::function<void()>& change);
    // Runs a change of the table and reads the rows after it, all or
    // nothing (see the source).
    int64_t StoreChange(const std::function<int64_t()>& change);
    // Sizes the text columns to the rows read (see the source).
    void WidenTextColumns();
    // Raises where the row's row-id key is beyond its field (see the source).
    void CheckRowIdKey(const TBDERow& row) const;
    // Raises where the row under id no longer holds what this cursor read of
    // it; false where no row has the id (see the source).
    bool CheckRowAsRead(int64_t id, std::vector<size_t> columns) const;
    // The table's INTEGER PRIMARY KEY is its row id.
    bool RowIdIsKey() const;
    // Raises where a column made a number of a text given (see the source).
    void CheckStoredTexts(sqlite3_stmt* stmt, const std::vector<size_t>& columns,
                          const std::vector<Variant>& values) const;
    std::shared_ptr<sqlite3> FDatabase;
    std::string FTableName;   // empty for a statement
    bool FView = false;       // the table is a view
    std::string FRowIdName = "rowid";   // the name the table's row id goes by
    std::string FStatement;
    std::vector<TBDEColumn> FColumns;
    bool FReadOnly = false;
    std::vector<std::string> FOrderFields;
    bool FOrderDescending = false;
    bool FOrderNoCase = false;
    bool FHasRange = false;
    std::vector<Variant> FRangeLow, FRangeHigh;
    std::string FFilterText;
    std::vector<std::pair<int, TBDERowFilter>> FFilters;
    int FNextFilterId = 1;
    std::vector<TBDERow> FRows;
    std::unordered_map<int64_t, int> FPositions;   // of FRows, by id
};
using hDBICur = std::shared_ptr<TBDECursor>;

// The engine's database (an SQLite file) of a name, open while used; runs
// a statement that returns no rows. Raises EDBEngineError.
void ExecuteEngineStatement(const std::string& databaseName, const std::string& sql);
// The engine's native column type of a field type (the field-type map),
// DBIERR_NOTSUPPORTED for the kinds it cannot search.
int32_t FieldTypeToEngineType(TFieldType type);

// ---------------------------------------------------------------------------
// Index definitions

enum TIndexOption : uint8_t { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression };
using TIndexOptions = TSet<TIndexOption>;

struct TIndexDef {
    std::string Name;
    std::string Fields;   // ";" list
    TIndexOptions Options;
};

class TIndexDefs {
public:
    int GetCount() const { return static_cast<int>(FItems.size()); }
    const TIndexDef& GetItem(int index) const { return FItems.at(static_cast<size_t>(index)); }
    const TIndexDef& operator[](int index) const { return GetItem(index); }
    // The definition of a name (case-insensitive), null when none.
    const TIndexDef* Find(const std::string& name) const;
    // Reads the definitions of the table again.
    void Update();
    std::vector<TIndexDef> FItems;

private:
    friend class TTable;
    class TTable* FTable = nullptr;
};

// ---------------------------------------------------------------------------
// Datasets

class TBDEDataSet : public TDataSet {
public:
    explicit TBDEDataSet(TComponent* owner);
    ~TBDEDataSet() override;

    // The engine cursor while open (null when closed).
    hDBICur GetHandle() const { return FHandle; }
    // The dataset resynchronises after its cursor moved behind its back.
    using TDataSet::Resync;
    bool CanModify() const override;
    // A change of the filter, or of whether it applies, reads the rows again
    // and goes to the first one. The expression is the engine's (SQL).
    void SetFilter(const std::string& value) override;
    void SetFiltered(bool value) override;

protected:
    // Makes the cursor the dataset opens.
    virtual hDBICur CreateHandle() = 0;
    void OpenCursor() override;
    void CloseCursor() override;
    bool HasOpenCursor() const override { return FHandle != nullptr; }
    void BuildFieldDefs() override;
    int RecordBufferSize() override;
    TRecordBuffer AllocateRecordBuffer() override;
    void ReleaseRecordBuffer(TRecordBuffer& buffer) override;
    void ClearRecordBuffer(TRecordBuffer buffer) override;
    void ClearCalculatedFields(TRecordBuffer buffer) override;
    TGetResult FetchRecord(TRecordBuffer buffer, TGetMode mode, bool reportErrors) override;
    void MoveBeforeFirst() override;
    void MoveAfterLast() override;
    void GotoBookmarkRow(const TBookmark& bookmark) override;
    void PositionOnBuffer(TRecordBuffer buffer) override;
    void ReadBookmark(TRecordBuffer buffer, void* data) override;
    void WriteBookmark(TRecordBuffer buffer, const void* data) override;
    TBookmarkFlag ReadBookmarkFlag(TRecordBuffer buffer) override;
    void WriteBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
    bool IsBookmarkValid(const TBookmark& bookmark) override;
    int CompareBookmarkPositions(const TBookmark& a, const TBookmark& b) override;
    bool ReadFieldData(TField* field, void* buffer) override;
    // A text field's text where its record holds it: whole, a zero byte
    // inside it too, as a lookup answers it, and without a buffer of four
    // bytes a character of the field's size (a field widened to a long
    // text took one at every read).
    bool ReadFieldTextView(TField* field, std::string_view& text) override;
    void WriteFieldData(TField* field, const void* buffer) override;
    std::unique_ptr<TStream> OpenBlobStream(TField* field, TBlobStreamMode mode) override;
    // A text field of the application's own, narrower than the texts its
    // column holds, takes the column's size while open, so that it reads and
    // writes them whole; its own size comes back on close.
    void VerifyFieldAgainstDef(TField* field, const TFieldDef* def) override;
    void PostRecord() override;
    void CancelEdits() override;
    void DeleteCurrentRow() override;
    void AppendRecordRow(TRecordBuffer buffer, bool append) override;
    int CountRecords() override;
    int GetCurrentRecordNumber() override;
    void MoveToRecordNumber(int value) override;
    bool HasRecordNumbers() override { return true; }
    void RefreshCursor() override;
    bool LocateRecord(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) override;
    Variant LookupValues(const std::string& keyFields, const Variant& keyValues,
                         const std::string& resultFields) override;

    // The key buffers of SetKey, SetRangeStart and SetRangeEnd.
    enum TKeyIndex : uint8_t { kiLookup, kiRangeStart, kiRangeEnd, kiCount };
    void EnterKeyState(TKeyIndex index, bool clear);
    // The values of the key buffer for the first count order fields that
    // were assigned.
    std::vector<Variant> KeyValues(TKeyIndex index);
    // Row position of the first row at or after the key (exact: equal to it),
    // 0 when none.
    int FindKeyRow(const std::vector<Variant>& key, bool exact);

    hDBICur FHandle;
    bool FReadOnly = false;

private:
    struct TRecord;
    class TBlobWriter;
    static TRecord* RecordOf(TRecordBuffer buffer) { return reinterpret_cast<TRecord*>(buffer); }
    TRecord* StateRecord();
    void CopyRow(int position, TRecord* record);
    std::vector<Variant> RowValues(TRecord* record, const std::vector<Variant>& base);
    bool RecordAccepted(TRecordBuffer buffer);
    void FilterChanged();
    int FindRow(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
    std::unique_ptr<TRecord> FKeys[kiCount];
    std::vector<std::pair<TField*, int32_t>> FWidenedFields;   // field, its own size
    TRecord* FFilterRecord = nullptr;
    std::string FFieldText;   // the text ReadFieldTextView lends of a value that is no text
    TKeyIndex FKeyIndex = kiLookup;
};

class TDBDataSet : public TBDEDataSet {
public:
    using TBDEDataSet::TBDEDataSet;
    const std::string& GetDatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& value);
    const std::string& GetSessionName() const { return FSessionName; }
    void SetSessionName(const std::string& value);
    // The engine's databases are desktop files, not SQL servers.
    bool IsSQLBased() const { return false; }

protected:
    std::string FDatabaseName;
    std::string FSessionName;
};

enum TTableType : uint8_t { ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII };

class TTable : public TDBDataSet {
public:
    explicit TTable(TComponent* owner);

    const std::string& GetTableName() const { return FTableName; }
    void SetTableName(const std::string& value);
    TTableType GetTableType() const { return FTableType; }
    void SetTableType(TTableType value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    // Indexes. IndexName selects an index by name, IndexFieldNames the index
    // whose leading fields are the ";" list (case-insensitive); setting one
    // clears the other, and an empty value returns to the table's own
    // order. Raises EDBEngineError when the table has no such index.
    TIndexDefs* GetIndexDefs() { return &FIndexDefs; }
    void UpdateIndexDefs() { FIndexDefs.Update(); }
    const std::string& GetIndexName() const { return FIndexName; }
    void SetIndexName(const std::string& value);
    const std::string& GetIndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& value);
    int GetIndexFieldCount() const;
    TField* GetIndexField(int index) const;

    // Key searches on the current index (an engine error without one).
    void SetKey();
    void EditKey();
    bool GotoKey();
    void GotoNearest();
    bool FindKey(const std::vector<Variant>& values);
    void FindNearest(const std::vector<Variant>& values);

    // Ranges on the current index.
    void SetRangeStart();
    void SetRangeEnd();
    void EditRangeStart();
    void EditRangeEnd();
    void ApplyRange();
    void CancelRange();
    void SetRange(const std::vector<Variant>& start, const std::vector<Variant>& end);

protected:
    hDBICur CreateHandle() override;
    void OpenCursor() override;

private:
    friend class TIndexDefs;
    // The index the names select (null: the table's own order).
    const TIndexDef* SelectedIndex();
    void ApplyIndex();
    // Sets both names (one of them empty); an active table takes the index
    // at once, and keeps the former names when it cannot.
    void SwitchIndex(const std::string& name, const std::string& fields);
    // SetKey with the values for the first index fields.
    void SetKeyValues(const std::vector<Variant>& values);
    void LeaveKeyState();
    // Key searches need a current index.
    void CheckIndex() const;
    void AssignKey(const std::vector<Variant>& values);
    std::string FTableName;
    TTableType FTableType = ttDefault;
    TIndexDefs FIndexDefs;
    std::string FIndexName;
    std::string FIndexFieldNames;
};

class TQuery : public TDBDataSet {
public:
    explicit TQuery(TComponent* owner);
    ~TQuery() override;

    // The statement. A change closes the query and unprepares it.
    TStrings* GetSQL() const { return FSQL; }
    void SetSQL(TStrings* value);
    void Prepare();
    void UnPrepare();
    bool GetPrepared() const { return FPrepared; }
    // Runs a statement that returns no rows.
    void ExecSQL();
    bool GetRequestLive() const { return FRequestLive; }
    void SetRequestLive(bool value) { FRequestLive = value; }
    bool GetUniDirectional() const { return FUniDirectional; }
    void SetUniDirectional(bool value) { FUniDirectional = value; }

protected:
    hDBICur CreateHandle() override;
    // The reaction to a change of the statement.
    void QueryChanged();

private:
    TStringList* FSQL;
    bool FPrepared = false;
    bool FRequestLive = false;
    bool FUniDirectional = false;
};
