// The arrow button and its glyph images.
#include <gtest/gtest.h>

#include <functional>

#include <QImage>
#include <QMenu>

#include "controls/standard/ScArrowButton.h"
#include "gui/GuiTest.h"

using namespace guitest;
using ScArrowButtonGlyphs::TButtonGlyph;

namespace {

// A strip of count 16 x 16 images: a dark square on white, on an olive
// background that is the transparent colour.
TBitmap* MakeStrip(int count, int size = 16) {
    // The width is count times the height, so the number of images can be told from the shape
    // alone: a strip of two is 32 x 16, and the button reads 2 from it without a call to
    // SetNumGlyphs.
    QImage image(size * count, size, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 0));
    // Each square covers pixels 4 to 11 of its image both ways, so (6, 6) lies inside it and (0,
    // 0) on the background. Only the second image is grey, which lets a test tell it from the
    // others.
    for (int k = 0; k < count; ++k)
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x) image.setPixel(k * size + x, y, k == 1 ? qRgb(128, 128, 128) : qRgb(0, 0, 128));
    // The caller owns the bitmap; the tests put it straight into a unique_ptr.
    auto* bitmap = new TBitmap;
    bitmap->SetImage(image);
    return bitmap;
}

// Sets up a shown form with one 89 x 25 button at (10, 10), captioned and with a two-image glyph,
// and a popup menu with one item. The menu is not attached to the button here: a test that wants
// it assigns DropDown itself.
class ScArrowButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 240, 120);
        Button = new TScArrowButton(Form);
        Button->SetParent(Form);
        Button->SetBounds(10, 10, 89, 25);
        Button->SetCaption("Adicionar");
        // This strip is destroyed when SetUp returns, long before the last paint, so the tests
        // rely on the button not needing the pointer after SetGlyph.
        std::unique_ptr<TBitmap> glyph(MakeStrip(2));
        Button->SetGlyph(glyph.get());
        Menu = new TPopupMenu(Form);
        auto* item = new TMenuItem(Menu);
        item->SetCaption("Disciplina optativa");
        Menu->GetItems()->Add(item);
        Form->Show();
        // Handles the events that showing the form has queued, so that a test starts from a
        // settled window.
        Application->ProcessMessages();
    }
    void TearDown() override {
        // Only the form is deleted: the button, the menu and any button a test adds were created
        // with it as their owner.
        delete Form;
        Application->ProcessMessages();
    }
    // Presses and releases at one point, in the button's own coordinates. The last argument of
    // SendMouse is the set of buttons held after the event, hence none on the release.
    void Press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        SendMouse(Button, QEvent::MouseButtonPress, x, y, button, button);
        SendMouse(Button, QEvent::MouseButtonRelease, x, y, button, Qt::NoButton);
        Application->ProcessMessages();
    }
    TForm* Form = nullptr;
    TScArrowButton* Button = nullptr;
    TPopupMenu* Menu = nullptr;
};

TEST_F(ScArrowButtonTest, DefaultsAndPropertyLimits) {
    // A fresh button shows the constructor's values; the fixture's own already has other bounds, a
    // caption and a glyph.
    auto* b = new TScArrowButton(Form);
    EXPECT_EQ(b->GetWidth(), 42);
    EXPECT_EQ(b->GetHeight(), 25);
    EXPECT_EQ(b->GetArrowWidth(), 13);
    EXPECT_EQ(b->GetSpacing(), 4);
    EXPECT_EQ(b->GetMargin(), -1);
    EXPECT_TRUE(b->ControlStyle.Contains(TControlStyleFlag::csOpaque));
    b->SetMargin(-2);
    EXPECT_EQ(b->GetMargin(), -1);
    // Too high a count is cut to the limit of 4 rather than refused.
    b->SetNumGlyphs(7);
    EXPECT_EQ(b->GetNumGlyphs(), 4);
    // A flat button lets its parent show through, so it may no longer claim to paint its whole
    // area.
    b->SetFlat(true);
    EXPECT_FALSE(b->ControlStyle.Contains(TControlStyleFlag::csOpaque));
    b->SetDown(true);   // no group: never down
    EXPECT_FALSE(b->GetDown());
    EXPECT_EQ(Button->GetNumGlyphs(), 2);   // a strip of two squares
}

