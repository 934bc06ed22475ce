#include "components/DsExpression.h"

#include "components/DsExprToken.h"
#include "components/DsFunctions.h"
#include "components/DsVariables.h"
#include "dbc/DsMatchPattern.h"
#include "dbc/DsMessages.h"

// ---------------------------------------------------------------------------
// TDsExecutionStack

namespace {

constexpr size_t StackGrowth = 100;

}  // namespace

TDsExecutionStack::TDsExecutionStack() : FValues(StackGrowth) {}

void TDsExecutionStack::Push(const TDsVariant& Value) {
    if (static_cast<size_t>(FCount) == FValues.size()) FValues.resize(FValues.size() + StackGrowth);
    DefaultVariantManager()->Assign(Value, FValues[FCount]);
    ++FCount;
}

void TDsExecutionStack::Push(TDsVariant&& Value) {
    if (static_cast<size_t>(FCount) == FValues.size()) FValues.resize(FValues.size() + StackGrowth);
    FValues[FCount] = std::move(Value);
    ++FCount;
}

TDsVariant TDsExecutionStack::Pop() {
    if (FCount < 1) throw TDsExpressionError(SStackIsEmpty);
    --FCount;
    return std::move(FValues[FCount]);
}

const TDsVariant& TDsExecutionStack::GetParameter(int32_t Index) const {
    if (Index < 0 || Index >= FCount) throw TDsExpressionError(SStackIsEmpty);
    return FValues[FCount - 1 - Index];
}

// ---------------------------------------------------------------------------
// TDsExpression

TDsExpression::TDsExpression()
    : FTokenizer(std::make_shared<TDsExpressionTokenizer>()),
      FDefaultVariables(std::make_shared<TDsVariablesList>()),
      FDefaultFunctions(std::make_shared<TDsDefaultFunctionsList>()),
      FVariantManager(std::make_shared<TDsSoftVariantManager>()),
      FParser(FTokenizer) {}

void TDsExpression::SetTokenizer(const IDsTokenizerPtr& Value) {
    FTokenizer = Value;
    FParser.SetTokenizer(Value);
}

void TDsExpression::SetExpression(std::string_view Value) {
    FSlotsStamp = 0;
    FParser.Parse(Value);
    if (FAutoVariables) CreateVariables(FDefaultVariables);
}

void TDsExpression::CreateVariables(const IDsVariablesListPtr& Variables) {
    for (const std::string& name : FParser.GetVariables())
        if (Variables->FindByName(name) < 0) Variables->Add(name, TDsVariant());
}

void TDsExpression::Clear() {
    FSlotsStamp = 0;
    FParser.Clear();
    FDefaultVariables->Clear();
}

TDsVariant TDsExpression::Evaluate() {
    return EvaluateWithFunctions(FDefaultVariables, FDefaultFunctions);
}

TDsVariant TDsExpression::EvaluateWith(const IDsVariablesListPtr& Variables) {
    return EvaluateWithFunctions(Variables, FDefaultFunctions);
}

TDsVariant TDsExpression::EvaluateWithFunctions(const IDsVariablesListPtr& Variables,
                                                const IDsFunctionsListPtr& Functions) {
    TDsExecutionStack stack;
    return EvaluateOnStack(Variables, Functions, &stack);
}

