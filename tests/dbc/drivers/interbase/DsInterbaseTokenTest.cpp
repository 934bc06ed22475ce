// The Interbase/Firebird dialect of the tokenizer.
#include <gtest/gtest.h>

#include "dbc/TokenTestSupport.h"
#include "dbc/drivers/interbase/DsInterbaseToken.h"

namespace {

class InterbaseTokenizer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(InterbaseTokenizer, Tokens) {
    TDsInterbaseTokenizer tokenizer;
    const TokenCase& c = GetParam();
    EXPECT_EQ(tokenizer.TokenizeBufferToList(c.Text, {tkoSkipWhitespace, tkoSkipEOF}), c.Tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterbaseTokenizer,
    ::testing::Values(
        TokenCase{"RDB$RELATION_NAME", {{"RDB$RELATION_NAME", tkWord}}},
        TokenCase{"a!=b a!<b a!>b <> >=",
                  {{"a", tkWord}, {"!=", tkSymbol}, {"b", tkWord}, {"a", tkWord},
                   {"!<", tkSymbol}, {"b", tkWord}, {"a", tkWord}, {"!>", tkSymbol},
                   {"b", tkWord}, {"<>", tkSymbol}, {">=", tkSymbol}}},
        // "--" starts a comment to the end of its line, as on the server,
        // whatever follows it; a lone "-" is a symbol, "//" no comment.
        TokenCase{"-- x's :p\ny", {{"-- x's :p\n", tkComment}, {"y", tkWord}}},
        TokenCase{"5--1\r\n-2", {{"5", tkInteger}, {"--1\r\n", tkComment}, {"-", tkSymbol}, {"2", tkInteger}}},
        TokenCase{"a - b --", {{"a", tkWord}, {"-", tkSymbol}, {"b", tkWord}, {"--", tkComment}}},
        TokenCase{"//x", {{"/", tkSymbol}, {"/", tkSymbol}, {"x", tkWord}}},
        TokenCase{"/* note */x", {{"/* note */", tkComment}, {"x", tkWord}}},
        TokenCase{"\"my \"\"t\"\"\"", {{"\"my \"\"t\"\"\"", tkWord}}},
        TokenCase{"'it''s'", {{"'it''s'", tkQuoted}}},
        // Texts of another delimiter hold apostrophes, "?" and ":NAME" as
        // they are, up to the closing delimiter before an apostrophe.
        TokenCase{"q'{it's :p}' x", {{"q", tkWord}, {"'{it's :p}'", tkQuoted}, {"x", tkWord}}},
        TokenCase{"=Q'!a'?'b!'", {{"=", tkSymbol}, {"Q", tkWord}, {"'!a'?'b!'", tkQuoted}}},
        TokenCase{"q'(a)b)' q'[]'q'<x>'", {{"q", tkWord}, {"'(a)b)'", tkQuoted}, {"q", tkWord},
                                          {"'[]'", tkQuoted}, {"q", tkWord}, {"'<x>'", tkQuoted}}},
        TokenCase{"q'{open", {{"q", tkWord}, {"'{open", tkQuoted}}},
        // Not after a word that merely ends in q, nor before a blank.
        TokenCase{"aq'x'y' q' x'", {{"aq", tkWord}, {"'x'", tkQuoted}, {"y", tkWord},
                                    {"' q'", tkQuoted}, {"x", tkWord}, {"'", tkQuoted}}},
        TokenCase{"12 3.5 .5e2", {{"12", tkInteger}, {"3.5", tkFloat}, {".5e2", tkFloat}}},
        TokenCase{"x is not null", {{"x", tkWord}, {"is", tkKeyword}, {"not", tkKeyword},
                                    {"null", tkKeyword}}},
        TokenCase{"situa\xC3\xA7\xC3\xA3o = ?",
                  {{"situa\xC3\xA7\xC3\xA3o", tkWord}, {"=", tkSymbol}, {"?", tkSymbol}}}));

TEST(InterbaseTokenizerQuotes, DoubledInnerQuoteDecodesSingle) {
    TDsInterbaseTokenizer tokenizer;
    EXPECT_EQ(tokenizer.GetQuoteState()->DecodeString("\"a\"\"b\"", '"'), "a\"b");
}

}  // namespace
