// The DB-Library connection on the stand-in libraries: the commands it sends
// at login and for transactions, per protocol and isolation level, and what
// they do to the data.
#include "DBLibStandinSupport.h"
#include "dbc/DsMessages.h"
#include "support/ChildProcess.h"

namespace {

class DBLibConnection : public DBLibTest {};
QV_DBLIB_PROTOCOLS(DBLibConnection);

TEST_P(DBLibConnection, OpeningLogsInSelectsTheDatabaseAndSetsTheOptions) {
    Connect();
    // Messages() filters by category, so this proves the order among connect events, not their
    // order relative to the execute events below.
    EXPECT_EQ(Log->Messages(lcConnect),
              (std::vector<std::string>{"CONNECT TO \"localhost\" AS USER \"sa\"",
                                        "USE " + Database, "set textlimit=2147483647"}));
    // Both options travel in one batch and so make one log entry; only the isolation command
    // differs by protocol, a name for mssql and a number for sybase.
    EXPECT_EQ(Log->Messages(lcExecute),
              (std::vector<std::string>{
                  "set textsize 2147483647 set quoted_identifier on",
                  std::string("SET TRANSACTION ISOLATION LEVEL ") + (MSSql() ? "READ COMMITTED" : "1")}));
    EXPECT_EQ(Connection->GetCatalog(), Database);
}

TEST_P(DBLibConnection, IsolationAndAutoCommitSendTheirCommands) {
    // tiReadCommitted, the level set at login, stands last: each step then changes the level (1,
    // 0, 2, 3, 1 in sybase numbers), and so does the switch to serializable further down.
    struct Case {
        TDsTransactIsolationLevel level;
        const char* mssql;
        const char* sybase;
    } cases[] = {{tiReadUncommitted, "READ UNCOMMITTED", "0"},
                 {tiRepeatableRead, "REPEATABLE READ", "2"},
                 {tiSerializable, "SERIALIZABLE", "3"},
                 {tiReadCommitted, "READ COMMITTED", "1"}};
    Connect();
    for (const Case& c : cases) {
        Log->Events.clear();
        Connection->SetTransactionIsolation(c.level);
        EXPECT_EQ(Log->Messages(lcExecute),
                  std::vector<std::string>{std::string("SET TRANSACTION ISOLATION LEVEL ") +
                                           (MSSql() ? c.mssql : c.sybase)});
    }
    Log->Events.clear();
    Connection->SetAutoCommit(false);
    EXPECT_EQ(Log->Messages(lcExecute), std::vector<std::string>{"begin transaction"});
    Log->Events.clear();
    Connection->SetTransactionIsolation(tiSerializable);
    // With auto-commit off, a level change commits the open transaction, sets the level and begins
    // a new one, so pending work is kept, not rolled back.
    EXPECT_EQ(Log->Messages(lcExecute),
              (std::vector<std::string>{"commit",
                                        std::string("SET TRANSACTION ISOLATION LEVEL ") +
                                            (MSSql() ? "SERIALIZABLE" : "3"),
                                        "begin transaction"}));
    Log->Events.clear();
    Connection->SetAutoCommit(true);
    // Switching auto-commit back on ends the open transaction without beginning another.
    EXPECT_EQ(Log->Messages(lcExecute), std::vector<std::string>{"commit"});
}

TEST_P(DBLibConnection, TransactionsCommitAndRollBackOnTheServer) {
    Connect();
    Run("create table marks (id integer primary key, grade int)");
    Connection->SetTransactionIsolation(tiReadCommitted);
    Connection->SetAutoCommit(false);
    Run("insert into marks (grade) values (5)");
    Connection->Rollback();
    EXPECT_TRUE(Column("select grade from marks").empty());
    Run("insert into marks (grade) values (7)");
    Connection->Commit();
    Run("insert into marks (grade) values (9)");
    Connection->Close();  // rolls back what was not committed

    Connect();
    // Of the three grades only 7 survives: 5 was rolled back and 9 was still uncommitted at
    // Close().
    EXPECT_EQ(Column("select grade from marks"), std::vector<std::string>{"7"});
    EXPECT_THROW(
        {
            try {
                // The connection was just opened and auto-commit was not switched off on it, so an
                // explicit commit is refused.
                Connection->Commit();
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), SCannotUseCommit);
                // Rethrown so that EXPECT_THROW still sees the exception after its message was
                // checked.
                throw;
            }
        },
        Exception);
}

TEST_P(DBLibConnection, TextValuesArriveWholeBeyondTheLibraryDefaultLimit) {
    // The stand-in cuts text at 4096 bytes unless the text limit option of
    // its own numbering was set.
    Connect();
    Run("create table notes (body text)");
    // 5000 characters exceed the 4096 limit, so a cut value would come back 904 characters short
    // and fail the comparison.
    const std::string body(5000, 'x');
    Run("insert into notes values ('" + body + "')");
    EXPECT_EQ(Column("select body from notes"), std::vector<std::string>{body});
}

TEST_P(DBLibConnection, ServerErrorsRaiseWithTheServerCodeAndAreLogged) {
    Connect();
    try {
        Run("select * from missing_table");
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        // The server's own error number must come through as the exception's code.
        EXPECT_EQ(e.GetErrorCode(), 208);
        EXPECT_NE(std::string(e.what()).find("no such table"), std::string::npos) << e.what();
    }
    bool logged = false;
    // Messages() leaves out entries that carry an error, so the events are searched directly.
    for (const auto& event : Log->Events) logged |= event.Category == lcExecute && !event.Error.empty();
    EXPECT_TRUE(logged);
    // The connection goes on.
    EXPECT_EQ(Column("select 1 + 1"), std::vector<std::string>{"2"});
}

