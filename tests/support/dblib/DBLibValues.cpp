// The DB-Library stand-in's native values: column types from declared SQL
// types, the libraries' value layouts, and dbconvert.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "DBLibStandin.h"

namespace dblib {

namespace {

// Day number of 1 January 1900, the zero of the day counts in DATETIME and SMALLDATETIME. Encode
// subtracts it and Decode adds it back, so 2 January 1900 is stored as day 1 and, in a DATETIME,
// 31 December 1899 as day -1.
const int64_t Day1900 = standin::DaysFromCivil(1900, 1, 1);

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// Copies the object's memory as it stands, in the machine's own byte order. T must be a plain type
// without pointers, and Decode must read it back with ReadPod of the same type.
template <typename T>
std::string Pod(const T& v) {
    return Bytes(&v, sizeof v);
}

template <typename T>
T ReadPod(const BYTE* data) {
    // Copied with memcpy because the caller's buffer need not be aligned for T. The caller checks
    // beforehand that sizeof(T) bytes are there; Decode does so with need().
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

// A text that is a whole number (blanks around allowed).
bool WholeNumber(const std::string& text, int64_t& out) {
    const std::string s = standin::Trim(text);
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll reports an overflow only through errno, which keeps older errors, so it is cleared
    // first. The test on end then refuses texts with something after the digits, such as "12abc"
    // or "3.5", and texts without digits.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != 0) return false;
    out = v;
    return true;
}

// Reads a floating-point text, with one leading "$" allowed so that amounts such as "$12.50"
// convert. The sign has to follow the "$": "$-5" is read, "-$5" is refused. Exponents are
// accepted, as strtod takes them.
bool RealNumber(const std::string& text, double& out) {
    std::string s = standin::Trim(text);
    if (!s.empty() && s[0] == '$') s.erase(0, 1);
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end != 0) return false;
    out = v;
    return true;
}

// Gives Encode the whole number of a value for the integer and bit types. A float loses its
// fraction towards zero, so 3.9 becomes 3, while the text "3.9" is refused by WholeNumber.
bool AsWhole(const standin::Value& v, int64_t& out) {
    switch (v.kind) {
        case standin::Value::Integer: out = v.integer; return true;
        case standin::Value::Float:
            // Only a value inside the 64-bit range has a whole number.
            if (!(v.real >= -9223372036854775808.0 && v.real < 9223372036854775808.0))
                return false;
            // The upper bound is exclusive because 2^63 itself does not fit, and the test is
            // written negated so that a NaN, for which both comparisons are false, is refused too.
            // Without it this cast would be undefined.
            out = static_cast<int64_t>(v.real);
            return true;
        default: return WholeNumber(v.bytes, out);
    }
}

// Goes through a double, which holds whole numbers exactly only up to 2^53. That is why MONEY and
// NUMERIC have their own conversions below and do not use this one.
bool AsReal(const standin::Value& v, double& out) {
    switch (v.kind) {
        case standin::Value::Integer: out = static_cast<double>(v.integer); return true;
        case standin::Value::Float: out = v.real; return true;
        default: return RealNumber(v.bytes, out);
    }
}

bool AsDateTime(const standin::Value& v, standin::DateTime& out) {
    // A date alone ("20080901") may have been stored as a number.
    const std::string text = v.kind == standin::Value::Integer ? std::to_string(v.integer)
                             : v.kind == standin::Value::Text  ? v.bytes
                                                               : std::string();
    const auto parsed = standin::ParseDateTime(text);
    if (!parsed) return false;
    out = *parsed;
    return true;
}

// An amount in 1/10000 units, exactly from a text ("-922337203685477.5808",
// at most four places) or an integer, and from a float as near as it
// holds; false beyond the 64 bits of a MONEY.
bool AsMoneyUnits(const standin::Value& v, int64_t& out) {
    // The sum is kept in 128 bits so that scaling by 10000 and the steps past the 64-bit limit
    // cannot overflow before the range is checked.
    constexpr __int128 limit = static_cast<__int128>(INT64_MAX);
    __int128 units = 0;
    if (v.kind == standin::Value::Integer) {
        units = static_cast<__int128>(v.integer) * 10000;
    } else if (v.kind == standin::Value::Float) {
        const long double scaled = static_cast<long double>(v.real) * 10000.0L;
        // Checked before llround, whose result is unspecified outside the 64 bits. A NaN fails the
        // comparison and is refused as well.
        if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L)) return false;
        out = std::llround(scaled);
        return true;
    } else {
        const std::string text = standin::Trim(v.bytes);
        size_t i = 0;
        const bool negative = i < text.size() && text[i] == '-';
        if (negative || (i < text.size() && text[i] == '+')) ++i;
        size_t digits = 0, places = 0;
        bool point = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '.' && !point) {
                point = true;
                continue;
            }
            if (!std::isdigit(static_cast<unsigned char>(c))) break;
            if (point && ++places > 4) {
                // Zeros after the fourth place change nothing and are skipped: "1.23450" gives
                // 12345 units, while "1.23456" is refused instead of rounded.
                if (c != '0') return false;  // beyond the ten-thousandths
                continue;
            }
            units = units * 10 + (c - '0');
            // One unit beyond the positive limit is let through here, because the sign is applied
            // later and the lowest MONEY, -922337203685477.5808, needs it. The check at the end
            // refuses the same digits without a minus.
            if (units > limit + 1) return false;
            ++digits;
        }
        // A text that is no plain decimal, such as "1e5" or "$5", is tried once more as a float.
        // The second call takes the float branch, so this goes no deeper than one level.
        if (i != text.size() || digits == 0) {
            double real = 0;
            if (!RealNumber(v.bytes, real)) return false;
            return AsMoneyUnits(standin::Value::Real(real), out);
        }
        // Fills up to four places: "12.5" was read as 125 with one place and becomes 125000 units.
        for (size_t p = std::min<size_t>(places, 4); p < 4; ++p) units *= 10;
        if (negative) units = -units;
    }
    if (units > limit || units < -limit - 1) return false;
    out = static_cast<int64_t>(units);
    return true;
}

