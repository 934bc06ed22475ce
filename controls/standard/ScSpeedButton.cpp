/*
 * Runs and paints a speed button that can stay down in a group, repeat while held and open a menu.
 * The input handlers change FState, FDown, FDragging and FMouseInControl; Paint turns these into a
 * frame, a background and a draw state, and hands the rest to DrawGlyphAndText. For
 * TScImageSpeedButton that leads to TJvxButtonGlyph, which lays out glyph and caption and draws
 * from an image list or from its own bitmap. Bitmap glyphs are rendered once per state into lists
 * from a shared cache, and must be released before their source changes. Grouped buttons reach
 * each other through a message broadcast by their parent.
 */
#include "ScSpeedButton.h"

#include "gui/ActnList.h"

#include <QImage>
#include <QPainter>
#include <sstream>

#include "ScCoreUtils.h"
#include "ScCtlUtils.h"
#include "gui/Forms.h"
#include "win/Windows.h"

namespace {

// The cache is created on first use and shared by the glyph objects. The count of living
// TJvxButtonGlyph objects tells the last one to free it.
TScGlyphCache* gCache = nullptr;
int gGlyphCount = 0;

// Forces the alpha to 255, so that two colours can be compared by their red, green and blue alone.
QRgb Opaque(QRgb p) { return p | 0xFF000000u; }

// Every pixel grey except the transparent colour and clBtnFace.
QImage Grayed(const QImage& source, QRgb keep1, QRgb keep2) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The kept colours must be given as opaque values, since the pixel is made opaque
            // before it is compared. The transparent colour has to survive unchanged, or a later
            // mask would not find it.
            if (qAlpha(p) == 0 || Opaque(p) == keep1 || Opaque(p) == keep2) continue;
            // The weights add up to 256, so the shift by 8 brings the sum back to 0..255: white
            // stays 255 and pure red becomes 255 * 77 >> 8 = 76.
            const int g = (77 * qRed(p) + 150 * qGreen(p) + 29 * qBlue(p)) >> 8;
            image.setPixel(x, y, qRgba(g, g, g, qAlpha(p)));
        }
    return image;
}

void DrawImage(TCanvas* canvas, int x, int y, const QImage& image) {
    if (QPainter* painter = canvas->GetHandle()) painter->drawImage(x, y, image);
}

}  // namespace

TScGlyphCache* ScGlyphCache() {
    if (!gCache) gCache = new TScGlyphCache;
    return gCache;
}

// Lets a caller ask about the cache without creating it, as ScGlyphCache would.
bool ScGlyphCacheExists() { return gCache != nullptr; }

// ---------------------------------------------------------------------------
// TJvxButtonGlyph

TJvxButtonGlyph::TJvxButtonGlyph() : FGlyphBitmap(new TBitmap) {
    // Edits made directly to the bitmap also pass through GlyphBitmapChanged, so slots rendered
    // from the old picture are dropped.
    FGlyphBitmap->OnChange = [this](TObject*) { GlyphBitmapChanged(); };
    ++gGlyphCount;
}

TJvxButtonGlyph::~TJvxButtonGlyph() {
    // The slots and the list go back first, because the cache is deleted below only if it is empty
    // by then.
    ReleaseGlyphs();
    delete FGlyphBitmap;
    if (--gGlyphCount == 0 && gCache && gCache->IsEmpty()) {
        delete gCache;
        gCache = nullptr;
    }
}

// Gives back the slots this object holds and then the list itself. Indexes return to -1 and the
// list to null, so a second call does nothing and the next BuildStateGlyph starts afresh.
void TJvxButtonGlyph::ReleaseGlyphs() {
    for (int& index : FStateIndexes) {
        if (index != -1 && FGlyphList) FGlyphList->ReleaseSlot(index);
        index = -1;
    }
    if (FGlyphList && gCache) gCache->ReturnList(FGlyphList);
    FGlyphList = nullptr;
}

void TJvxButtonGlyph::SetGlyphBitmap(TBitmap* Value) {
    ReleaseGlyphs();
    // A null Value empties the bitmap and keeps the object, so the other methods can use
    // FGlyphBitmap without testing the pointer.
    if (Value)
        FGlyphBitmap->Assign(Value);
    else
        FGlyphBitmap->SetSize(0, 0);
    GlyphBitmapChanged();
}

void TJvxButtonGlyph::GlyphBitmapChanged() {
    ReleaseGlyphs();
    if (FGlyphBitmap->GetHeight() > 0) {
        FTransparentColor = FGlyphBitmap->GetTransparentColor() & ~0x02000000;
        // Cells are taken to be square, so the count follows from the proportions: 64 by 16 gives
        // 4 cells. 96 by 16 would give 6, above the limit of 5, and counts as a single glyph. When
        // the width is not a multiple of the height, the former count stays.
        if (FGlyphBitmap->GetWidth() % FGlyphBitmap->GetHeight() == 0) {
            const int n = FGlyphBitmap->GetWidth() / FGlyphBitmap->GetHeight();
            FNumGlyphs = n > 5 ? 1 : n;
        }
    }
    if (OnChange) OnChange(nullptr);
}

void TJvxButtonGlyph::SetNumGlyphs(int Value) {
    if (Value < 1 || Value > 5 || Value == FNumGlyphs) return;
    // The existing slots were cut with the old cell width, so they and their list are dropped
    // before the count changes. Values outside 1 to 5 never get here, which also keeps the
    // division by FNumGlyphs valid.
    ReleaseGlyphs();
    FNumGlyphs = Value;
    if (OnChange) OnChange(nullptr);
}

void TJvxButtonGlyph::SetGrayNewStyle(bool Value) {
    if (Value == FGrayNewStyle) return;
    FGrayNewStyle = Value;
    // Only the disabled picture depends on the style, but all slots are dropped; the others are
    // rendered again when next needed.
    ReleaseGlyphs();
    if (OnChange) OnChange(nullptr);
}

