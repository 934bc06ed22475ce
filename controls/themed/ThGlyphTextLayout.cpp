#include "ThGlyphTextLayout.h"

void TThGlyphTextLayout::Assign(const TPersistent* source) {
    if (source == this) return;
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
