/*
 * Implements the picture cache, push button, separator and panel of a tool bar, a click-for-help
 * mode, and a check that keeps a dialog open while its text cannot be stored. A button passes its
 * caption and state to its TButtonGlyph, which builds a picture for a state when it is first asked
 * for and keeps it in an image list shared by glyphs of equal size. Any change to the source
 * picture releases those slots, and the next paint builds them again. Buttons of one group keep in
 * step through a message broadcast by their parent. The glyph cache and the two shared bitmaps are
 * counted globals, used without locking.
 */
#include "report/RP_Ctrls.h"

#include <algorithm>
#include <cctype>

#include <QColor>
#include <QImage>

#include "gui/Forms.h"
#include "report/RP_Lookup.h"
#include "report/RP_Stream.h"
#include "win/Windows.h"

namespace {

// TColor keeps red in the lowest byte while QRgb keeps it in the third, so the channels are
// swapped here: 0x0000FF becomes qRgb(255, 0, 0). ColorToRGB first turns system colours such as
// clBtnFace into real values.
QRgb Rgb(TColor color)
{
    const int32_t c = ColorToRGB(color);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromRgb(QRgb c)
{
    return static_cast<TColor>(RGB(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                                   static_cast<uint8_t>(qBlue(c))));
}

constexpr TColor clOliveKey = static_cast<TColor>(0x008080);   // red 128, green 128, blue 0

// One cache serves all TButtonGlyph objects. GlyphCount counts the live ones, so the last
// destructor can delete the cache.
TGlyphCache* GlyphCache = nullptr;
int GlyphCount = 0;

// Shared by every live speed button; made at the first paint.
int ButtonCount = 0;
TBitmap* PatternBitmap = nullptr;
TBitmap* OffscreenBitmap = nullptr;

void MakeSharedBitmaps()
{
    if (!PatternBitmap) {
        PatternBitmap = new TBitmap;
        PatternBitmap->SetSize(8, 8);
        QImage img(8, 8, QImage::Format_RGB32);
        // White and face pixels alternate like a chessboard, which reads as a lighter face colour
        // behind a latched button.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                img.setPixel(x, y, (x % 2) == (y % 2) ? qRgb(255, 255, 255) : Rgb(clBtnFace));
        PatternBitmap->SetImage(img);
    }
    if (!OffscreenBitmap) {
        OffscreenBitmap = new TBitmap;
        OffscreenBitmap->SetSize(100, 100);
    }
}

void FreeSharedBitmaps()
{
    delete PatternBitmap;
    PatternBitmap = nullptr;
    delete OffscreenBitmap;
    OffscreenBitmap = nullptr;
}

QImage Filled(int w, int h, TColor color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Rgb(color));
    return img;
}

// White where the picture has the key colour (those pixels are transparent).
QImage MaskOf(const QImage& source, TColor key)
{
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    QImage mask(img.size(), QImage::Format_RGB32);
    const QRgb k = Rgb(key) & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            mask.setPixel(x, y, (img.pixel(x, y) & 0xFFFFFF) == k ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return mask;
}

// Only the first single ampersand counts, and case is ignored. A doubled ampersand is a literal
// one and is skipped as a pair, so "Save && &Exit" answers to E. The bound i + 1 < size copes with
// an empty caption and ignores an ampersand at the very end.
bool HasAccel(const std::string& caption, char16_t key)
{
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') { ++i; continue; }
        return std::toupper(static_cast<unsigned char>(caption[i + 1])) == std::toupper(static_cast<int>(key));
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// TGlyphList / TGlyphCache

TGlyphList::TGlyphList(int width, int height) : TCustomImageList(nullptr)
{
    SetWidth(width);
    SetHeight(height);
}

// Hands out the lowest free slot, or appends a black placeholder when all are taken. Slots are
// never removed, so the indexes held by other glyphs stay valid: with 0, 1 and 2 in use, releasing
// 1 makes the next call return 1.
int TGlyphList::Allocate()
{
    for (size_t i = 0; i < FUsed.size(); ++i)
        if (!FUsed[i]) {
            FUsed[i] = true;
            return static_cast<int>(i);
        }
    TBitmap blank;
    blank.SetImage(Filled(GetWidth(), GetHeight(), clBlack));
    const int index = Add(&blank, nullptr);
    FUsed.resize(static_cast<size_t>(index) + 1, false);
    FUsed[static_cast<size_t>(index)] = true;
    return index;
}

// The slot is reserved first and then overwritten with picture and mask, so a reused slot keeps
// nothing of its former owner. FCount rises here and falls in Release, which is how ReturnList can
// tell that a list is idle.
int TGlyphList::AddMasked(TBitmap* image, TColor maskColor)
{
    const int index = Allocate();
    TBitmap mask;
    mask.SetImage(MaskOf(image->Image(), maskColor));
    Replace(index, image, &mask);
    ++FCount;
    return index;
}

void TGlyphList::Release(int index)
{
    // An index out of range or already free is ignored, so a double release cannot push FCount
    // below the true number of used slots.
    if (index < 0 || index >= static_cast<int>(FUsed.size()) || !FUsed[static_cast<size_t>(index)]) return;
    FUsed[static_cast<size_t>(index)] = false;
    --FCount;
}

TGlyphCache::~TGlyphCache()
{
    for (TGlyphList* l : FLists) delete l;
}

// Lists are shared by exact size, newest searched first. The cache owns them; a glyph only borrows
// the pointer until it calls ReturnList.
TGlyphList* TGlyphCache::GetList(int width, int height)
{
    for (auto it = FLists.rbegin(); it != FLists.rend(); ++it)
        if ((*it)->GetWidth() == width && (*it)->GetHeight() == height) return *it;
    auto* list = new TGlyphList(width, height);
    FLists.push_back(list);
    return list;
}

void TGlyphCache::ReturnList(TGlyphList* list)
{
    // A list that still holds another glyph's pictures stays. An idle one is deleted, so the
    // caller must drop its pointer after this call.
    if (!list || list->GetUsedCount() != 0) return;
    FLists.erase(std::remove(FLists.begin(), FLists.end(), list), FLists.end());
    delete list;
}

// ---------------------------------------------------------------------------
// TButtonGlyph

TButtonGlyph::TButtonGlyph() : FOriginal(new TBitmap), FTransparentColor(clOliveKey)
{
    // Editing the bitmap in place must also discard the cached pictures, so its change event leads
    // to GlyphChanged.
    FOriginal->OnChange = [this](TObject*) { GlyphChanged(); };
    if (!GlyphCache) GlyphCache = new TGlyphCache;
    ++GlyphCount;
}

TButtonGlyph::~TButtonGlyph()
{
    // Slots go back before the count is tested, since the cache can be Empty only after this
    // glyph's list has been returned.
    Invalidate();
    delete FOriginal;
    if (--GlyphCount == 0 && GlyphCache && GlyphCache->Empty()) {
        delete GlyphCache;
        GlyphCache = nullptr;
    }
}

// Forgets every built picture. The slots are released before the list is returned, because
// ReturnList deletes only a list with no used slots, and FGlyphList is then cleared because it may
// point to a deleted list. Call it before anything that changes the size or content of a
// sub-picture.
void TButtonGlyph::Invalidate()
{
    for (int& index : FIndexs) {
        if (index != -1 && FGlyphList) FGlyphList->Release(index);
        index = -1;
    }
    if (FGlyphList && GlyphCache) GlyphCache->ReturnList(FGlyphList);
    FGlyphList = nullptr;
}

void TButtonGlyph::GlyphChanged()
{
    // An empty bitmap has no pixel to take the colour from, so the previous transparent colour is
    // kept.
    if (FOriginal->GetHeight() > 0) FTransparentColor = FOriginal->GetTransparentColor();
    Invalidate();
    if (OnChange) OnChange(this);
}

void TButtonGlyph::SetGlyph(TBitmap* value)
{
    Invalidate();
    TNotifyEvent saved = FOriginal->OnChange;
    // The bitmap's own event is silenced during the assignment. Otherwise GlyphChanged would run
    // as well and OnChange would fire before FNumGlyphs is brought up to date.
    FOriginal->OnChange = nullptr;
    if (value)
        FOriginal->Assign(value);
    else
        FOriginal->SetSize(0, 0);
    FOriginal->OnChange = saved;
    const int w = FOriginal->GetWidth(), h = FOriginal->GetHeight();
    if (h > 0) {
        FTransparentColor = FOriginal->GetTransparentColor();
        // A strip of square pictures gives its own count: 64 by 16 means four. Five or more, as in
        // 80 by 16, is taken as one wide picture. A width that is not a multiple of the height
        // leaves the count as it was.
        if (w % h == 0) FNumGlyphs = w / h < 5 ? w / h : 1;
    }
    if (OnChange) OnChange(this);
}

void TButtonGlyph::SetNumGlyphs(int value)
{
    if (value == 0 || value == FNumGlyphs) return;
    // The count sets the width of each sub-picture, so pictures cut with the old count cannot be
    // kept.
    Invalidate();
    FNumGlyphs = std::min(value, 4);
    if (OnChange) OnChange(this);
}

// Returns the list index of the picture for a state, building it on first use, or -1 when there is
// no source picture. The steps are: cut the sub-picture out of the strip, recolour it if the state
// needs that, then store it with a mask.
int TButtonGlyph::BuildImage(TrpButtonState state)
{
    if (FIndexs[state] != -1) return FIndexs[state];
    if (FOriginal->GetEmpty() || FOriginal->GetWidth() == 0) return -1;
    const int iw = FOriginal->GetWidth() / FNumGlyphs, ih = FOriginal->GetHeight();
    if (iw == 0) return -1;
    // The list is fetched once and kept for all states. Its size stays right because changes to
    // the bitmap or the count go through Invalidate, which clears FGlyphList.
    if (!FGlyphList) FGlyphList = GlyphCache->GetList(iw, ih);

    // The state's numeric value selects the sub-picture, and the first one stands in when the
    // strip is too short. The grey state has no picture of its own and is always computed from the
    // first.
    int sub = state < FNumGlyphs ? state : 0;
    if (state == bsDown && FNumGlyphs < 3) sub = 0;
    if (state == bsGrey) sub = 0;
    const QImage strip = FOriginal->Image().convertToFormat(QImage::Format_RGB32);
    QImage src = strip.copy(sub * iw, 0, iw, ih);
    const QRgb face = Rgb(clBtnFace), key = Rgb(FTransparentColor) & 0xFFFFFF;
    const QRgb hilite = Rgb(clBtnHighlight), shadow = Rgb(clBtnShadow);
    QImage out = Filled(iw, ih, clBtnFace);
    TColor mask = FTransparentColor;

    if (state == bsDisabled && FNumGlyphs < 2) {
        // An embossed silhouette: every pixel that is not the transparent
        // colour (or a light background) is part of the shape.
        auto solid = [&](int x, int y) {
            const QRgb c = src.pixel(x, y) & 0xFFFFFF;
            return c != key && c != (face & 0xFFFFFF) && qGray(c) < 192;
        };
        // The highlight copy, one pixel right and down, is drawn before the shadow copy. In the
        // other order it would cover parts of the shape.
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x)
                if (solid(x, y) && x + 1 < iw && y + 1 < ih) out.setPixel(x + 1, y + 1, hilite);
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x)
                if (solid(x, y)) out.setPixel(x, y, shadow);
        // The transparent colour was not copied into the new picture, whose background is the face
        // colour, so the mask colour must be taken from the result instead.
        mask = clDefault;
    } else if (state == bsDisabled) {
        // The strip brings its own disabled picture. Only white, mid grey and the transparent
        // colour are mapped, to the current highlight, shadow and face colours, so it follows the
        // system scheme.
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x) {
                const QRgb c = src.pixel(x, y) & 0xFFFFFF;
                QRgb r = src.pixel(x, y);
                if (c == 0xFFFFFF) r = hilite;
                else if (c == 0x808080) r = shadow;
                else if (c == key) r = face;
                out.setPixel(x, y, r);
            }
        mask = clDefault;
    } else if (state == bsGrey) {
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x) {
                const QRgb c = src.pixel(x, y);
                if ((c & 0xFFFFFF) == key || (c & 0xFFFFFF) == (face & 0xFFFFFF)) {
                    out.setPixel(x, y, face);
                    continue;
                }
                // Weighted brightness in integers. The weights add up to 256, so shifting by 8
                // keeps the range: white stays 255 and pure red becomes 19635 >> 8 = 76.
                const int l = (77 * qRed(c) + 150 * qGreen(c) + 29 * qBlue(c)) >> 8;
                out.setPixel(x, y, qRgb(l, l, l));
            }
        // Background pixels were written as the face colour above, so that is now the colour to
        // mask out.
        mask = clBtnFace;
    } else {
        out = src;
    }
    TBitmap tmp;
    tmp.SetImage(out);
    // The default mask colour is the picture's bottom-left pixel.
    if (mask == clDefault) mask = FromRgb(out.pixel(0, ih - 1));
    FIndexs[state] = FGlyphList->AddMasked(&tmp, mask);
    return FIndexs[state];
}

