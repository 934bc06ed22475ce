// The report component over a record set: preparing, prepared pages and
// their files, showing and printing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <memory>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include <sys/resource.h>
#include <unistd.h>

#include "db/MemDataSet.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"
#include "gui/Printers.h"
#include "report/RP_DSet.h"
#include "report/RP_Funcs.h"
#include "report/RP_Memo.h"
#include "report/RP_Progr.h"
#include "report/RP_Report.h"
#include "report/RP_Rich.h"
#include "report/RP_Stream.h"
#include "support/ChildProcess.h"
#include "RpTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A window's components: a table of students, the report's bridge over it
// and the report, with one design page that the tests fill with bands.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh engine: other fixtures replace the language hooks.
        rpShutdown();
        rpStartup();
        // One folder per test process: ctest runs test programs side by side.
        dir = fs::temp_directory_path() / ("quorvia-report-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        table = new TMemDataSet(&owner, {{"NOME", ftString, 30}, {"NOTA", ftFloat}});
        table->SetName("Alunos");
        table->AddRow({Variant("Ana"), Variant(7.5)});
        table->AddRow({Variant("Bruno"), Variant(8.0)});
        table->AddRow({Variant("Carla"), Variant(9.25)});
        bridge = new TrpDBDataSet(&owner);
        bridge->SetName("rpAluno");
        bridge->SetDataSet(table);
        report = new TrpReport(&owner);
        report->SetName("Relatorio");
        report->Pages->Add();
        page = report->Pages->GetPage(0);
    }
    void TearDown() override
    {
        rpShowPreviewProc = nullptr;
        fs::remove_all(dir);
    }

    TrpBandView* Band(TrpPage* p, TrpBandType type, int32_t top, int32_t height, const std::string& source = "")
    {
        auto* b = new TrpBandView;
        b->SetBandType(type);
        b->SetBounds(0, top, 700, height);
        b->FormatStr = source;
        b->Flags = flOnFirstPage | flOnLastPage;
        p->Objects.push_back(b);
        return b;
    }
    TrpMemoView* Text(TrpPage* p, int32_t left, int32_t top, const std::string& text)
    {
        auto* m = new TrpMemoView;
        m->SetBounds(left, top, 200, 18);
        m->Flags = 0;
        m->Memo->SetText(text);
        p->Objects.push_back(m);
        return m;
    }
    // The page a test lays its bands on: the report's own, or a second page
    // that a sub-report object shows, in a band of one record on the first.
    TrpPage* PageOrSubReport(bool inSubReport)
    {
        page->Clear();
        while (report->Pages->GetCount() > 1) report->Pages->Delete(1);
        if (!inSubReport) return page;
        Band(page, btMasterData, 60, 40, "1");
        auto* sub = new TrpSubReportView;
        sub->SetBounds(20, 65, 200, 30);
        sub->SubPage = 1;
        page->Objects.push_back(sub);
        return report->Pages->GetPage(report->Pages->Add());
    }
    // A title and one line per student: name (from the band's own source)
    // and mark (by "DataSet.Field").
    void StudentList()
    {
        Band(page, btReportTitle, 20, 30);
        Text(page, 20, 24, "Alunos");
        Band(page, btMasterData, 60, 20, "rpAluno");
        Text(page, 20, 62, "[NOME]");
        Text(page, 240, 62, "[Alunos.NOTA #N0,2]");
    }
    // Every memo of the prepared pages, as "page:text".
    static std::vector<std::string> Output(TrpReport* r)
    {
        return rptest::PrintedTexts(r, [](int page, const TrpView*, const std::string& text) {
            return std::to_string(page) + ":" + text;
        });
    }
    static std::string FileBytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The streams of a PDF file, unpacked, one after another.
    static std::string PdfStreams(const fs::path& file)
    {
        const std::string bytes = FileBytes(file);
        std::string out;
        for (std::size_t at = bytes.find("stream\n"); at != std::string::npos; at = bytes.find("stream\n", at)) {
            at += 7;
            const std::size_t end = bytes.find("endstream", at);
            if (end == std::string::npos) break;
            if (bytes[at] != '\x78') {   // not packed
                out.append(bytes, at, end - at);
            } else {
                QByteArray packed("\x00\x10\x00\x00", 4);   // the size qUncompress starts from
                packed.append(bytes.data() + at, static_cast<qsizetype>(end - at));
                const QByteArray plain = qUncompress(packed);
                out.append(plain.constData(), static_cast<std::size_t>(plain.size()));
            }
            at = end;
        }
        return out;
    }
    static int32_t IntAt(const std::string& bytes, std::size_t pos)
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes.at(pos + i));
        return static_cast<int32_t>(v);
    }

    TComponent owner{nullptr};
    TMemDataSet* table = nullptr;
    TrpDBDataSet* bridge = nullptr;
    TrpReport* report = nullptr;
    TrpPage* page = nullptr;
    fs::path dir;
};

TEST_F(ReportTest, MasterBandRunsOverTheRecordSet)
{
    StudentList();
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_FALSE(rpErrorOccured) << rpErrorText;
    EXPECT_EQ(Output(report), (std::vector<std::string>{"1:Alunos", "1:Ana", "1:7,50", "1:Bruno", "1:8,00",
                                                         "1:Carla", "1:9,25"}));
    // The record set stays open on its last record.
    EXPECT_TRUE(table->GetActive());
    EXPECT_TRUE(table->GetEof());
    EXPECT_TRUE(report->CanRebuild);
}

TEST_F(ReportTest, MultipleReportRepeatsItsPagesPerRecord)
{
    Band(page, btReportTitle, 20, 30);
    Text(page, 20, 24, "[Alunos.NOME]");
    report->Dataset = bridge;
    report->ReportType = TrpReportType::rtMultiple;
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Output(report), (std::vector<std::string>{"1:Ana", "2:Bruno", "3:Carla"}));
}

// An expression of a memo that cannot be calculated stops the build with
// a message naming the expression and why it failed, beside the memo's
// text, the report and the band.
TEST_F(ReportTest, ACalculationErrorNamesItsExpressionAndItsCause)
{
    const struct {
        const char* Expression;
        const char* Cause;
    } cases[] = {
        {"Alunos.NOTA MOD 0", "Divisão por zero"},
        {"STRTODATE('31/02/2020')", "'31/02/2020' não é uma data válida"},
        {"ROUND(Alunos.NOTA * 1e307)", "Operação de ponto flutuante inválida"},
        {"ROUND(Alunos.NOTA * 1e308 * 10)", "Estouro de ponto flutuante"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expression);
        page->Clear();
        Band(page, btMasterData, 60, 20, "rpAluno");
        Text(page, 20, 62, std::string("Nota: [") + c.Expression + "]");
        EXPECT_FALSE(report->PrepareReport());
        EXPECT_TRUE(rpErrorOccured);
        EXPECT_EQ(rpErrorText, std::string("An error occured during calculating\rNota: [") + c.Expression + "]\r[" +
                                   c.Expression + "]: " + c.Cause + "\rReport: Relatorio\rBand: Master data");
    }
}

// A record without a date (a null or blank field) reads as no date through
// STRTODATE and STRTOTIME and prints as nothing, as a null field does: it
// stopped the build with a conversion error. A text that is no date still
// stops it (above).
TEST_F(ReportTest, AnEmptyDateOrTimeTextPrintsAsNothing)
{
    auto* dates = new TMemDataSet(&owner, {{"NOME", ftString, 30}, {"DATA", ftString, 10}, {"HORA", ftString, 8}});
    dates->SetName("Datas");
    dates->AddRow({Variant("Ana"), Variant("25/12/2008"), Variant("08:05")});
    dates->AddRow({Variant("Bruno"), Variant::Null(), Variant::Null()});
    dates->AddRow({Variant("Carla"), Variant(""), Variant("  ")});
    auto* datesBridge = new TrpDBDataSet(&owner);
    datesBridge->SetName("rpDatas");
    datesBridge->SetDataSet(dates);
    Band(page, btMasterData, 60, 20, "rpDatas");
    Text(page, 20, 62, "[NOME]|[FORMATDATETIME('dd/mm/yyyy', STRTODATE([Datas.DATA]))]"
                       "|[FORMATDATETIME('hh:nn', STRTOTIME([Datas.HORA]))]"
                       "|[STRTODATE([Datas.DATA]) #Ddd/mm/yyyy]|[STRTOTIME([Datas.HORA]) #Thh:nn]|[Datas.DATA]")
        ->Width = 600;
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    // A null value prints as a blank.
    EXPECT_EQ(Output(report), (std::vector<std::string>{"1:Ana|25/12/2008|08:05|25/12/2008|08:05|25/12/2008",
                                                        "1:Bruno||| | | ", "1:Carla||| | |"}));
}

TEST_F(ReportTest, ABridgeWithoutRecordSetStopsTheBuild)
{
    bridge->SetDataSet(nullptr);
    StudentList();
    try {
        report->PrepareReport();
        FAIL() << "no record set";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Unable to open dataset rpAluno");
    }
}

TEST_F(ReportTest, PreparedReportFileRoundTrip)
{
    StudentList();
    // Three pages: a second design page on its own sheet, a third one joined
    // to it.
    report->Pages->Add();
    TrpPage* second = report->Pages->GetPage(1);
    second->ChangePaper(rpPaperA4, 0, 0, 1);
    Band(second, btReportTitle, 20, 30);
    Text(second, 20, 24, "Paisagem");
    report->Pages->Add();
    TrpPage* third = report->Pages->GetPage(2);
    third->ChangePaper(rpCustomPaper, 1000, 500, 0);
    third->UseMargins = false;
    Band(third, btReportTitle, 20, 30);
    Text(third, 20, 24, "Pequena");
    ASSERT_TRUE(report->PrepareReport());
    ASSERT_EQ(report->EMFPages->GetCount(), 3);

    const fs::path file = dir / "alunos.rlp";
    report->SavePreparedReport(file.string());
    const std::string bytes = FileBytes(file);
    // Flag, printer name, count; then each record starts with the position
    // of the next one, the last pointing at the end of the file.
    EXPECT_EQ(bytes[0], 0);
    std::size_t pos = 1;
    {
        TMemoryStream m;
        m.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        m.SetPosition(1);
        EXPECT_EQ(rpReadString(&m), rpGlobalPrinter()->CurrentPrinterName());
        pos = static_cast<std::size_t>(m.GetPosition());
    }
    EXPECT_EQ(IntAt(bytes, pos), 3);
    pos += 4;
    const std::pair<uint16_t, uint8_t> papers[] = {{9, 0}, {9, 1}, {256, 0}};
    for (auto [code, orientation] : papers) {
        const int32_t next = IntAt(bytes, pos);
        EXPECT_EQ(static_cast<uint8_t>(bytes[pos + 4]) | (static_cast<uint8_t>(bytes[pos + 5]) << 8), code);
        EXPECT_EQ(static_cast<uint8_t>(bytes[pos + 14]), orientation);
        EXPECT_EQ(static_cast<uint8_t>(bytes[pos + 16]), rpCurrentStreamVersion);   // the object stream
        ASSERT_GT(next, static_cast<int32_t>(pos));
        pos = static_cast<std::size_t>(next);
    }
    EXPECT_EQ(pos, bytes.size());

    TrpReport loaded(&owner);
    loaded.LoadPreparedReport(file.string());
    EXPECT_FALSE(loaded.CanRebuild);
    EXPECT_EQ(Output(&loaded), Output(report));
    for (int i = 0; i < 3; ++i) {
        const TrpPageInfo* a = report->EMFPages->GetPageInfo(i);
        const TrpPageInfo* b = loaded.EMFPages->GetPageInfo(i);
        EXPECT_EQ(b->pgSize, a->pgSize);
        EXPECT_EQ(b->pgWidth, a->pgWidth);
        EXPECT_EQ(b->pgHeight, a->pgHeight);
        EXPECT_EQ(b->pgOr, a->pgOr);
        EXPECT_EQ(b->pgMargins, a->pgMargins);
        EXPECT_EQ(b->PrnInfo.PPgWidth, a->PrnInfo.PPgWidth);
        EXPECT_EQ(b->PrnInfo.PPgHeight, a->PrnInfo.PPgHeight);
    }
    // Saving what was loaded writes the same file.
    const fs::path again = dir / "again.rlp";
    loaded.SavePreparedReport(again.string());
    EXPECT_EQ(FileBytes(again), bytes);
}

