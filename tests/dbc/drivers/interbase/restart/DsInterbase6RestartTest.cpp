// A dataset while its Firebird server really goes down and comes back: the
// program's own private server (scripts/firebird-test-server), halted and
// resumed on its port and data, so that no other test program's server is
// disturbed. A post, a deletion or an apply of cached updates while the
// server is down fails with an error that names the lost connection, as
// often as it is tried, and keeps what it was to store; nothing is stored
// then, and once connected anew the same change is stored once. Each case
// runs in a child under a time limit: a lost server must not hang the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"
#include "rtl/SysUtils.h"
#include "support/ChildProcess.h"
#include "support/ErrorText.h"

namespace {

void Server(const std::string& Action) {
    const std::string command = std::string(QUORVIA_SOURCE_DIR) + "/scripts/firebird-test-server " + Action +
                                " '" + QUORVIA_FIREBIRD_RESTART_STATE + "' >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void PointAtServer(TDsConnection& Connection) {
    const FbTestServerInfo& server = FbTestServer();
    Connection.SetProtocol("firebird-2.0");
    Connection.SetHostName(server.Host);
    Connection.SetPort(server.Port);
    Connection.SetDatabase(server.Database);
    Connection.SetUser(server.User);
    Connection.SetPassword(server.Password);
}

// The rows as a connection of their own reads them: "key:name" in the order
// of the keys, "," between them.
std::string Stored(const std::string& Table) {
    TDsConnection observer(nullptr);
    PointAtServer(observer);
    observer.Connect();
    return ExactValues(observer).Plain("SELECT LIST(K || ':' || N, ',') FROM (SELECT K, N FROM " + Table +
                                       " ORDER BY K)");
}

// Whether an error says the link to the server is gone.
bool NamesTheLostConnection(const std::string& Error) {
    return UpperCase(Error).find("CONNECTION") != std::string::npos;
}

class FirebirdRestart : public ::testing::Test {
protected:
    // A server of the program's own, started before anything reads the
    // state file (FbTestServer() keeps what it read first).
    static void SetUpTestSuite() {
        setenv("QUORVIA_FIREBIRD_STATE", QUORVIA_FIREBIRD_RESTART_STATE, 1);
        std::filesystem::create_directories(std::filesystem::path(QUORVIA_FIREBIRD_RESTART_STATE).parent_path());
        Server("start");
    }
    static void TearDownTestSuite() { Server("stop"); }
    void TearDown() override { Server("resume"); }
};

// The keys at the edges of a 64-bit integer and names of characters beyond
// three bytes: an edit, a new row and a deletion, each posted while the
// server is down, and again; then, connected anew, made once more.
TEST_F(FirebirdRestart, APostWhileTheServerIsDownFailsKeepsTheChangeAndStoresNothing) {
    enum TChange { Edit, Insert, Delete };
    const struct {
        const char* Name;
        TChange Change;
        const char* After;  // once made anew after the server came back
    } cases[] = {
        {"edit", Edit, "-9223372036854775808:a,9223372036854775807:😀é"},
        {"new row", Insert, "-9223372036854775808:a,0:😀é,9223372036854775807:z"},
        {"deletion", Delete, "-9223372036854775808:a"},
    };
    int table = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int code = childprocess::Run(
            [&c, &table] {
                PrepareFirebirdEnvironment();
                DsRegisterDrivers();
                TDsConnection connection(nullptr);
                PointAtServer(connection);
                connection.Connect();
                ExactValues values(connection, "QV_RESTART_POST_" + std::to_string(++table));
                const std::string name = values.NewTable(
                    "K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(4) CHARACTER SET UTF8");
                values.Run("INSERT INTO " + name + " VALUES (-9223372036854775808, 'a')");
                values.Run("INSERT INTO " + name + " VALUES (9223372036854775807, 'z')");
                const std::string before = Stored(name);
                TDsQuery query(nullptr);
                values.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
                const auto change = [&] {
                    query.Last();
                    if (c.Change == Delete) return query.Delete();
                    if (c.Change == Insert) {
                        query.Append();
                        query.FieldByName("K")->SetAsLargeInt(0);
                    } else {
                        query.Edit();
                    }
                    query.FieldByName("N")->SetAsString("😀é");
                    query.Post();
                };
                // What the dataset holds: its state, its records and the
                // current record's name.
                const auto shown = [&] {
                    return std::to_string(query.GetState()) + "/" + std::to_string(query.GetRecordCount()) + "/" +
                           query.FieldByName("N")->GetAsString();
                };
                query.Open();
                int failed = 0;
                Server("halt");
                const std::string error = ErrorOf(change);
                if (!NamesTheLostConnection(error)) failed |= 1;
                const std::string kept = shown();
                if (c.Change != Delete && kept.rfind(std::to_string(c.Change == Edit ? dsEdit : dsInsert), 0) != 0)
                    failed |= 2;
                if (c.Change == Delete && kept != std::to_string(dsBrowse) + "/2/z") failed |= 2;
                // Tried again, it fails the same way and keeps it all.
                const std::string again = ErrorOf([&] {
                    if (c.Change == Delete)
                        query.Delete();
                    else
                        query.Post();
                });
                if (!NamesTheLostConnection(again) || shown() != kept) failed |= 4;
                Server("resume");
                if (Stored(name) != before) failed |= 8;
                ErrorOf([&] { query.Cancel(); });
                ErrorOf([&] { connection.Disconnect(); });
                connection.Connect();
                query.Open();
                change();
                if (Stored(name) != c.After) failed |= 16;
                return failed;
            },
            120);
        // 1: no error naming the lost connection; 2: the change was not
        // kept; 4: a second try did not fail so, or lost it; 8: something
        // was stored; 16: not stored once after a reconnect.
        EXPECT_EQ(code, 0);
    }
}

