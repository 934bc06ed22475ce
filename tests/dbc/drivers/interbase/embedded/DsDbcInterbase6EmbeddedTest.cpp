// The Interbase/Firebird driver against a database the embedded engine
// opens (a file path, no host): creating the database, statements and typed
// round trips, blobs, transactions, generators, posting through the cached
// result set, stored procedures, and a dataset opened through the connection
// component.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/interbase/DsDbcInterbase6.h"
#include "dbc/drivers/interbase/DsDbcInterbase6ResultSet.h"
#include "dbc/drivers/interbase/FirebirdExitChild.h"
#include "dbc/drivers/interbase/FirebirdLifetimeChecks.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"
#include "dbc/drivers/interbase/FirebirdValueChecks.h"
#include "rtl/DateUtils.h"
#include "support/ErrorText.h"

using namespace InterbaseClient;

namespace {

// The tests share one scratch database file, made once by the suite and opened by the embedded
// engine. Each test gets its own Connection after SetUp has dropped the listed tables that an
// earlier test left. Tests change data through Connection, a result set or a dataset component,
// and check what was really committed through Committed, which asks a new connection. Connect, Url
// and PointAtFile are static, so the child tests can reach the file from lambdas that capture
// nothing.
class FirebirdEmbedded : public ::testing::Test {
protected:
    // The order matters. The lock folder must be in the environment before the client library is
    // first loaded, the drivers must be registered before DriverManager is asked for a connection,
    // and Path must be set before Url puts it into the address.
    static void SetUpTestSuite() {
        PrepareFirebirdEnvironment();
        DsRegisterDrivers();
        Folder = std::make_unique<FbScratchFolder>();
        Path = Folder->File("quorvdb.fdb");
        TStringList info;
        info.Add("username=SYSDBA");
        // The property carries the whole CREATE DATABASE statement. Only this connection has it;
        // the ones Connect makes later expect the file to exist. The folder is fresh, so no file
        // of that name is in the way.
        info.Add("createNewDatabase=CREATE DATABASE '" + Path +
                 "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8");
        auto connection = DriverManager()->GetConnectionWithParams(Url(), &info);
        // The file is made by opening once and closing again, before any test's SetUp connects to
        // it.
        connection->Open();
        connection->Close();
    }
    // Removes the folder and the database with it. A child test leaves through std::exit and never
    // gets here; its static Folder is then destroyed at exit, after the static objects the child
    // created later.
    static void TearDownTestSuite() { Folder.reset(); }

    // No host: the engine opens the file itself.
    static std::string Url(const std::string& Protocol = "firebirdd-2.0") {
        return "qdbc:" + Protocol + ":///" + Path;
    }

    // A lock conflict raises at once instead of waiting.
    static IDsConnectionPtr Connect(const std::string& Pairs = "") {
        // Options follow the question mark, separated by semicolons: Pairs "hard_commit=true" ends
        // the address in ";isc_tpb_nowait;hard_commit=true". isc_tpb_concurrency asks for snapshot
        // isolation, so a transaction does not see what others commit after it began. That is why
        // checks go through a new connection.
        return DriverManager()->GetConnectionWithLogin(
            Url() + "?isc_tpb_version3;isc_tpb_concurrency;isc_tpb_nowait" +
                (Pairs.empty() ? "" : ";" + Pairs),
            "SYSDBA", "");
    }

    // All tests use the same file, so a table left by one would make the next CREATE TABLE fail.
    // Only these four names are cleared; a test that makes other tables, generators or procedures
    // has to cope with leftovers itself.
    void SetUp() override {
        Connection = Connect();
        for (const char* table : {"IB_ITEMS", "IB_BLOBS", "IB_CHILD", "IB_PARENT"})
            if (Scalar(Format("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%s'",
                              table)) != "0")
                Run(Format("DROP TABLE %s", table));
    }

    // Returns the number of rows the statement changed, which some tests check. The statement
    // object lives only for this one expression.
    int32_t Run(const std::string& SQL) {
        return Connection->CreateStatement()->ExecuteUpdate(SQL);
    }

    // Gives the first column of the first row as text. "<no row>" keeps an empty result apart from
    // an empty string. Without On the fixture's own connection answers, inside its current
    // transaction.
    std::string Scalar(const std::string& SQL, IDsConnectionPtr On = nullptr) {
        auto rows = (On ? On : Connection)->CreateStatement()->ExecuteQuery(SQL);
        return rows->Next() ? rows->GetString(1) : "<no row>";
    }
    // A connection component pointed at the file.
    static void PointAtFile(TDsConnection& Component) {
        // Sets neither host nor password, as Connect does with its empty ones. Nothing is opened
        // here; the component connects when a dataset needs it.
        Component.SetProtocol("firebirdd-2.0");
        Component.SetDatabase(Path);
        Component.SetUser("SYSDBA");
    }
    // The answer of a new connection (its own snapshot of committed work).
    std::string Committed(const std::string& SQL) { return Scalar(SQL, Connect()); }

