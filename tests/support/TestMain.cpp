// The main function of every test program: GoogleTest's own, except that a
// run in which every selected test skipped itself exits with SkippedExitCode,
// which CTest reports as a skipped test. A failure anywhere, a suite set-up
// that failed among them (GoogleTest then marks that suite's tests skipped),
// still exits 1.
#include <gtest/gtest.h>

namespace {

constexpr int SkippedExitCode = 77;

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (result == 0 && !unit.Failed() && unit.skipped_test_count() > 0 &&
        unit.successful_test_count() == 0)
        return SkippedExitCode;
    return result;
}
