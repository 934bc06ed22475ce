// The DB-Library tests on the stand-in libraries: each test gets a fresh
// database of its own on the stand-in server "localhost", and can record
// what the driver logs.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StandinKit.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcLogging.h"
#include "dbc/drivers/dblib/DsDbcDBLib.h"

// Points the two loaders at the stand-ins and the stand-ins at a data
// folder of this process (once, before the first connection).
inline const std::filesystem::path& StandinDataFolder() {
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() /
                   ("quorvia-dblib-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "localhost");
        setenv("QUORVIA_SYBDB_LIBRARY", QV_STANDIN_SYBDB, 1);
        setenv("QUORVIA_MSDBLIB_LIBRARY", QV_STANDIN_MSDBLIB, 1);
        setenv("QUORVIA_DBLIB_STANDIN_DIR", dir.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("quorvia-dblib-" + std::to_string(getpid())),
                                        ignored);
        });
        return dir;
    }();
    return folder;
}

// Keeps every logged event's category and message.
class TLogRecorder : public TInterfacedObject, public virtual IDsLoggingListener {
public:
    void LogEvent(const TDsLoggingEvent& Event) override {
        Events.push_back({Event.Category, Event.Message, Event.Error});
    }
    struct Entry {
        TDsLoggingCategory Category;
        std::string Message;
        std::string Error;
    };
    std::vector<Entry> Events;
    // The messages of one category, in order.
    std::vector<std::string> Messages(TDsLoggingCategory Category) const {
        std::vector<std::string> out;
        for (const Entry& e : Events)
            if (e.Category == Category && e.Error.empty()) out.push_back(e.Message);
        return out;
    }
};

class DBLibTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        StandinDataFolder();
        RegisterDBLibDriver();
        Database = "db" + std::to_string(++counter);
        std::ofstream(StandinDataFolder() / "localhost" / (Database + ".db")).close();
        Log = std::make_shared<TLogRecorder>();
        DriverManager()->AddLoggingListener(Log);
    }
    void TearDown() override {
        Connection.reset();
        DriverManager()->RemoveLoggingListener(Log);
    }

    const std::string& Protocol() const { return GetParam(); }
    bool MSSql() const { return Protocol() == "mssql"; }
    std::string Url(const std::string& Extra = "") const {
        return "qdbc:" + Protocol() + "://localhost/" + Database + "?username=sa;password=secret" +
               (Extra.empty() ? "" : ";" + Extra);
    }
    IDsConnectionPtr& Connect(const std::string& Extra = "") {
        Connection = DriverManager()->GetConnection(Url(Extra));
        Connection->Open();
        return Connection;
    }
    void Run(const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); }
    // The first column of every row, as text.
    std::vector<std::string> Column(const std::string& SQL, const IDsConnectionPtr& On = nullptr) {
        IDsResultSetPtr rows = (On ? On : Connection)->CreateStatement()->ExecuteQuery(SQL);
        std::vector<std::string> out;
        while (rows && rows->Next()) out.push_back(rows->GetString(1));
        return out;
    }
    // The first column of every row, read from the database file itself.
    std::vector<std::string> Stored(const std::string& SQL) const {
        standin::Database db;
        db.Open((StandinDataFolder() / "localhost" / (Database + ".db")).string());
        std::vector<std::string> out;
        for (const auto& row : db.Execute(SQL).rows.rows) out.push_back(row.at(0).AsText());
        return out;
    }

    std::string Database;
    IDsConnectionPtr Connection;
    std::shared_ptr<TLogRecorder> Log;
};

inline std::string ProtocolName(const ::testing::TestParamInfo<std::string>& Info) {
    return Info.param;
}

#define QV_DBLIB_PROTOCOLS(Suite)                                                   \
    INSTANTIATE_TEST_SUITE_P(Protocols, Suite, ::testing::Values("sybase", "mssql"), \
                             ProtocolName)
