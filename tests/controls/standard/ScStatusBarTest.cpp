// The status bar: hint-colour swap, automatic hints across the whole bar,
// and child controls.
#include <gtest/gtest.h>

#include "controls/standard/ScStatusBar.h"
#include "gui/ExtCtrls.h"
#include "gui/GuiTest.h"
#include "gui/StdCtrls.h"

using namespace guitest;

namespace {

// Feeds hints and pointer messages to a status bar and reads its parts back through the window
// messages SB_GETPARTS and SB_GETTEXT. The fixture gives the bar two panels, a visible child label
// and an invisible one, because hint mode replaces the panels with one part, hides the children
// and later has to bring back just those it hid. A non-empty hint starts that mode and an empty
// one ends it. The hint and its colour belong to the application, so tests that change them must
// put them back.
class ScStatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 400, 120);
        Bar = new TScStatusBar(Form);
        Bar->SetParent(Form);
        Bar->GetPanels()->Add()->SetText("Usuário: admin");
        Bar->GetPanels()->GetItem(0)->SetWidth(150);
        Bar->GetPanels()->Add()->SetText("Semestre 2026/2");
        Shown = new TLabel(Form);
        // The bar is the label's parent, but the form is its owner.
        Shown->SetParent(Bar);
        Shown->SetCaption("child");
        Shown->SetBounds(300, 2, 60, 15);
        Hidden = new TLabel(Form);
        Hidden->SetParent(Bar);
        // Invisible from the start, so leaving hint mode must not show it.
        Hidden->SetVisible(false);
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
        // The hint colour outlives the form; resetting it lets the next test start from clInfoBk.
        Application->SetHintColor(clInfoBk);
    }
    int PartCount() { return static_cast<int>(Bar->Perform(SB_GETPARTS, 0, 0)); }
    std::string PartText(int index) {
        // SB_GETTEXT carries no buffer size, so panel texts and hints in these tests must stay
        // below 256 bytes, including the final zero.
        char buffer[256] = {};
        Bar->Perform(SB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    TForm* Form = nullptr;
    TScStatusBar* Bar = nullptr;
    TLabel* Shown = nullptr;
    TLabel* Hidden = nullptr;
};

TEST_F(ScStatusBarTest, AcceptsChildControls) {
    EXPECT_TRUE(Bar->ControlStyle.Contains(TControlStyleFlag::csAcceptsControls));
    EXPECT_EQ(Bar->HintColor, clInfoBk);
    EXPECT_EQ(Shown->GetParent(), Bar);
}

TEST_F(ScStatusBarTest, AutomaticHintOccupiesTheWholeBarAndGivesItBack) {
    Bar->AutoHint = true;
    // True means that the bar took the hint. The blanks around the text are removed before it is
    // shown.
    EXPECT_TRUE(Bar->ExecuteHint("  Abre o cadastro de alunos  "));
    EXPECT_TRUE(Bar->InHintMode());
    EXPECT_EQ(PartCount(), 1);
    EXPECT_EQ(PartText(0), "Abre o cadastro de alunos");
    EXPECT_FALSE(Shown->GetVisible());
    SaveGrab(Bar, "ScStatusBar_hint");

    // A second hint changes only the text; the program's changes to the
    // hidden controls meanwhile do not matter.
    EXPECT_TRUE(Bar->ExecuteHint("Outro"));
    EXPECT_EQ(PartText(0), "Outro");

    // Blanks only: an empty hint, handled, panels and children come back
    // except the one that was invisible before.
    EXPECT_TRUE(Bar->ExecuteHint(" \t "));
    EXPECT_FALSE(Bar->InHintMode());
    EXPECT_EQ(PartCount(), 2);
    EXPECT_EQ(PartText(1), "Semestre 2026/2");
    EXPECT_TRUE(Shown->GetVisible());
    EXPECT_FALSE(Hidden->GetVisible());
    SaveGrab(Bar, "ScStatusBar_panels");
}

TEST_F(ScStatusBarTest, HintsGoElsewhereWithoutAutoHintOrWithTheBarsOwnEvent) {
    Bar->AutoHint = true;
    Bar->ExecuteHint("Dica");
    ASSERT_TRUE(Bar->InHintMode());
    // Switching AutoHint off does not restore the panels by itself in this test; the next hint is
    // refused and that call ends the mode.
    Bar->AutoHint = false;
    EXPECT_FALSE(Bar->ExecuteHint("Dica"));
    EXPECT_FALSE(Bar->InHintMode());
    EXPECT_TRUE(Shown->GetVisible());

    Bar->AutoHint = true;
    int ownHints = 0;
    // With a handler of its own the bar calls it once, reports the hint as not handled and leaves
    // its panels alone.
    Bar->OnHint = [&](TObject*) { ++ownHints; };
    EXPECT_FALSE(Bar->ExecuteHint("Dica"));
    EXPECT_EQ(ownHints, 1);
    EXPECT_FALSE(Bar->InHintMode());
}

TEST_F(ScStatusBarTest, ChildFreedDuringHintModeIsForgotten) {
    Bar->AutoHint = true;
    Bar->ExecuteHint("Dica");
    // The label is freed while hint mode has it hidden, so the bar must drop it from what it will
    // show again.
    delete Shown;
    Bar->ExecuteHint("");   // must not touch the freed label
    EXPECT_FALSE(Bar->InHintMode());
}

TEST_F(ScStatusBarTest, HintColourSwapsOncePerEntry) {
    // Yellow and aqua differ from each other and from the default, so each swap and each return
    // can be seen.
    Application->SetHintColor(clYellow);
    Bar->HintColor = clAqua;
    int enters = 0, leaves = 0;
    Bar->OnMouseEnter = [&](TObject*) { ++enters; };
    Bar->OnMouseLeave = [&](TObject*) { ++leaves; };
    EnterWidget(Bar);
    EXPECT_EQ(Application->GetHintColor(), clAqua);
    // The pointer is already inside. Swapping again would save aqua as the colour to restore, and
    // yellow would be lost.
    Bar->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(Bar));   // second entry: nothing
    EXPECT_EQ(enters, 1);
    LeaveWidget(Bar);
    EXPECT_EQ(Application->GetHintColor(), clYellow);
    EXPECT_EQ(leaves, 1);
    Bar->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(Bar));   // no entry pending: nothing
    EXPECT_EQ(leaves, 1);

    // While designed, the colour is never swapped.
    Bar->SetDesigning(true);
    Bar->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(Bar));
    EXPECT_EQ(Application->GetHintColor(), clYellow);
    EXPECT_EQ(enters, 1);
}

}  // namespace

TEST_F(ScStatusBarTest, TheApplicationsHintReachesTheBar) {
    Bar->AutoHint = true;
    // The hint is set on the application, not on the bar, to test the way between the two.
    Application->SetHint("  Abre o histórico  ");
    EXPECT_TRUE(Bar->InHintMode());
    EXPECT_EQ(PartText(0), "Abre o histórico");
    Application->SetHint("");
    EXPECT_FALSE(Bar->InHintMode());
    EXPECT_EQ(PartCount(), 2);
    // Pointing at a control with a hint shows its long part.
    Shown->SetHint("Curto|Semestre em curso");
    TMessage move{};
    move.Msg = WM_MOUSEMOVE;
    // Handing the move message over directly stands for the pointer resting on the label.
    Application->HintMouseMessage(Shown, move);
    EXPECT_TRUE(Bar->InHintMode());
    EXPECT_EQ(PartText(0), "Semestre em curso");
    // The application's hint would otherwise remain set for the following test.
    Application->SetHint("");
}
