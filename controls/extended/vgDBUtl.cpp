/*
 * Reopens datasets without losing the current record, and picks the refresh routine for a dataset
 * by its class. RefreshDataSet remembers the key, closes, opens through ReopenRoutine and searches
 * through LocateRoutine, two replaceable functions; the wait scopes around these steps nest on one
 * shared cursor stack. The registry is a class list that VgDBUtlStartup gives its first entry.
 * Ordered insertion puts descendants behind their ancestors there, so a search from the end meets
 * the nearest class first.
 */
#include "controls/extended/vgDBUtl.h"

#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "gui/Dialogs.h"
#include "gui/Forms.h"

namespace {

constexpr TCursor crSQLWait = -17;

std::vector<TCursor>& CursorStack() {
    static std::vector<TCursor> stack;
    return stack;
}

bool OnMainThread() {
    // Without an application object every thread counts as the main one.
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

const std::string& KeyFieldOr(const std::string& keyField) {
    static const std::string defaultKey = DefaultKeyField;
    return keyField.empty() ? defaultKey : keyField;
}

// Pushes the SQL-wait cursor and disables the dataset's controls for a scope.
class TWaitScope {
public:
    explicit TWaitScope(TDataSet* dataSet, bool disable) : FDataSet(disable ? dataSet : nullptr) {
        PushScreenCursor(crSQLWait);
        if (FDataSet) FDataSet->DisableControls();
    }
    ~TWaitScope() {
        // Undone in the reverse order of the constructor; as a destructor this also runs when the
        // guarded call raises.
        if (FDataSet) FDataSet->EnableControls();
        PopScreenCursor();
    }

private:
    TDataSet* FDataSet;
};

}  // namespace

std::function<bool(TDataSet*, const std::string&, const Variant&)> LocateRoutine =
    [](TDataSet* dataSet, const std::string& keyField, const Variant& keyValue) {
        return dataSet->Locate(keyField, keyValue, {});
    };
std::function<void(TDataSet*)> ReopenRoutine = OpenWithRetry;

void PushScreenCursor(TCursor cursor) {
    if (!OnMainThread()) return;
    CursorStack().push_back(Screen->GetCursor());
    Screen->SetCursor(cursor);
}

void PopScreenCursor() {
    if (!OnMainThread()) return;
    auto& stack = CursorStack();
    // A pop without a matching push falls back to the default cursor.
    if (stack.empty()) {
        Screen->SetCursor(crDefault);
        return;
    }
    Screen->SetCursor(stack.back());
    stack.pop_back();
}

PPKBookMarkData GetKeyBookmark(TDataSet* dataSet, const std::string& keyField) {
    try {
        auto bookmark = std::make_unique<TPKBookMarkData>();
        bookmark->KeyField = KeyFieldOr(keyField);
        bookmark->KeyValue = dataSet->FieldByName(bookmark->KeyField)->GetAsVariant();
        return bookmark;
    } catch (const Exception&) {
        return nullptr;
    }
}

bool GotoKeyBookmark(TDataSet* dataSet, const TPKBookMarkData* bookmark) {
    return bookmark && LocateKey(dataSet, bookmark->KeyField, bookmark->KeyValue);
}

void FreeKeyBookmark(PPKBookMarkData& bookmark) { bookmark.reset(); }

bool LocateKey(TDataSet* dataSet, const std::string& keyField, const Variant& keyValue) {
    TWaitScope wait(dataSet, true);
    try {
        return LocateRoutine(dataSet, KeyFieldOr(keyField), keyValue);
    } catch (const Exception&) {
        return false;
    }
}

void OpenWithRetry(TDataSet* dataSet) {
    TWaitScope wait(dataSet, false);
    for (;;) {
        try {
            dataSet->Open();
            return;
        } catch (const EAbort&) {
            // EAbort is caught ahead of Exception, its base class, so a silent abort is passed on
            // without a prompt.
            throw;
        } catch (const Exception& e) {
            // Off the main thread nobody can answer: the error goes to the caller.
            if (!OnMainThread()) throw;
            if (MessageDlg(Format(SOpenRetry, e.Message()), TMsgDlgType::mtWarning,
                           TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
                throw EAbort("");
        }
    }
}

void RefreshDataSet(TDataSet* dataSet, const std::string& keyField, const Variant& keyValue) {
    TWaitScope wait(dataSet, true);
    // Taken before Close, while the current record can still be read.
    PPKBookMarkData bookmark = GetKeyBookmark(dataSet, keyField);
    dataSet->Close();
    ReopenRoutine(dataSet);
    // A key whose text is empty counts as no key, and the old record is sought instead.
    const bool noKey = keyValue.IsNull() || keyValue.IsEmpty() || keyValue.ToString().empty();
    if (noKey || !LocateKey(dataSet, keyField, keyValue))
        GotoKeyBookmark(dataSet, bookmark.get());
}

// ---------------------------------------------------------------------------
// Class lists

bool TClassRef::InheritsFrom(const TClassRef* other) const {
    // The walk starts at this class itself, so a class inherits from itself; a null other gives
    // false.
    for (const TClassRef* c = this; c; c = c->Parent)
        if (c == other) return true;
    return false;
}

TClassList::~TClassList() {
    if (FItems)
        for (TClassItem* item : *FItems) delete item;
}

TClassItem* TClassList::Items(int index) const {
    if (!FItems || index < 0 || index >= Count()) throw EListError(Format("Lista de índices fora de faixa (%d)", index));
    return (*FItems)[static_cast<size_t>(index)];
}

int TClassList::IndexOf(const TClassRef* classRef, bool inherited) const {
    if (inherited) {
        // From the end, so that in an ordered list a descendant wins over its ancestor. With
        // TDataSet at 0 and one child class at 1, that child finds 1 and another child of TDataSet
        // finds 0.
        for (int i = Count() - 1; i >= 0; --i) {
            const TClassRef* held = (*FItems)[static_cast<size_t>(i)]->ClassRef;
            if (!held || (classRef && classRef->InheritsFrom(held))) return i;
        }
        return -1;
    }
    // An exact search also accepts a null classRef, which finds the first item without a class.
    for (int i = 0; i < Count(); ++i)
        if ((*FItems)[static_cast<size_t>(i)]->ClassRef == classRef) return i;
    return -1;
}

int TClassList::IndexOfObject(const TObject* object) const {
    for (int i = Count() - 1; i >= 0; --i) {
        const TClassRef* held = (*FItems)[static_cast<size_t>(i)]->ClassRef;
        if (!held || (object && held->IsInstance(object))) return i;
    }
    return -1;
}

TClassItem* TClassList::Add(const TClassRef* classRef, void* data, bool ordered, const std::string& name) {
    auto item = std::make_unique<TClassItem>();
    item->ClassRef = classRef;
    item->Data = data;
    item->Name = name;
    if (!FItems) FItems = std::make_unique<std::vector<TClassItem*>>();
    size_t at = FItems->size();
    if (ordered) {
        at = 0;
        // Looks for the last ancestor and inserts right behind it: with three items and the only
        // ancestor at 0, at becomes 1 and the old items 1 and 2 move up. With no ancestor held the
        // item goes to the front, ahead of any descendants already there.
        for (size_t i = FItems->size(); i-- > 0;) {
            const TClassRef* held = (*FItems)[i]->ClassRef;
            if (held && classRef && classRef->InheritsFrom(held)) {
                at = i + 1;
                break;
            }
        }
    }
    FItems->insert(FItems->begin() + static_cast<std::ptrdiff_t>(at), item.get());
    return item.release();
}

TClassItem* TClassList::Delete(int index) {
    // Items checks the index and raises before anything is erased. The item is not deleted: the
    // caller owns it from here on.
    TClassItem* item = Items(index);
    FItems->erase(FItems->begin() + index);
    if (FItems->empty()) FItems.reset();
    return item;
}

int TClassList::Register(const TClassRef* classRef, void* data, bool ordered, const std::string& name) {
    // A class already held keeps its first data and name; a second registration changes nothing.
    const int index = IndexOf(classRef, false);
    if (index >= 0) return index;
    Add(classRef, data, ordered, name);
    // Ordered insertion may have put the item anywhere, so its index is looked up.
    return IndexOf(classRef, false);
}

namespace {

std::unique_ptr<TClassList>& RefresherList() {
    static std::unique_ptr<TClassList> list;
    return list;
}

}  // namespace

TClassList* Refreshers() { return RefresherList().get(); }

void RegisterRefresher(const TClassRef* dataSetClass, TRefreshRoutine routine) {
    if (!RefresherList()) RefresherList() = std::make_unique<TClassList>();
    RefresherList()->Register(dataSetClass, reinterpret_cast<void*>(routine), true, {});
}

TRefreshRoutine FindRefresher(const TDataSet* dataSet) {
    const TClassList* list = Refreshers();
    if (!list) return nullptr;
    const int index = list->IndexOfObject(dataSet);
    // The cast reverses the one in RegisterRefresher; both must name the same routine type.
    return index < 0 ? nullptr : reinterpret_cast<TRefreshRoutine>(list->Items(index)->Data);
}

void VgDBUtlStartup() { RegisterRefresher(ClassRefOf<TDataSet>(), RefreshDataSet); }
