#include "dbc/DsDbcCachedResultSet.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_map>

#include "dbc/DsDbcGenericResolver.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"

// ---------------------------------------------------------------------------
// TDsAbstractCachedResultSet

TDsAbstractCachedResultSet::TDsAbstractCachedResultSet(const TDsColumnInfoList& ColumnsInfo,
                                                       const std::string& SQL)
    : TDsAbstractResultSet(nullptr, SQL) {
    CopyColumnInfos(ColumnsInfo, FColumnsInfo);
    TDsAbstractCachedResultSet::Open();
}

TDsAbstractCachedResultSet::TDsAbstractCachedResultSet(const IDsStatementPtr& Statement,
                                                       const std::string& SQL)
    : TDsAbstractResultSet(Statement, SQL) {}

TDsAbstractCachedResultSet::~TDsAbstractCachedResultSet() {
    if (!FClosed) {
        try {
            TDsAbstractCachedResultSet::Close();
        } catch (...) {
        }
    }
}

void TDsAbstractCachedResultSet::Open() {
    if (!FClosed) throw EDsSQLException(SResultsetIsAlreadyOpened);
    // The rows' columns are the result set's until one is widened.
    ShareColumns();
    // A String or Bytes column told wider than a mebibyte (a length the
    // client library gives, up to 2 GiB) keeps its values as a stream of
    // its kind from the start, as a widened column does: its room would be
    // reserved in every whole row, and past 2 GiB no row could be laid out.
    // Narrower ones (a VARCHAR of tens of thousands) keep their slots, and
    // their values read as they always have.
    constexpr size_t WidestLaidOutColumn = size_t{1} << 20;
    for (int32_t i = 0; i < FRowColumns.GetCount(); ++i) {
        const TDsColumnInfo& info = FRowColumns[i];
        if ((info.ColumnType == stString || info.ColumnType == stBytes) &&
            static_cast<size_t>(std::max(info.Precision, 0)) > WidestLaidOutColumn) {
            FRowColumns.Detach();
            TDsColumnInfo& row = FRowColumns[i];
            row.ColumnType = row.ColumnType == stString ? stAsciiStream : stBinaryStream;
        }
    }
    if (!FRowAccessor) FRowAccessor = std::make_unique<TDsRowAccessor>(FRowColumns);
    FRowArena = std::make_shared<TDsRowArena>(FRowAccessor->GetRowSize());
    FRowAccessor->SetArena(FRowArena.get());
    FOldRowAccessor.reset();
    FNewRowAccessor.reset();
    FRowAccessor->AllocBuffer(FUpdatedRow);
    FRowAccessor->AllocBuffer(FInsertedRow);
    FSelectedRow = nullptr;
    FNextRowIndex = 0;
    FLongest.clear();
    FBareRows = true;
    FPackedRowBlobsAtOpen = TDsRowAccessor::PackedRowBlobsPlaced();
    if (!FResolver && GetConcurrency() == rcUpdatable)
        SetResolver(std::make_shared<TDsGenericCachedResolver>(GetStatement(), GetMetadata()));
    TDsAbstractResultSet::Open();
}

void TDsAbstractCachedResultSet::ShareColumns() {
    if (!FColumnsInfo.IsShared())
        FColumnsInfo.Share(std::make_shared<const TDsColumnInfoList>(std::move(FColumnsInfo)));
    FRowColumns.Clear();
    FRowColumns.Share(FColumnsInfo.SharedList());
}

void TDsAbstractCachedResultSet::DisposeBuffers() {
    if (!FRowAccessor) return;
    if (!FBareRows || TDsRowAccessor::PackedRowBlobsPlaced() != FPackedRowBlobsAtOpen)
        FRowAccessor->DisposeBuffers(FRowsList.data(), FRowsList.size());
    for (TDsRowBuffer* row : FInitialRowsList) FRowAccessor->DisposeBuffer(row);
    FRowAccessor->DisposeBuffer(FUpdatedRow);
    FRowAccessor->DisposeBuffer(FInsertedRow);
    FRowsList.clear();
    FInitialRowsList.clear();
    FCurrentRowsList.clear();
    FUpdatedRow = nullptr;
    FInsertedRow = nullptr;
    FSelectedRow = nullptr;
    FRowAccessor.reset();
    FOldRowAccessor.reset();
    FNewRowAccessor.reset();
    FRowArena.reset();
}

void TDsAbstractCachedResultSet::Close() {
    TDsAbstractResultSet::Close();
    DisposeBuffers();
}

void TDsAbstractCachedResultSet::RaiseNoRowData() const {
    CheckClosed();
    throw EDsSQLException(SRowDataIsNotAvailable);
}

// ---------------------------------------------------------------------------
// Reading

bool TDsAbstractCachedResultSet::IsNull(int32_t ColumnIndex) {
    return ReadAccessor().IsNull(ColumnIndex);
}

const char* TDsAbstractCachedResultSet::GetPChar(int32_t ColumnIndex) {
    return ReadAccessor().GetPChar(ColumnIndex, FLastWasNull);
}

std::string TDsAbstractCachedResultSet::GetString(int32_t ColumnIndex) {
    return ReadAccessor().GetString(ColumnIndex, FLastWasNull);
}

bool TDsAbstractCachedResultSet::GetTextView(int32_t ColumnIndex, std::string_view& Value) {
    TDsRowAccessor& row = ReadAccessor();
    if (row.GetStringView(ColumnIndex, Value, FLastWasNull)) return true;
    if (!IsTextKeptAsStream(ColumnIndex)) return false;
    // A text column kept as a stream (told wider than a row lays out, or
    // widened into one): its whole text, zero bytes kept.
    FWidenedText = row.GetString(ColumnIndex, FLastWasNull);
    Value = FWidenedText;
    return true;
}

std::u16string TDsAbstractCachedResultSet::GetUnicodeString(int32_t ColumnIndex) {
    return ReadAccessor().GetUnicodeString(ColumnIndex, FLastWasNull);
}

bool TDsAbstractCachedResultSet::GetBoolean(int32_t ColumnIndex) {
    return ReadAccessor().GetBoolean(ColumnIndex, FLastWasNull);
}

