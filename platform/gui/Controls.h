// Controls: TControl, the windowed TWinControl that owns one Qt widget, and
// the two self-painting bases TCustomControl (windowed) and TGraphicControl
// (windowless, painted on its parent and fed mouse messages by it).
//
// Every message reaches a control through its WindowProc: a replaceable
// window procedure that defaults to WndProc, which dispatches by message
// number to the handlers below and hands what they do not handle to
// DefaultHandler. For a message made from a Qt event, DefaultHandler gives
// the event back to the widget's own Qt handling, so a procedure that does
// not pass a message on swallows the event.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "gui/ActnList.h"
#include "gui/Graphics.h"
#include "gui/Messaging.h"
#include "rtl/Classes.h"
#include "win/Messages.h"

class QEvent;
class QPalette;
class QWidget;
class QPoint;
class TWidgetBridge;
class TWinControl;
class TCustomForm;
class TPopupMenu;
class TControlActionLink;

// ---------------------------------------------------------------------------
// Enumerations and events

// Reading order and alignment of a control's text: right-to-left modes
// lay the control's window out from the right.
enum class TBiDiMode : uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum class TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum class TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum class TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum class TBorderStyle : uint8_t { bsNone, bsSingle };
enum class TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum class TShiftStateFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;

enum class TControlStyleFlag : uint8_t {
    csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
    csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
    csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents
};
using TControlStyle = TSet<TControlStyleFlag>;
enum class TControlStateFlag : uint8_t {
    csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
    csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking
};
using TControlState = TSet<TControlStateFlag>;

// Mouse cursors: the standard shapes are negative, programs add their own.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;

// The answer of a modal window: which button closed it.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrAll = mrNo + 1;
constexpr TModalResult mrNoToAll = mrAll + 1;
constexpr TModalResult mrYesToAll = mrNoToAll + 1;

class TControl;

// What CM_HINTSHOW carries (LParam points at it); a handler may change it.
struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint HintPos;
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect;
    TPoint CursorPos;
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    std::string HintStr;
    void* HintData = nullptr;
};

// The parts of "short|long" hints.
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);

// The Qt cursor of a cursor number, and the program's own cursors.
class QCursor;
QCursor ToQCursor(TCursor cursor);
void RegisterCursor(TCursor index, const QCursor& cursor);
bool IsCursorRegistered(TCursor index);

// Shift state from a mouse message's key flags and from a key message's data.
TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyDataToShiftState(LPARAM keyData);
// True while the key is down, as the last input event told.
bool IsKeyDown(WORD virtualKey);
// How many focus events Qt has delivered to controls so far.
uint64_t QtFocusEventCount();

// ---------------------------------------------------------------------------
// Dragging controls and objects

class TDragImageList;
enum class TDragMode : uint8_t { dmManual, dmAutomatic };
enum class TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
// CM_DRAG's WParam.
enum TDragMessage : WPARAM { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };

// What is being dragged. The drag owns the object it made itself; one that
// OnStartDrag supplies stays its supplier's.
class TDragObject : public TObject {
public:
    TPoint DragPos;              // the mouse, in screen coordinates
    TControl* DragTarget = nullptr;
    TPoint DragTargetPos;        // the mouse, in the target's client coordinates
    bool Dropped = false;
    // The images shown while dragging (null: none).
    virtual TDragImageList* GetDragImages() { return nullptr; }
};

// The drag of a control.
class TDragControlObject : public TDragObject {
public:
    explicit TDragControlObject(TControl* control) : Control(control) {}
    TControl* Control;
    TDragImageList* GetDragImages() override;
};

// CM_DRAG's LParam.
struct TDragRec {
    TPoint Pos;   // screen coordinates
    TDragObject* Source = nullptr;
    TControl* Target = nullptr;
};

using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;

// The drag in progress (null when none), and ending it without a drop.
TDragObject* GetDragObject();
TControl* GetDragControl();
void CancelDrag();
// The control (windowed or not) under a screen point, on the showing forms.
TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled);

