// The SQLite dialect of the tokenizer: SQLite's operators, numbers with
// exponents, literals in apostrophes, names in double quotes or brackets,
// "--" and "/*" comments.
#pragma once

#include <string>

#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsTokenizer.h"

// Single characters and "<=", ">=", "<>", "!=", "==", "<<", ">>", "||".
class TDsSQLiteSymbolState : public TDsSymbolState {
public:
    TDsSQLiteSymbolState();
};

// Integers and decimals with an optional exponent ("1.5e+3"); an "E" not
// followed by a sign or a digit starts the next token. A lone "." is a symbol.
class TDsSQLiteNumberState : public TDsNumberState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

// Literals in apostrophes (tkQuoted) and names in double quotes, grave
// accents or brackets (tkWord). A doubled quote stays inside; a bracket name
// ends at the first "]".
class TDsSQLiteQuoteState : public TDsQuoteState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    // Value in the quote character (an apostrophe, a double quote or a grave
    // accent) with every inner quote doubled, or in brackets for "[";
    // unchanged for any other character.
    std::string EncodeString(const std::string& Value, char QuoteChar) override;
    // The text between the quotes with doubled quotes made single, or
    // between the brackets; anything else unchanged.
    std::string DecodeString(const std::string& Value, char QuoteChar) override;
};

// Words of letters, digits and "_" (and the bytes of UTF-8 characters), with
// the generic key words.
class TDsSQLiteWordState : public TDsGenericSQLWordState {
public:
    TDsSQLiteWordState();
};

// "-- ..." through the line break and "/* ... */"; "//" is no comment.
class TDsSQLiteCommentState : public TDsCppCommentState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

class TDsSQLiteTokenizer : public TDsTokenizer {
public:
    TDsSQLiteTokenizer();
};
