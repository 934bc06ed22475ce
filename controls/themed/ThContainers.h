// Items and containers of the themed controls: a container owns a list of
// items (components) and writes and reads them as one stream, with or
// without a table of their positions; wave lists and string lists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/themed/ThCustomComponent.h"
#include "controls/themed/ThWave.h"
#include "rtl/Filer.h"

// Makes the class known to the form-file reader the first time one is
// created.
template <typename T>
void RegisterFilerClassOnce(const char* name) {
    static const bool done = [name] {
        RegisterComponentClass(name, [](TComponent* owner) { return new T(owner); });
        return true;
    }();
    (void)done;
}

// Item record flags.
constexpr uint8_t ifCompressed = 0x01;
constexpr uint8_t ifDescription = 0x02;
constexpr uint8_t ifIdent = 0x04;
constexpr uint8_t ifContent = 0x08;

// The base of the controller components: its change reaches registered
// change links too.
class TThBaseController : public TThCustomComponent {
public:
    explicit TThBaseController(TComponent* owner) : TThCustomComponent(owner) {}
    ~TThBaseController() override;
    void Change() override;
    void RegisterLink(const void* key, TNotifyEvent onChange);
    void DetachLink(const void* key);

private:
    std::vector<std::pair<const void*, TNotifyEvent>> FLinks;
};

class TThListItem : public TThCustomComponent, public IFilerProperties {
public:
    explicit TThListItem(TComponent* owner) : TThCustomComponent(owner) {}

    std::string Description;
    uint16_t Ident = 0;
    bool Compressed = false;

    virtual bool IsEmpty() { return false; }
    virtual void ReadFromStream(TStream*) {}
    virtual void WriteToStream(TStream*) {}
    virtual uint8_t HeaderFlags();
    virtual void Clear() {}
    // Copies Compressed, Description and Ident.
    void CopyHeader(const TThListItem* source);
    // Reads the flags and the parts they announce; answers the flags.
    uint8_t ReadHeader(TStream* stream);
    void WriteHeader(TStream* stream);
    // The owner container hears of the change too.
    void Change() override;
    // "Internal": the item record (WriteToStream), always written.
    void DefineProperties(TFiler* filer) override;
};

// The container stream shared by containers and image lists: a count,
// with withIndex a table of the records' positions, then the records.
void WriteItemRecords(TStream* stream, bool withIndex, const std::vector<TThListItem*>& items);
// Reads the count (and skips the table), checking both against the stream,
// then lets each new item from addItem read its record.
void ReadItemRecords(TStream* stream, bool withIndex, const std::function<TThListItem*()>& addItem);

// The items of a container or an image list, owned by it as components,
// and the container stream of them. Base is the owner's component class.
template <typename Base>
class TThItemOwner : public Base {
public:
    using Base::Base;

    bool DefaultCompressed = false;
    virtual int Count() const { return static_cast<int>(FItems.size()); }
    virtual bool IsEmpty() const { return Count() == 0; }
    virtual TThListItem* Items(int index) const { return FItems.at(static_cast<size_t>(index)); }
    // Appends item (a new one of the list's kind for null); its index.
    int AddItem(TThListItem* item) {
        if (!item) item = NewItem();
        FItems.push_back(item);
        ItemsChanged();
        return static_cast<int>(FItems.size()) - 1;
    }
    void AddCopies(const TThItemOwner* source) {
        for (int i = 0; i < source->Count(); ++i) {
            TThListItem* item = NewItem();
            item->Assign(source->Items(i));
            FItems.push_back(item);
        }
        ItemsChanged();
    }
    void ClearItems() {
        std::vector<TThListItem*> items;
        items.swap(FItems);
        for (TThListItem* item : items) delete item;
        ItemsChanged();
    }
    // Takes an item read inside this owner from a form file into the list
    // (and its ownership).
    void AdoptItem(TThListItem* item) {
        if (item->GetOwner() != this) {
            if (TComponent* owner = item->GetOwner()) owner->RemoveComponent(item);
            this->InsertComponent(item);
        }
        AddItem(item);
    }
    // Replaces the items by copies of source's, inside one bracket.
    void CopyItemsFrom(const TThItemOwner* source) {
        OpenBracket();
        ClearItems();
        DefaultCompressed = source->DefaultCompressed;
        AddCopies(source);
        CloseBracket();
    }
    virtual void SaveToStream(TStream* stream, bool withIndex) {
        std::vector<TThListItem*> items;
        for (int i = 0; i < Count(); ++i) items.push_back(Items(i));
        WriteItemRecords(stream, withIndex, items);
    }
    // Counts and positions that do not fit the stream raise EReadError.
    virtual void LoadFromStream(TStream* stream, bool withIndex) {
        OpenBracket();
        try {
            ClearItems();
            ReadItemRecords(stream, withIndex, [this] { return Items(AddItem(nullptr)); });
        } catch (...) {
            CloseBracket();
            throw;
        }
        CloseBracket();
    }

protected:
    virtual TThListItem* NewItem() = 0;
    // A structural change; an update bracket opened and closed with a
    // notification.
    virtual void ItemsChanged() = 0;
    virtual void OpenBracket() = 0;
    virtual void CloseBracket() = 0;

private:
    std::vector<TThListItem*> FItems;
};

class TThCustomContainer : public TThItemOwner<TThBaseController>, public IFilerChildren {
public:
    explicit TThCustomContainer(TComponent* owner) : TThItemOwner(owner) {}
    // Form files hold the items as child components.
    void GetChildren(const std::function<void(TComponent*)>& proc) override;
    void Assign(const TPersistent* source) override;
    uint8_t ListKind() const { return FListKind; }

protected:
    void ItemsChanged() override { Change(); }
    void OpenBracket() override { BeginUpdate(); }
    void CloseBracket() override { EndUpdate(true); }
    uint8_t FListKind = 0;
};

class TThWaveListItem : public TThListItem, public IFilerChild {
public:
    explicit TThWaveListItem(TComponent* owner);
    // Read inside a wave list, the item joins it.
    void SetParentComponent(TComponent* parent) override;
    void Assign(const TPersistent* source) override;
    TThWave* GetWave() const { return FWave.get(); }
    void SetWave(const TThWave* value) { FWave->Assign(value); }
    bool IsEmpty() override { return FWave->IsEmpty(); }
    uint8_t HeaderFlags() override;
    void ReadFromStream(TStream* stream) override;
    void WriteToStream(TStream* stream) override;
    void Clear() override { FWave->Clear(); }

private:
    std::unique_ptr<TThWave> FWave;
};

class TThStringListItem : public TThListItem, public IFilerChild {
public:
    explicit TThStringListItem(TComponent* owner);
    // Read inside a string list, the item joins it.
    void SetParentComponent(TComponent* parent) override;
    void Assign(const TPersistent* source) override;
    TStringList* GetItems() { return &FItems; }
    bool IsEmpty() override { return FItems.GetCount() == 0; }
    uint8_t HeaderFlags() override;
    void ReadFromStream(TStream* stream) override;
    void WriteToStream(TStream* stream) override;
    void Clear() override { FItems.Clear(); }

private:
    TStringList FItems;
};

class TThWaveList : public TThCustomContainer {
public:
    explicit TThWaveList(TComponent* owner);

protected:
    TThListItem* NewItem() override { return new TThWaveListItem(this); }
};

class TThStringList : public TThCustomContainer {
public:
    explicit TThStringList(TComponent* owner);

protected:
    TThListItem* NewItem() override { return new TThStringListItem(this); }
};
