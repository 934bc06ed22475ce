/*
 * Turns messages and property changes into repaints, border drawing and theming for the two
 * windowed bases. Setters store a value and then invalidate, draw a border, or send
 * CM_THRECREATEWND when the opaque style flipped. Drawing reads its colours and flags largely
 * through the GetState lookups, where a face controller's answer comes before the control's own
 * field. Mouse and focus messages reach overridable handlers that restyle the face and raise the
 * events. The image list and the face controller are not owned, so both are tied to the control by
 * free notifications that must be undone before it goes.
 */
#include "ThCustomControl.h"

#include <QWidget>

#include "controls/themed/ThClass.h"
#include "controls/themed/ThCont.h"
#include "controls/themed/ThImageListUtils.h"
#include "controls/themed/ThUtils.h"
#include "controls/themed/ThXPThemeManager.h"
#include "gui/Forms.h"
#include "win/Windows.h"

// ---------------------------------------------------------------------------
// TThBaseCustomControl

TThBaseCustomControl::TThBaseCustomControl(TComponent* owner) : TCustomControl(owner) {}

// FRepaintOnChange alone decides here. The update count is not consulted, so an open bracket does
// not hold back a direct call.
void TThBaseCustomControl::PropertyChanged(TObject*) {
    if (FRepaintOnChange) Invalidate();
}

void TThBaseCustomControl::DoMouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TThBaseCustomControl::DoMouseExit() {
    if (OnMouseExit) OnMouseExit(this);
}

// The count is an unsigned 16-bit value, so the test before the decrement keeps an unmatched call
// from wrapping 0 to 65535 and leaving the control locked. After two LockUpdate calls the first
// unlock leaves 1 and does nothing; the second reaches 0 and may repaint.
void TThBaseCustomControl::UnlockUpdate(bool repaint) {
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0 && repaint) PropertyChanged(nullptr);
}

// The pointer is cast to TControl* before it becomes a number, because with several base classes
// the address of the TControl part can differ from this, and the comparison with LParam would then
// fail.
void TThBaseCustomControl::CMMouseEnter(TMessage& m) {
    TCustomControl::CMMouseEnter(m);
    // Only the control's own entering, not a child's passed up.
    if (m.LParam == 0 || m.LParam == reinterpret_cast<LPARAM>(static_cast<TControl*>(this))) DoMouseEnter();
}

// Filters by LParam just as CMMouseEnter does, so enter and exit events stay paired for the
// control itself.
void TThBaseCustomControl::CMMouseLeave(TMessage& m) {
    TCustomControl::CMMouseLeave(m);
    if (m.LParam == 0 || m.LParam == reinterpret_cast<LPARAM>(static_cast<TControl*>(this))) DoMouseExit();
}

// ---------------------------------------------------------------------------
// TThCustomControl

namespace {

// Gives null both for no controller and for a component of another class, so callers need one test
// before they fall back to the control's own values.
TThFaceController* Controller(TComponent* c) { return dynamic_cast<TThFaceController*>(c); }

}  // namespace

// The effect object exists before the body runs, but its OnChange is connected last, so nothing
// done to it during construction can reach PropertyChanged. The bracket is closed with false and
// so adds no repaint of its own.
TThCustomControl::TThCustomControl(TComponent* owner)
    : TThBaseCustomControl(owner), FBackFX(std::make_unique<TThBitmapEffectObject>(this)) {
    LockUpdate();
    SetColor(clBtnFace);
    SetBounds(GetLeft(), GetTop(), 100, 40);
    SetTabStop(false);
    ControlStyle.Exclude(TControlStyleFlag::csOpaque);
    UnlockUpdate(false);
    FBackFX->OnChange = [this](TObject* s) { PropertyChanged(s); };
}

