/*
 * Common behaviour of a checkable control that shows a glyph beside a text. Many setters end in
 * PropertyChanged, which fits the size again and invalidates the window; painting then runs from
 * PaintControl through DrawControl to PaintButtonFace, directly or by way of an off-screen bitmap.
 * Auto-sizing calls the same PaintButtonFace to learn the size needed. FClicksDisabled is shared
 * by WndProc and the action link: while it is set, CN_COMMAND is swallowed, so a change of state
 * made by focus or by an action does not act as a click.
 */
#include "ThButtonControl.h"

#include <algorithm>

#include "controls/themed/ThUtils.h"
#include "gui/ActnList.h"
#include "gui/Forms.h"
#include "win/Windows.h"

TThButtonControl::TThButtonControl(TComponent* owner) : TThCustomPanel(owner) {
    ControlStyle.Include(TControlStyleFlag::csSetCaption);
    ControlStyle.Exclude(TControlStyleFlag::csAcceptsControls);
    // Without this flag a quick second press is treated as another ordinary click, not as a double
    // click.
    ControlStyle.Exclude(TControlStyleFlag::csDoubleClicks);
    ControlStyle.Include(TControlStyleFlag::csClickEvents);
    LockUpdate();
    SetParentColor(true);
    SetBounds(GetLeft(), GetTop(), 105, 17);
    UnlockUpdate(false);
    FFont3D = std::make_unique<TTh3DCaption>(this);
    FAlignment = std::make_unique<TThGlyphTextLayout>(this);
    FAlignment->BeginUpdate();
    FAlignment->SetSpacing(4);
    FAlignment->EndUpdate(false);
    // The handlers are attached last, so that setting the spacing above does not call
    // PropertyChanged while the control is still being built.
    FFont3D->OnChange = [this](TObject* s) { PropertyChanged(s); };
    FAlignment->OnChange = [this](TObject* s) { PropertyChanged(s); };
}

std::vector<std::string> TThButtonControl::GetClassChain() {
    return ClassChainOver("TThButtonControl", TThCustomPanel::GetClassChain());
}

std::vector<TThPublishedProperty> TThButtonControl::GetPublishedProperties() {
    std::vector<TThPublishedProperty> props = TThCustomPanel::GetPublishedProperties();
    const std::vector<TThPublishedProperty> own = {
        PublishedBoolean("Checked", [this](bool v) { SetChecked(v); }),
        PublishedBoolean("ReadOnly", [this](bool v) { ReadOnly = v; }),
        PublishedBoolean("UseBitmap", [this](bool v) {
            // UseBitmap is set as a plain member, so the refresh that other settings get from
            // their setters has to be asked for here.
            UseBitmap = v;
            PropertyChanged(nullptr);
        }),
        PublishedBoolean("DownGlyph", [this](bool v) { DownGlyph = v; }),
        PublishedBoolean("GlyphTransparent", [this](bool v) { SetGlyphTransparent(v); }),
        PublishedOrdinal("GlyphTransparentColor", "TColor", [this](int64_t v) { SetGlyphTransparentColor(TColor(v)); }),
        PublishedBoolean("GlyphFlat", [this](bool v) { SetGlyphFlat(v); }),
        PublishedOrdinal("GlyphSize", "Byte", [this](int64_t v) { SetGlyphSize(uint8_t(std::clamp<int64_t>(v, 0, 255))); }),
        PublishedOrdinal("FocusColor", "TColor", [this](int64_t v) { SetFocusColor(TColor(v)); }),
        PublishedBoolean("UseFocusColor", [this](bool v) { SetUseFocusColor(v); }),
        PublishedBoolean("MultiLine", [this](bool v) { SetMultiLine(v); }),
        PublishedEnum("FocusStyle", "TThGlyphTextFocusStyle", 5,
                      [this](int v) { SetFocusStyle(TThGlyphTextFocusStyle(v)); }),
        PublishedObject("Alignment", "TThGlyphTextLayout", [this]() -> TObject* { return GetAlignment(); }),
        PublishedObject("Font3D", "TTh3DCaption", [this]() -> TObject* { return GetFont3D(); }),
    };
    // The inherited properties come first and this class's own follow in the order listed.
    props.insert(props.end(), own.begin(), own.end());
    return props;
}

