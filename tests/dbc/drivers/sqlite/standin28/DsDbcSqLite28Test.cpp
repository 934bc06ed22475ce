// The SQLite driver over the 2.8 library, here our own (tests/support/
// sqlite28), which keeps its data in a SQLite 3 file: connecting through
// both protocols that choose it, statements, column types, the catalogue,
// transactions and errors, and the plain driver's calls of the library.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/sqlite/DsPlainSqLiteDriver.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"
#include "dbc/mysql/LogCapture.h"
#include "rtl/DateUtils.h"

namespace {

// Adds to the file fixture a way to connect through the 2.8 protocols. The inherited Connect still
// opens the same file through "sqlite-3", which lets a test compare both views of it.
class SqLite28Test : public SqLiteFileTest {
protected:
    void SetUp() override {
        // Read when the 2.8 library loads, at the first connection.
        setenv("QUORVIA_SQLITE28_LIBRARY", QV_SQLITE28_STANDIN, 1);
        // The base registers the driver, so the library's path is put in the environment ahead of
        // it.
        SqLiteFileTest::SetUp();
    }
    IDsConnectionPtr& Connect28(const std::string& Protocol = "sqlite-2.8") {
        Connection = DriverManager()->GetConnection(Url(Protocol));
        return Connection;
    }
    // The values of one column of every row, as text.
    static std::vector<std::string> Column(const IDsResultSetPtr& Rows, const std::string& Name) {
        std::vector<std::string> result;
        // Rewinding first lets a caller read several columns from one result set, as the catalogue
        // test does with the columns of people.
        Rows->BeforeFirst();
        while (Rows->Next()) {
            const std::string value = Rows->GetStringByName(Name);
            // WasNull speaks of the last value read, which is why the value is fetched before it
            // is asked.
            result.push_back(Rows->WasNull() ? "<null>" : value);
        }
        return result;
    }
};

using Texts = std::vector<std::string>;

// Rows written through one protocol are read back through another: row 1 by "sqlite", row 2 by
// "sqlite-2.8" with a host, both then read by "sqlite-3", which adds row 3 for 2.8 to read.
TEST_F(SqLite28Test, BothProtocolsReachTheLibraryAndTheRowsStayInTheFile) {
    TLogCapture log;
    Connect28("sqlite");
    Run("CREATE TABLE t (a INTEGER, b VARCHAR(10))");
    Run("INSERT INTO t VALUES (1, 'um')");
    Connection->Close();
    ASSERT_GE(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].Category, lcConnect);
    // The connection was asked for as "sqlite", but the log names the protocol it resolves to.
    EXPECT_EQ(log.Entries()[0].Protocol, "sqlite-2.8");
    EXPECT_EQ(log.Entries()[0].Message, "CONNECT TO \"" + File + "\" AS USER \"\"");

    // A host and port are ignored; the rows are in the file for every
    // generation of the library.
    IDsConnectionPtr again = DriverManager()->GetConnection("qdbc:sqlite-2.8://host:4321/" + File);
    again->CreateStatement()->ExecuteUpdate("INSERT INTO t VALUES (2, 'dois')");
    again->Close();
    Connection = DriverManager()->GetConnection(Url("sqlite-3"));
    // Each row gives a || b, so (1, 'um') and (2, 'dois') join to "1um,2dois".
    EXPECT_EQ(Scalar("SELECT group_concat(a || b, ',') FROM t"), "1um,2dois");
    Run("INSERT INTO t VALUES (3, 'três')");
    Connect28();
    EXPECT_EQ(Scalar("SELECT b FROM t WHERE a = 3"), "três");
}

TEST_F(SqLite28Test, AFileThatCannotBeOpenedIsRefusedWithTheLibrarysMessage) {
    // The two files fail for different reasons: the first lies in a folder that does not exist,
    // the second exists but holds 4096 letters that are no database. Both must end in the same
    // code and message.
    const std::string missing = (Folder / "missing" / "x.db").string();
    const std::string garbage = (Folder / "garbage.db").string();
    std::ofstream(garbage) << std::string(4096, 'x');
    for (const std::string& file : {missing, garbage}) {
        try {
            DriverManager()->GetConnection("qdbc:sqlite-2.8:" + file);
            // Reached only when the connection opens after all, which fails the test and names the
            // file.
            ADD_FAILURE() << file;
        } catch (const EDsSQLException& e) {
            EXPECT_EQ(e.GetErrorCode(), 1);
            EXPECT_EQ(std::string(e.what()), "SQL Error: unable to open database: " + file);
        }
    }
}

