// The table-driven SQL tokenizer: a 256-entry table maps the first byte of a
// token to the state object that reads the token; dialects subclass the
// states and fill the table in their constructors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbc/DsClasses.h"
#include "rtl/Types.h"

class TStream;

// The kind of a token. The numbers are stored in token lists and compared by
// every consumer, so they are fixed.
enum TDsTokenKind : uint8_t {
    tkUnknown = 0,           // a byte no state claims, or a state that gave up
    tkEOF = 1,               // end-of-text marker, empty text
    tkFloat = 2,             // number with a decimal point or an exponent
    tkInteger = 3,           // digits only
    tkHexNumber = 4,         // 0x1F
    tkNumber = 5,            // any number, after numbers were unified
    tkSymbol = 6,            // operator or punctuation
    tkQuoted = 7,            // string literal, quotes included
    tkQuotedIdentifier = 8,  // back-quoted name, quotes included
    tkWord = 9,              // identifier or a key word outside the keyword list
    tkKeyword = 10,          // a word of the word state's keyword list
    tkWhitespace = 11,       // run of whitespace
    tkComment = 12           // comment, delimiters included
};

// Tokenize options; as a mask (TSet::ToMask) member i is bit 1 << i, so
// tkoSkipUnknown = 1 ... tkoDecodeStrings = 64. With whitespace unified and
// comments skipped, a comment between two tokens with no blank beside it
// leaves one blank, so the tokens' texts still read as the server reads them.
enum TDsTokenizeOption : uint8_t {
    tkoSkipUnknown,
    tkoSkipWhitespace,
    tkoSkipComments,
    tkoSkipEOF,
    tkoUnifyWhitespace,
    tkoUnifyNumbers,
    tkoDecodeStrings
};
using TDsTokenizeOptions = TSet<TDsTokenizeOption, 8>;

// One token: its text as it stood in the input (unless an option changed it)
// and its kind.
struct TDsToken {
    std::string Value;
    TDsTokenKind TokenType = tkUnknown;

    bool operator==(const TDsToken&) const = default;
};
using TDsTokenDynArray = std::vector<TDsToken>;
// The token list of TokenizeBufferToList and of the statement analyser: one
// item per token, each with its text and kind.
using TDsTokenList = std::vector<TDsToken>;

// The text a tokenizer reads: one byte at a time, a state giving back the
// bytes it read beyond its token by moving the position back.
class TDsTokenizerStream {
public:
    explicit TDsTokenizerStream(std::string_view Text) : FText(Text) {}

    // Reads one byte into Value; false (Value untouched) at the end.
    bool Read(char& Value) {
        if (FPosition >= FText.size()) return false;
        Value = FText[FPosition++];
        return true;
    }
    // Moves the position back by Count bytes.
    void Back(size_t Count = 1) { FPosition -= Count; }
    bool AtEnd() const { return FPosition >= FText.size(); }
    // The next byte without reading it; false at the end.
    bool Peek(char& Value) const {
        if (FPosition >= FText.size()) return false;
        Value = FText[FPosition];
        return true;
    }
    size_t GetPosition() const { return FPosition; }

    // The bytes not read yet, and skipping over them: the standard states
    // scan runs of bytes at once instead of one Read per byte.
    std::string_view Rest() const { return FText.substr(FPosition); }
    void Skip(size_t Count) { FPosition += Count; }
    // Reads the bytes whose flag is set, up to the first whose flag is clear.
    std::string_view ReadWhile(const bool (&Flags)[256]) {
        const size_t start = FPosition;
        const size_t size = FText.size();
        while (FPosition < size && Flags[static_cast<uint8_t>(FText[FPosition])]) ++FPosition;
        return FText.substr(start, FPosition - start);
    }

    // What a dialect's states keep from one token to the next of this text
    // (MySQL: inside an executable comment or not); zero at the start.
    uint32_t DialectState = 0;

private:
    std::string_view FText;
    size_t FPosition = 0;
};

// Text equals the upper-case ASCII key word Upper, whatever the case of the
// letters of Text. Key words are ASCII, so this is the same as comparing the
// upper-cased text.
inline bool SameKeywordText(std::string_view Upper, std::string_view Text) {
    if (Upper.size() != Text.size()) return false;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if ((c >= 'a' && c <= 'z' ? char(c - 32) : c) != Upper[i]) return false;
    }
    return true;
}

class IDsTokenizer;
class TDsCommentState;
class TDsNumberState;
class TDsQuoteState;
class TDsSymbolState;
class TDsWhitespaceState;
class TDsWordState;
using IDsTokenizerPtr = std::shared_ptr<IDsTokenizer>;

