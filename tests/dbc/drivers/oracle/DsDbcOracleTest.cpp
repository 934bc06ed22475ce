// The Oracle driver's connection, statements and result set on our own OCI
// library.
#include <functional>
#include <sstream>

#include "OracleTestSupport.h"
#include "support/ErrorText.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/drivers/oracle/DsDbcOracleStatement.h"
#include "dbc/drivers/oracle/DsDbcOracleUtils.h"
#include "dbc/drivers/oracle/DsPlainOracleDriver.h"
#include "rtl/Classes.h"
#include "rtl/DateUtils.h"

namespace {

TEST_F(OracleFileTest, TwoConnectsInitialiseTheLibraryOnceAndIgnoreHostAndPort) {
    auto first = DriverManager()->GetConnection(Url("oracle"));
    // Another host and port with the same File: the connection has to reach the same tables as the
    // first.
    auto second = DriverManager()->GetConnection(
        "qdbc:oracle-9i://elsewhere:1521/" + File + "?username=scott;password=tiger");
    EXPECT_EQ(OciInitializeCount(), 1);
    first->CreateStatement()->ExecuteUpdate("CREATE TABLE T (ID NUMBER(5))");
    second->CreateStatement()->ExecuteUpdate("INSERT INTO T VALUES (1)");
    // No Commit is called, so a count of 1 shows that the second connection's insert was committed
    // by itself and that both connections work on one database.
    IDsResultSetPtr rows = first->CreateStatement()->ExecuteQuery("SELECT COUNT(*) FROM T");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 1);

    TDsOracle9iPlainDriver plain;
    EXPECT_EQ(plain.GetProtocol(), "oracle-9i");
    EXPECT_EQ(plain.GetDescription(), "Native Plain Driver for Oracle 9i");
}

TEST_F(OracleFileTest, AWrongPasswordRaisesTheServerCodeAndALaterLogonWorks) {
    try {
        DriverManager()->GetConnection(Url("oracle", "wrong"));
        // Reached when the logon succeeds; the exception expected from the line above skips it.
        FAIL() << "logged on with a wrong password";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1017);
        // Searching backwards from position 0 can match just at the start, so this checks the
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(std::string(e.what()).rfind("SQL Error: ORA-01017", 0), 0u) << e.what();
    }
    // The failed logon must leave nothing behind that hinders this one.
    Connect();
    EXPECT_FALSE(Connection->IsClosed());
    Connection->Close();
    EXPECT_TRUE(Connection->IsClosed());
    // A closed connection can be opened again with the settings it has, and the query below shows
    // that it really works.
    Connection->Open();
    EXPECT_EQ(Scalar("SELECT DUMMY FROM DUAL"), "X");
}

