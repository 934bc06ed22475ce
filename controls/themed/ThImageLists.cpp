/*
 * Keeps pictures in three kinds of list: whole bitmaps, strips of equal cells with an optional
 * mask, and entries that refer to other image lists. A list index picks the item and an image
 * index the cell in it; drawing then goes through the routines of ThGraphics or straight to the
 * canvas. Items of the first two kinds stream themselves, header first, and their readers must
 * follow the writers' order exactly. In a strip item the strip, mask, cells and used width
 * describe the same images and have to change together. Changes are reported through Change, which
 * stays silent while updates are locked.
 */
#include "ThImageLists.h"

#include <algorithm>

#include "controls/themed/ThGraphics.h"
#include "win/Windows.h"

namespace {

// Cell offsets are stored in 16 bits, and this limit on the strip width keeps them in range.
constexpr int32_t MaxStripWidth = 32768;

[[noreturn]] void BadStream(const std::string& what) { throw EReadError("Fluxo inválido: " + what); }

TColor PixelOf(TBitmap* b, int x, int y) {
    const QImage& img = b->Image();
    // A point outside the image counts as white.
    if (!img.valid(x, y)) return 0xFFFFFF;
    return FromQColor(img.pixelColor(x, y)) & 0xFFFFFF;
}

// Copies (sx, 0, w, h) of source into (dx, 0) of target, pixels as they are.
void CopyArea(TBitmap* target, int dx, TBitmap* source, int sx, int w, int h) {
    const TCopyMode old = target->GetCanvas()->CopyMode;
    // Set explicitly, because another raster operation left on the canvas would mix the pixels
    // with the target's.
    target->GetCanvas()->CopyMode = SRCCOPY;
    target->GetCanvas()->CopyRect(Bounds(dx, 0, w, h), source->GetCanvas(), Bounds(sx, 0, w, h));
    target->GetCanvas()->CopyMode = old;
}

}  // namespace

// One bit of the header flags for each stored format, and none for the default. PixelFormatOfFlags
// is the reverse, so both must change together: spf8bit becomes 0x40 and comes back as spf8bit.
uint8_t PixelFormatFlag(TThSavePixelFormat format) {
    switch (format) {
        case TThSavePixelFormat::spfMono: return 0x10;
        case TThSavePixelFormat::spf4bit: return 0x20;
        case TThSavePixelFormat::spf8bit: return 0x40;
        case TThSavePixelFormat::spf16bit: return 0x80;
        default: return 0;
    }
}

TThSavePixelFormat PixelFormatOfFlags(uint8_t flags) {
    // Should several bits be set, the lowest one wins.
    if (flags & 0x10) return TThSavePixelFormat::spfMono;
    if (flags & 0x20) return TThSavePixelFormat::spf4bit;
    if (flags & 0x40) return TThSavePixelFormat::spf8bit;
    if (flags & 0x80) return TThSavePixelFormat::spf16bit;
    return TThSavePixelFormat::spfDefault;
}

// The number of colours for WriteBitmap, 2 to the power of the bits: 4 bits give 16. With -1 no
// count is prescribed.
int DepthOf(TThSavePixelFormat format) {
    switch (format) {
        case TThSavePixelFormat::spfMono: return 2;
        case TThSavePixelFormat::spf4bit: return 16;
        case TThSavePixelFormat::spf8bit: return 256;
        case TThSavePixelFormat::spf16bit: return 65536;
        default: return -1;
    }
}

// ---------------------------------------------------------------------------
// TThCustomImageList

void TThCustomImageList::UnlockUpdate(bool notify) {
    // A surplus unlock does not take the count below 0. With nested locks only the outermost
    // unlock can notify.
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0 && notify) Change();
}

void TThCustomImageList::Change() {
    // A change made under a lock is not remembered; the notice depends on the final UnlockUpdate
    // being called with notify true.
    if (FUpdateCount > 0 || IsDestroying()) return;
    Changed();
}

void TThCustomImageList::CheckListIndex(int listIndex) const {
    // Only negative indexes are refused here. One past the end is answered by Item or ListOf with
    // null.
    if (listIndex < 0) TList::Error("Índice da lista fora dos limites (%d)", listIndex);
}

