// The variable list of dataset expressions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "components/DsExpression.h"

struct TDsVariable {
    std::string Name;  // upper-cased
    TDsVariant Value;
};

// Variables in the order they were added.
class TDsVariablesList : public TInterfacedObject, public virtual IDsVariablesList {
public:
    int32_t GetCount() const override { return static_cast<int32_t>(FVariables.size()); }
    // The stored, upper-cased name. Index errors raise EListError.
    std::string GetName(int32_t Index) const override;
    TDsVariant GetValue(int32_t Index) const override;
    const TDsVariant& ValueAt(int32_t Index) const override;
    TDsVariant& ValueAt(int32_t Index) override;
    void SetValue(int32_t Index, const TDsVariant& Value) override;
    void SetValue(int32_t Index, TDsVariant&& Value) override;
    uint64_t GetNamesStamp() const override { return FNamesStamp; }
    // Null when there is no such variable.
    TDsVariant GetValueByName(std::string_view Name) const override;
    // Adds the variable when there is no such variable.
    void SetValueByName(std::string_view Name, const TDsVariant& Value) override;
    // Raises Exception "Variable "%s" already exists" for a name that is there.
    void Add(std::string_view Name, const TDsVariant& Value) override;
    void Remove(std::string_view Name) override;
    // -1 when absent.
    int32_t FindByName(std::string_view Name) const override;
    void ClearValues() override;
    void Clear() override;

private:
    void CheckIndex(int32_t Index) const {
        if (Index < 0 || static_cast<size_t>(Index) >= FVariables.size()) RaiseIndexError(Index);
    }
    [[noreturn]] static void RaiseIndexError(int32_t Index);

    // Appends a variable of a name the list lacks.
    void Append(std::string_view Name, const TDsVariant& Value);

    std::vector<TDsVariable> FVariables;
    // The position of each (upper-cased) name: an expression of thousands
    // of names searched the list once for each and took minutes.
    std::unordered_map<std::string, int32_t> FPositions;
    uint64_t FNamesStamp;

public:
    TDsVariablesList();
};