    // Owns the directory. It is static because the database outlives the single test, and it must
    // stay set as long as a connection may use the file.
    static inline std::unique_ptr<FbScratchFolder> Folder;
    // Full name of the database file, empty until SetUpTestSuite has run.
    static inline std::string Path;
    // Made anew for each test by SetUp. The child tests release it first, so that it does not take
    // part in what they examine.
    IDsConnectionPtr Connection;
};

// Four protocol names must lead to the same connection class. AttachName equal to Path shows that
// the empty host adds no prefix, which would send the client to a server instead of the file.
TEST_F(FirebirdEmbedded, OpensEveryFirebirdProtocolOnTheFile) {
    for (const char* protocol : {"firebirdd-2.0", "firebirdd-1.5", "firebird-2.0", "interbase-6"}) {
        auto connection = DriverManager()->GetConnectionWithLogin(Url(protocol), "SYSDBA", "");
        auto firebird = std::dynamic_pointer_cast<TDsInterbase6Connection>(connection);
        ASSERT_TRUE(firebird) << protocol;
        EXPECT_EQ(firebird->AttachName(), Path);
        // The statement and its rows are temporaries of this expression, so both pointers are gone
        // before the connection is closed.
        EXPECT_TRUE(
            connection->CreateStatement()->ExecuteQuery("SELECT 1 FROM RDB$DATABASE")->Next());
        connection->Close();
        EXPECT_TRUE(connection->IsClosed());
    }
    EXPECT_NE(Connection->GetMetadata()->GetDatabaseProductName().find("Firebird"),
              std::string::npos);
}

// One row with a value in every column and one with NULL in all but the key are written through
// parameters, then read through both kinds of result set, which must agree.
TEST_F(FirebirdEmbedded, TypedValuesRoundTrip) {
    Run("CREATE TABLE IB_ITEMS (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, B BIGINT, "
        "N92 NUMERIC(9,2), N154 NUMERIC(15,4), D DOUBLE PRECISION, F FLOAT, DT DATE, TM TIME, "
        "TS TIMESTAMP, C5 CHAR(5), V VARCHAR(20), T BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE BINARY, "
        "OK BOOLEAN)");
    auto insert = Connection->PrepareStatement(
        "INSERT INTO IB_ITEMS VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const TDateTime date = EncodeDate(2024, 2, 29);
    const TDateTime time = EncodeTime(23, 59, 58, 0);
    insert->SetInt(1, 1);
    insert->SetShort(2, -12345);
    // 2 to the power of 50 does not fit in 32 bits, so a detour through a 32-bit integer would
    // show.
    insert->SetLong(3, int64_t{1} << 50);
    insert->SetDouble(4, 1234567.89);
    insert->SetBigDecimal(5, -98.7654L);
    insert->SetDouble(6, 3.141592653589793);
    insert->SetFloat(7, 2.5f);
    insert->SetDate(8, date);
    insert->SetTime(9, time);
    insert->SetTimestamp(10, date + time);
    // CHAR(5) is padded with blanks by the server. The reading side expects "ab" again, so the
    // padding must not reach the caller.
    insert->SetString(11, "ab");
    // Has 13 characters but 15 bytes in UTF-8, and quotes that need no escaping because the text
    // goes as a parameter.
    insert->SetString(12, "ação 'quoted'");
    // The streams are passed by address. Both live until the insert has run, so it does not matter
    // when their bytes are read.
    TStringStream text("a text blob");
    insert->SetAsciiStream(13, &text);
    // The length 4 is given because the first byte is zero; built from the bare literal, the
    // string would be empty.
    TStringStream binary(std::string("\0\1\2\xff", 4));
    insert->SetBinaryStream(14, &binary);
    insert->SetBoolean(15, true);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);

    // Forgets the first row's values, streams included, before the same statement is used for the
    // second row.
    insert->ClearParameters();
    insert->SetInt(1, 2);
    // The type passed with a NULL is always stString, whatever the column's type: a NULL has to be
    // accepted for numbers, dates, blobs and the boolean alike.
    for (int i = 2; i <= 15; ++i) insert->SetNull(i, stString);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);

    // Read back through the cached result set and through the native reader.
    for (bool native : {false, true}) {
        SCOPED_TRACE(native ? "native" : "cached");
        auto statement = Connection->CreateStatement();
        // A forward-only statement hands out the native reader; with the default type the rows
        // come through the cached result set.
        if (native) statement->SetResultSetType(rtForwardOnly);
        auto rows = statement->ExecuteQuery("SELECT * FROM IB_ITEMS ORDER BY ID");
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetShort(2), -12345);
        EXPECT_EQ(rows->GetLong(3), int64_t{1} << 50);
        EXPECT_DOUBLE_EQ(rows->GetDouble(4), 1234567.89);
        EXPECT_NEAR(static_cast<double>(rows->GetBigDecimal(5)), -98.7654, 1e-9);
        EXPECT_DOUBLE_EQ(rows->GetDouble(6), 3.141592653589793);
        EXPECT_FLOAT_EQ(rows->GetFloat(7), 2.5f);
        // A date is a whole number of days and compares exactly. Times are fractions of a day, so
        // they get a tolerance of 1e-8 day, a little under one millisecond (86400 s * 1e-8 =
        // 0.000864 s).
        EXPECT_EQ(rows->GetDate(8), date);
        EXPECT_NEAR(rows->GetTime(9), time, 1e-8);
        EXPECT_NEAR(rows->GetTimestamp(10), date + time, 1e-8);
        EXPECT_EQ(rows->GetString(11), "ab");
        EXPECT_EQ(rows->GetString(12), "ação 'quoted'");
        EXPECT_EQ(rows->GetBlob(13)->GetString(), "a text blob");
        EXPECT_EQ(rows->GetBlob(14)->GetString(), std::string("\0\1\2\xff", 4));
        EXPECT_TRUE(rows->GetBoolean(15));
        // WasNull speaks of the last column read, here the boolean; IsNull below asks about a
        // given column without reading it first.
        EXPECT_FALSE(rows->WasNull());
        ASSERT_TRUE(rows->Next());
        for (int i = 2; i <= 15; ++i) {
            EXPECT_TRUE(rows->IsNull(i)) << i;
            // The text is not used. The call is made so that WasNull has a last read to report on.
            rows->GetString(i);
            EXPECT_TRUE(rows->WasNull()) << i;
        }
        // A NULL reads as zero through the typed getters, so only WasNull or IsNull can tell it
        // from a stored 0.
        EXPECT_EQ(rows->GetShort(2), 0);
        EXPECT_EQ(rows->GetLong(3), 0);
        EXPECT_EQ(rows->GetDouble(6), 0);
        EXPECT_EQ(rows->GetDate(8), 0);
        EXPECT_TRUE(rows->WasNull());
        EXPECT_FALSE(rows->Next());
    }

    // The type reported for a NUMERIC follows its size: 9 digits fit a double exactly, while 15
    // digits with 4 decimals are kept as a big decimal.
    auto rows = Connection->CreateStatement()->ExecuteQuery("SELECT * FROM IB_ITEMS");
    auto meta = rows->GetMetadata();
    EXPECT_EQ(meta->GetColumnType(4), stDouble);  // NUMERIC(9,2), no digit lost
    EXPECT_EQ(meta->GetColumnType(5), stBigDecimal);  // NUMERIC(15,4), a 64-bit integer
    EXPECT_EQ(meta->GetColumnType(13), stAsciiStream);
    EXPECT_EQ(meta->GetColumnType(14), stBinaryStream);
    EXPECT_EQ(meta->GetColumnType(15), stBoolean);
}

