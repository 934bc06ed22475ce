/*
 * Expressions go in as text and come back as values, digits, postfix strings or exceptions, and
 * the tests pin down which. Most cases run through Calc, which turns the text into postfix and
 * evaluates it; a few look at the postfix itself or at the free lexical helpers that cut the text
 * into pieces. Values for names come from the OnGetValue hook and replies to calls from
 * OnFunction, so a test sets the hooks it needs before calling Calc. The hook lambdas record into
 * or read from locals of the test by reference, which must therefore outlive the calls.
 */
#include "report/RP_Pars.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

#include "rtl/DateUtils.h"
#include "support/ChildProcess.h"

namespace {

// The expression serves as its own label in test output. The expected value fixes the kind of the
// result too, since text and number are told apart in the test body.
struct ExprCase {
    const char* expr;
    Variant expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExprCase; without it a failing parameter would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const ExprCase& c) { return os << c.expr; }

class ParserValues : public ::testing::TestWithParam<ExprCase> {};

TEST_P(ParserValues, EvaluatesToTheDocumentedValue) {
    TrpParser parser;
    const ExprCase& c = GetParam();
    Variant v = parser.Calc(c.expr);
    // Kind is checked apart from value, so STR(5) has to give text whatever the comparison below
    // makes of "5" against 5.
    EXPECT_EQ(v.IsStringType(), c.expected.IsStringType()) << v.ToString();
    EXPECT_TRUE(v == c.expected) << c.expr << " gave " << v.ToString();
}

// Rows that surprise: 7/0 gives 0 instead of an error. ROUND takes a half to the even neighbour,
// so 2.5 gives 2 and 3.5 gives 4. Comparisons do not bind tighter than AND, so "1 = 1 AND 2 = 2"
// gives 0 and needs parentheses to mean what it seems to. An IF condition of 0.5 counts as false.
// A comma between digits is a decimal mark, and a semicolon ends the expression, so "2 + 3 ; 9" is
// 5.
INSTANTIATE_TEST_SUITE_P(
    Operators, ParserValues,
    ::testing::Values(
        ExprCase{"2+3*4", Variant(14)}, ExprCase{"(2+3)*4", Variant(20)},
        ExprCase{"7 MOD 3", Variant(1)}, ExprCase{"7/0", Variant(0)},
        ExprCase{"7/2", Variant(3.5)}, ExprCase{"10-4-3", Variant(3)},
        ExprCase{"1 < 2", Variant(1)}, ExprCase{"2 < 1", Variant(0)},
        ExprCase{"2 >= 2", Variant(1)}, ExprCase{"3 <= 2", Variant(0)},
        ExprCase{"1 <> 2", Variant(1)}, ExprCase{"NOT 0", Variant(1)},
        ExprCase{"not 5", Variant(0)},
        ExprCase{"(1 = 1) AND (2 = 2)", Variant(1)},
        ExprCase{"1 = 1 AND 2 = 2", Variant(0)},
        ExprCase{"(1 = 2) OR (2 = 2)", Variant(1)},
        ExprCase{"-5 + 2", Variant(-3)}, ExprCase{"2 * -3", Variant(-6)},
        ExprCase{"+4", Variant(4)},
        ExprCase{"INT(-2.7)", Variant(-2)}, ExprCase{"FRAC(2.75)", Variant(0.75)},
        ExprCase{"ROUND(2.5)", Variant(2)}, ExprCase{"ROUND(3.5)", Variant(4)},
        ExprCase{"round(-2.6)", Variant(-3)},
        ExprCase{"'ab' + 'cd'", Variant("abcd")}, ExprCase{"STR(5)", Variant("5")},
        ExprCase{"'it''s'", Variant("it's")}, ExprCase{"''", Variant("")},
        ExprCase{"'b' > 'a'", Variant(1)}, ExprCase{"'a' = 'a'", Variant(1)},
        ExprCase{"1,5 + 1", Variant(2.5)}, ExprCase{"1.5 + 1", Variant(2.5)},
        ExprCase{".5 * 2", Variant(1)},
        ExprCase{"COPY('abcdef', 2, 3)", Variant("bcd")},
        ExprCase{"copy('abc', 2, 10) + '!'", Variant("bc!")},
        // Positions and lengths count characters, however many bytes each takes.
        ExprCase{"COPY('Conceição', 7, 3)", Variant("ção")},
        ExprCase{"COPY('🎓ab', 1, 2)", Variant("🎓a")},
        ExprCase{"COPY('🎓ab', 2, 5)", Variant("ab")},
        ExprCase{"IF(1 > 2, 'a', 'b')", Variant("b")},
        ExprCase{"IF(2 > 1, 'a', 'b')", Variant("a")},
        ExprCase{"IF(0.5, 1, 2)", Variant(2)},
        ExprCase{"IF(1, 10 + 5, 0) * 2", Variant(30)},
        ExprCase{"2 + 3 ; 9", Variant(5)},
        ExprCase{"(1 = 1) AND NOT 0", Variant(1)}, ExprCase{"2 - -3", Variant(5)}));

// Decimals, the widest decimals and integers beyond 64 bits compute with
// every digit: sums, differences, products, quotients that end, negation,
// INT, FRAC, ROUND and comparisons; a quotient that does not end is a float
// unless an operand has more digits than a float keeps, and a float beside
// them computes as a float.
TEST(ParserTest, DecimalsAndWideIntegersComputeWithEveryDigit) {
    // 35 nines before the point: adding one unit in the last decimal place carries through the
    // whole number and gives 10^35, so a single lost digit shows up.
    const std::string widest = "99999999999999999999999999999999999.999999999999999999999999999999";
    TrpParser parser;
    // W and D are exact decimals, K and L the two ends of the signed 64-bit range, F a binary
    // float. The cast on L gives it the same argument type as K, since int64_t may be plain long
    // on some platforms.
    parser.OnGetValue = [&](const std::string& name, Variant& v) {
        if (name == "W") v = VarFromPlainDecimal(widest);
        else if (name == "D") v = VarFromPlainDecimal("2.5000000000000000001");
        else if (name == "K") v = Variant(9223372036854775807LL);
        else if (name == "L") v = Variant(static_cast<long long>(std::numeric_limits<int64_t>::min()));
        else if (name == "F") v = Variant(0.1);
    };
    // Digits decides how a row is checked: filled, the result must be exact and have these digits;
    // empty, it must be a float whose ToString equals Shown.
    struct Case {
        const char* Expression;
        std::string Digits;   // empty: a float, shown as Shown
        const char* Shown = "";
    };
    // With binary floats 0.1 * 3 would differ from 0.3, so that row proves exact arithmetic. D is
    // 2.5 plus a tiny tail that a double would drop: it lies above the half and rounds to 3, while
    // plain 2.5 rounds to 2. -L is 2^63, one more than a 64-bit integer holds, and negating it
    // again returns to L. W / 3 ends within the available decimals and stays exact; 1 / 3 does not
    // end and becomes a float.
    const Case cases[] = {
        {"0.1 + 0.2", "0.3"},
        {"0,1 * 3 = 0.3", "1"},
        {"K + 1", "9223372036854775808"},
        {"-K - 2", "-9223372036854775809"},
        {"K * K", "85070591730234615847396907784232501249"},
        {"K / 2", "4611686018427387903.5"},
        {"-L", "9223372036854775808"},
        {"-(-L)", "-9223372036854775808"},
        {"-L = 0 - L", "1"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"W + 0.000000000000000000000000000001", "100000000000000000000000000000000000"},
        {"W - W", "0"},
        {"-W", "-" + widest},
        {"W / 3", "33333333333333333333333333333333333.333333333333333333333333333333"},
        {"W > W - 0.000000000000000000000000000001", "1"},
        {"W = 99999999999999999999999999999999999.99999999999999999999999999999", "0"},
        {"INT(W)", "99999999999999999999999999999999999"},
        {"FRAC(-W)", "-0.999999999999999999999999999999"},
        {"INT(K)", "9223372036854775807"},
        {"ROUND(D)", "3"},
        {"ROUND(0 - D)", "-3"},
        {"ROUND(2.5)", "2"},
        {"1 / 4", "0.25"},
        // Floats.
        {"1 / 3", "", "0,333333333333333"},
        {"F * 3", "", "0,3"},
        {"F + W", "", "1E35"},
        {"1E-5 + 1", "", "1,00001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expression);
        const Variant v = parser.Calc(c.Expression);
        std::string digits;
        // The return value tells exact from float, and it must agree with the row before the
        // digits or the shown text mean anything.
        EXPECT_EQ(VarExactDigits(v, digits), !c.Digits.empty()) << v.ToString();
        if (!c.Digits.empty()) {
            EXPECT_EQ(digits, c.Digits);
        } else {
            EXPECT_EQ(v.ToString(), c.Shown);
        }
    }
    // STR writes a decimal comma, whereas the digits compared above use a point.
    EXPECT_EQ(parser.Calc("STR(W)"), Variant("99999999999999999999999999999999999,999999999999999999999999999999"));
}

// The result is the empty value, not 0 or an empty text. A semicolon at the start leaves nothing
// before it to compute.
TEST(ParserTest, EmptyAndCommentedTextsGiveAnEmptyValue) {
    TrpParser parser;
    EXPECT_TRUE(parser.Calc("").IsEmpty());
    EXPECT_TRUE(parser.Calc("; 1 + 2").IsEmpty());
    EXPECT_TRUE(parser.Calc("   ").IsEmpty());
}

TEST(ParserTest, PostfixUsesOneCharacterOperators) {
    TrpParser parser;
    // An operand is followed by a blank, an operator by nothing, hence "*+" at the end. The
    // multiplication comes out first because it binds tighter.
    EXPECT_EQ(parser.ConvertToPostfix("2+3*4"), "2 3 4 *+");
    // Negation has its own character, distinct from the minus of a subtraction. The expected text
    // is joined from two literals because a hex escape takes in every hex digit after it: "\x092"
    // would be read as one character.
    EXPECT_EQ(parser.ConvertToPostfix("-5 + 2"), std::string("5 \x09") + "2 +");
    // Two-character comparisons shrink to one code. The names are still in lower case here;
    // upper-casing shows only when the hook is asked.
    EXPECT_EQ(parser.ConvertToPostfix("a >= b"), std::string("a b \x01"));
    // COPY is worked out while converting, so the postfix holds just its result as a quoted
    // literal.
    EXPECT_EQ(parser.ConvertToPostfix("COPY('abcdef', 2, 3)"), "'bcd' ");
    EXPECT_EQ(parser.EvaluatePostfix("2 3 4 *+"), Variant(14));
}

TEST(ParserTest, NamesAndBracketsGoToTheValueHook) {
    TrpParser parser;
    // Records the names in the order of the questions, which is the order of the operands in the
    // text.
    std::vector<std::string> asked;
    parser.OnGetValue = [&](const std::string& name, Variant& value) {
        asked.push_back(name);
        if (name == "QTY") value = Variant(4);
        else if (name == "Query1.\"PRICE\"") value = Variant(2.5);
        else if (name == "PAGE#") value = Variant(3);
    };
    EXPECT_EQ(parser.Calc("qty * [Query1.\"PRICE\"]"), Variant(10));
    EXPECT_EQ(parser.Calc("Page# + 1"), Variant(4));
    // The bracketed text reaches the hook unchanged; names are upper-cased.
    EXPECT_EQ(asked, (std::vector<std::string>{"QTY", "Query1.\"PRICE\"", "PAGE#"}));
    // A bracketed operand may hold brackets and parentheses of its own.
    asked.clear();
    parser.Calc("[a[1] + (2)]");
    EXPECT_EQ(asked, (std::vector<std::string>{"a[1] + (2)"}));
}

TEST(ParserTest, FunctionsAreAnsweredDuringConversion) {
    TrpParser parser;
    std::string seenName;
    std::vector<std::string> seenArgs;
    // Arguments arrive as unevaluated source text: "[Qty]" keeps its brackets and " MasterData1"
    // its leading blank, while a missing argument is empty. The reply in val is read as expression
    // text, so "42" acts as a number and a quoted reply as a string.
    parser.OnFunction = [&](const std::string& name, Variant& p1, Variant& p2, Variant& p3,
                            std::string& val) {
        seenName = name;
        seenArgs = {p1.ToString(), p2.ToString(), p3.ToString()};
        val = name == "QUOTE" ? "'it's'" : "42";
    };
    EXPECT_EQ(parser.Calc("Sum([Qty], MasterData1) + 1"), Variant(43));
    EXPECT_EQ(seenName, "SUM");
    EXPECT_EQ(seenArgs, (std::vector<std::string>{"[Qty]", " MasterData1", ""}));
    // Commas inside quotes or nested parentheses do not split arguments, so this call has three
    // and not five.
    EXPECT_EQ(parser.Calc("f(1, 'a,b', (2, 3))"), Variant(42));
    EXPECT_EQ(seenArgs, (std::vector<std::string>{"1", " 'a,b'", " (2, 3)"}));
    // A returned text with inner apostrophes survives the round trip.
    EXPECT_EQ(parser.Calc("QUOTE()"), Variant("it's"));
    // A word followed by a blank and "(" is a name, not a call.
    seenName.clear();
    // Answers every name with 2, so the result shows that f was looked up as a name; seenName,
    // cleared just before, stays empty if no call was made.
    parser.OnGetValue = [](const std::string& name, Variant& value) { value = Variant(2); };
    EXPECT_EQ(parser.Calc("f (3)"), Variant(2));  // the name F, then a stray operand
    EXPECT_TRUE(seenName.empty());
}

// A missing hook is no error: the name or call simply yields the empty value.
TEST(ParserTest, WithoutHooksNamesAndCallsAreEmpty) {
    TrpParser parser;
    EXPECT_TRUE(parser.Calc("unknown").IsEmpty());
    EXPECT_TRUE(parser.Calc("[x]").IsEmpty());
    EXPECT_TRUE(parser.Calc("f(1)").IsEmpty());
}

TEST(ParserTest, DateAndTimeLiteralsReadWithTheLocale) {
    TrpParser parser;
    // The day comes before the month here, so the literal depends on the locale settings in force.
    Variant d = parser.Calc("%d'25/12/2008'");
    EXPECT_EQ(d.VarType(), varDate);
    EXPECT_DOUBLE_EQ(d.ToDateTime(), EncodeDate(2008, 12, 25));
    Variant t = parser.Calc("%t'10:30'");
    EXPECT_DOUBLE_EQ(t.ToDateTime(), EncodeTime(10, 30, 0, 0));
    // Adding a number to a date moves it by days and keeps it a date, here seven days on across
    // the year's end.
    EXPECT_DOUBLE_EQ(parser.Calc("%d'25/12/2008' + 7").ToDateTime(), EncodeDate(2009, 1, 1));
    EXPECT_THROW(parser.Calc("%d'not a date'"), EConvertError);
}

// Before 1899-12-30 a date keeps its time of day counting forward from
// the day's midnight: a date moved by days, the days between two dates and
// their order go by the moments, across that day and between the
// calendar's first and last days.
TEST(ParserTest, DatesBeforeTheOriginMoveSubtractAndCompareByTheirMoments) {
    // Before the origin the whole part counts days backwards while the fraction still counts
    // forward from midnight, so 06:00 on 29 December 1899 is -1.25 and 18:00 is -1.75. Plain
    // arithmetic fails there: -1.25 + 2 is 0.75, or 18:00 on the 30th, where the right answer is
    // 1.25, 06:00 on the 31st. Plain comparison would also put the evening before the morning.
    // Keys are in upper case because the hook receives names that way.
    const std::map<std::string, TDateTime> dates = {
        {"MORNING", EncodeDateTime(1899, 12, 29, 6, 0, 0, 0)},     // -1.25
        {"EVENING", EncodeDateTime(1899, 12, 29, 18, 0, 0, 0)},    // -1.75
        {"LATER", EncodeDateTime(1899, 12, 31, 6, 0, 0, 0)},       // 1.25
        {"FIRST", EncodeDateTime(1, 1, 1, 12, 0, 0, 0)},
        {"LAST", EncodeDateTime(9999, 12, 31, 12, 0, 0, 0)},
        {"EVE", EncodeDateTime(1799, 12, 31, 18, 0, 0, 0)},
        {"DAY", EncodeDate(1799, 12, 31)},
    };
    TrpParser parser;
    parser.OnGetValue = [&](const std::string& name, Variant& value) {
        if (auto it = dates.find(name); it != dates.end()) value = Variant::FromDate(it->second);
    };
    const struct {
        const char* Expr;
        Variant Value;
    } cases[] = {
        {"morning + 2", Variant::FromDate(EncodeDateTime(1899, 12, 31, 6, 0, 0, 0))},
        {"2 + morning", Variant::FromDate(EncodeDateTime(1899, 12, 31, 6, 0, 0, 0))},
        {"later - 2", Variant::FromDate(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0))},
        {"later - morning", Variant(2.0)},
        {"evening - morning", Variant(0.5)},
        {"last - first", Variant(3652058.0)},
        {"first + 3652058", Variant::FromDate(EncodeDateTime(9999, 12, 31, 12, 0, 0, 0))},
        {"eve - 36523", Variant::FromDate(EncodeDateTime(1700, 1, 1, 18, 0, 0, 0))},
        {"evening > morning", Variant(1)},
        {"eve > day", Variant(1)},
        {"day < eve", Variant(1)},
        {"first < last", Variant(1)},
    };
    for (const auto& c : cases) {
        const Variant v = parser.Calc(c.Expr);
        // The type matters as much as the figure: a date plus or minus days must stay a date,
        // while the difference of two dates must be a plain number.
        EXPECT_EQ(v.VarType(), c.Value.VarType()) << c.Expr;
        EXPECT_EQ(v.ToDouble(), c.Value.ToDouble()) << c.Expr;
    }
}

// A value that is not a number (a float field holding NaN, a date plus it)
// equals itself alone and follows every number and date, as a dataset
// orders it: it was equal to every value.
TEST(ParserTest, NotANumberEqualsNoOtherValue) {
    TrpParser parser;
    // Adding NaN to DAY gives a date that is itself not a number, which is how the rows obtain
    // one.
    parser.OnGetValue = [&](const std::string& name, Variant& value) {
        if (name == "NAN") value = Variant(std::numeric_limits<double>::quiet_NaN());
        if (name == "DAY") value = Variant::FromDate(EncodeDate(2024, 3, 5));
    };
    // These answers differ from C++ comparison of doubles, where NaN is unequal even to itself and
    // "nan > 1" is false. Here NaN ranks above the rest, so "nan > 1" is 1, "nan <= 1" is 0 and
    // "nan = nan" is 1.
    const struct {
        const char* Expr;
        int Value;
    } cases[] = {
        {"day + nan = day", 0},  {"day = day + nan", 0}, {"day + nan <> day", 1}, {"day + nan > day", 1},
        {"day < day + nan", 1},  {"nan = 1", 0},         {"1 = nan", 0},          {"nan > 1", 1},
        {"nan <= 1", 0},         {"nan = nan", 1},       {"day = day", 1},        {"day + 1 > day", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(parser.Calc(c.Expr).ToInt64(), c.Value) << c.Expr;
}

TEST(ParserTest, ErrorsPassThrough) {
    TrpParser parser;
    EXPECT_THROW(parser.Calc("'ab' + 1"), Exception);
    EXPECT_THROW(parser.Calc("IF('x', 1, 2)"), EConvertError);
    // Unlike 7/0, which gives 0, a remainder by zero is an error.
    EXPECT_THROW(parser.Calc("7 MOD 0"), EDivByZero);
    EXPECT_THROW(parser.Calc("2 +"), EParserError);
    // A call takes at most three arguments, as many as the OnFunction hook has parameters for.
    EXPECT_THROW(parser.Calc("f(1, 2, 3, 4)"), EParserError);
    // Nine operands waiting for their operators do not fit the stack.
    EXPECT_THROW(parser.Calc("1+(1+(1+(1+(1+(1+(1+(1+(1+1))))))))"), EParserError);
    // An exception thrown inside a hook must reach the caller of Calc with its type intact.
    parser.OnGetValue = [](const std::string& name, Variant&) {
        throw EParserError("Undefined symbol \"" + name + "\"");
    };
    EXPECT_THROW(parser.Calc("a + 1"), EParserError);
}

// Figures at the ends of their types give the right value or an error,
// never a crash or a made-up figure; run in a child, since a fault here
// stops the process.
TEST(ParserTest, FiguresAtTheEndsOfTheirTypesGiveTheirValueOrAnError) {
    struct Case {
        const char* Expr;
        const char* Value;  // null: an error
    };
    // The lowest 64-bit integer MOD -1 is the case where the processor's own division can trap,
    // although the remainder is 0. A remainder takes the sign of the left operand, hence -8. The
    // products of 1e308 pass the range of a double, giving infinity, and their difference NaN,
    // neither of which ROUND can return. The other ROUND rows sit at the 32-bit limits:
    // 2147483647.4 still fits, -2147483648.5 goes to the even neighbour and fits, 2147483647.5
    // would become 2147483648 and does not.
    const Case cases[] = {
        {"(-9223372036854775808) MOD -1", "0"},
        {"(-9223372036854775808) MOD 10", "-8"},
        {"-9223372036854775808 MOD 10", nullptr},  // -(2^63 MOD 10): 2^63 is no 64-bit integer
        {"ROUND(1e308 * 10 - 1e308 * 10)", nullptr},
        {"ROUND(1e308 * 10)", nullptr},
        {"ROUND(2147483647.4)", "2147483647"},
        {"ROUND(-2147483648.5)", "-2147483648"},
        {"ROUND(2147483647.5)", nullptr},
        {"(-9223372036854775808) MOD 0", nullptr},
    };
    for (const Case& c : cases) {
        // The child reports through its exit code, since a failed expectation inside it would not
        // reach this process: 0 is the expected outcome, 1 an error where a value was due, 2 a
        // wrong value or a value where an error was due.
        const int code = childprocess::Run(
            [&] {
                TrpParser parser;
                std::string value;
                try {
                    value = parser.Calc(c.Expr).ToString();
                } catch (const Exception&) {
                    // An error is the right outcome only for rows without a value.
                    return c.Value ? 1 : 0;
                }
                return c.Value && value == c.Value ? 0 : 2;
            },
            10);
        EXPECT_EQ(code, 0) << c.Expr << (code == 1 ? ": an error" : code == 2 ? ": another value" : "");
    }
}

// The search starts at the incoming i; afterwards i is the index of the opening bracket and j that
// of its partner, with the result lying strictly between them.
TEST(ParserLexicalTest, ExtractBracketedRespectsQuotesAndNesting) {
    struct Case {
        const char* text;
        std::size_t from;
        const char* inner;
        std::size_t start, stop;
    };
    // Brackets inside quotes do not count, so in "['x]y']" the first "]" is passed over. Starting
    // at 1 in "[1] [2]" skips the first pair and finds the one at 4 to 6.
    const Case cases[] = {
        {"ab [x] cd", 0, "x", 3, 5},
        {"[a[b]c]", 0, "a[b]c", 0, 6},
        {"['x]y']", 0, "'x]y'", 0, 6},
        {"[\"a]\"]", 0, "\"a]\"", 0, 5},
        {"[1] [2]", 1, "2", 4, 6},
        {"[abc", 0, "ab", 0, 3},  // not closed: the last character is dropped
    };
    for (const Case& c : cases) {
        std::size_t i = c.from, j = 0;
        EXPECT_EQ(ExtractBracketed(c.text, i, j), c.inner) << c.text;
        EXPECT_EQ(i, c.start) << c.text;
        EXPECT_EQ(j, c.stop) << c.text;
    }
    std::size_t i = 0, j = 0;
    EXPECT_EQ(ExtractBracketed("none", i, j), "");
    // With no bracket in the text, i ends at its length, which is how a caller can tell "not
    // found" from an empty pair.
    EXPECT_EQ(i, 4u);
}

TEST(ParserLexicalTest, HelpersFollowTheirRules) {
    std::size_t i = 0;
    // Leading blanks are skipped and the quoted part keeps its inner blank. The index ends just
    // past the name: 2 blanks plus 12 characters make 14, the position of the plus sign.
    EXPECT_EQ(GetIdentifier("  Query1.\"A B\"+1", i), "Query1.\"A B\"");
    EXPECT_EQ(i, 14u);
    i = 0;
    // The comma belongs to the number, which is what lets "1,5" work as a decimal.
    EXPECT_EQ(GetIdentifier("1,5*2", i), "1,5");
    i = 0;
    EXPECT_EQ(GetQuotedString("'it''s' + x", i), "'it''s'");
    // Here the index stops on the closing quote, not past it as with GetIdentifier, so a caller
    // has to step over it.
    EXPECT_EQ(i, 6u);
    i = 0;
    // Without a closing quote the rest of the text is returned as it stands.
    EXPECT_EQ(GetQuotedString("'open", i), "'open");
    EXPECT_EQ(DoubleInnerQuotes("'it's'"), "'it''s'");
    EXPECT_EQ(DoubleInnerQuotes("''"), "''");
    // Text not wrapped in quotes is left alone; only apostrophes between an outer pair are
    // doubled.
    EXPECT_EQ(DoubleInnerQuotes("abc'd"), "abc'd");
    // A lower number binds tighter. Negation at 2 is looser than multiplication at 1, so a leading
    // minus applies to a whole product, and "(" has the highest number of those checked here.
    EXPECT_EQ(OperatorPriority('*'), 1);
    EXPECT_EQ(OperatorPriority(rpop::Negate), 2);
    EXPECT_EQ(OperatorPriority(rpop::Round), 0);
    EXPECT_EQ(OperatorPriority('='), 3);
    EXPECT_EQ(OperatorPriority('('), 5);
}

}  // namespace
