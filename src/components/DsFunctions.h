// The function list of dataset expressions and the built-in functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "components/DsExpression.h"
#include "dbc/DsClasses.h"

// Base of the functions: a name and Execute.
class TDsAbstractFunction : public TInterfacedObject, public virtual IDsFunction {
public:
    explicit TDsAbstractFunction(std::string Name) : FName(std::move(Name)) {}
    std::string GetName() const override { return FName; }

    // Raises TDsExpressionError "%d parameters were expected but %d were found"
    // when the argument count on top of Stack is not ExpectedCount.
    static void CheckParamsCount(const TDsExecutionStack* Stack, int32_t ExpectedCount);

private:
    std::string FName;
};

// Functions in the order they were added; a name is added once.
class TDsFunctionsList : public TInterfacedObject, public virtual IDsFunctionsList {
public:
    TDsFunctionsList();

    int32_t GetCount() const override;
    std::string GetName(int32_t Index) const override;
    IDsFunctionPtr GetFunction(int32_t Index) const override;
    // Does nothing when a function of the same name is there.
    void Add(const IDsFunctionPtr& Function) override;
    void Remove(std::string_view Name) override;
    // -1 when absent.
    int32_t FindByName(std::string_view Name) const override;
    void Clear() override;

private:
    IDsCollectionPtr FFunctions;
};

// The list filled with the built-in functions.
class TDsDefaultFunctionsList : public TDsFunctionsList {
public:
    TDsDefaultFunctionsList();
};

// The built-in functions.

// TIME: the current local date and time.
class TDsTimeFunction : public TDsAbstractFunction {
public:
    TDsTimeFunction() : TDsAbstractFunction("TIME") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// EMPTY: true when the argument is null.
class TDsEmptyFunction : public TDsAbstractFunction {
public:
    TDsEmptyFunction() : TDsAbstractFunction("EMPTY") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// MIN: the smallest of two or more arguments.
class TDsMinFunction : public TDsAbstractFunction {
public:
    TDsMinFunction() : TDsAbstractFunction("MIN") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// MAX: the largest of two or more arguments.
class TDsMaxFunction : public TDsAbstractFunction {
public:
    TDsMaxFunction() : TDsAbstractFunction("MAX") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// IIF: the second argument when the first is true, else the third.
class TDsIIFFunction : public TDsAbstractFunction {
public:
    TDsIIFFunction() : TDsAbstractFunction("IIF") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// SUM: the sum of two or more arguments, from left to right.
class TDsSumFunction : public TDsAbstractFunction {
public:
    TDsSumFunction() : TDsAbstractFunction("SUM") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// E: e.
class TDsEFunction : public TDsAbstractFunction {
public:
    TDsEFunction() : TDsAbstractFunction("E") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// PI: pi.
class TDsPIFunction : public TDsAbstractFunction {
public:
    TDsPIFunction() : TDsAbstractFunction("PI") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// RND: a pseudo-random float in [0, 1).
class TDsRndFunction : public TDsAbstractFunction {
public:
    TDsRndFunction() : TDsAbstractFunction("RND") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// ABS: the absolute value of an integer or float; other kinds unchanged.
class TDsAbsFunction : public TDsAbstractFunction {
public:
    TDsAbsFunction() : TDsAbstractFunction("ABS") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// ACOS: arc cosine.
class TDsAcosFunction : public TDsAbstractFunction {
public:
    TDsAcosFunction() : TDsAbstractFunction("ACOS") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// ASIN: arc sine.
class TDsAsinFunction : public TDsAbstractFunction {
public:
    TDsAsinFunction() : TDsAbstractFunction("ASIN") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// ATAN: arc tangent.
class TDsAtanFunction : public TDsAbstractFunction {
public:
    TDsAtanFunction() : TDsAbstractFunction("ATAN") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// CEIL: the smallest 32-bit integer not below the argument.
class TDsCeilFunction : public TDsAbstractFunction {
public:
    TDsCeilFunction() : TDsAbstractFunction("CEIL") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// FLOOR: the largest 32-bit integer not above the argument.
class TDsFloorFunction : public TDsAbstractFunction {
public:
    TDsFloorFunction() : TDsAbstractFunction("FLOOR") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// COS: cosine (radians).
class TDsCosFunction : public TDsAbstractFunction {
public:
    TDsCosFunction() : TDsAbstractFunction("COS") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// SIN: sine (radians).
class TDsSinFunction : public TDsAbstractFunction {
public:
    TDsSinFunction() : TDsAbstractFunction("SIN") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// TAN: tangent (radians).
class TDsTanFunction : public TDsAbstractFunction {
public:
    TDsTanFunction() : TDsAbstractFunction("TAN") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// EXP: e to the power of the argument.
class TDsExpFunction : public TDsAbstractFunction {
public:
    TDsExpFunction() : TDsAbstractFunction("EXP") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// LOG: natural logarithm.
class TDsLogFunction : public TDsAbstractFunction {
public:
    TDsLogFunction() : TDsAbstractFunction("LOG") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// LOG10: base-10 logarithm.
class TDsLog10Function : public TDsAbstractFunction {
public:
    TDsLog10Function() : TDsAbstractFunction("LOG10") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// ROUND: the nearest 64-bit integer, halves to the even neighbour.
class TDsRoundFunction : public TDsAbstractFunction {
public:
    TDsRoundFunction() : TDsAbstractFunction("ROUND") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// SQR: the square root.
class TDsSqrFunction : public TDsAbstractFunction {
public:
    TDsSqrFunction() : TDsAbstractFunction("SQR") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// UPPER: the text upper-cased.
class TDsUpperFunction : public TDsAbstractFunction {
public:
    TDsUpperFunction() : TDsAbstractFunction("UPPER") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// LOWER: the text lower-cased.
class TDsLowerFunction : public TDsAbstractFunction {
public:
    TDsLowerFunction() : TDsAbstractFunction("LOWER") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// CONCAT: the texts of two or more arguments joined.
class TDsConcatFunction : public TDsAbstractFunction {
public:
    TDsConcatFunction() : TDsAbstractFunction("CONCAT") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// SUBSTR: SUBSTR(text, start, length): the part from the 1-based start.
class TDsSubStrFunction : public TDsAbstractFunction {
public:
    TDsSubStrFunction() : TDsAbstractFunction("SUBSTR") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};

// STRPOS: STRPOS(text, part): the 1-based position of part in text, 0 when absent.
class TDsStrPosFunction : public TDsAbstractFunction {
public:
    TDsStrPosFunction() : TDsAbstractFunction("STRPOS") {}
    TDsVariant Execute(TDsExecutionStack* Stack,
                       const IDsVariantManagerPtr& VariantManager) override;
};