void TThCustomImageList::DefineProperties(TFiler* filer) {
    // DesignInfo packs Left into the low and Top into the high 16 bits. A half is stored only
    // where it differs from the ancestor's, or from 0 without an ancestor.
    auto* ancestor = dynamic_cast<TThCustomImageList*>(filer->GetAncestor());
    const uint32_t before = ancestor ? ancestor->DesignInfo : 0;
    // The cast to uint16_t keeps a negative Left from setting the bits of Top. Writing goes back
    // through int16_t, so 0xFFFB is stored as -5.
    filer->DefineProperty(
        "Left", [this](TReader* reader) { DesignInfo = (DesignInfo & 0xFFFF0000u) | uint16_t(reader->ReadInteger()); },
        [this](TWriter* writer) { writer->WriteInteger(int16_t(DesignInfo & 0xFFFF)); },
        (DesignInfo & 0xFFFF) != (before & 0xFFFF));
    filer->DefineProperty(
        "Top", [this](TReader* reader) { DesignInfo = (DesignInfo & 0xFFFF) | uint32_t(uint16_t(reader->ReadInteger())) << 16; },
        [this](TWriter* writer) { writer->WriteInteger(int16_t(DesignInfo >> 16)); },
        (DesignInfo >> 16) != (before >> 16));
}

void TThCustomImageList::GetChildren(const std::function<void(TComponent*)>& proc) {
    // Items are streamed as children in list order; on loading, their SetParentComponent puts them
    // back into the list.
    for (int i = 0; i < Count(); ++i) proc(Items(i));
}

void TThCustomImageList::Assign(const TPersistent* source) {
    auto* src = dynamic_cast<const TThCustomImageList*>(source);
    // Items are copied only between lists of the same kind, since the item classes differ.
    if (!src || src->FListKind != FListKind) {
        TCustomImageList::Assign(source);
        return;
    }
    if (src != this) CopyItemsFrom(src);
}

void TThCustomImageList::DrawHeldInRect(TCanvas* canvas, const TRect& destRect, TRect& outRect, TBitmap* bitmap,
                                        uint16_t flags) {
    // Emptied first, so a null or empty bitmap reports no area. Callers may therefore pass null
    // for a missing item.
    outRect = TRect{};
    if (bitmap && !bitmap->GetEmpty()) DrawBitmap(canvas, destRect, bitmap, outRect, bitmap->GetTransparentColor(), flags);
}

void TThCustomImageList::DrawHeldEx(TCanvas* canvas, const TRect& rect, TBitmap* bitmap, TColor transparentColor,
                                    uint32_t clipOffset, uint16_t flags) {
    // Here the caller chooses the transparent colour, whereas DrawHeldInRect asks the bitmap for
    // it.
    if (bitmap && !bitmap->GetEmpty()) DrawBitmapClipped(canvas, rect, bitmap, transparentColor, clipOffset, flags);
}

// ---------------------------------------------------------------------------
// Bitmap items and lists

TThBitmapListItem::TThBitmapListItem(TComponent* owner)
    : TThListItem(owner), FBitmap(std::make_unique<TBitmap>()) {
    RegisterFilerClassOnce<TThBitmapListItem>("TThBitmapListItem");
}

void TThBitmapListItem::SetParentComponent(TComponent* parent) {
    // A parent of another class is ignored, and the item then joins no list.
    if (auto* list = dynamic_cast<TThBitmapList*>(parent)) list->AdoptItem(this);
}

TThBitmapList::TThBitmapList(TComponent* owner) : TThCustomImageList(owner) {
    // The kind differs for each list class (0 for strips, 2 for the connector) and is what
    // TThCustomImageList::Assign compares.
    FListKind = 1;
    RegisterFilerClassOnce<TThBitmapList>("TThBitmapList");
}

void TThBitmapListItem::Assign(const TPersistent* source) {
    if (auto* src = dynamic_cast<const TThBitmapListItem*>(source)) {
        CopyHeader(src);
        FBitmap->Assign(src->FBitmap.get());
        PixelFormat = src->PixelFormat;
        return;
    }
    TThListItem::Assign(source);
}

// ifContent tells the reader whether a bitmap follows the header, so its condition must stay the
// same as the one in WriteToStream.
uint8_t TThBitmapListItem::HeaderFlags() {
    return TThListItem::HeaderFlags() | PixelFormatFlag(PixelFormat) | (FBitmap->GetEmpty() ? 0 : ifContent);
}

void TThBitmapListItem::WriteToStream(TStream* stream) {
    WriteHeader(stream);
    if (!FBitmap->GetEmpty()) WriteBitmap(stream, FBitmap.get(), Compressed, DepthOf(PixelFormat));
}

