// Editing through the datasets and through the update SQL component against
// the private MariaDB server. The tables of these tests are named ds10_*ed
// and are made anew for every test.
#include <gtest/gtest.h>

#include "DsServerSupport.h"
#include "components/DsSqlUpdate.h"
#include "dbc/DsMessages.h"

using Strings = std::vector<std::string>;

namespace {

class DsEditServer : public ::testing::Test {
protected:
    void SetUp() override {
        Connection = MakeServerConnection();
        RunSQL(*Connection,
               {"DROP TABLE IF EXISTS ds10_nomeed",
                "CREATE TABLE ds10_nomeed (ID INT PRIMARY KEY, NAME VARCHAR(20) UNIQUE, "
                "NOTE VARCHAR(40))",
                "INSERT INTO ds10_nomeed (ID, NAME) VALUES (1, 'abc'), (2, 'John'), (3, 'JOSE'), "
                "(4, 'Ana')"});
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Connection.get());
        Query->GetSQL()->SetText("SELECT ID, NAME, NOTE FROM ds10_nomeed ORDER BY ID");
    }
    void TearDown() override {
        Query.reset();
        Update.reset();
        Connection.reset();
    }

    int32_t Id() { return Query->FieldByName("ID")->GetAsInteger(); }

    // A search from the first row by Fields for Key, and the row it lands on.
    struct TLocateCase {
        const char* Fields;
        Variant Key;
        int32_t Id;   // 0: none
    };
    template <size_t N>
    void CheckLocates(const TLocateCase (&Cases)[N]) {
        for (const TLocateCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Fields) + " " + (c.Key.IsArray() ? std::string("[...]") : VarToStr(c.Key)));
            Query->First();
            EXPECT_EQ(Query->Locate(c.Fields, c.Key, {}), c.Id != 0);
            if (c.Id != 0) {
                EXPECT_EQ(Id(), c.Id);
            }
        }
    }
    Strings ServerRows() {
        return ColumnOf(*Connection,
                        "SELECT CONCAT(ID, ':', NAME, ':', IFNULL(NOTE, '-')) FROM ds10_nomeed "
                        "ORDER BY ID");
    }
    // Query with an update object of its own.
    TDsUpdateSQL& UseUpdateSQL() {
        Update = std::make_unique<TDsUpdateSQL>(nullptr);
        Query->SetUpdateObject(Update.get());
        return *Update;
    }

    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<TDsQuery> Query;
    std::unique_ptr<TDsUpdateSQL> Update;
};

}   // namespace

TEST_F(DsEditServer, ATableDatasetInsertsEditsAndDeletesRows) {
    TDsTable table(nullptr);
    table.SetConnection(Connection.get());
    table.SetTableName("ds10_nomeed");
    table.SetSortedFields("ID");
    table.Open();
    table.Append();
    table.FieldByName("ID")->SetAsInteger(5);
    table.FieldByName("NAME")->SetAsString("O'Brien");
    table.Post();
    table.Locate("ID", Variant(2), {});
    table.Edit();
    table.FieldByName("NOTE")->SetAsString("nota");
    table.Post();
    table.First();
    table.Delete();
    EXPECT_EQ(ServerRows(), (Strings{"2:John:nota", "3:JOSE:-", "4:Ana:-", "5:O'Brien:-"}));
    EXPECT_EQ(table.FieldByName("ID")->GetAsInteger(), 2);
}

// A search on integer keys reads the fetched rows as stored, and a row
// edited since (stored in full) as well: integers of every width, nulls, keys of
// two fields. A null cell matches only a null key, never a key of 0.
TEST_F(DsEditServer, LocateOnIntegerKeysReadsTheStoredRowsAsTheirValuesSay) {
    RunSQL(*Connection,
           {"DROP TABLE IF EXISTS ds10_keysed",
            "CREATE TABLE ds10_keysed (ID INT PRIMARY KEY, S SMALLINT, N INT, B BIGINT)",
            "INSERT INTO ds10_keysed VALUES (1, -3, NULL, NULL), (2, 7, 0, -9223372036854775807), "
            "(3, -3, NULL, 9223372036854775807), (4, 7, 5, 0), (5, -3, 0, 1)"});
    Query->GetSQL()->SetText("SELECT ID, S, N, B FROM ds10_keysed ORDER BY ID");
    Query->Open();
    Query->Last();
    // Row 4 edited: stored in full from now on.
    ASSERT_TRUE(Query->Locate("ID", Variant(4), {}));
    Query->Edit();
    Query->FieldByName("N")->SetAsInteger(6);
    Query->Post();
    const TLocateCase cases[] = {
        {"N", Variant(0), 2},
        {"N", Variant::Null(), 1},
        {"N", Variant(6), 4},
        {"N", Variant(5), 0},
        {"S", Variant(7), 2},
        {"B", Variant(static_cast<int64_t>(9223372036854775807LL)), 3},
        {"B", Variant(static_cast<int64_t>(0)), 4},
        {"B", Variant::Null(), 1},
        {"ID", Variant(5), 5},
        {"ID", Variant(6), 0},
        {"S;N", Variant::ArrayOf({Variant(-3), Variant(0)}), 5},
        {"N;B", Variant::ArrayOf({Variant::Null(), Variant::Null()}), 1},
    };
    CheckLocates(cases);
    Query->Close();
    RunSQL(*Connection, {"DROP TABLE ds10_keysed"});
}

