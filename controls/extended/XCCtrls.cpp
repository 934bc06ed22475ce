/*
 * Implements a speed button that is painted by hand, and the glyph object that supplies its
 * pictures. Mouse handlers change FState, FDown, FDragging and FMouseInControl; Paint turns these
 * into a frame, a face and a glyph state, and the glyph object builds the picture for that state
 * on first use. Built pictures sit in image lists borrowed from one global cache, and must be
 * released whenever the bitmap, the glyph count or the system colours change. Buttons with the
 * same non-zero group index keep each other in step through a message broadcast by their parent.
 */
#include "controls/extended/XCCtrls.h"

#include "gui/ActnList.h"
#include "gui/ImgList.h"
#include "controls/standard/ScCtlUtils.h"
#include "controls/standard/ScSpeedButton.h"

#include <algorithm>

#include <QImage>

#include "controls/extended/VCLUtils.h"
#include "gui/Forms.h"
#include "win/Windows.h"

// ---------------------------------------------------------------------------
// TXcButtonGlyph

namespace {

XCCtrlsGlyphs::TGlyphCache* gGlyphCache = nullptr;

}  // namespace

namespace XCCtrlsGlyphs {

// Created on demand, because the destructor of a glyph object may have deleted the cache while
// other glyph objects still exist.
TGlyphCache* GlyphCache() {
    if (!gGlyphCache) gGlyphCache = new TGlyphCache;
    return gGlyphCache;
}

bool GlyphCacheExists() { return gGlyphCache != nullptr; }

}  // namespace XCCtrlsGlyphs

TXcButtonGlyph::TXcButtonGlyph() : FGlyphBitmap(std::make_unique<TBitmap>()) {
    FGlyphBitmap->OnChange = [this](TObject*) { HandleBitmapChange(); };
    XCCtrlsGlyphs::GlyphCache();
}

TXcButtonGlyph::~TXcButtonGlyph() {
    // The handler is unhooked first so that the bitmap cannot call back into a half-destroyed
    // object. Both releases must precede the emptiness test, since they hand the borrowed lists
    // back to the cache.
    FGlyphBitmap->OnChange = nullptr;
    ReleaseImages();
    ReleaseListImage();
    if (gGlyphCache && gGlyphCache->IsEmpty()) {
        delete gGlyphCache;
        gGlyphCache = nullptr;
    }
}

void TXcButtonGlyph::AssignGlyph(TBitmap* value) {
    ReleaseImages();
    if (value) {
        FGlyphBitmap->Assign(value);
    } else {
        // A null value empties the bitmap and runs the change handler directly, so the owner is
        // told about the removal too.
        FGlyphBitmap->SetSize(0, 0);
        HandleBitmapChange();
    }
}

void TXcButtonGlyph::HandleBitmapChange() {
    ReleaseImages();
    if (FGlyphBitmap->GetHeight() > 0) {
        FTransparentColor = FGlyphBitmap->GetTransparentColor() & ~0x02000000;
        const int width = FGlyphBitmap->GetWidth(), height = FGlyphBitmap->GetHeight();
        // The glyph count is guessed from square cells: 64 by 16 gives 4, while 96 by 16 would
        // give 6 and falls back to 1. If the width is no multiple of the height, as with 20 by 16,
        // the former count stays.
        if (width % height == 0) FNumGlyphs = width / height > 5 ? 1 : width / height;
    }
    if (OnChange) OnChange(nullptr);
}

// Values above 5 become 5, and zero or negative ones are ignored, so this setter cannot make the
// count a zero divisor for the cell width.
void TXcButtonGlyph::ChangeNumGlyphs(int value) {
    value = std::min(value, 5);
    if (value == FNumGlyphs || value <= 0) return;
    ReleaseImages();
    FNumGlyphs = value;
    if (OnChange) OnChange(nullptr);
}

void TXcButtonGlyph::ReleaseImages() {
    // Slots are freed while the list is still held; the list goes back to the cache afterwards. An
    // index of -1 means that the picture for that state has not been built.
    for (int& index : FIndexes) {
        if (index != -1 && FGlyphList) FGlyphList->ReleaseSlot(index);
        index = -1;
    }
    XCCtrlsGlyphs::TGlyphList* list = FGlyphList;
    if (list && gGlyphCache) gGlyphCache->ReturnList(list);
    FGlyphList = nullptr;
}

