// The MySQL driver and connection against the private MariaDB server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/mysql/DsDbcMySql.h"
#include "dbc/mysql/DsDbcMySqlUtils.h"
#include "dbc/mysql/LogCapture.h"
#include "support/TestServer.h"

namespace {

// Made before main, so destroyed after every static the driver makes on the
// way (its loaders, the driver, the driver manager).
IDsConnectionPtr ConnectionLeftAtExit;

// Each test opens its own connections with Connect, as the fixture keeps none. Execute and
// QueryValue go through the client binding and not the statement classes, so a test can ask the
// server itself what the driver's calls did to the session.
class MySqlServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DsRegisterDrivers(); }

    // A connection as root with the extra URL pairs.
    static IDsMySQLConnectionPtr Connect(const std::string& Pairs = "",
                                         const std::string& Protocol = "mysql-4.1") {
        const auto& server = TestServer();
        std::string url = server.UrlFor(Protocol);
        // Pairs are joined by ";" as in "compress=true;timeout=5"; with none the URL gets no "?".
        if (!Pairs.empty()) url += "?" + Pairs;
        auto connection = DriverManager()->GetConnectionWithLogin(url, server.User, server.Password);
        // The cast gives null for a connection of another class; only the first test checks for
        // that, the others use the pointer at once.
        return std::dynamic_pointer_cast<IDsMySQLConnection>(connection);
    }

    // Runs SQL through the client binding of the connection.
    static void Execute(const IDsMySQLConnectionPtr& Connection, const std::string& SQL) {
        auto plain = Connection->GetPlainDriver();
        // Asked for on each call and not kept, because tests close and open a connection between
        // calls.
        PMYSQL handle = Connection->GetConnectionHandle();
        if (plain->Query(handle, SQL.c_str()) != 0) CheckMySQLError(plain, handle, lcExecute, SQL);
    }

    // The first row's value in Column of a query ("NULL" for a null value).
    static std::string QueryValue(const IDsMySQLConnectionPtr& Connection, const std::string& SQL,
                                  int Column = 0) {
        Execute(Connection, SQL);
        auto plain = Connection->GetPlainDriver();
        // Storing takes all the rows to the client, which leaves the connection ready for the next
        // command. A statement that returns no rows gives null here.
        PMYSQL_RES result = plain->StoreResult(Connection->GetConnectionHandle());
        if (!result) throw std::runtime_error("no result for " + SQL);
        PMYSQL_ROW row = plain->FetchRow(result);
        // A query with no row and a null value both give "NULL". The text is copied before
        // FreeResult, since the row's memory belongs to the result.
        std::string value = row && plain->RowValue(row, Column) ? plain->RowValue(row, Column) : "NULL";
        plain->FreeResult(result);
        return value;
    }
};

}  // namespace

TEST_F(MySqlServer, ConnectsThroughTheDriverManagerAndPings) {
    auto connection = Connect();
    ASSERT_NE(connection, nullptr);
    EXPECT_FALSE(connection->IsClosed());
    // The port shows that the session is on the private server and not on another one of the
    // machine.
    EXPECT_EQ(QueryValue(connection, "SELECT @@port"), std::to_string(TestServer().Port));
    EXPECT_EQ(QueryValue(connection, "SELECT DATABASE()"), "quorvdb");
    EXPECT_EQ(QueryValue(connection, "SELECT @@character_set_client"), "utf8mb4");
    EXPECT_EQ(connection->PingServer(), 0);
    connection->Close();
    EXPECT_TRUE(connection->IsClosed());
    // A ping on a closed connection returns -1 and does not raise; Open then revives the same
    // object.
    EXPECT_EQ(connection->PingServer(), -1);
    connection->Open();
    EXPECT_EQ(connection->PingServer(), 0);
}

// An answer of the server a moment ago stands for a ping; anything that
// leaves the link in doubt does not: a failed command, a session the server
// ended, a closed connection, an answer grown old.
TEST_F(MySqlServer, AnAnswerJustNowStandsForAPingUntilTheLinkIsInDoubt) {
    auto connection = Connect();
    const IDsStatementPtr statement = connection->CreateStatement();
    statement->ExecuteQuery("SELECT 1")->Close();
    EXPECT_TRUE(connection->AnsweredJustNow());

    // The server did answer here, but with an error, and that is enough to drop the mark until a
    // ping succeeds.
    EXPECT_THROW(statement->ExecuteQuery("SELECT * FROM quorvdb.NO_SUCH_TABLE"), EDsSQLException);
    EXPECT_FALSE(connection->AnsweredJustNow());
    EXPECT_EQ(connection->PingServer(), 0);
    EXPECT_TRUE(connection->AnsweredJustNow());

    const std::string id = QueryValue(connection, "SELECT CONNECTION_ID()");
    // A fresh answer just before the KILL, so that the mark is surely set when the session ends.
    statement->ExecuteQuery("SELECT 2")->Close();
    ASSERT_TRUE(connection->AnsweredJustNow());
    Execute(Connect(), "KILL " + id);
    // Nothing was sent on this connection since the mark was seen set, so the end of the session
    // must be noticed without a command.
    EXPECT_FALSE(connection->AnsweredJustNow());
    EXPECT_NE(connection->PingServer(), 0);
    EXPECT_FALSE(connection->AnsweredJustNow());

    connection->Close();
    EXPECT_FALSE(connection->AnsweredJustNow());
    connection->Open();
    EXPECT_TRUE(connection->AnsweredJustNow());
    // The pause outlasts the time an answer counts for. The link itself is still up, as the ping
    // after it shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_FALSE(connection->AnsweredJustNow());
    EXPECT_EQ(connection->PingServer(), 0);
    EXPECT_TRUE(connection->AnsweredJustNow());
}

