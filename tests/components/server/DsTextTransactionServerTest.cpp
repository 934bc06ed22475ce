// A transaction begun by the text of a statement (START TRANSACTION, BEGIN)
// with auto-commit on, on the private MariaDB server: what a dataset posts
// or applies meanwhile belongs to that transaction, which the COMMIT or
// ROLLBACK sent as SQL ends; neither a post nor an apply ends it for it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "DsServerSupport.h"
#include "components/DsSqlUpdate.h"
#include "dbc/DsMessages.h"
#include "support/ChildProcess.h"

using Strings = std::vector<std::string>;

namespace {

// The names and the notes, as a session of its own reads them.
Strings TextTransactionRows() {
    auto observer = MakeServerConnection();
    observer->Connect();
    return ColumnOf(*observer,
                    "SELECT CONCAT(ID, ':', NAME), 0 AS K, ID AS I FROM dst_names UNION ALL "
                    "SELECT CONCAT('note ', NOTE), 1, 0 FROM dst_notes ORDER BY K, I, 1");
}

// Ends the connection's session from a session of its own.
void KillSession(TDsConnection& Connection) {
    auto killer = MakeServerConnection();
    killer->Connect();
    RunSQL(*killer, {("KILL CONNECTION " + ColumnOf(Connection, "SELECT CONNECTION_ID()").at(0)).c_str()});
}

// Rows 1 'a' and 2 'b' of unique names, and the note 'taken'.
void MakeTextTransactionTables(TDsConnection& Connection) {
    RunSQL(Connection, {"DROP TABLE IF EXISTS dst_names, dst_notes",
                        "CREATE TABLE dst_names (ID INT PRIMARY KEY, NAME VARCHAR(20) UNIQUE)",
                        "CREATE TABLE dst_notes (NOTE VARCHAR(20) PRIMARY KEY)",
                        "INSERT INTO dst_names VALUES (1, 'a'), (2, 'b')",
                        "INSERT INTO dst_notes VALUES ('taken')"});
}

// The tables made anew, and the names read by a query, open, that keeps
// its changes as cached updates, or posts them through an update object of
// two statements (the second writes the name as a note).
struct TNamesQuery {
    explicit TNamesQuery(bool Cached) {
        Connection->Connect();
        MakeTextTransactionTables(*Connection);
        Update.GetModifySQL()->SetText(
            "UPDATE dst_names SET NAME = :NAME WHERE ID = :OLD_ID; INSERT INTO dst_notes VALUES (:NAME)");
        Query.SetConnection(Connection.get());
        Query.GetSQL()->SetText("SELECT ID, NAME FROM dst_names ORDER BY ID");
        if (Cached)
            Query.SetCachedUpdates(true);
        else
            Query.SetUpdateObject(&Update);
        Query.Open();
    }

