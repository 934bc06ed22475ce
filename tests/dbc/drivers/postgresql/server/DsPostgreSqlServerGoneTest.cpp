// A PostgreSQL session the server ends while a dataset posts through an
// update object of several statements. Run in a child under a time limit: a
// lost session must not hang.
#include <gtest/gtest.h>

#include "components/DsSqlUpdate.h"
#include "components/ExactValueChecks.h"
#include "dbc/DsDbcLogging.h"
#include "dbc/DsMessages.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/postgresql/PgTestConnection.h"
#include "support/ChildProcess.h"
#include "support/ErrorText.h"

namespace {

// The session ends between the two statements of an edit (the second
// writes a log row), or the server refuses the second (a log row of that
// key is there), at a transaction level or with none (where the server
// stores each statement as it runs): the post fails and stores neither;
// once connected anew, or the log row gone, the same post stores both,
// once.
TEST(PgServerGone, AnEditOfTwoStatementsCutOffBetweenThemStoresNeither) {
    struct Case {
        TDsTransactIsolationLevel Level;
        bool Refused;
    };
    const Case cases[] = {{tiReadCommitted, false}, {tiNone, false}, {tiReadCommitted, true}, {tiNone, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Level == tiNone ? "no level" : "read committed") +
                     (c.Refused ? ", refused" : ", session ended"));
        const int code = childprocess::Run(
            [&c] {
                DsRegisterDrivers();
                TDsConnection connection(nullptr);
                PointAtPgTestServer(connection);
                connection.SetTransactIsolationLevel(c.Level);
                connection.Connect();
                ExactValues values(connection, "qv_gone_two");
                const std::string table = values.NewTable("id integer PRIMARY KEY, n varchar(20)");
                const std::string log = values.NewTable("id integer PRIMARY KEY, n varchar(20)");
                values.Run("INSERT INTO " + table + " VALUES (1, 'a')");
                if (c.Refused) values.Run("INSERT INTO " + log + " VALUES (1, 'held')");
                const auto stored = [&] {
                    TDsConnection observer(nullptr);
                    PointAtPgTestServer(observer);
                    observer.Connect();
                    return ExactValues(observer).Plain("SELECT (SELECT string_agg(n, ',') FROM " + table +
                                                       ") || '|' || coalesce((SELECT string_agg(n, ',') FROM " +
                                                       log + "), '')");
                };
                TDsUpdateSQL update(nullptr);
                update.GetModifySQL()->SetText("UPDATE " + table + " SET n = :n WHERE id = :old_id; INSERT INTO " +
                                               log + " VALUES (:id, :n)");
                bool cut = !c.Refused;
                update.BeforeModifySQLStatement = [&](TObject*, int32_t Index, bool&) {
                    if (cut && Index == 1) EndSession(connection);
                };
                TDsQuery query(nullptr);
                values.Prepare(query, wmWhereKeyOnly, "SELECT id, n FROM " + table);
                query.SetUpdateObject(&update);
                const auto edit = [&] {
                    query.Open();
                    query.Edit();
                    query.FieldByName("n")->SetAsString("changed");
                    query.Post();
                };
                int failed = 0;
                const std::string error = ErrorOf(edit);
                if (error == "no error" || error.find("may have been stored") != std::string::npos) failed |= 1;
                if (stored() != (c.Refused ? "a|held" : "a|")) failed |= 2;
                ErrorOf([&] { query.Cancel(); });
                if (c.Refused) {
                    values.Run("DELETE FROM " + log);
                } else {
                    ErrorOf([&] { connection.Disconnect(); });
                    connection.Connect();
                }
                cut = false;
                edit();
                if (stored() != "changed|changed") failed |= 4;
                if (failed) std::fprintf(stderr, "%s | %s\n", error.c_str(), stored().c_str());
                return failed;
            },
            60);
        // 1: no error, or told perhaps stored; 2: a statement was stored;
        // 4: not stored whole once after a reconnect.
        EXPECT_EQ(code, 0);
    }
}

