// A report whose source's MariaDB session the server ends while the report
// is formed: a detail read anew for each master record, its session ended
// once the detail of the second record was read. Forming stops with an
// error that names the lost connection, keeps no page of the half report,
// and shows none; once connected anew the whole report forms. Each case runs
// in a child under a time limit, so that a lost session cannot hang the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "components/server/DsServerSupport.h"
#include "dbc/DsDbcLogging.h"
#include "report/RP_Class.h"
#include "report/RP_DSet.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"
#include "report/RpTestSupport.h"
#include "rtl/SysUtils.h"

namespace {

// Ends the session whose id it holds once the driver logged, without an
// error, the Count-th statement that reads the detail.
struct TEndSessionAtDetail : TInterfacedObject, IDsLoggingListener {
    TEndSessionAtDetail(int Count, std::string Id) : FCount(Count), FId(std::move(Id)) {}
    void LogEvent(const TDsLoggingEvent& Event) override {
        if (FId.empty() || Event.ErrorCode != 0 || Event.Message.find("FROM rpg_detail") == std::string::npos ||
            --FCount > 0)
            return;
        const std::string id = std::move(FId);
        FId.clear();
        auto killer = MakeServerConnection();
        killer->Connect();
        RunSQL(*killer, {("KILL CONNECTION " + id).c_str()});
    }
    int FCount;
    std::string FId;
};

// A memo of one text on a band.
void AddMemo(TrpPage* page, int32_t top, const std::string& text) {
    auto* memo = new TrpMemoView;
    memo->SetBounds(5, top + 2, 690, 18);
    memo->Flags = 0;
    memo->Memo->SetText(text);
    page->Objects.push_back(memo);
}

TEST(RpServerGone, AReportWhoseSessionEndsWhileItIsFormedKeepsAndShowsNoPage) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto setup = MakeServerConnection();
    setup->Connect();
    RunSQL(*setup, {"DROP TABLE IF EXISTS rpg_master, rpg_detail",
                    "CREATE TABLE rpg_master (ID INT PRIMARY KEY, NAME VARCHAR(20))",
                    "CREATE TABLE rpg_detail (ID INT PRIMARY KEY, MASTER INT, NOTE VARCHAR(20))",
                    "INSERT INTO rpg_master VALUES (1, 'um'), (2, 'dois'), (3, 'tres'), (4, 'quatro')",
                    "INSERT INTO rpg_detail VALUES (1, 1, 'a'), (2, 2, 'b'), (3, 3, 'c'), (4, 4, 'd')"});
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "prepared");
        const std::string outcome = rptest::RunInChild(
            [shown] {
                rpShutdown();
                rpStartup();
                int previews = 0;
                rpShowPreviewProc = [&previews](TrpReport*, const std::string&) { ++previews; };
                rptest::RecordingResponder answers;
                auto connection = MakeServerConnection();
                connection->Connect();
                TComponent owner(nullptr);
                TDsQuery* master = rptest::AddQuery(&owner, connection.get(), "M",
                                                    "SELECT ID, NAME FROM rpg_master ORDER BY ID");
                TDsQuery* detail = rptest::AddQuery(&owner, connection.get(), "D",
                                                    "SELECT NOTE FROM rpg_detail WHERE MASTER = :ID ORDER BY ID");
                auto* source = new TDataSource(&owner);
                source->SetDataSet(master);
                detail->SetDataSource(source);
                master->Open();
                detail->Open();
                auto* report = new TrpReport(&owner);
                report->SetName("Relatorio");
                report->ShowProgress = false;
                report->Pages->Add();
                TrpPage* page = report->Pages->GetPage(0);
                rptest::AddBand(page, btMasterData, 20, 22, "rpM");
                AddMemo(page, 20, "[M.NAME]");
                rptest::AddBand(page, btDetailData, 60, 22, "rpD");
                AddMemo(page, 60, "[D.NOTE]");

                const std::string id = ColumnOf(*connection, "SELECT CONNECTION_ID()").at(0);
                auto ender = std::make_shared<TEndSessionAtDetail>(3, id);
                DriverManager()->AddLoggingListener(ender);
                std::string error = "(no error)";
                try {
                    if (shown)
                        report->ShowReport();
                    else
                        report->PrepareReport();
                } catch (const std::exception& e) {
                    error = e.what();
                }
                DriverManager()->RemoveLoggingListener(ender);
                if (rpErrorOccured) error = rpErrorText;
                const std::string upper = UpperCase(error);
                bool ok = ender->FId.empty();
                ok = ok && (upper.find("CONNECTION") != std::string::npos || upper.find("GONE AWAY") != std::string::npos);
                ok = ok && report->EMFPages->GetCount() == 0 && previews == 0;
                if (!ok) std::fprintf(stderr, "%s: %d pages, %d previews\n", error.c_str(),
                                      report->EMFPages->GetCount(), previews);
                // Connected anew, the whole report forms.
                try {
                    connection->Disconnect();
                } catch (const std::exception&) {
                }
                connection->Connect();
                master->Open();
                detail->Open();
                ok = ok && report->PrepareReport() && !rpErrorOccured;
                const std::vector<std::string> all = {"um", "a", "dois", "b", "tres", "c", "quatro", "d"};
                const std::vector<std::string> texts = rptest::PrintedTexts(report);
                if (texts != all) {
                    ok = false;
                    for (const std::string& t : texts) std::fprintf(stderr, "[%s]", t.c_str());
                    std::fprintf(stderr, "\n");
                }
                return ok;
            },
            120);
        EXPECT_EQ(outcome, "");
    }
}

}  // namespace