TEST_F(ReportTest, PageWrittenBackFromItsObjectsKeepsThem)
{
    StudentList();
    ASSERT_TRUE(report->PrepareReport());
    const std::vector<std::string> before = Output(report);
    // What an edit in the designer does: the live objects become the stream.
    TrpPageInfo* info = report->EMFPages->GetPageInfo(0);
    info->Page->Objects[1]->Memo->SetText("Ana Maria");
    report->EMFPages->PageToObjects(0);
    std::vector<std::string> expected = before;
    expected[1] = "1:Ana Maria";
    EXPECT_EQ(Output(report), expected);
}

TEST_F(ReportTest, OlderAndCompressedFilesLoad)
{
    // The older form: a printer memo, the count, and a metafile per page,
    // which becomes one picture covering the page.
    TMemoryStream old;
    const std::string printerLine = "Default printer\r";
    old.Write(printerLine.data(), static_cast<int64_t>(printerLine.size()));
    rpWriteByte(&old, 0);
    rpWriteInt(&old, 1);
    const int64_t patch = old.GetPosition();
    rpWriteInt(&old, 0);
    rpWriteWord(&old, 9);
    rpWriteInt(&old, 2100);
    rpWriteInt(&old, 2970);
    rpWriteByte(&old, 0);
    rpWriteByte(&old, 1);
    const std::string metafile(64, '\x01');
    old.Write(metafile.data(), static_cast<int64_t>(metafile.size()));
    const int64_t end = old.GetPosition();
    old.SetPosition(patch);
    rpWriteInt(&old, static_cast<int32_t>(end));
    old.SetPosition(0);
    report->EMFPages->LoadFromStream(&old);
    ASSERT_EQ(report->EMFPages->GetCount(), 1);
    report->EMFPages->ObjectsToPage(0);
    const auto& objects = report->EMFPages->GetPageInfo(0)->Page->Objects;
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Typ, otPicture);
    EXPECT_EQ(objects[0]->Width, 752);
    EXPECT_EQ(objects[0]->Height, 1071);

    // A compressed file: no method exists, so its pages come out empty.
    TMemoryStream packed;
    rpWriteByte(&packed, 1);
    rpWriteString(&packed, "Default printer");
    rpWriteInt(&packed, 1);
    rpWriteInt(&packed, static_cast<int32_t>(packed.GetPosition() + 16 + 10));
    rpWriteWord(&packed, 9);
    rpWriteInt(&packed, 2100);
    rpWriteInt(&packed, 2970);
    rpWriteByte(&packed, 0);
    rpWriteByte(&packed, 1);
    const std::string junk(10, '\x07');
    packed.Write(junk.data(), 10);
    packed.SetPosition(0);
    report->EMFPages->LoadFromStream(&packed);
    ASSERT_EQ(report->EMFPages->GetCount(), 1);
    report->EMFPages->ObjectsToPage(0);
    EXPECT_TRUE(report->EMFPages->GetPageInfo(0)->Page->Objects.empty());
}

TEST_F(ReportTest, DrawingKeepsLiveObjectsOnlyWhileThePageIsVisible)
{
    StudentList();
    ASSERT_TRUE(report->PrepareReport());
    TBitmap bitmap;
    bitmap.SetSize(400, 560);
    TrpPageInfo* info = report->EMFPages->GetPageInfo(0);
    delete info->Page;
    info->Page = nullptr;
    info->Visible = true;
    const TRect r{0, 0, 400, 560};
    report->EMFPages->Draw(0, bitmap.GetCanvas(), r);
    TrpPage* built = info->Page;
    ASSERT_NE(built, nullptr);
    report->EMFPages->Draw(0, bitmap.GetCanvas(), r);
    EXPECT_EQ(info->Page, built);
    info->Visible = false;
    report->EMFPages->Draw(0, bitmap.GetCanvas(), r);
    EXPECT_EQ(info->Page, nullptr);
}

TEST(PageListTest, ParsesItemsAndRanges)
{
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"", {}},
        {"  ", {}},
        {"1,3,5-7", {1, 3, 5, 6, 7}},
        {" 2 , 4 - 5 ", {2, 4, 5}},
        {"7-5", {}},
        {"3", {3}},
    };
    for (const auto& [text, pages] : cases) EXPECT_EQ(rpParsePageList(text), pages) << text;
    // Past the last page a range lists one number more, or its start.
    EXPECT_EQ(rpParsePageList("2-2147483647", 3), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(rpParsePageList("5-9, 1", 3), (std::vector<int>{5, 1}));
    // Below the first page likewise, from 0 or the range's end; a range of
    // the whole integer span lists a few numbers, not four thousand million
    // (it ran out of memory).
    const std::pair<const char*, std::vector<int>> abaixo[] = {
        {"-2-2", {0, 1, 2}},
        {"-5--3", {-3}},
        {"-2147483648-2147483647", {0, 1, 2, 3, 4}},
        {"-2000000000-1,3", {0, 1, 3}},
    };
    for (const auto& [text, pages] : abaixo) {
        const int code = childprocess::Run(
            [text = text, pages = pages] { return rpParsePageList(text, 3) == pages ? 0 : 1; }, 60, size_t{512} << 20);
        EXPECT_EQ(code, 0) << text;
    }
    // A typed "$A" or "0x2" is no page number (it printed page 10, page 2).
    for (const char* bad : {"1,,2", "a", "1-x", "1,", "$A", "0x2", "1-$3"})
        EXPECT_THROW(rpParsePageList(bad), EConvertError) << bad;
}

TEST_F(ReportTest, PrintsTheListedPagesWithTheirCopiesToPdf)
{
    for (int i = 0; i < 7; ++i) report->EMFPages->Add(page);
    std::vector<int> printed;
    report->OnProgress = [&](int n) { printed.push_back(n); };
    Printer()->SetPrinterIndex(-1);
    Printer()->OutputFileName = (dir / "lista.pdf").string();
    report->PrintPreparedReport("1,3,5-7", 2);
    EXPECT_EQ(printed, (std::vector<int>{1, 1, 3, 3, 5, 5, 6, 6, 7, 7}));
    const std::string pdf = FileBytes(dir / "lista.pdf");
    std::size_t pages = 0;
    for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos; at = pdf.find("/Type /Page\n", at + 1))
        ++pages;
    EXPECT_EQ(pages, 10u);
}

// A page range reaching far past the report's pages, or from far below the
// first, prints the pages it names, in moments: "2-2147483647" listed every
// number up to its end (the last one never came, the count going round),
// taking gigabytes and forever; a range past them all still prints nothing,
// and "7-5" all.
TEST_F(ReportTest, PageRangesFarPastTheLastPagePrintThePagesTheyName)
{
    for (int i = 0; i < 3; ++i) report->EMFPages->Add(page);
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"2-2147483647", {2, 3}},
        {"3, 1-1000000000", {1, 2, 3}},
        {"2147483647", {}},
        {"5-2147483647", {}},
        {"7-5", {1, 2, 3}},
        // A range from far below the first page: it listed every number
        // from its start up, taking gigabytes.
        {"-2000000000-2", {1, 2}},
        {"-2147483647--5", {}},
    };
    for (const auto& [list, pages] : cases) {
        EXPECT_EQ(rptest::RunInChild(
                      [&] {
                          std::vector<int> printed;
                          report->OnProgress = [&](int n) { printed.push_back(n); };
                          Printer()->SetPrinterIndex(-1);
                          Printer()->OutputFileName = (dir / "faixa.pdf").string();
                          report->PrintPreparedReport(list, 1);
                          return printed == pages;
                      },
                      20, rlim_t(1) << 30),
                  "")
            << list;
    }
}

// A fitted line on a PDF page is the canvas's text spread evenly after its
// characters by what its width lacks, whatever its characters, and a line
// wider than its clip is cut at the clip.
TEST_F(ReportTest, AFittedLineOnAPdfPageIsTheCanvasSpacedText)
{
    struct TCase {
        std::string Text;
        int Lacking;
        int32_t ClipRight = 4000;
    };
    const auto print = [&](const fs::path& file, bool fitted, const std::vector<TCase>& cases) {
        Printer()->SetPrinterIndex(-1);
        Printer()->OutputFileName = file.string();
        Printer()->BeginDoc();
        TCanvas* c = Printer()->GetCanvas();
        c->GetBrush()->SetStyle(TBrushStyle::bsClear);
        int32_t y = 100;
        for (const auto& [text, lacking, right] : cases) {
            const std::size_t kind = static_cast<std::size_t>(y / 150) % 3;
            c->GetFont()->SetName(kind == 2 ? "Times New Roman" : "Arial");
            c->GetFont()->SetSize(kind == 1 ? 7 : kind == 2 ? 14 : 10);
            TFontStyles style;
            if (kind == 1) style.Include(TFontStyle::fsBold);
            if (kind == 2) style.Include(TFontStyle::fsItalic);
            c->GetFont()->SetStyle(style);
            const TRect clip{90, y - 10, right, y + 120};
            const int32_t width = c->TextWidth(text);
            const auto chars = QString::fromStdString(text).toUcs4().size();
            if (fitted)
                rpDrawFittedLine(c, clip, 100, y, text, width + lacking);
            else if (lacking == 0 || chars < 2)
                c->TextRect(clip, 100, y, text);
            else
                c->TextRectSpaced(clip, 100, y, text, static_cast<double>(lacking) / static_cast<double>(chars - 1));
            y += 150;
        }
        Printer()->EndDoc();
        // The text objects: glyphs and where they go.
        const std::string streams = PdfStreams(file);
        std::string texts;
        for (std::size_t at = streams.find("BT\n"); at != std::string::npos; at = streams.find("BT\n", at + 1))
            texts += streams.substr(at, streams.find("ET\n", at) - at) + "\n";
        return std::make_pair(texts, streams);
    };
    const std::vector<TCase> cases = {
        {"Aluno 12 da Silva Araújo Pereira", 173}, {"Aluno 12 da Silva Araújo Pereira", 0},
        {"Aluno 12 da Silva Araújo Pereira", 5},   {"AV Te Wolf", 1},
        {"  espaços nas pontas  ", 37},             {"7", 12},
        {"Матрикула", 25},                          {"e\u0301 \u0645\u0631\u062d\u0628\u0627", 20},
        {"ma\u00adtrí\u00a0cu\u00adla", 9},      {"Cálculo Diferencial, Álgebra", 61},
        {"Cálculo Diferencial, Álgebra", 61},       {"Cálculo Diferencial, Álgebra", 61},
        // A text drawn again in each font, spread by other widths.
        {"7,50", 0},                                 {"7,50", 3},
        {"7,50", 11},                                {"7,50", 3},
        {"7,50", 11},                                {"7,50", 0},
        {"7,50", 11},                                {"7,50", 0},
        {"7,50", 3},
        {"Aluno 12 da Silva Araújo Pereira", 40, 400},
    };
    const auto fitted = print(dir / "fitted.pdf", true, cases);
    std::size_t lines = 0;
    for (std::size_t at = fitted.first.find("BT\n"); at != std::string::npos; at = fitted.first.find("BT\n", at + 1))
        ++lines;
    EXPECT_GE(lines, cases.size());
    EXPECT_EQ(fitted.first, print(dir / "spaced.pdf", false, cases).first);
    const std::string narrow = print(dir / "narrow.pdf", true, {cases.back()}).second;
    EXPECT_TRUE(narrow.find("W n\n") != std::string::npos || narrow.find("W* n\n") != std::string::npos);
}