TEST_F(SqLite28Test, StatementsRunQueryAndCountTheirRows) {
    Connect28();
    Run("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL)");
    IDsStatementPtr statement = Connection->CreateStatement();
    EXPECT_EQ(statement->ExecuteUpdate("INSERT INTO people (name) VALUES ('a')"), 1);
    // The SELECT reads the one row there is, 'a', and inserts 'ab', so the count is 1 and the
    // table now has two rows.
    EXPECT_EQ(statement->ExecuteUpdate("INSERT INTO people (name) SELECT name || 'b' FROM people"), 1);
    // Execute answers false when the statement gives no result set; the count is then fetched
    // separately. Both rows change, to "a!" and "ab!".
    EXPECT_FALSE(statement->Execute("UPDATE people SET name = name || '!'"));
    EXPECT_EQ(statement->GetUpdateCount(), 2);

    EXPECT_TRUE(statement->Execute("SELECT id, name FROM people ORDER BY id"));
    IDsResultSetPtr rows = statement->GetResultSet();
    ASSERT_TRUE(rows);
    EXPECT_EQ(Column(rows, "name"), (Texts{"a!", "ab!"}));

    // An empty result still names its columns.
    rows = statement->ExecuteQuery("SELECT id, name FROM people WHERE id = 99");
    EXPECT_EQ(rows->GetMetadata()->GetColumnCount(), 2);
    EXPECT_EQ(rows->GetMetadata()->GetColumnLabel(2), "name");
    EXPECT_FALSE(rows->Next());

    // The table holds two rows here, so the single row returned comes from the limit and not from
    // the data.
    statement->SetMaxRows(1);
    EXPECT_EQ(Column(statement->ExecuteQuery("SELECT id FROM people"), "id").size(), 1u);

    // Parameters go as escaped literals.
    IDsPreparedStatementPtr insert =
        Connection->PrepareStatement("INSERT INTO people (name) VALUES (?)");
    // The quote in the value would end the literal if it went in unescaped, and the rest would run
    // as SQL. Finding the row again by the same text proves that the value was stored whole and
    // that the table still exists.
    insert->SetString(1, "O'Hara'); DROP TABLE people; --");
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);
    IDsPreparedStatementPtr query = Connection->PrepareStatement("SELECT id FROM people WHERE name = ?");
    query->SetString(1, "O'Hara'); DROP TABLE people; --");
    rows = query->ExecuteQueryPrepared();
    ASSERT_TRUE(rows->Next());
    // The two earlier inserts took ids 1 and 2, so this row has 3.
    EXPECT_EQ(rows->GetInt(1), 3);
}

