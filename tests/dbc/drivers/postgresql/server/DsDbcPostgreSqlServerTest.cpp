// The PostgreSQL driver against the private PostgreSQL server: connecting
// through the driver manager, statements and typed reads, prepared
// statements, transactions, posting through the resolver, sequences, large
// objects and the catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "components/DsDataset.h"
#include "components/ReturningChangeChecks.h"
#include "components/ZeroByteLoginChecks.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSql.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlMetadata.h"
#include "dbc/drivers/postgresql/PgTestConnection.h"
#include "dbc/drivers/postgresql/PgTestServer.h"
#include "dbc/mysql/LogCapture.h"
#include "rtl/DateUtils.h"
#include "support/ErrorText.h"
#include "dbc/ZeroByteStatementChecks.h"

namespace {

// Runs the PostgreSQL driver against a live test server, reaching it through the driver manager
// and comparing what comes back with values worked out by hand. The fixture opens one connection
// for each test, drops what earlier tests left behind and offers short helpers to run a statement
// or fetch a single value. Tests that depend on connection options, on transactions or on a second
// observer open a connection of their own and use the fixture's to look at the committed state.
// Session settings made with SET belong to one connection, so the statements that rely on them
// have to go through that same connection. The two tests after the fixture work on a connection
// component instead and register the drivers themselves.
class PostgreSqlServer : public ::testing::Test {
protected:
    // Runs once, ahead of the first test of the suite, because the driver manager has to know the
    // drivers before SetUp asks it for a connection.
    static void SetUpTestSuite() { DsRegisterDrivers(); }

    // Cleans up before a test and not after it, so tables left by a run that stopped half way do
    // no harm. CASCADE also takes what depends on the tables, such as the view pg_items_view and
    // the foreign key to pg_parent. A test that creates anything under another name has to drop or
    // replace it itself, as those with pg_d$x$ and pg_add do.
    void SetUp() override {
        Connection = Connect();
        Run("DROP TABLE IF EXISTS pg_items, pg_parent, pg_lobs CASCADE");
        Run("DROP SEQUENCE IF EXISTS pg_counter, pg_high");
    }

    // Builds the URL for the given protocol name and hangs the options, written as "name=value",
    // after a "?". The connection comes back still closed and opens at its first use, so a test
    // can set the isolation level or auto commit before the server is reached.
    static IDsConnectionPtr Connect(const std::string& Pairs = "",
                                    const std::string& Protocol = "postgresql-8") {
        const auto& server = PgTestServer();
        std::string url = server.UrlFor(Protocol);
        if (!Pairs.empty()) url += "?" + Pairs;
        return DriverManager()->GetConnectionWithLogin(url, server.User, server.Password);
    }

    // Gives the number of rows changed. It goes through the fixture's connection, so a SET made
    // here holds for the later statements of the same test.
    int32_t Run(const std::string& SQL) { return Connection->CreateStatement()->ExecuteUpdate(SQL); }

    // Returns the first column of the first row as text. "<no row>" keeps an empty result apart
    // from an empty text, but a null reads as "" here.
    std::string Scalar(const std::string& SQL) {
        auto rows = Connection->CreateStatement()->ExecuteQuery(SQL);
        return rows->Next() ? rows->GetString(1) : "<no row>";
    }

    // One column for each kind of value the tests read. The serial key also creates the index
    // pg_items_pkey and the sequence pg_items_id_seq, which the catalogue test expects to find,
    // and the quotes keep the capitals of MixedCase, which the server would otherwise fold to
    // lower case.
    void CreateItems() {
        Run("CREATE TABLE pg_items (id serial PRIMARY KEY, name varchar(20), code char(5), "
            "price numeric(10,2), active bool, born date, seen timestamp, notes text, "
            "data bytea, \"MixedCase\" int4)");
    }

