// The embedded-server protocol against the installed embedded server
// library: the server runs inside this process on a data folder of the
// test's own, with no server process. The library starts its server once
// per process, so this program holds this one test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/DsRegisterDrivers.h"

TEST(MySqlEmbedded, ARoundTripOnADataFolderOfItsOwn) {
    DsRegisterDrivers();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("quorvia-embedded-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "data" / "emb");

    TStringList info;
    info.Add("ServerArgument1=--datadir=" + (folder / "data").string());
    info.Add("ServerArgument2=--skip-grant-tables");
    info.Add("ServerArgument3=--lc-messages-dir=/usr/share/mysql");
    {
        IDsConnectionPtr connection =
            DriverManager()->GetConnectionWithParams("qdbc:mysqld-5://localhost/emb", &info);
        IDsStatementPtr statement = connection->CreateStatement();
        statement->ExecuteUpdate("CREATE TABLE items (id int PRIMARY KEY, name varchar(20))");
        EXPECT_EQ(statement->ExecuteUpdate("INSERT INTO items VALUES (1, 'one'), (2, 'two')"), 2);
        IDsResultSetPtr rows =
            statement->ExecuteQuery("SELECT id, name FROM items ORDER BY id");
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetInt(1), 1);
        EXPECT_EQ(rows->GetString(2), "one");
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetString(2), "two");
        EXPECT_FALSE(rows->Next());
        connection->Close();
        EXPECT_TRUE(connection->IsClosed());
    }
    // The table is a file of the test's own data folder.
    EXPECT_TRUE(std::filesystem::exists(folder / "data" / "emb" / "items.frm"));
    std::filesystem::remove_all(folder);
}
