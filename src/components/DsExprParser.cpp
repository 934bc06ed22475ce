/*
 * Turns expression text into a list of tokens in postfix order. Parse has the tokenizer cut the
 * text into FTokens, then calls ParseLogical, and each level calls the next tighter one down to
 * ParseOperand, which comes back to ParseLogical for brackets and call arguments. All levels share
 * FTokenIndex as the reading position and append to FResultTokens, an operator after its operands,
 * so "2 + 3 * 4" gives 2 3 4 * +. Brackets and commas are consumed without being emitted, as the
 * order alone carries the grouping.
 */
#include "components/DsExprParser.h"

#include <unordered_set>

#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"

namespace {

// The kind of an operator text, ekUnknown when the table lacks it.
TDsExprTokenKind FindOperator(std::string_view Text) {
    // The comparison is exact, so AND, LIKE and the other words match in upper case only; Tokenize
    // upper-cases a key word before it asks.
    for (const TDsExpressionOperator& op : ExpressionOperators)
        if (op.Text == Text) return op.Kind;
    return ekUnknown;
}

[[noreturn]] void RaiseUnknownSymbol(const std::string& Text) {
    throw TDsParseError(Format(SUnknownSymbol, Text));
}

// Relies on the comparison kinds being numbered without a gap, 11 to 16; a kind of another sort
// placed between them would be parsed as a comparison.
bool IsComparison(TDsExprTokenKind Kind) { return Kind >= ekEqual && Kind <= ekLessEqual; }

}  // namespace

TDsExpressionParser::TDsExpressionParser(IDsTokenizerPtr Tokenizer)
    : FTokenizer(std::move(Tokenizer)) {}

void TDsExpressionParser::Clear() {
    FExpression.clear();
    FTokens.clear();
    FTokenIndex = 0;
    FNesting = 0;
    FResultTokens.clear();
    FVariables.clear();
}

void TDsExpressionParser::Parse(std::string_view Text) {
    Clear();
    FExpression = Trim(Text);
    // Empty text is accepted and leaves the lists empty. Text holding only a comment is not empty
    // here, yields no tokens, and so raises SUnexpectedExprEnd in ParseLogical.
    if (FExpression.empty()) return;

    Tokenize();
    ParseLogical();
    // ParseLogical stops without an error at a token that cannot continue the expression: in "a b"
    // it returns at b, and only this check refuses the rest.
    if (HasMoreTokens()) {
        throw TDsParseError(
            Format(SSyntaxErrorNear, SoftVariantManager()->GetAsString(CurrentToken()->Value)));
    }
}

void TDsExpressionParser::Tokenize() {
    // With whitespace and comments dropped, neighbours in FTokens count as adjacent, which lets
    // MatchKinds find NOT and LIKE side by side however they were spaced.
    const TDsTokenList tokens = FTokenizer->TokenizeBufferToList(
        FExpression, {tkoSkipWhitespace, tkoSkipComments, tkoSkipEOF, tkoDecodeStrings});
    const IDsVariantManager& manager = *DefaultVariantManager();
    FTokens.reserve(tokens.size());
    std::unordered_set<std::string> names;

    for (const TDsToken& token : tokens) {
        TDsExpressionToken item;
        switch (token.TokenType) {
            case tkFloat: {
                // A number of more digits than a double keeps stays exact,
                // so that it is compared by its digits.
                item.TokenType = ekConstant;
                TDsDecimal exact;
                std::string plain;
                if (TryTextToDecimal(token.Value, exact)) {
                    if (IsWiderThanDouble(exact)) {
                        item.Value.Kind = vtDecimal;
                        item.Value.DecimalValue = exact;
                    } else {
                        manager.SetAsFloat(item.Value, SqlStrToFloat(token.Value));
                    }
                } else if (TryTextToPlainDecimal(token.Value, plain) &&
                           PlainDecimalSignificantDigits(plain) > static_cast<size_t>(MaxDecimalDigits)) {
                    // More digits than even the decimal kind holds.
                    item.Value = PlainDecimalVariant(plain);
                } else {
                    manager.SetAsFloat(item.Value, SqlStrToFloat(token.Value));
                }
                break;
            }
            case tkInteger: {
                // A 64-bit integer; beyond 64 bits a number stays exact as
                // a decimal while it has the digits of one.
                item.TokenType = ekConstant;
                int64_t value;
                TDsDecimal exact;
                // The sign is a token of its own, so the digits are read unsigned:
                // 9223372036854775807 becomes an integer, while 9223372036854775808 does not fit
                // and goes on to the decimal branches, even behind a "-".
                if (TryStrToInt64(token.Value, value)) {
                    manager.SetAsInteger(item.Value, value);
                } else if (TryTextToDecimal(token.Value, exact)) {
                    item.Value.Kind = vtDecimal;
                    item.Value.DecimalValue = exact;
                } else if (std::string plain; TryTextToPlainDecimal(token.Value, plain)) {
                    item.Value = PlainDecimalVariant(plain);
                } else {
                    manager.SetAsFloat(item.Value, SqlStrToFloat(token.Value));
                }
                break;
            }
            case tkSymbol:
                item.TokenType = FindOperator(token.Value);
                break;
            case tkQuoted:
                item.TokenType = ekConstant;
                manager.SetAsString(item.Value, token.Value);
                break;
            case tkWord: {
                // Whether the name is a call is not decided yet; ParseOperand changes the kind to
                // ekFunction when a "(" follows.
                item.TokenType = ekVariable;
                manager.SetAsString(item.Value, token.Value);
                // Names met are kept by their upper-cased text, one name
                // for SameText: a text of thousands of names searched every
                // name met before and took minutes.
                if (names.insert(UpperCase(token.Value)).second) FVariables.push_back(token.Value);
                break;
            }
            case tkKeyword: {
                const std::string word = UpperCase(token.Value);
                // TRUE and FALSE are missing from the operator table and become constants here.
                // NULL is in it as ekNull, which ParseSum takes only as part of IS NULL or IS NOT
                // NULL, so "a = NULL" ends in a syntax error.
                if (word == "TRUE" || word == "FALSE") {
                    item.TokenType = ekConstant;
                    manager.SetAsBoolean(item.Value, word == "TRUE");
                } else {
                    item.TokenType = FindOperator(word);
                }
                break;
            }
            default:
                break;
        }
        // A fresh item starts as ekUnknown, so this catches both a symbol the table lacks, such as
        // a single "!", and a token type the switch does not handle.
        if (item.TokenType == ekUnknown) RaiseUnknownSymbol(token.Value);
        FTokens.push_back(std::move(item));
    }
}

