// A dataset through the connection component reads and edits a table of
// the stand-in server, over each protocol.
#include "DBLibStandinSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"

#include <cstdint>
#include <limits>

#include "rtl/DateUtils.h"
#include "support/ChildProcess.h"
#include "support/ErrorText.h"

namespace {

class DBLibQuery : public DBLibTest {
protected:
    // Points a dataset connection at the stand-in server's database.
    void PointAtServer(TDsConnection& Connection) {
        Connection.SetProtocol(Protocol());
        Connection.SetHostName("localhost");
        Connection.SetDatabase(Database);
        Connection.SetUser("sa");
        Connection.SetPassword("secret");
    }
    // Connects Connection and opens Query on it, reading SQL, finding its
    // rows by Where and writing by Update.
    void OpenQuery(TDsConnection& Connection, TDsQuery& Query, TDsWhereMode Where, TDsUpdateMode Update,
                   const std::string& SQL) {
        PointAtServer(Connection);
        Connection.Connect();
        Query.SetConnection(&Connection);
        Query.SetWhereMode(Where);
        Query.SetUpdateMode(Update);
        Query.GetSQL()->SetText(SQL);
        Query.Open();
    }
};
QV_DBLIB_PROTOCOLS(DBLibQuery);

TEST_P(DBLibQuery, AQueryReadsAndEditsATable) {
    Connect();
    Run("create table pupils (id integer primary key, name varchar(30), grade money)");
    Run("insert into pupils (name, grade) values ('Ana', 9.5); "
        "insert into pupils (name, grade) values ('Caio', 7)");
    Connection.reset();

    TDsConnection connection(nullptr);
    PointAtServer(connection);
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("select id, name, grade from pupils order by id");
    query.Open();
    ASSERT_EQ(query.GetRecordCount(), 2);
    EXPECT_EQ(query.FieldByName("name")->GetAsString(), "Ana");
    EXPECT_DOUBLE_EQ(query.FieldByName("grade")->GetAsFloat(), 9.5);

    query.Edit();
    query.FieldByName("name")->SetAsString("Ana O'Neil");
    query.Post();
    query.Append();
    query.FieldByName("name")->SetAsString("Davi");
    query.FieldByName("grade")->SetAsFloat(8.25);
    query.Post();
    query.First();
    query.Next();
    query.Delete();
    query.Close();

    Connect();
    EXPECT_EQ(Column("select id || ':' || name || ':' || grade from pupils order by id"),
              (std::vector<std::string>{"1:Ana O'Neil:9.5", "3:Davi:8.25"}));
}

// With an isolation level, cached updates are applied all or nothing and a
// transaction rolled back leaves nothing.
TEST_P(DBLibQuery, CachedUpdatesAndTransactionsAreAllOrNothing) {
    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    ExactValues(connection, "qv_whole").CheckAllOrNothing(tiReadCommitted);
}

// Without an isolation level every statement is stored as it runs, also
// while cached updates are applied: when the second of three new rows is
// refused, the apply fails, and once that row is put right a second apply
// stores the rest; no row is stored twice.
TEST_P(DBLibQuery, AnApplyWithoutALevelStoresEachRowOnce) {
    Connect();
    Run("create table pupils (id int not null primary key, name varchar(30) check (name <> 'bad'))");
    Connection.reset();

    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    ASSERT_EQ(connection.GetTransactIsolationLevel(), tiNone);
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("select id, name from pupils order by id");
    query.SetCachedUpdates(true);
    query.Open();
    int id = 0;
    for (const char* name : {"one", "bad", "three"}) {
        query.Append();
        query.FieldByName("id")->SetAsInteger(++id);
        query.FieldByName("name")->SetAsString(name);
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

    Connect();
    EXPECT_EQ(Column("select id || ':' || name from pupils order by id"),
              (std::vector<std::string>{"1:one", "2:two", "3:three"}));
}

// The server goes away inside a transaction: the next post raises instead
// of going on in a new session (where it was stored while the earlier post
// of the transaction was lost), and no row of the database changes.
TEST_P(DBLibQuery, AConnectionLostInATransactionFailsTheNextPost) {
    Connect();
    Run("create table pupils (id integer primary key, name varchar(30))");
    Run("insert into pupils (id, name) values (1, 'Ana'); insert into pupils (id, name) values (2, 'Caio')");
    Connection.reset();

    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    connection.SetTransactIsolationLevel(tiReadCommitted);
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("select id, name from pupils order by id");
    query.Open();
    connection.StartTransaction();
    query.Edit();
    query.FieldByName("name")->SetAsString("first");
    query.Post();
    // The server ends the session (and with it the transaction).
    try {
        connection.GetDbcConnection()->CreateStatement()->ExecuteUpdate("shutdown");
    } catch (const EDsSQLException&) {
        // Sybase reports the dead connection at once.
    }
    query.Next();
    query.Edit();
    query.FieldByName("name")->SetAsString("second");
    EXPECT_THROW(query.Post(), std::exception);
    query.Cancel();
    EXPECT_THROW(connection.Commit(), std::exception);
    query.Close();
    connection.Disconnect();

    Connect();
    EXPECT_EQ(Column("select id || ':' || name from pupils order by id"),
              (std::vector<std::string>{"1:Ana", "2:Caio"}));
}

// A table whose name holds the wildcards "_" and "%" is edited like any
// other: the catalogue lookups take its escaped name as the name itself.
TEST_P(DBLibQuery, ATableNamedWithWildcardsIsEditable) {
    Connect();
    Run("create table \"vida_academica%x\" (id integer primary key, name varchar(30))");
    Run("create table \"vidaXacademicaYx\" (id integer primary key, other integer)");
    Run("insert into \"vida_academica%x\" (name) values ('Ana')");
    Connection.reset();

    TDsConnection connection(nullptr);
    PointAtServer(connection);
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("select id, name from \"vida_academica%x\"");
    query.Open();
    query.Edit();
    query.FieldByName("name")->SetAsString("Bia");
    query.Post();
    query.Close();

    Connect();
    EXPECT_EQ(Column("select name from \"vida_academica%x\""), (std::vector<std::string>{"Bia"}));
    // The escaped name finds that table's columns only.
    IDsResultSetPtr columns =
        Connection->GetMetadata()->GetColumns("", "", "vida/_academica/%x", "");
    std::vector<std::string> names;
    while (columns->Next()) names.push_back(columns->GetStringByName("COLUMN_NAME"));
    EXPECT_EQ(names, (std::vector<std::string>{"id", "name"}));
}

// 8-byte integers read and write all 64 bits, and doubles come back as the
// same doubles.
TEST_P(DBLibQuery, WholeNumbersAndDoublesKeepEveryBit) {
    Connect();
    Run("create table numbers (id integer primary key, big bigint, real_value float)");
    auto insert =
        Connection->PrepareStatement("insert into numbers (id, big, real_value) values (?, ?, ?)");
    struct Case {
        int64_t Big;
        double Real;
    };
    const Case cases[] = {{INT64_MAX, std::numeric_limits<double>::max()},
                          {INT64_MIN, 1.0 / 3},
                          {9007199254740993LL, -std::numeric_limits<double>::denorm_min()},
                          {-1, 0.1}};
    int id = 0;
    for (const Case& c : cases) {
        insert->SetInt(1, ++id);
        insert->SetLong(2, c.Big);
        insert->SetDouble(3, c.Real);
        insert->ExecuteUpdatePrepared();
    }
    auto rows = Connection->CreateStatement()->ExecuteQuery(
        "select big, real_value from numbers order by id");
    for (const Case& c : cases) {
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetLong(1), c.Big);
        EXPECT_EQ(rows->GetString(1), std::to_string(c.Big));
        EXPECT_EQ(rows->GetDouble(2), c.Real);
    }
    EXPECT_EQ(rows->GetMetadata()->GetColumnType(1), stLong);
}

// A DATETIME before 1899-12-30 reads with its own day and time of day, up to
// the first and last ticks of the calendar, and an edit of another column
// leaves it as stored, also when the post writes every column and finds its
// row by every column. The time was added to the negative day: 1899-12-29
// 06:00 read as 1899-12-30 18:00, and an edit wrote that moment back.
TEST_P(DBLibQuery, ADateTimeBeforeTheCalendarsDayZeroReadsAndStaysAsStored) {
    const struct {
        const char* Literal;
        const char* Shown;  // to the millisecond
    } cases[] = {
        {"18991229 06:00:00:000", "1899-12-29 06:00:00.000"},
        {"18000101 18:30:15:500", "1800-01-01 18:30:15.500"},
        {"17530101 00:00:00:003", "1753-01-01 00:00:00.003"},
        {"18991230 06:00:00:000", "1899-12-30 06:00:00.000"},
        {"99991231 23:59:59:997", "9999-12-31 23:59:59.997"},
    };
    Connect();
    Run("create table moments (id int not null primary key, born datetime, n varchar(10))");
    int id = 0;
    for (const auto& c : cases)
        Run("insert into moments values (" + std::to_string(++id) + ", '" + c.Literal + "', 'a')");
    const std::string stored = "select quote(born) from moments order by id";
    const std::vector<std::string> before = Stored(stored);
    TDsConnection connection(nullptr);
    TDsQuery query(nullptr);
    OpenQuery(connection, query, wmWhereAll, umUpdateAll, "select id, born, n from moments order by id");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Literal);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", query.FieldByName("born")->GetAsDateTime()), c.Shown);
        query.Edit();
        query.FieldByName("n")->SetAsString("b");
        EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        query.Next();
    }
    query.Close();
    EXPECT_EQ(Stored(stored), before);
    EXPECT_EQ(Stored("select group_concat(n, '') from moments"), std::vector<std::string>{"bbbbb"});
}

