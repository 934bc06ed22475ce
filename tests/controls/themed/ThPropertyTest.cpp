// Caption, layout, gradient, fill and bevel objects, and gradient painting.
#include <gtest/gtest.h>

#include "controls/themed/Th3DCaption.h"
#include "controls/themed/ThBevel.h"
#include "controls/themed/ThButtonLayout.h"
#include "controls/themed/ThFXCaption.h"
#include "controls/themed/ThFillObject.h"
#include "controls/themed/ThGradientFill.h"
#include "gui/GuiTest.h"

namespace {

// Counts change reports. The handler captures this object's address, so the Counter has to stay
// alive and in place while the observed object can still report. The count is never reset here, so
// each expectation depends on the calls before it in the test.
struct Counter {
    int Count = 0;
    TNotifyEvent Handler() {
        return [this](TObject*) { ++Count; };
    }
};

// A 24-bit bitmap filled edge to edge with one colour, so that pixels read back compare exactly.
// The tests mostly start from red, a colour the gradients don't use: a pixel that is still red was
// not painted.
std::unique_ptr<TBitmap> Canvas(int w, int h, TColor color) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(TPixelFormat::pf24bit);
    b->SetSize(w, h);
    b->GetCanvas()->GetBrush()->SetColor(color);
    b->GetCanvas()->FillRect(Rect(0, 0, w, h));
    return b;
}

}  // namespace

// The first three setters repeat the values a new caption already has and must stay quiet. The
// counts that follow are running totals, so an added setter call shifts the later ones.
TEST(ThCaptionObjects, SettersReportOnlyRealChanges) {
    TThFxCaption caption(nullptr);
    Counter c;
    caption.OnChange = c.Handler();
    caption.SetStyle(TThThreeDStyle::tdNone);
    caption.SetLightDepth(1);
    caption.SetColors(1, clBtnShadow);
    EXPECT_EQ(c.Count, 0);
    caption.SetStyle(TThThreeDStyle::tdRaised);
    caption.SetShadowDepth(3);
    caption.SetTracing(2);
    EXPECT_EQ(c.Count, 3);
    // 360 is kept as 0 and still reports, even from 0.
    caption.SetAngle(360);
    EXPECT_EQ(caption.GetAngle(), 0);
    EXPECT_EQ(c.Count, 4);
    // SetOrigin stores the position without a report, while SetPosition reports. The move from (5,
    // 6) to (0, 7) changes both coordinates but counts once, 4 to 5.
    caption.SetOrigin(5, 6);
    EXPECT_EQ(caption.GetPosX(), 5);
    EXPECT_EQ(caption.GetPosY(), 6);
    EXPECT_EQ(c.Count, 4);
    caption.SetPosition(0, 7);
    EXPECT_EQ(c.Count, 5);

    // An angle of 0 is left out of the summary; any text about rotation appears only after the
    // angle becomes 45. The degree sign is expected as its two UTF-8 bytes.
    EXPECT_EQ(caption.GetSummaryText(), "{Raised}");
    caption.SetAngle(45);
    EXPECT_EQ(caption.GetSummaryText(), "{Raised, rot: 45\xC2\xB0}");
    TTh3DCaption plain(nullptr);
    plain.SetStyle(TThThreeDStyle::tdSunken);
    EXPECT_EQ(plain.GetSummaryText(), "{Sunken}");
}

// The source differs from a new caption in orientation, style and light colour, so the one field
// that stays behind shows up. Copying several fields gives a single report, and assigning an
// object to itself gives none.
TEST(ThCaptionObjects, AssignCopiesAllButOrientation) {
    TTh3DCaption a(nullptr), b(nullptr);
    a.SetOrientation(TThThreeDOrientation::toBottomRight);
    a.SetStyle(TThThreeDStyle::tdShadow);
    a.SetLightColor(clRed);
    Counter c;
    b.OnChange = c.Handler();
    b.Assign(&a);
    EXPECT_EQ(c.Count, 1);
    EXPECT_EQ(b.GetStyle(), TThThreeDStyle::tdShadow);
    EXPECT_EQ(b.GetLightColor(), clRed);
    EXPECT_EQ(b.GetOrientation(), TThThreeDOrientation::toTopLeft);
    b.Assign(&b);
    EXPECT_EQ(c.Count, 1);

    TThFxCaption fx(nullptr);
    fx.Assign(&a);   // from the base class: the base copy
    EXPECT_EQ(fx.GetStyle(), TThThreeDStyle::tdShadow);
    TThGlyphTextLayout layout(nullptr);
    // A layout is not a caption, so there is nothing to copy and Assign has to raise instead of
    // silently ignoring the source.
    EXPECT_THROW(a.Assign(&layout), EConvertError);
}

