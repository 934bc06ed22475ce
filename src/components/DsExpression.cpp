#include "components/DsExpression.h"

#include <utility>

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

void TDsExecutionStack::Grow() { FValues.resize(FValues.size() + StackGrowth); }

void TDsExecutionStack::RaiseStackIsEmpty() { throw TDsExpressionError(SStackIsEmpty); }

void TDsExecutionStack::PushGrowing(const TDsVariant& Value) {
    // Value may be a slot of this stack, which growing moves: it is copied
    // before.
    const TDsVariant copy = Value;
    Grow();
    CopyVariantValue(copy, FValues[FCount]);
    ++FCount;
}

void TDsExecutionStack::Push(TDsVariant&& Value) {
    if (static_cast<size_t>(FCount) == FValues.size()) Grow();
    FValues[FCount] = std::move(Value);
    ++FCount;
}

TDsVariant TDsExecutionStack::Pop() {
    if (FCount < 1) RaiseStackIsEmpty();
    --FCount;
    return std::move(FValues[FCount]);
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

void TDsExpression::SetVariantManager(const IDsVariantManagerPtr& Value) {
    FVariantManager = Value;
    FBuiltInManager = IsBuiltInVariantManager(Value.get());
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
    EvaluateInPlace(Variables, Functions, Stack);
    return Stack->Pop();
}

namespace {

bool IsComparison(TDsExprTokenKind Kind) { return Kind >= ekEqual && Kind <= ekLessEqual; }

// The order a built-in manager's Compare gives two values it compares without
// converting either: a null on the left is below everything but a null, and
// beside an integer or a float a null on the right reads as zero (what
// converting a null gives). False for other pairs of kinds.
bool PlainOrder(const TDsVariant& Left, const TDsVariant& Right, int& Order) {
    if (Left.Kind == vtNull) {
        Order = Right.Kind == vtNull ? 0 : -1;
        return true;
    }
    const bool rightIsNull = Right.Kind == vtNull;
    if (Left.Kind == vtInteger && (rightIsNull || Right.Kind == vtInteger)) {
        Order = CompareIntegerValues(Left.IntegerValue, rightIsNull ? 0 : Right.IntegerValue);
        return true;
    }
    if (Left.Kind == vtFloat && (rightIsNull || Right.Kind == vtFloat)) {
        Order = CompareFloatValues(Left.FloatValue, rightIsNull ? 0 : Right.FloatValue);
        return true;
    }
    return false;
}

// The binary operators a built-in manager computes without converting: a
// comparison PlainOrder can order, AND, OR or XOR of two booleans. Writes the
// result over Left, as that manager's operator gives it, and returns true;
// returns false, Left untouched, for any other operator or pair of kinds.
bool ApplyPlainOperator(TDsExprTokenKind Kind, TDsVariant& Left, const TDsVariant& Right) {
    bool result;
    if (IsComparison(Kind)) {
        int order;
        if (!PlainOrder(Left, Right, order)) return false;
        switch (Kind) {
            case ekEqual: result = order == 0; break;
            case ekNotEqual: result = order != 0; break;
            case ekGreater: result = order > 0; break;
            case ekLess: result = order < 0; break;
            case ekGreaterEqual: result = order >= 0; break;
            default: result = order <= 0; break;  // ekLessEqual
        }
    } else if (Left.Kind == vtBoolean && Right.Kind == vtBoolean) {
        switch (Kind) {
            case ekAnd: result = Left.BooleanValue && Right.BooleanValue; break;
            case ekOr: result = Left.BooleanValue || Right.BooleanValue; break;
            case ekXor: result = Left.BooleanValue != Right.BooleanValue; break;
            default: return false;
        }
    } else {
        return false;
    }
    Left.Kind = vtBoolean;
    Left.BooleanValue = result;
    return true;
}

// The manager's operator of a binary token; null for other tokens.
TDsBinaryOperation BinaryOperationOf(TDsExprTokenKind Kind) {
    switch (Kind) {
        case ekPlus: return &IDsVariantManager::OpAdd;
        case ekMinus: return &IDsVariantManager::OpSub;
        case ekMultiply: return &IDsVariantManager::OpMul;
        case ekDivide: return &IDsVariantManager::OpDiv;
        case ekModulo: return &IDsVariantManager::OpMod;
        case ekPower: return &IDsVariantManager::OpPow;
        case ekEqual: return &IDsVariantManager::OpEqual;
        case ekNotEqual: return &IDsVariantManager::OpNotEqual;
        case ekGreater: return &IDsVariantManager::OpMore;
        case ekLess: return &IDsVariantManager::OpLess;
        case ekGreaterEqual: return &IDsVariantManager::OpMoreEqual;
        case ekLessEqual: return &IDsVariantManager::OpLessEqual;
        case ekAnd: return &IDsVariantManager::OpAnd;
        case ekOr: return &IDsVariantManager::OpOr;
        case ekXor: return &IDsVariantManager::OpXor;
        default: return nullptr;
    }
}

}  // namespace

void TDsExpression::Prepare(const IDsVariablesList& Variables) {
    const IDsVariantManager& names = *DefaultVariantManager();
    const TDsExpressionTokenList& tokens = FParser.GetResultTokens();
    FSteps.clear();
    FSteps.reserve(tokens.size());
    for (const TDsExpressionToken& token : tokens) {
        TStep step{token.TokenType, nullptr, BinaryOperationOf(token.TokenType), &token};
        if (token.TokenType == ekConstant) {
            step.Value = &token.Value;
        } else if (token.TokenType == ekVariable) {
            const int32_t index = Variables.FindByName(names.GetAsString(token.Value));
            if (index >= 0) step.Value = &Variables.ValueAt(index);
        }
        FSteps.push_back(step);
    }
    FSlotsStamp = Variables.GetNamesStamp();
}

// Operators work in place: an operand's slot takes the result, so no value
// is built or destroyed for an operand.
const TDsVariant& TDsExpression::EvaluateInPlace(const IDsVariablesListPtr& Variables,
                                                 const IDsFunctionsListPtr& Functions,
                                                 TDsExecutionStack* Stack) {
    const IDsVariantManager& manager = *FVariantManager;
    Stack->Clear();
    if (FSlotsStamp == 0 || FSlotsStamp != Variables->GetNamesStamp()) Prepare(*Variables);

    // By position: a function may make the steps anew (as many as before).
    const size_t stepCount = FSteps.size();
    for (size_t position = 0; position < stepCount; ++position) {
        const TStep& step = FSteps[position];
        switch (step.Kind) {
            case ekConstant:
            case ekVariable:
                if (!step.Value)
                    throw TDsExpressionError(
                        Format(SVariableWasNotFound,
                               DefaultVariantManager()->GetAsString(step.Token->Value)));
                Stack->Push(*step.Value);
                break;
            case ekFunction: {
                const std::string name = DefaultVariantManager()->GetAsString(step.Token->Value);
                const int32_t index = Functions->FindByName(name);
                if (index < 0) throw TDsExpressionError(Format(SFunctionWasNotFound, name));
                // The function reads its arguments and their count in place.
                TDsVariant result = Functions->GetFunction(index)->Execute(Stack, FVariantManager);
                const int64_t count = DefaultVariantManager()->GetAsInteger(Stack->Pop());
                for (int64_t i = 0; i < count; ++i) Stack->Pop();
                Stack->Push(std::move(result));
                // A function that changed the variables' names moved their
                // values: the steps are made anew (the same steps, by name).
                if (FSlotsStamp != Variables->GetNamesStamp()) Prepare(*Variables);
                break;
            }
            case ekNot: {
                TDsVariant& operand = Stack->Peek(0);
                operand = manager.OpNot(operand);
                break;
            }
            case ekUnaryMinus: {
                TDsVariant& operand = Stack->Peek(0);
                operand = manager.OpNegative(operand);
                break;
            }
            case ekIsNull:
            case ekIsNotNull: {
                TDsVariant& operand = Stack->Peek(0);
                manager.SetAsBoolean(operand, manager.IsNull(operand) == (step.Kind == ekIsNull));
                break;
            }
            case ekLike:
            case ekNotLike: {
                const std::string pattern = manager.GetAsString(Stack->Peek(0));
                const std::string text = manager.GetAsString(Stack->Peek(1));
                Stack->Drop();
                manager.SetAsBoolean(Stack->Peek(0),
                                     IsMatch(pattern, text) == (step.Kind == ekLike));
                break;
            }
            default: {
                if (!step.Operation) throw TDsExpressionError(SInternalError);
                const TDsVariant& right = Stack->Peek(0);
                TDsVariant& left = Stack->Peek(1);
                if (!FBuiltInManager || !ApplyPlainOperator(step.Kind, left, right))
                    left = (manager.*step.Operation)(left, right);
                Stack->Drop();
                break;
            }
        }
    }

    if (Stack->GetCount() != 1) throw TDsExpressionError(SInternalError);
    return Stack->GetParameter(0);
}
