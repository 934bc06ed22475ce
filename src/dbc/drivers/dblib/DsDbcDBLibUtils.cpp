/*
 * Translates between DB-Library's types and the program's: type codes both ways, parameter values
 * into SQL literals, and the server's binary dates and money into program values. Statements call
 * CheckParameterValue before a value is written or sent, because PrepareSQLParameter does not
 * repeat its tests. Amounts and decimals go by way of text where a double would lose digits. The
 * functions keep no state between calls.
 */
#include "dbc/drivers/dblib/DsDbcDBLibUtils.h"

#include <cmath>
#include <cstring>

#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/DsVariant.h"
#include "dbc/drivers/dblib/DsDBLibApi.h"
#include "rtl/DateUtils.h"

using namespace dblib;

// A code without a case gives stUnknown.
TDsSQLType ConvertDBLibTypeToSqlType(int Type) {
    switch (Type) {
        case SYBIMAGE:
        case SYBBINARY: return stBinaryStream;
        case SYBTEXT: return stAsciiStream;
        case SYBCHAR: return stString;
        case SYBINT1:
        // The server's tiny integer reaches 255, which a signed byte cannot hold, so it is widened
        // to stShort.
        case SYBINT2: return stShort;
        case SYBBIT: return stBoolean;
        case SYBINT4: return stInteger;
        case SYBINT8: return stLong;
        case SYBDATETIME4:
        case SYBDATETIME: return stTimestamp;
        // An amount of 64 bits has up to 19 digits, more than a double
        // keeps: a decimal, read by its text.
        case SYBMONEY: return stBigDecimal;
        // A NUMERIC or DECIMAL keeps up to 38 digits: read by its text too.
        case SYBNUMERIC:
        case SYBDECIMAL: return stBigDecimal;
        case SYBREAL:
        case SYBFLT8:
        // Small money has 32 bits, at most 10 digits, which a double keeps; the 8-byte money above
        // does not fit in that way.
        case SYBMONEY4: return stDouble;
        default: return stUnknown;
    }
}

// Names the type of a null parameter in a procedure call. It does not mirror the function above:
// stBigDecimal gives SYBFLT8, and date, time and timestamp share SYBDATETIME. Values that are not
// null choose their type in SendRpcParam, so a boolean goes as SYBINT1 there and as SYBBIT here.
int ConvertSqlTypeToDBLibType(TDsSQLType SQLType) {
    switch (SQLType) {
        case stBoolean: return SYBBIT;
        case stByte: return SYBINT1;
        case stShort: return SYBINT2;
        case stInteger: return SYBINT4;
        case stLong: return SYBINT8;
        case stFloat:
        case stDouble:
        case stBigDecimal: return SYBFLT8;
        case stString: return SYBCHAR;
        case stBytes: return SYBBINARY;
        case stDate:
        case stTime:
        case stTimestamp: return SYBDATETIME;
        case stAsciiStream: return SYBTEXT;
        case stUnicodeStream:
        case stBinaryStream: return SYBIMAGE;
        default: return -1;
    }
}

// Takes ODBC's signed type codes, a different numbering from DB-Library's, so the two must not be
// mixed. Several codes share one result, and the mapping cannot be reversed.
TDsSQLType ConvertODBCToSqlType(int ODBCType) {
    switch (ODBCType) {
        case 1:
        case 12:
        case -8:
        case -9: return stString;
        case 2:
        case 3:
        case 6:
        case 7:
        case 8: return stDouble;
        case 4: return stInteger;
        case 5:
        case -6: return stShort;
        case 11:
        case 93: return stTimestamp;
        case -1:
        case -10: return stAsciiStream;
        case -2: return stBytes;
        case -3:
        case -4:
        case -11: return stBinaryStream;
        case -7: return stBoolean;
        default: return stUnknown;
    }
}