// The arrow part keeps its default width of 13, so on a button 89 wide it begins at x = 76. The
// presses go to 76 (its first column), 86 (well inside it) and 20 (the main part).
TEST_F(ScArrowButtonTest, PressOnTheArrowPartOpensTheMenuAndFiresOnDrop) {
    int popups = 0, drops = 0, clicks = 0;
    Menu->OnPopup = [&](TObject*) { ++popups; };
    Button->OnDrop = [&](TObject*) { ++drops; };
    Button->OnClick = [&](TObject*) { ++clicks; };
    Button->DropDown = Menu;

    // The first column of the arrow part: the menu opens, and the release
    // there counts as one over the main part.
    Press(Button->GetWidth() - Button->GetArrowWidth(), 12);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(clicks, 1);
    // The menu is closed after each opening, so that the next press meets the button and not an
    // open popup.
    Menu->GetItems()->SubMenu()->hide();

    // Further right: menu and OnDrop, no click.
    Press(Button->GetWidth() - 3, 12);
    EXPECT_EQ(popups, 2);
    EXPECT_EQ(drops, 2);
    EXPECT_EQ(clicks, 1);
    Menu->GetItems()->SubMenu()->hide();

    // The right button on the arrow opens it too; on the main part it clicks.
    Press(Button->GetWidth() - 3, 12, Qt::RightButton);
    EXPECT_EQ(popups, 3);
    Menu->GetItems()->SubMenu()->hide();
    Press(20, 12, Qt::RightButton);
    // The first click came from the release at x = 76, the second from this right press at x = 20.
    EXPECT_EQ(clicks, 2);

    // Without a menu only OnDrop fires.
    Button->DropDown = nullptr;
    Press(Button->GetWidth() - 3, 12);
    EXPECT_EQ(popups, 3);
    // The two left presses and the right press on the arrow made three drops, and this one is the
    // fourth; the press on the main part added none.
    EXPECT_EQ(drops, 4);
}

TEST_F(ScArrowButtonTest, GroupButtonsLatchAndReleaseEachOther) {
    auto* other = new TScArrowButton(Form);
    other->SetParent(Form);
    // Starts at x = 110, clear of the first button, which ends at 99.
    other->SetBounds(110, 10, 89, 25);
    Button->SetGroupIndex(1);
    other->SetGroupIndex(1);
    Press(20, 12);
    EXPECT_TRUE(Button->GetDown());
    EXPECT_EQ(Button->GetState(), TArrowButtonState::absExclusive);
    SaveGrab(Form, "ScArrowButton_group");
    // Setting Down from code releases the rest of the group just as a click does.
    other->SetDown(true);
    EXPECT_FALSE(Button->GetDown());
    EXPECT_EQ(Button->GetState(), TArrowButtonState::absUp);
    // Without AllowAllUp a click on the down button leaves it down.
    Press(20, 12);
    EXPECT_TRUE(Button->GetDown());
    // The first press latched the button again and this one hits it while it is down, the case
    // where it could come up.
    Press(20, 12);
    EXPECT_TRUE(Button->GetDown());
    // Set on one button and read from the other: the setting belongs to the whole group, so the
    // next press on the first button can release it.
    other->SetAllowAllUp(true);   // the group follows
    EXPECT_TRUE(Button->GetAllowAllUp());
    Press(20, 12);
    EXPECT_FALSE(Button->GetDown());
}

