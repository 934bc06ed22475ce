/*
 * Stands a message-driven control library on top of Qt widgets. Qt events enter at
 * RouteWidgetEvent, QtEvent turns many of them into window messages, and those run through a
 * control's window procedure to WndProc, Dispatch and a handler; Qt's own handling happens mostly
 * when the message reaches DefaultHandler. Windowless controls have no widget: their parent
 * hit-tests, routes the mouse to them and paints them in its own paint event. Input state, the
 * mouse capture, the running drag and a frame being sized are kept in file-level variables shared
 * by all controls. Handlers may destroy the control they run for, so the event code checks after
 * each call whether it still has one.
 */
#include "gui/Controls.h"

#include <algorithm>
#include <optional>
#include <typeinfo>
#include <set>
#include <map>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include "gui/Forms.h"
#include "gui/Menus.h"
#include "gui/QtSupport.h"
#include "gui/ShellDrop.h"
#include "gui/WidgetBridge.h"

// ---------------------------------------------------------------------------
// Keyboard and mouse state as the last input event told it

namespace {

// Refreshed by mouse, wheel, key press and key release events. Key events built in DefaultHandler
// for messages sent from code carry these modifiers as well.
Qt::KeyboardModifiers gModifiers;
// Written by HandleQtMouse alone, so it holds the buttons as they stood at the last press,
// release, double click or move.
Qt::MouseButtons gButtons;
// Counts FocusIn and FocusOut together, those of a viewport left out. A caller can compare two
// readings of QtFocusEventCount to learn whether focus moved in between.
uint64_t gFocusEvents = 0;

// Alt has no bit among these keys, which is why KeysToShiftState asks IsKeyDown for it. A left
// press with Shift held gives MK_LBUTTON | MK_SHIFT.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

// The way back from MouseKeys, needed when a mouse message sent from code has to become a Qt event
// in DefaultHandler.
Qt::MouseButtons ButtonsFromKeys(WPARAM keys) {
    Qt::MouseButtons buttons;
    if (keys & MK_LBUTTON) buttons |= Qt::LeftButton;
    if (keys & MK_RBUTTON) buttons |= Qt::RightButton;
    if (keys & MK_MBUTTON) buttons |= Qt::MiddleButton;
    return buttons;
}

Qt::KeyboardModifiers ModifiersFromKeys(WPARAM keys) {
    Qt::KeyboardModifiers mods;
    if (keys & MK_SHIFT) mods |= Qt::ShiftModifier;
    if (keys & MK_CONTROL) mods |= Qt::ControlModifier;
    return mods;
}

// Built on first use, so a cursor can be registered during static initialisation, whatever the
// order of the translation units.
std::map<TCursor, QCursor>& CustomCursors() {
    static std::map<TCursor, QCursor> cursors;
    return cursors;
}

}  // namespace

uint64_t QtFocusEventCount() { return gFocusEvents; }

// Answers from the last input event and not from the keyboard itself: between events the answer
// does not change. A key outside this list reads as up.
bool IsKeyDown(WORD vk) {
    switch (vk) {
        case VK_SHIFT: return gModifiers & Qt::ShiftModifier;
        case VK_CONTROL: return gModifiers & Qt::ControlModifier;
        case VK_MENU: return gModifiers & Qt::AltModifier;
        case VK_LBUTTON: return gButtons & Qt::LeftButton;
        case VK_RBUTTON: return gButtons & Qt::RightButton;
        case VK_MBUTTON: return gButtons & Qt::MiddleButton;
        default: return false;
    }
}

TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState shift;
    if (keys & MK_SHIFT) shift.Include(TShiftStateFlag::ssShift);
    if (keys & MK_CONTROL) shift.Include(TShiftStateFlag::ssCtrl);
    if (keys & MK_LBUTTON) shift.Include(TShiftStateFlag::ssLeft);
    if (keys & MK_RBUTTON) shift.Include(TShiftStateFlag::ssRight);
    if (keys & MK_MBUTTON) shift.Include(TShiftStateFlag::ssMiddle);
    // The message's keys cannot tell about Alt, so it comes from the last event's modifiers. For a
    // message sent from code that is the state of the last real input.
    if (IsKeyDown(VK_MENU)) shift.Include(TShiftStateFlag::ssAlt);
    return shift;
}

// Alt is read from the message's own data, Shift and Ctrl from the last input event. A key message
// sent from code therefore decides its Alt itself but takes the other two from the keyboard's last
// known state.
TShiftState KeyDataToShiftState(LPARAM keyData) {
    TShiftState shift;
    if (IsKeyDown(VK_SHIFT)) shift.Include(TShiftStateFlag::ssShift);
    if (IsKeyDown(VK_CONTROL)) shift.Include(TShiftStateFlag::ssCtrl);
    if (keyData & KF_ALTDOWN_LPARAM) shift.Include(TShiftStateFlag::ssAlt);
    return shift;
}

// A hint holds a short and a long part around the first bar: "Save|Writes the file" gives "Save".
// Without a bar the whole text serves as both.
std::string GetShortHint(const std::string& hint) {
    const auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

// Only the first bar divides: "a|b|c" gives "b|c".
std::string GetLongHint(const std::string& hint) {
    const auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// Registering an index again replaces its cursor. ToQCursor looks here only after its own list, so
// a cursor registered under an index named there is not the one shown.
void RegisterCursor(TCursor index, const QCursor& cursor) { CustomCursors()[index] = cursor; }

bool IsCursorRegistered(TCursor index) { return CustomCursors().count(index) > 0; }

QCursor ToQCursor(TCursor cursor) {
    switch (cursor) {
        case crNone: return QCursor(Qt::BlankCursor);
        case crCross: return QCursor(Qt::CrossCursor);
        case crIBeam: return QCursor(Qt::IBeamCursor);
        case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
        case crSizeNS: return QCursor(Qt::SizeVerCursor);
        case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
        case crSizeWE: return QCursor(Qt::SizeHorCursor);
        case crUpArrow: return QCursor(Qt::UpArrowCursor);
        case crHourGlass:
        case crSQLWait: return QCursor(Qt::WaitCursor);
        case crDrag:
        case crMultiDrag: return QCursor(Qt::DragCopyCursor);
        case crNoDrop:
        case crNo: return QCursor(Qt::ForbiddenCursor);
        case crHSplit: return QCursor(Qt::SplitHCursor);
        case crVSplit: return QCursor(Qt::SplitVCursor);
        case crAppStart: return QCursor(Qt::BusyCursor);
        case crHelp: return QCursor(Qt::WhatsThisCursor);
        case crHandPoint: return QCursor(Qt::PointingHandCursor);
        case crSizeAll: return QCursor(Qt::SizeAllCursor);
        default: break;
    }
    // Reached by the indexes the switch does not name. One that was never registered ends as the
    // plain arrow, so the caller always gets a usable cursor.
    auto it = CustomCursors().find(cursor);
    return it != CustomCursors().end() ? it->second : QCursor(Qt::ArrowCursor);
}

// ---------------------------------------------------------------------------
// Widgets and their controls

TWidgetBridge* BridgeOf(QWidget* widget) { return dynamic_cast<TWidgetBridge*>(widget); }

void HandleGuiExceptionFor(TWinControl* control) { HandleGuiException(control); }

// The bridge outlives its control when the control is destroyed inside one of the widget's events.
// EventDepth counts the events nested on this widget, and DestroyWnd reads it to learn whether the
// widget may be deleted at once.
bool RouteWidgetEvent(TWidgetBridge* bridge, QEvent* event, bool viewport) {
    TWinControl* control = bridge->Control;
    // After DestroyWnd the bridge has no control, and what still arrives is left to Qt.
    if (!control) return viewport ? bridge->BaseViewportEvent(event) : bridge->BaseEvent(event);
    ++bridge->EventDepth;
    bool result = true;
    try {
        result = control->QtEvent(bridge, event, viewport);
    } catch (...) {
        // Stops the exception here, since Qt's event loop is not made to have one thrown through
        // it. The control is read from the bridge again because the handler may have destroyed it,
        // which leaves null there.
        HandleGuiException(bridge->Control);
    }
    // Only the outermost event may let the widget go; an inner one would pull it from under the
    // outer. deleteLater is used because the widget's own event function is still on the stack at
    // this point.
    if (--bridge->EventDepth == 0 && bridge->DeleteWhenIdle) bridge->Widget()->deleteLater();
    return result;
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner) : TComponent(owner), FFont(new TFont) {
    ControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                    TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks};
    FColor = clWindow;
    // The default procedure is kept beside the current one. While the two are equal nobody has put
    // a procedure in front, and PaintControls and ClientErasedWith take their short cuts on that
    // test.
    FDefWindowProc = TWndMethod(this, &TControl::WndProc);
    FWindowProc = FDefWindowProc;
    FFont->OnChange = [this](TObject*) { FontChanged(); };
}

// The capture is given back while the parent is still known, since SetCaptureWindow clears the
// parent's note of its capturing child. A windowed control has left its parent by now, in its own
// destructor, so the RemoveControl here serves the windowless ones.
TControl::~TControl() {
    delete FActionLink;
    if (GetCaptureControl() == this) ReleaseCaptureWindow();
    if (FParent) FParent->RemoveControl(this);
    delete FFont;
}

// SetBounds does not call Resize while loading. Size and alignment are settled here once, with the
// properties read.
void TControl::Loaded() {
    TComponent::Loaded();
    if (FAutoSize) AdjustSize();
    RequestAlign();
}

// The other half of the FreeNotification in SetPopupMenu: a menu freed before the control would
// otherwise leave a dangling pointer here.
void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FPopupMenu) FPopupMenu = nullptr;
}

// Runs the message at once and returns its result. It enters through FWindowProc, so a procedure
// set in front of the control sees the message before WndProc does.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    // A copy, so a procedure that frees the control does not free itself.
    const TWndMethod proc = FWindowProc;
    proc(message);
    return message.Result;
}

namespace {
bool DragMouseMessage(TControl* control, TMessage& m);
}

// While this control is the source of a drag, its mouse messages steer the drag and go no further:
// no click and no mouse handler comes from them.
void TControl::WndProc(TMessage& message) {
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST && DragMouseMessage(this, message)) return;
    Dispatch(message);
}

// Subclasses handle their own messages first and pass the rest on to here. What no case names ends
// in DefaultHandler, which is also where a handler sends a message it wants treated in the
// ordinary way.
void TControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
        case WM_LBUTTONDOWN: WMLButtonDown(m); break;
        case WM_LBUTTONUP: WMLButtonUp(m); break;
        case WM_LBUTTONDBLCLK: WMLButtonDblClk(m); break;
        case WM_RBUTTONDOWN:
        // The double click shares the press's method, which tells the two apart by m.Msg and adds
        // ssDouble.
        case WM_RBUTTONDBLCLK: WMRButtonDown(m); break;
        case WM_RBUTTONUP: WMRButtonUp(m); break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: WMMButtonDown(m); break;
        case WM_MBUTTONUP: WMMButtonUp(m); break;
        case WM_MOUSEMOVE: WMMouseMove(m); break;
        case WM_CONTEXTMENU: WMContextMenu(m); break;
        case WM_CANCELMODE: WMCancelMode(m); break;
        case WM_NCHITTEST: WMNCHitTest(m); break;
        case CM_DRAG: CMDrag(m); break;
        case CM_ENABLEDCHANGED: CMEnabledChanged(m); break;
        case CM_VISIBLECHANGED: CMVisibleChanged(m); break;
        case CM_TEXTCHANGED: CMTextChanged(m); break;
        case CM_FONTCHANGED: CMFontChanged(m); break;
        case CM_COLORCHANGED: CMColorChanged(m); break;
        case CM_PARENTFONTCHANGED: CMParentFontChanged(m); break;
        case CM_PARENTCOLORCHANGED: CMParentColorChanged(m); break;
        case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(m); break;
        case CM_MOUSEENTER: CMMouseEnter(m); break;
        case CM_MOUSELEAVE: CMMouseLeave(m); break;
        case CM_HITTEST: CMHitTest(m); break;
        case CM_CURSORCHANGED: CMCursorChanged(m); break;
        default: DefaultHandler(m); break;
    }
}

void TControl::DefaultHandler(TMessage& m) {
    // A windowless control keeps its text itself.
    switch (m.Msg) {
        case WM_SETTEXT:
            // A null text pointer counts as an empty text.
            FText = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
            m.Result = 1;
            break;
        case WM_GETTEXTLENGTH:
            m.Result = static_cast<LRESULT>(FText.size());
            break;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<char*>(m.LParam);
            const size_t size = m.WParam;
            if (!buffer || size == 0) {
                m.Result = 0;
                break;
            }
            // One byte of the buffer is kept for the terminator: with a size of 4 the text "Hello"
            // is copied as "Hel" and the result is 3. The result never counts the terminator.
            const size_t n = std::min(size - 1, FText.size());
            std::copy_n(FText.data(), n, buffer);
            buffer[n] = '\0';
            m.Result = static_cast<LRESULT>(n);
            break;
        }
        default:
            break;
    }
}

std::string TControl::GetText() {
    // Most texts fit a small buffer: asked for once; a text that fills it
    // may be longer, and is measured first.
    char small[256];
    const LRESULT read = Perform(WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small));
    // 254 characters or fewer are surely the whole text. 255 may be a text of just that length or
    // the start of a longer one, so that case is measured.
    if (read >= 0 && read < static_cast<LRESULT>(sizeof small) - 1) return std::string(small, static_cast<size_t>(read));
    const LRESULT length = Perform(WM_GETTEXTLENGTH);
    // One more than the measured length, for the terminator WM_GETTEXT writes.
    std::string buffer(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    const LRESULT copied = Perform(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    // The count of the second read decides the length, which also drops the terminator's place.
    buffer.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
    return buffer;
}

// Compared through GetText, so a windowed control is measured by what its widget shows now and not
// by the last text set. Setting an equal text sends nothing, and CM_TEXTCHANGED therefore follows
// a real change.
void TControl::SetText(const std::string& value) {
    if (GetText() == value) return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    Perform(CM_TEXTCHANGED);
}

// FParent is not written here: RemoveControl clears it and InsertControl sets it. The old parent
// must let go first, or the control would stand in two child lists.
void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    if (parent == this) throw EInvalidOperation("Um controle não pode ser pai de si mesmo");
    if (FParent) FParent->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    const bool sized = width != FWidth || height != FHeight;
    // The old place is marked for repaint before the fields change, the new one by Invalidate
    // after. Without the first, the control's picture would stay behind where it was.
    if (FParent && FVisible) FParent->InvalidateRect(GetBoundsRect());
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    Invalidate();
    // A move from outside gives the anchors a new starting point. A move made by ApplyAnchorRules
    // must not, as it is worked out from that starting point.
    if (!FApplyingAnchors) UpdateAnchorRules();
    RequestAlign();
    // The resize handler runs last, with the control at its final place. During loading Loaded
    // takes care of the layout.
    if (sized && !IsLoading()) Resize();
}

TRect TControl::GetClientRect() const { return Rect(0, 0, FWidth, FHeight); }

// Keeps whatever lies between the outer and the client width: a control 200 wide with a client
// width of 196, asked for 300, becomes 304 wide.
void TControl::SetClientWidth(int value) {
    SetWidth(FWidth - GetClientWidth() + value);
}

void TControl::SetClientHeight(int value) {
    SetHeight(FHeight - GetClientHeight() + value);
}

// A windowless control has no frame, so its client area starts at its own corner. The recursion
// climbs to the nearest window with a widget, which knows its screen position.
TPoint TControl::GetClientOrigin() const {
    if (!FParent) return {FLeft, FTop};
    const TPoint origin = FParent->GetClientOrigin();
    return {origin.X + FLeft, origin.Y + FTop};
}

