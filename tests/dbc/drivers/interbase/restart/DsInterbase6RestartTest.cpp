// A dataset while its Firebird server really goes down and comes back: the
// program's own private server (scripts/firebird-test-server), halted and
// resumed on its port and data, so that no other test program's server is
// disturbed. A post, a deletion or an apply of cached updates while the
// server is down fails with an error that names the lost connection, as
// often as it is tried, and keeps what it was to store; nothing is stored
// then, and once connected anew the same change is stored once. Each case
// runs in a child under a time limit: a lost server must not hang the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"
#include "components/LostTransactionChecks.h"
#include "dbc/DsDbcLogging.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/interbase/DsDbcInterbase6.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"
#include "rtl/SysUtils.h"
#include "support/ChildProcess.h"
#include "support/ErrorText.h"
#include "support/ReplyCutter.h"

namespace {

void Server(const std::string& Action) {
    // Built piece by piece: one long chain of + makes the compiler warn of
    // a copy past a temporary's bounds that cannot happen.
    std::string command = QUORVIA_SOURCE_DIR;
    command += "/scripts/firebird-test-server ";
    command += Action;
    command += " '";
    command += QUORVIA_FIREBIRD_RESTART_STATE;
    command += "' >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void PointAtServer(TDsConnection& Connection) {
    const FbTestServerInfo& server = FbTestServer();
    Connection.SetProtocol("firebird-2.0");
    Connection.SetHostName(server.Host);
    Connection.SetPort(server.Port);
    Connection.SetDatabase(server.Database);
    Connection.SetUser(server.User);
    Connection.SetPassword(server.Password);
}

// The rows as a connection of their own reads them: "key:name" in the order
// of the keys, "," between them.
std::string Stored(const std::string& Table) {
    TDsConnection observer(nullptr);
    PointAtServer(observer);
    observer.Connect();
    return ExactValues(observer).Plain("SELECT LIST(K || ':' || N, ',') FROM (SELECT K, N FROM " + Table +
                                       " ORDER BY K)");
}

// Whether an error says the link to the server is gone.
bool NamesTheLostConnection(const std::string& Error) {
    return UpperCase(Error).find("CONNECTION") != std::string::npos;
}

// The rows a dataset shows, as Stored gives them but with "," after each;
// the dataset is left on its last row.
std::string Shown(TDataSet& Query) {
    std::string rows;
    for (Query.First(); !Query.GetEof(); Query.Next())
        rows += Query.FieldByName("K")->GetAsString() + ":" + Query.FieldByName("N")->GetAsString() + ",";
    return rows;
}

// The statuses of the dataset's rows: "u", "m", "i" for unmodified, modified
// and inserted, in the rows' order; the dataset is left on its last row.
std::string Statuses(TDataSet& Query) {
    std::string statuses;
    for (Query.First(); !Query.GetEof(); Query.Next()) statuses += "umid"[Query.UpdateStatus()];
    return statuses;
}

// Halts the server once the driver logged, without an error, a statement
// beginning with Start, the first time.
struct THaltAfter : TInterfacedObject, IDsLoggingListener {
    explicit THaltAfter(std::string Start) : FStart(std::move(Start)) {}
    void LogEvent(const TDsLoggingEvent& Event) override {
        if (FHalted || Event.ErrorCode != 0 || Event.Message.rfind(FStart, 0) != 0) return;
        FHalted = true;
        Server("halt");
    }
    std::string FStart;
    bool FHalted = false;
};

class FirebirdRestart : public ::testing::Test {
protected:
    // A server of the program's own, started before anything reads the
    // state file (FbTestServer() keeps what it read first).
    static void SetUpTestSuite() {
        setenv("QUORVIA_FIREBIRD_STATE", QUORVIA_FIREBIRD_RESTART_STATE, 1);
        std::filesystem::create_directories(std::filesystem::path(QUORVIA_FIREBIRD_RESTART_STATE).parent_path());
        Server("start");
    }
    static void TearDownTestSuite() { Server("stop"); }
    void TearDown() override { Server("resume"); }
};

// The keys at the edges of a 64-bit integer and names of characters beyond
// three bytes: an edit, a new row and a deletion, each posted while the
// server is down, or once it came back (the session the dataset opened on
// gone with it), and again; then, connected anew, made once more.
TEST_F(FirebirdRestart, APostWhileTheServerIsDownOrAfterItCameBackFailsKeepsTheChangeAndStoresNothing) {
    enum TChange { Edit, Insert, Delete };
    const struct {
        const char* Name;
        TChange Change;
        bool Restarted;     // posted once the server came back
        const char* After;  // once made anew after a reconnect
    } cases[] = {
        {"edit", Edit, false, "-9223372036854775808:a,9223372036854775807:😀é"},
        {"new row", Insert, false, "-9223372036854775808:a,0:😀é,9223372036854775807:z"},
        {"deletion", Delete, false, "-9223372036854775808:a"},
        {"edit after a restart", Edit, true, "-9223372036854775808:a,9223372036854775807:😀é"},
        {"new row after a restart", Insert, true, "-9223372036854775808:a,0:😀é,9223372036854775807:z"},
        {"deletion after a restart", Delete, true, "-9223372036854775808:a"},
    };
    int table = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int code = childprocess::Run(
            [&c, &table] {
                PrepareFirebirdEnvironment();
                DsRegisterDrivers();
                TDsConnection connection(nullptr);
                PointAtServer(connection);
                connection.Connect();
                ExactValues values(connection, "QV_RESTART_POST_" + std::to_string(++table));
                const std::string name = values.NewTable(
                    "K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(4) CHARACTER SET UTF8");
                values.Run("INSERT INTO " + name + " VALUES (-9223372036854775808, 'a')");
                values.Run("INSERT INTO " + name + " VALUES (9223372036854775807, 'z')");
                const std::string before = Stored(name);
                TDsQuery query(nullptr);
                values.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
                const auto change = [&] {
                    query.Last();
                    if (c.Change == Delete) return query.Delete();
                    if (c.Change == Insert) {
                        query.Append();
                        query.FieldByName("K")->SetAsLargeInt(0);
                    } else {
                        query.Edit();
                    }
                    query.FieldByName("N")->SetAsString("😀é");
                    query.Post();
                };
                // What the dataset holds: its state, its records and the
                // current record's name.
                const auto shown = [&] {
                    return std::to_string(query.GetState()) + "/" + std::to_string(query.GetRecordCount()) + "/" +
                           query.FieldByName("N")->GetAsString();
                };
                query.Open();
                int failed = 0;
                Server("halt");
                if (c.Restarted) Server("resume");
                const std::string error = ErrorOf(change);
                if (!NamesTheLostConnection(error)) failed |= 1;
                const std::string kept = shown();
                if (c.Change != Delete && kept.rfind(std::to_string(c.Change == Edit ? dsEdit : dsInsert), 0) != 0)
                    failed |= 2;
                if (c.Change == Delete && kept != std::to_string(dsBrowse) + "/2/z") failed |= 2;
                // Tried again, it fails the same way and keeps it all.
                const std::string again = ErrorOf([&] {
                    if (c.Change == Delete)
                        query.Delete();
                    else
                        query.Post();
                });
                if (!NamesTheLostConnection(again) || shown() != kept) failed |= 4;
                Server("resume");
                if (Stored(name) != before) failed |= 8;
                ErrorOf([&] { query.Cancel(); });
                ErrorOf([&] { connection.Disconnect(); });
                connection.Connect();
                query.Open();
                change();
                if (Stored(name) != c.After) failed |= 16;
                if (failed) std::fprintf(stderr, "%s | %s | %s\n", error.c_str(), again.c_str(), kept.c_str());
                return failed;
            },
            120);
        // 1: no error naming the lost connection; 2: the change was not
        // kept; 4: a second try did not fail so, or lost it; 8: something
        // was stored; 16: not stored once after a reconnect.
        EXPECT_EQ(code, 0);
    }
}

