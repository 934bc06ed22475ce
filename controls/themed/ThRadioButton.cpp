/*
 * Draws and runs a radio button whose checked state is exclusive among the TThRadioButton children
 * of one parent. PrepareGlyphs measures the theme's glyph or supplies a strip of glyph cells;
 * GlyphIndex picks the cell, and ThemeState turns that index into a theme state. PaintButtonFace
 * lays out caption and glyph through DrawCaptionText, which leaves its rectangles in FLayoutRects
 * for PaintGlyphArea, so the layout has to come first. Gaining the focus checks an editable button
 * through SetCheckedState, which unchecks its siblings.
 */
#include "ThRadioButton.h"

#include <cctype>

#include "controls/themed/ThEffectText.h"
#include "controls/themed/ThGraphics.h"
#include "controls/themed/ThImageListUtils.h"
#include "controls/themed/ThUtils.h"
#include "controls/themed/ThXPThemeManager.h"
#include "gui/Forms.h"
#include "win/Windows.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int BP_RADIOBUTTON = 2;
constexpr int RBS_UNCHECKEDNORMAL = 1;
constexpr int TS_TRUE = 1;

// The first single '&' decides, without regard to case, and "&&" stands for a literal ampersand:
// "A&&B &Copy" answers to C, not B. An '&' at the very end is not looked at.
bool IsAccelerator(char16_t key, const std::string& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::toupper(static_cast<unsigned char>(caption[i + 1])) == std::toupper(key < 128 ? int(key) : 0);
    }
    return false;
}

}  // namespace

TThRadioButton::TThRadioButton(TComponent* owner) : TThButtonControl(owner) {
    ControlStyle.Include(TControlStyleFlag::csDoubleClicks);
    FGlyphSize = 13;
    FGlyphTransparent = true;
}

std::vector<std::string> TThRadioButton::GetClassChain() {
    return ClassChainOver("TThRadioButton", TThButtonControl::GetClassChain());
}

// SetCheckedState asks this of the parent's own children, so a shared parent is what makes a
// group.
bool TThRadioButton::IsGroupSibling(TControl* control) {
    return control != this && dynamic_cast<TThRadioButton*>(control) != nullptr;
}

// State 0 takes the live checked state; a state n above 0 forces pair n - 1. The base order is
// unchecked, unchecked disabled, checked, checked disabled, so a checked disabled button starts
// from 2 + 1 = 3.
int TThRadioButton::GlyphIndex(int state) {
    const int disabled = GetEnabled() ? 0 : 1;
    int i = state == 0 ? (FChecked ? 2 : 0) + disabled : 2 * (state - 1) + disabled;
    const bool own = UsesOwnGlyphs();
    // Own glyphs have a pressed look only with themes, list images only with DownGlyph.
    if (FPressed && ((own && UseThemes()) || (!own && DownGlyph))) {
        i += 4;
        if (GetFlat()) i += 4;
        return i;
    }
    // A flat button at rest moves up by 4 and one under the mouse does not. Without themes, having
    // the focus counts like the mouse.
    if (GetFlat() && !FMouseAbove && (!Focused() || UseThemes())) i += 4;
    return i;
}

// Adding 4 when not flat puts both styles on one scale: 0 to 3 is flat under the mouse, 4 to 7 at
// rest, 8 to 11 pressed. An enabled, checked button that is not flat has index 2, so x is 6 and
// the state 5; pressed, x is 10 and the state 7.
int TThRadioButton::ThemeState() {
    const int x = GlyphIndex(0) + (GetFlat() ? 0 : 4);
    switch (x) {
        case 0: return 2;
        case 1: case 5: case 9: return 4;
        case 2: return 6;
        case 3: case 7: case 11: return 8;
        case 4: return 1;
        case 6: return 5;
        case 8: return 3;
        case 10: return 7;
        default: return RBS_UNCHECKEDNORMAL;
    }
}

// With themes FGlyphBitmap stays empty and only the cell size is set. Otherwise a list image is
// tried first, and the drawn strip is the fallback.
void TThRadioButton::PrepareGlyphs() {
    FGlyphBitmap.reset();
    if (UseThemes()) {
        BuildGlyphBitmap();
        return;
    }
    FGlyphBitmap = std::make_unique<TBitmap>();
    if (!UsesOwnGlyphs() && CopyListImage(GetImageList(), GetListIndex(), GetImageIndex(), FGlyphBitmap.get())) {
        // The image is a strip of equal cells, so 104 pixels make 8 cells of 13 when flat and 4 of
        // 26 when not.
        FCellWidth = FGlyphBitmap->GetWidth() / (GetFlat() ? 8 : 4);
        return;
    }
    BuildGlyphBitmap();
}

