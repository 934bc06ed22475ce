/*
 * Ties four lists into one container that reports a change in any of them as its own, and keeps
 * one shared instance alive between counted start-up and shutdown calls. The image routines take
 * any image list and branch on its type: framework lists are addressed by list index and image
 * index, others by image index alone. The ident routines compare against the shared instance's
 * lists, so they find nothing while it does not exist.
 */
#include "ThCont.h"

#include "controls/themed/ThImageListUtils.h"

namespace {

TThContainer* Global = nullptr;
int ContStartCount = 0;

}  // namespace

TThContainer::TThContainer(TComponent* owner)
    : TThBaseController(owner), FBitmapList(new TThBitmapList(this)), FImageList(new TThImageList(this)),
      FStringList(new TThStringList(this)), FWaveList(new TThWaveList(this)) {
    FBitmapList->OnChange = [this](TObject* s) { ListChanged(s); };
    FImageList->OnChange = [this](TObject* s) { ListChanged(s); };
    FStringList->OnChange = [this](TObject* s) { ListChanged(s); };
    FWaveList->OnChange = [this](TObject* s) { ListChanged(s); };
}

TThContainer::~TThContainer() {
    // The lists are components owned by this one and outlive this body, so their handlers must not
    // reach a half-destroyed container.
    FBitmapList->OnChange = nullptr;
    FImageList->OnChange = nullptr;
    FStringList->OnChange = nullptr;
    FWaveList->OnChange = nullptr;
}

void TThContainer::ListChanged(TObject* sender) {
    // The mirrored Assign makes the shared container's own list report a change; Global != this
    // ends the chain there.
    if (IsDesigning() && Global && Global != this) {
        if (sender == FBitmapList) Global->FBitmapList->Assign(FBitmapList);
        else if (sender == FImageList) Global->FImageList->Assign(FImageList);
        else if (sender == FStringList) Global->FStringList->Assign(FStringList);
        else if (sender == FWaveList) Global->FWaveList->Assign(FWaveList);
    }
    Change();
}

TThContainer* GlobalContainer() { return Global; }

bool IsGlobalList(TCustomImageList* list) {
    return Global && list && (list == Global->GetBitmapList() || list == Global->GetImageList());
}

bool IsConnector(TCustomImageList* list) { return dynamic_cast<TThImageListConnector*>(list) != nullptr; }

std::string GlobalListIdent(TCustomImageList* list) {
    if (!Global || !list) return {};
    if (list == Global->GetBitmapList()) return "THBML30";
    if (list == Global->GetImageList()) return "THIML30";
    return {};
}

TCustomImageList* GlobalListOfIdent(const std::string& ident) {
    if (!Global) return nullptr;
    if (ident == "THBML30") return Global->GetBitmapList();
    if (ident == "THIML30") return Global->GetImageList();
    return nullptr;
}

bool ImageListHasImage(TCustomImageList* list, int listIndex, int imageIndex) {
    if (!list) return false;
    if (auto* th = dynamic_cast<TThCustomImageList*>(list)) return th->IsValidImage(listIndex, imageIndex);
    return imageIndex >= 0 && imageIndex < list->GetCount();
}

void ImageListGetBitmap(TCustomImageList* list, int listIndex, int imageIndex, TBitmap* bitmap) {
    if (!list || !bitmap) return;
    if (auto* th = dynamic_cast<TThCustomImageList*>(list)) th->GetImageAsBitmap(listIndex, imageIndex, bitmap);
    else list->GetBitmap(imageIndex, bitmap);
}

void ThContStartup() {
    // With two starts, the first shutdown takes the count from 2 to 1 and leaves the container in
    // place.
    if (ContStartCount++ != 0) return;
    Global = new TThContainer(nullptr);
    SetListImageLookup([](TCustomImageList* list, int listIndex, int imageIndex, TBitmap* bitmap, bool& found) {
        auto* th = dynamic_cast<TThCustomImageList*>(list);
        // False tells the caller the list is not a framework one; true with found false means it
        // is, but lacks that image.
        if (!th) return false;
        found = listIndex >= 0 && th->IsValidImage(listIndex, imageIndex);
        if (found && bitmap) th->GetImageAsBitmap(listIndex, imageIndex, bitmap);
        return true;
    });
}

void ThContShutdown() {
    // The zero test keeps an unmatched call from driving the count negative.
    if (ContStartCount == 0 || --ContStartCount != 0) return;
    SetListImageLookup(nullptr);
    delete Global;
    Global = nullptr;
}
