// Control adapters: each sits on a control class of the platform and turns
// its control notifications (CM_* and a few window messages) into
// overridable handlers, grouped in notification interfaces. Every handler's
// default runs the platform's own handling of the message. One dispatch
// routine (DispatchControlMessage) serves every adapter.
//
// The interfaces hold no reference count: a control is reached through them
// by a plain pointer and is never freed through one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "gui/Controls.h"
#include "rtl/Interfaces.h"

// Which keys a windowed control keeps for itself (its WM_GETDLGCODE answer);
// dkStandard means: keep the platform's answer unchanged.
enum class TScDialogKey : uint8_t { dkAllKeys, dkArrows, dkTab, dkChars, dkButton, dkStandard };
using TScDialogKeys = TSet<TScDialogKey>;

// Notifications of every control. The font notification is named
// HandleFontChanged because the platform's control already has a FontChanged
// operation of its own (the font object changed).
class IScControlNotify : public virtual IInterface {
public:
    virtual void VisibleChanged() = 0;
    virtual void EnabledChanged() = 0;
    virtual void TextChanged() = 0;
    virtual void HandleFontChanged() = 0;
    virtual void ColorChanged() = 0;
    virtual void ParentFontChanged() = 0;
    virtual void ParentColorChanged() = 0;
    virtual void ParentShowHintChanged() = 0;
    virtual bool HandleDialogChar(uint16_t Key, TShiftState Shift, const std::u16string& KeyText) = 0;
    virtual bool HintShow(THintInfo& HintInfo) = 0;
    virtual bool HitTest(int X, int Y) = 0;
    virtual void MouseEnter(TControl* Control) = 0;
    virtual void MouseLeave(TControl* Control) = 0;
    virtual void FocusChanged(TWinControl* Control) = 0;
    virtual void SetAutoSize(bool Value) = 0;
    // The control's message handlers and the platform's dispatch, without
    // the adapter routing (what BaseDispatch reaches).
    virtual void DispatchHandlers(TMessage& Message) = 0;
};

class IScWinControlNotify : public virtual IInterface {
public:
    virtual void Resized() = 0;
    virtual void CursorChanged() = 0;
    virtual void ShowingChanged() = 0;
    virtual void ShowHintChanged() = 0;
    virtual void ChildListChanging(TControl* Control, bool Inserting) = 0;
    virtual void ChildListChanged(TControl* Control, bool Inserting) = 0;
    virtual void QueryDialogCodes(TScDialogKeys& Codes) = 0;
    virtual void FocusReceived(HWND PreviousWindow) = 0;
    virtual void FocusLost(HWND NextWindow) = 0;
    virtual bool EraseBackground(TCanvas* Canvas, LPARAM Param) = 0;
};

// The clipboard notifications of an edit (WM_PASTE, WM_COPY, WM_CUT,
// WM_UNDO, WM_CLEAR).
class IScEditNotify : public virtual IInterface {
public:
    virtual void HandlePaste() = 0;
    virtual void HandleCopy() = 0;
    virtual void HandleCut() = 0;
    virtual void HandleUndo() = 0;
    virtual void HandleClear() = 0;
};

// A marker: a control that must not be subclassed answers 1 to
// CM_BASE + 2000. No control here carries it.
class IScNoSubclassing : public virtual IInterface {};

constexpr UINT CM_SCNOSUBCLASSING = CM_BASE + 2000;

// Passes the message to the handlers of a control's notification
// interface; returns the result.
inline LRESULT DispatchToHandlers(IScControlNotify* Notify, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage message{Msg, WParam, LParam, 0};
    Notify->DispatchHandlers(message);
    return message.Result;
}
// Passes the message to the control's own handlers and the platform's
// dispatch, bypassing DispatchControlMessage; returns the result.
LRESULT BaseDispatch(TControl* Control, UINT Msg, WPARAM WParam, LPARAM LParam);
inline LRESULT BaseDispatch(TControl* Control, UINT Msg) { return BaseDispatch(Control, Msg, 0, 0); }
// The same for a control whose class takes the notifications: its handlers
// are reached without looking the interface up (a cast across the
// hierarchy costs more than most messages' handling).
template <typename T>
    requires(std::is_convertible_v<T*, TControl*> && std::is_convertible_v<T*, IScControlNotify*>)
LRESULT BaseDispatch(T* Control, UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) {
    return DispatchToHandlers(static_cast<IScControlNotify*>(Control), Msg, WParam, LParam);
}
void DispatchControlMessage(TControl* Control, TMessage& Message);
// The same for a control that is known to take the notifications (Notify,
// WinNotify: the control itself; WinNotify null where it takes only the
// first kind or is not known to take the second).
void DispatchControlMessage(TControl* Control, IScControlNotify* Notify, TMessage& Message,
                            IScWinControlNotify* WinNotify = nullptr);
void PerformChildListChanging(TControl* Control, TControl* Child, bool Inserting);
void PerformChildListChanged(TControl* Control, TControl* Child, bool Inserting);
inline LPARAM ShiftStateToKeyData(TShiftState Shift) {
    return Shift.Contains(TShiftStateFlag::ssAlt) ? 0x20000000 : 0;
}
// The platform's AutoSize assignment: store, and fit the content when true.
void DefaultSetAutoSize(TControl* Control, bool Value);

