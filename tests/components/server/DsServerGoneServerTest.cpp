// A MariaDB session the server ends while a dataset posts: what the post
// was to store is stored whole once, or not at all with an error, and the
// dataset works again on a connection made anew. Each case runs in a child
// under a time limit, so that a lost session cannot hang the test.
#include <gtest/gtest.h>

#include <functional>

#include "DsServerSupport.h"
#include "components/DsSqlUpdate.h"
#include "dbc/DsDbcLogging.h"
#include "support/ChildProcess.h"

using Strings = std::vector<std::string>;

namespace {

// Ends the session of Victim from a root session of its own.
void EndSession(const std::string& VictimId) {
    auto killer = MakeServerConnection();
    killer->Connect();
    RunSQL(*killer, {("KILL CONNECTION " + VictimId).c_str()});
}

// The table of names, holding row 1 'a', and its empty log, made anew.
void MakeTables(TDsConnection& Connection) {
    RunSQL(Connection, {"DROP TABLE IF EXISTS dsg_names, dsg_log",
                        "CREATE TABLE dsg_names (ID INT PRIMARY KEY, NAME VARCHAR(20))",
                        "CREATE TABLE dsg_log (ID INT, NOTE VARCHAR(20))",
                        "INSERT INTO dsg_names VALUES (1, 'a')"});
}

// The server's id of the connection's session.
std::string SessionOf(TDsConnection& Connection) { return ColumnOf(Connection, "SELECT CONNECTION_ID()").at(0); }

// The rows of both tables as another session reads them.
Strings Stored() {
    auto observer = MakeServerConnection();
    observer->Connect();
    return ColumnOf(*observer,
                    "SELECT CONCAT(ID, ':', NAME) FROM dsg_names UNION ALL "
                    "SELECT CONCAT('log ', ID, ':', NOTE) FROM dsg_log");
}

// What the connection's Commit raised, or else Change.
std::string ErrorOfCommitOr(bool Commit, TDsConnection& Connection, const std::function<void()>& Change) {
    return ErrorOf<std::exception>([&] {
        if (Commit)
            Connection.Commit();
        else
            Change();
    });
}

// The record let go, then the connection made anew and Change made again
// on the query opened anew (and committed).
void ChangeAgain(bool Commit, TDsConnection& Connection, TDsQuery& Query, const std::function<void()>& Change) {
    ErrorOf<std::exception>([&] { Query.Cancel(); });
    ErrorOf<std::exception>([&] { Connection.Disconnect(); });
    Connection.Connect();
    Query.Open();
    Change();
    if (Commit) Connection.Commit();
}

// Row 1 deleted, row 2 appended, or row 1 edited, the name "changed".
void PostChange(TDsQuery& Query, TUpdateKind Kind) {
    if (Kind == ukDelete) {
        Query.Delete();
        return;
    }
    if (Kind == ukInsert) {
        Query.Append();
        Query.FieldByName("ID")->SetAsInteger(2);
    } else {
        Query.Edit();
    }
    Query.FieldByName("NAME")->SetAsString("changed");
    Query.Post();
}

// A change an update object stores with two statements, the second writing
// a log row: the session ends between them. The post fails and stores
// neither; the typed values stay in the record; once connected anew the
// same post stores both, once.
TEST(DsServerGone, APostOfTwoStatementsCutOffBetweenThemStoresNeither) {
    struct Case {
        TUpdateKind Kind;
        Strings After;
    };
    const Case cases[] = {
        {ukModify, {"1:changed", "log 1:changed"}},
        {ukInsert, {"1:a", "2:changed", "log 2:changed"}},
        {ukDelete, {"log 1:deleted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        const int code = childprocess::Run(
            [&c] {
                auto connection = MakeServerConnection();
                connection->Connect();
                MakeTables(*connection);
                TDsUpdateSQL update(nullptr);
                update.GetModifySQL()->SetText(
                    "UPDATE dsg_names SET NAME = :NAME WHERE ID = :OLD_ID; "
                    "INSERT INTO dsg_log VALUES (:ID, :NAME)");
                update.GetInsertSQL()->SetText(
                    "INSERT INTO dsg_names VALUES (:ID, :NAME); INSERT INTO dsg_log VALUES (:ID, :NAME)");
                update.GetDeleteSQL()->SetText(
                    "DELETE FROM dsg_names WHERE ID = :OLD_ID; INSERT INTO dsg_log VALUES (:OLD_ID, 'deleted')");
                bool cut = true;
                std::string id;
                const auto endBeforeSecond = [&](TObject*, int32_t Index, bool&) {
                    if (cut && Index == 1) EndSession(id);
                };
                update.BeforeModifySQLStatement = endBeforeSecond;
                update.BeforeInsertSQLStatement = endBeforeSecond;
                update.BeforeDeleteSQLStatement = endBeforeSecond;
                TDsQuery query(nullptr);
                query.SetConnection(connection.get());
                query.SetUpdateObject(&update);
                query.GetSQL()->SetText("SELECT ID, NAME FROM dsg_names ORDER BY ID");
                const auto change = [&] {
                    id = SessionOf(*connection);
                    query.Open();
                    PostChange(query, c.Kind);
                };
                int failed = 0;
                try {
                    change();
                    failed |= 1;
                } catch (const std::exception&) {
                }
                if (Stored() != Strings{"1:a"}) failed |= 2;
                if (c.Kind != ukDelete && query.FieldByName("NAME")->GetAsString() != "changed") failed |= 4;
                if (c.Kind == ukDelete && query.GetRecordCount() != 1) failed |= 4;
                ErrorOf<std::exception>([&] { query.Cancel(); });
                ErrorOf<std::exception>([&] { connection->Disconnect(); });
                connection->Connect();
                cut = false;
                change();
                if (Stored() != c.After) failed |= 8;
                return failed;
            },
            60);
        // 1: no error; 2: something was stored; 4: the record lost what
        // was typed; 8: not stored whole once after a reconnect.
        EXPECT_EQ(code, 0);
    }
}

// A post, or the Commit of a transaction of a post, on a link found lost
// already (a statement before failed with it), or ended by the server
// before it went (the end of the link waiting on the socket): the client
// sends nothing more, or nothing that reaches a session, and a transaction
// went with the session. It is told failed, not as perhaps stored; what was
// typed stays in the record, and once connected anew the change is stored,
// once.
TEST(DsServerGone, APostOrCommitOnALinkFoundLostAlreadyIsToldNotStored) {
    struct Case {
        TUpdateKind Kind;
        bool UpdateObject;
        bool Commit;
        Strings After;
        bool FoundBefore = true;
    };
    const Case cases[] = {
        {ukModify, false, false, {"1:changed"}},
        {ukInsert, false, false, {"1:a", "2:changed"}},
        {ukDelete, false, false, {}},
        {ukModify, true, false, {"1:changed"}},
        {ukInsert, true, false, {"1:a", "2:changed"}},
        {ukModify, false, true, {"1:changed"}},
        {ukModify, false, false, {"1:changed"}, false},
        {ukDelete, false, false, {}, false},
        {ukInsert, true, false, {"1:a", "2:changed"}, false},
        {ukModify, false, true, {"1:changed"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Kind)) + (c.UpdateObject ? " update object" : "") +
                     (c.Commit ? " commit" : "") + (c.FoundBefore ? " found lost before" : ""));
        const int code = childprocess::Run(
            [&c] {
                auto connection = MakeServerConnection();
                connection->Connect();
                MakeTables(*connection);
                TDsUpdateSQL update(nullptr);
                update.GetModifySQL()->SetText("UPDATE dsg_names SET NAME = :NAME WHERE ID = :OLD_ID");
                update.GetInsertSQL()->SetText("INSERT INTO dsg_names VALUES (:ID, :NAME)");
                TDsQuery query(nullptr);
                query.SetConnection(connection.get());
                if (c.UpdateObject) query.SetUpdateObject(&update);
                query.GetSQL()->SetText("SELECT ID, NAME FROM dsg_names ORDER BY ID");
                const auto change = [&] {
                    if (c.Commit) connection->StartTransaction();
                    PostChange(query, c.Kind);
                };
                query.Open();
                if (c.Commit) change();
                EndSession(SessionOf(*connection));
                int failed = 0;
                if (c.FoundBefore &&
                    ErrorOf<std::exception>([&] { ColumnOf(*connection, "SELECT 1"); }) == "(no error)")
                    failed |= 1;
                const std::string error = ErrorOfCommitOr(c.Commit, *connection, change);
                if (error == "(no error)" || error.find("may have been stored") != std::string::npos) failed |= 2;
                if (Stored() != Strings{"1:a"}) failed |= 4;
                if (!c.Commit && c.Kind != ukDelete &&
                    (query.GetState() == dsBrowse || query.FieldByName("NAME")->GetAsString() != "changed"))
                    failed |= 8;
                ChangeAgain(c.Commit, *connection, query, change);
                if (Stored() != c.After) failed |= 16;
                if (failed) std::fprintf(stderr, "%s\n", error.c_str());
                return failed;
            },
            60);
        // 1: the statement before did not fail; 2: the post or Commit was
        // told done, or as perhaps stored; 4: something was stored; 8: the
        // record lost what was typed; 16: not stored once after a reconnect.
        EXPECT_EQ(code, 0);
    }
}

// Ends the session whose id it holds once the driver logs Message.
struct TEndSessionAfter : TInterfacedObject, IDsLoggingListener {
    TEndSessionAfter(std::string Message, std::string Id) : FMessage(std::move(Message)), FId(std::move(Id)) {}
    void LogEvent(const TDsLoggingEvent& Event) override {
        if (FId.empty() || Event.Message != FMessage || Event.ErrorCode != 0) return;
        const std::string id = std::move(FId);
        FId.clear();
        EndSession(id);
    }
    std::string FMessage;
    std::string FId;
};

// The session ends right after the server committed a transaction of two
// posts, before the connection goes back to auto-commit: the Commit, or the
// apply of the two as cached updates, is reported done, as it was, so that
// the posts are not made again and stored twice; the connection works once
// made anew.
TEST(DsServerGone, ASessionEndedJustAfterACommitReportsItDone) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached updates" : "transaction");
        const int code = childprocess::Run(
            [cached] {
                auto connection = MakeServerConnection();
                connection->Connect();
                MakeTables(*connection);
                TDsQuery query(nullptr);
                query.SetConnection(connection.get());
                query.GetSQL()->SetText("SELECT ID, NAME FROM dsg_names ORDER BY ID");
                query.SetCachedUpdates(cached);
                query.Open();
                if (!cached) connection->StartTransaction();
                query.Edit();
                query.FieldByName("NAME")->SetAsString("one");
                query.Post();
                query.Append();
                query.FieldByName("ID")->SetAsInteger(2);
                query.FieldByName("NAME")->SetAsString("two");
                query.Post();
                auto listener = std::make_shared<TEndSessionAfter>("Native Commit call", SessionOf(*connection));
                DriverManager()->AddLoggingListener(listener);
                int failed = 0;
                const std::string error = ErrorOf<std::exception>([&] {
                    if (cached)
                        query.SetCachedUpdates(false);
                    else
                        connection->Commit();
                });
                if (error != "(no error)" || query.GetCachedUpdates()) failed |= 1;
                DriverManager()->RemoveLoggingListener(listener);
                if (!listener->FId.empty()) failed |= 2;
                if (Stored() != Strings{"1:one", "2:two"}) failed |= 4;
                if (!connection->GetAutoCommit()) failed |= 8;
                ErrorOf<std::exception>([&] { connection->Disconnect(); });
                connection->Connect();
                query.SetCachedUpdates(false);
                query.Open();
                query.Edit();
                query.FieldByName("NAME")->SetAsString("after");
                query.Post();
                if (Stored() != Strings{"1:after", "2:two"}) failed |= 16;
                return failed;
            },
            60);
        // 1: the Commit or apply raised, or left the changes pending; 2: the
        // session was not ended; 4: not stored; 8: not back in auto-commit;
        // 16: not stored after a reconnect.
        EXPECT_EQ(code, 0);
    }
}