    // A new one for each test, already open once SetUp has run its drops. Rows that another
    // connection has not committed yet stay invisible to it.
    IDsConnectionPtr Connection;
};

// All three protocol names must lead to the same driver class. Creating the statement is what
// opens each connection, so IsClosed turns false without a call to Open.
TEST_F(PostgreSqlServer, ConnectsThroughEveryProtocol) {
    for (const char* protocol : {"postgresql", "postgresql-7", "postgresql-8"}) {
        auto connection = Connect("", protocol);
        ASSERT_TRUE(std::dynamic_pointer_cast<TDsPostgreSQLConnection>(connection)) << protocol;
        EXPECT_EQ(connection->CreateStatement()->ExecuteQuery("SELECT 1+1")->Next(), true);
        EXPECT_FALSE(connection->IsClosed());
        connection->Close();
        EXPECT_TRUE(connection->IsClosed());
    }
    // The type name comes from the object id the server gives the type: 1043 is varchar, and an id
    // the server does not know yields an empty name, not an error.
    auto postgres = std::dynamic_pointer_cast<IDsPostgreSQLConnection>(Connection);
    EXPECT_GE(postgres->ServerMajorVersion(), 9);
    EXPECT_EQ(postgres->TypeNameOfOid(1043), "varchar");
    EXPECT_EQ(postgres->TypeNameOfOid(999999), "");
}

TEST_F(PostgreSqlServer, FailedOpenRaisesAndStaysClosed) {
    // Capturing starts before the connection is made, so the connect message is among the entries.
    TLogCapture log;
    // The test server's URL is cut at its last "/" and another database name put there, so host,
    // port and login stay right and the missing database is the one reason to fail. Getting the
    // connection must not raise yet, since this call stands outside the try block.
    auto connection = DriverManager()->GetConnectionWithLogin(
        PgTestServer().UrlFor("postgresql-8").substr(0, PgTestServer().UrlFor("postgresql-8").rfind('/')) +
            "/no_such_database",
        PgTestServer().User, PgTestServer().Password);
    try {
        connection->Open();
        FAIL() << "opened a missing database";
    } catch (const EDsSQLException& e) {
        EXPECT_TRUE(StartsWith(e.Message(), "SQL Error: ")) << e.Message();
    }
    EXPECT_TRUE(connection->IsClosed());
    ASSERT_FALSE(log.Entries().empty());
    // The attempt is logged although it failed, and it is the last entry.
    EXPECT_EQ(log.Entries().back().Message, "CONNECT TO \"no_such_database\" AS USER \"quorvia\"");
}

TEST_F(PostgreSqlServer, TypedReads) {
    CreateItems();
    // The bytes 00 FF 27 hold a zero byte, a byte above ASCII and an apostrophe, which break a
    // reader that stops at zero or mixes up text and bytes.
    EXPECT_EQ(Run("INSERT INTO pg_items (name, code, price, active, born, seen, notes, data) "
                  "VALUES ('pen  ', 'ab', 12.50, true, '2007-03-05', '2007-03-05 10:20:30', "
                  "'long text', '\\x00ff27'::bytea)"),
              1);
    // Leaves the other columns null apart from id, for the reads of nulls further down.
    Run("INSERT INTO pg_items (name) VALUES (NULL)");
    // The tenth column is an expression cast to varchar without a length. It has no declared size
    // to report, so its precision is expected to be the fallback of 255.
    auto rows = Connection->CreateStatement()->ExecuteQuery(
        "SELECT name, code, price, active, born, seen, notes, data, id, CAST(name || 'x' AS varchar) AS expr "
        "FROM pg_items ORDER BY id");
    auto meta = rows->GetMetadata();
    EXPECT_EQ(meta->GetColumnType(1), stString);
    EXPECT_EQ(meta->GetPrecision(1), 20);
    EXPECT_EQ(meta->GetColumnType(3), stBigDecimal);
    EXPECT_EQ(meta->GetColumnType(4), stBoolean);
    EXPECT_EQ(meta->GetColumnType(5), stDate);
    EXPECT_EQ(meta->GetColumnType(6), stTimestamp);
    EXPECT_EQ(meta->GetColumnType(7), stAsciiStream);
    EXPECT_EQ(meta->GetColumnType(8), stBinaryStream);
    EXPECT_EQ(meta->GetColumnType(9), stInteger);
    // For an integer column the precision is its width in bytes, 4 for int4, and not a number of
    // digits.
    EXPECT_EQ(meta->GetPrecision(9), 4);
    EXPECT_EQ(meta->GetPrecision(10), 255);

    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), "pen  ");  // varchar keeps its blanks
    EXPECT_EQ(rows->GetString(2), "ab");     // char loses them
    EXPECT_DOUBLE_EQ(rows->GetDouble(3), 12.5);
    EXPECT_TRUE(rows->GetBoolean(4));
    EXPECT_EQ(rows->GetDate(5), EncodeDate(2007, 3, 5));
    // A TDateTime counts days, with the time as a fraction: 10:20:30 is 37230 seconds, or about
    // 0.4309 of a day. The tolerance of 1e-9 day is under a tenth of a millisecond.
    const TDateTime seen = EncodeDate(2007, 3, 5) + EncodeTime(10, 20, 30, 0);
    EXPECT_NEAR(rows->GetTimestamp(6), seen, 1e-9);
    // The time stamp read as a date loses its fraction, and read as a time it loses its whole
    // days.
    EXPECT_EQ(rows->GetDate(6), EncodeDate(2007, 3, 5));
    EXPECT_NEAR(rows->GetTime(6), EncodeTime(10, 20, 30, 0), 1e-9);
    EXPECT_EQ(rows->GetBlob(7)->GetString(), "long text");
    // The length 3 has to be given, because a literal that starts with a zero byte would otherwise
    // make an empty string.
    EXPECT_EQ(rows->GetBlob(8)->GetString(), std::string("\0\xFF'", 3));
    // WasNull speaks of the last value read, so it has to be asked right after the getter it is
    // meant for.
    EXPECT_FALSE(rows->WasNull());

    ASSERT_TRUE(rows->Next());
    // A null text reads as "", the same as an empty one; WasNull alone tells them apart.
    EXPECT_EQ(rows->GetString(1), "");
    EXPECT_TRUE(rows->WasNull());
    EXPECT_TRUE(rows->IsNull(8));
    EXPECT_TRUE(rows->GetBlob(8)->IsEmpty());
    EXPECT_FALSE(rows->Next());

    // All rows are in memory: the cursor moves both ways.
    EXPECT_FALSE(rows->MoveAbsolute(0));
    // Position 0 stands before the first row. With two rows, 3 and 5 both end up after the last
    // one, and a move that lands on no row returns false.
    EXPECT_TRUE(rows->IsBeforeFirst());
    EXPECT_TRUE(rows->MoveAbsolute(2));
    EXPECT_FALSE(rows->MoveAbsolute(3));
    EXPECT_TRUE(rows->IsAfterLast());
    EXPECT_FALSE(rows->MoveAbsolute(5));
    EXPECT_TRUE(rows->IsAfterLast());
    EXPECT_THROW(rows->GetString(11), EDsSQLException);
}