TEST_F(SqLite28Test, ColumnsReadByTheirDeclaredTypesAndExpressionsByTheirValues) {
    Connect28();
    Run("CREATE TABLE v (id INTEGER, name VARCHAR(20), score NUMERIC(10,2), born DATE, wake TIME,"
        " seen DATETIME, active BOOLEAN, photo BLOB, note TEXT)");
    IDsPreparedStatementPtr insert =
        Connection->PrepareStatement("INSERT INTO v VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The length is given because the text holds a zero byte, at which a plain C string would stop
    // after "a". The percent sign and the quote are there to test the escaping of binary data.
    const std::string bytes("a\0%'b", 5);
    insert->SetInt(1, 7);
    insert->SetString(2, "Ana");
    insert->SetDouble(3, 12.5);
    insert->SetDate(4, EncodeDate(2001, 2, 3));
    insert->SetTime(5, EncodeTime(4, 5, 6, 0));
    // A timestamp is the sum of a date, the whole days, and a time, the fraction of a day.
    insert->SetTimestamp(6, EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0));
    insert->SetBoolean(7, true);
    insert->SetBlob(8, stBinaryStream, std::make_shared<TDsAbstractBlob>(bytes.data(), 5));
    insert->SetNull(9, stAsciiStream);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);

    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(
        "SELECT id, name, score, born, wake, seen, active, photo, note, 1 + 1, 'a' || 'b' FROM v");
    IDsResultSetMetadataPtr columns = rows->GetMetadata();
    // The library names an expression's type by its value: NUMERIC or TEXT.
    const TDsSQLType expected[] = {stInteger, stString,  stBigDecimal,   stDate,
                                   stTime,    stTimestamp, stBoolean,    stBinaryStream,
                                   stAsciiStream, stBigDecimal, stAsciiStream};
    ASSERT_EQ(columns->GetColumnCount(), 11);
    // Metadata columns count from 1 and the array from 0. The types are checked before the first
    // Next, so they must be known without the caller having moved to a row.
    for (int32_t i = 1; i <= 11; ++i) EXPECT_EQ(columns->GetColumnType(i), expected[i - 1]) << i;
    // The precision and scale come from the declarations: 20 from VARCHAR(20) and 2 from
    // NUMERIC(10,2).
    EXPECT_EQ(columns->GetPrecision(2), 20);
    EXPECT_EQ(columns->GetScale(3), 2);

    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 7);
    EXPECT_EQ(rows->GetString(2), "Ana");
    EXPECT_DOUBLE_EQ(rows->GetDouble(3), 12.5);
    EXPECT_EQ(rows->GetDate(4), EncodeDate(2001, 2, 3));
    // A time is a fraction of a day in floating point, so it is compared within a tolerance, while
    // the whole-day date above is compared exactly.
    EXPECT_NEAR(rows->GetTime(5), EncodeTime(4, 5, 6, 0), 1e-9);
    EXPECT_NEAR(rows->GetTimestamp(6), EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0), 1e-9);
    EXPECT_TRUE(rows->GetBoolean(7));
    // All five bytes must return, the zero byte and what follows it included.
    EXPECT_EQ(rows->GetBlob(8)->GetString(), bytes);
    EXPECT_TRUE(rows->IsNull(9));
    EXPECT_EQ(rows->GetInt(10), 2);
    EXPECT_EQ(rows->GetString(11), "ab");
    EXPECT_FALSE(rows->Next());
}

// The day the date-time scale counts from, 1899-12-30, reads as 0 and no
// null, forward and from the cached rows, where it read as null; a day the
// calendar lacks still reads as null.
TEST_F(SqLite28Test, TheDayTheScaleCountsFromIsADateNotNull) {
    Connect28();
    Run("CREATE TABLE d (id INTEGER, born DATE, seen DATETIME)");
    Run("INSERT INTO d VALUES (1, '1899-12-30', '1899-12-30 00:00:00')");
    Run("INSERT INTO d VALUES (2, '2001-02-30', '2001-02-30 00:00:00')");
    // Both result set types are run because rows read forward and rows read from the cache take
    // different paths to their values.
    for (const TDsResultSetType type : {rtForwardOnly, rtScrollInsensitive}) {
        SCOPED_TRACE(type == rtForwardOnly ? "forward only" : "cached rows");
        IDsStatementPtr statement = Connection->CreateStatement();
        statement->SetResultSetType(type);
        IDsResultSetPtr rows = statement->ExecuteQuery("SELECT born, seen FROM d ORDER BY id");
        // The loop's values follow the rows: row 1 holds the real date and must not be null, row 2
        // holds 30 February and must be. Both read as 0, so only IsNull and WasNull tell them
        // apart.
        for (const bool null : {false, true}) {
            ASSERT_TRUE(rows->Next());
            EXPECT_EQ(rows->IsNull(1), null);
            EXPECT_EQ(rows->GetDate(1), 0);
            EXPECT_EQ(rows->WasNull(), null);
            EXPECT_EQ(rows->IsNull(2), null);
            EXPECT_EQ(rows->GetTimestamp(2), 0);
            EXPECT_EQ(rows->WasNull(), null);
        }
        EXPECT_FALSE(rows->Next());
    }
}

