/*
 * Routes the messages of the control adapters to their overridable handlers. An adapter's Dispatch
 * enters through DispatchControlMessage, and Route offers the message to the control, window and
 * edit switches in turn until one takes it; what is left goes to the control's message handlers. A
 * handler's default calls BaseDispatch, which enters below this routing, so the handler is not
 * called again. Around focus and dialog-code messages a TFreeNotificationHelper watches for the
 * control being freed. Which interfaces a class has is remembered per type and thread to spare
 * repeated casts.
 */
#include "ScExControls.h"

#include "win/Windows.h"

#include <typeinfo>
#include <utility>
#include <vector>

LRESULT BaseDispatch(TControl* Control, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // A control with the interface is entered at DispatchHandlers. Its Dispatch would lead back
    // through Route to the handler that is calling, without end.
    if (auto* notify = dynamic_cast<IScControlNotify*>(Control)) return DispatchToHandlers(notify, Msg, WParam, LParam);
    TMessage message{Msg, WParam, LParam, 0};
    Control->Dispatch(message);
    return message.Result;
}

// Message and flag together tell before from after. An insertion is CM_CONTROLLISTCHANGE with 1
// before and CM_CONTROLCHANGE with 1 after; a removal is CM_CONTROLCHANGE with 0 before and
// CM_CONTROLLISTCHANGE with 0 after. DispatchWinControlNotify decodes the same four pairs, so both
// sides must change together.
void PerformChildListChanging(TControl* Control, TControl* Child, bool Inserting) {
    BaseDispatch(Control, Inserting ? CM_CONTROLLISTCHANGE : CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(Child),
                 Inserting ? 1 : 0);
}

void PerformChildListChanged(TControl* Control, TControl* Child, bool Inserting) {
    BaseDispatch(Control, Inserting ? CM_CONTROLCHANGE : CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(Child),
                 Inserting ? 1 : 0);
}

// The qualified name switches off virtual dispatch; a plain call would return to the adapter's
// SetAutoSize, which calls this function, and recurse without end.
void DefaultSetAutoSize(TControl* Control, bool Value) { Control->TControl::SetAutoSize(Value); }

TFreeNotificationHelper::~TFreeNotificationHelper() {
    // FControl is null once the control has gone, so a freed control is not touched here.
    if (FControl) FControl->RemoveFreeNotification(this);
}

void TFreeNotificationHelper::Notification(TComponent* Component, TOperation Operation) {
    TComponent::Notification(Component, Operation);
    // Notices about other components can arrive as well; only the removal of the watched control
    // counts.
    if (Operation == opRemove && Component == FControl) {
        FControl->RemoveFreeNotification(this);
        FControl = nullptr;
        // FRelease clears the caller's reference, and emptying it afterwards is what makes IsValid
        // return false.
        if (FRelease) FRelease();
        FRelease = nullptr;
    }
}

namespace {

// A control's notification interface, looked up when a message first needs
// it (the cast costs more than the rest of most messages' routing, and
// most messages need none). Only for a control known to have it.
template <typename I>
class TNotifyOf {
public:
    explicit TNotifyOf(TControl* control, I* known = nullptr) : FControl(control), FNotify(known) {}
    I* operator->() { return Get(); }
    // For a watch that clears it when the control goes.
    I** Ref() {
        // The lookup comes first so that the watch has a real pointer to clear. Once it is
        // cleared, operator-> would cast FControl again although the control is gone, so callers
        // must ask the guard's IsValid before using the notifier.
        Get();
        return &FNotify;
    }

private:
    I* Get() {
        if (!FNotify) FNotify = dynamic_cast<I*>(FControl);
        return FNotify;
    }
    TControl* FControl;
    I* FNotify = nullptr;
};

// BaseDispatch, through the control's interface where it is known already.
LRESULT ToHandlers(TControl* control, IScControlNotify* known, UINT msg, WPARAM wParam, LPARAM lParam) {
    return known ? DispatchToHandlers(known, msg, wParam, lParam) : BaseDispatch(control, msg, wParam, lParam);
}

// Returns true when a handler took the message, and Route then stops. Notifications without an
// answer leave m.Result as it came. A message that falls to the default costs no interface lookup.
bool DispatchControlNotify(TNotifyOf<IScControlNotify>& notify, TMessage& m) {
    switch (m.Msg) {
        case CM_VISIBLECHANGED: notify->VisibleChanged(); return true;
        case CM_ENABLEDCHANGED: notify->EnabledChanged(); return true;
        case CM_TEXTCHANGED: notify->TextChanged(); return true;
        case CM_FONTCHANGED: notify->HandleFontChanged(); return true;
        case CM_COLORCHANGED: notify->ColorChanged(); return true;
        case CM_PARENTFONTCHANGED: notify->ParentFontChanged(); return true;
        case CM_PARENTCOLORCHANGED: notify->ParentColorChanged(); return true;
        case CM_PARENTSHOWHINTCHANGED: notify->ParentShowHintChanged(); return true;
        case CM_DIALOGCHAR: {
            // The low 16 bits of WParam are the key, passed on also as a string of one UTF-16
            // unit: 0x41 gives key 65 and the text "A".
            const auto key = static_cast<uint16_t>(m.WParam);
            m.Result = notify->HandleDialogChar(key, KeyDataToShiftState(m.LParam),
                                                std::u16string(1, static_cast<char16_t>(key)))
                           ? 1
                           : 0;
            return true;
        }
        case CM_HINTSHOW:
            // The record goes by reference, so what the handler changes in it is seen by the
            // sender.
            m.Result = notify->HintShow(*reinterpret_cast<THintInfo*>(m.LParam)) ? 1 : 0;
            return true;
        case CM_HITTEST:
            // The coordinates unpack as signed 16-bit values, so points left of or above the
            // origin stay negative.
            m.Result = notify->HitTest(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)) ? 1 : 0;
            return true;
        case CM_MOUSEENTER: notify->MouseEnter(reinterpret_cast<TControl*>(m.LParam)); return true;
        case CM_MOUSELEAVE: notify->MouseLeave(reinterpret_cast<TControl*>(m.LParam)); return true;
        default: return false;
    }
}