// The digits of a number as a whole count of 10^-Scale units (rounded half
// away from zero), from an integer, a float or a plain decimal text; false
// for anything else or more than 38 digits.
bool DecimalUnits(const standin::Value& v, int scale, bool& negative, unsigned __int128& units) {
    std::string text;
    if (v.kind == standin::Value::Integer) {
        text = std::to_string(v.integer);
    } else if (v.kind == standin::Value::Float) {
        if (!std::isfinite(v.real)) return false;
        char buf[512];
        // Prints the float with exactly the places the scale keeps, so printf does the rounding
        // and the loop below finds no digit past the scale. The buffer has room for the largest
        // double, 309 digits before the point, with its sign and the 38 places a column can have.
        std::snprintf(buf, sizeof buf, "%.*f", scale, v.real);
        text = buf;
    } else {
        text = standin::Trim(v.bytes);
    }
    size_t i = 0;
    negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+')) ++i;
    unsigned __int128 limit = 1;
    for (int k = 0; k < 38; ++k) limit *= 10;
    units = 0;
    bool point = false, any = false, past = false, roundUp = false;
    int places = 0;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
        any = true;
        // Digits are taken in until the scale is full. With scale 2, "12.345" collects 1234, its
        // last digit sets roundUp, and the result is 1235 units.
        if (point && places == scale) {
            // The first digit past the scale rounds; the rest are dropped.
            if (!past) roundUp = ch >= '5';
            past = true;
            continue;
        }
        if (point) ++places;
        units = units * 10 + static_cast<unsigned>(ch - '0');
        if (units >= limit) return false;
    }
    if (!any) return false;
    // Supplies the places the text left out: "7.5" with scale 3 goes from 75 to 7500 units.
    for (; places < scale; ++places)
        if ((units *= 10) >= limit) return false;
    if (roundUp && ++units >= limit) return false;
    // Done after rounding, so that a text such as "-0.001" with scale 2 gives a plain zero and not
    // a negative one.
    if (units == 0) negative = false;
    return true;
}

