// A dataset on an SQLite file that refuses a write for a while: another
// connection holds a lock, the file is read-only, full or deleted, another
// connection changes the schema, the library rolls back a transaction after
// a failure. The caller gets the error, the user's edit stays to be made
// again, and nothing is stored in part.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "components/DsAbstractDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"
#include "support/ChildProcess.h"

namespace {

// A dataset connection and a second connection of the library's own to one
// file. The dataset connection waits BusyTimeout milliseconds for a lock
// (empty: the driver's default wait).
class TFileSessions {
public:
    explicit TFileSessions(const std::string& File, const std::string& BusyTimeout = "50") : FFile(File) {
        Component.SetProtocol("sqlite-3");
        Component.SetDatabase(File);
        if (!BusyTimeout.empty()) Component.GetProperties()->Add("busy_timeout=" + BusyTimeout);
        Component.Connect();
        Values = std::make_unique<ExactValues>(Component);
    }
    ~TFileSessions() {
        if (FOther) sqlite3_close(FOther);
        Values.reset();
        Component.Disconnect();
    }
    // SQL on the other connection; its error, or "no error".
    std::string Other(const std::string& SQL) {
        if (!FOther && sqlite3_open(FFile.c_str(), &FOther) != SQLITE_OK) return "cannot open";
        char* error = nullptr;
        const int code = sqlite3_exec(FOther, SQL.c_str(), nullptr, nullptr, &error);
        std::string text = code == SQLITE_OK ? "no error" : error ? error : "error";
        sqlite3_free(error);
        return text;
    }
    // The rows of Table as ID:N, in ID order, read by the dataset connection.
    std::string Rows(const std::string& Table) {
        return Values->Plain("SELECT group_concat(ID || ':' || N, ' ') FROM (SELECT ID, N FROM " + Table +
                             " ORDER BY ID)");
    }

