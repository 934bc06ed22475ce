// Lists, string lists, streams, persistent objects and components.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/SysUtils.h"
#include "rtl/Types.h"

// ---------------------------------------------------------------------------
// TList: a list of untyped pointers. Index errors raise EListError
// "Índice da lista fora dos limites (%d)".

using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class TList : public TObject {
public:
    ~TList() override;

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    int Remove(void* item);
    void* Extract(void* item);
    int IndexOf(const void* item) const;
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void Clear();
    void Pack();   // drops the null items
    void* First() const;
    void* Last() const;
    void Sort(const TListSortCompare& compare);

    void* Get(int index) const;
    void Put(int index, void* item);
    void* operator[](int index) const { return Get(index); }
    int GetCount() const { return static_cast<int>(FList.size()); }
    void SetCount(int count);
    int GetCapacity() const { return FCapacity; }
    void SetCapacity(int capacity);
    // The raw item array (valid until the list changes).
    void** List() { return FList.data(); }

    [[noreturn]] static void Error(const char* msg, int data);

protected:
    // Called after an item is added, extracted or deleted.
    enum TListNotification { lnAdded, lnExtracted, lnDeleted };
    virtual void Notify(void* item, TListNotification action) {}

private:
    void CheckIndex(int index) const;
    std::vector<void*> FList;
    int FCapacity = 0;
};

// ---------------------------------------------------------------------------
// TPersistent: objects that can copy themselves from another of their kind.

class TPersistent : public TObject {
public:
    // Copies source into this object; the default asks source to AssignTo this,
    // and raises EConvertError "Não é possível atribuir %s a %s" when neither can.
    virtual void Assign(const TPersistent* source);

protected:
    virtual void AssignTo(TPersistent* dest) const;
};

// ---------------------------------------------------------------------------
// Streams

// Text alignment, shared by fields, controls and reports.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

enum TSeekOrigin : uint8_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmShareDenyWrite = 0x0020;

class TStream : public TObject {
public:
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t GetPosition() { return Seek(0, soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
    virtual int64_t GetSize();
    virtual void SetSize(int64_t newSize);

    // Read/Write exactly count bytes or raise EReadError/EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source (count 0: all of source from its start).
    int64_t CopyFrom(TStream* source, int64_t count);
};

// A stream over a file. Opening failures raise EFOpenError/EFCreateError.
//
// Writes to a stream opened for writing are gathered in a buffer and reach
// the file when it fills, before any read, seek (other than asking the
// position), size change or size query, on Flush and on destruction, so the
// file holds the bytes in the order they were written. A failed write of the
// buffer raises EWriteError from the call that flushes it; the destructor
// cannot raise, so a writer that must know the file is complete calls Flush
// before it lets the stream go. A stream opened read-only writes at once (and
// so fails at once).
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t newSize) override;
    const std::string& FileName() const { return FFileName; }
    // Writes the buffered bytes to the file; EWriteError when it cannot.
    void Flush();

    // The most bytes the stream gathers before writing them.
    static constexpr size_t WriteBufferSize = 64 * 1024;

private:
    // Writes count bytes straight to the file; the count written.
    int64_t WriteThrough(const void* buffer, int64_t count);

    std::string FFileName;
    int FHandle = -1;
    bool FBuffered = false;
    std::unique_ptr<char[]> FBuffer;
    size_t FPending = 0;
};

// A growable block of memory.
class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t newSize) override;

    void Clear();
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TStream* stream);
    void SaveToFile(const std::string& fileName);
    void* Memory() { return FData.data(); }
    const void* Memory() const { return FData.data(); }
    std::vector<uint8_t>& Bytes() { return FData; }
    const std::vector<uint8_t>& Bytes() const { return FData; }

protected:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// A stream over a string's bytes.
class TStringStream : public TStream {
public:
    explicit TStringStream(std::string data = {}) : FData(std::move(data)) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t newSize) override;
    std::string ReadString(int64_t count);
    void WriteString(std::string_view s);
    const std::string& DataString() const { return FData; }

private:
    std::string FData;
    int64_t FPosition = 0;
};

// ---------------------------------------------------------------------------
// TStrings / TStringList

enum class TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent {
public:
    // Element access
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s);
    virtual TObject* GetObject(int index) const { return nullptr; }
    virtual void PutObject(int index, TObject* obj) {}
    virtual int GetCount() const = 0;
    std::string operator[](int index) const { return Get(index); }
    std::string Strings(int index) const { return Get(index); }

    // Changing
    virtual int Add(const std::string& s);
    virtual int AddObject(const std::string& s, TObject* obj);
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void InsertObject(int index, const std::string& s, TObject* obj);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);
    void Append(const std::string& s) { Add(s); }
    void AddStrings(const TStrings* strings);
    void Assign(const TPersistent* source) override;

    // Searching: IndexOf compares without regard to case (ASCII and Latin letters).
    virtual int IndexOf(std::string_view s) const;
    virtual int IndexOfName(std::string_view name) const;
    int IndexOfObject(const TObject* obj) const;

    // name=value lines: names compare without regard to case, the first line
    // with the name wins and the value is everything after the first "=".
    std::string GetName(int index) const;
    std::string GetValue(std::string_view name) const;
    void SetValue(std::string_view name, const std::string& value);
    std::string GetValueFromIndex(int index) const;
    char NameValueSeparator = '=';

    // Whole text: lines joined by "\r\n" on writing ("\n" accepted on reading).
    virtual std::string GetText() const;
    virtual void SetText(std::string_view text);
    std::string GetCommaText() const;
    void SetCommaText(std::string_view text);
    std::string GetDelimitedText() const;
    void SetDelimitedText(std::string_view text);
    char Delimiter = ',';
    char QuoteChar = '"';
    std::string LineBreak = "\r\n";

    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    void LoadFromStream(TStream* stream);
    void SaveToStream(TStream* stream) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    bool Equals(const TStrings* other) const;
    std::vector<std::string> ToVector() const;

