/*
 * Cuts SQL text into typed tokens by dispatching on one byte at a time. The tokenizer reads a
 * byte, looks up the state registered for it in a 256-entry table, and that state takes the rest
 * of the token from the same stream, handing over to the symbol state when the byte turns out not
 * to start its kind. The token then passes through the options, which may decode, drop, merge or
 * retype it. The table holds plain pointers to states owned elsewhere, so the states must be set
 * before the table is filled from them.
 */
#include "dbc/DsTokenizer.h"

#include <algorithm>

#include "rtl/Classes.h"

namespace {

// A set of bytes as a table built at compile time, so that testing a byte is one array access.
struct TCharFlags {
    bool Flags[256] = {};
    constexpr TCharFlags(std::string_view Chars) {
        // A char may be signed, so it is cast to an unsigned byte before it serves as an index.
        for (char c : Chars) Flags[static_cast<uint8_t>(c)] = true;
    }
};

constexpr TCharFlags DecimalDigits("0123456789");
constexpr TCharFlags HexDigits("0123456789ABCDEFabcdef");

// The run of flagged bytes at the stream's position, appended to Value.
size_t AppendRun(TDsTokenizerStream& Stream, std::string& Value, const bool (&Flags)[256]) {
    std::string_view run = Stream.ReadWhile(Flags);
    Value.append(run);
    return run.size();
}

// Takes plain ASCII digits only, whatever the locale, and accepts negative char values.
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The state table's ranges: FromChar up to ToChar, clamped to 0..255.
template <typename F>
void ForRange(int FromChar, int ToChar, F&& Apply) {
    for (int i = std::max(FromChar, 0); i <= std::min(ToChar, 255); ++i) Apply(i);
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsTokenizerState

TDsToken TDsTokenizerState::DelegateToSymbol(TDsTokenizerStream& Stream, char FirstChar,
                                             IDsTokenizer* Tokenizer) {
    // FirstChar has already been read, so the symbol state gets it as an argument and goes on from
    // the byte after it. With no tokenizer or no symbol state, the single character comes back as
    // an unknown token and the stream does not move.
    if (TDsSymbolState* symbols = Tokenizer ? Tokenizer->GetSymbolState() : nullptr)
        return symbols->NextToken(Stream, FirstChar, Tokenizer);
    return TDsToken{std::string(1, FirstChar), tkUnknown};
}

// ---------------------------------------------------------------------------
// TDsNumberState

size_t TDsNumberState::ReadDecimalDigits(TDsTokenizerStream& Stream, std::string& Value) {
    return AppendRun(Stream, Value, DecimalDigits.Flags);
}

size_t TDsNumberState::ReadHexDigits(TDsTokenizerStream& Stream, std::string& Value) {
    return AppendRun(Stream, Value, HexDigits.Flags);
}

// Takes an optional "-", digits, and a "." with optional digits after it. "12.5" starts with '1',
// adds "2", then ".", then "5" and is a float; "12" is an integer; "1." is a float as well, since
// the point alone decides. At least one digit must stand on either side of the point.
TDsToken TDsNumberState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                   IDsTokenizer* Tokenizer) {
    bool minus = false, point = false, digits = false;
    if (FirstChar == '-')
        minus = true;
    else if (FirstChar == '.')
        point = true;
    else if (IsAsciiDigit(FirstChar))
        digits = true;
    else
        return DelegateToSymbol(Stream, FirstChar, Tokenizer);

    TDsToken result{std::string(1, FirstChar), tkUnknown};
    if (!point) {
        // The read must stand before "|| digits": the other way round, a first character that is a
        // digit would short-circuit the test and the remaining digits would stay in the stream.
        digits = ReadDecimalDigits(Stream, result.Value) > 0 || digits;
        char next;
        // Peek leaves the character in place, so anything but a point remains for the next token.
        if (Stream.Peek(next) && next == '.') {
            Stream.Skip(1);
            result.Value += '.';
            point = true;
        }
    }
    if (point) digits = ReadDecimalDigits(Stream, result.Value) > 0 || digits;

    if (digits) {
        result.TokenType = point ? tkFloat : tkInteger;
        return result;
    }
    // A "-" or "." that no digit follows is a symbol.
    if (minus && point) Stream.Back();
    return DelegateToSymbol(Stream, minus ? '-' : '.', Tokenizer);
}

// ---------------------------------------------------------------------------
// TDsQuoteState

TDsToken TDsQuoteState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                  IDsTokenizer* Tokenizer) {
    TDsToken result{std::string(1, FirstChar), tkQuoted};
    std::string_view rest = Stream.Rest();
    size_t close = rest.find(FirstChar);
    if (close == std::string_view::npos) {
        // An unterminated literal is closed at the end of the text.
        result.Value.append(rest);
        // The added quote is not in the source, so the value can be one character longer than the
        // text it came from. It lets DecodeString strip such a literal like a closed one.
        result.Value += FirstChar;
        Stream.Skip(rest.size());
    } else {
        result.Value.append(rest.substr(0, close + 1));
        Stream.Skip(close + 1);
    }
    return result;
}

