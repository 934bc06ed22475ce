// The descriptor-block wrappers on hand-made descriptions: how stored values
// read back by type and scale, and how the parameter setters force types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dbc/DsSysUtils.h"
#include "dbc/drivers/interbase/DsDbcInterbase6Utils.h"
#include "dbc/drivers/interbase/DsPlainFirebirdDriver.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"
#include "rtl/DateUtils.h"
#include "support/ErrorText.h"

using namespace InterbaseClient;

namespace {

IDsInterbasePlainDriverPtr Client() {
    static const IDsInterbasePlainDriverPtr plain = [] {
        PrepareFirebirdEnvironment();
        auto driver = std::make_shared<TDsFirebird20PlainDriver>();
        driver->Initialize();
        return driver;
    }();
    return plain;
}

// One described variable: its type code (nullable bit included), scale and
// length.
struct Described {
    int16_t Type;
    int16_t Scale;
    int16_t Length;
};

// A block described as Vars, with buffers, as the client leaves it.
template <typename T>
std::shared_ptr<T> DescribedBlock(std::initializer_list<Described> Vars, bool ForParameters) {
    static isc_db_handle db = 0;
    static isc_tr_handle tr = 0;
    auto block = std::make_shared<T>(Client(), &db, &tr);
    block->GetXSQLDA()->sqld = static_cast<int16_t>(Vars.size());
    block->GrowToDescribed();
    int i = 0;
    for (const Described& d : Vars) {
        XSQLVAR& var = block->GetXSQLDA()->sqlvar[i++];
        var.sqltype = d.Type;
        var.sqlscale = d.Scale;
        var.sqllen = d.Length;
        const std::string alias = "COL" + std::to_string(i);
        var.aliasname_length = static_cast<int16_t>(alias.size());
        std::memcpy(var.aliasname, alias.data(), alias.size());
    }
    block->AllocateVariableBuffers(ForParameters);
    return block;
}

template <typename V>
void Store(TDsResultSQLDA& Block, int Index, const V& Value) {
    std::memcpy(Block.GetXSQLDA()->sqlvar[Index].sqldata, &Value, sizeof Value);
}

TEST(ResultDescriptor, ScaledAndUnscaledValuesReadByType) {
    auto block = DescribedBlock<TDsResultSQLDA>(
        {{SQL_LONG, -2, 4}, {SQL_LONG, -2, 4}, {SQL_DOUBLE, -2, 8}, {SQL_INT64, 0, 8},
         {SQL_SHORT, 0, 2}, {SQL_INT64, -4, 8}},
        false);
    Store(*block, 0, int32_t{98765});
    Store(*block, 1, int32_t{50});
    Store(*block, 2, -0.5);
    Store(*block, 3, int64_t{1} << 40);
    Store(*block, 4, int16_t{-7});
    Store(*block, 5, int64_t{987654});

    EXPECT_DOUBLE_EQ(block->GetDouble(0), 987.65);
    EXPECT_EQ(block->GetLong(0), 987);
    EXPECT_TRUE(block->GetBoolean(0));
    EXPECT_EQ(block->GetString(0), "987.65");
    EXPECT_EQ(block->GetLong(1), 0);
    EXPECT_FALSE(block->GetBoolean(1));
    EXPECT_FALSE(block->GetBoolean(2));
    EXPECT_EQ(block->GetLong(2), 0);
    // An unscaled 64-bit integer keeps all its bits, also as a value.
    EXPECT_EQ(block->GetLong(3), int64_t{1} << 40);
    EXPECT_EQ(block->GetValue(3).IntegerValue, int64_t{1} << 40);
    EXPECT_EQ(block->GetInt(4), -7);
    EXPECT_EQ(block->GetString(4), "-7");
    EXPECT_DOUBLE_EQ(block->GetDouble(5), 98.7654);

    EXPECT_EQ(block->GetSQLType(0), stDouble);
    EXPECT_EQ(block->GetSQLType(3), stLong);
    // A scaled 64-bit integer may hold more digits than a double.
    EXPECT_EQ(block->GetSQLType(5), stBigDecimal);
    EXPECT_EQ(block->GetScale(0), 2);
}

TEST(ResultDescriptor, TextsBooleansNullsAndDates) {
    auto block = DescribedBlock<TDsResultSQLDA>(
        {{SQL_TEXT, 0, 5}, {SQL_VARYING, 0, 5}, {SQL_BOOLEAN_FB3 | 1, 0, 1},
         {SQL_LONG | 1, 0, 4}, {SQL_TYPE_DATE, 0, 4}, {SQL_TIMESTAMP, 0, 8}},
        false);
    XSQLDA* sqlda = block->GetXSQLDA();
    std::memcpy(sqlda->sqlvar[0].sqldata, "ab   ", 5);
    const uint16_t length = 5;
    std::memcpy(sqlda->sqlvar[1].sqldata, &length, 2);
    std::memcpy(sqlda->sqlvar[1].sqldata + 2, "ab   ", 5);
    sqlda->sqlvar[2].sqldata[0] = 1;
    *sqlda->sqlvar[3].sqlind = -1;

    TIscTm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 1;
    tm.tm_mday = 29;
    Client()->isc_encode_sql_date(&tm, reinterpret_cast<ISC_DATE*>(sqlda->sqlvar[4].sqldata));
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 30;
    Client()->isc_encode_date(&tm, reinterpret_cast<ISC_QUAD*>(sqlda->sqlvar[5].sqldata));

    EXPECT_EQ(block->GetString(0), "ab");
    EXPECT_EQ(block->GetString(1), "ab   ");
    EXPECT_EQ(block->GetString(2), "YES");
    EXPECT_TRUE(block->GetBoolean(2));
    EXPECT_EQ(block->GetSQLType(2), stBoolean);
    sqlda->sqlvar[2].sqldata[0] = 0;
    EXPECT_EQ(block->GetString(2), "NO");

    EXPECT_TRUE(block->IsNull(3));
    EXPECT_EQ(block->GetString(3), "");
    EXPECT_EQ(block->GetLong(3), 0);
    EXPECT_EQ(block->GetTimestamp(3), 0);
    EXPECT_EQ(ErrorOf([&] { block->GetQuad(3); }), "Invalid State.");

    EXPECT_EQ(block->GetTimestamp(4), EncodeDate(2024, 2, 29));
    EXPECT_NEAR(block->GetTime(5), EncodeTime(13, 45, 30, 0), 1e-8);
    EXPECT_EQ(block->GetDate(5), EncodeDate(2024, 2, 29));

    EXPECT_EQ(ErrorOf([&] { block->GetLong(4); }),
              "Conversion error for field \"COL5\" to SQLType \"SQL_TYPE_DATE\"");
    EXPECT_EQ(block->FindByAlias("col2"), 1);
    EXPECT_EQ(ErrorOf([&] { block->FindByAlias("none"); }), "Field \"none\" was not found");
    EXPECT_EQ(ErrorOf([&] { block->GetString(6); }), "Out of Range.");
}

// Dates and times are read without the client's calendar: they must equal
// what its decoding and the calendar's encoding give, to the bit, at the ends
// of the years 1 to 9999 and past them (0), before 1899-12-30 (a negative
// date with the time subtracted) and past the day's last second.
TEST(ResultDescriptor, DatesAndTimesAsTheClientDecodesThem) {
    auto block = DescribedBlock<TDsResultSQLDA>(
        {{SQL_TYPE_DATE, 0, 4}, {SQL_TYPE_TIME, 0, 4}, {SQL_TIMESTAMP, 0, 8}}, false);
    const auto decoded = [](ISC_DATE Day, ISC_TIME Time) {
        TIscTm tm{};
        Client()->isc_decode_sql_date(&Day, &tm);
        TDateTime date = 0, time = 0;
        if (!TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, date)) date = 0;
        Client()->isc_decode_sql_time(&Time, &tm);
        if (!TryEncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0, time)) time = 0;
        time += (Time % 10000) / (10000.0 * 86400.0);
        return std::pair{date, time};
    };
    const std::pair<ISC_DATE, ISC_TIME> cases[] = {
        {-678575, 0},          {-678576, 1},          {0, 10000},
        {15017, 863999999},    {15018, 0},            {15019, 450000005},
        {60000, 123456789},    {2973483, 863999999},  {2973484, 5},
        {-300000, 864000007},  {15018, 864000000}};
    for (const auto& [day, time] : cases) {
        Store(*block, 0, day);
        Store(*block, 1, time);
        Store(*block, 2, ISC_TIMESTAMP{day, time});
        const auto [date, clock] = decoded(day, time);
        SCOPED_TRACE(std::to_string(day) + " " + std::to_string(time));
        EXPECT_EQ(block->GetTimestamp(0), date);
        EXPECT_EQ(block->GetTimestamp(1), clock);
        EXPECT_EQ(block->GetTimestamp(2), date >= 0 ? date + clock : date - clock);
    }
}

