#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include <QTextBoundaryFinder>

#include "report/RP_DSet.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"

namespace {

// A report whose memos show plain text and "[name]" values that the test
// answers; the prepared pages are read back as (page, text) lines.
class FormingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rpLanguage.ExpandVariable = [this](const std::string& e) { return Value(e); };
        rpLanguage.Calc = [this](const std::string& e) { return Variant(Value(e)); };
        report.Pages->Add();
        page = report.Pages->GetPage(0);
    }
    void TearDown() override { rpLanguage = {}; }

    TrpBandView* Band(TrpBandType type, int32_t top, int32_t height, const std::string& source = "",
                      uint16_t flags = flOnFirstPage | flOnLastPage)
    {
        auto* b = new TrpBandView;
        b->SetBandType(type);
        b->SetBounds(0, top, 700, height);
        b->FormatStr = source;
        b->Flags = flags;
        page->Objects.push_back(b);
        return b;
    }
    TrpMemoView* Text(int32_t top, const std::string& text, int32_t height = 18)
    {
        auto* m = new TrpMemoView;
        m->SetBounds(20, top, 300, height);
        m->Flags = 0;
        m->Memo->SetText(text);
        page->Objects.push_back(m);
        return m;
    }
    std::string Value(const std::string& name)
    {
        if (name == "N") return std::to_string(counter ? counter->RecordNo() + 1 : 0);
        auto it = values.find(name);
        return it == values.end() ? name : it->second();
    }
    // Every memo output, as "page:text".
    std::vector<std::string> Output()
    {
        std::vector<std::string> out;
        for (int i = 0; i < report.EMFPages->GetCount(); ++i) {
            report.EMFPages->ObjectsToPage(i);
            for (TrpView* v : report.EMFPages->GetPageInfo(i)->Page->Objects)
                out.push_back(std::to_string(i + 1) + ":" + v->Memo1->GetText().substr(0, v->Memo1->GetText().size() - 2));
        }
        return out;
    }

    // The report's dataset: three counted records, (A, x) (A, y) (B, y),
    // their letters answered as OUTER and INNER ("-" past the last).
    TrpDataset* LetteredRows()
    {
        lettered = std::make_unique<TdaDovuDataset>(nullptr);
        lettered->RangeEnd = TRangeEnd::reCount;
        lettered->RangeEndCount = 3;
        static const std::pair<const char*, const char*> rows[] = {{"A", "x"}, {"A", "y"}, {"B", "y"}};
        TrpDataset* ds = lettered.get();
        values["OUTER"] = [ds] { return std::string(ds->RecordNo() < 3 ? rows[ds->RecordNo()].first : "-"); };
        values["INNER"] = [ds] { return std::string(ds->RecordNo() < 3 ? rows[ds->RecordNo()].second : "-"); };
        report.Dataset = ds;
        return ds;
    }

    std::unique_ptr<TdaDovuDataset> lettered;
    TrpReport report{nullptr};
    TrpPage* page = nullptr;
    TrpDataset* counter = nullptr;
    std::map<std::string, std::function<std::string()>> values;
};

TEST_F(FormingTest, NumberSourceRunsThatManyRecordsBetweenTitleAndSummary)
{
    Band(btReportTitle, 20, 20);
    Text(22, "title");
    Band(btMasterData, 60, 20, "5");
    Text(62, "row");
    Band(btReportSummary, 100, 20);
    Text(102, "end");
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_EQ(Output(), (std::vector<std::string>{"1:title", "1:row", "1:row", "1:row", "1:row", "1:row",
                                                   "1:end"}));
}

TEST_F(FormingTest, PageHeadersFootersAndBreaks)
{
    Band(btPageHeader, 20, 20, "", 0);   // not on the first page
    Text(22, "header");
    Band(btMasterData, 60, 400, "5");
    Text(62, "row");
    Band(btPageFooter, 900, 20, "", flOnLastPage);
    Text(902, "footer");
    ASSERT_TRUE(report.PrepareReport());
    // 1035 printable units less the footer hold two rows of 400 a page; the
    // footer is left off the first page, which it is not marked for.
    EXPECT_EQ(Output(), (std::vector<std::string>{"1:row", "1:row", "2:header", "2:row", "2:row",
                                                   "2:footer", "3:header", "3:row", "3:footer"}));
}