// The 2.8 library, too, keeps texts of any length in a VARCHAR(4) or
// CHAR(2) column: the forward reader and the cache read them whole, the
// cache also the rows it read before a longer one came.
TEST_F(SqLite28Test, TextsLongerThanTheirColumnsReadWhole) {
    Connect28();
    Run("CREATE TABLE l (id INTEGER, t VARCHAR(4), c CHAR(2))");
    std::string emoji;
    // Forty characters of four bytes each make 160 bytes, so a length counted in characters and
    // one counted in bytes differ.
    for (int i = 0; i < 40; ++i) emoji += "😀";
    // The order matters: the texts grow from 100 to 160 to 300000 bytes and then drop to 2. A
    // cache that widens its rows must keep the earlier ones intact, and the short last text must
    // carry nothing over from the long one.
    const std::vector<std::pair<std::string, std::string>> values = {
        {std::string(100, 'a'), "xy"}, {emoji, "😀é😀é"}, {std::string(300000, 'q'), "c"}, {"ab", ""}};
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO l VALUES (?, ?, ?)");
    for (size_t i = 0; i < values.size(); ++i) {
        insert->SetInt(1, static_cast<int32_t>(i) + 1);
        insert->SetString(2, values[i].first);
        insert->SetString(3, values[i].second);
        EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);
    }
    for (const TDsResultSetType type : {rtForwardOnly, rtScrollInsensitive}) {
        SCOPED_TRACE(type == rtForwardOnly ? "forward" : "cached");
        IDsStatementPtr statement = Connection->CreateStatement();
        statement->SetResultSetType(type);
        IDsResultSetPtr rows = statement->ExecuteQuery("SELECT id, t, c FROM l ORDER BY id");
        for (const auto& [t, c] : values) {
            ASSERT_TRUE(rows->Next());
            // Compared with == inside EXPECT_TRUE so that a failure prints the length and not
            // 300000 letters.
            EXPECT_TRUE(rows->GetString(2) == t) << rows->GetString(2).size();
            EXPECT_EQ(rows->GetString(3), c);
        }
        EXPECT_FALSE(rows->Next());
        // Only the cached rows can be revisited; the forward reader is finished here.
        if (type == rtForwardOnly) continue;
        // Goes back to row 1 after the longest text has been read, which checks the rows cached
        // before it. Rows count from 1, hence row - 1 into the values.
        for (int32_t row = 1; row <= static_cast<int32_t>(values.size()); ++row) {
            ASSERT_TRUE(rows->MoveAbsolute(row));
            EXPECT_TRUE(rows->GetString(2) == values[static_cast<size_t>(row - 1)].first) << row;
        }
    }
}

TEST_F(SqLite28Test, TheCatalogueComesFromTheFile) {
    Connect28();
    Run("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL,"
        " age INT DEFAULT 5, city TEXT DEFAULT 'Recife')");
    Run("CREATE TABLE pairs (a INT, b INTEGER, PRIMARY KEY (b, a))");
    Run("CREATE VIEW adults AS SELECT * FROM people WHERE age >= 18");
    Run("CREATE UNIQUE INDEX people_name ON people (name, age)");
    IDsDatabaseMetadataPtr metadata = Connection->GetMetadata();

    // Empty patterns and an empty list of types ask for everything, so the view is listed with the
    // tables. Naming "VIEW" narrows it to adults.
    EXPECT_EQ(Column(metadata->GetTables("", "", "", {}), "TABLE_NAME"),
              (Texts{"people", "pairs", "adults"}));
    EXPECT_EQ(Column(metadata->GetTables("", "", "", {"VIEW"}), "TABLE_NAME"), (Texts{"adults"}));
    IDsResultSetPtr people = metadata->GetColumns("", "", "people", "");
    EXPECT_EQ(Column(people, "COLUMN_NAME"), (Texts{"id", "name", "age", "city"}));
    EXPECT_EQ(Column(people, "TYPE_NAME"), (Texts{"INTEGER", "VARCHAR", "INT", "TEXT"}));
    // Only the declared NOT NULL of name gives "0"; id is reported as nullable although it is the
    // primary key.
    EXPECT_EQ(Column(people, "NULLABLE"), (Texts{"1", "0", "1", "1"}));
    // A default comes back as a quoted literal even for a number: DEFAULT 5 reads as '5' with its
    // quotes, and a column without a default reads as null.
    EXPECT_EQ(Column(people, "COLUMN_DEF"), (Texts{"<null>", "<null>", "'5'", "'Recife'"}));
    // The key was declared as (b, a), but its columns come in the order of the table, a and then
    // b.
    EXPECT_EQ(Column(metadata->GetPrimaryKeys("", "", "pairs"), "COLUMN_NAME"), (Texts{"a", "b"}));
    EXPECT_EQ(Column(metadata->GetIndexInfo("", "", "people", true, false), "COLUMN_NAME"),
              (Texts{"name", "age"}));
}