// Fifteen significant digits, which a double always keeps, so that 0.1 prints as "0.1" and not
// with the noise of its binary form.
std::string FloatText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

// Maps the parsed type name to a DB-Library type by exact comparison with upper-case names. Encode
// later relies on what is set here: length and fixed for blank padding, precision and scale for
// NUMERIC. A name that matches none is described as text of up to 255 characters.
ColumnDesc DescribeDeclared(const std::string& name, const std::string& declared) {
    ColumnDesc c;
    c.name = name;
    const standin::DeclaredType t = standin::ParseDeclaredType(declared);
    const std::string& n = t.name;
    c.identity = t.identity;
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* x : names)
            if (n == x) return true;
        return false;
    };
    if (is({"CHAR", "NCHAR", "CHARACTER"})) {
        c.type = SYBCHAR;
        c.length = t.length > 0 ? t.length : 1;
        c.fixed = true;
    } else if (is({"VARCHAR", "NVARCHAR", "SYSNAME", "CHARACTER VARYING"})) {
        c.type = SYBCHAR;
        c.length = t.length > 0 ? t.length : 255;
    } else if (is({"TEXT", "NTEXT", "CLOB"})) {
        c.type = SYBTEXT;
        c.length = std::numeric_limits<DBINT>::max();
    } else if (is({"IMAGE", "BLOB"})) {
        c.type = SYBIMAGE;
        c.length = std::numeric_limits<DBINT>::max();
    } else if (is({"BINARY", "VARBINARY"})) {
        c.type = SYBBINARY;
        c.length = t.length > 0 ? t.length : 255;
    } else if (is({"TIMESTAMP", "ROWVERSION"})) {
        // The row version: eight bytes the server writes (here whatever
        // was stored).
        c.type = SYBBINARY;
        c.length = 8;
        c.rowVersion = true;
    } else if (is({"TINYINT"})) {
        c.type = SYBINT1;
        c.length = 1;
    } else if (is({"SMALLINT"})) {
        c.type = SYBINT2;
        c.length = 2;
    } else if (is({"INT", "INTEGER"})) {
        c.type = SYBINT4;
        c.length = 4;
    } else if (is({"BIT"})) {
        c.type = SYBBIT;
        c.length = 1;
    } else if (is({"REAL"})) {
        c.type = SYBREAL;
        c.length = 4;
    } else if (is({"BIGINT"})) {
        c.type = SYBINT8;
        c.length = 8;
    } else if (is({"NUMERIC", "DECIMAL", "DEC"})) {
        // Every digit of the declared precision, as the server keeps them.
        c.type = n == "NUMERIC" ? SYBNUMERIC : SYBDECIMAL;
        c.length = sizeof(DBNUMERIC);
        // A precision above 38 is lowered to 38 and a missing one is 18; the scale never exceeds
        // the precision. NUMERIC(50,4) becomes (38,4), NUMERIC(5,9) becomes (5,5) and a bare
        // NUMERIC (18,0).
        c.precision = t.precision > 0 ? std::min(t.precision, 38) : 18;
        c.scale = t.scale > 0 ? std::min(t.scale, c.precision) : 0;
    } else if (is({"FLOAT", "DOUBLE", "DOUBLE PRECISION"})) {
        c.type = SYBFLT8;
        c.length = 8;
    } else if (is({"MONEY", "MONEY TEXT"})) {
        c.type = SYBMONEY;
        c.length = 8;
    } else if (is({"SMALLMONEY"})) {
        c.type = SYBMONEY4;
        c.length = 4;
    } else if (is({"DATETIME", "DATE", "TIME", "DATETIME TEXT", "DATE TEXT", "TIME TEXT"})) {
        c.type = SYBDATETIME;
        c.length = 8;
    } else if (is({"SMALLDATETIME", "SMALLDATETIME TEXT"})) {
        c.type = SYBDATETIME4;
        c.length = 4;
    } else {
        c.type = SYBCHAR;
        c.length = 255;
    }
    return c;
}

