// Actions shared by buttons and menu items, and the application's hint
// action reaching a status bar.
#include <gtest/gtest.h>

#include "gui/ActnList.h"
#include "gui/ComCtrls.h"
#include "gui/GuiTest.h"
#include "gui/Menus.h"
#include "gui/StdCtrls.h"

using namespace guitest;

namespace {

// Wires one action to a button and a popup menu item on a shown form, then drives it from either
// side. Changes to the action must appear on both clients, and a click on a client must come back
// as a run of the action, counted through its OnExecute. The hint test uses only the form and the
// application object, which outlives the fixture, so whatever it sets there has to be cleared
// again.
class ActionsTest : public ::testing::Test {
protected:
    ActionsTest() {
        Form.SetBounds(0, 0, 300, 200);
        List = new TActionList(&Form);
        Save = new TAction(&Form);
        Save->SetActionList(List);
        Save->SetCaption("&Gravar");
        Save->SetHint("Gravar|Grava o aluno");
        Save->OnExecute = [this](TObject*) { ++Runs; };
        Button = new TButton(&Form);
        Button->SetParent(&Form);
        Button->SetBounds(10, 10, 90, 25);
        // The action already has its caption and hint here, so the link itself must copy them; no
        // later setter would bring them over.
        Button->SetAction(Save);
        Menu = new TPopupMenu(&Form);
        Item = new TMenuItem(&Form);
        Menu->GetItems()->Add(Item);
        Item->SetAction(Save);
        Form.Show();
    }
    // Runs before the fixture is destroyed, so messages still queued are handled while Form and
    // its controls exist.
    void TearDown() override { Application->ProcessMessages(); }

    TForm Form{nullptr};
    TActionList* List;
    TAction* Save;
    TButton* Button;
    TPopupMenu* Menu;
    TMenuItem* Item;
    int Runs = 0;
};

TEST_F(ActionsTest, ThePropertiesFollowToTheButtonAndTheMenuItem) {
    EXPECT_EQ(Button->GetCaption(), "&Gravar");
    EXPECT_EQ(Item->GetCaption(), "&Gravar");
    EXPECT_EQ(Item->Hint, "Gravar|Grava o aluno");
    EXPECT_EQ(Save->GetClientCount(), 2);

    Save->SetCaption("Salvar");
    Save->SetEnabled(false);
    Save->SetChecked(true);
    EXPECT_EQ(Button->GetCaption(), "Salvar");
    EXPECT_FALSE(Button->GetEnabled());
    EXPECT_EQ(Item->GetCaption(), "Salvar");
    EXPECT_FALSE(Item->GetEnabled());
    EXPECT_TRUE(Item->GetChecked());
    Save->SetVisible(false);
    EXPECT_FALSE(Button->GetVisible());
    EXPECT_FALSE(Item->GetVisible());

    // Unlinked clients keep what they showed and follow no more.
    Button->SetAction(nullptr);
    // Both clients were hidden when the button was unlinked, so showing the action again tells
    // them apart: the item returns and the button stays hidden.
    Save->SetVisible(true);
    EXPECT_FALSE(Button->GetVisible());
    EXPECT_TRUE(Item->GetVisible());
    // An action that goes leaves its clients without one.
    delete Save;
    EXPECT_EQ(Item->GetAction(), nullptr);
}

TEST_F(ActionsTest, ClicksRunTheActionUnlessDisabledOrTheClientHasItsOwnHandler) {
    Click(Button);
    EXPECT_EQ(Runs, 1);
    TResponderScope scope;
    // The answer is queued before the menu opens and names the item by its caption without the
    // ampersand.
    scope.Responder.PopupAnswers.push_back("Gravar");
    Menu->Popup(0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(Runs, 2);

    // OnUpdate decides the state before the action runs.
    bool allowed = false;
    // Captures allowed by reference, so changing the variable later changes what the next update
    // decides.
    Save->OnUpdate = [&](TObject*) { Save->SetEnabled(allowed); };
    Item->Click();
    EXPECT_EQ(Runs, 2);
    EXPECT_FALSE(Item->GetEnabled());
    allowed = true;
    // The action is still disabled from the refused click; this call's update enables it, and the
    // count goes from 2 to 3.
    Save->Execute();
    EXPECT_EQ(Runs, 3);

    int own = 0;
    Button->OnClick = [&](TObject*) { ++own; };
    Click(Button);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(Runs, 3);
}

TEST_F(ActionsTest, UpdatesRunWhenIdleAndWhenTheMenuOpens) {
    int updates = 0;
    bool allowed = false;
    Save->OnUpdate = [&](TObject*) {
        ++updates;
        Save->SetEnabled(allowed);
    };
    Application->DoActionIdle();
    EXPECT_EQ(updates, 1);   // the button's; the menu item updates when its menu opens
    EXPECT_FALSE(Button->GetEnabled());
    allowed = true;
    TResponderScope scope;
    // No answer is queued, so the second update comes from opening the menu and not from a choice
    // in it.
    Menu->Popup(0, 0);
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(Item->GetEnabled());
    // The menu's update changed the shared action, so the button follows without an idle pass of
    // its own.
    EXPECT_TRUE(Button->GetEnabled());
}

TEST_F(ActionsTest, TheApplicationsHintReachesAStatusBarWithAutoHint) {
    auto* bar = new TStatusBar(&Form);
    bar->SetParent(&Form);
    bar->AutoHint = true;
    // Starts from a known hint, since an earlier test may have left another one in the
    // application.
    Application->SetHint("");
    Application->SetHint("Grava o aluno");
    EXPECT_EQ(bar->GetSimpleText(), "Grava o aluno");

    // With panels the first one shows it.
    bar->GetPanels()->Add();
    Application->SetHint("Outra dica");
    EXPECT_EQ(bar->GetPanels()->GetItem(0)->GetText(), "Outra dica");

    // The bar's own OnHint takes it instead; the application's OnHint
    // takes it before anyone.
    int barHints = 0, appHints = 0;
    bar->OnHint = [&](TObject*) { ++barHints; };
    Application->SetHint("Terceira");
    EXPECT_EQ(barHints, 1);
    // The panel still holds the previous hint, which shows that the handler replaced the bar's own
    // display of the text.
    EXPECT_EQ(bar->GetPanels()->GetItem(0)->GetText(), "Outra dica");
    Application->OnHint = [&](TObject*) { ++appHints; };
    Application->SetHint("Quarta");
    // The handler refers to a local counter, so it must be removed before the test returns.
    Application->OnHint = nullptr;
    EXPECT_EQ(appHints, 1);
    EXPECT_EQ(barHints, 1);
}

}  // namespace
