// The flat speed button: groups, the latched state, what counts as a click,
// the flat face and its glyph states.
#include <gtest/gtest.h>

#include "controls/extended/XCCtrls.h"
#include "gui/ActnList.h"
#include "gui/ImgList.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"

using namespace guitest;

namespace {

// Gives each test a form of its own, not yet shown; a test shows it once its buttons are set up.
class XcSpeedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 300, 120);
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    // Group 0 means no group. The form owns the button, so TearDown frees it along with the form.
    TXcSpeedButton* Make(int left, int group = 0) {
        auto* button = new TXcSpeedButton(Form);
        button->SetParent(Form);
        button->SetBounds(left, 10, 60, 30);
        button->SetText("Ok");
        button->SetGroupIndex(group);
        return button;
    }
    // Presses inside the button at (5, 5) and lets go at the given point, which may lie outside
    // it.
    void Release(TXcSpeedButton* button, int x, int y) {
        SendMouse(button, QEvent::MouseButtonPress, 5, 5, Qt::LeftButton, Qt::LeftButton);
        SendMouse(button, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
    }
    TForm* Form = nullptr;
};

}  // namespace

TEST_F(XcSpeedButtonTest, GroupsKeepOneButtonDown) {
    TXcSpeedButton* alone = Make(10);
    // A button without a group cannot latch, so the request is ignored.
    alone->SetDown(true);
    EXPECT_FALSE(alone->GetDown());

    TXcSpeedButton* first = Make(80, 1);
    TXcSpeedButton* second = Make(150, 1);
    Form->Show();
    Click(first);
    EXPECT_TRUE(first->GetDown());
    // The latched look has a state of its own, apart from that of a button held by the mouse.
    EXPECT_EQ(first->GetState(), bpsExclusive);
    Click(first);   // AllowAllUp off: stays down
    EXPECT_TRUE(first->GetDown());
    // Latching one button of the group releases the other.
    Click(second);
    EXPECT_TRUE(second->GetDown());
    EXPECT_FALSE(first->GetDown());
    SaveGrab(Form, "xcspeedbutton_group");

    // AllowAllUp spreads through the group.
    second->SetAllowAllUp(true);
    // With AllowAllUp on, a click on the latched button raises it, where before it stayed down.
    Click(second);
    EXPECT_FALSE(second->GetDown());
}

TEST_F(XcSpeedButtonTest, AReleaseOnTheBottomEdgeStillClicks) {
    TXcSpeedButton* button = Make(10);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    Form->Show();
    // The limits differ by side on this 60 by 30 button: a release at y = 30, one past the last
    // row, still clicks, while one at x = 60, one past the last column, does not.
    Release(button, 10, button->GetClientHeight());
    EXPECT_EQ(clicks, 1);
    Release(button, button->GetClientWidth(), 10);
    EXPECT_EQ(clicks, 1);
    // A release outside gives no click but still takes the button out of its pressed state.
    EXPECT_EQ(button->GetState(), bpsUp);
}

TEST_F(XcSpeedButtonTest, PropertyLimits) {
    TXcSpeedButton* button = Make(10);
    // Too large a count is cut to 5, the highest allowed, instead of being refused.
    button->SetNumGlyphs(7);
    EXPECT_EQ(button->GetNumGlyphs(), 5);
    // Values below -1 become -1, which asks for automatic placing; 0 and above are real distances.
    button->SetMargin(-2);
    EXPECT_EQ(button->GetMargin(), -1);
    button->SetMargin(3);
    EXPECT_EQ(button->GetMargin(), 3);
}

