// The ASA driver's connection, descriptor wrapper, statements and result set
// on our own ASA client library.
#include <cstring>
#include <functional>

#include "AsaTestSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "support/ErrorText.h"
#include "dbc/DsDbcLogging.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsVariant.h"
#include "dbc/drivers/asa/DsDbcASAResultSet.h"
#include "dbc/drivers/asa/DsDbcASAStatement.h"
#include "dbc/drivers/asa/DsDbcASAUtils.h"
#include "dbc/drivers/dblib/DsSybaseToken.h"
#include "rtl/DateUtils.h"
#include "dbc/ZeroByteStatementChecks.h"

namespace {

// Keeps the text of each logged event in the order received. A test that adds one to the driver
// manager takes it off again, or it would go on collecting from later statements.
struct MessageListener : TInterfacedObject, IDsLoggingListener {
    void LogEvent(const TDsLoggingEvent& Event) override { Messages.push_back(Event.Message); }
    std::vector<std::string> Messages;
};

TEST(AsaConnectStringTest, PiecesFollowTheUrlAndProperties) {
    // Called before the driver is made, so that the test runs on our own client library.
    UseAsaStandin();
    auto driver = std::make_shared<TDsASADriver>();
    // A database name ending in .db, in either case, goes as a file (DBF), any other here as a
    // name (DBN), and a URL without a host means localhost. The port yields LINKS=tcpip(PORT=2638)
    // unless the properties name the links themselves: then the port is dropped, and LINKS wins
    // over CommLinks when both are given.
    const struct {
        const char* Url;
        const char* Properties;
        const char* Expected;
    } cases[] = {
        {"qdbc:ASA9://srv:2638/demo.db", "username=dba;password=sql",
         "ENG=\"srv\"; UID=\"dba\"; PWD=\"sql\"; DBF=\"demo.db\"; LINKS=tcpip(PORT=2638); "},
        {"qdbc:ASA8:demo", "", "ENG=\"localhost\"; DBN=\"demo\"; "},
        {"qdbc:ASA9://h/C:\\DATA\\DEMO.DB", "", "ENG=\"h\"; DBF=\"C:\\DATA\\DEMO.DB\"; "},
        {"qdbc:ASA9://h:2638/d", "CommLinks=shmem;LINKS=tcpip",
         "ENG=\"h\"; DBN=\"d\"; LINKS=tcpip; "},
        {"qdbc:ASA9://h:2638/d", "CommLinks=shmem", "ENG=\"h\"; DBN=\"d\"; CommLinks=shmem; "},
    };
    for (const auto& c : cases) {
        TStringList info;
        // The delimiter has to be set first, since the text is split by it as it is assigned.
        info.Delimiter = ';';
        info.SetDelimitedText(c.Properties);
        IDsConnectionPtr connection = driver->Connect(c.Url, &info);
        // Connect makes the connection without opening it, so the string can be checked with no
        // server at hand.
        EXPECT_TRUE(connection->IsClosed());
        // BuildConnectString belongs to the class and not to the interface, hence the cast.
        EXPECT_EQ(dynamic_cast<TDsASAConnection&>(*connection).BuildConnectString(), c.Expected)
            << c.Url;
    }
    // A value holding a quote or a separator would add keys of its own.
    for (const char* password : {"x\"; DBF=\"other.db", "a;b"}) {
        // Added as one entry and not as delimited text, because the password "a;b" would be split
        // at its semicolon before it reached the driver.
        TStringList info;
        info.Add(std::string("password=") + password);
        IDsConnectionPtr connection = driver->Connect("qdbc:ASA9:demo.db", &info);
        // The refusal comes when the string is needed, at Open; Connect just before it must still
        // succeed. A refused opening leaves the connection closed.
        EXPECT_THROW(connection->Open(), EDsSQLException) << password;
        EXPECT_TRUE(connection->IsClosed());
    }
    // The protocol's name is matched by case: "asa9" is refused at Connect already, where "ASA9"
    // is accepted.
    EXPECT_THROW(driver->Connect("qdbc:asa9:demo.db", nullptr), EDsSQLException);
    EXPECT_EQ(std::make_shared<TDsASA9PlainDriver>()->GetDescription(),
              "Native Plain Driver for ASA 9.0 DBLib");
    EXPECT_NE(std::dynamic_pointer_cast<TDsSybaseTokenizer>(driver->GetTokenizer()), nullptr);
}

TEST(AsaConnectStringTest, AMarkerInASlashedLineCommentIsNoParameter) {
    // ASA reads "//" to the end of the line as a comment: a name there is no
    // parameter, and the server gets as many markers as values.
    UseAsaStandin();
    RegisterASADriver();
    TDsConnection connection(nullptr);
    connection.SetProtocol("ASA9");
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    // The first comment ends at its line break, so FROM on the next line is SQL again and :YES a
    // real parameter. The names are collected as the text is set, with no connection opened.
    query.GetSQL()->SetText("SELECT A // :NO\nFROM T WHERE B = :YES // : NO\n");
    ASSERT_EQ(query.GetParams()->GetCount(), 1);
    EXPECT_EQ(query.GetParams()->GetItem(0)->GetName(), "YES");
    // In the parsed text the comments are gone, the line break has become a single blank and the
    // parameter a question mark.
    EXPECT_EQ(query.GetSQL()->ParsedAt(0).GetText(), "SELECT A FROM T WHERE B = ?");
}

TEST(AsaPlainDriverTest, AMissingEntryPointRaisesInsteadOfBeingCalled) {
    // A library that loads but has none of the client's names.
    setenv("QUORVIA_ASA7_LIBRARY", "libsqlite3.so.0", 1);
    TDsASA7PlainDriver plain;
    // Loading succeeds although the names are missing; the error waits until one of them is
    // called.
    plain.Initialize();
    SQLCA sqlca{};
    try {
        plain.db_init(&sqlca);
        // FAIL records the failure and returns from the test. It throws no EDsSQLException, so the
        // handler below cannot swallow it.
        FAIL() << "called a missing entry point";
    } catch (const EDsSQLException& e) {
        EXPECT_STREQ(e.what(), "The client library has no entry point db_init");
    }
}

// The binding of ASA 9 whose release of the communication area fails.
class FailingFini : public TDsASA9PlainDriver {
public:
    // Releases the area for real, so that nothing leaks, and then answers 0, which the connection
    // takes for a failure. The parameter bears the name of its type: inside the body SQLCA is the
    // pointer.
    int db_fini(SQLCA* SQLCA) override {
        TDsASA9PlainDriver::db_fini(SQLCA);
        return 0;
    }
};

TEST_F(AsaFileTest, AZeroByteInTheStatementTextIsRefusedNotCutThere) {
    Connect();
    Run("CREATE TABLE nul_texts (id INTEGER PRIMARY KEY)");
    Run("INSERT INTO nul_texts VALUES (1)");
    Run("INSERT INTO nul_texts VALUES (2)");
    // Four ways a text can reach the server: through the fixture, Execute, ExecuteQuery and a
    // prepared statement. Each must refuse it with the same message.
    const std::function<void(const std::string&)> ways[] = {
        [&](const std::string& SQL) { Run(SQL); },
        [&](const std::string& SQL) { Connection->CreateStatement()->Execute(SQL); },
        [&](const std::string& SQL) { Connection->CreateStatement()->ExecuteQuery(SQL); },
        [&](const std::string& SQL) { Connection->PrepareStatement(SQL)->ExecuteUpdatePrepared(); }};
    for (const std::string& text : ZeroByteDeletes("nul_texts", "id"))
        for (const auto& way : ways) {
            SCOPED_TRACE(text);
            EXPECT_EQ(ErrorOf([&] { way(text); }), ZeroByteRefusal);
            // The error alone would not show that nothing ran. Had the text been sent up to its
            // zero byte, a deletion could have gone through, so both rows must still be there.
            EXPECT_EQ(Scalar("SELECT COUNT(*) FROM nul_texts"), "2");
        }
}

TEST_F(AsaFileTest, AFailingReleaseStillClosesTheConnection) {
    auto plain = std::make_shared<FailingFini>();
    plain->Initialize();
    TStringList info;
    info.Add("username=dba");
    info.Add("password=sql");
    // Built by hand, because a connection asked of the driver manager would come with the driver's
    // own binding and not with the one that fails.
    auto connection = std::make_shared<TDsASAConnection>(DriverManager()->GetDriver(Url()), Url(),
                                                         plain, "localhost", 0, File, "dba", "sql",
                                                         &info);
    connection->Open();
    try {
        connection->Close();
        FAIL() << "the failed release passed silently";
    } catch (const EDsSQLException& e) {
        EXPECT_STREQ(e.what(), "Error closing SQLCA");
    }
    // The error is reported, but the connection counts as closed and its area is forgotten, so a
    // later Close has nothing to release a second time.
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_EQ(connection->GetSQLCA(), nullptr);
}

// A connection whose link was lost is closed all the same, with and
// without auto-commit: the end of its work failed on the lost link and the
// connection stayed open, holding its communication area, so that every
// later Close failed alike and the area was never released.
TEST_F(AsaFileTest, AConnectionWhoseLinkWasLostIsClosedAllTheSame) {
    // The two modes differ in what Close has to do first: without auto-commit there is a
    // transaction to end, and that step already meets the lost link.
    for (const bool autoCommit : {true, false}) {
        SCOPED_TRACE(autoCommit ? "auto-commit" : "transaction");
        Connect();
        Connection->SetAutoCommit(autoCommit);
        if (!autoCommit) Connection->SetTransactionIsolation(tiReadCommitted);
        // This is the same object as Connection under another interface, so the area can still be
        // asked for after the close.
        auto asa = std::dynamic_pointer_cast<IDsASAConnection>(Connection);
        ASSERT_TRUE(asa);
        char none[] = "";
        asa->GetPlainDriver()->db_string_disconnect(asa->GetSQLCA(), none);
        EXPECT_NE(ErrorOf([&] { Connection->Close(); }), "no error");
        EXPECT_TRUE(Connection->IsClosed());
        EXPECT_EQ(asa->GetSQLCA(), nullptr);
        // The first Close reported the loss; the second finds a closed connection and does
        // nothing.
        EXPECT_EQ(ErrorOf([&] { Connection->Close(); }), "no error");
        // The next opening is a connection of its own.
        Connection->Open();
        EXPECT_EQ(Scalar("SELECT 1"), "1");
        Connection->Close();
    }
}

TEST_F(AsaFileTest, AWrongPasswordIsRefusedAndTheOptionsFollowAutoCommit) {
    IDsConnectionPtr wrong = DriverManager()->GetConnection(Url("nope"));
    try {
        wrong->Open();
        FAIL() << "connected with a wrong password";
    } catch (const EDsSQLException& e) {
        // The server's own code and text come through the exception, so a caller can tell a
        // refused login from other failures.
        EXPECT_EQ(e.GetErrorCode(), -103);
        EXPECT_STREQ(e.what(), "SQL Error: Invalid user ID or password");
    }
    EXPECT_TRUE(wrong->IsClosed());

    auto listener = std::make_shared<MessageListener>();
    // Added before the first opening, because the options are logged while the connection opens.
    DriverManager()->AddLoggingListener(listener);
    Connect();
    Run("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    Connection->Close();
    // Changed while the connection is closed, so that the new options go out as part of the next
    // opening.
    Connection->SetAutoCommit(false);
    Connection->SetTransactionIsolation(tiReadCommitted);
    Connection->Open();
    Run("INSERT INTO T VALUES (1, 'um')");
    // The insert was never committed, and Close rolls it back: hence the logged rollback, and the
    // count of 0 at the end.
    Connection->Close();
    DriverManager()->RemoveLoggingListener(listener);
    // Looks for a message that equals the text as a whole; one that merely contains it does not
    // count.
    const auto has = [&](const std::string& Text) {
        return std::find(listener->Messages.begin(), listener->Messages.end(), Text) !=
               listener->Messages.end();
    };
    // OFF comes from the first opening, with auto-commit, and ON from the second, without it. Read
    // committed goes to the server as isolation level 1.
    EXPECT_TRUE(has("SET OPTION .CHAINED = OFF"));
    EXPECT_TRUE(has("SET OPTION .CHAINED = ON"));
    EXPECT_TRUE(has("SET OPTION .ISOLATION_LEVEL = 1"));
    EXPECT_TRUE(has("TRANSACTION ROLLBACK"));
    Connection->SetAutoCommit(true);
    Connection->Open();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T"), "0");
}

TEST_F(AsaFileTest, DescriptorsSizeTextsAndBytesAtTheLongBoundary) {
    Connect();
    auto asa = std::dynamic_pointer_cast<IDsASAConnection>(Connection);
    TDsASASQLDA sqlda(asa->GetPlainDriver(), asa->GetSQLCA(), "C", 4);
    // The number of variables in use is set by hand here, as no statement is described; variables
    // 0 to 3 become valid.
    sqlda.GetDescriptor()->sqld = 4;
    // The boundary lies between 255 and 256 for texts and bytes alike: up to 255 the varying kind
    // is used, above it the long kind. The variable's length covers more than the value itself,
    // here 259 for 255 and 272 for 256.
    const struct {
        size_t Length;
        bool Binary;
        int16_t Type;
        uint16_t SqlLen;
    } cases[] = {{255, false, DT_VARCHAR, 259},
                 {256, false, DT_LONGVARCHAR, 272},
                 {255, true, DT_BINARY, 259},
                 {256, true, DT_LONGBINARY, 272}};
    for (const auto& c : cases) {
        if (c.Binary)
            sqlda.SetBytes(0, TByteDynArray(c.Length, 7));
        else
            sqlda.SetString(0, std::string(c.Length, 'x'));
        const SQLVAR& v = sqlda.GetDescriptor()->sqlvar[0];
        // The type also carries the flag for a nullable value, which is masked off before
        // comparing.
        EXPECT_EQ(v.sqltype & ~DT_NULLABLE, c.Type) << c.Length << c.Binary;
        EXPECT_EQ(v.sqllen, c.SqlLen) << c.Length << c.Binary;
    }

    // Described columns: a text of 255 is fetched whole, one of 256 in pieces.
    SQLDA* d = sqlda.GetDescriptor();
    const int16_t described[][2] = {{DT_VARCHAR, 255}, {DT_VARCHAR, 256}, {DT_DECIMAL, 0x20A}, {DT_DATE, 10}};
    for (int i = 0; i < 4; ++i) {
        // The buffers left by the values set above come from the C allocator and are released with
        // it. The pointer is then cleared, so that the old buffer is neither used nor freed again
        // once the variable is described anew.
        std::free(d->sqlvar[i].sqldata);
        d->sqlvar[i].sqldata = nullptr;
        d->sqlvar[i].sqltype = static_cast<int16_t>(described[i][0] | DT_NULLABLE);
        d->sqlvar[i].sqllen = static_cast<uint16_t>(described[i][1]);
    }
    sqlda.PrepareForFetch();
    EXPECT_EQ(d->sqlvar[0].sqltype & ~1, DT_VARCHAR);
    EXPECT_EQ(d->sqlvar[1].sqltype & ~1, DT_LONGVARCHAR);
    // The text of 256 now counts as a stream, like any long text, while the decimal is announced
    // as a double.
    EXPECT_EQ(sqlda.GetVariableSQLType(1), stAsciiStream);
    EXPECT_EQ(sqlda.GetVariableSQLType(2), stDouble);
    EXPECT_EQ(sqlda.GetVariableSQLType(3), stDate);
    // With four variables the last index is 3, so 4 is refused by an exception and not read past
    // the descriptor.
    EXPECT_THROW(sqlda.GetInt(4), EDsASAAssertion);

    // Conversions of the native values.
    sqlda.SetString(0, "1");
    // "1" is true and another number false, while a text that is no number raises instead of
    // passing for false.
    EXPECT_TRUE(sqlda.GetBoolean(0));
    sqlda.SetString(0, "2");
    EXPECT_FALSE(sqlda.GetBoolean(0));
    sqlda.SetString(0, "abc");
    EXPECT_THROW(sqlda.GetBoolean(0), Exception);
    // The number does not fit 32 bits, so a conversion through a plain integer would change it.
    sqlda.SetLong(0, 5000000000LL);
    EXPECT_EQ(sqlda.GetLong(0), 5000000000LL);
    EXPECT_EQ(sqlda.GetValue(0).ToInt64(), 5000000000LL);
    EXPECT_EQ(sqlda.GetString(0), "5000000000");
    sqlda.SetTimestamp(0, EncodeDateTime(2024, 2, 29, 13, 45, 30, 250));
    // The tolerance is in days: 1e-9 of a day is about 86 microseconds, so the 250 milliseconds
    // have to survive.
    EXPECT_NEAR(sqlda.GetTimestamp(0), EncodeDateTime(2024, 2, 29, 13, 45, 30, 250), 1e-9);
    // A date, a time or both read as text show what they hold.
    sqlda.SetTime(0, EncodeTime(13, 45, 30, 0));
    EXPECT_EQ(sqlda.GetString(0), TimeToStr(EncodeTime(13, 45, 30, 0)));
    sqlda.SetDate(0, EncodeDate(2020, 1, 2));
    EXPECT_EQ(sqlda.GetString(0), DateToStr(EncodeDate(2020, 1, 2)));
    sqlda.SetNull(0, true);
    EXPECT_TRUE(sqlda.IsNull(0));
    // A null reads as 0 here, so a caller must ask IsNull to tell it from a stored zero.
    EXPECT_EQ(sqlda.GetInt(0), 0);
}

// A varying text or byte value is read no further than its variable's room,
// whatever length the library writes, and one the library cut (its full
// length in the indicator) is refused.
TEST_F(AsaFileTest, AVaryingValueIsReadWithinItsRoomAndNeverCut) {
    Connect();
    auto asa = std::dynamic_pointer_cast<IDsASAConnection>(Connection);
    TDsASASQLDA sqlda(asa->GetPlainDriver(), asa->GetSQLCA(), "C", 1);
    sqlda.GetDescriptor()->sqld = 1;
    for (const bool binary : {false, true}) {
        if (binary)
            sqlda.SetBytes(0, TByteDynArray{'a', 'b', 'c'});
        else
            sqlda.SetString(0, "abc");
        // Taken after the value is set, because setting it decides the variable's type, length and
        // buffer.
        SQLVAR& v = sqlda.GetDescriptor()->sqlvar[0];
        // Claims 60000 bytes in the value's length prefix while the buffer was made for three. The
        // read may return at most the variable's length less the two bytes of that prefix.
        static_cast<VARCHAR_VALUE*>(v.sqldata)->len = 60000;
        const size_t read = binary ? sqlda.GetBytes(0).size() : sqlda.GetString(0).size();
        EXPECT_LE(read, v.sqllen - 2u) << binary;
        *v.sqlind = 8;
        // The indicator now tells of a full length of 8, more than the room made for "abc", so
        // reading has to raise rather than return the part that arrived.
        const std::string error = ErrorOf([&] {
            if (binary)
                sqlda.GetBytes(0);
            else
                sqlda.GetString(0);
        });
        EXPECT_NE(error.find("is longer than the room the server described for it"), std::string::npos) << error;
    }
}

// A float beyond the integer asked for raises a conversion error instead of
// an undefined cast; a moment beyond the calendar is refused when set.
TEST_F(AsaFileTest, ValuesBeyondTheirRangeRaiseInsteadOfChanging) {
    Connect();
    auto asa = std::dynamic_pointer_cast<IDsASAConnection>(Connection);
    TDsASASQLDA sqlda(asa->GetPlainDriver(), asa->GetSQLCA(), "C", 1);
    sqlda.GetDescriptor()->sqld = 1;
    // The first two lie beyond 64 bits, whose limit is about 9.22e18. 1e10 fits 64 bits but not
    // 32, and 40000.5 fits 32 bits but not 16, which end at 32767. The last looks too low for 16
    // bits, but its fraction is dropped towards zero, which leaves -32768, the lowest value that
    // fits.
    const struct {
        double Value;
        bool LongFits, IntFits, ShortFits;
    } cases[] = {{1e30, false, false, false},
                 {-1e19, false, false, false},
                 {1e10, true, false, false},
                 {40000.5, true, true, false},
                 {-32768.9, true, true, true}};
    for (const auto& c : cases) {
        sqlda.SetDouble(0, c.Value);
        const std::string longError = ErrorOf([&] { sqlda.GetLong(0); });
        // ErrorOf answers "no error" when nothing was thrown, so each comparison says whether the
        // value was accepted.
        EXPECT_EQ(longError == "no error", c.LongFits) << c.Value << longError;
        if (!c.LongFits) {
            EXPECT_NE(longError.find("to SQLType \"Long\""), std::string::npos);
        }
        EXPECT_EQ(ErrorOf([&] { sqlda.GetInt(0); }) == "no error", c.IntFits) << c.Value;
        EXPECT_EQ(ErrorOf([&] { sqlda.GetShort(0); }) == "no error", c.ShortFits) << c.Value;
    }
    sqlda.SetDouble(0, -32768.9);
    EXPECT_EQ(sqlda.GetShort(0), -32768);
    // The moments are counts of days. 3e6 days are some 8200 years, which from the end of 1899
    // leads past the year 9999; the other two are far beyond any calendar. Setting a time alone
    // refuses them too, although it needs just the fraction of the day.
    for (double moment : {1e300, -1e300, 3e6}) {
        EXPECT_EQ(ErrorOf([&] { sqlda.SetDate(0, moment); }), "Argumento de data/hora inválido");
        EXPECT_EQ(ErrorOf([&] { sqlda.SetTime(0, moment); }), "Argumento de data/hora inválido");
        EXPECT_EQ(ErrorOf([&] { sqlda.SetTimestamp(0, moment); }),
                  "Argumento de data/hora inválido");
    }
}

TEST_F(AsaFileTest, ALongValueIsReadInPieces) {
    Connect();
    Run("CREATE TABLE L (ID INTEGER PRIMARY KEY, TXT LONG VARCHAR)");
    std::string text;
    // The letters run in a cycle of 26, so a piece that is lost, repeated or out of place shifts
    // what follows and shows in the comparison.
    for (int i = 0; i < 70000; ++i) text += static_cast<char>('a' + i % 26);
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO L VALUES (?, ?)");
    insert->SetInt(1, 1);
    insert->SetString(2, text);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);

    auto listener = std::make_shared<MessageListener>();
    DriverManager()->AddLoggingListener(listener);
    // The counter runs on across statements, so the calls of this one read are taken as a
    // difference.
    const int before = AsaGetDataCalls();
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT TXT FROM L");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), text);
    // The 70000 characters take three calls to the library, yet the log below tells of the column
    // once: the message belongs to the value and not to the piece.
    EXPECT_EQ(AsaGetDataCalls() - before, 3);
    DriverManager()->RemoveLoggingListener(listener);
    EXPECT_EQ(std::count(listener->Messages.begin(), listener->Messages.end(),
                         "GET DATA for Column: TXT"),
              1);
}

TEST_F(AsaFileTest, TheCursorMovesAndChangesRowsInPlace) {
    Connect();
    Run("CREATE TABLE C (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), BIG BIGINT)");
    // BIG holds multiples of 5000000000, none of which fits 32 bits, so reading it as a shorter
    // integer would show.
    for (int i = 1; i <= 5; ++i)
        Run("INSERT INTO C VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "', " +
            std::to_string(5000000000LL * i) + ")");
    IDsStatementPtr statement = Connection->CreateStatement();
    // Read-only and forward-only together bring the driver's own result set, as the cast below
    // makes sure. In spite of its type it moves freely and changes rows in place.
    statement->SetResultSetConcurrency(rcReadOnly);
    statement->SetResultSetType(rtForwardOnly);
    IDsResultSetPtr rows = statement->ExecuteQuery("SELECT ID, NAME, BIG FROM C ORDER BY ID");
    auto* native = dynamic_cast<TDsASAResultSet*>(rows.get());
    ASSERT_NE(native, nullptr);

    EXPECT_TRUE(rows->MoveAbsolute(2));
    EXPECT_EQ(rows->GetInt(1), 2);
    EXPECT_EQ(rows->GetLong(3), 10000000000LL);
    // A negative position counts from the end: -1 is the last row, ID 5, and Previous then leads
    // to ID 4.
    EXPECT_TRUE(rows->MoveAbsolute(-1));
    EXPECT_EQ(rows->GetInt(1), 5);
    EXPECT_TRUE(rows->Previous());
    EXPECT_EQ(rows->GetInt(1), 4);
    EXPECT_FALSE(rows->MoveAbsolute(8));
    EXPECT_EQ(native->GetFetchCount(), 3);
    // A move past the end fails but does not spoil the cursor; an absolute move puts it on a row
    // again.
    EXPECT_TRUE(rows->MoveAbsolute(3));

    rows->UpdateString(2, "three");
    // The change is pending until UpdateRow, yet the result set already shows it: column 2 reads
    // the new text, while column 1, left alone, still reads the row's own value.
    EXPECT_TRUE(rows->RowUpdated());
    EXPECT_EQ(rows->GetString(2), "three");
    EXPECT_EQ(rows->GetString(1), "3");
    rows->UpdateRow();
    EXPECT_TRUE(rows->MoveAbsolute(1));
    rows->DeleteRow();
    EXPECT_TRUE(rows->RowDeleted());
    // From here on reads and updates concern the new row, which is why column 1 gives back the 7
    // just set. BIG is left without a value, and InsertRow sends the rest.
    rows->MoveToInsertRow();
    rows->UpdateInt(1, 7);
    EXPECT_EQ(rows->GetInt(1), 7);
    rows->UpdateString(2, "seven");
    rows->InsertRow();

    // Checked by statements of their own, so that the answers come from the table and not from the
    // cursor.
    EXPECT_EQ(Scalar("SELECT NAME FROM C WHERE ID = 3"), "three");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM C WHERE ID = 1"), "0");
    EXPECT_EQ(Scalar("SELECT NAME FROM C WHERE ID = 7"), "seven");
}

// Decimals written in place keep every digit, of the decimal kind and
// wider: they went as the platform's variant, a double, so that
// 123456789012345678.01 was stored as 123456789012346000.
TEST_F(AsaFileTest, ADecimalWrittenInPlaceKeepsEveryDigit) {
    Connect();
    Run("CREATE TABLE W (ID INTEGER PRIMARY KEY, D NUMERIC(20,2), E NUMERIC(60,2))");
    Run("INSERT INTO W VALUES (1, 0, 0)");
    const TDsVariant narrow = PlainDecimalVariant("123456789012345678.01");
    const TDsVariant wide = PlainDecimalVariant("-1234567890123456789012345678901234567890123456.01");
    // The test is worth something only if both kinds take part: 20 digits still make a plain
    // decimal, 48 digits the wide one.
    ASSERT_EQ(narrow.Kind, vtDecimal);
    ASSERT_EQ(wide.Kind, vtWideDecimal);
    IDsStatementPtr statement = Connection->CreateStatement();
    statement->SetResultSetConcurrency(rcReadOnly);
    statement->SetResultSetType(rtForwardOnly);
    IDsResultSetPtr rows = statement->ExecuteQuery("SELECT ID, D, E FROM W");
    ASSERT_TRUE(rows->Next());
    // Columns count from 1, so 2 is D and 3 is E. Both stay pending until UpdateRow writes them
    // together.
    rows->UpdateValue(2, narrow);
    rows->UpdateValue(3, wide);
    rows->UpdateRow();
    rows->Close();
    // Cast to text on the server, since a comparison as doubles would hide the digits in question.
    EXPECT_EQ(Scalar("SELECT CAST(D AS VARCHAR(60)) || '|' || CAST(E AS VARCHAR(60)) FROM W"),
              "123456789012345678.01|-1234567890123456789012345678901234567890123456.01");
}

// A text of more characters than its column holds is refused when a row is
// changed or added in place, naming the column: stored, it was longer than
// the room the row is read with, and the row could not be read again. The
// column's characters of four bytes each go in whole.
TEST_F(AsaFileTest, ATextBeyondItsColumnIsRefusedInPlace) {
    Connect();
    Run("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(4))");
    Run("INSERT INTO T VALUES (1, 'a')");
    // The library's own cursor, which changes its rows in place.
    IDsStatementPtr statement = Connection->CreateStatement();
    statement->SetResultSetConcurrency(rcReadOnly);
    statement->SetResultSetType(rtForwardOnly);
    IDsResultSetPtr rows = statement->ExecuteQuery("SELECT ID, NAME FROM T ORDER BY ID");
    ASSERT_NE(dynamic_cast<TDsASAResultSet*>(rows.get()), nullptr);
    ASSERT_TRUE(rows->Next());
    // The width is told in characters, although four characters can take up to 16 bytes.
    EXPECT_EQ(rows->GetMetadata()->GetColumnDisplaySize(2), 4);
    const std::string emoji = "\xF0\x9F\x98\x80";
    // The three ways of giving a text: a string, a C string and UTF-16. The first is five
    // characters in 17 bytes and the others five plain letters, so the limit has to count
    // characters whatever their encoding.
    const struct {
        const char* Name;
        std::function<void()> Give;
    } refused[] = {
        {"string", [&] { rows->UpdateString(2, emoji + emoji + emoji + emoji + "a"); }},
        {"letters", [&] { rows->UpdatePChar(2, "abcde"); }},
        {"wide", [&] { rows->UpdateUnicodeString(2, u"abcde"); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Name);
        const std::string error = ErrorOf(c.Give);
        EXPECT_NE(error.find("NAME"), std::string::npos) << error;
        EXPECT_NE(error.find("more than the 4"), std::string::npos) << error;
    }
    // Drops what the refused updates may have left pending, so that the row is then written with
    // the fitting text alone.
    rows->CancelRowUpdates();
    rows->UpdateString(2, emoji + emoji + emoji + emoji);
    rows->UpdateRow();
    rows->Close();
    EXPECT_EQ(Scalar("SELECT NAME FROM T WHERE ID = 1"), emoji + emoji + emoji + emoji);
}

// A text of more characters than its column holds, given in SQL (a literal
// or a parameter, to an INSERT or an UPDATE), is refused with the server's
// error (SQLCODE -638) and nothing is stored: it was stored whole, longer
// than the column, and the row could not be read again. Characters beyond
// three bytes count one each.
TEST_F(AsaFileTest, ATextBeyondItsColumnGivenInSqlIsRefused) {
    Connect();
    Run("CREATE TABLE T (ID INTEGER PRIMARY KEY, V VARCHAR(4), C CHAR(2), W NVARCHAR(3), L LONG VARCHAR)");
    // The one row gives an UPDATE something to change; its texts start as null, which COALESCE in
    // the query below turns into empty texts.
    Run("INSERT INTO T (ID) VALUES (1)");
    const std::string emoji = "\xF0\x9F\x98\x80";
    // Each entry gives a column, a text and whether it fits. Trailing blanks count, so "abcd " is
    // too long for VARCHAR(4) and "ab " for CHAR(2). Bytes do not: three characters of four bytes
    // each fit NVARCHAR(3), while four of two bytes do not. L has no limit. The query sums up the
    // table in one text, which a wrongly stored value would change.
    CheckTextLimits(Connection,
                    {
                        {"V", "abcde", false},
                        {"V", emoji + emoji + emoji + emoji + "a", false},
                        {"V", emoji + emoji + emoji + emoji, true},
                        {"V", "abcd ", false},
                        {"C", "abc", false},
                        {"C", "\xC3\xA7" + emoji, true},
                        {"C", "ab ", false},
                        {"W", "\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7", false},
                        {"W", emoji + emoji + emoji, true},
                        {"L", std::string(40000, 'x'), true},
                    },
                    "Right truncation of string data",
                    "SELECT COUNT(*) || ':' || COALESCE(MAX(V), '') || COALESCE(MAX(C), '') || "
                    "COALESCE(MAX(W), '') || COALESCE(MAX(L), '') FROM T");
}

TEST_F(AsaFileTest, ABlobIsReadWhileItsRowIsCurrent) {
    Connect();
    Run("CREATE TABLE B (ID INTEGER PRIMARY KEY, DATA LONG BINARY)");
    // 300 bytes are past the 255 of a plain binary, so the value goes and comes back as a long
    // one.
    const std::string bytes(300, '\1');
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO B VALUES (?, ?)");
    for (int id : {1, 2}) {
        insert->SetInt(1, id);
        insert->SetBlob(2, stBinaryStream, std::make_shared<TDsAbstractBlob>(bytes.data(), 300));
        insert->ExecuteUpdatePrepared();
    }
    TStringList info;
    // With this setting a blob is not read along with its row but when its content is first asked
    // for, which ties that first reading to the current row.
    info.Add("cashedblob=false");
    IDsStatementPtr statement = Connection->CreateStatementWithParams(&info);
    statement->SetResultSetConcurrency(rcReadOnly);
    statement->SetResultSetType(rtForwardOnly);
    IDsResultSetPtr rows = statement->ExecuteQuery("SELECT DATA FROM B ORDER BY ID");
    ASSERT_TRUE(rows->Next());
    IDsBlobPtr first = rows->GetBlob(1);
    // A clone of a blob not yet read is empty: cloning does not fetch the content.
    EXPECT_EQ(first->Clone()->Length(), 0);
    IDsBlobPtr current = rows->GetBlob(1);
    EXPECT_EQ(current->GetString(), bytes);
    ASSERT_TRUE(rows->Next());
    // The first blob was never read while its row was current, so its content can no longer be
    // fetched and it raises instead of giving the next row's bytes. The other was read in time and
    // keeps its own.
    EXPECT_THROW(first->GetString(), EDsSQLException);
    EXPECT_EQ(current->GetString(), bytes);
}

TEST_F(AsaFileTest, ExecuteRunsAStatementOnceByItsKind) {
    Connect();
    Run("CREATE TABLE E (ID INTEGER)");
    Run("CREATE PROCEDURE ADD_E (V INTEGER) AS INSERT INTO E VALUES (:V)");
    IDsStatementPtr statement = Connection->CreateStatement();
    // Execute answers whether there is a result set: false for an insert or a call that returns no
    // rows, true for a query.
    EXPECT_FALSE(statement->Execute("INSERT INTO E VALUES (1)"));
    EXPECT_EQ(statement->GetUpdateCount(), 1);
    EXPECT_FALSE(statement->Execute("call ADD_E(2)"));
    // A failing statement must leave the object usable, as the query after it runs on the same
    // one.
    EXPECT_THROW(statement->Execute("INSERT INTO NOWHERE VALUES (1)"), EDsSQLException);
    EXPECT_TRUE(statement->Execute("SELECT ID FROM E ORDER BY ID"));
    IDsResultSetPtr rows = statement->GetResultSet();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 1);
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 2);
    // Exactly the rows 1 and 2 are there; had Execute run the insert or the call twice, a row
    // would appear again.
    EXPECT_FALSE(rows->Next());
}