std::vector<TThPublishedProperty> TThCustomControl::GetPublishedProperties() {
    // Adapts a setter that takes int to the int64_t callback of an ordinal property; the value is
    // narrowed by the cast without a range check.
    auto i = [](auto set) { return [set](int64_t v) { set(int(v)); }; };
    return {
        PublishedOrdinal("Color", "TColor", [this](int64_t v) { SetColor(TColor(v)); }),
        PublishedObject("Font", "TFont", [this]() -> TObject* { return GetFont(); }),
        PublishedText("Caption", "TCaption", [this](const std::string& v) { SetCaption(v); }),
        PublishedText("Hint", "string", [this](const std::string& v) { SetHint(v); }),
        PublishedBoolean("ShowHint", [this](bool v) { SetShowHint(v); }),
        PublishedBoolean("Enabled", [this](bool v) { SetEnabled(v); }),
        PublishedBoolean("Visible", [this](bool v) { SetVisible(v); }),
        PublishedBoolean("ParentColor", [this](bool v) { SetParentColor(v); }),
        PublishedBoolean("ParentFont", [this](bool v) { SetParentFont(v); }),
        PublishedOrdinal("Left", "Integer", i([this](int v) { SetLeft(v); })),
        PublishedOrdinal("Top", "Integer", i([this](int v) { SetTop(v); })),
        PublishedOrdinal("Width", "Integer", i([this](int v) { SetWidth(v); })),
        PublishedOrdinal("Height", "Integer", i([this](int v) { SetHeight(v); })),
        PublishedBoolean("Flat", [this](bool v) { SetFlat(v); }),
        PublishedBoolean("Transparent", [this](bool v) { SetTransparent(v); }),
        PublishedBoolean("CtlXP", [this](bool v) { SetCtlXP(v); }),
        PublishedBoolean("Ctl3D", [this](bool v) { SetCtl3D(v); }),
        PublishedBoolean("ParentBackground", [this](bool v) { WriteParentBackground(v); }),
        PublishedOrdinal("ImageIndex", "Integer", i([this](int v) { SetImageIndex(v); })),
        PublishedOrdinal("ListIndex", "Integer", i([this](int v) { SetListIndex(v); })),
    };
}

// Reading goes through SetImageList rather than the field, so the list found by name also gets its
// change callback and free notification. The last argument decides whether anything is written.
void TThCustomControl::DefineProperties(TFiler* filer) {
    filer->DefineProperty(
        "Internal", [this](TReader* reader) { SetImageList(GlobalListOfIdent(reader->ReadString())); },
        [this](TWriter* writer) { writer->WriteString(GlobalListIdent(FImageList)); }, IsGlobalList(FImageList));
}

// The controller keeps this control registered and the image list holds a callback that captures
// this, so both links are cut here; a later change in either would otherwise call into a destroyed
// object.
TThCustomControl::~TThCustomControl() {
    if (auto* c = Controller(FFaceController)) c->UnregisterControl(this);
    if (FFaceController) FFaceController->RemoveFreeNotification(this);
    if (FImageList) {
        FImageList->UnRegisterChanges(this);
        FImageList->RemoveFreeNotification(this);
    }
    // FBackFX is destroyed after this body, as a member. Without its handler it can no longer call
    // PropertyChanged on a control that is already partly gone.
    FBackFX->OnChange = nullptr;
}

void TThCustomControl::InitWidget() {
    TThBaseCustomControl::InitWidget();
    // The control takes the focus itself when clicked (see WndProc), so a
    // click can be told apart from other arrivals of the focus.
    GetWidget()->setFocusPolicy(Qt::NoFocus);
}

// SupportsThemes answers false in this class, so a derived class must override it before any
// themed branch runs. The tests stop at the first failure, which keeps a null application from
// being used.
bool TThCustomControl::UseThemes() {
    TThApplication* app = ThApplication();
    return SupportsThemes() && app && app->ThemesInUse() && GetStateCtlXP();
}

// The control is opaque when it is neither transparent nor showing its parent through the visual
// styles. With FTransparent false, UseThemes true and FParentBackground true it is non-opaque;
// clearing FParentBackground makes it opaque and returns true. Setters use that result to recreate
// the window just when the style flipped.
bool TThCustomControl::UpdateOpaqueStyle() {
    const bool opaque = !(FTransparent || (UseThemes() && FParentBackground));
    const bool was = ControlStyle.Contains(TControlStyleFlag::csOpaque);
    if (opaque) ControlStyle.Include(TControlStyleFlag::csOpaque);
    else ControlStyle.Exclude(TControlStyleFlag::csOpaque);
    return was != opaque;
}

// HandleFlatChange runs before the border is drawn, so a derived class can adjust itself to the
// new FFlat first.
void TThCustomControl::SetFlat(bool value) {
    if (value == FFlat) return;
    FFlat = value;
    HandleFlatChange();
    if (FFlat) PaintFlatBorder();
    else PaintActiveBorder();
}

// When the themed parent background already made the control non-opaque, csOpaque does not change
// and the window is kept.
void TThCustomControl::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    if (UpdateOpaqueStyle()) Perform(CM_THRECREATEWND);
}

