/*
 * Checks variant conversions, comparisons, operators and the OLE bridge against the strict and the
 * soft manager. Small builders make a tagged value, a manager reads or combines it, and the test
 * looks at the Kind and the matching field of the result. The strict manager refuses a read across
 * kinds that is more than a widening, where the soft one goes on through text or numbers. Refused
 * kinds are checked by message through VariantError, failed arithmetic and unreadable moments by
 * exception type. The managers are shared objects, but the tests change only their own local
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "dbc/DsMessages.h"
#include "dbc/DsVariant.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

namespace {

// Kind says which field holds the value, so each builder sets the two together. The fields of the
// other kinds keep their defaults.
TDsVariant Bool(bool v) { TDsVariant r; r.Kind = vtBoolean; r.BooleanValue = v; return r; }
TDsVariant Int(int64_t v) { TDsVariant r; r.Kind = vtInteger; r.IntegerValue = v; return r; }
// Takes a long double, so that the literals with an L suffix reach the variant unrounded where
// long double is wider than double.
TDsVariant Float(long double v) { TDsVariant r; r.Kind = vtFloat; r.FloatValue = v; return r; }
TDsVariant Str(const std::string& v) { TDsVariant r; r.Kind = vtString; r.StringValue = v; return r; }
TDsVariant Wide(const std::u16string& v) {
    TDsVariant r;
    r.Kind = vtUnicodeString;
    r.UnicodeValue = v;
    return r;
}
TDsVariant Date(TDateTime v) { TDsVariant r; r.Kind = vtDateTime; r.DateTimeValue = v; return r; }
TDsVariant Ptr(void* v) { TDsVariant r; r.Kind = vtPointer; r.PointerValue = v; return r; }
// Intf(nullptr) is still of kind vtInterface, which is not the same as Null(): the soft manager
// refuses to read it as an integer, where a null reads as 0.
TDsVariant Intf(IInterfacePtr v) {
    TDsVariant r;
    r.Kind = vtInterface;
    r.InterfaceValue = std::move(v);
    return r;
}
// Relies on a default TDsVariant being of kind vtNull.
TDsVariant Null() { return {}; }

// Hands out a reference into the shared manager, so it stays valid only as long as the pointer
// behind DefaultVariantManager() keeps its object.
const IDsVariantManager& Strict() { return *DefaultVariantManager(); }
const IDsVariantManager& Soft() { return *SoftVariantManager(); }

// Runs f and returns the message of the EDsVariantException it raises.
std::string VariantError(const std::function<void()>& f) {
    // Only EDsVariantException is caught. An exception of an unrelated type passes through and
    // fails the calling test, so a wrong error cannot be taken for a refusal.
    try {
        f();
    } catch (const EDsVariantException& e) {
        return e.Message();
    }
    // Returned as text so that a missing exception fails the comparison with the expected message
    // and shows why.
    return "(nothing raised)";
}

TEST(DsVariantStrict, WidensAndRefusesTheRest) {
    // Widening loses nothing: true becomes 1, 3 becomes 3.0, and text passes between UTF-8 and
    // UTF-16 both ways.
    EXPECT_EQ(Strict().GetAsInteger(Bool(true)), 1);
    EXPECT_EQ(Strict().GetAsFloat(Int(3)), 3.0L);
    EXPECT_EQ(Strict().GetAsUnicodeString(Str("ação")), u"ação");
    EXPECT_EQ(Strict().GetAsString(Wide(u"ação")), "ação");
    // A null reads as the zero value of the wanted kind, even on the strict manager: 0 for an
    // integer, an empty text for a string.
    EXPECT_EQ(Strict().GetAsInteger(Null()), 0);
    EXPECT_EQ(Strict().GetAsString(Null()), "");
    EXPECT_EQ(Strict().Convert(Int(5), vtNull).Kind, vtNull);

    // Even "12", which names a number, is refused: the strict manager parses no text. Nor does it
    // turn an integer into a boolean, a text or a pointer, or a float into a date-time.
    EXPECT_EQ(VariantError([] { Strict().GetAsInteger(Str("12")); }), STypesMismatch);
    EXPECT_EQ(VariantError([] { Strict().GetAsBoolean(Int(1)); }), STypesMismatch);
    EXPECT_EQ(VariantError([] { Strict().GetAsString(Int(1)); }), STypesMismatch);
    EXPECT_EQ(VariantError([] { Strict().GetAsDateTime(Float(1)); }), STypesMismatch);
    EXPECT_EQ(VariantError([] { Strict().GetAsPointer(Int(1)); }), STypesMismatch);
}

TEST(DsVariantSoft, ConvertsThroughText) {
    EXPECT_EQ(Soft().GetAsInteger(Str("12")), 12);
    // Text that is no number gives 0 instead of raising, so a caller cannot tell it from "0" by
    // the result.
    EXPECT_EQ(Soft().GetAsInteger(Str("abc")), 0);
    // 5000000000 does not fit in 32 bits, so this fails if the text is ever parsed through a
    // narrower integer.
    EXPECT_EQ(Soft().GetAsInteger(Str("5000000000")), 5000000000LL);
    EXPECT_EQ(Soft().GetAsInteger(Wide(u"-7")), -7);
    EXPECT_EQ(Soft().GetAsFloat(Str("1.5")), 1.5L);
    // The decimal separator is the point. With a comma the whole text is no number, so the result
    // is 0, neither 1 nor 1.5.
    EXPECT_EQ(Soft().GetAsFloat(Str("1,5")), 0.0L);
    // The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would
    // give -3. A date-time is cut the same way, 2.75 to its 2 whole days.
    EXPECT_EQ(Soft().GetAsInteger(Float(2.9L)), 2);
    EXPECT_EQ(Soft().GetAsInteger(Float(-2.9L)), -2);
    EXPECT_EQ(Soft().GetAsInteger(Date(2.75)), 2);
    // 1e30 is far above the largest 64-bit integer, about 9.2e18, and must raise instead of giving
    // a meaningless number.
    EXPECT_THROW(Soft().GetAsInteger(Float(1e30L)), EInvalidOp);

    // The narrow and the wide text of a boolean differ in case, "TRUE" against "True". Both
    // spellings are pinned, so the two conversions cannot simply be merged.
    EXPECT_EQ(Soft().GetAsString(Bool(true)), "TRUE");
    EXPECT_EQ(Soft().GetAsUnicodeString(Bool(true)), u"True");
    EXPECT_EQ(Soft().GetAsString(Int(-42)), "-42");
    EXPECT_EQ(Soft().GetAsString(Float(0.5L)), "0.5");
    EXPECT_EQ(Soft().GetAsUnicodeString(Float(0.5L)), u"0.5");
    EXPECT_TRUE(Soft().GetAsBoolean(Str("yes")));
    EXPECT_FALSE(Soft().GetAsBoolean(Wide(u"no")));
    // 0.1 is true because the float itself is compared with zero. Going through an integer first
    // would cut it to 0 and give false.
    EXPECT_TRUE(Soft().GetAsBoolean(Float(0.1L)));

    // A TDateTime counts days from 1899-12-30 with the time of day as the fraction, so the date
    // and the time can be added: 13:45 is 13.75 / 24, about 0.573.
    const TDateTime moment = EncodeDate(2008, 9, 1) + EncodeTime(13, 45, 0, 0);
    EXPECT_EQ(Soft().GetAsString(Date(moment)), "2008-09-01 13:45:00");
    EXPECT_EQ(Soft().GetAsDateTime(Str("2008-09-01")), EncodeDate(2008, 9, 1));
    // An integer is taken as a count of days, so 3 is midnight of 1900-01-02.
    EXPECT_EQ(Soft().GetAsDateTime(Int(3)), 3.0);
    EXPECT_EQ(Soft().GetAsDateTime(Str("nonsense")), 0.0);

    int target = 0;
    // The address travels as an integer and must come back unchanged, which needs the full width
    // of a pointer in both directions. The target itself is never read.
    EXPECT_EQ(Soft().GetAsPointer(Int(reinterpret_cast<intptr_t>(&target))), &target);
    EXPECT_EQ(Soft().GetAsInteger(Ptr(&target)), reinterpret_cast<intptr_t>(&target));

    // Refusals that hold even on the soft manager. A pointer can be made from an integer, as
    // above, but not from the text "1". The temporary vector lives until the loop ends, because
    // the range expression is bound to a reference.
    for (const auto& refused : std::vector<std::function<void()>>{
             [] { Soft().GetAsDateTime(Bool(true)); },
             [] { Soft().GetAsString(Ptr(nullptr)); },
             [] { Soft().GetAsFloat(Ptr(nullptr)); },
             [] { Soft().GetAsPointer(Str("1")); },
             [] { Soft().GetAsInterface(Int(1)); },
             [] { Soft().GetAsInteger(Intf(nullptr)); }})
        EXPECT_EQ(VariantError(refused), STypesMismatch);
}

// A moment given as text is read in the SQL form or as typed in the short
// date format (dd/mm/yyyy here); it was read as the SQL form alone, so that
// "31/12/2020" became 1899-12-30. Beside a date-time, a text that is no
// moment in either form is refused, not compared as 1899-12-30.
TEST(DsVariantSoft, ReadsMomentsTypedInTheShortDateFormat) {
    // "01/02/2021" settles the order of day and month: it is 1 February, not 2 January. A time
    // alone falls on day zero, so "13:45:10" is just the fraction 49510 / 86400. The zero date and
    // a text that is no moment both read as 0 here; only Compare tells them apart.
    const struct {
        const char* Text;
        TDateTime Expected;
    } cases[] = {
        {"2020-12-31", EncodeDate(2020, 12, 31)},
        {"31/12/2020", EncodeDate(2020, 12, 31)},
        {"01/02/2021", EncodeDate(2021, 2, 1)},
        {"31/12/2020 13:45:10", EncodeDate(2020, 12, 31) + EncodeTime(13, 45, 10, 0)},
        {"13:45:10", EncodeTime(13, 45, 10, 0)},
        {"0000-00-00", 0},
        {"nonsense", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Compares within a few units in the last place, as a date plus a time may be rounded
        // differently from the parsed moment.
        EXPECT_DOUBLE_EQ(Soft().GetAsDateTime(Str(c.Text)), c.Expected);
        EXPECT_DOUBLE_EQ(Soft().GetAsDateTime(Wide(Utf8ToUtf16(c.Text))), c.Expected);
    }
    EXPECT_EQ(Soft().Compare(Date(EncodeDate(2020, 12, 31)), Str("31/12/2020")), 0);
    EXPECT_LT(Soft().Compare(Date(EncodeDate(2020, 12, 30)), Str("31/12/2020")), 0);
    // Day zero is 1899-12-30 itself, so its text must be accepted and found equal, although its
    // value is the same 0 that an unreadable text gives.
    EXPECT_EQ(Soft().Compare(Date(0), Str("30/12/1899")), 0);
    // The SQL zero date counts as a readable moment of value 0, so it compares as equal and is not
    // refused.
    EXPECT_EQ(Soft().Compare(Date(0), Str("0000-00-00")), 0);
    // A text on the left beside a moment is read as a moment too.
    EXPECT_EQ(Soft().Compare(Str("31/12/2020"), Date(EncodeDate(2020, 12, 31))), 0);
    EXPECT_GT(Soft().Compare(Wide(u"31/12/2020"), Date(EncodeDate(2020, 12, 30))), 0);
    EXPECT_LT(Soft().Compare(Str("2020-12-30"), Date(EncodeDate(2020, 12, 31))), 0);
    // Month 13 does not exist, and a year in front with slashes fits neither accepted form.
    for (const char* text : {"nonsense", "31/13/2020", "2020/31/12"}) {
        SCOPED_TRACE(text);
        // Date(0) is the telling operand: if the unreadable text were quietly read as 0, the two
        // would come out equal. The refusal must hold with the text on either side.
        EXPECT_THROW(Soft().Compare(Date(0), Str(text)), EConvertError);
        EXPECT_THROW(Soft().Compare(Date(EncodeDate(2020, 12, 31)), Wide(Utf8ToUtf16(text))), EConvertError);
        EXPECT_THROW(Soft().Compare(Str(text), Date(0)), EConvertError);
    }
}

// One comparison and the sign it must give. Name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct CompareCase {
    const char* Name;
    TDsVariant Left;
    TDsVariant Right;
    int Expected;  // sign
};

class DsVariantCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(DsVariantCompare, OnTheLenientManager) {
    const auto& c = GetParam();
    const int result = Soft().Compare(c.Left, c.Right);
    // Reduces the result to -1, 0 or 1, since only the sign of Compare matters here: 7 becomes 1 -
    // 0 = 1 and -7 becomes 0 - 1 = -1.
    EXPECT_EQ((result > 0) - (result < 0), c.Expected);
}

// The left kind mostly decides how the right is read: "10" beside 9 compares as text and is below
// "9", while 10 beside "9" compares as numbers and is above. Null is not symmetric: on the left it
// is below 0, but on the right it is read as the left kind's zero value, so 0 against null is
// equal. Floats 0.000008 apart are equal, floats 0.0001 apart are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DsVariantCompare,
    ::testing::Values(
        CompareCase{"FloatsWithinTolerance", Float(1.000001L), Float(1.000009L), 0},
        CompareCase{"FloatsBeyondTolerance", Float(1.0L), Float(1.0001L), -1},
        // A float beside an integer is not cut to an integer.
        CompareCase{"IntegerBelowAFloatAboveIt", Int(2), Float(2.4L), -1},
        CompareCase{"IntegerAboveAFloatBelowIt", Int(-2), Float(-2.4L), 1},
        CompareCase{"IntegerEqualToItsFloat", Int(2), Float(2.0L), 0},
        // Beyond about 10^11 a number of more digits than a double keeps is
        // the double it rounds to; the next double is not.
        CompareCase{"FloatEqualToTheIntegerItRoundsFrom", Float(123456789012345680.0L), Int(123456789012345678LL), 0},
        CompareCase{"IntegerEqualToTheFloatItRoundsTo", Int(123456789012345678LL), Float(123456789012345680.0L), 0},
        CompareCase{"IntegerBelowTheNextDouble", Int(123456789012345678LL), Float(123456789012345696.0L), -1},
        CompareCase{"LongFloatEqualToTheDoubleItRoundsTo", Float(1.7976931348623157e308L), Float(1.7976931348623157081e308L), 0},
        CompareCase{"DoubleAboveTheDoubleBelowIt", Float(1.7976931348623157e308), Float(1.7976931348623155e308), 1},
        // Not a number equals itself and follows every number; infinities
        // equal themselves.
        CompareCase{"NotANumberAboveANumber", Float(NAN), Float(5), 1},
        CompareCase{"NumberBelowNotANumber", Float(5), Float(NAN), -1},
        CompareCase{"NotANumberAboveInfinity", Float(NAN), Float(INFINITY), 1},
        CompareCase{"NotANumberEqualToItself", Float(NAN), Float(NAN), 0},
        CompareCase{"IntegerBelowNotANumber", Int(5), Float(NAN), -1},
        CompareCase{"InfinityEqualToItself", Float(INFINITY), Float(INFINITY), 0},
        CompareCase{"InfinityAboveTheLargestDouble", Float(INFINITY), Float(1.7976931348623157e308), 1},
        CompareCase{"BigIntegers", Int(4294967296LL), Int(0), 1},
        CompareCase{"IntegerBelowBig", Int(0), Int(3000000000LL), -1},
        CompareCase{"NullAgainstNull", Null(), Null(), 0},
        CompareCase{"NullAgainstZero", Null(), Int(0), -1},
        CompareCase{"NullRightIsZero", Int(0), Null(), 0},
        CompareCase{"NullRightIsFalse", Bool(false), Null(), 0},
        CompareCase{"NullRightIsEmpty", Str(""), Null(), 0},
        CompareCase{"FalseBelowTrue", Bool(false), Bool(true), -1},
        CompareCase{"TextByLeftKind", Str("10"), Int(9), -1},
        CompareCase{"IntegerByLeftKind", Int(10), Str("9"), 1},
        CompareCase{"WideAsText", Wide(u"b"), Str("a"), 1},
        CompareCase{"Dates", Date(2), Date(1), 1},
        CompareCase{"InterfacesAlwaysEqual", Intf(nullptr), Intf(nullptr), 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DsVariantCompareStrict, RaisesWhenTheRightCannotBeRead) {
    // The right side must be read as the left's kind, and the strict manager cannot read a text as
    // an integer, so Compare raises instead of giving an order.
    EXPECT_EQ(VariantError([] { Strict().Compare(Int(1), Str("1")); }), STypesMismatch);
    // A boolean does widen to an integer, so true is read as 1 and the two are equal.
    EXPECT_TRUE(Strict().OpEqual(Int(1), Bool(true)).BooleanValue);
}

TEST(DsVariantOperators, Arithmetic) {
    // With text on the left, adding means joining, and the right is turned into text of the left's
    // width: u"ab" and 1 give u"ab1".
    EXPECT_EQ(Soft().OpAdd(Str("ab"), Str("cd")).StringValue, "abcd");
    EXPECT_EQ(Soft().OpAdd(Wide(u"ab"), Int(1)).UnicodeValue, u"ab1");
    // The same operator with the integer on the left reads "3" as a number, so the order of the
    // operands decides between 8 and a joined text.
    const TDsVariant sum = Soft().OpAdd(Int(5), Str("3"));
    EXPECT_EQ(sum.Kind, vtInteger);
    EXPECT_EQ(sum.IntegerValue, 8);
    EXPECT_EQ(VariantError([] { Strict().OpAdd(Int(5), Str("3")); }), STypesMismatch);
    // A different refusal from a type mismatch: both operands can be read, but booleans have no
    // addition.
    EXPECT_EQ(VariantError([] { Soft().OpAdd(Bool(true), Bool(true)); }), SUnsupportedOperation);
    EXPECT_EQ(Soft().OpAdd(Date(1.5), Date(2)).DateTimeValue, 3.5);
    // A null on the left makes the sum null, here even beside a pointer.
    EXPECT_EQ(Soft().OpAdd(Null(), Ptr(nullptr)).Kind, vtNull);

    EXPECT_EQ(Soft().OpSub(Int(5), Int(7)).IntegerValue, -2);
    EXPECT_EQ(Soft().OpMul(Float(1.5L), Int(2)).FloatValue, 3.0L);
    // Integer division cuts toward zero, -7 / 2 = -3, and the remainder takes the sign of the
    // left: -7 = 3 * -2 - 1. The two must stay consistent with each other.
    EXPECT_EQ(Soft().OpDiv(Int(-7), Int(2)).IntegerValue, -3);
    EXPECT_EQ(Soft().OpDiv(Float(1), Int(4)).FloatValue, 0.25L);
    EXPECT_EQ(Soft().OpMod(Int(-7), Int(3)).IntegerValue, -1);
    // A power is a float even of two integers, unlike the other operators on integers here.
    const TDsVariant power = Soft().OpPow(Int(2), Int(10));
    EXPECT_EQ(power.Kind, vtFloat);
    EXPECT_EQ(power.FloatValue, 1024.0L);
    EXPECT_EQ(Soft().OpNegative(Float(2)).FloatValue, -2.0L);

    // Division by zero raises by the kind of the division: EDivByZero for integers, EZeroDivide
    // for floats. The text "0" is read as an integer first, as the left is one.
    EXPECT_THROW(Soft().OpDiv(Int(1), Int(0)), EDivByZero);
    EXPECT_THROW(Soft().OpMod(Int(1), Str("0")), EDivByZero);
    EXPECT_THROW(Soft().OpDiv(Float(1), Float(0)), EZeroDivide);

    // Each operand is of a kind for which the operator does not exist, so even the soft manager
    // refuses, with SUnsupportedOperation and not STypesMismatch.
    for (const auto& refused : std::vector<std::function<void()>>{
             [] { Soft().OpSub(Str("a"), Str("b")); },
             [] { Soft().OpMod(Float(1), Float(1)); },
             [] { Soft().OpAnd(Float(1), Float(1)); },
             [] { Soft().OpNegative(Bool(true)); },
             [] { Soft().OpNot(Str("x")); },
             [] { Soft().OpMul(Date(1), Date(1)); }})
        EXPECT_EQ(VariantError(refused), SUnsupportedOperation);
}

// An integer result no 64-bit integer holds raises the integer overflow
// error, where a wrapped number was given (the largest integer plus one as
// the smallest); results at the very edges are given whole.
TEST(DsVariantOperators, IntegerArithmeticBeyond64BitsRaises) {
    using Op = TDsVariant (IDsVariantManager::*)(const TDsVariant&, const TDsVariant&) const;
    // Each true result falls outside the 64-bit range, some by just one: 0 - INT64_MIN and
    // INT64_MIN / -1 are both 2^63, where the largest integer is 2^63 - 1. 3000000000 * 4000000000
    // is 1.2e19, against a limit of about 9.2e18.
    const struct {
        Op Operation;
        int64_t Left, Right;
    } overflows[] = {
        {&IDsVariantManager::OpAdd, INT64_MAX, 1},        {&IDsVariantManager::OpAdd, INT64_MIN, -1},
        {&IDsVariantManager::OpSub, INT64_MIN, 1},        {&IDsVariantManager::OpSub, 0, INT64_MIN},
        {&IDsVariantManager::OpMul, INT64_MAX, 2},        {&IDsVariantManager::OpMul, INT64_MIN, -1},
        {&IDsVariantManager::OpMul, 3000000000, 4000000000}, {&IDsVariantManager::OpDiv, INT64_MIN, -1},
    };
    for (const auto& c : overflows) {
        SCOPED_TRACE(std::to_string(c.Left) + " op " + std::to_string(c.Right));
        // The parentheses around the member pointer expression are required, because a call binds
        // tighter than the .* operator.
        EXPECT_THROW((Soft().*c.Operation)(Int(c.Left), Int(c.Right)), EIntOverflow);
    }
    // The negative range reaches one further than the positive, so the smallest integer has no
    // positive counterpart.
    EXPECT_THROW(Soft().OpNegative(Int(INT64_MIN)), EIntOverflow);
    // The text is read as the integer 1 first, and the sum is then checked like any other.
    EXPECT_THROW(Soft().OpAdd(Int(INT64_MAX), Str("1")), EIntOverflow);

    // Results on or beside the limits, which an overflow check that is too strict would refuse.
    // INT64_MIN % -1 is plainly 0, yet the bare C++ expression is undefined because its quotient
    // overflows, so it cannot be left to the built-in operator.
    const struct {
        Op Operation;
        int64_t Left, Right, Result;
    } edges[] = {
        {&IDsVariantManager::OpAdd, INT64_MAX - 1, 1, INT64_MAX}, {&IDsVariantManager::OpAdd, INT64_MIN, INT64_MAX, -1},
        {&IDsVariantManager::OpSub, INT64_MIN + 1, 1, INT64_MIN}, {&IDsVariantManager::OpSub, -1, INT64_MAX, INT64_MIN},
        {&IDsVariantManager::OpMul, INT64_MIN / 2, 2, INT64_MIN}, {&IDsVariantManager::OpMul, INT64_MAX, -1, -INT64_MAX},
        {&IDsVariantManager::OpDiv, INT64_MIN, 1, INT64_MIN},     {&IDsVariantManager::OpDiv, INT64_MAX, -1, -INT64_MAX},
        {&IDsVariantManager::OpMod, INT64_MIN, -1, 0},
    };
    for (const auto& c : edges) {
        SCOPED_TRACE(std::to_string(c.Left) + " op " + std::to_string(c.Right));
        const TDsVariant result = (Soft().*c.Operation)(Int(c.Left), Int(c.Right));
        EXPECT_EQ(result.Kind, vtInteger);
        EXPECT_EQ(result.IntegerValue, c.Result);
    }
    // The lowest integer that can be negated: its counterpart is exactly INT64_MAX.
    EXPECT_EQ(Soft().OpNegative(Int(INT64_MIN + 1)).IntegerValue, INT64_MAX);
}

// An integer beside a float or a decimal computes with the fraction, as the
// two are compared: the fraction was cut away (3 * 0.5 gave 0, 1 + 2.5 gave
// 3, 10 / 0.5 a division by zero, 4 ^ 0.5 gave 1, 10 % 3.5 gave 1).
TEST(DsVariantOperators, AnIntegerBesideAFractionKeepsTheFraction) {
    using Op = TDsVariant (IDsVariantManager::*)(const TDsVariant&, const TDsVariant&) const;
    // The operands and results are short binary fractions, so the exact comparison below is fair.
    // 7 / 2.0 gives 3.5 where the integers 7 / 2 give 3.
    const struct {
        Op Operation;
        int64_t Left;
        long double Right;
        long double Result;
    } floats[] = {
        {&IDsVariantManager::OpAdd, 1, 2.5L, 3.5L},   {&IDsVariantManager::OpSub, 1, 0.25L, 0.75L},
        {&IDsVariantManager::OpMul, 3, 0.5L, 1.5L},   {&IDsVariantManager::OpDiv, 10, 0.5L, 20.0L},
        {&IDsVariantManager::OpDiv, 7, 2.0L, 3.5L},   {&IDsVariantManager::OpPow, 4, 0.5L, 2.0L},
        {&IDsVariantManager::OpAdd, -1, -0.5L, -1.5L},
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(std::to_string(c.Left) + " op " + std::to_string(static_cast<double>(c.Right)));
        // Both managers must agree, since an integer beside a float needs no reading of text.
        for (const IDsVariantManager* manager : {&Soft(), &Strict()}) {
            const TDsVariant result = (manager->*c.Operation)(Int(c.Left), Float(c.Right));
            ASSERT_EQ(result.Kind, vtFloat);
            EXPECT_EQ(result.FloatValue, c.Result);
        }
    }
    // The right side makes this a float division, so the error is the float one although the left
    // is an integer.
    EXPECT_THROW(Soft().OpDiv(Int(1), Float(0)), EZeroDivide);
    // A remainder by a fraction is refused, as one of a float is.
    EXPECT_EQ(VariantError([] { Soft().OpMod(Int(10), Float(3.5L)); }), SUnsupportedOperation);
    // Cut to an integer, 0.5 would be 0 and raise a division by zero; the refusal has to come
    // first.
    EXPECT_EQ(VariantError([] { Soft().OpMod(Int(10), Float(0.5L)); }), SUnsupportedOperation);
    EXPECT_EQ(Soft().OpMod(Int(10), Int(4)).IntegerValue, 2);
    // Beside a decimal of more digits than a double keeps: exact.
    TDsVariant wide;
    // The number has 19 digits, where a double keeps 15 to 17, so a detour through floats would
    // show up in the last places.
    wide.Kind = vtDecimal;
    ASSERT_TRUE(TryTextToDecimal("12345678901234567.89", wide.DecimalValue));
    const TDsVariant sum = Soft().OpAdd(Int(1), wide);
    ASSERT_EQ(sum.Kind, vtDecimal);
    EXPECT_EQ(DecimalToText(sum.DecimalValue), "12345678901234568.89");
    EXPECT_EQ(DecimalToText(Soft().OpMul(Int(-2), wide).DecimalValue), "-24691357802469135.78");
    // Integers and texts as before.
    EXPECT_EQ(Soft().OpDiv(Int(7), Int(2)).IntegerValue, 3);
    EXPECT_EQ(Soft().OpAdd(Int(5), Str("3")).IntegerValue, 8);
}

// A decimal of more digits than a double keeps adds, subtracts and
// multiplies exactly where the result fits the decimal kind, where the
// float result was off by cents; a result too wide goes by floats.
TEST(DsVariantOperators, WideDecimalsAddSubtractAndMultiplyExactly) {
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. A text that fails to parse is reported, and the test goes on.
    const auto decimal = [](const char* Text) {
        TDsVariant result;
        result.Kind = vtDecimal;
        EXPECT_TRUE(TryTextToDecimal(Text, result.DecimalValue)) << Text;
        return result;
    };
    using Op = TDsVariant (IDsVariantManager::*)(const TDsVariant&, const TDsVariant&) const;
    // The expected texts carry no trailing zeros: .89 + 0.01 ends in .9, and -12345678901234567.89
    // - 0.11 ends in no fraction at all. The float 0.01 must count as the decimal 0.01, not as its
    // slightly different binary value, and a null on the right adds nothing.
    const struct {
        TDsVariant Left;
        Op Operation;
        TDsVariant Right;
        const char* Exact;
    } cases[] = {
        {decimal("12345678901234567.89"), &IDsVariantManager::OpAdd, Float(0.01L), "12345678901234567.9"},
        {decimal("12345678901234567.89"), &IDsVariantManager::OpAdd, Int(1), "12345678901234568.89"},
        {decimal("12345678901234567.89"), &IDsVariantManager::OpAdd, Null(), "12345678901234567.89"},
        {decimal("-12345678901234567.89"), &IDsVariantManager::OpSub, decimal("0.11"), "-12345678901234568"},
        {decimal("12345678901234567.89"), &IDsVariantManager::OpMul, Int(-2), "-24691357802469135.78"},
        {decimal("99999999999999999999999999999999999.98"), &IDsVariantManager::OpAdd, Float(0.01L),
         "99999999999999999999999999999999999.99"},
        {decimal("1234567890123456789.5"), &IDsVariantManager::OpMul, decimal("1234567890.25"),
         "1524157875480109860650053352.375"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Exact);
        const TDsVariant result = (Soft().*c.Operation)(c.Left, c.Right);
        ASSERT_EQ(result.Kind, vtDecimal);
        EXPECT_EQ(DecimalToText(result.DecimalValue), c.Exact);
    }
    // A difference a double keeps is the float nearest to it.
    const TDsVariant cent = Soft().OpSub(decimal("12345678901234567.89"), decimal("12345678901234567.88"));
    ASSERT_EQ(cent.Kind, vtFloat);
    EXPECT_EQ(cent.FloatValue, 0.01L);
    // Beyond 38 digits: floats, as before.
    const TDsVariant wide = Soft().OpMul(decimal("1234567890123456789.5"), decimal("1234567890123456789.5"));
    EXPECT_EQ(wide.Kind, vtFloat);
    // A text on the right takes the sum to floats even beside a wide decimal, while the strict
    // manager refuses to read the text at all.
    EXPECT_EQ(Soft().OpAdd(decimal("12345678901234567.89"), Str("1")).Kind, vtFloat);
    EXPECT_EQ(VariantError([&] { Strict().OpAdd(decimal("12345678901234567.89"), Str("1")); }), STypesMismatch);
}

// A decimal of more digits than a double keeps, beside a text that names a
// number, is compared with it by the digits (as a float the text equalled
// the decimal's neighbours); a manager that reads no text as a number still
// refuses it.
TEST(DsVariantOperators, AWideDecimalComparesWithANumbersTextByItsDigits) {
    TDsVariant decimal;
    decimal.Kind = vtDecimal;
    ASSERT_TRUE(TryTextToDecimal("12345678901234567.89", decimal.DecimalValue));
    TDsVariant wide;
    // A number too long for DecimalValue keeps its digits in StringValue and its nearest float in
    // FloatValue. Both are set here, so that the comparison has the digits to go by.
    wide.Kind = vtWideDecimal;
    wide.StringValue = "1234567890123456789012345678901234567890.5";
    wide.FloatValue = 1234567890123456789012345678901234567890.5L;
    // Left refers to the locals above, which outlive the table. Spaces around the text and a
    // trailing zero do not matter, and an exponent is worked out: 1.234567890123456788e16 is
    // 12345678901234567.88, which is 0.01 below the decimal.
    const struct {
        const TDsVariant& Left;
        const char* Text;
        int Order;
    } cases[] = {
        {decimal, "12345678901234567.89", 0},     {decimal, "12345678901234567.88", 1},
        {decimal, "12345678901234567.90", -1},    {decimal, " 12345678901234567.890 ", 0},
        {decimal, "1.234567890123456788e16", 1},  {wide, "1234567890123456789012345678901234567890.5", 0},
        {wide, "1234567890123456789012345678901234567890.4", 1},
        {wide, "1234567890123456789012345678901234567890.6", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Expects exactly -1, 0 or 1, not just the sign, so these comparisons must return those
        // very values.
        EXPECT_EQ(Soft().Compare(c.Left, Str(c.Text)), c.Order);
        EXPECT_EQ(Soft().Compare(c.Left, Wide(Utf8ToUtf16(c.Text))), c.Order);
    }
    EXPECT_EQ(VariantError([&] { Strict().Compare(decimal, Str("12345678901234567.89")); }), STypesMismatch);
}

// Before 1899-12-30 a date-time keeps its time of day counting forward
// from the day's midnight: sums and comparisons go by the moments, across
// that day and between the calendar's first and last days.
TEST(DsVariantOperators, MomentsBeforeTheOriginAddAndCompareInTimeOrder) {
    // The whole part is the day and the fraction counts forward from its midnight, even when
    // negative. So 18:00 is -1.75, a smaller number than the -1.25 of 06:00, although it is later.
    const TDateTime morning = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);   // -1.25
    const TDateTime evening = EncodeDateTime(1899, 12, 29, 18, 0, 0, 0);  // -1.75
    // Plain addition fails across the origin: -1.25 + 2 is 0.75, which is 1899-12-30 18:00, while
    // the right answer is 1.25, 1899-12-31 06:00. The long rows span the calendar, from 0001-01-01
    // to 9999-12-31 in 3652058 days.
    const struct {
        TDateTime Moment;
        int64_t Days;
        TDateTime Sum;
    } sums[] = {
        {morning, 1, EncodeDateTime(1899, 12, 30, 6, 0, 0, 0)},
        {morning, 2, EncodeDateTime(1899, 12, 31, 6, 0, 0, 0)},
        {EncodeDateTime(1899, 12, 31, 18, 0, 0, 0), -2, evening},
        {EncodeDateTime(1, 1, 1, 6, 0, 0, 0), 3652058, EncodeDateTime(9999, 12, 31, 6, 0, 0, 0)},
        {EncodeDateTime(9999, 12, 31, 18, 0, 0, 0), -3652058, EncodeDateTime(1, 1, 1, 18, 0, 0, 0)},
        {EncodeDateTime(1799, 12, 31, 18, 0, 0, 0), -36523, EncodeDateTime(1700, 1, 1, 18, 0, 0, 0)},
    };
    for (const auto& c : sums) {
        const TDsVariant sum = Soft().OpAdd(Date(c.Moment), Int(c.Days));
        EXPECT_EQ(sum.Kind, vtDateTime);
        EXPECT_EQ(Soft().Compare(sum, Date(c.Sum)), 0)
            << DateTimeToStr(c.Moment) << " + " << c.Days << " gave " << sum.DateTimeValue;
    }
    // In the first three rows the later moment is the smaller number, so comparing the raw values
    // would turn the order round. The last row steps over the origin, from just before midnight to
    // day zero.
    const struct {
        TDateTime Earlier;
        TDateTime Later;
    } orders[] = {
        {morning, evening},
        {EncodeDate(1799, 12, 31), EncodeDateTime(1799, 12, 31, 10, 0, 0, 0)},
        {EncodeDateTime(1, 1, 1, 0, 0, 0, 1), EncodeDateTime(1, 1, 1, 23, 59, 59, 999)},
        {EncodeDateTime(1899, 12, 29, 23, 59, 59, 999), 0},
    };
    for (const auto& c : orders) {
        EXPECT_LT(Soft().Compare(Date(c.Earlier), Date(c.Later)), 0) << c.Earlier << " " << c.Later;
        // The same pair swapped, on the strict manager: the order of two date-times does not
        // depend on how leniently other kinds are read.
        EXPECT_GT(Strict().Compare(Date(c.Later), Date(c.Earlier)), 0) << c.Earlier << " " << c.Later;
        EXPECT_TRUE(Soft().OpLess(Date(c.Earlier), Date(c.Later)).BooleanValue);
    }
}

TEST(DsVariantOperators, LogicShortCircuits) {
    // The right value cannot be converted to boolean, yet it is never read.
    EXPECT_FALSE(Strict().OpAnd(Bool(false), Ptr(nullptr)).BooleanValue);
    EXPECT_TRUE(Strict().OpOr(Bool(true), Ptr(nullptr)).BooleanValue);
    // Here true on the left decides nothing, so the right is read and refused. This shows that the
    // two calls above succeeded only because they left it alone.
    EXPECT_EQ(VariantError([] { Strict().OpAnd(Bool(true), Ptr(nullptr)); }), STypesMismatch);

    // Exclusive or needs both sides, and the soft manager reads "no" as false.
    EXPECT_TRUE(Soft().OpXor(Bool(true), Str("no")).BooleanValue);
    EXPECT_FALSE(Soft().OpNot(Bool(true)).BooleanValue);
    // Integers are combined bit by bit, not as truth values: 1100 and 1010 give 1000, which is 8,
    // and exclusive or gives 0110, which is 6. Inverting 0 sets every bit, which is -1.
    EXPECT_EQ(Soft().OpAnd(Int(12), Int(10)).IntegerValue, 8);
    EXPECT_EQ(Soft().OpOr(Int(12), Int(3)).IntegerValue, 15);
    EXPECT_EQ(Soft().OpXor(Int(12), Int(10)).IntegerValue, 6);
    EXPECT_EQ(Soft().OpNot(Int(0)).IntegerValue, -1);
}

TEST(DsVariantOperators, Comparisons) {
    // The float tolerance also holds when the right side comes from text.
    EXPECT_TRUE(Soft().OpEqual(Float(1.000001L), Str("1.000009")).BooleanValue);
    EXPECT_TRUE(Soft().OpNotEqual(Int(1), Int(2)).BooleanValue);
    EXPECT_TRUE(Soft().OpMore(Int(2), Int(1)).BooleanValue);
    EXPECT_TRUE(Soft().OpLess(Null(), Int(1)).BooleanValue);
    EXPECT_TRUE(Soft().OpMoreEqual(Str("b"), Str("b")).BooleanValue);
    EXPECT_FALSE(Soft().OpLessEqual(Int(3), Int(2)).BooleanValue);
    // Comparing two nulls gives a boolean, not a null as SQL would.
    EXPECT_EQ(Soft().OpEqual(Null(), Null()).Kind, vtBoolean);
}

TEST(DsVariantManager, AssignCloneAndSetters) {
    TDsVariant value;
    Soft().SetAsString(value, "x");
    EXPECT_EQ(value.Kind, vtString);
    // The clone is independent: clearing it below must leave the original as it was.
    TDsVariant copy = Soft().Clone(value);
    EXPECT_EQ(copy.StringValue, "x");
    Soft().SetNull(copy);
    EXPECT_TRUE(Soft().IsNull(copy));
    EXPECT_FALSE(Soft().IsNull(value));
    EXPECT_EQ(NullZVariant().Kind, vtNull);
    // The default manager is the strict one, shared by every caller; the
    // soft one is another object.
    const IDsVariantManagerPtr& strict = DefaultVariantManager();
    ASSERT_TRUE(strict);
    // The cast gives null only if the default manager is neither the soft class nor derived from
    // it, so the lenient conversions cannot slip in as the default.
    EXPECT_EQ(dynamic_cast<const TDsSoftVariantManager*>(strict.get()), nullptr);
    EXPECT_NE(strict.get(), SoftVariantManager().get());
    // Compares the addresses of the returned references: each call must give the same stored
    // pointer, not a fresh copy, which is why a reference to it can be kept.
    EXPECT_EQ(&DefaultVariantManager(), &strict);
}

TEST(DsAnyValue, BoxesAndComparesByValue) {
    auto text = std::make_shared<TDsAnyValue>(std::string("1"));
    auto number = std::make_shared<TDsAnyValue>(Int(1));
    // A text and a number are equal when their values match, and the answer must be the same from
    // either side.
    EXPECT_TRUE(text->Equals(number));
    EXPECT_TRUE(number->Equals(text));
    // A missing object is an ordinary answer of false, not an error.
    EXPECT_FALSE(text->Equals(nullptr));
    EXPECT_FALSE(text->Equals(std::make_shared<TDsAnyValue>(std::string("2"))));
    // Kinds that cannot be compared are simply not equal.
    EXPECT_FALSE(std::make_shared<TDsAnyValue>(Ptr(nullptr))
                     ->Equals(std::make_shared<TDsAnyValue>(std::string("x"))));

    EXPECT_EQ(text->GetValue().Kind, vtString);
    // The box reads its value leniently: the text "1" serves as an integer and as a boolean.
    EXPECT_EQ(text->GetInteger(), 1);
    EXPECT_TRUE(text->GetBoolean());
    EXPECT_EQ(number->ToString(), "1");
    EXPECT_EQ(number->GetUnicodeString(), u"1");
    EXPECT_FALSE(number->IsNull());

    auto clone = std::dynamic_pointer_cast<IDsAnyValue>(number->Clone());
    ASSERT_TRUE(clone);
    // Both pointers are brought to the same interface type first, since one object can have
    // different addresses for its different bases.
    EXPECT_NE(clone.get(), static_cast<IDsAnyValue*>(number.get()));
    EXPECT_EQ(clone->GetInteger(), 1);
}

TEST(DsVariantOle, ToOleVariant) {
    // The integer form stops one short of the 32-bit limits: 2147483646 and its negative still
    // pass as varInteger, while 2147483647 and its negative already travel as text.
    EXPECT_EQ(DsVariantToOleVariant(Int(2147483646)).VarType(), varInteger);
    EXPECT_EQ(DsVariantToOleVariant(Int(-2147483646)).VarType(), varInteger);
    const Variant big = DsVariantToOleVariant(Int(2147483647));
    EXPECT_EQ(big.VarType(), varString);
    EXPECT_EQ(big.RawString(), "2147483647");
    EXPECT_EQ(DsVariantToOleVariant(Int(-2147483647)).RawString(), "-2147483647");

    EXPECT_EQ(DsVariantToOleVariant(Bool(true)).VarType(), varBoolean);
    EXPECT_EQ(DsVariantToOleVariant(Float(1.5L)).VarType(), varDouble);
    EXPECT_EQ(DsVariantToOleVariant(Str("a")).VarType(), varString);
    EXPECT_EQ(DsVariantToOleVariant(Wide(u"a")).VarType(), varOleStr);
    EXPECT_EQ(DsVariantToOleVariant(Date(3)).VarType(), varDate);
    EXPECT_TRUE(DsVariantToOleVariant(Null()).IsNull());

    // The OLE array starts at 0 and keeps the order. A null stays a null element and is not
    // dropped, so positions still match.
    const Variant array = DsVariantArrayToOleVariant({Int(1), Str("b"), Null()});
    ASSERT_TRUE(array.IsArray());
    EXPECT_EQ(array.ArrayLowBound(), 0);
    EXPECT_EQ(array.ArrayHighBound(), 2);
    EXPECT_EQ(array.GetElement(1).RawString(), "b");
    EXPECT_TRUE(array.GetElement(2).IsNull());
}

TEST(DsVariantOle, FromOleVariant) {
    EXPECT_EQ(OleVariantToZVariant(Variant(int16_t(-3))).IntegerValue, -3);
    // The byte is unsigned: 200 must not come back as -56.
    EXPECT_EQ(OleVariantToZVariant(Variant(uint8_t(200))).IntegerValue, 200);
    EXPECT_EQ(OleVariantToZVariant(Variant(5000000000LL)).IntegerValue, 5000000000LL);
    EXPECT_EQ(OleVariantToZVariant(Variant(2.5)).FloatValue, 2.5L);
    // Currency has no kind of its own here and comes back as a float.
    EXPECT_EQ(OleVariantToZVariant(Variant::FromCurrency(1.25L)).Kind, vtFloat);
    EXPECT_EQ(OleVariantToZVariant(Variant::FromDate(7)).DateTimeValue, 7.0);
    EXPECT_EQ(OleVariantToZVariant(Variant(std::u16string(u"w"))).UnicodeValue, u"w");
    EXPECT_EQ(OleVariantToZVariant(Variant("s")).StringValue, "s");
    EXPECT_TRUE(OleVariantToZVariant(Variant(true)).BooleanValue);
    // Values with no single counterpart all become null, an array among them; its elements are
    // read by OleVariantToZVariantArray instead.
    for (const Variant& v : {Variant(), Variant::Null(), Variant::FromError(1),
                             VarArrayOf({Variant(1)})})
        EXPECT_EQ(OleVariantToZVariant(v).Kind, vtNull);

    auto object = std::make_shared<TDsAnyValue>(Int(9));
    // The round trip must return the very same object, not a copy, so the pointers themselves are
    // compared below.
    const TDsVariant back = OleVariantToZVariant(DsVariantToOleVariant(Intf(object)));
    ASSERT_EQ(back.Kind, vtInterface);
    EXPECT_EQ(back.InterfaceValue, IInterfacePtr(object));
}

// A byte array is one value of bytes (NULs and 0xFF kept) for one key, and
// the values of as many keys as it has bytes otherwise; in an array of
// values it is one of them.
TEST(DsVariantOle, AByteArrayIsOneValueOfBytesForOneKey) {
    // The length is given because a string built from the pointer alone would end at the leading
    // NUL.
    const std::string bytes("\0A\xFF\0", 4);
    const Variant array = Variant::FromBytes({0x00, 0x41, 0xFF, 0x00});
    TDsVariantDynArray values = OleVariantToKeyValues(array, 1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].Kind, vtString);
    EXPECT_EQ(values[0].StringValue, bytes);
    // No bytes for one key is still one value, an empty string, and not an empty list or a null.
    values = OleVariantToKeyValues(Variant::FromBytes({}), 1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].Kind, vtString);
    EXPECT_EQ(values[0].StringValue, "");
    // With as many keys as bytes, each byte becomes an integer of its own, unsigned, so 0xFF is
    // 255.
    values = OleVariantToKeyValues(array, 4);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[2].Kind, vtInteger);
    EXPECT_EQ(values[2].IntegerValue, 255);
    values = OleVariantToKeyValues(VarArrayOf({array, Variant(7)}), 2);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].StringValue, bytes);
    EXPECT_EQ(values[1].IntegerValue, 7);
    // The outer array holds the key values and is opened even for a single key, while the byte
    // array inside stays whole.
    values = OleVariantToKeyValues(VarArrayOf({array}), 1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].StringValue, bytes);
}

TEST(DsVariantOle, DecimalsKeepSignAndScale) {
    // The value is the whole number divided by ten to the Scale, with the sign kept apart: 1250 /
    // 100, negated, is -12.5.
    TDecimal d;
    d.Lo64 = 1250;
    d.Scale = 2;
    d.Negative = true;
    TDsVariant v = OleVariantToZVariant(Variant(d));
    EXPECT_EQ(v.Kind, vtFloat);
    EXPECT_EQ(v.FloatValue, -12.5L);

    // Scale and sign are still set from above, so this is -12.00. With nothing left after the
    // point it becomes an integer, not a float.
    d.Lo64 = 1200;
    v = OleVariantToZVariant(Variant(d));
    EXPECT_EQ(v.Kind, vtInteger);
    EXPECT_EQ(v.IntegerValue, -12);

    // Clears the scale and the sign, which would otherwise carry over into the next value.
    d = TDecimal();
    d.Lo64 = 42;
    v = OleVariantToZVariant(Variant(d));
    EXPECT_EQ(v.Kind, vtInteger);
    EXPECT_EQ(v.IntegerValue, 42);

    // More digits than a double keeps stay exact.
    d.Hi32 = 1;
    d.Lo64 = 0;
    v = OleVariantToZVariant(Variant(d));
    EXPECT_EQ(v.Kind, vtDecimal);
    EXPECT_EQ(DecimalToText(v.DecimalValue), "18446744073709551616");
    // All 96 bits set is 79228162514264337593543950335, and a scale of 28 leaves a single digit
    // before the point.
    d.Hi32 = 0xFFFFFFFF;
    d.Lo64 = ~0ULL;
    d.Scale = 28;
    d.Negative = true;
    v = OleVariantToZVariant(Variant(d));
    EXPECT_EQ(v.Kind, vtDecimal);
    EXPECT_EQ(DecimalToText(v.DecimalValue), "-7.9228162514264337593543950335");
}

// A double carrying a wide decimal's digits gives the digits, as a decimal
// or, of more digits than an exact decimal holds, as their text; a plain
// one gives the float.
TEST(DsVariantOle, AWideDecimalsDoubleGivesItsDigits) {
    // The double is positive and the digits negative, which shows that the digits, sign included,
    // are what counts.
    TDsVariant v = OleVariantToZVariant(Variant::FromWideDecimal(1e38, "-99999999999999999999999999999999999999"));
    EXPECT_EQ(v.Kind, vtDecimal);
    EXPECT_EQ(DecimalToText(v.DecimalValue), "-99999999999999999999999999999999999999");
    v = OleVariantToZVariant(Variant(1e38));
    EXPECT_EQ(v.Kind, vtFloat);
    // 40 digits are more than the exact kind holds, so the number comes back as a string and none
    // of its digits is lost.
    v = OleVariantToZVariant(Variant::FromWideDecimal(1e40, "9999999999999999999999999999999999999999"));
    EXPECT_EQ(v.Kind, vtString);
    EXPECT_EQ(v.StringValue, "9999999999999999999999999999999999999999");
}

TEST(DsVariantOle, ArraysOfValues) {
    const auto values = OleVariantToZVariantArray(VarArrayOf({Variant(1), Variant("x")}));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].IntegerValue, 1);
    EXPECT_EQ(values[1].StringValue, "x");
    // A value that is no array is treated as a list of one, so callers need not tell the two
    // apart.
    const auto single = OleVariantToZVariantArray(Variant(3));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].IntegerValue, 3);
}

}  // namespace