TEST_F(FormingTest, LastPageFooterOnlyWithItsFlag)
{
    Band(btMasterData, 60, 20, "2");
    Text(62, "row");
    Band(btPageFooter, 900, 20, "", flOnFirstPage);
    Text(902, "footer");
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_EQ(Output(), (std::vector<std::string>{"1:row", "1:row"}));
}

TEST_F(FormingTest, MasterWithoutDetailRecordsIsSkippedUnlessAsked)
{
    for (bool printIfEmpty : {false, true}) {
        TComponent owner(nullptr);
        auto* empty = new TdaDovuDataset(&owner);
        empty->SetName("Empty");
        empty->RangeEnd = TRangeEnd::reCount;
        auto* r = new TrpReport(&owner);
        r->Pages->Add();
        page = r->Pages->GetPage(0);
        Band(btMasterHeader, 20, 20);
        Text(22, "mheader");
        Band(btMasterData, 60, 20, "2", printIfEmpty ? flPrintIfDetailEmpty : 0);
        Text(62, "master");
        Band(btDetailData, 100, 20, "Empty");
        Text(102, "detail");
        ASSERT_TRUE(r->PrepareReport());
        std::vector<std::string> out;
        for (int i = 0; i < r->EMFPages->GetCount(); ++i) {
            r->EMFPages->ObjectsToPage(i);
            for (TrpView* v : r->EMFPages->GetPageInfo(i)->Page->Objects) out.push_back(v->Memo1->Get(0));
        }
        if (printIfEmpty)
            EXPECT_EQ(out, (std::vector<std::string>{"mheader", "master", "master"}));
        else
            EXPECT_TRUE(out.empty());
    }
}

TEST_F(FormingTest, GroupsBreakOnTheirConditions)
{
    // Records: (A, x) (A, y) (B, y); outer group on the letter, inner on the mark.
    counter = LetteredRows();
    Band(btGroupHeader, 20, 20, "OUTER");
    Text(22, "G1 [OUTER]");
    Band(btGroupHeader, 60, 20, "INNER");
    Text(62, "G2 [INNER]");
    Band(btMasterData, 100, 20);
    Text(102, "row [N]");
    // The footers of the groups that end show the group's last record, at a
    // break and at the end of the data, where they showed the next group's
    // (at the end, the values past the last record).
    Band(btGroupFooter, 140, 20);
    Text(142, "/G2 [OUTER][INNER]");
    Band(btGroupFooter, 180, 20);
    Text(182, "/G1 [OUTER]");
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_EQ(Output(), (std::vector<std::string>{"1:G1 A", "1:G2 x", "1:row 1", "1:/G2 Ax", "1:G2 y", "1:row 2",
                                                   "1:/G2 Ay", "1:/G1 A", "1:G1 B", "1:G2 y", "1:row 3", "1:/G2 By",
                                                   "1:/G1 B"}));
}

TEST_F(FormingTest, OutputErrorStopsTheBuildWithItsText)
{
    report.SetName("rpHistorico");
    Band(btMasterData, 60, 20, "3");
    Text(62, "[BOOM]");
    values["BOOM"] = []() -> std::string { throw Exception("bad"); };
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_TRUE(rpErrorOccured);
    EXPECT_EQ(rpErrorText, "An error occured during calculating\r[BOOM]\rbad\rReport: rpHistorico\rBand: Master data");
}

// A field longer than a stored line's length field holds (no word wrap, no
// line break) reaches the prepared page whole, with the lines after it.
TEST_F(FormingTest, AFieldLongerThanAStoredLineIsKeptWhole)
{
    std::string big;
    for (int i = 0; big.size() < 140000; ++i) big += std::to_string(i) + "ção ";
    values["BIG"] = [&] { return big; };
    Band(btMasterData, 60, 20, "1");
    Text(62, "[BIG]\r\nfim");
    ASSERT_TRUE(report.PrepareReport()) << rpErrorText;
    EXPECT_EQ(Output(), (std::vector<std::string>{"1:" + big + "\r\nfim"}));
}

