// Data-aware controls over MariaDB columns holding values at the edges of
// their types.
#include <gtest/gtest.h>

#include <memory>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/mysql/DsDbcMySql.h"
#include "gui/DBCtrls.h"
#include "gui/DBGrids.h"
#include "gui/GuiTest.h"
#include "rtl/SysUtils.h"
#include "support/TestServer.h"

using namespace guitest;

namespace {

// Types values at the limits of their column types into one data-aware edit and checks what
// MariaDB then holds. Text goes from the edit through the data source into the open query, and
// reaches the server when that query posts. Separate short-lived queries on the same connection
// build the tables and read the results back, so the query under the edit keeps its row and state.
// Each value needs the same order: choose the field, type, move the focus away, post, then read.
class DBEdgeValues : public ::testing::Test {
protected:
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
        Query = new TDsQuery(Form);
        Query->SetConnection(Connection);
        Source = new TDataSource(Form);
        Source->SetDataSet(Query);
        Edit = new TDBEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(8, 8, 300, 21);
        Edit->SetDataSource(Source);
        Away = new TEdit(Form);
        Away->SetParent(Form);
        Away->SetBounds(8, 40, 300, 21);
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        // The connection, query, source and controls were all created with the form as owner, so
        // deleting it is their only release.
        delete Form;
        Application->ProcessMessages();
    }
    void Exec(const std::string& sql) {
        TDsQuery q(nullptr);
        q.SetConnection(Connection);
        q.GetSQL()->SetText(sql);
        q.ExecuteSQL();
    }
    // Gives the first column of the first row as text; a null comes back as "<null>", which keeps
    // it distinct from an empty string.
    std::string One(const std::string& sql) {
        TDsQuery q(nullptr);
        q.SetConnection(Connection);
        q.GetSQL()->SetText(sql);
        q.Open();
        return q.GetFields()->GetField(0)->IsNull() ? "<null>" : q.GetFields()->GetField(0)->GetAsString();
    }
    // Replaces the whole text of the edit but does not post: the caller does that.
    void TypeInto(TDBEdit* edit, const std::string& text) {
        edit->SetFocus();
        // Typing over the selection frees the room the old text took; "abcde" already fills a
        // VARCHAR(5).
        edit->SelectAll();
        TypeText(edit, text);
        // Leaving the edit hands its text to the field, so this must come before Post.
        Away->SetFocus();
    }

    TForm* Form = nullptr;
    TDsConnection* Connection = nullptr;
    TDsQuery* Query = nullptr;
    TDataSource* Source = nullptr;
    TDBEdit* Edit = nullptr;
    TEdit* Away = nullptr;   // where the focus goes on leaving an edit
};

// One edit shown over one field after another, from a VARCHAR(5) on: each
// takes the limit of the field it shows, so values at the ends of their
// types are typed whole and reach the server exactly; a text field of
// fewer characters, reopened, limits the edit again.
TEST_F(DBEdgeValues, AnEditTakesTheLimitOfEachFieldItShows) {
    Exec("DROP TABLE IF EXISTS dbedge");
    Exec("CREATE TABLE dbedge (ID INT PRIMARY KEY, V VARCHAR(5), B BIGINT, U BIGINT UNSIGNED, D DECIMAL(65,30), "
         "DT DATE, TS DATETIME, W VARCHAR(40)) CHARACTER SET utf8mb4");
    // The columns left out start as null, and the single row lets the later SELECTs do without a
    // WHERE.
    Exec("INSERT INTO dbedge (ID, V) VALUES (1, 'abcde')");
    Query->GetSQL()->SetText("SELECT * FROM dbedge");
    Query->Open();
    // One character, but four bytes in UTF-8 and two UTF-16 units: five of them fill VARCHAR(5)
    // with 20 bytes, so a limit counted in either unit would stop too soon.
    const std::string smile = "\xF0\x9F\x98\x80";
    struct TCase {
        const char* Field;
        std::string Typed, Stored;
    };
    // The five-character field comes first, so a limit kept from it would cut the 19 digits of the
    // BIGINT. DECIMAL(65,30) has 35 digits before the point and 30 after, 67 characters with sign
    // and separator.
    const TCase cases[] = {
        {"V", smile + smile + smile + smile + smile + "x", smile + smile + smile + smile + smile},
        {"B", "9223372036854775807", "9223372036854775807"},
        {"B", "-9223372036854775808", "-9223372036854775808"},
        {"U", "18446744073709551615", "18446744073709551615"},
        {"D", "-99999999999999999999999999999999999,999999999999999999999999999999",
         "-99999999999999999999999999999999999.999999999999999999999999999999"},
        {"D", "0,000000000000000000000000000001", "0.000000000000000000000000000001"},
        {"DT", "31/12/9999", "9999-12-31"},
        {"DT", "01/01/0001", "0001-01-01"},
        {"TS", "31/12/9999 23:59:59", "9999-12-31 23:59:59"},
        {"W", std::string(40, 'w') + "x", std::string(40, 'w')},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
        Edit->SetDataField(c.Field);
        TypeInto(Edit, c.Typed);
        Query->Post();
        // The cast makes the server format the value, so the comparison does not depend on the
        // client's decimal comma or date order.
        EXPECT_EQ(One(std::string("SELECT CAST(") + c.Field + " AS CHAR) FROM dbedge"), c.Stored);
    }
    Query->Close();
    Exec("DROP TABLE IF EXISTS dbedge_narrow");
    Exec("CREATE TABLE dbedge_narrow (ID INT PRIMARY KEY, W VARCHAR(3))");
    Exec("INSERT INTO dbedge_narrow VALUES (1, 'a')");
    Query->GetSQL()->SetText("SELECT * FROM dbedge_narrow");
    Query->Open();
    // The edit is still bound to W from the last case, where 40 characters fitted; now three do.
    TypeInto(Edit, "abcdef");
    // Checked before posting, to show that the edit itself refused "def".
    EXPECT_EQ(Edit->GetText(), "abc");
    Query->Post();
    EXPECT_EQ(One("SELECT W FROM dbedge_narrow"), "abc");
}

}   // namespace
