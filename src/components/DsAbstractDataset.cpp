/*
 * Adds writing to the read-only dataset it derives from: posted and deleted records, and changes
 * sent by a provider, go into a cached result set whose resolver can be exchanged. CreateResultSet
 * captures that cache and its native resolver, CloseCursor drops both, and an update object may
 * supply another resolver in between. FCurrentRows lists the cache rows that pass the filter,
 * FCurrentRow is a position in it counted from 1, and FFetchCount is the number of cache rows
 * taken in so far; insert, update and delete must keep the three in step.
 */
#include "components/DsAbstractDataset.h"

#include <algorithm>

#include "components/DsConnection.h"
#include "components/DsSequence.h"
#include "components/DsSqlUpdate.h"
#include "dbc/DsMessages.h"

namespace {

// Runs a row change of the cached result set; an SQL error becomes the
// dataset layer's error with the same message, code and status.
template <typename Action>
void RunRowChange(Action action) {
    try {
        action();
    } catch (const EDsSQLThrowable& e) {
        throw EDsDatabaseError(e);
    }
}

}   // namespace

TDsAbstractDataset::TDsAbstractDataset(TComponent* AOwner) : TDsAbstractRODataset(AOwner) {
    FRequestLive = true;
}

TDsAbstractDataset::~TDsAbstractDataset() {
    // Marks the component first, so that Notification sees IsDestroying and does not close a
    // second time. Errors from Close are swallowed, since an exception must not leave a
    // destructor.
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    if (FUpdateObject) {
        if (FUpdateObject->GetDataSet() == this) FUpdateObject->SetDataSet(nullptr);
        FUpdateObject->RemoveFreeNotification(this);
        FUpdateObject = nullptr;
    }
    if (FSequence) FSequence->RemoveFreeNotification(this);
}

// ---------------------------------------------------------------------------
// Settings

void TDsAbstractDataset::SetUpdateObject(TDsUpdateSQL* Value) {
    // A linked object is asked for a free notification, so that Notification can clear the pointer
    // before it dangles. On an open dataset the resolver is exchanged at once, without reopening.
    if (Value == FUpdateObject) return;
    TDsUpdateSQL* previous = FUpdateObject;
    FUpdateObject = Value;
    if (previous) {
        // The old object must not keep writing for this dataset.
        if (previous->GetDataSet() == this) previous->SetDataSet(nullptr);
        previous->RemoveFreeNotification(this);
    }
    if (Value) {
        Value->FreeNotification(this);
        Value->SetDataSet(this);
    }
    if (GetActive() && FCachedResultSet) InstallResolver();
}

void TDsAbstractDataset::InstallResolver() {
    FCachedResultSet->SetResolver(FUpdateObject ? FUpdateObject->GetResolver() : FNativeResolver);
}

void TDsAbstractDataset::SetCachedUpdates(bool Value) {
    if (Value == FCachedUpdates) return;
    // Applying may fail; the flag changes only once it has worked.
    if (GetActive() && FCachedResultSet) FCachedResultSet->SetCachedUpdates(Value);
    FCachedUpdates = Value;
    // The rows applied hold what the server made for them (a key or a
    // generated column read back): the records show it, and the next edit
    // writes over it, not over the value shown before.
    if (!Value && GetActive() && FCachedResultSet && GetState() == dsBrowse) Resync(TResyncMode{});
}

bool TDsAbstractDataset::HoldsPendingUpdates() {
    return GetActive() && FCachedResultSet && FCachedResultSet->IsPendingUpdates();
}

// Narrows HoldsPendingUpdates to the case where the cache reports a commit that was not confirmed.
// A cache that CachedRowsOf does not recognise gives false.
bool TDsAbstractDataset::PendingUpdatesMayBeStored() {
    if (!HoldsPendingUpdates()) return false;
    const TDsAbstractCachedResultSet* rows = CachedRowsOf(FCachedResultSet);
    return rows && rows->CommitNotConfirmed();
}

// The mode reaches the statement as a property, through AddStatementProperties, so an open dataset
// is closed and the caller has to open it again. Setting the present value does nothing.
void TDsAbstractDataset::SetUpdateMode(TDsUpdateMode Value) {
    if (Value == FUpdateMode) return;
    FUpdateMode = Value;
    StatementPropertiesChanged();
    if (GetActive()) Close();
}