// A report prepared and freed leaves the engine no current page: a band
// read from a prepared-report file and drawn afterwards took its width from
// the page freed with the report.
TEST(RpObjects, AReportFreedLeavesNoCurrentPageBehind)
{
    {
        TrpReport report(nullptr);
        report.Pages->Add();
        ASSERT_TRUE(report.PrepareReport());
        ASSERT_EQ(rpCurPage, report.Pages->GetPage(0));
    }
    EXPECT_EQ(rpCurPage, nullptr);
}

TEST(RpObjects, GeometryRulesOfLinesAndPictures)
{
    TrpLineView line;
    line.SetBounds(0, 0, 100, 30);
    line.Normalize();
    EXPECT_EQ(line.Height, 0);
    EXPECT_EQ(line.FrameTyp, frTop);
    line.SetBounds(0, 0, 10, 30);
    line.Normalize();
    EXPECT_EQ(line.Width, 0);
    EXPECT_EQ(line.FrameTyp, frLeft);

    TrpPictureView pic;
    pic.SetBounds(0, 0, 100, 100);
    pic.Flags = flStretched | flKeepAspectRatio;
    pic.ScaleCoordinates();
    TRect r = pic.PictureRect(200, 100);
    EXPECT_EQ(r.Width(), pic.DRect.Width());
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.Top, pic.DRect.Top);
    pic.Flags |= flCenterPicture;
    r = pic.PictureRect(200, 100);
    EXPECT_EQ(r.Top, pic.DRect.Top + (pic.DRect.Height() - 50) / 2);
    pic.RestoreCoordinates();
}

