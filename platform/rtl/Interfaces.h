// Reference-counted interfaces. An interface is an abstract class held by
// std::shared_ptr; asking whether an object supports another interface is a
// dynamic_pointer_cast (Supports).
#pragma once

#include <memory>
#include <type_traits>

#include "rtl/SysUtils.h"

// The root of every interface.
class IInterface {
public:
    virtual ~IInterface() = default;
};
using IInterfacePtr = std::shared_ptr<IInterface>;

// The object's identity: the address of its most derived part, the same
// through every interface it exposes (null for a null reference).
template <typename T>
const void* InterfaceIdentity(const std::shared_ptr<T>& p) {
    return p ? dynamic_cast<const void*>(p.get()) : nullptr;
}

// Supports(obj, result): true and result set when obj exposes I.
template <typename I, typename T>
bool Supports(const std::shared_ptr<T>& obj, std::shared_ptr<I>& result) {
    result = std::dynamic_pointer_cast<I>(obj);
    return result != nullptr;
}
template <typename I, typename T>
bool Supports(const std::shared_ptr<T>& obj) {
    return std::dynamic_pointer_cast<I>(obj) != nullptr;
}

// Base of classes that implement interfaces: it can hand out shared
// references to itself once a shared_ptr owns it.
class TInterfacedObject : public TObject,
                          public virtual IInterface,
                          public std::enable_shared_from_this<TInterfacedObject> {
public:
    // A shared reference to this object as interface I (null when it does not
    // expose I or is not owned by a shared_ptr yet).
    template <typename I>
    std::shared_ptr<I> As() {
        auto self = weak_from_this().lock();
        return std::dynamic_pointer_cast<I>(self);
    }
    template <typename I>
    std::shared_ptr<const I> As() const {
        auto self = weak_from_this().lock();
        return std::dynamic_pointer_cast<const I>(self);
    }
    // As<I>() for an object whose class is known to derive from I (self is
    // this object, as its own class): the compiler converts the pointer,
    // where As searches the class tree at run time.
    template <typename I, typename Self>
    std::shared_ptr<I> SelfAs(Self* self) {
        static_assert(std::is_base_of_v<I, Self>, "Self does not derive from I");
        auto owner = weak_from_this().lock();
        if (!owner) return nullptr;
        return std::shared_ptr<I>(std::move(owner), static_cast<I*>(self));
    }
};
