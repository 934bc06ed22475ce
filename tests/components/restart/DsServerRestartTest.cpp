// Datasets while their MariaDB or PostgreSQL server really goes down and
// comes back: servers of the program's own (scripts/mariadb-test-server and
// scripts/postgresql-test-server), halted and resumed on their ports and
// data, so that no other test program's server is disturbed. A change made
// while the server is down fails with an error that names the lost
// connection and keeps what it was to store; nothing is stored then, nothing
// half, and once connected anew the same change is stored once. Each case
// runs in a child under a time limit: a lost server must not hang the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/DsSqlUpdate.h"
#include "components/ExactValueChecks.h"
#include "components/LostTransactionChecks.h"
#include "dbc/DsDbcLogging.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/postgresql/PgTestServer.h"
#include "rtl/SysUtils.h"
#include "support/ChildProcess.h"
#include "support/ErrorText.h"
#include "support/ReplyCutter.h"
#include "support/TestServer.h"

namespace {

enum TServerKind { skMariaDB, skPostgreSQL };

std::string KindName(const ::testing::TestParamInfo<TServerKind>& Info) {
    return Info.param == skMariaDB ? "MariaDB" : "PostgreSQL";
}

void Server(TServerKind Kind, const std::string& Action) {
    const std::string script = Kind == skMariaDB ? "mariadb-test-server" : "postgresql-test-server";
    const std::string state = Kind == skMariaDB ? QUORVIA_MARIADB_RESTART_STATE : QUORVIA_POSTGRESQL_RESTART_STATE;
    const std::string command =
        std::string(QUORVIA_SOURCE_DIR) + "/scripts/" + script + " " + Action + " '" + state + "' >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void PointAt(TServerKind Kind, TDsConnection& Connection) {
    DsRegisterDrivers();
    if (Kind == skMariaDB) {
        const TestServerInfo& server = TestServer();
        Connection.SetProtocol("mysql-4.1");
        Connection.SetHostName(server.Host);
        Connection.SetPort(server.Port);
        Connection.SetDatabase(server.Database);
        Connection.SetUser(server.User);
        Connection.SetPassword(server.Password);
    } else {
        const PgTestServerInfo& server = PgTestServer();
        Connection.SetProtocol("postgresql-8");
        Connection.SetHostName(server.Host);
        Connection.SetPort(server.Port);
        Connection.SetDatabase(server.Database);
        Connection.SetUser(server.User);
        Connection.SetPassword(server.Password);
    }
}

// The rows of a table of K and N as a connection of their own reads them:
// "key:name" in the order of the keys, "," after each.
std::string Stored(TServerKind Kind, const std::string& Table) {
    TDsConnection observer(nullptr);
    PointAt(Kind, observer);
    TDsQuery query(nullptr);
    query.SetConnection(&observer);
    query.GetSQL()->SetText("SELECT K, N FROM " + Table + " ORDER BY K");
    query.Open();
    std::string rows;
    for (; !query.GetEof(); query.Next())
        rows += query.FieldByName("K")->GetAsString() + ":" + query.FieldByName("N")->GetAsString() + ",";
    return rows;
}

// The rows a dataset shows, as Stored gives them; the dataset is left on its
// last row.
std::string Shown(TDataSet& Query) {
    std::string rows;
    for (Query.First(); !Query.GetEof(); Query.Next())
        rows += Query.FieldByName("K")->GetAsString() + ":" + Query.FieldByName("N")->GetAsString() + ",";
    return rows;
}

// Whether an error says the link to the server is gone.
bool NamesTheLostConnection(const std::string& Error) {
    const std::string text = UpperCase(Error);
    return text.find("CONNECTION") != std::string::npos || text.find("GONE AWAY") != std::string::npos;
}

// Halts the server once the driver logged, without an error, a statement
// beginning with Start, the first time.
struct THaltAfter : TInterfacedObject, IDsLoggingListener {
    THaltAfter(TServerKind Kind, std::string Start) : FKind(Kind), FStart(std::move(Start)) {}
    void LogEvent(const TDsLoggingEvent& Event) override {
        if (FHalted || Event.ErrorCode != 0 || Event.Message.rfind(FStart, 0) != 0) return;
        FHalted = true;
        Server(FKind, "halt");
    }
    TServerKind FKind;
    std::string FStart;
    bool FHalted = false;
};

const char* const Columns = "K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(4)";

// A connection to the server of Kind through a relay that can cut its link
// (in transactions of READ COMMITTED where Transactions says so), with the
// tables of its checks named from Prefix.
struct TCutLink {
    TCutLink(TServerKind Kind, bool Transactions, const std::string& Prefix)
        : Relay(Kind == skMariaDB ? std::make_unique<ReplyCutter>(TestServer().Host, TestServer().Port)
                                  : std::make_unique<ReplyCutter>(PgTestServer().Host, PgTestServer().Port)),
          Connection(nullptr),
          Values(Connection, Prefix) {
        PointAt(Kind, Connection);
        Connection.SetHostName("127.0.0.1");
        Connection.SetPort(Relay->Port());
        if (Transactions) Connection.SetTransactIsolationLevel(tiReadCommitted);
        Connection.Connect();
    }
    std::unique_ptr<ReplyCutter> Relay;
    TDsConnection Connection;
    ExactValues Values;
};

class DsServerRestart : public ::testing::TestWithParam<TServerKind> {
protected:
    // The program's own servers, each started the first time a test needs
    // it, before anything reads its state file (TestServer() and
    // PgTestServer() keep what they read first).
    static void SetUpTestSuite() {
        setenv("QUORVIA_MARIADB_STATE", QUORVIA_MARIADB_RESTART_STATE, 1);
        setenv("QUORVIA_POSTGRESQL_STATE", QUORVIA_POSTGRESQL_RESTART_STATE, 1);
    }
    static void TearDownTestSuite() {
        for (const TServerKind kind : Started()) Server(kind, "stop");
        Started().clear();
    }
    void SetUp() override {
        if (Started().count(GetParam()) != 0) return;
        const std::string state =
            GetParam() == skMariaDB ? QUORVIA_MARIADB_RESTART_STATE : QUORVIA_POSTGRESQL_RESTART_STATE;
        std::filesystem::create_directories(std::filesystem::path(state).parent_path());
        Server(GetParam(), "start");
        Started().insert(GetParam());
    }
    void TearDown() override { Server(GetParam(), "resume"); }
    static std::set<TServerKind>& Started() {
        static std::set<TServerKind> started;
        return started;
    }
};

// The keys at the edges of a 64-bit integer and names of characters beyond
// three bytes: an edit, a new row and a deletion, each posted while the
// server is down, or once it came back (the session the dataset opened on
// gone with it), and again; then, connected anew, made once more.
TEST_P(DsServerRestart, APostWhileTheServerIsDownOrAfterItCameBackFailsKeepsTheChangeAndStoresNothing) {
    enum TChange { Edit, Insert, Delete };
    const struct {
        const char* Name;
        TChange Change;
        bool Restarted;     // posted once the server came back
        const char* After;  // once made anew after a reconnect
    } cases[] = {
        {"edit", Edit, false, "-9223372036854775808:a,9223372036854775807:😀é,"},
        {"new row", Insert, false, "-9223372036854775808:a,0:😀é,9223372036854775807:z,"},
        {"deletion", Delete, false, "-9223372036854775808:a,"},
        {"edit after a restart", Edit, true, "-9223372036854775808:a,9223372036854775807:😀é,"},
        {"new row after a restart", Insert, true, "-9223372036854775808:a,0:😀é,9223372036854775807:z,"},
        {"deletion after a restart", Delete, true, "-9223372036854775808:a,"},
    };
    const TServerKind kind = GetParam();
    int table = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ++table;
        const int code = childprocess::Run(
            [&] {
                TDsConnection connection(nullptr);
                PointAt(kind, connection);
                connection.Connect();
                ExactValues values(connection, "qv_restart_post_" + std::to_string(table));
                const std::string name = values.NewTable(Columns);
                values.Run("INSERT INTO " + name + " VALUES (-9223372036854775808, 'a')");
                values.Run("INSERT INTO " + name + " VALUES (9223372036854775807, 'z')");
                const std::string before = Stored(kind, name);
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
                const auto state = [&] {
                    return std::to_string(query.GetState()) + "/" + std::to_string(query.GetRecordCount()) + "/" +
                           query.FieldByName("N")->GetAsString();
                };
                query.Open();
                int failed = 0;
                Server(kind, "halt");
                if (c.Restarted) Server(kind, "resume");
                const std::string error = ErrorOf(change);
                if (!NamesTheLostConnection(error)) failed |= 1;
                const std::string kept = state();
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
                if (!NamesTheLostConnection(again) || state() != kept) failed |= 4;
                Server(kind, "resume");
                if (Stored(kind, name) != before) failed |= 8;
                ErrorOf([&] { query.Cancel(); });
                ErrorOf([&] { connection.Disconnect(); });
                connection.Connect();
                query.Open();
                change();
                if (Stored(kind, name) != c.After) failed |= 16;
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

// The statuses of the dataset's rows: "u", "m", "i" for unmodified, modified
// and inserted, in the rows' order; the dataset is left on its last row.
std::string Statuses(TDataSet& Query) {
    std::string statuses;
    for (Query.First(); !Query.GetEof(); Query.Next()) statuses += "umid"[Query.UpdateStatus()];
    return statuses;
}

// Cached changes (an edit, two new rows and a deletion at the edges of the
// keys) whose apply the server leaves by going down once the first of them
// was sent: the apply fails naming the lost connection, as often as it is
// tried while the server is down, and the changes stay pending and shown.
// Where the connection holds transactions none of them is stored, not even
// the first; where every statement is stored as it runs (PostgreSQL without
// an isolation level) the first is stored and no longer pending, so that it
// is never sent twice. Connected anew, what was not stored is stored once.
TEST_P(DsServerRestart, AnApplyTheServerLeavesMidwayStoresEachChangeOnceAtMost) {
    const TServerKind kind = GetParam();
    for (const TDsTransactIsolationLevel level : {tiNone, tiReadCommitted}) {
        SCOPED_TRACE(level == tiNone ? "no level" : "read committed");
        const bool asItRuns = kind == skPostgreSQL && level == tiNone;
        const int code = childprocess::Run(
            [&] {
                TDsConnection connection(nullptr);
                PointAt(kind, connection);
                connection.SetTransactIsolationLevel(level);
                connection.Connect();
                ExactValues values(connection, "qv_restart_apply");
                const std::string name = values.NewTable(Columns);
                for (const char* row : {"-9223372036854775808, 'a'", "1, 'b'", "9223372036854775807, 'z'"})
                    values.Run("INSERT INTO " + name + " VALUES (" + row + ")");
                const std::string before = Stored(kind, name);
                TDsQuery query(nullptr);
                values.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
                query.SetCachedUpdates(true);
                query.Open();
                query.Last();
                query.Edit();
                query.FieldByName("N")->SetAsString("😀😀😀😀");
                query.Post();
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
                insertAndDelete();
                const std::string pending = Shown(query);
                int failed = 0;
                auto halt = std::make_shared<THaltAfter>(kind, "UPDATE");
                DriverManager()->AddLoggingListener(halt);
                const std::string error = ErrorOf([&] { query.SetCachedUpdates(false); });
                DriverManager()->RemoveLoggingListener(halt);
                if (!halt->FHalted) failed |= 32;
                if (!NamesTheLostConnection(error)) failed |= 1;
                const std::string statuses = asItRuns ? "uuii" : "umii";
                if (!query.GetCachedUpdates() || Shown(query) != pending || Statuses(query) != statuses)
                    failed |= 2;
                // Tried again while the server is down, it fails the same way.
                const std::string again = ErrorOf([&] { query.SetCachedUpdates(false); });
                if (!NamesTheLostConnection(again) || !query.GetCachedUpdates() || Shown(query) != pending ||
                    Statuses(query) != statuses)
                    failed |= 4;
                Server(kind, "resume");
                const std::string edited = "-9223372036854775808:a,1:b,9223372036854775807:😀😀😀😀,";
                if (Stored(kind, name) != (asItRuns ? edited : before)) failed |= 8;
                ErrorOf([&] { connection.Disconnect(); });
                connection.Connect();
                query.Open();
                if (!asItRuns) {
                    query.Last();
                    query.Edit();
                    query.FieldByName("N")->SetAsString("😀😀😀😀");
                    query.Post();
                }
                insertAndDelete();
                query.SetCachedUpdates(false);
                if (Stored(kind, name) != "1:b,2:new,3:new,9223372036854775807:😀😀😀😀,") failed |= 16;
                if (failed)
                    std::fprintf(stderr, "%s | %s | %s %s\n", error.c_str(), again.c_str(), pending.c_str(),
                                 Statuses(query).c_str());
                return failed;
            },
            120);
        // 1: no error naming the lost connection; 2: the changes were not
        // kept pending and shown; 4: a second try did not fail so, or lost
        // them; 8: not stored as the connection stores; 16: not stored once
        // after a reconnect; 32: the server was not halted.
        EXPECT_EQ(code, 0);
    }
}

// Opens Query with cached updates and makes three changes it keeps back:
// the first row's N becomes "ed", a row 9 "new" is added (of master 1, where
// the rows have one), and the second row is deleted.
void MakeCachedChanges(TDsQuery& Query) {
    Query.SetCachedUpdates(true);
    Query.Open();
    Query.Edit();
    Query.FieldByName("N")->SetAsString("ed");
    Query.Post();
    Query.Append();
    Query.FieldByName("K")->SetAsLargeInt(9);
    Query.FieldByName("N")->SetAsString("new");
    if (TField* master = Query.FindField("M")) master->SetAsLargeInt(1);
    Query.Post();
    Query.First();
    Query.Next();
    Query.Delete();
}

// Cached changes not applied (an edit, a new row, a deletion), in a dataset
// read anew by a Refresh, by its sort cleared or, as a detail, by its
// master's scroll, with the server answering and with the server down: the
// read is refused before it lets go of the rows, naming the changes, which
// stay pending and shown, where they were dropped without a word (with the
// server down the dataset was closed too). Nothing is stored until they are applied, and applied
// they are stored once.
TEST_P(DsServerRestart, AReadAnewKeepsCachedChangesNotAppliedWithTheServerUpOrDown) {
    const TServerKind kind = GetParam();
    for (const bool down : {false, true})
        for (const std::string way : {"refresh", "sort cleared", "master scroll"}) {
            SCOPED_TRACE(std::string(down ? "server down, " : "server up, ") + way);
            const bool asDetail = way == "master scroll";
            const int code = childprocess::Run(
                [&] {
                    TDsConnection connection(nullptr);
                    PointAt(kind, connection);
                    connection.Connect();
                    ExactValues values(connection, "qv_restart_reread");
                    const std::string master = values.NewTable("K BIGINT NOT NULL PRIMARY KEY");
                    const std::string name = values.NewTable(std::string(Columns) + ", M BIGINT");
                    values.Run("INSERT INTO " + master + " VALUES (1), (2)");
                    values.Run("INSERT INTO " + name + " VALUES (1, 'a', 1), (2, 'b', 1), (3, 'c', 2)");
                    const std::string before = Stored(kind, name);
                    TDsQuery masterQuery(nullptr);
                    values.Prepare(masterQuery, wmWhereKeyOnly, "SELECT K FROM " + master + " ORDER BY K");
                    TDataSource source(nullptr);
                    source.SetDataSet(&masterQuery);
                    TDsQuery query(nullptr);
                    query.SetName("Names");
                    values.Prepare(query, wmWhereKeyOnly,
                                   "SELECT K, N, M FROM " + name + (asDetail ? " WHERE M = :K" : "") + " ORDER BY K");
                    if (asDetail) query.SetDataSource(&source);
                    masterQuery.Open();
                    MakeCachedChanges(query);
                    if (way == "sort cleared") query.SetSortedFields("K DESC");
                    const std::string pending = Shown(query), statuses = Statuses(query);
                    int failed = 0;
                    if (down) Server(kind, "halt");
                    const std::string error = ErrorOf([&] {
                        if (asDetail)
                            masterQuery.Next();
                        else if (way == "sort cleared")
                            query.SetSortedFields("");
                        else
                            query.Refresh();
                    });
                    if (error.find("Cannot refresh Names: it holds cached changes not applied") == std::string::npos)
                        failed |= 1;
                    if (!query.GetActive() || !query.GetCachedUpdates() || Shown(query) != pending ||
                        Statuses(query) != statuses)
                        failed |= 2;
                    if (down) Server(kind, "resume");
                    if (Stored(kind, name) != before) failed |= 4;
                    if (!down) {
                        query.SetCachedUpdates(false);
                        if (Stored(kind, name) != "1:ed,3:c,9:new,") failed |= 8;
                        // Applied, the rows are read anew as before (a
                        // detail's for the master's row now current).
                        if (ErrorOf([&] { query.Refresh(); }) != "no error" ||
                            Shown(query) != (asDetail ? "3:c," : "1:ed,3:c,9:new,"))
                            failed |= 16;
                    }
                    if (failed)
                        std::fprintf(stderr, "%s | %s %s | %s\n", error.c_str(), pending.c_str(), statuses.c_str(),
                                     Stored(kind, name).c_str());
                    return failed;
                },
                120);
            // 1: the read was not refused naming the changes; 2: the changes
            // were not kept pending and shown; 4: something was stored; 8:
            // not stored once applied; 16: no refresh once applied.
            EXPECT_EQ(code, 0);
        }
}

// A new table of the link's holding the rows 1:a, 2:b and 3:c, and Query,
// named "Names", prepared to read them; the table's name.
std::string PrepareNames(TCutLink& Link, TDsQuery& Query) {
    const std::string name = Link.Values.NewTable(Columns);
    Link.Values.Run("INSERT INTO " + name + " VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    Query.SetName("Names");
    Link.Values.Prepare(Query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
    return name;
}

// Cached changes (an edit, a new row, a deletion) applied through a relay
// that cuts the link right after the server answered one request, the server
// answering on or going down with the answer. Cut after the commit, the
// changes are stored: the apply says they may have been, and so does the
// disconnect, where both said they were not (applied again once connected
// anew, they would be stored twice); they stay pending and shown. Cut after
// a change before the commit, nothing is stored and both say so, as before.
TEST_P(DsServerRestart, AnApplyWhoseCommitAnswerWasLostSaysItMayBeStored) {
    const TServerKind kind = GetParam();
    struct TCase {
        const char* Request;
        bool Down;
        bool Committed;
    };
    const char* const commit = kind == skMariaDB ? "\x03" "COMMIT" : "COMMIT";
    const char* const insert = "INSERT INTO";
    for (const TCase& c : {TCase{commit, false, true}, TCase{commit, true, true}, TCase{insert, false, false}}) {
        SCOPED_TRACE(std::string(c.Request) + (c.Down ? ", server down with the answer" : ""));
        const int code = childprocess::Run(
            [&] {
                TCutLink link(kind, true, "qv_restart_unconfirmed");
                TDsQuery query(nullptr);
                const std::string name = PrepareNames(link, query);
                const std::string before = Stored(kind, name);
                MakeCachedChanges(query);
                const std::string pending = Shown(query), statuses = Statuses(query);
                link.Relay->CutReplyTo(c.Request, [&] {
                    if (c.Down) Server(kind, "halt");
                });
                const std::string error = ErrorOf([&] { query.SetCachedUpdates(false); });
                int failed = link.Relay->Cuts() == 1 ? 0 : 32;
                const bool mayBe = error.find("was not confirmed") != std::string::npos &&
                                   error.find("may have been stored") != std::string::npos;
                if (mayBe != c.Committed || !NamesTheLostConnection(error)) failed |= 1;
                if (!query.GetCachedUpdates() || Shown(query) != pending || Statuses(query) != statuses) failed |= 2;
                if (c.Down) Server(kind, "resume");
                if (Stored(kind, name) != (c.Committed ? "1:ed,3:c,9:new," : before)) failed |= 4;
                const std::string told = ErrorOf([&] { link.Connection.Disconnect(); });
                if (told != (c.Committed ? "Disconnected with cached changes whose commit was not confirmed: the "
                                           "changes of Names may have been stored"
                                         : "Disconnected with cached changes not applied: the changes of Names "
                                           "were not stored"))
                    failed |= 8;
                if (failed) std::fprintf(stderr, "%s | %s | %s\n", error.c_str(), told.c_str(), Stored(kind, name).c_str());
                return failed;
            },
            120);
        // 1: the apply's error does not tell the outcome as it is; 2: the
        // changes were not kept pending and shown; 4: not stored as the cut
        // left it; 8: the disconnect does not tell it; 32: no cut made.
        EXPECT_EQ(code, 0);
    }
}

// A new row whose answer the relay cuts on a connection without an isolation
// level, in an apply of cached changes (an edit, then the new row, then a
// deletion) or posted alone in auto-commit, by the dataset's own statements
// or by an update object's. Where the server stores each statement as it
// runs (a post, and PostgreSQL's apply) the row is stored: the apply, the
// post and the disconnect say it may have been, where they said it failed
// (posted again, the row was stored twice); the changes not sent stay
// pending. Where the apply holds a transaction (MariaDB) nothing is stored,
// and so it is told.
TEST_P(DsServerRestart, AChangeStoredAsItRanWhoseAnswerWasLostSaysItMayBeStored) {
    const TServerKind kind = GetParam();
    for (const bool updateObject : {false, true})
    for (const bool cached : {true, false}) {
        SCOPED_TRACE(std::string(cached ? "apply" : "post") + (updateObject ? " of an update object" : ""));
        const bool asItRuns = kind == skPostgreSQL || !cached;
        const int code = childprocess::Run(
            [&] {
                TCutLink link(kind, false, "qv_restart_as_it_ran");
                TDsQuery query(nullptr);
                const std::string name = PrepareNames(link, query);
                const std::string before = Stored(kind, name);
                TDsUpdateSQL update(nullptr);
                if (updateObject) {
                    update.GetModifySQL()->SetText("UPDATE " + name + " SET N = :N WHERE K = :OLD_K");
                    update.GetInsertSQL()->SetText("INSERT INTO " + name + " (K, N) VALUES (:K, :N)");
                    update.GetDeleteSQL()->SetText("DELETE FROM " + name + " WHERE K = :OLD_K");
                    query.SetUpdateObject(&update);
                }
                if (cached) {
                    MakeCachedChanges(query);
                } else {
                    query.Open();
                    query.Append();
                    query.FieldByName("K")->SetAsLargeInt(9);
                    query.FieldByName("N")->SetAsString("new");
                }
                link.Relay->CutReplyTo("INSERT INTO");
                const std::string error = ErrorOf([&] {
                    if (cached)
                        query.SetCachedUpdates(false);
                    else
                        query.Post();
                });
                int failed = link.Relay->Cuts() == 1 ? 0 : 32;
                const bool mayBe = error.find("was not confirmed") != std::string::npos &&
                                   error.find("may have been stored") != std::string::npos;
                if (mayBe != asItRuns || !NamesTheLostConnection(error)) failed |= 1;
                if (cached) {
                    if (!query.GetCachedUpdates() || Shown(query) != "1:ed,3:c,9:new," ||
                        Statuses(query) != (asItRuns ? "uui" : "mui"))
                        failed |= 2;
                } else if (query.GetState() != dsInsert) {
                    failed |= 2;
                }
                const std::string stored = cached ? "1:ed,2:b,3:c,9:new," : "1:a,2:b,3:c,9:new,";
                if (Stored(kind, name) != (asItRuns ? stored : before)) failed |= 4;
                if (cached) {
                    const std::string told = ErrorOf([&] { link.Connection.Disconnect(); });
                    if (told != (asItRuns ? "Disconnected with cached changes whose commit was not confirmed: the "
                                            "changes of Names may have been stored"
                                          : "Disconnected with cached changes not applied: the changes of Names "
                                            "were not stored"))
                        failed |= 8;
                }
                if (failed)
                    std::fprintf(stderr, "%s | %s | %s\n", error.c_str(), Stored(kind, name).c_str(),
                                 cached ? Statuses(query).c_str() : "");
                return failed;
            },
            120);
        // 1: the error does not tell the outcome as it is, or does not name
        // the lost connection; 2: the changes were not kept pending; 4: not
        // stored as the cut left it; 8: the disconnect does not tell it; 32:
        // no cut made.
        EXPECT_EQ(code, 0);
    }
}

// A transaction's explicit Commit (of the connection component, or of the
// driver's connection under it) through a relay that cuts the link right
// after the server answered it, the server answering on or going down with
// the answer: the rows are stored, and the Commit says they may have been,
// where it told only the lost connection (a caller making its work again
// stored it twice). A commit a live server refuses (a deferred key of
// PostgreSQL) keeps its own error, and the next transaction is one: rolled
// back, it stores nothing.
TEST_P(DsServerRestart, ACommitWhoseAnswerWasLostSaysItMayBeStored) {
    const TServerKind kind = GetParam();
    enum TEnd { eLost, eLostServerDown, eRefused };
    struct TCase {
        TEnd End;
        bool Driver;
    };
    std::vector<TCase> cases{{eLost, false}, {eLostServerDown, false}, {eLost, true}};
    if (kind == skPostgreSQL) cases.push_back({eRefused, false});
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.End == eRefused ? "refused" : c.End == eLost ? "answer lost" : "answer lost, server down") +
                     (c.Driver ? ", driver's commit" : ""));
        const int code = childprocess::Run(
            [&] {
                TCutLink link(kind, true, "qv_restart_commit_lost");
                const std::string name =
                    link.Values.NewTable(c.End == eRefused ? "K BIGINT NOT NULL, N VARCHAR(4), CONSTRAINT "
                                                        "qv_restart_commit_lost_k UNIQUE (K) DEFERRABLE "
                                                        "INITIALLY DEFERRED"
                                                      : Columns);
                if (c.Driver)
                    link.Connection.GetDbcConnection()->SetAutoCommit(false);
                else
                    link.Connection.StartTransaction();
                link.Values.Run("INSERT INTO " + name + " VALUES (1, 'a')");
                link.Values.Run("INSERT INTO " + name + " VALUES (" + (c.End == eRefused ? "1" : "2") + ", 'b')");
                if (c.End != eRefused)
                    link.Relay->CutReplyTo(kind == skMariaDB ? "\x03" "COMMIT" : "COMMIT", [&] {
                        if (c.End == eLostServerDown) Server(kind, "halt");
                    });
                const std::string error = ErrorOf([&] {
                    if (c.Driver)
                        link.Connection.GetDbcConnection()->Commit();
                    else
                        link.Connection.Commit();
                });
                int failed = link.Relay->Cuts() == (c.End == eRefused ? 0 : 1) ? 0 : 32;
                const bool mayBe = error.find("was not confirmed") != std::string::npos &&
                                   error.find("may have been stored") != std::string::npos;
                if (mayBe != (c.End != eRefused) || error == "no error") failed |= 1;
                if (c.End != eRefused && !NamesTheLostConnection(error)) failed |= 2;
                if (c.End == eLostServerDown) Server(kind, "resume");
                if (Stored(kind, name) != (c.End == eRefused ? "" : "1:a,2:b,")) failed |= 4;
                if (c.End == eRefused) {
                    link.Connection.StartTransaction();
                    link.Values.Run("INSERT INTO " + name + " VALUES (3, 'c')");
                    link.Connection.Rollback();
                    if (Stored(kind, name) != "") failed |= 8;
                }
                if (failed) std::fprintf(stderr, "%s | %s\n", error.c_str(), Stored(kind, name).c_str());
                return failed;
            },
            120);
        // 1: the commit's error does not tell the outcome as it is; 2: it
        // does not name the lost connection; 4: not stored as the cut or
        // the refusal left it; 8: the next transaction stored a statement
        // at once; 32: no cut made.
        EXPECT_EQ(code, 0);
    }
}

// Catalogue questions (a table's listing, columns, keys, indexes) whose
// answer the relay cuts: the question fails naming the lost connection,
// where a table of the session (found by its columns) was answered as no
// such table, and kept so; asked again once connected anew, it is
// answered. A table that is not there is an empty answer, no error.
TEST_P(DsServerRestart, ACatalogueQuestionWhoseAnswerWasLostIsAnErrorNotNoSuchTable) {
    const TServerKind kind = GetParam();
    enum TQuestion { qTables, qColumns, qPrimaryKeys, qIndexes };
    struct TCase {
        TQuestion Question;
        bool OfSession;    // the temporary table
        const char* Cut;   // nullptr: the table is not there, nothing is cut
    };
    const bool maria = kind == skMariaDB;
    const std::vector<TCase> cases{
        {qTables, true, maria ? "SHOW COLUMNS" : "pg_class"},
        {qColumns, true, maria ? "SHOW COLUMNS" : "pg_attribute"},
        {qColumns, true, maria ? "lower_case_table_names" : "pg_type"},
        {qTables, false, maria ? "SHOW TABLES" : "pg_class"},
        {qPrimaryKeys, false, maria ? "SHOW KEYS" : "pg_index"},
        {qIndexes, false, maria ? "SHOW INDEX" : "pg_index"},
        {qTables, false, nullptr},
        {qColumns, false, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Question) + (c.OfSession ? " temporary" : "") + " " + (c.Cut ? c.Cut : "missing"));
        const int code = childprocess::Run(
            [&] {
                TCutLink link(kind, false, "qv_restart_catalogue");
                std::string name = c.OfSession ? "qv_restart_session" : link.Values.NewTable(Columns);
                if (c.OfSession) link.Values.Run("CREATE TEMPORARY TABLE " + name + " (" + Columns + ")");
                if (!c.Cut) name = "qv_restart_not_there";
                if (!maria) name = LowerCase(name);
                const IDsDatabaseMetadataPtr catalogue = link.Connection.GetDbcConnection()->GetMetadata();
                const std::string pattern = catalogue->AddEscapeCharToWildcards(name);
                if (c.Cut) link.Relay->CutReplyTo(c.Cut);
                int rows = -1;
                const auto ask = [&] {
                    rows = -1;
                    return ErrorOf([&] {
                        IDsResultSetPtr answer;
                        switch (c.Question) {
                            case qTables: answer = catalogue->GetTables("", "", pattern, {}); break;
                            case qColumns: answer = catalogue->GetColumns("", "", pattern, ""); break;
                            case qPrimaryKeys: answer = catalogue->GetPrimaryKeys("", "", name); break;
                            case qIndexes: answer = catalogue->GetIndexInfo("", "", name, false, false); break;
                        }
                        for (rows = 0; answer && answer->Next();) ++rows;
                    });
                };
                const std::string error = ask();
                int failed = link.Relay->Cuts() == (c.Cut ? 1 : 0) ? 0 : 32;
                if (c.Cut && !NamesTheLostConnection(error)) failed |= 1;
                if (!c.Cut && (error != "no error" || rows != 0)) failed |= 2;
                if (c.Cut) {
                    // The same connection, and catalogue, connected anew.
                    const IDsConnectionPtr dbc = link.Connection.GetDbcConnection();
                    dbc->Close();
                    dbc->Open();
                    if (c.OfSession) link.Values.Run("CREATE TEMPORARY TABLE " + name + " (" + Columns + ")");
                    if (ask() != "no error" || rows < 1) failed |= 4;
                }
                if (failed) std::fprintf(stderr, "%s | %d rows\n", error.c_str(), rows);
                return failed;
            },
            120);
        // 1: a lost answer was not an error naming the lost connection; 2:
        // no such table was not an empty answer; 4: asked again once
        // connected anew, the table was not found; 32: no cut made.
        EXPECT_EQ(code, 0);
    }
}

// Two posts of a transaction whose Commit meets the server down: the Commit
// fails naming the lost connection, neither post is stored, and, connected
// anew, the connection is back in auto-commit: a post is stored at once,
// and a transaction starts and commits again.
TEST_P(DsServerRestart, ACommitWhileTheServerIsDownFailsAndStoresNeitherPost) {
    const TServerKind kind = GetParam();
    const int code = childprocess::Run(
        [&] {
            TDsConnection connection(nullptr);
            PointAt(kind, connection);
            // Without a level a PostgreSQL connection stores every statement
            // as it runs.
            if (kind == skPostgreSQL) connection.SetTransactIsolationLevel(tiReadCommitted);
            connection.Connect();
            ExactValues values(connection, "qv_restart_commit");
            const std::string name = values.NewTable(Columns);
            values.Run("INSERT INTO " + name + " VALUES (9223372036854775807, 'z')");
            const std::string before = Stored(kind, name);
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
            Server(kind, "halt");
            const std::string error = ErrorOf([&] { connection.Commit(); });
            if (!NamesTheLostConnection(error)) failed |= 1;
            Server(kind, "resume");
            if (Stored(kind, name) != before) failed |= 2;
            ErrorOf([&] { connection.Rollback(); });
            ErrorOf([&] { connection.Disconnect(); });
            connection.Connect();
            if (!connection.GetAutoCommit()) failed |= 4;
            query.Open();
            query.Edit();
            query.FieldByName("N")->SetAsString("once");
            query.Post();
            if (Stored(kind, name) != "9223372036854775807:once,") failed |= 8;
            if (ErrorOf([&] {
                    connection.StartTransaction();
                    query.Append();
                    query.FieldByName("K")->SetAsLargeInt(1);
                    query.FieldByName("N")->SetAsString("new");
                    query.Post();
                    connection.Commit();
                }) != "no error" ||
                Stored(kind, name) != "1:new,9223372036854775807:once,")
                failed |= 16;
            if (failed) std::fprintf(stderr, "%s\n", error.c_str());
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
TEST_P(DsServerRestart, ATransactionWhoseServerRestartedDoesNotCommitItsLaterPartAlone) {
    const TServerKind kind = GetParam();
    int table = 0;
    for (const TLostTransactionCase& c : LostTransactionCases) {
        SCOPED_TRACE(c.Name);
        ++table;
        const int code = childprocess::Run(
            [&] {
                TDsConnection connection(nullptr);
                PointAt(kind, connection);
                // Without a level a PostgreSQL connection stores every
                // statement as it runs.
                if (kind == skPostgreSQL) connection.SetTransactIsolationLevel(tiReadCommitted);
                connection.Connect();
                ExactValues values(connection, "qv_restart_lost_" + std::to_string(table));
                const std::string name = values.NewTable(Columns);
                return LostTransactionFailures(
                    connection, name, c.StatementFirst,
                    [&] {
                        Server(kind, "halt");
                        Server(kind, "resume");
                    },
                    [&] { return Stored(kind, name); }, "-9223372036854775807:b,9223372036854775806:y,",
                    NamesTheLostConnection, c.Held);
            },
            120);
        EXPECT_EQ(code, 0);
    }
}

// With auto-commit off, a COMMIT or ROLLBACK sent as SQL through a query ends
// the transaction: what ran before it is no part of the one after. The
// connection made again after it (nothing run since) loses no transaction,
// and the next Commit stores the work of the new one, where it was refused
// as a transaction lost (told to make its changes again, stored once
// already). On PostgreSQL a Rollback after it undoes what ran since, where
// the block the text ended left every later statement stored as it ran.
// Work run after the text and lost with the connection is refused as before.
TEST_P(DsServerRestart, ATransactionEndedBySQLTextIsOverForTheConnection) {
    const TServerKind kind = GetParam();
    enum TAfter { Nothing, Reconnect, RunThenRollback, RunThenReconnect };
    // A deadlock's error (raised by SIGNAL) rolled MariaDB's transaction
    // back before the text: the work made again after a ROLLBACK is the next
    // transaction's, stored by Commit, where it was rolled back too.
    const char* const deadlock = "SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, MESSAGE_TEXT = 'deadlock'";
    const struct {
        const char* Failing;  // run before the text, its error let be
        const char* Text;
        TAfter After;
        bool Refused;         // the Commit after it
        const char* Stored;   // in the end
    } cases[] = {
        {nullptr, "COMMIT", Reconnect, false, "1:a,9:z,"},
        {nullptr, "rollback work;", Reconnect, false, "9:z,"},
        {nullptr, "COMMIT", RunThenRollback, false, "1:a,9:z,"},
        {nullptr, "COMMIT", RunThenReconnect, true, "1:a,"},
        {kind == skMariaDB ? deadlock : nullptr, "ROLLBACK", Nothing, false, "9:z,"},
    };
    int table = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " " + std::to_string(c.After));
        ++table;
        const int code = childprocess::Run(
            [&] {
                TDsConnection connection(nullptr);
                PointAt(kind, connection);
                connection.SetTransactIsolationLevel(tiReadCommitted);
                connection.Connect();
                ExactValues values(connection, "qv_restart_text_end_" + std::to_string(table));
                const std::string name = values.NewTable(Columns);
                TDsQuery query(nullptr);
                query.SetConnection(&connection);
                const auto run = [&](const std::string& SQL) {
                    query.GetSQL()->SetText(SQL);
                    query.ExecuteSQL();
                };
                connection.SetAutoCommit(false);
                run("INSERT INTO " + name + " VALUES (1, 'a')");
                if (c.Failing) ErrorOf([&] { run(c.Failing); });
                run(c.Text);
                if (c.After == RunThenRollback || c.After == RunThenReconnect)
                    run("INSERT INTO " + name + " VALUES (2, 'b')");
                if (c.After == RunThenRollback) connection.Rollback();
                if (c.After == Reconnect || c.After == RunThenReconnect) {
                    ErrorOf([&] { connection.Disconnect(); });
                    connection.Connect();
                }
                run("INSERT INTO " + name + " VALUES (9, 'z')");
                const std::string error = ErrorOf([&] { connection.Commit(); });
                int failed = 0;
                if ((error == STransactionLostWithConnection) != c.Refused ||
                    (!c.Refused && error != "no error"))
                    failed |= 1;
                if (c.Refused) connection.Rollback();
                if (Stored(kind, name) != c.Stored) failed |= 2;
                if (failed) std::fprintf(stderr, "%s | %s\n", error.c_str(), Stored(kind, name).c_str());
                return failed;
            },
            120);
        // 1: the Commit refused or took the transaction otherwise than it
        // stands; 2: not stored as the texts and calls left it.
        EXPECT_EQ(code, 0);
    }
}

// A dataset of many rows, read as it is walked or at once, whose server goes
// down when part of them was read: the walk either reads every row or fails
// naming the lost connection, never ends short as if the rows were all; the
// rows read are the stored ones in order, each once. The dataset closes,
// and connected anew it reads every row.
TEST_P(DsServerRestart, AWalkTheServerLeavesMidwayEndsWithAnErrorNotShort) {
    const TServerKind kind = GetParam();
    constexpr int Rows = 20000;
    for (const bool streamed : {true, false}) {
        SCOPED_TRACE(streamed ? "streamed" : "read at once");
        const int code = childprocess::Run(
            [&] {
                TDsConnection connection(nullptr);
                PointAt(kind, connection);
                if (streamed) connection.GetProperties()->Add("useresult=true");
                connection.Connect();
                ExactValues values(connection, "qv_restart_walk");
                const std::string name = values.NewTable("K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(200)");
                values.Run("INSERT INTO " + name +
                           (kind == skMariaDB ? " SELECT seq, REPEAT('x', 200) FROM seq_1_to_" + std::to_string(Rows)
                                              : " SELECT g, repeat('x', 200) FROM generate_series(1, " +
                                                    std::to_string(Rows) + ") g"));
                TDsQuery query(nullptr);
                values.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
                query.Open();
                int failed = 0;
                int64_t expected = 1;
                for (; expected <= 10 && !query.GetEof(); ++expected) {
                    if (query.FieldByName("K")->GetAsLargeInt() != expected) failed |= 1;
                    query.Next();
                }
                Server(kind, "halt");
                const std::string error = ErrorOf([&] {
                    for (; !query.GetEof(); query.Next(), ++expected)
                        if (query.FieldByName("K")->GetAsLargeInt() != expected) failed |= 1;
                });
                if (error == "no error" ? expected != Rows + 1 : !NamesTheLostConnection(error)) failed |= 2;
                if (ErrorOf([&] { query.Close(); }) != "no error") failed |= 4;
                Server(kind, "resume");
                ErrorOf([&] { connection.Disconnect(); });
                connection.Connect();
                query.Open();
                int64_t count = 0;
                for (; !query.GetEof(); query.Next())
                    if (query.FieldByName("K")->GetAsLargeInt() != ++count) failed |= 8;
                if (count != Rows) failed |= 8;
                if (failed) std::fprintf(stderr, "%s after %lld\n", error.c_str(), static_cast<long long>(expected));
                return failed;
            },
            120);
        // 1: rows out of order or twice; 2: ended short without an error,
        // or with one that does not name the lost connection; 4: the
        // dataset did not close; 8: not every row read after a reconnect.
        EXPECT_EQ(code, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, DsServerRestart, ::testing::Values(skMariaDB, skPostgreSQL), KindName);

}  // namespace

