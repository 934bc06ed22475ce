/*
 * Manages the fill that a picture is blended with, and feeds it an image taken from an image list.
 * The list and the two indices select the image; changing one of them through its setter leads to
 * UpdateListBitmap, which hands the fill the new image or none and then reports through
 * ChildChanged. While a list is set through SetImageList, this object is registered with it and
 * refreshes when the list changes.
 */
#include "ThAlphaObject.h"

#include "controls/themed/ThCont.h"
#include "controls/themed/ThImageListUtils.h"

TThAlphaObject::TThAlphaObject(TObject* owner)
    : TThObject(owner), FFillObject(std::make_unique<TThFillObject>(this)) {
    FFillObject->OnChange = ChildHandler();
}

TThAlphaObject::~TThAlphaObject() {
    // The registered callback captures this object, so it must be withdrawn before the object is
    // gone.
    if (FImageList) FImageList->UnRegisterChanges(this);
    FFillObject->OnChange = nullptr;
}

void TThAlphaObject::DefineProperties(TFiler* filer) {
    // Reading goes through SetImageList, so a list found by its ident is registered and its image
    // fetched just as if it had been set in code.
    filer->DefineProperty(
        "Internal", [this](TReader* reader) { SetImageList(GlobalListOfIdent(reader->ReadString())); },
        [this](TWriter* writer) { writer->WriteString(GlobalListIdent(FImageList)); }, IsGlobalList(FImageList));
}

void TThAlphaObject::SetImageList(TCustomImageList* list) {
    // Withdraws from the old list before the pointer is overwritten; afterwards there would be no
    // way left to reach it.
    if (FImageList) FImageList->UnRegisterChanges(this);
    FImageList = list;
    if (FImageList) FImageList->RegisterChanges(this, [this](TObject*) { UpdateListBitmap(); });
    UpdateListBitmap();
}

void TThAlphaObject::SetImageIndex(int32_t value) {
    FImageIndex = value;
    UpdateListBitmap();
}

void TThAlphaObject::SetListIndex(int32_t value) {
    FListIndex = value;
    UpdateListBitmap();
}

void TThAlphaObject::SetStrength(float value) {
    // Unlike the index setters, an equal value ends here, because the strength has no influence on
    // the list bitmap.
    if (value == FStrength) return;
    FStrength = value;
    ChildChanged(this);
}

void TThAlphaObject::UpdateListBitmap() {
    TBitmap image;
    // The availability test comes first, and the copy is tried only if it succeeds. If either
    // fails, the fill gets a null bitmap, so no image of an earlier selection stays behind.
    if (IsImageAvailable(FImageList, FListIndex, FImageIndex) &&
        CopyListImage(FImageList, FListIndex, FImageIndex, &image)) {
        FFillObject->SetListBitmap(&image);
    } else {
        FFillObject->SetListBitmap(nullptr);
    }
    ChildChanged(FFillObject.get());
}

bool TThAlphaObject::IsActive() const {
    // At a strength of exactly 1 the picture stands alone and the fill would not show, so the
    // blend counts as inactive.
    return FFillObject->GetStyle() != TThFillStyle::sfNone && FStrength != 1.0f;
}

void TThAlphaObject::ChildChanged(TObject* sender) { TThObject::ChildChanged(sender); }

void TThAlphaObject::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* src = dynamic_cast<const TThAlphaObject*>(source)) {
        FStrength = src->FStrength;
        FImageIndex = src->FImageIndex;
        FListIndex = src->FListIndex;
        // The list is referenced as it is, without listening to it; the old
        // one no longer calls back.
        if (FImageList) FImageList->UnRegisterChanges(this);
        FImageList = src->FImageList;
        FFillObject->Assign(src->FFillObject.get());
        return;
    }
    TThObject::Assign(source);
}

std::string TThAlphaObject::GetSummaryText() {
    const TThFillStyle style = FFillObject->GetStyle();
    if (style == TThFillStyle::sfNone) return "{Disabled}";
    std::string kind;
    switch (style) {
        case TThFillStyle::sfBrush: kind = "brush"; break;
        case TThFillStyle::sfBitmap:
        case TThFillStyle::sfBitmapList: kind = "bmp"; break;
        case TThFillStyle::sfGradient: kind = "grad"; break;
        default: break;
    }
    return "{Enabled (" + kind + "), strength: " + FloatToStrF(FStrength, TFloatFormat::ffFixed, 5, 3) + "}";
}