// The same holds for lines that come after many others in their font (a
// font's pairs of characters known by then): kerned pairs, ligatures,
// accents, signs, blanks at the ends and characters of another font.
TEST_F(ReportTest, FittedLinesAfterManyInTheirFontAreTheCanvasSpacedText)
{
    struct TFontCase {
        const char* Name;
        int Size;
        bool Bold, Italic;
    };
    const TFontCase fonts[] = {{"Arial", 10, false, false}, {"Arial", 7, true, false}, {"Times New Roman", 14, false, true}};
    const std::vector<std::string> texts = {
        "AVATAR LTAVAW Tývaj Yo We", "office affluent ffl", "Łódź Ñandú Œuvre", "1.234,56 31/12/9999 (7,50)",
        "  pontas  ",                "Preço € 12",          "ma\u00adtrí\u00a0cula", "T"};
    const auto print = [&](const fs::path& file, bool fitted) {
        Printer()->SetPrinterIndex(-1);
        Printer()->OutputFileName = file.string();
        Printer()->BeginDoc();
        TCanvas* c = Printer()->GetCanvas();
        c->GetBrush()->SetStyle(TBrushStyle::bsClear);
        int32_t y = 100;
        const auto line = [&](const std::string& text, int lacking) {
            if (y > 6500) {
                Printer()->NewPage();
                y = 100;
            }
            const int32_t width = c->TextWidth(text);
            const auto chars = QString::fromStdString(text).toUcs4().size();
            const TRect clip{90, y - 10, 4000, y + 120};
            if (fitted)
                rpDrawFittedLine(c, clip, 100, y, text, width + lacking);
            else if (lacking == 0 || chars < 2)
                c->TextRect(clip, 100, y, text);
            else
                c->TextRectSpaced(clip, 100, y, text, static_cast<double>(lacking) / static_cast<double>(chars - 1));
            y += 150;
        };
        for (const TFontCase& font : fonts) {
            c->GetFont()->SetName(font.Name);
            c->GetFont()->SetSize(font.Size);
            TFontStyles style;
            if (font.Bold) style.Include(TFontStyle::fsBold);
            if (font.Italic) style.Include(TFontStyle::fsItalic);
            c->GetFont()->SetStyle(style);
            for (int n = 1; n <= 100; ++n) line("Aluno " + std::to_string(n) + " da Silva Araújo Pereira", n % 3 * 5);
            for (const std::string& text : texts)
                for (const int lacking : {0, 7, 40}) line(text, lacking);
        }
        Printer()->EndDoc();
        const std::string streams = PdfStreams(file);
        std::string lines;
        for (std::size_t at = streams.find("BT\n"); at != std::string::npos; at = streams.find("BT\n", at + 1))
            lines += streams.substr(at, streams.find("ET\n", at) - at) + "\n";
        return lines;
    };
    const std::string fitted = print(dir / "fitted-many.pdf", true);
    EXPECT_GT(fitted.size(), 10000u);
    EXPECT_EQ(fitted, print(dir / "spaced-many.pdf", false));
}

TEST_F(ReportTest, ShowReportShowsAPreviewOrTheBuildError)
{
    std::vector<std::string> previews;
    rpShowPreviewProc = [&](TrpReport* r, const std::string& caption) { previews.push_back(caption); };
    // Nothing prepared: nothing to show.
    report->ShowPreparedReport();
    EXPECT_TRUE(previews.empty());

    StudentList();
    report->Title = "Alunos";
    report->ShowReport();
    EXPECT_EQ(previews, std::vector<std::string>{"Preview - Alunos"});

    rptest::RecordingResponder responder;
    report->OnEnterRect = [](TStrings* lines, TrpView*) {
        if (lines->GetText().find("NOTA") != std::string::npos) throw EConvertError("falhou");
    };
    report->ShowReport();
    ASSERT_EQ(responder.Messages.size(), 1u);
    EXPECT_EQ(responder.Messages[0].rfind("Error: An error occured during calculating", 0), 0u)
        << responder.Messages[0];
    EXPECT_EQ(report->EMFPages->GetCount(), 0);
    EXPECT_EQ(previews.size(), 1u);
}

TEST_F(ReportTest, VariableCategories)
{
    report->Variables->SetText("IMAGEM\r\n Fotografia\r\nX\r\n A\r\n B\r\n");
    TStringList list;
    report->GetCategoryList(&list);
    EXPECT_EQ(list.GetCommaText(), "IMAGEM,X");
    report->GetVarList(1, &list);
    EXPECT_EQ(list.GetCommaText(), "A,B");
    report->GetVarList(0, &list);
    EXPECT_EQ(list.GetCommaText(), "Fotografia");
    EXPECT_EQ(report->FindVariable("B"), 4);
    EXPECT_EQ(report->FindVariable("X"), -1);
}

}  // namespace

namespace {

// The road an application window takes: a report file loaded from disk,
// prepared over the window's record set and printed to a PDF.
TEST_F(ReportTest, ReportFileOverARecordSetPrintsToPdf)
{
    StudentList();
    page->Objects.back()->FrameTyp = frLeft | frRight | frTop | frBottom;
    const fs::path design = dir / "alunos.rlf";
    report->SaveToFile(design.string());

    auto* fromFile = new TrpReport(&owner);
    fromFile->LoadFromFile(design.string());
    ASSERT_EQ(fromFile->Pages->GetCount(), 1);
    ASSERT_TRUE(fromFile->PrepareReport());
    ASSERT_EQ(fromFile->EMFPages->GetCount(), 1);

    Printer()->SetPrinterIndex(-1);
    const fs::path pdf = dir / "alunos.pdf";
    Printer()->OutputFileName = pdf.string();
    fromFile->Title = "Alunos";
    fromFile->PrintPreparedReport("", 1);
    EXPECT_EQ(Printer()->Title, "DovoRurazu: Alunos");
    const std::string bytes = FileBytes(pdf);
    ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
    EXPECT_NE(bytes.find("/MediaBox [0 0 595"), std::string::npos);   // A4, in points
    // QUORVIA_KEEP_PDF=<file> keeps the page for a look (pdftoppm -png).
    if (const char* keep = std::getenv("QUORVIA_KEEP_PDF")) fs::copy_file(pdf, keep, fs::copy_options::overwrite_existing);
}

}  // namespace

namespace {

// Cross-tab: a cross header and a cross data band of counted columns over
// one horizontal data band; every output memo as "page:left:text".
class CrossTabTest : public ReportTest {
protected:
    void Build(int columns, uint16_t headerFlags)
    {
        Band(page, btMasterData, 60, 20, "1");
        Text(page, 20, 62, "Linha")->Width = 90;
        TrpBandView* header = Band(page, btCrossHeader, 0, 300);
        header->SetBounds(120, 0, 80, 300);
        header->Flags = headerFlags;
        Text(page, 125, 62, "H")->Width = 70;
        TrpBandView* data = Band(page, btCrossData, 0, 300, std::to_string(columns));
        data->SetBounds(200, 0, 100, 300);
        Text(page, 210, 62, "[COLUMN#]")->Width = 80;
    }
    std::vector<std::string> Cells()
    {
        return rptest::PrintedTexts(report, [](int page, const TrpView* v, const std::string& text) {
            return std::to_string(page) + ":" + std::to_string(v->Left) + ":" + text;
        });
    }
};

TEST_F(CrossTabTest, ColumnsRunAcrossAndContinueOnAPageToTheRight)
{
    // A4 portrait ends at 734: five columns from 200 fit, the sixth moves on
    // to a new page, after the repeated cross header.
    Build(7, flShowOnAllPages);
    std::vector<int> begun;
    report->OnBeginColumn = [&](TrpBand* band) { begun.push_back(band->Typ); };
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Cells(), (std::vector<std::string>{"1:20:Linha", "1:125:H", "1:210:1", "1:310:2", "1:410:3", "1:510:4",
                                                  "1:610:5", "2:23:H", "2:108:6", "2:208:7"}));
    EXPECT_EQ(begun, std::vector<int>{btMasterData});
}

TEST_F(CrossTabTest, PrintColumnMayWidenAColumn)
{
    Build(3, 0);
    report->OnPrintColumn = [](int colNo, int& width) {
        if (colNo == 1) width = 150;
    };
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Cells(), (std::vector<std::string>{"1:20:Linha", "1:125:H", "1:210:1", "1:360:2", "1:460:3"}));
}

}  // namespace

