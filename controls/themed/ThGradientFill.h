// Painting a rectangle with a colour gradient in one of ten shapes.
#pragma once

#include <cstdint>

#include "controls/themed/ThGradient.h"

constexpr uint16_t gfClip = 0x1;
constexpr uint16_t gfBuffered = 0x4;
constexpr uint16_t gfPalette = 0x1000;

// Paints rect with the colour steps of colorList (index 0 the first colour)
// as bands, nested rectangles or ellipses, or triangles. clipOffset packs x
// (low 16 bits) and y (high 16 bits) of the clip rectangle's offset.
void GradientFill(TCanvas* canvas, const TRect& rect, TThGradientStyle style, uint32_t clipOffset,
                  uint16_t flags, HPALETTE palette, const TThColorSteps* colorList);