// A column with a declared type follows that type. An expression has none, so it is described by
// the storage kind the kit reports for it.
ColumnDesc Describe(const standin::Column& column) {
    if (!column.declared.empty()) return DescribeDeclared(column.name, column.declared);
    ColumnDesc c;
    c.name = column.name;
    switch (column.storage) {
        case standin::Value::Integer: c.type = SYBINT4; c.length = 4; break;
        case standin::Value::Float: c.type = SYBFLT8; c.length = 8; break;
        case standin::Value::Blob:
            c.type = SYBIMAGE;
            c.length = std::numeric_limits<DBINT>::max();
            break;
        default: c.type = SYBCHAR; c.length = 255; break;
    }
    return c;
}

// Turns one value into the bytes a client sees. NULL gives no bytes with ok true; a value the type
// cannot hold gives no bytes with ok false, so callers must look at ok before they take an empty
// result for NULL. MakeRows and Convert both come through here.
Native Encode(const standin::Value& v, const ColumnDesc& c, int64_t limit, bool& ok) {
    ok = true;
    if (v.IsNull()) return std::nullopt;
    int64_t whole = 0;
    double real = 0;
    standin::DateTime dt;
    switch (c.type) {
        case SYBCHAR: {
            std::string s = v.kind == standin::Value::Float ? FloatText(v.real) : v.AsText();
            // Only CHAR(n) is padded: "ab" in a CHAR(4) becomes "ab" and two blanks. A longer text
            // is left whole, and limit does not apply to this type.
            if (c.fixed && c.length > 0 && s.size() < static_cast<size_t>(c.length))
                s.append(static_cast<size_t>(c.length) - s.size(), ' ');
            return s;
        }
        case SYBTEXT:
        case SYBIMAGE:
        case SYBBINARY: {
            std::string s = v.AsText();
            // All three types are cut by bytes when limit is positive. Convert passes 0 to keep
            // the whole value.
            if (limit > 0 && s.size() > static_cast<uint64_t>(limit))
                s.resize(static_cast<size_t>(limit));
            return s;
        }
        case SYBINT1:
            // A TINYINT is unsigned, so -1 and 256 are refused.
            if (!AsWhole(v, whole) || whole < 0 || whole > 255) break;
            return Pod(static_cast<uint8_t>(whole));
        case SYBBIT:
            if (!AsWhole(v, whole)) break;
            // Any number other than zero is stored as 1, so 5 reads back as 1.
            return Pod(static_cast<uint8_t>(whole != 0));
        case SYBINT2:
            if (!AsWhole(v, whole) || whole < INT16_MIN || whole > INT16_MAX) break;
            return Pod(static_cast<int16_t>(whole));
        case SYBINT4:
            if (!AsWhole(v, whole) || whole < INT32_MIN || whole > INT32_MAX) break;
            return Pod(static_cast<int32_t>(whole));
        case SYBINT8:
            if (!AsWhole(v, whole)) break;
            return Pod(whole);
        case SYBREAL:
            if (!AsReal(v, real)) break;
            return Pod(static_cast<float>(real));
        case SYBFLT8:
            if (!AsReal(v, real)) break;
            return Pod(real);
        case SYBNUMERIC:
        case SYBDECIMAL: {
            // A conversion to a numeric of no stated precision takes 38.
            const int precision = c.precision > 0 ? c.precision : 38;
            bool negative = false;
            unsigned __int128 units = 0;
            if (!DecimalUnits(v, c.scale, negative, units)) break;
            unsigned __int128 limit = 1;
            for (int k = 0; k < precision; ++k) limit *= 10;
            // DecimalUnits checks against 38 digits only; this is the column's own limit. In a
            // NUMERIC(5,2), 999.99 is 99999 units and fits, 1000.00 is 100000 units and is
            // refused.
            if (units >= limit) break;
            DBNUMERIC n{};
            n.precision = static_cast<BYTE>(precision);
            n.scale = static_cast<BYTE>(c.scale);
            n.array[0] = negative ? 1 : 0;
            // The sign is byte 0 and the magnitude follows with its highest byte first, ending at
            // byte 16. 1234 units are 0x04D2, so byte 15 gets 0x04 and byte 16 gets 0xD2. Decode
            // reads them in the same order.
            for (int k = 16; k >= 1; --k, units >>= 8) n.array[k] = static_cast<BYTE>(units & 0xff);
            return Pod(n);
        }
        case SYBMONEY: {
            int64_t units = 0;
            if (!AsMoneyUnits(v, units)) break;
            // The 64-bit amount is split into a signed high half and an unsigned low half. -0.0001
            // is -1 unit, stored as high -1 and low 0xFFFFFFFF.
            DBMONEY m{static_cast<DBINT>(units >> 32), static_cast<uint32_t>(units & 0xffffffffu)};
            return Pod(m);
        }
        case SYBMONEY4: {
            // -214748.3648 to 214748.3647: the 32 bits of the amount.
            if (!AsReal(v, real) || real < -214748.3648 || real > 214748.3647) break;
            // Rounded, because the product with 10000 may come out a little below the whole unit
            // and a plain cast would then lose one.
            return Pod(static_cast<DBMONEY4>(std::llround(real * 10000.0)));
        }
        case SYBDATETIME: {
            if (!AsDateTime(v, dt)) break;
            DBDATETIME d;
            d.dtdays = static_cast<DBINT>(standin::DaysFromCivil(dt.year, dt.month, dt.day) - Day1900);
            const int64_t ms =
                ((dt.hour * 60 + dt.minute) * 60 + dt.second) * 1000LL + dt.millisecond;
            // The time is kept in 1/300 second, rounded to the nearest tick. 997 ms become 299
            // ticks, which Decode turns back into 997; 5 ms become 2 ticks and read back as 7.
            d.dttime = static_cast<uint32_t>((ms * 300 + 500) / 1000);
            return Pod(d);
        }
        case SYBDATETIME4: {
            if (!AsDateTime(v, dt)) break;
            const int64_t days = standin::DaysFromCivil(dt.year, dt.month, dt.day) - Day1900;
            // The day is an unsigned 16-bit count, so the type reaches from 1 January 1900 to 6
            // June 2079. Seconds are dropped below, not rounded into the minute.
            if (days < 0 || days > 65535) break;
            DBDATETIME4 d{static_cast<DBUSMALLINT>(days),
                          static_cast<DBUSMALLINT>(dt.hour * 60 + dt.minute)};
            return Pod(d);
        }
        default: break;
    }
    // The common end of every break above: the value does not fit the type.
    ok = false;
    return std::nullopt;
}