QImage TButtonGlyph::StateImage(TrpButtonState state)
{
    const int index = BuildImage(state);
    // A null QImage tells the caller that there is no picture to show.
    return index < 0 ? QImage() : FGlyphList->Image(index);
}

void TButtonGlyph::DrawImage(TCanvas* canvas, int x, int y, TrpButtonState state, bool transparent)
{
    const int index = BuildImage(state);
    if (index < 0) return;
    // The list draws with its mask, so the masked pixels show whatever is beneath. An opaque
    // drawing therefore needs the cell filled with the face colour first.
    if (!transparent) {
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->FillRect(Bounds(x, y, FGlyphList->GetWidth(), FGlyphList->GetHeight()));
    }
    FGlyphList->Draw(canvas, x, y, index, true);
}

void TButtonGlyph::CalcLayout(TCanvas* canvas, const TRect& client, const std::string& caption,
                              TButtonLayout layout, int margin, int spacing, TPoint& glyphPos,
                              TRect& textBounds)
{
    const int cw = client.Width(), ch = client.Height();
    int gw = 0, gh = 0;
    // Without a picture both glyph sizes stay 0, so the caption is laid out alone. The width is
    // that of one sub-picture, not of the whole strip.
    if (!FOriginal->GetEmpty() && FOriginal->GetWidth() > 0) {
        gw = FOriginal->GetWidth() / FNumGlyphs;
        gh = FOriginal->GetHeight();
    }
    int tw = 0, th = 0;
    if (!caption.empty()) {
        // DT_CALCRECT only measures: it changes r to the size of the text and draws nothing.
        TRect r{0, 0, cw, 0};
        DrawText(canvas->GetHandle(), caption, r, DT_CALCRECT | DT_CENTER | DT_SINGLELINE);
        tw = r.Width();
        th = r.Height();
    }
    TPoint gp, tp;
    const bool horz = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    // The axis across the layout is simply centred here. The switch below sets the other axis from
    // margin and spacing.
    if (horz) {
        gp.Y = (ch - gh + 1) / 2;
        tp.Y = (ch - th + 1) / 2;
    } else {
        gp.X = (cw - gw + 1) / 2;
        tp.X = (cw - tw + 1) / 2;
    }
    // The gap matters only between two things. Setting it to 0 also removes a -1, so a lone
    // 16-pixel glyph in a width of 22 is centred at (22 - 16 + 1) / 2 = 3.
    if (caption.empty() || gw == 0) spacing = 0;
    const int length = horz ? cw : ch;
    const int glen = horz ? gw : gh, tlen = horz ? tw : th;
    // A value of -1 means "work it out". With length 60, glyph 16 and text 20: both at -1 give
    // margin and spacing (60 - 36) / 3 = 8; spacing 4 gives margin (60 - 40 + 1) / 2 = 10; margin
    // 4 gives spacing (60 - 4 - 36) / 2 = 10.
    if (margin == -1) {
        if (spacing == -1) {
            spacing = (length - (glen + tlen)) / 3;
            margin = spacing;
        } else {
            margin = (length - (glen + spacing + tlen) + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = (length - margin - glen - tlen) / 2;
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft: gp.X = margin; tp.X = margin + gw + spacing; break;
    case TButtonLayout::blGlyphRight: gp.X = cw - margin - gw; tp.X = gp.X - spacing - tw; break;
    case TButtonLayout::blGlyphTop: gp.Y = margin; tp.Y = margin + gh + spacing; break;
    case TButtonLayout::blGlyphBottom: gp.Y = ch - margin - gh; tp.Y = gp.Y - spacing - th; break;
    }
    // Everything so far was relative to the client rectangle. Its origin is added last, so a
    // shifted rectangle moves glyph and text together, which Paint uses for the pressed look.
    glyphPos = TPoint{gp.X + client.Left, gp.Y + client.Top};
    textBounds = Bounds(tp.X + client.Left, tp.Y + client.Top, tw, th);
}

TRect TButtonGlyph::Draw(TCanvas* canvas, const TRect& client, TrpButtonState state, bool transparent,
                         const std::string& caption, TButtonLayout layout, int margin, int spacing)
{
    TPoint gp;
    TRect tr;
    CalcLayout(canvas, client, caption, layout, margin, spacing, gp, tr);
    DrawImage(canvas, gp.X, gp.Y, state, transparent);
    if (!caption.empty()) {
        // A clear brush keeps the text from painting a box over the face or the latch pattern.
        canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
        if (state == bsDisabled) {
            // The disabled caption is drawn twice, white one pixel right and down and then grey on
            // top, to match the embossed glyph.
            TRect r = tr;
            OffsetRect(r, 1, 1);
            canvas->GetFont()->SetColor(clWhite);
            DrawText(canvas->GetHandle(), caption, r, 0);
            r = tr;
            canvas->GetFont()->SetColor(static_cast<TColor>(RGB(128, 128, 128)));
            DrawText(canvas->GetHandle(), caption, r, 0);
        } else {
            TRect r = tr;
            DrawText(canvas->GetHandle(), caption, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    return tr;
}

// ---------------------------------------------------------------------------
// TrpSpeedButton

TrpSpeedButton::TrpSpeedButton(TComponent* owner) : TGraphicControl(owner), FGlyph(new TButtonGlyph)
{
    SetBounds(0, 0, 22, 22);
    ControlStyle = TControlStyle{TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csOpaque,
                                 TControlStyleFlag::csDoubleClicks};
    SetParentFont(true);
    FGlyph->OnChange = [this](TObject* s) { GlyphChanged(s); };
    ++ButtonCount;
}

TrpSpeedButton::~TrpSpeedButton()
{
    delete FGlyph;
    if (--ButtonCount == 0) FreeSharedBitmaps();
}

void TrpSpeedButton::GlyphChanged(TObject*)
{
    Invalidate();
}

void TrpSpeedButton::SetGlyph(TBitmap* value)
{
    FGlyph->SetGlyph(value);
    Invalidate();
}

void TrpSpeedButton::SetNumGlyphs(int value)
{
    if (value < 0) return;
    FGlyph->SetNumGlyphs(std::min(value, 4));
    Invalidate();
}

void TrpSpeedButton::SetFlat(bool value)
{
    if (value == FFlat) return;
    FFlat = value;
    Invalidate();
}

void TrpSpeedButton::SetGrayedInactive(bool value)
{
    if (value == FGrayedInactive) return;
    FGrayedInactive = value;
    Invalidate();
}

void TrpSpeedButton::SetLayout(TButtonLayout value)
{
    if (value == FLayout) return;
    FLayout = value;
    Invalidate();
}

void TrpSpeedButton::SetMargin(int32_t value)
{
    // -1 is the lowest valid margin and asks CalcLayout to work it out.
    if (value == FMargin || value < -1) return;
    FMargin = value;
    Invalidate();
}

void TrpSpeedButton::SetSpacing(int32_t value)
{
    if (value == FSpacing) return;
    FSpacing = value;
    Invalidate();
}

void TrpSpeedButton::SetAllowAllUp(bool value)
{
    if (value == FAllowAllUp) return;
    FAllowAllUp = value;
    // The whole group must agree on this setting, so it is broadcast even when no button changes
    // its state.
    UpdateExclusive();
}

void TrpSpeedButton::SetGroupIndex(int32_t value)
{
    if (value == FGroupIndex) return;
    FGroupIndex = value;
    UpdateExclusive();
}

void TrpSpeedButton::SetDown(bool value)
{
    // A button outside any group cannot stay down. Within a group, a button that is down refuses
    // to be raised here unless FAllowAllUp is set; it then comes up only when another member goes
    // down.
    if (FGroupIndex == 0) value = false;
    if (value == FDown) return;
    if (FDown && !FAllowAllUp) return;
    FDown = value;
    FState = value ? bsExclusive : bsUp;
    Invalidate();
    // The broadcast comes after FDown is set, because the receivers ask the sender's GetDown
    // before they release themselves.
    if (value) UpdateExclusive();
}

// Tells the siblings through the parent, with the group in WParam and this button in LParam. Group
// 0 means no group, and without a parent there is nobody to tell.
void TrpSpeedButton::UpdateExclusive()
{
    if (FGroupIndex == 0 || !GetParent()) return;
    TMessage msg{CM_BUTTONPRESSED, static_cast<WPARAM>(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
    GetParent()->Broadcast(msg);
}

void TrpSpeedButton::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_BUTTONPRESSED:
        if (static_cast<int32_t>(message.WParam) == FGroupIndex) {
            auto* sender = reinterpret_cast<TrpSpeedButton*>(message.LParam);
            // The sender gets its own broadcast too and must not release itself. The other members
            // change their fields directly instead of calling SetDown or SetAllowAllUp, which
            // avoids the FAllowAllUp refusal and further broadcasts.
            if (sender != this) {
                if (sender->GetDown() && FDown) {
                    FDown = false;
                    FState = bsUp;
                    Invalidate();
                }
                FAllowAllUp = sender->GetAllowAllUp();
            }
        }
        return;
    case CM_DIALOGCHAR:
        if (GetEnabled() && GetVisible() && HasAccel(GetCaption(), static_cast<char16_t>(message.WParam))) {
            Click();
            // Marks the key as handled after the click.
            message.Result = 1;
            return;
        }
        break;
    case CM_SYSCOLORCHANGE:
        Invalidate();
        break;
    case WM_LBUTTONDBLCLK:
        // The inherited handling runs first, so FDown is tested as the second press left it.
        // OnDblClick is raised only for a latched button.
        TGraphicControl::Dispatch(message);
        if (FDown && OnDblClick) OnDblClick(this);
        return;
    default:
        break;
    }
    TGraphicControl::Dispatch(message);
}

bool TrpSpeedButton::Inside(int x, int y) const
{
    return x >= 0 && x < GetClientWidth() && y >= 0 && y <= GetClientHeight();
}

void TrpSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button == TMouseButton::mbLeft && GetEnabled()) {
        if (!FDown) {
            FState = bsDown;
            Invalidate();
        }
        // Set for a latched button too, although its look does not change, because MouseUp acts
        // only when a press began here.
        FDragging = true;
    }
}

void TrpSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!FDragging) return;
    // While the button is held, a latched one keeps its latched look. Any other looks pressed only
    // while the pointer is over it, which shows that letting go outside cancels the click.
    TrpButtonState newState = bsUp;
    if (FDown)
        newState = bsExclusive;
    else if (Inside(x, y))
        newState = bsDown;
    if (newState != FState) {
        FState = newState;
        Invalidate();
    }
}

void TrpSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!FDragging) return;
    FDragging = false;
    const bool inside = Inside(x, y);
    if (FGroupIndex == 0) {
        FState = bsUp;
        FMouseInside = false;
        Invalidate();
    } else if (inside) {
        // SetDown may refuse, as for the latched button of a group that must keep one down. FState
        // then still holds the latched look, since MouseDown left it alone.
        SetDown(!FDown);
    } else {
        if (FDown) FState = bsExclusive;
        Invalidate();
    }
    UpdateTracking();
    Invalidate();
    // Click comes last so that its handler sees the final FDown and hover state.
    if (inside) Click();
}