// The Interbase 5 client has no SQL date and time types: reading one raises.
TEST(ResultDescriptor, Interbase5ClientReadsNoSqlDatesOrTimes) {
    static isc_db_handle db = 0;
    static isc_tr_handle tr = 0;
    TDsResultSQLDA block(std::make_shared<TDsInterbase5PlainDriver>(), &db, &tr);
    block.GetXSQLDA()->sqld = 2;
    block.GrowToDescribed();
    block.GetXSQLDA()->sqlvar[0].sqltype = SQL_TYPE_DATE;
    block.GetXSQLDA()->sqlvar[0].sqllen = 4;
    block.GetXSQLDA()->sqlvar[1].sqltype = SQL_TYPE_TIME;
    block.GetXSQLDA()->sqlvar[1].sqllen = 4;
    block.AllocateVariableBuffers(false);
    EXPECT_EQ(ErrorOf([&] { block.GetDate(0); }), "This version does not support isc_decode_sql_date");
    EXPECT_EQ(ErrorOf([&] { block.GetTime(1); }), "This version does not support isc_decode_sql_time");
}

// A stream that claims 3 GiB and holds nothing.
class HugeStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    int64_t GetSize() override { return 3LL << 30; }
};

TEST(ParamsDescriptor, SettersForceTypesAndStoreValues) {
    auto block = DescribedBlock<TDsParamsSQLDA>(
        {{SQL_LONG, 0, 4}, {SQL_LONG, -2, 4}, {SQL_LONG, 0, 4}, {SQL_SHORT, 0, 2},
         {SQL_TYPE_DATE, 0, 4}, {SQL_VARYING, 0, 3}},
        true);
    XSQLDA* sqlda = block->GetXSQLDA();

    // A decimal goes as a 64-bit integer with its own scale, every digit
    // kept (a double by its shortest text); the server brings it to the
    // column's scale. Beyond 18 digits the fraction is rounded off.
    struct DecimalCase {
        long double Value;
        int64_t Stored;
        int16_t Scale;
    };
    const DecimalCase decimals[] = {{98.76543L, 9876543, -5},
                                    {-0.00009L, -9, -5},
                                    {static_cast<long double>(-98.7654), -987654, -4},
                                    {1.234567L, 1234567, -6},
                                    {-0.000001L, -1, -6},
                                    {999999999999999999.0L, 999999999999999999, 0},
                                    {12345678901234.5678L, 123456789012345678, -4},
                                    {1.0L / 3, 333333333333333333, -18}};
    int64_t stored = 0;
    for (const DecimalCase& c : decimals) {
        block->SetBigDecimal(0, c.Value);
        std::memcpy(&stored, sqlda->sqlvar[0].sqldata, 8);
        EXPECT_EQ(sqlda->sqlvar[0].sqltype, SQL_INT64 | 1) << c.Stored;
        EXPECT_EQ(sqlda->sqlvar[0].sqlscale, c.Scale) << c.Stored;
        EXPECT_EQ(stored, c.Stored);
    }
    block->SetBigDecimalText(0, "-12345678901234.5678");
    std::memcpy(&stored, sqlda->sqlvar[0].sqldata, 8);
    EXPECT_EQ(stored, -123456789012345678);
    EXPECT_EQ(sqlda->sqlvar[0].sqlscale, -4);
    EXPECT_EQ(ErrorOf([&] { block->SetBigDecimalText(0, "1; DROP TABLE X"); }),
              "\"1; DROP TABLE X\" is not a decimal number");
    EXPECT_NE(ErrorOf([&] { block->SetBigDecimalText(0, "12345678901234567890"); })
                  .find("to SQLType \"BigDecimal\""),
              std::string::npos);

    block->SetFloat(1, 1.5f);
    EXPECT_EQ(sqlda->sqlvar[1].sqltype, SQL_FLOAT | 1);
    EXPECT_EQ(sqlda->sqlvar[1].sqllen, 4);
    EXPECT_EQ(sqlda->sqlvar[1].sqlscale, -2);

    block->SetString(2, "12");
    int32_t number = 0;
    std::memcpy(&number, sqlda->sqlvar[2].sqldata, 4);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(ErrorOf([&] { block->SetString(3, "12"); }), "Convertion error");

    // A date parameter takes a date text; a text that is no date raises.
    block->SetString(4, "2024-02-29");
    TIscTm tm{};
    Client()->isc_decode_sql_date(reinterpret_cast<const ISC_DATE*>(sqlda->sqlvar[4].sqldata), &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2024);
    EXPECT_EQ(tm.tm_mday, 29);
    EXPECT_EQ(ErrorOf([&] { block->SetString(4, "2024-02-30"); }), "Convertion error");
    EXPECT_EQ(ErrorOf([&] { block->SetBytes(4, StrToBytes("yesterday")); }), "Convertion error");

    // Texts are stored whole, with their length; a varying variable's
    // length is its text's, as the client reads the prefix beside it (with
    // the prefix counted too, it read two bytes past the buffer).
    block->SetString(5, "longer than three");
    uint16_t length = 0;
    std::memcpy(&length, sqlda->sqlvar[5].sqldata, 2);
    EXPECT_EQ(length, 17);
    EXPECT_EQ(sqlda->sqlvar[5].sqllen, 17);
    block->SetBytes(5, StrToBytes("raw"));
    EXPECT_EQ(std::string(sqlda->sqlvar[5].sqldata + 2, 3), "raw");
    // A text the 16-bit length cannot hold raises; so does a stream too
    // large to be read at once, before anything is read or created.
    EXPECT_EQ(ErrorOf([&] { block->SetString(5, std::string(40000, 'x')); }), "Convertion error");
    HugeStream huge;
    EXPECT_EQ(ErrorOf([&] { block->SetStream(5, &huge); }), "The blob is too large to be read");

    // A null parameter keeps its null mark.
    block->SetNull(2, true);
    block->SetInt(2, 5);
    EXPECT_EQ(*sqlda->sqlvar[2].sqlind, -1);
    EXPECT_EQ(ErrorOf([&] { block->SetQuad(2, ISC_QUAD{}); }), "Unsupported data type");
    EXPECT_EQ(ErrorOf([&] { block->SetInt(6, 1); }), "Out of Range.");
}

}  // namespace
