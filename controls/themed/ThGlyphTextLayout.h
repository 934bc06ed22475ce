// Where a glyph and a caption stand relative to each other and inside a
// control.
#pragma once

#include "controls/themed/ThObject.h"
#include "controls/themed/ThPublished.h"
#include "controls/themed/ThTypes.h"

// Keeps the placement settings for a glyph and its caption and reports when one of them changes.
// It computes no positions itself: code that draws reads the getters. The setters share one
// template, which the properties published by name also go through, so both ways of setting a
// value behave alike.
class TThGlyphTextLayout : public TThObject, public IThPublished {
public:
    explicit TThGlyphTextLayout(TObject* owner) : TThObject(owner) {}
    void Assign(const TPersistent* source) override;
    std::string GetSummaryText() override { return {}; }
    std::vector<TThPublishedProperty> GetPublishedProperties() override;

    TThTextArrange GetAlignText2Glyph() const { return FAlignText2Glyph; }
    void SetAlignText2Glyph(TThTextArrange v) { Set(FAlignText2Glyph, v); }
    int32_t GetOffsetX() const { return FOffsetX; }
    int32_t GetOffsetY() const { return FOffsetY; }
    // 0 OffsetX, 1 OffsetY.
    void SetOffset(int index, int32_t v) { Set(index == 0 ? FOffsetX : FOffsetY, v); }
    int32_t GetSpacing() const { return FSpacing; }
    void SetSpacing(int32_t v) { Set(FSpacing, v); }
    TThAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TThAlignment v) { Set(FAlignment, v); }

protected:
    // Stores and reports only a value that differs. Setting Spacing to 2 on a new layout, for
    // example, causes no Change, because 2 is the default.
    template <typename T>
    void Set(T& field, T value) {
        if (field == value) return;
        field = value;
        Change();
    }

private:
    TThTextArrange FAlignText2Glyph = TThTextArrange::taRight;
    int32_t FOffsetX = 0;
    int32_t FOffsetY = 0;
    int32_t FSpacing = 2;
    TThAlignment FAlignment = TThAlignment::agTopLeft;
};
