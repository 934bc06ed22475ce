#include "report/RP_Lookup.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "db/MemDataSet.h"
#include "gui/Forms.h"
#include "report/RP_DSet.h"
#include "report/RP_Funcs.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "rtl/DateUtils.h"

namespace {

int32_t Fmt(int category, int index, int decimals = 2, char sep = ',') {
    return (category << 24) | (index << 16) | (decimals << 8) | static_cast<uint8_t>(sep);
}

TEST(FormatValueTest, EveryCategoryAndIndex) {
    TDateTime when = EncodeDate(2008, 9, 1) + EncodeTime(7, 5, 9, 0);
    struct Case {
        Variant value;
        int32_t format;
        const char* custom;
        const char* text;
    };
    const Case cases[] = {
        {Variant(), Fmt(1, 1), "", " "},
        {Variant::Null(), Fmt(0, 0), "", " "},
        {Variant(12.5), Fmt(0, 0), "", "12,5"},
        {Variant(1234.567), Fmt(1, 0), "", "1234,57"},
        {Variant(1234.5), Fmt(1, 1, 2, '.'), "", "1234.50"},
        {Variant(1234.5), Fmt(1, 2), "", "1.234,5"},
        {Variant(1234.5), Fmt(1, 3, 1), "", "1.234,5"},
        {Variant(3.14159), Fmt(1, 4), "0.000", "3,142"},
        {Variant::FromDate(when), Fmt(2, 0), "", "09.01.08"},
        {Variant::FromDate(when), Fmt(2, 3), "", "1 setembro 2008"},
        {Variant::FromDate(when), Fmt(2, 4), "dd/mm/yyyy", "01/09/2008"},
        {Variant::FromDate(when), Fmt(3, 1), "", "7:05:09"},
        {Variant::FromDate(when), Fmt(3, 2), "", "07:05"},
        {Variant(1), Fmt(4, 1), "", "Yes"},
        {Variant(0), Fmt(4, 1), "", "No"},
        {Variant(5), Fmt(4, 4), "Não;Sim", "Sim"},
        {Variant(1), Fmt(4, 2), "", "x"},
        // A value the category cannot read shows its plain text.
        {Variant("abc"), Fmt(1, 1), "", "abc"},
        {Variant("abc"), Fmt(2, 0), "", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rpFormatValue(c.value, c.format, c.custom), c.text) << c.text;
    // The process's decimal separator is left as it was.
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

// A date after 9999-12-31 or before year 1 has no text of its own; it shows
// its day number under every format instead of stopping the report.
TEST(FormatValueTest, DatesOutsideTheCalendarShowTheirDayNumber)
{
    struct Case {
        double day;
        const char* text;
    };
    const Case cases[] = {{2958466, "2958466"}, {2958466.5, "2958466,5"}, {-693595, "-693595"}};
    for (const Case& c : cases)
        for (const int32_t format : {Fmt(0, 0), Fmt(2, 0), Fmt(2, 3), Fmt(2, 4), Fmt(3, 1)})
            EXPECT_EQ(rpFormatValue(Variant::FromDate(c.day), format, "dd/mm/yyyy"), c.text)
                << c.text << " " << format;
}

// 64-bit integers and decimals given as text keep every digit through the
// number formats; values a float holds go the float way as before.
TEST(FormatValueTest, DigitsBeyondAFloatAreShownAsStored) {
    const std::string decimal30 = "123456789012345678901234567890.555";
    const std::string digits65 = "12345678901234567890123456789012345678901234567890123456789012345";
    struct Case {
        Variant value;
        int32_t format;
        const char* custom;
        std::string text;
    };
    const Case cases[] = {
        {Variant(INT64_MAX), Fmt(1, 0), "", "9223372036854775807"},
        {Variant(INT64_MAX), Fmt(1, 1, 2), "", "9223372036854775807,00"},
        {Variant(INT64_MIN), Fmt(1, 2), "", "-9.223.372.036.854.775.808"},
        {Variant(INT64_MIN), Fmt(1, 3, 0), "", "-9.223.372.036.854.775.808"},
        {Variant(INT64_MAX), Fmt(1, 4), "#,##0.00;(#,##0.00)", "9.223.372.036.854.775.807,00"},
        {Variant(INT64_MIN), Fmt(1, 4), "#,##0.00;(#,##0.00)", "(9.223.372.036.854.775.808,00)"},
        {Variant(decimal30), Fmt(1, 1, 2), "", "123456789012345678901234567890,56"},
        {Variant(decimal30), Fmt(1, 3, 1), "", "123.456.789.012.345.678.901.234.567.890,6"},
        {Variant(decimal30), Fmt(1, 0), "", "123456789012345678901234567890,56"},
        {Variant("-99999999999999999999999999999.995"), Fmt(1, 1, 2), "", "-100000000000000000000000000000,00"},
        {Variant("-0.000000000000000000123456789012345678"), Fmt(1, 1, 2), "", "0,00"},
        {Variant(digits65), Fmt(1, 1, 0), "", digits65},
        {Variant(digits65), Fmt(1, 4), "0 'un.'", digits65 + " un."},
        // Few digits: the float way, as ever.
        {Variant(INT64_C(1234567)), Fmt(1, 1, 2), "", "1234567,00"},
        {Variant("1234.5"), Fmt(1, 2), "", "1.234,5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rpFormatValue(c.value, c.format, c.custom), c.text) << c.value.ToString() << " " << c.custom;
}

class LookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        rpLanguageStartup();
        module = new TDataModule(Application);
        module->SetName("Bases");
        query = new TMemDataSet(module, {{"MATRICULA", ftString, 6}, {"NOTA", ftFloat}});
        query->SetName("Query1");
        query->AddRow({Variant("08A001"), Variant(7.5)});
        report = new TrpReport(module);
        rpCurReport = report;
        memo = new TrpMemoView;
        rpCurView = memo;
        rpVariables->Clear();
    }
    void TearDown() override {
        rpCurReport = nullptr;
        rpCurView = nullptr;
        rpCurBand = rpAggrBand = nullptr;
        rpCurPage = nullptr;
        delete memo;
        delete module;
    }
    TrpValue* AddValue(const std::string& name, uint8_t kind, const std::string& text,
                       int other = 0) {
        int i = report->Values->AddValue();
        report->Values->Items->Put(i, name);
        TrpValue* v = report->Values->GetValue(i);
        v->Kind = kind;
        v->FieldName = text;
        v->OtherKind = other;
        return v;
    }
    Variant Value(const std::string& name) {
        Variant v;
        rpGetVariableValue(name, v);
        return v;
    }

    TDataModule* module = nullptr;
    TMemDataSet* query = nullptr;
    TrpReport* report = nullptr;
    TrpMemoView* memo = nullptr;
};

TEST_F(LookupTest, FieldReferencesByFormDatasetAndField) {
    query->Open();
    EXPECT_EQ(rpExpandVariable("Bases.Query1.\"MATRICULA\""), "08A001");
    EXPECT_EQ(Value("Query1.NOTA"), Variant(7.5));
    TDataSet* ds = nullptr;
    TField* field = nullptr;
    rpFindDataSetField("Query1.MISSING", ds, field);
    EXPECT_EQ(ds, query);
    EXPECT_EQ(field, nullptr);
    rpFindDataSetField("NOTA", ds, field);  // a field of the given dataset
    EXPECT_EQ(field, query->FindField("NOTA"));
    EXPECT_EQ(rpFindComponentByPath(nullptr, "Bases.Query1"), query);
    EXPECT_EQ(rpFindComponentByPath(module, "Query1"), query);
    EXPECT_EQ(rpFindComponentByPath(module, "Nowhere.Query1"), nullptr);
    // A field with a text handler gives its display text.
    query->FindField("NOTA")->OnGetText = [](TField*, std::string& text, bool) { text = "sete"; };
    EXPECT_EQ(Value("Query1.NOTA"), Variant("sete"));
}

TEST_F(LookupTest, ValueTableKindsAndTheLookupOrder) {
    AddValue("Nada", vtNotAssigned, "");
    TrpValue* field = AddValue("Aluno", vtDBField, "MATRICULA");
    field->DataSetName = "Query1";
    AddValue("Pagina", vtOther, "", 0);
    AddValue("Dobro", vtOther, "NOTA_X * 2", 1);
    AddValue("Soma", vtFRVar, "1 + 2");
    rpVariables->SetVariable("NOTA_X", Variant(4));
    rpPageNo = 2;
    EXPECT_EQ(Value("Nada"), Variant(""));
    EXPECT_EQ(Value("aluno"), Variant("08A001"));
    EXPECT_EQ(Value("Pagina"), Variant(3));
    EXPECT_EQ(Value("Dobro"), Variant(8));
    EXPECT_EQ(Value("Soma"), Variant(3));
    EXPECT_EQ(rpExpandVariable("[Soma] * 10"), "30");
    // The report's event comes first; leaving the value unassigned passes the name on.
    report->OnGetValue = [](const std::string& name, Variant& value) {
        if (name == "Soma") value = Variant("event");
    };
    EXPECT_EQ(Value("Soma"), Variant("event"));
    EXPECT_EQ(Value("Pagina"), Variant(3));
    rpPageNo = 0;
}

TEST_F(LookupTest, SystemVariablesAndValue) {
    TrpPage page(9, 0, 0, 0);
    rpCurPage = &page;
    page.ColPos = 2;
    page.CurPosition = 17;
    TrpBand band(btMasterData, &page);
    band.LineNo = 4;
    band.LineThrough = 9;
    TdaDovuDataset source(nullptr);
    band.DataSet = &source;  // a band with a source of its own
    rpCurBand = &band;
    rpTotalPages = 0;
    rpTakePrepareDateTime();
    EXPECT_EQ(Value("TOTALPAGES"), Variant(0));
    EXPECT_EQ(Value("LINE#"), Variant(4));
    EXPECT_EQ(Value("LINETHROUGH#"), Variant(9));
    EXPECT_EQ(Value("COLUMN#"), Variant(2));
    EXPECT_EQ(Value("CURRENT#"), Variant(17));
    Variant d1 = Value("DATE");
    Sleep(5);
    EXPECT_TRUE(Value("DATE") == d1);  // taken once when preparing started
    const double today = static_cast<double>(static_cast<int64_t>(Now()));
    EXPECT_TRUE(Value("DATE").ToDateTime() == today || Value("DATE").ToDateTime() == today - 1);   // midnight
    EXPECT_LT(Value("TIME").ToDateTime(), 1.0);
    EXPECT_EQ(rpExpandVariable("2 + 3"), "5");
    EXPECT_EQ(Value("VALUE"), Variant(5));
    band.DataSet = nullptr;
}

TEST_F(LookupTest, InlineFormatsOverrideTheObjectFormat) {
    rpVariables->SetVariable("X", Variant(1234.5));
    rpVariables->SetVariable("ON", Variant(1));
    rpVariables->SetVariable("D", Variant::FromDate(EncodeDate(2008, 12, 25)));
    memo->Format = Fmt(1, 1, 3, '.');
    EXPECT_EQ(rpExpandVariable("X"), "1234.500");
    memo->Format = Fmt(1, 1, 3, ',');
    EXPECT_EQ(rpExpandVariable("X #N10,2"), "1234,50");
    EXPECT_EQ(rpExpandVariable("X #10-1"), "1234-5");
    EXPECT_EQ(rpExpandVariable("X #N#,##0.0"), "1.234,5");  // the object's separator stays
    EXPECT_EQ(rpExpandVariable("ON #BNo;Yes"), "Yes");
    EXPECT_EQ(rpExpandVariable("ON - 1 #BNo;Yes"), "No");
    EXPECT_EQ(rpExpandVariable("D #Ddd/mm/yyyy"), "25/12/2008");
    EXPECT_EQ(rpExpandVariable("D #tyyyy"), "2008");
}

// A field of a decimal column the dataset keeps by its digits (as the
// database components do) shows every digit, where a float would show 15 of
// them in exponent form; expressions over it compute with every digit too.
TEST_F(LookupTest, ADecimalFieldShowsEveryDigitItKeeps) {
    // Keeps a text stored in its decimal column as that decimal's digits.
    class TDecimalDataSet : public TMemDataSet {
    public:
        using TMemDataSet::TMemDataSet;

    protected:
        bool ReadFieldDecimalText(const TField* field, std::string& text) override {
            const Variant& value = Stored(GetRecNo(), field->GetFieldName());
            if (!value.IsStringType()) return false;
            text = value.ToString();
            return true;
        }
    };
    struct Case {
        Variant Stored;
        const char* Expression;
        const char* Text;
    };
    const Case cases[] = {
        {Variant("9007199254740993"), "Dec.D", "9007199254740993"},
        {Variant("12345678901234567"), "Dec.D", "12345678901234567"},
        {Variant("-9007199254740993"), "Dec.D", "-9007199254740993"},
        {Variant("12345678901234567.89"), "Dec.D", "12345678901234567,89"},
        {Variant("9007199254740993"), "Dec.D #N0,2", "9007199254740993,00"},
        {Variant("9007199254740993"), "Dec.D + 1", "9007199254740994"},
        {Variant("9007199254740993"), "Dec.D * 2 - Dec.D", "9007199254740993"},
        {Variant("9007199254740993"), "Dec.D > 1", "1"},
        {Variant("9007199254740993"), "Dec.D < 0", "0"},
        // More digits than the decimal kind holds, up to the widest columns'.
        {Variant("12345678901234567890123456789012345.123456789012345678901234567891"), "Dec.D",
         "12345678901234567890123456789012345,123456789012345678901234567891"},
        {Variant("-99999999999999999999999999999999999.999999999999999999999999999999"), "Dec.D #N0,2",
         "-100000000000000000000000000000000000,00"},
        {Variant("12345678901234567890123456789012345.123456789012345678901234567891"), "Dec.D #N#,##0.0",
         "12.345.678.901.234.567.890.123.456.789.012.345,1"},
        {Variant("12345678901234567890123456789012345.123456789012345678901234567891"), "Dec.D + 1",
         "12345678901234567890123456789012346,123456789012345678901234567891"},
        // Digits a float keeps: as ever, but a small decimal shows its
        // digits rather than an exponent; a float as ever.
        {Variant("7.5"), "Dec.D", "7,5"},
        {Variant("0.1"), "Dec.D", "0,1"},
        {Variant("0.00001"), "Dec.D", "0,00001"},
        {Variant("7.5"), "Dec.D + 1", "8,5"},
        {Variant("7.5"), "Dec.D #N0,2", "7,50"},
        {Variant(1e300), "Dec.D", "1E300"},
        {Variant::Null(), "Dec.D", " "},
    };
    memo->Format = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Expression) + " over " + c.Stored.ToString());
        TDecimalDataSet decimals(module, {{"D", ftFloat}});
        decimals.SetName("Dec");
        decimals.AddRow({c.Stored});
        decimals.Open();
        EXPECT_EQ(rpExpandVariable(c.Expression), c.Text);
    }
}