TPoint TControl::ClientToScreen(const TPoint& p) const {
    const TPoint origin = GetClientOrigin();
    return {p.X + origin.X, p.Y + origin.Y};
}

TPoint TControl::ScreenToClient(const TPoint& p) const {
    const TPoint origin = GetClientOrigin();
    return {p.X - origin.X, p.Y - origin.Y};
}

void TControl::SetAlign(TAlign value) {
    if (value == FAlign) return;
    const TAlign old = FAlign;
    FAlign = value;
    // Leaving an alignment asks for a new layout too, since the siblings may now take the room it
    // held.
    if (FParent && (old != TAlign::alNone || value != TAlign::alNone)) FParent->Realign();
}

// The present bounds become the new starting point, so changing the anchors moves nothing until
// the parent is sized next.
void TControl::SetAnchors(TAnchors value) {
    if (value == FAnchors) return;
    FAnchors = value;
    UpdateAnchorRules();
}

void TControl::SetAutoSize(bool value) {
    if (value == FAutoSize) return;
    FAutoSize = value;
    if (value) AdjustSize();
}

// A control without alignment takes no room from its siblings, so its changes need no new layout
// of the parent.
void TControl::RequestAlign() {
    if (FParent && FAlign != TAlign::alNone) FParent->Realign();
}

// Records the parent's client size and the control's bounds as a pair. ApplyAnchorRules measures
// every later parent size against this pair, so the two must always be taken together.
void TControl::UpdateAnchorRules() {
    if (!FParent || FApplyingAnchors) return;
    const TRect client = FParent->GetClientRect();
    // The size of -1 set here is the mark ApplyAnchorRules looks for. Rules taken against an empty
    // parent would count its whole later size as growth.
    if (client.Width() <= 0 && client.Height() <= 0) {
        // The parent has no size yet: the rules are taken once it has.
        FOriginalParentSize = {-1, -1};
        return;
    }
    FOriginalParentSize = {client.Width(), client.Height()};
    FAnchorBounds = GetBoundsRect();
}

// Starts from the recorded bounds each time and not from the present ones. The halves lost in dx /
// 2 therefore do not add up over many small resizes, and a parent returning to its first size
// brings the control back exactly.
void TControl::ApplyAnchorRules() {
    if (!FParent || FAlign != TAlign::alNone) return;
    if (FOriginalParentSize.X < 0) {
        UpdateAnchorRules();
        return;
    }
    const bool left = FAnchors.Contains(TAnchorKind::akLeft);
    const bool right = FAnchors.Contains(TAnchorKind::akRight);
    const bool top = FAnchors.Contains(TAnchorKind::akTop);
    const bool bottom = FAnchors.Contains(TAnchorKind::akBottom);
    // Held to the left and top alone, the control stays where it is whatever the parent does.
    if (left && top && !right && !bottom) return;
    const TRect client = FParent->GetClientRect();
    const int dx = client.Width() - FOriginalParentSize.X;
    const int dy = client.Height() - FOriginalParentSize.Y;
    int l = FAnchorBounds.Left, w = FAnchorBounds.Width();
    int t = FAnchorBounds.Top, h = FAnchorBounds.Height();
    // With a parent grown from 400 to 500, dx is 100. A control at 300 and 80 wide goes to 400
    // when only the right is held, becomes 180 wide when both sides are held, and goes to 350 when
    // neither is.
    if (right) {
        if (left) w += dx;
        else l += dx;
    } else if (!left) {
        l += dx / 2;
    }
    // The same three cases downwards: both edges held stretch, the bottom alone moves, and neither
    // moves by half the growth.
    if (bottom) {
        if (top) h += dy;
        else t += dy;
    } else if (!top) {
        t += dy / 2;
    }
    // Keeps SetBounds from taking the result as a new starting point. The flag is also lowered
    // when a resize handler throws, or the anchors would never be recorded again.
    FApplyingAnchors = true;
    try {
        SetBounds(l, t, w, h);
    } catch (...) {
        FApplyingAnchors = false;
        throw;
    }
    FApplyingAnchors = false;
}

// The parent lays out again after the message, because AlignControls passes over hidden controls
// and their room goes to the others.
void TControl::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    RequestAlign();
}

void TControl::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    Perform(CM_ENABLEDCHANGED);
}

// Switching this off changes nothing at once: the control keeps the font it has and stops
// following.
void TControl::SetParentFont(bool value) {
    if (value == FParentFont) return;
    FParentFont = value;
    if (value && FParent) Perform(CM_PARENTFONTCHANGED);
}