// Finds the hover state from the real cursor position, for moments when no enter or leave message
// can be relied on, such as after a press or a change of Enabled. Asking the parent which control
// lies there also gives false when another control covers the button.
void TrpSpeedButton::UpdateTracking()
{
    if (!FFlat) return;
    bool inside = false;
    if (GetEnabled() && GetParent() && IsShowing()) {
        TPoint p;
        GetCursorPos(p);
        const TPoint local = GetParent()->ScreenToClient(p);
        inside = GetParent()->ControlAtPos(local, true) == this;
    }
    FMouseInside = inside;
}

void TrpSpeedButton::CMMouseEnter(TMessage& message)
{
    TGraphicControl::CMMouseEnter(message);
    // The hover events belong to flat, enabled buttons. The FMouseInside test keeps OnMouseEnter
    // from firing twice for one visit, and the handler runs before the flag changes.
    if (FFlat && !FMouseInside && GetEnabled()) {
        if (OnMouseEnter) OnMouseEnter(this);
        FMouseInside = true;
        Invalidate();
    }
}

void TrpSpeedButton::CMMouseLeave(TMessage& message)
{
    TGraphicControl::CMMouseLeave(message);
    if (FFlat && FMouseInside && GetEnabled()) {
        if (OnMouseLeave) OnMouseLeave(this);
        FMouseInside = false;
        Invalidate();
    }
}

