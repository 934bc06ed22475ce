// Evaluation of dataset expressions: the interfaces of variables, functions
// and expressions, the value stack the postfix tokens run on, and the
// expression object that ties tokenizer, parser, variables, functions and a
// variant manager together.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/DsExprParser.h"
#include "dbc/DsTokenizer.h"
#include "dbc/DsVariant.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

class IDsVariablesList;
class IDsFunctionsList;
class IDsFunction;
class IDsExpression;
class TDsExecutionStack;
using IDsVariablesListPtr = std::shared_ptr<IDsVariablesList>;
using IDsFunctionsListPtr = std::shared_ptr<IDsFunctionsList>;
using IDsFunctionPtr = std::shared_ptr<IDsFunction>;
using IDsExpressionPtr = std::shared_ptr<IDsExpression>;

// Every error of evaluating an expression.
class TDsExpressionError : public Exception {
public:
    using Exception::Exception;
};

// Named values. Names are kept upper-cased and found without regard to the
// case of "a".."z".
class IDsVariablesList : public virtual IInterface {
public:
    virtual int32_t GetCount() const = 0;
    virtual std::string GetName(int32_t Index) const = 0;
    virtual TDsVariant GetValue(int32_t Index) const = 0;
    // The value in place, without a copy, to read or to overwrite (a caller
    // that sets values row after row reuses their storage); index errors as
    // GetValue's. The reference stays good while GetNamesStamp stays the
    // same.
    virtual const TDsVariant& ValueAt(int32_t Index) const = 0;
    virtual TDsVariant& ValueAt(int32_t Index) = 0;
    virtual void SetValue(int32_t Index, const TDsVariant& Value) = 0;
    virtual void SetValue(int32_t Index, TDsVariant&& Value) = 0;
    // Differs between lists and changes whenever the names do (a variable
    // added or removed, the list cleared), never when only values change:
    // positions found by name stay right while it stays the same.
    virtual uint64_t GetNamesStamp() const = 0;
    virtual TDsVariant GetValueByName(std::string_view Name) const = 0;
    virtual void SetValueByName(std::string_view Name, const TDsVariant& Value) = 0;
    virtual void Add(std::string_view Name, const TDsVariant& Value) = 0;
    virtual void Remove(std::string_view Name) = 0;
    virtual int32_t FindByName(std::string_view Name) const = 0;
    virtual void ClearValues() = 0;
    virtual void Clear() = 0;
};

// Functions found by name without regard to the case of "a".."z".
class IDsFunctionsList : public virtual IInterface {
public:
    virtual int32_t GetCount() const = 0;
    virtual std::string GetName(int32_t Index) const = 0;
    virtual IDsFunctionPtr GetFunction(int32_t Index) const = 0;
    virtual void Add(const IDsFunctionPtr& Function) = 0;
    virtual void Remove(std::string_view Name) = 0;
    virtual int32_t FindByName(std::string_view Name) const = 0;
    virtual void Clear() = 0;
};

// A function of the language. Execute runs with the argument count on top of
// the stack and the arguments below it (the last nearest the top), reads
// them with GetParameter and leaves the stack as it is.
class IDsFunction : public virtual IInterface {
public:
    virtual std::string GetName() const = 0;
    virtual TDsVariant Execute(TDsExecutionStack* Stack,
                               const IDsVariantManagerPtr& VariantManager) = 0;
};

class IDsExpression : public virtual IInterface {
public:
    virtual IDsTokenizerPtr GetTokenizer() const = 0;
    virtual void SetTokenizer(const IDsTokenizerPtr& Value) = 0;
    virtual std::string GetExpression() const = 0;
    virtual void SetExpression(std::string_view Value) = 0;
    virtual IDsVariantManagerPtr GetVariantManager() const = 0;
    virtual void SetVariantManager(const IDsVariantManagerPtr& Value) = 0;
    virtual IDsVariablesListPtr GetDefaultVariables() const = 0;
    virtual void SetDefaultVariables(const IDsVariablesListPtr& Value) = 0;
    virtual IDsFunctionsListPtr GetDefaultFunctions() const = 0;
    virtual void SetDefaultFunctions(const IDsFunctionsListPtr& Value) = 0;
    virtual bool GetAutoVariables() const = 0;
    virtual void SetAutoVariables(bool Value) = 0;