namespace {

// Two sub-reports side by side in one band: a long one (40 rows) and a
// short one (3 rows), with a summary after the band.
TEST_F(ReportTest, SubReportsRunSideBySideAcrossPages)
{
    Band(page, btMasterData, 60, 40, "1");
    auto* longSub = new TrpSubReportView;
    longSub->SetBounds(20, 65, 200, 30);
    longSub->SubPage = 1;
    page->Objects.push_back(longSub);
    auto* shortSub = new TrpSubReportView;
    shortSub->SetBounds(300, 65, 200, 30);
    shortSub->SubPage = 2;
    page->Objects.push_back(shortSub);
    Band(page, btReportSummary, 200, 20);
    Text(page, 20, 202, "fim");
    for (const auto& [rows, prefix] : {std::pair{40, "a"}, std::pair{3, "b"}}) {
        TrpPage* sub = report->Pages->GetPage(report->Pages->Add());
        Band(sub, btMasterData, 40, 30, std::to_string(rows));
        Text(sub, 18, 42, std::string(prefix) + "[LINE#]");
    }
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;

    struct Out {
        int page, left, top;
        std::string text;
    };
    std::vector<Out> out;
    for (int i = 0; i < report->EMFPages->GetCount(); ++i) {
        report->EMFPages->ObjectsToPage(i);
        for (TrpView* v : report->EMFPages->GetPageInfo(i)->Page->Objects) {
            std::string text = v->Memo1->GetText();
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            out.push_back({i + 1, v->Left, v->Top, text});
        }
    }
    // The sub-report pages are formed only inside the band.
    ASSERT_EQ(report->EMFPages->GetCount(), 2);
    std::vector<std::string> a, b;
    int lastA = 0, lastAPage = 0;
    for (const Out& o : out) {
        if (o.text[0] == 'a') {
            a.push_back(o.text);
            EXPECT_EQ(o.left, 38) << o.text;   // the page margin, then the object's left
            lastA = o.top;
            lastAPage = o.page;
        } else if (o.text[0] == 'b') {
            b.push_back(o.text);
            EXPECT_EQ(o.page, 1);
            EXPECT_EQ(o.left, 318);
        }
    }
    ASSERT_EQ(a.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(a[i], "a" + std::to_string(i + 1));
    EXPECT_EQ(b, (std::vector<std::string>{"b1", "b2", "b3"}));
    // The first rows start at the sub-report object (the band at the top
    // margin 18, the object 5 below, the memo 2 below that); the rest
    // continue at the top of the next page.
    EXPECT_EQ(out.front().top, 25);
    EXPECT_EQ(lastAPage, 2);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const Out& o) { return o.page == 2 && o.top == 20; }), 1);
    const Out& last = out.back();
    EXPECT_EQ(last.text, "fim");
    EXPECT_EQ(last.page, 2);
    EXPECT_GE(last.top, lastA + 30);
}

}  // namespace

namespace {

TEST_F(ReportTest, CompositeReportJoinsAReportToThePreviousPageOnlyWhenAsked)
{
    for (bool join : {false, true}) {
        TrpCompositeReport composite(&owner);
        TrpReport first(&owner), second(&owner);
        std::vector<std::string> docs;
        for (auto [r, text] : {std::pair{&first, "A"}, std::pair{&second, "B"}}) {
            TrpPage* p = r->Pages->GetPage(r->Pages->Add());
            Band(p, btReportTitle, 20, 30);
            Text(p, 20, 24, text);
            r->OnBeginDoc = [&docs, text = std::string(text)](TObject*) { docs.push_back("begin " + text); };
            r->OnEndDoc = [&docs, text = std::string(text)](TObject*) { docs.push_back("end " + text); };
        }
        second.Pages->GetPage(0)->PrintToPrevPage = join;
        composite.Reports = {&first, &second};
        ASSERT_TRUE(composite.PrepareReport()) << rpErrorText;
        EXPECT_EQ(Output(&composite), join ? (std::vector<std::string>{"1:A", "1:B"})
                                           : (std::vector<std::string>{"1:A", "2:B"}));
        EXPECT_EQ(docs, (std::vector<std::string>{"begin A", "end A", "begin B", "end B"}));
    }
}

}  // namespace

namespace {

// An object whose first line names a field takes it as its blob source: a
// "[Field]" of its band's record set, a "[DataSet.Field]", or a value of a
// database field.
TEST_F(ReportTest, ObjectsFindTheirBlobSourceBeforeForming)
{
    Band(page, btMasterData, 60, 20, "rpAluno");
    Text(page, 20, 62, "[NOME]");
    Text(page, 240, 62, "[Alunos.NOTA]");
    Text(page, 460, 62, "[Nota final]");
    Text(page, 600, 62, "[1 + 1]");
    TrpValue* value = report->Values->GetValue(report->Values->AddValue());
    report->Values->Items->Put(0, "Nota final");
    value->Kind = vtDBField;
    value->DataSetName = "Alunos";
    value->FieldName = "NOTA";
    std::vector<std::string> sources;
    report->OnEnterRect = [&](TStrings*, TrpView* view) {
        if (view->Parent && table->FieldByName("NOME")->GetAsString() == "Ana")
            sources.push_back((view->BlobDataSet == table ? std::string("Alunos.") : std::string("-")) +
                              view->BlobFieldName);
    };
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(sources, (std::vector<std::string>{"Alunos.NOME", "Alunos.NOTA", "Alunos.NOTA", "-"}));
}

}  // namespace

namespace {

TEST_F(ReportTest, ChangingToAnInvalidPrinterKeepsTheOldOne)
{
    rptest::RecordingResponder responder;
    TrpPrinter* printer = rpGlobalPrinter();
    const int old = printer->PrinterIndex;
    EXPECT_FALSE(report->ChangePrinter(old, printer->Printers->GetCount()));
    EXPECT_EQ(responder.Messages, std::vector<std::string>{"Error: Printer selected is not valid"});
    EXPECT_EQ(printer->PrinterIndex, old);
    EXPECT_TRUE(report->ChangePrinter(old, old));
    EXPECT_EQ(page->PrnInfo.PPgWidth, 752);
}

}  // namespace

namespace {

TEST_F(ReportTest, LineNumbersRestartInEveryGroup)
{
    table->AddRow({Variant("Davi"), Variant(9.5)});
    Band(page, btGroupHeader, 20, 20, "[Alunos.NOTA] > 8")->Flags = 0;
    Text(page, 20, 22, "G [[Alunos.NOTA] > 8]");
    Band(page, btMasterData, 60, 20, "rpAluno");
    Text(page, 20, 62, "[LINE#] [NOME]");
    // A band's own script runs with the band.
    Band(page, btGroupFooter, 100, 20)->Script->SetText("fim := fim + 1");
    Text(page, 20, 102, "fim [fim]");
    rpVariables->SetVariable("fim", Variant(0));
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Output(report), (std::vector<std::string>{"1:G 0", "1:1 Ana", "1:2 Bruno", "1:fim 1", "1:G 1",
                                                         "1:1 Carla", "1:2 Davi", "1:fim 2"}));
}

}  // namespace

