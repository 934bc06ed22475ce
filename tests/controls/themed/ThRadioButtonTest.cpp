// The themed radio button on a form: checking, clicks, focus, glyphs and
// painting, classic and with a theme API of the test's own.
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/themed/ThClass.h"
#include "controls/themed/ThFramework.h"
#include "controls/themed/ThRadioButton.h"
#include "controls/themed/ThXPThemeManager.h"
#include "gui/ActnList.h"
#include "gui/ExtCtrls.h"
#include "gui/GuiTest.h"
#include "gui/StdCtrls.h"

using namespace guitest;

namespace {

class ThRadioButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThFrameworkStartup();
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 320, 120);
        First = Make("Individual", 16, 12);
        Second = Make("Coletivo", 180, 12);
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        ThFrameworkShutdown();
    }
    TThRadioButton* Make(const char* caption, int left, int top, TWinControl* parent = nullptr) {
        auto* b = new TThRadioButton(Form);
        b->SetParent(parent ? parent : Form);
        b->SetBounds(left, top, 120, 20);
        b->SetCaption(caption);
        b->GetAlignment()->SetAlignment(TThAlignment::agTopLeft);
        b->GetAlignment()->SetSpacing(4);
        b->OnClick = [this, b](TObject* s) {
            EXPECT_EQ(s, b);
            Clicks.push_back(b);
        };
        return b;
    }
    TForm* Form = nullptr;
    TThRadioButton* First = nullptr;
    TThRadioButton* Second = nullptr;
    std::vector<TThRadioButton*> Clicks;
};

}  // namespace

TEST_F(ThRadioButtonTest, ClickingChecksOneAndUnchecksTheOther) {
    EXPECT_FALSE(First->GetChecked());
    EXPECT_EQ(First->GetWidth(), 120);
    Click(First);
    Application->ProcessMessages();
    EXPECT_TRUE(First->GetChecked());
    EXPECT_TRUE(First->Focused());
    EXPECT_EQ(Clicks, std::vector<TThRadioButton*>{First});
    Click(Second);
    Application->ProcessMessages();
    EXPECT_TRUE(Second->GetChecked());
    EXPECT_FALSE(First->GetChecked());
    EXPECT_EQ(Clicks, (std::vector<TThRadioButton*>{First, Second}));
    // A click on the checked button fires without a change.
    Click(Second);
    EXPECT_TRUE(Second->GetChecked());
    EXPECT_EQ(Clicks.size(), 3u);
}

TEST_F(ThRadioButtonTest, CheckingInCodeAndByFocus) {
    First->SetChecked(true);
    EXPECT_EQ(Clicks, std::vector<TThRadioButton*>{First});
    First->SetChecked(true);
    EXPECT_EQ(Clicks.size(), 1u);
    // The focus arriving from code checks the button and clicks it.
    Second->SetFocus();
    EXPECT_TRUE(Second->GetChecked());
    EXPECT_FALSE(First->GetChecked());
    EXPECT_EQ(Clicks, (std::vector<TThRadioButton*>{First, Second}));
    // Unchecking the focused button in code leaves no active control.
    Second->SetChecked(false);
    EXPECT_EQ(Form->GetActiveControl(), nullptr);
    EXPECT_EQ(Clicks.size(), 2u);

    // Read-only: focus does not check it, code does.
    First->SetChecked(false);
    First->ReadOnly = true;
    First->SetFocus();
    EXPECT_FALSE(First->GetChecked());
    First->SetChecked(true);
    EXPECT_TRUE(First->GetChecked());
}

TEST_F(ThRadioButtonTest, OnlySiblingsOfOneParentFormAGroup) {
    auto* panel = new TPanel(Form);
    panel->SetParent(Form);
    panel->SetBounds(10, 50, 200, 60);
    TThRadioButton* inner = Make("Dentro", 4, 4, panel);
    inner->SetChecked(true);
    First->SetChecked(true);
    EXPECT_TRUE(inner->GetChecked());
    EXPECT_TRUE(First->GetChecked());
    Second->SetChecked(true);
    EXPECT_FALSE(First->GetChecked());
    EXPECT_TRUE(inner->GetChecked());
}