    std::unique_ptr<TDsConnection> Connection = MakeServerConnection();
    TDsUpdateSQL Update{nullptr};
    TDsQuery Query{nullptr};
};

// Inside the transaction begun by text, a row of the caller's own (10
// 'mine') is inserted, then row 1 is named Name by a dataset: through its
// cached updates applied, or posted through an update object of two
// statements (the second writes Name as a note). Then the transaction is
// ended by text. 'b' and 'taken' make the change fail.
TEST(DsTextTransaction, APostOrApplyInsideItLeavesItToItsCommitOrRollback) {
    struct Case {
        const char* Begin;
        bool Cached;
        const char* Name;
        const char* End;
        Strings After;
    };
    const Case cases[] = {
        // A failed apply rolled the caller's row back with its own.
        {"START TRANSACTION", true, "b", "COMMIT", {"1:a", "2:b", "10:mine", "note taken"}},
        // An apply committed the caller's transaction: the ROLLBACK undid nothing.
        {"BEGIN", true, "one", "ROLLBACK", {"1:a", "2:b", "note taken"}},
        {"BEGIN", true, "one", "COMMIT", {"1:one", "2:b", "10:mine", "note taken"}},
        // So did the own transaction of an update object's two statements.
        {"BEGIN WORK", false, "one", "ROLLBACK", {"1:a", "2:b", "note taken"}},
        // A failed post there leaves what it stored to the caller's choice.
        {"start transaction read write", false, "taken", "COMMIT", {"1:taken", "2:b", "10:mine", "note taken"}},
        {"BEGIN", false, "one", "COMMIT", {"1:one", "2:b", "10:mine", "note one", "note taken"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Begin) + (c.Cached ? " cached " : " update object ") + c.Name);
        TNamesQuery names(c.Cached);
        TDsConnection* connection = names.Connection.get();
        TDsUpdateSQL& update = names.Update;
        TDsQuery& query = names.Query;
        RunSQL(*connection, {c.Begin, "INSERT INTO dst_names VALUES (10, 'mine')"});
        const bool fails = std::string(c.Name) == "b" || std::string(c.Name) == "taken";
        EXPECT_EQ(ErrorOf<std::exception>([&] {
                      query.Edit();
                      query.FieldByName("NAME")->SetAsString(c.Name);
                      query.Post();
                      if (c.Cached) query.SetCachedUpdates(false);
                  }) == "(no error)",
                  !fails);
        RunSQL(*connection, {c.End});
        EXPECT_EQ(TextTransactionRows(), c.After);
        // Once it ended, the update object's statements are stored all or
        // none again, and an apply whole.
        query.Close();
        query.SetCachedUpdates(false);
        query.SetUpdateObject(&update);
        query.Open();
        query.Edit();
        query.FieldByName("NAME")->SetAsString("taken");
        EXPECT_NE(ErrorOf<std::exception>([&] { query.Post(); }), "(no error)");
        EXPECT_EQ(TextTransactionRows(), c.After);
    }
}

// A session taken out of auto-commit by SQL: an apply of cached updates
// right after it, or an update object's post, is no transaction of its own
// to commit (nor does it put the session back in auto-commit), so the
// ROLLBACK sent as SQL undoes it, and what runs after it too.
TEST(DsTextTransaction, ASessionOutOfAutoCommitBySQLKeepsItsChangesToItsRollback) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "update object");
        TNamesQuery names(cached);
        TDsConnection* connection = names.Connection.get();
        TDsQuery& query = names.Query;
        query.Edit();
        query.FieldByName("NAME")->SetAsString("one");
        if (cached) query.Post();
        RunSQL(*connection, {"SET autocommit = 0"});
        if (cached)
            query.SetCachedUpdates(false);
        else
            query.Post();
        RunSQL(*connection, {"INSERT INTO dst_names VALUES (10, 'mine')", "ROLLBACK", "SET autocommit = 1"});
        EXPECT_EQ(TextTransactionRows(), (Strings{"1:a", "2:b", "note taken"}));
    }
}

// The session ends inside the transaction begun by text, before a post:
// the server rolled it back with the caller's row, so the post is told
// failed, not as perhaps stored; once connected anew it is stored, once.
TEST(DsTextTransaction, APostOnItsLostSessionIsToldNotStored) {
    const int code = childprocess::Run(
        [] {
            auto connection = MakeServerConnection();
            connection->Connect();
            MakeTextTransactionTables(*connection);
            TDsQuery query(nullptr);
            query.SetConnection(connection.get());
            query.GetSQL()->SetText("SELECT ID, NAME FROM dst_names ORDER BY ID");
            query.Open();
            RunSQL(*connection, {"START TRANSACTION", "INSERT INTO dst_names VALUES (10, 'mine')"});
            auto killer = MakeServerConnection();
            killer->Connect();
            RunSQL(*killer, {("KILL CONNECTION " + ColumnOf(*connection, "SELECT CONNECTION_ID()").at(0)).c_str()});
            query.Edit();
            query.FieldByName("NAME")->SetAsString("one");
            int failed = 0;
            const std::string error = ErrorOf<std::exception>([&] { query.Post(); });
            if (error == "(no error)" || error.find("may have been stored") != std::string::npos) failed |= 1;
            if (TextTransactionRows() != Strings{"1:a", "2:b", "note taken"}) failed |= 2;
            if (query.FieldByName("NAME")->GetAsString() != "one") failed |= 4;
            ErrorOf<std::exception>([&] { query.Cancel(); });
            ErrorOf<std::exception>([&] { connection->Disconnect(); });
            connection->Connect();
            query.Open();
            query.Edit();
            query.FieldByName("NAME")->SetAsString("one");
            query.Post();
            if (TextTransactionRows() != Strings{"1:one", "2:b", "note taken"}) failed |= 8;
            if (failed) std::fprintf(stderr, "%s\n", error.c_str());
            return failed;
        },
        60);
    // 1: told done or perhaps stored; 2: something was stored; 4: the
    // record lost what was typed; 8: not stored once after a reconnect.
    EXPECT_EQ(code, 0);
}