// Only puts the quotes around Value; the text between them is copied as it is, which is what
// DecodeString gives back.
std::string TDsQuoteState::EncodeString(const std::string& Value, char QuoteChar) {
    std::string result;
    result.reserve(Value.size() + 2);
    result += QuoteChar;
    result += Value;
    result += QuoteChar;
    return result;
}

std::string TDsQuoteState::DecodeString(const std::string& Value, char QuoteChar) {
    // The size test keeps a lone quote character, which is its own front and back, from being
    // taken for an empty literal; it is returned unchanged, as is text without both quotes.
    if (Value.size() > 1 && Value.front() == QuoteChar && Value.back() == QuoteChar)
        return Value.substr(1, Value.size() - 2);
    return Value;
}

// ---------------------------------------------------------------------------
// Comment states

std::string TDsCommentState::GetMultiLineComment(TDsTokenizerStream& Stream) {
    std::string_view rest = Stream.Rest();
    size_t close = rest.find("*/");
    size_t count = close == std::string_view::npos ? rest.size() : close + 2;
    Stream.Skip(count);
    return std::string(rest.substr(0, count));
}

// Returns the rest of the line together with its line break, so no whitespace token follows for
// that break.
std::string TDsCommentState::GetSingleLineComment(TDsTokenizerStream& Stream) {
    std::string_view rest = Stream.Rest();
    size_t count = rest.find_first_of("\r\n");
    if (count == std::string_view::npos) {
        count = rest.size();
    } else {
        ++count;
        // A second break character directly after the first is taken too, so that "\r\n" goes as
        // one.
        if (count < rest.size() && IsLineBreak(rest[count])) ++count;
    }
    Stream.Skip(count);
    return std::string(rest.substr(0, count));
}

TDsToken TDsCommentState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                    IDsTokenizer* Tokenizer) {
    TDsToken result{std::string(1, FirstChar), tkComment};
    std::string_view rest = Stream.Rest();
    // With no line break left, find_first_of gives npos, the largest size_t, and min turns it into
    // the whole rest. The break itself stays in the stream and becomes the next token, unlike in
    // GetSingleLineComment.
    size_t count = std::min(rest.find_first_of("\r\n"), rest.size());
    result.Value.append(rest.substr(0, count));
    Stream.Skip(count);
    return result;
}

// FirstChar is not checked: the character table decides which character may open a comment. The
// one character read ahead is put back when it is neither '*' nor '/', so the symbol state sees it
// again.
TDsToken TDsCppCommentState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                       IDsTokenizer* Tokenizer) {
    char next;
    if (Stream.Read(next)) {
        if (next == '*')
            return TDsToken{std::string{FirstChar, next} + GetMultiLineComment(Stream), tkComment};
        if (next == '/')
            return TDsToken{std::string{FirstChar, next} + GetSingleLineComment(Stream),
                            tkComment};
        Stream.Back();
    }
    return DelegateToSymbol(Stream, FirstChar, Tokenizer);
}

TDsToken TDsCCommentState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                     IDsTokenizer* Tokenizer) {
    char next;
    if (Stream.Read(next)) {
        if (FirstChar == '/' && next == '*')
            return TDsToken{std::string("/*") + GetMultiLineComment(Stream), tkComment};
        Stream.Back();
    }
    return DelegateToSymbol(Stream, FirstChar, Tokenizer);
}

