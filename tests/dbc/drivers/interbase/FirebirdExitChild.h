// A program that leaves Firebird objects unclosed must still exit cleanly:
// the test program runs itself again as a child that opens a connection,
// prepares and queries, drops what it holds without closing it, and returns
// through the C library's exit (which runs the client library's shutdown).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "dbc/DsDbcIntfs.h"

namespace fbexit {

constexpr char ChildVariable[] = "QUORVIA_FB_EXIT_CHILD";
// The exit code of a child that did its work (a run of no test exits 0).
constexpr int ChildFinished = 10;

// The variant the child was started for; empty in the parent.
inline std::string ChildVariant() {
    const char* value = std::getenv(ChildVariable);
    return value ? value : "";
}

// Registers the test Suite.Name that factory makes, only in a child that
// RunSelf started for a variant: a normal run neither lists nor runs it.
template <typename Factory>
bool RegisterChild(const char* Suite, const char* Name, const char* File, int Line, Factory factory) {
    if (ChildVariant().empty()) return false;
    testing::RegisterTest(Suite, Name, nullptr, nullptr, File, Line, factory);
    return true;
}

// Ends a child test that ran to its end: ChildFinished when it passed, 1
// when it failed.
[[noreturn]] inline void FinishChild() {
    std::fflush(nullptr);
    std::exit(testing::Test::HasFailure() ? 1 : ChildFinished);
}

// Runs this program again with only the tests that Filter selects and
// ChildVariable set to Variant, under a time limit. Its exit code, or minus
// the signal that ended it.
inline int RunSelf(const std::string& Filter, const std::string& Variant, unsigned Seconds) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1000;
    if (pid == 0) {
        alarm(Seconds);
        setenv(ChildVariable, Variant.c_str(), 1);
        const std::string filter = "--gtest_filter=" + Filter;
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), "--gtest_brief=1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1000;
}

// The child's work for Variant: "statement-first", "rows-first",
// "connection-first" release the objects in that order before exit;
// "connection-kept" releases all but the connection; "kept" leaves them all
// alive until exit runs, which returns ChildFinished.
[[noreturn]] inline void LeaveObjectsUnclosed(const std::function<IDsConnectionPtr()>& Connect,
                                             const std::string& Variant) {
    static IDsConnectionPtr connection;
    static IDsPreparedStatementPtr statement;
    static IDsResultSetPtr rows;
    static IDsResultSetPtr plainRows;
    connection = Connect();
    statement = connection->PrepareStatement(
        "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_ID >= ?");
    statement->SetInt(1, 0);
    rows = statement->ExecuteQueryPrepared();
    if (!rows || !rows->Next()) std::exit(3);
    plainRows = connection->CreateStatement()->ExecuteQuery("SELECT 1 FROM RDB$DATABASE");
    if (!plainRows || !plainRows->Next()) std::exit(4);
    if (Variant == "statement-first") {
        statement.reset();
        rows.reset();
        plainRows.reset();
        connection.reset();
    } else if (Variant == "rows-first") {
        rows.reset();
        plainRows.reset();
        statement.reset();
        connection.reset();
    } else if (Variant == "connection-kept") {
        rows.reset();
        statement.reset();
        plainRows.reset();
    } else if (Variant == "connection-first") {
        connection.reset();
        statement.reset();
        plainRows.reset();
        rows.reset();
    }
    std::exit(ChildFinished);
}

}  // namespace fbexit
