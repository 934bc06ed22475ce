// Changes posted through the PostgreSQL driver land in the right row of the
// right table with the values as written, or fail loudly; text reaches the
// server escaped for it.
#include <gtest/gtest.h>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsMessages.h"
#include "rtl/DateUtils.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/postgresql/PgTestServer.h"

namespace {

class PgIntegrity : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DsRegisterDrivers(); }

    void SetUp() override {
        const auto& server = PgTestServer();
        Connection = DriverManager()->GetConnectionWithLogin(server.UrlFor("postgresql-8"),
                                                             server.User, server.Password);
        Run("DROP TABLE IF EXISTS pgi_t0x, pgi_t_x, pgi_nokey CASCADE");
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

    template <typename F>
    static std::string ErrorOf(F&& Action) {
        try {
            Action();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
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
