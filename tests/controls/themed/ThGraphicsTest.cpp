// Picture drawing and pixel effects, checked on the pixels of small bitmaps.
#include <gtest/gtest.h>

#include "controls/themed/ThGraphics.h"
#include "gui/GuiTest.h"

namespace {

// The format is set before the size, so the pixels are allocated in the format under test;
// PrepareBitmap then paints the whole area in one colour. The caller owns the result.
std::unique_ptr<TBitmap> Filled(int w, int h, TColor color, TPixelFormat format = TPixelFormat::pf24bit) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(format);
    b->SetSize(w, h);
    PrepareBitmap(b.get(), Rect(0, 0, w, h), color);
    return b;
}

void Put(TBitmap* b, int x, int y, TColor c) { b->GetCanvas()->SetPixel(x, y, c); }

}  // namespace

// Each case draws a red source of w x h into a 200 x 300 target, large enough for the biggest
// destination, and compares only the rectangle reported through drawn. The pixels themselves are
// checked in the next test.
TEST(ThGraphics, PlacementByMode) {
    struct Case {
        const char* name;
        int w, h;
        TRect dest;
        uint16_t flags;
        TRect drawn;
    };
    // Centring keeps the source size even when it spills over: a 20 x 20 source around the centre
    // (15, 15) gives 5..25. By width the scale is 200 / 100 = 2, so the height becomes 100 and the
    // destination's 300 is ignored; by height it is 30 / 50 = 0.6, so the width becomes 60. With
    // both flags the smaller scale wins, min(60 / 100, 60 / 50) = 0.6, and the result stays in the
    // top-left corner. Tiling reports the destination itself, although its tiles may reach
    // further.
    const Case cases[] = {
        {"at the corner", 10, 10, Rect(5, 5, 40, 40), 0, Rect(5, 5, 15, 15)},
        {"centred larger", 20, 20, Rect(10, 10, 20, 20), dbCenter, Rect(5, 5, 25, 25)},
        {"stretched", 10, 10, Rect(0, 0, 30, 20), dbStretch, Rect(0, 0, 30, 20)},
        {"by width", 100, 50, Rect(0, 0, 200, 300), dbStretch | dbAspectWidth, Rect(0, 0, 200, 100)},
        {"by height", 100, 50, Rect(0, 0, 200, 30), dbStretch | dbAspectHeight, Rect(0, 0, 60, 30)},
        {"fit", 100, 50, Rect(0, 0, 60, 60), dbStretch | dbAspectWidth | dbAspectHeight, Rect(0, 0, 60, 30)},
        {"tile wins over centre", 10, 10, Rect(0, 0, 25, 25), dbTile | dbCenter | dbStretch, Rect(0, 0, 25, 25)},
        {"stretch wins over centre", 10, 10, Rect(0, 0, 25, 25), dbCenter | dbStretch, Rect(0, 0, 25, 25)},
        {"empty destination", 10, 10, Rect(5, 5, 5, 20), 0, TRect{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Filled(c.w, c.h, clRed);
        auto target = Filled(200, 300, clWhite);
        TRect drawn;
        DrawBitmapEx(target->GetCanvas(), c.dest, source->GetCanvas(), drawn, nullptr, 0, clNone, c.flags,
                     Rect(0, 0, c.w, c.h));
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST(ThGraphics, TilesAndStretchOnPixels) {
    // A 10 x 10 source whose top-left pixel is blue.
    auto source = Filled(10, 10, clRed);
    Put(source.get(), 0, 0, clBlue);
    auto target = Filled(40, 40, clWhite);
    TRect drawn;
    // 25 / 10 rounds up to three tiles each way, so without dbClip the drawing covers 30 x 30
    // pixels. The blue corner pixel marks where each tile starts.
    DrawBitmapEx(target->GetCanvas(), Rect(0, 0, 25, 25), source->GetCanvas(), drawn, nullptr, 0, clNone,
                 dbTile, Rect(0, 0, 10, 10));
    // A 3 x 3 grid from the corner; the last tiles reach past the rectangle.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(guitest::BitmapRgb(target.get(), c * 10, r * 10), clBlue);
    // (29, 29) is the last pixel of the ninth tile, already outside the 25 x 25 rectangle; (30,
    // 30) is the first one past the grid.
    EXPECT_EQ(guitest::BitmapRgb(target.get(), 29, 29), clRed);
    EXPECT_EQ(guitest::BitmapRgb(target.get(), 30, 30), clWhite);

    // Clipped to the rectangle, the tiles stop at its edge.
    auto clipped = Filled(40, 40, clWhite);
    DrawBitmapClipped(clipped->GetCanvas(), Rect(0, 0, 25, 25), source.get(), clNone, 0, dbTile | dbClip);
    EXPECT_EQ(guitest::BitmapRgb(clipped.get(), 24, 24), clRed);
    EXPECT_EQ(guitest::BitmapRgb(clipped.get(), 25, 25), clWhite);
    // The last tile still starts at 20, so clipping cuts it off there and neither shifts nor
    // shrinks it.
    EXPECT_EQ(guitest::BitmapRgb(clipped.get(), 20, 20), clBlue);

    // Stretching copies pixels without smoothing.
    auto two = Filled(2, 1, clRed);
    Put(two.get(), 1, 0, clLime);
    auto wide = Filled(8, 2, clWhite);
    // Two columns become eight, four for each source pixel: 0..3 red and 4..7 lime. The checks sit
    // on columns 3 and 4, the border where smoothing would mix the two colours.
    DrawBitmap(wide->GetCanvas(), Rect(0, 0, 8, 2), two.get(), drawn, clNone, dbStretch);
    EXPECT_EQ(guitest::BitmapRgb(wide.get(), 3, 1), clRed);
    EXPECT_EQ(guitest::BitmapRgb(wide.get(), 4, 0), clLime);
}

TEST(ThGraphics, TransparentMaskAndBrushCopy) {
    // Source: red frame pixels around a blue centre; red is transparent.
    auto source = Filled(3, 3, clRed);
    Put(source.get(), 1, 1, clBlue);
    TRect drawn;

    auto byColor = Filled(3, 3, clLime);
    // With dbTransparent and no mask, the colour argument names the source colour to leave out, so
    // the red frame lets the lime target through.
    DrawBitmapEx(byColor->GetCanvas(), Rect(0, 0, 3, 3), source->GetCanvas(), drawn, nullptr, 0, clRed,
                 dbTransparent, Rect(0, 0, 3, 3));
    EXPECT_EQ(guitest::BitmapRgb(byColor.get(), 0, 0), clLime);
    EXPECT_EQ(guitest::BitmapRgb(byColor.get(), 1, 1), clBlue);

    // The caller's mask: white keeps the target, black takes the source
    // (whose pixels are black where the mask is white).
    auto image = Filled(3, 3, clBlack);
    Put(image.get(), 1, 1, clBlue);
    auto mask = Filled(3, 3, clWhite);
    Put(mask.get(), 1, 1, clBlack);
    auto byMask = Filled(3, 3, clYellow);
    // Here the mask alone decides what is drawn, so the transparent colour is clNone.
    DrawBitmapEx(byMask->GetCanvas(), Rect(0, 0, 3, 3), image->GetCanvas(), drawn, mask.get(), 0, clNone,
                 dbMask, Rect(0, 0, 3, 3));
    EXPECT_EQ(guitest::BitmapRgb(byMask.get(), 2, 2), clYellow);
    EXPECT_EQ(guitest::BitmapRgb(byMask.get(), 1, 1), clBlue);
    // The target canvas must be left in plain copy mode after a masked draw, or later copies onto
    // it would combine pixels instead of replacing them.
    EXPECT_EQ(byMask->GetCanvas()->CopyMode, SRCCOPY);

    // Brush copy: the bitmap's own transparent colour becomes the brush.
    source->SetTransparentColor(clRed);
    auto brushed = Filled(3, 3, clWhite);
    // For a brush copy the colour argument is the replacement, not the colour to drop; that one
    // comes from the bitmap's TransparentColor, which has to be set before the call.
    DrawBitmap(brushed->GetCanvas(), Rect(0, 0, 3, 3), source.get(), drawn, clFuchsia, dbBrushCopy);
    EXPECT_EQ(guitest::BitmapRgb(brushed.get(), 0, 2), clFuchsia);
    EXPECT_EQ(guitest::BitmapRgb(brushed.get(), 1, 1), clBlue);
}

TEST(ThGraphics, RectangleHelpers) {
    const TRect bounds = Rect(10, 20, 110, 70);   // 100 x 50
    const TRect size = Rect(1, 2, 21, 12);        // 20 x 10, moved by (1, 2)
    struct Case {
        TThAlignment a;
        TPoint topLeft;
    };
    // The size rectangle's own left and top are added as an offset after aligning. Centre: 10 +
    // (100 - 20) / 2 + 1 = 51 and 20 + (50 - 10) / 2 + 2 = 42. Bottom right: 110 - 20 + 1 = 91 and
    // 70 - 10 + 2 = 62.
    const Case cases[] = {
        {TThAlignment::agTopLeft, {11, 22}},     {TThAlignment::agTopCenter, {51, 22}},
        {TThAlignment::agTopRight, {91, 22}},    {TThAlignment::agCenter, {51, 42}},
        {TThAlignment::agBottomLeft, {11, 62}},  {TThAlignment::agBottomRight, {91, 62}},
    };
    for (const auto& c : cases) {
        const TRect r = AlignRectIn(c.a, size, bounds);
        EXPECT_EQ(r.TopLeft(), c.topLeft) << int(c.a);
        EXPECT_EQ(r.Width(), 20);
        EXPECT_EQ(r.Height(), 10);
    }
    // The scale is min(60 / 100, 60 / 50) = 0.6, giving 60 x 30; the result keeps the bounds'
    // top-left corner and is not centred.
    EXPECT_EQ(AspectFitRect(TSize{100, 50}, Rect(5, 5, 65, 65)), Rect(5, 5, 65, 35));

    auto b = Filled(4, 4, clBlue);
    // The bitmap takes the rectangle's size, growing in one direction and shrinking in the other
    // (4 x 4 to 6 x 2), also when clNone gives no colour to fill with.
    PrepareBitmap(b.get(), Rect(0, 0, 6, 2), clNone);
    EXPECT_EQ(b->GetWidth(), 6);
    EXPECT_EQ(b->GetHeight(), 2);
    PrepareBitmap(b.get(), Rect(0, 0, 2, 2), clRed);
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 1, 1), clRed);
}

TEST(ThGraphics, GreyInvertAndBrightness) {
    // The three full channels add up to 77 + 150 + 28 = 255, which is why white stays exactly
    // white.
    EXPECT_EQ(GrayOf(255, 0, 0), 77);
    EXPECT_EQ(GrayOf(0, 255, 0), 150);
    EXPECT_EQ(GrayOf(0, 0, 255), 28);
    EXPECT_EQ(GrayOf(255, 255, 255), 255);
    // Both formats run through the same checks because their pixels differ in byte width, 3
    // against 4, and so does the stepping along a row.
    for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        auto b = Filled(3, 2, clRed, format);
        // Three different channel values on the last pixel would expose swapped channels or a row
        // addressed wrongly.
        Put(b.get(), 2, 1, RGB(10, 200, 250));
        auto grey = Filled(1, 1, clBlack, format);
        // The target needs its full size before the call, since pixels that do not fit in it are
        // skipped.
        grey->SetSize(3, 2);
        ApplyGrayScale(b.get(), Rect(0, 0, 3, 2), grey.get(), Point(0, 0));
        EXPECT_EQ(guitest::BitmapRgb(grey.get(), 0, 0), RGB(77, 77, 77));

        // Source and target are the same bitmap, so the effect must work in place. The expected
        // cyan also shows that the grey conversion left its source red.
        ApplyInvert(b.get(), Rect(0, 0, 3, 2), b.get(), Point(0, 0));
        EXPECT_EQ(guitest::BitmapRgb(b.get(), 0, 0), RGB(0, 255, 255));
        EXPECT_EQ(guitest::BitmapRgb(b.get(), 2, 1), RGB(245, 55, 5));

        // Values clamp at both ends and do not wrap: 245 + 300 gives 255, where a byte that
        // wrapped would hold 33. The next call takes the now white pixels down to 0.
        ApplyBrightness(b.get(), Rect(0, 0, 3, 2), b.get(), 300, Point(0, 0));
        EXPECT_EQ(guitest::BitmapRgb(b.get(), 2, 1), RGB(255, 255, 255));
        ApplyBrightness(b.get(), Rect(0, 0, 3, 2), b.get(), -300, Point(0, 0));
        EXPECT_EQ(guitest::BitmapRgb(b.get(), 0, 0), RGB(0, 0, 0));
    }
    // Only the part that fits in the target is processed.
    auto small = Filled(2, 2, clBlack);
    auto big = Filled(4, 4, clBlack);
    // Placed at (1, 1), only one pixel of the 4 x 4 source lands inside the 2 x 2 target, so (0,
    // 0) keeps its black.
    ApplyBrightness(big.get(), Rect(0, 0, 4, 4), small.get(), 40, Point(1, 1));
    EXPECT_EQ(guitest::BitmapRgb(small.get(), 0, 0), clBlack);
    EXPECT_EQ(guitest::BitmapRgb(small.get(), 1, 1), RGB(40, 40, 40));
    // A source of another format makes the target a plain copy.
    auto device = Filled(2, 2, clRed, TPixelFormat::pf16bit);
    // Even the target's format changes, from 24 to 16 bits, and the red arrives as red, not as
    // grey 77.
    ApplyGrayScale(device.get(), Rect(0, 0, 2, 2), small.get(), Point(0, 0));
    EXPECT_EQ(small->GetPixelFormat(), TPixelFormat::pf16bit);
    EXPECT_EQ(guitest::BitmapRgb(small.get(), 0, 0), clRed);
}

TEST(ThGraphics, FlipsMirrorExactlyTheRectangle) {
    // Columns and rows numbered by colour: pixel (x, y) = RGB(x, y, 0).
    auto b = Filled(5, 4, clWhite);
    // Since each colour holds its original coordinates, a check after a flip reads off where the
    // pixel came from.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) Put(b.get(), x, y, RGB(uint8_t(x), uint8_t(y), 0));
    // In place on the inner 3 x 3 area, twice each way.
    ApplyFlipVertical(b.get(), Rect(1, 0, 4, 3), b.get(), Point(1, 0));
    // Within rows 0..2 the flip maps y to 2 - y: row 0 now holds row 2 and the middle row stays
    // put. An in-place flip has to swap rows, as plain copying would overwrite one half before it
    // is read.
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 1, 0), RGB(1, 2, 0));
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 3, 2), RGB(3, 0, 0));
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 2, 1), RGB(2, 1, 0));
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 0, 0), RGB(0, 0, 0));   // outside: untouched
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 1, 3), RGB(1, 3, 0));
    // This flip works on the result of the first one. Columns 1..3 map x to 4 - x, so (1, 0)
    // receives what (3, 0) held, which came from (3, 2). Column 4 is outside because the right
    // edge is exclusive.
    ApplyFlipHorizontal(b.get(), Rect(1, 0, 4, 3), b.get(), Point(1, 0));
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 1, 0), RGB(3, 2, 0));
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 3, 0), RGB(1, 2, 0));
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 4, 0), RGB(4, 0, 0));

    // Into another bitmap at a target point.
    auto row = Filled(4, 1, clBlack);
    for (int x = 0; x < 4; ++x) Put(row.get(), x, 0, RGB(uint8_t(10 * x), 0, 0));
    auto out = Filled(6, 1, clWhite);
    // The source columns 0, 10, 20, 30 arrive reversed in columns 2..5 of the target; column 1,
    // just before the target point, keeps its white.
    ApplyFlipHorizontal(row.get(), Rect(0, 0, 4, 1), out.get(), Point(2, 0));
    EXPECT_EQ(guitest::BitmapRgb(out.get(), 1, 0), clWhite);
    EXPECT_EQ(guitest::BitmapRgb(out.get(), 2, 0), RGB(30, 0, 0));
    EXPECT_EQ(guitest::BitmapRgb(out.get(), 5, 0), RGB(0, 0, 0));
}

