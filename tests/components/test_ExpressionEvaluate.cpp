#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "ExpressionTestSupport.h"
#include "components/DsDatasetUtils.h"
#include "components/DsExpression.h"
#include "components/DsFunctions.h"
#include "components/DsVariables.h"
#include "support/ChildProcess.h"

namespace {

// The value of Text split by Tokenizer, or "error: " and the message of any
// error.
std::string EvaluateOutcome(const IDsTokenizerPtr& Tokenizer, const std::string& Text) {
    auto expression = std::make_shared<TDsExpression>();
    expression->SetTokenizer(Tokenizer);
    try {
        expression->SetExpression(Text);
        return ValueText(expression->Evaluate());
    } catch (const Exception& e) {
        return std::string("error: ") + e.what();
    }
}

std::string EvaluateOutcome(TokenizerKind Kind, const std::string& Text) {
    return EvaluateOutcome(MakeTokenizer(Kind), Text);
}

struct EvaluateCase {
    std::string Text;
    std::string Value;
};

void PrintTo(const EvaluateCase& Case, std::ostream* Out) { *Out << '"' << Case.Text << '"'; }

class ExpressionEvaluateTest : public ::testing::TestWithParam<EvaluateCase> {};

TEST_P(ExpressionEvaluateTest, GivesTheSameValueWithBothTokenizers) {
    for (TokenizerKind kind : BothTokenizers) {
        SCOPED_TRACE(TokenizerName(kind));
        EXPECT_EQ(EvaluateOutcome(kind, GetParam().Text), GetParam().Value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operators, ExpressionEvaluateTest,
    ::testing::Values(EvaluateCase{"-2^2", "float:4"},
                      EvaluateCase{"1 + 2 * 3", "int:7"},
                      EvaluateCase{"7 / 2", "int:3"},
                      EvaluateCase{"7.0 / 2", "float:3.5"},
                      EvaluateCase{"-7 % 3", "int:-1"},
                      EvaluateCase{"'ab' + 'cd'", "str:abcd"},
                      EvaluateCase{"1 + '2'", "int:3"},
                      EvaluateCase{"1 < 2 AND 'b' > 'a'", "bool:TRUE"},
                      EvaluateCase{"NOT 1 = 2", "bool:TRUE"},
                      EvaluateCase{"1 = 1 = TRUE", "bool:TRUE"},
                      EvaluateCase{"TRUE XOR TRUE", "bool:FALSE"},
                      EvaluateCase{"6 AND 3", "int:2"},
                      EvaluateCase{"1 IS NOT NULL", "bool:TRUE"},
                      EvaluateCase{"x IS NULL", "bool:TRUE"},
                      EvaluateCase{"a + B", "null"},
                      EvaluateCase{"'abc' LIKE 'A*'", "bool:TRUE"},
                      EvaluateCase{"'abc' LIKE 'a%'", "bool:FALSE"},
                      EvaluateCase{"'abc' NOT LIKE 'a?c'", "bool:FALSE"},
                      // Integers beyond 32 bits are 64-bit integers; beyond
                      // 64 bits, exact decimals.
                      EvaluateCase{"5000000000 * 2", "int:10000000000"},
                      EvaluateCase{"9007199254740993 - 9007199254740992", "int:1"},
                      EvaluateCase{"9223372036854775807", "int:9223372036854775807"},
                      EvaluateCase{"9223372036854775808", "decimal:9223372036854775808"},
                      EvaluateCase{"9223372036854775807 < 9223372036854775808", "bool:TRUE"},
                      // Numbers of more digits than a double keeps, exact.
                      EvaluateCase{"-12345678901234567.890", "decimal:-12345678901234567.89"},
                      EvaluateCase{"999999999999999999999999999999999999.99 > 999999999999999999999999999999999999.98",
                                   "bool:TRUE"},
                      EvaluateCase{"2147483647 < 2147483647.0000000001", "bool:TRUE"},
                      EvaluateCase{"1.5 = 1.50000000000000000001", "bool:FALSE"},
                      EvaluateCase{"-12345678901234567.89 < -12345678901234567.88", "bool:TRUE"},
                      EvaluateCase{"1 / 0", "error: Divisão por zero"},
                      // Floats beyond a double's range keep their order.
                      EvaluateCase{"10.0 ^ 400 = 10.0 ^ 401", "bool:FALSE"},
                      EvaluateCase{"10.0 ^ 400 < 10.0 ^ 401", "bool:TRUE"},
                      EvaluateCase{"-(10.0 ^ 401) < -(10.0 ^ 400)", "bool:TRUE"},
                      EvaluateCase{"10.0 ^ 400 = 10.0 ^ 400", "bool:TRUE"},
                      // An integer beside a fraction keeps the fraction.
                      EvaluateCase{"3 * 0.5", "float:1.5"},
                      EvaluateCase{"1 + 2.5 > 3", "bool:TRUE"},
                      EvaluateCase{"10 / 0.5", "float:20"},
                      EvaluateCase{"TRUE + 1", "error: Unsupported operation"},
                      EvaluateCase{"", "error: Internal error"}));

INSTANTIATE_TEST_SUITE_P(
    Functions, ExpressionEvaluateTest,
    ::testing::Values(
        EvaluateCase{"SUBSTR('abcdef', 2, 3)", "str:bcd"},
        EvaluateCase{"SUBSTR('abc', 0, 2)", "str:ab"},
        EvaluateCase{"SUBSTR('abc', 2, 10)", "str:bc"},
        EvaluateCase{"SUBSTR('abc', 4, 1)", "str:"},
        EvaluateCase{"SUBSTR('abc', 1, -1)", "str:"},
        EvaluateCase{"STRPOS('abcabc', 'ca')", "int:3"},
        EvaluateCase{"STRPOS('abc', 'x')", "int:0"},
        EvaluateCase{"STRPOS('abc', '')", "int:0"},
        EvaluateCase{"strpos('', 'a')", "int:0"},
        // Positions and lengths count characters: one of several bytes is
        // taken whole, never split.
        EvaluateCase{"SUBSTR('João', 1, 3)", "str:Joã"},
        EvaluateCase{"SUBSTR('ação', 2, 2)", "str:çã"},
        EvaluateCase{"SUBSTR('😀ab', 2, 1)", "str:a"},
        EvaluateCase{"SUBSTR('ão', 3, 1)", "str:"},
        EvaluateCase{"SUBSTR('ão', -9223372036854775807, 9223372036854775807)", "str:ão"},
        EvaluateCase{"SUBSTR('ão', 9223372036854775807, 1)", "str:"},
        EvaluateCase{"STRPOS('Conceição', 'ção')", "int:7"},
        EvaluateCase{"STRPOS('😀b', 'b')", "int:2"},
        EvaluateCase{"ROUND(2.5)", "int:2"},
        EvaluateCase{"ROUND(3.5)", "int:4"},
        EvaluateCase{"ROUND(-2.5)", "int:-2"},
        EvaluateCase{"ROUND(2.51)", "int:3"},
        EvaluateCase{"SQR(9)", "float:3"},
        EvaluateCase{"CEIL(1.2)", "int:2"},
        EvaluateCase{"FLOOR(-1.2)", "int:-2"},
        EvaluateCase{"MIN(3, 1, 2)", "int:1"},
        EvaluateCase{"MAX(3, 1, 2)", "int:3"},
        EvaluateCase{"MIN('b', 'a')", "str:a"},
        EvaluateCase{"SUM(1, 2, 3)", "int:6"},
        EvaluateCase{"SUM('a', 1, 2)", "str:a12"},
        EvaluateCase{"CONCAT('a', 1, TRUE)", "str:a1TRUE"},
        EvaluateCase{"IIF(1 = 1, 'y', 'n')", "str:y"},
        EvaluateCase{"IIF(1 = 2, 'y', 'n')", "str:n"},
        EvaluateCase{"EMPTY(x)", "bool:TRUE"},
        EvaluateCase{"EMPTY(0)", "bool:FALSE"},
        EvaluateCase{"ABS(-3)", "int:3"},
        EvaluateCase{"ABS(-2.5)", "float:2.5"},
        EvaluateCase{"ABS(-12345678901234567.89)", "decimal:12345678901234567.89"},
        EvaluateCase{"ABS('-1')", "str:-1"},
        EvaluateCase{"UPPER('ação')", "str:AÇÃO"},
        EvaluateCase{"LOWER('AÇÃO')", "str:ação"},
        EvaluateCase{"LOG(EXP(2))", "float:2"},
        EvaluateCase{"LOG10(1000)", "float:3"},
        EvaluateCase{"COS(0) + SIN(0) + TAN(0) + ATAN(0) + ASIN(0)", "float:1"},
        EvaluateCase{"ROUND(ACOS(-1) * 1000)", "int:3142"},
        EvaluateCase{"ROUND(PI() * 1000) + ROUND(E() * 1000)", "int:5860"},
        // Argument counts and names.
        EvaluateCase{"MAX(1)", "error: More than two parameters are expected"},
        EvaluateCase{"CONCAT()", "error: More than two parameters are expected"},
        EvaluateCase{"TIME(1)", "error: 0 parameters were expected but 1 were found"},
        EvaluateCase{"SUBSTR('a', 1)", "error: 3 parameters were expected but 2 were found"},
        EvaluateCase{"f(1)", "error: Function \"f\" was not found"},
        // Out of the integer range, and math errors.
        EvaluateCase{"CEIL(2147483646.5)", "int:2147483647"},
        EvaluateCase{"CEIL(2147483647.5)", "error: '2147483648' não é um valor inteiro válido"},
        EvaluateCase{"FLOOR(-2147483647.5)", "int:-2147483648"},
        EvaluateCase{"FLOOR(-2147483648.5)", "error: '-2147483649' não é um valor inteiro válido"},
        EvaluateCase{"ROUND(10.0 ^ 30)", "error: '1E30' não é um valor inteiro válido"},
        EvaluateCase{"SQR(-1)", "error: Operação de ponto flutuante inválida"},
        EvaluateCase{"ACOS(2)", "error: Operação de ponto flutuante inválida"},
        EvaluateCase{"LOG(0)", "error: Divisão de ponto flutuante por zero"},
        EvaluateCase{"EXP(100000)", "error: Estouro de ponto flutuante"}));

TEST(ExpressionEvaluateDialectTest, TokenizerDecidesStringsCommentsAndSymbols) {
    EXPECT_EQ(EvaluateOutcome(TokenizerKind::Expression, "'it''s'"), "str:it''s");
    EXPECT_EQ(EvaluateOutcome(TokenizerKind::GenericSql, "'it''s'"), "str:it's");
    EXPECT_EQ(EvaluateOutcome(TokenizerKind::Expression, "'it\\'s'"), "str:it's");
    EXPECT_EQ(EvaluateOutcome(TokenizerKind::GenericSql, "1 // rest of line\n + 1"), "int:2");
    EXPECT_EQ(EvaluateOutcome(TokenizerKind::Expression, "1 // 1"), "error: Syntax error");
    EXPECT_EQ(EvaluateOutcome(TokenizerKind::Expression, "1 != 2"), "bool:TRUE");
    EXPECT_EQ(EvaluateOutcome(TokenizerKind::GenericSql, "1 != 2"),
              "error: Unknown symbol \"!\"");
    EXPECT_EQ(EvaluateOutcome(TokenizerKind::GenericSql, "1 <> 2"), "bool:TRUE");
}

// The datasets' filter tokenizer: the generic SQL dialect, whose numbers take
// an exponent as the expression language's do.
TEST(ExpressionFilterDialectTest, NumbersWithAnExponentAreFloats) {
    struct Case {
        const char* Text;
        const char* Value;
    };
    const Case cases[] = {
        {"1e5", "float:100000"},
        {"1.5E-3 * 2e+3", "float:3"},
        {"2e+10 = 20000000000", "bool:TRUE"},
        {".3e1", "float:3"},
        {"1.5e3 + 1", "float:1501"},
        {"12e", "error: Syntax error near \"e\""},
        {"12E x", "error: Syntax error near \"E\""},
        // The rest of the dialect stays.
        {"1 != 2", "error: Unknown symbol \"!\""},
        {"'it''s'", "str:it's"},
        {"1 // rest of line\n + 1", "int:2"},
        {"1..2", "error: Syntax error near \"0.2\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(EvaluateOutcome(FilterTokenizer(), c.Text), c.Value);
    }
}

TEST(ExpressionLikeTest, StarMatchesRunsAndPercentIsAPlainCharacter) {
    struct Case {
        const char* Text;
        const char* Pattern;
        bool Matches;
    };
    const Case cases[] = {
        {"abc", "A*", true},     {"abc", "a%", false},  {"a%", "a%", true},
        {"JOSE", "JO*A", false}, {"JOANA", "JO*A", true}, {"JOSE", "J?SE", true},
        {"b", "[a-c]", true},    {"d", "[a-c]", false},
        // A "?" takes a character of several bytes whole.
        {"João", "JO?O", true},  {"Conceição", "Concei??o", true}, {"Conceição", "Concei???o", false},
    };
    auto expression = std::make_shared<TDsExpression>();
    expression->SetExpression("x LIKE p");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " LIKE " + c.Pattern);
        TDsVariant text, pattern;
        SoftVariantManager()->SetAsString(text, c.Text);
        SoftVariantManager()->SetAsString(pattern, c.Pattern);
        expression->GetDefaultVariables()->SetValueByName("x", text);
        expression->GetDefaultVariables()->SetValueByName("p", pattern);
        EXPECT_EQ(ValueText(expression->Evaluate()), c.Matches ? "bool:TRUE" : "bool:FALSE");
    }
}

// A pattern of a row's field with a hundred thousand stars is matched, in a
// child with a time limit: each star took a call of its own, and the stack
// overflowed, ending the program.
TEST(ExpressionLikeTest, APatternOfAHundredThousandStarsGivesAValue) {
    std::string stars;
    for (int i = 0; i < 100000; ++i) stars += "*a";
    const std::string as(100000, 'a');
    for (const bool matches : {true, false}) {
        SCOPED_TRACE(matches ? "matching" : "one letter short");
        const int code = childprocess::Run(
            [&] {
                auto expression = std::make_shared<TDsExpression>();
                expression->SetExpression("x LIKE p");
                TDsVariant text, pattern;
                SoftVariantManager()->SetAsString(text, matches ? as : as.substr(1));
                SoftVariantManager()->SetAsString(pattern, stars);
                expression->GetDefaultVariables()->SetValueByName("x", text);
                expression->GetDefaultVariables()->SetValueByName("p", pattern);
                return ValueText(expression->Evaluate()) == (matches ? "bool:TRUE" : "bool:FALSE") ? 0 : 1;
            },
            60);
        EXPECT_EQ(code, 0);
    }
}

// A text of two hundred thousand names (a filter read from a file) is read
// and evaluated, in a child with a time limit: each name searched all the
// names before it, in the parser and in the variable list, and such a text
// took many minutes.
TEST(ExpressionNamesTest, TwoHundredThousandNamesAreReadAndEvaluated) {
    constexpr int32_t count = 200000;
    std::string text = "x0";
    for (int32_t i = 1; i < count; ++i) text += " + X" + std::to_string(i);
    text += " + x0";
    const int code = childprocess::Run(
        [&] {
            auto expression = std::make_shared<TDsExpression>();
            expression->SetExpression(text);
            const IDsVariablesListPtr variables = expression->GetDefaultVariables();
            if (variables->GetCount() != count || variables->FindByName("x199999") != count - 1) return 1;
            TDsVariant value;
            for (int32_t i = 0; i < count; ++i) {
                SoftVariantManager()->SetAsInteger(value, i + 1);
                variables->SetValue(i, value);
            }
            // 1 + 2 + ... + count, and x0 once more.
            const int64_t sum = int64_t{count} * (count + 1) / 2 + 1;
            return ValueText(expression->Evaluate()) == "int:" + std::to_string(sum) ? 0 : 2;
        },
        60);
    EXPECT_EQ(code, 0);
}

// A text the parser refuses gives no value: what was read of it before the
// error gave one of its own ("2 = 3 AND" was false, "5 > 3 4" true).
TEST(ExpressionRefusedTextTest, EvaluatesToNoValueUntilATextIsRead) {
    for (const char* text : {"2 = 3 AND", "5 > 3 4", "2 = 3 )", "(2 = 3", "1 +", "1 = = 1"}) {
        SCOPED_TRACE(text);
        auto expression = std::make_shared<TDsExpression>();
        expression->SetExpression("1 = 1");
        EXPECT_THROW(expression->SetExpression(text), TDsParseError);
        EXPECT_THROW(expression->Evaluate(), TDsExpressionError);
        TDsExpression::TVariableComparison comparison{};
        EXPECT_FALSE(expression->IsVariableComparison(*expression->GetDefaultVariables(), comparison));
        expression->SetExpression("1 = 1");
        EXPECT_EQ(ValueText(expression->Evaluate()), "bool:TRUE");
    }
}

// A filter keeps one expression and one stack, fills the variables and
// evaluates once per row.
class ExpressionRowsTest : public ::testing::Test {
protected:
    void SetUp() override { Expression->SetExpression("IDADE >= 18 AND nome LIKE 'A*'"); }

    std::string EvaluateRow(const TDsVariant& Idade, const std::string& Nome) {
        auto variables = Expression->GetDefaultVariables();
        variables->SetValue(variables->FindByName("idade"), Idade);
        TDsVariant nome;
        SoftVariantManager()->SetAsString(nome, Nome);
        variables->SetValueByName("NOME", nome);
        return ValueText(
            Expression->EvaluateOnStack(variables, Expression->GetDefaultFunctions(), &Stack));
    }

    static TDsVariant Integer(int64_t Value) {
        TDsVariant result;
        SoftVariantManager()->SetAsInteger(result, Value);
        return result;
    }

    std::shared_ptr<TDsExpression> Expression = std::make_shared<TDsExpression>();
    TDsExecutionStack Stack;
};

TEST_F(ExpressionRowsTest, EvaluatesEachRowOnTheSameStack) {
    EXPECT_EQ(EvaluateRow(Integer(20), "Ana"), "bool:TRUE");
    EXPECT_EQ(EvaluateRow(Integer(17), "Ana"), "bool:FALSE");
    EXPECT_EQ(EvaluateRow(Integer(30), "Bruno"), "bool:FALSE");
    // A null age compares below every number.
    EXPECT_EQ(EvaluateRow(TDsVariant(), "Ana"), "bool:FALSE");
    EXPECT_EQ(Stack.GetCount(), 0);
}

TEST_F(ExpressionRowsTest, AFailedRowLeavesNothingBehindForTheNext) {
    TDsVariant text;
    SoftVariantManager()->SetAsString(text, "x");
    Expression->SetVariantManager(DefaultVariantManager());
    EXPECT_THROW(EvaluateRow(text, "Ana"), EDsVariantException);
    Expression->SetVariantManager(std::make_shared<TDsSoftVariantManager>());
    EXPECT_EQ(EvaluateRow(Integer(20), "Ana"), "bool:TRUE");
}

// With a built-in variant manager the evaluator compares numbers and nulls,
// and joins two booleans, itself; a manager derived from a built-in one is
// asked for every operator. Both ways must give the same values and errors
// for every pair of kinds.
class TDerivedSoftManager : public TDsSoftVariantManager {};
class TDerivedStrictManager : public TDsDefaultVariantManager {};

// Evaluates "a <operator> b" case after case on one stack, as a filter does,
// so that each case meets what the cases before it left in the slots. In
// Form, "%s" stands for the operator: "a %s b" reads both operands where they
// are, "IIF(TRUE, a, a) %s b" has its left one on the stack.
class TOperatorRunner {
public:
    explicit TOperatorRunner(const IDsVariantManagerPtr& Manager) {
        FExpression->SetVariantManager(Manager);
    }
    std::string Outcome(const std::string& Operator, const TDsVariant& A, const TDsVariant& B,
                        const std::string& Form = "a %s b") {
        const std::string text = Format(Form, Operator);
        if (FExpression->GetExpression() != text) FExpression->SetExpression(text);
        auto variables = FExpression->GetDefaultVariables();
        variables->SetValueByName("a", A);
        variables->SetValueByName("b", B);
        try {
            return ValueText(FExpression->EvaluateOnStack(
                variables, FExpression->GetDefaultFunctions(), &FStack));
        } catch (const Exception& e) {
            return std::string("error: ") + e.what();
        }
    }

private:
    std::shared_ptr<TDsExpression> FExpression = std::make_shared<TDsExpression>();
    TDsExecutionStack FStack;
};

TDsVariant Value(const std::function<void(const IDsVariantManager&, TDsVariant&)>& Set) {
    TDsVariant value;
    Set(*SoftVariantManager(), value);
    return value;
}

// "A <Operator> B" and its value.
struct TOperatorCase {
    const TDsVariant& A;
    const char* Operator;
    const TDsVariant& B;
    const char* Value;
};

TEST(ExpressionOperatorsTest, TheEvaluatorsOwnOperatorsAgreeWithTheManagers) {
    using M = const IDsVariantManager&;
    const std::pair<const char*, TDsVariant> values[] = {
        {"null", TDsVariant()},
        {"0", Value([](M m, TDsVariant& v) { m.SetAsInteger(v, 0); })},
        {"3", Value([](M m, TDsVariant& v) { m.SetAsInteger(v, 3); })},
        {"-5", Value([](M m, TDsVariant& v) { m.SetAsInteger(v, -5); })},
        {"3.0", Value([](M m, TDsVariant& v) { m.SetAsFloat(v, 3); })},
        {"2.999995", Value([](M m, TDsVariant& v) { m.SetAsFloat(v, 2.999995L); })},
        {"-0.5", Value([](M m, TDsVariant& v) { m.SetAsFloat(v, -0.5L); })},
        {"TRUE", Value([](M m, TDsVariant& v) { m.SetAsBoolean(v, true); })},
        {"FALSE", Value([](M m, TDsVariant& v) { m.SetAsBoolean(v, false); })},
        {"'3'", Value([](M m, TDsVariant& v) { m.SetAsString(v, "3"); })},
    };
    const char* operators[] = {"=", "<>", ">", "<", ">=", "<=", "AND", "OR", "XOR"};
    const std::pair<IDsVariantManagerPtr, IDsVariantManagerPtr> managers[] = {
        {std::make_shared<TDsSoftVariantManager>(), std::make_shared<TDerivedSoftManager>()},
        {DefaultVariantManager(), std::make_shared<TDerivedStrictManager>()},
    };
    // Wherever the operands are, in place or on the stack, the value is the
    // same too.
    const char* forms[] = {"a %s b", "IIF(TRUE, a, a) %s b", "IIF(TRUE, a, a) %s IIF(TRUE, b, b)"};
    for (const auto& [builtIn, derived] : managers) {
        TOperatorRunner own(builtIn), asked(derived), reference(derived);
        for (const char* form : forms) {
            for (const char* op : operators) {
                for (const auto& [aName, a] : values) {
                    for (const auto& [bName, b] : values) {
                        SCOPED_TRACE(Format(form, op) + " with a = " + aName + ", b = " + bName);
                        const std::string expected = reference.Outcome(op, a, b);
                        EXPECT_EQ(own.Outcome(op, a, b, form), expected);
                        EXPECT_EQ(asked.Outcome(op, a, b, form), expected);
                    }
                }
            }
        }
    }
}

// The rules both ways follow: a null on the left is below every value but a
// null; beside a number a null on the right reads as zero; floats within
// 0.00001 are equal.
TEST(ExpressionOperatorsTest, NullsAndFloatsCompareByTheManagersRules) {
    using M = const IDsVariantManager&;
    const TDsVariant null;
    const TDsVariant five = Value([](M m, TDsVariant& v) { m.SetAsInteger(v, 5); });
    const TDsVariant minusFive = Value([](M m, TDsVariant& v) { m.SetAsInteger(v, -5); });
    const TDsVariant half = Value([](M m, TDsVariant& v) { m.SetAsFloat(v, 2.5L); });
    const TDsVariant nearHalf = Value([](M m, TDsVariant& v) { m.SetAsFloat(v, 2.500009L); });
    const TDsVariant aboveHalf = Value([](M m, TDsVariant& v) { m.SetAsFloat(v, 2.50002L); });
    const TOperatorCase cases[] = {
        {null, ">", five, "bool:FALSE"},      {null, "<", five, "bool:TRUE"},
        {null, "<", minusFive, "bool:TRUE"},  {null, "=", null, "bool:TRUE"},
        {null, "<>", five, "bool:TRUE"},      {five, ">", null, "bool:TRUE"},
        {minusFive, "<", null, "bool:TRUE"},  {five, "=", null, "bool:FALSE"},
        {half, "=", nearHalf, "bool:TRUE"},   {half, "<", nearHalf, "bool:FALSE"},
        {half, "<", aboveHalf, "bool:TRUE"},  {null, ">=", half, "bool:FALSE"},
    };
    TOperatorRunner runner(SoftVariantManager());
    for (const TOperatorCase& c : cases) {
        SCOPED_TRACE(ValueText(c.A) + " " + c.Operator + " " + ValueText(c.B));
        EXPECT_EQ(runner.Outcome(c.Operator, c.A, c.B), c.Value);
    }
}

// A moment that is not a number (a date plus NaN) is equal to itself alone
// and follows every date, as a float that is not a number does: it was
// equal to every date.
TEST(ExpressionOperatorsTest, ADatePlusNotANumberEqualsNoOtherDate) {
    using M = const IDsVariantManager&;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TDsVariant date = Value([](M m, TDsVariant& v) { m.SetAsDateTime(v, 45000.5); });
    const TDsVariant before = Value([](M m, TDsVariant& v) { m.SetAsDateTime(v, -700.25); });
    const TDsVariant nanNumber = Value([nan](M m, TDsVariant& v) { m.SetAsFloat(v, nan); });
    const TDsVariant nanDate = Value([nan](M m, TDsVariant& v) { m.SetAsDateTime(v, nan); });
    const TOperatorCase cases[] = {
        {nanDate, "=", date, "bool:FALSE"},   {date, "=", nanDate, "bool:FALSE"},
        {nanDate, "<>", date, "bool:TRUE"},   {nanDate, "=", before, "bool:FALSE"},
        {nanDate, ">", date, "bool:TRUE"},    {date, "<", nanDate, "bool:TRUE"},
        {nanDate, "=", nanDate, "bool:TRUE"}, {date, "=", date, "bool:TRUE"},
    };
    for (const IDsVariantManagerPtr& manager : {SoftVariantManager(), DefaultVariantManager()}) {
        TOperatorRunner runner(manager);
        for (const TOperatorCase& c : cases) {
            const auto name = [&](const TDsVariant& V) {
                return &V == &nanDate ? "date NaN" : &V == &nanNumber ? "float NaN" : &V == &date ? "date" : "before";
            };
            SCOPED_TRACE(std::string(name(c.A)) + " " + c.Operator + " " + name(c.B));
            EXPECT_EQ(runner.Outcome(c.Operator, c.A, c.B), c.Value);
        }
    }
    // As a filter computes it: a date plus a float that is not a number,
    // and a date beside such a float.
    TOperatorRunner runner(SoftVariantManager());
    EXPECT_EQ(runner.Outcome("=", date, nanNumber, "a + b %s a"), "bool:FALSE");
    EXPECT_EQ(runner.Outcome("=", date, nanNumber), "bool:FALSE");
    EXPECT_EQ(runner.Outcome(">=", date, nanNumber), "bool:FALSE");
}

// A manager of another class decides comparisons even of two integers.
TEST(ExpressionOperatorsTest, AManagerOfAnotherClassIsAskedForEveryComparison) {
    class TReversedManager : public TDsSoftVariantManager {
    public:
        int Compare(const TDsVariant& Value1, const TDsVariant& Value2) const override {
            return TDsSoftVariantManager::Compare(Value2, Value1);
        }
    };
    using M = const IDsVariantManager&;
    const TDsVariant three = Value([](M m, TDsVariant& v) { m.SetAsInteger(v, 3); });
    const TDsVariant five = Value([](M m, TDsVariant& v) { m.SetAsInteger(v, 5); });
    TOperatorRunner runner(std::make_shared<TReversedManager>());
    EXPECT_EQ(runner.Outcome(">", three, five), "bool:TRUE");
    EXPECT_EQ(runner.Outcome("<=", five, three), "bool:TRUE");
}

TEST(ExpressionAbsTest, SmallestIntegerHasNoAbsoluteValue) {
    auto expression = std::make_shared<TDsExpression>();
    expression->SetExpression("ABS(x)");
    TDsVariant value;
    SoftVariantManager()->SetAsInteger(value, std::numeric_limits<int64_t>::min());
    expression->GetDefaultVariables()->SetValueByName("x", value);
    EXPECT_THROW(expression->Evaluate(), EIntOverflow);
    SoftVariantManager()->SetAsInteger(value, std::numeric_limits<int64_t>::min() + 1);
    expression->GetDefaultVariables()->SetValueByName("x", value);
    EXPECT_EQ(expression->Evaluate().IntegerValue, std::numeric_limits<int64_t>::max());
}

// Integer results beyond 64 bits raise, through operators and SUM alike,
// where a wrapped number came out (a filter "X + 1 > X" failed for the
// largest X).
TEST(ExpressionArithmeticTest, IntegerResultsBeyond64BitsRaise) {
    auto expression = std::make_shared<TDsExpression>();
    for (const char* text : {"X + 1", "1 + X", "-X - 2", "X * 2", "SUM(X, 1)", "-(-X - 1)",
                             "(-X - 1) / -1", "3000000000 * 4000000000", "X + 1 > X"}) {
        SCOPED_TRACE(text);
        expression->SetExpression(text);
        TDsVariant value;
        SoftVariantManager()->SetAsInteger(value, std::numeric_limits<int64_t>::max());
        expression->GetDefaultVariables()->SetValueByName("x", value);
        EXPECT_THROW(expression->Evaluate(), EIntOverflow);
    }
    expression->SetExpression("-X - 1");
    EXPECT_EQ(expression->Evaluate().IntegerValue, std::numeric_limits<int64_t>::min());
}

TEST(ExpressionValueFunctionsTest, TimeAndRandomValues) {
    auto expression = std::make_shared<TDsExpression>();
    expression->SetExpression("TIME()");
    const TDsVariant now = expression->Evaluate();
    EXPECT_EQ(now.Kind, vtDateTime);
    EXPECT_GT(now.DateTimeValue, 39000.0);  // after 2006

    expression->SetExpression("RND()");
    long double previous = -1;
    for (int i = 0; i < 20; ++i) {
        const TDsVariant value = expression->Evaluate();
        ASSERT_EQ(value.Kind, vtFloat);
        EXPECT_GE(value.FloatValue, 0.0L);
        EXPECT_LT(value.FloatValue, 1.0L);
        EXPECT_NE(value.FloatValue, previous);
        previous = value.FloatValue;
    }
}

}  // namespace
