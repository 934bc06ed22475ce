/*
 * Keeps the variables in a vector in the order they were added, beside a hash map from upper-cased
 * name to vector position, so that access by index and by name both avoid a search of the list.
 * Append, Remove and Clear change the two together and then take a fresh names stamp. Setting
 * values alone leaves the stamp as it is, so a caller that compares stamps can tell whether
 * positions it looked up earlier still hold.
 */
#include "components/DsVariables.h"

#include <atomic>
#include <utility>

#include "dbc/DsMessages.h"
#include "rtl/SysUtils.h"
#include "rtl/RtlConsts.h"

namespace {

// A stamp no list has had yet.
uint64_t NewNamesStamp() {
    // One counter serves all lists, atomic so that threads can draw stamps at the same time; the
    // first stamp given is 1.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace

TDsVariablesList::TDsVariablesList() : FNamesStamp(NewNamesStamp()) {}

void TDsVariablesList::Clear() {
    FVariables.clear();
    FPositions.clear();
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
    Append(Name, Value);
}

void TDsVariablesList::Append(std::string_view Name, const TDsVariant& Value) {
    std::string name = UpperCase(Name);
    FVariables.push_back(TDsVariable{name, Value});
    // When the map insertion throws, the variable just pushed is taken off again, so that vector
    // and map keep holding the same names.
    try {
        FPositions.emplace(std::move(name), static_cast<int32_t>(FVariables.size()) - 1);
    } catch (...) {
        FVariables.pop_back();
        throw;
    }
    FNamesStamp = NewNamesStamp();
}

void TDsVariablesList::Add(std::string_view Name, const TDsVariant& Value) {
    if (FindByName(Name) >= 0) throw Exception(Format(SVariableAlreadyExists, Name));
    Append(Name, Value);
}

void TDsVariablesList::Remove(std::string_view Name) {
    const int32_t index = FindByName(Name);
    if (index >= 0) {
        FVariables.erase(FVariables.begin() + index);
        FPositions.erase(UpperCase(Name));
        // Variables behind the removed one moved down by one: with A, B, C at 0, 1, 2, removing B
        // leaves C at 1.
        for (auto& [name, position] : FPositions)
            if (position > index) --position;
        FNamesStamp = NewNamesStamp();
    }
}

int32_t TDsVariablesList::FindByName(std::string_view Name) const {
    // Stored names are upper-cased, so comparing without regard to the case
    // of "a".."z" is comparing with the upper-cased name.
    const auto found = FPositions.find(UpperCase(Name));
    return found != FPositions.end() ? found->second : -1;
}

// Unlike Clear, keeps names, positions and the stamp.
void TDsVariablesList::ClearValues() {
    for (TDsVariable& variable : FVariables) variable.Value = TDsVariant();
}
