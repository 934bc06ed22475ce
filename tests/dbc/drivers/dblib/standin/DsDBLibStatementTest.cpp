// The DB-Library statements, result sets and resolver on the stand-in
// libraries: batches with several results, literals, remote procedure calls
// with return status and output parameters, native value decoding, and an
// updatable result set.
#include <cmath>
#include <functional>
#include <limits>

#include "DBLibStandinSupport.h"
#include "dbc/DsSysUtils.h"
#include "dbc/DsVariant.h"
#include "dbc/DsDbcStatement.h"
#include "dbc/drivers/dblib/DsDbcDBLibUtils.h"
#include "rtl/DateUtils.h"
#include "support/ErrorText.h"
#include "dbc/ZeroByteStatementChecks.h"

namespace {

// Runs statements, prepared statements and procedure calls through a live connection and compares
// what comes back, for the protocols the fixture is instantiated with. The fixture leaves table t
// with the rows 1, 2 and 3, and many later counts, sums and texts rest on exactly these rows.
// Where the two protocols differ, a test asks MSSql() for the expected outcome. DBLibLiterals
// stands apart: it needs no connection and checks only the literal text a value turns into. Moment
// is shared by the date tests; its 123 milliseconds show whether fractions of a second survive.
const TDateTime Moment = EncodeDateTime(2008, 9, 1, 13, 45, 7, 123);

// Gives each test its own connection and a table t of three rows. A change to these rows changes
// the expected values of nearly every test that reads t.
class DBLibStatement : public DBLibTest {
protected:
    // The base SetUp comes first, then Connect, because Run needs an open connection to create and
    // fill the table.
    void SetUp() override {
        DBLibTest::SetUp();
        Connect();
        Run("create table t (a int)");
        Run("insert into t values (1); insert into t values (2); insert into t values (3)");
    }
};
QV_DBLIB_PROTOCOLS(DBLibStatement);

// Steps through the results by hand first, then lets ExecuteQuery and ExecuteUpdate each pick
// their own kind of result out of the same batch.
TEST_P(DBLibStatement, ABatchOfAnUpdateAndASelectGivesBothResults) {
    const std::string batch = "update t set a = a * 10; select a from t order by a";
    IDsStatementPtr statement = Connection->CreateStatement();
    // False means that the first result is an update count and not rows; GetMoreResults then moves
    // on to the select and returns true.
    EXPECT_FALSE(statement->Execute(batch));
    EXPECT_EQ(statement->GetUpdateCount(), 3);
    ASSERT_TRUE(statement->GetMoreResults());
    IDsResultSetPtr rows = statement->GetResultSet();
    ASSERT_TRUE(rows && rows->Next());
    EXPECT_EQ(rows->GetInt(1), 10);
    // The select was the last result, so there is nothing to move to, although only one of its
    // rows was read.
    EXPECT_FALSE(statement->GetMoreResults());

    // ExecuteQuery has to pass over the update count to reach the rows. The update runs a second
    // time here, so 10, 20, 30 become 100, 200, 300 and the last row is 300.
    rows = statement->ExecuteQuery(batch);
    ASSERT_TRUE(rows && rows->Last());
    EXPECT_EQ(rows->GetInt(1), 300);
    // The reverse case: the count of the update is returned even though a select follows it in the
    // batch.
    EXPECT_EQ(statement->ExecuteUpdate(batch), 3);
}

// The server stops right after a batch (its answer already with the
// library): "mssql", which opens a dead connection anew, read the answer on
// the new connection, which holds none of it, so that a query's rows came as
// no result set at all and an update's count as -1, without an error; now
// the answer is read where the batch went. Sybase reports the dead
// connection, never an empty answer.
TEST_P(DBLibStatement, TheAnswerOfABatchIsReadWhereTheBatchWentAlsoWhenTheServerStoppedAfterIt) {
    // Each case pairs a batch ending in shutdown with the way to run it and the answer expected in
    // text form, so that rows and counts can be compared alike.
    const struct {
        const char* Batch;
        std::function<std::string(const IDsStatementPtr&, const std::string&)> Run;
        const char* Answer;
    } cases[] = {
        {"select a from t order by a; shutdown",
         [](const IDsStatementPtr& Statement, const std::string& Batch) {
             IDsResultSetPtr rows = Statement->ExecuteQuery(Batch);
             // A missing result set and an empty one give different texts, "no rows" and "rows",
             // so a lost answer cannot pass for an empty one.
             std::string read = rows ? "rows" : "no rows";
             while (rows && rows->Next()) read += " " + rows->GetString(1);
             return read;
         },
         "rows 1 2 3"},
        {"update t set a = a * 10 where a > 1; shutdown",
         [](const IDsStatementPtr& Statement, const std::string& Batch) {
             return "count " + std::to_string(Statement->ExecuteUpdate(Batch));
         },
         "count 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Batch);
        // The batch of the round before ended in a shutdown, so each round needs a new connection.
        Connect();
        std::string answer;
        // The error is caught as text, because one protocol must succeed and the other must fail;
        // answer stays empty when the call throws.
        const std::string error = ErrorOf([&] { answer = c.Run(Connection->CreateStatement(), c.Batch); });
        if (MSSql()) {
            EXPECT_EQ(error, "no error");
            EXPECT_EQ(answer, c.Answer);
        } else {
            EXPECT_NE(error.find("dead"), std::string::npos) << error;
        }
    }
    // Holds for both protocols: the update took effect before the shutdown, even where the client
    // only got an error. Rows 2 and 3 became 20 and 30, and row 1 is outside the condition.
    EXPECT_EQ(Stored("select group_concat(a, ',') from (select a from t order by a)"),
              std::vector<std::string>{"1,20,30"});
}

TEST_P(DBLibStatement, AProcedureWithoutACountIsCountedByRowcount) {
    Run("create procedure bump as update t set a = a + 1 where a > 1");
    // The text sent is an exec and not an update, yet the rows changed inside the procedure are
    // reported: 2 and 3 satisfy a > 1, which makes two.
    EXPECT_EQ(Connection->CreateStatement()->ExecuteUpdate("exec bump"), 2);
}

TEST_P(DBLibStatement, SybaseDropsTheNullTautologyFromWhereClauses) {
    // Forgets the statements of SetUp, so that sent[0] below is the select of this test.
    Log->Events.clear();
    EXPECT_EQ(Column("select a from t where a > 2 AND NULL IS NULL"), std::vector<std::string>{"3"});
    const std::vector<std::string> sent = Log->Messages(lcExecute);
    ASSERT_FALSE(sent.empty());
    // The blank before AND goes with the clause, so the Sybase text ends right after the 2.
    EXPECT_EQ(sent[0], MSSql() ? "select a from t where a > 2 AND NULL IS NULL"
                               : "select a from t where a > 2");
    // A text holding the words keeps them, in a value as in the statement.
    Run("create table notes (n varchar(40))");
    // The words stand in the middle of a parameter value here, and in the insert after it at the
    // start of a literal written into the statement itself.
    const std::string note = "x AND NULL IS NULL y";
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("insert into notes values (?)");
    insert->SetString(1, note);
    insert->ExecuteUpdatePrepared();
    Run("insert into notes values (' AND NULL IS NULL')");
    // Here the clause to drop is followed by an order by, which must stay. The text with the
    // leading blank sorts before the one starting with x.
    EXPECT_EQ(Column("select n from notes where n <> '' AND NULL IS NULL order by n"),
              (std::vector<std::string>{" AND NULL IS NULL", note}));
}

TEST_P(DBLibStatement, ParametersRoundTripAsLiterals) {
    Run("create table people (name varchar(40), note text, born datetime, photo image, "
        "wide varchar(40), ok bit)");
    IDsPreparedStatementPtr insert = Connection->PrepareStatement(
        "insert into people (name, note, born, photo, wide, ok) values (?, ?, ?, ?, ?, ?)");
    // Transact-SQL treats a backslash right before a line break inside a literal as a continuation
    // and drops both, so this text survives only if the literal is built to prevent that. The
    // quotes need doubling as well.
    const std::string note = "back\\\r\nslash and 'quotes'";
    insert->SetString(1, "O'Hara");
    insert->SetString(2, note);
    insert->SetTimestamp(3, Moment);
    // The length is given so that the two trailing blanks are plainly part of the value; they must
    // not be trimmed from binary data.
    insert->SetBytes(4, StrToBytes(std::string("\x01\xAB  ", 4)));
    insert->SetUnicodeString(5, u"Zo\u00eb");
    insert->SetBoolean(6, true);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);

    IDsResultSetPtr rows =
        Connection->CreateStatement()->ExecuteQuery("select name, note, born, photo, wide, ok from people");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), "O'Hara");
    EXPECT_EQ(rows->GetString(2), note);
    // TDateTime counts days, so 2.0 / 86400000 is two milliseconds. The datetime type keeps steps
    // of 1/300 second, which rules out an exact comparison.
    EXPECT_NEAR(rows->GetTimestamp(3), Moment, 2.0 / 86400000);
    EXPECT_EQ(BytesToStr(rows->GetBytes(4)), std::string("\x01\xAB  ", 4));
    // The text was set as UTF-16 and is read back as UTF-8, where the last letter takes the two
    // bytes C3 AB.
    EXPECT_EQ(rows->GetString(5), "Zo\xc3\xab");
    EXPECT_TRUE(rows->GetBoolean(6));
}

