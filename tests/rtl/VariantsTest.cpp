/*
 * Checks the variant type: which kind a value gets when built, how it converts to text, numbers,
 * dates and bytes, and when two values are equal. Most tests walk a table of values and expected
 * answers, while conversions that cannot be done must raise EVariantError. Later tests cover
 * decimals written as text, whose arithmetic reports failure through its return value instead, and
 * show how such texts become variants without losing digits. Null and unassigned are kept apart
 * throughout: null refuses number conversions, unassigned converts to zero. No test depends on
 * another.
 */
#include <gtest/gtest.h>

#include "rtl/DateUtils.h"
#include "rtl/Variants.h"

namespace {

TEST(Variant, TypesOfConstructedValues) {
    struct Case {
        Variant Value;
        TVarType Type;
    };
    // The C++ type of the argument picks the kind, so 1 and 1LL differ. The text literal matters
    // because a char pointer also converts to bool by the language's own rules, and would become a
    // boolean if no constructor took it first.
    const Case cases[] = {
        {Variant(), varEmpty},           {Variant::Null(), varNull},
        {Variant(true), varBoolean},     {Variant(1), varInteger},
        {Variant(int16_t(1)), varSmallint}, {Variant(int8_t(1)), varShortInt},
        {Variant(uint8_t(1)), varByte},  {Variant(uint16_t(1)), varWord},
        {Variant(uint32_t(1)), varLongWord}, {Variant(1LL), varInt64},
        {Variant(1.5f), varSingle},      {Variant(1.5), varDouble},
        {Variant("x"), varString},       {Variant(std::u16string(u"x")), varOleStr},
        {Variant::FromDate(1), varDate}, {Variant::FromCurrency(1), varCurrency},
        {Variant::FromError(5), varError},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Value.VarType(), c.Type);
    EXPECT_TRUE(Variant(1).IsOrdinal());
    EXPECT_TRUE(Variant(true).IsOrdinal());
    EXPECT_TRUE(Variant::FromDate(1).IsFloat());
    EXPECT_TRUE(Variant(1.5).IsNumeric());
    // Digits inside a text do not make it numeric, although converting it to a number would
    // succeed.
    EXPECT_FALSE(Variant("1").IsNumeric());
    EXPECT_TRUE(Variant(u"x").IsStringType());
}

TEST(Variant, ToString) {
    struct Case {
        Variant Value;
        const char* Text;
    };
    // Decimals list scale, sign, the high 32 bits and the low 64 bits: scale 2 with 12345 and the
    // sign set gives -123,45, and a high part of 1 alone gives 2 to the power 64. Trailing zeros
    // are dropped, so 1500 at scale 3 reads 1,5. Currency is rounded to four places.
    const Case cases[] = {
        {Variant(), ""},
        {Variant::Null(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(-42), "-42"},
        {Variant(0.1), "0,1"},
        {Variant(1.5f), "1,5"},
        {Variant::FromCurrency(12.34567), "12,3457"},
        {Variant::FromDate(EncodeDate(2024, 3, 5)), "05/03/2024"},
        {Variant(std::u16string(u"ação")), "ação"},
        {Variant(TDecimal{2, true, 0, 12345}), "-123,45"},
        {Variant(TDecimal{3, false, 0, 1500}), "1,5"},
        {Variant(TDecimal{0, false, 1, 0}), "18446744073709551616"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Value.ToString(), c.Text);
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    // Both nulls hold no text, but only the second function lets the caller say what stands in for
    // it.
    EXPECT_EQ(VarToStrDef(Variant::Null(), "n/d"), "n/d");
    EXPECT_EQ(VarToStrDef(Variant(3), "n/d"), "3");
}

TEST(Variant, NumberConversions) {
    EXPECT_EQ(Variant("42").ToInteger(), 42);
    EXPECT_EQ(Variant(" 7 ").ToInt64(), 7);
    EXPECT_EQ(Variant("2,5").ToDouble(), 2.5);
    EXPECT_EQ(Variant("2.5").ToDouble(), 2.5);   // SQL texts
    EXPECT_EQ(Variant(2.5).ToInteger(), 2);      // half to even
    EXPECT_EQ(Variant(3.5).ToInteger(), 4);
    // Conversion rounds to the nearest integer; cutting the fraction off would give -2.
    EXPECT_EQ(Variant(-2.7).ToInteger(), -3);
    // True counts as -1, not 1, and the equality test relies on the same value.
    EXPECT_EQ(Variant(true).ToInteger(), -1);
    EXPECT_EQ(Variant().ToInteger(), 0);
    // The value is above 2147483647, so reading its 32 bits as signed would make it negative.
    EXPECT_EQ(Variant(uint32_t(4000000000u)).ToInt64(), 4000000000LL);
    EXPECT_EQ(Variant::FromCurrency(1.23456).ToCurrency(), 1.2346L);
    EXPECT_DOUBLE_EQ(static_cast<double>(Variant(TDecimal{2, false, 0, 314}).ToExtended()), 3.14);
    EXPECT_TRUE(Variant("True").ToBoolean());
    EXPECT_TRUE(Variant(2).ToBoolean());
    EXPECT_FALSE(Variant(0.0).ToBoolean());
    EXPECT_EQ(Variant("05/03/2024").ToDateTime(), EncodeDate(2024, 3, 5));
    EXPECT_EQ(Variant("2024-03-05").ToDateTime(), EncodeDate(2024, 3, 5));
    // A number is read as a count of days, with 45356 falling on 5 March 2024.
    EXPECT_EQ(Variant(45356).ToDateTime(), EncodeDate(2024, 3, 5));
}

TEST(Variant, BadConversionsRaise) {
    EXPECT_THROW(Variant("abc").ToInteger(), EVariantError);
    EXPECT_THROW(Variant::Null().ToInteger(), EVariantError);
    EXPECT_THROW(Variant::Null().ToDouble(), EVariantError);
    EXPECT_THROW(Variant::Null().ToBoolean(), EVariantError);
    // Five thousand million does not fit in 32 bits; the conversion raises instead of keeping the
    // low bits. The double 1e300 meets the same rule for 64 bits.
    EXPECT_THROW(Variant(5000000000LL).ToInteger(), EVariantError);
    EXPECT_THROW(Variant(1e300).ToInt64(), EVariantError);
    EXPECT_THROW(Variant("talvez").ToBoolean(), EVariantError);
    EXPECT_THROW(Variant("ontem").ToDateTime(), EVariantError);
    EXPECT_THROW(Variant(1).ToInterface(), EVariantError);
    EXPECT_THROW(Variant(1).ToBytes(), EVariantError);
    try {
        Variant("abc").ToDouble();
    } catch (const EVariantError& e) {
        // The message names both the kind held and the kind asked for, so changing either name
        // changes what users read.
        EXPECT_EQ(e.Message(), "Não foi possível converter o variante do tipo (String) para o tipo (Double)");
    }
}

TEST(Variant, Arrays) {
    Variant a = VarArrayCreate(1, 3, varVariant);
    EXPECT_TRUE(a.IsArray());
    EXPECT_EQ(VarArrayLowBound(a, 1), 1);
    EXPECT_EQ(VarArrayHighBound(a, 1), 3);
    // Both bounds are inclusive: 1 to 3 makes three elements, and indexes 0 and 4 raise below.
    EXPECT_EQ(a.ArrayCount(), 3);
    EXPECT_EQ(VarArrayDimCount(a), 1);
    EXPECT_TRUE(a.GetElement(2).IsEmpty());
    a.PutElement(2, Variant("x"));
    EXPECT_EQ(a.GetElement(2).ToString(), "x");
    EXPECT_THROW(a.GetElement(0), EVariantError);
    EXPECT_THROW(a.PutElement(4, Variant(1)), EVariantError);
    EXPECT_THROW(Variant(1).GetElement(0), EVariantError);

    // Copies keep their own elements.
    Variant copy = a;
    copy.PutElement(1, Variant(9));
    // If the copy shared its elements with a, the 9 just written would show up here.
    EXPECT_TRUE(a.GetElement(1).IsEmpty());
    EXPECT_EQ(copy.GetElement(1).ToInteger(), 9);

    Variant of = VarArrayOf({Variant(1), Variant("b"), Variant::Null()});
    EXPECT_EQ(of.ArrayLowBound(), 0);
    // VarArrayOf counts from 0, so three values end at index 2.
    EXPECT_EQ(of.ArrayHighBound(), 2);
    EXPECT_TRUE(of.GetElement(2).IsNull());

    // Typed arrays convert what they receive.
    Variant ints = VarArrayCreate(0, 1, varInteger);
    // Elements of a typed array start as a value of that type, while those of a varVariant array
    // start unassigned.
    EXPECT_EQ(ints.GetElement(0).VarType(), varInteger);
    ints.PutElement(1, Variant("12"));
    EXPECT_EQ(ints.GetElement(1).VarType(), varInteger);
    EXPECT_THROW(ints.PutElement(0, Variant("x")), EVariantError);
}

TEST(Variant, Bytes) {
    std::vector<uint8_t> bytes = {0, 1, 255};
    Variant v = Variant::FromBytes(bytes);
    // The kind of an array is the array flag combined with the kind of its elements, so comparing
    // with varByte alone would fail.
    EXPECT_EQ(v.VarType(), varArray | varByte);
    EXPECT_EQ(v.ToBytes(), bytes);
    Variant b = VarArrayCreate(0, 1, varByte);
    b.PutElement(0, Variant(300 - 100));
    // The second element was never set and reads as 0.
    EXPECT_EQ(b.ToBytes(), (std::vector<uint8_t>{200, 0}));
    // 256 is one past the largest byte; it raises rather than wrapping round to 0.
    EXPECT_THROW(b.PutElement(1, Variant(256)), EVariantError);
}

TEST(Variant, Equality) {
    EXPECT_EQ(Variant(1), Variant(1.0));
    EXPECT_EQ(Variant(int16_t(5)), Variant(5LL));
    EXPECT_EQ(Variant("a"), Variant(std::u16string(u"a")));
    EXPECT_NE(Variant("a"), Variant("A"));
    EXPECT_EQ(Variant("10"), Variant(10));
    const Variant null = Variant::Null();
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null, Variant::Null());
    EXPECT_FALSE(null != Variant::Null());
    // Null equals only null here. It differs from unassigned and from 0, whereas unassigned equals
    // both 0 and the empty text below.
    EXPECT_NE(Variant::Null(), Variant());
    EXPECT_NE(Variant::Null(), Variant(0));
    const Variant unassigned;
    const Variant copy = unassigned;   // a copy stays unassigned and equal
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy, unassigned);
    EXPECT_EQ(Variant(), Variant(0));
    EXPECT_EQ(Variant(), Variant(""));
    EXPECT_EQ(Variant(true), Variant(-1));
    EXPECT_EQ(VarArrayOf({Variant(1), Variant("x")}), VarArrayOf({Variant(1), Variant("x")}));
    EXPECT_NE(VarArrayOf({Variant(1)}), VarArrayOf({Variant(2)}));
    auto p = std::make_shared<int>(1);
    const Variant boxed = Variant::FromInterface(p);
    const Variant again = Variant::FromInterface(std::shared_ptr<int>(p));   // another owner, one object
    EXPECT_EQ(boxed, again);
    // Interfaces are equal when they point to the same object. These two hold the same number in
    // separate objects, so they differ, while a second owner of one object is equal.
    EXPECT_NE(Variant::FromInterface(p), Variant::FromInterface(std::make_shared<int>(1)));
}

// Integers, decimals and the digits a wide decimal's double carries compare
// by every digit: neighbours beyond an extended float's 64 bits differ.
TEST(Variant, WideNumbersCompareByTheirDigits) {
    // Builds a decimal from its 96-bit whole number, split into high and low parts, and a scale:
    // low part 150 with scale 2 is 1.50.
    const auto decimal = [](uint32_t hi, uint64_t lo, uint8_t scale, bool negative = false) {
        TDecimal d;
        d.Hi32 = hi;
        d.Lo64 = lo;
        d.Scale = scale;
        d.Negative = negative;
        return Variant(d);
    };
    const double wide = 1e38;
    struct Case {
        Variant Left, Right;
        bool Equal;
    };
    // The first pair is the largest 96-bit number and the one below it, which rounding to a double
    // would merge. The wide pairs all carry the double 1e38, so only their digits can part them.
    // Scale, outer zeros and the sign of zero must not matter: 150 at scale 2 equals 15 at scale
    // 1. Beside a plain double there are no digits to compare, and the doubles decide.
    const Case cases[] = {
        {decimal(0xFFFFFFFF, ~0ULL, 0), decimal(0xFFFFFFFF, ~0ULL - 1, 0), false},
        {decimal(0xFFFFFFFF, ~0ULL, 0), decimal(0xFFFFFFFF, ~0ULL, 0), true},
        {decimal(0, 150, 2), decimal(0, 15, 1), true},
        {decimal(0, 9223372036854775807ULL, 0), Variant(9223372036854775807LL), true},
        {decimal(0, 9223372036854775807ULL, 0), Variant(9223372036854775806LL), false},
        {decimal(0, 5, 0, true), Variant(-5), true},
        {decimal(0, 0, 3, true), Variant(0), true},
        {Variant::FromWideDecimal(wide, "99999999999999999999999999999999999999"),
         Variant::FromWideDecimal(wide, "99999999999999999999999999999999999998"), false},
        {Variant::FromWideDecimal(wide, "99999999999999999999999999999999999999.10"),
         Variant::FromWideDecimal(wide, "099999999999999999999999999999999999999.1"), true},
        {Variant::FromWideDecimal(1.5, "1.50"), decimal(0, 15, 1), true},
        // Beside a plain double, as doubles.
        {Variant::FromWideDecimal(wide, "99999999999999999999999999999999999999"), Variant(wide), true},
        {decimal(0, 15, 1), Variant(1.5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Left.ToString() + " " + c.Right.ToString());
        // Each pair is tried both ways round, since the two sides may be of different kinds and
        // equality must not depend on which comes first.
        EXPECT_EQ(c.Left == c.Right, c.Equal);
        EXPECT_EQ(c.Right == c.Left, c.Equal);
    }
    // A wide decimal's double is a double in every other respect.
    const Variant carried = Variant::FromWideDecimal(wide, "-0099999999999999999999999999999999999999.000");
    EXPECT_EQ(carried.VarType(), varDouble);
    // The double is returned as it was given, positive here although the digits are negative; the
    // two are not derived from each other.
    EXPECT_EQ(carried.ToDouble(), wide);
    // Digits are stored in one form, without outer zeros or an empty fraction, so equal numbers
    // have equal texts.
    EXPECT_EQ(carried.WideDecimalDigits(), "-99999999999999999999999999999999999999");
    EXPECT_EQ(Variant(wide).WideDecimalDigits(), "");
    // A text with an exponent is not a plain decimal, so no digits are kept from it.
    EXPECT_EQ(Variant::FromWideDecimal(wide, "1e38").WideDecimalDigits(), "");
    EXPECT_EQ(Variant::FromWideDecimal(0, "-0.000").WideDecimalDigits(), "0");
}

// Plain decimals add, subtract, multiply and divide with every digit:
// carries and borrows across the point, signs, zero without a sign, and
// the widest values a server keeps.
TEST(Variant, PlainDecimalsComputeWithEveryDigit) {
    // Has 35 digits before the point and 30 after it. Adding one in the last place carries through
    // all of them and leaves a 1 followed by 35 zeros.
    const std::string wide = "99999999999999999999999999999999999.999999999999999999999999999999";
    struct Case {
        char Op;
        std::string A, B, Result;   // "" where there is no exact answer
    };
    const Case cases[] = {
        {'+', "0.1", "0.2", "0.3"},
        {'+', "9223372036854775807", "1", "9223372036854775808"},
        {'+', "-9223372036854775808", "-1", "-9223372036854775809"},
        {'+', "0.999", "0.001", "1"},
        {'+', "-1.5", "1.5", "0"},
        {'+', "-1.25", "0.5", "-0.75"},
        {'+', wide, "0.000000000000000000000000000001", "100000000000000000000000000000000000"},
        {'-', "0", "0.000000000000000000000000000001", "-0.000000000000000000000000000001"},
        {'-', "100", "0.01", "99.99"},
        {'-', "-0.5", "-0.5", "0"},
        {'*', "0.1", "0.1", "0.01"},
        {'*', "-2.5", "4", "-10"},
        {'*', "-2.5", "0", "0"},
        {'*', "9223372036854775807", "9223372036854775807", "85070591730234615847396907784232501249"},
        {'*', wide, "-1", "-" + wide},
        {'/', "1", "4", "0.25"},
        {'/', "-7.5", "2.5", "-3"},
        {'/', "1", "3", ""},
        {'/', "1", "1267650600228229401496703205376",   // 2^100: ends after 100 digits
         "0.0000000000000000000000000000007888609052210118054117285652827862296732064351090230047702789306640625"},
        {'/', "1", "0", ""},
        {'/', "0", "-3", "0"},
        {'/', "0.001", "1000", "0.000001"},
        {'/', "123400", "0.01", "12340000"},
        // More digits than the arithmetic takes, and texts in no plain form.
        {'+', "1" + std::string(PlainDecimalMaxDigits, '0'), "1", ""},
        {'*', "1" + std::string(600, '0'), "1" + std::string(600, '0'), ""},
        {'+', "1e5", "1", ""},
        {'+', "1.", "1", ""},
        {'+', "", "1", ""},
        {'+', "--1", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.A.substr(0, 40) + " " + c.Op + " " + c.B.substr(0, 40));
        std::string result = "untouched";
        // The 0 given to the division asks for an exact quotient only. So 1/4 succeeds and 1/3
        // reports false, as does division by zero.
        const bool done = c.Op == '+'   ? AddPlainDecimals(c.A, c.B, result)
                          : c.Op == '-' ? SubtractPlainDecimals(c.A, c.B, result)
                          : c.Op == '*' ? MultiplyPlainDecimals(c.A, c.B, result)
                                        : DividePlainDecimals(c.A, c.B, 0, result);
        // An empty expected result stands for a refusal, and the result string is then not
        // examined.
        EXPECT_EQ(done, !c.Result.empty());
        if (done) {
            EXPECT_EQ(result, c.Result);
        }
    }
    // A quotient that does not end, to a number of significant digits,
    // half away from zero; the whole part is kept whole.
    std::string q;
    ASSERT_TRUE(DividePlainDecimals("2", "3", 20, q));
    // Twenty significant digits are asked for; the digit after them is a 6, which turns the last
    // one into 7.
    EXPECT_EQ(q, "0.66666666666666666667");
    ASSERT_TRUE(DividePlainDecimals("-1", "30000", 3, q));
    // Zeros straight after the point are not significant, so three digits means 333 and not 0.000.
    EXPECT_EQ(q, "-0.0000333");
    ASSERT_TRUE(DividePlainDecimals("100000000000000000000", "3", 5, q));
    // Only 5 digits were asked for but the whole part has 20, and none of them may be replaced by
    // zeros.
    EXPECT_EQ(q, "33333333333333333333");
    // One that ends is exact, however many digits it takes.
    ASSERT_TRUE(DividePlainDecimals("100000000000003.1", "32", 16, q));
    // This has 19 significant digits although 16 were asked for: the limit applies only to
    // quotients that never end.
    EXPECT_EQ(q, "3125000000000.096875");
    ASSERT_TRUE(DividePlainDecimals(wide, "3", 65, q));
    EXPECT_EQ(q, "33333333333333333333333333333333333.333333333333333333333333333333");
    // Only 1 and 2 count: zeros before the first nonzero digit and after the last one do not.
    EXPECT_EQ(PlainDecimalSignificantDigits("-0.00120"), 2u);
    EXPECT_EQ(PlainDecimalSignificantDigits(wide), 65u);
    EXPECT_EQ(PlainDecimalSignificantDigits("0"), 0u);
    EXPECT_EQ(ComparePlainDecimals("-0.1", "-0.01"), -1);
    // Compared as text, 10 would come before 9.99; the whole parts must be weighed by value.
    EXPECT_EQ(ComparePlainDecimals("10", "9.99"), 1);
    // As variants that keep the digits: integers of 64 bits, decimals the
    // decimal kind holds, wider ones as doubles that carry them.
    EXPECT_EQ(VarFromPlainDecimal("-9223372036854775808").VarType(), varInt64);
    // One above the largest signed 64-bit integer, so the next kind able to hold every digit is
    // chosen.
    EXPECT_EQ(VarFromPlainDecimal("9223372036854775808").VarType(), varDecimal);
    EXPECT_EQ(VarFromPlainDecimal("0.3").VarType(), varDecimal);
    const Variant carried = VarFromPlainDecimal(wide);
    EXPECT_EQ(carried.VarType(), varDouble);
    // 65 digits are too many for a 96-bit decimal, which is why the value travels as a double with
    // its text beside it.
    EXPECT_EQ(carried.WideDecimalDigits(), wide);
    EXPECT_EQ(carried.ToDouble(), 1e35);
}

TEST(Variant, InterfacesAndVarAsType) {
    auto p = std::make_shared<int>(7);
    Variant v = Variant::FromInterface(p);
    EXPECT_EQ(v.VarType(), varUnknown);
    EXPECT_EQ(v.ToInterface(), p);
    EXPECT_EQ(Variant().ToInterface(), nullptr);
    EXPECT_EQ(VarAsType(Variant("12"), varInteger).VarType(), varInteger);
    EXPECT_EQ(VarAsType(Variant(12), varString).RawString(), "12");
    EXPECT_EQ(VarAsType(Variant(1), varBoolean).ToBoolean(), true);
    EXPECT_EQ(VarAsType(Variant(2.0), varDate).VarType(), varDate);
    // Null passes through unchanged whatever kind is asked for, though calling ToInteger on it
    // raises. Unassigned is converted, to 0.
    EXPECT_TRUE(VarAsType(Variant::Null(), varInteger).IsNull());
    EXPECT_EQ(VarAsType(Variant(), varInteger).ToInteger(), 0);
    // A smallint ends at 32767; a narrower target is checked for range rather than cut to fit.
    EXPECT_THROW(VarAsType(Variant(70000), varSmallint), EVariantError);
    EXPECT_EQ(VarAsType(Variant(-5), varShortInt).VarType(), varShortInt);
}

}  // namespace