TEST_F(ThRadioButtonTest, ActionsReachTheButtonsThroughTheirLinks) {
    // Both buttons show an action and have no OnClick of their own: a click
    // runs the action.
    auto* one = new TAction(Form);
    auto* two = new TAction(Form);
    std::vector<TBasicAction*> runs;
    for (TAction* a : {one, two}) a->OnExecute = [&runs](TObject* s) { runs.push_back(static_cast<TBasicAction*>(s)); };
    one->SetCaption("Individual (aluno)");
    one->SetEnabled(false);
    First->OnClick = nullptr;
    Second->OnClick = nullptr;
    First->SetAction(one);
    Second->SetAction(two);
    auto* link = dynamic_cast<TThButtonActionLink*>(First->GetActionLink());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(First->GetCaption(), "Individual (aluno)");
    EXPECT_FALSE(First->GetEnabled());
    one->SetEnabled(true);
    EXPECT_TRUE(First->GetEnabled());

    // In step with its action, the button follows its Checked without a
    // click (which would run the action again), and the group holds.
    one->SetChecked(true);
    EXPECT_TRUE(First->GetChecked());
    two->SetChecked(true);
    EXPECT_TRUE(Second->GetChecked());
    EXPECT_FALSE(First->GetChecked());
    EXPECT_TRUE(runs.empty());

    // The user's click runs the action's OnExecute once and leaves the
    // button out of step with its action (the action stays checked).
    two->SetChecked(false);
    EXPECT_FALSE(Second->GetChecked());
    Click(First);
    Application->ProcessMessages();
    EXPECT_TRUE(First->GetChecked());
    EXPECT_EQ(runs, std::vector<TBasicAction*>{one});
    one->SetChecked(false);
    EXPECT_FALSE(First->GetChecked());
    Click(First);
    Application->ProcessMessages();
    EXPECT_EQ(runs, (std::vector<TBasicAction*>{one, one}));

    // Out of step, the link's Checked leaves the button alone; in step again
    // it follows, still without a click.
    struct TCase {
        bool Button, Action, Value, Follows, Result;
    };
    for (const TCase& c : {TCase{true, false, false, false, true}, TCase{false, true, true, false, false},
                           TCase{true, true, false, true, false}, TCase{false, false, true, true, true}}) {
        one->SetChecked(c.Action);
        First->SetChecked(c.Button);
        runs.clear();
        EXPECT_EQ(link->CheckedFollowsAction(), c.Follows) << c.Button << c.Action;
        link->ApplyChecked(c.Value);
        EXPECT_EQ(First->GetChecked(), c.Result) << c.Button << c.Action;
        EXPECT_TRUE(runs.empty());
    }
}

TEST_F(ThRadioButtonTest, ClassicGlyphCells) {
    EXPECT_EQ(First->GlyphIndex(0), 0);
    First->SetChecked(true);
    EXPECT_EQ(First->GlyphIndex(0), 2);
    First->SetEnabled(false);
    EXPECT_EQ(First->GlyphIndex(0), 3);
    EXPECT_EQ(First->GlyphIndex(1), 1);
    First->SetEnabled(true);
    // Flat: the idle button uses the second half of the strip, a hovered one
    // the first.
    First->SetFlat(true);
    EXPECT_EQ(First->GlyphIndex(0), 6);
    EnterWidget(First);
    EXPECT_EQ(First->GlyphIndex(0), 2);
    LeaveWidget(First);
    EXPECT_EQ(First->GlyphIndex(0), 6);
}