TEST(ThGraphics, Blending) {
    auto a = Filled(2, 2, RGB(200, 100, 0));
    auto b = Filled(2, 2, RGB(0, 100, 200), TPixelFormat::pf32bit);
    auto t = Filled(2, 2, clWhite);
    struct Case {
        float w;
        TColor expected;
    };
    // The weight belongs to the first source: w * a + (1 - w) * b. For 0.6 red is 0.6 * 200 = 120,
    // green stays 100 and blue is 0.4 * 200 = 80. The sources differ in format, 24 and 32 bits,
    // which is allowed.
    const Case cases[] = {{1.0f, RGB(200, 100, 0)}, {0.0f, RGB(0, 100, 200)}, {0.5f, RGB(100, 100, 100)},
                          {0.6f, RGB(120, 100, 80)}};
    for (const auto& c : cases) {
        BlendBitmaps(a.get(), b.get(), Rect(0, 0, 2, 2), Point(0, 0), c.w, t.get(), Point(0, 0));
        EXPECT_EQ(guitest::BitmapRgb(t.get(), 1, 1), c.expected) << c.w;
    }
    auto sixteen = Filled(2, 2, clRed, TPixelFormat::pf16bit);
    // The message is compared as well as the type, because it tells the caller which of the
    // bitmaps has the unsupported format.
    try {
        BlendBitmaps(sixteen.get(), b.get(), Rect(0, 0, 2, 2), Point(0, 0), 0.5f, t.get(), Point(0, 0));
        FAIL();
    } catch (const EThWrongPixelFormat& e) {
        EXPECT_EQ(e.Message(), "Wrong PixelFormat in Source 1 bitmap!");
    }
    // Both sources are valid here, so the exception can only be due to the 16-bit target.
    EXPECT_THROW(BlendBitmaps(a.get(), b.get(), Rect(0, 0, 2, 2), Point(0, 0), 0.5f, sixteen.get(), Point(0, 0)),
                 EThWrongPixelFormat);
}

