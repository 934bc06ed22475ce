#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "rtl/DateUtils.h"

namespace {

std::vector<std::string> Lines(const TStrings& list) {
    return list.ToVector();
}

TEST(DsSysUtils, DelimitersAndAffixes) {
    EXPECT_EQ(FindFirstDelimiter(";,", "a,b;c"), 2);
    EXPECT_EQ(FindLastDelimiter(";,", "a,b;c"), 4);
    EXPECT_EQ(FindFirstDelimiter(";", "abc"), 0);
    EXPECT_EQ(FindLastDelimiter(";", ""), 0);

    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_TRUE(StartsWith("abc", "ab"));
    EXPECT_FALSE(StartsWith("a", "ab"));
    EXPECT_FALSE(EndsWith("abc", ""));
    EXPECT_TRUE(EndsWith("abc", "bc"));
    EXPECT_FALSE(EndsWith("c", "bc"));

    EXPECT_TRUE(MemEqual("abcx", "abcy", 3));
    EXPECT_FALSE(MemEqual("abcx", "abcy", 4));
    EXPECT_EQ(BufferToStr(nullptr, 5), "");
    EXPECT_EQ(BufferToStr("a\0b", 3), std::string("a\0b", 3));
}

TEST(DsSysUtils, SqlFloatsUseThePointWhateverTheProcessSettings) {
    // The process settings are pt-BR (decimal ","); they must stay untouched.
    const char before = FormatSettings().DecimalSeparator;
    EXPECT_DOUBLE_EQ(static_cast<double>(SqlStrToFloatDef("$12.5", -1)), 12.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(SqlStrToFloatDef("12,5", -1)), -1);
    EXPECT_DOUBLE_EQ(static_cast<double>(SqlStrToFloatDef("abc", 7)), 7);
    EXPECT_DOUBLE_EQ(static_cast<double>(SqlStrToFloat("-0.25")), -0.25);
    EXPECT_THROW(SqlStrToFloat("x1"), EConvertError);
    EXPECT_EQ(FloatToSqlStr(1.5L), "1.5");
    EXPECT_EQ(FloatToSqlStr(-1234.125L), "-1234.125");
    EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloatDefault("2,5", 0)), 2.5);
    EXPECT_EQ(FormatSettings().DecimalSeparator, before);
}

