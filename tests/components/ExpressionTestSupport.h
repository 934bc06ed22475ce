// Helpers of the expression tests: postfix token lists and values as short
// texts, and the two tokenizers an expression can be split with.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "components/DsExprParser.h"
#include "components/DsExprToken.h"
#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsVariant.h"

// A value as "kind:text" ("int:4", "float:2.5", "str:ab", "bool:TRUE", "null").
inline std::string ValueText(const TDsVariant& Value) {
    const std::string text = SoftVariantManager()->GetAsString(Value);
    switch (Value.Kind) {
        case vtNull: return "null";
        case vtBoolean: return "bool:" + text;
        case vtInteger: return "int:" + text;
        case vtFloat: return "float:" + text;
        case vtString: return "str:" + text;
        case vtDateTime: return "date:" + text;
        case vtDecimal: return "decimal:" + text;
        default: return "other:" + text;
    }
}

// Postfix tokens separated by blanks: constants as ValueText without the
// "int:" prefix for integers, names bare, calls as "f()", the unary minus as
// "neg", the other operators by their text.
inline std::string PostfixText(const TDsExpressionTokenList& Tokens) {
    std::string result;
    for (const TDsExpressionToken& token : Tokens) {
        std::string item;
        switch (token.TokenType) {
            case ekConstant:
                item = token.Value.Kind == vtInteger
                           ? SoftVariantManager()->GetAsString(token.Value)
                       : token.Value.Kind == vtString
                           ? "'" + token.Value.StringValue + "'"
                           : ValueText(token.Value);
                break;
            case ekVariable: item = token.Value.StringValue; break;
            case ekFunction: item = token.Value.StringValue + "()"; break;
            case ekUnaryMinus: item = "neg"; break;
            case ekNotLike: item = "NOT LIKE"; break;
            case ekIsNull: item = "IS NULL"; break;
            case ekIsNotNull: item = "IS NOT NULL"; break;
            default:
                item = "?";
                for (const TDsExpressionOperator& op : ExpressionOperators)
                    if (op.Kind == token.TokenType) {
                        item = std::string(op.Text);
                        break;
                    }
        }
        if (!result.empty()) result += ' ';
        result += item;
    }
    return result;
}

// The two tokenizers an expression is split with: its own and the generic
// SQL one that datasets install.
enum class TokenizerKind { Expression, GenericSql };

inline IDsTokenizerPtr MakeTokenizer(TokenizerKind Kind) {
    if (Kind == TokenizerKind::Expression) return std::make_shared<TDsExpressionTokenizer>();
    return std::make_shared<TDsGenericSQLTokenizer>();
}

inline const char* TokenizerName(TokenizerKind Kind) {
    return Kind == TokenizerKind::Expression ? "expression tokenizer" : "generic SQL tokenizer";
}

inline constexpr TokenizerKind BothTokenizers[] = {TokenizerKind::Expression,
                                                   TokenizerKind::GenericSql};