// Base of all states. NextToken runs after the tokenizer has read FirstChar
// from Stream; the token's Value starts with FirstChar, and every byte read
// beyond the token is given back. A state that finds the input is not of its
// kind hands FirstChar to the tokenizer's symbol state (DelegateToSymbol).
class TDsTokenizerState {
public:
    virtual ~TDsTokenizerState() = default;
    virtual TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                               IDsTokenizer* Tokenizer) = 0;

protected:
    // The symbol state's token for FirstChar; a tkUnknown token holding
    // FirstChar when the tokenizer has no symbol state.
    static TDsToken DelegateToSymbol(TDsTokenizerStream& Stream, char FirstChar,
                                     IDsTokenizer* Tokenizer);
};

// Digits with an optional leading minus and one decimal point.
class TDsNumberState : public TDsTokenizerState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;

protected:
    // Append the run of digits 0-9 (of hexadecimal digits) that follows in
    // Stream to Value, stopping before the first other byte; the count read.
    static size_t ReadDecimalDigits(TDsTokenizerStream& Stream, std::string& Value);
    static size_t ReadHexDigits(TDsTokenizerStream& Stream, std::string& Value);
};

// A literal up to the next quote character, no escapes.
class TDsQuoteState : public TDsTokenizerState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    // QuoteChar + Value + QuoteChar.
    virtual std::string EncodeString(const std::string& Value, char QuoteChar);
    // Value without its quotes when it is quoted with QuoteChar.
    virtual std::string DecodeString(const std::string& Value, char QuoteChar);
};

// A comment from FirstChar to the end of the line (line break excluded), and
// the two readers every comment state uses.
class TDsCommentState : public TDsTokenizerState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;

protected:
    // The bytes through the closing "*/", or to the end of the text. A "*"
    // read before the call never closes the comment.
    static std::string GetMultiLineComment(TDsTokenizerStream& Stream);
    // The bytes through the first line break; "\r\n", "\n\r", "\r\r" and
    // "\n\n" count as one break.
    static std::string GetSingleLineComment(TDsTokenizerStream& Stream);
};

// "/* ... */" and "// ..." comments; a lone "/" is a symbol.
class TDsCppCommentState : public TDsCommentState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

// "/* ... */" comments only.
class TDsCCommentState : public TDsCppCommentState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
};

// A node of the symbol trie: the path from the root to a Valid node spells a
// registered symbol. Children are kept in insertion order and owned.
class TDsSymbolNode {
public:
    TDsSymbolNode(TDsSymbolNode* Parent, char Character);
    virtual ~TDsSymbolNode() = default;
    TDsSymbolNode(const TDsSymbolNode&) = delete;
    TDsSymbolNode& operator=(const TDsSymbolNode&) = delete;

    // The child for Value, or null.
    virtual TDsSymbolNode* FindChildWithChar(char Value) const;
    // The characters from the root down to this node.
    virtual std::string GetAncestry() const;

    TDsSymbolNode* EnsureChildWithChar(char Value);
    // Creates the chain of descendants spelling Value below this node.
    void AddDescendantLine(std::string_view Value);
    // The descendant reached by Value, or null.
    TDsSymbolNode* FindDescendant(std::string_view Value);

    char Character;
    bool Valid = false;
    TDsSymbolNode* Parent;

protected:
    std::vector<std::unique_ptr<TDsSymbolNode>> FChildren;
};

// The root: one Valid child per byte value, at the index of that value.
class TDsSymbolRootNode : public TDsSymbolNode {
public:
    TDsSymbolRootNode();
    TDsSymbolNode* FindChildWithChar(char Value) const override;
    std::string GetAncestry() const override;

    // Registers a multi-character symbol.
    void Add(std::string_view Value);
    // The longest registered symbol that starts with FirstChar.
    std::string NextSymbol(TDsTokenizerStream& Stream, char FirstChar);
};

// Operators and punctuation: the longest symbol of the trie.
class TDsSymbolState : public TDsTokenizerState {
public:
    TDsSymbolState();
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    virtual void Add(std::string_view Symbol);

protected:
    std::unique_ptr<TDsSymbolRootNode> FSymbols;
};

// A run of whitespace bytes (0..32 unless changed).
class TDsWhitespaceState : public TDsTokenizerState {
public:
    TDsWhitespaceState();
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    void SetWhitespaceChars(int FromChar, int ToChar, bool Enabled);

protected:
    bool FWhitespaceChars[256] = {};
};