LRESULT DialogCodesToResult(TScDialogKeys codes) {
    // dkStandard adds no bit of its own; an empty set gives 0, which asks for no keys.
    LRESULT result = 0;
    if (codes.Contains(TScDialogKey::dkAllKeys)) result |= DLGC_WANTALLKEYS;
    if (codes.Contains(TScDialogKey::dkArrows)) result |= DLGC_WANTARROWS;
    if (codes.Contains(TScDialogKey::dkTab)) result |= DLGC_WANTTAB;
    if (codes.Contains(TScDialogKey::dkChars)) result |= DLGC_WANTCHARS;
    if (codes.Contains(TScDialogKey::dkButton)) result |= DLGC_BUTTON;
    return result;
}

bool DispatchWinControlNotify(TControl* control, IScControlNotify* known, TNotifyOf<IScWinControlNotify>& notify,
                              TMessage& m) {
    switch (m.Msg) {
        case WM_SIZE:
            // Resized runs before the control's own handling of the new size, whereas the focus
            // handlers below run after it.
            notify->Resized();
            m.Result = ToHandlers(control, known, m.Msg, m.WParam, m.LParam);
            return true;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            // Handling a focus change can run code that frees the control. The guard then clears
            // the notifier's pointer, and the handler is skipped.
            TFreeNotificationHelper guard(control, notify.Ref());
            m.Result = ToHandlers(control, known, m.Msg, m.WParam, m.LParam);
            if (guard.IsValid()) {
                if (m.Msg == WM_SETFOCUS)
                    notify->FocusReceived(reinterpret_cast<HWND>(m.WParam));
                else
                    notify->FocusLost(reinterpret_cast<HWND>(m.WParam));
            }
            return true;
        }
        case WM_GETDLGCODE: {
            TFreeNotificationHelper guard(control, notify.Ref());
            m.Result = ToHandlers(control, known, m.Msg, m.WParam, m.LParam);
            // The platform's answer is unpacked so that the handler can adjust it. If it was
            // DLGC_WANTARROWS, codes starts as dkStandard and dkArrows; a handler that removes
            // dkStandard and adds dkTab yields DLGC_WANTARROWS with DLGC_WANTTAB.
            TScDialogKeys codes{TScDialogKey::dkStandard};
            if (m.Result & DLGC_WANTARROWS) codes.Include(TScDialogKey::dkArrows);
            if (m.Result & DLGC_WANTTAB) codes.Include(TScDialogKey::dkTab);
            if (m.Result & DLGC_WANTALLKEYS) codes.Include(TScDialogKey::dkAllKeys);
            if (m.Result & DLGC_WANTCHARS) codes.Include(TScDialogKey::dkChars);
            if (m.Result & DLGC_BUTTON) codes.Include(TScDialogKey::dkButton);
            if (guard.IsValid()) {
                notify->QueryDialogCodes(codes);
                // While dkStandard remains, other changes to codes have no effect. Once it is
                // removed, the result is rebuilt from codes alone, and platform bits without a
                // matching code are dropped.
                if (!codes.Contains(TScDialogKey::dkStandard)) m.Result = DialogCodesToResult(codes);
            }
            return true;
        }
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(m.WParam);
            // The context belongs to the sender, so its state is saved here and restored on both
            // ways out. With a null context the handler is still called, but nothing is saved or
            // restored.
            const int saved = dc ? SaveDC(dc) : 0;
            TCanvas canvas;
            canvas.SetHandle(dc);
            try {
                m.Result = notify->EraseBackground(&canvas, m.LParam) ? 1 : 0;
            } catch (...) {
                canvas.SetHandle(nullptr);
                if (dc) RestoreDC(dc, saved);
                throw;
            }
            // The canvas lets go of the context before the restore, so it no longer holds it when
            // it is destroyed.
            canvas.SetHandle(nullptr);
            if (dc) RestoreDC(dc, saved);
            return true;
        }
        case CM_CURSORCHANGED: notify->CursorChanged(); return true;
        case CM_SHOWINGCHANGED: notify->ShowingChanged(); return true;
        case CM_SHOWHINTCHANGED: notify->ShowHintChanged(); return true;
        case CM_CONTROLLISTCHANGE: {
            auto* child = reinterpret_cast<TControl*>(m.WParam);
            // With LParam 0 the child has already been removed; the start of that removal arrives
            // as CM_CONTROLCHANGE, below.
            if (m.LParam != 0)
                notify->ChildListChanging(child, true);
            else
                notify->ChildListChanged(child, false);
            return true;
        }
        case CM_CONTROLCHANGE: {
            auto* child = reinterpret_cast<TControl*>(m.WParam);
            if (m.LParam != 0)
                notify->ChildListChanged(child, true);
            else
                notify->ChildListChanging(child, false);
            return true;
        }
        default: return false;
    }
}

