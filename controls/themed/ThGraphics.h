// Picture drawing of the themed controls (placed, centred, stretched or
// tiled; plain, by a transparent colour, by a mask or as a brush copy), the
// pixel effects on 24- and 32-bit bitmaps, and the drop-down arrow.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controls/themed/ThTypes.h"
#include "controls/themed/intfThBackGround.h"
#include "gui/Graphics.h"

QV_DECLARE_EXCEPTION(EThWrongPixelFormat, Exception);

// Drawing flags.
constexpr uint16_t dbClip = 0x1;
constexpr uint16_t dbCenter = 0x8;
constexpr uint16_t dbStretch = 0x10;
constexpr uint16_t dbTile = 0x20;
constexpr uint16_t dbTransparent = 0x40;
constexpr uint16_t dbBrushCopy = 0x80;
constexpr uint16_t dbMask = 0x100;
constexpr uint16_t dbAspectHeight = 0x200;
constexpr uint16_t dbAspectWidth = 0x400;
constexpr uint16_t dbPalette = 0x1000;

// Draws sourceRect of sourceCanvas into destRect of canvas. bitmap is the
// brush-copy source (dbBrushCopy) or the mask (dbMask); color the
// transparent colour (dbTransparent) or the brush colour (dbBrushCopy).
// drawnRect receives the area covered.
void DrawBitmapEx(TCanvas* canvas, const TRect& destRect, TCanvas* sourceCanvas, TRect& drawnRect,
                  TBitmap* bitmap, HPALETTE palette, TColor color, uint16_t flags, const TRect& sourceRect);
void DrawBitmap(TCanvas* canvas, const TRect& destRect, TBitmap* bitmap, TRect& drawnRect, TColor color,
                uint16_t flags);
// With dbClip, drawing is clipped to destRect moved by (low word, high
// word) of clipOffset.
void DrawBitmapClipped(TCanvas* canvas, const TRect& destRect, TBitmap* bitmap, TColor color,
                       uint32_t clipOffset, uint16_t flags);
// Runs draw with drawing clipped to rect moved by (low word, high word) of
// clipOffset when clip is true; the clipping ends also when draw raises.
void DrawClipped(TCanvas* canvas, const TRect& rect, uint32_t clipOffset, bool clip,
                 const std::function<void()>& draw);
// The palette is used for dbPalette, except with bit 0 of the application
// object's Options on displays of 8 bits or fewer.
bool UsePalette(uint16_t flags);

void PrepareBitmap(TBitmap* bitmap, const TRect& rect, TColor color);
TRect AlignRectIn(TThAlignment alignment, const TRect& sizeRect, const TRect& bounds);
TRect AspectFitRect(const TSize& sourceSize, const TRect& bounds);

// Pixel effects: sourceRect of source into target from targetPoint (source
// and target may be the same bitmap). The parts outside either bitmap are
// left out.
void ApplyGrayScale(TBitmap* source, const TRect& sourceRect, TBitmap* target, const TPoint& targetPoint);
void ApplyFlipVertical(TBitmap* source, const TRect& sourceRect, TBitmap* target, const TPoint& targetPoint);
void ApplyFlipHorizontal(TBitmap* source, const TRect& sourceRect, TBitmap* target, const TPoint& targetPoint);
void ApplyInvert(TBitmap* source, const TRect& sourceRect, TBitmap* target, const TPoint& targetPoint);
void ApplyBrightness(TBitmap* source, const TRect& sourceRect, TBitmap* target, int delta,
                     const TPoint& targetPoint);
// target = source2 + round((source1 - source2) * weight) per channel.
void BlendBitmaps(TBitmap* source1, TBitmap* source2, const TRect& rect1, const TPoint& targetPoint,
                  float weight, TBitmap* target, const TPoint& point2);
void CheckPixelFormat(TBitmap* bitmap, const std::string& name);
// The grey of a pixel: 77 for pure red.
uint8_t GrayOf(uint8_t red, uint8_t green, uint8_t blue);

// A drop-down arrow of size 2..15 with its top-left corner at (x, y).
void DrawDropDownArrow(TCanvas* canvas, int x, int y, bool enabled, bool pointsDown, TColor color, int size);
