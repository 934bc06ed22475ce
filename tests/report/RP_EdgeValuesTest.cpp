// Reports over a query on an SQLite file holding values at the edges of
// their types: the first and last days of the calendar, empty dates, the
// widest integers, empty tables and columns of nulls, texts of hundreds of
// kilobytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RpTestSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"
#include "gui/Printers.h"
#include "report/RP_DSet.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"
#include "rtl/RtlConsts.h"

namespace {

// Whether a text is a run of whole UTF-8 characters.
bool WholeCharacters(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

class EdgeValuesTest : public SqLiteFileTest {
protected:
    void SetUp() override
    {
        SqLiteFileTest::SetUp();
        rpShutdown();
        rpStartup();
        Connect();
        Database = new TDsConnection(&owner);
        Database->SetProtocol("sqlite-3");
        Database->SetDatabase(File);
        report = new TrpReport(&owner);
        report->SetName("Relatorio");
        report->ShowProgress = false;
        report->Pages->Add();
        page = report->Pages->GetPage(0);
    }

    // A query named name over sql, with the report's bridge "rp" + name.
    void Query(const std::string& name, const std::string& sql) { rptest::AddQuery(&owner, Database, name, sql); }
    TrpBandView* Band(TrpBandType type, int32_t top, int32_t height, const std::string& source = "")
    {
        return rptest::AddBand(page, type, top, height, source);
    }
    TrpMemoView* Text(int32_t left, int32_t top, const std::string& text, int32_t width = 160)
    {
        auto* m = new TrpMemoView;
        m->SetBounds(left, top, width, 18);
        m->Flags = 0;
        m->Memo->SetText(text);
        page->Objects.push_back(m);
        return m;
    }
    // A master band over the query T with one memo a column, and the texts
    // the memos print, a row of them a record.
    std::vector<std::vector<std::string>> Rows(const std::vector<std::string>& columns)
    {
        Band(btMasterData, 20, 20, "rpT");
        for (std::size_t i = 0; i < columns.size(); ++i) Text(5 + 170 * static_cast<int32_t>(i), 22, columns[i]);
        EXPECT_TRUE(report->PrepareReport()) << rpErrorText;
        std::vector<std::vector<std::string>> rows;
        for (const std::string& text : Printed())
            if (rows.empty() || rows.back().size() == columns.size()) rows.push_back({text});
            else rows.back().push_back(text);
        return rows;
    }
    // The text alone in the table t (made before), shown by a stretched memo
    // 300 wide of a stretched band that breaks over pages, through the query
    // T; the memo's flags are the caller's.
    TrpMemoView* StretchedMemoOf(const std::string& text)
    {
        Run("DELETE FROM t");
        IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO t VALUES (1, ?)");
        insert->SetString(1, text);
        insert->ExecuteUpdatePrepared();
        page->Clear();
        Query("T", "SELECT txt FROM t");
        Band(btMasterData, 20, 40, "rpT")->Flags |= flStretched | flBreaked;
        TrpMemoView* memo = Text(5, 22, "[T.TXT]", 300);
        memo->SetBounds(5, 22, 300, 36);
        return memo;
    }
    // The texts of the laid-out lines of every memo on the prepared pages,
    // in order; their widths as laid out into widths where given.
    std::vector<std::string> Lines(std::vector<int>* widths = nullptr)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < report->EMFPages->GetCount(); ++i) {
            report->EMFPages->ObjectsToPage(i);
            for (TrpView* v : report->EMFPages->GetPageInfo(i)->Page->Objects)
                for (int k = 0; k < v->Memo1->GetCount(); ++k) {
                    std::string text;
                    bool endsParagraph = false;
                    int width = 0;
                    if (!rpSplitLayoutLine(v->Memo1->Get(k), text, endsParagraph, width)) continue;
                    lines.push_back(text);
                    if (widths) widths->push_back(width);
                }
        }
        return lines;
    }
    // The text of every memo on the prepared pages, its lines joined.
    std::vector<std::string> Printed() { return rptest::PrintedTexts(report); }

    TComponent owner{nullptr};
    TDsConnection* Database = nullptr;
    TrpReport* report = nullptr;
    TrpPage* page = nullptr;
};