void TDsAbstractDataset::SetWhereMode(TDsWhereMode Value) {
    if (Value == FWhereMode) return;
    FWhereMode = Value;
    StatementPropertiesChanged();
    if (GetActive()) Close();
}

void TDsAbstractDataset::SetSequence(TDsSequence* Value) {
    if (Value == FSequence) return;
    if (FSequence) FSequence->RemoveFreeNotification(this);
    FSequence = Value;
    if (FSequence) FSequence->FreeNotification(this);
}

void TDsAbstractDataset::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) {
        if (AComponent == FUpdateObject) {
            // The open result set may be using the resolver of the object being freed, so the
            // dataset closes before the pointer is cleared. During its own destruction the
            // destructor does the closing.
            if (!IsDestroying()) {
                try {
                    Close();
                } catch (...) {
                }
            }
            FUpdateObject = nullptr;
        }
        // PostRecord tests this pointer, so losing the sequence needs no close; records posted
        // later get no generated value.
        if (AComponent == FSequence) FSequence = nullptr;
    }
    TDsAbstractRODataset::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------
// Statements and result sets

void TDsAbstractDataset::AddStatementProperties(TStrings& Properties) const {
    Properties.SetValue("update", FUpdateMode == umUpdateAll ? "all" : "changed");
    Properties.SetValue("where", FWhereMode == wmWhereAll ? "all" : "keyonly");
    TDsAbstractRODataset::AddStatementProperties(Properties);
}

IDsResultSetPtr TDsAbstractDataset::CreateResultSet(const std::string& SQL, int32_t MaxRows) {
    IDsResultSetPtr resultSet = TDsAbstractRODataset::CreateResultSet(SQL, MaxRows);
    // The pointer built from resultSet and rows shares ownership with resultSet but points at its
    // cached part, so it keeps the same object alive. For a result set that is not cached it ends
    // up null, which the row methods test for.
    if (TDsAbstractCachedResultSet* rows = CachedRowsOf(resultSet))
        FCachedResultSet = IDsCachedResultSetPtr(resultSet, rows);
    else
        FCachedResultSet = std::dynamic_pointer_cast<IDsCachedResultSet>(resultSet);
    FNativeResolver.reset();
    if (FCachedResultSet) {
        // Saved before InstallResolver can replace it; otherwise there would be no way back to the
        // native resolver once the update object is removed.
        FNativeResolver = FCachedResultSet->GetResolver();
        FCachedResultSet->SetCachedUpdates(FCachedUpdates);
        if (FUpdateObject) InstallResolver();
    }
    return resultSet;
}

void TDsAbstractDataset::CloseCursor() {
    TDsAbstractRODataset::CloseCursor();
    FCachedResultSet.reset();
    FNativeResolver.reset();
}

// ---------------------------------------------------------------------------
// Rows

void TDsAbstractDataset::PostRecord() {
    // The sequence fills the field only while it is null, so a value already entered is kept. This
    // comes before the row is written to the cache, so that the new key goes along.
    if (!FSequenceField.empty() && FSequence) {
        TField* field = FieldByName(FSequenceField);
        if (field->IsNull()) field->SetAsString(IntToStr(FSequence->GetNextValue()));
    }
    TDsRowBuffer* buffer = GetActiveRowBuffer();
    if (!buffer) throw EDsDatabaseError(SInternalError);
    {
        FConnection->ShowSQLHourGlass();
        TDsFinally hide([this] { FConnection->HideSQLHourGlass(); });
        if (GetState() == dsInsert)
            AppendRecordRow(reinterpret_cast<TRecordBuffer>(buffer), false);
        else
            UpdateCurrentRow(buffer);
    }

    // The rest applies only to a sorted dataset. The row is already written, so the state turns to
    // browse and the records are reread before a bookmark is taken.
    if (FSortedFields.empty()) return;
    // The posted record takes its place in the order and stays current.
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(TResyncMode{});
    // Filling a window of several records leaves the cursor on the last
    // one read; the sort keeps the row under the cursor current.
    UpdateCursorPos();
    const TBookmark bookmark = GetBookmark();
    {
        DisableControls();
        TDsFinally enable([this] { EnableControls(); });
        SortRows();
    }
    if (IsBookmarkValid(bookmark)) GotoBookmarkRow(bookmark);
    CursorPosChanged();
    UpdateCursorPos();
}

