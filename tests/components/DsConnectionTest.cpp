// The connection component on the driver double.
#include <gtest/gtest.h>

#include <memory>

#include "DriverDouble.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsMessages.h"

namespace {

// A screen whose cursor the hour-glass changes.
class TRecordingScreen : public TDBScreen {
public:
    // Reads back whatever was last stored, so code that saves the cursor and restores it later
    // sees a consistent value.
    TDBScreenCursor GetCursor() const override { return Cursor; }
    // Counts every call, even one that sets the cursor already shown, so Changes reveals redundant
    // updates as well as real ones.
    void SetCursor(TDBScreenCursor Value) override {
        Cursor = Value;
        ++Changes;
    }
    // Public so that a test can assign it directly; such an assignment bypasses SetCursor and
    // leaves Changes as it is.
    TDBScreenCursor Cursor = dcrDefault;
    int Changes = 0;
};

// Gives each test its own configured but unconnected connection. Tests change the settings they
// need, act, and then compare the server double's log, the recorded events or the connection's
// state. googletest builds a new fixture object for each test, so Events starts empty.
class DsConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDriverDouble();
        // The server double is shared by all the tests in the process, so its log and its
        // settings, such as FailOn, must be cleared before a new connection writes to it.
        DoubleServer().Reset();
        Connection = std::make_unique<TDsConnection>(nullptr);
        Connection->SetProtocol("dsdouble");
        Connection->SetHostName("h");
        Connection->SetDatabase("quorvdb");
    }
    void TearDown() override {
        Connection.reset();
        // Both are globals that outlive the test, while the screens the tests assign are locals of
        // a test body. Left set, they would reach into the next test.
        LoginDialogProc = nullptr;
        DBScreen = nullptr;
    }

    // Records the events in Events.
    void WatchEvents() {
        // Builds a handler that appends its own name. The handler keeps only the pointer, which is
        // enough because the names passed below are string literals. It also holds the fixture,
        // which outlives Connection because TearDown destroys Connection first.
        auto add = [this](const char* name) {
            return [this, name](TObject*) { Events.push_back(name); };
        };
        // The handlers record only what fires after they are assigned, so a test that expects
        // BeforeConnect must call WatchEvents before Connect.
        Connection->BeforeConnect = add("BeforeConnect");
        Connection->AfterConnect = add("AfterConnect");
        Connection->BeforeDisconnect = add("BeforeDisconnect");
        Connection->AfterDisconnect = add("AfterDisconnect");
        Connection->OnCommit = add("OnCommit");
        Connection->OnRollback = add("OnRollback");
        Connection->OnStartTransaction = add("OnStartTransaction");
    }

    std::unique_ptr<TDsConnection> Connection;
    // Names in the order in which the events fired. A test may clear it halfway to look at one
    // later step alone.
    std::vector<std::string> Events;
};

// Runs Action and returns the text of the E it throws, or "(no error)" when it returns normally,
// so one comparison checks both that it failed and why. Exceptions derived from E are caught too;
// one of an unrelated type is not caught here and fails the test.
template <typename E>
std::string ConnectionMessageOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}

}   // namespace

// Needs no connection, since only the text is built. Port 0 leaves the port out, while 3307 gives
// "h:3307". Empty credentials still leave "UID=;PWD=" in place.
TEST_F(DsConnectionTest, BuildsTheUrlFromTheSettings) {
    struct Case {
        std::string Protocol;
        int32_t Port;
        std::string User, Password;
        std::string Url;
    };
    const Case cases[] = {
        {"mysql-4.1", 0, "", "", "qdbc:mysql-4.1://h/quorvdb?UID=;PWD="},
        {"mysql-4.1", 3307, "", "", "qdbc:mysql-4.1://h:3307/quorvdb?UID=;PWD="},
        {"mysql", 0, "ana", "s3nha", "qdbc:mysql://h/quorvdb?UID=ana;PWD=s3nha"},
    };
    for (const Case& c : cases) {
        Connection->SetProtocol(c.Protocol);
        Connection->SetPort(c.Port);
        // The credentials come from the arguments here; the connection's own user and password are
        // not set in this test.
        EXPECT_EQ(Connection->BuildConnectionURL(c.User, c.Password), c.Url);
    }
}

