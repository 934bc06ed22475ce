// Designs a user can make in a minute and damaged files: each case runs in a
// child process with a time limit, so a crash or an endless loop fails the
// test instead of the test program.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <memory>

#include <QTextCursor>
#include <QTextDocument>

#include "db/MemDataSet.h"
#include "report/RP_DSet.h"
#include "report/RP_Funcs.h"
#include "report/RP_Memo.h"
#include "report/RP_BarC.h"
#include "report/RP_Report.h"
#include "report/RP_Rich.h"
#include "report/RP_Stream.h"
#include "RpTestSupport.h"

namespace {

using rptest::RunInChild;

class RobustnessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rpShutdown();
        rpStartup();
        table = new TMemDataSet(&owner, {{"NOME", ftString, 30}, {"NOTA", ftFloat}});
        table->SetName("Alunos");
        for (int i = 0; i < 6; ++i) table->AddRow({Variant("Aluno " + std::to_string(i)), Variant(5.0 + i)});
        bridge = new TrpDBDataSet(&owner);
        bridge->SetName("rpAluno");
        bridge->SetDataSet(table);
        report = new TrpReport(&owner);
        report->SetName("Relatorio");
        report->Pages->Add();
        page = report->Pages->GetPage(0);
    }

    TrpBandView* Band(TrpBandType type, int32_t top, int32_t height, const std::string& source = "")
    {
        return rptest::AddBand(page, type, top, height, source);
    }
    TrpMemoView* Text(int32_t left, int32_t top, const std::string& text, int32_t height = 18)
    {
        auto* m = new TrpMemoView;
        m->SetBounds(left, top, 200, height);
        m->Flags = 0;
        m->Memo->SetText(text);
        page->Objects.push_back(m);
        return m;
    }
    // Prepares in the current process (call it inside a child): true when
    // the build ended with an error recorded and nothing left pointing into
    // the freed run-time bands.
    bool PreparesWithRecordedError()
    {
        const bool done = report->PrepareReport();
        return !done && rpErrorOccured && !rpErrorText.empty();
    }

    TComponent owner{nullptr};
    TMemDataSet* table = nullptr;
    TrpDBDataSet* bridge = nullptr;
    TrpReport* report = nullptr;
    TrpPage* page = nullptr;
};

TEST_F(RobustnessTest, UnterminatedDoubleQuoteIsOneParseError)
{
    for (const char* text : {"x\"", "Q.\"NOME", "[Q.\"NOME]", "'a' + \"b", "COPY(\"abc, 1, 2)", "IF(\"1, 2, 3)"}) {
        EXPECT_EQ(RunInChild([&] {
                      try {
                          rpParser->Calc(text);
                      } catch (const EParserError&) {
                          return true;
                      }
                      return false;
                  }, 5),
                  "")
            << text;
    }
    Band(btMasterData, 20, 20, "rpAluno");
    Text(20, 22, "[Q.\"NOME]");
    EXPECT_EQ(RunInChild([&] { return PreparesWithRecordedError(); }, 5), "");
}

TEST_F(RobustnessTest, ScriptThatDoesNotCompileIsReportedNotRun)
{
    Band(btMasterData, 20, 20, "rpAluno");
    TrpMemoView* m = Text(20, 22, "[NOME]");
    m->Script->SetText("if [LINE#] = 5 Visible := 0");
    EXPECT_EQ(RunInChild([&] {
                  if (!PreparesWithRecordedError()) return false;
                  return rpErrorText.find("Здесь требуется \"then\"") != std::string::npos;
              }, 5),
              "");
}

// A script that never ends, of an object or of a band, stops the build with
// an error naming the object's text and the cause, where it held the program
// for ever: no message, and so no Cancel, reaches a running script.
TEST_F(RobustnessTest, AScriptThatNeverEndsStopsTheBuild)
{
    for (const bool ofBand : {false, true}) {
        SCOPED_TRACE(ofBand ? "band" : "memo");
        page->Clear();
        TrpBandView* data = Band(btMasterData, 20, 20, "rpAluno");
        TrpMemoView* m = Text(20, 22, "[NOME]");
        (ofBand ? data->Script : m->Script)->SetText("begin\r\n  x := 0;\r\n  while 1 = 1 do x := x + 1\r\nend");
        EXPECT_EQ(RunInChild([&] {
                      if (!PreparesWithRecordedError()) return false;
                      return rpErrorText.find("Script runs too long") != std::string::npos;
                  }, 30),
                  "");
    }
}

