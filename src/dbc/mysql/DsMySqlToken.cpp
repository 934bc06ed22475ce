#include "dbc/mysql/DsMySqlToken.h"

#include "dbc/DsSysUtils.h"

#include <string>

// ---------------------------------------------------------------------------
// TDsMySQLNumberState

TDsToken TDsMySQLNumberState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                        IDsTokenizer* Tokenizer) {
    bool isFloat = FirstChar == '.';
    bool isHex = false;
    TDsToken result{std::string(1, FirstChar), tkUnknown};
    std::string& value = result.Value;
    char next = 0;

    if (!isFloat) {
        ReadDecimalDigits(Stream, value);
        if (Stream.Peek(next) && next == '.') {
            Stream.Skip(1);
            value += '.';
            isFloat = true;
        }
    }
    if (isFloat) ReadDecimalDigits(Stream, value);

    // An exponent needs a sign or a digit after the "E"; otherwise the "E"
    // starts the next token.
    if (Stream.Peek(next) && (next == 'E' || next == 'e')) {
        Stream.Skip(1);
        char after;
        if (!Stream.Read(after)) {
            Stream.Back(1);
        } else if (after == '+' || after == '-' || (after >= '0' && after <= '9')) {
            value += next;
            value += after;
            ReadDecimalDigits(Stream, value);
            isFloat = true;
        } else {
            Stream.Back(2);
        }
    }

    if (value == "0" && Stream.Peek(next) && (next == 'X' || next == 'x')) {
        Stream.Skip(1);
        value += next;
        ReadHexDigits(Stream, value);
        isHex = true;
    }

    if (value == ".") return DelegateToSymbol(Stream, FirstChar, Tokenizer);
    result.TokenType = isHex ? tkHexNumber : isFloat ? tkFloat : tkInteger;
    return result;
}

// ---------------------------------------------------------------------------
// TDsMySQLQuoteState

TDsToken TDsMySQLQuoteState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                       IDsTokenizer* Tokenizer) {
    TDsToken result{std::string(1, FirstChar), FirstChar == '`' ? tkQuotedIdentifier : tkQuoted};
    std::string_view rest = Stream.Rest();
    // The byte before the current one, or -1 once it has been used up by an
    // escape or a doubled quote.
    const int quote = static_cast<uint8_t>(FirstChar);
    const bool backslashEscapes = FBackslashEscapes && FirstChar != '`';
    int previous = -1;
    size_t count = 0;
    for (; count < rest.size(); ++count) {
        const int c = static_cast<uint8_t>(rest[count]);
        if (previous == quote && c != quote) break;  // the closing quote was last
        if ((backslashEscapes && previous == '\\') || (previous == quote && c == quote))
            previous = -1;
        else
            previous = c;
    }
    result.Value.append(rest.substr(0, count));
    Stream.Skip(count);
    return result;
}

std::string TDsMySQLQuoteState::EncodeString(const std::string& Value, char QuoteChar) {
    if (!IsSqlQuoteChar(QuoteChar)) return Value;
    return QuoteChar + EncodeCString(Value) + QuoteChar;
}

std::string TDsMySQLQuoteState::DecodeString(const std::string& Value, char QuoteChar) {
    if (Value.size() < 2 || !IsSqlQuoteChar(QuoteChar) || Value.front() != QuoteChar ||
        Value.back() != QuoteChar)
        return Value;
    if (Value.size() == 2) return std::string();
    return DecodeCString(std::string_view(Value).substr(1, Value.size() - 2));
}

// ---------------------------------------------------------------------------
// TDsMySQLCommentState

namespace {

// The stream's dialect state between the opening of an executable comment
// and its "*/".
constexpr uint32_t InExecutableComment = 1;

// The rest of a comment the server passes over, through its "*/": one
// comment inside it is passed over whole, as the server does.
std::string SkippedComment(TDsTokenizerStream& Stream) {
    std::string_view rest = Stream.Rest();
    size_t count = rest.size();
    int depth = 0;
    for (size_t i = 0; i + 1 < rest.size(); ++i) {
        if (rest[i] == '/' && rest[i + 1] == '*' && depth == 0) {
            depth = 1;
            ++i;
        } else if (rest[i] == '*' && rest[i + 1] == '/') {
            if (depth == 0) {
                count = i + 2;
                break;
            }
            depth = 0;
            ++i;
        }
    }
    Stream.Skip(count);
    return std::string(rest.substr(0, count));
}

}  // namespace

