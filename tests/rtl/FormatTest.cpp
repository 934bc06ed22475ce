/*
 * Checks Format, which fills the directives of a picture from typed arguments, by comparing
 * finished texts, refusals and the error message. Default settings write a decimal comma, points
 * between thousands and R$; the invariant ones use a decimal point. Arguments are matched strictly
 * by type, and a mismatch raises EConvertError. Requests for enormous widths run in a child
 * process, so that a failure there cannot exhaust the memory of the test program.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rtl/SysUtils.h"
#include "support/ChildProcess.h"

namespace {

// Result is filled while the table is built, so each Format call has finished before the loop
// compares anything.
struct FormatCase {
    const char* Name;
    std::string Result;
    const char* Expected;
};

TEST(Format, Directives) {
    // Precision means something different for each type: it cuts text, pads integers with zeros,
    // sets the decimals of %f and counts the significant digits of %e, so %.3e of -12345 is
    // -1,23E+004. Halves round away from zero, 0.25 to 0,3 and 2.5 to 3, but -1.005 gives -1,00
    // because the nearest double lies just short of the half. After an explicit index the count
    // goes on from there: in "%1:s %s %0:s" the middle directive takes argument 2. A star takes
    // its number from the arguments, ahead of the value it applies to.
    const FormatCase cases[] = {
        {"plain text", Format("sem argumentos"), "sem argumentos"},
        {"percent", Format("100%%"), "100%"},
        {"%s", Format("[%s]", "abc"), "[abc]"},
        {"%s std::string", Format("%s-%s", std::string("a"), std::string_view("b")), "a-b"},
        {"%s precision cuts", Format("%.2s", "abcdef"), "ab"},
        {"%s width", Format("[%5s]", "ab"), "[   ab]"},
        {"%s left", Format("[%-5s]", "ab"), "[ab   ]"},
        {"%s wider text", Format("[%2s]", "abcd"), "[abcd]"},
        {"%d", Format("%d", 42), "42"},
        {"%d negative", Format("%d", -42), "-42"},
        {"%d int64", Format("%d", int64_t(-9223372036854775807LL - 1)), "-9223372036854775808"},
        {"%d uint64", Format("%d", uint64_t(18446744073709551615ULL)), "18446744073709551615"},
        {"%d precision pads", Format("%.4d", 7), "0007"},
        {"%d precision negative", Format("%.4d", -7), "-0007"},
        {"%0.2d", Format("%0.2d/%0.2d", 5, 12), "05/12"},
        {"%d width", Format("[%4d]", 7), "[   7]"},
        {"%d left", Format("[%-4d]", 7), "[7   ]"},
        {"%u", Format("%u", 42u), "42"},
        {"%x", Format("%x", 255), "FF"},
        {"%x precision", Format("%.4x", 255), "00FF"},
        {"%x negative int", Format("%x", -1), "FFFFFFFF"},
        {"%f default 2", Format("%f", 3.14159), "3,14"},
        {"%f precision", Format("%.3f", 2.0), "2,000"},
        {"%f rounds", Format("%.1f", 0.25), "0,3"},
        {"%f negative", Format("%.2f", -1.005), "-1,00"},
        {"%.0f", Format("%.0f", 2.5), "3"},
        {"%f tiny negative shows no minus", Format("%.2f", -0.001), "0,00"},
        {"%e", Format("%e", 1.0), "1,00000000000000E+000"},
        {"%e precision", Format("%.3e", -12345.0), "-1,23E+004"},
        {"%e small", Format("%.2e", 0.00123), "1,2E-003"},
        {"%g", Format("%g", 0.5), "0,5"},
        {"%g large", Format("%g", 1e20), "1E020"},
        {"%g precision", Format("%.3g", 3.14159), "3,14"},
        {"%n", Format("%n", 1234567.891), "1.234.567,89"},
        {"%n precision 0", Format("%.0n", 999.6), "1.000"},
        {"%n small", Format("%n", 12.5), "12,50"},
        {"%m", Format("%m", 1234.5), "R$ 1.234,50"},
        {"%m negative", Format("%m", -1234.5), "-R$ 1.234,50"},
        {"%p", Format("%p", static_cast<const void*>(nullptr)), "0000000000000000"},
        {"upper-case type", Format("%D %S", 1, "x"), "1 x"},
        {"index", Format("%1:s %0:s", "a", "b"), "b a"},
        {"index continues", Format("%1:s %s %0:s", "a", "b", "c"), "b c a"},
        {"star width", Format("[%*d]", 5, 42), "[   42]"},
        {"star precision", Format("[%.*f]", 1, 2.25), "[2,3]"},
        {"star width and precision", Format("[%*.*f]", 6, 1, 2.0), "[   2,0]"},
        {"width and precision", Format("[%8.3f]", 3.14159), "[   3,142]"},
        {"char argument", Format("%s", 'x'), "x"},
        {"bool as integer", Format("%d", true), "1"},
        {"utf-8 text", Format("Não há '%s'", "ação"), "Não há 'ação'"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Result, c.Expected) << c.Name;
}

TEST(Format, PointerIsHexAddress) {
    int x = 0;
    std::string s = Format("%p", static_cast<const void*>(&x));
    // Two digits for each byte of a pointer, with leading zeros kept, so the width does not depend
    // on the address.
    EXPECT_EQ(s.size(), sizeof(void*) * 2);
    // Reading the text back as base 16 must give the address itself.
    EXPECT_EQ(std::stoull(s, nullptr, 16), reinterpret_cast<uintptr_t>(&x));
}

TEST(Format, InvariantSettingsUsePoint) {
    EXPECT_EQ(FormatV("%.2f %n", {1.5, 1234.5}, TFormatSettings::Invariant()), "1.50 1,234.50");
}

TEST(Format, ErrorsRaiseConvertError) {
    // Call is stored and not run at once, so that the exception is raised inside EXPECT_THROW and
    // not while the table is built.
    struct Bad {
        const char* Name;
        std::function<void()> Call;
    };
    // No argument is converted to suit its directive: %f refuses the integer 1 and %s does too.
    // Too few arguments, an index past the last one and a directive the text ends in are errors as
    // well.
    const Bad cases[] = {
        {"%d with text", [] { Format("%d", "x"); }},
        {"%s with integer", [] { Format("%s", 1); }},
        {"%f with integer", [] { Format("%f", 1); }},
        {"%x with float", [] { Format("%x", 1.5); }},
        {"%p with integer", [] { Format("%p", 1); }},
        {"missing argument", [] { Format("%s %s", "a"); }},
        {"index past the arguments", [] { Format("%3:s", "a"); }},
        {"unknown type", [] { Format("%k", 1); }},
        {"dangling percent", [] { Format("abc%", 1); }},
        {"unfinished directive", [] { Format("%5", 1); }},
        {"star with text", [] { Format("%*d", "x", 1); }},
    };
    for (const auto& c : cases) EXPECT_THROW(c.Call(), EConvertError) << c.Name;
}

// A width or precision taken from the arguments is held to the million
// characters a written one may ask for; beyond it the directive is refused,
// where it made a text of gigabytes (or negated the lowest integer). In a
// child with little memory to spare.
TEST(Format, StarWidthAndPrecisionAreBounded) {
    struct Bad {
        const char* Name;
        std::function<std::string()> Call;
    };
    // 4294967295 would become -1 if it were narrowed to a signed 32-bit integer, and would then
    // pass as a small width; it has to be judged by its full value.
    const Bad cases[] = {
        {"written width", [] { return Format("%2000000d", 1); }},
        {"star width", [] { return Format("%*d", 2000000000, 1); }},
        {"star precision", [] { return Format("%.*d", 2000000000, 1); }},
        {"star width of the lowest integer", [] { return Format("%*d", -2147483647LL - 1, 1); }},
        {"unsigned star width", [] { return Format("%*s", 4294967295U, "a"); }},
        {"negative star width", [] { return Format("%*d", -2000000000, 1); }},
    };
    for (const auto& c : cases) {
        // The child ends with 0 when EConvertError was raised and with 1 when a text was made. Its
        // memory is held to 256 MB, far below the 2000000000 characters that some rows ask for.
        const int code = childprocess::Run(
            [&] {
                try {
                    c.Call();
                } catch (const EConvertError&) {
                    return 0;
                }
                return 1;
            },
            60, size_t{256} << 20);
        EXPECT_EQ(code, 0) << c.Name;
    }
    // 1 << 20 is 1048576, the largest width accepted, so the bound itself is still allowed.
    EXPECT_EQ(Format("%*d", 1 << 20, 7).size(), size_t{1} << 20);
    // A negative star width is bounded by its size without the sign; the one extra character is
    // the bar after the padded number.
    EXPECT_EQ(Format("%*d|", -(1 << 20), 7).size(), (size_t{1} << 20) + 1);
}

TEST(Format, ErrorMessageNamesTheFormat) {
    try {
        Format("[%d]", "x");
        // Reached when Format does not raise; without it the test would pass with nothing checked.
        FAIL();
    } catch (const EConvertError& e) {
        // The message quotes the whole picture, not the argument that did not fit.
        EXPECT_EQ(e.Message(), "Formato '[%d]' inválido ou incompatível com o argumento");
        EXPECT_EQ(e.ClassName(), "EConvertError");
    }
}

TEST(Format, CreateFmtBuildsTheMessage) {
    // CreateFmt returns the exception as a value and does not throw it, so the text can be read
    // directly.
    Exception e = Exception::CreateFmt("valor %d de %s", 3, "x");
    EXPECT_STREQ(e.what(), "valor 3 de x");
}

}  // namespace