// None of these handlers returns an answer, so m.Result keeps the value the message came with.
bool DispatchEditNotify(TNotifyOf<IScEditNotify>& notify, TMessage& m) {
    switch (m.Msg) {
        case WM_PASTE: notify->HandlePaste(); return true;
        case WM_COPY: notify->HandleCopy(); return true;
        case WM_CUT: notify->HandleCut(); return true;
        case WM_UNDO: notify->HandleUndo(); return true;
        case WM_CLEAR: notify->HandleClear(); return true;
        default: return false;
    }
}

}  // namespace

namespace {

// The notifications a control takes, known per dynamic type: a cast that
// fails walks the whole hierarchy, and every message asks three.
struct TNotifyKinds {
    bool Control, WinControl, Edit;
};

// The control must not be null: typeid on a dereferenced null pointer throws.
TNotifyKinds NotifyKinds(const TControl* control) {
    // One list per thread, so no lock is needed. It is searched in order and gains an entry when a
    // type is first met.
    thread_local std::vector<std::pair<const std::type_info*, TNotifyKinds>> known;
    // While a constructor or destructor runs, typeid and dynamic_cast both see the class whose
    // body is running, so an entry made then is filed under that class and stays correct.
    const std::type_info* type = &typeid(*control);
    for (const auto& [t, kinds] : known)
        if (t == type) return kinds;
    const TNotifyKinds kinds{dynamic_cast<const IScControlNotify*>(control) != nullptr,
                             dynamic_cast<const IScWinControlNotify*>(control) != nullptr,
                             dynamic_cast<const IScEditNotify*>(control) != nullptr};
    known.emplace_back(type, kinds);
    return kinds;
}

// A message to a control, to its notification handlers or else to its
// message handlers; Known and KnownWin are the control's interfaces where the
// caller has them (null: looked up when needed).
void Route(TControl* Control, IScControlNotify* Known, IScWinControlNotify* KnownWin, TMessage& Message) {
    // No notification is a paint: it goes straight to the handlers.
    if (Message.Msg == WM_PAINT) {
        Message.Result = ToHandlers(Control, Known, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    if (Message.Msg == CM_SCNOSUBCLASSING)
        Message.Result = dynamic_cast<IScNoSubclassing*>(Control) ? 1 : 0;
    const TNotifyKinds kinds = NotifyKinds(Control);
    if (kinds.Control)
        if (TNotifyOf<IScControlNotify> notify(Control, Known); DispatchControlNotify(notify, Message)) return;
    // The three switches have no message in common, so their order does not decide which handler
    // runs. Known goes along because some window cases also call the control's message handlers.
    if (kinds.WinControl)
        if (TNotifyOf<IScWinControlNotify> notify(Control, KnownWin);
            DispatchWinControlNotify(Control, Known, notify, Message))
            return;
    if (kinds.Edit)
        if (TNotifyOf<IScEditNotify> notify(Control); DispatchEditNotify(notify, Message)) return;
    // Messages that no switch took end here, CM_FOCUSCHANGED among them: the adapter's
    // DispatchHandlers turns it into FocusChanged after the platform's handling.
    Message.Result = ToHandlers(Control, Known, Message.Msg, Message.WParam, Message.LParam);
}

}  // namespace

// For callers that hold only a TControl; the null interfaces are looked up when a message needs
// them.
void DispatchControlMessage(TControl* Control, TMessage& Message) { Route(Control, nullptr, nullptr, Message); }

// Notify and WinNotify must belong to Control itself, since they are used in place of a cast and
// not compared with it.
void DispatchControlMessage(TControl* Control, IScControlNotify* Notify, TMessage& Message,
                            IScWinControlNotify* WinNotify) {
    Route(Control, Notify, WinNotify, Message);
}
