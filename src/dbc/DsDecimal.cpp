/*
 * Converts decimal numbers between text, binary floating point and a signed 128-bit integer with a
 * scale (the value is Unscaled / 10^Scale), and compares and combines them exactly. Text that the
 * short plain reading declines is cut by SplitNumber into sign, digits and exponent, from which
 * either a TDsDecimal or an exponent-free text is built. Floats also pass through text, so their
 * digits are the shortest that read back alike. The functions share no state; the Try ones report
 * failure by returning false and write their result only on success.
 */
#include "dbc/DsDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsMessages.h"
#include "rtl/SysUtils.h"

namespace {

using Unsigned = unsigned __int128;

// 10^38 is the largest power that fits 128 unsigned bits. A larger Exponent wraps silently, so
// callers must keep it at 38 or below.
Unsigned PowerOfTen(int32_t Exponent) {
    Unsigned result = 1;
    for (int32_t i = 0; i < Exponent; ++i) result *= 10;
    return result;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// The parts of a number text: sign, the digits on both sides of the point
// and the exponent; false when Text is not one.
struct TNumberParts {
    bool Negative = false;
    // Both views point into the text given to SplitNumber, so the parts must not outlive it.
    std::string_view Whole;
    std::string_view Fraction;
    int64_t Exponent = 0;
    // The whole part's digits and then the fraction's, without the point.
    std::string Digits() const {
        std::string digits;
        digits.reserve(Whole.size() + Fraction.size());
        digits.append(Whole);
        digits.append(Fraction);
        return digits;
    }
};

// Accepts no blanks. "5." and ".5" pass, while "", "." and "1e" fail. Parts may be half filled on
// failure, and a field without text keeps its earlier value, so pass a fresh one.
bool SplitNumber(std::string_view Text, TNumberParts& Parts) {
    size_t i = 0;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) Parts.Negative = Text[i++] == '-';
    size_t start = i;
    while (i < Text.size() && IsDigit(Text[i])) ++i;
    Parts.Whole = Text.substr(start, i - start);
    if (i < Text.size() && Text[i] == '.') {
        start = ++i;
        while (i < Text.size() && IsDigit(Text[i])) ++i;
        Parts.Fraction = Text.substr(start, i - start);
    }
    if (Parts.Whole.empty() && Parts.Fraction.empty()) return false;
    if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
        start = i;
        int64_t exponent = 0;
        while (i < Text.size() && IsDigit(Text[i])) {
            // Far beyond any value a decimal holds; kept from overflowing.
            if (exponent < 100000) exponent = exponent * 10 + (Text[i] - '0');
            ++i;
        }
        if (i == start) return false;
        Parts.Exponent = negative ? -exponent : exponent;
    }
    // Left-over characters make the whole text no number, as in "1.2.3" or "12abc".
    return i == Text.size();
}

std::string_view Trimmed(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
    return Text;
}

// Negates after the cast to unsigned, because the lowest __int128 has no positive counterpart and
// negating it as signed would overflow.
Unsigned Magnitude(const TDsDecimal& Value) {
    return Value.Unscaled < 0 ? Unsigned(0) - static_cast<Unsigned>(Value.Unscaled)
                              : static_cast<Unsigned>(Value.Unscaled);
}

std::string DigitsOf(Unsigned Value) {
    if (Value == 0) return "0";
    // The largest 128-bit value has 39 digits. They come out last digit first, so the buffer is
    // filled from its end.
    char buffer[40];
    char* end = buffer + sizeof buffer;
    char* p = end;
    while (Value != 0) {
        *--p = static_cast<char>('0' + static_cast<int>(Value % 10));
        Value /= 10;
    }
    return std::string(p, end);
}

// A plain text of at most 19 digits (ReadPlainDecimal), left to the
// general reading below otherwise.
bool TryReadPlainDecimal(std::string_view Text, TDsDecimal& Value) {
    bool negative;
    uint64_t magnitude;
    int32_t scale;
    if (!ReadPlainDecimal(Text, 19, negative, magnitude, scale)) return false;
    // Widened before negating: a minus on the uint64_t itself would wrap around.
    Value.Unscaled = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    Value.Scale = scale;
    return true;
}

}  // namespace