// ---------------------------------------------------------------------------
// Symbol trie

TDsSymbolNode::TDsSymbolNode(TDsSymbolNode* Parent, char Character)
    : Character(Character), Parent(Parent) {}

TDsSymbolNode* TDsSymbolNode::FindChildWithChar(char Value) const {
    for (const auto& child : FChildren)
        if (child->Character == Value) return child.get();
    return nullptr;
}

std::string TDsSymbolNode::GetAncestry() const {
    // The root above the first character contributes nothing.
    std::string result;
    for (const TDsSymbolNode* node = this; node->Parent; node = node->Parent)
        result.insert(result.begin(), node->Character);
    return result;
}

// Symbols with a common beginning share nodes: after "<=", adding "<>" creates only the ">" below
// the existing "<".
TDsSymbolNode* TDsSymbolNode::EnsureChildWithChar(char Value) {
    if (TDsSymbolNode* child = FindChildWithChar(Value)) return child;
    FChildren.push_back(std::make_unique<TDsSymbolNode>(this, Value));
    return FChildren.back().get();
}

// Creates the path without marking its end as a symbol; Add sets Valid on the last node.
void TDsSymbolNode::AddDescendantLine(std::string_view Value) {
    TDsSymbolNode* node = this;
    for (char c : Value) node = node->EnsureChildWithChar(c);
}

// An empty Value gives this node itself, which Add relies on for symbols of one character.
TDsSymbolNode* TDsSymbolNode::FindDescendant(std::string_view Value) {
    TDsSymbolNode* node = this;
    for (char c : Value) {
        node = node->FindChildWithChar(c);
        if (!node) break;
    }
    return node;
}

// One child for each byte value, in order, so that FindChildWithChar can index instead of search.
// All are Valid, so any single character is a symbol and the climb in NextSymbol stops below the
// root at the latest.
TDsSymbolRootNode::TDsSymbolRootNode() : TDsSymbolNode(nullptr, '\0') {
    FChildren.reserve(256);
    for (int i = 0; i < 256; ++i) {
        FChildren.push_back(std::make_unique<TDsSymbolNode>(this, static_cast<char>(i)));
        FChildren.back()->Valid = true;
    }
}

TDsSymbolNode* TDsSymbolRootNode::FindChildWithChar(char Value) const {
    return FChildren[static_cast<uint8_t>(Value)].get();
}

std::string TDsSymbolRootNode::GetAncestry() const { return std::string(); }

void TDsSymbolRootNode::Add(std::string_view Value) {
    if (Value.empty()) return;
    TDsSymbolNode* first = FindChildWithChar(Value.front());
    first->AddDescendantLine(Value.substr(1));
    first->FindDescendant(Value.substr(1))->Valid = true;
}

// Goes down as far as the text matches, then gives back what completes no symbol. With "<=>" added
// but not "<=", the text "<=1" reaches the "=" node, puts "1" back, finds "=" not Valid, puts that
// back too and returns "<".
std::string TDsSymbolRootNode::NextSymbol(TDsTokenizerStream& Stream, char FirstChar) {
    TDsSymbolNode* node = FindChildWithChar(FirstChar);
    char c;
    while (Stream.Read(c)) {
        TDsSymbolNode* child = node->FindChildWithChar(c);
        if (!child) {
            Stream.Back();
            break;
        }
        node = child;
    }
    // Climb back to the longest complete symbol.
    while (!node->Valid) {
        Stream.Back();
        node = node->Parent;
    }
    return node->GetAncestry();
}

TDsSymbolState::TDsSymbolState() : FSymbols(std::make_unique<TDsSymbolRootNode>()) {}

TDsToken TDsSymbolState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                   IDsTokenizer* Tokenizer) {
    return TDsToken{FSymbols->NextSymbol(Stream, FirstChar), tkSymbol};
}

void TDsSymbolState::Add(std::string_view Symbol) { FSymbols->Add(Symbol); }

// ---------------------------------------------------------------------------
// Whitespace and word states

TDsWhitespaceState::TDsWhitespaceState() { SetWhitespaceChars(0, 32, true); }

