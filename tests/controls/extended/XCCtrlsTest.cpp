// The flat speed button: groups, the latched state, what counts as a click,
// the flat face and its glyph states.
#include <gtest/gtest.h>

#include "controls/extended/XCCtrls.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"

using namespace guitest;

namespace {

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
    TXcSpeedButton* Make(int left, int group = 0) {
        auto* button = new TXcSpeedButton(Form);
        button->SetParent(Form);
        button->SetBounds(left, 10, 60, 30);
        button->SetText("Ok");
        button->SetGroupIndex(group);
        return button;
    }
    void Release(TXcSpeedButton* button, int x, int y) {
        SendMouse(button, QEvent::MouseButtonPress, 5, 5, Qt::LeftButton, Qt::LeftButton);
        SendMouse(button, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
    }
    TForm* Form = nullptr;
};

}  // namespace

TEST_F(XcSpeedButtonTest, GroupsKeepOneButtonDown) {
    TXcSpeedButton* alone = Make(10);
    alone->SetDown(true);
    EXPECT_FALSE(alone->GetDown());

    TXcSpeedButton* first = Make(80, 1);
    TXcSpeedButton* second = Make(150, 1);
    Form->Show();
    Click(first);
    EXPECT_TRUE(first->GetDown());
    EXPECT_EQ(first->GetState(), bpsExclusive);
    Click(first);   // AllowAllUp off: stays down
    EXPECT_TRUE(first->GetDown());
    Click(second);
    EXPECT_TRUE(second->GetDown());
    EXPECT_FALSE(first->GetDown());
    SaveGrab(Form, "xcspeedbutton_group");

    // AllowAllUp spreads through the group.
    second->SetAllowAllUp(true);
    Click(second);
    EXPECT_FALSE(second->GetDown());
}

TEST_F(XcSpeedButtonTest, AReleaseOnTheBottomEdgeStillClicks) {
    TXcSpeedButton* button = Make(10);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    Form->Show();
    Release(button, 10, button->GetClientHeight());
    EXPECT_EQ(clicks, 1);
    Release(button, button->GetClientWidth(), 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->GetState(), bpsUp);
}

TEST_F(XcSpeedButtonTest, PropertyLimits) {
    TXcSpeedButton* button = Make(10);
    button->SetNumGlyphs(7);
    EXPECT_EQ(button->GetNumGlyphs(), 5);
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
    EXPECT_EQ(GetRValue(grey), GetGValue(grey));

    button->Perform(CM_MOUSEENTER);
    EXPECT_TRUE(button->GetMouseInControl());
    image = SaveGrab(Form, "xcspeedbutton_flat_hot");
    EXPECT_EQ(centre(image), clRed);
    button->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
}
