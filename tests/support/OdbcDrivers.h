// The ODBC drivers of the tests (MariaDB and SQLite) registered in an
// odbcinst.ini of the test's own, in a temporary folder that ODBCSYSINI and
// ODBCINSTINI point to: the system's configuration is never read or changed.
// Call OdbcDrivers() before the first connection of the process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "support/TestServer.h"

struct OdbcDriverNames {
    std::string MariaDB = "Quorvia MariaDB";
    std::string SQLite = "Quorvia SQLite3";
    std::string Folder;
    pid_t Owner = 0;

    OdbcDriverNames() = default;
    OdbcDriverNames(const OdbcDriverNames&) = delete;
    OdbcDriverNames& operator=(const OdbcDriverNames&) = delete;
    // The folder goes with the process that made it (a forked child that
    // exits leaves it to its parent).
    ~OdbcDriverNames() {
        if (Folder.empty() || getpid() != Owner) return;
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
};

// The first file of the name in the ODBC driver folders.
inline std::string FindOdbcDriver(const std::string& FileName) {
    namespace fs = std::filesystem;
    for (const char* root : {"/usr/lib", "/usr/lib64", "/usr/local/lib"}) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        for (const auto& entry : fs::directory_iterator(root, ec)) {
            for (const fs::path& p : {entry.path() / "odbc" / FileName, entry.path() / FileName})
                if (fs::exists(p, ec)) return p.string();
        }
        if (fs::exists(fs::path(root) / "odbc" / FileName, ec))
            return (fs::path(root) / "odbc" / FileName).string();
    }
    throw std::runtime_error("ODBC driver " + FileName +
                             " not found (install odbc-mariadb and libsqliteodbc)");
}

inline const OdbcDriverNames& OdbcDrivers() {
    static OdbcDriverNames names;
    static const bool made = [] {
        OdbcDriverNames& n = names;
        char pattern[] = "/tmp/quorvia-odbc.XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) throw std::runtime_error("cannot make a folder for odbcinst.ini");
        n.Folder = dir;
        n.Owner = getpid();
        std::ofstream ini(n.Folder + "/odbcinst.ini");
        ini << "[" << n.MariaDB << "]\nDriver=" << FindOdbcDriver("libmaodbc.so") << "\n\n"
            << "[" << n.SQLite << "]\nDriver=" << FindOdbcDriver("libsqlite3odbc.so") << "\n";
        ini.close();
        std::ofstream(n.Folder + "/odbc.ini").close();
        setenv("ODBCSYSINI", n.Folder.c_str(), 1);
        setenv("ODBCINSTINI", "odbcinst.ini", 1);
        setenv("ODBCINI", (n.Folder + "/odbc.ini").c_str(), 1);
        return true;
    }();
    (void)made;
    return names;
}

// The connection string of the private MariaDB test server (multiple
// statements allowed, so batches return several results).
inline std::string MariaDbConnectionString() {
    const TestServerInfo& server = TestServer();
    return "DRIVER={" + OdbcDrivers().MariaDB + "};SERVER=" + server.Host +
           ";PORT=" + std::to_string(server.Port) + ";DATABASE=" + server.Database +
           ";OPTION=67108864;CHARSET=utf8mb4";
}

// A fresh path for an SQLite database file of the running test (in the
// folder of the odbcinst.ini; an earlier file of that name is removed).
inline std::string FreshSQLiteFile(const std::string& Name) {
    const std::string file = OdbcDrivers().Folder + "/" + Name + ".db";
    std::filesystem::remove(file);
    return file;
}

// The connection string of an SQLite database file.
inline std::string SQLiteConnectionString(const std::string& File) {
    return "DRIVER={" + OdbcDrivers().SQLite + "};Database=" + File;
}