void TrpSpeedButton::CMEnabledChanged(TMessage& message)
{
    TGraphicControl::CMEnabledChanged(message);
    // Builds the picture for the new state ahead of the repaint. The index is not needed, as
    // BuildImage remembers it.
    FGlyph->BuildImage(GetEnabled() ? bsUp : bsDisabled);
    UpdateTracking();
    Invalidate();
}

void TrpSpeedButton::CMTextChanged(TMessage& message)
{
    TGraphicControl::CMTextChanged(message);
    Invalidate();
}

void TrpSpeedButton::CMFontChanged(TMessage& message)
{
    TGraphicControl::CMFontChanged(message);
    Invalidate();
}

void TrpSpeedButton::Loaded()
{
    TGraphicControl::Loaded();
    FGlyph->BuildImage(GetEnabled() ? bsGrey : bsDisabled);
}

void TrpSpeedButton::DrawGlyph(TCanvas* canvas, int x, int y, bool enabled)
{
    FGlyph->DrawImage(canvas, x, y, enabled ? bsUp : bsDisabled, false);
}

void TrpSpeedButton::Paint()
{
    MakeSharedBitmaps();
    // FState is replaced below by the state to show (grey, disabled or enabled again) and put back
    // at the end, so painting does not alter the logical state. Any early return added here would
    // have to restore it.
    const TrpButtonState remembered = FState;
    const bool designing = ComponentState().Contains(TComponentStateFlag::csDesigning);
    if (FGrayedInactive && GetEnabled() && FFlat && !FMouseInside && !designing) FState = bsGrey;
    if (!GetEnabled() && !designing) {
        FState = bsDisabled;
        FDragging = false;
        FWasDisabled = true;
    } else if (FWasDisabled && GetEnabled()) {
        FWasDisabled = false;
        // For the first paint after the button is enabled again, the look comes from FDown rather
        // than from an FState left over from before, except that a grey look chosen above is kept.
        FState = (FDown && FGroupIndex != 0) ? bsExclusive : (FState == bsGrey ? bsGrey : bsUp);
    }

    const int w = GetWidth(), h = GetHeight();
    // 100 is the size MakeSharedBitmaps gives the shared bitmap. Smaller buttons are composed
    // there and copied in one step, which avoids flicker; larger ones draw straight to their own
    // canvas.
    FPaintedOffscreen = w <= 100 && h <= 100;
    TCanvas* canvas = FPaintedOffscreen ? OffscreenBitmap->GetCanvas() : GetCanvas();
    canvas->SetFont(GetFont());
    TRect paintRect{0, 0, w, h};
    TRect content = paintRect;
    if (FFlat) {
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->FillRect(paintRect);
        if (FState == bsDown) OffsetRect(content, 1, 1);
    } else {
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->FillRect(paintRect);
        TRect r = paintRect;
        const bool sunken = FState == bsDown || FState == bsExclusive;
        Frame3D(canvas, r, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnHighlight : clBtnShadow, 1);
        content = r;
        // A sunken button moves its content one pixel right and down, which gives the impression
        // of being pushed in.
        if (sunken) OffsetRect(content, 1, 1);
    }

    bool latched;
    // A flat button loses the pattern while the pointer is over it. The remembered state is needed
    // because a latched button may be showing grey at this moment.
    if (FFlat)
        latched = GetEnabled() && !FMouseInside &&
                  (FState == bsExclusive || (remembered == bsExclusive && FState == bsGrey));
    else
        latched = FState == bsExclusive;
    if (latched) {
        canvas->GetBrush()->SetBitmap(PatternBitmap);
        canvas->FillRect(content);
        // The brush must let go of the pattern, since it belongs to the shared canvas and the
        // pattern outlives this paint.
        canvas->GetBrush()->SetBitmap(nullptr);
    }
    // A transparent glyph lets the pattern show through; on a flat button the face has already
    // been filled.
    FGlyph->Draw(canvas, content, FState, latched || FFlat, GetCaption(), FLayout, FMargin, FSpacing);

    if (FFlat && GetEnabled() && (FMouseInside || FState == bsExclusive || remembered == bsExclusive)) {
        TRect r = paintRect;
        // The frame follows the remembered state, so a latched button that is shown grey still
        // gets its sunken edge.
        const bool sunken = remembered == bsDown || remembered == bsExclusive;
        Frame3D(canvas, r, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnHighlight : clBtnShadow, 1);
    }
    if (FPaintedOffscreen) GetCanvas()->CopyRect(paintRect, canvas, paintRect);
    // At design time an idle flat button would be invisible, so it gets a raised frame. This goes
    // to the real canvas, after the copy that would otherwise cover it.
    if (designing && FFlat && FState == bsUp) {
        TRect r = paintRect;
        Frame3D(GetCanvas(), r, clBtnHighlight, clBtnShadow, 1);
    }
    FPaintedState = FState;
    FState = remembered;
}

