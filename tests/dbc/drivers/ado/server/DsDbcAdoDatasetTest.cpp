// A query component on a connection component with the "ado" protocol reads
// and edits a MariaDB table.
#include "AdoServerFixture.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"
#include "rtl/DateUtils.h"

namespace {

using Strings = std::vector<std::string>;

// Connection, a connection component of the "ado" protocol, connected to
// the private MariaDB server.
void ConnectComponent(TDsConnection& Connection) {
    Connection.SetProtocol("ado");
    Connection.SetHostName("localhost");
    Connection.SetDatabase(MariaDbConnectionString());
    Connection.SetUser(TestServer().User);
    Connection.SetPassword(TestServer().Password);
    Connection.Connect();
}

// Changes column N of the one row of Table to "b" through a query reading
// ID, V and N, finding its row by Where and writing by Update.
void PostAnotherColumn(TDsConnection& Connection, const std::string& Table, TDsWhereMode Where,
                       TDsUpdateMode Update) {
    TDsQuery query(nullptr);
    query.SetConnection(&Connection);
    query.SetWhereMode(Where);
    query.SetUpdateMode(Update);
    query.GetSQL()->SetText("SELECT ID, V, N FROM " + Table);
    query.Open();
    query.Edit();
    query.FieldByName("N")->SetAsString("b");
    EXPECT_NO_THROW(query.Post());
    query.Close();
}

// Editing another column leaves each of Cases as stored, whether a post
// finds its row by the key or by every column, and writes the changed
// columns or every one.
void CheckUntouchedEveryWay(TDsConnection& Connection, const std::string& Prefix,
                            const std::vector<TExactValueCase>& Cases) {
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll})
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
            SCOPED_TRACE(std::string(where == wmWhereAll ? "where all" : "where key") +
                         (update == umUpdateAll ? ", every column" : ""));
            ExactValues(Connection, Prefix).CheckUntouched(Cases, where, update);
        }
}

TEST_F(AdoServer, AQueryReadsAndEditsATableThroughTheAdoProtocol) {
    Run("INSERT INTO ado_items (name, qty) VALUES ('one', 1), ('two', 2), ('three', 3)");
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    ASSERT_TRUE(connection.GetConnected());

    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("SELECT id, name, qty FROM ado_items ORDER BY id");
    query.Open();
    Strings read;
    for (; !query.GetEof(); query.Next())
        read.push_back(query.FieldByName("name")->GetAsString() + ":" +
                       query.FieldByName("qty")->GetAsString());
    EXPECT_EQ(read, (Strings{"one:1", "two:2", "three:3"}));

    query.First();
    query.Edit();
    query.FieldByName("name")->SetAsString("O'Neil");
    query.Post();
    query.Next();
    query.Delete();
    query.Append();
    query.FieldByName("name")->SetAsString("four");
    query.FieldByName("qty")->SetAsInteger(4);
    query.Post();
    EXPECT_GT(query.FieldByName("id")->GetAsLargeInt(), 3);

    EXPECT_EQ(ColumnTexts(*Connection,
                          "SELECT CONCAT(name, ':', qty) FROM ado_items ORDER BY id"),
              (Strings{"O'Neil:1", "three:3", "four:4"}));
    query.Close();
    connection.Disconnect();
}

// A "-- " comment in a statement with parameters ends at its line on the
// server: the lines after it keep their meaning (what the comment's line
// break was), and a quote or a colon inside the comment is no string and
// no parameter, so that an update changes the one row it names.
TEST_F(AdoServer, ALineCommentOfAStatementWithParametersEndsAtItsLine) {
    Run("INSERT INTO ado_items (name, qty) VALUES ('one', 1), ('two', 2), ('three', 3)");
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("UPDATE ado_items SET name = :NAME -- one row, the one named\nWHERE qty = 3");
    query.GetParams()->ParamByName("NAME")->SetAsString("three!");
    query.ExecuteSQL();
    EXPECT_EQ(Names(*Connection), (Strings{"one", "two", "three!"}));

    query.GetSQL()->SetText("SELECT name FROM ado_items -- the item's name: one\nWHERE qty = :QTY");
    query.GetParams()->ParamByName("QTY")->SetAsInteger(2);
    query.Open();
    ASSERT_FALSE(query.GetEof());
    EXPECT_EQ(query.FieldByName("name")->GetAsString(), "two");
    query.Next();
    EXPECT_TRUE(query.GetEof());
    query.Close();
    connection.Disconnect();
}

