// The Transact-SQL tokenizer: a table of texts and the tokens they give.
#include <random>

#include <gtest/gtest.h>

#include "dbc/drivers/dblib/DsSybaseToken.h"

namespace {

// Checks how Transact-SQL text is cut into tokens, in the default dialect and in ASA, and how
// quoted text is encoded and decoded. Show turns a token list into one line of "type:value" pairs,
// so that a table row can state its expectation as text; "a-1" gives "9:a 6:- 3:1". It leaves out
// whitespace and end tokens, so those tables cannot notice lost blanks. The last test makes up for
// that by joining the values of every token and comparing the result with the input.
std::string Show(const TDsTokenList& Tokens) {
    std::string out;
    for (const TDsToken& t : Tokens) {
        if (t.TokenType == tkEOF || t.TokenType == tkWhitespace) continue;
        if (!out.empty()) out += " ";
        out += std::to_string(t.TokenType) + ":" + t.Value;
    }
    return out;
}

TEST(SybaseTokenizer, SplitsTheDialectsTokens) {
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"[first name]", "9:[first name]"},
        {"'O''Neil'", "7:'O''Neil'"},
        {"\"Name\"", "9:\"Name\""},
        {"0x1F", "4:0x1F"},
        {"0X", "4:0X"},
        // The number ends before "x"; the tokenizer joins an integer and the word
        // right after it.
        {"00x1", "9:00x1"},
        {"1e5 1.5E-3", "2:1e5 2:1.5E-3"},
        {"12ex", "2:12 9:ex"},
        {". .5", "6:. 2:.5"},
        {"a-1", "9:a 6:- 3:1"},
        {"a--x", "9:a 12:--x"},
        {"/* c */ / //", "12:/* c */ 6:/ 6:/ 6:/"},
        // Block comments nest; "//" is no comment.
        {"/* a /* b */ ? */ ?", "12:/* a /* b */ ? */ 6:?"},
        {"/*/* ? */", "12:/*/* ? */"},
        {"/**/?", "12:/**/ 6:?"},
        {"/*a*/*/", "12:/*a*/ 6:* 6:/"},
        {"// ?", "6:/ 6:/ 6:?"},
        {"!= !< <> ==", "6:!= 6:!< 6:<> 6:= 6:="},
        {"@@identity #tmp @p", "9:@@identity 9:#tmp 9:@p"},
        {"[a]]b]", "9:[a] 7:]b]"},
        {"x is not null", "9:x 10:is 10:not 10:null"},
        {"'open", "7:'open"},
    };
    // One tokenizer serves the whole table, so no state of one text may carry over into the next,
    // not even from the unclosed quote.
    TDsSybaseTokenizer tokenizer;
    for (const Case& c : cases)
        EXPECT_EQ(Show(tokenizer.TokenizeBufferToList(c.text, {})), c.tokens) << c.text;
}

TEST(SybaseTokenizer, TheASADialectReadsSlashesAsALineComment) {
    TDsSybaseTokenizer tokenizer(TDsSybaseDialect::ASA);
    const struct {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"a // ? b\n?", "9:a 12:// ? b\n 6:?"},
        {"a//?", "9:a 12://?"},
        {"a / ? /", "9:a 6:/ 6:? 6:/"},
        // ASA's block comments do not nest.
        {"/* /* */ ?", "12:/* /* */ 6:?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(tokenizer.TokenizeBufferToList(c.text, {})), c.tokens) << c.text;
}

TEST(SybaseTokenizer, QuotesEncodeAndDecode) {
    TDsSybaseQuoteState quotes;
    // An opening bracket as the quote character is closed by its counterpart, not by itself.
    EXPECT_EQ(quotes.EncodeString("a b", '['), "[a b]");
    EXPECT_EQ(quotes.EncodeString("x", '\''), "'x'");
    // A quote inside is doubled: the literal reads back as one token.
    EXPECT_EQ(quotes.EncodeString("O'Neil", '\''), "'O''Neil'");
    EXPECT_EQ(quotes.EncodeString("a\"b", '"'), "\"a\"\"b\"");
    TDsSybaseTokenizer tokenizer;
    // With the end token skipped, the list must be exactly one token, holding the text without its
    // quotes.
    EXPECT_EQ(tokenizer.TokenizeBufferToList("'O''Neil'", {tkoSkipEOF, tkoDecodeStrings}),
              (TDsTokenList{{"O'Neil", tkQuoted}}));
    EXPECT_EQ(quotes.DecodeString("'O''Neil'", '\''), "O'Neil");
    EXPECT_EQ(quotes.DecodeString("''", '\''), "");
    EXPECT_EQ(quotes.DecodeString("[a b]", '['), "a b");
    // Text that does not start with the quote comes back unchanged.
    EXPECT_EQ(quotes.DecodeString("plain", '\''), "plain");
}

TEST(SybaseTokenizer, LosesNoByteOfAnyText) {
    // A bounded run over random texts of the dialect's special characters.
    const std::string alphabet = "'\"[]-/*.0123456789eExX@#$_ab!<>=\r\n \xc3\xa9";
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(28);
    TDsSybaseTokenizer tokenizer;
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 23, so the empty text is covered too.
        std::string text(random() % 24, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        std::string joined;
        // No options are passed, so whitespace tokens stay in the list; without them the joined
        // text would fall short.
        for (const TDsToken& token : tokenizer.TokenizeBufferToList(text, {})) joined += token.Value;
        ASSERT_EQ(joined, text);
    }
}

}  // namespace