// Cached changes (an edit, a new row and a deletion at the edges of the
// keys) applied while the server is down: the apply fails naming the lost
// connection, as often as it is tried; the changes stay pending and shown,
// and nothing is stored.
TEST_F(FirebirdRestart, AnApplyWhileTheServerIsDownFailsAndKeepsEveryChangePending) {
    const int code = childprocess::Run(
        [] {
            PrepareFirebirdEnvironment();
            DsRegisterDrivers();
            TDsConnection connection(nullptr);
            PointAtServer(connection);
            connection.Connect();
            ExactValues values(connection, "QV_RESTART_APPLY");
            const std::string name =
                values.NewTable("K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(4) CHARACTER SET UTF8");
            for (const char* row : {"-9223372036854775808, 'a'", "1, 'b'", "9223372036854775807, 'z'"})
                values.Run("INSERT INTO " + name + " VALUES (" + row + ")");
            const std::string before = Stored(name);
            TDsQuery query(nullptr);
            values.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
            query.SetCachedUpdates(true);
            query.Open();
            query.Last();
            query.Edit();
            query.FieldByName("N")->SetAsString("😀😀😀😀");
            query.Post();
            query.Append();
            query.FieldByName("K")->SetAsLargeInt(0);
            query.FieldByName("N")->SetAsString("new");
            query.Post();
            query.First();
            query.Delete();
            const auto shown = [&] {
                std::string names;
                for (query.First(); !query.GetEof(); query.Next())
                    names += query.FieldByName("K")->GetAsString() + ":" + query.FieldByName("N")->GetAsString() + ",";
                return names;
            };
            const std::string pending = shown();
            int failed = 0;
            Server("halt");
            for (int attempt = 0; attempt < 2; ++attempt) {
                const std::string error = ErrorOf([&] { query.SetCachedUpdates(false); });
                if (!NamesTheLostConnection(error)) failed |= 1;
                if (!query.GetCachedUpdates() || shown() != pending) failed |= 2;
            }
            Server("resume");
            if (Stored(name) != before) failed |= 4;
            ErrorOf([&] { connection.Disconnect(); });
            connection.Connect();
            query.SetCachedUpdates(false);
            query.Open();
            query.Last();
            query.Edit();
            query.FieldByName("N")->SetAsString("done");
            query.Post();
            if (Stored(name) != "-9223372036854775808:a,1:b,9223372036854775807:done") failed |= 8;
            return failed;
        },
        120);
    // 1: no error naming the lost connection; 2: the changes were not kept
    // pending and shown; 4: something was stored; 8: a post after a
    // reconnect was not stored.
    EXPECT_EQ(code, 0);
}