// ---------------------------------------------------------------------------
// Tool-bar items

void rpDockAlignFor(TControl* item, TWinControl* parent)
{
    // The side on which the parent's own parent is docked decides the direction: items stack from
    // the top in a left or right dock and run from the left otherwise. Without a grandparent the
    // item keeps its alignment.
    if (!parent || !parent->GetParent()) return;
    const TAlign a = parent->GetParent()->GetAlign();
    item->SetAlign(a == TAlign::alLeft || a == TAlign::alRight ? TAlign::alTop : TAlign::alLeft);
}

TrpTBButton::TrpTBButton(TComponent* owner) : TrpSpeedButton(owner)
{
    SetAlign(TAlign::alLeft);
    SetFlat(true);
}

void TrpTBButton::SetParent(TWinControl* parent)
{
    TrpSpeedButton::SetParent(parent);
    // The inherited call has already attached the control. Alignment is skipped when the parent is
    // being cleared or the control is being destroyed.
    if (parent && !ComponentState().Contains(TComponentStateFlag::csDestroying)) rpDockAlignFor(this, parent);
}

TrpTBSeparator::TrpTBSeparator(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 8, 8);
    SetAlign(TAlign::alLeft);
}

void TrpTBSeparator::SetDrawBevel(bool value)
{
    if (value == FDrawBevel) return;
    FDrawBevel = value;
    Invalidate();
}