TEST(RpObjects, UniqueNamesAndAddInLookup)
{
    TrpReport r(nullptr);
    r.Pages->Add();
    for (const char* n : {"Memo1", "Memo3"}) {
        auto* m = new TrpMemoView;
        m->Name = n;
        r.Pages->GetPage(0)->Objects.push_back(m);
    }
    rpCurReport = &r;
    TrpMemoView fresh;
    fresh.CreateUniqueName();
    EXPECT_EQ(fresh.Name, "Memo2");

    rpRegisterAddInObject("TrpTestAddInView", [] { return new TrpLineView; }, nullptr, "Test");
    std::unique_ptr<TrpView> v(rpCreateViewObject(otAddIn, "TrpTestAddInView"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Typ, otAddIn);
    EXPECT_THROW(rpCreateViewObject(otAddIn, "TRPTESTADDINVIEW"), EClassNotFound);
    EXPECT_EQ(rpCreateViewObject(7, ""), nullptr);
    rpCurReport = nullptr;
}

TEST(RpObjects, MemoLaysOutLinesOnTheReferenceCanvas)
{
    TrpMemoView m;
    m.SetBounds(0, 0, 120, 100);
    m.Memo->Add("one two three four five six seven");
    m.Memo1->Assign(m.Memo);
    m.ScaleCoordinates();
    const int32_t h = m.WrapText();
    m.RestoreCoordinates();
    EXPECT_EQ(m.LineHeight, 2 + 13);
    ASSERT_GT(m.Memo1->GetCount(), 1);
    EXPECT_EQ(h, 2 * m.gapy + m.Memo1->GetCount() * 15);
    std::string joined;
    for (int i = 0; i < m.Memo1->GetCount(); ++i) {
        std::string text;
        bool last = false;
        int w = 0;
        ASSERT_TRUE(rpSplitLayoutLine(m.Memo1->Get(i), text, last, w));
        EXPECT_LE(w, 120 - 2 * m.gapx);
        EXPECT_EQ(last, i + 1 == m.Memo1->GetCount());
        joined += (i ? " " : "") + text;
    }
    EXPECT_EQ(joined, "one two three four five six seven");
}

// A wrapped memo's lines are those found by measuring every growing piece
// of its text on the reference canvas: a line ends before the first
// character, not a blank, whose piece is wider than the line, after the last
// blank, comma, hyphen or full stop before it, else before that character.
TEST(RpObjects, WrappedLinesAreThoseOfMeasuringEveryPiece)
{
    const auto everyPiece = [](const std::string& s, int32_t maxWidth) {
        TCanvas* c = rpRefCanvas();
        std::vector<std::string> lines;
        std::size_t start = 0, candidate = std::string::npos;
        for (std::size_t i = 0; i < s.size();) {
            std::size_t next = i + 1;
            while (next < s.size() && (static_cast<uint8_t>(s[next]) & 0xC0) == 0x80) ++next;
            if (s[i] != ' ' && c->TextWidth(s.substr(start, next - start)) > maxWidth) {
                const bool atCandidate = candidate != std::string::npos;
                const std::size_t end = !atCandidate          ? (i > start ? i : next)
                                        : s[candidate] == ' ' ? candidate
                                                              : candidate + 1;
                lines.push_back(s.substr(start, end - start));
                start = atCandidate ? candidate + 1 : end;
                candidate = std::string::npos;
                i = start;
                continue;
            }
            if (std::string(" ,-.").find(s[i]) != std::string::npos) candidate = i;
            i = next;
        }
        if (start < s.size()) lines.push_back(s.substr(start));
        return lines;
    };
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"one two three four five six seven", 120},
        {"Cálculo Diferencial e Integral I, Álgebra Linear - Estatística Aplicada.", 90},
        {"WWWWWWWWWWWWWWWWWWWWWWWWWW ao fim", 50},
        {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p", 30},
        {"  brancos   entre    as palavras  ", 40},
        {"Матрикула переключение", 35},
        {"xy", 4},
    };
    // In several fonts, back and forth, every text laid out a few times: a
    // width met before comes out as measuring it again does.
    struct TFontCase {
        const char* Name;
        int Size;
        bool Bold;
    };
    const TFontCase fonts[] = {{"Arial", 10, false}, {"Times New Roman", 14, false}, {"Arial", 10, true},
                               {"Arial", 10, false}, {"Arial", 7, false}};
    for (const TFontCase& font : fonts)
        for (int pass = 0; pass < 3; ++pass)
            for (const auto& [text, width] : cases) {
                TrpMemoView m;
                m.Font->SetName(font.Name);
                m.Font->SetSize(font.Size);
                TFontStyles style;
                if (font.Bold) style.Include(TFontStyle::fsBold);
                m.Font->SetStyle(style);
                m.SetBounds(0, 0, width, 100);
                m.Memo->Add(text);
                m.Memo1->Assign(m.Memo);
                m.ScaleCoordinates();
                const int32_t maxWidth = m.Width - 2 * m.gapx;
                m.WrapText();
                m.RestoreCoordinates();
                std::vector<std::string> lines;
                for (int i = 0; i < m.Memo1->GetCount(); ++i) {
                    std::string line;
                    bool last = false;
                    int w = 0;
                    ASSERT_TRUE(rpSplitLayoutLine(m.Memo1->Get(i), line, last, w));
                    EXPECT_EQ(w, rpRefCanvas()->TextWidth(line)) << line << " in " << font.Name << " " << font.Size;
                    lines.push_back(line);
                }
                EXPECT_GT(lines.size(), 1u) << text;
                EXPECT_EQ(lines, everyPiece(text, maxWidth)) << text << " in " << font.Name << " " << font.Size;
            }
}

// Word wrap breaks lines between the signs a reader sees, never inside
// one: emoji joined by U+200D, flags, skin tones, letters with combining
// accents and a keycap stay whole, also where one alone is wider than the
// line (it then has a line of its own). The joined emoji were split.
TEST(RpObjects, WrappedLinesBreakBetweenJoinedSigns)
{
    const std::string text = "👨‍👩‍👧‍👦 🇧🇷🇵🇹 👍🏽👍🏾 Jose\u0301-\u0301e\u0301 1\uFE0F\u20E3 🏳️‍🌈x";
    // The signs as the text engine finds them.
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::vector<std::size_t> signStarts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    for (qsizetype at = 0; at >= 0 && at < whole.size(); at = finder.toNextBoundary())
        signStarts.push_back(static_cast<std::size_t>(whole.left(at).toUtf8().size()));
    signStarts.push_back(text.size());
    for (const int32_t width : {3, 30, 60}) {
        SCOPED_TRACE(width);
        TrpMemoView m;
        m.Flags = flWordWrap;
        m.SetBounds(0, 0, width, 100);
        m.Memo->Add(text);
        m.Memo1->Assign(m.Memo);
        m.ScaleCoordinates();
        m.WrapText();
        m.RestoreCoordinates();
        ASSERT_GT(m.Memo1->GetCount(), 1);
        std::string joined;
        for (int i = 0; i < m.Memo1->GetCount(); ++i) {
            std::string line;
            bool last = false;
            int w = 0;
            ASSERT_TRUE(rpSplitLayoutLine(m.Memo1->Get(i), line, last, w));
            // Where the line starts in the text, its breaking blank left out.
            const std::size_t at = text.find(line, joined.size());
            ASSERT_NE(at, std::string::npos) << line;
            EXPECT_NE(std::find(signStarts.begin(), signStarts.end(), at), signStarts.end()) << line;
            EXPECT_NE(std::find(signStarts.begin(), signStarts.end(), at + line.size()), signStarts.end()) << line;
            joined = text.substr(0, at + line.size());
        }
        EXPECT_EQ(joined, text);
    }
}

