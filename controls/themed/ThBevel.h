// Settings of a bevelled border and the room it takes on each side.
#pragma once

#include "controls/themed/ThObject.h"
#include "controls/themed/ThTypes.h"
#include "gui/Graphics.h"

// The width in pixels of a standard border style.
int BorderStyleWidth(TThBorderStyle style);

// A store of border settings with two cached results, the extents. The cache is right only as long
// as each change of a setting that matters ends in Change, so a new setter should use Set or call
// Change itself.
class TThBevel : public TThObject {
public:
    explicit TThBevel(TObject* owner);
    void Assign(const TPersistent* source) override;
    // Recomputes the extents, then reports.
    void Change() override;
    std::string GetSummaryText() override;

    TThBevelStyle GetStyleInner() const { return FStyleInner; }
    TThBevelStyle GetStyleOuter() const { return FStyleOuter; }
    // The two styles are bvShadow together or not at all.
    void SetStyleInner(TThBevelStyle v);
    // Mirrors SetStyleInner with the roles swapped. Both report even for an unchanged value,
    // because they do not go through Set.
    void SetStyleOuter(TThBevelStyle v);
    TThBevelWidth GetWidthInner() const { return FWidthInner; }
    void SetWidthInner(TThBevelWidth v) { Set(FWidthInner, v); }
    TThBevelWidth GetWidthOuter() const { return FWidthOuter; }
    void SetWidthOuter(TThBevelWidth v) { Set(FWidthOuter, v); }
    TColor GetBorderColor() const { return FBorderColor; }
    TColor GetLightColor() const { return FLightColor; }
    TColor GetShadowColor() const { return FShadowColor; }
    // 0 BorderColor, 1 LightColor, 2 ShadowColor.
    void SetColor(int index, TColor v) { Set(index == 0 ? FBorderColor : index == 1 ? FLightColor : FShadowColor, v); }
    TThBorderWidth GetBorderInnerWidth() const { return FBorderInnerWidth; }
    void SetBorderInnerWidth(TThBorderWidth v) { Set(FBorderInnerWidth, v); }
    TThBorderWidth GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(TThBorderWidth v) { Set(FBorderWidth, v); }
    TThFrameSides GetBorderSides() const { return FBorderSides; }
    void SetBorderSides(TThFrameSides v) { Set(FBorderSides, v); }
    TThEdgeStyle GetEdgeStyle() const { return FEdgeStyle; }
    // The edge style does not enter the extents, but a change is still reported.
    void SetEdgeStyle(TThEdgeStyle v) { Set(FEdgeStyle, v); }
    TThBevelMode GetMode() const { return FMode; }
    void SetMode(TThBevelMode v) { Set(FMode, v); }
    TThBorderStyle GetStandardStyle() const { return FStandardStyle; }
    // Reports only in the standard mode.
    void SetStandardStyle(TThBorderStyle v);
    bool GetThemedBorder() const { return FThemedBorder; }
    void SetThemedBorder(bool v) { Set(FThemedBorder, v); }

    // Returns the cached value without computing; it is up to date when the change is reported,
    // because Change recomputes first.
    int32_t GetExtent() const { return FExtent; }
    // Equal to GetExtent unless the mode is custom and the outer style is bvShadow.
    int32_t GetShadowExtent() const { return FShadowExtent; }

private:
    template <typename T>
    void Set(T& field, T value) {
        // An equal value costs neither a computation nor a report.
        if (field == value) return;
        field = value;
        Change();
    }
    // Reads the settings and writes only the two extents. It does not report, which lets the
    // constructor use it.
    void ComputeExtents();
    TThBevelStyle FStyleInner = TThBevelStyle::bvNone;
    TThBevelStyle FStyleOuter = TThBevelStyle::bvNone;
    // Both widths count in the custom mode only, and the extent includes each only while its style
    // is not bvNone.
    TThBevelWidth FWidthInner = 1;
    TThBevelWidth FWidthOuter = 1;
    TColor FBorderColor = clBtnFace;
    TThBorderWidth FBorderInnerWidth = 0;
    TThBorderWidth FBorderWidth = 0;
    // In the edge mode it matters only whether the set is empty: one side adds the same 2 pixels
    // to the extent as four.
    TThFrameSides FBorderSides{TThFrameSide::fsBottom, TThFrameSide::fsLeft, TThFrameSide::fsRight,
                               TThFrameSide::fsTop};
    TThEdgeStyle FEdgeStyle = TThEdgeStyle::etEtched;
    // Stays 0 with the defaults below and above, since the custom mode without styles and border
    // widths adds up to nothing.
    int32_t FExtent = 0;
    int32_t FShadowExtent = 0;
    TColor FLightColor = clBtnHighlight;
    TThBevelMode FMode = TThBevelMode::bmCustom;
    TColor FShadowColor = clBtnShadow;
    TThBorderStyle FStandardStyle = TThBorderStyle::lsSingleLowered;
    // In the windows mode, true makes the extent 0 and even the inner border width is dropped;
    // false gives that width plus 2.
    bool FThemedBorder = false;
};
