/*
 * Implements an ordered list over a vector, a wrapper that forwards reads and refuses changes, an
 * iterator over either, and a map kept as two parallel lists. A map lookup asks the key list for
 * an index and takes the value at that index from the other list, so its cost grows with the count
 * and both lists must change in step. Keys therefore match by the rule of IndexOf. Wrapper and
 * iterator refer to the collection instead of copying it, so later changes show through them.
 */
#include "dbc/DsCollections.h"

#include <utility>

#include "dbc/DsMessages.h"
#include "rtl/SysUtils.h"
#include "rtl/RtlConsts.h"

namespace {


// A reference to a collection for an iterator: shared when the collection is
// owned by a shared_ptr, otherwise a plain pointer that the caller keeps alive.
std::shared_ptr<const IDsCollection> SelfReference(const TDsAbstractObject& object,
                                                   const IDsCollection* self) {
    if (auto owned = object.As<IDsCollection>()) return owned;
    // The aliasing constructor with an empty owner gives a pointer that owns nothing, so releasing
    // the iterator never deletes the collection.
    return std::shared_ptr<const IDsCollection>(std::shared_ptr<void>(), self);
}

// A snapshot of the items of a collection, so that a collection can be
// combined with itself.
std::vector<IInterfacePtr> ItemsOf(const IDsCollectionPtr& col) {
    std::vector<IInterfacePtr> items;
    // A null collection counts as empty, so ContainsAll, AddAll and RemoveAll return false for it.
    if (!col) return items;
    const int32_t count = col->GetCount();
    items.reserve(count);
    for (int32_t i = 0; i < count; ++i) items.push_back(col->Get(i));
    return items;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsIterator

TDsIterator::TDsIterator(std::shared_ptr<const IDsCollection> Collection)
    : FCollection(std::move(Collection)) {}

bool TDsIterator::HasNext() const {
    // The count is read anew on each call, so items added during the walk are visited too.
    // Deleting an item already passed skips one: in A, B, C, deleting A after Next returned it
    // makes C the next item.
    return FCurrentIndex < FCollection->GetCount();
}

// A stored null comes back as null as well, so only HasNext tells the end for certain.
IInterfacePtr TDsIterator::Next() {
    if (!HasNext()) return nullptr;
    return FCollection->Get(FCurrentIndex++);
}

// ---------------------------------------------------------------------------
// TDsCollection

void TDsCollection::CheckIndex(int32_t Index, int32_t Limit) const {
    // Limit is exclusive: reads pass the count, Insert passes one more.
    if (Index < 0 || Index >= Limit) throw EListError(Format(SListIndexError, Index));
}

// Does nothing until the vector is full. Starting from nothing, the capacities asked for are 4, 8,
// 12, 28, 44, 60, 76 and 95, the last step being a quarter of 76.
void TDsCollection::Grow() {
    const auto capacity = static_cast<int32_t>(FItems.capacity());
    if (static_cast<int32_t>(FItems.size()) < capacity) return;
    int32_t delta = 4;
    if (capacity > 64)
        delta = capacity / 4;
    else if (capacity > 8)
        delta = 16;
    FItems.reserve(capacity + delta);
}

// Items that are IDsClonnable are cloned in turn; others, null included, are taken over as the
// same reference. An item whose Clone raises ends the whole copy and leaves this collection as it
// was.
IInterfacePtr TDsCollection::Clone() const {
    auto result = std::make_shared<TDsCollection>();
    result->FItems.reserve(FItems.size());
    for (const auto& item : FItems) {
        if (auto clonnable = std::dynamic_pointer_cast<IDsClonnable>(item))
            result->FItems.push_back(clonnable->Clone());
        else
            result->FItems.push_back(item);
    }
    return result;
}

std::string TDsCollection::ToString() const {
    std::string result = "[";
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (i > 0) result += ',';
        if (auto object = std::dynamic_pointer_cast<IDsObject>(FItems[i]))
            result += object->ToString();
        else
            result += Format("<%p>", static_cast<const void*>(FItems[i].get()));
    }
    return result + "]";
}

IInterfacePtr TDsCollection::Get(int32_t Index) const {
    CheckIndex(Index, GetCount());
    return FItems[Index];
}

void TDsCollection::Put(int32_t Index, const IInterfacePtr& Item) {
    CheckIndex(Index, GetCount());
    FItems[Index] = Item;
}

// The item searched for decides how to compare: by its own Equals when it is IDsEquatable,
// otherwise by pointer. The first match wins, and null is not found even when the list holds one.
int32_t TDsCollection::IndexOf(const IInterfacePtr& Item) const {
    if (FItems.empty() || !Item) return -1;
    if (auto equatable = std::dynamic_pointer_cast<IDsEquatable>(Item)) {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (equatable->Equals(FItems[i])) return static_cast<int32_t>(i);
    } else {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i] == Item) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t TDsCollection::GetCount() const {
    return static_cast<int32_t>(FItems.size());
}

IDsIteratorPtr TDsCollection::GetIterator() const {
    return std::make_shared<TDsIterator>(SelfReference(*this, this));
}

IInterfacePtr TDsCollection::First() const {
    return Get(0);
}

IInterfacePtr TDsCollection::Last() const {
    // On an empty list the index is -1, which raises EListError.
    return Get(GetCount() - 1);
}

int32_t TDsCollection::Add(const IInterfacePtr& Item) {
    Grow();
    FItems.push_back(Item);
    return GetCount() - 1;
}

void TDsCollection::Insert(int32_t Index, const IInterfacePtr& Item) {
    // An index equal to the count appends: with 3 items, 0 to 3 are accepted.
    CheckIndex(Index, GetCount() + 1);
    Grow();
    FItems.insert(FItems.begin() + Index, Item);
}

// Takes out the first match only, so a duplicate stays. Returns the index the item had, or -1.
int32_t TDsCollection::Remove(const IInterfacePtr& Item) {
    const int32_t index = IndexOf(Item);
    if (index >= 0) Delete(index);
    return index;
}

void TDsCollection::Exchange(int32_t Index1, int32_t Index2) {
    // Both indices are checked before the swap, so a bad one changes nothing.
    CheckIndex(Index1, GetCount());
    CheckIndex(Index2, GetCount());
    std::swap(FItems[Index1], FItems[Index2]);
}

void TDsCollection::Delete(int32_t Index) {
    CheckIndex(Index, GetCount());
    FItems.erase(FItems.begin() + Index);
}

void TDsCollection::Clear() {
    // Swapping with an empty vector gives up the storage too, which clear() would keep.
    std::vector<IInterfacePtr>().swap(FItems);
}

bool TDsCollection::Contains(const IInterfacePtr& Item) const {
    return IndexOf(Item) >= 0;
}

// False, not true, for an empty Col. Repeats are not counted: A, A is contained in a list with a
// single A.
bool TDsCollection::ContainsAll(const IDsCollectionPtr& Col) const {
    const auto items = ItemsOf(Col);
    if (items.empty()) return false;
    for (const auto& item : items)
        if (!Contains(item)) return false;
    return true;
}

bool TDsCollection::AddAll(const IDsCollectionPtr& Col) {
    // The snapshot lets a list be added to itself: A, B becomes A, B, A, B, where a loop up to the
    // live count would not end.
    const auto items = ItemsOf(Col);
    for (const auto& item : items) Add(item);
    return !items.empty();
}

bool TDsCollection::RemoveAll(const IDsCollectionPtr& Col) {
    bool removed = false;
    // Each item of Col removes one occurrence: taking A from A, B, A leaves B, A.
    for (const auto& item : ItemsOf(Col))
        if (Remove(item) >= 0) removed = true;
    return removed;
}

// ---------------------------------------------------------------------------
// TDsUnmodifiableCollection

TDsUnmodifiableCollection::TDsUnmodifiableCollection(IDsCollectionPtr Collection)
    : FCollection(std::move(Collection)) {}

void TDsUnmodifiableCollection::RaiseImmutable() {
    throw EInvalidOperation(SImmutableOpIsNotAllowed);
}

// Makes a second wrapper over the same collection, not a copy of the items.
IInterfacePtr TDsUnmodifiableCollection::Clone() const {
    return std::make_shared<TDsUnmodifiableCollection>(FCollection);
}

std::string TDsUnmodifiableCollection::ToString() const {
    return FCollection->ToString();
}

IInterfacePtr TDsUnmodifiableCollection::Get(int32_t Index) const {
    return FCollection->Get(Index);
}

int32_t TDsUnmodifiableCollection::IndexOf(const IInterfacePtr& Item) const {
    return FCollection->IndexOf(Item);
}

int32_t TDsUnmodifiableCollection::GetCount() const {
    return FCollection->GetCount();
}

IDsIteratorPtr TDsUnmodifiableCollection::GetIterator() const {
    // Iterates over the wrapper, which in turn keeps the wrapped collection alive.
    return std::make_shared<TDsIterator>(SelfReference(*this, this));
}

IInterfacePtr TDsUnmodifiableCollection::First() const {
    return FCollection->First();
}

IInterfacePtr TDsUnmodifiableCollection::Last() const {
    return FCollection->Last();
}

bool TDsUnmodifiableCollection::Contains(const IInterfacePtr& Item) const {
    return FCollection->Contains(Item);
}

bool TDsUnmodifiableCollection::ContainsAll(const IDsCollectionPtr& Col) const {
    return FCollection->ContainsAll(Col);
}

// The changing methods raise before looking at their arguments, so a bad index gives
// EInvalidOperation here, not EListError.
void TDsUnmodifiableCollection::Put(int32_t, const IInterfacePtr&) { RaiseImmutable(); }
int32_t TDsUnmodifiableCollection::Add(const IInterfacePtr&) { RaiseImmutable(); }
void TDsUnmodifiableCollection::Insert(int32_t, const IInterfacePtr&) { RaiseImmutable(); }
int32_t TDsUnmodifiableCollection::Remove(const IInterfacePtr&) { RaiseImmutable(); }
void TDsUnmodifiableCollection::Exchange(int32_t, int32_t) { RaiseImmutable(); }
void TDsUnmodifiableCollection::Delete(int32_t) { RaiseImmutable(); }
void TDsUnmodifiableCollection::Clear() { RaiseImmutable(); }
bool TDsUnmodifiableCollection::AddAll(const IDsCollectionPtr&) { RaiseImmutable(); }
bool TDsUnmodifiableCollection::RemoveAll(const IDsCollectionPtr&) { RaiseImmutable(); }

// ---------------------------------------------------------------------------
// TDsHashMap

TDsHashMap::TDsHashMap()
    : TDsHashMap(std::make_shared<TDsCollection>(), std::make_shared<TDsCollection>()) {}

// The views are built from the members, as the parameters are already moved from; FKeys and
// FValues must stay declared ahead of them.
TDsHashMap::TDsHashMap(IDsCollectionPtr Keys, IDsCollectionPtr Values)
    : FKeys(std::move(Keys)),
      FValues(std::move(Values)),
      FReadOnlyKeys(std::make_shared<TDsUnmodifiableCollection>(FKeys)),
      FReadOnlyValues(std::make_shared<TDsUnmodifiableCollection>(FValues)) {}

// Keys are cloned as well. A clonnable key compared by identity is thus a new object in the copy,
// and the original key no longer finds its value there.
IInterfacePtr TDsHashMap::Clone() const {
    auto keys = std::dynamic_pointer_cast<IDsCollection>(FKeys->Clone());
    auto values = std::dynamic_pointer_cast<IDsCollection>(FValues->Clone());
    return std::shared_ptr<TDsHashMap>(new TDsHashMap(std::move(keys), std::move(values)));
}

IInterfacePtr TDsHashMap::Get(const IInterfacePtr& Key) const {
    const int32_t index = FKeys->IndexOf(Key);
    // Null can also mean a key stored with a null value.
    return index >= 0 ? FValues->Get(index) : nullptr;
}

void TDsHashMap::Put(const IInterfacePtr& Key, const IInterfacePtr& Value) {
    const int32_t index = FKeys->IndexOf(Key);
    if (index >= 0) {
        // A known key keeps its place and its first key object; only the value changes.
        FValues->Put(index, Value);
    } else {
        FKeys->Add(Key);
        FValues->Add(Value);
    }
}

// A live view: later changes to the map show in it.
IDsCollectionPtr TDsHashMap::GetKeys() const {
    return FReadOnlyKeys;
}

IDsCollectionPtr TDsHashMap::GetValues() const {
    return FReadOnlyValues;
}

int32_t TDsHashMap::GetCount() const {
    return FKeys->GetCount();
}

bool TDsHashMap::Remove(const IInterfacePtr& Key) {
    const int32_t index = FKeys->IndexOf(Key);
    if (index < 0) return false;
    // Both lists drop the same index, or every later key would get its neighbour's value.
    FKeys->Delete(index);
    FValues->Delete(index);
    return true;
}

void TDsHashMap::Clear() {
    FKeys->Clear();
    FValues->Clear();
}
