// The radio button with linked controls.
#include <gtest/gtest.h>

#include <QRadioButton>

#include "controls/standard/ScCtlUtils.h"
#include "controls/standard/ScRadioButton.h"
#include "gui/GuiTest.h"
#include "gui/StdCtrls.h"

using namespace guitest;

namespace {

using O = TScLinkedControlsOption;

class ScRadioButtonTest : public ::testing::Test {
protected:
    // Both radio buttons have the form as their parent, which makes them one group: checking one
    // unchecks the other.
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 320, 160);
        All = new TScRadioButton(Form);
        All->SetParent(Form);
        All->SetBounds(8, 8, 200, 17);
        All->SetCaption("De todos alunos matriculados.");
        Selected = new TScRadioButton(Form);
        Selected->SetParent(Form);
        Selected->SetBounds(8, 30, 200, 17);
        Selected->SetCaption("Dos alunos abaixo selecionados:");
        Edit = new TEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(8, 60, 120, 21);
        Button = new TButton(Form);
        Button->SetParent(Form);
        Button->SetBounds(140, 60, 80, 25);
        Button->SetCaption("Adicionar");
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
        // The hint colour belongs to the application and outlives the form, so it is put back here
        // even when a test changed it and failed halfway.
        Application->SetHintColor(clInfoBk);
    }
    // The options are set before the control, so the control is linked under its final rules and
    // its enabled state is right from the start.
    TScLinkedControl* Link(TScRadioButton* button, TControl* control, TScLinkedControlsOptions options) {
        TScLinkedControl* item = button->GetLinkedControls()->Add();
        item->SetOptions(options);
        item->SetControl(control);
        return item;
    }
    TForm* Form = nullptr;
    TScRadioButton* All = nullptr;
    TScRadioButton* Selected = nullptr;
    TEdit* Edit = nullptr;
    TButton* Button = nullptr;
};

TEST_F(ScRadioButtonTest, LinkedControlsFollowCheckedAndEnabledByOptions) {
    struct Case {
        TScLinkedControlsOptions options;
        // The expected value is true when every condition named in the options holds. With
        // loLinkChecked alone a disabled button still enables the edit, and with an empty set the
        // edit is disabled whatever the button's state.
        bool checked, enabled, expected;
    } cases[] = {
        {{O::loLinkChecked, O::loLinkEnabled}, true, true, true},
        {{O::loLinkChecked, O::loLinkEnabled}, true, false, false},
        {{O::loLinkChecked, O::loLinkEnabled}, false, true, false},
        {{O::loLinkChecked}, true, false, true},
        {{O::loLinkChecked}, false, true, false},
        {{O::loLinkEnabled}, false, true, true},
        {{O::loLinkEnabled}, true, false, false},
        {{}, true, true, false},
    };
    TScLinkedControl* item = Link(Selected, Edit, {});
    for (const Case& c : cases) {
        item->SetOptions(c.options);
        Selected->SetEnabled(c.enabled);
        Selected->SetChecked(c.checked);
        // Asks for the update explicitly, because changing the options or setting a state the
        // button already has need not trigger one.
        Selected->UpdateLinkedControls();
        EXPECT_EQ(Edit->GetEnabled(), c.expected) << "checked " << c.checked << " enabled " << c.enabled;
        // Brings the button back to unchecked and enabled so that each case starts from the same
        // state.
        Selected->SetChecked(false);
        Selected->SetEnabled(true);
    }
}

TEST_F(ScRadioButtonTest, ClickingTheOtherButtonOfTheGroupDisablesTheLinkedControls) {
    Link(Selected, Edit, {O::loLinkChecked});
    // Linking takes effect at once: the button is unchecked, so the edit is disabled before any
    // click.
    EXPECT_FALSE(Edit->GetEnabled());
    Click(Selected, 5, 8);
    EXPECT_TRUE(Selected->GetChecked());
    EXPECT_TRUE(Edit->GetEnabled());
    // The click lands on the other button. Selected loses its check through the group, and its
    // linked edit has to follow although Selected itself was not clicked.
    Click(All, 5, 8);
    EXPECT_TRUE(All->GetChecked());
    EXPECT_FALSE(Selected->GetChecked());
    EXPECT_FALSE(Edit->GetEnabled());
    SaveGrab(Form, "ScRadioButton_group");
}