// Cached changes (an edit, two new rows and a deletion at the edges of the
// keys) whose apply the server leaves by going down once the first of them
// was sent: the apply fails naming the lost connection, as often as it is
// tried while the server is down, the changes stay pending and shown, and
// none of them is stored, not even the first. Connected anew, each is
// stored once.
TEST_F(FirebirdRestart, AnApplyTheServerLeavesMidwayStoresEachChangeOnceAtMost) {
    const int code = childprocess::Run(
        [] {
            PrepareFirebirdEnvironment();
            DsRegisterDrivers();
            TDsConnection connection(nullptr);
            PointAtServer(connection);
            connection.Connect();
            ExactValues values(connection, "QV_RESTART_MIDWAY");
            const std::string name =
                values.NewTable("K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(4) CHARACTER SET UTF8");
            for (const char* row : {"-9223372036854775808, 'a'", "1, 'b'", "9223372036854775807, 'z'"})
                values.Run("INSERT INTO " + name + " VALUES (" + row + ")");
            const std::string before = Stored(name);
            TDsQuery query(nullptr);
            values.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
            query.SetCachedUpdates(true);
            query.Open();
            const auto edit = [&] {
                query.Last();
                query.Edit();
                query.FieldByName("N")->SetAsString("😀😀😀😀");
                query.Post();
            };
            const auto insertAndDelete = [&] {
                for (const int64_t key : {int64_t{2}, int64_t{3}}) {
                    query.Append();
                    query.FieldByName("K")->SetAsLargeInt(key);
                    query.FieldByName("N")->SetAsString("new");
                    query.Post();
                }
                query.First();
                query.Delete();
            };
            edit();
            insertAndDelete();
            const std::string pending = Shown(query);
            int failed = 0;
            auto halt = std::make_shared<THaltAfter>("UPDATE");
            DriverManager()->AddLoggingListener(halt);
            const std::string error = ErrorOf([&] { query.SetCachedUpdates(false); });
            DriverManager()->RemoveLoggingListener(halt);
            if (!halt->FHalted) failed |= 32;
            if (!NamesTheLostConnection(error)) failed |= 1;
            if (!query.GetCachedUpdates() || Shown(query) != pending || Statuses(query) != "umii") failed |= 2;
            // Tried again while the server is down, it fails the same way.
            const std::string again = ErrorOf([&] { query.SetCachedUpdates(false); });
            if (!NamesTheLostConnection(again) || !query.GetCachedUpdates() || Shown(query) != pending ||
                Statuses(query) != "umii")
                failed |= 4;
            Server("resume");
            if (Stored(name) != before) failed |= 8;
            ErrorOf([&] { connection.Disconnect(); });
            connection.Connect();
            query.Open();
            edit();
            insertAndDelete();
            query.SetCachedUpdates(false);
            if (Stored(name) != "1:b,2:new,3:new,9223372036854775807:😀😀😀😀") failed |= 16;
            if (failed)
                std::fprintf(stderr, "%s | %s | %s %s | %s\n", error.c_str(), again.c_str(), pending.c_str(),
                             Statuses(query).c_str(), Stored(name).c_str());
            return failed;
        },
        120);
    // 1: no error naming the lost connection; 2: the changes were not kept
    // pending and shown; 4: a second try did not fail so, or lost them; 8:
    // something was stored; 16: not stored once after a reconnect; 32: the
    // server was not halted.
    EXPECT_EQ(code, 0);
}

