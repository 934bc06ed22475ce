/*
 * Sets up the states that cut generic SQL text into tokens. The tokenizer's constructor installs
 * one state for each kind of token and then maps characters to states; the word and quote states
 * take the first character and read the rest of their token from the stream. EncodeString and
 * DecodeString convert between a plain value and its quoted form.
 */
#include "dbc/DsGenericSqlToken.h"

// ---------------------------------------------------------------------------
// TDsGenericSQLSymbolState

TDsGenericSQLSymbolState::TDsGenericSQLSymbolState() {
    for (const char* symbol : {"<=", ">=", "<>", "<<", ">>"}) Add(symbol);
}

// ---------------------------------------------------------------------------
// TDsGenericSQLWordState

TDsGenericSQLWordState::TDsGenericSQLWordState() {
    // Must come first: it switches every character off, and the calls after it switch the word
    // characters on.
    SetWordChars(0, 255, false);
    SetWordChars('a', 'z', true);
    SetWordChars('A', 'Z', true);
    SetWordChars('0', '9', true);
    SetWordChars('$', '$', true);
    SetWordChars('_', '_', true);
    // UTF-8 builds its non-ASCII characters from these bytes, so names in other alphabets stay one
    // word.
    SetWordChars(128, 255, true);
}

bool TDsGenericSQLWordState::IsKeyword(std::string_view Word) {
    static constexpr std::string_view Keywords[] = {"AND",  "OR",   "NOT",  "XOR",  "LIKE",
                                                    "IS",   "NULL", "TRUE", "FALSE"};
    // The bounds are the lengths of the shortest and longest entries, OR and FALSE; a longer new
    // entry needs a higher bound.
    if (Word.size() < 2 || Word.size() > 5) return false;
    for (std::string_view keyword : Keywords)
        if (SameKeywordText(keyword, Word)) return true;
    return false;
}

TDsToken TDsGenericSQLWordState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                           IDsTokenizer* Tokenizer) {
    TDsToken result = TDsWordState::NextToken(Stream, FirstChar, Tokenizer);
    // Retagged words are no names to the statement analyser, which takes tkWord. Section words
    // such as SELECT must stay out of the list, as CheckForKeyword accepts only tkWord.
    if (IsKeyword(result.Value)) result.TokenType = tkKeyword;
    return result;
}

// ---------------------------------------------------------------------------
// TDsGenericSQLQuoteState

TDsToken TDsGenericSQLQuoteState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                            IDsTokenizer* Tokenizer) {
    // A double-quoted name is an identifier.
    TDsToken result{std::string(1, FirstChar), FirstChar == '"' ? tkWord : tkQuoted};
    std::string_view rest = Stream.Rest();
    size_t from = 0;
    size_t count = rest.size();  // an unterminated literal ends with the text
    // For 'it''s' the rest is it''s' after the first quote: the pair at 2 and 3 is passed, the
    // quote at 5 closes, and count is 6.
    for (size_t quote; (quote = rest.find(FirstChar, from)) != std::string_view::npos;) {
        if (quote + 1 < rest.size() && rest[quote + 1] == FirstChar) {
            from = quote + 2;  // a doubled quote stays inside
            continue;
        }
        count = quote + 1;
        break;
    }
    // The quotes stay in Value, so a name "FROM" in double quotes does not match the key word.
    result.Value.append(rest.substr(0, count));
    Stream.Skip(count);
    return result;
}

std::string TDsGenericSQLQuoteState::EncodeString(const std::string& Value, char QuoteChar) {
    if (!IsSqlQuoteChar(QuoteChar)) return Value;
    std::string result(1, QuoteChar);
    for (char c : Value) {
        if (c == QuoteChar) result += c;
        result += c;
    }
    result += QuoteChar;
    return result;
}

std::string TDsGenericSQLQuoteState::DecodeString(const std::string& Value, char QuoteChar) {
    // The size test keeps a lone quote from passing as both the opening and the closing one.
    if (Value.size() < 2 || !IsSqlQuoteChar(QuoteChar) || Value.front() != QuoteChar ||
        Value.back() != QuoteChar)
        return Value;
    std::string result;
    for (size_t i = 1; i < Value.size(); ++i) {
        if (Value[i] == QuoteChar) {
            // A quote that is not doubled ends the value.
            if (i + 1 >= Value.size() || Value[i + 1] != QuoteChar) break;
            ++i;  // a doubled quote gives one
        }
        result += Value[i];
    }
    return result;
}

// ---------------------------------------------------------------------------
// TDsGenericSQLTokenizer

TDsGenericSQLTokenizer::TDsGenericSQLTokenizer() {
    SetNumberState(std::make_unique<TDsNumberState>());
    SetQuoteState(std::make_unique<TDsGenericSQLQuoteState>());
    SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
    SetCommentState(std::make_unique<TDsCppCommentState>());
    SetSymbolState(std::make_unique<TDsGenericSQLSymbolState>());
    SetWordState(std::make_unique<TDsGenericSQLWordState>());

    SetStandardCharacterStates();
    // These two come after the standard mapping so that it cannot replace them.
    SetCharacterState('$', '$', GetWordState());
    SetCharacterState('`', '`', GetQuoteState());
}