// The cache reads each row in one pass; every column must read there as the
// native result set's getter of the column's type reads it, nulls included.
TEST_F(PostgreSqlServer, OnePassRowsEqualTheGettersReads) {
    // The casts in the first row give the sixteen columns their types. The second row is all
    // nulls, and the third holds edge values such as the lowest integers and empty texts.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would show.
    const std::string query =
        "SELECT * FROM (VALUES "
        "(1::smallint, 70000::int, 9007199254740993::bigint, 0.1::real, 0.1::float8, 1234567.891::numeric(12,3), "
        " true, DATE '2007-03-05', TIME '10:20:30', TIMESTAMP '2007-03-05 10:20:30.25', 'ab'::char(5), "
        " 'pen  '::varchar(20), 'long text'::text, '\\x00ff27'::bytea, -0.0::float8, 123.45::money), "
        "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "(-32768, -2147483648, -9223372036854775808, -1.5e-7, 1e300, -0.000000000000000001, false, "
         " DATE '1899-12-30', TIME '23:59:59.999', TIMESTAMP '2099-12-31 23:59:59', '', '', '', '\\x'::bytea, "
         " 2.675, '-1.00'::money)) AS t";
    // Runs the query and renders each field as text. The concurrency picks the reader: rcReadOnly
    // gives the native result set, rcUpdatable the cached one, so comparing the two lists compares
    // the two ways of reading.
    const auto read = [&](TDsResultSetConcurrency Concurrency) {
        auto statement = Connection->CreateStatement();
        statement->SetResultSetConcurrency(Concurrency);
        auto rows = statement->ExecuteQuery(query);
        auto meta = rows->GetMetadata();
        std::vector<std::string> out;
        while (rows->Next()) {
            for (int32_t i = 1; i <= meta->GetColumnCount(); ++i) {
                char number[64];
                std::string value;
                // The getter follows the type the result set reports. Numbers are printed with
                // enough digits to tell neighbouring values apart, 9 for a float, 17 for a double
                // and 21 for an extended long double, so a difference in the last bit is not
                // rounded away.
                switch (meta->GetColumnType(i)) {
                    case stBoolean: value = rows->GetBoolean(i) ? "true" : "false"; break;
                    case stByte: value = std::to_string(rows->GetByte(i)); break;
                    case stShort: value = std::to_string(rows->GetShort(i)); break;
                    case stInteger: value = std::to_string(rows->GetInt(i)); break;
                    case stLong: value = std::to_string(rows->GetLong(i)); break;
                    case stFloat:
                        std::snprintf(number, sizeof number, "%.9g", rows->GetFloat(i));
                        value = number;
                        break;
                    case stDouble:
                        std::snprintf(number, sizeof number, "%.17g", rows->GetDouble(i));
                        value = number;
                        break;
                    case stBigDecimal:
                        std::snprintf(number, sizeof number, "%.21Lg", rows->GetBigDecimal(i));
                        value = number;
                        break;
                    case stDate:
                        std::snprintf(number, sizeof number, "%.17g", rows->GetDate(i));
                        value = number;
                        break;
                    case stTime:
                        std::snprintf(number, sizeof number, "%.17g", rows->GetTime(i));
                        value = number;
                        break;
                    case stTimestamp:
                        std::snprintf(number, sizeof number, "%.17g", rows->GetTimestamp(i));
                        value = number;
                        break;
                    case stAsciiStream: case stBinaryStream: value = rows->GetBlob(i)->GetString(); break;
                    default: value = rows->GetString(i); break;
                }
                // The type goes in front of the value, so a column reported with another type
                // fails even if its text agrees. WasNull is asked after the switch has read the
                // field.
                out.push_back(std::to_string(meta->GetColumnType(i)) + ":" + (rows->WasNull() ? "<null>" : value));
            }
        }
        return out;
    };
    const std::vector<std::string> native = read(rcReadOnly);
    // Three rows of sixteen columns. Without the count, two lists that were both empty would
    // compare as equal.
    ASSERT_EQ(native.size(), 48u);
    EXPECT_EQ(read(rcUpdatable), native);
    // Fields lie row after row, so index 2 is the third column of the first row, the bigint, and
    // index 10 the char(5), whose padding blanks are gone.
    EXPECT_EQ(native[2], std::to_string(stLong) + ":9007199254740993");
    EXPECT_EQ(native[10], std::to_string(stString) + ":ab");
}

// The cache's row pass remembers each date column's month from row to row:
// dates and time stamps that stay in a month, step into the next one, jump
// back and forth across years (leap days, year 1 and 9999, before Christ,
// infinity) and alternate with nulls read through the cache exactly as the
// native getters read them.
TEST_F(PostgreSqlServer, CachedDatesFromRowToRowEqualTheGettersReads) {
    // Three groups follow each other by n, which starts at 0, 100 and 200. The first is 46 days in
    // a row from 2000-02-20, passing 29 February and the end of March. The second moves on 397
    // days at a time, with a null at each third row. The third jumps between far-off dates.
    // Without ORDER BY the steps from row to row would not be certain.
    const std::string query =
        "SELECT d, d + TIME '13:14:15' AS s FROM ("
        "SELECT DATE '2000-02-20' + n AS d, n FROM generate_series(0, 45) AS n "
        "UNION ALL SELECT CASE WHEN n % 3 = 0 THEN NULL ELSE DATE '1996-02-29' + (n * 397) END, 100 + n "
        "FROM generate_series(0, 30) AS n "
        "UNION ALL SELECT x, 200 + row_number() OVER () FROM unnest(ARRAY[DATE '0001-01-01', "
        "DATE '9999-12-31', DATE '0001-01-31', DATE '9999-12-01', DATE '0044-03-15 BC', DATE '2000-01-31', "
        "DATE '2000-03-31', DATE 'infinity', DATE '2000-03-01', DATE '1899-12-30', DATE '1899-12-29']) AS x"
        ") AS t ORDER BY n";
    // Same comparison as for the typed columns, the date as column 1 and the time stamp as column
    // 2. A null date makes the time stamp null too, so both columns meet the nulls.
    const auto read = [&](TDsResultSetConcurrency Concurrency) {
        auto statement = Connection->CreateStatement();
        statement->SetResultSetConcurrency(Concurrency);
        auto rows = statement->ExecuteQuery(query);
        std::vector<std::string> out;
        while (rows->Next()) {
            for (int32_t i : {1, 2}) {
                // The value is read before WasNull is asked, since the answer belongs to the last
                // read. Both getters give a TDateTime, printed with 17 digits so that no
                // difference is lost.
                const TDateTime value = i == 1 ? rows->GetDate(i) : rows->GetTimestamp(i);
                char number[64];
                std::snprintf(number, sizeof number, "%.17g", value);
                out.push_back(rows->WasNull() ? "<null>" : number);
            }
        }
        return out;
    };
    const std::vector<std::string> native = read(rcReadOnly);
    // Two columns over 46, 31 and 11 rows, 176 values in all.
    ASSERT_EQ(native.size(), 2u * (46 + 31 + 11));
    EXPECT_EQ(read(rcUpdatable), native);
    // 2000-02-20 is day 36576; the time stamp adds 13:14:15.
    EXPECT_EQ(native[0], "36576");
    // 13:14:15 is 47655 seconds, or 0.55156 of a day. The first eight characters are enough and
    // leave out the digits that depend on rounding.
    EXPECT_EQ(native[1].substr(0, 8), "36576.55");
}

// A varchar(n) counts characters: n characters of several bytes each read
// whole through the cache too, and the cache keeps no copy of the client's
// result once it has every row.
TEST_F(PostgreSqlServer, CachedTextsOfManyByteCharactersReadWhole) {
    // The lengths count characters: four of two bytes take 8 bytes and four of four bytes take 16,
    // both in a varchar(4). A buffer sized by the declared length alone would cut them.
    Run("CREATE TABLE pg_items (id int4 PRIMARY KEY, name varchar(4), code char(3))");
    const std::vector<std::string> names = {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                                            "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
                                            "abcd"};
    // The code is the first three characters of the name. Each name has four characters of equal
    // width, so size / 4 * 3 falls on a character boundary: 6 of 8 bytes, 12 of 16, 3 of 4.
    for (size_t i = 0; i < names.size(); ++i)
        Run("INSERT INTO pg_items VALUES (" + std::to_string(i + 1) + ", '" + names[i] + "', '" +
            names[i].substr(0, names[i].size() / 4 * 3) + "')");
    for (TDsResultSetConcurrency concurrency : {rcReadOnly, rcUpdatable}) {
        auto statement = Connection->CreateStatement();
        statement->SetResultSetConcurrency(concurrency);
        auto rows = statement->ExecuteQuery("SELECT id, name, code FROM pg_items ORDER BY id");
        // The client holds every row: their count is known at once.
        if (auto* counted = dynamic_cast<TDsAbstractResultSet*>(rows.get())) {
            // Asked before the first Next, so the count cannot come from having walked through the
            // rows.
            EXPECT_EQ(counted->KnownRowCount(), 3) << concurrency;
        }
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(rows->Next()) << concurrency;
            EXPECT_EQ(rows->GetString(2), names[i]) << concurrency << " row " << i;
            EXPECT_EQ(rows->GetString(3), names[i].substr(0, names[i].size() / 4 * 3)) << concurrency;
        }
        EXPECT_FALSE(rows->Next());
        // Every row is taken: the rows read again from the cache.
        if (concurrency == rcUpdatable) {
            // Going back after the end must be served from the cache, first row and last.
            ASSERT_TRUE(rows->First());
            EXPECT_EQ(rows->GetString(2), names[0]);
            ASSERT_TRUE(rows->Last());
            EXPECT_EQ(rows->GetString(2), names.back());
        }
    }
}

