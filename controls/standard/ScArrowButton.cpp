/*
 * Draws and runs a push button in two parts: a main part that clicks and can latch within a group,
 * and an arrow strip at the right that opens a menu or calls a handler. Mouse and group messages
 * change FState, FDown, FArrowPressed and FMouseInControl; Paint turns these into pixels, from a
 * kept picture or through PaintFace, which draws the frames and lets the glyph object place glyph
 * and caption. Glyph images live in lists shared through one cache. What PaintFace reads must also
 * be in the kept picture's key, or outdated pixels would be shown.
 */
#include "ScArrowButton.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <vector>

#include "ScCoreUtils.h"
#include "ScThemes.h"
#include "gui/KeptPictures.h"
#include "gui/ShapedText.h"
#include "win/Windows.h"

namespace {

constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_HOT = 0x1000;

// Made on demand by GlyphCache and deleted by a TButtonGlyph destructor that finds it empty.
ScArrowButtonGlyphs::TGlyphCache* gGlyphCache = nullptr;
// Live buttons; when the count returns to zero the destructor frees gPattern.
int gButtonCount = 0;
TBitmap* gPattern = nullptr;

// The unit's latched-button pattern, shared by all arrow buttons.
TBitmap* Pattern() {
    // Made at the first latched paint and owned by this unit, so callers must not delete it.
    if (!gPattern) {
        gPattern = new TBitmap;
        gPattern->SetImage(DitherPatternImage());
    }
    return gPattern;
}

int KeptCaptionPaintCount = 0;

// A caption drawn centred on one line over what lies in its box. Drawing
// text changes each pixel of the box by that pixel alone (the glyphs
// blended over it, clipped to the box), so where the box holds the pixels
// a picture was made over, with the same caption, font, pen and box, the
// picture gives the pixels drawing would. The last few are kept; a box is
// read and compared, which costs far less than laying the text out.
struct TKeptCaption {
    // Everything from here to Under is the key that must match; Picture is the finished result.
    QString Caption;
    QFont Font;
    QPen Pen;
    QSize Size;
    UINT Format;
    int Direction, Hints;
    // The pixels found in the box before drawing, row after row without padding: with a width of
    // 60, row 2 starts at index 120.
    std::vector<QRgb> Under;
    QImage Picture;
};

// 16384 pixels, for instance 128 x 128. At 4 bytes a pixel, Under and Picture take at most 64 KB
// each, so 16 entries stay within about 2 MB per thread.
constexpr qint64 MaxCaptionPixels = 1 << 14;
constexpr size_t MaxCaptions = 16;

// Returns true when the caption has been drawn, from a kept picture or freshly. False means that
// nothing was drawn and the caller has to draw the text itself.
bool DrawKeptCaption(QPainter* painter, const std::string& caption, const TRect& bounds, UINT format) {
    const QRect box(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    // DT_NOCLIP could put pixels outside the box and DT_CALCRECT measures without drawing, so
    // neither can be answered with a picture of the box.
    if (!painter || caption.empty() || box.isEmpty() || (format & (DT_NOCLIP | DT_CALCRECT)) ||
        static_cast<qint64>(box.width()) * box.height() > MaxCaptionPixels)
        return false;
    // While a path is open, text is collected in the path instead of changing pixels.
    if (const TDeviceContextState* state = DeviceContextState(painter, false);
        state && state->Path == TDeviceContextState::TPath::Open)
        return false;
    // Opacity, another composition mode or an opaque text background would make the result differ
    // from plain glyphs blended over the box.
    if (painter->pen().style() == Qt::NoPen || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter->backgroundMode() != Qt::TransparentMode)
        return false;
    QPoint shift;
    const QImage* image = PainterRgb32Image(painter, shift);
    if (!image) return false;
    // From painter coordinates to image coordinates. The box must lie wholly inside, as the row
    // copies below do no bounds check.
    const QRect onImage = box.translated(shift);
    if (!image->rect().contains(onImage)) return false;
    const QPaintDevice* target = painter->device();
    QImage picture(box.size(), QImage::Format_RGB32);
    // Text is sized by the resolution of its device, so the picture matches just when both
    // resolutions are equal.
    if (!target || target->logicalDpiX() != picture.logicalDpiX() || target->logicalDpiY() != picture.logicalDpiY())
        return false;

    std::vector<QRgb> under(static_cast<size_t>(box.width()) * static_cast<size_t>(box.height()));
    for (int y = 0; y < box.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image->constScanLine(onImage.top() + y)) + onImage.left();
        std::copy(row, row + box.width(), under.begin() + static_cast<std::ptrdiff_t>(y) * box.width());
    }
    const QString text = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    const int direction = static_cast<int>(painter->layoutDirection());
    const int hints = static_cast<int>(painter->renderHints());
    // One list per thread, so no lock is needed.
    thread_local std::list<TKeptCaption> kept;
    // The cheap comparisons come first; the pixels are compared after size, format, direction,
    // hints and caption have matched.
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->Size == box.size() && it->Format == format && it->Direction == direction && it->Hints == hints &&
            it->Caption == text && it->Under == under && it->Pen == painter->pen() && it->Font == painter->font()) {
            // Moves the entry to the front without copying it, which keeps the list ordered by
            // last use.
            if (it != kept.begin()) kept.splice(kept.begin(), kept, it);
            painter->drawImage(box.topLeft(), kept.front().Picture);
            ++KeptCaptionPaintCount;
            return true;
        }
    // Not kept: drawn, and its picture made by drawing it once more over
    // the same pixels.
    for (int y = 0; y < box.height(); ++y)
        std::copy(under.begin() + static_cast<std::ptrdiff_t>(y) * box.width(),
                  under.begin() + static_cast<std::ptrdiff_t>(y + 1) * box.width(),
                  reinterpret_cast<QRgb*>(picture.scanLine(y)));
    {
        // Font, pen, direction and hints are copied because they affect the pixels and are part of
        // the key. The block ends this painter before the picture is moved into the list.
        QPainter p(&picture);
        p.setFont(painter->font());
        p.setPen(painter->pen());
        p.setLayoutDirection(painter->layoutDirection());
        // A new painter starts with hints of its own; they are cleared so that exactly those of
        // the target remain.
        p.setRenderHints(p.renderHints(), false);
        p.setRenderHints(painter->renderHints());
        TRect r = Rect(0, 0, box.width(), box.height());
        DrawTextOn(&p, caption, r, format);
    }
    // The text reaches the target by ordinary drawing here; the picture made above serves later
    // paints.
    TRect r = bounds;
    DrawText(painter, caption, r, format);
    // The last entry is the one unused for longest, since a hit moves its entry to the front.
    if (kept.size() >= MaxCaptions) kept.pop_back();
    kept.push_front({text, painter->font(), painter->pen(), box.size(), format, direction, hints, std::move(under),
                     std::move(picture)});
    return true;
}

}  // namespace

