// Dataset routines keyed on a primary-key field (by default "ID"):
// remembering the current record by its key, locating a key, opening a
// dataset with a retry prompt and reopening it on the same record; and a
// stack of screen cursors.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/DB.h"
#include "gui/Controls.h"

inline constexpr const char* DefaultKeyField = "ID";
inline constexpr const char* SOpenRetry = "Cannot open table or query\n'%s'\nRetry?";

struct TPKBookMarkData {
    std::string KeyField;
    Variant KeyValue;
};
using PPKBookMarkData = std::unique_ptr<TPKBookMarkData>;

// The current record's key; nothing when the dataset has no such field.
PPKBookMarkData GetKeyBookmark(TDataSet* dataSet, const std::string& keyField);
bool GotoKeyBookmark(TDataSet* dataSet, const TPKBookMarkData* bookmark);
void FreeKeyBookmark(PPKBookMarkData& bookmark);
// Never raises: a failure answers false.
bool LocateKey(TDataSet* dataSet, const std::string& keyField, const Variant& keyValue);
// Opens the dataset; a failure asks whether to retry (No aborts silently).
void OpenWithRetry(TDataSet* dataSet);
// Closes and reopens the dataset, then goes to keyValue, or back to the
// record that was current when keyValue is empty or no longer exists.
void RefreshDataSet(TDataSet* dataSet, const std::string& keyField, const Variant& keyValue);

// The routines LocateKey and RefreshDataSet call.
extern std::function<bool(TDataSet*, const std::string&, const Variant&)> LocateRoutine;
extern std::function<void(TDataSet*)> ReopenRoutine;

// Only on the main thread; elsewhere they change nothing.
void PushScreenCursor(TCursor cursor);
void PopScreenCursor();

// ---------------------------------------------------------------------------
// Class references and lists keyed by class

// A class reference: the class's name, its parent class's reference (none
// for the root) and whether an object is of the class or a descendant.
struct TClassRef {
    std::string Name;
    const TClassRef* Parent = nullptr;
    std::function<bool(const TObject*)> IsInstance;
    // True when this class is other or descends from it.
    bool InheritsFrom(const TClassRef* other) const;
};

// The parent of a class for ClassRefOf; specialised for the classes whose
// references are asked for.
template <typename T>
struct TClassParent {
    using Type = void;
};
template <>
struct TClassParent<TPersistent> {
    using Type = TObject;
};
template <>
struct TClassParent<TComponent> {
    using Type = TPersistent;
};
template <>
struct TClassParent<TDataSet> {
    using Type = TComponent;
};

// The one reference of class T.
template <typename T>
const TClassRef* ClassRefOf() {
    using Parent = typename TClassParent<T>::Type;
    static const TClassRef ref{typeid(T).name(), [] {
                                   if constexpr (std::is_void_v<Parent>) return static_cast<const TClassRef*>(nullptr);
                                   else return ClassRefOf<Parent>();
                               }(),
                               [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; }};
    return &ref;
}

class TClassItem : public TObject {
public:
    const TClassRef* ClassRef = nullptr;
    void* Data = nullptr;
    std::string Name;
};

// Items keyed by class, kept in an order where a class comes after its
// ancestors when added in ordered mode. The list itself exists only while
// it holds items.
class TClassList : public TObject {
public:
    ~TClassList() override;
    int Count() const { return FItems ? static_cast<int>(FItems->size()) : 0; }
    // Raises EListError "Lista de índices fora de faixa (%d)" while the list
    // holds nothing.
    TClassItem* Items(int index) const;
    // With inherited, the last item whose class is classRef or one of its
    // ancestors (an item without a class matches any); otherwise the first
    // item of exactly that class; -1 when none.
    int IndexOf(const TClassRef* classRef, bool inherited) const;
    // The last item, searching from the end, whose class matches object
    // (the index lookup of an object's own class), or -1.
    int IndexOfObject(const TObject* object) const;
    // A new item: in ordered mode right after the last item whose class is
    // an ancestor of classRef or classRef itself (at 0 when none), else at
    // the end.
    virtual TClassItem* Add(const TClassRef* classRef, void* data, bool ordered, const std::string& name);
    // Takes item index out (the list goes when it empties) and hands it over.
    virtual TClassItem* Delete(int index);
    // The exact class's index when it is held, else the new item's.
    int Register(const TClassRef* classRef, void* data, bool ordered, const std::string& name);

private:
    std::unique_ptr<std::vector<TClassItem*>> FItems;
};

// The routine that reopens a dataset of a class keeping its current record.
using TRefreshRoutine = void (*)(TDataSet* dataSet, const std::string& keyField, const Variant& keyValue);
// Registers routine for dataSetClass (ordered, so descendants come after
// their ancestors). At start-up RefreshDataSet is registered for TDataSet.
void RegisterRefresher(const TClassRef* dataSetClass, TRefreshRoutine routine);
// The registry of refresh routines (none until the first registration).
TClassList* Refreshers();
// The routine registered for the dataset's class or its nearest ancestor.
TRefreshRoutine FindRefresher(const TDataSet* dataSet);
// Start-up work of the unit: RefreshDataSet registered for TDataSet.
void VgDBUtlStartup();
