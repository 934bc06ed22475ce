/*
 * Cuts expression text into typed tokens through a set of state objects, one for each sort of
 * text, which the tokenizer's constructor installs. A state receives the first character already
 * read, takes the rest from the shared stream and puts back what does not belong to its token. The
 * number and comment states pass a character that turns out to be a plain symbol on to the symbol
 * state. The quote state keeps quotes and escapes in the token text, and DecodeString resolves
 * them separately.
 */
#include "components/DsExprToken.h"

#include "dbc/DsSysUtils.h"
#include "rtl/SysUtils.h"

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool IsExpressionQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

// ---------------------------------------------------------------------------
// TDsExpressionSymbolState

TDsExpressionSymbolState::TDsExpressionSymbolState() {
    // Each of these has its own entry in ExpressionOperators. Split into "<" and "=", a "<=" would
    // leave the parser with "=" where an operand is due.
    for (const char* symbol : {"<=", ">=", "<>", "!="}) Add(symbol);
}

// ---------------------------------------------------------------------------
// TDsExpressionNumberState

TDsToken TDsExpressionNumberState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                             IDsTokenizer* Tokenizer) {
    std::string value(1, FirstChar);
    bool hasPoint = FirstChar == '.';
    bool hasExponent = false;
    char next;

    // For ".5" the point is already in the value, so only the digits after it remain to be read.
    // One point is taken at most: "1.2.3" ends this token at "1.2".
    if (FirstChar != '.') {
        ReadDecimalDigits(Stream, value);
        if (Stream.Peek(next) && next == '.') {
            Stream.Skip(1);
            value += next;
            hasPoint = true;
        }
    }
    if (hasPoint) ReadDecimalDigits(Stream, value);

    if (Stream.Peek(next) && (next == 'E' || next == 'e')) {
        Stream.Skip(1);
        // The "E" marks the number as a float even when no exponent follows
        // and the "E" goes back: "12e x" is the float 12 and the name "e".
        hasExponent = true;
        // Telling an exponent from a name takes one byte beyond the "E", so both are read from the
        // stream before the decision.
        char after;
        const bool readAfter = Stream.Read(after);
        if (readAfter && (after == '+' || after == '-' || IsDecimalDigit(after))) {
            value += next;
            value += after;
            ReadDecimalDigits(Stream, value);
        } else {
            // Two bytes go back when one was read behind the "E", and one when the text ended with
            // the "E" itself.
            Stream.Back(readAfter ? 2 : 1);
        }
    }

    // A lone point is a symbol.
    if (value == ".") return DelegateToSymbol(Stream, FirstChar, Tokenizer);
    // The type picks the branch in the parser: "12" is an integer, while "12.", ".5" and "1e3" are
    // floats even where the value is whole.
    return TDsToken{std::move(value), hasPoint || hasExponent ? tkFloat : tkInteger};
}

// ---------------------------------------------------------------------------
// TDsExpressionQuoteState

TDsToken TDsExpressionQuoteState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                            IDsTokenizer* Tokenizer) {
    // '...' is a string literal, "..." the name of a variable.
    TDsToken result{std::string(1, FirstChar), FirstChar == '\'' ? tkQuoted : tkWord};
    std::string& value = result.Value;
    char c;
    // Runs to the closing quote or to the end of the text, whichever comes first; in the second
    // case what was read so far is the token.
    while (Stream.Read(c)) {
        value += c;
        if (c == '\\') {
            if (Stream.Read(c)) value += c;  // an escaped byte never closes
            continue;
        }
        if (c != FirstChar) continue;
        // Only the byte after a quote tells whether it closes: in 'a''b' the second quote is
        // followed by a third and both stay, while in 'a' + the space is put back and the token
        // ends.
        char next;
        if (Stream.Read(next)) {
            if (next == FirstChar) {  // a doubled quote stays inside
                value += next;
                continue;
            }
            Stream.Back();
        }
        break;
    }
    return result;
}

std::string TDsExpressionQuoteState::EncodeString(const std::string& Value, char QuoteChar) {
    if (!IsExpressionQuote(QuoteChar)) return Value;
    return QuoteChar + EncodeCString(Value) + QuoteChar;
}

std::string TDsExpressionQuoteState::DecodeString(const std::string& Value, char QuoteChar) {
    std::string_view text = Value;
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one. Text without a matching pair is not stripped but is still decoded.
    if (text.size() >= 2 && IsExpressionQuote(QuoteChar) && text.front() == QuoteChar &&
        text.back() == QuoteChar)
        text = text.substr(1, text.size() - 2);
    return DecodeCString(text);
}

// ---------------------------------------------------------------------------
// TDsExpressionWordState

TDsExpressionWordState::TDsExpressionWordState() {
    // Clears the whole range first, so the set is exactly what the following calls switch on;
    // moved below them, this call would undo them.
    SetWordChars(0, 255, false);
    SetWordChars('a', 'z', true);
    SetWordChars('A', 'Z', true);
    SetWordChars('0', '9', true);
    SetWordChars('_', '_', true);
    SetWordChars(128, 255, true);
}

TDsToken TDsExpressionWordState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                           IDsTokenizer* Tokenizer) {
    // The word is read in full before it is compared, so "ANDROID" is a name and not AND. A quoted
    // "LIKE" comes from the quote state as tkWord without this test, which lets a variable bear
    // the name of a key word.
    TDsToken result = TDsWordState::NextToken(Stream, FirstChar, Tokenizer);
    for (std::string_view keyword : ExpressionKeywords) {
        if (SameText(keyword, result.Value)) {
            result.TokenType = tkKeyword;
            break;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// TDsExpressionCommentState

TDsToken TDsExpressionCommentState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                              IDsTokenizer* Tokenizer) {
    char next;
    // At the end of the text Read fails and there is nothing to put back, so Back belongs inside
    // this branch only.
    if (FirstChar == '/' && Stream.Read(next)) {
        // Both opening characters are already off the stream and are put in front again by hand.
        // Since only "*" is tested, "//" gives two division symbols and no comment.
        if (next == '*') return TDsToken{"/*" + GetMultiLineComment(Stream), tkComment};
        Stream.Back();
    }
    return DelegateToSymbol(Stream, FirstChar, Tokenizer);
}

// ---------------------------------------------------------------------------
// TDsExpressionTokenizer

TDsExpressionTokenizer::TDsExpressionTokenizer() {
    SetWhitespaceState(std::make_unique<TDsWhitespaceState>());
    SetSymbolState(std::make_unique<TDsExpressionSymbolState>());
    SetNumberState(std::make_unique<TDsExpressionNumberState>());
    SetQuoteState(std::make_unique<TDsExpressionQuoteState>());
    SetWordState(std::make_unique<TDsExpressionWordState>());
    SetCommentState(std::make_unique<TDsExpressionCommentState>());

    // Called when all six expression states are in place; the setter of a further state belongs
    // above this line.
    SetStandardCharacterStates();
}