void TThBitmapListItem::ReadFromStream(TStream* stream) {
    const uint8_t flags = ReadHeader(stream);
    PixelFormat = PixelFormatOfFlags(flags);
    if (flags & ifContent) ReadBitmap(stream, FBitmap.get(), Compressed);
    else Clear();
}

// Negative indexes raise and those past the end give null, which the callers below turn into an
// empty answer. The cast relies on the list holding only items of this class.
TThBitmapListItem* TThBitmapList::Item(int listIndex) const {
    CheckListIndex(listIndex);
    return listIndex < Count() ? static_cast<TThBitmapListItem*>(Items(listIndex)) : nullptr;
}

TCanvas* TThBitmapList::GetListCanvas(int listIndex) {
    auto* item = Item(listIndex);
    return item ? item->GetBitmap()->GetCanvas() : nullptr;
}

// An item holds a single picture, so the image index is ignored here and in the other methods of
// this list.
void TThBitmapList::GetImageRect(int listIndex, int, TRect& rect) {
    auto* item = Item(listIndex);
    rect = item ? Rect(0, 0, item->GetBitmap()->GetWidth(), item->GetBitmap()->GetHeight()) : TRect{};
}

int TThBitmapList::GetImageExtent(int listIndex, int which) {
    auto* item = Item(listIndex);
    if (!item) return 0;
    // 0 asks for the width, other values for the height.
    return which == 0 ? item->GetBitmap()->GetWidth() : item->GetBitmap()->GetHeight();
}

int TThBitmapList::ImageCountOf(int listIndex) {
    auto* item = Item(listIndex);
    // A missing item counts 0 like an empty one, whereas the two other lists answer -1.
    return item && !item->GetBitmap()->GetEmpty() ? 1 : 0;
}

bool TThBitmapList::IsValidImage(int listIndex, int) {
    auto* item = Item(listIndex);
    return item && !item->GetBitmap()->GetEmpty();
}

void TThBitmapList::GetImageAsBitmap(int listIndex, int, TBitmap* bitmap) {
    // Without an item the caller's bitmap keeps its contents.
    if (auto* item = Item(listIndex)) bitmap->Assign(item->GetBitmap());
}

TColor TThBitmapList::GetTransparentColorOf(int listIndex, int) {
    auto* item = Item(listIndex);
    return item ? item->GetBitmap()->GetTransparentColor() : 0xFFFFFF;
}

TColor TThBitmapList::GetImagePixel(const TPoint& p, int listIndex, int) {
    auto* item = Item(listIndex);
    return item ? PixelOf(item->GetBitmap(), p.X, p.Y) : 0xFFFFFF;
}

void TThBitmapList::DrawImageAt(TCanvas* canvas, int x, int y, int listIndex, int) {
    auto* item = Item(listIndex);
    if (!item || item->GetBitmap()->GetEmpty()) return;
    TRect drawn;
    TBitmap* b = item->GetBitmap();
    // Drawn in its own size with no flags, so the colour argument has no effect.
    DrawBitmap(canvas, Bounds(x, y, b->GetWidth(), b->GetHeight()), b, drawn, 0, 0);
}

void TThBitmapList::DrawImageInRect(TCanvas* canvas, const TRect& destRect, TRect& outRect, int, int listIndex,
                                    uint16_t flags) {
    auto* item = Item(listIndex);
    DrawHeldInRect(canvas, destRect, outRect, item ? item->GetBitmap() : nullptr, flags);
}

void TThBitmapList::DrawImageEx(TCanvas* canvas, const TRect& rect, int, int listIndex, TColor transparentColor,
                                uint32_t clipOffset, uint16_t flags) {
    auto* item = Item(listIndex);
    DrawHeldEx(canvas, rect, item ? item->GetBitmap() : nullptr, transparentColor, clipOffset, flags);
}

// ---------------------------------------------------------------------------
// Image items and lists

TThImageListItem::TThImageListItem(TComponent* owner)
    : TThListItem(owner), FStrip(std::make_unique<TBitmap>()), FMask(std::make_unique<TBitmap>()) {
    RegisterFilerClassOnce<TThImageListItem>("TThImageListItem");
    // Gives the new bitmaps the formats the other methods expect: a 24-bit strip and, if masked, a
    // monochrome mask.
    ClearImages();
}

void TThImageListItem::SetParentComponent(TComponent* parent) {
    if (auto* list = dynamic_cast<TThImageList*>(parent)) list->AdoptItem(this);
}