// Returns the list slot for a state, rendering it on the first request and reusing it until
// ReleaseGlyphs. The result is -1 when the bitmap is empty, which callers must treat as nothing to
// draw.
int TJvxButtonGlyph::BuildStateGlyph(TScSpeedButtonState State) {
    using S = TScSpeedButtonState;
    // With fewer than three cells the pressed state has no picture of its own, so it shares the
    // slot of the up state.
    if (State == S::sbsDown && FNumGlyphs < 3) State = S::sbsUp;
    // This is a reference into the array, so the assignment near the end also records the slot for
    // later calls.
    int& index = FStateIndexes[static_cast<size_t>(State)];
    if (index != -1) return index;
    if (FGlyphBitmap->GetWidth() == 0 || FGlyphBitmap->GetHeight() == 0) return -1;
    const int w = FGlyphBitmap->GetWidth() / FNumGlyphs;
    const int h = FGlyphBitmap->GetHeight();
    // All states of one bitmap have the same cell size, so a single list serves them and is
    // fetched only for the first.
    if (!FGlyphList) FGlyphList = ScGlyphCache()->GetList(w, h);
    // The conversion drops any alpha, which leaves the mask colour alone to decide what is
    // transparent.
    const QImage whole = FGlyphBitmap->Image().convertToFormat(QImage::Format_RGB32);
    auto cellImage = [&](int cell) { return whole.copy(cell * w, 0, w, h); };
    const int stateCell = static_cast<int>(State);
    // The state's number is also its cell number; a state beyond the last cell falls back to cell
    // 0.
    const QImage source = cellImage(stateCell < FNumGlyphs ? stateCell : 0);
    const QRgb transparent = OpaqueRgb(FTransparentColor);
    TBitmap work;
    TColor mask = FTransparentColor;
    if (State == S::sbsDisabled) {
        // A second cell is taken as the ready-made disabled picture. Without one, the picture is
        // derived from the source cell in one of two styles.
        if (FNumGlyphs >= 2) {
            work.SetImage(cellImage(1));
        } else {
            TBitmap cell;
            cell.SetImage(source);
            std::unique_ptr<TBitmap> disabled(FGrayNewStyle ? CreateEmbossedImage(&cell, FTransparentColor)
                                                            : CreateDisabledGlyph(&cell, clBlack));
            work.Assign(disabled.get());
            // The picture made by CreateDisabledGlyph is masked on clBtnFace, not on the glyph's
            // own transparent colour.
            if (!FGrayNewStyle) mask = clBtnFace;
        }
    } else if (State == S::sbsInactive) {
        work.SetImage(FNumGlyphs == 5 ? cellImage(4) : Grayed(source, transparent, OpaqueRgb(clBtnFace)));
    } else {
        work.SetImage(source);
    }
    index = FGlyphList->AddMasked(&work, mask);
    FGlyphBitmap->Dormant();
    return index;
}

void TJvxButtonGlyph::DrawImageListGlyphAt(TCanvas* Canvas, TCustomImageList* Images, int Index, const TPoint& At,
                                           TScSpeedButtonState State) {
    using S = TScSpeedButtonState;
    if (State == S::sbsDisabled && FGrayNewStyle) {
        Images->Draw(Canvas, At.X, At.Y, Index, false);
    } else if (State == S::sbsDisabled) {
        DrawImageListDisabled(Images, Canvas, At.X, At.Y, Index, clBtnShadow, clBtnHighlight, true);
    } else if (State == S::sbsInactive) {
        // The first kept colour is 0, which matches no pixel because the compared value has full
        // alpha. Image list pictures therefore have only clBtnFace spared from greying. The grey
        // copy is made again at each draw, as it has no cached slot.
        DrawImage(Canvas, At.X, At.Y, Grayed(Images->Image(Index), 0, OpaqueRgb(clBtnFace)));
    } else {
        Images->Draw(Canvas, At.X, At.Y, Index);
    }
}

