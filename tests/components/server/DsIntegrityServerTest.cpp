// Datasets against the private MariaDB server where a change could be lost,
// land elsewhere or be reported as done when it was not. The tables of these
// tests are named ds16_* and are made anew for every test.
#include <gtest/gtest.h>
#include <malloc.h>

#include "DsServerSupport.h"
#include "components/DsSqlUpdate.h"
#include "dbc/DsMessages.h"
#include "dbc/mysql/LogCapture.h"

using Strings = std::vector<std::string>;

namespace {

class DsIntegrityServer : public ::testing::Test {
protected:
    void SetUp() override {
        Connection = MakeServerConnection();
        RunSQL(*Connection,
               {"DROP TABLE IF EXISTS ds16_names",
                "CREATE TABLE ds16_names (ID INT PRIMARY KEY, NAME VARCHAR(20) UNIQUE)",
                "INSERT INTO ds16_names VALUES (1, 'abc'), (2, 'John'), (3, 'Ana')"});
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Connection.get());
        Query->GetSQL()->SetText("SELECT ID, NAME FROM ds16_names ORDER BY ID");
    }
    void TearDown() override {
        Query.reset();
        Connection.reset();
    }

    Strings ServerRows() {
        return ColumnOf(*Connection, "SELECT CONCAT(ID, ':', NAME) FROM ds16_names ORDER BY ID");
    }
    void SetName(int32_t Id, const std::string& Name) {
        ASSERT_TRUE(Query->Locate("ID", Variant(Id), {}));
        Query->Edit();
        Query->FieldByName("NAME")->SetAsString(Name);
        Query->Post();
    }

    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<TDsQuery> Query;
};

}   // namespace

// Applying cached updates is all or nothing: a failing row rolls every
// change back, keeps them all pending and names the row; once fixed, applying
// again writes them all.
TEST_F(DsIntegrityServer, CachedUpdatesApplyAllOrNothing) {
    Query->SetCachedUpdates(true);
    Query->Open();
    SetName(1, "first");
    SetName(2, "Ana");  // taken by row 3
    SetName(3, "third");

    const std::string error = ErrorOf<Exception>([&] { Query->SetCachedUpdates(false); });
    EXPECT_EQ(error.rfind("Cannot apply the change of row 2: SQL Error: Duplicate entry 'Ana'", 0), 0u)
        << error;
    EXPECT_TRUE(Query->GetCachedUpdates());
    EXPECT_EQ(ServerRows(), (Strings{"1:abc", "2:John", "3:Ana"}));
    EXPECT_EQ(FieldValues(*Query, "NAME"), (Strings{"first", "Ana", "third"}));

    // An unrelated edit meanwhile is just one more pending change.
    SetName(2, "second");
    Query->SetCachedUpdates(false);
    EXPECT_FALSE(Query->GetCachedUpdates());
    EXPECT_EQ(ServerRows(), (Strings{"1:first", "2:second", "3:third"}));
}

// A table dataset's name is one table: quoted as one identifier, a name
// that holds more than that fails instead of running.
TEST_F(DsIntegrityServer, ATableNameIsQuotedAsOneTable) {
    for (const char* name : {"ds16_names", "`ds16_names`", "quorvdb.ds16_names"}) {
        TDsTable table(nullptr);
        table.SetConnection(Connection.get());
        table.SetTableName(name);
        table.SetSortedFields("ID");
        table.Open();
        EXPECT_EQ(FieldValues(table, "NAME"), (Strings{"abc", "John", "Ana"})) << name;
    }
    TDsTable table(nullptr);
    table.SetConnection(Connection.get());
    table.SetTableName("ds16_names WHERE 1=0 UNION SELECT user(),2");
    const std::string error = ErrorOf<Exception>([&] { table.Open(); });
    EXPECT_NE(error.find("doesn't exist"), std::string::npos) << error;
    EXPECT_FALSE(table.GetActive());
}

// The server reads "--" before a digit as two minus signs, and so does the
// dataset's reading of its SQL.
TEST_F(DsIntegrityServer, ADoubleDashBeforeADigitIsNoComment) {
    for (const char* sql : {"SELECT 5--1 AS x", "SELECT 5--1 AS x, :p AS y"}) {
        Query->Close();
        Query->GetSQL()->SetText(sql);
        if (TParam* p = Query->GetParams()->FindParam("p")) p->SetAsInteger(2);
        Query->Open();
        ASSERT_NE(Query->FindField("x"), nullptr) << sql;
        EXPECT_EQ(Query->FieldByName("x")->GetAsInteger(), 6) << sql;
    }
}