TThButtonControl::~TThButtonControl() {
    // The handlers capture this control, so they are removed before the two objects are destroyed
    // along with the other members.
    FFont3D->OnChange = nullptr;
    FAlignment->OnChange = nullptr;
}

void TThButtonControl::SetAutoSize(bool value) {
    if (value == FAutoSize) return;
    FAutoSize = value;
    AdjustAutoSize();
}

void TThButtonControl::SetGlyphTransparent(bool value) {
    if (value == FGlyphTransparent) return;
    FGlyphTransparent = value;
    // Repaints without fitting the size again, as opposed to the setters that call
    // PropertyChanged.
    Invalidate();
}

void TThButtonControl::SetGlyphTransparentColor(TColor value) {
    if (value == FGlyphTransparentColor) return;
    FGlyphTransparentColor = value;
    PropertyChanged(nullptr);
}

void TThButtonControl::SetGlyphFlat(bool value) {
    if (value == FGlyphFlat) return;
    FGlyphFlat = value;
    if (UsesOwnGlyphs()) {
        // The glyphs must be rebuilt before PropertyChanged, because auto-sizing measures with
        // PaintButtonFace and should meet the new glyphs. Without own glyphs the value is only
        // stored.
        PrepareGlyphs();
        PropertyChanged(nullptr);
    }
}

void TThButtonControl::SetGlyphSize(uint8_t value) {
    if (value == FGlyphSize) return;
    FGlyphSize = value;
    if (UsesOwnGlyphs()) {
        PrepareGlyphs();
        PropertyChanged(nullptr);
    }
}

void TThButtonControl::SetFocusStyle(TThGlyphTextFocusStyle value) {
    if (value == FFocusStyle) return;
    FFocusStyle = value;
    // The focus style shows only on the focused control, so otherwise storing it is enough; the
    // two focus colour setters below work alike.
    if (Focused()) PropertyChanged(nullptr);
}

void TThButtonControl::SetFocusColor(TColor value) {
    if (value == FFocusColor) return;
    FFocusColor = value;
    if (Focused()) PropertyChanged(nullptr);
}

void TThButtonControl::SetUseFocusColor(bool value) {
    if (value == FUseFocusColor) return;
    FUseFocusColor = value;
    if (Focused()) PropertyChanged(nullptr);
}

void TThButtonControl::SetMultiLine(bool value) {
    if (value == FMultiLine) return;
    FMultiLine = value;
    PropertyChanged(nullptr);
}

// Painting happens in the window's paint: "paint now" asks for one.
void TThButtonControl::PropertyChanged(TObject*) {
    // While the control is loading, its settings arrive one by one, and fitting the size to a
    // half-read state would be wasted or wrong.
    if (IsLoading()) return;
    AdjustAutoSize();
    Invalidate();
}

void TThButtonControl::ThemeChanged() {
    // Only drops the glyphs, since they were made for the old theme.
    FreeGlyphs();
    Invalidate();
}

void TThButtonControl::AdjustAutoSize() {
    if (!FAutoSize || IsLoading()) return;
    // The handler is put aside because SetAlignment would otherwise report to PropertyChanged,
    // which calls this method again and would recurse.
    auto handler = FAlignment->OnChange;
    FAlignment->OnChange = nullptr;
    const TThAlignment kept = FAlignment->GetAlignment();
    // With the content in the top left corner, the right and bottom edges of the measured
    // rectangle are the width and height needed. Any other alignment would add the offset inside
    // the present bounds.
    FAlignment->SetAlignment(TThAlignment::agTopLeft);
    TRect r{};
    // The false argument, where DrawControl passes true, asks for the measurement only; the result
    // comes back in r.
    PaintButtonFace(GetCanvas(), false, r, 0);
    SetBounds(GetLeft(), GetTop(), r.Right, r.Bottom);
    // The alignment is restored before the handler is, so this temporary switch stays unnoticed.
    FAlignment->SetAlignment(kept);
    FAlignment->OnChange = handler;
}

