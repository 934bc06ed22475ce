#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "dbc/DsDbcCache.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/ResultSetTestSupport.h"
#include "rtl/DateUtils.h"

namespace {

// A row's index by value: a packed row starts at any byte, and a reference to
// the 4-byte field of its header (what EXPECT_EQ takes) would be misaligned.
int32_t IndexOf(const TDsRowBuffer* Row) {
    return Row->Index;
}

// An accessor over the given columns with one allocated current buffer.
class RowAccessor : public ::testing::Test {
protected:
    void Use(const std::vector<TestColumn>& Columns) {
        Release();
        Accessor = std::make_unique<TDsRowAccessor>(MakeColumns(Columns));
        Main = Accessor->Alloc();
    }
    void TearDown() override { Release(); }
    void Release() {
        Owned.clear();
        if (Accessor) Accessor->DisposeBuffer(Main);
        Main = nullptr;
    }
    TDsRowBuffer* NewBuffer() {
        TDsRowBuffer* buffer = nullptr;
        Accessor->AllocBuffer(buffer);
        Owned.emplace_back(buffer, [a = Accessor.get()](TDsRowBuffer* b) { a->DisposeBuffer(b); });
        return buffer;
    }
    std::string String(int Column) {
        bool isNull = false;
        std::string value = Accessor->GetString(Column, isNull);
        return isNull ? "<null>" : value;
    }

    std::unique_ptr<TDsRowAccessor> Accessor;
    TDsRowBuffer* Main = nullptr;
    std::vector<std::unique_ptr<TDsRowBuffer, std::function<void(TDsRowBuffer*)>>> Owned;
};

}  // namespace

TEST_F(RowAccessor, LayoutOfIntegerStringBoolean) {
    Use({{"A", stInteger}, {"B", stString, 10}, {"C", stBoolean}});
    EXPECT_EQ(Accessor->GetColumnLength(1), 4);
    EXPECT_EQ(Accessor->GetColumnLength(2), 11);
    EXPECT_EQ(Accessor->GetColumnLength(3), 2);
    EXPECT_EQ(Accessor->GetColumnOffset(1), 0);
    EXPECT_EQ(Accessor->GetColumnOffset(2), 9);
    EXPECT_EQ(Accessor->GetColumnOffset(3), 21);
    EXPECT_EQ(Accessor->GetColumnsSize(), 24);
    EXPECT_EQ(Accessor->GetRowSize(), 30);

    // The null byte comes right before each value, after a 6-byte header;
    // a text's length (32 bits) before its null byte.
    Accessor->SetInt(1, 0x01020304);
    Accessor->SetString(2, "abc");
    const auto* bytes = reinterpret_cast<const uint8_t*>(Accessor->GetRowBuffer());
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[7], 0x04);
    EXPECT_EQ(bytes[10], 0x01);
    EXPECT_EQ(bytes[11], 3);
    EXPECT_EQ(bytes[14], 0);
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 16)), "abc");
    EXPECT_EQ(bytes[27], 1);  // the boolean is still null
}

TEST_F(RowAccessor, SlotLengthOfEveryType) {
    const std::vector<std::pair<TDsSQLType, int32_t>> cases = {
        {stBoolean, 2},  {stByte, 1},      {stShort, 2},         {stInteger, 4},
        {stLong, 8},     {stFloat, 4},     {stDouble, 8},        {stBigDecimal, 17},
        {stString, 6},   {stUnicodeString, 12}, {stBytes, 7},    {stDate, 8},
        {stTime, 8},     {stTimestamp, 8}, {stAsciiStream, int32_t(sizeof(void*))},
        {stUnicodeStream, int32_t(sizeof(void*))}, {stBinaryStream, int32_t(sizeof(void*))},
        {stUnknown, 0}};
    for (const auto& [type, length] : cases) {
        Use({{"A", type, 5}});
        EXPECT_EQ(Accessor->GetColumnLength(1), length) << GetSQLTypeName(type);
        // A text's length lies before its null byte.
        const int32_t before = type == stString ? 4 : 0;
        EXPECT_EQ(Accessor->GetRowSize(), 6 + before + length + 1) << GetSQLTypeName(type);
    }
}

TEST_F(RowAccessor, FreshBufferIsAllNullAndSettersFillIt) {
    Use({{"A", stInteger}, {"B", stString, 10}, {"C", stBinaryStream}});
    for (int column = 1; column <= 3; ++column) EXPECT_TRUE(Accessor->IsNull(column));
    bool isNull = false;
    EXPECT_EQ(Accessor->GetInt(1, isNull), 0);
    EXPECT_TRUE(isNull);
    Accessor->SetInt(1, -42);
    EXPECT_FALSE(Accessor->IsNull(1));
    EXPECT_EQ(String(1), "-42");
    Accessor->SetNull(1);
    EXPECT_EQ(String(1), "<null>");
    // A stream column without a blob counts as null even when marked present.
    Accessor->SetNotNull(3);
    EXPECT_TRUE(Accessor->IsNull(3));
}

TEST_F(RowAccessor, HeaderAfterInitAndClear) {
    Use({{"A", stInteger}});
    TDsRowBuffer* buffer = Accessor->GetRowBuffer();
    EXPECT_EQ(buffer->Index, 0);
    buffer->UpdateType = utModified;
    buffer->BookmarkFlag = 7;
    Accessor->Clear();
    EXPECT_EQ(buffer->Index, -1);
    EXPECT_EQ(buffer->UpdateType, utUnmodified);
    EXPECT_EQ(buffer->BookmarkFlag, 0);
    Accessor->InitBuffer(buffer);
    EXPECT_EQ(buffer->Index, 0);
}

TEST_F(RowAccessor, TextsAndBytesAreCutToThePrecision) {
    Use({{"S", stString, 10}, {"W", stUnicodeString, 3}, {"B", stBytes, 255}});
    Accessor->SetString(1, "123456789012345");
    EXPECT_EQ(String(1), "1234567890");
    Accessor->SetUnicodeString(2, u"águas");
    bool isNull = false;
    EXPECT_EQ(Accessor->GetUnicodeString(2, isNull), u"águ");
    Accessor->SetBytes(3, TByteDynArray(300, 0xAB));
    const TByteDynArray bytes = Accessor->GetBytes(3, isNull);
    EXPECT_EQ(bytes.size(), 255u);
    EXPECT_EQ(bytes.front(), 0xAB);
    // An empty array makes the column null; an empty text is a value.
    Accessor->SetBytes(3, {});
    EXPECT_TRUE(Accessor->IsNull(3));
    Accessor->SetString(3, "");
    EXPECT_FALSE(Accessor->IsNull(3));
    EXPECT_TRUE(Accessor->GetBytes(3, isNull).empty());
}

TEST_F(RowAccessor, ConversionsBetweenTypes) {
    struct Case {
        TDsSQLType Type;
        std::function<void(TDsRowAccessor&)> Set;
        std::string Text;  // GetString afterwards
    };
    const TDateTime march5 = EncodeDate(2008, 3, 5);
    const TDateTime at1407 = EncodeTime(14, 7, 9, 0);
    const std::vector<Case> cases = {
        {stBoolean, [](auto& a) { a.SetString(1, "yes"); }, "True"},
        {stBoolean, [](auto& a) { a.SetInt(1, 0); }, "False"},
        {stByte, [](auto& a) { a.SetInt(1, 300); }, "44"},  // cut to 8 bits
        {stShort, [](auto& a) { a.SetString(1, "12x"); }, "0"},
        {stInteger, [](auto& a) { a.SetDouble(1, -7.9); }, "-7"},
        {stLong, [](auto& a) { a.SetString(1, "3000000000"); }, "3000000000"},
        {stDouble, [](auto& a) { a.SetString(1, "12.5"); }, "12.5"},
        {stDouble, [](auto& a) { a.SetBoolean(1, true); }, "1"},
        {stString, [](auto& a) { a.SetBigDecimal(1, 0.25L); }, "0.25"},
        {stString, [&](auto& a) { a.SetDate(1, march5); }, "2008-03-05"},
        {stString, [&](auto& a) { a.SetTimestamp(1, march5 + at1407); }, "2008-03-05 14:07:09"},
        {stDate, [&](auto& a) { a.SetTimestamp(1, march5 + at1407); }, "2008-03-05"},
        {stTime, [&](auto& a) { a.SetTimestamp(1, march5 + at1407); }, "14:07:09"},
        {stTimestamp, [](auto& a) { a.SetString(1, "2008-03-05 14:07:09"); },
         "2008-03-05 14:07:09"},
        {stDate, [](auto& a) { a.SetBoolean(1, true); }, "<null>"},  // not a boolean target
        {stAsciiStream, [](auto& a) { a.SetString(1, "long text"); }, "long text"},
    };
    for (const auto& c : cases) {
        Use({{"A", c.Type, 30}});
        c.Set(*Accessor);
        EXPECT_EQ(String(1), c.Text) << GetSQLTypeName(c.Type);
    }
}

// A float beyond 64 bits read as an integer, or stored in an integer column,
// raises the conversion error naming the column (the cast was undefined).
TEST_F(RowAccessor, FloatsBeyondTheIntegerRangeRaise) {
    // The message names the table column the accessor keeps.
    TDsColumnInfoList columns = MakeColumns({{"D", stDouble}, {"L", stLong}});
    columns[0].ColumnName = "D";
    columns[1].ColumnName = "L";
    Release();
    Accessor = std::make_unique<TDsRowAccessor>(columns);
    Main = Accessor->Alloc();
    bool isNull = false;
    Accessor->SetDouble(1, -2.9);
    EXPECT_EQ(Accessor->GetLong(1, isNull), -2);
    for (double huge : {1e20, -1e300}) {
        Accessor->SetDouble(1, huge);
        EXPECT_EQ(ErrorOf([&] { Accessor->GetLong(1, isNull); }),
                  "Conversion error for field \"D\" to SQLType \"Long\"");
        EXPECT_EQ(ErrorOf([&] { Accessor->SetDouble(2, huge); }),
                  "Conversion error for field \"L\" to SQLType \"Long\"");
    }
}

