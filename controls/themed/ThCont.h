// The container of one list of each kind (bitmaps, images, strings, waves),
// the framework's global container, and the routines that let controls use
// platform and framework image lists alike.
#pragma once

#include <string>

#include "controls/themed/ThContainers.h"
#include "controls/themed/ThImageLists.h"

class TThContainer : public TThBaseController {
public:
    explicit TThContainer(TComponent* owner);
    ~TThContainer() override;
    TThBitmapList* GetBitmapList() const { return FBitmapList; }
    TThImageList* GetImageList() const { return FImageList; }
    TThStringList* GetStringList() const { return FStringList; }
    TThWaveList* GetWaveList() const { return FWaveList; }

private:
    // At design time a change of a list is mirrored into the global
    // container's list of that kind.
    void ListChanged(TObject* sender);
    TThBitmapList* FBitmapList;
    TThImageList* FImageList;
    TThStringList* FStringList;
    TThWaveList* FWaveList;
};

// The global container while the framework runs (null before and after).
TThContainer* GlobalContainer();
bool IsGlobalList(TCustomImageList* list);
bool IsConnector(TCustomImageList* list);
// "THBML30" for the global bitmap list, "THIML30" for the global image
// list, empty for any other.
std::string GlobalListIdent(TCustomImageList* list);
// The global list an ident names, or null.
TCustomImageList* GlobalListOfIdent(const std::string& ident);
bool ImageListHasImage(TCustomImageList* list, int listIndex, int imageIndex);
void ImageListGetBitmap(TCustomImageList* list, int listIndex, int imageIndex, TBitmap* bitmap);

// Start-up and shutdown of the unit (counted): the global container and the
// framework lists' image lookup.
void ThContStartup();
void ThContShutdown();
