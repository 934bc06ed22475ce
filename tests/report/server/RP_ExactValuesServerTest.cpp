// Reports over queries on the private MariaDB server holding values at the
// edges of their types: the widest decimals, 64-bit keys next to the ends of
// their range, many small amounts beside a large one, texts with NUL bytes
// and emoji, dates on the first and the last day of the calendar. They are
// prepared, printed to PDF, exported as text and saved and read again. The
// tables of these tests are rpx_valores and rpx_quantias.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "components/server/DsServerSupport.h"
#include "gui/Printers.h"
#include "report/RP_Class.h"
#include "report/RP_DSet.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"
#include "report/RP_Values.h"
#include "report/RpTestSupport.h"

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

const std::string Widest = "99999999999999999999999999999999999.999999999999999999999999999999";
const std::string WidestNegative = "-12345678901234567890123456789012345.123456789012345678901234567891";
const std::string Least = "0.000000000000000000000000000001";

// Writes each text line it is handed.
class TextLines : public TrpExportFilter {
public:
    using TrpExportFilter::TrpExportFilter;
    void OnText(int32_t, int32_t, const std::string& text, TrpView*) override
    {
        const std::string line = text + "\n";
        Stream->WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
    }
};

std::string FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string CommandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    return out;
}

// With ',' as the decimal separator, as the report shows numbers.
std::string Shown(std::string digits)
{
    for (char& c : digits)
        if (c == '.') c = ',';
    return digits;
}

class ExactValuesServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }

    void SetUp() override
    {
        rpShutdown();
        rpStartup();
        connection = MakeServerConnection();
        Database = connection.get();
        Run({"DROP TABLE IF EXISTS rpx_valores", "DROP TABLE IF EXISTS rpx_quantias",
             "CREATE TABLE rpx_valores (id INT PRIMARY KEY, d DECIMAL(65,30), k BIGINT, "
             "t VARCHAR(20) CHARACTER SET utf8mb4, dt DATETIME)",
             "INSERT INTO rpx_valores VALUES (1, " + Widest + ", 9223372036854775807, CONCAT('a', CHAR(0), 'b'), "
             "'0001-01-01 00:00:00'), (2, " + WidestNegative + ", -9223372036854775808, '😀 ação', "
             "'9999-12-31 23:59:59'), (3, " + Least + ", -9223372036854775807, NULL, NULL)",
             "CREATE TABLE rpx_quantias (id INT PRIMARY KEY, c DECIMAL(18,2))",
             "INSERT INTO rpx_quantias VALUES (1, 100000000000000.00)"});
        for (int i = 2; i <= 32; ++i)
            Run({"INSERT INTO rpx_quantias VALUES (" + std::to_string(i) + ", 0.10)"});
        report = new TrpReport(&owner);
        report->SetName("Relatorio");
        report->ShowProgress = false;
        report->Pages->Add();
        page = report->Pages->GetPage(0);
        folder = fs::temp_directory_path() / ("quorvia-rpx-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void Run(const std::vector<std::string>& statements)
    {
        TDsQuery query(nullptr);
        query.SetConnection(Database);
        for (const std::string& sql : statements) {
            query.GetSQL()->SetText(sql);
            query.ExecuteSQL();
        }
    }
    void Query(const std::string& name, const std::string& sql) { rptest::AddQuery(&owner, Database, name, sql); }
    // A band with one memo a text, one under the other.
    TrpBandView* Band(TrpBandType type, int32_t top, const std::vector<std::string>& texts,
                      const std::string& source = "")
    {
        TrpBandView* band = rptest::AddBand(page, type, top, 18 * static_cast<int32_t>(texts.size()) + 4, source);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            auto* m = new TrpMemoView;
            m->SetBounds(5, top + 2 + 18 * static_cast<int32_t>(i), 690, 18);
            m->Flags = 0;
            m->Memo->SetText(texts[i]);
            page->Objects.push_back(m);
        }
        return band;
    }
    // The connection outlives the queries and reports of owner.
    std::unique_ptr<TDsConnection> connection;
    TComponent owner{nullptr};
    TDsConnection* Database = nullptr;
    TrpReport* report = nullptr;
    TrpPage* page = nullptr;
    fs::path folder;
};

