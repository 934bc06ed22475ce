// The MySQL statements and result sets against the private MariaDB server.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <cmath>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/mysql/DsDbcMySql.h"
#include "dbc/mysql/DsDbcMySqlResultSet.h"
#include "dbc/mysql/DsDbcMySqlStatement.h"
#include "dbc/mysql/LogCapture.h"
#include "rtl/DateUtils.h"
#include "support/TestServer.h"

namespace {

template <typename F>
std::string ErrorOf(F&& Action) {
    try {
        Action();
    } catch (const EDsSQLException& e) {
        return e.Message();
    }
    return "no error";
}

class MySqlStatements : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DsRegisterDrivers(); }

    void SetUp() override { Connection = Connect(); }

    static IDsConnectionPtr Connect(const std::string& Pairs = "") {
        const auto& server = TestServer();
        std::string url = server.Url;
        if (!Pairs.empty()) url += "?" + Pairs;
        return DriverManager()->GetConnectionWithLogin(url, server.User, server.Password);
    }

    void Run(const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); }

    // The first row's column 1 of a query, as text.
    std::string Value(const std::string& SQL) {
        IDsResultSetPtr rs = Connection->CreateStatement()->ExecuteQuery(SQL);
        if (!rs->Next()) return "<no row>";
        std::string value = rs->GetString(1);
        return rs->WasNull() ? "<null>" : value;
    }

    // A table of 1..Count.
    void Numbers(const std::string& Table, int Count) {
        Run("DROP TABLE IF EXISTS " + Table);
        Run("CREATE TABLE " + Table + " (n INT NOT NULL)");
        std::string values;
        for (int i = 1; i <= Count; ++i) values += (i > 1 ? "),(" : "(") + std::to_string(i);
        Run("INSERT INTO " + Table + " VALUES " + values + ")");
    }

    IDsConnectionPtr Connection;
};

std::string Prepared(const IDsPreparedStatementPtr& Statement) {
    return std::dynamic_pointer_cast<TDsMySQLPreparedStatement>(Statement)->PrepareSQL();
}

}  // namespace

TEST_F(MySqlStatements, CreateInsertAndSelectWithEmulatedParameters) {
    Run("DROP TABLE IF EXISTS qv_stmt_people");
    Run("CREATE TABLE qv_stmt_people (id INT PRIMARY KEY, name VARCHAR(40), active CHAR(1), "
        "born DATE, seen DATETIME, note TEXT)");

    auto insert = Connection->PrepareStatement("INSERT INTO qv_stmt_people VALUES (?, ?, ?, ?, ?, ?)");
    const TDateTime march5 = EncodeDate(2008, 3, 5);
    const TDateTime seen = march5 + EncodeTime(14, 7, 9, 0);
    insert->SetInt(1, 1);
    insert->SetString(2, "O'Brien");
    insert->SetBoolean(3, true);
    insert->SetDate(4, march5);
    insert->SetTimestamp(5, seen);
    insert->SetNull(6, stAsciiStream);
    EXPECT_EQ(Prepared(insert),
              "INSERT INTO qv_stmt_people VALUES (1, 'O\\'Brien', 'Y', '2008-03-05', "
              "'2008-03-05 14:07:09', NULL)");
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);
    insert->SetInt(1, 2);
    insert->SetString(2, "Ana; DROP TABLE qv_stmt_people; --\\");
    insert->SetBoolean(3, false);
    insert->SetString(6, "observação");
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);

    auto select = Connection->PrepareStatement("SELECT * FROM qv_stmt_people WHERE id = ?");
    select->SetInt(1, 1);
    IDsResultSetPtr rs = select->ExecuteQueryPrepared();
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetStringByName("name"), "O'Brien");
    EXPECT_EQ(rs->GetString(3), "Y");
    EXPECT_TRUE(rs->GetBoolean(3));
    EXPECT_EQ(rs->GetDate(4), march5);
    EXPECT_NEAR(rs->GetTimestamp(5), seen, 1e-8);
    EXPECT_TRUE(rs->IsNull(6));
    EXPECT_FALSE(rs->Next());

    select->SetInt(1, 2);
    rs = select->ExecuteQueryPrepared();
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetString(2), "Ana; DROP TABLE qv_stmt_people; --\\");
    EXPECT_FALSE(rs->GetBoolean(3));
    EXPECT_EQ(rs->GetUnicodeString(6), u"observação");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_people"), "2");
}

// A text parameter reaches the server byte for byte, and a WHERE with it
// finds its row, whether the server reads backslashes as escapes or not
// (there a zero byte goes into the statement as it is).
TEST_F(MySqlStatements, TextParametersTravelWholeWithAndWithoutBackslashEscapes) {
    const std::vector<std::string> texts = {
        "O'Brien", "a\\b", "\\'", "x\\", std::string("a\0b", 3), std::string("\0'\0", 3),
        std::string("\\\0", 2), "'; DELETE FROM qv_stmt_escapes; --"};
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        Run(std::string("SET SESSION sql_mode = '") + mode + "'");
        Run("DROP TABLE IF EXISTS qv_stmt_escapes");
        Run("CREATE TABLE qv_stmt_escapes (id INT PRIMARY KEY, t VARCHAR(40), b VARBINARY(40))");
        auto insert = Connection->PrepareStatement("INSERT INTO qv_stmt_escapes VALUES (?, ?, ?)");
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(i);
            insert->SetInt(1, static_cast<int32_t>(i));
            insert->SetString(2, texts[i]);
            insert->SetBytes(3, TByteDynArray(texts[i].begin(), texts[i].end()));
            int32_t inserted = 0;
            EXPECT_EQ(ErrorOf([&] { inserted = insert->ExecuteUpdatePrepared(); }), "no error");
            EXPECT_EQ(inserted, 1);
            auto select = Connection->PrepareStatement(
                "SELECT t, b FROM qv_stmt_escapes WHERE t = ? AND b = ?");
            select->SetString(1, texts[i]);
            select->SetBytes(2, TByteDynArray(texts[i].begin(), texts[i].end()));
            IDsResultSetPtr rs;
            EXPECT_EQ(ErrorOf([&] { rs = select->ExecuteQueryPrepared(); }), "no error");
            ASSERT_TRUE(rs && rs->Next());
            EXPECT_EQ(rs->GetString(1), texts[i]);
            EXPECT_EQ(rs->GetString(2), texts[i]);
            EXPECT_FALSE(rs->Next());
        }
        EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_escapes"), std::to_string(texts.size()));
    }
    Run("SET SESSION sql_mode = DEFAULT");
}

TEST_F(MySqlStatements, MarkersInExecutableCommentsAreParametersTheServerSees) {
    // The server runs what "/*!", "/*!50100" and "/*M!" hold; a "?" in a
    // string, a plain comment or an optimizer hint is no marker.
    auto select = Connection->PrepareStatement(
        "SELECT 1 /*! + ? */ /*!50100 + ? */ /*M! + ? */ /*M!100100 + ? */, "
        "CONCAT('?' /* ? */ /*!, ?*/) /*+ ? */");
    for (int32_t i = 1; i <= 4; ++i) select->SetInt(i, 10 * i);
    // A "*/" in a value stays inside its string.
    select->SetString(5, "*/ , 'x");
    IDsResultSetPtr rs;
    ASSERT_EQ(ErrorOf([&] { rs = select->ExecuteQueryPrepared(); }), "no error");
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetString(1), "101");
    EXPECT_EQ(rs->GetString(2), "?*/ , 'x");
    EXPECT_FALSE(rs->Next());
}

TEST_F(MySqlStatements, AMarkerInAnExecutableCommentTheServerPassesOverStaysThere) {
    // MariaDB passes over "/*!80000" and versions above its own: a value put
    // there would close the comment at its "*/"; the marker stays unfilled.
    for (const char* version : {"80000", "999999"}) {
        SCOPED_TRACE(version);
        auto select = Connection->PrepareStatement(std::string("SELECT ? /*!") + version +
                                                   " , ? */");
        select->SetInt(1, 7);
        select->SetString(2, "*/ , 'injected' -- ");
        IDsResultSetPtr rs;
        ASSERT_EQ(ErrorOf([&] { rs = select->ExecuteQueryPrepared(); }), "no error");
        ASSERT_TRUE(rs->Next());
        EXPECT_EQ(rs->GetMetadata()->GetColumnCount(), 1);
        EXPECT_EQ(rs->GetString(1), "7");
    }
}