TEST_P(DBLibStatement, AMarkerInANestedCommentIsNoParameter) {
    // Transact-SQL nests block comments: the "?" after the inner "*/" is
    // still inside the outer comment.
    IDsPreparedStatementPtr statement =
        Connection->PrepareStatement("select ? /* a /* b */ ? */, ? -- ?\n/* /* ? */");
    statement->SetInt(1, 5);
    statement->SetInt(2, 6);
    // PrepareSQL gives the final text without running it. Only the two markers outside comments
    // take values, in order, 5 then 6. The last comment opens twice and closes once, so it runs to
    // the end of the text and its marker stays too.
    EXPECT_EQ(std::dynamic_pointer_cast<TDsEmulatedPreparedStatement>(statement)->PrepareSQL(),
              "select 5 /* a /* b */ ? */, 6 -- ?\n/* /* ? */");
}

TEST_P(DBLibStatement, AZeroByteInTheStatementTextIsRefusedNotCutThere) {
    for (const std::string& text : ZeroByteDeletes("t", "a")) {
        ExpectZeroByteTextRefused(Connection, text);
        // Counted after each text, so that a refused statement is shown not to have run even in
        // part.
        EXPECT_EQ(Column("select count(*) from t"), std::vector<std::string>{"3"});
    }
}