// An IPv6 address reaches the driver as the host it is, with the port and
// the database after it: its colons were read as the port's.
TEST_F(DsConnectionTest, AnIpv6HostReachesTheDriverWhole) {
    // Makes a round trip: BuildConnectionURL writes the URL and ResolveDatabaseUrl takes it apart
    // again. "::1" with port 3306 becomes "[::1]:3306" and comes back as host "::1" and port 3306.
    // A host already in brackets gets no second pair, and both forms resolve to the bare address.
    struct Case {
        std::string Host;
        // The port setting, where 0 means none: the URL then carries a port only if the host text
        // brings one, as in the last row, where the resolved port is 3307.
        int32_t Port;
        std::string Url, ResolvedHost;
        int32_t ResolvedPort;
    };
    const Case cases[] = {
        {"::1", 3306, "qdbc:mysql://[::1]:3306/quorvdb?UID=a;PWD=b", "::1", 3306},
        {"::1", 0, "qdbc:mysql://[::1]/quorvdb?UID=a;PWD=b", "::1", 0},
        {"fd00::2", 5432, "qdbc:mysql://[fd00::2]:5432/quorvdb?UID=a;PWD=b", "fd00::2", 5432},
        {"[::1]", 3306, "qdbc:mysql://[::1]:3306/quorvdb?UID=a;PWD=b", "::1", 3306},
        {"127.0.0.1", 3306, "qdbc:mysql://127.0.0.1:3306/quorvdb?UID=a;PWD=b", "127.0.0.1", 3306},
        // A name given with its port, as settings files hold it.
        {"127.0.0.1:3307", 0, "qdbc:mysql://127.0.0.1:3307/quorvdb?UID=a;PWD=b", "127.0.0.1", 3307},
    };
    Connection->SetProtocol("mysql");
    for (const Case& c : cases) {
        Connection->SetHostName(c.Host);
        Connection->SetPort(c.Port);
        const std::string url = Connection->BuildConnectionURL("a", "b");
        EXPECT_EQ(url, c.Url);
        std::string host, database, user, password;
        // No row expects -1, so a resolver that left the port untouched would fail the check, even
        // in the row whose expected port is 0.
        int32_t port = -1;
        TStringList info;
        ResolveDatabaseUrl(url, nullptr, host, port, database, user, password, info);
        EXPECT_EQ(host, c.ResolvedHost) << url;
        EXPECT_EQ(port, c.ResolvedPort) << url;
        EXPECT_EQ(database, "quorvdb") << url;
        EXPECT_EQ(user, "a") << url;
        EXPECT_EQ(password, "b") << url;
    }
}

// Whatever a database name or password holds reaches the driver as it was
// set: a "?" in the name was taken for the start of the URL's properties.
TEST_F(DsConnectionTest, TheDatabaseAndPasswordReachTheDriverWhole) {
    // Goes through a real Connect and asks the driver's connection what it received, so writing
    // and reading the URL are tested together. The rows hold characters with a meaning in the URL,
    // a lone "%", and text that already looks escaped: "a%3Fb%25c" must not arrive as "a?b%c".
    struct Case {
        std::string Database, Password;
    };
    const Case cases[] = {
        {"a?b", "pw"},
        {"/tmp/a?b.db?UID=x;PWD=y", "pw"},
        {"a#b&c;d=e", "p#w&x=y%z?q"},
        {"100%", "a;b"},
        {"a%3Fb%25c", "%3F"},
        {"dir/with space \xf0\x9f\x98\x80.db", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Database);
        Connection->SetDatabase(c.Database);
        Connection->SetUser("ana");
        Connection->SetPassword(c.Password);
        Connection->Connect();
        // The cast gives access to the double's own getters. The ASSERT ends the test on a null
        // result, before the pointer is used below.
        auto connection = std::dynamic_pointer_cast<TDoubleConnection>(Connection->GetDbcConnection());
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(connection->GetDatabase(), c.Database);
        EXPECT_EQ(connection->GetUser(), "ana");
        EXPECT_EQ(connection->GetPassword(), c.Password);
        // Connect does nothing on an open connection, so without this the next row would examine
        // the connection of the row before.
        Connection->Disconnect();
    }
}

