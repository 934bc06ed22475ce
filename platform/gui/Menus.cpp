/*
 * Keeps menus as a tree of items and mirrors it in Qt actions and sub-menus, which are made when
 * first needed and then kept in step. Every item has a 16-bit command number in a shared table of
 * living items, so a message that arrives late can be checked against the table before an item is
 * used. Property changes go to the item's action; changes to a list rebuild its Qt sub-menu, and
 * at the root also tell the menu. A pick in a menu bar runs Click at once, while a popup notes the
 * pick and posts it as a command after closing.
 */
#include "gui/Menus.h"

#include <algorithm>
#include <unordered_map>

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "gui/DialogSeam.h"
#include "gui/Forms.h"
#include "gui/Messaging.h"
#include "gui/QtSupport.h"

// The key takes the low byte and each modifier adds its own flag, so Ctrl+S is 0x53 with scCtrl.
// Higher bits of key are dropped.
TShortCut ShortCut(WORD key, TShiftState shift) {
    TShortCut result = static_cast<TShortCut>(key & 0xFF);
    if (shift.Contains(TShiftStateFlag::ssShift)) result |= scShift;
    if (shift.Contains(TShiftStateFlag::ssCtrl)) result |= scCtrl;
    if (shift.Contains(TShiftStateFlag::ssAlt)) result |= scAlt;
    return result;
}

// A single ampersand goes and a double one becomes one: "&Save && Exit" gives "Save & Exit". One
// at the very end is dropped too.
std::string StripHotkey(const std::string& caption) {
    std::string result;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') result += '&';
            else continue;
            ++i;
            continue;
        }
        result += caption[i];
    }
    return result;
}

namespace {

QKeySequence ToKeySequence(TShortCut shortCut) {
    // An empty sequence takes away a shortcut that the action had before.
    if (shortCut == 0) return {};
    int key = QtKeyFromVirtualKey(static_cast<uint16_t>(shortCut & 0xFF));
    if (shortCut & scShift) key |= Qt::SHIFT;
    if (shortCut & scCtrl) key |= Qt::CTRL;
    if (shortCut & scAlt) key |= Qt::ALT;
    return QKeySequence(key);
}

// Command numbers of the living items.
std::unordered_map<WORD, TMenuItem*>& Commands() {
    // A static inside the function exists from the first call on, however early an item is made.
    static std::unordered_map<WORD, TMenuItem*> commands;
    return commands;
}

// Numbers count up and wrap past 0xFFFF, skipping 0 and those in use. The size test comes first
// because with all 65535 taken the search would never end. A freed number comes round again only
// after the count wraps, so a late command is unlikely to meet a newer item.
WORD NewCommand(TMenuItem* item) {
    static WORD next = 0;
    auto& commands = Commands();
    if (commands.size() >= 0xFFFF) throw EInvalidOperation("Itens de menu demais");
    do {
        ++next;
    } while (next == 0 || commands.count(next));
    commands[next] = item;
    return next;
}

// While a popup menu runs on Qt, the item the user picked is noted here
// instead of being clicked.
TMenuItem** gTrackedChoice = nullptr;

// The window that popup menus send their messages to.
class TPopupList : public TWindowTarget {
public:
    TPopupList() : Handle(RegisterWindowTarget(this)) {}
    void HandleWindowMessage(TMessage& m) override {
        if (m.Msg == WM_COMMAND) {
            // Looked up by number, so a command for an item deleted since the posting finds
            // nothing and is dropped.
            if (TMenuItem* item = TMenuItem::FindByCommand(LOWORD(m.WParam))) {
                if (TMenu* menu = item->GetParentMenu()) menu->DispatchCommand(item->GetCommand());
            }
        } else if (m.Msg == WM_INITMENUPOPUP) {
            // The pointer may be stale, so it is only compared with the living items' addresses
            // until Alive accepts it. Alive also requires a parent menu, which the next call
            // relies on.
            auto* item = reinterpret_cast<TMenuItem*>(m.WParam);
            if (item && Alive(item)) item->GetParentMenu()->DispatchPopup(item);
        }
    }
    // The item is still one of the living items (it may have gone between
    // the sending and the handling).
    static bool Alive(TMenuItem* item) {
        for (const auto& entry : Commands())
            if (entry.second == item) return item->GetParentMenu() != nullptr;
        return false;
    }
    HWND Handle;
};

// Where WM_INITMENUPOPUP of an item's sub-menu goes: the form of a main
// menu, the popup list window otherwise.
HWND PopupTarget(TMenuItem* item) {
    // A main menu that has no window yet falls through to the popup list window.
    if (auto* main = dynamic_cast<TMainMenu*>(item->GetParentMenu())) {
        if (TCustomForm* form = main->GetWindow()) return form->GetHandle();
    }
    return PopupListWindow();
}

}  // namespace

