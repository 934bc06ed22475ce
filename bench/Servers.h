// The private database server a benchmark reads from: the one CTest starts
// for the server tests (its state file named by QUORVIA_<SERVER>_STATE), or,
// when the program runs alone, one of its own started with
// scripts/<server>-test-server and stopped at the end.
#pragma once

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace bench {

class TBenchServer {
public:
    // Server is the script's prefix ("mariadb", "postgresql", "firebird").
    TBenchServer(const std::string& Server, const std::string& SourceDir)
        : FScript(SourceDir + "/scripts/" + Server + "-test-server") {
        std::string variable = "QUORVIA_" + Server + "_STATE";
        for (char& c : variable) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const char* state = std::getenv(variable.c_str());
        if (state && *state && std::ifstream(state)) return;
        FOwnState = "/tmp/quorvia-bench-" + Server + "-" + std::to_string(getpid()) + ".env";
        if (std::system((FScript + " start " + FOwnState + " >/dev/null").c_str()) != 0)
            throw std::runtime_error("could not start the " + Server + " test server");
        setenv(variable.c_str(), FOwnState.c_str(), 1);
    }
    ~TBenchServer() {
        if (!FOwnState.empty()) std::system((FScript + " stop " + FOwnState + " >/dev/null").c_str());
    }
    TBenchServer(const TBenchServer&) = delete;
    TBenchServer& operator=(const TBenchServer&) = delete;

private:
    std::string FScript;
    std::string FOwnState;
};

}  // namespace bench
