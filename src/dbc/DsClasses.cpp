/*
 * Gives database layer objects their default behaviour, in which equality, hash code and text all
 * rest on one address.
 */
#include "dbc/DsClasses.h"

#include <cstdint>

#include "dbc/DsMessages.h"
#include "rtl/SysUtils.h"

namespace {

// Casting to void pointer yields the start of the complete object, whichever base the pointer came
// through.
const void* Identity(const TDsAbstractObject* object) {
    return dynamic_cast<const void*>(object);
}

}  // namespace

bool TDsAbstractObject::Equals(const IInterfacePtr& Value) const {
    return Value != nullptr && InterfaceIdentity(Value) == Identity(this);
}

int32_t TDsAbstractObject::GetHashCode() const {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(Identity(this)));
}

IInterfacePtr TDsAbstractObject::Clone() const {
    throw Exception(SClonningIsNotSupported);
}

std::string TDsAbstractObject::ToString() const {
    return Format("%s <%p>", ClassName(), Identity(this));
}
