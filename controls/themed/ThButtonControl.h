// The base of the themed check-style buttons: a glyph strip, a caption laid
// out beside it, focus styles, automatic sizing, a pressed state, read-only
// behaviour and click suppression while the mouse takes the focus.
#pragma once

#include <array>
#include <memory>

#include "controls/themed/Th3DCaption.h"
#include "controls/themed/ThGlyphTextLayout.h"
#include "controls/themed/ThPanel.h"

class TThButtonControl;

// The link of a themed button to its action: besides what every control
// takes, the button's Checked follows the action's while the two are in step,
// without the button's click.
class TThButtonActionLink : public TWinControlActionLink {
public:
    explicit TThButtonActionLink(TWinControl* client);
    // True when the action is one with properties and the button's Checked
    // is the action's as this link last passed it on.
    bool CheckedFollowsAction();
    // Sets the button's Checked with its clicks off, when it follows.
    void ApplyChecked(bool value);

protected:
    void LinkClient(TObject* client);
    void Change() override;
    void SetChecked(bool value) override { ApplyChecked(value); }
    TThButtonControl* FButton = nullptr;
    bool FActionChecked = false;
};

class TThButtonControl : public TThCustomPanel, public IThButtonState, public IThEditState {
public:
    explicit TThButtonControl(TComponent* owner);
    ~TThButtonControl() override;

    TThGlyphTextLayout* GetAlignment() const { return FAlignment.get(); }
    void SetAlignment(const TThGlyphTextLayout* value) { FAlignment->Assign(value); }
    TTh3DCaption* GetFont3D() const { return FFont3D.get(); }
    void SetFont3D(const TTh3DCaption* value) { FFont3D->Assign(value); }
    void SetAutoSize(bool value) override;
    bool GetGlyphTransparent() const { return FGlyphTransparent; }
    void SetGlyphTransparent(bool value);
    TColor GetGlyphTransparentColor() const { return FGlyphTransparentColor; }
    void SetGlyphTransparentColor(TColor value);
    bool GetGlyphFlat() const { return FGlyphFlat; }
    void SetGlyphFlat(bool value);
    uint8_t GetGlyphSize() const { return FGlyphSize; }
    void SetGlyphSize(uint8_t value);
    TThGlyphTextFocusStyle GetFocusStyle() const { return FFocusStyle; }
    void SetFocusStyle(TThGlyphTextFocusStyle value);
    TColor GetFocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor value);
    bool GetUseFocusColor() const { return FUseFocusColor; }
    void SetUseFocusColor(bool value);
    bool GetMultiLine() const { return FMultiLine; }
    void SetMultiLine(bool value);
    bool ReadOnly = false;
    bool UseBitmap = false;
    bool DownGlyph = false;
    bool GetChecked() { return GetCheckedState(); }
    void SetChecked(bool value) { SetCheckedState(value); }
    // The rectangles of the last caption drawing: glyph and caption
    // together, caption, glyph, and an empty one.
    const std::array<TRect, 4>& GetLayoutRects() const { return FLayoutRects; }

    bool SupportsThemes() override { return true; }
    std::vector<TThPublishedProperty> GetPublishedProperties() override;
    std::vector<std::string> GetClassChain() override;
    void PropertyChanged(TObject* sender) override;
    void ThemeChanged() override;
    void DoMouseEnter() override;
    void DoMouseExit() override;
    void PaintFlatBorder() override {}
    void PaintActiveBorder() override {}
    void WndProc(TMessage& message) override;

    // IThButtonState, IThEditState
    bool IsDownState() override { return FPressed; }
    bool IsModifiedState() override { return false; }
    bool IsReadOnlyState() override { return ReadOnly; }
    bool IsWrongDataState() override { return false; }

protected:
    friend class TThButtonActionLink;
    void ActionChange(TObject* sender, bool checkDefaults) override;
    TControlActionLink* CreateActionLink() override { return new TThButtonActionLink(this); }
    virtual void BuildGlyphBitmap() {}
    virtual bool GetCheckedState() { return false; }
    virtual void SetCheckedState(bool) {}
    virtual bool IsEditable() { return !ReadOnly; }
    virtual void AdjustAutoSize();
    virtual void PrepareGlyphs();
    virtual void PaintButtonFace(TCanvas* canvas, bool withFocus, TRect& rect, int state) = 0;
    virtual void PaintGlyphArea(TCanvas* canvas) = 0;
    void PaintControl() override;
    void DrawControl(int state);
    void GetFocusRect(TRect& rect);
    void DrawFocusFrame(TCanvas* canvas, const TRect& rect);
    void FreeGlyphs();
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void HandleExit() override;
    void WMSetFocus(TMessage& message) override;
    void WMKillFocus(TMessage& message) override;
    void WMSize(TMessage& message) override;
    void CMEnabledChanged(TMessage& message) override;
    void CMFontChanged(TMessage& message) override;
    void CMTextChanged(TMessage& message) override;

    std::unique_ptr<TBitmap> FGlyphBitmap;
    int32_t FCellWidth = 0;
    int32_t FCellHeight = 0;
    bool FPressed = false;
    bool FFreeGlyphs = true;
    bool FClicksDisabled = false;
    std::array<TRect, 4> FLayoutRects{};
    uint8_t FGlyphSize = 0;
    bool FGlyphTransparent = false;

private:
    std::unique_ptr<TThGlyphTextLayout> FAlignment;
    std::unique_ptr<TTh3DCaption> FFont3D;
    bool FGlyphFlat = false;
    TThGlyphTextFocusStyle FFocusStyle = TThGlyphTextFocusStyle::fcText;
    TColor FFocusColor = clGray;
    bool FUseFocusColor = false;
    bool FMultiLine = true;
    TColor FGlyphTransparentColor = clOlive;
};
