// What the tests of drivers on our own client libraries share: a fresh
// database file in a temporary folder with one user, and the counters a
// library keeps for the tests.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "StandinKit.h"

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