// Dates on the first and the last day of the calendar, before 1899-12-30
// (negative day numbers) and empty, shown by a display format and by
// FORMATDATETIME: an empty date shows nothing either way, where
// FORMATDATETIME stopped the report.
TEST_F(EdgeValuesTest, DatesAtTheEndsOfTheCalendarAndEmptyDates)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, d datetime)");
    Run("INSERT INTO t VALUES (1, '0001-01-01 00:00:00'), (2, '9999-12-31 23:59:59'), (3, '1899-12-29 06:00:00'), "
        "(4, NULL)");
    Query("T", "SELECT d FROM t ORDER BY id");
    const auto rows = Rows({"[T.D #Ddd/mm/yyyy hh:nn]", "[FORMATDATETIME('dd/mm/yyyy hh:nn', [T.D])]",
                            "[FORMATDATETIME('dddd', [T.D])]", "[[T.D] - 1 #Dyyyy]"});
    const std::vector<std::vector<std::string>> expected = {
        {"01/01/0001 00:00", "01/01/0001 00:00", "segunda-feira", "-693594"},
        {"31/12/9999 23:59", "31/12/9999 23:59", "sexta-feira", "9999"},
        {"29/12/1899 06:00", "29/12/1899 06:00", "sexta-feira", "1899"},
        {" ", "", "", " "},
    };
    EXPECT_EQ(rows, expected);
}

// The least and the greatest of moments before 1899-12-30, whose time of
// day counts forward from their day's midnight, follow time, in the
// dataset's and in the band's totals: MIN gave the last hour of a day and
// MAX the first.
TEST_F(EdgeValuesTest, LeastAndGreatestMomentsBeforeTheZeroDay)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, d datetime)");
    Run("INSERT INTO t VALUES (1, '1899-12-29 06:00:00'), (2, '1899-12-29 18:00:00'), (3, '0001-01-01 23:00:00'), "
        "(4, '0001-01-01 01:00:00')");
    Query("T", "SELECT d FROM t ORDER BY id");
    Band(btMasterData, 20, 20, "rpT")->Name = "Linhas";
    Text(5, 22, "[T.D #Ddd/mm/yyyy hh:nn]");
    Band(btReportSummary, 60, 70);
    Text(5, 62, "[MIN(T.D) #Ddd/mm/yyyy hh:nn]|[MAX(T.D) #Ddd/mm/yyyy hh:nn]", 600);
    Text(5, 82, "[MIN([T.D], Linhas) #Ddd/mm/yyyy hh:nn]|[MAX([T.D], Linhas) #Ddd/mm/yyyy hh:nn]", 600);
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    const std::vector<std::string> printed = Printed();
    ASSERT_EQ(printed.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(printed.begin() + 4, printed.end()),
              (std::vector<std::string>{"01/01/0001 01:00|29/12/1899 18:00", "01/01/0001 01:00|29/12/1899 18:00"}));
}

// The widest integers and decimals of more digits than a float keeps,
// through FORMATFLOAT as through a display format, and empty values.
TEST_F(EdgeValuesTest, FormatFloatKeepsEveryDigitAndShowsNothingForNull)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, big bigint, txt varchar(80))");
    Run("INSERT INTO t VALUES (1, 9223372036854775807, '123456789012345678901234567.5'), "
        "(2, -9223372036854775808, '1234567890123456789.123456789012345678901234567890'), (3, NULL, NULL)");
    Query("T", "SELECT big, txt FROM t ORDER BY id");
    const auto rows = Rows({"[T.BIG #N#,##0]", "[FORMATFLOAT('#,##0', [T.BIG])]", "[FORMATFLOAT('#,##0.00', [T.TXT])]"});
    const std::vector<std::vector<std::string>> expected = {
        {"9.223.372.036.854.775.807", "9.223.372.036.854.775.807", "123.456.789.012.345.678.901.234.567,50"},
        {"-9.223.372.036.854.775.808", "-9.223.372.036.854.775.808", "1.234.567.890.123.456.789,12"},
        {" ", "", ""},
    };
    EXPECT_EQ(rows, expected);
}

// Whole numbers of few digits but more places than a float's fixed
// notation writes out keep their places in a number format, where 10^16
// showed as "1E16" and 10^18 as "1E18"; in a boolean format they are not 0.
TEST_F(EdgeValuesTest, RoundNumbersOfManyPlacesShowEveryPlace)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, big bigint, txt varchar(80))");
    Run("INSERT INTO t VALUES (1, 1000000000000000, '100000000000000000000'), "
        "(2, 10000000000000000, '-12000000000000000000000.5'), (3, -1000000000000000000, '0.5')");
    Query("T", "SELECT big, txt FROM t ORDER BY id");
    const auto rows = Rows({"[T.BIG #N#,##0.00]", "[T.BIG #N10,2]", "[FORMATFLOAT('#,##0', [T.BIG])]",
                            "[T.TXT #N#,##0.00]", "[T.TXT #N10.1]", "[T.BIG #BNão;Sim]"});
    // A boolean format tells such an integer from 0, where it showed its digits.
    const std::vector<std::vector<std::string>> expected = {
        {"1.000.000.000.000.000,00", "1000000000000000,00", "1.000.000.000.000.000", "100.000.000.000.000.000.000,00",
         "100000000000000000000.0", "Sim"},
        {"10.000.000.000.000.000,00", "10000000000000000,00", "10.000.000.000.000.000",
         "-12.000.000.000.000.000.000.000,50", "-12000000000000000000000.5", "Sim"},
        {"-1.000.000.000.000.000.000,00", "-1000000000000000000,00", "-1.000.000.000.000.000.000", "0,50", "0.5",
         "Sim"},
    };
    EXPECT_EQ(rows, expected);
}

