// An array-backed dataset on the record-set framework for the tests. Its
// cursor is a row position like a result set's; every hook call is written to
// Log so that tests can assert the order in which the framework calls them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "db/DB.h"

struct TMemColumn {
    std::string Name;
    TFieldType Type = ftUnknown;
    int32_t Size = 0;
};

struct TMemRow {
    int32_t Id = 0;   // the bookmark: stable while rows come and go
    std::vector<Variant> Values;
};

class TMemDataSet : public TDataSet {
public:
    TMemDataSet(TComponent* owner, std::vector<TMemColumn> columns);
    ~TMemDataSet() override;

    // Appends a stored row (one value per column; Variant::Null() for null).
    void AddRow(std::vector<Variant> values);
    // The stored value of a column of the row at a 1-based position.
    const Variant& Stored(int position, const std::string& column) const;
    int32_t IdAt(int position) const { return FRows.at(position - 1).Id; }
    int RowCount() const { return static_cast<int>(FRows.size()); }
    int CursorRow() const { return FCurrent; }

    // Hook calls in order, e.g. "OpenCursor", "FetchRecord(next)",
    // "PositionOnBuffer(3)"; events the tests attach write to it as well.
    std::vector<std::string> Log;
    // Log entries whose text starts with one of the prefixes.
    std::vector<std::string> LogOf(std::initializer_list<const char*> prefixes) const;
    int CountOf(const std::string& entry) const;
    // The entry just before the first occurrence of entry ("" when none).
    std::string Preceding(const std::string& entry) const;

    bool ReadOnly = false;
    bool NoCursor = false;           // open without a cursor: empty and field-less
    bool OemTranslate = false;       // TranslateText converts to and from code page 850
    bool LenientBookmarks = false;   // an unknown bookmark leaves the cursor nowhere
    bool FetchPositionsCursor = false;   // tells the framework FetchRecord leaves the cursor on its row
    // hook name -> a fault run when the hook starts (it may raise)
    std::map<std::string, std::function<void()>> Faults;
    int LiveBuffers = 0;
    TDataSource* MasterSource = nullptr;

    // Framework services the tests reach directly.
    using TDataSet::CalculateFields;
    using TDataSet::Resync;
    using TDataSet::SetState;

    TDataSource* GetDataSource() const override { return MasterSource; }

protected:
    void OpenCursor() override;
    void CloseCursor() override;
    bool HasOpenCursor() const override { return FOpen; }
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
    void WriteFieldData(TField* field, const void* buffer) override;
    std::unique_ptr<TStream> OpenBlobStream(TField* field, TBlobStreamMode mode) override;
    int TranslateText(std::string_view source, std::string& dest, bool toOem) override;
    void BeginRowEdit() override;
    void PostRecord() override;
    void CancelEdits() override;
    void DeleteCurrentRow() override;
    void AppendRecordRow(TRecordBuffer buffer, bool append) override;
    bool CanModify() const override { return !ReadOnly; }
    int CountRecords() override;
    int GetCurrentRecordNumber() override;
    void MoveToRecordNumber(int value) override;
    void RefreshCursor() override;
    bool LocateRecord(const std::string& keyFields, const Variant& keyValues,
                      TLocateOptions options) override;
    Variant LookupValues(const std::string& keyFields, const Variant& keyValues,
                         const std::string& resultFields) override;

private:
    class TBlobWriter;
    struct TRecord;
    static TRecord* RecordOf(TRecordBuffer buffer) { return reinterpret_cast<TRecord*>(buffer); }
    TRecord* StateRecord();
    void Fail(const std::string& hook);
    int PositionOf(int32_t id) const;
    int FindRow(const std::string& keyFields, const Variant& keyValues);
    void CopyRow(int position, TRecord* record);

    std::vector<TMemColumn> FColumns;
    std::vector<TMemRow> FRows;
    int32_t FNextId = 1;
    int FCurrent = 0;   // 1-based row position; 0 before the first, count + 1 after the last
    bool FOpen = false;
    bool FRefreshing = false;
};

// A fault that raises EDatabaseError("<hook> falhou") on its first times calls.
std::function<void()> FailTimes(const std::string& hook, int times);