// A connection at Level to a table of the row (1, 'a'), named after Name,
// and a query over it keyed by id, open.
struct TOneRowTable {
    TOneRowTable(TDsTransactIsolationLevel Level, const char* Name) {
        DsRegisterDrivers();
        PointAtPgTestServer(Connection);
        Connection.SetTransactIsolationLevel(Level);
        Connection.Connect();
        Values = std::make_unique<ExactValues>(Connection, Name);
        Table = Values->NewTable("id integer PRIMARY KEY, n varchar(20)");
        Values->Run("INSERT INTO " + Table + " VALUES (1, 'a')");
        Values->Prepare(Query, wmWhereKeyOnly, "SELECT id, n FROM " + Table + " ORDER BY id");
    }
    // The rows as a session of its own reads them: "1:a".
    std::string Stored() {
        TDsConnection observer(nullptr);
        PointAtPgTestServer(observer);
        observer.Connect();
        return ExactValues(observer).Plain("SELECT string_agg(id || ':' || n, ',' ORDER BY id) FROM " + Table);
    }
    // Row 1 named "changed" by the query.
    void Change() {
        Query.Edit();
        Query.FieldByName("n")->SetAsString("changed");
        Query.Post();
    }

    TDsConnection Connection{nullptr};
    std::unique_ptr<ExactValues> Values;
    std::string Table;
    TDsQuery Query{nullptr};
};

// Without a level, inside a block the caller began by text (BEGIN), a
// session the server ended before a post, or before cached updates are
// applied: the block went with it, so the post or apply is told failed,
// not as perhaps stored, and the caller's COMMIT fails; once connected anew
// the change is stored, once.
TEST(PgServerGone, APostInsideABlockBegunByTextOnALostSessionIsToldNotStored) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "posted");
        const int code = childprocess::Run(
            [cached] {
                TOneRowTable t(tiNone, "qv_gone_text_block");
                t.Query.SetCachedUpdates(cached);
                t.Query.Open();
                t.Values->Run("BEGIN");
                t.Values->Run("INSERT INTO " + t.Table + " VALUES (10, 'mine')");
                EndSession(t.Connection);
                const auto change = [&] {
                    t.Change();
                    if (cached) t.Query.SetCachedUpdates(false);
                };
                int failed = 0;
                const std::string error = ErrorOf(change);
                if (error == "no error" || error.find("may have been stored") != std::string::npos) failed |= 1;
                if (ErrorOf([&] { t.Values->Run("COMMIT"); }) == "no error") failed |= 2;
                if (t.Stored() != "1:a") failed |= 4;
                ErrorOf([&] { t.Query.Cancel(); });
                ErrorOf([&] { t.Connection.Disconnect(); });
                t.Connection.Connect();
                t.Query.SetCachedUpdates(false);
                t.Query.Open();
                change();
                if (t.Stored() != "1:changed") failed |= 8;
                if (failed) std::fprintf(stderr, "%s | %s\n", error.c_str(), t.Stored().c_str());
                return failed;
            },
            60);
        // 1: told done, or as perhaps stored; 2: the COMMIT after it was
        // told done; 4: something was stored; 8: not stored once after a
        // reconnect.
        EXPECT_EQ(code, 0);
    }
}

// A block begun by text whose session the server ended: once connected
// anew, the COMMIT sent as SQL (in any of its words) is refused as the
// transaction lost, not reported done with the caller's row gone; the
// ROLLBACK sent as SQL ends it, and a block begun after commits.
TEST(PgServerGone, ACommitByTextAfterItsBlockWentWithTheSessionIsRefused) {
    for (const TDsTransactIsolationLevel level : {tiNone, tiReadCommitted})
    for (const char* commit : {"COMMIT", "end transaction;"}) {
        SCOPED_TRACE(std::string(commit) + " at level " + std::to_string(level));
        const int code = childprocess::Run(
            [commit, level] {
                TOneRowTable t(level, "qv_gone_text_commit");
                t.Values->Run("BEGIN");
                t.Values->Run("INSERT INTO " + t.Table + " VALUES (10, 'mine')");
                EndSession(t.Connection);
                ErrorOf([&] { t.Connection.Disconnect(); });
                t.Connection.Connect();
                t.Values->Run("INSERT INTO " + t.Table + " VALUES (12, 'since')");
                int failed = 0;
                const std::string error = ErrorOf([&] { t.Values->Run(commit); });
                if (error != STransactionLostWithConnection) failed |= 1;
                if (ErrorOf([&] { t.Values->Run("ROLLBACK"); }) != "no error") failed |= 2;
                t.Values->Run("BEGIN");
                t.Values->Run("INSERT INTO " + t.Table + " VALUES (13, 'after')");
                t.Values->Run(commit);
                if (t.Stored() != "1:a,12:since,13:after") failed |= 4;
                if (failed) std::fprintf(stderr, "%s | %s\n", error.c_str(), t.Stored().c_str());
                return failed;
            },
            60);
        // 1: the COMMIT was not refused as the transaction lost; 2: the
        // ROLLBACK failed; 4: the rows are not those stored.
        EXPECT_EQ(code, 0);
    }
}