// Mouse capture: while a window holds it, every mouse message goes to that
// window (with the position in its client coordinates), wherever the mouse
// is; a windowless control holds it through its parent's window. The
// window that loses it gets WM_CAPTURECHANGED (LParam: the new holder).
HWND GetCaptureWindow();
// Returns the previous holder.
HWND SetCaptureWindow(HWND handle);
void ReleaseCaptureWindow();
// The control that holds the capture (windowless or not), null when none.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// Takes the capture away as the system does when a menu or a modal window
// opens: the holder gets WM_CANCELMODE, and the capture is released.
void CancelMouseCapture();

// ---------------------------------------------------------------------------
// TControl

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // Parent and geometry (in the parent's client coordinates)
    TWinControl* GetParent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);
    int GetLeft() const { return FLeft; }
    int GetTop() const { return FTop; }
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect GetClientRect() const;
    int GetClientWidth() const { return GetClientRect().Width(); }
    int GetClientHeight() const { return GetClientRect().Height(); }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    // The screen position of the client area's top-left corner.
    virtual TPoint GetClientOrigin() const;
    TPoint ClientToScreen(const TPoint& p) const;
    TPoint ScreenToClient(const TPoint& p) const;
    TAlign GetAlign() const { return FAlign; }
    void SetAlign(TAlign value);
    TAnchors GetAnchors() const { return FAnchors; }
    void SetAnchors(TAnchors value);
    bool GetAutoSize() const { return FAutoSize; }
    // Assigning AutoSize; true makes the control fit its content.
    virtual void SetAutoSize(bool value);

    // State
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);
    // The text (Caption or Text): read with WM_GETTEXT and written with
    // WM_SETTEXT followed by CM_TEXTCHANGED.
    std::string GetText();
    void SetText(const std::string& value);
    std::string GetCaption() { return GetText(); }
    void SetCaption(const std::string& value) { SetText(value); }
    TFont* GetFont() const { return FFont; }
    void SetFont(TFont* value) { FFont->Assign(value); }
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor value);
    // A change sends the control CM_BIDIMODECHANGED.
    TBiDiMode GetBiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode value);
    const std::string& GetHint() const { return FHint; }
    void SetHint(const std::string& value) { FHint = value; }
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool GetParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    virtual void SetPopupMenu(TPopupMenu* value);
    // The action the control shows and runs on a click (null: none).
    TBasicAction* GetAction() const;
    void SetAction(TBasicAction* value);
    TControlActionLink* GetActionLink() const { return FActionLink; }
    // Lets the action update itself (its OnUpdate), as the application does
    // for the controls of its forms when it is idle.
    virtual void InitiateAction();
    // An action offered to the control by the application (the hint action,
    // say): true when the control took it.
    virtual bool ExecuteAction(TBasicAction* action) { return false; }
    // Dragging: the control is dragged (the mouse holds it) from BeginDrag
    // until the button goes up (a drop on a target that accepts) or the
    // drag is cancelled. Not immediate: it starts once the mouse has moved
    // threshold pixels (the system's distance when negative).
    TDragMode DragMode = TDragMode::dmManual;
    TCursor DragCursor = crDrag;
    void BeginDrag(bool immediate, int threshold = -1);
    void EndDrag(bool drop);
    bool Dragging() const;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;
    TStartDragEvent OnStartDrag;
    // The drag starts (OnStartDrag may supply the object), ends (target:
    // where it was dropped, null when it was not), or was cancelled.
    virtual void DoStartDrag(TDragObject*& dragObject);
    virtual void DoEndDrag(TObject* target, int x, int y);
    virtual void DragCanceled() {}
    // True while the control holds the mouse capture.
    bool GetMouseCapture() const { return GetCaptureControl() == this; }
    void SetMouseCapture(bool value);
    TControlStyle ControlStyle;
    TControlState ControlState;

    // Messages
    TWndMethod GetWindowProc() const { return FWindowProc; }
    void SetWindowProc(const TWndMethod& value) { FWindowProc = value ? value : FDefWindowProc; }
    // The procedure the control starts with (its WndProc).
    TWndMethod GetDefaultWindowProc() const { return FDefWindowProc; }
    // Runs the window procedure now and returns the message's result.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual void WndProc(TMessage& message);
    // Finds the handler of the message's number; DefaultHandler when none.
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

    // Painting
    // Paints the whole windowless control at its place on its parent's dc
    // (client coordinates) as its WM_PAINT would, where that can be done
    // without leaving its bounds and leaving the painter as it was: the
    // parent's paint then spares the painter's state and clip. False,
    // painting nothing, elsewhere.
    virtual bool PaintInPlace(HDC dc) { return false; }
    virtual void Invalidate();
    virtual void Update();
    void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();
    // The control as it shows now, drawn into an image of its size.
    virtual QImage GrabImage();

    virtual void Click();
    virtual void DblClick();
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // True for controls the user can reach now: visible with all parents.
    virtual bool IsShowing() const;