TEST(DBLibLiterals, ValuesBecomeTheServersLiterals) {
    const IDsVariantManagerPtr& m = DefaultVariantManager();
    // Wraps a string as a variant, so that the table can give text under different SQL types.
    auto text = [&](const std::string& s) {
        TDsVariant v;
        m->SetAsString(v, s);
        return v;
    };
    // The variable null is never assigned; it stands for a value that is not set and must become
    // NULL.
    TDsVariant when, wide, number, real, truth, null;
    m->SetAsDateTime(when, Moment);
    m->SetAsUnicodeString(wide, u"Zo\u00eb");
    m->SetAsInteger(number, 42);
    m->SetAsFloat(real, 1.5);
    m->SetAsBoolean(truth, true);
    // The SQL type decides the form, not the variant alone: the same moment gives a full
    // timestamp, a date or a time. The protocol matters for Unicode text, where only "mssql" gets
    // the N prefix. Empty text given as bytes becomes NULL, while the bytes 01 and AB become
    // 0x01AB.
    struct Case {
        TDsVariant value;
        TDsSQLType type;
        const char* protocol;
        const char* literal;
    } cases[] = {
        {text("O'Neil"), stString, "sybase", "'O''Neil'"},
        {text(""), stBytes, "mssql", "NULL"},
        {text("\x01\xAB"), stBytes, "mssql", "0x01AB"},
        {when, stTimestamp, "mssql", "'20080901 13:45:07:123'"},
        {when, stDate, "sybase", "'20080901'"},
        {when, stTime, "sybase", "'13:45:07:123'"},
        {wide, stUnicodeString, "mssql", "N'Zo\xc3\xab'"},
        {wide, stUnicodeString, "sybase", "'Zo\xc3\xab'"},
        {number, stLong, "mssql", "42"},
        {real, stDouble, "mssql", "1.5"},
        {real, stBigDecimal, "mssql", "1.5"},
        // A decimal given by its text keeps every digit.
        {text("123456789012345678901234567891"), stBigDecimal, "mssql",
         "123456789012345678901234567891"},
        {text("-0.000000000000000000001"), stBigDecimal, "sybase", "-0.000000000000000000001"},
        {truth, stBoolean, "sybase", "1"},
        {null, stString, "mssql", "NULL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrepareSQLParameter(c.value, c.type, c.protocol), c.literal) << c.literal;
}

TEST_P(DBLibStatement, AProcedureCallReturnsItsStatusAndOutputsOfEachType) {
    // Mixes output parameters with a select and a return value, so one call has to deliver rows,
    // outputs and status together.
    Run("create procedure stats @n int, @total int output, @avg float output, @best smallint "
        "output, @tiny tinyint output, @ratio real output, @fee money output, @when datetime "
        "output, @name varchar(30) output, @short smalldatetime output, @small smallmoney output "
        "as select @total = sum(a) from t where a >= @n; select @avg = avg(a) from t; "
        "select @best = max(a) from t; select @tiny = 200; select @ratio = 0.25; "
        "select @fee = 1234.5678; select @when = '2008-09-01 13:45:07.123'; "
        "select @name = 'Ana'; select @short = '2008-09-01 13:45'; select @small = -2.5; "
        "select a from t order by a; return 7");
    IDsCallableStatementPtr call = Connection->PrepareCall("stats");
    // Parameter 1 is the return status, so the procedure's own parameters start at 2: @n is 2,
    // @total is 3 and @small is 12.
    call->RegisterOutParameter(1, stInteger);
    // With @n = 2 the sum takes rows 2 and 3 only, hence the 5 below; the average and the maximum
    // cover all three rows.
    call->SetInt(2, 2);
    // The tinyint is registered as stShort, since its 200 does not fit a signed byte.
    const TDsSQLType outs[] = {stInteger, stDouble, stShort, stShort, stFloat, stDouble,
                               stTimestamp, stString, stTimestamp, stDouble};
    for (int i = 0; i < 10; ++i) call->RegisterOutParameter(3 + i, outs[i]);
    IDsResultSetPtr rows = call->ExecuteQueryPrepared();
    ASSERT_TRUE(rows && rows->Next());
    EXPECT_EQ(rows->GetInt(1), 1);
    // DB-Library hands over the return status and outputs after the results, yet only the first of
    // three rows has been read here. The values must be available all the same.
    EXPECT_EQ(call->GetInt(1), 7);
    EXPECT_EQ(call->GetInt(3), 5);
    EXPECT_DOUBLE_EQ(call->GetDouble(4), 2.0);
    EXPECT_EQ(call->GetInt(5), 3);
    EXPECT_EQ(call->GetInt(6), 200);
    EXPECT_FLOAT_EQ(call->GetFloat(7), 0.25f);
    EXPECT_DOUBLE_EQ(call->GetDouble(8), 1234.5678);
    EXPECT_NEAR(call->GetTimestamp(9), Moment, 2.0 / 86400000);
    EXPECT_EQ(call->GetString(10), "Ana");
    // A smalldatetime holds whole minutes, so the value is met almost exactly: 1e-9 of a day is
    // less than a tenth of a millisecond.
    EXPECT_NEAR(call->GetTimestamp(11), EncodeDateTime(2008, 9, 1, 13, 45, 0, 0), 1e-9);
    EXPECT_DOUBLE_EQ(call->GetDouble(12), -2.5);
}

// A money output parameter keeps every digit of its 64 bits, up to the
// widest, negative too: it went through a double, which keeps 15 or 16
// digits (922337203685477.5807 came back as 922337203685477.58).
TEST_P(DBLibStatement, MoneyOutputParametersKeepEveryDigit) {
    // Money is a 64-bit integer counting ten-thousandths, so @high and @low are its two ends, 2^63
    // - 1 and -2^63 of them. The value of @small is likewise the lower end of the 32-bit
    // smallmoney.
    Run("create procedure amounts @high money output, @low money output, @mid money output, "
        "@cents money output, @small smallmoney output as select @high = 922337203685477.5807; "
        "select @low = -922337203685477.5808; select @mid = 123456789012.3456; select @cents = -0.0001; "
        "select @small = -214748.3648");
    IDsCallableStatementPtr call = Connection->PrepareCall("amounts");
    for (int i = 2; i <= 6; ++i) call->RegisterOutParameter(i, stBigDecimal);
    call->ExecutePrepared();
    const char* const amounts[] = {"922337203685477.5807", "-922337203685477.5808", "123456789012.3456", "-0.0001",
                                   "-214748.3648"};
    for (int i = 2; i <= 6; ++i) {
        SCOPED_TRACE(amounts[i - 2]);
        // The text shows every digit; the comparison as double below checks that the numeric
        // reading rounds to the same nearest value.
        EXPECT_EQ(call->GetString(i), amounts[i - 2]);
        EXPECT_EQ(static_cast<double>(call->GetBigDecimal(i)), std::strtod(amounts[i - 2], nullptr));
    }
    EXPECT_EQ(call->GetValue(2).Kind, vtDecimal);
}

TEST_P(DBLibStatement, ProcedureParametersKeepWideTextsAndWholeNumbers) {
    // The appended "!" proves that the output was made by the server from the argument and is not
    // the argument handed back.
    Run("create procedure echo @t varchar(40), @o varchar(40) output as select @o = @t || '!'");
    IDsCallableStatementPtr call = Connection->PrepareCall("echo");
    call->SetUnicodeString(2, u"Zo\u00eb");
    call->RegisterOutParameter(3, stString);
    call->ExecutePrepared();
    EXPECT_EQ(call->GetString(3), "Zo\xc3\xab!");

    // A 64-bit number goes as an 8-byte integer, never cut to 32 bits.
    call->SetLong(2, int64_t{1} << 40);
    call->ExecutePrepared();
    EXPECT_EQ(call->GetString(3), "1099511627776!");
}

// A procedure's arguments reach its parameters as given: a signed byte
// went as the client's tiny integer (0 to 255), so -5 arrived as 251, and a
// decimal through a double, so digits past the fifteenth were lost (a money
// amount of 19 digits arrived as one the column cannot hold).
TEST_P(DBLibStatement, ProcedureArgumentsArriveAsGiven) {
    Run("create table k (b smallint, d numeric(38,2), m money, n numeric(20,0), f float)");
    Run("create procedure keep @b smallint, @d numeric(38,2), @m money, @n numeric(20,0), @f float "
        "as insert into k values (@b, @d, @m, @n, @f)");
    IDsCallableStatementPtr call = Connection->PrepareCall("keep");
    call->SetByte(2, -5);
    // This has 36 digits before the point and 2 after it, the full 38 that numeric(38,2) can hold.
    call->SetBigDecimalText(3, "123456789012345678901234567890123456.01");
    call->SetBigDecimalText(4, "922337203685477.5807");
    // The value lies between 2^63 and 2^64, where a double only has steps of 2048. It needs a long
    // double with a 64-bit significand to arrive with its last digit right.
    call->SetBigDecimal(5, 12345678901234567891.0L);
    call->SetBigDecimalText(6, "0.1");
    call->ExecutePrepared();
    const char* const columns[] = {"b", "d", "m", "n", "f"};
    const char* const stored[] = {"-5", "123456789012345678901234567890123456.01", "922337203685477.5807",
                                  "12345678901234567891", "0.1"};
    // Reads one column at a time, so that a failure names the column it belongs to.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(columns[i]);
        IDsResultSetPtr rows =
            Connection->CreateStatement()->ExecuteQuery(std::string("select ") + columns[i] + " from k");
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetString(1), stored[i]);
    }
}