// Row readers plan their fills once per layout and know it again by its
// number: an accessor made after another was freed may take its address,
// never its number; a copy of one layout keeps it.
TEST_F(RowAccessor, LayoutIdsTellLayoutsApartWhereAddressesRepeat) {
    const TDsColumnInfoList wide = MakeColumns({{"A", stLong}, {"B", stString}, {"C", stDate}});
    const TDsColumnInfoList narrow = MakeColumns({{"A", stInteger}});
    std::vector<uint64_t> ids;
    for (int i = 0; i < 4; ++i) {
        auto accessor = std::make_unique<TDsRowAccessor>(i % 2 ? narrow : wide);
        ids.push_back(accessor->LayoutId());
        EXPECT_EQ(accessor->WithSameLayout()->LayoutId(), accessor->LayoutId());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_NE(ids.front(), 0u);
}

// An accessor taken from another for columns of other names but the same
// types and room: laid out as one made from those columns, named by them,
// its values alike; columns of another type or room get none.
TEST_F(RowAccessor, AnAccessorForColumnsLaidOutAlikeIsTakenFromAnother) {
    const std::vector<TestColumn> columns = {{"", stLong},          {"", stString, 40},
                                             {"", stBigDecimal, 20}, {"", stDate},
                                             {"", stAsciiStream},    {"", stBytes, 8}};
    TDsColumnInfoList infos = MakeColumns(columns);
    infos[1].CaseSensitive = true;
    const TDsRowAccessor source(infos);
    std::vector<TDsRowAccessor::TColumnShape> shapes;
    const char* names[] = {"ID", "NAME", "PRICE", "DAY", "NOTE", "RAW"};
    for (size_t i = 0; i < columns.size(); ++i) shapes.push_back({columns[i].Type, columns[i].Precision, names[i]});

    std::unique_ptr<TDsRowAccessor> taken = source.WithLayoutFor(shapes);
    ASSERT_TRUE(taken);
    const TDsRowAccessor made(MakeColumns(columns));
    EXPECT_TRUE(taken->HasLayoutOf(made));
    EXPECT_EQ(taken->GetRowSize(), made.GetRowSize());
    EXPECT_EQ(taken->LayoutId(), source.LayoutId());
    EXPECT_EQ(taken->GetRowBuffer(), nullptr);
    for (int32_t i = 1; i <= taken->GetColumnCount(); ++i) {
        EXPECT_EQ(taken->GetColumnName(i), names[i - 1]);
        EXPECT_FALSE(taken->GetColumnCase(i));
    }
    // A row written through it reads back whole, as through the one made.
    taken->Alloc();
    taken->SetLong(1, INT64_MIN);
    taken->SetString(2, std::string("a\0b\xF0\x9F\x98\x80", 7));
    taken->SetString(3, "-12345678901234.56789");
    taken->SetNull(4);
    bool isNull = false;
    EXPECT_EQ(taken->GetLong(1, isNull), INT64_MIN);
    EXPECT_EQ(taken->GetString(2, isNull), std::string("a\0b\xF0\x9F\x98\x80", 7));
    EXPECT_EQ(taken->GetString(3, isNull), "-12345678901234.56789");
    EXPECT_TRUE(taken->IsNull(4));
    taken->Dispose();

    const struct {
        const char* Case;
        size_t Column;
        TDsSQLType Type;
        int32_t Precision;
    } others[] = {{"a wider text", 1, stString, 41},
                  {"another type", 0, stInteger, 0},
                  {"a stream for the text", 1, stAsciiStream, 40},
                  {"wider bytes", 5, stBytes, 9}};
    for (const auto& other : others) {
        std::vector<TDsRowAccessor::TColumnShape> changed = shapes;
        changed[other.Column].Type = other.Type;
        changed[other.Column].Precision = other.Precision;
        EXPECT_FALSE(source.WithLayoutFor(changed)) << other.Case;
    }
    shapes.pop_back();
    EXPECT_FALSE(source.WithLayoutFor(shapes)) << "one column fewer";
}

TEST_F(RowAccessor, ReadingTextsAsOtherTypes) {
    Use({{"S", stString, 20}});
    bool isNull = false;
    Accessor->SetString(1, "yes");
    EXPECT_TRUE(Accessor->GetBoolean(1, isNull));
    Accessor->SetString(1, "1");
    EXPECT_FALSE(Accessor->GetBoolean(1, isNull));
    EXPECT_EQ(Accessor->GetInt(1, isNull), 1);
    Accessor->SetString(1, "2008-03-05 14:07:09");
    EXPECT_EQ(Accessor->GetDate(1, isNull), EncodeDate(2008, 3, 5));
    EXPECT_NEAR(Accessor->GetTime(1, isNull), EncodeTime(14, 7, 9, 0), 1e-9);
    Accessor->SetString(1, "1.5");
    EXPECT_DOUBLE_EQ(Accessor->GetDouble(1, isNull), 1.5);
    const TDsVariant value = Accessor->GetValue(1);
    EXPECT_EQ(value.Kind, vtString);
    EXPECT_EQ(value.StringValue, "1.5");
}

TEST_F(RowAccessor, BigDecimalKeepsTheExtendedPrecision) {
    Use({{"D", stBigDecimal}});
    const long double value = 1.0L + LDBL_EPSILON;
    Accessor->SetBigDecimal(1, value);
    bool isNull = false;
    EXPECT_EQ(Accessor->GetBigDecimal(1, isNull), value);
    EXPECT_NE(static_cast<long double>(static_cast<double>(value)), value);
}

// A decimal keeps every digit of its text (trailing zeros after the point
// aside), compares by value, and reads as the nearest float; one of more
// digits than the slot's 128 bits hold too, as its plain text.
TEST_F(RowAccessor, BigDecimalKeepsEveryDigitOfItsText) {
    Use({{"D", stBigDecimal}});
    struct Case {
        const char* Given;
        const char* Text;
        long double Value;
    };
    const Case cases[] = {
        {"123456789012345678901234567890", "123456789012345678901234567890",
         123456789012345678901234567890.0L},
        {"9007199254740993", "9007199254740993", 9007199254740993.0L},
        {"18446744073709551615", "18446744073709551615", 18446744073709551615.0L},
        {"-0.000001", "-0.000001", -0.000001L},
        {"12345678901234.5678", "12345678901234.5678", 12345678901234.5678L},
        {"1.500", "1.5", 1.5L},
        {"-0.00", "0", 0.0L},
        {"007.250", "7.25", 7.25L},
        {"5.", "5", 5.0L},
        {".5", "0.5", 0.5L},
        {"9999999999999999999", "9999999999999999999", 9999999999999999999.0L},
        {"-123456789.0123456789", "-123456789.0123456789", -123456789.0123456789L},
        {"12345678901234567890", "12345678901234567890", 12345678901234567890.0L},
        {" +0.0 ", "0", 0.0L},
        {"1.5e3", "1500", 1500.0L},
        {"3.14159265358979323846264338327950288", "3.14159265358979323846264338327950288",
         3.14159265358979323846264338327950288L},
        {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999",
         99999999999999999999999999999999999999.0L},
        {"1234567890123456789012345678901234567890.5", "1234567890123456789012345678901234567890.5",
         1234567890123456789012345678901234567890.5L},
        {"-099999999999999999999999999999999999.9999999999999999999999999999990",
         "-99999999999999999999999999999999999.999999999999999999999999999999",
         -99999999999999999999999999999999999.999999999999999999999999999999L},
        {"0.0000000000000000000000000000000000000001", "0.0000000000000000000000000000000000000001", 1e-40L},
        {"-1.5e45", "-1500000000000000000000000000000000000000000000", -1.5e45L},
    };
    bool isNull = false;
    for (const Case& c : cases) {
        Accessor->SetString(1, c.Given);
        EXPECT_EQ(Accessor->GetString(1, isNull), c.Text) << c.Given;
        EXPECT_EQ(Accessor->GetBigDecimal(1, isNull), c.Value) << c.Given;
        EXPECT_EQ(Accessor->GetDouble(1, isNull), static_cast<double>(std::stod(c.Text)))
            << c.Given;
    }
    // A double keeps its shortest text, not its binary expansion.
    Accessor->SetDouble(1, 0.1);
    EXPECT_EQ(Accessor->GetString(1, isNull), "0.1");
    EXPECT_TRUE(Accessor->IsExact(1));
    // A text that is no number keeps its nearest value, as not exact.
    Accessor->SetString(1, "NaN");
    EXPECT_TRUE(std::isnan(Accessor->GetBigDecimal(1, isNull)));
    EXPECT_FALSE(Accessor->IsExact(1));

    TDsRowBuffer* a = NewBuffer();
    TDsRowBuffer* b = NewBuffer();
    auto compare = [&](const char* First, const char* Second) {
        Accessor->SetRowBuffer(a);
        Accessor->SetString(1, First);
        Accessor->SetRowBuffer(b);
        Accessor->SetString(1, Second);
        return Accessor->CompareBuffers(a, b, {1}, {true});
    };
    // Neighbours a double cannot tell apart, and equal values written apart.
    EXPECT_EQ(compare("9007199254740993", "9007199254740992"), 1);
    EXPECT_EQ(compare("123456789012345678901234567890", "123456789012345678901234567891"), -1);
    EXPECT_EQ(compare("-0.000001", "-0.000002"), 1);
    EXPECT_EQ(compare("1.50", "1.5"), 0);
    EXPECT_EQ(compare("99999999999999999999999999999999999999", "0.00000000000000000000000000000000000001"), 1);
    EXPECT_EQ(compare("-2", "1"), -1);
    // Of more digits than 128 bits hold, beside each other and beside
    // narrower ones.
    const std::string nines = std::string(35, '9') + "." + std::string(30, '9');
    const std::string lessNines = std::string(35, '9') + "." + std::string(29, '9') + "8";
    EXPECT_EQ(compare(nines.c_str(), lessNines.c_str()), 1);
    EXPECT_EQ(compare(("-" + nines).c_str(), ("-" + lessNines).c_str()), -1);
    EXPECT_EQ(compare((nines + "000").c_str(), ("0" + nines).c_str()), 0);
    EXPECT_EQ(compare("1.0000000000000000000000000000000000000001", "1"), 1);
    EXPECT_EQ(compare("-1.0000000000000000000000000000000000000001", "-1"), -1);
    EXPECT_EQ(compare("0.0000000000000000000000000000000000000001", "0.00000000000000000000000000000000000001"), -1);
    EXPECT_EQ(compare("100000000000000000000000000000000000000000", "99999999999999999999999999999999999999"), 1);
}

// A text column of durations compares by the duration: beyond a day and
// below zero too, to the microsecond; a text that is no duration beside it
// compares as text. A column of plain texts compares its texts.
TEST_F(RowAccessor, DurationsCompareByTheirLength) {
    TDsColumnInfoList columns = MakeColumns({{"T", stString, 20}, {"S", stString, 20}});
    columns[0].Duration = true;
    Accessor = std::make_unique<TDsRowAccessor>(columns);
    Main = Accessor->Alloc();
    TDsRowBuffer* a = NewBuffer();
    TDsRowBuffer* b = NewBuffer();
    const auto compare = [&](int Column, const char* First, const char* Second) {
        Accessor->SetRowBuffer(a);
        Accessor->SetString(Column, First);
        Accessor->SetRowBuffer(b);
        Accessor->SetString(Column, Second);
        return Accessor->CompareBuffers(a, b, {Column}, {true});
    };
    const struct {
        const char* First;
        const char* Second;
        int Duration;  // sign, as durations
        int Text;      // sign, as texts
    } cases[] = {
        {"100:00:00", "20:00:00", 1, -1},
        {"-01:00:00", "-10:00:00", 1, -1},
        {"-00:00:01", "00:00:00", -1, -1},
        {"-00:00:00", "00:00:00", 0, -1},
        {"838:59:59", "838:59:58.999999", 1, 1},
        {"20:00:00.5", "20:00:00.50", 0, -1},
        {"9:00:00", "10:00:00", -1, 1},
        {"abc", "10:00:00", 1, 1},
        {"10:00", "9:00:00", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.First) + " " + c.Second);
        EXPECT_EQ(compare(1, c.First, c.Second), c.Duration);
        EXPECT_EQ(compare(2, c.First, c.Second), c.Text);
    }
}

TEST_F(RowAccessor, CompareBuffers) {
    Use({{"I", stInteger}, {"S", stString, 10}});
    TDsRowBuffer* a = NewBuffer();
    TDsRowBuffer* b = NewBuffer();
    auto set = [&](TDsRowBuffer* buffer, std::optional<int> number, const char* text) {
        Accessor->SetRowBuffer(buffer);
        if (number) Accessor->SetInt(1, *number);
        else Accessor->SetNull(1);
        Accessor->SetString(2, text);
    };
    set(a, 2000000000, "b");
    set(b, -2000000000, "a");
    EXPECT_EQ(Accessor->CompareBuffers(a, b, {1}, {true}), 1);
    EXPECT_EQ(Accessor->CompareBuffers(a, b, {1}, {false}), -1);
    set(a, std::nullopt, "b");
    EXPECT_EQ(Accessor->CompareBuffers(a, b, {1}, {true}), -1);  // null first
    EXPECT_EQ(Accessor->CompareBuffers(a, b, {1}, {false}), 1);
    set(a, 5, "a");
    set(b, 5, "b");
    EXPECT_EQ(Accessor->CompareBuffers(a, b, {1, 2}, {true, true}), -1);  // tie goes on
    EXPECT_EQ(Accessor->CompareBuffers(a, b, {1}, {true}), 0);
    set(b, std::nullopt, "b");
    Accessor->SetRowBuffer(a);
    Accessor->SetNull(1);
    EXPECT_EQ(Accessor->CompareBuffers(a, b, {1}, {true}), 0);  // both null
}