// Without a level, where each change is stored as it runs, an apply of
// three edits whose session ends as the second is sent (a trigger ends it):
// the apply says the second may have been stored, the first stored and the
// third not sent, not that all of them may have been; the second and third
// stay pending.
TEST(PgServerGone, ASessionEndedMidApplyWithoutALevelTellsEachChangeWhatIsKnown) {
    const int code = childprocess::Run(
        [] {
            TOneRowTable t(tiNone, "qv_gone_apply_each");
            t.Values->Run("INSERT INTO " + t.Table + " VALUES (2, 'b'), (3, 'c')");
            t.Values->Run("CREATE OR REPLACE FUNCTION " + t.Table + "_end() RETURNS trigger AS $$ BEGIN "
                          "IF NEW.n = 'end' THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
                          "RETURN NEW; END $$ LANGUAGE plpgsql");
            t.Values->Run("CREATE TRIGGER " + t.Table + "_end BEFORE UPDATE ON " + t.Table +
                          " FOR EACH ROW EXECUTE PROCEDURE " + t.Table + "_end()");
            t.Query.SetCachedUpdates(true);
            t.Query.Open();
            for (const char* n : {"one", "end", "three"}) {
                t.Query.Edit();
                t.Query.FieldByName("n")->SetAsString(n);
                t.Query.Post();
                t.Query.Next();
            }
            const std::string error = ErrorOf([&] { t.Query.SetCachedUpdates(false); });
            int failed = 0;
            for (const char* told : {"The change of row 2 was not confirmed", "it may have been stored",
                                     "the 1 change(s) applied before it are stored",
                                     "the 1 change(s) after it were not sent and stay pending"})
                if (error.find(told) == std::string::npos) failed |= 1;
            std::string statuses;
            for (t.Query.First(); !t.Query.GetEof(); t.Query.Next()) statuses += "umid"[t.Query.UpdateStatus()];
            if (!t.Query.GetCachedUpdates() || statuses != "umm") failed |= 2;
            if (t.Stored() != "1:one,2:b,3:c") failed |= 4;
            if (failed) std::fprintf(stderr, "%s | %s | %s\n", error.c_str(), statuses.c_str(), t.Stored().c_str());
            return failed;
        },
        60);
    // 1: the error does not tell each change what is known of it; 2: the
    // changes not confirmed or not sent left the cache; 4: not stored as
    // the session left it.
    EXPECT_EQ(code, 0);
}

// A post with no level (each statement stored as it runs), or the Commit
// of a transaction, on a link found lost already (a statement before
// failed with it), or ended by the server before it went (its last word and
// the end of the link waiting on the socket): the client sends nothing
// ("no connection to the server"), so it is told failed, not as perhaps
// stored; nothing is stored, and once connected anew the change is stored,
// once.
TEST(PgServerGone, APostOrCommitOnALinkFoundLostAlreadyIsToldNotStored) {
    for (const bool foundBefore : {true, false})
    for (const TDsTransactIsolationLevel level : {tiNone, tiReadCommitted}) {
        SCOPED_TRACE(std::string(level == tiNone ? "post" : "commit") + (foundBefore ? ", found lost before" : ""));
        const int code = childprocess::Run(
            [level, foundBefore] {
                TOneRowTable t(level, "qv_gone_found_lost");
                t.Query.Open();
                const bool commit = level != tiNone;
                if (commit) {
                    t.Connection.StartTransaction();
                    t.Change();
                }
                EndSession(t.Connection);
                int failed = 0;
                if (foundBefore && ErrorOf([&] { t.Values->Run("SELECT 1"); }) == "no error") failed |= 1;
                const std::string error = ErrorOf([&] {
                    if (commit)
                        t.Connection.Commit();
                    else
                        t.Change();
                });
                if (error == "no error" || error.find("may have been stored") != std::string::npos) failed |= 2;
                if (t.Stored() != "1:a") failed |= 4;
                ErrorOf([&] { t.Query.Cancel(); });
                ErrorOf([&] { t.Connection.Rollback(); });
                ErrorOf([&] { t.Connection.Disconnect(); });
                t.Connection.Connect();
                t.Query.Open();
                if (commit) t.Connection.StartTransaction();
                t.Change();
                if (commit) t.Connection.Commit();
                if (t.Stored() != "1:changed") failed |= 8;
                if (failed) std::fprintf(stderr, "%s | %s\n", error.c_str(), t.Stored().c_str());
                return failed;
            },
            60);
        // 1: the statement before did not fail; 2: told done, or as
        // perhaps stored; 4: something was stored; 8: not stored once after
        // a reconnect.
        EXPECT_EQ(code, 0);
    }
}