TEST_F(XcSpeedButtonTest, FlatFaceAndGreyGlyphUntilTheMouseEnters) {
    TXcSpeedButton* button = Make(10);
    TBitmap glyph;
    glyph.SetSize(8, 8);
    glyph.GetCanvas()->GetBrush()->SetColor(clRed);
    glyph.GetCanvas()->FillRect({0, 0, 8, 8});
    glyph.GetCanvas()->SetPixel(0, 7, clWhite);   // the transparent colour
    button->SetGlyph(&glyph);
    // Without a caption the glyph sits in the middle of the face, where the lambda below reads its
    // pixel.
    button->SetText("");
    button->SetFlat(true);
    Form->Show();
    std::vector<std::string> events;
    button->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
    button->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
    const auto centre = [&](const QImage& image) {
        return PixelAt(image, button->GetLeft() + 30, button->GetTop() + 15);
    };
    QImage image = SaveGrab(Form, "xcspeedbutton_flat_inactive");
    const TColor grey = centre(image);
    EXPECT_NE(grey, clRed);
    // Equal red and green rule out a tinted red, whose green would be lower.
    EXPECT_EQ(GetRValue(grey), GetGValue(grey));

    // Sends the message directly, so the test does not depend on where the real pointer is.
    button->Perform(CM_MOUSEENTER);
    EXPECT_TRUE(button->GetMouseInControl());
    image = SaveGrab(Form, "xcspeedbutton_flat_hot");
    EXPECT_EQ(centre(image), clRed);
    button->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
}

namespace {

// A strip of count square cells of side size, cell k filled with colours[k]
// and a fuchsia bottom-left pixel.
std::unique_ptr<TBitmap> Strip(int size, int count, const std::vector<TColor>& colours = {}) {
    auto strip = std::make_unique<TBitmap>();
    strip->SetSize(size * count, size);
    for (int k = 0; k < count; ++k) {
        // Cells without a colour in the list come out red.
        strip->GetCanvas()->GetBrush()->SetColor(k < static_cast<int>(colours.size()) ? colours[k] : clRed);
        strip->GetCanvas()->FillRect(Bounds(k * size, 0, size, size));
    }
    // One pixel serves the whole strip, in cell 0, since the transparent colour is read from the
    // bottom-left corner. Without it the fill colour would be taken as transparent, and a red cell
    // would vanish.
    strip->GetCanvas()->SetPixel(0, size - 1, clFuchsia);
    return strip;
}

}  // namespace

TEST_F(XcSpeedButtonTest, AnActionChecksAGroupedButtonAndGivesAnEmptyGlyphItsImage) {
    TImageList images(Form);
    images.SetWidth(12);
    images.SetHeight(10);
    TBitmap green;
    green.SetSize(12, 10);
    green.GetCanvas()->GetBrush()->SetColor(clLime);
    green.GetCanvas()->FillRect(Rect(0, 0, 12, 10));
    // The picture holds no fuchsia, so it is opaque all over.
    images.AddMasked(&green, clFuchsia);
    TActionList list(Form);
    list.Images = &images;
    auto* action = new TAction(Form);
    action->SetActionList(&list);
    action->SetImageIndex(0);
    action->SetChecked(true);
    TXcSpeedButton* grouped = Make(10, 2);
    // Lets the action raise the button when it is unchecked below, although no other button of the
    // group is down.
    grouped->SetAllowAllUp(true);
    grouped->SetAction(action);
    // The checked state is taken over when the action is assigned, and followed afterwards.
    EXPECT_TRUE(grouped->GetDown());
    ASSERT_FALSE(grouped->GetGlyph()->GetEmpty());
    EXPECT_EQ(grouped->GetGlyph()->GetWidth(), 12);
    // The stored colour may carry bits above its 24 colour bits; the mask drops them before
    // comparing.
    EXPECT_EQ(grouped->GetGlyph()->GetTransparentColor() & 0xFFFFFF, clFuchsia);
    EXPECT_EQ(grouped->GetGlyph()->GetCanvas()->GetPixel(5, 5), clLime);
    action->SetChecked(false);
    EXPECT_FALSE(grouped->GetDown());

    // A button with a glyph of its own keeps it.
    TBitmap own;
    own.SetSize(8, 8);
    TXcSpeedButton* plain = Make(100);
    plain->SetGlyph(&own);
    plain->SetAction(action);
    // Still the 8 of its own glyph, not the 12 of the action's image.
    EXPECT_EQ(plain->GetGlyph()->GetWidth(), 8);
    EXPECT_FALSE(plain->GetDown());
}

