// The PostgreSQL dialect of the tokenizer and the statement analyser.
#include <gtest/gtest.h>

#include "dbc/drivers/postgresql/DsPostgreSqlAnalyser.h"
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"

namespace {

// Tokens lists the expected tokens in order, each as its exact source text and its type.
struct TokenCase {
    const char* Text;
    std::vector<TDsToken> Tokens;
};

// A new tokenizer is made for each call, so no state passes from one case to the next. Whitespace
// and the end marker are skipped, which leaves only the tokens that the tables list.
std::vector<TDsToken> Tokenize(const std::string& Text) {
    TDsPostgreSQLTokenizer tokenizer;
    return tokenizer.TokenizeBufferToList(Text, {tkoSkipWhitespace, tkoSkipEOF});
}

class PostgreSqlTokenizer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(PostgreSqlTokenizer, Tokens) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(Tokenize(c.Text), c.Tokens) << c.Text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PostgreSqlTokenizer,
    ::testing::Values(
        TokenCase{"42", {{"42", tkInteger}}},
        TokenCase{"3.14", {{"3.14", tkFloat}}},
        TokenCase{".5", {{".5", tkFloat}}},
        TokenCase{"1e10 1E+5 2.5e-3",
                  {{"1e10", tkFloat}, {"1E+5", tkFloat}, {"2.5e-3", tkFloat}}},
        // An "e" that starts no exponent is left over, but the number is a float.
        TokenCase{"1ex", {{"1", tkFloat}, {"ex", tkWord}}},
        TokenCase{"7e", {{"7", tkFloat}, {"e", tkWord}}},
        TokenCase{".", {{".", tkSymbol}}},
        TokenCase{"-5", {{"-", tkSymbol}, {"5", tkInteger}}},
        TokenCase{"-- note\nx", {{"-- note\n", tkComment}, {"x", tkWord}}},
        TokenCase{"a/b", {{"a", tkWord}, {"/", tkSymbol}, {"b", tkWord}}},
        TokenCase{"/* x */", {{"/* x */", tkComment}}},
        // Comments nest; a "?" inside is no marker.
        TokenCase{"/* a /* ? */ b ? */ ?",
                  {{"/* a /* ? */ b ? */", tkComment}, {"?", tkSymbol}}},
        TokenCase{"/*/**/*/x", {{"/*/**/*/", tkComment}, {"x", tkWord}}},
        TokenCase{"/* a **/ b", {{"/* a **/", tkComment}, {"b", tkWord}}},
        TokenCase{"/* /* open", {{"/* /* open", tkComment}}},
        TokenCase{"\"my table\"", {{"\"my table\"", tkWord}}},
        TokenCase{"'it''s'", {{"'it''s'", tkQuoted}}},
        // Standard strings: the backslash is an ordinary byte.
        TokenCase{"'a\\'b'", {{"'a\\'", tkQuoted}, {"b", tkWord}, {"'", tkQuoted}}},
        TokenCase{"<= <> !=",
                  {{"<=", tkSymbol}, {"<>", tkSymbol}, {"!", tkSymbol}, {"=", tkSymbol}}},
        TokenCase{"$1", {{"$", tkSymbol}, {"1", tkInteger}}},
        // A "$" after a name's first character is part of the name.
        TokenCase{"a$b$c = ?", {{"a$b$c", tkWord}, {"=", tkSymbol}, {"?", tkSymbol}}},
        TokenCase{"f($$x$$)", {{"f", tkWord}, {"(", tkSymbol}, {"$$x$$", tkQuoted}, {")", tkSymbol}}},
        // Every byte of a UTF-8 sequence belongs to the word.
        TokenCase{"situa\xC3\xA7\xC3\xA3o is null",
                  {{"situa\xC3\xA7\xC3\xA3o", tkWord}, {"is", tkKeyword}, {"null", tkKeyword}}},
        TokenCase{"x = ?", {{"x", tkWord}, {"=", tkSymbol}, {"?", tkSymbol}}}));

TEST(PostgreSqlAnalyser, FullJoinAndUsingBelongToTheFromClause) {
    TDsPostgreSQLTokenizer tokenizer;
    TDsPostgreSQLStatementAnalyser analyser;
    // FULL must not be taken for an alias of a, nor the column list of USING for a table. The
    // schema then holds just a and b, in the order of the query.
    auto schema = analyser.DefineSelectSchemaFromQuery(
        tokenizer, "SELECT a.x, b.y FROM a FULL JOIN b USING (id) WHERE a.x > 1");
    ASSERT_TRUE(schema);
    // The count is a fatal check because the lines below index both tables.
    ASSERT_EQ(schema->GetTableCount(), 2);
    EXPECT_EQ(schema->GetTable(0)->Table, "a");
    EXPECT_EQ(schema->GetTable(1)->Table, "b");
}

}  // namespace

