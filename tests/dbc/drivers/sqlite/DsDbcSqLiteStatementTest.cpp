// Statements, typed reads, prepared statements and posting changes back
// through the resolver, on a real database file.
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/drivers/sqlite/DsDbcSqLiteResultSet.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"
#include "rtl/DateUtils.h"
#include "dbc/ZeroByteStatementChecks.h"

namespace {

// The ways a query's rows are read: cached (read-only and updatable) and
// straight from the VM (forward-only, read-only).
struct TReadWay {
    TDsResultSetType Type;
    TDsResultSetConcurrency Concurrency;
};
const TReadWay ReadWays[] = {
    {rtScrollInsensitive, rcReadOnly}, {rtScrollInsensitive, rcUpdatable}, {rtForwardOnly, rcReadOnly}};

IDsStatementPtr WayStatement(const IDsConnectionPtr& Connection, const TReadWay& Way) {
    IDsStatementPtr statement = Connection->CreateStatement();
    statement->SetResultSetType(Way.Type);
    statement->SetResultSetConcurrency(Way.Concurrency);
    return statement;
}

class SqLiteStatementTest : public SqLiteFileTest {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Connect();
        Run("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL,"
            " score NUMERIC(10,2), born DATE, wake TIME, seen DATETIME, active BOOLEAN,"
            " photo BLOB, note TEXT, city VARCHAR(20) DEFAULT 'Recife')");
    }
};

TEST_F(SqLiteStatementTest, ReadsColumnsByTheirDeclaredTypes) {
    Run("INSERT INTO people (id, name, score, born, wake, seen, active, note) VALUES"
        " (7, 'Ana', 12.5, '2001-02-03', '04:05:06', '2001-02-03 04:05:06', 'Y', 'n')");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(
        "SELECT id, name, score, born, wake, seen, active, photo, note, 1 + 1 FROM people");
    IDsResultSetMetadataPtr columns = rows->GetMetadata();
    const TDsSQLType expected[] = {stLong,     stString,  stBigDecimal,   stDate,
                                   stTime,     stTimestamp, stBoolean,    stBinaryStream,
                                   stAsciiStream, stString};
    ASSERT_EQ(columns->GetColumnCount(), 10);
    for (int32_t i = 1; i <= 10; ++i) EXPECT_EQ(columns->GetColumnType(i), expected[i - 1]) << i;
    EXPECT_EQ(columns->GetPrecision(2), 20);
    EXPECT_EQ(columns->GetScale(3), 2);

    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 7);
    EXPECT_EQ(rows->GetString(2), "Ana");
    EXPECT_DOUBLE_EQ(rows->GetDouble(3), 12.5);
    EXPECT_EQ(rows->GetDate(4), EncodeDate(2001, 2, 3));
    EXPECT_NEAR(rows->GetTime(5), EncodeTime(4, 5, 6, 0), 1e-9);
    EXPECT_NEAR(rows->GetTimestamp(6), EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0), 1e-9);
    EXPECT_TRUE(rows->GetBoolean(7));
    EXPECT_TRUE(rows->IsNull(8));
    EXPECT_EQ(rows->GetString(10), "2");
    EXPECT_FALSE(rows->Next());
}

// The day the date-time scale counts from reads as 0 and is no null; a day
// the calendar lacks is.
TEST_F(SqLiteStatementTest, TheZeroDateReadsAsADate) {
    Run("INSERT INTO people (name, born) VALUES ('Zé', '1899-12-30')");
    Run("INSERT INTO people (name, born) VALUES ('Bia', '2001-02-30')");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT born FROM people ORDER BY id");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetDate(1), 0);
    EXPECT_FALSE(rows->WasNull());
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetDate(1), 0);
    EXPECT_TRUE(rows->WasNull());
}

TEST_F(SqLiteStatementTest, AnEmptyResultStillDescribesItsColumns) {
    IDsResultSetPtr rows =
        Connection->CreateStatement()->ExecuteQuery("SELECT id, name FROM people WHERE id = 1");
    EXPECT_EQ(rows->GetMetadata()->GetColumnCount(), 2);
    EXPECT_EQ(rows->GetMetadata()->GetColumnLabel(2), "name");
    EXPECT_FALSE(rows->Next());
}

TEST_F(SqLiteStatementTest, ExecuteTellsRowsFromUpdateCounts) {
    Run("INSERT INTO people (name) VALUES ('a')");
    Run("INSERT INTO people (name) VALUES ('b')");
    IDsStatementPtr statement = Connection->CreateStatement();
    EXPECT_FALSE(statement->Execute("UPDATE people SET score = 1"));
    EXPECT_EQ(statement->GetUpdateCount(), 2);
    EXPECT_TRUE(statement->Execute("SELECT name FROM people WHERE id = 99"));
    ASSERT_TRUE(statement->GetResultSet());
    EXPECT_FALSE(statement->GetResultSet()->Next());
    EXPECT_EQ(statement->ExecuteUpdate("DELETE FROM people"), 2);
}

TEST_F(SqLiteStatementTest, AZeroByteInTheStatementTextIsRefusedNotCutThere) {
    Run("INSERT INTO people (name) VALUES ('a')");
    Run("INSERT INTO people (name) VALUES ('b')");
    for (const std::string& text : ZeroByteDeletes("people", "id")) {
        ExpectZeroByteTextRefused(Connection, text);
        IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT COUNT(*) FROM people");
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetInt(1), 2);
    }
}

TEST_F(SqLiteStatementTest, BadSqlRaisesAndLeavesTheConnectionUsable) {
    IDsStatementPtr statement = Connection->CreateStatement();
    EXPECT_THROW(statement->ExecuteQuery("SELEC nothing"), EDsSQLException);
    EXPECT_THROW(statement->Execute("SELECT * FROM nowhere"), EDsSQLException);
    // A failing step releases its VM: the file can still be closed and
    // written.
    EXPECT_THROW(statement->ExecuteQuery("SELECT abs(-9223372036854775807-1)"), EDsSQLException);
    // So does a step failing after rows the cache has read.
    for (int i = 0; i < 4; ++i) Run("INSERT INTO people (name) VALUES ('n')");
    for (TDsResultSetConcurrency concurrency : {rcReadOnly, rcUpdatable}) {
        statement->SetResultSetConcurrency(concurrency);
        EXPECT_THROW(statement->ExecuteQuery("SELECT CASE WHEN id = 3 THEN abs(-9223372036854775807-1) ELSE id END"
                                             " FROM people ORDER BY id"),
                     EDsSQLException);
    }
    EXPECT_EQ(statement->ExecuteUpdate("INSERT INTO people (name) VALUES ('x')"), 1);
}

