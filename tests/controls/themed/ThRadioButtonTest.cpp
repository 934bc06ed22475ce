// The themed radio button on a form: checking, clicks, focus, glyphs and
// painting, classic and with a theme API of the test's own.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <unistd.h>

#include "controls/themed/ThClass.h"
#include "controls/themed/ThFaceController.h"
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
    // Unchecking the focused button in code leaves no active control: the
    // button gives up the focus, so a click on it checks it again, once.
    Second->SetChecked(false);
    EXPECT_EQ(Form->GetActiveControl(), nullptr);
    EXPECT_FALSE(Second->Focused());
    EXPECT_EQ(Clicks.size(), 2u);
    Click(Second);
    EXPECT_TRUE(Second->GetChecked());
    EXPECT_TRUE(Second->Focused());
    EXPECT_EQ(Clicks.size(), 3u);
    Second->SetChecked(false);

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

// The glyph cells: no pixel of the transparent colour's tint around the
// circle (an exact-colour mask leaves blended edge pixels visible), and the
// disabled cells drawn in grey where the enabled ones are white.
TEST_F(ThRadioButtonTest, GlyphsAreTransparentAroundTheCircleAndGreyWhenDisabled) {
    First->SetChecked(true);
    Second->SetEnabled(false);
    Application->ProcessMessages();
    const QImage image = SaveGrab(Form, "th-radio-enabled-disabled");
    // No khaki: every pixel in both glyph areas is either the face colour or
    // one of the glyph's own (greys, white, black), none olive-tinted.
    auto olive = [](const QColor& q) {
        return q.red() - q.blue() > 24 && q.green() - q.blue() > 24;   // yellowish, as olive blends are
    };
    for (TThRadioButton* b : {First, Second}) {
        const TRect g = b->GetLayoutRects()[2];
        ASSERT_EQ(g.Width(), 13);
        int tinted = 0;
        for (int y = g.Top; y < g.Bottom; ++y)
            for (int x = g.Left; x < g.Right; ++x) tinted += olive(image.pixelColor(b->GetLeft() + x, b->GetTop() + y));
        EXPECT_EQ(tinted, 0) << b->GetCaption();
    }
    // The circle's inside: white when enabled, not white when disabled
    // (probed at the left of the centre, away from the check dot).
    const TRect a = First->GetLayoutRects()[2], d = Second->GetLayoutRects()[2];
    EXPECT_EQ(PixelAt(image, First->GetLeft() + a.Left + 3, First->GetTop() + a.Top + 6) & 0xFFFFFF, 0xFFFFFF);
    EXPECT_NE(PixelAt(image, Second->GetLeft() + d.Left + 3, Second->GetTop() + d.Top + 6) & 0xFFFFFF, 0xFFFFFF);
}

// A caption's accelerator pressed with Alt, while another control has the
// focus, reaches the radio button through the form: it takes the focus and
// is checked.
TEST_F(ThRadioButtonTest, AltAcceleratorFocusesAndChecksTheButton) {
    auto* panel = new TPanel(Form);
    panel->SetParent(Form);
    panel->SetBounds(0, 40, 320, 60);
    TThRadioButton* inPanel = Make("&Remoto", 16, 10, panel);
    auto* edit = new TEdit(Form);
    edit->SetParent(Form);
    edit->SetBounds(180, 80, 100, 20);
    Second->SetCaption("C&oletivo");
    Application->ProcessMessages();
    edit->SetFocus();
    PressKey(edit, 'R', Qt::AltModifier, "r");
    EXPECT_TRUE(inPanel->Focused());
    EXPECT_TRUE(inPanel->GetChecked());
    PressKey(inPanel, 'O', Qt::AltModifier, "o");
    EXPECT_TRUE(Second->Focused());
    EXPECT_TRUE(Second->GetChecked());
    EXPECT_FALSE(First->GetChecked());
    EXPECT_EQ(Clicks, (std::vector<TThRadioButton*>{inPanel, Second}));
}

// A style definition reaches the radio button's published properties: its
// colour, its font through the Font sub-properties and its own ones; keys
// of another type or of no property are skipped.
TEST_F(ThRadioButtonTest, StyleDefinitionsRestyleTheButton) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("thradiostyle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        TThStyleManager manager(nullptr);
        manager.IniCtrl->IniPrefix = TThPathPrefix::ppFixed;
        manager.IniCtrl->SetIniFile((dir / "estilos.ini").string());
        manager.IniCtrl->SetTarget(TThIniTarget::itMemIniFile);
        auto style = [&](const std::string& section, const std::string& key, const std::string& value) {
            manager.IniCtrl->WriteString(section, key, value);
            if (manager.Sections.IndexOf(section) < 0) manager.Sections.Add(section);
        };
        style("(Default)", "Color:TColor", "clYellow");
        style("(Default)", "Font.Color:TColor", "clRed");
        style("(Default)", "Font.Style:TFontStyles", "[fsBold]");
        style("(Default)", "GlyphSize:Byte", "15");
        style("(Default)", "Checked:Boolean", "1");
        style("(Default)", "Alignment.Spacing:Integer", "9");
        style("(Default)", "Font3D.Style:TThThreeDStyle", "2");
        style("(Default)", "Font3D.ShadowColor:TColor", "clNavy");
        style("(Default)", "FocusStyle:TThGlyphTextFocusStyle", "99");   // out of range: ignored
        style("(Default)", "Width:TColor", "7");   // wrong type: skipped
        style("(Default)", "Nada:Integer", "1");    // no such property
        style("Vivo", "Color:TColor", "$0000FF00");
        LoadStyle(&manager, First, "(Default)", "");
        EXPECT_EQ(First->GetColor(), clYellow);
        EXPECT_EQ(First->GetFont()->GetColor(), clRed);
        EXPECT_TRUE(First->GetFont()->GetStyle().Contains(TFontStyle::fsBold));
        EXPECT_EQ(First->GetGlyphSize(), 15);
        EXPECT_TRUE(First->GetChecked());
        EXPECT_EQ(First->GetWidth(), 120);
        EXPECT_EQ(First->GetAlignment()->GetSpacing(), 9);
        EXPECT_EQ(First->GetFont3D()->GetStyle(), TThThreeDStyle::tdRaised);
        EXPECT_EQ(First->GetFont3D()->GetShadowColor(), clNavy);
        EXPECT_EQ(First->GetFocusStyle(), TThGlyphTextFocusStyle::fcText);
        Application->ProcessMessages();
        const QImage image = SaveGrab(Form, "th-radio-styled");
        EXPECT_EQ(PixelAt(image, First->GetLeft() + 118, First->GetTop() + 18) & 0xFFFFFF, ColorToRGB(clYellow));
        // A named style over its parent, and with no style name the section
        // of a class in the button's chain.
        LoadStyle(&manager, Second, "Vivo", "");
        EXPECT_EQ(Second->GetColor(), TColor(0x0000FF00));
        EXPECT_EQ(Second->GetFont()->GetColor(), clRed);
        style("Frio.TThButtonControl", "Color:TColor", "clAqua");
        LoadStyle(&manager, Second, "", "");   // no style: the class's section
        EXPECT_EQ(Second->GetColor(), clAqua);
        EXPECT_EQ(First->GetClassChain(),
                  (std::vector<std::string>{"TThRadioButton", "TThButtonControl", "TThCustomPanel", "TThCustomControl"}));
    }
    std::filesystem::remove_all(dir);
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