HWND PopupListWindow() {
    // Made at the first call and kept for the rest of the program, so messages still waiting in
    // the queue have a target.
    static TPopupList* list = new TPopupList;
    return list->Handle;
}

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), FCommand(NewCommand(this)) {}

// The item takes its action's caption, state, hint and shortcut.
class TMenuItem::TMenuActionLink : public TActionLink {
public:
    // Values go through the item's setters where they have to reach the Qt action; the hint and
    // the image index are plain fields.
    explicit TMenuActionLink(TMenuItem* item) : TActionLink(item), Item(item) {}

protected:
    void SetCaption(const std::string& value) override { Item->SetCaption(value); }
    void SetChecked(bool value) override { Item->SetChecked(value); }
    void SetEnabled(bool value) override { Item->SetEnabled(value); }
    void SetHint(const std::string& value) override { Item->Hint = value; }
    void SetVisible(bool value) override { Item->SetVisible(value); }
    void SetImageIndex(int value) override { Item->ImageIndex = value; }
    void SetShortCut(uint16_t value) override { Item->SetShortCut(value); }

private:
    TMenuItem* Item;
};

// The number leaves the table first, so that messages stop finding the item. The parent then
// rebuilds its sub-menu while this item's action still exists, and the children go before the
// sub-menu that shows their actions.
TMenuItem::~TMenuItem() {
    delete FActionLink;
    Commands().erase(FCommand);
    if (FParent) FParent->Remove(this);
    Clear();
    delete FSubMenu;
    delete FAction;
}

// Makes the Qt action at the first call, with all properties set so far; until then the setters
// change only the item's fields. The item owns the action, which has no Qt parent.
QAction* TMenuItem::Action() {
    if (!FAction) {
        EnsureQtApplication();
        FAction = new QAction;
        QObject::connect(FAction, &QAction::triggered, [this] {
            GuardedCall(this, [this] {
                // The check mark follows Checked, not the click.
                FAction->setChecked(FChecked);
                if (gTrackedChoice) *gTrackedChoice = this;
                else Click();
            });
        });
        UpdateAction();
        if (!FItems.empty()) FAction->setMenu(SubMenu());
    }
    return FAction;
}

QMenu* TMenuItem::SubMenu() {
    if (!FSubMenu) {
        EnsureQtApplication();
        FSubMenu = new QMenu;
        // A sub-menu opening inside a menu: WM_INITMENUPOPUP first (a popup
        // menu's own list gets it from Popup).
        QObject::connect(FSubMenu, &QMenu::aboutToShow, [this] {
            GuardedCall(this, [this] {
                if (FParent) SendWindowMessage(PopupTarget(this), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(this), 0);
            });
        });
        // Needs FSubMenu to be set already. Asking each child for its action makes that child's
        // own sub-menu in turn, so the whole branch gets built.
        RebuildSubMenu();
        if (FAction) FAction->setMenu(FSubMenu);
    }
    return FSubMenu;
}

void TMenuItem::UpdateAction() {
    if (!FAction) return;
    // A separator with text draws as a titled section: a line keeps none.
    FAction->setText(IsLine() ? QString() : ToQString(FCaption));
    FAction->setSeparator(IsLine());
    FAction->setEnabled(FEnabled);
    FAction->setVisible(FVisible);
    // An item that is neither checked nor a radio item is not checkable, so Qt does not toggle it
    // on a click.
    FAction->setCheckable(FChecked || FRadioItem);
    FAction->setChecked(FChecked);
    FAction->setShortcut(ToKeySequence(FShortCut));
    QFont font = FAction->font();
    font.setBold(FDefault);
    FAction->setFont(font);
}

// Clears the Qt menu and fills it again in the order of FItems. The actions belong to the items,
// so clearing does not delete them.
void TMenuItem::RebuildSubMenu() {
    if (!FSubMenu) return;
    FSubMenu->clear();
    QAction* defaultAction = nullptr;
    for (TMenuItem* item : FItems) {
        FSubMenu->addAction(item->Action());
        if (item->FDefault) defaultAction = item->Action();
    }
    FSubMenu->setDefaultAction(defaultAction);
}