// Two posts of a transaction whose Commit meets the server down: the Commit
// fails naming the lost connection, neither post is stored, and, connected
// anew, the connection is back in auto-commit: a post is stored at once,
// and a transaction starts and commits again.
TEST_F(FirebirdRestart, ACommitWhileTheServerIsDownFailsAndStoresNeitherPost) {
    const int code = childprocess::Run(
        [] {
            PrepareFirebirdEnvironment();
            DsRegisterDrivers();
            TDsConnection connection(nullptr);
            PointAtServer(connection);
            connection.Connect();
            ExactValues values(connection, "QV_RESTART_COMMIT");
            const std::string name =
                values.NewTable("K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(4) CHARACTER SET UTF8");
            values.Run("INSERT INTO " + name + " VALUES (9223372036854775807, 'z')");
            const std::string before = Stored(name);
            TDsQuery query(nullptr);
            values.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
            query.Open();
            connection.StartTransaction();
            query.Edit();
            query.FieldByName("N")->SetAsString("one");
            query.Post();
            query.Append();
            query.FieldByName("K")->SetAsLargeInt(-9223372036854775807LL - 1);
            query.FieldByName("N")->SetAsString("😀");
            query.Post();
            int failed = 0;
            Server("halt");
            const std::string error = ErrorOf([&] { connection.Commit(); });
            if (!NamesTheLostConnection(error)) failed |= 1;
            Server("resume");
            if (Stored(name) != before) failed |= 2;
            ErrorOf([&] { connection.Rollback(); });
            ErrorOf([&] { connection.Disconnect(); });
            connection.Connect();
            if (!connection.GetAutoCommit()) failed |= 4;
            query.Open();
            query.Edit();
            query.FieldByName("N")->SetAsString("once");
            query.Post();
            if (Stored(name) != "9223372036854775807:once") failed |= 8;
            if (ErrorOf([&] {
                    connection.StartTransaction();
                    query.Append();
                    query.FieldByName("K")->SetAsLargeInt(1);
                    query.FieldByName("N")->SetAsString("new");
                    query.Post();
                    connection.Commit();
                }) != "no error" ||
                Stored(name) != "1:new,9223372036854775807:once")
                failed |= 16;
            if (failed) std::fprintf(stderr, "%s | %s\n", error.c_str(), Stored(name).c_str());
            return failed;
        },
        120);
    // 1: no error naming the lost connection; 2: something was stored; 4:
    // not back in auto-commit; 8: a post after a reconnect was not stored;
    // 16: a transaction after a reconnect did not store its post.
    EXPECT_EQ(code, 0);
}

