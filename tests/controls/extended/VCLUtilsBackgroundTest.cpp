// What lies behind a windowless control, masked stretching, disabled
// image-list entries and discarding a queued message.
#include <gtest/gtest.h>

#include <memory>

#include "controls/extended/VCLUtils.h"
#include "controls/extended/XCCtrls.h"
#include "controls/standard/ScCoreUtils.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"
#include "win/Windows.h"

using namespace guitest;

namespace {

// A windowless control filled with one colour; it notes whether it was
// painting a copy.
class TBlock : public TGraphicControl {
public:
    TBlock(TComponent* owner, TColor colour) : TGraphicControl(owner), Colour(colour) {}
    TColor Colour;
    bool SawPaintCopy = false;

protected:
    void Paint() override {
        // Has to be noted during the painting, because the flag is taken off again once the copy
        // is done.
        SawPaintCopy = ControlState.Contains(TControlStateFlag::csPaintCopy);
        GetCanvas()->GetBrush()->SetColor(Colour);
        GetCanvas()->FillRect(GetClientRect());
    }
};

// The form owns the block. A block placed later lies above the earlier ones, so the order of calls
// sets what covers what.
TBlock* Place(TForm* form, TColor colour, int left, int top, int width, int height) {
    auto* block = new TBlock(form, colour);
    block->SetParent(form);
    block->SetBounds(left, top, width, height);
    return block;
}

}  // namespace

TEST(VCLUtils, ParentBackgroundShowsTheParentAndTheControlsBelowOnly) {
    Application->Initialize();
    TForm form(nullptr);
    form.SetBounds(10, 10, 200, 100);
    form.SetColor(clLime);
    // In form coordinates red spans 0 to 30 across, the control 20 to 60 and yellow 50 to 80. The
    // control thus overlaps red on its left and yellow on its right, with bare form between.
    TBlock* below = Place(&form, clRed, 0, 0, 30, 30);
    TBlock* control = Place(&form, clBlue, 20, 10, 40, 20);
    TBlock* above = Place(&form, clYellow, 50, 10, 30, 30);
    form.Show();
    TBitmap copy;
    copy.SetSize(40, 20);
    // Neither the form nor a block is black, so a pixel the copy missed would show.
    copy.GetCanvas()->GetBrush()->SetColor(clBlack);
    copy.GetCanvas()->FillRect({0, 0, 40, 20});
    // The control's corner, form (20, 10), becomes (0, 0) of the copy. Copy (15, 5) is form (35,
    // 15), just right of red; copy (35, 5) is form (55, 15), where yellow lies above the control
    // and must be missing.
    PaintParentBackground(control, copy.GetCanvas());
    TCanvas* c = copy.GetCanvas();
    EXPECT_EQ(c->GetPixel(2, 2), clRed);      // the block below, at form (22, 12)
    EXPECT_EQ(c->GetPixel(15, 5), clLime);    // the form
    EXPECT_EQ(c->GetPixel(35, 5), clLime);    // the block above is not copied
    EXPECT_TRUE(below->SawPaintCopy);
    // A flag left set would make later ordinary painting look like a copy.
    EXPECT_FALSE(below->ControlState.Contains(TControlStateFlag::csPaintCopy));
    EXPECT_FALSE(form.ControlState.Contains(TControlStateFlag::csPaintCopy));
    (void)above;

    // A transparent flat button shows what lies behind it.
    auto* button = new TXcSpeedButton(&form);
    button->SetParent(&form);
    button->SetBounds(5, 40, 60, 30);
    button->SetText("");
    button->SetFlat(true);
    button->Transparent = true;
    // Placed last, the strip would cover the button, hence SendToBack. It ends at x = 20 while the
    // button spans 5 to 65, so (10, 55) shows red through the button and (40, 55) the form.
    Place(&form, clRed, 0, 35, 20, 40)->SendToBack();
    const QImage grab = SaveGrab(&form, "xcspeedbutton_transparent");
    EXPECT_EQ(PixelAt(grab, 10, 55), clRed);
    EXPECT_EQ(PixelAt(grab, 40, 55), clLime);
}

