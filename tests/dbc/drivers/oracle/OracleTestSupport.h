// A fresh database file of our own OCI library for each test, with the user
// SCOTT (password "tiger"), reached through the driver manager.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../StandinTestSupport.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/oracle/DsDbcOracle.h"

// Points the driver's loader at our library (before its first use).
inline void UseOciStandin() { setenv("QUORVIA_OCI_LIBRARY", QV_OCI_STANDIN, 1); }

// A counter the library keeps for the tests (-1 when it is not loaded).
inline int OciCounter(const char* Name) { return StandinCounter(QV_OCI_STANDIN, Name); }
// How often the library's OCIInitialize ran in this process.
inline int OciInitializeCount() { return OciCounter("QvOciStandinInitializeCount"); }

class OracleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseOciStandin();
        RegisterOracleDriver();
        Database = std::make_unique<TStandinDatabaseFolder>("oracle", "SCOTT", "tiger");
        File = Database->File;
    }
    void TearDown() override {
        Connection.reset();
        Database.reset();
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

    std::unique_ptr<TStandinDatabaseFolder> Database;
    std::string File;
    IDsConnectionPtr Connection;
};