// A line's width on the reference canvas is what measuring the whole line
// there gives, in fonts that kern pairs and have ligatures, for letters with
// and without accents, signs and digits, texts with characters beyond the
// Latin range, and bytes that are no text; also once a font has measured
// many texts before (widths then put together from pairs of characters).
TEST(RpObjects, LineWidthsAreThoseOfMeasuringTheWholeLine)
{
    const std::vector<std::string> texts = {
        "AVATAR LTAVAW Tývaj Yo We Vo",
        "office affluent fjord ffl fi",
        "Łódź Ñandú Œuvre Ǆemal Ħaŋ ɐ",
        "1.234,56 31/12/9999 -0,5% (x) [y] {z}",
        "  brancos   entre    as palavras  ",
        "Preço € 12 — Матрикула Ωμέγα",
        "tab\there soft\xC2\xADhyphen",
        "broken \xC3( and \xE2\x82 bytes",
        "A",
        "",
    };
    struct TFontCase {
        const char* Name;
        int Size;
        bool Bold, Italic;
    };
    const TFontCase fonts[] = {
        {"Arial", 10, false, false}, {"Times New Roman", 14, true, true}, {"Courier New", 9, false, false},
        {"Verdana", 24, false, true}, {"Arial", 7, true, false}};
    for (const TFontCase& font : fonts) {
        const auto layOut = [&](const std::vector<std::string>& lines) {
            TrpMemoView m;
            m.Flags = 0;
            m.Font->SetName(font.Name);
            m.Font->SetSize(font.Size);
            TFontStyles style;
            if (font.Bold) style.Include(TFontStyle::fsBold);
            if (font.Italic) style.Include(TFontStyle::fsItalic);
            m.Font->SetStyle(style);
            m.SetBounds(0, 0, 100, 100);
            for (const std::string& line : lines) m.Memo1->Add(line);
            m.ScaleCoordinates();
            m.WrapText();
            m.RestoreCoordinates();
            for (int i = 0; i < m.Memo1->GetCount(); ++i) {
                std::string line;
                bool last = false;
                int w = 0;
                ASSERT_TRUE(rpSplitLayoutLine(m.Memo1->Get(i), line, last, w));
                ASSERT_EQ(line, lines.at(static_cast<std::size_t>(i)));
                EXPECT_EQ(w, rpRefCanvas()->TextWidth(line)) << line << " in " << font.Name << " " << font.Size;
            }
        };
        layOut(texts);
        std::vector<std::string> many;
        for (int n = 0; n < 200; ++n) many.push_back("Aluno " + std::to_string(n * 7919) + " Silva Araújo Wy");
        layOut(many);
        layOut(texts);
    }
}

