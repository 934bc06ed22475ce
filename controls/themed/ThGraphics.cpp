/*
 * Draws bitmaps onto canvases and changes the pixels of 24- and 32-bit bitmaps. Drawing narrows
 * down to DrawBitmapEx: DrawBitmapClipped runs DrawBitmap inside DrawClipped, DrawBitmap offers
 * the whole bitmap as source, and DrawBitmapEx works out the target places before it takes the
 * brush-copy, mask or plain-copy route. The pixel effects first settle formats through
 * PrepareTarget and cut the area through Clip, then work on scan lines. BlendBitmaps raises on an
 * unsuitable format where the effects return quietly. Only the grey tables outlive a call.
 */
#include "ThGraphics.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "controls/themed/ThClass.h"
#include "controls/themed/ThSysInfo.h"
#include "win/Windows.h"

namespace {

QImage CopyOf(TCanvas* canvas, const TRect& r) { return canvas ? canvas->CopyImage(r) : QImage(); }

// Copies image into dest of canvas under a raster operation.
void Blit(TCanvas* canvas, const TRect& dest, const QImage& image, DWORD rop) {
    // A null image, which CopyOf gives without a canvas, draws nothing.
    if (image.isNull()) return;
    TBitmap temp;
    temp.SetImage(image);
    const TCopyMode old = canvas->CopyMode;
    canvas->CopyMode = rop;
    canvas->CopyRect(dest, temp.GetCanvas(), Rect(0, 0, image.width(), image.height()));
    canvas->CopyMode = old;
}

// The rectangles a placement covers: D itself, or every tile.
std::vector<TRect> Placements(const TRect& d, const TRect& destRect, bool tile, int w, int h) {
    std::vector<TRect> out;
    if (!tile) {
        out.push_back(d);
        return out;
    }
    if (w <= 0 || h <= 0) return out;
    // One column and row more than fit whole, so that the remainder at the right and bottom is
    // covered: 100 pixels with tiles of 30 give 100 / 30 + 1 = 4 columns, reaching 120. Tiles can
    // pass destRect's edge, so a hard edge needs clipping by the caller.
    const int cols = destRect.Width() / w + 1, rows = destRect.Height() / h + 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out.push_back(Bounds(destRect.Left + c * w, destRect.Top + r * h, w, h));
    return out;
}

}  // namespace

bool UsePalette(uint16_t flags) {
    if (!(flags & dbPalette)) return false;
    const TThApplication* app = ThApplication();
    // Without an application object the flag alone decides.
    return !(app && (app->Options & 1) && DisplayColorDepth() <= 8);
}

TRect AspectFitRect(const TSize& sourceSize, const TRect& bounds) {
    if (sourceSize.cx <= 0 || sourceSize.cy <= 0) return Bounds(bounds.Left, bounds.Top, 0, 0);
    const long double factor = std::min((long double)bounds.Width() / sourceSize.cx,
                                        (long double)bounds.Height() / sourceSize.cy);
    return Bounds(bounds.Left, bounds.Top, int(std::trunc(sourceSize.cx * factor)),
                  int(std::trunc(sourceSize.cy * factor)));
}

// The alignment's number is read as a cell of a 3 x 3 grid, row by row: 5 gives column 2 and row
// 1, so right-aligned and vertically centred. Reordering the enumeration would change the
// placement.
TRect AlignRectIn(TThAlignment alignment, const TRect& sizeRect, const TRect& bounds) {
    const int w = sizeRect.Width(), h = sizeRect.Height();
    const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    int left = bounds.Left, top = bounds.Top;
    if (column == 1) left = bounds.Left + (bounds.Width() - w) / 2;
    if (column == 2) left = bounds.Right - w;
    if (row == 1) top = bounds.Top + (bounds.Height() - h) / 2;
    if (row == 2) top = bounds.Bottom - h;
    TRect r = Bounds(left, top, w, h);
    // The corner of sizeRect counts as an extra shift; pass one that starts at 0, 0 for pure
    // alignment.
    OffsetRect(r, sizeRect.Left, sizeRect.Top);
    return r;
}