// A streamed result ("useresult") is read through before the dataset sends
// its next command, so the dataset opens, edits and posts.
TEST_F(DsIntegrityServer, ADatasetOpensOnAStreamedResult) {
    Connection->Disconnect();  // a connection's properties count when it connects
    Connection->GetProperties()->Add("useresult=true");
    Query->Open();
    EXPECT_EQ(FieldValues(*Query, "NAME"), (Strings{"abc", "John", "Ana"}));
    SetName(1, "streamed");
    EXPECT_EQ(ServerRows(), (Strings{"1:streamed", "2:John", "3:Ana"}));
}

// A streamed dataset reads its rows as it is walked, not when it opens (its
// table's columns are looked up before the rows stream): a session that
// ends midway fails the walk.
TEST_F(DsIntegrityServer, AStreamedDatasetReadsItsRowsAsItIsWalked) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds16_stream",
                         "CREATE TABLE ds16_stream (ID INT PRIMARY KEY, T CHAR(250))",
                         "INSERT INTO ds16_stream SELECT seq, REPEAT('x', 250) FROM seq_1_to_60000"});
    Connection->Disconnect();
    Connection->GetProperties()->Add("useresult=true");
    const std::string id = ColumnOf(*Connection, "SELECT CONNECTION_ID()").at(0);
    auto killer = MakeServerConnection();
    Query->GetSQL()->SetText("SELECT ID, T FROM ds16_stream ORDER BY ID");
    Query->Open();
    RunSQL(*killer, {("KILL " + id).c_str()});
    int rows = 0;
    const std::string error = ErrorOf<Exception>([&] {
        for (Query->First(); !Query->GetEof(); Query->Next()) ++rows;
    });
    EXPECT_NE(error.find("Lost connection"), std::string::npos) << error << " after " << rows << " rows";
    EXPECT_LT(rows, 60000);
}

