// The MySQL connection against the client double: what it sends to the
// client for its properties, transactions and failures.
#include <gtest/gtest.h>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/mysql/DsDbcMySql.h"
#include "dbc/mysql/DsDbcMySqlUtils.h"
#include "dbc/mysql/LogCapture.h"
#include "dbc/mysql/MySqlClientDouble.h"

namespace {

constexpr int OptConnectTimeout = 0;
constexpr int OptCompress = 1;
constexpr int InitCommand = 3;
// A bit in the connect flags, combined with others by OR. The tables below expect it unless
// dbless=true is given.
constexpr unsigned long ConnectWithDb = 8;

// Each test gets a fresh plain driver, while the client double behind it is one shared object
// reached through FakeClient(). Tests set its answers, act on a connection, then read what it
// recorded.
class MySqlConnectionDouble : public ::testing::Test {
protected:
    void SetUp() override {
        // The double outlives a single test, so queries, options and error settings from the one
        // before must be cleared here.
        FakeClient() = {};
        PlainDriver = std::make_shared<TMySQLPlainDriverDouble>();
        PlainDriver->Initialize();
    }

    // A connection for the URL the way the driver makes one, on the double.
    std::shared_ptr<TDsMySQLConnection> Connect(const std::string& Url,
                                                const TStrings* Info = nullptr) {
        // The URL and the optional Info are split into these parts first, and what is left over
        // travels in properties. The connection opens while it is being constructed, so a failing
        // connect throws out of this helper, and client answers have to be set before calling it.
        std::string host, database, user, password;
        int32_t port = 0;
        TStringList properties;
        ResolveDatabaseUrl(Url, Info, host, port, database, user, password, properties);
        return std::make_shared<TDsMySQLConnection>(Driver, Url, PlainDriver, host, port,
                                                    database, user, password, &properties);
    }

    IDsDriverPtr Driver = std::make_shared<TDsMySQLDriver>();
    std::shared_ptr<TMySQLPlainDriverDouble> PlainDriver;
};

}  // namespace

TEST_F(MySqlConnectionDouble, ConnectsWithTheUrlParts) {
    TLogCapture log;
    // The user and password come from the UID and PWD pairs after the question mark, which are
    // separated by semicolons.
    auto connection = Connect("qdbc:mysql-4.1://server/quorvdb?UID=ana;PWD=secret");
    EXPECT_FALSE(connection->IsClosed());
    const auto& c = FakeClient();
    EXPECT_EQ(c.Host, "server");
    EXPECT_EQ(c.Port, 3306u);  // no port in the URL
    EXPECT_EQ(c.Db, "quorvdb");
    EXPECT_EQ(c.User, "ana");
    EXPECT_EQ(c.Password, "secret");
    EXPECT_TRUE(log.Contains("CONNECT TO \"quorvdb\" AS USER \"ana\""));
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().Category, lcConnect);
    // The protocol is the part of the URL between "qdbc:" and "://", version suffix included.
    EXPECT_EQ(log.Entries().back().Protocol, "mysql-4.1");
}

TEST_F(MySqlConnectionDouble, OptionsAndConnectFlagsFollowTheProperties) {
    struct TCase {
        std::string Pairs;
        std::vector<TFakeMySqlClient::TOption> Options;
        unsigned long Flags;
    };
    // A timeout is sent even when none is given, as 0, and text that is no number also gives 0; -1
    // leaves the option out, which is why the last two rows use it to isolate their own option.
    // Flags add up: the sixth row is 8 + 2 + 131072 + 2147483648 = 2147614730, and there "yes"
    // counts as true just like "true". With dbless=true the 8 is missing, so CLIENT_FOUND_ROWS
    // alone gives 2.
    const TCase cases[] = {
        {"", {{OptConnectTimeout, true, 0, ""}}, ConnectWithDb},
        {"compress=true;timeout=5;dbless=true",
         {{OptCompress, false, 0, ""}, {OptConnectTimeout, true, 5, ""}},
         0},
        {"compress=false;timeout=abc", {{OptConnectTimeout, true, 0, ""}}, ConnectWithDb},
        {"timeout=-1", {}, ConnectWithDb},
        {"dbless=true;CLIENT_FOUND_ROWS=true", {{OptConnectTimeout, true, 0, ""}}, 2},
        {"CLIENT_FOUND_ROWS=true;CLIENT_MULTI_RESULTS=yes;CLIENT_REMEMBER_OPTIONS=true",
         {{OptConnectTimeout, true, 0, ""}},
         ConnectWithDb | 2 | (1ul << 17) | (1ul << 31)},
        // A numeric option given as text reaches the client as the integer.
        {"timeout=-1;MYSQL_OPT_CONNECT_TIMEOUT=7", {{OptConnectTimeout, true, 7, ""}},
         ConnectWithDb},
        {"timeout=-1;MYSQL_INIT_COMMAND=SET @a=1", {{InitCommand, true, 0, "SET @a=1"}},
         ConnectWithDb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pairs);
        // Without this reset the options of earlier rows would still be in the shared double.
        FakeClient() = {};
        auto connection = Connect("qdbc:mysql-4.1://h:3307/db?" + c.Pairs);
        const auto& sent = FakeClient();
        EXPECT_EQ(sent.Port, 3307u);
        EXPECT_EQ(sent.Flags, c.Flags);
        // The sizes must agree before the loop indexes both lists; the comparison is also by
        // position, so compression has to be sent ahead of the timeout.
        ASSERT_EQ(sent.Options.size(), c.Options.size());
        for (size_t i = 0; i < c.Options.size(); ++i) {
            EXPECT_EQ(sent.Options[i].Code, c.Options[i].Code) << i;
            EXPECT_EQ(sent.Options[i].HasArgument, c.Options[i].HasArgument) << i;
            EXPECT_EQ(sent.Options[i].Number, c.Options[i].Number) << i;
            EXPECT_EQ(sent.Options[i].Text, c.Options[i].Text) << i;
        }
    }
}

