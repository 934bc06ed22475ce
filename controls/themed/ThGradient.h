// Gradient colours: the steps from a start to an end colour, or through a
// list of colours, with an optional palette built from them.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/themed/ThObject.h"
#include "controls/themed/ThTypes.h"
#include "controls/themed/intfThBackGround.h"
#include "gui/Graphics.h"
#include "rtl/Filer.h"

using TThColorSteps = std::vector<int32_t>;   // RGB values

// Appends steps colours from start to stop to list (cleared first when
// first; without first the start colour is left out).
void BuildGradientColors(TColor start, TColor stop, int steps, bool first, TThColorSteps* list);

// Logical palettes: one entry per colour, flagged PC_NOCOLLAPSE (4).
struct TThPaletteEntry {
    uint8_t Red, Green, Blue, Flags;
};
HPALETTE CreateGradientPalette(const TThColorSteps* list);
bool DeletePalette(HPALETTE palette);
// The entries of a palette made here (null for another handle).
const std::vector<TThPaletteEntry>* PaletteEntries(HPALETTE palette);

std::string GradientStyleName(TThGradientStyle style);

class TThGradient : public TThObject, public IFilerProperties {
public:
    explicit TThGradient(TObject* owner);
    ~TThGradient() override;
    void Assign(const TPersistent* source) override;
    // Rebuilds the colour steps (also inside an update), then reports.
    void Change() override;
    std::string GetSummaryText() override;

    TThColorCount GetColorCount() const { return FColorCount; }
    void SetColorCount(TThColorCount v) { Set(FColorCount, std::max<TThColorCount>(v, 2)); }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor v) { Set(FColor, v); }
    TColor GetEndColor() const { return FEndColor; }
    void SetEndColor(TColor v) { Set(FEndColor, v); }
    bool GetPaletteRealize() const { return FPaletteRealize; }
    void SetPaletteRealize(bool v) { Set(FPaletteRealize, v); }
    TThGradientStyle GetStyle() const { return FStyle; }
    void SetStyle(TThGradientStyle v) { Set(FStyle, v); }
    bool GetTwoColors() const { return FTwoColors; }
    void SetTwoColors(bool v) { Set(FTwoColors, v); }
    // The colour list of the many-colour mode; setting it replaces the
    // content inside one update and reports once.
    const std::vector<TColor>& GetColors() const { return FColors; }
    void SetColors(const std::vector<TColor>& colors);

    const TThColorSteps& GetColorList() const { return FColorList; }
    // "ColorList": Colors as a list of integers, written when not empty.
    void DefineProperties(TFiler* filer) override;
    HPALETTE GetPalette() const { return FPalette; }

private:
    template <typename T>
    void Set(T& field, T value) {
        if (field == value) return;
        field = value;
        Change();
    }
    void Rebuild();
    TThColorCount FColorCount = 16;
    TColor FColor = 0xFF0000;
    TThColorSteps FColorList;
    TColor FEndColor = 0;
    bool FPaletteRealize = false;
    HPALETTE FPalette = 0;
    TThGradientStyle FStyle = TThGradientStyle::gstVertical;
    std::vector<TColor> FColors;
    bool FTwoColors = true;
};
