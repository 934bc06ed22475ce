// A fresh database file of our own OCI library for each test, with the user
// SCOTT (password "tiger"), reached through the driver manager.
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
#include "dbc/drivers/oracle/DsDbcOracle.h"

// Points the driver's loader at our library (before its first use).
inline void UseOciStandin() { setenv("QUORVIA_OCI_LIBRARY", QV_OCI_STANDIN, 1); }

// A counter the library keeps for the tests (-1 when it is not loaded).
inline int OciCounter(const char* Name) {
    void* library = dlopen(QV_OCI_STANDIN, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return -1;
    auto count = reinterpret_cast<int (*)()>(dlsym(library, Name));
    const int result = count ? count() : -1;
    dlclose(library);
    return result;
}
// How often the library's OCIInitialize ran in this process.
inline int OciInitializeCount() { return OciCounter("QvOciStandinInitializeCount"); }

class OracleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        UseOciStandin();
        RegisterOracleDriver();
        Folder = std::filesystem::temp_directory_path() /
                 ("quorvia-oracle-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        File = (Folder / "test.db").string();
        standin::Database db;
        db.Open(File);
        db.ExecuteAll(
            "CREATE TABLE STANDIN_USERS (USERNAME TEXT PRIMARY KEY, PASSWORD TEXT);"
            "INSERT INTO STANDIN_USERS VALUES ('SCOTT', 'tiger')");
    }
    void TearDown() override {
        Connection.reset();
        std::filesystem::remove_all(Folder);
    }

    std::string Url(const std::string& Protocol = "oracle",
                    const std::string& Password = "tiger") const {
        return "qdbc:" + Protocol + ":" + File + "?username=scott;password=" + Password;
    }
    IDsConnectionPtr& Connect() {
        Connection = DriverManager()->GetConnection(Url());
        return Connection;
    }
    int32_t Run(const std::string& SQL) {
        return Connection->CreateStatement()->ExecuteUpdate(SQL);
    }
    // The first column of the first row as text.
    std::string Scalar(const std::string& SQL) {
        IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(SQL);
        return rows->Next() ? rows->GetString(1) : std::string("<no row>");
    }

    std::filesystem::path Folder;
    std::string File;
    IDsConnectionPtr Connection;
};