void DrawBitmapEx(TCanvas* canvas, const TRect& destRect, TCanvas* sourceCanvas, TRect& drawnRect,
                  TBitmap* bitmap, HPALETTE, TColor color, uint16_t flags, const TRect& sourceRect) {
    // Cleared first, so that an early return reports nothing drawn.
    drawnRect = TRect{};
    if (!canvas || IsRectEmpty(destRect)) return;
    const int w = sourceRect.Width(), h = sourceRect.Height();
    const int dw = destRect.Width(), dh = destRect.Height();
    // Of centre, stretch and tile the last one wins.
    enum { Plain, Centre, Stretch, Tile } mode = Plain;
    if (flags & dbTile) mode = Tile;
    else if (flags & dbStretch) mode = Stretch;
    else if (flags & dbCenter) mode = Centre;
    TRect d = Bounds(destRect.Left, destRect.Top, w, h);
    if (mode == Centre) {
        d = Bounds(destRect.Left + (dw - w) / 2, destRect.Top + (dh - h) / 2, w, h);
    } else if (mode == Stretch) {
        d = Bounds(destRect.Left, destRect.Top, dw, dh);
        const bool byHeight = flags & dbAspectHeight, byWidth = flags & dbAspectWidth;
        if (byHeight && byWidth) {
            // The fit is computed at 0, 0 and moved to destRect afterwards.
            d = AspectFitRect(TSize{w, h}, Rect(0, 0, dw, dh));
            OffsetRect(d, destRect.Left, destRect.Top);
        } else if (byWidth && w > 0) {
            // The width fills destRect and the height follows, even past destRect's bottom: a 40 x
            // 20 source at width 100 becomes 100 / 40 * 20 = 50 high. The branch for the height
            // below mirrors this.
            d.Bottom = d.Top + int(std::lround(double(dw) / w * h));
        } else if (byHeight && h > 0) {
            d.Right = d.Left + int(std::lround(double(dh) / h * w));
        }
    }
    // Tiling reports the whole of destRect, and so does an empty placement.
    drawnRect = (mode == Tile || IsRectEmpty(d)) ? destRect : d;
    if (w <= 0 || h <= 0) return;
    const std::vector<TRect> places = Placements(d, destRect, mode == Tile, w, h);

    // Brush copy is tested first and so overrides dbMask and dbTransparent. It reads bitmap alone,
    // never sourceCanvas.
    if (flags & dbBrushCopy) {
        if (!bitmap) return;
        canvas->GetBrush()->SetColor(color);
        // The bitmap's transparent colour becomes the brush.
        QImage image = bitmap->Image().copy(sourceRect.Left, sourceRect.Top, w, h)
                           .convertToFormat(QImage::Format_RGB32);
        const QRgb key = ToQColor(bitmap->GetTransparentColor()).rgb();
        const QRgb brush = ToQColor(color).rgb();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The top byte is forced to FF on both sides, so that only red, green and blue decide
            // the match.
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] | 0xFF000000) == (key | 0xFF000000)) line[x] = brush;
        }
        for (const TRect& r : places) Blit(canvas, r, image, SRCCOPY);
        return;
    }

    QImage mask, image;
    // A mask bitmap takes precedence over the transparent colour. With dbMask but no bitmap, the
    // choice falls to dbTransparent or the plain copy.
    if ((flags & dbMask) && bitmap) {
        mask = bitmap->Image().copy(sourceRect.Left, sourceRect.Top, w, h);
        image = CopyOf(sourceCanvas, sourceRect);
    } else if (flags & dbTransparent) {
        // The mask is white where the colour is; those pixels turn black in
        // the image, so AND then OR leaves the target there alone.
        image = CopyOf(sourceCanvas, sourceRect).convertToFormat(QImage::Format_RGB32);
        mask = QImage(image.size(), QImage::Format_RGB32);
        const QRgb key = ToQColor(color).rgb() | 0xFF000000;
        for (int y = 0; y < image.height(); ++y) {
            auto* in = reinterpret_cast<QRgb*>(image.scanLine(y));
            auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const bool transparent = (in[x] | 0xFF000000) == key;
                m[x] = transparent ? 0xFFFFFFFF : 0xFF000000;
                if (transparent) in[x] = 0xFF000000;
            }
        }
    }
    if (!mask.isNull()) {
        for (const TRect& r : places) {
            // AND must come first: a black mask pixel clears the target to 0 and a white one keeps
            // it, then OR lays the image over the zeros. In reverse order the AND would wipe out
            // the picture just drawn.
            Blit(canvas, r, mask, SRCAND);
            Blit(canvas, r, image, SRCPAINT);
        }
        return;
    }
    if (!sourceCanvas) return;
    // The source is scaled where r has another size. Unlike Blit this sets no CopyMode, so the
    // canvas's current one applies.
    for (const TRect& r : places) canvas->CopyRect(r, sourceCanvas, sourceRect);
}