TEST(ThLayoutObjects, DefaultsAndOneNotificationPerAssign) {
    TThGlyphTextLayout plain(nullptr);
    TThButtonLayout button(nullptr);
    EXPECT_EQ(plain.GetAlignment(), TThAlignment::agTopLeft);
    EXPECT_EQ(plain.GetSpacing(), 2);
    EXPECT_EQ(button.GetAlignment(), TThAlignment::agCenter);
    EXPECT_EQ(button.GetArrowSize(), 3);

    // Four fields are set away from the defaults, yet Assign must report once, not once per field.
    TThButtonLayout source(nullptr);
    source.SetSpacing(9);
    source.SetAlignText2Glyph(TThTextArrange::taTop);
    source.SetArrow(true);
    source.SetArrowPosition(TThArrowPosition::apLeftGlyph);
    Counter c;
    button.OnChange = c.Handler();
    button.Assign(&source);
    EXPECT_EQ(c.Count, 1);
    EXPECT_EQ(button.GetSpacing(), 9);
    EXPECT_TRUE(button.GetArrow());
    EXPECT_EQ(button.GetArrowPosition(), TThArrowPosition::apLeftGlyph);

    // Both values differ from what the button holds by now (9 and agCenter), so the copy is
    // visible. The arrow set by the first Assign must survive, since a plain layout has none to
    // give.
    plain.SetSpacing(4);
    plain.SetAlignment(TThAlignment::agBottomRight);
    button.Assign(&plain);   // a plain layout: the five layout fields only
    EXPECT_EQ(c.Count, 2);
    EXPECT_EQ(button.GetSpacing(), 4);
    EXPECT_EQ(button.GetAlignment(), TThAlignment::agBottomRight);
    EXPECT_TRUE(button.GetArrow());
}

TEST(ThGradient, ColourSteps) {
    TThGradient g(nullptr);
    EXPECT_EQ(g.GetColorList().size(), 16u);
    EXPECT_EQ(g.GetColorList().front(), RGB(0, 0, 255));
    EXPECT_EQ(g.GetColorList().back(), RGB(0, 0, 0));
    // The middle of 0 and 255 is 127.5 and is expected as 128.
    g.SetColor(clBlack);
    g.SetEndColor(clWhite);
    g.SetColorCount(3);
    EXPECT_EQ(g.GetColorList(), (TThColorSteps{RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255)}));
    EXPECT_EQ(g.GetSummaryText(), "Vertical, Col: 3, 2 col mode");

    Counter c;
    g.OnChange = c.Handler();
    g.SetTwoColors(false);
    g.SetColorCount(10);
    // Each neighbouring pair gets one colour between, and pairs share their common end, so three
    // colours give five entries, not the ten of the colour count. Halves round away from the
    // pair's first colour: 127.5 becomes 128 when rising from 0 but 127 when falling from 255, and
    // 227.5 becomes 227 on the way from 255 to 200.
    g.SetColors({clBlack, clWhite, RGB(0, 0, 200)});
    EXPECT_EQ(c.Count, 3);
    EXPECT_EQ(g.GetColorList(), (TThColorSteps{RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255),
                                               RGB(127, 127, 227), RGB(0, 0, 200)}));
    EXPECT_EQ(g.GetSummaryText(), "Vertical, Col: 10, mult. col mode");
    // One colour forms no pair to blend, so the list is empty rather than holding that colour.
    g.SetColors({clRed});
    EXPECT_TRUE(g.GetColorList().empty());

    // Back in two-colour mode the colour count of 10 is used in full, and the palette has one
    // entry for each step.
    g.SetTwoColors(true);
    g.SetPaletteRealize(true);
    const auto* entries = PaletteEntries(g.GetPalette());
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries->size(), 10u);
    EXPECT_EQ((*entries)[0].Flags, 4);

    // The steps are equal, but the copy must not hold the source's palette handle.
    TThGradient copy(nullptr);
    copy.Assign(&g);
    EXPECT_EQ(copy.GetColorList(), g.GetColorList());
    EXPECT_NE(copy.GetPalette(), g.GetPalette());
}