// The server takes no command while a streamed result is unread; whatever
// the connection sends next, the dataset's rows are read into its cache
// first, and none is lost.
TEST_F(DsIntegrityServer, ANextCommandWhileAStreamIsUnreadKeepsEveryRow) {
    const std::string count = "SELECT COUNT(*) FROM ds16_names";
    const std::string row1 = "SELECT CONCAT(ID, ':', NAME) FROM ds16_names WHERE ID = 1";
    struct Case {
        const char* Name;
        std::function<void()> Action;
        size_t Rows;  // the dataset's afterwards
        std::string Check;
        Strings Expected;
    };
    const Case cases[] = {
        {"edit and post",
         [&] {
             Query->Edit();
             Query->FieldByName("NAME")->SetAsString("x");
             Query->Post();
         },
         300, row1, {"1:x"}},
        {"delete", [&] { Query->Delete(); }, 299, count, {"299"}},
        {"another query", [&] { EXPECT_EQ(ColumnOf(*Connection, count), Strings{"300"}); }, 300,
         count, {"300"}},
        {"refresh", [&] { Query->Refresh(); }, 300, count, {"300"}},
        {"a second streamed dataset",
         [&] {
             TDsQuery other(nullptr);
             other.SetConnection(Connection.get());
             other.GetProperties()->Add("useresult=true");
             other.GetSQL()->SetText("SELECT ID FROM ds16_names WHERE ID > 298 ORDER BY ID");
             other.Open();
             EXPECT_EQ(FieldValues(other, "ID"), (Strings{"299", "300"}));
         },
         300, count, {"300"}},
        {"commit",
         [&] {
             Connection->StartTransaction();
             RunSQL(*Connection, {"UPDATE ds16_names SET NAME = 'c' WHERE ID = 1"});
             Connection->Commit();
         },
         300, row1, {"1:c"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        RunSQL(*Connection,
               {"INSERT INTO ds16_names SELECT seq, CONCAT('n', seq) FROM seq_4_to_300"});
        Query->GetProperties()->Add("useresult=true");
        Query->Open();
        ASSERT_NO_THROW(c.Action()) << c.Name;
        EXPECT_EQ(FieldValues(*Query, "ID").size(), c.Rows) << c.Name;
        EXPECT_EQ(ColumnOf(*Connection, c.Check), c.Expected) << c.Name;
    }
}

// A result the server fails to send to its end raises the server's error,
// streamed or read at once, also where the failure is met while the
// dataset looks up its table; its rows never end quietly short. The
// connection serves the next query.
TEST_F(DsIntegrityServer, AResultTheServerFailsMidwayRaisesTheError) {
    for (const bool streamed : {true, false}) {
        SCOPED_TRACE(streamed ? "streamed" : "read at once");
        TearDown();
        SetUp();
        RunSQL(*Connection, {"INSERT INTO ds16_names SELECT seq, CONCAT('n', seq) FROM seq_4_to_300"});
        if (streamed) Query->GetProperties()->Add("useresult=true");
        Query->GetSQL()->SetText(
            "SELECT ID, IF(ID = 150, (SELECT 1 UNION SELECT 2), NAME) AS NAME FROM ds16_names ORDER BY ID");
        size_t rows = 0;
        const std::string error = ErrorOf<Exception>([&] {
            Query->Open();
            for (Query->First(); !Query->GetEof(); Query->Next()) ++rows;
        });
        EXPECT_NE(error.find("Subquery returns more than 1 row"), std::string::npos)
            << error << " after " << rows << " rows";
        EXPECT_EQ(ColumnOf(*Connection, "SELECT COUNT(*) FROM ds16_names"), Strings{"300"});
    }
}

// A refresh that fails because the server ended the connection closes the
// dataset; the record buffers (and the texts they hold) are freed all the
// same, however often it happens.
TEST_F(DsIntegrityServer, AFailedRefreshAfterTheServerWentAwayFreesTheRecords) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds16_wide",
                         "CREATE TABLE ds16_wide (ID INT PRIMARY KEY, A VARCHAR(4000), B TEXT) "
                         "CHARACTER SET utf8mb4",
                         "INSERT INTO ds16_wide VALUES (1, 'a', REPEAT('b', 3000))"});
    auto killer = MakeServerConnection();
    Query->GetSQL()->SetText("SELECT ID, A, B FROM ds16_wide");
    auto failedRefresh = [&] {
        Connection->Disconnect();
        Query->Open();
        const std::string id = ColumnOf(*Connection, "SELECT CONNECTION_ID()").at(0);
        RunSQL(*killer, {("KILL " + id).c_str()});
        EXPECT_NE(ErrorOf<Exception>([&] { Query->Refresh(); }), "(no error)");
        EXPECT_FALSE(Query->GetActive());
    };
    failedRefresh();  // the first makes what stays for good (drivers, caches)
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 20; ++i) failedRefresh();
    const size_t after = mallinfo2().uordblks;
    // Two record buffers of 16 KB each were lost by every round.
    EXPECT_LT(after > before ? after - before : 0, 100'000u);
}

// Changes kept back by cached updates and not applied go with the dataset
// a disconnect closes; the disconnect is made (a link already lost must be
// let go) and then says whose changes were not stored. Before, they were
// dropped without a word. Changes applied first are stored.
TEST_F(DsIntegrityServer, ADisconnectTellsOfCachedChangesNotApplied) {
    Query->SetName("Names");
    Query->SetCachedUpdates(true);
    for (const bool applied : {false, true}) {
        SCOPED_TRACE(applied ? "applied" : "pending");
        Connection->Connect();
        Query->Open();
        SetName(1, applied ? "applied" : "pending");
        if (applied) {
            Query->SetCachedUpdates(false);
            Query->SetCachedUpdates(true);
        }
        EXPECT_EQ(ErrorOf<Exception>([&] { Connection->Disconnect(); }),
                  applied ? "(no error)"
                          : "Disconnected with cached changes not applied: the changes of Names were not stored");
        EXPECT_FALSE(Connection->GetConnected());
        EXPECT_FALSE(Query->GetActive());
        Connection->Connect();
        EXPECT_EQ(ServerRows(), (Strings{applied ? "1:applied" : "1:abc", "2:John", "3:Ana"}));
    }
}

