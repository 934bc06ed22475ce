/*
 * Serves rows held in a vector through the dataset hooks. A fetch moves the 1-based position
 * FCurrent and copies that row into a record buffer; field writes change only the buffer, and
 * posting copies its data fields back or inserts a new row. Bookmarks and buffers carry a row's id
 * rather than its position, so the position is looked up again each time one of them moves the
 * cursor. Many hooks append to Log and some then run a fault registered under their name, before
 * their own work. Fields must be bound before buffers are allocated, because a buffer gets one
 * slot per field.
 */
#include "MemDataSet.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "db/DBConsts.h"
#include "db/OemConv.h"
#include "rtl/DateUtils.h"

// What a TRecordBuffer points to. Ids of stored rows start at 1, so -1 matches no row.
struct TMemDataSet::TRecord {
    int32_t Id = -1;
    TBookmarkFlag Flag = bfCurrent;
    std::vector<Variant> Values;   // one per field, in field order
};

// Writes a blob's bytes into the record when released, like a dataset's
// blob stream, and reports the change.
class TMemDataSet::TBlobWriter : public TMemoryStream {
public:
    TBlobWriter(TMemDataSet* dataSet, TField* field, TRecord* record)
        : FDataSet(dataSet), FField(field), FRecord(record) {}
    // The bytes reach the record only here, so the stream must be released before the record
    // buffer is. An empty stream stores null. An exception leaving a destructor would end the
    // program, hence the catch around the event.
    ~TBlobWriter() override {
        const auto& bytes = Bytes();
        FRecord->Values[FField->GetIndex()] =
            bytes.empty() ? Variant::Null() : Variant(std::string(bytes.begin(), bytes.end()));
        try {
            FDataSet->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
        } catch (const std::exception& e) {
            ShowException(e);
        }
    }

private:
    TMemDataSet* FDataSet;
    TField* FField;
    TRecord* FRecord;
};

// ---------------------------------------------------------------------------

TMemDataSet::TMemDataSet(TComponent* owner, std::vector<TMemColumn> columns)
    : TDataSet(owner), FColumns(std::move(columns)) {}

TMemDataSet::~TMemDataSet() {
    // Close while this class still exists: once the base destructor runs, virtual calls no longer
    // reach the hooks below.
    Destroying();
    Close();
}

void TMemDataSet::AddRow(std::vector<Variant> values) {
    // A short row is padded with nulls and surplus values are dropped, so each row has one value
    // per column.
    values.resize(FColumns.size(), Variant::Null());
    FRows.push_back(TMemRow{FNextId++, std::move(values)});
}

const Variant& TMemDataSet::Stored(int position, const std::string& column) const {
    // Column names match in any case. A position outside the rows makes at() throw
    // std::out_of_range.
    for (size_t c = 0; c < FColumns.size(); ++c)
        if (SameText(FColumns[c].Name, column)) return FRows.at(position - 1).Values.at(c);
    throw Exception("coluna desconhecida " + column);
}

std::vector<std::string> TMemDataSet::LogOf(std::initializer_list<const char*> prefixes) const {
    std::vector<std::string> result;
    for (const std::string& entry : Log)
        for (const char* prefix : prefixes)
            if (entry.rfind(prefix, 0) == 0) {
                result.push_back(entry);
                // An entry that matches two prefixes is still listed once.
                break;
            }
    return result;
}

int TMemDataSet::CountOf(const std::string& entry) const {
    return static_cast<int>(std::count(Log.begin(), Log.end(), entry));
}

std::string TMemDataSet::Preceding(const std::string& entry) const {
    auto it = std::find(Log.begin(), Log.end(), entry);
    // An entry that is missing and one that stands first both give "".
    return it == Log.end() || it == Log.begin() ? std::string() : *(it - 1);
}

void TMemDataSet::Fail(const std::string& hook) {
    auto it = Faults.find(hook);
    if (it != Faults.end() && it->second) it->second();
}

std::function<void()> FailTimes(const std::string& hook, int times) {
    // The counter is shared, so copies of the returned function count down together. With times =
    // 2 the first two calls raise and later ones do nothing.
    auto left = std::make_shared<int>(times);
    return [hook, left] {
        if (*left <= 0) return;
        --*left;
        throw EDatabaseError(hook + " falhou");
    };
}

// Returns a 1-based position, or 0 when no row has the id.
int TMemDataSet::PositionOf(int32_t id) const {
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Id == id) return static_cast<int>(i) + 1;
    return 0;
}