// Without an isolation level every statement is stored as it runs, also
// while cached updates are applied: when the second of three new rows is
// refused, the apply fails, and once that row is put right a second apply
// stores the rest; no row is stored twice.
TEST_F(AdoServer, AnApplyWithoutALevelStoresEachRowOnce) {
    Run("ALTER TABLE ado_items ADD CONSTRAINT ado_items_named CHECK (name <> 'bad')");
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    ASSERT_EQ(connection.GetTransactIsolationLevel(), tiNone);

    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("SELECT id, name, qty FROM ado_items ORDER BY id");
    query.SetCachedUpdates(true);
    query.Open();
    int qty = 0;
    for (const char* name : {"one", "bad", "three"}) {
        query.Append();
        query.FieldByName("name")->SetAsString(name);
        query.FieldByName("qty")->SetAsInteger(++qty);
        query.Post();
    }
    EXPECT_THROW(query.SetCachedUpdates(false), std::exception);
    ASSERT_TRUE(query.Locate("name", Variant("bad"), TLocateOptions{}));
    query.Edit();
    query.FieldByName("name")->SetAsString("two");
    query.Post();
    EXPECT_NO_THROW(query.SetCachedUpdates(false));
    query.Close();
    connection.Disconnect();
    EXPECT_EQ(ColumnTexts(*Connection, "SELECT CONCAT(name, ':', qty) FROM ado_items ORDER BY qty"),
              (Strings{"one:1", "two:2", "three:3"}));
}

TEST_F(AdoServer, TheDayTheScaleCountsFromIsADateNotNull) {
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        ExactValues(connection, where == wmWhereAll ? "ado_dayzero_all" : "ado_dayzero_key")
            .CheckDayZero("DATE", "DATETIME", where);
    }
    connection.Disconnect();
}

// A decimal of more digits than the decimal kind holds stays as stored
// through an edit of another column, whether a post writes the changed
// columns or every one, found by the key or by every column: it was read
// through a float, and a post writing every column stored its first 20
// digits.
TEST_F(AdoServer, AnEditOfAnotherColumnKeepsADecimalOfEveryDigit) {
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    const char* const wide = "12345678901234567890123456789012345.123456789012345678901234567891";
    const char* const whole = "-99999999999999999999999999999999999999999999999999999999999999999";
    const std::vector<TExactValueCase> cases = {{"DECIMAL(65,30)", wide, wide}, {"DECIMAL(65,0)", whole, whole}};
    CheckUntouchedEveryWay(connection, "ado_wide", cases);
    connection.Disconnect();
}

// A decimal of up to 28 digits comes from the library as a decimal, not as
// its text: it read in the locale's form ("12345678901234567890123456,01"),
// which the row took for no number and kept through a float. A post
// writing every column stored 12345678901234567890000000.00, and one
// finding its row by every column found none. It reads with every digit
// and "." as its point, and stays as stored.
TEST_F(AdoServer, ADecimalTheLibraryHoldsKeepsEveryDigitThroughAnEdit) {
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    const std::vector<TExactValueCase> cases = {
        {"DECIMAL(28,2)", "12345678901234567890123456.01", "12345678901234567890123456.01"},
        {"DECIMAL(28,0)", "-9999999999999999999999999999", "-9999999999999999999999999999"},
        {"DECIMAL(20,10)", "0.0000000001", "0.0000000001"},
        {"DECIMAL(10,2)", "12.50", "12.50"},
    };
    CheckUntouchedEveryWay(connection, "ado_held", cases);
    connection.Disconnect();
}

