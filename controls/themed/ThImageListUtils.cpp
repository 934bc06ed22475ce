/*
 * Checks for or copies one image of a list by asking a replaceable lookup first. When the lookup
 * returns true, its found value is final; otherwise the list's own count and image index decide.
 */
#include "ThImageListUtils.h"

namespace {

TThListImageLookup& Lookup() {
    static TThListImageLookup lookup;
    return lookup;
}

}  // namespace

void SetListImageLookup(TThListImageLookup lookup) { Lookup() = std::move(lookup); }

bool IsImageAvailable(TCustomImageList* list, int listIndex, int imageIndex) {
    if (!list) return false;
    bool found = false;
    // The null bitmap asks for existence only.
    if (Lookup() && Lookup()(list, listIndex, imageIndex, nullptr, found)) return found;
    return imageIndex >= 0 && imageIndex < list->GetCount();
}

bool CopyListImage(TCustomImageList* list, int listIndex, int imageIndex, TBitmap* bitmap) {
    if (!list || !bitmap) return false;
    bool found = false;
    if (Lookup() && Lookup()(list, listIndex, imageIndex, bitmap, found)) return found;
    if (imageIndex < 0 || imageIndex >= list->GetCount()) return false;
    list->GetBitmap(imageIndex, bitmap);
    return true;
}