// A table made anew or altered through the connection is described as it
// is now: a post writes the columns the dataset shows, not those the
// connection read before under the same table name.
TEST_F(DsIntegrityServer, APostAfterTheTableWasMadeAnewWritesItsPresentColumns) {
    Query->GetSQL()->SetText("SELECT * FROM ds16_names ORDER BY ID");
    Query->Open();
    SetName(1, "first");
    Query->Close();
    RunSQL(*Connection, {"DROP TABLE ds16_names",
                         "CREATE TABLE ds16_names (NAME VARCHAR(20), ID INT PRIMARY KEY, NICK VARCHAR(20))",
                         "INSERT INTO ds16_names VALUES ('abc', 1, 'a'), ('John', 2, 'j')"});
    Query->Open();
    ASSERT_TRUE(Query->Locate("ID", Variant(2), {}));
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("Joe");
    Query->FieldByName("NICK")->SetAsString("jo");
    Query->Post();
    EXPECT_EQ(ColumnOf(*Connection, "SELECT CONCAT(ID, ':', NAME, ':', NICK) FROM ds16_names ORDER BY ID"),
              (Strings{"1:abc:a", "2:Joe:jo"}));
    Query->Close();

    RunSQL(*Connection, {"ALTER TABLE ds16_names ADD EXTRA INT FIRST"});
    Query->Open();
    ASSERT_EQ(Query->GetFieldCount(), 4);
    ASSERT_TRUE(Query->Locate("ID", Variant(1), {}));
    Query->Edit();
    Query->FieldByName("EXTRA")->SetAsInteger(7);
    Query->FieldByName("NICK")->SetAsString("b");
    Query->Post();
    EXPECT_EQ(ColumnOf(*Connection, "SELECT CONCAT(ID, ':', NAME, ':', NICK, ':', IFNULL(EXTRA, 'null')) "
                                    "FROM ds16_names ORDER BY ID"),
              (Strings{"1:abc:b:7", "2:Joe:jo:null"}));
}

// A table dropped and made again just as it was (as a window does with its
// work tables each time it opens) is asked about once and keeps what was
// worked out of it; made again with a column's type, nullability or
// default changed, it is described as it is now.
TEST_F(DsIntegrityServer, ATableMadeAgainIsDescribedAsItIsNow) {
    const struct {
        const char* Column;
        TFieldType Type;
        int32_t Size;
        bool Required;
    } cases[] = {
        {"V VARCHAR(10)", ftString, 10, false},
        {"V VARCHAR(10)", ftString, 10, false},
        {"V INT", ftInteger, 0, false},
        {"V VARCHAR(20) NOT NULL", ftString, 20, true},
        {"V VARCHAR(20) NOT NULL DEFAULT 'd'", ftString, 20, true},
        {"V VARCHAR(10)", ftString, 10, false},
    };
    Query->GetSQL()->SetText("SELECT * FROM ds16_work ORDER BY ID");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        Query->Close();
        const std::string create = std::string("CREATE TEMPORARY TABLE ds16_work (ID INT PRIMARY KEY, ") + c.Column + ")";
        RunSQL(*Connection, {"DROP TABLE IF EXISTS ds16_work", create.c_str(),
                             "INSERT INTO ds16_work VALUES (1, '1'), (2, '2')"});
        TLogCapture log;
        Query->Open();
        int asked = 0;
        for (const std::string& message : log.Messages()) asked += message.starts_with("SHOW COLUMNS");
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Query->FieldByName("V")->GetDataType(), c.Type);
        EXPECT_EQ(Query->FieldByName("V")->GetRequired(), c.Required);
        if (c.Type == ftString) {
            EXPECT_EQ(Query->FieldByName("V")->GetSize(), c.Size);
        }
        ASSERT_TRUE(Query->Locate("ID", Variant(2), {}));
        Query->Edit();
        Query->FieldByName("V")->SetAsString("7");
        Query->Post();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT CONCAT(ID, ':', V) FROM ds16_work ORDER BY ID"),
                  (Strings{"1:1", "2:7"}));
    }
}