// The flag 0x20000000 in the last argument is what says that Alt is held. A result of 1 means the
// character was taken, 0 that it was left for others. The lower-case letter also shows that case
// does not matter.
TEST_F(ScArrowButtonTest, AcceleratorClicksOnlyWithAlt) {
    Button->SetCaption("&Adicionar");
    int clicks = 0;
    Button->OnClick = [&](TObject*) { ++clicks; };
    EXPECT_EQ(Button->Perform(CM_DIALOGCHAR, 'A', 0), 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Button->Perform(CM_DIALOGCHAR, 'a', 0x20000000), 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScArrowButtonTest, DisabledLookAndStateAfterEnabling) {
    Button->SetEnabled(false);
    // The copy cuts the button out of the form's picture, so the pixel positions below count from
    // the button's own corner.
    const QImage disabled = SaveGrab(Form, "ScArrowButton_disabled").copy(10, 10, 89, 25);
    EXPECT_EQ(Button->GetState(), TArrowButtonState::absDisabled);
    // The arrow is grey (its first row is at y = 11, from x = 79).
    EXPECT_EQ(PixelAt(disabled, 82, 11), ColorToRGB(clBtnShadow));
    Button->SetEnabled(true);
    const QImage enabled = SaveGrab(Form, "ScArrowButton_enabled").copy(10, 10, 89, 25);
    EXPECT_EQ(Button->GetState(), TArrowButtonState::absUp);
    EXPECT_EQ(PixelAt(enabled, 82, 11), clBlack);
    // The arrow rows are 7, 5, 3 and 1 pixels wide.
    int widths[4] = {};
    // Columns 76 to 88 are the whole arrow part, so the caption's black pixels are not counted.
    for (int row = 0; row < 4; ++row)
        for (int x = 76; x < 89; ++x) widths[row] += PixelAt(enabled, x, 11 + row) == clBlack ? 1 : 0;
    EXPECT_EQ(widths[0], 7);
    EXPECT_EQ(widths[1], 5);
    EXPECT_EQ(widths[2], 3);
    EXPECT_EQ(widths[3], 1);
}

// A caption painted again from its kept picture looks as drawn through
// changes of caption, font, colour, size and what lies under it (a flat
// button over the form's colour, a latched button's pattern).
TEST_F(ScArrowButtonTest, ACaptionFromItsKeptPictureLooksAsDrawn) {
    struct TCase {
        const char* What;
        std::function<void()> Change;
    };
    // The changes add up: each case starts from what the ones before it left, so their order
    // matters. The two captions that differ in one digit would expose a kept picture chosen by its
    // width alone.
    const TCase cases[] = {
        {"as set up", [] {}},
        {"another caption", [&] { Button->SetCaption("Turma 1"); }},
        {"as wide, other digits", [&] { Button->SetCaption("Turma 2"); }},
        {"red", [&] { Button->GetFont()->SetColor(clRed); }},
        {"bold and larger", [&] {
             Button->GetFont()->SetSize(11);
             Button->GetFont()->SetStyle({TFontStyle::fsBold});
         }},
        {"wider", [&] { Button->SetBounds(10, 10, 120, 25); }},
        {"flat on the form's colour", [&] {
             Button->SetFlat(true);
             Form->SetColor(static_cast<TColor>(0x80FFFF));
         }},
        {"on another colour", [&] { Form->SetColor(static_cast<TColor>(0xC0FFC0)); }},
        {"latched", [&] {
             Button->SetFlat(false);
             // The group index goes first, since a button without a group cannot be down.
             Button->SetGroupIndex(1);
             Button->SetDown(true);
         }},
    };
    // Starts as a null image, so the first case passes the comparison with its predecessor.
    QImage previous;
    for (const TCase& c : cases) {
        c.Change();
        Application->ProcessMessages();
        const QImage drawn = Form->GrabImage();
        // The counter is read between two grabs with nothing changed in between. It must rise
        // during the second, or the equal pictures would not show that a kept caption was used.
        const int kept = TButtonGlyph::KeptCaptionPaints();
        EXPECT_EQ(Form->GrabImage(), drawn) << c.What;
        EXPECT_GT(TButtonGlyph::KeptCaptionPaints(), kept) << c.What;
        // A change that altered nothing visible would make its case worthless.
        EXPECT_NE(drawn, previous) << c.What;
        previous = drawn;
    }
}

// The form as painted straight on an image with alpha, where no kept
// picture is put down.
QImage PaintedDirectly(TForm* form) {
    QWidget* widget = form->GetWidget();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is filled before anything is painted on it.
    image.fill(Qt::white);
    widget->render(&image);
    // QImage compares unequal across formats, so both sides of the comparison are brought to
    // RGB32.
    return image.convertToFormat(QImage::Format_RGB32);
}

// A raised button without a glyph painted again from its kept picture
// looks as painted through every change of what it shows.
TEST_F(ScArrowButtonTest, WithoutAGlyphItsKeptPictureLooksAsPainted) {
    // Removes the strip given in SetUp.
    Button->SetGlyph(nullptr);
    struct TCase {
        const char* What;
        std::function<void()> Change;
    };
    // Here too each case builds on the last: the button stays pressed from "held down" to "let
    // go", which sends the release.
    const TCase cases[] = {
        {"as set up", [] {}},
        {"another caption", [&] { Button->SetCaption("Turma 1"); }},
        {"red", [&] { Button->GetFont()->SetColor(clRed); }},
        {"bold", [&] { Button->GetFont()->SetStyle({TFontStyle::fsBold}); }},
        {"wider", [&] { Button->SetBounds(10, 10, 120, 25); }},
        {"wider arrow", [&] { Button->SetArrowWidth(20); }},
        {"caption on the left", [&] { Button->SetMargin(2); }},
        {"disabled", [&] { Button->SetEnabled(false); }},
        {"enabled again", [&] { Button->SetEnabled(true); }},
        {"held down", [&] { SendMouse(Button, QEvent::MouseButtonPress, 20, 10, Qt::LeftButton, Qt::LeftButton); }},
        {"let go", [&] { SendMouse(Button, QEvent::MouseButtonRelease, 20, 10, Qt::LeftButton, Qt::NoButton); }},
        {"latched", [&] {
             Button->SetGroupIndex(1);
             Button->SetDown(true);
         }},
    };
    QImage previous;
    for (const TCase& c : cases) {
        c.Change();
        Application->ProcessMessages();
        // Read anew for every case, because one of them widens the button.
        const QRect place(Button->GetLeft(), Button->GetTop(), Button->GetWidth(), Button->GetHeight());
        const QImage kept = Form->GrabImage().convertToFormat(QImage::Format_RGB32).copy(place);
        EXPECT_EQ(kept, PaintedDirectly(Form).copy(place)) << c.What;
        // Compares neighbours only, so a look may return later, as when the button is enabled
        // again.
        EXPECT_NE(kept, previous) << c.What;
        previous = kept;
    }
    EXPECT_GT(TScArrowButton::KeptPictures(), 0);
    // Twelve cases have gone by, yet no more than eight pictures may remain: the store has a
    // limit.
    EXPECT_LE(TScArrowButton::KeptPictures(), 8);
}

TEST(ScButtonGlyphTest, StateImagesAndSharedLists) {
    std::unique_ptr<TBitmap> strip(MakeStrip(2));
    {
        // The inner block destroys both glyphs before the last check, which expects the cache
        // itself to be gone with them.
        TButtonGlyph a, b;
        a.SetGlyphBitmap(strip.get());
        b.SetGlyphBitmap(strip.get());
        EXPECT_EQ(a.GetNumGlyphs(), 2);
        const int up = a.BuildStateImage(TArrowButtonState::absUp);
        EXPECT_EQ(a.BuildStateImage(TArrowButtonState::absDown), up);        // fewer than 3 images
        EXPECT_NE(a.BuildStateImage(TArrowButtonState::absExclusive), up);
        const int disabled = a.BuildStateImage(TArrowButtonState::absDisabled);
        // The second image, its grey turned to the shadow colour.
        const QImage image = a.GetGlyphList()->Image(disabled);
        // This pixel lies inside the grey square, and the corner checked next lies on the
        // transparent background.
        EXPECT_EQ(FromQColor(image.pixelColor(6, 6)), ColorToRGB(clBtnShadow));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        // Building an image is what makes the second glyph take a list, and it gets the one the
        // first already uses.
        b.BuildStateImage(TArrowButtonState::absUp);
        EXPECT_EQ(a.GetGlyphList(), b.GetGlyphList());
        // The count covers the whole process, so it holds only while no other glyph is alive.
        EXPECT_EQ(ScArrowButtonGlyphs::GlyphCache()->ListCount(), 1);
        a.ReleaseImages();
        // The shared list outlives the first release because the second glyph still holds it; the
        // last release drops it.
        EXPECT_EQ(ScArrowButtonGlyphs::GlyphCache()->ListCount(), 1);
        b.ReleaseImages();
        EXPECT_EQ(ScArrowButtonGlyphs::GlyphCache()->ListCount(), 0);
    }
    EXPECT_FALSE(ScArrowButtonGlyphs::GlyphCacheExists());
}

TEST(ScButtonGlyphTest, OneImageDisabledIsTheEmbossedShape) {
    std::unique_ptr<TBitmap> strip(MakeStrip(1));
    TButtonGlyph glyph;
    glyph.SetGlyphBitmap(strip.get());
    const int index = glyph.BuildStateImage(TArrowButtonState::absDisabled);
    const QImage disabled = glyph.GetGlyphList()->Image(index);
    // The square covers 4 to 11 and its highlight lies one pixel down and right, at 5 to 12. So
    // (5, 5) shows the shadow on top, and (12, 12) only the highlight.
    EXPECT_EQ(FromQColor(disabled.pixelColor(5, 5)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(FromQColor(disabled.pixelColor(12, 12)), ColorToRGB(clBtnHighlight));
}

TEST(ScButtonGlyphTest, LayoutDividesTheFreeSpace) {
    std::unique_ptr<TBitmap> strip(MakeStrip(1));
    TButtonGlyph glyph;
    glyph.SetGlyphBitmap(strip.get());
    // Serves only to measure text, so its size has no bearing on the layout, which is worked out
    // for 100 x 24.
    TBitmap surface;
    surface.SetSize(10, 10);
    TCanvas* canvas = surface.GetCanvas();
    const std::string caption = "Caption";
    const int text = canvas->TextWidth(caption);
    TPoint glyphPos;
    TRect textBounds;
    glyph.ComputeLayout(canvas, Rect(0, 0, 100, 24), {0, 0}, caption, TButtonLayout::blGlyphLeft, -1, -1, glyphPos,
                        textBounds);
    // With margin and spacing both -1 the free width is split in three: before the glyph, between
    // glyph and text, and after the text. For a text 42 wide each part is (100 - 16 - 42) / 3 =
    // 14, which puts the glyph at 14 and the text at 44.
    const int third = (100 - 16 - text) / 3;
    EXPECT_EQ(glyphPos.X, third);
    EXPECT_EQ(textBounds.Left, third + 16 + third);
    EXPECT_EQ(glyphPos.Y, (24 - 16 + 1) / 2);
    // Empty caption: empty bounds and no spacing; the glyph goes right.
    glyph.ComputeLayout(canvas, Rect(0, 0, 100, 24), {1, 1}, "", TButtonLayout::blGlyphRight, 5, 4, glyphPos,
                        textBounds);
    // The right edge less the margin of 5 and the glyph's 16, plus the offset of 1, gives 80. The
    // spacing of 4 does not enter.
    EXPECT_EQ(glyphPos.X, 100 - 5 - 16 + 1);
    EXPECT_TRUE(IsRectEmpty(textBounds));
}

// The caption's width is measured again when the caption or the font
// changes: one glyph laid out in turn gives the width of each as measured
// anew.
TEST(ScButtonGlyphTest, LayoutFollowsTheCaptionAndFont) {
    // One glyph serves all the steps: a new one each time would have no earlier width to reuse by
    // mistake.
    TButtonGlyph glyph;
    TBitmap surface;
    surface.SetSize(10, 10);
    TCanvas* canvas = surface.GetCanvas();
    struct TStep {
        const char* Caption;
        int Size;
        bool Bold;
    };
    // The middle steps change one thing at a time (caption, size, bold, caption), and the last
    // returns to the first caption and font after others have been measured.
    const TStep steps[] = {
        {"Adicionar", 9, false}, {"Adicionar disciplina", 9, false}, {"Adicionar disciplina", 14, false},
        {"Adicionar disciplina", 14, true}, {"Ok", 14, true}, {"Adicionar", 9, false},
    };
    for (const TStep& step : steps) {
        canvas->GetFont()->SetSize(step.Size);
        // The font is changed on the canvas and the glyph is not told, so it has to notice the
        // change by itself during the layout.
        canvas->GetFont()->SetStyle(step.Bold ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
        const TSize expected = canvas->TextExtent(step.Caption);
        TPoint glyphPos;
        TRect textBounds;
        glyph.ComputeLayout(canvas, Rect(0, 0, 300, 40), {0, 0}, step.Caption, TButtonLayout::blGlyphLeft, -1, -1,
                            glyphPos, textBounds);
        EXPECT_EQ(textBounds.Width(), expected.cx) << step.Caption << " " << step.Size;
        EXPECT_EQ(textBounds.Height(), expected.cy) << step.Caption << " " << step.Size;
    }
}

}  // namespace
