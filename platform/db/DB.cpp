// TDataSet: states, the record buffer ring, navigation, editing, bookmarks,
// calculated fields and data events; the process-wide services and errors.
#include "db/DB.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "db/DBConsts.h"

// ---------------------------------------------------------------------------
// Errors

EUpdateError::EUpdateError(std::string message, std::string context, int32_t errorCode,
                           int32_t previousError, std::exception_ptr originalException)
    : EDatabaseError(std::move(message)),
      FContext(std::move(context)),
      FErrorCode(errorCode),
      FPreviousError(previousError),
      FOriginalException(std::move(originalException)) {}

// The single exit for plain database errors in this unit; callers use it as a guard statement and
// rely on it not returning.
void DatabaseError(const std::string& message) { throw EDatabaseError(message); }

// Indexes the table by the enum's numeric value, so the names must stand in the same order as
// TFieldType. A value above ftGuid gives "Unknown" instead of reading past the table.
const char* FieldTypeName(TFieldType type) {
    static const char* const names[] = {
        "Unknown",     "String",  "SmallInt",  "Integer",    "Word",     "Boolean",    "Float",
        "Currency",    "BCD",     "Date",      "Time",       "DateTime", "Bytes",      "VarBytes",
        "AutoInc",     "Blob",    "Memo",      "Graphic",    "FmtMemo",  "ParadoxOle", "DBaseOle",
        "TypedBinary", "Cursor",  "FixedChar", "WideString", "LargeInt", "Reference",  "DataSet",
        "OraBlob",     "OraClob", "Interface", "IDispatch",  "Guid"};
    // Catches a type added without a name; it compares only the count, so two swapped names would
    // still compile.
    static_assert(sizeof(names) / sizeof(names[0]) == ftGuid + 1, "one name per field type");
    return type <= ftGuid ? names[type] : names[ftUnknown];
}

// Memo types count as blobs too, through the default branch: ftMemo gives true here and in
// IsMemoFieldType, ftGraphic only here.
bool IsBlobFieldType(TFieldType type) {
    switch (type) {
        case ftBlob:
        case ftGraphic:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftOraBlob:
            return true;
        default:
            return IsMemoFieldType(type);
    }
}

bool IsMemoFieldType(TFieldType type) { return type == ftMemo || type == ftFmtMemo || type == ftOraClob; }

// ---------------------------------------------------------------------------
// Process-wide services

TDBScreen* DBScreen = nullptr;
TLoginDialogProc LoginDialogProc = nullptr;

namespace {

// The function-local static is built on first use, so a display can be installed even while other
// static objects are still being constructed.
TExceptionDisplay& ExceptionDisplay() {
    static TExceptionDisplay display;
    return display;
}

// Restores the state and the calculation buffer when a computation ends.
class TCalcStateGuard {
public:
    // Holds references to the dataset's own members and saves their values before the body
    // overwrites them. Guards can therefore nest, each one putting back what it found.
    TCalcStateGuard(TDataSetState& state, TRecordBuffer& calcBuffer, TRecordBuffer buffer)
        : FState(state), FSavedState(state), FCalcBuffer(calcBuffer), FSavedBuffer(calcBuffer) {
        FState = dsCalcFields;
        FCalcBuffer = buffer;
    }
    // Runs on an exception as well, so a failing OnCalcFields handler cannot leave the dataset in
    // dsCalcFields.
    ~TCalcStateGuard() {
        FState = FSavedState;
        FCalcBuffer = FSavedBuffer;
    }
    TCalcStateGuard(const TCalcStateGuard&) = delete;
    TCalcStateGuard& operator=(const TCalcStateGuard&) = delete;

private:
    TDataSetState& FState;
    TDataSetState FSavedState;
    TRecordBuffer& FCalcBuffer;
    TRecordBuffer FSavedBuffer;
};

}   // namespace

void SetExceptionDisplay(TExceptionDisplay display) { ExceptionDisplay() = std::move(display); }

void ShowException(const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e)) return;   // silent by definition
    // With no display installed, or an empty one set, the text goes to stderr.
    if (ExceptionDisplay())
        ExceptionDisplay()(e);
    else
        std::fprintf(stderr, "%s\n", e.what());
}

// ---------------------------------------------------------------------------
// Construction

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner),
      FFields(std::make_unique<TFields>(this)),
      FFieldDefs(std::make_unique<TFieldDefs>(this)) {}

TDataSet::~TDataSet() {
    Destroying();
    // The descendant closed the cursor in its own destructor; what is left is
    // only the bookkeeping.
    FActive = false;
    // Set directly rather than through SetState, so that no deUpdateState goes out from a
    // half-destroyed dataset.
    FState = dsInactive;
    // Drops the pointers only. The buffers themselves are released by ReleaseBuffers when the
    // dataset is closed, which has to happen before this destructor runs.
    FBuffers.clear();
    while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
    FFields->Clear();
}

// ---------------------------------------------------------------------------
// Opening and closing

void TDataSet::SetActive(bool value) {
    // While the component is being loaded the value is only noted; Loaded opens the dataset once
    // the loading is over.
    if (IsLoading()) {
        FStreamedActive = value;
        return;
    }
    // Setting the present value again does nothing, so the open and close events fire only on a
    // real change.
    if (value == FActive) return;
    if (value)
        OpenDataSet();
    else
        CloseDataSet();
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (!FStreamedActive) return;
    try {
        SetActive(true);
    } catch (const std::exception&) {
        // At run time a failed open goes on to the caller. In the designer it is shown instead, so
        // that the load can carry on.
        if (!IsDesigning()) throw;
        HandleCursorException();
    }
}

// Meant to be called from inside a catch block, since it takes the exception in flight; outside
// one it returns at once. Rethrowing is how the exception's type is found again. Anything not
// derived from std::exception is swallowed.
void TDataSet::HandleCursorException() {
    std::exception_ptr error = std::current_exception();
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
    }
}