    TDsConnection Component{nullptr};
    std::unique_ptr<ExactValues> Values;

private:
    std::string FFile;
    sqlite3* FOther = nullptr;
};

// The checks of a child process: each failure is written to the error
// output and counted.
class TChildChecks {
public:
    void Expect(bool Passed, const std::string& What) {
        if (Passed) return;
        std::cerr << "failed: " << What << "\n";
        ++FFailures;
    }
    int Result() const { return FFailures > 250 ? 250 : FFailures; }

private:
    int FFailures = 0;
};

using SqLiteFileTrouble = SqLiteFileTest;

// A post, an insert, a deletion, an apply of cached updates and an open that
// the file refuses for a while raise the library's reason (a lock held by
// another connection once the connection's short wait for it is over); the
// edit or insert stays in the dataset with its values, the row to delete
// stays, the cached changes stay pending, and the file is as it was. Once
// the cause is gone, the same action is made again and stored, once. A
// reader's lock lets the change be made but not committed: in auto-commit
// mode at a transaction level the change was kept in the open transaction,
// so that the dataset showed it as not stored and then stored it with the
// next statement (an insert made again was refused as a second row of its
// key). Run in a child process with a time limit, as a wait on a lock could
// last.
TEST_F(SqLiteFileTrouble, AWriteTheFileRefusesKeepsTheEditToMakeAgain) {
    enum TAction { aEdit, aInsert, aDelete, aApply, aOpen };
    struct TCause {
        const char* Name;
        const char* Reason;
        std::vector<TAction> Refused;
        std::function<void(TFileSessions&, const std::string& File)> Block, Unblock;
        TDsTransactIsolationLevel Level = tiNone;
    };
    const auto read = [](TFileSessions& S, const std::string&) {
        S.Other("BEGIN; SELECT count(*) FROM sqlite_master");
    };
    const auto endRead = [](TFileSessions& S, const std::string&) { S.Other("ROLLBACK"); };
    const auto full = [](TFileSessions& S, const std::string&) {
        S.Values->Run("PRAGMA max_page_count = " + S.Values->Plain("PRAGMA page_count"));
    };
    const auto roomAgain = [](TFileSessions& S, const std::string&) {
        S.Values->Run("PRAGMA max_page_count = 1000000");
    };
    const std::vector<TCause> causes = {
        {"another connection's read", "database is locked", {aEdit, aInsert, aDelete, aApply}, read, endRead},
        {"another connection's read, at a transaction level", "database is locked",
         {aEdit, aInsert, aDelete, aApply}, read, endRead, tiSerializable},
        {"another connection's exclusive lock", "database is locked", {aEdit, aInsert, aDelete, aApply, aOpen},
         [](TFileSessions& S, const std::string&) { S.Other("BEGIN EXCLUSIVE"); },
         [](TFileSessions& S, const std::string&) { S.Other("ROLLBACK"); }},
        {"another connection's reserved lock", "database is locked", {aEdit, aInsert, aDelete, aApply},
         [](TFileSessions& S, const std::string&) { S.Other("BEGIN IMMEDIATE"); },
         [](TFileSessions& S, const std::string&) { S.Other("ROLLBACK"); }},
        {"a read-only connection", "attempt to write a readonly database", {aEdit, aInsert, aDelete, aApply},
         [](TFileSessions& S, const std::string&) { S.Values->Run("PRAGMA query_only = 1"); },
         [](TFileSessions& S, const std::string&) { S.Values->Run("PRAGMA query_only = 0"); }},
        {"a full file", "database or disk is full", {aEdit, aInsert, aApply}, full, roomAgain},
        {"a full file, at a transaction level", "database or disk is full", {aEdit, aInsert, aApply}, full,
         roomAgain, tiSerializable},
        {"a deleted file", "readonly database", {aEdit, aInsert, aDelete, aApply},
         [](TFileSessions&, const std::string& File) { std::filesystem::remove(File); }, nullptr},
    };
    const char* const actions[] = {"edit", "insert", "delete", "apply", "open"};
    // Longer than a page of the file, so that it needs pages of its own.
    const std::string longText(20000, 'x');
    int caseNo = 0;
    for (const TCause& cause : causes) {
        for (const TAction action : cause.Refused) {
            SCOPED_TRACE(std::string(cause.Name) + ", " + actions[action]);
            const std::string file = (Folder / ("case" + std::to_string(++caseNo) + ".db")).string();
            const int failures = childprocess::Run(
                [&] {
                    TChildChecks check;
                    TFileSessions sessions(file);
                    sessions.Component.SetTransactIsolationLevel(cause.Level);
                    ExactValues& values = *sessions.Values;
                    const std::string table = values.NewTable("ID INTEGER PRIMARY KEY, N TEXT");
                    values.Run("INSERT INTO " + table + " VALUES (1, 'a')");
                    values.Run("INSERT INTO " + table + " VALUES (2, 'b')");
                    const std::string before = sessions.Rows(table);
                    TDsQuery query(nullptr);
                    values.Prepare(query, wmWhereKeyOnly, "SELECT ID, N FROM " + table + " ORDER BY ID");
                    query.SetCachedUpdates(action == aApply);
                    if (action != aOpen) query.Open();
                    if (action == aApply) {
                        query.Edit();
                        query.FieldByName("N")->SetAsString(longText);
                        query.Post();
                        query.Last();
                        query.Delete();
                    }
                    cause.Block(sessions, file);
                    // The action up to what the file refuses, and that.
                    const auto act = [&] {
                        switch (action) {
                            case aEdit:
                                query.Edit();
                                query.FieldByName("N")->SetAsString(longText);
                                query.Post();
                                break;
                            case aInsert:
                                query.Append();
                                query.FieldByName("ID")->SetAsInteger(3);
                                query.FieldByName("N")->SetAsString(longText);
                                query.Post();
                                break;
                            case aDelete:
                                query.Last();
                                query.Delete();
                                break;
                            case aApply: query.SetCachedUpdates(false); break;
                            case aOpen: query.Open(); break;
                        }
                    };
                    const std::string error = ErrorOf(act);
                    check.Expect(error.find(cause.Reason) != std::string::npos, "refused: " + error);
                    switch (action) {
                        case aEdit:
                        case aInsert:
                            check.Expect(query.GetState() == (action == aEdit ? dsEdit : dsInsert), "state kept");
                            check.Expect(query.FieldByName("N")->GetAsString() == longText, "edit kept");
                            break;
                        case aDelete:
                            check.Expect(query.GetRecordCount() == 2, "row kept");
                            check.Expect(query.FieldByName("ID")->GetAsInteger() == 2, "row current");
                            break;
                        case aApply:
                            check.Expect(query.GetCachedUpdates(), "changes pending");
                            check.Expect(query.GetRecordCount() == 1, "deletion pending");
                            break;
                        case aOpen: check.Expect(!query.GetActive(), "not opened"); break;
                    }
                    if (!cause.Unblock) {
                        check.Expect(sessions.Rows(table) == before, "nothing stored");
                        return check.Result();
                    }
                    cause.Unblock(sessions, file);
                    check.Expect(sessions.Rows(table) == before, "nothing stored");
                    // Made again.
                    std::string again;
                    switch (action) {
                        case aEdit:
                        case aInsert: again = ErrorOf([&] { query.Post(); }); break;
                        case aDelete: again = ErrorOf([&] { query.Delete(); }); break;
                        case aApply:
                        case aOpen: again = ErrorOf(act); break;
                    }
                    check.Expect(again == "no error", "made again: " + again);
                    const std::string expected = action == aEdit     ? "1:" + longText + " 2:b"
                                                 : action == aInsert ? before + " 3:" + longText
                                                 : action == aDelete ? "1:a"
                                                 : action == aApply  ? "1:" + longText
                                                                     : before;
                    check.Expect(sessions.Rows(table) == expected, "stored once made again");
                    if (action == aOpen) check.Expect(query.GetRecordCount() == 2, "opened");
                    return check.Result();
                },
                60);
            EXPECT_EQ(failures, 0);
        }
    }
}

// A change whose statement gives values back (RETURNING: here a generated
// column), refused for another connection's read lock, is told as refused
// and made again once, as the caller made it. At a transaction level in
// auto-commit mode the rows given back ended the transaction as they were
// read: its commit, refused, rolled the change back unheard of, so that the
// post was told done and nothing was stored. An apply of cached changes
// refused so kept the values given back in its rows, and applied again was
// refused for writing the generated column. Run in a child process with a
// time limit, as a wait on a lock could last.
TEST_F(SqLiteFileTrouble, AChangeGivingValuesBackIsRefusedForALockAndMadeAgainOnce) {
    enum TAction { aEdit, aInsert, aApply };
    const char* const actions[] = {"edit", "insert", "apply"};
    int caseNo = 0;
    for (const TDsTransactIsolationLevel level : {tiNone, tiSerializable}) {
        for (const TAction action : {aEdit, aInsert, aApply}) {
            SCOPED_TRACE(std::string(level == tiNone ? "no level, " : "serializable, ") + actions[action]);
            const std::string file = (Folder / ("case" + std::to_string(++caseNo) + ".db")).string();
            const int failures = childprocess::Run(
                [&] {
                    TChildChecks check;
                    TFileSessions sessions(file);
                    sessions.Component.SetTransactIsolationLevel(level);
                    ExactValues& values = *sessions.Values;
                    const std::string table =
                        values.NewTable("ID INTEGER PRIMARY KEY, N TEXT, G TEXT GENERATED ALWAYS AS (N || '!') STORED");
                    values.Run("INSERT INTO " + table + " (ID, N) VALUES (1, 'a')");
                    const auto rows = [&] {
                        return values.Plain("SELECT group_concat(ID || ':' || N || ':' || G, ' ') FROM " + table);
                    };
                    const std::string before = rows();
                    TDsQuery query(nullptr);
                    values.Prepare(query, wmWhereKeyOnly, "SELECT ID, N, G FROM " + table + " ORDER BY ID");
                    query.SetCachedUpdates(action == aApply);
                    query.Open();
                    if (action == aApply) {
                        query.Edit();
                        query.FieldByName("N")->SetAsString("b");
                        query.Post();
                    }
                    check.Expect(sessions.Other("BEGIN; SELECT count(*) FROM " + table) == "no error", "read");
                    const auto act = [&] {
                        switch (action) {
                            case aEdit:
                                query.Edit();
                                query.FieldByName("N")->SetAsString("b");
                                query.Post();
                                break;
                            case aInsert:
                                query.Append();
                                query.FieldByName("N")->SetAsString("b");
                                query.Post();
                                break;
                            case aApply: query.SetCachedUpdates(false); break;
                        }
                    };
                    const std::string error = ErrorOf(act);
                    check.Expect(error.find("database is locked") != std::string::npos, "refused: " + error);
                    check.Expect(action == aApply ? query.GetCachedUpdates()
                                                  : query.GetState() == (action == aEdit ? dsEdit : dsInsert),
                                 "change kept");
                    check.Expect(rows() == before, "nothing stored");
                    check.Expect(sessions.Other("ROLLBACK") == "no error", "read ended");
                    const std::string again = ErrorOf([&] { action == aApply ? act() : query.Post(); });
                    check.Expect(again == "no error", "made again: " + again);
                    const std::string stored = rows();
                    check.Expect(stored == (action == aInsert ? before + " 2:b:b!" : "1:b:b!"), "stored once: " + stored);
                    return check.Result();
                },
                60);
            EXPECT_EQ(failures, 0);
        }
    }
}

// A lock another connection holds for a moment is waited out with the
// driver's default wait: a post, an insert and an open made meanwhile are
// stored or read once it is released, where they failed at once with
// "database is locked". Run in a child process with a time limit.
TEST_F(SqLiteFileTrouble, ALockHeldForAMomentIsWaitedOut) {
    enum TAction { aEdit, aInsert, aOpen };
    struct TCase {
        const char* Lock;
        TAction Action;
    };
    const TCase cases[] = {{"BEGIN EXCLUSIVE", aEdit},
                           {"BEGIN EXCLUSIVE", aInsert},
                           {"BEGIN EXCLUSIVE", aOpen},
                           {"BEGIN IMMEDIATE; DELETE FROM %s WHERE ID = 0", aEdit},
                           {"BEGIN IMMEDIATE; DELETE FROM %s WHERE ID = 0", aInsert}};
    int caseNo = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Lock) + ", action " + std::to_string(c.Action));
        const std::string file = (Folder / ("case" + std::to_string(++caseNo) + ".db")).string();
        const int failures = childprocess::Run(
            [&] {
                TChildChecks check;
                TFileSessions sessions(file, "");
                ExactValues& values = *sessions.Values;
                const std::string table = values.NewTable("ID INTEGER PRIMARY KEY, N TEXT");
                values.Run("INSERT INTO " + table + " VALUES (1, 'a')");
                TDsQuery query(nullptr);
                values.Prepare(query, wmWhereKeyOnly, "SELECT ID, N FROM " + table + " ORDER BY ID");
                if (c.Action != aOpen) query.Open();
                std::string lock = c.Lock;
                if (const size_t at = lock.find("%s"); at != std::string::npos) lock.replace(at, 2, table);
                // The other connection takes the lock, holds it a moment and
                // lets it go.
                std::atomic<bool> locked{false};
                std::thread holder([&] {
                    sqlite3* other = nullptr;
                    sqlite3_open(file.c_str(), &other);
                    const bool took = sqlite3_exec(other, lock.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
                    check.Expect(took, "lock taken");
                    locked = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
                    sqlite3_close(other);
                });
                while (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const std::string error = ErrorOf([&] {
                    switch (c.Action) {
                        case aEdit:
                            query.Edit();
                            query.FieldByName("N")->SetAsString("edited");
                            query.Post();
                            break;
                        case aInsert:
                            query.Append();
                            query.FieldByName("ID")->SetAsInteger(2);
                            query.FieldByName("N")->SetAsString("new");
                            query.Post();
                            break;
                        case aOpen: query.Open(); break;
                    }
                });
                holder.join();
                check.Expect(error == "no error", "waited: " + error);
                const std::string expected = c.Action == aEdit ? "1:edited" : c.Action == aInsert ? "1:a 2:new" : "1:a";
                check.Expect(sessions.Rows(table) == expected, "stored: " + sessions.Rows(table));
                check.Expect(query.GetActive(), "open");
                return check.Result();
            },
            60);
        EXPECT_EQ(failures, 0);
    }
}