// UseThemes depends on this flag, so the change takes the same path as a theme switch: csOpaque is
// recomputed and the children are told.
void TThCustomControl::SetCtlXP(bool value) {
    if (value == FCtlXP) return;
    FCtlXP = value;
    ThemeChanged();
}

void TThCustomControl::SetCtl3D(bool value) {
    if (value == FCtl3D) return;
    FCtl3D = value;
    Invalidate();
}

void TThCustomControl::WriteParentBackground(bool value) {
    if (value == FParentBackground) return;
    FParentBackground = value;
    // UpdateOpaqueStyle stands first so that csOpaque is brought up to date even inside an update
    // bracket; the lock holds back just the recreation of the window.
    if (UpdateOpaqueStyle() && !IsUpdateLocked()) Perform(CM_THRECREATEWND);
}

// The old list is released before the new one is stored, and null is a valid value that leaves no
// list. The free notification lets Notification clear the pointer if the list is destroyed before
// the control.
void TThCustomControl::SetImageList(TCustomImageList* value) {
    if (FImageList) {
        FImageList->UnRegisterChanges(this);
        FImageList->RemoveFreeNotification(this);
    }
    FImageList = value;
    if (FImageList) {
        FImageList->RegisterChanges(this, [this](TObject*) { RefreshGlyphs(); });
        FImageList->FreeNotification(this);
    }
    RefreshGlyphs();
}

// A negative index is ignored and the old one stays. There is no upper check, so an index may be
// set before its list arrives; UsesOwnGlyphs later asks whether that image exists.
void TThCustomControl::SetImageIndex(int32_t value) {
    if (value < 0 || value == FImageIndex) return;
    FImageIndex = value;
    if (FImageList) RefreshGlyphs();
}

void TThCustomControl::SetListIndex(int32_t value) {
    if (value < 0 || value == FListIndex) return;
    FListIndex = value;
    if (FImageList) RefreshGlyphs();
}

// Any component is accepted and watched for its destruction, but just a TThFaceController gets the
// control registered. The old one is left first, so the control is not registered with two
// controllers.
void TThCustomControl::SetFaceController(TComponent* value) {
    if (auto* old = Controller(FFaceController)) old->UnregisterControl(this);
    if (FFaceController) FFaceController->RemoveFreeNotification(this);
    FFaceController = value;
    if (FFaceController) {
        FFaceController->FreeNotification(this);
        if (auto* c = Controller(FFaceController)) c->RegisterControl(this);
    }
    if (!IsLoading() && !IsDestroying()) Invalidate();
}

void TThCustomControl::Notification(TComponent* component, TOperation operation) {
    TThBaseCustomControl::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == FImageList) {
        // Cleared before the refresh, so that RefreshGlyphs no longer finds the list that is going
        // away.
        FImageList = nullptr;
        RefreshGlyphs();
    }
    if (component == FFaceController) FFaceController = nullptr;
    // The alpha blend of the effect object has an image list of its own, which may be the same
    // component as FImageList, so it is tested separately.
    if (!IsDestroying() && FBackFX->GetAlphaBlend()->GetImageList() == component)
        FBackFX->GetAlphaBlend()->SetImageList(nullptr);
}

// The broadcast reaches the child controls, and a child of this class answers CM_THTHEMECHANGED in
// WndProc by calling its own ThemeChanged, so the change travels down the tree. The window is
// repainted here, not recreated.
void TThCustomControl::ThemeChanged() {
    UpdateOpaqueStyle();
    Invalidate();
    TMessage m;
    m.Msg = CM_THTHEMECHANGED;
    Broadcast(m);
}

void TThCustomControl::DoMoveEnd() {
    if (OnMoveEnd) OnMoveEnd(this);
}

void TThCustomControl::ApplyFaceStyle() {
    if (auto* c = Controller(FFaceController)) c->ApplyStyle(this);
}

// Falls back twice: without a controller, and when the controller has no font for this state and
// returns null.
TFont* TThCustomControl::GetStateFont() {
    auto* c = Controller(FFaceController);
    TFont* f = c ? c->GetStateFont(this) : nullptr;
    return f ? f : GetFont();
}

// Null means no caption settings; there is no fallback of the control's own, so callers must test
// the result.
TTh3DCaption* TThCustomControl::GetState3DCaption() {
    auto* c = Controller(FFaceController);
    return c ? c->GetState3DCaption(this) : nullptr;
}

bool TThCustomControl::GetStateTransparent() {
    auto* c = Controller(FFaceController);
    return c ? c->GetStateTransparent(this) : FTransparent;
}