// Points into FTokens, which does not grow once Tokenize is done, so the pointer outlives nested
// parsing calls. It is not const because ParseOperand rewrites the kind in place.
TDsExpressionToken* TDsExpressionParser::CurrentToken() {
    return FTokenIndex < FTokens.size() ? &FTokens[FTokenIndex] : nullptr;
}

TDsExpressionToken* TDsExpressionParser::PeekNextToken() {
    return FTokenIndex + 1 < FTokens.size() ? &FTokens[FTokenIndex + 1] : nullptr;
}

bool TDsExpressionParser::CurrentIs(TDsExprTokenKind Kind) {
    return HasMoreTokens() && FTokens[FTokenIndex].TokenType == Kind;
}

bool TDsExpressionParser::MatchKinds(std::initializer_list<TDsExprTokenKind> Kinds) {
    size_t index = FTokenIndex;
    for (TDsExprTokenKind kind : Kinds) {
        if (index >= FTokens.size() || FTokens[index].TokenType != kind) return false;
        ++index;
    }
    FTokenIndex = index;
    return true;
}

void TDsExpressionParser::CheckNotAtEnd() const {
    if (!HasMoreTokens()) throw TDsParseError(SUnexpectedExprEnd);
}

// AND, OR and XOR, one level of equal rank.
void TDsExpressionParser::ParseLogical() {
    CheckNotAtEnd();
    ParseNegation();
    while (HasMoreTokens()) {
        // The kind is saved before Advance, because parsing the right operand moves the current
        // token on and the operator is emitted after that.
        const TDsExprTokenKind kind = CurrentToken()->TokenType;
        if (kind != ekAnd && kind != ekOr && kind != ekXor) break;
        Advance();
        ParseNegation();
        EmitOperator(kind);
    }
}

// One optional NOT, written after its operand.
void TDsExpressionParser::ParseNegation() {
    CheckNotAtEnd();
    if (CurrentIs(ekNot)) {
        Advance();
        ParseComparison();
        EmitOperator(ekNot);
    } else {
        ParseComparison();
    }
}

void TDsExpressionParser::ParseComparison() {
    CheckNotAtEnd();
    ParseSum();
    // Comparisons chain from the left: "a < b < c" gives a b < c <, so the result of the first is
    // compared with c.
    while (HasMoreTokens() && IsComparison(CurrentToken()->TokenType)) {
        const TDsExprTokenKind kind = CurrentToken()->TokenType;
        Advance();
        ParseSum();
        EmitOperator(kind);
    }
}