// Moments before 1899-12-30 keep their time of day counting forward from
// the day's midnight: rows sort by the moments, as on any later day.
TEST_F(RowAccessor, MomentsBeforeTheOriginSortInTimeOrder) {
    const TDateTime ordered[] = {
        EncodeDateTime(1, 1, 1, 0, 0, 0, 0),          EncodeDateTime(1, 1, 1, 23, 59, 59, 999),
        EncodeDate(1799, 12, 31),                     EncodeDateTime(1799, 12, 31, 10, 0, 0, 0),
        EncodeDateTime(1899, 12, 29, 6, 0, 0, 0),     EncodeDateTime(1899, 12, 29, 18, 0, 0, 0),
        EncodeDateTime(1899, 12, 30, 6, 0, 0, 0),     EncodeDateTime(9999, 12, 31, 23, 59, 59, 999),
    };
    Use({{"D", stTimestamp}});
    TDsRowBuffer* a = NewBuffer();
    TDsRowBuffer* b = NewBuffer();
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        Accessor->SetRowBuffer(a);
        Accessor->SetTimestamp(1, ordered[i]);
        Accessor->SetRowBuffer(b);
        Accessor->SetTimestamp(1, ordered[i + 1]);
        EXPECT_EQ(Accessor->CompareBuffers(a, b, {1}, {true}), -1) << DateTimeToStr(ordered[i]);
        EXPECT_EQ(Accessor->CompareBuffers(b, a, {1}, {true}), 1) << DateTimeToStr(ordered[i]);
    }
}

// A float that is not a number equals itself and follows every number (an
// edit writing one over a number is a change), and rows holding one sort in
// a single order, whichever row comes first.
TEST_F(RowAccessor, AFloatThatIsNotANumberComparesAfterEveryNumber) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double First;
        double Second;
        int Order;
    } cases[] = {
        {nan, nan, 0}, {nan, 1.5, 1}, {1.5, nan, -1}, {inf, nan, -1},
        {-inf, nan, -1}, {inf, inf, 0}, {-inf, -inf, 0}, {inf, 1.5, 1},
    };
    for (const TDsSQLType type : {stDouble, stFloat}) {
        Use({{"F", type}});
        TDsRowBuffer* a = NewBuffer();
        TDsRowBuffer* b = NewBuffer();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.First) + " " + std::to_string(c.Second));
            Accessor->SetRowBuffer(a);
            Accessor->SetDouble(1, c.First);
            Accessor->SetRowBuffer(b);
            Accessor->SetDouble(1, c.Second);
            EXPECT_EQ(Accessor->CompareBuffers(a, b, {1}, {true}), c.Order);
            EXPECT_EQ(Accessor->CompareBuffers(a, b, {1}, {false}), -c.Order);
            // A null comes before it.
            Accessor->SetNull(1);
            EXPECT_EQ(Accessor->CompareBuffers(a, b, {1}, {true}), 1);
        }

        const std::vector<double> values = {2, nan, 1, nan, -1};
        std::vector<TDsRowBuffer*> rows;
        for (const double value : values) {
            rows.push_back(NewBuffer());
            Accessor->SetRowBuffer(rows.back());
            Accessor->SetDouble(1, value);
        }
        std::stable_sort(rows.begin(), rows.end(), [&](TDsRowBuffer* x, TDsRowBuffer* y) {
            return Accessor->CompareBuffers(x, y, {1}, {true}) < 0;
        });
        std::string order;
        for (TDsRowBuffer* row : rows) {
            bool isNull = false;
            Accessor->SetRowBuffer(row);
            const double value = Accessor->GetDouble(1, isNull);
            order += std::isnan(value) ? std::string("nan ") : std::to_string(int(value)) + " ";
        }
        EXPECT_EQ(order, "-1 1 2 nan nan ");
    }
}

TEST_F(RowAccessor, CopySharesBlobsAndCloneCopiesThem) {
    Use({{"ID", stInteger}, {"DATA", stBinaryStream}});
    TDsRowBuffer* source = Accessor->GetRowBuffer();
    Accessor->SetInt(1, 7);
    Accessor->SetString(2, "original");
    std::weak_ptr<IDsBlob> blob = Accessor->GetBlobObject(source, 2);

    TDsRowBuffer* copy = NewBuffer();
    Accessor->CopyBuffer(source, copy);
    EXPECT_EQ(Accessor->GetBlobObject(copy, 2), blob.lock());
    Accessor->SetRowBuffer(copy);
    Accessor->SetString(2, "changed");
    Accessor->SetRowBuffer(source);
    EXPECT_EQ(String(2), "changed");  // the blob is shared

    TDsRowBuffer* clone = NewBuffer();
    Accessor->CloneBuffer(source, clone);
    EXPECT_NE(Accessor->GetBlobObject(clone, 2), blob.lock());
    Accessor->SetRowBuffer(clone);
    Accessor->SetString(2, "private");
    EXPECT_EQ(String(1), "7");
    Accessor->SetRowBuffer(source);
    EXPECT_EQ(String(2), "changed");

    // Each buffer holds its own reference: the blob lives until the last one goes.
    Accessor->ClearBuffer(source);
    EXPECT_FALSE(blob.expired());
    Accessor->ClearBuffer(copy);
    EXPECT_TRUE(blob.expired());
}

TEST_F(RowAccessor, MoveBufferLeavesTheSourceClearedAndBlobsReleasedOnce) {
    Use({{"DATA", stAsciiStream}});
    Accessor->SetString(1, "text");
    std::weak_ptr<IDsBlob> blob = Accessor->GetBlobObject(Accessor->GetRowBuffer(), 1);
    TDsRowBuffer* target = NewBuffer();
    Accessor->MoveBuffer(Accessor->GetRowBuffer(), target);
    EXPECT_EQ(Accessor->GetRowBuffer()->Index, -1);
    EXPECT_TRUE(Accessor->IsNull(1));
    EXPECT_FALSE(blob.expired());
    Accessor->DisposeBuffer(target);
    Owned.back().release();
    EXPECT_TRUE(blob.expired());
}

TEST_F(RowAccessor, BlobObjectsAndStreams) {
    Use({{"DATA", stBinaryStream}});
    bool isNull = false;
    EXPECT_EQ(Accessor->GetBinaryStream(1, isNull), nullptr);
    EXPECT_TRUE(isNull);
    IDsBlobPtr blob = Accessor->GetBlob(1, isNull);  // made and stored
    EXPECT_TRUE(isNull);
    EXPECT_EQ(Accessor->GetBlobObject(Accessor->GetRowBuffer(), 1), blob);
    TStringStream data(std::string("a\0b", 3));
    Accessor->SetBinaryStream(1, &data);
    EXPECT_EQ(blob->Length(), 3);
    auto stream = Accessor->GetBinaryStream(1, isNull);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), 3);
    Accessor->SetBlob(1, nullptr);
    EXPECT_TRUE(Accessor->IsNull(1));
}

TEST_F(RowAccessor, ChecksRaiseTheLayersMessages) {
    Use({{"A", stDate}});
    bool isNull = false;
    EXPECT_EQ(ErrorOf([&] { Accessor->GetInt(2, isNull); }),
              "Column with index 2 is not accessable");
    EXPECT_EQ(ErrorOf([&] { Accessor->SetInt(0, 1); }), "Column with index 0 is not accessable");
    EXPECT_EQ(ErrorOf([&] { Accessor->CheckColumnConversion(1, stBoolean); }),
              "Convertion is not possible for column 1 from Date to Boolean");
    Accessor->SetRowBuffer(nullptr);
    EXPECT_EQ(ErrorOf([&] { Accessor->IsNull(1); }), "Row buffer is not assigned");
    EXPECT_EQ(ErrorOf([&] { Accessor->GetString(1, isNull); }), "Row buffer is not assigned");
}

TEST(RowArena, BuffersComeFromBlocksAndReleasedOnesAreReused) {
    TDsRowAccessor accessor(MakeColumns({{"ID", stInteger}, {"NAME", stString, 30}}));
    TDsRowArena arena(accessor.GetRowSize());
    accessor.SetArena(&arena);
    std::vector<TDsRowBuffer*> rows(100);
    for (size_t i = 0; i < rows.size(); ++i) {
        accessor.AllocBuffer(rows[i]);
        accessor.SetRowBuffer(rows[i]);
        EXPECT_TRUE(accessor.IsNull(1));  // initialised
        accessor.SetInt(1, static_cast<int32_t>(i));
        accessor.SetString(2, "row " + std::to_string(i));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        bool isNull = true;
        accessor.SetRowBuffer(rows[i]);
        EXPECT_EQ(accessor.GetInt(1, isNull), static_cast<int32_t>(i));
        EXPECT_EQ(accessor.GetString(2, isNull), "row " + std::to_string(i));
    }
    TDsRowBuffer* released = rows[40];
    accessor.DisposeBuffer(released);
    TDsRowBuffer* again = nullptr;
    accessor.AllocBuffer(again);
    EXPECT_EQ(again, released);
    accessor.SetRowBuffer(again);
    EXPECT_TRUE(accessor.IsNull(1));
    rows[40] = again;
    for (TDsRowBuffer* row : rows) accessor.DisposeBuffer(row);
}

// A text cell stored in the arena reads like a blob of that text; writing it
// gives the cell a blob of its own and leaves the other buffers as they were.
TEST(RowArena, SmallStreamTextsLiveInTheArena) {
    TDsRowAccessor accessor(MakeColumns({{"ID", stInteger}, {"NOTE", stAsciiStream}}));
    TDsRowArena arena(accessor.GetRowSize());
    accessor.SetArena(&arena);
    TDsRowBuffer* row = accessor.Alloc();
    TDsRowBuffer* other = nullptr;
    accessor.AllocBuffer(other);
    const auto text = [&](TDsRowBuffer* Buffer) {
        bool isNull = false;
        accessor.SetRowBuffer(Buffer);
        const std::string value = accessor.GetString(2, isNull);
        return isNull ? std::string("<null>") : value;
    };
    bool isNull = false;

    accessor.SetRowBuffer(row);
    accessor.SetBlobText(2, "nota");
    EXPECT_FALSE(accessor.IsNull(2));
    EXPECT_EQ(text(row), "nota");
    IDsBlobPtr blob = accessor.GetBlob(2, isNull);
    EXPECT_FALSE(isNull);
    EXPECT_EQ(blob->GetString(), "nota");
    auto stream = accessor.GetAsciiStream(2, isNull);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), 4);

    // A present empty text is a value, as an empty-but-present blob is.
    accessor.SetRowBuffer(other);
    accessor.SetBlobText(2, "");
    EXPECT_FALSE(accessor.IsNull(2));
    EXPECT_EQ(accessor.GetBlobObject(other, 2)->Length(), 0);

    // Copies and clones share the text; writing one changes only that one.
    accessor.CopyBuffer(row, other);
    EXPECT_EQ(text(other), "nota");
    accessor.SetRowBuffer(other);
    accessor.SetString(2, "nova");
    EXPECT_EQ(text(other), "nova");
    EXPECT_EQ(text(row), "nota");

    // Ordered by the text.
    EXPECT_EQ(accessor.CompareBuffers(row, other, {2}, {true}), -1);

    // Long values still become blob objects.
    const std::string longText(TDsRowAccessor::InlineBlobLimit + 1, 'x');
    accessor.SetRowBuffer(row);
    accessor.SetBlobText(2, longText);
    EXPECT_EQ(text(row), longText);
    std::weak_ptr<IDsBlob> held = accessor.GetBlobObject(row, 2);
    EXPECT_EQ(accessor.GetBlobObject(row, 2), held.lock());
    accessor.SetNull(2);
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(text(row), "<null>");

    accessor.DisposeBuffer(other);
    accessor.Dispose();
}