// A commit of an explicit transaction that finds the file read by another
// connection is refused ("database is locked") and keeps the transaction,
// the connection out of auto-commit: once the reader is gone, Commit made
// again stores every change of it, once, or Rollback drops them. The
// connection went back to auto-commit, where Commit is refused, and the
// changes, neither stored nor undone, went with the next statement or were
// lost at the disconnect. Run in a child process with a time limit.
TEST_F(SqLiteFileTrouble, ACommitRefusedForALockKeepsTheTransactionToEnd) {
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed again" : "rolled back");
        const std::string file = (Folder / (commit ? "commit.db" : "rollback.db")).string();
        const int failures = childprocess::Run(
            [&] {
                TChildChecks check;
                std::string table, before;
                {
                    TFileSessions sessions(file);
                    sessions.Component.SetTransactIsolationLevel(tiSerializable);
                    ExactValues& values = *sessions.Values;
                    table = values.NewTable("ID INTEGER PRIMARY KEY, N TEXT");
                    values.Run("INSERT INTO " + table + " VALUES (1, 'a')");
                    values.Run("INSERT INTO " + table + " VALUES (2, 'b')");
                    before = sessions.Rows(table);
                    TDsQuery query(nullptr);
                    values.Prepare(query, wmWhereKeyOnly, "SELECT ID, N FROM " + table + " ORDER BY ID");
                    query.Open();
                    sessions.Component.StartTransaction();
                    query.Edit();
                    query.FieldByName("N")->SetAsString("edited");
                    query.Post();
                    query.Append();
                    query.FieldByName("ID")->SetAsInteger(3);
                    query.FieldByName("N")->SetAsString("new");
                    query.Post();
                    check.Expect(sessions.Other("BEGIN; SELECT count(*) FROM " + table) == "no error", "read");
                    const std::string refused = ErrorOf([&] { sessions.Component.Commit(); });
                    check.Expect(refused.find("database is locked") != std::string::npos, "refused: " + refused);
                    check.Expect(sessions.Component.GetExplicitTransactionCounter() == 1, "transaction kept");
                    check.Expect(!sessions.Component.GetAutoCommit(), "out of auto-commit");
                    check.Expect(sessions.Other("ROLLBACK") == "no error", "read ended");
                    const std::string ended =
                        ErrorOf([&] { commit ? sessions.Component.Commit() : sessions.Component.Rollback(); });
                    check.Expect(ended == "no error", "ended: " + ended);
                    check.Expect(sessions.Component.GetExplicitTransactionCounter() == 0, "transaction ended");
                    check.Expect(sessions.Component.GetAutoCommit(), "in auto-commit");
                }
                // What is stored is in the file for another connection.
                TFileSessions reader(file);
                const std::string rows = reader.Rows(table);
                check.Expect(rows == (commit ? "1:edited 2:b 3:new" : before), "stored: " + rows);
                return check.Result();
            },
            60);
        EXPECT_EQ(failures, 0);
    }
}

