// A fresh database file of our own ASA client library for each test, with
// the user DBA (password "sql"), reached through the driver manager.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "StandinKit.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/asa/DsDbcASA.h"

// Points the loaders of ASA 8 and 9 at our library (read when a library
// loads). ASA 7 is left to the test of a library without the entry points.
inline void UseAsaStandin() {
    for (const char* variable : {"QUORVIA_ASA8_LIBRARY", "QUORVIA_ASA9_LIBRARY"})
        setenv(variable, QV_ASA_STANDIN, 1);
}

// How many pieces of long values the library handed out in this process.
inline int AsaGetDataCalls() {
    void* library = dlopen(QV_ASA_STANDIN, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return -1;
    auto count = reinterpret_cast<int (*)()>(dlsym(library, "QvAsaStandinGetDataCalls"));
    const int result = count ? count() : -1;
    dlclose(library);
    return result;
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