bool TryTextToDecimal(std::string_view Text, TDsDecimal& Value) {
    if (TryReadPlainDecimal(Text, Value)) return true;
    TNumberParts parts;
    if (!SplitNumber(Trimmed(Text), parts)) return false;
    std::string digits = parts.Digits();
    // "1.25e1" gives the digits "125" and scale 1, which is 12.5; "12e3" gives scale -3, settled
    // by appending zeros below.
    int64_t scale = static_cast<int64_t>(parts.Fraction.size()) - parts.Exponent;
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        Value = {};
        return true;
    }
    digits.erase(0, first);
    // Done before the limits are checked, so zeros that add nothing to a fraction cannot make a
    // number too long. The first digit is not zero here, so the digits never run out.
    while (scale > 0 && digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    if (scale < 0) {
        // Checks the length the digits would have before appending, so that "1e99999" is refused
        // without building its zeros.
        if (static_cast<int64_t>(digits.size()) - scale > MaxDecimalDigits) return false;
        digits.append(static_cast<size_t>(-scale), '0');
        scale = 0;
    }
    // The scale needs its own limit: "1e-50" has a single digit but scale 50, beyond what
    // PowerOfTen can take.
    if (static_cast<int64_t>(digits.size()) > MaxDecimalDigits || scale > MaxDecimalDigits)
        return false;
    Unsigned magnitude = 0;
    for (const char c : digits) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    Value.Unscaled = parts.Negative ? -static_cast<__int128>(magnitude)
                                    : static_cast<__int128>(magnitude);
    Value.Scale = static_cast<int32_t>(scale);
    return true;
}