// A connection in auto-commit mode at a transaction level that has read
// rows lets other connections write: an open dataset, a refresh and a
// query read whole hold no lock once they have their rows, where the read
// stayed in the open transaction and held the file until the connection's
// next change, so that every other connection's change failed with
// "database is locked". Run in a child process with a time limit.
TEST_F(SqLiteFileTrouble, RowsReadInAutoCommitLeaveTheFileToOtherWriters) {
    enum TRead { rOpen, rRefresh, rQuery, rForward };
    const char* const names[] = {"open", "refresh", "query", "forward-only query"};
    int caseNo = 0;
    for (const TRead read : {rOpen, rRefresh, rQuery, rForward}) {
        SCOPED_TRACE(names[read]);
        const std::string file = (Folder / ("case" + std::to_string(++caseNo) + ".db")).string();
        const int failures = childprocess::Run(
            [&] {
                TChildChecks check;
                TFileSessions sessions(file);
                sessions.Component.SetTransactIsolationLevel(tiReadCommitted);
                ExactValues& values = *sessions.Values;
                const std::string table = values.NewTable("ID INTEGER PRIMARY KEY, N TEXT");
                values.Run("INSERT INTO " + table + " VALUES (1, 'a')");
                TDsQuery query(nullptr);
                values.Prepare(query, wmWhereKeyOnly, "SELECT ID, N FROM " + table);
                switch (read) {
                    case rOpen: query.Open(); break;
                    case rRefresh:
                        query.Open();
                        check.Expect(sessions.Other("UPDATE " + table + " SET N = 'b'") == "no error", "first");
                        query.Refresh();
                        break;
                    case rQuery:
                    case rForward: {
                        IDsStatementPtr statement = sessions.Component.GetDbcConnection()->CreateStatement();
                        if (read == rForward) statement->SetResultSetType(rtForwardOnly);
                        IDsResultSetPtr rows = statement->ExecuteQuery("SELECT N FROM " + table);
                        while (rows->Next()) {
                        }
                        rows->Close();
                        break;
                    }
                }
                const std::string written = sessions.Other("UPDATE " + table + " SET N = 'c'");
                check.Expect(written == "no error", "written: " + written);
                check.Expect(sessions.Rows(table) == "1:c", "read after: " + sessions.Rows(table));
                return check.Result();
            },
            60);
        EXPECT_EQ(failures, 0);
    }
}

