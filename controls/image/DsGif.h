// GIF pictures: the LZW codec with interlacing, and TDsGIFImage, a graphic
// that holds a GIF file as a list of frames. Frames keep their compressed
// data as read and are decoded into bitmaps only when drawn or measured;
// frames made from other graphics are encoded when the image is written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/image/DsGraph.h"
#include "gui/Graphics.h"

// ---------------------------------------------------------------------------
// LZW coding

enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };
// Stage, percent done (0 to 100) and a message (the error's on a failure).
using TDsGifProgress = std::function<void(TProgressStage stage, uint8_t percent, const std::string& message)>;

// Reads the code-size byte and the data sub-blocks from the source's
// position and writes a palette index (masked to pixelValueBits) for every
// pixel into the zero-filled, bottom-up rows described by raster (1, 4 or 8
// bits per pixel). In tolerant mode damaged data sets corrupted and stops
// the decoding instead of raising; data that runs out before the end code
// and before the last row raises "Read error".
void DecodeLzw(TStream* source, const TDsBitmapInfoHeader& raster, bool interlaced,
               const TDsGifProgress& progress, bool& corrupted, uint8_t* pixels, int pixelValueBits,
               bool tolerant);

// Writes the code-size byte, the data sub-blocks and the empty block for the
// bottom-up rows described by raster.
void EncodeLzw(TStream* dest, const TDsBitmapInfoHeader& raster, bool interlaced,
               const TDsGifProgress& progress, const uint8_t* pixels);

// The row after row in GIF interlace order (0, 8, 16, ...; 4, 12, ...;
// 2, 6, ...; 1, 3, ...); height or more ends the raster. Updates pass.
int NextInterlacedRow(int row, int height, int& pass);

// Frames with damaged data are read and marked corrupted instead of failing.
extern bool AcceptCorruptGif;

// ---------------------------------------------------------------------------
// The image

struct TDsGIFColorTable {
    uint32_t Count = 0;
    uint8_t Colors[256][3] = {};   // red, green, blue

    int32_t RGBOf(uint32_t index) const { return RGB(Colors[index][0], Colors[index][1], Colors[index][2]); }
    // The first entry of the colour's RGB value, or -1.
    int IndexOf(int32_t rgb) const;
};

// What images copied from one another share: the file-level data.
struct TDsGIFData {
    TStringList Comment;
    uint8_t AspectRatio = 0;
    uint8_t BitsPerPixel = 0;
    uint8_t ColorResolution = 0;
    TDsGIFColorTable ColorTable;
};

// What frames copied from one another share: the compressed data (code
// size byte, sub-blocks and the empty block, as in the file) and its shape.
struct TDsGIFItem {
    TMemoryStream Data;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Packed = 0;
    uint8_t BitsPerPixel = 0;
    TDsGIFColorTable ColorTable;
};

enum TExtensionType : uint8_t { etGraphicControl, etPlainText, etApplication, etComment };

// One extension block: its fixed block as it follows the label in the file
// and its data sub-blocks, one line each.
class TExtension : public TPersistent {
public:
    explicit TExtension(TExtensionType type = etComment) : Type(type) {}
    void Assign(const TPersistent* source) override;
    // Bytes of the fixed block: 6, 13, 12, or none for a comment.
    int FixedSize() const;
    uint8_t Label() const;

    TExtensionType Type;
    uint8_t Fixed[13] = {};
    TStringList Data;
};

class TDsGIFImage;
class TGifReader;

class TDsGIFFrame : public TPersistent {
public:
    explicit TDsGIFFrame(TDsGIFImage* owner);
    ~TDsGIFFrame() override;
    void Assign(const TPersistent* source) override;

    void ResetFrame();
    // The decoded picture, made on first use.
    TBitmap* FrameBitmap();
    int FrameWidth();
    int FrameHeight();
    // The lines of the frame's comment extension (made when asked for).
    TStrings* GetComment();
    void SetComment(const TStrings* lines);
    // Draws the bitmap stretched into r; with transparent, the pixels of the
    // transparent colour leave the canvas as it is. Left and Top are not used.
    void DrawFrame(TCanvas* canvas, const TRect& r, bool transparent);

    TDsGIFImage* GetOwnerImage() const { return FOwner; }
    const TDsGIFItem& Item() const { return *FItem; }
    int GetExtensionCount() const { return static_cast<int>(FExtensions.size()); }
    TExtension* GetExtension(int index) const { return FExtensions[index].get(); }

