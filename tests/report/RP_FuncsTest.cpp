#include "report/RP_Funcs.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "db/MemDataSet.h"
#include "gui/DialogSeam.h"
#include "gui/Forms.h"
#include "report/RP_Lookup.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "rtl/DateUtils.h"

namespace {

// The engine's language with a report, a page and its current band and
// object, as the page former leaves them while it outputs an object.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        rpLanguageStartup();
        report = new TrpReport(&owner);
        report->SetName("Report1");
        rpCurReport = report;
        page = new TrpPage(9, 0, 0, 0);
        rpCurPage = page;
        memo = AddObject(new TrpMemoView, "Memo1");
        line = AddObject(new TrpLineView, "Line1");
        rpCurView = memo;
        data = new TrpBand(btMasterData, page);
        dataView = new TrpBandView;
        dataView->Name = "MasterData1";
        data->View = dataView;
        footer = new TrpBand(btMasterFooter, page);
        rpCurBand = data;
        rpAggrBand = data;
        rpVariables->Clear();
    }
    void TearDown() override {
        rpCurReport = nullptr;
        rpCurPage = nullptr;
        rpCurBand = rpAggrBand = nullptr;
        rpCurView = nullptr;
        delete data;
        delete footer;
        delete dataView;
        delete page;
    }
    template <typename T>
    T* AddObject(T* v, const std::string& name) {
        v->Name = name;
        page->RTObjects.push_back(v);
        return v;
    }
    Variant Calc(const std::string& e) { return rpParser->Calc(e); }
    void Script(const std::vector<std::string>& lines) {
        TStringList s;
        for (const auto& l : lines) s.Add(l);
        TStringList errors;
        rpInterpreter->PrepareScript(&s, &s, &errors);
        ASSERT_EQ(errors.GetCount(), 0) << errors.GetText();
        rpInterpreter->DoScript(&s);
    }
    // One record of the master band collected into the footer, as the band does it.
    void Collect(const std::string& expression) {
        for (int i = 0; i < footer->Values->GetCount(); ++i) {
            std::string l = footer->Values->Get(i);
            std::size_t eq = l.find('=');
            footer->Values->Put(i, l.substr(0, eq + 1) + "0" + l.substr(eq + 2));
        }
        footer->Visible = false;
        rpAggrBand = footer;
        rpExpandVariable(expression);
        rpExpandVariable(expression);  // a second expansion of the same record counts nothing
        footer->Visible = true;
        ++footer->Count;
    }

    TComponent owner{nullptr};
    TrpReport* report = nullptr;
    TrpPage* page = nullptr;
    TrpMemoView* memo = nullptr;
    TrpLineView* line = nullptr;
    TrpBand* data = nullptr;
    TrpBand* footer = nullptr;
    TrpBandView* dataView = nullptr;
};

TEST_F(LanguageTest, TextAndDateFunctions) {
    struct Case {
        const char* expr;
        Variant expected;
    };
    const Case cases[] = {
        {"NAMECASE('jOHN smith')", Variant("John smith")},
        {"namecase('éRICA')", Variant("Érica")},
        {"NAMECASE('')", Variant("")},
        {"UPPERCASE('')", Variant("")},
        {"UPPERCASE('ação')", Variant("AÇÃO")},
        {"LOWERCASE('It''s ÓTIMO')", Variant("it's ótimo")},
        {"FORMATFLOAT('#,##0.00', 1234.5)", Variant("1.234,50")},
        {"FORMATDATETIME('dd/mm/yyyy', STRTODATE('25/12/2008'))", Variant("25/12/2008")},
        {"FORMATDATETIME('hh:nn', STRTOTIME('08:05'))", Variant("08:05")},
        {"UPPERCASE('a' + 'b') + '!'", Variant("AB!")},
        // Every script's letters by Unicode's full mapping; a byte that is
        // no UTF-8 is kept.
        {"UPPERCASE('ıi ǆ ɐ ß ŉ ᾳ')", Variant("II Ǆ Ɐ SS ʼN ΑΙ")},
        {"LOWERCASE('İ Ǆ Ɐ Ω')", Variant("i\u0307 ǆ ɐ ω")},
        {"NAMECASE('ǆEMAL')", Variant("ǅemal")},
        {"NAMECASE('ıSIL')", Variant("Isil")},
        {"UPPERCASE('a\xFF\xC3b')", Variant("A\xFF\xC3B")},
    };
    for (const Case& c : cases) {
        Variant v = Calc(c.expr);
        EXPECT_TRUE(v == c.expected) << c.expr << " gave " << v.ToString();
    }
    EXPECT_DOUBLE_EQ(Calc("STRTODATE('01/02/2003')").ToDateTime(), EncodeDate(2003, 2, 1));
    EXPECT_THROW(Calc("FORMATFLOAT('0.0', 'abc')"), Exception);
}