TEST_F(SqLiteStatementTest, MaxRowsLimitsTheRowsRead) {
    for (int i = 0; i < 5; ++i) Run("INSERT INTO people (name) VALUES ('n')");
    IDsStatementPtr statement = Connection->CreateStatement();
    statement->SetMaxRows(2);
    IDsResultSetPtr rows = statement->ExecuteQuery("SELECT id FROM people");
    int count = 0;
    while (rows->Next()) ++count;
    EXPECT_EQ(count, 2);
}

TEST_F(SqLiteStatementTest, PreparedParametersBecomeEscapedLiterals) {
    IDsPreparedStatementPtr insert = Connection->PrepareStatement(
        "INSERT INTO people (name, score, born, wake, seen, active, photo, note)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const std::string bytes("a\0%'b", 5);
    TDsAbstractBlob photo(bytes.data(), static_cast<int32_t>(bytes.size()));
    insert->SetString(1, "O'Hara'); DROP TABLE people; --");
    insert->SetDouble(2, 3.25);
    insert->SetDate(3, EncodeDate(1999, 12, 31));
    insert->SetTime(4, EncodeTime(23, 59, 58, 0));
    insert->SetTimestamp(5, EncodeDate(2000, 1, 2) + EncodeTime(3, 4, 5, 0));
    insert->SetBoolean(6, true);
    insert->SetBlob(7, stBinaryStream, std::make_shared<TDsAbstractBlob>(bytes.data(), 5));
    insert->SetNull(8, stAsciiStream);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);

    EXPECT_EQ(Scalar("SELECT name || '|' || score || '|' || born || '|' || wake || '|' || seen"
                     " || '|' || active FROM people"),
              "O'Hara'); DROP TABLE people; --|3.25|1999-12-31|23:59:58|2000-01-02 03:04:05|Y");
    // Stored as text, read back decoded.
    EXPECT_EQ(Scalar("SELECT photo || '' FROM people"), "a%0%%'b");
    EXPECT_EQ(Scalar("SELECT note IS NULL FROM people"), "1");

    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT photo FROM people");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetBlob(1)->GetString(), bytes);
    std::unique_ptr<TStream> stream = rows->GetBinaryStream(1);
    ASSERT_TRUE(stream);
    std::string read(static_cast<size_t>(stream->GetSize()), '\0');
    stream->Read(read.data(), stream->GetSize());
    EXPECT_EQ(read, bytes);
}

TEST_F(SqLiteStatementTest, PreparedQueryReadsWithParameters) {
    Run("INSERT INTO people (name) VALUES ('Ana')");
    Run("INSERT INTO people (name) VALUES ('Bia')");
    IDsPreparedStatementPtr query =
        Connection->PrepareStatement("SELECT id FROM people WHERE name = ?");
    query->SetString(1, "Bia");
    IDsResultSetPtr rows = query->ExecuteQueryPrepared();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 2);

    IDsPreparedStatementPtr missing =
        Connection->PrepareStatement("SELECT id FROM people WHERE name = ? AND id = ?");
    missing->SetString(1, "Bia");
    try {
        missing->ExecuteQueryPrepared();
        FAIL();
    } catch (const EDsSQLException& e) {
        EXPECT_STREQ(e.what(), "Input parameter count is less then expected");
    }
}

// A name in grave accents is a name to the library, as one in double
// quotes: a quote or a marker inside it starts no text and is no marker,
// so the markers after it take their values (before, the marker after
// `it's` went unbound and the statement found no row, reporting success).
TEST_F(SqLiteStatementTest, ANameInGraveAccentsHidesNoMarker) {
    Run("CREATE TABLE `odd``s` (`it's` INTEGER, `a?b` TEXT)");
    Run("INSERT INTO `odd``s` VALUES (1, 'one'), (2, 'two')");
    IDsPreparedStatementPtr query =
        Connection->PrepareStatement("SELECT `a?b` FROM `odd``s` WHERE `it's` = ? AND `a?b` <> ?");
    query->SetInt(1, 2);
    query->SetString(2, "x");
    IDsResultSetPtr rows = query->ExecuteQueryPrepared();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), "two");
    EXPECT_FALSE(rows->Next());
}

class SqLiteResolverTest : public SqLiteStatementTest {
protected:
    IDsResultSetPtr Updatable(const std::string& SQL) {
        IDsStatementPtr statement = Connection->CreateStatement();
        statement->SetResultSetConcurrency(rcUpdatable);
        return statement->ExecuteQuery(SQL);
    }
};

TEST_F(SqLiteResolverTest, AnInsertedRowGetsItsNewRowIdAndTheDefaults) {
    Run("INSERT INTO people (id, name) VALUES (40, 'old')");
    IDsResultSetPtr rows = Updatable("SELECT id, name, city FROM people");
    rows->MoveToInsertRow();
    rows->UpdateString(2, "Nova");
    rows->InsertRow();
    EXPECT_EQ(rows->GetInt(1), 41);
    EXPECT_EQ(Scalar("SELECT name || '/' || city FROM people WHERE id = 41"), "Nova/Recife");

    // A key given by the caller is kept.
    rows->MoveToInsertRow();
    rows->UpdateInt(1, 100);
    rows->UpdateString(2, "Cem");
    rows->InsertRow();
    EXPECT_EQ(rows->GetInt(1), 100);
    EXPECT_EQ(Scalar("SELECT name FROM people WHERE id = 100"), "Cem");
}

TEST_F(SqLiteResolverTest, UpdatesAndDeletesReachTheFile) {
    Run("INSERT INTO people (id, name) VALUES (1, 'Ana')");
    Run("INSERT INTO people (id, name) VALUES (2, 'Bia')");
    IDsResultSetPtr rows = Updatable("SELECT id, name FROM people ORDER BY id");
    ASSERT_TRUE(rows->Next());
    rows->UpdateString(2, "D'Ávila");
    rows->UpdateRow();
    ASSERT_TRUE(rows->Next());
    rows->DeleteRow();
    EXPECT_EQ(Scalar("SELECT group_concat(name) FROM people"), "D'Ávila");
}

}  // namespace

