#include "dbc/drivers/interbase/DsInterbaseToken.h"

#include <algorithm>

TDsToken TDsInterbaseCommentState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                             IDsTokenizer* Tokenizer) {
    // Read as a string or a name, a quote or a parameter inside such a
    // comment ended or made one, and with the comment's line break made a
    // blank the server took the lines after it for the comment.
    if (char next; FirstChar == '-' && Stream.Peek(next) && next == '-') {
        Stream.Skip(1);
        return TDsToken{"--" + GetSingleLineComment(Stream), tkComment};
    }
    return TDsCCommentState::NextToken(Stream, FirstChar, Tokenizer);
}

namespace {

bool IsNameByte(char Ch) {
    return (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z') || (Ch >= '0' && Ch <= '9') ||
           Ch == '_' || Ch == '$' || static_cast<unsigned char>(Ch) >= 128;
}

// The delimiter that closes a text opened with Open after "q'".
char ClosingDelimiter(char Open) {
    switch (Open) {
        case '(': return ')';
        case '{': return '}';
        case '[': return ']';
        case '<': return '>';
        default: return Open;
    }
}

}  // namespace

TDsToken TDsInterbaseQuoteState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                           IDsTokenizer* Tokenizer) {
    // Read as a plain text, the first apostrophe inside "q'{it's}'" ended
    // it: what followed was taken for statement text, and a ":NAME" inside
    // for a parameter.
    const size_t position = Stream.GetPosition();
    const size_t back = std::min<size_t>(position, 3);
    char before[3] = {' ', ' ', ' '};
    Stream.Back(back);
    for (size_t i = 0; i < back; ++i) Stream.Read(before[3 - back + i]);
    const bool alternative = FirstChar == '\'' && back >= 2 &&
                             (before[1] == 'q' || before[1] == 'Q') && !IsNameByte(before[0]);
    char open;
    if (alternative && Stream.Peek(open) && static_cast<unsigned char>(open) > ' ') {
        const std::string_view rest = Stream.Rest();
        const char closeChars[2] = {ClosingDelimiter(open), '\''};
        const size_t close = rest.find(std::string_view(closeChars, 2), 1);
        const size_t count = close == std::string_view::npos ? rest.size() : close + 2;
        TDsToken result{std::string(1, FirstChar) + std::string(rest.substr(0, count)), tkQuoted};
        Stream.Skip(count);
        return result;
    }
    return TDsGenericSQLQuoteState::NextToken(Stream, FirstChar, Tokenizer);
}

TDsInterbaseSymbolState::TDsInterbaseSymbolState() {
    for (const char* symbol : {"<=", ">=", "<>", "!=", "!<", "!>"}) Add(symbol);
}

TDsInterbaseWordState::TDsInterbaseWordState() {
    SetWordChars(0, 255, false);
    SetWordChars('a', 'z', true);
    SetWordChars('A', 'Z', true);
    SetWordChars('0', '9', true);
    SetWordChars('_', '_', true);
    SetWordChars('$', '$', true);
    // Every byte of a UTF-8 sequence, so a name never splits.
    SetWordChars(128, 255, true);
}

TDsInterbaseTokenizer::TDsInterbaseTokenizer() {
    SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
    SetSymbolState(std::make_unique<TDsInterbaseSymbolState>());
    SetNumberState(std::make_unique<TDsInterbaseNumberState>());
    SetQuoteState(std::make_unique<TDsInterbaseQuoteState>());
    SetWordState(std::make_unique<TDsInterbaseWordState>());
    SetCommentState(std::make_unique<TDsInterbaseCommentState>());

    SetCharacterState(0, 255, GetSymbolState());
    SetCharacterState(0, 32, GetWhitespaceState());
    SetCharacterState('a', 'z', GetWordState());
    SetCharacterState('A', 'Z', GetWordState());
    SetCharacterState('_', '_', GetWordState());
    SetCharacterState('$', '$', GetWordState());
    SetCharacterState(128, 255, GetWordState());
    SetCharacterState('0', '9', GetNumberState());
    SetCharacterState('.', '.', GetNumberState());
    SetCharacterState('"', '"', GetQuoteState());
    SetCharacterState('\'', '\'', GetQuoteState());
    SetCharacterState('/', '/', GetCommentState());
    SetCharacterState('-', '-', GetCommentState());
}