// "+", "-", LIKE, NOT LIKE, IS NULL and IS NOT NULL.
void TDsExpressionParser::ParseSum() {
    CheckNotAtEnd();
    ParseProduct();
    while (HasMoreTokens()) {
        const TDsExprTokenKind kind = CurrentToken()->TokenType;
        if (kind == ekPlus || kind == ekMinus || kind == ekLike) {
            Advance();
            ParseProduct();
            EmitOperator(kind);
        } else if (MatchKinds({ekNot, ekLike})) {
            ParseProduct();
            EmitOperator(ekNotLike);
        } else if (MatchKinds({ekIs, ekNull})) {
            EmitOperator(ekIsNull);
        } else if (MatchKinds({ekIs, ekNot, ekNull})) {
            EmitOperator(ekIsNotNull);
        } else {
            break;
        }
    }
}

void TDsExpressionParser::ParseProduct() {
    CheckNotAtEnd();
    ParsePower();
    while (HasMoreTokens()) {
        const TDsExprTokenKind kind = CurrentToken()->TokenType;
        if (kind != ekMultiply && kind != ekDivide && kind != ekModulo) break;
        Advance();
        ParsePower();
        EmitOperator(kind);
    }
}

// "^", left-associative.
void TDsExpressionParser::ParsePower() {
    CheckNotAtEnd();
    ParseOperand();
    // "2^3^2" gives 2 3 ^ 2 ^, which is 64 and not 512.
    while (CurrentIs(ekPower)) {
        Advance();
        ParseOperand();
        EmitOperator(ekPower);
    }
}

// One sign, then a name, a literal, a call or a bracketed expression. The
// sign binds tighter than "^": -2^2 is (-2)^2.
void TDsExpressionParser::ParseOperand() {
    CheckNotAtEnd();
    bool negate = false;
    // A "+" is dropped without a trace. Only one sign is read, so "--2" reaches the switch with a
    // "-" and raises SSyntaxError.
    if (CurrentIs(ekPlus)) {
        Advance();
    } else if (CurrentIs(ekMinus)) {
        negate = true;
        Advance();
    }
    // Checked again because the text may end right after the sign; the pointer taken next would
    // then be null.
    CheckNotAtEnd();

    TDsExpressionToken* token = CurrentToken();
    if (token->TokenType == ekVariable) {
        const TDsExpressionToken* next = PeekNextToken();
        if (next && next->TokenType == ekLeftParen) token->TokenType = ekFunction;
    }

    // A text of thousands of brackets or calls one inside another is
    // refused, where reading it overflowed the stack and ended the program.
    const bool nests = token->TokenType == ekLeftParen || token->TokenType == ekFunction;
    if (nests && FNesting >= MaxNesting) throw TDsParseError(SExpressionTooDeep);
    // The destructor gives the level back on every way out, exceptions included. The limit is
    // tested before counting, so 256 levels pass and the 257th raises.
    struct TNesting {
        int32_t& Depth;
        bool Counted;
        ~TNesting() { Depth -= Counted ? 1 : 0; }
    } nesting{FNesting, nests};
    FNesting += nests ? 1 : 0;

    switch (token->TokenType) {
        case ekVariable:
        case ekConstant:
            Emit(*token);
            Advance();
            break;
        case ekLeftParen:
            Advance();
            ParseLogical();
            // Separates two errors: "(a" ends too early, while "(a b" has a token where the ")"
            // should be.
            CheckNotAtEnd();
            if (!CurrentIs(ekRightParen)) throw TDsParseError(SRightBraceExpected);
            Advance();
            break;
        case ekFunction:
            ParseFunctionCall();
            break;
        default:
            throw TDsParseError(SSyntaxError);
    }
    // Comes after the whole operand, so "-(a + b)" gives a b + and then the unary minus.
    if (negate) EmitOperator(ekUnaryMinus);
}

// name "(" [argument {"," argument}] [","] ")": the arguments, their count
// as a constant, then the function token.
void TDsExpressionParser::ParseFunctionCall() {
    // Copied now because the function token is emitted last, when the index is already past the
    // call.
    TDsExpressionToken function = *CurrentToken();
    Advance();
    if (!CurrentIs(ekLeftParen)) throw TDsParseError(SInternalError);
    Advance();

    int32_t count = 0;
    // "f(a, b)" gives a b 2 f and "f()" gives 0 f. After a comma the loop tests for ")" again, so
    // "f(a,)" counts one argument, while "f(,)" fails in ParseOperand.
    while (HasMoreTokens() && !CurrentIs(ekRightParen)) {
        ParseLogical();
        ++count;
        if (!CurrentIs(ekComma)) break;
        Advance();
    }
    CheckNotAtEnd();
    if (!CurrentIs(ekRightParen)) throw TDsParseError(SRightBraceExpected);
    Advance();

    TDsExpressionToken countToken{ekConstant, {}};
    DefaultVariantManager()->SetAsInteger(countToken.Value, count);
    Emit(std::move(countToken));
    Emit(std::move(function));
}
