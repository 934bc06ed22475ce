// A shape fill with a brush, bitmap alignment, offsets and fill options, and
// the routine that paints a rectangle by it.
#pragma once

#include <memory>

#include "controls/themed/ThShapeFill.h"

class TThFillObject : public TThShapeFill {
public:
    explicit TThFillObject(TObject* owner);
    ~TThFillObject() override;
    void Assign(const TPersistent* source) override;

    // Alignment and offsets matter only to an untiled bitmap: only then do
    // they report a change.
    TThAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TThAlignment v) { SetPlacement(FAlignment, v); }
    int32_t GetOffsetX() const { return FOffsetX; }
    void SetOffsetX(int32_t v) { SetPlacement(FOffsetX, v); }
    int32_t GetOffsetY() const { return FOffsetY; }
    void SetOffsetY(int32_t v) { SetPlacement(FOffsetY, v); }
    TBrush* GetBrush() const { return FBrush.get(); }
    void SetBrush(const TBrush* value) { FBrush->Assign(value); }
    TThFillOptions GetOptions() const { return FOptions; }
    void SetOptions(TThFillOptions v);

private:
    template <typename T>
    void SetPlacement(T& field, T value) {
        if (field == value) return;
        field = value;
        const bool bitmap = GetStyle() == TThFillStyle::sfBitmap || GetStyle() == TThFillStyle::sfBitmapList;
        if (bitmap && GetTileMode() == TThTileMode::tmNone) Change();
    }
    TThAlignment FAlignment = TThAlignment::agTopLeft;
    int32_t FOffsetX = 0;
    int32_t FOffsetY = 0;
    std::unique_ptr<TBrush> FBrush;
    TThFillOptions FOptions{TThFillOption::foFillInner, TThFillOption::foGrUseBitmap};
};

// Paints rect of canvas by the fill object; false when the fill style
// painted nothing of its own (no style, or an empty picture).
bool FillWithObject(TThFillObject* fillObject, TCanvas* canvas, const TRect& rect, TColor backColor);