TEST_F(AsaFileTest, CallableStatementsPrepareTheirCallOnce) {
    Connect();
    Run("CREATE TABLE P (A INTEGER, B VARCHAR(10), C INTEGER)");
    Run("CREATE PROCEDURE PUT3 (A INTEGER, B VARCHAR(10), C INTEGER) AS INSERT INTO P VALUES (:A, :B, :C)");
    Run("CREATE PROCEDURE PUT2 (A INTEGER, C INTEGER) AS INSERT INTO P VALUES (:A, 'two', :C)");
    Run("CREATE PROCEDURE READ_P (A INTEGER) AS SELECT B, C FROM P WHERE A = :A");
    IDsCallableStatementPtr call = Connection->PrepareCall("PUT3");
    // The text of the call and the number of preparations can be asked of the class alone, not of
    // the interface.
    auto& asa = dynamic_cast<TDsASACallableStatement&>(*call);
    for (int i = 1; i <= 2; ++i) {
        call->SetInt(1, i);
        call->SetString(2, "b");
        call->SetInt(3, 10 * i);
        call->ExecuteUpdatePrepared();
    }
    EXPECT_EQ(asa.GetCallText(), "call PUT3(?,?,?)");
    // Two executions with new values share one preparation.
    EXPECT_EQ(asa.GetPrepareCount(), 1);

    IDsCallableStatementPtr two = Connection->PrepareCall("PUT2");
    two->SetInt(1, 3);
    // Number 2 is skipped on purpose. The call gets a marker for each value set and not for the
    // highest number, so values 1 and 3 fill the two parameters of PUT2 in their order.
    two->SetInt(3, 30);
    two->ExecuteUpdatePrepared();
    EXPECT_EQ(dynamic_cast<TDsASACallableStatement&>(*two).GetCallText(), "call PUT2(?,?)");
    EXPECT_EQ(Scalar("SELECT B FROM P WHERE A = 3"), "two");

    IDsCallableStatementPtr read = Connection->PrepareCall("READ_P");
    read->SetInt(1, 2);
    // The procedure returns rows, so the answer is true. For A = 2 the loop above stored "b" and
    // 10 * 2 = 20.
    ASSERT_TRUE(read->ExecutePrepared());
    IDsResultSetPtr rows = read->GetResultSet();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), "b");
    EXPECT_EQ(rows->GetInt(2), 20);
    EXPECT_FALSE(read->GetMoreResults());
}

