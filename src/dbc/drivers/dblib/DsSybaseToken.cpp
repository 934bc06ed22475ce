/*
 * Splits Transact-SQL and ASA text into tokens. The tokenizer maps every byte value to a state
 * object, which gets the byte already read, takes more from the stream and returns one token. The
 * number, quote and comment states find the end of a token by reading ahead, so they put back what
 * is not theirs before returning. A lone "." and a "-" or "/" that opens no comment are handed to
 * the symbol state, with the stream standing just after that byte.
 */
#include "dbc/drivers/dblib/DsSybaseToken.h"

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// The rest of a comment whose "/*" was read, through the "*/" that closes
// it: each "/*" inside opens a comment that the next "*/" closes. An
// unclosed comment runs to the end of the text.
std::string GetNestedComment(TDsTokenizerStream& Stream) {
    std::string_view rest = Stream.Rest();
    size_t count = rest.size();
    size_t depth = 1;
    for (size_t i = 0; i + 1 < rest.size(); ++i) {
        if (rest[i] == '/' && rest[i + 1] == '*') {
            ++depth;
            ++i;
        } else if (rest[i] == '*' && rest[i + 1] == '/') {
            ++i;
            if (--depth == 0) {
                count = i + 1;
                break;
            }
        }
    }
    Stream.Skip(count);
    return std::string(rest.substr(0, count));
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsSybaseNumberState

TDsToken TDsSybaseNumberState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                         IDsTokenizer* Tokenizer) {
    TDsToken result{std::string(1, FirstChar), tkUnknown};
    std::string& value = result.Value;
    // A leading "." is itself the point, so the integer part is skipped and ".5" gets its digits
    // from the second read only.
    bool floatPoint = FirstChar == '.';
    bool hexDecimal = false;
    char next = 0;
    // The byte after a run of digits, left unread; 0 at the end of the text.
    auto lastChar = [&]() {
        char c;
        return Stream.Peek(c) ? c : '\0';
    };

    if (!floatPoint) {
        ReadDecimalDigits(Stream, value);
        if (lastChar() == '.') {
            Stream.Skip(1);
            value += '.';
            floatPoint = true;
        }
    }
    if (floatPoint) ReadDecimalDigits(Stream, value);

    next = lastChar();
    if (next == 'E' || next == 'e') {
        Stream.Skip(1);
        floatPoint = true;
        char after = 0;
        // At the end of the text this read takes nothing, so only the "e" has to go back;
        // otherwise the byte after it goes back too.
        const bool more = Stream.Read(after);
        if (more && (after == '+' || after == '-' || IsDigit(after))) {
            value += next;
            value += after;
            ReadDecimalDigits(Stream, value);
        } else {
            // The "e" belongs to what follows.
            Stream.Back(more ? 2 : 1);
        }
    } else if (value == "0" && (next == 'X' || next == 'x')) {
        // Only the exact value "0" can take an "x": "0x1F" stops its digit run there, while "10x"
        // ends as the integer "10" with the "x" unread.
        Stream.Skip(1);
        value += next;
        ReadHexDigits(Stream, value);
        hexDecimal = true;
    }

    // No digit was found on either side of the point, and nothing after it has been consumed.
    if (value == ".") return DelegateToSymbol(Stream, FirstChar, Tokenizer);
    result.TokenType = hexDecimal ? tkHexNumber : floatPoint ? tkFloat : tkInteger;
    return result;
}

// ---------------------------------------------------------------------------
// TDsSybaseQuoteState

TDsToken TDsSybaseQuoteState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                        IDsTokenizer*) {
    const char quote = FirstChar;
    TDsToken result{std::string(1, quote),
                    quote == '"' || quote == '[' ? tkWord : tkQuoted};
    char prev = 0;
    bool hasPrev = false;
    char ch;
    while (Stream.Read(ch)) {
        // The end shows only one byte late, because a quote may be the first half of a doubled
        // pair. In 'a''b' followed by a blank, it is the blank that proves the last apostrophe
        // closed the text, and the blank is put back.
        const bool closed = quote == '[' ? (hasPrev && prev == ']')
                                         : (hasPrev && prev == quote && ch != quote);
        if (closed) {
            Stream.Back();
            break;
        }
        result.Value += ch;
        if (quote != '[' && hasPrev && prev == quote && ch == quote) {
            // Forgetting the pair keeps its second quote from counting again, so in 'a''' the last
            // apostrophe is still seen as the closing one.
            hasPrev = false;  // a doubled quote
        } else {
            prev = ch;
            hasPrev = true;
        }
    }
    return result;
}

std::string TDsSybaseQuoteState::EncodeString(const std::string& Value, char QuoteChar) {
    if (QuoteChar == '\'' || QuoteChar == '"') {
        // A quote inside is doubled, so the literal reads back whole.
        std::string result(1, QuoteChar);
        for (char c : Value) {
            // With an apostrophe as QuoteChar, O'Neil becomes 'O''Neil'.
            if (c == QuoteChar) result += c;
            result += c;
        }
        return result + QuoteChar;
    }
    if (QuoteChar == '[') return "[" + Value + "]";
    return Value;
}

