// Exact decimals through datasets, readers and parameters on the embedded
// engine, in a database of its own.
#include <gtest/gtest.h>

#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/interbase/FirebirdExactValues.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"
#include "rtl/Classes.h"

namespace {

// Creates one database file for the whole suite, then gives each test a fresh connection to it.
// Folder and Path are shared by the tests, so tables meet in the same database and the tests pass
// different table names to the shared checks.
class FirebirdEmbeddedExact : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        PrepareFirebirdEnvironment();
        DsRegisterDrivers();
        Folder = std::make_unique<FbScratchFolder>();
        Path = Folder->File("exact.fdb");
        TStringList info;
        info.Add("username=SYSDBA");
        info.Add("createNewDatabase=CREATE DATABASE '" + Path +
                 "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8");
        auto connection = DriverManager()->GetConnectionWithParams("qdbc:firebirdd-2.0:///" + Path, &info);
        // Opening with createNewDatabase set makes the file; SetUp passes no such property, so the
        // database must exist before the first test connects.
        connection->Open();
        connection->Close();
    }
    // Runs after the last TearDown has disconnected, and releases the folder here instead of at
    // program exit.
    static void TearDownTestSuite() { Folder.reset(); }

    void SetUp() override {
        Connection = std::make_unique<TDsConnection>(nullptr);
        Connection->SetProtocol("firebirdd-2.0");
        Connection->SetDatabase(Path);
        Connection->SetUser("SYSDBA");
        Connection->Connect();
    }
    void TearDown() override { Connection->Disconnect(); }

    // A pointer, so that the folder is made only after PrepareFirebirdEnvironment has run.
    static inline std::unique_ptr<FbScratchFolder> Folder;
    static inline std::string Path;
    std::unique_ptr<TDsConnection> Connection;
};

TEST_F(FirebirdEmbeddedExact, ADatasetPostsDecimalsExactly) {
    fbexact::CheckDataset(*Connection, "QV_EXACT");
}

TEST_F(FirebirdEmbeddedExact, TheDayTheScaleCountsFromIsADateNotNull) {
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        // Each mode has its own name: wmWhereAll takes QV_DAYZERO_A, wmWhereKeyOnly QV_DAYZERO_K.
        ExactValues(*Connection, where == wmWhereAll ? "QV_DAYZERO_A" : "QV_DAYZERO_K")
            .CheckDayZero("DATE", "TIMESTAMP", where);
    }
}

TEST_F(FirebirdEmbeddedExact, ReadersAndParametersKeepEveryDigit) {
    fbexact::CheckReadersAndParameters(*Connection, "QV_EXACT_READ");
}

}  // namespace