// Same order as ReleaseImages, for the single grey copy of a list image. Clearing the source
// picture makes the next request build a new copy.
void TXcButtonGlyph::ReleaseListImage() {
    if (FListImageIndex != -1 && FListImageList) FListImageList->ReleaseSlot(FListImageIndex);
    FListImageIndex = -1;
    FListImageSource = QImage();
    if (FListImageList && gGlyphCache) gGlyphCache->ReturnList(FListImageList);
    FListImageList = nullptr;
}

int TXcButtonGlyph::ListImageGreyIndex(TCustomImageList* images, int imageIndex) {
    const QImage source = images->Image(imageIndex);
    // The cached copy is matched by picture content, not by index, so a changed image in the list
    // is noticed. One copy is held at a time, and another image replaces it.
    if (FListImageIndex != -1 && source == FListImageSource) return FListImageIndex;
    ReleaseListImage();
    const int width = images->GetWidth(), height = images->GetHeight();
    TBitmap grey;
    grey.SetSize(width, height);
    // The image is drawn on the face colour, which GrayColor leaves alone, so AddMasked can then
    // mask out the untouched background.
    grey.GetCanvas()->GetBrush()->SetColor(clBtnFace);
    grey.GetCanvas()->FillRect(Rect(0, 0, width, height));
    images->Draw(grey.GetCanvas(), 0, 0, imageIndex);
    QImage image = grey.Image().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, GrayColor(image.pixel(x, y)));
    grey.SetImage(image);
    FListImageList = XCCtrlsGlyphs::GlyphCache()->GetList(width, height);
    FListImageIndex = FListImageList->AddMasked(&grey, clBtnFace);
    FListImageSource = source;
    return FListImageIndex;
}

// Pixels in the transparent or face colour pass unchanged, or the later masking would no longer
// find them. The weights add up to 256, so the shift by 8 divides them out: white stays 255 and
// pure red becomes 76.
QRgb TXcButtonGlyph::GrayColor(QRgb color) const {
    const QRgb rgb = color & 0xFFFFFF;
    if (rgb == (ToQColor(FTransparentColor).rgb() & 0xFFFFFF) || rgb == (ToQColor(clBtnFace).rgb() & 0xFFFFFF))
        return color;
    const int v = (77 * qRed(color) + 150 * qGreen(color) + 29 * qBlue(color)) >> 8;
    return qRgb(v, v, v);
}

// Returns the slot in FGlyphList for a state, building it on first use, or -1 when there is no
// glyph. FGlyphList may be null before this call, so call it before drawing from the list.
int TXcButtonGlyph::GlyphIndex(TXcButtonPaintState state) {
    // With fewer than three glyphs there is no pressed picture, so the pressed state shares the
    // slot of the normal one.
    if (state == bpsDown && FNumGlyphs < 3) state = bpsUp;
    int& index = FIndexes[state];
    if (index != -1) return index;
    if (FGlyphBitmap->GetEmpty()) return -1;
    const int width = FGlyphBitmap->GetWidth() / FNumGlyphs;
    const int height = FGlyphBitmap->GetHeight();
    if (width <= 0) return -1;
    // The list takes the cell size of the moment, which is why a new bitmap or glyph count has to
    // go through ReleaseImages first.
    if (!FGlyphList) FGlyphList = XCCtrlsGlyphs::GlyphCache()->GetList(width, height);
    const QImage strip = FGlyphBitmap->Image().convertToFormat(QImage::Format_RGB32);
    // The state's number picks the cell in the strip; a strip too short for it falls back to the
    // first cell.
    const int cell = static_cast<int>(state) < FNumGlyphs ? static_cast<int>(state) : 0;
    TBitmap work;
    TColor mask = FTransparentColor;
    if (state == bpsDisabled && FNumGlyphs < 2) {
        // Without a disabled cell, one is embossed from the black pixels. Its background is the
        // face colour, so the mask changes to match.
        std::unique_ptr<TBitmap> disabled(MakeDisabledBitmap(FGlyphBitmap.get(), clBlack));
        work.SetImage(disabled->Image().copy(0, 0, width, height));
        mask = clBtnFace;
    } else if (state == bpsInactive && FNumGlyphs < 5) {
        QImage grey = strip.copy(0, 0, width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) grey.setPixel(x, y, GrayColor(grey.pixel(x, y)));
        work.SetImage(grey);
    } else {
        work.SetImage(strip.copy(cell * width, 0, width, height));
    }
    index = FGlyphList->AddMasked(&work, mask);
    FGlyphBitmap->Dormant();
    return index;
}

