// Text on a canvas beyond plain lines: turned fonts, extra spacing between
// characters, and text outlines recorded as paths.
#include <gtest/gtest.h>

#include <functional>

#include <QPainter>

#include "gui/GuiTest.h"
#include "win/Windows.h"

using namespace guitest;

namespace {

constexpr int kSize = 200;
constexpr TPoint kOrigin{100, 100};

void White(TBitmap& bitmap) {
    bitmap.SetSize(kSize, kSize);
    bitmap.GetCanvas()->GetBrush()->SetColor(clWhite);
    bitmap.GetCanvas()->FillRect(Rect(0, 0, kSize, kSize));
    bitmap.GetCanvas()->GetFont()->SetHeight(-20);
    bitmap.GetCanvas()->GetFont()->SetColor(clBlack);
}

// The smallest rectangle holding every pixel that is not white (empty when none).
TRect Ink(TBitmap& bitmap) {
    const QImage& image = bitmap.Image();
    TRect r{kSize, kSize, 0, 0};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return IsRectEmpty(r) ? TRect{} : r;
}

int CountColor(TBitmap& bitmap, QRgb rgb) {
    int n = 0;
    const QImage& image = bitmap.Image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return n;
}

}  // namespace

TEST(CanvasTextTest, ATurnedFontWritesAlongItsAngleFromTheStartPoint) {
    const std::string text = "Quorvia";
    // Where the ink must lie for each angle, relative to the start point and
    // to the text's width w and height h.
    struct TCase {
        int Orientation;
        bool ThroughExtTextOut;
    };
    for (const TCase& c : {TCase{0, false}, TCase{900, false}, TCase{1800, false}, TCase{2700, false},
                           TCase{900, true}, TCase{2700, true}}) {
        SCOPED_TRACE(c.Orientation);
        TBitmap bitmap;
        White(bitmap);
        TCanvas* canvas = bitmap.GetCanvas();
        const int w = canvas->TextWidth(text), h = canvas->TextHeight(text);
        canvas->GetFont()->SetOrientation(c.Orientation);
        // The extent is measured along the base line, whatever the angle.
        EXPECT_EQ(canvas->TextWidth(text), w);
        canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
        if (c.ThroughExtTextOut) {
            SetBkMode(canvas->GetHandle(), TRANSPARENT);
            ExtTextOut(canvas->GetHandle(), kOrigin.X, kOrigin.Y, 0, nullptr, text);
        } else {
            canvas->TextOut(kOrigin.X, kOrigin.Y, text);
        }
        const TRect ink = Ink(bitmap);
        TRect box;
        switch (c.Orientation) {
            case 0: box = {kOrigin.X, kOrigin.Y, kOrigin.X + w, kOrigin.Y + h}; break;
            case 900: box = {kOrigin.X, kOrigin.Y - w, kOrigin.X + h, kOrigin.Y}; break;
            case 1800: box = {kOrigin.X - w, kOrigin.Y - h, kOrigin.X, kOrigin.Y}; break;
            default: box = {kOrigin.X - h, kOrigin.Y, kOrigin.X, kOrigin.Y + w}; break;
        }
        ASSERT_FALSE(IsRectEmpty(ink));
        EXPECT_GE(ink.Left, box.Left - 1);
        EXPECT_GE(ink.Top, box.Top - 1);
        EXPECT_LE(ink.Right, box.Right + 1);
        EXPECT_LE(ink.Bottom, box.Bottom + 1);
        // The run is long along the base line and short across it.
        const bool upright = c.Orientation == 0 || c.Orientation == 1800;
        EXPECT_GT(upright ? ink.Width() : ink.Height(), w * 3 / 4);
        EXPECT_LT(upright ? ink.Height() : ink.Width(), h + 2);
    }
}

TEST(CanvasTextTest, OrientationKeepsWithinAFullTurnAndTravelsWithTheFont) {
    TFont font;
    for (auto [given, kept] : {std::pair{3600, 0}, {-900, 2700}, {4500, 900}, {450, 450}}) {
        font.SetOrientation(given);
        EXPECT_EQ(font.GetOrientation(), kept) << given;
    }
    TFont copy;
    copy.Assign(&font);
    EXPECT_EQ(copy.GetOrientation(), 450);
}

TEST(CanvasTextTest, CharacterExtraWidensTheTextByThatMuchPerCharacter) {
    TBitmap bitmap;
    White(bitmap);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    const std::string text = "abcd";
    const int plain = canvas->TextWidth(text);
    canvas->TextOut(10, 10, text);
    const int plainInk = Ink(bitmap).Width();

    EXPECT_EQ(SetTextCharacterExtra(canvas->GetHandle(), 6), 0);
    EXPECT_EQ(GetTextCharacterExtra(canvas->GetHandle()), 6);
    EXPECT_EQ(canvas->TextWidth(text), plain + 4 * 6);
    TRect calc{0, 0, 1000, 0};
    DrawText(canvas->GetHandle(), text, calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.Width(), plain + 4 * 6);
    White(bitmap);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas->TextOut(10, 10, text);
    EXPECT_EQ(SetTextCharacterExtra(canvas->GetHandle(), 0), 6);
    EXPECT_EQ(canvas->TextWidth(text), plain);
    // Three gaps lie inside the ink; the last character's extra is blank.
    EXPECT_NEAR(Ink(bitmap).Width(), plainInk + 3 * 6, 1);
    EXPECT_EQ(SetTextCharacterExtra(nullptr, 1), static_cast<int>(0x80000000u));
}