// Floats of more places before the point than a float's fixed notation
// writes out show every place, with the float's own digits, in number
// formats and FORMATFLOAT, where 10^15 (and a float its 15 digits round to
// it) showed "1E15" in a fixed format and 10^18 and more "1E18" in every one.
TEST_F(EdgeValuesTest, FloatsOfManyPlacesShowEveryPlace)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, d double)");
    Run("INSERT INTO t VALUES (1, 1e15), (2, 1234567890123456.75), (3, 1e20), (4, -1.2345678901234567e20), "
        "(5, 1e23), (6, 123456.789), (7, 999999999999999.875), (8, 1.7976931348623157e308)");
    Query("T", "SELECT d FROM t ORDER BY id");
    auto rows = Rows({"[T.D #N#,##0.00]", "[T.D #N10,2]", "[FORMATFLOAT('#,##0', [T.D])]",
                      "[FORMATFLOAT('0.00', [T.D])]"});
    ASSERT_EQ(rows.size(), 8u);
    // The largest float: its 309 places.
    const std::vector<std::string> largest = rows.back();
    rows.pop_back();
    const std::vector<std::vector<std::string>> expected = {
        {"1.000.000.000.000.000,00", "1000000000000000,00", "1.000.000.000.000.000", "1000000000000000,00"},
        {"1.234.567.890.123.456,75", "1234567890123456,75", "1.234.567.890.123.457", "1234567890123456,75"},
        {"100.000.000.000.000.000.000,00", "100000000000000000000,00", "100.000.000.000.000.000.000",
         "100000000000000000000,00"},
        {"-123.456.789.012.345.667.584,00", "-123456789012345667584,00", "-123.456.789.012.345.667.584",
         "-123456789012345667584,00"},
        {"99.999.999.999.999.991.611.392,00", "99999999999999991611392,00", "99.999.999.999.999.991.611.392",
         "99999999999999991611392,00"},
        {"123.456,79", "123456,79", "123.457", "123456,79"},
        // Below 10^15, but 10^15 in a float's 15 digits.
        {"999.999.999.999.999,88", "999999999999999,88", "1.000.000.000.000.000", "999999999999999,88"},
    };
    EXPECT_EQ(rows, expected);
    ASSERT_EQ(largest[1].size(), 309u + 3);
    EXPECT_EQ(largest[1].substr(0, 20), "17976931348623157081");
    EXPECT_EQ(largest[1].substr(309), ",00");
    EXPECT_EQ(largest[3], largest[1]);
}

// Group footers over a query show the group that ends, its key and the
// last record's fields beside its totals; a group of one record and the
// last group too.
TEST_F(EdgeValuesTest, GroupFootersOverAQueryShowTheirOwnGroup)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, turma text, nome text, nota double)");
    Run("INSERT INTO t VALUES (1, 'A', 'Ana', 7.5), (2, 'A', 'Bia', 8), (3, 'B', 'Caio', 6), (4, 'C', 'Davi', 9), "
        "(5, 'C', 'Eva', 10)");
    Query("T", "SELECT turma, nome, nota FROM t ORDER BY id");
    Band(btGroupHeader, 20, 20, "[T.TURMA]");
    Text(5, 22, "[T.TURMA]:");
    Band(btMasterData, 60, 20, "rpT")->Name = "Notas";
    Text(5, 62, "[T.NOME]");
    Band(btGroupFooter, 100, 20);
    Text(5, 102, "fim [T.TURMA] [T.NOME] [SUM([T.NOTA]) #N0,1]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Printed(), (std::vector<std::string>{"A:", "Ana", "Bia", "fim A Bia 15,5", "B:", "Caio", "fim B Caio 6,0",
                                                   "C:", "Davi", "Eva", "fim C Eva 19,0"}));
}

