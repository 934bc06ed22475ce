// Effect text, its measuring, and the glyph-text layout.
#include <gtest/gtest.h>

#include <set>

#include "controls/themed/ThButtonLayout.h"
#include "controls/themed/ThEffectText.h"
#include "controls/themed/ThFXCaption.h"
#include "gui/GuiTest.h"
#include "win/Windows.h"

namespace {

// Checks how effect text is measured and drawn, and how a glyph, its caption and an arrow are
// arranged in a client rectangle. White makes the canvases, and Measured supplies the text sizes
// from which the layout expectations are computed, so these do not depend on one font's metrics.
// Colours and PixelsOf read a drawing back as sets. The drawing tests then compare an effect with
// plain text drawn at a shifted position, or examine the bounding box of the ink.
std::unique_ptr<TBitmap> White(int w, int h, bool large = false) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(TPixelFormat::pf24bit);
    b->SetSize(w, h);
    // Large bold text has whole pixels of its exact colour inside the strokes.
    if (large) {
        b->GetCanvas()->GetFont()->SetHeight(-28);
        b->GetCanvas()->GetFont()->SetStyle({TFontStyle::fsBold});
    }
    b->GetCanvas()->GetBrush()->SetColor(clWhite);
    b->GetCanvas()->FillRect(Rect(0, 0, w, h));
    return b;
}

// The mask keeps the low 24 bits, so the entries compare equal to plain colours such as clBlue. A
// system colour must go through ColorToRGB before it is looked up here.
std::set<TColor> Colours(TBitmap* b) {
    std::set<TColor> out;
    const QImage& img = b->Image();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) out.insert(FromQColor(img.pixelColor(x, y)) & 0xFFFFFF);
    return out;
}

// The pixels of colour c.
std::set<std::pair<int, int>> PixelsOf(TBitmap* b, TColor c) {
    // Only exact matches count, so edge pixels blended with the background are left out. Thin text
    // could therefore yield an empty set, which is why the drawing tests ask White for the large
    // font.
    std::set<std::pair<int, int>> out;
    const QImage& img = b->Image();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((FromQColor(img.pixelColor(x, y)) & 0xFFFFFF) == c) out.insert({x, y});
    return out;
}

// MeasureFxText takes the rectangle with a width of 200 and writes the measured size back into it.
// A null caption measures plain text. A caption that is passed in can be changed by the call, as
// its origin is in the measuring test.
TRect Measured(const std::string& text, TTh3DCaption* caption = nullptr) {
    TRect r = Rect(0, 0, 200, 0);
    TFont font;
    MeasureFxText(text, caption, r, 0, 0, true, false, &font);
    return r;
}

}  // namespace

TEST(ThGlyphTextLayout, RadioButtonCaptionBesideItsGlyph) {
    TThGlyphTextLayout layout(nullptr);
    layout.SetAlignment(TThAlignment::agTopLeft);
    layout.SetSpacing(4);
    auto glyph = White(13, 13);
    auto b = White(120, 30);
    TRect glyphRect = Rect(0, 0, 13, 13);
    const std::string text = "Individual";
    const TRect m = Measured(text);
    // The result holds the union of glyph and text at 0, the text at 1 and the glyph at 2; entry 3
    // stays empty here.
    auto rects = LayoutGlyphText(b->GetCanvas(), text, nullptr, 0, fxEnabled, false, true, false, &layout, clNone,
                                 nullptr, glyphRect, glyph->GetCanvas(), Rect(0, 0, 120, 30));
    ASSERT_GE(m.Height(), 13);
    // With a text height of 17, for example, the glyph moves down by 2. The assertion above keeps
    // this difference from being negative.
    const int gOff = (m.Height() - 13) / 2;   // the glyph is centred on the taller text
    EXPECT_EQ(rects[2], Rect(0, gOff, 13, 13 + gOff));
    // The left edge of 18 is the glyph's 13, the spacing of 4 and the text's own inset of 1.
    EXPECT_EQ(rects[1], Bounds(18, 1, m.Width(), m.Height()));
    EXPECT_EQ(rects[0], Rect(0, std::min(gOff, 1), 18 + m.Width(), std::max(13 + gOff, 1 + m.Height())));
    EXPECT_EQ(glyphRect, Rect(1, 1, 119, 29));   // no focus flag: the client inset by one
    EXPECT_TRUE(rects[3] == TRect{});
}