TRect TXcButtonGlyph::Render(TCanvas* canvas, const TRect& rect, const std::string& caption, TButtonLayout layout,
                             int margin, int spacing, TXcButtonPaintState state, bool drawMark) {
    return RenderWithImages(canvas, rect, caption, layout, margin, spacing, state, drawMark, nullptr, -1);
}

// Draws picture and caption and returns the caption's bounds. A valid entry in images takes
// precedence over the button's own glyph; a null list or an index out of range selects the glyph.
TRect TXcButtonGlyph::RenderWithImages(TCanvas* canvas, const TRect& rect, const std::string& caption,
                                       TButtonLayout layout, int margin, int spacing, TXcButtonPaintState state,
                                       bool drawMark, TCustomImageList* images, int imageIndex) {
    const bool fromList = images && imageIndex >= 0 && imageIndex < images->GetCount();
    TPoint glyphSize{0, 0};
    if (fromList)
        glyphSize = {images->GetWidth(), images->GetHeight()};
    else if (!FGlyphBitmap->GetEmpty())
        glyphSize = {FGlyphBitmap->GetWidth() / FNumGlyphs, FGlyphBitmap->GetHeight()};
    const UINT textFlags = Alignment == taLeftJustify ? DT_LEFT : Alignment == taRightJustify ? DT_RIGHT : DT_CENTER;
    std::string shown = caption;
    TPoint glyphPos;
    TRect textBounds;
    CalcButtonLayout(canvas, rect, {0, 0}, shown, layout, margin, spacing, drawMark, WordWrap, textFlags, glyphSize,
                     glyphPos, textBounds);
    // Stays zero when no picture is drawn, and is handed on as the picture's size for the caption
    // and mark.
    TPoint drawn{0, 0};
    if (fromList) {
        // A list image: its disabled silhouette, a grey copy on the face
        // colour for the inactive look, else the image itself.
        if (state == bpsDisabled) {
            DrawImageListDisabled(images, canvas, glyphPos.X, glyphPos.Y, imageIndex, clBtnShadow, clBtnHighlight, true);
        } else if (state == bpsInactive) {
            // Fetch the index first: this call also sets FListImageList, which the next line uses.
            const int grey = ListImageGreyIndex(images, imageIndex);
            FListImageList->Draw(canvas, glyphPos.X, glyphPos.Y, grey);
        } else {
            images->Draw(canvas, glyphPos.X, glyphPos.Y, imageIndex);
        }
        drawn = glyphSize;
    } else if (const int glyph = GlyphIndex(state); glyph >= 0) {
        FGlyphList->Draw(canvas, glyphPos.X, glyphPos.Y, glyph);
        drawn = {FGlyphList->GetWidth(), FGlyphList->GetHeight()};
    }
    DrawButtonCaptionAndMark(canvas, rect, shown, textBounds, textFlags, WordWrap, state == bpsDisabled, layout, drawMark,
                             glyphPos, drawn);
    return textBounds;
}