TEST(XcButtonGlyph, TheStripDecidesTheGlyphCount) {
    struct Case {
        int Width, Height, Before, After;
    };
    // A width that is a whole multiple of the height sets the count: 80 / 16 = 5 and 32 / 16 = 2.
    // 96 / 16 = 6 is more than the limit of 5 and gives 1. 50 is no multiple of 16, so the count
    // set before, 3, stays.
    for (const Case& c : {Case{80, 16, 1, 5}, Case{96, 16, 3, 1}, Case{50, 16, 3, 3}, Case{32, 16, 1, 2}}) {
        TXcButtonGlyph glyph;
        glyph.ChangeNumGlyphs(c.Before);
        TBitmap strip;
        strip.SetSize(c.Width, c.Height);
        glyph.AssignGlyph(&strip);
        EXPECT_EQ(glyph.GetNumGlyphs(), c.After) << c.Width << "x" << c.Height;
    }
    TXcButtonGlyph glyph;
    // The strip is deleted at the end of this statement, so the glyph has to hold what it needs
    // itself.
    glyph.AssignGlyph(Strip(8, 1).get());
    EXPECT_EQ(glyph.GetTransparentColor(), clFuchsia);
    TBitmap empty;
    glyph.AssignGlyph(&empty);
    // Without a picture there is no image for any state, and -1 says so.
    EXPECT_EQ(glyph.GlyphIndex(bpsUp), -1);
}

TEST(XcButtonGlyph, GlyphsOfOneSizeShareAListWhoseSlotsAreReused) {
    using XCCtrlsGlyphs::GlyphCacheExists;
    {
        // On the heap so that they can be destroyed one at a time below, while the third lives to
        // the end of the block.
        auto first = std::make_unique<TXcButtonGlyph>();
        auto second = std::make_unique<TXcButtonGlyph>();
        TXcButtonGlyph other;
        // The cache is there as soon as a glyph object is, before any picture has been assigned.
        EXPECT_TRUE(GlyphCacheExists());
        first->AssignGlyph(Strip(16, 2, {clRed, clBlue}).get());
        second->AssignGlyph(Strip(16, 1).get());
        other.AssignGlyph(Strip(10, 1).get());
        // An image enters the list when its index is first asked for, so the order of these calls
        // decides the slots: first's up image, first's disabled one, then second's.
        const int up = first->GlyphIndex(bpsUp);
        // Two glyphs: pressed shows the up image, disabled the second cell.
        EXPECT_EQ(first->GlyphIndex(bpsDown), up);
        const int disabled = first->GlyphIndex(bpsDisabled);
        EXPECT_NE(disabled, up);
        EXPECT_EQ(second->GlyphIndex(bpsUp), disabled + 1);
        // Called for its effect: it puts the 10 by 10 image into a list, which makes the second
        // list counted below.
        other.GlyphIndex(bpsUp);
        EXPECT_EQ(first->GetGlyphList(), second->GetGlyphList());
        EXPECT_NE(first->GetGlyphList(), other.GetGlyphList());
        TBitmap drawn;
        drawn.SetSize(16, 16);
        // Draws the slot itself, to show that it holds the blue second cell and not a greyed first
        // one.
        first->GetGlyphList()->Draw(drawn.GetCanvas(), 0, 0, disabled);
        EXPECT_EQ(drawn.GetCanvas()->GetPixel(5, 5), clBlue);
        EXPECT_EQ(XCCtrlsGlyphs::GlyphCache()->ListCount(), 2);

        // The first glyph's slots go back and are taken again first.
        first.reset();
        // Two of the three slots in use were the first glyph's; the second glyph's up image is
        // left.
        EXPECT_EQ(second->GetGlyphList()->GetUsedCount(), 1);
        const int count = second->GetGlyphList()->GetCount();
        // The lowest free slot is filled first, so the list does not grow.
        EXPECT_EQ(second->GlyphIndex(bpsDisabled), 0);
        EXPECT_EQ(second->GetGlyphList()->GetCount(), count);
        // A list whose last slot is released is freed.
        second.reset();
        EXPECT_EQ(XCCtrlsGlyphs::GlyphCache()->ListCount(), 1);
    }
    // The last glyph went with the block, and the cache with it.
    EXPECT_FALSE(GlyphCacheExists());
}