bool TThCustomControl::GetStateCtlXP() {
    auto* c = Controller(FFaceController);
    return c ? c->GetStateCtlXP(this) : FCtlXP;
}

TColor TThCustomControl::GetStateColor() {
    auto* c = Controller(FFaceController);
    return c ? c->GetStateColor(this) : GetColor();
}

TThFillObject* TThCustomControl::GetStateFill() {
    auto* c = Controller(FFaceController);
    return c ? c->GetStateFill(this) : nullptr;
}

TThBitmapEffectObject* TThCustomControl::GetStateBackFX() {
    auto* c = Controller(FFaceController);
    TThBitmapEffectObject* fx = c ? c->GetStateBackFX(this) : nullptr;
    return fx ? fx : FBackFX.get();
}

bool TThCustomControl::GetStateCtl3D() {
    auto* c = Controller(FFaceController);
    return c ? c->GetStateCtl3D(this) : FCtl3D;
}

TThBevel* TThCustomControl::GetStateBevel() {
    auto* c = Controller(FFaceController);
    return c ? c->GetStateBevel(this) : nullptr;
}

// Wanting transparency is not enough: without a parent that can supply its background, the control
// is filled with its colour in PaintBackground.
bool TThCustomControl::IsTransparentActive() { return GetStateTransparent() && IsBackAvailable(); }

bool TThCustomControl::UsesOwnGlyphs() { return !(FImageList && IsImageAvailable(FImageList, FListIndex, FImageIndex)); }

TBitmap* TThCustomControl::GetBackBitmap() { return IsBackAvailable() ? GetParentBackBitmap(this) : nullptr; }

bool TThCustomControl::IsBackAvailable() { return IsParentBackAvailable(this); }

// False means nothing was drawn, which sends PaintBackground on to the solid fill. A derived class
// that draws the parent's background overrides this and returns true.
bool TThCustomControl::DrawBackArea(TCanvas*, const TRect&, uint32_t, const TPoint&) { return false; }

HPALETTE TThCustomControl::GetBackPalette() { return IsBackAvailable() ? GetParentBackPalette(this) : 0; }

// The buffered background is dropped before the repaint, which would otherwise show the old
// picture, and the children are told last because theirs depends on this one.
void TThCustomControl::UpdateBack() {
    if (IsLoading() || IsDestroying()) return;
    GetStateBackFX()->InvalidateBuffer();
    Repaint();
    NotifyBackChildren(this);
}

void TThCustomControl::PaintBackground() {
    // WMEraseBkgnd has already let the parent's themed background show here; a fill would cover
    // it.
    if (UseThemes() && FParentBackground) return;
    TCanvas* canvas = GetCanvas();
    if (IsTransparentActive() && DrawBackArea(canvas, GetClientRect(), 0, Point(0, 0))) return;
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(GetStateColor());
    canvas->FillRect(GetClientRect());
}

void TThCustomControl::PaintControl() {
    if (IsLoading()) return;
    PaintBackground();
    TCanvas* canvas = GetCanvas();
    if (IsDesigning()) {
        // At design time the dashed frame takes the place of the flat border; when ShowDesignFrame
        // says no, neither is drawn.
        if (!ShowDesignFrame()) return;
        canvas->GetPen()->SetColor(clBlack);
        canvas->GetPen()->SetStyle(TPenStyle::psDash);
        canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
        canvas->Rectangle(0, 0, GetWidth(), GetHeight());
        return;
    }
    PaintFlatBorder();
}

// The border lies on the control's edge: it is drawn while painting, and a
// change outside painting asks for a paint.
void TThCustomControl::PaintFlatBorder() {
    // The flat border belongs to a flat control at rest. Because the test is here, callers such as
    // HandleExit need not check FFlat themselves.
    if (Focused() || !FFlat || FMouseAbove) return;
    TCanvas* canvas = GetCanvas();
    if (!canvas->HandleAllocated()) {
        Invalidate();
        return;
    }
    if (UseThemes()) {
        DrawThemedBorder(canvas, GetClientRect());
        return;
    }
    TRect r = GetClientRect();
    canvas->GetBrush()->SetColor(clBtnFace);
    canvas->FrameRect(r);
    // The 3D border of PaintActiveBorder is two pixels wide, so a second ring one pixel further in
    // is needed to paint over it. In a client area of 100 by 40 the rings are 0,0,100,40 and
    // 1,1,99,39.
    if (GetStateCtl3D()) {
        InflateRect(r, -1, -1);
        canvas->FrameRect(r);
    }
}