protected:
    // Runs when an update bracket opens (updating = true) and when it closes.
    virtual void SetUpdateState(bool updating) {}

private:
    int FUpdateCount = 0;
};

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
public:
    TStringList() = default;
    ~TStringList() override;
    explicit TStringList(std::initializer_list<std::string> lines);

    // Another plain list's lines and objects are copied whole, as adding
    // them one by one would leave them.
    void Assign(const TPersistent* source) override;
    std::string Get(int index) const override;
    // The line itself, not a copy (valid until the list changes).
    const std::string& Line(int index) const;
    void Put(int index, const std::string& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* obj) override;
    int GetCount() const override { return static_cast<int>(FItems.size()); }

    int Add(const std::string& s) override;
    int AddObject(const std::string& s, TObject* obj) override;
    void Insert(int index, const std::string& s) override;
    void InsertObject(int index, const std::string& s, TObject* obj) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    int IndexOf(std::string_view s) const override;
    // As the base's, over the lines themselves (no copies).
    int IndexOfName(std::string_view name) const override;
    std::string GetText() const override;
    // The text GetText gives, written over Text (in the room it has).
    void WriteText(std::string& Text) const;
    // Binary search of a sorted list; index is where s is or would go.
    virtual bool Find(std::string_view s, int& index) const;
    virtual void Sort();
    virtual void CustomSort(const TStringListSortCompare& compare);

    bool GetSorted() const { return FSorted; }
    void SetSorted(bool value);
    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    TDuplicates Duplicates = TDuplicates::dupIgnore;
    // The list frees the objects it holds when they are deleted or the list is.
    bool OwnsObjects = false;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    // Run after each change outside update brackets; fires OnChange.
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool updating) override;
    int CompareStrings(std::string_view a, std::string_view b) const;

private:
    struct Item {
        std::string Text;
        TObject* Object = nullptr;
    };
    void InsertItem(int index, const std::string& s, TObject* obj);
    void CheckIndex(int index) const;
    void QuickSort(int l, int r, const TStringListSortCompare& compare);
    std::vector<Item> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
};

// ---------------------------------------------------------------------------
// Components

enum class TComponentStateFlag : uint8_t {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
    csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag>;
enum TOperation : uint8_t { opInsert, opRemove };

// A component: a name, an owner that frees it, and removal notification to
// every component that asked for it (FreeNotification) and to its owner's
// other components.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    const std::string& GetName() const { return FName; }
    virtual void SetName(const std::string& name);
    TComponent* GetOwner() const { return FOwner; }
    int GetComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* GetComponent(int index) const;
    TComponent* FindComponent(std::string_view name) const;
    int GetComponentIndex() const;
    const TComponentState& ComponentState() const { return FComponentState; }
    bool IsLoading() const { return FComponentState.Contains(TComponentStateFlag::csLoading); }
    bool IsDesigning() const { return FComponentState.Contains(TComponentStateFlag::csDesigning); }
    bool IsDestroying() const { return FComponentState.Contains(TComponentStateFlag::csDestroying); }

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DestroyComponents();
    // Sets csDestroying on this component and those it owns.
    void Destroying();

    // Asks to be told (Notification(this, opRemove)) before component goes away.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Property loading: BeginLoading sets csLoading; EndLoading clears it and
    // runs Loaded, the after-load hook.
    void BeginLoading();
    void EndLoading();
    void SetDesigning(bool value, bool setChildren = true);

    intptr_t Tag = 0;

protected:
    virtual void Loaded();
    virtual void Notification(TComponent* component, TOperation operation);
    // What Notification does, except that the owned components for which
    // skip answers true are not told.
    void NotifyOwned(TComponent* component, TOperation operation,
                     bool (*skip)(const TComponent* self, const TComponent* owned));
    void SetComponentStateFlag(TComponentStateFlag flag, bool on);
    // Marks the component as going and tells everyone linked by
    // FreeNotification, each unlinking itself. The destructor does it; a
    // class whose members those told reach back into (to unregister from
    // them) does it first in its own destructor, while the members live.
    void SendFreeNotifications();

private:
    void RemoveNotification(TComponent* component);
    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
};

// ---------------------------------------------------------------------------
// Collections of persistent items (columns, panels, ...)

class TCollection;

class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;
    TCollection* GetCollection() const { return FCollection; }
    void SetCollection(TCollection* value);
    int GetIndex() const;
    void SetIndex(int value);
    int GetID() const { return FID; }
    virtual std::string GetDisplayName() const;

protected:
    // Tells the collection that this item changed (all = the whole collection).
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

class TCollection : public TPersistent {
public:
    using ItemFactory = std::function<TCollectionItem*(TCollection*)>;
    explicit TCollection(ItemFactory factory);
    ~TCollection() override;

    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    TCollectionItem* GetItem(int index) const;
    TCollectionItem* FindItemID(int id) const;
    int GetCount() const { return static_cast<int>(FItems.size()); }
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    void Assign(const TPersistent* source) override;

protected:
    // item = null: the whole collection changed.
    virtual void Update(TCollectionItem* item) {}
    virtual void Notify(TCollectionItem* item, bool added) {}
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item, int index = -1);
    void RemoveItem(TCollectionItem* item);
    ItemFactory FFactory;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
};
