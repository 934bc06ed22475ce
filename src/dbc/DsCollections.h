// Collections of interface references: the list, its read-only view, the
// key/value map and the iterator over a collection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsClasses.h"

// Walks a collection by position; the count is read anew on every step.
class TDsIterator : public TDsAbstractObject, public virtual IDsIterator {
public:
    explicit TDsIterator(std::shared_ptr<const IDsCollection> Collection);

    bool HasNext() const override;
    IInterfacePtr Next() override;

private:
    std::shared_ptr<const IDsCollection> FCollection;
    int32_t FCurrentIndex = 0;
};

// An array of interface references. The collection holds one reference on
// every item it stores. An item that exposes IDsEquatable is searched for by
// its Equals; any other item by the identity of the reference.
class TDsCollection : public TDsAbstractObject, public virtual IDsCollection {
public:
    TDsCollection() = default;

    // A new collection in the same order; items that expose IDsClonnable are
    // replaced by their clones, the others are shared.
    IInterfacePtr Clone() const override;
    // "[item,item,...]"; an item that is not an IDsObject shows as "<address>".
    std::string ToString() const override;

    IInterfacePtr Get(int32_t Index) const override;
    void Put(int32_t Index, const IInterfacePtr& Item) override;
    int32_t IndexOf(const IInterfacePtr& Item) const override;
    int32_t GetCount() const override;
    IDsIteratorPtr GetIterator() const override;
    IInterfacePtr First() const override;
    IInterfacePtr Last() const override;
    int32_t Add(const IInterfacePtr& Item) override;
    void Insert(int32_t Index, const IInterfacePtr& Item) override;
    int32_t Remove(const IInterfacePtr& Item) override;
    void Exchange(int32_t Index1, int32_t Index2) override;
    void Delete(int32_t Index) override;
    void Clear() override;
    bool Contains(const IInterfacePtr& Item) const override;
    bool ContainsAll(const IDsCollectionPtr& Col) const override;
    bool AddAll(const IDsCollectionPtr& Col) override;
    bool RemoveAll(const IDsCollectionPtr& Col) override;

    int32_t GetCapacity() const { return static_cast<int32_t>(FItems.capacity()); }

private:
    void CheckIndex(int32_t Index, int32_t Limit) const;
    void Grow();

    std::vector<IInterfacePtr> FItems;
};

// A read-only view of another collection: reads go to the wrapped collection,
// writes raise EInvalidOperation and change nothing.
class TDsUnmodifiableCollection : public TDsAbstractObject, public virtual IDsCollection {
public:
    explicit TDsUnmodifiableCollection(IDsCollectionPtr Collection);

    // A new view over the same wrapped collection.
    IInterfacePtr Clone() const override;
    std::string ToString() const override;

    IInterfacePtr Get(int32_t Index) const override;
    void Put(int32_t Index, const IInterfacePtr& Item) override;
    int32_t IndexOf(const IInterfacePtr& Item) const override;
    int32_t GetCount() const override;
    IDsIteratorPtr GetIterator() const override;
    IInterfacePtr First() const override;
    IInterfacePtr Last() const override;
    int32_t Add(const IInterfacePtr& Item) override;
    void Insert(int32_t Index, const IInterfacePtr& Item) override;
    int32_t Remove(const IInterfacePtr& Item) override;
    void Exchange(int32_t Index1, int32_t Index2) override;
    void Delete(int32_t Index) override;
    void Clear() override;
    bool Contains(const IInterfacePtr& Item) const override;
    bool ContainsAll(const IDsCollectionPtr& Col) const override;
    bool AddAll(const IDsCollectionPtr& Col) override;
    bool RemoveAll(const IDsCollectionPtr& Col) override;

private:
    [[noreturn]] static void RaiseImmutable();

    IDsCollectionPtr FCollection;
};

// Keys and values in two parallel collections; every lookup is a linear
// search with the key collection's IndexOf.
class TDsHashMap : public TDsAbstractObject, public virtual IDsHashMap {
public:
    TDsHashMap();

    // A new map over clones of the key and value collections.
    IInterfacePtr Clone() const override;

    IInterfacePtr Get(const IInterfacePtr& Key) const override;
    void Put(const IInterfacePtr& Key, const IInterfacePtr& Value) override;
    IDsCollectionPtr GetKeys() const override;
    IDsCollectionPtr GetValues() const override;
    int32_t GetCount() const override;
    bool Remove(const IInterfacePtr& Key) override;
    void Clear() override;

private:
    TDsHashMap(IDsCollectionPtr Keys, IDsCollectionPtr Values);

    IDsCollectionPtr FKeys;
    IDsCollectionPtr FValues;
    IDsCollectionPtr FReadOnlyKeys;
    IDsCollectionPtr FReadOnlyValues;
};
