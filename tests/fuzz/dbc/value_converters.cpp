// Hostile column values through the value converters: a Firebird result
// descriptor whose variables (texts, integers with any scale, floats, dates,
// booleans, nulls) hold the input's bytes, read with every getter; the
// parameter descriptor's setters given the input's numbers and texts; and
// the cached result set's conversions between every pair of types. Each read
// answers a value or raises a conversion error, never undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcMetadata.h"
#include "dbc/drivers/interbase/DsDbcInterbase6Utils.h"
#include "dbc/drivers/interbase/DsPlainFirebirdDriver.h"
#include "support/FuzzSeeds.h"

using namespace InterbaseClient;

namespace {

// The input read front to back; zeros once it is used up.
class Input {
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader.
    Input(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    // Zeros past the end let any short input describe a complete case, so callers need no length
    // checks.
    uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    void Bytes(void* out, size_t n) {
        auto* p = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i) p[i] = Byte();
    }
    // Copies raw bytes in the machine's own order, so T must be a trivially copyable type.
    template <typename T>
    T Value() {
        T v{};
        Bytes(&v, sizeof v);
        return v;
    }
    // Takes one length byte and then that many bytes, 0 to 47. A length byte of 50 gives two
    // characters, and a text cut short by the input's end is filled up with zero bytes.
    std::string Text() {
        const size_t n = Byte() % 48;
        std::string s(n, '\0');
        Bytes(s.data(), n);
        return s;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

// Builds the driver on the first call and shares it afterwards. The folder and FIREBIRD_LOCK are
// set up before Initialize, so that the client library finds them when it starts.
IDsInterbasePlainDriverPtr Client() {
    static const IDsInterbasePlainDriverPtr plain = [] {
        const std::string lock = "/tmp/quorvia-fuzz-fb-lock";
        std::system(("mkdir -p " + lock).c_str());
        setenv("FIREBIRD_LOCK", lock.c_str(), 1);
        auto driver = std::make_shared<TDsFirebird20PlainDriver>();
        driver->Initialize();
        return driver;
    }();
    return plain;
}

// A Length of 0 marks a type without a fixed size, for which Describe draws the length from the
// input.
struct VarType {
    int16_t Code;
    int16_t Length;
};
const VarType kTypes[] = {{SQL_TEXT, 0},        {SQL_VARYING, 0},     {SQL_SHORT, 2},       {SQL_LONG, 4},
                          {SQL_INT64, 8},       {SQL_FLOAT, 4},       {SQL_DOUBLE, 8},      {SQL_D_FLOAT, 8},
                          {SQL_TYPE_DATE, 4},   {SQL_TYPE_TIME, 4},   {SQL_TIMESTAMP, 8},   {SQL_BOOLEAN_FB3, 1}};

// Wraps a single call, so that one conversion error does not skip the calls after it. Anything not
// derived from std::exception still gets out and ends the run.
template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
        // Conversion and range errors.
    }
}

template <typename Block>
std::shared_ptr<Block> Describe(Input& in, int count, bool forParameters) {
    // The block receives the addresses of these handles, so they are static to outlive it. They
    // stay zero because no database is attached.
    static isc_db_handle db = 0;
    static isc_tr_handle tr = 0;
    auto block = std::make_shared<Block>(Client(), &db, &tr);
    block->GetXSQLDA()->sqld = static_cast<int16_t>(count);
    // The room for the variables follows from sqld, so sqld is set first and sqlvar is written
    // only afterwards.
    block->GrowToDescribed();
    for (int i = 0; i < count; ++i) {
        XSQLVAR& var = block->GetXSQLDA()->sqlvar[i];
        // One byte gives both type and nullability. For 0x84 the low seven bits are 4, which picks
        // SQL_INT64, and the top bit becomes the lowest bit of sqltype, Firebird's mark of a
        // nullable column.
        const uint8_t kind = in.Byte();
        const VarType& type = kTypes[(kind & 0x7f) % std::size(kTypes)];
        var.sqltype = static_cast<int16_t>(type.Code | (kind >> 7));
        var.sqllen = type.Length ? type.Length : static_cast<int16_t>(1 + in.Byte() % 40);
        const bool exact = type.Code == SQL_SHORT || type.Code == SQL_LONG || type.Code == SQL_INT64;
        // Only the exact integers carry a scale, from 0 down to -18. A byte of 21 gives -2, under
        // which a stored 12345 means 123.45.
        var.sqlscale = exact ? static_cast<int16_t>(-(in.Byte() % 19)) : 0;
        var.aliasname_length = 1;
        var.aliasname[0] = static_cast<char>('A' + i);
    }
    // Comes last because the buffers' sizes depend on the types and lengths set above.
    block->AllocateVariableBuffers(forParameters);
    return block;
}

void ResultDescriptor(Input& in) {
    const int count = 1 + in.Byte() % 6;
    auto block = Describe<TDsResultSQLDA>(in, count, false);
    for (int i = 0; i < count; ++i) {
        XSQLVAR& var = block->GetXSQLDA()->sqlvar[i];
        // A VARYING buffer starts with a two-byte length ahead of its sqllen characters. The
        // nullable bit is masked off before the type is compared.
        const size_t size = (var.sqltype & ~1) == SQL_VARYING ? size_t(var.sqllen) + 2 : size_t(var.sqllen);
        in.Bytes(var.sqldata, size);
        if ((var.sqltype & ~1) == SQL_VARYING) {
            // The client never writes a length beyond the room it has.
            uint16_t length;
            std::memcpy(&length, var.sqldata, 2);
            // The remainder keeps the length within 0 to sqllen. With sqllen 10, a length of 65535
            // becomes 65535 % 11 = 8.
            length = static_cast<uint16_t>(length % (var.sqllen + 1));
            std::memcpy(var.sqldata, &length, 2);
        }
        // The indicator exists only where the block allocated one. One byte value in four makes
        // the column null, and so does an exhausted input, which reads as 0.
        if (var.sqlind) *var.sqlind = (in.Byte() & 3) == 0 ? -1 : 0;
    }
    for (int i = 0; i < count; ++i) {
        // Done once per column and not before each getter, so later getters of a column also meet
        // whatever the earlier ones cached.
        block->ClearCache();
        Guarded([&] { block->GetString(i); });
        Guarded([&] { block->GetBoolean(i); });
        Guarded([&] { block->GetByte(i); });
        Guarded([&] { block->GetShort(i); });
        Guarded([&] { block->GetInt(i); });
        Guarded([&] { block->GetLong(i); });
        Guarded([&] { block->GetFloat(i); });
        Guarded([&] { block->GetDouble(i); });
        Guarded([&] { block->GetBigDecimal(i); });
        Guarded([&] { block->GetBytes(i); });
        Guarded([&] { block->GetDate(i); });
        Guarded([&] { block->GetTime(i); });
        Guarded([&] { block->GetTimestamp(i); });
        Guarded([&] { block->GetValue(i); });
    }
}

// Number and text are drawn for each parameter even when its setter uses neither, so the byte that
// picks the setter follows them in every round. The integer setters draw their value after that
// byte.
void ParameterDescriptor(Input& in) {
    const int count = 1 + in.Byte() % 4;
    auto block = Describe<TDsParamsSQLDA>(in, count, true);
    for (int i = 0; i < count; ++i) {
        const double number = in.Value<double>();
        const std::string text = in.Text();
        switch (in.Byte() % 12) {
            case 0: Guarded([&] { block->SetDouble(i, number); }); break;
            case 1: Guarded([&] { block->SetBigDecimal(i, number); }); break;
            case 2: Guarded([&] { block->SetFloat(i, static_cast<float>(number)); }); break;
            case 3: Guarded([&] { block->SetDate(i, number); }); break;
            case 4: Guarded([&] { block->SetTime(i, number); }); break;
            case 5: Guarded([&] { block->SetTimestamp(i, number); }); break;
            case 6: Guarded([&] { block->SetString(i, text); }); break;
            case 7: Guarded([&] { block->SetLong(i, in.Value<int64_t>()); }); break;
            case 8: Guarded([&] { block->SetInt(i, in.Value<int32_t>()); }); break;
            case 9: Guarded([&] { block->SetShort(i, in.Value<int16_t>()); }); break;
            case 10: Guarded([&] { block->SetBoolean(i, number != 0); }); break;
            default: Guarded([&] { block->SetNull(i, true); }); break;
        }
    }
}

// One row of a cached result set, each column of a type the input picks and
// stored through a setter of another type, then read with every getter.
void CachedRow(Input& in) {
    const int count = 1 + in.Byte() % 4;
    TDsColumnInfoList columns;
    for (int i = 0; i < count; ++i) {
        TDsColumnInfo& column = columns.Add();
        column.ColumnLabel = std::string(1, static_cast<char>('A' + i));
        // Gives the types from 1 up to and including stTimestamp, which leaves out the value 0 and
        // the types declared after stTimestamp.
        column.ColumnType = static_cast<TDsSQLType>(1 + in.Byte() % stTimestamp);
        // Precision and scale are drawn independently, so a column may have precision 1 and scale
        // 19.
        column.Precision = column.ColumnDisplaySize = 1 + in.Byte() % 60;
        column.Scale = in.Byte() % 20;
    }
    auto rs = std::make_shared<TDsVirtualResultSet>(columns, "");
    rs->SetConcurrency(rcUpdatable);
    rs->SetType(rtScrollInsensitive);
    // The outer guard covers moving, inserting and positioning, so the getters below run even when
    // one of these raises. The inner guards let a refused value pass, and the row is still
    // inserted with the other columns.
    Guarded([&] {
        rs->MoveToInsertRow();
        for (int i = 1; i <= count; ++i) {
            const double number = in.Value<double>();
            const std::string text = in.Text();
            switch (in.Byte() % 6) {
                case 0: Guarded([&] { rs->UpdateDouble(i, number); }); break;
                case 1: Guarded([&] { rs->UpdateBigDecimal(i, number); }); break;
                case 2: Guarded([&] { rs->UpdateString(i, text); }); break;
                case 3: Guarded([&] { rs->UpdateTimestamp(i, number); }); break;
                case 4: Guarded([&] { rs->UpdateLong(i, in.Value<int64_t>()); }); break;
                default: Guarded([&] { rs->UpdateNull(i); }); break;
            }
        }
        rs->InsertRow();
        rs->First();
    });
    // Result set columns count from 1, unlike the descriptors' variables above, which count from
    // 0.
    for (int i = 1; i <= count; ++i) {
        Guarded([&] { rs->GetString(i); });
        Guarded([&] { rs->GetBoolean(i); });
        Guarded([&] { rs->GetByte(i); });
        Guarded([&] { rs->GetShort(i); });
        Guarded([&] { rs->GetInt(i); });
        Guarded([&] { rs->GetLong(i); });
        Guarded([&] { rs->GetFloat(i); });
        Guarded([&] { rs->GetDouble(i); });
        Guarded([&] { rs->GetBigDecimal(i); });
        Guarded([&] { rs->GetDate(i); });
        Guarded([&] { rs->GetTime(i); });
        Guarded([&] { rs->GetTimestamp(i); });
        Guarded([&] { rs->GetValue(i); });
    }
}

// Lays out an input as its reader takes it: the byte that picks the test, the bytes describing the
// columns, then the number's eight bytes in the machine's order.
std::string Seed(uint8_t which, std::initializer_list<uint8_t> head, double number) {
    std::string s(1, static_cast<char>(which));
    for (uint8_t b : head) s.push_back(static_cast<char>(b));
    s.append(reinterpret_cast<const char*>(&number), sizeof number);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The first seed traced: 0 picks the result descriptor, the next 0 gives one column, 6 picks
    // SQL_DOUBLE, not nullable, and the eight bytes of 1e300 fill its buffer. A double takes no
    // length or scale byte, so its head is one byte shorter than that of the INT64 seed.
    MaybeWriteFuzzSeeds({
        // A DOUBLE of 1e300 read as integers; a scaled INT64 of the largest value.
        Seed(0, {0, 6}, 1e300),
        Seed(0, {0, 4, 2}, 9.2e18) + std::string(8, '\xff'),
        // "11111111111111111111" in a text column.
        std::string("\0\0\0\x14", 4) + "11111111111111111111",
        // A date parameter of 1e300 and a big decimal of 1e30 for a scaled column.
        Seed(1, {0, 3, 2}, 1e300) + std::string(1, '\x03'),
        Seed(1, {0, 4, 2, 0}, 1e30) + std::string(1, '\x01'),
        // A text of digits stored in a cached long column.
        std::string("\x02\x00\x05\x08\x00", 5) + std::string(8, '\0') + "\x14" "99999999999999999999" "\x02",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    // A one-byte input leaves an empty reader whose zeros still form a case: the single byte 0
    // gives one SQL_TEXT column of length 1 that holds a zero byte and is not nullable.
    Input in(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: ResultDescriptor(in); break;
        case 1: ParameterDescriptor(in); break;
        default: CachedRow(in); break;
    }
    return 0;
}