TRect PaintButtonFrame(TCanvas* canvas, const TRect& rect, bool pressed, TXcButtonStyle style, bool flat) {
    // The platform draws new-style controls, so automatic detection gives
    // the new look.
    const bool newLook = style != TXcButtonStyle::bsWin31;
    // Every Frame3D call shrinks r by a pixel, so the result is the area left for content. A
    // raised new-look button of 25 by 25 has two frames and the final inset, leaving 3 to 22 both
    // ways.
    TRect r = rect;
    const auto frame = [&](TColor topLeft, TColor bottomRight) { Frame3D(canvas, r, topLeft, bottomRight, 1); };
    if (pressed) {
        if (flat) {
            frame(clWindowFrame, clBtnHighlight);
        } else if (newLook) {
            frame(clWindowFrame, clBtnHighlight);
            frame(clBtnShadow, clBtnFace);
        } else {
            frame(clWindowFrame, clWindowFrame);
            canvas->GetPen()->SetColor(clBtnShadow);
            canvas->MoveTo(r.Left, r.Bottom - 1);
            canvas->LineTo(r.Left, r.Top);
            canvas->LineTo(r.Right, r.Top);
        }
    } else if (flat) {
        frame(clBtnHighlight, newLook ? clBtnShadow : clWindowFrame);
    } else if (newLook) {
        frame(clBtnHighlight, clWindowFrame);
        frame(clBtnFace, clBtnShadow);
    } else {
        frame(clWindowFrame, clWindowFrame);
        frame(clBtnHighlight, clBtnShadow);
    }
    InflateRect(r, -1, -1);
    return r;
}

// ---------------------------------------------------------------------------
// TXcSpeedButton

TXcSpeedButton::TXcSpeedButton(TComponent* owner) : TGraphicControl(owner) {
    // Mouse capture keeps move and release messages coming when the pointer is dragged off the
    // button, which MouseMove and FinishPress rely on.
    SetBounds(0, 0, 25, 25);
    ControlStyle += TControlStyle{TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csOpaque,
                                  TControlStyleFlag::csDoubleClicks};
    // Clicks come from the button's own press logic only.
    ControlStyle.Exclude(TControlStyleFlag::csClickEvents);
    FGlyph = std::make_unique<TXcButtonGlyph>();
    FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}

TXcSpeedButton::~TXcSpeedButton() = default;

void TXcSpeedButton::SetGlyph(TBitmap* value) {
    FGlyph->AssignGlyph(value);
    Invalidate();
}

void TXcSpeedButton::SetNumGlyphs(int value) { FGlyph->ChangeNumGlyphs(std::min(value, 5)); }

// Announces the change, so a button that is down when it joins a group raises the one that was
// down there.
void TXcSpeedButton::SetGroupIndex(int value) {
    if (value == FGroupIndex) return;
    FGroupIndex = value;
    NotifyGroup();
}

// The broadcast copies the setting to the other buttons of the group.
void TXcSpeedButton::SetAllowAllUp(bool value) {
    if (value == FAllowAllUp) return;
    FAllowAllUp = value;
    NotifyGroup();
}

void TXcSpeedButton::SetDown(bool value) {
    // A button without a group cannot latch. One that is down in a group without AllowAllUp
    // refuses to rise here; it rises when another button goes down and Dispatch clears FDown
    // directly.
    if (FGroupIndex == 0) value = false;
    if (value == FDown || (FDown && !FAllowAllUp)) return;
    FDown = value;
    if (value) {
        if (FState == bpsUp) Invalidate();
        FState = bpsExclusive;
    } else {
        FState = bpsUp;
    }
    Repaint();
    // Comes after FDown is set, because the receivers read it from the sender.
    if (value) NotifyGroup();
    Invalidate();
}

void TXcSpeedButton::SetFlat(bool value) {
    if (value == FFlat) return;
    FFlat = value;
    Invalidate();
}

// Turning the timer off deletes it at once; turning it on creates nothing until the next
// MouseDown.
void TXcSpeedButton::SetAllowTimer(bool value) {
    FAllowTimer = value;
    if (!value && FRepeatTimer) {
        FRepeatTimer->SetEnabled(false);
        delete FRepeatTimer;
        FRepeatTimer = nullptr;
    }
}

void TXcSpeedButton::SetDropDownMenu(TPopupMenu* value) {
    FDropDownMenu = value;
    // Asks the menu to report its destruction, so that Notification can clear the pointer before
    // it dangles.
    if (value) value->FreeNotification(this);
    if (MarkDropDown) Invalidate();
}