namespace {

// Cells of every declared type, with values that are stored as another
// storage class than the declared one, out of range or null.
class SqLiteRowReaderTest : public SqLiteFileTest {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Connect();
        Run("CREATE TABLE cells (id INTEGER PRIMARY KEY, tiny TINYINT, small SMALLINT, i INT,"
            " big BIGINT, r REAL, d DOUBLE, m MONEY, s VARCHAR(20), b BOOLEAN, dt DATE, tm TIME,"
            " ts DATETIME, bin BLOB, note TEXT)");
        Run("INSERT INTO cells VALUES (1, 7, -300, 3000000000, -9223372036854775808, 0.1,"
            " '12abc', 12, 'Zé', 'Y', '2001-02-03', '04:05:06', '20010203040506', x'00ff', 'n')");
        Run("INSERT INTO cells VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
            " NULL, NULL, NULL, NULL, NULL)");
        Run("INSERT INTO cells VALUES (3, ' 5', 'x', -2147483648, ' 9', 1.0 / 3, 2, 0.5, 12,"
            " 0, '2024-02-29 23:59:58', '2001-02-03 10:11:12', '2024-02-29T01:02:03', 'ab', 7.25)");
    }
    static constexpr char Query[] = "SELECT * FROM cells ORDER BY id";

    // Every column of the current row by the getter of its type, as text.
    static std::vector<std::string> Read(IDsResultSet& Rows) {
        std::vector<std::string> out;
        IDsResultSetMetadataPtr columns = Rows.GetMetadata();
        for (int32_t i = 1; i <= columns->GetColumnCount(); ++i) {
            char number[64];
            std::string value;
            switch (columns->GetColumnType(i)) {
                case stBoolean: value = Rows.GetBoolean(i) ? "true" : "false"; break;
                case stByte: value = std::to_string(Rows.GetByte(i)); break;
                case stShort: value = std::to_string(Rows.GetShort(i)); break;
                case stInteger: value = std::to_string(Rows.GetInt(i)); break;
                case stLong: value = std::to_string(Rows.GetLong(i)); break;
                case stDouble:
                    std::snprintf(number, sizeof number, "%.17g/%.9g", Rows.GetDouble(i), Rows.GetFloat(i));
                    value = number;
                    break;
                case stBigDecimal:
                    std::snprintf(number, sizeof number, "%.21Lg", Rows.GetBigDecimal(i));
                    value = number;
                    break;
                case stDate:
                case stTime:
                case stTimestamp:
                    std::snprintf(number, sizeof number, "%.17g",
                                  columns->GetColumnType(i) == stDate   ? Rows.GetDate(i)
                                  : columns->GetColumnType(i) == stTime ? Rows.GetTime(i)
                                                                        : Rows.GetTimestamp(i));
                    value = number;
                    break;
                default: value = Rows.GetString(i); break;
            }
            out.push_back(Rows.WasNull() ? "<null>" : value);
        }
        return out;
    }
};

// The statement's rows (read into the cache in one pass) and the
// updatable ones, by the getter of each column's type: what the text
// reader read before, but for reals, which read as the doubles they store,
// for the BLOB, which reads whole (the text stopped at its zero byte), and
// for a whole number beyond the 32 bits of its INT column, which reads as
// null (as 0 it passed for another value).
TEST_F(SqLiteRowReaderTest, OnePassRowsReadAsBefore) {
    for (const TReadWay& way : ReadWays) {
        IDsResultSetPtr rows = WayStatement(Connection, way)->ExecuteQuery(Query);
        std::vector<std::vector<std::string>> read;
        while (rows->Next()) read.push_back(Read(*rows));
        const std::vector<std::string> nulls(14, "<null>");
        std::vector<std::vector<std::string>> expected{
            {"1", "7", "-300", "<null>", "-9223372036854775808", "0.10000000000000001/0.100000001", "0/0", "12",
             "Zé", "true", "36925", "0.17020833333333332", "36925.170208333337",
             std::string("\0\xFF", 2), "n"},
            {"2"},
            {"3", "5", "0", "-2147483648", "9", "0.33333333333333331/0.333333343", "2/2", "0.5", "12",
             "false", "45351", "0.42444444444117835", "45351.043090277781", "ab", "7.25"}};
        expected[1].insert(expected[1].end(), nulls.begin(), nulls.end());
        EXPECT_EQ(read, expected) << way.Type << way.Concurrency;
    }
}

