// Changes posted through the PostgreSQL driver land in the right row of the
// right table with the values as written, or fail loudly; text reaches the
// server escaped for it.
#include <gtest/gtest.h>

#include <functional>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "rtl/DateUtils.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/postgresql/PgTestServer.h"
#include "support/ErrorText.h"

namespace {

class PgIntegrity : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DsRegisterDrivers(); }

    void SetUp() override {
        const auto& server = PgTestServer();
        Connection = DriverManager()->GetConnectionWithLogin(server.UrlFor("postgresql-8"),
                                                             server.User, server.Password);
        Run("DROP TABLE IF EXISTS pgi_t0x, pgi_t_x, pgi_nokey, pgi_lobs, pgi_bytes, pgi_kept CASCADE");
    }

    int32_t Run(const std::string& SQL) { return Connection->CreateStatement()->ExecuteUpdate(SQL); }

    std::string Scalar(const std::string& SQL) {
        auto rows = Connection->CreateStatement()->ExecuteQuery(SQL);
        return rows->Next() ? rows->GetString(1) : "<no row>";
    }

    IDsResultSetPtr Updatable(const std::string& SQL) {
        Statement = Connection->CreateStatement();
        Statement->SetResultSetConcurrency(rcUpdatable);
        return Statement->ExecuteQuery(SQL);
    }


    IDsConnectionPtr Connection;
    IDsStatementPtr Statement;
};

}  // namespace

TEST_F(PgIntegrity, AnUpdateLandsInTheTableTheQueryNames) {
    Run("CREATE TABLE pgi_t0x (id int PRIMARY KEY, name varchar(60))");
    Run("CREATE TABLE pgi_t_x (id int PRIMARY KEY, name varchar(60))");
    Run("INSERT INTO pgi_t0x VALUES (1, 'other')");
    Run("INSERT INTO pgi_t_x VALUES (1, 'mine')");
    for (const char* sql : {"SELECT id, name FROM pgi_t_x", "SELECT * FROM pgi_t_x"}) {
        SCOPED_TRACE(sql);
        auto rows = Updatable(sql);
        EXPECT_EQ(rows->GetMetadata()->GetColumnCount(), 2);
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetMetadata()->GetTableName(2), "pgi_t_x");
        rows->UpdateString(2, std::string("changed by ") + sql);
        rows->UpdateRow();
        EXPECT_EQ(Scalar("SELECT name FROM pgi_t_x"), std::string("changed by ") + sql);
        EXPECT_EQ(Scalar("SELECT name FROM pgi_t0x"), "other");
    }
}

// Without a key every column finds the row: real numbers and times with
// fractions of a second are written back so that the row is found, and a
// row that is gone makes the change fail and the row show its old values.
TEST_F(PgIntegrity, ARowWithoutKeyIsFoundByItsValuesOrTheChangeFails) {
    Run("CREATE TABLE pgi_nokey (r real, x float8, t timestamp(3), d time, name varchar(20))");
    Run("INSERT INTO pgi_nokey VALUES (0.1, 0.4277977166068502, '2024-05-06 07:08:09.678', "
        "'13:45:07.5', 'before')");
    auto rows = Updatable("SELECT r, x, t, d, name FROM pgi_nokey");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetDouble(2), 0.4277977166068502);
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", rows->GetTimestamp(3)), "07:08:09.678");
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", rows->GetTime(4)), "13:45:07.500");
    rows->UpdateString(5, "after");
    EXPECT_NO_THROW(rows->UpdateRow());
    EXPECT_EQ(Scalar("SELECT name FROM pgi_nokey"), "after");

    Run("UPDATE pgi_nokey SET name = 'by another user'");
    rows->UpdateString(5, "lost");
    EXPECT_EQ(ErrorOf([&] { rows->UpdateRow(); }), SRowNotFoundForUpdate);
    EXPECT_EQ(rows->GetString(5), "after");
    EXPECT_EQ(ErrorOf([&] { rows->DeleteRow(); }), SRowNotFoundForDelete);
    EXPECT_EQ(Scalar("SELECT name FROM pgi_nokey"), "by another user");
}