TEST_F(ThRadioButtonTest, PaintsGlyphAndCaptionAtTheirLayoutPlaces) {
    Second->SetChecked(true);
    const QImage image = SaveGrab(Form, "th-radio-classic");
    const auto& rects = Second->GetLayoutRects();
    // The glyph cell of 13 x 13 at the block's corner, the caption 4 pixels
    // (and the measuring pixel) beyond it.
    EXPECT_EQ(rects[2].Width(), 13);
    EXPECT_EQ(rects[2].Height(), 13);
    EXPECT_EQ(rects[2].Left, 1);
    EXPECT_EQ(rects[1].Left, 1 + 13 + 4 + 1);
    // Something dark is drawn inside the glyph and in the caption.
    auto darkIn = [&](TControl* c, const TRect& r) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                const QColor q = image.pixelColor(c->GetLeft() + x, c->GetTop() + y);
                n += q.lightness() < 100;
            }
        return n;
    };
    EXPECT_GT(darkIn(Second, rects[2]), 0);
    EXPECT_GT(darkIn(Second, rects[1]), 0);
    // Background outside the block is the face colour.
    EXPECT_EQ(PixelAt(image, Second->GetLeft() + 118, Second->GetTop() + 18) & 0xFFFFFF, ColorToRGB(clBtnFace));
}

namespace {

struct FakeButtonTheme {
    static inline std::vector<int> States;
    static inline int Parts = 0;
    static BOOL IsThemeActive() { return 1; }
    static HTHEME Open(HWND, const char16_t*) { return 7; }
    static HRESULT Close(HTHEME) { return 0; }
    static HRESULT DrawBackground(HTHEME, HDC, int part, int state, const TRect*, const TRect*) {
        if (part == 2) States.push_back(state);
        return 0;
    }
    static HRESULT PartSize(HTHEME, HDC, int, int, const TRect*, int, TSize* size) {
        ++Parts;
        size->cx = size->cy = 15;
        return 0;
    }
    static void SetProps(DWORD) {}
};

}  // namespace

TEST_F(ThRadioButtonTest, ThemedStatesWithATheme) {
    FakeButtonTheme::States.clear();
    BindThemeEntries([](const char* name) -> FARPROC {
        const std::string n = name;
        if (n == "IsThemeActive") return reinterpret_cast<FARPROC>(&FakeButtonTheme::IsThemeActive);
        if (n == "OpenThemeData") return reinterpret_cast<FARPROC>(&FakeButtonTheme::Open);
        if (n == "CloseThemeData") return reinterpret_cast<FARPROC>(&FakeButtonTheme::Close);
        if (n == "DrawThemeBackground") return reinterpret_cast<FARPROC>(&FakeButtonTheme::DrawBackground);
        if (n == "GetThemePartSize") return reinterpret_cast<FARPROC>(&FakeButtonTheme::PartSize);
        if (n == "SetThemeAppProperties") return reinterpret_cast<FARPROC>(&FakeButtonTheme::SetProps);
        return nullptr;
    });
    ThemeManager()->CloseThemes();
    ASSERT_TRUE(First->UseThemes());
    EXPECT_EQ(First->ThemeState(), 1);   // unchecked, normal
    First->SetChecked(true);
    First->SetEnabled(false);
    EXPECT_EQ(First->ThemeState(), 8);   // checked, disabled
    First->SetEnabled(true);
    First->SetChecked(false);
    Clicks.clear();
    // A press on an unchecked button (read-only, so taking the focus does
    // not check it): pressed.
    Second->ReadOnly = true;
    SendMouse(Second, QEvent::MouseButtonPress, 5, 5, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Second->ThemeState(), 3);
    SendMouse(Second, QEvent::MouseButtonRelease, 5, 5, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(Second->GetChecked());
    EXPECT_EQ(Clicks, std::vector<TThRadioButton*>{Second});
    Second->SetChecked(true);
    EXPECT_EQ(Second->ThemeState(), 5);   // checked, normal

    // Painting draws the radio part through the theme, with its size.
    FakeButtonTheme::States.clear();
    SaveGrab(Form, "th-radio-themed");
    EXPECT_GT(FakeButtonTheme::Parts, 0);
    EXPECT_FALSE(FakeButtonTheme::States.empty());
    EXPECT_EQ(Second->GetLayoutRects()[2].Width(), 15);
    UnloadThemeLibrary();
    ThemeManager()->CloseThemes();
    EXPECT_FALSE(First->UseThemes());
}