// An unsigned column's values past its signed kind read as their numbers
// and stay as stored through an edit of another column: 4294967295 showed
// -1 and 18446744073709551615 showed 0, which a post writing every column
// stored; a key of such a value finds its own row, and a value set is stored.
TEST_F(AdoServer, UnsignedValuesPastTheSignedRangeReadAsTheirNumbers) {
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    struct Case {
        const char* Type;
        const char* Lower;
        const char* Upper;
    };
    const Case cases[] = {
        {"SMALLINT UNSIGNED", "32768", "65535"},
        {"INT UNSIGNED", "2147483648", "4294967295"},
        {"BIGINT UNSIGNED", "9223372036854775808", "18446744073709551615"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        const std::vector<TExactValueCase> values = {{c.Type, c.Upper, c.Upper}};
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll})
            ExactValues(connection, "ado_unsigned").CheckUntouched(values, wmWhereKeyOnly, update);
        ExactValues keys(connection, "ado_unsigned_key");
        const std::string table = keys.NewTable(std::string("K ") + c.Type + " PRIMARY KEY, N VARCHAR(10)");
        keys.Run("INSERT INTO " + table + " VALUES (" + c.Lower + ", 'lower'), (" + c.Upper + ", 'upper')");
        TDsQuery query(nullptr);
        keys.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + table + " ORDER BY K");
        query.Open();
        Strings shown;
        for (; !query.GetEof(); query.Next()) shown.push_back(query.FieldByName("K")->GetAsString());
        EXPECT_EQ(shown, (Strings{c.Lower, c.Upper}));
        query.Last();
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        query.Post();
        query.First();
        query.Edit();
        query.FieldByName("K")->SetAsString(std::string(c.Upper).substr(0, std::string(c.Upper).size() - 1) + "4");
        query.Post();
        EXPECT_EQ(keys.Plain("SELECT GROUP_CONCAT(K, ':', N ORDER BY K) FROM " + table),
                  std::string(c.Upper).substr(0, std::string(c.Upper).size() - 1) + "4:lower," + c.Upper + ":edited");
    }
    connection.Disconnect();
}

// A decimal column of more than four places tells its scale: Locate and
// Lookup of a key read from its row find that row, where the float
// tolerance took a neighbour one millionth (or 10^-30) away for it.
TEST_F(AdoServer, DecimalNeighboursOfManyPlacesAreLocatedApart) {
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    const std::vector<TKeyPairCase> cases = {
        {"DECIMAL(18,6)", "0.000001", "0.000002"},
        {"DECIMAL(65,30)", "0.000000000000000000000000000001", "0.000000000000000000000000000002"},
    };
    ExactValues(connection, "ado_places").CheckLocatedByValue(cases, wmWhereKeyOnly);
    connection.Disconnect();
}

// A time stamp or time of microseconds, beside the column edited: a post
// writing every column stored it cut to milliseconds (10:00:00.123456
// became 10:00:00.123), and one finding its row by every column found none.
// The column tells the digits it keeps, and the value stays as stored.
// A TIME beyond a day (up to 838 hours, and below zero) is no time of day:
// it read as null, and a post writing every column was refused or stored a
// null in its place. It reads as null still and stays as stored.
TEST_F(AdoServer, AnEditOfAnotherColumnLeavesTimesAsStored) {
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    const std::pair<const char*, const char*> cases[] = {
        {"DATETIME(6)", "2020-01-01 10:00:00.123456"},
        {"DATETIME(6)", "9999-12-31 23:59:59.999999"},
        {"TIME(6)", "10:00:00.123456"},
        {"TIME", "838:59:59"},
        {"TIME", "-10:00:00"},
        {"TIME", "24:00:00"},
    };
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll})
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll})
            for (const auto& [type, value] : cases) {
                SCOPED_TRACE(std::string(type) + " " + value + (where == wmWhereAll ? " where all" : "") +
                             (update == umUpdateAll ? " update all" : ""));
                Run("DROP TABLE IF EXISTS ado_fine");
                Run(std::string("CREATE TABLE ado_fine (id INT PRIMARY KEY, v ") + type + ", n VARCHAR(10))");
                Run(std::string("INSERT INTO ado_fine VALUES (1, '") + value + "', 'a')");
                PostAnotherColumn(connection, "ado_fine", where, update);
                EXPECT_EQ(ColumnTexts(*Connection, "SELECT CONCAT(v, '|', n) FROM ado_fine"),
                          (Strings{std::string(value) + "|b"}));
            }
    Run("DROP TABLE IF EXISTS ado_fine");
    connection.Disconnect();
}

