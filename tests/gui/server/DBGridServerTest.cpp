// The data grid and a data-aware edit over a query on the private MariaDB
// server. The table of these tests is dbctl_rows.
#include <gtest/gtest.h>

#include <memory>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/mysql/DsDbcMySql.h"
#include "gui/DBCtrls.h"
#include "gui/DBGrids.h"
#include "gui/GuiTest.h"
#include "support/TestServer.h"

using namespace guitest;

namespace {

constexpr int RowCount = 1000;


class DBGridServer : public ::testing::Test {
protected:
    static void CreateTable(TDsConnection* connection) {
        static bool created = false;
        if (created) return;
        TDsQuery query(nullptr);
        query.SetConnection(connection);
        for (const char* sql :
             {"DROP TABLE IF EXISTS dbctl_rows", "SET max_recursive_iterations = 100000",
              "CREATE TABLE dbctl_rows (ID INT PRIMARY KEY, NAME VARCHAR(40))",
              "INSERT INTO dbctl_rows (ID, NAME) WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL "
              "SELECT n + 1 FROM seq WHERE n < 1000) SELECT n, CONCAT('aluno ', n) FROM seq"}) {
            query.GetSQL()->SetText(sql);
            query.ExecuteSQL();
        }
        created = true;
    }

    void SetUp() override {
        RegisterMySqlDriver();
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 420, 320);
        const TestServerInfo& server = TestServer();
        Connection = new TDsConnection(Form);
        Connection->SetProtocol("mysql-4.1");
        Connection->SetHostName(server.Host);
        Connection->SetPort(server.Port);
        Connection->SetDatabase(server.Database);
        Connection->SetUser(server.User);
        Connection->SetPassword(server.Password);
        CreateTable(Connection);
        Query = new TDsQuery(Form);
        Query->SetConnection(Connection);
        Query->GetSQL()->SetText("SELECT ID, NAME FROM dbctl_rows ORDER BY ID");
        Source = new TDataSource(Form);
        Source->SetDataSet(Query);
        Grid = new TDBGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(8, 40, 400, 260);
        Grid->SetDataSource(Source);
        Name = new TDBEdit(Form);
        Name->SetParent(Form);
        Name->SetBounds(8, 8, 200, 21);
        Name->SetDataSource(Source);
        Name->SetDataField("NAME");
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    int Id() const { return Query->FieldByName("ID")->GetAsInteger(); }

    TForm* Form = nullptr;
    TDsConnection* Connection = nullptr;
    TDsQuery* Query = nullptr;
    TDataSource* Source = nullptr;
    TDBGrid* Grid = nullptr;
    TDBEdit* Name = nullptr;
};

TEST_F(DBGridServer, TheGridShowsTheQuerysRowsAndFollowsItsRecordNumber) {
    Query->Open();
    const int visible = Grid->GetVisibleRowCount();
    EXPECT_EQ(Grid->GetDataLink()->GetBufferCount(), visible);
    EXPECT_EQ(Grid->GetRowCount(), visible + 1);
    ASSERT_EQ(Grid->GetColumns()->GetCount(), 2);
    EXPECT_EQ(Grid->GetColumns()->GetItem(1)->GetTitle()->GetCaption(), "NAME");
    EXPECT_EQ(Name->GetText(), "aluno 1");

    Grid->SetFocus();
    PressKey(Grid, VK_NEXT);
    PressKey(Grid, VK_NEXT);
    EXPECT_EQ(Id(), 2 * visible + 1);
    EXPECT_EQ(Name->GetText(), "aluno " + std::to_string(2 * visible + 1));
    TScrollInfo info;
    Grid->GetScrollInfo(SB_VERT, info);
    EXPECT_EQ(info.nMax - static_cast<int>(info.nPage) + 1, RowCount);
    EXPECT_EQ(info.nPos, Id());

    // A click on a row makes its record current.
    const TRect cell = Grid->CellRect(2, 3);
    Click(Grid, cell.Left + 5, cell.Top + 5);
    EXPECT_EQ(Grid->GetDataLink()->GetActiveRecord(), 2);
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "aluno " + std::to_string(Id()));

    const QImage image = SaveGrab(Form, "db-grid-server");
    EXPECT_FALSE(image.isNull());
}

TEST_F(DBGridServer, TypingInTheGridEditsTheRowAndMovingOnWritesItToTheServer) {
    Query->Open();
    Grid->SetFocus();
    const TRect cell = Grid->CellRect(2, 2);   // the record with ID 2
    Click(Grid, cell.Left + 5, cell.Top + 5);
    Click(Grid, cell.Left + 5, cell.Top + 5);
    TypeText(Grid, "Zeca");
    EXPECT_EQ(Query->GetState(), dsEdit);
    PressKey(Grid->GetInplaceEditor(), VK_DOWN);
    EXPECT_EQ(Query->GetState(), dsBrowse);
    EXPECT_EQ(Id(), 3);

    TDsQuery check(nullptr);
    check.SetConnection(Connection);
    check.GetSQL()->SetText("SELECT NAME FROM dbctl_rows WHERE ID = 2");
    check.Open();
    EXPECT_EQ(check.FieldByName("NAME")->GetAsString(), "Zeca");
    check.Close();
    check.GetSQL()->SetText("UPDATE dbctl_rows SET NAME = 'aluno 2' WHERE ID = 2");
    check.ExecuteSQL();
}

}   // namespace
