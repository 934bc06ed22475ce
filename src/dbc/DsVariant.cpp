/*
 * Converts, compares and calculates with variants, values that carry a Kind and a payload field
 * for it, and translates them to and from the platform's Variant. In the strict manager the kind
 * of the left value picks the rule of an operator, and the right value is read through the GetAs
 * methods, which hand a value of another kind to Convert. The soft manager supplies a broader
 * Convert, so the same operators accept more pairs there. Digits a double cannot keep travel as
 * exact decimals, or as wide decimals that hold their text beside a float.
 */
#include "dbc/DsVariant.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>

#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "rtl/DateUtils.h"
#include "rtl/RtlConsts.h"

namespace {


// Brings a comparison result of whatever size down to -1, 0 or 1, so that Compare can negate it
// and its callers can test it against zero.
int CompareSign(long double value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Needs nothing but operator<, so it serves booleans (false below true), doubles and pointer
// numbers alike. Two values of which neither is below the other count as equal, which would
// include a NaN beside anything; the moment case of Compare therefore sorts out NaN before it
// calls this.
template <typename T>
int CompareValues(const T& left, const T& right) {
    return left < right ? -1 : (right < left ? 1 : 0);
}

// Two's complement conversions of 64-bit integers.
int64_t Wrap(uint64_t value) {
    // Turns a magnitude negated modulo 2^64 into the negative number it stands for: 0 - 5 is 2^64
    // - 5 as an unsigned number and -5 here.
    return static_cast<int64_t>(value);
}
// Lets a limit be computed where signed arithmetic would overflow: U of the largest integer plus 1
// is 2^63, the magnitude of the smallest integer.
uint64_t U(int64_t value) {
    return static_cast<uint64_t>(value);
}

// Integer arithmetic whose exact result no 64-bit integer holds raises the
// platform's integer overflow error: a sum wrapped round would be another
// number (the largest integer plus one as the smallest).
[[noreturn]] void RaiseIntOverflow() {
    throw EIntOverflow(SIntOverflow);
}

int64_t CheckedAdd(int64_t left, int64_t right) {
    int64_t result;
    // The builtin works out the exact sum and reports whether it fits, so no signed overflow,
    // which is undefined in C++, takes place before the error is raised.
    if (__builtin_add_overflow(left, right, &result)) RaiseIntOverflow();
    return result;
}

int64_t CheckedSub(int64_t left, int64_t right) {
    int64_t result;
    if (__builtin_sub_overflow(left, right, &result)) RaiseIntOverflow();
    return result;
}

int64_t CheckedMul(int64_t left, int64_t right) {
    int64_t result;
    if (__builtin_mul_overflow(left, right, &result)) RaiseIntOverflow();
    return result;
}

// Fails for one value alone, the smallest integer: 0 - (-2^63) is 2^63, one more than the largest
// integer.
int64_t CheckedNegate(int64_t value) {
    return CheckedSub(0, value);
}

// A float truncated toward zero; values outside the 64-bit range raise the
// floating-point error.
int64_t TruncToInt64(long double value) {
    const long double truncated = std::trunc(value);
    // A power of two is exact in every binary float format, while 2^63 - 1 could be rounded up to
    // it. That is why the upper bound is tested with >= and the lower one with <: -2^63 itself is
    // a valid integer, 2^63 is not.
    constexpr long double limit = 9223372036854775808.0L;  // 2^63
    // NaN needs its own test because it compares false with both bounds and would otherwise reach
    // the cast, whose result is undefined for a value out of range.
    if (std::isnan(truncated) || truncated < -limit || truncated >= limit)
        throw EInvalidOp(SInvalidOp);
    return static_cast<int64_t>(truncated);
}

void* IntegerToPointer(int64_t value) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

// The address goes through the signed type, so one with its top bit set becomes a negative
// integer. IntegerToPointer turns that integer back into the same address.
int64_t PointerToInteger(void* value) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(value));
}

TDsVariant MakeBoolean(bool value) {
    TDsVariant result;
    result.Kind = vtBoolean;
    result.BooleanValue = value;
    return result;
}

TDsVariant MakeInteger(int64_t value) {
    TDsVariant result;
    result.Kind = vtInteger;
    result.IntegerValue = value;
    return result;
}

TDsVariant MakeFloat(long double value) {
    TDsVariant result;
    result.Kind = vtFloat;
    result.FloatValue = value;
    return result;
}

// The text of a string or wide-string value, as an 8-bit string.
bool IsText(const TDsVariant& value) { return value.Kind == vtString || value.Kind == vtUnicodeString; }

// Call it for values IsText accepts: every kind except vtString is read from the wide field,
// whatever that field holds.
std::string TextOf(const TDsVariant& value) {
    return value.Kind == vtString ? value.StringValue : Utf16ToUtf8(value.UnicodeValue);
}

// 10^scale for the OLE decimal scale (0..28).
long double PowerOfTen(int scale) {
    return std::pow(10.0L, static_cast<long double>(scale));
}

}  // namespace

// Copies the kinds whose payload is a string, a wide string or an interface. For a kind such as
// vtInteger only Kind is copied here, so the caller has to see to the payload itself. Fields of
// Dst that belong to its former kind are left as they were.
void CopyVariantObject(const TDsVariant& Src, TDsVariant& Dst) {
    switch (Src.Kind) {
        case vtString: Dst.StringValue = Src.StringValue; break;
        // A wide decimal lives in two fields that must travel together: the text holds every digit
        // for comparisons, the float serves arithmetic.
        case vtWideDecimal:
            Dst.StringValue = Src.StringValue;
            Dst.FloatValue = Src.FloatValue;
            break;
        case vtUnicodeString: Dst.UnicodeValue = Src.UnicodeValue; break;
        case vtInterface: Dst.InterfaceValue = Src.InterfaceValue; break;
        default: break;
    }
    Dst.Kind = Src.Kind;
}