// Execute tells by its result whether there is a result set to fetch: false for the INSERT, whose
// row count is then read from GetUpdateCount, and true for the SELECT.
TEST_F(PostgreSqlServer, ExecuteAndUpdateCounts) {
    CreateItems();
    auto statement = Connection->CreateStatement();
    EXPECT_FALSE(statement->Execute("INSERT INTO pg_items (name) VALUES ('a'), ('b')"));
    EXPECT_EQ(statement->GetUpdateCount(), 2);
    EXPECT_TRUE(statement->Execute("SELECT name FROM pg_items"));
    EXPECT_EQ(statement->GetUpdateCount(), 2);
    EXPECT_TRUE(statement->GetResultSet()->Next());
    // Serial ids start at 1, so the condition matches nothing. That counts as 0 rows and is no
    // error.
    EXPECT_EQ(statement->ExecuteUpdate("UPDATE pg_items SET name = 'c' WHERE id < 0"), 0);
}

TEST_F(PostgreSqlServer, AZeroByteInTheStatementTextIsRefusedNotCutThere) {
    CreateItems();
    Run("INSERT INTO pg_items (name) VALUES ('a'), ('b')");
    // Both rows must still be there after each refusal. Had the part of the text before the zero
    // byte been sent as a statement of its own, the count would have dropped.
    for (const std::string& text : ZeroByteDeletes("pg_items", "id")) {
        ExpectZeroByteTextRefused(Connection, text);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM pg_items"), "2");
    }
}

TEST_F(PostgreSqlServer, AMarkerInATextTheServerReadsWithBackslashEscapesIsNoParameter) {
    // With standard_conforming_strings off the server reads "\'" in a plain
    // text as a quote: read as standard, the "?" in the text after it took
    // the value, which ran as SQL.
    for (const char* standard : {"on", "off"}) {
        SCOPED_TRACE(standard);
        // The setting belongs to the session, so it is made on the connection that prepares the
        // statement.
        Run(std::string("SET standard_conforming_strings = ") + standard);
        Run("SET escape_string_warning = off");
        // Both texts hold three columns and one real marker. With the setting off, the first
        // literal is a\' and ends at the quote after it. Read as standard, '' would be a doubled
        // quote, the literal would run on to the quote before the first "?", and that "?" would
        // seem to stand outside.
        const std::string sql = std::string(standard) == "on" ? "SELECT 'a\\', '?', ?"
                                                              : "SELECT 'a\\'', '?', ?";
        auto select = Connection->PrepareStatement(sql);
        // Pasted in as bare SQL, this value would change the condition and comment out the rest,
        // so the three columns below also show that it arrived as a text.
        select->SetString(1, " OR 1=1 -- ");
        IDsResultSetPtr rs;
        try {
            rs = select->ExecuteQueryPrepared();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        ASSERT_TRUE(rs->Next());
        EXPECT_EQ(rs->GetMetadata()->GetColumnCount(), 3);
        EXPECT_EQ(rs->GetString(1), std::string(standard) == "on" ? "a\\" : "a'");
        EXPECT_EQ(rs->GetString(2), "?");
        EXPECT_EQ(rs->GetString(3), " OR 1=1 -- ");
    }
    Run("SET standard_conforming_strings = on");
}

TEST_F(PostgreSqlServer, ServerErrorsCarryTheSqlState) {
    try {
        Connection->CreateStatement()->ExecuteUpdate("UPDATE pg_missing SET x = 1");
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        EXPECT_TRUE(StartsWith(e.Message(), "SQL Error: ")) << e.Message();
        // 42P01 is the SQLSTATE for an undefined table. The driver reports no number of its own,
        // so the state is what a caller can tell errors apart by.
        EXPECT_EQ(e.GetStatusCode(), "42P01");
        EXPECT_EQ(e.GetErrorCode(), 0);
    }
    // The connection goes on working.
    EXPECT_EQ(Scalar("SELECT 7"), "7");
}

// Values go in through an INSERT with typed parameters and come back through a SELECT that itself
// looks the row up by a parameter.
TEST_F(PostgreSqlServer, PreparedParametersRoundTrip) {
    CreateItems();
    auto insert = Connection->PrepareStatement(
        "INSERT INTO pg_items (name, price, active, born, seen, notes, data) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    const std::string hostile = "O'Neil \\ '); DROP TABLE pg_items; --";
    insert->SetString(1, hostile.substr(0, 20));
    insert->SetDouble(2, 7.25);
    insert->SetBoolean(3, false);
    insert->SetDate(4, EncodeDate(2007, 3, 5));
    insert->SetTimestamp(5, EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0));
    TMemoryStream text;
    text.Write(hostile.data(), static_cast<int64_t>(hostile.size()));
    insert->SetAsciiStream(6, &text);
    // Zero, one, an apostrophe, a backslash and FF. The length 5 is needed because the literal
    // starts with a zero byte.
    const std::string bytes("\0\x01'\\\xFF", 5);
    TMemoryStream binary;
    binary.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    insert->SetBinaryStream(7, &binary);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);
    // Just the first parameter is set again; the second run takes the other six as they were.
    insert->SetNull(1, stString);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);

    auto select = Connection->PrepareStatement(
        "SELECT name, price, active, born, seen, notes, data FROM pg_items WHERE name = ?");
    select->SetString(1, hostile.substr(0, 20));
    auto rows = select->ExecuteQueryPrepared();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), hostile.substr(0, 20));
    EXPECT_DOUBLE_EQ(rows->GetDouble(2), 7.25);
    EXPECT_FALSE(rows->GetBoolean(3));
    EXPECT_EQ(rows->GetDate(4), EncodeDate(2007, 3, 5));
    EXPECT_NEAR(rows->GetTimestamp(5), EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0), 1e-9);
    EXPECT_EQ(rows->GetBlob(6)->GetString(), hostile);
    EXPECT_EQ(rows->GetBlob(7)->GetString(), bytes);
    // The null has to arrive as NULL and not as an empty text, which this condition would not
    // find.
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_items WHERE name IS NULL"), "1");

    // Two markers but one value: the missing one raises an error and is not quietly sent as null.
    auto tooFew = Connection->PrepareStatement("SELECT ? + ?");
    tooFew->SetInt(1, 1);
    EXPECT_THROW(tooFew->ExecuteQueryPrepared(), EDsSQLException);
}

