// Exact decimal numbers, as the row cache keeps decimal columns: a 128-bit
// integer and the count of its digits after the point (0 to 38). Values read
// from a text keep every digit; trailing zeros after the point are dropped,
// so two equal values have one form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "rtl/Variants.h"

struct TDsDecimal {
    __int128 Unscaled = 0;
    int32_t Scale = 0;
};

// The most significant digits a TDsDecimal holds.
inline constexpr int32_t MaxDecimalDigits = 38;

// A plain text "[sign]digits[.digits]" of at most MaxDigits digits (19 at
// most, so that they fit 64 bits), read in one pass as TryTextToDecimal
// reads it: its magnitude, sign and scale, the fraction's trailing zeros
// dropped (scale 0 for zero). False for any other text. Inline: the row
// cache reads every decimal cell of a result through it.
inline bool ReadPlainDecimal(std::string_view Text, int MaxDigits, bool& Negative, uint64_t& Magnitude,
                             int32_t& Scale) {
    const char* p = Text.data();
    const char* end = p + Text.size();
    Negative = false;
    if (p < end && (*p == '-' || *p == '+')) Negative = *p++ == '-';
    uint64_t magnitude = 0;
    const char* start = p;
    for (unsigned digit; p < end && (digit = static_cast<unsigned>(*p - '0')) <= 9; ++p)
        magnitude = magnitude * 10 + digit;
    ptrdiff_t digits = p - start;
    ptrdiff_t scale = 0;
    if (p < end && *p == '.') {
        start = ++p;
        for (unsigned digit; p < end && (digit = static_cast<unsigned>(*p - '0')) <= 9; ++p)
            magnitude = magnitude * 10 + digit;
        scale = p - start;
        digits += scale;
    }
    if (p != end || digits == 0 || digits > MaxDigits) return false;
    if (magnitude == 0) scale = 0;
    while (scale > 0 && magnitude % 10 == 0) {
        magnitude /= 10;
        --scale;
    }
    Magnitude = magnitude;
    Scale = static_cast<int32_t>(scale);
    return true;
}

// Unscaled / 10^Scale rounded once to the nearest double, where the digits
// and the power of ten are exact doubles (a magnitude below 2^53, a scale
// of 0 to 22); false otherwise, for the general conversion. Inline, for a
// 64- or 128-bit value: row readers convert every decimal cell through it.
template <typename TInt>
inline bool TryExactDecimalToDouble(TInt Unscaled, int32_t Scale, double& Result) {
    static constexpr double Tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    using TUnsigned = std::conditional_t<sizeof(TInt) == 16, unsigned __int128, uint64_t>;
    const TUnsigned magnitude = Unscaled < 0 ? 0 - static_cast<TUnsigned>(Unscaled) : static_cast<TUnsigned>(Unscaled);
    if (Scale < 0 || Scale > 22 || magnitude >> 53 != 0) return false;
    const double result = static_cast<double>(static_cast<uint64_t>(magnitude)) / Tens[Scale];
    Result = Unscaled < 0 ? -result : result;
    return true;
}

// Reads [spaces][sign]digits[.digits][(e|E)[sign]digits][spaces] (digits on
// at least one side of the point). False when Text is no such number or its
// value needs more than MaxDecimalDigits digits.
bool TryTextToDecimal(std::string_view Text, TDsDecimal& Value);
// A plain text: "-123.45", "0.001", "0".
std::string DecimalToText(const TDsDecimal& Value);
// -1, 0 or 1.
int CompareDecimals(const TDsDecimal& A, const TDsDecimal& B);
// The exact sum, difference or product (Operation '+', '-' or '*') of two
// decimals; false when it needs more digits, or more after the point, than
// MaxDecimalDigits.
bool TryDecimalArithmetic(char Operation, const TDsDecimal& A, const TDsDecimal& B, TDsDecimal& Result);
// The nearest long double and the nearest double.
long double DecimalToFloat(const TDsDecimal& Value);
double DecimalToDouble(const TDsDecimal& Value);
// Whether Value has more significant digits (leading and trailing zeros not
// counted) than a double keeps: 15.
bool IsWiderThanDouble(const TDsDecimal& Value);
// The digits of a float as its shortest text gives them, the shortest text
// of the double it holds where it holds one; false for a value that is no
// number or needs more than MaxDecimalDigits digits.
bool TryFloatToDecimal(long double Value, TDsDecimal& Result);
// The most characters a decimal's plain text (TryTextToPlainDecimal) may
// have: room for the widest numbers servers keep (131072 digits before the
// point and 16383 after it).
inline constexpr size_t MaxPlainDecimalText = size_t{1} << 18;
// A number in the form TryTextToDecimal reads, of any count of digits, in
// its one plain form "[-]digits[.digits]": no zeros before the first digit
// of the whole part (but a lone "0"), none after the last of the fraction,
// no sign for zero; so that two equal values have one text. False when
// Text is no number or its plain form exceeds MaxPlainDecimalText.
bool TryTextToPlainDecimal(std::string_view Text, std::string& Plain);
// ComparePlainDecimals (rtl/Variants.h) orders two texts in that form.
// Whether Text is a number in the form TryTextToDecimal reads, without
// spaces and of any length: a text a statement may hold as a numeric literal.
bool IsNumberText(std::string_view Text);
// Text as a numeric literal of a statement; "... is not a decimal number"
// when it is no number, so that nothing else is ever pasted.
const std::string& DecimalParamText(const std::string& Text);