TEST_F(ScRadioButtonTest, CheckedBeforeTheWindowExistsIsAppliedWhenItIsCreated) {
    // The button has no parent yet and therefore no window, so the check set below can be applied
    // to a window no sooner than HandleNeeded.
    auto* button = new TScRadioButton(Form);
    auto* edit = new TEdit(Form);
    edit->SetParent(Form);
    TScLinkedControl* item = button->GetLinkedControls()->Add();
    item->SetOptions({O::loLinkChecked});
    item->SetControl(edit);
    EXPECT_FALSE(edit->GetEnabled());
    button->SetChecked(true);
    button->SetParent(Form);
    button->HandleNeeded();
    EXPECT_TRUE(edit->GetEnabled());
}

TEST_F(ScRadioButtonTest, UnlinkingRestoresTheSavedEnabled) {
    // Disabled before linking, so the state saved by the link is false and differs from what the
    // link then sets.
    Button->SetEnabled(false);
    TScLinkedControl* item = Link(Selected, Button, {O::loLinkEnabled});
    EXPECT_TRUE(Button->GetEnabled());
    EXPECT_EQ(item->GetDisplayName(), Button->GetName());
    // Unlinking gives the control back the state it had before, here disabled.
    item->SetControl(nullptr);
    EXPECT_FALSE(Button->GetEnabled());

    Link(Selected, Button, {O::loLinkEnabled});
    // With restoring switched off, Clear drops the link but leaves the control as the link had set
    // it: the saved state was false again, yet the button stays enabled.
    Selected->GetLinkedControls()->RestoreEnabled = false;
    Selected->GetLinkedControls()->Clear();
    EXPECT_TRUE(Button->GetEnabled());
}

TEST_F(ScRadioButtonTest, FreedLinkedControlLeavesAnEmptyItem) {
    TScLinkedControl* item = Link(Selected, Edit, {O::loLinkChecked});
    // The link must notice the end of its control. The item stays in the collection with a null
    // control, so code walking the items has to allow for null.
    delete Edit;
    EXPECT_EQ(item->GetControl(), nullptr);
    EXPECT_EQ(Selected->GetLinkedControls()->GetCount(), 1);
    Selected->SetChecked(true);   // nothing left to touch
}

TEST_F(ScRadioButtonTest, LinkingTheOwnerOrAssigningFromAnotherKindRaises) {
    TScLinkedControl* item = Link(Selected, Edit, {O::loLinkChecked});
    try {
        // A button linked to itself would steer its own enabled state, so the link is refused. The
        // exception comes before anything is changed, and the item keeps the edit.
        item->SetControl(Selected);
        FAIL();
    } catch (const ESCLException& e) {
        EXPECT_STREQ(e.what(), "Cannot link to owner control");
    }
    EXPECT_EQ(item->GetControl(), Edit);
    // Even the item itself is refused as a source, just like an object of an unrelated class such
    // as a font.
    EXPECT_THROW(item->Assign(item), EConvertError);
    EXPECT_THROW(item->Assign(Form->GetFont()), EConvertError);

    TScLinkedControls copy(All);
    copy.RestoreEnabled = false;
    // Hands over the links themselves: the first item of All now points to the same edit, which is
    // then linked to both buttons.
    All->SetLinkedControls(Selected->GetLinkedControls());
    EXPECT_EQ(All->GetLinkedControls()->GetItem(0)->GetControl(), Edit);
    EXPECT_TRUE(All->GetLinkedControls()->RestoreEnabled);
}