TEST_P(DBLibStatement, NativeValuesAreDecoded) {
    Run("create table v (c char(5), blank char(3), pic image, n int, digits varchar(5), "
        "price money, tiny tinyint, born datetime, small smalldatetime)");
    // The values are picked for their edges: a text shorter than its char column, an empty one,
    // binary data ending in blanks (hex 20), and a tinyint above 127.
    Run("insert into v values ('ab', '', X'61202020', 42, '12', 12.5, 250, "
        "'20080901 13:45:07:123', '2008-09-01 13:45')");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("select * from v");
    ASSERT_TRUE(rows->Next());
    // The char column pads "ab" to five characters; the padding is gone when read, and the
    // all-blank column reads as empty. The image value below keeps its blanks.
    EXPECT_EQ(rows->GetString(1), "ab");
    EXPECT_EQ(rows->GetString(2), "");
    EXPECT_EQ(rows->GetString(3), "a   ");
    EXPECT_EQ(rows->GetString(4), "42");
    EXPECT_EQ(rows->GetInt(5), 12);
    EXPECT_DOUBLE_EQ(rows->GetDouble(6), 12.5);
    EXPECT_EQ(rows->GetInt(7), 250);
    EXPECT_NEAR(rows->GetTimestamp(8), Moment, 2.0 / 86400000);
    EXPECT_NEAR(rows->GetTimestamp(9), EncodeDateTime(2008, 9, 1, 13, 45, 0, 0), 1e-9);
    IDsResultSetMetadataPtr columns = rows->GetMetadata();
    // An amount of 64 bits is a decimal, read by its text.
    EXPECT_EQ(columns->GetColumnType(6), stBigDecimal);
    EXPECT_EQ(rows->GetString(6), "12.5");
    EXPECT_TRUE(columns->IsCurrency(6));
    // A tinyint runs from 0 to 255, so it is reported as an unsigned short; a signed byte could
    // not hold the 250.
    EXPECT_EQ(columns->GetColumnType(7), stShort);
    EXPECT_FALSE(columns->IsSigned(7));
    EXPECT_EQ(columns->GetColumnType(8), stTimestamp);
}