namespace {

// Runs Action once, on the first statement logged while armed that reads
// or changes the rows of Table (not a catalogue question about it); the
// statements Action runs itself are not looked at.
class TOnStatement : public TInterfacedObject, public IDsLoggingListener {
public:
    TOnStatement(std::string Table, std::function<void()> Action)
        : FTable(std::move(Table)), FAction(std::move(Action)) {}
    void LogEvent(const TDsLoggingEvent& Event) override {
        const std::string& text = Event.Message;
        const bool onRows = text.rfind("SELECT COUNT(*) FROM", 0) == 0 || text.rfind("UPDATE ", 0) == 0 ||
                            text.rfind("DELETE FROM ", 0) == 0;
        if (!Armed || !onRows || text.find(FTable) == std::string::npos) return;
        Armed = false;
        FAction();
    }
    bool Armed = false;

private:
    std::string FTable;
    std::function<void()> FAction;
};

}  // namespace

// Without a key, the row a change finds must be found alone when the change
// is made: a row made alike by another connection just after the row was
// looked for is not changed with it. Before, the rows were counted by one
// statement and changed by the next, and the row added in between changed
// too.
TEST_F(PgIntegrity, ARowMadeAlikeMeanwhileIsNotChangedWithTheRowWithoutKey) {
    const auto& server = PgTestServer();
    IDsConnectionPtr other =
        DriverManager()->GetConnectionWithLogin(server.UrlFor("postgresql-8"), server.User, server.Password);
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "update");
        Run("DROP TABLE IF EXISTS pgi_nokey");
        Run("CREATE TABLE pgi_nokey (n int, name varchar(20))");
        Run("INSERT INTO pgi_nokey VALUES (1, 'before')");
        auto listener = std::make_shared<TOnStatement>("pgi_nokey", [&] {
            other->CreateStatement()->ExecuteUpdate("INSERT INTO pgi_nokey VALUES (1, 'before')");
        });
        auto rows = Updatable("SELECT n, name FROM pgi_nokey");
        ASSERT_TRUE(rows->Next());
        DriverManager()->AddLoggingListener(listener);
        listener->Armed = true;
        if (deleting) {
            rows->DeleteRow();
        } else {
            rows->UpdateString(2, "after");
            rows->UpdateRow();
        }
        DriverManager()->RemoveLoggingListener(listener);
        EXPECT_FALSE(listener->Armed) << "the other connection's row was added";
        EXPECT_EQ(Scalar("SELECT string_agg(name, ',' ORDER BY name) FROM pgi_nokey"),
                  deleting ? "before" : "after,before");
    }
}

// Without an isolation level no transaction block is open: a rollback out
// of auto-commit mode cannot undo what ran and says so.
TEST_F(PgIntegrity, ARollbackWithoutALevelSaysTheChangesAreStored) {
    Run("CREATE TABLE pgi_kept (a int)");
    Connection->SetAutoCommit(false);
    Run("INSERT INTO pgi_kept VALUES (1)");
    EXPECT_EQ(ErrorOf([&] { Connection->Rollback(); }), SNoTransactionToRollBack);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM pgi_kept"), "1");
    Connection->SetAutoCommit(true);
    EXPECT_EQ(ErrorOf([&] { Connection->Rollback(); }), "no error");
}

// In Shift-JIS 0x83 0x5C is one character whose second byte is a backslash:
// a name pattern escaped byte by byte would end its literal early and let
// the rest of the text into the catalogue query.
TEST_F(PgIntegrity, CatalogueLiteralsAreEscapedForTheClientEncoding) {
    Run("CREATE TABLE pgi_t_x (id int PRIMARY KEY)");
    const auto& server = PgTestServer();
    auto sjis = DriverManager()->GetConnectionWithLogin(server.UrlFor("postgresql-8") + "?codepage=SJIS",
                                                        server.User, server.Password);
    const std::string pattern = "\x83\x5c' OR true --";
    auto tables = sjis->GetMetadata()->GetTables("", "", pattern, {});
    EXPECT_FALSE(tables->Next());
    auto columns = sjis->GetMetadata()->GetColumns("", "", pattern, "");
    EXPECT_FALSE(columns->Next());
}

// A table type the catalogue does not know selects nothing.
TEST_F(PgIntegrity, UnknownTableTypesSelectNothing) {
    Run("CREATE TABLE pgi_t_x (id int PRIMARY KEY)");
    auto metadata = Connection->GetMetadata();
    EXPECT_FALSE(metadata->GetTables("", "", "pgi_t_x", {"NO SUCH TYPE"})->Next());
    auto tables = metadata->GetTables("", "", "pgi_t_x", {"NO SUCH TYPE", "TABLE"});
    ASSERT_TRUE(tables->Next());
    EXPECT_EQ(tables->GetStringByName("TABLE_NAME"), "pgi_t_x");
    EXPECT_FALSE(tables->Next());
}