// Ends the session of the backend it holds once the driver logs Message.
struct TEndSessionAfter : TInterfacedObject, IDsLoggingListener {
    TEndSessionAfter(std::string Message, std::string Pid) : FMessage(std::move(Message)), FPid(std::move(Pid)) {}
    void LogEvent(const TDsLoggingEvent& Event) override {
        if (FPid.empty() || Event.Message != FMessage || Event.ErrorCode != 0) return;
        const std::string pid = std::move(FPid);
        FPid.clear();
        EndPgBackend(pid);
    }
    std::string FMessage;
    std::string FPid;
};

// The session ends once the server committed a transaction of two posts,
// before the connection begins the next one: the Commit is reported done,
// as it was, so that the posts are not made again and stored twice.
TEST(PgServerGone, ASessionEndedJustAfterACommitReportsItDone) {
    const int code = childprocess::Run(
        [] {
            DsRegisterDrivers();
            TDsConnection connection(nullptr);
            PointAtPgTestServer(connection);
            connection.SetTransactIsolationLevel(tiReadCommitted);
            connection.Connect();
            ExactValues values(connection, "qv_gone_commit_done");
            const std::string table = values.NewTable("id integer PRIMARY KEY, n varchar(20)");
            values.Run("INSERT INTO " + table + " VALUES (1, 'a')");
            TDsQuery query(nullptr);
            values.Prepare(query, wmWhereKeyOnly, "SELECT id, n FROM " + table);
            query.Open();
            connection.StartTransaction();
            query.Edit();
            query.FieldByName("n")->SetAsString("one");
            query.Post();
            query.Append();
            query.FieldByName("id")->SetAsInteger(2);
            query.FieldByName("n")->SetAsString("two");
            query.Post();
            auto listener =
                std::make_shared<TEndSessionAfter>("COMMIT", values.Plain("SELECT pg_backend_pid()"));
            DriverManager()->AddLoggingListener(listener);
            int failed = 0;
            if (ErrorOf([&] { connection.Commit(); }) != "no error") failed |= 1;
            DriverManager()->RemoveLoggingListener(listener);
            if (!listener->FPid.empty()) failed |= 2;
            TDsConnection observer(nullptr);
            PointAtPgTestServer(observer);
            observer.Connect();
            if (ExactValues(observer).Plain("SELECT string_agg(n, ',' ORDER BY id) FROM " + table) != "one,two")
                failed |= 4;
            return failed;
        },
        60);
    // 1: the Commit raised; 2: the session was not ended; 4: not stored.
    EXPECT_EQ(code, 0);
}