TDsToken TDsWhitespaceState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                       IDsTokenizer* Tokenizer) {
    TDsToken result{std::string(1, FirstChar), tkWhitespace};
    AppendRun(Stream, result.Value, FWhitespaceChars);
    return result;
}

void TDsWhitespaceState::SetWhitespaceChars(int FromChar, int ToChar, bool Enabled) {
    ForRange(FromChar, ToChar, [&](int i) { FWhitespaceChars[i] = Enabled; });
}

TDsToken TDsWordState::NextToken(TDsTokenizerStream& Stream, char FirstChar,
                                 IDsTokenizer* Tokenizer) {
    TDsToken result{std::string(1, FirstChar), tkWord};
    AppendRun(Stream, result.Value, FWordChars);
    return result;
}

void TDsWordState::SetWordChars(int FromChar, int ToChar, bool Enabled) {
    ForRange(FromChar, ToChar, [&](int i) { FWordChars[i] = Enabled; });
}

// ---------------------------------------------------------------------------
// TDsTokenizer

TDsTokenizer::TDsTokenizer() = default;

TDsTokenizer::~TDsTokenizer() {
    FCommentState.reset();
    FNumberState.reset();
    FQuoteState.reset();
    FSymbolState.reset();
    FWhitespaceState.reset();
    FWordState.reset();
}

// The quote table is filled alongside the state table, so that tokenizing finds the decoder of a
// character without a cast for each token. It is null where State is no quote state.
void TDsTokenizer::SetCharacterState(int FromChar, int ToChar, TDsTokenizerState* State) {
    TDsQuoteState* quote = dynamic_cast<TDsQuoteState*>(State);
    ForRange(FromChar, ToChar, [&](int i) {
        FCharacterStates[i] = State;
        FQuoteStates[i] = quote;
    });
}

// Later calls overwrite earlier ones: everything starts as a symbol, then narrower ranges are
// taken out. '-' stays a symbol, so "-5" gives a symbol and an integer. The table copies the
// current pointers, so it must be filled again after a state is replaced.
void TDsTokenizer::SetStandardCharacterStates() {
    SetCharacterState(0, 255, GetSymbolState());
    SetCharacterState(0, 32, GetWhitespaceState());
    SetCharacterState('a', 'z', GetWordState());
    SetCharacterState('A', 'Z', GetWordState());
    SetCharacterState(128, 255, GetWordState());
    SetCharacterState('_', '_', GetWordState());
    SetCharacterState('0', '9', GetNumberState());
    SetCharacterState('.', '.', GetNumberState());
    SetCharacterState('"', '"', GetQuoteState());
    SetCharacterState('\'', '\'', GetQuoteState());
    SetCharacterState('/', '/', GetCommentState());
}

void TDsTokenizer::SetCommentState(std::unique_ptr<TDsCommentState> State) {
    FCommentState = std::move(State);
}
void TDsTokenizer::SetNumberState(std::unique_ptr<TDsNumberState> State) {
    FNumberState = std::move(State);
}
void TDsTokenizer::SetQuoteState(std::unique_ptr<TDsQuoteState> State) {
    FQuoteState = std::move(State);
}
void TDsTokenizer::SetSymbolState(std::unique_ptr<TDsSymbolState> State) {
    FSymbolState = std::move(State);
}
void TDsTokenizer::SetWhitespaceState(std::unique_ptr<TDsWhitespaceState> State) {
    FWhitespaceState = std::move(State);
}
void TDsTokenizer::SetWordState(std::unique_ptr<TDsWordState> State) {
    FWordState = std::move(State);
}

