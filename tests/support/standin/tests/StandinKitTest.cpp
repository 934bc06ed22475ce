/*
 * Checks the kit's text helpers by direct calls, mostly over tables of cases, and its Database by
 * running SQL against a file on disk. The tests that need a file share a fixture that supplies a
 * path in the temporary directory and deletes the file before and after each test. Each of them
 * opens its own Database on that path, so it starts without tables and creates what it needs.
 * Results come back as an Outcome holding rows, column descriptions and change counts, while
 * failures arrive as SqlError.
 */
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "StandinKit.h"

using namespace standin;

namespace {

// The process id in the name keeps test processes that run at the same time apart. Tests within
// one process reuse the same path, one after another.
class KitFile : public ::testing::Test {
protected:
    void SetUp() override {
        path = std::filesystem::temp_directory_path() /
               ("quorvia-standin-kit-" + std::to_string(getpid()) + ".db");
        // Clears what an interrupted run with the same process id may have left; a file that does
        // not exist is no error.
        std::filesystem::remove(path);
    }
    // Runs after the test body has returned, when its local Database objects are already
    // destroyed.
    void TearDown() override { std::filesystem::remove(path); }
    std::filesystem::path path;
};

}  // namespace

// A length or scale of -1 means none was given, which is also the answer for max and for a number
// too large for an int. In the AUTOINCREMENT row the name ends at PRIMARY, yet identity is still
// found in the words behind it.
TEST(StandinKit, ParsesDeclaredTypes) {
    struct Case {
        const char* text;
        const char* name;
        int length, scale;
        bool identity;
    } cases[] = {
        {"char(5)", "CHAR", 5, -1, false},
        {"  numeric ( 10 , 2 )", "NUMERIC", 10, 2, false},
        {"int identity", "INT", -1, -1, true},
        {"INTEGER PRIMARY KEY AUTOINCREMENT", "INTEGER", -1, -1, true},
        {"varchar(max)", "VARCHAR", -1, -1, false},
        {"double precision", "DOUBLE PRECISION", -1, -1, false},
        {"", "", -1, -1, false},
        {"char(99999999999)", "CHAR", -1, -1, false},
    };
    for (const Case& c : cases) {
        const DeclaredType t = ParseDeclaredType(c.text);
        EXPECT_EQ(t.name, c.name) << c.text;
        EXPECT_EQ(t.length, c.length) << c.text;
        EXPECT_EQ(t.scale, c.scale) << c.text;
        EXPECT_EQ(t.identity, c.identity) << c.text;
    }
}