// Integer keys over many rows, searched in the stored order, after an edit
// stores one row in full, in a sorted order and through a filter (which
// keeps a run of rows in order from the middle of the table): the row found
// and its record number. The rows: ID 1..1000; N null at multiples of 97,
// ID otherwise; B ID * 2^32, but for the 64-bit ends at 600 and 777.
TEST_F(DsEditServer, LocateOnIntegerKeysOverManyRowsInAnyOrder) {
    std::string insert = "INSERT INTO ds10_manyed VALUES ";
    for (int i = 1; i <= 1000; ++i) {
        const std::string b = i == 600 ? "-9223372036854775807"
                              : i == 777 ? "9223372036854775807"
                                         : std::to_string(static_cast<int64_t>(i) << 32);
        insert += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " +
                  (i % 97 == 0 ? std::string("NULL") : std::to_string(i)) + ", " + b + ")";
    }
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds10_manyed",
                         "CREATE TABLE ds10_manyed (ID INT PRIMARY KEY, N INT, B BIGINT)", insert.c_str()});
    Query->GetSQL()->SetText("SELECT ID, N, B FROM ds10_manyed ORDER BY ID");
    Query->Open();
    Query->Last();
    ASSERT_TRUE(Query->Locate("ID", Variant(300), {}));
    Query->Edit();
    Query->FieldByName("N")->SetAsInteger(5000);
    Query->Post();

    struct TCase {
        const char* Order;   // sorted fields, "" for the stored order
        const char* Filter;  // "" for none
        const char* Field;
        Variant Key;
        int32_t Id;     // 0: none
        int32_t RecNo;
    };
    const Variant max64(static_cast<int64_t>(9223372036854775807LL));
    const Variant min64(static_cast<int64_t>(-9223372036854775807LL));
    const TCase cases[] = {
        {"", "", "ID", Variant(1), 1, 1},
        {"", "", "ID", Variant(256), 256, 256},
        {"", "", "ID", Variant(257), 257, 257},
        {"", "", "ID", Variant(513), 513, 513},
        {"", "", "ID", Variant(1000), 1000, 1000},
        {"", "", "ID", Variant(1001), 0, 0},
        // Beyond 32 bits: not ID 5 cut short.
        {"", "", "ID", Variant(static_cast<int64_t>((int64_t{1} << 32) + 5)), 0, 0},
        {"", "", "N", Variant::Null(), 97, 97},
        {"", "", "N", Variant(97), 0, 0},
        {"", "", "N", Variant(500), 500, 500},
        {"", "", "N", Variant(5000), 300, 300},
        {"", "", "N", Variant(300), 0, 0},
        {"", "", "B", max64, 777, 777},
        {"", "", "B", min64, 600, 600},
        {"", "", "B", Variant(static_cast<int64_t>(int64_t{5} << 32)), 5, 5},
        {"", "", "B", Variant(static_cast<int64_t>(5)), 0, 0},
        {"ID DESC", "", "ID", Variant(5), 5, 996},
        {"ID DESC", "", "N", Variant::Null(), 970, 31},
        {"ID DESC", "", "B", min64, 600, 401},
        {"", "ID > 600", "ID", Variant(300), 0, 0},
        {"", "ID > 600", "ID", Variant(601), 601, 1},
        {"", "ID > 600", "B", max64, 777, 177},
        {"", "ID > 600", "N", Variant::Null(), 679, 79},
        {"", "ID > 600", "ID", Variant(1000), 1000, 400},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Order) + "|" + c.Filter + "|" + c.Field + " " + VarToStr(c.Key));
        Query->SetSortedFields(c.Order);
        Query->SetFilter(c.Filter);
        Query->SetFiltered(*c.Filter != 0);
        // Every row at hand in the new order, searched as one run.
        Query->Last();
        Query->First();
        EXPECT_EQ(Query->Locate(c.Field, c.Key, {}), c.Id != 0);
        if (c.Id != 0) {
            EXPECT_EQ(Id(), c.Id);
            EXPECT_EQ(Query->GetRecNo(), c.RecNo);
        }
    }
    Query->Close();
    RunSQL(*Connection, {"DROP TABLE ds10_manyed"});
}