// Plain decimals take a short road; every one must read as the general
// reading reads it, to the last bit of the extended type.
TEST(DsSysUtils, SqlFloatsOfPlainDecimalsReadAsTheGeneralReading) {
    std::vector<std::string> texts{"0", "-0", "5.", "-.5", "0.1", "12.34", "9999999999999999999",
                                   "0.0000000000000000001", "1234567890.123456789", "-2.675",
                                   "123456789012345678.9", "18446744073709551615", "00000000000000000000001"};
    uint64_t seed = 88172645463325252u;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int n = 0; n < 20000; ++n) {
        const int digits = 1 + static_cast<int>(next() % 21);
        std::string text = next() % 2 ? "-" : "";
        const int point = static_cast<int>(next() % static_cast<uint64_t>(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + next() % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        long double general = 0;
        ASSERT_TRUE(TryStrToFloat(text, general, TFormatSettings::Invariant())) << text;
        const long double read = SqlStrToFloatDef(text, -1);
        EXPECT_EQ(std::memcmp(&read, &general, 10), 0) << text;
    }
}

// The shortest text that reads back as the double: what the standard
// library's shortest form writes, fixed where it is short.
std::string ShortestDoubleText(double Value) {
    char text[128];
    const double magnitude = std::fabs(Value);
    const std::chars_format format =
        magnitude == 0 || (static_cast<long double>(magnitude) >= 1e-4L && magnitude < 1e21)
            ? std::chars_format::fixed
            : std::chars_format::general;
    return std::string(text, std::to_chars(text, text + sizeof text, Value, format).ptr);
}

TEST(DsSysUtils, ExactSqlTextOfADoubleIsItsShortestText) {
    std::vector<double> values = {0.0,        -0.0,       1e-3,          0.001,     0.0015,   0.1,
                                  0.2,        0.1 + 0.2,  0.3,           1.0 / 3,   2.5,      -2.5,
                                  123.45,     -123.45,    999.99,        1000.01,   1e10,     0x1p40,
                                  0x1p40 - 1, 0x1p40 + 1, 1099511627.775, 1e21,      1e-4,     9.9999e-4,
                                  5e-324,     1.7976931348623157e308, 9007199254740993.0, 4.35, 0.07};
    std::mt19937_64 random(51);
    for (int i = 0; i < 20000; ++i) {
        // Amounts of up to six decimals, and any double at all.
        const int64_t units = static_cast<int64_t>(random() % 2000000000000) - 1000000000000;
        values.push_back(static_cast<double>(units) / std::pow(10.0, static_cast<double>(random() % 7)));
        double any;
        const uint64_t bits = random();
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) values.push_back(any);
    }
    for (const double value : values) {
        char text[ExactDoubleRoom];
        const std::string shortest = ShortestDoubleText(value);
        ASSERT_EQ(std::string(text, FiniteDoubleToExactSqlChars(value, text)), shortest) << shortest;
        ASSERT_EQ(FloatToExactSqlStr(value), shortest);
        // Its digits where the value has few, as the decimal of the text.
        uint64_t scaled = 0;
        int decimals = 0;
        if (!ShortDoubleDigits(value, scaled, decimals)) continue;
        TDsDecimal decimal;
        ASSERT_TRUE(TryTextToDecimal(shortest, decimal)) << shortest;
        const __int128 magnitude = static_cast<__int128>(scaled);
        EXPECT_TRUE(decimal.Unscaled == (value < 0 ? -magnitude : magnitude) && decimal.Scale == decimals)
            << shortest;
    }
}