protected:
    friend class TWinControl;
    friend class TControlActionLink;

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void Resize();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    // Fits the control to its content (AutoSize).
    virtual void AdjustSize() {}
    // Asks the parent to lay its aligned controls out again.
    void RequestAlign();
    // Remembers the distances to the parent's edges that anchors keep.
    void UpdateAnchorRules();
    void ApplyAnchorRules();
    // The font changed (FFont's OnChange).
    virtual void FontChanged();
    virtual TColor DefaultColor() const { return clBtnFace; }

    // Message handlers
    virtual void WMLButtonDown(TMessage& message);
    virtual void WMLButtonUp(TMessage& message);
    virtual void WMLButtonDblClk(TMessage& message);
    virtual void WMRButtonDown(TMessage& message);
    virtual void WMRButtonUp(TMessage& message);
    virtual void WMMButtonDown(TMessage& message);
    virtual void WMMButtonUp(TMessage& message);
    virtual void WMMouseMove(TMessage& message);
    virtual void WMContextMenu(TMessage& message);
    // Gives the capture back.
    virtual void WMCancelMode(TMessage& message);
    // A drag over the control: accept is false unless OnDragOver says so
    // (it starts true for the handler).
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int x, int y);
    virtual void CMDrag(TMessage& message);
    // WM_NCHITTEST (LParam: the screen point): HTCLIENT here. A window that
    // answers HTCAPTION is moved by a left drag, one that answers a border
    // code (HTLEFT ... HTBOTTOMRIGHT) is sized by it, within the limits its
    // WM_GETMINMAXINFO answer sets.
    virtual void WMNCHitTest(TMessage& message);
    // The action changed: the control takes its caption, enabled state,
    // hint and visibility (and what a descendant adds).
    virtual void ActionChange(TObject* sender, bool checkDefaults);
    virtual TControlActionLink* CreateActionLink();
    virtual void CMEnabledChanged(TMessage& message);
    virtual void CMVisibleChanged(TMessage& message);
    virtual void CMTextChanged(TMessage& message);
    virtual void CMFontChanged(TMessage& message);
    virtual void CMColorChanged(TMessage& message);
    virtual void CMParentFontChanged(TMessage& message);
    virtual void CMParentColorChanged(TMessage& message);
    virtual void CMParentShowHintChanged(TMessage& message);
    virtual void CMMouseEnter(TMessage& message);
    virtual void CMMouseLeave(TMessage& message);
    virtual void CMHitTest(TMessage& message);
    virtual void CMCursorChanged(TMessage& message);

    void DoMouseDown(TMessage& message, TMouseButton button, TShiftState shift);
    void DoMouseUp(TMessage& message, TMouseButton button);
    // A press of the right or middle button (a double click when the message
    // is dblClickMsg), and a release of either.
    void OtherButtonDown(TMessage& message, TMouseButton button, UINT dblClickMsg);
    void OtherButtonUp(TMessage& message, TMouseButton button);
    bool GetEffectiveShowHint() const;

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FText;
    TFont* FFont;
    TColor FColor = clBtnFace;
    bool FParentFont = true;
    bool FParentColor = true;
    TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
    bool FAutoSize = false;
    TAlign FAlign = TAlign::alNone;
    TAnchors FAnchors{TAnchorKind::akLeft, TAnchorKind::akTop};