namespace ScArrowButtonGlyphs {

int TButtonGlyph::KeptCaptionPaints() { return KeptCaptionPaintCount; }

TGlyphCache* GlyphCache() {
    if (!gGlyphCache) gGlyphCache = new TGlyphCache;
    return gGlyphCache;
}

bool GlyphCacheExists() { return gGlyphCache != nullptr; }

TButtonGlyph::TButtonGlyph() : FGlyphBitmap(new TBitmap) {
    FGlyphBitmap->OnChange = [this](TObject*) { HandleBitmapChange(); };
    // Called for its side effect: the shared cache is created if there is none.
    GlyphCache();
}

TButtonGlyph::~TButtonGlyph() {
    delete FGlyphBitmap;
    ReleaseImages();
    // An empty cache may go while other glyphs without a list still live; GlyphCache makes a new
    // one when BuildStateImage next needs it.
    if (gGlyphCache && gGlyphCache->IsEmpty()) {
        delete gGlyphCache;
        gGlyphCache = nullptr;
    }
}

// Gives back the slots built so far and marks them as not built (-1), then hands the list to the
// cache. The next BuildStateImage starts afresh.
void TButtonGlyph::ReleaseImages() {
    for (int& index : FIndexes) {
        if (index != -1 && FGlyphList) FGlyphList->ReleaseSlot(index);
        index = -1;
    }
    if (FGlyphList && gGlyphCache) gGlyphCache->ReturnList(FGlyphList);
}

void TButtonGlyph::HandleBitmapChange() {
    FTransparentColor = FGlyphBitmap->GetTransparentColor();
    // The built images are copies of bitmap cells, so a change to the bitmap makes them outdated.
    ReleaseImages();
    if (OnChange) OnChange(nullptr);
}

void TButtonGlyph::SetGlyphBitmap(TBitmap* Value) {
    ReleaseImages();
    // Detached so that assigning does not run HandleBitmapChange midway, before the transparent
    // colour and glyph count fit the new bitmap.
    FGlyphBitmap->OnChange = nullptr;
    if (Value)
        FGlyphBitmap->Assign(Value);
    else
        FGlyphBitmap->SetSize(0, 0);
    FGlyphBitmap->OnChange = [this](TObject*) { HandleBitmapChange(); };
    if (Value && Value->GetHeight() > 0) {
        FTransparentColor = Value->GetTransparentColor();
        int n = FNumGlyphs;
        // The count is guessed from square cells: 64 x 16 gives 4, 80 x 16 gives 5 and falls back
        // to 1, and 40 x 16 divides unevenly and keeps the present count.
        if (Value->GetWidth() % Value->GetHeight() == 0) {
            n = Value->GetWidth() / Value->GetHeight();
            if (n > 4) n = 1;
        }
        SetNumGlyphs(n);
    }
    if (OnChange) OnChange(nullptr);
}

void TButtonGlyph::SetNumGlyphs(int Value) {
    // Zero is refused because the bitmap's width is divided by the count; it can arrive from
    // SetGlyphBitmap with a bitmap of width 0.
    if (Value == FNumGlyphs || Value == 0) return;
    ReleaseImages();
    FNumGlyphs = Value;
    HandleBitmapChange();
}

// Returns the list slot of a state's image and builds it at the first request; -1 means there is
// no glyph. The slot stays valid until ReleaseImages.
int TButtonGlyph::BuildStateImage(TArrowButtonState State) {
    // Without a third cell the pressed state shares the image and slot of the raised one.
    if (State == TArrowButtonState::absDown && FNumGlyphs < 3) State = TArrowButtonState::absUp;
    // A reference, so assigning index below also records the slot for the next call.
    int& index = FIndexes[static_cast<size_t>(State)];
    if (index != -1) return index;
    if (FGlyphBitmap->GetWidth() == 0 || FGlyphBitmap->GetHeight() == 0) return -1;
    const int w = FGlyphBitmap->GetWidth() / FNumGlyphs;
    const int h = FGlyphBitmap->GetHeight();
    if (!FGlyphList) FGlyphList = GlyphCache()->GetList(w, h);
    // The state's number selects the cell, and a state beyond the supplied cells uses the first:
    // with 2 cells, state 3 takes cell 0.
    const int cell = static_cast<int>(State) < FNumGlyphs ? static_cast<int>(State) : 0;
    const QImage source = FGlyphBitmap->Image().copy(cell * w, 0, w, h).convertToFormat(QImage::Format_RGB32);
    TBitmap work;
    if (State != TArrowButtonState::absDisabled) {
        work.SetImage(source);
        index = FGlyphList->AddMasked(
            &work, FGlyphBitmap->GetTransparentMode() == TTransparentMode::tmFixed ? FTransparentColor : clDefault);
    } else if (FNumGlyphs < 2) {
        // The shape: pixels that are neither white nor the top-left colour.
        const QImage whole = FGlyphBitmap->Image().convertToFormat(QImage::Format_RGB32);
        // Forcing the top byte to FF leaves the comparisons to the colour alone.
        const QRgb background = whole.pixel(0, 0) | 0xFF000000u;
        std::vector<bool> mask(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb p = whole.pixel(x, y) | 0xFF000000u;
                // The mask is stored row by row, so pixel (x, y) is at y * w + x.
                mask[static_cast<size_t>(y * w + x)] = p != 0xFFFFFFFFu && p != background;
            }
        work.SetImage(EmbossMask(mask, w, h, ToQColor(clBtnFace).rgb()));
        index = FGlyphList->AddMasked(&work, clDefault);
    } else {
        // The supplied disabled image, recoloured for the system colours.
        QImage image = source;
        const QRgb transparent = OpaqueRgb(FTransparentColor);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb p = image.pixel(x, y) | 0xFF000000u;
                // White is tested first, so it becomes the highlight even if it is also the
                // transparent colour; colours that match none of the three stay as they are.
                if (p == 0xFFFFFFFFu) image.setPixel(x, y, OpaqueRgb(clBtnHighlight));
                else if (p == OpaqueRgb(clGray)) image.setPixel(x, y, OpaqueRgb(clBtnShadow));
                else if (p == transparent) image.setPixel(x, y, OpaqueRgb(clBtnFace));
            }
        work.SetImage(image);
        index = FGlyphList->AddMasked(&work, clDefault);
    }
    FGlyphBitmap->Dormant();
    return index;
}