// A row of a cache copied into a record of the same layout as one block: the
// record keeps its values, texts and blobs after the cache and its arena are
// gone; a record of another layout is told apart.
TEST(RowArena, ACachedRowCopiedAsOneBlockOutlivesTheArena) {
    const auto columns = MakeColumns(
        {{"ID", stInteger}, {"NAME", stString, 30}, {"NOTE", stAsciiStream}, {"MEMO", stAsciiStream},
         {"GONE", stAsciiStream}});
    TDsRowAccessor record(columns);
    EXPECT_FALSE(record.HasLayoutOf(TDsRowAccessor(MakeColumns({{"ID", stInteger}}))));
    EXPECT_FALSE(record.HasLayoutOf(TDsRowAccessor(MakeColumns(
        {{"ID", stInteger}, {"NAME", stString, 31}, {"NOTE", stAsciiStream},
         {"MEMO", stAsciiStream}, {"GONE", stAsciiStream}}))));
    TDsRowBuffer* copy = nullptr;
    record.AllocBuffer(copy);
    const std::string longText(TDsRowAccessor::InlineBlobLimit + 1, 'x');
    IDsBlobPtr shared;
    {
        TDsRowAccessor cache(columns);
        TDsRowArena arena(cache.GetRowSize());
        cache.SetArena(&arena);
        ASSERT_TRUE(record.HasLayoutOf(cache));
        TDsRowBuffer* row = cache.Alloc();
        cache.SetRowBuffer(row);
        cache.SetInt(1, 7);
        cache.SetString(2, "abc");
        cache.SetBlobText(3, "nota");
        cache.SetBlobText(4, longText);
        cache.SetNull(5);
        shared = cache.GetBlobObject(row, 4);
        copy->Index = 42;
        record.CopyColumns(row, copy);
        record.CopyColumns(row, copy);  // over a filled record: nothing leaks
        cache.Dispose();
    }
    bool isNull = false;
    record.SetRowBuffer(copy);
    EXPECT_EQ(copy->Index, 42);
    EXPECT_EQ(record.GetInt(1, isNull), 7);
    EXPECT_EQ(record.GetString(2, isNull), "abc");
    EXPECT_EQ(record.GetString(3, isNull), "nota");
    EXPECT_FALSE(isNull);
    EXPECT_EQ(record.GetBlobObject(copy, 4), shared);
    EXPECT_TRUE(record.IsNull(5));
    record.DisposeBuffer(copy);
}

// A record may point at the small texts of a cache's arena while the arena
// is kept; detached, it keeps its own copies when the arena goes. A record
// written meanwhile has its own blob and leaves the arena's text alone.
TEST(RowArena, ARecordSharingArenaTextsKeepsThemWhenDetached) {
    const auto columns = MakeColumns(
        {{"ID", stInteger}, {"NOTE", stAsciiStream}, {"MEMO", stAsciiStream}, {"NONE", stAsciiStream}});
    TDsRowAccessor record(columns);
    TDsRowBuffer* shared = nullptr;
    TDsRowBuffer* written = nullptr;
    record.AllocBuffer(shared);
    record.AllocBuffer(written);
    {
        TDsRowAccessor cache(columns);
        auto arena = std::make_unique<TDsRowArena>(cache.GetRowSize());
        cache.SetArena(arena.get());
        TDsRowBuffer* row = cache.Alloc();
        cache.SetInt(1, 7);
        cache.SetBlobText(2, "nota");
        cache.SetBlobText(3, "memo");
        cache.SetNull(4);
        TDsRowBuffer* packed = cache.PackBuffer(row);
        record.CopyColumns(packed, shared, true);
        record.CopyColumns(packed, written, true);
        bool isNull = true;
        record.SetRowBuffer(shared);
        EXPECT_EQ(record.GetString(2, isNull), "nota");
        record.SetRowBuffer(written);
        record.SetString(3, "changed");
        record.DetachArenaTexts(shared);
        record.DetachArenaTexts(written);
        cache.SetRowBuffer(packed);
        EXPECT_EQ(cache.GetString(3, isNull), "memo");
        cache.Dispose();
        cache.DisposeBuffer(packed);
        // Its blocks are freed: nothing may read them any more.
        arena.reset();
    }
    bool isNull = true;
    record.SetRowBuffer(shared);
    EXPECT_EQ(record.GetInt(1, isNull), 7);
    EXPECT_EQ(record.GetString(2, isNull), "nota");
    EXPECT_EQ(record.GetString(3, isNull), "memo");
    EXPECT_TRUE(record.IsNull(4));
    record.SetRowBuffer(written);
    EXPECT_EQ(record.GetString(2, isNull), "nota");
    EXPECT_EQ(record.GetString(3, isNull), "changed");
    record.DisposeBuffer(shared);
    record.DisposeBuffer(written);
}

// ---------------------------------------------------------------------------
// Packed rows

namespace {

// One column of every type, texts short enough to see their precision.
std::vector<TestColumn> EveryTypeColumns() {
    return {{"BOOL", stBoolean},       {"BYTE", stByte},          {"SHORT", stShort},
            {"INT", stInteger},        {"LONG", stLong},          {"FLOAT", stFloat},
            {"DOUBLE", stDouble},      {"DEC", stBigDecimal},     {"STR", stString, 8},
            {"WSTR", stUnicodeString, 6}, {"BYTES", stBytes, 5},  {"DAY", stDate},
            {"TIME", stTime},          {"STAMP", stTimestamp},    {"NOTE", stAsciiStream},
            {"WNOTE", stUnicodeStream}, {"DATA", stBinaryStream}, {"NONE", stUnknown},
            {"STR0", stString, 0}};
}

std::string Hex(const TByteDynArray& Bytes) {
    std::string out;
    for (uint8_t b : Bytes) out += Format("%.2x", b);
    return out;
}

template <typename F>
std::string Answer(F&& Read) {
    try {
        return Read();
    } catch (const Exception& e) {
        return "raised " + e.Message();
    }
}

// Everything the accessor answers about column Column of its current buffer,
// one text per getter, in the order of the getters.
std::vector<std::string> AnswersOf(TDsRowAccessor& Rows, int32_t Column) {
    bool n = false;
    const auto withNull = [&](std::string Value) { return (n ? "null " : "") + Value; };
    const auto exact = [](long double Value) { return Format("%La", Value); };
    return {
        Answer([&] { return std::string(Rows.IsNull(Column) ? "null" : "present"); }),
        Answer([&] {
            const char* text = Rows.GetPChar(Column, n);
            return withNull(text ? std::string(text) : "<nullptr>");
        }),
        Answer([&] { return withNull(Rows.GetString(Column, n)); }),
        Answer([&] { return withNull(Utf16ToUtf8(Rows.GetUnicodeString(Column, n))); }),
        Answer([&] { return withNull(Rows.GetBoolean(Column, n) ? "true" : "false"); }),
        Answer([&] { return withNull(std::to_string(Rows.GetByte(Column, n))); }),
        Answer([&] { return withNull(std::to_string(Rows.GetShort(Column, n))); }),
        Answer([&] { return withNull(std::to_string(Rows.GetInt(Column, n))); }),
        Answer([&] { return withNull(std::to_string(Rows.GetLong(Column, n))); }),
        Answer([&] { return withNull(exact(Rows.GetFloat(Column, n))); }),
        Answer([&] { return withNull(exact(Rows.GetDouble(Column, n))); }),
        Answer([&] { return withNull(exact(Rows.GetBigDecimal(Column, n))); }),
        Answer([&] { return withNull(Hex(Rows.GetBytes(Column, n))); }),
        Answer([&] { return withNull(exact(Rows.GetDate(Column, n))); }),
        Answer([&] { return withNull(exact(Rows.GetTime(Column, n))); }),
        Answer([&] { return withNull(exact(Rows.GetTimestamp(Column, n))); }),
        Answer([&] {
            std::unique_ptr<TStream> stream = Rows.GetAsciiStream(Column, n);
            if (!stream) return withNull("<no stream>");
            std::string data(static_cast<size_t>(stream->GetSize()), '\0');
            stream->Read(data.data(), stream->GetSize());
            return withNull(data);
        }),
        Answer([&] {
            const TDsVariant value = Rows.GetValue(Column);
            return Format("%d ", int(value.Kind)) + SoftVariantManager()->GetAsString(value);
        }),
        Answer([&] {
            IDsBlobPtr blob = Rows.GetBlobObject(Rows.GetRowBuffer(), Column);
            return blob ? "blob " + blob->GetString() : std::string("<no blob>");
        }),
        Answer([&] { return std::to_string(Rows.GetColumnDataSize(Column)); }),
    };
}

// The answers for every column of Buffer.
std::vector<std::vector<std::string>> AnswersOf(TDsRowAccessor& Rows, TDsRowBuffer* Buffer) {
    TDsRowBuffer* saved = Rows.GetRowBuffer();
    Rows.SetRowBuffer(Buffer);
    std::vector<std::vector<std::string>> answers;
    for (int32_t column = 1; column <= Rows.GetColumnCount(); ++column)
        answers.push_back(AnswersOf(Rows, column));
    Rows.SetRowBuffer(saved);
    return answers;
}

struct PackCase {
    const char* Name;
    std::function<void(TDsRowAccessor&)> Fill;
};

const std::string LongNote(TDsRowAccessor::InlineBlobLimit + 1, 'x');

// A text with a zero byte inside and at its end.
const std::string ZeroBytesText("a\0b\0", 4);

std::vector<PackCase> PackCases() {
    const auto blob = [](const std::string& Text) {
        return std::make_shared<TDsAbstractBlob>(Text.data(), static_cast<int32_t>(Text.size()));
    };
    return {
        {"every column null", [](TDsRowAccessor&) {}},
        {"values",
         [=](TDsRowAccessor& Row) {
             Row.SetBoolean(1, true);
             Row.SetByte(2, -5);
             Row.SetShort(3, 300);
             Row.SetInt(4, -7);
             Row.SetLong(5, int64_t{1} << 40);
             Row.SetFloat(6, 1.5f);
             Row.SetDouble(7, 2.25);
             Row.SetBigDecimal(8, 1.0L + LDBL_EPSILON);
             Row.SetString(9, "abc");
             Row.SetUnicodeString(10, u"ção");
             Row.SetBytes(11, {'a', 0, 'b'});
             Row.SetDate(12, 45000);
             Row.SetTime(13, 0.75);
             Row.SetTimestamp(14, 45000.5);
             Row.SetBlobText(15, "nota");
             Row.SetBlob(16, blob("texto"));
             Row.SetBlob(17, blob(std::string("a\0b", 3)));
             Row.SetString(19, "");
         }},
        {"empty values",
         [=](TDsRowAccessor& Row) {
             Row.SetInt(4, 0);
             Row.SetString(9, "");
             Row.SetUnicodeString(10, u"");
             Row.SetString(11, "");  // present, no bytes
             Row.SetBlobText(15, "");
             Row.SetBlob(16, blob(""));
             Row.SetNotNull(17);  // present without a blob
         }},
        {"full precision",
         [=](TDsRowAccessor& Row) {
             Row.SetInt(4, INT32_MIN);
             Row.SetLong(5, INT64_MAX);
             Row.SetDouble(7, -0.0);
             Row.SetString(9, "12345678 and more");
             Row.SetUnicodeString(10, u"αβγδεζη");
             Row.SetBytes(11, {0, 1, 0, 2, 0, 3});
             Row.SetBlobText(15, LongNote);
             Row.SetBlobText(16, "inline wide");
             Row.SetBlob(17, blob(std::string(3, '\0')));
         }},
        {"texts read as other types",
         [=](TDsRowAccessor& Row) {
             Row.SetString(9, "12.5");
             Row.SetUnicodeString(10, u"2024-02-29");
             Row.SetString(11, "True");
             Row.SetBlobText(15, "Yes");
             Row.SetNull(4);
         }},
        // Kept last (see AnswersAsTheFullRowAndTakesItsRealSize).
        {"a text with zero bytes", [](TDsRowAccessor& Row) { Row.SetString(9, ZeroBytesText); }},
    };
}

// A cache's accessor over every type with an arena; each case is filled
// into a full row, a full reference copy is kept and the row is packed.
class PackedRow : public ::testing::Test {
protected:
    void SetUp() override {
        Rows = std::make_unique<TDsRowAccessor>(MakeColumns(EveryTypeColumns()));
        Arena = std::make_unique<TDsRowArena>(Rows->GetRowSize());
        Rows->SetArena(Arena.get());
        for (const PackCase& c : PackCases()) {
            TDsRowBuffer* row = Rows->Alloc();
            c.Fill(*Rows);
            row->Index = static_cast<int32_t>(Full.size()) + 10;
            row->UpdateType = utModified;
            row->BookmarkFlag = 2;
            TDsRowBuffer* full = nullptr;
            Rows->AllocBuffer(full);
            Rows->CopyBuffer(row, full);
            Full.push_back(full);
            Packed.push_back(Rows->PackBuffer(row));
            // What packing left behind: no blob references, nothing else to free.
            Rows->Dispose();
        }
    }
    void TearDown() override {
        for (TDsRowBuffer* row : Packed) Rows->DisposeBuffer(row);
        for (TDsRowBuffer* row : Full) Rows->DisposeBuffer(row);
    }