void TDsAbstractDataset::UpdateCurrentRow(TDsRowBuffer* Buffer) {
    const int32_t row = CurrentRowNo();
    if (!FCachedResultSet || row == 0) return;
    // The key is read before the change, as the update may alter it and NoteRowKeyChange needs the
    // old one.
    const std::string oldKey = BookmarkKeyOfRow(row);
    FCachedResultSet->MoveAbsolute(row);
    FRowAccessor->SetRowBuffer(Buffer);
    CopyRowToResultSet(*FCachedResultSet, FFieldsLookupTable, *FRowAccessor);
    // The cache replaces the stored row (and clears the packed one it had).
    OwnRecordRows();
    RunRowChange([this] { FCachedResultSet->UpdateRow(); });
    NoteRowKeyChange(row, oldKey, false);
    // The edited row may no longer pass the filter; it then leaves the visible list but is not
    // deleted from the cache.
    if (!FilterRow(row)) RemoveCurrentRow();
}

void TDsAbstractDataset::RemoveCurrentRow() {
    // FCurrentRow must be at least 1 here. With the second of five records removed, position 2
    // names the former third. With the fifth removed and no more rows to fetch, min(5, 4) gives 4;
    // removing the only record gives 0.
    FCurrentRows.erase(FCurrentRows.begin() + (FCurrentRow - 1));
    // The next row takes its place; after the last one, the new last one.
    if (!FetchRows(FCurrentRow))
        FCurrentRow = std::min(FCurrentRow, static_cast<int32_t>(FCurrentRows.size()));
}

void TDsAbstractDataset::AppendRecordRow(TRecordBuffer Buffer, bool Append) {
    TDsRowBuffer* buffer = reinterpret_cast<TDsRowBuffer*>(Buffer);
    if (!buffer || GetActiveRowBuffer() != buffer) throw EDsDatabaseError(SInternalError);
    if (Append) FetchRows(0);
    if (!FCachedResultSet) return;

    FCachedResultSet->MoveToInsertRow();
    FRowAccessor->SetRowBuffer(buffer);
    CopyRowToResultSet(*FCachedResultSet, FFieldsLookupTable, *FRowAccessor);
    RunRowChange([this] {
        try {
            FCachedResultSet->InsertRow();
        } catch (...) {
            // The cache stays on its insert row otherwise.
            FCachedResultSet->MoveToCurrentRow();
            throw;
        }
    });
    const int32_t row = FCachedResultSet->GetRow();
    // The new row follows every row the cache holds. Rows it held beyond
    // those fetched so far are taken in first, so that none is skipped.
    while (FFetchCount + 1 < row) {
        // With FFetchCount at 10 and the new row at 13, rows 11 and 12 are filtered and listed
        // here, and the increment after the loop counts 13 itself.
        ++FFetchCount;
        if (FilterRow(FFetchCount)) FCurrentRows.push_back(FFetchCount);
    }
    ++FFetchCount;

    // A new row that the filter rejects counts as fetched but gets no place in the list, and the
    // current position does not move.
    if (!FilterRow(row)) return;
    const int32_t count = static_cast<int32_t>(FCurrentRows.size());
    if (Append) {
        FCurrentRows.push_back(row);
        FCurrentRow = count + 1;
    } else {
        // The new row takes the place of the record it was inserted before.
        FCurrentRow = std::min(std::max(FCurrentRow, 1), count + 1);
        // With three records and position 2, the new row becomes the second and the old second the
        // third. In an empty list position 0 is raised to 1, so the row goes in at the start.
        FCurrentRows.insert(FCurrentRows.begin() + (FCurrentRow - 1), row);
    }
}

void TDsAbstractDataset::DeleteCurrentRow() {
    const int32_t row = CurrentRowNo();
    if (!FCachedResultSet || !GetActiveRowBuffer() || row == 0) return;
    FConnection->ShowSQLHourGlass();
    TDsFinally hide([this] { FConnection->HideSQLHourGlass(); });
    const std::string oldKey = BookmarkKeyOfRow(row);
    FCachedResultSet->MoveAbsolute(row);
    // As for UpdateRow: the records keep showing the row should it fail.
    OwnRecordRows();
    RunRowChange([this] { FCachedResultSet->DeleteRow(); });
    NoteRowKeyChange(row, oldKey, true);
    // As after an update, FilterRow decides: the record leaves the list only if its row is now
    // rejected.
    if (!FilterRow(row)) RemoveCurrentRow();
}