void TThImageListItem::DefineProperties(TFiler* filer) {
    TThListItem::DefineProperties(filer);
    // This property is read but not written, as it has no writer. The block carries no cell size
    // or mask setting, so these must already be in place when it is read.
    filer->DefineBinaryProperty("Bitmap", [this](TStream* stream) { ReadImageBlock(stream); }, nullptr, false);
}

TThImageList::TThImageList(TComponent* owner) : TThCustomImageList(owner) {
    FListKind = 0;
    RegisterFilerClassOnce<TThImageList>("TThImageList");
}

// Cells lie side by side: at width 16 they start at 0, 16 and 32. Only the table is rebuilt; the
// strip and mask are not touched.
void TThImageListItem::RebuildCells(int count) {
    FCells.clear();
    for (int i = 0; i < count; ++i) FCells.push_back({uint16_t(i * FWidth), uint8_t(FMasked), 0});
}

// Ends without a notice, so callers can finish their own changes and then call Change themselves.
void TThImageListItem::ClearImages() {
    BeginUpdate();
    FStrip = std::make_unique<TBitmap>();
    FStrip->SetPixelFormat(TPixelFormat::pf24bit);
    FMask = std::make_unique<TBitmap>();
    if (FMasked) FMask->SetMonochrome(true);
    FUsedWidth = 0;
    FCells.clear();
    EndUpdate(false);
}

// Cells of another width no longer match the strip, so a real change drops the images. Values of 0
// or less and the present width are ignored, which also keeps the images. SetHeight follows the
// same rules.
void TThImageListItem::SetWidth(int32_t value) {
    if (value <= 0 || value == FWidth) return;
    FWidth = value;
    ClearImages();
    Change();
}

void TThImageListItem::SetHeight(int32_t value) {
    if (value <= 0 || value == FHeight) return;
    FHeight = value;
    ClearImages();
    Change();
}

void TThImageListItem::SetMasked(bool value) {
    if (value == FMasked) return;
    FMasked = value;
    // The images stay, but an earlier mask is lost: switching off and on again yields a new mask
    // without the old contents.
    FMask = std::make_unique<TBitmap>();
    if (FMasked) {
        FMask->SetMonochrome(true);
        if (FStrip->GetWidth() > 0) FMask->SetSize(FStrip->GetWidth(), FHeight);
    }
    // The cells carry the mask setting too and must follow it.
    RebuildCells(ImageCount());
    Change();
}

// Both checks come before the first change, so a source of another cell size or a strip that would
// grow too wide leaves this item as it was.
void TThImageListItem::AppendImagesOf(const TThImageListItem* source) {
    if (source->FWidth != FWidth || source->FHeight != FHeight)
        throw EInvalidGraphicOperation("Tamanho de imagem inválido");
    const int added = source->ImageCount();
    if (added == 0) return;
    // Computed in 64 bits, so that a large count cannot overflow before the limit is tested. With
    // 48 pixels used, two images of width 16 give 48 + 32 = 80.
    const int64_t used = int64_t(FUsedWidth) + int64_t(added) * FWidth;
    if (used > MaxStripWidth) throw EInvalidGraphicOperation("Muitas imagens");
    BeginUpdate();
    // The strip grows only when it is too narrow. The wider one is built separately and takes over
    // the used part before it replaces the old, which keeps the earlier images.
    if (FStrip->GetWidth() < used) {
        TBitmap wider;
        wider.SetPixelFormat(TPixelFormat::pf24bit);
        wider.SetSize(int(used), FHeight);
        if (FUsedWidth > 0) CopyArea(&wider, 0, FStrip.get(), 0, FUsedWidth, FHeight);
        FStrip->Assign(&wider);
        if (FMasked) {
            TBitmap mask;
            mask.SetSize(int(used), FHeight);
            if (FUsedWidth > 0 && !FMask->GetEmpty()) CopyArea(&mask, 0, FMask.get(), 0, FUsedWidth, FHeight);
            // Reduced to two colours only after the old part has been copied in.
            mask.SetMonochrome(true);
            FMask->Assign(&mask);
        }
    }
    CopyArea(FStrip.get(), FUsedWidth, source->FStrip.get(), 0, added * FWidth, FHeight);
    if (FMasked && source->FMasked) {
        TBitmap mask;
        mask.Assign(FMask.get());
        // The mask is widened to 24 bits for the copying and made monochrome again afterwards.
        mask.SetPixelFormat(TPixelFormat::pf24bit);
        CopyArea(&mask, FUsedWidth, source->FMask.get(), 0, added * FWidth, FHeight);
        mask.SetMonochrome(true);
        FMask->Assign(&mask);
    }
    const int before = ImageCount();
    for (int i = 0; i < added; ++i) {
        Cell c = source->FCells[size_t(i)];
        // The offset depends on the place in this strip, while the other fields come from the
        // source: after 3 images of width 16, the first one added gets 48.
        c.X = uint16_t((before + i) * FWidth);
        FCells.push_back(c);
    }
    FUsedWidth = int32_t(used);
    // Reports all the added images with a single notice.
    EndUpdate(true);
}