// A DATETIME holds 1753-01-01 to 9999-12-31 and a SMALLDATETIME
// 1900-01-01 to 2079-06-06 23:59 (its seconds rounded to the minute): the
// server refuses a moment out of the range, written in the statement or
// posted by a dataset, and stores nothing. Such moments were stored.
TEST_P(DBLibQuery, AMomentOutOfItsTypesRangeIsRefused) {
    const struct {
        const char* Column;
        const char* Literal;
        bool Held;
    } cases[] = {
        {"d", "1752-12-31 23:59:59.997", false}, {"d", "17530101", true},
        {"d", "0001-01-01", false},              {"d", "9999-12-31 23:59:59.997", true},
        {"s", "1899-12-31 23:59:59", false},     {"s", "1900-01-01", true},
        {"s", "2079-06-06 23:59:29.998", true},  {"s", "2079-06-06 23:59:30", false},
        {"s", "2079-06-07", false},
    };
    Connect();
    Run("create table spans (id int not null primary key, d datetime, s smalldatetime)");
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " " + c.Literal);
        const std::string error = ErrorOf([&] {
            Run("insert into spans (id, " + std::string(c.Column) + ") values (" + std::to_string(++id) + ", '" +
                c.Literal + "')");
        });
        if (c.Held) {
            EXPECT_EQ(error, "no error");
        } else {
            EXPECT_NE(error.find("out-of-range value"), std::string::npos) << error;
        }
    }
    EXPECT_EQ(Stored("select count(*) from spans"), std::vector<std::string>{"4"});
    TDsConnection connection(nullptr);
    TDsQuery query(nullptr);
    OpenQuery(connection, query, wmWhereKeyOnly, umUpdateChanged, "select id, d, s from spans order by id");
    query.Edit();
    query.FieldByName("d")->SetAsDateTime(EncodeDate(1700, 1, 1));
    EXPECT_NE(ErrorOf([&] { query.Post(); }).find("out-of-range value"), std::string::npos);
    query.Cancel();
    query.Close();
    EXPECT_EQ(Stored("select count(*) from spans where d < '1753-01-01'"), std::vector<std::string>{"0"});
}