// Called by the font itself on any change. A change from the program ends the following of the
// parent; one made by CMParentFontChanged, marked by the flag, does not.
void TControl::FontChanged() {
    if (!FSettingParentFont) FParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetColor(TColor value) {
    // The same colour set by hand still goes through while the control follows its parent, because
    // the following has to end.
    if (value == FColor && !FParentColor) return;
    FColor = value;
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (value == FParentColor) return;
    FParentColor = value;
    if (value && FParent) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode value) {
    if (value == FBiDiMode) return;
    FBiDiMode = value;
    Perform(CM_BIDIMODECHANGED);
}

void TControl::SetCursor(TCursor value) {
    if (value == FCursor) return;
    FCursor = value;
    Perform(CM_CURSORCHANGED);
}

// Setting the value by hand ends the following of the parent, even when the value is the one
// already in force.
void TControl::SetShowHint(bool value) {
    FParentShowHint = false;
    if (value == FShowHint) return;
    FShowHint = value;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
    if (value == FParentShowHint) return;
    FParentShowHint = value;
    if (value && FParent) Perform(CM_PARENTSHOWHINTCHANGED);
}

bool TControl::GetEffectiveShowHint() const { return FShowHint; }

// The notification is withdrawn from the old menu and asked of the new one, so that Notification
// hears of the freeing of the menu held now.
void TControl::SetPopupMenu(TPopupMenu* value) {
    if (value == FPopupMenu) return;
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = value;
    if (value) value->FreeNotification(this);
}

// A windowless control shows when it is visible and its parent shows; the chain ends at a window,
// which asks its widget.
bool TControl::IsShowing() const { return FVisible && FParent && FParent->IsShowing(); }

// A hidden control has no area to repaint, except in the designer, where it still counts.
void TControl::Invalidate() {
    if (FParent && (FVisible || IsDesigning())) FParent->InvalidateRect(GetBoundsRect());
}

void TControl::Update() {
    if (FParent) FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// The end of the parent's list is the top: PaintControls draws it last and ControlAtPos asks it
// first. A control with a widget also has to be raised in Qt, which keeps its own stacking order.
void TControl::BringToFront() {
    if (!FParent) return;
    auto& list = FParent->FControls;
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    if (auto* win = dynamic_cast<TWinControl*>(this); win && win->FWidget) win->FWidget->raise();
    Invalidate();
}

void TControl::SendToBack() {
    if (!FParent) return;
    auto& list = FParent->FControls;
    list.erase(std::find(list.begin(), list.end(), this));
    // The front of the list is painted first and asked last for the mouse.
    list.insert(list.begin(), this);
    if (auto* win = dynamic_cast<TWinControl*>(this); win && win->FWidget) win->FWidget->lower();
    Invalidate();
}

// With no widget of its own, the control's picture is cut out of the parent's. The parent's
// picture includes its frame, so a control at 10 under a frame of 2 is cut at 12.
QImage TControl::GrabImage() {
    if (!FParent) return {};
    const QImage parent = FParent->GrabImage();
    const TPoint offset = FParent->ClientOffset();
    return parent.copy(QRect(FLeft + offset.X, FTop + offset.Y, FWidth, FHeight));
}

// The handler goes before the action: with OnClick set, the action link is not executed from here.
void TControl::Click() {
    if (OnClick) OnClick(this);
    else if (FActionLink) FActionLink->Execute(this);
}

TBasicAction* TControl::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

// The link is made on first need and reused for later actions. Null deletes it, and the caption,
// state and hint taken from the action stay as they are.
void TControl::SetAction(TBasicAction* value) {
    if (!value) {
        delete FActionLink;
        FActionLink = nullptr;
        return;
    }
    if (!FActionLink) FActionLink = CreateActionLink();
    FActionLink->SetAction(value);
}

TControlActionLink* TControl::CreateActionLink() { return new TControlActionLink(this); }

void TControl::InitiateAction() {
    if (FActionLink) FActionLink->Update();
}

// Copies the action's properties through the setters, so the control sends its usual change
// messages. A sender that is no TCustomAction has none of them to give.
void TControl::ActionChange(TObject* sender, bool) {
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action) return;
    SetCaption(action->GetCaption());
    SetEnabled(action->GetEnabled());
    SetHint(action->GetHint());
    SetVisible(action->GetVisible());
}

void TControlActionLink::Change() {
    // The control takes over the action's properties before the base class carries on with the
    // change.
    FClient->ActionChange(FAction, false);
    TActionLink::Change();
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// The extra shift flags bring in ssDouble, which the message's keys cannot express. The
// coordinates are already relative to this control, as RouteControlMouse or QtClientPos made them.
void TControl::DoMouseDown(TMessage& m, TMouseButton button, TShiftState shift) {
    if (ControlStyle.Contains(TControlStyleFlag::csNoStdEvents)) return;
    MouseDown(button, KeysToShiftState(m.WParam) + shift, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

void TControl::DoMouseUp(TMessage& m, TMouseButton button) {
    if (ControlStyle.Contains(TControlStyleFlag::csNoStdEvents)) return;
    MouseUp(button, KeysToShiftState(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

void TControl::WMLButtonDown(TMessage& m) {
    // A press elsewhere cancels what the form's focused control holds open.
    if (TCustomForm* form = GetParentForm(this); form && form != this)
        form->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
    // With automatic dragging the press starts a drag and nothing else: csClicked is not set and
    // OnMouseDown is not called. The drag takes the messages that follow, up to the release.
    if (DragMode == TDragMode::dmAutomatic && !IsDesigning()) {
        BeginDrag(false);
        return;
    }
    // The widget handles the press before the handlers run, so they see its state after the press.
    DefaultHandler(m);
    // Remembers that the press began here; WMLButtonUp makes a click only of a press and release
    // on the same control.
    if (ControlStyle.Contains(TControlStyleFlag::csClickEvents))
        ControlState.Include(TControlStateFlag::csClicked);
    DoMouseDown(m, TMouseButton::mbLeft, {});
}

// The second press of a double click arrives as this message in place of WM_LBUTTONDOWN. csClicked
// is not set, so its release brings no further Click: the order is Click, DblClick, then
// OnMouseDown with ssDouble.
void TControl::WMLButtonDblClk(TMessage& m) {
    DefaultHandler(m);
    if (ControlStyle.Contains(TControlStyleFlag::csClickEvents)) DblClick();
    DoMouseDown(m, TMouseButton::mbLeft, {TShiftStateFlag::ssDouble});
}

void TControl::WMLButtonUp(TMessage& m) {
    DefaultHandler(m);
    // The flag goes before Click runs and also when the release lies outside, so a press that is
    // dragged off the control is forgotten. The handlers see Click first and OnMouseUp after it.
    if (ControlState.Contains(TControlStateFlag::csClicked)) {
        ControlState.Exclude(TControlStateFlag::csClicked);
        if (PtInRect(GetClientRect(), LParamToPoint(m.LParam))) Click();
    }
    DoMouseUp(m, TMouseButton::mbLeft);
}

void TControl::OtherButtonDown(TMessage& m, TMouseButton button, UINT dblClickMsg) {
    DefaultHandler(m);
    DoMouseDown(m, button, m.Msg == dblClickMsg ? TShiftState{TShiftStateFlag::ssDouble} : TShiftState{});
}

void TControl::OtherButtonUp(TMessage& m, TMouseButton button) {
    DefaultHandler(m);
    DoMouseUp(m, button);
}

void TControl::WMRButtonDown(TMessage& m) { OtherButtonDown(m, TMouseButton::mbRight, WM_RBUTTONDBLCLK); }

void TControl::WMRButtonUp(TMessage& m) { OtherButtonUp(m, TMouseButton::mbRight); }

void TControl::WMMButtonDown(TMessage& m) { OtherButtonDown(m, TMouseButton::mbMiddle, WM_MBUTTONDBLCLK); }

void TControl::WMMButtonUp(TMessage& m) { OtherButtonUp(m, TMouseButton::mbMiddle); }

// The hint logic hears of each move even when the control suppresses the standard mouse events.
void TControl::WMMouseMove(TMessage& m) {
    DefaultHandler(m);
    if (Application) Application->HintMouseMessage(this, m);
    if (!ControlStyle.Contains(TControlStyleFlag::csNoStdEvents))
        MouseMove(KeysToShiftState(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

void TControl::SetMouseCapture(bool value) {
    // Giving up a capture held by another control is prevented here: false does nothing unless
    // this control is the holder.
    if (value == GetMouseCapture()) return;
    SetCaptureControl(value ? this : nullptr);
}

void TControl::WMCancelMode(TMessage&) {
    if (GetMouseCapture()) SetMouseCapture(false);
}

void TControl::PopupMenuAt(const TPoint& screenPos) {
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(screenPos.X, screenPos.Y);
}

void TControl::WMContextMenu(TMessage& m) {
    TPoint pos = LParamToPoint(m.LParam);
    // A position of -1, -1 stands for the menu key, as QtEvent sends it. The menu then opens at
    // the middle: for a control of 80 by 20, at its point 40, 10.
    if (pos.X == -1 && pos.Y == -1) pos = ClientToScreen({FWidth / 2, FHeight / 2});
    if (FPopupMenu && FPopupMenu->AutoPopup) {
        PopupMenuAt(pos);
        m.Result = 1;
        return;
    }
    // Without a menu of its own the control asks its parent. The position goes on unchanged, so a
    // keyboard request opens the menu at the middle of the control that has one.
    if (FParent) {
        m.Result = FParent->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
        return;
    }
    DefaultHandler(m);
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }

// Asks the parent directly, because Invalidate skips a control that has just been hidden, and then
// its picture would remain.
void TControl::CMVisibleChanged(TMessage&) {
    if (FParent) FParent->InvalidateRect(GetBoundsRect());
}

void TControl::CMTextChanged(TMessage&) {
    if (FAutoSize) AdjustSize();
    Invalidate();
}

void TControl::CMFontChanged(TMessage&) {
    if (FAutoSize) AdjustSize();
    Invalidate();
}

void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage&) {
    if (!FParentFont || !FParent) return;
    // Assign makes the font call FontChanged. Without this flag that call would take the copy for
    // a change by the program and end the following of the parent after one update.
    FSettingParentFont = true;
    try {
        FFont->Assign(FParent->GetFont());
    } catch (...) {
        FSettingParentFont = false;
        throw;
    }
    FSettingParentFont = false;
}

void TControl::CMParentColorChanged(TMessage&) {
    if (!FParentColor || !FParent) return;
    // An equal colour ends the spread here: the control's own children are not told again.
    if (FColor == FParent->FColor) return;
    // Written straight to the field, since SetColor would switch FParentColor off.
    FColor = FParent->FColor;
    Perform(CM_COLORCHANGED);
}

void TControl::CMParentShowHintChanged(TMessage&) {
    if (!FParentShowHint || !FParent) return;
    if (FShowHint == FParent->FShowHint) return;
    // Set without SetShowHint for the same reason as the colour: the setter would end the
    // following of the parent.
    FShowHint = FParent->FShowHint;
    Perform(CM_SHOWHINTCHANGED);
}

// Climbs through the parents with LParam unchanged, so each ancestor can see which control the
// mouse really entered.
void TControl::CMMouseEnter(TMessage& m) {
    if (FParent) FParent->Perform(CM_MOUSEENTER, 0, m.LParam);
}

void TControl::CMMouseLeave(TMessage& m) {
    if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, m.LParam);
}

// Any non-zero result takes the point. A control that answers 0 lets ControlAtPos go on to the
// ones beneath it.
void TControl::CMHitTest(TMessage& m) { m.Result = HTCLIENT; }

void TControl::CMCursorChanged(TMessage&) {}

// A form passed in gives itself when it has no parent. The result is null when the control is null
// or when the top of its chain is not a form.
TCustomForm* GetParentForm(TControl* control) {
    // Only the control at the top of the chain can be the form: the one
    // type check is made there.
    if (!control) return nullptr;
    while (TControl* parent = control->GetParent()) control = parent;
    return dynamic_cast<TCustomForm*>(control);
}


// ---------------------------------------------------------------------------
// Dragging

namespace {

// One drag from BeginDrag to DragDone. Until the mouse has gone the threshold it is only a
// possible drag: Started is false and Object is null.
struct TDragRun {
    TControl* Control = nullptr;
    TDragObject* Object = nullptr;
    // True when DragInit made the object itself, which DragDone then deletes. An object given by
    // the start handler stays the handler's.
    bool OwnObject = false;
    bool Started = false;
    TPoint Start;
    int Threshold = 0;
    // The control that got the last enter message and is owed a leave or a drop.
    TControl* Target = nullptr;
    // The target's last answer; a release over it drops only when this is true.
    bool Accepted = false;
};
// Null while nothing is dragged, so there is one drag at a time. Handlers called during a drag can
// end it and clear this pointer.
TDragRun* gDrag = nullptr;
// Where the mouse last was, in screen coordinates (from the input events).
TPoint gMouseScreenPos;

// The source the drag handlers see: the control of a control's drag.
TObject* DragSource(TDragObject* object) {
    // Handlers expect to see the dragged control as the source. A drag object of another kind is
    // passed to them as it is.
    if (auto* c = dynamic_cast<TDragControlObject*>(object)) return c->Control;
    return object;
}

// Needs a drag that has its object. The target and its local position are stored in the object
// before the message, so handlers can read them there. The result is the target's consent.
bool SendDrag(TControl* target, TDragMessage kind, const TPoint& pos) {
    TDragRec rec{pos, gDrag->Object, target};
    gDrag->Object->DragTarget = target;
    gDrag->Object->DragTargetPos = target->ScreenToClient(pos);
    return target->Perform(CM_DRAG, kind, reinterpret_cast<LPARAM>(&rec)) != 0;
}

// The start handler may supply its own object by filling the reference; otherwise a plain control
// object is made. It may also end the drag, and then there is nothing left to mark as started.
void DragInit() {
    TDragObject* object = nullptr;
    gDrag->Control->DoStartDrag(object);
    if (!gDrag) return;   // the handler ended it
    if (!object) {
        object = new TDragControlObject(gDrag->Control);
        gDrag->OwnObject = true;
    }
    gDrag->Object = object;
    gDrag->Started = true;
}

void DragTo(const TPoint& pos) {
    if (!gDrag->Started) {
        // Both distances must stay under the threshold for the drag to wait. With a threshold of
        // 10 a move by 9 and 9 does nothing, a move by 10 and 0 starts it.
        if (std::abs(pos.X - gDrag->Start.X) < gDrag->Threshold && std::abs(pos.Y - gDrag->Start.Y) < gDrag->Threshold)
            return;
        DragInit();
        if (!gDrag || !gDrag->Started) return;
    }
    gDrag->Object->DragPos = pos;
    TControl* target = FindDragTarget(pos, false);
    if (target != gDrag->Target) {
        if (TControl* old = gDrag->Target) {
            // Cleared before the leave message: if the handler ends the drag, DragDone finds no
            // target and sends no second leave.
            gDrag->Target = nullptr;
            SendDrag(old, dmDragLeave, pos);
            if (!gDrag) return;
        }
        gDrag->Target = target;
        gDrag->Accepted = target && SendDrag(target, dmDragEnter, pos);
    } else if (target) {
        // Consent is asked again at each move, since a target may accept on one part of its area
        // and refuse on another.
        gDrag->Accepted = SendDrag(target, dmDragMove, pos);
    }
}

void DragDone(bool drop) {
    if (!gDrag) return;
    std::unique_ptr<TDragRun> run(gDrag);
    // A drag that never started has no object and ends where it began.
    const TPoint pos = run->Object ? run->Object->DragPos : run->Start;
    TControl* target = nullptr;
    TPoint targetPos;
    if (run->Started && run->Target) {
        TControl* over = run->Target;
        // A release over a target that refused counts as no drop, and the target gets a leave
        // message instead.
        const bool dropped = drop && run->Accepted;
        run->Object->Dropped = dropped;
        if (dropped) {
            SendDrag(over, dmDragDrop, pos);
            target = over;
            targetPos = over->ScreenToClient(pos);
        } else {
            SendDrag(over, dmDragLeave, pos);
        }
    }
    // SendDrag above still reads gDrag, so it is cleared only now. The source's closing handlers
    // run after it, find Dragging false and may begin a new drag.
    gDrag = nullptr;
    TControl* source = run->Control;
    // The capture taken in BeginDrag is given back, unless another control has taken it over
    // meanwhile.
    if (GetCaptureControl() == source) ReleaseCaptureWindow();
    // A press that never became a drag ends silently. After a started one DoEndDrag always runs,
    // with a null target when nothing took the drop, and then after DragCanceled.
    if (run->Started) {
        if (!target) source->DragCanceled();
        source->DoEndDrag(target, targetPos.X, targetPos.Y);
    }
    if (run->OwnObject) delete run->Object;
}

// Returns true for every mouse message of the dragging control, including those that have no
// effect here, so WndProc passes none of them on.
bool DragMouseMessage(TControl* control, TMessage& m) {
    if (!gDrag || gDrag->Control != control) return false;
    const TPoint pos = control->ClientToScreen(LParamToPoint(m.LParam));
    switch (m.Msg) {
        case WM_MOUSEMOVE: DragTo(pos); break;
        case WM_LBUTTONUP:
            // A release before the threshold finds no object yet; DragDone then just puts the
            // state away.
            if (gDrag->Object) gDrag->Object->DragPos = pos;
            DragDone(true);
            break;
        case WM_RBUTTONDOWN: DragDone(false); break;
        default: break;
    }
    return true;
}

// Searches from the top of the child list down and goes into windowed children as deep as it can.
// Where no child takes the point, the parent itself is the answer.
TControl* ControlUnder(TWinControl* parent, const TPoint& screenPos, bool allowDisabled) {
    const TPoint p = parent->ScreenToClient(screenPos);
    for (int i = parent->GetControlCount() - 1; i >= 0; --i) {
        TControl* child = parent->GetControl(i);
        // A disabled child is passed over as if it were not there, so the control beneath it or
        // the parent is found.
        if (!child->GetVisible() || (!allowDisabled && !child->GetEnabled())) continue;
        if (!PtInRect(child->GetBoundsRect(), p)) continue;
        if (auto* win = dynamic_cast<TWinControl*>(child)) return ControlUnder(win, screenPos, allowDisabled);
        return child;
    }
    return parent;
}

}  // namespace

TDragImageList* TDragControlObject::GetDragImages() { return nullptr; }

TDragObject* GetDragObject() { return gDrag ? gDrag->Object : nullptr; }
TControl* GetDragControl() { return gDrag ? gDrag->Control : nullptr; }
void CancelDrag() { DragDone(false); }

TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled) {
    if (!Screen) return nullptr;
    // The active form first: it lies over the others.
    std::vector<TCustomForm*> forms;
    if (TCustomForm* active = Screen->GetActiveForm()) forms.push_back(active);
    // The other forms follow from the end of the screen's list to its start, with the active one
    // left out as it already stands first.
    for (int i = Screen->GetFormCount() - 1; i >= 0; --i)
        if (Screen->GetForms(i) != Screen->GetActiveForm()) forms.push_back(Screen->GetForms(i));
    for (TCustomForm* form : forms) {
        if (!form->IsShowing() || !form->GetWidget()->isVisible()) continue;
        const TPoint origin = form->ClientToScreen({0, 0});
        // Only the client area counts: over a form's frame the search goes on with the next form.
        if (!PtInRect(Bounds(origin.X, origin.Y, form->GetClientWidth(), form->GetClientHeight()), screenPos)) continue;
        // The first form containing the point decides, even when a later one lies there too.
        return ControlUnder(form, screenPos, allowDisabled);
    }
    return nullptr;
}

void TControl::BeginDrag(bool immediate, int threshold) {
    if (gDrag) return;
    gDrag = new TDragRun;
    gDrag->Control = this;
    gDrag->Start = gMouseScreenPos;
    // A negative threshold means the platform's own distance, at least 1 so that the press alone
    // does not start the drag. Zero starts it at the first move.
    gDrag->Threshold = threshold < 0 ? std::max(QApplication::startDragDistance(), 1) : threshold;
    SetCaptureControl(this);
    // An immediate drag does not wait for the mouse: the object is made now and the control under
    // the start point gets its enter message. The start handler may already have ended it.
    if (immediate) {
        DragInit();
        if (gDrag && gDrag->Started) DragTo(gDrag->Start);
    }
}

// A control ends its own drag only; CancelDrag ends whichever one runs.
void TControl::EndDrag(bool drop) {
    if (gDrag && gDrag->Control == this) DragDone(drop);
}

bool TControl::Dragging() const { return gDrag && gDrag->Control == this; }

// Without a handler the drag is refused. With one, consent is the starting value, so a handler
// that leaves accept alone accepts.
void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    accept = false;
    if (OnDragOver) {
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TObject* source, int x, int y) {
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
    if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

// The receiving end of SendDrag: turns the message into DragOver or DragDrop with the position in
// this control's coordinates. The consent goes back in m.Result; a leave message also runs
// DragOver, but DragTo and DragDone ignore its answer.
void TControl::CMDrag(TMessage& m) {
    auto* rec = reinterpret_cast<TDragRec*>(m.LParam);
    if (!rec || !rec->Source) return;
    const TPoint p = ScreenToClient(rec->Pos);
    TObject* source = DragSource(rec->Source);
    switch (m.WParam) {
        case dmDragEnter:
        case dmDragLeave:
        case dmDragMove: {
            bool accept = false;
            const TDragState state = m.WParam == dmDragEnter   ? TDragState::dsDragEnter
                                     : m.WParam == dmDragLeave ? TDragState::dsDragLeave
                                                               : TDragState::dsDragMove;
            DragOver(source, p.X, p.Y, state, accept);
            m.Result = accept ? 1 : 0;
            break;
        }
        case dmDragDrop: DragDrop(source, p.X, p.Y); break;
        default: break;
    }
}

void TControl::WMNCHitTest(TMessage& m) { m.Result = HTCLIENT; }

namespace {

// A window being moved or sized by the mouse.
struct TNcTrack {
    // Null when no window is being moved or sized. A single record is enough because the mouse can
    // hold one frame at a time.
    TWinControl* Control = nullptr;
    LRESULT Code = HTNOWHERE;
    TPoint Start;
    // The bounds at the press. Every move is worked out from these and from Start, so clamping at
    // a size limit leaves no error behind when the mouse comes back.
    TRect Bounds;
};
TNcTrack gNcTrack;

}  // namespace

// ---------------------------------------------------------------------------
// Files dropped from the desktop

namespace {
// Handles of the windows that accept files. Entries of destroyed windows are dropped when
// AcceptsFiles meets them.
std::set<HWND>& FileWindows() {
    static std::set<HWND> windows;
    return windows;
}
// The drops not yet released. ReleaseDrop consults it before deleting, so a second release of the
// same handle does nothing.
std::set<HDROP>& LiveDrops() {
    static std::set<HDROP> drops;
    return drops;
}
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    // Yields an empty list when there are no URLs or none of them is a local file, and
    // HandleQtFileDrop then refuses the drag.
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(FromQString(url.toLocalFile()));
    return files;
}
}  // namespace

void SetAcceptFiles(HWND window, bool accept) {
    TWinControl* control = TWinControl::FindControl(window);
    if (!control) return;
    if (accept) FileWindows().insert(window);
    else FileWindows().erase(window);
    // Qt sends no drag events to a widget that does not accept drops, so the set alone would not
    // be enough.
    control->GetWidget()->setAcceptDrops(accept);
}

bool AcceptsFiles(HWND window) {
    if (!FileWindows().count(window)) return false;
    // A handle without a target belongs to a window that is gone; it is forgotten here.
    if (FindWindowTarget(window)) return true;
    FileWindows().erase(window);
    return false;
}

// The drop lives as long as the message takes. The receiver may release it in its handler, as
// programs commonly do with such a handle, and the call after the message then finds nothing left
// to delete.
void DeliverDroppedFiles(HWND window, const std::vector<std::string>& files, const TPoint& point) {
    auto* drop = new TDropFiles{files, point};
    LiveDrops().insert(drop);
    SendWindowMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    ReleaseDrop(drop);
}

bool IsDropHandle(HDROP drop) { return LiveDrops().count(drop) != 0; }

void ReleaseDrop(HDROP drop) {
    if (LiveDrops().erase(drop)) delete drop;
}

// ---------------------------------------------------------------------------
// Mouse capture

namespace {
// The window whose handle has the capture, or null. For a windowless control this is its parent's
// handle.
HWND gCaptureHandle = nullptr;
// The windowless control holding the capture through gCaptureHandle.
TControl* gCaptureChild = nullptr;
}  // namespace

// Also tidies up: a captured window that no longer exists is forgotten before the answer is given,
// so callers need not watch for its destruction.
HWND GetCaptureWindow() {
    if (gCaptureHandle && !FindWindowTarget(gCaptureHandle)) {
        gCaptureHandle = nullptr;
        gCaptureChild = nullptr;
    }
    return gCaptureHandle;
}

// Returns the former holder. A handle that belongs to no window changes nothing; null releases the
// capture.
HWND SetCaptureWindow(HWND handle) {
    const HWND previous = GetCaptureWindow();
    if (handle && !FindWindowTarget(handle)) return previous;
    // Any change ends the hold of a windowless child, even when the handle stays the same.
    // SetCaptureControl builds on this by naming its child afterwards.
    if (gCaptureChild) {
        if (TWinControl* parent = gCaptureChild->GetParent()) parent->FCaptureChild = nullptr;
        gCaptureChild = nullptr;
    }
    gCaptureHandle = handle;
    // Sent with the new state in place, so a handler that asks for the capture sees the new
    // holder. The old one is not told when it captures again itself.
    if (previous && previous != handle)
        SendWindowMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    return previous;
}

void ReleaseCaptureWindow() { SetCaptureWindow(nullptr); }

TControl* GetCaptureControl() {
    const HWND handle = GetCaptureWindow();
    if (!handle) return nullptr;
    // The windowless child is the true holder; the handle alone would name its parent.
    if (gCaptureChild) return gCaptureChild;
    return TWinControl::FindControl(handle);
}

void SetCaptureControl(TControl* control) {
    if (!control) {
        ReleaseCaptureWindow();
        return;
    }
    // A windowed control captures through its own handle, which GetHandle creates if need be.
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        SetCaptureWindow(win->GetHandle());
        return;
    }
    TWinControl* parent = control->GetParent();
    if (!parent) return;
    // The order matters: SetCaptureWindow clears the child, so the child is recorded after it,
    // here and in the parent. RouteControlMouse reads the parent's note.
    SetCaptureWindow(parent->GetHandle());
    gCaptureChild = control;
    parent->FCaptureChild = control;
}

void CancelMouseCapture() {
    const HWND handle = GetCaptureWindow();
    if (!handle) return;
    // The holder gets the chance to give the capture back in its own way. If it has not done so
    // afterwards, it is taken from it.
    SendWindowMessage(handle, WM_CANCELMODE, 0, 0);
    if (GetCaptureWindow() == handle) ReleaseCaptureWindow();
}

// ---------------------------------------------------------------------------
// TWinControl: Qt events into messages

struct TWinControl::TQtEventContext {
    TWidgetBridge* Bridge;
    QEvent* Event;
    bool Viewport;
    // The context of the event this one interrupted on the same control, put back when this one
    // ends. Nested events, as from a dialog opened in a handler, thus do not lose the outer one.
    TQtEventContext* Outer;
    // The message that stands for the event. DefaultHandler compares against it to tell the
    // event's own message from one sent by code in the meantime.
    UINT Msg = 0;
    // Set when the message got as far as DefaultHandler. False afterwards means that a handler
    // kept the message for itself.
    bool DefaultRan = false;
    bool DefaultResult = false;
    // Keys: the decision is taken once the key and its characters are seen.
    bool DeferDefault = false;
};

namespace {
// The first UTF-16 unit of a character beyond the 16-bit range sent to a
// control as WM_CHAR, waiting there for the second.
struct TPendingSurrogate {
    // Compared by address only; the destructor clears the entry, so a later control at the same
    // address does not inherit half a character.
    const TWinControl* Control = nullptr;
    char16_t Unit = 0;
};
thread_local TPendingSurrogate gPendingSurrogate;
}  // namespace

// No widget is made here. It comes with the first need of a handle or when the control enters a
// parent that has one.
TWinControl::TWinControl(TComponent* owner) : TControl(owner), FBrush(new TBrush) {}

// The widget goes while the children still exist, then the children are deleted from the last to
// the first. Each is taken out of the list before its deletion, so its own destructor finds no
// parent to leave.
TWinControl::~TWinControl() {
    if (gPendingSurrogate.Control == this) gPendingSurrogate = {};
    Destroying();
    if (FParent) FParent->RemoveControl(this);
    // Leaving the parent has already destroyed the handle; this call serves a control that had no
    // parent.
    DestroyHandle();
    while (!FControls.empty()) {
        TControl* child = FControls.back();
        RemoveControl(child);
        delete child;
    }
    delete FBrush;
    // From here on an event that was running when the control was freed
    // touches nothing of it.
    *FLife = false;
}

// The place where a message reaching DefaultHandler becomes Qt's own handling. It happens once per
// message: a second call gives the first result. With DeferDefault set, as for keys, it only notes
// that the message got here.
bool TWinControl::RunQtDefault() {
    TQtEventContext* ctx = FQtContext;
    if (!ctx) return false;
    if (ctx->DefaultRan) return ctx->DefaultResult;
    ctx->DefaultRan = true;
    if (ctx->DeferDefault) return true;
    ctx->DefaultResult = ctx->Viewport ? ctx->Bridge->BaseViewportEvent(ctx->Event)
                                       : ctx->Bridge->BaseEvent(ctx->Event);
    return ctx->DefaultResult;
}

// Sends the message through the window procedure and tells whether Qt's handling was reached. The
// answer is read from the context, which lies on QtEvent's stack and so outlives a control
// destroyed by its handler.
bool TWinControl::DispatchQt(TQtEventContext& ctx, UINT msg, WPARAM wParam, LPARAM lParam,
                             LRESULT* result) {
    ctx.Msg = msg;
    ctx.DefaultRan = false;
    TMessage message{msg, wParam, lParam, 0};
    const TWndMethod proc = GetWindowProc();
    proc(message);
    if (result) *result = message.Result;
    return ctx.DefaultRan;
}

// One context per event, linked to the outer one. The cases differ in when Qt acts: through
// DefaultHandler if the message passes, or before the message for notices such as Enter and
// WindowActivate. After any handler alive() is asked first, and true is returned at once when the
// control is gone.
bool TWinControl::QtEvent(TWidgetBridge* bridge, QEvent* event, bool viewport) {
    TQtEventContext ctx{bridge, event, viewport, FQtContext};
    FQtContext = &ctx;
    // The context is put back however the event ends (exceptions included),
    // unless the control itself went during it.
    struct TRestore {
        TWinControl* Self;
        TQtEventContext* Outer;
        // A shared copy of the control's life flag, readable after the control is freed.
        std::shared_ptr<bool> Life;
        ~TRestore() {
            if (*Life) Self->FQtContext = Outer;
        }
    } restore{this, ctx.Outer, FLife};
    bool result = true;
    // Nothing more of the event once the control or its hold on the widget
    // is gone.
    auto alive = [&] { return *restore.Life && bridge->Control == this; };
    auto finish = [](bool r) { return r; };
    auto runBase = [&] { return RunQtBase(ctx); };
    auto clientPos = [&](const QPoint& local) { return QtClientPos(ctx, local); };

    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            result = HandleQtMouse(event);
            if (!alive()) return true;
            return finish(result);
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(event);
            gModifiers = we->modifiers();
            const QPoint global = we->globalPosition().toPoint();
            // A purely horizontal turn is sent as if it were vertical, since the message carries
            // one distance.
            const int delta = we->angleDelta().y() != 0 ? we->angleDelta().y() : we->angleDelta().x();
            // The keys go in the low word and the distance in the high word as a signed 16-bit
            // value: one step of -120 is stored as 0xFF88.
            const WPARAM w = MAKEWPARAM(static_cast<WORD>(MouseKeys(we->buttons(), we->modifiers())),
                                        static_cast<WORD>(static_cast<int16_t>(delta)));
            // The wheel message carries the screen position, unlike the other mouse messages,
            // which carry the client position.
            const bool ran = DispatchQt(ctx, WM_MOUSEWHEEL, w, PointToLParam({global.x(), global.y()}));
            if (!alive()) return true;
            // A handler that kept the message has dealt with the wheel, and the accepted event is
            // not offered to the parent widget.
            if (!ran) event->accept();
            return finish(ran ? ctx.DefaultResult : true);
        }
        case QEvent::ContextMenu: {
            auto* ce = static_cast<QContextMenuEvent*>(event);
            const TPoint pos = clientPos(ce->pos());
            const QPoint global = ce->globalPos();
            // A request from the keyboard has no position. Both words as 0xFFFF read back as -1,
            // -1, the mark WMContextMenu looks for.
            const LPARAM lp = ce->reason() == QContextMenuEvent::Keyboard
                                  ? MAKELPARAM(0xFFFF, 0xFFFF)
                                  : PointToLParam({global.x(), global.y()});
            // A windowless child has no widget to receive the event, so it is looked up here and
            // asked first. It passes the request up to this control itself when it has no menu.
            TControl* target = viewport ? nullptr : ControlAtPos(pos, false);
            if (target) {
                target->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(FHandle), lp);
                if (!alive()) return true;
                return finish(true);
            }
            DispatchQt(ctx, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(FHandle), lp);
            if (!alive()) return true;
            // Accepted in any case: WMContextMenu climbs the parents by itself, and Qt passing the
            // event on would ask them twice.
            event->accept();
            return finish(true);
        }
        case QEvent::KeyPress:
            if (viewport) return finish(runBase());
            result = HandleQtKey(event);
            if (!alive()) return true;
            return finish(result);
        case QEvent::KeyRelease: {
            if (viewport) return finish(runBase());
            auto* ke = static_cast<QKeyEvent*>(event);
            gModifiers = ke->modifiers();
            WORD vk = VirtualKeyFromQtKey(ke->key(), ke->modifiers() & Qt::KeypadModifier);
            // A key that typed a character still comes up, whatever the
            // character: the handlers of the key's release (a search as
            // one types) run after a Greek or an accented letter too.
            if (vk == 0 && !ke->text().isEmpty() && ke->text().at(0).isPrint()) vk = VK_PACKET;
            // Bits 30 and 31 are set as in a WM_KEYUP: the key was down and is now being released.
            // The low word is the repeat count of 1.
            const LPARAM data = static_cast<LPARAM>(0xC0000001) | ((ke->modifiers() & Qt::AltModifier) ? KF_ALTDOWN_LPARAM : 0);
            // A key with no code in the message world goes straight to Qt.
            const bool ran = vk == 0 ? runBase()
                                     : DispatchQt(ctx, (ke->modifiers() & Qt::AltModifier) ? WM_SYSKEYUP : WM_KEYUP, vk, data);
            if (!alive()) return true;
            event->accept();
            return finish(ran ? ctx.DefaultResult : true);
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            if (viewport) return finish(runBase());
            // Counted before the handlers run, so a handler that reads the count sees its own
            // event included.
            ++gFocusEvents;
            const bool in = event->type() == QEvent::FocusIn;
            const bool ran = DispatchQt(ctx, in ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
            if (!alive()) return true;
            return finish(ran ? ctx.DefaultResult : true);
        }
        case QEvent::Enter:
        case QEvent::Leave: {
            result = runBase();
            if (event->type() == QEvent::Leave && Application && Application->GetHintControl()) {
                TControl* shown = Application->GetHintControl();
                // The hint goes when the mouse leaves the window it belongs to, either this one or
                // a windowless child, whose leaving Qt cannot report.
                if (shown == this || (shown->GetParent() == this && !dynamic_cast<TWinControl*>(shown)))
                    Application->CancelHint();
            }
            if (viewport) return finish(result);
            ctx.Msg = event->type() == QEvent::Enter ? CM_MOUSEENTER : CM_MOUSELEAVE;
            // The control names itself in LParam; CMMouseLeave uses that to tell its own leaving
            // from one reported by a child.
            Perform(ctx.Msg, 0, reinterpret_cast<LPARAM>(static_cast<TControl*>(this)));
            if (!alive()) return true;
            return finish(result);
        }
        case QEvent::Paint:
            if (viewport) return finish(runBase());
            result = HandleQtPaint(event);
            if (!alive()) return true;
            return finish(result);
        case QEvent::Resize:
        case QEvent::Move:
            result = HandleQtGeometry(event);
            if (!alive()) return true;
            return finish(result);
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return finish(HandleQtFileDrop(event));
        case QEvent::ToolTip: {
            if (viewport) return finish(runBase());
            auto* he = static_cast<QHelpEvent*>(event);
            ShowHintFor(clientPos(he->pos()));
            // Showing a hint asks the control through CM_HINTSHOW, whose handler can do anything,
            // so the control is checked again.
            if (!alive()) return true;
            return finish(true);
        }
        case QEvent::Close: {
            if (viewport) return finish(runBase());
            // Qt's close runs only if WM_CLOSE reaches DefaultHandler. A handler that keeps the
            // message keeps the window open, and the event is then marked as ignored.
            const bool ran = DispatchQt(ctx, WM_CLOSE, 0, 0);
            if (!alive()) return true;
            if (!ran) event->ignore();
            return finish(true);
        }
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: {
            result = runBase();
            // Activation concerns the window as a whole, so a control within a parent leaves it at
            // Qt's handling.
            if (viewport || FParent) return finish(result);
            ctx.Msg = event->type() == QEvent::WindowActivate ? CM_ACTIVATE : CM_DEACTIVATE;
            Perform(ctx.Msg);
            if (!alive()) return true;
            return finish(result);
        }
        default:
            return finish(runBase());
    }
}

// Presses, releases, double clicks and moves become mouse messages: for the
// window that holds the capture, for the frame's own moving and sizing, or
// for this control.
bool TWinControl::HandleQtMouse(QEvent* event) {
    // The context is taken up front because it lies outside the control and can be used however
    // the handlers leave it.
    TQtEventContext& ctx = *FQtContext;
        auto* me = static_cast<QMouseEvent*>(event);
        gModifiers = me->modifiers();
        gButtons = me->buttons();
        TPoint pos = QtClientPos(ctx, me->position().toPoint());
        const QPoint globalPos = me->globalPosition().toPoint();
        // BeginDrag takes its starting point from here, as it gets no position of its own.
        gMouseScreenPos = {globalPos.x(), globalPos.y()};
        // Another window holds the capture: the message goes there.
        TWinControl* holder = nullptr;
        // Qt delivers to the widget it thinks right, the program to the holder of the capture. The
        // position is converted into the holder's client area and may be negative or beyond its
        // size.
        if (const HWND capture = GetCaptureWindow(); capture && capture != FHandle) {
            holder = FindControl(capture);
            if (holder) {
                const QPoint global = me->globalPosition().toPoint();
                pos = holder->ScreenToClient({global.x(), global.y()});
            }
        }
        UINT msg = WM_MOUSEMOVE;
        // A control that does not want double clicks gets the second press as an ordinary one,
        // because dbl stays false.
        const bool dbl = event->type() == QEvent::MouseButtonDblClick &&
                         ControlStyle.Contains(TControlStyleFlag::csDoubleClicks);
        if (event->type() != QEvent::MouseMove) {
            const bool down = event->type() != QEvent::MouseButtonRelease;
            switch (me->button()) {
                case Qt::LeftButton: msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
                case Qt::RightButton: msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
                case Qt::MiddleButton: msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
                // Buttons without a message of their own, such as the side buttons, are left to
                // Qt.
                default: return RunQtBase(ctx);
            }
        }
        // Moving and sizing by the frame comes before the client messages, but not while another
        // window holds the capture.
        if (!holder && TrackNonClient(msg, gMouseScreenPos)) {
            event->accept();
            return true;
        }
        if (holder) {
            if (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK)
                if (!holder->ControlStyle.Contains(TControlStyleFlag::csDoubleClicks)) --msg;
            // Sent by Perform and not DispatchQt, since the event belongs to another widget. When
            // it reaches the holder's DefaultHandler, a new Qt event with the holder's coordinates
            // is made for its widget.
            holder->Perform(msg, MouseKeys(me->buttons(), me->modifiers()), PointToLParam(pos));
            event->accept();
            return true;
        }
        DispatchQt(ctx, msg, MouseKeys(me->buttons(), me->modifiers()), PointToLParam(pos));
        // Mouse messages go to the window under the mouse only, never on
        // to its parent. (The control may be gone now: no member is read.)
        event->accept();
        return true;
}

// Qt's own handling of the event being translated, now.
bool TWinControl::RunQtBase(TQtEventContext& ctx) {
    // Runs Qt's handling whatever has happened so far, where RunQtDefault does so once and
    // respects the deferral. Noting the result keeps a later RunQtDefault from doing it again.
    ctx.DefaultRan = true;
    ctx.DefaultResult = ctx.Viewport ? ctx.Bridge->BaseViewportEvent(ctx.Event) : ctx.Bridge->BaseEvent(ctx.Event);
    return ctx.DefaultResult;
}

// A point of the event's widget (or its viewport) in the client area.
TPoint TWinControl::QtClientPos(TQtEventContext& ctx, const QPoint& local) {
    // A viewport lies inside its widget, so the point is first moved to the widget and then by the
    // frame. With a frame of 2, the widget's point 10, 10 is the client's 8, 8.
    QPoint p = local;
    if (ctx.Viewport && ctx.Bridge->Viewport()) p = ctx.Bridge->Viewport()->mapTo(ctx.Bridge->Widget(), local);
    const TPoint offset = ClientOffset();
    return TPoint{p.x() - offset.X, p.y() - offset.Y};
}

// A new size or place of the widget becomes WM_SIZE or WM_MOVE, unless the
// control set it itself.
bool TWinControl::HandleQtGeometry(QEvent* event) {
    TQtEventContext& ctx = *FQtContext;
    const bool result = RunQtBase(ctx);
    // Bounds set by the control bring their own messages from SetBounds; reporting Qt's echo of
    // them would send WM_SIZE twice.
    if (ctx.Viewport || FApplyingBounds) return result;
    if (event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        if (size.width() != FWidth || size.height() != FHeight) {
            // The fields are updated before the message, so layout and resize handlers started by
            // it work with the new size.
            FWidth = size.width();
            FHeight = size.height();
            ctx.Msg = WM_SIZE;
            Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(FWidth), static_cast<WORD>(FHeight)));
        }
        return result;
    }
    // A window's place is its frame's (pos, not geometry); while it is
    // being shown Qt reports the place before the frame is known.
    QWidget* widget = ctx.Bridge->Widget();
    if (FParent || !widget->isVisible()) return result;
    if (widget->x() != FLeft || widget->y() != FTop) {
        FLeft = widget->x();
        FTop = widget->y();
        ctx.Msg = WM_MOVE;
        Perform(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(FLeft), static_cast<WORD>(FTop)));
    }
    return result;
}

// Files dragged from the desktop over a window that accepts them.
bool TWinControl::HandleQtFileDrop(QEvent* event) {
    TQtEventContext& ctx = *FQtContext;
    if (!AcceptsFiles(FHandle)) return RunQtBase(ctx);
    auto* de = static_cast<QDropEvent*>(event);
    const std::vector<std::string> files = LocalFiles(de->mimeData());
    // A window that accepts files still refuses a drag that holds no local ones, such as text or a
    // web address.
    if (files.empty()) {
        de->ignore();
        return true;
    }
    de->acceptProposedAction();
    // Entering and moving only need the consent above; the files are handed over at the drop.
    if (event->type() == QEvent::Drop)
        DeliverDroppedFiles(FHandle, files, QtClientPos(ctx, de->position().toPoint()));
    return true;
}

// A key press becomes WM_KEYDOWN and one WM_CHAR per UTF-16 unit of its text. Qt sees nothing of
// it until all of them have been handled, and then gets the event as the handlers left it.
bool TWinControl::HandleQtKey(QEvent* event) {
    auto* ke = static_cast<QKeyEvent*>(event);
    TQtEventContext& ctx = *FQtContext;
    TWidgetBridge* bridge = ctx.Bridge;
    gModifiers = ke->modifiers();
    const bool alt = ke->modifiers() & Qt::AltModifier;
    const WORD vk = VirtualKeyFromQtKey(ke->key(), ke->modifiers() & Qt::KeypadModifier);
    // The low word is the repeat count of 1, and 0x40000000 marks a key that was down already, as
    // auto-repeat reports it.
    const LPARAM keyData = static_cast<LPARAM>(ke->isAutoRepeat() ? 0x40000001 : 1) | (alt ? KF_ALTDOWN_LPARAM : 0);
    event->accept();

    // Dialog keys go to the form first, unless the control wants them.
    if (!alt && vk != 0) {
        LRESULT mask = 0;
        // Each dialog key has the code bit by which a control claims it: an edit field of several
        // lines may want the arrows, for instance. Keys without a bit here go straight to the
        // control.
        if (vk == VK_TAB) mask = DLGC_WANTTAB;
        else if (vk >= VK_LEFT && vk <= VK_DOWN) mask = DLGC_WANTARROWS;
        else if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_EXECUTE || vk == VK_CANCEL) mask = DLGC_WANTALLKEYS;
        // The control can claim the key in two ways, by answering CM_WANTSPECIALKEY or by its
        // dialog code. Only when it does neither is the form asked.
        if (mask && Perform(CM_WANTSPECIALKEY, vk, keyData) == 0 && (Perform(WM_GETDLGCODE) & mask) == 0) {
            if (TCustomForm* form = GetParentForm(this)) {
                if (form->Perform(CM_DIALOGKEY, vk, keyData) != 0) return true;
                // The form's handling may have destroyed this control. The bridge is asked because
                // it still exists during its event, while the members of this may not.
                if (bridge->Control != this) return true;
            }
        }
    }

    // From here on DefaultHandler only records that a message passed; Qt gets the key once, below,
    // after the outcome of all messages is known.
    ctx.DeferDefault = true;
    bool downPassed = true;
    if (vk != 0) {
        downPassed = DispatchQt(ctx, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, keyData);
        if (bridge->Control != this) return true;
    }
    const QString text = ke->text();
    QString passed;
    bool charsSwallowed = false;
    for (QChar c : text) {
        TMessage message{alt ? WM_SYSCHAR : WM_CHAR, c.unicode(), keyData, 0};
        ctx.Msg = message.Msg;
        ctx.DefaultRan = false;
        const TWndMethod proc = GetWindowProc();
        proc(message);
        if (bridge->Control != this) return true;
        // An Alt+character that nobody took goes to the form's controls as
        // a dialog character (a caption's accelerator).
        if (ctx.DefaultRan && alt) {
            if (TCustomForm* form = GetParentForm(this)) {
                const LRESULT taken = form->Perform(CM_DIALOGCHAR, message.WParam, keyData);
                if (bridge->Control != this) return true;
                if (taken != 0) {
                    // A character used as an accelerator counts as consumed and is not typed as
                    // well.
                    charsSwallowed = true;
                    continue;
                }
            }
        }
        // Taken from the message and not from the text, because a key handler may have changed it:
        // an "a" turned into "A" reaches the widget as "A".
        if (ctx.DefaultRan) passed += QChar(static_cast<char16_t>(message.WParam));
        else charsSwallowed = true;
    }
    ctx.DeferDefault = false;

    // What Qt sees: the key when WM_KEYDOWN was passed on, the characters
    // that WM_CHAR passed on (changed as the handlers left them).
    const bool controlKey = ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Return ||
                            ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Escape ||
                            ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab;
    // Nothing was changed or held back, so the widget gets the original event with all its
    // details.
    if (downPassed && !charsSwallowed && passed == text) {
        bridge->BaseEvent(event);
        return true;
    }
    if (!downPassed && passed.isEmpty()) return true;
    // Keys such as Backspace bring a character too. When a handler has swallowed it, the key
    // itself must not act on the widget either.
    if (charsSwallowed && passed.isEmpty() && controlKey) return true;
    // When the key message was kept but characters passed, the key is sent as unknown, so the
    // widget inserts the text without acting on the key.
    QKeyEvent replacement(QEvent::KeyPress, downPassed ? ke->key() : Qt::Key_unknown, ke->modifiers(),
                          passed, ke->isAutoRepeat(), static_cast<quint16>(ke->count()));
    bridge->BaseEvent(&replacement);
    return true;
}