// A forward-only read of part of the rows holds the file no longer than it
// is open: once it is closed or let go, or its statement is closed, other
// connections can write, in auto-commit mode with and without a transaction
// level. At a transaction level the read stayed in the connection's open
// transaction, and a closed statement left its read open, so that every
// other connection's change failed with "database is locked" until the
// connection's next change. Run in a child process with a time limit.
TEST_F(SqLiteFileTrouble, AForwardOnlyReadEndedPartWayLeavesTheFileToOtherWriters) {
    enum TEnd { eClose, eDrop, eStatementClose, eStatementDrop };
    const char* const names[] = {"closed", "let go", "statement closed", "statement let go"};
    int caseNo = 0;
    for (const TDsTransactIsolationLevel level : {tiNone, tiReadCommitted})
    for (const TEnd end : {eClose, eDrop, eStatementClose, eStatementDrop}) {
        SCOPED_TRACE(std::string(names[end]) + (level == tiNone ? "" : ", at a transaction level"));
        const std::string file = (Folder / ("case" + std::to_string(++caseNo) + ".db")).string();
        const int failures = childprocess::Run(
            [&] {
                TChildChecks check;
                TFileSessions sessions(file);
                sessions.Component.SetTransactIsolationLevel(level);
                ExactValues& values = *sessions.Values;
                const std::string table = values.NewTable("ID INTEGER PRIMARY KEY, N TEXT");
                values.Run("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 50) "
                           "INSERT INTO " + table + " SELECT i, 'a' FROM c");
                IDsStatementPtr statement = sessions.Component.GetDbcConnection()->CreateStatement();
                statement->SetResultSetType(rtForwardOnly);
                IDsResultSetPtr rows = statement->ExecuteQuery("SELECT ID, N FROM " + table + " ORDER BY ID");
                for (int i = 1; i <= 3; ++i) check.Expect(rows->Next() && rows->GetInt(1) == i, "row read");
                switch (end) {
                    case eClose: rows->Close(); break;
                    case eDrop: rows.reset(); break;
                    case eStatementClose: statement->Close(); break;
                    case eStatementDrop:
                        rows.reset();
                        statement.reset();
                        break;
                }
                const std::string written = sessions.Other("UPDATE " + table + " SET N = 'c' WHERE ID = 1");
                check.Expect(written == "no error", "written: " + written);
                check.Expect(values.Plain("SELECT N FROM " + table + " WHERE ID = 1") == "c", "read after");
                return check.Result();
            },
            60);
        EXPECT_EQ(failures, 0);
    }
}

