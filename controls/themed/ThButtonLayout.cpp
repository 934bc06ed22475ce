/*
 * Centres a button's glyph and caption by default and copies layouts, arrow settings included.
 */
#include "ThButtonLayout.h"

TThButtonLayout::TThButtonLayout(TObject* owner) : TThGlyphTextLayout(owner) {
    BeginUpdate();
    SetAlignment(TThAlignment::agCenter);
    EndUpdate(false);
}

void TThButtonLayout::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* src = dynamic_cast<const TThButtonLayout*>(source)) {
        BeginUpdate();
        SetAlignText2Glyph(src->GetAlignText2Glyph());
        SetOffset(0, src->GetOffsetX());
        SetOffset(1, src->GetOffsetY());
        SetSpacing(src->GetSpacing());
        SetAlignment(src->GetAlignment());
        FArrow = src->FArrow;
        FArrowColor = src->FArrowColor;
        FArrowIndent = src->FArrowIndent;
        FArrowPosition = src->FArrowPosition;
        FArrowSize = src->FArrowSize;
        EndUpdate(true);
        return;
    }
    // Null ends up here too, since dynamic_cast of null gives null. This path leaves the arrow
    // fields alone, as only a TThButtonLayout source has them to give.
    TThGlyphTextLayout::Assign(source);
}