TEST(OracleErrorTest, EveryStatusButSuccessRaises) {
    UseOciStandin();
    auto plain = std::make_shared<TDsOracle9iPlainDriver>();
    plain->Initialize();
    // Statuses with a name are reported by it and the others by their number.
    // OCI_SUCCESS_WITH_INFO is in the list on purpose: it raises like the failures do.
    const struct {
        sword Status;
        const char* Message;
    } cases[] = {{OCI_SUCCESS_WITH_INFO, "SQL Error: OCI_SUCCESS_WITH_INFO"},
                 {OCI_NO_DATA, "SQL Error: OCI_NO_DATA"},
                 {OCI_INVALID_HANDLE, "SQL Error: OCI_INVALID_HANDLE"},
                 {OCI_ERROR, "SQL Error: OCI status -1"},
                 {42, "SQL Error: OCI status 42"}};
    for (const auto& c : cases) {
        try {
            // Without an error handle there is no server text or code to read, so the status
            // itself becomes the error code, unlike the 1017 of a refused logon.
            CheckOracleError(plain, nullptr, c.Status, lcOther, "");
            ADD_FAILURE() << c.Status << " passed";
        } catch (const EDsSQLException& e) {
            EXPECT_EQ(e.GetErrorCode(), c.Status);
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    EXPECT_NO_THROW(CheckOracleError(plain, nullptr, OCI_SUCCESS, lcOther, ""));
}

TEST(OraclePlaceholderTest, OnlyBarePlaceholdersBecomeNumberedNames) {
    auto tokenizer = std::make_shared<TDsOracleDriver>()->GetTokenizer();
    // Markers in quotes, quoted names and both kinds of comment stay. A text without a bare marker
    // comes back untouched, with its double blank; once something is replaced, a run of blanks
    // shrinks to one, as between "A=?," and "B=?".
    const struct {
        const char* SQL;
        const char* Expected;
    } cases[] = {
        {"SELECT  *\n FROM T", "SELECT  *\n FROM T"},
        {"SELECT * FROM T WHERE A = ? AND B = '?'", "SELECT * FROM T WHERE A = :P1 AND B = '?'"},
        {"UPDATE T SET A=?,  B=? -- what?\nWHERE C=?", "UPDATE T SET A=:P1, B=:P2 -- what?\nWHERE C=:P3"},
        {"SELECT \"?\" FROM T WHERE X=? /* ? */", "SELECT \"?\" FROM T WHERE X=:P1 /* ? */"},
    };
    for (const auto& c : cases) EXPECT_EQ(RewriteOraclePlaceholders(c.SQL, tokenizer), c.Expected);
}

TEST_F(OracleFileTest, NumberColumnsMapByPrecisionAndScale) {
    Connect();
    Run("CREATE TABLE N (A NUMBER(2), B NUMBER(4), C NUMBER(5), D NUMBER(10), E NUMBER(8,2), "
        "F NUMBER, G VARCHAR2(30), H DATE, I TIMESTAMP, J CLOB, K BLOB, L RAW(16))");
    // The table is empty: the column types come from the description of the statement and need no
    // row.
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT * FROM N");
    IDsResultSetMetadataPtr metadata = rows->GetMetadata();
    // Whole numbers get the type that holds their precision: 2 digits a byte, 4 a short, 5 an
    // integer, 10 a long. A scale, or a NUMBER without precision, gives a double. DATE is a
    // timestamp because Oracle keeps a time of day in it.
    const TDsSQLType expected[] = {stByte,   stShort,     stInteger,     stLong,
                                   stDouble, stDouble,    stString,      stTimestamp,
                                   stTimestamp, stAsciiStream, stBinaryStream, stBinaryStream};
    ASSERT_EQ(metadata->GetColumnCount(), 12);
    // Columns count from 1 and the array from 0.
    for (int32_t i = 1; i <= 12; ++i)
        EXPECT_EQ(metadata->GetColumnType(i), expected[i - 1]) << metadata->GetColumnLabel(i);
    EXPECT_EQ(metadata->GetPrecision(7), 30);
}

// BINARY_FLOAT and BINARY_DOUBLE columns are numbers of four and eight
// bytes: they were described as texts of 4000 characters, and the library
// kept a BINARY_FLOAT as a double.
TEST_F(OracleFileTest, BinaryFloatsReadAsNumbers) {
    Connect();
    Run("CREATE TABLE B (F BINARY_FLOAT, D BINARY_DOUBLE)");
    Run("INSERT INTO B VALUES (1.5, 0.1)");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT F, D FROM B");
    IDsResultSetMetadataPtr metadata = rows->GetMetadata();
    EXPECT_EQ(metadata->GetColumnType(1), stFloat);
    EXPECT_EQ(metadata->GetColumnType(2), stDouble);
    ASSERT_TRUE(rows->Next());
    // 1.5 has an exact binary form, so the values can be compared without a tolerance.
    EXPECT_EQ(rows->GetFloat(1), 1.5f);
    EXPECT_EQ(rows->GetDouble(2), 0.1);
    rows->Close();
    // A BINARY_FLOAT keeps the float nearest to the number given.
    Run("UPDATE B SET F = 1.2");
    // Commits before the file is opened a second time below, so that the other reader finds the
    // new value.
    Run("COMMIT");
    // Reads the file directly, past the driver, to see what was stored and not what a getter makes
    // of it.
    standin::Database file;
    file.Open(File);
    // 1.2 has no exact float; the nearest one, written with the digits of a double, is
    // 1.2000000476837158. A column keeping doubles would show 1.2.
    EXPECT_EQ(file.Execute("SELECT F FROM B").rows.rows.at(0).at(0).AsText(), "1.2000000476837158");
}

// An empty text is NULL to the server, bound or written in the statement;
// joined to another text it adds nothing.
TEST_F(OracleFileTest, AnEmptyTextIsStoredAsNull) {
    Connect();
    Run("CREATE TABLE E (ID NUMBER(9), V VARCHAR2(10), C CHAR(3))");
    // Row 1 takes the empty texts through parameters, row 2 as literals and row 3 inside a
    // concatenation, where they must not turn the whole text into NULL.
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO E VALUES (?, ?, ?)");
    insert->SetInt(1, 1);
    insert->SetString(2, "");
    insert->SetString(3, "");
    insert->ExecuteUpdatePrepared();
    Run("INSERT INTO E VALUES (2, '', '')");
    Run("INSERT INTO E VALUES (3, 'a' || '', '' || 'b')");
    Run("COMMIT");
    standin::Database file;
    file.Open(File);
    // quote() writes NULL for a null and '' for an empty text, which tells apart two values that
    // could look the same through a string getter. The inner ORDER BY fixes the order in which the
    // rows are joined.
    const standin::Outcome stored =
        file.Execute("SELECT group_concat(ID || ':' || quote(V) || ':' || quote(C), ',') FROM (SELECT * FROM E ORDER BY ID)");
    EXPECT_EQ(stored.rows.rows.at(0).at(0).AsText(), "1:NULL:NULL,2:NULL:NULL,3:'a':'b'");
    // Rows 1 and 2 hold NULL, and a comparison with the empty text, itself NULL, is true for no
    // row.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM E WHERE V = ''"), "0");
}

TEST_F(OracleFileTest, ValuesRoundTripThroughBoundParameters) {
    Connect();
    Run("CREATE TABLE V (ID NUMBER(10), BIG NUMBER(19), AMOUNT NUMBER(8,2), NAME VARCHAR2(3000), "
        "FLAG NUMBER(1), WIDE VARCHAR2(20), BYTES RAW(8), DAY DATE, MOMENT TIMESTAMP)");
    IDsPreparedStatementPtr insert =
        Connection->PrepareStatement("INSERT INTO V VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const std::string longText(2500, 'x');
    // A leap day with a fraction of a second, so that both the calendar and the milliseconds are
    // tried.
    const TDateTime moment = EncodeDateTime(2024, 2, 29, 13, 45, 30, 250);
    insert->SetInt(1, 1);
    // Beyond 32 bits, whose unsigned limit is 4294967295, so a narrower buffer would change it.
    insert->SetLong(2, 5000000000LL);
    insert->SetBigDecimal(3, 12.5L);
    insert->SetString(4, longText);
    insert->SetBoolean(5, true);
    insert->SetUnicodeString(6, u"ação");
    // The zero in the middle shows that the length is passed on and the bytes are not read as a
    // text that ends there.
    insert->SetBytes(7, TByteDynArray{1, 0, 2});
    insert->SetDate(8, EncodeDate(2020, 1, 2));
    insert->SetTimestamp(9, moment);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);

    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT * FROM V");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 1);
    EXPECT_EQ(rows->GetLong(2), 5000000000LL);
    EXPECT_DOUBLE_EQ(rows->GetDouble(3), 12.5);
    EXPECT_EQ(rows->GetString(4), longText);
    EXPECT_TRUE(rows->GetBoolean(5));
    // The wide text bound above comes back as UTF-8.
    EXPECT_EQ(rows->GetString(6), "ação");
    EXPECT_EQ(rows->GetBlob(7)->GetString(), std::string("\1\0\2", 3));
    EXPECT_DOUBLE_EQ(rows->GetTimestamp(8), EncodeDate(2020, 1, 2));
    // A DATE read as text shows its time as well, midnight here because the value bound was a
    // whole day.
    EXPECT_EQ(rows->GetString(8), "2020-01-02 00:00:00");
    // The unit is a day, so 1e-9 is about 86 microseconds: rounding passes, while a lost quarter
    // of a second would fail.
    EXPECT_NEAR(rows->GetTimestamp(9), moment, 1e-9);
    EXPECT_FALSE(rows->Next());
    // Asking again after the end still answers false and does not raise.
    EXPECT_FALSE(rows->Next());
}

// Decimals bound as numbers reach the table with every digit: given by
// their text, and given as a number beyond a double's 15 digits.
TEST_F(OracleFileTest, DecimalParametersKeepEveryDigit) {
    Connect();
    Run("CREATE TABLE D (ID NUMBER(10), WIDE NUMBER(20), SMALL NUMBER(18,6))");
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO D VALUES (?, ?, ?)");
    insert->SetInt(1, 1);
    // This is 2 to the 53rd plus 1, the first whole number a double can't hold; a trip through one
    // would give 9007199254740992.
    insert->SetBigDecimalText(2, "9007199254740993");
    // One step of the column's smallest unit, since the scale is 6.
    insert->SetBigDecimalText(3, "-0.000001");
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);
    insert->SetInt(1, 2);
    // The same value as a long double. This needs a platform where that type is wider than a
    // double, because otherwise the literal itself would already be rounded.
    insert->SetBigDecimal(2, 9007199254740993.0L);
    insert->SetBigDecimal(3, 123456789012.5L);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT WIDE, SMALL FROM D ORDER BY ID");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), "9007199254740993");
    EXPECT_DOUBLE_EQ(rows->GetDouble(2), -0.000001);
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), "9007199254740993");
    // The text has no padding zeros although the column has six decimals.
    EXPECT_EQ(rows->GetString(2), "123456789012.5");
}