TEST(ThGraphics, DropDownArrow) {
    // Counts the black pixels in one row, which gives the arrow's width at that height.
    auto count = [](TBitmap* b, int y) {
        int n = 0;
        for (int x = 0; x < b->GetWidth(); ++x) n += guitest::BitmapRgb(b, x, y) == clBlack;
        return n;
    };
    // Sizes 1 and 16 draw nothing at all, whereas 3 and 4 below do.
    for (int size : {1, 16}) {
        auto b = Filled(40, 40, clWhite);
        DrawDropDownArrow(b->GetCanvas(), 2, 2, true, true, clBlack, size);
        for (int y = 0; y < 40; ++y) EXPECT_EQ(count(b.get(), y), 0);
    }
    auto down = Filled(20, 20, clWhite);
    // Size 4 gives four rows, starting 2 * 4 - 1 = 7 pixels wide and losing one pixel at each side
    // per row: 7, 5, 3, 1. The top row begins at the given (2, 3), so the tip is at (2 + 3, 3 + 3)
    // = (5, 6).
    DrawDropDownArrow(down->GetCanvas(), 2, 3, true, true, clBlack, 4);
    EXPECT_EQ(count(down.get(), 3), 7);
    EXPECT_EQ(count(down.get(), 4), 5);
    EXPECT_EQ(count(down.get(), 5), 3);
    EXPECT_EQ(count(down.get(), 6), 1);
    EXPECT_EQ(guitest::BitmapRgb(down.get(), 5, 6), clBlack);
    EXPECT_EQ(guitest::BitmapRgb(down.get(), 2, 3), clBlack);
    auto up = Filled(20, 20, clWhite);
    // Pointing up, the tip is on the given row 3 and the widest row, 2 * 3 - 1 = 5 pixels, on row
    // 5. The tip is expected at x + 1 = 3, while the downward arrow has it at x + size - 1.
    DrawDropDownArrow(up->GetCanvas(), 2, 3, true, false, clBlack, 3);
    EXPECT_EQ(count(up.get(), 3), 1);
    EXPECT_EQ(count(up.get(), 5), 5);
    EXPECT_EQ(guitest::BitmapRgb(up.get(), 3, 3), clBlack);
}