TEST(ThGradient, PaintedShapes) {
    TThColorSteps steps;
    BuildGradientColors(clBlack, clWhite, 16, true, &steps);
    // Bands of a horizontal gradient start at MulDiv(i, 100, 16).
    auto b = Canvas(100, 10, clRed);
    GradientFill(b->GetCanvas(), Rect(0, 0, 100, 10), TThGradientStyle::gstHorizontal, 0, 0, 0, &steps);
    // MulDiv rounds to nearest: 6.25 gives 6, 12.5 gives 13 and 18.75 gives 19. Truncation would
    // start the third and fourth bands one pixel early, which the check of the pixel left of each
    // start would catch.
    const int starts[] = {0, 6, 13, 19, 25};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(guitest::BitmapRgb(b.get(), starts[i], 5), steps[size_t(i)]) << i;
        if (i > 0) {
            EXPECT_EQ(guitest::BitmapRgb(b.get(), starts[i] - 1, 5), steps[size_t(i - 1)]) << i;
        }
    }
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 99, 0), steps.back());

    // Vertical: the first colour at the top; drawn through a bitmap at the
    // rectangle's place.
    auto v = Canvas(20, 40, clRed);
    // The rectangle is 16 rows high for 16 steps, so each colour has one row: the first in row 10,
    // the last in row 25. Right and bottom are exclusive, so row 26 stays red. The rectangle lies
    // away from the origin to show a buffer copied to the wrong place.
    GradientFill(v->GetCanvas(), Rect(5, 10, 15, 26), TThGradientStyle::gstVertical, 0, gfBuffered, 0, &steps);
    EXPECT_EQ(guitest::BitmapRgb(v.get(), 5, 10), steps.front());
    EXPECT_EQ(guitest::BitmapRgb(v.get(), 14, 25), steps.back());
    EXPECT_EQ(guitest::BitmapRgb(v.get(), 4, 10), clRed);
    EXPECT_EQ(guitest::BitmapRgb(v.get(), 5, 26), clRed);

    // Square: colour 0 at the centre, the last at the corners.
    auto s = Canvas(40, 40, clRed);
    GradientFill(s->GetCanvas(), Rect(0, 0, 40, 40), TThGradientStyle::gstSquare, 0, gfClip, 0, &steps);
    EXPECT_EQ(guitest::BitmapRgb(s.get(), 20, 20), steps.front());
    EXPECT_EQ(guitest::BitmapRgb(s.get(), 0, 0), steps.back());

    // A single colour fills the shape once; an empty list paints nothing.
    TThColorSteps one{RGB(1, 2, 3)};
    auto e = Canvas(30, 30, clRed);
    GradientFill(e->GetCanvas(), Rect(0, 0, 30, 30), TThGradientStyle::gstTopLeft, 0, 0, 0, &one);
    EXPECT_EQ(guitest::BitmapRgb(e.get(), 29, 29), RGB(1, 2, 3));
    TThColorSteps none;
    auto n = Canvas(10, 10, clRed);
    // Even with buffering the canvas must stay red: no blank bitmap may be copied over it.
    GradientFill(n->GetCanvas(), Rect(0, 0, 10, 10), TThGradientStyle::gstElliptic, 0, gfBuffered, 0, &none);
    EXPECT_EQ(guitest::BitmapRgb(n.get(), 5, 5), clRed);

    // Clipped: nothing outside the rectangle even where shapes reach past it.
    auto c = Canvas(60, 60, clRed);
    GradientFill(c->GetCanvas(), Rect(10, 10, 50, 50), TThGradientStyle::gstElliptic, 0, gfClip, 0, &steps);
    EXPECT_EQ(guitest::BitmapRgb(c.get(), 9, 9), clRed);
    // The corner lies outside any ellipse that fits the rectangle, yet it must be painted, with
    // the last colour.
    EXPECT_EQ(guitest::BitmapRgb(c.get(), 10, 10), steps.back());
    EXPECT_EQ(guitest::BitmapRgb(c.get(), 30, 30), steps.front());
}