void TButtonGlyph::DrawGlyph(TCanvas* Canvas, const TPoint& Position, TArrowButtonState State, bool Transparent) {
    if (FGlyphBitmap->GetEmpty()) return;
    const int index = BuildStateImage(State);
    if (index < 0 || !FGlyphList) return;
    // A latched button has the pattern from PaintFace behind its glyph, and a flat one shows its
    // background; filling the cell would hide either.
    if (!Transparent && State != TArrowButtonState::absExclusive) {
        Canvas->GetBrush()->SetColor(clBtnFace);
        Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        Canvas->FillRect(Bounds(Position.X, Position.Y, FGlyphList->GetWidth(), FGlyphList->GetHeight()));
    }
    FGlyphList->Draw(Canvas, Position.X, Position.Y, index);
}

void TButtonGlyph::DrawCaption(TCanvas* Canvas, const std::string& Caption, const TRect& Bounds,
                               TArrowButtonState State) {
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    TFont* font = Canvas->GetFont();
    // The canvas font is borrowed: its colour is changed for drawing and put back at the end.
    const TColor saved = font->GetColor();
    // The etched look comes from two passes: a highlight copy one pixel right and down, then the
    // shadow copy over it. In reverse order the highlight would cover the shadow.
    if (State == TArrowButtonState::absDisabled) {
        TRect r = Bounds;
        OffsetRect(r, 1, 1);
        font->SetColor(clBtnHighlight);
        DrawText(Canvas->GetHandle(), Caption, r, 0);
        r = Bounds;
        font->SetColor(clBtnShadow);
        DrawText(Canvas->GetHandle(), Caption, r, 0);
    } else {
        TRect r = Bounds;
        QPainter* painter = Canvas->GetHandle();
        if (!DrawKeptCaption(painter, Caption, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE))
            DrawText(painter, Caption, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    font->SetColor(saved);
}

// Centres glyph and caption across the layout direction, then shares out the room along it. A
// Margin or Spacing of -1 is computed here; TextBounds stays empty without a caption.
void TButtonGlyph::ComputeLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                                 const std::string& Caption, TButtonLayout Layout, int Margin, int Spacing,
                                 TPoint& GlyphPos, TRect& TextBounds) {
    const TPoint clientSize{Client.Width(), Client.Height()};
    TPoint glyphSize{0, 0};
    if (!FGlyphBitmap->GetEmpty()) glyphSize = {FGlyphBitmap->GetWidth() / FNumGlyphs, FGlyphBitmap->GetHeight()};
    TPoint textSize{0, 0};
    TextBounds = {};
    if (!Caption.empty()) {
        // The line height of any text (none: that sets the painter up for
        // the caption without shaping it), the width measured again only
        // when the font, resolution or caption change.
        TSize extent = Canvas->TextExtent(std::string());
        QPainter* painter = Canvas->GetHandle();
        TCaptionWidth& known = FCaptionWidth;
        if (!painter) {
            extent = Canvas->TextExtent(Caption);
        } else {
            const QPaintDevice* device = painter->device();
            // Both resolutions in one number: 96 by 96 gives 96 * 4096 + 96 = 393312. No device
            // gives 0.
            const int dpi = device ? device->logicalDpiX() * 4096 + device->logicalDpiY() : 0;
            // The font is read from the painter after the empty TextExtent has set it up, so it is
            // the font the caption will use.
            if (!known.Made || known.Dpi != dpi || known.Caption != Caption || !(known.Font == painter->font()))
                known = {painter->font(), dpi, Caption, Canvas->TextExtent(Caption).cx, true};
            extent.cx = known.Width;
        }
        TextBounds = Rect(0, 0, extent.cx, extent.cy);
        textSize = {extent.cx, extent.cy};
    }
    const bool horizontal = Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphRight;
    TPoint textPos;
    if (horizontal) {
        // The added 1 rounds an odd remainder up: height 25 with a glyph of 16 gives (25 - 16 + 1)
        // / 2 = 5.
        GlyphPos.Y = (clientSize.Y - glyphSize.Y + 1) / 2;
        textPos.Y = (clientSize.Y - textSize.Y + 1) / 2;
    } else {
        GlyphPos.X = (clientSize.X - glyphSize.X + 1) / 2;
        textPos.X = (clientSize.X - textSize.X + 1) / 2;
    }
    // Spacing separates two items, so with one of them missing it is 0. This also replaces a -1,
    // and the remaining item is then centred when Margin is -1.
    if (textSize.X == 0 || glyphSize.X == 0) Spacing = 0;
    const int client = horizontal ? clientSize.X : clientSize.Y;
    const int glyph = horizontal ? glyphSize.X : glyphSize.Y;
    const int text = horizontal ? textSize.X : textSize.Y;
    // For a client of 100, glyph 16 and text 40: both -1 gives 44 / 3 = 14 for margin and spacing;
    // with spacing 4 the margin is (100 - 16 - 4 - 40 + 1) / 2 = 20.
    if (Margin == -1) {
        if (Spacing == -1) {
            Margin = (client - glyph - text) / 3;
            Spacing = Margin;
        } else {
            Margin = (client - glyph - Spacing - text + 1) / 2;
        }
    } else if (Spacing == -1) {
        // A fixed margin leaves the rest to be halved: with margin 10, (100 - 10 - 16 - 40) / 2 =
        // 17 before the text.
        Spacing = (client - Margin - glyph - text) / 2;
    }
    PlaceGlyphAndCaption(Layout, client, glyph, text, Margin, Spacing, GlyphPos, textPos);
    // Positions so far are relative to the client rectangle; this makes them canvas coordinates,
    // with the one-pixel shift of a pushed button in Offset.
    GlyphPos.X += Client.Left + Offset.X;
    GlyphPos.Y += Client.Top + Offset.Y;
    if (!Caption.empty())
        TextBounds = Bounds(textPos.X + Client.Left + Offset.X, textPos.Y + Client.Top + Offset.Y, textSize.X,
                            textSize.Y);
}

void TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const std::string& Caption,
                        TButtonLayout Layout, int Margin, int Spacing, TArrowButtonState State, bool Transparent) {
    TPoint glyphPos;
    TRect textBounds;
    ComputeLayout(Canvas, Client, Offset, Caption, Layout, Margin, Spacing, glyphPos, textBounds);
    DrawGlyph(Canvas, glyphPos, State, Transparent);
    DrawCaption(Canvas, Caption, textBounds, State);
}

}  // namespace ScArrowButtonGlyphs