TEST_F(MySqlServer, EveryClientProtocolConnects) {
    for (const char* protocol : {"mysql", "mysql-5", "mysql-4.1"}) {
        auto connection = Connect("", protocol);
        // "mysql" reports itself as "mysql-5"; the other two report the name they were asked by.
        EXPECT_EQ(connection->GetPlainDriver()->GetProtocol(),
                  std::string(protocol) == "mysql" ? "mysql-5" : protocol);
        EXPECT_EQ(QueryValue(connection, "SELECT 1 + 1"), "2") << protocol;
    }
}

TEST_F(MySqlServer, WrongPasswordRaisesTheServersError) {
    TLogCapture log;
    try {
        // Not through Connect, which would log in with the right password.
        DriverManager()->GetConnectionWithLogin(TestServer().Url, "root", "wrong");
        FAIL() << "connected with a wrong password";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1045);
        EXPECT_EQ(e.Message().rfind("SQL Error: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("Access denied"), std::string::npos) << e.Message();
    }
    // Asserted, because the lines below index the first entry.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].Category, lcConnect);
    EXPECT_EQ(log.Entries()[0].ErrorCode, 1045);
    EXPECT_EQ(log.Entries()[0].Message, "CONNECT TO \"quorvdb\" AS USER \"root\"");
}

TEST_F(MySqlServer, LogsConnectingAndSettingsAndAppliesThem) {
    TLogCapture log;
    auto connection = Connect("codepage=latin1");
    const auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "CONNECT TO \"quorvdb\" AS USER \"root\"");
    EXPECT_EQ(messages[1], "SET CHARACTER SET latin1");
    EXPECT_EQ(QueryValue(connection, "SELECT @@character_set_client"), "latin1");

    log.Clear();
    connection->SetAutoCommit(false);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Native SetAutoCommit Falsecall"});
    EXPECT_EQ(QueryValue(connection, "SELECT @@autocommit"), "0");

    // Closed and opened again, the connection is still in manual-commit mode.
    connection->Close();
    EXPECT_TRUE(log.Contains("DISCONNECT FROM \"quorvdb\""));
    connection->Open();
    // The server starts a session with auto-commit on by default, so 0 means that Open has set the
    // mode again.
    EXPECT_EQ(QueryValue(connection, "SELECT @@autocommit"), "0");
}

TEST_F(MySqlServer, IsolationLevelsReachTheServer) {
    auto connection = Connect();
    // tiNone comes last because a new connection already has it: only after another level is
    // setting it a change. It reaches the server as READ-UNCOMMITTED.
    const std::pair<TDsTransactIsolationLevel, const char*> cases[] = {
        {tiSerializable, "SERIALIZABLE"},
        {tiReadCommitted, "READ-COMMITTED"},
        {tiRepeatableRead, "REPEATABLE-READ"},
        {tiNone, "READ-UNCOMMITTED"},
    };
    for (const auto& [level, name] : cases) {
        connection->SetTransactionIsolation(level);
        EXPECT_EQ(QueryValue(connection, "SELECT @@tx_isolation"), name);
    }
}

