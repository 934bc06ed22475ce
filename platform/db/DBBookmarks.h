// The selected records of a multi-selecting control, held as bookmarks of
// the dataset its data link shows, in the dataset's bookmark order.
#pragma once

#include <string>
#include <vector>

#include "db/DB.h"

class TBookmarkList {
public:
    explicit TBookmarkList(TDataLink* link) : FLink(link) {}
    TBookmarkList(const TBookmarkList&) = delete;
    TBookmarkList& operator=(const TBookmarkList&) = delete;

    int GetCount() const { return static_cast<int>(FList.size()); }
    const TBookmarkStr& GetItem(int index) const { return FList.at(index); }
    void Clear();
    // Whether the dataset's current record is selected; selecting it adds its
    // bookmark, unselecting removes it.
    bool GetCurrentRowSelected() const;
    void SetCurrentRowSelected(bool value);
    // True when the bookmark is selected; index is its position, or where it
    // would go.
    bool Find(const TBookmarkStr& bookmark, int& index) const;
    int IndexOf(const TBookmarkStr& bookmark) const;
    // The dataset's comparison of two bookmarks (-1, 0, 1).
    int Compare(const TBookmarkStr& a, const TBookmarkStr& b) const;
    // Deletes every selected record the dataset finds, controls disabled;
    // the bookmarks it does not find are passed over and kept.
    void Delete();
    // Drops the bookmarks the dataset no longer knows; answers whether any went.
    bool Refresh();
    // The link became active or inactive: an inactive link has no selection.
    void LinkActive(bool value);

    TNotifyEvent OnChange;

private:
    TDataSet* DataSet() const;
    void Changed();
    TDataLink* FLink;
    std::vector<TBookmarkStr> FList;
};
