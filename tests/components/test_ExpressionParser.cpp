/*
 * Checks the postfix order, the variable names and the errors that the expression parser produces
 * from a text. ParseOutcome turns either result into one string, so a single table can hold good
 * and bad texts, and each entry runs with two tokenizers whose dialects differ. Separate tests
 * cover what a parser keeps between texts, literals at the edge of 64 bits and very deep nesting,
 * which runs in a child process so that a crash there does not end the test run.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExpressionTestSupport.h"
#include "components/DsExprParser.h"
#include "support/ChildProcess.h"

namespace {

// The postfix text of Text, or "error: " and the parse error's message.
std::string ParseOutcome(TokenizerKind Kind, const std::string& Text) {
    // A new parser for each call, so no outcome depends on the text before it. Only TDsParseError
    // becomes text; any other exception leaves the function.
    TDsExpressionParser parser(MakeTokenizer(Kind));
    try {
        parser.Parse(Text);
    } catch (const TDsParseError& e) {
        return std::string("error: ") + e.what();
    }
    return PostfixText(parser.GetResultTokens());
}

struct ParseCase {
    std::string Text;
    std::string WithExpressionTokenizer;
    // Since empty stands for "the same", an entry cannot state that the generic tokenizer alone
    // gives an empty result.
    std::string WithGenericTokenizer = {};  // empty: the same as the first
};

// GoogleTest finds this by argument-dependent lookup and prints the quoted text for a case instead
// of the raw bytes of the struct.
void PrintTo(const ParseCase& Case, std::ostream* Out) { *Out << '"' << Case.Text << '"'; }

class ExpressionParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ExpressionParserTest, GivesPostfixOrError) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParseOutcome(TokenizerKind::Expression, c.Text), c.WithExpressionTokenizer);
    EXPECT_EQ(ParseOutcome(TokenizerKind::GenericSql, c.Text),
              c.WithGenericTokenizer.empty() ? c.WithExpressionTokenizer : c.WithGenericTokenizer);
}

// Operators of equal rank group from the left: 2^3^2 becomes "2 3 ^ 2 ^", which is 8^2 = 64 and
// not 2^9 = 512. A sign binds tighter than the power, so -2^2 negates first, while NOT is applied
// after the comparison to its right. LIKE ranks with +, as a + b LIKE c + d shows. A call is
// written as its arguments, their count and then the name, so f() still has a 0, and a trailing
// comma adds no argument.
INSTANTIATE_TEST_SUITE_P(
    Postfix, ExpressionParserTest,
    ::testing::Values(
        ParseCase{"", ""},
        ParseCase{"   ", ""},
        ParseCase{"A and b", "A b AND"},
        ParseCase{"a AND b OR c XOR d", "a b AND c OR d XOR"},
        ParseCase{"NOT a = b", "a b = NOT"},
        ParseCase{"a = b = c", "a b = c ="},
        ParseCase{"a <> b", "a b <>"},
        ParseCase{"1 + 2 * 3 - 4", "1 2 3 * + 4 -"},
        ParseCase{"(1 + 2) * 3 % 2", "1 2 + 3 * 2 %"},
        ParseCase{"2^3^2", "2 3 ^ 2 ^"},
        ParseCase{"-2^2", "2 neg 2 ^"},
        ParseCase{"+a - -b", "a b neg -"},
        ParseCase{"a + b LIKE c + d", "a b + c LIKE d +"},
        ParseCase{"x NOT LIKE 'a%'", "x 'a%' NOT LIKE"},
        ParseCase{"x is null", "x IS NULL"},
        ParseCase{"x IS NOT NULL", "x IS NOT NULL"},
        ParseCase{"TRUE or false", "bool:TRUE bool:FALSE OR"},
        ParseCase{"f(1, 2)", "1 2 2 f()"},
        ParseCase{"f()", "0 f()"},
        ParseCase{"f(1,)", "1 1 f()"},
        ParseCase{"g(f(x), -1)", "x 1 f() 1 neg 2 g()"},
        ParseCase{"a /* note */ + 1", "a 1 +"},
        ParseCase{"\"first name\" = 'x'", "first name 'x' ="},
        ParseCase{".5", "float:0.5"},
        // The two dialects differ in exponents, string escapes, "!=" and "//".
        ParseCase{"1.5e3", "float:1500", "error: Syntax error near \"e3\""},
        ParseCase{"12e ", "error: Syntax error near \"e\"", "12e"},
        ParseCase{"12E", "error: Syntax error near \"E\"", "12E"},
        ParseCase{"'it''s'", "'it''s'", "'it's'"},
        ParseCase{"a != b", "a b <>", "error: Unknown symbol \"!\""},
        ParseCase{"a // b", "error: Syntax error", "a"},
        // Errors.
        ParseCase{"/* only a comment */", "error: Unexpected end of expression"},
        ParseCase{"x IS", "error: Syntax error near \"\""},
        ParseCase{"--2", "error: Syntax error"},
        ParseCase{"NOT NOT a", "error: Syntax error"},
        ParseCase{"#", "error: Unknown symbol \"#\""},
        ParseCase{".", "error: Unknown symbol \".\""},
        ParseCase{"(a", "error: Unexpected end of expression"},
        ParseCase{"(a b", "error: ) expected"},
        ParseCase{"a b", "error: Syntax error near \"b\""},
        ParseCase{"a 'b'", "error: Syntax error near \"b\""},
        ParseCase{"1 +", "error: Unexpected end of expression"},
        ParseCase{"f(1", "error: Unexpected end of expression"},
        ParseCase{"f(1 2)", "error: ) expected"},
        ParseCase{"[a]", "error: Syntax error"},
        ParseCase{"a = )", "error: Syntax error"}));

