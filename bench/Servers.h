// The private database server a benchmark reads from: the one CTest starts
// for the server tests (its state file named by QUORVIA_<SERVER>_STATE), or,
// when the program runs alone, one of its own started with
// scripts/<server>-test-server and stopped at the end. When the program
// runs on some of the machine's processors only (pinned for timing), the
// server it starts runs on the others: on the same processors it would take
// the client's caches at every round trip and the client's CPU time would
// count that too.
#pragma once

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <sched.h>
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
        const TOtherProcessors elsewhere;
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
    // While it lives, the calling thread (and what it starts) runs on the
    // online processors the program was not given; nothing changes when it
    // was given all of them.
    class TOtherProcessors {
    public:
        TOtherProcessors() {
            if (sched_getaffinity(0, sizeof FOwn, &FOwn) != 0) return;
            cpu_set_t others;
            CPU_ZERO(&others);
            const long online = sysconf(_SC_NPROCESSORS_ONLN);
            for (long cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu)
                if (!CPU_ISSET(cpu, &FOwn)) CPU_SET(cpu, &others);
            FMoved = CPU_COUNT(&others) > 0 && sched_setaffinity(0, sizeof others, &others) == 0;
        }
        ~TOtherProcessors() {
            if (FMoved) sched_setaffinity(0, sizeof FOwn, &FOwn);
        }
        TOtherProcessors(const TOtherProcessors&) = delete;
        TOtherProcessors& operator=(const TOtherProcessors&) = delete;

    private:
        cpu_set_t FOwn{};
        bool FMoved = false;
    };

    std::string FScript;
    std::string FOwnState;
};

}  // namespace bench
