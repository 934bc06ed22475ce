// Pixel formats and colour reduction: a bitmap of any depth turned into a
// bitmap file image of 1, 4, 8 or 24 bits per pixel, true colour brought
// down to a 256-entry palette by one of six methods.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/Graphics.h"

// Pixel format codes of this unit: 0 any other depth, 1 one bit per pixel,
// 2 four bits, 3 eight bits, 4 twenty-four bits.
constexpr int pfcOther = 0;
constexpr int pfc1bit = 1;
constexpr int pfc4bit = 2;
constexpr int pfc8bit = 3;
constexpr int pfc24bit = 4;

enum TColorReduction : uint8_t {
    rmPopularity,
    rmMedianCut,
    rmTruncate784,
    rmTruncate666,
    rmChannelCycle,
    rmGrayscale
};

// The method used when a frame does not ask for grey.
extern TColorReduction DefaultColorReduction;

#pragma pack(push, 1)
struct TDsRGBQuad {
    uint8_t Blue = 0;
    uint8_t Green = 0;
    uint8_t Red = 0;
    uint8_t Reserved = 0;
};

struct TDsBitmapFileHeader {
    uint16_t Type = 0x4D42;   // "BM"
    uint32_t Size = 0;
    uint16_t Reserved1 = 0;
    uint16_t Reserved2 = 0;
    uint32_t OffBits = 0;
};

struct TDsBitmapInfoHeader {
    uint32_t Size = 40;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t Planes = 1;
    uint16_t BitCount = 0;
    uint32_t Compression = 0;
    uint32_t SizeImage = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    uint32_t ClrUsed = 0;
    uint32_t ClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(TDsBitmapFileHeader) == 14 && sizeof(TDsBitmapInfoHeader) == 40);

// Bytes of one stored row: rows are padded to a multiple of 4 bytes.
constexpr int DibRowBytes(int width, int bits) { return ((width * bits + 31) & ~31) / 8; }

// The colour count of a pixel format code: 2, 16, 256, or 0.
int ColorCountOfPixelFormat(int pixelFormat);

// The code of a bitmap's depth (0 for an empty bitmap).
int PixelFormatOfBitmap(const TBitmap* bitmap);

// A bitmap file image of the bitmap at the given code (0: its own depth):
// file header, information header, palette and bottom-up pixel rows. For 1
// and 4 bits a bitmap of another depth is mapped to the standard palette of
// that depth; for 8 bits to the standard 256-colour palette. An empty bitmap
// raises EInvalidGraphic "Incorrect bitmap format".
std::vector<uint8_t> DibFromBitmap(const TBitmap* bitmap, int pixelFormat);

// A bitmap file of the bitmap at the given code, in a new stream positioned
// at 0. To 8 bits the colours are reduced by the method; a bitmap already at
// the code is written unchanged (unless grey is asked for). A code outside 1
// to 4 shows "Function not implemented" and aborts silently (EAbort).
std::unique_ptr<TMemoryStream> ReduceBitmapColors(const TBitmap* bitmap, int pixelFormat,
                                                  TColorReduction method);

// Reduces bottom-up 24-bit rows (B, G, R, padded to 4 bytes) in place into
// bottom-up 8-bit rows of palette indices, filling the 256-entry palette.
// Returns the important-colour count of the result (0 for the methods that
// leave it open).
uint32_t ReduceColors24To8(uint8_t* bits, int width, int height, TColorReduction method,
                           TDsRGBQuad* palette);