private:
    void PopupMenuAt(const TPoint& screenPos);
    TControlActionLink* FActionLink = nullptr;
    TWndMethod FDefWindowProc;
    TWndMethod FWindowProc;
    TCursor FCursor = crDefault;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TPopupMenu* FPopupMenu = nullptr;
    TPoint FOriginalParentSize{-1, -1};
    TRect FAnchorBounds;
    bool FApplyingAnchors = false;
    bool FSettingParentFont = false;
};

// The link between a control and its action.
class TControlActionLink : public TActionLink {
public:
    explicit TControlActionLink(TControl* client) : TActionLink(client), FClient(client) {}

protected:
    friend class TControl;
    void Change() override;
    TControl* FClient;
};

// The form a control sits on (null when it sits on none).
TCustomForm* GetParentForm(TControl* control);

// ---------------------------------------------------------------------------
// TWinControl

class TWinControl : public TControl, public TWindowTarget {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // The window: made on first need, together with those of the children.
    HWND GetHandle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    void RecreateWnd();
    // The control's widget (making the window when needed).
    QWidget* GetWidget();
    QWidget* WidgetIfAllocated() const { return FWidget; }
    // The control that owns a window handle or widget.
    static TWinControl* FindControl(HWND handle);
    static TWinControl* FindControl(QWidget* widget);

    // Children, bottom first
    int GetControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* GetControl(int index) const { return FControls.at(static_cast<size_t>(index)); }
    bool ContainsControl(TControl* control) const;
    // The topmost windowless child at p (client coordinates) that answers
    // CM_HITTEST, visible and, unless allowDisabled, enabled.
    TControl* ControlAtPos(const TPoint& p, bool allowDisabled) const;
    // Sends message to every child.
    void Broadcast(TMessage& message);
    // Sends msg to the children that take the property from their parent.
    void NotifyControls(UINT msg);
    void DisableAlign() { ++FAlignLevel; }
    void EnableAlign();
    void Realign();

    // Focus
    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    int GetTabOrder() const;
    void SetTabOrder(int value);
    bool GetTabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    // The focusable controls under this one, in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // The next control after current in tab order (or before it).
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                 bool checkParent) const;
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    bool IsShowing() const override;
    void Invalidate() override;
    void Update() override;
    // Invalidates a part of the client area.
    void InvalidateRect(const TRect& r);
    TRect GetClientRect() const override;
    TPoint GetClientOrigin() const override;
    void SetBounds(int left, int top, int width, int height) override;
    QImage GrabImage() override;
    // Paints what the control itself draws of its client area, without its
    // children, into dc (client coordinates): for a control that draws
    // itself its painting, else nothing (its background comes from
    // WM_ERASEBKGND).
    void PaintOwnWindow(HDC dc) {
        if (PaintsItself()) PaintWindow(dc);
    }
    // Where the client area starts inside the widget: after the frame
    // WM_NCCALCSIZE leaves (a form's menu bar sits above it too).
    virtual TPoint ClientOffset() const;
    // The widths of the non-client frame on each side (left, top, right,
    // bottom), as the window's WM_NCCALCSIZE answer leaves them.
    TRect NonClientFrame() const;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // A message sent to the window handle: like one the system delivers, an
    // exception it raises goes to the application rather than the sender.
    void HandleWindowMessage(TMessage& message) override;

    // The Qt side: a widget event for this control. Returns what the
    // widget's event handler returns.
    bool QtEvent(TWidgetBridge* bridge, QEvent* event, bool viewport);
    // Qt's own handling of the event being translated, run at most once.
    bool RunQtDefault();

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    // The window's own handling: the event back to Qt for a message made
    // from one, the native messages (text, erasing, dialog codes), and the
    // input a message sent from code stands for.
    void DefaultHandler(TMessage& message) override;

