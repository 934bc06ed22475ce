/*
 * Loads a real shared library, calls a function found in it by name and frees it, then checks that
 * failures are reported as zero, null or false rather than by an exception.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rtl/DynLibs.h"

namespace {

// The C math library is on every system this builds on.
constexpr const char* MathLibrary = "libm.so.6";

TEST(DynLibs, LoadsFindsAndFrees) {
    HMODULE lib = LoadLibrary(MathLibrary);
    ASSERT_NE(lib, 0u);
    // GetProcAddress carries no type, so the cast must match the real signature of cos.
    auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(lib, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(lib, "no_such_entry_point"), nullptr);
    std::string file = GetModuleFileName(lib);
    EXPECT_NE(file.find("libm"), std::string::npos) << file;
    EXPECT_TRUE(FreeLibrary(lib));
}

TEST(DynLibs, FailuresGiveZero) {
    EXPECT_EQ(LoadLibrary("libquorvia-no-such-library.so"), 0u);
    EXPECT_EQ(SafeLoadLibrary("/nonexistent/dir/libx.so"), 0u);
    EXPECT_EQ(LoadLibrary(""), 0u);
    EXPECT_EQ(GetProcAddress(0, "cos"), nullptr);
    EXPECT_FALSE(FreeLibrary(0));
}

TEST(DynLibs, ModuleFileNameOfTheProgram) {
    std::string self = GetModuleFileName(0);
    // Handle 0 means the running program; its file name must contain test_rtl.
    EXPECT_NE(self.find("test_rtl"), std::string::npos) << self;
}

}  // namespace