// The last child's leaving takes the sub-menu off the action, so the item becomes an ordinary one
// again. With children, a sub-menu is made only if this item already has something on the Qt side.
void TMenuItem::StructureChanged() {
    if (FItems.empty()) {
        if (FAction) FAction->setMenu(nullptr);
    } else if (FAction || FSubMenu) {
        SubMenu();
        if (FAction) FAction->setMenu(FSubMenu);
    }
    RebuildSubMenu();
    // Just the root tells the menu, because a menu bar shows the root's own items; deeper changes
    // are covered by the rebuilt sub-menu.
    if (!FParent) {
        if (TMenu* menu = GetParentMenu()) menu->MenuChanged();
    }
}

void TMenuItem::SetCaption(const std::string& value) {
    if (value == FCaption) return;
    FCaption = value;
    UpdateAction();
}

void TMenuItem::SetChecked(bool value) {
    if (value == FChecked) return;
    // Stored before the siblings are cleared. Their calls pass false, so they do not go round the
    // group again.
    FChecked = value;
    // A checked radio item unchecks the others of its group.
    if (value && FRadioItem && FParent) {
        for (TMenuItem* sibling : FParent->FItems)
            if (sibling != this && sibling->FRadioItem && sibling->GroupIndex == GroupIndex)
                sibling->SetChecked(false);
    }
    UpdateAction();
}

// The action follows every other property already: only this one changes.
void TMenuItem::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    if (FAction) FAction->setEnabled(value);
}

void TMenuItem::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    if (FAction) FAction->setVisible(value);
}

void TMenuItem::SetDefault(bool value) {
    if (value == FDefault) return;
    // One default item per menu.
    if (value && FParent) {
        for (TMenuItem* sibling : FParent->FItems)
            if (sibling != this && sibling->FDefault) {
                sibling->FDefault = false;
                sibling->UpdateAction();
            }
    }
    FDefault = value;
    UpdateAction();
    // UpdateAction only makes the text bold; the Qt menu keeps a default action of its own, which
    // is set or cleared here.
    if (FParent && FParent->FSubMenu)
        FParent->FSubMenu->setDefaultAction(value ? Action() : nullptr);
}

void TMenuItem::SetRadioItem(bool value) {
    if (value == FRadioItem) return;
    FRadioItem = value;
    UpdateAction();
}

void TMenuItem::SetShortCut(TShortCut value) {
    if (value == FShortCut) return;
    FShortCut = value;
    UpdateAction();
}

void TMenuItem::Add(TMenuItem* item) { Insert(GetCount(), item); }

// The item must have no parent yet; to move it, take it out first. The index is limited to the
// list, so -1 puts it in front. From here on Clear or the destructor of this item deletes it.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    if (item->FParent) throw EInvalidOperation("O item de menu já está em outro menu");
    index = std::clamp(index, 0, GetCount());
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
    StructureChanged();
}

// Takes the item off the list without destroying it, unlike Clear; the caller then has to see to
// its lifetime.
void TMenuItem::Delete(int index) {
    if (index < 0 || index >= GetCount()) throw EListError(Format("Índice do menu fora dos limites (%d)", index));
    TMenuItem* item = FItems[static_cast<size_t>(index)];
    FItems.erase(FItems.begin() + index);
    item->FParent = nullptr;
    StructureChanged();
}

void TMenuItem::Remove(TMenuItem* item) {
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
}

// Each deleted child removes itself through its destructor, which shortens FItems and so ends the
// loop.
void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

int TMenuItem::GetMenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

// The parent is kept aside because Delete resets FParent. The new index counts in the list without
// the item: moving A to 2 in A, B, C gives B, C, A.
void TMenuItem::SetMenuIndex(int value) {
    if (!FParent) return;
    TMenuItem* parent = FParent;
    parent->Delete(GetMenuIndex());
    parent->Insert(value, this);
}

// Climbs to the root, where TMenu's constructor has set FMenu; for a branch that is not in a menu
// the answer is null.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* item = this;
    while (item->FParent) item = item->FParent;
    return item->FMenu;
}

// Searches the direct children only, ignoring ampersands and case, so "file" finds "&File".
TMenuItem* TMenuItem::Find(const std::string& caption) const {
    const std::string wanted = StripHotkey(caption);
    for (TMenuItem* item : FItems)
        if (AnsiSameText(StripHotkey(item->FCaption), wanted)) return item;
    return nullptr;
}

TMenuItem* TMenuItem::FindByCommand(WORD command) {
    auto it = Commands().find(command);
    return it == Commands().end() ? nullptr : it->second;
}