// A memo that starts with a text field (a blob) and holds more keeps the
// rest: the field's text took the place of the whole memo, so that what
// followed it on its line and the lines after it were not printed. A memo
// of the field alone shows the field's text, line breaks and all.
TEST_F(EdgeValuesTest, AMemoStartingWithATextFieldKeepsTheRest)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, obs text)");
    Run("INSERT INTO t VALUES (1, 'linha 1' || char(13, 10) || 'linha 2')");
    Query("T", "SELECT obs FROM t");
    Band(btMasterData, 20, 100, "rpT");
    Text(5, 22, "[T.OBS].");
    Text(5, 42, "[T.OBS]\r\nfim [T.OBS]");
    Text(5, 82, "[T.OBS]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Printed(), (std::vector<std::string>{"linha 1\r\nlinha 2.", "linha 1\r\nlinha 2\r\nfim linha 1\r\nlinha 2",
                                                   "linha 1\r\nlinha 2"}));
}

// Totals of a table without rows and of a column of nulls in the summary:
// no least or greatest value where there is none, the average of a band
// that collected nothing shows nothing instead of stopping the report.
TEST_F(EdgeValuesTest, TotalsOfNoRowsAndOfNulls)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, nota double)");
    Run("CREATE TABLE n (id integer PRIMARY KEY, nota double)");
    Run("INSERT INTO n VALUES (1, NULL), (2, NULL)");
    Query("T", "SELECT nota FROM t ORDER BY id");
    Query("N", "SELECT nota FROM n ORDER BY id");
    Band(btMasterData, 20, 20, "rpT")->Name = "Notas";
    Text(5, 22, "[T.NOTA]");
    Band(btReportSummary, 60, 70);
    Text(5, 62, "[SUM(T.NOTA)]|[AVG(T.NOTA)]|[MIN(T.NOTA)]|[MAX(T.NOTA)]|[COUNT(T)]", 600);
    Text(5, 82, "[SUM(N.NOTA)]|[AVG(N.NOTA)]|[MIN(N.NOTA)]|[MAX(N.NOTA)]|[COUNT(N)]", 600);
    Text(5, 102, "[SUM([T.NOTA], Notas)]|[AVG([T.NOTA], Notas)]|[MIN([T.NOTA], Notas)]", 600);
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    // A null counts as 0 in the direct form.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"0|0| | |0", "0|0|0|0|2", " | | "}));
}

// Totals of floats so small or so large that their text takes an exponent
// ("3E-5") are read back into the expression that holds them as the float
// they stand for, where a negative exponent was taken for a subtraction and
// stopped the report; they show as the float shows.
TEST_F(EdgeValuesTest, TotalsOfFloatsWithAnExponentAreReadBack)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, nota double, grande double)");
    Run("INSERT INTO t VALUES (1, 0.00001, 1e300), (2, 0.00002, 2e300), (3, 1e-300, NULL)");
    Query("T", "SELECT nota, grande FROM t ORDER BY id");
    Band(btMasterData, 20, 20, "rpT")->Name = "Notas";
    Text(5, 22, "[T.NOTA]");
    Band(btReportSummary, 60, 70);
    Text(5, 62, "[SUM(T.NOTA)]|[MIN(T.NOTA)]|[SUM(T.NOTA) * 2]|[SUM(T.GRANDE)]|[MAX(T.GRANDE) / 2]|"
                "[SUM([T.NOTA], Notas)]|[MIN([T.NOTA], Notas)]|[AVG([T.NOTA], Notas)]", 600);
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Printed(), (std::vector<std::string>{"1E-5", "2E-5", "1E-300",
                                                   "3E-5|1E-300|6E-5|3E300|1E300|3E-5|1E-300|1E-5"}));
}

// A total or a figure beyond a float's range stops the report with the
// platform's overflow, as the math functions do, where it printed "INF"; an
// average of such figures, which a float holds, is shown.
TEST_F(EdgeValuesTest, FiguresBeyondAFloatsRangeStopTheReportWithAnOverflow)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, nota double)");
    Run("INSERT INTO t VALUES (1, 1e308), (2, 1.5e308)");
    const struct {
        const char* Text;
        const char* Printed;   // nullptr: the report stops with an overflow
    } cases[] = {
        {"[SUM(T.NOTA)]", nullptr},
        {"[SUM([T.NOTA], Notas)]", nullptr},
        {"[SUM(T.NOTA) / 2]", nullptr},
        {"[1e308 * 10]", nullptr},
        {"[-1e308 - 1e308]", nullptr},
        {"[1e308 / 1e-10]", nullptr},
        {"[1e400]", nullptr},
        {"[AVG(T.NOTA)]|[AVG([T.NOTA], Notas)]|[MAX(T.NOTA) * 1]", "1,25E308|1,25E308|1,5E308"},
    };
    Query("T", "SELECT nota FROM t ORDER BY id");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        page->Clear();
        Band(btMasterData, 20, 20, "rpT")->Name = "Notas";
        Text(5, 22, "[T.NOTA]");
        Band(btReportSummary, 60, 70);
        Text(5, 62, c.Text, 600);
        if (!c.Printed) {
            EXPECT_FALSE(report->PrepareReport());
            EXPECT_NE(rpErrorText.find(SOverflow), std::string::npos) << rpErrorText;
            continue;
        }
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        EXPECT_EQ(Printed(), (std::vector<std::string>{"1E308", "1,5E308", c.Printed}));
    }
}