int8_t TDsAbstractCachedResultSet::GetByte(int32_t ColumnIndex) {
    return ReadAccessor().GetByte(ColumnIndex, FLastWasNull);
}

int16_t TDsAbstractCachedResultSet::GetShort(int32_t ColumnIndex) {
    return ReadAccessor().GetShort(ColumnIndex, FLastWasNull);
}

int32_t TDsAbstractCachedResultSet::GetInt(int32_t ColumnIndex) {
    return ReadAccessor().GetInt(ColumnIndex, FLastWasNull);
}

int64_t TDsAbstractCachedResultSet::GetLong(int32_t ColumnIndex) {
    return ReadAccessor().GetLong(ColumnIndex, FLastWasNull);
}

float TDsAbstractCachedResultSet::GetFloat(int32_t ColumnIndex) {
    return ReadAccessor().GetFloat(ColumnIndex, FLastWasNull);
}

double TDsAbstractCachedResultSet::GetDouble(int32_t ColumnIndex) {
    return ReadAccessor().GetDouble(ColumnIndex, FLastWasNull);
}

long double TDsAbstractCachedResultSet::GetBigDecimal(int32_t ColumnIndex) {
    return ReadAccessor().GetBigDecimal(ColumnIndex, FLastWasNull);
}

TByteDynArray TDsAbstractCachedResultSet::GetBytes(int32_t ColumnIndex) {
    return ReadAccessor().GetBytes(ColumnIndex, FLastWasNull);
}

TDateTime TDsAbstractCachedResultSet::GetDate(int32_t ColumnIndex) {
    return ReadAccessor().GetDate(ColumnIndex, FLastWasNull);
}

TDateTime TDsAbstractCachedResultSet::GetTime(int32_t ColumnIndex) {
    return ReadAccessor().GetTime(ColumnIndex, FLastWasNull);
}

TDateTime TDsAbstractCachedResultSet::GetTimestamp(int32_t ColumnIndex) {
    return ReadAccessor().GetTimestamp(ColumnIndex, FLastWasNull);
}

IDsBlobPtr TDsAbstractCachedResultSet::GetBlob(int32_t ColumnIndex) {
    return ReadAccessor().GetBlob(ColumnIndex, FLastWasNull);
}

// ---------------------------------------------------------------------------
// Moving

bool TDsAbstractCachedResultSet::MoveAbsolute(int32_t Row) {
    CheckClosed();
    if (Row < 0 || Row > FLastRowNo + 1) return false;
    FRowNo = Row;
    FSelectedRow = IsValidRow(Row) ? FRowsList[static_cast<size_t>(Row - 1)] : nullptr;
    FRowAccessor->SetRowBuffer(FSelectedRow);
    return FSelectedRow != nullptr;
}

bool TDsAbstractCachedResultSet::CurrentRowIs(TDsRowUpdateType UpdateType) const {
    return IsValidRow(FRowNo) && FRowsList[static_cast<size_t>(FRowNo - 1)]->UpdateType == UpdateType;
}

bool TDsAbstractCachedResultSet::RowUpdated() {
    return CurrentRowIs(utModified);
}

bool TDsAbstractCachedResultSet::RowInserted() {
    return CurrentRowIs(utInserted);
}

bool TDsAbstractCachedResultSet::RowDeleted() {
    return CurrentRowIs(utDeleted);
}

// ---------------------------------------------------------------------------
// Editing

TDsRowAccessor& TDsAbstractCachedResultSet::PrepareRowForUpdates() {
    CheckClosed();
    if (FSelectedRow && FRowAccessor->GetRowBuffer() == FSelectedRow &&
        FSelectedRow != FUpdatedRow && IsValidRow(FRowNo)) {
        FRowAccessor->CloneBuffer(FRowsList[static_cast<size_t>(FRowNo - 1)], FUpdatedRow);
        FSelectedRow = FUpdatedRow;
        FRowAccessor->SetRowBuffer(FUpdatedRow);
    }
    return *FRowAccessor;
}

size_t TDsAbstractCachedResultSet::LongestValue(int32_t ColumnIndex) {
    if (!IsWidened(ColumnIndex) || !FRowAccessor) return 0;
    size_t longest = FLongest[static_cast<size_t>(ColumnIndex - 1)];
    TDsRowAccessor& rows = *FRowAccessor;
    TDsRowBuffer* const current = rows.GetRowBuffer();
    for (const std::vector<TDsRowBuffer*>* list : {&FRowsList, &FInitialRowsList})
        for (TDsRowBuffer* row : *list)
            if (row) {
                rows.SetRowBuffer(row);
                longest = std::max(longest, rows.ValueLength(ColumnIndex));
            }
    rows.SetRowBuffer(current);
    return longest;
}

template <typename TSet>
void TDsAbstractCachedResultSet::UpdateWhole(TSet&& Set) {
    TDsRowAccessor& row = PrepareRowForUpdates();
    int32_t column = 0;
    size_t size = 0;
    row.TakeCutValue(column, size);
    Set(row);
    if (!row.TakeCutValue(column, size)) return;
    WidenColumn(column, size);
    Set(*FRowAccessor);
    // Widened for that very value: nothing is cut now.
    FRowAccessor->TakeCutValue(column, size);
}