// Expressions over the widest decimals and over 64-bit integers at the ends
// of their range compute with every digit, where they computed with floats
// of 15 digits (9,22337203685478E18 for the greatest key plus one); the
// totals of a band and of the whole query too. Texts keep their NUL bytes
// and emoji, dates their first and last days.
TEST_F(ExactValuesServer, ReportsComputeWithEveryDigit)
{
    Query("Q", "SELECT d, k, t, dt FROM rpx_valores ORDER BY id");
    const std::vector<std::string> columns = {
        "[Q.D]", "[Q.D + " + Least + "]", "[Q.D * 2]", "[Q.D - [Q.D]]", "[Q.K + 1]", "[Q.K - 1]",
        "[IF([Q.D] > " + Widest.substr(0, Widest.size() - 1) + "8, 'maior', 'menor')]", "[Q.T]",
        "[UPPERCASE([Q.T])]|[COPY([Q.T], 2, 3)]|[Q.T + 'x']",
        "[Q.DT #Ddd/mm/yyyy hh:nn:ss]"};
    Band(btMasterData, 20, columns, "rpQ")->Name = "Linhas";
    Band(btReportSummary, 200,
         {"[SUM([Q.D], Linhas)]", "[AVG([Q.D], Linhas)]", "[MIN([Q.D], Linhas)]", "[SUM([Q.K], Linhas)]",
          "[AVG([Q.K], Linhas)]", "[MAX([Q.K], Linhas)]", "[SUM(Q.D)]", "[AVG(Q.D)]", "[SUM(Q.K)]"});
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    const std::vector<std::string> expected = {
        // The rows
        Shown(Widest), "100000000000000000000000000000000000",
        "199999999999999999999999999999999999,999999999999999999999999999998", "0", "9223372036854775808",
        "9223372036854775806", "maior", "a\0b"s, "A\0B|\0b|a\0bx"s, "01/01/0001 00:00:00",
        Shown(WidestNegative), "-12345678901234567890123456789012345,12345678901234567890123456789",
        "-24691357802469135780246913578024690,246913578024691357802469135782", "0", "-9223372036854775807",
        "-9223372036854775809", "menor", "😀 ação", "😀 AÇÃO| aç|😀 açãox", "31/12/9999 23:59:59",
        Shown(Least), "0,000000000000000000000000000002", "0,000000000000000000000000000002", "0",
        "-9223372036854775806", "-9223372036854775808", "menor", " ", "|| ", " ",
        // The summary
        "87654321098765432109876543210987654,876543210987654321098765432109",
        "29218107032921810703292181070329218,292181070329218107032921810703", Shown(WidestNegative),
        "-9223372036854775808", "-3074457345618258603", "9223372036854775807",
        "87654321098765432109876543210987654,876543210987654321098765432109",
        "29218107032921810703292181070329218,292181070329218107032921810703", "-9223372036854775808"};
    EXPECT_EQ(rptest::PrintedTexts(report), expected);

    // The same digits on paper, and in an export.
    const fs::path pdf = folder / "valores.pdf";
    Printer()->SetPrinterIndex(-1);
    Printer()->OutputFileName = pdf.string();
    report->PrintPreparedReport("", 1);
    const std::string paper = CommandOutput("pdftotext '" + pdf.string() + "' -");
    for (const std::string& text : {expected[1], expected[2], expected[4], expected[30], expected[34]})
        EXPECT_NE(paper.find(text), std::string::npos) << text;
    const fs::path exported = folder / "valores.txt";
    report->ExportTo([](TStream* s) { return new TextLines(s); }, exported.string());
    std::string lines;
    for (const std::string& text : expected) lines += text + "\n";
    EXPECT_EQ(FileBytes(exported), lines);

    // A prepared report saved and read again holds the same texts.
    const fs::path prepared = folder / "valores.rlp";
    report->SavePreparedReport(prepared.string());
    auto* again = new TrpReport(&owner);
    again->ShowProgress = false;
    again->LoadPreparedReport(prepared.string());
    EXPECT_EQ(rptest::PrintedTexts(again), expected);
}

