/*
 * Hands out image positions that can be used again and prepares the pictures that go in them.
 * TScSlotListCache owns the lists and finds them by size: a caller takes one with GetList, stores
 * a glyph with AddMasked, gives the slot back with ReleaseSlot and then offers the list to
 * ReturnList. FUsed runs parallel to the images, so an index means the same in both.
 */
#include "ScGlyphSlots.h"

#include <algorithm>

TScSlotImageList::TScSlotImageList(int Width, int Height) : TImageList(nullptr) {
    SetWidth(Width);
    SetHeight(Height);
}

int TScSlotImageList::AllocateSlot() {
    auto free = std::find(FUsed.begin(), FUsed.end(), false);
    int slot = static_cast<int>(free - FUsed.begin());
    if (free == FUsed.end()) {
        // No slot is free: the image and its FUsed entry are appended together, which keeps the
        // two in step.
        TBitmap empty;
        empty.SetSize(GetWidth(), GetHeight());
        Add(&empty, nullptr);
        FUsed.push_back(false);
        slot = static_cast<int>(FUsed.size()) - 1;
    }
    FUsed[static_cast<size_t>(slot)] = true;
    return slot;
}

int TScSlotImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    const int slot = AllocateSlot();
    // The list takes transparency from a mask whose white pixels are clear.
    const QImage keyed = ImageWithTransparentColor(Image->Image(), MaskColor);
    QImage maskImage(keyed.size(), QImage::Format_RGB32);
    for (int y = 0; y < keyed.height(); ++y)
        for (int x = 0; x < keyed.width(); ++x)
            maskImage.setPixel(x, y, qAlpha(keyed.pixel(x, y)) == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    TBitmap mask;
    mask.SetImage(maskImage);
    Replace(slot, Image, &mask);
    ++FCount;
    return slot;
}

void TScSlotImageList::ReleaseSlot(int Index) {
    // An index out of range or a slot already free is ignored, so a second release does not lower
    // FCount again.
    if (Index < 0 || Index >= static_cast<int>(FUsed.size()) || !FUsed[static_cast<size_t>(Index)]) return;
    FUsed[static_cast<size_t>(Index)] = false;
    --FCount;
}

TScSlotListCache::~TScSlotListCache() {
    for (TScSlotImageList* list : FLists) delete list;
}

TScSlotImageList* TScSlotListCache::GetList(int Width, int Height) {
    for (auto it = FLists.rbegin(); it != FLists.rend(); ++it)
        if ((*it)->GetWidth() == Width && (*it)->GetHeight() == Height) return *it;
    FLists.push_back(new TScSlotImageList(Width, Height));
    return FLists.back();
}

void TScSlotListCache::ReturnList(TScSlotImageList*& List) {
    if (!List || List->GetUsedCount() != 0) return;
    std::erase(FLists, List);
    delete List;
    List = nullptr;
}

QImage ImageWithTransparentColor(const QImage& image, TColor color) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    if (result.isNull()) return result;
    // The key is read before the loop, which may clear that corner pixel. Alpha is forced to
    // opaque on both sides, so only the colour counts: 0x80FF00FF matches a key of 0xFFFF00FF.
    const QRgb key = color == clDefault ? (result.pixel(0, result.height() - 1) | 0xFF000000u)
                                        : (ToQColor(color).rgb() | 0xFF000000u);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
    return result;
}

QImage EmbossMask(const std::vector<bool>& mask, int width, int height, QRgb background) {
    QImage result(width, height, QImage::Format_ARGB32);
    result.fill(background);
    const QRgb highlight = ToQColor(clBtnHighlight).rgb();
    const QRgb shadow = ToQColor(clBtnShadow).rgb();
    auto at = [&](int x, int y) { return mask[static_cast<size_t>(y * width + x)]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) && x + 1 < width && y + 1 < height) result.setPixel(x + 1, y + 1, highlight);
    // The shadow needs its own later pass to win where the two overlap: with (0,0) and (1,1) set,
    // (1,1) first gets the highlight of (0,0) and ends as shadow.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y)) result.setPixel(x, y, shadow);
    return result;
}

QImage DitherPatternImage() {
    QImage image(8, 8, QImage::Format_RGB32);
    const QRgb face = ToQColor(clBtnFace).rgb();
    const QRgb highlight = ToQColor(clBtnHighlight).rgb();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) image.setPixel(x, y, (x % 2) == (y % 2) ? highlight : face);
    return image;
}