// Another connection changes the schema under an open dataset: the
// dataset's edit is stored and the next read finds the table as it is now
// (columns added or left out of the query, an index made), where the read
// failed with "SQL logic error" and a refresh closed the dataset. A change
// the dataset cannot go on with (its column or table gone) refuses the post
// with the library's message naming what is gone, the edit staying to be
// posted again, and a refresh says the same.
TEST_F(SqLiteFileTrouble, ASchemaChangedByAnotherConnectionIsReadAsItIsNow) {
    struct TCase {
        const char* Change;   // %s: the table
        const char* Refusal;  // nullptr: the dataset goes on
    };
    const TCase cases[] = {
        {"ALTER TABLE %s ADD COLUMN X INTEGER DEFAULT 7", nullptr},
        {"ALTER TABLE %s DROP COLUMN M", nullptr},
        {"CREATE INDEX %s_N ON %s (N)", nullptr},
        {"ALTER TABLE %s DROP COLUMN N", "no such column: N"},
        {"ALTER TABLE %s RENAME TO %s_GONE", "no such table: "},
        {"DROP TABLE %s", "no such table: "},
    };
    int caseNo = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Change);
        TFileSessions sessions((Folder / ("case" + std::to_string(++caseNo) + ".db")).string());
        ExactValues& values = *sessions.Values;
        const std::string table = values.NewTable("ID INTEGER PRIMARY KEY, N VARCHAR(10), M INTEGER");
        values.Run("INSERT INTO " + table + " VALUES (1, 'a', 1)");
        TDsQuery query(nullptr);
        values.Prepare(query, wmWhereKeyOnly, "SELECT ID, N FROM " + table);
        query.Open();
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        std::string change = c.Change;
        for (size_t at; (at = change.find("%s")) != std::string::npos;) change.replace(at, 2, table);
        ASSERT_EQ(sessions.Other(change), "no error");
        const std::string posted = ErrorOf([&] { query.Post(); });
        if (!c.Refusal) {
            EXPECT_EQ(posted, "no error");
            EXPECT_EQ(sessions.Rows(table), "1:edited");
            EXPECT_EQ(ErrorOf([&] { query.Refresh(); }), "no error");
            ASSERT_TRUE(query.GetActive());
            EXPECT_EQ(query.FieldByName("N")->GetAsString(), "edited");
            // A query of every column of the table as it is now.
            TDsQuery every(nullptr);
            values.Prepare(every, wmWhereKeyOnly, "SELECT * FROM " + table);
            EXPECT_EQ(ErrorOf([&] { every.Open(); }), "no error");
        } else {
            EXPECT_NE(posted.find(c.Refusal), std::string::npos) << posted;
            EXPECT_EQ(query.GetState(), dsEdit);
            EXPECT_EQ(query.FieldByName("N")->GetAsString(), "edited");
            query.Cancel();
            const std::string refreshed = ErrorOf([&] { query.Refresh(); });
            EXPECT_NE(refreshed.find(c.Refusal), std::string::npos) << refreshed;
        }
    }
}

