/*
 * Connects a fill's own brush and options to its change reporting, and paints a rectangle from the
 * finished settings. Changes to the brush arrive through the handler hooked up in the constructor,
 * while Assign gathers its writes into one update. FillWithObject then picks a painting route by
 * the fill's style. It works directly on the canvas's brush and pen and may leave them changed, so
 * a caller that needs the old settings must keep them itself.
 */
#include "ThFillObject.h"

#include "controls/themed/ThGradientFill.h"
#include "controls/themed/ThGraphics.h"
#include "controls/themed/ThSysInfo.h"
#include "win/Windows.h"

TThFillObject::TThFillObject(TObject* owner) : TThShapeFill(owner), FBrush(std::make_unique<TBrush>()) {
    FBrush->OnChange = ChildHandler();
    // The first style is set inside an update that is closed with false, so that building the
    // object does not count as a change.
    BeginUpdate();
    SetStyle(TThFillStyle::sfNone);
    EndUpdate(false);
}

// Unhooks the handler first, because the brush is a member and is destroyed only after this body
// has run.
TThFillObject::~TThFillObject() { FBrush->OnChange = nullptr; }

void TThFillObject::SetOptions(TThFillOptions v) {
    if (v == FOptions) return;
    FOptions = v;
    Change();
}

void TThFillObject::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* src = dynamic_cast<const TThFillObject*>(source)) {
        // The setters below can each report a change; the surrounding update turns them into one
        // report at the end.
        BeginUpdate();
        FBrush->Assign(src->FBrush.get());
        FOptions = src->FOptions;
        GetBitmap()->Assign(src->GetBitmap());
        SetListBitmap(src->GetListBitmap());
        GetGradient()->Assign(src->GetGradient());
        SetStyle(src->GetStyle());
        SetTileMode(src->GetTileMode());
        EndUpdate(true);
        return;
    }
    TThShapeFill::Assign(source);
}

bool FillWithObject(TThFillObject* fill, TCanvas* canvas, const TRect& rect, TColor backColor) {
    if (!fill || !canvas) return false;
    TBrush* brush = canvas->GetBrush();
    auto fillBackground = [&] {
        // Without foFillInner the canvas keeps what it already shows around or instead of the
        // picture.
        if (!fill->GetOptions().Contains(TThFillOption::foFillInner)) return;
        brush->SetStyle(TBrushStyle::bsSolid);
        brush->SetColor(backColor);
        canvas->FillRect(rect);
    };
    switch (fill->GetStyle()) {
        case TThFillStyle::sfNone: return false;
        case TThFillStyle::sfBrushBitmap: {
            TBitmap* pattern = fill->GetBitmap();
            TBitmap corner;
            if (!pattern->GetEmpty() && !SysInfo().IsNTPlatform) {
                // Older systems take an 8 x 8 pattern only.
                corner.SetSize(8, 8);
                // Takes the top left corner of the pattern. The corner bitmap is declared outside
                // this block because the brush still needs it for the FillRect below.
                corner.GetCanvas()->CopyRect(Rect(0, 0, 8, 8), pattern->GetCanvas(), Rect(0, 0, 8, 8));
                pattern = &corner;
            }
            if (!pattern->GetEmpty()) brush->SetBitmap(pattern);
            canvas->FillRect(rect);
            // Takes the bitmap off the brush before corner goes out of scope.
            brush->SetBitmap(nullptr);
            return true;
        }
        case TThFillStyle::sfBrush:
            brush->Assign(fill->GetBrush());
            canvas->GetPen()->SetColor(backColor);
            // A brush that is not solid, such as a hatch, leaves gaps that GDI fills with the
            // device context's background colour. ColorToRGB comes first because GDI takes plain
            // RGB values, not system colour constants.
            if (brush->GetStyle() != TBrushStyle::bsSolid)
                SetBkColor(canvas->GetHandle(), COLORREF(ColorToRGB(backColor)));
            canvas->FillRect(rect);
            return true;
        case TThFillStyle::sfBitmap:
        case TThFillStyle::sfBitmapList: {
            TBitmap* picture = fill->GetStyle() == TThFillStyle::sfBitmap ? fill->GetBitmap() : fill->GetListBitmap();
            if (picture->GetEmpty()) {
                fillBackground();
                return false;
            }
            const uint16_t flags = fill->GetOptions().Contains(TThFillOption::foQuickDraw) ? 0 : dbPalette;
            TRect drawn;
            // Only tmNone and tmCenter paint the background first, since the picture may not reach
            // the edges there; stretching and tiling cover the rectangle.
            switch (fill->GetTileMode()) {
                case TThTileMode::tmNone: {
                    fillBackground();
                    TRect at = AlignRectIn(fill->GetAlignment(), Rect(0, 0, picture->GetWidth(), picture->GetHeight()),
                                           rect);
                    // Offsets move the picture after it is aligned: with offsets 5 and 3,
                    // (10,10)-(26,26) becomes (15,13)-(31,29).
                    OffsetRect(at, fill->GetOffsetX(), fill->GetOffsetY());
                    DrawBitmap(canvas, at, picture, drawn, clNone, flags);
                    break;
                }
                case TThTileMode::tmCenter:
                    fillBackground();
                    DrawBitmap(canvas, rect, picture, drawn, clNone, flags | dbCenter);
                    break;
                case TThTileMode::tmStretch: DrawBitmap(canvas, rect, picture, drawn, clNone, flags | dbStretch); break;
                case TThTileMode::tmTile: DrawBitmap(canvas, rect, picture, drawn, clNone, flags | dbTile); break;
            }
            return true;
        }
        case TThFillStyle::sfGradient: {
            TThGradient* g = fill->GetGradient();
            uint16_t flags = fill->GetOptions().Contains(TThFillOption::foGrUseBitmap) ? gfBuffered : 0;
            if (g->GetPaletteRealize()) flags |= gfPalette;
            GradientFill(canvas, rect, g->GetStyle(), 0, flags, g->GetPalette(), &g->GetColorList());
            return true;
        }
    }
    // Reached only by a style value that has no case above.
    return true;
}