namespace {

// Doubling the quote keeps it inside the literal: O'Neil becomes 'O''Neil'. An empty text gives
// two quotes, an empty string and not NULL.
std::string Quoted(const std::string& Text) {
    std::string out = "'";
    for (char c : Text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Empty input would give a bare "0x"; both callers return NULL for that case before they get here.
std::string Hex(const std::string& Bytes) { return "0x" + BytesToHex(Bytes); }

// A number wider than Width is kept whole: 7 at width 3 gives "007", and 2024 at width 2 stays
// "2024". Values must not be negative, since the zeros go in front of a sign.
std::string Pad(int Value, int Width) {
    std::string s = std::to_string(Value);
    return s.size() < static_cast<size_t>(Width) ? std::string(Width - s.size(), '0') + s : s;
}

}  // namespace

// With both parts the result looks like "20240305 14:07:09:045". The date has no separators
// because the server reads eight digits as year, month, day under any date order setting.
// Milliseconds always take three digits, so 45 ms cannot be taken for 450.
std::string DBLibDateText(TDateTime Value, bool WithDate, bool WithTime) {
    int y, m, d, h, n, s, ms;
    DecodeDateTime(Value, y, m, d, h, n, s, ms);
    std::string out;
    if (WithDate) out = Pad(y, 4) + Pad(m, 2) + Pad(d, 2);
    if (WithDate && WithTime) out += ' ';
    if (WithTime) out += Pad(h, 2) + ":" + Pad(n, 2) + ":" + Pad(s, 2) + ":" + Pad(ms, 3);
    return out;
}

// Raises for a value that cannot be sent and returns quietly otherwise. InStatementText is true
// when the value becomes part of the batch text, where a zero byte would cut the statement short.
// Types written as hex need no such test.
void CheckParameterValue(const TDsVariant& Value, TDsSQLType SQLType, int32_t Index,
                         bool InStatementText) {
    static constexpr char SZeroByte[] =
        "The text of parameter %d holds a zero byte, which cannot be sent in a statement";
    if (DefaultVariantManager()->IsNull(Value)) return;
    const IDsVariantManagerPtr& soft = SoftVariantManager();
    switch (SQLType) {
        case stFloat:
            // Tested after narrowing, as the value is sent: 1e300 is finite as a double but
            // infinite as a float.
            if (!std::isfinite(static_cast<float>(soft->GetAsFloat(Value))))
                throw EDsSQLException(Format(SParameterNotFinite, Index));
            break;
        case stDouble:
        case stBigDecimal:
            // A decimal given by its text is checked as that text is sent.
            if (!(SQLType == stBigDecimal && Value.Kind == vtString) &&
                !std::isfinite(static_cast<double>(soft->GetAsFloat(Value))))
                throw EDsSQLException(Format(SParameterNotFinite, Index));
            break;
        case stString:
            if (InStatementText && soft->GetAsString(Value).find('\0') != std::string::npos)
                throw EDsSQLException(Format(SZeroByte, Index));
            break;
        case stUnicodeString:
            if (InStatementText && soft->GetAsUnicodeString(Value).find(u'\0') != std::u16string::npos)
                throw EDsSQLException(Format(SZeroByte, Index));
            break;
        case stAsciiStream:
        case stUnicodeStream: {
            if (!InStatementText) break;
            auto blob = std::dynamic_pointer_cast<IDsBlob>(soft->GetAsInterface(Value));
            // The blob's content is fetched only when there is some; a missing or empty one is
            // written as NULL later.
            if (blob && !blob->IsEmpty() && blob->GetString().find('\0') != std::string::npos)
                throw EDsSQLException(Format(SZeroByte, Index));
            break;
        }
        default: break;
    }
}

// Expects a value that passed CheckParameterValue. The result goes into the statement as it
// stands, so each text form must carry its own quotes.
std::string PrepareSQLParameter(const TDsVariant& Value, TDsSQLType SQLType,
                                const std::string& Protocol) {
    if (DefaultVariantManager()->IsNull(Value)) return "NULL";
    const IDsVariantManagerPtr& soft = SoftVariantManager();
    switch (SQLType) {
        case stBoolean: return soft->GetAsBoolean(Value) ? "1" : "0";
        case stByte:
        case stShort:
        case stInteger:
        case stLong: return IntToStr(soft->GetAsInteger(Value));
        // Every digit that tells the value apart: a double reads back the
        // same double.
        case stFloat: return FloatToExactSqlStr(static_cast<float>(soft->GetAsFloat(Value)));
        case stDouble: return FloatToExactSqlStr(static_cast<double>(soft->GetAsFloat(Value)));
        // A decimal given by its text goes as that number, every digit.
        case stBigDecimal:
            if (Value.Kind == vtString) return DecimalParamText(Value.StringValue);
            return FloatToExactSqlStr(soft->GetAsFloat(Value));
        case stString: return Quoted(soft->GetAsString(Value));
        case stUnicodeString:
            // The N prefix marks a Unicode literal for "mssql"; without it the server would
            // convert the text to the database's code page and lose characters outside it.
            return (Protocol == "mssql" ? "N" : "") +
                   Quoted(Utf16ToUtf8(soft->GetAsUnicodeString(Value)));
        case stBytes: {
            const std::string bytes = soft->GetAsString(Value);
            // No bytes become NULL, unlike an empty string, which stays an empty literal. Empty
            // blobs below are treated the same way.
            return bytes.empty() ? "NULL" : Hex(bytes);
        }
        case stDate: return "'" + DBLibDateText(soft->GetAsDateTime(Value), true, false) + "'";
        case stTime: return "'" + DBLibDateText(soft->GetAsDateTime(Value), false, true) + "'";
        case stTimestamp:
            return "'" + DBLibDateText(soft->GetAsDateTime(Value), true, true) + "'";
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream: {
            auto blob = std::dynamic_pointer_cast<IDsBlob>(soft->GetAsInterface(Value));
            if (!blob || blob->IsEmpty()) return "NULL";
            std::string data = blob->GetString();
            if (SQLType == stBinaryStream) return Hex(data);
            return Quoted(data);
        }
        default: return "NULL";
    }
}

// The server counts days from 1900-01-01, two days after the program's day 0, hence the 2. Ticks
// are rounded by adding half a divisor: 1 tick gives 1150 / 300 = 3 ms and 2 ticks give 2150 / 300
// = 7 ms. The last tick of a day gives 86399997 ms, so rounding never reaches the next day.
TDateTime DBLibDateTimeToDateTime(const uint8_t* Data) {
    DBDATETIME value;
    std::memcpy(&value, Data, sizeof value);
    // Days from 1899-12-30; before it the day is negative and its time still
    // counts forward from midnight: -1.25 is 1899-12-29 06:00.
    const TDateTime day = static_cast<TDateTime>(value.dtdays) + 2;
    // The time to the nearest millisecond, as the server writes it (a tick
    // is 1/300 s): a field holds whole milliseconds, and a row must read as
    // its field shows it to be found by that value.
    const int64_t msecs = (static_cast<int64_t>(value.dttime) * 1000 + 150) / 300;
    const TDateTime time = static_cast<TDateTime>(msecs) / 86400000.0;
    // Before day 0 the time is subtracted because the fraction counts by its size. Server day -3
    // at 06:00 has day -1 and time 0.25, giving -1.25.
    return day >= 0 ? day + time : day - time;
}

// Suits amounts within a double's precision; DBLibMoneyToText keeps every digit.
double DBLibMoneyToDouble(const uint8_t* Data) {
    DBMONEY value;
    std::memcpy(&value, Data, sizeof value);
    // The high half goes through an unsigned 32-bit type so that its sign does not spread before
    // the shift. The joined bits are then read as signed ten-thousandths: high -1 with low
    // 0xFFFFD8F0 is -10000, or -1.0.
    const int64_t units = static_cast<int64_t>(
        (static_cast<uint64_t>(static_cast<uint32_t>(value.mnyhigh)) << 32) | value.mnylow);
    return static_cast<double>(units) / 10000.0;
}

std::string DBLibMoneyToText(const uint8_t* Data) {
    DBMONEY value;
    std::memcpy(&value, Data, sizeof value);
    const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(value.mnyhigh)) << 32) | value.mnylow;
    const bool negative = (bits >> 63) != 0;
    // The magnitude in unsigned arithmetic: the lowest amount has none of
    // its own as a signed number.
    const uint64_t units = negative ? ~bits + 1 : bits;
    std::string text = std::to_string(units / 10000);
    std::string fraction = std::to_string(units % 10000);
    // Leading zeros must be restored before trailing ones are cut: 10005 units split into 1 and
    // "5", which becomes "0005" and gives 1.0005. For 125000 units "5000" shrinks to "5" and gives
    // 12.5, and a whole amount loses its point too.
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return negative ? "-" + text : text;
}

// Only the backslash directly before the CR is doubled, so two backslashes and a CR become three
// and a CR. One before a lone line feed, or at the very end of the text, stays single.
std::string DoubleBackslashBeforeCR(const std::string& SQL) {
    std::string out;
    out.reserve(SQL.size());
    for (size_t i = 0; i < SQL.size(); ++i) {
        out += SQL[i];
        if (SQL[i] == '\\' && i + 1 < SQL.size() && SQL[i + 1] == '\r') out += '\\';
    }
    return out;
}