// Works out where glyph and caption go. A Margin or Spacing of -1 asks for a computed value.
// Caption is changed in place, cut and shortened to fit, so the caller must draw the returned text
// and not the one it passed in.
void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, std::string& Caption,
                      TButtonLayout Layout, int Margin, int Spacing, bool DropArrow, bool WordWrap, UINT TextFlags,
                      const TPoint& GlyphSizeIn, TPoint& GlyphPos, TRect& TextBounds) {
    const TPoint clientSize{Client.Width(), Client.Height()};
    TPoint glyphSize = GlyphSizeIn;
    const bool horizontal = Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphRight;
    // The room the caption may take.
    int roomW, roomH;
    if (horizontal) {
        // For a client width of 100, a glyph of 16, Margin 4, Spacing 4 and a drop arrow, the
        // caption gets 100 - 16 - 4 - 4 - 9 = 67 pixels.
        roomW = clientSize.X - glyphSize.X - (Margin != -1 ? Margin : 0) - (Spacing != -1 ? Spacing : 0) -
                (DropArrow ? 9 : 0);
        roomH = clientSize.Y;
    } else {
        roomW = clientSize.X;
        roomH = clientSize.Y - glyphSize.Y - (Margin != -1 ? Margin : 0) - (Spacing != -1 ? Spacing : 0);
    }
    // A button smaller than its glyph and gaps would give a negative room; zero keeps the
    // measuring and the limits below valid.
    roomW = std::max(0, roomW);
    roomH = std::max(0, roomH);
    // At most 255 bytes, cut before a character that would not fit whole.
    if (Caption.size() > 255) {
        // If a two-byte character occupies bytes 254 and 255, byte 255 is a continuation byte, so
        // the cut moves back to 254 and drops the whole character.
        size_t cut = 255;
        while (cut > 0 && (static_cast<unsigned char>(Caption[cut]) & 0xC0) == 0x80) --cut;
        Caption.resize(cut);
    }
    // Without wrapping, each line is shortened on its own so that explicit line breaks survive.
    // Splitting at the line feed leaves a carriage return on the line, which is removed before
    // measuring and put back when joining.
    if (!WordWrap) {
        std::string joined;
        std::istringstream lines(Caption);
        std::string line;
        bool first = true;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!first) joined += "\r\n";
            joined += ShortenTextToWidth(line, Canvas, roomW);
            first = false;
        }
        // Trailing blanks and breaks would count in the measured size and push the visible text
        // off centre.
        while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\r' || joined.back() == '\n'))
            joined.pop_back();
        Caption = joined;
    }
    TPoint textSize{0, 0};
    if (!Caption.empty()) {
        // Measured as it is drawn, wrapped within the room when WordWrap.
        TRect bounds{0, 0, roomW, 0};
        // DT_CALCRECT makes the call fill in the bounds without drawing. The result is then
        // limited to the room, since a single long word can be wider than the wrap width.
        DrawText(Canvas->GetHandle(), Caption, bounds,
                 DT_CALCRECT | DT_CENTER | DT_VCENTER | TextFlags | (WordWrap ? DT_WORDBREAK : 0));
        textSize = {std::min<int>(bounds.Width(), roomW), std::min<int>(bounds.Height(), roomH)};
    }
    if (DropArrow) {
        // The arrow's room is added to whatever it stands beside: 9 pixels to the caption if there
        // is no glyph or the glyph is on the left, otherwise 6 to the glyph. Centring then takes
        // the arrow into account.
        if (glyphSize.X == 0 || glyphSize.Y == 0 || Layout == TButtonLayout::blGlyphLeft)
            textSize.X += 9;
        else if (glyphSize.X > 0)
            glyphSize.X += 6;
    }
    TPoint textPos;
    // Across the layout direction both parts are simply centred. Their place along it is found
    // below from margin and spacing.
    if (horizontal) {
        GlyphPos.Y = clientSize.Y / 2 - glyphSize.Y / 2;
        textPos.Y = clientSize.Y / 2 - textSize.Y / 2;
    } else {
        GlyphPos.X = clientSize.X / 2 - glyphSize.X / 2;
        textPos.X = clientSize.X / 2 - textSize.X / 2;
    }
    // A lone glyph or caption needs no gap. Clearing Spacing before the tests for -1 also centres
    // it when Margin is automatic: a glyph of 16 in 40 pixels gets a margin of 20 - 8 = 12.
    if (textSize.X == 0 || glyphSize.X == 0) Spacing = 0;
    const int client = horizontal ? clientSize.X : clientSize.Y;
    const int glyph = horizontal ? glyphSize.X : glyphSize.Y;
    const int text = horizontal ? textSize.X : textSize.Y;
    // Take a client of 100, a glyph of 16 and a text of 24. With both values automatic, the 60
    // spare pixels are split in three, so margin and spacing are 20. With Spacing 4 the margin is
    // 50 - 44 / 2 = 28. With Margin 4 and automatic spacing, the caption is centred in the 80
    // pixels after the glyph, a gap of 40 - 12 = 28.
    if (Margin == -1 && Spacing == -1) {
        Margin = (client - (glyph + text)) / 3;
        Spacing = Margin;
    } else if (Margin == -1) {
        Margin = client / 2 - (glyph + Spacing + text) / 2;
    } else if (Spacing == -1) {
        Spacing = (client - Margin - glyph) / 2 - text / 2;
    }
    PlaceGlyphAndCaption(Layout, client, glyph, text, Margin, Spacing, GlyphPos, textPos);
    // Up to here positions count from the client's own corner. The client origin and the pressed
    // offset are added last, to glyph and caption alike.
    GlyphPos.X += Client.Left + Offset.X;
    GlyphPos.Y += Client.Top + Offset.Y;
    TextBounds = Bounds(textPos.X + Client.Left + Offset.X, textPos.Y + Client.Top + Offset.Y, textSize.X, textSize.Y);
}

void DrawButtonCaptionAndMark(TCanvas* Canvas, const TRect& Client, const std::string& Caption, const TRect& TextBounds,
                              UINT TextFlags, bool WordWrap, bool Disabled, TButtonLayout Layout, bool DropArrow,
                              const TPoint& GlyphPos, const TPoint& GlyphDrawn) {
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    const UINT flags = (WordWrap ? DT_WORDBREAK : 0) | DT_VCENTER | TextFlags;
    TFont* font = Canvas->GetFont();
    const TColor saved = font->GetColor();
    if (!Caption.empty()) {
        TRect r = TextBounds;
        // Disabled text is drawn twice for an engraved look: a highlight copy one pixel down and
        // right, then the shadow copy over it. The order matters because the second must cover the
        // first.
        if (Disabled) {
            OffsetRect(r, 1, 1);
            font->SetColor(clBtnHighlight);
            DrawText(Canvas->GetHandle(), Caption, r, flags);
            r = TextBounds;
            font->SetColor(clBtnShadow);
        }
        DrawText(Canvas->GetHandle(), Caption, r, flags);
        // The canvas font is shared with whatever is drawn next, so its colour is put back.
        font->SetColor(saved);
    }
    if (!DropArrow) return;
    int x, y;
    // GlyphDrawn is zero when no glyph was painted, and the arrow then goes beside the caption or,
    // without one, to the middle of the client area.
    if (Layout != TButtonLayout::blGlyphLeft && GlyphDrawn.X > 0) {
        x = GlyphPos.X + GlyphDrawn.X + 1;
        y = GlyphPos.Y + GlyphDrawn.Y / 2;
    } else if (!Caption.empty()) {
        x = TextBounds.Right + 3;
        y = TextBounds.Top + TextBounds.Height() / 2;
    } else {
        // Centres the 7 pixel mark: in a client from 0 to 25 it starts at 9, leaving 9 pixels on
        // either side.
        x = (Client.Left + Client.Right - 7) / 2;
        y = TextBounds.Top + TextBounds.Height() / 2;
    }
    // A downward triangle 7 pixels wide whose top row is y - 1.
    auto mark = [&](int mx, int my, TColor color) {
        Canvas->GetPen()->SetColor(color);
        // The rows shrink by one pixel at each end, giving lengths of 7, 5, 3 and 1, as LineTo
        // does not paint its end point.
        for (int row = 0; row < 4; ++row) {
            Canvas->MoveTo(mx + row, my - 1 + row);
            Canvas->LineTo(mx + 7 - row, my - 1 + row);
        }
    };
    if (Disabled) {
        mark(x + 1, y + 1, clBtnHighlight);
        mark(x, y, clBtnShadow);
    } else {
        mark(x, y, clBtnText);
    }
}