// At a transaction level the library rolls the whole transaction back by
// itself when the file is full. The post that met it says so, and the
// transaction is no part of the file: a post after it (which the library
// stored by itself) is not stored, and the commit says the transaction was
// rolled back; the next transaction is stored. Cached updates whose apply
// met a full file are applied whole once there is room, each row once
// (the second apply stored them by themselves, then failed and left them
// pending, so that a third stored them again).
TEST_F(SqLiteFileTrouble, ATransactionTheLibraryRolledBackIsStoredNoneOf) {
    const std::string longText(20000, 'x');
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached updates" : "transaction");
        TFileSessions sessions((Folder / (cached ? "cached.db" : "transaction.db")).string());
        ExactValues& values = *sessions.Values;
        const std::string table = values.NewTable("ID INTEGER PRIMARY KEY, N TEXT");
        for (const char* row : {"1, 'a'", "2, 'b'", "3, 'c'"}) values.Run("INSERT INTO " + table + " VALUES (" + row + ")");
        const std::string before = sessions.Rows(table);
        sessions.Component.SetTransactIsolationLevel(tiSerializable);
        TDsQuery query(nullptr);
        values.Prepare(query, wmWhereKeyOnly, "SELECT ID, N FROM " + table + " ORDER BY ID");
        query.SetCachedUpdates(cached);
        query.Open();
        const auto full = [&](bool Full) {
            values.Run("PRAGMA max_page_count = " + (Full ? values.Plain("PRAGMA page_count") : std::string("1000000")));
        };
        const auto edit = [&](const std::string& Value) {
            query.Edit();
            query.FieldByName("N")->SetAsString(Value);
            return ErrorOf([&] { query.Post(); });
        };
        if (!cached) {
            sessions.Component.StartTransaction();
            EXPECT_EQ(edit("one"), "no error");
            full(true);
            query.Next();
            const std::string refused = edit(longText);
            EXPECT_NE(refused.find("database or disk is full"), std::string::npos) << refused;
            EXPECT_NE(refused.find("rolled back"), std::string::npos) << refused;
            query.Cancel();
            query.Next();
            EXPECT_EQ(edit("three"), "no error");
            const std::string committed = ErrorOf([&] { sessions.Component.Commit(); });
            EXPECT_NE(committed.find("rolled back"), std::string::npos) << committed;
            EXPECT_EQ(sessions.Rows(table), before);
            full(false);
            sessions.Component.StartTransaction();
            EXPECT_EQ(edit("third"), "no error");
            EXPECT_EQ(ErrorOf([&] { sessions.Component.Commit(); }), "no error");
            EXPECT_EQ(sessions.Rows(table), "1:a 2:b 3:third");
        } else {
            EXPECT_EQ(edit("one"), "no error");
            query.Next();
            EXPECT_EQ(edit(longText), "no error");
            query.Next();
            EXPECT_EQ(edit("three"), "no error");
            full(true);
            EXPECT_NE(ErrorOf([&] { query.SetCachedUpdates(false); }).find("database or disk is full"),
                      std::string::npos);
            EXPECT_TRUE(query.GetCachedUpdates());
            EXPECT_EQ(sessions.Rows(table), before);
            full(false);
            EXPECT_EQ(ErrorOf([&] { query.SetCachedUpdates(false); }), "no error");
            EXPECT_FALSE(query.GetCachedUpdates());
            EXPECT_EQ(sessions.Rows(table), "1:one 2:" + longText + " 3:three");
        }
        // What is stored is in the file for another connection too.
        sessions.Component.Disconnect();
        TFileSessions reader((Folder / (cached ? "cached.db" : "transaction.db")).string());
        EXPECT_EQ(reader.Rows(table), cached ? "1:one 2:" + longText + " 3:three" : "1:a 2:b 3:third");
    }
}

// A commit that cannot have the file while another connection reads it
// raises "database is locked" at once and keeps the transaction, which is
// committed once the reader is gone.
TEST_F(SqLiteFileTrouble, ACommitThatFindsTheFileLockedCanBeMadeAgain) {
    TFileSessions sessions(File);
    ExactValues& values = *sessions.Values;
    const std::string table = values.NewTable("ID INTEGER PRIMARY KEY, N TEXT");
    values.Run("INSERT INTO " + table + " VALUES (1, 'a')");
    const IDsConnectionPtr connection = sessions.Component.GetDbcConnection();
    connection->SetAutoCommit(false);
    connection->SetTransactionIsolation(tiSerializable);
    values.Run("UPDATE " + table + " SET N = 'b'");
    ASSERT_EQ(sessions.Other("BEGIN; SELECT * FROM " + table), "no error");
    const std::string refused = ErrorOf([&] { connection->Commit(); });
    EXPECT_NE(refused.find("database is locked"), std::string::npos) << refused;
    ASSERT_EQ(sessions.Other("ROLLBACK"), "no error");
    EXPECT_EQ(ErrorOf([&] { connection->Commit(); }), "no error");
    connection->SetTransactionIsolation(tiNone);
    EXPECT_EQ(sessions.Rows(table), "1:b");
    TFileSessions reader(File);
    EXPECT_EQ(reader.Rows(table), "1:b");
}