// The position must be within 1..RowCount(). Buffer values go by field index and row values by
// column: field number 3 reads row.Values[2]. Fields without a column keep what the buffer held.
void TMemDataSet::CopyRow(int position, TRecord* record) {
    const TMemRow& row = FRows[position - 1];
    record->Id = row.Id;
    record->Flag = bfCurrent;
    for (int i = 0; i < GetFieldCount(); ++i) {
        TField* field = GetFields()->GetField(i);
        int column = field->GetFieldNo();
        if (column >= 1 && column <= static_cast<int>(row.Values.size()))
            record->Values[i] = row.Values[column - 1];
    }
}

// Picks the buffer that field access works on in the present state. Browsing an empty dataset has
// no record, while the editing states use the active buffer without that test. dsOldValue falls to
// null here; ReadFieldData handles it by itself.
TMemDataSet::TRecord* TMemDataSet::StateRecord() {
    switch (GetState()) {
        case dsBrowse:
        case dsBlockRead:
            return IsEmpty() ? nullptr : RecordOf(ActiveBuffer());
        case dsEdit:
        case dsInsert:
        case dsNewValue:
        case dsCurValue:
            return RecordOf(ActiveBuffer());
        case dsCalcFields:
            return RecordOf(GetCalcBuffer());
        default:
            return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Cursor

void TMemDataSet::OpenCursor() {
    Log.push_back("OpenCursor");
    Fail("OpenCursor");
    // FOpen stays false, so HasOpenCursor() reports that there is no cursor.
    if (NoCursor) return;
    FCurrent = 0;
    BuildFieldDefs();
    // During a refresh CloseCursor has kept the fields, so none are created again.
    if (GetFieldCount() == 0 && !FRefreshing) CreateDefaultFields();
    BindFields(true);
    SetBookmarkSize(sizeof(int32_t));
    SetFetchPositionsCursor(FetchPositionsCursor);
    // Set last: an exception in an earlier step leaves the cursor reported as closed.
    FOpen = true;
}

void TMemDataSet::CloseCursor() {
    Log.push_back("CloseCursor");
    FOpen = false;
    // A refresh keeps the field objects, so the buffers' values still line up with the field
    // indexes. The rows themselves outlive any close.
    if (!FRefreshing) DestroyDefaultFields();
}

// Column c gets field number c + 1; the code that reaches a row through GetFieldNo() subtracts
// that 1 again.
void TMemDataSet::BuildFieldDefs() {
    GetFieldDefs()->Clear();
    for (size_t c = 0; c < FColumns.size(); ++c)
        GetFieldDefs()->Add(FColumns[c].Name, FColumns[c].Type, FColumns[c].Size,
                            static_cast<int32_t>(c) + 1);
}

// Covers the struct only, since the values live in the vector's own storage. A buffer must not be
// copied as raw bytes, or two records would share that storage.
int TMemDataSet::RecordBufferSize() { return static_cast<int>(sizeof(TRecord)); }

TRecordBuffer TMemDataSet::AllocateRecordBuffer() {
    auto* record = new TRecord;
    record->Values.assign(GetFieldCount(), Variant::Null());
    ++LiveBuffers;
    Log.push_back("AllocateRecordBuffer");
    return reinterpret_cast<TRecordBuffer>(record);
}

// Pairs with AllocateRecordBuffer, so LiveBuffers returns to 0 when each buffer has been released.
void TMemDataSet::ReleaseRecordBuffer(TRecordBuffer& buffer) {
    delete RecordOf(buffer);
    buffer = nullptr;
    --LiveBuffers;
    Log.push_back("ReleaseRecordBuffer");
}

void TMemDataSet::ClearRecordBuffer(TRecordBuffer buffer) {
    Log.push_back("ClearRecordBuffer");
    TRecord* record = RecordOf(buffer);
    // With no valid id, PositionOnBuffer would place the cursor at 0, before the first row.
    record->Id = -1;
    std::fill(record->Values.begin(), record->Values.end(), Variant::Null());
}

void TMemDataSet::ClearCalculatedFields(TRecordBuffer buffer) {
    TRecord* record = RecordOf(buffer);
    for (int i = 0; i < GetFieldCount(); ++i) {
        TFieldKind kind = GetFields()->GetField(i)->GetFieldKind();
        if (kind == fkCalculated || kind == fkLookup) record->Values[i] = Variant::Null();
    }
}

TGetResult TMemDataSet::FetchRecord(TRecordBuffer buffer, TGetMode mode, bool reportErrors) {
    // Indexed by mode, so the order must follow the values of TGetMode.
    static const char* const names[] = {"current", "next", "prior"};
    Log.push_back(std::string("FetchRecord(") + names[mode] + ")");
    Fail("FetchRecord");
    const int count = RowCount();
    TGetResult result = grOK;
    switch (mode) {
        case gmCurrent:
            // A negative position, left by a lenient bookmark, is an error. Others are pulled into
            // range: with 3 rows, 0 becomes 1 and 4 becomes 3.
            if (FCurrent < 0 || count == 0)
                result = grError;
            else
                FCurrent = std::clamp(FCurrent, 1, count);
            break;
        case gmNext:
            // At the last row the position stays put: with 3 rows, fetches from 0 give 1, 2, 3,
            // then grEOF with FCurrent still 3.
            if (FCurrent < count)
                ++FCurrent;
            else
                result = grEOF;
            break;
        case gmPrior:
            if (FCurrent >= 2 && count > 0)
                FCurrent = std::min(FCurrent, count + 1) - 1;
            else
                result = grBOF;
            break;
    }
    // Only grError can raise; running off either end is a normal result for the caller.
    if (result == grError && reportErrors) throw EDatabaseError("Sem registro corrente");
    if (result != grOK) return result;
    CopyRow(FCurrent, RecordOf(buffer));
    // Runs after the copy, so calculations see the new row's values.
    CalculateFields(buffer);
    return grOK;
}

void TMemDataSet::MoveBeforeFirst() {
    Log.push_back("MoveBeforeFirst");
    FCurrent = 0;
}

void TMemDataSet::MoveAfterLast() {
    Log.push_back("MoveAfterLast");
    FCurrent = RowCount() + 1;
}

void TMemDataSet::GotoBookmarkRow(const TBookmark& bookmark) {
    int32_t id = 0;
    // The bookmark is the raw id, and its size is not tested here, so it must hold at least four
    // bytes.
    std::memcpy(&id, bookmark.data(), sizeof(id));
    Log.push_back("GotoBookmarkRow(" + std::to_string(id) + ")");
    Fail("GotoBookmarkRow");
    int position = PositionOf(id);
    if (position == 0) {
        if (!LenientBookmarks) throw EDatabaseError("Bookmark was not found");
        // A fetch with gmCurrent then returns grError, until the cursor is moved again.
        FCurrent = -1;
        return;
    }
    FCurrent = position;
}

void TMemDataSet::PositionOnBuffer(TRecordBuffer buffer) {
    int32_t id = RecordOf(buffer)->Id;
    Log.push_back("PositionOnBuffer(" + std::to_string(id) + ")");
    // The id of a row that is gone gives 0, before the first row.
    FCurrent = PositionOf(id);
}

void TMemDataSet::ReadBookmark(TRecordBuffer buffer, void* data) {
    std::memcpy(data, &RecordOf(buffer)->Id, sizeof(int32_t));
}

void TMemDataSet::WriteBookmark(TRecordBuffer buffer, const void* data) {
    std::memcpy(&RecordOf(buffer)->Id, data, sizeof(int32_t));
}

TBookmarkFlag TMemDataSet::ReadBookmarkFlag(TRecordBuffer buffer) { return RecordOf(buffer)->Flag; }

void TMemDataSet::WriteBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
    RecordOf(buffer)->Flag = flag;
}

bool TMemDataSet::IsBookmarkValid(const TBookmark& bookmark) {
    if (!GetActive() || bookmark.size() != sizeof(int32_t)) return false;
    int32_t id = 0;
    std::memcpy(&id, bookmark.data(), sizeof(id));
    return PositionOf(id) > 0;
}

// Compares positions, not ids, because a row inserted in the middle has a newer id. If row 4 is
// inserted between rows 1 and 2, its bookmark sorts before that of row 2. A row that is gone
// counts as position 0, and a bookmark of the wrong size makes the two equal.
int TMemDataSet::CompareBookmarkPositions(const TBookmark& a, const TBookmark& b) {
    if (a.size() != sizeof(int32_t) || b.size() != sizeof(int32_t)) return 0;
    int32_t ida = 0, idb = 0;
    std::memcpy(&ida, a.data(), sizeof(ida));
    std::memcpy(&idb, b.data(), sizeof(idb));
    int pa = PositionOf(ida), pb = PositionOf(idb);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Field data

bool TMemDataSet::ReadFieldData(TField* field, void* buffer) {
    Variant value;
    // Old values come from the stored row, which an edit leaves alone until PostRecord. Without a
    // stored row or a column the field reads as null.
    if (GetState() == dsOldValue) {
        TRecord* record = RecordOf(ActiveBuffer());
        int position = record ? PositionOf(record->Id) : 0;
        int column = field->GetFieldNo();
        if (position == 0 || column < 1) return false;
        value = FRows[position - 1].Values[column - 1];
    } else {
        TRecord* record = StateRecord();
        if (!record) return false;
        value = record->Values[field->GetIndex()];
    }
    if (value.IsNull() || value.IsEmpty()) return false;
    // For a blob only its presence is reported; the content is read through OpenBlobStream.
    if (field->IsBlob()) return !value.ToString().empty();
    // A null buffer asks only whether there is a value.
    if (buffer) VariantToExchange(field->GetDataType(), field->GetSize(), value, buffer);
    return true;
}

void TMemDataSet::WriteFieldData(TField* field, const void* buffer) {
    const TDataSetState state = GetState();
    if (!GetActive()) throw EDatabaseError("Operation is not allowed for closed dataset");
    if (ReadOnly && field->GetFieldKind() == fkData)
        throw EDatabaseError("Operation is not allowed in READ ONLY mode");
    if (field->GetReadOnly() && field->GetFieldKind() != fkLookup && state != dsSetKey &&
        state != dsCalcFields && state != dsFilter && state != dsBlockRead &&
        state != dsInternalCalc && state != dsOpening)
        DatabaseErrorFmt(SFieldReadOnly, field->GetDisplayName());
    // dsBlockRead and dsOpening get past the read-only test above but are refused here.
    if (state != dsEdit && state != dsInsert && state != dsSetKey && state != dsCalcFields &&
        state != dsFilter && state != dsNewValue && state != dsInternalCalc)
        DatabaseError(SNotEditing);
    TRecord* record = StateRecord();
    if (!record) throw EDatabaseError("Row data is not available");
    // Validation comes before the store, so if it raises, the record keeps its former value.
    if (state == dsEdit || state == dsInsert) field->Validate(buffer);
    record->Values[field->GetIndex()] =
        buffer ? ExchangeToVariant(field->GetDataType(), buffer) : Variant::Null();
    // Values written while calculating or filtering, or as new values, raise no change event.
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

std::unique_ptr<TStream> TMemDataSet::OpenBlobStream(TField* field, TBlobStreamMode mode) {
    TRecord* record = StateRecord();
    if (!record) return std::make_unique<TMemoryStream>();
    // The writer keeps a pointer to this record and stores its bytes when it is destroyed.
    if (mode != bmRead) return std::make_unique<TBlobWriter>(this, field, record);
    auto stream = std::make_unique<TMemoryStream>();
    const Variant& value = record->Values[field->GetIndex()];
    if (!value.IsNull()) {
        std::string data = value.ToString();
        stream->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        // Writing leaves the position at the end, so rewind for the reader.
        stream->SetPosition(0);
    }
    return stream;
}

int TMemDataSet::TranslateText(std::string_view source, std::string& dest, bool toOem) {
    if (!OemTranslate) return TDataSet::TranslateText(source, dest, toOem);
    dest = toOem ? CharToOem(source) : OemToChar(source);
    return static_cast<int>(source.size());
}

// ---------------------------------------------------------------------------
// Rows

void TMemDataSet::BeginRowEdit() {
    Log.push_back("BeginRowEdit");
    Fail("BeginRowEdit");
}

void TMemDataSet::PostRecord() {
    Log.push_back("PostRecord");
    Fail("PostRecord");
    TRecord* record = RecordOf(ActiveBuffer());
    if (GetState() == dsInsert) {
        // This gives the row its id and puts it at the cursor.
        AppendRecordRow(ActiveBuffer(), false);
        return;
    }
    // The cursor must stand on the edited row; at() throws when it is outside the rows.
    TMemRow& row = FRows.at(FCurrent - 1);
    for (int i = 0; i < GetFieldCount(); ++i) {
        TField* field = GetFields()->GetField(i);
        // Only data fields are written back; calculated and lookup values stay in the buffer.
        if (field->GetFieldKind() == fkData)
            row.Values[field->GetFieldNo() - 1] = record->Values[i];
    }
}

void TMemDataSet::CancelEdits() {
    Log.push_back(GetState() == dsEdit ? "CancelEdits(edit)" : "CancelEdits(insert)");
    // An edit is undone by copying the stored row again. An insert has stored nothing yet, so
    // there is nothing to restore.
    if (GetState() == dsEdit) CopyRow(FCurrent, RecordOf(ActiveBuffer()));
}

void TMemDataSet::DeleteCurrentRow() {
    Log.push_back("DeleteCurrentRow");
    Fail("DeleteCurrentRow");
    if (ReadOnly) throw EDatabaseError("Operation is not allowed in READ ONLY mode");
    FRows.erase(FRows.begin() + (FCurrent - 1));
    // Deleting row 2 of 3 leaves the cursor at 2, on the former third row; deleting the last of 3
    // moves it to 2, and deleting the only row gives 0.
    FCurrent = std::min(FCurrent, RowCount());
}

void TMemDataSet::AppendRecordRow(TRecordBuffer buffer, bool append) {
    Log.push_back("AppendRecordRow");
    TRecord* record = RecordOf(buffer);
    TMemRow row{FNextId++, std::vector<Variant>(FColumns.size(), Variant::Null())};
    for (int i = 0; i < GetFieldCount(); ++i) {
        TField* field = GetFields()->GetField(i);
        if (field->GetFieldKind() == fkData)
            row.Values[field->GetFieldNo() - 1] = record->Values[i];
    }
    // Without append the new row takes the cursor's place and pushes that row down: at 2 of 3 it
    // becomes row 2. Position 0 inserts at the front, and count + 1 at the end.
    int position = append ? RowCount() + 1 : std::clamp(FCurrent, 1, RowCount() + 1);
    FRows.insert(FRows.begin() + (position - 1), row);
    FCurrent = position;
    // The buffer's bookmark now finds the stored row.
    record->Id = row.Id;
}

int TMemDataSet::CountRecords() {
    Log.push_back("CountRecords");
    CheckActive();
    return RowCount();
}

int TMemDataSet::GetCurrentRecordNumber() {
    // Fetching ahead can leave FCurrent on another row than the active one, so bring it back
    // first.
    UpdateCursorPos();
    return FCurrent;
}

void TMemDataSet::MoveToRecordNumber(int value) {
    CheckActive();
    DoBeforeScroll();
    // The inner max keeps the upper bound at 1 for an empty dataset, as std::clamp needs bounds in
    // order.
    FCurrent = std::clamp(value, 1, std::max(1, RowCount()));
    Resync(TResyncMode{});
    DoAfterScroll();
}

void TMemDataSet::RefreshCursor() {
    Log.push_back("RefreshCursor");
    // OpenCursor resets the position to 0, so it is kept here and put back at the end.
    int row = FCurrent;
    FRefreshing = true;
    CloseCursor();
    OpenCursor();
    FRefreshing = false;
    FCurrent = row;
}

// Returns the first matching position, or 0. It compares stored values, so unposted edits are not
// seen.
int TMemDataSet::FindRow(const std::string& keyFields, const Variant& keyValues) {
    std::vector<TField*> keys;
    GetFieldList(keys, keyFields);
    for (int position = 1; position <= RowCount(); ++position) {
        bool match = true;
        for (size_t k = 0; k < keys.size() && match; ++k) {
            // One key field takes keyValues itself; several take its elements in the order of the
            // field names.
            const Variant& key =
                keys.size() == 1 ? keyValues : keyValues.GetElement(static_cast<int>(k));
            match = FRows[position - 1].Values[keys[k]->GetFieldNo() - 1] == key;
        }
        if (match) return position;
    }
    return 0;
}

bool TMemDataSet::LocateRecord(const std::string& keyFields, const Variant& keyValues,
                               TLocateOptions options) {
    CheckBrowseMode();
    DoBeforeScroll();
    int position = FindRow(keyFields, keyValues);
    // A miss leaves the cursor where it was and fires no after-scroll event, though the
    // before-scroll event has already run.
    if (position > 0) {
        FCurrent = position;
        Resync(TResyncMode{rmExact, rmCenter});
        DoAfterScroll();
    }
    SetFound(position > 0);
    return position > 0;
}

Variant TMemDataSet::LookupValues(const std::string& keyFields, const Variant& keyValues,
                                  const std::string& resultFields) {
    // Reads the rows directly, so neither the cursor nor the buffers move. Null can mean no match
    // or a stored null.
    int position = FindRow(keyFields, keyValues);
    if (position == 0) return Variant::Null();
    TField* result = FieldByName(resultFields);
    return FRows[position - 1].Values[result->GetFieldNo() - 1];
}
