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
// (tkQuotedIdentifier); a doubled quote stays inside, and in a literal a
// backslash escapes the next byte unless the server takes backslashes as
// they are (NO_BACKSLASH_ESCAPES). In a name a backslash is a byte as any.
class TDsMySQLQuoteState : public TDsQuoteState {
public:
    TDsMySQLQuoteState() = default;
    explicit TDsMySQLQuoteState(bool BackslashEscapes) : FBackslashEscapes(BackslashEscapes) {}

    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    // Value with backslash escapes, in QuoteChar.
    std::string EncodeString(const std::string& Value, char QuoteChar) override;
    // The backslash escapes resolved; doubled quotes are kept as they are.
    std::string DecodeString(const std::string& Value, char QuoteChar) override;

private:
    bool FBackslashEscapes = true;
};

// "-- ..." and "# ..." to the end of the line, "/* ... */". An executable
// comment ("/*!", "/*!50100", "/*M!") is read as the server reads it: its
// opening and its closing "*/" are symbols, the text between is SQL. An
// optimizer hint "/*+ ... */" is one symbol. Symbols stay when comments are
// skipped.
class TDsMySQLCommentState : public TDsCppCommentState {
public:
    // For any server: every executable comment runs.
    TDsMySQLCommentState() = default;
    // For the server of ServerVersion (as the client reports it, 101119 for
    // 10.11.19): a versioned comment that server passes over, and "/*M!" on
    // a server that is no MariaDB, are comments (a marker there is none).
    TDsMySQLCommentState(uint32_t ServerVersion, bool MariaDB)
        : FServerVersion(ServerVersion), FMariaDB(MariaDB) {}

    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;

private:
    // Whether the server runs an executable comment of Version (0: none),
    // written "/*M!" (MariaDBOnly) or "/*!".
    bool Runs(uint32_t Version, bool MariaDBOnly) const;

    uint32_t FServerVersion = 0;
    bool FMariaDB = true;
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
    // Reads every executable comment as SQL.
    TDsMySQLTokenizer();
    // Reads executable comments as the server of ServerVersion does (see
    // TDsMySQLCommentState), and literals with or without backslash escapes
    // as the session has them.
    TDsMySQLTokenizer(uint32_t ServerVersion, bool MariaDB, bool BackslashEscapes = true);
};