// A detail query that follows its master: a page left by a master's first
// detail record that does not fit shows the master in its footer, and the
// detail stays among the records of the master the report is on (the
// previous master's detail record is not among them: going back to it
// stopped the report with "Bookmark was not found"). A page left within a
// master's details shows the detail record printed last.
TEST_F(EdgeValuesTest, APageLeftByALinkedDetailKeepsTheDetailsOfItsMaster)
{
    Run("CREATE TABLE aluno (id integer PRIMARY KEY, nome text)");
    Run("CREATE TABLE nota (id integer PRIMARY KEY, aluno integer, nota text)");
    Run("INSERT INTO aluno VALUES (1, 'Ana'), (2, 'Bruno'), (3, 'Carla')");
    Run("INSERT INTO nota VALUES (1, 1, 'a1'), (2, 1, 'a2'), (3, 2, 'b1'), (4, 3, 'c1'), (5, 3, 'c2')");
    Query("A", "SELECT id, nome FROM aluno ORDER BY id");
    TDsQuery* detail = rptest::AddQuery(&owner, Database, "N", "SELECT nota FROM nota WHERE aluno = :ID ORDER BY id");
    auto* source = new TDataSource(&owner);
    source->SetDataSet(static_cast<TDataSet*>(owner.FindComponent("A")));
    detail->SetDataSource(source);
    Band(btMasterData, 20, 20, "rpA");
    Text(5, 22, "[A.NOME]");
    Band(btDetailData, 60, 400, "rpN");
    Text(5, 62, "[A.NOME] [N.NOTA]");
    Band(btPageFooter, 1400, 20)->Flags = flOnFirstPage | flOnLastPage;
    Text(5, 1402, "pf [A.NOME] [N.NOTA]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    std::vector<std::string> printed = Printed();
    ASSERT_EQ(printed.size(), 11u);
    // The last page's footer, after the master reached its end (which read
    // the detail query again): the detail record printed last.
    EXPECT_EQ(printed.back(), "pf Carla c2");
    printed.pop_back();
    EXPECT_EQ(printed, (std::vector<std::string>{"Ana", "Ana a1", "Ana a2", "Bruno", "pf Bruno b1", "Bruno b1",
                                                 "Carla", "Carla c1", "pf Carla c1", "Carla c2"}));
}

// Texts of hundreds of kilobytes in a stretched memo with word wrap, read
// from the database: laid out over pages in a time that grows with the
// text, not with its square, every character kept in order and no line
// ending inside a character of several bytes.
TEST_F(EdgeValuesTest, LongTextsWrapOverPagesWhole)
{
    std::string words;
    while (words.size() < 300000) words += "ação😀 palavra, exemplo-longo. ";
    std::string cyrillic;   // one word, broken at syllables
    while (cyrillic.size() < 100000) cyrillic += "ПРОГРАММИРОВАНИЕ";
    Run("CREATE TABLE t (id integer PRIMARY KEY, txt text)");
    for (const std::string& text : {words, cyrillic}) {
        SCOPED_TRACE(text.substr(0, 10));
        StretchedMemoOf(text)->Flags = flStretched | flWordWrap | flWordBreak;
        EXPECT_EQ(rptest::RunInChild(
                      [&] {
                          if (!report->PrepareReport() || report->EMFPages->GetCount() < 20) return false;
                          std::string joined;
                          for (const std::string& line : Lines()) {
                              if (!WholeCharacters(line)) return false;
                              joined += line;
                          }
                          // The breaks take blanks away and add hyphens.
                          const auto bare = [](std::string s) {
                              std::erase(s, ' ');
                              std::erase(s, '-');
                              return s;
                          };
                          return bare(joined) == bare(text);
                      },
                      120),
                  "");
        delete owner.FindComponent("rpT");
        delete owner.FindComponent("T");
    }
}

// A memo that takes the width of its widest line, given a line of
// megabytes: its width is that of the line, as far as a report object may
// be wide, never a width wrapped below zero (the whole line measured at once
// passed what the text engine counts in).
TEST_F(EdgeValuesTest, AMemoSizedToALineOfMegabytesTakesItsWidth)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, txt text)");
    for (const std::size_t size : {std::size_t(2000), std::size_t(10) << 20}) {
        SCOPED_TRACE(size);
        std::string text;
        for (int n = 0; text.size() < size; ++n) text += "ação" + std::to_string(n) + " exemplo, ";
        StretchedMemoOf(text)->Flags = flStretched | flAutoSize;
        EXPECT_EQ(rptest::RunInChild(
                      [&] {
                          if (!report->PrepareReport() || report->EMFPages->GetCount() < 1) return false;
                          report->EMFPages->ObjectsToPage(0);
                          int32_t width = -1;
                          for (TrpView* v : report->EMFPages->GetPageInfo(0)->Page->Objects)
                              if (dynamic_cast<TrpMemoView*>(v)) width = v->Width;
                          // Some 6 pixels a byte at the report's font.
                          const int64_t expected = std::min<int64_t>(int64_t(size) * 4, rpMaxCoordinate);
                          return width >= expected && width <= rpMaxCoordinate;
                      },
                      120),
                  "");
        delete owner.FindComponent("rpT");
        delete owner.FindComponent("T");
    }
}

