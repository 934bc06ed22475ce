// The common controls: page controls and their sheets, progress bars, date
// pickers, status bars with panels, and list views in report style.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/ImgList.h"
#include "gui/StdCtrls.h"

class QTreeWidgetItem;
class TPageControl;

// ---------------------------------------------------------------------------
// Page controls

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    TPageControl* GetPageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* value);
    int GetPageIndex() const;
    void SetPageIndex(int value);
    // The sheet's index among the visible tabs (-1 when its tab is hidden).
    int GetTabIndex() const;
    bool GetTabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value);
    int ImageIndex = -1;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    friend class TPageControl;
    bool PaintsItself() const override { return true; }
    void CMTextChanged(TMessage& message) override;
    void CMVisibleChanged(TMessage& message) override;

private:
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* owner);
    int GetPageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* GetPage(int index) const { return FPages.at(static_cast<size_t>(index)); }
    TTabSheet* GetActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet* page);
    int GetActivePageIndex() const;
    void SetActivePageIndex(int value);
    // The index of the active tab among the visible ones.
    int GetTabIndex() const;
    void SetTabIndex(int value);
    TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
    void SelectNextPage(bool goForward);
    // Where the sheets sit.
    TRect GetDisplayRect() const;

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

protected:
    friend class TTabSheet;
    virtual bool CanChange();
    virtual void Change();
    QWidget* CreateWidget() override;
    void InitWidget() override;
    bool PaintsItself() const override { return true; }
    void PaintWindow(HDC dc) override;
    void AlignControls(TControl* control, TRect& rect) override;
    void InsertControl(TControl* control) override;
    void RemoveControl(TControl* control) override;
    void Dispatch(TMessage& message) override;

private:
    void ChangeActivePage(TTabSheet* page);
    void UpdateTabs();
    void TabClicked(int index);
    int TabBarHeight() const;
    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
    QWidget* FTabBar = nullptr;
    bool FUpdatingTabs = false;
};

// ---------------------------------------------------------------------------
// Progress bars

enum class TProgressBarOrientation : uint8_t { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);
    int GetMin() const { return FMin; }
    void SetMin(int value);
    int GetMax() const { return FMax; }
    void SetMax(int value);
    int GetPosition() const { return FPosition; }
    void SetPosition(int value);
    int Step = 10;
    void StepIt() { StepBy(Step); }
    // A step past either end stops there, also one past the ends of int.
    void StepBy(int delta);
    TProgressBarOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TProgressBarOrientation value);

protected:
    QWidget* CreateWidget() override;
    void InitWidget() override;

private:
    void Apply();
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    TProgressBarOrientation FOrientation = TProgressBarOrientation::pbHorizontal;
};

// ---------------------------------------------------------------------------
// Date pickers

enum class TDateTimeKind : uint8_t { dtkDate, dtkTime };
enum class TDTDateFormat : uint8_t { dfShort, dfLong };
enum class TDTDateMode : uint8_t { dmComboBox, dmUpDown };

class TDateTimePicker : public TWinControl {
public:
    explicit TDateTimePicker(TComponent* owner);
    TDateTime GetDateTime() const { return FDateTime; }
    void SetDateTime(TDateTime value);
    TDateTime GetDate() const;
    void SetDate(TDateTime value);
    TDateTime GetTime() const;
    void SetTime(TDateTime value);
    TDateTimeKind GetKind() const { return FKind; }
    void SetKind(TDateTimeKind value);
    TDTDateFormat GetDateFormat() const { return FDateFormat; }
    void SetDateFormat(TDTDateFormat value);
    TDTDateMode GetDateMode() const { return FDateMode; }
    void SetDateMode(TDTDateMode value);
    // Whether the picker shows the moment as it is: its days run from
    // 1 January 100 to 31 December 9999, and it would show another day for
    // one outside them.
    static bool Shows(TDateTime value);
    TNotifyEvent OnChange;

protected:
    virtual void Change();
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void ApplyWidgetColors() override;
    LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

private:
    void ApplyFormat();
    TDateTime FDateTime;
    TDateTimeKind FKind = TDateTimeKind::dtkDate;
    TDTDateFormat FDateFormat = TDTDateFormat::dfShort;
    TDTDateMode FDateMode = TDTDateMode::dmComboBox;
};

// Qt's form of the platform's date and time pictures ("dd/mm/yyyy").
std::string ToQtDateTimeFormat(const std::string& picture);

// ---------------------------------------------------------------------------
// Status bars

class TStatusBar;

enum class TStatusPanelStyle : uint8_t { psText, psOwnerDraw };
enum class TStatusPanelBevel : uint8_t { pbNone, pbLowered, pbRaised };

