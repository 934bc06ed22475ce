// A fresh database file of our own ASA client library for each test, with
// the user DBA (password "sql"), reached through the driver manager.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "StandinKit.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/asa/DsDbcASA.h"

// Points the three loaders at our library (read when a library loads).
inline void UseAsaStandin() {
    for (const char* variable : {"QUORVIA_ASA7_LIBRARY", "QUORVIA_ASA8_LIBRARY", "QUORVIA_ASA9_LIBRARY"})
        setenv(variable, QV_ASA_STANDIN, 1);
}

class AsaFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        UseAsaStandin();
        RegisterASADriver();
        Folder = std::filesystem::temp_directory_path() /
                 ("quorvia-asa-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        File = (Folder / "test.db").string();
        standin::Database db;
        db.Open(File);
        db.ExecuteAll(
            "CREATE TABLE STANDIN_USERS (USERNAME TEXT PRIMARY KEY, PASSWORD TEXT);"
            "INSERT INTO STANDIN_USERS VALUES ('DBA', 'sql')");
    }
    void TearDown() override {
        Connection.reset();
        std::filesystem::remove_all(Folder);
    }

    std::string Url(const std::string& Password = "sql") const {
        return "qdbc:ASA9:" + File + "?username=dba;password=" + Password;
    }
    IDsConnectionPtr& Connect() {
        Connection = DriverManager()->GetConnection(Url());
        Connection->Open();
        return Connection;
    }
    int32_t Run(const std::string& SQL) {
        return Connection->CreateStatement()->ExecuteUpdate(SQL);
    }
    std::string Scalar(const std::string& SQL) {
        IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(SQL);
        return rows->Next() ? rows->GetString(1) : std::string("<no row>");
    }

    std::filesystem::path Folder;
    std::string File;
    IDsConnectionPtr Connection;
};