// A transaction whose server restarted after part of its work, started or
// the connection's own with auto-commit off, does not commit its later part
// alone (see LostTransactionFailures).
TEST_F(FirebirdRestart, ATransactionWhoseServerRestartedDoesNotCommitItsLaterPartAlone) {
    int table = 0;
    for (const TLostTransactionCase& c : LostTransactionCases) {
        SCOPED_TRACE(c.Name);
        ++table;
        const int code = childprocess::Run(
            [&] {
                PrepareFirebirdEnvironment();
                DsRegisterDrivers();
                TDsConnection connection(nullptr);
                PointAtServer(connection);
                connection.Connect();
                ExactValues values(connection, "QV_RESTART_LOST_" + std::to_string(table));
                const std::string name =
                    values.NewTable("K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(4) CHARACTER SET UTF8");
                return LostTransactionFailures(
                    connection, name, c.StatementFirst,
                    [] {
                        Server("halt");
                        Server("resume");
                    },
                    [&] { return Stored(name); }, "-9223372036854775807:b,9223372036854775806:y",
                    NamesTheLostConnection, c.Held);
            },
            120);
        EXPECT_EQ(code, 0);
    }
}

// A disconnect once the server went down, with cached changes not applied
// (an edit, a new row, a deletion) that were tried or not: it closes, and
// says the changes of the dataset were not stored, where the lost link's
// error on closing was all it said. Connected anew, nothing is stored.
TEST_F(FirebirdRestart, ADisconnectAfterTheServerWentDownTellsTheCachedChangesNotStored) {
    for (const bool tried : {false, true}) {
        SCOPED_TRACE(tried ? "apply tried" : "not tried");
        const int code = childprocess::Run(
            [&] {
                PrepareFirebirdEnvironment();
                DsRegisterDrivers();
                TDsConnection connection(nullptr);
                PointAtServer(connection);
                connection.Connect();
                ExactValues values(connection, std::string("QV_RESTART_DROPPED_") + (tried ? "T" : "N"));
                const std::string name =
                    values.NewTable("K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(4) CHARACTER SET UTF8");
                values.Run("INSERT INTO " + name + " VALUES (1, 'a')");
                values.Run("INSERT INTO " + name + " VALUES (2, 'b')");
                TDsQuery query(nullptr);
                query.SetName("Names");
                values.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
                query.SetCachedUpdates(true);
                query.Open();
                query.Edit();
                query.FieldByName("N")->SetAsString("😀");
                query.Post();
                query.Append();
                query.FieldByName("K")->SetAsLargeInt(9);
                query.FieldByName("N")->SetAsString("new");
                query.Post();
                query.First();
                query.Next();
                query.Delete();
                int failed = 0;
                Server("halt");
                if (tried && !NamesTheLostConnection(ErrorOf([&] { query.SetCachedUpdates(false); }))) failed |= 1;
                const std::string told = ErrorOf([&] { connection.Disconnect(); });
                if (told.rfind("Disconnected with cached changes not applied: the changes of Names were not stored",
                               0) != 0)
                    failed |= 2;
                if (connection.GetConnected() || query.GetActive()) failed |= 4;
                Server("resume");
                if (Stored(name) != "1:a,2:b") failed |= 8;
                if (failed) std::fprintf(stderr, "%s | %s\n", told.c_str(), Stored(name).c_str());
                return failed;
            },
            120);
        // 1: the apply did not fail naming the lost connection; 2: the
        // disconnect did not say the changes were not stored; 4: not
        // disconnected; 8: something was stored.
        EXPECT_EQ(code, 0);
    }
}