// Opens in two stages, each with its own undo: first the cursor, then the buffers and the first
// window of records. Controls hear of the opening only after both succeed, and AfterOpen follows
// that.
void TDataSet::OpenDataSet() {
    FireEvent(BeforeOpen);
    // Assigned directly, so data sources are not told of a state that may be gone a moment later.
    FState = dsOpening;
    try {
        OpenCursor();
    } catch (...) {
        FState = dsInactive;
        try {
            CloseCursor();
        } catch (...) {
            // the open error is the one to report
        }
        // The inner handler has finished by now, so this rethrows the error from OpenCursor and
        // not one from CloseCursor.
        throw;
    }
    FFieldDefs->SetUpdated(true);
    // Must be known before the first records are fetched into the window below.
    FHasCalcFields = ScanCalculatedFields();
    FActive = true;
    FState = dsBrowse;
    try {
        ClearBuffers();
        if (HasOpenCursor()) {
            FRecordSize = RecordBufferSize();
            FBufferCount = DesiredBufferCount();
            // One buffer more than the window holds. The spare at index FBufferCount receives a
            // fetched record while the window is full and serves as scratch space in Resync.
            AllocateBuffers(FBufferCount + 1);
        } else {
            // Without a cursor no buffers are allocated; FillForward then stops at once and the
            // dataset opens empty.
            FRecordSize = 0;
        }
        FBOF = true;
        FillForward();
        // A freshly opened dataset stands at its first record, so FEOF is set only when there is
        // none. With one record FBOF is true and FEOF still false.
        FEOF = FRecordCount == 0;
    } catch (...) {
        // Undoes the second stage in reverse: buffers first, then the flags, then the cursor,
        // whose own error is dropped in favour of the first one.
        ReleaseBuffers();
        FActive = false;
        FState = dsInactive;
        try {
            CloseCursor();
        } catch (...) {
        }
        throw;
    }
    DataEvent(deUpdateState);
    FireEvent(AfterOpen);
    if (!IsEmpty()) DoAfterScroll();
}

// The order matters: controls are told while the record buffers still exist, fields let go of
// their blobs and record slots before the buffers are released, and the cursor closes after that.
// Fields are unbound last.
void TDataSet::CloseDataSet() {
    // A dataset being destroyed closes without calling the BeforeClose and AfterClose handlers.
    const bool events = !IsDestroying();
    if (events) FireEvent(BeforeClose);
    // Cleared before the state event, so that whoever reacts to it already finds the dataset
    // closed.
    FActive = false;
    SetState(dsInactive);
    FreeFieldBuffers();
    for (int i = 0; i < FFields->GetCount(); ++i) FFields->GetField(i)->SetRecordSlot(0, fskNone);
    ReleaseBuffers();
    CloseCursor();
    BindFields(false);
    if (events) FireEvent(AfterClose);
}

void TDataSet::CheckActive() const {
    if (!FActive) DatabaseError(SDataSetClosed);
}

void TDataSet::CheckInactive() const {
    if (FActive) DatabaseError(SDataSetOpen);
}

// ---------------------------------------------------------------------------
// States

void TDataSet::SetState(TDataSetState value) {
    // Returning early also keeps FModified: setting dsEdit while in dsEdit does not forget that
    // fields were changed.
    if (FState == value) return;
    FState = value;
    // Each real change of state starts unmodified, which is why Edit need not clear the flag
    // itself.
    FModified = false;
    DataEvent(deUpdateState);
}

// Changes the state without an event and without touching FModified. The caller must hand the
// returned value to RestoreState on all paths, including exceptions.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
    TDataSetState old = FState;
    FState = value;
    return old;
}

void TDataSet::RestoreState(TDataSetState value) { FState = value; }