TDsTokenList TDsTokenizer::TokenizeBufferToList(std::string_view Buffer,
                                                TDsTokenizeOptions Options) {
    const bool skipUnknown = Options.Contains(tkoSkipUnknown);
    const bool skipWhitespace = Options.Contains(tkoSkipWhitespace);
    const bool skipComments = Options.Contains(tkoSkipComments);
    const bool unifyWhitespace = Options.Contains(tkoUnifyWhitespace);
    const bool unifyNumbers = Options.Contains(tkoUnifyNumbers);
    const bool decodeStrings = Options.Contains(tkoDecodeStrings);

    TDsTokenList result;
    // SQL runs at about one token per two or three bytes; reserving for that
    // spares the list its reallocations.
    result.reserve(Buffer.size() / 2 + 1);
    TDsTokenizerStream stream(Buffer);
    // The type of the last token kept (dropped whitespace and comments and
    // unknown bytes leave it as it is).
    TDsTokenKind lastType = tkUnknown;
    // The last item is an integer that directly precedes the current token
    // in the text, so a word that follows it continues it ("12abc").
    bool integerBefore = false;
    // A comment dropped while whitespace is unified stood between two tokens
    // with no blank beside it ("a/*c*/FROM"): the server reads the comment
    // as a blank, so one blank takes its place unless whitespace follows.
    const bool commentSeparates = skipComments && unifyWhitespace && !skipWhitespace;
    // Stays set across several dropped comments, so they leave one blank between them; a comment
    // at the end of the text leaves none.
    bool separatorPending = false;
    char first;
    while (stream.Read(first)) {
        const uint8_t index = static_cast<uint8_t>(first);
        TDsTokenizerState* state = FCharacterStates[index];
        if (!state) {
            if (!skipUnknown) {
                if (separatorPending) result.push_back(TDsToken{std::string(1, ' '), tkWhitespace});
                separatorPending = false;
                result.push_back(TDsToken{std::string(1, first), tkUnknown});
            }
            integerBefore = false;
            continue;
        }
        TDsToken token = state->NextToken(stream, first, this);
        // Only the value changes; the token keeps its type, so a decoded literal can still be told
        // from a word.
        if (decodeStrings && FQuoteStates[index])
            token.Value = FQuoteStates[index]->DecodeString(token.Value, first);

        if ((skipComments && token.TokenType == tkComment) ||
            (skipWhitespace && token.TokenType == tkWhitespace)) {
            // No blank is owed at the start of the list or after whitespace already kept.
            if (commentSeparates && token.TokenType == tkComment && !result.empty() &&
                lastType != tkWhitespace)
                separatorPending = true;
            integerBefore = false;
            continue;
        }
        if (separatorPending) {
            separatorPending = false;
            if (token.TokenType != tkWhitespace) {
                result.push_back(TDsToken{std::string(1, ' '), tkWhitespace});
                lastType = tkWhitespace;
            }
        }
        if (unifyWhitespace && token.TokenType == tkWhitespace) {
            if (lastType == tkWhitespace) {
                integerBefore = false;
                continue;
            }
            token.Value.assign(1, ' ');
        }
        if (unifyNumbers && (token.TokenType == tkFloat || token.TokenType == tkInteger ||
                             token.TokenType == tkHexNumber))
            token.TokenType = tkNumber;
        if (token.TokenType == tkWord && integerBefore) {
            // integerBefore guarantees that the last item is the integer: for "12abc" the "12" is
            // put before "abc" and its token removed, leaving the single word "12abc".
            token.Value.insert(0, result.back().Value);
            result.pop_back();
        }
        lastType = token.TokenType;
        integerBefore = lastType == tkInteger;
        result.push_back(std::move(token));
    }
    if (!Options.Contains(tkoSkipEOF)) result.push_back(TDsToken{std::string(), tkEOF});
    return result;
}

// Reads from the stream's current position to its end before tokenizing. A null Stream counts as
// empty text, which gives just the end token unless tkoSkipEOF is set.
TDsTokenList TDsTokenizer::TokenizeStreamToList(TStream* Stream, TDsTokenizeOptions Options) {
    std::string text;
    if (Stream) {
        char buffer[16384];
        int64_t count;
        while ((count = Stream->Read(buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(count));
    }
    return TokenizeBufferToList(text, Options);
}

TDsTokenDynArray TDsTokenizer::TokenizeBuffer(std::string_view Buffer,
                                              TDsTokenizeOptions Options) {
    return TokenizeBufferToList(Buffer, Options);
}

TDsTokenDynArray TDsTokenizer::TokenizeStream(TStream* Stream, TDsTokenizeOptions Options) {
    return TokenizeStreamToList(Stream, Options);
}