TEST_F(FirebirdEmbedded, LargeBlobGoesInSegmentsAndReadsBackEqual) {
    Run("CREATE TABLE IB_BLOBS (ID INTEGER, DATA BLOB SUB_TYPE BINARY)");
    std::string data(40000, '\0');
    // The pattern repeats every 251 bytes. Since 251 does not divide the segment size of 16384,
    // segments that were swapped, repeated or shifted would give different bytes. It also contains
    // zero bytes, the first at position 0.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) % 251);
    auto insert = Connection->PrepareStatement("INSERT INTO IB_BLOBS VALUES (1, ?)");
    TStringStream stream(data);
    insert->SetBinaryStream(1, &stream);
    insert->ExecuteUpdatePrepared();

    // The interface gives access to the raw database and transaction handles, which the second
    // half needs to look at the stored blob directly.
    auto firebird = std::dynamic_pointer_cast<IDsInterbase6Connection>(Connection);
    auto rows = Connection->CreateStatement()->ExecuteQuery("SELECT DATA FROM IB_BLOBS");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetBlob(1)->GetString(), data);

    // A forward-only, read-only statement hands out the native result set.
    auto statement = Connection->CreateStatement();
    statement->SetResultSetType(rtForwardOnly);
    auto native = statement->ExecuteQuery("SELECT DATA FROM IB_BLOBS");
    ASSERT_TRUE(std::dynamic_pointer_cast<TDsInterbase6ResultSet>(native));
    ASSERT_TRUE(native->Next());
    EXPECT_EQ(native->GetBlob(1)->Length(), 40000);
    native->Close();

    // From here the client library is called step by step: prepare, describe, execute, fetch.
    // Describing has to come before the fetch, because the fetch writes the row into the
    // descriptor that result holds.
    isc_stmt_handle handle = 0;
    const auto plain = firebird->GetPlainDriver();
    PrepareStatementHandle(plain, firebird->GetDBHandle(), firebird->GetTrHandle(),
                           firebird->GetDialect(), "SELECT DATA FROM IB_BLOBS", handle);
    auto result =
        std::make_shared<TDsResultSQLDA>(plain, firebird->GetDBHandle(), firebird->GetTrHandle());
    DescribeResultColumns(plain, firebird->GetDialect(), "", &handle, result);
    TIscStatusVector status{};
    plain->isc_dsql_execute(status.data(), firebird->GetTrHandle(), &handle, firebird->GetDialect(),
                            nullptr);
    // isc_dsql_fetch returns 0 for a row and 100 at the end of the data, so 0 proves that the
    // descriptor holds a blob id.
    ASSERT_EQ(
        plain->isc_dsql_fetch(status.data(), &handle, firebird->GetDialect(), result->GetXSQLDA()),
        0);
    // The stored blob holds the segments the writer made.
    ISC_QUAD blobId = result->GetQuad(0);
    // The client library expects a blob handle to be zero before it opens a blob into it.
    isc_blob_handle blob = 0;
    plain->isc_open_blob2(status.data(), firebird->GetDBHandle(), firebird->GetTrHandle(), &blob,
                          &blobId, 0, nullptr);
    // The segment figures can be asked only while the blob is open, so the blob is closed after
    // this and the statement dropped last.
    const TIbBlobInfo info = QueryBlobInfo(plain, blob);
    plain->isc_close_blob(status.data(), &blob);
    DropStatement(plain, handle);
    // 40000 bytes in segments of at most 16384 make 16384 + 16384 + 7232, so three segments with a
    // largest one of 16384.
    EXPECT_EQ(info.NumSegments, 3);
    EXPECT_EQ(info.MaxSegment, 16384);
    EXPECT_EQ(info.TotalLength, 40000);
}