    std::unique_ptr<TDsRowAccessor> Rows;
    std::unique_ptr<TDsRowArena> Arena;
    std::vector<TDsRowBuffer*> Full;
    std::vector<TDsRowBuffer*> Packed;
};

}  // namespace

TEST_F(PackedRow, AnswersAsTheFullRowAndTakesItsRealSize) {
    const std::vector<PackCase> cases = PackCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        TDsRowBuffer* packed = Packed[i];
        ASSERT_TRUE(IsPackedRow(packed));
        EXPECT_FALSE(IsPackedRow(Full[i]));
        EXPECT_EQ(IndexOf(packed), Full[i]->Index);
        EXPECT_EQ(packed->UpdateType, utModified);
        EXPECT_EQ(packed->BookmarkFlag & ~PackedRowFlag, 2);
        const auto expected = AnswersOf(*Rows, Full[i]);
        const auto answers = AnswersOf(*Rows, packed);
        for (size_t column = 0; column < expected.size(); ++column)
            EXPECT_EQ(answers[column], expected[column]) << "column " << column + 1;

        // The texts are read where they are kept.
        const size_t size = Rows->PackedSize(packed);
        EXPECT_EQ(size, Rows->PackedSize(Full[i]));
        bool isNull = false;
        Rows->SetRowBuffer(packed);
        if (const char* text = Rows->GetPChar(9, isNull)) {
            const auto* begin = reinterpret_cast<const char*>(packed);
            EXPECT_TRUE(text >= begin && text < begin + size);
        }
        // A blob is the full row's own, shared.
        EXPECT_EQ(Rows->GetBlobObject(packed, 17), Rows->GetBlobObject(Full[i], 17));
    }
    // A text reads whole in either layout, its zero bytes too.
    for (TDsRowBuffer* row : {Full.back(), Packed.back()}) {
        Rows->SetRowBuffer(row);
        bool isNull = true;
        EXPECT_EQ(Rows->GetString(9, isNull), ZeroBytesText);
        EXPECT_FALSE(isNull);
        std::string_view view;
        ASSERT_TRUE(Rows->GetStringView(9, view, isNull));
        EXPECT_EQ(view, ZeroBytesText);
        EXPECT_EQ(Rows->GetBytes(9, isNull), TByteDynArray({'a', 0, 'b', 0}));
    }
    // The header, 96 bytes of fixed columns (the decimal and the date
    // compact) and four
    // 3-byte references; then each present text: "abc" after its length
    // byte and before its terminator, a zero byte and 3 wide characters and
    // theirs, a zero byte and 3 bytes after their length, and an empty
    // text (its length byte and terminator); and a decimal too wide for its
    // compact slot, a zero byte and its 17 bytes. (The full row keeps each
    // of its two texts' lengths in 4 bytes more.)
    EXPECT_EQ(Rows->GetRowSize(), 158);
    EXPECT_EQ(Rows->PackedSize(Packed[0]), 6u + 96 + 4 * 3);
    EXPECT_EQ(Rows->PackedSize(Packed[1]), 6u + 96 + 4 * 3 + 5 + 9 + 6 + 2 + 18);
    // The widest values are cut to the precision as in the full row.
    Rows->SetRowBuffer(Packed[3]);
    bool isNull = false;
    EXPECT_EQ(std::string(Rows->GetPChar(9, isNull)), "12345678");
    EXPECT_EQ(Rows->GetBytes(11, isNull), TByteDynArray({0, 1, 0, 2, 0}));
    EXPECT_EQ(Rows->GetUnicodeString(10, isNull), u"αβγδεζ");
}

// A packed row filled at once, as a cache's fetch fills it, answers as the
// full row filled alike and as its packed copy, at the same size, its small
// stream texts kept in it; a text written and then made null takes no room.
TEST_F(PackedRow, FilledAtOnceAnswersAsThePackedCopy) {
    const std::vector<PackCase> cases = PackCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        Rows->BeginPackedFill();
        TDsRowBuffer* filled = Rows->GetRowBuffer();
        filled->Index = Full[i]->Index;
        cases[i].Fill(*Rows);
        ASSERT_EQ(Rows->EndPackedFill(), filled);
        ASSERT_TRUE(IsPackedRow(filled));
        EXPECT_EQ(IndexOf(filled), Full[i]->Index);
        const auto expected = AnswersOf(*Rows, Full[i]);
        const auto answers = AnswersOf(*Rows, filled);
        for (size_t column = 0; column < expected.size(); ++column)
            EXPECT_EQ(answers[column], expected[column]) << "column " << column + 1;
        EXPECT_EQ(Rows->PackedSize(filled), Rows->PackedSize(Packed[i]));
        // Unpacked, it is the full row again.
        TDsRowBuffer* copy = nullptr;
        Rows->AllocBuffer(copy);
        Rows->CopyBuffer(filled, copy);
        EXPECT_EQ(AnswersOf(*Rows, copy), expected);
        Rows->DisposeBuffer(copy);
        Rows->DisposeBuffer(filled);
    }

    // Written, made null, then the next text in its place: read as written.
    Rows->BeginPackedFill();
    TDsRowBuffer* row = Rows->GetRowBuffer();
    Rows->SetString(9, "gone");
    Rows->SetNull(9);
    Rows->SetUnicodeString(10, u"kept");
    Rows->SetBlobText(15, "note");
    Rows->SetBytes(11, {1, 0, 2});
    Rows->SetNull(11);
    Rows->EndPackedFill();
    bool isNull = false;
    Rows->SetRowBuffer(row);
    EXPECT_EQ(Rows->GetString(9, isNull), "");
    EXPECT_TRUE(isNull);
    EXPECT_EQ(Rows->GetUnicodeString(10, isNull), u"kept");
    EXPECT_EQ(Rows->GetString(15, isNull), "note");
    EXPECT_FALSE(Rows->IsNull(15));
    EXPECT_TRUE(Rows->IsNull(11));
    EXPECT_EQ(Rows->PackedSize(row), 6u + 96 + 4 * 3 + 1 + 10);
    Rows->DisposeBuffer(row);
}

// Rows filled one after another through one accessor, as a fetch fills
// them: each decimal and date kept compactly, in full or null, a value
// made null after it was written, a text made null and another after it,
// stream texts kept in the row (zero bytes inside, empty) or too long for
// it, and one given to a column that is no stream. Every row answers as a
// full row filled alike, whatever the rows before it held.
TEST_F(PackedRow, RowsFilledInTurnAnswerEachAsItsFullRow) {
    using TFill = std::function<void(TDsRowAccessor&)>;
    const std::vector<TFill> fills = {
        [](TDsRowAccessor& Row) {
            Row.FillDecimalText(8, "123.45");
            Row.FillDate(12, 45000);
        },
        [](TDsRowAccessor& Row) { Row.FillDecimalText(8, "12345678901234567890.5"); },
        [](TDsRowAccessor& Row) {
            Row.FillDate(12, 1e9);
            Row.FillString(9, "abc");
        },
        [](TDsRowAccessor& Row) {
            Row.FillDecimalText(8, "7");
            Row.SetNull(8);
            Row.FillDate(12, 2);
        },
        [](TDsRowAccessor& Row) {
            Row.FillString(9, "gone");
            Row.SetNull(9);
            Row.SetUnicodeString(10, u"x");
        },
        [](TDsRowAccessor&) {},
        [](TDsRowAccessor& Row) {
            Row.FillDecimalText(8, "-0.01");
            Row.FillDate(12, -693593);
            Row.FillString(9, "");
        },
        [](TDsRowAccessor& Row) {
            Row.FillString(9, "before");
            Row.FillBlobText(15, std::string("a\0note", 6));
            Row.FillBlobText(17, "\x01\x02");
            Row.FillDate(12, 3);
        },
        [](TDsRowAccessor& Row) { Row.FillBlobText(15, std::string(TDsRowAccessor::InlineBlobLimit + 1, 'w')); },
        [](TDsRowAccessor& Row) {
            Row.FillBlobText(15, "");
            Row.FillBlobText(4, "7");
        },
    };
    std::vector<TDsRowBuffer*> filled;
    for (const TFill& fill : fills) {
        Rows->BeginPackedFill();
        fill(*Rows);
        filled.push_back(Rows->EndPackedFill());
    }
    for (size_t i = 0; i < fills.size(); ++i) {
        SCOPED_TRACE(i);
        TDsRowBuffer* full = nullptr;
        Rows->AllocBuffer(full);
        Rows->SetRowBuffer(full);
        fills[i](*Rows);
        EXPECT_EQ(AnswersOf(*Rows, filled[i]), AnswersOf(*Rows, full));
        EXPECT_EQ(Rows->PackedSize(filled[i]), Rows->PackedSize(full));
        Rows->DisposeBuffer(full);
        Rows->DisposeBuffer(filled[i]);
    }
}

