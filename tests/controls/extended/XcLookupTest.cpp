// The lookup list and combo over two in-memory datasets: students with a
// state code (UF) and the states they are chosen from.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "controls/extended/XcLookup.h"
#include "gui/DBTestSupport.h"
#include "rtl/Utf8.h"

using namespace guitest;

namespace {

// The in-memory dataset with a locate that honours partial keys and case
// (one key field): it finds the row and locates its exact stored value.
class TLocatingDataSet : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;

protected:
    bool LocateRecord(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) override {
        const std::string wanted = keyValues.IsNull() ? std::string() : keyValues.ToString();
        for (int row = 1; row <= RowCount(); ++row) {
            std::string text = Stored(row, keyFields).ToString();
            // A partial key is a prefix of as many characters, case folded
            // character by character.
            if (options.Contains(loPartialKey)) {
                size_t chars = 0, end = 0;
                for (size_t i = 0; i < wanted.size(); ++chars) qv_utf8::Decode(wanted, i);
                for (; end < text.size() && chars > 0; --chars) qv_utf8::Decode(text, end);
                text.resize(end);
            }
            const bool match = options.Contains(loCaseInsensitive)
                                   ? qv_utf8::FoldCase(text) == qv_utf8::FoldCase(wanted)
                                   : text == wanted;
            if (match) return TMemDataSet::LocateRecord(keyFields, Stored(row, keyFields), {});
        }
        return TMemDataSet::LocateRecord(keyFields, Variant("\x01"), {});
    }
};

class XcLookupTest : public DataFormTest {
protected:
    std::vector<TMemColumn> Columns() const override { return {{"ID", ftInteger, 0}, {"UF", ftString, 2}}; }
    void SetUp() override {
        DataFormTest::SetUp();
        States = new TLocatingDataSet(Form, {{"SIGLA", ftString, 2}, {"NOME", ftString, 30}});
        for (auto [code, name] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"MG", "Minas Gerais"}, {"RJ", "Rio de Janeiro"}, {"RS", "Rio Grande do Sul"}, {"SP", "São Paulo"}})
            States->AddRow({Variant(code), Variant(name)});
        StateSource = new TDataSource(Form);
        StateSource->SetDataSet(States);
        Data->AddRow({Variant(1), Variant("RJ")});
        Data->AddRow({Variant(2), Variant::Null()});
    }
    TXcDBLookupCombo* MakeCombo(bool bound) {
        auto* combo = new TXcDBLookupCombo(Form);
        combo->SetParent(Form);
        combo->SetBounds(20, 20, 200, 21);
        combo->SetDisplayEmpty("--Selecione a UF");
        combo->SetLookupField("SIGLA");
        combo->SetLookupDisplay("NOME");
        combo->SetLookupSource(StateSource);
        if (bound) {
            combo->SetDataSource(Source);
            combo->SetDataField("UF");
        }
        ShowForm();
        States->Open();
        Data->Open();
        combo->SetFocus();
        return combo;
    }
    std::string StateCode() const { return States->FieldByName("SIGLA")->GetAsString(); }

    TMemDataSet* States = nullptr;
    TDataSource* StateSource = nullptr;
};

}  // namespace

TEST_F(XcLookupTest, BoundComboShowsTheNameOfTheKey) {
    TXcDBLookupCombo* combo = MakeCombo(true);
    EXPECT_TRUE(combo->GetListActive());
    EXPECT_EQ(combo->GetValue(), "RJ");
    EXPECT_EQ(combo->GetDisplayText(), "Rio de Janeiro");
    Data->Next();
    EXPECT_EQ(combo->GetValue(), "");
    EXPECT_EQ(combo->GetDisplayText(), "--Selecione a UF");
    SaveGrab(Form, "xclookup_combo_empty");
}

