/*
 * Stores lists of items as streams and passes their changes on to handlers and registered links. A
 * list stream is a count, an optional position table and the records; each record opens with a
 * flags byte that says which parts follow. Items write and read their header first, because it
 * settles both whether content follows and whether that content is compressed. Items read from a
 * form file join their list through SetParentComponent, while the stream reader creates them
 * through a callback.
 */
#include "ThContainers.h"

#include <algorithm>

namespace {

int64_t Remaining(TStream* stream) { return stream->GetSize() - stream->GetPosition(); }

}  // namespace

// ---------------------------------------------------------------------------

TThBaseController::~TThBaseController() {
    while (!FLinks.empty()) FLinks.pop_back();
}

void TThBaseController::Change() {
    // Links stay silent during an update bracket or loading; EndUpdate calls Change again once the
    // outermost bracket closes.
    if (IsUpdating() || IsLoading()) return;
    TThCustomComponent::Change();
    // Iterates over a copy, so a callback may register or detach links without invalidating the
    // loop.
    for (const auto& [key, notify] : std::vector<std::pair<const void*, TNotifyEvent>>(FLinks))
        if (notify) notify(this);
}

void TThBaseController::RegisterLink(const void* key, TNotifyEvent onChange) {
    FLinks.emplace_back(key, std::move(onChange));
}

// Removes every link registered under the key; an unknown key changes nothing.
void TThBaseController::DetachLink(const void* key) {
    std::erase_if(FLinks, [key](const auto& link) { return link.first == key; });
}

// ---------------------------------------------------------------------------

void TThListItem::DefineProperties(TFiler* filer) {
    filer->DefineBinaryProperty(
        "Internal", [this](TStream* stream) { ReadFromStream(stream); },
        [this](TStream* stream) { WriteToStream(stream); }, true);
}

// Derived items add ifContent to these bits. A compressed item with Ident 7, no description and
// some content gives 0x01 | 0x04 | 0x08 = 0x0D.
uint8_t TThListItem::HeaderFlags() {
    uint8_t flags = Compressed ? ifCompressed : 0;
    if (!Description.empty()) flags |= ifDescription;
    if (Ident != 0) flags |= ifIdent;
    return flags;
}

void TThListItem::CopyHeader(const TThListItem* source) {
    Compressed = source->Compressed;
    Description = source->Description;
    Ident = source->Ident;
}

// Parts must be read in the order WriteHeader writes them: flags, description, ident. A part whose
// bit is clear is reset, so a reused item keeps no old values.
uint8_t TThListItem::ReadHeader(TStream* stream) {
    const uint8_t flags = ReadByteValue(stream);
    Compressed = flags & ifCompressed;
    Description = (flags & ifDescription) ? ReadShortString(stream) : std::string();
    Ident = (flags & ifIdent) ? static_cast<uint16_t>(ReadInt32(stream)) : 0;
    return flags;
}

void TThListItem::WriteHeader(TStream* stream) {
    // The virtual call brings in the derived class's content bit, so the content written after the
    // header must follow the same condition.
    const uint8_t flags = HeaderFlags();
    WriteByteValue(stream, flags);
    if (flags & ifDescription) WriteShortString(stream, Description);
    if (flags & ifIdent) WriteInt32(stream, Ident);
}

void TThListItem::Change() {
    TThCustomComponent::Change();
    auto* container = dynamic_cast<TThCustomContainer*>(GetOwner());
    // The handler receives the item, not the container, as its sender.
    if (container && container->OnChange) container->OnChange(this);
}

// ---------------------------------------------------------------------------

void TThCustomContainer::GetChildren(const std::function<void(TComponent*)>& proc) {
    for (int i = 0; i < Count(); ++i) proc(Items(i));
}

void TThCustomContainer::Assign(const TPersistent* source) {
    auto* src = dynamic_cast<const TThCustomContainer*>(source);
    // Kinds must match because the copies are made by this container's NewItem; a wave list cannot
    // take string items.
    if (!src || src->FListKind != FListKind) {
        TThBaseController::Assign(source);
        return;
    }
    // Copying clears the target first, so assigning a container to itself would lose its items.
    if (src != this) CopyItemsFrom(src);
}

// Positions are known only after the records are written, so the table is first filled with zeros
// and patched afterwards; the stream must therefore be seekable. From position 0 with two items,
// the count takes bytes 0 to 3, the table 4 to 11, and the first record starts at 12.
void WriteItemRecords(TStream* stream, bool withIndex, const std::vector<TThListItem*>& items) {
    const int n = static_cast<int>(items.size());
    WriteInt32(stream, n);
    int64_t table = -1;
    std::vector<int32_t> positions;
    if (withIndex && n > 0) {
        table = stream->GetPosition();
        for (int i = 0; i < n; ++i) WriteInt32(stream, 0);
    }
    for (TThListItem* item : items) {
        positions.push_back(static_cast<int32_t>(stream->GetPosition()));
        item->WriteToStream(stream);
    }
    if (table >= 0) {
        const int64_t end = stream->GetPosition();
        stream->SetPosition(table);
        for (int32_t p : positions) WriteInt32(stream, p);
        // Back to the end, so that whatever the caller writes next does not overwrite the records.
        stream->SetPosition(end);
    }
}

