// The MySQL dialect of the tokenizer: hexadecimal numbers and exponents,
// backslash escapes and doubled quotes, back-quoted names, "--", "#" and
// "/*" comments, executable "/*!" comments, optimizer hints and ":=".
#pragma once

#include <string>

#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsTokenizer.h"

// Integers, decimals with exponents ("1.5e+7") and "0x1F".
class TDsMySQLNumberState : public TDsNumberState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

// Literals in apostrophes or double quotes (tkQuoted) and names in back quotes
// (tkQuotedIdentifier); a backslash escapes the next byte and a doubled quote
// stays inside.
class TDsMySQLQuoteState : public TDsQuoteState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    // Value with backslash escapes, in QuoteChar.
    std::string EncodeString(const std::string& Value, char QuoteChar) override;
    // The backslash escapes resolved; doubled quotes are kept as they are.
    std::string DecodeString(const std::string& Value, char QuoteChar) override;
};

// "-- ..." and "# ..." to the end of the line, "/* ... */". An executable
// comment ("/*!", "/*!50100", "/*M!") is read as the server reads it: its
// opening and its closing "*/" are symbols, the text between is SQL. An
// optimizer hint "/*+ ... */" is one symbol. Symbols stay when comments are
// skipped.
class TDsMySQLCommentState : public TDsCppCommentState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

// Single-byte symbols and "<=", ">=", "<>", "<<", ">>", ":=".
class TDsMySQLSymbolState : public TDsSymbolState {
public:
    TDsMySQLSymbolState();
};

// MySQL words have the generic word bytes and key words.
class TDsMySQLWordState : public TDsGenericSQLWordState {};

class TDsMySQLTokenizer : public TDsTokenizer {
public:
    TDsMySQLTokenizer();
};