// A value the server cannot take is refused, naming its parameter, before
// anything is sent, and the row keeps its values: an infinity or
// not-a-number went into a statement as a name (INF, NAN), and into a
// procedure call as a float the server refuses; a zero byte ended the
// statement's text inside the literal, and one of a long text was dropped
// from it.
TEST_P(DBLibStatement, AValueTheServerCannotTakeIsRefusedNamingItsParameter) {
    Run("create table x (id int not null primary key, v varchar(10), f float, n varchar(10))");
    Run("insert into x values (1, 'old', 1.5, 'a')");
    Run("create procedure setx @v varchar(10), @f float, @n varchar(10) as "
        "update x set v = @v, f = @f, n = @n where id = 1");
    const double infinity = std::numeric_limits<double>::infinity();
    // One bad value and the message it must cause. Set receives the parameter number, so the same
    // kind of setter serves statements and calls.
    struct Case {
        bool Call;
        int Parameter;  // as the caller numbers it
        std::function<void(IDsPreparedStatement&, int)> Set;
        const char* Message;
    };
    const Case cases[] = {
        {false, 1, [](IDsPreparedStatement& s, int i) { s.SetString(i, std::string("a\0b", 3)); },
         "parameter 1 holds a zero byte"},
        {false, 1, [](IDsPreparedStatement& s, int i) { s.SetUnicodeString(i, std::u16string(u"a\0b", 3)); },
         "parameter 1 holds a zero byte"},
        {false, 1,
         [](IDsPreparedStatement& s, int i) {
             // The stream ends with the lambda, before the statement is executed, so its content
             // has to be taken while the setter runs.
             TStringStream text(std::string("a\0b", 3));
             s.SetAsciiStream(i, &text);
         },
         "parameter 1 holds a zero byte"},
        {false, 1,
         [](IDsPreparedStatement& s, int i) {
             TStringStream text(std::string("a\0b", 3));
             s.SetUnicodeStream(i, &text);
         },
         "parameter 1 holds a zero byte"},
        {false, 2, [&](IDsPreparedStatement& s, int i) { s.SetDouble(i, infinity); },
         "parameter 2 is not a finite number"},
        {false, 2, [&](IDsPreparedStatement& s, int i) { s.SetFloat(i, -static_cast<float>(infinity)); },
         "parameter 2 is not a finite number"},
        {false, 2, [](IDsPreparedStatement& s, int i) { s.SetDouble(i, std::nan("")); },
         "parameter 2 is not a finite number"},
        {true, 3, [&](IDsPreparedStatement& s, int i) { s.SetDouble(i, -infinity); },
         "parameter 3 is not a finite number"},
        {true, 3, [](IDsPreparedStatement& s, int i) { s.SetDouble(i, std::nan("")); },
         "parameter 3 is not a finite number"},
    };
    // The procedure's parameters follow its return status.
    const auto prepare = [&](bool Call) -> IDsPreparedStatementPtr {
        if (Call) return Connection->PrepareCall("setx");
        return Connection->PrepareStatement("update x set v = ?, f = ?, n = ? where id = 1");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        IDsPreparedStatementPtr statement = prepare(c.Call);
        // For a call all numbers move up by one: @f is parameter 3 there, while the same value is
        // parameter 2 of the plain update.
        const int first = c.Call ? 2 : 1;
        statement->SetString(first, "new");
        statement->SetDouble(first + 1, 2.5);
        statement->SetString(first + 2, "changed");
        // Sound values are set first and just one is then overwritten, so nothing else can be the
        // cause of the refusal.
        c.Set(*statement, c.Parameter);
        try {
            statement->ExecuteUpdatePrepared();
            ADD_FAILURE() << "not refused";
        } catch (const EDsSQLException& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        // Checked for each case: the row still holds its first values, so neither the bad value
        // nor the two sound ones beside it were stored.
        EXPECT_EQ(Stored("select quote(v) || ',' || quote(f) || ',' || n from x"),
                  std::vector<std::string>{"'old',1.5,a"});
    }
    // The connection goes on: a call of sound values stores them alone.
    IDsPreparedStatementPtr call = prepare(true);
    call->SetString(2, "new");
    call->SetDouble(3, 2.5);
    call->SetString(4, "changed");
    call->ExecuteUpdatePrepared();
    EXPECT_EQ(Stored("select quote(v) || ',' || quote(f) || ',' || n from x"),
              std::vector<std::string>{"'new',2.5,changed"});
}

TEST_P(DBLibStatement, AnUpdatableResultPostsInsertsUpdatesAndDeletes) {
    Run("create table pupils (id integer primary key, name varchar(20))");
    Run("insert into pupils (name) values ('Ana')");
    IDsStatementPtr statement = Connection->CreateStatement();
    // The concurrency is set before the query, as it applies to the result sets the statement
    // creates afterwards.
    statement->SetResultSetConcurrency(rcUpdatable);
    IDsResultSetPtr rows = statement->ExecuteQuery("select id, name from pupils order by id");
    rows->MoveToInsertRow();
    // Only the name is given, with a quote in it that the generated insert must carry over intact.
    rows->UpdateString(2, "Bia O'Neil");
    rows->InsertRow();
    EXPECT_EQ(rows->GetInt(1), 2);  // the identity the server gave the row
    // Leaves the inserted row and goes back to Ana; the update below therefore changes the row
    // with id 1.
    ASSERT_TRUE(rows->First());
    rows->UpdateString(2, "Ana Maria");
    rows->UpdateRow();
    // The inserted row is part of the open result set, so Next reaches it without a new query and
    // it can be deleted again.
    ASSERT_TRUE(rows->Next());
    rows->DeleteRow();
    EXPECT_EQ(Column("select id || ':' || name from pupils order by id"),
              std::vector<std::string>{"1:Ana Maria"});
}

}  // namespace