void TThCustomControl::PaintActiveBorder() {
    TCanvas* canvas = GetCanvas();
    if (!canvas->HandleAllocated()) {
        Invalidate();
        return;
    }
    if (UseThemes()) {
        DrawThemedBorder(canvas, GetClientRect());
        return;
    }
    TRect r = GetClientRect();
    // The two frames are shifted by one pixel, and the order matters where they cross. In a client
    // area 100 wide, the first has its sides at 1 and 99, the second at 0 and 98; DrawEdge then
    // redraws the outermost lines at 0 and 99, leaving clWindowFrame at 1 and clBtnFace at 98.
    if (FCtl3D) {
        canvas->GetBrush()->SetColor(clWindowFrame);
        canvas->FrameRect(Rect(r.Left + 1, r.Top + 1, r.Right, r.Bottom));
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->FrameRect(Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1));
        DrawEdge(canvas->GetHandle(), r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    } else {
        canvas->GetBrush()->SetColor(clWindowFrame);
        canvas->FrameRect(r);
    }
}

// Later tests overrule earlier ones, so their order is the priority. A focused control under the
// mouse gets 5 and then 2; if it is also disabled, it ends with 4.
void TThCustomControl::GetThemeElement(int& themeClass, int& part, int& state) {
    themeClass = 3;
    part = 1;
    state = 1;
    if (Focused()) state = 5;
    if (FMouseAbove) state = 2;
    if (GetReadOnlyState()) state = 6;
    if (!GetEnabled()) state = 4;
}

void TThCustomControl::DrawThemedBorder(TCanvas* canvas, const TRect& rect) {
    int cls, part, state;
    GetThemeElement(cls, part, state);
    const HTHEME theme = ThemeManager()->GetTheme(cls);
    // The function is looked up at run time and may be absent, in which case no border is drawn.
    if (ThemeApi().DrawThemeBackground())
        ThemeApi().DrawThemeBackground()(theme, canvas->GetHandle(), part, state, &rect, nullptr);
}

// Sizing is tested before moving, since the default move area is the whole client area and would
// otherwise swallow the sizing edges. An aligned control can still be sized but not moved.
LRESULT TThCustomControl::HitTest(const TPoint& p, LRESULT answer) {
    if (FLocked || IsDesigning()) return answer;
    if (FSizeable && answer == HTCLIENT) {
        const int code = BorderHitTest(p, GetClientRect(), FSizingBand);
        if (code != 0) {
            if (FBringToFront) BringToFront();
            return code;
        }
    }
    if (GetAlign() != TAlign::alNone) return answer;
    TRect area;
    GetMoveArea(area);
    if (FMovable && answer == HTCLIENT && PtInRect(area, p)) {
        // Stays set until the next WMMove, which raises OnMoveEnd. MouseMove is called by hand
        // because a point answered as caption no longer brings client mouse messages.
        FMoving = true;
        MouseMove({}, p.X, p.Y);
        if (FBringToFront) BringToFront();
        return 2;   // HTCAPTION: the system moves the window
    }
    return answer;
}

void TThCustomControl::DoMouseEnter() {
    TThBaseCustomControl::DoMouseEnter();
    // FControllerHot limits the restyling to once per visit; DoMouseExit resets it after the
    // cursor has really left.
    if (FFaceController && !FControllerHot) {
        ApplyFaceStyle();
        FControllerHot = true;
        Realign();
        PropertyChanged(nullptr);
        UpdateBack();
    }
    FMouseAbove = true;
}

void TThCustomControl::DoMouseExit() {
    // Must come first, because PaintFlatBorder draws nothing while FMouseAbove is set.
    FMouseAbove = false;
    if (!Focused() && FFlat && !FControllerHot) PaintFlatBorder();
    if (FFaceController) {
        TPoint cursor;
        GetCursorPos(cursor);
        // An exit can arrive while the cursor is still inside the client area, for instance over a
        // child, so the real position decides whether the hot face is dropped.
        if (!PtInRect(GetClientRect(), ScreenToClient(cursor))) {
            ApplyFaceStyle();
            FControllerHot = false;
            Realign();
            PropertyChanged(nullptr);
            UpdateBack();
        }
    }
    TThBaseCustomControl::DoMouseExit();
}

void TThCustomControl::HandleEnter() {
    FFocusedFlag = true;
    ApplyFaceStyle();
    if (FFlat || FFaceController) PaintActiveBorder();
}

void TThCustomControl::HandleExit() {
    FFocusedFlag = false;
    ApplyFaceStyle();
    PaintFlatBorder();
}