void TDataSet::CheckBrowseModeWithLinks() {
    CheckActive();
    // Goes out first, so that linked controls can finish their own work; the state is tested
    // afterwards because that work may have ended the edit.
    DataEvent(deCheckBrowseMode);
    if (FState == dsEdit || FState == dsInsert) {
        // Lets controls write pending text into the fields, which may set FModified. The choice
        // between Post and Cancel must therefore come after it.
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord() {
    // Key entry is allowed here as well as editing; Post relies on that and sorts out dsSetKey
    // afterwards.
    if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(SNotEditing);
    DataEvent(deUpdateRecord);
}

// ---------------------------------------------------------------------------
// The record buffer ring

int TDataSet::DesiredBufferCount() const {
    // The window never has fewer than one record, even without links. With links asking for 10 and
    // 4, the result is 10.
    int count = 1;
    for (TDataSource* source : FDataSources)
        for (TDataLink* link : source->FLinks) count = std::max(count, link->GetBufferCount());
    return count;
}

// Only ever adds buffers, so existing ones keep their contents and index. Shrinking is done in
// SetBufferCount.
void TDataSet::AllocateBuffers(int count) {
    FBuffers.reserve(count);
    while (static_cast<int>(FBuffers.size()) < count) FBuffers.push_back(AllocateRecordBuffer());
}

void TDataSet::ReleaseBuffers() {
    for (TRecordBuffer& buffer : FBuffers) ReleaseRecordBuffer(buffer);
    FBuffers.clear();
    // The calculation buffer may point at one of the buffers just released.
    FCalcBuffer = nullptr;
    ClearBuffers();
}

// Forgets which records are in the window but keeps the allocated buffers. FCurrentRecord at -1
// means that the cursor is not known to stand on any buffer's row.
void TDataSet::ClearBuffers() {
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
}

void TDataSet::UpdateBufferCount() {
    int count = DesiredBufferCount();
    if (count != FBufferCount) SetBufferCount(count);
}

void TDataSet::SetBufferCount(int count) {
    // No buffers exist, so the count is only noted; OpenDataSet works it out again when it
    // allocates.
    if (FBuffers.empty()) {
        FBufferCount = count;
        return;
    }
    if (count > FBufferCount) {
        // The new spare must exist before FBufferCount is raised, because a fetch into a full
        // window writes to the buffer at that index. The old spare becomes an ordinary slot.
        AllocateBuffers(count + 1);
        FBufferCount = count;
        // Later records fill the new room first. If the end comes too soon, earlier ones are put
        // in front, and each of them moves the active record down one place.
        FillForward();
        while (FRecordCount < FBufferCount && GetPriorRecord()) ++FActiveRecord;
    } else {
        // Records before the active one leave first, so that it stays inside.
        int drop = FActiveRecord - (count - 1);
        // Example: 10 records with the active one at 7, shrinking to 5, gives a drop of 3. The
        // records from 3 on move to the front, the active one becomes 4, the last place, and the
        // count goes from 10 to 7 and then to 5.
        if (drop > 0) {
            std::rotate(FBuffers.begin(), FBuffers.begin() + drop, FBuffers.begin() + FRecordCount);
            FRecordCount -= drop;
            FActiveRecord -= drop;
        }
        FRecordCount = std::min(FRecordCount, count);
        // Starts at count + 1, since the buffer at index count stays as the spare.
        for (size_t i = count + 1; i < FBuffers.size(); ++i) ReleaseRecordBuffer(FBuffers[i]);
        FBuffers.resize(count + 1);
        FBufferCount = count;
        // Buffers may have changed places, so an index remembered before no longer names the same
        // row.
        FCurrentRecord = -1;
    }
    for (TDataSource* source : FDataSources)
        for (TDataLink* link : source->FLinks)
            if (link->GetActive()) link->UpdateRange();
}

// Moves the cursor to the place a buffer stands for. An inserted buffer carries the bookmark of
// the row it was inserted at, so it leads there; the begin and end flags lead outside the rows.
void TDataSet::PositionCursorOnBuffer(int index) {
    TRecordBuffer buffer = FBuffers[index];
    switch (ReadBookmarkFlag(buffer)) {
        case bfCurrent:
        case bfInserted:
            PositionOnBuffer(buffer);
            break;
        case bfBOF:
            MoveBeforeFirst();
            break;
        case bfEOF:
            MoveAfterLast();
            break;
    }
    // Set last: if positioning throws, the buffer is not recorded as the cursor's place.
    FCurrentRecord = index;
}

void TDataSet::UpdateCursorPos() {
    // With no records in the window the cursor is left where it is.
    if (FRecordCount > 0 && !FBuffers.empty()) PositionCursorOn(FActiveRecord);
}

// Once a record when scrolling on: kept inline in MoveBy and FillForward.
[[gnu::always_inline]] inline bool TDataSet::GetNextRecord() {
    if (FBuffers.empty()) return false;
    // The cursor goes to the last buffered row first, so that gmNext yields the row just after the
    // window. With an empty window it reads from wherever the caller put the cursor.
    if (FRecordCount > 0) PositionCursorOn(FRecordCount - 1);
    const bool full = FRecordCount == FBufferCount;
    // A full window fetches into the spare, otherwise into the first unused slot. Either way no
    // valid record is overwritten if the fetch fails.
    const int slot = full ? FBufferCount : FRecordCount;
    // A marker value: if anything during the fetch sets FCurrentRecord, the comparison below shows
    // it, and the cursor is no longer taken to stand on the fetched row.
    FCurrentRecord = FetchingRecord;
    TGetResult result = FetchRecord(FBuffers[slot], gmNext, true);
    const bool stayed = FCurrentRecord == FetchingRecord;
    FCurrentRecord = -1;
    if (result != grOK) return false;
    if (full) {
        // The first leaves: the others move down one, the fetched one last
        // (a window of one record, as a loop without controls has, swaps).
        TRecordBuffer first = FBuffers.front();
        if (FBuffers.size() == 2)
            FBuffers[0] = FBuffers[1];
        else
            std::move(FBuffers.begin() + 1, FBuffers.end(), FBuffers.begin());
        // The buffer of the record that left becomes the new spare: A B C with D in the spare
        // turns into B C D with A's buffer behind them.
        FBuffers.back() = first;
    } else {
        ++FRecordCount;
    }
    // Remembering the position is right only if this dataset's fetch leaves the cursor on the
    // fetched row and nothing moved it meanwhile. The fetched record is last in both cases above.
    if (FFetchPositionsCursor && stayed) FCurrentRecord = FRecordCount - 1;
    return true;
}

// A false result means the shortcut does not apply and nothing was changed, so the caller has to
// use MoveBy. True means the step was dealt with, which includes running into the end; FEOF tells
// the two apart.
bool TDataSet::NextInPlace() {
    // What MoveBy(1) does here, without the steps that do nothing: there is
    // nothing to post, no handler, no link, and the window is full.
    if (FState != dsBrowse || !FActive || FEOF || !FDataSources.empty() || BeforeScroll || AfterScroll ||
        FBufferCount != 1 || FRecordCount != 1 || FActiveRecord != 0 || FBuffers.size() != 2)
        return false;
    FBOF = false;
    PositionCursorOn(0);
    FCurrentRecord = FetchingRecord;
    const TGetResult result = FetchRecord(FBuffers[1], gmNext, true);
    const bool stayed = FCurrentRecord == FetchingRecord;
    FCurrentRecord = -1;
    // The old record stays in buffer 0 as the active one, just as MoveBy leaves it at the end.
    if (result != grOK) {
        FEOF = true;
        return true;
    }
    // The fetched record becomes the window's only one and the old buffer the spare.
    std::swap(FBuffers[0], FBuffers[1]);
    if (FFetchPositionsCursor && stayed) FCurrentRecord = 0;
    return true;
}

// Mirror of GetNextRecord. It does not touch FActiveRecord: after a successful call the same index
// names the record before, unless the caller adds one.
bool TDataSet::GetPriorRecord() {
    if (FBuffers.empty()) return false;
    if (FRecordCount > 0) PositionCursorOn(0);
    const bool full = FRecordCount == FBufferCount;
    // The rotation below brings this slot to the front. In a full window A B C with Z in the spare
    // becomes Z A B with C's buffer as spare; with A B in a window of three, Z goes to slot 2 and
    // the result is Z A B.
    const int slot = full ? FBufferCount : FRecordCount;
    FCurrentRecord = FetchingRecord;
    TGetResult result = FetchRecord(FBuffers[slot], gmPrior, true);
    const bool stayed = FCurrentRecord == FetchingRecord;
    FCurrentRecord = -1;
    if (result != grOK) return false;
    // The new record goes first; in a full window the last one leaves.
    std::rotate(FBuffers.begin(), FBuffers.begin() + slot, FBuffers.begin() + slot + 1);
    if (!full) ++FRecordCount;
    if (FFetchPositionsCursor && stayed) FCurrentRecord = 0;
    return true;
}

void TDataSet::FillForward() {
    while (FRecordCount < FBufferCount && GetNextRecord()) {
    }
}

// Rebuilds the window around the cursor's row, so callers must have put the cursor where they want
// it. Without rmExact a missing row is replaced by a neighbour; with it, a missing row is an
// error.
void TDataSet::Resync(TResyncMode mode) {
    if (FBuffers.empty()) return;
    // Reading into the spare keeps the window intact until a row has been found, so the error for
    // rmExact leaves the records in place.
    TRecordBuffer scratch = FBuffers[FBufferCount];
    FCurrentRecord = -1;
    if (mode.Contains(rmExact)) {
        TGetResult result = FetchRecord(scratch, gmCurrent, false);
        FCurrentRecord = -1;
        if (result != grOK) DatabaseError(SRecordNotFound);
    } else {
        // Tries the row itself, then the one after, then the one before. After a delete this shows
        // the following record, or the previous one if the last was deleted.
        bool found = FetchRecord(scratch, gmCurrent, false) == grOK ||
                     FetchRecord(scratch, gmNext, false) == grOK ||
                     FetchRecord(scratch, gmPrior, false) == grOK;
        FCurrentRecord = -1;
        if (!found) {
            ClearBuffers();
            FBOF = true;
            FEOF = true;
            DataEvent(deDataSetChange);
            return;
        }
    }
    // The place the row should take in the window. Centred, a window of 11 gives index 5;
    // otherwise the active record keeps its index, so that a grid does not jump.
    const int wanted = mode.Contains(rmCenter) ? (FBufferCount - 1) / 2
                                               : std::min(FActiveRecord, FBufferCount - 1);
    // The row found becomes the first and only valid record, and the window grows from it in both
    // directions.
    std::swap(FBuffers[0], FBuffers[FBufferCount]);
    FRecordCount = 1;
    FActiveRecord = 0;
    FBOF = false;
    FEOF = false;
    while (FActiveRecord < wanted && GetPriorRecord()) ++FActiveRecord;
    // Rows after the active one fill the rest, and the last loop adds earlier rows if those run
    // out. Example: window of 5, wanted index 2, cursor on the last row: two earlier rows, none
    // after, two more earlier ones, and the active index ends at 4.
    FillForward();
    while (FRecordCount < FBufferCount && GetPriorRecord()) ++FActiveRecord;
    DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------------------
// Navigation

void TDataSet::First() {
    CheckBrowseMode();
    DoBeforeScroll();
    // Must come before the fetch: with FRecordCount at 0, GetNextRecord does not move the cursor
    // back to a buffered row but reads from before the first one.
    ClearBuffers();
    if (!FBuffers.empty()) {
        MoveBeforeFirst();
        FCurrentRecord = -1;
        FillForward();
    }
    FBOF = true;
    FEOF = FRecordCount == 0;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    if (!FBuffers.empty()) {
        MoveAfterLast();
        FCurrentRecord = -1;
        // FActiveRecord is not counted along here, since each row goes in front and the active
        // index is set once below.
        while (FRecordCount < FBufferCount && GetPriorRecord()) {
        }
    }
    // The last row read first has ended up at the highest index; an empty dataset keeps index 0.
    FActiveRecord = std::max(0, FRecordCount - 1);
    FEOF = true;
    FBOF = FRecordCount == 0;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// Returns how far it really moved, negative for backwards and smaller than asked when an end is
// met. A distance of 0, or a move past an end already reached, fires no scroll events.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    int moved = 0;
    if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
        FBOF = false;
        FEOF = false;
        // How far the buffered records moved inside the ring, for the links.
        int shift = 0;
        DoBeforeScroll();
        for (; distance > 0; --distance, ++moved) {
            // Inside the window a step only changes the index; rows are fetched only at its edge.
            if (FActiveRecord < FRecordCount - 1) {
                ++FActiveRecord;
                continue;
            }
            // Read before the fetch, which may itself fill the window.
            const bool full = FRecordCount == FBufferCount;
            if (!GetNextRecord()) {
                FEOF = true;
                break;
            }
            // In a full window the active index stays on the last place while the records move
            // under it. Example: A B C with B active and a distance of 3 steps to C, then fetches
            // D and E: shift is 2 and moved is 3.
            if (full)
                ++shift;
            else
                FActiveRecord = FRecordCount - 1;
        }
        for (; distance < 0; ++distance, --moved) {
            if (FActiveRecord > 0) {
                --FActiveRecord;
                continue;
            }
            if (!GetPriorRecord()) {
                FBOF = true;
                break;
            }
            // An earlier record always goes in front, so the buffered ones move down by one even
            // if the window was not full.
            --shift;
        }
        DataEvent(deDataSetScroll, shift);
        DoAfterScroll();
    }
    return moved;
}

int TDataSet::GetRecordCount() {
    // An active dataset without a cursor has no rows to count.
    if (FActive && !HasOpenCursor()) return 0;
    int count = CountRecords();
    // Counting may move the cursor, so its remembered place is dropped, as it is after the record
    // number, search and lookup calls below.
    FCurrentRecord = -1;
    return count;
}

int TDataSet::GetRecNo() { return GetCurrentRecordNumber(); }

void TDataSet::SetRecNo(int value) {
    MoveToRecordNumber(value);
    FCurrentRecord = -1;
}

bool TDataSet::FindRecord(bool restart, bool goForward) {
    bool found = FindFilteredRecord(restart, goForward);
    FCurrentRecord = -1;
    return found;
}

bool TDataSet::Locate(const std::string& keyFields, const Variant& keyValues,
                      TLocateOptions options) {
    bool found = LocateRecord(keyFields, keyValues, options);
    FCurrentRecord = -1;
    return found;
}

Variant TDataSet::Lookup(const std::string& keyFields, const Variant& keyValues,
                         const std::string& resultFields) {
    Variant result = LookupValues(keyFields, keyValues, resultFields);
    FCurrentRecord = -1;
    return result;
}

void TDataSet::Refresh() {
    FireEvent(BeforeRefresh);
    CheckBrowseMode();
    // Puts the cursor on the active row before the refresh, so that Resync can come back to it, or
    // to a neighbour if it has gone.
    UpdateCursorPos();
    RefreshCursor();
    FCurrentRecord = -1;
    Resync(TResyncMode{});
    FireEvent(AfterRefresh);
}

// ---------------------------------------------------------------------------
// Editing

template <typename Operation>
void TDataSet::RunWithErrorEvent(const TDataSetErrorEvent& handler, Operation operation) {
    // Repeats the operation until it succeeds or the handler gives up. An action other than daFail
    // or daAbort means another try, so the operation must be able to start afresh. Exceptions that
    // are not EDatabaseError pass by the handler.
    for (;;) {
        try {
            operation();
            FCurrentRecord = -1;
            return;
        } catch (EDatabaseError& e) {
            FCurrentRecord = -1;
            // The default, so that without a handler the error goes to the caller.
            TDataAction action = daFail;
            if (handler) handler(this, e, action);
            if (action == daFail) throw;
            // Turns the error into an EAbort, which ShowException does not display.
            if (action == daAbort) throw EAbort(SOperationAborted);
        }
    }
}

// A dataset opened without a cursor has no buffers and counts as read-only.
void TDataSet::CheckCanModify() {
    if (!CanModify() || FBuffers.empty()) DatabaseError(SDataSetReadOnly);
}

void TDataSet::Edit() {
    if (FState == dsEdit || FState == dsInsert) return;
    // There is nothing to edit in an empty dataset, so a new record is started instead.
    if (FRecordCount == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    FireEvent(BeforeEdit);
    RunWithErrorEvent(OnEditError, [this] {
        // Positioning is part of the repeated operation, because a failed try forgets the cursor's
        // place.
        UpdateCursorPos();
        BeginRowEdit();
    });
    CalculateFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange);
    FireEvent(AfterEdit);
}

// What Insert and Append share. CheckBrowseMode comes first, since a record still being edited has
// to be settled before the window is rearranged.
void TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    CheckCanModify();
    FireEvent(BeforeInsert);
    DoBeforeScroll();
}

// Expects the new record's buffer to be in the window, flagged and active already. From here on
// Insert and Append run alike.
void TDataSet::StartNewRecord() {
    FBOF = false;
    FEOF = false;
    SetState(dsInsert);
    try {
        HandleNewRecord();
    } catch (...) {
        // The new record is given up: its flag and bookmark lead the cursor back to the row it was
        // opened at, and Resync drops it from the window by reading that row again.
        UpdateCursorPos();
        FreeFieldBuffers();
        SetState(dsBrowse);
        Resync(TResyncMode{});
        throw;
    }
    // Default values set by OnNewRecord mark the record as modified. Clearing the flag lets a
    // record the user never touched be cancelled, not posted, when CheckBrowseModeWithLinks leaves
    // it.
    FModified = false;
    DataEvent(deDataSetChange);
    FireEvent(AfterInsert);
    DoAfterScroll();
}

void TDataSet::OpenRecordSlot() {
    // An unused buffer takes the active position; in a full window the last
    // record leaves it.
    if (FRecordCount == 0) FActiveRecord = 0;
    // Takes the buffer just behind the valid records. With A B C in a window of four and B active,
    // the result is A, new, B, C; in a full window of three it is A, new, B, and C's buffer
    // becomes the spare.
    std::rotate(FBuffers.begin() + FActiveRecord, FBuffers.begin() + FRecordCount,
                FBuffers.begin() + FRecordCount + 1);
    if (FRecordCount < FBufferCount) ++FRecordCount;
    FCurrentRecord = -1;
}

void TDataSet::Insert() {
    BeginInsertAppend();
    const bool wasEmpty = FRecordCount == 0;
    std::string previous(FBookmarkSize, '\0');
    // Has to be read before the slot opens, because ActiveBuffer is the new record afterwards.
    if (!wasEmpty) ReadBookmark(ActiveBuffer(), previous.data());
    OpenRecordSlot();
    TRecordBuffer buffer = ActiveBuffer();
    ClearRecordBuffer(buffer);
    ClearCalculatedFields(buffer);
    if (wasEmpty) {
        // There is no neighbouring row whose bookmark could be kept, so the record stands for the
        // place before the first row.
        WriteBookmarkFlag(buffer, bfBOF);
    } else {
        WriteBookmarkFlag(buffer, bfInserted);
        // The neighbour's bookmark gives the cursor a real row to go to while the record has none
        // of its own.
        WriteBookmark(buffer, previous.data());
    }
    StartNewRecord();
}

void TDataSet::Append() {
    BeginInsertAppend();
    // The old window is given up, since the new record belongs after the last row, which may be
    // far from it.
    ClearBuffers();
    MoveAfterLast();
    TRecordBuffer buffer = FBuffers[0];
    ClearRecordBuffer(buffer);
    ClearCalculatedFields(buffer);
    WriteBookmarkFlag(buffer, bfEOF);
    FRecordCount = 1;
    FCurrentRecord = 0;   // after the last row, where the new record stands
    // Earlier rows go in front of the new record, which so ends up last. With a window of three
    // and rows A to E, it grows from new to E new to D E new, and the active index is 2.
    while (FRecordCount < FBufferCount && GetPriorRecord()) {
    }
    FActiveRecord = FRecordCount - 1;
    StartNewRecord();
}

void TDataSet::Post() {
    // Throws when nothing is being edited; key entry gets through but is turned away on the next
    // line.
    UpdateRecord();
    if (FState != dsEdit && FState != dsInsert) return;
    DataEvent(deCheckBrowseMode);
    FireEvent(BeforePost);
    RunWithErrorEvent(OnPostError, [this] {
        UpdateCursorPos();
        PostRecord();
    });
    FreeFieldBuffers();
    SetState(dsBrowse);
    // Reads from where PostRecord left the cursor, and only after the state is dsBrowse again.
    Resync(TResyncMode{});
    FireEvent(AfterPost);
}

void TDataSet::Cancel() {
    if (FState == dsSetKey) {
        // Leaves the key entry; the rows show again as they were.
        SetState(dsBrowse);
        DataEvent(deDataSetChange);
        return;
    }
    if (FState != dsEdit && FState != dsInsert) return;
    DataEvent(deCheckBrowseMode);
    FireEvent(BeforeCancel);
    // Kept in a variable because SetState below changes the state before the last use.
    const bool inserting = FState == dsInsert;
    // Only giving up a new record changes which row is active, so only then do the scroll events
    // fire.
    if (inserting) DoBeforeScroll();
    // For a new record this goes to the row it was inserted at, which Resync then shows again.
    UpdateCursorPos();
    CancelEdits();
    FCurrentRecord = -1;
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(TResyncMode{});
    FireEvent(AfterCancel);
    if (inserting) DoAfterScroll();
}

void TDataSet::Delete() {
    CheckActive();
    // A record not yet posted has no row to delete; giving it up has the same effect. In dsEdit
    // the method goes on and deletes the row without posting the changes.
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (FRecordCount == 0) DatabaseError(SDataSetEmpty);
    DataEvent(deCheckBrowseMode);
    FireEvent(BeforeDelete);
    DoBeforeScroll();
    RunWithErrorEvent(OnDeleteError, [this] {
        UpdateCursorPos();
        DeleteCurrentRow();
    });
    FreeFieldBuffers();
    SetState(dsBrowse);
    // The deleted row cannot be read any more, so this settles on the one after it or, failing
    // that, the one before.
    Resync(TResyncMode{});
    FireEvent(AfterDelete);
    DoAfterScroll();
}

void TDataSet::HandleNewRecord() { FireEvent(OnNewRecord); }

void TDataSet::FreeFieldBuffers() {
    for (int i = 0; i < FFields->GetCount(); ++i) {
        TField* field = FFields->GetField(i);
        if (field->IsBlob()) ReleaseBlob(field);
    }
}

// ---------------------------------------------------------------------------
// Bookmarks

TBookmark TDataSet::GetBookmark() {
    // An empty bookmark stands for no position, and GotoBookmark ignores it. An unposted new
    // record gives one as well, since its buffer is not flagged bfCurrent.
    if ((FState != dsBrowse && FState != dsEdit && FState != dsInsert) || IsEmpty()) return {};
    TRecordBuffer buffer = ActiveBuffer();
    if (!buffer || ReadBookmarkFlag(buffer) != bfCurrent) return {};
    TBookmark bookmark(FBookmarkSize, '\0');
    ReadBookmark(buffer, bookmark.data());
    ExtendBookmark(buffer, bookmark);
    return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    if (bookmark.empty()) return;
    CheckBrowseMode();
    DoBeforeScroll();
    GotoBookmarkRow(bookmark);
    FCurrentRecord = -1;
    // Exact, so a bookmark whose row no longer exists raises an error instead of silently landing
    // on a neighbour.
    Resync(TResyncMode{rmExact, rmCenter});
    DoAfterScroll();
}

// ---------------------------------------------------------------------------
// Fields

void TDataSet::GetFieldList(std::vector<TField*>& list, std::string_view fieldNames) const {
    list.clear();
    size_t start = 0;
    // The equality lets an empty piece at the end be looked at and skipped. "A; B;" gives A and B:
    // spaces are trimmed and the empty name after the last semicolon is dropped.
    while (start <= fieldNames.size()) {
        size_t end = fieldNames.find(';', start);
        if (end == std::string_view::npos) end = fieldNames.size();
        std::string name = Trim(fieldNames.substr(start, end - start));
        if (!name.empty()) list.push_back(FieldByName(name));
        start = end + 1;
    }
}

void TDataSet::GetFieldNames(TStrings* list) const {
    list->BeginUpdate();
    try {
        list->Clear();
        // Without field objects the names come from the definitions, which are brought up to date
        // first; this works on a closed dataset too.
        if (FFields->GetCount() == 0) {
            FFieldDefs->Update();
            for (int i = 0; i < FFieldDefs->GetCount(); ++i)
                list->Add(FFieldDefs->GetItem(i)->Name);
        } else {
            for (int i = 0; i < FFields->GetCount(); ++i)
                list->Add(FFields->GetField(i)->GetFieldName());
        }
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    return OpenBlobStream(field, mode);
}

// The base version gives an empty memory stream whatever the field or mode; real blob data has to
// come from a descendant.
std::unique_ptr<TStream> TDataSet::OpenBlobStream(TField* field, TBlobStreamMode mode) {
    return std::make_unique<TMemoryStream>();
}

// The base version copies the text unchanged in both directions and returns its length in bytes.
int TDataSet::TranslateText(std::string_view source, std::string& dest, bool toOem) {
    dest.assign(source);
    return static_cast<int>(source.size());
}

namespace {

// The dataset whose listed fields were all its own when its default fields
// began to be made or destroyed on this thread (see TDataSet::Notification);
// none outside.
thread_local const TDataSet* gOwnsItsListedFields = nullptr;

// Marks a dataset's default fields as being made or destroyed for as long
// as it lives.
class TDefaultFieldsChanging {
public:
    TDefaultFieldsChanging(bool& Flag, const TDataSet* DataSet)
        : FFlag(Flag), FWas(Flag), FOwnerWas(gOwnsItsListedFields) {
        FFlag = true;
        const TFields* fields = DataSet->GetFields();
        // One pass over the fields at the start, so that Notification need not ask each field for
        // its owner later. A single field owned by another component sets the marker to null and
        // leaves Notification to its slower count.
        bool owned = true;
        for (int i = 0; owned && i < fields->GetCount(); ++i) owned = fields->GetField(i)->GetOwner() == DataSet;
        gOwnsItsListedFields = owned ? DataSet : nullptr;
    }
    // Puts back the former values instead of clearing them, so that a change of one dataset's
    // fields inside another's works.
    ~TDefaultFieldsChanging() {
        FFlag = FWas;
        gOwnsItsListedFields = FOwnerWas;
    }
    TDefaultFieldsChanging(const TDefaultFieldsChanging&) = delete;
    TDefaultFieldsChanging& operator=(const TDefaultFieldsChanging&) = delete;

private:
    bool& FFlag;
    bool FWas;
    const TDataSet* FOwnerWas;
};

}  // namespace

void TDataSet::CreateDefaultFields() {
    const TDefaultFieldsChanging changing(FDefaultFieldsChanging, this);
    for (int i = 0; i < FFieldDefs->GetCount(); ++i) FFieldDefs->GetItem(i)->CreateField(this);
    // Set only after all fields were made.
    FDefaultFields = true;
}

void TDataSet::DestroyDefaultFields() {
    if (!FDefaultFields) return;
    // Cleared first, so that a second call made while the fields are going does nothing.
    FDefaultFields = false;
    const TDefaultFieldsChanging changing(FDefaultFieldsChanging, this);
    FFields->Clear();
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
    // A default field made or destroyed concerns none of the other fields (a
    // field refers to no other field; a lookup field to a dataset), and
    // telling each of them made building and clearing the fields take the
    // square of their count. While the dataset owns nothing but its fields
    // and the one coming or going, none of them is told: that one is down
    // to its base part (in its constructor or destructor) and owns nothing,
    // so that it has nothing to do with its own notice.
    if (FDefaultFieldsChanging && component && component->GetOwner() == this &&
        (operation == opInsert || component->IsDestroying()) && component->GetComponentCount() == 0) {
        // The fields listed were all the dataset's own when the change began
        // and only its own come and go meanwhile: their count tells whether
        // anything else is owned, without a look at each of them.
        const int listedCount = FFields->GetCount();
        int ownedFields = 0;
        bool listed = false;
        if (gOwnsItsListedFields == this) {
            ownedFields = listedCount;
            for (int i = listedCount - 1; !listed && i >= 0; --i) listed = FFields->GetField(i) == component;
        } else {
            for (int i = 0; i < listedCount; ++i) {
                const TField* field = FFields->GetField(i);
                if (field->GetOwner() == this) ++ownedFields;
                if (field == component) listed = true;
            }
        }
        // The component itself is among those owned, hence the minus one. With 5 listed fields and
        // a sixth coming, 6 - 1 equals 5 and the notice stops here; one more owned component makes
        // it 7 - 1, and all are told as usual.
        if (!listed && ownedFields == GetComponentCount() - 1) {
            // What the dataset itself does with the notice: a going one may
            // have a free notice to undo, a coming one none.
            if (operation == opRemove && ComponentState().Contains(TComponentStateFlag::csFreeNotification))
                RemoveFreeNotification(component);
            return;
        }
    }
    TComponent::Notification(component, operation);
}

// Gives each field the number by which its data is found, or resets it to 0 on closing. Calculated
// and lookup fields get -1 while bound, as they match no column.
void TDataSet::BindFields(bool binding) {
    for (int i = 0; i < FFields->GetCount(); ++i) {
        TField* field = FFields->GetField(i);
        switch (field->GetFieldKind()) {
            case fkData:
                if (binding) {
                    // Default fields were made from the definitions in their
                    // order: the one at the field's place is looked at first.
                    TFieldDef* atPlace =
                        FDefaultFields && i < FFieldDefs->GetCount() ? FFieldDefs->GetItem(i) : nullptr;
                    // The name is compared because the field at this index need not belong to the
                    // definition there; if it does not, the search by name decides.
                    TFieldDef* def = atPlace && SameText(atPlace->Name, field->GetFieldName())
                                         ? atPlace
                                         : FFieldDefs->Find(field->GetFieldName());
                    // Default fields were made from the definitions, so only fields defined by
                    // hand can disagree with them.
                    if (!FDefaultFields) VerifyFieldAgainstDef(field, def);
                    field->FFieldNo = def->FieldNo;
                } else {
                    field->FFieldNo = 0;
                }
                break;
            case fkInternalCalc:
                if (binding) {
                    TFieldDef* def = FFieldDefs->FindDef(field->GetFieldName());
                    // An internally calculated field may lack a definition; it is then treated
                    // like a calculated one.
                    field->FFieldNo = def ? def->FieldNo : -1;
                } else {
                    field->FFieldNo = 0;
                }
                break;
            case fkCalculated:
            case fkLookup:
                field->FFieldNo = binding ? -1 : 0;
                break;
        }
    }
}

void TDataSet::VerifyFieldAgainstDef(TField* field, const TFieldDef* def) {
    // Compares the type alone; a difference in size goes unnoticed here.
    if (field->GetDataType() != def->DataType)
        DatabaseErrorFmt(SFieldTypeMismatch, field->GetDisplayName(),
                         FieldTypeName(field->GetDataType()), FieldTypeName(def->DataType));
}

bool TDataSet::ScanCalculatedFields() const {
    for (int i = 0; i < FFields->GetCount(); ++i) {
        TFieldKind kind = FFields->GetField(i)->GetFieldKind();
        // Internally calculated fields do not count, since BindFields looks them up among the
        // definitions like data.
        if (kind == fkCalculated || kind == fkLookup) return true;
    }
    return false;
}

void TDataSet::CalculateFieldsOf(TRecordBuffer buffer) {
    TCalcStateGuard guard(FState, FCalcBuffer, buffer);
    // Buffers are reused as the window moves, so values of an earlier record have to go first.
    ClearCalculatedFields(buffer);
    for (int i = 0; i < FFields->GetCount(); ++i) {
        TField* field = FFields->GetField(i);
        // Lookup fields are filled before OnCalcFields fires, so that the handler can use their
        // values.
        if (field->GetFieldKind() == fkLookup) CalculateLookupField(field);
    }
    FireEvent(OnCalcFields);
}

namespace {

// What a lookup is asked for by a key field. A float field's value goes by
// its digits: every digit of a decimal wider than a double (its text, which
// then holds more digits than FloatToStr shows), else the shortest digits
// that give its double back. A decimal key column is then searched by those
// digits, not within a float's tolerance, which took a neighbour (0.000001
// for 0.000002) or, beyond a double's digits, none.
Variant LookupKeyValue(const TField* key) {
    if (key->GetDataType() != ftFloat || key->IsNull()) return key->GetAsVariant();
    const double value = key->GetAsFloat();
    // Infinity and NaN have no digits to search by and go as they are.
    if (!std::isfinite(value)) return key->GetAsVariant();
    std::string text = key->GetAsString();
    // A text differing from the double's own display shows that the field holds more digits than
    // the double; that text is then the key, with a point as the separator whatever the locale.
    if (text != FloatToStr(value)) {
        const char separator = FormatSettings().DecimalSeparator;
        if (separator != '.') std::replace(text.begin(), text.end(), separator, '.');
        return Variant(text);
    }
    char shortest[32];
    // Without a precision, to_chars writes the fewest digits that read back as the same double, at
    // most 24 characters, so the buffer is large enough. 0.1 gives "0.1".
    const std::to_chars_result end = std::to_chars(shortest, shortest + sizeof shortest, value);
    return Variant(std::string(shortest, end.ptr));
}

}  // namespace

void TDataSet::CalculateLookupField(TField* field) {
    TDataSet* lookup = field->GetLookupDataSet();
    // With the lookup dataset missing or closed the field stays as ClearCalculatedFields left it.
    if (!lookup || !lookup->GetActive() || field->GetKeyFields().empty()) return;
    std::vector<TField*> keys;
    GetFieldList(keys, field->GetKeyFields());
    Variant keyValues;
    // One key goes as a plain value, several as an array in the order of the key field names,
    // which must match the order of the lookup key fields.
    if (keys.size() == 1) {
        keyValues = LookupKeyValue(keys[0]);
    } else {
        TVariantArray values;
        for (TField* key : keys) values.push_back(LookupKeyValue(key));
        keyValues = VarArrayOf(values);
    }
    Variant value = lookup->Lookup(field->GetLookupKeyFields(), keyValues, field->GetLookupResultField());
    // A text field's record buffer holds no zero byte: a looked-up text is
    // shown up to one, where setting it whole stopped the dataset (a lookup
    // writes nothing back).
    if (value.BaseType() == varString && field->GetDataType() == ftString) {
        const std::string text = value.ToString();
        // Example: the letters AB, a zero byte and CD are shown as AB.
        if (const size_t zero = text.find('\0'); zero != std::string::npos) value = Variant(text.substr(0, zero));
    }
    field->SetAsVariant(value);
}

Variant TDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
    // Reads the field as if the dataset were in the given state. No event is sent, so controls do
    // not notice, and both ways out restore the old state.
    TDataSetState saved = SetTempState(state);
    try {
        Variant value = field->GetAsVariant();
        RestoreState(saved);
        return value;
    } catch (...) {
        RestoreState(saved);
        throw;
    }
}

// ---------------------------------------------------------------------------
// Data events, controls and links

void TDataSet::FireEvent(const TDataSetNotifyEvent& event) {
    if (event) event(this);
}

// Every step has its turn: the modified flag and calculated fields first, then the data sources,
// then the field's own change notice, so that listeners see values already recalculated.
void TDataSet::SendDataEvent(TDataEvent event, intptr_t info) {
    TField* changed = nullptr;
    if (event == deFieldChange && info) {
        changed = reinterpret_cast<TField*>(info);
        // A change to a calculated or lookup field leaves nothing to post and does not count.
        if (changed->GetFieldKind() == fkData || changed->GetFieldKind() == fkInternalCalc)
            FModified = true;
        // While the calculation runs the state is dsCalcFields, so fields set by it come through
        // here without starting another one.
        if (FAutoCalcFields && (FState == dsEdit || FState == dsInsert))
            CalculateFields(ActiveBuffer());
    }
    if (FDisableCount == 0 && FState != dsBlockRead) {
        // Goes by index and reads the size each time, because a listener may add or remove data
        // sources.
        for (size_t i = 0; i < FDataSources.size(); ++i) FDataSources[i]->DataEvent(event, info);
    } else if (event == deLayoutChange || (event == deUpdateState && FState == dsInactive)) {
        // Most events are dropped while controls are disabled, but a new layout or a closing must
        // not be lost: EnableControls then sends a layout change instead of a plain data change.
        FEnableEvent = deLayoutChange;
    }
    if (changed) changed->Change();
}

void TDataSet::DisableControls() {
    // Calls nest; only the outermost one notes the state to compare with later.
    if (FDisableCount == 0) {
        FDisableState = FState;
        FEnableEvent = deDataSetChange;
    }
    ++FDisableCount;
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0) return;
    // Nothing is sent until the last of the nested calls is undone.
    if (--FDisableCount > 0) return;
    if (FDisableState != FState) DataEvent(deUpdateState);
    // Needs the dataset open both before and now. If it was closed and reopened in between, the
    // state is the same again, but the closing left deLayoutChange to be sent.
    if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent);
}