bool TDsMySQLCommentState::Runs(uint32_t Version, bool MariaDBOnly) const {
    if (FServerVersion == 0) return true;
    if (MariaDBOnly && !FMariaDB) return false;
    if (Version == 0) return true;
    // MariaDB passes over the versions of MySQL 5.7 and later written "/*!".
    if (FMariaDB && !MariaDBOnly && Version >= 50700 && Version <= 99999) return false;
    return Version <= FServerVersion;
}

TDsToken TDsMySQLCommentState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                         IDsTokenizer* Tokenizer) {
    char next;
    switch (FirstChar) {
    case '-':
        // As the server reads it: "--" starts a comment only before a blank
        // or a control character, or at the end ("5--1" is 5 - -1).
        if (Stream.Read(next)) {
            char after;
            if (next == '-' &&
                (!Stream.Peek(after) || static_cast<unsigned char>(after) <= ' '))
                return TDsToken{"--" + GetSingleLineComment(Stream), tkComment};
            Stream.Back();
        }
        break;
    case '#':
        return TDsToken{"#" + GetSingleLineComment(Stream), tkComment};
    case '/':
        if (Stream.Read(next)) {
            if (next != '*') {
                Stream.Back();
                break;
            }
            std::string_view rest = Stream.Rest();
            if (rest.empty()) return TDsToken{"/*", tkComment};
            // An optimizer hint is no SQL of the statement: it goes whole and
            // survives skipping comments.
            if (rest.front() == '+')
                return TDsToken{"/*" + GetMultiLineComment(Stream), tkSymbol};
            // The server runs what an executable comment holds as part of the
            // statement: its opening is a symbol of its own, the text inside
            // is read as SQL (a marker there is a parameter) up to the "*/"
            // that closes it. Inside one, another "/*" opens a plain comment.
            const size_t bang = rest.front() == '!' ? 1 : rest.rfind("M!", 0) == 0 ? 2 : 0;
            if (bang > 0 && Stream.DialectState != InExecutableComment) {
                size_t digits = 0;
                while (digits < rest.size() - bang && digits < 6 &&
                       rest[bang + digits] >= '0' && rest[bang + digits] <= '9')
                    ++digits;
                // A version has five or six digits; fewer are SQL already.
                if (digits < 5) digits = 0;
                const uint32_t version =
                    digits == 0 ? 0
                                : static_cast<uint32_t>(
                                      std::stoul(std::string(rest.substr(bang, digits))));
                if (!Runs(version, bang == 2))
                    return TDsToken{"/*" + (version == 0 ? GetMultiLineComment(Stream)
                                                         : SkippedComment(Stream)),
                                    tkComment};
                Stream.Skip(bang + digits);
                Stream.DialectState = InExecutableComment;
                return TDsToken{"/*" + std::string(rest.substr(0, bang + digits)), tkSymbol};
            }
            return TDsToken{"/*" + GetMultiLineComment(Stream), tkComment};
        }
        break;
    case '*':
        // The end of an executable comment; elsewhere "*" is a symbol.
        if (Stream.DialectState == InExecutableComment && Stream.Peek(next) && next == '/') {
            Stream.Skip(1);
            Stream.DialectState = 0;
            return TDsToken{"*/", tkSymbol};
        }
        break;
    default:
        break;
    }
    return DelegateToSymbol(Stream, FirstChar, Tokenizer);
}

// ---------------------------------------------------------------------------
// TDsMySQLSymbolState

TDsMySQLSymbolState::TDsMySQLSymbolState() {
    for (const char* symbol : {"<=", ">=", "<>", "<<", ">>", ":="}) Add(symbol);
}

// ---------------------------------------------------------------------------
// TDsMySQLTokenizer

TDsMySQLTokenizer::TDsMySQLTokenizer() : TDsMySQLTokenizer(0, true) {}

TDsMySQLTokenizer::TDsMySQLTokenizer(uint32_t ServerVersion, bool MariaDB, bool BackslashEscapes) {
    SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
    SetSymbolState(std::make_unique<TDsMySQLSymbolState>());
    SetNumberState(std::make_unique<TDsMySQLNumberState>());
    SetQuoteState(std::make_unique<TDsMySQLQuoteState>(BackslashEscapes));
    SetWordState(std::make_unique<TDsMySQLWordState>());
    SetCommentState(std::make_unique<TDsMySQLCommentState>(ServerVersion, MariaDB));

    SetStandardCharacterStates();
    SetCharacterState('$', '$', GetWordState());
    SetCharacterState('`', '`', GetQuoteState());
    SetCharacterState('#', '#', GetCommentState());
    SetCharacterState('-', '-', GetCommentState());
    SetCharacterState('*', '*', GetCommentState());
}
