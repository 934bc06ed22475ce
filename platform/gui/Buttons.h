// Buttons with a picture: TBitBtn, a push button with a glyph and kinds
// that set the caption, the modal result and the default or cancel role.
#pragma once

#include <cstdint>

#include "gui/StdCtrls.h"

enum class TBitBtnKind : uint8_t { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum class TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;

    TBitBtnKind GetKind() const { return FKind; }
    void SetKind(TBitBtnKind value);
    // Up to four pictures side by side (up, disabled, pressed, down); the
    // bottom-left pixel's colour is transparent.
    TBitmap* GetGlyph() const { return FGlyph; }
    void SetGlyph(TBitmap* value) { FGlyph->Assign(value); }
    int GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    // Where the glyph sits; top and bottom show it at the left.
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int Margin = -1;
    int Spacing = 4;
    void Click() override;

protected:
    void InitWidget() override;

private:
    void ApplyGlyph();
    TBitmap* FGlyph;
    TBitBtnKind FKind = TBitBtnKind::bkCustom;
    int FNumGlyphs = 1;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
};
