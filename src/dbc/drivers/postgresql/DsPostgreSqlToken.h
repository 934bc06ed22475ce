// The PostgreSQL dialect of the tokenizer: numbers with exponents, texts in
// apostrophes with backslash escapes, names in double quotes as words, "--"
// and "/*" comments, and the words of letters, digits and "_".
#pragma once

#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsTokenizer.h"
#include "dbc/mysql/DsMySqlToken.h"

// Integers, decimals and exponents ("2.5e-3"). An "e" not followed by a
// sign or a digit is not part of the number, but makes it a float token.
// Signs are never part of a number.
class TDsPostgreSQLNumberState : public TDsNumberState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

// Texts in quotes as the server reads them with standard strings on: a
// doubled quote stays inside, a backslash is an ordinary byte except in an
// escape string (E'...'); a text in double quotes is a name (tkWord) that
// keeps its quotes; "$tag$...$tag$" is a text in dollar quotes (tkQuoted).
class TDsPostgreSQLQuoteState : public TDsMySQLQuoteState {
public:
    TDsPostgreSQLQuoteState() = default;
    // With standard strings off (standard_conforming_strings), a backslash
    // escapes the next byte in every text in apostrophes, as in E'...'.
    explicit TDsPostgreSQLQuoteState(bool StandardStrings) : FStandardStrings(StandardStrings) {}

    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    // Value in QuoteChar as a standard string: the quote doubled, every
    // other byte as it is (so it reads back whatever the server's escape
    // settings, since no backslash is added).
    std::string EncodeString(const std::string& Value, char QuoteChar) override;
    // The text of a standard string (a doubled quote gives one); an escape
    // string (written with its "E" prefix, or the escape string this state
    // has just read) also resolves its backslash escapes: \b \f \n
    // \r \t, octal \o to \ooo, hexadecimal \xh and \xhh, \uXXXX and
    // \UXXXXXXXX (as UTF-8), and \c for any other c.
    std::string DecodeString(const std::string& Value, char QuoteChar) override;

private:
    // The token NextToken read last when it was an escape string (without
    // its prefix), until DecodeString has decoded it.
    std::string FLastEscapeString;
    bool FStandardStrings = true;
};

// "--" to the end of the line and "/* ... */", which nests as the server
// reads it; a lone "-" or "/" is a symbol.
class TDsPostgreSQLCommentState : public TDsCppCommentState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

// Single-byte symbols and "<=", ">=", "<>", "<<", ">>".
class TDsPostgreSQLSymbolState : public TDsSymbolState {
public:
    TDsPostgreSQLSymbolState();
};

// Words of "a".."z", "A".."Z", "0".."9", "_" and the bytes 128..255 (every
// byte of a UTF-8 sequence, so a name never splits); "$" is no word byte.
class TDsPostgreSQLWordState : public TDsGenericSQLWordState {
public:
    TDsPostgreSQLWordState();
};

class TDsPostgreSQLTokenizer : public TDsTokenizer {
public:
    // StandardStrings: the server's standard_conforming_strings (see
    // TDsPostgreSQLQuoteState).
    explicit TDsPostgreSQLTokenizer(bool StandardStrings = true);
};