TEST(DsSysUtils, DigitsTriedAtAScaleAreTheShortestDigits) {
    std::vector<double> values = {0.0,   -0.0,   1e-3,    9.9999e-4, 0.001,  0.1,    0.1 + 0.2, 1.0 / 3,
                                  2.5,   -2.5,   123.4,   123.45,    123.40, 100.0,  -999.99,   1000.01,
                                  1e10,  0x1p40, 0x1p40 - 1, 0x1p40 + 1, 1099511627.775, 109951162.7775,
                                  5e-324, 1e300, 4.35,    0.07,      1e15,   1e-15};
    std::mt19937_64 random(65);
    for (int i = 0; i < 20000; ++i) {
        // An amount of up to eight decimals below 2^40 once scaled has its
        // digits found.
        const int64_t units = static_cast<int64_t>(random() % 2000000000000) - 1000000000000;
        const double amount = static_cast<double>(units) / std::pow(10.0, static_cast<double>(random() % 9));
        uint64_t scaled = 0;
        int decimals = 0;
        if (std::fabs(amount) >= 1e-3) {
            ASSERT_TRUE(ShortDoubleDigits(amount, scaled, decimals)) << amount;
        }
        values.push_back(amount);
        double any;
        const uint64_t bits = random();
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    values.push_back(std::numeric_limits<double>::infinity());
    values.push_back(std::numeric_limits<double>::quiet_NaN());
    for (const double value : values)
        for (const int scale : {-1, 0, 1, 2, 4, 6, 10, 15, 16}) {
            uint64_t shortScaled = 0, scaled = 0;
            int shortDecimals = -1, decimals = -1;
            const bool found = ShortDoubleDigits(value, shortScaled, shortDecimals);
            ASSERT_EQ(ScaledDoubleDigits(value, scale, scaled, decimals), found) << value << " " << scale;
            if (found) {
                ASSERT_TRUE(scaled == shortScaled && decimals == shortDecimals)
                    << value << " at " << scale << ": " << scaled << "e-" << decimals;
            }
            // The try at the scale alone: the same digits with the zeros up
            // to the scale, which divide back to the value exactly.
            if (uint64_t atScale = 0; DigitsAtScale(value, scale, atScale)) {
                ASSERT_TRUE(found) << value << " at " << scale;
                uint64_t padded = shortScaled;
                for (int i = shortDecimals; i < scale; ++i) padded *= 10;
                ASSERT_EQ(atScale, padded) << value << " at " << scale;
                ASSERT_EQ(static_cast<double>(atScale) / std::pow(10.0, scale), std::fabs(value)) << value;
            }
        }
}

TEST(DsSysUtils, TextToBoolean) {
    for (const char* text : {"yes", "Y", "t", "TRUE", "-1", "12"})
        EXPECT_TRUE(TextToBoolean(text)) << text;
    for (const char* text : {"no", "", "0", "false", "abc", "yess"})
        EXPECT_FALSE(TextToBoolean(text)) << text;
    EXPECT_EQ(BooleanToText(true), "True");
    EXPECT_EQ(BooleanToText(false), "False");
    EXPECT_EQ(BoolToString(1), "True");
    EXPECT_EQ(BoolToString(2), "False");
}

TEST(DsSysUtils, IsIpAddress) {
    EXPECT_TRUE(IsIpAddress("10.0.0.1"));
    EXPECT_TRUE(IsIpAddress("255.255.255.255"));
    for (const char* text : {"10.0.0.256", "10.0.0", "1.2.3.4.5", "1234.1.1.1", "a.b.c.d",
                             "1..2.3", ""})
        EXPECT_FALSE(IsIpAddress(text)) << text;
}

TEST(DsSysUtils, SplitAndJoin) {
    auto pieces = SplitString("a;;b;", ";");
    EXPECT_EQ(Lines(*pieces), (std::vector<std::string>{"a", "b"}));

    TStringList list;
    list.Add("old");
    SplitStringInto(list, " x,y ;z", ",;");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{" x", "y ", "z"}));

    SplitStringBySubstringInto(list, "a||b", "||");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b"}));
    SplitStringBySubstringInto(list, "a||", "||");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a"}));
    SplitStringBySubstringInto(list, "||a||||b", "||");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"", "a", "", "b"}));
    AppendSplitStringBySubstring(list, "c", "");
    EXPECT_EQ(list.GetCount(), 5);

    TStringList joined{"a", "", "b"};
    EXPECT_EQ(JoinStrings(joined, ", "), "a, , b");
    EXPECT_EQ(JoinStrings(TStringList(), ", "), "");
}

TEST(DsSysUtils, BytesAndVariants) {
    const TByteDynArray bytes{0, 'a', 255};
    EXPECT_EQ(StrToBytes(BytesToStr(bytes)), bytes);

    const Variant array = BytesToVariant(bytes);
    EXPECT_EQ(array.ArrayLowBound(), 0);
    EXPECT_EQ(array.ArrayHighBound(), 2);
    EXPECT_EQ(VariantToBytes(array), bytes);
    try {
        VariantToBytes(Variant(5));
        FAIL() << "an integer is not a byte array";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SInvalidVarByteArray);
    }

    EXPECT_EQ(VarToWideString(Variant::Null()), u"");
    EXPECT_EQ(VarToWideStringDef(Variant::Null(), u"-"), u"-");
    EXPECT_EQ(VarToWideString(Variant("ab")), u"ab");
    EXPECT_TRUE(IsStringVariant(Variant("ab")));
    EXPECT_TRUE(IsStringVariant(Variant(std::u16string(u"ab"))));
    EXPECT_FALSE(IsStringVariant(Variant(1)));
}

TEST(DsSysUtils, DequoteString) {
    EXPECT_EQ(DequoteString("'it''s'", '\''), "it's");
    EXPECT_EQ(DequoteString("abc", '\''), "abc");
    EXPECT_EQ(DequoteString("''", '\''), "''");
}