// The smallest rectangle of the face holding pixels of colour.
TRect InkOf(TBitmap& face, TColor colour) {
    // Starts inside out so that the first match sets all four sides. Without a match it is
    // returned as it is, which equals no rectangle expected here.
    TRect r{1000, 1000, -1, -1};
    for (int y = 0; y < face.GetHeight(); ++y)
        for (int x = 0; x < face.GetWidth(); ++x)
            if (face.GetCanvas()->GetPixel(x, y) == colour) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                // Right and Bottom are exclusive, hence one past the pixel.
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r;
}

TEST(XcButtonGlyph, GlyphAndCaptionArePlacedByLayoutMarginAndSpacing) {
    TBitmap face;
    face.SetSize(100, 40);
    TCanvas* canvas = face.GetCanvas();
    // Measured on the canvas that is drawn on, as the font's size may differ between machines.
    const int w = canvas->TextWidth("Ok"), h = canvas->TextHeight("Ok");
    TXcButtonGlyph glyph;
    glyph.AssignGlyph(Strip(16, 1).get());
    using L = TButtonLayout;
    struct TCase {
        L Layout;
        int Margin, Spacing;
        TPoint Glyph, Text;   // top-left corners
    };
    // With margin and spacing both -1, the width left over is split evenly before, between and
    // after. If w were 18, that is (100 - 16 - 18) / 3 = 22: glyph at 22, caption at 22 + 16 + 22
    // = 60.
    const int third = (100 - 16 - w) / 3;
    // With a margin of -1 and a fixed spacing, glyph, gap and caption are centred as one block. If
    // h were 15, that is 20 - 36 / 2 = 2: the glyph's top is 40 - 2 - 16 = 22 and the caption's 22
    // - 5 - 15 = 2.
    const int bottomMargin = 40 / 2 - (16 + 5 + h) / 2;
    // Across the layout's direction both parts are centred: (40 - 16) / 2 = 12 and (100 - 16) / 2
    // = 42. A margin of 4 on the right puts the glyph at 100 - 4 - 16 = 80. With the glyph on top
    // at margin 3 and spacing -1, the caption is centred in the 21 rows below it.
    const TCase cases[] = {
        {L::blGlyphLeft, -1, -1, {third, 12}, {third + 16 + third, 20 - h / 2}},
        {L::blGlyphRight, 4, 2, {80, 12}, {80 - 2 - w, 20 - h / 2}},
        {L::blGlyphTop, 3, -1, {42, 3}, {50 - w / 2, 3 + 16 + (40 - 3 - 16) / 2 - h / 2}},
        {L::blGlyphBottom, -1, 5, {42, 40 - bottomMargin - 16}, {50 - w / 2, 40 - bottomMargin - 16 - 5 - h}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Layout));
        // Wiped for each case, or red left by the last one would widen the rectangle found by
        // InkOf.
        canvas->GetBrush()->SetColor(clWhite);
        canvas->FillRect(Rect(0, 0, 100, 40));
        // The return value is the caption's place alone; the glyph's has to be found from its
        // pixels.
        const TRect text = glyph.Render(canvas, Rect(0, 0, 100, 40), "Ok", c.Layout, c.Margin, c.Spacing, bpsUp, false);
        EXPECT_EQ(text, Bounds(c.Text.X, c.Text.Y, w, h));
        // The transparent corner does not shrink the result, as its row and its column hold other
        // red pixels.
        EXPECT_EQ(InkOf(face, clRed), Bounds(c.Glyph.X, c.Glyph.Y, 16, 16));
    }
    // A caption wider than its room is shortened with an ellipsis.
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 100, 40));
    const TRect cut = glyph.Render(canvas, Rect(0, 0, 100, 40), std::string(40, 'W'), L::blGlyphLeft, 2, 2, bpsUp, false);
    EXPECT_LE(cut.Right, 100);
    EXPECT_GT(cut.Width(), 0);
}