// A text written again after another has no room left: refused, and the
// row being filled is dropped whole, its bytes given back.
TEST_F(PackedRow, FillingRefusesATextWrittenAgainAfterAnother) {
    Rows->BeginPackedFill();
    TDsRowBuffer* row = Rows->GetRowBuffer();
    Rows->SetString(9, "first");
    Rows->SetString(9, "first, longer");  // still the last one: rewritten
    Rows->SetUnicodeString(10, u"next");
    EXPECT_THROW(Rows->SetString(9, "again"), EDsSQLException);
    Rows->SetBlob(16, std::make_shared<TDsAbstractBlob>("b", 1));
    Rows->CancelPackedFill();
    Rows->BeginPackedFill();
    EXPECT_EQ(Rows->GetRowBuffer(), row);
    Rows->SetString(9, "x");
    Rows->EndPackedFill();
    bool isNull = false;
    EXPECT_EQ(Rows->GetString(9, isNull), "x");
    EXPECT_TRUE(Rows->IsNull(16));
    Rows->DisposeBuffer(row);
    // Without a fill a packed row's texts stay as they are.
    Rows->SetRowBuffer(Packed[1]);
    EXPECT_THROW(Rows->SetString(9, "no room"), EDsSQLException);
}

TEST_F(PackedRow, ComparesAsTheFullRows) {
    const int32_t count = Rows->GetColumnCount();
    for (size_t a = 0; a < Full.size(); ++a) {
        for (size_t b = 0; b < Full.size(); ++b) {
            for (int32_t column = 1; column <= count; ++column) {
                SCOPED_TRACE(Format("rows %d and %d, column %d", int(a), int(b), column));
                for (const bool ascending : {true, false}) {
                    const int expected =
                        Rows->CompareBuffers(Full[a], Full[b], {column}, {ascending});
                    EXPECT_EQ(Rows->CompareBuffers(Packed[a], Packed[b], {column}, {ascending}),
                              expected);
                    EXPECT_EQ(Rows->CompareBuffers(Packed[a], Full[b], {column}, {ascending}),
                              expected);
                    EXPECT_EQ(Rows->CompareBuffers(Full[a], Packed[b], {column}, {ascending}),
                              expected);
                }
            }
        }
    }
}

// Copying a packed row unpacks it: the copy is a full row answering as the
// original one; blobs are shared by copies, cloned by clones.
TEST_F(PackedRow, CopiesUnpackIntoFullRows) {
    TDsRowAccessor record(MakeColumns(EveryTypeColumns()));  // a dataset's, without arena
    ASSERT_TRUE(record.HasLayoutOf(*Rows));
    const std::vector<PackCase> cases = PackCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const auto expected = AnswersOf(*Rows, Full[i]);
        TDsRowBuffer* copy = nullptr;
        TDsRowBuffer* clone = nullptr;
        TDsRowBuffer* columns = nullptr;
        Rows->AllocBuffer(copy);
        Rows->AllocBuffer(clone);
        record.AllocBuffer(columns);
        // Over rows that held other values and blobs: nothing leaks.
        Rows->CopyBuffer(Full[(i + 1) % Full.size()], copy);
        record.CopyColumns(Full[(i + 1) % Full.size()], columns);

        Rows->CopyBuffer(Packed[i], copy);
        Rows->CloneBuffer(Packed[i], clone);
        columns->Index = 99;
        record.CopyColumns(Packed[i], columns);
        for (TDsRowBuffer* row : {copy, clone}) {
            EXPECT_FALSE(IsPackedRow(row));
            EXPECT_EQ(row->Index, Full[i]->Index);
            EXPECT_EQ(row->BookmarkFlag, 2);
            EXPECT_EQ(AnswersOf(*Rows, row), expected);
        }
        EXPECT_EQ(columns->Index, 99);
        EXPECT_EQ(AnswersOf(record, columns), expected);
        IDsBlobPtr blob = Rows->GetBlobObject(Packed[i], 17);
        EXPECT_EQ(Rows->GetBlobObject(copy, 17), blob);
        EXPECT_EQ(record.GetBlobObject(columns, 17), blob);
        if (blob) {
            EXPECT_NE(Rows->GetBlobObject(clone, 17), blob);
        }

        // Moving out of a packed row leaves it packed, cleared.
        TDsRowBuffer* moved = nullptr;
        Rows->AllocBuffer(moved);
        Rows->MoveBuffer(Packed[i], moved);
        EXPECT_EQ(AnswersOf(*Rows, moved), expected);
        EXPECT_TRUE(IsPackedRow(Packed[i]));
        EXPECT_EQ(IndexOf(Packed[i]), -1);
        Rows->SetRowBuffer(Packed[i]);
        for (int32_t column = 1; column <= Rows->GetColumnCount(); ++column) {
            bool isNull = false;
            Rows->GetString(column, isNull);
            EXPECT_TRUE(isNull) << "column " << column;
        }
        Rows->SetRowBuffer(nullptr);
        for (TDsRowBuffer* row : {copy, clone, moved}) Rows->DisposeBuffer(row);
        record.DisposeBuffer(columns);
    }
}

// A packed row has no room to grow: its variable columns are never written in
// place, nor is a copy made into it; its fixed and stream slots may be.
TEST_F(PackedRow, IsWrittenOnlyWhereItCannotGrow) {
    TDsRowBuffer* packed = Packed[1];
    const auto before = AnswersOf(*Rows, packed);
    Rows->SetRowBuffer(packed);
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"SetString", [&] { Rows->SetString(9, "a much longer text"); }},
        {"SetPChar", [&] { Rows->SetPChar(9, "x"); }},
        {"SetNull", [&] { Rows->SetNull(9); }},
        {"SetUnicodeString", [&] { Rows->SetUnicodeString(10, u"wider"); }},
        {"SetBytes", [&] { Rows->SetBytes(11, {1, 2, 3, 4, 5}); }},
        {"SetInt on a text", [&] { Rows->SetInt(9, 12345678); }},
        {"SetNotNull", [&] { Rows->SetNotNull(11); }},
        {"CopyBuffer", [&] { Rows->CopyBuffer(Full[3], packed); }},
        {"CloneBuffer", [&] { Rows->CloneBuffer(Full[3], packed); }},
        {"CopyColumns", [&] { Rows->CopyColumns(Full[3], packed); }},
    };
    for (const auto& [name, write] : writes)
        EXPECT_EQ(ErrorOf(write), "Internal error") << name;
    EXPECT_EQ(AnswersOf(*Rows, packed), before);

    Rows->SetRowBuffer(packed);
    Rows->SetInt(4, 123);
    Rows->SetNull(1);
    Rows->SetBlobText(15, "nova");
    Rows->SetBlob(17, nullptr);
    bool isNull = false;
    EXPECT_EQ(Rows->GetInt(4, isNull), 123);
    EXPECT_TRUE(Rows->IsNull(1));
    EXPECT_EQ(Rows->GetString(15, isNull), "nova");
    EXPECT_TRUE(Rows->IsNull(17));
    EXPECT_EQ(Rows->GetString(9, isNull), "abc");
    EXPECT_EQ(Rows->GetShort(3, isNull), 300);
}

// Disposing a packed row releases its blobs but never gives its bytes to the
// arena's free list: a later full buffer is always one of the row size.
TEST(RowArena, NeverHandsOutAPackedRowAsAFullBuffer) {
    TDsRowAccessor accessor(
        MakeColumns({{"ID", stInteger}, {"NAME", stString, 200}, {"DATA", stBinaryStream}}));
    TDsRowArena arena(accessor.GetRowSize());
    accessor.SetArena(&arena);
    TDsRowBuffer* row = accessor.Alloc();
    std::vector<TDsRowBuffer*> packed;
    std::vector<std::weak_ptr<IDsBlob>> blobs;
    for (int i = 0; i < 50; ++i) {
        accessor.SetInt(1, i);
        accessor.SetString(2, "n");
        accessor.SetString(3, "blob");
        blobs.push_back(accessor.GetBlobObject(row, 3));
        packed.push_back(accessor.PackBuffer(row));
    }
    accessor.Dispose();
    std::vector<std::pair<const uint8_t*, size_t>> spans;
    for (TDsRowBuffer* buffer : packed) {
        spans.emplace_back(reinterpret_cast<const uint8_t*>(buffer), accessor.PackedSize(buffer));
        accessor.DisposeBuffer(buffer);
        arena.Release(buffer);  // ignored as well
    }
    for (const auto& blob : blobs) EXPECT_TRUE(blob.expired());

    std::vector<TDsRowBuffer*> full(packed.size());
    for (TDsRowBuffer*& buffer : full) {
        accessor.AllocBuffer(buffer);
        const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
        for (const auto& [start, size] : spans)
            EXPECT_FALSE(bytes < start + size && start < bytes + accessor.GetRowSize());
        accessor.SetRowBuffer(buffer);
        accessor.SetString(2, std::string(200, 'w'));  // the whole slot is its own
    }
    // Full buffers are still reused.
    TDsRowBuffer* released = full[7];
    accessor.DisposeBuffer(released);
    accessor.AllocBuffer(full[7]);
    EXPECT_EQ(full[7], released);
    for (TDsRowBuffer* buffer : full) accessor.DisposeBuffer(buffer);
    // Packing needs an arena.
    TDsRowAccessor plain(MakeColumns({{"ID", stInteger}}));
    TDsRowBuffer* plainRow = plain.Alloc();
    EXPECT_EQ(ErrorOf([&] { plain.PackBuffer(plainRow); }), "Internal error");
    plain.Dispose();
}

// A text slot filled to its last byte without a terminator (written through
// GetColumnData) packs as its text up to the precision, terminated.
TEST(RowArena, PackedTextsAreAlwaysTerminated) {
    TDsRowAccessor accessor(
        MakeColumns({{"S", stString, 4}, {"W", stUnicodeString, 2}, {"I", stInteger}}));
    TDsRowArena arena(accessor.GetRowSize());
    accessor.SetArena(&arena);
    TDsRowBuffer* row = accessor.Alloc();
    accessor.SetString(1, "");
    accessor.SetUnicodeString(2, u"");
    accessor.SetInt(3, 7);
    bool isNull = false;
    std::memset(accessor.GetColumnData(1, isNull), 'x', 5);
    std::memset(accessor.GetColumnData(2, isNull), 'y', 6);
    TDsRowBuffer* packed = accessor.PackBuffer(row);
    accessor.SetRowBuffer(packed);
    EXPECT_EQ(std::string(accessor.GetPChar(1, isNull)), "xxxx");
    EXPECT_EQ(accessor.GetUnicodeString(2, isNull), u"\u7979\u7979");
    EXPECT_EQ(accessor.GetInt(3, isNull), 7);
    accessor.DisposeBuffer(packed);
    accessor.SetRowBuffer(row);
    accessor.Dispose();
}