// Expressions that fail outside an object's own output: the build records
// the error, ends, and leaves nothing engine-wide pointing at what it freed.
TEST_F(RobustnessTest, ExpressionErrorsOfBandsEndTheBuildCleanly)
{
    enum Where { StretchedBand, GroupCondition, BandScript };
    for (Where where : {StretchedBand, GroupCondition, BandScript}) {
        SCOPED_TRACE(where);
        page->Clear();
        if (where == GroupCondition) Band(btGroupHeader, 10, 20, "NAOEXISTE")->Flags = 0;
        TrpBandView* data = Band(btMasterData, 40, 20, "rpAluno");
        TrpMemoView* m = Text(20, 42, where == StretchedBand ? "[NAOEXISTE]" : "[NOME]");
        if (where == StretchedBand) {
            data->Flags |= flStretched;
            m->Flags |= flStretched;
        }
        if (where == BandScript) data->Script->SetText("x := NAOEXISTE + 1");
        EXPECT_EQ(RunInChild([&] {
                      if (!PreparesWithRecordedError()) return false;
                      if (rpErrorText.find("NAOEXISTE") == std::string::npos) return false;
                      // Nothing points into the freed bands: a later
                      // expression reads no record number of a dead band.
                      if (rpCurBand || rpAggrBand || rpCurView) return false;
                      return rpParser->Calc("LINE#") == Variant(0);
                  }, 5),
                  "");
    }
}

// Expressions nested thousands deep, long ones of many calls and memo lines
// of many expressions: each gives its value or a parse error, never the end
// of the program (its stack used up) or a wait of minutes.
TEST_F(RobustnessTest, DeepAndLongExpressionsGiveTheirValueOrAParseError)
{
    const auto repeat = [](const std::string& s, int n) {
        std::string r;
        r.reserve(s.size() * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    const struct {
        const char* Name;
        std::string Text;
        const char* Value;   // null: the parse error of an expression nested too deeply
    } cases[] = {
        {"brackets 40 deep", repeat("[", 40) + "7" + repeat("]", 40), "7"},
        {"brackets 10000 deep", repeat("[", 10000) + "7" + repeat("]", 10000), nullptr},
        {"COPY 40 deep", repeat("COPY(", 40) + "'ab'" + repeat(", 1, 1)", 40), "a"},
        {"COPY 10000 deep", repeat("COPY(", 10000) + "'ab'" + repeat(", 1, 1)", 10000), nullptr},
        {"UPPERCASE 10000 deep", repeat("UPPERCASE(", 10000) + "'a'" + repeat(")", 10000), nullptr},
        {"IF 40 deep", repeat("IF(1, ", 40) + "'a'" + repeat(", 0)", 40), "a"},
        {"IF 1000 deep", repeat("IF(1, ", 1000) + "'a'" + repeat(", 0)", 1000), nullptr},
        {"100000 calls in a row", "0" + repeat(" + IF(1, 1, 0)", 100000), "100000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RunInChild([&] {
                      try {
                          const std::string value = rpParser->Calc(c.Text).ToString();
                          return c.Value && value == c.Value;
                      } catch (const EParserError& e) {
                          return !c.Value && std::strcmp(e.what(), "Expression nested too deeply") == 0;
                      }
                  }, 60),
                  "");
    }
    // A memo line of 300000 expressions gives 300000 values.
    Band(btMasterData, 20, 20, "1");
    Text(20, 22, repeat("[2]", 300000));
    EXPECT_EQ(RunInChild([&] {
                  if (!report->PrepareReport()) return false;
                  report->EMFPages->ObjectsToPage(0);
                  const auto& objects = report->EMFPages->GetPageInfo(0)->Page->Objects;
                  return objects.size() == 1 && objects[0]->Memo1->GetCount() == 1 &&
                         objects[0]->Memo1->Get(0).find(repeat("2", 300000)) == 0;
              }, 60),
              "");
    // The build of a report stops at an expression nested too deeply, with
    // the error of its memo.
    page->Clear();
    Band(btMasterData, 20, 20, "rpAluno");
    Text(20, 22, repeat("[", 10000) + "NOME" + repeat("]", 10000));
    EXPECT_EQ(RunInChild([&] { return PreparesWithRecordedError(); }, 60), "");
}