void TXcSpeedButton::SetMargin(int value) {
    if (value < -1 || value == FMargin) return;
    FMargin = value;
    Invalidate();
}

void TXcSpeedButton::SetSpacing(int value) {
    if (value == FSpacing) return;
    FSpacing = value;
    Invalidate();
}

void TXcSpeedButton::SetLayout(TButtonLayout value) {
    if (value == FLayout) return;
    FLayout = value;
    Invalidate();
}

void TXcSpeedButton::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FDropDownMenu) FDropDownMenu = nullptr;
}

void TXcSpeedButton::ActionChange(TObject* sender, bool checkDefaults) {
    TGraphicControl::ActionChange(sender, checkDefaults);
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action) return;
    // With checkDefaults, a button that is already down keeps its state; otherwise it follows the
    // action's Checked.
    if (FGroupIndex != 0 && (!checkDefaults || !FDown)) SetDown(action->GetChecked());
    TBitmap* glyph = GetGlyph();
    const auto* images = action->GetActionList() ? dynamic_cast<TCustomImageList*>(action->GetActionList()->Images)
                                                 : nullptr;
    const int index = action->GetImageIndex();
    // The action's image is used only while the button has no glyph of its own. It is painted over
    // fuchsia, which then serves as the transparent colour.
    if ((!glyph || glyph->GetEmpty()) && images && index >= 0 && index < images->GetCount()) {
        TBitmap image;
        image.SetSize(images->GetWidth(), images->GetHeight());
        image.GetCanvas()->GetBrush()->SetColor(clFuchsia);
        image.GetCanvas()->FillRect(Rect(0, 0, images->GetWidth(), images->GetHeight()));
        images->Draw(image.GetCanvas(), 0, 0, index);
        image.SetTransparentColor(clFuchsia);
        SetGlyph(&image);
    }
}

// The parent passes the message to its controls, this one included, so Dispatch has to skip the
// sender. Without a group or a parent nothing is sent.
void TXcSpeedButton::NotifyGroup() {
    if (FGroupIndex == 0 || !GetParent()) return;
    TMessage m{};
    m.Msg = CM_GROUPBUTTONDOWN;
    m.WParam = static_cast<WPARAM>(FGroupIndex);
    m.LParam = reinterpret_cast<LPARAM>(this);
    GetParent()->Broadcast(m);
}

// Gives the menu's anchor in the button's own coordinates. For a 25 by 25 button with a
// left-aligned menu this is (-1, 25) below or (25, -1) beside it; a centred menu opens at (12, 25)
// whatever MenuPosition says.
TPoint TXcSpeedButton::DropDownPosition() const {
    if (!FDropDownMenu) return {0, 0};
    const int w = GetWidth(), h = GetHeight();
    switch (FDropDownMenu->Alignment) {
        case TPopupAlignment::paLeft: return MenuPosition == dmpBottom ? TPoint{-1, h} : TPoint{w, -1};
        case TPopupAlignment::paRight: return MenuPosition == dmpBottom ? TPoint{w + 1, h} : TPoint{-1, -1};
        default: return {w / 2, h};
    }
}

// Returns true only when the menu was popped up, which tells MouseDown to end the press itself.
// Without force, the menu's AutoPopup decides.
bool TXcSpeedButton::PopupDropDown(const TPoint& point, bool force) {
    if (IsDesigning() || !FDropDownMenu || !(force || FDropDownMenu->AutoPopup)) return false;
    if (TCustomForm* form = GetParentForm(this)) form->Perform(CM_CANCELMODE);
    FDropDownMenu->SetPopupComponent(this);
    const TPoint screen = ClientToScreen(point);
    FDropDownMenu->Popup(screen.X, screen.Y);
    return true;
}

