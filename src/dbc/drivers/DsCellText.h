// Readers of the plain texts that servers send for the cells of a row, for
// the row readers of the drivers that receive every value as text. Each
// reads only the plainest form of its kind and answers false for any other
// text, which the caller then gives to the general conversion
// (StrToIntDef, StrToInt64Def, SqlStrToFloatDef, AnsiSqlDateToDateTime);
// where it answers true, the value is the one the general conversion gives.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rtl/DateUtils.h"
#include "dbc/DsSysUtils.h"

namespace DsCellText {

// Eight digits at Text as a number; false when one is no digit. These
// readers are forced inline: they run in the cell loops of the row readers,
// where a call costs more than they do.
[[gnu::always_inline]] inline bool ReadEightDigits(const char* Text, uint64_t& Value) {
    if constexpr (std::endian::native != std::endian::little) return false;
    uint64_t v;
    std::memcpy(&v, Text, 8);
    // Every byte is '0'..'9': its high nibble is 3 and adding 6 keeps it 3.
    if (((v & 0xF0F0F0F0F0F0F0F0ull) | ((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4) !=
        (0x3030303030303030ull | 0x0303030303030303ull))
        return false;
    v -= 0x3030303030303030ull;
    // Pairs, then fours, then the eight (the first byte is the first digit).
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
    Value = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
    return true;
}

// Appends the Count digits at Text to Value, eight at a time where there
// are as many; false where one is no digit (Value then as it was). The
// caller keeps the count within what Value holds.
[[gnu::always_inline]] inline bool AppendDigitRun(const char* Text, size_t Count, uint64_t& Value) {
    uint64_t value = Value;
    size_t i = 0;
    for (uint64_t eight; Count - i >= 8; i += 8) {
        if (!ReadEightDigits(Text + i, eight)) return false;
        value = value * 100000000u + eight;
    }
    for (; i < Count; ++i) {
        const unsigned digit = static_cast<unsigned char>(Text[i]) - unsigned{'0'};
        if (digit > 9) return false;
        value = value * 10 + digit;
    }
    Value = value;
    return true;
}

// [-]digits, 1 to 18 digits (so that no overflow can occur): the value.
inline bool ReadPlainInteger(const char* Text, size_t Length, int64_t& Value) {
    const bool negative = Length > 0 && Text[0] == '-';
    const size_t digits = Length - (negative ? 1 : 0);
    if (digits == 0 || digits > 18) return false;
    uint64_t magnitude = 0;
    if (!AppendDigitRun(Text + (negative ? 1 : 0), digits, magnitude)) return false;
    const auto value = static_cast<int64_t>(magnitude);
    Value = negative ? -value : value;
    return true;
}

// As StrToIntDef(Text, 0) for a plain integer: 0 outside the 32-bit range.
inline bool ReadPlainInt32(const char* Text, size_t Length, int32_t& Value) {
    int64_t value = 0;
    if (!ReadPlainInteger(Text, Length, value)) return false;
    Value = value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
    return true;
}

// The parts of a plain decimal "[-]digits[.digits]" of at most 19 digits:
// its sign, the integer of all its digits and how many of them are the
// fraction's.
[[gnu::always_inline]] inline bool ReadPlainDigits(const char* Text, size_t Length, bool& Negative, uint64_t& Mantissa, size_t& Fraction) {
    const char* p = Text;
    const char* const end = Text + Length;
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    // The whole digits one by one (few, as a rule; past 19 the mantissa is
    // of no use and the count refuses it), then the fraction, whose count is
    // known, as a run.
    uint64_t mantissa = 0;
    const char* const start = p;
    for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
        mantissa = mantissa * 10 + digit;
    size_t digits = static_cast<size_t>(p - start);
    size_t fraction = 0;
    if (p != end && *p == '.') {
        ++p;
        fraction = static_cast<size_t>(end - p);
        if (digits + fraction > 19 || !AppendDigitRun(p, fraction, mantissa)) return false;
        digits += fraction;
        p = end;
    }
    if (p != end || digits == 0 || digits > 19) return false;
    Negative = negative;
    Mantissa = mantissa;
    Fraction = fraction;
    return true;
}

// A plain decimal "[-]digits[.digits]" of at most 19 digits, read as
// SqlStrToFloatDef reads it: the integer of its digits divided by the power
// of ten of its fraction, in the extended type.
inline bool ReadPlainDecimal(const char* Text, size_t Length, long double& Value) {
    static constexpr long double Powers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                             1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                             1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
    bool negative;
    uint64_t mantissa;
    size_t fraction;
    if (!ReadPlainDigits(Text, Length, negative, mantissa, fraction)) return false;
    const long double value = static_cast<long double>(mantissa) / Powers[fraction];
    Value = negative ? -value : value;
    return true;
}

// "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss", every field of digits, read as
// AnsiSqlDateToDateTime reads it (a date outside the calendar gives 0, a
// time out of range is left out).
inline bool ReadPlainDateTime(const char* Text, size_t Length, TDateTime& Value) {
    return TryReadPlainSqlDateTime(std::string_view(Text, Length), Value);
}

}  // namespace DsCellText