TEST_F(FirebirdEmbedded, LazyBlobsReadOnFirstUseAndSettersCountAsRead) {
    Run("CREATE TABLE IB_BLOBS (ID INTEGER, DATA BLOB SUB_TYPE TEXT)");
    Run("INSERT INTO IB_BLOBS VALUES (1, 'stored text')");
    TStringList info;
    // The key is spelled this way in the driver's options. With it off, GetBlob returns an object
    // that knows where its data is but has not read it yet.
    info.Add("cashedblob=false");
    auto statement = Connection->CreateStatementWithParams(&info);
    statement->SetResultSetType(rtForwardOnly);
    auto rows = statement->ExecuteQuery("SELECT DATA FROM IB_BLOBS");
    ASSERT_TRUE(rows->Next());
    auto blob = std::dynamic_pointer_cast<TDsInterbase6Blob>(rows->GetBlob(1));
    ASSERT_TRUE(blob);
    EXPECT_FALSE(blob->IsLoaded());
    EXPECT_EQ(blob->GetString(), "stored text");
    // The clone is taken after the original was read and still starts unloaded: it reads the
    // server's data itself on first use.
    auto clone = std::dynamic_pointer_cast<TDsInterbase6Blob>(blob->Clone());
    EXPECT_FALSE(clone->IsLoaded());
    EXPECT_EQ(clone->GetString(), "stored text");
    auto fresh = std::dynamic_pointer_cast<TDsInterbase6Blob>(blob->Clone());
    // Setting a value before any read counts as loading. Otherwise the next GetString would fetch
    // "stored text" over the new bytes.
    fresh->SetString("new bytes");
    EXPECT_EQ(fresh->GetString(), "new bytes");
    // The blobs above read on demand, so the statement stays open until the last of them has been
    // used.
    statement->Close();

    // Blob text read through the descriptor is the current row's.
    Run("INSERT INTO IB_BLOBS VALUES (2, 'second text')");
    auto native = Connection->CreateStatement();
    native->SetResultSetType(rtForwardOnly);
    auto both = native->ExecuteQuery("SELECT DATA FROM IB_BLOBS ORDER BY ID");
    std::vector<std::string> texts;
    while (both->Next()) texts.push_back(both->GetString(1));
    // Two different texts are needed here: a blob kept from the first row would give "stored text"
    // twice.
    EXPECT_EQ(texts, (std::vector<std::string>{"stored text", "second text"}));
    native->Close();
}

TEST_F(FirebirdEmbedded, StatementsAnswerByStatementType) {
    auto statement = Connection->CreateStatement();
    // Execute answers true for a statement that is not a counted change, even when, as here, there
    // is no result set. Callers must test GetResultSet and not rely on the answer alone.
    EXPECT_TRUE(statement->Execute("CREATE TABLE IB_ITEMS (ID INTEGER, NAME VARCHAR(10))"));
    EXPECT_EQ(statement->GetResultSet(), nullptr);
    Run("INSERT INTO IB_ITEMS VALUES (1, 'a')");
    Run("INSERT INTO IB_ITEMS VALUES (2, 'b')");
    Run("INSERT INTO IB_ITEMS VALUES (3, 'c')");
    // A data change answers false and leaves its count in GetUpdateCount: the rows with ID 2 and 3
    // give 2.
    EXPECT_FALSE(statement->Execute("UPDATE IB_ITEMS SET NAME = 'x' WHERE ID > 1"));
    EXPECT_EQ(statement->GetUpdateCount(), 2);
    EXPECT_TRUE(statement->Execute("SELECT * FROM IB_ITEMS"));
    ASSERT_TRUE(statement->GetResultSet());
    EXPECT_EQ(Run("DELETE FROM IB_ITEMS WHERE ID = 3"), 1);

    EXPECT_EQ(ErrorOf([&] { statement->ExecuteQuery("UPDATE IB_ITEMS SET ID = ID"); }),
              "Cannot retrieve Resultset data");
    EXPECT_EQ(ErrorOf([&] { statement->ExecuteUpdate("SET TRANSACTION"); }),
              "Statement is not allowed");
    try {
        statement->ExecuteQuery("SELECT NOPE FROM IB_ITEMS");
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        // -206 is the SQL code for an unknown column. The checks below fix the message's form: it
        // starts with the prefix, two blanks included, names the column and ends up quoting the
        // statement.
        EXPECT_EQ(e.GetErrorCode(), -206);
        EXPECT_EQ(e.Message().rfind("SQL Error:  ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("NOPE"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(" The SQL: SELECT NOPE FROM IB_ITEMS; "), std::string::npos);
    }
    // A prepared statement with fewer values than markers.
    auto prepared =
        Connection->PrepareStatement("SELECT * FROM IB_ITEMS WHERE ID = ? AND NAME = ?");
    // Only the first of two markers has a value. The run must be refused, and the statement must
    // stay usable: the next run keeps this value and adds the second.
    prepared->SetInt(1, 1);
    EXPECT_EQ(ErrorOf([&] { prepared->ExecuteQueryPrepared(); }),
              "Input parameter count is less then expected");
    // A name with an apostrophe travels as a parameter and as escaped text.
    prepared->SetString(2, "it's");
    EXPECT_FALSE(prepared->ExecuteQueryPrepared()->Next());
    // EscapeString returns the text without enclosing quotes, so they are added here. An
    // apostrophe left as it is would end the literal early and make the statement invalid.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM IB_ITEMS WHERE NAME = '" +
                     Connection->EscapeString("it's") + "'"),
              "0");
    prepared->Close();
    statement->Close();
}