// A memo of 200000 lines goes over pages of a few lines each in a time
// that grows with its lines, each piece costing its own lines only, and
// every line comes out once, in order.
TEST_F(EdgeValuesTest, AMemoOfManyLinesGoesOverPagesLineByLine)
{
    const int count = 200000;
    page->ChangePaper(rpCustomPaper, 1000, 500, 0);
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(i) + "\r\n";
    Run("CREATE TABLE t (id integer PRIMARY KEY, txt text)");
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO t VALUES (1, ?)");
    insert->SetString(1, text);
    insert->ExecuteUpdatePrepared();
    Query("T", "SELECT txt FROM t");
    Band(btMasterData, 20, 40, "rpT")->Flags |= flStretched | flBreaked;
    TrpMemoView* memo = Text(5, 22, "[T.TXT]", 300);
    memo->SetBounds(5, 22, 300, 36);
    memo->Flags = flStretched;
    EXPECT_EQ(rptest::RunInChild(
                  [&] {
                      if (!report->PrepareReport() || report->EMFPages->GetCount() < 10000) return false;
                      int next = 0;
                      for (const std::string& line : Lines())
                          if (line != std::to_string(next++)) return false;
                      return next == count;
                  },
                  60),
              "");
}

// A band counting records by a number in its source runs that many times;
// a count beyond an integer stops the report with the conversion error
// naming it, where 3000000000 wrapped round to no record at all, 5000000000
// to 705032704 records (the report ran for hours) and a longer one stopped
// it with "stol".
TEST_F(EdgeValuesTest, BandCountsBeyondAnIntegerAreRefused)
{
    const struct {
        const char* Source;
        std::string Outcome;   // the records printed, or the error
    } cases[] = {
        {"3", "3"},
        {"2x", "2"},
        {"2147483648", "'2147483648' não é um valor inteiro válido"},
        {"3000000000", "'3000000000' não é um valor inteiro válido"},
        {"5000000000", "'5000000000' não é um valor inteiro válido"},
        {"99999999999999999999", "'99999999999999999999' não é um valor inteiro válido"},
    };
    for (const auto& c : cases) {
        page->Clear();
        Band(btMasterData, 20, 20, c.Source);
        Text(5, 22, "[LINE#]");
        EXPECT_EQ(rptest::RunInChild(
                      [&] {
                          std::string outcome;
                          try {
                              if (!report->PrepareReport()) return false;
                              outcome = std::to_string(Printed().size());
                          } catch (const EConvertError& e) {
                              if (report->EMFPages->GetCount() != 0) return false;
                              outcome = e.Message();
                          }
                          return outcome == c.Outcome;
                      },
                      20),
                  "")
            << c.Source;
    }
}

