// A failing statement run through a dataset reports the server's own error,
// also when the same dataset opened a SELECT before. The tables of these
// tests are named dsfix_*.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "DsServerSupport.h"

namespace {

class DsExecuteSQLErrorServer : public ::testing::Test {
protected:
    void SetUp() override {
        Connection = MakeServerConnection();
        RunSQL(*Connection, {"DROP TABLE IF EXISTS dsfix_rows",
                             "CREATE TABLE dsfix_rows (ID INT PRIMARY KEY, NAME VARCHAR(10))",
                             "INSERT INTO dsfix_rows VALUES (1, 'um'), (2, 'dois')"});
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Connection.get());
    }

    void OpenSelect() {
        Query->GetSQL()->SetText("SELECT ID, NAME FROM dsfix_rows ORDER BY ID");
        Query->Open();
        ASSERT_FALSE(Query->GetEof());
    }

    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<TDsQuery> Query;
};

struct FailingStatement {
    const char* SQL;
    int32_t ServerCode;
    const char* ServerText;   // a part of the server's message
};

// Errors met before the server answers (duplicate key, unknown column,
// missing table) and after it announced result columns (an INSERT with
// RETURNING, a scalar subquery of several rows).
const FailingStatement FailingStatements[] = {
    {"INSERT INTO dsfix_rows (ID, NAME) VALUES (1, 'outro')", 1062, "Duplicate entry '1'"},
    {"UPDATE dsfix_rows SET NOPE = 1 WHERE ID = 2", 1054, "NOPE"},
    {"DELETE FROM dsfix_missing WHERE ID = 1", 1146, "dsfix_missing"},
    {"INSERT INTO dsfix_rows (ID, NAME) VALUES (2, 'outro') RETURNING ID", 1062,
     "Duplicate entry '2'"},
    {"UPDATE dsfix_rows SET NAME = (SELECT NAME FROM dsfix_rows AS r)", 1242,
     "more than 1 row"},
};

template <typename Action>
void ExpectServerError(Action&& Run, int32_t Code, const std::string& Text) {
    try {
        Run();
        ADD_FAILURE() << "no error";
    } catch (const EDsSQLException& e) {
        const std::string message = e.what();
        EXPECT_EQ(e.GetErrorCode(), Code) << message;
        EXPECT_EQ(message.rfind("SQL Error: ", 0), 0u) << message;
        EXPECT_NE(message.find(Text), std::string::npos) << message;
    }
}

TEST_F(DsExecuteSQLErrorServer, ExecuteSQLAfterASelectReportsTheServerError) {
    for (const FailingStatement& c : FailingStatements) {
        SCOPED_TRACE(c.SQL);
        OpenSelect();
        Query->GetSQL()->SetText(c.SQL);
        ExpectServerError([&] { Query->ExecuteSQL(); }, c.ServerCode, c.ServerText);
        EXPECT_FALSE(Query->GetActive());
    }
    EXPECT_EQ(ColumnOf(*Connection, "SELECT NAME FROM dsfix_rows ORDER BY ID"),
              (std::vector<std::string>{"um", "dois"}));
}

// Opening a statement whose rows fail gives the server's error, with stored
// and with streamed rows; the connection stays usable.
TEST_F(DsExecuteSQLErrorServer, OpeningRowsTheServerFailsReportsTheServerError) {
    for (const char* fetch : {"useresult=false", "useresult=true"}) {
        SCOPED_TRACE(fetch);
        Query->GetProperties()->Clear();
        Query->GetProperties()->Add(fetch);
        Query->GetSQL()->SetText("SELECT (SELECT ID FROM dsfix_rows) AS X FROM dsfix_rows");
        ExpectServerError([&] { Query->Open(); }, 1242, "more than 1 row");
        EXPECT_FALSE(Query->GetActive());
        Query->Close();
        OpenSelect();
        EXPECT_EQ(FieldValues(*Query, "NAME"), (std::vector<std::string>{"um", "dois"}));
        Query->Close();
    }
}

}   // namespace
