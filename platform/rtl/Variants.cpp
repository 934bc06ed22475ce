/*
 * Implements the Variant value, with its conversions, comparison and one-dimensional arrays, and
 * exact arithmetic on decimals written as texts. FType tells which field holds the value, and code
 * that reads a field must test it first. The conversions build on ToInt64, ToExtended and
 * ToString, VarAsType picks one by target type, and a value that does not convert raises
 * EVariantError. The text arithmetic takes numbers apart with SplitPlain, works on bare digit
 * strings and puts the result together in PlainText, reporting failure by returning false.
 * VarFromPlainDecimal leads from such texts back to variants.
 */
#include "rtl/Variants.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "rtl/DateUtils.h"

namespace {

const char* TypeName(TVarType type) {
    // The array flag is tested before the mask removes it, so an array of bytes is named "Array"
    // and not "Byte".
    if (type & varArray) return "Array";
    switch (type & varTypeMask) {
        case varEmpty: return "Empty";
        case varNull: return "Null";
        case varSmallint: return "SmallInt";
        case varInteger: return "Integer";
        case varSingle: return "Single";
        case varDouble: return "Double";
        case varCurrency: return "Currency";
        case varDate: return "Date";
        case varOleStr: return "OleStr";
        case varDispatch: return "Dispatch";
        case varError: return "Error";
        case varBoolean: return "Boolean";
        case varVariant: return "Variant";
        case varUnknown: return "Unknown";
        case varDecimal: return "Decimal";
        case varShortInt: return "ShortInt";
        case varByte: return "Byte";
        case varWord: return "Word";
        case varLongWord: return "LongWord";
        case varInt64: return "Int64";
        case varString: return "String";
        default: return "Unknown";
    }
}

// Being noreturn, it can stand as the last statement of a conversion that must otherwise return a
// value.
[[noreturn]] void RaiseCast(TVarType from, TVarType to) {
    throw EVariantError(Format("Não foi possível converter o variante do tipo (%s) para o tipo (%s)",
                               TypeName(from), TypeName(to)));
}

[[noreturn]] void RaiseInvalidType() { throw EVariantError("Tipo de variante inválido"); }

[[noreturn]] void RaiseNotArray() { throw EVariantError("O variante não é um array"); }

// 96-bit magnitude of a decimal as (quotient, remainder) by 10.
void DivMod10(uint32_t& hi, uint64_t& lo, uint32_t& remainder) {
    // Process 32-bit limbs from the most significant.
    uint64_t limbs[3] = {hi, lo >> 32, lo & 0xFFFFFFFFu};
    uint64_t rem = 0;
    for (auto& limb : limbs) {
        // rem is below 10, so cur stays below 10 * 2^32 and every quotient fits its 32-bit limb
        // again.
        uint64_t cur = (rem << 32) | limb;
        limb = cur / 10;
        rem = cur % 10;
    }
    hi = static_cast<uint32_t>(limbs[0]);
    lo = (limbs[1] << 32) | limbs[2];
    remainder = static_cast<uint32_t>(rem);
}

std::string DecimalToStr(const TDecimal& d, char decimalSep) {
    uint32_t hi = d.Hi32;
    uint64_t lo = d.Lo64;
    std::string digits;
    while (hi != 0 || lo != 0) {
        uint32_t r;
        DivMod10(hi, lo, r);
        digits.insert(digits.begin(), static_cast<char>('0' + r));
    }
    // Zero leaves here, before sign and scale are looked at, so it is written "0" even when
    // Negative is set.
    if (digits.empty()) return "0";
    int scale = d.Scale;
    // Makes sure one digit stands before the point: digits "5" with scale 2 become "005" and then
    // "0.05".
    if (static_cast<int>(digits.size()) <= scale) digits.insert(0, scale - digits.size() + 1, '0');
    std::string r = d.Negative ? "-" : "";
    r.append(digits, 0, digits.size() - scale);
    if (scale > 0) {
        std::string frac = digits.substr(digits.size() - scale);
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
        if (!frac.empty()) {
            r += decimalSep;
            r += frac;
        }
    }
    return r;
}

int64_t RoundToInt64(long double v, TVarType from, TVarType to) {
    long double r = std::nearbyint(v);   // rounds half to even
    // The test is negated so that a NaN, for which both comparisons are false, is refused too. The
    // upper bound is exclusive because 2^63 itself does not fit.
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) RaiseCast(from, to);
    return static_cast<int64_t>(r);
}

}  // namespace

// The digits of a number that keeps every one of them: an integer, a
// decimal or a wide decimal, as [-]digits[.digits] without trailing zeros
// after the point; false for any other value.
bool VarExactDigits(const Variant& v, std::string& digits) {
    switch (v.VarType()) {
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64:
            digits = IntToStr(v.RawInt());
            return true;
        case varDecimal:
            digits = DecimalToStr(v.RawDecimal(), '.');
            return true;
        // A double counts only when it carries its digits as text. An ordinary one yields an empty
        // text and false.
        case varDouble:
            digits = v.WideDecimalDigits();
            return !digits.empty();
        default:
            return false;
    }
}

