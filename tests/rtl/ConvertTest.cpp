/*
 * Pins down how integers, floats, currency and booleans turn into text and back, mostly by tables
 * of input and expected result. Calls without settings expect Brazilian text, with a decimal
 * comma, a point between thousands and R$, so they depend on the default format settings; Inv()
 * passes the invariant ones, with a decimal point. Refused text is checked through the raising
 * forms and, in places, through the Try and Def forms, which report the failure without an
 * exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/SysUtils.h"

namespace {

const TFormatSettings& Inv() { return TFormatSettings::Invariant(); }

TEST(IntToStr, FormatsSignedUnsignedAndHex) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-123), "-123");
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(UIntToStr(UINT64_MAX), "18446744073709551615");
    // The second argument is a least width: 255 is padded to 00FF, while six digits asked for as
    // two are not cut. A negative value shows its full 64-bit pattern, hence sixteen F for -1.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFFFFFFFFFF");
}

TEST(StrToInt, AcceptsDecimalHexAndBlanks) {
    struct Case {
        const char* Text;
        int32_t Value;
    };
    // Hex is read as a 32-bit pattern, so $FFFFFFFF gives -1, while decimal text must lie within
    // the signed range. A sign may stand before the $, and blanks, tabs and line ends around the
    // number are skipped.
    const Case cases[] = {
        {"0", 0},           {"123", 123},          {"-123", -123},       {"+7", 7},
        {"  42", 42},       {"42  ", 42},          {"\t42\r\n", 42},     {"$FF", 255},
        {"0x1f", 31},       {"0X1F", 31},          {"-$10", -16},        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},                {"$FFFFFFFF", -1},    {"007", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.Text), c.Value) << c.Text;
        int32_t v = 0;
        EXPECT_TRUE(TryStrToInt(c.Text, v)) << c.Text;
    }
}

TEST(StrToInt, BadTextRaisesConvertError) {
    // The decimal limits are each passed by one here, and $1FFFFFFFF needs 33 bits. A blank
    // between digits, a lone sign and a prefix without digits fail too.
    const char* bad[] = {"",       "   ",        "abc",         "12a",          "1 2",
                         "1.5",    "1,5",        "+",           "-",            "$",
                         "0x",     "2147483648", "-2147483649", "99999999999999999999",
                         "$1FFFFFFFF", "--1"};
    for (const char* text : bad) {
        EXPECT_THROW(StrToInt(text), EConvertError) << text;
        EXPECT_EQ(StrToIntDef(text, -5), -5) << text;
    }
    try {
        StrToInt("12a");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'12a' não é um valor inteiro válido");
    }
}

// What a person types: decimal only, so "$10" and "0x10" are refused as
// "abc" is, with StrToInt's message; decimal text reads as StrToInt reads it.
TEST(DecimalStrToInt, TakesDecimalTextOnly) {
    const char* decimal[] = {"0", "123", "-123", "+7", "  42", "\t42\r\n", "007", "2147483647", "-2147483648"};
    for (const char* text : decimal) {
        EXPECT_EQ(DecimalStrToInt(text), StrToInt(text)) << text;
        EXPECT_EQ(DecimalStrToInt64(text), StrToInt64(text)) << text;
    }
    EXPECT_EQ(DecimalStrToInt64(" -9223372036854775808 "), INT64_MIN);
    const char* bad[] = {"$10", "0x10", "0X1F", "-$10", "+0x1", "$FFFFFFFF", "0x", "$", "abc", "",
                         "1 2", "1.5", "2147483648", "--1", "10h"};
    for (const char* text : bad) {
        // The value set beforehand shows that a failed Try call leaves its output untouched.
        int32_t v = -5;
        EXPECT_FALSE(TryDecimalStrToInt(text, v)) << text;
        EXPECT_EQ(v, -5) << text;
        EXPECT_THROW(DecimalStrToInt(text), EConvertError) << text;
    }
    int64_t big = 0;
    // StrToInt64 reads this same text as -1; the decimal form refuses it for its prefix.
    EXPECT_FALSE(TryDecimalStrToInt64("$FFFFFFFFFFFFFFFF", big));
    EXPECT_FALSE(TryDecimalStrToInt64("9223372036854775808", big));
    try {
        DecimalStrToInt64("0x10");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'0x10' não é um valor inteiro válido");
    }
}

TEST(StrToInt64, FullRange) {
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", 9), 9);
    int64_t v = 0;
    EXPECT_TRUE(TryStrToInt64(" 5000000000 ", v));
    EXPECT_EQ(v, 5000000000LL);
}

TEST(Val, ReportsThePositionOfTheFirstBadCharacter) {
    struct Case {
        const char* Text;
        int64_t Value;
        int Code;
    };
    // Code is 0 when the whole text was read, otherwise the position of the offending character
    // counted from 1, with the value read up to there: "12x" gives 12 and 3. Leading blanks are
    // skipped, but a trailing one counts as bad, so "5 " gives 5 and 2. Empty text reports
    // position 1.
    const Case cases[] = {
        {"123", 123, 0}, {"12x", 12, 3}, {"", 0, 1}, {"  -5", -5, 0}, {"$1F", 31, 0}, {"5 ", 5, 2},
    };
    for (const auto& c : cases) {
        int code = -1;
        EXPECT_EQ(Val(c.Text, code), c.Value) << c.Text;
        EXPECT_EQ(code, c.Code) << c.Text;
    }
}

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
    struct Case {
        long double Value;
        const char* PtBr;
        const char* Invariant;
    };
    // Values are rounded to 15 significant digits before the form is chosen: 0.1 + 0.2 loses its
    // binary tail and prints 0,3, and 999999999999999.9 rounds up to 1E15. Plain notation runs
    // from 0.0001 to below 1E15; outside that an exponent is written, without a plus sign or
    // padding.
    const Case cases[] = {
        {0.1, "0,1", "0.1"},
        {0, "0", "0"},
        {-2.5, "-2,5", "-2.5"},
        {1.0 / 3.0, "0,333333333333333", "0.333333333333333"},
        {2.0 / 3.0, "0,666666666666667", "0.666666666666667"},
        {100, "100", "100"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e14, "100000000000000", "100000000000000"},
        {1e15, "1E15", "1E15"},
        {1e20, "1E20", "1E20"},
        {-1.5e20, "-1,5E20", "-1.5E20"},
        {0.0001, "0,0001", "0.0001"},
        {0.00012345, "0,00012345", "0.00012345"},
        {1e-5, "1E-5", "1E-5"},
        {1.25e-7, "1,25E-7", "1.25E-7"},
        {0.1 + 0.2, "0,3", "0.3"},
        {999999999999999.9, "1E15", "1E15"},
        {1.7976931348623157e308, "1,79769313486232E308", "1.79769313486232E308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStr(c.Value), c.PtBr) << c.Invariant;
        EXPECT_EQ(FloatToStr(c.Value, Inv()), c.Invariant);
    }
}

TEST(FloatToStr, NotANumberAndInfinity) {
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(FloatToStrF, Formats) {
    struct Case {
        std::string Result;
        const char* Expected;
    };
    // The third argument is the number of significant digits. The fourth counts decimals, but for
    // ffExponent and ffGeneral it is the least number of exponent digits, so 12345.678 ends in E4
    // with 0 and in E04 with 2. Halves round away from zero: 0.125 gives 0,13 and 2.5 gives 3,
    // both exact in binary. A value too large for the precision, such as 1e20 at 15 digits, falls
    // back to an exponent even under ffFixed.
    const Case cases[] = {
        {FloatToStrF(1234.5678, TFloatFormat::ffFixed, 15, 2), "1234,57"},
        {FloatToStrF(1234.5678, TFloatFormat::ffNumber, 15, 2), "1.234,57"},
        {FloatToStrF(-1234567.0, TFloatFormat::ffNumber, 15, 0), "-1.234.567"},
        {FloatToStrF(0.125, TFloatFormat::ffFixed, 15, 2), "0,13"},
        {FloatToStrF(2.5, TFloatFormat::ffFixed, 15, 0), "3"},
        {FloatToStrF(1e20, TFloatFormat::ffFixed, 15, 2), "1E20"},
        {FloatToStrF(1234.5678, TFloatFormat::ffExponent, 4, 2), "1,235E+03"},
        {FloatToStrF(0.0, TFloatFormat::ffExponent, 3, 0), "0,00E+0"},
        {FloatToStrF(1234.5678, TFloatFormat::ffGeneral, 4, 0), "1235"},
        {FloatToStrF(12345.678, TFloatFormat::ffGeneral, 4, 0), "1,235E4"},
        {FloatToStrF(12345.678, TFloatFormat::ffGeneral, 4, 2), "1,235E04"},
        {FloatToStrF(9.999, TFloatFormat::ffGeneral, 3, 0), "10"},
        {FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 2), "R$ 1.234,50"},
        {FloatToStrF(-0.5, TFloatFormat::ffCurrency, 15, 2), "-R$ 0,50"},
        {FloatToStrF(1234.5, TFloatFormat::ffFixed, 15, 1, Inv()), "1234.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Result, c.Expected);
}

TEST(CurrToStr, KeepsFourDecimals) {
    // Rounds to at most four decimals and drops trailing zeros, so 1.23456 becomes 1,2346 but 1.5
    // stays 1,5.
    EXPECT_EQ(CurrToStr(1.5), "1,5");
    EXPECT_EQ(CurrToStr(1.23456), "1,2346");
    EXPECT_EQ(CurrToStr(-100), "-100");
}

TEST(FormatFloat, Pictures) {
    struct Case {
        const char* Picture;
        double Value;
        const char* Expected;
    };
    // In a picture 0 forces a digit and # shows one only where needed, so 0.5 under "#.##" has no
    // leading zero. Sections split by semicolons serve positive, negative and zero values, and
    // 0.001 takes the zero section because it rounds to zero at two decimals. Likewise -0.4 under
    // "0" loses its minus sign. The percent sign is plain text and does not multiply by 100. An
    // empty picture gives the general format.
    const Case cases[] = {
        {"#,##0.00", 1234567.456, "1.234.567,46"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"0.00", 3.14159, "3,14"},
        {"0.##", 3.1, "3,1"},
        {"0.##", 3.0, "3"},
        {"#.##", 0.5, ",5"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"0", 1234.5, "1235"},
        {"0", -0.4, "0"},
        {"00.00%", 12.3456, "12,35%"},
        {"'R$' #,##0.00", 1500, "R$ 1.500,00"},
        {"\"Total: \"0", 42, "Total: 42"},
        {"0.00;(0.00)", -5.5, "(5,50)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00;(0.00);'zero'", 0.001, "zero"},
        {"0.0E+00", 12345, "1,2E+04"},
        {"0.00E-0", 0.00123, "1,23E-3"},
        {"", 1.5, "1,5"},
        {"#,##0", 999999, "999.999"},
        {"#,##0", 1000000, "1.000.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.Picture, c.Value), c.Expected) << c.Picture << " " << c.Value;
    // The picture is written with comma and point in the same roles under both settings; the
    // settings decide which characters are printed.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, Inv()), "1,234.50");
}

TEST(StrToFloat, ReadsWithTheSettingsSeparator) {
    struct Case {
        const char* Text;
        long double Value;
    };
    // These values are exact in binary, which lets the test compare them for equality. Digits may
    // be absent on one side of the separator, though not on both, as the lone comma below shows.
    const Case ptbr[] = {{"1,5", 1.5L}, {"-0,25", -0.25L}, {" 3 ", 3}, {"1E3", 1000}, {"2,5e-1", 0.25L},
                         {",5", 0.5L},  {"5,", 5},          {"+1", 1}};
    for (const auto& c : ptbr) EXPECT_EQ(StrToFloat(c.Text), c.Value) << c.Text;
    EXPECT_EQ(StrToFloat("1.5", Inv()), 1.5L);
    // Thousands separators are not accepted when reading, so "1.000,5" fails although FormatFloat
    // can write such text. The last entry fails for its size, not its form.
    const char* bad[] = {"", "abc", "1.5", "1,5,5", "1e", ",", "1 000", "1.000,5", "--1", "1e999999"};
    for (const char* text : bad) EXPECT_THROW(StrToFloat(text), EConvertError) << text;
    EXPECT_THROW(StrToFloat("1,5", Inv()), EConvertError);
    EXPECT_EQ(StrToFloatDef("x", 7), 7);
    try {
        StrToFloat("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' não é um valor de ponto flutuante válido");
    }
}

TEST(StrToFloat, RoundTripsFloatToStr) {
    for (double v : {0.1, 123.456, -9.87654321e-7, 6.02214076e23, 1.0 / 7.0}) {
        double back = 0;
        // The reader must get the same settings that FloatToStr used by default, or the decimal
        // comma would be refused. ASSERT ends the test there rather than compare a value that was
        // not read.
        ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back, FormatSettings()));
        // Fifteen digits do not carry every bit of a double, so the tolerance is relative to the
        // size of v; fabs keeps it positive for the negative case.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    }
}

TEST(Booleans, ConvertBothWays) {
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false), "0");
    EXPECT_EQ(BoolToStr(true, true), "True");
    EXPECT_TRUE(StrToBool("true"));
    EXPECT_FALSE(StrToBool("FALSE"));
    // Any of the nonzero numbers tried here counts as true, not just the -1 that BoolToStr writes.
    // Words are matched without regard to case, but the Portuguese "sim" is refused and yields the
    // default in the Def form.
    EXPECT_TRUE(StrToBool("-1"));
    EXPECT_TRUE(StrToBool("2"));
    EXPECT_FALSE(StrToBool("0"));
    EXPECT_THROW(StrToBool("sim"), EConvertError);
    EXPECT_TRUE(StrToBoolDef("sim", true));
}

}  // namespace
