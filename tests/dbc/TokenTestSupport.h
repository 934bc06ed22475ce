// Helpers of the tokenizer and analyser tests: readable token tables.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbc/DsTokenizer.h"

inline const char* TokenKindName(TDsTokenKind Kind) {
    static const char* const Names[] = {
        "tkUnknown", "tkEOF",    "tkFloat",   "tkInteger",          "tkHexNumber",
        "tkNumber",  "tkSymbol", "tkQuoted",  "tkQuotedIdentifier", "tkWord",
        "tkKeyword", "tkWhitespace", "tkComment"};
    return Kind <= tkComment ? Names[Kind] : "?";
}

// gtest prints tokens as {"text", kind} in failure messages.
inline void PrintTo(const TDsToken& Token, std::ostream* Out) {
    *Out << "{\"" << Token.Value << "\", " << TokenKindName(Token.TokenType) << "}";
}

// One row of a token table: input text and the tokens it gives.
struct TokenCase {
    std::string Text;
    std::vector<TDsToken> Tokens;
};

inline void PrintTo(const TokenCase& Case, std::ostream* Out) { *Out << '"' << Case.Text << '"'; }

// Tokens of Text without the end token.
inline TDsTokenList TokensOf(IDsTokenizer& Tokenizer, const std::string& Text,
                             TDsTokenizeOptions Options = {tkoSkipEOF}) {
    return Tokenizer.TokenizeBufferToList(Text, Options);
}