protected:
    friend class TControl;
    friend class TCustomForm;

    // Window lifetime: CreateWidget makes the widget, InitWidget gives it
    // the control's properties, WM_CREATE follows; DestroyWnd sends
    // WM_DESTROY and lets the widget go.
    virtual void CreateHandle();
    virtual void DestroyHandle();
    virtual void CreateWnd();
    virtual void DestroyWnd();
    virtual QWidget* CreateWidget();
    virtual void InitWidget();
    // Where children's widgets go.
    virtual QWidget* ChildParentWidget() { return FWidget; }
    // The frame the window declares, as window styles: WS_BORDER (a line
    // in clWindowFrame) and WS_EX_CLIENTEDGE (a sunken 3-D edge). The
    // default WM_NCCALCSIZE keeps it out of the client area and the default
    // WM_NCPAINT draws it.
    virtual void FrameStyles(DWORD& style, DWORD& exStyle) const {}
    // The declared frame changed: WM_NCCALCSIZE is asked again, the
    // children follow the client area and everything is repainted.
    void FrameChanged();
    // WM_NCCALCSIZE: LParam points at a TNCCalcSizeParams whose first
    // rectangle is the window's (parent coordinates); it becomes the client
    // area's.
    virtual void WMNCCalcSize(TMessage& message);
    // WM_NCPAINT: WParam is a painter on the whole window (window
    // coordinates).
    virtual void WMNCPaint(TMessage& message);
    void WMNCHitTest(TMessage& message) override;
    // WM_NCLBUTTONDOWN (WParam: the hit-test code, LParam: the screen
    // point): a caption moves the window and a sizing border sizes it until
    // the button is released; other codes do nothing.
    virtual void WMNCLButtonDown(TMessage& message);
    // True when the control draws its whole client area itself.
    virtual bool PaintsItself() const { return false; }
    // True while the control paints into dc what its WM_PAINT asks for,
    // right after WM_ERASEBKGND's default filled its client area with color
    // through the same painter, no window procedure of its own between: a
    // fill of that colour there changes nothing.
    bool ClientErasedWith(HDC dc, TColor color) const;
    // Paints the control's own window into dc.
    virtual void PaintWindow(HDC dc);
    void PaintHandler(HDC dc);
    // Puts the control's bounds on its widget.
    virtual void ApplyBoundsToWidget();
    // Tells the parent of a notification (WM_COMMAND with the code), which
    // reflects it back as CN_COMMAND.
    void SendCommandNotification(WORD code);
    // Paints the windowless children into dc (client coordinates).
    void PaintControls(HDC dc, const TRect& updateRect);
    virtual void AlignControls(TControl* control, TRect& rect);
    // The part of the client area aligned children share.
    virtual void AdjustClientRect(TRect& rect) {}
    virtual void InsertControl(TControl* control);
    virtual void RemoveControl(TControl* control);
    // Applies the colour and font to the widget's palette.
    virtual void ApplyWidgetColors();
    // While held (HoldWidgetColors .. ReleaseWidgetColors, nested), colour
    // and font colour changes reach the widget's palette once, at the
    // release, or before the control paints: a handler that sets the
    // background and then the font's colour gives the widget one palette.
    void HoldWidgetColors() { ++FColorsHeld; }
    void ReleaseWidgetColors();
    // Applies colours held back, if any.
    void ApplyHeldWidgetColors();
    // ApplyWidgetColors now, or at the release while held.
    void ApplyOrHoldWidgetColors();
    // The control's own colours added to the palette ApplyWidgetColors
    // sets, so the widget is given its palette once.
    virtual void AdjustWidgetPalette(QPalette& palette) {}
    virtual void ApplyWidgetFont();
    // The native text of the widget and setting it.
    virtual std::string GetWidgetText() { return FText; }
    virtual void SetWidgetText(const std::string& text) {}
    // The keys the control keeps for itself (its WM_GETDLGCODE answer).
    virtual LRESULT DialogCode() const { return 0; }

    virtual bool DoKeyDown(TMessage& message);
    virtual bool DoKeyPress(TMessage& message);
    virtual bool DoKeyUp(TMessage& message);
    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    virtual void DoEnter();
    virtual void DoExit();

    // Message handlers
    virtual void WMPaint(TMessage& message);
    virtual void WMEraseBkgnd(TMessage& message);
    virtual void WMSize(TMessage& message);
    virtual void WMMove(TMessage& message);
    virtual void WMSetFocus(TMessage& message);
    virtual void WMKillFocus(TMessage& message);
    virtual void WMKeyDown(TMessage& message);
    virtual void WMKeyUp(TMessage& message);
    virtual void WMChar(TMessage& message);
    virtual void WMSysKeyDown(TMessage& message);
    virtual void WMGetDlgCode(TMessage& message);
    virtual void WMCommand(TMessage& message);
    virtual void CMEnter(TMessage& message);
    virtual void CMExit(TMessage& message);
    virtual void CMFocusChanged(TMessage& message);
    virtual void CMDialogKey(TMessage& message);
    virtual void CMDialogChar(TMessage& message);
    void CMEnabledChanged(TMessage& message) override;
    void CMVisibleChanged(TMessage& message) override;
    void CMFontChanged(TMessage& message) override;
    void CMColorChanged(TMessage& message) override;
    void CMCursorChanged(TMessage& message) override;
    virtual void CMShowHintChanged(TMessage& message);
    void CMMouseLeave(TMessage& message) override;
    void WMCancelMode(TMessage& message) override;

    QWidget* FWidget = nullptr;
    HWND FHandle = nullptr;
    TBrush* FBrush;
    // The frame's widths, once WM_NCCALCSIZE answered.
    mutable std::optional<TRect> FFrame;
    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
    // Set while the control moves its own widget (its Qt events then change
    // nothing).
    bool FApplyingBounds = false;
    int FColorsHeld = 0;
    bool FColorsPending = false;