TEST_F(SqLite28Test, AnIsolationLevelKeepsOneTransactionOpen) {
    Connect28();
    Run("CREATE TABLE t (a)");
    TLogCapture log;
    Connection->Commit();
    EXPECT_TRUE(log.Entries().empty()) << "no transaction without a level";

    // Setting a level begins the transaction at once, before any statement is run and while
    // auto-commit is still on.
    Connection->SetTransactionIsolation(tiReadCommitted);
    EXPECT_EQ(log.Messages(), (Texts{"BEGIN TRANSACTION"}));
    Connection->SetAutoCommit(false);
    Run("INSERT INTO t VALUES (1)");
    // The insert of 1 is undone, so the count is 0. The insert of 2 that follows is then
    // committed, which shows that work can go on after a rollback without setting the level again.
    Connection->Rollback();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t"), "0");
    Run("INSERT INTO t VALUES (2)");
    Connection->Commit();

    // Another connection sees the committed row, and only it.
    IDsConnectionPtr other = DriverManager()->GetConnection(Url("sqlite-2.8"));
    IDsResultSetPtr rows = other->CreateStatement()->ExecuteQuery("SELECT a FROM t");
    EXPECT_EQ(Column(rows, "a"), (Texts{"2"}));
    other.reset();

    log.Clear();
    // Dropping the level closes the transaction that was left open after the commit, by a
    // rollback, and the single message shows that no new one begins.
    Connection->SetTransactionIsolation(tiNone);
    EXPECT_EQ(log.Messages(), (Texts{"ROLLBACK TRANSACTION"}));
}

// Each case fails at a different stage, and the exception and the last log entry must agree on the
// code.
TEST_F(SqLite28Test, FailuresCarryTheLibrarysCodeAndLeaveTheConnectionUsable) {
    Connect28();
    Run("CREATE TABLE t (a INTEGER NOT NULL UNIQUE)");
    Run("INSERT INTO t VALUES (1)");
    TLogCapture log;
    // Query chooses between ExecuteQuery and ExecuteUpdate, and with it the path by which the
    // library reports the error. The last case compiles but fails when run: -9223372036854775807-1
    // is the smallest 64-bit integer, and its absolute value does not fit.
    const struct {
        const char* SQL;
        bool Query;
        int Code;
        const char* Message;
    } cases[] = {
        // Run by the library's exec, which tells its own message.
        {"INSERT INTO nowhere VALUES (1)", false, 1, "SQL Error: no such table: nowhere"},
        {"INSERT INTO t VALUES (1)", false, 19, "SQL Error: UNIQUE constraint failed: t.a"},
        // Compiled: the compiler's message.
        {"SELEC nothing", true, 1, "SQL Error: near \"SELEC\": syntax error"},
        // Failing while stepping: the code's text.
        {"SELECT abs(-9223372036854775807-1)", true, 1, "SQL Error: SQL logic error or missing database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SQL);
        // Cleared for each case, so that the last entry cannot be left over from the one before.
        log.Clear();
        try {
            if (c.Query) Connection->CreateStatement()->ExecuteQuery(c.SQL);
            else Connection->CreateStatement()->ExecuteUpdate(c.SQL);
            ADD_FAILURE();
        } catch (const EDsSQLException& e) {
            EXPECT_EQ(e.GetErrorCode(), c.Code);
            EXPECT_STREQ(e.what(), c.Message);
        }
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(log.Entries().back().Protocol, "sqlite-2.8");
        EXPECT_EQ(log.Entries().back().ErrorCode, c.Code);
    }
    // The table still holds only the 1 from the start, so inserting 2 succeeds and shows that the
    // four failures did no lasting harm.
    EXPECT_EQ(Connection->CreateStatement()->ExecuteUpdate("INSERT INTO t VALUES (2)"), 1);
    Connection->Close();
    EXPECT_TRUE(Connection->IsClosed());
}

// The plain driver's calls reach the library's entry points with their
// arguments and hand back what it gives.
class SqLite28PlainTest : public SqLite28Test {
protected:
    // Opens the file directly through the plain driver, with no Connection in play. Initialize
    // comes before Open, and the table is created through the new handle, so the tests start with
    // an empty t.
    void SetUp() override {
        SqLite28Test::SetUp();
        Plain = std::make_shared<TDsSQLite28PlainDriver>();
        Plain->Initialize();
        char* message = nullptr;
        Handle = Plain->Open(File.c_str(), 0, message);
        ASSERT_NE(Handle, nullptr);
        ASSERT_EQ(message, nullptr);
        Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(10), score REAL)");
    }
    void TearDown() override {
        // TearDown also runs when SetUp stops at a failed assertion, so the handle may still be
        // null. It is closed before the base deletes the folder.
        if (Handle) Plain->Close(Handle);
        SqLite28Test::TearDown();
    }
    // An assertion that fails here ends only this helper; the calling test goes on, marked as
    // failed.
    void Exec(const char* SQL) {
        char* message = nullptr;
        const int code = Plain->Execute(Handle, SQL, nullptr, nullptr, message);
        ASSERT_EQ(code, SQLiteResultOk) << (message ? message : "");
    }

    IDsSQLitePlainDriverPtr Plain;
    Psqlite Handle = nullptr;
};