// Copies the cached row over the edit buffer, which undoes the changes made in it. An inserted
// record has no cached row to return to, so only dsEdit is handled.
void TDsAbstractDataset::CancelEdits() {
    if (GetState() != dsEdit || !FCachedResultSet) return;
    TDsRowBuffer* buffer = GetActiveRowBuffer();
    const int32_t row = CurrentRowNo();
    if (!buffer || row == 0) return;
    FCachedResultSet->MoveAbsolute(row);
    FRowAccessor->SetRowBuffer(buffer);
    CopyRowFrom(*FCachedResultSet);
}

// ---------------------------------------------------------------------------
// Provider updates

bool TDsAbstractDataset::LocateDeltaRecord(const TProviderDelta& Delta) {
    // A KeyFields property takes precedence over the default key. With no key at all nothing is
    // located, and the provider's modify or delete is answered with false.
    std::string keyFields = FProperties->GetValue("KeyFields");
    if (keyFields.empty()) keyFields = DefaultKeyFieldList(*GetFields());
    if (keyFields.empty()) return false;
    bool onlyDataFields = true;
    TVariantArray values;
    for (TField* field : ParseFieldList(*this, keyFields, onlyDataFields)) {
        const TProviderDeltaField* delta = Delta.FindField(field->GetFieldName());
        // The whole old value, large integers included: a cut key could
        // find another row.
        values.push_back(delta ? delta->OldValue : Variant::Null());
    }
    // Locate gets a bare value for one key field and an array, in field order, for several.
    const Variant keyValues = values.size() == 1 ? values[0] : Variant::ArrayOf(values);
    return Locate(keyFields, keyValues, TLocateOptions{});
}

void TDsAbstractDataset::CopyDeltaValues(const TProviderDelta& Delta) {
    for (int i = 0; i < GetFieldCount(); ++i) {
        TField* field = GetFields()->GetField(i);
        const TProviderDeltaField* delta = Delta.FindField(field->GetFieldName());
        // An unassigned new value leaves the field as it is, unlike an assigned null, which clears
        // it.
        if (!delta || !delta->NewValueAssigned) continue;
        const Variant& value = delta->NewValue;
        if (value.IsNull() || value.IsEmpty()) {
            field->Clear();
        } else if (field->IsBlob() && delta->IsBlob()) {
            std::unique_ptr<TStream> stream = delta->NewValueStream();
            static_cast<TBlobField*>(field)->LoadFromStream(stream.get());
        } else if (field->GetDataType() == ftLargeint) {
            field->SetAsLargeInt(delta->DataType == ftLargeint ? value.ToInt64()
                                                                : value.ToInteger());
        } else {
            field->SetValue(value);
        }
    }
}

// Applies one provider change and answers whether it worked: errors from opening, locating and
// posting become false. Afterwards the position, the live setting and the open or closed state are
// put back as far as possible.
bool TDsAbstractDataset::ProviderUpdateRecord(TUpdateKind UpdateKind, const TProviderDelta& Delta) {
    const bool wasActive = GetActive();
    const bool wasLive = FRequestLive;
    bool result = false;
    bool controlsDisabled = false;
    TBookmark bookmark;
    try {
        FRequestLive = true;
        if (!GetActive()) Open();
        CheckBrowseMode();
        DisableControls();
        controlsDisabled = true;
        bookmark = GetBookmark();
        switch (UpdateKind) {
            case ukModify:
                if (LocateDeltaRecord(Delta)) {
                    Edit();
                    CopyDeltaValues(Delta);
                    Post();
                    result = true;
                }
                break;
            case ukInsert:
                Append();
                CopyDeltaValues(Delta);
                Post();
                result = true;
                break;
            case ukDelete:
                if (LocateDeltaRecord(Delta)) {
                    Delete();
                    result = true;
                }
                break;
        }
    } catch (...) {
        result = false;
        try {
            // A failure may leave the dataset in edit or insert state; Cancel ends that before the
            // position is restored.
            Cancel();
        } catch (...) {
        }
    }
    if (GetActive()) {
        try {
            // The bookmark is still empty if the failure came before GetBookmark, and its row may
            // have been deleted; the first record is used when it is not valid.
            if (IsBookmarkValid(bookmark))
                GotoBookmark(bookmark);
            else
                First();
        } catch (...) {
            try {
                First();
            } catch (...) {
            }
        }
    }
    // Called only if the controls were disabled here, since the two calls have to balance.
    if (controlsDisabled) EnableControls();
    FRequestLive = wasLive;
    if (!wasActive) {
        try {
            Close();
        } catch (...) {
        }
    }
    return result;
}