TEST_F(MySqlConnectionDouble, SslParametersAreSetBeforeConnecting) {
    TLogCapture log;
    auto connection = Connect("qdbc:mysql-4.1://h/db?MYSQL_SSL=true;MYSQL_SSL_CA=/ca.pem");
    // All five arguments are passed even if just one is configured. The certificate path is the
    // third, and those not given show up as "(null)".
    EXPECT_EQ(FakeClient().SslArguments,
              (std::vector<std::string>{"(null)", "(null)", "/ca.pem", "(null)", "(null)"}));
    EXPECT_TRUE(log.Contains("SSL options set"));
}

TEST_F(MySqlConnectionDouble, CodepageIsTrimmedAndSentAfterConnecting) {
    auto connection = Connect("qdbc:mysql-4.1://h/db?codepage= latin1 ");
    // Comparing the whole list also proves that connecting sends no other query.
    EXPECT_EQ(FakeClient().Queries, std::vector<std::string>{"SET CHARACTER SET latin1"});
}

TEST_F(MySqlConnectionDouble, FailedConnectWithoutErrorNumber) {
    // Errno stays 0 here, so the exception carries the driver's own message with code -1, while
    // the log entry says "Unknown error".
    FakeClient().RealConnectFails = true;
    TLogCapture log;
    try {
        Connect("qdbc:mysql-4.1://h/db");
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.Message(), SCanNotConnectToServer);
        EXPECT_EQ(e.GetErrorCode(), -1);
    }
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().Error, "Unknown error");
    EXPECT_EQ(FakeClient().Count("close"), 1);  // the handle is released
}

TEST_F(MySqlConnectionDouble, FailedConnectWithTheServersError) {
    auto& fake = FakeClient();
    fake.RealConnectFails = true;
    fake.Errno = 2005;
    // The blanks around the text check that it is trimmed before the prefix is put in front.
    fake.Error = " Unknown server host 'h' ";
    TLogCapture log;
    try {
        Connect("qdbc:mysql-4.1://h/db");
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.Message(), "SQL Error: Unknown server host 'h'");
        EXPECT_EQ(e.GetErrorCode(), 2005);
    }
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].ErrorCode, 2005);
    // The URL names no user, so the quotes around it stay empty.
    EXPECT_EQ(log.Entries()[0].Message, "CONNECT TO \"db\" AS USER \"\"");
}

TEST_F(MySqlConnectionDouble, AFailedOpenReleasesTheHandleAndCanBeRetried) {
    // The first open succeeds because the double accepts any character set until told otherwise.
    // The failure is set up only after Close, so that it hits the second open.
    auto connection = Connect("qdbc:mysql-4.1://h/db?codepage=nonsense");
    connection->Close();
    auto& fake = FakeClient();
    // This also clears the close count, so the single close expected below belongs to the failed
    // open and not to the Close above.
    fake = {};
    fake.QueryResult = 1;
    fake.Errno = 1115;
    fake.Error = "Unknown character set: 'nonsense'";
    try {
        connection->Open();
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1115);
    }
    // The connect itself worked and only the query after it failed, so the handle already existed.
    // It must be closed and dropped, or the object would look open and the next Open could not
    // start afresh.
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_EQ(connection->GetConnectionHandle(), nullptr);
    EXPECT_EQ(fake.Count("close"), 1);
    EXPECT_EQ(connection->PingServer(), -1);

    // Clearing the double removes the failing query result, and the same connection object then
    // opens normally.
    fake = {};
    connection->Open();
    EXPECT_FALSE(connection->IsClosed());
    EXPECT_NE(connection->GetConnectionHandle(), nullptr);
}

