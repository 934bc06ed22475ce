// The list view: sorts by a click on a column header (a second click on the
// same column reverses the order), copies the shown rows to the clipboard as
// tab-separated text with Ctrl+C, stores the display order and widths of its
// columns in ColumnsOrder ("0=70,1=367"), and swaps the application's hint
// colour while the mouse is over it.
#pragma once

#include <string>
#include <vector>

#include "ScExComCtrls.h"
#include "ScTypes.h"

class TScListView;

// An item of TScListView: it remembers the view's pop-up menu of the moment
// it was made. The reference is cleared when that menu is freed; nothing in
// the view shows it.
class TScListItem : public TListItem {
public:
    using TListItem::TListItem;
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

private:
    friend class TScListView;
    TPopupMenu* FPopupMenu = nullptr;
};

class TScListView : public TScExListView {
public:
    explicit TScListView(TComponent* Owner);
    ~TScListView() override;

    bool AutoClipboardCopy = true;
    TColor HintColor = clInfoBk;
    TNotifyEvent OnParentColorChange;
    bool SortOnClick = true;
    TScOnProgress OnSaveProgress;
    TScOnProgress OnLoadProgress;
    TScListViewColumnSortEvent OnAutoSort;
    TScSortMethod SortMethod = TScSortMethod::smAutomatic;
    TNotifyEvent OnHorizontalScroll;
    TNotifyEvent OnVerticalScroll;

    // "position=width" entries: for each display position the index of the
    // column shown there and the width of column k (k = the position).
    std::string GetColumnsOrder();
    void SetColumnsOrder(const std::string& Value);
    int GetLastSortedColumn() const { return FLastSortedColumn; }
    // Images for the column headers in report view (each column's
    // ImageIndex); referenced, forgotten when freed.
    TCustomImageList* GetHeaderImages() const { return FHeaderImages; }
    void SetHeaderImages(TCustomImageList* Value);
    void SetSmallImages(TCustomImageList* Value);

    // The comparisons of a header-click sort (items without the column's
    // sub-item come first).
    int CompareItemsAscending(TListItem* Item1, TListItem* Item2, int Column);
    int CompareItemsDescending(TListItem* Item1, TListItem* Item2, int Column) {
        return -CompareItemsAscending(Item1, Item2, Column);
    }

    void MouseEnter(TControl* Control) override;
    void MouseLeave(TControl* Control) override;
    void ParentColorChanged() override;
    void DispatchHandlers(TMessage& Message) override;
    // The items keep the menu they hold although the view takes another.
    void SetPopupMenu(TPopupMenu* Value) override;

protected:
    void ColClick(TListColumn* Column) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void InitWidget() override;
    void Loaded() override;
    void Notification(TComponent* Component, TOperation Operation) override;
    // A TScListItem holding the view's current pop-up menu.
    TListItem* NewListItem() override;
    void UpdateHeaderImages();

private:
    std::vector<int> NativeColumnOrder();
    void ApplyColumnOrder(const std::vector<int>& order);
    void CopyToClipboard();
    TColor FSavedHintColor = clInfoBk;
    int FLastSortedColumn = -1;
    TCustomImageList* FHeaderImages = nullptr;
    // The order set while the view had no window yet.
    std::vector<int> FPendingOrder;
};

// True when A sorts after B under Method; blank texts sort first. The date,
// time and currency methods raise the conversion error on a text that does
// not convert.
bool IsGreaterBySortMethod(const std::string& A, const std::string& B, TScSortMethod Method);
// The length of the number that starts S ("12.5 kg" -> 4, "-5" -> 0).
int NumericPrefixLength(const std::string& S);