// Between a canvas's texts on one painter, the painter's font may change
// under it (set straight on the painter, or spaced by the context's
// character extra): each text still comes in the canvas's own font, with
// the extra spacing in force, as on a fresh painter.
TEST(CanvasTextTest, TextAfterThePaintersFontChangedUnderItTakesTheCanvasFontAgain) {
    EnsureQtApplication();
    struct TStep {
        const char* What;
        int Extra;  // the context's character extra for the step's text
        std::function<void(QPainter&)> Before;
    };
    QFont serif("DejaVu Serif");
    serif.setPixelSize(19);
    serif.setBold(true);
    const TStep steps[] = {
        {"first", 0, [](QPainter&) {}},
        {"painter's font set", 0, [&](QPainter& p) { p.setFont(serif); }},
        {"set and put back", 0, [&](QPainter& p) { p.save(); p.setFont(serif); p.restore(); }},
        {"extra spacing", 3, [](QPainter&) {}},
        {"extra spacing gone", 0, [](QPainter&) {}},
        {"painter's font set again", 0, [&](QPainter& p) { p.setFont(serif); }},
    };
    auto text = [](TCanvas& canvas, int row) {
        canvas.GetFont()->SetName("DejaVu Sans");
        canvas.GetFont()->SetHeight(-13);
        canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas.GetBrush()->SetColor(clWhite);
        canvas.TextRect(Rect(2, 2 + row * 24, 190, 24 + row * 24), 4, 4 + row * 24, "Aprovado 9,5");
    };
    QImage together(kSize, kSize, QImage::Format_RGB32), apart(kSize, kSize, QImage::Format_RGB32);
    together.fill(Qt::gray);
    apart.fill(Qt::gray);
    {
        QPainter painter(&together);
        TCanvas canvas;
        canvas.SetHandle(&painter);
        for (int row = 0; row < static_cast<int>(std::size(steps)); ++row) {
            steps[row].Before(painter);
            SetTextCharacterExtra(&painter, steps[row].Extra);
            text(canvas, row);
        }
        canvas.SetHandle(nullptr);
    }
    for (int row = 0; row < static_cast<int>(std::size(steps)); ++row) {
        QPainter painter(&apart);
        TCanvas canvas;
        canvas.SetHandle(&painter);
        SetTextCharacterExtra(&painter, steps[row].Extra);
        text(canvas, row);
        SetTextCharacterExtra(&painter, 0);
        canvas.SetHandle(nullptr);
    }
    for (int row = 0; row < static_cast<int>(std::size(steps)); ++row)
        EXPECT_TRUE(together.copy(0, row * 24, kSize, 26) == apart.copy(0, row * 24, kSize, 26)) << steps[row].What;
}

TEST(CanvasTextTest, APathTakesTheTextsOutlineAndTheCanvasPenStrokesIt) {
    TBitmap bitmap;
    White(bitmap);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetFont()->SetHeight(-60);
    canvas->GetFont()->SetStyle(TFontStyles{TFontStyle::fsBold});
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    HDC dc = canvas->GetHandle();
    EXPECT_FALSE(StrokePath(dc));   // no path yet
    EXPECT_FALSE(EndPath(dc));

    ASSERT_TRUE(BeginPath(dc));
    canvas->TextOut(20, 20, "O");
    EXPECT_FALSE(StrokePath(dc));   // still open
    EXPECT_TRUE(EndPath(dc));
    EXPECT_TRUE(IsRectEmpty(Ink(bitmap))) << "recording paints nothing";

    // (Reading the pixels ended the bitmap's painter and its path.)
    dc = canvas->GetHandle();
    BeginPath(dc);
    canvas->TextOut(20, 20, "O");
    EndPath(dc);
    canvas->GetPen()->SetColor(clRed);
    canvas->GetPen()->SetWidth(3);
    ASSERT_TRUE(StrokePath(canvas->GetHandle()));
    EXPECT_FALSE(StrokePath(canvas->GetHandle())) << "a stroke uses the path up";
    const TRect outline = Ink(bitmap);
    ASSERT_FALSE(IsRectEmpty(outline));
    EXPECT_GT(CountColor(bitmap, qRgb(255, 0, 0)), 100);
    EXPECT_EQ(CountColor(bitmap, qRgb(0, 0, 0)), 0) << "the font colour does not fill the letter";
    // The inside of the O stays white: only the outline is drawn.
    const QRgb centre = bitmap.Image().pixel((outline.Left + outline.Right) / 2, (outline.Top + outline.Bottom) / 2);
    EXPECT_EQ(centre & 0xFFFFFF, 0xFFFFFFu);

    // DrawText records where the formats place the line; FillPath fills it
    // with the canvas's brush.
    White(bitmap);
    canvas->GetFont()->SetHeight(-30);
    dc = canvas->GetHandle();
    BeginPath(dc);
    TRect box{0, 0, kSize, kSize};
    DrawText(dc, "I", box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPath(dc);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(clBlue);
    ASSERT_TRUE(FillPath(canvas->GetHandle()));
    const TRect bar = Ink(bitmap);
    EXPECT_NEAR((bar.Left + bar.Right) / 2, kSize / 2, 3);
    EXPECT_NEAR((bar.Top + bar.Bottom) / 2, kSize / 2, 6);
    EXPECT_GT(CountColor(bitmap, qRgb(0, 0, 255)), 30);

    BeginPath(canvas->GetHandle());
    canvas->TextOut(0, 0, "x");
    EXPECT_TRUE(AbortPath(canvas->GetHandle()));
    EXPECT_FALSE(EndPath(canvas->GetHandle()));
}
