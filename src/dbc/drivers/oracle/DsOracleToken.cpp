#include "dbc/drivers/oracle/DsOracleToken.h"

TDsOracleSymbolState::TDsOracleSymbolState() {
    for (const char* symbol : {"<=", ">=", "<>", "!=", "||"}) Add(symbol);
}

TDsOracleWordState::TDsOracleWordState() {
    SetWordChars(0, 255, false);
    SetWordChars('a', 'z', true);
    SetWordChars('A', 'Z', true);
    SetWordChars('0', '9', true);
    SetWordChars('_', '_', true);
    SetWordChars('$', '$', true);
    SetWordChars('#', '#', true);
    SetWordChars('@', '@', true);
    SetWordChars(128, 255, true);
}

TDsOracleTokenizer::TDsOracleTokenizer() {
    SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
    SetSymbolState(std::make_unique<TDsOracleSymbolState>());
    SetNumberState(std::make_unique<TDsOracleNumberState>());
    SetQuoteState(std::make_unique<TDsOracleQuoteState>());
    SetWordState(std::make_unique<TDsOracleWordState>());
    SetCommentState(std::make_unique<TDsOracleCommentState>());

    SetCharacterState(0, 255, GetSymbolState());
    SetCharacterState(0, 32, GetWhitespaceState());
    SetCharacterState('a', 'z', GetWordState());
    SetCharacterState('A', 'Z', GetWordState());
    SetCharacterState('_', '_', GetWordState());
    SetCharacterState('$', '$', GetWordState());
    SetCharacterState('#', '#', GetWordState());
    SetCharacterState(128, 255, GetWordState());
    SetCharacterState('0', '9', GetNumberState());
    SetCharacterState('.', '.', GetNumberState());
    SetCharacterState('"', '"', GetQuoteState());
    SetCharacterState('\'', '\'', GetQuoteState());
    SetCharacterState('/', '/', GetCommentState());
    SetCharacterState('-', '-', GetCommentState());
}
