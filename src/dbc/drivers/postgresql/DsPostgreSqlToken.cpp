#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"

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

TDsToken TDsPostgreSQLQuoteState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                            IDsTokenizer* Tokenizer) {
    TDsToken result = TDsMySQLQuoteState::NextToken(Stream, FirstChar, Tokenizer);
    if (FirstChar == '"') result.TokenType = tkWord;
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
    SetCharacterState('/', '/', GetCommentState());
    SetCharacterState('-', '-', GetCommentState());
}