void TJvxButtonGlyph::ComputeLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                                    std::string& Caption, TButtonLayout Layout, int Margin, int Spacing,
                                    bool DropArrow, UINT TextFlags, const TPoint& GlyphSize, TPoint& GlyphPos,
                                    TRect& TextBounds) {
    CalcButtonLayout(Canvas, Client, Offset, Caption, Layout, Margin, Spacing, DropArrow, WordWrap, TextFlags,
                     GlyphSize, GlyphPos, TextBounds);
}

TRect TJvxButtonGlyph::DrawGlyphAndCaption(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                                           const std::string& CaptionIn, TButtonLayout Layout, int Margin,
                                           int Spacing, bool DropArrow, TScSpeedButtonState State, UINT TextFlags,
                                           TCustomImageList* Images, int ImageIndex) {
    using S = TScSpeedButtonState;
    // The image list is used only if the index is valid and its pictures have a width; otherwise
    // the glyph's own bitmap is drawn, if there is one.
    const bool useImages = Images && ImageIndex >= 0 && ImageIndex < Images->GetCount() && Images->GetWidth() > 0;
    TPoint glyphSize{0, 0};
    if (useImages)
        glyphSize = {Images->GetWidth(), Images->GetHeight()};
    else if (!FGlyphBitmap->GetEmpty())
        glyphSize = {FGlyphBitmap->GetWidth() / FNumGlyphs, FGlyphBitmap->GetHeight()};
    // The layout may shorten the text, so it works on a copy, and that copy is what gets drawn.
    std::string caption = CaptionIn;
    TPoint glyphPos;
    TRect textBounds;
    ComputeLayout(Canvas, Client, Offset, caption, Layout, Margin, Spacing, DropArrow, TextFlags, glyphSize,
                  glyphPos, textBounds);
    TPoint drawn{0, 0};
    if (useImages) {
        DrawImageListGlyphAt(Canvas, Images, ImageIndex, glyphPos, State);
        drawn = glyphSize;
    } else if (!FGlyphBitmap->GetEmpty()) {
        const int index = BuildStateGlyph(State);
        // Without a slot nothing is painted and drawn stays zero, which moves the drop arrow to
        // the caption.
        if (index >= 0) {
            FGlyphList->Draw(Canvas, glyphPos.X, glyphPos.Y, index);
            drawn = {FGlyphList->GetWidth(), FGlyphList->GetHeight()};
        }
    }
    DrawButtonCaptionAndMark(Canvas, Client, caption, textBounds, TextFlags, WordWrap, State == S::sbsDisabled, Layout,
                             DropArrow, glyphPos, drawn);
    return textBounds;
}

// ---------------------------------------------------------------------------
// Frames

void DrawSpeedButtonFrame(TCanvas* Canvas, TRect& Rect, bool IsDown, TButtonStyle Style, bool Flat) {
    // Rect is both input and result: each Frame3D call draws a ring and shrinks it, so a second
    // call lands inside the first. On return Rect is the area left for the content.
    const bool newStyle = Style != TButtonStyle::bsWin31;
    if (IsDown) {
        if (newStyle) {
            if (Flat) {
                Frame3D(Canvas, Rect, clBtnShadow, clBtnHighlight, 1);
            } else {
                Frame3D(Canvas, Rect, clWindowFrame, clBtnHighlight, 1);
                Frame3D(Canvas, Rect, clBtnShadow, clBtnFace, 1);
            }
        } else if (Flat) {
            Frame3D(Canvas, Rect, clWindowFrame, clBtnHighlight, 1);
        } else {
            Frame3D(Canvas, Rect, clWindowFrame, clWindowFrame, 1);
            // The pressed Win31 look has a shadow on the left and top edges only, drawn as lines,
            // so Rect is not reduced for it.
            Canvas->GetPen()->SetColor(clBtnShadow);
            Canvas->MoveTo(Rect.Left, Rect.Bottom - 1);
            Canvas->LineTo(Rect.Left, Rect.Top);
            Canvas->LineTo(Rect.Right, Rect.Top);
        }
    } else if (newStyle) {
        if (Flat) {
            Frame3D(Canvas, Rect, clBtnHighlight, clBtnShadow, 1);
        } else {
            Frame3D(Canvas, Rect, clBtnHighlight, clWindowFrame, 1);
            Frame3D(Canvas, Rect, clBtnFace, clBtnShadow, 1);
        }
    } else if (Flat) {
        Frame3D(Canvas, Rect, clBtnHighlight, clWindowFrame, 1);
    } else {
        Frame3D(Canvas, Rect, clWindowFrame, clWindowFrame, 1);
        Frame3D(Canvas, Rect, clBtnHighlight, clBtnShadow, 1);
    }
    InflateRect(Rect, -1, -1);
}

// ---------------------------------------------------------------------------
// TScCustomSpeedButton

