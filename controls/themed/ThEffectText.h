// Captions with effects (light and shadow copies, outline, extrusion,
// rotation, character spacing, the disabled look), their measuring, and the
// layout of a glyph and a caption inside a control.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controls/themed/Th3DCaption.h"
#include "controls/themed/ThGlyphTextLayout.h"
#include "gui/Graphics.h"

// DrawFxText flags.
constexpr uint16_t fxEnabled = 0x2;
constexpr uint16_t fxAutoSunken = 0x4;
constexpr uint16_t fxClip = 0x8;
// LayoutGlyphText flags (with fxEnabled).
constexpr uint16_t glNoPlacement = 0x20;
constexpr uint16_t glFocusText = 0x40;
constexpr uint16_t glFocusGlyph = 0x80;
constexpr uint16_t glFocusBoth = 0x100;
constexpr uint16_t glMeasureOnly = 0x200;
constexpr uint16_t glGlyphPresent = 0x400;
constexpr uint16_t glClipText = 0x800;

// Draws text in rect with caption's effects (caption may be null: plain
// text). clipRect may be null.
void DrawFxText(TCanvas* canvas, const std::string& text, TTh3DCaption* caption, const TRect* clipRect,
                uint16_t flags, UINT format, const TRect& rect);
// On entry rect.Right is the width for wrapping; on exit rect is the
// text's extent from (0, 0), effects included, plus 2 x (extra + 1).
void MeasureFxText(const std::string& text, TTh3DCaption* caption, TRect& rect, UINT format, int extra,
                   bool showAccelChar, bool wordWrap, TFont* font);
// Arranges, and unless glMeasureOnly draws, glyph and text in clientRect.
// glyphRect: on entry the glyph's area in glyphCanvas, on exit the focus
// rectangle. Answers [0] glyph and text together, [1] text, [2] glyph, [3]
// empty.
std::array<TRect, 4> LayoutGlyphText(TCanvas* canvas, const std::string& text, TTh3DCaption* caption, UINT format,
                                     uint16_t flags, bool transparent, bool showAccelChar, bool wordWrap,
                                     TThGlyphTextLayout* layout, TColor transparentColor, TBitmap* mask,
                                     TRect& glyphRect, TCanvas* glyphCanvas, const TRect& clientRect);

// Per channel color1 + trunc(step x (color2 - color1) / steps).
TColor BlendColor(TColor color1, TColor color2, int step, int steps);
// The bounding box of rect turned by angle degrees about its centre, moved
// to (0, 0).
void RotateRectBounds(TRect& rect, int angle);