// Sets each option to a value that can be recognised in the log, then compares the whole log, so a
// missing, extra or reordered call fails. The expected order is the driver connection first, then
// auto-commit, read-only, catalog and isolation level, and Open last.
TEST_F(DsConnectionTest, ConnectPushesTheSettingsInOrderAndFiresTheEventsOnce) {
    WatchEvents();
    Connection->SetUser("ana");
    Connection->SetPassword("pw");
    Connection->SetCatalog("cat");
    Connection->SetReadOnly(true);
    Connection->SetTransactIsolationLevel(tiReadCommitted);
    // Extra properties travel beside the URL; the double logs them in braces after it.
    Connection->GetProperties()->Add("codepage=utf8");

    Connection->Connect();
    Connection->Connect();   // already connected: nothing
    EXPECT_TRUE(Connection->GetConnected());
    EXPECT_EQ(DoubleServer().Log,
              (std::vector<std::string>{
                  "Connect qdbc:dsdouble://h/quorvdb?UID=ana;PWD=pw {codepage=utf8}",
                  "SetAutoCommit 1", "SetReadOnly 1", "SetCatalog cat",
                  "SetTransactionIsolation 2", "Open"}));

    Connection->Disconnect();
    Connection->Disconnect();   // already disconnected: nothing
    EXPECT_FALSE(Connection->GetConnected());
    EXPECT_EQ(DoubleServer().Log.back(), "Close");
    // Connect and Disconnect were each called twice, so one entry per event shows that the
    // repeated calls fire nothing.
    EXPECT_EQ(Events, (std::vector<std::string>{"BeforeConnect", "AfterConnect", "BeforeDisconnect",
                                                "AfterDisconnect"}));
}

// SetCatalog is sent after the driver connection has been made, so the failure leaves a
// half-configured one behind. It must not be kept: the component has to report itself closed and
// hold no driver connection. No catalog is set here, yet the call is still expected.
TEST_F(DsConnectionTest, AFailingSettingDropsTheNewConnection) {
    DoubleServer().FailOn = "SetCatalog";
    EXPECT_THROW(Connection->Connect(), EDsSQLException);
    EXPECT_FALSE(Connection->GetConnected());
    EXPECT_EQ(Connection->GetDbcConnection(), nullptr);
}

TEST_F(DsConnectionTest, AnUnknownProtocolPassesTheDriverManagersError) {
    Connection->SetProtocol("nosuchdriver");
    TRecordingScreen screen;
    DBScreen = &screen;
    // With this off the cursor is never touched, and the cursor check at the end would prove
    // nothing.
    Connection->SetSQLHourGlass(true);
    EXPECT_EQ(ConnectionMessageOf<EDsSQLException>([&] { Connection->Connect(); }), SDriverWasNotFound);
    EXPECT_EQ(Connection->GetDbcConnection(), nullptr);
    EXPECT_EQ(screen.Cursor, dcrDefault);   // the hour-glass was taken down
}

TEST_F(DsConnectionTest, SetConnectedConnectsAndDisconnects) {
    Connection->SetConnected(true);
    EXPECT_TRUE(Connection->GetConnected());
    Connection->SetConnected(false);
    EXPECT_FALSE(Connection->GetConnected());
}

// With no user or password set on the connection, the login event receives the ones found in the
// properties, here under the keys "username" and "PWD". What the handler writes back is not used:
// User becomes "changed", but the URL still says "fromprops".
TEST_F(DsConnectionTest, LoginPromptTakesTheNamesFromPropertiesAndHidesChanges) {
    Connection->SetLoginPrompt(true);
    Connection->GetProperties()->Add("username=fromprops");
    Connection->GetProperties()->Add("PWD=secret");
    std::string seenUser, seenPassword;
    Connection->OnLogin = [&](TObject*, std::string& User, std::string& Password) {
        seenUser = User;
        seenPassword = Password;
        User = "changed";
    };
    Connection->Connect();
    EXPECT_EQ(seenUser, "fromprops");
    EXPECT_EQ(seenPassword, "secret");
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // properties logged after the URL are left out of the comparison.
    EXPECT_EQ(DoubleServer().Calls("Connect").at(0).rfind(
                  "Connect qdbc:dsdouble://h/quorvdb?UID=fromprops;PWD=secret", 0),
              0u);
}

