// Exact decimals through datasets, readers and parameters on the server.
#include <gtest/gtest.h>

#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/interbase/FirebirdExactValues.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"

namespace {

class FirebirdServerExact : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareFirebirdEnvironment();
        DsRegisterDrivers();
        const auto& server = FbTestServer();
        Connection = std::make_unique<TDsConnection>(nullptr);
        Connection->SetProtocol("firebird-2.0");
        Connection->SetHostName(server.Host);
        Connection->SetPort(server.Port);
        Connection->SetDatabase(server.Database);
        Connection->SetUser(server.User);
        Connection->SetPassword(server.Password);
        Connection->Connect();
    }
    void TearDown() override { Connection->Disconnect(); }
    std::unique_ptr<TDsConnection> Connection;
};

TEST_F(FirebirdServerExact, ADatasetPostsDecimalsExactly) {
    fbexact::CheckDataset(*Connection, "QV_EXACT");
}

TEST_F(FirebirdServerExact, ReadersAndParametersKeepEveryDigit) {
    fbexact::CheckReadersAndParameters(*Connection, "QV_EXACT_READ");
}

// Times keep ten-thousandths of a second, finer than a row keeps: an edit of
// another column finds the row without them and leaves them as they were,
// also when the post writes every column; so too the first and last days
// of the calendar.
TEST_F(FirebirdServerExact, AnEditOfAnotherColumnKeepsTimesFinerThanAMillisecond) {
    const std::pair<const char*, const char*> cases[] = {
        {"TIMESTAMP", "2020-01-01 12:00:00.1234"},
        {"TIMESTAMP", "9999-12-31 23:59:59.9999"},
        {"TIME", "12:00:00.1234"},
        {"TIME", "23:59:59.9999"},
        {"DATE", "0001-01-01"},
        {"DATE", "9999-12-31"},
        {"TIMESTAMP", "0001-01-01 00:00:00.0000"},
    };
    for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll})
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        ExactValues values(*Connection, where == wmWhereAll ? "QV_TIMES_A" : "QV_TIMES_K");
        for (const auto& [type, text] : cases) {
            SCOPED_TRACE(std::string(type) + " " + text + (where == wmWhereAll ? " all" : " key") +
                         (update == umUpdateAll ? " writing all" : ""));
            const std::string table = values.NewTable(
                std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + type + ", N VARCHAR(10)");
            values.Run("INSERT INTO " + table + " (ID, V, N) VALUES (1, '" + text + "', 'a')");
            TDsQuery query(nullptr);
            values.Prepare(query, where, "SELECT ID, V, N FROM " + table);
            query.SetUpdateMode(update);
            query.Open();
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            EXPECT_NO_THROW(query.Post());
            query.Close();
            EXPECT_EQ(values.Plain("SELECT CAST(V AS VARCHAR(30)) FROM " + table), text);
            EXPECT_EQ(values.Plain("SELECT N FROM " + table), "b");
        }
    }
}

}  // namespace