// An export hands each line at the place it is drawn: from the left edge
// (laid out or taken as it stands), ending at the right edge, or centred by
// the line's width on the reference canvas; one line height apart.
TEST(RpObjects, ExportedLinesStandWhereTheyAreDrawn)
{
    struct TLine {
        int32_t X, Y;
        std::string Text;
    };
    class TPlaces : public TrpExportFilter {
    public:
        TPlaces() : TrpExportFilter(nullptr) {}
        void OnText(int32_t x, int32_t y, const std::string& text, TrpView*) override { Lines.push_back({x, y, text}); }
        std::vector<TLine> Lines;
    };
    const std::vector<std::string> texts = {"Ana", "Bruno Carvalho de Araújo", "Cé", "", "Matemática 9,25"};
    // Adjust and flags; each memo is exported three times over (widths met
    // before are not measured again).
    const std::vector<std::pair<int32_t, uint16_t>> kinds = {
        {0, 0}, {0, flWordWrap}, {3, 0}, {1, 0}, {1, flWordWrap}, {2, 0}, {2, flWordWrap}, {4, 0}};
    for (int pass = 0; pass < 3; ++pass)
        for (const auto& [adjust, flags] : kinds) {
            TPlaces places;
            TrpExportFilter* saved = rpExportFilter;
            rpExportFilter = &places;
            TrpMemoView m;
            m.SetBounds(30, 40, 400, 100);
            m.Flags = flags;
            m.Adjust = adjust;
            for (const std::string& t : texts) m.Memo->Add(t);
            m.ExportData();
            rpExportFilter = saved;
            ASSERT_EQ(places.Lines.size(), texts.size()) << adjust << "/" << flags;
            TCanvas* c = rpRefCanvas();
            c->GetFont()->Assign(m.Font);
            c->GetFont()->PixelsPerInch = 96;
            c->GetFont()->SetHeight(-13);
            const int32_t gapx = m.gapx, gapy = m.gapy;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const TLine& line = places.Lines[i];
                EXPECT_EQ(line.Text, texts[i]);
                const int32_t width = c->TextWidth(texts[i]);
                const int32_t step = static_cast<int32_t>(i) * (2 + 13);
                if (adjust & 4) {
                    // Turned: the lines step to the right, from the bottom edge up.
                    EXPECT_EQ(line.X, gapy);
                    EXPECT_EQ(line.Y, 30 + gapx + step);
                    continue;
                }
                EXPECT_EQ(line.Y, 40 + gapy + step) << texts[i];
                const int32_t expected = (adjust & 3) == 1   ? 30 + 400 - gapx - width - 1
                                         : (adjust & 3) == 2 ? 30 + gapx + (400 - 2 * gapx - width) / 2
                                                             : 30 + gapx;
                EXPECT_EQ(line.X, expected) << texts[i] << " adjust " << adjust << " flags " << flags;
            }
        }
}

TEST(RpObjects, ExpansionReplacesBracketsOnce)
{
    rpLanguage.ExpandVariable = [](const std::string& e) { return e == "A" ? std::string("[A]") : "x\r\ny"; };
    EXPECT_EQ(rpExpandLine("<[A]>"), "<[A]>");
    TrpMemoView m;
    m.Memo->Add("before [B] after");
    m.Memo->Add("");
    m.ExpandMemo();
    EXPECT_EQ(m.Memo1->ToVector(), (std::vector<std::string>{"before x", "y after", ""}));
    rpLanguage = {};
}

// A memo of one line of text, without frame, drawn at the given scale on
// a white sheet of b's size, its top left corner at (10, 10).
TCanvas* DrawMemoOnWhite(TBitmap& b, int32_t width, int32_t height, int adjust, double scaleX, double scaleY,
                         const std::string& text, uint16_t flags = 0)
{
    TCanvas* c = b.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, b.GetWidth(), b.GetHeight()});
    TrpMemoView m;
    m.SetBounds(10, 10, width, height);
    m.Flags = flags;
    m.FrameTyp = 0;
    m.Adjust = adjust;
    m.Memo->Add(text);
    m.ScaleX = scaleX;
    m.ScaleY = scaleY;
    rpDocMode = dmPrinting;   // no design frame
    m.Draw(c);
    return c;
}

// The box of the pixels a memo paints on white, drawn at the given scale.
TRect InkOf(int adjust, double scaleX, double scaleY, const std::string& text)
{
    TBitmap b;
    b.SetSize(500, 500);
    TCanvas* c = DrawMemoOnWhite(b, adjust & 4 ? 60 : 200, adjust & 4 ? 200 : 60, adjust, scaleX, scaleY, text);
    TRect ink{500, 500, -1, -1};
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            if (c->GetPixel(x, y) != clWhite) {
                ink.Left = std::min(ink.Left, x);
                ink.Top = std::min(ink.Top, y);
                ink.Right = std::max(ink.Right, x + 1);
                ink.Bottom = std::max(ink.Bottom, y + 1);
            }
    return ink;
}

