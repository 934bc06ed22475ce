// Blending a picture with a fill (brush, bitmap, image-list image or
// gradient) by a strength.
#pragma once

#include <memory>

#include "controls/themed/ThFillObject.h"
#include "gui/ImgList.h"
#include "rtl/Filer.h"

class TThAlphaObject : public TThObject, public IFilerProperties {
public:
    explicit TThAlphaObject(TObject* owner);
    ~TThAlphaObject() override;
    void Assign(const TPersistent* source) override;
    void ChildChanged(TObject* sender) override;
    std::string GetSummaryText() override;
    // "Internal": the ident of a global image list in use ("THBML30",
    // "THIML30"), written only for those; reading selects the list it
    // names, or none.
    void DefineProperties(TFiler* filer) override;

    TCustomImageList* GetImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* list);
    // Both refresh the list bitmap, also for an unchanged value.
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value);
    int32_t GetListIndex() const { return FListIndex; }
    void SetListIndex(int32_t value);
    // The weight of the unblended picture: 1 the picture alone, 0 the fill.
    float GetStrength() const { return FStrength; }
    void SetStrength(float value);
    // A strength of 0.6 is the default and is not stored.
    bool IsStrengthStored() const { return int64_t(FStrength * 1000000.0) != 600000; }
    TThFillObject* GetFillObject() const { return FFillObject.get(); }
    void SetFillObject(const TThFillObject* value) { FFillObject->Assign(value); }

    // Copies the image into the fill's list bitmap (or empties it).
    void UpdateListBitmap();
    // A fill style is set and the strength is not exactly 1.
    bool IsActive() const;

private:
    TCustomImageList* FImageList = nullptr;
    float FStrength = 0.6f;
    int32_t FImageIndex = 0;
    int32_t FListIndex = 0;
    std::unique_ptr<TThFillObject> FFillObject;
};