// The two "a/_b" rows show that an escaped underscore matches only itself. "%a%b" fails on "ba"
// because no b follows the a, and "abc" fails on "abcd" because no "%" can absorb the d.
TEST(StandinKit, LikeMatchesWildcardsAndEscapes) {
    struct Case {
        const char* pattern;
        const char* text;
        char escape;
        bool match;
    } cases[] = {
        {"%", "", 0, true},          {"T%", "teacher", 0, true},   {"T%", "student", 0, false},
        {"s_ud%t", "Student", 0, true}, {"a/_b", "a_b", '/', true}, {"a/_b", "axb", '/', false},
        {"%a%b%", "xxaxxbxx", 0, true}, {"%a%b", "ba", 0, false},    {"abc", "abcd", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LikeMatch(c.pattern, c.text, c.escape), c.match) << c.pattern << " " << c.text;
}

TEST_F(KitFile, RowsPersistAndTransactionsCommitOrRollBack) {
    {
        // Lives only in this block, so it is gone before the second Database opens the file and
        // what that one reads must come from disk.
        Database db;
        db.Open(path.string());
        db.ExecuteAll("create table t (id integer primary key, name char(5), price money)");
        db.Begin();
        db.Execute("insert into t (name, price) values (?, ?)", {Value::Str("ab"), Value::Real(1.5)});
        db.Commit();
        // The second transaction deletes the row and is rolled back, so the single row expected
        // below proves both the commit and the rollback.
        db.Begin();
        EXPECT_TRUE(db.InTransaction());
        db.Execute("delete from t");
        db.Rollback();
        EXPECT_FALSE(db.InTransaction());
    }
    Database db;
    db.Open(path.string());
    // The last column is an expression: it has no declared type, so its kind can only be known
    // from the integer that came back.
    const Outcome o = db.Execute("select id, name, price, 1 + 1 as two from t");
    ASSERT_TRUE(o.hasColumns);
    ASSERT_EQ(o.rows.rows.size(), 1u);
    EXPECT_EQ(o.rows.rows[0][1].AsText(), "ab");
    EXPECT_EQ(o.rows.columns[1].type.name, "CHAR");
    EXPECT_EQ(o.rows.columns[1].type.length, 5);
    EXPECT_EQ(o.rows.columns[2].table, "t");
    // An expression has an empty declared type, while the columns of t keep theirs: char(5) comes
    // back as CHAR with length 5.
    EXPECT_EQ(o.rows.columns[3].declared, "");
    EXPECT_EQ(o.rows.columns[3].storage, Value::Integer);
}

// Shows the loop a caller runs over a batch: skip separators, execute one statement, then advance
// by what it used.
TEST_F(KitFile, WalksABatchAndCountsChangedRows) {
    Database db;
    db.Open(path.string());
    db.ExecuteAll("create table t (a int); insert into t values (1); insert into t values (2)");
    const std::string batch = "update t set a = a + 1; -- note\n select a from t order by a";
    // ExecuteOne reports used relative to the piece it was given, so the next position is at +
    // used and not used alone.
    size_t at = SkipSeparators(batch), used = 0;
    Outcome first = db.ExecuteOne(std::string_view(batch).substr(at), used);
    EXPECT_TRUE(first.changedRows);
    EXPECT_EQ(first.changes, 2);
    // Steps over whatever separates the statements, here a comment and the line end, to land on
    // the select.
    at = SkipSeparators(batch, at + used);
    Outcome second = db.ExecuteOne(std::string_view(batch).substr(at), used);
    ASSERT_EQ(second.rows.rows.size(), 2u);
    // The update turned 1 and 2 into 2 and 3, so the second row in order is 3.
    EXPECT_EQ(second.rows.rows[1][0].AsInt(), 3);
    // Nothing is left after the last statement, which is how a caller knows the batch is done.
    EXPECT_EQ(SkipSeparators(batch, at + used), batch.size());
}

TEST_F(KitFile, AnswersCatalogueQuestionsFromTheSchema) {
    Database db;
    db.Open(path.string());
    db.ExecuteAll(
        "create table parent (id integer primary key, code varchar(10) unique);"
        "create table child (pid int references parent(id) on delete cascade, n int identity);"
        "create view v as select * from child");
    // The view is listed along with the two tables.
    ASSERT_EQ(db.Tables().size(), 3u);
    EXPECT_EQ(db.Tables("v").at(0).type, "VIEW");
    const auto cols = db.Columns("parent");
    ASSERT_EQ(cols.size(), 2u);
    // No identity word is declared here; SQLite numbers an integer primary key by itself, and the
    // kit reports that as identity.
    EXPECT_TRUE(cols[0].identity);
    EXPECT_EQ(cols[1].type.length, 10);
    // Here the flag comes from the word identity in the column's declaration.
    EXPECT_TRUE(db.Columns("child")[1].identity);
    EXPECT_EQ(db.PrimaryKey("parent"), std::vector<std::string>{"id"});
    const auto fks = db.ForeignKeys("child");
    ASSERT_EQ(fks.size(), 1u);
    EXPECT_EQ(fks[0].refTable, "parent");
    EXPECT_EQ(fks[0].refColumn, "id");
    EXPECT_EQ(fks[0].onDelete, "CASCADE");
    const auto idx = db.Indexes("parent");
    // Only the unique column has an index, since SQLite keeps an integer primary key as the row's
    // own id and builds none for it.
    ASSERT_EQ(idx.size(), 1u);
    EXPECT_TRUE(idx[0].unique);
    EXPECT_EQ(idx[0].column, "code");
}

TEST_F(KitFile, MapsFailuresToVendorCodes) {
    Database db;
    db.Open(path.string());
    db.ExecuteAll("create table t (a int primary key)");
    db.Execute("insert into t values (1)");
    // Both the SQLite code and the message fragment must fit: 19 is SQLite's constraint failure
    // and 1 its general error. 50000 is the fallback when no rule fits.
    const ErrorMap map{{{19, "UNIQUE", 2601}, {1, "no such table", 208}}, 50000};
    try {
        db.Execute("insert into t values (1)");
        // Reached only if the insert went through; FAIL returns from the test and does not throw,
        // so the handler below is not involved.
        FAIL() << "duplicate key accepted";
    } catch (const SqlError& e) {
        EXPECT_EQ(map.Map(e), 2601);
    }
    try {
        db.Execute("select * from missing");
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_EQ(map.Map(e), 208);
    }
    // The code fits the second rule but the message lacks "no such table", so the fallback is
    // returned.
    EXPECT_EQ(map.Map(1, 1, "near \"x\": syntax error"), 50000);
}

// The callback gets the name without its @ sign. A name it has no value for is bound as NULL and
// raises no error, so @missing reads as null while @a + 1 gives 42.
TEST_F(KitFile, BindsNamedPlaceholders) {
    Database db;
    db.Open(path.string());
    size_t used = 0;
    const Outcome o = db.ExecuteOne("select @a + 1, @missing", used, {},
                                    [](std::string_view name) -> std::optional<Value> {
                                        if (name == "a") return Value::Int(41);
                                        return std::nullopt;
                                    });
    EXPECT_EQ(o.rows.rows.at(0)[0].AsInt(), 42);
    EXPECT_TRUE(o.rows.rows.at(0)[1].IsNull());
}

TEST(StandinKit, RoutesVendorStatementsFromABoundedList) {
    struct Ctx {
        long textsize = 0;
    } ctx;
    VendorSql<Ctx> router;
    // At most ten digits are accepted, just enough for 2147483647, which bounds what stol has to
    // convert.
    router.Add(R"(set\s+textsize\s+(\d{1,10}))", [](const std::cmatch& m, Ctx& c) {
        c.textsize = std::stol(m[1].str());
        return true;
    });
    size_t used = 0;
    // Upper-case text against a lower-case pattern: matching ignores case.
    const std::string text = "SET TEXTSIZE 2147483647 set quoted_identifier on";
    ASSERT_TRUE(router.Try(text, ctx, used));
    EXPECT_EQ(ctx.textsize, 2147483647);
    // Only the matched statement is used up; the blank and the next statement stay for the caller.
    EXPECT_EQ(text.substr(used), " set quoted_identifier on");
    // The pattern must match where the text begins, so a mention inside a later comment does not
    // count.
    EXPECT_FALSE(router.Try("select 1 -- set textsize 5", ctx, used));
}

TEST(StandinKit, ReadsDateTextsAndCountsDays) {
    const auto full = ParseDateTime("2008-09-01 13:45:07.123");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->day, 1);
    EXPECT_EQ(full->millisecond, 123);
    EXPECT_EQ(FormatDateTime(*full), "2008-09-01 13:45:07.123");
    // The fraction is read to the nanosecond.
    for (const auto& [text, ns] : {std::pair{"2008-09-01 13:45:07.5", 500000000},
                                   std::pair{"2008-09-01 13:45:07.123456", 123456000},
                                   std::pair{"2008-09-01 13:45:07.1234567891", 123456789}}) {
        const auto value = ParseDateTime(text);
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(value->nanosecond, ns) << text;
        EXPECT_EQ(value->millisecond, ns / 1000000) << text;
    }
    const auto timeOnly = ParseDateTime("13:45");
    ASSERT_TRUE(timeOnly);
    EXPECT_EQ(timeOnly->year, 1900);
    // The form without dashes, with a colon in front of the milliseconds, must name the same
    // moment as the first text.
    const auto compact = ParseDateTime("20080901 13:45:07:123");
    ASSERT_TRUE(compact);
    EXPECT_EQ(FormatDateTime(*compact), "2008-09-01 13:45:07.123");
    // The dashes mark this as a full date, so month 13 makes the whole text fail.
    EXPECT_FALSE(ParseDateTime("2008-13-01"));
    EXPECT_FALSE(ParseDateTime("hello"));
    EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
    // 70 years of 365 days are 25550, plus 17 leap days from 1904 to 1968.
    EXPECT_EQ(DaysFromCivil(1900, 1, 1), -25567);
    int y, m, d;
    // A leap day is the last day of the March-based year used in the conversion, so it tests the
    // edge of both directions.
    CivilFromDays(DaysFromCivil(2008, 2, 29), y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20080229);
}