// A moment outside the calendar given to FORMATDATETIME shows its day
// number, as a date display format shows it, where it raised and stopped
// the report; the calendar's first and last days still show as dates.
TEST_F(LanguageTest, FormatDateTimeOfAMomentOutsideTheCalendarShowsItsDayNumber) {
    const struct {
        const char* expr;
        const char* shown;
    } cases[] = {
        {"FORMATDATETIME('dd/mm/yyyy', STRTODATE('01/01/0001') - 1)", "-693594"},
        {"FORMATDATETIME('yyyy', STRTODATE('31/12/9999') + 1)", "2958466"},
        {"FORMATDATETIME('dd/mm/yyyy hh:nn', 2958466.5)", "2958466,5"},
        {"FORMATDATETIME('dd/mm/yyyy', STRTODATE('01/01/0001'))", "01/01/0001"},
        {"FORMATDATETIME('dd/mm/yyyy', STRTODATE('31/12/9999'))", "31/12/9999"},
    };
    for (const auto& c : cases) {
        Variant v;
        EXPECT_NO_THROW(v = Calc(c.expr)) << c.expr;
        EXPECT_EQ(v.ToString(), c.shown) << c.expr;
    }
    EXPECT_EQ(rpFormatValue(Variant::FromDate(EncodeDate(1, 1, 1) - 1), (2 << 24) | (4 << 16), "dd/mm/yyyy"),
              "-693594");
}

class InputAnswer : public TDialogResponder {
public:
    InputAnswer() { FPrevious = SetDialogResponder(this); }
    ~InputAnswer() override { SetDialogResponder(FPrevious); }
    TModalResult Message(const TMessageRequest&) override { return mrOk; }
    bool InputQuery(const TInputRequest& request, std::string& value) override {
        Prompt = request.Prompt;
        Default = value;
        value = "it's";
        return true;
    }
    bool FileDialog(const TFileRequest&, std::vector<std::string>&, int&) override { return false; }
    bool BrowseFolder(const TFolderRequest&, std::string&) override { return false; }
    std::string Prompt, Default;

private:
    TDialogResponder* FPrevious;
};

TEST_F(LanguageTest, InputAsksWithTheEvaluatedPromptAndDefault) {
    InputAnswer answer;
    EXPECT_EQ(Calc("INPUT('Nome' + ':', UPPERCASE('x'))"), Variant("it's"));
    EXPECT_EQ(answer.Prompt, "Nome:");
    EXPECT_EQ(answer.Default, "X");
}

TEST_F(LanguageTest, BandAggregatesCountEachRecordOnce) {
    footer->Visible = true;
    rpCurBand = data;
    for (int qty : {3, 4, 5}) {
        rpVariables->SetVariable("QTY", Variant(qty));
        Collect("SUM(QTY, MasterData1)");
        Collect("AVG(QTY, MasterData1)");
        Collect("MAX(QTY)");  // the band name defaults to the current band's
        Collect("MIN(QTY, MasterData1)");
        Collect("COUNT(MasterData1)");
    }
    footer->Count = 3;
    rpAggrBand = footer;
    rpCurBand = footer;
    EXPECT_EQ(rpExpandVariable("SUM(QTY, MasterData1)"), "12");
    EXPECT_EQ(rpExpandVariable("AVG(QTY, MasterData1)"), "4");
    EXPECT_EQ(rpExpandVariable("MAX(QTY)"), "5");
    EXPECT_EQ(rpExpandVariable("MIN(QTY, MasterData1)"), "3");
    EXPECT_EQ(rpExpandVariable("COUNT(MasterData1)"), "3");
    // Collected records of another band are not counted.
    rpCurBand = data;
    data->View->Name = "Other";
    Collect("SUM(QTY, MasterData1)");
    rpAggrBand = footer;
    EXPECT_EQ(rpExpandVariable("SUM(QTY, MasterData1)"), "12");
    // Nothing collected (the entry key is the function and its first argument):
    // an empty result, for the average as for the sum.
    EXPECT_EQ(rpExpandVariable("SUM(QTY * 2, MasterData1)"), " ");
    EXPECT_EQ(rpExpandVariable("AVG(QTY * 2, MasterData1)"), " ");
    EXPECT_EQ(rpExpandVariable("MIN(QTY * 2, MasterData1)"), " ");
}

