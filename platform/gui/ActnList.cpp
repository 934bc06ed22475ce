/*
 * Ties one command to the controls that show it. An action keeps the links that point at it; a
 * property setter that really changes a value calls Change, which walks those links, and a
 * TActionLink hands the properties to its client before OnChange runs. A click travels the other
 * way: the link runs the action, which updates itself, stops when disabled, and is offered to its
 * action list, its own OnExecute and then the application until one takes it. Links, actions and
 * lists refer to each other by plain pointers, so the setters and destructors must unhook both
 * ends.
 */
#include "gui/ActnList.h"

#include <algorithm>

#include "gui/Forms.h"

// ---------------------------------------------------------------------------
// Links

TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

// Change runs only for a new action that is not null. Detaching therefore leaves the client
// showing its last state, and the destructor can call this with null without reaching a virtual
// call.
void TBasicActionLink::SetAction(TBasicAction* value) {
    if (value == FAction) return;
    if (FAction) {
        auto& clients = FAction->FClients;
        clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
    }
    FAction = value;
    if (FAction) {
        FAction->FClients.push_back(this);
        Change();
    }
}

bool TBasicActionLink::Execute(TComponent* target) {
    if (!FAction) return false;
    FAction->ActionComponent = target;
    // The guard clears ActionComponent on a normal return and when a handler throws. It holds its
    // own copy of the pointer, because a handler may give this link another action meanwhile.
    struct TReset {
        TBasicAction* Action;
        ~TReset() { Action->ActionComponent = nullptr; }
    } reset{FAction};
    return FAction->Execute();
}

void TBasicActionLink::Change() {
    if (OnChange) OnChange(FAction);
}

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

void TActionLink::Change() {
    // A plain TBasicAction has no caption or state, so for one only the OnChange call of the base
    // runs.
    if (auto* action = dynamic_cast<TCustomAction*>(FAction)) {
        SetCaption(action->GetCaption());
        SetChecked(action->GetChecked());
        SetEnabled(action->GetEnabled());
        SetHint(action->GetHint());
        SetVisible(action->GetVisible());
        SetImageIndex(action->GetImageIndex());
        SetShortCut(action->GetShortCut());
    }
    TBasicActionLink::Change();
}

// ---------------------------------------------------------------------------
// Actions

TBasicAction::~TBasicAction() {
    // The clients keep their last state but no longer point here.
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(FClients)) link->FAction = nullptr;
}

bool TBasicAction::Execute() {
    if (OnExecute) {
        OnExecute(this);
        return true;
    }
    return Application && Application->ExecuteAction(this);
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

void TBasicAction::Change() {
    // Walks a copy: a client told of the change may attach or detach links, and that alters
    // FClients.
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(FClients)) link->Change();
}

TContainedAction::~TContainedAction() { SetActionList(nullptr); }

void TContainedAction::SetActionList(TCustomActionList* value) {
    if (value == FActionList) return;
    if (FActionList) {
        auto& actions = FActionList->FActions;
        actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
    }
    FActionList = value;
    if (FActionList) FActionList->FActions.push_back(this);
}

int TContainedAction::GetIndex() const { return FActionList ? FActionList->IndexOf(this) : -1; }

bool TContainedAction::Execute() {
    if (FActionList && FActionList->ExecuteAction(this)) return true;
    return TBasicAction::Execute();
}

bool TContainedAction::Update() {
    if (FActionList && FActionList->UpdateAction(this)) return true;
    return TBasicAction::Update();
}

void TCustomAction::SetCaption(const std::string& value) {
    if (value == FCaption) return;
    FCaption = value;
    Change();
}

void TCustomAction::SetChecked(bool value) {
    if (value == FChecked) return;
    FChecked = value;
    // FChecked is set before this loop, and SetChecked(false) on the others does not enter it, so
    // there is no endless recursion. With A checked in group 2, checking B first tells A's clients
    // of the lost mark, then B's of the new one.
    if (value && FGroupIndex > 0 && GetActionList()) {
        TCustomActionList* list = GetActionList();
        for (int i = 0; i < list->GetActionCount(); ++i) {
            auto* other = dynamic_cast<TCustomAction*>(list->GetAction(i));
            if (other && other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
        }
    }
    Change();
}

void TCustomAction::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    Change();
}

void TCustomAction::SetHint(const std::string& value) {
    if (value == FHint) return;
    FHint = value;
    Change();
}

void TCustomAction::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    Change();
}

void TCustomAction::SetImageIndex(int value) {
    if (value == FImageIndex) return;
    FImageIndex = value;
    Change();
}

void TCustomAction::SetShortCut(uint16_t value) {
    if (value == FShortCut) return;
    FShortCut = value;
    Change();
}

void TCustomAction::SetGroupIndex(int value) {
    if (value == FGroupIndex) return;
    FGroupIndex = value;
    Change();
}

bool TCustomAction::Execute() {
    // Refresh the state first: the handler may have been disabled since.
    Update();
    if (!FEnabled) return false;
    // The mark turns before the handler runs, so OnExecute reads the new state.
    if (AutoCheck) SetChecked(!FChecked);
    return TContainedAction::Execute();
}

// ---------------------------------------------------------------------------
// Action lists

TCustomActionList::~TCustomActionList() {
    // The actions outlive the list. With FActionList null, their destructors do not try to erase
    // themselves from it.
    for (TContainedAction* action : std::vector<TContainedAction*>(FActions)) action->FActionList = nullptr;
}

int TCustomActionList::IndexOf(const TContainedAction* action) const {
    auto it = std::find(FActions.begin(), FActions.end(), action);
    return it == FActions.end() ? -1 : static_cast<int>(it - FActions.begin());
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
    bool handled = false;
    // A handler that leaves handled false lets the action go on to its own handler.
    if (OnExecute) OnExecute(action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
    bool handled = false;
    if (OnUpdate) OnUpdate(action, handled);
    return handled;
}

void TCustomActionList::UpdateActions() {
    for (TContainedAction* action : std::vector<TContainedAction*>(FActions)) action->Update();
}
