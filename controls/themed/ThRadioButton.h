// The themed radio button: checking one unchecks every other one with the
// same parent; the glyph shows unchecked or checked, enabled or disabled,
// idle, hot or pressed.
#pragma once

#include "controls/themed/ThButtonControl.h"

class TThRadioButton : public TThButtonControl {
public:
    explicit TThRadioButton(TComponent* owner);

    virtual bool IsGroupSibling(TControl* control);
    // The cell of the glyph strip for a state (0: the current one).
    int GlyphIndex(int state);
    // The visual-styles state of the radio part for the current look.
    int ThemeState();
    int32_t GetCellWidth() const { return FCellWidth; }
    std::vector<std::string> GetClassChain() override;
    void RefreshGlyphs() override;
    void HandleFlatChange() override;

protected:
    bool GetCheckedState() override { return FChecked; }
    void SetCheckedState(bool value) override;
    void BuildGlyphBitmap() override;
    void PrepareGlyphs() override;
    void DrawCaptionText(TCanvas* canvas, uint16_t flags, TRect& rect, const TRect& source);
    void PaintButtonFace(TCanvas* canvas, bool withFocus, TRect& rect, int state) override;
    void PaintGlyphArea(TCanvas* canvas) override;
    void HandleEnter() override;
    void CMDialogChar(TMessage& message) override;

private:
    bool FChecked = false;
};
