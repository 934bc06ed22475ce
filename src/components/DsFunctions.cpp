/*
 * Carries out the built-in functions of dataset expressions and keeps them in a list searched by
 * name. A call arrives as a stack whose top holds the argument count, with the arguments below it
 * and the last one nearest the top. Each Execute checks that count before it reads an argument,
 * works through the variant manager it is given, and returns its result without popping or pushing
 * anything. The function objects hold only their name; RND alone depends on state kept between
 * calls, a seed shared by the process.
 */
#include "components/DsFunctions.h"

#include <cmath>
#include <numbers>

#include "dbc/DsCollections.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "rtl/DateUtils.h"
#include "rtl/RtlConsts.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace {

// The argument count of the call being executed (the value on top).
int32_t ParamsCount(const TDsExecutionStack* Stack) {
    // The count is read through the default variant manager, since only the stack is passed in
    // here; the manager given to Execute handles the arguments and the result.
    return static_cast<int32_t>(DefaultVariantManager()->GetAsInteger(Stack->GetParameter(0)));
}

// The argument count of a function that takes two or more arguments.
int32_t CheckAtLeastTwoParams(const TDsExecutionStack* Stack) {
    const int32_t count = ParamsCount(Stack);
    // Exactly two arguments pass. MIN, MAX and SUM rely on this check, as they read argument 1 as
    // their starting value before they loop.
    if (count < 2) throw TDsExpressionError(SMoreThanTwoParameters);
    return count;
}

// Argument Number (1-based) of a call with Count arguments.
const TDsVariant& Argument(const TDsExecutionStack* Stack, int32_t Count, int32_t Number) {
    // With Count 3, argument 1 is at depth 3 and argument 3 at depth 1. Number must lie within
    // 1..Count: 4 would give depth 0, which is the count itself, and 0 would give depth 4, below
    // this call's arguments.
    return Stack->GetParameter(Count - Number + 1);
}

TDsVariant FloatValue(const IDsVariantManagerPtr& VariantManager, long double Value) {
    TDsVariant result;
    VariantManager->SetAsFloat(result, Value);
    return result;
}

TDsVariant IntegerValue(const IDsVariantManagerPtr& VariantManager, int64_t Value) {
    TDsVariant result;
    VariantManager->SetAsInteger(result, Value);
    return result;
}

TDsVariant StringValue(const IDsVariantManagerPtr& VariantManager, const std::string& Value) {
    TDsVariant result;
    VariantManager->SetAsString(result, Value);
    return result;
}

// The single float argument of a one-argument numeric function.
long double FloatArgument(const TDsExecutionStack* Stack,
                          const IDsVariantManagerPtr& VariantManager) {
    // The check comes first: with no arguments, depth 1 would not be an argument of this call.
    TDsAbstractFunction::CheckParamsCount(Stack, 1);
    return VariantManager->GetAsFloat(Stack->GetParameter(1));
}

// Math routines raise the platform's floating-point errors instead of
// giving NaN or an infinity for a finite argument.
long double CheckedMath(long double (*Function)(long double), long double Argument) {
    const long double result = Function(Argument);
    // A NaN from an argument that is not NaN means the argument is outside the function's domain,
    // as in sqrt(-1) or acos(2). A NaN argument passes through and gives NaN.
    if (std::isnan(result) && !std::isnan(Argument)) throw EInvalidOp(SInvalidOp);
    // An infinity from a finite argument is a pole when the argument is 0, as in log(0), and
    // otherwise an overflow, as in exp(20000). An infinite argument may give an infinite result
    // without an error.
    if (std::isinf(result) && std::isfinite(Argument)) {
        if (Argument == 0) throw EZeroDivide(SZeroDivide);
        throw EOverflow(SOverflow);
    }
    return result;
}

TDsVariant MathFunction(TDsExecutionStack* Stack, const IDsVariantManagerPtr& VariantManager,
                        long double (*Function)(long double)) {
    return FloatValue(VariantManager, CheckedMath(Function, FloatArgument(Stack, VariantManager)));
}

// An integral float as an integer within [Lowest, Highest); NaN and values
// outside raise the platform's conversion error.
int64_t IntegralToInteger(long double Value, long double Lowest, long double HighestExcluded) {
    // The range test is negated so that NaN, for which both comparisons are false, is rejected
    // too. It has to precede the cast, because converting an out-of-range float to an integer is
    // undefined behaviour.
    if (!(Value >= Lowest && Value < HighestExcluded))
        throw EConvertError(Format(SInvalidInteger, FloatToSqlStr(Value)));
    return static_cast<int64_t>(Value);
}