TEST(ThGlyphTextLayout, ArrangementsAndMeasuring) {
    TThGlyphTextLayout layout(nullptr);
    const TRect client = Rect(10, 20, 210, 120);
    const TRect m = Measured("Coletivo");
    // Without a glyph the spacing does not count.
    TRect glyphRect{};
    // Measuring needs no canvas, neither for the text nor for the glyph, so both are null.
    auto rects = LayoutGlyphText(nullptr, "Coletivo", nullptr, 0, glMeasureOnly, false, true, false, &layout,
                                 clNone, nullptr, glyphRect, nullptr, client);
    EXPECT_EQ(rects[1], Bounds(11, 21, m.Width(), m.Height()));
    // Measuring only: the focus is glyph and text inflated by two.
    TRect expected = rects[0];
    InflateRect(expected, 2, 2);
    EXPECT_EQ(glyphRect, expected);

    // A glyph taller than the text: taRightTop puts it one pixel down,
    // taLeftTop at the top.
    layout.SetSpacing(3);
    for (auto arrange : {TThTextArrange::taRightTop, TThTextArrange::taLeftTop}) {
        layout.SetAlignText2Glyph(arrange);
        // This argument goes in as the glyph's size and comes back as the focus rectangle, so it
        // must be set afresh for every call.
        TRect g = Rect(0, 0, 20, 40);
        auto r = LayoutGlyphText(nullptr, "Coletivo", nullptr, 0, glMeasureOnly | glGlyphPresent, false, true, false,
                                 &layout, clNone, nullptr, g, nullptr, client);
        const int tOff = (40 - m.Height()) / 2;
        if (arrange == TThTextArrange::taRightTop) {
            EXPECT_EQ(r[2], Rect(10, 21, 30, 61));
            EXPECT_EQ(r[1], Bounds(10 + 20 + 3 + 1, 20 + tOff + 1, m.Width(), m.Height()));
        } else {
            // The glyph's left edge counts the text width and the spacing but not the text's inset
            // of one. The text ends at 11 + width and the glyph starts at 13 + width, so the gap
            // is 2 and not 3.
            EXPECT_EQ(r[2], Bounds(10 + m.Width() + 3, 20, 20, 40));
            EXPECT_EQ(r[1], Bounds(11, 21 + tOff, m.Width(), m.Height()));
        }
    }
    // Stacked and centred in the client.
    layout.SetAlignText2Glyph(TThTextArrange::taBottom);
    layout.SetAlignment(TThAlignment::agCenter);
    TRect g = Rect(0, 0, 16, 16);
    auto r = LayoutGlyphText(nullptr, "Coletivo", nullptr, 0, glMeasureOnly | glGlyphPresent, false, true, false,
                             &layout, clNone, nullptr, g, nullptr, client);
    // The client is 200 by 100. With a text height of 13, for example, the block is 16 + 3 + 13 =
    // 32 high, so its top is 20 + 34 = 54 and the text starts at 54 + 16 + 3 + 1 = 74.
    const int blockW = std::max(16, m.Width()), blockH = 16 + 3 + m.Height();
    const int left = 10 + (200 - blockW) / 2, top = 20 + (100 - blockH) / 2;
    EXPECT_EQ(r[2].TopLeft(), Point(left + (blockW - 16) / 2, top));
    EXPECT_EQ(r[1].TopLeft(), Point(left + 1, top + 16 + 3 + 1));

    // An arrow beside the text widens it.
    TThButtonLayout button(nullptr);
    button.SetArrow(true);
    button.SetAlignment(TThAlignment::agTopLeft);
    TRect none{};
    auto a = LayoutGlyphText(nullptr, "Coletivo", nullptr, 0, glMeasureOnly, false, true, false, &button, clNone,
                             nullptr, none, nullptr, client);
    // The text rectangle itself grows by 8 pixels, so its width is no longer that of the text
    // alone.
    EXPECT_EQ(a[1].Width(), m.Width() + 5 + 3);
}