TEST(DsSysUtils, AnsiSqlDates) {
    EXPECT_EQ(AnsiSqlDateToDateTime("0000-00-00"), 0);
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("2008-09-01"), EncodeDate(2008, 9, 1));
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("2008-09-01 12:30:15"),
                     EncodeDate(2008, 9, 1) + EncodeTime(12, 30, 15, 0));
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("2008-02-30 10:00:00"), EncodeTime(10, 0, 0, 0));
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("2008-09-01 24:00:00"), EncodeDate(2008, 9, 1));
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("2008-09-01 12:30:15.25"),
                     EncodeDate(2008, 9, 1) + EncodeTime(12, 30, 15, 250));
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("06:00:00"), 0.25);
    // Without seconds: the hour and minute, alone or after a date.
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("18:00"), 0.75);
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("2020-01-01 12:30"), EncodeDateTime(2020, 1, 1, 12, 30, 0, 0));
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("1899-12-29 06:00"), -1.25);
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("2020-01-01 24:00"), EncodeDate(2020, 1, 1));
    // Before 1899-12-30 the time of day is kept as the fraction.
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("1899-12-29 06:00:00"), -1.25);
    EXPECT_EQ(AnsiSqlDateToDateTime("garbage"), 0);
    // Near misses of the server's forms take the general reading.
    EXPECT_EQ(AnsiSqlDateToDateTime("2008-0x-01"), 0);
    EXPECT_EQ(AnsiSqlDateToDateTime("\xff\xff\xff\xff-\xff\xff-\xff\xff"), 0);
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("2008-09-01T12:30:15"),
                     EncodeDate(2008, 9, 1) + EncodeTime(12, 30, 15, 0));
    // A character just past '9' is no digit either (":" would make day 30,
    // minute 60).
    EXPECT_EQ(AnsiSqlDateToDateTime("2008-01-2:"), 0);
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("2008-01-20 10:5::00"),
                     EncodeDate(2008, 1, 20) + EncodeTime(10, 0, 0, 0));
    EXPECT_DOUBLE_EQ(AnsiSqlDateToDateTime("9999-12-31 23:59:59"),
                     EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0));

    EXPECT_EQ(DateTimeToAnsiSqlDate(EncodeDate(2008, 9, 1) + EncodeTime(7, 5, 3, 0)),
              "2008-09-01 07:05:03");
}

// A reader that keeps the month and the date it read last answers every
// date, one of a month or a day read before or not, valid or not, as a
// reader without them.
TEST(DsSysUtils, DatesReadThroughAMonthMemoReadAsWithout) {
    const char* texts[] = {
        "2000-02-28", "2000-02-29", "2000-02-30", "2000-02-01 12:00:00", "1900-02-28",
        "1900-02-29", "2001-02-29", "2001-02-01", "2001-02-29", "2001-02-28 23:59:59",
        "2001-02-00", "2001-13-01", "2001-00-10", "0000-00-00", "0000-00-00 00:00:00",
        "0001-01-01", "0001-01-31", "0001-01-32", "9999-12-01", "9999-12-31 23:59:59",
        "1899-12-30 12:00:00", "1899-12-29 06:00:00", "1899-12-01 06:00:00", "2004-12-31",
        "2004-12-32", "2004-12-3x",
        // Days repeated, with and without a time, the time well formed or not.
        "2004-12-31 10:00:00", "2004-12-31 24:00:00", "2004-12-31 1x:00:00", "2004-12-31x00:00:00",
        "2004-12-31", "2001-02-29", "2001-02-29 10:00:00", "1899-12-29 06:00:00",
        "1899-12-29 18:30:00", "1899-12-30", "1899-12-30 06:00:00", "0000-00-00 10:00:00",
        // Other days of the month read last: valid, beyond it, zero, no digits.
        "2000-02-01", "2000-02-15", "2000-02-29 23:00:00", "2000-02-30", "2000-02-00", "2000-02-0x",
        "2000-02-x1", "2000-02-1 ", "2000-02-31 10:00:00", "2000-02-10 1x:00:00", "1899-12-31",
        "1899-12-30", "1899-12-01", "2001-02-28", "2001-02-29", "2001-02-27 00:00:01"};
    TDsMonthMemo memo;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TDateTime withMemo = -1, without = -1;
        EXPECT_EQ(TryReadPlainSqlDateTime(text, withMemo, &memo),
                  TryReadPlainSqlDateTime(text, without));
        EXPECT_EQ(withMemo, without);
    }
}