// Numbers beyond the 64-bit range, as text or as floats, raise a conversion
// error naming the column instead of an undefined cast; whole texts within
// it read exactly; a moment beyond the calendar is refused when bound.
TEST_F(OracleFileTest, ValuesBeyondTheirRangeRaiseInsteadOfChanging) {
    Connect();
    Run("CREATE TABLE W (ID NUMBER(10), TXT VARCHAR2(30), F BINARY_DOUBLE, DAY DATE)");
    // Twenty digits: the largest 64-bit integer, 9223372036854775807, has nineteen. The float 1e30
    // lies far beyond it too.
    Run("INSERT INTO W VALUES (1, '11111111111111111111', 1e30, NULL)");
    Run("INSERT INTO W VALUES (2, '9007199254740993', 2.5, NULL)");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(
        "SELECT ID, TXT, F FROM W ORDER BY ID");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(ErrorOf([&] { rows->GetLong(2); }),
              "Conversion error for field \"TXT\" to SQLType \"Long\"");
    EXPECT_EQ(ErrorOf([&] { rows->GetLong(3); }),
              "Conversion error for field \"F\" to SQLType \"Long\"");
    // Any error will do here; the text is not fixed as it is for the two above.
    EXPECT_NE(ErrorOf([&] { rows->GetInt(3); }), "no error");
    ASSERT_TRUE(rows->Next());
    // This value would lose its last digit if the text were read by way of a double.
    EXPECT_EQ(rows->GetLong(2), 9007199254740993LL);
    // A fraction is no range error: 2.5 reads as 2.
    EXPECT_EQ(rows->GetLong(3), 2);

    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO W VALUES (?, ?, ?, ?)");
    insert->SetInt(1, 3);
    insert->SetString(2, "x");
    insert->SetDouble(3, 1);
    // The plus turns each lambda into a plain function pointer. Each lambda has a type of its own,
    // and the braced list needs one type for all its elements.
    for (auto set : {+[](IDsPreparedStatement& s) { s.SetDate(4, 1e300); },
                     +[](IDsPreparedStatement& s) { s.SetTime(4, -1e300); },
                     +[](IDsPreparedStatement& s) { s.SetTimestamp(4, 1e300); }}) {
        set(*insert);
        // The setter above runs outside ErrorOf, so it has to accept the value; the refusal comes
        // from the execution. The same statement serves all three, which shows that a refusal
        // leaves it usable.
        EXPECT_EQ(ErrorOf([&] { insert->ExecuteUpdatePrepared(); }), "Argumento de data/hora inválido");
    }
}

