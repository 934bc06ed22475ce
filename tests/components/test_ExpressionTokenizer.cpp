/*
 * Checks how the expression tokenizer cuts a text into typed tokens, first raw through a table of
 * cases, then with the options that decode strings and drop comments. The quote state is also
 * tested directly, in both directions, since it defines which escapes a string may hold.
 */
#include <gtest/gtest.h>

#include "components/DsExprToken.h"
#include "dbc/TokenTestSupport.h"

namespace {

class ExpressionTokenizerTest : public ::testing::TestWithParam<TokenCase> {
protected:
    TDsExpressionTokenizer Tokenizer;
};

TEST_P(ExpressionTokenizerTest, SplitsTextIntoTokens) {
    const TokenCase& c = GetParam();
    // Comments are not skipped and strings are not decoded here, so the table shows both with
    // their delimiters.
    EXPECT_EQ(TokensOf(Tokenizer, c.Text, {tkoSkipWhitespace, tkoSkipEOF}), c.Tokens);
}

// Symbols take the longest known match: "<=" is one token, but "<<" is not known and splits in
// two. Single quotes give tkQuoted, double quotes a tkWord because they enclose a name. An
// unclosed string runs to the end of the text and is still one token.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ExpressionTokenizerTest,
    ::testing::Values(
        // Numbers: no sign, an optional point and exponent.
        TokenCase{"12", {{"12", tkInteger}}},
        TokenCase{"1.5e3", {{"1.5e3", tkFloat}}},
        TokenCase{"1e+5 2E-1", {{"1e+5", tkFloat}, {"2E-1", tkFloat}}},
        TokenCase{".5", {{".5", tkFloat}}},
        TokenCase{"1.", {{"1.", tkFloat}}},
        TokenCase{".", {{".", tkSymbol}}},
        TokenCase{"-5", {{"-", tkSymbol}, {"5", tkInteger}}},
        // An "E" without exponent digits goes back, the number stays a float.
        TokenCase{"12e x", {{"12", tkFloat}, {"e", tkWord}, {"x", tkWord}}},
        TokenCase{"12E", {{"12", tkFloat}, {"E", tkWord}}},
        TokenCase{"3ex", {{"3", tkFloat}, {"ex", tkWord}}},
        // Symbols.
        TokenCase{"a<=b!=c<>d>=e",
                  {{"a", tkWord}, {"<=", tkSymbol}, {"b", tkWord}, {"!=", tkSymbol},
                   {"c", tkWord}, {"<>", tkSymbol}, {"d", tkWord}, {">=", tkSymbol},
                   {"e", tkWord}}},
        TokenCase{"a<<b", {{"a", tkWord}, {"<", tkSymbol}, {"<", tkSymbol}, {"b", tkWord}}},
        TokenCase{"#", {{"#", tkSymbol}}},
        // Strings and quoted names: backslash escapes and doubled quotes stay.
        TokenCase{"'it''s'", {{"'it''s'", tkQuoted}}},
        TokenCase{"'a\\'b' x", {{"'a\\'b'", tkQuoted}, {"x", tkWord}}},
        TokenCase{"\"first name\"", {{"\"first name\"", tkWord}}},
        TokenCase{"'abc", {{"'abc", tkQuoted}}},
        // Block comments only; two slashes are two symbols.
        TokenCase{"a/*c*/b", {{"a", tkWord}, {"/*c*/", tkComment}, {"b", tkWord}}},
        TokenCase{"a//b", {{"a", tkWord}, {"/", tkSymbol}, {"/", tkSymbol}, {"b", tkWord}}},
        TokenCase{"a/b", {{"a", tkWord}, {"/", tkSymbol}, {"b", tkWord}}},
        // Words and key words; UTF-8 letters belong to the word.
        TokenCase{"and Like nulL x_1", {{"and", tkKeyword}, {"Like", tkKeyword},
                                        {"nulL", tkKeyword}, {"x_1", tkWord}}},
        TokenCase{"situação='A'", {{"situação", tkWord}, {"=", tkSymbol}, {"'A'", tkQuoted}}}));

TEST(ExpressionQuoteStateTest, DecodesAndEncodesStrings) {
    TDsExpressionTokenizer tokenizer;
    TDsQuoteState* quotes = tokenizer.GetQuoteState();

    // Decoding accepts both ways to write a quote inside a string, doubled or after a backslash,
    // and turns \t into a tab.
    EXPECT_EQ(quotes->DecodeString("'it''s'", '\''), "it''s");
    EXPECT_EQ(quotes->DecodeString("'a\\tb\\'c'", '\''), "a\tb'c");
    EXPECT_EQ(quotes->DecodeString("\"first name\"", '"'), "first name");
    // A lone quote has no closing partner, and the backquote below is not a quote sign of this
    // state, so both texts come back unchanged.
    EXPECT_EQ(quotes->DecodeString("'", '\''), "'");
    EXPECT_EQ(quotes->DecodeString("`x`", '`'), "`x`");

    // Encoding writes an inner quote with a backslash and does not double it. The round trip below
    // also needs the backslash of the value itself to survive.
    EXPECT_EQ(quotes->EncodeString("a'b", '\''), "'a\\'b'");
    EXPECT_EQ(quotes->EncodeString("ab", '`'), "ab");
    EXPECT_EQ(quotes->DecodeString(quotes->EncodeString("a'b\\c", '\''), '\''), "a'b\\c");
}

TEST(ExpressionTokenizerOptionsTest, FilterOptionsDecodeStringsAndDropComments) {
    TDsExpressionTokenizer tokenizer;
    // Once decoded, a name and a string have lost their quotes, so only the token type still tells
    // them apart: tkWord for a b, tkQuoted for c'd.
    const TDsTokenList tokens = tokenizer.TokenizeBufferToList(
        "\"a b\" /* x */ + 'c\\'d'", {tkoSkipWhitespace, tkoSkipComments, tkoSkipEOF,
                                       tkoDecodeStrings});
    EXPECT_EQ(tokens, (TDsTokenList{{"a b", tkWord}, {"+", tkSymbol}, {"c'd", tkQuoted}}));
}

}  // namespace