TEST(ThFillObject, FillsByStyle) {
    TThFillObject fill(nullptr);
    EXPECT_EQ(fill.GetStyle(), TThFillStyle::sfNone);
    EXPECT_EQ(fill.GetOptions(), (TThFillOptions{TThFillOption::foFillInner, TThFillOption::foGrUseBitmap}));
    auto b = Canvas(20, 20, clRed);
    // With sfNone the result is false and the canvas is untouched; the background colour passed in
    // is not used. This differs from the empty bitmap below, which also gives false but does paint
    // the background.
    EXPECT_FALSE(FillWithObject(&fill, b->GetCanvas(), Rect(0, 0, 20, 20), clWhite));
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 0, 0), clRed);

    fill.SetStyle(TThFillStyle::sfBrush);
    fill.GetBrush()->SetColor(clBlue);
    EXPECT_TRUE(FillWithObject(&fill, b->GetCanvas(), Rect(0, 0, 10, 10), clWhite));
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 9, 9), clBlue);
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 10, 10), clRed);

    // An empty bitmap: the background and false.
    fill.SetStyle(TThFillStyle::sfBitmap);
    EXPECT_FALSE(FillWithObject(&fill, b->GetCanvas(), Rect(0, 0, 20, 20), clLime));
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 15, 15), clLime);

    // An untiled bitmap at its alignment and offsets over the background.
    auto picture = Canvas(4, 4, clYellow);
    fill.SetBitmap(picture.get());
    fill.SetTileMode(TThTileMode::tmNone);
    fill.SetAlignment(TThAlignment::agBottomRight);
    // Bottom right places the 4 x 4 bitmap at (16, 16) in the 20 x 20 area, and the offset of -1
    // moves it to columns 15 to 18, rows 16 to 19. The pixels checked lie just inside and just
    // outside these edges.
    fill.SetOffsetX(-1);
    EXPECT_TRUE(FillWithObject(&fill, b->GetCanvas(), Rect(0, 0, 20, 20), clWhite));
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 18, 19), clYellow);
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 19, 19), clWhite);
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 15, 16), clYellow);
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 14, 16), clWhite);
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 15, 15), clWhite);

    // The alignment and offset set above still stand, but the tiles must reach both opposite
    // corners without a gap.
    fill.SetTileMode(TThTileMode::tmTile);
    FillWithObject(&fill, b->GetCanvas(), Rect(0, 0, 20, 20), clWhite);
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 0, 0), clYellow);
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 19, 19), clYellow);

    fill.SetStyle(TThFillStyle::sfGradient);
    fill.GetGradient()->SetColor(clBlack);
    fill.GetGradient()->SetEndColor(clWhite);
    FillWithObject(&fill, b->GetCanvas(), Rect(0, 0, 20, 20), clWhite);
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 10, 0), clBlack);
    EXPECT_EQ(guitest::BitmapRgb(b.get(), 10, 19), clWhite);
}

