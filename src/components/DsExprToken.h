// The tokenizer of the dataset expression language: numbers with exponents,
// '...' strings and "..." names with backslash escapes, block comments only,
// and the comparison symbols "<=", ">=", "<>", "!=".
#pragma once

#include <string>
#include <string_view>

#include "dbc/DsTokenizer.h"

// The words the word state marks as tkKeyword (in any case).
inline constexpr std::string_view ExpressionKeywords[] = {
    "AND", "OR", "NOT", "XOR", "LIKE", "IS", "NULL", "TRUE", "FALSE"};

// Every single byte is a symbol; "<=", ">=", "<>" and "!=" are symbols too.
class TDsExpressionSymbolState : public TDsSymbolState {
public:
    TDsExpressionSymbolState();
};

// Unsigned decimal numbers with an optional point and exponent ("-" is a
// symbol); a lone "." goes to the symbol state.
class TDsExpressionNumberState : public TDsNumberState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

// '...' is a string (tkQuoted), "..." a name (tkWord). A backslash escapes
// the next byte and a doubled quote stays inside, both kept in the text.
class TDsExpressionQuoteState : public TDsQuoteState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    // QuoteChar + the value with backslash escapes + QuoteChar.
    std::string EncodeString(const std::string& Value, char QuoteChar) override;
    // Strips the quotes, then resolves the backslash escapes; doubled quotes
    // stay doubled.
    std::string DecodeString(const std::string& Value, char QuoteChar) override;
};

// Words of letters, digits, "_" and the bytes 128..255 (so a UTF-8 letter
// never splits a name); ExpressionKeywords in any case are key words.
class TDsExpressionWordState : public TDsWordState {
public:
    TDsExpressionWordState();
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

// "/* ... */" comments only; any other "/" is the division symbol.
class TDsExpressionCommentState : public TDsCppCommentState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

class TDsExpressionTokenizer : public TDsTokenizer {
public:
    TDsExpressionTokenizer();
};