// A "?" inside a comment, nested comments too, or inside a literal is no
// parameter: the one marker outside takes the value.
TEST_F(PostgreSqlServer, MarkersInCommentsAndLiteralsAreNoParameters) {
    // A statement with one real marker, and the text its single column gives when that marker is
    // 5.
    struct Case {
        const char* SQL;
        const char* Expected;
    };
    const Case cases[] = {{"SELECT ? /* outer /* inner ? */ still ? */ + 1", "6"},
                          {"SELECT /* a /* b */ c ? */ ? * 2", "10"},
                          {"SELECT ? -- ?\n + 1", "6"},
                          {"SELECT '?' || ?", "?5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SQL);
        auto statement = Connection->PrepareStatement(c.SQL);
        statement->SetInt(1, 5);
        auto rows = statement->ExecuteQueryPrepared();
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetString(1), c.Expected);
    }
}

// A "$" inside a name is part of the name, as the server reads it, not the
// start of a dollar-quoted text: a marker after a name such as pg_d$x$ was
// taken for text and sent as it was.
TEST_F(PostgreSqlServer, ADollarInsideANameStartsNoQuotedText) {
    // SetUp does not know this name, so the test drops the table before and after.
    Run("DROP TABLE IF EXISTS pg_d$x$");
    Run("CREATE TABLE pg_d$x$ (a$b$c int, n text)");
    Run("INSERT INTO pg_d$x$ VALUES (5, 'five'), (6, 'six')");
    // The statement mixes both uses of "$": in the names it is an ordinary character, while $$?$$
    // is a true dollar-quoted text whose "?" is no marker. One parameter is left, after a$b$c,
    // where $b$ could be mistaken for an opening tag.
    auto statement = Connection->PrepareStatement("SELECT n FROM pg_d$x$ WHERE a$b$c = ? AND n <> $$?$$");
    statement->SetInt(1, 6);
    auto rows = statement->ExecuteQueryPrepared();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), "six");
    EXPECT_FALSE(rows->Next());
    Run("DROP TABLE pg_d$x$");
}

// A text escaped by the connection and pasted between plain quotes is the
// same text on the server, whether backslashes escape there or not: backslash
// escapes let a quote end the literal (a value of "x\' OR 1=1 --" ran as
// SQL); a zero byte, which no text of the server holds, is refused, and a
// connection not open yet is opened to escape.
TEST_F(PostgreSqlServer, EscapedTextsPastedBetweenQuotesStayTheText) {
    // A quote, a backslash at the very end where it would meet the closing quote, a backslash
    // before a quote, characters of two bytes, nothing but quotes, and the empty text.
    const std::vector<std::string> texts = {"it's", "back\\slash\\", "x\\' OR 1=1 --", "S\xC3\xA3o Jo\xC3\xA3o", "''", ""};
    for (const char* standard : {"on", "off"}) {
        SCOPED_TRACE(standard);
        // The right escaping depends on this setting: with it off a backslash has to be doubled,
        // with it on a doubled one would stay double in the text.
        Run(std::string("SET standard_conforming_strings = ") + standard);
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            // The letters on both sides show that the literal ends where it should: "it's" must
            // give "ait'sb", and a literal that ran on would swallow the 'b'.
            EXPECT_EQ(Scalar("SELECT 'a' || '" + Connection->EscapeString(text) + "' || 'b'"), "a" + text + "b");
        }
    }
    EXPECT_THROW(Connection->EscapeString(std::string("a\0b", 3)), EDsSQLException);
    auto closed = Connect();
    ASSERT_TRUE(closed->IsClosed());
    EXPECT_EQ(closed->EscapeString("it's"), "it''s");
}