// A TINYINT column: its rows are read, searched and filtered as stored,
// and an edit takes only what the column holds, so that no value reaches
// the server changed.
TEST_F(DsEditServer, ATinyIntColumnKeepsItsValuesAndRefusesWiderOnes) {
    RunSQL(*Connection,
           {"DROP TABLE IF EXISTS ds10_tinyed",
            "CREATE TABLE ds10_tinyed (ID INT PRIMARY KEY, T TINYINT, U TINYINT UNSIGNED)",
            "INSERT INTO ds10_tinyed VALUES (1, -128, 0), (2, 127, 255), (3, NULL, NULL), (4, 0, 7)"});
    Query->GetSQL()->SetText("SELECT ID, T, U FROM ds10_tinyed ORDER BY ID");
    Query->Open();
    TField* t = Query->FieldByName("T");
    EXPECT_EQ(t->GetDataType(), ftSmallint);
    Strings read;
    for (; !Query->GetEof(); Query->Next())
        read.push_back(t->IsNull() ? "-" : t->GetAsString() + "/" + Query->FieldByName("U")->GetAsString());
    EXPECT_EQ(read, (Strings{"-128/0", "127/255", "-", "0/7"}));

    const TLocateCase cases[] = {{"T", Variant(127), 2},   {"T", Variant(-128), 1}, {"T", Variant::Null(), 3},
                           {"T", Variant(0), 4},     {"T", Variant(255), 0},  {"U", Variant(255), 2},
                           {"T;U", Variant::ArrayOf({Variant(0), Variant(7)}), 4}};
    CheckLocates(cases);
    Query->SetFiltered(true);
    for (const char* filter : {"T > 0", "T = -128"}) {
        Query->SetFilter(filter);
        EXPECT_EQ(Query->GetRecordCount(), 1) << filter;
    }
    Query->SetFiltered(false);

    ASSERT_TRUE(Query->Locate("ID", Variant(4), {}));
    Query->Edit();
    t->SetAsInteger(-100);
    for (int32_t wide : {128, 200, -129, 32767})
        EXPECT_THROW(t->SetAsInteger(wide), EDatabaseError) << wide;
    EXPECT_EQ(t->GetAsInteger(), -100);
    Query->Post();
    EXPECT_EQ(ColumnOf(*Connection, "SELECT CONCAT(ID, ':', IFNULL(T, '-')) FROM ds10_tinyed ORDER BY ID"),
              (Strings{"1:-128", "2:127", "3:-", "4:-100"}));
    Query->Close();
    RunSQL(*Connection, {"DROP TABLE ds10_tinyed"});
}

TEST_F(DsEditServer, AFailingUpdateKeepsTheServerCodeAndTheEdit) {
    Query->Open();
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("John");   // NAME is unique
    try {
        Query->Post();
        ADD_FAILURE() << "no error";
    } catch (const EDsDatabaseError& e) {
        EXPECT_EQ(e.ErrorCode, 1062);
        EXPECT_NE(std::string(e.what()).find("Duplicate"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Query->GetState(), dsEdit);
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "John");
    Query->FieldByName("NAME")->SetAsString("Abel");
    Query->Post();
    EXPECT_EQ(ServerRows().front(), "1:Abel:-");

    // Errors of opening are the database layer's own.
    Query->Close();
    Query->GetSQL()->SetText("SELECT NOPE FROM ds10_nomeed");
    EXPECT_THROW(Query->Open(), EDsSQLException);
}

TEST_F(DsEditServer, DeletingTheLastRowLeavesTheNewLastRowCurrent) {
    Query->Open();
    Query->Last();
    Query->Delete();
    EXPECT_EQ(Id(), 3);
    EXPECT_TRUE(Query->GetEof() || Query->GetRecordCount() == 3);
    Query->First();
    Query->Delete();
    EXPECT_EQ(Id(), 2);   // the next row takes its place
    EXPECT_EQ(ServerRows(), (Strings{"2:John:-", "3:JOSE:-"}));
}

TEST_F(DsEditServer, ARecordPostedIntoASortStandsInOrderAndStaysCurrent) {
    Query->SetSortedFields("NAME");
    Query->Open();
    EXPECT_EQ(FieldValues(*Query, "NAME"), (Strings{"abc", "Ana", "John", "JOSE"}));
    Query->Insert();
    Query->FieldByName("ID")->SetAsInteger(9);
    Query->FieldByName("NAME")->SetAsString("Bia");
    Query->Post();
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "Bia");
    EXPECT_EQ(FieldValues(*Query, "NAME"), (Strings{"abc", "Ana", "Bia", "John", "JOSE"}));

    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("Zeca");
    Query->Post();
    EXPECT_EQ(Id(), 9);
    EXPECT_EQ(FieldValues(*Query, "NAME"), (Strings{"abc", "Ana", "John", "JOSE", "Zeca"}));
}

