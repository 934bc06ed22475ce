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

// [-]digits, 1 to 18 digits (so that no overflow can occur): the value.
inline bool ReadPlainInteger(const char* Text, size_t Length, int64_t& Value) {
    size_t i = 0;
    const bool negative = Length > 0 && Text[0] == '-';
    if (negative) i = 1;
    const size_t digits = Length - i;
    if (digits == 0 || digits > 18) return false;
    uint64_t magnitude = 0;
    for (; i < Length; ++i) {
        const unsigned digit = static_cast<unsigned char>(Text[i]) - unsigned{'0'};
        if (digit > 9) return false;
        magnitude = magnitude * 10 + digit;
    }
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

// Eight digits at Text as a number; false when one is no digit.
inline bool ReadEightDigits(const char* Text, uint64_t& Value) {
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

// Appends the digits from P on to Mantissa, eight at a time where it can,
// counting them in Digits; stops at the first other character or with
// false past 19 digits.
inline bool AppendDigits(const char*& P, const char* End, uint64_t& Mantissa, int& Digits) {
    uint64_t eight = 0;
    while (End - P >= 8 && Digits <= 11 && ReadEightDigits(P, eight)) {
        Mantissa = Mantissa * 100000000ull + eight;
        Digits += 8;
        P += 8;
    }
    // (Past 19 digits the mantissa is of no use: the count refuses it.)
    const char* const start = P;
    for (unsigned digit; P != End && (digit = static_cast<unsigned char>(*P) - unsigned{'0'}) <= 9; ++P)
        Mantissa = Mantissa * 10 + digit;
    const auto count = static_cast<size_t>(P - start);
    if (count > 19) return false;
    Digits += static_cast<int>(count);
    return Digits <= 19;
}

// A plain decimal "[-]digits[.digits]" of at most 19 digits, read as
// SqlStrToFloatDef reads it: the integer of its digits divided by the power
// of ten of its fraction, in the extended type.
inline bool ReadPlainDecimal(const char* Text, size_t Length, long double& Value) {
    static constexpr long double Powers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                             1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                             1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
    const char* p = Text;
    const char* const end = Text + Length;
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    uint64_t mantissa = 0;
    int digits = 0;
    if (!AppendDigits(p, end, mantissa, digits)) return false;
    int fraction = 0;
    if (p != end && *p == '.') {
        ++p;
        const int before = digits;
        if (!AppendDigits(p, end, mantissa, digits)) return false;
        fraction = digits - before;
    }
    if (p != end || digits == 0) return false;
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