TEST_F(MySqlStatements, AMarkerInALiteralOrNameTheServerReadsIsNoParameter) {
    // A backslash is a byte as any in a back-quoted name, and in a literal
    // where the session has NO_BACKSLASH_ESCAPES: read as an escape, the
    // "?" in the literal after it took the value, which ran as SQL.
    const struct {
        const char* Mode;
        const char* SQL;
        const char* Second;
    } cases[] = {
        {"", "SELECT 1 AS `a\\`, '`?`', ?", "`?`"},
        {"NO_BACKSLASH_ESCAPES", "SELECT 1, 'a\\', '?', ?", "a\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SQL);
        Run(std::string("SET SESSION sql_mode = '") + c.Mode + "'");
        auto select = Connection->PrepareStatement(c.SQL);
        select->SetString(1, " OR 1=1 -- ");
        IDsResultSetPtr rs;
        ASSERT_EQ(ErrorOf([&] { rs = select->ExecuteQueryPrepared(); }), "no error");
        ASSERT_TRUE(rs->Next());
        const int32_t columns = rs->GetMetadata()->GetColumnCount();
        EXPECT_EQ(rs->GetString(2), c.Second);
        EXPECT_EQ(rs->GetString(columns), " OR 1=1 -- ");
        EXPECT_EQ(columns, std::string(c.Mode).empty() ? 3 : 4);
    }
    Run("SET SESSION sql_mode = DEFAULT");
}

TEST_F(MySqlStatements, AStatementRunAfterTheSessionModeChangedReadsItsTextAnew) {
    auto select = Connection->PrepareStatement("SELECT 1, 'a\\', '?', ?");
    select->SetString(1, " OR 1=1 -- ");
    Run("SET SESSION sql_mode = ''");
    // With backslash escapes the text has no end.
    EXPECT_NE(ErrorOf([&] { select->ExecuteQueryPrepared(); }), "no error");
    Run("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
    IDsResultSetPtr rs;
    ASSERT_EQ(ErrorOf([&] { rs = select->ExecuteQueryPrepared(); }), "no error");
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetMetadata()->GetColumnCount(), 4);
    EXPECT_EQ(rs->GetString(3), "?");
    EXPECT_EQ(rs->GetString(4), " OR 1=1 -- ");
    Run("SET SESSION sql_mode = DEFAULT");
}

TEST_F(MySqlStatements, FewerValuesThanPlaceholdersSendNothing) {
    Numbers("qv_stmt_few", 1);
    auto insert = Connection->PrepareStatement("INSERT INTO qv_stmt_few VALUES (?), (?)");
    insert->SetInt(1, 5);
    EXPECT_EQ(ErrorOf([&] { insert->ExecuteUpdatePrepared(); }),
              "Input parameter count is less then expected");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_few"), "1");
}

TEST_F(MySqlStatements, NullParametersAndTheirDefaults) {
    struct Case {
        const char* Properties;  // statement properties
        TDsSQLType Type;
        const char* Literal;
    };
    const Case cases[] = {
        {"", stTimestamp, "SELECT CURRENT_TIMESTAMP"},
        {"defaults=false", stTimestamp, "SELECT NULL"},
        {"defaults=true", stString, "SELECT CURRENT_TIMESTAMP"},
    };
    for (const auto& c : cases) {
        TStringList info;
        if (*c.Properties) info.Add(c.Properties);
        auto statement = Connection->PrepareStatementWithParams("SELECT ?", &info);
        statement->SetNull(1, c.Type);
        statement->SetDefaultValue(1, "CURRENT_TIMESTAMP");
        EXPECT_EQ(Prepared(statement), c.Literal) << c.Properties;
    }
    auto statement = Connection->PrepareStatement("SELECT ?, ?, ?, ?");
    statement->SetBinaryStream(1, nullptr);  // a stream made from none
    statement->SetUnicodeString(2, u"d'água");
    statement->SetDouble(3, 2.5);
    statement->SetTime(4, EncodeTime(7, 8, 9, 0));
    EXPECT_EQ(Prepared(statement), "SELECT NULL, 'd\\'água', 2.5, '07:08:09'");
}

TEST_F(MySqlStatements, AFloatParameterThatIsNoFiniteNumberIsRefusedBeforeItIsSent) {
    // Written as a bare word, an infinity or not-a-number was read by the
    // server as a column's name: here the columns nan and inf, whose values
    // an UPDATE stored in f without a word.
    Run("DROP TABLE IF EXISTS qv_stmt_nan");
    Run("CREATE TABLE qv_stmt_nan (id INT PRIMARY KEY, nan DOUBLE, inf DOUBLE, f DOUBLE)");
    Run("INSERT INTO qv_stmt_nan VALUES (1, 7, 8, 0)");
    const long double inf = std::numeric_limits<long double>::infinity();
    const std::function<void(IDsPreparedStatement&)> sets[] = {
        [](IDsPreparedStatement& s) { s.SetDouble(1, std::nan("")); },
        [&](IDsPreparedStatement& s) { s.SetDouble(1, static_cast<double>(inf)); },
        [&](IDsPreparedStatement& s) { s.SetDouble(1, static_cast<double>(-inf)); },
        [](IDsPreparedStatement& s) { s.SetFloat(1, std::nanf("")); },
        [&](IDsPreparedStatement& s) { s.SetBigDecimal(1, inf); },
    };
    for (size_t i = 0; i < std::size(sets); ++i) {
        SCOPED_TRACE(i);
        auto statement = Connection->PrepareStatement("UPDATE qv_stmt_nan SET f = ? WHERE id = 1");
        sets[i](*statement);
        try {
            statement->ExecuteUpdatePrepared();
            ADD_FAILURE() << "no error";
        } catch (const EDsSQLException& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The value of parameter 1 is not a finite number, which the server cannot store");
        }
        EXPECT_EQ(Value("SELECT f FROM qv_stmt_nan"), "0");
    }
    // A finite value still goes.
    auto statement = Connection->PrepareStatement("UPDATE qv_stmt_nan SET f = ? WHERE id = 1");
    statement->SetDouble(1, -2.5e300);
    EXPECT_EQ(statement->ExecuteUpdatePrepared(), 1);
    EXPECT_EQ(Value("SELECT f FROM qv_stmt_nan"), "-2.5e300");
}

// The day the date-time scale counts from, 1899-12-30, is a date the
// server holds, with a time or without: it reads as 0 and not null, where
// it was read as no date; the dates the calendar lacks read as null.
TEST_F(MySqlStatements, TheDayTheScaleCountsFromIsADateNotNull) {
    Run("SET SESSION sql_mode = ''");
    Run("DROP TABLE IF EXISTS qv_stmt_dayzero");
    Run("CREATE TABLE qv_stmt_dayzero (id INT NOT NULL PRIMARY KEY, d DATE, ts DATETIME)");
    Run("INSERT INTO qv_stmt_dayzero VALUES (1, '1899-12-30', '1899-12-30 00:00:00'), "
        "(2, '0000-00-00', '0000-00-00 00:00:00'), (3, '2020-02-00', '0000-00-00 00:00:00'), "
        "(4, '1899-12-29', '1899-12-30 12:00:00')");
    const struct {
        bool Null;
        TDateTime Date, Moment;
    } rows[] = {{false, 0, 0}, {true, 0, 0}, {true, 0, 0}, {false, -1, 0.5}};
    IDsResultSetPtr rs = Connection->CreateStatement()->ExecuteQuery("SELECT d, ts FROM qv_stmt_dayzero ORDER BY id");
    for (const auto& row : rows) {
        SCOPED_TRACE(&row - rows);
        ASSERT_TRUE(rs->Next());
        EXPECT_EQ(rs->IsNull(1), row.Null);
        EXPECT_EQ(rs->GetDate(1), row.Date);
        EXPECT_EQ(rs->WasNull(), row.Null);
        EXPECT_EQ(rs->IsNull(2), row.Null && row.Moment == 0);
        EXPECT_EQ(rs->GetTimestamp(2), row.Moment);
        EXPECT_EQ(rs->WasNull(), row.Null && row.Moment == 0);
    }
    Run("DROP TABLE qv_stmt_dayzero");
}

TEST_F(MySqlStatements, TypedReadsOfTheNativeResultSet) {
    Run("SET SESSION sql_mode = ''");
    Run("DROP TABLE IF EXISTS qv_stmt_types");
    Run("CREATE TABLE qv_stmt_types (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, "
        "d DATE, t TIME, ts DATETIME, v VARCHAR(10) NOT NULL, b BLOB)");
    Run("INSERT INTO qv_stmt_types (d, t, ts, v) VALUES "
        "('0000-00-00', '00:00:00', '0000-00-00 00:00:00', 'yes'), "
        "('1899-12-30', '12:00:00', '2008-03-05 14:07:09', '2'), "
        "('2008-03-05', NULL, NULL, 'abc')");
    auto statement = Connection->PrepareStatement("UPDATE qv_stmt_types SET b = ? WHERE id = 1");
    statement->SetBytes(1, TByteDynArray{'a', 0, 'b', 0, 0xff});
    EXPECT_EQ(statement->ExecuteUpdatePrepared(), 1);

    IDsResultSetPtr rs =
        Connection->CreateStatement()->ExecuteQuery("SELECT * FROM qv_stmt_types ORDER BY id");
    ASSERT_NE(std::dynamic_pointer_cast<TDsMySQLResultSet>(rs), nullptr);

    ASSERT_TRUE(rs->Next());
    EXPECT_TRUE(rs->IsNull(2));  // zero date
    EXPECT_EQ(rs->GetDate(2), 0);
    EXPECT_TRUE(rs->WasNull());
    EXPECT_EQ(rs->GetTimestamp(4), 0);
    EXPECT_TRUE(rs->WasNull());
    EXPECT_FALSE(rs->IsNull(3));  // a zero time is a value, but reads as null
    EXPECT_EQ(rs->GetTime(3), 0);
    EXPECT_TRUE(rs->WasNull());
    EXPECT_TRUE(rs->GetBoolean(5));
    const std::string bytes("a\0b\0\xff", 5);
    EXPECT_EQ(rs->GetString(6), bytes);
    EXPECT_EQ(rs->GetBytes(6), TByteDynArray({'a', 0, 'b', 0, 0xff}));
    EXPECT_EQ(rs->GetBlob(6)->GetString(), bytes);
    EXPECT_EQ(std::string(rs->GetPChar(6)), "a");

    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetDate(2), 0);  // day 0 of the scale, a date like any other
    EXPECT_FALSE(rs->WasNull());
    EXPECT_FALSE(rs->IsNull(2));
    EXPECT_DOUBLE_EQ(rs->GetTime(3), 0.5);
    EXPECT_TRUE(rs->GetBoolean(5));
    EXPECT_TRUE(rs->GetBlob(6)->IsEmpty());

    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetDate(2), EncodeDate(2008, 3, 5));
    EXPECT_FALSE(rs->WasNull());
    EXPECT_FALSE(rs->GetBoolean(5));
    EXPECT_EQ(rs->GetAsciiStream(3), nullptr);

    // Past the end the cursor stays after the last row.
    EXPECT_FALSE(rs->Next());
    EXPECT_EQ(rs->GetRow(), 4);
    EXPECT_FALSE(rs->Next());
    EXPECT_EQ(rs->GetRow(), 4);
    EXPECT_EQ(ErrorOf([&] { rs->GetInt(1); }), "Row data is not available");
    ASSERT_TRUE(rs->MoveAbsolute(2));
    EXPECT_EQ(rs->GetInt(1), 2);
    EXPECT_EQ(ErrorOf([&] { rs->GetInt(7); }), "Column with index 7 is not accessable");

    auto metadata = rs->GetMetadata();
    EXPECT_FALSE(metadata->IsSigned(1));
    EXPECT_TRUE(metadata->IsSigned(2));
    EXPECT_EQ(metadata->IsNullable(1), 1);  // auto-increment
    EXPECT_EQ(metadata->IsNullable(5), 0);
    EXPECT_EQ(metadata->IsNullable(2), 1);
    EXPECT_EQ(metadata->GetColumnType(2), stDate);
    EXPECT_EQ(metadata->GetColumnType(6), stBinaryStream);
}