TEST_P(DBLibConnection, ADeadConnectionIsReopenedOnlyForMSSql) {
    Connect();
    Run("create table t (a int)");
    if (MSSql()) {
        Run("shutdown");
        // A count of 0 instead of an error shows that the new session is in the same database,
        // where t exists and is empty.
        EXPECT_EQ(Column("select count(*) from t"), std::vector<std::string>{"0"});
    } else {
        // The count after the batch already meets the dead connection.
        EXPECT_THROW(Run("shutdown"), EDsSQLException);
        // A second failure shows that the first one did not trigger a reconnect.
        EXPECT_THROW(Column("select count(*) from t"), EDsSQLException);
    }
}

TEST_P(DBLibConnection, TheCatalogIsTheDatabaseInUse) {
    Connect();
    std::ofstream(StandinDataFolder() / "localhost" / (Database + "b.db")).close();
    Log->Events.clear();
    // An empty name is ignored: nothing is sent or logged.
    Connection->SetCatalog("");
    EXPECT_TRUE(Log->Events.empty());
    Connection->SetCatalog(Database + "b");
    EXPECT_EQ(Connection->GetCatalog(), Database + "b");
    EXPECT_EQ(Log->Messages(lcOther), std::vector<std::string>{"SET CATALOG " + Database + "b"});
}

TEST_P(DBLibConnection, ARefusedLoginRaisesAndLeavesTheConnectionClosed) {
    // The database exists here but the URL carries no user; the second URL names a user but a
    // database with no file.
    Connection = DriverManager()->GetConnection("qdbc:" + Protocol() + "://localhost/" + Database);
    EXPECT_THROW(Connection->Open(), EDsSQLException);
    EXPECT_TRUE(Connection->IsClosed());
    Connection = DriverManager()->GetConnection("qdbc:" + Protocol() + "://localhost/nodb?username=sa");
    EXPECT_THROW(Connection->Open(), EDsSQLException);
    EXPECT_TRUE(Connection->IsClosed());
}

// A library that refuses the connection without reporting why.
class TSilentRefusal : public TDsDBLibSybaseASE125PlainDriver {
public:
    // No handler is called, so the null result is the only sign of failure that Open() gets.
    PDBPROCESS dbOpen(PLOGINREC, const char*) override { return nullptr; }
};

TEST(DBLibConnectionRefusal, ARefusalWithoutAReportIsStillAConnectError) {
    StandinDataFolder();
    auto plain = std::make_shared<TDsDBLibSybaseASE125PlainDriver>();
    plain->Initialize();
    TStringList info;
    // Built directly instead of through the driver manager, so that the overriding plain driver
    // can be passed in.
    auto connection = std::make_shared<TDsDBLibConnection>(
        RegisterDBLibDriver(), "qdbc:sybase://localhost/master", std::make_shared<TSilentRefusal>(),
        "localhost", 0, "master", "sa", "x", &info);
    EXPECT_THROW(connection->Open(), EDsSQLException);
    EXPECT_TRUE(connection->IsClosed());
}

// A library that tells a result of more columns than the protocol counts.
class TLyingColumnCount : public TDsDBLibSybaseASE125PlainDriver {
public:
    int dbNumCols(PDBPROCESS dbProc) override {
        // A count of 0 is passed on unchanged, so commands without a result set, such as those
        // sent at login, still work; only real results claim 2147483647 columns.
        return TDsDBLibSybaseASE125PlainDriver::dbNumCols(dbProc) > 0 ? INT32_MAX : 0;
    }
};

// A count of columns beyond the 16 bits the protocol counts them in is no
// answer of a server: the result is refused at once, where room for every
// column told was made and each was asked for in turn, so that the query
// took the program's memory or never ended.
TEST(DBLibColumnCount, ACountBeyondTheProtocolIsRefused) {
    StandinDataFolder();
    std::ofstream(StandinDataFolder() / "localhost" / "lyingcount.db").close();
    // Run in a child process so that exhausted memory or an endless loop fails this test without
    // taking the test program down.
    const int code = childprocess::Run(
        [] {
            auto plain = std::make_shared<TLyingColumnCount>();
            plain->Initialize();
            TStringList info;
            auto connection = std::make_shared<TDsDBLibConnection>(
                RegisterDBLibDriver(), "qdbc:sybase://localhost/lyingcount", plain, "localhost", 0, "lyingcount",
                "sa", "secret", &info);
            connection->Open();
            try {
                connection->CreateStatement()->ExecuteQuery("select 1");
            } catch (const EDsSQLException& e) {
                // Exit codes tell the outcomes apart: 0 for the expected message, 1 for another
                // one, 2 when the query raised nothing.
                return std::string(e.what()) == SCanNotRetrieveResultSetData ? 0 : 1;
            }
            return 2;
        },
        60, size_t{1} << 30);
    EXPECT_EQ(code, 0);
}

TEST(DBLibConnectionLogin, WindowsAuthenticationSetsNoUser) {
    StandinDataFolder();
    RegisterDBLibDriver();
    std::ofstream(StandinDataFolder() / "localhost" / "ntauth.db").close();
    auto log = std::make_shared<TLogRecorder>();
    DriverManager()->AddLoggingListener(log);
    // The URL names no user, and its timeout is not a number; Open() must succeed all the same.
    IDsConnectionPtr connection =
        DriverManager()->GetConnection("qdbc:mssql://localhost/ntauth?NTAuth=true;timeout=soon");
    connection->Open();
    DriverManager()->RemoveLoggingListener(log);
    // Asserted, not just expected, because the next check reads element 0.
    ASSERT_FALSE(log->Messages(lcConnect).empty());
    EXPECT_EQ(log->Messages(lcConnect)[0],
              "CONNECT TO \"localhost\" USING WINDOWS AUTHENTICATION");
}

}  // namespace