class TStatusPanel : public TCollectionItem {
public:
    explicit TStatusPanel(TCollection* collection);
    const std::string& GetText() const { return FText; }
    void SetText(const std::string& value);
    int GetWidth() const { return FWidth; }
    void SetWidth(int value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TStatusPanelBevel GetBevel() const { return FBevel; }
    void SetBevel(TStatusPanelBevel value);
    TStatusPanelStyle GetStyle() const { return FStyle; }
    void SetStyle(TStatusPanelStyle value);
    std::string GetDisplayName() const override { return FText; }

private:
    std::string FText;
    int FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
    TStatusPanelBevel FBevel = TStatusPanelBevel::pbLowered;
    TStatusPanelStyle FStyle = TStatusPanelStyle::psText;
};

class TStatusPanels : public TCollection {
public:
    explicit TStatusPanels(TStatusBar* statusBar);
    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
    TStatusPanel* GetItem(int index) const { return static_cast<TStatusPanel*>(TCollection::GetItem(index)); }
    TStatusBar* GetStatusBar() const { return FStatusBar; }

protected:
    void Update(TCollectionItem* item) override;

private:
    TStatusBar* FStatusBar;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

// A status bar: its panels become the native bar's parts (SB_SETPARTS) and
// their texts (SB_SETTEXT, with a tab before centred text and two before
// right-aligned text); the bar draws the parts it was given.
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* owner);
    ~TStatusBar() override;
    TStatusPanels* GetPanels() const { return FPanels; }
    bool GetSimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool value);
    const std::string& GetSimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::string& value);
    bool GetSizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool value);
    TCanvas* GetCanvas() const { return FCanvas; }
    // The rectangle of a part of the native bar.
    TRect GetPartRect(int index);
    TDrawPanelEvent OnDrawPanel;
    // Shows the application's hints: in the simple text, or in the first
    // panel when the bar has panels and is not simple.
    bool AutoHint = false;
    // Takes the hint instead of showing it: OnHint set answers true.
    virtual bool DoHint();
    TNotifyEvent OnHint;
    // With AutoHint, the application's hint action shows its hint here.
    bool ExecuteAction(TBasicAction* action) override;

protected:
    friend class TStatusPanels;
    virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);
    // Sends the panels to the native bar.
    void UpdatePanels();
    bool PaintsItself() const override { return true; }
    void PaintWindow(HDC dc) override;
    void InitWidget() override;
    void DefaultHandler(TMessage& message) override;

private:
    struct TPart {
        int Right = -1;
        std::string Text;
        WPARAM Flags = 0;
    };
    TStatusPanels* FPanels;
    TCanvas* FCanvas;
    bool FSimplePanel = false;
    std::string FSimpleText;
    bool FSizeGrip = true;
    // The native bar's state.
    std::vector<TPart> FParts;
    bool FSimple = false;
    TPart FSimplePart;
};

// ---------------------------------------------------------------------------
// List views

class TCustomListView;
class TListItems;

class TListColumn : public TCollectionItem {
public:
    explicit TListColumn(TCollection* collection);
    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& value);
    int GetWidth() const;
    void SetWidth(int value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool AutoSize = false;
    int ImageIndex = -1;
    intptr_t Tag = 0;
    std::string GetDisplayName() const override { return FCaption; }

private:
    friend class TCustomListView;
    std::string FCaption;
    int FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
};

class TListColumns : public TCollection {
public:
    explicit TListColumns(TCustomListView* owner);
    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    TListColumn* GetItem(int index) const { return static_cast<TListColumn*>(TCollection::GetItem(index)); }
    TCustomListView* GetOwner() const { return FOwner; }

protected:
    void Update(TCollectionItem* item) override;

private:
    TCustomListView* FOwner;
};

enum class TItemChange : uint8_t { ctText, ctImage, ctState };

class TListItem : public TPersistent {
public:
    explicit TListItem(TListItems* owner);
    ~TListItem() override;
    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& value);
    // The texts of the columns after the first.
    TStrings* GetSubItems() const { return FSubItems; }
    void SetSubItems(TStrings* value) { FSubItems->Assign(value); }
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    int StateIndex = -1;
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool value);
    bool GetSelected() const;
    void SetSelected(bool value);
    bool GetFocused() const;
    void SetFocused(bool value);
    void* Data = nullptr;
    int GetIndex() const;
    TListItems* GetOwner() const { return FOwner; }
    TCustomListView* GetListView() const;
    // Frees the item (taking it out of its list).
    void Delete();
    void MakeVisible(bool partialOK);

private:
    friend class TListItems;
    friend class TCustomListView;
    TListItems* FOwner;
    std::string FCaption;
    TStringList* FSubItems;
    int FImageIndex = -1;
    bool FChecked = false;
    bool FSelected = false;
    QTreeWidgetItem* FNode = nullptr;
};

