// Taking one image out of an image list: the platform's lists by image
// index; lists of several image strips can add their own lookup.
#pragma once

#include <functional>

#include "gui/ImgList.h"

// Whether (listIndex, imageIndex) names an image of list.
bool IsImageAvailable(TCustomImageList* list, int listIndex, int imageIndex);
// Copies that image into bitmap; false (bitmap untouched) when there is none.
bool CopyListImage(TCustomImageList* list, int listIndex, int imageIndex, TBitmap* bitmap);

// A lookup for lists that hold several strips: answers true when it knows
// the list (and then says through found/bitmap whether it has the image).
using TThListImageLookup =
    std::function<bool(TCustomImageList* list, int listIndex, int imageIndex, TBitmap* bitmap, bool& found)>;
void SetListImageLookup(TThListImageLookup lookup);