TScCustomSpeedButton::TScCustomSpeedButton(TComponent* Owner)
    : TScGraphicControl(Owner), FButtonGlyph(new TJvxButtonGlyph), FHotTrackFont(new TFont) {
    SetBounds(0, 0, 25, 25);
    ControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csOpaque, TControlStyleFlag::csDoubleClicks,
                    TControlStyleFlag::csReplicatable};
    FButtonGlyph->OnChange = [this](TObject*) { Invalidate(); };
    SetParentFont(true);
    SetParentShowHint(false);
    SetShowHint(true);
    UpdateTrackFont(FHotTrackFont, GetFont(), FHotTrackFontOptions);
}

// The repeat timer is created with this button as its owner, so it is freed along with the
// button's other components and not here. The drop-down menu belongs to someone else.
TScCustomSpeedButton::~TScCustomSpeedButton() {
    delete FButtonGlyph;
    delete FHotTrackFont;
}

void TScCustomSpeedButton::SetAllowAllUp(bool Value) {
    if (Value == FAllowAllUp) return;
    FAllowAllUp = Value;
    // The other buttons of the group copy FAllowAllUp from the sender when they receive this
    // message, which keeps the group in agreement.
    NotifyGroup();
}

void TScCustomSpeedButton::SetAllowTimer(bool Value) {
    FAllowTimer = Value;
    if (!Value && FRepeatTimer) {
        // A later press creates the timer again if repeating has been allowed by then.
        delete FRepeatTimer;
        FRepeatTimer = nullptr;
    }
}

void TScCustomSpeedButton::SetGroupIndex(int Value) {
    if (Value == FGroupIndex) return;
    FGroupIndex = Value;
    // Joining a group counts as a press in it: if this button is down, a button already down in
    // the new group goes up.
    NotifyGroup();
}

// Without a group a button cannot stay down. In a group that does not allow all buttons up, a
// button that is down ignores this call and rises only when another one is pressed.
void TScCustomSpeedButton::SetDown(bool Value) {
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown || (FDown && !FAllowAllUp)) return;
    FDown = Value;
    if (Value) {
        if (FState == TScSpeedButtonState::sbsUp) Invalidate();
        FState = TScSpeedButtonState::sbsExclusive;
    } else {
        FState = TScSpeedButtonState::sbsUp;
    }
    Repaint();
    // The message goes out after FDown is set, because the receivers read it from the sender.
    if (Value) NotifyGroup();
    Invalidate();
}

// The group has no list of its members. The parent passes the message to its children, and those
// with another index, as well as the sender itself, ignore it in DispatchHandlers.
void TScCustomSpeedButton::NotifyGroup() {
    if (FGroupIndex == 0 || !GetParent()) return;
    TMessage message{CM_SPEEDBUTTONPRESSED, static_cast<WPARAM>(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
    GetParent()->Broadcast(message);
}

void TScCustomSpeedButton::SetDropDownMenu(TPopupMenu* Value) {
    if (Value == FDropDownMenu) return;
    if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
    FDropDownMenu = Value;
    // The menu is not owned, so the button asks to be told when it is freed; Notification then
    // clears the pointer.
    if (Value) Value->FreeNotification(this);
    if (FMarkDropDown) Invalidate();
}

void TScCustomSpeedButton::Notification(TComponent* Component, TOperation Operation) {
    TScGraphicControl::Notification(Component, Operation);
    if (Operation == opRemove && Component == FDropDownMenu) FDropDownMenu = nullptr;
}

// These properties affect nothing but the look, so their setters differ only in name, type and
// field. SetMargin is written out because it also checks the range.
#define SC_SETTER(Name, Type, Field)            \
    void TScCustomSpeedButton::Set##Name(Type Value) { \
        if (Value == Field) return;             \
        Field = Value;                          \
        Invalidate();                           \
    }
SC_SETTER(Flat, bool, FFlat)
SC_SETTER(GrayedInactive, bool, FGrayedInactive)
SC_SETTER(Layout, TButtonLayout, FLayout)
SC_SETTER(MarkDropDown, bool, FMarkDropDown)
SC_SETTER(Spacing, int, FSpacing)
SC_SETTER(Style, TButtonStyle, FStyle)
SC_SETTER(Transparent, bool, FTransparent)
SC_SETTER(HotTrack, bool, FHotTrack)
#undef SC_SETTER

void TScCustomSpeedButton::SetMargin(int Value) {
    // -1 is the lowest legal value and asks the layout to compute the margin.
    if (Value < -1 || Value == FMargin) return;
    FMargin = Value;
    Invalidate();
}

void TScCustomSpeedButton::SetHotTrackFont(TFont* Value) { FHotTrackFont->Assign(Value); }

void TScCustomSpeedButton::SetHotTrackFontOptions(TScTrackFontOptions Value) {
    if (Value == FHotTrackFontOptions) return;
    FHotTrackFontOptions = Value;
    UpdateTrackFont(FHotTrackFont, GetFont(), FHotTrackFontOptions);
}

void TScCustomSpeedButton::SetGlyph(TBitmap* Value) {
    FButtonGlyph->SetGlyphBitmap(Value);
    Invalidate();
}

// Renders the picture most likely to be shown next, so that the coming paint finds it ready. A
// flat button normally rests in the inactive look. Other states are rendered when first painted.
void TScCustomSpeedButton::PreBuildGlyph() {
    using S = TScSpeedButtonState;
    FButtonGlyph->BuildStateGlyph(!GetEnabled() ? S::sbsDisabled : FFlat ? S::sbsInactive : S::sbsUp);
}

void TScCustomSpeedButton::Loaded() {
    TScGraphicControl::Loaded();
    PreBuildGlyph();
}

// Gives the popup point in client coordinates, chosen by the menu's own alignment. For a 25 by 25
// button with dmpBottom this is (-1, 25) for left, (26, 25) for right and (12, 25) for centred.
TPoint TScCustomSpeedButton::GetDropDownMenuPos() {
    if (!FDropDownMenu) return {0, 0};
    const TPopupAlignment alignment = FDropDownMenu->Alignment;
    if (MenuPosition == TScDropDownMenuPos::dmpBottom) {
        if (alignment == TPopupAlignment::paLeft) return {-1, GetHeight()};
        if (alignment == TPopupAlignment::paRight) return {GetWidth() + 1, GetHeight()};
        return {GetWidth() / 2, GetHeight()};
    }
    if (alignment == TPopupAlignment::paLeft) return {GetWidth(), -1};
    if (alignment == TPopupAlignment::paRight) return {-1, -1};
    return {GetWidth() / 2, GetHeight()};
}

// Returns true only if the menu was shown, which tells MouseDown to end the press. A menu without
// AutoPopup opens only when Manual is set.
bool TScCustomSpeedButton::CheckMenuDropDown(const TPoint& Position, bool Manual) {
    if (IsDesigning() || !FDropDownMenu || !(FDropDownMenu->AutoPopup || Manual)) return false;
    if (TCustomForm* form = GetParentForm(this)) form->Perform(CM_CANCELMODE);
    FDropDownMenu->SetPopupComponent(this);
    const TPoint at = ClientToScreen(Position);
    FDropDownMenu->Popup(at.X, at.Y);
    return true;
}

void TScCustomSpeedButton::Click() {
    if (auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this)); form && ModalResult != mrNone)
        form->SetModalResult(ModalResult);
    TScGraphicControl::Click();
}

void TScCustomSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // While the menu is being handled, further presses must not start a second one.
    if (FMenuTracking) return;
    TScGraphicControl::MouseDown(Button, Shift, X, Y);
    if (GetEnabled() && !FMouseInControl) {
        FMouseInControl = true;
        Invalidate();
    }
    if (Button != TMouseButton::mbLeft || !GetEnabled()) return;
    // A button already held down by its group keeps its exclusive look during the press.
    if (!FDown) {
        FState = TScSpeedButtonState::sbsDown;
        Invalidate();
    }
    // Marks a left press in progress. MouseMove, DoMouseUp and the repeat timer do nothing useful
    // without it.
    FDragging = true;
    FMenuTracking = true;
    try {
        // FMenuTracking is still set here, so DoMouseUp ends the press without a Click: opening
        // the menu replaces the click.
        if (CheckMenuDropDown(GetDropDownMenuPos(), false)) DoMouseUp(Button, X, Y);
        // A press made to close the menu, inside the button, is not a new press.
        TMsg msg{};
        if (PeekWindowMessage(msg, nullptr, 0, 0, 0) &&
            (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK)) {
            const TPoint p = LParamToPoint(msg.lParam);
            if (p.X >= 0 && p.X < GetClientWidth() && p.Y >= 0 && p.Y <= GetClientHeight())
                RemovePendingMessage(msg.hwnd, msg.message);
        }
    } catch (...) {
        // If the flag stayed set after an exception, the button would ignore every later press.
        FMenuTracking = false;
        throw;
    }
    FMenuTracking = false;
    if (FAllowTimer) {
        if (!FRepeatTimer) {
            FRepeatTimer = new TTimer(this);
            FRepeatTimer->OnTimer = [this](TObject*) { RepeatTimerExpired(); };
        }
        // Switching the timer off and on restarts its count. The first wait is InitPause;
        // RepeatTimerExpired then changes to RepeatInterval.
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetInterval(InitPause);
        FRepeatTimer->SetEnabled(true);
    }
}

// During a press, the button looks up when the mouse leaves it and down again when it returns,
// which shows whether a release would click. It repaints only when the state really changes.
void TScCustomSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    TScGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging) return;
    using S = TScSpeedButtonState;
    S state = S::sbsUp;
    if (FDown)
        state = S::sbsExclusive;
    else if (X >= 0 && X < GetClientWidth() && Y >= 0 && Y <= GetClientHeight())
        state = S::sbsDown;
    if (state != FState) {
        FState = state;
        Repaint();
    }
}

void TScCustomSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TScGraphicControl::MouseUp(Button, Shift, X, Y);
    DoMouseUp(Button, X, Y);
    // The pointer is tested after DoMouseUp, since a click handler may have turned AllowTimer off
    // and so deleted the timer.
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

// Ends a left press; it is called by MouseUp, and by MouseDown once a menu has been shown.
// Clearing FDragging first makes a second call for the same press do nothing.
void TScCustomSpeedButton::DoMouseUp(TMouseButton Button, int X, int Y) {
    if (Button != TMouseButton::mbLeft || !FDragging) return;
    FDragging = false;
    const bool inside = X >= 0 && X < GetClientWidth() && Y >= 0 && Y <= GetClientHeight();
    if (FGroupIndex == 0) {
        FState = TScSpeedButtonState::sbsUp;
        // The hover state is dropped here and taken up again by UpdateTracking below if the cursor
        // is still over the button.
        Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
        Invalidate();
    } else if (inside) {
        // In a group a release toggles the button, though SetDown refuses to raise the only button
        // down unless all may be up.
        SetDown(!FDown);
        if (FDown) Repaint();
    } else if (FDown) {
        FState = TScSpeedButtonState::sbsExclusive;
        Repaint();
    }
    // The click comes after the state change, so a handler reads the new Down value.
    if (inside && !FMenuTracking) Click();
    UpdateTracking();
}

void TScCustomSpeedButton::RepeatTimerExpired() {
    FRepeatTimer->SetInterval(RepeatInterval);
    // Clicks repeat only while the button looks pressed: dragging off it pauses them and coming
    // back resumes them, as the timer itself keeps running.
    if (FState == TScSpeedButtonState::sbsDown && FDragging) {
        try {
            Click();
        } catch (...) {
            // Stops the timer so that a failing handler is not called again at every interval.
            FRepeatTimer->SetEnabled(false);
            throw;
        }
    }
}