TEST_F(PostgreSqlServer, TransactionBlocksCommitAndRollBack) {
    CreateItems();
    TLogCapture log;
    // A second connection does the work, so that the fixture's one sees from outside what has
    // really been committed.
    auto connection = Connect();
    // Level and auto commit are set while the connection is still closed. Creating the statement
    // opens it and starts the block with these settings, which is why the log is checked right
    // after.
    connection->SetTransactionIsolation(tiReadCommitted);
    connection->SetAutoCommit(false);
    auto statement = connection->CreateStatement();
    EXPECT_TRUE(log.Contains("BEGIN"));
    EXPECT_TRUE(log.Contains("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    statement->ExecuteUpdate("INSERT INTO pg_items (name) VALUES ('rolled back')");
    connection->Rollback();
    // The same statement goes on working after the rollback, and this insert belongs to a new
    // block: the count below stays 0 until Commit.
    statement->ExecuteUpdate("INSERT INTO pg_items (name) VALUES ('kept')");
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_items"), "0");  // not committed yet
    connection->Commit();
    // string_agg joins the names of the whole table, so "kept" alone also shows that the row
    // rolled back is gone.
    EXPECT_EQ(Scalar("SELECT string_agg(name, ',') FROM pg_items"), "kept");

    // Without "beginreq" the block starts with the isolation level alone.
    log.Clear();
    // The log had to be emptied first, since the BEGIN of the first connection would make the
    // check below fail.
    auto noBegin = Connect("beginreq=false");
    noBegin->SetTransactionIsolation(tiSerializable);
    // The statement itself is not used; creating it opens the connection and starts the block.
    noBegin->CreateStatement();
    EXPECT_FALSE(log.Contains("BEGIN"));
    EXPECT_TRUE(log.Contains("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"));
}

TEST_F(PostgreSqlServer, ResolverPostsInsertsUpdatesAndDeletes) {
    CreateItems();
    Run("INSERT INTO pg_items (id, name, notes) VALUES (1, 'one', 'first'), (2, 'two', 'second')");
    auto statement = Connection->CreateStatement();
    // Changes made through the result set need an updatable one, which a plain read-only query
    // does not give.
    statement->SetResultSetConcurrency(rcUpdatable);
    auto rows = statement->ExecuteQuery("SELECT id, name, notes FROM pg_items ORDER BY id");
    ASSERT_TRUE(rows->Next());
    // The apostrophe has to survive the UPDATE statement that posts the row.
    rows->UpdateString(2, "uno's");
    rows->UpdateRow();
    ASSERT_TRUE(rows->Next());
    rows->DeleteRow();
    // The new row is filled in on a separate insert row and reaches the table with InsertRow. Its
    // notes are left unset.
    rows->MoveToInsertRow();
    rows->UpdateInt(1, 3);
    rows->UpdateString(2, "three");
    rows->InsertRow();
    // Read by a statement of its own, so it shows what the server stored and not what the result
    // set remembers.
    EXPECT_EQ(Scalar("SELECT string_agg(id || ':' || name, ',' ORDER BY id) FROM pg_items"),
              "1:uno's,3:three");
}

// The sequence starts at 5, so two calls give 5 and 6, and GetCurrentValue repeats the last value
// without drawing another.
TEST_F(PostgreSqlServer, Sequences) {
    Run("CREATE SEQUENCE pg_counter START 5");
    auto sequence = Connection->CreateSequence("pg_counter", 1);
    EXPECT_EQ(sequence->GetNextValue(), 5);
    EXPECT_EQ(sequence->GetNextValue(), 6);
    EXPECT_EQ(sequence->GetCurrentValue(), 6);
    // The expression is a piece of SQL with blanks around it, ready to be put into a larger
    // statement.
    EXPECT_EQ(sequence->NextValueExpression(), " NEXTVAL('pg_counter') ");
    auto found = Connection->GetMetadata()->GetSequences("", "", "pg_counter");
    ASSERT_TRUE(found->Next());
    // The sequence was created without a schema name and is found in "public".
    EXPECT_EQ(found->GetStringByName("SEQUENCE_SCHEM"), "public");
    EXPECT_FALSE(found->Next());
}

// A sequence that reached the largest 64-bit value gives it exactly, then
// the server's own error, not a wrapped value or 0; one the server does not
// know is its error too, naming it.
TEST_F(PostgreSqlServer, ASequenceAtItsLargestValueOrUnknownIsTheServersError) {
    // The start is one below the largest 64-bit value, so two draws are left. A double would round
    // both to 2^63, which would show in the exact comparisons.
    Run("CREATE SEQUENCE pg_high START 9223372036854775806");
    auto sequence = Connection->CreateSequence("pg_high", 1);
    EXPECT_EQ(sequence->GetNextValue(), INT64_MAX - 1);
    EXPECT_EQ(sequence->GetNextValue(), INT64_MAX);
    const std::string error = ErrorOf([&] { sequence->GetNextValue(); });
    EXPECT_NE(error.find("reached maximum value"), std::string::npos) << error;
    // The failed draw leaves the current value where it was.
    EXPECT_EQ(sequence->GetCurrentValue(), INT64_MAX);
    // Creating the object and drawing from it share one lambda, so the test does not depend on
    // which of the two raises the error.
    const std::string unknown = ErrorOf([&] { Connection->CreateSequence("pg_no_such", 1)->GetNextValue(); });
    EXPECT_NE(unknown.find("pg_no_such"), std::string::npos) << unknown;
}

// An oid column holds the number of a large object, whose bytes the server stores apart from the
// row.
TEST_F(PostgreSqlServer, LargeObjectsInOidColumns) {
    Run("CREATE TABLE pg_lobs (id int4 PRIMARY KEY, picture oid)");
    // With this option the driver treats oid columns as binary streams, both for the parameter and
    // for the column type read back below.
    auto connection = Connect("oidasblob=true");
    // The server allows work on large objects only inside a transaction block. Setting a level
    // gives the connection one, and it lasts until the Commit after the inserts.
    connection->SetTransactionIsolation(tiReadCommitted);
    std::string bytes;
    // Values run from 0 to 250 and start over, so zero bytes are included. A period of 251 does
    // not line up with blocks of a round size, so a piece lost or swapped would show.
    for (int i = 0; i < 2500; ++i) bytes += static_cast<char>(i % 251);
    auto insert = connection->PrepareStatement("INSERT INTO pg_lobs VALUES (?, ?)");
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    insert->SetInt(1, 1);
    insert->SetBinaryStream(2, &stream);
    insert->ExecuteUpdatePrepared();
    insert->SetInt(1, 2);
    // A null stream must leave the column null and read back as an empty blob.
    insert->SetNull(2, stBinaryStream);
    insert->ExecuteUpdatePrepared();
    connection->Commit();

    // Read on the same connection, because the option that makes an oid a blob belongs to it and
    // the fixture's connection was opened without it.
    auto rows = connection->CreateStatement()->ExecuteQuery(
        "SELECT picture FROM pg_lobs ORDER BY id");
    EXPECT_EQ(rows->GetMetadata()->GetColumnType(1), stBinaryStream);
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetBlob(1)->GetString(), bytes);
    ASSERT_TRUE(rows->Next());
    EXPECT_TRUE(rows->GetBlob(1)->IsEmpty());
}

TEST_F(PostgreSqlServer, TablesAndColumns) {
    CreateItems();
    Run("CREATE VIEW pg_items_view AS SELECT id FROM pg_items");
    auto metadata = Connection->GetMetadata();
    // The backslash makes "_" an ordinary character, which would otherwise stand for any single
    // one, and "%" matches the rest. The empty list asks for all table types.
    auto tables = metadata->GetTables("", "", "pg\\_item%", {});
    std::vector<std::string> found;
    while (tables->Next())
        found.push_back(tables->GetStringByName("TABLE_NAME") + "/" +
                        tables->GetStringByName("TABLE_TYPE"));
    // The index and the sequence come from the serial primary key. The comparison also fixes the
    // order: by type, then the names.
    EXPECT_EQ(found, (std::vector<std::string>{"pg_items_pkey/INDEX", "pg_items_id_seq/SEQUENCE",
                                               "pg_items/TABLE", "pg_items_view/VIEW"}));
    // The system's own tables are not user tables.
    auto user = metadata->GetTables("", "", "pg_class", {"TABLE"});
    EXPECT_FALSE(user->Next());
    // The same name asked for under the system type is found, so the empty answer above is due to
    // the type and not to the name.
    auto system = metadata->GetTables("", "", "pg_class", {"SYSTEM TABLE"});
    EXPECT_TRUE(system->Next());

    auto columns = metadata->GetColumns("", "public", "pg_items", "");
    // What the catalogue should tell about one column.
    struct Expected {
        const char* Name;
        int Size;
        bool CaseSensitive;  // needs quoting: upper case, or a key word
    };
    // Fixed types give their width in bytes, such as 4 for a date and 8 for a time stamp; varchar
    // and char give their declared length and numeric its digits. text and bytea have no limit and
    // give -1. "name" needs quoting as a key word, MixedCase for its capitals.
    const Expected expected[] = {{"id", 4, false},    {"name", 20, true}, {"code", 5, false},
                                 {"price", 10, false}, {"active", 1, false}, {"born", 4, false},
                                 {"seen", 8, false},  {"notes", -1, false}, {"data", -1, false},
                                 {"MixedCase", 4, true}};
    for (const Expected& e : expected) {
        // The columns have to come in the order of the table's definition, since rows and
        // expectations are walked side by side.
        ASSERT_TRUE(columns->Next()) << e.Name;
        EXPECT_EQ(columns->GetStringByName("COLUMN_NAME"), e.Name);
        EXPECT_EQ(columns->GetIntByName("COLUMN_SIZE"), e.Size) << e.Name;
        EXPECT_EQ(columns->GetBooleanByName("CASE_SENSITIVE"), e.CaseSensitive) << e.Name;
    }
    EXPECT_FALSE(columns->Next());
    auto price = metadata->GetColumns("", "", "pg_items", "price");
    ASSERT_TRUE(price->Next());
    EXPECT_EQ(price->GetIntByName("DECIMAL_DIGITS"), 2);
    EXPECT_EQ(price->GetIntByName("NUM_PREC_RADIX"), 10);
    EXPECT_EQ(price->GetIntByName("DATA_TYPE"), stBigDecimal);
    auto id = metadata->GetColumns("", "", "pg_items", "id");
    ASSERT_TRUE(id->Next());
    // NOT NULL follows from the primary key, and the default that draws from the sequence from the
    // type serial.
    EXPECT_EQ(id->GetStringByName("IS_NULLABLE"), "NO");
    EXPECT_TRUE(StartsWith(id->GetStringByName("COLUMN_DEF"), "nextval("));

    // A pattern holding an apostrophe is written as a literal, not as SQL.
    EXPECT_FALSE(metadata->GetTables("", "", "x' OR ''='", {})->Next());
}

// A numeric column's declared digits and decimals reach the result's
// columns, the catalogue and a dataset's field definitions: the server
// packs both into one modifier, the digits in its high half. A numeric
// declared without them tells none.
TEST_F(PostgreSqlServer, NumericColumnsTellTheirDeclaredDigitsAndDecimals) {
    // In the server's modifier numeric(18,6) is 18 * 65536 + 6 plus a fixed 4, so 1179658. The
    // digits come back by taking off the 4 and shifting right by 16 bits, the decimals from the
    // low half.
    Run("CREATE TABLE pg_items (id serial PRIMARY KEY, a numeric(18,6), b numeric(30,10), c numeric)");
    struct Expected {
        const char* Name;
        int Precision;
        int Scale;
    };
    // The plain numeric is expected to give 0 for both, which here means "not declared".
    const Expected expected[] = {{"a", 18, 6}, {"b", 30, 10}, {"c", 0, 0}};

    auto rows = Connection->CreateStatement()->ExecuteQuery("SELECT a, b, c FROM pg_items");
    auto meta = rows->GetMetadata();
    // The dataset needs a connection component, separate from the fixture's connection. It is
    // declared before the query, so it is also destroyed after it.
    TDsConnection component(nullptr);
    PointAtPgTestServer(component);
    TDsQuery query(nullptr);
    query.SetConnection(&component);
    query.GetSQL()->SetText("SELECT a, b, c FROM pg_items");
    // The table is empty, so the field definitions must come from the result's description and not
    // from any row.
    query.Open();
    // The same three columns are checked in three places: the result set's metadata, counted from
    // 1, the catalogue and the dataset's field definitions.
    for (int i = 0; i < 3; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(meta->GetColumnType(i + 1), stBigDecimal);
        EXPECT_EQ(meta->GetPrecision(i + 1), e.Precision);
        EXPECT_EQ(meta->GetScale(i + 1), e.Scale);
        auto column = Connection->GetMetadata()->GetColumns("", "", "pg_items", e.Name);
        ASSERT_TRUE(column->Next());
        EXPECT_EQ(column->GetIntByName("COLUMN_SIZE"), e.Precision);
        EXPECT_EQ(column->GetIntByName("DECIMAL_DIGITS"), e.Scale);
        const TFieldDef* def = query.GetFieldDefs()->FindDef(e.Name);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->Precision, e.Precision);
    }
    query.Close();
    component.Disconnect();
}