// A transaction started on a session the server ended fails; the
// connection stays in auto-commit, so that once connected anew a post is
// stored as it was before, and a transaction can be started again.
TEST(DsServerGone, ATransactionStartedOnAnEndedSessionLeavesAutoCommitOn) {
    const int code = childprocess::Run(
        [] {
            auto connection = MakeServerConnection();
            connection->Connect();
            MakeTables(*connection);
            EndSession(SessionOf(*connection));
            int failed = 0;
            if (ErrorOf<std::exception>([&] { connection->StartTransaction(); }) == "(no error)") failed |= 1;
            if (!connection->GetAutoCommit()) failed |= 2;
            ErrorOf<std::exception>([&] { connection->Disconnect(); });
            connection->Connect();
            TDsQuery query(nullptr);
            query.SetConnection(connection.get());
            query.GetSQL()->SetText("SELECT ID, NAME FROM dsg_names ORDER BY ID");
            query.Open();
            query.Edit();
            query.FieldByName("NAME")->SetAsString("stored");
            query.Post();
            if (Stored() != Strings{"1:stored"}) failed |= 4;
            if (ErrorOf<std::exception>([&] {
                    connection->StartTransaction();
                    connection->Commit();
                }) != "(no error)")
                failed |= 8;
            return failed;
        },
        60);
    // 1: no error; 2: left out of auto-commit; 4: the post after a
    // reconnect was not stored; 8: no transaction could be started.
    EXPECT_EQ(code, 0);
}