// The reverse of Encode. A null pointer, a negative length, fewer bytes than the type needs or an
// unknown type all give a NULL value, which Convert reports as a failure.
standin::Value Decode(int type, const BYTE* data, DBINT length) {
    using standin::Value;
    if (!data || length < 0) return Value();
    auto need = [&](size_t n) { return static_cast<size_t>(length) >= n; };
    switch (type) {
        case SYBCHAR:
        case SYBTEXT: return Value::Str(Bytes(data, static_cast<size_t>(length)));
        case SYBIMAGE:
        case SYBBINARY: return Value::Bin(Bytes(data, static_cast<size_t>(length)));
        case SYBINT1:
        case SYBBIT:
            if (need(1)) return Value::Int(data[0]);
            break;
        case SYBINT2:
            if (need(2)) return Value::Int(ReadPod<int16_t>(data));
            break;
        case SYBINT4:
            if (need(4)) return Value::Int(ReadPod<int32_t>(data));
            break;
        case SYBINT8:
            if (need(8)) return Value::Int(ReadPod<int64_t>(data));
            break;
        case SYBREAL:
            if (need(4)) return Value::Real(ReadPod<float>(data));
            break;
        case SYBFLT8:
            if (need(8)) return Value::Real(ReadPod<double>(data));
            break;
        case SYBMONEY:
            if (need(8)) {
                // The amount's exact text.
                const DBMONEY m = ReadPod<DBMONEY>(data);
                const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(m.mnyhigh)) << 32) | m.mnylow;
                const bool negative = (bits >> 63) != 0;
                // Negated as an unsigned number, since the lowest amount has no positive
                // counterpart in 64 signed bits. 12345 units print as "1.2345", and -1 unit as
                // "-0.0001".
                const uint64_t units = negative ? ~bits + 1 : bits;
                char text[48];
                std::snprintf(text, sizeof text, "%s%llu.%04llu", negative ? "-" : "",
                              static_cast<unsigned long long>(units / 10000),
                              static_cast<unsigned long long>(units % 10000));
                return Value::Str(text);
            }
            break;
        case SYBMONEY4:
            if (need(4)) return Value::Real(ReadPod<DBMONEY4>(data) / 10000.0);
            break;
        case SYBNUMERIC:
        case SYBDECIMAL:
            if (need(sizeof(DBNUMERIC))) {
                // The number's exact text, with its scale's places.
                const DBNUMERIC n = ReadPod<DBNUMERIC>(data);
                unsigned __int128 units = 0;
                for (int k = 1; k <= 16; ++k) units = units << 8 | n.array[k];
                std::string digits;
                do {
                    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(units % 10)));
                    units /= 10;
                } while (units != 0);
                const size_t scale = std::min<size_t>(n.scale, 38);
                // Puts in zeros so that a digit stands before the point: 5 units with scale 2
                // become "005" and then "0.05".
                if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
                if (scale > 0) digits.insert(digits.size() - scale, ".");
                return Value::Str((n.array[0] ? "-" : "") + digits);
            }
            break;
        case SYBDATETIME:
            if (need(8)) {
                const DBDATETIME d = ReadPod<DBDATETIME>(data);
                standin::DateTime t;
                standin::CivilFromDays(Day1900 + d.dtdays, t.year, t.month, t.day);
                // Rounds the ticks to the nearest millisecond: 299 ticks give 299150 / 300, which
                // is 997.
                const int64_t ms = (static_cast<int64_t>(d.dttime) * 1000 + 150) / 300;
                t.hour = static_cast<int>(ms / 3600000 % 24);
                t.minute = static_cast<int>(ms / 60000 % 60);
                t.second = static_cast<int>(ms / 1000 % 60);
                t.millisecond = static_cast<int>(ms % 1000);
                return Value::Str(standin::FormatDateTime(t));
            }
            break;
        case SYBDATETIME4:
            if (need(4)) {
                const DBDATETIME4 d = ReadPod<DBDATETIME4>(data);
                standin::DateTime t;
                standin::CivilFromDays(Day1900 + d.days, t.year, t.month, t.day);
                t.hour = d.minutes / 60 % 24;
                t.minute = d.minutes % 60;
                return Value::Str(standin::FormatDateTime(t));
            }
            break;
        default: break;
    }
    return Value();
}