TEST_F(MySqlConnectionDouble, CommitAndRollbackFollowTheAutoCommitMode) {
    TLogCapture log;
    auto connection = Connect("qdbc:mysql-4.1://h/db");
    auto& fake = FakeClient();
    // In auto-commit mode, the initial state, both calls return without reaching the client.
    connection->Commit();
    connection->Rollback();
    EXPECT_EQ(fake.Count("commit") + fake.Count("rollback"), 0);

    // With auto-commit off the transaction ends on the server, whatever the
    // isolation level (tiNone here).
    connection->SetAutoCommit(false);
    EXPECT_EQ(fake.Count("autocommit 0"), 1);
    EXPECT_TRUE(log.Contains("Native SetAutoCommit Falsecall"));
    connection->Commit();
    connection->Rollback();
    EXPECT_EQ(fake.Count("commit"), 1);
    EXPECT_EQ(fake.Count("rollback"), 1);
    EXPECT_TRUE(log.Contains("Native Commit call"));
    EXPECT_TRUE(log.Contains("Native Rollback call"));

    connection->SetAutoCommit(false);  // unchanged: nothing sent
    EXPECT_EQ(fake.Count("autocommit 0"), 1);

    connection->Close();
    // Once closed there is no handle to commit on, so the call does nothing and the count stays at
    // 1.
    connection->Commit();
    EXPECT_EQ(fake.Count("commit"), 1);
}

TEST_F(MySqlConnectionDouble, StoredSettingsAreAppliedWhenReopened) {
    auto connection = Connect("qdbc:mysql-4.1://h/db");
    connection->Close();
    // While closed, both setters just store their values; nothing can be sent until Open.
    connection->SetAutoCommit(false);
    connection->SetTransactionIsolation(tiSerializable);
    auto& fake = FakeClient();
    // The reset drops what the first connect recorded, leaving just the traffic of the reopening.
    fake = {};
    connection->Open();
    EXPECT_EQ(fake.Queries,
              std::vector<std::string>{"SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE"});
    EXPECT_EQ(fake.Count("autocommit 0"), 1);

    fake.Queries.clear();
    // On an open connection, going back to tiNone sends READ UNCOMMITTED rather than nothing,
    // since the session would otherwise stay at SERIALIZABLE.
    connection->SetTransactionIsolation(tiNone);
    EXPECT_EQ(fake.Queries, std::vector<std::string>{
                                "SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"});
}

TEST_F(MySqlConnectionDouble, IsolationStatements) {
    auto connection = Connect("qdbc:mysql-4.1://h/db");
    auto& fake = FakeClient();
    // The order matters: each level differs from the one before it, so a statement is due, until
    // the last pair repeats tiReadUncommitted and must stay silent.
    const std::pair<TDsTransactIsolationLevel, const char*> cases[] = {
        {tiReadCommitted, "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"},
        {tiRepeatableRead, "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"},
        {tiSerializable, "SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE"},
        {tiReadUncommitted, "SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"},
        {tiReadUncommitted, nullptr},  // unchanged: nothing sent
    };
    for (const auto& [level, statement] : cases) {
        // Cleared at each step so that the comparison sees the statement of this level alone.
        fake.Queries.clear();
        connection->SetTransactionIsolation(level);
        EXPECT_EQ(connection->GetTransactionIsolation(), level);
        if (statement)
            EXPECT_EQ(fake.Queries, std::vector<std::string>{statement});
        else
            EXPECT_TRUE(fake.Queries.empty());
    }
}