int64_t ToInt32(long double Value) {
    // 2147483647 passes and 2147483648 raises EConvertError. Callers apply ceil or floor first,
    // since the cast would cut off a fraction.
    return IntegralToInteger(Value, -2147483648.0L, 2147483648.0L);
}

int64_t ToInt64(long double Value) {
    // The excluded bound 2^63 is a power of two and so exact in long double, even on platforms
    // where the largest int64_t is not representable and would round up to it.
    return IntegralToInteger(Value, -9223372036854775808.0L, 9223372036854775808.0L);
}

// Rounds to the nearest integer, halves to the even neighbour.
long double RoundHalfEven(long double Value) {
    // floor keeps the fraction in [0, 1) for negative values too. 2.5 has the even floor 2 and
    // stays 2; 3.5 goes from 3 to 4; -2.5 has the odd floor -3 and becomes -2. For an infinity the
    // fraction is NaN, both tests fail, and the infinity is left for the caller's range check to
    // reject.
    long double result = std::floor(Value);
    const long double fraction = Value - result;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(result, 2.0L) != 0)) result += 1;
    return result;
}

// The process-wide pseudo-random generator.
uint32_t RandSeed = 0;

long double NextRandom() {
    // Unsigned arithmetic wraps modulo 2^32, which the generator depends on. From the initial 0
    // the seed becomes 1, then 134775814.
    RandSeed = RandSeed * 134775813u + 1u;
    // The divisor 2^32 is one more than the largest seed, which keeps the result below 1. The
    // second value, for instance, is about 0.0314.
    return static_cast<long double>(RandSeed) / 4294967296.0L;
}

// The std functions are overloaded, so these wrappers provide one plain long double function each,
// whose address can be passed to MathFunction.
long double Acos(long double x) { return std::acos(x); }
long double Asin(long double x) { return std::asin(x); }
long double Atan(long double x) { return std::atan(x); }
long double Cos(long double x) { return std::cos(x); }
long double Sin(long double x) { return std::sin(x); }
long double Tan(long double x) { return std::tan(x); }
long double Exp(long double x) { return std::exp(x); }
long double Log(long double x) { return std::log(x); }
long double Log10(long double x) { return std::log10(x); }
long double Sqrt(long double x) { return std::sqrt(x); }

}  // namespace

// ---------------------------------------------------------------------------
// TDsAbstractFunction

void TDsAbstractFunction::CheckParamsCount(const TDsExecutionStack* Stack,
                                           int32_t ExpectedCount) {
    const int32_t count = ParamsCount(Stack);
    // The match is exact, so functions with a variable number of arguments use
    // CheckAtLeastTwoParams instead.
    if (count != ExpectedCount)
        throw TDsExpressionError(Format(SIsNotAssigned, ExpectedCount, count));
}

// ---------------------------------------------------------------------------
// TDsFunctionsList

TDsFunctionsList::TDsFunctionsList() : FFunctions(std::make_shared<TDsCollection>()) {}

int32_t TDsFunctionsList::GetCount() const { return FFunctions->GetCount(); }

std::string TDsFunctionsList::GetName(int32_t Index) const {
    return GetFunction(Index)->GetName();
}

IDsFunctionPtr TDsFunctionsList::GetFunction(int32_t Index) const {
    // The cast gives null for an entry that is not an IDsFunction. GetName and FindByName use the
    // result untested, relying on Add, which alone fills the private collection and refuses null.
    return std::dynamic_pointer_cast<IDsFunction>(FFunctions->Get(Index));
}

void TDsFunctionsList::Add(const IDsFunctionPtr& Function) {
    // The first function of a name wins, and a later one is dropped without an error. To replace a
    // built-in, Remove it first.
    if (!Function || FindByName(Function->GetName()) >= 0) return;
    FFunctions->Add(Function);
}

void TDsFunctionsList::Remove(std::string_view Name) {
    const int32_t index = FindByName(Name);
    // An unknown name is ignored. Deleting an entry shifts the later ones, so indexes obtained
    // earlier may no longer fit.
    if (index >= 0) FFunctions->Delete(index);
}

// A linear search with SameText, which ignores case: "min" finds MIN, and Add treats the two as
// the same name.
int32_t TDsFunctionsList::FindByName(std::string_view Name) const {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (SameText(GetFunction(i)->GetName(), Name)) return i;
    return -1;
}