// A streamed dataset whose session ends while its rows come, walked to the
// failure or read through by the next command: the link is known lost for
// what comes next on the connection, so a post of another dataset, or a
// Commit, is told failed, not as perhaps stored; nothing is stored, and
// once connected anew the change is stored, once.
TEST(DsServerGone, APostOrCommitAfterAStreamCutOffIsToldNotStored) {
    struct Case {
        bool Walked;
        bool Commit;
    };
    const Case cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Walked ? "walked" : "read through") + (c.Commit ? " commit" : " post"));
        const int code = childprocess::Run(
            [&c] {
                auto connection = MakeServerConnection();
                connection->Connect();
                MakeTables(*connection);
                RunSQL(*connection, {"DROP TABLE IF EXISTS dsg_many",
                                     "CREATE TABLE dsg_many (ID INT PRIMARY KEY, T CHAR(250))",
                                     "INSERT INTO dsg_many SELECT seq, REPEAT('x', 250) FROM seq_1_to_60000"});
                const std::string session = SessionOf(*connection);
                TDsQuery query(nullptr);
                query.SetConnection(connection.get());
                query.GetSQL()->SetText("SELECT ID, NAME FROM dsg_names ORDER BY ID");
                query.Open();
                const auto change = [&] {
                    if (c.Commit) connection->StartTransaction();
                    PostChange(query, ukModify);
                };
                if (c.Commit) change();
                TDsQuery stream(nullptr);
                stream.SetConnection(connection.get());
                stream.GetProperties()->Add("useresult=true");
                stream.GetSQL()->SetText("SELECT ID, T FROM dsg_many ORDER BY ID");
                stream.Open();
                EndSession(session);
                int failed = 0;
                if (c.Walked) {
                    const std::string walk = ErrorOf<std::exception>([&] {
                        for (stream.First(); !stream.GetEof(); stream.Next()) {
                        }
                    });
                    if (walk.find("Lost connection") == std::string::npos) failed |= 1;
                }
                const std::string error = ErrorOfCommitOr(c.Commit, *connection, change);
                if (error == "(no error)" || error.find("may have been stored") != std::string::npos) failed |= 2;
                if (Stored() != Strings{"1:a"}) failed |= 4;
                ChangeAgain(c.Commit, *connection, query, change);
                if (Stored() != Strings{"1:changed"}) failed |= 8;
                if (failed) std::fprintf(stderr, "%s\n", error.c_str());
                return failed;
            },
            60);
        // 1: the walk did not fail with the link lost; 2: the post or
        // Commit was told done, or as perhaps stored; 4: something was
        // stored; 8: not stored once after a reconnect.
        EXPECT_EQ(code, 0);
    }
}

}  // namespace