void TDataSet::EndReopen() {
    // An extra call is ignored, and of nested ones only the last tells the data sources.
    if (FReopenCount == 0 || --FReopenCount > 0) return;
    for (size_t i = 0; i < FDataSources.size(); ++i) FDataSources[i]->ReopenEnded();
}

bool TDataSet::IsLinkedTo(const TDataSource* dataSource) const {
    return dataSource && dataSource->IsLinkedTo(this);
}

void TDataSet::AddDataSource(TDataSource* source) {
    FDataSources.push_back(source);
    // The source's links may show more records than the window holds, so it grows at once if the
    // dataset is open.
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
    auto it = std::find(FDataSources.begin(), FDataSources.end(), source);
    if (it != FDataSources.end()) FDataSources.erase(it);
    // Comes after the removal, so that links of the departed source no longer count and the window
    // can shrink.
    UpdateBufferCount();
}

// ---------------------------------------------------------------------------
// Providers

void TDataSet::ProviderExecute() { DatabaseError(SProviderNotSupported); }

int TDataSet::ProviderExecuteStatement(const std::string& sql, const TParams* params) {
    DatabaseError(SProviderNotSupported);
}

EUpdateError TDataSet::ProviderGetUpdateException(std::exception_ptr error,
                                                  const EUpdateError* previous) {
    std::string message;
    // The text can be read only by throwing the exception again. With no error, or one not derived
    // from std::exception, the message stays empty.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    // The original exception travels along unchanged, and the earlier error's code is kept so that
    // a chain of errors can be followed; 0 stands for no earlier one.
    return EUpdateError(message, "", 0, previous ? previous->GetErrorCode() : 0, error);
}