// A text ending in blanks reads without them, but stays as stored through
// an edit of another column: a post writing every column stored it without
// them ('a  ' became 'a'). A long text reads whole, as its blob does.
TEST_F(AdoServer, ATextEndingInBlanksStaysAsStoredThroughAnEdit) {
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"VARCHAR(10)", "a  ", "a"},
        {"VARCHAR(10)", "   ", ""},
        {"TEXT", "memo  ", "memo  "},
        {"CHAR(5)", "ab", "ab"},
    };
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll})
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll})
            for (const auto& [type, stored, shown] : cases) {
                SCOPED_TRACE(std::string(type) + " '" + stored + "'" + (where == wmWhereAll ? " where all" : "") +
                             (update == umUpdateAll ? " update all" : ""));
                Run("DROP TABLE IF EXISTS ado_blanks");
                Run(std::string("CREATE TABLE ado_blanks (id INT PRIMARY KEY, v ") + type + ", n VARCHAR(10))");
                Run(std::string("INSERT INTO ado_blanks VALUES (1, '") + stored + "', 'a')");
                TDsQuery query(nullptr);
                query.SetConnection(&connection);
                query.SetWhereMode(where);
                query.SetUpdateMode(update);
                query.GetSQL()->SetText("SELECT id, v, n FROM ado_blanks");
                query.Open();
                EXPECT_EQ(query.FieldByName("v")->GetAsString(), shown);
                query.Edit();
                query.FieldByName("n")->SetAsString("b");
                EXPECT_NO_THROW(query.Post());
                query.Close();
                EXPECT_EQ(ColumnTexts(*Connection, "SELECT CONCAT('[', v, ']', n) FROM ado_blanks"),
                          (Strings{std::string("[") + stored + "]b"}));
            }
    // A key ending in blanks: where a text compares with its blanks, the
    // key without them found the other row and changed it. Found by its
    // key, the row is refused; found by every column, the right row is
    // changed.
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "key, where all" : "key");
        Run("DROP TABLE IF EXISTS ado_blank_keys");
        Run("CREATE TABLE ado_blank_keys (k VARCHAR(10) COLLATE utf8mb4_nopad_bin PRIMARY KEY, n VARCHAR(10))");
        Run("INSERT INTO ado_blank_keys VALUES ('a  ', '1'), ('a', '2')");
        TDsQuery query(nullptr);
        query.SetConnection(&connection);
        query.SetWhereMode(where);
        query.GetSQL()->SetText("SELECT k, n FROM ado_blank_keys ORDER BY n");
        query.Open();
        query.Edit();
        query.FieldByName("n")->SetAsString("b");
        if (where == wmWhereAll)
            EXPECT_NO_THROW(query.Post());
        else
            EXPECT_THROW(query.Post(), std::exception);
        query.Close();
        EXPECT_EQ(ColumnTexts(*Connection, "SELECT CONCAT('[', k, ']', n) FROM ado_blank_keys ORDER BY k DESC"),
                  (Strings{where == wmWhereAll ? "[a  ]b" : "[a  ]1", "[a]2"}));
    }
    Run("DROP TABLE IF EXISTS ado_blank_keys");
    // A value set with blanks at its end is stored with them.
    Run("DROP TABLE IF EXISTS ado_blanks");
    Run("CREATE TABLE ado_blanks (id INT PRIMARY KEY, v VARCHAR(10))");
    Run("INSERT INTO ado_blanks VALUES (1, 'x  ')");
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("SELECT id, v FROM ado_blanks");
    query.Open();
    query.Edit();
    query.FieldByName("v")->SetAsString("x");
    query.Post();
    query.Edit();
    query.FieldByName("v")->SetAsString("y  ");
    query.Post();
    query.Close();
    EXPECT_EQ(ColumnTexts(*Connection, "SELECT CONCAT('[', v, ']') FROM ado_blanks"), (Strings{"[y  ]"}));
    Run("DROP TABLE IF EXISTS ado_blanks");
    connection.Disconnect();
}

