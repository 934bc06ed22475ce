// The SQLite driver and connection: protocols, opening files, the explicit
// transaction kept open under an isolation level, and what is logged.
#include <gtest/gtest.h>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ZeroByteLoginChecks.h"
#include "components/DsSqlUpdate.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"
#include "dbc/mysql/LogCapture.h"

namespace {

using SqLiteDriverTest = SqLiteFileTest;

TEST_F(SqLiteDriverTest, ServesItsThreeProtocols) {
    IDsDriverPtr driver = RegisterSqLiteDriver();
    EXPECT_EQ(driver->GetSupportedProtocols(),
              (TStringDynArray{"sqlite", "sqlite-2.8", "sqlite-3"}));
    EXPECT_EQ(DriverManager()->GetDriver(Url("sqlite-3")), driver);
    EXPECT_EQ(DriverManager()->GetDriver(Url("sqlite")), driver);
    EXPECT_EQ(DriverManager()->GetDriver(Url("sqlite-4")), nullptr);
    EXPECT_EQ(driver->GetMajorVersion(), 1);
    EXPECT_EQ(driver->GetMinorVersion(), 0);
}

TEST_F(SqLiteDriverTest, OlderProtocolsNeedTheUnpackagedLibrary) {
    for (const char* protocol : {"sqlite", "sqlite-2.8"}) {
        try {
            DriverManager()->GetConnection(Url(protocol));
            FAIL() << protocol;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "None of the dynamic libraries can be found: libsqlite.so.0");
        }
    }
}

TEST_F(SqLiteDriverTest, OpensTheDatabasePartAndIgnoresHostAndPort) {
    IDsConnectionPtr connection =
        DriverManager()->GetConnection("qdbc:sqlite-3://somehost:4321/" + File);
    EXPECT_FALSE(connection->IsClosed());
    connection->CreateStatement()->ExecuteUpdate("CREATE TABLE t (a)");
    connection->Close();
    EXPECT_TRUE(std::filesystem::exists(File));
}

// The connection component creates and opens the file at exactly the path
// given, whatever characters it holds; a "?" cut the path short.
TEST_F(SqLiteDriverTest, TheComponentOpensTheFileAtThePathAsGiven) {
    for (const std::string name : {"a?b.db", "a#b&c;d=e.db", "100%.db", "a%3Fb%25.db",
                                   "with space \xf0\x9f\x98\x80.db"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = Folder / name;
        TDsConnection component(nullptr);
        component.SetProtocol("sqlite-3");
        component.SetDatabase(file.string());
        component.SetPassword("p?w;x=%");
        component.Connect();
        TDsQuery query(nullptr);
        query.SetConnection(&component);
        query.GetSQL()->SetText("CREATE TABLE t (a)");
        query.ExecuteSQL();
        component.Disconnect();
        EXPECT_TRUE(std::filesystem::exists(file));
        component.Connect();
        query.GetSQL()->SetText("SELECT count(*) FROM t");
        EXPECT_NO_THROW(query.Open()) << "the same file opens again";
        query.Close();
        component.Disconnect();
    }
    // Nothing but the files named.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder), std::filesystem::directory_iterator()), 5);
}

TEST_F(SqLiteDriverTest, AFileThatCannotBeOpenedRaisesCodeOne) {
    try {
        DriverManager()->GetConnection("qdbc:sqlite-3:" + (Folder / "missing" / "x.db").string());
        FAIL();
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1);
        EXPECT_STREQ(e.what(), "SQL Error: SQL logic error or missing database");
    }
}

TEST_F(SqLiteDriverTest, EncryptedWithoutKeySupportStillOpens) {
    IDsConnectionPtr connection =
        DriverManager()->GetConnection(Url() + "?encrypted=true");
    EXPECT_FALSE(connection->IsClosed());
}

TEST_F(SqLiteDriverTest, LogsConnectAndDisconnect) {
    TLogCapture log;
    Connect()->Close();
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].Category, lcConnect);
    EXPECT_EQ(log.Entries()[0].Protocol, "sqlite-3");
    EXPECT_EQ(log.Entries()[0].Message, "CONNECT TO \"" + File + "\" AS USER \"\"");
    EXPECT_EQ(log.Entries()[1].Category, lcDisconnect);
    EXPECT_EQ(log.Entries()[1].Message, "DISCONNECT FROM \"" + File + "\"");
}