// A text holding a zero byte goes where the server reads a text up to its
// first zero byte: it is refused naming its parameter, and nothing is
// stored, where the text was stored cut at the zero byte. Bytes and large
// objects keep every byte.
TEST_F(OracleFileTest, ATextWithAZeroByteIsRefusedNotStoredCut) {
    Connect();
    Run("CREATE TABLE Z (ID NUMBER(10), NAME VARCHAR2(10), NOTE CLOB, BYTES RAW(8))");
    // The length is given because a literal read as a C string would end after the "a".
    const std::string zero("a\0b", 3);
    const struct {
        const char* Case;
        std::function<void(IDsPreparedStatement&)> Set;
    } cases[] = {
        {"text", [&](IDsPreparedStatement& s) { s.SetString(2, zero); }},
        {"wide text", [&](IDsPreparedStatement& s) { s.SetUnicodeString(2, std::u16string(u"a\0b", 3)); }},
        {"text of a large object", [&](IDsPreparedStatement& s) { s.SetString(3, zero); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // A new statement for each case, filled with good values first, so that the one value set
        // by the case is the sole reason for the refusal.
        IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO Z (ID, NAME, NOTE) VALUES (?, ?, ?)");
        insert->SetInt(1, 1);
        insert->SetString(2, "x");
        insert->SetString(3, "y");
        c.Set(*insert);
        const std::string error = ErrorOf([&] { insert->ExecuteUpdatePrepared(); });
        // Searches for parts of the message, which leaves its exact wording and the parameter's
        // name open.
        EXPECT_NE(error.find("parameter"), std::string::npos) << error;
        EXPECT_NE(error.find("zero byte"), std::string::npos) << error;
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Z"), "0");
    }
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO Z VALUES (?, ?, ?, ?)");
    insert->SetInt(1, 2);
    insert->SetString(2, "x");
    TStringStream note(zero);
    // The same CLOB column refused this text when it came through SetString; given as a stream it
    // is content with a length of its own, and the zero byte stays. The stream is a local passed
    // by address and lives past the execution.
    insert->SetAsciiStream(3, &note);
    insert->SetBytes(4, TByteDynArray{'a', 0, 'b'});
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT NOTE, BYTES FROM Z");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), zero);
    EXPECT_EQ(rows->GetBlob(2)->GetString(), zero);
}

TEST_F(OracleFileTest, ANullParameterIsFollowedByTheNextValue) {
    Connect();
    Run("CREATE TABLE P (ID NUMBER(5), NAME VARCHAR2(10))");
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO P VALUES (?, ?)");
    insert->SetInt(1, 1);
    insert->SetNull(2, stString);
    insert->ExecuteUpdatePrepared();
    // The second run reuses the statement, so the null set for parameter 2 must give way to the
    // new text.
    insert->SetInt(1, 2);
    insert->SetString(2, "dois");
    insert->ExecuteUpdatePrepared();
    IDsResultSetPtr rows =
        Connection->CreateStatement()->ExecuteQuery("SELECT ID, NAME FROM P ORDER BY ID");
    ASSERT_TRUE(rows->Next());
    EXPECT_TRUE(rows->IsNull(2));
    // A null reads as 0, so WasNull has to be asked right after the getter to tell it from a real
    // zero.
    EXPECT_EQ(rows->GetInt(2), 0);
    EXPECT_TRUE(rows->WasNull());
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(2), "dois");

    // A SELECT run as an update counts the rows read plus one; after Close
    // the statement prepares again.
    IDsPreparedStatementPtr select = Connection->PrepareStatement("SELECT * FROM P WHERE ID > ?");
    select->SetInt(1, 0);
    // Both rows have an ID above 0, so 2 rows plus one give 3; below, one row is above 1 and the
    // answer is 2.
    EXPECT_EQ(select->ExecuteUpdatePrepared(), 3);
    select->Close();
    select->SetInt(1, 1);
    EXPECT_EQ(select->ExecuteUpdatePrepared(), 2);
}

TEST_F(OracleFileTest, AParameterGivenAsAnotherTypeThanBeforeGoesWhole) {
    Connect();
    Run("CREATE TABLE G (ID NUMBER(5), N NUMBER(19), D NUMBER(10,2), C CLOB)");
    Run("INSERT INTO G VALUES (1, 0, 0, NULL)");
    // Each statement runs first with a value of one type, then of another.
    using Setter = std::function<void(IDsPreparedStatement&)>;
    // A buffer kept from the first value would spoil the second: 5000000000 cut to 32 bits is
    // 705032704, 2.5 as an integer loses its half, and a text bound after a blob needs another
    // kind of binding altogether. Stored is the text read back after the second run.
    const struct {
        const char* Column;
        Setter First;
        Setter Then;
        const char* Stored;
    } cases[] = {
        {"N", [](IDsPreparedStatement& s) { s.SetInt(1, 7); },
         [](IDsPreparedStatement& s) { s.SetLong(1, 5000000000LL); }, "5000000000"},
        {"N", [](IDsPreparedStatement& s) { s.SetShort(1, 7); },
         [](IDsPreparedStatement& s) { s.SetLong(1, INT64_MIN); }, "-9223372036854775808"},
        {"D", [](IDsPreparedStatement& s) { s.SetInt(1, 7); },
         [](IDsPreparedStatement& s) { s.SetBigDecimalText(1, "2.5"); }, "2.5"},
        {"C", [](IDsPreparedStatement& s) { s.SetBlob(1, stAsciiStream, std::make_shared<TDsAbstractBlob>("um", 2)); },
         [](IDsPreparedStatement& s) { s.SetString(1, "dois"); }, "dois"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        // The column name is joined into the statement because a parameter can stand for a value
        // but not for a name.
        IDsPreparedStatementPtr update =
            Connection->PrepareStatement(std::string("UPDATE G SET ") + c.Column + " = ? WHERE ID = ?");
        c.First(*update);
        // Set once for both executions: parameter 2 keeps its value while parameter 1 changes
        // type.
        update->SetInt(2, 1);
        EXPECT_EQ(update->ExecuteUpdatePrepared(), 1);
        c.Then(*update);
        EXPECT_EQ(update->ExecuteUpdatePrepared(), 1);
        // G holds a single row, so the query needs no condition.
        EXPECT_EQ(Scalar(std::string("SELECT ") + c.Column + " FROM G"), c.Stored);
    }
}

TEST_F(OracleFileTest, GettersRefuseAClosedResultSetAndAColumnOutOfRange) {
    Connect();
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT DUMMY FROM DUAL");
    ASSERT_TRUE(rows->Next());
    // The row has one column and columns count from 1, so 2 and 0 are the nearest numbers outside.
    EXPECT_THROW(rows->GetString(2), EDsSQLException);
    EXPECT_THROW(rows->GetString(0), EDsSQLException);
    rows->Close();
    // Column 1 is in range, so the closed result set is what makes this fail.
    EXPECT_THROW(rows->GetString(1), EDsSQLException);
}

TEST_F(OracleFileTest, LargeObjectsAreReadInPiecesAndWrittenThroughTemporaryOnes) {
    Connect();
    Run("CREATE TABLE L (ID NUMBER(5), TXT CLOB, BIN BLOB)");
    std::string text;
    // The letters run through the alphabet over 3000 characters, so pieces put together in the
    // wrong order would show.
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 26);
    // Starts with a zero byte and ends with 255, the values that text handling would be likeliest
    // to spoil; the explicit 5 keeps the literal whole.
    const std::string bytes("\0\1\2\3\377", 5);
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO L VALUES (?, ?, ?)");
    insert->SetInt(1, 1);
    insert->SetBlob(2, stAsciiStream, std::make_shared<TDsAbstractBlob>(text.data(), 3000));
    insert->SetBlob(3, stBinaryStream, std::make_shared<TDsAbstractBlob>(bytes.data(), 5));
    insert->ExecuteUpdatePrepared();
    insert->SetInt(1, 2);
    // An empty large object in one column and a null in the other, to be told apart when row 2 is
    // read.
    insert->SetBlob(2, stAsciiStream, std::make_shared<TDsAbstractBlob>("", 0));
    insert->SetNull(3, stBinaryStream);
    insert->ExecuteUpdatePrepared();

    IDsResultSetPtr rows =
        Connection->CreateStatement()->ExecuteQuery("SELECT TXT, BIN FROM L ORDER BY ID");
    ASSERT_TRUE(rows->Next());
    // Held until the cursor has left this row and checked again below.
    IDsBlobPtr first = rows->GetBlob(1);
    EXPECT_EQ(rows->GetString(1), text);
    EXPECT_EQ(rows->GetBlob(2)->GetString(), bytes);
    // A failing execution releases its temporary large objects too.
    EXPECT_EQ(OciCounter("QvOciStandinTemporaryLobs"), 0);
    // Makes the next insert of ID 1 fail on the server; parameters 2 and 3 keep the values of the
    // second row.
    Run("CREATE UNIQUE INDEX L_ID ON L (ID)");
    insert->SetInt(1, 1);
    EXPECT_THROW(insert->ExecuteUpdatePrepared(), EDsSQLException);
    // Still 0 after the exception: a large object left behind by the failure would be counted
    // here.
    EXPECT_EQ(OciCounter("QvOciStandinTemporaryLobs"), 0);

    ASSERT_TRUE(rows->Next());
    // The blob of the first row keeps its content after the cursor moved.
    EXPECT_EQ(first->GetString(), text);
    EXPECT_EQ(rows->GetString(1), "");
    EXPECT_TRUE(rows->IsNull(2));
}

// The same insert and rollback in both modes. Without auto commit the row disappears; with it the
// insert is committed at once and the rollback finds nothing to undo.
TEST_F(OracleFileTest, AutoCommitDecidesWhetherAnUpdateStaysInTheTransaction) {
    Connect();
    Run("CREATE TABLE A (ID NUMBER(5))");
    Connection->SetAutoCommit(false);
    Connection->CreateStatement()->Execute("INSERT INTO A VALUES (1)");
    Connection->Rollback();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM A"), "0");
    Connection->SetAutoCommit(true);
    Connection->CreateStatement()->Execute("INSERT INTO A VALUES (2)");
    Connection->Rollback();
    // The one row left is the second insert, since the first was rolled back.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM A"), "1");
}

TEST_F(OracleFileTest, IsolationChangesRollBackAndARefusedLevelChangesNothing) {
    Connect();
    Run("CREATE TABLE I (ID NUMBER(5))");
    Connection->SetAutoCommit(false);
    Run("INSERT INTO I VALUES (1)");
    // Raised with an insert still open: the refusal must neither change the level nor end the
    // transaction, so the Commit below still saves row 1.
    EXPECT_THROW(Connection->SetTransactionIsolation(tiReadUncommitted), EDsSQLException);
    EXPECT_EQ(Connection->GetTransactionIsolation(), tiNone);
    Connection->Commit();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM I"), "1");
    Run("INSERT INTO I VALUES (2)");
    Connection->SetTransactionIsolation(tiSerializable);
    // Changing the level rolled back row 2, which had not been committed, so the count stays at 1.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM I"), "1");
    // Setting the level already in force must not raise.
    Connection->SetTransactionIsolation(tiSerializable);
    Connection->Close();
    // On a closed connection Commit does nothing instead of raising.
    EXPECT_NO_THROW(Connection->Commit());
}

TEST_F(OracleFileTest, SequencesReadTheirValuesThroughDual) {
    Connect();
    Run("CREATE SEQUENCE S1");
    IDsSequencePtr sequence = Connection->CreateSequence("S1", 1);
    EXPECT_EQ(sequence->GetNextValue(), 1);
    EXPECT_EQ(sequence->GetNextValue(), 2);
    // Reading the current value does not move the sequence. Oracle defines CURRVAL for a session
    // just after a NEXTVAL in it, so the order of these calls matters.
    EXPECT_EQ(sequence->GetCurrentValue(), 2);
    // The cast to the driver's own class gives access to the statement text, checked on the next
    // lines.
    auto* oracle = dynamic_cast<TDsOracleSequence*>(sequence.get());
    ASSERT_NE(oracle, nullptr);
    EXPECT_EQ(oracle->GetNextValueSQL(), "SELECT S1.NEXTVAL FROM DUAL");
    // No sequence of this name was created, so asking for a value raises the server's error.
    EXPECT_THROW(Connection->CreateSequence("NONE", 1)->GetNextValue(), EDsSQLException);
}

// A text longer than its column, given in SQL (a literal or a parameter, to
// an INSERT or an UPDATE), is refused with the server's error (ORA-12899)
// and nothing is stored: it was stored whole, longer than the column. A
// length counts characters (the database's length semantics are CHAR).
TEST_F(OracleFileTest, ATextBeyondItsColumnGivenInSqlIsRefused) {
    Connect();
    Run("CREATE TABLE T (ID NUMBER(9) PRIMARY KEY, V VARCHAR2(4), C CHAR(2), "
        "W NVARCHAR2(3), N NCHAR(2), L CLOB)");
    // One row with nothing but its ID, for the updates to work on.
    Run("INSERT INTO T (ID) VALUES (1)");
    // One character that takes four bytes in UTF-8 and two units in UTF-16. Four of them fit
    // VARCHAR2(4) although they are 16 bytes, and three fit NVARCHAR2(3) although they are six
    // units, so a count of either instead of characters would refuse them.
    const std::string emoji = "\xF0\x9F\x98\x80";
    // Each case names a column, a text and whether it fits. The closing query folds the table into
    // one text, "1:0" while the row holds just its ID, so an added row or a changed column shows
    // in it; COALESCE keeps an empty column from making the whole text null.
    CheckTextLimits(Connection,
                    {
                        {"V", "abcde", false},
                        {"V", emoji + emoji + emoji + emoji + "a", false},
                        {"V", emoji + emoji + emoji + emoji, true},
                        {"C", "abc", false},
                        {"C", "\xC3\xA7" + emoji, true},
                        {"W", "\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7", false},
                        {"W", emoji + emoji + emoji, true},
                        {"N", "abc", false},
                        {"L", std::string(3000, 'x'), true},
                    },
                    "ORA-12899: value too large for column",
                    "SELECT COUNT(*) || ':' || COALESCE(MAX(V), '') || COALESCE(MAX(C), '') || "
                    "COALESCE(MAX(W), '') || COALESCE(MAX(N), '') || COALESCE(LENGTH(MAX(L)), 0) FROM T");
}

}  // namespace
