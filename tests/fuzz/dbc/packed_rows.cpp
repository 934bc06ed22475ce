// Rows of any shape and content, stored packed as a cached result set stores
// them: every reading of the packed row answers as the full row does, a copy
// unpacked from it equals the full row, and the dates and numbers a server
// sends are read without a fault whatever their text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dbc/DsDbcCache.h"
#include "dbc/DsSysUtils.h"
#include "support/FuzzSeeds.h"

namespace {

constexpr TDsSQLType Types[] = {stBoolean, stByte,   stShort,     stInteger,       stLong,
                                stFloat,   stDouble, stBigDecimal, stString,       stUnicodeString,
                                stBytes,   stDate,   stTime,      stTimestamp,     stAsciiStream,
                                stBinaryStream};

// Reads the input byte by byte; zero past its end.
struct TInput {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    std::string Text(size_t Most) {
        const size_t count = std::min<size_t>(Byte() % (Most + 1), Size - std::min(At, Size));
        std::string text(reinterpret_cast<const char*>(Data + At), count);
        At += count;
        return text;
    }
};

bool SameValue(const TDsVariant& A, const TDsVariant& B) {
    return A.Kind == B.Kind && A.BooleanValue == B.BooleanValue &&
           A.IntegerValue == B.IntegerValue &&
           (A.FloatValue == B.FloatValue || (A.FloatValue != A.FloatValue && B.FloatValue != B.FloatValue)) &&
           A.StringValue == B.StringValue && A.UnicodeValue == B.UnicodeValue &&
           (A.DateTimeValue == B.DateTimeValue ||
            (A.DateTimeValue != A.DateTimeValue && B.DateTimeValue != B.DateTimeValue));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Run with QUORVIA_FUZZ_SEEDS=<folder> it writes its seeds there and ends.
    using namespace std::string_literals;
    const std::vector<std::string> seeds{
        "\x05\x03\x08\x0e\x0a\x0b\x05" "2008-09-01 12:30:15\x10" "abc\0def\xff\x07nota"s,
        "\x10\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"s};
    MaybeWriteFuzzSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 8192) return 0;
    TInput input{data, size};
    // The readers of server texts on the whole input.
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    (void)AnsiSqlDateToDateTime(whole);
    (void)TimestampStrToDateTime(whole);
    (void)SqlStrToFloatDef(whole, 0);

    TDsColumnInfoList columns;
    const int count = 1 + input.Byte() % 16;
    for (int i = 0; i < count; ++i) {
        TDsColumnInfo& info = columns.Add();
        info.ColumnLabel = "C" + std::to_string(i);
        info.ColumnType = Types[input.Byte() % std::size(Types)];
        info.Precision = input.Byte() % 40;
    }
    TDsRowAccessor rows(columns);
    TDsRowArena arena(rows.GetRowSize());
    rows.SetArena(&arena);
    TDsRowBuffer* full = rows.Alloc();
    for (int32_t i = 1; i <= count; ++i) {
        switch (input.Byte() % 8) {
            case 0: rows.SetNull(i); break;
            case 1: rows.SetLong(i, static_cast<int64_t>(input.Byte()) * 1000003 - 70000000); break;
            case 2: rows.SetDouble(i, static_cast<double>(input.Byte()) / 7 - 10); break;
            case 3: rows.SetTimestamp(i, static_cast<double>(input.Byte()) * 97.125 - 9000); break;
            case 4: rows.SetBlobText(i, input.Text(60)); [[fallthrough]];
            default: rows.SetString(i, input.Text(60)); break;
        }
    }
    bool sourceWhole = false;
    TDsRowBuffer* packed = rows.PackBuffer(full, &sourceWhole);
    TDsRowBuffer* copy = nullptr;
    rows.AllocBuffer(copy);
    rows.CopyColumns(packed, copy);
    TIntegerDynArray indices;
    TBooleanDynArray directions;
    for (int32_t i = 1; i <= count; ++i) {
        // Blobs moved to the packed row: only their nullness is left in full.
        const TDsSQLType type = columns[i - 1].ColumnType;
        const bool stream = type == stAsciiStream || type == stBinaryStream;
        rows.SetRowBuffer(packed);
        const TDsVariant fromPacked = rows.GetValue(i);
        const bool packedNull = rows.IsNull(i);
        rows.SetRowBuffer(copy);
        if (!SameValue(fromPacked, rows.GetValue(i)) || packedNull != rows.IsNull(i)) std::abort();
        if (stream && !sourceWhole) continue;
        rows.SetRowBuffer(full);
        if (!SameValue(fromPacked, rows.GetValue(i)) || packedNull != rows.IsNull(i)) std::abort();
        indices.push_back(i);
        directions.push_back(true);
    }
    if (rows.CompareBuffers(full, packed, indices, directions) != 0) std::abort();
    if (rows.CompareBuffers(copy, packed, indices, directions) != 0) std::abort();
    rows.DisposeBuffer(copy);
    rows.DisposeBuffer(packed);
    rows.SetRowBuffer(full);
    rows.Dispose();
    return 0;
}