    // On the default variables and functions.
    virtual TDsVariant Evaluate() = 0;
    // On the given variables and the default functions.
    virtual TDsVariant EvaluateWith(const IDsVariablesListPtr& Variables) = 0;
    // On a stack of its own.
    virtual TDsVariant EvaluateWithFunctions(const IDsVariablesListPtr& Variables,
                                             const IDsFunctionsListPtr& Functions) = 0;
    // On the caller's stack, which a caller that evaluates often keeps.
    virtual TDsVariant EvaluateOnStack(const IDsVariablesListPtr& Variables,
                                       const IDsFunctionsListPtr& Functions,
                                       TDsExecutionStack* Stack) = 0;
    // As EvaluateOnStack, but the value stays on the stack as its only value
    // and is read there, valid until the stack is used again.
    virtual const TDsVariant& EvaluateInPlace(const IDsVariablesListPtr& Variables,
                                              const IDsFunctionsListPtr& Functions,
                                              TDsExecutionStack* Stack) = 0;
    // Adds every variable name of the expression that Variables lacks, as null.
    virtual void CreateVariables(const IDsVariablesListPtr& Variables) = 0;
    // Forgets the expression and the default variables.
    virtual void Clear() = 0;
};

// The value stack of evaluation. The storage grows in steps of 100 values
// and is kept by Clear; a slot keeps its storage (text buffers) for the next
// value pushed into it.
class TDsExecutionStack {
public:
    TDsExecutionStack();

    // Copies the kind and the field of that kind into the next slot.
    void Push(const TDsVariant& Value) {
        if (static_cast<size_t>(FCount) == FValues.size()) {
            PushGrowing(Value);
            return;
        }
        CopyVariantValue(Value, FValues[FCount]);
        ++FCount;
    }
    void Push(TDsVariant&& Value);
    // The top value, removed; "Stack is empty" when there is none.
    TDsVariant Pop();
    // The value Index places below the top (0 is the top), left in place;
    // "Stack is empty" when the stack is not that deep.
    const TDsVariant& GetParameter(int32_t Index) const {
        if (Index < 0 || Index >= FCount) RaiseStackIsEmpty();
        return FValues[FCount - 1 - Index];
    }
    // Adds a value on top and gives its slot, to be written in place; until
    // then the slot holds what it last held.
    TDsVariant& PushSlot() {
        if (static_cast<size_t>(FCount) == FValues.size()) Grow();
        return FValues[FCount++];
    }
    // The same value, to be overwritten in place.
    TDsVariant& Peek(int32_t Index) {
        if (Index < 0 || Index >= FCount) RaiseStackIsEmpty();
        return FValues[FCount - 1 - Index];
    }
    // Removes the top value; "Stack is empty" when there is none.
    void Drop() {
        if (FCount < 1) RaiseStackIsEmpty();
        --FCount;
    }
    void Clear() { FCount = 0; }

    int32_t GetCount() const { return FCount; }
    int32_t GetCapacity() const { return static_cast<int32_t>(FValues.size()); }

private:
    // Push with the storage full: grows it first.
    void PushGrowing(const TDsVariant& Value);
    void Grow();
    [[noreturn]] static void RaiseStackIsEmpty();

    std::vector<TDsVariant> FValues;
    int32_t FCount = 0;
};

// Whether a comparison operator (= <> > < >= <=) holds for two values in the
// order Order (-1, 0 or 1) that a manager's Compare gives them.
bool ComparisonHolds(TDsExprTokenKind Kind, int Order);

// A binary operator of the variant managers.
using TDsBinaryOperation = TDsVariant (IDsVariantManager::*)(const TDsVariant&,
                                                             const TDsVariant&) const;

class TDsExpression : public TInterfacedObject, public virtual IDsExpression {
public:
    // An expression tokenizer, an empty variable list, the built-in functions,
    // a lenient variant manager of its own and AutoVariables on.
    TDsExpression();

    IDsTokenizerPtr GetTokenizer() const override { return FTokenizer; }
    // Takes effect at the next SetExpression.
    void SetTokenizer(const IDsTokenizerPtr& Value) override;
    std::string GetExpression() const override { return FParser.GetExpression(); }
    // Parses Value; with AutoVariables on, adds its new names to the default
    // variables. After a parse error evaluating raises "Internal error", as
    // for an empty text, until a text is parsed.
    void SetExpression(std::string_view Value) override;
    IDsVariantManagerPtr GetVariantManager() const override { return FVariantManager; }
    void SetVariantManager(const IDsVariantManagerPtr& Value) override;
    IDsVariablesListPtr GetDefaultVariables() const override { return FDefaultVariables; }
    void SetDefaultVariables(const IDsVariablesListPtr& Value) override {
        FDefaultVariables = Value;
    }
    IDsFunctionsListPtr GetDefaultFunctions() const override { return FDefaultFunctions; }
    void SetDefaultFunctions(const IDsFunctionsListPtr& Value) override {
        FDefaultFunctions = Value;
    }
    bool GetAutoVariables() const override { return FAutoVariables; }
    void SetAutoVariables(bool Value) override { FAutoVariables = Value; }