// Covers the three outcomes of a login prompt without an OnLogin handler: a confirmed dialog,
// whose typed names are used for the connection, a cancelled one, and no dialog at all.
TEST_F(DsConnectionTest, TheLoginDialogDecidesWhetherToConnect) {
    WatchEvents();
    Connection->SetLoginPrompt(true);
    // Static, so that the lambda below can write to it without capturing anything.
    static std::string dialogDatabase;
    LoginDialogProc = [](const std::string& Database, std::string& User, std::string& Password) {
        dialogDatabase = Database;
        User = "typed";
        Password = "pw";
        return true;
    };
    Connection->Connect();
    EXPECT_EQ(dialogDatabase, "quorvdb");
    EXPECT_EQ(DoubleServer().Calls("Connect").at(0),
              "Connect qdbc:dsdouble://h/quorvdb?UID=typed;PWD=pw");
    Connection->Disconnect();

    // Drops the events of the first round, so that the comparison below sees the cancelled attempt
    // alone.
    Events.clear();
    LoginDialogProc = [](const std::string&, std::string&, std::string&) { return false; };
    Connection->Connect();
    EXPECT_FALSE(Connection->GetConnected());
    // Cancelling is not an error: Connect returns normally, and because BeforeConnect fires ahead
    // of the dialog, it is the one event seen.
    EXPECT_EQ(Events, std::vector<std::string>{"BeforeConnect"});

    // A prompt that nobody can answer raises instead of connecting with empty names.
    LoginDialogProc = nullptr;
    EXPECT_EQ(ConnectionMessageOf<Exception>([&] { Connection->Connect(); }), SLoginPromptFailure);
}

// The URL uses ";" to part UID from PWD, so a password of "a;b=c" written there plainly would end
// at "a". Both credentials then leave the URL, even the user name that has no semicolon, and go
// ahead of the connection's own properties as username and password.
TEST_F(DsConnectionTest, ASemicolonInTheCredentialsTravelsAsAProperty) {
    Connection->SetUser("ana");
    Connection->SetPassword("a;b=c");
    Connection->GetProperties()->Add("compress=1");
    Connection->Connect();
    EXPECT_EQ(DoubleServer().Calls("Connect").at(0),
              "Connect qdbc:dsdouble://h/quorvdb?UID=;PWD= "
              "{username=ana,password=a;b=c,compress=1}");
    auto connection = std::dynamic_pointer_cast<TDoubleConnection>(Connection->GetDbcConnection());
    EXPECT_EQ(connection->GetUser(), "ana");
    EXPECT_EQ(connection->GetPassword(), "a;b=c");
}

// Each StartTransaction raises the counter and fires its event, but only the first turns
// auto-commit off at the server. Commit lowers the counter, and only the step from 1 to 0 sends
// anything, fires OnCommit and restores auto-commit.
TEST_F(DsConnectionTest, NestedTransactionsCommitOnceAtTheOutermostLevel) {
    WatchEvents();
    Connection->Connect();
    // Removes the entries made by Connect, so that the log can be compared in full at the end.
    DoubleServer().Log.clear();
    Connection->StartTransaction();
    Connection->StartTransaction();
    EXPECT_FALSE(Connection->GetAutoCommit());
    EXPECT_EQ(Connection->GetExplicitTransactionCounter(), 2);

    Connection->Commit();   // inner level: nothing is sent
    EXPECT_TRUE(DoubleServer().Calls("Commit").empty());
    EXPECT_EQ(Connection->GetExplicitTransactionCounter(), 1);

    Connection->Commit();
    EXPECT_EQ(DoubleServer().Log,
              (std::vector<std::string>{"SetAutoCommit 0", "Commit", "SetAutoCommit 1"}));
    EXPECT_TRUE(Connection->GetAutoCommit());
    EXPECT_EQ(Connection->GetExplicitTransactionCounter(), 0);
    EXPECT_EQ(Events, (std::vector<std::string>{"BeforeConnect", "AfterConnect",
                                                "OnStartTransaction", "OnStartTransaction",
                                                "OnCommit"}));
}

