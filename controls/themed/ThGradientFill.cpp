/*
 * Paints a list of colour steps into a rectangle as bands or as shapes growing from a corner or
 * the centre. GradientFill picks the start rectangle for the style, and PaintSteps enlarges it
 * step by step, either in an off-screen bitmap or straight on the canvas. StartRect and PaintSteps
 * must agree on each style, because some start rectangles make sense only with the edge that
 * PaintSteps moves.
 */
#include "ThGradientFill.h"

#include <cmath>

#include "controls/themed/ThGraphics.h"
#include "controls/themed/ThUtils.h"
#include "win/Windows.h"

namespace {

void PaintSteps(TCanvas* c, const TRect& r, TThGradientStyle style, int w, int h, bool palette,
                const TThColorSteps& colors) {
    using S = TThGradientStyle;
    const int n = static_cast<int>(colors.size());
    c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    c->GetPen()->SetStyle(TPenStyle::psClear);
    auto colour = [&](int i) {
        const int32_t rgb = colors[size_t(i)];
        // The palette form sets a bit above the three colour bytes, which stay as they are.
        c->GetBrush()->SetColor(palette ? (rgb | 0x02000000) : rgb);
    };
    if (style == S::gstHorizontal) {
        for (int i = 0; i < n; ++i) {
            colour(i);
            // Each band ends where the next begins, both computed by the same formula, so rounding
            // leaves no gaps: with w 100 and n 16 the first band ends at 6 and the second starts
            // there.
            c->FillRect(Rect(r.Left + ThMulDiv(i, w, n), r.Top, r.Left + ThMulDiv(i + 1, w, n), r.Bottom));
        }
        return;
    }
    // Runs from the last colour to the first because most shapes overlap: the largest is painted
    // first and smaller ones cover its middle. With w 200 and n 4, the square spans 0 to 202 at
    // first and 75 to 127 at the end.
    for (int i = n - 1; i >= 0; --i) {
        const int k = i + 1;
        const int cw = ThMulDiv(k, w, n), ch = ThMulDiv(k, h, n);
        colour(i);
        switch (style) {
            case S::gstVertical:
                c->FillRect(Rect(r.Left, r.Top + ThMulDiv(i, h, n), r.Right, r.Top + ThMulDiv(k, h, n)));
                break;
            case S::gstSquare:
                c->Rectangle(r.Left - cw / 2, r.Top - ch / 2, r.Left + cw / 2 + 2, r.Top + ch / 2 + 2);
                break;
            case S::gstElliptic: {
                // Dividing by 1.4 instead of 2 makes the largest ellipse reach past the corners: w
                // 100 gives a half width of 71, not 50.
                const int a = int(std::lround(cw / 1.4)), b = int(std::lround(ch / 1.4));
                c->Ellipse(r.Left - a, r.Top - b, r.Left + a, r.Top + b);
                break;
            }
            case S::gstTopLeft: c->Rectangle(r.Left, r.Top, r.Right + cw, r.Bottom + ch); break;
            case S::gstTopRight: c->Rectangle(r.Left - cw, r.Top + ch, r.Right, r.Bottom); break;
            case S::gstBottomLeft: c->Rectangle(r.Left + cw, r.Top - ch, r.Right, r.Bottom); break;
            case S::gstBottomRight: c->Rectangle(r.Left - cw, r.Top - ch, r.Right, r.Bottom); break;
            case S::gstTopLeftDiagonal: {
                // Doubled so that the slanted edge of the largest step reaches the corner opposite
                // the start; a single size would stop halfway.
                const int c2 = 2 * cw, d2 = 2 * ch;
                c->Polygon({Point(r.Left, r.Top), Point(r.Left + c2, r.Top), Point(r.Left, r.Bottom + d2),
                            Point(r.Left - c2, r.Bottom + d2)});
                break;
            }
            case S::gstTopRightDiagonal: {
                const int c2 = 2 * cw, d2 = 2 * ch;
                c->Polygon({Point(r.Right, r.Top), Point(r.Right - c2, r.Top), Point(r.Right, r.Bottom + d2),
                            Point(r.Right + c2, r.Bottom + d2)});
                break;
            }
            default: break;
        }
    }
}

TRect StartRect(TThGradientStyle style, int w, int h) {
    using S = TThGradientStyle;
    switch (style) {
        case S::gstHorizontal:
        case S::gstVertical: return Rect(0, 0, w, h);
        case S::gstSquare:
        case S::gstElliptic: return Rect(w / 2, h / 2, w / 2, h / 2);
        case S::gstTopLeft:
        case S::gstTopLeftDiagonal: return Rect(0, 0, 1, 1);
        // Top lies below Bottom on purpose: PaintSteps adds the height to Top, so a step 40 high
        // runs from 41 up to 0. The bottom left case does the same with Left and Right.
        case S::gstTopRight: return Rect(w, 1, w + 1, 0);
        case S::gstBottomLeft: return Rect(1, h, 0, h + 1);
        case S::gstBottomRight: return Rect(w, h, w + 1, h + 1);
        case S::gstTopRightDiagonal: return Rect(w, 0, w + 1, 0);
    }
    return {};
}

}  // namespace

void GradientFill(TCanvas* canvas, const TRect& rect, TThGradientStyle style, uint32_t clipOffset,
                  uint16_t flags, HPALETTE, const TThColorSteps* colorList) {
    // Past this check there is at least one colour, so PaintSteps never divides by zero.
    if (!canvas || !colorList || colorList->empty() || IsRectEmpty(rect)) return;
    const int w = rect.Width(), h = rect.Height();
    // Bitmaps here are true colour: a palette only changes how colours are
    // named, not what is drawn.
    const bool palette = UsePalette(flags);
    TRect r = StartRect(style, w, h);
    // PaintSteps changes the brush and pen of the canvas it draws on, so the direct route needs
    // the old values afterwards. The buffered route changes only the bitmap's canvas.
    const TColor brushColor = canvas->GetBrush()->GetColor();
    const TBrushStyle brushStyle = canvas->GetBrush()->GetStyle();
    const TPenStyle penStyle = canvas->GetPen()->GetStyle();
    if (flags & gfBuffered) {
        TBitmap buffer;
        buffer.SetPixelFormat(TPixelFormat::pf24bit);
        buffer.SetSize(w, h);
        PaintSteps(buffer.GetCanvas(), r, style, w, h, palette, *colorList);
        canvas->Draw(rect.Left, rect.Top, &buffer);
        return;
    }
    // The start rectangle counts from 0,0, which suits the buffer; direct painting has to move it
    // to the target's position.
    OffsetRect(r, rect.Left, rect.Top);
    DrawClipped(canvas, rect, clipOffset, flags & gfClip,
                [&] { PaintSteps(canvas, r, style, w, h, palette, *colorList); });
    canvas->GetBrush()->SetStyle(brushStyle);
    canvas->GetBrush()->SetColor(brushColor);
    canvas->GetPen()->SetStyle(penStyle);
}