void TThButtonControl::PrepareGlyphs() {
    FGlyphBitmap = std::make_unique<TBitmap>();
    BuildGlyphBitmap();
}

void TThButtonControl::FreeGlyphs() {
    FGlyphBitmap.reset();
    // The cell height belongs to the bitmap just released and must not outlive it.
    FCellHeight = 0;
}

void TThButtonControl::PaintControl() {
    // Without a visible window and a handle there is nothing to draw on.
    if (IsShowing() && HandleAllocated()) DrawControl(0);
}

void TThButtonControl::DrawControl(int state) {
    TRect r{};
    // Draws straight to the window if buffering is off, or if themes are on and the control is not
    // opaque. The background is skipped when themes are on and the parent's background is in use.
    if (!UseBitmap || (UseThemes() && IsNonOpaque())) {
        if (!(UseThemes() && GetParentBackground())) PaintBackground();
        PaintButtonFace(GetCanvas(), true, r, state);
        return;
    }
    TBitmap buffer;
    buffer.SetSize(GetWidth(), GetHeight());
    TCanvas* c = buffer.GetCanvas();
    // The fill with the control's own colour is the fallback: it runs if the control is not
    // transparent or if DrawBackArea returns false. One of the two has to cover the new bitmap
    // before the face is drawn over it.
    if (!(IsTransparentActive() && DrawBackArea(c, Rect(0, 0, GetWidth(), GetHeight()), 0, Point(0, 0)))) {
        c->GetBrush()->SetColor(GetColor());
        c->FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    }
    PaintButtonFace(c, true, r, state);
    GetCanvas()->Draw(0, 0, &buffer);
}

void TThButtonControl::GetFocusRect(TRect& rect) {
    // Entry 0 serves the styles not named below, entry 1 is used for the text and entry 2 for the
    // glyph. The entries hold what the last layout left in them.
    rect = FLayoutRects[0];
    if (FFocusStyle == TThGlyphTextFocusStyle::fcText) rect = FLayoutRects[1];
    else if (FFocusStyle == TThGlyphTextFocusStyle::fcGlyph) rect = FLayoutRects[2];
}

void TThButtonControl::DrawFocusFrame(TCanvas* canvas, const TRect& rect) {
    if (!FUseFocusColor) {
        canvas->DrawFocusRect(rect);
        return;
    }
    // A clear brush makes Rectangle draw the outline alone; a filled one would paint over the text
    // or glyph inside.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas->GetPen()->SetWidth(1);
    canvas->GetPen()->SetStyle(TPenStyle::psDot);
    canvas->GetPen()->SetColor(FFocusColor);
    canvas->Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
    // The canvas is shared with later drawing, which would otherwise inherit the dotted pen.
    canvas->GetPen()->SetStyle(TPenStyle::psSolid);
}

void TThButtonControl::WndProc(TMessage& m) {
    // A double-click message is handled too, since it can be the press that first reaches the
    // unfocused control. At design time the mouse must not move the focus.
    if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && !Focused() && !IsDesigning()) {
        // Taking the focus with the mouse checks the button without a
        // click; the click comes with the button's release.
        FClicksDisabled = true;
        try {
            if (CanFocus()) SetFocus();
        } catch (...) {
            // The flag is cleared on this path as well; left set, it would suppress all later
            // clicks of the control.
            FClicksDisabled = false;
            throw;
        }
        FClicksDisabled = false;
        // If the focus was not obtained, for instance because another control refused to give it
        // up, the press is dropped and the button stays as it is.
        if (!Focused()) return;
    }
    if (m.Msg == CN_COMMAND && FClicksDisabled) return;
    TThCustomPanel::WndProc(m);
}

void TThButtonControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TThCustomPanel::MouseDown(button, shift, x, y);
    FPressed = true;
    // Repaints just the glyph, as the pressed look is shown there, and only under themes. FPressed
    // has to be set before this call.
    if (UseThemes()) PaintGlyphArea(nullptr);
}

void TThButtonControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TThCustomPanel::MouseUp(button, shift, x, y);
    FPressed = false;
    if (UseThemes()) PaintGlyphArea(nullptr);
}

