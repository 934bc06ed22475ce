/*
 * Hands each token's first character to a state object that reads the rest of the token. The
 * tokenizer's constructor creates the states, then maps every byte value to one of them. Words
 * starting with q or n are first checked for a text with its own delimiter, and otherwise read as
 * generic words.
 */
#include "dbc/drivers/oracle/DsOracleToken.h"

TDsOracleSymbolState::TDsOracleSymbolState() {
    for (const char* symbol : {"<=", ">=", "<>", "!=", "||"}) Add(symbol);
}

TDsOracleWordState::TDsOracleWordState() {
    // Clears the whole table first, so that only the ranges switched on below count as word
    // characters.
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

TDsToken TDsOracleWordState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                       IDsTokenizer* Tokenizer) {
    // "q'" or "nq'" (in any case) and a delimiter: a text, not a word.
    std::string_view rest = Stream.Rest();
    size_t prefix = 0;
    // The prefix counts the letters between FirstChar and the apostrophe: 0 for q', 1 for nq'.
    if (FirstChar == 'q' || FirstChar == 'Q')
        prefix = 0;
    else if ((FirstChar == 'n' || FirstChar == 'N') && !rest.empty() &&
             (rest[0] == 'q' || rest[0] == 'Q'))
        prefix = 1;
    else
        return TDsGenericSQLWordState::NextToken(Stream, FirstChar, Tokenizer);
    if (rest.size() < prefix + 2 || rest[prefix] != '\'' ||
        std::string_view(" \t\r\n").find(rest[prefix + 1]) != std::string_view::npos)
        return TDsGenericSQLWordState::NextToken(Stream, FirstChar, Tokenizer);
    // The delimiter is one character: all the bytes of a UTF-8 sequence.
    const size_t open = prefix + 1;
    size_t length = 1;
    while (static_cast<uint8_t>(rest[open]) >= 0xC0 && open + length < rest.size() &&
           (static_cast<uint8_t>(rest[open + length]) & 0xC0) == 0x80 && length < 4)
        ++length;
    std::string closing(rest.substr(open, length));
    switch (closing[0]) {
        case '[': closing = "]"; break;
        case '{': closing = "}"; break;
        case '<': closing = ">"; break;
        case '(': closing = ")"; break;
        default: break;
    }
    closing += '\'';
    // Starting past the opening delimiter keeps q'!' from closing on its own opening. For
    // q'[it's]', rest is '[it's]' and open is 1: the search from 2 passes the inner apostrophe and
    // finds ]' at 6, so count is 8.
    const size_t close = rest.find(closing, open + length);
    // An unterminated text runs to the end.
    const size_t count = close == std::string_view::npos ? rest.size() : close + closing.size();
    TDsToken result{std::string(1, FirstChar), tkQuoted};
    result.Value.append(rest.substr(0, count));
    // FirstChar is not part of rest, so count leaves it out.
    Stream.Skip(count);
    return result;
}

TDsOracleTokenizer::TDsOracleTokenizer() {
    SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
    SetSymbolState(std::make_unique<TDsOracleSymbolState>());
    SetNumberState(std::make_unique<TDsOracleNumberState>());
    SetQuoteState(std::make_unique<TDsOracleQuoteState>());
    SetWordState(std::make_unique<TDsOracleWordState>());
    SetCommentState(std::make_unique<TDsOracleCommentState>());

    // The default for every byte comes first, because the narrower ranges below replace it.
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
