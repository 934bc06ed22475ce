// Flat speed buttons: glyph strips, grouping, flat grey painting, layout.
#include <gtest/gtest.h>

#include <QImage>

#include "gui/GuiTest.h"
#include "report/RP_Ctrls.h"

namespace {

// The form is the owner and parent of the controls, so tests create buttons with plain new and
// leave them to the form deleted in TearDown. Bitmaps are different: Strip hands its result to the
// caller, who holds it in a unique_ptr.
class RpSpeedButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApplication();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 100);
    }
    void TearDown() override { delete form; }

    TrpSpeedButton* AddButton(int left, int group = 0)
    {
        // Group 0, the default, makes a button that stands alone; buttons given the same nonzero
        // number act as one group.
        auto* b = new TrpSpeedButton(form);
        b->SetParent(form);
        b->SetLeft(left);
        b->SetGroupIndex(group);
        return b;
    }

    // A strip of n pictures of h x h: a red square on the olive key colour.
    static TBitmap* Strip(int width, int height)
    {
        auto* bmp = new TBitmap;
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(qRgb(128, 128, 0));
        // A border of 3 pixels keeps the key colour. In a 16 x 16 strip the red runs from 3 to 12
        // both ways, so (8, 8) is red and (0, 0) is key colour; in a wider strip just the first
        // picture gets a square.
        for (int y = 3; y < height - 3; ++y)
            for (int x = 3; x < std::min(width, height) - 3; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
        bmp->SetImage(img);
        return bmp;
    }

    TForm* form = nullptr;
};

TEST_F(RpSpeedButtonTest, StripWidthDecidesNumGlyphs)
{
    // The count is width / height when that is a whole number up to 4: 64 / 16 gives 4 and 32 / 16
    // gives 2. 80 / 16 would be 5, above the limit, and falls back to 1.
    struct Case { int width; int expected; } cases[] = {{64, 4}, {80, 1}, {32, 2}, {16, 1}};
    for (const Case& c : cases) {
        TrpSpeedButton* b = AddButton(0);
        // Starts from 3, which no case expects, so a matching count must come from SetGlyph.
        b->SetNumGlyphs(3);
        std::unique_ptr<TBitmap> strip(Strip(c.width, 16));
        b->SetGlyph(strip.get());
        EXPECT_EQ(b->GetNumGlyphs(), c.expected) << c.width;
    }
    // Not a multiple of the height: the count stays as it was.
    TrpSpeedButton* b = AddButton(0);
    b->SetNumGlyphs(3);
    std::unique_ptr<TBitmap> odd(Strip(50, 16));
    b->SetGlyph(odd.get());
    EXPECT_EQ(b->GetNumGlyphs(), 3);
    // 9 is cut to the upper limit of 4, and the 0 that follows does not bring the count down.
    b->SetNumGlyphs(9);
    EXPECT_EQ(b->GetNumGlyphs(), 4);
    b->SetNumGlyphs(0);
    EXPECT_EQ(b->GetNumGlyphs(), 4);
}

TEST_F(RpSpeedButtonTest, DownNeedsAGroupAndAllowAllUpLetsItGoUp)
{
    TrpSpeedButton* single = AddButton(0);
    // Without a group the request to go down is dropped silently, with no exception.
    single->SetDown(true);
    EXPECT_FALSE(single->GetDown());

    TrpSpeedButton* a = AddButton(30, 1);
    TrpSpeedButton* b = AddButton(60, 1);
    form->Show();
    a->SetDown(true);
    EXPECT_TRUE(a->GetDown());
    EXPECT_EQ(a->GetState(), bsExclusive);
    guitest::Click(b);
    EXPECT_TRUE(b->GetDown());
    EXPECT_FALSE(a->GetDown()) << "the other button of the group goes up";
    EXPECT_EQ(a->GetState(), bsUp);

    // Clicking the down button without AllowAllUp leaves it down.
    guitest::Click(b);
    EXPECT_TRUE(b->GetDown());
    // With AllowAllUp it goes up; the setting spreads to the group.
    b->SetAllowAllUp(true);
    // Set on b alone and read back from a, since the buttons of one group have to agree on it.
    EXPECT_TRUE(a->GetAllowAllUp());
    guitest::Click(b);
    EXPECT_FALSE(b->GetDown());
}

TEST_F(RpSpeedButtonTest, PlainButtonClicksOnReleaseInsideOnly)
{
    TrpSpeedButton* b = AddButton(0);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    form->Show();
    guitest::Click(b);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->GetState(), bsUp);
    // The counter staying at 1 shows that a disabled button swallows the click.
    b->SetEnabled(false);
    guitest::Click(b);
    EXPECT_EQ(clicks, 1);
}

TEST_F(RpSpeedButtonTest, FlatGrayedButtonIsGreyUntilTheMouseIsOver)
{
    TrpSpeedButton* b = AddButton(10);
    b->SetFlat(true);
    std::unique_ptr<TBitmap> strip(Strip(16, 16));
    b->SetGlyph(strip.get());
    int entered = 0;
    b->OnMouseEnter = [&](TObject*) { ++entered; };
    form->Show();

    // GetPaintedState reports what the last painting used, so an image has to be grabbed before
    // each reading.
    QImage idle = b->GrabImage();
    EXPECT_EQ(b->GetPaintedState(), bsGrey);
    const QColor grey = idle.pixelColor(11, 11);
    EXPECT_EQ(grey.red(), grey.green());
    // Pure red has no green or blue to add, so its grey is the red share alone: 77 * 255 = 19635,
    // and shifted right by 8 that is 76.
    EXPECT_EQ(grey.red(), (77 * 255) >> 8);

    // The message is sent straight to the button, so the result does not depend on where the real
    // mouse pointer is.
    b->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(b->GetMouseInside());
    QImage hot = guitest::SaveGrab(b, "rp_speedbutton_hot");
    EXPECT_EQ(b->GetPaintedState(), bsUp);
    EXPECT_EQ(hot.pixelColor(11, 11), QColor(255, 0, 0));

    b->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(b->GetMouseInside());
    // The mouse is outside again, as in the grey painting above, so bsUp can come from this
    // setting alone.
    b->SetGrayedInactive(false);
    b->GrabImage();
    EXPECT_EQ(b->GetPaintedState(), bsUp);
}