// With a control's window of several records, the record posted into a
// client sort is the current one, wherever the sort puts it.
TEST_F(DsEditServer, APostedRecordStaysCurrentInASortWithAControlsWindow) {
    struct TCase {
        const char* Sort;
        const char* Filter;   // "" for none
        bool Cached;
        char Action;          // 'A'ppend, 'I'nsert or 'E'dit
        int32_t From;         // the row current before
        int32_t Id;           // the new row's ID, or the edited one's
        int32_t G;
        const char* Name;
        const char* Order;    // NAME over the visible rows afterwards
    };
    const TCase cases[] = {
        {"NAME", "", false, 'A', 1, 9, 1, "a", "a b d f h j l n p"},
        {"NAME", "", false, 'A', 8, 9, 1, "z", "b d f h j l n p z"},
        {"NAME", "", true, 'A', 8, 9, 2, "g", "b d f g h j l n p"},
        {"NAME", "", false, 'A', 1, 9, 2, "o", "b d f h j l n o p"},
        {"NAME DESC", "", false, 'I', 5, 9, 1, "e", "p n l j h f e d b"},
        {"G;NAME", "", true, 'A', 1, 9, 1, "k", "b f j k n d h l p"},
        {"G", "", false, 'A', 3, 9, 1, "a", "b f j n a d h l p"},
        {"NAME", "G = 1", false, 'A', 1, 9, 1, "m", "b f j m n"},
        {"NAME", "G = 1", true, 'I', 7, 9, 1, "c", "b c f j n"},
        {"NAME", "", false, 'E', 1, 1, 1, "y", "d f h j l n p y"},
        {"NAME", "", true, 'E', 8, 8, 2, "a", "a b d f h j l n"},
    };
    TDataSource source(nullptr);
    source.SetDataSet(Query.get());
    TDataLink window;
    window.SetBufferCount(3);
    window.SetDataSource(&source);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Sort) + "|" + c.Filter + "|" + (c.Cached ? "cached" : "direct") + "|" +
                     c.Action + " " + c.Name);
        RunSQL(*Connection, {"DROP TABLE IF EXISTS ds10_sorted",
                             "CREATE TABLE ds10_sorted (ID INT PRIMARY KEY, G INT, NAME VARCHAR(20))",
                             "INSERT INTO ds10_sorted VALUES (1, 1, 'b'), (2, 2, 'd'), (3, 1, 'f'), (4, 2, 'h'), "
                             "(5, 1, 'j'), (6, 2, 'l'), (7, 1, 'n'), (8, 2, 'p')"});
        Query->Close();
        Query->GetSQL()->SetText("SELECT ID, G, NAME FROM ds10_sorted ORDER BY ID");
        Query->SetCachedUpdates(c.Cached);
        Query->SetFilter(c.Filter);
        Query->SetFiltered(*c.Filter != 0);
        Query->SetSortedFields(c.Sort);
        Query->Open();
        ASSERT_TRUE(Query->Locate("ID", Variant(c.From), {}));
        if (c.Action == 'E') {
            Query->Edit();
        } else {
            if (c.Action == 'A')
                Query->Append();
            else
                Query->Insert();
            Query->FieldByName("ID")->SetAsInteger(c.Id);
        }
        Query->FieldByName("G")->SetAsInteger(c.G);
        Query->FieldByName("NAME")->SetAsString(c.Name);
        Query->Post();
        EXPECT_EQ(Id(), c.Id);
        EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), c.Name);
        std::string order;
        for (const std::string& name : FieldValues(*Query, "NAME")) order += (order.empty() ? "" : " ") + name;
        EXPECT_EQ(order, c.Order);
        EXPECT_EQ(Id(), c.Id);
        Query->SetCachedUpdates(false);   // posts what was cached
        EXPECT_EQ(ColumnOf(*Connection, "SELECT CONCAT(G, ':', NAME) FROM ds10_sorted WHERE ID = " +
                                            std::to_string(c.Id)),
                  Strings{std::to_string(c.G) + ":" + c.Name});
    }
    Query->Close();
}