void TThImageListItem::Assign(const TPersistent* source) {
    if (auto* src = dynamic_cast<const TThImageListItem*>(source)) {
        Compressed = src->Compressed;
        Description = src->Description;
        PixelFormat = src->PixelFormat;
        Ident = src->Ident;
        AllocBy = src->AllocBy;
        // Set directly, because the setters would clear and notify at each step. These fields must
        // be in place before ClearImages, which prepares the mask by FMasked, and before
        // AppendImagesOf, which demands equal cell sizes.
        FHeight = src->FHeight;
        FMasked = src->FMasked;
        FWidth = src->FWidth;
        ClearImages();
        AppendImagesOf(src);
        return;
    }
    TThListItem::Assign(source);
}

void TThImageListItem::DrawImageAt(TCanvas* canvas, int x, int y, int imageIndex) {
    if (imageIndex < 0 || imageIndex >= ImageCount()) return;
    const TRect cell = Bounds(CellX(imageIndex), 0, FWidth, FHeight);
    const TRect dest = Bounds(x, y, FWidth, FHeight);
    const TCopyMode old = canvas->CopyMode;
    if (FMasked && !FMask->GetEmpty()) {
        // White mask pixels keep the background and black ones clear it for the OR that follows.
        // The strip has to be black where the mask is white, or its colour would mix with the
        // background.
        canvas->CopyMode = SRCAND;
        canvas->CopyRect(dest, FMask->GetCanvas(), cell);
        canvas->CopyMode = SRCPAINT;
    } else {
        canvas->CopyMode = SRCCOPY;
    }
    canvas->CopyRect(dest, FStrip->GetCanvas(), cell);
    canvas->CopyMode = old;
}

// ReadFromStream and ReadImageBlock read these values in the same order: height, width, AllocBy,
// mask byte, count, strip and mask.
void TThImageListItem::WriteToStream(TStream* stream) {
    WriteHeader(stream);
    WriteInt32(stream, FHeight);
    WriteInt32(stream, FWidth);
    WriteInt32(stream, AllocBy);
    WriteByteValue(stream, FMasked ? 1 : 0);
    const int n = ImageCount();
    WriteInt32(stream, n);
    // A count of 0 ends the record; the reader stops at the same place.
    if (n == 0) return;
    // The strip as far as the images reach.
    TBitmap strip;
    strip.SetPixelFormat(TPixelFormat::pf24bit);
    // FStrip can be wider than its images, so a copy cut to n cells is written: 3 images of width
    // 16 give 48 pixels.
    strip.SetSize(n * FWidth, FHeight);
    CopyArea(&strip, 0, FStrip.get(), 0, n * FWidth, FHeight);
    WriteBitmap(stream, &strip, Compressed, DepthOf(PixelFormat));
    if (FMasked) {
        TBitmap mask;
        mask.SetSize(n * FWidth, FHeight);
        // A masked item writes a mask even if FMask is empty, since the reader expects one
        // whenever the mask byte is set.
        if (!FMask->GetEmpty()) CopyArea(&mask, 0, FMask.get(), 0, n * FWidth, FHeight);
        WriteBitmap(stream, &mask, Compressed, 2);
    }
}

void TThImageListItem::ReadFromStream(TStream* stream) {
    const uint8_t flags = ReadHeader(stream);
    PixelFormat = PixelFormatOfFlags(flags);
    const int32_t height = ReadInt32(stream);
    const int32_t width = ReadInt32(stream);
    const int32_t allocBy = ReadInt32(stream);
    const bool masked = ReadByteValue(stream) != 0;
    // The sizes are tested while still in local variables, so a bad record does not replace the
    // item's cell size.
    if (width <= 0 || height <= 0 || width > MaxStripWidth || height > MaxStripWidth) BadStream("tamanho de imagens");
    FHeight = height;
    FWidth = width;
    AllocBy = allocBy;
    FMasked = masked;
    ReadImageBlock(stream);
}

