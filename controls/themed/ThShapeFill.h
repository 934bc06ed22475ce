// How a surface is filled: a brush, a bitmap (placed by a tile mode), an
// image taken from an image list, or a gradient.
#pragma once

#include <memory>

#include "controls/themed/ThGradient.h"
#include "controls/themed/ThObject.h"

std::string FillStyleName(TThFillStyle style);

class TThShapeFill : public TThObject {
public:
    explicit TThShapeFill(TObject* owner);
    ~TThShapeFill() override;
    void Assign(const TPersistent* source) override;
    std::string GetSummaryText() override;

    TBitmap* GetBitmap() const { return FBitmap.get(); }
    void SetBitmap(const TBitmap* value) { FBitmap->Assign(value); }
    TThGradient* GetGradient() const { return FGradient.get(); }
    void SetGradient(const TThGradient* value) { FGradient->Assign(value); }
    TThFillStyle GetStyle() const { return FStyle; }
    void SetStyle(TThFillStyle v);
    TThTileMode GetTileMode() const { return FTileMode; }
    void SetTileMode(TThTileMode v);
    // The image last taken from an image list; null empties it.
    TBitmap* GetListBitmap() const { return FListBitmap.get(); }
    void SetListBitmap(const TBitmap* value);

private:
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<TThGradient> FGradient;
    TThFillStyle FStyle = TThFillStyle::sfBrush;
    TThTileMode FTileMode = TThTileMode::tmTile;
    std::unique_ptr<TBitmap> FListBitmap;
};