// A forward-only read answers every getter on every column as the cached
// read does, a getter of another type than the column's included (which
// converts the value the cache holds), in the order a caller may ask them,
// over cells of every class in columns of every kind, long texts too.
TEST_F(SqLiteRowReaderTest, AForwardReadAnswersAsTheCache) {
    Run("INSERT INTO cells VALUES (4, 300, 70000, 9.5, 'x', 1e300, -0.0, 1e-7,"
        " 'a much longer text than twenty ' || replace(hex(zeroblob(60)), '0', 'y'),"
        " 'N', '1899-12-30', '25:00:00', '1899-12-30 00:00:00', 'text in a blob column', x'00')");
    Run("INSERT INTO cells VALUES (5, x'01', x'', 'abc', 1.5, 'nan', '', '-12.50', x'7a00', 'yes', 20010203,"
        " 0.5, 36925.25, 12, '')");
    const auto text = [](const auto& Value) {
        std::ostringstream out;
        out.precision(21);
        out << Value;
        return out.str();
    };
    using TGetter = std::function<std::string(IDsResultSet&, int32_t)>;
    const std::vector<std::pair<const char*, TGetter>> getters{
        {"IsNull", [](IDsResultSet& R, int32_t I) { return std::string(R.IsNull(I) ? "null" : "value"); }},
        {"GetString", [](IDsResultSet& R, int32_t I) { return R.GetString(I); }},
        {"GetInt", [&](IDsResultSet& R, int32_t I) { return text(R.GetInt(I)); }},
        {"GetLong", [&](IDsResultSet& R, int32_t I) { return text(R.GetLong(I)); }},
        {"GetShort", [&](IDsResultSet& R, int32_t I) { return text(R.GetShort(I)); }},
        {"GetDouble", [&](IDsResultSet& R, int32_t I) { return text(R.GetDouble(I)); }},
        {"GetFloat", [&](IDsResultSet& R, int32_t I) { return text(R.GetFloat(I)); }},
        {"GetBigDecimal", [&](IDsResultSet& R, int32_t I) { return text(R.GetBigDecimal(I)); }},
        {"GetBoolean", [&](IDsResultSet& R, int32_t I) { return text(R.GetBoolean(I)); }},
        {"GetDate", [&](IDsResultSet& R, int32_t I) { return text(R.GetDate(I)); }},
        {"GetTime", [&](IDsResultSet& R, int32_t I) { return text(R.GetTime(I)); }},
        {"GetTimestamp", [&](IDsResultSet& R, int32_t I) { return text(R.GetTimestamp(I)); }},
        {"GetBytes",
         [](IDsResultSet& R, int32_t I) {
             const TByteDynArray bytes = R.GetBytes(I);
             return std::string(bytes.begin(), bytes.end());
         }},
        {"GetPChar",
         [](IDsResultSet& R, int32_t I) {
             const char* value = R.GetPChar(I);
             return value ? std::string(value) : std::string("<nullptr>");
         }},
        {"GetUnicodeString", [](IDsResultSet& R, int32_t I) { return std::to_string(R.GetUnicodeString(I).size()); }},
        {"GetBlob", [](IDsResultSet& R, int32_t I) { return R.GetBlob(I)->GetString(); }},
    };
    // With WasNull after each getter but IsNull, which does not set it.
    const auto answer = [&](IDsResultSet& Rows, size_t Getter, int32_t Column) {
        try {
            const std::string value = getters[Getter].second(Rows, Column);
            return value + (Getter > 0 && Rows.WasNull() ? " (null)" : "");
        } catch (const EDsSQLException& E) {
            return std::string("raises ") + E.what();
        }
    };
    // Each getter first on a fresh row, then all of them in turn on one row.
    for (size_t first = 0; first <= getters.size(); ++first) {
        IDsResultSetPtr cached = Connection->CreateStatement()->ExecuteQuery(Query);
        IDsStatementPtr forward = Connection->CreateStatement();
        forward->SetResultSetType(rtForwardOnly);
        IDsResultSetPtr rows = forward->ExecuteQuery(Query);
        const int32_t columns = rows->GetMetadata()->GetColumnCount();
        while (cached->Next()) {
            ASSERT_TRUE(rows->Next());
            for (int32_t column = 1; column <= columns; ++column)
                for (size_t g = 0; g < getters.size(); ++g) {
                    if (first < getters.size() && g != first) continue;
                    SCOPED_TRACE(testing::Message() << "row " << cached->GetRow() << " column " << column << " "
                                                    << getters[g].first);
                    EXPECT_EQ(answer(*rows, g, column), answer(*cached, g, column));
                }
        }
        EXPECT_FALSE(rows->Next());
    }
}

// Numbers read by their storage class give what their texts spelled; an
// integer beyond the getter's range and a text that is no number read as 0,
// as before; a real reads as the double it stores.
TEST_F(SqLiteRowReaderTest, TypedCellsReadAsTheirTexts) {
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(Query);
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(4), 0);
    EXPECT_EQ(rows->GetLong(5), INT64_MIN);
    EXPECT_EQ(rows->GetDouble(6), 0.1);
    EXPECT_EQ(rows->GetDouble(7), 0);
    EXPECT_EQ(rows->GetBigDecimal(8), 12.0L);
    EXPECT_EQ(rows->GetDate(11), EncodeDate(2001, 2, 3));
    EXPECT_NEAR(rows->GetTimestamp(13), EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0), 1e-9);
    ASSERT_TRUE(rows->Next());
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(2), 5);
    EXPECT_EQ(rows->GetInt(4), INT32_MIN);
    EXPECT_EQ(rows->GetDouble(6), 1.0 / 3);   // the text has 15 digits of it
    EXPECT_EQ(rows->GetString(9), "12");
    EXPECT_NEAR(rows->GetTime(12), EncodeTime(10, 11, 12, 0), 1e-9);
    EXPECT_FALSE(rows->Next());
}

// The edges of each kind read whole through the one pass: the widest
// integers, a decimal's every digit, the first and the last day of the
// calendar, four-byte characters, and the zero bytes of a BLOB and of a
// binary column's and a text column's value stored as text.
TEST_F(SqLiteRowReaderTest, EdgeValuesReadWhole) {
    Run("CREATE TABLE edges (id INTEGER PRIMARY KEY, big BIGINT, amount DECIMAL(20,2), d DATE,"
        " ts DATETIME, s VARCHAR(30), bin BLOB, note TEXT, vb VARBINARY(8), memo TEXT)");
    Run("INSERT INTO edges VALUES (1, 9223372036854775807, 12345678.91, '0001-01-01',"
        " '0001-01-01 00:00:00', 'a😀b', x'00ff00', 'Olá 🎓', CAST(x'610062' AS TEXT),"
        " CAST(x'63006400' AS TEXT))");
    Run("INSERT INTO edges VALUES (2, -9223372036854775808, -0.01, '9999-12-31',"
        " '9999-12-31 23:59:59', '', x'', '', x'00', CAST(x'00' AS TEXT))");
    Run("INSERT INTO edges VALUES (3, 0, 7.25, '2000-02-29', '2000-02-29 12:00:00', CAST(x'7a007a' AS TEXT),"
        " x'01', 'x', x'02', 'y')");
    const TDateTime first = EncodeDate(1, 1, 1), last = EncodeDate(9999, 12, 31);
    struct TEdgeRow {
        int64_t Big;
        std::string Amount;
        TDateTime Day, Stamp;
        std::string Text, Bytes, Note, Binary, Memo;
    };
    const TEdgeRow expected[] = {
        {INT64_MAX, "12345678.91", first, first, "a😀b", std::string("\0\xFF\0", 3), "Olá 🎓", std::string("a\0b", 3),
         std::string("c\0d\0", 4)},
        {INT64_MIN, "-0.01", last, last + EncodeTime(23, 59, 59, 0), "", "", "", std::string(1, '\0'),
         std::string(1, '\0')},
        {0, "7.25", EncodeDate(2000, 2, 29), EncodeDate(2000, 2, 29) + EncodeTime(12, 0, 0, 0), std::string("z\0z", 3),
         "\x01", "x", "\x02", "y"},
    };
    for (const TReadWay& way : ReadWays) {
        SCOPED_TRACE(testing::Message() << way.Type << way.Concurrency);
        IDsResultSetPtr rows = WayStatement(Connection, way)->ExecuteQuery(
            "SELECT big, amount, d, ts, s, bin, note, vb, memo FROM edges ORDER BY id");
        for (const TEdgeRow& row : expected) {
            ASSERT_TRUE(rows->Next());
            EXPECT_EQ(rows->GetLong(1), row.Big);
            EXPECT_EQ(rows->GetString(2), row.Amount);
            EXPECT_EQ(rows->GetDate(3), row.Day);
            EXPECT_NEAR(rows->GetTimestamp(4), row.Stamp, 1e-9);
            EXPECT_EQ(rows->GetString(5), row.Text);
            EXPECT_FALSE(rows->WasNull());
            EXPECT_EQ(rows->GetString(6), row.Bytes);
            EXPECT_EQ(rows->GetString(7), row.Note);
            const TByteDynArray binary = rows->GetBytes(8);
            EXPECT_EQ(std::string(binary.begin(), binary.end()), row.Binary);
            EXPECT_EQ(rows->GetString(9), row.Memo);
        }
        EXPECT_FALSE(rows->Next());
    }
}