// An apply of cached changes whose commit is refused after every change was
// posted (a deferred foreign key, at a transaction level) fails with the
// library's own message, not one that names the last row as the one
// refused; the changes stay pending, and once the cause is gone the apply
// stores them.
TEST_F(SqLiteFileTrouble, AnApplyWhoseCommitIsRefusedNamesNoRow) {
    TFileSessions sessions(File);
    ExactValues& values = *sessions.Values;
    // Taken outside a transaction only.
    values.Run("PRAGMA foreign_keys = ON");
    sessions.Component.SetTransactIsolationLevel(tiSerializable);
    values.Run("CREATE TABLE parent (ID INTEGER PRIMARY KEY)");
    values.Run("CREATE TABLE child (ID INTEGER PRIMARY KEY, N INTEGER REFERENCES parent (ID) "
               "DEFERRABLE INITIALLY DEFERRED)");
    values.Run("INSERT INTO parent VALUES (1)");
    values.Run("INSERT INTO child VALUES (1, 1), (2, 1)");
    TDsQuery query(nullptr);
    query.SetConnection(&sessions.Component);
    query.GetSQL()->SetText("SELECT ID, N FROM child ORDER BY ID");
    query.SetCachedUpdates(true);
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        query.Edit();
        query.FieldByName("N")->SetAsInteger(7);
        query.Post();
    }
    const std::string error = ErrorOf([&] { query.SetCachedUpdates(false); });
    EXPECT_NE(error.find("FOREIGN KEY constraint failed"), std::string::npos) << error;
    EXPECT_EQ(error.find("row"), std::string::npos) << error;
    EXPECT_TRUE(query.GetCachedUpdates());
    EXPECT_EQ(sessions.Rows("child"), "1:1 2:1");
    values.Run("INSERT INTO parent VALUES (7)");
    EXPECT_EQ(ErrorOf([&] { query.SetCachedUpdates(false); }), "no error");
    EXPECT_EQ(sessions.Rows("child"), "1:7 2:7");
}

// A read left open on a row, read straight from the library as it steps
// (forward-only), holds a lock on the file. Another connection of the
// program to the same file then writes all the same: the open read takes
// its remaining rows first, and goes on giving them. Before, the write
// waited for the lock and failed with "database is locked". Run in a child
// process with a time limit, as a wait on a lock could last.
TEST_F(SqLiteFileTrouble, AReadLeftOpenLetsAnotherConnectionOfTheProgramWrite) {
    {
        Connect();
        Run("CREATE TABLE t (a integer)");
        Run("INSERT INTO t VALUES (1)");
        Run("INSERT INTO t VALUES (2)");
        Connection.reset();
    }
    const std::string url = Url() + "?busy_timeout=50";
    for (const TDsTransactIsolationLevel level : {tiNone, tiReadCommitted}) {
        SCOPED_TRACE(level == tiNone ? "no level" : "read committed");
        const int failures = childprocess::Run(
            [&] {
                TChildChecks check;
                IDsConnectionPtr reader = DriverManager()->GetConnection(url);
                reader->SetTransactionIsolation(level);
                IDsStatementPtr statement = reader->CreateStatement();
                statement->SetResultSetType(rtForwardOnly);
                IDsResultSetPtr rows = statement->ExecuteQuery("SELECT a FROM t ORDER BY a");
                check.Expect(rows->Next() && rows->GetInt(1) == 1, "first row");
                IDsConnectionPtr writer = DriverManager()->GetConnection(url);
                writer->SetTransactionIsolation(level);
                const std::string error = ErrorOf([&] {
                    writer->CreateStatement()->ExecuteUpdate("INSERT INTO t VALUES (3)");
                    writer->Commit();
                });
                check.Expect(error == "no error", "write: " + error);
                check.Expect(rows->Next() && rows->GetInt(1) == 2, "second row");
                check.Expect(!rows->Next(), "end");
                writer->CreateStatement()->ExecuteUpdate("DELETE FROM t WHERE a = 3");
                writer->Commit();
                return check.Result();
            },
            60);
        EXPECT_EQ(failures, 0);
    }
}

}  // namespace