// A packed row of 64 KiB or more refers to its texts by 32-bit distances:
// packed or filled at once, every text reads back whole.
TEST(RowArena, WideRowsReferToTheirTextsByWideDistances) {
    TDsRowAccessor accessor(
        MakeColumns({{"S", stString, 70000}, {"T", stString, 8}, {"I", stInteger}}));
    TDsRowArena arena(accessor.GetRowSize());
    accessor.SetArena(&arena);
    const std::string big(65600, 'a');
    TDsRowBuffer* row = accessor.Alloc();
    accessor.SetString(1, big);
    accessor.SetString(2, "abc");
    accessor.SetInt(3, 7);
    TDsRowBuffer* packed = accessor.PackBuffer(row);
    accessor.BeginPackedFill();
    accessor.SetString(1, big);
    accessor.SetString(2, "abc");
    accessor.SetInt(3, 7);
    TDsRowBuffer* filled = accessor.EndPackedFill();
    for (TDsRowBuffer* buffer : {packed, filled}) {
        // The header, two references of a null byte and 4 bytes, the
        // integer, and each text between its length (a byte, or a mark and
        // 4 bytes for a long one) and its terminator.
        EXPECT_EQ(accessor.PackedSize(buffer), 6u + 2 * 5 + 5 + (big.size() + 6) + 5);
        accessor.SetRowBuffer(buffer);
        bool isNull = false;
        EXPECT_EQ(accessor.GetString(1, isNull), big);
        EXPECT_EQ(accessor.GetString(2, isNull), "abc");
        EXPECT_EQ(accessor.GetInt(3, isNull), 7);
        TDsRowBuffer* copy = accessor.Alloc();
        accessor.CopyBuffer(buffer, copy);
        EXPECT_EQ(accessor.GetString(1, isNull), big);
        EXPECT_EQ(accessor.GetString(2, isNull), "abc");
        accessor.Dispose();
        accessor.DisposeBuffer(buffer);
    }
    accessor.SetRowBuffer(row);
    accessor.Dispose();
}

// A packed row being filled starts with every column null, however many
// bytes its header and null bytes take: rows of 1 to 24 integer columns,
// filled one after another in one arena with a single column written (or
// none), each read back with that value alone.
TEST(RowArena, FilledRowsStartWithEveryColumnNull) {
    for (int columns = 1; columns <= 24; ++columns) {
        SCOPED_TRACE(columns);
        std::vector<TestColumn> shape;
        for (int c = 1; c <= columns; ++c) shape.push_back({"C" + std::to_string(c), stInteger});
        TDsRowAccessor accessor(MakeColumns(shape));
        TDsRowArena arena(accessor.GetRowSize());
        accessor.SetArena(&arena);
        // Row w has column w written (row 0 none).
        std::vector<TDsRowBuffer*> rows;
        for (int written = 0; written <= columns; ++written) {
            accessor.BeginPackedFill();
            if (written > 0) accessor.SetInt(written, -written * 1000003);
            rows.push_back(accessor.EndPackedFill());
        }
        for (int written = 0; written <= columns; ++written) {
            accessor.SetRowBuffer(rows[static_cast<size_t>(written)]);
            EXPECT_EQ(accessor.GetRowBuffer()->UpdateType, utUnmodified);
            for (int c = 1; c <= columns; ++c) {
                bool isNull = false;
                const int32_t value = accessor.GetInt(c, isNull);
                EXPECT_EQ(isNull, c != written) << "row " << written << " column " << c;
                EXPECT_EQ(value, c == written ? -written * 1000003 : 0) << "row " << written << " column " << c;
            }
        }
        for (TDsRowBuffer* row : rows) accessor.DisposeBuffer(row);
    }
}

// An accessor of the same layout, taken from one that has filled rows
// whose decimals took their full slots, fills its own rows as a new one
// does: a decimal column left unwritten stays null.
TEST(RowArena, AnAccessorTakenAfterFillsStartsItsFillsAfresh) {
    const std::string wide = "12345678901234567890.123456789";
    TDsRowAccessor source(MakeColumns({{"A", stBigDecimal}, {"B", stBigDecimal}}));
    TDsRowArena arena(source.GetRowSize());
    source.SetArena(&arena);
    source.BeginPackedFill();
    source.SetString(1, wide);
    source.SetString(2, wide);
    TDsRowBuffer* filled = source.EndPackedFill();
    std::unique_ptr<TDsRowAccessor> copies[] = {source.WithSameLayout(),
                                                source.WithLayoutFor({{stBigDecimal, 0, "X"}, {stBigDecimal, 0, "Y"}})};
    for (const std::unique_ptr<TDsRowAccessor>& copy : copies) {
        ASSERT_TRUE(copy);
        copy->SetArena(&arena);
        copy->BeginPackedFill();
        copy->SetString(1, wide);
        TDsRowBuffer* row = copy->EndPackedFill();
        copy->SetRowBuffer(row);
        bool isNull = false;
        EXPECT_EQ(copy->GetString(1, isNull), wide);
        EXPECT_TRUE(copy->IsNull(2));
        copy->DisposeBuffer(row);
    }
    source.DisposeBuffer(filled);
}

// A packed row keeps a decimal of up to 55 bits of unscaled value in its
// compact slot and any other beside its values: either way every digit and
// the scale read back, packed or filled at once (from a text, or as a reader
// of native rows fills it), read as the same double, and compare in full.
TEST(RowArena, DecimalsKeepEveryDigitInCompactAndEscapedSlots) {
    TDsRowAccessor accessor(MakeColumns({{"D", stBigDecimal}, {"S", stString, 4}}));
    TDsRowArena arena(accessor.GetRowSize());
    accessor.SetArena(&arena);
    const std::vector<std::string> texts = {
        "0", "-0.01", "99999999.99", "-99999999.99", "36028797018963967", "-36028797018963968",
        "36028797018963968", "-36028797018963969", "0.00000000000000000000000000000000000001",
        "-99999999999999999999999999999999999999", "1.50", "12345678901234567890.123456789",
        "123456789012345678901234567890123456789012"};
    // Those beyond 55 bits, or of more digits than a decimal keeps.
    const std::vector<bool> escaped = {false, false, false, false, false, false, true,
                                       true,  false, true,  false, true,  true};
    std::vector<TDsRowBuffer*> rows;
    for (const std::string& text : texts) {
        TDsRowBuffer* full = accessor.Alloc();
        accessor.SetString(1, text);
        accessor.SetString(2, "ab");
        rows.push_back(accessor.PackBuffer(full));
        accessor.Dispose();
        accessor.BeginPackedFill();
        accessor.SetString(1, text);
        accessor.SetString(2, "ab");
        rows.push_back(accessor.EndPackedFill());
        accessor.BeginPackedFill();
        accessor.FillDecimalText(1, text);
        accessor.FillString(2, "ab");
        rows.push_back(accessor.EndPackedFill());
        // As a reader of numbers fills it (a text of more digits as its text).
        accessor.BeginPackedFill();
        if (TDsDecimal decimal; TryTextToDecimal(text, decimal))
            accessor.FillDecimal(1, decimal);
        else
            accessor.FillDecimalText(1, text);
        accessor.FillString(2, "ab");
        rows.push_back(accessor.EndPackedFill());
    }
    constexpr size_t ways = 4;
    TDsRowBuffer* reference = accessor.Alloc();
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& text = texts[i / ways];
        SCOPED_TRACE(text);
        accessor.SetRowBuffer(reference);
        accessor.SetString(1, text);
        accessor.SetString(2, "ab");
        bool isNull = false;
        const std::string expected = accessor.GetString(1, isNull);
        const long double number = accessor.GetBigDecimal(1, isNull);
        const double rounded = accessor.GetDouble(1, isNull);
        // Up to 55 bits in place, the rest beside the values.
        const size_t compact = 6 + 9 + 3 + 4;
        EXPECT_EQ(accessor.PackedSize(reference), compact + (escaped[i / ways] ? 18 : 0));
        accessor.SetRowBuffer(rows[i]);
        EXPECT_EQ(accessor.GetString(1, isNull), expected);
        EXPECT_FALSE(isNull);
        EXPECT_EQ(accessor.GetBigDecimal(1, isNull), number);
        EXPECT_EQ(std::bit_cast<uint64_t>(accessor.GetDouble(1, isNull)),
                  std::bit_cast<uint64_t>(rounded));
        EXPECT_FALSE(isNull);
        EXPECT_EQ(accessor.GetString(2, isNull), "ab");
        EXPECT_EQ(accessor.PackedSize(rows[i]), accessor.PackedSize(reference));
        // Unpacked, and compared with every other row as the full rows compare.
        TDsRowBuffer* copy = accessor.Alloc();
        accessor.CopyBuffer(rows[i], copy);
        EXPECT_EQ(accessor.GetString(1, isNull), expected);
        for (size_t j = 0; j < rows.size(); ++j) {
            TDsRowBuffer* other = accessor.Alloc();
            accessor.SetString(1, texts[j / ways]);
            EXPECT_EQ(accessor.CompareBuffers(rows[i], rows[j], {1}, {true}),
                      accessor.CompareBuffers(copy, other, {1}, {true})) << texts[j / ways];
            accessor.Dispose();
        }
        accessor.SetRowBuffer(copy);
        accessor.Dispose();
    }
    // A null decimal takes no room beyond its slot.
    accessor.BeginPackedFill();
    accessor.SetString(1, texts.back());
    accessor.SetNull(1);
    TDsRowBuffer* nullRow = accessor.EndPackedFill();
    EXPECT_TRUE(accessor.IsNull(1));
    EXPECT_EQ(accessor.PackedSize(nullRow), 6u + 9 + 3);
    // So does one filled in its compact slot and then made null.
    accessor.BeginPackedFill();
    accessor.FillDecimalText(1, "-0.01");
    accessor.SetNull(1);
    TDsRowBuffer* filledNull = accessor.EndPackedFill();
    bool isNull = false;
    EXPECT_EQ(accessor.GetDouble(1, isNull), 0);
    EXPECT_TRUE(isNull);
    EXPECT_EQ(accessor.PackedSize(filledNull), 6u + 9 + 3);
    for (TDsRowBuffer* row : rows) accessor.DisposeBuffer(row);
    accessor.DisposeBuffer(nullRow);
    accessor.DisposeBuffer(filledNull);
    accessor.SetRowBuffer(reference);
    accessor.Dispose();
}

// A packed row keeps a date of whole days in a compact 4-byte slot and any
// other moment beside its values, every bit of the double kept.
TEST(RowArena, DatesKeepEveryBitInCompactAndEscapedSlots) {
    TDsRowAccessor accessor(MakeColumns({{"D", stDate}, {"S", stString, 4}}));
    TDsRowArena arena(accessor.GetRowSize());
    accessor.SetArena(&arena);
    // Year 1, year 9999, today, the epoch; then a fraction, minus zero, a
    // day beyond 2^23 and not a number.
    const std::vector<double> days = {-693593.0, 2958465.0, 46000.0, 0.0, 1.5, -0.0, 9000000.0,
                                      std::numeric_limits<double>::quiet_NaN()};
    for (size_t i = 0; i < days.size(); ++i) {
        const double day = days[i];
        SCOPED_TRACE(i);
        TDsRowBuffer* full = accessor.Alloc();
        accessor.FillValue(1, day);
        accessor.SetString(2, "ab");
        TDsRowBuffer* packed = accessor.PackBuffer(full);
        accessor.Dispose();
        accessor.BeginPackedFill();
        accessor.FillValue(1, day);
        accessor.SetString(2, "ab");
        TDsRowBuffer* filled = accessor.EndPackedFill();
        // As a reader of native rows fills a date.
        accessor.BeginPackedFill();
        accessor.FillDate(1, day);
        accessor.FillString(2, "ab");
        TDsRowBuffer* dated = accessor.EndPackedFill();
        for (TDsRowBuffer* row : {packed, filled, dated}) {
            EXPECT_EQ(accessor.PackedSize(row), 6u + 5 + 3 + 4 + (i < 4 ? 0 : 9));
            accessor.SetRowBuffer(row);
            bool isNull = false;
            const double read = accessor.GetTimestamp(1, isNull);
            EXPECT_FALSE(isNull);
            EXPECT_EQ(std::memcmp(&read, &day, sizeof(day)), 0) << read;
            if (!std::isnan(day)) {
                EXPECT_EQ(accessor.GetDate(1, isNull), std::trunc(day));
            }
            TDsRowBuffer* copy = accessor.Alloc();
            accessor.CopyBuffer(row, copy);
            const double copied = accessor.GetTimestamp(1, isNull);
            EXPECT_EQ(std::memcmp(&copied, &day, sizeof(day)), 0) << copied;
            EXPECT_EQ(accessor.CompareBuffers(row, copy, {1}, {true}),
                      accessor.CompareBuffers(copy, copy, {1}, {true}));
            accessor.Dispose();
            accessor.DisposeBuffer(row);
        }
    }
    // Filled in its compact slot and then made null: null, and no room taken.
    accessor.BeginPackedFill();
    accessor.FillDate(1, 46000.0);
    accessor.SetNull(1);
    TDsRowBuffer* nullRow = accessor.EndPackedFill();
    bool isNull = false;
    EXPECT_EQ(accessor.GetDate(1, isNull), 0);
    EXPECT_TRUE(isNull);
    EXPECT_EQ(accessor.PackedSize(nullRow), 6u + 5 + 3);
    accessor.DisposeBuffer(nullRow);
}