// In the default mode a commit leaves the transaction handle as it was; with hard_commit it ends
// the transaction, and the next statement starts another.
TEST_F(FirebirdEmbedded, SoftCommitKeepsTheTransactionAndHardCommitEndsIt) {
    Run("CREATE TABLE IB_ITEMS (ID INTEGER)");
    auto soft = std::dynamic_pointer_cast<IDsInterbase6Connection>(Connection);
    // The handle's value is copied, because GetTrHandle returns a pointer to the place where it
    // may change.
    const isc_tr_handle before = *soft->GetTrHandle();
    EXPECT_NE(before, 0u);
    Run("INSERT INTO IB_ITEMS VALUES (1)");
    EXPECT_EQ(*soft->GetTrHandle(), before);

    auto hardConnection = Connect("hard_commit=true");
    auto hard = std::dynamic_pointer_cast<IDsInterbase6Connection>(hardConnection);
    hardConnection->Open();
    EXPECT_EQ(*hard->GetDBHandle() != 0, true);
    // With auto-commit off the test decides where each transaction ends: row 2 is committed, row 3
    // is rolled back. With row 1 from the first connection that leaves two rows.
    hardConnection->SetAutoCommit(false);
    hardConnection->CreateStatement()->ExecuteUpdate("INSERT INTO IB_ITEMS VALUES (2)");
    EXPECT_NE(*hard->GetTrHandle(), 0u);
    hardConnection->Commit();
    hardConnection->CreateStatement()->ExecuteUpdate("INSERT INTO IB_ITEMS VALUES (3)");
    hardConnection->Rollback();
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM IB_ITEMS"), "2");

    // Closing with auto-commit off rolls back.
    auto closing = Connect();
    closing->SetAutoCommit(false);
    closing->CreateStatement()->ExecuteUpdate("INSERT INTO IB_ITEMS VALUES (4)");
    closing->Close();
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM IB_ITEMS"), "2");
}

TEST_F(FirebirdEmbedded, HardCommitHandleIsZeroAfterCommit) {
    auto connection = Connect("hard_commit=true");
    auto firebird = std::dynamic_pointer_cast<TDsInterbase6Connection>(connection);
    connection->Open();
    // The pointer is taken once and read again after each step, so it shows the connection's
    // current handle.
    isc_tr_handle* handle = firebird->GetTrHandle();
    EXPECT_NE(*handle, 0u);
    connection->Commit();
    EXPECT_EQ(*handle, 0u);
    connection->Rollback();  // nothing open: nothing happens
    EXPECT_EQ(*handle, 0u);
}

TEST_F(FirebirdEmbedded, GeneratorsGiveIncreasingValues) {
    // SetUp clears tables only, so a generator left in the file has to be dropped here.
    if (Scalar("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'IB_COUNTER'") !=
        "0")
        Run("DROP GENERATOR IB_COUNTER");
    Run("CREATE GENERATOR IB_COUNTER");
    auto sequence = Connection->CreateSequence("IB_COUNTER", 5);
    const int64_t first = sequence->GetNextValue();
    const int64_t second = sequence->GetNextValue();
    // Only the difference is checked, so the test does not depend on the generator's starting
    // value. Reading the current value afterwards must not draw another.
    EXPECT_EQ(second - first, 5);
    EXPECT_EQ(sequence->GetCurrentValue(), second);
    EXPECT_EQ(sequence->NextValueExpression(), " GEN_ID(\"IB_COUNTER\", 5) ");
    // The expressions bring a blank at both ends, so they can be joined to SELECT and FROM without
    // adding any.
    EXPECT_EQ(Scalar("SELECT" + sequence->CurrentValueExpression() + "FROM RDB$DATABASE"),
              IntToStr(second));
}

// A generator the catalogue does not show to the transaction that asks (it
// was made after that transaction's snapshot began) gives no value: the
// error names it, and nothing is drawn, rather than 0 for a key. A draw up
// to the largest 64-bit value reads it exactly.
TEST_F(FirebirdEmbedded, AGeneratorTheTransactionDoesNotSeeIsAnErrorNotZero) {
    for (const char* name : {"IB_LATE", "IB_HIGH"})
        if (Scalar(Format("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '%s'", name)) != "0")
            Run(Format("DROP GENERATOR %s", name));
    auto reader = Connect();
    // With auto-commit off the transaction opened by the query below stays open, and its snapshot
    // is fixed before IB_LATE is made on the other connection. If the query came later, the
    // generator would be visible.
    reader->SetAutoCommit(false);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RDB$DATABASE", reader), "1");
    Run("CREATE SEQUENCE IB_LATE");
    auto late = reader->CreateSequence("IB_LATE", 1);
    for (const auto& [what, draw] : std::vector<std::pair<const char*, std::function<int64_t()>>>{
             {"next", [&] { return late->GetNextValue(); }},
             {"current", [&] { return late->GetCurrentValue(); }}}) {
        const std::string error = ErrorOf([&] { draw(); });
        EXPECT_NE(error.find("IB_LATE"), std::string::npos) << what << ": " << error;
    }
    // Nothing was drawn: a transaction that sees the generator draws 1.
    EXPECT_EQ(Connect()->CreateSequence("IB_LATE", 1)->GetNextValue(), 1);

    Run("CREATE SEQUENCE IB_HIGH");
    // 9223372036854775805 plus the step of 2 is 9223372036854775807, exactly INT64_MAX. A value
    // passed through a double would be rounded to 2 to the power of 63 and no longer fit.
    Run("SET GENERATOR IB_HIGH TO 9223372036854775805");
    auto high = Connection->CreateSequence("IB_HIGH", 2);
    EXPECT_EQ(high->GetNextValue(), INT64_MAX);
    // Reading the current value adds nothing; one more step of 2 would overflow.
    EXPECT_EQ(high->GetCurrentValue(), INT64_MAX);
}