// A header taller than the page, and a sub-report whose band is taller than
// the page: each is placed once, cut to the page, and forming goes on.
TEST_F(RobustnessTest, BandsTallerThanThePageArePlacedOnce)
{
    Band(btPageHeader, 10, 3000);
    Text(20, 12, "Cabecalho");
    Band(btMasterData, 3100, 20, "rpAluno");
    Text(20, 3102, "[NOME]");
    EXPECT_EQ(RunInChild([&] {
                  if (!report->PrepareReport()) return false;
                  return report->EMFPages->GetCount() >= 1 && report->EMFPages->GetCount() <= 7;
              }, 10),
              "");

    page->Clear();
    report->Pages->Add();
    TrpPage* sub = report->Pages->GetPage(1);
    Band(btMasterData, 10, 30, "2");
    auto* s = new TrpSubReportView;
    s->SetBounds(20, 12, 300, 20);
    s->SubPage = 1;
    page->Objects.push_back(s);
    auto* subBand = new TrpBandView;
    subBand->SetBandType(btMasterData);
    subBand->SetBounds(0, 10, 300, 3000);
    subBand->FormatStr = "rpAluno";
    sub->Objects.push_back(subBand);
    auto* inner = new TrpMemoView;
    inner->SetBounds(0, 12, 200, 18);
    inner->Memo->SetText("[NOME]");
    sub->Objects.push_back(inner);
    EXPECT_EQ(RunInChild([&] {
                  report->PrepareReport();
                  // Two master records with six rows each: a page per row
                  // at most, not pages without end.
                  return report->EMFPages->GetCount() <= 14;
              }, 10),
              "");
}

// One object saved alone, in design form (a report stream) or prepared form
// (a prepared page), with one stored field damaged.
struct Damage {
    const char* name;
    std::function<TrpView*()> make;
    // Finds the field in the saved bytes and spoils it.
    std::function<bool(std::string&)> spoil;
};

int32_t IntAt(const std::string& b, std::size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return static_cast<int32_t>(v);
}
void PutInt(std::string& b, std::size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
}
// The first record end that points just past itself (an empty picture or
// rich text): its flag or kind byte comes right before it.
std::size_t EmptyRecordEnd(const std::string& b)
{
    for (std::size_t p = 1; p + 4 <= b.size(); ++p)
        if (IntAt(b, p) == static_cast<int32_t>(p + 4)) return p;
    return std::string::npos;
}
constexpr int32_t kMarker = 12345;   // every object's Left
std::size_t MarkerAt(const std::string& b)
{
    for (std::size_t p = 0; p + 4 <= b.size(); ++p)
        if (IntAt(b, p) == kMarker) return p;
    return std::string::npos;
}

const Damage kDamages[] = {
    {"picture end pointing backwards", [] { return new TrpPictureView; },
     [](std::string& b) {
         const std::size_t p = EmptyRecordEnd(b);
         if (p == std::string::npos) return false;
         b[p - 1] = 2;   // a metafile
         // Back to the record's own type byte: right before the geometry
         // in prepared form, before the page byte and the empty name in
         // design form.
         const std::size_t m = MarkerAt(b);
         PutInt(b, p, static_cast<int32_t>(b[m - 1] == otPicture ? m - 1 : m - 5));
         return true;
     }},
    {"rich text end far beyond the file", [] { return new TrpRichView; },
     [](std::string& b) {
         const std::size_t p = EmptyRecordEnd(b);
         if (p == std::string::npos) return false;
         b[p - 1] = 1;
         PutInt(b, p, INT_MAX);
         return true;
     }},
    {"font size INT_MIN", [] { return new TrpMemoView; },
     [](std::string& b) {
         const std::size_t p = b.find(std::string("Arial\0", 6));
         if (p == std::string::npos) return false;
         PutInt(b, p + 6, INT_MIN);
         return true;
     }},
    {"barcode two thousand million units wide", [] { return new TrpBarCodeView; },
     [](std::string& b) {
         const std::size_t p = MarkerAt(b);
         if (p == std::string::npos) return false;
         PutInt(b, p + 8, 0x7FFF0000);
         PutInt(b, p + 12, 0x7FFF0000);
         return true;
     }},
    {"barcode of a symbology that does not exist",
     [] {
         auto* b = new TrpBarCodeView;
         b->Param.cType = 200;
         return b;
     },
     [](std::string&) { return true; }},
    {"object edge past the integer range", [] { return new TrpMemoView; },
     [](std::string& b) {
         const std::size_t p = MarkerAt(b);
         if (p == std::string::npos) return false;
         PutInt(b, p, INT_MAX - 5);
         return true;
     }},
};