namespace {

// A group footer shows its own group: the key and the fields of the group's
// last record, beside the totals of its records. The source has moved on to
// the next group's first record when the group ends; the footers showed that
// record, and at the end of a range of fewer records than the table holds
// the record after the range.
TEST_F(ReportTest, AGroupFooterShowsItsOwnGroup)
{
    table->AddRow({Variant("Davi"), Variant(9.5)});
    const struct {
        int32_t Count;   // records in the range, 0 for all
        bool InSubReport;
        std::vector<std::string> Printed;
    } cases[] = {
        {0, false, {"1:G 0", "1:Ana", "1:Bruno", "1:fim 0 Bruno 15,50 2", "1:G 1", "1:Carla", "1:Davi",
                    "1:fim 1 Davi 18,75 2"}},
        {3, false, {"1:G 0", "1:Ana", "1:Bruno", "1:fim 0 Bruno 15,50 2", "1:G 1", "1:Carla", "1:fim 1 Carla 9,25 1"}},
        // A sub-report's page is recorded and replayed: the group broke at
        // every record after its first change, and the replay took the
        // records on before the footers as well.
        {0, true, {"1:G 0", "1:Ana", "1:Bruno", "1:fim 0 Bruno 15,50 2", "1:G 1", "1:Carla", "1:Davi",
                   "1:fim 1 Davi 18,75 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Count) + (c.InSubReport ? " in a sub-report" : ""));
        bridge->RangeEnd = c.Count ? TRangeEnd::reCount : TRangeEnd::reLast;
        bridge->RangeEndCount = c.Count;
        TrpPage* p = PageOrSubReport(c.InSubReport);
        Band(p, btGroupHeader, 20, 20, "[Alunos.NOTA] > 8");
        Text(p, 20, 22, "G [[Alunos.NOTA] > 8]");
        Band(p, btMasterData, 60, 20, "rpAluno")->Name = "Notas";
        Text(p, 20, 62, "[NOME]");
        Band(p, btGroupFooter, 100, 20);
        Text(p, 20, 102, "fim [[Alunos.NOTA] > 8] [Alunos.NOME] [SUM([Alunos.NOTA]) #N0,2] [COUNT(Notas)]");
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        EXPECT_EQ(Output(report), c.Printed);
    }
}

// A page that a new-page-after band ends (a data band, a group header) has
// footers that show its last record, and the next page headers that show
// its first: the source had moved on, and the footer showed the next
// page's record.
TEST_F(ReportTest, APageEndedByANewPageAfterShowsItsOwnRecordInItsFooter)
{
    for (const bool byGroup : {false, true}) {
        SCOPED_TRACE(byGroup);
        // The first page's header comes before the data: on its first record.
        table->Open();
        table->First();
        page->Clear();
        Band(page, btPageHeader, 20, 20)->Flags = flOnFirstPage;
        Text(page, 20, 22, "ph [Alunos.NOME]");
        if (byGroup) Band(page, btGroupHeader, 40, 10, "[Alunos.NOME]")->Flags = flForceNewPage;
        Band(page, btMasterData, 60, 20, "rpAluno")->Flags = byGroup ? 0 : flForceNewPage;
        Text(page, 20, 62, "[NOME]");
        Band(page, btPageFooter, 900, 20)->Flags = flOnFirstPage | flOnLastPage;
        Text(page, 20, 902, "pf [Alunos.NOME]");
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        EXPECT_EQ(Output(report), (std::vector<std::string>{"1:ph Ana", "1:Ana", "1:pf Ana", "2:ph Bruno", "2:Bruno",
                                                             "2:pf Bruno", "3:ph Carla", "3:Carla", "3:pf Carla"}));
    }
}

// A band that does not fit moves to the next page: the page it leaves has a
// footer that shows the last record printed on it, not the record that
// moved (the source had moved on to it before the band was tried).
TEST_F(ReportTest, APageLeftByABandThatDoesNotFitShowsItsOwnRecordInItsFooter)
{
    const struct {
        const char* Case;
        TrpBandType Tall;   // the band that takes most of a page
        std::vector<std::string> Printed;
    } cases[] = {
        {"data band", btMasterData,
         {"1:Ana", "1:pf Ana", "2:Bruno", "2:pf Bruno", "3:Carla", "3:pf Carla"}},
        {"group header", btGroupHeader,
         {"1:G Ana", "1:Ana", "1:pf Ana", "2:G Bruno", "2:Bruno", "2:pf Bruno", "3:G Carla", "3:Carla", "3:pf Carla"}},
        // Two columns a page: a column's footer shows the last record of
        // the column.
        {"column", btColumnFooter,
         {"1:Ana", "1:cf Ana", "1:Bruno", "1:cf Bruno", "1:pf Bruno", "2:Carla", "2:cf Carla", "2:pf Carla"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        page->Clear();
        page->ColCount = c.Tall == btColumnFooter ? 2 : 1;
        if (c.Tall == btColumnFooter) {
            Band(page, btColumnFooter, 1300, 20);
            Text(page, 20, 1302, "cf [Alunos.NOME]");
        }
        if (c.Tall == btGroupHeader) {
            Band(page, btGroupHeader, 20, 600, "[Alunos.NOME]");
            Text(page, 20, 22, "G [Alunos.NOME]");
        }
        Band(page, btMasterData, 700, c.Tall == btGroupHeader ? 20 : 600, "rpAluno");
        Text(page, 20, 702, "[NOME]");
        Band(page, btPageFooter, 1400, 20)->Flags = flOnFirstPage | flOnLastPage;
        Text(page, 20, 1402, "pf [Alunos.NOME]");
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        EXPECT_EQ(Output(report), c.Printed);
    }
}

// A source that cannot be taken back to the record a page's footer shows,
// or returned from it, stops the build with its error recorded, as an
// object that fails to print does: the error raised out of PrepareReport.
TEST_F(ReportTest, ASourceThatCannotGoBackToAFootersRecordStopsTheBuildWithItsError)
{
    const struct {
        const char* Case;
        int Failing;   // the move that fails: 1 taking the source back, 2 returning it
    } cases[] = {{"band that does not fit", 1}, {"band that does not fit", 2}, {"new page after", 1},
                 {"new page after", 2},         {"end of a range", 1},         {"end of a range", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Case) + " " + std::to_string(c.Failing));
        page->Clear();
        const std::string kind = c.Case;
        bridge->RangeEnd = kind == "end of a range" ? TRangeEnd::reCount : TRangeEnd::reLast;
        bridge->RangeEndCount = 2;
        TrpBandView* data = Band(page, btMasterData, 700, kind == "band that does not fit" ? 600 : 20, "rpAluno");
        if (kind == "new page after") data->Flags |= flForceNewPage;
        Text(page, 20, 702, "[NOME]");
        Band(page, btReportSummary, 1200, 20);
        Text(page, 20, 1202, "rs [Alunos.NOME]");
        Band(page, btPageFooter, 1400, 20);
        Text(page, 20, 1402, "pf [Alunos.NOME]");
        int calls = 0;
        table->Faults["GotoBookmarkRow"] = [&calls, &c] {
            if (++calls == c.Failing) throw EDatabaseError("Bookmark was not found");
        };
        bool done = true;
        EXPECT_NO_THROW(done = report->PrepareReport());
        EXPECT_FALSE(done);
        EXPECT_TRUE(rpErrorOccured);
        EXPECT_NE(rpErrorText.find("\rBookmark was not found\r"), std::string::npos) << rpErrorText;
        table->Faults.clear();
    }
}

// The footers shown once the data ends (the data's footer, the summary and
// the last page's footer) show the last record printed: at the end of a
// range of fewer records than the table holds they showed the record after
// it, which the report never printed.
TEST_F(ReportTest, TheFootersAfterTheDataShowItsLastRecord)
{
    for (const bool byGroup : {false, true}) {
        SCOPED_TRACE(byGroup);
        page->Clear();
        bridge->RangeEnd = TRangeEnd::reCount;
        bridge->RangeEndCount = 2;
        if (byGroup) Band(page, btGroupHeader, 20, 10, "1");
        Band(page, btMasterData, 40, 20, "rpAluno");
        Text(page, 20, 42, "[NOME]");
        Band(page, btMasterFooter, 80, 20);
        Text(page, 20, 82, "mf [Alunos.NOME]");
        Band(page, btReportSummary, 120, 20);
        Text(page, 20, 122, "rs [Alunos.NOME]");
        Band(page, btPageFooter, 1000, 20);
        Text(page, 20, 1002, "pf [Alunos.NOME]");
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        EXPECT_EQ(Output(report),
                  (std::vector<std::string>{"1:Ana", "1:Bruno", "1:mf Bruno", "1:rs Bruno", "1:pf Bruno"}));
    }
    // A source of a count: past its end it stood on a record it never had.
    auto* count = new TdaDovuDataset(&owner);
    count->SetName("Conta");
    count->RangeEnd = TRangeEnd::reCount;
    count->RangeEndCount = 2;
    report->OnGetValue = [count](const std::string& name, Variant& value) {
        if (name == "N") value = Variant(count->RecordNo());
    };
    page->Clear();
    Band(page, btMasterData, 40, 20, "Conta");
    Text(page, 20, 42, "[N]");
    Band(page, btMasterFooter, 80, 20);
    Text(page, 20, 82, "mf [N]");
    Band(page, btPageFooter, 1000, 20);
    Text(page, 20, 1002, "pf [N]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Output(report), (std::vector<std::string>{"1:0", "1:1", "1:mf 1", "1:pf 1"}));
    report->OnGetValue = nullptr;
}

// A data band taller than any page is placed where it comes, cut to the
// page, on the first page as on the others: the first page, whose headers
// left it no roomier than the next, was left with its headers and footer
// alone, and the band went to the second.
TEST_F(ReportTest, ABandTallerThanThePageStartsOnTheFirstPage)
{
    for (const TrpBandType header : {btPageHeader, btColumnHeader}) {
        SCOPED_TRACE(static_cast<int>(header));
        page->Clear();
        Band(page, header, 20, 20);
        Text(page, 20, 22, "h");
        Band(page, btMasterData, 60, 3000, "rpAluno");
        Text(page, 20, 62, "[NOME]");
        Band(page, btPageFooter, 3100, 20);
        Text(page, 20, 3102, "pf");
        bridge->RangeEnd = TRangeEnd::reCount;
        bridge->RangeEndCount = 2;
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        EXPECT_EQ(Output(report), (std::vector<std::string>{"1:h", "1:Ana", "1:pf", "2:h", "2:Bruno", "2:pf"}));
    }
}

// A single-precision float of more places before the point than a float's
// fixed notation writes out shows every place of its value in number
// formats and FORMATFLOAT, as a double does, where it showed an exponent.
TEST_F(ReportTest, SingleFloatsOfManyPlacesShowEveryPlace)
{
    const struct {
        float Value;
        std::vector<std::string> Printed;
    } cases[] = {
        {1e16f, {"1:10.000.000.272.564.224,00", "1:10000000272564224,00", "1:10000000272564224,00"}},
        {-1e20f, {"1:-100.000.002.004.087.734.272,00", "1:-100000002004087734272,00",
                  "1:-100000002004087734272,00"}},
        {3.4028235e38f, {"1:340.282.346.638.528.859.811.704.183.484.516.925.440,00",
                         "1:340282346638528859811704183484516925440,00",
                         "1:340282346638528859811704183484516925440,00"}},
        // Few places: as ever.
        {1234.5f, {"1:1.234,50", "1:1234,50", "1:1234,50"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        page->Clear();
        report->OnGetValue = [&](const std::string& name, Variant& value) {
            if (name == "F") value = Variant(c.Value);
        };
        Band(page, btReportTitle, 20, 80);
        Text(page, 20, 22, "[F #N#,##0.00]");
        Text(page, 20, 42, "[F #N10,2]");
        Text(page, 20, 62, "[FORMATFLOAT('0.00', [F])]");
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        EXPECT_EQ(Output(report), c.Printed);
    }
    report->OnGetValue = nullptr;
}

// A master record whose first detail record does not fit leaves a page
// whose footer shows the last record printed on it: the master's, and the
// detail record printed last (the previous master's), not the detail record
// that moved to the next page.
TEST_F(ReportTest, APageLeftByADetailThatDoesNotFitShowsItsLastPrintedDetailInItsFooter)
{
    auto* marks = new TMemDataSet(&owner, {{"NOTA", ftString, 10}});
    marks->SetName("Notas");
    for (const char* m : {"n1", "n2", "n3"}) marks->AddRow({Variant(m)});
    auto* detail = new TrpDBDataSet(&owner);
    detail->SetName("rpNota");
    detail->SetDataSet(marks);
    detail->RangeEnd = TRangeEnd::reCount;
    detail->OnFirst = [&](TObject*) {
        detail->RangeEndCount = table->FieldByName("NOME")->GetAsString() == "Ana" ? 2 : 1;
    };
    Band(page, btMasterData, 60, 20, "rpAluno");
    Text(page, 20, 62, "[NOME]");
    Band(page, btDetailData, 100, 400, "rpNota");
    Text(page, 20, 102, "[Alunos.NOME] [NOTA]");
    Band(page, btPageFooter, 1400, 20)->Flags = flOnFirstPage | flOnLastPage;
    Text(page, 20, 1402, "pf [Alunos.NOME] [Notas.NOTA]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Output(report), (std::vector<std::string>{"1:Ana", "1:Ana n1", "1:Ana n2", "1:Bruno", "1:pf Bruno n2",
                                                        "2:Bruno n1", "2:Carla", "2:Carla n1", "2:pf Carla n1"}));

    // A group footer shows its master's last detail record, not the one
    // after it that the detail's source had moved on to.
    page->Clear();
    Band(page, btGroupHeader, 20, 20, "[Alunos.NOME]");
    Band(page, btMasterData, 60, 20, "rpAluno");
    Text(page, 20, 62, "[NOME]");
    Band(page, btDetailData, 100, 20, "rpNota");
    Text(page, 20, 102, "[NOTA]");
    Band(page, btGroupFooter, 140, 20);
    Text(page, 20, 142, "gf [Alunos.NOME] [Notas.NOTA]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Output(report), (std::vector<std::string>{"1:Ana", "1:n1", "1:n2", "1:gf Ana n2", "1:Bruno", "1:n1",
                                                        "1:gf Bruno n1", "1:Carla", "1:n1", "1:gf Carla n1"}));
}

// A master record without detail records is passed over, in a report and
// in a sub-report alike: the sub-report's replay did not pass it, and
// showed it and the next master's details in place of the next master.
TEST_F(ReportTest, AMasterWithoutDetailsIsPassedOverInASubReportToo)
{
    auto* detail = new TdaDovuDataset(&owner);
    detail->SetName("Det");
    detail->RangeEnd = TRangeEnd::reCount;
    detail->OnFirst = [&](TObject*) {
        detail->RangeEndCount = table->FieldByName("NOME")->GetAsString() == "Bruno" ? 0 : 1;
    };
    for (const bool inSubReport : {false, true}) {
        SCOPED_TRACE(inSubReport);
        TrpPage* p = PageOrSubReport(inSubReport);
        Band(p, btMasterData, 60, 20, "rpAluno");
        Text(p, 20, 62, "[LINE#] [NOME]");
        Band(p, btDetailData, 100, 20, "Det");
        Text(p, 20, 102, "d [Alunos.NOME]");
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        EXPECT_EQ(Output(report), (std::vector<std::string>{"1:1 Ana", "1:d Ana", "1:2 Carla", "1:d Carla"}));
    }
}

// A total over a whole record set (the direct form, which walks it) shown
// in a band before the records, in a group footer or by a page footer
// leaves the record set where it stood: the walk left it at its end, and
// the report stopped after the record being shown, the others lost.
TEST_F(ReportTest, ATotalOverTheRecordSetLeavesItWhereItStood)
{
    const struct {
        TrpBandType Band;
        const char* Text;
        std::vector<std::string> Printed;
    } cases[] = {
        {btMasterHeader, "[COUNT(Alunos)] [SUM(Alunos.NOTA)] [MAX(Alunos.NOTA)]",
         {"1:3 24,75 9,25", "1:Ana", "1:Bruno", "1:Carla"}},
        {btMasterHeader, "[COUNT(rpAluno)]", {"1:3", "1:Ana", "1:Bruno", "1:Carla"}},
        {btGroupFooter, "[AVG(Alunos.NOTA)]", {"1:Ana", "1:Bruno", "1:8,25", "1:Carla", "1:8,25"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        page->Clear();
        if (c.Band == btGroupFooter) Band(page, btGroupHeader, 20, 20, "[Alunos.NOTA] > 8");
        Band(page, btMasterData, 60, 20, "rpAluno");
        Text(page, 20, 62, "[NOME]");
        Band(page, c.Band, c.Band == btMasterHeader ? 30 : 100, 20);
        Text(page, 20, c.Band == btMasterHeader ? 32 : 102, c.Text);
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        EXPECT_EQ(Output(report), c.Printed);
    }
}

TEST_F(ReportTest, ObjectBelowASplitMemoMovesDownByItsGrowth)
{
    Band(page, btReportTitle, 20, 60)->Flags |= flBreaked | flStretched;
    std::string lines;
    for (int i = 1; i <= 120; ++i) lines += "linha " + std::to_string(i) + "\r\n";
    TrpMemoView* memo = Text(page, 20, 22, lines);
    memo->Flags = flStretched;
    Text(page, 20, 50, "Depois");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    const int count = report->EMFPages->GetCount();
    ASSERT_GE(count, 2);
    // On the page where the memo ends, below its last line.
    for (int i = 0; i < count; ++i) {
        report->EMFPages->ObjectsToPage(i);
        const auto& objects = report->EMFPages->GetPageInfo(i)->Page->Objects;
        int32_t memoBottom = -1, below = -1;
        for (TrpView* v : objects) {
            if (v->Memo1->GetText().rfind("Depois", 0) == 0)
                below = v->Top;
            else
                memoBottom = std::max(memoBottom, v->Top + v->Height);
        }
        if (i + 1 < count) {
            EXPECT_EQ(below, -1) << "page " << i + 1;
        } else {
            EXPECT_GE(below, memoBottom);
        }
    }
}

}  // namespace

namespace {

// Band totals over expressions holding "=" (a comparison, "<=", ">=")
// add up every record: the entry of such a total was taken apart at the
// first "=" of its expression, so that each record began a new entry and
// the footer found none and showed nothing. Expressions that differ in
// letter case alone are totals of their own.
TEST_F(ReportTest, TotalsOverExpressionsHoldingAnEqualsSignAddUpEveryRecord)
{
    struct TCase {
        const char* Total;
        const char* Shown;
    };
    const TCase cases[] = {
        {"SUM(IF([Alunos.NOTA] >= 8, 1, 0), MasterData1)", "2"},
        {"SUM(IF([NOME] = 'Ana', 10, 1), MasterData1)", "12"},
        {"SUM(IF([NOME] = 'ana', 10, 1), MasterData1)", "3"},
        {"MAX([Alunos.NOTA] <= 8, MasterData1)", "1"},
        {"MIN([NOME] = 'Carla', MasterData1)", "0"},
        {"SUM([Alunos.NOTA] * 4, MasterData1)", "99"},
    };
    Band(page, btMasterData, 60, 20, "rpAluno")->Name = "MasterData1";
    Text(page, 20, 62, "[NOME]");
    Band(page, btMasterFooter, 100, 20);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        Text(page, 20 + 40 * static_cast<int32_t>(i), 102, std::string("[") + cases[i].Total + "]");
    Band(page, btReportSummary, 140, 20);
    Text(page, 20, 142, std::string("[") + cases[0].Total + "]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    std::vector<std::string> expected = {"1:Ana", "1:Bruno", "1:Carla"};
    for (const TCase& c : cases) expected.push_back(std::string("1:") + c.Shown);
    expected.push_back(std::string("1:") + cases[0].Shown);
    EXPECT_EQ(Output(report), expected);
}

// Totals of a master band beside its detail band take the master's
// records alone: COUNT(MasterData1) counted the detail's records too (it
// took its flag for the band's name) and AVG divided the master's sum by
// the records of both.
TEST_F(ReportTest, MasterTotalsBesideADetailTakeTheMastersRecordsAlone)
{
    Band(page, btMasterData, 60, 20, "rpAluno")->Name = "MasterData1";
    Text(page, 20, 62, "[NOME]");
    Band(page, btDetailData, 100, 20, "2")->Name = "DetailData1";
    Text(page, 20, 102, "det");
    Band(page, btMasterFooter, 140, 20);
    Text(page, 20, 142, "[AVG([Alunos.NOTA], MasterData1)] [COUNT(MasterData1)] [COUNT(DetailData1)]");
    Band(page, btReportSummary, 180, 20);
    Text(page, 20, 182, "[AVG([Alunos.NOTA], MasterData1)] [COUNT(MasterData1, 1)] [SUM(1, DetailData1)]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    const std::vector<std::string> shown = Output(report);
    ASSERT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown[9], "1:8,25 3 6");
    EXPECT_EQ(shown[10], "1:8,25 3 6");
}

// The page count of a report of two passes, shown on every page, is the
// count of its pages when a memo or a rich text of a breaked band goes over
// many of them: the first pass counted each piece left as the whole text,
// and the count came out larger. A report of one pass shows 0 for it, also
// after a report of two passes.
TEST_F(ReportTest, ThePageCountOfTwoPassesIsThatOfTheFinalPass)
{
    std::string words;
    for (int i = 0; words.size() < 20000; ++i) words += "palavra" + std::to_string(i) + " ";
    rpRichStartup();
    const std::function<void(TrpView*)> fills[] = {
        [&](TrpView* v) { v->Memo->SetText(words); },
        [&](TrpView* v) { static_cast<TrpRichView*>(v)->RichEdit->LoadFromString(words); },
    };
    for (const bool rich : {false, true}) {
        SCOPED_TRACE(rich ? "rich text" : "memo");
        page->Clear();
        Band(page, btPageHeader, 10, 20)->Flags = flOnFirstPage;
        Text(page, 20, 12, "[PAGE#]/[TOTALPAGES]");
        Band(page, btMasterData, 60, 20, "2")->Flags |= flBreaked | flStretched;
        TrpView* text = rich ? static_cast<TrpView*>(new TrpRichView) : new TrpMemoView;
        text->SetBounds(20, 62, 200, 18);
        text->Flags = flWordWrap | flStretched;
        fills[rich](text);
        page->Objects.push_back(text);
        for (const bool twoPasses : {true, false}) {
            report->DoublePass = twoPasses;
            ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
            const int count = report->EMFPages->GetCount();
            ASSERT_GT(count, 3);
            std::vector<std::string> expected, shown;
            for (int i = 1; i <= count; ++i) expected.push_back(std::to_string(i) + ":" + std::to_string(i) + "/" +
                                                                std::to_string(twoPasses ? count : 0));
            for (const std::string& line : Output(report))
                if (line.find('/') != std::string::npos) shown.push_back(line);
            EXPECT_EQ(shown, expected) << (twoPasses ? "two passes" : "one pass");
        }
    }
}

// A rich text whose line is taller than a page prints that line on the
// page where the text starts, cut to it, and what follows on the next
// pages, each piece once: the line took no page of its own at first (an
// empty page came before it), and what came after it ran past the bottom of
// the page that took it.
TEST_F(ReportTest, ARichLineTallerThanAPageIsCutToThePageItStartsOn)
{
    rpRichStartup();
    const std::string font = "{\\rtf1{\\fonttbl{\\f0 Arial;}}";
    const struct {
        std::string Rtf;
        std::vector<std::string> Pages;
    } cases[] = {
        {font + "\\fs2400 W}", {"1:W"}},
        {font + "antes\\par\\fs2400 W}", {"1:antes", "2:W"}},
        {font + "antes\\par\\fs2400 W\\par\\fs20 depois}", {"1:antes", "2:W", "3:depois"}},
        {font + "\\fs2400 W\\par\\fs20 depois}", {"1:W", "2:depois"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rtf);
        page->Clear();
        Band(page, btMasterData, 60, 20, "1")->Flags |= flBreaked | flStretched;
        auto* rich = new TrpRichView;
        rich->SetBounds(20, 62, 600, 18);
        rich->Flags = flStretched;
        rich->RichEdit->LoadFromString(c.Rtf);
        page->Objects.push_back(rich);
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        int32_t pageBottom = 0;
        const std::vector<std::string> shown =
            rptest::PrintedTexts(report, [&](int number, const TrpView* v, const std::string&) {
                pageBottom = std::max(pageBottom, v->Top + v->Height);
                return std::to_string(number) + ":" + static_cast<const TrpRichView*>(v)->RichEdit->GetPlainText();
            });
        EXPECT_EQ(shown, c.Pages);
        // No piece reaches past the page.
        EXPECT_LE(pageBottom, report->EMFPages->GetPageInfo(0)->PrnInfo.PPgHeight);
    }
}

// A memo split over many pages prints every line once and none below its
// page, its last piece too (what a piece leaves is told by the lines left,
// which a page takes whole).
TEST_F(ReportTest, AMemoOverManyPagesPrintsEveryLineOnceWithinItsPages)
{
    for (const int32_t lineSpacing : {2, 9}) {
        SCOPED_TRACE(lineSpacing);
        page->Clear();
        Band(page, btMasterData, 60, 20, "1")->Flags |= flBreaked | flStretched;
        std::string words;
        for (int i = 1; i <= 3000; ++i) words += "palavra" + std::to_string(i) + " ";
        TrpMemoView* memo = Text(page, 20, 62, words);
        memo->SetBounds(20, 62, 300, 18);
        memo->Flags = flStretched | flWordWrap;
        memo->LineSpacing = lineSpacing;
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        // The words of every laid-out line, in order.
        std::string printed;
        const int32_t height = report->EMFPages->GetPageInfo(0)->PrnInfo.PPgHeight;
        for (int i = 0; i < report->EMFPages->GetCount(); ++i) {
            report->EMFPages->ObjectsToPage(i);
            for (TrpView* v : report->EMFPages->GetPageInfo(i)->Page->Objects) {
                EXPECT_LE(v->Top + v->Height, height) << "page " << i + 1;
                for (const std::string& line : v->Memo1->ToVector()) {
                    std::string text;
                    bool ends = false;
                    int width = 0;
                    if (rpSplitLayoutLine(line, text, ends, width)) printed += text + " ";
                }
            }
        }
        ASSERT_GT(report->EMFPages->GetCount(), 3);
        while (!printed.empty() && printed.back() == ' ') printed.pop_back();
        while (!words.empty() && words.back() == ' ') words.pop_back();
        std::size_t at = 0;
        while (at < printed.size() && at < words.size() && printed[at] == words[at]) ++at;
        EXPECT_TRUE(printed == words) << "from " << printed.substr(at > 40 ? at - 40 : 0, 80);
    }
}

// A paragraph split over pages is drawn in the lines it was laid out in,
// also on a page where none of its lines ends it.
TEST_F(ReportTest, ASplitParagraphIsDrawnInItsPreparedLines)
{
    Band(page, btReportTitle, 20, 60)->Flags |= flBreaked | flStretched;
    std::string words;
    for (int i = 1; i <= 300; ++i) words += "palavra" + std::to_string(i) + " ";
    TrpMemoView* memo = Text(page, 20, 22, words);
    memo->SetBounds(20, 22, 150, 18);
    memo->Flags = flStretched | flWordWrap;
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    const int count = report->EMFPages->GetCount();
    ASSERT_GE(count, 3);
    TBitmap sheet;
    sheet.SetSize(800, 1100);
    for (int i = 0; i < count; ++i) {
        report->EMFPages->ObjectsToPage(i);
        TrpPageInfo* info = report->EMFPages->GetPageInfo(i);
        std::vector<std::vector<std::string>> prepared;
        for (TrpView* v : info->Page->Objects) {
            std::vector<std::string> lines = v->Memo1->ToVector();
            if (!lines.empty() && lines.back() == std::string(1, rpEndOfParagraph)) lines.pop_back();
            prepared.push_back(lines);
        }
        info->Visible = true;
        report->EMFPages->Draw(i, sheet.GetCanvas(), TRect{0, 0, 800, 1100});
        info->Visible = false;
        ASSERT_EQ(info->Page->Objects.size(), prepared.size());
        for (std::size_t k = 0; k < prepared.size(); ++k)
            EXPECT_EQ(info->Page->Objects[k]->Memo1->ToVector(), prepared[k]) << "page " << i + 1;
    }
}

TEST_F(ReportTest, BandSourceMayNameAComponentOfAnotherWindow)
{
    ASSERT_NE(Application, nullptr);
    std::unique_ptr<TComponent> form(new TComponent(Application));
    form->SetName("Form2");
    auto* other = new TrpDBDataSet(form.get());
    other->SetName("rpX");
    other->SetDataSet(table);
    Band(page, btMasterData, 60, 20, "Form2.rpX");
    Text(page, 20, 62, "[Alunos.NOME]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    EXPECT_EQ(Output(report), (std::vector<std::string>{"1:Ana", "1:Bruno", "1:Carla"}));
}

}  // namespace

namespace {

TEST_F(ReportTest, ProgressWindowCountsPagesAndItsCancelEndsTheBuild)
{
    guitest::TResponderScope responder;
    std::string caption;
    responder.Responder.OnModal = [&](TCustomForm* f) { caption = f->GetCaption(); };
    Band(page, btMasterData, 20, 40, "100000");
    Text(page, 20, 22, "linha [LINE#]");
    report->Title = "Lista";
    report->DoublePass = true;
    std::vector<std::string> lines;
    int records = 0;
    report->OnBeginBand = [&](TrpBand* b) {
        if (b->Typ != btMasterData) return;
        const std::string line = rpProgressForm()->Label1->GetCaption();
        if (lines.empty() || lines.back() != line) lines.push_back(line);
        // The user presses Cancel: the click waits in the event queue until
        // the build lets window messages through.
        if (++records == 60) QMetaObject::invokeMethod(qApp, [] { rpProgressForm()->Button1->Click(); }, Qt::QueuedConnection);
    };
    EXPECT_FALSE(report->PrepareReport());
    EXPECT_TRUE(report->Terminated);
    EXPECT_LT(records, 5000) << "the build stops soon after the click, far from its end";
    EXPECT_EQ(caption, "Report preparing - Lista");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Performing 1st pass:  1");
    EXPECT_EQ(lines[1], "Performing 1st pass:  2");
    EXPECT_FALSE(rpProgressForm()->GetVisible());

    // Without the window (ShowProgress off) the same report runs to its end.
    report->OnBeginBand = nullptr;
    report->DoublePass = false;
    page->Objects[0]->FormatStr = "60";
    report->ShowProgress = false;
    responder.Responder.ModalForms.clear();
    EXPECT_TRUE(report->PrepareReport());
    EXPECT_TRUE(responder.Responder.ModalForms.empty());
}

}  // namespace

namespace {

// A filter that writes what it is handed as lines of text.
class TextFilter : public TrpExportFilter {
public:
    using TrpExportFilter::TrpExportFilter;
    void OnBeginDoc() override { Put("doc"); }
    void OnEndDoc() override { Put("end"); }
    void OnBeginPage() override { Put("page"); }
    void OnEndPage() override { Put("/page"); }
    void OnData(int32_t x, int32_t y, TrpView* v) override { Put("object " + std::to_string(v->Typ)); }
    void OnText(int32_t x, int32_t y, const std::string& text, TrpView*) override { Put("text " + text); }

private:
    void Put(const std::string& line) { Stream->WriteBuffer((line + "\n").data(), static_cast<int64_t>(line.size() + 1)); }
};

TEST_F(ReportTest, ExportHandsPagesObjectsAndMemoLinesToTheFilter)
{
    StudentList();
    ASSERT_TRUE(report->PrepareReport());
    report->ShowProgress = false;
    const fs::path file = dir / "alunos.txt";
    report->ExportTo([](TStream* s) { return new TextFilter(s); }, file.string());
    EXPECT_EQ(FileBytes(file), "doc\npage\nobject 0\ntext Alunos\nobject 0\ntext Ana\nobject 0\ntext 7,50\n"
                               "object 0\ntext Bruno\nobject 0\ntext 8,00\nobject 0\ntext Carla\nobject 0\ntext 9,25\n"
                               "/page\nend\n");
    EXPECT_EQ(rpExportFilter, nullptr);
}

// Writes down what it is handed and what the objects hold at that moment.
class TRecordingFilter : public TrpExportFilter {
public:
    using TrpExportFilter::TrpExportFilter;
    void OnBeginPage() override { Put("page"); }
    void OnEndPage() override { Put("/page"); }
    void OnData(int32_t x, int32_t y, TrpView* v) override { Put("object " + Describe(x, y, v)); }
    void OnText(int32_t x, int32_t y, const std::string& text, TrpView* v) override
    {
        Put("text [" + text + "] " + Describe(x, y, v));
    }

private:
    static std::string Describe(int32_t x, int32_t y, TrpView* v)
    {
        std::string s = std::to_string(v->Typ) + " at " + std::to_string(x) + "," + std::to_string(y) + " " +
                        std::to_string(v->Left) + "," + std::to_string(v->Top) + " " + std::to_string(v->Width) +
                        "x" + std::to_string(v->Height) + " flags " + std::to_string(v->Flags) + " frame " +
                        std::to_string(v->FrameTyp) + " fill " + std::to_string(v->FillColor) + " visible " +
                        std::to_string(v->Visible) + " scale " + std::to_string(v->ScaleX) + " memo [" +
                        v->Memo->GetText() + "] computed [" + v->Memo1->GetText() + "]";
        if (auto* m = dynamic_cast<TrpMemoView*>(v))
            s += " font " + m->Font->GetName() + " " + std::to_string(m->Font->GetSize()) + " " +
                 std::to_string(rpFontStyleToInt(m->Font->GetStyle())) + " " + std::to_string(m->Font->GetColor()) +
                 " adjust " + std::to_string(m->Adjust) + " spacing " + std::to_string(m->LineSpacing) +
                 " line " + std::to_string(m->LineHeight) + " drawn " + std::to_string(m->LinesDrawn) +
                 " highlight [" + m->HighlightCondition + "]";
        return s;
    }
    void Put(const std::string& line) { Stream->WriteBuffer((line + "\n").data(), static_cast<int64_t>(line.size() + 1)); }
};

// A filter may change a memo's text when it is handed the memo: the lines
// it is then given are those of the changed text.
class TChangingFilter : public TextFilter {
public:
    using TextFilter::TextFilter;
    void OnData(int32_t x, int32_t y, TrpView* v) override
    {
        TextFilter::OnData(x, y, v);
        if (v->Memo->GetText().rfind("Bruno", 0) == 0) v->Memo->SetText("Beto");
    }
};

TEST_F(ReportTest, AFilterThatChangesAMemosTextExportsTheChangedText)
{
    StudentList();
    ASSERT_TRUE(report->PrepareReport());
    report->ShowProgress = false;
    const fs::path file = dir / "trocado.txt";
    report->ExportTo([](TStream* s) { return new TChangingFilter(s); }, file.string());
    EXPECT_EQ(FileBytes(file), "doc\npage\nobject 0\ntext Alunos\nobject 0\ntext Ana\nobject 0\ntext 7,50\n"
                               "object 0\ntext Beto\nobject 0\ntext 8,00\nobject 0\ntext Carla\nobject 0\ntext 9,25\n"
                               "/page\nend\n");
}

// An export and a print read each page's records one after another (into
// one memo kept over the run); what the filter is handed and what the PDF
// holds must be what the page's live objects give, each object new. Memos
// of every kind follow each other, with other objects between them.
TEST_F(ReportTest, ExportAndPrintGiveWhatThePagesLiveObjectsGive)
{
    Band(page, btMasterData, 60, 60, "70");
    Text(page, 20, 62, "linha [LINE#]");
    TrpMemoView* right = Text(page, 240, 62, "[LINE#],5");
    right->Adjust = 1;
    right->Flags = flWordWrap;
    TrpMemoView* centred = Text(page, 300, 62, "um\ndois [LINE#]");
    centred->SetBounds(300, 62, 120, 40);
    centred->Adjust = 2 | 16;
    centred->Font->SetName("DejaVu Serif");
    centred->Font->SetSize(14);
    centred->Font->SetStyle(TFontStyles{TFontStyle::fsBold});
    centred->Font->SetColor(clRed);
    centred->FrameTyp = frLeft | frBottom;
    centred->FillColor = clYellow;
    auto* line = new TrpLineView;
    line->SetBounds(20, 80, 400, 0);
    page->Objects.push_back(line);
    Text(page, 430, 62, "");
    TrpMemoView* justified =
        Text(page, 430, 64, "Uma frase longa que não cabe numa linha só, de número [LINE#], quebrada em palavras");
    justified->SetBounds(430, 64, 110, 50);
    justified->Adjust = 3;
    justified->Flags = flWordWrap;
    TrpMemoView* turned = Text(page, 560, 62, "vertical [LINE#]");
    turned->SetBounds(560, 62, 18, 55);
    turned->Adjust = 4;
    ASSERT_TRUE(report->PrepareReport());
    report->ShowProgress = false;
    ASSERT_GE(report->EMFPages->GetCount(), 3);

    const fs::path file = dir / "exportado.txt";
    report->ExportTo([](TStream* s) { return new TRecordingFilter(s); }, file.string());

    TMemoryStream expected;
    TRecordingFilter live(&expected);
    rpExportFilter = &live;
    for (int i = 0; i < report->EMFPages->GetCount(); ++i) {
        live.OnBeginPage();
        report->EMFPages->ObjectsToPage(i);
        TrpPageInfo* info = report->EMFPages->GetPageInfo(i);
        for (TrpView* v : info->Page->Objects) v->ExportData();
        live.OnEndPage();
        delete info->Page;
        info->Page = nullptr;
    }
    rpExportFilter = nullptr;
    const std::string exported = FileBytes(file);
    EXPECT_EQ(exported, std::string(static_cast<const char*>(expected.Memory()), static_cast<std::size_t>(expected.GetSize())));
    for (const std::string shown : {"text [linha 70]", "text [dois 70]", "text [vertical 70]", "object 4 at 20,"})
        EXPECT_NE(exported.find(shown), std::string::npos) << shown;

    // The same pages printed as read, then from live objects (which the
    // print drops): the same file but for its date. (A first print only
    // warms up: the first job's first page sets a fill colour once less.)
    const auto undated = [](std::string bytes) {
        const std::size_t at = bytes.find("/CreationDate (");
        if (at != std::string::npos) bytes.erase(at, bytes.find(')', at) - at);
        return bytes;
    };
    Printer()->SetPrinterIndex(-1);
    for (const char* name : {"primeira.pdf", "lidas.pdf"}) {
        Printer()->OutputFileName = (dir / name).string();
        report->PrintPreparedReport("", 1);
    }
    for (int i = 0; i < report->EMFPages->GetCount(); ++i) report->EMFPages->ObjectsToPage(i);
    Printer()->OutputFileName = (dir / "vivas.pdf").string();
    report->PrintPreparedReport("", 1);
    for (int i = 0; i < report->EMFPages->GetCount(); ++i) EXPECT_EQ(report->EMFPages->GetPageInfo(i)->Page, nullptr);
    const std::string read = FileBytes(dir / "lidas.pdf");
    EXPECT_GT(read.size(), 1000u);
    EXPECT_EQ(undated(read), undated(FileBytes(dir / "vivas.pdf")));
}

}  // namespace

namespace {

TEST_F(ReportTest, EditingAPreparedPageKeepsTheEditOnlyWhenSaved)
{
    StudentList();
    ASSERT_TRUE(report->PrepareReport());
    const std::vector<std::string> before = Output(report);
    const std::size_t designObjects = page->Objects.size();
    int shown = 0;
    rpDesignReportProc = [&](TrpReport* r) {
        ++shown;
        ASSERT_EQ(r->Pages->GetCount(), 1);
        for (TrpView* v : r->Pages->GetPage(0)->Objects)
            if (v->Memo->GetText().rfind("Ana", 0) == 0) v->Memo->SetText("Ana Maria");
        rpDesignerModified = true;
    };
    guitest::TResponderScope responder;
    responder.Responder.MessageAnswers = {mrNo, mrYes};
    report->EditPreparedReport(0);
    EXPECT_EQ(Output(report), before) << "not saved";
    report->EditPreparedReport(0);
    std::vector<std::string> expected = before;
    expected[1] = "1:Ana Maria";
    EXPECT_EQ(Output(report), expected);
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(responder.Responder.Messages.size(), 2u);
    EXPECT_EQ(responder.Responder.Messages[0].Text, "Save changes?");
    // The design came back.
    ASSERT_EQ(report->Pages->GetCount(), 1);
    EXPECT_EQ(report->Pages->GetPage(0)->Objects.size(), designObjects);
    rpDesignReportProc = nullptr;
}

}  // namespace

namespace {

// The pages of a long report lie in a temporary file but for the few used
// last; reading, editing, saving and printing them reads them back.
TEST_F(ReportTest, ALongReportsPagesComeBackFromTheSpool)
{
    Band(page, btMasterData, 60, 20, "2000");
    Text(page, 20, 62, "[Line#]");
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    TrpEMFPages* pages = report->EMFPages;
    const int count = pages->GetCount();
    ASSERT_GT(count, 30);
    int inMemory = 0;
    for (int i = 0; i < count; ++i) inMemory += pages->GetPageInfo(i)->Stream != nullptr;
    EXPECT_LE(inMemory, 16);
    std::vector<std::string> expected;
    const int perPage = 2000 / count + 1;
    for (int i = 0; i < count; ++i) {
        pages->ObjectsToPage(i);
        for (TrpView* v : pages->GetPageInfo(i)->Page->Objects) {
            std::string text = v->Memo1->GetText();
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            expected.push_back(std::to_string(i + 1) + ":" + text);
        }
    }
    ASSERT_EQ(expected.size(), 2000u);
    for (int n = 1; n <= 2000; ++n) {
        const int onPage = std::stoi(expected[n - 1].substr(0, expected[n - 1].find(':')));
        EXPECT_EQ(expected[n - 1].substr(expected[n - 1].find(':') + 1), std::to_string(n));
        EXPECT_LE(onPage, (n - 1) / (perPage - 1) + 1);
    }

    // Edits written back: one longer than the page was (a new place in the
    // file), one shorter (its old place); then enough other pages are used
    // to send both out again.
    pages->GetPageInfo(0)->Page->Objects[0]->Memo->SetText("primeira linha, bem mais longa do que era");
    pages->PageToObjects(0);
    pages->GetPageInfo(1)->Page->Objects[0]->Memo->SetText("");
    pages->PageToObjects(1);
    for (int i = 2; i < count; ++i) pages->PageStream(i);
    EXPECT_EQ(pages->GetPageInfo(0)->Stream, nullptr);
    expected[0] = "1:primeira linha, bem mais longa do que era";
    const int firstOfSecond = static_cast<int>(
        std::find_if(expected.begin(), expected.end(), [](const std::string& s) { return s.rfind("2:", 0) == 0; }) -
        expected.begin());
    expected[firstOfSecond] = "2:";
    EXPECT_EQ(Output(report), expected);

    // Saved and loaded: the same pages, and the same file when saved again.
    const fs::path file = dir / "longa.rlp";
    report->SavePreparedReport(file.string());
    TrpReport loaded(&owner);
    loaded.LoadPreparedReport(file.string());
    EXPECT_EQ(Output(&loaded), expected);
    const fs::path again = dir / "longa2.rlp";
    loaded.SavePreparedReport(again.string());
    EXPECT_EQ(FileBytes(again), FileBytes(file));

    Printer()->SetPrinterIndex(-1);
    Printer()->OutputFileName = (dir / "longa.pdf").string();
    loaded.PrintPreparedReport("", 1);
    const std::string pdf = FileBytes(dir / "longa.pdf");
    int printed = 0;
    for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos; at = pdf.find("/Type /Page\n", at + 1))
        ++printed;
    EXPECT_EQ(printed, count);
}

// When the temporary file cannot take more (a full disk), the pages that do
// not fit stay in memory and the report comes out whole.
TEST_F(ReportTest, PagesStayInMemoryWhenTheSpoolIsFull)
{
    Band(page, btMasterData, 60, 20, "2000");
    Text(page, 20, 62, "[Line#]");
    EXPECT_EQ(rptest::RunInChild([&] {
                  // Files of this process end at 64 KiB: a few pages fit.
                  std::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{64 << 10, 64 << 10};
                  if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || !report->PrepareReport()) return false;
                  TrpEMFPages* pages = report->EMFPages;
                  int inMemory = 0;
                  for (int i = 0; i < pages->GetCount(); ++i) inMemory += pages->GetPageInfo(i)->Stream != nullptr;
                  if (pages->GetPageInfo(0)->Stream || inMemory <= 16) return false;
                  std::vector<std::string> lines;
                  for (const std::string& s : Output(report)) lines.push_back(s.substr(s.find(':') + 1));
                  for (int n = 1; n <= 2000; ++n)
                      if (lines.size() != 2000u || lines[n - 1] != std::to_string(n)) return false;
                  return true;
              }, 60),
              "");
}

// A cross-tab wider than the pages kept in memory writes each row's cells
// to a row of pages in turn, reading each page back for every row.
TEST_F(CrossTabTest, ARowOfMorePagesThanKeptInMemory)
{
    constexpr int Columns = 200, Rows = 3;
    Build(Columns, flShowOnAllPages);
    page->Objects[0]->FormatStr = std::to_string(Rows);
    ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
    // Page 1: "Linha", the header and columns 1-5; every other page the
    // header at 23 and six columns from 108.
    const int count = 1 + (Columns - 5 + 5) / 6;
    ASSERT_EQ(report->EMFPages->GetCount(), count);
    std::vector<std::string> expected;
    for (int r = 0; r < Rows; ++r) {
        const std::string top = std::to_string(20 + 20 * r) + ":";
        expected.push_back("1:20:" + top + "Linha");
        expected.push_back("1:125:" + top + "H");
        for (int p = 2; p <= count; ++p) expected.push_back(std::to_string(p) + ":23:" + top + "H");
        for (int c = 1; c <= Columns; ++c) {
            const int p = c <= 5 ? 1 : 2 + (c - 6) / 6;
            const int left = c <= 5 ? 210 + 100 * (c - 1) : 108 + 100 * ((c - 6) % 6);
            expected.push_back(std::to_string(p) + ":" + std::to_string(left) + ":" + top + std::to_string(c));
        }
    }
    std::vector<std::string> cells =
        rptest::PrintedTexts(report, [](int page, const TrpView* v, const std::string& text) {
            return std::to_string(page) + ":" + std::to_string(v->Left) + ":" + std::to_string(v->Top) + ":" + text;
        });
    std::sort(expected.begin(), expected.end());
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, expected);
}

}  // namespace

// Records taller than a page under a group header: the next group's header
// goes on to a page of its own, and that page's footer shows the record the
// header was printed on, not the previous group's record (none of which is
// on that page).
TEST_F(ReportTest, APageHoldingOnlyTheNextGroupsHeaderShowsItsRecordInItsFooter)
{
    for (const bool onAllPages : {false, true}) {
        SCOPED_TRACE(onAllPages);
        page->Clear();
        Band(page, btGroupHeader, 20, 20, "[Alunos.NOME]")->Flags = onAllPages ? flShowOnAllPages : 0;
        Text(page, 20, 22, "G [Alunos.NOME]");
        Band(page, btMasterData, 60, 3000, "rpAluno");
        Text(page, 20, 62, "[NOME]");
        Band(page, btPageFooter, 1400, 20);
        Text(page, 20, 1402, "pf [Alunos.NOME]");
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        std::vector<std::string> expected{"1:G Ana", "1:pf Ana", "2:G Ana", "2:Ana", "2:pf Ana", "3:G Bruno",
                                          "3:pf Bruno", "4:G Bruno", "4:Bruno", "4:pf Bruno", "5:G Carla",
                                          "5:pf Carla", "6:G Carla", "6:Carla", "6:pf Carla"};
        // Without it the header comes only before its group's first record.
        if (!onAllPages)
            std::erase_if(expected, [](const std::string& s) {
                return s == "2:G Ana" || s == "4:G Bruno" || s == "6:G Carla";
            });
        EXPECT_EQ(Output(report), expected);
    }
}