TEST_F(AsaFileTest, PreparedStatementsCloseAndRunAgain) {
    Connect();
    Run("CREATE TABLE R (ID INTEGER, WHEN_ DATE)");
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO R VALUES (?, ?)");
    auto& asa = dynamic_cast<TDsASAPreparedStatement&>(*insert);
    insert->SetInt(1, 1);
    insert->SetDate(2, EncodeDate(2020, 1, 2));
    insert->ExecuteUpdatePrepared();
    insert->Close();
    // Close gives up the prepared statement but not the object: the next execution prepares it
    // again by itself, and the count of 2 shows that the second row went in.
    EXPECT_FALSE(asa.IsPrepared());
    insert->SetInt(1, 2);
    insert->ExecuteUpdatePrepared();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM R"), "2");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT WHEN_ FROM R WHERE ID = 1");
    ASSERT_TRUE(rows->Next());
    EXPECT_DOUBLE_EQ(rows->GetDate(1), EncodeDate(2020, 1, 2));

    IDsPreparedStatementPtr few = Connection->PrepareStatement("SELECT * FROM R WHERE ID = ? AND WHEN_ = ?");
    few->SetInt(1, 1);
    // Two markers but one value: the execution is refused instead of running with a gap.
    EXPECT_THROW(few->ExecuteQueryPrepared(), EDsSQLException);
}