TEST_F(SqLiteDriverTest, WithoutIsolationCommitAndRollbackSendNothing) {
    Connect();
    Run("CREATE TABLE t (a)");
    TLogCapture log;
    Connection->Commit();
    Connection->Rollback();
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SqLiteDriverTest, IsolationLevelsKeepOneTransactionOpen) {
    Connect();
    Run("CREATE TABLE t (a)");
    TLogCapture log;
    Connection->SetTransactionIsolation(tiReadCommitted);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"BEGIN TRANSACTION"}));
    EXPECT_EQ(log.Entries()[0].Category, lcExecute);

    log.Clear();
    Connection->SetTransactionIsolation(tiSerializable);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"ROLLBACK TRANSACTION", "BEGIN TRANSACTION"}));

    log.Clear();
    Connection->SetTransactionIsolation(tiSerializable);
    EXPECT_TRUE(log.Entries().empty()) << "the same level keeps the transaction";

    Connection->SetAutoCommit(false);
    Run("INSERT INTO t VALUES (1)");
    Connection->Rollback();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t"), "0");
    Run("INSERT INTO t VALUES (2)");
    log.Clear();
    Connection->Commit();
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"COMMIT TRANSACTION", "BEGIN TRANSACTION"}));

    // Another connection sees the committed row.
    IDsConnectionPtr other = DriverManager()->GetConnection(Url());
    IDsResultSetPtr rows = other->CreateStatement()->ExecuteQuery("SELECT a FROM t");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 2);
    EXPECT_FALSE(rows->Next());
    other.reset();

    log.Clear();
    Connection->SetTransactionIsolation(tiNone);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"ROLLBACK TRANSACTION"}));
}

// In auto-commit mode at an isolation level, a change is committed as it is
// made, by a plain statement and by a dataset's post alike: another
// connection sees it, and it stays when the connection closes. Before, the
// transaction kept open took it and the close threw it away, while the post
// had reported success.
TEST_F(SqLiteDriverTest, AutoCommitAtALevelStoresEachChangeAsItIsMade) {
    const auto storedRows = [this] {
        IDsConnectionPtr other = DriverManager()->GetConnection(Url());
        IDsResultSetPtr rows = other->CreateStatement()->ExecuteQuery("SELECT group_concat(a, ' ') FROM t");
        return rows->Next() ? rows->GetString(1) : std::string("<no row>");
    };
    Connect();
    Run("CREATE TABLE t (a INTEGER PRIMARY KEY)");
    Connection->SetTransactionIsolation(tiReadCommitted);
    Run("INSERT INTO t VALUES (1)");
    EXPECT_TRUE(Connection->CreateStatement()->Execute("INSERT INTO t VALUES (2)") == false);
    Connection->Rollback();
    EXPECT_EQ(storedRows(), "1 2");
    Connection->SetTransactionIsolation(tiNone);
    Connection.reset();

    TDsConnection component(nullptr);
    component.SetProtocol("sqlite-3");
    component.SetDatabase(File);
    component.SetTransactIsolationLevel(tiSerializable);
    component.Connect();
    TDsQuery query(nullptr);
    query.SetConnection(&component);
    query.GetSQL()->SetText("SELECT a FROM t ORDER BY a");
    query.Open();
    query.Append();
    query.FieldByName("a")->SetAsInteger(3);
    query.Post();
    query.First();
    query.Delete();
    EXPECT_EQ(storedRows(), "2 3");
    query.Close();
    component.Disconnect();
    EXPECT_EQ(storedRows(), "2 3");
}

// An update object's change of two statements whose second the library
// refuses (the log row's key is taken) stores neither, with a level or
// without one (where each statement is stored as it runs); the log row
// gone, the same post stores both. Inside a transaction the caller began by
// text the first stays there, the caller's to commit or roll back.
TEST_F(SqLiteDriverTest, AnUpdateObjectsTwoStatementsAreStoredAllOrNone) {
    struct Case {
        TDsTransactIsolationLevel Level;
        bool Begun;
        const char* Failed;
    };
    const Case cases[] = {{tiNone, false, "a|held"}, {tiSerializable, false, "a|held"}, {tiNone, true, "changed|held"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Level)) + (c.Begun ? " begun by text" : ""));
        std::filesystem::remove(File);
        Connect();
        Run("CREATE TABLE t (id integer PRIMARY KEY, n varchar(20))");
        Run("CREATE TABLE log (id integer PRIMARY KEY, n varchar(20))");
        Run("INSERT INTO t VALUES (1, 'a')");
        Run("INSERT INTO log VALUES (1, 'held')");
        Connection.reset();
        const auto stored = [&] {
            Connect();
            const std::string text = Scalar("SELECT (SELECT group_concat(n) FROM t) || '|' || "
                                            "(SELECT group_concat(n) FROM log)");
            Connection.reset();
            return text;
        };
        TDsConnection component(nullptr);
        component.SetProtocol("sqlite-3");
        component.SetDatabase(File);
        component.SetTransactIsolationLevel(c.Level);
        component.Connect();
        TDsUpdateSQL update(nullptr);
        update.GetModifySQL()->SetText("UPDATE t SET n = :n WHERE id = :old_id; INSERT INTO log VALUES (:id, :n)");
        TDsQuery query(nullptr);
        query.SetConnection(&component);
        query.SetUpdateObject(&update);
        query.GetSQL()->SetText("SELECT id, n FROM t");
        query.Open();
        TDsQuery text(nullptr);
        text.SetConnection(&component);
        if (c.Begun) {
            text.GetSQL()->SetText("BEGIN");
            text.ExecuteSQL();
        }
        query.Edit();
        query.FieldByName("n")->SetAsString("changed");
        EXPECT_THROW(query.Post(), std::exception);
        if (c.Begun) {
            text.GetSQL()->SetText("COMMIT");
            text.ExecuteSQL();
        }
        EXPECT_EQ(stored(), c.Failed);
        query.Cancel();
        text.GetSQL()->SetText("DELETE FROM log");
        text.ExecuteSQL();
        if (!component.GetAutoCommit()) component.Commit();
        query.Close();
        query.Open();
        query.Edit();
        query.FieldByName("n")->SetAsString("changed");
        query.Post();
        EXPECT_EQ(stored(), "changed|changed");
        query.Close();
        component.Disconnect();
    }
}