void TThRadioButton::BuildGlyphBitmap() {
    if (UseThemes()) {
        TSize size;
        const auto partSize = ThemeApi().GetThemePartSize();
        if (partSize && partSize(ThemeManager()->GetTheme(tcButton), nullptr, BP_RADIOBUTTON, RBS_UNCHECKEDNORMAL,
                                 nullptr, TS_TRUE, &size) == 0) {
            FCellWidth = size.cx;
            FCellHeight = size.cy;
        } else {
            FCellWidth = FCellHeight = FGlyphSize;
        }
        return;
    }
    if (!FGlyphBitmap) FGlyphBitmap = std::make_unique<TBitmap>();
    const int cells = GetFlat() ? 8 : 4;
    const int size = FGlyphSize;
    FGlyphBitmap->SetSize(cells * size, size);
    // The glyphs are drawn over nothing and then made opaque or the
    // transparent colour pixel by pixel: smoothed edges blended with the
    // transparent colour would show as a ring of it around the glyph.
    QImage drawn(cells * size, size, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read below.
        QPainter painter(&drawn);
        // The order matches GlyphIndex. With 8 cells, k % 4 repeats the four looks, so index 6
        // shows the same glyph as index 2.
        static const UINT states[] = {0, DFCS_INACTIVE, DFCS_CHECKED, DFCS_CHECKED | DFCS_INACTIVE};
        for (int k = 0; k < cells; ++k) {
            TRect r = Bounds(k * size, 0, size, size);
            const UINT state = DFCS_BUTTONRADIO | (GetGlyphFlat() ? DFCS_FLAT : 0) | states[k % 4];
            DrawFrameControl(&painter, r, DFC_BUTTON, state);
        }
    }
    // Alpha is set to full here and in the opaque pixels, so comparing them with key depends on
    // colour alone.
    const QRgb key = ToQColor(GetGlyphTransparentColor()).rgb() | 0xFF000000u;
    QImage strip(drawn.size(), QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            // Half coverage is the cut: alpha 128 becomes fully opaque, 127 becomes key.
            QRgb pixel = qAlpha(in[x]) >= 128 ? (in[x] | 0xFF000000u) : key;
            // A glyph pixel that happens to be the key colour stays visible.
            if (qAlpha(in[x]) >= 128 && pixel == key) pixel ^= 1;
            out[x] = pixel;
        }
    }
    FGlyphBitmap->SetImage(strip);
    FCellWidth = FGlyphBitmap->GetWidth() / cells;
}

void TThRadioButton::DrawCaptionText(TCanvas* canvas, uint16_t flags, TRect& rect, const TRect& source) {
    const TRect area = Rect(1, 0, GetWidth() - 1, GetHeight());
    TRect glyph = source;
    const bool themed = UseThemes();
    TCanvas* glyphCanvas = (!themed && FGlyphBitmap) ? FGlyphBitmap->GetCanvas() : nullptr;
    FLayoutRects = LayoutGlyphText(canvas, GetCaption(), GetFont3D(), 0, flags, themed ? true : FGlyphTransparent,
                                   true, GetMultiLine(), GetAlignment(), GetGlyphTransparentColor(), nullptr, glyph,
                                   glyphCanvas, area);
    FLayoutRects[3] = TRect{};
    if (flags & glMeasureOnly) {
        rect = glyph;
        return;
    }
    // PaintButtonFace places its focus frame by this rectangle, so it follows the focus style:
    // entry 1 for the text, entry 2 for the glyph.
    switch (GetFocusStyle()) {
        case TThGlyphTextFocusStyle::fcText: rect = FLayoutRects[1]; break;
        case TThGlyphTextFocusStyle::fcGlyph: rect = FLayoutRects[2]; break;
        default: rect = glyph; break;
    }
}

void TThRadioButton::PaintButtonFace(TCanvas* canvas, bool withFocus, TRect& rect, int state) {
    canvas->GetBrush()->SetColor(GetColor());
    canvas->SetFont(GetFont());
    const int i = GlyphIndex(state);
    // With themes there is never a bitmap, so a cell height of 0 is what tells that the glyph has
    // not been measured yet.
    if (!FGlyphBitmap && FCellHeight == 0) PrepareGlyphs();
    const bool themed = UseThemes();
    const TRect source = (themed || !FGlyphBitmap)
                             ? Rect(0, 0, FCellWidth, FCellWidth)
                             : Rect(i * FCellWidth, 0, (i + 1) * FCellWidth, FGlyphBitmap->GetHeight());
    uint16_t flags = (GetEnabled() ? 2 : 1) | 4;
    flags |= withFocus ? FocusStyleFlag(GetFocusStyle()) : glMeasureOnly;
    if (themed) flags |= glGlyphPresent;
    DrawCaptionText(canvas, flags, rect, source);
    // DrawCaptionText passes no glyph canvas with themes, so the glyph is painted here, into the
    // rectangle just laid out.
    if (themed && withFocus) PaintGlyphArea(canvas);
    if (withFocus && Focused() && GetFocusStyle() != TThGlyphTextFocusStyle::fcNone) {
        if (GetFocusStyle() == TThGlyphTextFocusStyle::fcControl) rect = GetClientRect();
        if (GetFocusStyle() == TThGlyphTextFocusStyle::fcText) {
            rect.Left -= 2;
            rect.Top -= 1;
        }
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        if (rect.Top < 0) rect.Top = 0;
        DrawFocusFrame(canvas, rect);
    }
    if (FFreeGlyphs) FreeGlyphs();
}