// A 64-bit integer field keeps every digit through the sums, differences and
// products of integers and through the aggregates over it, where a float
// changed the last digit past 2^53; beside a number written with a point,
// and beyond 64 bits, as a decimal of every digit.
TEST_F(LookupTest, A64BitIntegerFieldComputesExactly) {
    struct Case {
        std::vector<long long> Ids;  // the first is the current record's
        const char* Expression;
        const char* Text;
    };
    const std::vector<long long> big = {9007199254740993LL, 2, 4};
    const Case cases[] = {
        {big, "Big.ID", "9007199254740993"},
        {big, "Big.ID + 0", "9007199254740993"},
        {big, "Big.ID + 1", "9007199254740994"},
        {big, "1 + Big.ID", "9007199254740994"},
        {big, "Big.ID - 9007199254740992", "1"},
        {big, "Big.ID * 2 - Big.ID", "9007199254740993"},
        {big, "-Big.ID", "-9007199254740993"},
        {big, "Big.ID + 1 #N0,2", "9007199254740994,00"},
        {big, "Big.ID > 9007199254740992", "1"},
        {big, "SUM(Big.ID)", "9007199254740999"},
        {big, "SUM(Big.ID) - 1", "9007199254740998"},
        {big, "MAX(Big.ID)", "9007199254740993"},
        {big, "MIN(Big.ID)", "2"},
        {{-9007199254740993LL, -2}, "SUM(Big.ID)", "-9007199254740995"},
        {{INT64_MAX, 1}, "MAX(Big.ID)", "9223372036854775807"},
        // Decimals beside it, quotients, and results beyond 64 bits.
        {big, "Big.ID + 0,5", "9007199254740993,5"},
        {big, "Big.ID * 1024", "9223372036854776832"},
        {big, "Big.ID / 1", "9007199254740993"},
        {big, "Big.ID / 3", "3002399751580331"},
        {{INT64_MAX, 1}, "SUM(Big.ID)", "9223372036854775808"},
        {{INT64_MAX, 1}, "Big.ID + 1", "9223372036854775808"},
        // Integers of fewer digits, as ever.
        {{7, 5}, "Big.ID + 1", "8"},
        {{7, 5}, "SUM(Big.ID)", "12"},
        {{7, 5}, "SUM(Big.ID) / 2", "6"},
        {{7, 5}, "Big.ID * 1000000000", "7000000000"},
    };
    memo->Format = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Expression) + " over " + std::to_string(c.Ids.front()));
        TMemDataSet rows(module, {{"ID", ftLargeint}});
        rows.SetName("Big");
        for (long long id : c.Ids) rows.AddRow({Variant(id)});
        rows.Open();
        EXPECT_EQ(rpExpandVariable(c.Expression), c.Text);
    }
}

