/*
 * Lends the bar's hint colour to the application while the mouse is inside, and gives the whole
 * bar to one hint text on request. A hint action arrives in ExecuteAction, which passes its text
 * to ExecuteHint, and that enters or leaves hint mode. The colour swap and hint mode each have a
 * flag, so a repeated call changes nothing.
 */
#include "ScStatusBar.h"

#include "gui/ActnList.h"

#include "gui/Forms.h"

TScStatusBar::TScStatusBar(TComponent* Owner) : TScExStatusBar(Owner) {
    ControlStyle.Include(TControlStyleFlag::csAcceptsControls);
}

void TScStatusBar::MouseEnter(TControl* Control) {
    // A second enter without a leave would otherwise save the bar's own colour as the one to
    // restore.
    if (IsDesigning() || FHintColorSwapped) return;
    FSavedHintColor = Application->GetHintColor();
    Application->SetHintColor(HintColor);
    FHintColorSwapped = true;
    TScExStatusBar::MouseEnter(Control);
}

void TScStatusBar::MouseLeave(TControl* Control) {
    if (!FHintColorSwapped) return;
    FHintColorSwapped = false;
    Application->SetHintColor(FSavedHintColor);
    TScExStatusBar::MouseLeave(Control);
}

void TScStatusBar::ParentColorChanged() {
    TScExStatusBar::ParentColorChanged();
    if (OnParentColorChange) OnParentColorChange(this);
}

void TScStatusBar::Resized() {
    Realign();
    Invalidate();
}

bool TScStatusBar::ExecuteAction(TBasicAction* Action) {
    if (auto* hint = dynamic_cast<THintAction*>(Action); hint && ExecuteHint(hint->GetHint())) return true;
    LeaveHintMode();
    return TScExStatusBar::ExecuteAction(Action);
}

bool TScStatusBar::ExecuteHint(const std::string& Hint) {
    if (AutoHint && !DoHint()) {
        const std::string text = Trim(Hint);
        if (text.empty()) {
            LeaveHintMode();
        } else {
            EnterHintMode();
            // SB_SETPARTS takes the right edge of each part; -1 stretches the single part to the
            // bar's end.
            const int32_t whole = -1;
            Perform(SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&whole));
            Perform(SB_SETTEXT, SBT_NOBORDERS, reinterpret_cast<LPARAM>(text.c_str()));
        }
        return true;
    }
    LeaveHintMode();
    return false;
}

void TScStatusBar::EnterHintMode() {
    if (FHintMode) return;
    // Stays open until LeaveHintMode calls EndUpdate; FHintMode keeps the two calls in pairs.
    GetPanels()->BeginUpdate();
    FHiddenControls.clear();
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        if (child->GetVisible()) {
            // Children already hidden are not recorded, so leaving hint mode does not reveal them.
            FHiddenControls.push_back(child);
            child->SetVisible(false);
        }
    }
    FHintMode = true;
}

void TScStatusBar::LeaveHintMode() {
    if (!FHintMode) return;
    GetPanels()->EndUpdate();
    for (TControl* child : FHiddenControls) child->SetVisible(true);
    FHiddenControls.clear();
    FHintMode = false;
}

void TScStatusBar::ChildListChanged(TControl* Control, bool Inserting) {
    TScExStatusBar::ChildListChanged(Control, Inserting);
    // A child that leaves the bar (or is freed) is no longer ours to show.
    if (!Inserting) std::erase(FHiddenControls, Control);
}
