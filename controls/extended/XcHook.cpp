/*
 * Routes a control's messages through the hooks attached to it. A hook obtains its TControlHook
 * from the shared list, and that object puts ControlWndProc in place of the control's procedure,
 * keeping the former one to call between the two broadcasts. Work that has to wait until the
 * message under way is done, such as deleting the object or hooking the next window, is posted to
 * the list's own window. The posted pointer is looked up in the list before it is used.
 */
#include "controls/extended/XcHook.h"

#include <algorithm>

#include "gui/Forms.h"
#include "win/Windows.h"

namespace {

THookList*& SharedList() {
    static THookList* list = nullptr;
    return list;
}

// An exception from a handler goes to the application, never to the message loop.
template <typename F>
void Guarded(TObject* sender, F&& body) {
    // Exception and what derives from it stop here; anything else that body throws passes on to
    // the caller.
    try {
        body();
    } catch (const Exception&) {
        Application->HandleException(sender);
    }
}

}  // namespace

THookList* SharedHookList(bool create) {
    if (!SharedList() && create) SharedList() = new THookList;
    return SharedList();
}

void FreeSharedHookList() {
    // The pointer is cleared after the delete, not before: a TControlHook being destroyed finds
    // the list through it to take itself out, and the list's destructor loops until no item is
    // left.
    delete SharedList();
    SharedList() = nullptr;
}

// ---------------------------------------------------------------------------
// TXcWindowHook

TXcWindowHook::TXcWindowHook(TComponent* owner) : TComponent(owner) { FActive = true; }

TXcWindowHook::~TXcWindowHook() {
    SetActive(false);
    SetWinControl(nullptr);
}

void TXcWindowHook::SetActive(bool value) {
    if (value == FActive) return;
    if (value)
        Attach();
    else
        Detach();
}

void TXcWindowHook::Attach() {
    // Without a control just the flag is set; SetWinControl finds it later and attaches then.
    if (FControl && !IsDestroying()) SharedHookList()->ObtainControlHook(FControl)->AttachHook(this);
    FActive = true;
}

TControlHook* TXcWindowHook::Detach() {
    // Kept because DetachHook clears FControlHook, and SetWinControl still has to judge whether
    // the object has lost its last hook.
    TControlHook* former = FControlHook;
    if (FControlHook) FControlHook->DetachHook(this);
    FActive = false;
    return former;
}

TWinControl* TXcWindowHook::GetWinControl() const { return FControlHook ? FControlHook->GetControl() : FControl; }

void TXcWindowHook::SetWinControl(TWinControl* value) {
    if (value == GetWinControl()) return;
    const bool wasActive = FActive;
    TControlHook* former = Detach();
    FControl = value;
    if (value) value->FreeNotification(this);
    // Its procedure may still be running: the old hook object goes later.
    if (former && former->GetHookCount() == 0 && SharedHookList(false))
        PostMessage(SharedHookList(false)->GetHandle(), CM_FREECONTROLHOOK, 0, reinterpret_cast<LPARAM>(former));
    // Detach has cleared FActive, so the earlier state is restored here, on the new control.
    if (wasActive) Attach();
}

void TXcWindowHook::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    // A hook without an owner lets go of its control at the first removal it hears of, whichever
    // component that is.
    if (component == GetWinControl() || component == GetOwner() || !GetOwner()) SetWinControl(nullptr);
}

void TXcWindowHook::FireBeforeMessage(TMessage& msg, bool& handled) {
    if (BeforeMessage) BeforeMessage(this, msg, handled);
}

void TXcWindowHook::FireAfterMessage(TMessage& msg, bool& handled) {
    if (AfterMessage) AfterMessage(this, msg, handled);
}

// ---------------------------------------------------------------------------
// TControlHook

TControlHook::TControlHook() : FNewWndProc(this, &TControlHook::ControlWndProc) {}

TControlHook::~TControlHook() {
    // Set first, so that neither SubclassControl nor a broadcast does anything during the
    // teardown.
    FDestroying = true;
    if (THookList* list = SharedHookList(false)) list->Remove(this);
    while (!FHooks.empty()) DetachHook(FHooks.back());
    RestoreControlProc();
    FControl = nullptr;
}

void TControlHook::AttachHook(TXcWindowHook* hook) {
    if (std::find(FHooks.begin(), FHooks.end(), hook) == FHooks.end()) {
        FHooks.push_back(hook);
        hook->FControlHook = this;
        hook->FControl = FControl;
    }
    // Runs for a hook already in the list too, so attaching again puts the procedure back where it
    // is no longer installed.
    SubclassControl();
}

void TControlHook::DetachHook(TXcWindowHook* hook) {
    hook->FControlHook = nullptr;
    FHooks.erase(std::remove(FHooks.begin(), FHooks.end(), hook), FHooks.end());
    if (FHooks.empty()) RestoreControlProc();
}