// Each row brings a new connection into a state with Prepare, runs one forbidden Action and
// compares the message. The rules: Commit, Rollback, CommitPrepared and RollbackPrepared need an
// open connection; Commit and PrepareTransaction are refused in auto-commit; StartTransaction and
// CommitPrepared are refused in manual mode.
TEST_F(DsConnectionTest, TransactionRefusals) {
    struct Case {
        const char* Name;
        bool Connected;
        std::function<void(TDsConnection&)> Prepare;
        std::function<void(TDsConnection&)> Action;
        std::string Message;
    };
    // Leaves auto-commit on. The rollback row without a connection still expects
    // SConnectionIsNotOpened, so the missing connection is reported ahead of the auto-commit mode.
    auto nothing = [](TDsConnection&) {};
    auto manual = [](TDsConnection& c) { c.SetAutoCommit(false); };
    // Two open levels. PrepareTransaction accepts just one, since an inner level cannot be
    // prepared on its own.
    auto twoStarts = [](TDsConnection& c) {
        c.StartTransaction();
        c.StartTransaction();
    };
    const Case cases[] = {
        {"commit without connection", false, manual, [](TDsConnection& c) { c.Commit(); },
         SConnectionIsNotOpened},
        {"rollback without connection", false, nothing, [](TDsConnection& c) { c.Rollback(); },
         SConnectionIsNotOpened},
        {"commit in auto-commit", true, nothing, [](TDsConnection& c) { c.Commit(); },
         SInvalidOpInAutoCommit},
        {"prepare in auto-commit", true, nothing,
         [](TDsConnection& c) { c.PrepareTransaction("t"); }, SInvalidOpInAutoCommit},
        {"prepare after two starts", true, twoStarts,
         [](TDsConnection& c) { c.PrepareTransaction("t"); }, SInvalidOpPrepare},
        {"start in manual mode", true, manual, [](TDsConnection& c) { c.StartTransaction(); },
         SInvalidOpInNonAutoCommit},
        {"commit prepared in manual mode", true, manual,
         [](TDsConnection& c) { c.CommitPrepared("t"); }, SInvalidOpInNonAutoCommit},
        {"commit prepared without connection", false, nothing,
         [](TDsConnection& c) { c.CommitPrepared("t"); }, SConnectionIsNotOpened},
        {"rollback prepared without connection", false, nothing,
         [](TDsConnection& c) { c.RollbackPrepared("t"); }, SConnectionIsNotOpened},
    };
    for (const Case& c : cases) {
        // A new object for each row, because the transaction counter and the auto-commit mode
        // belong to the connection and would carry over.
        TDsConnection connection(nullptr);
        connection.SetProtocol("dsdouble");
        if (c.Connected) connection.Connect();
        c.Prepare(connection);
        EXPECT_EQ(ConnectionMessageOf<EDsDatabaseError>([&] { c.Action(connection); }), c.Message) << c.Name;
        // The refused call must not close a level; the caller still has both to end.
        if (std::string(c.Name) == "prepare after two starts") {
            EXPECT_EQ(connection.GetExplicitTransactionCounter(), 2);
        }
    }
}

// StartTransaction has already switched auto-commit off, and the mode belongs to the transaction
// until it ends. The refused call must therefore leave it off.
TEST_F(DsConnectionTest, AutoCommitCannotChangeInsideAnExplicitTransaction) {
    Connection->StartTransaction();   // needs no connection
    EXPECT_EQ(ConnectionMessageOf<Exception>([&] { Connection->SetAutoCommit(true); }),
              SInvalidOperationInTrans);
    EXPECT_FALSE(Connection->GetAutoCommit());
}

// Shown with Rollback. Auto-commit was turned off by hand and not by StartTransaction, so ending
// the transaction does not turn it back on: no "SetAutoCommit 1" follows "Rollback" in the log.
TEST_F(DsConnectionTest, ManualModeCommitStaysManual) {
    Connection->Connect();
    Connection->SetAutoCommit(false);
    Connection->Rollback();
    EXPECT_FALSE(Connection->GetAutoCommit());
    EXPECT_EQ(DoubleServer().Log.back(), "Rollback");
}

// The driver's error reaches the caller, but the counter still drops to 0 and auto-commit returns,
// so the connection is not left stuck in a transaction. OnCommit stays silent because nothing was
// reported as committed.
TEST_F(DsConnectionTest, AFailedCommitStillEndsTheTransaction) {
    WatchEvents();
    Connection->Connect();
    Connection->StartTransaction();
    DoubleServer().FailOn = "Commit";
    EXPECT_THROW(Connection->Commit(), EDsSQLException);
    EXPECT_EQ(Connection->GetExplicitTransactionCounter(), 0);
    EXPECT_TRUE(Connection->GetAutoCommit());
    EXPECT_EQ(std::count(Events.begin(), Events.end(), "OnCommit"), 0);
}

// A connection to the double server, reset; with NoTransactions its
// connections store every statement as it runs.
std::unique_ptr<TDsConnection> FreshDoubleConnection(bool NoTransactions) {
    // Shares the one server double with the fixture's own connection. The reset discards the log
    // of the previous table row, and NoTransactions is set after it so that the reset cannot undo
    // it.
    DoubleServer().Reset();
    DoubleServer().NoTransactions = NoTransactions;
    auto connection = std::make_unique<TDsConnection>(nullptr);
    connection->SetProtocol("dsdouble");
    return connection;
}