// Amounts of two decimals summed over many records beside a large one keep
// their cents: a band's total was rounded to 15 digits at every record, so
// that thirty-one amounts of 0,10 after 100000000000000,00 added nothing.
TEST_F(ExactValuesServer, TotalsOfManyAmountsKeepTheirCents)
{
    Query("Q", "SELECT c FROM rpx_quantias ORDER BY id");
    Band(btMasterData, 20, {"[Q.C]"}, "rpQ")->Name = "Linhas";
    Band(btReportSummary, 100,
         {"[SUM([Q.C], Linhas)]", "[SUM([Q.C], Linhas) #N#,##0.00]", "[AVG([Q.C], Linhas)]", "[SUM(Q.C)]",
          "[AVG(Q.C)]", "[MIN([Q.C], Linhas)]", "[SUM([Q.C], Linhas) - 100000000000003]"});
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    std::vector<std::string> texts = rptest::PrintedTexts(report);
    ASSERT_EQ(texts.size(), 39u);
    EXPECT_EQ(texts[0], "100000000000000");
    EXPECT_EQ(texts[1], "0,1");
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 32, texts.end()),
              (std::vector<std::string>{"100000000000003,1", "100.000.000.000.003,10", "3125000000000,096875",
                                        "100000000000003,1", "3125000000000,096875", "0,1", "0,1"}));
}

// A report design holding such values in its texts is saved and read again
// whole: a text of a NUL byte and emoji, expressions over the widest decimal
// in memos and in the report's values, give what they gave before.
TEST_F(ExactValuesServer, ASavedDesignKeepsItsValues)
{
    Query("Q", "SELECT d, k, t FROM rpx_valores ORDER BY id");
    Band(btReportTitle, 0, {"Título 😀 a\0b "s + Widest});
    Band(btMasterData, 40, {"[Q.D + " + Least + "]", "[Q.K + 1] [Q.T]", "[Metade]"}, "rpQ");
    const int i = report->Values->AddValue();
    report->Values->Items->Put(i, "Metade");
    report->Values->GetValue(i)->Kind = vtFRVar;
    report->Values->GetValue(i)->FieldName = "[Q.D] / 2 + 0." + std::string(30, '0') + "5";
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    const std::vector<std::string> before = rptest::PrintedTexts(report);
    ASSERT_EQ(before.size(), 10u);
    EXPECT_EQ(before[0], "Título 😀 a\0b "s + Widest);
    EXPECT_EQ(before[2], "9223372036854775808 a\0b"s);
    EXPECT_EQ(before[3], "50000000000000000000000000000000000");

    const fs::path file = folder / "valores.frf";
    report->SaveToFile(file.string());
    auto* again = new TrpReport(&owner);
    again->ShowProgress = false;
    again->LoadFromFile(file.string());
    ASSERT_TRUE(again->LoadOK);
    ASSERT_TRUE(again->PrepareReport()) << rpErrorText;
    EXPECT_EQ(rptest::PrintedTexts(again), before);
}