std::string DecimalToText(const TDsDecimal& Value) {
    std::string digits = DigitsOf(Magnitude(Value));
    if (Value.Scale > 0) {
        const size_t scale = static_cast<size_t>(Value.Scale);
        // Leaves at least one digit before the point: 5 with scale 3 becomes "0005" and then
        // "0.005".
        if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    if (Value.Unscaled < 0) digits.insert(0, 1, '-');
    return digits;
}

// Splitting off the whole parts avoids scaling up a full number, which could overflow. For 1.5 and
// 1.45 the whole parts tie, and the fractions compare as 50 against 45.
int CompareDecimals(const TDsDecimal& A, const TDsDecimal& B) {
    const int signA = A.Unscaled < 0 ? -1 : (A.Unscaled > 0 ? 1 : 0);
    const int signB = B.Unscaled < 0 ? -1 : (B.Unscaled > 0 ? 1 : 0);
    if (signA != signB) return signA < signB ? -1 : 1;
    if (signA == 0) return 0;
    // Whole parts first, then the fractions brought to one scale (each below
    // 10^38, so neither overflows).
    const Unsigned unitA = PowerOfTen(A.Scale);
    const Unsigned unitB = PowerOfTen(B.Scale);
    const Unsigned a = Magnitude(A);
    const Unsigned b = Magnitude(B);
    int result = 0;
    if (a / unitA != b / unitB) {
        result = a / unitA < b / unitB ? -1 : 1;
    } else {
        const int32_t scale = A.Scale > B.Scale ? A.Scale : B.Scale;
        const Unsigned fractionA = (a % unitA) * PowerOfTen(scale - A.Scale);
        const Unsigned fractionB = (b % unitB) * PowerOfTen(scale - B.Scale);
        result = fractionA == fractionB ? 0 : (fractionA < fractionB ? -1 : 1);
    }
    // The magnitudes were compared, so the order turns round for two negative numbers.
    return signA < 0 ? -result : result;
}

// Any Operation other than '*' and '+' subtracts. Returns false as soon as a step leaves __int128,
// even if the reduced result would have fitted. Result may be the same object as A or B, since
// both are read before it is written.
bool TryDecimalArithmetic(char Operation, const TDsDecimal& A, const TDsDecimal& B, TDsDecimal& Result) {
    __int128 left = A.Unscaled;
    __int128 right = B.Unscaled;
    __int128 exact;
    int32_t scale;
    if (Operation == '*') {
        if (__builtin_mul_overflow(left, right, &exact)) return false;
        scale = A.Scale + B.Scale;
    } else {
        // Both brought to the larger scale (at most 38: 10^38 fits).
        scale = std::max(A.Scale, B.Scale);
        if (__builtin_mul_overflow(left, static_cast<__int128>(PowerOfTen(scale - A.Scale)), &left) ||
            __builtin_mul_overflow(right, static_cast<__int128>(PowerOfTen(scale - B.Scale)), &right))
            return false;
        if (Operation == '+' ? __builtin_add_overflow(left, right, &exact)
                             : __builtin_sub_overflow(left, right, &exact))
            return false;
    }
    // 1.5 * 0.2 arrives as 30 with scale 2 and leaves as 3 with scale 1. Reducing first lets a
    // product whose scales add up beyond the limit still pass when its last digits are zeros.
    while (scale > 0 && exact % 10 == 0) {
        exact /= 10;
        --scale;
    }
    const Unsigned magnitude = exact < 0 ? 0 - static_cast<Unsigned>(exact) : static_cast<Unsigned>(exact);
    if (scale > MaxDecimalDigits || magnitude >= PowerOfTen(MaxDecimalDigits)) return false;
    Result.Unscaled = exact;
    Result.Scale = exact == 0 ? 0 : scale;
    return true;
}

long double DecimalToFloat(const TDsDecimal& Value) {
    // One division of two exact operands rounds once.
    const Unsigned magnitude = Magnitude(Value);
    // With the 64-bit significand of x86 long double, both the magnitude and powers of ten up to
    // 10^27 are exact. Anything larger goes through text, which from_chars rounds once.
    if (magnitude >> 64 == 0 && Value.Scale <= 27) {
        long double unit = 1;
        for (int32_t i = 0; i < Value.Scale; ++i) unit *= 10;
        const long double result = static_cast<long double>(static_cast<uint64_t>(magnitude)) / unit;
        return Value.Unscaled < 0 ? -result : result;
    }
    const std::string text = DecimalToText(Value);
    long double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

double DecimalToDouble(const TDsDecimal& Value) {
    if (double result; TryExactDecimalToDouble(Value.Unscaled, Value.Scale, result)) return result;
    // Not taken from DecimalToFloat, because narrowing its long double would round a second time.
    const std::string text = DecimalToText(Value);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// Counts significant digits only, whatever the scale: a double keeps any 15 of them, so 10^20 is
// not wider but 1234567890123456 is.
bool IsWiderThanDouble(const TDsDecimal& Value) {
    Unsigned magnitude = Magnitude(Value);
    while (magnitude != 0 && magnitude % 10 == 0) magnitude /= 10;
    // 10^15: sixteen digits and more.
    return magnitude >= PowerOfTen(15);
}

bool TryFloatToDecimal(long double Value, TDsDecimal& Result) {
    if (!std::isfinite(Value)) return false;
    char buffer[64];
    const double narrow = static_cast<double>(Value);
    const std::to_chars_result written =
        static_cast<long double>(narrow) == Value
            ? std::to_chars(buffer, buffer + sizeof buffer, narrow)
            : std::to_chars(buffer, buffer + sizeof buffer, Value);
    if (written.ec != std::errc()) return false;
    return TryTextToDecimal(std::string_view(buffer, static_cast<size_t>(written.ptr - buffer)), Result);
}

// Writes out the exponent without passing through TDsDecimal, so the length is bounded by
// MaxPlainDecimalText and not by MaxDecimalDigits. Needless zeros go: "007.50" becomes "7.5".
bool TryTextToPlainDecimal(std::string_view Text, std::string& Plain) {
    TNumberParts parts;
    if (!SplitNumber(Trimmed(Text), parts)) return false;
    // The significant digits, and where the point lies from the first of
    // them (at or before it: a fraction below 1).
    const std::string digits = parts.Digits();
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        Plain = "0";
        return true;
    }
    const size_t last = digits.find_last_not_of('0');
    const std::string_view significant = std::string_view(digits).substr(first, last - first + 1);
    // "0.00125" has its first significant digit at index 3, so point is 1 - 3 = -2 and two zeros
    // follow "0.". "12.5e3" gives point 5 with three digits, so two zeros are appended: "12500".
    const int64_t point = static_cast<int64_t>(parts.Whole.size()) + parts.Exponent - static_cast<int64_t>(first);
    const auto count = static_cast<int64_t>(significant.size());
    // The exponent is read up to a million, the digits bounded by the text:
    // no sum below overflows.
    const int64_t length = (point <= 0 ? 2 - point + count : std::max(point, count) + 1) + 1;
    if (length > static_cast<int64_t>(MaxPlainDecimalText)) return false;
    Plain.clear();
    Plain.reserve(static_cast<size_t>(length));
    if (parts.Negative) Plain += '-';
    if (point <= 0) {
        Plain += "0.";
        Plain.append(static_cast<size_t>(-point), '0');
        Plain += significant;
    } else if (point < count) {
        Plain += significant.substr(0, static_cast<size_t>(point));
        Plain += '.';
        Plain += significant.substr(static_cast<size_t>(point));
    } else {
        Plain += significant;
        Plain.append(static_cast<size_t>(point - count), '0');
    }
    return true;
}

// Does not trim: " 5" is refused here although TryTextToDecimal reads it.
bool IsNumberText(std::string_view Text) {
    TNumberParts parts;
    return SplitNumber(Text, parts);
}

// Returns the very reference it was given, so the result lives only as long as Text. It checks the
// form alone; the number of digits is not limited.
const std::string& DecimalParamText(const std::string& Text) {
    if (!IsNumberText(Text)) throw EDsSQLException(Format(SNotADecimalNumber, Text));
    return Text;
}