void TDsFunctionsList::Clear() { FFunctions->Clear(); }

// The order here sets the indexes: TIME is 0, EMPTY is 1 and STRPOS is 27. A new built-in needs a
// line here to be part of the default list.
TDsDefaultFunctionsList::TDsDefaultFunctionsList() {
    Add(std::make_shared<TDsTimeFunction>());
    Add(std::make_shared<TDsEmptyFunction>());
    Add(std::make_shared<TDsMinFunction>());
    Add(std::make_shared<TDsMaxFunction>());
    Add(std::make_shared<TDsIIFFunction>());
    Add(std::make_shared<TDsSumFunction>());
    Add(std::make_shared<TDsEFunction>());
    Add(std::make_shared<TDsPIFunction>());
    Add(std::make_shared<TDsRndFunction>());
    Add(std::make_shared<TDsAbsFunction>());
    Add(std::make_shared<TDsAcosFunction>());
    Add(std::make_shared<TDsAsinFunction>());
    Add(std::make_shared<TDsAtanFunction>());
    Add(std::make_shared<TDsCeilFunction>());
    Add(std::make_shared<TDsFloorFunction>());
    Add(std::make_shared<TDsCosFunction>());
    Add(std::make_shared<TDsSinFunction>());
    Add(std::make_shared<TDsTanFunction>());
    Add(std::make_shared<TDsExpFunction>());
    Add(std::make_shared<TDsLogFunction>());
    Add(std::make_shared<TDsLog10Function>());
    Add(std::make_shared<TDsRoundFunction>());
    Add(std::make_shared<TDsSqrFunction>());
    Add(std::make_shared<TDsUpperFunction>());
    Add(std::make_shared<TDsLowerFunction>());
    Add(std::make_shared<TDsConcatFunction>());
    Add(std::make_shared<TDsSubStrFunction>());
    Add(std::make_shared<TDsStrPosFunction>());
}

// ---------------------------------------------------------------------------
// Values and logic

TDsVariant TDsTimeFunction::Execute(TDsExecutionStack* Stack,
                                    const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 0);
    TDsVariant result;
    VariantManager->SetAsDateTime(result, Now());
    return result;
}

TDsVariant TDsEmptyFunction::Execute(TDsExecutionStack* Stack,
                                     const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 1);
    TDsVariant result;
    VariantManager->SetAsBoolean(result, VariantManager->IsNull(Stack->GetParameter(1)));
    return result;
}

TDsVariant TDsMinFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    const int32_t count = CheckAtLeastTwoParams(Stack);
    // Starts with the first argument, the deepest, then goes from the last one back to the second.
    // For MIN(3, 1, 2) the result is 3, then 2, then 1.
    TDsVariant result = Stack->GetParameter(count);
    for (int32_t depth = 1; depth < count; ++depth) {
        const TDsVariant& value = Stack->GetParameter(depth);
        // The test is strict, so an equal value does not replace the one held, which matters when
        // equal values differ in kind. Compare alone decides the order, also for nulls.
        if (VariantManager->Compare(result, value) > 0) result = value;
    }
    return result;
}

TDsVariant TDsMaxFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    const int32_t count = CheckAtLeastTwoParams(Stack);
    TDsVariant result = Stack->GetParameter(count);
    for (int32_t depth = 1; depth < count; ++depth) {
        const TDsVariant& value = Stack->GetParameter(depth);
        // The mirror of MIN: MAX(1, 3, 2) holds 1, then 2, then 3.
        if (VariantManager->Compare(result, value) < 0) result = value;
    }
    return result;
}

TDsVariant TDsIIFFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 3);
    const bool condition = VariantManager->GetAsBoolean(Argument(Stack, 3, 1));
    // Both alternatives are already values on the stack, so evaluating the one not chosen has not
    // been avoided. The chosen one is returned with its kind unchanged.
    return condition ? Argument(Stack, 3, 2) : Argument(Stack, 3, 3);
}

TDsVariant TDsSumFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    const int32_t count = CheckAtLeastTwoParams(Stack);
    TDsVariant result = Argument(Stack, count, 1);
    // The running total is the left operand: SUM(1, 2, 3) is (1 + 2) + 3. OpAdd decides the kind
    // of each partial sum; nothing is converted to float beforehand.
    for (int32_t number = 2; number <= count; ++number)
        result = VariantManager->OpAdd(result, Argument(Stack, count, number));
    return result;
}

// ---------------------------------------------------------------------------
// Numbers

