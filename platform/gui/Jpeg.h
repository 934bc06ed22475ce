// JPEG pictures through libjpeg. A picture keeps the file's bytes as read
// and the decoded pixels; an unreadable file raises EJPEG (an
// EInvalidGraphic) and never ends the program.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Graphics.h"

QV_DECLARE_EXCEPTION(EJPEG, EInvalidGraphic);

enum class TJPEGScale : uint8_t { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum class TJPEGPerformance : uint8_t { jpBestQuality, jpBestSpeed };
enum class TJPEGPixelFormat : uint8_t { jf24Bit, jf8Bit };
using TJPEGQualityRange = int;   // 1..100

class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;
    void Assign(const TPersistent* source) override;

    bool GetEmpty() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    // A JPEG picture takes its size from its data.
    void SetWidth(int value) override;
    void SetHeight(int value) override;

    // Reads the rest of the stream as one JPEG file and decodes it.
    void LoadFromStream(TStream* stream) override;
    // Writes the file's bytes as read, or the pixels compressed when they
    // came from elsewhere (Assign of a bitmap).
    void SaveToStream(TStream* stream) override;
    void Draw(TCanvas* canvas, const TRect& r) override;
    QImage ToImage() const override;

    // Decodes now (a no-op once decoded).
    void DIBNeeded();
    // Compresses the pixels into JPEG bytes when there are none.
    void JPEGNeeded();
    void Compress();

    bool GetGrayscale() const { return FGrayscale; }
    void SetGrayscale(bool value);
    TJPEGScale GetScale() const { return FScale; }
    void SetScale(TJPEGScale value);
    TJPEGPixelFormat GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TJPEGPixelFormat value);
    TJPEGQualityRange CompressionQuality = 90;
    TJPEGPerformance Performance = TJPEGPerformance::jpBestQuality;
    bool ProgressiveEncoding = false;
    bool ProgressiveDisplay = false;
    bool Smoothing = true;
    // A picture of more pixels than this (0: no such bound) is decoded at
    // the largest of the scales, down to an eighth, that keeps within it.
    uint64_t MaxPixels = 0;

    const std::vector<uint8_t>& Data() const { return FData; }
    // The decoded pixels (a TBitmap owned by the picture).
    TBitmap* Bitmap();

private:
    void Decode();
    void FreeBitmap();
    std::vector<uint8_t> FData;
    TBitmap* FBitmap = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    bool FGrayscale = false;
    TJPEGScale FScale = TJPEGScale::jsFullSize;
    TJPEGPixelFormat FPixelFormat = TJPEGPixelFormat::jf24Bit;
};
