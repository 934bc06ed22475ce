// The in-place readers of plain cell texts give exactly what the general
// conversions give, and leave every other text to them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbc/DsSysUtils.h"
#include "dbc/drivers/DsCellText.h"

namespace {

using namespace DsCellText;

// Same bits (so -0 and 0 differ, and NaN never appears here).
bool SameBits(long double A, long double B) { return std::memcmp(&A, &B, 10) == 0; }

// Each text is read by the plain reader where it takes it and compared with
// the general conversion; Taken lists the ones it must take.
struct TCase {
    const char* Text;
    bool Taken;
};

// A null cell's empty text is read as 0 without the general conversions:
// each of them reads it so.
TEST(DsCellText, EmptyTextIsZeroForTheGeneralConversions) {
    EXPECT_EQ(StrToIntDef("", 0), 0);
    EXPECT_EQ(StrToInt64Def("", 0), 0);
    EXPECT_TRUE(SameBits(SqlStrToFloatDef("", 0), 0.0L));
    EXPECT_EQ(TimestampStrToDateTime(""), 0.0);
    EXPECT_FALSE(std::signbit(TimestampStrToDateTime("")));
}

TEST(DsCellText, IntegersAsStrToIntDef) {
    const std::vector<TCase> cases = {
        {"0", true},           {"-0", true},          {"7", true},
        {"-2147483648", true}, {"2147483647", true},  {"2147483648", true},
        {"-2147483649", true}, {"123456789012345678", true}, {"-999999999999999999", true},
        {"1234567890123456789", false}, {"", false},  {"-", false},
        {"+5", false},         {" 5", false},         {"5 ", false},
        {"0x1F", false},       {"$1F", false},        {"1.0", false},
        {"12a", false},        {"--1", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const size_t length = std::strlen(c.Text);
        int32_t small = -1;
        EXPECT_EQ(ReadPlainInt32(c.Text, length, small), c.Taken);
        if (c.Taken) {
            EXPECT_EQ(small, StrToIntDef(c.Text, 0));
        }
        int64_t big = -1;
        EXPECT_EQ(ReadPlainInteger(c.Text, length, big), c.Taken);
        if (c.Taken) {
            EXPECT_EQ(big, StrToInt64Def(c.Text, 0));
        }
    }
}

TEST(DsCellText, DecimalsBitForBitAsSqlStrToFloatDef) {
    const std::vector<TCase> cases = {
        {"0", true},
        {"-0", true},
        {"123.45", true},
        {"-123.45", true},
        {".5", true},
        {"5.", true},
        {"0.142857142857143", true},
        {"0.14285714285714285", true},
        {"14285.714285714286", true},
        {"1234567890123456789", true},
        {"123456789.0123456789", true},
        {"0.000000000000000001", true},
        {"0.0000000000000000001", false},
        {"12345678901234567890", false},
        {"0.12345678901234567890", false},
        {"1e5", false},
        {"1.2.3", false},
        {"", false},
        {".", false},
        {"-", false},
        {"$12.50", false},
        {"1-2", false},
        {"12345678a", false},
        {"NaN", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        long double value = -1;
        EXPECT_EQ(ReadPlainDecimal(c.Text, std::strlen(c.Text), value), c.Taken);
        if (c.Taken) {
            EXPECT_TRUE(SameBits(value, SqlStrToFloatDef(c.Text, 0)));
        }
    }
    // Random digit strings of every length and point position, the doubles'
    // shortest texts among them.
    std::mt19937_64 random(41);
    for (int n = 0; n < 20000; ++n) {
        const int length = 1 + static_cast<int>(random() % 19);
        std::string text = random() % 2 ? "-" : "";
        for (int i = 0; i < length; ++i) text += static_cast<char>('0' + random() % 10);
        const size_t point = random() % (text.size() + 2);
        if (point <= text.size() && (point > 0 || text[0] != '-')) text.insert(point, ".");
        SCOPED_TRACE(text);
        long double value = -1;
        ASSERT_TRUE(ReadPlainDecimal(text.data(), text.size(), value));
        ASSERT_TRUE(SameBits(value, SqlStrToFloatDef(text, 0)));
        ASSERT_EQ(static_cast<double>(value), static_cast<double>(SqlStrToFloatDef(text, 0)));
    }
}

TEST(DsCellText, DatesAsAnsiSqlDateToDateTime) {
    const std::vector<TCase> cases = {
        {"2000-01-01", true},          {"2024-02-29", true},          {"2023-02-29", true},
        {"0000-01-01", true},          {"9999-12-31", true},          {"2001-13-01", true},
        {"2001-01-01 00:00:00", true}, {"2001-01-01 23:59:59", true}, {"1899-12-29 06:00:00", true},
        {"0001-01-01 12:30:00", true}, {"2001-01-01 24:00:00", true}, {"2001-01-01 12:60:00", true},
        {"2001-01-01T12:00:00", false}, {"2001-01-01 12:00:00.5", false}, {"2001-1-01", false},
        {"20010101", false},           {"2001-01-0a", false},         {"12:00:00", false},
        {"", false},                   {"2001-01-01 1a:00:00", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TDateTime value = -1;
        EXPECT_EQ(ReadPlainDateTime(c.Text, std::strlen(c.Text), value), c.Taken);
        if (c.Taken) {
            EXPECT_EQ(value, AnsiSqlDateToDateTime(c.Text));
        }
    }
    // Random moments, some with one character spoilt: taken exactly when
    // every field is digits and every separator in place.
    std::mt19937_64 random(41);
    const std::string shape = "0000-00-00 00:00:00";
    for (int n = 0; n < 20000; ++n) {
        std::string text = shape.substr(0, random() % 2 ? 19 : 10);
        for (char& c : text)
            if (c == '0') c = static_cast<char>('0' + random() % 10);
        if (random() % 4 == 0) text[random() % text.size()] = static_cast<char>(' ' + random() % 95);
        bool plain = true;
        for (size_t i = 0; i < text.size(); ++i)
            plain = plain && (shape[i] == '0' ? text[i] >= '0' && text[i] <= '9' : text[i] == shape[i]);
        SCOPED_TRACE(text);
        TDateTime value = -1;
        ASSERT_EQ(ReadPlainDateTime(text.data(), text.size(), value), plain);
        if (plain) {
            ASSERT_EQ(value, AnsiSqlDateToDateTime(text));
        }
    }
}

}  // namespace
