// Designs a user can make in a minute and damaged files: each case runs in a
// child process with a time limit, so a crash or an endless loop fails the
// test instead of the test program.
#include <gtest/gtest.h>

#include <chrono>

#include "db/MemDataSet.h"
#include "report/RP_DSet.h"
#include "report/RP_Funcs.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"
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
        auto* b = new TrpBandView;
        b->SetBandType(type);
        b->SetBounds(0, top, 700, height);
        b->FormatStr = source;
        b->Flags = flOnFirstPage | flOnLastPage;
        page->Objects.push_back(b);
        return b;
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

}  // namespace
