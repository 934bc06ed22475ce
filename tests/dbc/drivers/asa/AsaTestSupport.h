// A fresh database file of our own ASA client library for each test, with
// the user DBA (password "sql"), reached through the driver manager.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../StandinTestSupport.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/asa/DsDbcASA.h"

// Points the loaders of ASA 8 and 9 at our library (read when a library
// loads). ASA 7 is left to the test of a library without the entry points.
inline void UseAsaStandin() {
    for (const char* variable : {"QUORVIA_ASA8_LIBRARY", "QUORVIA_ASA9_LIBRARY"})
        setenv(variable, QV_ASA_STANDIN, 1);
}

// How many pieces of long values the library handed out in this process.
inline int AsaGetDataCalls() { return StandinCounter(QV_ASA_STANDIN, "QvAsaStandinGetDataCalls"); }

class AsaFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseAsaStandin();
        RegisterASADriver();
        Database = std::make_unique<TStandinDatabaseFolder>("asa", "DBA", "sql");
        File = Database->File;
    }
    void TearDown() override {
        Connection.reset();
        Database.reset();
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

    std::unique_ptr<TStandinDatabaseFolder> Database;
    std::string File;
    IDsConnectionPtr Connection;
};