TDsVariant TDsEFunction::Execute(TDsExecutionStack* Stack,
                                 const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 0);
    return FloatValue(VariantManager, std::numbers::e_v<long double>);
}

TDsVariant TDsPIFunction::Execute(TDsExecutionStack* Stack,
                                  const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 0);
    return FloatValue(VariantManager, std::numbers::pi_v<long double>);
}

TDsVariant TDsRndFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 0);
    // Each call advances the shared seed, so two RND calls in one expression give different
    // values.
    return FloatValue(VariantManager, NextRandom());
}

TDsVariant TDsAbsFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 1);
    const TDsVariant& value = Stack->GetParameter(1);
    // Switching on the stored kind, instead of converting to float, lets integers and decimals
    // keep their kind and digits. A value of a kind not listed comes back as it is, without an
    // error.
    switch (value.Kind) {
        case vtInteger:
            // The smallest 64-bit integer has no positive counterpart.
            if (value.IntegerValue == INT64_MIN)
                throw EIntOverflow(SIntOverflow);
            return IntegerValue(VariantManager, std::abs(value.IntegerValue));
        case vtFloat:
            return FloatValue(VariantManager, std::fabs(value.FloatValue));
        case vtDecimal: {
            // The whole variant is copied and only the sign of Unscaled changes, so the rest of
            // the decimal stays as it was.
            TDsVariant result = value;
            if (result.DecimalValue.Unscaled < 0) result.DecimalValue.Unscaled = -result.DecimalValue.Unscaled;
            return result;
        }
        case vtWideDecimal: {
            TDsVariant result = value;
            // This kind carries its number both as a float and as text. Both must lose the sign or
            // they would disagree; the text "-12.50" becomes "12.50".
            result.FloatValue = std::fabs(result.FloatValue);
            if (result.StringValue.starts_with('-')) result.StringValue.erase(0, 1);
            return result;
        }
        default:
            return value;
    }
}

TDsVariant TDsAcosFunction::Execute(TDsExecutionStack* Stack,
                                    const IDsVariantManagerPtr& VariantManager) {
    // An argument outside [-1, 1] makes acos return NaN, which CheckedMath turns into EInvalidOp;
    // ASIN behaves alike.
    return MathFunction(Stack, VariantManager, Acos);
}

TDsVariant TDsAsinFunction::Execute(TDsExecutionStack* Stack,
                                    const IDsVariantManagerPtr& VariantManager) {
    return MathFunction(Stack, VariantManager, Asin);
}

TDsVariant TDsAtanFunction::Execute(TDsExecutionStack* Stack,
                                    const IDsVariantManagerPtr& VariantManager) {
    return MathFunction(Stack, VariantManager, Atan);
}

TDsVariant TDsCeilFunction::Execute(TDsExecutionStack* Stack,
                                    const IDsVariantManagerPtr& VariantManager) {
    // CEIL(-1.5) is -1. CEIL(2147483647.5) raises, because the range check sees the rounded value
    // 2147483648.
    return IntegerValue(VariantManager, ToInt32(std::ceil(FloatArgument(Stack, VariantManager))));
}

TDsVariant TDsFloorFunction::Execute(TDsExecutionStack* Stack,
                                     const IDsVariantManagerPtr& VariantManager) {
    // FLOOR(-1.5) is -2, and FLOOR(2147483647.5) still fits as 2147483647.
    return IntegerValue(VariantManager,
                        ToInt32(std::floor(FloatArgument(Stack, VariantManager))));
}

TDsVariant TDsCosFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    return MathFunction(Stack, VariantManager, Cos);
}

TDsVariant TDsSinFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    return MathFunction(Stack, VariantManager, Sin);
}

TDsVariant TDsTanFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    return MathFunction(Stack, VariantManager, Tan);
}

TDsVariant TDsExpFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    return MathFunction(Stack, VariantManager, Exp);
}

TDsVariant TDsLogFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    // LOG(0) raises EZeroDivide and a negative argument EInvalidOp; the same goes for LOG10.
    return MathFunction(Stack, VariantManager, Log);
}

TDsVariant TDsLog10Function::Execute(TDsExecutionStack* Stack,
                                     const IDsVariantManagerPtr& VariantManager) {
    return MathFunction(Stack, VariantManager, Log10);
}

TDsVariant TDsRoundFunction::Execute(TDsExecutionStack* Stack,
                                     const IDsVariantManagerPtr& VariantManager) {
    // The range is wider than that of CEIL and FLOOR: ROUND(3000000000.5) gives 3000000000, where
    // FLOOR raises.
    return IntegerValue(VariantManager,
                        ToInt64(RoundHalfEven(FloatArgument(Stack, VariantManager))));
}