TEST_F(SqLite28PlainTest, AVMStepsRowsAsValuesThenNamesAndTypes) {
    Exec("INSERT INTO t (name, score) VALUES ('a', 1.5); INSERT INTO t (name) VALUES ('b')");
    // Changes counts both inserts of the one Execute call, while LastStatementChanges counts just
    // the second.
    EXPECT_EQ(Plain->Changes(Handle), 2);
    EXPECT_EQ(Plain->LastStatementChanges(Handle), 1);
    EXPECT_EQ(Plain->LastInsertRowId(Handle), 2);

    const char* sql = "SELECT name, score, id * 2 FROM t WHERE id >= ? ORDER BY id; SELECT 1";
    const char* tail = nullptr;
    Psqlite_vm vm = nullptr;
    char* message = nullptr;
    ASSERT_EQ(Plain->Compile(Handle, sql, 0, tail, vm, message), SQLiteResultOk);
    // Compile takes the first statement only and points the tail just past its semicolon, so the
    // space before the second SELECT is still there.
    EXPECT_STREQ(tail, " SELECT 1");
    // The length 2 includes the closing zero of "1". Further down, -1 leaves the measuring to the
    // library.
    ASSERT_EQ(Plain->Bind(vm, 1, "1", 2, 1), SQLiteResultOk);
    EXPECT_EQ(Plain->Bind(vm, 2, "1", 2, 1), 25) << "no second parameter";

    int count = -1;
    TDsSQLiteTextArray values, names;
    ASSERT_EQ(Plain->Step(vm, count, values, names), SQLiteResultRow);
    ASSERT_EQ(count, 3);
    ASSERT_TRUE(values && names);
    EXPECT_STREQ(values[0], "a");
    EXPECT_STREQ(values[1], "1.5");
    EXPECT_STREQ(values[2], "2");
    // The array of values ends with a null pointer. A null can also be a NULL value, as in the
    // second row, so the count and not the null marks the end.
    EXPECT_EQ(values[3], nullptr);
    // With three columns the array holds six texts: the names at 0 to 2 and their types at 3 to 5.
    // The expression id * 2 has no declared type and is given as NUMERIC.
    const Texts heads{names[0], names[1], names[2], names[3], names[4], names[5]};
    EXPECT_EQ(heads, (Texts{"name", "score", "id * 2", "VARCHAR(10)", "REAL", "NUMERIC"}));
    EXPECT_EQ(names[6], nullptr);

    ASSERT_EQ(Plain->Step(vm, count, values, names), SQLiteResultRow);
    EXPECT_STREQ(values[0], "b");
    EXPECT_EQ(values[1], nullptr) << "NULL";
    ASSERT_EQ(Plain->Step(vm, count, values, names), SQLiteResultDone);
    // At the end there is no row, so the values are null, but the count still tells the three
    // columns.
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(count, 3);

    // Reset runs it again with another value bound.
    ASSERT_EQ(Plain->Reset(vm, message), SQLiteResultOk);
    ASSERT_EQ(Plain->Bind(vm, 1, "2", -1, 0), SQLiteResultOk);
    ASSERT_EQ(Plain->Step(vm, count, values, names), SQLiteResultRow);
    EXPECT_STREQ(values[0], "b");
    // The statement is finalized before vm is used again for the next Compile.
    EXPECT_EQ(Plain->Finalize(vm, message), SQLiteResultOk);
    EXPECT_EQ(message, nullptr);

    // A failed step leaves the arrays alone; finalize tells the code and
    // the message, which the caller frees.
    ASSERT_EQ(Plain->Compile(Handle, "SELECT abs(-9223372036854775807-1)", 0, tail, vm, message),
              SQLiteResultOk);
    // Both are set to known values, so the checks after the failed step cannot pass or fail on
    // what the earlier query left there.
    values.reset();
    count = -1;
    EXPECT_EQ(Plain->Step(vm, count, values, names), 1);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(values, nullptr);
    // Finalize repeats the code of the failed step and gives a more exact message than the step's
    // own code does.
    EXPECT_EQ(Plain->Finalize(vm, message), 1);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "integer overflow");
    Plain->FreeMem(message);
}