namespace {

// The painter of the paint event being erased when Qt has filled the
// widget's background already (null otherwise).
thread_local const QPainter* QtFilledBackground = nullptr;

// The control whose client area WM_ERASEBKGND's default has just filled
// in the paint event being handled, the painter and the colour it filled
// with.
struct TErasedClient {
    const TWinControl* Control = nullptr;
    const QPainter* Painter = nullptr;
    TColor Color = clNone;
};
// Lets a control ask through ClientErasedWith whether its background already has a colour and save
// itself a second filling.
thread_local TErasedClient ErasedClient;

// Whether Qt fills the widget's background with its palette before the
// paint event: a window, opaque, without a style sheet's background.
bool QtFillsBackground(const QWidget* widget) {
    return widget->isWindow() && !widget->testAttribute(Qt::WA_OpaquePaintEvent) &&
           !widget->testAttribute(Qt::WA_NoSystemBackground) &&
           !widget->testAttribute(Qt::WA_TranslucentBackground) &&
           !widget->testAttribute(Qt::WA_StyledBackground);
}

// Keeps a painter on the whole widget off the non-client frame.
void ClipToClient(const TWinControl* control, QPainter& painter) {
    const TRect frame = control->NonClientFrame();
    // Without a frame the client area is the whole widget, and no clip is needed.
    if (!frame.Left && !frame.Top && !frame.Right && !frame.Bottom) return;
    const TPoint offset = control->ClientOffset();
    const TRect client = control->GetClientRect();
    painter.setClipRect(QRect(offset.X, offset.Y, client.Width(), client.Height()), Qt::IntersectClip);
}

}  // namespace

