// Menus: items in a tree, the main menu a form shows as its menu bar, and
// popup menus. Captions mark their access key with "&" ("&&" is an "&");
// a caption of "-" is a separator. The default item of a menu shows in bold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/Controls.h"

class QAction;
class QMenu;
class QMenuBar;
class TMenu;

// A key with Shift (0x2000), Ctrl (0x4000) and Alt (0x8000).
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(WORD key, TShiftState shift);
// The caption without its "&" marks.
std::string StripHotkey(const std::string& caption);
constexpr const char* cLineCaption = "-";

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& value);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    // The item a double click on the parent item would run, shown in bold.
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool value);
    bool GetRadioItem() const { return FRadioItem; }
    void SetRadioItem(bool value);
    uint8_t GroupIndex = 0;
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut value);
    std::string Hint;
    int ImageIndex = -1;

    int GetCount() const { return static_cast<int>(FItems.size()); }
    TMenuItem* GetItem(int index) const { return FItems.at(static_cast<size_t>(index)); }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out (without freeing it).
    void Delete(int index);
    void Remove(TMenuItem* item);
    // Frees every sub-item.
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    TMenuItem* GetParent() const { return FParent; }
    int GetMenuIndex() const;
    void SetMenuIndex(int value);
    bool IsLine() const { return FCaption == cLineCaption; }
    // The menu the item belongs to (through its parents).
    TMenu* GetParentMenu() const;
    // Finds a sub-item by its caption without "&" marks (case-insensitive).
    TMenuItem* Find(const std::string& caption) const;

    // Runs OnClick (or, without one, the item's action), as choosing the
    // item does.
    virtual void Click();
    // The action the item shows and runs (null: none).
    TBasicAction* GetAction() const;
    void SetAction(TBasicAction* value);
    // Lets the action of each sub-item update itself (a sub-menu opens).
    void InitiateActions();
    TNotifyEvent OnClick;

    // The number WM_COMMAND carries when the item is chosen (unique while
    // the item lives).
    WORD GetCommand() const { return FCommand; }
    // The item of a command number, null when none has it.
    static TMenuItem* FindByCommand(WORD command);
    // True when the user could choose the item now: an enabled, visible
    // item without sub-items under enabled, visible parents.
    bool IsSelectable() const;

    // The Qt side: the item's action, and the menu of its sub-items.
    QAction* Action();
    QMenu* SubMenu();

private:
    friend class TMenu;
    class TMenuActionLink;
    void UpdateAction();
    TMenuActionLink* FActionLink = nullptr;
    void RebuildSubMenu();
    void StructureChanged();
    std::string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    bool FDefault = false;
    bool FRadioItem = false;
    TShortCut FShortCut = 0;
    WORD FCommand = 0;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;
    std::vector<TMenuItem*> FItems;
    QAction* FAction = nullptr;
    QMenu* FSubMenu = nullptr;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;
    TMenuItem* GetItems() const { return FItems; }
    // The item of a shortcut, searched through the whole tree.
    TMenuItem* FindItemByShortCut(TShortCut shortCut) const;
    // WM_COMMAND of a chosen item: runs the click of the item of this menu
    // with that command number; false when none has it.
    bool DispatchCommand(WORD command);
    // WM_INITMENUPOPUP: the sub-menu of item (of this menu) is about to
    // show; its click runs. False when the item is not of this menu.
    bool DispatchPopup(TMenuItem* item);

protected:
    friend class TMenuItem;
    // The top-level items changed.
    virtual void MenuChanged() {}

private:
    TMenuItem* FItems;
};

class TMainMenu : public TMenu {
public:
    using TMenu::TMenu;
    // Fills a menu bar with the top-level items.
    void BuildMenuBar(QMenuBar* bar);
    // The form that shows this menu (set by the form).
    void SetWindow(TCustomForm* form) { FWindow = form; }
    TCustomForm* GetWindow() const { return FWindow; }

protected:
    void MenuChanged() override;

private:
    TCustomForm* FWindow = nullptr;
};

enum class TPopupAlignment : uint8_t { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
public:
    using TMenu::TMenu;
    bool AutoPopup = true;
    TPopupAlignment Alignment = TPopupAlignment::paLeft;
    TComponent* GetPopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* value) { FPopupComponent = value; }
    // Where the menu last opened (screen coordinates).
    TPoint GetPopupPoint() const { return FPopupPoint; }
    // Runs OnPopup, sends WM_INITMENUPOPUP to the popup list window and runs
    // the menu modally at a screen position: it returns once the menu has
    // closed. The chosen item's command is then posted (WM_COMMAND to the
    // popup list window), so its OnClick runs when the queue is next
    // handled, after Popup has returned. The dialog seam can answer the
    // menu instead of the user.
    virtual void Popup(int x, int y);
    TNotifyEvent OnPopup;

protected:
    virtual void DoPopup() {
        if (OnPopup) OnPopup(this);
    }

private:
    TComponent* FPopupComponent = nullptr;
    TPoint FPopupPoint{0, 0};
};

// The hidden window that receives the commands and WM_INITMENUPOPUP of
// popup menus; WM_COMMAND's low word is the item's command number,
// WM_INITMENUPOPUP's WParam the item whose sub-menu opens.
HWND PopupListWindow();