// A decimal column stores a whole amount as an integer: each reads through
// the one pass as its digits, exactly, on both sides of 2^40 and of 2^53
// and at the widest; beside them a real.
TEST_F(SqLiteRowReaderTest, WholeDecimalsReadAsTheirDigits) {
    Run("CREATE TABLE amounts (id INTEGER PRIMARY KEY, amount NUMERIC(20,2))");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"12.00", "12"},
        {"-5", "-5"},
        {"0", "0"},
        {"1099511627775", "1099511627775"},
        {"-1099511627775", "-1099511627775"},
        {"1099511627776", "1099511627776"},
        {"-1099511627777", "-1099511627777"},
        {"1152921504606846976", "1152921504606846976"},
        {"9007199254740993", "9007199254740993"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"0.5", "0.5"}};
    for (size_t i = 0; i < cases.size(); ++i)
        Run("INSERT INTO amounts VALUES (" + std::to_string(i + 1) + ", " + cases[i].first + ")");
    for (const TReadWay& way : ReadWays) {
        IDsResultSetPtr rows = WayStatement(Connection, way)->ExecuteQuery("SELECT amount FROM amounts ORDER BY id");
        for (const auto& [stored, digits] : cases) {
            ASSERT_TRUE(rows->Next());
            EXPECT_EQ(rows->GetString(1), digits) << stored;
        }
        EXPECT_FALSE(rows->Next());
    }
}

