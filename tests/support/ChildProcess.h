// Runs a piece of a test that could crash, hang or exhaust memory in a forked
// child process, under a time limit and optionally an address-space limit, so
// the test reports the fault instead of dying with it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

namespace childprocess {

// The exit code of body (0 to 255) run in a child; a child killed by a
// signal gives minus the signal's number (SIGALRM when the time ran out).
// With extraMemory, the child may grow its address space by that many bytes
// beyond what it has when it starts. An exception leaving body exits 254.
inline int Run(const std::function<int()>& body, unsigned seconds, size_t extraMemory = 0) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1000;
    if (pid == 0) {
        alarm(seconds);
        if (extraMemory > 0) {
            size_t pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            const rlim_t limit = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + extraMemory;
            const rlimit rl{limit, limit};
            setrlimit(RLIMIT_AS, &rl);
        }
        int code = 254;
        try {
            code = body();
        } catch (const std::exception& e) {
            // Said, so that a failing test shows what stopped its child.
            std::fprintf(stderr, "child process: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "child process: an exception of no known type\n");
        }
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1000;
}

}  // namespace childprocess
