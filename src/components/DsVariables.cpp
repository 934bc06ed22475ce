#include "components/DsVariables.h"

#include <atomic>
#include <utility>

#include "dbc/DsMessages.h"
#include "rtl/SysUtils.h"
#include "rtl/RtlConsts.h"

namespace {

// A stamp no list has had yet.
uint64_t NewNamesStamp() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace

TDsVariablesList::TDsVariablesList() : FNamesStamp(NewNamesStamp()) {}

void TDsVariablesList::Clear() {
    FVariables.clear();
    FNamesStamp = NewNamesStamp();
}

void TDsVariablesList::RaiseIndexError(int32_t Index) {
    throw EListError(Format(SListIndexError, Index));
}

std::string TDsVariablesList::GetName(int32_t Index) const {
    CheckIndex(Index);
    return FVariables[Index].Name;
}

TDsVariant TDsVariablesList::GetValue(int32_t Index) const {
    CheckIndex(Index);
    return FVariables[Index].Value;
}

const TDsVariant& TDsVariablesList::ValueAt(int32_t Index) const {
    CheckIndex(Index);
    return FVariables[Index].Value;
}

TDsVariant& TDsVariablesList::ValueAt(int32_t Index) {
    CheckIndex(Index);
    return FVariables[Index].Value;
}

void TDsVariablesList::SetValue(int32_t Index, const TDsVariant& Value) {
    CheckIndex(Index);
    FVariables[Index].Value = Value;
}

void TDsVariablesList::SetValue(int32_t Index, TDsVariant&& Value) {
    CheckIndex(Index);
    FVariables[Index].Value = std::move(Value);
}

TDsVariant TDsVariablesList::GetValueByName(std::string_view Name) const {
    const int32_t index = FindByName(Name);
    return index >= 0 ? FVariables[index].Value : TDsVariant();
}

void TDsVariablesList::SetValueByName(std::string_view Name, const TDsVariant& Value) {
    const int32_t index = FindByName(Name);
    if (index >= 0) {
        FVariables[index].Value = Value;
        return;
    }
    FVariables.push_back(TDsVariable{UpperCase(Name), Value});
    FNamesStamp = NewNamesStamp();
}

void TDsVariablesList::Add(std::string_view Name, const TDsVariant& Value) {
    if (FindByName(Name) >= 0) throw Exception(Format(SVariableAlreadyExists, Name));
    FVariables.push_back(TDsVariable{UpperCase(Name), Value});
    FNamesStamp = NewNamesStamp();
}

void TDsVariablesList::Remove(std::string_view Name) {
    const int32_t index = FindByName(Name);
    if (index >= 0) {
        FVariables.erase(FVariables.begin() + index);
        FNamesStamp = NewNamesStamp();
    }
}

int32_t TDsVariablesList::FindByName(std::string_view Name) const {
    // Stored names are upper-cased, so comparing without regard to the case
    // of "a".."z" is comparing with the upper-cased name.
    for (size_t i = 0; i < FVariables.size(); ++i)
        if (SameText(FVariables[i].Name, Name)) return static_cast<int32_t>(i);
    return -1;
}

void TDsVariablesList::ClearValues() {
    for (TDsVariable& variable : FVariables) variable.Value = TDsVariant();
}
