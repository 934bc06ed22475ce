// The parser of the dataset expression language: recursive descent over seven
// precedence levels, producing the tokens in postfix order and the names of
// the variables the expression uses.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dbc/DsTokenizer.h"
#include "dbc/DsVariant.h"
#include "rtl/SysUtils.h"

// The kind of a parsed token. The numbers are fixed.
enum TDsExprTokenKind : uint8_t {
    ekUnknown = 0,
    ekLeftParen = 1,
    ekRightParen = 2,
    ekLeftBracket = 3,
    ekRightBracket = 4,
    ekPlus = 5,
    ekMinus = 6,
    ekMultiply = 7,
    ekDivide = 8,
    ekModulo = 9,
    ekPower = 10,
    ekEqual = 11,
    ekNotEqual = 12,      // "<>" and "!="
    ekGreater = 13,
    ekLess = 14,
    ekGreaterEqual = 15,
    ekLessEqual = 16,
    ekAnd = 17,
    ekOr = 18,
    ekXor = 19,
    ekIs = 20,
    ekNull = 21,
    ekNot = 22,
    ekLike = 23,
    ekNotLike = 24,       // NOT LIKE
    ekIsNull = 25,        // IS NULL
    ekIsNotNull = 26,     // IS NOT NULL
    ekComma = 27,
    ekUnaryMinus = 28,    // a "-" in front of an operand
    ekFunction = 29,      // a name directly followed by "("
    ekVariable = 30,      // a name
    ekConstant = 31       // a literal, or the argument count of a call
};

struct TDsExpressionOperator {
    std::string_view Text;
    TDsExprTokenKind Kind;
};

// The operator texts, searched in this order.
inline constexpr TDsExpressionOperator ExpressionOperators[] = {
    {"(", ekLeftParen},   {")", ekRightParen},    {"[", ekLeftBracket}, {"]", ekRightBracket},
    {"+", ekPlus},        {"-", ekMinus},         {"*", ekMultiply},    {"/", ekDivide},
    {"%", ekModulo},      {"^", ekPower},         {"=", ekEqual},       {"<>", ekNotEqual},
    {"!=", ekNotEqual},   {">", ekGreater},       {"<", ekLess},        {">=", ekGreaterEqual},
    {"<=", ekLessEqual},  {"AND", ekAnd},         {"OR", ekOr},         {"XOR", ekXor},
    {"NOT", ekNot},       {"IS", ekIs},           {"NULL", ekNull},     {"LIKE", ekLike},
    {",", ekComma}};

// A parsed token. Operators carry a null value; names carry the name as
// written, constants their value.
struct TDsExpressionToken {
    TDsExprTokenKind TokenType = ekUnknown;
    TDsVariant Value;
};
using TDsExpressionTokenList = std::vector<TDsExpressionToken>;

// Every error of parsing an expression.
class TDsParseError : public Exception {
public:
    using Exception::Exception;
};

class TDsExpressionParser {
public:
    explicit TDsExpressionParser(IDsTokenizerPtr Tokenizer);

    // Empties the text and every list.
    void Clear();
    // Stores the trimmed text and, when it is not empty, tokenizes and parses
    // it into ResultTokens and Variables. Raises TDsParseError; after an error
    // the lists hold what was filled so far.
    void Parse(std::string_view Text);

    const std::string& GetExpression() const { return FExpression; }
    void SetExpression(std::string_view Value) { Parse(Value); }
    // The tokens in postfix order.
    const TDsExpressionTokenList& GetResultTokens() const { return FResultTokens; }
    // The distinct variable names in the order met, each as first written
    // (names that differ only in the case of "a".."z" are one name).
    const std::vector<std::string>& GetVariables() const { return FVariables; }
    const IDsTokenizerPtr& GetTokenizer() const { return FTokenizer; }
    void SetTokenizer(IDsTokenizerPtr Value) { FTokenizer = std::move(Value); }

private:
    void Tokenize();

    bool HasMoreTokens() const { return FTokenIndex < FTokens.size(); }
    // The token at the index (at index + 1), null past the end.
    TDsExpressionToken* CurrentToken();
    TDsExpressionToken* PeekNextToken();
    void Advance() { ++FTokenIndex; }
    bool CurrentIs(TDsExprTokenKind Kind);
    // True, moving past them, when the tokens from the index on have exactly
    // the given kinds; false and the index unchanged otherwise.
    bool MatchKinds(std::initializer_list<TDsExprTokenKind> Kinds);
    void CheckNotAtEnd() const;
    void Emit(TDsExpressionToken Token) { FResultTokens.push_back(std::move(Token)); }
    void EmitOperator(TDsExprTokenKind Kind) { FResultTokens.push_back({Kind, {}}); }

    void ParseLogical();
    void ParseNegation();
    void ParseComparison();
    void ParseSum();
    void ParseProduct();
    void ParsePower();
    void ParseOperand();
    void ParseFunctionCall();

    // Brackets and calls open around the token being read: each takes room
    // on the program's stack, so their depth is bounded.
    static constexpr int32_t MaxNesting = 256;

    IDsTokenizerPtr FTokenizer;
    std::string FExpression;
    TDsExpressionTokenList FTokens;
    size_t FTokenIndex = 0;
    int32_t FNesting = 0;
    TDsExpressionTokenList FResultTokens;
    std::vector<std::string> FVariables;
};
