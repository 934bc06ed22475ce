// The generic SQL dialect of the tokenizer, used by every driver that brings
// no dialect of its own.
#pragma once

#include <string>
#include <string_view>

#include "dbc/DsTokenizer.h"

// Single-byte symbols and "<=", ">=", "<>", "<<", ">>".
class TDsGenericSQLSymbolState : public TDsSymbolState {
public:
    TDsGenericSQLSymbolState();
};

// Words of letters, digits, "$", "_" and the bytes 128..255 (every byte of a
// UTF-8 sequence, so a name never splits); AND, OR, NOT, XOR, LIKE, IS, NULL,
// TRUE and FALSE in any case are key words.
class TDsGenericSQLWordState : public TDsWordState {
public:
    TDsGenericSQLWordState();
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;

protected:
    static bool IsKeyword(std::string_view Word);
};

// Literals in apostrophes or back quotes and names in double quotes (a tkWord);
// a doubled quote stays inside.
class TDsGenericSQLQuoteState : public TDsQuoteState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    // Value in QuoteChar with every QuoteChar inside doubled.
    std::string EncodeString(const std::string& Value, char QuoteChar) override;
    // The text up to the first single quote, doubled quotes made single.
    std::string DecodeString(const std::string& Value, char QuoteChar) override;
};

class TDsGenericSQLTokenizer : public TDsTokenizer {
public:
    TDsGenericSQLTokenizer();
};

// The double quote, the apostrophe and the back quote.
inline bool IsSqlQuoteChar(char c) { return c == '"' || c == '\'' || c == '`'; }