// The day the date-time scale counts from as a date key and a time stamp:
// read as 0, and an edit finds its row.
TEST_P(DBLibQuery, TheCalendarsDayZeroAsAKeyReadsAndIsEdited) {
    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key only");
        ExactValues(connection, where == wmWhereAll ? "qv_day_zero_a" : "qv_day_zero_k")
            .CheckDayZero("DATE", "DATETIME", where);
    }
}

// A row keyed by a date-time is found by an edit whatever text stored its
// key: the server compares moments, to its 1/300-second tick (a
// SMALLDATETIME to the minute), not the texts. A key stored as
// "2001-02-03 00:00:00" was looked for as "20010203 00:00:00:000" and no
// row was found; one written "20010206" was kept as a number. A neighbour
// one tick away is another row.
TEST_P(DBLibQuery, AnEditFindsTheRowOfItsDateTimeKey) {
    const struct {
        const char* Type;
        std::vector<const char*> Keys;
    } cases[] = {
        {"datetime",
         {"2001-02-03 00:00:00", "2001-02-03 10:20:30.123", "2001-02-03 10:20:30.127",
          "2001-02-03 10:20:30.13", "1900-01-01 00:00:00", "1899-12-31 23:59:59.997",
          "1753-01-01 00:00:00", "1753-01-01 00:00:00.003", "9999-12-31 23:59:59.997",
          "20010204 10:20:30:500", "2001-02-05", "20010206"}},
        {"smalldatetime",
         {"2001-02-03 00:00:00", "2001-02-03 10:20:00", "2001-02-03 10:21:00", "1900-01-01 00:00:00",
          "2079-06-06 23:59:00", "20010204 08:30", "20010206"}},
    };
    Connect();
    int tables = 0;
    for (const auto& c : cases)
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll})
    for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
        SCOPED_TRACE(std::string(c.Type) + (where == wmWhereAll ? ", where all" : ", where key only") +
                     (update == umUpdateAll ? ", writing all" : ""));
        const std::string table = "keyed" + std::to_string(++tables);
        Run("create table " + table + " (k " + c.Type + " not null primary key, id int, n varchar(10))");
        int id = 0;
        for (const char* key : c.Keys)
            Run("insert into " + table + " values ('" + key + "', " + std::to_string(++id) + ", 'a')");
        const std::string keys = "select k from " + table + " order by id";
        const std::vector<std::string> before = Column(keys);
        TDsConnection connection(nullptr);
        TDsQuery query(nullptr);
        OpenQuery(connection, query, where, update, "select k, id, n from " + table + " order by id");
        std::vector<std::string> expected;
        for (const char* key : c.Keys) {
            SCOPED_TRACE(key);
            const std::string name = "e" + query.FieldByName("id")->GetAsString();
            query.Edit();
            query.FieldByName("n")->SetAsString(name);
            const std::string error = ErrorOf([&] { query.Post(); });
            EXPECT_EQ(error, "no error");
            if (error != "no error") query.Cancel();
            expected.push_back(query.FieldByName("id")->GetAsString() + ":" + name);
            query.Next();
        }
        query.Close();
        // Each row holds its own edit, the keys read as before.
        EXPECT_EQ(Stored("select id || ':' || n from " + table + " order by id"), expected);
        EXPECT_EQ(Column(keys), before);
    }
}