void TThImageListItem::ReadImageBlock(TStream* stream) {
    const int32_t n = ReadInt32(stream);
    // The 64-bit product keeps a huge count from wrapping round and passing the test.
    if (n < 0 || int64_t(n) * FWidth > MaxStripWidth) BadStream("tamanho de imagens");
    const int32_t width = FWidth, height = FHeight;
    // The old images go before the new ones are read, and cells are added only at the very end; a
    // failure in between leaves the item without cells.
    ClearImages();
    if (n == 0) return;
    TBitmap strip;
    ReadBitmap(stream, &strip, Compressed);
    // A larger bitmap is accepted, but one that cannot hold n cells would let later draws read
    // beyond it.
    if (strip.GetWidth() < n * width || strip.GetHeight() < height) BadStream("faixa de imagens");
    // The stream may hold fewer colours; in memory the strip is kept in 24 bits.
    strip.SetPixelFormat(TPixelFormat::pf24bit);
    FStrip->Assign(&strip);
    if (FMasked) {
        TBitmap mask;
        ReadBitmap(stream, &mask, Compressed);
        if (mask.GetWidth() < n * width || mask.GetHeight() < height) BadStream("máscara de imagens");
        FMask->Assign(&mask);
    } else {
        FMask = std::make_unique<TBitmap>();
    }
    FUsedWidth = FStrip->GetWidth();
    RebuildCells(n);
}

// Same rule as in the bitmap list: negative raises, past the end gives null.
TThImageListItem* TThImageList::Item(int listIndex) const {
    CheckListIndex(listIndex);
    return listIndex < Count() ? static_cast<TThImageListItem*>(Items(listIndex)) : nullptr;
}

void TThImageList::Assign(const TPersistent* source) {
    auto* src = dynamic_cast<const TThImageList*>(source);
    if (!src) {
        TThCustomImageList::Assign(source);
        return;
    }
    if (src == this) return;
    CopyItemsFrom(src);
    // This setting belongs to the list rather than to its items, so CopyItemsFrom is followed by a
    // separate copy.
    DefaultPixelFormat = src->DefaultPixelFormat;
}

TCanvas* TThImageList::GetListCanvas(int listIndex) {
    auto* item = Item(listIndex);
    // The canvas covers the whole strip; GetImageRect tells where an image lies on it.
    return item ? item->GetStrip()->GetCanvas() : nullptr;
}

void TThImageList::GetImageRect(int listIndex, int imageIndex, TRect& rect) {
    auto* item = Item(listIndex);
    if (!item || imageIndex < 0 || imageIndex >= item->ImageCount()) {
        rect = TRect{};
        return;
    }
    const int x = item->CellX(imageIndex);
    // In strip coordinates: image 2 at width 16 spans 32 to 48.
    rect = Rect(x, 0, x + item->GetWidth(), item->GetHeight());
}

int TThImageList::GetImageExtent(int listIndex, int which) {
    auto* item = Item(listIndex);
    if (!item) return 0;
    return which == 0 ? item->GetWidth() : item->GetHeight();
}

int TThImageList::ImageCountOf(int listIndex) {
    auto* item = Item(listIndex);
    // -1 marks a missing item, which sets it apart from an item with 0 images.
    return item ? item->ImageCount() : -1;
}

bool TThImageList::IsValidImage(int listIndex, int imageIndex) {
    auto* item = Item(listIndex);
    return item && imageIndex >= 0 && imageIndex < item->ImageCount();
}

void TThImageList::GetImageAsBitmap(int listIndex, int imageIndex, TBitmap* bitmap) {
    auto* item = Item(listIndex);
    // For an invalid index the caller's bitmap is neither resized nor cleared.
    if (!item || imageIndex < 0 || imageIndex >= item->ImageCount()) return;
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(item->GetWidth(), item->GetHeight());
    CopyArea(bitmap, 0, item->GetStrip(), item->CellX(imageIndex), item->GetWidth(), item->GetHeight());
}

bool TThImageList::IsListMasked(int listIndex) {
    auto* item = Item(listIndex);
    return item && item->GetMasked();
}

TColor TThImageList::GetTransparentColorOf(int listIndex, int imageIndex) {
    auto* item = Item(listIndex);
    if (!item || imageIndex < 0 || imageIndex >= item->ImageCount()) return 0xFFFFFF;
    // The bottom-left pixel of the cell serves as its transparent colour, so each image can have
    // its own.
    return PixelOf(item->GetStrip(), item->CellX(imageIndex), item->GetHeight() - 1);
}