namespace {

// A plain decimal taken apart: its digits without the point (the unscaled
// magnitude, zeros before it possible) and how many of them follow the point.
struct TPlainParts {
    bool Negative = false;
    std::string Digits;
    std::size_t Scale = 0;
};

// "-12.50" gives Negative, Digits "1250" and Scale 2. A number needs a digit before the point and,
// if there is a point, one after it, so ".5" and "5." are refused, as are a plus sign and an
// exponent. On false, parts may be partly filled.
bool SplitPlain(std::string_view text, TPlainParts& parts) {
    parts = TPlainParts();
    if (!text.empty() && text.front() == '-') {
        parts.Negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return false;
    if (whole.size() + fraction.size() > PlainDecimalMaxDigits) return false;
    // Only the first point was split off; a second one is still in the fraction and fails this
    // test.
    for (std::string_view part : {whole, fraction})
        for (char c : part)
            if (c < '0' || c > '9') return false;
    parts.Digits.reserve(whole.size() + fraction.size());
    parts.Digits.append(whole);
    parts.Digits.append(fraction);
    parts.Scale = fraction.size();
    return true;
}

// Magnitudes as digit texts; zeros before the first digit allowed, the
// empty text standing for 0.
std::string_view Stripped(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// Without leading zeros the longer number is the greater, and at equal length character order is
// number order. "099" against "100" compares two digits with three and gives -1.
int CompareMagnitudes(std::string_view a, std::string_view b) {
    a = Stripped(a);
    b = Stripped(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Adds from the right, with one more place than the longer text for the last carry. "95" and "7"
// give "102", while "5" and "2" give "07", so callers must expect a leading zero.
std::string AddMagnitudes(std::string_view a, std::string_view b) {
    std::string sum(std::max(a.size(), b.size()) + 1, '0');
    int carry = 0;
    for (std::size_t i = 0; i < sum.size(); ++i) {
        int d = carry;
        if (i < a.size()) d += a[a.size() - 1 - i] - '0';
        if (i < b.size()) d += b[b.size() - 1 - i] - '0';
        sum[sum.size() - 1 - i] = static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    return sum;
}

// a - b for a not below b.
std::string SubtractMagnitudes(std::string_view a, std::string_view b) {
    // The result keeps the length of a: "102" less "95" is "007". Digits of b reaching further
    // left than a are not read; with a not below b they can only be zeros.
    std::string difference(a);
    int borrow = 0;
    for (std::size_t i = 0; i < difference.size(); ++i) {
        char& digit = difference[difference.size() - 1 - i];
        // d lies between -10 and 9, so one borrow of 10 always brings it back to a digit.
        int d = digit - '0' - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = d < 0 ? 1 : 0;
        digit = static_cast<char>('0' + d + 10 * borrow);
    }
    return difference;
}

// The plain text of sign, digits and scale, or false beyond the digits a
// plain decimal may have here.
bool PlainText(bool negative, std::string_view digits, std::size_t scale, std::string& text) {
    // Declared outside the branch because digits becomes a view of it and is used to the end of
    // the method.
    std::string padded;
    if (digits.size() <= scale) {
        // Digits "5" with scale 3 become "0005", which splits into whole "0" and fraction "005"
        // and is written "0.005".
        padded.assign(scale - digits.size() + 1, '0');
        padded.append(digits);
        digits = padded;
    }
    const std::string_view whole = Stripped(digits.substr(0, digits.size() - scale));
    std::string_view fraction = digits.substr(digits.size() - scale);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    // A zero result loses its sign and scale here, which gives it the one spelling "0".
    if (whole.empty() && fraction.empty()) {
        text = "0";
        return true;
    }
    // Tested after the outer zeros are gone, so they do not count towards the limit. text is still
    // untouched when this fails.
    if (whole.size() + fraction.size() > PlainDecimalMaxDigits) return false;
    text.clear();
    if (negative) text += '-';
    if (whole.empty()) text += '0';
    else text.append(whole);
    if (!fraction.empty()) {
        text += '.';
        text.append(fraction);
    }
    return true;
}

// Adds a and b, b's sign turned when negateB.
bool AddSigned(std::string_view a, std::string_view b, bool negateB, std::string& result) {
    TPlainParts x, y;
    if (!SplitPlain(a, x) || !SplitPlain(b, y)) return false;
    if (negateB) y.Negative = !y.Negative;
    // One scale for both.
    const std::size_t scale = std::max(x.Scale, y.Scale);
    const std::size_t whole = std::max(x.Digits.size() - x.Scale, y.Digits.size() - y.Scale);
    // Checked on the aligned width before the zeros are appended, so padding cannot grow the texts
    // beyond the limit.
    if (whole + scale > PlainDecimalMaxDigits) return false;
    // For 1.5 and -0.25 the digits "15" and "025" become "150" and "025". The signs differ, so the
    // smaller magnitude is subtracted, and "125" with scale 2 gives "1.25".
    x.Digits.append(scale - x.Scale, '0');
    y.Digits.append(scale - y.Scale, '0');
    if (x.Negative == y.Negative) return PlainText(x.Negative, AddMagnitudes(x.Digits, y.Digits), scale, result);
    const int c = CompareMagnitudes(x.Digits, y.Digits);
    if (c == 0) {
        result = "0";
        return true;
    }
    // The greater magnitude goes first, as SubtractMagnitudes requires, and its sign is the sign
    // of the result.
    return c > 0 ? PlainText(x.Negative, SubtractMagnitudes(x.Digits, y.Digits), scale, result)
                 : PlainText(y.Negative, SubtractMagnitudes(y.Digits, x.Digits), scale, result);
}

}  // namespace

// Expects both texts in the form PlainText writes and does not check it. Spare zeros at either
// end, or a sign on a zero, would upset the order.
int ComparePlainDecimals(std::string_view A, std::string_view B) {
    const bool negativeA = !A.empty() && A.front() == '-';
    const bool negativeB = !B.empty() && B.front() == '-';
    if (negativeA != negativeB) return negativeA ? -1 : 1;
    if (negativeA) {
        A.remove_prefix(1);
        B.remove_prefix(1);
    }
    // Magnitudes: the longer whole part is the greater (neither has zeros
    // before its first digit), then digit by digit, fractions included
    // (neither has zeros after its last).
    const size_t wholeA = std::min(A.find('.'), A.size());
    // With no point find gives npos, and the minimum turns that into the full length: the whole
    // text is then the whole part.
    const size_t wholeB = std::min(B.find('.'), B.size());
    int result = 0;
    if (wholeA != wholeB) {
        result = wholeA < wholeB ? -1 : 1;
    } else {
        const std::string_view fractionA = wholeA < A.size() ? A.substr(wholeA + 1) : std::string_view();
        const std::string_view fractionB = wholeB < B.size() ? B.substr(wholeB + 1) : std::string_view();
        result = A.substr(0, wholeA).compare(B.substr(0, wholeB));
        // Fractions compare as text from the point on: "25" comes before "3", and "2" before "25".
        if (result == 0) result = fractionA.compare(fractionB);
        result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    // Among negatives the greater magnitude is the lower number: for -2 and -10 the result is -1
    // so far and is turned into 1.
    return negativeA ? -result : result;
}

// Sum may be the string that A or B views, because both are copied into parts before the result is
// written.
bool AddPlainDecimals(std::string_view A, std::string_view B, std::string& Sum) {
    return AddSigned(A, B, false, Sum);
}

bool SubtractPlainDecimals(std::string_view A, std::string_view B, std::string& Difference) {
    return AddSigned(A, B, true, Difference);
}

bool MultiplyPlainDecimals(std::string_view A, std::string_view B, std::string& Product) {
    TPlainParts x, y;
    if (!SplitPlain(A, x) || !SplitPlain(B, y)) return false;
    // Dropping leading zeros does not disturb the scales, which count digits from the right.
    const std::string_view a = Stripped(x.Digits), b = Stripped(y.Digits);
    if (a.empty() || b.empty()) {
        Product = "0";
        return true;
    }
    // Products are gathered per decimal place first and the carries are settled afterwards. Column
    // 0 receives no product, only the last carry.
    std::vector<uint32_t> columns(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            columns[i + j + 1] += static_cast<uint32_t>((a[i] - '0') * (b[j] - '0'));
    // Each column took at most 1000 products of 81: the carries fit.
    std::string digits(columns.size(), '0');
    uint32_t carry = 0;
    for (std::size_t k = columns.size(); k-- > 0;) {
        const uint32_t d = columns[k] + carry;
        digits[k] = static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    // For 2.5 times 0.4 the magnitudes 25 and 4 give "100"; the scales add up to 2, and PlainText
    // writes "1".
    return PlainText(x.Negative != y.Negative, digits, x.Scale + y.Scale, Product);
}

namespace {

// A / B to its end, or with a Precision above 0 rounded after Precision
// significant digits where it has not ended by then.
bool DivideTo(std::string_view A, std::string_view B, int Precision, std::string& Quotient) {
    TPlainParts x, y;
    if (!SplitPlain(A, x) || !SplitPlain(B, y)) return false;
    const std::string_view numerator = Stripped(x.Digits), divisor = Stripped(y.Digits);
    // Comes before the test for a zero numerator, so 0 divided by 0 fails as well.
    if (divisor.empty()) return false;
    if (numerator.empty()) {
        Quotient = "0";
        return true;
    }
    const auto precision = static_cast<std::size_t>(std::clamp<int>(Precision, 0, PlainDecimalMaxDigits));
    // Long division of the unscaled magnitudes, the numerator's digits and
    // then zeros brought down one at a time; the point is placed after.
    std::string digits, remainder;
    std::size_t taken = 0, fraction = 0, significant = 0;
    // For 1 / 8 the remainders 1, 10, 20 and 40 give the digits "0125". Three zeros were brought
    // down, so fraction is 3 and the result is "0.125".
    for (;;) {
        if (taken < numerator.size()) {
            remainder += numerator[taken++];
        } else {
            remainder += '0';
            ++fraction;
        }
        // Keeps the remainder without leading zeros, so that zero is the empty text, which the end
        // test below looks for.
        remainder.erase(0, std::min(remainder.find_first_not_of('0'), remainder.size()));
        char digit = '0';
        // The remainder was below the divisor before a digit was brought down, so at most nine
        // subtractions follow and digit cannot pass '9'.
        while (CompareMagnitudes(remainder, divisor) >= 0) {
            remainder = SubtractMagnitudes(remainder, divisor);
            remainder.erase(0, std::min(remainder.find_first_not_of('0'), remainder.size()));
            ++digit;
        }
        digits += digit;
        // Counting starts at the first non-zero digit, so zeros leading a small quotient do not
        // use up the precision.
        if (significant > 0 || digit != '0') ++significant;
        // The numerator must be used up before the loop may end, or the digits would lose their
        // place value. A whole part longer than the precision is therefore rounded at the units.
        if (taken < numerator.size()) continue;
        if (remainder.empty()) break;
        if (precision > 0 && significant >= precision) {
            // Half away from zero: up when twice the remainder reaches the divisor.
            if (CompareMagnitudes(AddMagnitudes(remainder, remainder), divisor) >= 0) {
                // Rounding up carries through nines: 2 / 3 to three digits turns "0666" into
                // "0667", and "0999" would become "1000". If every digit was a nine, a 1 goes in
                // front; the scale counts from the right and still holds.
                std::size_t i = digits.size();
                while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
                if (i == 0) digits.insert(0, 1, '1');
                else ++digits[i - 1];
            }
            break;
        }
        // A quotient that ends does so within log2 of the divisor's digits
        // after the point (its divisor, in lowest terms, is 2^a 5^b): one
        // still going beyond never ends.
        if (precision == 0 && fraction > 4 * divisor.size()) return false;
        // The second limit stops quotients that run on in zeros after the point, where significant
        // hardly grows.
        if (significant > PlainDecimalMaxDigits || fraction > 2 * PlainDecimalMaxDigits) return false;
    }
    // The quotient of the magnitudes times 10^(y.Scale - x.Scale).
    std::size_t scale = fraction + x.Scale;
    // For 5 / 0.5 the magnitudes give "1" with scale 0 against a divisor scale of 1. A zero is
    // appended and the result is 10.
    if (scale < y.Scale) {
        digits.append(y.Scale - scale, '0');
        scale = 0;
    } else {
        scale -= y.Scale;
    }
    return PlainText(x.Negative != y.Negative, digits, scale, Quotient);
}

}  // namespace

// The exact quotient is tried first, so one that ends is kept whole even beyond Precision: 1 / 8
// with a Precision of 2 is still 0.125. A failed first attempt leaves Quotient unchanged.
bool DividePlainDecimals(std::string_view A, std::string_view B, int Precision, std::string& Quotient) {
    return DivideTo(A, B, 0, Quotient) || (Precision > 0 && DivideTo(A, B, Precision, Quotient));
}

// Counts from the first non-zero digit to the last, with the zeros between them: "0.0120" has 2,
// "1200" has 2 and "1020" has 3. Zero has none.
std::size_t PlainDecimalSignificantDigits(std::string_view Plain) {
    std::string digits;
    for (char c : Plain)
        if (c >= '0' && c <= '9') digits += c;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 0;
    return digits.find_last_not_of('0') - first + 1;
}

// position counts digits and passes over the point, so whole becomes the number of digits before
// it. For "0.00123" first is 3 and whole is 1, which gives the exponent -3.
bool PlainDecimalBeyondDouble(std::string_view Digits) {
    size_t first = std::string::npos, last = 0, position = 0, whole = std::string::npos;
    for (char c : Digits) {
        if (c == '.') whole = position;
        if (c < '0' || c > '9') continue;
        if (c != '0') {
            if (first == std::string::npos) first = position;
            last = position;
        }
        ++position;
    }
    if (first == std::string::npos) return false;
    if (whole == std::string::npos) whole = position;
    const auto exponent = static_cast<long long>(whole) - static_cast<long long>(first) - 1;
    // A double keeps any 15 significant decimal digits. The range is judged by the exponent alone,
    // so a number led by 10^308 counts as beyond.
    return last - first + 1 > 15 || exponent < DBL_MIN_10_EXP || exponent >= DBL_MAX_10_EXP;
}

// Picks the first form that holds the number exactly: a 64-bit integer, then a decimal, then a
// double carrying its digits. "7.00" becomes the integer 7, and "12.50" a decimal of magnitude 125
// and scale 1. Value is used only in the last case.
Variant VarFromPlainDecimal(std::string_view Plain, double Value) {
    std::string_view text = Plain;
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    // The magnitude while it stays below 2^96, the decimal's limit.
    const unsigned __int128 limit = static_cast<unsigned __int128>(1) << 96;
    unsigned __int128 magnitude = 0;
    // 28 is the largest scale the decimal type allows.
    bool fits = fraction.size() <= 28;
    for (std::string_view part : {whole, fraction})
        for (char c : part) {
            if (!fits) break;
            if (c < '0' || c > '9') return Variant::FromWideDecimal(Value, Plain);
            // magnitude is below 2^96 before this step, so ten times it still fits in 128 bits and
            // the limit test sees the true value.
            magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
            fits = magnitude < limit;
        }
    if (!fits) return Variant::FromWideDecimal(Value, Plain);
    const auto lowest = static_cast<unsigned __int128>(INT64_MAX) + 1;
    // The negative side reaches one further, to 2^63. The sign is applied in unsigned arithmetic
    // because that magnitude has no positive signed counterpart.
    if (fraction.empty() && (negative ? magnitude <= lowest : magnitude < lowest))
        return Variant(static_cast<long long>(negative ? 0 - static_cast<uint64_t>(magnitude)
                                                       : static_cast<uint64_t>(magnitude)));
    TDecimal decimal;
    decimal.Scale = static_cast<uint8_t>(fraction.size());
    decimal.Negative = negative && magnitude != 0;
    // The magnitude is below 2^96, so the low 64 bits and the next 32 hold all of it.
    decimal.Lo64 = static_cast<uint64_t>(magnitude);
    decimal.Hi32 = static_cast<uint32_t>(magnitude >> 64);
    return Variant(decimal);
}

Variant VarFromPlainDecimal(std::string_view Plain) {
    double value = 0;
    // from_chars reads a point whatever the locale, which suits the plain form. value starts at 0
    // because a failed read leaves it as it was.
    std::from_chars(Plain.data(), Plain.data() + Plain.size(), value);
    return VarFromPlainDecimal(Plain, value);
}

// Hi32 counts units of 2^64. The result may be rounded, which is why operator== prefers exact
// digits where both sides have them.
long double TDecimal::ToFloat() const {
    long double magnitude = static_cast<long double>(Hi32) * 18446744073709551616.0L +
                            static_cast<long double>(Lo64);
    long double v = magnitude / std::pow(10.0L, Scale);
    return Negative ? -v : v;
}

// True is kept as -1, the platform's all-bits-set form. It therefore equals the integer -1 and not
// 1, and converting it to an unsigned type raises.
Variant::Variant(bool v) : FType(varBoolean), FInt(v ? -1 : 0) {}

Variant Variant::FromCurrency(long double c) {
    // Ten-thousandths in 64 bits: an amount beyond them (or no number) is
    // refused rather than kept as another.
    const long double scaled = std::nearbyint(c * 10000.0L);
    if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L))
        RaiseCast(varDouble, varCurrency);
    Variant v;
    v.FType = varCurrency;
    // 1.5 is kept as 15000. The conversions here read a currency from FInt; FFloat is an
    // approximate copy.
    v.FInt = static_cast<int64_t>(std::llround(c * 10000.0L));
    v.FFloat = static_cast<double>(v.FInt / 10000.0L);
    return v;
}

// Starts from an ordinary double and adds the digits only if they form a plain number; otherwise
// the double is returned without them. "+007.50" is kept as "7.5" and "-0.00" as "0". This single
// spelling matters because operator== compares digits as text.
Variant Variant::FromWideDecimal(double value, std::string_view digits) {
    Variant v(value);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    const size_t point = digits.find('.');
    std::string_view whole = digits.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    if (whole.empty() && fraction.empty()) return v;
    for (std::string_view part : {whole, fraction})
        for (char c : part)
            if (c < '0' || c > '9') return v;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    if (whole.empty()) whole = "0";
    if (negative && (whole != "0" || !fraction.empty())) v.FStr = "-";
    v.FStr += whole;
    if (!fraction.empty()) {
        v.FStr += '.';
        v.FStr += fraction;
    }
    return v;
}

// A text variant keeps its characters in the same field, hence the type test. The static empty
// string gives the reference something lasting to point to.
const std::string& Variant::WideDecimalDigits() const {
    static const std::string none;
    return FType == varDouble ? FStr : none;
}

Variant Variant::FromInterface(std::shared_ptr<void> intf, bool dispatch) {
    Variant v;
    v.FType = dispatch ? varDispatch : varUnknown;
    v.FIntf = std::move(intf);
    return v;
}

Variant Variant::CreateArray(int lowBound, int highBound, TVarType elementType) {
    // Both bounds belong to the array, so 1 to 3 makes three elements. A high bound one below the
    // low one is accepted and makes an empty array.
    if (highBound < lowBound - 1) throw EVariantError("Limites do array de variantes inválidos");
    Variant v;
    v.FType = static_cast<TVarType>(varArray | (elementType & varTypeMask));
    v.FArray = std::make_shared<ArrayData>();
    v.FArray->LowBound = lowBound;
    Variant blank;
    // Elements start as Empty converted to the element type: 0 for numbers, an empty text for
    // strings. A type that VarAsType does not handle, such as varDispatch, raises here.
    if ((elementType & varTypeMask) != varVariant) blank = VarAsType(Variant(), elementType & varTypeMask);
    v.FArray->Items.assign(static_cast<size_t>(highBound - lowBound + 1), blank);
    return v;
}

Variant Variant::ArrayOf(const TVariantArray& items) {
    Variant v;
    v.FType = varArray | varVariant;
    v.FArray = std::make_shared<ArrayData>();
    v.FArray->Items = items;
    return v;
}

Variant Variant::FromBytes(const std::vector<uint8_t>& bytes) {
    Variant v;
    v.FType = varArray | varByte;
    v.FArray = std::make_shared<ArrayData>();
    v.FArray->Items.reserve(bytes.size());
    // Each byte becomes a whole Variant, so the array takes far more room than the bytes
    // themselves.
    for (uint8_t b : bytes) v.FArray->Items.emplace_back(b);
    return v;
}

// The types whose FInt is the number itself, so operator== may compare two of them directly.
// Currency also uses FInt, but in ten-thousandths, and belongs to IsFloat.
bool Variant::IsOrdinal() const {
    switch (FType) {
        case varSmallint: case varInteger: case varBoolean: case varShortInt:
        case varByte: case varWord: case varLongWord: case varInt64:
            return true;
        default:
            return false;
    }
}

bool Variant::IsFloat() const {
    switch (FType) {
        case varSingle: case varDouble: case varDate: case varCurrency: case varDecimal:
            return true;
        default:
            return false;
    }
}

bool Variant::IsNumeric() const { return IsOrdinal() || IsFloat(); }

// Empty and Null both read as an empty text; callers that must tell them apart test IsNull first.
// Arrays and interfaces raise.
std::string Variant::ToString() const {
    switch (FType) {
        case varEmpty:
        case varNull:
            return {};
        case varBoolean:
            return FInt ? "True" : "False";
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64: case varError:
            return IntToStr(FInt);
        case varSingle:
            return FloatToStrF(FFloat, TFloatFormat::ffGeneral, 7, 0);
        case varDouble:
            // Written from the double even when it carries exact digits; those are had from
            // WideDecimalDigits or VarExactDigits.
            return FloatToStr(FFloat);
        case varCurrency:
            return CurrToStr(FInt / 10000.0L);
        case varDate:
            return DateTimeToStr(FFloat);
        case varDecimal:
            return DecimalToStr(FDecimal, FormatSettings().DecimalSeparator);
        case varString:
            return FStr;
        case varOleStr:
            return Utf16ToUtf8(FWide);
        default:
            RaiseCast(FType, varString);
    }
}

std::u16string Variant::ToWideString() const {
    if (FType == varOleStr) return FWide;
    return Utf8ToUtf16(ToString());
}

// Empty reads as 0, but Null falls to the default and raises. The conversions that end here share
// this.
long double Variant::ToExtended() const {
    switch (FType) {
        case varEmpty:
            return 0;
        case varBoolean: case varSmallint: case varInteger: case varShortInt: case varByte:
        case varWord: case varLongWord: case varInt64:
            return static_cast<long double>(FInt);
        case varSingle: case varDouble: case varDate:
            return FFloat;
        case varCurrency:
            return FInt / 10000.0L;
        case varDecimal:
            return FDecimal.ToFloat();
        case varString:
        case varOleStr: {
            std::string s = ToString();
            long double v;
            // The current settings come first, so a text that both formats can read takes its
            // local meaning.
            if (TryStrToFloat(s, v, FormatSettings())) return v;
            // Texts made for SQL use the invariant point.
            if (TryStrToFloat(s, v, TFormatSettings::Invariant())) return v;
            RaiseCast(FType, varDouble);
        }
        default:
            RaiseCast(FType, varDouble);
    }
}

double Variant::ToDouble() const {
    long double v = ToExtended();
    // Only a finite value too large for a double raises. Infinity and NaN pass through unchanged.
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<double>::max()) RaiseCast(FType, varDouble);
    return static_cast<double>(v);
}

int64_t Variant::ToInt64() const {
    switch (FType) {
        case varEmpty:
            return 0;
        case varBoolean: case varSmallint: case varInteger: case varShortInt: case varByte:
        case varWord: case varLongWord: case varInt64:
            return FInt;
        case varString:
        case varOleStr: {
            std::string s = ToString();
            int64_t v;
            // Reading the text as an integer first keeps every digit of a large number. Other
            // values are rounded half to even, so 2.5 gives 2 and 3.5 gives 4.
            if (TryStrToInt64(s, v)) return v;
            return RoundToInt64(ToExtended(), FType, varInt64);
        }
        default:
            return RoundToInt64(ToExtended(), FType, varInt64);
    }
}

// 4294967295 held as a LongWord gives -1, while the same number held as an Int64 raises.
int32_t Variant::ToInteger() const {
    int64_t v = ToInt64();
    if (v < INT32_MIN || v > INT32_MAX) {
        // A 32-bit unsigned value keeps its bits, as the platform does.
        if (FType == varLongWord) return static_cast<int32_t>(static_cast<uint32_t>(v));
        RaiseCast(FType, varInteger);
    }
    return static_cast<int32_t>(v);
}

long double Variant::ToCurrency() const {
    if (FType == varCurrency) return FInt / 10000.0L;
    // Rounds to the four decimals a currency keeps but checks no range; FromCurrency does that
    // when the amount is stored.
    return std::nearbyint(ToExtended() * 10000.0L) / 10000.0L;
}

bool Variant::ToBoolean() const {
    switch (FType) {
        case varEmpty:
            return false;
        case varBoolean: case varSmallint: case varInteger: case varShortInt: case varByte:
        case varWord: case varLongWord: case varInt64:
            return FInt != 0;
        case varString:
        case varOleStr: {
            bool b;
            if (TryStrToBool(ToString(), b)) return b;
            RaiseCast(FType, varBoolean);
        }
        default:
            // Any non-zero fraction counts as true: 0.4 is true here although ToInt64 rounds it to
            // 0.
            if (IsFloat()) return ToExtended() != 0;
            RaiseCast(FType, varBoolean);
    }
}

TDateTime Variant::ToDateTime() const {
    switch (FType) {
        case varDate:
            return FFloat;
        case varString:
        case varOleStr: {
            TDateTime d;
            std::string s = ToString();
            if (TryStrToDateTime(s, d, FormatSettings())) return d;
            if (TryStrToDateTime(s, d, TFormatSettings::Invariant())) return d;
            RaiseCast(FType, varDate);
        }
        default:
            // A number is taken as a count of days: 1.5 is noon on 1899-12-31, and Empty is day 0.
            return static_cast<TDateTime>(ToExtended());
    }
}

std::shared_ptr<void> Variant::ToInterface() const {
    switch (FType) {
        // A variant without a value gives a null pointer instead of raising, unlike Null in the
        // numeric conversions.
        case varEmpty:
        case varNull:
            return nullptr;
        case varUnknown:
        case varDispatch:
            return FIntf;
        default:
            RaiseCast(FType, varUnknown);
    }
}

// Takes an array of any element type as long as each element converts to 0..255. The error names
// the type of the offending element, not of the array.
std::vector<uint8_t> Variant::ToBytes() const {
    if (!IsArray()) RaiseNotArray();
    std::vector<uint8_t> r;
    r.reserve(FArray->Items.size());
    for (const Variant& item : FArray->Items) {
        int64_t v = item.ToInt64();
        if (v < 0 || v > 255) RaiseCast(item.VarType(), varByte);
        r.push_back(static_cast<uint8_t>(v));
    }
    return r;
}

int Variant::ArrayLowBound() const {
    if (!IsArray()) RaiseNotArray();
    return FArray->LowBound;
}

int Variant::ArrayHighBound() const {
    if (!IsArray()) RaiseNotArray();
    // An empty array gives a high bound one below its low bound, so a loop from low to high does
    // not run.
    return FArray->LowBound + static_cast<int>(FArray->Items.size()) - 1;
}

// index counts from the array's own low bound: with a low bound of 1, index 1 is the first item.
// The reference points into the array's storage and must not outlive it.
const Variant& Variant::GetElement(int index) const {
    if (!IsArray()) RaiseNotArray();
    int i = index - FArray->LowBound;
    if (i < 0 || i >= static_cast<int>(FArray->Items.size()))
        throw EVariantError("Índice do array de variantes fora dos limites");
    return FArray->Items[i];
}

void Variant::PutElement(int index, const Variant& value) {
    if (!IsArray()) RaiseNotArray();
    int i = index - FArray->LowBound;
    if (i < 0 || i >= static_cast<int>(FArray->Items.size()))
        throw EVariantError("Índice do array de variantes fora dos limites");
    // Copies share the array until one of them changes it.
    if (FArray.use_count() > 1) FArray = std::make_shared<ArrayData>(*FArray);
    // A value for a typed array is converted first, and if that raises, the element keeps its old
    // value. VarAsType hands Null back unconverted, so even a typed array can hold Null.
    TVarType element = BaseType();
    FArray->Items[i] = element == varVariant ? value : VarAsType(value, element);
}

const TVariantArray& Variant::Elements() const {
    if (!IsArray()) RaiseNotArray();
    return FArray->Items;
}

// The order of the tests matters. Null, arrays and interfaces are settled first because the
// numeric comparison at the end would raise for them. Null equals only Null, not Empty or zero.
bool Variant::operator==(const Variant& other) const {
    if (FType == varNull || other.FType == varNull) return FType == other.FType;
    if (IsArray() || other.IsArray()) {
        if (!IsArray() || !other.IsArray()) return false;
        if (FArray == other.FArray) return true;
        // Bounds and elements count, the element type does not: a byte array can equal a variant
        // array with the same values.
        return FArray->LowBound == other.FArray->LowBound && FArray->Items == other.FArray->Items;
    }
    if (FType == varEmpty && other.FType == varEmpty) return true;
    // Interfaces are equal when they hold the same pointer under the same type; one object held as
    // Dispatch and as Unknown differs.
    if (FType == varUnknown || FType == varDispatch || other.FType == varUnknown ||
        other.FType == varDispatch)
        return FType == other.FType && FIntf == other.FIntf;
    // Two texts are compared as spelled, so "01" and "1" differ although each equals the integer
    // 1. Equality is thus not transitive across types.
    if (IsStringType() && other.IsStringType()) return ToString() == other.ToString();
    // Empty compares as zero or as the empty text.
    if (FType == varEmpty) return other.IsStringType() ? other.ToString().empty() : other.ToExtended() == 0;
    // Swaps the sides so that the line above answers. Both being Empty was settled earlier, so
    // this cannot go round again.
    if (other.FType == varEmpty) return other == *this;
    if (IsOrdinal() && other.IsOrdinal()) return FInt == other.FInt;
    if (IsStringType() || other.IsStringType()) {
        // A text against a number: as numbers when the text reads as one.
        const Variant& text = IsStringType() ? *this : other;
        const Variant& number = IsStringType() ? other : *this;
        long double v;
        if (TryStrToFloat(text.ToString(), v, FormatSettings())) return v == number.ToExtended();
        // Reached when the text is no number; it lets the text "True" equal a true Boolean.
        return text.ToString() == number.ToString();
    }
    if (FType == varError || other.FType == varError) return FType == other.FType && FInt == other.FInt;
    // Digits beyond what an extended float keeps tell neighbours apart.
    if (std::string left, right; VarExactDigits(*this, left) && VarExactDigits(other, right)) return left == right;
    // At least one side has no exact digits here, for example a date, a currency or an ordinary
    // double. A NaN equals nothing, itself included.
    return ToExtended() == other.ToExtended();
}

std::string VarToStr(const Variant& v) { return v.ToString(); }

std::string VarToStrDef(const Variant& v, const std::string& def) {
    // Only Null takes the default; an Empty variant still gives an empty text.
    return v.IsNull() ? def : v.ToString();
}

Variant VarArrayOf(const TVariantArray& items) { return Variant::ArrayOf(items); }

Variant VarArrayCreate(int lowBound, int highBound, TVarType elementType) {
    return Variant::CreateArray(lowBound, highBound, elementType);
}

int VarArrayDimCount(const Variant& v) { return v.IsArray() ? 1 : 0; }

Variant VarAsType(const Variant& v, TVarType type) {
    if (v.VarType() == type) return v;
    // Null stays Null whatever type is asked for, except that varEmpty turns it into Empty. A
    // caller cannot count on the result having the requested type.
    if (v.IsNull() && type != varEmpty) return v;
    switch (type) {
        case varEmpty: return Variant();
        case varNull: return Variant::Null();
        case varSmallint: {
            // The narrow integer types go through 64 bits and are then checked, so 40000 raises
            // for a SmallInt instead of wrapping round. Fractions have been rounded by then.
            int64_t i = v.ToInt64();
            if (i < INT16_MIN || i > INT16_MAX) RaiseCast(v.VarType(), type);
            return Variant(static_cast<int16_t>(i));
        }
        // Takes the exception for LongWord with it: a value above INT32_MAX of that type turns
        // negative here instead of raising.
        case varInteger: return Variant(static_cast<int>(v.ToInteger()));
        case varSingle: return Variant(static_cast<float>(v.ToDouble()));
        case varDouble: return Variant(v.ToDouble());
        case varCurrency: return Variant::FromCurrency(v.ToCurrency());
        case varDate: return Variant::FromDate(v.ToDateTime());
        case varOleStr: return Variant(v.ToWideString());
        case varBoolean: return Variant(v.ToBoolean());
        // Any value already is a variant, so it keeps its own type.
        case varVariant: return v;
        case varShortInt: {
            int64_t i = v.ToInt64();
            if (i < INT8_MIN || i > INT8_MAX) RaiseCast(v.VarType(), type);
            return Variant(static_cast<int8_t>(i));
        }
        case varByte: {
            int64_t i = v.ToInt64();
            if (i < 0 || i > 255) RaiseCast(v.VarType(), type);
            return Variant(static_cast<uint8_t>(i));
        }
        case varWord: {
            int64_t i = v.ToInt64();
            if (i < 0 || i > 65535) RaiseCast(v.VarType(), type);
            return Variant(static_cast<uint16_t>(i));
        }
        case varLongWord: {
            int64_t i = v.ToInt64();
            if (i < 0 || i > static_cast<int64_t>(UINT32_MAX)) RaiseCast(v.VarType(), type);
            return Variant(static_cast<uint32_t>(i));
        }
        case varInt64: return Variant(static_cast<long long>(v.ToInt64()));
        case varString: return Variant(v.ToString());
        default: RaiseInvalidType();
    }
}