// Out of auto-commit at a level, a COMMIT, END or ROLLBACK sent as SQL
// through a query ends the transaction the connection keeps, and the next
// one begins: a post after it is that transaction's, which Rollback undoes.
// (None began: the post was stored as it ran, and Rollback told success
// undoing nothing.)
TEST_F(SqLiteDriverTest, ATransactionEndedBySQLTextIsFollowedByTheNext) {
    struct Case {
        const char* End;
        const char* Stored;
    };
    for (const Case& c : {Case{"COMMIT", "x"}, Case{"END TRANSACTION", "x"}, Case{"ROLLBACK", "a"}}) {
        SCOPED_TRACE(c.End);
        std::filesystem::remove(File);
        Connect();
        Run("CREATE TABLE t (id integer PRIMARY KEY, n varchar(20))");
        Run("INSERT INTO t VALUES (1, 'a')");
        Connection.reset();
        TDsConnection component(nullptr);
        component.SetProtocol("sqlite-3");
        component.SetDatabase(File);
        component.SetTransactIsolationLevel(tiSerializable);
        component.SetAutoCommit(false);
        component.Connect();
        TDsQuery query(nullptr);
        query.SetConnection(&component);
        query.GetSQL()->SetText("SELECT id, n FROM t");
        query.Open();
        TDsQuery text(nullptr);
        text.SetConnection(&component);
        for (const char* sql : {"UPDATE t SET n = 'x'", c.End}) {
            text.GetSQL()->SetText(sql);
            text.ExecuteSQL();
        }
        query.Edit();
        query.FieldByName("n")->SetAsString("after");
        query.Post();
        component.Rollback();
        query.Close();
        component.Disconnect();
        Connect();
        EXPECT_EQ(Scalar("SELECT n FROM t"), c.Stored);
        Connection.reset();
    }
}

TEST_F(SqLiteDriverTest, AClosedConnectionReopensForAStatement) {
    Connect();
    Run("CREATE TABLE t (a)");
    IDsStatementPtr early = Connection->CreateStatement();
    Connection->SetTransactionIsolation(tiReadCommitted);
    Connection->Close();
    EXPECT_TRUE(Connection->IsClosed());

    TLogCapture log;
    IDsStatementPtr statement = Connection->CreateStatement();
    EXPECT_FALSE(Connection->IsClosed());
    EXPECT_TRUE(log.Contains("BEGIN TRANSACTION"));
    // A statement made before the connection closed runs on the new file
    // handle.
    EXPECT_EQ(early->ExecuteUpdate("INSERT INTO t VALUES (1)"), 1);
}

TEST_F(SqLiteDriverTest, CatalogIsOnlyStored) {
    Connect();
    TLogCapture log;
    Connection->SetCatalog("other");
    EXPECT_EQ(Connection->GetCatalog(), "other");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SqLiteDriverTest, EscapingKeepsQuotesInsideTheLiteral) {
    Connect();
    Run("CREATE TABLE t (name)");
    const std::string typed = "O'Hara'); DROP TABLE t; --";
    Run("INSERT INTO t VALUES ('" + Connection->EscapeString(typed) + "')");
    EXPECT_EQ(Scalar("SELECT name FROM t"), typed);
}

TEST_F(SqLiteDriverTest, ErrorsCarryTheLibraryCodeAndAreLogged) {
    Connect();
    TLogCapture log;
    try {
        Run("INSERT INTO nowhere VALUES (1)");
        FAIL();
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1);
        EXPECT_STREQ(e.what(), "SQL Error: no such table: nowhere");
    }
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].ErrorCode, 1);
    EXPECT_EQ(log.Entries()[0].Message, "INSERT INTO nowhere VALUES (1)");
}

// A database name with a zero byte inside opened the file named by the text
// before it; that and the other values to connect with are refused.
TEST_F(SqLiteDriverTest, AValueToConnectWithHoldingAZeroByteIsRefused) {
    ExpectZeroByteLoginRefused([this](TDsConnection& Connection) {
        Connection.SetProtocol("sqlite-3");
        Connection.SetDatabase((Folder / "login.db").string());
    });
    EXPECT_FALSE(std::filesystem::exists(Folder / "login.db"));
}

}  // namespace
