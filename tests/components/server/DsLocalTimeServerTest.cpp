// TIMESTAMP columns shown in the session's time zone, where the clocks go
// back an hour: two instants show as one local time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "components/DsAbstractDataset.h"
#include "components/ExactValueChecks.h"
#include "components/server/DsServerSupport.h"
#include "support/ErrorText.h"

namespace {

const char* const Zone = "/usr/share/zoneinfo/America/Sao_Paulo";

// The statements that teach the server the zone, as the server's own tool
// writes them.
std::vector<std::string> ZoneStatements() {
    std::vector<std::string> statements;
    FILE* tool = popen((std::string("mariadb-tzinfo-to-sql ") + Zone + " America/Sao_Paulo 2>/dev/null").c_str(), "r");
    if (!tool) return statements;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, tool)) > 0;) text.append(buffer, n);
    pclose(tool);
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find(";\n", start);
        const std::string statement = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (statement.find_first_not_of(" \n") != std::string::npos) statements.push_back(statement);
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return statements;
}

class DsLocalTimeServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(Zone)) GTEST_SKIP() << "no zone information";
        Connection = MakeServerConnection();
        Connection->Connect();
        Values = std::make_unique<ExactValues>(*Connection, "qv_local_time");
        // The server's time zone tables start empty: the zone is taught
        // once, by one test program at a time, and kept for later tests.
        Values->Run("DO GET_LOCK('qv_time_zone', 120)");
        bool known = false;
        try {
            Values->Run("SET time_zone = 'America/Sao_Paulo'");
            known = true;
        } catch (const std::exception&) {
        }
        if (!known) {
            Values->Run("USE mysql");
            for (const std::string& statement : ZoneStatements()) Values->Run(statement);
            Values->Run("USE quorvdb");
        }
        Values->Run("DO RELEASE_LOCK('qv_time_zone')");
        Values->Run("SET time_zone = 'America/Sao_Paulo'");
    }
    void TearDown() override {
        Values.reset();
        if (Connection) Connection->Disconnect();
    }
    // Rows 1 and 2 at 23:30 of 2019-02-16 before and after the clocks went
    // back at midnight: the instants 01:30 and 02:30 universal time.
    std::string TwoInstantsAlike(const std::string& Columns, const std::string& Key) {
        const std::string table = Values->NewTable(Columns);
        Values->Run("SET time_zone = '+00:00'");
        Values->Run("INSERT INTO " + table + " (" + Key + ", T, N) VALUES (1, '2019-02-17 01:30:00', 'a')");
        Values->Run("INSERT INTO " + table + " (" + Key + ", T, N) VALUES (2, '2019-02-17 02:30:00', 'b')");
        Values->Run("SET time_zone = 'America/Sao_Paulo'");
        return table;
    }
    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<ExactValues> Values;
};

TEST_F(DsLocalTimeServer, APostWritingEveryColumnLeavesAnInstantOfTheRepeatedHour) {
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        const std::string table = TwoInstantsAlike("ID INTEGER PRIMARY KEY, T TIMESTAMP NULL, N VARCHAR(10)", "ID");
        EXPECT_EQ(Values->Plain("SELECT GROUP_CONCAT(T ORDER BY ID) FROM " + table),
                  "2019-02-16 23:30:00,2019-02-16 23:30:00");
        TDsQuery query(nullptr);
        Values->Prepare(query, where, "SELECT ID, T, N FROM " + table + " ORDER BY ID");
        query.SetUpdateMode(umUpdateAll);
        query.Open();
        query.Last();
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        EXPECT_EQ(Values->Plain("SELECT GROUP_CONCAT(UNIX_TIMESTAMP(T), N ORDER BY ID) FROM " + table),
                  "1550367000a,1550370600edited");
    }
}

// A key of the repeated hour names both rows: an edit or a deletion of
// either is refused by the key's name, where the edit of the second row
// changed the first one.
TEST_F(DsLocalTimeServer, AKeyOfTheRepeatedHourChangesNoOtherRow) {
    const std::string table = TwoInstantsAlike("K INTEGER, T TIMESTAMP NOT NULL PRIMARY KEY, N VARCHAR(10)", "K");
    const auto stored = [&] {
        return Values->Plain("SELECT GROUP_CONCAT(UNIX_TIMESTAMP(T), N ORDER BY K) FROM " + table);
    };
    TDsQuery query(nullptr);
    Values->Prepare(query, wmWhereKeyOnly, "SELECT K, T, N FROM " + table + " ORDER BY K");
    query.Open();
    for (const bool last : {true, false}) {
        SCOPED_TRACE(last ? "second instant" : "first instant");
        if (last)
            query.Last();
        else
            query.First();
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        EXPECT_NE(ErrorOf([&] { query.Post(); }).find("another row's T shows the same local time"), std::string::npos);
        query.Cancel();
        EXPECT_NE(ErrorOf([&] { query.Delete(); }).find("another row's T shows the same local time"), std::string::npos);
        EXPECT_EQ(stored(), "1550367000a,1550370600b");
    }
}

// Found by every column, or by a key of its own, a row of the repeated
// hour is edited alone; a time stamp of another hour is found by its key.
TEST_F(DsLocalTimeServer, ARowOfTheRepeatedHourIsFoundByItsOtherColumns) {
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        const std::string table = TwoInstantsAlike("ID INTEGER PRIMARY KEY, T TIMESTAMP NULL, N VARCHAR(10)", "ID");
        Values->Run("INSERT INTO " + table + " VALUES (3, '2019-02-16 22:30:00', 'c')");
        TDsQuery query(nullptr);
        Values->Prepare(query, where, "SELECT ID, T, N FROM " + table + " ORDER BY ID");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            query.Edit();
            query.FieldByName("N")->SetAsString(query.FieldByName("N")->GetAsString() + "!");
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        }
        EXPECT_EQ(Values->Plain("SELECT GROUP_CONCAT(UNIX_TIMESTAMP(T), N ORDER BY ID) FROM " + table),
                  "1550367000a!,1550370600b!,1550363400c!");
    }
    const std::string table = Values->NewTable("T TIMESTAMP NOT NULL PRIMARY KEY, N VARCHAR(10)");
    Values->Run("INSERT INTO " + table + " VALUES ('2019-02-16 22:30:00', 'c')");
    TDsQuery query(nullptr);
    Values->Prepare(query, wmWhereKeyOnly, "SELECT T, N FROM " + table);
    query.Open();
    query.Edit();
    query.FieldByName("N")->SetAsString("edited");
    EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
    EXPECT_EQ(Values->Plain("SELECT N FROM " + table), "edited");
}

}  // namespace
