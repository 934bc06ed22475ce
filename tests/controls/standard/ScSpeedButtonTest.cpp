// Speed buttons: groups, presses, repeat, drop-down menu, glyph engine.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include "controls/standard/ScSpeedButton.h"
#include "gui/ActnList.h"
#include "gui/ImgList.h"
#include "gui/GuiTest.h"

using namespace guitest;

namespace {

// Exercises a speed button through simulated mouse input, control messages and grabbed pixels, and
// the glyph engine through objects of its own. The fixture shows a form with two buttons, and each
// test sets the properties it needs before the first press, then reads back state, click counts or
// colours. The drawing and cache tests take their glyph from Strip, whose bitmap belongs to the
// caller. The cache tests count lists held in one shared place, so glyph objects must be gone
// before the last check.
TBitmap* Strip(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    // The red block keeps a 3-pixel fuchsia edge and stays in the first square cell: for 64 by 16
    // it covers x 3 to 12 and y 3 to 12, so the other three cells are plain fuchsia.
    for (int y = 3; y < height - 3; ++y)
        for (int x = 3; x < std::min(width, height) - 3; ++x) image.setPixel(x, y, qRgb(200, 0, 0));
    auto* bitmap = new TBitmap;
    bitmap->SetImage(image);
    return bitmap;
}

// Builds a fresh form for each test. Positions given to Press and Release are relative to the
// button, while pixel checks crop the form's image at the button's bounds.
class ScSpeedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 240, 100);
        A = Add(10);
        B = Add(60);
        Form->Show();
        Application->ProcessMessages();
    }
    // The buttons were created with the form as owner, so deleting the form frees them too; tests
    // must not keep using A or B past this point.
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    // Each button is 40 by 30 at top 10, so A covers x 10 to 49 of the form and B x 60 to 99.
    // Changing the size breaks the crops and the "outside" positions used below.
    TScImageSpeedButton* Add(int left) {
        auto* b = new TScImageSpeedButton(Form);
        b->SetParent(Form);
        b->SetBounds(left, 10, 40, 30);
        return b;
    }
    // The last argument is the set of buttons held after the event: left on a press, none on a
    // release. Only Release handles pending messages afterwards, so a test can look at the pressed
    // state in between.
    void Press(TControl* c, int x, int y) { SendMouse(c, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton); }
    void Release(TControl* c, int x, int y) {
        SendMouse(c, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
        Application->ProcessMessages();
    }
    TForm* Form = nullptr;
    TScImageSpeedButton* A = nullptr;
    TScImageSpeedButton* B = nullptr;
};

TEST_F(ScSpeedButtonTest, Defaults) {
    // A new button is needed here, because the fixture has already given A and B other bounds.
    auto* b = new TScImageSpeedButton(Form);
    EXPECT_EQ(b->GetWidth(), 25);
    EXPECT_EQ(b->GetLayout(), TButtonLayout::blGlyphTop);
    EXPECT_EQ(b->GetSpacing(), 1);
    EXPECT_EQ(b->InitPause, 500);
    EXPECT_EQ(b->RepeatInterval, 100);
    EXPECT_TRUE(b->GetShowHint());
    // ShowHint is the button's own setting and is not taken from its parent.
    EXPECT_FALSE(b->GetParentShowHint());
    EXPECT_EQ(b->GetImageIndex(), -1);
    b->SetDown(true);   // no group: never down
    EXPECT_FALSE(b->GetDown());
}

TEST_F(ScSpeedButtonTest, GroupButtonsAreExclusive) {
    // Sharing the non-zero index 1 makes the two buttons a group; with no group a button would
    // never stay down.
    A->SetGroupIndex(1);
    B->SetGroupIndex(1);
    int clicks = 0;
    A->OnClick = [&](TObject*) { ++clicks; };
    Press(A, 10, 10);
    Release(A, 10, 10);
    EXPECT_TRUE(A->GetDown());
    EXPECT_EQ(clicks, 1);
    Press(B, 10, 10);
    Release(B, 10, 10);
    EXPECT_TRUE(B->GetDown());
    // B going down raised A, although A received no input of its own.
    EXPECT_FALSE(A->GetDown());
    SaveGrab(Form, "ScSpeedButton_group");
    // Without AllowAllUp a click on the down button leaves it down.
    Press(B, 10, 10);
    Release(B, 10, 10);
    EXPECT_TRUE(B->GetDown());
}