// A date-time between two milliseconds (a tick is 1/300 s) is found by
// Locate and Lookup with the value its own field shows: the field holds
// whole milliseconds, the row the tick's own fraction, and neither found.
TEST_P(DBLibQuery, ADateTimeBetweenMillisecondsIsFoundByItsFieldsValue) {
    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        ExactValues values(connection, where == wmWhereAll ? "qv_tick_a" : "qv_tick_k");
        values.CheckLocatedByValue({{"DATETIME", "'1753-01-01 00:00:00.000'", "'1753-01-01 00:00:00.003'"},
                                    {"DATETIME", "'2020-01-01 10:20:30.123'", "'2020-01-01 10:20:30.127'"},
                                    {"DATETIME", "'9999-12-31 23:59:59.993'", "'9999-12-31 23:59:59.997'"}},
                                   where);
    }
}

// A long text holding a zero byte cannot go inside a statement's text: its
// post is refused, and the row keeps its text; the zero byte was dropped and
// the rest stored as if it were the text.
TEST_P(DBLibQuery, ALongTextWithAZeroByteIsRefusedNotStoredWithoutIt) {
    Connect();
    Run("create table notes (id int not null primary key, body text)");
    Run("insert into notes values (1, 'old')");
    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "posted");
        TDsQuery query(nullptr);
        query.SetConnection(&connection);
        query.SetCachedUpdates(cached);
        query.GetSQL()->SetText("select id, body from notes");
        query.Open();
        query.Edit();
        query.FieldByName("body")->SetAsString(std::string("a\0b\xF0\x9F\x98\x80", 7));
        const std::string error = ErrorOf([&] {
            query.Post();
            if (cached) query.SetCachedUpdates(false);
        });
        EXPECT_NE(error.find("holds a zero byte"), std::string::npos) << error;
        EXPECT_EQ(Stored("select hex(body) from notes"), std::vector<std::string>{"6F6C64"});
        ErrorOf([&] { query.Cancel(); });
        query.Close();
    }
}