// ---------------------------------------------------------------------------

using ScArrowButtonGlyphs::TButtonGlyph;

TScArrowButton::TScArrowButton(TComponent* Owner)
    : TScGraphicControl(Owner), FButtonGlyph(new TButtonGlyph), FFillFont(new TFont) {
    SetBounds(0, 0, 42, 25);
    // Capturing the mouse lets the button see a release outside its bounds, which MouseUp needs to
    // tell a click from a press dragged away.
    ControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csOpaque, TControlStyleFlag::csDoubleClicks};
    FButtonGlyph->OnChange = [this](TObject*) { Invalidate(); };
    // Starts as a copy of the button's own font and replaces it in painting while FMouseInControl
    // is set.
    FFillFont->Assign(GetFont());
    SetParentFont(true);
    ++gButtonCount;
}

TScArrowButton::~TScArrowButton() {
    delete FButtonGlyph;
    delete FFillFont;
    if (--gButtonCount == 0) {
        delete gPattern;
        gPattern = nullptr;
    }
}

int TScArrowButton::InstanceCount() { return gButtonCount; }
bool TScArrowButton::PatternExists() { return gPattern != nullptr; }

void TScArrowButton::Loaded() {
    TScGraphicControl::Loaded();
    // Builds the image ahead of the first paint, once the loaded properties are in place.
    FButtonGlyph->BuildStateImage(GetEnabled() ? TArrowButtonState::absUp : TArrowButtonState::absDisabled);
}