    TDsVariant Evaluate() override;
    TDsVariant EvaluateWith(const IDsVariablesListPtr& Variables) override;
    TDsVariant EvaluateWithFunctions(const IDsVariablesListPtr& Variables,
                                     const IDsFunctionsListPtr& Functions) override;
    TDsVariant EvaluateOnStack(const IDsVariablesListPtr& Variables,
                               const IDsFunctionsListPtr& Functions,
                               TDsExecutionStack* Stack) override;
    const TDsVariant& EvaluateInPlace(const IDsVariablesListPtr& Variables,
                                      const IDsFunctionsListPtr& Functions,
                                      TDsExecutionStack* Stack) override;
    void CreateVariables(const IDsVariablesListPtr& Variables) override;
    void Clear() override;
    // Whether the text reads Name (in any case) as a variable, not only
    // calls a function of that name.
    bool ReadsVariable(std::string_view Name) const;

    // What the text is when it is one comparison (= <> > < >= <=) of a
    // variable of Variables with a constant, which the built-in manager
    // makes in place (see EvaluateInPlace): a caller testing many values of
    // the variable can order each against the constant itself.
    struct TVariableComparison {
        TDsExprTokenKind Kind;
        // The variable's value in Variables, good while its names stamp
        // stays the same.
        const TDsVariant* Variable;
        const TDsVariant* Constant;
        bool VariableLeft;
    };
    // False, Comparison untouched, for any other text, a variable Variables
    // lacks, or another manager.
    bool IsVariableComparison(const IDsVariablesList& Variables, TVariableComparison& Comparison);
    // The variables (by name, in any case) whose texts are signed durations,
    // "[-]h:mm:ss[.f]": a comparison that reads one of them where it is
    // orders two such texts by their lengths of time ('100:00:00' after
    // '20:00:00', '-10:00:00' before '-01:00:00'), other values as before.
    void SetDurationVariables(std::vector<std::string> Names);

private:
    // One step of evaluation per postfix token, but for the constants and
    // variables a binary operator reads where they are.
    struct TStep {
        TDsExprTokenKind Kind;
        const TDsExpressionToken* Token;
        // A binary operator's manager operation; null for other kinds.
        TDsBinaryOperation Operation;
        // The constant or variable tokens a binary operator reads its right
        // operand, and with it its left one, from instead of the stack;
        // null for an operand on the stack.
        const TDsExpressionToken* LeftToken;
        const TDsExpressionToken* RightToken;
        // Bound to a list of names: the value of Token (what a constant or
        // variable pushes), of LeftToken and of RightToken; null for no such
        // token and for a variable the list lacks.
        const TDsVariant* Value;
        const TDsVariant* Left;
        const TDsVariant* Right;
        // A comparison that reads a variable of durations as its left or
        // right operand.
        bool Durations;
    };

    // Makes the steps of the parsed tokens (once per text) and binds them to
    // the values of Variables (once per list of names).
    void Prepare(const IDsVariablesList& Variables);
    void BuildSteps();
    void BindSteps(const IDsVariablesList& Variables);
    // Runs the function of Token on the arguments on top of the stack.
    void CallFunction(const TDsExpressionToken& Token, const IDsFunctionsList& Functions,
                      TDsExecutionStack* Stack);

    IDsTokenizerPtr FTokenizer;
    IDsVariablesListPtr FDefaultVariables;
    IDsFunctionsListPtr FDefaultFunctions;
    IDsVariantManagerPtr FVariantManager;
    // Whether FVariantManager is a built-in manager, whose comparisons of
    // numbers and nulls and logic on two booleans the evaluator makes itself,
    // in place on the stack.
    bool FBuiltInManager = true;
    TDsExpressionParser FParser;
    // False after a text the parser refused: its tokens are only what was
    // read before the error, and evaluate to nothing.
    bool FParsed = true;
    bool FAutoVariables = true;
    // The steps of the text, and the names stamp of the list they are bound
    // to (0: none since the text last changed).
    std::vector<TStep> FSteps;
    bool FStepsBuilt = false;
    uint64_t FSlotsStamp = 0;
    // SetDurationVariables's names.
    std::vector<std::string> FDurationVariables;
};