TColor TThImageList::GetImagePixel(const TPoint& p, int listIndex, int imageIndex) {
    auto* item = Item(listIndex);
    if (!item || imageIndex < 0 || imageIndex >= item->ImageCount()) return 0xFFFFFF;
    // p counts from the cell's top-left corner, so the cell's offset is added.
    return PixelOf(item->GetStrip(), item->CellX(imageIndex) + p.X, p.Y);
}

void TThImageList::DrawImageAt(TCanvas* canvas, int x, int y, int listIndex, int imageIndex) {
    if (auto* item = Item(listIndex)) item->DrawImageAt(canvas, x, y, imageIndex);
}

void TThImageList::DrawImageInRect(TCanvas* canvas, const TRect& destRect, TRect& outRect, int imageIndex,
                                   int listIndex, uint16_t flags) {
    outRect = TRect{};
    // This also makes sure that the item used below is not null.
    if (!IsValidImage(listIndex, imageIndex)) return;
    auto* item = Item(listIndex);
    TRect cell;
    GetImageRect(listIndex, imageIndex, cell);
    if (item->GetMasked() && !item->GetMask()->GetEmpty()) {
        // With a mask the colour plays no part, hence the 0. In the other branch the cell's own
        // colour is handed over, but it takes effect only if flags hold dbTransparent.
        DrawBitmapEx(canvas, destRect, item->GetStrip()->GetCanvas(), outRect, item->GetMask(), 0, 0, flags | dbMask,
                     cell);
    } else {
        DrawBitmapEx(canvas, destRect, item->GetStrip()->GetCanvas(), outRect, nullptr, 0,
                     GetTransparentColorOf(listIndex, imageIndex) | 0x02000000, flags, cell);
    }
}

void TThImageList::DrawImageEx(TCanvas* canvas, const TRect& rect, int imageIndex, int listIndex,
                               TColor transparentColor, uint32_t clipOffset, uint16_t flags) {
    if (!IsValidImage(listIndex, imageIndex)) return;
    auto* item = Item(listIndex);
    TRect cell, drawn;
    GetImageRect(listIndex, imageIndex, cell);
    const bool masked = item->GetMasked() && !item->GetMask()->GetEmpty();
    DrawClipped(canvas, rect, clipOffset, flags & dbClip, [&] {
        // A mask overrides the caller's transparent colour. The area drawn is not passed on,
        // unlike in DrawImageInRect.
        DrawBitmapEx(canvas, rect, item->GetStrip()->GetCanvas(), drawn, masked ? item->GetMask() : nullptr, 0,
                     masked ? 0 : transparentColor, masked ? (flags | dbMask) : flags, cell);
    });
}

// ---------------------------------------------------------------------------
// Connector

TThBorImageListItem::~TThBorImageListItem() {
    if (FImageList) {
        // The registered handler captures this entry, so it has to be removed before the entry is
        // gone.
        FImageList->UnRegisterChanges(this);
        FImageList->RemoveFreeNotification(FConnector);
    }
}

void TThBorImageListItem::Assign(const TPersistent* source) {
    if (auto* src = dynamic_cast<const TThBorImageListItem*>(source)) {
        // The entry shares the list with the source; no images are copied.
        SetImageList(src->FImageList);
        SetName(src->FName);
        return;
    }
    TPersistent::Assign(source);
}

void TThBorImageListItem::SetImageList(TCustomImageList* value) {
    if (value == FImageList) return;
    // The old list must stop calling this entry before the new one is attached, or its changes
    // would still reach the connector.
    if (FImageList) FImageList->UnRegisterChanges(this);
    FImageList = value;
    if (FImageList) {
        FImageList->RegisterChanges(this, [this](TObject*) { FConnector->Change(); });
        // Lets the connector's Notification drop the pointer when the list is destroyed.
        FImageList->FreeNotification(FConnector);
    }
    FConnector->Change();
}

void TThBorImageListItem::SetName(const std::string& value) {
    if (value == FName) return;
    FName = value;
    FConnector->Change();
}

std::string TThBorImageListItem::DisplayName() const {
    // An own name wins; otherwise the list's component name is shown, or nothing without a list.
    if (!FName.empty()) return FName;
    return FImageList ? FImageList->GetName() : std::string();
}

TThImageListConnector::TThImageListConnector(TComponent* owner)
    : TThCustomImageList(owner), FShared(new TThListItem(this)) {
    FListKind = 2;
}

TThImageListConnector::~TThImageListConnector() {
    // Marked as being destroyed first, which silences Change. The entries are then cleared while
    // the connector is still whole, because their destructors use it.
    Destroying();
    FEntries.clear();
}