// Every time of day in the servers' form reads as its date plus (before
// 1899-12-30: minus) the time TryEncodeTime gives, to the last bit; an hour,
// minute or second out of range leaves the date alone (or, read whole, is
// no moment).
TEST(DsSysUtils, PlainDateTimesReadTheTimeOfDayAsEncodeTimeGivesIt) {
    for (const char* day : {"2008-09-01", "1899-12-29", "1899-12-30"}) {
        TDateTime date = -1;
        ASSERT_TRUE(TryReadPlainSqlDateTime(day, date));
        for (int hour = 0; hour <= 24; ++hour)
            for (int minute = 0; minute <= 60; ++minute)
                for (int second = 0; second <= 60; ++second) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%s %02d:%02d:%02d", day, hour, minute, second);
                    TDateTime time = 0, expected = date, read = -1, whole = -1;
                    const bool inRange = TryEncodeTime(hour, minute, second, 0, time);
                    if (inRange) expected = date >= 0 ? date + time : date - time;
                    ASSERT_TRUE(TryReadPlainSqlDateTime(text, read)) << text;
                    ASSERT_EQ(read, expected) << text;
                    // Read whole, a time out of range is no moment at all.
                    ASSERT_EQ(TryReadPlainSqlDateTime<true>(text, whole), inRange) << text;
                    if (inRange) ASSERT_EQ(whole, expected) << text;
                }
    }
}

TEST(DsSysUtils, CompactTimestamps) {
    EXPECT_DOUBLE_EQ(TimestampStrToDateTime("20080901123000"),
                     EncodeDate(2008, 9, 1) + EncodeTime(12, 30, 0, 0));
    EXPECT_DOUBLE_EQ(TimestampStrToDateTime("20080901"), EncodeDate(2008, 9, 1));
    EXPECT_DOUBLE_EQ(TimestampStrToDateTime("080901"), EncodeDate(8, 9, 1));
    EXPECT_DOUBLE_EQ(TimestampStrToDateTime("080901123000"),
                     EncodeDate(8, 9, 1) - EncodeTime(12, 30, 0, 0));
    EXPECT_EQ(TimestampStrToDateTime(""), 0);
}

TEST(DsSysUtils, CStringsRoundTrip) {
    const std::string text("a\0b'c\"d\\e", 9);
    const std::string encoded = EncodeCString(text);
    EXPECT_EQ(encoded, "a\\000b\\'c\\\"d\\\\e");
    EXPECT_EQ(DecodeCString(encoded), text);

    EXPECT_EQ(DecodeCString("x\\101\\n\\r\\t\\q"), "xA\n\r\tq");
    EXPECT_EQ(DecodeCString("\\777"), std::string(1, static_cast<char>(0777 & 0xFF)));
    // Escapes cut short by the end of the text read only what is there.
    EXPECT_EQ(DecodeCString("a\\1"), std::string("a\x01", 2));
    EXPECT_EQ(DecodeCString("a\\"), "a");
}

TEST(DsSysUtils, VersionNumbers) {
    EXPECT_EQ(ComposeVersionNumber(5, 0, 45), 5000045);
    int32_t major = 0, minor = 0, sub = 0;
    SplitVersionNumber(5000045, major, minor, sub);
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(sub, 45);
    SplitVersionNumber(ComposeVersionNumber(4, 1, 22), major, minor, sub);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(sub, 22);
}

TEST(DsSysUtils, SortedListSorts) {
    int values[] = {5, 3, 9, 1, 5, 7, 2, 8, 0, 6};
    TDsSortedList list;
    list.Sort([](void*, void*) { return 0; });  // nothing happens on an empty list
    for (int& v : values) list.Add(&v);
    list.Sort([](void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); });
    ASSERT_EQ(list.GetCount(), 10);
    for (int i = 1; i < list.GetCount(); ++i)
        EXPECT_LE(*static_cast<int*>(list.Get(i - 1)), *static_cast<int*>(list.Get(i)));
}

}  // namespace