TDsVariant TDsSqrFunction::Execute(TDsExecutionStack* Stack,
                                   const IDsVariantManagerPtr& VariantManager) {
    // SQR(9) is 3, and a negative argument raises EInvalidOp.
    return MathFunction(Stack, VariantManager, Sqrt);
}

// ---------------------------------------------------------------------------
// Texts

TDsVariant TDsUpperFunction::Execute(TDsExecutionStack* Stack,
                                     const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 1);
    // An argument that is not text is converted by GetAsString first, so the result is text
    // whatever kind came in.
    return StringValue(VariantManager,
                       AnsiUpperCase(VariantManager->GetAsString(Stack->GetParameter(1))));
}

TDsVariant TDsLowerFunction::Execute(TDsExecutionStack* Stack,
                                     const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 1);
    return StringValue(VariantManager,
                       AnsiLowerCase(VariantManager->GetAsString(Stack->GetParameter(1))));
}

TDsVariant TDsConcatFunction::Execute(TDsExecutionStack* Stack,
                                      const IDsVariantManagerPtr& VariantManager) {
    const int32_t count = CheckAtLeastTwoParams(Stack);
    std::string result;
    // Counting up from argument 1 walks from the deepest entry towards the top, which joins the
    // texts in their written order.
    for (int32_t number = 1; number <= count; ++number)
        result += VariantManager->GetAsString(Argument(Stack, count, number));
    return StringValue(VariantManager, result);
}

// SUBSTR and STRPOS count characters, a UTF-8 sequence as one (a byte that
// starts none alone), so that no character is split.

namespace {

// The byte offset of the text's character after Count characters from
// Offset, or the text's size when fewer are left.
size_t SkipCharacters(std::string_view Text, size_t Offset, int64_t Count) {
    // Decode moves Offset past one character. In "aéb", where é takes two bytes, skipping 2
    // characters from 0 ends at byte 3. A Count of 0 or less leaves Offset where it is.
    for (; Count > 0 && Offset < Text.size(); --Count) qv_utf8::Decode(Text, Offset);
    return std::min(Offset, Text.size());
}

}  // namespace

TDsVariant TDsSubStrFunction::Execute(TDsExecutionStack* Stack,
                                      const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 3);
    const std::string text = VariantManager->GetAsString(Argument(Stack, 3, 1));
    // The start counts from 1.
    const int64_t start = std::max<int64_t>(VariantManager->GetAsInteger(Argument(Stack, 3, 2)), 1);
    // Raising a start below 1 to 1 does not shorten the length: SUBSTR('abcdef', 0, 2) is 'ab'.
    const int64_t length = VariantManager->GetAsInteger(Argument(Stack, 3, 3));
    std::string result;
    const size_t first = SkipCharacters(text, 0, start - 1);
    // A start past the end or a length of 0 or less gives an empty text, and a length that is too
    // large stops at the end. substr takes bytes, hence the difference of two offsets:
    // SUBSTR('aéb', 2, 1) has first 1 and end 3, so it copies the two bytes of é.
    if (first < text.size() && length > 0)
        result = text.substr(first, SkipCharacters(text, first, length) - first);
    return StringValue(VariantManager, result);
}

TDsVariant TDsStrPosFunction::Execute(TDsExecutionStack* Stack,
                                      const IDsVariantManagerPtr& VariantManager) {
    CheckParamsCount(Stack, 2);
    const std::string text = VariantManager->GetAsString(Argument(Stack, 2, 1));
    const std::string part = VariantManager->GetAsString(Argument(Stack, 2, 2));
    // Without this test an empty part would be found at byte 0 and reported as position 1.
    if (text.empty() || part.empty()) return IntegerValue(VariantManager, 0);
    // Finds the first occurrence by comparing bytes, so case matters.
    const size_t found = text.find(part);
    if (found == std::string::npos) return IntegerValue(VariantManager, 0);
    // Counted from 1, in characters up to the byte where the part starts.
    int64_t position = 1;
    // For STRPOS('aéb', 'b') found is 3; the offset goes 0, 1, 3 while position goes 1, 2, 3, so
    // the result is 3. That number can serve directly as the start of SUBSTR.
    for (size_t offset = 0; offset < found; ++position) qv_utf8::Decode(text, offset);
    return IntegerValue(VariantManager, position);
}