// Group breaks follow every digit of their key: decimals of the widest kind
// apart in their 20th or 65th digit, and unsigned 64-bit integers one apart
// at the top of their range, open groups of their own; an empty text and no
// text are two groups too.
TEST_F(ExactValuesServer, GroupsBreakOnEveryDigitOfTheirKey)
{
    const std::string wide = "12345678901234567890123456789012345.12345678901234567890123456789";
    Run({"DROP TABLE IF EXISTS rpx_grupos",
         "CREATE TABLE rpx_grupos (id INT PRIMARY KEY, d DECIMAL(65,30), u BIGINT UNSIGNED, t VARCHAR(5))",
         "INSERT INTO rpx_grupos VALUES (1, 1234567890123456789.0, 18446744073709551614, ''), "
         "(2, 1234567890123456789.1, 18446744073709551615, NULL), (3, 1234567890123456789.1, 18446744073709551615, NULL), "
         "(4, " + wide + "0, 18446744073709551615, ''), (5, " + wide + "1, 18446744073709551615, '')"});
    const std::vector<std::string> rows = {"1", "2", "3", "4", "5"};
    struct Case {
        const char* Key;
        // Each group's header, then its rows.
        std::vector<std::string> Printed;
    };
    const Case cases[] = {
        {"[Q.D]",
         {"1234567890123456789", "1", "1234567890123456789,1", "2", "3", Shown(wide), "4", Shown(wide + "1"), "5"}},
        {"[Q.U]", {"18446744073709551614", "1", "18446744073709551615", "2", "3", "4", "5"}},
        {"[Q.T]", {"", "1", " ", "2", "3", "", "4", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        delete owner.FindComponent("rpQ");
        delete owner.FindComponent("Q");
        page->Clear();
        Query("Q", "SELECT id, d, u, t FROM rpx_grupos ORDER BY id");
        Band(btGroupHeader, 10, {c.Key})->FormatStr = c.Key;
        Band(btMasterData, 40, {"[Q.ID]"}, "rpQ");
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        EXPECT_EQ(rptest::PrintedTexts(report), c.Printed);
    }
}

// The widest decimals through a number picture with thousands, a float
// below zero that rounds to zero, and moments finer than a millisecond on
// the calendar's first and last days.
TEST_F(ExactValuesServer, PicturesShowEveryDigitAndTheEndsOfTheCalendar)
{
    Run({"DROP TABLE IF EXISTS rpx_fotos",
         "CREATE TABLE rpx_fotos (id INT PRIMARY KEY, d DECIMAL(65,30), dt DATETIME(6), f DOUBLE)",
         "INSERT INTO rpx_fotos VALUES (1, " + Widest + ", '9999-12-31 23:59:59.999999', -0e0), "
         "(2, -0.001, '0001-01-01 00:00:00.000001', -1e-300), (3, " + WidestNegative + ", NULL, NULL)"});
    Query("Q", "SELECT d, dt, f FROM rpx_fotos ORDER BY id");
    Band(btMasterData, 20, {"[Q.D #N#,##0.00]", "[Q.DT #Ddd/mm/yyyy hh:nn:ss.zzz]", "[Q.F #N#,##0.00]", "[Q.F]"},
         "rpQ");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(rptest::PrintedTexts(report),
              (std::vector<std::string>{"100.000.000.000.000.000.000.000.000.000.000.000,00", "31/12/9999 23:59:59.999",
                                        "0,00", "0", "0,00", "01/01/0001 00:00:00.000", "0,00", "-1E-300",
                                        "-12.345.678.901.234.567.890.123.456.789.012.345,12", " ", " ", " "}));
}

// A TIME beyond a day or below zero is shown by FORMATDATETIME as the server
// gives it, and the report goes on; it raised a conversion error that
// stopped the report. A time of day is formatted as before.
TEST_F(ExactValuesServer, DurationsBeyondADayShowAsTheyAre)
{
    Run({"DROP TABLE IF EXISTS rpx_duracoes", "CREATE TABLE rpx_duracoes (id INT PRIMARY KEY, t TIME)",
         "INSERT INTO rpx_duracoes VALUES (1, '20:30:00'), (2, '100:00:00'), (3, '-01:00:00'), "
         "(4, '838:59:59'), (5, NULL)"});
    Query("Q", "SELECT t FROM rpx_duracoes ORDER BY id");
    Band(btMasterData, 20, {"[FORMATDATETIME('hh:nn', [Q.T])]"}, "rpQ");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(rptest::PrintedTexts(report),
              (std::vector<std::string>{"20:30", "100:00:00", "-01:00:00", "838:59:59", ""}));
}

}  // namespace