// A dollar quote ends only at its own tag, so the $$ inside $t$x$$y$t$ is plain text. The E of an
// escape string is a word of its own, yet it makes the backslash escape the quote in the token
// after it. In a double-quoted name the backslash stays an ordinary byte.
TEST(PostgreSqlQuotes, DollarQuotesAndStandardStrings) {
    TDsPostgreSQLTokenizer tokenizer;
    const std::pair<const char*, TDsTokenList> cases[] = {
        {"$$a?'b$$", {{"$$a?'b$$", tkQuoted}}},
        {"$t$x$$y$t$z", {{"$t$x$$y$t$", tkQuoted}, {"z", tkWord}}},
        {"$1", {{"$", tkSymbol}, {"1", tkInteger}}},
        {"'C:\\'?", {{"'C:\\'", tkQuoted}, {"?", tkSymbol}}},
        {"'a''b'", {{"'a''b'", tkQuoted}}},
        {"E'a\\'b'", {{"E", tkWord}, {"'a\\'b'", tkQuoted}}},
        {"\"a\\\"", {{"\"a\\\"", tkWord}}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(tokenizer.TokenizeBufferToList(text, {tkoSkipEOF}), expected) << text;
}

// In 'C:\'?' the backslash takes the second quote with it, so the text runs to the last quote and
// the ? is no marker. Two backslashes pair up, so the next quote closes the text. Dollar quotes
// and double-quoted names are read as before.
TEST(PostgreSqlQuotes, WithoutStandardStringsABackslashEscapesInEveryText) {
    TDsPostgreSQLTokenizer tokenizer(false);
    const std::pair<const char*, TDsTokenList> cases[] = {
        {"'C:\\'?'", {{"'C:\\'?'", tkQuoted}}},
        {"'a\\\\'?", {{"'a\\\\'", tkQuoted}, {"?", tkSymbol}}},
        {"'a''b'?", {{"'a''b'", tkQuoted}, {"?", tkSymbol}}},
        {"$$a\\$$?", {{"$$a\\$$", tkQuoted}, {"?", tkSymbol}}},
        {"\"a\\\"?", {{"\"a\\\"", tkWord}, {"?", tkSymbol}}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(tokenizer.TokenizeBufferToList(text, {tkoSkipEOF}), expected) << text;
}

// A text encoded by the quote state reads back as one quoted token that
// decodes to the text, whatever quotes, backslashes and bytes it holds; the
// server reads the same literal with standard strings on.
TEST(PostgreSqlQuotes, EncodedTextsTokenizeAsOneLiteralAndDecodeBack) {
    TDsPostgreSQLTokenizer tokenizer;
    // The quote state is used through a plain pointer and is not deleted here; the tokenizer has
    // to stay alive while it is in use.
    auto* quotes = dynamic_cast<TDsQuoteState*>(tokenizer.GetQuoteState());
    ASSERT_NE(quotes, nullptr);
    const std::string values[] = {"",        "it's",   "\\",       "C:\\dir\\",  "a\\nb", "''",
                                  "\\'",     "x\"y",   "\n\t\r",   "situa\xC3\xA7\xC3\xA3o", "$$",
                                  "E'x'",    "-- c",   std::string("a\0b", 3)};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        // Both kinds of quote are tried. The token type is not compared, because a double-quoted
        // text comes out as tkWord and a single-quoted one as tkQuoted.
        for (char quote : {'\'', '"'}) {
            const std::string literal = quotes->EncodeString(value, quote);
            const TDsTokenList tokens = tokenizer.TokenizeBufferToList(literal, {tkoSkipEOF});
            ASSERT_EQ(tokens.size(), 1u) << literal;
            EXPECT_EQ(tokens[0].Value, literal);
            // The prefix puts the literal behind a word and a symbol, so with whitespace skipped
            // it is the third token, at index 2. This decodes through the tokenizer's option and
            // not by a direct call.
            const TDsTokenList decoded =
                tokenizer.TokenizeBufferToList("x = " + literal, {tkoSkipEOF, tkoSkipWhitespace, tkoDecodeStrings});
            ASSERT_EQ(decoded.size(), 3u);
            EXPECT_EQ(decoded[2].Value, value);
        }
    }
    // Only the quote is doubled. The backslash passes unchanged and no E is put in front, so the
    // literal depends on standard strings.
    EXPECT_EQ(quotes->EncodeString("it's \\n", '\''), "'it''s \\n'");
}

// Escape strings resolve their backslash escapes, standard strings keep
// every backslash.
TEST(PostgreSqlQuotes, EscapeStringsDecodeTheirEscapes) {
    TDsPostgreSQLTokenizer tokenizer;
    auto* quotes = dynamic_cast<TDsQuoteState*>(tokenizer.GetQuoteState());
    ASSERT_NE(quotes, nullptr);
    const std::pair<const char*, std::string> cases[] = {
        {"E'it\\'s'", "it's"},
        {"e'it''s'", "it's"},
        {"E'a\\nb\\tc\\\\d'", "a\nb\tc\\d"},
        {"E'\\101\\x41\\x4g\\q'", "AA\x04gq"},
        {"E'\\u00e9\\U0001F600'", "\xC3\xA9\xF0\x9F\x98\x80"},
        {"E'\\u12'", "u12"},
        {"'a\\nb'", "a\\nb"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // DecodeString gets the whole literal, including its E, and must see that prefix to know
        // whether backslashes are escapes.
        EXPECT_EQ(quotes->DecodeString(text, '\''), expected);
        const TDsTokenList tokens =
            tokenizer.TokenizeBufferToList(text, {tkoSkipEOF, tkoDecodeStrings});
        ASSERT_FALSE(tokens.empty());
        // The string is the last token whether or not a separate E comes before it, so the same
        // check serves both kinds of literal.
        EXPECT_EQ(tokens.back().Value, expected);
    }
}