TEST_F(ScSpeedButtonTest, ReleaseOutsideNeitherClicksNorToggles) {
    int clicks = 0;
    A->OnClick = [&](TObject*) { ++clicks; };
    Press(A, 10, 10);
    EXPECT_EQ(A->GetState(), TScSpeedButtonState::sbsDown);
    // x 100 lies outside the 40-pixel button while the left button is still held, so the press is
    // suspended, not ended: moving back to x 12 shows it down again.
    SendMouse(A, QEvent::MouseMove, 100, 10, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(A->GetState(), TScSpeedButtonState::sbsUp);
    SendMouse(A, QEvent::MouseMove, 12, 10, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(A->GetState(), TScSpeedButtonState::sbsDown);
    // The pointer leaves a second time so that the release happens outside, which drops the click.
    SendMouse(A, QEvent::MouseMove, 100, 10, Qt::NoButton, Qt::LeftButton);
    Release(A, 100, 10);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(A->GetState(), TScSpeedButtonState::sbsUp);
}

TEST_F(ScSpeedButtonTest, DropDownMenuPressReleasesAtOnceWithoutClick) {
    auto* menu = new TPopupMenu(Form);
    auto* item = new TMenuItem(menu);
    item->SetCaption("Item");
    menu->GetItems()->Add(item);
    int clicks = 0, popups = 0;
    A->OnClick = [&](TObject*) { ++clicks; };
    menu->OnPopup = [&](TObject*) { ++popups; };
    A->SetDropDownMenu(menu);
    Press(A, 10, 10);
    // The count is checked before any release, which shows that the menu opens within the press
    // itself.
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(menu->GetPopupComponent(), A);
    // The button is already up while its menu is open, so the release that follows finds no press
    // to complete and does not click.
    EXPECT_EQ(A->GetState(), TScSpeedButtonState::sbsUp);
    Release(A, 10, 10);
    EXPECT_EQ(clicks, 0);
    // Closes the Qt menu that the press left open.
    menu->GetItems()->SubMenu()->hide();
    EXPECT_EQ(A->GetDropDownMenuPos().X, -1);
    // 30 is the button's height, so the menu hangs directly below it, one pixel to the left.
    EXPECT_EQ(A->GetDropDownMenuPos().Y, 30);
    delete menu;   // the button forgets it
    EXPECT_EQ(A->GetDropDownMenu(), nullptr);
}

TEST_F(ScSpeedButtonTest, HoldingWithAllowTimerRepeatsClicks) {
    A->SetAllowTimer(true);
    // Both values differ from the defaults of 500 and 100, so the interval checks below prove that
    // the button reads these fields. They are set before the press that starts the timer.
    A->InitPause = 60;
    A->RepeatInterval = 20;
    int clicks = 0;
    A->OnClick = [&](TObject*) { ++clicks; };
    Press(A, 10, 10);
    // The test is the clock: each expiry of the repeat timer is one tick.
    TTimer* timer = A->GetRepeatTimer();
    ASSERT_NE(timer, nullptr);
    const auto tick = [timer] {
        // A failed ASSERT in a lambda returns only from the lambda. The click is then missing, and
        // the count checked after the tick fails as well.
        ASSERT_TRUE(timer->GetEnabled());
        timer->OnTimer(timer);
    };
    EXPECT_TRUE(timer->GetEnabled());
    EXPECT_EQ(timer->GetInterval(), 60u);   // the initial pause
    EXPECT_EQ(clicks, 0);
    tick();   // the pause is over: the first repeated click
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(timer->GetInterval(), 20u);   // then one click per repeat interval
    tick();
    tick();
    // One click came from the end of the pause and two from the repeat ticks.
    EXPECT_EQ(clicks, 3);
    Release(A, 10, 10);
    EXPECT_EQ(clicks, 4);   // the release clicks once
    EXPECT_FALSE(timer->GetEnabled());
    // A late tick after the release clicks no more.
    timer->OnTimer(timer);
    EXPECT_EQ(clicks, 4);
}

TEST_F(ScSpeedButtonTest, FlatInactiveButtonDrawsNoFrameAndAGrayGlyph) {
    std::unique_ptr<TBitmap> glyph(Strip(16, 16));
    A->SetGlyph(glyph.get());
    A->SetFlat(true);
    // Both the form and the button are told that the pointer is gone, so the first grab shows the
    // inactive look.
    LeaveWidget(Form);
    A->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(A));
    // Cuts out A's bounds, so pixel positions below are relative to the button.
    QImage image = SaveGrab(Form, "ScSpeedButton_flat").copy(10, 10, 40, 30);
    // The corner has the plain face colour, which means that no frame was drawn.
    EXPECT_EQ(PixelAt(image, 0, 0), ColorToRGB(clBtnFace));
    // This position falls within the glyph's red block, as the hover check at the same place
    // shows.
    const TColor inactive = PixelAt(image, 20, 12);
    const QColor c = ToQColor(inactive);
    EXPECT_EQ(c.red(), c.green());   // grey
    A->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(A));
    image = SaveGrab(Form, "ScSpeedButton_hover").copy(10, 10, 40, 30);
    EXPECT_NE(PixelAt(image, 0, 0), ColorToRGB(clBtnFace));   // framed
    // TColor keeps red in the lowest byte: 0xC8 is 200, the red that Strip painted, so hovering
    // restores the original colour.
    EXPECT_EQ(PixelAt(image, 20, 12), static_cast<TColor>(0x0000C8));
}