void DrawBitmap(TCanvas* canvas, const TRect& destRect, TBitmap* bitmap, TRect& drawnRect, TColor color,
                uint16_t flags) {
    drawnRect = TRect{};
    if (!bitmap || bitmap->GetEmpty()) return;
    // True-colour bitmaps here carry no palette to select.
    const TRect source = Rect(0, 0, bitmap->GetWidth(), bitmap->GetHeight());
    // Brush copy works on the bitmap's image, so no source canvas is fetched for it.
    TCanvas* sourceCanvas = (flags & dbBrushCopy) ? nullptr : bitmap->GetCanvas();
    DrawBitmapEx(canvas, destRect, sourceCanvas, drawnRect, bitmap, 0, color, flags, source);
}

void DrawClipped(TCanvas* canvas, const TRect& rect, uint32_t clipOffset, bool clip,
                 const std::function<void()>& draw) {
    // The canvas is touched only when clipping is asked for; without a painter, draw runs
    // unclipped.
    QPainter* p = clip ? canvas->GetHandle() : nullptr;
    if (!p) {
        draw();
        return;
    }
    TRect r = rect;
    // Both words are signed: a low word of 0xFFFB is -5 and moves the clip five pixels left.
    if (clipOffset != 0) OffsetRect(r, int16_t(LOWORD(clipOffset)), int16_t(HIWORD(clipOffset)));
    p->save();
    // Intersecting narrows a clip that is already set instead of widening it.
    p->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::IntersectClip);
    try {
        draw();
    } catch (...) {
        // save and restore must pair up here too, or the clip would stay on the painter after the
        // exception.
        p->restore();
        throw;
    }
    p->restore();
}

void DrawBitmapClipped(TCanvas* canvas, const TRect& destRect, TBitmap* bitmap, TColor color,
                       uint32_t clipOffset, uint16_t flags) {
    TRect drawn;
    DrawClipped(canvas, destRect, clipOffset, flags & dbClip,
                [&] { DrawBitmap(canvas, destRect, bitmap, drawn, color, flags); });
}

// Only the size of rect counts, not its position. With clNone the bitmap is sized but not filled,
// so the caller must paint it all.
void PrepareBitmap(TBitmap* bitmap, const TRect& rect, TColor color) {
    if (!bitmap || IsRectEmpty(rect)) return;
    bitmap->SetSize(rect.Width(), rect.Height());
    if (color == clNone) return;
    TCanvas* c = bitmap->GetCanvas();
    c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    c->GetBrush()->SetColor(color);
    c->FillRect(Rect(0, 0, rect.Width(), rect.Height()));
}

// ---------------------------------------------------------------------------
// Pixel effects