void TXcSpeedButton::Paint() {
    // Enabled is the source of truth here: FState is brought into line with it at paint time, and
    // a re-enabled button goes back to latched or up.
    if (!GetEnabled()) {
        FState = bpsDisabled;
        FDragging = false;
    } else if (FState == bpsDisabled) {
        FState = FDown && FGroupIndex != 0 ? bpsExclusive : bpsUp;
    }
    TXcButtonPaintState paintState = FState;
    // FState is left as it is; the inactive look is a matter of this one painting.
    if (FFlat && !FMouseInControl && !IsDesigning()) paintState = bpsInactive;
    TBitmap image;
    // Everything is drawn into an off-screen bitmap and copied in one go, which avoids flicker.
    // The size is kept at 1 or more for a button of no size.
    image.SetSize(std::max(1, GetWidth()), std::max(1, GetHeight()));
    TCanvas* canvas = image.GetCanvas();
    canvas->SetFont(GetFont());
    canvas->GetBrush()->SetColor(clBtnFace);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    TRect rect{0, 0, GetWidth(), GetHeight()};
    canvas->FillRect(rect);
    // A transparent face shows the parent and the controls below it.
    if (Transparent) PaintParentBackground(this, canvas);
    if (paintState != bpsInactive || FState == bpsExclusive) {
        rect = PaintButtonFrame(canvas, rect, FState == bpsDown || FState == bpsExclusive, Style, FFlat);
    } else if (FFlat) {
        // Matches the inset of the flat frame, one pixel of line and one of margin, so the content
        // does not jump when the pointer enters.
        rect = {rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2};
    }
    if (FState == bpsExclusive && !Transparent && (!FFlat || paintState == bpsInactive)) {
        // The latched face: a dither of face and highlight.
        const TRect pattern{rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1};
        for (int y = pattern.Top; y < pattern.Bottom; ++y)
            for (int x = pattern.Left; x < pattern.Right; ++x)
                if ((x + y) % 2 == 0) canvas->SetPixel(x, y, clBtnHighlight);
    }
    // Moving the content one pixel right and down makes it look pushed in.
    if (FState == bpsDown || FState == bpsExclusive)
        rect = {rect.Left + 1, rect.Top + 1, rect.Right + 1, rect.Bottom + 1};
    // The grey look reaches the glyph only with GrayedInactive; otherwise a flat button at rest
    // shows its picture in the normal colours.
    const TXcButtonPaintState glyphState = FState == bpsDisabled || !GrayedInactive ? FState : paintState;
    RenderContent(canvas, rect, glyphState, MarkDropDown && FDropDownMenu);
    image.Dormant();
    GetCanvas()->Draw(0, 0, &image);
}

void TXcSpeedButton::RenderContent(TCanvas* canvas, const TRect& rect, TXcButtonPaintState state, bool drawMark) {
    FGlyph->Render(canvas, rect, GetText(), FLayout, FMargin, FSpacing, state, drawMark);
}

void TXcSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Ignores presses that arrive while the drop-down menu of an earlier press is still being
    // handled.
    if (FMenuTracking) return;
    TGraphicControl::MouseDown(button, shift, x, y);
    if (GetEnabled() && !FMouseInControl) {
        FMouseInControl = true;
        Repaint();
    }
    if (button != TMouseButton::mbLeft || !GetEnabled()) return;
    if (!FDown) {
        FState = bpsDown;
        Repaint();
    }
    // Set before the menu opens, since FinishPress does nothing unless a press is under way.
    // FMenuTracking stays true through that call, so a press that opened the menu does not also
    // click.
    FDragging = true;
    FMenuTracking = true;
    try {
        if (PopupDropDown(DropDownPosition(), false)) FinishPress(button, x, y);
    } catch (...) {
        FMenuTracking = false;
        throw;
    }
    FMenuTracking = false;
    if (FAllowTimer) {
        if (!FRepeatTimer) {
            FRepeatTimer = new TTimer(this);
            FRepeatTimer->OnTimer = [this](TObject*) { RepeatTick(); };
        }
        // The first repeat waits InitPause; RepeatTick then switches to RepeatInterval.
        FRepeatTimer->SetInterval(InitPause);
        FRepeatTimer->SetEnabled(true);
    }
}

void TXcSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!FDragging) return;
    // Dragging off the button shows it up again, or latched if it is down, which also suspends the
    // repeated clicks because RepeatTick wants bpsDown.
    TXcButtonPaintState state = FDown ? bpsExclusive : bpsUp;
    if (!FDown && x >= 0 && x < GetClientWidth() && y >= 0 && y <= GetClientHeight()) state = bpsDown;
    if (state != FState) {
        FState = state;
        Invalidate();
    }
}

void TXcSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    FinishPress(button, x, y);
    // The timer is tested after FinishPress, because a click handler may have turned AllowTimer
    // off and so deleted it.
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TXcSpeedButton::FinishPress(TMouseButton button, int x, int y) {
    if (!FDragging || button != TMouseButton::mbLeft) return;
    // Cleared before any click runs, so a further release message finds no press to finish.
    FDragging = false;
    // The bottom edge row still counts as on the button.
    const bool clicked = x >= 0 && x < GetClientWidth() && y >= 0 && y <= GetClientHeight();
    // An ungrouped button also drops its hover flag, so a flat one looks inactive until the
    // pointer is reported again. A grouped one toggles, and SetDown may refuse to raise it.
    if (FGroupIndex == 0) {
        FState = bpsUp;
        FMouseInControl = false;
        if (clicked)
            Repaint();
        else
            Invalidate();
    } else if (clicked) {
        SetDown(!FDown);
        if (FDown) Repaint();
    } else if (FDown) {
        FState = bpsExclusive;
        Repaint();
    }
    // Comes last, so the handler sees the button in its final state.
    if (clicked && !FMenuTracking) Click();
}

void TXcSpeedButton::RepeatTick() {
    FRepeatTimer->SetInterval(RepeatInterval);
    // The timer keeps running while the pointer is off the button, but such ticks do not click.
    if (FState != bpsDown || !FDragging) return;
    try {
        Click();
    } catch (...) {
        // Stops the repeats before passing the exception on, or the same failure could return at
        // every tick.
        FRepeatTimer->SetEnabled(false);
        throw;
    }
}

void TXcSpeedButton::Click() {
    // Set before the inherited Click, so that code run by the click can still change the form's
    // result.
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
    TGraphicControl::Click();
}

void TXcSpeedButton::DoMouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TXcSpeedButton::DoMouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
}

void TXcSpeedButton::CMMouseEnter(TMessage& m) {
    TGraphicControl::CMMouseEnter(m);
    // The flag keeps the event from firing twice for one visit. MouseDown can set it as well,
    // without raising the event.
    if (!GetEnabled() || FMouseInControl) return;
    FMouseInControl = true;
    if (FFlat) Repaint();
    DoMouseEnter();
}

void TXcSpeedButton::CMMouseLeave(TMessage& m) {
    TGraphicControl::CMMouseLeave(m);
    // A leave during a press is ignored, because FinishPress decides how the press ends.
    if (!FMouseInControl || !GetEnabled() || FDragging) return;
    FMouseInControl = false;
    if (FFlat) Invalidate();
    DoMouseLeave();
}

void TXcSpeedButton::CMEnabledChanged(TMessage& m) {
    TGraphicControl::CMEnabledChanged(m);
    // Called for its side effect: it builds the picture for the new state before the repaint.
    FGlyph->GlyphIndex(!GetEnabled() ? bpsDisabled : FFlat ? bpsInactive : bpsUp);
    if (!GetEnabled()) FMouseInControl = false;
    Repaint();
}

void TXcSpeedButton::Dispatch(TMessage& m) {
    if (m.Msg == CM_GROUPBUTTONDOWN) {
        auto* sender = reinterpret_cast<TXcSpeedButton*>(m.LParam);
        // Another button of the group spoke. If it is down, this one rises, bypassing the
        // AllowAllUp check in SetDown; in either case its AllowAllUp is taken over. The message
        // does not go on to the base class.
        if (static_cast<int>(m.WParam) == FGroupIndex && sender != this && GetParent()) {
            if (sender->FDown && FDown) {
                FDown = false;
                FState = bpsUp;
                Repaint();
            }
            FAllowAllUp = sender->FAllowAllUp;
        }
        return;
    }
    if (m.Msg == CM_SYSCOLORCHANGE) {
        // The stored pictures contain the old system colours, so they are dropped and rebuilt at
        // the next painting.
        FGlyph->ReleaseImages();
        Invalidate();
    }
    TGraphicControl::Dispatch(m);
}