// Works in two steps: Decode turns the source bytes into a value, Encode turns that into the
// destination type's bytes. Each failed conversion is reported through LibraryError; null
// pointers, and negative lengths other than -1 for the text and binary types, just return -1.
DBINT Convert(DBPROCESS* p, int srcType, const BYTE* src, DBINT srcLength, int destType,
              BYTE* dest, DBINT destLength) {
    if (!src || !dest) return -1;
    if (srcLength < 0) {
        // A text source may be NUL-terminated; fixed types have their size.
        if (srcType == SYBCHAR || srcType == SYBTEXT)
            srcLength = static_cast<DBINT>(std::strlen(reinterpret_cast<const char*>(src)));
        else
            srcLength = 8;
    }
    standin::Value value = Decode(srcType, src, srcLength);
    if (value.IsNull()) {
        LibraryError(p, 4, SYBEAAMT, "Attempt to convert data failed: unknown source type.");
        return -1;
    }
    // Precision, scale and fixed keep their defaults, so a NUMERIC destination has 38 digits and
    // no places, and a CHAR destination is not padded with blanks.
    ColumnDesc to;
    to.type = destType;
    to.length = destLength;
    if (destType == SYBCHAR && value.kind == standin::Value::Blob) {
        // Bytes read as text are their hexadecimal digits.
        static const char digits[] = "0123456789ABCDEF";
        // The bytes 0x0A 0xFF become the text "0AFF", two characters for each byte, so the
        // destination needs twice the source's room.
        std::string hex;
        for (unsigned char c : value.bytes) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        value = standin::Value::Str(hex);
    }
    bool ok = true;
    const Native bytes = Encode(value, to, 0, ok);
    if (!ok || !bytes) {
        LibraryError(p, 4, SYBEAAMT, "Attempt to convert data failed.");
        return -1;
    }
    if (destType == SYBCHAR || destType == SYBTEXT || destType == SYBBINARY ||
        destType == SYBIMAGE) {
        if (destLength == -1) {
            // With -1 the size of dest is not known here: the caller must provide room for the
            // whole value and one byte more. The closing NUL is not counted in the result.
            std::memcpy(dest, bytes->data(), bytes->size());
            dest[bytes->size()] = 0;
            return static_cast<DBINT>(bytes->size());
        }
        if (destLength < 0) return -1;
        // A value longer than the buffer is cut without an error and gets no closing NUL. The
        // caller learns from the returned count how much was written.
        const size_t n = std::min(bytes->size(), static_cast<size_t>(destLength));
        std::memcpy(dest, bytes->data(), n);
        return static_cast<DBINT>(n);
    }
    // For a fixed-size type a length of 0 or less means that dest has the type's full size. A
    // positive length that is too short is refused, as half a number is of no use.
    if (destLength >= 0 && destLength < static_cast<DBINT>(bytes->size()) && destLength != 0) {
        LibraryError(p, 4, SYBEAAMT, "Attempt to convert data failed: destination too small.");
        return -1;
    }
    std::memcpy(dest, bytes->data(), bytes->size());
    return static_cast<DBINT>(bytes->size());
}