namespace {

// 0 stands for a null bitmap or a format the pixel routines don't handle; PrepareTarget and
// CheckPixelFormat use it as their test.
int BytesPerPixel(TBitmap* b) {
    if (!b) return 0;
    if (b->GetPixelFormat() == TPixelFormat::pf24bit) return 3;
    if (b->GetPixelFormat() == TPixelFormat::pf32bit) return 4;
    return 0;
}

// The part of the work both bitmaps can take: the source rectangle within
// the source, shifted with the target point, cut to the target.
struct Area {
    TRect Src;    // within the source
    TPoint Dst;   // target point of Src's top-left
    // Both stay 0 when nothing overlaps, and the pixel loops then run zero times.
    int W = 0, H = 0;
};

// Example in x: sourceRect from -10 to 40 on a source 30 wide, with target point 5 and a target 40
// wide. The intersection is 0 to 30, the target point moves to 5 + 0 - (-10) = 15, and the width
// becomes min(30, 40 - 15) = 25.
Area Clip(TBitmap* source, const TRect& sourceRect, TBitmap* target, const TPoint& targetPoint) {
    Area a;
    TRect s;
    if (!IntersectRect(s, sourceRect, Rect(0, 0, source->GetWidth(), source->GetHeight()))) return a;
    TPoint d = Point(targetPoint.X + s.Left - sourceRect.Left, targetPoint.Y + s.Top - sourceRect.Top);
    // Cut what lies left of or above the target.
    if (d.X < 0) { s.Left -= d.X; d.X = 0; }
    // Subtracting the negative value moves the source start down: at -3 the first three rows are
    // dropped and the target starts at row 0.
    if (d.Y < 0) { s.Top -= d.Y; d.Y = 0; }
    a.W = std::min(s.Width(), target->GetWidth() - d.X);
    a.H = std::min(s.Height(), target->GetHeight() - d.Y);
    if (a.W <= 0 || a.H <= 0) return Area{};
    a.Src = Bounds(s.Left, s.Top, a.W, a.H);
    a.Dst = d;
    return a;
}

// Prepares target for a pixel routine; false when source is of another
// format (target then becomes a plain copy of it).
bool PrepareTarget(TBitmap* source, TBitmap* target) {
    if (!source || !target) return false;
    if (BytesPerPixel(source) == 0) {
        if (target != source) target->Assign(source);
        return false;
    }
    // The effects step through both bitmaps with one pixel size, so the formats must be equal.
    if (target->GetPixelFormat() != source->GetPixelFormat()) target->SetPixelFormat(source->GetPixelFormat());
    return true;
}

// op gets pointers to one source and one target pixel, with blue, green and red in bytes 0 to 2.
// In a 32-bit bitmap the fourth byte stays as the target had it unless op writes it.
template <typename PixelOp>
void ForEachPixel(TBitmap* source, const TRect& sourceRect, TBitmap* target, const TPoint& targetPoint,
                  PixelOp op) {
    if (!PrepareTarget(source, target)) return;
    const Area a = Clip(source, sourceRect, target, targetPoint);
    const int bpp = BytesPerPixel(source);
    for (int y = 0; y < a.H; ++y) {
        const uint8_t* in = source->ScanLine(a.Src.Top + y) + a.Src.Left * bpp;
        uint8_t* out = target->ScanLine(a.Dst.Y + y) + a.Dst.X * bpp;
        for (int x = 0; x < a.W; ++x) op(in + x * bpp, out + x * bpp);
    }
}

struct GrayTables {
    std::array<uint8_t, 256> R, G, B;
    GrayTables() {
        // Exact products with halves rounded up: red gives 77 and white 255.
        for (int i = 0; i < 256; ++i) {
            // At 255 the three tables give 7700 / 100 = 77, 15095 / 100 = 150 and 2855 / 100 = 28,
            // which add up to 255.
            R[i] = uint8_t((i * 30 + 50) / 100);
            G[i] = uint8_t((i * 59 + 50) / 100);
            B[i] = uint8_t((i * 11 + 50) / 100);
        }
    }
};

const GrayTables& Gray() {
    // Built at the first call and shared by later ones.
    static const GrayTables tables;
    return tables;
}

}  // namespace