// An item with children only opens them and a line does nothing. Otherwise the item and all its
// ancestors, root included, must be enabled and visible.
bool TMenuItem::IsSelectable() const {
    if (!FItems.empty() || IsLine()) return false;
    for (const TMenuItem* item = this; item; item = item->FParent)
        if (!item->FEnabled || !item->FVisible) return false;
    return true;
}

// An OnClick handler takes the place of the action: the link runs only when there is none.
void TMenuItem::Click() {
    if (!FEnabled) return;
    if (OnClick) OnClick(this);
    else if (FActionLink) FActionLink->Execute(this);
}

TBasicAction* TMenuItem::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

void TMenuItem::SetAction(TBasicAction* value) {
    // Taking the action away leaves the caption, state and shortcut it last gave.
    if (!value) {
        delete FActionLink;
        FActionLink = nullptr;
        return;
    }
    if (!FActionLink) FActionLink = new TMenuActionLink(this);
    FActionLink->SetAction(value);
}

void TMenuItem::InitiateActions() {
    // Walks a copy, so an update that adds or reorders items does not upset the loop.
    for (TMenuItem* item : std::vector<TMenuItem*>(FItems))
        if (item->FActionLink) item->FActionLink->Update();
}

// ---------------------------------------------------------------------------
// Menus

TMenu::TMenu(TComponent* owner) : TComponent(owner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

// Deleting the root takes the whole tree with it, through each item's Clear.
TMenu::~TMenu() { delete FItems; }

// Walks the tree with a stack, so among siblings with the same shortcut the last one wins. The
// root never matches, and neither does a shortcut of 0. Disabled items are found as well.
TMenuItem* TMenu::FindItemByShortCut(TShortCut shortCut) const {
    std::vector<TMenuItem*> pending{FItems};
    while (!pending.empty()) {
        TMenuItem* item = pending.back();
        pending.pop_back();
        if (item != FItems && item->GetShortCut() == shortCut && shortCut != 0) return item;
        for (int i = 0; i < item->GetCount(); ++i) pending.push_back(item->GetItem(i));
    }
    return nullptr;
}

bool TMenu::DispatchCommand(WORD command) {
    TMenuItem* item = TMenuItem::FindByCommand(command);
    if (!item || item->GetParentMenu() != this) return false;
    item->Click();
    return true;
}

// The children's actions refresh first and the item's own handler runs after them, so the handler
// has the last word on what the opening menu shows.
bool TMenu::DispatchPopup(TMenuItem* item) {
    if (!item || item->GetParentMenu() != this) return false;
    item->InitiateActions();
    item->Click();
    return true;
}

void TMainMenu::BuildMenuBar(QMenuBar* bar) {
    bar->clear();
    TMenuItem* root = GetItems();
    for (int i = 0; i < root->GetCount(); ++i) bar->addAction(root->GetItem(i)->Action());
}

void TMainMenu::MenuChanged() {
    if (FWindow) FWindow->MenuChanged();
}

void TPopupMenu::Popup(int x, int y) {
    FPopupPoint = {x, y};
    // The menu takes the mouse: whoever held it is told.
    CancelMouseCapture();
    // Handlers get their turn here and in the message below, before the Qt menu is measured, so
    // items they add or hide count in its size and place.
    DoPopup();
    TMenuItem* root = GetItems();
    SendWindowMessage(PopupListWindow(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(root), 0);
    QMenu* menu = root->SubMenu();
    QPoint at(x, y);
    const QSize size = menu->sizeHint();
    // With x at 500 and a menu 120 wide, right alignment starts it at 380 and centring at 440.
    if (Alignment == TPopupAlignment::paRight) at.rx() -= size.width();
    else if (Alignment == TPopupAlignment::paCenter) at.rx() -= size.width() / 2;

    TMenuItem* chosen = nullptr;
    // The responder may answer the popup itself and fill in chosen; the Qt menu runs only when it
    // declines.
    if (!GetDialogResponder()->PopupMenu(TPopupRequest{this, {at.x(), at.y()}}, chosen)) {
        // A popup can open while another is running, so the outer one's pointer is put back on
        // leaving, even by an exception.
        TMenuItem** outer = gTrackedChoice;
        gTrackedChoice = &chosen;
        struct TRestore {
            TMenuItem** Outer;
            ~TRestore() { gTrackedChoice = Outer; }
        } restore{outer};
        menu->exec(at);
    }
    // The command comes as the platform sends it: posted once the menu is
    // closed, for an item the user could choose.
    if (chosen && chosen->GetParentMenu() == this && chosen->IsSelectable())
        PostWindowMessage(PopupListWindow(), WM_COMMAND, chosen->GetCommand(), 0);
}