std::string BytesOf(TMemoryStream& m)
{
    std::string b(static_cast<std::size_t>(m.GetSize()), '\0');
    m.SetPosition(0);
    m.ReadBuffer(b.data(), m.GetSize());
    return b;
}

TEST_F(RobustnessTest, DamagedStoredFieldsRaiseTheReadError)
{
    rpRichStartup();
    rpBarCodeStartup();
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        // Design form: the report loader shows its one box and keeps the
        // page it held.
        page->Clear();
        TrpView* v = d.make();
        v->SetBounds(kMarker, 40, 200, 30);
        page->Objects.push_back(v);
        TMemoryStream design;
        report->SaveToStream(&design);
        std::string bytes = BytesOf(design);
        ASSERT_TRUE(d.spoil(bytes));
        EXPECT_EQ(RunInChild([&] {
                      rptest::RecordingResponder boxes;
                      TMemoryStream in;
                      in.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
                      in.SetPosition(0);
                      report->LoadFromStream(&in);
                      return boxes.Messages == std::vector<std::string>{"Error: Unsupported RLF format"} &&
                             report->Pages->GetCount() == 1 && report->Pages->GetPage(0) == page &&
                             page->Objects.size() == 1 && page->Objects[0] == v;
                  }, 10, rlim_t(1) << 30),
                  "");

        // Prepared form: reading the page raises EReadError to the caller.
        report->EMFPages->Clear();
        report->EMFPages->Add(page);
        TrpPageInfo* info = report->EMFPages->GetPageInfo(0);
        info->Page = new TrpPage(rpPaperA4, 0, 0, 0);
        TrpView* copy = d.make();
        copy->Assign(v);
        info->Page->Objects.push_back(copy);
        report->EMFPages->PageToObjects(0);
        std::string prepared = BytesOf(*report->EMFPages->PageStream(0));
        ASSERT_TRUE(d.spoil(prepared));
        EXPECT_EQ(RunInChild([&] {
                      TMemoryStream* stream = report->EMFPages->PageStream(0);
                      stream->Clear();
                      stream->Write(prepared.data(), static_cast<int64_t>(prepared.size()));
                      try {
                          report->EMFPages->ObjectsToPage(0);
                          // Drawing what was read must stay within bounds too.
                          TBitmap target;
                          target.SetSize(200, 280);
                          info->Visible = true;
                          report->EMFPages->Draw(0, target.GetCanvas(), TRect{0, 0, 200, 280});
                      } catch (const EReadError&) {
                          return true;
                      }
                      return false;
                  }, 10, rlim_t(1) << 30),
                  "");
    }
}

// Sizes in rich text from a file stay within what a page can use.
TEST(RichTextLimits, HugeFontSizesAndIndentsAreClamped)
{
    QTextDocument doc;
    rpRtfToDocument("{\\rtf1\\li1048576\\fs1048576 x}", &doc);
    const QTextCursor c(&doc);
    EXPECT_LE(c.charFormat().font().pointSizeF(), 1638.0);
    EXPECT_LE(c.blockFormat().leftMargin(), 22 * 96.0 + 1);
}

// Rich text of many short runs, each in its own format, reads in a moment:
// the document took in each run by going over its paragraph so far, so a
// text of 240 KB took a minute and a half.
TEST(RichTextLimits, ManyShortRunsReadInAMoment)
{
    const struct {
        const char* Name;
        const char* Run;
        const char* Plain;
    } cases[] = {
        {"groups", "{\\b a}{\\i b}", "ab"},
        {"switches", "\\b a\\b0 b", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string rtf = "{\\rtf1 ";
        std::string plain;
        for (int i = 0; i < 40000; ++i) {
            rtf += c.Run;
            plain += c.Plain;
        }
        rtf += "}";
        EXPECT_EQ(RunInChild([&] {
                      QTextDocument doc;
                      rpRtfToDocument(rtf, &doc);
                      if (doc.toPlainText().toStdString() != plain) return false;
                      // The runs keep their formats: the last "a" bold, the last "b" not.
                      QTextCursor cursor(&doc);
                      cursor.setPosition(static_cast<int>(plain.size()) - 1);
                      if (!cursor.charFormat().font().bold()) return false;
                      cursor.setPosition(static_cast<int>(plain.size()));
                      return !cursor.charFormat().font().bold();
                  }, 20, rlim_t(2) << 30),
                  "");
    }
}

}  // namespace