uint8_t GrayOf(uint8_t red, uint8_t green, uint8_t blue) {
    const GrayTables& t = Gray();
    return uint8_t(std::min(255, t.R[red] + t.G[green] + t.B[blue]));
}

void ApplyGrayScale(TBitmap* source, const TRect& sourceRect, TBitmap* target, const TPoint& targetPoint) {
    ForEachPixel(source, sourceRect, target, targetPoint, [](const uint8_t* in, uint8_t* out) {
        // The bytes lie in the order blue, green, red, hence the reversed arguments.
        const uint8_t g = GrayOf(in[2], in[1], in[0]);
        out[0] = out[1] = out[2] = g;
    });
}

void ApplyInvert(TBitmap* source, const TRect& sourceRect, TBitmap* target, const TPoint& targetPoint) {
    ForEachPixel(source, sourceRect, target, targetPoint, [](const uint8_t* in, uint8_t* out) {
        for (int c = 0; c < 3; ++c) out[c] = uint8_t(255 - in[c]);
    });
}

void ApplyBrightness(TBitmap* source, const TRect& sourceRect, TBitmap* target, int delta,
                     const TPoint& targetPoint) {
    ForEachPixel(source, sourceRect, target, targetPoint, [delta](const uint8_t* in, uint8_t* out) {
        // The sum is formed as int and then limited: 250 + 10 gives 255, where a bare byte would
        // wrap round to 4.
        for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::clamp(in[c] + delta, 0, 255));
    });
}

void ApplyFlipVertical(TBitmap* source, const TRect& sourceRect, TBitmap* target, const TPoint& targetPoint) {
    if (!PrepareTarget(source, target)) return;
    const Area a = Clip(source, sourceRect, target, targetPoint);
    const int bpp = BytesPerPixel(source), bytes = a.W * bpp;
    std::vector<uint8_t> top(size_t(std::max(bytes, 0))), bottom(top.size());
    // Row i and its mirror are read before either is written: works in place.
    for (int i = 0; i < (a.H + 1) / 2; ++i) {
        const int j = a.H - 1 - i;
        std::copy_n(source->ScanLine(a.Src.Top + i) + a.Src.Left * bpp, bytes, top.data());
        std::copy_n(source->ScanLine(a.Src.Top + j) + a.Src.Left * bpp, bytes, bottom.data());
        std::copy_n(bottom.data(), bytes, target->ScanLine(a.Dst.Y + i) + a.Dst.X * bpp);
        std::copy_n(top.data(), bytes, target->ScanLine(a.Dst.Y + j) + a.Dst.X * bpp);
    }
}

void ApplyFlipHorizontal(TBitmap* source, const TRect& sourceRect, TBitmap* target, const TPoint& targetPoint) {
    if (!PrepareTarget(source, target)) return;
    const Area a = Clip(source, sourceRect, target, targetPoint);
    const int bpp = BytesPerPixel(source);
    // Room for one pixel of up to 4 bytes. Both pixels of a pair are held here before either is
    // written, so source and target may be the same row.
    uint8_t left[4], right[4];
    for (int y = 0; y < a.H; ++y) {
        const uint8_t* in = source->ScanLine(a.Src.Top + y) + a.Src.Left * bpp;
        for (int i = 0; i < (a.W + 1) / 2; ++i) {
            const int j = a.W - 1 - i;
            std::copy_n(in + i * bpp, bpp, left);
            std::copy_n(in + j * bpp, bpp, right);
            uint8_t* out = target->ScanLine(a.Dst.Y + y) + a.Dst.X * bpp;
            std::copy_n(right, bpp, out + i * bpp);
            std::copy_n(left, bpp, out + j * bpp);
            in = source->ScanLine(a.Src.Top + y) + a.Src.Left * bpp;
        }
    }
}