// A column of a date-time collation compares the moments its texts name,
// to its tick: "=" finds a moment however it was written, a key refuses it
// twice, and a text that names no moment sorts after every moment.
TEST_F(KitFile, DateTimeCollationsCompareMoments) {
    struct Case {
        const char* collation;
        const char* stored;
        const char* given;
        int order;  // of stored against given: -1, 0, 1
    } cases[] = {
        {DateTimeCollation, "2001-02-03 00:00:00", "20010203 00:00:00:000", 0},
        {DateTimeCollation, "2001-02-03", "2001-02-03T00:00", 0},
        {DateTimeCollation, "2001-02-03 10:20:30.123", "20010203 10:20:30:124", 0},
        {DateTimeCollation, "2001-02-03 10:20:30.123", "2001-02-03 10:20:30.127", -1},
        {DateTimeCollation, "1899-12-31 23:59:59.999", "1900-01-01", 0},
        {DateTimeCollation, "9999-12-31 23:59:59.997", "99991231 23:59:59:996", 0},
        {DateTimeCollation, "1753-01-01 00:00:00.003", "1753-01-01", 1},
        {DateTimeCollation, "2001-02-10", "2001-02-09 23:59:59", 1},
        {DateTimeCollation, "not a date", "9999-12-31", 1},
        {DateTimeCollation, "abc", "abd", -1},
        {TimestampCollation, "2020-01-01 10:00:00.5", "2020-01-01 10:00:00.500", 0},
        {TimestampCollation, "2020-01-01 10:00:00.123456", "2020-01-01 10:00:00.123456000", 0},
        {TimestampCollation, "2020-01-01 10:00:00.123456", "2020-01-01 10:00:00.123", 1},
        {TimestampCollation, "2020-01-01 10:00:00.000000001", "2020-01-01 10:00:00", 1},
        {TimestampCollation, "9999-12-31 23:59:59.999999999", "0001-01-01", 1},
        {TimestampCollation, "0001-01-01 00:00:00", "9999-12-31 23:59:59.999999999", -1},
        {DateTimeCollation, "2020-01-01 23:59:59.999", "2020-01-02", 0},
        {SmallDateTimeCollation, "2001-02-03 10:20:30", "20010203 10:20:00:000", 0},
        {SmallDateTimeCollation, "2001-02-03 10:20:59", "2001-02-03 10:21", -1},
    };
    Database db;
    db.Open(path.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.collation) + " " + c.stored + " " + c.given);
        // The table is built anew for each case, since the collation belongs to the column and its
        // key.
        db.ExecuteAll(std::string("DROP TABLE IF EXISTS t; CREATE TABLE t (k DATETIME COLLATE ") + c.collation +
                      " PRIMARY KEY)");
        db.Execute("INSERT INTO t VALUES (?)", {Value::Str(c.stored)});
        // The table holds one row, so each count is 0 or 1 and exactly one of the three operators
        // may find it.
        const auto count = [&](const char* op) {
            return db.Execute(std::string("SELECT COUNT(*) FROM t WHERE k ") + op + " ?", {Value::Str(c.given)})
                .rows.rows.at(0)
                .at(0)
                .AsInt();
        };
        EXPECT_EQ(count("="), c.order == 0 ? 1 : 0);
        EXPECT_EQ(count("<"), c.order < 0 ? 1 : 0);
        EXPECT_EQ(count(">"), c.order > 0 ? 1 : 0);
        if (c.order == 0) {
            // The key uses the column's collation too, so an equal moment in another spelling is a
            // duplicate.
            EXPECT_THROW(db.Execute("INSERT INTO t VALUES (?)", {Value::Str(c.given)}), SqlError);
        }
    }
    db.Close();
    // Reopened, the file's rows are still the texts that stored them.
    db.Open(path.string());
    // The table left over is that of the last case, so this text must follow the last row of the
    // list. Its 59 seconds survive although the collation ignores them.
    EXPECT_EQ(db.Execute("SELECT k FROM t").rows.rows.at(0).at(0).AsText(), "2001-02-03 10:20:59");
}

