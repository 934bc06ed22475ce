#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TDsPostgreSQLNumberState

TDsToken TDsPostgreSQLNumberState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                             IDsTokenizer* Tokenizer) {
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

    if (value == ".") return DelegateToSymbol(Stream, FirstChar, Tokenizer);
    result.TokenType = floatPoint ? tkFloat : tkInteger;
    return result;
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLQuoteState

namespace {

bool IsNameByte(char Ch, bool First) {
    const auto byte = static_cast<unsigned char>(Ch);
    return (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z') || Ch == '_' || byte >= 128 ||
           (!First && Ch >= '0' && Ch <= '9');
}

}  // namespace

TDsToken TDsPostgreSQLQuoteState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                            IDsTokenizer* Tokenizer) {
    if (FirstChar == '$') {
        // "$tag$ ... $tag$" (the tag may be empty) holds its body as it is;
        // "$1" and a lone "$" are symbols.
        const std::string_view rest = Stream.Rest();
        size_t end = 0;
        while (end < rest.size() && IsNameByte(rest[end], end == 0)) ++end;
        if (end >= rest.size() || rest[end] != '$') return DelegateToSymbol(Stream, FirstChar, Tokenizer);
        const std::string delimiter = "$" + std::string(rest.substr(0, end)) + "$";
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
        const size_t position = Stream.GetPosition();
        const size_t back = std::min<size_t>(position, 3);
        std::string before(back, ' ');
        Stream.Back(back);
        for (char& ch : before) Stream.Read(ch);
        const bool escapeString = back >= 2 && (before[back - 2] == 'E' || before[back - 2] == 'e') &&
                                  (back < 3 || !IsNameByte(before[0], false));
        if (escapeString) return TDsMySQLQuoteState::NextToken(Stream, FirstChar, Tokenizer);
    }
    TDsToken result{std::string(1, FirstChar), FirstChar == '"' ? tkWord : tkQuoted};
    char ch;
    while (Stream.Read(ch)) {
        result.Value += ch;
        if (ch != FirstChar) continue;
        char next;
        if (!Stream.Peek(next) || next != FirstChar) break;
        Stream.Skip(1);
        result.Value += next;
    }
    return result;
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLCommentState

TDsToken TDsPostgreSQLCommentState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                              IDsTokenizer* Tokenizer) {
    char next;
    if (FirstChar == '-' && Stream.Read(next)) {
        if (next == '-') return TDsToken{"--" + GetSingleLineComment(Stream), tkComment};
        Stream.Back();
    } else if (FirstChar == '/' && Stream.Read(next)) {
        if (next == '*') return TDsToken{"/*" + GetMultiLineComment(Stream), tkComment};
        Stream.Back();
    }
    return DelegateToSymbol(Stream, FirstChar, Tokenizer);
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLSymbolState

TDsPostgreSQLSymbolState::TDsPostgreSQLSymbolState() {
    for (const char* symbol : {"<=", ">=", "<>", "<<", ">>"}) Add(symbol);
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLWordState

TDsPostgreSQLWordState::TDsPostgreSQLWordState() {
    SetWordChars(0, 255, false);
    SetWordChars('a', 'z', true);
    SetWordChars('A', 'Z', true);
    SetWordChars('0', '9', true);
    SetWordChars('_', '_', true);
    SetWordChars(128, 255, true);
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLTokenizer

TDsPostgreSQLTokenizer::TDsPostgreSQLTokenizer() {
    SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
    SetSymbolState(std::make_unique<TDsPostgreSQLSymbolState>());
    SetNumberState(std::make_unique<TDsPostgreSQLNumberState>());
    SetQuoteState(std::make_unique<TDsPostgreSQLQuoteState>());
    SetWordState(std::make_unique<TDsPostgreSQLWordState>());
    SetCommentState(std::make_unique<TDsPostgreSQLCommentState>());

    SetCharacterState(0, 255, GetSymbolState());
    SetCharacterState(0, 32, GetWhitespaceState());
    SetCharacterState('a', 'z', GetWordState());
    SetCharacterState('A', 'Z', GetWordState());
    SetCharacterState(128, 255, GetWordState());
    SetCharacterState('_', '_', GetWordState());
    SetCharacterState('0', '9', GetNumberState());
    SetCharacterState('.', '.', GetNumberState());
    SetCharacterState('"', '"', GetQuoteState());
    SetCharacterState('\'', '\'', GetQuoteState());
    SetCharacterState('$', '$', GetQuoteState());
    SetCharacterState('/', '/', GetCommentState());
    SetCharacterState('-', '-', GetCommentState());
}