// A varbinary column is edited as any other: it shares its server type (37)
// with a timestamp, which made it read only. A timestamp (row version),
// which the server writes, stays read only.
TEST_P(DBLibQuery, AVarbinaryColumnIsEditableATimestampIsNot) {
    Connect();
    Run("create table marks (id int not null primary key, code varbinary(16), stamp timestamp)");
    Run("insert into marks (id, code, stamp) values (1, 0x0102, 0x0000000000000001)");
    TDsConnection connection(nullptr);
    PointAtServer(connection);
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("select id, code, stamp from marks");
    query.Open();
    EXPECT_FALSE(query.FieldByName("code")->GetReadOnly());
    EXPECT_TRUE(query.FieldByName("stamp")->GetReadOnly());
    query.Edit();
    query.FieldByName("code")->SetAsString(std::string("\x03\x00\xff", 3));
    query.Post();
    query.Close();
    EXPECT_EQ(Stored("select hex(code) || ':' || hex(stamp) from marks"),
              std::vector<std::string>{"0300FF:0000000000000001"});
}

// A NUMERIC or DECIMAL keeps every digit: the library described it as a
// double, so that whole numbers past 2^53 came rounded (9223372036854775806
// and ...807 read alike), an edit of the row of one found none or the other,
// and Locate found the neighbour's row.
TEST_P(DBLibQuery, ANumericKeepsEveryDigit) {
    const std::vector<TKeyPairCase> keys = {
        {"NUMERIC(19,0)", "9223372036854775806", "9223372036854775807"},
        {"NUMERIC(19,0)", "-9223372036854775808", "-9223372036854775807"},
        {"DECIMAL(18,0)", "999999999999999998", "999999999999999999"},
        {"DECIMAL(10,4)", "-123456.7891", "123456.7891"},
    };
    Connect();
    Run("create table amounts (id int primary key, n numeric(19,0), d decimal(10,4))");
    Run("insert into amounts values (1, 9223372036854775807, -123456.7891)");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("select n, d from amounts");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetMetadata()->GetColumnType(1), stBigDecimal);
    EXPECT_EQ(rows->GetString(1), "9223372036854775807");
    EXPECT_EQ(rows->GetLong(1), INT64_MAX);
    EXPECT_EQ(rows->GetString(2), "-123456.7891");
    EXPECT_EQ(rows->GetBigDecimal(2), -123456.7891L);
    rows.reset();

    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key only");
        ExactValues values(connection, where == wmWhereAll ? "qv_numeric_a" : "qv_numeric_k");
        std::vector<TNeighbourCase> neighbours;
        for (const TKeyPairCase& k : keys) neighbours.push_back({k.Type, k.Lower, k.Upper});
        values.CheckNeighbours(neighbours, where);
        values.CheckLocatedByValue(keys, where);
    }
}

