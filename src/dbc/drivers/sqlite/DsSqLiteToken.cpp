/*
 * Splits SQL text into tokens by their first character. The tokenizer ties characters to state
 * objects, and a state's NextToken gets that character already taken from the stream and reads on
 * from there. A state that reads too far steps the stream back, so that the next token starts in
 * the right place. The number and comment states pass a lone ".", "-" or "/" on to the symbol
 * state.
 */
#include "dbc/drivers/sqlite/DsSqLiteToken.h"

#include "rtl/SysUtils.h"

namespace {

// A plain range test: it depends on no locale and takes negative char values, as bytes of UTF-8
// text may be.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------
// TDsSQLiteSymbolState

TDsSQLiteSymbolState::TDsSQLiteSymbolState() {
    // Each pair is added as one symbol, so that "<=" does not come out as "<" and "=".
    for (const char* symbol : {"<=", ">=", "<>", "!=", "==", "<<", ">>", "||"}) Add(symbol);
}

// ---------------------------------------------------------------------------
// TDsSQLiteNumberState

TDsToken TDsSQLiteNumberState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                         IDsTokenizer* Tokenizer) {
    TDsToken result{std::string(1, FirstChar), tkUnknown};
    std::string& value = result.Value;
    bool isFloat = FirstChar == '.';
    char next = 0;

    if (!isFloat) {
        ReadDecimalDigits(Stream, value);
        // A dot after the digits makes a float even with no digit behind it: "12." is one token.
        if (Stream.Peek(next) && next == '.') {
            Stream.Skip(1);
            value += '.';
            isFloat = true;
        }
    }
    if (isFloat) ReadDecimalDigits(Stream, value);

    if (Stream.Peek(next) && (next == 'E' || next == 'e')) {
        Stream.Skip(1);
        isFloat = true;
        char after;
        if (Stream.Read(after)) {
            if (after == '+' || after == '-' || IsDigit(after)) {
                value += next;
                value += after;
                ReadDecimalDigits(Stream, value);
            } else {
                // Both the "E" and the character after it go back: "12em" gives "12", and the next
                // token starts at "em".
                Stream.Back(2);
            }
        } else {
            // The input ended after the "E", so only that one character is returned.
            Stream.Back(1);
        }
    }

    // No digit followed the dot, as in "t.id".
    if (value == ".") return DelegateToSymbol(Stream, FirstChar, Tokenizer);
    result.TokenType = isFloat ? tkFloat : tkInteger;
    return result;
}

// ---------------------------------------------------------------------------
// TDsSQLiteQuoteState

TDsToken TDsSQLiteQuoteState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                        IDsTokenizer* /*Tokenizer*/) {
    const bool isName = FirstChar == '"' || FirstChar == '[' || FirstChar == '`';
    TDsToken result{std::string(1, FirstChar), isName ? tkWord : tkQuoted};
    std::string_view rest = Stream.Rest();
    size_t count = rest.size();  // an unterminated text ends with the input
    if (FirstChar == '[') {
        const size_t close = rest.find(']');
        if (close != std::string_view::npos) count = close + 1;
    } else {
        // For 'it''s' the rest after the opening quote is it''s': the quote at 2 has a twin at 3,
        // so the search goes on from 4, finds the one at 5 and count becomes 6.
        for (size_t from = 0, quote;
             (quote = rest.find(FirstChar, from)) != std::string_view::npos;) {
            if (quote + 1 < rest.size() && rest[quote + 1] == FirstChar) {
                from = quote + 2;  // a doubled quote stays inside
                continue;
            }
            count = quote + 1;
            break;
        }
    }
    // The token keeps its quotes and doubled quotes as written; DecodeString takes them off.
    result.Value.append(rest.substr(0, count));
    Stream.Skip(count);
    return result;
}

std::string TDsSQLiteQuoteState::EncodeString(const std::string& Value, char QuoteChar) {
    if (QuoteChar == '[') return "[" + Value + "]";
    if (QuoteChar != '"' && QuoteChar != '\'' && QuoteChar != '`') return Value;
    std::string result(1, QuoteChar);
    for (char c : Value) {
        // Doubling lets NextToken read the result back as one token: O'Hara becomes 'O''Hara'.
        if (c == QuoteChar) result += c;
        result += c;
    }
    result += QuoteChar;
    return result;
}

std::string TDsSQLiteQuoteState::DecodeString(const std::string& Value, char QuoteChar) {
    // A lone quote would pass below as both the opening and the closing one.
    if (Value.size() <= 1) return Value;
    if (QuoteChar == '"' || QuoteChar == '\'' || QuoteChar == '`') {
        if (Value.front() != QuoteChar || Value.back() != QuoteChar) return Value;
        if (Value.size() == 2) return std::string();
        return AnsiDequotedStr(Value, QuoteChar);
    }
    // At least two characters are left here, so the length minus 2 cannot wrap around.
    if (QuoteChar == '[' && Value.front() == '[' && Value.back() == ']')
        return Value.substr(1, Value.size() - 2);
    return Value;
}

// ---------------------------------------------------------------------------
// TDsSQLiteWordState

TDsSQLiteWordState::TDsSQLiteWordState() {
    // No "$": it is a symbol in this dialect.
    SetWordChars('$', '$', false);
}

// ---------------------------------------------------------------------------
// TDsSQLiteCommentState

TDsToken TDsSQLiteCommentState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                          IDsTokenizer* Tokenizer) {
    char next;
    if (Stream.Read(next)) {
        if (FirstChar == '-' && next == '-')
            return TDsToken{"--" + GetSingleLineComment(Stream), tkComment};
        if (FirstChar == '/' && next == '*')
            return TDsToken{"/*" + GetMultiLineComment(Stream), tkComment};
        // The second character belongs to the next token, as the 5 in "-5". At the end of the
        // input nothing was read and nothing goes back.
        Stream.Back();
    }
    return DelegateToSymbol(Stream, FirstChar, Tokenizer);
}

// ---------------------------------------------------------------------------
// TDsSQLiteTokenizer

TDsSQLiteTokenizer::TDsSQLiteTokenizer() {
    // The states are set before the character table, which takes them from GetQuoteState and
    // GetCommentState.
    SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
    SetSymbolState(std::make_unique<TDsSQLiteSymbolState>());
    SetNumberState(std::make_unique<TDsSQLiteNumberState>());
    SetQuoteState(std::make_unique<TDsSQLiteQuoteState>());
    SetWordState(std::make_unique<TDsSQLiteWordState>());
    SetCommentState(std::make_unique<TDsSQLiteCommentState>());

    // The standard table goes first, so that the settings for single characters below it stand.
    SetStandardCharacterStates();
    SetCharacterState('[', '[', GetQuoteState());
    SetCharacterState(']', ']', GetQuoteState());
    // A name in grave accents, which the library takes as it takes one in
    // double quotes: read apart, a quote or a "?" inside it was taken for a
    // text or a marker, and the markers after it went unbound.
    SetCharacterState('`', '`', GetQuoteState());
    SetCharacterState('-', '-', GetCommentState());
}