TEST_F(PostgreSqlServer, KeysIndexesAndPrivileges) {
    // A key of two columns, so that the order of the key parts and the pairing of the foreign
    // key's columns can be checked.
    Run("CREATE TABLE pg_parent (a int4, b int4, PRIMARY KEY (a, b))");
    CreateItems();
    // The reference names no columns and so means the parent's primary key: pa goes with a, pb
    // with b.
    Run("ALTER TABLE pg_items ADD COLUMN pa int4, ADD COLUMN pb int4, ADD CONSTRAINT items_parent "
        "FOREIGN KEY (pa, pb) REFERENCES pg_parent ON DELETE CASCADE ON UPDATE SET NULL");
    Run("CREATE UNIQUE INDEX pg_items_name ON pg_items (name)");
    Run("CREATE INDEX pg_items_code ON pg_items USING hash (code)");
    auto metadata = Connection->GetMetadata();

    auto keys = metadata->GetPrimaryKeys("", "", "pg_parent");
    ASSERT_TRUE(keys->Next());
    EXPECT_EQ(keys->GetStringByName("COLUMN_NAME"), "a");
    ASSERT_TRUE(keys->Next());
    // The second key column carries the number 2, so the parts count from 1. The name
    // pg_parent_pkey is the one the server gives a key declared without a name.
    EXPECT_EQ(keys->GetIntByName("KEY_SEQ"), 2);
    EXPECT_EQ(keys->GetStringByName("PK_NAME"), "pg_parent_pkey");

    auto imported = metadata->GetImportedKeys("", "", "pg_items");
    // A foreign key of two columns gives two rows, one per pair, in the order of the key.
    for (const char* column : {"a", "b"}) {
        ASSERT_TRUE(imported->Next());
        EXPECT_EQ(imported->GetStringByName("PKTABLE_NAME"), "pg_parent");
        EXPECT_EQ(imported->GetStringByName("PKCOLUMN_NAME"), column);
        EXPECT_EQ(imported->GetStringByName("FKCOLUMN_NAME"), std::string("p") + column);
        // ON DELETE CASCADE is told as 0 and ON UPDATE SET NULL as 2. The constraint was not
        // declared deferrable, which is told as 7.
        EXPECT_EQ(imported->GetIntByName("DELETE_RULE"), 0);
        EXPECT_EQ(imported->GetIntByName("UPDATE_RULE"), 2);
        EXPECT_EQ(imported->GetStringByName("FK_NAME"), "items_parent");
        EXPECT_EQ(imported->GetIntByName("DEFERRABILITY"), 7);
    }
    EXPECT_FALSE(imported->Next());
    // The same link seen from the parent's side, where pg_items is the table that refers to it.
    auto exported = metadata->GetExportedKeys("", "", "pg_parent");
    ASSERT_TRUE(exported->Next());
    EXPECT_EQ(exported->GetStringByName("FKTABLE_NAME"), "pg_items");

    // The first flag asks for unique indexes alone, so the hash index pg_items_code must be
    // missing here and present in the list without the flag.
    auto unique = metadata->GetIndexInfo("", "", "pg_items", true, false);
    std::vector<std::string> names;
    while (unique->Next()) names.push_back(unique->GetStringByName("INDEX_NAME"));
    EXPECT_EQ(names, (std::vector<std::string>{"pg_items_name", "pg_items_pkey"}));
    auto all = metadata->GetIndexInfo("", "", "pg_items", false, false);
    // Stays false both when the index is not listed and when it has another type, so the one check
    // covers both.
    bool hashed = false;
    while (all->Next())
        if (all->GetStringByName("INDEX_NAME") == "pg_items_code")
            hashed = all->GetIntByName("TYPE") == 2;
    EXPECT_TRUE(hashed);

    // Until a first GRANT the server keeps no privilege list for a table. The GRANT writes one
    // holding the owner's own rights along with those of PUBLIC, which is why both appear below.
    Run("GRANT SELECT, INSERT ON pg_parent TO PUBLIC");
    auto privileges = metadata->GetTablePrivileges("", "", "pg_parent");
    std::vector<std::string> rows;
    while (privileges->Next())
        rows.push_back(privileges->GetStringByName("GRANTEE") + ":" +
                       privileges->GetStringByName("PRIVILEGE") + ":" +
                       privileges->GetStringByName("IS_GRANTABLE"));
    // Each row is joined as grantee, privilege and whether it may be passed on. PUBLIC got its
    // rights without the grant option, while the owner may pass on its own. The order of the rows
    // is left open.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "PUBLIC:INSERT:NO"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "PUBLIC:SELECT:NO"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "quorvia:SELECT:YES"), rows.end());
    // One row per privilege letter of the owner's entry; the grantor's name
    // after "/" adds none.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const std::string& r) { return StartsWith(r, "quorvia:"); }),
              StrToIntDef(Scalar("SELECT length(split_part(split_part(relacl[1]::text, '=', 2), "
                                 "'/', 1)) FROM pg_class WHERE relname = 'pg_parent'"),
                          0));
}