void TThRadioButton::PaintGlyphArea(TCanvas* canvas) {
    // Outside a paint the glyph is drawn by the next one.
    if (!canvas) {
        Invalidate();
        return;
    }
    const TRect glyph = FLayoutRects[2];
    // The background is restored first, since the old glyph would show through the new one's
    // transparent parts. A themed button with ParentBackground gets no fill here.
    if (IsTransparentActive()) {
        DrawBackArea(canvas, glyph, 0, Point(0, 0));
    } else if (!(UseThemes() && GetParentBackground())) {
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->GetBrush()->SetColor(GetColor());
        canvas->FillRect(glyph);
    }
    const int i = GlyphIndex(0);
    if (UseThemes()) {
        if (ThemeApi().DrawThemeBackground())
            ThemeApi().DrawThemeBackground()(ThemeManager()->GetTheme(tcButton), canvas->GetHandle(), BP_RADIOBUTTON,
                                             ThemeState(), &glyph, nullptr);
    } else {
        if (!FGlyphBitmap) PrepareGlyphs();
        TRect drawn;
        DrawBitmapEx(canvas, glyph, FGlyphBitmap->GetCanvas(), drawn, nullptr, 0, GetGlyphTransparentColor(),
                     FGlyphTransparent ? dbTransparent : 0,
                     Rect(i * FCellWidth, 0, (i + 1) * FCellWidth, FGlyphBitmap->GetHeight()));
    }
    if (GetFocusStyle() == TThGlyphTextFocusStyle::fcGlyph && Focused()) {
        TRect r;
        GetFocusRect(r);
        DrawFocusFrame(canvas, r);
    }
    if (FFreeGlyphs) FreeGlyphs();
}

void TThRadioButton::SetCheckedState(bool value) {
    // Setting the same value again must neither click nor touch the siblings.
    if (value == FChecked) return;
    FChecked = value;
    if (value) {
        if (TWinControl* parent = GetParent()) {
            // The children are listed before any is unchecked, so changes to the parent's list
            // during SetChecked do not disturb the walk.
            std::vector<TControl*> siblings;
            for (int k = 0; k < parent->GetControlCount(); ++k) siblings.push_back(parent->GetControl(k));
            for (TControl* c : siblings)
                if (IsGroupSibling(c)) static_cast<TThRadioButton*>(c)->SetChecked(false);
        }
        if (!FClicksDisabled) Click();
    } else if (CanFocus() && Focused()) {
        // Gaining the focus checks a button, so one unchecked while focused gives the focus up,
        // provided its owner is a form.
        if (auto* form = dynamic_cast<TCustomForm*>(GetOwner())) form->SetActiveControl(nullptr);
    }
    PaintGlyphArea(nullptr);
}

void TThRadioButton::HandleEnter() {
    TThButtonControl::HandleEnter();
    if (!FChecked && IsEditable()) SetCheckedState(true);
    Invalidate();
}

void TThRadioButton::CMDialogChar(TMessage& m) {
    if (IsAccelerator(static_cast<char16_t>(m.WParam), GetCaption()) && CanFocus()) {
        // The accelerator only moves the focus; checking the button is left to HandleEnter.
        SetFocus();
        m.Result = 1;
        return;
    }
    TThButtonControl::CMDialogChar(m);
}

void TThRadioButton::HandleFlatChange() {
    // Flat has already changed here. The same strip now splits into twice or half as many cells:
    // 26 becomes 13 on turning flat, and 13 becomes 26 on turning back.
    FCellWidth = GetFlat() ? FCellWidth / 2 : FCellWidth * 2;
    if (!UsesOwnGlyphs()) Invalidate();
}

void TThRadioButton::RefreshGlyphs() {
    // The glyphs are rebuilt before the change is announced, so the cell size is current by then.
    PrepareGlyphs();
    PropertyChanged(nullptr);
}