namespace {

// The session ends right after the last change of a transaction of two was
// posted (an edit, a new row, through an update object), before the
// commit: the Commit, or the apply of the two as cached updates, is told
// failed, not as perhaps stored (the server had ended the link before the
// commit went, and the transaction with it); nothing is stored, the cached
// changes stay pending, and applied again on a link made anew they are
// stored once.
TEST(DsServerGone, ASessionEndedBeforeTheCommitWentIsToldNotStored) {
    for (const bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached updates" : "transaction");
        const int code = childprocess::Run(
            [cached] {
                auto connection = MakeServerConnection();
                connection->Connect();
                MakeTables(*connection);
                TDsUpdateSQL update(nullptr);
                update.GetModifySQL()->SetText("UPDATE dsg_names SET NAME = :NAME WHERE ID = :OLD_ID");
                update.GetInsertSQL()->SetText("INSERT INTO dsg_names (ID, NAME) VALUES (:ID, :NAME)");
                const std::string id = SessionOf(*connection);
                bool cut = false;
                update.AfterInsertSQLStatement = [&](TObject*, int32_t, bool&) {
                    if (cut) return;
                    cut = true;
                    EndSession(id);
                };
                TDsQuery query(nullptr);
                query.SetConnection(connection.get());
                query.SetUpdateObject(&update);
                query.GetSQL()->SetText("SELECT ID, NAME FROM dsg_names ORDER BY ID");
                query.SetCachedUpdates(cached);
                query.Open();
                const auto change = [&] {
                    if (!cached) connection->StartTransaction();
                    query.Edit();
                    query.FieldByName("NAME")->SetAsString("one");
                    query.Post();
                    query.Append();
                    query.FieldByName("ID")->SetAsInteger(2);
                    query.FieldByName("NAME")->SetAsString("two");
                    query.Post();
                };
                const auto commit = [&] {
                    if (cached)
                        query.SetCachedUpdates(false);
                    else
                        connection->Commit();
                };
                change();
                int failed = 0;
                const std::string error = ErrorOf<std::exception>(commit);
                if (!cut) failed |= 1;
                if (error == "(no error)" || error.find("may have been stored") != std::string::npos) failed |= 2;
                if (Stored() != Strings{"1:a"}) failed |= 4;
                if (cached && !query.GetCachedUpdates()) failed |= 8;
                if (cached) {
                    // The link made anew under the open dataset, the
                    // changes still pending are applied.
                    ErrorOf<std::exception>([&] { connection->GetDbcConnection()->Close(); });
                } else {
                    ErrorOf<std::exception>([&] { connection->Disconnect(); });
                    connection->Connect();
                    query.Open();
                    change();
                }
                commit();
                if (Stored() != Strings{"1:one", "2:two"}) failed |= 16;
                return failed;
            },
            60);
        // 1: the session was not ended; 2: told done or as perhaps stored;
        // 4: something stored; 8: the cached changes dropped; 16: not stored
        // once connected anew (the apply again was told done, its
        // transaction left open: the link made anew came out of
        // auto-commit).
        EXPECT_EQ(code, 0);
    }
}

}  // namespace