// Cached changes (an edit, a new row and a deletion at the edges of the
// keys) applied while the server is down: the apply fails naming the lost
// connection, as often as it is tried; the changes stay pending and shown,
// and nothing is stored.
TEST_F(FirebirdRestart, AnApplyWhileTheServerIsDownFailsAndKeepsEveryChangePending) {
    const int code = childprocess::Run(
        [] {
            PrepareFirebirdEnvironment();
            DsRegisterDrivers();
            TDsConnection connection(nullptr);
            PointAtServer(connection);
            connection.Connect();
            ExactValues values(connection, "QV_RESTART_APPLY");
            const std::string name =
                values.NewTable("K BIGINT NOT NULL PRIMARY KEY, N VARCHAR(4) CHARACTER SET UTF8");
            for (const char* row : {"-9223372036854775808, 'a'", "1, 'b'", "9223372036854775807, 'z'"})
                values.Run("INSERT INTO " + name + " VALUES (" + row + ")");
            const std::string before = Stored(name);
            TDsQuery query(nullptr);
            values.Prepare(query, wmWhereKeyOnly, "SELECT K, N FROM " + name + " ORDER BY K");
            query.SetCachedUpdates(true);
            query.Open();
            query.Last();
            query.Edit();
            query.FieldByName("N")->SetAsString("😀😀😀😀");
            query.Post();
            query.Append();
            query.FieldByName("K")->SetAsLargeInt(0);
            query.FieldByName("N")->SetAsString("new");
            query.Post();
            query.First();
            query.Delete();
            const auto shown = [&] {
                std::string names;
                for (query.First(); !query.GetEof(); query.Next())
                    names += query.FieldByName("K")->GetAsString() + ":" + query.FieldByName("N")->GetAsString() + ",";
                return names;
            };
            const std::string pending = shown();
            int failed = 0;
            Server("halt");
            for (int attempt = 0; attempt < 2; ++attempt) {
                const std::string error = ErrorOf([&] { query.SetCachedUpdates(false); });
                if (!NamesTheLostConnection(error)) failed |= 1;
                if (!query.GetCachedUpdates() || shown() != pending) failed |= 2;
            }
            Server("resume");
            if (Stored(name) != before) failed |= 4;
            ErrorOf([&] { connection.Disconnect(); });
            connection.Connect();
            query.SetCachedUpdates(false);
            query.Open();
            query.Last();
            query.Edit();
            query.FieldByName("N")->SetAsString("done");
            query.Post();
            if (Stored(name) != "-9223372036854775808:a,1:b,9223372036854775807:done") failed |= 8;
            return failed;
        },
        120);
    // 1: no error naming the lost connection; 2: the changes were not kept
    // pending and shown; 4: something was stored; 8: a post after a
    // reconnect was not stored.
    EXPECT_EQ(code, 0);
}

}  // namespace