void TDsAbstractCachedResultSet::WidenColumn(int32_t ColumnIndex, size_t Size) {
    if (ColumnIndex < 1 || ColumnIndex > FRowColumns.GetCount()) throw EDsSQLException(SInternalError);
    FRowColumns.Detach();
    TDsColumnInfo& info = FRowColumns[ColumnIndex - 1];
    const TDsSQLType type = FRowAccessor->GetColumnType(ColumnIndex);
    if (type != stString && type != stBytes) throw EDsSQLException(SInternalError);
    const auto room = static_cast<size_t>(FRowAccessor->GetColumnLength(ColumnIndex) - (type == stString ? 1 : 2));
    const size_t wanted = std::max(Size, 2 * room);
    if (wanted > WidestRowValue)
        info.ColumnType = type == stString ? stAsciiStream : stBinaryStream;
    else
        info.Precision = static_cast<int32_t>(wanted);
    if (FLongest.size() < static_cast<size_t>(FRowColumns.GetCount()))
        FLongest.resize(static_cast<size_t>(FRowColumns.GetCount()), 0);
    size_t& longest = FLongest[static_cast<size_t>(ColumnIndex - 1)];
    longest = std::max(longest, Size);

    auto rows = std::make_unique<TDsRowAccessor>(FRowColumns);
    auto arena = std::make_shared<TDsRowArena>(rows->GetRowSize());
    rows->SetArena(arena.get());
    // Each row once, at its new address; a packed one packed again.
    std::unordered_map<TDsRowBuffer*, TDsRowBuffer*> moved;
    const auto convert = [&](TDsRowBuffer* Row) -> TDsRowBuffer* {
        if (!Row) return nullptr;
        if (auto found = moved.find(Row); found != moved.end()) return found->second;
        TDsRowBuffer* full = nullptr;
        rows->AllocBuffer(full);
        TDsRowBuffer* result = full;
        try {
            rows->CopyRowOf(*FRowAccessor, Row, full);
            if (IsPackedRow(Row)) {
                result = rows->PackBuffer(full);
                rows->DisposeBuffer(full);
            }
        } catch (...) {
            rows->DisposeBuffer(full);
            throw;
        }
        moved.emplace(Row, result);
        return result;
    };
    std::vector<TDsRowBuffer*> rowsList, initialRows, currentRows;
    TDsRowBuffer *updated = nullptr, *inserted = nullptr, *selected = nullptr, *current = nullptr;
    try {
        rowsList.reserve(FRowsList.capacity());
        for (TDsRowBuffer* row : FRowsList) rowsList.push_back(convert(row));
        for (TDsRowBuffer* row : FInitialRowsList) initialRows.push_back(convert(row));
        for (TDsRowBuffer* row : FCurrentRowsList) currentRows.push_back(convert(row));
        updated = convert(FUpdatedRow);
        inserted = convert(FInsertedRow);
        // Both point at one of those rows, if at any.
        const auto found = [&](TDsRowBuffer* Row) -> TDsRowBuffer* {
            const auto at = moved.find(Row);
            return at == moved.end() ? nullptr : at->second;
        };
        selected = found(FSelectedRow);
        current = found(FRowAccessor->GetRowBuffer());
    } catch (...) {
        for (const auto& [old, row] : moved) rows->DisposeBuffer(row);
        throw;
    }
    // The old rows give their blob references up (the new ones hold their own).
    for (const auto& [old, row] : moved) FRowAccessor->DisposeBuffer(old);
    FRowsList = std::move(rowsList);
    FInitialRowsList = std::move(initialRows);
    FCurrentRowsList = std::move(currentRows);
    FUpdatedRow = updated;
    FInsertedRow = inserted;
    FSelectedRow = selected;
    rows->SetRowBuffer(current);
    FRowAccessor = std::move(rows);
    FRowArena = std::move(arena);
    FOldRowAccessor.reset();
    FNewRowAccessor.reset();
    // Packed rows may hold blobs PackBuffer moved into them.
    FBareRows = false;
    ++FLayoutVersion;
}

void TDsAbstractCachedResultSet::UpdateNull(int32_t ColumnIndex) {
    PrepareRowForUpdates().SetNull(ColumnIndex);
}