// One result set changes row 1, deletes row 2 and inserts row 3. The checks use new connections,
// so each change must have been written and committed, not merely kept in the cache.
TEST_F(FirebirdEmbedded, UpdatableCachedResultSetPostsRowChanges) {
    Run("CREATE TABLE IB_ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), PRICE "
        "NUMERIC(9,2))");
    Run("INSERT INTO IB_ITEMS VALUES (1, 'one', 1.50)");
    Run("INSERT INTO IB_ITEMS VALUES (2, 'two', 2.50)");
    auto statement = Connection->CreateStatement();
    statement->SetResultSetConcurrency(rcUpdatable);
    auto rows = statement->ExecuteQuery("SELECT ID, NAME, PRICE FROM IB_ITEMS ORDER BY ID");
    ASSERT_TRUE(rows->Next());
    rows->UpdateString(2, "uno");
    rows->UpdateRow();
    ASSERT_TRUE(rows->Next());
    rows->DeleteRow();
    rows->MoveToInsertRow();
    rows->UpdateInt(1, 3);
    // The apostrophe shows that a posted value reaches the server as data and not as part of the
    // statement.
    rows->UpdateString(2, "it's three");
    rows->UpdateDouble(3, 3.25);
    rows->InsertRow();

    EXPECT_EQ(Committed("SELECT NAME FROM IB_ITEMS WHERE ID = 1"), "uno");
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM IB_ITEMS WHERE ID = 2"), "0");
    EXPECT_EQ(Committed("SELECT NAME || '/' || PRICE FROM IB_ITEMS WHERE ID = 3"),
              "it's three/3.25");
}

TEST_F(FirebirdEmbedded, InsertedRowGetsItsDefaultsFromTheServer) {
    Run("CREATE TABLE IB_ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) DEFAULT "
        "'nameless', QTY INTEGER DEFAULT 7)");
    Connection->Commit();
    TStringList info;
    // Asks the result set to fetch the column defaults for values the inserted row leaves open.
    info.Add("defaults=true");
    auto statement = Connection->CreateStatementWithParams(&info);
    statement->SetResultSetConcurrency(rcUpdatable);
    auto rows = statement->ExecuteQuery("SELECT ID, NAME, QTY FROM IB_ITEMS");
    rows->MoveToInsertRow();
    // Only the key is given. NAME and QTY must show the server's defaults in the cached row right
    // after InsertRow, without the query being run again.
    rows->UpdateInt(1, 1);
    rows->InsertRow();
    EXPECT_EQ(rows->GetString(2), "nameless");
    EXPECT_EQ(rows->GetInt(3), 7);
    statement->Close();
    EXPECT_EQ(Committed("SELECT NAME || QTY FROM IB_ITEMS WHERE ID = 1"), "nameless7");
}

// CREATE OR ALTER lets the procedures be made again over leftovers, since SetUp does not drop
// them.
TEST_F(FirebirdEmbedded, StoredProceduresFillOutParametersAndRows) {
    Connection->CreateStatement()->ExecuteUpdate(
        "CREATE OR ALTER PROCEDURE IB_ADD (A INTEGER, B INTEGER) RETURNS (S INTEGER, T "
        "VARCHAR(10)) AS BEGIN S = A + B; T = 'sum'; END");
    Connection->CreateStatement()->ExecuteUpdate(
        "CREATE OR ALTER PROCEDURE IB_RANGE (N INTEGER) RETURNS (I INTEGER) AS BEGIN I = 1; "
        "WHILE (I <= N) DO BEGIN SUSPEND; I = I + 1; END END");
    auto call = Connection->PrepareCall("IB_ADD");
    call->SetInt(1, 40);
    // Slot 2 is registered as an output and so is not passed as an input: slots 1 and 3 become A =
    // 40 and B = 2. Outputs are then read by their own numbering, S = 42 at 1 and T at 2.
    call->RegisterOutParameter(2, stInteger);
    call->SetInt(3, 2);
    call->ExecuteUpdatePrepared();
    EXPECT_EQ(call->GetInt(1), 42);
    EXPECT_EQ(call->GetString(2), "sum");

    // Each SUSPEND hands out one row, so N = 3 gives the rows 1, 2 and 3. This procedure is
    // therefore read as a query, while IB_ADD is executed.
    auto range = Connection->PrepareCall("IB_RANGE");
    range->SetInt(1, 3);
    auto rows = range->ExecuteQueryPrepared();
    ASSERT_TRUE(rows);
    int count = 0;
    while (rows->Next()) EXPECT_EQ(rows->GetInt(1), ++count);
    EXPECT_EQ(count, 3);

    // An executed procedure's output row through a plain statement; the
    // statement is left open, and the program still ends cleanly.
    auto statement = Connection->CreateStatement();
    // The procedure's outputs come as a result set of exactly one row, here 1 + 2 = 3.
    EXPECT_TRUE(statement->Execute("EXECUTE PROCEDURE IB_ADD(1, 2)"));
    auto output = statement->GetResultSet();
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->Next());
    EXPECT_EQ(output->GetInt(1), 3);
    EXPECT_FALSE(output->Next());
}