void TThButtonControl::DoMouseEnter() {
    TThCustomPanel::DoMouseEnter();
    // Only a flat control reacts to the pointer. When it has the focus, it is redrawn only under
    // themes; DoMouseExit uses the same test to undo the look.
    if (!IsDesigning() && GetFlat() && (!Focused() || UseThemes())) PaintGlyphArea(nullptr);
}

void TThButtonControl::DoMouseExit() {
    TThCustomPanel::DoMouseExit();
    if (!IsDesigning() && GetFlat() && (!Focused() || UseThemes())) PaintGlyphArea(nullptr);
}

void TThButtonControl::HandleExit() {
    TThCustomPanel::HandleExit();
    Invalidate();
}

void TThButtonControl::WMSetFocus(TMessage& m) {
    TThCustomPanel::WMSetFocus(m);
    Invalidate();
}

void TThButtonControl::WMKillFocus(TMessage& m) {
    TThCustomPanel::WMKillFocus(m);
    Invalidate();
}

void TThButtonControl::WMSize(TMessage& m) {
    TThCustomPanel::WMSize(m);
    Invalidate();
}

void TThButtonControl::CMEnabledChanged(TMessage& m) {
    TThCustomPanel::CMEnabledChanged(m);
    Invalidate();
}

void TThButtonControl::CMFontChanged(TMessage& m) {
    TThCustomPanel::CMFontChanged(m);
    // A new font changes the measured size, so this goes through PropertyChanged instead of a mere
    // Invalidate.
    PropertyChanged(nullptr);
}

void TThButtonControl::CMTextChanged(TMessage& m) {
    TThCustomPanel::CMTextChanged(m);
    Invalidate();
}

// ---------------------------------------------------------------------------
// Action link

TThButtonActionLink::TThButtonActionLink(TWinControl* client) : TWinControlActionLink(client) { LinkClient(client); }

// The cast yields null if the client is not one of these buttons, and CheckedFollowsAction then
// answers false.
void TThButtonActionLink::LinkClient(TObject* client) { FButton = dynamic_cast<TThButtonControl*>(client); }

bool TThButtonActionLink::CheckedFollowsAction() {
    // The button follows as long as its state equals the one last seen at the action. A button
    // that was switched by itself is out of step and is left alone.
    return FButton && dynamic_cast<TCustomAction*>(FAction) && FButton->GetChecked() == FActionChecked;
}

void TThButtonActionLink::ApplyChecked(bool value) {
    if (!CheckedFollowsAction()) return;
    FButton->FClicksDisabled = true;
    struct TEnableClicks {
        // Clears the flag when the scope is left, even if SetChecked throws.
        TThButtonControl* Button;
        ~TEnableClicks() { Button->FClicksDisabled = false; }
    } enable{FButton};
    FButton->SetChecked(value);
}

void TThButtonActionLink::Change() {
    // The action already holds its new state when it tells its links; the
    // button follows it here, before the control's own handling, while it
    // is still in step with the state this link passed on last.
    if (auto* action = dynamic_cast<TCustomAction*>(FAction)) {
        // Must run before FActionChecked is updated, since the comparison needs the old state.
        // With button and stored state both false and the action now true, false equals false and
        // the button is checked; had the user already checked it, true would differ from false and
        // nothing would be set.
        ApplyChecked(action->GetChecked());
        // Remembered even if the button did not follow, so that the two can come back into step at
        // a later change.
        FActionChecked = action->GetChecked();
    }
    TWinControlActionLink::Change();
}

void TThButtonControl::ActionChange(TObject* sender, bool checkDefaults) {
    TThCustomPanel::ActionChange(sender, checkDefaults);
    // With checkDefaults set, the action's state is taken only while the button is unchecked, so a
    // button that is already checked keeps its state. Without it the action wins. Senders other
    // than a TCustomAction have no checked state to offer here.
    if (auto* action = dynamic_cast<TCustomAction*>(sender))
        if (!checkDefaults || !GetChecked()) SetChecked(action->GetChecked());
}