void CheckPixelFormat(TBitmap* bitmap, const std::string& name) {
    // A null bitmap raises too, since its pixel size counts as 0.
    if (BytesPerPixel(bitmap) == 0) throw EThWrongPixelFormat("Wrong PixelFormat in " + name + " bitmap!");
}

void BlendBitmaps(TBitmap* source1, TBitmap* source2, const TRect& rect1, const TPoint& targetPoint,
                  float weight, TBitmap* target, const TPoint& point2) {
    CheckPixelFormat(source1, "Source 1");
    CheckPixelFormat(source2, "Source 2");
    CheckPixelFormat(target, "Target");
    std::array<int, 511> table;
    // A channel difference lies in -255..255, so 511 entries shifted by 255 hold the weighted
    // results and no pixel needs a multiplication. With weight 0.25, source values 200 and 100
    // differ by 100, the entry is 25 and the result 125.
    for (int d = -255; d <= 255; ++d) table[size_t(d + 255)] = int(std::nearbyintl((long double)d * weight));
    const Area a1 = Clip(source1, rect1, target, targetPoint);
    const int b1 = BytesPerPixel(source1), b2 = BytesPerPixel(source2), bt = BytesPerPixel(target);
    // Moves source 1 coordinates to source 2, so that rect1's corner meets point2: with Left 10
    // and point2.X 3, column 12 pairs with column 5.
    const int dx = point2.X - rect1.Left, dy = point2.Y - rect1.Top;
    for (int y = 0; y < a1.H; ++y) {
        const int y2 = a1.Src.Top + y + dy;
        // Clip knows only source 1 and the target, so source 2 is checked by row here and by
        // column below. Target pixels without a partner keep their value.
        if (y2 < 0 || y2 >= source2->GetHeight()) continue;
        const uint8_t* p1 = source1->ScanLine(a1.Src.Top + y);
        const uint8_t* p2 = source2->ScanLine(y2);
        uint8_t* pt = target->ScanLine(a1.Dst.Y + y);
        for (int x = 0; x < a1.W; ++x) {
            const int x1 = a1.Src.Left + x, x2 = x1 + dx;
            if (x2 < 0 || x2 >= source2->GetWidth()) continue;
            for (int c = 0; c < 3; ++c) {
                // The three bitmaps may differ in format, so each has its own pixel size.
                const int v1 = p1[x1 * b1 + c], v2 = p2[x2 * b2 + c];
                pt[(a1.Dst.X + x) * bt + c] = uint8_t(std::clamp(v2 + table[size_t(v1 - v2 + 255)], 0, 255));
            }
        }
    }
}

// ---------------------------------------------------------------------------

void DrawDropDownArrow(TCanvas* canvas, int x, int y, bool enabled, bool pointsDown, TColor color, int size) {
    if (size < 2 || size > 15) return;
    // A disabled arrow is a highlight copy one pixel down and right with the grey arrow drawn over
    // it. The inner call passes enabled as true, which ends the recursion.
    if (!enabled) DrawDropDownArrow(canvas, x + 1, y + 1, true, pointsDown, clHighlightText, size);
    TPen* pen = canvas->GetPen();
    pen->SetWidth(1);
    pen->SetStyle(TPenStyle::psSolid);
    pen->SetColor(enabled ? color : clGrayText);
    auto row = [canvas](int x1, int x2, int yy) {
        canvas->MoveTo(x1, yy);
        canvas->LineTo(x2 + 1, yy);   // the end point is left out
    };
    if (pointsDown) {
        // Each row loses one pixel on both sides. Size 4 gives rows of 7, 5 and 3 pixels, and the
        // tip of one pixel follows at x + 3, y + 3.
        for (int r = 0; r <= size - 2; ++r) row(x + r, x + 2 * size - r - 2, y + r);
        row(x + size - 1, x + size - 1, y + size - 1);
    } else {
        const int xc = x + size / 2;
        // Rows grow from the tip by one pixel on both sides: 1, 3, 5 and 7 for size 4.
        for (int r = 0; r <= size - 1; ++r) row(xc - r, xc + r, y + r);
    }
}
