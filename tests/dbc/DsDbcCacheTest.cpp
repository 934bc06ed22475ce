#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>

#include "dbc/DsDbcCache.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/ResultSetTestSupport.h"
#include "rtl/DateUtils.h"

namespace {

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

template <typename F>
std::string ErrorOf(F&& Action) {
    try {
        Action();
    } catch (const EDsSQLException& e) {
        return e.Message();
    }
    return "no error";
}

}  // namespace

TEST_F(RowAccessor, LayoutOfIntegerStringBoolean) {
    Use({{"A", stInteger}, {"B", stString, 10}, {"C", stBoolean}});
    EXPECT_EQ(Accessor->GetColumnLength(1), 4);
    EXPECT_EQ(Accessor->GetColumnLength(2), 11);
    EXPECT_EQ(Accessor->GetColumnLength(3), 2);
    EXPECT_EQ(Accessor->GetColumnOffset(1), 0);
    EXPECT_EQ(Accessor->GetColumnOffset(2), 5);
    EXPECT_EQ(Accessor->GetColumnOffset(3), 17);
    EXPECT_EQ(Accessor->GetColumnsSize(), 20);
    EXPECT_EQ(Accessor->GetRowSize(), 26);

    // The null byte comes right before each value, after a 6-byte header.
    Accessor->SetInt(1, 0x01020304);
    Accessor->SetString(2, "abc");
    const auto* bytes = reinterpret_cast<const uint8_t*>(Accessor->GetRowBuffer());
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[7], 0x04);
    EXPECT_EQ(bytes[10], 0x01);
    EXPECT_EQ(bytes[11], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 12)), "abc");
    EXPECT_EQ(bytes[23], 1);  // the boolean is still null
}

TEST_F(RowAccessor, SlotLengthOfEveryType) {
    const std::vector<std::pair<TDsSQLType, int32_t>> cases = {
        {stBoolean, 2},  {stByte, 1},      {stShort, 2},         {stInteger, 4},
        {stLong, 8},     {stFloat, 4},     {stDouble, 8},        {stBigDecimal, 10},
        {stString, 6},   {stUnicodeString, 12}, {stBytes, 7},    {stDate, 8},
        {stTime, 8},     {stTimestamp, 8}, {stAsciiStream, int32_t(sizeof(void*))},
        {stUnicodeStream, int32_t(sizeof(void*))}, {stBinaryStream, int32_t(sizeof(void*))},
        {stUnknown, 0}};
    for (const auto& [type, length] : cases) {
        Use({{"A", type, 5}});
        EXPECT_EQ(Accessor->GetColumnLength(1), length) << GetSQLTypeName(type);
        EXPECT_EQ(Accessor->GetRowSize(), 6 + length + 1) << GetSQLTypeName(type);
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