    int32_t Left = 0;
    int32_t Top = 0;
    bool Interlaced = false;
    bool Corrupted = false;
    bool Grayscale = false;
    TColor TransparentColor = clNone;
    uint16_t Delay = 0;   // milliseconds
    uint8_t Disposal = 0;
    bool LocalColors = false;

protected:
    void AssignTo(TPersistent* dest) const override;

private:
    friend class TDsGIFImage;
    void ReadImage(TGifReader& reader);
    void Encode();
    void PrepareExtensions();
    void FreeBitmap();
    bool HasData() const { return !FItem->Data.Bytes().empty(); }
    bool HasBitmap() const { return FBitmap && !FBitmap->GetEmpty(); }

    TDsGIFImage* FOwner;
    TBitmap* FBitmap = nullptr;
    std::shared_ptr<TDsGIFItem> FItem;
    std::vector<std::unique_ptr<TExtension>> FExtensions;
};

class TDsGIFImage : public TGraphic {
public:
    TDsGIFImage();
    ~TDsGIFImage() override;
    void Assign(const TPersistent* source) override;

    // Empties the image.
    void NewImage();
    // A frame copied from graphic, appended and made current; its index.
    virtual int AddFrame(TGraphic* graphic);

    bool GetEmpty() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    // Reads a GIF file from the stream's position to its end and decodes the
    // first frame.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    // Form streams: a 32-bit byte count, then the GIF file.
    void ReadData(TStream* stream);
    void WriteData(TStream* stream);
    void Draw(TCanvas* canvas, const TRect& r) override;
    QImage ToImage() const override;
    TGraphic* NewOfSameKind() const override { return new TDsGIFImage; }
    // A clipboard bitmap becomes the image's one frame; the first frame's
    // bitmap goes to the clipboard (nothing when there are no frames).
    void LoadFromClipboardFormat(uint16_t format, void* data, void* palette) override;
    void SaveToClipboardFormat(uint16_t& format, void*& data, void*& palette) override;
    bool GetTransparent() const override;
    // True only when graphic is a TDsGIFImage sharing this one's data.
    bool SameImage(const TGraphic* graphic) const;

    int GetFrameCount() const { return static_cast<int>(FFrames.size()); }
    TDsGIFFrame* GetFrame(int index) const { return FFrames.at(index).get(); }
    int GetFrameIndex() const { return FFrameIndex; }
    void SetFrameIndex(int value);
    // The current frame's bitmap (frame 0's when the index is outside the
    // list; an image without frames first gets an empty one).
    TBitmap* CurrentBitmap();
    void UpdateScreenSize();

    int GetScreenWidth() const { return FScreenWidth; }
    int GetScreenHeight() const { return FScreenHeight; }
    // 0 none, 1 "87a", 2 "89a".
    uint8_t GetVersion() const { return FVersion; }
    TColor GetBackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor value) { FBackgroundColor = value; }
    bool GetLooping() const { return FLooping; }
    void SetLooping(bool value) { FLooping = value; }
    uint16_t GetRepeatCount() const { return FRepeatCount; }
    void SetRepeatCount(uint16_t value) { FRepeatCount = value; }
    TStringList* GetComment() const { return &FData->Comment; }
    const TDsGIFData& Data() const { return *FData; }

    std::function<void(TObject* sender, TProgressStage stage, uint8_t percent, const std::string& message)>
        OnProgress;
    // A logical screen or a frame of more pixels than this (0: no such bound)
    // is refused with EGraphicTooLarge before anything is allocated for it:
    // on reading for the screen, on decoding for a frame. Copied with the
    // image, so the frames of a copy decode within the same bound.
    uint64_t MaxPixels = 0;

protected:
    void AssignTo(TPersistent* dest) const override;

private:
    friend class TDsGIFFrame;
    void ReadGIF(int64_t size, TStream* stream, bool decode);
    void WriteGIF(TStream* stream, bool withLength);
    TDsGifProgress ProgressForwarder();
    TDsGIFFrame* CurrentFrame() const;

    std::shared_ptr<TDsGIFData> FData;
    uint8_t FVersion = 0;
    std::vector<std::unique_ptr<TDsGIFFrame>> FFrames;
    int FFrameIndex = -1;
    uint16_t FScreenWidth = 0;
    uint16_t FScreenHeight = 0;
    TColor FBackgroundColor = clNone;
    bool FLooping = false;
    uint16_t FRepeatCount = 1;
};