namespace {

// The paint event being handled now and its control, and the painter its
// WM_PAINT paints a self-painting control with (the one its frame and
// background were painted with: a painter begun on a widget costs more
// than its state saved and restored).
struct TPaintNow {
    const TWinControl* Control = nullptr;
    const QPaintEvent* Event = nullptr;
    QPainter* Painter = nullptr;
};
// Per thread, and saved by each paint event, because painting one control can start the painting
// of another.
thread_local TPaintNow PaintNow;

}  // namespace

const QRegion* PaintEventRegion(const TWinControl* control) {
    // Answers only for the control whose paint event runs now. The pointer is good for the length
    // of that event.
    if (!control || PaintNow.Control != control || !PaintNow.Event) return nullptr;
    return &PaintNow.Event->region();
}

bool TWinControl::HandleQtPaint(QEvent* event) {
    TQtEventContext& ctx = *FQtContext;
    struct TRestore {
        // The members copy the outer state when the object is made, and the destructor puts it
        // back on each way out, exceptions and early returns included.
        TPaintNow Outer = PaintNow;
        TErasedClient OuterErased = ErasedClient;
        ~TRestore() {
            PaintNow = Outer;
            ErasedClient = OuterErased;
        }
    } restore;
    ErasedClient = {};
    PaintNow = {this, static_cast<const QPaintEvent*>(event), nullptr};
    TWidgetBridge* bridge = ctx.Bridge;
    // A control that wraps a Qt widget is drawn by Qt when WM_PAINT reaches DefaultHandler, so
    // frame and background messages are not sent for it.
    if (!PaintsItself()) {
        DispatchQt(ctx, WM_PAINT, 0, 0);
        return true;
    }
    // One painter for the frame, the background and the client area, each
    // given it as a new one: its state saved and restored, nothing of the
    // device context kept.
    QPainter painter(FWidget);
    // The painter travels in WParam in the role of a device context. Save and restore keep one
    // part's clip, pen and translation from reaching the next.
    const auto part = [&](UINT msg, const auto& setUp) {
        painter.save();
        setUp();
        DispatchQt(ctx, msg, reinterpret_cast<WPARAM>(&painter), 0);
        painter.restore();
        ForgetDeviceContext(&painter);
    };
    const TRect frame = NonClientFrame();
    if (frame.Left || frame.Top || frame.Right || frame.Bottom) {
        part(WM_NCPAINT, [] {});
        // The widget still exists even if the control is gone, since DestroyWnd keeps it while an
        // event runs; the painter above therefore ends on a live widget.
        if (bridge->Control != this) return true;
    }
    // Qt has filled a window's background before its paint event.
    const QPainter* filled = QtFilledBackground;
    // The mark is put back by hand on both ways, as it must last for the erasing only and not for
    // the WM_PAINT after it.
    try {
        part(WM_ERASEBKGND, [&] {
            const TPoint offset = ClientOffset();
            ClipToClient(this, painter);
            painter.translate(offset.X, offset.Y);
            QtFilledBackground = QtFillsBackground(FWidget) ? &painter : nullptr;
        });
    } catch (...) {
        QtFilledBackground = filled;
        throw;
    }
    QtFilledBackground = filled;
    if (bridge->Control != this) return true;
    // Lends the painter to WMPaint, which takes it out of here on first use.
    PaintNow.Painter = &painter;
    DispatchQt(ctx, WM_PAINT, 0, 0);
    return true;
}

// ---------------------------------------------------------------------------
// TWinControl: windows

TWinControl* TWinControl::FindControl(HWND handle) {
    // Null for an unknown handle and also for a target that is not a control.
    return dynamic_cast<TWinControl*>(FindWindowTarget(handle));
}

// Climbs from an inner widget to the nearest one with a bridge. The result can still be null
// there, when that bridge's control has been destroyed.
TWinControl* TWinControl::FindControl(QWidget* widget) {
    while (widget) {
        if (TWidgetBridge* bridge = BridgeOf(widget)) return bridge->Control;
        widget = widget->parentWidget();
    }
    return nullptr;
}

void TWinControl::HandleWindowMessage(TMessage& message) {
    const TWndMethod proc = GetWindowProc();
    GuardedCall(this, [&] { proc(message); });
}

HWND TWinControl::GetHandle() {
    HandleNeeded();
    return FHandle;
}

QWidget* TWinControl::GetWidget() {
    HandleNeeded();
    return FWidget;
}

// The parent's handle must exist first, as the widget is put into the parent's. Creating the
// parent creates its children too, so the handle is checked a second time.
void TWinControl::HandleNeeded() {
    if (FHandle) return;
    if (FParent) FParent->HandleNeeded();
    if (!FHandle) CreateHandle();
}

void TWinControl::CreateHandle() {
    if (FHandle) return;
    CreateWnd();
    // Works on a copy of the list, because creating a window sends messages whose handlers may add
    // or remove controls.
    for (TControl* child : std::vector<TControl*>(FControls))
        if (auto* win = dynamic_cast<TWinControl*>(child)) win->CreateHandle();
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // Marks the time in which the handle is being taken down; children go before their parent,
    // whose widget would otherwise delete theirs in Qt's way.
    ControlState.Include(TControlStateFlag::csDestroyingHandle);
    for (TControl* child : std::vector<TControl*>(FControls))
        if (auto* win = dynamic_cast<TWinControl*>(child)) win->DestroyHandle();
    DestroyWnd();
    ControlState.Exclude(TControlStateFlag::csDestroyingHandle);
}

// For changes a widget takes only at its creation. Text survives because DestroyWnd saves it in
// FText and InitWidget writes it back; the other settings come from the control's own fields.
void TWinControl::RecreateWnd() {
    if (!FHandle) return;
    DestroyHandle();
    HandleNeeded();
}