TEST(ThEffectText, MeasuringAddsTheEffectDepth) {
    const TRect space = Measured(" ");
    // Empty text measures like a single space, so an empty caption still takes up a line's height.
    EXPECT_EQ(Measured(""), space);
    TTh3DCaption caption(nullptr);
    caption.SetStyle(TThThreeDStyle::tdRaisedShadow);
    caption.SetLightDepth(2);
    caption.SetShadowDepth(3);
    const TRect plain = Measured("Abc");
    const TRect raised = Measured("Abc", &caption);
    // The light depth of 2 and the shadow depth of 3 add up to 5 on both axes.
    EXPECT_EQ(raised.Width(), plain.Width() + 5);
    EXPECT_EQ(raised.Height(), plain.Height() + 5);

    TThFxCaption fx(nullptr);
    fx.SetOrigin(4, 5);
    int changes = 0;
    fx.OnChange = [&](TObject*) { ++changes; };
    // Measuring writes to the caption: before an angle is set, the origin (4, 5) is cleared to (0,
    // 0) without a change report.
    Measured("Abc", &fx);
    EXPECT_EQ(fx.GetPosX(), 0);
    EXPECT_EQ(fx.GetPosY(), 0);
    EXPECT_EQ(changes, 0);
    fx.SetAngle(90);
    // SetAngle may have reported by itself, so the count restarts to catch only what measuring
    // does.
    changes = 0;
    const TRect turned = Measured("Abc", &fx);
    EXPECT_GT(changes, 0);   // the origin moved and was reported
    EXPECT_EQ(turned.Width(), plain.Height());
    EXPECT_EQ(turned.Height(), plain.Width());

    // One third of the way from the first colour to the second. Each difference is divided with
    // truncation toward zero and then added: 100 - 33 = 67 and 200 - 66 = 134, where rounding
    // would give 133.
    EXPECT_EQ(BlendColor(RGB(0, 100, 200), RGB(255, 0, 0), 1, 3), RGB(85, 67, 134));
    TRect r = Rect(5, 5, 45, 15);
    // A turned rectangle loses its position and starts at (0, 0), with 40 by 10 becoming 10 by 40.
    // An angle of 0 leaves both position and size alone.
    RotateRectBounds(r, 90);
    EXPECT_EQ(r, Rect(0, 0, 10, 40));
    r = Rect(5, 5, 45, 15);
    RotateRectBounds(r, 0);
    EXPECT_EQ(r, Rect(5, 5, 45, 15));
}

TEST(ThEffectText, DisabledRaisedCaptionIsDrawnSunken) {
    TTh3DCaption caption(nullptr);
    caption.SetStyle(TThThreeDStyle::tdRaised);
    caption.SetDisabledStyle(TThDisabledStyle::ds3d);
    caption.SetLightColor(clRed);
    caption.SetLightDepth(4);
    auto b = White(120, 50, true);
    b->GetCanvas()->GetFont()->SetColor(clBlue);
    // The flags lack fxEnabled, which selects the disabled style: the text comes out in the system
    // grey and the font's blue is not used.
    DrawFxText(b->GetCanvas(), "Xyz", &caption, nullptr, 0, 0, Rect(2, 2, 118, 48));
    const std::set<TColor> seen = Colours(b.get());
    EXPECT_TRUE(seen.count(ColorToRGB(clGrayText)));
    EXPECT_FALSE(seen.count(clBlue));
    // Sunken: the light copy lies four pixels right and below the grey text.
    auto plain = White(120, 50, true);
    plain->GetCanvas()->GetFont()->SetColor(clRed);
    // The light depth of 4 added to the corner at (2, 2) gives (6, 6). Without a caption the text
    // keeps the font's colour even with flags of 0.
    DrawFxText(plain->GetCanvas(), "Xyz", nullptr, nullptr, 0, 0, Rect(6, 6, 114, 48));
    const auto light = PixelsOf(b.get(), clRed);
    const auto expected = PixelsOf(plain.get(), clRed);
    EXPECT_FALSE(light.empty());
    // This is a subset test and not an equality, because the grey text covers part of the light
    // copy.
    for (const auto& p : light) EXPECT_TRUE(expected.count(p)) << p.first << "," << p.second;
}