TEST_F(ScSpeedButtonTest, AnActionGivesItsImageAndCheckedReachesAGroupedButton) {
    TImageList images(Form);
    images.SetWidth(16);
    images.SetHeight(16);
    std::unique_ptr<TBitmap> glyph(Strip(16, 16));
    // The same picture goes in twice so that index 1, used by the action, exists. Fuchsia becomes
    // the transparent colour.
    images.AddMasked(glyph.get(), clFuchsia);
    images.AddMasked(glyph.get(), clFuchsia);
    // Declared after the image list it points to, so it is destroyed first.
    TActionList list(Form);
    list.Images = &images;
    auto* action = new TAction(Form);
    action->SetActionList(&list);
    action->SetCaption("Gravar");
    action->SetImageIndex(1);
    A->SetGroupIndex(3);
    // A is alone in group 3; without AllowAllUp it could not come up again when Checked turns
    // false.
    A->SetAllowAllUp(true);
    A->SetAction(action);
    // The button gets the image list through the action's list, and only the index from the action
    // itself.
    EXPECT_EQ(A->GetImages(), &images);
    EXPECT_EQ(A->GetImageIndex(), 1);
    EXPECT_EQ(A->GetCaption(), "Gravar");
    // Down follows Checked while the two agree...
    action->SetChecked(true);
    EXPECT_TRUE(A->GetDown());
    action->SetChecked(false);
    EXPECT_FALSE(A->GetDown());
    // ...and not while they differ.
    A->SetDown(true);
    action->SetCaption("Salvar");
    EXPECT_TRUE(A->GetDown());
    EXPECT_EQ(A->GetCaption(), "Salvar");
}

TEST_F(ScSpeedButtonTest, DoubleBufferingPaintsThroughABitmapToTheSamePixels) {
    // Notes what each paint draws on.
    struct TProbe : TScImageSpeedButton {
        using TScImageSpeedButton::TScImageSpeedButton;
        std::vector<int> Devices;
        void Paint() override {
            // Notes the kind of device before the inherited painting runs, so each paint adds
            // exactly one entry, in order.
            Devices.push_back(GetCanvas()->GetHandle()->device()->devType());
            TScImageSpeedButton::Paint();
        }
    };
    auto* probe = new TProbe(Form);
    probe->SetParent(Form);
    // Placed to the right of B, which ends at x 99, so nothing overlaps the cropped area.
    probe->SetBounds(120, 10, 40, 30);
    std::unique_ptr<TBitmap> glyph(Strip(16, 16));
    probe->SetGlyph(glyph.get());
    EXPECT_TRUE(probe->GetDoubleBuffered());
    const QImage buffered = SaveGrab(Form, "ScSpeedButton_buffered").copy(120, 10, 40, 30);
    probe->SetDoubleBuffered(false);
    const QImage direct = Form->GrabImage().copy(120, 10, 40, 30);
    const std::vector<int>& devices = probe->Devices;
    // Exactly two paints are expected, one for each grab. An extra one would shift the entries,
    // and the device checks below would compare the wrong paint.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0], int(QInternal::Image));
    // Without buffering the button draws straight on the device of the grab, which is not a
    // QImage.
    EXPECT_NE(devices[1], int(QInternal::Image));
    EXPECT_EQ(buffered, direct);
}