// Subclasses return their own widget here. The plain one takes no focus, and InitWidget leaves it
// that way.
QWidget* TWinControl::CreateWidget() {
    auto* widget = new TBridged<QWidget>(this);
    widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

void TWinControl::CreateWnd() {
    EnsureQtApplication();
    QWidget* widget = CreateWidget();
    // Done before the settings, so that InitWidget finds the widget in its final parent.
    if (FParent) widget->setParent(FParent->ChildParentWidget());
    FWidget = widget;
    // The handle exists before InitWidget and WM_CREATE, whose handlers may already ask for it.
    FHandle = RegisterWindowTarget(this);
    InitWidget();
    Perform(WM_CREATE);
}

void TWinControl::InitWidget() {
    FWidget->setMouseTracking(true);
    ApplyBoundsToWidget();
    FWidget->setEnabled(FEnabled);
    ApplyWidgetFont();
    ApplyWidgetColors();
    ApplyWidgetCursor(FCursor);
    SetWidgetText(FText);
    if (FBiDiMode == TBiDiMode::bdRightToLeft) FWidget->setLayoutDirection(Qt::RightToLeft);
    // A widget made without focus stays so. For the others the tab stop decides between Tab and
    // click or click alone.
    if (FWidget->focusPolicy() != Qt::NoFocus)
        FWidget->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
    // A window without a parent stays hidden here; its showing is decided elsewhere than in
    // FVisible.
    if (FParent) FWidget->setVisible(FVisible);
}

void TWinControl::DestroyWnd() {
    // The text lives in the widget, so it is fetched before the widget goes. WM_DESTROY follows
    // while handle and widget are still valid.
    FText = GetWidgetText();
    Perform(WM_DESTROY);
    UnregisterWindowTarget(FHandle);
    // Both fields are cleared before the widget is deleted, so events sent during its deletion do
    // not lead back to it through this control.
    FHandle = nullptr;
    QWidget* widget = FWidget;
    FWidget = nullptr;
    FCaptureChild = nullptr;
    FMouseChild = nullptr;
    if (gNcTrack.Control == this) gNcTrack = TNcTrack();
    if (TWidgetBridge* bridge = BridgeOf(widget)) {
        // This is what the checks of bridge->Control in the event code look at.
        bridge->Control = nullptr;
        if (bridge->EventDepth > 0) {
            // The widget is handling one of its events: let it finish first.
            bridge->DeleteWhenIdle = true;
            widget->hide();
            // Out of its parent, the widget is not deleted along with it before its own event has
            // ended. RouteWidgetEvent deletes it then.
            widget->setParent(nullptr);
            return;
        }
    }
    delete widget;
}

// The flag tells HandleQtGeometry that the event Qt sends during setGeometry is the control's own
// doing. A child's position counts from the parent's client area, so the parent's frame is added
// for Qt.
void TWinControl::ApplyBoundsToWidget() {
    if (!FWidget) return;
    FApplyingBounds = true;
    if (FParent) {
        const TPoint offset = FParent->ClientOffset();
        FWidget->setGeometry(FLeft + offset.X, FTop + offset.Y, FWidth, FHeight);
    } else {
        FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
    }
    FApplyingBounds = false;
}

// A notification takes the way through the parent: WM_COMMAND there, sent back as CN_COMMAND by
// WMCommand. This lets the parent's handlers see it first. Without a parent window it goes to the
// control directly.
void TWinControl::SendCommandNotification(WORD code) {
    if (FParent && FParent->FHandle)
        FParent->Perform(WM_COMMAND, MAKEWPARAM(0, code), reinterpret_cast<LPARAM>(GetHandle()));
    else
        Perform(CN_COMMAND, MAKEWPARAM(0, code), reinterpret_cast<LPARAM>(FHandle));
}

void TWinControl::ApplyWidgetFont() {
    if (FWidget) FWidget->setFont(FFont->ToQFont());
}

void TWinControl::ApplyWidgetColors() {
    if (!FWidget) return;
    const QPalette& current = FWidget->palette();
    QPalette palette = current;
    palette.setColor(QPalette::Window, ToQColor(FColor));
    // The font colour is the text of an enabled control; a disabled one
    // keeps the style's greyed text, so it looks disabled.
    const QBrush text(ToQColor(FFont->GetColor()));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setBrush(group, role, text);
    // Subclasses change the palette here, before the comparison below decides whether the widget
    // needs it.
    AdjustWidgetPalette(palette);
    // The same colours, all set on the widget already: nothing to give it.
    if (palette.resolveMask() == current.resolveMask() && palette == current) return;
    FWidget->setPalette(palette);
}

// Pairs with a raised FColorsHeld. Only the release that brings the count to zero applies the
// colours, so a font and a colour changed while held cost one palette.
void TWinControl::ReleaseWidgetColors() {
    if (FColorsHeld > 0 && --FColorsHeld == 0) ApplyHeldWidgetColors();
}

void TWinControl::ApplyOrHoldWidgetColors() {
    if (FColorsHeld > 0)
        FColorsPending = true;
    else
        ApplyWidgetColors();
}

void TWinControl::ApplyHeldWidgetColors() {
    if (!FColorsPending) return;
    FColorsPending = false;
    ApplyWidgetColors();
}

void TWinControl::ApplyWidgetCursor(TCursor cursor) {
    if (!FWidget) return;
    // The default means no cursor of its own, and Qt then shows the one of the parent widget.
    if (cursor == crDefault) FWidget->unsetCursor();
    else FWidget->setCursor(ToQCursor(cursor));
}

QImage TWinControl::GrabImage() {
    QWidget* widget = GetWidget();
    widget->ensurePolished();
    return widget->grab().toImage();
}

// ---------------------------------------------------------------------------
// TWinControl: children, geometry and alignment

void TWinControl::InsertControl(TControl* control) {
    // The list message comes before the control is added and CM_CONTROLCHANGE after; RemoveControl
    // sends them the other way round. Handlers of CM_CONTROLCHANGE thus find the control in place
    // both times.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
    FControls.push_back(control);
    control->FParent = this;
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        FTabList.push_back(win);
        // A child with a widget moves over with it, and its bounds are applied again since the new
        // parent's frame may differ. One without gets its widget now if this window has one, else
        // when this window is created.
        if (win->FWidget) {
            win->FWidget->setParent(ChildParentWidget());
            win->ApplyBoundsToWidget();
            win->FWidget->setVisible(win->FVisible);
        } else if (FHandle) {
            win->CreateHandle();
        }
    }
    // With the parent set, the child catches up on font, colour and hints, as it missed the
    // messages sent when they last changed.
    if (control->FParentFont) control->Perform(CM_PARENTFONTCHANGED);
    if (control->FParentColor) control->Perform(CM_PARENTCOLORCHANGED);
    if (control->FParentShowHint) control->Perform(CM_PARENTSHOWHINTCHANGED);
    control->UpdateAnchorRules();
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
    if (control->FAlign != TAlign::alNone) Realign();
    control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
    // A parent in destruction sends no messages about its children and does no layout for them.
    const bool notify = !IsDestroying();
    if (notify) Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
    if (TCustomForm* form = GetParentForm(this)) form->ControlRemoved(control);
    // Goes first to the shared capture state and then to this window's notes, so no pointer to the
    // control remains when it is freed right after.
    if (control == gCaptureChild) ReleaseCaptureWindow();
    if (control == FCaptureChild) FCaptureChild = nullptr;
    if (control == FMouseChild) FMouseChild = nullptr;
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        // The child's widget sits in this window's widget and cannot outlast the tie between them.
        win->DestroyHandle();
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), win), FTabList.end());
    }
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
    control->FParent = nullptr;
    if (notify) {
        Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
        if (control->FAlign != TAlign::alNone) Realign();
        // The room the control held is painted over. Its bounds can still be read, since it has
        // left the parent but still exists.
        InvalidateRect(control->GetBoundsRect());
    }
}

// A control contains itself. For null the loop never runs and the answer is false.
bool TWinControl::ContainsControl(TControl* control) const {
    for (TControl* c = control; c; c = c->FParent)
        if (c == this) return true;
    return false;
}

// Finds windowless children only, from the top down, because Qt itself finds those with a widget.
TControl* TWinControl::ControlAtPos(const TPoint& p, bool allowDisabled) const {
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        if (dynamic_cast<TWinControl*>(c)) continue;
        if (!c->FVisible || (!c->FEnabled && !allowDisabled)) continue;
        if (!PtInRect(c->GetBoundsRect(), p)) continue;
        const TPoint local{p.X - c->FLeft, p.Y - c->FTop};
        // The control has the last word inside its rectangle, with the point in its own
        // coordinates, so a shape with holes can let the mouse through.
        if (c->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0) return c;
    }
    return nullptr;
}

// One message object goes from child to child, and the first that sets a result ends the round.
// The list is copied, as a handler may change it.
void TWinControl::Broadcast(TMessage& message) {
    for (TControl* c : std::vector<TControl*>(FControls)) {
        const TWndMethod proc = c->GetWindowProc();
        proc(message);
        if (message.Result != 0) return;
    }
}

void TWinControl::NotifyControls(UINT msg) {
    TMessage message{msg, 0, 0, 0};
    Broadcast(message);
}

// The counterpart of a raised FAlignLevel. The layout asked for meanwhile is done once, when the
// last hold ends.
void TWinControl::EnableAlign() {
    if (FAlignLevel > 0) --FAlignLevel;
    if (FAlignLevel == 0 && FAlignPending) Realign();
}

// SetBounds on a child asks its parent to align again. The raised level turns those requests into
// a pending mark, which is dropped at the end because this run has already placed the children.
void TWinControl::Realign() {
    if (FAlignLevel > 0) {
        FAlignPending = true;
        return;
    }
    TRect rect = GetClientRect();
    AdjustClientRect(rect);
    ++FAlignLevel;
    try {
        AlignControls(nullptr, rect);
    } catch (...) {
        --FAlignLevel;
        throw;
    }
    --FAlignLevel;
    FAlignPending = false;
}

// Each aligned control cuts its strip off the rectangle and the next gets the rest. From 300 by
// 200, a top bar of 30, a bottom bar of 20 and a left one of 50 leave the client control the area
// 50, 30 to 300, 180.
void TWinControl::AlignControls(TControl*, TRect& rect) {
    static constexpr TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                                       TAlign::alClient};
    for (TAlign align : order) {
        std::vector<TControl*> list;
        for (TControl* c : FControls)
            if (c->FAlign == align && c->FVisible) list.push_back(c);
        // Controls on the same side keep their order by position, the one nearest the edge first.
        // The stable sort leaves those at equal positions in list order.
        std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
            switch (align) {
                case TAlign::alTop: return a->FTop < b->FTop;
                case TAlign::alBottom: return a->FTop + a->FHeight > b->FTop + b->FHeight;
                case TAlign::alLeft: return a->FLeft < b->FLeft;
                case TAlign::alRight: return a->FLeft + a->FWidth > b->FLeft + b->FWidth;
                default: return false;
            }
        });
        for (TControl* c : list) {
            const int w = rect.Width(), h = rect.Height();
            switch (align) {
                case TAlign::alTop:
                    c->SetBounds(rect.Left, rect.Top, w, c->FHeight);
                    // The height is read after SetBounds, so a control that settles on another
                    // height than it was given takes just that much room.
                    rect.Top += c->FHeight;
                    break;
                case TAlign::alBottom:
                    c->SetBounds(rect.Left, rect.Bottom - c->FHeight, w, c->FHeight);
                    rect.Bottom -= c->FHeight;
                    break;
                case TAlign::alLeft:
                    c->SetBounds(rect.Left, rect.Top, c->FWidth, h);
                    rect.Left += c->FWidth;
                    break;
                case TAlign::alRight:
                    c->SetBounds(rect.Right - c->FWidth, rect.Top, c->FWidth, h);
                    rect.Right -= c->FWidth;
                    break;
                default:
                    // The rectangle is not reduced, so several client-aligned controls lie on top
                    // of one another.
                    c->SetBounds(rect.Left, rect.Top, w, h);
                    break;
            }
        }
    }
    // Anchored controls follow after the aligned ones, on a copy of the list, since their resize
    // handlers run in between.
    for (TControl* c : std::vector<TControl*>(FControls))
        if (c->FAlign == TAlign::alNone) c->ApplyAnchorRules();
}

TRect TWinControl::GetClientRect() const {
    const TPoint offset = ClientOffset();
    const TRect frame = NonClientFrame();
    // The offset holds the left and top frame, so both sides come off: 200 wide with a frame of 2
    // gives 196. A window smaller than its frame has an empty client area, not a negative one.
    return Rect(0, 0, std::max(0, FWidth - offset.X - frame.Right), std::max(0, FHeight - offset.Y - frame.Bottom));
}

TPoint TWinControl::ClientOffset() const {
    const TRect frame = NonClientFrame();
    return {frame.Left, frame.Top};
}

// Asks the window by WM_NCCALCSIZE what it leaves of its bounds and keeps the difference as the
// width of each side. The answer is cached until FrameChanged or a new size drops it, because each
// conversion of coordinates needs it.
TRect TWinControl::NonClientFrame() const {
    if (!FFrame) {
        TNCCalcSizeParams params{};
        params.rgrc[0] = GetBoundsRect();
        const TRect window = params.rgrc[0];
        const_cast<TWinControl*>(this)->Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&params));
        const TRect& client = params.rgrc[0];
        // A frame wider than the window leaves an empty client area.
        FFrame = TRect{std::max(0, client.Left - window.Left), std::max(0, client.Top - window.Top),
                       std::max(0, window.Right - client.Right), std::max(0, window.Bottom - client.Bottom)};
    }
    return *FFrame;
}

// To be called when the border styles change: the cached frame is dropped first, as everything
// after it reads the new one.
void TWinControl::FrameChanged() {
    FFrame.reset();
    // The client area moved: children follow it.
    for (TControl* c : FControls)
        if (auto* win = dynamic_cast<TWinControl*>(c)) win->ApplyBoundsToWidget();
    Realign();
    Invalidate();
}

void TWinControl::WMNCCalcSize(TMessage& m) {
    auto* params = reinterpret_cast<TNCCalcSizeParams*>(m.LParam);
    if (!params) return;
    DWORD style = 0, exStyle = 0;
    FrameStyles(style, exStyle);
    // A plain border takes 1 pixel and a sunken edge 2 on each side, so both together take 3.
    const int width = (style & WS_BORDER ? 1 : 0) + (exStyle & WS_EX_CLIENTEDGE ? 2 : 0);
    TRect& r = params->rgrc[0];
    // The far edges never pass the near ones, which keeps a tiny window's client area at zero and
    // not below.
    r = TRect{r.Left + width, r.Top + width, std::max(r.Left + width, r.Right - width),
              std::max(r.Top + width, r.Bottom - width)};
    m.Result = 0;
}

void TWinControl::WMNCPaint(TMessage& m) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    if (!dc) return;
    DWORD style = 0, exStyle = 0;
    FrameStyles(style, exStyle);
    TCanvas canvas;
    canvas.SetHandle(dc);
    TRect r = Rect(0, 0, FWidth, FHeight);
    // Frame3D shrinks the rectangle by what it has drawn, so each following frame lies inside the
    // one before. The total matches the widths counted in WMNCCalcSize.
    if (style & WS_BORDER) Frame3D(&canvas, r, clWindowFrame, clWindowFrame, 1);
    // The sunken edge: shadow over highlight outside, dark shadow over
    // light inside.
    if (exStyle & WS_EX_CLIENTEDGE) {
        Frame3D(&canvas, r, clBtnShadow, clBtnHighlight, 1);
        Frame3D(&canvas, r, cl3DDkShadow, cl3DLight, 1);
    }
    canvas.SetHandle(nullptr);
    m.Result = 0;
}

void TWinControl::WMNCHitTest(TMessage& m) {
    TControl::WMNCHitTest(m);
    if (m.Result != HTCLIENT) return;
    // A point on the frame is on the border, not in the client area.
    const TPoint p = ScreenToClient(LParamToPoint(m.LParam));
    const TRect client = GetClientRect();
    const TRect frame = NonClientFrame();
    // In client coordinates the left and top frame have negative positions, down to -frame.Left.
    // Points beyond the frame keep the result of the base class.
    if (!PtInRect(client, p) && p.X >= -frame.Left && p.Y >= -frame.Top && p.X < client.Right + frame.Right &&
        p.Y < client.Bottom + frame.Bottom)
        m.Result = HTBORDER;
}

TPoint TWinControl::GetClientOrigin() const {
    const TPoint offset = ClientOffset();
    // Qt knows where the window really stands on the screen. Before the widget exists the position
    // is added up from the controls' own fields.
    if (FWidget) {
        const QPoint global = FWidget->mapToGlobal(QPoint(offset.X, offset.Y));
        return {global.x(), global.y()};
    }
    if (!FParent) return {FLeft + offset.X, FTop + offset.Y};
    const TPoint origin = FParent->GetClientOrigin();
    return {origin.X + FLeft + offset.X, origin.Y + FTop + offset.Y};
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    const bool sized = width != FWidth || height != FHeight;
    const bool moved = left != FLeft || top != FTop;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    // The frame may depend on the size, so it goes before anything below reads the client area.
    if (sized) FFrame.reset();
    // The widget follows before the messages, so handlers see widget and fields agree. Resize is
    // reached through WM_SIZE, in WMSize, and not called here.
    ApplyBoundsToWidget();
    if (!FApplyingAnchors) UpdateAnchorRules();
    if (sized) Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    if (moved) Perform(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(left), static_cast<WORD>(top)));
    RequestAlign();
}