// A block begun by text (BEGIN, START TRANSACTION) in auto-commit, at every
// level, holds what runs in it, a row inserted and a post of the dataset,
// until its own COMMIT or ROLLBACK: nothing is stored before, and the
// ROLLBACK undoes both (at a level, each was committed as it ran, and the
// ROLLBACK reported done undid nothing). After it, a statement is stored as
// it runs again.
TEST(PgTextBlock, HoldsItsWorkUntilItsOwnCommitOrRollbackAtEveryLevel) {
    struct Case {
        TDsTransactIsolationLevel Level;
        const char* Begin;
        const char* End;
        const char* After;
    };
    const Case cases[] = {
        {tiNone, "BEGIN", "ROLLBACK", "1:a,11:auto"},
        {tiReadCommitted, "BEGIN", "ROLLBACK", "1:a,11:auto"},
        {tiReadCommitted, "start transaction", "COMMIT", "1:changed,10:mine,11:auto"},
        {tiSerializable, "BEGIN WORK", "ROLLBACK", "1:a,11:auto"},
        {tiSerializable, "BEGIN", "COMMIT", "1:changed,10:mine,11:auto"},
        // A comment before the word begins it all the same.
        {tiReadCommitted, "/* mine */ BEGIN", "ROLLBACK", "1:a,11:auto"},
        {tiSerializable, "-- mine\nSTART TRANSACTION", "-- done\nROLLBACK", "1:a,11:auto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Begin) + " " + c.End + " at level " + std::to_string(c.Level));
        TOneRowTable t(c.Level, "qv_text_block");
        t.Query.Open();
        t.Values->Run(c.Begin);
        t.Values->Run("INSERT INTO " + t.Table + " VALUES (10, 'mine')");
        t.Change();
        EXPECT_EQ(t.Stored(), "1:a");
        t.Values->Run(c.End);
        t.Values->Run("INSERT INTO " + t.Table + " VALUES (11, 'auto')");
        EXPECT_EQ(t.Stored(), c.After);
    }
    // Ended by the connection's own Commit instead, a post after it is
    // stored as it runs.
    TOneRowTable t(tiReadCommitted, "qv_text_block");
    t.Query.Open();
    t.Values->Run("BEGIN");
    t.Values->Run("INSERT INTO " + t.Table + " VALUES (10, 'mine')");
    t.Connection.StartTransaction();
    t.Connection.Commit();
    t.Change();
    EXPECT_EQ(t.Stored(), "1:changed,10:mine");
}

// A transaction in which a statement failed, which the server then aborts
// whole: its commit, the connection's own or a COMMIT sent as SQL, says the
// transaction was rolled back, where it reported done with the row inserted
// before the failure not stored. The next transaction stores its work.
TEST(PgAbortedBlock, ItsCommitSaysItWasRolledBack) {
    enum THeld { Text, Started, Manual };
    struct Case {
        TDsTransactIsolationLevel Level;
        THeld Held;
        bool TextCommit;
    };
    const Case cases[] = {
        {tiNone, Text, true},         {tiReadCommitted, Text, true},   {tiSerializable, Text, true},
        {tiReadCommitted, Started, false}, {tiReadCommitted, Manual, false}, {tiReadCommitted, Started, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.Level) + ", held " + std::to_string(c.Held) +
                     (c.TextCommit ? ", COMMIT sent" : ", Commit"));
        TOneRowTable t(c.Level, "qv_aborted_block");
        const auto begin = [&] {
            if (c.Held == Text) t.Values->Run("BEGIN");
            if (c.Held == Started) t.Connection.StartTransaction();
            if (c.Held == Manual && t.Connection.GetAutoCommit()) t.Connection.SetAutoCommit(false);
        };
        const auto commit = [&] {
            if (c.TextCommit)
                t.Values->Run("COMMIT");
            else
                t.Connection.Commit();
        };
        begin();
        t.Values->Run("INSERT INTO " + t.Table + " VALUES (10, 'mine')");
        EXPECT_NE(ErrorOf([&] { t.Values->Run("INSERT INTO " + t.Table + " VALUES (1, 'taken')"); }), "no error");
        EXPECT_EQ(ErrorOf(commit), STransactionRolledBack);
        EXPECT_EQ(t.Stored(), "1:a");
        if (c.Held == Started && c.TextCommit) t.Connection.Rollback();
        begin();
        t.Values->Run("INSERT INTO " + t.Table + " VALUES (11, 'new')");
        commit();
        EXPECT_EQ(t.Stored(), "1:a,11:new");
    }
}