TEST_F(DsEditServer, UpdateAndWhereModesReachTheServer) {
    Query->Open();
    Query->SetUpdateMode(umUpdateAll);
    EXPECT_FALSE(Query->GetActive());
    Query->SetWhereMode(wmWhereAll);
    Query->Open();
    Query->Edit();
    Query->FieldByName("NOTE")->SetAsString("all");
    Query->Post();
    // Changed on the server meanwhile: a WHERE over every column finds
    // nothing, and the change is refused rather than lost.
    RunSQL(*Connection, {"UPDATE ds10_nomeed SET NOTE = 'other' WHERE ID = 2"});
    Query->Next();
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("Joao");
    try {
        Query->Post();
        ADD_FAILURE() << "a change that reached no row was posted";
    } catch (const EDsDatabaseError& e) {
        EXPECT_EQ(e.Message(), SRowNotFoundForUpdate);
    }
    Query->Cancel();
    EXPECT_EQ(ServerRows(), (Strings{"1:abc:all", "2:John:other", "3:JOSE:-", "4:Ana:-"}));
}

TEST_F(DsEditServer, ModifySQLBindsTheNewValuesAndTheOldKey) {
    TDsUpdateSQL& update = UseUpdateSQL();
    update.GetModifySQL()->SetText(
        "UPDATE ds10_nomeed SET ID = :ID, NAME = :NAME, NOTE = :USER_NOTE WHERE ID = :OLD_ID");
    update.GetParams()->ParamByName("USER_NOTE")->SetAsString("by hand");
    Query->Open();
    Query->Edit();
    Query->FieldByName("ID")->SetAsInteger(10);
    Query->FieldByName("NAME")->SetAsString("O'Neil");
    Query->Post();
    EXPECT_EQ(ServerRows(),
              (Strings{"2:John:-", "3:JOSE:-", "4:Ana:-", "10:O'Neil:by hand"}));
}

TEST_F(DsEditServer, InsertAndDeleteSQLRunInOrderAndSkipWhatWasNeverSent) {
    TDsUpdateSQL& update = UseUpdateSQL();
    update.GetInsertSQL()->SetText(
        "INSERT INTO ds10_nomeed (ID, NAME) VALUES (:ID, :NAME); "
        "UPDATE ds10_nomeed SET NOTE = :USER_NOTE WHERE ID = :ID");
    update.GetDeleteSQL()->SetText("DELETE FROM ds10_nomeed WHERE ID = :OLD_ID");
    update.GetParams()->ParamByName("USER_NOTE")->SetAsString("second");
    int deletes = 0;
    update.BeforeDeleteSQL = [&](TObject*) { ++deletes; };
    Query->Open();
    Query->Append();
    Query->FieldByName("ID")->SetAsInteger(6);
    Query->FieldByName("NAME")->SetAsString("Davi");
    Query->Post();
    EXPECT_EQ(ServerRows().back(), "6:Davi:second");

    Query->SetCachedUpdates(true);
    Query->Append();
    Query->FieldByName("ID")->SetAsInteger(7);
    Query->FieldByName("NAME")->SetAsString("Eva");
    Query->Post();
    Query->Delete();
    Query->SetCachedUpdates(false);
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(ServerRows().size(), 5u);
}

TEST_F(DsEditServer, RefreshSQLReadsThePostedRowBack) {
    TDsUpdateSQL& update = UseUpdateSQL();
    update.GetModifySQL()->SetText("UPDATE ds10_nomeed SET NAME = :NAME WHERE ID = :OLD_ID");
    update.GetRefreshSQL()->SetText(
        "SELECT UPPER(NAME) AS NAME, 'refreshed' AS NOTE FROM ds10_nomeed WHERE ID = :ID");
    Query->Open();
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("Beatriz");
    Query->Post();
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "BEATRIZ");
    EXPECT_EQ(Query->FieldByName("NOTE")->GetAsString(), "refreshed");

    update.GetRefreshSQL()->SetText("SELECT NAME FROM ds10_nomeed WHERE ID = -1");
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("Bia");
    EXPECT_EQ(ErrorOf<EDsDatabaseError>([&] { Query->Post(); }), SUpdateSQLNoResult);
    EXPECT_EQ(Query->GetState(), dsEdit);
    Query->Cancel();
}

// RefreshSQL is read as the server reads it: a backslash-escaped quote and
// a "#" comment hide no marker and make none.
TEST_F(DsEditServer, RefreshSQLFindsItsMarkersAsTheServerReadsTheText) {
    TDsUpdateSQL& update = UseUpdateSQL();
    update.GetModifySQL()->SetText("UPDATE ds10_nomeed SET NAME = :NAME WHERE ID = :OLD_ID");
    update.GetRefreshSQL()->SetText(
        "SELECT CONCAT(UPPER(NAME), '\\'s :NOTE') AS NAME, 'ok' AS NOTE FROM ds10_nomeed\n"
        "WHERE ID = :OLD_ID # it's :NOTE");
    Query->Open();
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("Beatriz");
    Query->Post();
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "BEATRIZ's :NOTE");
    EXPECT_EQ(Query->FieldByName("NOTE")->GetAsString(), "ok");
}