TDsVariant TDsExpression::EvaluateOnStack(const IDsVariablesListPtr& Variables,
                                          const IDsFunctionsListPtr& Functions,
                                          TDsExecutionStack* Stack) {
    const IDsVariantManager& names = *DefaultVariantManager();
    const IDsVariantManager& manager = *FVariantManager;
    Stack->Clear();

    const std::vector<TDsExpressionToken>& tokens = FParser.GetResultTokens();
    if (FSlotsStamp == 0 || FSlotsStamp != Variables->GetNamesStamp()) {
        FVariableSlots.assign(tokens.size(), -1);
        for (size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].TokenType == ekVariable)
                FVariableSlots[i] = Variables->FindByName(names.GetAsString(tokens[i].Value));
        FSlotsStamp = Variables->GetNamesStamp();
    }
    for (size_t position = 0; position < tokens.size(); ++position) {
        const TDsExpressionToken& token = tokens[position];
        switch (token.TokenType) {
            case ekConstant:
                Stack->Push(token.Value);
                break;
            case ekVariable: {
                const int32_t index = FVariableSlots[position];
                if (index < 0)
                    throw TDsExpressionError(
                        Format(SVariableWasNotFound, names.GetAsString(token.Value)));
                Stack->Push(Variables->ValueAt(index));
                break;
            }
            case ekFunction: {
                const std::string name = names.GetAsString(token.Value);
                const int32_t index = Functions->FindByName(name);
                if (index < 0) throw TDsExpressionError(Format(SFunctionWasNotFound, name));
                // The function reads its arguments and their count in place.
                TDsVariant result = Functions->GetFunction(index)->Execute(Stack, FVariantManager);
                const int64_t count = names.GetAsInteger(Stack->Pop());
                for (int64_t i = 0; i < count; ++i) Stack->Pop();
                Stack->Push(std::move(result));
                break;
            }
            case ekNot:
                Stack->Push(manager.OpNot(Stack->Pop()));
                break;
            case ekUnaryMinus:
                Stack->Push(manager.OpNegative(Stack->Pop()));
                break;
            case ekIsNull:
            case ekIsNotNull: {
                TDsVariant result;
                manager.SetAsBoolean(result,
                                     manager.IsNull(Stack->Pop()) == (token.TokenType == ekIsNull));
                Stack->Push(std::move(result));
                break;
            }
            case ekLike:
            case ekNotLike: {
                const std::string pattern = manager.GetAsString(Stack->Pop());
                const std::string text = manager.GetAsString(Stack->Pop());
                TDsVariant result;
                manager.SetAsBoolean(result,
                                     IsMatch(pattern, text) == (token.TokenType == ekLike));
                Stack->Push(std::move(result));
                break;
            }
            default: {
                using BinaryOperation = TDsVariant (IDsVariantManager::*)(const TDsVariant&,
                                                                          const TDsVariant&) const;
                BinaryOperation operation = nullptr;
                switch (token.TokenType) {
                    case ekPlus: operation = &IDsVariantManager::OpAdd; break;
                    case ekMinus: operation = &IDsVariantManager::OpSub; break;
                    case ekMultiply: operation = &IDsVariantManager::OpMul; break;
                    case ekDivide: operation = &IDsVariantManager::OpDiv; break;
                    case ekModulo: operation = &IDsVariantManager::OpMod; break;
                    case ekPower: operation = &IDsVariantManager::OpPow; break;
                    case ekEqual: operation = &IDsVariantManager::OpEqual; break;
                    case ekNotEqual: operation = &IDsVariantManager::OpNotEqual; break;
                    case ekGreater: operation = &IDsVariantManager::OpMore; break;
                    case ekLess: operation = &IDsVariantManager::OpLess; break;
                    case ekGreaterEqual: operation = &IDsVariantManager::OpMoreEqual; break;
                    case ekLessEqual: operation = &IDsVariantManager::OpLessEqual; break;
                    case ekAnd: operation = &IDsVariantManager::OpAnd; break;
                    case ekOr: operation = &IDsVariantManager::OpOr; break;
                    case ekXor: operation = &IDsVariantManager::OpXor; break;
                    default: throw TDsExpressionError(SInternalError);
                }
                const TDsVariant right = Stack->Pop();
                const TDsVariant left = Stack->Pop();
                Stack->Push((manager.*operation)(left, right));
                break;
            }
        }
    }

    if (Stack->GetCount() != 1) throw TDsExpressionError(SInternalError);
    return Stack->Pop();
}