TEST_F(MySqlStatements, UpdateCountsAndErrors) {
    Numbers("qv_stmt_counts", 7);
    auto statement = Connection->CreateStatement();
    EXPECT_EQ(statement->ExecuteUpdate("SELECT * FROM qv_stmt_counts WHERE n > 2"), 5);
    EXPECT_EQ(statement->ExecuteUpdate("UPDATE qv_stmt_counts SET n = n + 10 WHERE n < 3"), 2);
    EXPECT_EQ(statement->GetUpdateCount(), 2);
    EXPECT_FALSE(statement->Execute("DELETE FROM qv_stmt_counts WHERE n = 3"));
    EXPECT_EQ(statement->GetUpdateCount(), 1);

    EXPECT_EQ(ErrorOf([&] { statement->ExecuteQuery("UPDATE qv_stmt_counts SET n = n"); }),
              "Can not open a Resultset");
    TLogCapture log;
    try {
        statement->ExecuteUpdate("SELEC 1");
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1064);
        EXPECT_EQ(e.Message().rfind("SQL Error: You have an error in your SQL syntax", 0), 0u)
            << e.Message();
    }
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().Message, "SELEC 1");
    EXPECT_EQ(log.Entries().back().ErrorCode, 1064);

    log.Clear();
    statement->ExecuteUpdate("DELETE FROM qv_stmt_counts WHERE n = 4");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"DELETE FROM qv_stmt_counts WHERE n = 4"});
}

TEST_F(MySqlStatements, ExecuteKeepsTheLastResultSetUntilClose) {
    Numbers("qv_stmt_last", 3);
    auto statement = Connection->CreateStatement();
    ASSERT_TRUE(statement->Execute("SELECT n FROM qv_stmt_last ORDER BY n"));
    IDsResultSetPtr first = statement->GetResultSet();
    ASSERT_TRUE(first->Last());
    EXPECT_EQ(first->GetInt(1), 3);
    ASSERT_TRUE(statement->Execute("SELECT n * 2 FROM qv_stmt_last"));
    EXPECT_EQ(ErrorOf([&] { first->Next(); first->GetInt(1); }),
              "Operation is not allowed for closed dataset");
    IDsResultSetPtr second = statement->GetResultSet();
    statement->Close();
    EXPECT_EQ(statement->GetResultSet(), nullptr);
    EXPECT_EQ(ErrorOf([&] { second->FindColumn("n"); }),
              "Operation is not allowed for closed dataset");
}

TEST_F(MySqlStatements, MultipleResults) {
    auto connection = Connect("CLIENT_MULTI_STATEMENTS=true");
    auto statement = connection->CreateStatement();
    ASSERT_TRUE(statement->Execute("SELECT 1; SELECT 2"));
    IDsResultSetPtr rs = statement->GetResultSet();
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 1);
    EXPECT_TRUE(statement->GetMoreResults());
    rs = statement->GetResultSet();
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 2);
    EXPECT_FALSE(statement->GetMoreResults());
    EXPECT_EQ(statement->GetResultSet(), nullptr);
}

TEST_F(MySqlStatements, UseResultStreamsOrWrapsInACache) {
    Numbers("qv_stmt_stream", 5);
    TStringList info{"useresult=true"};
    auto scrollable = Connection->CreateStatementWithParams(&info);
    IDsResultSetPtr cached = scrollable->ExecuteQuery("SELECT n FROM qv_stmt_stream ORDER BY n");
    ASSERT_NE(std::dynamic_pointer_cast<IDsCachedResultSet>(cached), nullptr);
    ASSERT_TRUE(cached->Last());
    EXPECT_EQ(cached->GetInt(1), 5);
    ASSERT_TRUE(cached->First());
    EXPECT_EQ(cached->GetInt(1), 1);
    cached->Close();

    auto streaming = Connection->CreateStatementWithParams(&info);
    streaming->SetResultSetType(rtForwardOnly);
    IDsResultSetPtr native = streaming->ExecuteQuery("SELECT n FROM qv_stmt_stream ORDER BY n");
    ASSERT_NE(std::dynamic_pointer_cast<TDsMySQLResultSet>(native), nullptr);
    int sum = 0;
    while (native->Next()) sum += native->GetInt(1);
    EXPECT_EQ(sum, 15);
    EXPECT_EQ(ErrorOf([&] { native->First(); }), "Operation is not allowed in FORWARD ONLY mode");
    native->Close();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_stream"), "5");  // the connection is free again
}

// A stream the server fails in the middle raises its error at the row
// where it failed and again on every later Next: the rows read before it
// are not all the rows there are.
TEST_F(MySqlStatements, AStreamFailedMidwayKeepsFailing) {
    Numbers("qv_stmt_cut", 5000);
    TStringList info{"useresult=true"};
    auto statement = Connection->CreateStatementWithParams(&info);
    statement->SetResultSetType(rtForwardOnly);
    IDsResultSetPtr rows = statement->ExecuteQuery(
        "SELECT n, IF(n = 4000, (SELECT n FROM qv_stmt_cut), n) FROM qv_stmt_cut ORDER BY n");
    int read = 0;
    const auto readOn = [&] {
        try {
            while (rows->Next()) ++read;
        } catch (const EDsSQLException& e) {
            return e.GetErrorCode();
        }
        return 0;
    };
    EXPECT_EQ(readOn(), 1242);
    EXPECT_LT(read, 4000);
    EXPECT_EQ(readOn(), 1242);
    EXPECT_EQ(readOn(), 1242);
    rows->Close();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_cut"), "5000");  // the connection is free again
}

TEST_F(MySqlStatements, RowLimitOfTheStatement) {
    Numbers("qv_stmt_limit", 50);
    auto statement = Connection->CreateStatement();
    statement->SetMaxRows(10);
    statement->SetResultSetConcurrency(rcUpdatable);
    IDsResultSetPtr cached = statement->ExecuteQuery("SELECT n FROM qv_stmt_limit ORDER BY n");
    ASSERT_NE(std::dynamic_pointer_cast<IDsCachedResultSet>(cached), nullptr);
    EXPECT_EQ(cached->GetConcurrency(), rcUpdatable);
    ASSERT_TRUE(cached->Last());
    EXPECT_EQ(cached->GetRow(), 10);
    EXPECT_EQ(cached->GetInt(1), 10);
    // The rows beyond the limit were read through: the connection is free.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_limit"), "50");
    EXPECT_EQ(cached->GetInt(1), 10);

    statement->SetResultSetConcurrency(rcReadOnly);
    IDsResultSetPtr native = statement->ExecuteQuery("SELECT n FROM qv_stmt_limit ORDER BY n");
    int rows = 0;
    while (native->Next()) ++rows;
    EXPECT_EQ(rows, 10);
}

TEST_F(MySqlStatements, LabelsAreUniqueAndNamesAreFoundInAnyCase) {
    IDsResultSetPtr rs = Connection->CreateStatement()->ExecuteQuery(
        "SELECT 1 AS ID, 2 AS ID, 'Histórico' AS Titulo");
    auto metadata = rs->GetMetadata();
    EXPECT_EQ(metadata->GetColumnLabel(1), "ID");
    EXPECT_EQ(metadata->GetColumnLabel(2), "ID_1");
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetIntByName("ID_1"), 2);
    EXPECT_EQ(rs->GetUnicodeStringByName("TITULO"), u"Histórico");
}

TEST_F(MySqlStatements, NumberTextsReadAsTheSqlReaderReadsThem) {
    const std::vector<std::string> texts = {
        "0.1", "-12345.675", "1.", ".5", "+3", "-0", "1e3", " 7", "$5", "abc", "",
        "12345678901234567890.5", "0.0000000000000000001", "9223372036854775807",
        // Plain decimals read as doubles: the double of the extended value,
        // which for these differs from the double quotient of their digits.
        "0.17834092", "0.74461368", "12345678901.2345", "-0.00",
        // Around sixteen digits in all, leading and trailing zeros.
        "1234567890123456", "0123456789012345", "12345678901234567", "123456789012.3456",
        "1234567890.12345", "-0.0001", "000.000", "99999999.99", "-.25", "1.2.3", "12-3"};
    std::string sql = "SELECT ";
    for (size_t i = 0; i < texts.size(); ++i) sql += (i ? ", '" : "'") + texts[i] + "'";
    IDsResultSetPtr rs = Connection->CreateStatement()->ExecuteQuery(sql);
    ASSERT_TRUE(rs->Next());
    for (size_t i = 0; i < texts.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        EXPECT_EQ(rs->GetBigDecimal(column), SqlStrToFloatDef(texts[i], 0)) << texts[i];
        EXPECT_EQ(rs->GetDouble(column), static_cast<double>(SqlStrToFloatDef(texts[i], 0)))
            << texts[i];
    }
}

