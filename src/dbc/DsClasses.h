// The reference-counted object base of the database layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>

#include "rtl/Interfaces.h"

class IDsObject;
using IDsObjectPtr = std::shared_ptr<IDsObject>;

// Every object of the database layer: equality, hash code, cloning, a text.
class IDsObject : public virtual IInterface {
public:
    virtual bool Equals(const IInterfacePtr& value) const = 0;
    virtual int32_t GetHashCode() const = 0;
    virtual IInterfacePtr Clone() const = 0;
    virtual std::string ToString() const = 0;
    // True when the object implements the interface identified by id
    // (typeid of the interface class).
    virtual bool InstanceOf(const std::type_info& interfaceId) const = 0;
};

// Marker: an object that can be deep-copied by Clone.
class IDsClonnable : public virtual IDsObject {};

// Marker: an object compared by its Equals when searched for in a collection.
class IDsEquatable : public virtual IDsObject {};

class TDsAbstractObject : public TInterfacedObject, public virtual IDsObject {
public:
    // Same identity (most derived object) as value; never equal to null.
    bool Equals(const IInterfacePtr& value) const override;
    // The object's address, cut to 32 bits.
    int32_t GetHashCode() const override;
    // Raises Exception "Clonning is not supported by this class".
    IInterfacePtr Clone() const override;
    // "<class name> <address>".
    std::string ToString() const override;
    bool InstanceOf(const std::type_info& interfaceId) const override;
};
