#include "dbc/drivers/interbase/DsInterbaseToken.h"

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