namespace {

// The conversions both managers make: null to or from any kind gives null of
// the new kind, every kind converts to itself, boolean widens to integer and
// float, integer to float, and 8-bit and wide text convert to each other.
// Fills Result and returns true for those pairs; false for any other.
bool ConvertWidening(const TDsVariant& Value, TDsVariantType NewKind, TDsVariant& Result) {
    // The kind is set before the pair is checked, so a false return leaves Result with the new
    // kind and no payload. The soft manager's Convert relies on this: it goes on with the same
    // Result and fills in the payload alone.
    Result.Kind = NewKind;
    // A null source leaves the payload as the caller passed it, which is a fresh value in both
    // managers. The result carries NewKind, not vtNull, so the typed getters read a null as the
    // zero or empty value of their kind.
    if (NewKind == vtNull || Value.Kind == vtNull) return true;
    if (Value.Kind == NewKind) {
        CopyVariantValue(Value, Result);
        return true;
    }
    switch (NewKind) {
        case vtInteger:
            // Floats and decimals are refused here because they could lose a fraction: with the
            // strict manager, reading 2.5 as an integer raises, while the soft manager goes on to
            // truncate it.
            if (Value.Kind != vtBoolean) return false;
            Result.IntegerValue = Value.BooleanValue ? 1 : 0;
            return true;
        case vtFloat:
            if (Value.Kind == vtBoolean)
                Result.FloatValue = Value.BooleanValue ? 1 : 0;
            else if (Value.Kind == vtInteger)
                Result.FloatValue = static_cast<long double>(Value.IntegerValue);
            else if (Value.Kind == vtDecimal)
                Result.FloatValue = DecimalToFloat(Value.DecimalValue);
            else if (Value.Kind == vtWideDecimal)
                Result.FloatValue = Value.FloatValue;
            else
                return false;
            return true;
        case vtString:
            if (Value.Kind != vtUnicodeString) return false;
            Result.StringValue = TextOf(Value);
            return true;
        case vtUnicodeString:
            if (Value.Kind != vtString) return false;
            Result.UnicodeValue = Utf8ToUtf16(Value.StringValue);
            return true;
        default:
            return false;
    }
}

// A number as an exact decimal: a decimal, an integer, a float by its
// shortest digits, and null as zero (what converting a null gives). False
// for any other kind and for a float of no such digits.
bool ExactDecimalOf(const TDsVariant& Value, TDsDecimal& Result) {
    // A decimal is an unscaled integer and a count of places, so 25 is {25, 0} and 2.5 is {25, 1}.
    // A wide decimal falls to the default case, since its digits do not fit; PlainDigitsOf deals
    // with it before it calls this.
    switch (Value.Kind) {
        case vtNull: Result = {}; return true;
        case vtInteger: Result = {Value.IntegerValue, 0}; return true;
        case vtFloat: return TryFloatToDecimal(Value.FloatValue, Result);
        case vtDecimal: Result = Value.DecimalValue; return true;
        default: return false;
    }
}

// The exact sum, difference or product of a decimal and a number, where
// its digits fit the decimal kind: a decimal where a double would not keep
// them, else the float nearest to it. False for a right value of no exact
// digits and for a result too wide, which go by floats.
bool ExactDecimalArithmetic(char Operation, const TDsDecimal& Left, const TDsVariant& Right,
                            TDsVariant& Result) {
    TDsDecimal right;
    TDsDecimal exact;
    // Result is not touched before both steps have succeeded, so after a false return the caller
    // can still fill it by its float path.
    if (!ExactDecimalOf(Right, right) || !TryDecimalArithmetic(Operation, Left, right, exact)) return false;
    // The kind of the result follows from its digits, not from the operands: two decimals can add
    // up to a float when a double keeps the sum. Callers must not expect a decimal back.
    if (IsWiderThanDouble(exact)) {
        Result.Kind = vtDecimal;
        Result.DecimalValue = exact;
    } else {
        Result.Kind = vtFloat;
        Result.FloatValue = DecimalToFloat(exact);
    }
    return true;
}

// A number with a fraction: a float or a decimal.
bool IsFractional(const TDsVariant& Value) {
    return Value.Kind == vtFloat || Value.Kind == vtDecimal || Value.Kind == vtWideDecimal;
}

// An integer and a float or a decimal summed, subtracted, multiplied or
// divided (Operation '+', '-', '*' or '/') as numbers with fractions, as
// they are compared: read as an integer, the right value lost its fraction
// (3 * 0.5 gave 0, 10 / 0.5 a division by zero). Exact with a decimal where
// the digits fit, else by floats.
TDsVariant IntegerBesideFraction(char Operation, int64_t Left, const TDsVariant& Right) {
    // Division skips the exact path, as a quotient such as 1 / 3 may have no last digit. Right
    // must be a kind IsFractional accepts, because a value that is no decimal is read from
    // FloatValue below; for a wide decimal that is the float kept beside its text.
    if (TDsVariant exact; Right.Kind == vtDecimal && Operation != '/' &&
                          ExactDecimalArithmetic(Operation, TDsDecimal{Left, 0}, Right, exact))
        return exact;
    const long double left = static_cast<long double>(Left);
    const long double right = Right.Kind == vtDecimal ? DecimalToFloat(Right.DecimalValue) : Right.FloatValue;
    switch (Operation) {
        case '+': return MakeFloat(left + right);
        case '-': return MakeFloat(left - right);
        case '*': return MakeFloat(left * right);
        default:
            // Only '/' reaches the default case. Without the test a float division by zero would
            // quietly give an infinity or NaN; with it, 10 / 0.0 raises, while 10 / 0.5 gives 20.
            if (right == 0) throw EZeroDivide(SZeroDivide);
            return MakeFloat(left / right);
    }
}

// A number's plain digits, as ComparePlainDecimals orders them: a wide
// decimal's, a decimal's, an integer's, a float's shortest, and null as
// zero. False for any other kind and for a float of no such digits.
bool PlainDigitsOf(const TDsVariant& Value, std::string& Result) {
    // Has to come first, because ExactDecimalOf answers false for a wide decimal.
    if (Value.Kind == vtWideDecimal) {
        Result = Value.StringValue;
        return true;
    }
    TDsDecimal exact;
    if (!ExactDecimalOf(Value, exact)) return false;
    Result = DecimalToText(exact);
    return true;
}

// A decimal truncated toward zero; values outside the 64-bit range raise the
// floating-point error, as a float's do.
int64_t TruncDecimalToInt64(const TDsDecimal& Value) {
    __int128 whole = Value.Unscaled;
    // Each division by ten drops one decimal place and truncates toward zero: -12.99 is {-1299,
    // 2}, which goes to -129 and then to -12. The range is tested afterwards, since the unscaled
    // digits may exceed 64 bits although the whole part fits.
    for (int32_t i = 0; i < Value.Scale; ++i) whole /= 10;
    if (whole < std::numeric_limits<int64_t>::min() || whole > std::numeric_limits<int64_t>::max())
        throw EInvalidOp(SInvalidOp);
    return static_cast<int64_t>(whole);
}

// Tries three results in turn: an integer when there is no fraction and the value fits 64 bits, an
// exact decimal when a double would lose digits, and a float for the rest.
TDsVariant DecimalToZVariant(const TDecimal& value) {
    if (value.Hi32 == 0) {
        uint64_t magnitude = value.Lo64;
        bool integral = true;
        // Takes one decimal place off per round and stops at the first digit that is not zero.
        // 1500 with scale 2 goes to 150 and 15, an integer; 1550 with scale 2 stops at the 5 and
        // stays a fraction. The magnitude is then wrong, but it is used only when integral is
        // still true.
        for (int i = 0; i < value.Scale && integral; ++i) {
            integral = magnitude % 10 == 0;
            magnitude /= 10;
        }
        // The negative side reaches one further than the positive one, so -2^63 still becomes an
        // integer while 2^63 does not.
        const uint64_t limit = value.Negative ? (U(std::numeric_limits<int64_t>::max()) + 1)
                                              : U(std::numeric_limits<int64_t>::max());
        if (integral && magnitude <= limit)
            return MakeInteger(value.Negative ? Wrap(0 - magnitude) : Wrap(magnitude));
    }
    // More digits than a double keeps stay exact (96 bits and 28 places fit).
    TDsDecimal exact;
    // The 96-bit magnitude is put together in an unsigned 128-bit number, where the shift by 64
    // loses nothing, and it leaves room for the sign applied next.
    exact.Unscaled = static_cast<__int128>((static_cast<unsigned __int128>(value.Hi32) << 64) | value.Lo64);
    if (value.Negative) exact.Unscaled = -exact.Unscaled;
    exact.Scale = value.Scale;
    // Trailing zeros are no digits of the value: {150, 2} becomes {15, 1}. Left in place they
    // would count in the width test below and could make a decimal of a number a double holds. A
    // zero runs down to scale 0 and ends the loop.
    while (exact.Scale > 0 && exact.Unscaled % 10 == 0) {
        exact.Unscaled /= 10;
        --exact.Scale;
    }
    if (exact.Scale <= MaxDecimalDigits && IsWiderThanDouble(exact)) {
        TDsVariant result;
        result.Kind = vtDecimal;
        result.DecimalValue = exact;
        return result;
    }
    // Starts again from the raw value and its own Scale, not from the trimmed digits. The high 32
    // bits weigh 2^64 each, which is the constant here.
    const long double magnitude =
        static_cast<long double>(value.Hi32) * 18446744073709551616.0L +
        static_cast<long double>(value.Lo64);
    const long double scaled = magnitude / PowerOfTen(value.Scale);
    return MakeFloat(value.Negative ? -scaled : scaled);
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsDefaultVariantManager

void TDsDefaultVariantManager::RaiseTypeMismatchError() {
    throw EDsVariantException(STypesMismatch);
}

void TDsDefaultVariantManager::RaiseUnsupportedOperation() {
    throw EDsVariantException(SUnsupportedOperation);
}

bool TDsDefaultVariantManager::IsNull(const TDsVariant& Value) const {
    return Value.Kind == vtNull;
}

// Only Kind changes and the old payload stays in its field. That does no harm to conversions,
// since ConvertWidening returns for a null before it reads any payload.
void TDsDefaultVariantManager::SetNull(TDsVariant& Value) const {
    Value.Kind = vtNull;
}

TDsVariant TDsDefaultVariantManager::Convert(const TDsVariant& Value,
                                             TDsVariantType NewKind) const {
    // The conversion fills a fresh value, so a null source yields the initial payload and nothing
    // is left over from an earlier value.
    TDsVariant result;
    if (!ConvertWidening(Value, NewKind, result)) RaiseTypeMismatchError();
    return result;
}

void TDsDefaultVariantManager::Assign(const TDsVariant& SrcValue, TDsVariant& DstValue) const {
    CopyVariantValue(SrcValue, DstValue);
}

TDsVariant TDsDefaultVariantManager::Clone(const TDsVariant& Value) const {
    TDsVariant result;
    Assign(Value, result);
    return result;
}

// Gives -1, 0 or 1. The kind of Value1 picks the rule and Value2 is converted to fit it, so a pair
// that Convert refuses raises instead of counting as unequal. Numbers are compared by their digits
// wherever both sides have them, because floats would take close neighbours for equal.
int TDsDefaultVariantManager::Compare(const TDsVariant& Value1, const TDsVariant& Value2) const {
    // A null on the left is kept out so that it follows the null rule of the switch. With a wide
    // decimal on the right and a text or a boolean on the left, neither return below is taken and
    // the switch decides by the left kind.
    if (Value1.Kind != vtNull && (Value1.Kind == vtWideDecimal || Value2.Kind == vtWideDecimal)) {
        // By every digit where both sides are numbers; a neighbour one digit
        // away has the same float.
        if (std::string left, right; PlainDigitsOf(Value1, left) && PlainDigitsOf(Value2, right))
            return ComparePlainDecimals(left, right);
        if (Value1.Kind == vtWideDecimal) {
            // Where this manager reads a text as a number (else this raises),
            // one that names a number by its digits too.
            const long double right = GetAsFloat(Value2);
            if (std::string plain; IsText(Value2) && TryTextToPlainDecimal(TextOf(Value2), plain))
                return ComparePlainDecimals(Value1.StringValue, plain);
            return CompareFloatValues(Value1.FloatValue, right);
        }
    }
    switch (Value1.Kind) {
        case vtNull:
            // Two nulls are equal, and a null on the left is below every other value. Value2 is
            // not converted here, so this case cannot raise.
            return IsNull(Value2) ? 0 : -1;
        case vtBoolean:
            // False sorts before true.
            return CompareValues(Value1.BooleanValue, GetAsBoolean(Value2));
        case vtInteger:
            if (Value2.Kind == vtDecimal)
                return CompareDecimals({Value1.IntegerValue, 0}, Value2.DecimalValue);
            // A float beside an integer is not cut to an integer: 2 is
            // below 2.4, not equal to it.
            if (Value2.Kind == vtFloat)
                return CompareFloatValues(static_cast<long double>(Value1.IntegerValue), Value2.FloatValue);
            return CompareIntegerValues(Value1.IntegerValue, GetAsInteger(Value2));
        case vtFloat:
            // A float with shortest digits meets the decimal digit by digit; one without them
            // falls through to the float comparison.
            if (TDsDecimal left; Value2.Kind == vtDecimal && TryFloatToDecimal(Value1.FloatValue, left))
                return CompareDecimals(left, Value2.DecimalValue);
            return CompareFloatValues(Value1.FloatValue, GetAsFloat(Value2));
        case vtDecimal:
            // By the digits beside a number: the tolerance of two floats
            // would take a neighbour one digit away for the value.
            if (TDsDecimal right; ExactDecimalOf(Value2, right))
                return CompareDecimals(Value1.DecimalValue, right);
            // A text too ("12345678901234567.89", as a filter built from
            // typed text writes a number): as a float it equalled the
            // neighbours. Only where this manager reads a text as a
            // number, which GetAsFloat raises for otherwise.
            if (const long double right = GetAsFloat(Value2); !IsText(Value2)) {
                // Reached by a right value that is neither a number with exact digits nor a text,
                // for instance a boolean.
                return CompareFloatValues(DecimalToFloat(Value1.DecimalValue), right);
            } else if (TDsDecimal exact; TryTextToDecimal(TextOf(Value2), exact)) {
                // Texts are tried from exact to loose: digits that fit the decimal kind, then
                // digits of any length compared as text, and at last the float already read above.
                // The last step takes a text that names no number as whatever GetAsFloat made of
                // it.
                return CompareDecimals(Value1.DecimalValue, exact);
            } else if (std::string plain; TryTextToPlainDecimal(TextOf(Value2), plain)) {
                return ComparePlainDecimals(DecimalToText(Value1.DecimalValue), plain);
            } else {
                return CompareFloatValues(DecimalToFloat(Value1.DecimalValue), right);
            }
        case vtString:
            // A text beside a moment is read as a moment, as on the other
            // side: as text, "31/12/2020" never equalled the moment's
            // "2020-12-31 00:00:00".
            if (Value2.Kind == vtDateTime) return -Compare(Value2, Value1);
            // Two 8-bit texts are compared where they are, without a copy.
            if (Value2.Kind == vtString)
                return CompareSign(AnsiCompareStr(Value1.StringValue, Value2.StringValue));
            // The order is that of text even when the right value is a number: the strict manager
            // refuses such a pair, the soft one turns the number into text first.
            return CompareSign(AnsiCompareStr(Value1.StringValue, GetAsString(Value2)));
        case vtUnicodeString:
            // Swapping the sides leads straight to the vtDateTime case, so the recursion is one
            // level deep. The minus sign turns the answer back to the order of the original sides.
            if (Value2.Kind == vtDateTime) return -Compare(Value2, Value1);
            return CompareSign(AnsiCompareStr(Utf16ToUtf8(Value1.UnicodeValue), GetAsString(Value2)));
        case vtDateTime: {
            // On the line of days: before 1899-12-30 the time of day counts
            // forward from a day's midnight. A moment that is not a number
            // (a date plus NaN) equals itself and follows every moment, as a
            // float does: neither below nor above, it was equal to every date.
            const double left = DateTimeToDays(Value1.DateTimeValue);
            // The strict manager already raises here for a text. The check of the text that
            // follows therefore matters for a manager whose conversion returns a moment even for a
            // text that names none.
            const double right = DateTimeToDays(GetAsDateTime(Value2));
            // A text that is no moment is refused, not compared as the
            // 1899-12-30 it reads as.
            if (TDateTime typed = 0; (Value2.Kind == vtString || Value2.Kind == vtUnicodeString) &&
                                     !TryTextToDateTime(TextOf(Value2), typed))
                StrToDateTime(TextOf(Value2));
            // A value differs from itself only when it is NaN. NaN on the left alone gives 1 - 0 =
            // 1, on the right alone 0 - 1 = -1, and on both sides 0.
            if (left != left || right != right) return int(left != left) - int(right != right);
            return CompareValues(left, right);
        }
        case vtPointer:
            // Compared as numbers, because C++ leaves the order of pointers to unrelated objects
            // unspecified.
            return CompareValues(reinterpret_cast<uintptr_t>(Value1.PointerValue),
                                 reinterpret_cast<uintptr_t>(GetAsPointer(Value2)));
        default:
            return 0;
    }
}

// Like the other getters, returns the field directly when the kind already fits and otherwise asks
// Convert. The operators read their right values this way, so what Convert accepts decides which
// mixed pairs an operator takes.
bool TDsDefaultVariantManager::GetAsBoolean(const TDsVariant& Value) const {
    return Value.Kind == vtBoolean ? Value.BooleanValue : Convert(Value, vtBoolean).BooleanValue;
}

int64_t TDsDefaultVariantManager::GetAsInteger(const TDsVariant& Value) const {
    return Value.Kind == vtInteger ? Value.IntegerValue : Convert(Value, vtInteger).IntegerValue;
}

long double TDsDefaultVariantManager::GetAsFloat(const TDsVariant& Value) const {
    return Value.Kind == vtFloat ? Value.FloatValue : Convert(Value, vtFloat).FloatValue;
}

std::string TDsDefaultVariantManager::GetAsString(const TDsVariant& Value) const {
    return Value.Kind == vtString ? Value.StringValue : Convert(Value, vtString).StringValue;
}

std::u16string TDsDefaultVariantManager::GetAsUnicodeString(const TDsVariant& Value) const {
    return Value.Kind == vtUnicodeString ? Value.UnicodeValue
                                         : Convert(Value, vtUnicodeString).UnicodeValue;
}

TDateTime TDsDefaultVariantManager::GetAsDateTime(const TDsVariant& Value) const {
    return Value.Kind == vtDateTime ? Value.DateTimeValue
                                    : Convert(Value, vtDateTime).DateTimeValue;
}

void* TDsDefaultVariantManager::GetAsPointer(const TDsVariant& Value) const {
    return Value.Kind == vtPointer ? Value.PointerValue : Convert(Value, vtPointer).PointerValue;
}

IInterfacePtr TDsDefaultVariantManager::GetAsInterface(const TDsVariant& Value) const {
    return Value.Kind == vtInterface ? Value.InterfaceValue
                                     : Convert(Value, vtInterface).InterfaceValue;
}

// The setters write Kind and the one field that goes with it. Fields of a former kind keep their
// content, so a reader has to look at Kind before it picks a field.
void TDsDefaultVariantManager::SetAsBoolean(TDsVariant& Value, bool Data) const {
    Value.Kind = vtBoolean;
    Value.BooleanValue = Data;
}

void TDsDefaultVariantManager::SetAsInteger(TDsVariant& Value, int64_t Data) const {
    Value.Kind = vtInteger;
    Value.IntegerValue = Data;
}

void TDsDefaultVariantManager::SetAsFloat(TDsVariant& Value, long double Data) const {
    Value.Kind = vtFloat;
    Value.FloatValue = Data;
}

void TDsDefaultVariantManager::SetAsString(TDsVariant& Value, const std::string& Data) const {
    Value.Kind = vtString;
    Value.StringValue = Data;
}

void TDsDefaultVariantManager::SetAsUnicodeString(TDsVariant& Value,
                                                  const std::u16string& Data) const {
    Value.Kind = vtUnicodeString;
    Value.UnicodeValue = Data;
}

void TDsDefaultVariantManager::SetAsDateTime(TDsVariant& Value, TDateTime Data) const {
    Value.Kind = vtDateTime;
    Value.DateTimeValue = Data;
}

void TDsDefaultVariantManager::SetAsPointer(TDsVariant& Value, void* Data) const {
    Value.Kind = vtPointer;
    Value.PointerValue = Data;
}

void TDsDefaultVariantManager::SetAsInterface(TDsVariant& Value, const IInterfacePtr& Data) const {
    Value.Kind = vtInterface;
    Value.InterfaceValue = Data;
}

TDsVariant TDsDefaultVariantManager::OpAdd(const TDsVariant& Value1,
                                           const TDsVariant& Value2) const {
    TDsVariant result;
    // The left kind also decides what the addition means: numbers add, texts are joined, a moment
    // is moved. A null on the left stays null whatever the right value is, while a null on the
    // right is read as zero or empty text, so 5 + null is 5.
    switch (Value1.Kind) {
        case vtNull:
            break;
        case vtInteger:
            if (IsFractional(Value2))
                result = IntegerBesideFraction('+', Value1.IntegerValue, Value2);
            else
                SetAsInteger(result, CheckedAdd(Value1.IntegerValue, GetAsInteger(Value2)));
            break;
        case vtFloat:
            SetAsFloat(result, Value1.FloatValue + GetAsFloat(Value2));
            break;
        case vtDecimal:
            // Exact, where the digits fit: a sum of two wide amounts one cent
            // apart through floats was off by cents.
            if (!ExactDecimalArithmetic('+', Value1.DecimalValue, Value2, result))
                SetAsFloat(result, DecimalToFloat(Value1.DecimalValue) + GetAsFloat(Value2));
            break;
        case vtWideDecimal:
            SetAsFloat(result, Value1.FloatValue + GetAsFloat(Value2));
            break;
        case vtString:
            // Joins the texts. Beside a number the soft manager joins its digits, so "a" + 5 is
            // "a5"; the strict manager raises.
            SetAsString(result, Value1.StringValue + GetAsString(Value2));
            break;
        case vtUnicodeString:
            SetAsUnicodeString(result, Value1.UnicodeValue + GetAsUnicodeString(Value2));
            break;
        case vtDateTime:
            // A count of days moves the moment along the line of days; so
            // does another moment's distance from 1899-12-30.
            SetAsDateTime(result, DaysToDateTime(DateTimeToDays(Value1.DateTimeValue) +
                                                 (Value2.Kind == vtDateTime ? DateTimeToDays(Value2.DateTimeValue)
                                                                            : GetAsDateTime(Value2))));
            break;
        default:
            // Booleans, pointers and interfaces have no sum. The soft manager refuses them as
            // well, since the left value is not converted.
            RaiseUnsupportedOperation();
    }
    return result;
}

// Picks the handler by the kind of the left value. A null returns before a handler runs, so the
// right value is not read and cannot raise. Decimals reach the float handler rounded to a float;
// an operator that wants their exact digits has to try that before it calls this.
template <typename OnInteger, typename OnFloat>
TDsVariant TDsDefaultVariantManager::ByNumericKind(const TDsVariant& Value, OnInteger onInteger,
                                                   OnFloat onFloat) {
    switch (Value.Kind) {
        case vtNull:
            return TDsVariant();
        case vtInteger:
            return onInteger(Value.IntegerValue);
        case vtFloat:
            return onFloat(Value.FloatValue);
        case vtDecimal:
            return onFloat(DecimalToFloat(Value.DecimalValue));
        case vtWideDecimal:
            return onFloat(Value.FloatValue);
        default:
            RaiseUnsupportedOperation();
    }
}

// The logical counterpart of ByNumericKind: booleans get truth logic, integers work bit by bit, a
// null stays null. Floats and texts on the left are refused by both managers, because the left
// value is not converted.
template <typename OnBoolean, typename OnInteger>
TDsVariant TDsDefaultVariantManager::ByLogicalKind(const TDsVariant& Value, OnBoolean onBoolean,
                                                   OnInteger onInteger) {
    switch (Value.Kind) {
        case vtNull:
            return TDsVariant();
        case vtBoolean:
            return onBoolean(Value.BooleanValue);
        case vtInteger:
            return onInteger(Value.IntegerValue);
        default:
            RaiseUnsupportedOperation();
    }
}

TDsVariant TDsDefaultVariantManager::OpSub(const TDsVariant& Value1,
                                           const TDsVariant& Value2) const {
    // Must come before ByNumericKind, which would round the decimal to a float first. An integer
    // minus a decimal does not pass here; IntegerBesideFraction makes its own exact attempt.
    if (TDsVariant exact; Value1.Kind == vtDecimal && ExactDecimalArithmetic('-', Value1.DecimalValue, Value2, exact))
        return exact;
    return ByNumericKind(
        Value1,
        [&](int64_t left) {
            if (IsFractional(Value2)) return IntegerBesideFraction('-', left, Value2);
            return MakeInteger(CheckedSub(left, GetAsInteger(Value2)));
        },
        [&](long double left) { return MakeFloat(left - GetAsFloat(Value2)); });
}

TDsVariant TDsDefaultVariantManager::OpMul(const TDsVariant& Value1,
                                           const TDsVariant& Value2) const {
    // Digits add up in a product, so two wide decimals soon outgrow the decimal kind; the call
    // then returns false and the product is formed by floats below.
    if (TDsVariant exact; Value1.Kind == vtDecimal && ExactDecimalArithmetic('*', Value1.DecimalValue, Value2, exact))
        return exact;
    return ByNumericKind(
        Value1,
        [&](int64_t left) {
            if (IsFractional(Value2)) return IntegerBesideFraction('*', left, Value2);
            return MakeInteger(CheckedMul(left, GetAsInteger(Value2)));
        },
        [&](long double left) { return MakeFloat(left * GetAsFloat(Value2)); });
}

TDsVariant TDsDefaultVariantManager::OpDiv(const TDsVariant& Value1,
                                           const TDsVariant& Value2) const {
    return ByNumericKind(
        Value1,
        [&](int64_t left) {
            if (IsFractional(Value2)) return IntegerBesideFraction('/', left, Value2);
            // A null divisor is read as 0 here and ends in the division error on the next line.
            const int64_t divisor = GetAsInteger(Value2);
            if (divisor == 0) throw EDivByZero(SDivByZero);
            // The smallest integer divided by -1 does not fit 64 bits, and the plain division
            // would be undefined and stops the program on common processors. The checked negation
            // raises the overflow error for that value and gives the same quotient for all others.
            if (divisor == -1) return MakeInteger(CheckedNegate(left));
            // The quotient is cut toward zero: 7 / 2 is 3 and -7 / 2 is -3.
            return MakeInteger(left / divisor);
        },
        [&](long double left) {
            const long double divisor = GetAsFloat(Value2);
            if (divisor == 0) throw EZeroDivide(SZeroDivide);
            return MakeFloat(left / divisor);
        });
}

TDsVariant TDsDefaultVariantManager::OpMod(const TDsVariant& Value1,
                                           const TDsVariant& Value2) const {
    switch (Value1.Kind) {
        case vtNull:
            return TDsVariant();
        case vtInteger: {
            // A remainder by a fraction is refused, as one of a float is:
            // read as an integer, 10 % 3.5 gave 1 and 10 % 0.5 a division
            // by zero.
            if (IsFractional(Value2)) RaiseUnsupportedOperation();
            const int64_t divisor = GetAsInteger(Value2);
            if (divisor == 0) throw EDivByZero(SDivByZero);
            // Each integer divides by -1 without remainder, and the % operator is undefined for
            // the smallest integer beside -1, so the answer is given without dividing.
            if (divisor == -1) return MakeInteger(0);
            // The remainder takes the sign of the left value: -7 % 3 is -1.
            return MakeInteger(Value1.IntegerValue % divisor);
        }
        default:
            RaiseUnsupportedOperation();
    }
}

TDsVariant TDsDefaultVariantManager::OpPow(const TDsVariant& Value1,
                                           const TDsVariant& Value2) const {
    return ByNumericKind(
        Value1,
        [&](int64_t left) {
            // A fraction of the exponent counts (4 ^ 0.5 is 2).
            const long double exponent = IsFractional(Value2) ? GetAsFloat(Value2)
                                                              : static_cast<long double>(GetAsInteger(Value2));
            // Two integers give a float as well. Negative exponents thus work (2 ^ -1 is 0.5), and
            // a power beyond 64 bits raises no integer overflow.
            return MakeFloat(std::pow(static_cast<long double>(left), exponent));
        },
        [&](long double left) { return MakeFloat(std::pow(left, GetAsFloat(Value2))); });
}

// The right value of "and" and "or" on booleans is read only when it decides.
TDsVariant TDsDefaultVariantManager::OpAnd(const TDsVariant& Value1,
                                           const TDsVariant& Value2) const {
    // For a false left value the right one is not converted, so a right value of an unfit kind
    // does not raise there. Integers are combined bit by bit and read both sides: 6 and 3 is 2.
    return ByLogicalKind(
        Value1, [&](bool left) { return MakeBoolean(left && GetAsBoolean(Value2)); },
        [&](int64_t left) { return MakeInteger(left & GetAsInteger(Value2)); });
}

TDsVariant TDsDefaultVariantManager::OpOr(const TDsVariant& Value1,
                                          const TDsVariant& Value2) const {
    return ByLogicalKind(
        Value1, [&](bool left) { return MakeBoolean(left || GetAsBoolean(Value2)); },
        [&](int64_t left) { return MakeInteger(left | GetAsInteger(Value2)); });
}

TDsVariant TDsDefaultVariantManager::OpXor(const TDsVariant& Value1,
                                           const TDsVariant& Value2) const {
    // No left value settles the answer alone, so the right one is converted in both cases. On
    // booleans "different" is the exclusive or; on integers 6 xor 3 is 5.
    return ByLogicalKind(
        Value1, [&](bool left) { return MakeBoolean(left != GetAsBoolean(Value2)); },
        [&](int64_t left) { return MakeInteger(left ^ GetAsInteger(Value2)); });
}

TDsVariant TDsDefaultVariantManager::OpNot(const TDsVariant& Value) const {
    // On an integer every bit is flipped, which is not a truth test: not 5 is -6 and not 1 is -2.
    return ByLogicalKind(
        Value, [](bool operand) { return MakeBoolean(!operand); },
        [](int64_t operand) { return MakeInteger(~operand); });
}

TDsVariant TDsDefaultVariantManager::OpNegative(const TDsVariant& Value) const {
    if (Value.Kind == vtDecimal) {
        // Exact: below 10^38, the negated digits always fit.
        TDsVariant result = Value;
        result.DecimalValue.Unscaled = -result.DecimalValue.Unscaled;
        return result;
    }
    if (Value.Kind == vtWideDecimal) {
        TDsVariant result = Value;
        // Both fields have to change sign together: Compare goes by the digits in StringValue,
        // while sums and products read FloatValue.
        result.FloatValue = -result.FloatValue;
        // The sign is edited in the text itself: "-12.5" becomes "12.5" and "12.5" becomes
        // "-12.5". A "0" is left alone so that no "-0" arises.
        if (result.StringValue.starts_with('-'))
            result.StringValue.erase(0, 1);
        else if (result.StringValue != "0")
            result.StringValue.insert(0, 1, '-');
        return result;
    }
    return ByNumericKind(
        Value, [](int64_t operand) { return MakeInteger(CheckedNegate(operand)); },
        [](long double operand) { return MakeFloat(-operand); });
}

TDsVariant TDsDefaultVariantManager::OpEqual(const TDsVariant& Value1,
                                             const TDsVariant& Value2) const {
    // This and the five comparisons after it rest on Compare alone, so they agree with one another
    // and raise for the same pairs. The result is a boolean even beside a null: null = null is
    // true here, unlike in SQL.
    return MakeBoolean(Compare(Value1, Value2) == 0);
}

TDsVariant TDsDefaultVariantManager::OpNotEqual(const TDsVariant& Value1,
                                                const TDsVariant& Value2) const {
    return MakeBoolean(Compare(Value1, Value2) != 0);
}

TDsVariant TDsDefaultVariantManager::OpMore(const TDsVariant& Value1,
                                            const TDsVariant& Value2) const {
    return MakeBoolean(Compare(Value1, Value2) > 0);
}

TDsVariant TDsDefaultVariantManager::OpLess(const TDsVariant& Value1,
                                            const TDsVariant& Value2) const {
    return MakeBoolean(Compare(Value1, Value2) < 0);
}

TDsVariant TDsDefaultVariantManager::OpMoreEqual(const TDsVariant& Value1,
                                                 const TDsVariant& Value2) const {
    return MakeBoolean(Compare(Value1, Value2) >= 0);
}

TDsVariant TDsDefaultVariantManager::OpLessEqual(const TDsVariant& Value1,
                                                 const TDsVariant& Value2) const {
    return MakeBoolean(Compare(Value1, Value2) <= 0);
}

// ---------------------------------------------------------------------------
// TDsSoftVariantManager

TDsVariant TDsSoftVariantManager::Convert(const TDsVariant& Value,
                                          TDsVariantType NewKind) const {
    TDsVariant result;
    // On false, result already has its kind NewKind, and the switch below has only the payload to
    // fill. Null, equal kinds and the widening pairs are settled at this point, so the cases below
    // need not list them.
    if (ConvertWidening(Value, NewKind, result)) return result;
    const bool isText = Value.Kind == vtString || Value.Kind == vtUnicodeString;

    // The pairs the strict manager refuses.
    switch (NewKind) {
        case vtBoolean:
            switch (Value.Kind) {
                case vtInteger: result.BooleanValue = Value.IntegerValue != 0; break;
                case vtFloat: result.BooleanValue = Value.FloatValue != 0; break;
                case vtDecimal: result.BooleanValue = Value.DecimalValue.Unscaled != 0; break;
                case vtWideDecimal: result.BooleanValue = Value.FloatValue != 0; break;
                case vtDateTime: result.BooleanValue = Value.DateTimeValue != 0; break;
                default:
                    // In this conversion the default cases test isText before they read a text, so
                    // a pointer or an interface raises instead of being read as an empty string.
                    if (!isText) RaiseTypeMismatchError();
                    result.BooleanValue = TextToBoolean(TextOf(Value));
            }
            break;
        case vtInteger:
            switch (Value.Kind) {
                // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. A float beyond the 64-bit
                // range raises rather than giving some other integer.
                case vtFloat: result.IntegerValue = TruncToInt64(Value.FloatValue); break;
                case vtDecimal: result.IntegerValue = TruncDecimalToInt64(Value.DecimalValue); break;
                case vtWideDecimal: result.IntegerValue = TruncToInt64(Value.FloatValue); break;
                // The whole part of a moment is its day, so the time of day is dropped.
                case vtDateTime: result.IntegerValue = TruncToInt64(Value.DateTimeValue); break;
                case vtPointer: result.IntegerValue = PointerToInteger(Value.PointerValue); break;
                default:
                    if (!isText) RaiseTypeMismatchError();
                    // A text that is no integer gives 0 and does not raise. A caller that must
                    // tell "0" from "abc" has to check the text beforehand.
                    result.IntegerValue = StrToInt64Def(TextOf(Value), 0);
            }
            break;
        case vtFloat:
            switch (Value.Kind) {
                case vtDateTime: result.FloatValue = Value.DateTimeValue; break;
                default:
                    if (!isText) RaiseTypeMismatchError();
                    result.FloatValue = SqlStrToFloatDef(TextOf(Value), 0);
            }
            break;
        case vtString:
        case vtUnicodeString: {
            // Both text kinds share one path: the 8-bit text is built first and widened at the end
            // if needed. Only the boolean case has to know which of the two is wanted.
            std::string text;
            switch (Value.Kind) {
                case vtBoolean:
                    // The 8-bit text is upper case, the wide text capitalised.
                    if (NewKind == vtString)
                        text = Value.BooleanValue ? "TRUE" : "FALSE";
                    else
                        text = BooleanToText(Value.BooleanValue);
                    break;
                case vtInteger: text = IntToStr(Value.IntegerValue); break;
                case vtFloat: text = FloatToSqlStr(Value.FloatValue); break;
                case vtDecimal: text = DecimalToText(Value.DecimalValue); break;
                // The stored digits are taken as they are; going through FloatValue would lose
                // those a float cannot hold.
                case vtWideDecimal: text = Value.StringValue; break;
                case vtDateTime: text = DateTimeToAnsiSqlDate(Value.DateTimeValue); break;
                default: RaiseTypeMismatchError();
            }
            if (NewKind == vtString)
                result.StringValue = std::move(text);
            else
                result.UnicodeValue = Utf8ToUtf16(text);
            break;
        }
        case vtDateTime:
            switch (Value.Kind) {
                case vtInteger:
                    // The number counts days from 1899-12-30, so 2 is 1900-01-01; for the
                    // fractional kinds below, the fraction becomes the time of day.
                    result.DateTimeValue = static_cast<TDateTime>(Value.IntegerValue);
                    break;
                case vtFloat:
                    result.DateTimeValue = static_cast<TDateTime>(Value.FloatValue);
                    break;
                case vtDecimal:
                    result.DateTimeValue = static_cast<TDateTime>(DecimalToFloat(Value.DecimalValue));
                    break;
                case vtWideDecimal:
                    result.DateTimeValue = static_cast<TDateTime>(Value.FloatValue);
                    break;
                default:
                    if (!isText) RaiseTypeMismatchError();
                    // A text that is no moment in either form is read as
                    // the SQL form reads it.
                    TryTextToDateTime(TextOf(Value), result.DateTimeValue);
            }
            break;
        case vtPointer:
            // Integers are the one kind accepted here, matching the way back in the vtInteger
            // case; a text or a float raises.
            if (Value.Kind != vtInteger) RaiseTypeMismatchError();
            result.PointerValue = IntegerToPointer(Value.IntegerValue);
            break;
        default:
            // Kinds such as vtDecimal or vtInterface are no target for another kind: a value gets
            // there only from the same kind or from null, both settled by ConvertWidening.
            RaiseTypeMismatchError();
    }
    return result;
}

// ---------------------------------------------------------------------------
// The process-wide managers

const IDsVariantManagerPtr& DefaultVariantManager() {
    // Created on the first call, which C++ makes safe between threads, and shared from then on.
    // The conversions and operators are const methods that work on their arguments, so one
    // instance can serve all callers.
    static const IDsVariantManagerPtr manager = std::make_shared<TDsDefaultVariantManager>();
    return manager;
}

const IDsVariantManagerPtr& SoftVariantManager() {
    static const IDsVariantManagerPtr manager = std::make_shared<TDsSoftVariantManager>();
    return manager;
}

bool IsBuiltInVariantManager(const IDsVariantManager* Manager) {
    // Has to precede typeid, which throws when it is applied to a dereferenced null pointer.
    if (!Manager) return false;
    const std::type_info& type = typeid(*Manager);
    // Compares the exact dynamic type, where a dynamic_cast would also accept subclasses. A class
    // derived from either manager may override a conversion, so it does not count as built in.
    return type == typeid(TDsDefaultVariantManager) || type == typeid(TDsSoftVariantManager);
}

const TDsVariant& NullZVariant() {
    // One shared value that lives until the program ends, so callers may keep the reference.
    static const TDsVariant null;
    return null;
}

// ---------------------------------------------------------------------------
// TDsAnyValue

TDsAnyValue::TDsAnyValue(const TDsVariant& Value) : FValue(Value) {}

TDsAnyValue::TDsAnyValue(const std::string& Value) {
    DefaultVariantManager()->SetAsString(FValue, Value);
}

bool TDsAnyValue::Equals(const IInterfacePtr& Value) const {
    if (!Value) return false;
    // Only another value wrapper is compared by content; any other object goes to the base class's
    // notion of equality.
    if (auto other = std::dynamic_pointer_cast<IDsAnyValue>(Value)) {
        // Values that cannot be compared at all are simply not equal.
        try {
            // The soft manager compares across kinds, with the kind of this object's value picking
            // the rule: an integer 5 equals the text "5", because the text is read as an integer.
            return SoftVariantManager()->Compare(FValue, other->GetValue()) == 0;
        } catch (const EDsVariantException&) {
            return false;
        }
    }
    return TDsAbstractObject::Equals(Value);
}

IInterfacePtr TDsAnyValue::Clone() const {
    // The new object holds its own variant built from this one, so the two wrappers do not share a
    // TDsVariant.
    return std::make_shared<TDsAnyValue>(FValue);
}

std::string TDsAnyValue::ToString() const {
    return GetString();
}

bool TDsAnyValue::IsNull() const {
    return SoftVariantManager()->IsNull(FValue);
}

TDsVariant TDsAnyValue::GetValue() const {
    return FValue;
}

// The typed getters go through the soft manager whatever manager made the value, so they are
// lenient: a text "12" reads as 12 and "abc" as the integer 0. Pairs that even this manager
// refuses, such as an interface read as a number, still raise.
bool TDsAnyValue::GetBoolean() const {
    return SoftVariantManager()->GetAsBoolean(FValue);
}

int64_t TDsAnyValue::GetInteger() const {
    return SoftVariantManager()->GetAsInteger(FValue);
}

long double TDsAnyValue::GetFloat() const {
    return SoftVariantManager()->GetAsFloat(FValue);
}

std::string TDsAnyValue::GetString() const {
    return SoftVariantManager()->GetAsString(FValue);
}

std::u16string TDsAnyValue::GetUnicodeString() const {
    return SoftVariantManager()->GetAsUnicodeString(FValue);
}

TDateTime TDsAnyValue::GetDateTime() const {
    return SoftVariantManager()->GetAsDateTime(FValue);
}

// Takes the exact decimal kind when the digits fit it and the wide kind otherwise. Plain must
// already be a number in plain digits, because the wide kind stores it unchanged and
// ComparePlainDecimals later works on that text.
TDsVariant PlainDecimalVariant(const std::string& Plain) {
    TDsVariant result;
    if (TDsDecimal exact; TryTextToDecimal(Plain, exact)) {
        result.Kind = vtDecimal;
        result.DecimalValue = exact;
        return result;
    }
    result.Kind = vtWideDecimal;
    result.StringValue = Plain;
    // The float is worked out once here and kept beside the text; conversions to float and
    // arithmetic use it without parsing again.
    result.FloatValue = SqlStrToFloatDef(Plain, 0);
    return result;
}

// ---------------------------------------------------------------------------
// Converters to and from the platform's Variant

Variant DsVariantToOleVariant(const TDsVariant& Value) {
    switch (Value.Kind) {
        case vtBoolean:
            return Variant(Value.BooleanValue);
        case vtInteger:
            // Both bounds are excluded, so integers from -2147483646 to 2147483646 travel as int
            // and all others as their decimal text. A consumer must therefore expect a string:
            // 3000000000 arrives as "3000000000".
            if (Value.IntegerValue > -2147483647LL && Value.IntegerValue < 2147483647LL)
                return Variant(static_cast<int>(Value.IntegerValue));
            return Variant(IntToStr(Value.IntegerValue));
        case vtFloat:
            return Variant(static_cast<double>(Value.FloatValue));
        case vtDecimal:
            return Variant(DecimalToDouble(Value.DecimalValue));
        case vtWideDecimal:
            // The digits go along with the rounded double, so OleVariantToZVariant can recover
            // them on the way back.
            return Variant::FromWideDecimal(static_cast<double>(Value.FloatValue), Value.StringValue);
        case vtString:
            return Variant(Value.StringValue);
        case vtUnicodeString:
            return Variant(Value.UnicodeValue);
        case vtDateTime:
            return Variant::FromDate(Value.DateTimeValue);
        case vtPointer:
            // A pointer travels as an integer and comes back as vtInteger, not as vtPointer.
            return Variant(static_cast<long long>(PointerToInteger(Value.PointerValue)));
        case vtInterface:
            // The cast to void keeps the shared ownership but forgets the type. The way back casts
            // to IInterface, so the pointer stored here has to be one to IInterface.
            return Variant::FromInterface(std::static_pointer_cast<void>(Value.InterfaceValue));
        default:
            return Variant::Null();
    }
}

Variant DsVariantArrayToOleVariant(const TDsVariantDynArray& Values) {
    const int count = static_cast<int>(Values.size());
    // The array starts at 0. With no values the upper bound is -1, below the lower one, and the
    // loop that follows stores nothing.
    Variant result = Variant::CreateArray(0, count - 1, varVariant);
    for (int i = 0; i < count; ++i) result.PutElement(i, DsVariantToOleVariant(Values[i]));
    return result;
}

namespace {

bool IsByteArray(const Variant& Value) {
    return Value.IsArray() && Value.BaseType() == varByte;
}

}  // namespace

TDsVariant OleVariantToZVariant(const Variant& Value) {
    TDsVariant result;
    const auto& manager = DefaultVariantManager();
    if (IsByteArray(Value)) {
        // Built from a range of bytes, not from a C string, so zero bytes inside the data are
        // kept.
        const std::vector<uint8_t> bytes = Value.ToBytes();
        manager->SetAsString(result, std::string(bytes.begin(), bytes.end()));
        return result;
    }
    // Must follow the byte-array test. Any other array has no single value and gives the untouched
    // result; OleVariantToZVariantArray is the way to read its elements.
    if (Value.IsArray()) return result;
    switch (Value.BaseType()) {
        case varSmallint:
        case varInteger:
        case varByte:
        case varShortInt:
        case varWord:
        case varLongWord:
        case varInt64:
            manager->SetAsInteger(result, Value.ToInt64());
            break;
        case varDouble:
            // The digits a wide decimal's double stands for; more than the
            // decimal kind holds as their text, which a search of a decimal
            // column takes by every digit.
            if (const std::string& digits = Value.WideDecimalDigits(); !digits.empty()) {
                if (TDsDecimal exact; TryTextToDecimal(digits, exact)) {
                    result.Kind = vtDecimal;
                    result.DecimalValue = exact;
                } else {
                    // A wide decimal thus returns as text, not as vtWideDecimal, with every digit
                    // still in it.
                    manager->SetAsString(result, digits);
                }
                break;
            }
            manager->SetAsFloat(result, Value.ToExtended());
            break;
        case varSingle:
        case varCurrency:
            manager->SetAsFloat(result, Value.ToExtended());
            break;
        case varDate:
            manager->SetAsDateTime(result, Value.ToDateTime());
            break;
        case varOleStr:
            manager->SetAsUnicodeString(result, Value.RawWide());
            break;
        case varBoolean:
            manager->SetAsBoolean(result, Value.ToBoolean());
            break;
        case varUnknown:
            // Undoes the cast to void of DsVariantToOleVariant. A static cast cannot check the
            // object, so this holds only for interfaces stored as IInterface.
            manager->SetAsInterface(result, std::static_pointer_cast<IInterface>(Value.ToInterface()));
            break;
        case varDecimal:
            result = DecimalToZVariant(Value.RawDecimal());
            break;
        case varString:
            manager->SetAsString(result, Value.RawString());
            break;
        default:
            break;
    }
    return result;
}

TDsVariantDynArray OleVariantToZVariantArray(const Variant& Value) {
    TDsVariantDynArray result;
    if (!Value.IsArray()) {
        // A single value gives a list of one, so callers can treat one key and several keys alike.
        result.push_back(OleVariantToZVariant(Value));
        return result;
    }
    const int low = Value.ArrayLowBound();
    const int high = Value.ArrayHighBound();
    // Both bounds are inclusive, and an array with bounds 0 and -1 gives an empty list. The list
    // counts from 0 even when the array starts elsewhere: bounds 1 to 3 fill items 0 to 2.
    for (int i = low; i <= high; ++i) result.push_back(OleVariantToZVariant(Value.GetElement(i)));
    return result;
}

TDsVariantDynArray OleVariantToKeyValues(const Variant& Value, size_t Count) {
    // A byte array can be one binary key or a list of elements, and Count tells which: three bytes
    // with Count 1 are one text of three bytes, with any other Count they become three separate
    // values.
    if (Count == 1 && IsByteArray(Value)) return {OleVariantToZVariant(Value)};
    return OleVariantToZVariantArray(Value);
}
