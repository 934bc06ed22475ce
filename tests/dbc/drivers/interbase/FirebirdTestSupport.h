// What the Interbase/Firebird driver tests share: the engine's lock folder,
// a scratch folder for databases the embedded engine makes, and the private
// server that CTest starts for the server-backed program
// (scripts/firebird-test-server, fixture "quorvia_firebird").
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

// Points the client's lock files at the build's folder (unless the
// environment names one) before the library is first loaded.
inline void PrepareFirebirdEnvironment() {
    const char* lock = std::getenv("FIREBIRD_LOCK");
    std::string folder = lock && *lock ? lock : "";
#ifdef QUORVIA_FIREBIRD_LOCK_DEFAULT
    if (folder.empty()) folder = QUORVIA_FIREBIRD_LOCK_DEFAULT;
#endif
    if (folder.empty()) folder = (std::filesystem::temp_directory_path() / "quorvia-fb-lock").string();
    std::filesystem::create_directories(folder);
    setenv("FIREBIRD_LOCK", folder.c_str(), 1);
}

// A fresh folder, removed with everything in it at the end.
class FbScratchFolder {
public:
    FbScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorvia-fbtest.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Path = pattern;
    }
    ~FbScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    FbScratchFolder(const FbScratchFolder&) = delete;
    FbScratchFolder& operator=(const FbScratchFolder&) = delete;

    std::string File(const std::string& Name) const { return Path + "/" + Name; }

    std::string Path;
};

struct FbTestServerInfo {
    std::string Host;
    int Port = 0;
    std::string User;
    std::string Password;
    std::string Database;
    std::string DataDir;

    // "qdbc:<protocol>://HOST:PORT/<database path>".
    std::string UrlFor(const std::string& Protocol, const std::string& Path = "") const {
        return "qdbc:" + Protocol + "://" + Host + ":" + std::to_string(Port) + "/" +
               (Path.empty() ? Database : Path);
    }
};

inline const FbTestServerInfo& FbTestServer() {
    static const FbTestServerInfo info = [] {
        std::string path;
        if (const char* env = std::getenv("QUORVIA_FIREBIRD_STATE"); env && *env) path = env;
#ifdef QUORVIA_FIREBIRD_STATE_DEFAULT
        if (path.empty()) path = QUORVIA_FIREBIRD_STATE_DEFAULT;
#endif
        std::ifstream in(path);
        if (path.empty() || !in)
            throw std::runtime_error(
                "the Firebird test server is not running (no state file '" + path +
                "'); run the tests through ctest, or start it with "
                "scripts/firebird-test-server start " + path);
        std::map<std::string, std::string> values;
        for (std::string line; std::getline(in, line);) {
            auto eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        FbTestServerInfo r;
        r.Host = values["HOST"];
        r.Port = std::atoi(values["PORT"].c_str());
        r.User = values["USER"];
        r.Password = values["PASSWORD"];
        r.Database = values["DATABASE"];
        r.DataDir = values["DATA_DIR"];
        if (r.Host.empty() || r.Port <= 0 || r.Database.empty())
            throw std::runtime_error("the Firebird test server's state file '" + path +
                                     "' is incomplete");
        return r;
    }();
    return info;
}
