/*
 * Splits PostgreSQL text into tokens: the tokenizer picks a state by the first character of a
 * token, and that state reads on in the stream to the token's end. A character that may start
 * several kinds of token goes to the more specific state, which puts back what it read ahead and
 * hands over to the symbol state when its own form is not there. The quote state also converts
 * between plain and quoted text, and it remembers the last escape string it read so that a
 * following DecodeString treats the backslashes correctly.
 */
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

// ---------------------------------------------------------------------------
// TDsPostgreSQLNumberState

TDsToken TDsPostgreSQLNumberState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                             IDsTokenizer* Tokenizer) {
    // A leading dot already counts as the decimal point, so .5 skips the integer step, while 1.5
    // goes through both digit runs.
    bool floatPoint = FirstChar == '.';
    TDsToken result{std::string(1, FirstChar), tkUnknown};
    std::string& value = result.Value;
    char next = 0;

    if (!floatPoint) {
        ReadDecimalDigits(Stream, value);
        if (Stream.Peek(next) && next == '.') {
            Stream.Skip(1);
            value += '.';
            floatPoint = true;
        }
    }
    if (floatPoint) ReadDecimalDigits(Stream, value);

    // The letter belongs to the number only when a digit or a sign follows it. For 1e5 both
    // characters join the value; for 1em both go back to the stream, and at the end of the text
    // just the letter does, so that the next token can start with it.
    if (Stream.Peek(next) && (next == 'E' || next == 'e')) {
        Stream.Skip(1);
        floatPoint = true;
        char after;
        if (!Stream.Read(after)) {
            Stream.Back(1);
        } else if (after == '+' || after == '-' || (after >= '0' && after <= '9')) {
            value += next;
            value += after;
            ReadDecimalDigits(Stream, value);
        } else {
            Stream.Back(2);
        }
    }

    // A dot without digits is a separator, as in a.b. The stream stands right behind it here, so
    // the symbol state can take over.
    if (value == ".") return DelegateToSymbol(Stream, FirstChar, Tokenizer);
    result.TokenType = floatPoint ? tkFloat : tkInteger;
    return result;
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLQuoteState

namespace {

// Digits are refused as the first byte of a name, which keeps the parameter $1 from being taken
// for the start of a dollar-quote tag.
bool IsNameByte(char Ch, bool First) {
    const auto byte = static_cast<unsigned char>(Ch);
    return (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z') || Ch == '_' || byte >= 128 ||
           (!First && Ch >= '0' && Ch <= '9');
}

}  // namespace

TDsToken TDsPostgreSQLQuoteState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                            IDsTokenizer* Tokenizer) {
    // Forgotten before anything is read, so that DecodeString cannot match an older escape string
    // against a newer token.
    FLastEscapeString.clear();
    if (FirstChar == '$') {
        // "$tag$ ... $tag$" (the tag may be empty) holds its body as it is;
        // "$1" and a lone "$" are symbols.
        const std::string_view rest = Stream.Rest();
        size_t end = 0;
        while (end < rest.size() && IsNameByte(rest[end], end == 0)) ++end;
        if (end >= rest.size() || rest[end] != '$') return DelegateToSymbol(Stream, FirstChar, Tokenizer);
        const std::string delimiter = "$" + std::string(rest.substr(0, end)) + "$";
        // The search starts behind the opening delimiter. For $a$x$a$ the rest is a$x$a$: the tag
        // ends at index 1, the closing $a$ is found at 3, and the length is 3 + 3 = 6. Without a
        // closing delimiter the token takes all the remaining text.
        const size_t close = rest.find(delimiter, end + 1);
        const size_t length = close == std::string_view::npos ? rest.size() : close + delimiter.size();
        TDsToken result{"$" + std::string(rest.substr(0, length)), tkQuoted};
        Stream.Skip(length);
        return result;
    }

    // An escape string (E'...') keeps its backslash escapes; any other text
    // in quotes is read as the server reads it with standard strings on: a
    // backslash is an ordinary byte and only a doubled quote stays inside.
    if (FirstChar == '\'') {
        // Steps back over the quote and at most two bytes before it and reads them again, which
        // leaves the stream where it was.
        const size_t position = Stream.GetPosition();
        const size_t back = std::min<size_t>(position, 3);
        std::string before(back, ' ');
        Stream.Back(back);
        for (char& ch : before) Stream.Read(ch);
        // The E must stand alone to be a prefix: in NAME'x' the byte before it is M, so the E is
        // the end of a name. With fewer than three bytes the E opens the text and has nothing
        // before it to test.
        const bool prefixE = back >= 2 && (before[back - 2] == 'E' || before[back - 2] == 'e') &&
                             (back < 3 || !IsNameByte(before[0], false));
        const bool escapeString = !FStandardStrings || prefixE;
        if (escapeString) {
            TDsToken result = TDsMySQLQuoteState::NextToken(Stream, FirstChar, Tokenizer);
            // The E was read before this token and is not part of it, so DecodeString could not
            // tell the value from a standard string without this copy.
            FLastEscapeString = result.Value;
            return result;
        }
    }
    // Double quotes enclose a name, hence a word token; text in apostrophes is a literal.
    TDsToken result{std::string(1, FirstChar), FirstChar == '"' ? tkWord : tkQuoted};
    char ch;
    while (Stream.Read(ch)) {
        result.Value += ch;
        if (ch != FirstChar) continue;
        char next;
        // A quote ends the token unless another follows at once: 'it''s' is read whole, with both
        // inner apostrophes kept for DecodeString to reduce. Unclosed text runs to the end of the
        // stream.
        if (!Stream.Peek(next) || next != FirstChar) break;
        Stream.Skip(1);
        result.Value += next;
    }
    return result;
}

namespace {

// The -1 for any other character is what stops the digit loops below.
int HexDigitValue(char Ch) {
    if (Ch >= '0' && Ch <= '9') return Ch - '0';
    if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
    if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
    return -1;
}

// Writes one code point in one to four bytes. For 0x20AC the third branch gives E2 82 AC. The
// caller must keep Code at or below 0x10FFFF, the highest value the four-byte branch is meant for.
void AppendUtf8(std::string& Out, uint32_t Code) {
    if (Code < 0x80) {
        Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Out += static_cast<char>(0xC0 | (Code >> 6));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Out += static_cast<char>(0xE0 | (Code >> 12));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Code >> 18));
        Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

// The body of an escape string (between its quotes).
std::string DecodeEscapeString(std::string_view Body, char Quote) {
    std::string result;
    for (size_t i = 0; i < Body.size(); ++i) {
        const char ch = Body[i];
        if (ch == Quote && i + 1 < Body.size() && Body[i + 1] == Quote) {
            result += Quote;
            ++i;
            continue;
        }
        // A backslash at the very end of the body has nothing to escape and is kept as it is.
        if (ch != '\\' || i + 1 >= Body.size()) {
            result += ch;
            continue;
        }
        const char e = Body[++i];
        switch (e) {
        case 'b': result += '\b'; break;
        case 'f': result += '\f'; break;
        case 'n': result += '\n'; break;
        case 'r': result += '\r'; break;
        case 't': result += '\t'; break;
        case 'x': {
            int value = 0, digits = 0;
            // Takes one or two hexadecimal digits, so \x41 gives the byte for A and \x414 gives A
            // followed by 4. With no digit the x itself remains.
            while (digits < 2 && i + 1 < Body.size() && HexDigitValue(Body[i + 1]) >= 0)
                value = value * 16 + HexDigitValue(Body[++i]), ++digits;
            if (digits == 0) result += 'x';
            else result += static_cast<char>(value);
            break;
        }
        case 'u':
        case 'U': {
            const size_t want = e == 'u' ? 4 : 8;
            uint32_t value = 0;
            size_t digits = 0;
            while (digits < want && i + 1 + digits < Body.size() && HexDigitValue(Body[i + 1 + digits]) >= 0)
                value = value * 16 + static_cast<uint32_t>(HexDigitValue(Body[i + 1 + digits])), ++digits;
            if (digits == want && value <= 0x10FFFF) {
                AppendUtf8(result, value);
                i += want;
            } else {
                result += e;
            }
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0', digits = 1;
                // Up to three octal digits: \101 is 65, the letter A. Three digits can reach 511,
                // so the mask below keeps the low eight bits and \777 becomes byte 255.
                while (digits < 3 && i + 1 < Body.size() && Body[i + 1] >= '0' && Body[i + 1] <= '7')
                    value = value * 8 + (Body[++i] - '0'), ++digits;
                result += static_cast<char>(value & 0xFF);
            } else {
                result += e;
            }
        }
    }
    return result;
}

}  // namespace

// Doubles each quote character inside the value, so it's becomes 'it''s'. A QuoteChar that is no
// SQL quote leaves the value unchanged.
std::string TDsPostgreSQLQuoteState::EncodeString(const std::string& Value, char QuoteChar) {
    if (!IsSqlQuoteChar(QuoteChar)) return Value;
    std::string result(1, QuoteChar);
    for (char c : Value) {
        if (c == QuoteChar) result += c;
        result += c;
    }
    result += QuoteChar;
    return result;
}

// Text that spells out its E prefix is decoded as an escape string at once. Text without it
// qualifies only if it equals the token remembered by NextToken, so a token must be decoded before
// the next quoted one is read. A value without the quote at both ends is returned unchanged.
std::string TDsPostgreSQLQuoteState::DecodeString(const std::string& Value, char QuoteChar) {
    if (!IsSqlQuoteChar(QuoteChar)) return Value;
    std::string_view text(Value);
    bool escape = false;
    if (QuoteChar == '\'' && text.size() >= 3 && (text[0] == 'E' || text[0] == 'e') && text[1] == QuoteChar) {
        text.remove_prefix(1);
        escape = true;
    }
    if (text.size() < 2 || text.front() != QuoteChar || text.back() != QuoteChar) return Value;
    // The token just read, when it was an escape string (used once).
    escape = escape || (QuoteChar == '\'' && !FLastEscapeString.empty() && text == FLastEscapeString);
    FLastEscapeString.clear();
    const std::string_view body = text.substr(1, text.size() - 2);
    if (escape) return DecodeEscapeString(body, QuoteChar);
    std::string result;
    for (size_t i = 0; i < body.size(); ++i) {
        // Steps over the first quote of a pair, so that the line below adds just the second.
        if (body[i] == QuoteChar && i + 1 < body.size() && body[i + 1] == QuoteChar) ++i;
        result += body[i];
    }
    return result;
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLCommentState

namespace {

// The rest of a "/*" comment whose opening was read: comments nest, so it
// ends at the "*/" that closes the first one (or at the end of the text).
std::string NestedComment(TDsTokenizerStream& Stream) {
    const std::string_view rest = Stream.Rest();
    size_t depth = 1;
    size_t i = 0;
    while (i < rest.size() && depth > 0) {
        if (i + 1 < rest.size() && rest[i] == '/' && rest[i + 1] == '*') {
            ++depth;
            i += 2;
        } else if (i + 1 < rest.size() && rest[i] == '*' && rest[i + 1] == '/') {
            --depth;
            i += 2;
        } else {
            ++i;
        }
    }
    Stream.Skip(i);
    return std::string(rest.substr(0, i));
}

}  // namespace

TDsToken TDsPostgreSQLCommentState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                              IDsTokenizer* Tokenizer) {
    char next;
    // The second character decides. If it makes no comment it goes back, so that in a-b or a/b the
    // symbol state gets the operator with the stream right behind it.
    if (FirstChar == '-' && Stream.Read(next)) {
        if (next == '-') return TDsToken{"--" + GetSingleLineComment(Stream), tkComment};
        Stream.Back();
    } else if (FirstChar == '/' && Stream.Read(next)) {
        if (next == '*') return TDsToken{"/*" + NestedComment(Stream), tkComment};
        Stream.Back();
    }
    return DelegateToSymbol(Stream, FirstChar, Tokenizer);
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLSymbolState

TDsPostgreSQLSymbolState::TDsPostgreSQLSymbolState() {
    // Registers the two-character operators as symbols of their own, to be read as one token.
    for (const char* symbol : {"<=", ">=", "<>", "<<", ">>"}) Add(symbol);
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLWordState

TDsPostgreSQLWordState::TDsPostgreSQLWordState() {
    // Clears the whole table first; the calls after it open the permitted ranges, so this one must
    // stay in front.
    SetWordChars(0, 255, false);
    SetWordChars('a', 'z', true);
    SetWordChars('A', 'Z', true);
    SetWordChars('0', '9', true);
    SetWordChars('_', '_', true);
    // After a name's first character a "$" is part of it, as the server
    // reads it ("a$b$c"); read apart, "$b$" began a dollar-quoted text.
    SetWordChars('$', '$', true);
    // Bytes from 128 up keep names with multibyte characters in one piece.
    SetWordChars(128, 255, true);
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLTokenizer

TDsPostgreSQLTokenizer::TDsPostgreSQLTokenizer(bool StandardStrings) {
    // The states must be set before the character table below, which is filled with the pointers
    // the getters return.
    SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
    SetSymbolState(std::make_unique<TDsPostgreSQLSymbolState>());
    SetNumberState(std::make_unique<TDsPostgreSQLNumberState>());
    SetQuoteState(std::make_unique<TDsPostgreSQLQuoteState>(StandardStrings));
    SetWordState(std::make_unique<TDsPostgreSQLWordState>());
    SetCommentState(std::make_unique<TDsPostgreSQLCommentState>());

    // Later ranges override earlier ones: every byte starts as a symbol, and the narrower calls
    // then claim their own. Moved to the end, this call would undo them all.
    SetCharacterState(0, 255, GetSymbolState());
    SetCharacterState(0, 32, GetWhitespaceState());
    SetCharacterState('a', 'z', GetWordState());
    SetCharacterState('A', 'Z', GetWordState());
    SetCharacterState(128, 255, GetWordState());
    SetCharacterState('_', '_', GetWordState());
    SetCharacterState('0', '9', GetNumberState());
    // The number, quote and comment states get the dot, dollar, slash and minus first and pass
    // them on as symbols when no number, dollar quote or comment follows.
    SetCharacterState('.', '.', GetNumberState());
    SetCharacterState('"', '"', GetQuoteState());
    SetCharacterState('\'', '\'', GetQuoteState());
    SetCharacterState('$', '$', GetQuoteState());
    SetCharacterState('/', '/', GetCommentState());
    SetCharacterState('-', '-', GetCommentState());
}