void TThCustomControl::CMEnter(TMessage& m) {
    TThBaseCustomControl::CMEnter(m);
    HandleEnter();
}

void TThCustomControl::CMExit(TMessage& m) {
    HandleExit();
    TThBaseCustomControl::CMExit(m);
}

// The notice is posted, not sent, so OnFocusIn and OnFocusOut run from the message queue after the
// focus change has finished.
void TThCustomControl::FocusMoved(UINT notice) {
    if (HandleAllocated()) PostMessage(GetHandle(), notice, 0, 0);
    if (FFaceController) {
        ApplyFaceStyle();
        PropertyChanged(nullptr);
    }
}

void TThCustomControl::WMSetFocus(TMessage& m) {
    TThBaseCustomControl::WMSetFocus(m);
    FocusMoved(CM_THFOCUSIN);
}

void TThCustomControl::WMKillFocus(TMessage& m) {
    TThBaseCustomControl::WMKillFocus(m);
    FocusMoved(CM_THFOCUSOUT);
}

// The buffered background was made for the old size and is useless now. A transparent control also
// has to pass the change on to its children, which UpdateBack does.
void TThCustomControl::WMSize(TMessage& m) {
    TThBaseCustomControl::WMSize(m);
    GetStateBackFX()->InvalidateBuffer();
    if (IsTransparentActive()) UpdateBack();
    else Invalidate();
}

void TThCustomControl::WMMove(TMessage& m) {
    TThBaseCustomControl::WMMove(m);
    // After a move another part of the parent lies behind the control, so the buffered piece no
    // longer fits.
    if (IsTransparentActive()) {
        GetStateBackFX()->InvalidateBuffer();
        Repaint();
    }
    if (FMoving) {
        // Reset before the event, so a handler that moves the control again does not raise a
        // second OnMoveEnd.
        FMoving = false;
        DoMoveEnd();
    }
}

// Result 1 reports the background as erased. In the themed case the parent has drawn into the DC
// from WParam; in the transparent case erasing is left to PaintBackground, so no fill comes in
// between.
void TThCustomControl::WMEraseBkgnd(TMessage& m) {
    if (UseThemes() && IsNonOpaque()) {
        const TRect r = GetClientRect();
        if (ThemeApi().DrawThemeParentBackground() && HandleAllocated())
            ThemeApi().DrawThemeParentBackground()(GetHandle(), reinterpret_cast<HDC>(m.WParam), &r);
        m.Result = 1;
        return;
    }
    if (IsTransparentActive()) {
        m.Result = 1;
        return;
    }
    TThBaseCustomControl::WMEraseBkgnd(m);
}

void TThCustomControl::CMEnabledChanged(TMessage& m) {
    ApplyFaceStyle();
    TThBaseCustomControl::CMEnabledChanged(m);
}

// The framework's own notices end here, while system messages go to the base first and are acted
// on afterwards. WM_NCHITTEST depends on that order, since HitTest starts from the base's answer.
void TThCustomControl::WndProc(TMessage& m) {
    switch (m.Msg) {
        case CM_THRECREATEWND:
            if (GetVisible() && HandleAllocated()) RecreateWnd();
            return;
        case CM_THFOCUSIN:
            if (OnFocusIn) OnFocusIn(this);
            return;
        case CM_THFOCUSOUT:
            if (OnFocusOut) OnFocusOut(this);
            return;
        case CM_THBACKCHANGED:
            if (IsTransparentActive()) {
                TMessage child;
                child.Msg = CM_THPARENTBACKCHANGED;
                Broadcast(child);
            }
            return;
        case CM_THTHEMECHANGED:
            ThemeChanged();
            return;
        case WM_THEMECHANGED:
            TThBaseCustomControl::WndProc(m);
            ThemeChanged();
            return;
        case WM_NCHITTEST: {
            TThBaseCustomControl::WndProc(m);
            // The coordinates are signed 16-bit halves. On a monitor left of the main one, a half
            // of 0xFFF6 must become -10, not 65526.
            TPoint p = Point(int16_t(LOWORD(uintptr_t(m.LParam))), int16_t(HIWORD(uintptr_t(m.LParam))));
            m.Result = HitTest(ScreenToClient(p), m.Result);
            return;
        }
        case CM_SYSCOLORCHANGE:
            TThBaseCustomControl::WndProc(m);
            if (!FTransparent) Invalidate();
            return;
        default: TThBaseCustomControl::WndProc(m);
    }
}
