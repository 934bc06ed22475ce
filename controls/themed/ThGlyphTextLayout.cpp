/*
 * Offers the layout's settings by name to code that sets published properties, and copies one
 * layout to another. Values set by name pass through the setters and report only real changes,
 * whereas Assign reports once whatever the values were.
 */
#include "ThGlyphTextLayout.h"

std::vector<TThPublishedProperty> TThGlyphTextLayout::GetPublishedProperties() {
    return {
        PublishedEnum("Alignment", "TThAlignment", 9, [this](int v) { SetAlignment(TThAlignment(v)); }),
        PublishedEnum("AlignText2Glyph", "TThTextArrange", 8, [this](int v) { SetAlignText2Glyph(TThTextArrange(v)); }),
        PublishedOrdinal("OffsetX", "Integer", [this](int64_t v) { SetOffset(0, int32_t(v)); }),
        PublishedOrdinal("OffsetY", "Integer", [this](int64_t v) { SetOffset(1, int32_t(v)); }),
        PublishedOrdinal("Spacing", "Integer", [this](int64_t v) { SetSpacing(int32_t(v)); }),
    };
}

void TThGlyphTextLayout::Assign(const TPersistent* source) {
    if (source == this) return;
    // Writes the fields directly, so that five new values lead to a single Change. A source of
    // another type is left to the base class.
    if (auto* src = dynamic_cast<const TThGlyphTextLayout*>(source)) {
        FAlignText2Glyph = src->FAlignText2Glyph;
        FOffsetX = src->FOffsetX;
        FOffsetY = src->FOffsetY;
        FSpacing = src->FSpacing;
        FAlignment = src->FAlignment;
        Change();
        return;
    }
    TThObject::Assign(source);
}
