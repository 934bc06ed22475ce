// The private MariaDB server that CTest starts for the server-backed test
// programs (scripts/mariadb-test-server, fixture "quorvia_mariadb"). A test
// that needs it calls TestServer(); when the server is not running the call
// throws, so the test fails instead of passing without a server.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

struct TestServerInfo {
    std::string Host;
    int Port = 0;
    std::string Socket;
    std::string User;
    std::string Password;
    std::string Database;
    std::string Url;   // "qdbc:mysql-4.1://127.0.0.1:PORT/quorvdb"

    // The URL with another protocol ("mysql-5", "mysql").
    std::string UrlFor(const std::string& protocol) const {
        return "qdbc:" + protocol + "://" + Host + ":" + std::to_string(Port) + "/" + Database;
    }
};

inline std::string TestServerStateFile() {
    if (const char* env = std::getenv("QUORVIA_MARIADB_STATE"); env && *env) return env;
#ifdef QUORVIA_MARIADB_STATE_DEFAULT
    return QUORVIA_MARIADB_STATE_DEFAULT;
#else
    return {};
#endif
}

inline const TestServerInfo& TestServer() {
    static const TestServerInfo info = [] {
        const std::string path = TestServerStateFile();
        std::ifstream in(path);
        if (path.empty() || !in)
            throw std::runtime_error(
                "the MariaDB test server is not running (no state file '" + path +
                "'); run the tests through ctest, or start it with "
                "scripts/mariadb-test-server start " + path);
        std::map<std::string, std::string> values;
        for (std::string line; std::getline(in, line);) {
            auto eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        TestServerInfo r;
        r.Host = values["HOST"];
        r.Port = std::atoi(values["PORT"].c_str());
        r.Socket = values["SOCKET"];
        r.User = values["USER"];
        r.Password = values["PASSWORD"];
        r.Database = values["DATABASE"];
        r.Url = values["URL"];
        if (r.Host.empty() || r.Port <= 0 || r.Url.empty())
            throw std::runtime_error("the MariaDB test server's state file '" + path +
                                     "' is incomplete");
        return r;
    }();
    return info;
}
