// The MySQL statement's failure path on the client double: a failed send
// always raises, also when the client gives neither code nor text.
#include <gtest/gtest.h>

#include <functional>

#include "dbc/mysql/DsDbcMySqlStatement.h"
#include "dbc/mysql/LogCapture.h"
#include "dbc/mysql/MySqlClientDouble.h"

// Two client answers are run through three ways of executing, so six failed sends must each raise
// and leave one log entry.
TEST(MySqlStatementDouble, AFailedSendAlwaysRaises) {
    struct Case {
        unsigned int Errno;
        std::string Error;
        int32_t Code;
        std::string Message;
    };
    // With code 0 and no text the statement falls back to code -1 and "Unknown error"; otherwise
    // the client's own code and text are passed on behind the prefix.
    const Case cases[] = {
        {0, "", -1, "SQL Error: Unknown error"},
        {1146, "Table 'quorvdb.x' doesn't exist", 1146,
         "SQL Error: Table 'quorvdb.x' doesn't exist"},
    };
    auto plainDriver = std::make_shared<TMySQLPlainDriverDouble>();
    plainDriver->Initialize();
    // One statement serves all six runs, so a failure must not keep the next call from working
    // normally.
    auto statement =
        std::make_shared<TDsMySQLStatement>(plainDriver, FakeMySqlApi::Handle(), nullptr, nullptr);
    const std::function<void()> runs[] = {
        [&] { statement->ExecuteQuery("SELECT * FROM x"); },
        [&] { statement->ExecuteUpdate("SELECT * FROM x"); },
        [&] { statement->Execute("SELECT * FROM x"); },
    };
    for (const auto& c : cases) {
        for (const auto& run : runs) {
            // The reset comes first because it would also wipe the failure set up in the lines
            // after it.
            FakeClient() = {};
            FakeClient().QueryResult = 1;
            FakeClient().Errno = c.Errno;
            FakeClient().Error = c.Error;
            TLogCapture log;
            try {
                run();
                ADD_FAILURE() << "no error for " << c.Message;
            } catch (const EDsSQLException& e) {
                EXPECT_EQ(e.GetErrorCode(), c.Code);
                EXPECT_EQ(e.Message(), c.Message);
            }
            // The failure is logged once, with the SQL as its message, whichever method sent it.
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].ErrorCode, c.Code);
            EXPECT_EQ(log.Entries()[0].Message, "SELECT * FROM x");
        }
    }
    // No failed run may leave behind a count that looks like a result.
    EXPECT_EQ(statement->GetUpdateCount(), -1);
}