TEST_F(XcLookupTest, TheComboBorderIsTheWindowsFrameAndTheListDropsUnderIt) {
    TXcDBLookupCombo* combo = MakeCombo(true);
    struct TCase {
        bool Flat;
        int Width;
        TColor Outer, Inner;   // the frame's outermost pixel at the left; its inner one (flat: bottom right)
    };
    for (const TCase& c : {TCase{false, 2, clBtnShadow, cl3DDkShadow}, TCase{true, 1, clBtnShadow, clBtnHighlight}}) {
        SCOPED_TRACE(c.Flat);
        combo->SetFlat(c.Flat);
        EXPECT_EQ(combo->NonClientFrame(), (TRect{c.Width, c.Width, c.Width, c.Width}));
        EXPECT_EQ(combo->GetClientRect(), Rect(0, 0, 200 - 2 * c.Width, 21 - 2 * c.Width));
        const QImage image = SaveGrab(combo, c.Flat ? "xclookup_combo_flat" : "xclookup_combo_frame");
        EXPECT_EQ(ColorToRGB(PixelAt(image, 0, 10)), ColorToRGB(c.Outer));
        if (c.Flat)
            EXPECT_EQ(ColorToRGB(PixelAt(image, 199, 20)), ColorToRGB(c.Inner));
        else
            EXPECT_EQ(ColorToRGB(PixelAt(image, 1, 10)), ColorToRGB(c.Inner));
        // The selected text's highlight reaches inside the frame up to the
        // column before the button.
        const int buttonLeft = 200 - 2 * c.Width - 12;
        EXPECT_EQ(ColorToRGB(PixelAt(image, c.Width + buttonLeft - 3, c.Width + 1)), ColorToRGB(clHighlight));
        // The list lines up with the window, under its bottom edge.
        combo->ShowDropDown();
        ASSERT_TRUE(combo->GetListVisible());
        EXPECT_EQ(combo->GetDataList()->GetLeft(), 20);
        EXPECT_EQ(combo->GetDataList()->GetTop(), 20 + 21);
        combo->CloseDropDown(false);
    }
}

TEST_F(XcLookupTest, UnboundComboChosenByKeyFollowsTheLookupDataset) {
    TXcDBLookupCombo* combo = MakeCombo(false);
    std::vector<std::string> events;
    combo->OnClick = [&](TObject*) { events.push_back("click"); };
    combo->OnChange = [&](TObject*) { events.push_back("change:" + combo->GetDisplayText()); };
    // Down on an empty value takes the first record, then the next one.
    PressKey(combo, VK_DOWN);
    EXPECT_EQ(combo->GetValue(), "MG");
    PressKey(combo, VK_DOWN);
    EXPECT_EQ(combo->GetValue(), "RJ");
    EXPECT_EQ(StateCode(), "RJ");
    EXPECT_EQ(events, (std::vector<std::string>{"click", "change:Minas Gerais", "click", "change:Rio de Janeiro"}));
}