// Objects a tall text or a script makes larger than any page: the report is
// prepared and printed with them cut to the page, where a memo of more than
// 65535 lines in a band that does not break stopped the report, and a size
// set beyond what a prepared page's reader takes was written and then
// refused when the page was read to be printed.
TEST_F(EdgeValuesTest, ObjectsLargerThanAnyPageArePrintedCutToIt)
{
    std::string text;
    for (int i = 0; i < 70000; ++i) text += std::to_string(i) + "\n";
    Run("CREATE TABLE t (id integer PRIMARY KEY, txt text)");
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO t VALUES (1, ?)");
    insert->SetString(1, text);
    insert->ExecuteUpdatePrepared();
    Query("T", "SELECT txt FROM t");
    Band(btMasterData, 20, 40, "rpT")->Flags |= flStretched;
    TrpMemoView* tall = Text(5, 22, "[T.TXT]", 300);
    tall->Flags = flStretched;
    Band(btReportSummary, 80, 20);
    TrpMemoView* scripted = Text(5, 82, "Grande");
    scripted->Script->SetText("begin\n  FontSize := 100000000;\n  Left := -2000000000;\n  Width := 2000000000\nend");
    const std::string pdf = Folder / "cortado.pdf";
    EXPECT_EQ(rptest::RunInChild(
                  [&] {
                      // The tall memo on the first page, the summary on the next.
                      if (!report->PrepareReport() || report->EMFPages->GetCount() != 2) return false;
                      Printer()->SetPrinterIndex(-1);
                      Printer()->OutputFileName = pdf;
                      report->PrintPreparedReport("", 1);
                      const auto only = [&](int page) {
                          report->EMFPages->ObjectsToPage(page);
                          const auto& objects = report->EMFPages->GetPageInfo(page)->Page->Objects;
                          return objects.size() == 1 ? static_cast<TrpMemoView*>(objects[0]) : nullptr;
                      };
                      const TrpMemoView* first = only(0);
                      if (!first || first->Memo1->GetCount() != 65535 || first->Height != 1000000) return false;
                      const TrpMemoView* second = only(1);
                      return second && second->Left == -1000000 && second->Width == 1000000 &&
                             second->Font->GetSize() == 10000 && std::filesystem::file_size(pdf) > 0;
                  },
                  120),
              "");
}


}  // namespace

// Texts of megabytes read from the database into a stretched memo with word
// wrap go on over the following pages, every line within the memo's width
// and every character kept in order, in memory a small multiple of the
// text. A text of 10 MB was measured whole to see whether it fitted, its
// width came back below zero, and it stayed one line on a single page, cut
// at the memo's edge, after taking some 40 times its size.
TEST_F(EdgeValuesTest, TextsOfMegabytesWrapOverPagesWhole)
{
    Run("CREATE TABLE t (id integer PRIMARY KEY, txt text)");
    for (const std::size_t size : {std::size_t(1) << 20, std::size_t(10) << 20}) {
        SCOPED_TRACE(size);
        std::string text;
        for (int n = 0; text.size() < size; ++n) text += "ação" + std::to_string(n) + " exemplo, ";
        StretchedMemoOf(text)->Flags = flStretched | flWordWrap;
        EXPECT_EQ(rptest::RunInChild(
                      [&] {
                          rusage before{}, after{};
                          getrusage(RUSAGE_SELF, &before);
                          if (!report->PrepareReport()) return false;
                          getrusage(RUSAGE_SELF, &after);
                          const auto grownBytes = static_cast<std::size_t>(after.ru_maxrss - before.ru_maxrss) * 1024;
                          if (grownBytes > 12 * size + (std::size_t(48) << 20)) return false;
                          // Some 70 lines of 40 bytes a page.
                          if (report->EMFPages->GetCount() < static_cast<int>(size / 4000)) return false;
                          std::vector<int> widths;
                          std::string joined;
                          for (const std::string& line : Lines(&widths)) joined += line;
                          for (int width : widths)
                              if (width < 0 || width > 296) return false;
                          // The breaks take blanks away.
                          std::string bare = text;
                          std::erase(bare, ' ');
                          std::erase(joined, ' ');
                          return joined == bare;
                      },
                      120),
                  "");
        delete owner.FindComponent("rpT");
        delete owner.FindComponent("T");
    }
}

