// The Transact-SQL dialect of the tokenizer, shared by the DB-Library and
// the ASA drivers: decimal, exponent and "0x" hexadecimal numbers; texts in
// apostrophes; names in double quotes or brackets as words; "--" and "/*"
// comments (nested in Transact-SQL), "//" comments in ASA; "@", "@@" and
// "#" names as single words.
#pragma once

#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsTokenizer.h"

// "12", "1.5", ".5", "1e5", "1.5E-3", "0x1F". An "e" not followed by a sign
// or a digit ends the number (which still counts as a float). A "-" never
// starts a number.
class TDsSybaseNumberState : public TDsNumberState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

// Apostrophes (tkQuoted), double quotes and brackets (tkWord, delimiters
// kept). A doubled quote stays doubled inside; inside brackets "]]" is no
// escape: the first "]" ends the name. An unterminated quote runs to the end.
class TDsSybaseQuoteState : public TDsQuoteState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    // Value between two QuoteChar, a QuoteChar inside doubled ("[" gives
    // "[...]" as it is).
    std::string EncodeString(const std::string& Value, char QuoteChar) override;
    // The text between the quotes with doubled quotes reduced; anything not
    // quoted with QuoteChar is returned unchanged.
    std::string DecodeString(const std::string& Value, char QuoteChar) override;
};

// "--" to the end of the line (break included) and "/* ... */"; "-", "/"
// and "//" are symbols. A dialect may read "//" as a line comment too, and
// "/*" inside a comment as the start of one nested in it, which the next
// "*/" closes.
class TDsSybaseCommentState : public TDsCppCommentState {
public:
    TDsSybaseCommentState() = default;
    TDsSybaseCommentState(bool SlashLineComments, bool NestedComments)
        : FSlashLineComments(SlashLineComments), FNestedComments(NestedComments) {}

    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;

private:
    bool FSlashLineComments = false;
    bool FNestedComments = false;
};

// Single-byte symbols and "<=", ">=", "<>", "!<", "!>", "!=".
class TDsSybaseSymbolState : public TDsSymbolState {
public:
    TDsSybaseSymbolState();
};

// Words of letters, digits, "$", "_", "@", "#" and the bytes 128..255.
class TDsSybaseWordState : public TDsGenericSQLWordState {
public:
    TDsSybaseWordState();
};

// The server that reads the text: Transact-SQL (DB-Library) nests block
// comments; ASA reads "//" as a line comment.
enum class TDsSybaseDialect { TransactSQL, ASA };

class TDsSybaseTokenizer : public TDsTokenizer {
public:
    explicit TDsSybaseTokenizer(TDsSybaseDialect Dialect = TDsSybaseDialect::TransactSQL);
};