// A value of more places than its column keeps is stored rounded: the next
// change of its row, found by every column or (without a key) by them all
// as well, looked for the value as given and was refused as not finding
// its row. The row reads it back as stored, edited and added alike, also
// through cached updates.
TEST_F(AdoServer, AValueStoredRoundedIsFoundByTheNextChange) {
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    struct Case {
        const char* Type;
        std::function<void(TField&)> Set;
        const char* Stored;
    };
    const Case cases[] = {
        {"DECIMAL(10,2)", [](TField& F) { F.SetAsString("1.005"); }, "1.01"},
        {"DECIMAL(65,30)", [](TField& F) { F.SetAsString("1.0000000000000000000000000000006"); },
         "1.000000000000000000000000000001"},
        {"FLOAT", [](TField& F) { F.SetAsFloat(0.1); }, "0.1"},
        {"DATETIME", [](TField& F) { F.SetAsDateTime(EncodeDateTime(2020, 1, 1, 10, 0, 0, 700)); }, nullptr},
        {"TIME", [](TField& F) { F.SetAsDateTime(EncodeTime(10, 0, 0, 700)); }, nullptr},
    };
    int tables = 0;
    for (const Case& c : cases)
        for (const bool key : {true, false})
            for (const bool cached : {false, true})
                for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
                    if (key && where == wmWhereKeyOnly) continue;
                    SCOPED_TRACE(std::string(c.Type) + (key ? " keyed" : " no key") + (cached ? " cached" : "") +
                                 (where == wmWhereAll ? " where all" : ""));
                    const std::string table = "ado_rounded_" + std::to_string(++tables);
                    Run("DROP TABLE IF EXISTS " + table);
                    Run("CREATE TABLE " + table + " (id INT" + (key ? " PRIMARY KEY" : "") + ", v " + c.Type +
                        ", n VARCHAR(10))");
                    Run("INSERT INTO " + table + " VALUES (1, NULL, 'a')");
                    TDsQuery query(nullptr);
                    query.SetConnection(&connection);
                    query.SetWhereMode(where);
                    query.GetSQL()->SetText("SELECT id, v, n FROM " + table + " ORDER BY id");
                    query.SetCachedUpdates(cached);
                    query.Open();
                    query.Edit();
                    c.Set(*query.FieldByName("v"));
                    query.Post();
                    query.Append();
                    query.FieldByName("id")->SetAsInteger(2);
                    c.Set(*query.FieldByName("v"));
                    query.FieldByName("n")->SetAsString("a");
                    query.Post();
                    if (cached) query.SetCachedUpdates(false);
                    const Strings stored = ColumnTexts(*Connection, "SELECT CONCAT(id, ':', v) FROM " + table + " ORDER BY id");
                    if (c.Stored)
                        EXPECT_EQ(stored, (Strings{std::string("1:") + c.Stored, std::string("2:") + c.Stored}));
                    for (query.First(); !query.GetEof(); query.Next()) {
                        query.Edit();
                        query.FieldByName("n")->SetAsString("b");
                        EXPECT_NO_THROW(query.Post());
                    }
                    query.Close();
                    EXPECT_EQ(ColumnTexts(*Connection, "SELECT CONCAT(id, ':', v) FROM " + table + " ORDER BY id"), stored);
                    EXPECT_EQ(ColumnTexts(*Connection, "SELECT n FROM " + table + " ORDER BY id"), (Strings{"b", "b"}));
                    Run("DROP TABLE IF EXISTS " + table);
                }
    connection.Disconnect();
}

// A blob or bytes column holding no bytes is no null: a post writing every
// column stored a null in its place, and a field set to no bytes stored a
// null. Each stays, and is stored, as no bytes.
TEST_F(AdoServer, ABlobOfNoBytesIsNoNull) {
    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        ExactValues values(connection, where == wmWhereAll ? "ado_noblob_all" : "ado_noblob_key");
        values.CheckEmptyValueNotNull({"BLOB", "VARBINARY(10)"}, where);
        for (const char* type : {"BLOB", "VARBINARY(10)"}) {
            SCOPED_TRACE(type);
            const std::string table = values.NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + type +
                                                      ", N VARCHAR(10)");
            values.Run("INSERT INTO " + table + " (ID, V, N) VALUES (1, X'', 'a')");
            PostAnotherColumn(connection, table, where, umUpdateAll);
            EXPECT_EQ(ColumnTexts(*Connection, "SELECT CONCAT(COALESCE(LENGTH(V), 'null'), '|', N) FROM " + table),
                      (Strings{"0|b"}));
        }
    }
    connection.Disconnect();
}

}  // namespace
