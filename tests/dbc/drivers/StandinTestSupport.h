// What the tests of drivers on our own client libraries share: a fresh
// database file in a temporary folder with one user, and the counters a
// library keeps for the tests.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StandinKit.h"
#include "dbc/DsDbcIntfs.h"
#include "support/ErrorText.h"

// A counter the library at Path exports for the tests (-1 when the library
// is not loaded or has no such counter).
inline int StandinCounter(const char* Path, const char* Name) {
    void* library = dlopen(Path, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return -1;
    auto count = reinterpret_cast<int (*)()>(dlsym(library, Name));
    const int result = count ? count() : -1;
    dlclose(library);
    return result;
}

// A new folder "quorvia-<Prefix>-<pid>-<n>" with the database file
// "test.db", whose STANDIN_USERS table holds User with Password.
class TStandinDatabaseFolder {
public:
    TStandinDatabaseFolder(const std::string& Prefix, const std::string& User,
                           const std::string& Password) {
        static std::atomic<int> counter{0};
        Folder = std::filesystem::temp_directory_path() /
                 ("quorvia-" + Prefix + "-" + std::to_string(getpid()) + "-" +
                  std::to_string(++counter));
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        File = (Folder / "test.db").string();
        standin::Database db;
        db.Open(File);
        db.ExecuteAll("CREATE TABLE STANDIN_USERS (USERNAME TEXT PRIMARY KEY, PASSWORD TEXT)");
        db.Execute("INSERT INTO STANDIN_USERS VALUES (?, ?)",
                   {standin::Value::Str(User), standin::Value::Str(Password)});
    }
    ~TStandinDatabaseFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }

    std::filesystem::path Folder;
    std::string File;
};

// A value given to a text column of the table T, and whether it fits.
struct TTextLimitCase {
    const char* Column;
    std::string Value;
    bool Fits;
};

// Gives each case's value to its column of the table T, which has an ID and
// holds the row ID 1, by an INSERT and an UPDATE, each with the value as a
// literal and as a parameter. A value that fits is stored (and taken out
// again); one that does not is refused with an error holding Refusal, and T
// is as it was (Contents: an SQL text of one value telling T's rows).
inline void CheckTextLimits(const IDsConnectionPtr& Connection, const std::vector<TTextLimitCase>& Cases,
                            const std::string& Refusal, const std::string& Contents) {
    const auto run = [&](const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); };
    const auto contents = [&] {
        IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(Contents);
        return rows->Next() ? rows->GetString(1) : std::string("<no row>");
    };
    const std::string start = contents();
    int id = 1;
    for (const TTextLimitCase& c : Cases) {
        const std::string column = c.Column;
        const std::string literal = "'" + c.Value + "'";
        const struct {
            const char* Name;
            std::function<void()> Give;
        } ways[] = {
            {"insert, literal",
             [&] { run("INSERT INTO T (ID, " + column + ") VALUES (" + std::to_string(++id) + ", " + literal + ")"); }},
            {"insert, parameter",
             [&] {
                 IDsPreparedStatementPtr insert =
                     Connection->PrepareStatement("INSERT INTO T (ID, " + column + ") VALUES (?, ?)");
                 insert->SetInt(1, ++id);
                 insert->SetString(2, c.Value);
                 insert->ExecuteUpdatePrepared();
             }},
            {"update, literal", [&] { run("UPDATE T SET " + column + " = " + literal + " WHERE ID = 1"); }},
            {"update, parameter",
             [&] {
                 IDsPreparedStatementPtr update =
                     Connection->PrepareStatement("UPDATE T SET " + column + " = ? WHERE ID = 1");
                 update->SetString(1, c.Value);
                 update->ExecuteUpdatePrepared();
             }},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(column + " " + c.Value.substr(0, 20) + ", " + way.Name);
            const std::string error = ErrorOf(way.Give);
            if (c.Fits) {
                EXPECT_EQ(error, "no error");
                run("DELETE FROM T WHERE ID > 1");
                run("UPDATE T SET " + column + " = NULL WHERE ID = 1");
            } else {
                EXPECT_NE(error.find(Refusal), std::string::npos) << error;
            }
            EXPECT_EQ(contents(), start);
        }
    }
}