TEST(ThEffectText, ExtrudeDrawsShadowCopiesThenTheText) {
    TTh3DCaption caption(nullptr);
    caption.SetStyle(TThThreeDStyle::tdExtrude);
    caption.SetShadowDepth(6);
    caption.SetShadowColor(clGreen);
    auto b = White(120, 50, true);
    b->GetCanvas()->GetFont()->SetColor(clBlue);
    DrawFxText(b->GetCanvas(), "Xy", &caption, nullptr, fxEnabled, 0, Rect(2, 2, 118, 48));
    // Six copies at (1, 1) .. (6, 6), the text itself at (6, 6).
    auto plain = White(120, 50, true);
    plain->GetCanvas()->GetFont()->SetColor(clBlue);
    // The corner at (2, 2) plus the depth of 6 gives (8, 8). The two blue sets can be equal
    // because the text is drawn last, over its shadow.
    DrawFxText(plain->GetCanvas(), "Xy", nullptr, nullptr, fxEnabled, 0, Rect(8, 8, 118, 48));
    EXPECT_EQ(PixelsOf(b.get(), clBlue), PixelsOf(plain.get(), clBlue));
    // The shadow copies start five pixels left of and above the text.
    const auto shadow = PixelsOf(b.get(), clGreen);
    const auto text = PixelsOf(b.get(), clBlue);
    // For an empty set minX and minY return their start value of 1 << 30, so the test stops here
    // if either colour is missing.
    ASSERT_FALSE(shadow.empty());
    ASSERT_FALSE(text.empty());
    auto minX = [](const auto& set) {
        int m = 1 << 30;
        for (const auto& p : set) m = std::min(m, p.first);
        return m;
    };
    auto minY = [](const auto& set) {
        int m = 1 << 30;
        for (const auto& p : set) m = std::min(m, p.second);
        return m;
    };
    // The copy at (1, 1) and the text at (6, 6) are five pixels apart; the bound of 4 allows for
    // edge pixels whose blended colour is not matched.
    EXPECT_LE(minX(shadow), minX(text) - 4);
    EXPECT_LE(minY(shadow), minY(text) - 4);
}

TEST(ThEffectText, TurnedOutlinedAndTracedCaptionsDrawThroughTheCanvas) {
    // The ink's bounding box of a colour.
    auto box = [](TBitmap* b, TColor c) {
        // The box starts inside out, so the first pixel sets every side. Without ink its width and
        // height stay equal and negative, which fails the size checks below. Right and Bottom are
        // exclusive, hence the + 1.
        TRect r{10000, 10000, -1, -1};
        for (auto [x, y] : PixelsOf(b, c)) {
            r.Left = std::min(r.Left, x);
            r.Top = std::min(r.Top, y);
            r.Right = std::max(r.Right, x + 1);
            r.Bottom = std::max(r.Bottom, y + 1);
        }
        return r;
    };
    TThFxCaption fx(nullptr);
    fx.SetStyle(TThThreeDStyle::tdNone);
    fx.SetAngle(90);
    fx.SetOrigin(0, 100);   // the text starts at the bottom and reads upwards
    auto b = White(60, 140, true);
    b->GetCanvas()->GetFont()->SetColor(clBlue);
    DrawFxText(b->GetCanvas(), "Abc", &fx, nullptr, 2, 0, Rect(10, 10, 60, 140));
    const TRect turned = box(b.get(), clBlue);
    EXPECT_GT(turned.Height(), turned.Width());
    // The rectangle's top of 10 plus the origin's 100 is where the text starts, with one pixel of
    // tolerance.
    EXPECT_LE(turned.Bottom, 10 + 100 + 1);
    EXPECT_EQ(b->GetCanvas()->GetFont()->GetOrientation(), 0) << "the canvas font is level again";

    // The outline style strokes the letters' edges: the inside of an O stays white.
    TTh3DCaption outline(nullptr);
    outline.SetStyle(TThThreeDStyle::tdOutline);
    outline.SetShadowDepth(2);
    auto o = White(80, 50, true);
    o->GetCanvas()->GetFont()->SetColor(clRed);
    DrawFxText(o->GetCanvas(), "O", &outline, nullptr, 2, 0, Rect(5, 5, 80, 50));
    const TRect ring = box(o.get(), clRed);
    // The ring must be wide enough for its midpoint to lie inside the letter and not on a stroke.
    ASSERT_GT(ring.Width(), 10);
    EXPECT_EQ(FromQColor(o->Image().pixelColor((ring.Left + ring.Right) / 2, (ring.Top + ring.Bottom) / 2)) & 0xFFFFFF,
              clWhite);

    // Tracing spreads the characters by that many pixels each.
    TTh3DCaption traced(nullptr);
    auto plain = White(200, 50, true);
    plain->GetCanvas()->GetFont()->SetColor(clBlue);
    DrawFxText(plain->GetCanvas(), "IIII", &traced, nullptr, 2, 0, Rect(5, 5, 200, 50));
    traced.SetTracing(5);
    auto wide = White(200, 50, true);
    wide->GetCanvas()->GetFont()->SetColor(clBlue);
    DrawFxText(wide->GetCanvas(), "IIII", &traced, nullptr, 2, 0, Rect(5, 5, 200, 50));
    // Four letters have three gaps between them, so the ink widens by 15; spacing after the last
    // letter adds no ink.
    EXPECT_NEAR(box(wide.get(), clBlue).Width(), box(plain.get(), clBlue).Width() + 3 * 5, 1);
}
