// The bookmark list of multi-selecting controls.
#include "db/DBBookmarks.h"

TDataSet* TBookmarkList::DataSet() const {
    return FLink && FLink->GetActive() ? FLink->GetDataSet() : nullptr;
}

void TBookmarkList::Changed() {
    if (OnChange) OnChange(nullptr);
}

void TBookmarkList::Clear() {
    if (FList.empty()) return;
    FList.clear();
    Changed();
}

int TBookmarkList::Compare(const TBookmarkStr& a, const TBookmarkStr& b) const {
    TDataSet* dataSet = DataSet();
    return dataSet ? dataSet->CompareBookmarks(a, b) : 0;
}

bool TBookmarkList::Find(const TBookmarkStr& bookmark, int& index) const {
    TDataSet* dataSet = DataSet();
    int low = 0;
    int high = GetCount() - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        // A row gone from the dataset has no place in its order: the search
        // looks at the next entry that has one.
        int probe = middle;
        while (dataSet && probe <= high && !dataSet->BookmarkValid(FList[probe])) ++probe;
        if (probe > high) {
            high = middle - 1;
            continue;
        }
        int order = Compare(FList[probe], bookmark);
        if (order == 0) {
            index = probe;
            return true;
        }
        if (order < 0)
            low = probe + 1;
        else
            high = middle - 1;
    }
    index = low;
    return false;
}

int TBookmarkList::IndexOf(const TBookmarkStr& bookmark) const {
    int index = 0;
    return Find(bookmark, index) ? index : -1;
}

bool TBookmarkList::GetCurrentRowSelected() const {
    TDataSet* dataSet = DataSet();
    if (!dataSet) return false;
    TBookmarkStr current = dataSet->GetBookmark();
    return !current.empty() && IndexOf(current) >= 0;
}

void TBookmarkList::SetCurrentRowSelected(bool value) {
    TDataSet* dataSet = DataSet();
    if (!dataSet) return;
    TBookmarkStr current = dataSet->GetBookmark();
    if (current.empty()) return;
    int index = 0;
    if (Find(current, index) == value) return;
    if (value)
        FList.insert(FList.begin() + index, current);
    else
        FList.erase(FList.begin() + index);
    Changed();
}

void TBookmarkList::Delete() {
    TDataSet* dataSet = DataSet();
    if (!dataSet || FList.empty()) return;
    dataSet->DisableControls();
    try {
        // A row the dataset does not find is passed over and stays in the
        // list: one gone since it was selected (Refresh drops it), or one
        // the filter hides, selected still when it shows again.
        for (int i = GetCount() - 1; i >= 0; --i) {
            if (!dataSet->BookmarkValid(FList[i])) continue;
            dataSet->GotoBookmark(FList[i]);
            dataSet->Delete();
            FList.erase(FList.begin() + i);
        }
    } catch (...) {
        dataSet->EnableControls();
        Changed();
        throw;
    }
    dataSet->EnableControls();
    Changed();
}

bool TBookmarkList::Refresh() {
    TDataSet* dataSet = DataSet();
    bool removed = false;
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (dataSet && dataSet->BookmarkValid(FList[i])) continue;
        FList.erase(FList.begin() + i);
        removed = true;
    }
    if (removed) Changed();
    return removed;
}

void TBookmarkList::LinkActive(bool value) {
    if (!value) Clear();
}
