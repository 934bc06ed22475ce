// Image lists with reusable slots, kept by size in a cache: the buttons of
// one unit share their per-state glyph images through one such cache. Each
// button unit derives its own list and cache classes from these, so the
// units keep separate caches.
#pragma once

#include <vector>

#include "gui/ImgList.h"

class TScSlotImageList : public TImageList {
public:
    TScSlotImageList(int Width, int Height);
    // The first free slot (a new empty image appended when none is free).
    int AllocateSlot();
    // Puts Image into a free slot with MaskColor transparent (clDefault:
    // the colour of the bottom-left pixel); answers the slot.
    int AddMasked(TBitmap* Image, TColor MaskColor);
    // Frees the slot; its image stays until the slot is reused.
    void ReleaseSlot(int Index);
    int GetUsedCount() const { return FCount; }

private:
    std::vector<bool> FUsed;
    int FCount = 0;
};

class TScSlotListCache {
public:
    ~TScSlotListCache();
    // The last list added of that image size, or a new one.
    TScSlotImageList* GetList(int Width, int Height);
    // Frees the list when no slot of it is in use, and clears the reference.
    void ReturnList(TScSlotImageList*& List);
    bool IsEmpty() const { return FLists.empty(); }
    int ListCount() const { return static_cast<int>(FLists.size()); }

private:
    std::vector<TScSlotImageList*> FLists;
};

// Helpers on pictures for the glyph builders.
// A copy of image where the pixels of color (clDefault: bottom-left pixel)
// are transparent.
QImage ImageWithTransparentColor(const QImage& image, TColor color);
// The embossed look of a disabled glyph: mask pixels drawn in clBtnHighlight
// one pixel right and down, then in clBtnShadow, on background (which may
// be transparent).
QImage EmbossMask(const std::vector<bool>& mask, int width, int height, QRgb background);
// The 8 x 8 dither of a latched button: clBtnFace, with clBtnHighlight
// where x and y are both even or both odd.
QImage DitherPatternImage();