// A row of a table of no key with a time stamp of microseconds, finer than
// a row keeps, is found by its other columns: an edit reaches it and leaves
// the time stamp whole. Two rows told apart by the microseconds alone are
// not: the edit is refused, and neither changes.
TEST_F(DsIntegrityServer, AnEditOfARowWithoutKeyWithMicrosecondsReachesItOrIsRefused) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds16_fine",
                         "CREATE TABLE ds16_fine (T DATETIME(6), N VARCHAR(10))",
                         "INSERT INTO ds16_fine VALUES ('2020-01-01 12:00:00.123456', 'a')"});
    const auto stored = [&] {
        return ColumnOf(*Connection, "SELECT CONCAT(T, ' ', N) FROM ds16_fine ORDER BY T");
    };
    Query->GetSQL()->SetText("SELECT T, N FROM ds16_fine");
    Query->Open();
    Query->Edit();
    Query->FieldByName("N")->SetAsString("b");
    Query->Post();
    EXPECT_EQ(stored(), (Strings{"2020-01-01 12:00:00.123456 b"}));
    Query->Close();

    RunSQL(*Connection, {"INSERT INTO ds16_fine VALUES ('2020-01-01 12:00:00.123457', 'b')"});
    Query->Open();
    Query->Edit();
    Query->FieldByName("N")->SetAsString("c");
    const std::string error = ErrorOf<Exception>([&] { Query->Post(); });
    EXPECT_EQ(error.rfind("The row cannot be found alone: T cannot be compared exactly", 0), 0u) << error;
    Query->Cancel();
    EXPECT_EQ(stored(), (Strings{"2020-01-01 12:00:00.123456 b", "2020-01-01 12:00:00.123457 b"}));
}

// Outside strict SQL mode the server stores a text it cannot hold changed,
// with a warning: a character its character set lacks as "?", a text cut
// to the column's length. A post, of an edit or a new row, in a table with
// a key or without, leaves the record showing the text as stored, not the
// one typed, which the next edit would take for the stored one; so does a
// post through an update object, whose own statements store the row
// (whichever of a list's statements wrote the text).
TEST_F(DsIntegrityServer, ATextTheServerStoredChangedShowsAsStored) {
    const std::string emoji = "a\xF0\x9F\x98\x80" "b";
    const struct {
        const char* Type;
        std::string Typed;
        std::string Stored;
    } cases[] = {
        {"VARCHAR(10) CHARACTER SET utf8mb3", emoji, "a?b"},
        {"VARCHAR(10) CHARACTER SET latin1", emoji, "a?b"},
        {"TINYTEXT", std::string(300, 'x'), std::string(255, 'x')},
        {"VARCHAR(10) CHARACTER SET latin1", "a\xC3\xA7\xC3\xA3o", "a\xC3\xA7\xC3\xA3o"},
    };
    TDsUpdateSQL update(nullptr);
    // The text is written by the second statement of each list.
    update.GetModifySQL()->SetText("UPDATE ds16_texts SET ID = :ID WHERE ID = :OLD_ID; "
                                   "UPDATE ds16_texts SET V = :NEW_V WHERE ID = :ID");
    update.GetInsertSQL()->SetText("INSERT INTO ds16_texts (ID) VALUES (:ID); "
                                   "UPDATE ds16_texts SET V = :V WHERE ID = :ID");
    RunSQL(*Connection, {"SET SESSION sql_mode = ''"});
    for (const bool updateObject : {false, true})
    for (const auto& c : cases)
        for (const bool keyed : {true, false})
        for (const bool appended : {false, true}) {
            SCOPED_TRACE(std::string(c.Type) + (keyed ? "" : ", no key") + (appended ? ", new row" : ", edit") +
                         (updateObject ? ", update object" : ""));
            const std::string create = std::string("CREATE TABLE ds16_texts (ID INT") + (keyed ? " PRIMARY KEY" : "") +
                                       ", V " + c.Type + ")";
            RunSQL(*Connection, {"DROP TABLE IF EXISTS ds16_texts", create.c_str(),
                                 appended ? "SELECT 1" : "INSERT INTO ds16_texts VALUES (1, 'before')"});
            Query->Close();
            Query->SetUpdateObject(updateObject ? &update : nullptr);
            Query->GetSQL()->SetText("SELECT ID, V FROM ds16_texts");
            Query->Open();
            if (appended) {
                Query->Append();
                Query->FieldByName("ID")->SetAsInteger(1);
            } else {
                Query->Edit();
            }
            Query->FieldByName("V")->SetAsString(c.Typed);
            Query->Post();
            EXPECT_EQ(ColumnOf(*Connection, "SELECT V FROM ds16_texts"), (Strings{c.Stored}));
            EXPECT_EQ(Query->FieldByName("V")->GetAsString(), c.Stored);
        }
    RunSQL(*Connection, {"SET SESSION sql_mode = DEFAULT"});
    Query->Close();
    Query->SetUpdateObject(nullptr);
}