// A decimal column tells its scale where the library does (the Sybase-style
// one): a float key of Locate and Lookup on a column of six places found the
// row of a neighbour one millionth away (0.000002 found 0.000001), as the
// scale was taken for 0. A key that is no value of its column finds no row.
TEST_P(DBLibQuery, AKeyOfNoValueOfItsColumnFindsNoRow) {
    if (MSSql()) GTEST_SKIP() << "the MS-style library tells no decimal's scale";
    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    ExactValues(connection, "qv_novalue").CheckKeysOfNoValue("BIGINT", "DECIMAL(20,2)");
}

// A money amount keeps every digit of its 64 bits, read and written, up to
// the widest, negative too: it went through a double, which keeps 15 or 16
// digits (123456789012.3456 came back as 123456789012.346, and an edit of
// every column wrote that), and the widest could not be read at all.
TEST_P(DBLibQuery, MoneyKeepsEveryDigit) {
    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    const std::vector<std::string> amounts = {"922337203685477.5807", "-922337203685477.5808",
                                              "123456789012.3456", "-0.0001", "12.5"};
    std::vector<TExactValueCase> untouched;
    std::vector<TTypedValueCase> typed;
    for (const std::string& amount : amounts) {
        untouched.push_back({"MONEY", amount.c_str(), amount.c_str()});
        typed.push_back({"MONEY", amount.c_str(), amount.c_str()});
    }
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key only");
        ExactValues values(connection, where == wmWhereAll ? "qv_money_a" : "qv_money_k");
        values.CheckUntouched(untouched, where, umUpdateAll);
        values.CheckTyped(typed, where);
    }
}

// A REAL keeps a 4-byte float, as the server does: the file kept the double
// 1.2, the field read the float nearest to it, and a post finding its row
// by every column looked for that float and found no row.
TEST_P(DBLibQuery, ARealIsAFourByteFloat) {
    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key only");
        ExactValues values(connection, where == wmWhereAll ? "qv_real_a" : "qv_real_k");
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll})
            values.CheckUntouched({{"REAL", "1.2", "1.20000004768372"},
                                   {"REAL", "-0.1", "-0.100000001490116"},
                                   {"REAL", "16777217", "16777216"}},
                                  where, update);
    }
    Connect();
    Run("create table reals (id int not null primary key, r real)");
    Run("insert into reals values (1, 1.2)");
    EXPECT_EQ(Stored("select r from reals"), std::vector<std::string>{"1.2000000476837158"});
    Run("update reals set r = 0.1 where id = 1");
    EXPECT_EQ(Stored("select r from reals"), std::vector<std::string>{"0.10000000149011612"});
}

// A NUMERIC or DECIMAL of 38 digits keeps every one: the library kept
// SQLite's REAL, so neighbours one hundredth apart were one value, the
// second refused by a unique key and an edit found the other's row.
TEST_P(DBLibQuery, ANumericOf38DigitsKeepsEveryDigit) {
    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key only");
        ExactValues values(connection, where == wmWhereAll ? "qv_wide_a" : "qv_wide_k");
        values.CheckKeys({{"NUMERIC(38,2)", "123456789012345678901234567890123456.01",
                           "123456789012345678901234567890123456.02"},
                          {"DECIMAL(38,0)", "-99999999999999999999999999999999999999",
                           "-99999999999999999999999999999999999998"}},
                         where);
        values.CheckUntouched({{"NUMERIC(38,2)", "-123456789012345678901234567890123456.01",
                                "-123456789012345678901234567890123456.01"}},
                              where, umUpdateAll);
    }
}