TEST(XcButtonGlyph, ListImagesTakeThePlaceOfTheGlyphInEachState) {
    TImageList images(nullptr);
    images.SetWidth(12);
    images.SetHeight(12);
    images.AddMasked(Strip(12, 1, {clBlue}).get(), clFuchsia);
    TXcButtonGlyph glyph;
    glyph.AssignGlyph(Strip(16, 1).get());   // set aside while the list image is valid
    TBitmap face;
    face.SetSize(40, 40);
    TCanvas* canvas = face.GetCanvas();
    // Returns the middle pixel, which lies inside both the 12 pixel list image and the 16 pixel
    // glyph, so its colour tells which was drawn.
    auto render = [&](TXcButtonPaintState state, int index) {
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->FillRect(Rect(0, 0, 40, 40));
        glyph.RenderWithImages(canvas, Rect(0, 0, 40, 40), "", TButtonLayout::blGlyphTop, -1, -1, state, false,
                               &images, index);
        return canvas->GetPixel(20, 20);
    };
    EXPECT_EQ(render(bpsUp, 0), clBlue);
    // The list image is placed by its own size, (40 - 12) / 2 = 14, not by the 16 of the glyph it
    // replaces.
    EXPECT_EQ(InkOf(face, clBlue), Bounds(14, 14, 12, 12));
    const TColor grey = render(bpsInactive, 0);
    // All three channels equal means a true grey, not a darker blue.
    EXPECT_EQ(GetRValue(grey), GetGValue(grey));
    EXPECT_EQ(GetGValue(grey), GetBValue(grey));
    EXPECT_NE(grey, clBlue);
    EXPECT_NE(render(bpsDisabled, 0), clBlue);
    EXPECT_EQ(render(bpsUp, 5), clRed) << "an index outside the list shows the glyph";

    // The grey image is built once into the shared list of its size, and
    // anew (in the same slot) when the list's picture changes.
    XCCtrlsGlyphs::TGlyphList* list = XCCtrlsGlyphs::GlyphCache()->GetList(12, 12);
    EXPECT_EQ(list->GetUsedCount(), 1);
    const int listSize = list->GetCount();
    // The second drawing has to reuse the slot: same colour, same number of slots used, same list
    // size.
    EXPECT_EQ(render(bpsInactive, 0), grey);
    EXPECT_EQ(list->GetUsedCount(), 1);
    EXPECT_EQ(list->GetCount(), listSize);
    // The index and the size stay the same and the picture alone changes, so a grey image kept by
    // index would now be out of date.
    images.Replace(0, Strip(12, 1, {clRed}).get(), nullptr);
    const TColor redGrey = render(bpsInactive, 0);
    EXPECT_NE(redGrey, grey);
    EXPECT_EQ(GetRValue(redGrey), GetBValue(redGrey));
    // The glyph gave its slot back and took one anew: the list it left,
    // empty, went; the one of its size now is another.
    list = XCCtrlsGlyphs::GlyphCache()->GetList(12, 12);
    EXPECT_EQ(list->GetUsedCount(), 1);
    EXPECT_EQ(list->GetCount(), listSize);
}