// A column declared to keep wide numbers as their texts keeps every digit
// of each, written one way however it was given, and compares them as
// numbers: neighbours one unit apart in the 38th digit are two keys, and
// "1.50" finds 1.5.
TEST_F(KitFile, WideNumbersKeepEveryDigit) {
    Database db;
    db.Open(path.string());
    db.ExecuteAll(std::string("CREATE TABLE t (k NUMERIC ") + ExactNumberStorage + "(38,2) COLLATE " +
                  NumberCollation + " PRIMARY KEY, n TEXT)");
    // The storage word is for SQLite alone and must not show up in the type's name.
    EXPECT_EQ(ParseDeclaredType(std::string("NUMERIC ") + ExactNumberStorage + "(38,2)").name, "NUMERIC");
    // Given is bound as a string, a real or an integer; Stored is the one spelling it must come
    // back in. Trailing zeros go, so "-0.50" becomes "-0.5", and 1e30 is written out in full.
    const struct {
        Value Given;
        const char* Stored;
    } cases[] = {
        {Value::Str("123456789012345678901234567890123456.01"), "123456789012345678901234567890123456.01"},
        {Value::Str("123456789012345678901234567890123456.02"), "123456789012345678901234567890123456.02"},
        {Value::Str("-0.50"), "-0.5"},
        {Value::Real(1e30), "1000000000000000000000000000000"},
        {Value::Real(0.1), "0.1"},
        {Value::Int(9223372036854775807), "9223372036854775807"},
        {Value::Str("18446744073709551615"), "18446744073709551615"},
    };
    int64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        // The running number goes into n and names the row in the checks below: the first case is
        // 1, the "-0.50" row 3.
        db.Execute("INSERT INTO t VALUES (?, ?)", {c.Given, Value::Int(++id)});
        EXPECT_EQ(db.Execute("SELECT k FROM t WHERE n = ?", {Value::Int(id)}).rows.rows.at(0).at(0).AsText(), c.Stored);
        // The same value must find its own row and no other. The first two cases differ only in
        // the last digit, which a double could not tell apart.
        EXPECT_EQ(db.Execute("SELECT COUNT(*) FROM t WHERE k = ?", {c.Given}).rows.rows.at(0).at(0).AsInt(), 1);
    }
    // A spelling without the leading zero still finds the row stored as "-0.5".
    EXPECT_EQ(db.Execute("SELECT n FROM t WHERE k = '-.5'").rows.rows.at(0).at(0).AsText(), "3");
    // Numeric order from -0.5 up to the two numbers of 36 whole digits. Compared as text, the row
    // of 1e30 would come before 9223372036854775807.
    EXPECT_EQ(db.Execute("SELECT group_concat(n, ',') FROM (SELECT n FROM t ORDER BY k)").rows.rows.at(0).at(0).AsText(),
              "3,5,6,7,4,1,2");
    // Equals the 1e30 stored by the fourth case, so the primary key refuses it despite the
    // different spelling.
    EXPECT_THROW(db.Execute("INSERT INTO t VALUES ('1.0e30', 'x')"), SqlError);
}