// An explicit transaction whose connection was let go (the link lost, the
// connection made again) lost what it did there: no Commit or
// PrepareTransaction, at any level, reports it stored; each raises and
// leaves it open, sending nothing, until Rollback ends it, and then
// transactions work as before. One begun before connecting, or on a
// connection that stores each statement as it runs, lost nothing.
TEST_F(DsConnectionTest, ATransactionLostWithItsConnectionIsNotCommitted) {
    // Each row starts the transaction before or after connecting, may reconnect, and then follows
    // one of two paths by Lost. In "begun disconnected, reconnected" the first Connect takes the
    // open transaction to the server, and the reconnect after it is what loses it.
    const struct {
        const char* Name;
        int Starts;            // StartTransaction calls
        bool StartConnected;   // made while connected
        bool Reconnect;        // Disconnect and Connect after the starts
        bool NoTransactions;   // the connection stores each statement as it runs
        bool Lost;
    } cases[] = {
        {"reconnected", 1, true, true, false, true},
        {"reconnected, nested", 2, true, true, false, true},
        {"begun before connecting", 1, false, false, false, false},
        {"begun disconnected, reconnected", 1, false, true, false, true},
        {"no transactions, reconnected", 1, true, true, true, false},
        {"not reconnected", 1, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TDsConnection> owned = FreshDoubleConnection(c.NoTransactions);
        TDsConnection& connection = *owned;
        if (c.StartConnected) connection.Connect();
        for (int i = 0; i < c.Starts; ++i) connection.StartTransaction();
        if (!c.StartConnected) connection.Connect();
        if (c.Reconnect) {
            connection.Disconnect();
            connection.Connect();
        }
        if (!c.Lost) {
            // One Commit for each level, of which only the outermost reaches the server. That is
            // why a single logged "Commit" is expected whatever Starts is.
            for (int i = 0; i < c.Starts; ++i) EXPECT_NO_THROW(connection.Commit());
            EXPECT_EQ(DoubleServer().Calls("Commit"), std::vector<std::string>{"Commit"});
            continue;
        }
        DoubleServer().Log.clear();
        // Tried twice, because the first refusal must not clear the lost state; otherwise a caller
        // that simply retries would be told its work was stored.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(ConnectionMessageOf<EDsDatabaseError>([&] { connection.Commit(); }),
                      STransactionLostWithConnection);
            EXPECT_EQ(connection.GetExplicitTransactionCounter(), c.Starts);
            EXPECT_FALSE(connection.GetAutoCommit());
        }
        // With two levels open PrepareTransaction has another reason to refuse, the nesting, so
        // the message is checked for a single level only.
        if (c.Starts == 1)
            EXPECT_EQ(ConnectionMessageOf<EDsDatabaseError>([&] { connection.PrepareTransaction("t"); }),
                      STransactionLostWithConnection);
        // googletest evaluates the streamed text only when the check fails, so front() is not
        // called on an empty log.
        EXPECT_TRUE(DoubleServer().Log.empty()) << DoubleServer().Log.front();
        for (int i = 0; i < c.Starts; ++i) connection.Rollback();
        // In the nested row Rollback is called twice but sent once, at the outermost level,
        // followed by the return to auto-commit.
        EXPECT_EQ(DoubleServer().Log, (std::vector<std::string>{"Rollback", "SetAutoCommit 1"}));
        EXPECT_EQ(connection.GetExplicitTransactionCounter(), 0);
        EXPECT_TRUE(connection.GetAutoCommit());
        connection.StartTransaction();
        EXPECT_NO_THROW(connection.Commit());
        // The log has not been cleared since before the refused attempts, so the one entry is the
        // new transaction's Commit.
        EXPECT_EQ(DoubleServer().Calls("Commit"), std::vector<std::string>{"Commit"});
    }
}