// The update object's statements bind decimals by all of their digits, as
// new values and as the old key, and its refresh reads them back whole.
TEST_F(DsEditServer, UpdateSQLKeepsEveryDigitOfDecimals) {
    RunSQL(*Connection,
           {"DROP TABLE IF EXISTS ds10_decimaled",
            "CREATE TABLE ds10_decimaled (K DECIMAL(20,0) PRIMARY KEY, V DECIMAL(30,0), "
            "N VARCHAR(10))",
            "INSERT INTO ds10_decimaled VALUES (9007199254740992, 123456789012345678901234567890, "
            "'lower'), (9007199254740993, 123456789012345678901234567891, 'upper')"});
    TDsUpdateSQL& update = UseUpdateSQL();
    update.GetModifySQL()->SetText(
        "UPDATE ds10_decimaled SET K = :K, V = :V, N = :N WHERE K = :OLD_K");
    update.GetRefreshSQL()->SetText("SELECT V + 1 AS V FROM ds10_decimaled WHERE K = :OLD_K");
    Query->GetSQL()->SetText("SELECT K, V, N FROM ds10_decimaled ORDER BY K");
    Query->Open();
    Query->Last();
    for (const char* name : {"edited", "again"}) {
        Query->Edit();
        Query->FieldByName("N")->SetAsString(name);
        Query->Post();
    }
    EXPECT_EQ(ColumnOf(*Connection,
                       "SELECT CONCAT(K, ':', V, ':', N) FROM ds10_decimaled ORDER BY K"),
              (Strings{"9007199254740992:123456789012345678901234567890:lower",
                       "9007199254740993:123456789012345678901234567892:again"}));
}

// A decimal key of more digits than 128 bits hold is bound by every digit
// (it was refused, as the row kept its nearest value): the update object's
// edit and deletion reach its own row, never its neighbour's.
TEST_F(DsEditServer, UpdateSQLBindsADecimalOfMoreDigitsThan128BitsWhole) {
    RunSQL(*Connection,
           {"DROP TABLE IF EXISTS ds10_widekey",
            "CREATE TABLE ds10_widekey (K DECIMAL(65,0) PRIMARY KEY, N VARCHAR(10))",
            "INSERT INTO ds10_widekey VALUES (10000000000000000000000000000000000000000, 'lower'), "
            "(10000000000000000000000000000000000000001, 'upper')"});
    TDsUpdateSQL& update = UseUpdateSQL();
    update.GetModifySQL()->SetText("UPDATE ds10_widekey SET N = :N WHERE K = :OLD_K");
    update.GetDeleteSQL()->SetText("DELETE FROM ds10_widekey WHERE K = :OLD_K");
    Query->GetSQL()->SetText("SELECT K, N FROM ds10_widekey ORDER BY K");
    Query->Open();
    Query->Last();
    Query->Edit();
    Query->FieldByName("N")->SetAsString("edited");
    Query->Post();
    EXPECT_EQ(ColumnOf(*Connection, "SELECT N FROM ds10_widekey ORDER BY K"),
              (Strings{"lower", "edited"}));
    Query->Delete();
    EXPECT_EQ(ColumnOf(*Connection, "SELECT N FROM ds10_widekey ORDER BY K"), (Strings{"lower"}));
}