TEST_F(ScRadioButtonTest, DestroyingTheButtonGivesControlsTheirEnabledBack) {
    Edit->SetEnabled(true);
    Link(Selected, Edit, {O::loLinkChecked});
    EXPECT_FALSE(Edit->GetEnabled());
    // Destroying the button ends its links as unlinking does, so the edit gets back the enabled
    // state saved before the link disabled it.
    delete Selected;
    EXPECT_TRUE(Edit->GetEnabled());
}

TEST_F(ScRadioButtonTest, WordWrapAndAutoSizeExcludeEachOther) {
    // Automatic sizing is on from the start. Turning on either property turns the other off, so
    // the two are not on together.
    EXPECT_TRUE(All->GetAutoSize());
    All->SetWordWrap(true);
    EXPECT_FALSE(All->GetAutoSize());
    All->SetAutoSize(true);
    EXPECT_FALSE(All->GetWordWrap());
}

TEST_F(ScRadioButtonTest, SizesToCaption) {
    // The size of the mark depends on the platform's style, so the expected sizes are derived from
    // it instead of being fixed numbers.
    const TSize check = CheckMarkSize();
    All->SetCaption("");
    EXPECT_EQ(All->GetClientWidth(), check.cx);
    // Without a caption the width is the mark alone, and the height is the mark plus 4 pixels.
    EXPECT_EQ(All->GetClientHeight(), check.cy + 4);
    All->SetCaption("Um texto bem mais comprido que o anterior");
    const int wide = All->GetClientWidth();
    EXPECT_GT(wide, check.cx + 8 + 100);
    // A font change alone has to trigger the resize; neither the caption nor the bounds are set
    // again.
    All->GetFont()->SetSize(16);
    EXPECT_GT(All->GetClientWidth(), wide);
}

TEST_F(ScRadioButtonTest, ReadOnlyClicksChangeNothing) {
    int clicks = 0;
    Selected->OnClick = [&](TObject*) { ++clicks; };
    Selected->SetReadOnly(true);
    Click(Selected, 5, 8);
    EXPECT_FALSE(Selected->GetChecked());
    // The platform's radio button checks itself on a click, so the widget is looked at as well: it
    // must not show a check that GetChecked denies.
    EXPECT_FALSE(static_cast<QRadioButton*>(Selected->GetWidget())->isChecked());
    EXPECT_TRUE(Selected->GetReadOnly());
    Selected->SetChecked(true);   // in code: checked, but no click event
    EXPECT_TRUE(Selected->GetChecked());
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScRadioButtonTest, HotTrackFontAndHintColourWhileTheMouseIsOver) {
    LeaveWidget(All);   // the offscreen pointer may rest on the button since it was shown
    // A known colour to return to, different from the button's lime hint colour, so that both the
    // change and the restoring can be seen.
    Application->SetHintColor(clYellow);
    All->HotTrack = true;
    All->HintColor = clLime;
    All->GetHotTrackFont()->SetColor(clRed);
    All->GetHotTrackFont()->SetStyle({TFontStyle::fsUnderline});
    // Read after the hot-track font is set up, which also shows on leaving that preparing that
    // font did not alter the normal one.
    const TColor normal = All->GetFont()->GetColor();
    int enters = 0;
    All->OnMouseEnter = [&](TObject*) { ++enters; };
    EnterWidget(All);
    EXPECT_EQ(All->GetFont()->GetColor(), clRed);
    EXPECT_EQ(Application->GetHintColor(), clLime);
    All->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(All));   // a second entry changes nothing
    // The second entry came without a leave in between, so it must not fire the event again.
    EXPECT_EQ(enters, 1);
    SaveGrab(All, "ScRadioButton_hot");
    LeaveWidget(All);
    // Leaving undoes all of it: the colour and style of the font, and the application's hint
    // colour as it was before the mouse came.
    EXPECT_EQ(All->GetFont()->GetColor(), normal);
    EXPECT_FALSE(All->GetFont()->GetStyle().Contains(TFontStyle::fsUnderline));
    EXPECT_EQ(Application->GetHintColor(), clYellow);
}

}  // namespace