TEST_F(LookupTest, SelfReferenceRaisesUndefinedSymbol) {
    AddValue("Loop", vtFRVar, "Loop + 1");
    try {
        Value("Loop");
        FAIL() << "no error";
    } catch (const EParserError& e) {
        EXPECT_EQ(e.Message(), "Undefined symbol \"LOOP\"");
    }
    EXPECT_THROW(Value("UNKNOWN"), EParserError);
    // The guard is released after the error.
    rpVariables->SetVariable("UNKNOWN", Variant(1));
    EXPECT_EQ(Value("UNKNOWN"), Variant(1));
}

// A name that no library knows, in a report that handles no function of
// its own, is a misspelt function: an error that names it, not a 0 shown.
TEST_F(LookupTest, AFunctionNoLibraryOrHandlerKnowsIsAnError) {
    try {
        rpParser->Calc("MINHA(1) + 1");
        FAIL() << "no error";
    } catch (const EParserError& e) {
        EXPECT_EQ(e.Message(), "Unknown function \"MINHA\"");
    }
    EXPECT_EQ(rpParser->Calc("UPPERCASE('a')"), Variant("A"));
    // While a band collects aggregates no function is asked for; the
    // error comes when the band shows.
    TrpPage page(9, 0, 0, 0);
    TrpBand footer(btMasterFooter, &page);
    footer.Visible = false;
    rpAggrBand = &footer;
    EXPECT_EQ(rpParser->Calc("MINHA(2)"), Variant(0));
    footer.Visible = true;
    EXPECT_THROW(rpParser->Calc("MINHA(2)"), EParserError);
    rpAggrBand = nullptr;
}

TEST_F(LookupTest, FunctionsGoToLibrariesThenToTheUserFunction) {
    std::vector<std::string> calls;
    report->OnUserFunction = [&](const std::string& name, Variant& p1, Variant&,
                                                Variant&, std::string& val) {
        calls.push_back(name + ":" + p1.ToString());
        val = "'user'";
    };
    EXPECT_EQ(rpParser->Calc("MINHA(1 + 1)"), Variant("user"));
    EXPECT_EQ(rpParser->Calc("UPPERCASE('a')"), Variant("A"));
    EXPECT_EQ(calls, (std::vector<std::string>{"MINHA:1 + 1"}));
    // Not while a band collects aggregates; the result stays "0".
    TrpPage page(9, 0, 0, 0);
    TrpBand footer(btMasterFooter, &page);
    footer.Visible = false;
    rpAggrBand = &footer;
    EXPECT_EQ(rpParser->Calc("MINHA(2)"), Variant(0));
    EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