std::string TDsSybaseQuoteState::DecodeString(const std::string& Value, char QuoteChar) {
    // One character cannot hold both quotes, and front() and back() below need a text that is not
    // empty.
    if (Value.size() <= 1) return Value;
    if ((QuoteChar == '\'' || QuoteChar == '"') && Value.front() == QuoteChar &&
        Value.back() == QuoteChar) {
        if (Value.size() == 2) return std::string();
        std::string out;
        for (size_t i = 1; i + 1 < Value.size(); ++i) {
            out += Value[i];
            // The bound i + 2 keeps the closing quote from being taken as half of a pair. In
            // 'O''Neil' the first inner apostrophe is copied and the second skipped, which gives
            // O'Neil.
            if (Value[i] == QuoteChar && i + 2 < Value.size() && Value[i + 1] == QuoteChar) ++i;
        }
        return out;
    }
    if (QuoteChar == '[' && Value.front() == '[' && Value.back() == ']')
        return Value.substr(1, Value.size() - 2);
    return Value;
}

// ---------------------------------------------------------------------------
// TDsSybaseCommentState

TDsToken TDsSybaseCommentState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                          IDsTokenizer* Tokenizer) {
    char next;
    if (FirstChar == '-' && Stream.Read(next)) {
        if (next == '-') return TDsToken{"--" + GetSingleLineComment(Stream), tkComment};
        Stream.Back();
    } else if (FirstChar == '/' && Stream.Read(next)) {
        if (next == '*' && FNestedComments)
            return TDsToken{"/*" + GetNestedComment(Stream), tkComment};
        if (next == '*') return TDsToken{"/*" + GetMultiLineComment(Stream), tkComment};
        if (next == '/' && FSlashLineComments)
            return TDsToken{"//" + GetSingleLineComment(Stream), tkComment};
        Stream.Back();
    }
    return DelegateToSymbol(Stream, FirstChar, Tokenizer);
}

// ---------------------------------------------------------------------------
// TDsSybaseSymbolState

TDsSybaseSymbolState::TDsSybaseSymbolState() {
    for (const char* symbol : {"<=", ">=", "<>", "!<", "!>", "!="}) Add(symbol);
}

// ---------------------------------------------------------------------------
// TDsSybaseWordState

TDsSybaseWordState::TDsSybaseWordState() {
    // Clears the whole table first, since the calls after it only switch ranges on.
    SetWordChars(0, 255, false);
    SetWordChars('a', 'z', true);
    SetWordChars('A', 'Z', true);
    SetWordChars('0', '9', true);
    SetWordChars('$', '$', true);
    SetWordChars('_', '_', true);
    SetWordChars('@', '@', true);
    SetWordChars('#', '#', true);
    SetWordChars(128, 255, true);
}

// ---------------------------------------------------------------------------
// TDsSybaseTokenizer

TDsSybaseTokenizer::TDsSybaseTokenizer(TDsSybaseDialect Dialect) {
    // The states have to be set before the character table is filled, because the getters used
    // there hand out these objects.
    SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
    SetSymbolState(std::make_unique<TDsSybaseSymbolState>());
    SetNumberState(std::make_unique<TDsSybaseNumberState>());
    SetQuoteState(std::make_unique<TDsSybaseQuoteState>());
    SetWordState(std::make_unique<TDsSybaseWordState>());
    SetCommentState(std::make_unique<TDsSybaseCommentState>(
        Dialect == TDsSybaseDialect::ASA, Dialect == TDsSybaseDialect::TransactSQL));

    // The widest range comes first and later calls replace parts of it, so a byte not named below
    // stays a symbol.
    SetCharacterState(0, 255, GetSymbolState());
    SetCharacterState(0, 32, GetWhitespaceState());
    SetCharacterState('a', 'z', GetWordState());
    SetCharacterState('A', 'Z', GetWordState());
    SetCharacterState(128, 255, GetWordState());
    SetCharacterState('_', '_', GetWordState());
    SetCharacterState('$', '$', GetWordState());
    SetCharacterState('@', '@', GetWordState());
    SetCharacterState('#', '#', GetWordState());
    // A digit starts a number but may also continue a word: "a1" is one word, while "1a" gives the
    // number "1" and then the word "a".
    SetCharacterState('0', '9', GetNumberState());
    SetCharacterState('.', '.', GetNumberState());
    SetCharacterState('"', '"', GetQuoteState());
    SetCharacterState('\'', '\'', GetQuoteState());
    SetCharacterState('[', '[', GetQuoteState());
    SetCharacterState(']', ']', GetQuoteState());
    SetCharacterState('/', '/', GetCommentState());
    // "-5" therefore gives a "-" symbol and then the number "5".
    SetCharacterState('-', '-', GetCommentState());
}