void TrpTBSeparator::SetParent(TWinControl* parent)
{
    TGraphicControl::SetParent(parent);
    if (parent && !ComponentState().Contains(TComponentStateFlag::csDestroying)) rpDockAlignFor(this, parent);
}

void TrpTBSeparator::Paint()
{
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetColor(clBtnFace);
    c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(GetClientRect());
    if (!FDrawBevel) return;
    // An etched line across the middle, along the bar's direction.
    const bool vertical = GetAlign() != TAlign::alTop && GetAlign() != TAlign::alBottom;
    if (vertical) {
        // Two adjacent lines, dark then light, give the etched look. A width of 8 puts them at x =
        // 3 and 4, and both stop one pixel short of the ends.
        const int x = GetWidth() / 2 - 1;
        c->GetPen()->SetColor(clBtnShadow);
        c->MoveTo(x, 1);
        c->LineTo(x, GetHeight() - 1);
        c->GetPen()->SetColor(clBtnHighlight);
        c->MoveTo(x + 1, 1);
        c->LineTo(x + 1, GetHeight() - 1);
    } else {
        const int y = GetHeight() / 2 - 1;
        c->GetPen()->SetColor(clBtnShadow);
        c->MoveTo(1, y);
        c->LineTo(GetWidth() - 1, y);
        c->GetPen()->SetColor(clBtnHighlight);
        c->MoveTo(1, y + 1);
        c->LineTo(GetWidth() - 1, y + 1);
    }
}