// At a level, the session ends right after the last change of a
// transaction of two was posted (an edit, a new row), before the commit:
// the Commit, or the apply of the two as cached updates, is told failed,
// not as perhaps stored (the server's last word and the end of the link
// waited on the socket before the commit went); nothing is stored, the
// cached changes stay pending, and applied again on a link made anew they
// are stored once.
TEST(PgServerGone, ASessionEndedBeforeTheCommitWentIsToldNotStored) {
    for (const bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached updates" : "transaction");
        const int code = childprocess::Run(
            [cached] {
                TOneRowTable t(tiReadCommitted, "qv_gone_before_commit");
                TDsUpdateSQL update(nullptr);
                update.GetModifySQL()->SetText("UPDATE " + t.Table + " SET n = :n WHERE id = :old_id");
                update.GetInsertSQL()->SetText("INSERT INTO " + t.Table + " (id, n) VALUES (:id, :n)");
                bool cut = false;
                update.AfterInsertSQLStatement = [&](TObject*, int32_t, bool&) {
                    if (cut) return;
                    cut = true;
                    EndSession(t.Connection);
                };
                t.Query.SetUpdateObject(&update);
                t.Query.SetCachedUpdates(cached);
                t.Query.Open();
                const auto change = [&] {
                    if (!cached) t.Connection.StartTransaction();
                    t.Change();
                    t.Query.Append();
                    t.Query.FieldByName("id")->SetAsInteger(2);
                    t.Query.FieldByName("n")->SetAsString("two");
                    t.Query.Post();
                };
                const auto commit = [&] {
                    if (cached)
                        t.Query.SetCachedUpdates(false);
                    else
                        t.Connection.Commit();
                };
                change();
                int failed = 0;
                const std::string error = ErrorOf(commit);
                if (!cut) failed |= 1;
                if (error == "no error" || error.find("may have been stored") != std::string::npos) failed |= 2;
                if (t.Stored() != "1:a") failed |= 4;
                if (cached && !t.Query.GetCachedUpdates()) failed |= 8;
                if (cached) {
                    ErrorOf([&] { t.Connection.GetDbcConnection()->Close(); });
                } else {
                    ErrorOf([&] { t.Connection.Disconnect(); });
                    t.Connection.Connect();
                    t.Query.Open();
                    change();
                }
                commit();
                if (t.Stored() != "1:changed,2:two") failed |= 16;
                if (failed) std::fprintf(stderr, "%s\n", error.c_str());
                return failed;
            },
            60);
        // 1: the session was not ended; 2: told done or as perhaps stored;
        // 4: something stored; 8: the cached changes dropped; 16: not stored
        // once connected anew.
        EXPECT_EQ(code, 0);
    }
}

// A COMMIT sent as SQL that the server refuses (a reference checked at the
// commit finds no row) ends the block begun by text: the server rolled it
// back. The connection is in auto-commit again at once, so the next post
// of two statements, the second refused, is one transaction of its own
// and stores neither, where the first was stored alone.
TEST(PgTextBlock, ACommitByTextTheServerRefusedEndsIt) {
    for (const TDsTransactIsolationLevel level : {tiNone, tiReadCommitted, tiSerializable}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TOneRowTable t(level, ("qv_refused_commit_" + std::to_string(level)).c_str());
        const std::string refs =
            t.Values->NewTable("id integer REFERENCES " + t.Table + " (id) DEFERRABLE INITIALLY DEFERRED");
        TDsUpdateSQL update(nullptr);
        update.GetModifySQL()->SetText("UPDATE " + t.Table + " SET n = :n WHERE id = :old_id; INSERT INTO " +
                                       t.Table + " VALUES (1, 'again')");
        t.Query.SetUpdateObject(&update);
        t.Query.Open();
        t.Values->Run("BEGIN");
        t.Values->Run("INSERT INTO " + refs + " VALUES (99)");
        EXPECT_NE(ErrorOf([&] { t.Values->Run("COMMIT"); }), "no error");
        EXPECT_TRUE(t.Connection.GetDbcConnection()->GetAutoCommit());
        EXPECT_NE(ErrorOf([&] { t.Change(); }), "no error");
        t.Query.Cancel();
        EXPECT_EQ(t.Stored(), "1:a");
        EXPECT_EQ(t.Values->Plain("SELECT count(*) FROM " + refs), "0");
        // Stored as it runs again.
        t.Values->Run("INSERT INTO " + t.Table + " VALUES (11, 'auto')");
        EXPECT_EQ(t.Stored(), "1:a,11:auto");
        t.Query.Close();
        t.Query.SetUpdateObject(nullptr);
    }
    // Out of auto-commit, the connection's next transaction begins at once:
    // what runs after the refused COMMIT is undone by its Rollback, where it
    // was stored as it ran.
    TOneRowTable t(tiReadCommitted, "qv_refused_commit_manual");
    const std::string refs =
        t.Values->NewTable("id integer REFERENCES " + t.Table + " (id) DEFERRABLE INITIALLY DEFERRED");
    t.Connection.SetAutoCommit(false);
    t.Values->Run("INSERT INTO " + refs + " VALUES (99)");
    EXPECT_NE(ErrorOf([&] { t.Values->Run("COMMIT"); }), "no error");
    t.Values->Run("INSERT INTO " + t.Table + " VALUES (10, 'mine')");
    t.Connection.Rollback();
    EXPECT_EQ(t.Stored(), "1:a");
    t.Connection.SetAutoCommit(true);
}

}  // namespace