TEST(RpObjects, TurnedTextReadsUpwardsAndLinesKeepTheirReferenceWidth)
{
    const TRect plain = InkOf(0, 1, 1, "WWWWWW");
    const TRect turned = InkOf(4, 1, 1, "WWWWWW");
    ASSERT_GT(plain.Right, plain.Left);
    ASSERT_GT(turned.Right, turned.Left);
    EXPECT_GT(plain.Width(), 3 * plain.Height());
    // Turned: tall and narrow, and (bit 2 alone) against the bottom edge.
    EXPECT_GT(turned.Height(), 3 * turned.Width());
    EXPECT_NEAR(turned.Height(), plain.Width(), 3);
    EXPECT_GT(turned.Bottom, 10 + 200 - 10);
    // Twice as wide a device: the line takes twice its reference width,
    // though the font only follows the height.
    const TRect wide = InkOf(0, 2, 1, "WWWWWW");
    EXPECT_NEAR(wide.Width(), 2 * plain.Width(), 4);
}

// The runs of ink along the line of a memo of one line drawn at a scale:
// columns holding ink, runs closer than gap columns taken as one. A memo
// of other flags (word wrap) is one line high: the runs of the first line
// its text is laid out in.
std::vector<std::pair<int, int>> InkRunsOf(double scale, const std::string& text, int gap, int adjust = 0,
                                           uint16_t flags = 0)
{
    TBitmap b;
    b.SetSize(2000, 120);
    TCanvas* c = DrawMemoOnWhite(b, 600, flags ? 17 : 40, adjust, scale, scale, text, flags);
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < 2000; ++x) {
        bool ink = false;
        for (int y = 0; y < 120 && !ink; ++y) ink = c->GetPixel(x, y) != clWhite;
        if (!ink) continue;
        if (!runs.empty() && x - runs.back().second < gap) runs.back().second = x + 1;
        else runs.push_back({x, x + 1});
    }
    return runs;
}

// A tab goes to the next tab stop of the layout at every zoom, and the
// pieces between tabs keep their letters as they are without the tabs: the
// line was spread to its width over the device's own tab stops, which do
// not follow the zoom, pulling its letters apart.
TEST(RpObjects, TabsGoToTheLayoutsTabStopsAndKeepTheLettersTogether)
{
    const std::vector<std::string> pieces = {"Nome", "Nota", "Situação"};
    const std::string tabbed = pieces[0] + "\t" + pieces[1] + "\t\t" + pieces[2];
    std::vector<std::pair<int, int>> atOne;
    for (const double scale : {1.0, 1.5, 2.0, 3.0}) {
        const int gap = static_cast<int>(4 * scale);
        const auto runs = InkRunsOf(scale, tabbed, gap);
        ASSERT_EQ(runs.size(), pieces.size()) << scale;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto alone = InkRunsOf(scale, pieces[i], gap);
            ASSERT_EQ(alone.size(), 1u) << pieces[i] << " at " << scale;
            EXPECT_NEAR(runs[i].second - runs[i].first, alone[0].second - alone[0].first, 1)
                << pieces[i] << " at " << scale;
        }
        if (scale == 1.0) atOne = runs;
        // The stops move with the zoom.
        for (std::size_t i = 1; i < pieces.size(); ++i)
            EXPECT_NEAR(runs[i].first - runs[0].first, scale * (atOne[i].first - atOne[0].first), 2 * scale)
                << pieces[i] << " at " << scale;
    }
}