// Collected over 64-bit integers, a sum, the least and the greatest keep
// every digit; a float among them makes them floats, as before.
TEST_F(LanguageTest, BandAggregatesOf64BitIntegersKeepEveryDigit) {
    struct Case {
        std::vector<Variant> Values;
        const char* Sum;
        const char* Max;
        const char* Min;
    };
    const Case cases[] = {
        {{Variant(9007199254740993LL), Variant(2), Variant(4)}, "9007199254740999", "9007199254740993", "2"},
        {{Variant(-9007199254740993LL), Variant(-2)}, "-9007199254740995", "-2", "-9007199254740993"},
        {{Variant(9007199254740993LL), Variant(0.5)}, "9,00719925474099E15", "9,00719925474099E15", "0,5"},
        {{Variant(INT64_MAX), Variant(1)}, "9223372036854775808", "9223372036854775807", "1"},
        {{Variant(INT64_MIN), Variant(5)}, "-9223372036854775803", "5", "-9223372036854775808"},
        {{Variant(INT64_MIN + 1), Variant(-1)}, "-9223372036854775808", "-1", "-9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sum);
        footer->Values->Clear();
        footer->Count = 0;
        footer->Visible = true;
        rpCurBand = data;
        for (const Variant& qty : c.Values) {
            rpVariables->SetVariable("QTY", qty);
            Collect("SUM(QTY, MasterData1)");
            Collect("MAX(QTY, MasterData1)");
            Collect("MIN(QTY, MasterData1)");
        }
        rpAggrBand = footer;
        rpCurBand = footer;
        EXPECT_EQ(rpExpandVariable("SUM(QTY, MasterData1)"), c.Sum);
        EXPECT_EQ(rpExpandVariable("MAX(QTY, MasterData1)"), c.Max);
        EXPECT_EQ(rpExpandVariable("MIN(QTY, MasterData1)"), c.Min);
    }
}

TEST_F(LanguageTest, BandAggregateOutsideAFooterShowsZero) {
    TrpBand header(btPageHeader, page);
    rpAggrBand = &header;
    rpCurBand = data;
    rpVariables->SetVariable("QTY", Variant(7));
    EXPECT_EQ(Calc("SUM(QTY, MasterData1)"), Variant(0));
}

TEST_F(LanguageTest, DirectAggregatesWalkTheWholeDataset) {
    auto* table = new TMemDataSet(&owner, {{"ID", ftInteger}, {"QTY", ftFloat}});
    table->SetName("Table1");
    for (Variant q : {Variant(2.5), Variant::Null(), Variant(4.0)}) table->AddRow({Variant(1), q});
    auto* empty = new TMemDataSet(&owner, {{"QTY", ftFloat}});
    empty->SetName("Empty");
    rpAggrBand = footer;
    footer->Visible = true;
    EXPECT_EQ(Calc("COUNT(Table1)"), Variant(3));
    // Back on the record it stood on (the first), not left at its end.
    EXPECT_FALSE(table->GetEof());
    EXPECT_EQ(table->FieldByName("QTY")->GetAsFloat(), 2.5);
    EXPECT_EQ(Calc("SUM(Table1.QTY)"), Variant(6.5));
    EXPECT_EQ(Calc("MAX(Table1.QTY)"), Variant(4));
    EXPECT_EQ(Calc("MIN(Table1.QTY)"), Variant(0));  // a null counts as 0
    EXPECT_NEAR(Calc("AVG(Table1.QTY)").ToDouble(), 6.5 / 3, 1e-12);
    // No record: no least or greatest value, a sum, count and average of 0.
    EXPECT_EQ(rpExpandVariable("MIN(Empty.QTY)"), " ");
    EXPECT_EQ(rpExpandVariable("MAX(Empty.QTY)"), " ");
    EXPECT_EQ(rpExpandVariable("SUM(Empty.QTY)"), "0");
    EXPECT_EQ(rpExpandVariable("AVG(Empty.QTY)"), "0");
    EXPECT_EQ(rpExpandVariable("COUNT(Empty)"), "0");
    // A dataset not open yet is walked by its field's values, and the lowest
    // 64-bit value keeps every digit as the others do.
    auto* keys = new TMemDataSet(&owner, {{"ID", ftLargeint}});
    keys->SetName("Keys");
    for (Variant id : {Variant(static_cast<long long>(INT64_MIN)), Variant(1LL), Variant::Null()}) keys->AddRow({id});
    EXPECT_EQ(rpExpandVariable("MIN(Keys.ID)"), "-9223372036854775808");
    EXPECT_EQ(rpExpandVariable("SUM(Keys.ID)"), "-9223372036854775807");
    EXPECT_EQ(rpExpandVariable("MAX(Keys.ID)"), "1");
    // While collecting, the direct form gives 0 and walks nothing.
    footer->Visible = false;
    EXPECT_EQ(Calc("COUNT(Table1)"), Variant(0));
}

TEST_F(LanguageTest, ScriptBindsObjectPropertiesColoursAndVariables) {
    auto* other = AddObject(new TrpMemoView, "Memo2");
    Script({"begin", "  Memo2.Left := 10;", "  Left := 20;", "  x := clRed;",
            "  FontSize := 14; FontStyle := 3;", "  Memo2.Text := 'a' + 'b';",
            "  Memo2.Visible := 0;", "  y := Memo2.Left + Width", "end"});
    EXPECT_EQ(other->Left, 10);
    EXPECT_EQ(memo->Left, 20);
    EXPECT_EQ(rpVariables->GetVariable("x"), Variant(255));
    EXPECT_EQ(memo->Font->GetSize(), 14);
    EXPECT_TRUE(memo->Font->GetStyle().Contains(TFontStyle::fsBold));
    EXPECT_TRUE(memo->Font->GetStyle().Contains(TFontStyle::fsItalic));
    EXPECT_EQ(other->Memo->Get(0), "ab");
    EXPECT_FALSE(other->Visible);
    EXPECT_EQ(rpVariables->GetVariable("y"), Variant(10 + memo->Width));
    Script({"c := clTransparent"});
    EXPECT_EQ(rpVariables->GetVariable("c"), Variant(536870911));

    // A memo-only property of a line goes to the report's value hook.
    rpCurView = line;
    std::string asked;
    report->OnGetValue = [&](const std::string& name, Variant& value) {
        asked = name;
        value = Variant("Arial");
    };
    Script({"f := FontName"});
    EXPECT_EQ(asked, "FONTNAME");
    EXPECT_EQ(rpVariables->GetVariable("f"), Variant("Arial"));
    Script({"FontSize := 30"});  // ignored on a line
    EXPECT_TRUE(rpVariables->GetVariable("FontSize").IsNull());
}

TEST_F(LanguageTest, ScriptReachesBandsFreeSpaceAndProcedures) {
    auto* bandView = AddObject(new TrpBandView, "Band1");
    bandView->Parent = data;
    data->y = 100;
    data->dy = 40;
    page->CurY = 300;
    page->CurBottomY = 1500;
    Script({"begin h := Band1.Height; Band1.Visible := 0; Band1.Top := 7;",
            "  free := FREESPACE; NEWPAGE; NEWCOLUMN; end"});
    EXPECT_EQ(rpVariables->GetVariable("h"), Variant(40));
    EXPECT_FALSE(data->Visible);
    EXPECT_EQ(data->y, 7);
    EXPECT_EQ(rpVariables->GetVariable("free"), Variant("1200"));
    EXPECT_TRUE(data->ForceNewPage);
    EXPECT_TRUE(data->ForceNewColumn);
}

}  // namespace