TThBorImageListItem* TThImageListConnector::AddEntry() {
    FEntries.push_back(std::make_unique<TThBorImageListItem>(this));
    Change();
    // The entry is held by its own pointer, so this address stays good when the vector grows,
    // until the entries are cleared.
    return FEntries.back().get();
}

void TThImageListConnector::SetImageLists(const TThImageListConnector* source) {
    // AddEntry and Assign each report a change; the lock gathers these into one notice at the end.
    LockUpdate();
    FEntries.clear();
    for (int i = 0; i < source->EntryCount(); ++i) AddEntry()->Assign(source->Entry(i));
    UnlockUpdate(true);
}

TThListItem* TThImageListConnector::Items(int index) const {
    // One item serves all indexes and is relabelled at each call, so a caller must read the
    // description before it asks for another index.
    FShared->Description = Entry(index)->GetName();
    return FShared;
}

TCustomImageList* TThImageListConnector::ListOf(int listIndex) const {
    CheckListIndex(listIndex);
    // Null can mean an index past the end or an entry without a list; callers treat both alike.
    return listIndex < EntryCount() ? Entry(listIndex)->GetImageList() : nullptr;
}

void TThImageListConnector::Notification(TComponent* component, TOperation operation) {
    TThCustomImageList::Notification(component, operation);
    if (operation != opRemove) return;
    // The loop goes on after a match, as several entries may refer to the same list.
    for (auto& e : FEntries)
        if (e->GetImageList() == component) e->SetImageList(nullptr);
}

void TThImageListConnector::GetImageRect(int listIndex, int, TRect& rect) {
    TCustomImageList* list = ListOf(listIndex);
    // Images of such a list share one size, so the rectangle starts at 0, 0 and the image index is
    // not needed.
    rect = list ? Rect(0, 0, list->GetWidth(), list->GetHeight()) : TRect{};
}

int TThImageListConnector::GetImageExtent(int listIndex, int which) {
    TCustomImageList* list = ListOf(listIndex);
    if (!list) return 0;
    return which == 0 ? list->GetWidth() : list->GetHeight();
}

int TThImageListConnector::ImageCountOf(int listIndex) {
    TCustomImageList* list = ListOf(listIndex);
    return list ? list->GetCount() : -1;
}

bool TThImageListConnector::IsValidImage(int listIndex, int imageIndex) {
    TCustomImageList* list = ListOf(listIndex);
    return list && imageIndex >= 0 && imageIndex < list->GetCount();
}

void TThImageListConnector::GetImageAsBitmap(int listIndex, int imageIndex, TBitmap* bitmap) {
    if (TCustomImageList* list = ListOf(listIndex)) list->GetBitmap(imageIndex, bitmap);
}

bool TThImageListConnector::IsListMasked(int listIndex) {
    TCustomImageList* list = ListOf(listIndex);
    return list && list->Masked;
}

TColor TThImageListConnector::GetTransparentColorOf(int listIndex, int imageIndex) {
    TBitmap b;
    GetImageAsBitmap(listIndex, imageIndex, &b);
    // The colour is taken from a copy of the image. Without a list the copy stays empty and white
    // is returned.
    return b.GetEmpty() ? 0xFFFFFF : b.GetTransparentColor() & 0xFFFFFF;
}

void TThImageListConnector::DrawImageAt(TCanvas* canvas, int x, int y, int listIndex, int imageIndex) {
    if (TCustomImageList* list = ListOf(listIndex)) list->Draw(canvas, x, y, imageIndex, true);
}

void TThImageListConnector::DrawImageInRect(TCanvas* canvas, const TRect& destRect, TRect& outRect, int imageIndex,
                                            int listIndex, uint16_t flags) {
    TBitmap held;
    // The referenced list offers no strip to draw from here, so the image is copied out first. If
    // there is no list, held stays empty and nothing is drawn.
    GetImageAsBitmap(listIndex, imageIndex, &held);
    DrawHeldInRect(canvas, destRect, outRect, &held, flags);
}

void TThImageListConnector::DrawImageEx(TCanvas* canvas, const TRect& rect, int imageIndex, int listIndex,
                                        TColor transparentColor, uint32_t clipOffset, uint16_t flags) {
    TBitmap held;
    GetImageAsBitmap(listIndex, imageIndex, &held);
    DrawHeldEx(canvas, rect, &held, transparentColor, clipOffset, flags);
}