// The running state of the mean aggregate. It lives in memory that the library hands out through
// AggregateContext, where no constructor is run by this code, so Sum depends on that memory
// starting as zeros. The number of values is not kept here because AggregateCount supplies it.
struct TAverage {
    double Sum = 0;
};

TEST_F(SqLite28PlainTest, TablesFunctionsAndTheLibrarysOwnAnswers) {
    Exec("INSERT INTO t (name, score) VALUES ('a', 2); INSERT INTO t (name, score) VALUES ('b', 4)");
    char** table = nullptr;
    int rows = 0, columns = 0;
    char* message = nullptr;
    ASSERT_EQ(Plain->GetTable(Handle, "SELECT name, score FROM t ORDER BY id", table, rows, columns,
                              message),
              SQLiteResultOk);
    // The row count leaves out the headings, which fill the first cells of the table. Two columns
    // by two rows plus the headings make the six cells compared below.
    ASSERT_EQ(rows, 2);
    ASSERT_EQ(columns, 2);
    EXPECT_EQ((Texts{table[0], table[1], table[2], table[3], table[4], table[5]}),
              (Texts{"name", "score", "a", "2", "b", "4"}));
    Plain->FreeTable(table);
    EXPECT_EQ(Plain->GetTable(Handle, "SELECT * FROM nowhere", table, rows, columns, message), 1);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "no such table: nowhere");
    Plain->FreeMem(message);

    // The row callback of an exec gets the names, and their types once
    // they are asked for; a callback that answers non-zero aborts.
    struct TSeen {
        std::vector<Texts> Rows;
        Texts Heads;
        int StopAfter = 100;
    };
    // The lambda captures nothing, so that it converts to the plain function pointer the library
    // calls; its state arrives through the data pointer instead.
    auto collect = [](void* data, int count, char** values, char** heads) -> int {
        auto* seen = static_cast<TSeen*>(data);
        Texts row;
        for (int i = 0; i < count; ++i) row.push_back(values[i] ? values[i] : "<null>");
        seen->Rows.push_back(row);
        // The headings are passed with every row, so they are replaced each time and not piled up.
        seen->Heads.clear();
        for (int i = 0; i < 2 * count; ++i) seen->Heads.push_back(heads[i] ? heads[i] : "<none>");
        // Becomes 1, which stops the query, once StopAfter rows are in. The default of 100 is
        // never reached by the two rows here.
        return static_cast<int>(seen->Rows.size()) >= seen->StopAfter;
    };
    const char* twoRows = "SELECT name, score * 2 FROM t ORDER BY id";
    TSeen untyped;
    ASSERT_EQ(Plain->Execute(Handle, twoRows, collect, &untyped, message), SQLiteResultOk);
    EXPECT_EQ(untyped.Rows, (std::vector<Texts>{{"a", "4"}, {"b", "8"}}));
    EXPECT_EQ(untyped.Heads, (Texts{"name", "score * 2", "<none>", "<none>"}));
    // The setting belongs to the handle, so the same query on it now brings the types as well.
    Exec("PRAGMA show_datatypes = ON");
    TSeen typed;
    ASSERT_EQ(Plain->Execute(Handle, twoRows, collect, &typed, message), SQLiteResultOk);
    EXPECT_EQ(typed.Heads, (Texts{"name", "score * 2", "VARCHAR(10)", "NUMERIC"}));
    TSeen stopped;
    stopped.StopAfter = 1;
    EXPECT_EQ(Plain->Execute(Handle, twoRows, collect, &stopped, message), 4);
    // With StopAfter at 1 the first row is still collected, because it is stored before the
    // callback answers.
    EXPECT_EQ(stopped.Rows.size(), 1u);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "callback requested query abort");
    Plain->FreeMem(message);

    // A function and an aggregate of the library's own form: texts in.
    static int tag = 0;
    // The function pointer form allows no captures, so the fixture's Plain is out of reach and a
    // driver object is made on the spot. A null argument returns without setting a result.
    auto twice = [](Psqlite_func call, int, const char** arguments) {
        if (!arguments[0]) return;
        const std::string text = std::string(arguments[0]) + arguments[0];
        TDsSQLite28PlainDriver().SetResultString(call, text.c_str(), static_cast<int>(text.size()));
    };
    auto step = [](Psqlite_func call, int, const char** arguments) {
        TDsSQLite28PlainDriver plain;
        // Each call for the same group gets the same block back, which is how the sum builds up
        // from row to row.
        auto* sum = static_cast<TAverage*>(plain.AggregateContext(call, sizeof(TAverage)));
        if (sum && arguments[0]) sum->Sum += std::strtod(arguments[0], nullptr);
    };
    auto finish = [](Psqlite_func call) {
        TDsSQLite28PlainDriver plain;
        // The address of tag serves as an identity: this shows that the pointer given to
        // CreateAggregate reaches the callback unchanged.
        if (plain.UserData(call) != &tag) return plain.SetResultError(call, "wrong data", -1);
        auto* sum = static_cast<TAverage*>(plain.AggregateContext(call, sizeof(TAverage)));
        const int count = plain.AggregateCount(call);
        // Testing the count first avoids a division by zero and any reading of the sum when no row
        // was stepped.
        plain.SetResultDouble(call, count ? sum->Sum / count : 0);
    };
    using Function = void (*)(Psqlite_func, int, const char**);
    using Final = void (*)(Psqlite_func);
    // The inner cast turns the lambda into a function pointer of exactly the expected form; a
    // lambda object itself cannot be reinterpreted as a void pointer.
    EXPECT_EQ(Plain->CreateFunction(Handle, "twice", 1, reinterpret_cast<void*>(static_cast<Function>(twice)),
                                    nullptr),
              SQLiteResultOk);
    EXPECT_EQ(Plain->CreateAggregate(Handle, "mean", 1, reinterpret_cast<void*>(static_cast<Function>(step)),
                                     reinterpret_cast<void*>(static_cast<Final>(finish)), &tag),
              SQLiteResultOk);
    EXPECT_EQ(Plain->FunctionType(Handle, "twice", -2), SQLiteResultOk);
    ASSERT_EQ(Plain->GetTable(Handle, "SELECT twice(name), (SELECT mean(score) FROM t) FROM t WHERE id = 1",
                              table, rows, columns, message),
              SQLiteResultOk);
    ASSERT_EQ(rows, 1);
    // Cells 0 and 1 are headings, so the row starts at 2: 'a' doubled is "aa", and the mean of 2
    // and 4 is 3.
    EXPECT_STREQ(table[2], "aa");
    EXPECT_STREQ(table[3], "3");
    Plain->FreeTable(table);

    EXPECT_STREQ(Plain->LibVersion(), "2.8.17");
    EXPECT_STREQ(Plain->LibEncoding(), "UTF-8");
    EXPECT_EQ(Plain->Complete("SELECT 1;"), 1);
    // The quote is never closed, so the semicolon is part of the text and the statement is not
    // complete.
    EXPECT_EQ(Plain->Complete("SELECT 'a;"), 0);
    EXPECT_STREQ(Plain->ErrorString(19), "constraint failed");
    EXPECT_STREQ(Plain->ErrorString(26), "file is encrypted or is not a database");
    // A code the library does not know still gets a text and not a null pointer.
    EXPECT_STREQ(Plain->ErrorString(-1), "unknown error");

    // The library has no encryption entry points: keys change nothing.
    EXPECT_EQ(Plain->Key(Handle, "k", 1), SQLiteResultOk);
    EXPECT_EQ(Plain->ReKey(Handle, "k", 1), SQLiteResultOk);
    int code = -1;
    // Opening with a key is refused with a null handle, unlike Key and ReKey, which answer with
    // success.
    EXPECT_EQ(Plain->OpenEncrypted(File.c_str(), "k", 1, code, message), nullptr);
}

}  // namespace