void ReadItemRecords(TStream* stream, bool withIndex, const std::function<TThListItem*()>& addItem) {
    const int32_t n = ReadInt32(stream);
    // Every record takes at least its flags byte (and its table entry).
    const int64_t least = int64_t(n) * (withIndex ? 5 : 1);
    // With a table, three items need at least 3 * 5 = 15 remaining bytes: four for each entry and
    // one for each flags byte. The 64-bit product cannot overflow, and a bad count fails before
    // any item is created.
    if (n < 0 || least > Remaining(stream)) throw EReadError("Fluxo inválido: número de itens " + std::to_string(n));
    // The records are read in sequence, so the table's values are not needed.
    if (withIndex && n > 0) stream->Seek(int64_t(n) * 4, soCurrent);
    for (int i = 0; i < n; ++i) addItem()->ReadFromStream(stream);
}

// ---------------------------------------------------------------------------

TThWaveListItem::TThWaveListItem(TComponent* owner) : TThListItem(owner), FWave(std::make_unique<TThWave>(this)) {
    RegisterFilerClassOnce<TThWaveListItem>("TThWaveListItem");
}

void TThWaveListItem::SetParentComponent(TComponent* parent) {
    if (auto* list = dynamic_cast<TThWaveList*>(parent)) list->AdoptItem(this);
}

TThStringListItem::TThStringListItem(TComponent* owner) : TThListItem(owner) {
    RegisterFilerClassOnce<TThStringListItem>("TThStringListItem");
}

void TThStringListItem::SetParentComponent(TComponent* parent) {
    if (auto* list = dynamic_cast<TThStringList*>(parent)) list->AdoptItem(this);
}

TThWaveList::TThWaveList(TComponent* owner) : TThCustomContainer(owner) {
    // Assign compares this value to tell wave lists from string lists, which use 3.
    FListKind = 2;
    RegisterFilerClassOnce<TThWaveList>("TThWaveList");
}

TThStringList::TThStringList(TComponent* owner) : TThCustomContainer(owner) {
    FListKind = 3;
    RegisterFilerClassOnce<TThStringList>("TThStringList");
}

void TThWaveListItem::Assign(const TPersistent* source) {
    if (auto* src = dynamic_cast<const TThWaveListItem*>(source)) {
        Ident = src->Ident;
        Description = src->Description;
        Compressed = src->Compressed;
        FWave->Assign(src->FWave.get());
        return;
    }
    TThListItem::Assign(source);
}

uint8_t TThWaveListItem::HeaderFlags() {
    // Must agree with the test in WriteToStream, or a reader would take content for the next
    // record or the reverse.
    return TThListItem::HeaderFlags() | (FWave->IsEmpty() ? 0 : ifContent);
}

void TThWaveListItem::WriteToStream(TStream* stream) {
    WriteHeader(stream);
    if (!FWave->IsEmpty()) WriteWave(stream, FWave.get(), Compressed);
}

void TThWaveListItem::ReadFromStream(TStream* stream) {
    const uint8_t flags = ReadHeader(stream);
    // ReadHeader has just set Compressed from the record, so the content is decoded the way it was
    // written.
    if (flags & ifContent) ReadWave(stream, FWave.get(), Compressed);
    else FWave->Clear();
}

void TThStringListItem::Assign(const TPersistent* source) {
    // A plain string list replaces only the lines; Description, Ident and Compressed stay as they
    // were.
    if (auto* strings = dynamic_cast<const TStrings*>(source)) {
        FItems.Assign(strings);
        return;
    }
    if (auto* src = dynamic_cast<const TThStringListItem*>(source)) {
        CopyHeader(src);
        FItems.Assign(&src->FItems);
        return;
    }
    TThListItem::Assign(source);
}

uint8_t TThStringListItem::HeaderFlags() {
    return TThListItem::HeaderFlags() | (FItems.GetCount() == 0 ? 0 : ifContent);
}

void TThStringListItem::WriteToStream(TStream* stream) {
    WriteHeader(stream);
    if (FItems.GetCount() != 0) WriteStringList(stream, &FItems, Compressed);
}

void TThStringListItem::ReadFromStream(TStream* stream) {
    const uint8_t flags = ReadHeader(stream);
    // Without the content bit the record ends at its header, and lines left from earlier use are
    // dropped.
    if (flags & ifContent) ReadStringList(stream, &FItems, Compressed);
    else FItems.Clear();
}