// The server may announce a result's columns and then fail (a duplicate met by
// INSERT ... RETURNING, a scalar subquery of several rows): the error comes
// with the rows, and must reach the caller with the server's message and code.
TEST_F(MySqlStatements, ErrorsSentInPlaceOfTheRowsKeepTheServerMessage) {
    Run("DROP TABLE IF EXISTS dsfix_stmt_rows");
    Run("CREATE TABLE dsfix_stmt_rows (n INT PRIMARY KEY)");
    Run("INSERT INTO dsfix_stmt_rows VALUES (1), (2)");
    const std::string duplicate = "INSERT INTO dsfix_stmt_rows VALUES (1) RETURNING n";
    const std::string subquery = "SELECT (SELECT n FROM dsfix_stmt_rows) FROM dsfix_stmt_rows";
    TStringList streamed{"useresult=true"};

    struct Case {
        const char* Name;
        std::function<void()> Action;
        int32_t Code;
        const char* Text;
    };
    const Case cases[] = {
        {"update count of a failing insert",
         [&] { Connection->CreateStatement()->ExecuteUpdate(duplicate); }, 1062, "Duplicate entry"},
        {"update count of a failing select",
         [&] { Connection->CreateStatement()->ExecuteUpdate(subquery); }, 1242, "more than 1 row"},
        {"execute of a failing insert",
         [&] { Connection->CreateStatement()->Execute(duplicate); }, 1062, "Duplicate entry"},
        {"query of a failing select",
         [&] { Connection->CreateStatement()->ExecuteQuery(subquery); }, 1242, "more than 1 row"},
        {"cached rows of a failing select",
         [&] {
             auto statement = Connection->CreateStatement();
             statement->SetResultSetConcurrency(rcUpdatable);
             statement->ExecuteQuery(subquery);
         },
         1242, "more than 1 row"},
        {"streamed rows of a failing select",
         [&] {
             auto statement = Connection->CreateStatementWithParams(&streamed);
             statement->SetResultSetType(rtForwardOnly);
             IDsResultSetPtr rs = statement->ExecuteQuery(subquery);
             while (rs->Next()) {
             }
         },
         1242, "more than 1 row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TLogCapture log;
        try {
            c.Action();
            ADD_FAILURE() << "no error";
        } catch (const EDsSQLException& e) {
            EXPECT_EQ(e.GetErrorCode(), c.Code) << e.Message();
            EXPECT_EQ(e.Message().rfind("SQL Error: ", 0), 0u) << e.Message();
            EXPECT_NE(e.Message().find(c.Text), std::string::npos) << e.Message();
        }
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(log.Entries().back().ErrorCode, c.Code);
        // The connection is ready for the next statement.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM dsfix_stmt_rows"), "2");
    }
}

// Once the cache holds every row the client's copy is freed; the rows, the
// text cells and the metadata still read from the cache, and edits post.
TEST_F(MySqlStatements, ACachedResultKeepsWorkingAfterTheClientRowsAreFreed) {
    Run("DROP TABLE IF EXISTS qv_stmt_release");
    Run("CREATE TABLE qv_stmt_release (n INT NOT NULL PRIMARY KEY, note TEXT NULL)");
    Run("INSERT INTO qv_stmt_release VALUES (1, 'um'), (2, NULL), (3, 'três')");
    auto statement = Connection->CreateStatement();
    statement->SetResultSetConcurrency(rcUpdatable);
    IDsResultSetPtr cached = statement->ExecuteQuery("SELECT n, note FROM qv_stmt_release ORDER BY n");
    auto native = std::dynamic_pointer_cast<TDsMySQLResultSet>(
        std::dynamic_pointer_cast<TDsCachedResultSet>(cached)->GetNativeResultSet());
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(cached->Last());
    EXPECT_FALSE(cached->Next());
    EXPECT_FALSE(native->MoveAbsolute(1));  // nothing left in the client
    std::string notes;
    for (cached->First(); !cached->IsAfterLast(); cached->Next())
        notes += (cached->IsNull(2) ? "-" : cached->GetString(2)) + ";";
    EXPECT_EQ(notes, "um;-;três;");
    EXPECT_EQ(cached->GetMetadata()->GetColumnLabel(2), "note");
    cached->MoveAbsolute(3);
    cached->UpdateString(2, "três e meio");
    cached->UpdateRow();
    EXPECT_EQ(Value("SELECT note FROM qv_stmt_release WHERE n = 3"), "três e meio");
}

// The rows a cache takes are kept by the native result set in its own
// compact form and freed as the cache takes them; the columns are described
// as for the client's stored result.
TEST_F(MySqlStatements, ACacheFreesTheNativeRowsItHasTaken) {
    Run("DROP TABLE IF EXISTS qv_stmt_step");
    Run("CREATE TABLE qv_stmt_step (n INT NOT NULL PRIMARY KEY, name VARCHAR(150) NOT NULL, "
        "note TEXT NULL)");
    // About 1 MB of text, so that the kept rows fill several chunks.
    Run("INSERT INTO qv_stmt_step SELECT seq, CONCAT('nome ', seq, REPEAT('x', 120)), "
        "IF(seq % 3 = 0, NULL, REPEAT('y', seq % 500)) FROM seq_1_to_6000");
    const std::string sql = "SELECT n, name, note FROM qv_stmt_step ORDER BY n";
    auto statement = Connection->CreateStatement();
    statement->SetResultSetConcurrency(rcUpdatable);
    IDsResultSetPtr cached = statement->ExecuteQuery(sql);
    auto native = std::dynamic_pointer_cast<TDsMySQLResultSet>(
        std::dynamic_pointer_cast<TDsCachedResultSet>(cached)->GetNativeResultSet());
    ASSERT_NE(native, nullptr);
    // Every row came before the query returned: the connection is free.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_step"), "6000");

    IDsResultSetPtr stored = Connection->CreateStatement()->ExecuteQuery(sql);
    for (int32_t column = 1; column <= 3; ++column) {
        EXPECT_EQ(cached->GetMetadata()->GetColumnType(column),
                  stored->GetMetadata()->GetColumnType(column));
        EXPECT_EQ(cached->GetMetadata()->GetPrecision(column),
                  stored->GetMetadata()->GetPrecision(column));
    }

    ASSERT_TRUE(cached->MoveAbsolute(5000));
    EXPECT_FALSE(native->MoveAbsolute(1));  // taken by the cache and freed
    ASSERT_TRUE(native->MoveAbsolute(5000));  // the native cursor back where the cache left it
    int64_t sum = 0, bytes = 0, nulls = 0;
    for (cached->First(); !cached->IsAfterLast(); cached->Next()) {
        ASSERT_TRUE(stored->Next());
        sum += cached->GetInt(1);
        ASSERT_EQ(cached->GetString(2), stored->GetString(2));
        const std::string note = cached->GetString(3);
        if (cached->WasNull())
            ++nulls;
        else
            bytes += static_cast<int64_t>(note.size());
        ASSERT_EQ(note, stored->GetString(3));
    }
    EXPECT_FALSE(stored->Next());
    EXPECT_EQ(sum, 6000 * 6001 / 2);
    EXPECT_EQ(nulls, 2000);
    EXPECT_GT(bytes, 0);
}

// Integers and date-times are read in place when the text has the server's
// plain form; every other text is read as before. Both give what the general
// readers give for the same text.
TEST_F(MySqlStatements, NumbersAndDateTimesReadAsTheGeneralReadersDo) {
    const char* texts[] = {"0", "-0", "7", "-2147483648", "2147483647", "2147483648",
                           "999999999", "1234567890", "-9223372036854775808",
                           "9223372036854775807", "9223372036854775808", "123456789012345678",
                           "+5", " 5", "5 ", "0x1F", "$1F", "1e3", "12a", "-", "",
                           "2008-09-01 12:30:15", "1899-12-29 06:00:00", "2008-02-30 10:00:00",
                           "2008-09-01 24:00:00", "2008-09-01 12:30:15.25", "2008-09-01"};
    for (const char* text : texts) {
        IDsResultSetPtr rs = Connection->CreateStatement()->ExecuteQuery(
            "SELECT '" + Connection->EscapeString(text) + "'");
        ASSERT_TRUE(rs->Next());
        EXPECT_EQ(rs->GetInt(1), StrToIntDef(text, 0)) << text;
        // A whole number beyond 64 bits has no 64-bit value: it raises.
        if (std::string(text) == "9223372036854775808")
            EXPECT_THROW(rs->GetLong(1), EDsSQLException);
        else
            EXPECT_EQ(rs->GetLong(1), StrToInt64Def(text, 0)) << text;
    }
    for (const char* text : texts) {
        IDsResultSetPtr rs = Connection->CreateStatement()->ExecuteQuery(
            "SELECT CAST('" + Connection->EscapeString(text) + "' AS DATETIME)");
        ASSERT_TRUE(rs->Next());
        const std::string sent = rs->GetString(1);
        if (rs->WasNull()) continue;
        EXPECT_EQ(rs->GetTimestamp(1), AnsiSqlDateToDateTime(std::string(sent) + " ")) << sent;
    }
}

// A cache takes each row from the driver in one pass (ReadRow) into a row
// it reuses, or into a packed row it fills as it stores it; the row it gets
// is the one the typed getters would give, column by column, for every
// column type, nulls and the texts that read as null (after values)
// included, and the edge values: the first and last days, decimals on
// either side of what a packed row keeps in its compact slot, zero bytes
// and emoji in texts, texts on either side of what a packed row keeps
// itself.
TEST_F(MySqlStatements, ARowReadInOnePassEqualsOneReadByTheGetters) {
    Run("SET SESSION sql_mode = ''");
    Run("DROP TABLE IF EXISTS qv_stmt_rows");
    Run("CREATE TABLE qv_stmt_rows (k INT NOT NULL PRIMARY KEY, b TINYINT(1), t TINYINT, "
        "s SMALLINT, i INT, g BIGINT, gu BIGINT UNSIGNED, f FLOAT, d DOUBLE, "
        "wide DECIMAL(30,10), money DECIMAL(10,2), v VARCHAR(20), vb VARBINARY(10), c CHAR(5), "
        "dt DATE, tm TIME, dtm DATETIME, y YEAR, tx TEXT, bl BLOB, e ENUM('a','b')) "
        "CHARACTER SET utf8mb4");
    Run("INSERT INTO qv_stmt_rows VALUES "
        "(1, 1, -128, -32768, -2147483648, -9223372036854775808, 18446744073709551615, "
        "1.5, -2.25e300, 12345678901234567890.0123456789, -99999999.99, 'O''Neil \\\"x', "
        "'a\\0b', 'ç', '0000-00-00', '00:00:00', '0000-00-00 00:00:00', 2008, 'texto', "
        "'\\0\\1', 'b'), "
        "(2, 0, 127, 32767, 2147483647, 9223372036854775807, 0, 0, 0.1, 0, 0.01, '', '', '', "
        "'1899-12-30', '12:30:15', '2008-09-01 12:30:15', 0, '', '', 'a'), "
        "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "(4, 2, 5, 6, 7, 8, 9, -0.0, 1e-300, 0.0000000001, 1.10, 'Avenida Paulista', 'xyz', "
        "'abc', '2008-02-29', '-838:59:59', '1899-12-29 06:00:00', 1901, "
        "REPEAT('observação ', 300), REPEAT('z', 3000), NULL), "
        "(5, 1, 0, 0, 0, 0, 0, 0, 0, 3602879.7018963967, -99999999.99, 'a\\0😀', 'x', 'ç😀', "
        "'0001-01-01', '00:00:01', '0001-01-01 00:00:00', 2155, REPEAT('y', 2048), 'b', 'a'), "
        "(6, 0, 0, 0, 0, 0, 0, 0, 0, 3602879.7018963968, 99999999.99, '😀😀😀😀😀', '', '', "
        "'9999-12-31', '23:59:59', '9999-12-31 23:59:59', 1901, REPEAT('y', 2049), '', 'b'), "
        "(7, 0, 0, 0, 0, 0, 0, 0, 0, -3602879.7018963968, 0, 'x', '', '', "
        "'2000-01-01', '23:59:59', '2000-01-01 00:00:00', 1901, CONCAT('😀', REPEAT('y', 2044)), "
        "'', 'b')");

    IDsResultSetPtr rs =
        Connection->CreateStatement()->ExecuteQuery(
            "SELECT * FROM qv_stmt_rows ORDER BY FIELD(k, 4, 1, 2, 3, 5, 6, 7)");
    auto native = std::dynamic_pointer_cast<TDsMySQLResultSet>(rs);
    ASSERT_NE(native, nullptr);
    TDsColumnInfoList columns;
    const IDsResultSetMetadataPtr metadata = rs->GetMetadata();
    for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i) {
        TDsColumnInfo& info = columns.Add();
        info.ColumnLabel = metadata->GetColumnLabel(i);
        info.Precision = metadata->GetPrecision(i);
        info.ColumnType = metadata->GetColumnType(i);
    }
    TDsRowAccessor onePass(columns), byGetters(columns);
    TDsRowArena onePassArena(onePass.GetRowSize()), byGettersArena(byGetters.GetRowSize());
    onePass.SetArena(&onePassArena);
    byGetters.SetArena(&byGettersArena);
    int rows = 0;
    onePass.Alloc();
    byGetters.Alloc();
    TDsRowBuffer* const full = onePass.GetRowBuffer();
    while (rs->Next()) {
        ++rows;
        TDsAbstractResultSet::ReadRowByGetters(*rs, native.get(), byGetters, columns);
        // Into the reused full row, then into a new packed row.
        onePass.SetRowBuffer(full);
        native->ReadRow(onePass, columns);
        for (const char* form : {"full", "packed"}) {
            if (std::string(form) == "packed") {
                onePass.BeginPackedFill();
                native->ReadRow(onePass, columns);
                onePass.SetRowBuffer(onePass.EndPackedFill());
            }
            for (int32_t i = 1; i <= columns.GetCount(); ++i) {
                const std::string where = "row " + std::to_string(rows) + " " + form + ", " +
                                          columns[i - 1].ColumnLabel + " (" +
                                          GetSQLTypeName(columns[i - 1].ColumnType) + ")";
                bool nullA = false, nullB = false;
                EXPECT_EQ(onePass.IsNull(i), byGetters.IsNull(i)) << where;
                EXPECT_EQ(onePass.GetString(i, nullA), byGetters.GetString(i, nullB)) << where;
                const TDsVariant a = onePass.GetValue(i), b = byGetters.GetValue(i);
                EXPECT_EQ(a.Kind, b.Kind) << where;
                EXPECT_EQ(a.IntegerValue, b.IntegerValue) << where;
                EXPECT_EQ(a.FloatValue, b.FloatValue) << where;
                EXPECT_EQ(a.DateTimeValue, b.DateTimeValue) << where;
                EXPECT_EQ(a.StringValue, b.StringValue) << where;
                EXPECT_EQ(a.UnicodeValue, b.UnicodeValue) << where;
            }
        }
        // A packed row's blobs go with it; its bytes stay in the arena.
        onePass.DisposeBuffer(onePass.GetRowBuffer());
    }
    onePass.SetRowBuffer(full);
    onePass.Dispose();
    byGetters.Dispose();
    EXPECT_EQ(rows, 7);
}

// Number cells of every length up to the widest, both signs, with the
// digits the cache reads eight at a time and those it leaves to the
// general readers, read through a cache (its rows kept first, then taken
// straight from the client) exactly as the native getters read them.
TEST_F(MySqlStatements, NumberCellsOfEveryLengthReadThroughACacheAsTheGettersRead) {
    Run("DROP TABLE IF EXISTS qv_stmt_digits");
    Run("CREATE TABLE qv_stmt_digits (k INT NOT NULL PRIMARY KEY, i INT NULL, g BIGINT NULL, "
        "gu BIGINT UNSIGNED NULL, d DOUBLE NULL)");
    std::vector<std::string> rows;
    std::string digits;
    for (int length = 1; length <= 19; ++length) {
        digits += static_cast<char>('0' + (length * 7) % 10);
        if (digits[0] == '0') digits[0] = '9';
        const std::string i = length <= 9 ? digits : length == 10 ? "2147483647" : "-2147483648";
        const std::string g = length <= 18 ? digits : "9223372036854775807";
        const int k = length;
        rows.push_back("(" + std::to_string(k) + ", " + i + ", " + g + ", " + digits + ", " +
                       digits.substr(0, (length + 1) / 2) + "." + digits.substr((length + 1) / 2) + "1)");
        rows.push_back("(" + std::to_string(100 + k) + ", -" + (length <= 9 ? i : "1") + ", -" + g +
                       ", NULL, -" + digits + "e-" + std::to_string(length) + ")");
    }
    rows.push_back("(200, 0, 0, 0, 0)");
    rows.push_back("(201, -0, -9223372036854775808, 18446744073709551615, 1.7976931348623157e308)");
    rows.push_back("(202, NULL, NULL, NULL, 5e-324)");
    rows.push_back("(203, 12345678, 12345678, 12345678, 12345678.5)");
    rows.push_back("(204, 100000000, 1000000000000000000, 99999999, 0.1234)");
    std::string values;
    for (const std::string& row : rows) values += (values.empty() ? "" : ", ") + row;
    Run("INSERT INTO qv_stmt_digits VALUES " + values);
    const std::string sql = "SELECT * FROM qv_stmt_digits ORDER BY k";
    const auto read = [&](TDsResultSetConcurrency Concurrency) {
        auto statement = Connection->CreateStatement();
        statement->SetResultSetConcurrency(Concurrency);
        IDsResultSetPtr rs = statement->ExecuteQuery(sql);
        std::vector<std::string> cells;
        while (rs->Next()) {
            for (int32_t column = 2; column <= 5; ++column) {
                // A BIGINT UNSIGNED beyond 2^63 has no 64-bit value.
                const auto text = [&](const auto& Read) {
                    try {
                        return Read();
                    } catch (const std::exception&) {
                        return std::string("raises");
                    }
                };
                char number[40];
                std::snprintf(number, sizeof number, "%.17g", rs->GetDouble(column));
                const bool isNull = rs->WasNull();
                // Each column by the getter of its own type, and as a double.
                const std::string cell =
                    (column == 2   ? text([&] { return std::to_string(rs->GetInt(column)); })
                     : column == 5 ? std::string()
                                   : text([&] { return std::to_string(rs->GetLong(column)); })) +
                    "/" + number;
                cells.push_back(isNull ? "<null>" : cell);
            }
        }
        return cells;
    };
    const std::vector<std::string> native = read(rcReadOnly);
    ASSERT_EQ(native.size(), 4 * rows.size());
    EXPECT_EQ(read(rcUpdatable), native);
    EXPECT_EQ(read(rcUpdatable), native);
    // k = 18: eighteen digits as they were sent.
    EXPECT_EQ(native[4 * 17 + 1], "741852963074185296/7.4185296307418534e+17");
}

// A statement opened again for a cache, its columns known from the first
// opening, has its rows read straight from the client into the cache before
// the query returns. Every value reads as it did the first time; the row
// limit and an error sent in place of the rows behave as for kept rows.
TEST_F(MySqlStatements, ACacheOpenedAgainTakesTheClientRowsAtOnce) {
    Run("DROP TABLE IF EXISTS qv_stmt_again");
    Run("CREATE TABLE qv_stmt_again (id BIGINT NOT NULL PRIMARY KEY, wide DECIMAL(65,30) NULL, "
        "amount DECIMAL(10,2) NULL, name VARCHAR(20) NULL, raw VARBINARY(10) NULL, "
        "day DATE NULL, stamp DATETIME NULL, note TEXT NULL, flag TINYINT NULL, ratio DOUBLE NULL) "
        "CHARACTER SET utf8mb4");
    Run("INSERT INTO qv_stmt_again VALUES "
        "(-9223372036854775808, '-99999999999999999999999999999999999.999999999999999999999999999999', "
        "'-99999999.99', 'a\\0b', X'00FF00', '0001-01-01', '0001-01-01 00:00:00', 'x', -128, -1e308), "
        "(9223372036854775807, '99999999999999999999999999999999999.999999999999999999999999999999', "
        "'99999999.99', 'Histórico 😀', X'', '9999-12-31', '9999-12-31 23:59:59', REPEAT('z', 3000), 127, 5e-324), "
        "(0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "(1, '0.000000000000000000000000000001', '0.00', '', X'0A', '2024-02-29', '2024-02-29 12:30:15', '', 0, 0)");
    const std::string sql = "SELECT * FROM qv_stmt_again ORDER BY id";
    const auto open = [&](int32_t MaxRows) {
        auto statement = Connection->CreateStatement();
        statement->SetMaxRows(MaxRows);
        statement->SetResultSetConcurrency(rcUpdatable);
        IDsResultSetPtr cached = statement->ExecuteQuery(sql);
        auto native = std::dynamic_pointer_cast<TDsMySQLResultSet>(
            std::dynamic_pointer_cast<TDsCachedResultSet>(cached)->GetNativeResultSet());
        return std::make_pair(cached, native);
    };
    const auto texts = [](const IDsResultSetPtr& Cached) {
        std::vector<std::string> cells;
        for (Cached->First(); !Cached->IsAfterLast(); Cached->Next())
            for (int32_t i = 1; i <= 10; ++i) {
                const std::string text = Cached->GetString(i);
                cells.push_back(Cached->WasNull() ? "<null>" : text);
                cells.push_back(FloatToSqlStr(Cached->GetBigDecimal(i)) + "/" +
                                FloatToSqlStr(Cached->GetTimestamp(i)));
            }
        return cells;
    };
    const auto [first, firstNative] = open(0);
    ASSERT_NE(firstNative, nullptr);
    EXPECT_FALSE(firstNative->IsStreamOnce());
    // The kept rows are counted before the cache reads them.
    EXPECT_EQ(firstNative->KnownRowCount(), 4);
    EXPECT_EQ(std::dynamic_pointer_cast<TDsCachedResultSet>(first)->KnownRowCount(), 4);
    const std::vector<std::string> expected = texts(first);
    ASSERT_EQ(expected.size(), 80u);
    EXPECT_EQ(expected[2 * 30 + 2 * 3], "Histórico 😀");
    // A text reads whole, a zero byte inside it too.
    EXPECT_EQ(expected[2 * 3], std::string("a\0b", 3));

    const auto [again, againNative] = open(0);
    ASSERT_NE(againNative, nullptr);
    EXPECT_TRUE(againNative->IsStreamOnce());
    EXPECT_EQ(againNative->KnownRowCount(), -1);
    // Every row came before the query returned: the connection is free.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_again"), "4");
    EXPECT_EQ(texts(again), expected);
    for (int32_t i = 1; i <= 10; ++i) {
        EXPECT_EQ(again->GetMetadata()->GetColumnType(i), first->GetMetadata()->GetColumnType(i)) << i;
        EXPECT_EQ(again->GetMetadata()->GetPrecision(i), first->GetMetadata()->GetPrecision(i)) << i;
    }
    // Edits of such a cache post as any other.
    ASSERT_TRUE(again->MoveAbsolute(3));
    again->UpdateString(4, "editado");
    again->UpdateRow();
    EXPECT_EQ(Value("SELECT name FROM qv_stmt_again WHERE id = 1"), "editado");

    // The rows beyond the limit are read through and dropped.
    const auto [limited, limitedNative] = open(2);
    EXPECT_TRUE(limitedNative->IsStreamOnce());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_again"), "4");
    ASSERT_TRUE(limited->Last());
    EXPECT_EQ(limited->GetRow(), 2);
    EXPECT_EQ(limited->GetLong(1), 0);

    // An error the server sends in place of the rows reaches the caller
    // with its message, and the connection stays usable.
    Run("DROP TABLE IF EXISTS qv_stmt_again_sub");
    Run("CREATE TABLE qv_stmt_again_sub (n INT PRIMARY KEY)");
    Run("INSERT INTO qv_stmt_again_sub VALUES (1)");
    const std::string failing = "SELECT (SELECT n FROM qv_stmt_again_sub) AS n FROM qv_stmt_again";
    auto statement = Connection->CreateStatement();
    statement->SetResultSetConcurrency(rcUpdatable);
    EXPECT_EQ(statement->ExecuteQuery(failing)->GetMetadata()->GetColumnLabel(1), "n");
    Run("INSERT INTO qv_stmt_again_sub VALUES (2)");
    TLogCapture log;
    try {
        statement->ExecuteQuery(failing);
        ADD_FAILURE() << "no error";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1242) << e.Message();
        EXPECT_NE(e.Message().find("more than 1 row"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_again_sub"), "2");
}

// NextRow moves and reads the row in one call as Next and ReadRow do in
// two: the same values, row numbers and end, within the row limit, for a
// stored and a streamed result; a stream read to its end leaves the
// connection free. A server error in the middle of the rows raises at the row
// where it happened and again on every later call.
TEST_F(MySqlStatements, NextRowReadsAsNextAndReadRowDo) {
    Numbers("qv_stmt_nextrow", 7);
    const std::string sql =
        "SELECT n, IF(n % 3 = 0, NULL, CONCAT('linha ', n, ' 😀')), n * 1.25, "
        "DATE_ADD('2024-02-27', INTERVAL n DAY) FROM qv_stmt_nextrow ORDER BY n";
    struct TCase {
        bool Streamed;
        int32_t MaxRows;
        int Rows;
    };
    for (const TCase& c : {TCase{false, 0, 7}, TCase{false, 3, 3}, TCase{true, 0, 7}, TCase{true, 3, 3}}) {
        const std::string where = std::string(c.Streamed ? "streamed" : "stored") + ", limit " +
                                  std::to_string(c.MaxRows);
        SCOPED_TRACE(where);
        TStringList info{c.Streamed ? "useresult=true" : "useresult=false"};
        const auto open = [&] {
            auto statement = Connection->CreateStatementWithParams(&info);
            statement->SetResultSetType(rtForwardOnly);
            statement->SetMaxRows(c.MaxRows);
            auto native = std::dynamic_pointer_cast<TDsMySQLResultSet>(statement->ExecuteQuery(sql));
            EXPECT_NE(native, nullptr) << where;
            return native;
        };
        const auto oneCall = open();
        ASSERT_NE(oneCall, nullptr);
        TDsColumnInfoList columns;
        const IDsResultSetMetadataPtr metadata = oneCall->GetMetadata();
        for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i) {
            TDsColumnInfo& info = columns.Add();
            info.ColumnLabel = metadata->GetColumnLabel(i);
            info.Precision = metadata->GetPrecision(i) * 4;
            info.ColumnType = metadata->GetColumnType(i);
        }
        TDsRowAccessor packed(columns);
        TDsRowArena arena(packed.GetRowSize());
        packed.SetArena(&arena);
        std::vector<TDsRowBuffer*> rows;
        std::vector<int32_t> rowNumbers;
        for (;;) {
            packed.BeginPackedFill();
            if (!oneCall->NextRow(packed, columns)) {
                packed.CancelPackedFill();
                break;
            }
            rows.push_back(packed.EndPackedFill());
            rowNumbers.push_back(oneCall->GetRow());
        }
        // At the end it stays at the end.
        packed.BeginPackedFill();
        EXPECT_FALSE(oneCall->NextRow(packed, columns)) << where;
        packed.CancelPackedFill();
        // A stream read to its end frees the connection; one cut by the
        // limit, once closed.
        if (c.Streamed && c.MaxRows == 0) {
            EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_nextrow"), "7");
        }
        oneCall->Close();
        if (c.Streamed) {
            EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_nextrow"), "7");
        }

        const auto twoCalls = open();
        ASSERT_NE(twoCalls, nullptr);
        TDsRowAccessor full(columns);
        full.Alloc();
        size_t row = 0;
        for (; twoCalls->Next(); ++row) {
            twoCalls->ReadRow(full, columns);
            ASSERT_LT(row, rows.size()) << where;
            EXPECT_EQ(rowNumbers[row], twoCalls->GetRow()) << where;
            packed.SetRowBuffer(rows[row]);
            for (int32_t i = 1; i <= columns.GetCount(); ++i) {
                bool nullA = false, nullB = false;
                EXPECT_EQ(packed.GetString(i, nullA), full.GetString(i, nullB)) << where << ", row " << row + 1;
                EXPECT_EQ(nullA, nullB) << where << ", row " << row + 1 << ", column " << i;
            }
        }
        EXPECT_EQ(row, rows.size()) << where;
        EXPECT_EQ(static_cast<int>(rows.size()), c.Rows) << where;
        full.Dispose();
        twoCalls->Close();
    }

    // The server fails at the 4000th row: the rows before it are read, then
    // its error, then the same error again.
    Numbers("qv_stmt_nextrow_cut", 5000);
    TStringList info{"useresult=true"};
    auto statement = Connection->CreateStatementWithParams(&info);
    statement->SetResultSetType(rtForwardOnly);
    auto native = std::dynamic_pointer_cast<TDsMySQLResultSet>(statement->ExecuteQuery(
        "SELECT n, IF(n = 4000, (SELECT n FROM qv_stmt_nextrow_cut), n) FROM qv_stmt_nextrow_cut ORDER BY n"));
    ASSERT_NE(native, nullptr);
    TDsColumnInfoList columns;
    for (int32_t i = 1; i <= 2; ++i) {
        TDsColumnInfo& info = columns.Add();
        info.ColumnType = stLong;
    }
    TDsRowAccessor row(columns);
    row.Alloc();
    int read = 0;
    const auto readOn = [&] {
        try {
            while (native->NextRow(row, columns)) {
                bool isNull = false;
                EXPECT_EQ(row.GetLong(1, isNull), read + 1);
                ++read;
            }
        } catch (const EDsSQLException& e) {
            return e.GetErrorCode();
        }
        return 0;
    };
    EXPECT_EQ(readOn(), 1242);
    EXPECT_LT(read, 4000);
    const int before = read;
    EXPECT_EQ(readOn(), 1242);
    EXPECT_EQ(read, before);
    row.Dispose();
    native->Close();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_nextrow_cut"), "5000");
}

// NextRows reads runs of rows as NextRow reads them one by one: the same
// values, row numbers and end, for a stored and a streamed result, in runs
// of one row, of a few and of more rows than there are. A text longer than
// its column's room ends the run at its row, which stays current for
// ReadRow and is not read again by the next run.
TEST_F(MySqlStatements, RunsOfRowsReadAsNextRowReadsThem) {
    Numbers("qv_stmt_runs", 9);
    const std::string sql =
        "SELECT n, IF(n % 3 = 0, NULL, CONCAT('linha ', REPEAT('x', n), ' 😀')), n * 1.25, "
        "IF(n = 4, NULL, DATE_ADD('2024-02-27', INTERVAL n DAY)), "
        "DATE_ADD('2024-12-31 23:59:58', INTERVAL n SECOND), n / 7, "
        "CAST(-n AS DECIMAL(65,30)) FROM qv_stmt_runs ORDER BY n";
    const auto open = [&](bool Streamed) {
        TStringList info{Streamed ? "useresult=true" : "useresult=false"};
        auto statement = Connection->CreateStatementWithParams(&info);
        statement->SetResultSetType(rtForwardOnly);
        return std::dynamic_pointer_cast<TDsMySQLResultSet>(statement->ExecuteQuery(sql));
    };
    // Column 2's room in bytes: wide enough for every text, or too narrow
    // for row 8's (19 bytes).
    const auto columnsOf = [](TDsMySQLResultSet& ResultSet, int32_t TextRoom) {
        TDsColumnInfoList columns;
        const IDsResultSetMetadataPtr metadata = ResultSet.GetMetadata();
        for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i) {
            TDsColumnInfo& info = columns.Add();
            info.ColumnLabel = metadata->GetColumnLabel(i);
            info.Precision = i == 2 ? TextRoom : metadata->GetPrecision(i) * 4;
            info.ColumnType = metadata->GetColumnType(i);
        }
        return columns;
    };
    const auto cells = [](TDsRowAccessor& Row, TDsRowBuffer* Buffer, int32_t Count) {
        Row.SetRowBuffer(Buffer);
        std::string text;
        for (int32_t i = 1; i <= Count; ++i) {
            bool isNull = false;
            const std::string value = Row.GetString(i, isNull);
            text += (isNull ? std::string("<null>") : value) + "|";
        }
        return text;
    };
    for (const bool streamed : {false, true}) {
        // The rows as NextRow reads them.
        const auto one = open(streamed);
        ASSERT_NE(one, nullptr);
        const TDsColumnInfoList wide = columnsOf(*one, 200);
        TDsRowAccessor oneRow(wide);
        TDsRowArena oneArena(oneRow.GetRowSize());
        oneRow.SetArena(&oneArena);
        std::vector<std::string> expected;
        for (;;) {
            oneRow.BeginPackedFill();
            if (!one->NextRow(oneRow, wide)) {
                oneRow.CancelPackedFill();
                break;
            }
            expected.push_back(cells(oneRow, oneRow.EndPackedFill(), wide.GetCount()) + std::to_string(one->GetRow()));
        }
        one->Close();
        ASSERT_EQ(expected.size(), 9u);

        // A cache over the rows its result set kept first takes them in
        // runs too, all of them once asked where they end.
        if (!streamed) {
            auto statement = Connection->CreateStatement();
            statement->SetResultSetConcurrency(rcUpdatable);
            // A text not opened before: its columns are not known yet.
            IDsResultSetPtr cached = statement->ExecuteQuery(sql + " LIMIT 100");
            auto native = std::dynamic_pointer_cast<TDsMySQLResultSet>(
                std::dynamic_pointer_cast<TDsCachedResultSet>(cached)->GetNativeResultSet());
            ASSERT_NE(native, nullptr);
            EXPECT_FALSE(native->IsStreamOnce());
            std::vector<std::string> read;
            for (cached->First(); !cached->IsAfterLast(); cached->Next()) {
                std::string text;
                for (int32_t i = 1; i <= wide.GetCount(); ++i) {
                    const std::string value = cached->GetString(i);
                    text += (cached->WasNull() ? std::string("<null>") : value) + "|";
                }
                read.push_back(text + std::to_string(cached->GetRow()));
            }
            EXPECT_EQ(read, expected);
        }

        struct TCase {
            int32_t Run;
            int32_t TextRoom;
        };
        for (const TCase& c : {TCase{1, 200}, TCase{4, 200}, TCase{256, 200}, TCase{4, 18}, TCase{256, 18}}) {
            SCOPED_TRACE(std::string(streamed ? "streamed" : "stored") + ", runs of " + std::to_string(c.Run) +
                         ", room " + std::to_string(c.TextRoom));
            const auto runs = open(streamed);
            ASSERT_NE(runs, nullptr);
            const TDsColumnInfoList columns = columnsOf(*runs, c.TextRoom);
            TDsRowAccessor row(columns);
            TDsRowArena arena(row.GetRowSize());
            row.SetArena(&arena);
            TDsRowAccessor whole(wide);
            whole.Alloc();
            TDsRowBuffer* const wholeRow = whole.GetRowBuffer();
            std::vector<TDsRowBuffer*> rows;
            std::vector<std::string> read;
            for (int guard = 0; guard < 40; ++guard) {
                const size_t before = rows.size();
                int32_t count = -1;
                const auto end = runs->NextRows(row, columns, rows, static_cast<int32_t>(before), c.Run, count);
                ASSERT_EQ(rows.size(), before + static_cast<size_t>(count));
                ASSERT_LE(count, c.Run);
                for (size_t r = before; r < rows.size(); ++r) {
                    // A copy of the index: the packed row's header lies at any byte.
                    EXPECT_EQ(int32_t{rows[r]->Index}, static_cast<int32_t>(r));
                    read.push_back(cells(row, rows[r], columns.GetCount()) + std::to_string(r + 1));
                }
                EXPECT_FALSE(row.IsFillingPacked());
                if (end == TDsAbstractResultSet::TRowRunEnd::Ended) break;
                if (end == TDsAbstractResultSet::TRowRunEnd::Full) {
                    EXPECT_EQ(count, c.Run);
                    EXPECT_EQ(runs->GetRow(), static_cast<int32_t>(rows.size()));
                    continue;
                }
                // Only the narrow room cuts: at the row with the first text
                // longer than it, which ReadRow reads whole into wider rows.
                ASSERT_EQ(end, TDsAbstractResultSet::TRowRunEnd::Cut);
                ASSERT_LT(c.TextRoom, 200);
                int32_t column = 0;
                size_t size = 0;
                ASSERT_TRUE(row.TakeCutValue(column, size));
                EXPECT_EQ(column, 2);
                EXPECT_GT(size, static_cast<size_t>(c.TextRoom));
                runs->ReadRow(whole, wide);
                rows.push_back(nullptr);
                EXPECT_EQ(runs->GetRow(), static_cast<int32_t>(rows.size()));
                read.push_back(cells(whole, wholeRow, wide.GetCount()) + std::to_string(rows.size()));
            }
            whole.SetRowBuffer(wholeRow);
            whole.Dispose();
            // The narrow room holds the texts it did not cut.
            EXPECT_EQ(read, expected);
            // At the end it stays at the end.
            int32_t count = -1;
            EXPECT_EQ(runs->NextRows(row, columns, rows, 0, c.Run, count), TDsAbstractResultSet::TRowRunEnd::Ended);
            EXPECT_EQ(count, 0);
            runs->Close();
            if (streamed) {
                EXPECT_EQ(Value("SELECT COUNT(*) FROM qv_stmt_runs"), "9");
            }
        }
    }
}

// Decimal cells read into packed rows (where the texts of a column's own
// scale are read quickly) hold the values a full row reads the general
// way: trailing zeros, zero, both signs, the most digits and the largest
// magnitude the quick reading takes and the first ones past them, a scale
// it leaves to the general reading and texts of another scale.
TEST_F(MySqlStatements, DecimalCellsReadQuicklyHoldWhatTheGeneralReadingHolds) {
    struct TColumn {
        const char* Type;
        std::vector<const char*> Values;
    };
    const std::vector<TColumn> table{
        {"DECIMAL(10,2)", {"0", "0.01", "-0.01", "1.10", "-1.10", "100", "-100", "99999999.99", "-99999999.99"}},
        {"DECIMAL(18,9)",
         {"123456789.123456789", "-123456789.123456789", "36028797.018963967", "36028797.018963968",
          "-36028797.018963968", "0.000000001", "1.5", "-0.5"}},
        {"DECIMAL(19,9)", {"1234567890.123456789", "-1234567890.123456789", "1.000000000"}},
        {"DECIMAL(20,1)", {"1234567890123456789.5", "-0.5"}},
        {"DECIMAL(30,20)", {"1234567890.12345678901234567890", "-0.00000000000000000001"}},
        {"DECIMAL(5,0)", {"12345", "-12345", "0"}},
    };
    std::string create = "CREATE TABLE qv_stmt_decimals (k INT NOT NULL PRIMARY KEY";
    size_t rows = 0;
    for (size_t c = 0; c < table.size(); ++c) {
        create += ", c" + std::to_string(c) + " " + table[c].Type + " NULL";
        rows = std::max(rows, table[c].Values.size());
    }
    Run("DROP TABLE IF EXISTS qv_stmt_decimals");
    Run(create + ")");
    for (size_t r = 0; r < rows; ++r) {
        std::string values = std::to_string(r);
        for (const TColumn& column : table)
            values += r < column.Values.size() ? std::string(", '") + column.Values[r] + "'" : ", NULL";
        Run("INSERT INTO qv_stmt_decimals VALUES (" + values + ")");
    }
    // The server's texts, also of expressions of another scale than their
    // column's.
    const std::string sql = "SELECT c0, c1, c2, c3, c4, c5, c0 * 1, -c1, c1 / 3 FROM qv_stmt_decimals ORDER BY k";
    const auto open = [&] {
        return std::dynamic_pointer_cast<TDsMySQLResultSet>(Connection->CreateStatement()->ExecuteQuery(sql));
    };
    const auto quick = open(), general = open();
    ASSERT_NE(quick, nullptr);
    ASSERT_NE(general, nullptr);
    TDsColumnInfoList columns;
    const IDsResultSetMetadataPtr metadata = quick->GetMetadata();
    for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i) {
        TDsColumnInfo& info = columns.Add();
        info.ColumnLabel = metadata->GetColumnLabel(i);
        info.Precision = metadata->GetPrecision(i);
        info.Scale = metadata->GetScale(i);
        info.ColumnType = metadata->GetColumnType(i);
        if (info.Scale > 0) {
            EXPECT_EQ(info.ColumnType, stBigDecimal) << i;
        }
    }
    TDsRowAccessor packed(columns), full(columns);
    TDsRowArena arena(packed.GetRowSize());
    packed.SetArena(&arena);
    full.Alloc();
    std::vector<TDsRowBuffer*> packedRows;
    int32_t read = 0;
    EXPECT_EQ(quick->NextRows(packed, columns, packedRows, 0, 100, read), TDsAbstractResultSet::TRowRunEnd::Ended);
    ASSERT_EQ(packedRows.size(), rows);
    for (size_t r = 0; r < rows; ++r) {
        ASSERT_TRUE(general->Next());
        general->ReadRow(full, columns);
        packed.SetRowBuffer(packedRows[r]);
        for (int32_t i = 1; i <= columns.GetCount(); ++i) {
            const std::string where = "row " + std::to_string(r) + ", column " + std::to_string(i) + " (" +
                                      general->GetString(i) + ")";
            bool nullA = false, nullB = false;
            EXPECT_EQ(packed.GetString(i, nullA), full.GetString(i, nullB)) << where;
            EXPECT_EQ(nullA, nullB) << where;
            const TDsVariant a = packed.GetValue(i), b = full.GetValue(i);
            EXPECT_EQ(a.Kind, b.Kind) << where;
            EXPECT_EQ(a.FloatValue, b.FloatValue) << where;
            EXPECT_EQ(a.StringValue, b.StringValue) << where;
        }
    }
    full.Dispose();
}

// A prepared statement that takes a new text runs it as a statement made for
// it would: no parameters or options are left of the text before (nor on the
// exec statement it keeps), a result of the text before stays readable, and a
// statement of other properties or of a closed connection is not taken on.
TEST_F(MySqlStatements, AStatementTakesANewTextAsANewStatementWould) {
    Numbers("qv_stmt_reaim", 5);
    TStringList info{"defaults=false"};
    const auto reaimed = [&](const IDsPreparedStatementPtr& Statement, const std::string& SQL,
                             const TStrings* Info) {
        return std::dynamic_pointer_cast<TDsMySQLPreparedStatement>(Statement)->Reaim(SQL, Info);
    };
    const auto count = [](IDsResultSetPtr Rows) {
        int n = 0;
        while (Rows->Next()) ++n;
        return n;
    };
    const std::string all = "SELECT n FROM qv_stmt_reaim ORDER BY n";

    auto statement = Connection->PrepareStatementWithParams("SELECT n FROM qv_stmt_reaim WHERE n > ?", &info);
    statement->SetInt(1, 3);
    statement->SetMaxRows(1);
    statement->SetResultSetType(rtForwardOnly);
    IDsResultSetPtr before = statement->ExecuteQueryPrepared();

    // With a result of the text before still open.
    ASSERT_TRUE(reaimed(statement, all, &info));
    EXPECT_EQ(statement->GetResultSetType(), rtScrollInsensitive);
    EXPECT_EQ(count(statement->ExecuteQueryPrepared()), 5);   // no row limit left
    ASSERT_TRUE(before->Next());
    EXPECT_EQ(before->GetInt(1), 4);
    EXPECT_FALSE(before->Next());   // its own limit still holds
    before.reset();

    // Nothing open of the text before: the exec statement is kept, and
    // takes the options given for each text.
    for (const int limit : {2, 0, 3}) {
        ASSERT_TRUE(reaimed(statement, all, &info));
        if (limit > 0) statement->SetMaxRows(limit);
        EXPECT_EQ(count(statement->ExecuteQueryPrepared()), limit > 0 ? limit : 5) << limit;
    }

    // The parameter of the text before is gone: the new "?" has no value.
    ASSERT_TRUE(reaimed(statement, "SELECT n FROM qv_stmt_reaim WHERE n = ?", &info));
    EXPECT_THROW(statement->ExecuteQueryPrepared(), EDsSQLException);
    statement->SetInt(1, 2);
    IDsResultSetPtr two = statement->ExecuteQueryPrepared();
    ASSERT_TRUE(two->Next());
    EXPECT_EQ(two->GetInt(1), 2);
    two.reset();

    ASSERT_TRUE(reaimed(statement, "DELETE FROM qv_stmt_reaim WHERE n = 5", &info));
    EXPECT_EQ(statement->ExecuteUpdatePrepared(), 1);
    ASSERT_TRUE(reaimed(statement, "SELECT COUNT(*) FROM qv_stmt_reaim", &info));
    IDsResultSetPtr rest = statement->ExecuteQueryPrepared();
    ASSERT_TRUE(rest->Next());
    EXPECT_EQ(rest->GetInt(1), 4);

    TStringList other{"defaults=true"};
    EXPECT_FALSE(reaimed(statement, "SELECT 1", &other));
    EXPECT_FALSE(reaimed(statement, "SELECT 1", nullptr));
    EXPECT_EQ(std::dynamic_pointer_cast<TDsMySQLPreparedStatement>(statement)->GetSQL(),
              "SELECT COUNT(*) FROM qv_stmt_reaim");
    Connection->Close();
    EXPECT_FALSE(reaimed(statement, "SELECT 1", &info));
}

// A cache of a result whose fields are those of a result read before takes
// the columns as they were described then: every attribute the same as a
// description made anew. A field that differs in anything (the length of a
// cast text, a type, a name) is described anew, and so is a result after
// the table attributes the connection keeps of its statement change; a
// column widened in one cache stays as it was in the others.
TEST_F(MySqlStatements, ACacheOfColumnsMetBeforeTakesThemAsTheyWereDescribed) {
    auto* connection = dynamic_cast<TDsMySQLConnection*>(Connection.get());
    ASSERT_NE(connection, nullptr);
    struct TOpened {
        IDsResultSetPtr Cached;
        std::shared_ptr<TDsMySQLResultSet> Native;
    };
    const auto open = [&](const std::string& SQL) {
        auto statement = Connection->CreateStatement();
        statement->SetResultSetConcurrency(rcUpdatable);
        TOpened opened;
        opened.Cached = statement->ExecuteQuery(SQL);
        opened.Native = std::dynamic_pointer_cast<TDsMySQLResultSet>(
            std::dynamic_pointer_cast<TDsCachedResultSet>(opened.Cached)->GetNativeResultSet());
        return opened;
    };
    // Everything the metadata tells of every column, and every row's texts.
    const auto described = [](const IDsResultSetPtr& Cached) {
        std::vector<std::string> lines;
        IDsResultSetMetadataPtr m = Cached->GetMetadata();
        for (int32_t i = 1; i <= m->GetColumnCount(); ++i)
            lines.push_back(m->GetColumnLabel(i) + "|" + m->GetColumnName(i) + "|" + m->GetTableName(i) + "|" +
                            m->GetSchemaName(i) + "|" + m->GetCatalogName(i) + "|" + m->GetColumnTypeName(i) + "|" +
                            std::to_string(m->GetPrecision(i)) + "|" + std::to_string(m->GetScale(i)) + "|" +
                            std::to_string(m->GetColumnDisplaySize(i)) + "|" + std::to_string(m->IsNullable(i)) +
                            std::to_string(m->IsSigned(i)) + std::to_string(m->IsAutoIncrement(i)) +
                            std::to_string(m->IsReadOnly(i)) + std::to_string(m->IsWritable(i)) +
                            std::to_string(m->IsDefinitelyWritable(i)) + std::to_string(m->IsSearchable(i)) +
                            std::to_string(m->IsCaseSensitive(i)) + "|" + m->GetDefaultValue(i));
        auto* rows = dynamic_cast<TDsAbstractCachedResultSet*>(Cached.get());
        for (int32_t i = 1; i <= rows->GetRowAccessor()->GetColumnCount(); ++i)
            lines.push_back("room " + std::to_string(rows->GetRowAccessor()->GetColumnLength(i)));
        for (Cached->First(); !Cached->IsAfterLast(); Cached->Next())
            for (int32_t i = 1; i <= m->GetColumnCount(); ++i)
                lines.push_back(Cached->IsNull(i) ? "<null>" : Cached->GetString(i));
        return lines;
    };
    Run("DROP TABLE IF EXISTS qv_stmt_shape");
    Run("CREATE TABLE qv_stmt_shape (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(8) NOT NULL "
        "DEFAULT 'x', grade DECIMAL(4,2) NULL) CHARACTER SET utf8mb4");
    Run("INSERT INTO qv_stmt_shape (name, grade) VALUES ('Ana', 9.5), ('Bruno', NULL)");
    const std::string sql =
        "SELECT id, name, grade, CAST(REPLACE(grade, '.', ',') AS CHAR) AS grade_text, "
        "CAST(name AS CHAR) AS name_text FROM qv_stmt_shape ORDER BY id";
    // The first opening analyses the statement; the second keeps the shape
    // of its columns, which the third takes.
    const TOpened first = open(sql);
    const TOpened second = open(sql);
    const TOpened third = open(sql);
    ASSERT_TRUE(second.Native->GetShape() && third.Native->GetShape());
    EXPECT_EQ(third.Native->GetShape().get(), second.Native->GetShape().get());
    EXPECT_EQ(std::dynamic_pointer_cast<TDsCachedResultSet>(third.Cached)->GetCachedColumns(),
              std::dynamic_pointer_cast<TDsCachedResultSet>(second.Cached)->GetCachedColumns());
    const std::vector<std::string> expected = described(first.Cached);
    EXPECT_EQ(described(second.Cached), expected);
    EXPECT_EQ(described(third.Cached), expected);

    // A value longer than its room widens the column in its own cache only.
    auto* widened = dynamic_cast<TDsAbstractCachedResultSet*>(third.Cached.get());
    const int32_t room = widened->GetRowAccessor()->GetColumnLength(2);
    ASSERT_TRUE(third.Cached->MoveAbsolute(1));
    third.Cached->UpdateString(2, std::string(static_cast<size_t>(room) + 10, 'w'));
    EXPECT_GT(widened->GetRowAccessor()->GetColumnLength(2), room);
    EXPECT_EQ(described(second.Cached), expected);
    EXPECT_EQ(described(open(sql).Cached), expected);

    // Each change of a field gives the columns as they are described anew
    // (with the same table attributes kept of the statement).
    struct TChange {
        const char* Name;
        const char* Statement;
    };
    const TChange changes[] = {
        {"a longer text", "ALTER TABLE qv_stmt_shape MODIFY name VARCHAR(40) NOT NULL DEFAULT 'x'"},
        {"longer digits", "ALTER TABLE qv_stmt_shape MODIFY grade DECIMAL(9,3) NULL"},
        {"another type", "ALTER TABLE qv_stmt_shape MODIFY grade DOUBLE NULL"},
        {"a nullable text", "ALTER TABLE qv_stmt_shape MODIFY name VARCHAR(40) NULL"},
        {"a longer value", "UPDATE qv_stmt_shape SET name = 'Bruno da Silva Albuquerque' WHERE id = 2"},
    };
    for (const TChange& change : changes) {
        const TDsMySQLResultShapePtr before = open(sql).Native->GetShape();
        // Made by another connection: this one keeps its table attributes.
        Connect()->CreateStatement()->ExecuteUpdate(change.Statement);
        const TOpened kept = open(sql);
        EXPECT_TRUE(kept.Native->IsStreamOnce()) << change.Name;
        if (std::string(change.Name) != "a longer value") {
            EXPECT_NE(kept.Native->GetShape().get(), before.get()) << change.Name;
        }
        const std::vector<std::string> reused = described(kept.Cached);
        connection->ResultShapes().Clear();
        EXPECT_EQ(reused, described(open(sql).Cached)) << change.Name;
    }

    // Table attributes read again (the kept ones dropped) describe the
    // columns anew, from the rows as the first opening does.
    Connection->GetMetadata()->ClearCache();
    const TOpened reread = open(sql);
    EXPECT_FALSE(reread.Native->IsStreamOnce());
    EXPECT_EQ(reread.Native->GetShape().get(), nullptr);
    IDsConnectionPtr fresh = Connect();
    auto statement = fresh->CreateStatement();
    statement->SetResultSetConcurrency(rcUpdatable);
    EXPECT_EQ(described(reread.Cached), described(statement->ExecuteQuery(sql)));
    EXPECT_EQ(described(open(sql).Cached), described(reread.Cached));

    // Many column sets: the connection keeps the most recent ones only.
    for (int i = 1; i <= static_cast<int>(TDsMySQLResultShapes::Capacity) + 4; ++i)
        for (int k = 0; k < 2; ++k) open("SELECT id, CAST(name AS CHAR(" + std::to_string(i) + ")) AS c FROM qv_stmt_shape");
    EXPECT_EQ(connection->ResultShapes().GetCount(), TDsMySQLResultShapes::Capacity);
}
