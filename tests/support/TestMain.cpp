// The main function of every test program: GoogleTest's own, except for how
// a skip reaches CTest. A run in which every selected test skipped itself
// exits with SkippedExitCode, which CTest reports as a skipped test; a
// failure anywhere, a suite set-up that failed among them, exits 1.
//
// CTest also reports a test as skipped whenever its output holds gtest's
// skip label "[  SKIPPED ]", whatever the exit code, and gtest prints that
// label for the tests of a suite whose SetUpTestSuite failed (a fixture that
// could not reach its server): such a suite would pass as skipped. So the
// printer here labels skips "[ SKIPPED  ]" and the exit code alone decides.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int SkippedExitCode = 77;
constexpr char SkipLabel[] = "[ SKIPPED  ] ";

std::string Count(int count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// gtest's printer with skips labelled SkipLabel; everything else is left to
// it.
class TSkipLabelPrinter : public testing::TestEventListener {
public:
    explicit TSkipLabelPrinter(testing::TestEventListener* inner) : FInner(inner) {}

    void OnTestProgramStart(const testing::UnitTest& unit) override { FInner->OnTestProgramStart(unit); }
    void OnTestIterationStart(const testing::UnitTest& unit, int iteration) override {
        FInner->OnTestIterationStart(unit, iteration);
    }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& unit) override {
        FInner->OnEnvironmentsSetUpStart(unit);
    }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& unit) override { FInner->OnEnvironmentsSetUpEnd(unit); }
    void OnTestSuiteStart(const testing::TestSuite& suite) override { FInner->OnTestSuiteStart(suite); }
    void OnTestStart(const testing::TestInfo& test) override { FInner->OnTestStart(test); }
    void OnTestDisabled(const testing::TestInfo& test) override { FInner->OnTestDisabled(test); }
    void OnTestPartResult(const testing::TestPartResult& result) override { FInner->OnTestPartResult(result); }
    void OnTestEnd(const testing::TestInfo& test) override {
        if (!test.result()->Skipped()) return FInner->OnTestEnd(test);
        if (GTEST_FLAG_GET(brief)) return;
        std::printf("%s%s.%s", SkipLabel, test.test_suite_name(), test.name());
        if (GTEST_FLAG_GET(print_time))
            std::printf(" (%lld ms)", static_cast<long long>(test.result()->elapsed_time()));
        std::printf("\n");
        std::fflush(stdout);
    }
    void OnTestSuiteEnd(const testing::TestSuite& suite) override { FInner->OnTestSuiteEnd(suite); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest& unit) override {
        FInner->OnEnvironmentsTearDownStart(unit);
    }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& unit) override {
        FInner->OnEnvironmentsTearDownEnd(unit);
    }
    // gtest's summary, with the skip label changed.
    void OnTestIterationEnd(const testing::UnitTest& unit, int) override {
        std::printf("[==========] %s from %s ran.", Count(unit.test_to_run_count(), "test").c_str(),
                    Count(unit.test_suite_to_run_count(), "test suite").c_str());
        if (GTEST_FLAG_GET(print_time))
            std::printf(" (%lld ms total)", static_cast<long long>(unit.elapsed_time()));
        std::printf("\n[  PASSED  ] %s.\n", Count(unit.successful_test_count(), "test").c_str());
        if (unit.skipped_test_count() > 0) {
            std::printf("%s%s, listed below:\n", SkipLabel, Count(unit.skipped_test_count(), "test").c_str());
            ForEachTest(unit, [](const testing::TestInfo& test) {
                if (test.result()->Skipped())
                    std::printf("%s%s.%s\n", SkipLabel, test.test_suite_name(), test.name());
            });
        }
        if (unit.failed_test_count() > 0) {
            std::printf("[  FAILED  ] %s, listed below:\n", Count(unit.failed_test_count(), "test").c_str());
            ForEachTest(unit, [](const testing::TestInfo& test) {
                if (test.result()->Failed())
                    std::printf("[  FAILED  ] %s.%s\n", test.test_suite_name(), test.name());
            });
            std::printf("\n%2d FAILED %s\n", unit.failed_test_count(),
                        unit.failed_test_count() == 1 ? "TEST" : "TESTS");
        }
        int suiteFailures = 0;
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const testing::TestSuite& suite = *unit.GetTestSuite(i);
            if (suite.should_run() && suite.ad_hoc_test_result().Failed()) {
                std::printf("[  FAILED  ] %s: SetUpTestSuite or TearDownTestSuite\n", suite.name());
                ++suiteFailures;
            }
        }
        if (suiteFailures > 0)
            std::printf("\n%2d FAILED TEST %s\n", suiteFailures, suiteFailures == 1 ? "SUITE" : "SUITES");
        std::fflush(stdout);
    }
    void OnTestProgramEnd(const testing::UnitTest& unit) override { FInner->OnTestProgramEnd(unit); }

private:
    template <typename F>
    static void ForEachTest(const testing::UnitTest& unit, F each) {
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const testing::TestSuite& suite = *unit.GetTestSuite(i);
            if (!suite.should_run()) continue;
            for (int j = 0; j < suite.total_test_count(); ++j) {
                const testing::TestInfo& test = *suite.GetTestInfo(j);
                if (test.should_run()) each(test);
            }
        }
    }

    std::unique_ptr<testing::TestEventListener> FInner;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    if (testing::TestEventListener* printer = listeners.default_result_printer()) {
        listeners.Release(printer);
        listeners.Append(new TSkipLabelPrinter(printer));
    }
    const int result = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (result == 0 && !unit.Failed() && unit.skipped_test_count() > 0 &&
        unit.successful_test_count() == 0)
        return SkippedExitCode;
    return result;
}