// Compares the real cursor position with FMouseInControl and sends the enter or leave message that
// is due. It serves changes that come without a mouse move, such as showing or enabling the button
// under a resting cursor.
void TScCustomSpeedButton::UpdateTracking() {
    bool over = false;
    if (GetEnabled() && GetParent() && IsActiveWindowInThread()) {
        TPoint p;
        GetCursorPos(p);
        over = GetParent()->ControlAtPos(GetParent()->ScreenToClient(p), true) == this;
    }
    if (over != FMouseInControl) Perform(over ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
}

void TScCustomSpeedButton::MouseEnter(TControl* Control) {
    // The flag pairs enter with leave. A second enter would save this button's own hint colour as
    // the application's.
    if (IsDesigning() || FMouseInControl || !GetEnabled()) return;
    const bool repaint = FHotTrack || (FFlat && GetEnabled());
    FMouseInControl = true;
    FSavedHintColor = Application->GetHintColor();
    Application->SetHintColor(HintColor);
    if (repaint) Repaint();
    TScGraphicControl::MouseEnter(Control);
}

void TScCustomSpeedButton::MouseLeave(TControl* Control) {
    if (!FMouseInControl || !GetEnabled() || IsDesigning()) return;
    // A flat button is not redrawn on leaving while a press is held; MouseMove repaints it if its
    // state changes.
    const bool repaint = FHotTrack || (FFlat && !FDragging);
    FMouseInControl = false;
    Application->SetHintColor(FSavedHintColor);
    if (repaint) Repaint();
    TScGraphicControl::MouseLeave(Control);
}

void TScCustomSpeedButton::VisibleChanged() {
    TScGraphicControl::VisibleChanged();
    if (GetVisible()) UpdateTracking();
}

void TScCustomSpeedButton::EnabledChanged() {
    TScGraphicControl::EnabledChanged();
    PreBuildGlyph();
    UpdateTracking();
    Repaint();
}

void TScCustomSpeedButton::TextChanged() {
    TScGraphicControl::TextChanged();
    Invalidate();
}

void TScCustomSpeedButton::HandleFontChanged() {
    TScGraphicControl::HandleFontChanged();
    UpdateTrackFont(FHotTrackFont, GetFont(), FHotTrackFontOptions);
    Invalidate();
}

void TScCustomSpeedButton::ParentColorChanged() {
    TScGraphicControl::ParentColorChanged();
    if (OnParentColorChange) OnParentColorChange(this);
}

bool TScCustomSpeedButton::HandleDialogChar(uint16_t Key, TShiftState Shift, const std::u16string& KeyText) {
    // The accelerator works only together with Alt, so typing the plain letter elsewhere in the
    // dialog does not click the button. True reports the key as used.
    if (IsCaptionAccelerator(Key, GetCaption()) && GetEnabled() && Shift.Contains(TShiftStateFlag::ssAlt)) {
        Click();
        return true;
    }
    return TScGraphicControl::HandleDialogChar(Key, Shift, KeyText);
}

void TScCustomSpeedButton::DispatchHandlers(TMessage& Message) {
    switch (Message.Msg) {
        case CM_SPEEDBUTTONPRESSED: {
            auto* sender = dynamic_cast<TScCustomSpeedButton*>(reinterpret_cast<TControl*>(Message.LParam));
            if (static_cast<int>(Message.WParam) != FGroupIndex || !GetParent() || !sender || sender == this) return;
            // Two buttons of a group are down, so this one gives way. The fields are set directly
            // because SetDown would refuse to raise it while FAllowAllUp is false.
            if (sender->FDown && FDown) {
                FDown = false;
                FState = TScSpeedButtonState::sbsUp;
                Repaint();
            }
            FAllowAllUp = sender->FAllowAllUp;
            return;
        }
        case WM_LBUTTONDBLCLK:
            if (FMenuTracking) return;
            TScGraphicControl::DispatchHandlers(Message);
            if (FDown) DblClick();
            return;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            TScGraphicControl::DispatchHandlers(Message);
            UpdateTracking();
            return;
        case CM_SYSCOLORCHANGE:
            // Rendered glyphs contain system colours such as clBtnFace, so they have to be made
            // again from the bitmap.
            FButtonGlyph->ReleaseGlyphs();
            Invalidate();
            return;
        default: TScGraphicControl::DispatchHandlers(Message);
    }
}

void TScCustomSpeedButton::Paint() {
    using S = TScSpeedButtonState;
    TCanvas* canvas = GetCanvas();
    // FState is brought in line with Enabled here. Disabling also cancels a press in progress, and
    // on enabling the state is rebuilt from FDown and the group.
    if (!GetEnabled()) {
        FState = S::sbsDisabled;
        FDragging = false;
    } else if (FState == S::sbsDisabled) {
        FState = (FDown && FGroupIndex != 0) ? S::sbsExclusive : S::sbsUp;
    }
    // A flat button without the mouse is painted as inactive, while FState keeps the real state
    // for the frame and the offset.
    const S paintState = (FFlat && !FMouseInControl && !IsDesigning()) ? S::sbsInactive : FState;
    TRect r = GetClientRect();
    if (!FTransparent) {
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->FillRect(r);
    }
    // A flat inactive button gets no frame unless it is held down. Its area is still reduced by 2
    // pixels, as much as a flat frame takes, so the content does not shift when the frame appears.
    if (paintState != S::sbsInactive || FState == S::sbsExclusive)
        DrawSpeedButtonFrame(canvas, r, FState == S::sbsDown || FState == S::sbsExclusive, FStyle, FFlat);
    else
        InflateRect(r, -2, -2);
    // A button held down is filled with a dither pattern. The area is widened by one pixel to
    // cover the gap that DrawSpeedButtonFrame leaves inside its frame.
    if (FState == S::sbsExclusive && !FTransparent && (!FFlat || paintState == S::sbsInactive)) {
        TBitmap pattern;
        pattern.SetImage(DitherPatternImage());
        canvas->GetBrush()->SetBitmap(&pattern);
        TRect inner = r;
        InflateRect(inner, 1, 1);
        canvas->FillRect(inner);
        // The pattern is a local bitmap, so the brush must let go of it before the block ends.
        canvas->GetBrush()->SetBitmap(nullptr);
    }
    const TPoint offset = (FState == S::sbsDown || FState == S::sbsExclusive) ? TPoint{1, 1} : TPoint{0, 0};
    // The disabled look always wins. Otherwise the inactive grey is used only with
    // FGrayedInactive; without it the glyph keeps its colours.
    const S drawState = (FGrayedInactive && FState != S::sbsDisabled) ? paintState : FState;
    canvas->SetFont(ShowsHot() ? FHotTrackFont : GetFont());
    DrawGlyphAndText(canvas, r, FMarkDropDown && FDropDownMenu, drawState, offset);
}

void TScCustomSpeedButton::WMPaint(TMessage& Message) {
    // A transparent button shows what lies beneath it, which an empty buffer would not contain, so
    // it paints directly. So does one with no target in WParam or no area.
    if (!FDoubleBuffered || FTransparent || !Message.WParam || GetWidth() <= 0 || GetHeight() <= 0) {
        TScGraphicControl::WMPaint(Message);
        return;
    }
    TBitmap buffer;
    buffer.SetSize(GetWidth(), GetHeight());
    // The inherited painting runs on a copy of the message aimed at the buffer, and the finished
    // picture then reaches the real target in one step.
    TMessage inner = Message;
    inner.WParam = reinterpret_cast<WPARAM>(buffer.GetCanvas()->GetHandle());
    TScGraphicControl::WMPaint(inner);
    reinterpret_cast<HDC>(Message.WParam)->drawImage(0, 0, buffer.Image());
}

// ---------------------------------------------------------------------------
// TScImageSpeedButton

TScImageSpeedButton::TScImageSpeedButton(TComponent* Owner) : TScCustomSpeedButton(Owner) {}

TScImageSpeedButton::~TScImageSpeedButton() {
    // The registered callback holds a pointer to this button, so it must not outlive it.
    if (FImages) FImages->UnRegisterChanges(this);
}

void TScImageSpeedButton::SetImages(TCustomImageList* Value) {
    // Both links to the old list are undone before the new one is stored, otherwise its changes
    // would still repaint this button. Clearing the list also resets the index.
    if (FImages) {
        FImages->UnRegisterChanges(this);
        FImages->RemoveFreeNotification(this);
    }
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(this, [this](TObject*) { Invalidate(); });
        FImages->FreeNotification(this);
    } else {
        FImageIndex = -1;
    }
    Invalidate();
}