TEST(ExpressionParserVariablesTest, ListsEachNameOnceAsFirstWritten) {
    TDsExpressionParser parser(MakeTokenizer(TokenizerKind::Expression));
    // The outer spaces are trimmed from the stored text. nome and IDADE repeat earlier names in
    // another case, so they are not listed again, and the list keeps the spelling and order of
    // first use.
    parser.Parse("  Nome = nome OR idade > (IDADE + x)  ");
    EXPECT_EQ(parser.GetExpression(), "Nome = nome OR idade > (IDADE + x)");
    EXPECT_EQ(parser.GetVariables(), (std::vector<std::string>{"Nome", "idade", "x"}));
}

TEST(ExpressionParserVariablesTest, ParseStartsAfresh) {
    TDsExpressionParser parser(MakeTokenizer(TokenizerKind::Expression));
    parser.Parse("a + b");
    // The error comes after c has been read, so a parser that did not reset itself would still
    // list c beside d below.
    EXPECT_THROW(parser.Parse("c +"), TDsParseError);
    parser.Parse("d");
    EXPECT_EQ(PostfixText(parser.GetResultTokens()), "d");
    EXPECT_EQ(parser.GetVariables(), std::vector<std::string>{"d"});

    parser.Clear();
    EXPECT_EQ(parser.GetExpression(), "");
    EXPECT_TRUE(parser.GetResultTokens().empty());
    EXPECT_TRUE(parser.GetVariables().empty());
}

// An integer literal is a 64-bit integer; beyond 64 bits, an exact decimal.
TEST(ExpressionParserLiteralTest, IntegersBeyond32BitsKeepTheirValue) {
    TDsExpressionParser parser(MakeTokenizer(TokenizerKind::Expression));
    // The first two values lie on either side of the signed 32-bit limit. 9007199254740993 is 2^53
    // + 1, which a double cannot hold, so a detour through floating point would change its last
    // digit. The last is the largest signed 64-bit value.
    for (const char* text : {"2147483647", "2147483648", "9007199254740993", "9223372036854775807"}) {
        parser.Parse(text);
        EXPECT_EQ(PostfixText(parser.GetResultTokens()), text);
    }
    parser.Parse("9223372036854775808");
    EXPECT_EQ(PostfixText(parser.GetResultTokens()), "decimal:9223372036854775808");
}

}  // namespace

namespace {

// Open must contain exactly one "(", because one ")" is added for each level: Nested("(-", 2, "1")
// gives "(-(-1))".
std::string Nested(const std::string& Open, int Depth, const std::string& Inside) {
    std::string text;
    for (int i = 0; i < Depth; ++i) text += Open;
    text += Inside;
    text.append(static_cast<size_t>(Depth), ')');
    return text;
}

// Brackets and calls nested thousands deep are refused, where reading them
// overflowed the stack and ended the program; 256 levels are read (and
// evaluated). In a child with a time limit.
TEST(ExpressionParserNestingTest, ThousandsOfLevelsAreRefusedNotACrash) {
    // Brackets and calls count towards the same limit: 255 calls around one bracket make 256
    // levels and pass, while 257 brackets do not.
    const struct {
        std::string Text;
        std::string Outcome;
    } cases[] = {
        {Nested("(", 100000, "1"), "error: Expression nested too deeply"},
        {Nested("ABS(", 100000, "1"), "error: Expression nested too deeply"},
        {Nested("(-", 50000, "1"), "error: Expression nested too deeply"},
        {Nested("(", 257, "1"), "error: Expression nested too deeply"},
        {Nested("(", 256, "1"), "1"},
        {Nested("ABS(", 255, "(1)"), PostfixText([] {
             // Brackets leave no trace in postfix, so the expected text is that of the same 255
             // calls without the inner bracket.
             TDsExpressionParser parser(MakeTokenizer(TokenizerKind::Expression));
             parser.Parse(Nested("ABS(", 255, "1"));
             return parser.GetResultTokens();
         }())},
    };
    for (const auto& c : cases) {
        for (TokenizerKind kind : {TokenizerKind::Expression, TokenizerKind::GenericSql}) {
            // The child can only report by exit code, so the comparison is made inside it: 0 for
            // the expected outcome, 1 for another.
            const int code = childprocess::Run([&] { return ParseOutcome(kind, c.Text) == c.Outcome ? 0 : 1; }, 60);
            // Only the start and the size are shown, as the longest text has 500,001 bytes.
            EXPECT_EQ(code, 0) << c.Text.substr(0, 12) << " ... (" << c.Text.size() << " bytes)";
        }
    }
}

}  // namespace