// A row keeps time stamps to the millisecond, and a date the calendar
// lacks as null (1899-12-30 as itself): an old value of finer fractions would be
// bound rounded, to find another row or none, and such a date of a column
// without nulls as null, to find none. A statement of the update object
// that would take one is refused and no row changes; a time of
// milliseconds and a null of a column that holds nulls are bound.
TEST_F(DsEditServer, UpdateSQLRefusesAnOldValueItWouldBindAsAnother) {
    struct Case {
        const char* Type;
        const char* Lower;
        const char* Upper;    // the key of the row edited
        const char* Refusal;  // null: bound
    };
    const char* const finer = "finer than a millisecond";
    const char* const empty = "holds a date read as empty";
    const Case cases[] = {
        {"DATETIME(6)", "'2020-01-01 12:00:00'", "'2020-01-01 12:00:00.000400'", finer},
        {"DATETIME(6)", "'2020-01-01 12:00:00'", "'2020-01-01 12:00:00.123456'", finer},
        {"TIMESTAMP(4)", "'2020-01-01 12:00:00'", "'2020-01-01 12:00:00.0004'", finer},
        {"DATETIME(3)", "'2020-01-01 12:00:00'", "'2020-01-01 12:00:00.123'", nullptr},
        {"DATE", "'2020-01-01'", "'0000-00-00'", empty},
        {"DATETIME", "'2020-01-01'", "'0000-00-00 00:00:00'", empty},
        {"DATETIME", "'2020-01-01'", "'1899-12-30 00:00:00'", nullptr},
        {"DATE", "'2020-01-01'", "'1899-12-30'", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Upper);
        const std::string create =
            std::string("CREATE TABLE ds10_oldkey (K ") + c.Type + " NOT NULL PRIMARY KEY, N VARCHAR(10))";
        const std::string insert =
            std::string("INSERT INTO ds10_oldkey VALUES (") + c.Lower + ", 'lower'), (" + c.Upper + ", 'upper')";
        RunSQL(*Connection, {"DROP TABLE IF EXISTS ds10_oldkey", create.c_str(), insert.c_str()});
        const auto stored = [&] { return ColumnOf(*Connection, "SELECT N FROM ds10_oldkey ORDER BY N"); };
        TDsUpdateSQL& update = UseUpdateSQL();
        update.GetModifySQL()->SetText("UPDATE ds10_oldkey SET N = :N WHERE K = :OLD_K");
        update.GetDeleteSQL()->SetText("DELETE FROM ds10_oldkey WHERE K = :OLD_K");
        Query->GetSQL()->SetText("SELECT K, N FROM ds10_oldkey");
        Query->Open();
        ASSERT_TRUE(Query->Locate("N", Variant("upper"), {}));
        Query->Edit();
        Query->FieldByName("N")->SetAsString("edited");
        if (c.Refusal) {
            const std::string error = ErrorOf<Exception>([&] { Query->Post(); });
            EXPECT_NE(error.find(c.Refusal), std::string::npos) << error;
            Query->Cancel();
            EXPECT_NE(ErrorOf<Exception>([&] { Query->Delete(); }), "(no error)");
            EXPECT_EQ(stored(), (Strings{"lower", "upper"}));
        } else {
            Query->Post();
            EXPECT_EQ(stored(), (Strings{"edited", "lower"}));
            Query->Delete();
            EXPECT_EQ(stored(), (Strings{"lower"}));
        }
        Query->Close();
        Query->SetUpdateObject(nullptr);
    }
    // A null of a column that holds nulls is bound as null.
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds10_oldkey",
                         "CREATE TABLE ds10_oldkey (ID INT PRIMARY KEY, D DATE, N VARCHAR(10))",
                         "INSERT INTO ds10_oldkey VALUES (1, NULL, 'a'), (2, '2020-01-01', 'b')"});
    TDsUpdateSQL& update = UseUpdateSQL();
    update.GetModifySQL()->SetText(
        "UPDATE ds10_oldkey SET N = :N WHERE ID = :OLD_ID AND (D = :OLD_D OR D IS NULL AND :OLD_D IS NULL)");
    Query->GetSQL()->SetText("SELECT ID, D, N FROM ds10_oldkey ORDER BY ID");
    Query->Open();
    Query->Edit();
    Query->FieldByName("N")->SetAsString("edited");
    Query->Post();
    EXPECT_EQ(ColumnOf(*Connection, "SELECT N FROM ds10_oldkey ORDER BY ID"), (Strings{"edited", "b"}));
}