// Details that follow their master over three levels, a page left by the
// next master and the footers after the data: the footers show each
// detail's last printed record, which its query, read again as its master
// moved on or reached its end, is taken back to. They showed the
// previous master's first detail, or the last master's.
TEST_F(EdgeValuesTest, FootersShowTheLastPrintedRecordsOfLinkedDetails)
{
    Run("CREATE TABLE aluno (id integer PRIMARY KEY, nome text)");
    Run("CREATE TABLE nota (id integer PRIMARY KEY, aluno integer, nota text)");
    Run("CREATE TABLE obs (id integer PRIMARY KEY, nota integer, obs text)");
    Run("INSERT INTO aluno VALUES (1, 'Ana'), (2, 'Bruno')");
    Run("INSERT INTO nota VALUES (1, 1, 'a1'), (2, 1, 'a2'), (3, 2, 'b1'), (4, 2, 'b2')");
    Run("INSERT INTO obs VALUES (1, 1, 'o1'), (2, 2, 'o2'), (3, 2, 'o3'), (4, 3, 'o4'), (5, 4, 'o5'), (6, 4, 'o6')");
    Query("A", "SELECT id, nome FROM aluno ORDER BY id");
    const auto linked = [&](const std::string& name, const std::string& sql, const char* master) {
        TDsQuery* query = rptest::AddQuery(&owner, Database, name, sql);
        auto* source = new TDataSource(&owner);
        source->SetDataSet(static_cast<TDataSet*>(owner.FindComponent(master)));
        query->SetDataSource(source);
    };
    linked("N", "SELECT id, nota FROM nota WHERE aluno = :ID ORDER BY id", "A");
    linked("O", "SELECT obs FROM obs WHERE nota = :ID ORDER BY id", "N");
    Band(btMasterData, 20, 20, "rpA");
    Text(5, 22, "[A.NOME]");
    Band(btDetailData, 60, 20, "rpN");
    Text(5, 62, "[A.NOME] [N.NOTA]");
    Band(btSubDetailData, 100, 500, "rpO");
    Text(5, 102, "[A.NOME] [N.NOTA] [O.OBS]");
    Band(btMasterFooter, 640, 20);
    Text(5, 642, "mf [A.NOME] [N.NOTA] [O.OBS]");
    Band(btPageFooter, 1400, 20);
    Text(5, 1402, "pf [A.NOME] [N.NOTA] [O.OBS]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Printed(), (std::vector<std::string>{
                             "Ana", "Ana a1", "Ana a1 o1", "Ana a2", "pf Ana a2 o2",                 // page 1
                             "Ana a2 o2", "Ana a2 o3", "pf Ana a2 o3",                               // page 2
                             "Bruno", "Bruno b1", "Bruno b1 o4", "Bruno b2", "pf Bruno b2 o5",       // page 3
                             "Bruno b2 o5", "Bruno b2 o6", "pf Bruno b2 o6",                         // page 4
                             "mf Bruno b2 o6", "pf Bruno b2 o6"}));                                  // page 5
}

// A linked detail whose runs start at the record it stood on when the band
// took it (a row every master shares): a page left by the next master shows
// in its footer the detail's last printed record, found again from where
// its runs start. It showed the record the runs start on.
TEST_F(EdgeValuesTest, FootersShowTheLastPrintedRecordOfALinkedDetailStartedAtItsCurrentRecord)
{
    Run("CREATE TABLE aluno (id integer PRIMARY KEY, nome text)");
    Run("CREATE TABLE nota (id integer PRIMARY KEY, aluno integer, ord integer, nota text)");
    Run("INSERT INTO aluno VALUES (1, 'Ana'), (2, 'Bruno')");
    Run("INSERT INTO nota VALUES (1, 1, 1, 'a1'), (2, 0, 2, 'x'), (3, 1, 3, 'a2'), (4, 2, 1, 'b1'), "
        "(5, 2, 3, 'b2'), (6, 2, 4, 'b3')");
    TDsQuery* master = rptest::AddQuery(&owner, Database, "A", "SELECT id, nome FROM aluno ORDER BY id");
    TDsQuery* detail =
        rptest::AddQuery(&owner, Database, "N", "SELECT id, nota FROM nota WHERE aluno IN (0, :ID) ORDER BY ord, id");
    auto* link = new TDataSource(&owner);
    link->SetDataSet(master);
    detail->SetDataSource(link);
    static_cast<TrpDBDataSet*>(owner.FindComponent("rpN"))->RangeBegin = TRangeBegin::rbCurrent;
    master->Open();
    detail->Open();
    detail->Next();   // on x
    // Bruno's band does not fit on the first page after Ana's details.
    const struct {
        TrpBandType Type;
        int32_t Top, Height;
        const char* Source;
        const char* Text;
    } bands[] = {{btMasterData, 20, 500, "rpA", "[A.NOME]"},
                 {btDetailData, 600, 20, "rpN", "[A.NOME] [N.NOTA]"},
                 {btMasterFooter, 640, 20, "", "mf [A.NOME] [N.NOTA]"},
                 {btPageFooter, 1400, 20, "", "pf [A.NOME] [N.NOTA]"}};
    for (const auto& b : bands) {
        Band(b.Type, b.Top, b.Height, b.Source);
        Text(5, b.Top + 2, b.Text);
    }
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Printed(), (std::vector<std::string>{"Ana", "Ana x", "Ana a2", "pf Ana a2",                   // page 1
                                                   "Bruno", "Bruno x", "Bruno b2", "Bruno b3", "mf Bruno b3", //
                                                   "pf Bruno b3"}));                                       // page 2
}