void TControlHook::AssignControl(TWinControl* control) {
    if (control == FControl) return;
    // Must come before FControl changes, as it gives the procedure back to the control stored
    // there.
    RestoreControlProc();
    FControl = control;
    if (!FHooks.empty()) SubclassControl();
}

void TControlHook::SubclassControl() {
    if (!FControl || FControl->IsDesigning() || FControl->IsDestroying() || FDestroying) return;
    HWND handle = FControl->GetHandle();
    // The test keeps FNewWndProc from being saved as its own predecessor, which would make
    // ControlWndProc call itself without end.
    if (GetWindowProc(handle) != FNewWndProc) FPrevWndProc = SetWindowProc(handle, FNewWndProc);
}

void TControlHook::RestoreControlProc() {
    // A procedure somebody installed after this one stays.
    if (FControl && FPrevWndProc && FControl->HandleAllocated() &&
        GetWindowProc(FControl->GetHandle()) == FNewWndProc)
        SetWindowProc(FControl->GetHandle(), FPrevWndProc);
    FPrevWndProc = nullptr;
}

void TControlHook::BroadcastToHooks(TMessagePhase order, TMessage& msg, bool& handled) {
    if (FHooks.empty() || !FControl || FDestroying || FControl->IsDestroying()) return;
    // Handlers may attach or detach hooks, which changes FHooks, so a copy is walked. The order is
    // from the last attached to the first: with A and then B attached, B is asked first, and A is
    // not asked once B sets handled.
    const std::vector<TXcWindowHook*> hooks = FHooks;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        TXcWindowHook* hook = *it;
        Guarded(hook, [&] {
            if (order == mpBefore)
                hook->FireBeforeMessage(msg, handled);
            else
                hook->FireAfterMessage(msg, handled);
        });
        if (handled) break;
    }
}

void TControlHook::ControlWndProc(TMessage& msg) {
    if (!FControl) return;
    bool handled = false;
    if (msg.Msg != WM_QUIT) BroadcastToHooks(mpBefore, msg, handled);
    // WM_DESTROY reaches the control's procedure even when a hook has handled it, so the window is
    // still torn down properly.
    if (!handled || msg.Msg == WM_DESTROY) {
        try {
            if (FPrevWndProc)
                FPrevWndProc(msg);
            else
                FControl->GetDefaultWindowProc()(msg);
        } catch (...) {
            // The after phase runs for a failing procedure too, before the exception goes on.
            BroadcastToHooks(mpAfter, msg, handled);
            throw;
        }
        BroadcastToHooks(mpAfter, msg, handled);
    }
    if (msg.Msg == WM_DESTROY) {
        RestoreControlProc();
        THookList* list = SharedHookList(false);
        if (list && !FDestroying && !FControl->IsDestroying())
            PostMessage(list->GetHandle(), CM_REHOOKCONTROL, 0, reinterpret_cast<LPARAM>(this));
    }
}

// ---------------------------------------------------------------------------
// THookList

THookList::THookList() { FHandle = AllocateHWnd(TWndMethod(this, &THookList::UtilityWndProc)); }

THookList::~THookList() {
    while (!FItems.empty()) delete FItems.back();   // newest first; each removes itself
    DeallocateHWnd(FHandle);
}

TControlHook* THookList::LookupControlHook(TWinControl* control) const {
    if (!control) return nullptr;
    for (TControlHook* hook : FItems)
        if (hook->GetControl() == control) return hook;
    return nullptr;
}

TControlHook* THookList::ObtainControlHook(TWinControl* control) {
    if (TControlHook* found = LookupControlHook(control)) return found;
    auto* hook = new TControlHook;
    FItems.push_back(hook);
    try {
        hook->AssignControl(control);
    } catch (...) {
        // The hook already stands in FItems; its destructor also takes it out of there.
        delete hook;
        throw;
    }
    return hook;
}

bool THookList::Contains(const TControlHook* hook) const {
    return std::find(FItems.begin(), FItems.end(), hook) != FItems.end();
}

void THookList::Remove(TControlHook* hook) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), hook), FItems.end());
}

void THookList::UtilityWndProc(TMessage& msg) {
    Guarded(this, [&] {
        auto* hook = reinterpret_cast<TControlHook*>(msg.LParam);
        if (msg.Msg == CM_REHOOKCONTROL) {
            // Contains compares pointers without reading the object, which may have been deleted
            // since the message was posted.
            if (Contains(hook)) hook->SubclassControl();
        } else if (msg.Msg == CM_FREECONTROLHOOK) {
            // The count is tested again because a hook may have attached between the posting and
            // now.
            if (Contains(hook) && hook->GetHookCount() == 0) delete hook;
        } else {
            msg.Result = DefWindowProc(FHandle, msg.Msg, msg.WParam, msg.LParam);
        }
    });
}