bool TWinControl::IsShowing() const { return FWidget && FWidget->isVisible(); }

void TWinControl::Invalidate() {
    if (FWidget) FWidget->update();
}

// Takes client coordinates, the ones children's bounds are in, and adds the frame for Qt.
void TWinControl::InvalidateRect(const TRect& r) {
    if (!FWidget) return;
    const TPoint offset = ClientOffset();
    FWidget->update(QRect(r.Left + offset.X, r.Top + offset.Y, r.Width(), r.Height()));
}

// Paints at once where Invalidate waits for the event loop. A hidden widget is left alone.
void TWinControl::Update() {
    if (FWidget && FWidget->isVisible()) FWidget->repaint();
}

// ---------------------------------------------------------------------------
// TWinControl: messages

void TWinControl::WndProc(TMessage& m) {
    // The range ends before the wheel message, whose position is in screen coordinates and would
    // be misread by the routing here.
    if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MBUTTONDBLCLK) {
        // Enter and leave come before the move itself, so a child hears that the mouse has arrived
        // before its first move.
        if (m.Msg == WM_MOUSEMOVE) TrackMouseChild(LParamToPoint(m.LParam));
        if (RouteControlMouse(m)) return;
    }
    TControl::WndProc(m);
}

// Gives a mouse message to the windowless child under the mouse, or to the one holding the capture
// wherever the mouse is. False means the window takes the message itself.
bool TWinControl::RouteControlMouse(TMessage& m) {
    const TPoint p = LParamToPoint(m.LParam);
    TControl* target = FCaptureChild ? FCaptureChild : ControlAtPos(p, false);
    if (!target) return false;
    const bool down = m.Msg == WM_LBUTTONDOWN || m.Msg == WM_RBUTTONDOWN || m.Msg == WM_MBUTTONDOWN ||
                      m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK;
    const bool up = m.Msg == WM_LBUTTONUP || m.Msg == WM_RBUTTONUP || m.Msg == WM_MBUTTONUP;
    // A press on a control that captures the mouse keeps the following
    // messages for it until the last button is up.
    if (down && target->ControlStyle.Contains(TControlStyleFlag::csCaptureMouse)) SetCaptureControl(target);
    // The child gets a message of its own in its coordinates; the window's keeps its position, and
    // only the result is copied back.
    TMessage routed{m.Msg, m.WParam, PointToLParam({p.X - target->FLeft, p.Y - target->FTop}), 0};
    const TWndMethod proc = target->GetWindowProc();
    // The last button up ends the capture, even when the control's handler
    // raised (a click whose command failed): the next press goes where it
    // points.
    const auto endCapture = [&] {
        // The keys in the message show the buttons still held after this release. While one of
        // them is down the child keeps the capture.
        if (!up || (m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0) return;
        if (gCaptureChild == target) ReleaseCaptureWindow();
        FCaptureChild = nullptr;
    };
    try {
        proc(routed);
    } catch (...) {
        endCapture();
        throw;
    }
    m.Result = routed.Result;
    endCapture();
    return true;
}

void TWinControl::TrackMouseChild(const TPoint& p) {
    TControl* child = ControlAtPos(p, false);
    // During a capture no other child may light up: the holder is either under the mouse or nobody
    // is.
    if (FCaptureChild && child != FCaptureChild) child = nullptr;
    if (child == FMouseChild) return;
    TControl* old = FMouseChild;
    // Changed before the messages go out, since the leave message climbs back to this window and
    // CMMouseLeave reads the field.
    FMouseChild = child;
    if (old) old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
    if (child) child->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(child));
    // Windowless children share this window's widget, so their cursor is set on it and the
    // window's own comes back when they have none.
    ApplyWidgetCursor(child && child->GetCursor() != crDefault ? child->GetCursor() : GetCursor());
}

void TWinControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
        case WM_PAINT: WMPaint(m); break;
        case WM_ERASEBKGND: WMEraseBkgnd(m); break;
        case WM_NCCALCSIZE: WMNCCalcSize(m); break;
        case WM_NCPAINT: WMNCPaint(m); break;
        case WM_NCLBUTTONDOWN: WMNCLButtonDown(m); break;
        case WM_SIZE: WMSize(m); break;
        case WM_MOVE: WMMove(m); break;
        case WM_SETFOCUS: WMSetFocus(m); break;
        case WM_KILLFOCUS: WMKillFocus(m); break;
        case WM_KEYDOWN: WMKeyDown(m); break;
        case WM_SYSKEYDOWN: WMSysKeyDown(m); break;
        case WM_KEYUP:
        case WM_SYSKEYUP: WMKeyUp(m); break;
        case WM_CHAR: WMChar(m); break;
        case WM_GETDLGCODE: WMGetDlgCode(m); break;
        case WM_COMMAND: WMCommand(m); break;
        case CM_ENTER: CMEnter(m); break;
        case CM_EXIT: CMExit(m); break;
        case CM_FOCUSCHANGED: CMFocusChanged(m); break;
        case CM_DIALOGKEY: CMDialogKey(m); break;
        case CM_DIALOGCHAR: CMDialogChar(m); break;
        case CM_SHOWHINTCHANGED: CMShowHintChanged(m); break;
        default: TControl::Dispatch(m); break;
    }
}

// Where messages end that no handler kept. Text and erasing are done here, the message of a
// running Qt event lets Qt act on that event, and an input message sent by code becomes a new Qt
// event for the widget.
void TWinControl::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
        case CM_BIDIMODECHANGED:
            // A right-to-left window lays itself out from the right.
            if (FWidget)
                FWidget->setLayoutDirection(FBiDiMode == TBiDiMode::bdRightToLeft ? Qt::RightToLeft
                                                                                  : Qt::LeftToRight);
            return;
        case WM_ERASEBKGND:
            if (auto* painter = reinterpret_cast<QPainter*>(m.WParam)) {
                // A window whose background Qt has just filled with this
                // colour is not filled again.
                const QBrush* filled = painter == QtFilledBackground && FWidget
                                           ? &FWidget->palette().brush(FWidget->backgroundRole())
                                           : nullptr;
                if (!filled || filled->style() != Qt::SolidPattern || filled->color() != ToQColor(FColor)) {
                    const TRect r = GetClientRect();
                    FillRectInRegion(painter, QRect(r.Left, r.Top, r.Width(), r.Height()), QBrush(ToQColor(FColor)));
                }
                // Noted for ClientErasedWith, and only while this control's own paint event runs.
                if (PaintNow.Control == this) ErasedClient = {this, painter, FColor};
            }
            m.Result = 1;
            return;
        case WM_SETTEXT:
            FText = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
            if (FWidget) SetWidgetText(FText);
            m.Result = 1;
            return;
        case WM_GETTEXTLENGTH:
        case WM_GETTEXT:
            // The user may have edited the text in the widget, so FText is refreshed first and the
            // base class then copies from it.
            if (FWidget) FText = GetWidgetText();
            TControl::DefaultHandler(m);
            return;
        case WM_GETDLGCODE:
            m.Result = DialogCode();
            return;
        default:
            break;
    }
    // The library's own messages have no counterpart in Qt.
    if (m.Msg >= CM_BASE) return;
    // Matches when the message stands for the event now being handled. Any other message, even one
    // sent during that event, goes on to the code below.
    if (FQtContext && m.Msg == FQtContext->Msg) {
        RunQtDefault();
        return;
    }
    // A message sent from code: the widget handles it as the input it
    // stands for.
    TWidgetBridge* bridge = BridgeOf(FWidget);
    if (!bridge) return;
    const TPoint offset = ClientOffset();
    // Adds the frame back to the message's client position, as Qt counts from the widget's corner,
    // and rebuilds buttons and modifiers from the message's keys.
    auto mouse = [&](QEvent::Type type, Qt::MouseButton button) {
        const QPointF local(GET_X_LPARAM(m.LParam) + offset.X, GET_Y_LPARAM(m.LParam) + offset.Y);
        QMouseEvent event(type, local, FWidget->mapToGlobal(local), button, ButtonsFromKeys(m.WParam),
                          ModifiersFromKeys(m.WParam));
        bridge->BaseEvent(&event);
    };
    switch (m.Msg) {
        case WM_MOUSEMOVE: mouse(QEvent::MouseMove, Qt::NoButton); break;
        case WM_LBUTTONDOWN: mouse(QEvent::MouseButtonPress, Qt::LeftButton); break;
        case WM_LBUTTONUP: mouse(QEvent::MouseButtonRelease, Qt::LeftButton); break;
        case WM_LBUTTONDBLCLK: mouse(QEvent::MouseButtonDblClick, Qt::LeftButton); break;
        case WM_RBUTTONDOWN: mouse(QEvent::MouseButtonPress, Qt::RightButton); break;
        case WM_RBUTTONUP: mouse(QEvent::MouseButtonRelease, Qt::RightButton); break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            // The message does not carry Shift and Ctrl, so the last known modifiers are used. No
            // text is given; typed characters come by WM_CHAR.
            QKeyEvent event(QEvent::KeyPress, QtKeyFromVirtualKey(static_cast<uint16_t>(m.WParam)), gModifiers);
            bridge->BaseEvent(&event);
            break;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            QKeyEvent event(QEvent::KeyRelease, QtKeyFromVirtualKey(static_cast<uint16_t>(m.WParam)), gModifiers);
            bridge->BaseEvent(&event);
            break;
        }
        case WM_CHAR: {
            // A character beyond the 16-bit range comes as two WM_CHAR, one
            // for each of its UTF-16 units: the widget takes the two as one
            // key, and neither unit alone.
            const auto unit = static_cast<char16_t>(m.WParam);
            // The character U+1F600, for example, arrives as 0xD83D and then 0xDE00. The first is
            // kept and nothing is typed yet.
            if (QChar::isHighSurrogate(unit)) {
                gPendingSurrogate = {this, unit};
                break;
            }
            // A second half counts only if this control got the first one. Alone it gives an empty
            // text and is dropped.
            const bool paired = QChar::isLowSurrogate(unit) && gPendingSurrogate.Control == this;
            QString text;
            if (paired) text.append(QChar(gPendingSurrogate.Unit)).append(QChar(unit));
            else if (!QChar::isLowSurrogate(unit)) text = QChar(unit);
            // Any character from this control uses up the waiting half, so a half followed by an
            // ordinary letter is forgotten.
            if (gPendingSurrogate.Control == this) gPendingSurrogate = {};
            if (text.isEmpty()) break;
            QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, gModifiers, text);
            bridge->BaseEvent(&event);
            break;
        }
        case WM_CLOSE:
            FWidget->close();
            break;
        default:
            break;
    }
}

namespace {

// Whether a control is windowed, known per dynamic type: a paint asks it
// of every child, and a cast costs more than finding the type.
bool IsWindowed(const TControl* control) {
    // A short list per thread, searched by the address of the type's information. Should one type
    // have two such addresses, it just gets two entries with the same answer.
    thread_local std::vector<std::pair<const std::type_info*, bool>> kinds;
    const std::type_info* type = &typeid(*control);
    for (const auto& [known, windowed] : kinds)
        if (known == type) return windowed;
    const bool windowed = dynamic_cast<const TWinControl*>(control) != nullptr;
    kinds.emplace_back(type, windowed);
    return windowed;
}

}  // namespace

// With a painter in WParam it draws onto that one, as for a picture. Otherwise it works only
// inside a Qt paint event, since Qt allows painting on a widget nowhere else.
void TWinControl::WMPaint(TMessage& m) {
    if (m.WParam) {
        PaintHandler(reinterpret_cast<HDC>(m.WParam));
        return;
    }
    if (!FWidget || !FQtContext || FQtContext->Event->type() != QEvent::Paint) return;
    const TPoint offset = ClientOffset();
    // Qt gives the area to repaint in widget coordinates; children are compared with it in client
    // coordinates.
    const QRect dirty = static_cast<QPaintEvent*>(FQtContext->Event)->rect();
    const TRect update = Bounds(dirty.x() - offset.X, dirty.y() - offset.Y, dirty.width(), dirty.height());
    if (PaintsItself()) {
        QPainter* shared = PaintNow.Control == this ? PaintNow.Painter : nullptr;
        // Taken out at once, so a second WM_PAINT during this one makes its own painter and does
        // not reuse one in the middle of its work.
        PaintNow.Painter = nullptr;
        std::optional<QPainter> own;
        QPainter* painter = shared;
        if (painter) painter->save();
        else painter = &own.emplace(FWidget);
        ClipToClient(this, *painter);
        painter->translate(offset.X, offset.Y);
        PaintWindow(painter);
        PaintControls(painter, update);
        if (shared) {
            painter->restore();
            ForgetDeviceContext(painter);
        }
        return;
    }
    // Qt draws the widget first and the windowless children go on top. The painter for them is
    // made only if there is one, as beginning it costs time.
    DefaultHandler(m);
    if (std::any_of(FControls.begin(), FControls.end(), [](TControl* c) { return !IsWindowed(c); })) {
        QPainter painter(FWidget);
        painter.translate(offset.X, offset.Y);
        PaintControls(&painter, update);
    }
}

