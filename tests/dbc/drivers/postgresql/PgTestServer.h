// The private PostgreSQL server that CTest starts for the server-backed test
// program (scripts/postgresql-test-server, fixture "quorvia_postgresql"). A
// test that needs it calls PgTestServer(); when the server is not running
// the call throws, so the test fails instead of passing without a server.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

struct PgTestServerInfo {
    std::string Host;
    int Port = 0;
    std::string User;
    std::string Password;
    std::string Database;

    // "qdbc:<protocol>://HOST:PORT/DATABASE".
    std::string UrlFor(const std::string& protocol) const {
        return "qdbc:" + protocol + "://" + Host + ":" + std::to_string(Port) + "/" + Database;
    }
};

inline const PgTestServerInfo& PgTestServer() {
    static const PgTestServerInfo info = [] {
        std::string path;
        if (const char* env = std::getenv("QUORVIA_POSTGRESQL_STATE"); env && *env) path = env;
#ifdef QUORVIA_POSTGRESQL_STATE_DEFAULT
        if (path.empty()) path = QUORVIA_POSTGRESQL_STATE_DEFAULT;
#endif
        std::ifstream in(path);
        if (path.empty() || !in)
            throw std::runtime_error(
                "the PostgreSQL test server is not running (no state file '" + path +
                "'); run the tests through ctest, or start it with "
                "scripts/postgresql-test-server start " + path);
        std::map<std::string, std::string> values;
        for (std::string line; std::getline(in, line);) {
            auto eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        PgTestServerInfo r;
        r.Host = values["HOST"];
        r.Port = std::atoi(values["PORT"].c_str());
        r.User = values["USER"];
        r.Password = values["PASSWORD"];
        r.Database = values["DATABASE"];
        if (r.Host.empty() || r.Port <= 0)
            throw std::runtime_error("the PostgreSQL test server's state file '" + path +
                                     "' is incomplete");
        return r;
    }();
    return info;
}