// Auto-commit off, a post, then a statement the server commits the
// transaction before (one that makes a table), and the session lost: what
// was posted is stored, so once connected anew Commit has nothing lost to
// tell. (It told the transaction lost, to be made again.) A statement that
// ends nothing leaves the post lost with the session, and Commit says so.
TEST(DsTextTransaction, AStatementTheServerCommitsBeforeEndsTheTransactionForTheConnection) {
    struct Case {
        const char* Statement;
        bool Lost;
        Strings After;
    };
    const Case cases[] = {
        {"CREATE TABLE dst_other (I INT)", false, {"1:one", "2:b", "note taken"}},
        {"INSERT INTO dst_notes VALUES ('more')", true, {"1:a", "2:b", "note taken"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Statement);
        const int code = childprocess::Run(
            [&c] {
                auto connection = MakeServerConnection();
                connection->Connect();
                MakeTextTransactionTables(*connection);
                RunSQL(*connection, {"DROP TABLE IF EXISTS dst_other"});
                connection->SetAutoCommit(false);
                TDsQuery query(nullptr);
                query.SetConnection(connection.get());
                query.GetSQL()->SetText("SELECT ID, NAME FROM dst_names ORDER BY ID");
                query.Open();
                query.Edit();
                query.FieldByName("NAME")->SetAsString("one");
                query.Post();
                RunSQL(*connection, {c.Statement});
                auto killer = MakeServerConnection();
                killer->Connect();
                RunSQL(*killer,
                       {("KILL CONNECTION " + ColumnOf(*connection, "SELECT CONNECTION_ID()").at(0)).c_str()});
                ErrorOf<std::exception>([&] { connection->Disconnect(); });
                connection->Connect();
                int failed = 0;
                if ((ErrorOf<std::exception>([&] { connection->Commit(); }) != "(no error)") != c.Lost) failed |= 1;
                if (TextTransactionRows() != c.After) failed |= 2;
                return failed;
            },
            60);
        // 1: Commit told the transaction lost, or not; 2: not stored as the
        // server committed it.
        EXPECT_EQ(code, 0);
    }
}

// A transaction begun by text, its session then lost (killed, or after a
// statement failed on it) or closed: once connected anew, the COMMIT sent
// as SQL is refused as the transaction lost, not reported done with the
// caller's row gone; the ROLLBACK sent as SQL ends it, and the next
// transaction begun by text commits as ever. One committed before the
// session went lost nothing.
TEST(DsTextTransaction, ACommitByTextAfterItsSessionWasLostIsRefused) {
    enum TEnd { Killed, KilledStatementFirst, Closed, CommittedThenKilled };
    const TEnd ends[] = {Killed, KilledStatementFirst, Closed, CommittedThenKilled};
    for (const TEnd end : ends) {
        SCOPED_TRACE(static_cast<int>(end));
        const int code = childprocess::Run(
            [end] {
                auto connection = MakeServerConnection();
                connection->Connect();
                MakeTextTransactionTables(*connection);
                RunSQL(*connection, {"START TRANSACTION", "INSERT INTO dst_names VALUES (10, 'mine')"});
                if (end == CommittedThenKilled) RunSQL(*connection, {"COMMIT"});
                if (end != Closed) {
                    auto killer = MakeServerConnection();
                    killer->Connect();
                    RunSQL(*killer,
                           {("KILL CONNECTION " + ColumnOf(*connection, "SELECT CONNECTION_ID()").at(0)).c_str()});
                }
                if (end == KilledStatementFirst)
                    ErrorOf<std::exception>([&] { RunSQL(*connection, {"INSERT INTO dst_names VALUES (11, 'x')"}); });
                ErrorOf<std::exception>([&] { connection->Disconnect(); });
                connection->Connect();
                RunSQL(*connection, {"INSERT INTO dst_names VALUES (12, 'since')"});
                int failed = 0;
                const bool lost = end != CommittedThenKilled;
                const std::string error = ErrorOf<std::exception>([&] { RunSQL(*connection, {"COMMIT"}); });
                if (error != (lost ? std::string(STransactionLostWithConnection) : "(no error)")) failed |= 1;
                if (ErrorOf<std::exception>([&] { RunSQL(*connection, {"ROLLBACK"}); }) != "(no error)") failed |= 2;
                RunSQL(*connection, {"START TRANSACTION", "INSERT INTO dst_notes VALUES ('after')", "COMMIT"});
                const Strings after = lost ? Strings{"1:a", "2:b", "12:since", "note after", "note taken"}
                                           : Strings{"1:a", "2:b", "10:mine", "12:since", "note after", "note taken"};
                if (TextTransactionRows() != after) failed |= 4;
                // Nothing lost is carried to the connection made after.
                connection->Disconnect();
                connection->Connect();
                if (ErrorOf<std::exception>([&] { RunSQL(*connection, {"COMMIT"}); }) != "(no error)") failed |= 8;
                if (failed) std::fprintf(stderr, "%s\n", error.c_str());
                return failed;
            },
            60);
        // 1: the COMMIT was not refused as the transaction lost (or was,
        // nothing lost); 2: the ROLLBACK failed; 4: the rows are not those
        // stored; 8: the next connection refused a COMMIT.
        EXPECT_EQ(code, 0);
    }
}

// A transaction begun by text that the server rolls back whole as the
// victim of a deadlock (another session, holding more, waits for its row
// while it waits for the other's): the COMMIT sent as SQL after it says so,
// where it reported done with the row inserted before the deadlock gone;
// the ROLLBACK sent as SQL ends it, and the next transaction commits.
TEST(DsTextTransaction, ACommitByTextAfterADeadlockRolledItBackIsRefused) {
    const int code = childprocess::Run(
        [] {
            // Tables of its own: the locks it holds reach no other test's rows.
            RunSQL(*[] {
                auto maker = MakeServerConnection();
                maker->Connect();
                return maker;
            }(),
                   {"DROP TABLE IF EXISTS dst_locked, dst_heavy",
                    "CREATE TABLE dst_locked (ID INT PRIMARY KEY, NAME VARCHAR(20))",
                    "CREATE TABLE dst_heavy (NOTE VARCHAR(20) PRIMARY KEY)",
                    "INSERT INTO dst_locked VALUES (1, 'a'), (2, 'b')"});
            // The other session runs in a process of its own, told by a byte
            // through a pipe when to go on.
            int ready[2], go[2];
            if (pipe(ready) != 0 || pipe(go) != 0) return 32;
            char byte = 0;
            const pid_t otherPid = fork();
            if (otherPid == 0) {
                int result = 1;
                try {
                    auto other = MakeServerConnection();
                    other->Connect();
                    RunSQL(*other, {"SET SESSION innodb_lock_wait_timeout = 20", "START TRANSACTION",
                                    "INSERT INTO dst_heavy SELECT CONCAT('heavy ', seq) FROM seq_1_to_50",
                                    "UPDATE dst_locked SET NAME = 'x1' WHERE ID = 1"});
                    if (write(ready[1], "r", 1) != 1 || read(go[0], &byte, 1) != 1) _exit(2);
                    RunSQL(*other, {"UPDATE dst_locked SET NAME = 'x2' WHERE ID = 2", "COMMIT"});
                    result = 0;
                } catch (...) {
                }
                _exit(result);
            }
            if (otherPid < 0 || read(ready[0], &byte, 1) != 1) return 32;
            auto connection = MakeServerConnection();
            connection->Connect();
            RunSQL(*connection, {"SET SESSION innodb_lock_wait_timeout = 20", "START TRANSACTION",
                                 "INSERT INTO dst_locked VALUES (10, 'mine')",
                                 "UPDATE dst_locked SET NAME = 'y2' WHERE ID = 2"});
            if (write(go[1], "g", 1) != 1) return 32;
            auto watcher = MakeServerConnection();
            watcher->Connect();
            // Until the other session waits for row 2, as the server lists
            // it; where a busy server's list never shows it, a few seconds
            // on the cycle is closed all the same (the server then finds
            // the deadlock whichever request comes last).
            const auto since = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - since < std::chrono::seconds(3) &&
                   ColumnOf(*watcher, "SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE "
                                      "trx_state = 'LOCK WAIT' AND trx_query LIKE '%dst_locked SET NAME = ''x2''%'")
                           .at(0) != "1") {
                // Nor is it waited for when the other session ended first.
                int status = 0;
                if (waitpid(otherPid, &status, WNOHANG) == otherPid) return 64;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            const std::string deadlock = ErrorOf<std::exception>(
                [&] { RunSQL(*connection, {"UPDATE dst_locked SET NAME = 'y1' WHERE ID = 1"}); });
            int status = 0;
            while (waitpid(otherPid, &status, 0) < 0) {
            }
            int failed = 0;
            if (deadlock.find("Deadlock") == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                failed |= 16;
            RunSQL(*connection, {"INSERT INTO dst_locked VALUES (12, 'since')"});
            const std::string error = ErrorOf<std::exception>([&] { RunSQL(*connection, {"COMMIT"}); });
            if (error != STransactionRolledBack) failed |= 1;
            if (ErrorOf<std::exception>([&] { RunSQL(*connection, {"ROLLBACK"}); }) != "(no error)") failed |= 2;
            RunSQL(*connection, {"START TRANSACTION", "INSERT INTO dst_locked VALUES (13, 'after')", "COMMIT"});
            if (ColumnOf(*watcher, "SELECT CONCAT(ID, ':', NAME) FROM dst_locked ORDER BY ID") !=
                Strings{"1:x1", "2:x2", "12:since", "13:after"})
                failed |= 4;
            if (failed) std::fprintf(stderr, "%s | %s\n", deadlock.c_str(), error.c_str());
            return failed;
        },
        60);
    // 1: the COMMIT was not refused as the transaction rolled back; 2: the
    // ROLLBACK failed; 4: the rows are not those stored; 16, 32, 64: no
    // deadlock made as meant.
    EXPECT_EQ(code, 0);
}

// A session taken out of auto-commit by SQL ("SET autocommit = 0"), then
// ended (killed or closed), holding work or none: the session made anew
// holds what runs as the one before did, where the server stored it as it
// ran; the COMMIT sent as SQL of work lost is refused until a ROLLBACK, and
// the next COMMIT stores what ran since. Back in auto-commit by SQL, the
// next session stays in it.
TEST(DsTextTransaction, ASessionOutOfAutoCommitBySQLStaysOutOfItOnceMadeAnew) {
    struct Case {
        bool Killed;
        bool Held;  // a row inserted before the session ended
    };
    const Case cases[] = {{true, true}, {false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Killed ? "killed" : "closed") + (c.Held ? " holding work" : ""));
        const int code = childprocess::Run(
            [&c] {
                auto connection = MakeServerConnection();
                connection->Connect();
                MakeTextTransactionTables(*connection);
                RunSQL(*connection, {"SET autocommit = 0"});
                if (c.Held) RunSQL(*connection, {"INSERT INTO dst_names VALUES (10, 'mine')"});
                if (c.Killed) KillSession(*connection);
                ErrorOf<std::exception>([&] { connection->Disconnect(); });
                connection->Connect();
                int failed = 0;
                RunSQL(*connection, {"INSERT INTO dst_names VALUES (12, 'since')"});
                if (TextTransactionRows() != Strings{"1:a", "2:b", "note taken"}) failed |= 1;
                if (connection->GetDbcConnection()->GetAutoCommit()) failed |= 2;
                const std::string error = ErrorOf<std::exception>([&] { RunSQL(*connection, {"COMMIT"}); });
                if (error != (c.Held ? std::string(STransactionLostWithConnection) : "(no error)")) failed |= 4;
                if (c.Held) RunSQL(*connection, {"ROLLBACK", "INSERT INTO dst_names VALUES (12, 'since')", "COMMIT"});
                if (TextTransactionRows() != Strings{"1:a", "2:b", "12:since", "note taken"}) failed |= 8;
                RunSQL(*connection, {"SET autocommit = 1"});
                connection->Disconnect();
                connection->Connect();
                RunSQL(*connection, {"INSERT INTO dst_notes VALUES ('after')"});
                if (TextTransactionRows() != Strings{"1:a", "2:b", "12:since", "note after", "note taken"})
                    failed |= 16;
                if (failed) std::fprintf(stderr, "%s\n", error.c_str());
                return failed;
            },
            60);
        // 1: a statement after the reconnect was stored as it ran; 2: the
        // connection took itself for auto-commit; 4: the COMMIT was not
        // refused as the work lost (or was, none lost); 8: not stored as
        // the COMMIT left it; 16: back in auto-commit by SQL, the next
        // session held what ran.
        EXPECT_EQ(code, 0);
    }
}

}  // namespace