TEST(ScJvxButtonGlyphTest, NumGlyphsFromTheStrip) {
    // 64 / 16 gives 4 glyphs. 96 / 16 would give 6, but the result is 1. 40 is no multiple of 16,
    // so the count set before stays.
    const struct {
        int width, expected;
    } cases[] = {{64, 4}, {96, 1}, {40, 2}};
    for (const auto& c : cases) {
        TJvxButtonGlyph glyph;
        // Starts from 2, a value that neither of the other two cases expects, so an unchanged
        // count can be told from a computed one.
        glyph.SetNumGlyphs(2);
        std::unique_ptr<TBitmap> strip(Strip(c.width, 16));
        glyph.SetGlyphBitmap(strip.get());
        EXPECT_EQ(glyph.GetNumGlyphs(), c.expected) << c.width;
    }
}

TEST(ScJvxButtonGlyphTest, MarginAndSpacingDivideTheFreeSpace) {
    TJvxButtonGlyph glyph;
    TBitmap surface;
    surface.SetSize(10, 10);
    TCanvas* canvas = surface.GetCanvas();
    std::string caption = "WWWW";
    // A caption 40 pixels wide: scale the font until it is.
    int size = 8;
    while (canvas->TextWidth(caption) < 40 && size < 60) canvas->GetFont()->SetSize(++size);
    // The loop stops at the first size that reaches 40 pixels or at size 60, so the real width is
    // measured and used in the sums below.
    const int text = canvas->TextWidth(caption);
    TPoint glyphPos;
    TRect textBounds;
    // With margin and spacing both -1 the space left over is split in three: before the glyph,
    // between glyph and text, and after the text.
    glyph.ComputeLayout(canvas, Rect(0, 0, 100, 30), {0, 0}, caption, TButtonLayout::blGlyphLeft, -1, -1, false,
                        DT_CENTER, {16, 16}, glyphPos, textBounds);
    // For a text of 40 pixels, (100 - 56) / 3 gives 14: the glyph starts at 14 and the text at 14
    // + 16 + 14 = 44.
    const int third = (100 - (16 + text)) / 3;
    EXPECT_EQ(glyphPos.X, third);
    EXPECT_EQ(textBounds.Left, third + 16 + third);
}

// A caption past 255 bytes is cut before the character that crosses them,
// never inside it: the bytes left of "ç" drew as a replacement mark.
TEST(ScJvxButtonGlyphTest, ALongCaptionIsCutBetweenCharacters) {
    TBitmap surface;
    surface.SetSize(10, 10);
    // "ç" takes two bytes in UTF-8. After 253 letters it ends at byte 255 and stays; after 254 it
    // would end at 256, so it is dropped whole.
    for (const size_t ascii : {size_t(253), size_t(254)}) {
        std::string caption = std::string(ascii, 'a') + "çã e mais";
        TPoint glyphPos;
        TRect textBounds;
        // The caption is cut in place, so the variable passed in is what the check below compares.
        CalcButtonLayout(surface.GetCanvas(), Rect(0, 0, 4000, 30), {0, 0}, caption, TButtonLayout::blGlyphLeft, -1,
                         -1, false, true, DT_CENTER, {0, 0}, glyphPos, textBounds);
        EXPECT_EQ(caption, std::string(ascii, 'a') + (ascii == 253 ? "ç" : "")) << ascii;
    }
}

TEST(ScJvxButtonGlyphTest, CachedListsAreSharedAndFreed) {
    std::unique_ptr<TBitmap> strip(Strip(16, 16));
    {
        TJvxButtonGlyph a, b;
        a.SetGlyphBitmap(strip.get());
        b.SetGlyphBitmap(strip.get());
        a.BuildStateGlyph(TScSpeedButtonState::sbsUp);
        b.BuildStateGlyph(TScSpeedButtonState::sbsInactive);
        // The strips have the same size, so both objects get the same list, even for different
        // states.
        EXPECT_EQ(a.GetGlyphList(), b.GetGlyphList());
        const int disabled = a.BuildStateGlyph(TScSpeedButtonState::sbsDisabled);
        EXPECT_GE(disabled, 0);
        a.ReleaseGlyphs();
        // The list survives the first release because b still uses it; the second release frees
        // it.
        EXPECT_EQ(ScGlyphCache()->ListCount(), 1);
        b.ReleaseGlyphs();
        EXPECT_EQ(ScGlyphCache()->ListCount(), 0);
    }
    // The inner block has destroyed both glyph objects, and the cache went with them. An object
    // still holding glyphs elsewhere in the process would make this check fail.
    EXPECT_FALSE(ScGlyphCacheExists());
}

}  // namespace
