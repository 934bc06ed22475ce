// The reference-counted object base of the database layer and the interfaces
// of its collections.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "rtl/Interfaces.h"

class IDsObject;
class IDsIterator;
class IDsCollection;
class IDsHashMap;
using IDsObjectPtr = std::shared_ptr<IDsObject>;
using IDsIteratorPtr = std::shared_ptr<IDsIterator>;
using IDsCollectionPtr = std::shared_ptr<IDsCollection>;
using IDsHashMapPtr = std::shared_ptr<IDsHashMap>;

// Every object of the database layer: equality, hash code, cloning, a text.
class IDsObject : public virtual IInterface {
public:
    virtual bool Equals(const IInterfacePtr& Value) const = 0;
    virtual int32_t GetHashCode() const = 0;
    virtual IInterfacePtr Clone() const = 0;
    virtual std::string ToString() const = 0;

    // True when the object implements interface I.
    template <typename I>
    bool InstanceOf() const {
        if constexpr (std::is_base_of_v<I, IDsObject>)
            return true;
        else
            return dynamic_cast<const I*>(this) != nullptr;
    }
};

// Marker: an object that can be deep-copied by Clone.
class IDsClonnable : public virtual IDsObject {};

// Marker: an object compared by its Equals when searched for in a collection.
class IDsEquatable : public virtual IDsObject {};

// Walks a collection from its first item.
class IDsIterator : public virtual IDsObject {
public:
    virtual bool HasNext() const = 0;
    // The next item; null past the end.
    virtual IInterfacePtr Next() = 0;
};

// An ordered list of interface references. Indices run from 0 to count - 1;
// an index outside them raises EListError.
class IDsCollection : public virtual IDsClonnable {
public:
    virtual IInterfacePtr Get(int32_t Index) const = 0;
    virtual void Put(int32_t Index, const IInterfacePtr& Item) = 0;
    virtual int32_t IndexOf(const IInterfacePtr& Item) const = 0;
    virtual int32_t GetCount() const = 0;
    virtual IDsIteratorPtr GetIterator() const = 0;
    virtual IInterfacePtr First() const = 0;
    virtual IInterfacePtr Last() const = 0;
    virtual int32_t Add(const IInterfacePtr& Item) = 0;
    virtual void Insert(int32_t Index, const IInterfacePtr& Item) = 0;
    virtual int32_t Remove(const IInterfacePtr& Item) = 0;
    virtual void Exchange(int32_t Index1, int32_t Index2) = 0;
    virtual void Delete(int32_t Index) = 0;
    virtual void Clear() = 0;
    virtual bool Contains(const IInterfacePtr& Item) const = 0;
    virtual bool ContainsAll(const IDsCollectionPtr& Col) const = 0;
    virtual bool AddAll(const IDsCollectionPtr& Col) = 0;
    virtual bool RemoveAll(const IDsCollectionPtr& Col) = 0;
};

// A key/value map of interface references.
class IDsHashMap : public virtual IDsClonnable {
public:
    // The value of the key; null when the key is absent.
    virtual IInterfacePtr Get(const IInterfacePtr& Key) const = 0;
    virtual void Put(const IInterfacePtr& Key, const IInterfacePtr& Value) = 0;
    // Read-only views of the keys and of the values, in parallel order.
    virtual IDsCollectionPtr GetKeys() const = 0;
    virtual IDsCollectionPtr GetValues() const = 0;
    virtual int32_t GetCount() const = 0;
    virtual bool Remove(const IInterfacePtr& Key) = 0;
    virtual void Clear() = 0;
};

// Base of the database layer's objects. Objects are owned by std::shared_ptr
// (std::make_shared) so that they can hand out references to themselves.
class TDsAbstractObject : public TInterfacedObject, public virtual IDsObject {
public:
    // Same object (identity through any of its interfaces) as Value; never
    // equal to null.
    bool Equals(const IInterfacePtr& Value) const override;
    // The object's address, cut to 32 bits.
    int32_t GetHashCode() const override;
    // Raises Exception "Clonning is not supported by this class".
    IInterfacePtr Clone() const override;
    // "<class name> <address>".
    std::string ToString() const override;
};
