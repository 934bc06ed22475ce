// Data sources and the data links of controls and detail datasets.
#include <algorithm>

#include "db/DB.h"
#include "db/DBConsts.h"

namespace {

// Key entry counts as editing here, so a link that is not read-only also reports editing while its
// source is in dsSetKey.
bool IsEditState(TDataSetState state) {
    return state == dsEdit || state == dsInsert || state == dsSetKey;
}

}   // namespace

// ---------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

// Each link is unhooked before its callbacks run: with FDataSource null, UpdateState finds no
// dataset and turns the link inactive. The loop reads FLinks.back() afresh on every pass, so a
// callback that detaches another link does no harm.
TDataSource::~TDataSource() {
    Destroying();
    while (!FLinks.empty()) {
        TDataLink* link = FLinks.back();
        FLinks.pop_back();
        link->FDataSource = nullptr;
        link->UpdateState();
        // A link that was closed silently during a reopening is already inactive, so UpdateState
        // reports nothing for it; this call delivers the pending notice.
        link->ReopenEnded();
    }
    if (FDataSet) {
        TDataSet* dataSet = FDataSet;
        FDataSet = nullptr;
        dataSet->RemoveDataSource(this);
    }
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == FDataSet) return;
    // The new dataset must not follow this source, directly or through others.
    if (dataSet) {
        std::vector<const TDataSource*> seen;
        // The walk goes from the dataset to the source it follows, to that source's dataset, and
        // so on. If the new dataset already follows this source, the first step finds it. The
        // check comes before any member changes.
        for (const TDataSource* source = dataSet->GetDataSource(); source;
             source = source->FDataSet ? source->FDataSet->GetDataSource() : nullptr) {
            if (source == this) DatabaseError(SCircularDataLink);
            // A loop that does not contain this source would otherwise keep the walk going
            // forever.
            if (std::find(seen.begin(), seen.end(), source) != seen.end()) break;
            seen.push_back(source);
        }
    }
    if (FDataSet) {
        TDataSet* old = FDataSet;
        // Cleared before the calls on the old dataset, so anything that calls back into this
        // source sees it as detached.
        FDataSet = nullptr;
        old->RemoveDataSource(this);
        old->RemoveFreeNotification(this);
    }
    FDataSet = dataSet;
    if (dataSet) {
        dataSet->FreeNotification(this);
        dataSet->AddDataSource(this);
    }
    UpdateState();
    // The links leave whatever reopening the old dataset was in.
    ReopenEnded();
}

void TDataSource::ReopenEnded() {
    // Indexing with a fresh size() holds no iterator across the callback, which may add links and
    // reallocate the vector.
    for (size_t i = 0; i < FLinks.size(); ++i) FLinks[i]->ReopenEnded();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FDataSet) SetDataSet(nullptr);
}

void TDataSource::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    UpdateState();
}

void TDataSource::Edit() {
    // FDataSet needs no test of its own: UpdateState gives dsInactive when the source is disabled
    // or has no dataset, so dsBrowse implies one.
    if (FAutoEdit && FState == dsBrowse) FDataSet->Edit();
}

// True for a dataset anywhere up the master chain. If this source shows D1, and D1 follows a
// source on D2, it is linked to both. Meeting a source twice ends the search with false.
bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const {
    std::vector<const TDataSource*> seen;
    for (const TDataSource* source = this; source && source->FDataSet;
         source = source->FDataSet->GetDataSource()) {
        if (source->FDataSet == dataSet) return true;
        if (std::find(seen.begin(), seen.end(), source) != seen.end()) return false;
        seen.push_back(source);
    }
    return false;
}

void TDataSource::AddLink(TDataLink* link) {
    FLinks.push_back(link);
    link->FDataSource = this;
    // The dataset recounts its buffers before the link can turn active, because activation places
    // the link's window over the buffered records.
    if (FDataSet) FDataSet->UpdateBufferCount();
    link->UpdateState();
}

// The link's active flag is left alone here; SetDataSource calls UpdateState itself afterwards.
void TDataSource::RemoveLink(TDataLink* link) {
    auto it = std::find(FLinks.begin(), FLinks.end(), link);
    if (it != FLinks.end()) FLinks.erase(it);
    link->FDataSource = nullptr;
    if (FDataSet) FDataSet->UpdateBufferCount();
    link->ReopenEnded();
}