TEST_F(MySqlConnectionDouble, PingAndCloseAndDestruction) {
    TLogCapture log;
    auto connection = Connect("qdbc:mysql-4.1://h/quorvdb");
    auto& fake = FakeClient();
    fake.PingResult = 0;
    EXPECT_EQ(connection->PingServer(), 0);
    connection->Close();
    EXPECT_EQ(connection->PingServer(), -1);
    EXPECT_EQ(fake.Count("ping"), 1);  // a closed connection does not call the client
    EXPECT_THROW(connection->GetHostVersion(), EDsSQLException);  // no handle to ask
    EXPECT_TRUE(log.Contains("DISCONNECT FROM \"quorvdb\""));
    connection->Close();  // already closed: nothing more
    EXPECT_EQ(fake.Count("close"), 1);

    connection->Open();
    // This drops the last reference, so the destructor runs at once. The total of 2 is one close
    // from the explicit Close and one from here; the repeated Close added none.
    connection.reset();  // destroying an open connection closes it
    EXPECT_EQ(fake.Count("close"), 2);
}

TEST_F(MySqlConnectionDouble, FailedNativeCallsRaiseTheServersError) {
    auto connection = Connect("qdbc:mysql-4.1://h/db");
    auto& fake = FakeClient();
    // A nonzero result makes the double refuse the transaction calls, and the error is then read
    // from Errno and Error. It is set after connecting so that the open itself is not affected.
    fake.TransactionResult = 1;
    fake.Errno = 1180;
    fake.Error = "Got error during COMMIT";
    EXPECT_THROW(connection->SetAutoCommit(false), EDsSQLException);
    EXPECT_TRUE(connection->GetAutoCommit());  // the mode is kept when the client refused it
}

TEST_F(MySqlConnectionDouble, CheckMySQLErrorRaisesOrStaysSilent) {
    auto connection = Connect("qdbc:mysql-4.1://h/db");
    auto& fake = FakeClient();
    PMYSQL handle = connection->GetConnectionHandle();
    // The check asks the client for its current error, and with neither code nor text set it
    // returns quietly.
    EXPECT_NO_THROW(CheckMySQLError(PlainDriver, handle, lcExecute, "nothing wrong"));

    fake.Errno = 1062;
    fake.Error = "Duplicate entry";
    TLogCapture log;
    try {
        CheckMySQLError(PlainDriver, handle, lcExecute, "INSERT ...");
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1062);
        EXPECT_EQ(e.Message(), "SQL Error: Duplicate entry");
    }
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].Message, "INSERT ...");
    EXPECT_EQ(log.Entries()[0].Category, lcExecute);

    log.Clear();
    // Silent mode stays on until it is left, so the two calls must be paired. While it is on, the
    // same error raises a different exception type and writes nothing to the log.
    EnterSilentMySQLError();
    try {
        CheckMySQLError(PlainDriver, handle, lcExecute, "INSERT ...");
        // ADD_FAILURE records the failure and carries on, whereas FAIL would return from the test
        // and leave silent mode switched on for the tests that follow.
        ADD_FAILURE() << "no error";
    } catch (const EDsMySQLSilentException& e) {
        EXPECT_EQ(e.Message(), "SQL Error: Duplicate entry");
    }
    LeaveSilentMySQLError();
    EXPECT_TRUE(log.Entries().empty());

    // A code without a message, or a message without a code, is no error.
    fake.Error = "";
    EXPECT_NO_THROW(CheckMySQLError(PlainDriver, handle, lcExecute, "x"));
    fake.Errno = 0;
    fake.Error = "text";
    EXPECT_NO_THROW(CheckMySQLError(PlainDriver, handle, lcExecute, "x"));
}

TEST_F(MySqlConnectionDouble, TransactionWrappersAreTrueWhenTheClientReturnsZero) {
    PMYSQL handle = FakeMySqlApi::Handle();
    // The C client reports success as 0, and the wrappers turn that into true. Both answers are
    // tried so that a wrapper that ignores the result would be caught.
    for (MySqlClient::my_bool answer : {0, 1}) {
        FakeClient().TransactionResult = answer;
        EXPECT_EQ(PlainDriver->Autocommit(handle, true), answer == 0);
        EXPECT_EQ(PlainDriver->Commit(handle), answer == 0);
        EXPECT_EQ(PlainDriver->Rollback(handle), answer == 0);
    }
}

TEST_F(MySqlConnectionDouble, UnboundEntryPointsRaiseNamingThem) {
    auto connection = Connect("qdbc:mysql-4.1://h/db");
    PMYSQL handle = connection->GetConnectionHandle();
    try {
        // The double supplies no function for this entry point. The call must raise an exception
        // that names the missing client function instead of jumping through an empty pointer.
        PlainDriver->CreateDb(handle, "x");
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        EXPECT_NE(e.Message().find("mysql_create_db"), std::string::npos) << e.Message();
    }
    EXPECT_THROW(PlainDriver->GetHostInfo(handle), EDsSQLException);
}
