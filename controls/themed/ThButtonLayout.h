// Glyph and caption layout with a drop-down arrow.
#pragma once

#include "controls/themed/ThGlyphTextLayout.h"
#include "gui/Graphics.h"

// Adds the arrow settings to the inherited layout. The setters go through the inherited Set, while
// Assign writes the fields directly between BeginUpdate and EndUpdate, so a new field has to be
// added to Assign as well or copies lose it.
class TThButtonLayout : public TThGlyphTextLayout {
public:
    explicit TThButtonLayout(TObject* owner);
    void Assign(const TPersistent* source) override;

    bool GetArrow() const { return FArrow; }
    void SetArrow(bool v) { Set(FArrow, v); }
    TColor GetArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor v) { Set(FArrowColor, v); }
    int32_t GetArrowIndent() const { return FArrowIndent; }
    void SetArrowIndent(int32_t v) { Set(FArrowIndent, v); }
    TThArrowPosition GetArrowPosition() const { return FArrowPosition; }
    void SetArrowPosition(TThArrowPosition v) { Set(FArrowPosition, v); }
    // 2..10; the arrow is 2 x size - 1 pixels wide.
    TThDDArrowSize GetArrowSize() const { return FArrowSize; }
    void SetArrowSize(TThDDArrowSize v) { Set(FArrowSize, v); }

private:
    bool FArrow = false;
    TColor FArrowColor = 0;
    int32_t FArrowIndent = 3;
    TThArrowPosition FArrowPosition = TThArrowPosition::apRightText;
    // The default of 3 gives an arrow 2 x 3 - 1 = 5 pixels wide.
    TThDDArrowSize FArrowSize = 3;
};