// A word: FirstChar and the following bytes that may continue a word. A bare
// word state continues with nothing; dialects set the bytes.
class TDsWordState : public TDsTokenizerState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar,
                       IDsTokenizer* Tokenizer) override;
    void SetWordChars(int FromChar, int ToChar, bool Enabled);

protected:
    bool FWordChars[256] = {};
};

// Cuts text into tokens.
class IDsTokenizer : public virtual IInterface {
public:
    // A new token list; the tokens of Buffer under Options.
    virtual TDsTokenList TokenizeBufferToList(std::string_view Buffer,
                                              TDsTokenizeOptions Options) = 0;
    // As above, reading Stream from its current position to its end.
    virtual TDsTokenList TokenizeStreamToList(TStream* Stream, TDsTokenizeOptions Options) = 0;
    virtual TDsTokenDynArray TokenizeBuffer(std::string_view Buffer,
                                            TDsTokenizeOptions Options) = 0;
    virtual TDsTokenDynArray TokenizeStream(TStream* Stream, TDsTokenizeOptions Options) = 0;

    // The six states (owned by the tokenizer; null when the dialect has none).
    virtual TDsCommentState* GetCommentState() const = 0;
    virtual TDsNumberState* GetNumberState() const = 0;
    virtual TDsQuoteState* GetQuoteState() const = 0;
    virtual TDsSymbolState* GetSymbolState() const = 0;
    virtual TDsWhitespaceState* GetWhitespaceState() const = 0;
    virtual TDsWordState* GetWordState() const = 0;
};

// The tokenizer: the character table and the six owned states. The base
// creates no states; each dialect's constructor creates its states, stores
// them with the setters and fills the table, usually by laying the standard
// table and then adjusting it.
class TDsTokenizer : public TDsAbstractObject, public IDsTokenizer {
public:
    TDsTokenizer();
    ~TDsTokenizer() override;

    TDsTokenList TokenizeBufferToList(std::string_view Buffer,
                                      TDsTokenizeOptions Options) override;
    TDsTokenList TokenizeStreamToList(TStream* Stream, TDsTokenizeOptions Options) override;
    TDsTokenDynArray TokenizeBuffer(std::string_view Buffer, TDsTokenizeOptions Options) override;
    TDsTokenDynArray TokenizeStream(TStream* Stream, TDsTokenizeOptions Options) override;

    TDsCommentState* GetCommentState() const override { return FCommentState.get(); }
    TDsNumberState* GetNumberState() const override { return FNumberState.get(); }
    TDsQuoteState* GetQuoteState() const override { return FQuoteState.get(); }
    TDsSymbolState* GetSymbolState() const override { return FSymbolState.get(); }
    TDsWhitespaceState* GetWhitespaceState() const override { return FWhitespaceState.get(); }
    TDsWordState* GetWordState() const override { return FWordState.get(); }

    // Bytes FromChar up to min(ToChar, 255) start tokens of State (not owned
    // by the table). Later calls overwrite earlier ones.
    void SetCharacterState(int FromChar, int ToChar, TDsTokenizerState* State);

protected:
    void SetCommentState(std::unique_ptr<TDsCommentState> State);
    void SetNumberState(std::unique_ptr<TDsNumberState> State);
    void SetQuoteState(std::unique_ptr<TDsQuoteState> State);
    void SetSymbolState(std::unique_ptr<TDsSymbolState> State);
    void SetWhitespaceState(std::unique_ptr<TDsWhitespaceState> State);
    void SetWordState(std::unique_ptr<TDsWordState> State);

    // The table the dialects share, over the states already set: every byte
    // a symbol, then bytes 0..32 whitespace, letters, '_' and bytes 128..255
    // words, digits and '.' numbers, '"' and '\'' quotes, '/' a comment.
    void SetStandardCharacterStates();

private:
    std::unique_ptr<TDsCommentState> FCommentState;
    std::unique_ptr<TDsNumberState> FNumberState;
    std::unique_ptr<TDsQuoteState> FQuoteState;
    std::unique_ptr<TDsSymbolState> FSymbolState;
    std::unique_ptr<TDsWhitespaceState> FWhitespaceState;
    std::unique_ptr<TDsWordState> FWordState;

    TDsTokenizerState* FCharacterStates[256] = {};
    // The quote state of each table entry (null for other states), so that
    // strings are decoded without a type test per token.
    TDsQuoteState* FQuoteStates[256] = {};
};