// Builds the result the batch hands to its client, with all rows converted at once. The settings
// of p are read here, so p must not be null, and a later change of textsize or textlimit does not
// touch rows already made.
Result MakeRows(const standin::Rows& rows, const DBPROCESS* p) {
    Result r;
    r.hasRows = true;
    for (const standin::Column& c : rows.columns) r.columns.push_back(Describe(c));
    // The stricter of the two settings wins and one that is not positive sets no limit. With the
    // defaults 32768 and 4096, long values are cut to 4096 bytes.
    const int64_t limit = std::min(p->textsize > 0 ? p->textsize : INT64_MAX,
                                   p->textlimit > 0 ? p->textlimit : INT64_MAX);
    for (const auto& row : rows.rows) {
        std::vector<Native> out;
        for (size_t i = 0; i < row.size() && i < r.columns.size(); ++i) {
            bool ok = true;
            out.push_back(Encode(row[i], r.columns[i], limit, ok));
            // One value that does not fit its column fails the whole result, by an exception the
            // caller has to catch; no partial rows are returned.
            if (!ok)
                throw standin::SqlError(20, 20,
                                        "Conversion failed when reading the value of column " +
                                            r.columns[i].name);
        }
        r.rows.push_back(std::move(out));
    }
    r.count = static_cast<DBINT>(r.rows.size());
    return r;
}

}  // namespace dblib