TEST_F(RpSpeedButtonTest, DisabledAndGreyImagesAreDerived)
{
    TButtonGlyph glyph;
    std::unique_ptr<TBitmap> strip(Strip(16, 16));
    glyph.SetGlyph(strip.get());
    // No call names a key colour; the glyph takes it from the strip itself.
    EXPECT_EQ(glyph.GetTransparentColor(), static_cast<TColor>(RGB(128, 128, 0)));
    const QImage up = glyph.StateImage(bsUp);
    // The strip holds a single picture, so the disabled and grey images have to be computed from
    // the normal one.
    const QImage disabled = glyph.StateImage(bsDisabled);
    const QImage grey = glyph.StateImage(bsGrey);
    ASSERT_FALSE(up.isNull());
    EXPECT_EQ(up.pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_EQ(qAlpha(up.pixel(0, 0)), 0) << "the key colour is transparent";
    EXPECT_NE(disabled.pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_EQ(qRed(grey.pixel(8, 8)), qGreen(grey.pixel(8, 8)));
    // A second request reuses the built image instead of adding another.
    const int upIndex = glyph.BuildImage(bsUp);
    EXPECT_GE(upIndex, 0);
    // The requests alternate between up and down, so both indexes must stay valid side by side;
    // keeping just the latest image would fail here.
    const int built = glyph.BuildImage(bsDown);
    EXPECT_NE(built, upIndex);
    EXPECT_EQ(glyph.BuildImage(bsUp), upIndex);
    EXPECT_EQ(glyph.BuildImage(bsDown), built);
}

TEST_F(RpSpeedButtonTest, MarginAndSpacingLayout)
{
    TrpSpeedButton* b = AddButton(0);
    // Values below -1 become -1, the setting that leaves the placing to the layout; 3 is kept as a
    // fixed margin.
    b->SetMargin(-2);
    EXPECT_EQ(b->GetMargin(), -1);
    b->SetMargin(3);
    EXPECT_EQ(b->GetMargin(), 3);

    TButtonGlyph glyph;
    std::unique_ptr<TBitmap> strip(Strip(16, 16));
    glyph.SetGlyph(strip.get());
    TBitmap canvasBitmap;
    canvasBitmap.SetSize(10, 10);
    TCanvas* canvas = canvasBitmap.GetCanvas();
    TPoint gp;
    TRect tr;
    // The area to fill is the 100 x 22 rectangle, not the 10 x 10 bitmap. With -1 for both margin
    // and spacing, the width left by glyph and text is shared among three gaps: before, between
    // and after.
    glyph.CalcLayout(canvas, Rect(0, 0, 100, 22), "Ab", TButtonLayout::blGlyphLeft, -1, -1, gp, tr);
    const int gapBefore = gp.X, gapBetween = tr.Left - (gp.X + 16), gapAfter = 100 - tr.Right;
    EXPECT_EQ(gapBefore, gapBetween);
    // Dividing by three can leave a rest of 1 or 2 pixels, which ends up in the last gap.
    EXPECT_LE(std::abs(gapAfter - gapBefore), 2);
    // The glyph is centred in the height: (22 - 16) / 2 = 3.
    EXPECT_EQ(gp.Y, 3);
}

TEST_F(RpSpeedButtonTest, WideButtonPaintsWithoutTheOffscreenBitmap)
{
    TrpSpeedButton* small = AddButton(0);
    TrpSpeedButton* wide = AddButton(30);
    wide->SetWidth(120);
    form->Show();
    // Both buttons must have been painted before the flags below mean anything.
    small->GrabImage();
    wide->GrabImage();
    EXPECT_TRUE(small->GetPaintedOffscreen());
    EXPECT_FALSE(wide->GetPaintedOffscreen());
}

TEST_F(RpSpeedButtonTest, ToolBarItemsTakeTheDirectionOfTheBarsContainer)
{
    auto* container = new TPanel(form);
    container->SetParent(form);
    // Set before the items get their parent, because they choose their alignment at that moment.
    // The container stands at the left, so the bar runs downwards and its items stack with alTop.
    container->SetAlign(TAlign::alLeft);
    auto* bar = new TPanel(form);
    bar->SetParent(container);
    auto* button = new TrpTBButton(form);
    auto* sep = new TrpTBSeparator(form);
    auto* slot = new TrpTBPanel(form);
    EXPECT_TRUE(button->GetFlat());
    EXPECT_EQ(sep->GetWidth(), 8);
    button->SetParent(bar);
    sep->SetParent(bar);
    slot->SetParent(bar);
    EXPECT_EQ(button->GetAlign(), TAlign::alTop);
    EXPECT_EQ(sep->GetAlign(), TAlign::alTop);
    EXPECT_EQ(slot->GetAlign(), TAlign::alTop);
    container->SetAlign(TAlign::alTop);
    // Taking the button out and putting it back makes it choose again, now for a container along
    // the top, where items line up with alLeft.
    button->SetParent(nullptr);
    button->SetParent(bar);
    EXPECT_EQ(button->GetAlign(), TAlign::alLeft);
}

}  // namespace
