// The tokenizer framework (states, trie, options) and the generic SQL dialect.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsTokenizer.h"
#include "dbc/TokenTestSupport.h"
#include "rtl/Classes.h"

namespace {

// ---------------------------------------------------------------------------
// The generic dialect

class GenericTokens : public ::testing::TestWithParam<TokenCase> {
protected:
    // A new tokenizer for each case, as googletest builds the fixture anew for each parameter.
    TDsGenericSQLTokenizer Tokenizer;
};

TEST_P(GenericTokens, CutsTextIntoTypedTokens) {
    // Blanks and comments are part of the comparison, so joined together the expected tokens give
    // back the input text.
    EXPECT_EQ(TokensOf(Tokenizer, GetParam().Text), GetParam().Tokens);
}

// The types differ from the MySQL dialect: a backtick text is tkQuoted, a double-quoted one is
// tkWord, and "//" opens a line comment. The longest registered symbol is taken first, so "<<="
// gives "<<" and "=", while "->" is not registered and splits. A key word must match the whole
// word in any case, so "ANDY" stays a word.
INSTANTIATE_TEST_SUITE_P(
    Dialect, GenericTokens,
    ::testing::Values(
        TokenCase{"a<=b", {{"a", tkWord}, {"<=", tkSymbol}, {"b", tkWord}}},
        // The symbol state reads the "b", finds no "<b" and gives it back.
        TokenCase{"a<b", {{"a", tkWord}, {"<", tkSymbol}, {"b", tkWord}}},
        TokenCase{"->", {{"-", tkSymbol}, {">", tkSymbol}}},
        TokenCase{"<<=", {{"<<", tkSymbol}, {"=", tkSymbol}}},
        TokenCase{"a<>b>=c>>d", {{"a", tkWord}, {"<>", tkSymbol}, {"b", tkWord}, {">=", tkSymbol},
                                 {"c", tkWord}, {">>", tkSymbol}, {"d", tkWord}}},
        TokenCase{"-5", {{"-", tkSymbol}, {"5", tkInteger}}},
        TokenCase{".5", {{".5", tkFloat}}},
        TokenCase{".", {{".", tkSymbol}}},
        TokenCase{"1.", {{"1.", tkFloat}}},
        TokenCase{"1..2", {{"1.", tkFloat}, {".2", tkFloat}}},
        TokenCase{"t.a", {{"t", tkWord}, {".", tkSymbol}, {"a", tkWord}}},
        TokenCase{"12abc", {{"12abc", tkWord}}},
        TokenCase{"1e", {{"1e", tkWord}}},
        TokenCase{"12 abc", {{"12", tkInteger}, {" ", tkWhitespace}, {"abc", tkWord}}},
        TokenCase{"'it''s'", {{"'it''s'", tkQuoted}}},
        TokenCase{"'a'b", {{"'a'", tkQuoted}, {"b", tkWord}}},
        TokenCase{"'abc", {{"'abc", tkQuoted}}},
        TokenCase{"`a b`", {{"`a b`", tkQuoted}}},
        TokenCase{"\"Name\"", {{"\"Name\"", tkWord}}},
        TokenCase{"x/*c*/y", {{"x", tkWord}, {"/*c*/", tkComment}, {"y", tkWord}}},
        TokenCase{"a//c\r\nb", {{"a", tkWord}, {"//c\r\n", tkComment}, {"b", tkWord}}},
        TokenCase{"a/b", {{"a", tkWord}, {"/", tkSymbol}, {"b", tkWord}}},
        TokenCase{"/*x", {{"/*x", tkComment}}},
        TokenCase{"a \t\r\n b", {{"a", tkWord}, {" \t\r\n ", tkWhitespace}, {"b", tkWord}}},
        TokenCase{"x AND y or Null iS not", {{"x", tkWord}, {" ", tkWhitespace},
                                             {"AND", tkKeyword}, {" ", tkWhitespace},
                                             {"y", tkWord}, {" ", tkWhitespace},
                                             {"or", tkKeyword}, {" ", tkWhitespace},
                                             {"Null", tkKeyword}, {" ", tkWhitespace},
                                             {"iS", tkKeyword}, {" ", tkWhitespace},
                                             {"not", tkKeyword}}},
        TokenCase{"ANDY $x_1", {{"ANDY", tkWord}, {" ", tkWhitespace}, {"$x_1", tkWord}}},
        // Every byte of a UTF-8 sequence belongs to the word.
        TokenCase{"Conceição=São", {{"Conceição", tkWord}, {"=", tkSymbol}, {"São", tkWord}}},
        TokenCase{"ÉRICA", {{"ÉRICA", tkWord}}},
        TokenCase{"\x7f~", {{"\x7f", tkSymbol}, {"~", tkSymbol}}}));

// ---------------------------------------------------------------------------
// Options

struct OptionCase {
    // A text, the options to tokenize it with and the exact list expected, including the
    // end-of-text token unless tkoSkipEOF is set.
    std::string Text;
    TDsTokenizeOptions Options;
    std::vector<TDsToken> Tokens;
};

// Shows the options as their bit mask, so a failing case reads for example "options 28". It must
// stay in the namespace of OptionCase for googletest to find it.
void PrintTo(const OptionCase& Case, std::ostream* Out) {
    *Out << '"' << Case.Text << "\" options " << Case.Options.ToMask();
}

class GenericOptions : public ::testing::TestWithParam<OptionCase> {
protected:
    TDsGenericSQLTokenizer Tokenizer;
};

TEST_P(GenericOptions, ShapeTheTokenList) {
    // Calls the tokenizer directly, so the options of the case are the ones that apply and the
    // end-of-text token shows up in the result.
    EXPECT_EQ(Tokenizer.TokenizeBufferToList(GetParam().Text, GetParam().Options),
              GetParam().Tokens);
}

// Without options even an empty text yields one tkEOF token with empty text. With tkoUnifyNumbers
// "12abc" stays "12" and "abc", whereas without it the two merge into one word. "--" opens no
// comment in this dialect, so "b--x" keeps both dashes as symbols. Decoding also strips the quotes
// of "Name" although its type is tkWord.
INSTANTIATE_TEST_SUITE_P(
    Tokenize, GenericOptions,
    ::testing::Values(
        OptionCase{"", {}, {{"", tkEOF}}},
        OptionCase{"", {tkoSkipEOF}, {}},
        OptionCase{"a b", {tkoSkipWhitespace}, {{"a", tkWord}, {"b", tkWord}, {"", tkEOF}}},
        OptionCase{"12abc", {tkoUnifyNumbers, tkoSkipEOF}, {{"12", tkNumber}, {"abc", tkWord}}},
        OptionCase{"1 2.5 .5", {tkoUnifyNumbers, tkoSkipWhitespace, tkoSkipEOF},
                   {{"1", tkNumber}, {"2.5", tkNumber}, {".5", tkNumber}}},
        OptionCase{"a  \t\r\nb", {tkoUnifyWhitespace, tkoSkipEOF},
                   {{"a", tkWord}, {" ", tkWhitespace}, {"b", tkWord}}},
        // 28: statement analysis with clean-up.
        OptionCase{"a /*c*/ b--x", {tkoSkipComments, tkoSkipEOF, tkoUnifyWhitespace},
                   {{"a", tkWord}, {" ", tkWhitespace}, {"b", tkWord}, {"-", tkSymbol},
                    {"-", tkSymbol}, {"x", tkWord}}},
        OptionCase{"'it''s' \"Name\" ''", {tkoDecodeStrings, tkoSkipWhitespace, tkoSkipEOF},
                   {{"it's", tkQuoted}, {"Name", tkWord}, {"", tkQuoted}}},
        // A word merges only with an integer right before it: not across a
        // skipped blank or comment.
        OptionCase{"12 abc", {tkoSkipWhitespace, tkoSkipEOF}, {{"12", tkInteger}, {"abc", tkWord}}},
        OptionCase{"12/**/abc", {tkoSkipComments, tkoSkipEOF}, {{"12", tkInteger}, {"abc", tkWord}}},
        // A dropped comment that joined two tokens leaves one blank in its
        // place, as the server reads it; none where a blank is beside it or
        // at either end of the text.
        OptionCase{"a/*c*/FROM", {tkoSkipComments, tkoSkipEOF, tkoUnifyWhitespace},
                   {{"a", tkWord}, {" ", tkWhitespace}, {"FROM", tkWord}}},
        OptionCase{"a/*1*//*2*/b /*3*/c/*4*/ d", {tkoSkipComments, tkoSkipEOF, tkoUnifyWhitespace},
                   {{"a", tkWord}, {" ", tkWhitespace}, {"b", tkWord}, {" ", tkWhitespace},
                    {"c", tkWord}, {" ", tkWhitespace}, {"d", tkWord}}},
        OptionCase{"/*c*/a/*c*/", {tkoSkipComments, tkoUnifyWhitespace}, {{"a", tkWord}, {"", tkEOF}}},
        OptionCase{"1//c\n2", {tkoSkipComments, tkoSkipEOF, tkoUnifyWhitespace},
                   {{"1", tkInteger}, {" ", tkWhitespace}, {"2", tkInteger}}},
        OptionCase{"'a/*c*/b'/*c*/'d'", {tkoSkipComments, tkoSkipEOF, tkoUnifyWhitespace},
                   {{"'a/*c*/b'", tkQuoted}, {" ", tkWhitespace}, {"'d'", tkQuoted}}}));

// Stored or passed masks depend on these values, so reordering the options would change their
// meaning. With one bit per option, 28 is 4+8+16, 78 is 2+4+8+64 and 106 is 2+8+32+64. The 8
// occurs in all three and is tkoSkipEOF; 4 is tkoSkipComments, 16 tkoUnifyWhitespace and 32
// tkoUnifyNumbers.
TEST(TokenizeOptions, KeepTheirBitValues) {
    EXPECT_EQ(TDsTokenizeOptions({tkoSkipUnknown}).ToMask(), 1u);
    EXPECT_EQ(TDsTokenizeOptions({tkoSkipComments, tkoSkipEOF, tkoUnifyWhitespace}).ToMask(), 28u);
    EXPECT_EQ(TDsTokenizeOptions({tkoSkipWhitespace, tkoSkipComments, tkoSkipEOF, tkoDecodeStrings})
                  .ToMask(),
              78u);
    EXPECT_EQ(TDsTokenizeOptions({tkoSkipWhitespace, tkoSkipEOF, tkoUnifyNumbers, tkoDecodeStrings})
                  .ToMask(),
              106u);
}

// The four entry points must agree token by token, with the buffer list form as the reference.
TEST(GenericTokenizer, ArrayAndStreamFormsGiveTheListTokens) {
    TDsGenericSQLTokenizer tokenizer;
    const std::string text = "SELECT a, 'b' FROM t -- x";
    const TDsTokenList list = tokenizer.TokenizeBufferToList(text, {});
    EXPECT_EQ(tokenizer.TokenizeBuffer(text, {}), list);

    // The stream is read from its current position.
    TStringStream stream("xyz " + text);
    // "xyz " is four bytes long, so position 4 is where the text of the reference list begins.
    // Starting at 0 would add a word and a blank in front.
    stream.SetPosition(4);
    EXPECT_EQ(tokenizer.TokenizeStreamToList(&stream, {}), list);
    // Set back to the same start, since the call before has read from this stream.
    stream.SetPosition(4);
    EXPECT_EQ(tokenizer.TokenizeStream(&stream, {}), list);
}

// ---------------------------------------------------------------------------
// Quoting in the generic dialect

struct QuoteCase {
    std::string Value;
    // The quote to remove. A Value that is not enclosed in it must come back unchanged.
    char QuoteChar;
    std::string Result;
};

void PrintTo(const QuoteCase& Case, std::ostream* Out) {
    *Out << "[" << Case.Value << "] with " << Case.QuoteChar;
}

class GenericDecode : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(GenericDecode, RemovesQuotesAndUndoublesThem) {
    TDsGenericSQLTokenizer tokenizer;
    // Works on a finished token text, with no scan before it, so malformed values that the
    // tokenizer would not cut this way can be tried too.
    EXPECT_EQ(tokenizer.GetQuoteState()->DecodeString(GetParam().Value, GetParam().QuoteChar),
              GetParam().Result);
}

// In "'it''s'" the outer quotes go and the doubled one becomes single. "'a'b'" also begins and
// ends with the quote, but the one after "a" is followed by "b" and therefore ends the text. A
// missing end quote or a lone quote leaves the value as it is.
INSTANTIATE_TEST_SUITE_P(
    Quotes, GenericDecode,
    ::testing::Values(QuoteCase{"'it''s'", '\'', "it's"}, QuoteCase{"''", '\'', ""},
                      QuoteCase{"\"a\"\"b\"", '"', "a\"b"}, QuoteCase{"`x`", '`', "x"},
                      // The text ends at the first quote that is not doubled.
                      QuoteCase{"'a'b'", '\'', "a"},
                      // Not quoted with QuoteChar: unchanged.
                      QuoteCase{"'a'", '"', "'a'"}, QuoteCase{"'abc", '\'', "'abc"},
                      QuoteCase{"'", '\'', "'"}, QuoteCase{"[a]", '[', "[a]"}));

TEST(GenericQuoteState, EncodesByDoublingTheQuote) {
    TDsGenericSQLTokenizer tokenizer;
    // Borrowed from the tokenizer, so it must not be used after the tokenizer is gone.
    TDsQuoteState* quote = tokenizer.GetQuoteState();
    EXPECT_EQ(quote->EncodeString("it's", '\''), "'it''s'");
    EXPECT_EQ(quote->EncodeString("a\"b", '"'), "\"a\"\"b\"");
    // An empty text still gets its pair of quotes.
    EXPECT_EQ(quote->EncodeString("", '`'), "``");
    // A bracket is no quote character in this dialect, so nothing is added.
    EXPECT_EQ(quote->EncodeString("x", '['), "x");
    // The text holds three quotes, each of which is doubled and then undone. The last two stand
    // next to the closing quote, where a miscounted pair would end the literal too early.
    EXPECT_EQ(quote->DecodeString(quote->EncodeString("o'neil ''", '\''), '\''), "o'neil ''");
}

// ---------------------------------------------------------------------------
// The framework's base states in a small dialect of their own

class TBaseStatesTokenizer : public TDsTokenizer {
public:
    // The states are installed before the character map is filled, because SetCharacterState is
    // handed the pointer the getter returns at that moment; a state not yet set would be passed as
    // null.
    explicit TBaseStatesTokenizer(bool WithSymbols) {
        SetNumberState(std::make_unique<TDsNumberState>());
        SetQuoteState(std::make_unique<TDsQuoteState>());
        SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
        SetCommentState(std::make_unique<TDsCCommentState>());
        // Kept in a local variable so that its characters can be set before it is handed over.
        // After the move the variable is empty.
        auto word = std::make_unique<TDsWordState>();
        word->SetWordChars('a', 'z', true);
        SetWordState(std::move(word));
        // With false the getter keeps returning null and "+", "<", "=", ">" and ":" are mapped to
        // nothing. This lets a test see what other states do when they have no symbol state to
        // hand over to.
        if (WithSymbols) {
            SetSymbolState(std::make_unique<TDsSymbolState>());
            // Also creates the nodes "<" and "<=" on the way. "<=" is a mere prefix and no symbol
            // by itself.
            GetSymbolState()->Add("<=>");
            GetSymbolState()->Add(":=");
            SetCharacterState('+', '+', GetSymbolState());
            // The range covers "<", "=" and ">", which are neighbours in ASCII.
            SetCharacterState('<', '>', GetSymbolState());
            SetCharacterState(':', ':', GetSymbolState());
        }
        SetCharacterState(0, 32, GetWhitespaceState());
        SetCharacterState('a', 'z', GetWordState());
        SetCharacterState('0', '9', GetNumberState());
        SetCharacterState('-', '.', GetNumberState());  // "-" and "."
        SetCharacterState('\'', '\'', GetQuoteState());
        SetCharacterState('/', '/', GetCommentState());
        // Passes an address, not ownership. The comment state proper is already the C comment
        // state, so a second kind of comment is reached through the character map alone.
        SetCharacterState('#', '#', &FLineComment);
        SetCharacterState(250, 1000, GetWordState());  // clamped to 255
    }

private:
    // Lives in the tokenizer itself, because the character map refers to it by address.
    TDsCommentState FLineComment;
};

class BaseStates : public ::testing::TestWithParam<TokenCase> {
protected:
    // Built with symbols, so "-", "." and "/" can be handed over to a symbol state when they open
    // no number or comment.
    TBaseStatesTokenizer Tokenizer{true};
};

TEST_P(BaseStates, FollowTheirScanningRules) {
    EXPECT_EQ(TokensOf(Tokenizer, GetParam().Text), GetParam().Tokens);
}

// For "-.x" the number state reads the minus and the point, finds no digit and hands over the
// minus alone; the point is then read again and handed over too. It does not look at what stands
// before a minus, so "1-2" gives "1" and "-2". In the last case the map sends both bytes to the
// word state, but the second does not continue a word, so each becomes a word of its own.
INSTANTIATE_TEST_SUITE_P(
    Framework, BaseStates,
    ::testing::Values(
        TokenCase{"-5", {{"-5", tkInteger}}},
        TokenCase{"-1.5", {{"-1.5", tkFloat}}},
        TokenCase{"-.5", {{"-.5", tkFloat}}},
        // A minus or point without digits is handed to the symbol state.
        TokenCase{"-x", {{"-", tkSymbol}, {"x", tkWord}}},
        TokenCase{"-.x", {{"-", tkSymbol}, {".", tkSymbol}, {"x", tkWord}}},
        TokenCase{"1-2", {{"1", tkInteger}, {"-2", tkInteger}}},
        // The base quote state knows no doubling and closes an open literal.
        TokenCase{"'abc", {{"'abc'", tkQuoted}}},
        TokenCase{"'a''b'", {{"'a'", tkQuoted}, {"'b'", tkQuoted}}},
        // A line comment stops before the line break.
        TokenCase{"#x\ny", {{"#x", tkComment}, {"\n", tkWhitespace}, {"y", tkWord}}},
        // The C comment state reads "/*" comments only; the opening "*" does
        // not close the comment.
        TokenCase{"/*/x*/y", {{"/*/x*/", tkComment}, {"y", tkWord}}},
        TokenCase{"//x", {{"/", tkSymbol}, {"/", tkSymbol}, {"x", tkWord}}},
        // The longest registered symbol wins; the trie climbs back from a
        // prefix that is no symbol.
        TokenCase{"<=>", {{"<=>", tkSymbol}}},
        TokenCase{"<=x", {{"<", tkSymbol}, {"=", tkSymbol}, {"x", tkWord}}},
        TokenCase{"a:=b", {{"a", tkWord}, {":=", tkSymbol}, {"b", tkWord}}},
        // Bytes no state claims.
        TokenCase{"a@b", {{"a", tkWord}, {"@", tkUnknown}, {"b", tkWord}}},
        TokenCase{"\xfa\xff", {{"\xfa", tkWord}, {"\xff", tkWord}}}));

TEST(BaseTokenizer, SkipsUnknownBytesOnRequest) {
    TBaseStatesTokenizer tokenizer(true);
    // Dropping the unknown bytes must not join their neighbours: "a" and "b" remain two words.
    EXPECT_EQ(tokenizer.TokenizeBufferToList("a@@b", {tkoSkipUnknown, tkoSkipEOF}),
              (TDsTokenList{{"a", tkWord}, {"b", tkWord}}));
    // An unknown byte between an integer and a word keeps them apart.
    EXPECT_EQ(tokenizer.TokenizeBufferToList("1@a", {tkoSkipEOF}),
              (TDsTokenList{{"1", tkInteger}, {"@", tkUnknown}, {"a", tkWord}}));
}

// The number state meets a "-" without digits and the comment state a "/" without "*". Both would
// normally hand over to the symbol state; with none installed, the byte must become a tkUnknown
// token instead of a null pointer being followed.
TEST(BaseTokenizer, WithoutSymbolStateDelegationGivesUnknown) {
    TBaseStatesTokenizer tokenizer(false);
    EXPECT_EQ(tokenizer.GetSymbolState(), nullptr);
    EXPECT_EQ(TokensOf(tokenizer, "-x/"),
              (TDsTokenList{{"-", tkUnknown}, {"x", tkWord}, {"/", tkUnknown}}));
}

TEST(BaseTokenizer, DecodesOnlyTokensOfQuoteStates) {
    TBaseStatesTokenizer tokenizer(true);
    // The open "'b" can be decoded because the base quote state adds the missing quote while
    // scanning, so the decoder sees "'b'".
    EXPECT_EQ(tokenizer.TokenizeBufferToList("'a' 'b", {tkoDecodeStrings, tkoSkipWhitespace,
                                                        tkoSkipEOF}),
              (TDsTokenList{{"a", tkQuoted}, {"b", tkQuoted}}));
    // The tokenizer took this state over as a unique_ptr, so the pointer is just borrowed.
    TDsQuoteState* quote = tokenizer.GetQuoteState();
    // The base state puts quotes around the text and does not touch the one inside. Doubling or
    // escaping is up to the dialects.
    EXPECT_EQ(quote->EncodeString("it's", '\''), "'it's'");
    EXPECT_EQ(quote->DecodeString("'x'", '\''), "x");
    // Called directly there is no scan to add the missing quote, so the open text comes back
    // unchanged.
    EXPECT_EQ(quote->DecodeString("'x", '\''), "'x");
}

TEST(SymbolTrie, ClimbsToTheLongestValidNode) {
    TDsSymbolRootNode root;
    // Creates a chain of three nodes: "!", "!=" and "!==".
    root.Add("!==");
    // A single character is a valid symbol even if it was registered just as the start of a longer
    // one. This gives the climb back a place to stop.
    EXPECT_TRUE(root.FindChildWithChar('!')->Valid);
    // The path is relative to the node it starts from, so "=" leads from "!" to "!=".
    TDsSymbolNode* partial = root.FindChildWithChar('!')->FindDescendant("=");
    ASSERT_NE(partial, nullptr);
    // "!=" was never added by itself, so its node exists as a step towards "!==" but must not be
    // returned as a symbol.
    EXPECT_FALSE(partial->Valid);
    // GetAncestry puts the symbol together from the characters between the root and the node.
    EXPECT_EQ(root.FindChildWithChar('!')->FindDescendant("==")->GetAncestry(), "!==");

    TDsTokenizerStream stream("!=x");
    char first;
    // NextSymbol expects the first character to be read already, as the tokenizer has done when it
    // chooses a state by that character.
    ASSERT_TRUE(stream.Read(first));
    // From "!" the search goes down to "!=", where "x" leads nowhere. "!=" is not valid, so it
    // climbs one step back to "!".
    EXPECT_EQ(root.NextSymbol(stream, first), "!");
    // Just the "!" stays consumed. Without giving the other two back, the characters after a
    // failed longer match would be lost to the next token.
    EXPECT_EQ(stream.GetPosition(), 1u);  // "=" and "x" given back
}

}  // namespace