void TDsAbstractCachedResultSet::UpdateBoolean(int32_t ColumnIndex, bool Value) {
    PrepareRowForUpdates().SetBoolean(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateByte(int32_t ColumnIndex, int8_t Value) {
    PrepareRowForUpdates().SetByte(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateShort(int32_t ColumnIndex, int16_t Value) {
    PrepareRowForUpdates().SetShort(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateInt(int32_t ColumnIndex, int32_t Value) {
    PrepareRowForUpdates().SetInt(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateLong(int32_t ColumnIndex, int64_t Value) {
    PrepareRowForUpdates().SetLong(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateFloat(int32_t ColumnIndex, float Value) {
    PrepareRowForUpdates().SetFloat(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateDouble(int32_t ColumnIndex, double Value) {
    PrepareRowForUpdates().SetDouble(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateBigDecimal(int32_t ColumnIndex, long double Value) {
    PrepareRowForUpdates().SetBigDecimal(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdatePChar(int32_t ColumnIndex, const char* Value) {
    UpdateWhole([&](TDsRowAccessor& Row) { Row.SetPChar(ColumnIndex, Value); });
}

void TDsAbstractCachedResultSet::UpdateString(int32_t ColumnIndex, const std::string& Value) {
    UpdateWhole([&](TDsRowAccessor& Row) { Row.SetString(ColumnIndex, Value); });
}

void TDsAbstractCachedResultSet::UpdateUnicodeString(int32_t ColumnIndex,
                                                     const std::u16string& Value) {
    UpdateWhole([&](TDsRowAccessor& Row) { Row.SetUnicodeString(ColumnIndex, Value); });
}

void TDsAbstractCachedResultSet::UpdateBytes(int32_t ColumnIndex, const TByteDynArray& Value) {
    UpdateWhole([&](TDsRowAccessor& Row) { Row.SetBytes(ColumnIndex, Value); });
}

void TDsAbstractCachedResultSet::UpdateDate(int32_t ColumnIndex, TDateTime Value) {
    PrepareRowForUpdates().SetDate(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateTime(int32_t ColumnIndex, TDateTime Value) {
    PrepareRowForUpdates().SetTime(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateTimestamp(int32_t ColumnIndex, TDateTime Value) {
    PrepareRowForUpdates().SetTimestamp(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateAsciiStream(int32_t ColumnIndex, TStream* Value) {
    PrepareRowForUpdates().SetAsciiStream(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateUnicodeStream(int32_t ColumnIndex, TStream* Value) {
    PrepareRowForUpdates().SetUnicodeStream(ColumnIndex, Value);
}

void TDsAbstractCachedResultSet::UpdateBinaryStream(int32_t ColumnIndex, TStream* Value) {
    PrepareRowForUpdates().SetBinaryStream(ColumnIndex, Value);
}

// ---------------------------------------------------------------------------
// Pending changes

int32_t TDsAbstractCachedResultSet::FindPending(int32_t RowIndex) const {
    for (size_t i = 0; i < FInitialRowsList.size(); ++i)
        if (FInitialRowsList[i]->Index == RowIndex) return static_cast<int32_t>(i);
    return -1;
}

TDsRowBuffer* TDsAbstractCachedResultSet::FullRow(int32_t RowNo) {
    TDsRowBuffer*& row = FRowsList[static_cast<size_t>(RowNo - 1)];
    if (!IsPackedRow(row)) return row;
    TDsRowBuffer* packed = row;
    TDsRowBuffer* full = nullptr;
    FRowAccessor->AllocBuffer(full);
    try {
        FRowAccessor->MoveBuffer(packed, full);
    } catch (...) {
        FRowAccessor->DisposeBuffer(full);
        throw;
    }
    row = full;
    FBareRows = false;
    if (FSelectedRow == packed) FSelectedRow = full;
    if (FRowAccessor->GetRowBuffer() == packed) FRowAccessor->SetRowBuffer(full);
    return full;
}

void TDsAbstractCachedResultSet::RecordChange(TDsRowBuffer* Buffer) {
    if (FindPending(Buffer->Index) >= 0) return;
    TDsRowBuffer* saved = nullptr;
    FRowAccessor->AllocBuffer(saved);
    FRowAccessor->CopyBuffer(Buffer, saved);
    FInitialRowsList.push_back(saved);
    FCurrentRowsList.push_back(Buffer);
}

void TDsAbstractCachedResultSet::RevertPending(size_t Entry) {
    TDsRowBuffer* saved = FInitialRowsList[Entry];
    TDsRowBuffer* changed = FCurrentRowsList[Entry];
    if (changed->UpdateType == utInserted) saved->UpdateType = utDeleted;
    FRowAccessor->CopyBuffer(saved, changed);
    if (FSelectedRow == FUpdatedRow && FUpdatedRow->Index == saved->Index)
        FRowAccessor->CopyBuffer(saved, FUpdatedRow);
    DisposeSaved(saved);
    ErasePending(Entry);
}

void TDsAbstractCachedResultSet::DisposeSaved(TDsRowBuffer* Saved) {
    if (FSelectedRow == Saved)
        FSelectedRow = IsValidRow(FRowNo) ? FRowsList[static_cast<size_t>(FRowNo - 1)] : nullptr;
    if (FRowAccessor->GetRowBuffer() == Saved) FRowAccessor->SetRowBuffer(FSelectedRow);
    FRowAccessor->DisposeBuffer(Saved);
}

void TDsAbstractCachedResultSet::ErasePending(size_t Entry) {
    FInitialRowsList.erase(FInitialRowsList.begin() + static_cast<ptrdiff_t>(Entry));
    FCurrentRowsList.erase(FCurrentRowsList.begin() + static_cast<ptrdiff_t>(Entry));
}

void TDsAbstractCachedResultSet::RestoreFailedRow(int32_t RowNo) {
    TDsRowBuffer*& row = FRowsList[static_cast<size_t>(RowNo - 1)];
    const int32_t entry = FindPending(row->Index);
    if (entry >= 0) {
        TDsRowBuffer* saved = FInitialRowsList[static_cast<size_t>(entry)];
        FRowAccessor->DisposeBuffer(row);
        row = saved;
        FBareRows = false;
        ErasePending(static_cast<size_t>(entry));
    }
    FSelectedRow = row;
    FRowAccessor->SetRowBuffer(row);
}

void TDsAbstractCachedResultSet::CheckRowEditable() {
    CheckClosed();
    if (!FRowAccessor->GetRowBuffer()) throw EDsSQLException(SRowDataIsNotAvailable);
    if (FResultSetConcurrency != rcUpdatable) RaiseReadOnlyException();
}

void TDsAbstractCachedResultSet::PostCurrentRowChange() {
    if (FCachedUpdates) return;
    try {
        PostUpdates();
    } catch (const std::exception& E) {
        RestoreFailedRow(FRowNo);
        ReraiseAsSQLException(E);
    }
}

void TDsAbstractCachedResultSet::InsertRow() {
    CheckClosed();
    TDsRowBuffer* previous = FRowAccessor->GetRowBuffer();
    TDsRowBuffer* row = nullptr;
    FRowAccessor->AllocBuffer(row);
    FRowAccessor->MoveBuffer(FInsertedRow, row);
    row->UpdateType = utInserted;
    row->Index = FNextRowIndex++;
    RecordChange(row);

    if (!FCachedUpdates) {
        try {
            PostUpdates();
        } catch (const std::exception& E) {
            const int32_t entry = FindPending(row->Index);
            if (entry >= 0) {
                FRowAccessor->DisposeBuffer(FInitialRowsList[static_cast<size_t>(entry)]);
                ErasePending(static_cast<size_t>(entry));
            }
            FRowAccessor->DisposeBuffer(row);
            FRowAccessor->SetRowBuffer(previous);
            ReraiseAsSQLException(E);
        }
    }
    FRowsList.push_back(row);
    FBareRows = false;
    FLastRowNo = static_cast<int32_t>(FRowsList.size());
    MoveAbsolute(FLastRowNo);
}

void TDsAbstractCachedResultSet::UpdateRow() {
    CheckRowEditable();
    if (!IsValidRow(FRowNo)) throw EDsSQLException(SCanNotUpdateEmptyRow);
    TDsRowBuffer* row = FRowsList[static_cast<size_t>(FRowNo - 1)];
    if (row->UpdateType == utDeleted) throw EDsSQLException(SCanNotUpdateDeletedRow);
    if (FSelectedRow != FUpdatedRow) return;

    row = FullRow(FRowNo);
    RecordChange(row);
    FRowAccessor->CopyBuffer(FUpdatedRow, row);
    FSelectedRow = row;
    FRowAccessor->SetRowBuffer(row);
    if (row->UpdateType == utUnmodified) row->UpdateType = utModified;

    PostCurrentRowChange();
}

void TDsAbstractCachedResultSet::DeleteRow() {
    CheckRowEditable();
    if (!IsValidRow(FRowNo) || !FSelectedRow) throw EDsSQLException(SCanNotDeleteEmptyRow);

    TDsRowBuffer* row = FRowsList[static_cast<size_t>(FRowNo - 1)];
    if (row->UpdateType == utInserted) {
        RevertRecord();
        return;
    }
    row = FullRow(FRowNo);
    RecordChange(row);
    if (FSelectedRow == FUpdatedRow) {
        FUpdatedRow->UpdateType = utDeleted;
        FRowAccessor->CopyBuffer(FUpdatedRow, row);
    }
    // The stored row is deleted also while the row is shown as it was
    // before its change.
    row->UpdateType = utDeleted;

    PostCurrentRowChange();
}

void TDsAbstractCachedResultSet::CancelRowUpdates() {
    MoveAbsolute(FRowNo);
}

void TDsAbstractCachedResultSet::MoveToInsertRow() {
    CheckClosed();
    FRowAccessor->SetRowBuffer(FInsertedRow);
}

void TDsAbstractCachedResultSet::MoveToCurrentRow() {
    CheckClosed();
    FRowAccessor->SetRowBuffer(IsValidRow(FRowNo) ? FSelectedRow : nullptr);
}

int TDsAbstractCachedResultSet::CompareRows(int32_t Row1, int32_t Row2,
                                            const TIntegerDynArray& ColumnIndices,
                                            const TBooleanDynArray& ColumnDirs) {
    CheckClosed();
    if (!IsValidRow(Row1) || !IsValidRow(Row2)) throw EDsSQLException(SRowDataIsNotAvailable);
    return FRowAccessor->CompareBuffers(FRowsList[static_cast<size_t>(Row1 - 1)],
                                        FRowsList[static_cast<size_t>(Row2 - 1)], ColumnIndices,
                                        ColumnDirs);
}

// ---------------------------------------------------------------------------
// Resolver and posting

IDsCachedResolverPtr TDsAbstractCachedResultSet::GetResolver() { return FResolver; }

void TDsAbstractCachedResultSet::SetResolver(const IDsCachedResolverPtr& Resolver) {
    FResolver = Resolver;
    if (!FNativeResolver) FNativeResolver = Resolver;
}

IDsCachedResolverPtr TDsAbstractCachedResultSet::GetNativeResolver() { return FNativeResolver; }
bool TDsAbstractCachedResultSet::IsCachedUpdates() { return FCachedUpdates; }

void TDsAbstractCachedResultSet::SetCachedUpdates(bool Value) {
    if (Value == FCachedUpdates) return;
    if (!Value) ApplyCachedUpdates();
    FCachedUpdates = Value;
}

void TDsAbstractCachedResultSet::ApplyCachedUpdates() {
    CheckClosed();
    if (FInitialRowsList.empty()) return;
    IDsStatementPtr statement = GetStatement();
    IDsConnectionPtr connection = statement ? statement->GetConnection() : nullptr;
    if (!connection || !connection->GetAutoCommit() || !connection->HoldsTransactions()) {
        // Inside the caller's transaction, or where every statement is
        // stored as it runs: what was posted stays posted, and leaves the
        // pending changes so that it is not posted again.
        const size_t pending = FInitialRowsList.size();
        try {
            PostUpdates();
        } catch (const std::exception& E) {
            // A change stored as it ran whose answer was lost stays
            // pending, told as perhaps stored, as an unconfirmed commit;
            // those stored before it are no longer pending, and those after
            // it were not sent.
            if (dynamic_cast<const EDsSQLCommitNotConfirmed*>(&E))
                RaiseMayBeStored(E, pending - FInitialRowsList.size());
            RaisePendingError(0, E);
        }
        FCommitNotConfirmed = false;
        return;
    }

    connection->SetAutoCommit(false);
    size_t entry = 0;
    // Posting writes into a row what the server gave back for it (a key, a
    // generated column): undone with the transaction, each row is put back
    // as it was, so that the change is applied again as the caller made it
    // (a generated column's value would otherwise count as written).
    std::vector<TDsRowBuffer*> rowsBefore;
    const auto disposeRowsBefore = [&] {
        for (TDsRowBuffer* row : rowsBefore) FRowAccessor->DisposeBuffer(row);
        rowsBefore.clear();
    };
    try {
        for (; entry < FInitialRowsList.size(); ++entry) {
            rowsBefore.push_back(nullptr);
            FRowAccessor->AllocBuffer(rowsBefore.back());
            FRowAccessor->CloneBuffer(FCurrentRowsList[entry], rowsBefore.back());
            PostPending(entry);
        }
        connection->Commit();
    } catch (const std::exception& E) {
        bool rolledBack = false;
        try {
            connection->Rollback();
            rolledBack = true;
        } catch (...) {
        }
        if (rolledBack)
            for (size_t i = 0; i < rowsBefore.size(); ++i) FRowAccessor->CopyBuffer(rowsBefore[i], FCurrentRowsList[i]);
        disposeRowsBefore();
        try {
            connection->SetAutoCommit(true);
        } catch (...) {
        }
        ReleaseUpdateRows();
        // A commit that failed on a link that takes no rollback either may
        // have reached the server and been stored there, only its answer
        // lost: the changes stay pending (nothing is dropped), told as
        // perhaps stored, so that they are not taken for unstored and
        // applied twice.
        // So does one the driver itself could not confirm, whatever the
        // rollback after it said.
        if (entry == FInitialRowsList.size() &&
            (!rolledBack || dynamic_cast<const EDsSQLCommitNotConfirmed*>(&E)))
            RaiseMayBeStored(E);
        // A failed commit is no row's: every row was posted.
        RaisePendingError(entry, E);
    }
    disposeRowsBefore();
    FCommitNotConfirmed = false;
    // The changes are stored: a link lost just after the commit fails the
    // next command, not this one, whose changes must not be applied again.
    try {
        connection->SetAutoCommit(true);
    } catch (const std::exception&) {
    }
    while (!FInitialRowsList.empty()) FinishPosted(0);
    ReleaseUpdateRows();
}

void TDsAbstractCachedResultSet::RaiseMayBeStored(const std::exception& E, std::optional<size_t> Stored) {
    FCommitNotConfirmed = true;
    const auto* unconfirmed = dynamic_cast<const EDsSQLCommitNotConfirmed*>(&E);
    const std::string message = unconfirmed                          ? unconfirmed->GetCause()
                                : dynamic_cast<const Exception*>(&E) ? dynamic_cast<const Exception&>(E).Message()
                                                                     : std::string(E.what());
    std::string text;
    const int32_t rowNo = Stored && !FInitialRowsList.empty() ? PendingRowNo(0) : 0;
    if (rowNo > 0) {
        text = Format(SChangeNotConfirmed, rowNo, message);
        if (*Stored > 0) text += Format(SChangesBeforeStored, static_cast<int32_t>(*Stored));
        if (FInitialRowsList.size() > 1)
            text += Format(SChangesAfterNotSent, static_cast<int32_t>(FInitialRowsList.size() - 1));
    } else {
        text = Format(SCommitNotConfirmed, message);
    }
    if (const auto* sql = dynamic_cast<const EDsSQLThrowable*>(&E))
        throw EDsSQLException::Create(text, sql->GetErrorCode(), sql->GetStatusCode());
    throw EDsSQLException(text);
}

int32_t TDsAbstractCachedResultSet::PendingRowNo(size_t Entry) const {
    if (Entry >= FCurrentRowsList.size()) return 0;
    const int32_t index = FCurrentRowsList[Entry]->Index;
    for (size_t i = 0; i < FRowsList.size(); ++i)
        if (FRowsList[i]->Index == index) return static_cast<int32_t>(i + 1);
    return 0;
}

void TDsAbstractCachedResultSet::RaisePendingError(size_t Entry, const std::exception& E) {
    const int32_t rowNo = PendingRowNo(Entry);
    const std::string message = dynamic_cast<const Exception*>(&E)
                                    ? dynamic_cast<const Exception&>(E).Message()
                                    : std::string(E.what());
    const std::string text = rowNo > 0 ? Format(SCanNotApplyRowChange, rowNo, message) : message;
    if (const auto* sql = dynamic_cast<const EDsSQLThrowable*>(&E))
        throw EDsSQLException::Create(text, sql->GetErrorCode(), sql->GetStatusCode());
    throw EDsSQLException(text);
}

bool TDsAbstractCachedResultSet::IsPendingUpdates() { return !FInitialRowsList.empty(); }

void TDsAbstractCachedResultSet::CalculateRowDefaults(TDsRowAccessor* RowAccessor) {
    if (FResolver) FResolver->CalculateDefaults(As<IDsCachedResultSet>(), RowAccessor);
}

void TDsAbstractCachedResultSet::PostRowUpdates(TDsRowAccessor* OldRowAccessor,
                                                TDsRowAccessor* NewRowAccessor) {
    if (!FResolver) RaiseReadOnlyException();
    FResolver->PostUpdates(As<IDsCachedResultSet>(), NewRowAccessor->GetRowBuffer()->UpdateType,
                           OldRowAccessor, NewRowAccessor);
}

void TDsAbstractCachedResultSet::PostPending(size_t Entry) {
    TDsRowBuffer* saved = FInitialRowsList[Entry];
    TDsRowBuffer* changed = FCurrentRowsList[Entry];
    MakeUpdateAccessors();
    FOldRowAccessor->SetRowBuffer(saved);
    FNewRowAccessor->SetRowBuffer(changed);
    if (changed->UpdateType == utInserted) CalculateRowDefaults(FNewRowAccessor.get());
    PostRowUpdates(FOldRowAccessor.get(), FNewRowAccessor.get());
}

void TDsAbstractCachedResultSet::MakeUpdateAccessors() {
    if (!FOldRowAccessor) FOldRowAccessor = FRowAccessor->WithSameLayout();
    if (!FNewRowAccessor) FNewRowAccessor = FRowAccessor->WithSameLayout();
}

void TDsAbstractCachedResultSet::ReleaseUpdateRows() {
    if (FOldRowAccessor) FOldRowAccessor->SetRowBuffer(nullptr);
    if (FNewRowAccessor) FNewRowAccessor->SetRowBuffer(nullptr);
}

void TDsAbstractCachedResultSet::FinishPosted(size_t Entry) {
    TDsRowBuffer* changed = FCurrentRowsList[Entry];
    if (changed->UpdateType != utDeleted) {
        changed->UpdateType = utUnmodified;
        if (FSelectedRow && FSelectedRow->Index == changed->Index)
            FSelectedRow->UpdateType = utUnmodified;
    }
    DisposeSaved(FInitialRowsList[Entry]);
    ErasePending(Entry);
}

void TDsAbstractCachedResultSet::PostUpdates() {
    CheckClosed();
    while (!FInitialRowsList.empty()) {
        PostPending(0);
        FinishPosted(0);
    }
    ReleaseUpdateRows();
}

void TDsAbstractCachedResultSet::CancelUpdates() {
    CheckClosed();
    while (!FInitialRowsList.empty()) RevertPending(0);
}

void TDsAbstractCachedResultSet::RevertRecord() {
    CheckClosed();
    if (!IsValidRow(FRowNo) || !FSelectedRow) return;
    const int32_t entry = FindPending(FSelectedRow->Index);
    if (entry >= 0) RevertPending(static_cast<size_t>(entry));
}

void TDsAbstractCachedResultSet::MoveToInitialRow() {
    CheckClosed();
    if (!IsValidRow(FRowNo) || !FSelectedRow) {
        FRowAccessor->SetRowBuffer(nullptr);
        return;
    }
    const int32_t entry = FindPending(FSelectedRow->Index);
    if (entry < 0) return;
    FSelectedRow = FInitialRowsList[static_cast<size_t>(entry)];
    FRowAccessor->SetRowBuffer(FSelectedRow);
}

// ---------------------------------------------------------------------------
// TDsCachedResultSet

TDsCachedResultSet::TDsCachedResultSet(const IDsResultSetPtr& ResultSet, const std::string& SQL,
                                       const IDsCachedResolverPtr& Resolver, TDsCachedColumnsPtr Columns)
    : TDsAbstractCachedResultSet(ResultSet->GetStatement(), SQL), FResultSet(ResultSet),
      FCachedColumns(std::move(Columns)) {
    FResolver = Resolver;
    FNativeResolver = Resolver;
    TDsCachedResultSet::Open();
}

TDsCachedResultSet::~TDsCachedResultSet() {
    if (!FClosed) {
        try {
            TDsCachedResultSet::Close();
        } catch (...) {
        }
    }
}

void TDsCachedResultSet::DescribeColumns(IDsResultSetMetadata& Metadata, TDsColumnInfoList& Columns) {
    Columns.Clear();
    const int32_t count = Metadata.GetColumnCount();
    Columns.Reserve(count);
    for (int32_t i = 1; i <= count; ++i) {
        TDsColumnInfo& info = Columns.Add();
        info.Currency = Metadata.IsCurrency(i);
        info.Signed = Metadata.IsSigned(i);
        info.ColumnDisplaySize = Metadata.GetColumnDisplaySize(i);
        info.ColumnLabel = Metadata.GetColumnLabel(i);
        info.Precision = Metadata.GetPrecision(i);
        info.Scale = Metadata.GetScale(i);
        info.ColumnType = Metadata.GetColumnType(i);
        // A text's room in the row is in bytes. A driver that tells the
        // characters of a column (its display size, or else its precision)
        // and not their bytes gets room for that many characters of up to
        // four bytes each, as the datasets' text fields have: no value of
        // the column's length is cut, and a dataset copies whole rows.
        if (info.ColumnType == stString) {
            const int32_t characters =
                info.ColumnDisplaySize > 0 && info.ColumnDisplaySize < info.Precision
                    ? info.ColumnDisplaySize
                    : info.Precision;
            if (characters > 0 && characters <= (INT32_MAX - 2) / 4)
                info.Precision = std::max(info.Precision, characters * 4);
        }
    }
}

void TDsCachedResultSet::Open() {
    if (!FClosed) throw EDsSQLException(SResultsetIsAlreadyOpened);
    if (FCachedColumns) {
        FColumnsInfo.Share(FCachedColumns->Columns);
        FRowAccessor = FCachedColumns->Rows->WithSameLayout();
    } else {
        DescribeColumns(*FResultSet->GetMetadata(), FColumnsInfo);
        // Columns of durations, as the driver tells them, are sorted so.
        if (auto* native = dynamic_cast<TDsAbstractResultSet*>(FResultSet.get())) {
            const TDsColumnInfoList& described = native->GetColumnsInfo();
            for (int32_t i = 0; i < FColumnsInfo.GetCount() && i < described.GetCount(); ++i)
                FColumnsInfo[i].Duration = described[i].Duration && FColumnsInfo[i].ColumnType == stString;
        }
        FRowAccessor.reset();
    }
    FNativeReader = dynamic_cast<TDsAbstractResultSet*>(FResultSet.get());
    TDsAbstractCachedResultSet::Open();
}

TDsCachedColumnsPtr TDsCachedResultSet::GetCachedColumns() {
    if (!FCachedColumns && !FClosed && FRowAccessor && FLayoutVersion == 0 && FColumnsInfo.IsShared()) {
        auto columns = std::make_shared<TDsCachedColumns>();
        columns->Columns = FColumnsInfo.SharedList();
        columns->Rows = FRowAccessor->WithSameLayout();
        FCachedColumns = std::move(columns);
    }
    return FCachedColumns;
}

void TDsCachedResultSet::Close() {
    TDsAbstractCachedResultSet::Close();
    FNativeReader = nullptr;
    // Closing, not only dropping, the native result set frees the client's
    // result at once: the resolver still holds the native metadata, and with
    // "useresult" an unread result would block the connection.
    if (IDsResultSetPtr native = std::move(FResultSet)) native->Close();
}

IDsResultSetMetadataPtr TDsCachedResultSet::GetMetadata() {
    return FResultSet ? FResultSet->GetMetadata() : TDsAbstractCachedResultSet::GetMetadata();
}

bool TDsCachedResultSet::IsAfterLast() {
    FetchAll();
    return TDsAbstractCachedResultSet::IsAfterLast();
}

void TDsCachedResultSet::AfterLast() {
    FetchAll();
    TDsAbstractCachedResultSet::AfterLast();
}

bool TDsCachedResultSet::IsLast() {
    FetchAll();
    return TDsAbstractCachedResultSet::IsLast();
}

bool TDsCachedResultSet::Last() {
    FetchAll();
    return TDsAbstractCachedResultSet::Last();
}

bool TDsCachedResultSet::MoveAbsolute(int32_t Row) {
    CheckClosed();
    if (Row < 0) return false;
    if (FMaxRows > 0 && Row > FMaxRows) return false;
    while (FLastRowNo < Row && Fetch()) {
    }
    return TDsAbstractCachedResultSet::MoveAbsolute(Row);
}

bool TDsCachedResultSet::Next() {
    const int32_t row = FRowNo + 1;
    if (FClosed || row < 1 || (FMaxRows > 0 && row > FMaxRows)) return MoveAbsolute(row);
    while (FLastRowNo < row && Fetch()) {
    }
    // As TDsAbstractCachedResultSet::MoveAbsolute selects it.
    if (row > FLastRowNo + 1) return false;
    FRowNo = row;
    FSelectedRow = row <= FLastRowNo ? FRowsList[static_cast<size_t>(row - 1)] : nullptr;
    FRowAccessor->SetRowBuffer(FSelectedRow);
    // A walk over many rows: the rows a few on are asked for ahead of their
    // reads (rows read long after they were fetched are seldom in the cache).
    if (const auto ahead = static_cast<size_t>(row) + RowsAskedAhead; ahead <= FRowsList.size()) {
        const auto* next = reinterpret_cast<const uint8_t*>(FRowsList[ahead - 1]);
        __builtin_prefetch(next);
        __builtin_prefetch(next + 64);
        __builtin_prefetch(next + 128);
    }
    return FSelectedRow != nullptr;
}

[[gnu::always_inline]] inline void TDsCachedResultSet::NoteRowsStored(int32_t Count) {
    if (Count <= 0) return;
    const int32_t before = FLastRowNo;
    FNextRowIndex += Count;
    FLastRowNo = static_cast<int32_t>(FRowsList.size());
    // The native rows before these are in the cache now; told every 256
    // rows (a driver frees its rows in far larger steps).
    if (FNativeReader && (before >> 8) != (FLastRowNo >> 8))
        FNativeReader->ReleaseRowsBefore(FNativeReader->GetRow());
}

[[gnu::always_inline]] inline bool TDsCachedResultSet::StoreRow(bool Moved) {
    bool moved = Moved;
    // The reader writes every column straight into the packed row stored.
    // A value longer than its column's room (a driver whose declared
    // lengths bind nothing) widens the column, and the row is read again.
    for (;;) {
        TDsRowAccessor& accessor = *FRowAccessor;
        TDsRowBuffer* previous = accessor.GetRowBuffer();
        int32_t column = 0;
        size_t size = 0;
        bool listed = false;
        bool cut = false;
        try {
            accessor.BeginPackedFill();
            TDsRowBuffer* row = accessor.GetRowBuffer();
            row->Index = FNextRowIndex;
            row->UpdateType = utUnmodified;
            if (!moved) {
                moved = true;
                if (!FNativeReader->NextRow(accessor, FRowColumns)) {
                    accessor.CancelPackedFill();
                    accessor.SetRowBuffer(previous);
                    NoteNativeRowsRead();
                    return false;
                }
            } else if (FNativeReader) {
                FNativeReader->ReadRow(accessor, FRowColumns);
            } else {
                TDsAbstractResultSet::ReadRowByGetters(*FResultSet, nullptr, accessor, FRowColumns);
            }
            // The list's room for the row before the row is ended (a row
            // ended is never lost with its blobs), taken once there is one.
            FRowsList.push_back(nullptr);
            listed = true;
            cut = accessor.TakeCutValue(column, size);
            if (cut)
                accessor.CancelPackedFill();
            else
                FRowsList.back() = accessor.EndPackedFill();
        } catch (...) {
            if (listed) FRowsList.pop_back();
            accessor.CancelPackedFill();
            accessor.SetRowBuffer(previous);
            throw;
        }
        accessor.SetRowBuffer(previous);
        if (!cut) break;
        FRowsList.pop_back();
        WidenColumn(column, size);
    }
    NoteRowsStored(1);
    return true;
}

bool TDsCachedResultSet::Fetch() {
    CheckClosed();
    // A native reader moves to its next row and writes it in one call;
    // another result set, or one past the row limit (whose rows are only
    // moved over), moves first.
    const bool limited = FMaxRows > 0 && FLastRowNo >= FMaxRows;
    bool moved = !FNativeReader || limited;
    if (moved) {
        if (!FResultSet->Next()) {
            NoteNativeRowsRead();
            return false;
        }
        if (limited) return true;
    }
    if (FRowsList.capacity() == 0) ReserveRows();
    return StoreRow(moved);
}

void TDsCachedResultSet::NoteNativeRowsRead() {
    // Every row is cached now: the driver need not hold them too.
    if (FNativeRowsReleased) return;
    FNativeRowsReleased = true;
    if (auto native = std::dynamic_pointer_cast<TDsAbstractResultSet>(FResultSet)) native->ReleaseRows();
}

int32_t TDsCachedResultSet::KnownRowCount() const {
    const int32_t count = FNativeReader ? FNativeReader->KnownRowCount() : -1;
    return FMaxRows > 0 && count > FMaxRows ? FMaxRows : count;
}

void TDsCachedResultSet::ReserveRows() {
    // The list at once at its full length, where the driver knows it: its
    // pages are taken as rows are added, and it is never copied to a larger
    // one (which held both at once, half again as much, while the driver's
    // rows are still there too).
    const int32_t count = KnownRowCount();
    if (count <= 0) return;
    try {
        FRowsList.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        // Only a hint: the list grows as it would have.
    }
}

void TDsCachedResultSet::FetchAll() {
    // A native reader that reads runs of rows itself stores them so, each
    // row as Fetch would store it; a row it does not read so goes through
    // Fetch, and a reader that reads none so twice running is left to it.
    int32_t stops = 0;
    while (FNativeReader && !FClosed && FMaxRows <= 0 && stops < 2) {
        if (FRowsList.capacity() == 0) ReserveRows();
        TDsRowAccessor& accessor = *FRowAccessor;
        TDsRowBuffer* previous = accessor.GetRowBuffer();
        int32_t read = 0;
        TDsAbstractResultSet::TRowRunEnd end;
        try {
            end = FNativeReader->NextRows(accessor, FRowColumns, FRowsList, FNextRowIndex, RowRun, read);
        } catch (...) {
            accessor.SetRowBuffer(previous);
            NoteRowsStored(read);
            throw;
        }
        accessor.SetRowBuffer(previous);
        NoteRowsStored(read);
        switch (end) {
            case TDsAbstractResultSet::TRowRunEnd::Full: stops = 0; break;
            case TDsAbstractResultSet::TRowRunEnd::Ended: NoteNativeRowsRead(); return;
            case TDsAbstractResultSet::TRowRunEnd::Cut: {
                // The row moved to is read again into rows wide enough.
                int32_t column = 0;
                size_t size = 0;
                accessor.TakeCutValue(column, size);
                WidenColumn(column, size);
                StoreRow(true);
                stops = 0;
                break;
            }
            case TDsAbstractResultSet::TRowRunEnd::Stopped:
                stops = read > 0 ? 0 : stops + 1;
                if (!Fetch()) return;
                break;
        }
    }
    while (Fetch()) {
    }
}
