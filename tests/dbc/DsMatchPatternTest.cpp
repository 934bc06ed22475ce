#include <gtest/gtest.h>

#include <string>

#include "dbc/DsMatchPattern.h"
#include "support/ChildProcess.h"

namespace {

struct PatternCase {
    std::string Pattern;
    std::string Text;
    int Expected;
};

class DsMatchPatternCodes : public ::testing::TestWithParam<PatternCase> {};

TEST_P(DsMatchPatternCodes, GivesTheResultCode) {
    const auto& c = GetParam();
    EXPECT_EQ(MatchPattern(c.Pattern, c.Text), c.Expected)
        << "pattern \"" << c.Pattern << "\" text \"" << c.Text << "\"";
    EXPECT_EQ(IsMatch(c.Pattern, c.Text), c.Expected == MATCH_VALID);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DsMatchPatternCodes,
    ::testing::Values(
        // Literals, case folding and the end conditions.
        PatternCase{"a*", "ABC", MATCH_VALID},
        PatternCase{"abc", "ab", MATCH_ABORT},
        PatternCase{"ab", "abc", MATCH_END},
        PatternCase{"abc", "abd", MATCH_LITERAL},
        PatternCase{"", "", MATCH_VALID},
        PatternCase{"*", "", MATCH_VALID},
        PatternCase{"a**", "a", MATCH_VALID},
        PatternCase{"a?c", "AxC", MATCH_VALID},
        PatternCase{"Ação", "AÇÃO", MATCH_VALID},
        PatternCase{"ωμ*", "ΩΜΈΓΑ", MATCH_VALID},
        PatternCase{"*ква", "МОСКВА", MATCH_VALID},
        PatternCase{"[α-ω]x", "ΣX", MATCH_VALID},
        // Character sets.
        PatternCase{"a[xy]c", "abc", MATCH_RANGE},
        PatternCase{"a[xby]c", "abc", MATCH_VALID},
        PatternCase{"a[", "ab", MATCH_PATTERN},
        PatternCase{"[]", "a", MATCH_PATTERN},
        PatternCase{"[!]", "a", MATCH_PATTERN},
        PatternCase{"[a-]", "a", MATCH_PATTERN},
        PatternCase{"[ab", "b", MATCH_PATTERN},
        PatternCase{"[!a-c]x", "dx", MATCH_VALID},
        PatternCase{"[^a-c]x", "bx", MATCH_RANGE},
        PatternCase{"[z-a]", "m", MATCH_VALID},
        PatternCase{"[0-9][0-9]", "42", MATCH_VALID},
        // Stars: any run of characters, including none.
        PatternCase{"*c", "abc", MATCH_VALID},
        PatternCase{"*c", "abd", MATCH_ABORT},
        PatternCase{"x*yz", "xq", MATCH_ABORT},
        PatternCase{"x*yz", "xabyz", MATCH_VALID},
        PatternCase{"*b*d", "abcd", MATCH_VALID},
        PatternCase{"a*b", "axxbxb", MATCH_VALID},
        PatternCase{"*?", "", MATCH_ABORT},
        PatternCase{"*??", "ab", MATCH_VALID},
        PatternCase{"*[0-9]", "abc7", MATCH_VALID},
        PatternCase{"*.*.*.*", "10.0.0.1", MATCH_VALID},
        PatternCase{"*.*.*.*", "10.0.0", MATCH_ABORT},
        // "?" and sets take a character of several bytes whole: none is
        // split, so what follows it lines up (a byte that starts no UTF-8
        // character is one alone).
        PatternCase{"jo?o", "JOÃO", MATCH_VALID},
        PatternCase{"?b", "😀b", MATCH_VALID},
        PatternCase{"??", "ã", MATCH_ABORT},
        PatternCase{"a?c", "a\xFF" "c", MATCH_VALID},
        PatternCase{"[ãé]x", "Éx", MATCH_VALID},
        PatternCase{"[a-z]", "ã", MATCH_RANGE},
        PatternCase{"[!a-z]", "ã", MATCH_VALID},
        PatternCase{"[à-ú]?", "çã", MATCH_VALID},
        PatternCase{"*[ç]", "aç", MATCH_VALID},
        PatternCase{"*?ã", "😀ã", MATCH_VALID},
        PatternCase{"*??", "ã", MATCH_ABORT}));

// Many stars over a long text that does not match end: a star gives up
// once what follows it ran out of text, where each star multiplied the tries
// by the text's length. In a child with a time limit; the results stay those
// of trying every place.
TEST(DsMatchPattern, ManyStarsOverALongTextEnd) {
    const std::string as(4000, 'a');
    const struct {
        std::string Pattern, Text;
        int Expected;
    } cases[] = {
        {"*a*a*a*a*a*a*a*b", as, MATCH_ABORT},
        {"*a*a*a*a*a*a*a*a", as, MATCH_VALID},
        {"*?*?*?*?*?*?*b*", as, MATCH_ABORT},
        {"*[a-b]*a*a*a*a*c?", as + "c", MATCH_ABORT},
        {"*a*a*a*a*a*a*c?", as + "cd", MATCH_VALID},
        {"*.*.*.*", std::string(3000, '.') + "x", MATCH_VALID},
        {"*.*.*.*.*.*.*y", std::string(3000, '.'), MATCH_ABORT},
    };
    for (const auto& c : cases) {
        const int code = childprocess::Run([&] { return MatchPattern(c.Pattern, c.Text) == c.Expected ? 0 : 1; }, 30);
        EXPECT_EQ(code, 0) << c.Pattern;
    }
}

// Tens of thousands of stars, as a LIKE pattern held in a field can have:
// each star took a call of its own and the stack overflowed, ending the
// program. In a child with a time limit.
TEST(DsMatchPattern, TensOfThousandsOfStarsEnd) {
    std::string stars;
    for (int i = 0; i < 200000; ++i) stars += "*a";
    const std::string as(200000, 'a');
    const struct {
        std::string Pattern, Text;
        int Expected;
    } cases[] = {
        {stars, as, MATCH_VALID},
        {stars, as + "b", MATCH_ABORT},
        {stars + "b", as, MATCH_ABORT},
        {stars.substr(2), as.substr(2), MATCH_ABORT},
        {"a" + stars, "b" + as, MATCH_LITERAL},
    };
    for (const auto& c : cases) {
        const int code = childprocess::Run([&] { return MatchPattern(c.Pattern, c.Text) == c.Expected ? 0 : 1; }, 60);
        EXPECT_EQ(code, 0) << c.Pattern.substr(0, 8) << " over " << c.Text.size() << " bytes";
    }
    EXPECT_EQ(childprocess::Run([&] { return MatchAfterStar(stars, as) == MATCH_VALID ? 0 : 1; }, 60), 0);
}

TEST(DsMatchPattern, AfterStarContinuesFromTheStar) {
    EXPECT_EQ(MatchAfterStar("*d", "abcd"), MATCH_VALID);
    EXPECT_EQ(MatchAfterStar("*D", "abc"), MATCH_ABORT);
    EXPECT_EQ(MatchAfterStar("?d", "xyzd"), MATCH_VALID);
    EXPECT_EQ(MatchAfterStar("??", "x"), MATCH_ABORT);
}

}  // namespace