// With auto-commit off and no transaction started, the connection's own
// transaction holds what ran since the last commit or rollback: let go with
// its connection, it is lost as an explicit one is (Commit raises, sending
// nothing, until Rollback ends it). Where nothing ran since the last commit
// or rollback (or since auto-commit was left), or the connection stores
// each statement as it runs, a reconnect loses nothing and Commit works.
TEST_F(DsConnectionTest, TheManualTransactionLostWithItsConnectionIsNotCommitted) {
    // What happens on the first connection before it is let go. In the last case the statement
    // runs while auto-commit is still on, so it is already stored and belongs to no open
    // transaction.
    enum TBefore { bNothing, bStatement, bStatementCommitted, bStatementRolledBack, bAutoCommitStatement };
    const struct {
        const char* Name;
        TBefore Before;
        bool NoTransactions;
        bool Lost;
    } cases[] = {
        {"a statement, reconnected", bStatement, false, true},
        {"nothing run, reconnected", bNothing, false, false},
        {"a statement committed, reconnected", bStatementCommitted, false, false},
        {"a statement rolled back, reconnected", bStatementRolledBack, false, false},
        {"a statement in auto-commit, then auto-commit left", bAutoCommitStatement, false, false},
        {"no transactions, a statement, reconnected", bStatement, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TDsConnection> owned = FreshDoubleConnection(c.NoTransactions);
        TDsConnection& connection = *owned;
        connection.Connect();
        // Asks for the driver connection on each call, so the same lambda reaches the new one
        // after a reconnect.
        const auto run = [&] {
            connection.GetDbcConnection()->PrepareStatement("UPDATE t SET a = 1")->ExecuteUpdatePrepared();
        };
        if (c.Before == bAutoCommitStatement) run();
        connection.SetAutoCommit(false);
        if (c.Before != bNothing && c.Before != bAutoCommitStatement) run();
        if (c.Before == bStatementCommitted) connection.Commit();
        if (c.Before == bStatementRolledBack) connection.Rollback();
        connection.Disconnect();
        connection.Connect();
        // Gives the new connection work of its own. In the lost row a Commit that went through
        // would store this second part without the first.
        run();
        DoubleServer().Log.clear();
        if (!c.Lost) {
            EXPECT_NO_THROW(connection.Commit());
            EXPECT_EQ(DoubleServer().Calls("Commit"), std::vector<std::string>{"Commit"});
            continue;
        }
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(ConnectionMessageOf<EDsDatabaseError>([&] { connection.Commit(); }),
                      STransactionLostWithConnection);
        // Back in auto-commit the server would store the later part.
        EXPECT_EQ(ConnectionMessageOf<EDsDatabaseError>([&] { connection.SetAutoCommit(true); }),
                  STransactionLostWithConnection);
        EXPECT_TRUE(DoubleServer().Log.empty()) << DoubleServer().Log.front();
        EXPECT_FALSE(connection.GetAutoCommit());
        connection.Rollback();
        // Rollback clears the lost state but sends no "SetAutoCommit 1": the mode was chosen by
        // hand and stays manual, unlike after an explicit transaction.
        EXPECT_EQ(DoubleServer().Log, std::vector<std::string>{"Rollback"});
        run();
        EXPECT_NO_THROW(connection.Commit());
        EXPECT_EQ(DoubleServer().Calls("Commit"), std::vector<std::string>{"Commit"});
        // Committed, the next reconnect loses nothing.
        connection.Disconnect();
        // Nothing ran between the last Commit and this reconnect, so both Commit and the return to
        // auto-commit are allowed again.
        connection.Connect();
        EXPECT_NO_THROW(connection.Commit());
        EXPECT_NO_THROW(connection.SetAutoCommit(true));
    }
}

// Preparing counts as the end of the transaction on this connection: the counter is 0 and
// auto-commit is back, although the prepared work is settled later, by CommitPrepared or
// RollbackPrepared with the same name.
TEST_F(DsConnectionTest, PrepareTransactionEndsTheTransaction) {
    Connection->Connect();
    Connection->StartTransaction();
    Connection->PrepareTransaction("t1");
    EXPECT_EQ(Connection->GetExplicitTransactionCounter(), 0);
    EXPECT_TRUE(Connection->GetAutoCommit());
    EXPECT_EQ(DoubleServer().Calls("PrepareTransaction"), std::vector<std::string>{"PrepareTransaction t1"});
}

// The prepared transaction is settled with the isolation level lowered to 0 for the moment, then
// set back to the configured one, logged as 4 for tiSerializable.
TEST_F(DsConnectionTest, CommitPreparedRestoresTheIsolationLevelAlsoWhenItFails) {
    Connection->SetTransactIsolationLevel(tiSerializable);
    Connection->Connect();
    DoubleServer().Log.clear();
    Connection->CommitPrepared("t1");
    EXPECT_EQ(DoubleServer().Log,
              (std::vector<std::string>{"SetTransactionIsolation 0", "CommitPrepared t1",
                                        "SetTransactionIsolation 4"}));

    DoubleServer().FailOn = "RollbackPrepared";
    EXPECT_THROW(Connection->RollbackPrepared("t2"), EDsSQLException);
    // The error comes after the level was lowered, so this checks that the restoring step also
    // runs on the way out through an exception.
    EXPECT_EQ(Connection->GetTransactIsolationLevel(), tiSerializable);
}

// An unopened connection is an answer and not an error here: both pings return false instead of
// raising.
TEST_F(DsConnectionTest, PingAnswersFalseWithoutAConnection) {
    EXPECT_FALSE(Connection->PingServer());
    EXPECT_FALSE(Connection->PingOpenServer());
    Connection->Connect();
    EXPECT_TRUE(Connection->PingServer());
    EXPECT_TRUE(Connection->PingOpenServer());
}

// The nesting count is shared by all connections, not kept in each. Two shows and two hides change
// the cursor twice: at the first show and at the last hide. No connection to a server is needed
// for it.
TEST_F(DsConnectionTest, TheHourGlassNestsAcrossConnections) {
    TRecordingScreen screen;
    DBScreen = &screen;
    TDsConnection other(nullptr);
    Connection->SetSQLHourGlass(true);
    other.SetSQLHourGlass(true);

    Connection->ShowSQLHourGlass();
    other.ShowSQLHourGlass();
    EXPECT_EQ(screen.Cursor, dcrSQLWait);
    other.HideSQLHourGlass();
    EXPECT_EQ(screen.Cursor, dcrSQLWait);
    Connection->HideSQLHourGlass();
    EXPECT_EQ(screen.Cursor, dcrDefault);
    EXPECT_EQ(screen.Changes, 2);

    // A cursor of another kind is left alone.
    screen.Cursor = dcrOther;
    Connection->ShowSQLHourGlass();
    Connection->HideSQLHourGlass();
    EXPECT_EQ(screen.Cursor, dcrOther);

    // Without SQLHourGlass nothing happens.
    TDsConnection quiet(nullptr);
    screen.Cursor = dcrDefault;
    quiet.ShowSQLHourGlass();
    EXPECT_EQ(screen.Cursor, dcrDefault);
    quiet.HideSQLHourGlass();
}

// While loading, SetConnected(true) is only remembered, so the settings that load after it can
// still arrive; EndLoading then connects. With the design flag set, the remembered request is not
// carried out.
TEST_F(DsConnectionTest, AStoredConnectedConnectsAfterLoadingUnlessMeantForDesign) {
    Connection->BeginLoading();
    Connection->SetConnected(true);
    EXPECT_FALSE(Connection->GetConnected());
    Connection->EndLoading();
    EXPECT_TRUE(Connection->GetConnected());

    TDsConnection designOnly(nullptr);
    // A usable protocol, so that the connection stays closed because of the design flag and not
    // for want of a driver.
    designOnly.SetProtocol("dsdouble");
    designOnly.SetDesignConnection(true);
    designOnly.BeginLoading();
    designOnly.SetConnected(true);
    designOnly.EndLoading();
    EXPECT_FALSE(designOnly.GetConnected());
}

TEST_F(DsConnectionTest, DisconnectClosesTheDatasetsAndDestructionDetachesThem) {
    // One integer column with a single row, enough for the query to open.
    DoubleServer().SetTable({{"ID", stInteger}}, {{DInt(1)}});
    TDsQuery query(nullptr);
    query.SetConnection(Connection.get());
    query.GetSQL()->SetText("SELECT ID FROM T");
    query.Open();
    ASSERT_TRUE(query.GetActive());
    // SetConnection entered the query in the connection's list, through which the connection finds
    // the datasets to close and detach.
    EXPECT_EQ(Connection->GetDatasets(), std::vector<TDsAbstractRODataset*>{&query});

    Connection->Disconnect();
    EXPECT_FALSE(query.GetActive());

    // The query outlives the connection here, so its pointer must be cleared, or its own
    // destructor could reach a destroyed object. The reset in TearDown then has nothing left to
    // do.
    Connection.reset();
    EXPECT_EQ(query.GetConnection(), nullptr);
}

// The setter accepts a value without raising and ignores it.
TEST_F(DsConnectionTest, VersionIsFixed) {
    Connection->SetVersion("1.0");
    EXPECT_EQ(Connection->GetVersion(), "6.6.4-stable");
}