void TScImageSpeedButton::SetImageIndex(int Value) {
    FImageIndex = Value;
    if (!ShowsHot()) Invalidate();
}

void TScImageSpeedButton::SetHotTrackImageIndex(int Value) {
    FHotTrackImageIndex = Value;
    if (ShowsHot()) Invalidate();
}

void TScImageSpeedButton::Notification(TComponent* Component, TOperation Operation) {
    TScCustomSpeedButton::Notification(Component, Operation);
    if (Operation == opRemove && Component == FImages) {
        FImages = nullptr;
        FImageIndex = -1;
    }
}

void TScImageSpeedButton::DrawGlyphAndText(TCanvas* Canvas, const TRect& Rect, bool DropArrow,
                                           TScSpeedButtonState DrawState, const TPoint& Offset) {
    // Without a hot-track index of its own, a hot button goes on showing the normal image.
    const int index = (ShowsHot() && FHotTrackImageIndex != -1) ? FHotTrackImageIndex : FImageIndex;
    TJvxButtonGlyph* glyph = GetButtonGlyph();
    const UINT flags = glyph->Alignment == taLeftJustify    ? DT_LEFT
                       : glyph->Alignment == taRightJustify ? DT_RIGHT
                                                            : DT_CENTER;
    glyph->DrawGlyphAndCaption(Canvas, Rect, Offset, GetCaption(), GetLayout(), GetMargin(), GetSpacing(), DropArrow,
                               DrawState, flags, FImages, index);
}

// With CheckDefaults set, the action fills in only what is still unset, that is no image list or
// an index of -1. Otherwise its values replace the button's.
void TScImageSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults) {
    TScCustomSpeedButton::ActionChange(Sender, CheckDefaults);
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action) return;
    TCustomActionList* list = action->GetActionList();
    if (list && (!CheckDefaults || !FImages)) {
        if (auto* images = dynamic_cast<TCustomImageList*>(list->Images)) SetImages(images);
    }
    if (!CheckDefaults || FImageIndex == -1) SetImageIndex(action->GetImageIndex());
}

TControlActionLink* TScImageSpeedButton::CreateActionLink() { return new TScImageSpeedButtonActionLink(this); }

TScImageSpeedButtonActionLink::TScImageSpeedButtonActionLink(TScImageSpeedButton* Client)
    : TControlActionLink(Client), FButton(Client) {}

// Remembers the action's Checked after each change, so that the next one can tell whether the
// button was following it. The first call has nothing to compare and only records the value.
void TScImageSpeedButtonActionLink::Change() {
    auto* action = dynamic_cast<TCustomAction*>(FAction);
    if (action && FKnown) {
        // Down follows Checked only while the two agreed before the change.
        const bool checkedLinked = FButton->GetGroupIndex() != 0 && FButton->GetAllowAllUp() && FButton->GetDown() == FChecked;
        if (checkedLinked) FButton->SetDown(action->GetChecked());
    }
    TControlActionLink::Change();
    if (action) {
        FChecked = action->GetChecked();
        FKnown = true;
    }
}