// Watches a control while the platform handles a message that may free it:
// when the control goes, the caller's reference to it is cleared.
class TFreeNotificationHelper : public TComponent {
public:
    template <typename I>
    TFreeNotificationHelper(TControl* Control, I** InterfaceRef)
        : TComponent(nullptr), FControl(Control), FRelease([InterfaceRef] { *InterfaceRef = nullptr; }) {
        if (FControl) FControl->FreeNotification(this);
    }
    ~TFreeNotificationHelper() override;
    bool IsValid() const { return static_cast<bool>(FRelease); }

protected:
    void Notification(TComponent* Component, TOperation Operation) override;

private:
    TControl* FControl;
    std::function<void()> FRelease;
};

// ---------------------------------------------------------------------------
// The adapters: Base is the platform class. They add OnMouseEnter and
// OnMouseLeave, route every message through DispatchControlMessage, and
// give the handlers their defaults.

template <typename Base>
class TScControlAdapter : public Base, public IScControlNotify {
public:
    explicit TScControlAdapter(TComponent* Owner) : Base(Owner) {}

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    void Dispatch(TMessage& Message) override { DispatchControlMessage(this, this, Message); }
    void DispatchHandlers(TMessage& Message) override {
        if (Message.Msg == CM_FOCUSCHANGED)
            HandleFocusChangedMessage(Message);
        else
            Base::Dispatch(Message);
    }

    void VisibleChanged() override { BaseDispatch(this, CM_VISIBLECHANGED); }
    void EnabledChanged() override { BaseDispatch(this, CM_ENABLEDCHANGED); }
    void TextChanged() override { BaseDispatch(this, CM_TEXTCHANGED); }
    void HandleFontChanged() override { BaseDispatch(this, CM_FONTCHANGED); }
    void ColorChanged() override { BaseDispatch(this, CM_COLORCHANGED); }
    void ParentFontChanged() override { BaseDispatch(this, CM_PARENTFONTCHANGED); }
    void ParentColorChanged() override { BaseDispatch(this, CM_PARENTCOLORCHANGED); }
    void ParentShowHintChanged() override { BaseDispatch(this, CM_PARENTSHOWHINTCHANGED); }
    bool HandleDialogChar(uint16_t Key, TShiftState Shift, const std::u16string&) override {
        return BaseDispatch(this, CM_DIALOGCHAR, Key, ShiftStateToKeyData(Shift)) != 0;
    }
    bool HintShow(THintInfo& HintInfo) override {
        return BaseDispatch(this, CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&HintInfo)) != 0;
    }
    bool HitTest(int X, int Y) override {
        return BaseDispatch(this, CM_HITTEST, 0, PointToLParam({X, Y})) != 0;
    }
    void MouseEnter(TControl* Control) override {
        BaseDispatch(this, CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(Control));
        if (OnMouseEnter) OnMouseEnter(this);
    }
    void MouseLeave(TControl* Control) override {
        BaseDispatch(this, CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(Control));
        if (OnMouseLeave) OnMouseLeave(this);
    }
    void FocusChanged(TWinControl*) override {}
    // Also the platform's AutoSize setter, so assigning AutoSize reaches it.
    void SetAutoSize(bool Value) override { DefaultSetAutoSize(this, Value); }

protected:
    void HandleFocusChangedMessage(TMessage& Message) {
        Base::Dispatch(Message);
        FocusChanged(dynamic_cast<TWinControl*>(reinterpret_cast<TControl*>(Message.LParam)));
    }
};

template <typename Base>
class TScWinControlAdapter : public TScControlAdapter<Base>, public IScWinControlNotify {
public:
    explicit TScWinControlAdapter(TComponent* Owner) : TScControlAdapter<Base>(Owner) {}

    void Dispatch(TMessage& Message) override { DispatchControlMessage(this, this, Message, this); }

    void Resized() override {}
    void CursorChanged() override { BaseDispatch(this, CM_CURSORCHANGED); }
    void ShowingChanged() override { BaseDispatch(this, CM_SHOWINGCHANGED); }
    void ShowHintChanged() override { BaseDispatch(this, CM_SHOWHINTCHANGED); }
    void ChildListChanging(TControl* Control, bool Inserting) override {
        PerformChildListChanging(this, Control, Inserting);
    }
    void ChildListChanged(TControl* Control, bool Inserting) override {
        PerformChildListChanged(this, Control, Inserting);
    }
    void QueryDialogCodes(TScDialogKeys&) override {}
    void FocusReceived(HWND) override {}
    void FocusLost(HWND) override {}
    // The platform fills the background with a brush of its own and reads
    // nothing the canvas would select into the device context: the context
    // goes to it as it is.
    bool EraseBackground(TCanvas* Canvas, LPARAM Param) override {
        HDC dc = Canvas->AttachedHandle();
        return BaseDispatch(this, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc ? dc : Canvas->GetHandle()), Param) != 0;
    }
};

class TScExGraphicControl : public TScControlAdapter<TGraphicControl> {
public:
    explicit TScExGraphicControl(TComponent* Owner) : TScControlAdapter<TGraphicControl>(Owner) {}
};