TEST_F(PostgreSqlServer, ProceduresAndTheirColumns) {
    // OR REPLACE lets the test run again on the same database, since SetUp drops no functions.
    Run("CREATE OR REPLACE FUNCTION pg_add(a int4, b int4) RETURNS int4 AS 'SELECT a + b' "
        "LANGUAGE sql");
    auto metadata = Connection->GetMetadata();
    auto procedures = metadata->GetProcedures("", "public", "pg_add");
    ASSERT_TRUE(procedures->Next());
    // The function returns a value, which the catalogue tells as 2.
    EXPECT_EQ(procedures->GetIntByName("PROCEDURE_TYPE"), 2);
    auto columns = metadata->GetProcedureColumns("", "public", "pg_add", "");
    std::vector<std::string> names;
    while (columns->Next())
        names.push_back(columns->GetStringByName("COLUMN_NAME") + "/" +
                        columns->GetStringByName("TYPE_NAME"));
    // The result comes first under a fixed name. The parameters follow by position, counted from
    // 0, and not under their declared names a and b.
    EXPECT_EQ(names, (std::vector<std::string>{"returnValue/int4", "$0/int4", "$1/int4"}));
}

TEST_F(PostgreSqlServer, Capabilities) {
    auto metadata = Connection->GetMetadata();
    EXPECT_EQ(metadata->GetDatabaseProductName(), "PostgreSQL");
    EXPECT_EQ(metadata->GetDriverVersion(), "1.1");
    EXPECT_TRUE(metadata->StoresLowerCaseIdentifiers());
    // A single backslash, the character that makes "_" literal in the search pattern of the table
    // test.
    EXPECT_EQ(metadata->GetSearchStringEscape(), "\\");
    EXPECT_EQ(metadata->GetMaxColumnNameLength(), 64);
    EXPECT_EQ(metadata->GetMaxColumnsInIndex(), 32);
    EXPECT_TRUE(metadata->SupportsTransactionIsolationLevel(tiSerializable));
    // The driver offers serializable but not repeatable read, so a caller has to ask before
    // choosing a level.
    EXPECT_FALSE(metadata->SupportsTransactionIsolationLevel(tiRepeatableRead));
    // EscapeLiteral is reached through the driver's own metadata class, hence the cast, which
    // gives null if another driver had answered.
    auto postgres = std::dynamic_pointer_cast<TDsPostgreSQLDatabaseMetadata>(metadata);
    ASSERT_TRUE(postgres);
    // Escaped by the client for the connection (standard strings are on).
    EXPECT_EQ(postgres->EscapeLiteral("it's a\\b"), "'it''s a\\b'");
    // The answer does not depend on the table, so a name that does not exist gets it too. ctid is
    // the place of a row's stored version and changes when the row is updated.
    auto versions = metadata->GetVersionColumns("", "", "no_such_table");
    ASSERT_TRUE(versions->Next());
    EXPECT_EQ(versions->GetStringByName("COLUMN_NAME"), "ctid");
}

// A host, user, password or database name with a zero byte and more after
// it is refused: the client library was given the text before it, so the
// right password followed by anything at all logged in.
TEST(PgLogin, AValueWithAZeroByteIsRefused) {
    // Outside the fixture nothing has registered the drivers yet when this test runs alone. In a
    // full run the call comes again in the same process, so registering has to bear being
    // repeated.
    DsRegisterDrivers();
    // The callback fills the component with a working login for this server, while the check
    // itself is shared with other code.
    ExpectZeroByteLoginRefused([](TDsConnection& Connection) { PointAtPgTestServer(Connection); });
}

// An update object's UPDATE or DELETE ... RETURNING that reached no row (it
// was moved away meanwhile) was told stored: the edit was lost unseen.
TEST(PgUpdateObject, AChangeReturningRowsThatReachedNoRowIsToldNotFound) {
    DsRegisterDrivers();
    TDsConnection connection(nullptr);
    PointAtPgTestServer(connection);
    // The component is connected before the check gets it, so a server that cannot be reached
    // fails here and not inside the check.
    connection.Connect();
    ExpectReturningChangeOfNoRowToldNotFound(connection, "qv_returning");
}

}  // namespace