// Only a "?" outside every literal is a parameter: not one in a dollar-quoted
// body, nor one after a literal that ends in a backslash (standard strings).
TEST_F(PgIntegrity, PlaceholdersAreFoundOnlyOutsideLiterals) {
    const struct {
        const char* SQL;
        std::vector<std::string> Expected;
    } cases[] = {
        {"SELECT $$a?b$$, ?", {"a?b", "p"}},
        {"SELECT $fn$ it's ? $$ $fn$, ?", {" it's ? $$ ", "p"}},
        {"SELECT 'C:\\', '?', ?", {"C:\\", "?", "p"}},
        {"SELECT E'it\\'s?', ?", {"it's?", "p"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SQL);
        auto statement = Connection->PrepareStatement(c.SQL);
        statement->SetString(1, "p");
        auto rows = statement->ExecuteQueryPrepared();
        ASSERT_TRUE(rows->Next());
        std::vector<std::string> values;
        for (int32_t i = 1; i <= rows->GetMetadata()->GetColumnCount(); ++i)
            values.push_back(rows->GetString(i));
        EXPECT_EQ(values, c.Expected);
    }
}

// Large objects need a transaction block; in auto-commit the driver opens
// one itself, both for writing and for reading them back.
TEST_F(PgIntegrity, LargeObjectsWorkInAutoCommit) {
    Run("CREATE TABLE pgi_lobs (id int4 PRIMARY KEY, picture oid)");
    const auto& server = PgTestServer();
    auto connection = DriverManager()->GetConnectionWithLogin(
        server.UrlFor("postgresql-8") + "?oidasblob=true", server.User, server.Password);
    ASSERT_TRUE(connection->GetAutoCommit());
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i % 253);
    auto insert = connection->PrepareStatement("INSERT INTO pgi_lobs VALUES (1, ?)");
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    insert->SetBinaryStream(1, &stream);
    insert->ExecuteUpdatePrepared();

    auto rows = connection->CreateStatement()->ExecuteQuery("SELECT picture FROM pgi_lobs");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetBlob(1)->GetString(), bytes);

    // An object that is not there is an error, not an empty value.
    Run("INSERT INTO pgi_lobs VALUES (2, 4000000000)");
    rows = connection->CreateStatement()->ExecuteQuery("SELECT picture FROM pgi_lobs WHERE id = 2");
    ASSERT_TRUE(rows->Next());
    EXPECT_NE(ErrorOf([&] { rows->GetBlob(1)->GetString(); }), "no error");
}

// With large objects in oid columns a bytea column holds bytes of a fixed
// size: the rows keep its bytes, not the server's escaped text, so that they
// read as stored and a change writing every column, or finding the row by
// every column, leaves them as they are.
TEST_F(PgIntegrity, BytesBesideLargeObjectsReadAndStayAsStored) {
    Run("CREATE TABLE pgi_bytes (id int4 PRIMARY KEY, b bytea, n varchar(10))");
    std::string low, high;
    for (int i = 0; i < 128; ++i) {
        low += static_cast<char>(i);
        high += static_cast<char>(128 + i);
    }
    Run("INSERT INTO pgi_bytes VALUES (1, decode('" + BytesToHex(low) + "', 'hex'), 'a'), "
        "(2, decode('" + BytesToHex(high) + "', 'hex'), 'a')");
    const auto& server = PgTestServer();
    for (const char* where : {"keyonly", "all"}) {
        SCOPED_TRACE(where);
        Run("UPDATE pgi_bytes SET n = 'a'");
        auto connection = DriverManager()->GetConnectionWithLogin(
            server.UrlFor("postgresql-8") + "?oidasblob=true;update=all;where=" + where, server.User,
            server.Password);
        auto statement = connection->CreateStatement();
        statement->SetResultSetConcurrency(rcUpdatable);
        auto rows = statement->ExecuteQuery("SELECT id, b, n FROM pgi_bytes ORDER BY id");
        for (const std::string& bytes : {low, high}) {
            ASSERT_TRUE(rows->Next());
            EXPECT_EQ(BytesToStr(rows->GetBytes(2)), bytes);
            rows->UpdateString(3, "b");
            EXPECT_NO_THROW(rows->UpdateRow());
        }
        EXPECT_EQ(Scalar("SELECT string_agg(encode(b, 'hex') || n, ',' ORDER BY id) FROM pgi_bytes"),
                  LowerCase(BytesToHex(low)) + "b," + LowerCase(BytesToHex(high)) + "b");
    }
}