// A text column the library tells as long as 2 GiB (a length that binds
// nothing) is read like any other: the room every row of the result kept
// for it overflowed, so that a query over it stopped the program.
TEST_P(DBLibQuery, ATextColumnToldAsLongAsTwoGigabytesIsRead) {
    Connect();
    Run("create table wide (id integer primary key, v varchar(2147483647), n varchar(10))");
    Run("insert into wide (id, v, n) values (1, 'abc', 'a'); insert into wide (id, v, n) values (2, NULL, 'b')");
    const int code = childprocess::Run(
        [&] {
            IDsStatementPtr statement = Connection->CreateStatement();
            statement->SetResultSetType(rtScrollInsensitive);
            IDsResultSetPtr rows = statement->ExecuteQuery("select v, n from wide order by id");
            if (!rows->Next() || rows->GetString(1) != "abc" || rows->GetString(2) != "a") return 1;
            if (!rows->Next() || !rows->IsNull(1) || rows->GetString(2) != "b" || rows->Next()) return 2;
            if (!rows->First() || rows->GetString(1) != std::string("abc")) return 3;
            return 0;
        },
        60);
    EXPECT_EQ(code, 0);
}

// A text column told as long as 2 GiB is read, validated and edited at
// the cost of its values: each write, and each read of a value being
// validated, reserved 8 GiB for it.
TEST_P(DBLibQuery, ATextColumnToldAsLongAsTwoGigabytesReadsAndEditsItsValues) {
    TDsConnection connection(nullptr);
    PointAtServer(connection);
    connection.Connect();
    ExactValues(connection, "qv_wide")
        .CheckWideText("varchar(2147483647)", wmWhereKeyOnly, [&](TDsConnection& Other) { PointAtServer(Other); },
                       size_t{1} << 30);
}

// A text column told as long as 2 GiB keeps its values as streams; a value
// holding a zero byte reads whole through the dataset's string field, as a
// narrower column's does (also where the fields are not laid out as the
// rows are, beside a calculated one), and an edit of another column of its
// row leaves it as stored. It read cut at the zero byte there, and a
// control that wrote back what it showed stored the cut text.
TEST_P(DBLibQuery, AZeroByteInATextToldAsLongAsTwoGigabytesIsReadWhole) {
    Connect();
    Run("create table wide (id integer primary key, v varchar(2147483647), n varchar(10))");
    Run("insert into wide (id, v, n) values (1, cast(0x610062 as varchar), 'a')");
    Run("insert into wide (id, v, n) values (2, cast(0x00 as varchar), 'b')");
    ASSERT_EQ(Stored("select hex(v) from wide order by id"), (std::vector<std::string>{"610062", "00"}));
    Connection.reset();

    const std::string texts[] = {std::string("a\0b", 3), std::string(1, '\0')};
    for (const bool calculated : {false, true}) {
        SCOPED_TRACE(calculated ? "beside a calculated field" : "fields as the columns");
        TDsConnection connection(nullptr);
        TDsQuery query(nullptr);
        PointAtServer(connection);
        query.SetConnection(&connection);
        query.GetSQL()->SetText("select id, v, n from wide order by id");
        if (calculated) {
            TFieldDefs& defs = *query.GetFieldDefs();
            defs.Update();
            for (int i = 0; i < defs.GetCount(); ++i) defs.GetItem(i)->CreateField(&query);
            auto* twice = new TIntegerField(&query);
            twice->SetFieldName("twice");
            twice->SetFieldKind(fkCalculated);
            twice->SetDataSet(&query);
            query.OnCalcFields = [&query, twice](TDataSet*) {
                twice->SetAsInteger(2 * query.FieldByName("id")->GetAsInteger());
            };
        }
        query.Open();
        for (const std::string& text : texts) {
            SCOPED_TRACE(query.FieldByName("id")->GetAsInteger());
            ASSERT_FALSE(query.GetEof());
            EXPECT_EQ(query.FieldByName("v")->GetAsString(), text);
            query.Edit();
            query.FieldByName("n")->SetAsString(calculated ? "y" : "z");
            query.Post();
            EXPECT_EQ(query.FieldByName("v")->GetAsString(), text);
            query.Next();
        }
        query.Close();
        EXPECT_EQ(Stored("select hex(v) || ':' || n from wide order by id"),
                  (std::vector<std::string>{calculated ? "610062:y" : "610062:z", calculated ? "00:y" : "00:z"}));
    }
}

}  // namespace