// Scripts that make or walk long texts: a text doubled in a loop stops at the
// longest text the language makes, and a loop over a long text stops as soon
// as one over numbers, each with an error, within little memory and time.
TEST_F(RobustnessTest, ScriptsOverLongTextsStopInLittleMemoryAndTime)
{
    const struct {
        const char* Name;
        const char* Script;
        const char* Error;
    } cases[] = {
        {"a text doubled", "s := 'abcdefgh';\r\nwhile 1 = 1 do s := s + s", "Text too long"},
        {"a text grown by a line at a time",
         "s := '';\r\nwhile 1 = 1 do s := s + '0123456789012345678901234567890123456789012345678901234567890123'",
         "Script runs too long"},
        {"a long text compared in a loop",
         "s := 'ab';\r\ni := 0;\r\nwhile i < 22 do\r\nbegin\r\n  s := s + s;\r\n  i := i + 1\r\nend;\r\n"
         "while s <> '' do x := 1",
         "Script runs too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        page->Clear();
        TrpBandView* data = Band(btMasterData, 20, 20, "rpAluno");
        Text(20, 22, "[NOME]");
        data->Script->SetText(std::string("begin\r\n") + c.Script + "\r\nend");
        EXPECT_EQ(RunInChild([&] {
                      if (!PreparesWithRecordedError()) return false;
                      return rpErrorText.find(c.Error) != std::string::npos;
                  }, 30, rlim_t(2) << 30),
                  "");
    }
    // A script that joins texts as reports do still runs.
    page->Clear();
    TrpBandView* data = Band(btMasterData, 20, 20, "rpAluno");
    Text(20, 22, "[s]");
    data->Script->SetText("begin\r\n  s := '';\r\n  i := 0;\r\n  while i < 1000 do\r\n  begin\r\n"
                          "    s := s + 'x';\r\n    i := i + 1\r\n  end\r\nend");
    EXPECT_EQ(RunInChild([&] {
                  if (!report->PrepareReport()) return false;
                  const auto texts = rptest::PrintedTexts(report);
                  return !texts.empty() && texts.front() == std::string(1000, 'x');
              }, 30, rlim_t(2) << 30),
              "");
}

// A sub-report object read from a file names any page number: one of no
// page (below the first, past the last) shows nothing, and the report beside
// it prints; one whose page shows itself ends in the report's error, not in
// pages without end.
TEST_F(RobustnessTest, SubReportsOfNoPageOrOfThemselvesEndTheReport)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> links;   // the page of a sub-report object, the page it shows
        bool prints;
    };
    for (const Case& c : std::vector<Case>{{"below the first page", {{0, -3}}, true},
                                           {"past the last page", {{0, 7}}, true},
                                           {"a page showing itself", {{0, 1}, {1, 1}}, false},
                                           {"two pages showing each other", {{0, 1}, {1, 2}, {2, 1}}, false}}) {
        SCOPED_TRACE(c.name);
        page->Clear();
        while (report->Pages->GetCount() > 1) report->Pages->Delete(1);
        while (report->Pages->GetCount() < 3) report->Pages->Add();
        for (auto [from, to] : c.links) {
            TrpPage* p = report->Pages->GetPage(from);
            rptest::AddBand(p, btMasterData, 20, 40, "2");
            auto* s = new TrpSubReportView;
            s->SetBounds(20, 22, 300, 20);
            s->SubPage = to;
            p->Objects.push_back(s);
        }
        Band(btReportSummary, 200, 20);
        Text(20, 202, "fim");
        EXPECT_EQ(RunInChild([&] {
                      if (report->PrepareReport() != c.prints) return false;
                      if (!c.prints) return !rpErrorText.empty();
                      report->EMFPages->ObjectsToPage(0);
                      for (TrpView* v : report->EMFPages->GetPageInfo(0)->Page->Objects)
                          if (v->Memo1->GetText().rfind("fim", 0) == 0) return true;
                      return false;
                  }, 20),
                  "");
    }
}