void TScArrowButton::SetGlyph(TBitmap* Value) {
    FButtonGlyph->SetGlyphBitmap(Value);
    Invalidate();
}

void TScArrowButton::SetNumGlyphs(int Value) {
    if (Value > 4) Value = 4;
    if (Value == FButtonGlyph->GetNumGlyphs()) return;
    FButtonGlyph->SetNumGlyphs(Value);
    Invalidate();
}

void TScArrowButton::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    // A flat button lets its background show through, so it must not claim to cover its area.
    if (Value)
        ControlStyle.Exclude(TControlStyleFlag::csOpaque);
    else
        ControlStyle.Include(TControlStyleFlag::csOpaque);
    Invalidate();
}

void TScArrowButton::SetGroupIndex(int Value) {
    if (Value == FGroupIndex) return;
    FGroupIndex = Value;
    // The others in the new group release their latch if this button is down, and take over its
    // AllowAllUp.
    NotifyGroup();
}

void TScArrowButton::SetAllowAllUp(bool Value) {
    if (Value == FAllowAllUp) return;
    FAllowAllUp = Value;
    NotifyGroup();
}

void TScArrowButton::SetLayout(TButtonLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    Invalidate();
}

void TScArrowButton::SetSpacing(int Value) {
    if (Value == FSpacing) return;
    FSpacing = Value;
    Invalidate();
}

void TScArrowButton::SetMargin(int Value) {
    // -1 is the lowest value accepted: it asks ComputeLayout to work out the margin.
    if (Value < -1 || Value == FMargin) return;
    FMargin = Value;
    Invalidate();
}

void TScArrowButton::SetArrowWidth(int Value) {
    if (Value == FArrowWidth) return;
    FArrowWidth = Value;
    Repaint();
}

void TScArrowButton::SetFillFont(TFont* Value) {
    FFillFont->Assign(Value);
    Repaint();
}

void TScArrowButton::SetDown(bool Value) {
    // Latching exists just within a group; with index 0 the button cannot stay down.
    if (FGroupIndex == 0) Value = false;
    // Without AllowAllUp a latched button refuses to be released this way; it goes up when another
    // button of its group is pressed.
    if (Value == FDown || (FDown && !FAllowAllUp)) return;
    FDown = Value;
    if (Value) {
        if (FState == TArrowButtonState::absUp) Invalidate();
        FState = TArrowButtonState::absExclusive;
        // Sent after FDown is set, because the receivers read it from the sender.
        NotifyGroup();
    } else {
        FState = TArrowButtonState::absUp;
        Repaint();
    }
}

