// The enumerations and small types shared by the themed control framework's
// units.
#pragma once

#include <cstdint>

#include "rtl/Types.h"

// Gives the themed units a common set of byte-sized enumerations, sets built on some of them, and
// narrow integer aliases. The ranges beside the aliases are conventions the types do not enforce:
// a TThDDArrowSize can hold 0 to 255, not just 2 to 10. The numeric order of an enumeration can
// matter elsewhere, as where a value indexes a table.
enum class TThPathPrefix : uint8_t { ppWindows, ppSystem, ppProgram, ppFixed };
// FocusStyleFlag turns fcText, fcGlyph and fcGlyphText into layout flags; fcControl and fcNone
// give 0.
enum class TThGlyphTextFocusStyle : uint8_t { fcControl, fcText, fcGlyph, fcGlyphText, fcNone };
enum class TThSavePixelFormat : uint8_t { spfDefault, spfMono, spf4bit, spf8bit, spf16bit };

// Caption effects and glyph-text layout.
enum class TThThreeDStyle : uint8_t {
    tdNone, tdSunken, tdRaised, tdSunkenShadow, tdRaisedShadow, tdPColorSunken, tdPColorRaised,
    tdShadow, tdOutline, tdExtrude, tdExtrudeEnh
};
enum class TThThreeDOrientation : uint8_t { toBottomLeft, toBottomRight, toTopLeft, toTopRight };
enum class TThDisabledStyle : uint8_t { dsAuto, dsStandard, ds3d, dsNone };
enum class TThTextArrange : uint8_t {
    taLeft, taLeftTop, taRight, taRightTop, taTop, taTopLeft, taBottom, taBottomLeft
};
// Runs row by row, so value / 3 is the row and value % 3 the column: agCenterRight is 5, row 1,
// column 2.
enum class TThAlignment : uint8_t {
    agTopLeft, agTopCenter, agTopRight, agCenterLeft, agCenter, agCenterRight, agBottomLeft,
    agBottomCenter, agBottomRight
};
enum class TThArrowPosition : uint8_t { apRightText, apLeftText, apRightGlyph, apLeftGlyph };
using TThAngle = uint16_t;        // 0..360
using TThDDArrowSize = uint8_t;   // 2..10

// Fills, gradients and bevels.
enum class TThGradientStyle : uint8_t {
    gstHorizontal, gstVertical, gstSquare, gstElliptic, gstTopLeft, gstTopRight, gstBottomLeft,
    gstBottomRight, gstTopLeftDiagonal, gstTopRightDiagonal
};
using TThColorCount = uint16_t;   // 2..65535
// FillStyleName uses the value as an index into its names, so a new style needs a name there at
// the same position, or the lookup reads past the table.
enum class TThFillStyle : uint8_t { sfNone, sfBrushBitmap, sfBrush, sfBitmap, sfBitmapList, sfGradient };
enum class TThTileMode : uint8_t { tmNone, tmCenter, tmStretch, tmTile };
enum class TThFillOption : uint8_t { foFillInner, foQuickDraw, foGrUseBitmap };
using TThFillOptions = TSet<TThFillOption, 8>;
enum class TThBevelStyle : uint8_t {
    bvNone, bvLowered, bvRaised, bvFrameLowered, bvFrameRaised, bvNormal, bvShadow, bvSpace
};
enum class TThBevelMode : uint8_t { bmCustom, bmStandard, bmEdge, bmWindows };
enum class TThBorderStyle : uint8_t {
    lsNone, lsSingle, lsLowered, lsRaised, lsRaisedspb, lsLoweredspb, lsRaisedExt, lsLoweredExt,
    lsFrameInset, lsFrameOffset, lsWindowBorder, lsSingleRaised, lsSingleLowered, lsDoubleRaised,
    lsDoubleLowered
};
enum class TThEdgeStyle : uint8_t {
    etRaisedInner, etRaisedOuter, etSunkenInner, etSunkenOuter, etBump, etEtched, etRaised, etSunken
};
// The order is bottom, left, right, top, unlike a rectangle's left, top, right, bottom, so a value
// does not serve as an edge index.
enum class TThFrameSide : uint8_t { fsBottom, fsLeft, fsRight, fsTop };
using TThFrameSides = TSet<TThFrameSide, 8>;
using TThBevelWidth = uint8_t;    // 0..50
using TThBorderWidth = uint8_t;
using TThBrightness = int16_t;    // -255..255