void TWinControl::PaintHandler(HDC dc) {
    if (PaintsItself()) {
        PaintWindow(dc);
        PaintControls(dc, GetClientRect());
    } else if (FWidget) {
        // The flags leave out Qt's own drawing of child widgets, so only this widget and its
        // background are rendered.
        FWidget->render(dc, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
}

void TWinControl::PaintWindow(HDC) {}

// True only if the erasing went to this same painter with this same colour in the paint event now
// running. With a procedure set in front of the control nothing is promised, as that one may have
// painted over the background.
bool TWinControl::ClientErasedWith(HDC dc, TColor color) const {
    const TErasedClient& erased = ErasedClient;
    return dc && erased.Control == this && erased.Painter == dc && erased.Color == color &&
           PaintNow.Control == this && FWindowProc == FDefWindowProc;
}

void TWinControl::PaintControls(HDC dc, const TRect& updateRect) {
    if (!dc) return;
    // Where the painter draws in its image is worked out once for all the
    // controls (labels mostly) it paints.
    std::optional<TDirectTargetHold> hold;
    for (TControl* c : std::vector<TControl*>(FControls)) {
        if (!c->FVisible || IsWindowed(c)) continue;
        TRect common;
        // Controls outside the area to repaint cost only this comparison.
        if (!IntersectRect(common, c->GetBoundsRect(), updateRect)) continue;
        // Made with the first control that is really painted, so a window without any pays
        // nothing.
        if (!hold) hold.emplace(dc);
        // Straight onto the painter where the control's own procedure
        // handles its paint.
        if (c->FWindowProc == c->FDefWindowProc && c->PaintInPlace(dc)) continue;
        // The control paints as if its own corner were 0, 0 and cannot draw outside its bounds.
        // The restore afterwards gives the next control a clean start.
        dc->save();
        dc->translate(c->FLeft, c->FTop);
        dc->setClipRect(QRect(0, 0, c->FWidth, c->FHeight), Qt::IntersectClip);
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        dc->restore();
    }
}

void TWinControl::WMEraseBkgnd(TMessage& m) { DefaultHandler(m); }

// The children are laid out before the resize handler runs, so it finds them in their new places.
void TWinControl::WMSize(TMessage& m) {
    DefaultHandler(m);
    Realign();
    if (!IsLoading()) Resize();
}

void TWinControl::WMMove(TMessage& m) { DefaultHandler(m); }

// The form learns of the focus from the widget itself, so it keeps up when a click or Qt moved the
// focus and not the program.
void TWinControl::WMSetFocus(TMessage& m) {
    DefaultHandler(m);
    if (TCustomForm* form = GetParentForm(this)) {
        form->NoteFocusTarget(this);
        form->SetFocusedControl(this);
    }
}

void TWinControl::WMKillFocus(TMessage& m) { DefaultHandler(m); }

bool TWinControl::DoKeyDown(TMessage& m) {
    TCustomForm* form = GetParentForm(this);
    // A form with key preview sees the key before the control does. If it sets the key to zero,
    // the control's handler is not called. The test against this ends the recursion at the form.
    if (form && form != this && form->KeyPreview && form->DoKeyDown(m)) return true;
    if (!ControlStyle.Contains(TControlStyleFlag::csNoStdEvents)) {
        uint16_t key = static_cast<uint16_t>(m.WParam);
        KeyDown(key, KeyDataToShiftState(m.LParam));
        // Zero is the handler's sign that the key is used up; the caller then skips
        // DefaultHandler, and Qt does not get the key.
        if (key == 0) return true;
        // A changed key goes back into the message, where DefaultHandler reads it.
        m.WParam = key;
    }
    return false;
}

// Works as DoKeyDown does for a character. HandleQtKey reads the character back from the message,
// so a replacement made here is what the widget types.
bool TWinControl::DoKeyPress(TMessage& m) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview && form->DoKeyPress(m)) return true;
    if (!ControlStyle.Contains(TControlStyleFlag::csNoStdEvents)) {
        char16_t key = static_cast<char16_t>(m.WParam);
        KeyPress(key);
        if (key == 0) return true;
        m.WParam = key;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview && form->DoKeyUp(m)) return true;
    if (!ControlStyle.Contains(TControlStyleFlag::csNoStdEvents)) {
        uint16_t key = static_cast<uint16_t>(m.WParam);
        KeyUp(key, KeyDataToShiftState(m.LParam));
        if (key == 0) return true;
        m.WParam = key;
    }
    return false;
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::WMKeyDown(TMessage& m) {
    if (!DoKeyDown(m)) DefaultHandler(m);
}

void TWinControl::WMSysKeyDown(TMessage& m) {
    if (!DoKeyDown(m)) DefaultHandler(m);
}

void TWinControl::WMKeyUp(TMessage& m) {
    if (!DoKeyUp(m)) DefaultHandler(m);
}

void TWinControl::WMChar(TMessage& m) {
    if (!DoKeyPress(m)) DefaultHandler(m);
}

void TWinControl::WMGetDlgCode(TMessage& m) { DefaultHandler(m); }

void TWinControl::WMCommand(TMessage& m) {
    // Notifications of child controls go back to them as CN_COMMAND.
    if (TWinControl* child = FindControl(reinterpret_cast<HWND>(m.LParam)); child && child != this) {
        m.Result = child->Perform(CN_COMMAND, m.WParam, m.LParam);
        return;
    }
    DefaultHandler(m);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

void TWinControl::CMFocusChanged(TMessage& m) { Broadcast(m); }

// Asks each child in turn until one takes the key. HandleQtKey sees the non-zero result and does
// not send the key to the focused control.
void TWinControl::CMDialogKey(TMessage& m) { Broadcast(m); }

void TWinControl::CMDialogChar(TMessage& m) { Broadcast(m); }

void TWinControl::CMEnabledChanged(TMessage& m) {
    if (!FEnabled) {
        // A disabled control cannot keep the focus, nor can one inside it. The form takes it over
        // before the widget is disabled, while the focus is still where the program knows it.
        if (TCustomForm* form = GetParentForm(this); form && ContainsControl(form->GetFocusedControl()) && form != this)
            form->SetFocusedControl(form);
    }
    if (FWidget) FWidget->setEnabled(FEnabled);
    TControl::CMEnabledChanged(m);
}

void TWinControl::CMVisibleChanged(TMessage& m) {
    // Windows without a parent are not shown or hidden from here.
    if (FWidget && FParent) FWidget->setVisible(FVisible);
    TControl::CMVisibleChanged(m);
}

void TWinControl::CMFontChanged(TMessage& m) {
    ApplyWidgetFont();
    // The text colour is part of the font, so the palette has to follow a font change too.
    ApplyOrHoldWidgetColors();
    TControl::CMFontChanged(m);
    // Tells the children last, when this control's font is in force. Only those that follow their
    // parent copy it, and they pass it on to their own.
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& m) {
    ApplyOrHoldWidgetColors();
    TControl::CMColorChanged(m);
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMCursorChanged(TMessage&) { ApplyWidgetCursor(GetCursor()); }

void TWinControl::CMShowHintChanged(TMessage&) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }

void TWinControl::CMMouseLeave(TMessage& m) {
    // A leave that a child reported names the child, and must not touch FMouseChild:
    // TrackMouseChild has stored the newly entered child there by then. Only this window's own
    // leaving, named by itself or by 0, ends the hovering of a child.
    if ((m.LParam == 0 || m.LParam == reinterpret_cast<LPARAM>(static_cast<TControl*>(this))) && FMouseChild) {
        TControl* old = FMouseChild;
        FMouseChild = nullptr;
        old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
    }
    TControl::CMMouseLeave(m);
}


bool TWinControl::TrackNonClient(UINT msg, const TPoint& screenPos) {
    if (gNcTrack.Control == this) {
        // The release ends the tracking; the bounds have been set by the moves before it.
        if (msg == WM_LBUTTONUP) {
            gNcTrack = TNcTrack();
            return true;
        }
        // Other buttons are swallowed while the frame is held, so nothing in the client area
        // reacts to them.
        if (msg != WM_MOUSEMOVE) return true;
        const int dx = screenPos.X - gNcTrack.Start.X, dy = screenPos.Y - gNcTrack.Start.Y;
        TRect r = gNcTrack.Bounds;
        const LRESULT code = gNcTrack.Code;
        if (code == HTCAPTION) {
            OffsetRect(r, dx, dy);
            SetBounds(r.Left, r.Top, r.Width(), r.Height());
            return true;
        }
        TMinMaxInfo info{};
        // Starting limits from 1 to 32767, which the window can change in its WM_GETMINMAXINFO
        // handler. They are asked for at every move.
        info.ptMinTrackSize = {1, 1};
        info.ptMaxTrackSize = {32767, 32767};
        Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        // The low limit wins if the two contradict each other.
        auto clampSize = [](int size, int low, int high) { return std::max(low, std::min(size, high)); };
        const bool left = code == HTLEFT || code == HTTOPLEFT || code == HTBOTTOMLEFT;
        const bool right = code == HTRIGHT || code == HTTOPRIGHT || code == HTBOTTOMRIGHT;
        const bool top = code == HTTOP || code == HTTOPLEFT || code == HTTOPRIGHT;
        const bool bottom = code == HTBOTTOM || code == HTBOTTOMLEFT || code == HTBOTTOMRIGHT;
        const TRect b = gNcTrack.Bounds;
        int width = b.Width(), height = b.Height();
        if (left) width = clampSize(b.Width() - dx, info.ptMinTrackSize.X, info.ptMaxTrackSize.X);
        if (right) width = clampSize(b.Width() + dx, info.ptMinTrackSize.X, info.ptMaxTrackSize.X);
        if (top) height = clampSize(b.Height() - dy, info.ptMinTrackSize.Y, info.ptMaxTrackSize.Y);
        if (bottom) height = clampSize(b.Height() + dy, info.ptMinTrackSize.Y, info.ptMaxTrackSize.Y);
        // The edge held moves; the opposite one stays.
        const int x = left ? b.Right - width : b.Left;
        const int y = top ? b.Bottom - height : b.Top;
        SetBounds(x, y, width, height);
        return true;
    }
    if (msg != WM_LBUTTONDOWN || gNcTrack.Control) return false;
    const LRESULT code = Perform(WM_NCHITTEST, 0, PointToLParam(screenPos));
    // Any other place, the client area above all, is left to the ordinary mouse messages.
    if (code != HTCAPTION && code != HTBORDER && (code < HTLEFT || code > HTBOTTOMRIGHT)) return false;
    // A press off the client area: the window's WM_NCLBUTTONDOWN decides.
    Perform(WM_NCLBUTTONDOWN, static_cast<WPARAM>(code), PointToLParam(screenPos));
    return true;
}

void TWinControl::WMNCLButtonDown(TMessage& m) {
    const auto code = static_cast<LRESULT>(m.WParam);
    m.Result = 0;
    // A plain border is swallowed by TrackNonClient but starts nothing here: only the caption and
    // the sizing edges do.
    if (gNcTrack.Control || (code != HTCAPTION && (code < HTLEFT || code > HTBOTTOMRIGHT))) return;
    // The press only records where it began; TrackNonClient does the moving with the messages that
    // follow.
    gNcTrack.Control = this;
    gNcTrack.Code = code;
    gNcTrack.Start = LParamToPoint(m.LParam);
    gNcTrack.Bounds = GetBoundsRect();
}

void TWinControl::WMCancelMode(TMessage& m) {
    // The capture held through this window by a windowless child is the
    // child's to give back.
    if (gCaptureChild && gCaptureChild->GetParent() == this && gCaptureHandle == FHandle) {
        gCaptureChild->Perform(WM_CANCELMODE, m.WParam, m.LParam);
        return;
    }
    TControl::WMCancelMode(m);
}

void TWinControl::ShowHintFor(const TPoint& clientPos) {
    // Disabled children are included, so their hints can still be read.
    TControl* target = ControlAtPos(clientPos, true);
    if (!target) target = this;
    if (!Application) return;
    if (!Application->GetShowHint() || !target->GetEffectiveShowHint() || target->GetHint().empty()) {
        Application->CancelHint();
        return;
    }
    THintInfo info;
    info.HintControl = target;
    // The cursor is given in the target's coordinates, the place of the hint in screen coordinates
    // and 20 pixels below the mouse.
    info.CursorPos = target->ScreenToClient(ClientToScreen(clientPos));
    info.HintPos = ClientToScreen({clientPos.X, clientPos.Y + 20});
    info.HintColor = Application->GetHintColor();
    info.CursorRect = target->GetClientRect();
    info.HintStr = GetShortHint(target->GetHint());
    info.HideTimeout = Application->HintHidePause;
    // The control may change the hint through the record it gets, or refuse it by a non-zero
    // result. An emptied text counts as a refusal.
    if (target->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0 || info.HintStr.empty()) {
        Application->CancelHint();
        return;
    }
    Application->ActivateHint(info);
}

// ---------------------------------------------------------------------------
// TWinControl: focus and tab order

bool TWinControl::CanFocus() const {
    TCustomForm* form = GetParentForm(const_cast<TWinControl*>(this));
    if (!form) return false;
    // A single hidden or disabled ancestor is enough to refuse the focus, and the form itself is
    // checked too before the loop ends. Without a form there is no focus to give.
    for (const TControl* c = this; c; c = c->FParent) {
        if (!c->FVisible || !c->FEnabled) return false;
        if (c == form) break;
    }
    return true;
}

bool TWinControl::Focused() const {
    TCustomForm* form = GetParentForm(const_cast<TWinControl*>(this));
    // Means the form's focused control, which holds even while the form is not the active window.
    return form && form->GetFocusedControl() == this;
}

void TWinControl::SetFocus() {
    // The form keeps track of its focused control, so the request goes through it. Only a control
    // outside any form sets the focus on its widget directly.
    if (TCustomForm* form = GetParentForm(this)) {
        form->FocusControl(this);
        return;
    }
    if (FWidget) FWidget->setFocus(Qt::OtherFocusReason);
}

int TWinControl::GetTabOrder() const {
    if (!FParent) return -1;
    const auto& list = FParent->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int value) {
    if (!FParent) return;
    auto& list = FParent->FTabList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Clamped after the control is taken out: among four controls, 10 becomes 3 and puts it last,
    // and a negative value puts it first.
    value = std::clamp(value, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + value, this);
}

void TWinControl::SetTabStop(bool value) {
    if (value == FTabStop) return;
    FTabStop = value;
    // The widget's policy changes only if it takes focus at all; a click still works with the tab
    // stop off.
    if (FWidget && FWidget->focusPolicy() != Qt::NoFocus)
        FWidget->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
    Perform(CM_TABSTOPCHANGED);
}

// Depth first: a container comes right before its own children, so Tab goes through a panel
// completely before it leaves it.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* c : FTabList) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    const int count = static_cast<int>(list.size());
    int start = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
    // For an unknown current control the start is chosen so that the first step lands on the first
    // control going forward or the last going back.
    if (start == count) start = goForward ? count - 1 : 0;
    int i = start;
    for (int n = 0; n < count; ++n) {
        // Wraps around at both ends. Adding count before the subtraction keeps the index from
        // becoming negative at 0.
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* c = list[static_cast<size_t>(i)];
        // A full round with no other candidate ends here, and the caller gets null.
        if (c == current) break;
        if (!c->CanFocus()) continue;
        if (checkTabStop && !c->FTabStop) continue;
        if (checkParent && c->FParent != this) continue;
        return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, false)) next->SetFocus();
}

// ---------------------------------------------------------------------------
// Self-painting controls

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), FCanvas(new TControlCanvas(this)) {
    ControlStyle = {TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                    TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                    TControlStyleFlag::csOpaque, TControlStyleFlag::csDoubleClicks,
                    TControlStyleFlag::csReplicatable};
}

TCustomControl::~TCustomControl() { delete FCanvas; }

// The canvas is bound to the painter for the length of Paint only. It is unbound and unlocked when
// Paint throws as well, or it would keep a painter that no longer exists and stay locked.
void TCustomControl::PaintWindow(HDC dc) {
    FCanvas->Lock();
    FCanvas->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
        throw;
    }
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), FCanvas(new TControlCanvas(this)) {}

TGraphicControl::~TGraphicControl() { delete FCanvas; }

// A windowless control paints when its parent sends WM_PAINT. The message is caught here because
// the base class has no case for it.
void TGraphicControl::Dispatch(TMessage& m) {
    if (m.Msg == WM_PAINT) {
        WMPaint(m);
        return;
    }
    TControl::Dispatch(m);
}

void TGraphicControl::WMPaint(TMessage& m) {
    // Without a painter there is nowhere to draw, as this control has no widget of its own. The
    // one that PaintControls sends is already moved to the control's corner and clipped to its
    // size.
    if (!m.WParam) return;
    FCanvas->Lock();
    FCanvas->SetHandle(reinterpret_cast<HDC>(m.WParam));
    try {
        Paint();
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
        throw;
    }
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
}

void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
    // The far edges are made inclusive for drawing lines and put back at the end. A rectangle from
    // 0 to 10 is drawn on 0 and 9 and, with a width of 1, comes back as 1 to 9, the area inside
    // the frame.
    rect.Bottom -= 1;
    rect.Right -= 1;
    for (int i = 0; i < width; ++i) {
        canvas->PenRuns({
            {topColor, TPoint{rect.Left, rect.Bottom}, {{rect.Left, rect.Top}, {rect.Right, rect.Top}}},
            {bottomColor, std::nullopt, {{rect.Right, rect.Bottom}, {rect.Left - 1, rect.Bottom}}},
        });
        InflateRect(rect, -1, -1);
    }
    rect.Bottom += 1;
    rect.Right += 1;
}