TEST_F(FirebirdEmbedded, DatasetOpensThroughTheConnectionComponent) {
    Run("CREATE TABLE IB_ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Run("INSERT INTO IB_ITEMS VALUES (1, 'um')");
    Run("INSERT INTO IB_ITEMS VALUES (2, 'dois')");
    // The component opens a connection of its own, so it can see only what has been committed
    // here.
    Connection->Commit();
    // Declared before the query so that it is destroyed after it. The query is also closed before
    // the component disconnects.
    TDsConnection component(nullptr);
    PointAtFile(component);
    TDsQuery query(nullptr);
    query.SetConnection(&component);
    query.GetSQL()->SetText("SELECT ID, NAME FROM IB_ITEMS ORDER BY ID");
    query.Open();
    std::vector<std::string> names;
    for (; !query.GetEof(); query.Next()) names.push_back(query.FieldByName("NAME")->GetAsString());
    EXPECT_EQ(names, (std::vector<std::string>{"um", "dois"}));
    query.Close();
    component.Disconnect();
}

// A NUMERIC on a 16-bit integer is a double in a dataset, as the result
// tells it: typed with more decimals than the column keeps, the value is
// stored as the column rounds it and shown so after the post, where it went
// through a float (2,0005 stored as 2,000) and the typed digits stayed in
// view until the row was read again.
TEST_F(FirebirdEmbedded, SmallScaledNumbersAreStoredAndShownAsTheColumnRoundsThem) {
    Run("CREATE TABLE IB_ITEMS (ID INTEGER NOT NULL PRIMARY KEY, N42 NUMERIC(4,2), N43 NUMERIC(4,3), "
        "D42 DECIMAL(4,2), NAME VARCHAR(20))");
    Run("INSERT INTO IB_ITEMS (ID, NAME) VALUES (1, 'um')");
    Connection->Commit();
    TDsConnection component(nullptr);
    PointAtFile(component);
    TDsQuery query(nullptr);
    query.SetConnection(&component);
    // With this mode an update names its row by the old value of every field. If a field showed
    // something other than what is stored, the next post would find no row.
    query.SetWhereMode(wmWhereAll);
    query.GetSQL()->SetText("SELECT ID, N42, N43, D42, NAME FROM IB_ITEMS");
    query.Open();
    struct Case {
        const char* Field;
        const char* Typed;
        const char* Shown;
        const char* Stored;
    };
    // Typed and shown texts use a decimal comma, the server's text a point. The value is rounded
    // at the column's scale with halves away from zero: "1,237" is 123.7 hundredths and becomes
    // 124, or 1,24; "-0,0015" is -1.5 thousandths and becomes -2, or -0,002. "-327,68" is -32768
    // hundredths, the lowest 16-bit integer.
    const Case cases[] = {
        {"N42", "1,237", "1,24", "1.24"},      {"N43", "2,0005", "2,001", "2.001"},
        {"N42", "-327,68", "-327,68", "-327.68"}, {"N43", "9,999", "9,999", "9.999"},
        {"N43", "-0,0015", "-0,002", "-0.002"}, {"D42", "1,237", "1,24", "1.24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
        query.Edit();
        query.FieldByName(c.Field)->SetAsString(c.Typed);
        query.Post();
        // Read right after the post, without reopening the query, so the row in view must already
        // hold the rounded value.
        EXPECT_EQ(query.FieldByName(c.Field)->GetAsString(), c.Shown);
        EXPECT_EQ(Committed(Format("SELECT %s FROM IB_ITEMS", c.Field)), c.Stored);
        // The row is found again by every value it shows.
        query.Edit();
        // Changing only NAME makes the update depend on the number just shown. The server must
        // match that number, or the new name is not stored.
        query.FieldByName("NAME")->SetAsString(c.Typed);
        query.Post();
        EXPECT_EQ(Committed("SELECT NAME FROM IB_ITEMS"), c.Typed);
    }
    query.Close();
    component.Disconnect();
}

// A "--" comment runs to the end of its line on the server: a statement of
// several lines with parameters and such a comment reaches the server with
// its lines' meaning (what follows the comment's line kept, a quote inside
// the comment no string), so that an update changes the one row it names.
TEST_F(FirebirdEmbedded, ALineCommentOfAStatementWithParametersEndsAtItsLine) {
    Run("CREATE TABLE IB_ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Run("INSERT INTO IB_ITEMS VALUES (1, 'um')");
    Run("INSERT INTO IB_ITEMS VALUES (2, 'dois')");
    Run("INSERT INTO IB_ITEMS VALUES (3, 'tres')");
    Connection->Commit();
    // The server's own reading: "--" comments out the rest of its line.
    EXPECT_EQ(Scalar("SELECT 5--1\n-2\nFROM RDB$DATABASE"), "3");
    TDsConnection component(nullptr);
    PointAtFile(component);
    TDsQuery query(nullptr);
    query.SetConnection(&component);
    // If the line break were lost, the WHERE would become part of the comment and all three rows
    // would be renamed. The list read below covers every row for that reason.
    query.GetSQL()->SetText("UPDATE IB_ITEMS SET NAME = :NAME -- one row, the one named\nWHERE ID = 3");
    query.GetParams()->ParamByName("NAME")->SetAsString("three");
    query.ExecuteSQL();
    EXPECT_EQ(Committed("SELECT LIST(NAME, ',') FROM (SELECT NAME FROM IB_ITEMS ORDER BY ID)"), "um,dois,three");

    // The apostrophe stands inside the comment. Taken for the start of a string, it would hide
    // :ID, and the parameter would not be found.
    query.GetSQL()->SetText("SELECT NAME FROM IB_ITEMS -- the item's name\nWHERE ID = :ID");
    query.GetParams()->ParamByName("ID")->SetAsInteger(2);
    query.Open();
    ASSERT_FALSE(query.GetEof());
    EXPECT_EQ(query.FieldByName("NAME")->GetAsString(), "dois");
    query.Next();
    EXPECT_TRUE(query.GetEof());
    query.Close();
    component.Disconnect();
}

// A table whose name holds "_" and "%" is edited through the dataset like any
// other, and so is an octet column of it, every byte kept.
TEST_F(FirebirdEmbedded, ATableNamedWithWildcardsIsEditableWithItsBytes) {
    // The first name is quoted for the DROP, while the catalogue stores it without quotes, so the
    // lookup uses the bare form. SetUp does not know these tables.
    for (const char* table : {"\"IB_W%X\"", "IB_WAXX"})
        if (Scalar(Format("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%s'",
                          table[0] == '"' ? "IB_W%X" : table)) != "0")
            Run(Format("DROP TABLE %s", table));
    Run("CREATE TABLE \"IB_W%X\" (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), "
        "RAW VARCHAR(8) CHARACTER SET OCTETS)");
    // Read as a search pattern, IB_W%X also matches IB_WAXX, the percent sign standing for "AX".
    // Columns looked up by pattern would then include OTHER from the wrong table.
    Run("CREATE TABLE IB_WAXX (ID INTEGER NOT NULL PRIMARY KEY, OTHER INTEGER)");
    Run("INSERT INTO \"IB_W%X\" (ID, NAME) VALUES (1, 'um')");
    Connection->Commit();
    TDsConnection component(nullptr);
    PointAtFile(component);
    TDsQuery query(nullptr);
    query.SetConnection(&component);
    query.GetSQL()->SetText("SELECT ID, NAME, RAW FROM \"IB_W%X\"");
    query.Open();
    query.Edit();
    query.FieldByName("NAME")->SetAsString("one");
    // The length 3 is given because of the zero byte in the middle, which would otherwise cut the
    // value to one byte.
    query.FieldByName("RAW")->SetAsString(std::string("\x01\x00\xFE", 3));
    query.Post();
    // Closing and opening again makes the checks read the server's values and not those still held
    // in the dataset.
    query.Close();
    query.Open();
    EXPECT_EQ(query.FieldByName("NAME")->GetAsString(), "one");
    EXPECT_EQ(query.FieldByName("RAW")->GetAsString(), std::string("\x01\x00\xFE", 3));
    query.Close();
    EXPECT_EQ(Committed("SELECT OCTET_LENGTH(RAW) FROM \"IB_W%X\""), "3");
    // The component lets go of its connection before the tables are dropped, so that its use of
    // them cannot stand in the way.
    component.Disconnect();
    EXPECT_EQ(Committed("SELECT NAME FROM \"IB_W%X\""), "one");
    Run("DROP TABLE \"IB_W%X\"");
    Run("DROP TABLE IB_WAXX");
}

TEST_F(FirebirdEmbedded, ValuesKeepEveryDigitByteAndMillisecond) {
    // The check drops its table itself at the start and the end, so the name is not in SetUp's
    // list.
    fbvalues::CheckValuesKeepEveryDigitByteAndMillisecond(Connection, "EXACT_VALUES");
}

// The child's side of the exit test, a test only in the child that
// ExitsCleanlyWithObjectsLeftUnclosed starts.
class FirebirdEmbeddedExitChild : public FirebirdEmbedded {
    void TestBody() override {
        // Leaves only the objects that the call below creates, so the variant alone decides what
        // is still open at exit. The call does not return, so no test teardown follows. As a
        // process of its own, the child has its own scratch folder and database.
        Connection.reset();
        fbexit::LeaveObjectsUnclosed([] { return Connect(); }, fbexit::ChildVariant());
    }
};
// Runs during static initialisation, before the test program picks its tests; the variable exists
// only to make the call. The factory returns the fixture's type and not the child's, because
// GoogleTest takes the fixture class from it and requires one class for a whole suite.
[[maybe_unused]] const bool FirebirdEmbeddedExitChildRegistered = fbexit::RegisterChild(
    "FirebirdEmbedded", "ExitChild", __FILE__, __LINE__,
    []() -> FirebirdEmbedded* { return new FirebirdEmbeddedExitChild; });

TEST_F(FirebirdEmbedded, ExitsCleanlyWithObjectsLeftUnclosed) {
    // Inside a child this test does nothing, so a child can never start further children.
    if (!fbexit::ChildVariant().empty()) return;
    // Each variant runs in a new process with a limit of 60 seconds. A clean child gives 10; a
    // crash or the time limit gives a negative signal number, and a filter that matched no test
    // would give 0, so neither passes as success.
    for (const char* variant : {"statement-first", "rows-first", "connection-first", "connection-kept", "kept"})
        EXPECT_EQ(fbexit::RunSelf("FirebirdEmbedded.ExitChild", variant, 60), fbexit::ChildFinished) << variant;
}

// The child's side of the destruction test, a test only in the child that
// DatasetsGoAwayInEveryOrder starts.
class FirebirdEmbeddedDestructionChild : public FirebirdEmbedded {
    void TestBody() override {
        // The table is filled and committed through the fixture's connection, which is then
        // released. After that the only connection to the file is the one the datasets use.
        fblife::CreateRowsTable(Connection, "IB_LIFE");
        Connection.reset();
        fblife::OpenAndFreeDatasets(
            [](TDsConnection& Component) {
                // Path is static, so the lambda needs no capture. The call that receives it ends
                // the process, with the code that the parent compares.
                Component.SetProtocol("firebirdd-2.0");
                Component.SetDatabase(Path);
                Component.SetUser("SYSDBA");
            },
            "IB_LIFE", fbexit::ChildVariant());
    }
};
// Registered in the same way as the exit child, and likewise only in a process started with a
// variant.
[[maybe_unused]] const bool FirebirdEmbeddedDestructionChildRegistered = fbexit::RegisterChild(
    "FirebirdEmbedded", "DestructionChild", __FILE__, __LINE__,
    []() -> FirebirdEmbedded* { return new FirebirdEmbeddedDestructionChild; });

TEST_F(FirebirdEmbedded, DatasetsGoAwayInEveryOrder) {
    if (!fbexit::ChildVariant().empty()) return;
    // The order's name travels as the variant and comes back in the child as the order to free in.
    // Besides 10, the child can report 5 when the guarded stack was written to and 6 when an
    // exception was raised.
    for (const char* order : fblife::DestructionOrders)
        EXPECT_EQ(fbexit::RunSelf("FirebirdEmbedded.DestructionChild", order, 60), fbexit::ChildFinished)
            << order;
}

}  // namespace