TrpTBPanel::TrpTBPanel(TComponent* owner) : TPanel(owner)
{
    SetBounds(0, 0, 8, 8);
    SetAlign(TAlign::alLeft);
}

void TrpTBPanel::SetParent(TWinControl* parent)
{
    TPanel::SetParent(parent);
    if (parent && !ComponentState().Contains(TComponentStateFlag::csDestroying)) rpDockAlignFor(this, parent);
}

// ---------------------------------------------------------------------------
// The help tool

void TrpHelpTool::Start()
{
    FActive = true;
    Screen->SetCursor(crHelp);
    // With the capture held, the next click reaches this window even when it falls on another
    // control.
    SetCapture(FWindow->GetHandle());
}

void TrpHelpTool::End()
{
    if (!FActive) return;
    // The flag is cleared before the capture is released, because ReleaseCapture sends
    // WM_CAPTURECHANGED, which calls End again through WindowMessage. The second call then returns
    // at once and OnEnd fires only once.
    FActive = false;
    Screen->SetCursor(crDefault);
    if (GetCapture() == FWindow->GetHandle()) ReleaseCapture();
    if (OnEnd) OnEnd();
}

bool TrpHelpTool::MouseDown(int x, int y)
{
    if (!FActive) return false;
    // The mode ends before help opens, so cursor and capture are back to normal by then. The click
    // is used up even when it hits nothing, and a click on FButton only ends the mode.
    End();
    TControl* control = rpFindControlAt(FWindow, {x, y});
    if (control && control != FButton)
        Application->HelpCommand(HELP_CONTEXTPOPUP, ContextOf ? ContextOf(control) : control->Tag);
    return true;
}

void TrpHelpTool::WindowMessage(const TMessage& message)
{
    // Losing the capture for any reason, such as another window taking it, ends the mode, since
    // further clicks might not arrive.
    if (message.Msg == WM_CAPTURECHANGED) End();
}

void rpRefuseUnstorableText(TForm* form, const char* what, TCustomEdit* edit)
{
    // This replaces any OnCloseQuery handler already set on the form. The lambda keeps the bare
    // pointers form, what and edit, so all three must stay valid as long as the form can be
    // closed; a string literal suits what.
    form->OnCloseQuery = [form, what, edit](TObject*, bool& canClose) {
        // Only closing with OK is checked, so the user can always cancel out of a dialog with
        // unsuitable text.
        if (form->GetModalResult() != mrOk) return;
        const std::string fault = rpStoredTextFault(what, edit->GetText());
        if (fault.empty()) return;
        canClose = false;
        if (Application) Application->MessageBox(fault, "Error", MB_OK | MB_ICONSTOP);
    };
}