// Columns whose cells change class from row to row (SQLite keeps any value
// in any column): each way reads each cell alike, by every getter, whether
// the row pass puts it straight into its column's place or leaves it to
// the general reading; the plain cells read as they were stored.
TEST_F(SqLiteRowReaderTest, CellsOfEveryClassReadAlikeEveryWay) {
    Run("CREATE TABLE mixed (id INTEGER PRIMARY KEY, n INT, big BIGINT, amount DECIMAL(12,2), day DATE,"
        " stamp DATETIME, ratio DOUBLE, name VARCHAR(8), memo TEXT)");
    const std::string longMemo(5000, 'm');
    const char* rows[] = {
        "5, 9223372036854775807, 12.34, '2001-02-03', '2001-02-03 04:05:06', 0.25, 'abc', 'memo'",
        "3000000000, 'x', 1e300, '2001-02-03 10:00:00', '1899-12-30 00:00:00', '1.5', 'longer than eight',"
        " '" "LONG" "'",
        "'x', 1.5, 'abc', 20010203, 36925.25, 7, 12, x'00ff'",
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
        "-2147483648, -9223372036854775808, 0.30000000000000004, '0001-01-01', '9999-12-31 23:59:59',"
        " -0.0, 'Zé😀', CAST(x'610062' AS TEXT)",
        "2147483647, 0, 99, '1899-12-30', '2024-02-29 23:59:59', 0.001953125, '', ''",
        "x'01', x'02', x'03', x'04', x'05', x'06', x'07', 2.5",
        "-7, 7, -0.01, '2001-02-30', 'not a date', 3, CAST(x'7a00' AS TEXT), 'Olá 🎓'"};
    int id = 0;
    for (std::string row : rows) {
        if (const size_t at = row.find("LONG"); at != std::string::npos) row.replace(at, 4, longMemo);
        Run("INSERT INTO mixed VALUES (" + std::to_string(++id) + ", " + row + ")");
    }
    using TGetter = std::function<std::string(IDsResultSet&, int32_t)>;
    const auto number = [](auto Value) {
        std::ostringstream out;
        out.precision(21);
        out << Value;
        return out.str();
    };
    const std::vector<std::pair<const char*, TGetter>> getters{
        {"GetString", [](IDsResultSet& R, int32_t I) { return R.GetString(I); }},
        {"GetInt", [&](IDsResultSet& R, int32_t I) { return number(R.GetInt(I)); }},
        {"GetLong", [&](IDsResultSet& R, int32_t I) { return number(R.GetLong(I)); }},
        {"GetDouble", [&](IDsResultSet& R, int32_t I) { return number(R.GetDouble(I)); }},
        {"GetBigDecimal", [&](IDsResultSet& R, int32_t I) { return number(R.GetBigDecimal(I)); }},
        {"GetDate", [&](IDsResultSet& R, int32_t I) { return number(R.GetDate(I)); }},
        {"GetTimestamp", [&](IDsResultSet& R, int32_t I) { return number(R.GetTimestamp(I)); }},
    };
    // Every answer of every row, each getter with WasNull after it.
    const auto readAll = [&](const TReadWay& Way) {
        std::vector<std::string> out;
        IDsResultSetPtr read = WayStatement(Connection, Way)->ExecuteQuery("SELECT * FROM mixed ORDER BY id");
        const int32_t columns = read->GetMetadata()->GetColumnCount();
        while (read->Next())
            for (int32_t column = 1; column <= columns; ++column)
                for (const auto& [name, getter] : getters) {
                    std::string answer;
                    try {
                        answer = getter(*read, column);
                        if (read->WasNull()) answer += " (null)";
                    } catch (const EDsSQLException& E) {
                        answer = std::string("raises ") + E.what();
                    }
                    out.push_back("row " + std::to_string(read->GetRow()) + " column " + std::to_string(column) +
                                  " " + name + ": " + answer);
                }
        return out;
    };
    const std::vector<std::string> cached = readAll(ReadWays[0]);
    ASSERT_EQ(cached.size(), size_t{8 * 9 * 7});
    for (const TReadWay& way : ReadWays) EXPECT_EQ(readAll(way), cached) << way.Type << way.Concurrency;

    // The cells of their columns' own kind, by their columns' getters.
    for (const TReadWay& way : ReadWays) {
        SCOPED_TRACE(testing::Message() << way.Type << way.Concurrency);
        IDsResultSetPtr read = WayStatement(Connection, way)->ExecuteQuery("SELECT * FROM mixed ORDER BY id");
        ASSERT_TRUE(read->Next());
        EXPECT_EQ(read->GetInt(2), 5);
        EXPECT_EQ(read->GetLong(3), INT64_MAX);
        EXPECT_EQ(read->GetString(4), "12.34");
        EXPECT_EQ(read->GetDate(5), EncodeDate(2001, 2, 3));
        EXPECT_NEAR(read->GetTimestamp(6), EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0), 1e-9);
        EXPECT_EQ(read->GetDouble(7), 0.25);
        EXPECT_EQ(read->GetString(8), "abc");
        EXPECT_EQ(read->GetString(9), "memo");
        ASSERT_TRUE(read->Next());
        EXPECT_EQ(read->GetDate(5), EncodeDate(2001, 2, 3));
        EXPECT_EQ(read->GetTimestamp(6), 0);  // 1899-12-30 at midnight, a date
        EXPECT_FALSE(read->WasNull());
        EXPECT_EQ(read->GetString(8), "longer than eight");
        EXPECT_EQ(read->GetString(9), longMemo);
        ASSERT_TRUE(read->Next());
        EXPECT_EQ(read->GetString(8), "12");
        EXPECT_EQ(read->GetString(9), std::string("\0\xFF", 2));
        ASSERT_TRUE(read->Next());
        for (int32_t column = 2; column <= 9; ++column) EXPECT_TRUE(read->IsNull(column)) << column;
        ASSERT_TRUE(read->Next());
        EXPECT_EQ(read->GetInt(2), INT32_MIN);
        EXPECT_EQ(read->GetLong(3), INT64_MIN);
        EXPECT_EQ(read->GetDouble(4), 0.30000000000000004);
        EXPECT_EQ(read->GetDate(5), EncodeDate(1, 1, 1));
        EXPECT_NEAR(read->GetTimestamp(6), EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0), 1e-9);
        EXPECT_EQ(read->GetString(8), "Zé😀");
        EXPECT_EQ(read->GetString(9), std::string("a\0b", 3));
        ASSERT_TRUE(read->Next());
        EXPECT_EQ(read->GetInt(2), INT32_MAX);
        EXPECT_EQ(read->GetString(4), "99");
        EXPECT_EQ(read->GetDate(5), 0);  // 1899-12-30
        EXPECT_FALSE(read->WasNull());
        EXPECT_EQ(read->GetDouble(7), 0.001953125);
        EXPECT_EQ(read->GetString(8), "");
        EXPECT_FALSE(read->WasNull());
        ASSERT_TRUE(read->Next());
        ASSERT_TRUE(read->Next());
        read->GetDate(5);  // a day the calendar lacks
        EXPECT_TRUE(read->WasNull());
        EXPECT_EQ(read->GetInt(2), -7);
        EXPECT_EQ(read->GetString(4), "-0.01");
        EXPECT_EQ(read->GetString(8), std::string("z\0", 2));
        EXPECT_EQ(read->GetString(9), "Olá 🎓");
        EXPECT_FALSE(read->Next());
    }
}

// The native reader's getters read a text cell whole, zero bytes and all,
// whichever way it is asked for: as a string, a view, bytes or a blob.
TEST_F(SqLiteRowReaderTest, TheGettersReadATextWithItsZeroBytes) {
    Run("CREATE TABLE zeros (s VARCHAR(10), note TEXT, vb VARBINARY(8))");
    Run("INSERT INTO zeros VALUES (CAST(x'610062' AS TEXT), CAST(x'6300640065' AS TEXT),"
        " CAST(x'00660067' AS TEXT))");
    auto sqlite = std::dynamic_pointer_cast<IDsSQLiteConnection>(Connection);
    ASSERT_TRUE(sqlite);
    const IDsSQLitePlainDriverPtr plain = sqlite->GetPlainDriver();
    const std::string sql = "SELECT s, note, vb FROM zeros";
    Psqlite_vm vm = nullptr;
    const char* tail = nullptr;
    char* error = nullptr;
    ASSERT_EQ(plain->Compile(sqlite->GetConnectionHandle(), sql.c_str(), static_cast<int>(sql.size()), tail,
                             vm, error),
              SQLiteResultOk);
    int columns = 0;
    TDsSQLiteTextArray values, names;
    ASSERT_EQ(plain->Step(vm, columns, values, names), SQLiteResultRow);
    TDsSQLiteResultSet rows(plain, nullptr, sql, sqlite->GetConnectionHandle(), vm, columns, std::move(names),
                            std::move(values));
    ASSERT_TRUE(rows.Next());
    const std::string expected[] = {std::string("a\0b", 3), std::string("c\0d\0e", 5),
                                    std::string("\0f\0g", 4)};
    for (int32_t i = 1; i <= 3; ++i) {
        const std::string& text = expected[i - 1];
        SCOPED_TRACE(i);
        std::string_view view;
        ASSERT_TRUE(rows.GetTextView(i, view));
        EXPECT_EQ(view, text);
        EXPECT_EQ(rows.GetString(i), text);
        const TByteDynArray bytes = rows.GetBytes(i);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
        EXPECT_FALSE(rows.WasNull());
    }
    EXPECT_EQ(rows.GetBlob(2)->GetString(), expected[1]);
    EXPECT_FALSE(rows.Next());
    rows.Close();
}