TEST_F(MySqlServer, CommitAndRollbackWorkWithoutAnIsolationLevel) {
    auto connection = Connect();
    Execute(connection, "DROP TABLE IF EXISTS qv_dbc_mysql_txn");
    // InnoDB, because a table of an engine without transactions would keep the row after Rollback.
    Execute(connection, "CREATE TABLE qv_dbc_mysql_txn (id INT) ENGINE=InnoDB");
    ASSERT_EQ(connection->GetTransactionIsolation(), tiNone);
    connection->SetAutoCommit(false);

    Execute(connection, "INSERT INTO qv_dbc_mysql_txn VALUES (1)");
    connection->Rollback();
    // A connection sees its own uncommitted rows, so 0 means the insert was undone and not merely
    // hidden.
    EXPECT_EQ(QueryValue(connection, "SELECT COUNT(*) FROM qv_dbc_mysql_txn"), "0");
    // A rollback followed by auto-commit on commits nothing.
    connection->SetAutoCommit(true);
    EXPECT_EQ(QueryValue(connection, "SELECT COUNT(*) FROM qv_dbc_mysql_txn"), "0");

    connection->SetAutoCommit(false);
    Execute(connection, "INSERT INTO qv_dbc_mysql_txn VALUES (2)");
    connection->Commit();
    // Counted by a second connection, so the row must be visible outside the session that wrote
    // it.
    auto other = Connect();
    EXPECT_EQ(QueryValue(other, "SELECT COUNT(*) FROM qv_dbc_mysql_txn"), "1");
    // The first connection has not touched the table since its Commit, so it holds no lock for
    // this DROP to wait on.
    Execute(other, "DROP TABLE qv_dbc_mysql_txn");
}

TEST_F(MySqlServer, EscapedTextsReadBackUnchanged) {
    auto connection = Connect();
    // The text with a zero byte gives its length, 3 + 1 + 4 = 8; without it the string would end
    // at "nul".
    const std::string texts[] = {"O'Brien\\", "a\"b", "line\nbreak\r\tend",
                                 std::string("nul\0byte", 8), "açaí Ü", "\\'; DROP TABLE x; --"};
    for (const auto& text : texts) {
        std::string hex;
        // Through unsigned char, as a negative char would print sign-extended: "ç" must give C3A7,
        // not FFFFFFC3FFFFFFA7.
        for (unsigned char ch : text) hex += Format("%.2X", ch);
        // HEX shows the bytes the server holds after reading the literal, so the zero byte and
        // line breaks compare as plain text.
        EXPECT_EQ(QueryValue(connection, "SELECT HEX('" + connection->EscapeString(text) + "')"),
                  hex)
            << text;
    }
    EXPECT_EQ(QueryValue(connection, "SELECT '" + connection->EscapeString("O'Brien\\") + "'"),
              "O'Brien\\");

    // Closed, the client escapes with its default character set.
    connection->Close();
    const std::string escaped = connection->EscapeString("O'Brien\\");
    connection->Open();
    EXPECT_EQ(QueryValue(connection, "SELECT '" + escaped + "'"), "O'Brien\\");
}

TEST_F(MySqlServer, VersionsComeFromTheServerAndTheClient) {
    auto connection = Connect();
    int major = 0, minor = 0, sub = 0;
    const std::string version = QueryValue(connection, "SELECT VERSION()");
    // The scan stops after the third number, so a suffix such as "-MariaDB" does no harm.
    ASSERT_EQ(std::sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &sub), 3) << version;
    // Three digits each for minor and sub: 10.6.12 gives 10006012.
    EXPECT_EQ(connection->GetHostVersion(), major * 1000000 + minor * 1000 + sub);
    EXPECT_GT(connection->GetClientVersion(), 0);
    EXPECT_EQ(connection->GetClientVersion(),
              DriverManager()->GetClientVersion(TestServer().Url));
}

TEST_F(MySqlServer, ConnectionPropertiesReachTheServer) {
    auto compressed = Connect("compress=true;timeout=5");
    // The answer's columns are the variable's name and its value, hence column 1.
    EXPECT_EQ(QueryValue(compressed, "SHOW SESSION STATUS LIKE 'Compression'", 1), "ON");
    auto plain = Connect();
    EXPECT_EQ(QueryValue(plain, "SHOW SESSION STATUS LIKE 'Compression'", 1), "OFF");

    // The value has spaces and an "=" of its own, and must arrive whole. A user variable belongs
    // to one session, so 42 shows that the command ran in this one.
    auto withInit = Connect("MYSQL_INIT_COMMAND=SET @qv_init = 42");
    EXPECT_EQ(QueryValue(withInit, "SELECT @qv_init"), "42");
}

TEST_F(MySqlServer, AServerErrorWhileOpeningLeavesTheConnectionClosed) {
    try {
        // The name is refused by the server when the character set is applied, after a login that
        // succeeded. The error leaves Connect, so the caller gets no connection.
        Connect("codepage=nonsense");
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1115);  // unknown character set
        EXPECT_EQ(e.Message().rfind("SQL Error: ", 0), 0u) << e.Message();
    }
}

TEST_F(MySqlServer, AConnectionLeftOpenAtExitClosesSafely) {
    // In this style the child process starts the test program anew, so its statics are made in
    // their usual order.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit destroys the statics while the connection is still open. A crash there would end
    // the child by a signal and not with code 0; a failed ping gives 1.
    EXPECT_EXIT(
        {
            ConnectionLeftAtExit = Connect();
            std::exit(ConnectionLeftAtExit->PingServer() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
