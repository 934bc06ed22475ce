// The whole road of the database layer against the private MariaDB server:
// register the driver, parse a URL, load the client library, connect, run
// SQL, read typed rows through a cached result set, post changed rows back
// through the resolver and read table and column metadata.
#include <gtest/gtest.h>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "rtl/DateUtils.h"
#include "support/TestServer.h"

// Follows one table, meta_road, through the whole database layer in a single test. It registers
// the drivers, splits the URL into its parts, connects and creates the table. It then changes the
// rows through an updatable query, reads them back with a second statement and ends with the
// metadata. The steps build on each other, so the ASSERT checks stop the test where going on would
// use a null pointer or a missing row.
TEST(MySqlRoad, FromTheDriverManagerToPostedRowsAndMetadata) {
    // Registration must come first, since the driver manager finds a driver for the URL only among
    // those registered.
    DsRegisterDrivers();
    const TestServerInfo& server = TestServer();

    // The URL names the driver, the server and the database.
    ASSERT_NE(DriverManager()->GetDriver(server.Url), nullptr);
    std::string host, database, user, password;
    int32_t port = 0;
    TStringList info;
    // Fills the variables passed after the null argument from the URL; host, port and database are
    // compared below.
    ResolveDatabaseUrl(server.Url, nullptr, host, port, database, user, password, info);
    EXPECT_EQ(host, server.Host);
    EXPECT_EQ(port, server.Port);
    EXPECT_EQ(database, "quorvdb");
    EXPECT_GE(DriverManager()->GetClientVersion(server.Url), 3000000) << "the client library loads";

    IDsConnectionPtr connection =
        DriverManager()->GetConnectionWithLogin(server.Url, server.User, server.Password);
    ASSERT_FALSE(connection->IsClosed());

    IDsStatementPtr plain = connection->CreateStatement();
    plain->ExecuteUpdate("DROP TABLE IF EXISTS meta_road");
    plain->ExecuteUpdate(
        "CREATE TABLE meta_road (id int NOT NULL auto_increment, name varchar(30) NOT NULL, "
        "born date, score double default 5, PRIMARY KEY (id))");
    // ExecuteUpdate returns the number of rows inserted, here two.
    EXPECT_EQ(plain->ExecuteUpdate("INSERT INTO meta_road (name, born, score) VALUES "
                                   "('Ana', '2001-02-03', 7.5), ('Caio', NULL, 6)"),
              2);

    // Typed rows through a cached result set.
    IDsStatementPtr query = connection->CreateStatement();
    // Set before the query runs, so that its answer is a cached result set that can be changed.
    query->SetResultSetConcurrency(rcUpdatable);
    auto rows = std::dynamic_pointer_cast<IDsCachedResultSet>(
        query->ExecuteQuery("SELECT * FROM meta_road ORDER BY id"));
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 1);
    EXPECT_EQ(rows->GetString(2), "Ana");
    EXPECT_EQ(rows->GetDate(3), EncodeDate(2001, 2, 3));
    EXPECT_EQ(rows->GetDouble(4), 7.5);
    ASSERT_TRUE(rows->Next());
    EXPECT_TRUE(rows->IsNull(3));

    // Changed rows go back through the resolver.
    rows->UpdateString(2, "Caio Lima");
    rows->UpdateDate(3, EncodeDate(1999, 12, 31));
    rows->UpdateRow();
    // The new row is given only a name. Its id comes from the server as 3, its score from the
    // column default 5, and born stays null.
    rows->MoveToInsertRow();
    rows->UpdateString(2, "Bia");
    rows->InsertRow();
    EXPECT_EQ(rows->GetInt(1), 3);
    EXPECT_EQ(rows->GetDouble(4), 5.0) << "the column default";
    // Moves from the inserted row back to Ana, who is then deleted, so ids 2 and 3 remain.
    ASSERT_TRUE(rows->First());
    rows->DeleteRow();
    query->Close();

    IDsStatementPtr check = connection->CreateStatement();
    IDsResultSetPtr stored =
        check->ExecuteQuery("SELECT id, name, born, score FROM meta_road ORDER BY id");
    std::vector<std::string> lines;
    while (stored->Next())
        lines.push_back(stored->GetString(1) + " " + stored->GetString(2) + " " +
                        stored->GetString(3) + " " + stored->GetString(4));
    check->Close();
    // The null date of Bia reads as an empty string, which leaves two spaces before the 5. Whole
    // scores are written without decimal places.
    EXPECT_EQ(lines, (std::vector<std::string>{"2 Caio Lima 1999-12-31 6", "3 Bia  5"}));

    // The catalogue.
    IDsDatabaseMetadataPtr metadata = connection->GetMetadata();
    IDsResultSetPtr tables = metadata->GetTables("", "", "meta_road", {});
    ASSERT_TRUE(tables->Next());
    EXPECT_EQ(tables->GetStringByName("TABLE_NAME"), "meta_road");
    IDsResultSetPtr columns = metadata->GetColumns("", "", "meta_road", "");
    std::vector<std::string> described;
    // DATA_TYPE holds the type as a number, which is cast back to TDsSQLType to get its name. The
    // order of the rows is that of the columns in CREATE TABLE.
    while (columns->Next())
        described.push_back(
            columns->GetStringByName("COLUMN_NAME") + ":" +
            GetSQLTypeName(static_cast<TDsSQLType>(columns->GetShortByName("DATA_TYPE"))));
    EXPECT_EQ(described,
              (std::vector<std::string>{"id:Integer", "name:String", "born:Date", "score:Double"}));
    plain->ExecuteUpdate("DROP TABLE meta_road");
    plain->Close();
}