// An update object's statements that reached no row stored nothing: the post
// is refused and the record stays as typed. A statement that found its row
// holding the values already (the server counts it changed 0) reached it.
// Row 2 'John' is edited, inserted as row 1 or deleted, after another user
// ran Meanwhile.
TEST_F(DsEditServer, UpdateSQLThatReachedNoRowIsRefused) {
    enum TChange { Modify, Insert, Delete };
    struct Case {
        TChange Change;
        const char* Statements;
        const char* Meanwhile;
        const char* Refusal;   // null: stored
        Strings After;
    };
    const Strings asBefore{"1:abc:-", "2:John:-", "3:JOSE:-", "4:Ana:-"};
    const Case cases[] = {
        {Modify, "UPDATE ds10_nomeed SET NOTE = :NOTE WHERE ID = :OLD_ID", "DELETE FROM ds10_nomeed WHERE ID = 2",
         SRowNotFoundForUpdate, {"1:abc:-", "3:JOSE:-", "4:Ana:-"}},
        {Modify, "UPDATE ds10_nomeed SET NOTE = :NOTE WHERE ID = :OLD_ID AND NAME = :OLD_NAME",
         "UPDATE ds10_nomeed SET NAME = 'Jon' WHERE ID = 2", SRowNotFoundForUpdate,
         {"1:abc:-", "2:Jon:-", "3:JOSE:-", "4:Ana:-"}},
        // Written already by the other user: found, nothing to change.
        {Modify, "UPDATE ds10_nomeed SET NOTE = :NOTE WHERE ID = :OLD_ID",
         "UPDATE ds10_nomeed SET NOTE = 'new' WHERE ID = 2", nullptr, {"1:abc:-", "2:John:new", "3:JOSE:-", "4:Ana:-"}},
        // A comment before the statement leaves it counted.
        {Modify, "/* keep */ UPDATE ds10_nomeed SET NOTE = :NOTE WHERE ID = :OLD_ID",
         "DELETE FROM ds10_nomeed WHERE ID = 2", SRowNotFoundForUpdate, {"1:abc:-", "3:JOSE:-", "4:Ana:-"}},
        {Delete, "-- note\nDELETE FROM ds10_nomeed WHERE ID = :OLD_ID AND NAME = :OLD_NAME",
         "UPDATE ds10_nomeed SET NAME = 'Jon' WHERE ID = 2", SRowNotFoundForDelete,
         {"1:abc:-", "2:Jon:-", "3:JOSE:-", "4:Ana:-"}},
        {Insert,
         "# note\nINSERT INTO ds10_nomeed (ID, NAME, NOTE) VALUES (:ID, :NAME, :NOTE) ON DUPLICATE KEY UPDATE "
         "NOTE = VALUES(NOTE)",
         "UPDATE ds10_nomeed SET NOTE = 'new' WHERE ID = 1", nullptr, {"1:abc:new", "2:John:-", "3:JOSE:-", "4:Ana:-"}},
        // One of two statements reached its row.
        {Modify, "UPDATE ds10_nomeed SET NOTE = 'x' WHERE ID = -1; UPDATE ds10_nomeed SET NOTE = :NOTE WHERE ID = :OLD_ID",
         "", nullptr, {"1:abc:-", "2:John:new", "3:JOSE:-", "4:Ana:-"}},
        // A procedure's count is of what it ran last: it tells nothing.
        {Modify, "CALL ds10_note(:OLD_ID, :NOTE)",
         "CREATE OR REPLACE PROCEDURE ds10_note(IN I INT, IN N VARCHAR(40)) BEGIN "
         "UPDATE ds10_nomeed SET NOTE = N WHERE ID = I; DELETE FROM ds10_nomeed WHERE ID = 0; END",
         nullptr, {"1:abc:-", "2:John:new", "3:JOSE:-", "4:Ana:-"}},
        {Insert, "INSERT IGNORE INTO ds10_nomeed (ID, NAME, NOTE) VALUES (:ID, :NAME, :NOTE)", "", SRowNotInserted,
         asBefore},
        {Insert, "INSERT INTO ds10_nomeed (ID, NAME, NOTE) SELECT :ID, :NAME, :NOTE FROM DUAL WHERE :ID > 1", "",
         SRowNotInserted, asBefore},
        // The row stood already as inserted.
        {Insert,
         "INSERT INTO ds10_nomeed (ID, NAME, NOTE) VALUES (:ID, :NAME, :NOTE) ON DUPLICATE KEY UPDATE NOTE = "
         "VALUES(NOTE)",
         "UPDATE ds10_nomeed SET NOTE = 'new' WHERE ID = 1", nullptr, {"1:abc:new", "2:John:-", "3:JOSE:-", "4:Ana:-"}},
        {Delete, "DELETE FROM ds10_nomeed WHERE ID = :OLD_ID AND NAME = :OLD_NAME",
         "UPDATE ds10_nomeed SET NAME = 'Jon' WHERE ID = 2", SRowNotFoundForDelete,
         {"1:abc:-", "2:Jon:-", "3:JOSE:-", "4:Ana:-"}},
        {Delete, "DELETE FROM ds10_nomeed WHERE ID = :OLD_ID", "", nullptr, {"1:abc:-", "3:JOSE:-", "4:Ana:-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Statements);
        SetUp();
        TDsUpdateSQL& update = UseUpdateSQL();
        (c.Change == Modify ? update.GetModifySQL() : c.Change == Insert ? update.GetInsertSQL() : update.GetDeleteSQL())
            ->SetText(c.Statements);
        Query->Open();
        ASSERT_TRUE(Query->Locate("ID", Variant(2), {}));
        auto other = MakeServerConnection();
        if (*c.Meanwhile) RunSQL(*other, {c.Meanwhile});
        const std::string error = ErrorOf<Exception>([&] {
            if (c.Change == Delete) return Query->Delete();
            if (c.Change == Modify) {
                Query->Edit();
            } else {
                Query->Append();
                Query->FieldByName("ID")->SetAsInteger(1);
                Query->FieldByName("NAME")->SetAsString("abc");
            }
            Query->FieldByName("NOTE")->SetAsString("new");
            Query->Post();
        });
        EXPECT_EQ(error, c.Refusal ? c.Refusal : "(no error)");
        if (c.Refusal && c.Change != Delete) {
            EXPECT_NE(Query->GetState(), dsBrowse);
            EXPECT_EQ(Query->FieldByName("NOTE")->GetAsString(), "new");
        }
        EXPECT_EQ(ServerRows(), c.After);
        Query.reset();
        Update.reset();
    }
}