// The glyph has no picture of its own here, so the one list counted holds the grey copy. The image
// list outlives the glyph, yet the copy, its list and the cache go when the glyph is destroyed.
TEST(XcButtonGlyph, AListImagesGreyCopyGoesWithItsGlyph) {
    TImageList images(nullptr);
    images.SetWidth(12);
    images.SetHeight(12);
    images.AddMasked(Strip(12, 1, {clBlue}).get(), clFuchsia);
    {
        TXcButtonGlyph glyph;
        TBitmap face;
        face.SetSize(40, 40);
        glyph.RenderWithImages(face.GetCanvas(), Rect(0, 0, 40, 40), "", TButtonLayout::blGlyphTop, -1, -1,
                               bpsInactive, false, &images, 0);
        EXPECT_EQ(XCCtrlsGlyphs::GlyphCache()->ListCount(), 1);
    }
    EXPECT_FALSE(XCCtrlsGlyphs::GlyphCacheExists());
}

TEST(XcButtonGlyph, FramesFollowTheTableOfStyles) {
    struct Case {
        bool Pressed;
        TXcButtonStyle Style;
        bool Flat;
        TColor OuterTopLeft, OuterBottomRight, InnerTopLeft, InnerBottomRight;
        // How far the returned rectangle lies inside the painted one: with 3, a 20 pixel square
        // gives 3 to 17.
        int Inset;
    };
    using S = TXcButtonStyle;
    // As a colour in the table it means that the ring is not painted and the canvas shows through.
    const TColor face = clGreen;   // the canvas before painting
    // A flat button has one painted ring and an inset of 2, in all styles listed. A raised or
    // pressed one that is not flat has a second ring inside, and mostly an inset of 3; the pressed
    // bsWin31 frame paints that ring at the top left alone and has 2.
    const Case cases[] = {
        {true, S::bsNew, false, clWindowFrame, clBtnHighlight, clBtnShadow, clBtnFace, 3},
        {true, S::bsAutoDetect, true, clWindowFrame, clBtnHighlight, face, face, 2},
        {true, S::bsWin31, false, clWindowFrame, clWindowFrame, clBtnShadow, face, 2},
        {true, S::bsWin31, true, clWindowFrame, clBtnHighlight, face, face, 2},
        {false, S::bsNew, false, clBtnHighlight, clWindowFrame, clBtnFace, clBtnShadow, 3},
        {false, S::bsNew, true, clBtnHighlight, clBtnShadow, face, face, 2},
        {false, S::bsWin31, false, clWindowFrame, clWindowFrame, clBtnHighlight, clBtnShadow, 3},
        {false, S::bsWin31, true, clBtnHighlight, clWindowFrame, face, face, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Pressed << int(c.Style) << c.Flat);
        TBitmap bitmap;
        bitmap.SetSize(20, 20);
        TCanvas* canvas = bitmap.GetCanvas();
        canvas->GetBrush()->SetColor(face);
        canvas->FillRect({0, 0, 20, 20});
        const TRect inner = PaintButtonFrame(canvas, {0, 0, 20, 20}, c.Pressed, c.Style, c.Flat);
        EXPECT_EQ(inner.Left, c.Inset);
        EXPECT_EQ(inner.Right, 20 - c.Inset);
        const auto rgb = [&](int x, int y) { return canvas->GetPixel(x, y); };
        // The table holds system colours, which have to be turned into RGB before they can match a
        // pixel read back. The points stay clear of the corners, where two edges meet.
        EXPECT_EQ(rgb(0, 5), ColorToRGB(c.OuterTopLeft));
        EXPECT_EQ(rgb(19, 5), ColorToRGB(c.OuterBottomRight));
        EXPECT_EQ(rgb(5, 19), ColorToRGB(c.OuterBottomRight));
        // Columns 1 and 18 belong to the inner ring, one pixel inside the outer one at 0 and 19.
        EXPECT_EQ(rgb(1, 5), ColorToRGB(c.InnerTopLeft));
        EXPECT_EQ(rgb(18, 5), ColorToRGB(c.InnerBottomRight));
    }
}