// A date marked inexact keeps its value and its mark in a packed row, which
// then keeps it escaped: packed from a full row, or filled in full or in its
// compact slot; copies keep the mark, a write clears it. A null keeps its
// mark too. A compact date of a packed row has no room for one.
TEST(RowArena, AnInexactDateKeepsItsMarkInPackedRows) {
    TDsRowAccessor accessor(MakeColumns({{"D", stDate}, {"S", stString, 4}}));
    TDsRowArena arena(accessor.GetRowSize());
    accessor.SetArena(&arena);
    enum Way { Packed, FilledInFull, FilledCompact, PackedNull, Unmarked };
    for (const Way way : {Packed, FilledInFull, FilledCompact, PackedNull, Unmarked}) {
        SCOPED_TRACE(way);
        TDsRowBuffer* row = nullptr;
        if (way == FilledInFull || way == FilledCompact) {
            accessor.BeginPackedFill();
            if (way == FilledCompact)
                accessor.FillDate(1, 46000.0);
            else
                accessor.SetDate(1, 46000.0);
            accessor.MarkInexact(1);
            accessor.FillString(2, "ab");
            row = accessor.EndPackedFill();
        } else {
            TDsRowBuffer* full = accessor.Alloc();
            if (way == PackedNull)
                accessor.SetNull(1);
            else
                accessor.SetDate(1, 46000.0);
            if (way != Unmarked) accessor.MarkInexact(1);
            accessor.SetString(2, "ab");
            row = accessor.PackBuffer(full);
            accessor.Dispose();
        }
        const bool null = way == PackedNull;
        const bool marked = way != Unmarked;
        EXPECT_EQ(accessor.PackedSize(row), 6u + 5 + 3 + 4 + (marked && !null ? 9 : 0));
        TDsRowBuffer* copy = accessor.Alloc();
        accessor.CopyBuffer(row, copy);
        for (TDsRowBuffer* buffer : {row, copy}) {
            accessor.SetRowBuffer(buffer);
            bool isNull = false;
            EXPECT_EQ(accessor.GetDate(1, isNull), null ? 0.0 : 46000.0);
            EXPECT_EQ(isNull, null);
            EXPECT_EQ(accessor.IsExact(1), !marked);
        }
        EXPECT_EQ(accessor.CompareBuffers(row, copy, {1}, {true}), 0);
        accessor.SetDate(1, 46001.0);
        EXPECT_TRUE(accessor.IsExact(1));
        accessor.Dispose();
        accessor.SetRowBuffer(row);
        if (way == Unmarked) {
            EXPECT_EQ(ErrorOf([&] { accessor.MarkInexact(1); }), "Internal error");
        }
        accessor.DisposeBuffer(row);
    }
}

// A String, Bytes or stream value marked inexact reads whole and present,
// with its mark, in a full row, a packed row made of it and one filled in
// place, and in copies of each; a write clears the mark.
TEST(RowArena, AnInexactTextOrBytesValueKeepsItsMarkAndValue) {
    TDsRowAccessor accessor(
        MakeColumns({{"S", stString, 8}, {"B", stBytes, 8}, {"I", stInteger}, {"T", stAsciiStream}}));
    TDsRowArena arena(accessor.GetRowSize());
    accessor.SetArena(&arena);
    const std::string text("\0\xff", 2);
    enum Way { Full, Packed, Filled };
    for (const Way way : {Full, Packed, Filled}) {
        SCOPED_TRACE(way);
        TDsRowBuffer* row = nullptr;
        if (way == Filled) {
            accessor.BeginPackedFill();
            accessor.SetString(1, text);
            accessor.MarkInexact(1);
            accessor.SetString(2, text);
            accessor.MarkInexact(2);
            accessor.SetInt(3, 7);
            accessor.SetBlobText(4, text);
            accessor.MarkInexact(4);
            row = accessor.EndPackedFill();
        } else {
            row = accessor.Alloc();
            accessor.SetString(1, text);
            accessor.SetString(2, text);
            accessor.SetBlobText(4, text);
            accessor.MarkInexact(1);
            accessor.MarkInexact(2);
            accessor.MarkInexact(4);
            accessor.SetInt(3, 7);
            if (way == Packed) {
                TDsRowBuffer* full = row;
                row = accessor.PackBuffer(full);
                accessor.DisposeBuffer(full);
            }
        }
        TDsRowBuffer* copy = accessor.Alloc();
        accessor.CopyBuffer(row, copy);
        TDsRowBuffer* packedCopy = accessor.PackBuffer(copy);
        for (TDsRowBuffer* buffer : {row, copy, packedCopy}) {
            accessor.SetRowBuffer(buffer);
            for (int32_t column : {1, 2, 4}) {
                SCOPED_TRACE(column);
                bool isNull = true;
                EXPECT_EQ(accessor.GetString(column, isNull), text);
                EXPECT_FALSE(isNull);
                EXPECT_FALSE(accessor.IsNull(column));
                EXPECT_EQ(accessor.ValueLength(column), text.size());
                EXPECT_FALSE(accessor.IsExact(column));
            }
            bool isNull = true;
            EXPECT_EQ(accessor.GetBytes(2, isNull), TByteDynArray(text.begin(), text.end()));
            EXPECT_EQ(accessor.GetInt(3, isNull), 7);
            EXPECT_EQ(accessor.CompareBuffers(row, buffer, {1, 2, 4}, {true, true, true}), 0);
        }
        accessor.SetRowBuffer(copy);
        accessor.SetString(1, "a");
        accessor.SetBytes(2, TByteDynArray{1});
        accessor.SetBlobText(4, "a");
        for (int32_t column : {1, 2, 4}) EXPECT_TRUE(accessor.IsExact(column));
        // A stream's text written through the text setters (as a row read
        // back from the server takes it) clears the mark too.
        accessor.MarkInexact(4);
        accessor.SetString(4, "b");
        EXPECT_TRUE(accessor.IsExact(4));
        bool isNull = true;
        EXPECT_EQ(accessor.GetString(4, isNull), "b");
        accessor.DisposeBuffer(copy);
        accessor.DisposeBuffer(packedCopy);
        accessor.DisposeBuffer(row);
        accessor.SetRowBuffer(nullptr);
    }
}

// A String or Bytes value cut to its column's room is remembered, the
// longest one, for its holder to widen the column; a row of a narrower
// layout is copied whole into a wider one (or into streams), from a full
// and from a packed row, its blobs shared and its arena texts copied.
TEST(RowAccessorWidening, CutValuesAreToldAndRowsCopyIntoAWiderLayout) {
    const std::string longText = std::string("ab\0cd", 5) + std::string(40, 'x');
    const std::string longBytes = std::string("\0\1\2", 3) + std::string(30, 'y');
    TDsRowAccessor narrow(MakeColumns({{"T", stString, 4}, {"B", stBytes, 4}, {"I", stInteger},
                                       {"N", stAsciiStream}, {"D", stBigDecimal, 18}}));
    TDsRowArena arena(narrow.GetRowSize());
    narrow.SetArena(&arena);
    int32_t column = 0;
    size_t size = 0;
    EXPECT_FALSE(narrow.TakeCutValue(column, size));

    // A full row written by the setters, and a packed one filled in place.
    TDsRowBuffer* full = nullptr;
    narrow.AllocBuffer(full);
    narrow.SetRowBuffer(full);
    narrow.SetString(1, "abcd");
    EXPECT_FALSE(narrow.TakeCutValue(column, size));  // as long as the room: not cut
    narrow.SetString(1, longText);
    narrow.SetBytes(2, TByteDynArray(longBytes.begin(), longBytes.end()));
    narrow.SetInt(3, 7);
    narrow.SetBlobText(4, "note");
    narrow.SetString(5, "12.50");
    bool present = false;
    const std::string decimal = narrow.GetString(5, present);
    ASSERT_TRUE(narrow.TakeCutValue(column, size));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(size, longText.size());
    EXPECT_FALSE(narrow.TakeCutValue(column, size));
    narrow.BeginPackedFill();
    narrow.FillString(1, "abcdefgh");
    narrow.SetBytes(2, TByteDynArray(longBytes.begin(), longBytes.end()));
    narrow.SetBlob(4, std::make_shared<TDsAbstractBlob>("shared", 6));
    TDsRowBuffer* packed = narrow.EndPackedFill();
    ASSERT_TRUE(narrow.TakeCutValue(column, size));
    EXPECT_EQ(column, 2);
    EXPECT_EQ(size, longBytes.size());

    struct Case {
        const char* Name;
        TDsSQLType Text, Bytes;
    };
    for (const Case& c : {Case{"wider", stString, stBytes}, Case{"streams", stAsciiStream, stBinaryStream}}) {
        SCOPED_TRACE(c.Name);
        TDsRowAccessor wide(MakeColumns({{"T", c.Text, 64}, {"B", c.Bytes, 64}, {"I", stInteger},
                                         {"N", stAsciiStream}, {"D", stBigDecimal, 18}}));
        TDsRowArena wideArena(wide.GetRowSize());
        wide.SetArena(&wideArena);
        TDsRowBuffer* copy = nullptr;
        wide.AllocBuffer(copy);
        bool isNull = false;

        // The full row: only what it kept (the cut text stays cut).
        full->Index = 5;
        wide.CopyRowOf(narrow, full, copy);
        wide.SetRowBuffer(copy);
        EXPECT_EQ(copy->Index, 5);
        EXPECT_EQ(wide.GetString(1, isNull), std::string("ab\0c", 4));
        EXPECT_EQ(wide.GetInt(3, isNull), 7);
        EXPECT_EQ(wide.GetString(4, isNull), "note");
        EXPECT_EQ(wide.GetString(5, isNull), decimal);
        // The packed row: the nulls stay null, the blob is shared.
        wide.CopyRowOf(narrow, packed, copy);
        EXPECT_FALSE(IsPackedRow(copy));
        EXPECT_EQ(wide.GetString(1, isNull), "abcd");
        EXPECT_FALSE(isNull);
        const TByteDynArray bytes = wide.GetBytes(2, isNull);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), longBytes.substr(0, 4));
        wide.GetInt(3, isNull);
        EXPECT_TRUE(isNull);
        EXPECT_EQ(wide.GetBlobObject(copy, 4), narrow.GetBlobObject(packed, 4));
        EXPECT_TRUE(wide.IsNull(5));
        // A wide text written now is whole.
        wide.SetString(1, longText);
        EXPECT_EQ(wide.GetString(1, isNull), longText);
        EXPECT_FALSE(wide.TakeCutValue(column, size));
        wide.DisposeBuffer(copy);
    }
    narrow.DisposeBuffer(packed);
    narrow.DisposeBuffer(full);
}