// A justified line that holds tabs: what comes before its last tab stands
// at the layout's tab stops as on a line aligned to the left, and the words
// after it are spread to the line's end. The words were drawn over the
// device's own tab stops, which do not follow the zoom.
TEST(RpObjects, AJustifiedLineWithTabsKeepsTheLayoutsTabStops)
{
    std::string text = "Nome\tNota\t";
    for (int i = 0; i < 30; ++i) text += "palavra ";
    for (const double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        const int gap = static_cast<int>(3 * scale);
        const auto left = InkRunsOf(scale, text, gap, 0, flWordWrap);
        const auto justified = InkRunsOf(scale, text, gap, 3, flWordWrap);
        ASSERT_GE(left.size(), 5u);
        ASSERT_EQ(justified.size(), left.size());
        // "Nome", "Nota" and the first word after the last tab start alike.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(justified[i].first, left[i].first, 1) << i;
        // The last word reaches the line's end; on the left it falls short.
        const int end = static_cast<int>((10 + 600) * scale);
        EXPECT_NEAR(justified.back().second, end, 4 * scale);
        EXPECT_LT(left.back().second, justified.back().second - 4 * scale);
    }
}

// A fitted line takes the width it is given also where its bytes are no
// UTF-8 (a legacy Latin-1 row, shown with a replacement sign each): the
// spread was worked out for fewer characters than the line shows (a lead
// byte took the bytes after it along), and the line came out wider.
TEST(RpObjects, AFittedLineOfBadBytesTakesItsWidth)
{
    for (const std::string& text : {std::string("Jos\xE9 da Silva"), std::string("Jos\xC3 \xE9 Silva"),
                                    std::string("Concei\xE7\xE3o Ara\xFAjo")}) {
        TBitmap b;
        b.SetSize(600, 60);
        TCanvas* c = b.GetCanvas();
        c->GetBrush()->SetColor(clWhite);
        c->FillRect(TRect{0, 0, 600, 60});
        c->GetBrush()->SetStyle(TBrushStyle::bsClear);
        c->GetFont()->SetName("Arial");
        c->GetFont()->SetSize(12);
        const int32_t width = c->TextWidth(text) + 60;
        rpDrawFittedLine(c, TRect{0, 0, 600, 60}, 10, 10, text, width);
        int right = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 600; ++x)
                if (c->GetPixel(x, y) != clWhite) right = std::max(right, x + 1);
        EXPECT_LE(right, 10 + width + 1) << text;
        EXPECT_GE(right, 10 + width - 8) << text;
    }
}

}  // namespace

// Page geometry rounds as std::nearbyint does: halves to even, both signs,
// and values beyond the quick path's range.
TEST(RpObjects, GeometryRoundsAsNearbyint)
{
    for (const double v : {0.0, 0.4999999999, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, -0.3, 2.675 * 600 / 96, 1e6 + 0.5,
                           -1e6 - 0.5, 12345.49999999, 1e9 + 0.5, 2147483646.5, -2147483647.5})
        EXPECT_EQ(rpNearestInt(v), static_cast<int32_t>(std::nearbyint(v))) << v;
}

// The column footer ends each column once: at the end of the data it
// started a page break of its own where it did not fit twice over (its
// height counted again as the room it keeps), or at all, and was shown on
// the page it left and again alone on a new page; a summary that went on
// to the next page showed it a second time on the page it left.
TEST_F(FormingTest, TheColumnFooterEndsTheLastColumnOnce)
{
    const struct {
        int Rows, FooterHeight;
        bool Summary;
        std::vector<std::string> Printed;
    } cases[] = {
        // Nine rows of 100 leave less than twice the footer's height.
        {9, 100, false, {"1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:cf"}},
        {10, 100, false, {"1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:cf",
                          "2:row", "2:cf"}},
        // Taller than the page: placed on each page, cut to it.
        {2, 1200, false, {"1:row", "1:cf", "2:row", "2:cf"}},
        {9, 100, true, {"1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:row", "1:cf",
                        "2:sum"}},
        {1, 1200, true, {"1:row", "1:cf", "2:sum"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rows) + " rows, footer " + std::to_string(c.FooterHeight));
        page->Clear();
        Band(btMasterData, 60, 100, std::to_string(c.Rows));
        Text(62, "row");
        Band(btColumnFooter, 800, c.FooterHeight);
        Text(802, "cf");
        if (c.Summary) {
            Band(btReportSummary, 300, 100);
            Text(302, "sum");
        }
        ASSERT_TRUE(report.PrepareReport());
        EXPECT_EQ(Output(), c.Printed);
    }
}