TEST(VCLUtils, StretchMaskedBltLeavesTheMaskColourOut) {
    TBitmap source;
    source.SetSize(2, 2);
    TCanvas* s = source.GetCanvas();
    s->SetPixel(0, 0, clRed);
    s->SetPixel(1, 0, clFuchsia);
    s->SetPixel(0, 1, clFuchsia);
    s->SetPixel(1, 1, clBlue);
    TBitmap dest;
    dest.SetSize(8, 8);
    TCanvas* d = dest.GetCanvas();
    d->GetBrush()->SetColor(clGreen);
    d->FillRect({0, 0, 8, 8});
    // Each source pixel grows to a 2 by 2 block from (2, 2) on: (4, 2) comes from source (1, 0),
    // which is fuchsia and keeps the green, and (5, 5) from (1, 1), which is blue. The mask colour
    // has a bit set above its 24 colour bits and must still match plain fuchsia.
    StretchMaskedBlt(d->GetHandle(), 2, 2, 4, 4, s->GetHandle(), 0, 0, 2, 2, clFuchsia | 0x02000000);
    const struct {
        int X, Y;
        TColor Colour;
    } expected[] = {{2, 2, clRed}, {3, 3, clRed}, {4, 2, clGreen}, {2, 4, clGreen}, {5, 5, clBlue}, {1, 1, clGreen}};
    for (const auto& e : expected) EXPECT_EQ(d->GetPixel(e.X, e.Y), e.Colour) << e.X << "," << e.Y;
}

TEST(VCLUtils, DisabledImageListEntriesAndDiscardedMessages) {
    TImageList images(nullptr);
    images.SetWidth(4);
    images.SetHeight(4);
    TBitmap glyph;
    glyph.SetSize(4, 4);
    glyph.GetCanvas()->GetBrush()->SetColor(clWhite);
    glyph.GetCanvas()->FillRect({0, 0, 4, 4});
    glyph.GetCanvas()->SetPixel(1, 1, clBlack);
    // White is masked out, so the black pixel at (1, 1) is all that is left of the picture.
    images.AddMasked(&glyph, clWhite);
    TBitmap target;
    target.SetSize(8, 8);
    target.GetCanvas()->GetBrush()->SetColor(clSilver);
    target.GetCanvas()->FillRect({0, 0, 8, 8});
    // Drawn at (2, 2), the black pixel lands on (3, 3) in the shadow colour, and its highlight on
    // (4, 4). The masked part leaves the silver alone.
    DrawImageDisabled(&images, 0, target.GetCanvas(), 2, 2, clGray, clWhite, true);
    EXPECT_EQ(target.GetCanvas()->GetPixel(3, 3), clGray);
    EXPECT_EQ(target.GetCanvas()->GetPixel(4, 4), clWhite);
    EXPECT_EQ(target.GetCanvas()->GetPixel(2, 2), clSilver);
    // The canvas must come back with the brush colour it had, whatever the drawing used.
    EXPECT_EQ(target.GetCanvas()->GetBrush()->GetColor(), clSilver);

    Application->Initialize();
    TForm form(nullptr);
    HWND window = form.GetHandle();
    // The two messages differ in wParam alone, which shows below which one was taken.
    PostMessage(window, WM_USER + 1, 1, 0);
    PostMessage(window, WM_USER + 1, 2, 0);
    // Removes one message, the oldest, and not all of that number: the one with wParam 2 is still
    // found, and then the queue holds no more.
    DiscardQueuedMessage(window, WM_USER + 1);
    TMsg msg{};
    ASSERT_TRUE(PeekMessage(msg, window, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessage(msg, window, WM_USER + 1, WM_USER + 1, PM_REMOVE));

    // The length given to the string keeps the zero byte inside it. The copy has to go by length
    // too: index 1 is that byte and index 3 the terminator after 'b'. The buffer comes from new[],
    // so the caller frees it with delete[].
    char* copy = NewCStringCopy(std::string("a\0b", 3));
    EXPECT_EQ(copy[0], 'a');
    EXPECT_EQ(copy[1], '\0');
    EXPECT_EQ(copy[3], '\0');
    delete[] copy;
}
