// The SQLite dialect of the tokenizer and the statement analyser.
#include <gtest/gtest.h>

#include "dbc/AnalyserTestSupport.h"
#include "dbc/TokenTestSupport.h"
#include "dbc/drivers/sqlite/DsSqLiteAnalyser.h"
#include "dbc/drivers/sqlite/DsSqLiteToken.h"

namespace {

// Each case pairs a text with the whole token list it must give. Whitespace and comments count as
// tokens, so a tokenizer that dropped, merged or reordered one would fail the comparison.
class SqLiteTokens : public ::testing::TestWithParam<TokenCase> {
protected:
    TDsSQLiteTokenizer Tokenizer;
};

TEST_P(SqLiteTokens, SplitAsTheDialectReadsThem) {
    EXPECT_EQ(TokensOf(Tokenizer, GetParam().Text), GetParam().Tokens);
}

// The cases worth tracing are the ones at the edge of a rule. In "12EX" no digits follow the E, so
// it is handed back and starts a word, yet "12" keeps the type tkFloat, while a plain "12" is
// tkInteger. A dot is a float next to digits on either side and a symbol when alone. Quoted names
// keep their quotes and doubled inner quotes, because decoding is the quote state's work.
INSTANTIATE_TEST_SUITE_P(
    Tokenizer, SqLiteTokens,
    ::testing::Values(
        TokenCase{"a<>b", {{"a", tkWord}, {"<>", tkSymbol}, {"b", tkWord}}},
        TokenCase{"a||b", {{"a", tkWord}, {"||", tkSymbol}, {"b", tkWord}}},
        TokenCase{"a==b!=c", {{"a", tkWord}, {"==", tkSymbol}, {"b", tkWord}, {"!=", tkSymbol},
                              {"c", tkWord}}},
        TokenCase{"[My Table]", {{"[My Table]", tkWord}}},
        TokenCase{"\"col\"", {{"\"col\"", tkWord}}},
        TokenCase{"`it's ``?```", {{"`it's ``?```", tkWord}}},
        TokenCase{"'It''s' x", {{"'It''s'", tkQuoted}, {" ", tkWhitespace}, {"x", tkWord}}},
        TokenCase{"1.5e+3", {{"1.5e+3", tkFloat}}},
        TokenCase{"12", {{"12", tkInteger}}},
        TokenCase{"12.", {{"12.", tkFloat}}},
        TokenCase{".5", {{".5", tkFloat}}},
        TokenCase{".", {{".", tkSymbol}}},
        TokenCase{"12EX", {{"12", tkFloat}, {"EX", tkWord}}},
        TokenCase{"12E", {{"12", tkFloat}, {"E", tkWord}}},
        TokenCase{"a -- note\nb", {{"a", tkWord}, {" ", tkWhitespace}, {"-- note\n", tkComment},
                                   {"b", tkWord}}},
        TokenCase{"/* c */x", {{"/* c */", tkComment}, {"x", tkWord}}},
        TokenCase{"a - b", {{"a", tkWord}, {" ", tkWhitespace}, {"-", tkSymbol},
                            {" ", tkWhitespace}, {"b", tkWord}}},
        TokenCase{"//", {{"/", tkSymbol}, {"/", tkSymbol}}},
        TokenCase{"$a", {{"$", tkSymbol}, {"a", tkWord}}},
        TokenCase{"a AND NULL", {{"a", tkWord}, {" ", tkWhitespace}, {"AND", tkKeyword},
                                 {" ", tkWhitespace}, {"NULL", tkKeyword}}},
        // The bytes of a UTF-8 character never split a name.
        TokenCase{"ação", {{"ação", tkWord}}}));

// The second argument chooses the quote style, and '[' stands for the pair of brackets. Decoding
// strips the outer quotes and halves doubled inner ones.
TEST(SqLiteQuoteState, EncodesAndDecodesQuotesAndBrackets) {
    TDsSQLiteTokenizer tokenizer;
    TDsQuoteState& quotes = *tokenizer.GetQuoteState();
    EXPECT_EQ(quotes.DecodeString("[My Table]", '['), "My Table");
    EXPECT_EQ(quotes.DecodeString("'It''s'", '\''), "It's");
    EXPECT_EQ(quotes.DecodeString("''", '\''), "");
    // Text that is not wrapped in the given quote comes back unchanged instead of losing its first
    // and last characters.
    EXPECT_EQ(quotes.DecodeString("x", '\''), "x");
    EXPECT_EQ(quotes.DecodeString("abc", '['), "abc");
    EXPECT_EQ(quotes.EncodeString("My Table", '['), "[My Table]");
    // An inner quote is doubled, so the literal reads back as the value.
    EXPECT_EQ(quotes.EncodeString("It's", '\''), "'It''s'");
    EXPECT_EQ(quotes.DecodeString(quotes.EncodeString("a\"b", '"'), '"'), "a\"b");
    EXPECT_EQ(quotes.EncodeString("it`s", '`'), "`it``s`");
    EXPECT_EQ(quotes.DecodeString("`it``s`", '`'), "it`s");
    // A character that is no quote of this dialect leaves the value as it is.
    EXPECT_EQ(quotes.EncodeString("v", 'x'), "v");
}

class SqLiteSections : public ::testing::TestWithParam<SectionCase> {
protected:
    TDsSQLiteTokenizer Tokenizer;
    TDsSQLiteStatementAnalyser Analyser;
};

// The query passes through two steps, tokenizing and then splitting, and the Cleanup flag of the
// case acts on the first. The sections are compared as text, so their trailing spaces matter too.
TEST_P(SqLiteSections, StartAtSqLiteSectionKeywords) {
    const TDsStatementSectionList sections = Analyser.SplitSections(
        Analyser.TokenizeQuery(Tokenizer, GetParam().SQL, GetParam().Cleanup));
    EXPECT_EQ(DescribeSections(Analyser, sections), GetParam().Sections);
}

// CROSS JOIN and USING stay inside the FROM section, while LIMIT and OFFSET each open one of their
// own. The second case asks for cleanup: the comment and its line end vanish, and "select a "
// keeps a single space.
INSTANTIATE_TEST_SUITE_P(
    Analyser, SqLiteSections,
    ::testing::Values(
        SectionCase{"SELECT a FROM t CROSS JOIN u USING (id) LIMIT 5 OFFSET 2", false,
                    {"SELECT=SELECT a ", "FROM=FROM t CROSS JOIN u USING (id) ", "LIMIT=LIMIT 5 ",
                     "OFFSET=OFFSET 2"}},
        SectionCase{"select a -- c\nfrom [t] where a = 1 order by a", true,
                    {"SELECT=select a ", "FROM=from [t] ", "WHERE=where a = 1 ",
                     "ORDER*BY=order by a"}}));

// Only t and u may come out as tables: CROSS must not be taken for an alias of t, nor USING for
// one of u.
TEST(SqLiteAnalyser, ReadsTablesOfJoinsWithTheDialectsJoinWords) {
    TDsSQLiteTokenizer tokenizer;
    TDsSQLiteStatementAnalyser analyser;
    IDsSelectSchemaPtr schema = analyser.DefineSelectSchemaFromQuery(
        tokenizer, "SELECT t.a, u.b FROM t CROSS JOIN u USING (id) LIMIT 5 OFFSET 2");
    ASSERT_TRUE(schema);
    EXPECT_EQ(DescribeTables(*schema), (std::vector<std::string>{"..t", "..u"}));
}

}  // namespace