private:
    friend void SetCaptureControl(TControl* control);
    friend HWND SetCaptureWindow(HWND handle);
    struct TQtEventContext;
    // A left press that WM_NCHITTEST answered with a caption or border code
    // moves or sizes the window until the release.
    bool TrackNonClient(UINT msg, const TPoint& screenPos);
    bool RouteControlMouse(TMessage& message);
    void TrackMouseChild(const TPoint& p);
    bool RunQtBase(TQtEventContext& context);
    TPoint QtClientPos(TQtEventContext& context, const QPoint& local);
    bool HandleQtMouse(QEvent* event);
    bool HandleQtGeometry(QEvent* event);
    bool HandleQtFileDrop(QEvent* event);
    bool HandleQtKey(QEvent* event);
    bool HandleQtPaint(QEvent* event);
    bool DispatchQt(TQtEventContext& context, UINT msg, WPARAM wParam, LPARAM lParam,
                    LRESULT* result = nullptr);
    void ShowHintFor(const TPoint& clientPos);
    void ApplyWidgetCursor(TCursor cursor);
    TQtEventContext* FQtContext = nullptr;
    // False once the control is gone (events in progress see it).
    std::shared_ptr<bool> FLife = std::make_shared<bool>(true);
    TControl* FCaptureChild = nullptr;
    TControl* FMouseChild = nullptr;
    int FAlignLevel = 0;
    bool FAlignPending = false;
};

// The link between a windowed control and its action.
class TWinControlActionLink : public TControlActionLink {
public:
    explicit TWinControlActionLink(TWinControl* client) : TControlActionLink(client) {}
};

// ---------------------------------------------------------------------------
// Self-painting controls

// A canvas for a control's surface. It draws while the control paints;
// outside painting it only measures text, since Qt paints a widget only in
// its paint event (the next paint shows what the control draws then).
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* control) : FControl(control) {}
    TControl* GetControl() const { return FControl; }

private:
    TControl* FControl;
};

class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    TCanvas* GetCanvas() const { return FCanvas; }

protected:
    virtual void Paint() {}
    bool PaintsItself() const override { return true; }
    void PaintWindow(HDC dc) override;

private:
    TControlCanvas* FCanvas;
};

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    TCanvas* GetCanvas() const { return FCanvas; }

protected:
    virtual void Paint() {}
    void Dispatch(TMessage& message) override;
    virtual void WMPaint(TMessage& message);

private:
    TControlCanvas* FCanvas;
};

// Draws a 3-D frame inside rect and moves rect inside it.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);
