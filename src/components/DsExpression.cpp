#include "components/DsExpression.h"

#include <utility>

#include "components/DsExprToken.h"
#include "components/DsFunctions.h"
#include "components/DsVariables.h"
#include "dbc/DsMatchPattern.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"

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
    FStepsBuilt = false;
    FSlotsStamp = 0;
    FParsed = false;
    FParser.Parse(Value);
    FParsed = true;
    if (FAutoVariables) CreateVariables(FDefaultVariables);
}

void TDsExpression::CreateVariables(const IDsVariablesListPtr& Variables) {
    for (const std::string& name : FParser.GetVariables())
        if (Variables->FindByName(name) < 0) Variables->Add(name, TDsVariant());
}

bool TDsExpression::ReadsVariable(std::string_view Name) const {
    for (const TDsExpressionToken& token : FParser.GetResultTokens())
        if (token.TokenType == ekVariable && token.Value.Kind == vtString && SameText(token.Value.StringValue, Name))
            return true;
    return false;
}

void TDsExpression::Clear() {
    FStepsBuilt = false;
    FSlotsStamp = 0;
    FParser.Clear();
    FParsed = true;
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

bool ComparisonHolds(TDsExprTokenKind Kind, int Order) {
    switch (Kind) {
        case ekEqual: return Order == 0;
        case ekNotEqual: return Order != 0;
        case ekGreater: return Order > 0;
        case ekLess: return Order < 0;
        case ekGreaterEqual: return Order >= 0;
        default: return Order <= 0;  // ekLessEqual
    }
}

namespace {

bool IsComparisonKind(TDsExprTokenKind Kind) { return Kind >= ekEqual && Kind <= ekLessEqual; }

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
// value that manager's operator gives into Result (which may be Left) and
// returns true; returns false, Result untouched, for any other operator or
// pair of kinds.
bool ApplyPlainOperator(TDsExprTokenKind Kind, const TDsVariant& Left, const TDsVariant& Right,
                        TDsVariant& Result) {
    bool result;
    if (IsComparisonKind(Kind)) {
        int order;
        if (!PlainOrder(Left, Right, order)) return false;
        result = ComparisonHolds(Kind, order);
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
    Result.Kind = vtBoolean;
    Result.BooleanValue = result;
    return true;
}

// Whether Token is a variable named in Names (in any case).
bool ReadsDurations(const TDsExpressionToken* Token, const std::vector<std::string>& Names) {
    if (!Token || Token->TokenType != ekVariable || Token->Value.Kind != vtString) return false;
    for (const std::string& name : Names)
        if (SameText(name, Token->Value.StringValue)) return true;
    return false;
}

// The order of two texts that are both durations, "[-]h:mm:ss[.f]", by
// their lengths of time, or both times with their zones, by the instants
// (OrderKeysOf); false for any other pair of values.
bool DurationOrder(const TDsVariant& Left, const TDsVariant& Right, int& Order) {
    int64_t left = 0, right = 0;
    if (Left.Kind != vtString || Right.Kind != vtString ||
        !OrderKeysOf(Left.StringValue, Right.StringValue, left, right))
        return false;
    Order = left > right ? 1 : (left < right ? -1 : 0);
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

// What a constant or variable token gives in Variables: the constant, the
// variable's value in the list, null for a name the list lacks (and for no
// token).
const TDsVariant* ValueOfToken(const TDsExpressionToken* Token,
                               const IDsVariablesList& Variables) {
    if (!Token) return nullptr;
    if (Token->TokenType == ekConstant) return &Token->Value;
    const int32_t index = Variables.FindByName(DefaultVariantManager()->GetAsString(Token->Value));
    return index >= 0 ? &Variables.ValueAt(index) : nullptr;
}

[[noreturn]] void RaiseVariableNotFound(const TDsExpressionToken& Token) {
    throw TDsExpressionError(
        Format(SVariableWasNotFound, DefaultVariantManager()->GetAsString(Token.Value)));
}

// The value a constant or variable token gave; "Variable ... was not found"
// for a variable the list lacks.
const TDsVariant& FoundValue(const TDsVariant* Value, const TDsExpressionToken& Token) {
    if (!Value) RaiseVariableNotFound(Token);
    return *Value;
}

// LIKE (or NOT LIKE) of the two values on top of the stack, the pattern on
// top, over them.
void ApplyLike(const IDsVariantManager& Manager, bool Like, TDsExecutionStack& Stack) {
    const std::string pattern = Manager.GetAsString(Stack.Peek(0));
    const std::string text = Manager.GetAsString(Stack.Peek(1));
    Stack.Drop();
    Manager.SetAsBoolean(Stack.Peek(0), IsMatch(pattern, text) == Like);
}

}  // namespace

// The function reads its arguments and their count in place; they make way
// for its value.
void TDsExpression::CallFunction(const TDsExpressionToken& Token,
                                 const IDsFunctionsList& Functions, TDsExecutionStack* Stack) {
    const std::string name = DefaultVariantManager()->GetAsString(Token.Value);
    const int32_t index = Functions.FindByName(name);
    if (index < 0) throw TDsExpressionError(Format(SFunctionWasNotFound, name));
    TDsVariant result = Functions.GetFunction(index)->Execute(Stack, FVariantManager);
    const int64_t count = DefaultVariantManager()->GetAsInteger(Stack->Pop());
    for (int64_t i = 0; i < count; ++i) Stack->Pop();
    Stack->Push(std::move(result));
}

void TDsExpression::Prepare(const IDsVariablesList& Variables) {
    if (!FStepsBuilt) BuildSteps();
    BindSteps(Variables);
}

void TDsExpression::BuildSteps() {
    const auto lastIsOperand = [this] {
        if (FSteps.empty()) return false;
        const TDsExprTokenKind kind = FSteps.back().Kind;
        return kind == ekConstant || kind == ekVariable;
    };
    FSteps.clear();
    // What was read of a refused text has no steps: it gave a value of its
    // own ("1 = 1 AND" was true).
    static const TDsExpressionTokenList none;
    for (const TDsExpressionToken& token : FParsed ? FParser.GetResultTokens() : none) {
        TStep step{token.TokenType, &token, BinaryOperationOf(token.TokenType),
                   nullptr,         nullptr, nullptr, nullptr, nullptr, false};
        // "a b >" becomes one step that reads a and b where they are; in
        // "... b >" only the right operand can be read so.
        if (step.Operation && lastIsOperand()) {
            step.RightToken = FSteps.back().Token;
            FSteps.pop_back();
            if (lastIsOperand()) {
                step.LeftToken = FSteps.back().Token;
                FSteps.pop_back();
            }
        }
        FSteps.push_back(step);
    }
    FStepsBuilt = true;
}

void TDsExpression::BindSteps(const IDsVariablesList& Variables) {
    for (TStep& step : FSteps) {
        if (step.Kind == ekConstant || step.Kind == ekVariable)
            step.Value = ValueOfToken(step.Token, Variables);
        step.Left = ValueOfToken(step.LeftToken, Variables);
        step.Right = ValueOfToken(step.RightToken, Variables);
        step.Durations = IsComparisonKind(step.Kind) &&
                         (ReadsDurations(step.LeftToken, FDurationVariables) ||
                          ReadsDurations(step.RightToken, FDurationVariables));
    }
    FSlotsStamp = Variables.GetNamesStamp();
}

void TDsExpression::SetDurationVariables(std::vector<std::string> Names) {
    FDurationVariables = std::move(Names);
    // The steps are bound anew, and with them their operands' kinds.
    FSlotsStamp = 0;
}

bool TDsExpression::IsVariableComparison(const IDsVariablesList& Variables,
                                         TVariableComparison& Comparison) {
    if (!FBuiltInManager) return false;
    if (FSlotsStamp == 0 || FSlotsStamp != Variables.GetNamesStamp()) Prepare(Variables);
    if (FSteps.size() != 1) return false;
    const TStep& step = FSteps.front();
    if (!IsComparisonKind(step.Kind) || step.Durations || !step.LeftToken || !step.RightToken) return false;
    const TDsExprTokenKind left = step.LeftToken->TokenType;
    const TDsExprTokenKind right = step.RightToken->TokenType;
    const bool variableLeft = left == ekVariable && right == ekConstant;
    if (!variableLeft && !(left == ekConstant && right == ekVariable)) return false;
    const TDsVariant* variable = variableLeft ? step.Left : step.Right;
    if (!variable) return false;
    Comparison.Kind = step.Kind;
    Comparison.Variable = variable;
    Comparison.Constant = variableLeft ? step.Right : step.Left;
    Comparison.VariableLeft = variableLeft;
    return true;
}

// Operators work in place: an operand's slot takes the result, so no value
// is built or destroyed for an operand, and constants and variables beside
// an operator are not copied at all.
const TDsVariant& TDsExpression::EvaluateInPlace(const IDsVariablesListPtr& Variables,
                                                 const IDsFunctionsListPtr& Functions,
                                                 TDsExecutionStack* Stack) {
    const IDsVariantManager& manager = *FVariantManager;
    Stack->Clear();
    if (FSlotsStamp == 0 || FSlotsStamp != Variables->GetNamesStamp()) Prepare(*Variables);

    // Binding the steps anew (after a function) changes them in place only.
    for (const TStep& step : FSteps) {
        switch (step.Kind) {
            case ekConstant:
            case ekVariable:
                Stack->Push(FoundValue(step.Value, *step.Token));
                break;
            case ekFunction:
                CallFunction(*step.Token, *Functions, Stack);
                // A function that changed the variables' names moved their
                // values: the steps are bound anew (the same steps, by name).
                if (FSlotsStamp != Variables->GetNamesStamp()) Prepare(*Variables);
                break;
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
            case ekNotLike:
                ApplyLike(manager, step.Kind == ekLike, *Stack);
                break;
            default: {
                if (!step.Operation) throw TDsExpressionError(SInternalError);
                // The result goes over the left operand's slot, or into a
                // new one when neither operand is on the stack.
                const TDsVariant* left;
                const TDsVariant* right;
                TDsVariant* result;
                if (step.LeftToken) {
                    left = &FoundValue(step.Left, *step.LeftToken);
                    right = &FoundValue(step.Right, *step.RightToken);
                    result = &Stack->PushSlot();
                } else if (step.RightToken) {
                    right = &FoundValue(step.Right, *step.RightToken);
                    result = &Stack->Peek(0);
                    left = result;
                } else {
                    right = &Stack->Peek(0);
                    result = &Stack->Peek(1);
                    left = result;
                }
                if (int order = 0; step.Durations && DurationOrder(*left, *right, order)) {
                    result->Kind = vtBoolean;
                    result->BooleanValue = ComparisonHolds(step.Kind, order);
                } else if (!FBuiltInManager || !ApplyPlainOperator(step.Kind, *left, *right, *result)) {
                    *result = (manager.*step.Operation)(*left, *right);
                }
                if (!step.LeftToken && !step.RightToken) Stack->Drop();
                break;
            }
        }
    }

    if (Stack->GetCount() != 1) throw TDsExpressionError(SInternalError);
    return Stack->GetParameter(0);
}