// A duration's length in microseconds: a time of any sign and hours beyond
// a day, after counts of years, months and days as an interval is spelled
// (a month of 30 days, a year of 12 months); any other text is none.
TEST(DsSysUtils, DurationsAreReadAsTheirLengthOfTime) {
    constexpr int64_t second = 1000000, hour = 3600 * second, day = 24 * hour;
    const struct {
        const char* Text;
        bool Read;
        int64_t Micros;
    } cases[] = {
        {"20:00:00", true, 20 * hour},
        {"-838:59:59.5", true, -(838 * hour + 59 * 60 * second + 59 * second + second / 2)},
        {"-00:30:00", true, -30 * 60 * second},
        {"100:00:00.000001", true, 100 * hour + 1},
        {"1 day", true, day},
        {"-1 days +02:00:00", true, -day + 2 * hour},
        {"1 year 2 mons 3 days 04:05:06.789", true, (360 + 60 + 3) * day + 4 * hour + 5 * 60 * second + 6789 * 1000},
        {"1 mon", true, 30 * day},
        {"-2 years", true, -720 * day},
        {"3 days -00:00:01", true, 3 * day - second},
        {"178000000 years", false, 0},
        {"999999999:00:00", true, 999999999 * hour},
        {"", false, 0},
        {"20:00", false, 0},
        {"1 week", false, 0},
        {"1 day 2", false, 0},
        {"01:00:00 1 day", false, 0},
        {"P1D", false, 0},
        {"@ 1 day", false, 0},
        {"1-2 3 4:05:06", false, 0},
        {"20:00:00.1234567", false, 0},
        {"abc", false, 0},
    };
    for (const auto& c : cases) {
        int64_t micros = 0;
        EXPECT_EQ(DurationOf(c.Text, micros), c.Read) << c.Text;
        if (c.Read) EXPECT_EQ(micros, c.Micros) << c.Text;
    }
}

// Times with their zones are keyed as the server orders them: by the
// instant within the day in UTC (not wrapped past midnight), then by the
// zone west of UTC; another spelling of the same time and zone is equal.
// A duration and a time with zone are not keyed against each other.
TEST(DsSysUtilsTest, TimeWithZoneOfKeysByTheInstantThenTheZone) {
    const char* const ascending[] = {"00:00:00+15:59:59", "00:00:00+00", "00:00:00.5+00",    "10:00:00+05",
                                     "06:00:00+01",       "05:00:00-00", "09:00:00+00",      "07:00:00-03",
                                     "04:30:00-05:30",    "23:30:00-05:30", "24:00:00-15:59:59"};
    int64_t previous = 0;
    for (size_t i = 0; i < std::size(ascending); ++i) {
        int64_t key = 0;
        ASSERT_TRUE(TimeWithZoneOf(ascending[i], key)) << ascending[i];
        if (i > 0) EXPECT_LT(previous, key) << ascending[i];
        previous = key;
    }
    for (const auto& [a, b] : {std::pair{"05:00:00+00", "05:00:00.000000-00:00:00"}, {"07:00:00-03", "07:00:00-03:00"}}) {
        int64_t ka = 0, kb = 1;
        EXPECT_TRUE(OrderKeysOf(a, b, ka, kb)) << a;
        EXPECT_EQ(ka, kb) << a;
    }
    for (const char* text : {"10:00:00", "+10:00:00+01", "10:00:00+16", "10:00:00+01:60", "10:00:00+1", "25:00:00+00",
                             "10:00:00+01:00:00:00", "10:00:00+01:", "10:00+01", "1 day+01", ""}) {
        int64_t key = 0;
        EXPECT_FALSE(TimeWithZoneOf(text, key)) << text;
    }
    int64_t a = 0, b = 0;
    EXPECT_FALSE(OrderKeysOf("10:00:00", "10:00:00+00", a, b));
    EXPECT_TRUE(OrderKeysOf("10:00:00", "1 day", a, b));
}