// A time of day the clock lacks, or a number or text that names none,
// reads as null in a TIME column, where it read as midnight; midnight
// itself, a time past the day's end and a time after a date read as they
// are, every way the rows are read.
TEST_F(SqLiteRowReaderTest, TimesTheClockLacksReadAsNull) {
    Run("CREATE TABLE times (id INTEGER PRIMARY KEY, t TIME)");
    const std::vector<std::pair<std::string, double>> cases{
        {"'25:00:00'", -1},        {"'10:61:00'", -1},          {"'10:00:61'", -1},
        {"36000", -1},             {"0", -1},                   {"'later'", -1},
        {"'00:00:00'", 0},         {"'00:00'", 0},              {"'00:00:00.000'", 0},
        {"'10:30:00'", EncodeTime(10, 30, 0, 0)},               {"'2020-01-01 10:30:00'", EncodeTime(10, 30, 0, 0)},
        {"'24:00:00'", EncodeTime(23, 59, 59, 999)},            {"'2020-01-01 00:00:00'", 0},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        Run("INSERT INTO times VALUES (" + std::to_string(i + 1) + ", " + cases[i].first + ")");
    for (const TReadWay& way : ReadWays) {
        SCOPED_TRACE(testing::Message() << way.Type << way.Concurrency);
        IDsResultSetPtr rows = WayStatement(Connection, way)->ExecuteQuery("SELECT t FROM times ORDER BY id");
        for (const auto& [literal, time] : cases) {
            SCOPED_TRACE(literal);
            ASSERT_TRUE(rows->Next());
            const TDateTime t = rows->GetTime(1);
            EXPECT_EQ(rows->WasNull() ? -1 : t, time);
            EXPECT_EQ(rows->IsNull(1), time == -1);
        }
        EXPECT_FALSE(rows->Next());
    }
}

// Plain dates read in the one pass as the date reader reads them: a moment
// of 0 (1899-12-30) is a date, a day outside the calendar gives 0 (null), a
// time out of range is left out, an earlier day counts its time back. Rows
// after each other that share a month or a day (which the pass remembers)
// still read each by its own text: a day valid in one year or month and not
// in the next, the same day at other times, the first and last days.
TEST_F(SqLiteRowReaderTest, PlainMomentsReadAsTheDateReader) {
    Run("CREATE TABLE moments (id INTEGER PRIMARY KEY, d DATE, ts DATETIME)");
    Run("INSERT INTO moments VALUES (1, '1899-12-30', '1899-12-30 00:00:00')");
    Run("INSERT INTO moments VALUES (2, '2001-02-30', '2001-02-03 25:00:00')");
    Run("INSERT INTO moments VALUES (3, '2001-02-03', '1899-12-29 06:00:00')");
    Run("INSERT INTO moments VALUES (4, '2024-02-29', '2024-02-29 10:00:00')");
    Run("INSERT INTO moments VALUES (5, '2023-02-29', '2024-02-29 22:00:00')");
    Run("INSERT INTO moments VALUES (6, '2023-02-28', '2023-02-28 01:00:00')");
    Run("INSERT INTO moments VALUES (7, '2023-04-30', '2023-02-28 23:59:59')");
    Run("INSERT INTO moments VALUES (8, '2023-04-31', '0001-01-01 00:00:00')");
    Run("INSERT INTO moments VALUES (9, '9999-12-31', '0001-01-01 12:00:00')");
    const TDateTime leapDay = EncodeDate(2024, 2, 29), february = EncodeDate(2023, 2, 28),
                    first = EncodeDate(1, 1, 1);
    const std::vector<std::pair<double, double>> expected{
        {0, 0},
        {-1, 36925},
        {36925, -1.25},
        {leapDay, leapDay + EncodeTime(10, 0, 0, 0)},
        {-1, leapDay + EncodeTime(22, 0, 0, 0)},
        {february, february + EncodeTime(1, 0, 0, 0)},
        {EncodeDate(2023, 4, 30), february + EncodeTime(23, 59, 59, 0)},
        {-1, first},
        {EncodeDate(9999, 12, 31), first - 0.5}};
    for (const TReadWay& way : ReadWays) {
        SCOPED_TRACE(testing::Message() << way.Type << way.Concurrency);
        IDsResultSetPtr rows = WayStatement(Connection, way)->ExecuteQuery("SELECT d, ts FROM moments ORDER BY id");
        for (const auto& [day, moment] : expected) {
            ASSERT_TRUE(rows->Next());
            const TDateTime d = rows->GetDate(1);
            EXPECT_EQ(rows->WasNull() ? -1 : d, day);
            const TDateTime ts = rows->GetTimestamp(2);
            EXPECT_EQ(rows->WasNull() ? -1 : ts, moment);
        }
        EXPECT_FALSE(rows->Next());
    }
}

// A forward-only read goes on from the VM as it steps; whatever else runs on
// the connection meanwhile (a change to the rows, a table dropped, another
// read, a transaction ended, the connection closed) first has it take the
// rows it has not handed out, so that it reads the rows the query found, the
// current one still readable, and the other statement runs as it would
// with no read open.
class SqLiteForwardReadTest : public SqLiteFileTest {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Connect();
        Run("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(3), big BIGINT, bin BLOB)");
        for (const char* row : {"1, 'a', 9223372036854775807, x'00ff'", "2, 'Olá 🎓 longer than three', -1, NULL",
                                "3, NULL, -9223372036854775808, x''", "4, CAST(x'610062' AS TEXT), 0, x'01'"})
            Run(std::string("INSERT INTO t VALUES (") + row + ")");
    }
    // The current row of t: id, name, big and bin.
    static std::string Stored(IDsResultSet& Rows) {
        std::string name = Rows.GetString(2);
        if (Rows.WasNull()) name = "<null>";
        std::string bin = Rows.GetString(4);
        if (Rows.WasNull()) bin = "<null>";
        return std::to_string(Rows.GetInt(1)) + "|" + name + "|" + std::to_string(Rows.GetLong(3)) + "|" + bin;
    }
    static std::vector<std::string> Expected() {
        return {"1|a|9223372036854775807|" + std::string("\0\xFF", 2), "2|Olá 🎓 longer than three|-1|<null>",
                "3|<null>|-9223372036854775808|", "4|" + std::string("a\0b", 3) + "|0|\x01"};
    }
    IDsResultSetPtr ForwardRead(int32_t MaxRows = 0) {
        IDsStatementPtr statement = Connection->CreateStatement();
        statement->SetResultSetType(rtForwardOnly);
        statement->SetMaxRows(MaxRows);
        return statement->ExecuteQuery("SELECT id, name, big, bin FROM t ORDER BY id");
    }
};

