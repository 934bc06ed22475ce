// A fresh database file in a temporary folder for each test, reached
// through the driver manager.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/sqlite/DsDbcSqLite.h"

// Tests derive from this to get a path of their own; no connection exists until Connect is called
// or Connection is assigned, and Run and Scalar need one.
class SqLiteFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter separates tests within one process and the process id separates test
        // programs running at once, so no two share a folder.
        static std::atomic<int> counter{0};
        RegisterSqLiteDriver();
        Folder = std::filesystem::temp_directory_path() /
                 ("quorvia-sqlite-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        File = (Folder / "test.db").string();
    }
    void TearDown() override {
        // The connection is let go before its file is deleted.
        Connection.reset();
        std::filesystem::remove_all(Folder);
    }

    std::string Url(const std::string& Protocol = "sqlite-3") const {
        return "qdbc:" + Protocol + ":" + File;
    }
    // Returns the member itself, so a second call replaces the connection that Run and Scalar use.
    IDsConnectionPtr& Connect() {
        Connection = DriverManager()->GetConnection(Url());
        return Connection;
    }
    void Run(const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); }
    // The first column of the first row as text.
    std::string Scalar(const std::string& SQL) {
        IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(SQL);
        // The marker tells a missing row from an empty text.
        return rows->Next() ? rows->GetString(1) : std::string("<no row>");
    }

    std::filesystem::path Folder;
    std::string File;
    IDsConnectionPtr Connection;
};
