// The exit code of a test program, which CTest reads: 0 when its tests pass,
// 77 (reported as skipped) when every selected test skipped itself, and 1
// on a failure, also when a suite's set-up failed and gtest lists the
// suite's tests as skipped; and its output never holds gtest's own skip
// label, which CTest would take for a skip whatever the exit code. The
// program runs itself again as a child with tests that exist only there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr char ChildVariable[] = "QUORVIA_TEST_MAIN_CHILD";

class Passing : public testing::Test {
    void TestBody() override { EXPECT_EQ(1 + 1, 2); }
};

class Skipping : public testing::Test {
    void TestBody() override { GTEST_SKIP() << "not for this server"; }
};

class Failing : public testing::Test {
    void TestBody() override { ADD_FAILURE() << "wrong"; }
};

class FailedSetUp : public testing::Test {
public:
    static void SetUpTestSuite() { FAIL() << "no server"; }

private:
    void TestBody() override {}
};

// The child's tests, registered only when the program runs as the child.
[[maybe_unused]] const bool ChildTestsRegistered = [] {
    if (!std::getenv(ChildVariable)) return false;
    using testing::RegisterTest;
    RegisterTest("Passes", "One", nullptr, nullptr, __FILE__, __LINE__,
                 []() -> testing::Test* { return new Passing; });
    RegisterTest("Skips", "One", nullptr, nullptr, __FILE__, __LINE__,
                 []() -> testing::Test* { return new Skipping; });
    RegisterTest("Fails", "One", nullptr, nullptr, __FILE__, __LINE__,
                 []() -> testing::Test* { return new Failing; });
    RegisterTest("SetUpFails", "One", nullptr, nullptr, __FILE__, __LINE__,
                 []() -> FailedSetUp* { return new FailedSetUp; });
    return true;
}();

// The exit code of this program run with Filter as the child (minus the
// signal that ended it), under a time limit; Output gets what it printed.
int RunChild(const std::string& Filter, std::string& Output) {
    char path[] = "/tmp/quorvia-test-main-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) return -1001;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1000;
    if (pid == 0) {
        alarm(60);
        dup2(file, 1);
        dup2(file, 2);
        setenv(ChildVariable, "1", 1);
        const std::string filter = "--gtest_filter=" + Filter;
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(file);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    Output = text.str();
    unlink(path);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1000;
}

}  // namespace

TEST(TestMain, ExitCodeTellsPassedSkippedAndFailed) {
    if (std::getenv(ChildVariable)) return;
    const struct {
        const char* Filter;
        int Code;
    } cases[] = {
        {"Passes.*", 0},
        {"Skips.*", 77},
        {"Skips.*:Passes.*", 0},
        {"Fails.*", 1},
        {"Skips.*:Fails.*", 1},
        {"SetUpFails.*", 1},
        {"NoSuchTest.*", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Filter);
        std::string output;
        EXPECT_EQ(RunChild(c.Filter, output), c.Code) << output;
        EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
        // The skips are still listed.
        if (std::string(c.Filter).find("Skips") != std::string::npos) {
            EXPECT_NE(output.find("[ SKIPPED  ] Skips.One"), std::string::npos) << output;
        }
    }
}