class TListItems : public TPersistent {
public:
    explicit TListItems(TCustomListView* owner);
    ~TListItems() override;
    TListItem* Add();
    TListItem* Insert(int index);
    // Frees the item at index.
    void Delete(int index);
    void Clear();
    int GetCount() const { return static_cast<int>(FItems.size()); }
    TListItem* GetItem(int index) const;
    TListItem* operator[](int index) const { return GetItem(index); }
    int IndexOf(const TListItem* item) const;
    void BeginUpdate();
    void EndUpdate();
    TCustomListView* GetOwner() const { return FOwner; }

private:
    friend class TListItem;
    friend class TCustomListView;
    TCustomListView* FOwner;
    std::vector<TListItem*> FItems;
    int FUpdateCount = 0;
};

enum class TViewStyle : uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };
// How a list view orders its items (named apart from the datasets' TSortType).
enum class TListSortType : uint8_t { stNone, stData, stText, stBoth };

using TLVCompareEvent = std::function<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>;
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;
using TLVDeletedEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVCustomSortProc = std::function<int(TListItem* Item1, TListItem* Item2, intptr_t Data)>;

// A list view in report style: a row per item, its caption in the first
// column and its sub-items in the others, with optional check boxes and
// small images. Check boxes change on the mouse press (and Space), before
// OnMouseDown runs.
class TCustomListView : public TWinControl {
public:
    explicit TCustomListView(TComponent* owner);
    ~TCustomListView() override;

    TListColumns* GetColumns() const { return FColumns; }
    TListItems* GetItems() const { return FItems; }
    // Only the report style is shown; the others show as reports.
    TViewStyle ViewStyle = TViewStyle::vsReport;
    bool GetCheckboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool value);
    bool GetRowSelect() const { return FRowSelect; }
    void SetRowSelect(bool value);
    bool GetMultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool ReadOnly = false;
    bool HideSelection = true;
    bool GetGridLines() const { return FGridLines; }
    void SetGridLines(bool value);
    bool GetColumnClick() const { return FColumnClick; }
    void SetColumnClick(bool value);
    bool GetShowColumnHeaders() const { return FShowColumnHeaders; }
    void SetShowColumnHeaders(bool value);
    TCustomImageList* GetSmallImages() const { return FSmallImages; }
    void SetSmallImages(TCustomImageList* value);
    TCustomImageList* LargeImages = nullptr;
    TCustomImageList* StateImages = nullptr;
    TListSortType GetSortType() const { return FSortType; }
    void SetSortType(TListSortType value);
    // Sorts by OnCompare, or by caption when it is not assigned.
    bool AlphaSort();
    bool CustomSort(const TLVCustomSortProc& compare, intptr_t data);

    TListItem* GetSelected() const;
    void SetSelected(TListItem* item);
    TListItem* GetItemFocused() const;
    void SetItemFocused(TListItem* item);
    int GetItemIndex() const;
    void SetItemIndex(int value);
    int GetSelCount() const;
    void ClearSelection();
    void SelectAll();
    // The item at a client point (null when none).
    TListItem* GetItemAt(int x, int y);
    TListItem* GetTopItem();
    TListItem* FindCaption(int startIndex, const std::string& value, bool partial, bool inclusive,
                           bool wrap) const;
    void Clear() { FItems->Clear(); }

    TLVChangeEvent OnChange;
    TLVSelectItemEvent OnSelectItem;
    TLVColumnClickEvent OnColumnClick;
    TLVCompareEvent OnCompare;
    TLVDeletedEvent OnDeletion;
    TLVDeletedEvent OnInsert;

protected:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumns;
    friend class TListColumn;
    // Makes each new item of the view (a TListItem here; a view with items
    // of its own kind answers them).
    virtual TListItem* NewListItem();
    virtual void ColClick(TListColumn* column);
    virtual void Change(TListItem* item, TItemChange change);
    virtual void Delete(TListItem* item);
    virtual void InsertItem(TListItem* item);
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void DestroyWnd() override;
    void DefaultHandler(TMessage& message) override;
    void ApplyWidgetColors() override;
    void Notification(TComponent* component, TOperation operation) override;
    LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

private:
    void ColumnsChanged();
    void ItemAdded(TListItem* item, int index);
    void ItemRemoved(TListItem* item);
    void ItemTextChanged(TListItem* item);
    void ItemCheckChanged(TListItem* item);
    void ItemImageChanged(TListItem* item);
    void SortIfNeeded();
    void Reorder();
    void UpdateNode(TListItem* item);
    void SelectionChanged();
    TListColumns* FColumns;
    TListItems* FItems;
    bool FCheckboxes = false;
    bool FRowSelect = false;
    bool FMultiSelect = false;
    bool FGridLines = false;
    bool FColumnClick = true;
    bool FShowColumnHeaders = true;
    TCustomImageList* FSmallImages = nullptr;
    TListSortType FSortType = TListSortType::stNone;
    bool FSyncing = false;
};

class TListView : public TCustomListView {
public:
    using TCustomListView::TCustomListView;
};
