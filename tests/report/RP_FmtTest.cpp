// The display-format dialog: what it shows for a word and what it writes back.
#include <gtest/gtest.h>

#include <memory>

#include "gui/GuiTest.h"
#include "report/RP_Fmt.h"

namespace {

// The tests drive one packed word, Format: bits 24-27 hold the category, bits 16-23 the format's
// index in that category, bits 8-15 the digit count and bits 0-7 the separator character. Each
// test gets a fresh form.
class RpFmtFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget is built, so this comes before the
        // form.
        EnsureQtApplication();
        form = std::make_unique<TrpFmtForm>(nullptr);
    }
    // The word and the custom text must be in place before the activation handler runs, since it
    // fills the controls from them.
    void Open(int32_t word, const std::string& custom = "")
    {
        form->Format = word;
        form->Edit1->SetText(custom);
        form->FormActivate(form.get());
    }
    void ChooseCategory(int index)
    {
        form->ComboBox1->SetItemIndex(index);
        form->ComboBox1->OnChange(form->ComboBox1);
    }
    void ChooseFormat(int index)
    {
        form->ComboBox2->SetItemIndex(index);
        form->ComboBox2->OnChange(form->ComboBox2);
    }
    std::unique_ptr<TrpFmtForm> form;
};

TEST_F(RpFmtFormTest, FormatListsFollowTheStringEntries)
{
    EXPECT_EQ(rpFormatNames(0), std::vector<std::string>{"[None]"});
    EXPECT_EQ(rpFormatNames(2).size(), 5u);
    EXPECT_EQ(rpFormatNames(4).at(1), "No;Yes");
    EXPECT_EQ(rpFormatNames(3).at(4), "Custom");
}

TEST_F(RpFmtFormTest, UsualMemoWordOpensOnTextWithBothPanelsHidden)
{
    // 556 is 0x022C: category 0, format 0, 2 digits and ',' (0x2C).
    Open(556);
    EXPECT_EQ(form->ComboBox1->GetItemIndex(), 0);
    EXPECT_EQ(form->ComboBox2->GetItemIndex(), 0);
    EXPECT_EQ(form->ComboBox2->GetItems()->GetCount(), 1);
    EXPECT_FALSE(form->Panel1->GetVisible());
    EXPECT_FALSE(form->Panel2->GetVisible());
    EXPECT_EQ(form->Format, 556) << "activation changes nothing";
}

TEST_F(RpFmtFormTest, OpensNumberWithItsDigitsAndSymbol)
{
    // number, "1 234,50", 3 digits, "."
    Open((1 << 24) | (3 << 16) | (3 << 8) | '.');
    EXPECT_EQ(form->ComboBox1->GetItemIndex(), 1);
    EXPECT_EQ(form->ComboBox2->GetItemIndex(), 3);
    EXPECT_TRUE(form->Panel1->GetVisible());
    EXPECT_EQ(form->Edit3->GetText(), "3");
    EXPECT_EQ(form->SplEdit->GetText(), ".");
}

TEST_F(RpFmtFormTest, ChoosingNumberResetsFormatAndClearsCustomText)
{
    // Category 2 with format 4, the custom entry, so Panel2 opens; the 5 in the top four bits
    // belongs to no field and must survive the change.
    Open(static_cast<int32_t>(0x50000000u | (2u << 24) | (4u << 16) | 556u), "dd/mm");
    EXPECT_TRUE(form->Panel2->GetVisible());
    ChooseCategory(1);
    EXPECT_EQ((form->Format >> 24) & 0x0F, 1);
    EXPECT_EQ((form->Format >> 16) & 0xFF, 0);
    EXPECT_EQ(form->ComboBox2->GetText(), "1234,5");
    EXPECT_EQ(form->Edit1->GetText(), "");
    EXPECT_TRUE(form->Panel1->GetVisible());
    EXPECT_FALSE(form->Panel2->GetVisible());
    // The cast to unsigned keeps the shift from copying a sign bit down.
    EXPECT_EQ(static_cast<uint32_t>(form->Format) >> 28, 5u) << "unused bits keep their value";
}

TEST_F(RpFmtFormTest, CustomShowsOnlyTheCustomEditInEveryCategory)
{
    // Category 0 is left out because its list has a single entry, so there is no index 4 to
    // choose.
    for (int category = 1; category <= 4; ++category) {
        Open(556);
        ChooseCategory(category);
        ChooseFormat(4);
        EXPECT_TRUE(form->Panel2->GetVisible()) << category;
        EXPECT_FALSE(form->Panel1->GetVisible()) << category;
        EXPECT_EQ((form->Format >> 16) & 0xFF, 4);
    }
}

TEST_F(RpFmtFormTest, DigitAndSymbolEditsWriteTheirBytes)
{
    // Number category, format 0, with 556 supplying 2 digits and ','.
    Open((1 << 24) | 556);
    form->Edit3->SetText("5");
    EXPECT_EQ((form->Format >> 8) & 0xFF, 5);
    form->SplEdit->SetText("");
    EXPECT_EQ(form->Format & 0xFF, ',');
    form->SplEdit->SetText(".");
    EXPECT_EQ(form->Format & 0xFF, '.');

    // Not a number, or more than one byte holds: refused, word unchanged.
    const int32_t before = form->Format;
    // SetText runs the attached handler, so with it still in place the exception would leave
    // SetText, outside EXPECT_THROW.
    form->Edit3->OnChange = nullptr;   // type without the handler, then run it
    // "$5" and "0x5" are no count typed (they took 5).
    for (const char* bad : {"", "x", "300", "-1", "$5", "0x5"}) {
        form->Edit3->SetText(bad);
        EXPECT_THROW(form->DesEditChange(nullptr), EConvertError) << bad;
        // The whole word is compared, so a refused entry must not have touched the other fields
        // either.
        EXPECT_EQ(form->Format, before) << bad;
    }
}

}  // namespace