void TScArrowButton::NotifyGroup() {
    if (FGroupIndex == 0 || !GetParent()) return;
    // The group index travels in WParam and the sender in LParam; the sender ignores its own
    // message when it comes round.
    TMessage message{CM_BUTTONPRESSED, static_cast<WPARAM>(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
    GetParent()->Broadcast(message);
}

void TScArrowButton::DispatchHandlers(TMessage& Message) {
    switch (Message.Msg) {
        case CM_BUTTONPRESSED: {
            auto* sender = dynamic_cast<TScArrowButton*>(reinterpret_cast<TControl*>(Message.LParam));
            if (static_cast<int>(Message.WParam) != FGroupIndex || !sender || sender == this) return;
            if (sender->FDown && FDown) {
                FDown = false;
                FState = TArrowButtonState::absUp;
                Invalidate();
            }
            // Assigned to the field directly, because SetAllowAllUp would broadcast again from
            // each receiver.
            FAllowAllUp = sender->FAllowAllUp;
            return;
        }
        case WM_LBUTTONDBLCLK:
            TScGraphicControl::DispatchHandlers(Message);
            if (FDown) DblClick();
            return;
        case CM_SYSCOLORCHANGE:
            // Images for the disabled state are drawn with system colours, so they have to be
            // rebuilt when those change.
            FButtonGlyph->ReleaseImages();
            FButtonGlyph->BuildStateImage(FState);
            return;
        default: TScGraphicControl::DispatchHandlers(Message);
    }
}

void TScArrowButton::EnabledChanged() {
    TScGraphicControl::EnabledChanged();
    FButtonGlyph->BuildStateImage(GetEnabled() ? TArrowButtonState::absUp : TArrowButtonState::absDisabled);
    // Mouse entry and exit are ignored while the button is disabled, so the hover state has to be
    // found anew.
    RefreshMouseTracking();
    Repaint();
}

void TScArrowButton::TextChanged() {
    TScGraphicControl::TextChanged();
    Invalidate();
}

void TScArrowButton::HandleFontChanged() {
    TScGraphicControl::HandleFontChanged();
    Invalidate();
}

void TScArrowButton::MouseEnter(TControl* Control) {
    TScGraphicControl::MouseEnter(Control);
    if (FFlat && GetEnabled() && !FMouseInControl) {
        FMouseInControl = true;
        Repaint();
    }
}

void TScArrowButton::MouseLeave(TControl* Control) {
    TScGraphicControl::MouseLeave(Control);
    if (FFlat && GetEnabled() && FMouseInControl) {
        FMouseInControl = false;
        Invalidate();
    }
}

void TScArrowButton::RefreshMouseTracking() {
    if (!FFlat || !GetEnabled()) return;
    bool over = false;
    if (TWinControl* parent = GetParent()) {
        TPoint p;
        GetCursorPos(p);
        over = parent->ControlAtPos(parent->ScreenToClient(p), false) == this;
    }
    // Set to the opposite of the truth on purpose: MouseEnter and MouseLeave act on a change
    // alone. With the pointer over the button the flag becomes false, and the CM_MOUSEENTER that
    // follows sets it to true and repaints.
    FMouseInControl = !over;
    Perform(FMouseInControl ? CM_MOUSELEAVE : CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
}

bool TScArrowButton::HandleDialogChar(uint16_t Key, TShiftState Shift, const std::u16string& KeyText) {
    if (IsCaptionAccelerator(Key, GetCaption()) && GetEnabled() && Shift.Contains(TShiftStateFlag::ssAlt)) {
        Click();
        return true;
    }
    return TScGraphicControl::HandleDialogChar(Key, Shift, KeyText);
}

void TScArrowButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TScGraphicControl::MouseDown(Button, Shift, X, Y);
    if (!GetEnabled()) return;
    // The strip at the right edge counts as the arrow: at width 42 with an arrow width of 12, X
    // from 30 to 42.
    FArrowPressed = X >= GetWidth() - FArrowWidth && X <= GetWidth() && Y >= 0 && Y <= GetHeight();
    if (Button == TMouseButton::mbLeft) {
        FState = FDown ? TArrowButtonState::absExclusive : TArrowButtonState::absDown;
        // Painted at once, so the pressed look is visible before a menu opens.
        Repaint();
    }
    if (DropDown && FArrowPressed) {
        // The menu opens at the lower left corner of the whole button, not under the arrow.
        const TPoint at = ClientToScreen({0, GetHeight()});
        DropDown->Popup(at.X, at.Y);
        // Clicks made while the menu was open are not the button's.
        TMsg msg{};
        while (PeekWindowMessage(msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        }
    }
    if (FArrowPressed && OnDrop) OnDrop(this);
    // The flag lasts just for this handler; PaintedState and PaintFace see it in paints made while
    // the menu or OnDrop runs.
    FArrowPressed = false;
    Repaint();
}

void TScArrowButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TScGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!GetEnabled()) {
        FState = TArrowButtonState::absUp;
        Repaint();
    }
    // A release over the arrow strip or outside the button is no click.
    const bool inMain = X >= 0 && X <= GetWidth() - FArrowWidth && Y >= 0 && Y <= GetHeight();
    if (FGroupIndex == 0) {
        FState = TArrowButtonState::absUp;
        FMouseInControl = false;
        if (inMain) Invalidate();
    } else if (inMain) {
        // A click toggles the latch, though SetDown may refuse to release it.
        SetDown(!FDown);
        if (FDown) Repaint();
    } else {
        if (FDown) FState = TArrowButtonState::absExclusive;
        Repaint();
    }
    // Comes after the latch has been settled, so a click handler sees the new FDown.
    if (inMain) Click();
    RefreshMouseTracking();
    Repaint();
}

void TScArrowButton::DrawArrow(TCanvas* canvas, const TRect& Part, bool Pressed) {
    // For a raised, unpressed button with a strip from 30 to 42 and height 25: a = 3, v = 12, y =
    // 25 - 3 - 12 + 1 = 11, and x runs from 33 to 39, moved to 32 to 38.
    const int a = (Part.Right - Part.Left) / 2 / 2;
    const int v = (Part.Bottom - Part.Top) / 2;
    int x1 = Part.Left + a;
    int x2 = Part.Right - a;
    int y = Part.Bottom - a - v + 1;
    if (Pressed) {
        ++x1;
        ++x2;
        ++y;
    }
    if (!FFlat) {
        --x1;
        --x2;
    }
    canvas->GetPen()->SetColor(GetEnabled() ? clBlack : clBtnShadow);
    // Each line is one pixel shorter at both ends, which makes a triangle pointing down: 32 to 38,
    // 33 to 37, 34 to 36, then the ends meet and the loop stops.
    while (x2 > x1) {
        canvas->MoveTo(x1, y);
        canvas->LineTo(x2, y);
        ++x1;
        --x2;
        ++y;
    }
}

namespace {

// Kept pictures of raised buttons (opaque all over) without a glyph, by
// everything their drawing reads; the oldest goes when one more is made.
struct TArrowPictureKey {
    // Whatever new value PaintFace comes to read has to be added here as well; otherwise two
    // different looks would share one picture.
    int Width, Height, ArrowWidth;
    TArrowButtonState State;
    bool Pushed, Pressed, Hot;
    std::string Caption;
    QFont Font;
    TColor FontColor;
    TButtonLayout Layout;
    int Margin, Spacing;
    // Colours are kept as resolved values, so a change of system colours leads to a new picture.
    std::array<QRgb, 8> Colours;
    bool operator==(const TArrowPictureKey&) const = default;
};

// 65536 pixels, for instance 256 x 256, or 256 KB at 4 bytes a pixel.
constexpr qint64 MaxArrowPicturePixels = 1 << 16;

TKeptPictures<TArrowPictureKey, 8>& ArrowPictures() {
    thread_local TKeptPictures<TArrowPictureKey, 8> pictures;
    return pictures;
}

}  // namespace

int TScArrowButton::KeptPictures() { return ArrowPictures().Count(); }

void TScArrowButton::Paint() {
    using S = TArrowButtonState;
    TCanvas* canvas = GetCanvas();
    // FState is matched to the enabled state first, since the kept picture's key and the drawing
    // both read it. A button enabled again returns to its latched or raised look.
    if (!GetEnabled())
        FState = S::absDisabled;
    else if (FState == S::absDisabled)
        FState = (FDown && FGroupIndex != 0) ? S::absExclusive : S::absUp;
    QPainter* painter = canvas->GetHandle();
    if (const QImage* picture = KeptPicture(painter)) {
        painter->drawImage(QPoint(0, 0), *picture);
        return;
    }
    PaintFace(canvas);
}

// The button's state as painted: a pressed arrow shows the main part up.
TArrowButtonState TScArrowButton::PaintedState() const {
    // Pressing the arrow of an unlatched button sets FState to down, yet its main part is painted
    // up; a latched button stays latched.
    return FArrowPressed && !FDown ? TArrowButtonState::absUp : FState;
}

// The kept picture of the button as it is now, made when first asked for;
// null where it would not give the pixels painting gives: a flat button
// shows what lies under it, a glyph is a bitmap of its own, and the
// painter must put the picture's pixels down as they are.
const QImage* TScArrowButton::KeptPicture(QPainter* painter) {
    const int w = GetWidth(), h = GetHeight();
    // The product is taken in 64 bits, so a very large button cannot overflow it and slip under
    // the limit.
    if (!painter || FFlat || !FButtonGlyph->GetGlyph()->GetEmpty() || w <= 0 || h <= 0 || FArrowWidth < 0 ||
        FArrowWidth > w || static_cast<qint64>(w) * h > MaxArrowPicturePixels || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    QPoint shift;
    const QPaintDevice* device = painter->device();
    if (!PainterRgb32Image(painter, shift) || !device) return nullptr;
    // Text is laid out for the resolution of the device it is drawn on.
    static const QSize imageDpi = [] {
        const QImage image(1, 1, QImage::Format_RGB32);
        return QSize(image.logicalDpiX(), image.logicalDpiY());
    }();
    if (device->logicalDpiX() != imageDpi.width() || device->logicalDpiY() != imageDpi.height()) return nullptr;
    const TArrowButtonState state = PaintedState();
    const bool pushed = state == TArrowButtonState::absDown || state == TArrowButtonState::absExclusive;
    // The same font choice as in PaintFace; the two must stay alike.
    TFont* font = FMouseInControl ? FFillFont : GetFont();
    const auto rgb = [](TColor colour) { return ToQColor(colour).rgba(); };
    // The values follow the field order of TArrowPictureKey, and most neighbours would convert
    // silently if swapped.
    TArrowPictureKey key{w, h, FArrowWidth, state, pushed, FArrowPressed || (PressBoth && pushed),
                         IsCursorOverControl(this), GetCaption(), font->ToQFont(), font->GetColor(), FLayout, FMargin,
                         FSpacing,
                         {rgb(clBtnFace), rgb(clBtnHighlight), rgb(clBtnShadow), rgb(cl3DDkShadow), rgb(cl3DLight),
                          rgb(clBlack), rgb(clGrayText), rgb(clWindowText)}};
    // The picture belongs to the cache and may be dropped when another is made, so the pointer is
    // for immediate use, as in Paint.
    return &ArrowPictures().Get(std::move(key), w, h, [this](TCanvas* offscreen) { PaintFace(offscreen); });
}

void TScArrowButton::PaintFace(TCanvas* canvas) {
    using S = TArrowButtonState;
    canvas->SetFont(FMouseInControl ? FFillFont : GetFont());
    TRect main = Rect(0, 0, GetWidth() - FArrowWidth, GetHeight());
    const S state = PaintedState();
    const bool pushed = state == S::absDown || state == S::absExclusive;
    if (!FFlat) {
        UINT flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
        if (pushed) flags |= DFCS_PUSHED;
        if (IsCursorOverControl(this)) flags |= DFCS_HOT;
        DrawButtonFrame(this, canvas->GetHandle(), main, flags, DFC_BUTTON);
        InflateRect(main, -2, -2);   // the frame's interior
    } else {
        // A flat button has no edge at rest; it appears when pushed, under the pointer or in the
        // designer.
        if (pushed || (FMouseInControl && state != S::absDisabled) || IsDesigning()) {
            TRect edge = main;
            DrawEdge(canvas->GetHandle(), edge, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        InflateRect(main, -1, -1);
    }
    TPoint offset{0, 0};
    if (pushed) {
        // Glyph and caption move one pixel right and down to follow the pushed frame.
        offset = {1, 1};
        if (state == S::absExclusive && !(FFlat && FMouseInControl)) {
            canvas->GetBrush()->SetBitmap(Pattern());
            canvas->FillRect(main);
            // The pattern is shared by the buttons, so the brush gives it up before the glyph's
            // background is filled with a plain colour.
            canvas->GetBrush()->SetBitmap(nullptr);
        }
    }
    // FFlat is passed as the transparent flag, so a raised button gets its face colour behind the
    // glyph.
    FButtonGlyph->Draw(canvas, main, offset, GetCaption(), FLayout, FMargin, FSpacing, state, FFlat);

    TRect arrow = Rect(GetWidth() - FArrowWidth, 0, GetWidth(), GetHeight());
    // The strip looks pressed while it is held itself or, with PressBoth, together with the main
    // part.
    const bool pressed = FArrowPressed || (PressBoth && pushed);
    if (!FFlat) {
        UINT flags = DFCS_BUTTONPUSH;
        if (pressed) flags |= DFCS_PUSHED;
        if (IsCursorOverControl(this)) flags |= DFCS_HOT;
        TRect frame = arrow;
        DrawButtonFrame(this, canvas->GetHandle(), frame, flags, DFC_BUTTON);
    } else if ((FMouseInControl && GetEnabled()) || IsDesigning()) {
        TRect edge = arrow;
        DrawEdge(canvas->GetHandle(), edge, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    // Drawn last, so the arrow lies over the strip's frame.
    DrawArrow(canvas, arrow, pressed);
}