// A decimal given by its text reaches the table, and finds its row, with
// every digit, where its double is a neighbouring key's too.
TEST_F(AsaFileTest, ADecimalParameterGivenAsTextKeepsEveryDigit) {
    Connect();
    Run("CREATE TABLE K (ID INTEGER, KEY_ NUMERIC(20,0))");
    // 9007199254740992 is 2 to the power of 53; the next integer has no double of its own and
    // rounds to this one. If either number went through a double, the search below would meet the
    // wrong row or both.
    Run("INSERT INTO K VALUES (1, 9007199254740992)");
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO K VALUES (?, ?)");
    insert->SetInt(1, 2);
    insert->SetBigDecimalText(2, "9007199254740993");
    insert->ExecuteUpdatePrepared();
    EXPECT_EQ(Scalar("SELECT CAST(KEY_ AS VARCHAR(30)) FROM K WHERE ID = 2"), "9007199254740993");
    IDsPreparedStatementPtr find = Connection->PrepareStatement("SELECT ID FROM K WHERE KEY_ = ?");
    find->SetBigDecimalText(1, "9007199254740993");
    IDsResultSetPtr rows = find->ExecuteQueryPrepared();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 2);
    EXPECT_FALSE(rows->Next());
}

// Numbers given as a signed byte and as an extended float reach the table
// as given: a byte below zero went as the client's tiny integer, which
// holds 0 to 255 (-128 was stored as 128), and an extended float went
// through a double (123456789012345678.5 was stored as
// 123456789012345680, and did not find its own row).
TEST_F(AsaFileTest, ByteAndExtendedParametersReachTheTableAsGiven) {
    Connect();
    Run("CREATE TABLE P (ID INTEGER, S SMALLINT, D NUMERIC(38,2))");
    // -128 and -1 have no place in a type that holds 0 to 255. The first and last decimals need
    // more than the 53 bits of a double, so their literals carry the L suffix to keep them exact
    // in an extended float.
    const struct {
        int8_t Byte;
        long double Extended;
        const char* Stored;
    } cases[] = {
        {-128, 123456789012345678.5L, "-128|123456789012345678.5"},
        {-1, -0.5L, "-1|-0.5"},
        {127, 9007199254740993.0L, "127|9007199254740993"},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        ++id;
        IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO P VALUES (?, ?, ?)");
        insert->SetInt(1, id);
        insert->SetByte(2, c.Byte);
        insert->SetBigDecimal(3, c.Extended);
        insert->ExecuteUpdatePrepared();
        EXPECT_EQ(Scalar("SELECT CAST(S AS VARCHAR(10)) || '|' || CAST(D AS VARCHAR(50)) FROM P WHERE ID = " +
                         std::to_string(id)),
                  c.Stored);
        // Searches by the same two values, so they must arrive alike in an insert and in a
        // condition. Exactly one row may answer, the one this pass stored.
        IDsPreparedStatementPtr find = Connection->PrepareStatement("SELECT ID FROM P WHERE S = ? AND D = ?");
        find->SetByte(1, c.Byte);
        find->SetBigDecimal(2, c.Extended);
        IDsResultSetPtr rows = find->ExecuteQueryPrepared();
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetInt(1), id);
        EXPECT_FALSE(rows->Next());
    }
}

}  // namespace