TEST_F(XcLookupTest, TypingOpensTheListAndEnterTakesTheFoundRecord) {
    TXcDBLookupCombo* combo = MakeCombo(true);
    TypeText(combo, "rio g");
    ASSERT_TRUE(combo->GetListVisible());
    EXPECT_EQ(combo->GetDataList()->GetValue(), "RS");
    EXPECT_EQ(combo->GetDataList()->GetSearchText(), "Rio G");
    EXPECT_EQ(Field("UF")->GetAsString(), "RJ");   // not yet taken
    SaveGrab(Form, "xclookup_combo_dropped");
    PressKey(combo, VK_RETURN, Qt::NoModifier, "\r");
    EXPECT_FALSE(combo->GetListVisible());
    EXPECT_EQ(Field("UF")->GetAsString(), "RS");
    EXPECT_EQ(combo->GetDisplayText(), "Rio Grande do Sul");

    // Escape closes the list and keeps the value.
    TypeText(combo, "s");
    EXPECT_EQ(combo->GetDataList()->GetValue(), "SP");
    PressKey(combo, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    EXPECT_FALSE(combo->GetListVisible());
    EXPECT_EQ(Field("UF")->GetAsString(), "RS");
}

// The search text takes the data's case a whole character at a time, where
// the two cases of a letter differ in length.
TEST_F(XcLookupTest, TheSearchTextTakesTheDataCaseByCharacters) {
    struct TCase {
        const char* Stored;
        const char* Typed;
        const char* Shown;
    };
    const TCase cases[] = {
        {"\u212Aaiap\u00F3", "kai", "\u212Aai"},  // Kelvin sign, 3 bytes, for "k"
        {"\u00DFerra", "\u1E9Ee", "\u00DFe"},       // "ß" (2 bytes) typed as "ẞ" (3)
        {"\u1E9Eolo", "\u00DFo", "\u1E9Eo"},        // and the other way round
    };
    States->AddRow({Variant("K1"), Variant(cases[0].Stored)});
    States->AddRow({Variant("K2"), Variant(cases[1].Stored)});
    States->AddRow({Variant("K3"), Variant(cases[2].Stored)});
    TXcDBLookupCombo* combo = MakeCombo(true);
    const char* codes[] = {"K1", "K2", "K3"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Typed);
        TypeText(combo, cases[i].Typed);
        ASSERT_TRUE(combo->GetListVisible());
        EXPECT_EQ(combo->GetDataList()->GetSearchText(), cases[i].Shown);
        EXPECT_EQ(combo->GetDataList()->GetValue(), codes[i]);
        PressKey(combo, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    }
}

TEST_F(XcLookupTest, EscapeClearsTheFieldAndShowsTheEmptyText) {
    TXcDBLookupCombo* combo = MakeCombo(true);
    PressKey(combo, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    EXPECT_TRUE(Field("UF")->IsNull());
    EXPECT_EQ(Data->GetState(), dsEdit);
    EXPECT_EQ(combo->GetDisplayText(), "--Selecione a UF");

    // With an empty value of its own, that value is written.
    Data->Cancel();
    combo->SetEmptyValue("--");
    combo->SetFocus();
    PressKey(combo, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    EXPECT_EQ(Field("UF")->GetAsString(), "--");
}

TEST_F(XcLookupTest, AReadOnlyComboNeitherOpensNorChanges) {
    TXcDBLookupCombo* combo = MakeCombo(true);
    combo->SetReadOnly(true);
    EXPECT_FALSE(combo->CanModifyValue());
    Click(combo, combo->GetWidth() - 5, 10);
    EXPECT_FALSE(combo->GetListVisible());
    TypeText(combo, "s");
    EXPECT_FALSE(combo->GetListVisible());
    EXPECT_EQ(Field("UF")->GetAsString(), "RJ");
}

TEST_F(XcLookupTest, AClickOnTheListChoosesItsRow) {
    TXcDBLookupCombo* combo = MakeCombo(true);
    Click(combo, combo->GetWidth() - 5, 10);
    ASSERT_TRUE(combo->GetListVisible());
    TXcPopupDataList* list = combo->GetDataList();
    // Rows: the empty item, then the states.
    EXPECT_EQ(list->GetTop(), combo->GetTop() + combo->GetHeight());
    const int itemHeight = list->GetItemHeight();
    Click(list, 10, 2 + itemHeight * 4 + itemHeight / 2);
    EXPECT_FALSE(combo->GetListVisible());
    EXPECT_EQ(Field("UF")->GetAsString(), "SP");
    // The empty row empties the field.
    Click(combo, combo->GetWidth() - 5, 10);
    Click(list, 10, 2 + itemHeight / 2);
    EXPECT_TRUE(Field("UF")->IsNull());
}

TEST_F(XcLookupTest, AComboAtTheFormsBottomDropsUpward) {
    TXcDBLookupCombo* combo = MakeCombo(true);
    combo->SetTop(Form->GetClientHeight() - 25);
    combo->SetDropDownWidth(-1);
    combo->ShowDropDown();
    TXcPopupDataList* list = combo->GetDataList();
    ASSERT_TRUE(combo->GetListVisible());
    EXPECT_EQ(list->GetTop() + list->GetHeight(), combo->GetTop());
    EXPECT_GE(list->GetWidth(), combo->GetWidth());
    combo->CloseDropDown(false);
}

TEST_F(XcLookupTest, ConfigurationErrors) {
    auto* combo = new TXcDBLookupCombo(Form);
    combo->SetParent(Form);
    combo->SetLookupField("UF");
    combo->SetLookupSource(Source);
    combo->SetDataSource(Source);
    Data->Open();
    try {
        combo->SetDataField("UF");
        FAIL() << "circular links accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Ligações de dados circulares não são permitidas");
    }
}

namespace {

class XcLookupListTest : public XcLookupTest {
protected:
    TXcDBLookupList* MakeList() {
        auto* list = new TXcDBLookupList(Form);
        list->SetParent(Form);
        list->SetBounds(20, 20, 240, 120);
        list->SetLookupField("SIGLA");
        list->SetLookupDisplay("SIGLA;NOME");
        list->SetLookupDisplayIndex(1);
        list->SetLookupSource(StateSource);
        ShowForm();
        States->Open();
        list->SetFocus();
        return list;
    }
};

}  // namespace

TEST_F(XcLookupListTest, RowsSnapToWholeItems) {
    TXcDBLookupList* list = MakeList();
    list->SetBorderStyle(TBorderStyle::bsNone);
    list->SetItemHeight(30);
    list->SetHeight(100);
    EXPECT_EQ(list->GetRowCount(), 3);
    EXPECT_EQ(list->GetHeight(), 90);
    list->SetRowCount(60);
    EXPECT_EQ(list->GetRowCount(), 50);
    // A single border is the window's sunken edge: it adds its height and
    // the rows start inside it.
    list->SetRowCount(3);
    list->SetBorderStyle(TBorderStyle::bsSingle);
    EXPECT_EQ(list->GetHeight(), 4 + 90);
    EXPECT_EQ(list->GetClientRect().Height(), 90);
    const QImage image = SaveGrab(list, "xclookup_list_border");
    EXPECT_EQ(ColorToRGB(PixelAt(image, 0, 0)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(PixelAt(image, 1, 1)), ColorToRGB(cl3DDkShadow));
}

TEST_F(XcLookupListTest, KeysAndSearchChooseRecords) {
    TXcDBLookupList* list = MakeList();
    list->SetDisplayEmpty("--Selecione a UF");
    EXPECT_EQ(list->GetValue(), "");
    EXPECT_TRUE(list->CanModifyValue());
    EXPECT_TRUE(list->Focused());
    SaveGrab(list, "xclookup_list_empty_row");
    PressKey(list, VK_DOWN);
    EXPECT_EQ(list->GetValue(), "MG");
    PressKey(list, VK_END);
    EXPECT_EQ(list->GetValue(), "SP");
    PressKey(list, VK_HOME);
    EXPECT_EQ(list->GetValue(), "MG");
    // Up from the first record reaches the empty row.
    PressKey(list, VK_UP);
    EXPECT_EQ(list->GetValue(), "");

    // Two letters find by prefix, case ignored; Backspace steps back; Escape
    // ends the search without changing the choice.
    TypeText(list, "ri");
    EXPECT_EQ(list->GetValue(), "RJ");
    TypeText(list, "o g");
    EXPECT_EQ(list->GetValue(), "RS");
    PressKey(list, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    EXPECT_EQ(list->GetValue(), "RS");
    TypeText(list, "s");
    EXPECT_EQ(list->GetValue(), "SP");
}

TEST_F(XcLookupListTest, DelimitedAndFixedStyles) {
    TXcDBLookupList* list = MakeList();
    PressKey(list, VK_DOWN);
    EXPECT_EQ(list->GetDisplayValue(), "Minas Gerais");
    EXPECT_EQ(list->ItemText(false), "MG, Minas Gerais");
    list->SetListStyle(lsDelimited);
    list->SetFieldsDelimiter('-');
    EXPECT_EQ(list->ItemText(false), "MG- Minas Gerais");
    SaveGrab(list, "xclookup_list_delimited");
    list->SetListStyle(lsFixed);
    SaveGrab(list, "xclookup_list_fixed");
}

TEST_F(XcLookupListTest, TheWheelScrollsTheRowsNotTheChoice) {
    TXcDBLookupList* list = MakeList();
    list->SetBorderStyle(TBorderStyle::bsNone);
    list->SetRowCount(2);
    PressKey(list, VK_DOWN);
    ASSERT_EQ(list->GetValue(), "MG");
    const auto wheel = [&](int delta) {
        TMessage m{};
        m.Msg = WM_MOUSEWHEEL;
        m.WParam = MAKEWPARAM(0, static_cast<WORD>(delta));
        list->Perform(m.Msg, m.WParam, 0);
    };
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(StateCode(), "SP");   // the last row now shows the fourth state
    EXPECT_EQ(list->GetValue(), "MG");
    wheel(120);
    wheel(120);
    wheel(120);
    EXPECT_EQ(StateCode(), "MG");
    EXPECT_EQ(list->GetValue(), "MG");
}

TEST_F(XcLookupListTest, DraggingBelowOrAboveTheRowsScrollsOnTheTimer) {
    TXcDBLookupList* list = MakeList();
    list->SetBorderStyle(TBorderStyle::bsNone);
    list->SetRowCount(2);
    const int h = list->GetClientHeight();
    const auto drag = [&](int y) { list->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, static_cast<WORD>(y))); };
    const auto tick = [&] { list->Perform(WM_TIMER, 1, 0); };
    SendMouse(list, QEvent::MouseButtonPress, 10, 2, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(list->GetValue(), "MG");
    EXPECT_FALSE(list->GetTimerActive());
    // Below the rows: the last row and one more, then one more per tick.
    drag(h + 5);
    EXPECT_EQ(list->GetValue(), "RS");
    EXPECT_TRUE(list->GetTimerActive());
    tick();
    EXPECT_EQ(list->GetValue(), "SP");
    // Back inside the rows the timer stops and ticks move nothing.
    drag(2);
    EXPECT_FALSE(list->GetTimerActive());
    const std::string inside = list->GetValue();
    tick();
    EXPECT_EQ(list->GetValue(), inside);
    // Above the rows: upwards, on the platform's own timer too.
    drag(-3);
    EXPECT_TRUE(list->GetTimerActive());
    const std::string above = list->GetValue();
    QElapsedTimer waited;
    waited.start();
    while (list->GetValue() != "MG" && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(list->GetValue(), "MG");
    EXPECT_NE(above, "MG");
    // Releasing the button ends the drag and its timer.
    SendMouse(list, QEvent::MouseButtonRelease, 10, 2, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(list->GetTimerActive());
    EXPECT_FALSE(list->GetMouseCapture());
}