void TDataSource::UpdateState() {
    TDataSetState state = FEnabled && FDataSet ? FDataSet->GetState() : dsInactive;
    if (state == FState) return;
    // Stored before the links are told, since they read GetState() to work out whether they are
    // editing.
    FState = state;
    for (size_t i = 0; i < FLinks.size(); ++i) FLinks[i]->UpdateState();
    if (OnStateChange) OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
    // Handled ahead of the inactive test, because this is the event that brings an inactive source
    // to life.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (FState == dsInactive) return;
    // Links go before the source's own events, so on deUpdateRecord the controls have written
    // their values by the time OnUpdateData runs.
    for (size_t i = 0; i < FLinks.size(); ++i) FLinks[i]->DataEvent(event, info);
    switch (event) {
        case deFieldChange:
        case deRecordChange:
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange:
            if (OnDataChange)
                OnDataChange(this,
                             event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
            break;
        case deUpdateRecord:
            if (OnUpdateData) OnUpdateData(this);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// TDataLink

TDataLink::~TDataLink() {
    // The derived part is already destroyed here, so virtual calls made by RemoveLink reach
    // TDataLink's own versions.
    if (FDataSource) FDataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == FDataSource) return;
    if (FDataSource) {
        FDataSource->RemoveLink(this);
        // Makes the link pass through inactive. Between two open datasets FActive would otherwise
        // stay true and ActiveChanged would not run for the new one.
        UpdateState();
    }
    if (source) source->AddLink(this);
}

TDataSet* TDataLink::GetDataSet() const {
    return FDataSource ? FDataSource->GetDataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    UpdateState();
}

void TDataLink::SetBufferCount(int value) {
    if (value < 1) value = 1;
    if (value == FBufferCount) return;
    FBufferCount = value;
    if (TDataSet* dataSet = GetDataSet()) dataSet->UpdateBufferCount();
    if (FActive) UpdateRange();
}

int TDataLink::GetActiveRecord() const {
    TDataSet* dataSet = GetDataSet();
    // Counted from the top of the link's window: dataset record 7 with FFirstRecord 5 gives 2. An
    // inactive link also gives 0, the same as its first row.
    return FActive && dataSet ? dataSet->FActiveRecord - FFirstRecord : 0;
}

// Moves just the dataset's index and raises no event here. A row outside the dataset's buffers is
// ignored.
void TDataLink::SetActiveRecord(int value) {
    TDataSet* dataSet = GetDataSet();
    if (!FActive || !dataSet) return;
    int record = value + FFirstRecord;
    if (record >= 0 && record < static_cast<int>(dataSet->FBuffers.size()))
        dataSet->FActiveRecord = record;
}

int TDataLink::GetRecordCount() const {
    TDataSet* dataSet = GetDataSet();
    if (!FActive || !dataSet) return 0;
    // With 8 buffered records, FFirstRecord 5 and a window of 10, the result is 3.
    return std::clamp(dataSet->FRecordCount - FFirstRecord, 0, FBufferCount);
}

bool TDataLink::Edit() {
    if (FDataSource && !FReadOnly) FDataSource->Edit();
    // FEditing is not set here; it follows from the dataset's state change coming back through
    // UpdateState, so false means editing did not start.
    return FEditing;
}

void TDataLink::UpdateRecord() {
    // While set, DataEvent holds back RecordChanged, so a field written by UpdateData does not
    // make the control reload in the middle of its own update. It must be reset on an exception
    // too, or the link would stay deaf to changes.
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TDataLink::UpdateState() {
    TDataSet* dataSet = GetDataSet();
    bool active = FDataSource && FDataSource->GetEnabled() && dataSet && dataSet->GetActive();
    if (active != FActive) {
        FActive = active;
        if (active)
            UpdateRange();
        else
            FFirstRecord = 0;
        ActiveChanged();
    }
    bool editing = FActive && !FReadOnly && IsEditState(FDataSource->GetState());
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TDataLink::UpdateRange() {
    // The window keeps the active record and, where it can, shows as many
    // buffered records as it holds.
    TDataSet* dataSet = GetDataSet();
    if (!dataSet) return;
    int active = dataSet->FActiveRecord;
    // With a window of 5, active record 7 and 10 records, low is 3 and high is 5: a first record
    // of 0 becomes 3, and 8 becomes 5. The outer max in high keeps it from falling below low,
    // which std::clamp requires.
    int low = std::max(0, active - FBufferCount + 1);
    int high = std::max(low, std::min(active, std::max(0, dataSet->FRecordCount - FBufferCount)));
    FFirstRecord = std::clamp(FFirstRecord, low, high);
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
    if (!FActive) return;
    switch (event) {
        case deFieldChange:
        case deRecordChange:
            if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(info));
            break;
        case deDataSetChange:
            UpdateRange();
            DataSetChanged();
            break;
        case deDataSetScroll: {
            // info: how far the buffered records moved inside the dataset's ring.
            int shift = static_cast<int>(info);
            int oldFirst = FFirstRecord;
            FFirstRecord -= shift;
            UpdateRange();
            // Passes how far the contents of the window moved. From first record 3 with shift 1,
            // the window goes to 2 and reports 0 if it may stay there, or 1 if UpdateRange pushes
            // it back to 3.
            DataSetScrolled(FFirstRecord + shift - oldFirst);
            break;
        }
        case deLayoutChange:
            UpdateRange();
            LayoutChanged();
            break;
        case deUpdateRecord:
            UpdateRecord();
            break;
        case deCheckBrowseMode:
            CheckBrowseMode();
            break;
        case deFocusControl:
            // Here info is the address of a TField pointer, while deFieldChange carries the
            // pointer itself.
            FocusControl(*reinterpret_cast<TField**>(info));
            break;
        case deUpdateState:
            break;
    }
}

// ---------------------------------------------------------------------------
// TMasterDataLink

void TMasterDataLink::SetFieldNames(const std::string& value) {
    if (value == FFieldNames) return;
    FFieldNames = value;
    ActiveChanged();
}

// The master fields are looked up again even when the detail dataset is closed; only the events
// depend on it being open. An active master with no link fields counts as disabled.
void TMasterDataLink::ActiveChanged() {
    FFields.clear();
    if (GetActive()) {
        try {
            GetDataSet()->GetFieldList(FFields, FFieldNames);
        } catch (...) {
            // A failed lookup must not leave a partial list for RecordChanged to match against.
            FFields.clear();
            throw;
        }
    }
    if (!FDataSet->GetActive() || FDataSet->IsDestroying()) return;
    if (GetActive() && !FFields.empty()) {
        if (OnMasterChange) OnMasterChange(this);
    } else if (OnMasterDisable) {
        OnMasterDisable(this);
    }
}

// A null field means the whole record changed and passes the filter; a named field counts only if
// it is one of the link fields. Values entered in dsSetKey do not move the detail.
void TMasterDataLink::RecordChanged(TField* field) {
    if (GetDataSource()->GetState() == dsSetKey || !FDataSet->GetActive() || FFields.empty())
        return;
    if (field && std::find(FFields.begin(), FFields.end(), field) == FFields.end()) return;
    if (OnMasterChange) OnMasterChange(this);
}

void TMasterDataLink::CheckBrowseMode() {
    if (FDataSet->GetActive()) FDataSet->CheckBrowseMode();
}

// ---------------------------------------------------------------------------
// TFieldDataLink

void TFieldDataLink::SetFieldName(const std::string& name) {
    if (name == FFieldName) return;
    FFieldName = name;
    UpdateField();
}

void TFieldDataLink::UpdateField() {
    TField* field = nullptr;
    if (GetActive() && !FFieldName.empty()) field = GetDataSet()->FieldByName(FFieldName);
    // After a silent close both pointers may be null while the control still shows the old value,
    // so FClosedUnshown forces the notice.
    if (field == FField && !FClosedUnshown) return;
    FClosedUnshown = false;
    FField = field;
    EditingChanged();
    RecordChanged(nullptr);
}

bool TFieldDataLink::GetCanModify() const {
    return !GetReadOnly() && FField && FField->GetCanModify();
}

// Stricter than the base: a field that can't be modified does not put the dataset into edit state,
// and the result also reflects the field.
bool TFieldDataLink::Edit() {
    if (GetCanModify()) TDataLink::Edit();
    return FFieldEditing;
}

void TFieldDataLink::ActiveChanged() {
    // Closed to be opened again at once: the field goes, the control is
    // told at the open (or at the end of the reopening).
    if (!GetActive()) {
        TDataSet* dataSet = GetDataSet();
        if (dataSet && dataSet->Reopening()) {
            // A control bound to no field shows the same before and after:
            // it has nothing to be told at the open.
            if (!FField) return;
            FField = nullptr;
            FClosedUnshown = true;
            // With FField null, GetCanModify is false, so this ends field editing at once even
            // though the rest of the notice waits.
            EditingChanged();
            return;
        }
    }
    UpdateField();
    if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::ReopenEnded() {
    // A successful reopening has already cleared the flag through UpdateField. If it is still set,
    // the dataset stayed closed or was detached, and the control is told now. Reopening() must be
    // over by then, or ActiveChanged returns early again.
    if (FClosedUnshown) ActiveChanged();
}

void TFieldDataLink::RecordChanged(TField* field) {
    if (field && field != FField) return;
    if (OnDataChange) OnDataChange(this);
    // The control has just been reloaded from the field, so nothing is left to write back.
    FModified = false;
}

void TFieldDataLink::EditingChanged() {
    bool editing = TDataLink::GetEditing() && GetCanModify();
    if (editing == FFieldEditing) return;
    FFieldEditing = editing;
    FModified = false;
    if (OnEditingChange) OnEditingChange(this);
}

void TFieldDataLink::UpdateData() {
    // Unchanged controls write nothing. If OnUpdateData throws, FModified stays set and the value
    // is still pending.
    if (!FModified) return;
    if (FField && OnUpdateData) OnUpdateData(this);
    FModified = false;
}