TEST_F(SqLiteForwardReadTest, OtherStatementsLeaveTheRowsAsTheQueryFoundThem) {
    struct TCase {
        const char* Name;
        std::function<void()> Meanwhile;
        // What the connection holds afterwards.
        std::string After;
    };
    const TCase cases[] = {
        {"update", [this] { Run("UPDATE t SET name = 'z', big = 5"); }, "4"},
        {"delete", [this] { Run("DELETE FROM t WHERE id > 1"); }, "1"},
        {"insert", [this] { Run("INSERT INTO t (id) VALUES (9)"); }, "5"},
        {"drop", [this] { Run("DROP TABLE t"); }, "<gone>"},
        {"another read",
         [this] {
             IDsResultSetPtr other = ForwardRead();
             int count = 0;
             while (other->Next()) ++count;
             EXPECT_EQ(count, 4);
         },
         "4"},
        {"close", [this] { Connection->Close(); }, "4"},
    };
    bool first = true;
    for (const TCase& c : cases)
        for (int readFirst : {0, 1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << c.Name << " after " << readFirst << " rows");
            if (!first) {
                TearDown();
                SetUp();
            }
            first = false;
            IDsResultSetPtr rows = ForwardRead();
            EXPECT_EQ(rows->GetType(), rtForwardOnly);
            std::vector<std::string> read;
            for (int i = 0; i < readFirst && rows->Next(); ++i) read.push_back(Stored(*rows));
            ASSERT_NO_THROW(c.Meanwhile());
            // The current row reads as it did.
            if (readFirst > 0 && readFirst <= 4) {
                EXPECT_EQ(Stored(*rows), read.back());
            }
            while (rows->Next()) read.push_back(Stored(*rows));
            EXPECT_EQ(read, Expected());
            EXPECT_FALSE(rows->Next());
            rows.reset();
            // No VM was left on the file: another connection can write it.
            Connection = DriverManager()->GetConnection(Url());
            std::string after;
            try {
                after = Scalar("SELECT count(*) FROM t");
            } catch (const EDsSQLException&) {
                after = "<gone>";
            }
            EXPECT_EQ(after, c.After);
        }
}

// With a transaction kept open, ending it while a forward read is open
// keeps the rows the read found, and each statement has its effect.
TEST_F(SqLiteForwardReadTest, EndingTheTransactionKeepsTheRowsRead) {
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit);
        Connection->SetAutoCommit(false);
        Connection->SetTransactionIsolation(tiSerializable);
        IDsResultSetPtr rows = ForwardRead();
        ASSERT_TRUE(rows->Next());
        Run("DELETE FROM t WHERE id = 2");
        if (commit)
            Connection->Commit();
        else
            Connection->Rollback();
        std::vector<std::string> read{Stored(*rows)};
        while (rows->Next()) read.push_back(Stored(*rows));
        EXPECT_EQ(read, Expected());
        EXPECT_EQ(Scalar("SELECT count(*) FROM t"), commit ? "3" : "4");
        Connection->SetTransactionIsolation(tiNone);
        Connection->SetAutoCommit(true);
        Run("INSERT OR IGNORE INTO t VALUES (2, 'Olá 🎓 longer than three', -1, NULL)");
    }
}

// A row that fails while the rows are taken is not a silent end: the next
// move raises the library's error, and the other statement still ran.
TEST_F(SqLiteForwardReadTest, AFailureWhileTakingTheRowsIsRaisedByTheRead) {
    IDsStatementPtr statement = Connection->CreateStatement();
    statement->SetResultSetType(rtForwardOnly);
    IDsResultSetPtr rows = statement->ExecuteQuery(
        "SELECT CASE WHEN id = 3 THEN abs(-9223372036854775807 - 1) ELSE id END FROM t ORDER BY id");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 1);
    Run("UPDATE t SET big = 1");
    EXPECT_THROW(rows->Next(), EDsSQLException);
    EXPECT_THROW(rows->Next(), EDsSQLException);
    EXPECT_EQ(Scalar("SELECT sum(big) FROM t"), "4");
}

// The same failure met by the read itself as it walks on, its cells read
// by their getters: raised by the move onto the failing row, not taken for
// the end of the rows.
TEST_F(SqLiteForwardReadTest, AFailureMetWhileWalkingIsRaisedByTheMove) {
    IDsStatementPtr statement = Connection->CreateStatement();
    statement->SetResultSetType(rtForwardOnly);
    IDsResultSetPtr rows = statement->ExecuteQuery(
        "SELECT id, CASE WHEN id = 3 THEN abs(-9223372036854775807 - 1) ELSE big END FROM t ORDER BY id");
    for (const auto& [id, big] : {std::pair<int32_t, int64_t>{1, INT64_MAX}, {2, -1}}) {
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetInt(1), id);
        EXPECT_EQ(rows->GetLong(2), big);
    }
    EXPECT_THROW(rows->Next(), EDsSQLException);
}

// A row limit holds across the rows taken: the rows read before and after.
TEST_F(SqLiteForwardReadTest, MaxRowsHoldsOverTheRowsTaken) {
    for (int readFirst : {0, 1, 2, 3}) {
        SCOPED_TRACE(readFirst);
        IDsResultSetPtr rows = ForwardRead(3);
        std::vector<std::string> read;
        for (int i = 0; i < readFirst && rows->Next(); ++i) read.push_back(Stored(*rows));
        Run("UPDATE t SET big = 1");
        while (rows->Next()) read.push_back(Stored(*rows));
        std::vector<std::string> expected = Expected();
        expected.resize(3);
        EXPECT_EQ(read, expected);
        Run("UPDATE t SET big = CASE id WHEN 1 THEN 9223372036854775807 WHEN 2 THEN -1"
            " WHEN 3 THEN -9223372036854775808 ELSE 0 END");
    }
}

}  // namespace
