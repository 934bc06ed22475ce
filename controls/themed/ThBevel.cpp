/*
 * Keeps the settings of a bevelled border and derives two extents from them. Setters store a value
 * and call Change, which computes the extents before it reports, so that a listener reads widths
 * that match the new settings. The mode decides which settings count towards the extents. The
 * constructor computes them once without a report.
 */
#include "ThBevel.h"

int BorderStyleWidth(TThBorderStyle style) {
    switch (style) {
        case TThBorderStyle::lsNone: return 0;
        case TThBorderStyle::lsSingle:
        case TThBorderStyle::lsSingleRaised:
        case TThBorderStyle::lsSingleLowered: return 1;
        // Styles not listed above count as two pixels wide, and so would a newly added one.
        default: return 2;
    }
}

TThBevel::TThBevel(TObject* owner) : TThObject(owner) { ComputeExtents(); }

void TThBevel::SetStyleInner(TThBevelStyle v) {
    // Leaving the shadow style must release the partner as well. With both at bvShadow, setting
    // the inner style to bvNone also sets the outer to bvNone; setting bvShadow again clears the
    // outer here and restores it two lines below.
    if (FStyleInner == TThBevelStyle::bvShadow) FStyleOuter = TThBevelStyle::bvNone;
    FStyleInner = v;
    if (v == TThBevelStyle::bvShadow) FStyleOuter = TThBevelStyle::bvShadow;
    Change();
}

void TThBevel::SetStyleOuter(TThBevelStyle v) {
    if (FStyleOuter == TThBevelStyle::bvShadow) FStyleInner = TThBevelStyle::bvNone;
    FStyleOuter = v;
    if (v == TThBevelStyle::bvShadow) FStyleInner = TThBevelStyle::bvShadow;
    Change();
}

void TThBevel::SetStandardStyle(TThBorderStyle v) {
    if (v == FStandardStyle) return;
    FStandardStyle = v;
    // In the other modes this style has no part in the extents. The stored value takes effect once
    // SetMode selects the standard mode and recomputes.
    if (FMode == TThBevelMode::bmStandard) Change();
}

void TThBevel::ComputeExtents() {
    using B = TThBevelStyle;
    auto frame = [](B s) { return s == B::bvFrameLowered || s == B::bvFrameRaised; };
    switch (FMode) {
        case TThBevelMode::bmCustom:
            if (FStyleInner == B::bvShadow) {
                // In the shadow style the outer width and the border width are left out; the outer
                // width goes into the shadow extent below instead.
                FExtent = FWidthInner + FBorderInnerWidth;
            } else {
                // Widths count only for a style that is set, and frame styles take one pixel more.
                // With a border width of 2, an inner border of 1, an outer width of 1 in
                // bvFrameRaised and no inner style, the result is 3 + 1 + 1 = 5.
                FExtent = FBorderWidth + FBorderInnerWidth;
                if (FStyleOuter != B::bvNone) FExtent += FWidthOuter;
                if (frame(FStyleOuter)) FExtent += 1;
                if (FStyleInner != B::bvNone) FExtent += FWidthInner;
                if (frame(FStyleInner)) FExtent += 1;
            }
            break;
        case TThBevelMode::bmStandard: FExtent = BorderStyleWidth(FStandardStyle) + FBorderInnerWidth; break;
        case TThBevelMode::bmEdge: FExtent = (FBorderSides.Empty() ? 0 : 2) + FBorderInnerWidth; break;
        case TThBevelMode::bmWindows: FExtent = FThemedBorder ? 0 : FBorderInnerWidth + 2; break;
    }
    // Differs from the plain extent only for a custom shadow. With both widths at 1 and no inner
    // border, the extent is 1 and the shadow extent 2.
    FShadowExtent = (FMode == TThBevelMode::bmCustom && FStyleOuter == B::bvShadow)
                        ? FWidthInner + FWidthOuter + FBorderInnerWidth
                        : FExtent;
}

void TThBevel::Change() {
    ComputeExtents();
    TThObject::Change();
}

void TThBevel::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* src = dynamic_cast<const TThBevel*>(source)) {
        FStyleInner = src->FStyleInner;
        FStyleOuter = src->FStyleOuter;
        FWidthInner = src->FWidthInner;
        FWidthOuter = src->FWidthOuter;
        FBorderSides = src->FBorderSides;
        FBorderInnerWidth = src->FBorderInnerWidth;
        FBorderWidth = src->FBorderWidth;
        FBorderColor = src->FBorderColor;
        FLightColor = src->FLightColor;
        FShadowColor = src->FShadowColor;
        FMode = src->FMode;
        FStandardStyle = src->FStandardStyle;
        FEdgeStyle = src->FEdgeStyle;
        FThemedBorder = src->FThemedBorder;
        // One call after the last field, so the extents are computed from the complete new
        // settings.
        Change();
        return;
    }
    TThObject::Assign(source);
}

std::string TThBevel::GetSummaryText() {
    static const char* names[] = {"Custom", "Standard", "Edge", "Windows"};
    return std::string("{") + names[static_cast<size_t>(FMode)] + "}";
}