// A transaction's explicit Commit (of the connection component, or of the
// driver's connection under it) through a relay that cuts the link right
// after the server answered the commit, the server answering on or going
// down with the answer: the rows are stored, and the commit says they may
// have been, where it told only the lost connection (a caller making its
// work again stored it twice). The client encrypts its requests, so the
// relay cuts the one that follows its arming.
TEST_F(FirebirdRestart, ACommitWhoseAnswerWasLostSaysItMayBeStored) {
    const struct {
        const char* Name;
        bool Driver;  // the driver's commit
        bool Down;    // the server goes down with the answer
    } cases[] = {
        {"commit", false, false},
        {"commit, server down with the answer", false, true},
        {"driver's commit", true, false},
    };
    int table = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ++table;
        const int code = childprocess::Run(
            [&] {
                PrepareFirebirdEnvironment();
                DsRegisterDrivers();
                ReplyCutter relay(FbTestServer().Host, FbTestServer().Port);
                TDsConnection connection(nullptr);
                PointAtServer(connection);
                connection.SetHostName("127.0.0.1");
                connection.SetPort(relay.Port());
                connection.Connect();
                ExactValues values(connection, "QV_RESTART_LOST_" + std::to_string(table));
                const std::string name =
                    values.NewTable("K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(4) CHARACTER SET UTF8");
                if (c.Driver)
                    connection.GetDbcConnection()->SetAutoCommit(false);
                else
                    connection.StartTransaction();
                values.Run("INSERT INTO " + name + " VALUES (1, 'a')");
                values.Run("INSERT INTO " + name + " VALUES (2, '😀')");
                // The client keeps a statement's drop back and sends it
                // before its next request: a question of the database, which
                // drops nothing, sends it first, and the relay cuts the
                // commit, not that.
                const auto attachment =
                    std::dynamic_pointer_cast<IDsInterbase6Connection>(connection.GetDbcConnection());
                QueryServerVersion(attachment->GetPlainDriver(), attachment->GetDBHandle());
                relay.CutReplyToNext([&] {
                    if (c.Down) Server("halt");
                });
                const std::string error = ErrorOf([&] {
                    if (c.Driver)
                        connection.GetDbcConnection()->Commit();
                    else
                        connection.Commit();
                });
                int failed = relay.Cuts() == 1 ? 0 : 32;
                if (error.find("was not confirmed") == std::string::npos ||
                    error.find("may have been stored") == std::string::npos)
                    failed |= 1;
                if (!NamesTheLostConnection(error)) failed |= 2;
                if (c.Down) Server("resume");
                if (Stored(name) != "1:a,2:😀") failed |= 4;
                if (failed) std::fprintf(stderr, "%s | %s\n", error.c_str(), Stored(name).c_str());
                return failed;
            },
            120);
        // 1: the commit's error does not say the changes may be stored; 2:
        // it does not name the lost connection; 4: not stored as the cut
        // left it; 32: no cut made.
        EXPECT_EQ(code, 0);
    }
}

// A dataset of many rows whose server goes down when part of them was read:
// the walk either reads every row or fails naming the lost connection,
// never ends short as if the rows were all; the rows read are the stored
// ones in order, each once. The dataset closes, and connected anew it reads
// every row.
TEST_F(FirebirdRestart, AWalkTheServerLeavesMidwayEndsWithAnErrorNotShort) {
    constexpr int Rows = 20000;
    const int code = childprocess::Run(
        [] {
            PrepareFirebirdEnvironment();
            DsRegisterDrivers();
            TDsConnection connection(nullptr);
            PointAtServer(connection);
            connection.Connect();
            ExactValues values(connection, "QV_RESTART_WALK");
            const std::string name = values.NewTable("K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(200)");
            values.Run("INSERT INTO " + name +
                       " SELECT ROW_NUMBER() OVER (), LPAD('', 200, 'x') FROM RDB$TYPES A CROSS JOIN RDB$TYPES B "
                       "ROWS " + std::to_string(Rows));
            TDsQuery query(nullptr);
            values.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
            query.Open();
            int failed = 0;
            int64_t expected = 1;
            for (; expected <= 10 && !query.GetEof(); ++expected) {
                if (query.FieldByName("K")->GetAsLargeInt() != expected) failed |= 1;
                query.Next();
            }
            Server("halt");
            const std::string error = ErrorOf([&] {
                for (; !query.GetEof(); query.Next(), ++expected)
                    if (query.FieldByName("K")->GetAsLargeInt() != expected) failed |= 1;
            });
            if (error == "no error" ? expected != Rows + 1 : !NamesTheLostConnection(error)) failed |= 2;
            const std::string closing = ErrorOf([&] { query.Close(); });
            if (closing != "no error" || query.GetActive()) failed |= 4;
            Server("resume");
            ErrorOf([&] { connection.Disconnect(); });
            connection.Connect();
            query.Open();
            int64_t count = 0;
            for (; !query.GetEof(); query.Next())
                if (query.FieldByName("K")->GetAsLargeInt() != ++count) failed |= 8;
            if (count != Rows) failed |= 8;
            if (failed)
                std::fprintf(stderr, "%s after %lld | %s\n", error.c_str(), static_cast<long long>(expected),
                             closing.c_str());
            return failed;
        },
        120);
    // 1: rows out of order or twice; 2: ended short without an error, or
    // with one that does not name the lost connection; 4: the dataset did
    // not close; 8: not every row read after a reconnect.
    EXPECT_EQ(code, 0);
}

}  // namespace