TEST(ThFillObject, NotificationsAndAssign) {
    TThFillObject fill(nullptr);
    Counter c;
    fill.OnChange = c.Handler();
    fill.SetStyle(TThFillStyle::sfBrush);
    EXPECT_EQ(c.Count, 1);
    fill.SetOffsetX(5);   // a brush: the offset is kept quietly
    EXPECT_EQ(fill.GetOffsetX(), 5);
    EXPECT_EQ(c.Count, 1);
    // The gradient reports too, although the style is sfBrush and it is not being painted: 1 + 2
    // makes 3.
    fill.GetBrush()->SetColor(clRed);   // owned objects report through the fill
    fill.GetGradient()->SetColor(clRed);
    EXPECT_EQ(c.Count, 3);
    EXPECT_EQ(fill.GetSummaryText(), "{Brush}");

    // Assign takes the style and brush but leaves alignment and offsets alone: OffsetX stays 0
    // although the source has 5. It reports once, even though the owned objects change as well.
    TThFillObject other(nullptr);
    other.SetAlignment(TThAlignment::agCenter);
    other.SetOffsetY(7);
    Counter d;
    other.OnChange = d.Handler();
    other.Assign(&fill);
    EXPECT_EQ(d.Count, 1);
    EXPECT_EQ(other.GetStyle(), TThFillStyle::sfBrush);
    EXPECT_EQ(other.GetBrush()->GetColor(), clRed);
    EXPECT_EQ(other.GetAlignment(), TThAlignment::agCenter);
    EXPECT_EQ(other.GetOffsetY(), 7);
    EXPECT_EQ(other.GetOffsetX(), 0);
}

TEST(ThBevel, Extents) {
    TThBevel bevel(nullptr);
    EXPECT_EQ(bevel.GetExtent(), 0);
    // The shadow style is held by both sides or by neither: setting it outside also sets it
    // inside, and giving the inside another style resets the outside to bvNone.
    bevel.SetStyleOuter(TThBevelStyle::bvShadow);
    EXPECT_EQ(bevel.GetStyleInner(), TThBevelStyle::bvShadow);
    bevel.SetWidthOuter(3);
    EXPECT_EQ(bevel.GetExtent(), 1);         // WidthInner + BorderInnerWidth
    EXPECT_EQ(bevel.GetShadowExtent(), 4);   // both widths
    bevel.SetStyleInner(TThBevelStyle::bvRaised);
    EXPECT_EQ(bevel.GetStyleOuter(), TThBevelStyle::bvNone);
    bevel.SetStyleOuter(TThBevelStyle::bvFrameLowered);
    bevel.SetBorderWidth(2);
    // BorderWidth 2, outer width 3 and inner width 1 make 6; the last 1 is in none of the widths
    // set or checked above. Without the shadow style both extents agree.
    EXPECT_EQ(bevel.GetExtent(), 2 + 3 + 1 + 1);
    EXPECT_EQ(bevel.GetShadowExtent(), bevel.GetExtent());

    Counter c;
    bevel.OnChange = c.Handler();
    bevel.SetStandardStyle(TThBorderStyle::lsRaised);   // not the standard mode: quiet
    EXPECT_EQ(c.Count, 0);
    bevel.SetMode(TThBevelMode::bmStandard);
    EXPECT_EQ(bevel.GetExtent(), 2);
    bevel.SetMode(TThBevelMode::bmEdge);
    // With no sides, only the inner border width of 3 counts; the BorderWidth of 2 set earlier
    // adds nothing in this mode.
    bevel.SetBorderSides({});
    bevel.SetBorderInnerWidth(3);
    EXPECT_EQ(bevel.GetExtent(), 3);
    bevel.SetMode(TThBevelMode::bmWindows);
    EXPECT_EQ(bevel.GetExtent(), 5);
    // A themed border reduces the extent from 5 to 0, inner border width included, while the mode
    // stays bmWindows.
    bevel.SetThemedBorder(true);
    EXPECT_EQ(bevel.GetExtent(), 0);
    EXPECT_EQ(bevel.GetSummaryText(), "{Windows}");
    TThBevel copy(nullptr);
    // The extent of 0 depends on the themed flag being copied: the source's mode and widths
    // without it gave 5.
    copy.Assign(&bevel);
    EXPECT_EQ(copy.GetExtent(), 0);
    EXPECT_EQ(copy.GetMode(), TThBevelMode::bmWindows);
    EXPECT_EQ(BorderStyleWidth(TThBorderStyle::lsSingleRaised), 1);
}