// A new row an update object inserts into a table of an auto-increment key
// takes the key the server generated: the text the server stored otherwise
// (cut to its column, a character its character set lacks as "?") is read
// back from that row, and the next change through ModifySQL binds both and
// reaches that row alone, beside rows alike in every other column. A key
// typed stays; a statement of the list that generated none, after which a
// handler asks for the generated values, leaves the key taken.
TEST_F(DsIntegrityServer, AnUpdateObjectsNewRowTakesItsGeneratedKey) {
    const struct {
        const char* InsertSQL;
        int32_t Typed;        // 0: none
        bool AskEveryStatement;
        const char* Type;
        std::string Text;
        const char* Stored;   // as an SQL expression
    } cases[] = {
        {"INSERT INTO ds16_auto (V, N) VALUES (:V, :N)", 0, false, "TINYTEXT", std::string(300, 'x'),
         "REPEAT('x', 255)"},
        {"INSERT INTO ds16_auto (N) VALUES (:N); UPDATE ds16_auto SET V = :V WHERE ID = LAST_INSERT_ID()", 0, true,
         "TINYTEXT", std::string(300, 'x'), "REPEAT('x', 255)"},
        {"INSERT INTO ds16_auto (ID, V, N) VALUES (:ID, :V, :N)", 7, false, "TINYTEXT", std::string(300, 'x'),
         "REPEAT('x', 255)"},
        {"INSERT INTO ds16_auto (V, N) VALUES (:V, :N)", 0, false, "VARCHAR(10) CHARACTER SET latin1",
         "a\xF0\x9F\x98\x80" "b", "'a?b'"},
    };
    RunSQL(*Connection, {"SET SESSION sql_mode = ''"});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.InsertSQL) + " " + c.Type);
        const std::string create =
            std::string("CREATE TABLE ds16_auto (ID INT AUTO_INCREMENT PRIMARY KEY, V ") + c.Type + ", N VARCHAR(10))";
        const std::string rows =
            std::string("INSERT INTO ds16_auto (V, N) VALUES (") + c.Stored + ", 'new'), (" + c.Stored + ", 'new')";
        RunSQL(*Connection, {"DROP TABLE IF EXISTS ds16_auto", create.c_str(), rows.c_str()});
        TDsUpdateSQL update(nullptr);
        update.GetInsertSQL()->SetText(c.InsertSQL);
        update.GetModifySQL()->SetText("UPDATE ds16_auto SET V = :V, N = :N WHERE ID = :OLD_ID");
        if (c.AskEveryStatement)
            update.AfterInsertSQLStatement = [](TObject*, int32_t, bool& UpdateAutoIncFields) {
                UpdateAutoIncFields = true;
            };
        Query->Close();
        Query->SetUpdateObject(&update);
        Query->GetSQL()->SetText("SELECT ID, V, N FROM ds16_auto ORDER BY ID");
        Query->Open();
        Query->Append();
        if (c.Typed) Query->FieldByName("ID")->SetAsInteger(c.Typed);
        Query->FieldByName("V")->SetAsString(c.Text);
        Query->FieldByName("N")->SetAsString("new");
        EXPECT_EQ(ErrorOf<Exception>([&] { Query->Post(); }), "(no error)");
        const std::string id = c.Typed ? std::to_string(c.Typed) : "3";
        EXPECT_EQ(Query->FieldByName("ID")->GetAsString(), id);
        EXPECT_EQ(ColumnOf(*Connection, std::string("SELECT ") + c.Stored),
                  Strings{Query->FieldByName("V")->GetAsString()})
            << "shown as stored";
        Query->Edit();
        Query->FieldByName("N")->SetAsString("edited");
        EXPECT_EQ(ErrorOf<Exception>([&] { Query->Post(); }), "(no error)");
        // Every row holds the text as stored.
        EXPECT_EQ(ColumnOf(*Connection, std::string("SELECT CONCAT(ID, ':', N) FROM ds16_auto WHERE V = ") +
                                            c.Stored + " ORDER BY ID"),
                  (Strings{"1:new", "2:new", id + ":edited"}));
        Query->Close();
        Query->SetUpdateObject(nullptr);
    }
    RunSQL(*Connection, {"SET SESSION sql_mode = DEFAULT"});
}
