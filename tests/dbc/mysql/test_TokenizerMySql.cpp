// The MySQL dialect of the tokenizer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbc/TokenTestSupport.h"
#include "dbc/mysql/DsMySqlToken.h"

namespace {

class MySqlTokens : public ::testing::TestWithParam<TokenCase> {
protected:
    // Built without a server version, so an executable comment is split into its opening, the SQL
    // inside and its closing whatever version it names. MySqlServerComments below covers the
    // constructor that takes a version.
    TDsMySQLTokenizer Tokenizer;
};

TEST_P(MySqlTokens, CutsTextIntoTypedTokens) {
    // Compares the whole list, blanks and comments included, so a token that is missing, extra,
    // cut elsewhere or of another type fails the case. The expected lists carry no end-of-text
    // token.
    EXPECT_EQ(TokensOf(Tokenizer, GetParam().Text), GetParam().Tokens);
}

// An integer with a word right behind it comes out as one tkWord, which is how "1e" and "1ex" end
// up as words: no exponent can be read, and the "e" then joins the "1". A second point ends a
// float, so "1.2.3" gives "1.2" and a new float ".3". The minus is a symbol here, unlike in the
// base number state.
INSTANTIATE_TEST_SUITE_P(
    Numbers, MySqlTokens,
    ::testing::Values(
        TokenCase{"0x1F", {{"0x1F", tkHexNumber}}},
        TokenCase{"0x", {{"0x", tkHexNumber}}},
        TokenCase{"0xfe+1", {{"0xfe", tkHexNumber}, {"+", tkSymbol}, {"1", tkInteger}}},
        // "00" is no hexadecimal prefix; the word "x1" continues the integer.
        TokenCase{"00x1", {{"00x1", tkWord}}},
        TokenCase{"1e5", {{"1e5", tkFloat}}},
        TokenCase{"1E-3", {{"1E-3", tkFloat}}},
        TokenCase{"1.5e+7", {{"1.5e+7", tkFloat}}},
        TokenCase{".5", {{".5", tkFloat}}},
        TokenCase{"12.", {{"12.", tkFloat}}},
        TokenCase{"42", {{"42", tkInteger}}},
        // An "E" without sign or digit after it starts the next token.
        TokenCase{"1e", {{"1e", tkWord}}},
        TokenCase{"1ex", {{"1ex", tkWord}}},
        TokenCase{"1e x", {{"1e", tkWord}, {" ", tkWhitespace}, {"x", tkWord}}},
        TokenCase{".", {{".", tkSymbol}}},
        TokenCase{"1.2.3", {{"1.2", tkFloat}, {".3", tkFloat}}},
        TokenCase{"t.a", {{"t", tkWord}, {".", tkSymbol}, {"a", tkWord}}},
        TokenCase{"-5", {{"-", tkSymbol}, {"5", tkInteger}}},
        TokenCase{"a-b", {{"a", tkWord}, {"-", tkSymbol}, {"b", tkWord}}}));

// Tokens keep their quotes and escapes, as no decoding is asked for. In the third case the
// tokenizer sees two backslashes before the quote: the first escapes the second, so the quote
// closes the literal and " b" lies outside. An unclosed literal runs to the end of the text, and
// no closing quote is added to it.
INSTANTIATE_TEST_SUITE_P(
    Quotes, MySqlTokens,
    ::testing::Values(
        TokenCase{"'It\\'s'", {{"'It\\'s'", tkQuoted}}},
        TokenCase{"'It''s'", {{"'It''s'", tkQuoted}}},
        TokenCase{"'a\\\\' b", {{"'a\\\\'", tkQuoted}, {" ", tkWhitespace}, {"b", tkWord}}},
        TokenCase{"\"05A123\"", {{"\"05A123\"", tkQuoted}}},
        TokenCase{"`order`", {{"`order`", tkQuotedIdentifier}}},
        TokenCase{"`my``col`", {{"`my``col`", tkQuotedIdentifier}}},
        // In a name a backslash escapes nothing.
        TokenCase{"`a\\`?", {{"`a\\`", tkQuotedIdentifier}, {"?", tkSymbol}}},
        TokenCase{"''x", {{"''", tkQuoted}, {"x", tkWord}}},
        TokenCase{"'open", {{"'open", tkQuoted}}},
        // A "?" inside a literal or a comment is never a placeholder.
        TokenCase{"'a?' ? /*?*/", {{"'a?'", tkQuoted}, {" ", tkWhitespace}, {"?", tkSymbol},
                                   {" ", tkWhitespace}, {"/*?*/", tkComment}}}));

INSTANTIATE_TEST_SUITE_P(
    Comments, MySqlTokens,
    ::testing::Values(
        TokenCase{"SELECT 1 -- x\nFROM t",
                  {{"SELECT", tkWord}, {" ", tkWhitespace}, {"1", tkInteger}, {" ", tkWhitespace},
                   {"-- x\n", tkComment}, {"FROM", tkWord}, {" ", tkWhitespace}, {"t", tkWord}}},
        // "--" is a comment only before a blank or control byte, or at the end.
        TokenCase{"--x", {{"-", tkSymbol}, {"-", tkSymbol}, {"x", tkWord}}},
        TokenCase{"5--1", {{"5", tkInteger}, {"-", tkSymbol}, {"-", tkSymbol}, {"1", tkInteger}}},
        TokenCase{"--\tx", {{"--\tx", tkComment}}},
        TokenCase{"x--", {{"x", tkWord}, {"--", tkComment}}},
        TokenCase{"#c\r\nx", {{"#c\r\n", tkComment}, {"x", tkWord}}},
        TokenCase{"/* c */", {{"/* c */", tkComment}}},
        // The server runs what an executable comment holds: its opening and
        // its "*/" are symbols, the text between is SQL.
        TokenCase{"/*!40101 SET x=1 */",
                  {{"/*!40101", tkSymbol}, {" ", tkWhitespace}, {"SET", tkWord},
                   {" ", tkWhitespace}, {"x", tkWord}, {"=", tkSymbol}, {"1", tkInteger},
                   {" ", tkWhitespace}, {"*/", tkSymbol}}},
        TokenCase{"/*!?*/?", {{"/*!", tkSymbol}, {"?", tkSymbol}, {"*/", tkSymbol}, {"?", tkSymbol}}},
        TokenCase{"/*M!100100 :p*/",
                  {{"/*M!100100", tkSymbol}, {" ", tkWhitespace}, {":", tkSymbol}, {"p", tkWord},
                   {"*/", tkSymbol}}},
        // Five or six digits make a version; fewer are the first SQL inside.
        TokenCase{"/*!1234*/", {{"/*!", tkSymbol}, {"1234", tkInteger}, {"*/", tkSymbol}}},
        TokenCase{"/*!5010012*/", {{"/*!501001", tkSymbol}, {"2", tkInteger}, {"*/", tkSymbol}}},
        // A quoted "*/" does not close it; a plain comment inside is a comment.
        TokenCase{"/*!'*/'*/", {{"/*!", tkSymbol}, {"'*/'", tkQuoted}, {"*/", tkSymbol}}},
        TokenCase{"/*!a/*?*/b*/?",
                  {{"/*!", tkSymbol}, {"a", tkWord}, {"/*?*/", tkComment}, {"b", tkWord},
                   {"*/", tkSymbol}, {"?", tkSymbol}}},
        TokenCase{"/*!a/*!?*/b*/",
                  {{"/*!", tkSymbol}, {"a", tkWord}, {"/*!?*/", tkComment}, {"b", tkWord},
                   {"*/", tkSymbol}}},
        TokenCase{"/*!a*/*/", {{"/*!", tkSymbol}, {"a", tkWord}, {"*/", tkSymbol}, {"*", tkSymbol},
                               {"/", tkSymbol}}},
        TokenCase{"/*!a", {{"/*!", tkSymbol}, {"a", tkWord}}},
        TokenCase{"/*M", {{"/*M", tkComment}}},
        // Outside one, "*/" is no symbol: "2 * 3" with a comment between.
        TokenCase{"2*/*c*/3", {{"2", tkInteger}, {"*", tkSymbol}, {"/*c*/", tkComment},
                               {"3", tkInteger}}},
        // An optimizer hint is one symbol; a "?" in it is no placeholder.
        TokenCase{"/*+ BKA(?) */?", {{"/*+ BKA(?) */", tkSymbol}, {"?", tkSymbol}}},
        // The byte after "/*" can be the "*" of the closing "*/".
        TokenCase{"/**/x", {{"/**/", tkComment}, {"x", tkWord}}},
        TokenCase{"/***/x", {{"/***/", tkComment}, {"x", tkWord}}},
        TokenCase{"/*", {{"/*", tkComment}}},
        TokenCase{"/*x", {{"/*x", tkComment}}},
        TokenCase{"a/b", {{"a", tkWord}, {"/", tkSymbol}, {"b", tkWord}}},
        TokenCase{"a//b", {{"a", tkWord}, {"/", tkSymbol}, {"/", tkSymbol}, {"b", tkWord}}}));

// "<=>" is not registered as a symbol in this dialect, so the longest match is "<=" and ">"
// follows by itself. Key words are matched in either case and keep the spelling of the text. The
// two UTF-8 bytes of "ã" stay inside the word.
INSTANTIATE_TEST_SUITE_P(
    Symbols, MySqlTokens,
    ::testing::Values(
        TokenCase{"a:=1", {{"a", tkWord}, {":=", tkSymbol}, {"1", tkInteger}}},
        TokenCase{"a<=>b", {{"a", tkWord}, {"<=", tkSymbol}, {">", tkSymbol}, {"b", tkWord}}},
        TokenCase{"x<>y", {{"x", tkWord}, {"<>", tkSymbol}, {"y", tkWord}}},
        TokenCase{"NOME like 'Jo%' and NULL",
                  {{"NOME", tkWord}, {" ", tkWhitespace}, {"like", tkKeyword}, {" ", tkWhitespace},
                   {"'Jo%'", tkQuoted}, {" ", tkWhitespace}, {"and", tkKeyword},
                   {" ", tkWhitespace}, {"NULL", tkKeyword}}},
        TokenCase{"João_2", {{"João_2", tkWord}}}));

// Dropping an executable comment would change the statement the server runs, so its parts must
// carry types that tkoSkipComments leaves alone.
TEST(MySqlTokenizer, ExecutableCommentsSurviveSkippingComments) {
    TDsMySQLTokenizer tokenizer;
    // The plain comment, the "-- d" line and the "#" line are dropped. The hint at the end goes
    // too, because it stands inside the "#" comment, which runs to the end of the text.
    EXPECT_EQ(tokenizer.TokenizeBufferToList("/*!40101 SET x=1 */ /* c */ -- d\n# e /*+ h */",
                                             {tkoSkipComments, tkoSkipWhitespace, tkoSkipEOF}),
              (TDsTokenList{{"/*!40101", tkSymbol}, {"SET", tkWord}, {"x", tkWord},
                            {"=", tkSymbol}, {"1", tkInteger}, {"*/", tkSymbol}}));
    // The same hint outside a comment is one symbol and survives the option.
    EXPECT_EQ(tokenizer.TokenizeBufferToList("SELECT /*+ h */ 1",
                                             {tkoSkipComments, tkoSkipWhitespace, tkoSkipEOF}),
              (TDsTokenList{{"SELECT", tkWord}, {"/*+ h */", tkSymbol}, {"1", tkInteger}}));
}

struct ServerCommentCase {
    uint32_t ServerVersion;
    bool MariaDB;
    std::string Text;
    // True when the text must split into symbols and SQL, false when it must come out as one
    // tkComment.
    bool Runs;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ServerCommentCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ServerCommentCase& Case, std::ostream* Out) {
    *Out << Case.Text << " on " << (Case.MariaDB ? "MariaDB " : "MySQL ") << Case.ServerVersion;
}

// Holds no tokenizer, since version and server kind come from the case and the test body has to
// build one from them.
class MySqlServerComments : public ::testing::TestWithParam<ServerCommentCase> {};

// For a known server, a versioned comment it passes over is a comment whole
// (one comment inside it included); one it runs opens with a symbol.
TEST_P(MySqlServerComments, ReadsExecutableCommentsAsThatServerDoes) {
    const ServerCommentCase& c = GetParam();
    TDsMySQLTokenizer tokenizer(c.ServerVersion, c.MariaDB);
    const TDsTokenList tokens = TokensOf(tokenizer, c.Text + "?");
    // Ends the test here when the list is empty, as back() and front() on an empty list are
    // undefined.
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back(), (TDsToken{"?", tkSymbol}));
    if (c.Runs) {
        EXPECT_EQ(tokens.front().TokenType, tkSymbol);
        EXPECT_EQ(tokens[tokens.size() - 2], (TDsToken{"*/", tkSymbol}));
    } else {
        EXPECT_EQ(tokens, (TDsTokenList{{c.Text, tkComment}, {"?", tkSymbol}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MySqlServerComments,
    ::testing::Values(ServerCommentCase{101119, true, "/*! ? */", true},
                      ServerCommentCase{101119, true, "/*!50100 ? */", true},
                      ServerCommentCase{101119, true, "/*!101119 ? */", true},
                      ServerCommentCase{101119, true, "/*!101200 ? */", false},
                      ServerCommentCase{101119, true, "/*!101200 ? /* a */ ? */", false},
                      // MariaDB passes over MySQL 5.7 and later, unless "/*M!".
                      ServerCommentCase{101119, true, "/*!80000 ? */", false},
                      ServerCommentCase{101119, true, "/*M!80000 ? */", true},
                      ServerCommentCase{101119, true, "/*M! ? */", true},
                      ServerCommentCase{80034, false, "/*!80000 ? */", true},
                      ServerCommentCase{80034, false, "/*!80035 ? */", false},
                      ServerCommentCase{80034, false, "/*M! ? */", false},
                      ServerCommentCase{80034, false, "/*M!50100 ? */", false}));

TEST(MySqlTokenizer, WithoutBackslashEscapesABackslashIsAByteAsAny) {
    // The third argument turns backslash escapes off.
    TDsMySQLTokenizer tokenizer(101119, true, false);
    // The backslash no longer protects the quote behind it, so the literal ends there and the "?"
    // is a symbol outside. With escapes on, the "?" would belong to the literal. Doubled quotes
    // still keep a literal open, and double-quoted text follows the same rule.
    EXPECT_EQ(TokensOf(tokenizer, "'a\\'?'b''c'\"\\\""),
              (TDsTokenList{{"'a\\'", tkQuoted}, {"?", tkSymbol}, {"'b''c'", tkQuoted},
                            {"\"\\\"", tkQuoted}}));
}

TEST(MySqlTokenizer, UnifiesHexNumbers) {
    TDsMySQLTokenizer tokenizer;
    // Hexadecimal, float and integer all become tkNumber. Just the type changes: "0x1F" and "1e3"
    // keep their text and are not converted to a value.
    EXPECT_EQ(tokenizer.TokenizeBufferToList("0x1F 1e3 7", {tkoUnifyNumbers, tkoSkipWhitespace,
                                                            tkoSkipEOF}),
              (TDsTokenList{{"0x1F", tkNumber}, {"1e3", tkNumber}, {"7", tkNumber}}));
}

struct DecodeCase {
    std::string Value;
    // Decoding takes place when Value is enclosed in this character and the dialect knows it as a
    // quote. Otherwise Value comes back unchanged, as for "'x'" with a double quote or "[x]" with
    // a bracket.
    char QuoteChar;
    std::string Result;
};

void PrintTo(const DecodeCase& Case, std::ostream* Out) {
    *Out << "[" << Case.Value << "] with " << Case.QuoteChar;
}

class MySqlDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(MySqlDecode, ResolvesBackslashEscapes) {
    TDsMySQLTokenizer tokenizer;
    EXPECT_EQ(tokenizer.GetQuoteState()->DecodeString(GetParam().Value, GetParam().QuoteChar),
              GetParam().Result);
}

// A lone quote is first and last byte at once but makes no pair, so it is returned as it is, while
// "''" gives an empty string. Backslash and "n" become a line feed.
INSTANTIATE_TEST_SUITE_P(
    Quotes, MySqlDecode,
    ::testing::Values(DecodeCase{"'It\\'s'", '\'', "It's"},
                      // Doubled quotes stay doubled.
                      DecodeCase{"'It''s'", '\'', "It''s"}, DecodeCase{"`order`", '`', "order"},
                      DecodeCase{"''", '\'', ""}, DecodeCase{"'a\\nb'", '\'', "a\nb"},
                      DecodeCase{"\"x\"", '"', "x"}, DecodeCase{"'x'", '"', "'x'"},
                      DecodeCase{"'", '\'', "'"}, DecodeCase{"[x]", '[', "[x]"}));

TEST(MySqlQuoteState, EncodesWithBackslashEscapes) {
    TDsMySQLTokenizer tokenizer;
    TDsQuoteState* quote = tokenizer.GetQuoteState();
    // The double quotes are escaped too, although single quotes enclose the result.
    EXPECT_EQ(quote->EncodeString("It's \\ \"x\"", '\''), "'It\\'s \\\\ \\\"x\\\"'");
    // The length 3 is needed, as a string built from the bare literal would stop at the zero byte.
    // That byte is written as a backslash and three zeros.
    EXPECT_EQ(quote->EncodeString(std::string("a\0b", 3), '"'), "\"a\\000b\"");
    EXPECT_EQ(quote->EncodeString("col", '`'), "`col`");
    // A bracket is no quote character here, so the text is returned without any quotes.
    EXPECT_EQ(quote->EncodeString("x", '['), "x");
    const std::string text = "D'Ávila \\ \"apelido\"";
    // The quote survives the round trip because it is encoded with a backslash. A doubled quote
    // would come back as two, since decoding leaves doubled quotes alone.
    EXPECT_EQ(quote->DecodeString(quote->EncodeString(text, '\''), '\''), text);
}

TEST(MySqlTokenizer, DecodesLiteralsAndNamesInTheList) {
    TDsMySQLTokenizer tokenizer;
    // After decoding, the token type is what still tells a literal from a quoted name, so both
    // types must stay as they were.
    EXPECT_EQ(tokenizer.TokenizeBufferToList("'It\\'s' `order`", {tkoDecodeStrings,
                                                                   tkoSkipWhitespace, tkoSkipEOF}),
              (TDsTokenList{{"It's", tkQuoted}, {"order", tkQuotedIdentifier}}));
}

}  // namespace
