// Colours, fonts, pens and brushes, the canvas that draws with them, and the
// pictures (bitmaps, icons, the picture container). A canvas draws through a
// QPainter on a window, a bitmap or a printer page; a bitmap keeps its
// pixels in a QImage.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>

#include "gui/ShapedText.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "win/Messages.h"

class QBrush;
class QFont;
class QColor;
class QPainter;
class QPainterPath;
class QPen;

// ---------------------------------------------------------------------------
// Colours: 0x00BBGGRR, or a system colour (0x80000000 + colour index).

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index)); }
constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SystemColor(COLOR_MENU);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour (system colours resolved; 0x00BBGGRR).
int32_t ColorToRGB(TColor color);
// The system colour table (RGB values).
uint32_t GetSystemColorRGB(int index);
inline uint8_t GetRValue(int32_t rgb) { return static_cast<uint8_t>(rgb & 0xFF); }
inline uint8_t GetGValue(int32_t rgb) { return static_cast<uint8_t>((rgb >> 8) & 0xFF); }
inline uint8_t GetBValue(int32_t rgb) { return static_cast<uint8_t>((rgb >> 16) & 0xFF); }
inline int32_t RGB(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (b << 16); }
// "clRed", "$00FF00" and decimal texts, as layouts write them.
std::string ColorToString(TColor color);
TColor StringToColor(const std::string& text);

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// ---------------------------------------------------------------------------
// Raised for pictures that cannot be read or drawn.
QV_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
QV_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
// A picture refused before it is decoded because it has more pixels than
// its reader was let to decode (a MaxPixels bound of the picture).
QV_DECLARE_EXCEPTION(EGraphicTooLarge, EInvalidGraphic);
QV_DECLARE_EXCEPTION(EOutOfResources, Exception);

// The most pixels a picture from outside the program (a record, a file, a
// report or layout file, the clipboard) is decoded to: a few hundred bytes
// of run-length, LZW or deflate coding can claim a picture of gigabytes.
constexpr uint64_t kMaxPicturePixels = 50000000;

// Raises EGraphicTooLarge, with tooLarge formatted with the width and height
// (two %d), when a picture of size has more pixels than maxPixels (0: no
// bound).
void CheckDeclaredPixels(const QSize& size, uint64_t maxPixels, const char* tooLarge);

// Decodes data with Qt's readers (format null: known by its content) when
// the size its header declares is within maxPixels (0: only Qt's own
// allocation limit), checked before any pixel is allocated; a larger one
// raises EGraphicTooLarge with tooLarge formatted with its width and height
// (two %d). Data that no reader can size or decode gives a null image.
QImage ReadImageWithin(const QByteArray& data, const char* format, uint64_t maxPixels, const char* tooLarge);

// ---------------------------------------------------------------------------
// Drawing objects: each tells its owner when it changes.

class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
using TFontCharset = uint8_t;
enum class TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;

// Height is in pixels of the device the font draws on (PixelsPerInch);
// a negative height is the character height without internal leading, which
// is what Size (points) sets.
class TFont : public TGraphicsObject {
public:
    TFont();
    void Assign(const TPersistent* source) override;

    const std::string& GetName() const { return FName; }
    void SetName(const std::string& value);
    int GetSize() const;
    void SetSize(int value);
    int GetHeight() const { return FHeight; }
    void SetHeight(int value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles value);
    TFontCharset GetCharset() const { return FCharset; }
    void SetCharset(TFontCharset value);
    TFontPitch GetPitch() const { return FPitch; }
    void SetPitch(TFontPitch value);
    // The angle of the text's base line (the escapement), in tenths of a
    // degree counter-clockwise; the characters turn with it. Kept within
    // 0..3599.
    int GetOrientation() const { return FOrientation; }
    void SetOrientation(int value);
    int PixelsPerInch = 96;

    // The Qt font for a device with the font's PixelsPerInch (made once
    // until the name, height, style or pitch change).
    QFont ToQFont() const;
    // The same, kept by the font until its description changes.
    const QFont& QtFont() const;
    // Tells the font's state apart: a number given anew at each change
    // (never given before), shared only by fonts described alike (copies,
    // and fonts assigned from one another at the same PixelsPerInch).
    uint64_t Stamp() const { return FStamp; }
    // The same for all but the colour: it stays when only the colour
    // changes (a grid's highlighted row, cell by cell).
    uint64_t FaceStamp() const { return FFaceStamp; }

protected:
    void Changed() override;

private:
    static uint64_t NewStamp();
    uint64_t FStamp = NewStamp();
    uint64_t FFaceStamp = FStamp;
    // Made on first use: a font never drawn with costs no Qt font.
    mutable std::optional<QFont> FQtFont;
    mutable bool FQtFontMade = false;
    std::string FName;
    int FHeight;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = TFontPitch::fpDefault;
    int FOrientation = 0;
};

// The face every new font starts with: bundled with the tests' fonts so text
// metrics are the same on every machine.
const char* DefaultFontName();
constexpr int DefaultFontHeight = -11;   // 8 points at 96 pixels per inch

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TPenMode : uint8_t {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

class TPen : public TGraphicsObject {
public:
    void Assign(const TPersistent* source) override;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    int GetWidth() const { return FWidth; }
    void SetWidth(int value);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle value);
    TPenMode GetMode() const { return FMode; }
    void SetMode(TPenMode value);

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
    TPenMode FMode = TPenMode::pmCopy;
};

class TBitmap;

enum class TBrushStyle : uint8_t {
    bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

class TBrush : public TGraphicsObject {
public:
    ~TBrush() override;
    void Assign(const TPersistent* source) override;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle value);
    // A pattern bitmap (copied); null clears it.
    TBitmap* GetBitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* value);

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    TBitmap* FBitmap = nullptr;
};

// ---------------------------------------------------------------------------
// The canvas

class TGraphic;
using TCopyMode = DWORD;
class TCanvas;

// What a device context keeps that its painter does not: the canvases
// drawing on it (the last one's font turns text by its orientation, its pen
// and brush stroke and fill paths), the extra pixels after each character,
// and the path recorded between BeginPath and EndPath (win/Windows.h).
struct TDeviceContextState {
    enum class TPath : uint8_t { None, Open, Closed };
    std::vector<TCanvas*> Canvases;
    int CharacterExtra = 0;
    TPath Path = TPath::None;
    std::shared_ptr<QPainterPath> Outline;
    TCanvas* Canvas() const { return Canvases.empty() ? nullptr : Canvases.back(); }
};
// The state of dc (null when it has none and create is false).
TDeviceContextState* DeviceContextState(HDC dc, bool create);
// Drops dc's state once nothing in it is left to keep.
void ReleaseDeviceContextState(HDC dc);
// Drops dc's state once no canvas draws on it (its painter is ending).
void ForgetDeviceContext(HDC dc);
// Puts the context's character extra spacing into the painter's font.
void ApplyCharacterExtra(HDC dc);
// One line of text with its cell's top-left corner at (x, y), turned about
// that corner by orientation (tenths of a degree, counter-clockwise), in the
// painter's font and pen; background: the cell is filled first. While the
// context records a path the outline goes into the path instead.
void TextLineOn(HDC dc, int x, int y, const std::string& text, int orientation, const QBrush* background);
// The canvas font's orientation when a canvas draws on dc, else 0.
int DeviceContextOrientation(HDC dc);
// The pen and brush a path is stroked and filled with on dc.
QPen DeviceContextPen(HDC dc);
QBrush DeviceContextBrush(HDC dc);

class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    TFont* GetFont() const { return FFont; }
    // A font described as the canvas font already is (told by their equal
    // stamps) is not assigned again: a grid assigns each cell's font, mostly
    // the same one. One told of its changes is assigned all the same.
    void SetFont(TFont* value) {
        if (value && value->Stamp() == FFont->Stamp() && value->PixelsPerInch == FFont->PixelsPerInch &&
            !FFont->OnChange)
            return;
        FFont->Assign(value);
    }
    TPen* GetPen() const { return FPen; }
    void SetPen(TPen* value) { FPen->Assign(value); }
    TBrush* GetBrush() const { return FBrush; }
    void SetBrush(TBrush* value) { FBrush->Assign(value); }
    TCopyMode CopyMode = SRCCOPY;
    TPoint GetPenPos() const { return FPenPos; }
    void SetPenPos(const TPoint& value) { FPenPos = value; }

    // The painter this canvas draws with (null while it has none; a canvas
    // that can make one does so here).
    HDC GetHandle();
    // Attaches a painter owned elsewhere (null detaches it).
    void SetHandle(HDC value);
    bool HandleAllocated() const { return FHandle != nullptr; }
    // The painter attached, as it is: unlike GetHandle, neither made nor
    // set up for text here (null without one).
    HDC AttachedHandle() const { return FHandle; }
    void Lock() { ++FLockCount; }
    void Unlock() { --FLockCount; }
    int LockCount() const { return FLockCount; }
    void Refresh() {}

    // Drawing, in the device's pixels; rectangles exclude their right and
    // bottom edges, lines their end point.
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Lines from the pen's position through the points in turn, as LineTo
    // to each would draw them; straight ones in a plain pen go to the
    // device at once.
    void PolylineTo(std::initializer_list<TPoint> points);
    // Runs of lines in the pen's width and style, each in its own colour:
    // for each run in turn the pen takes its colour, moves to its start
    // (unless it goes on from where the last one ended) and draws
    // PolylineTo its points. Straight lines of a plain pen, all the runs'
    // together, go to the device at once.
    struct TPenRun {
        TColor Color;
        std::optional<TPoint> From;  // none: from the pen's position
        std::initializer_list<TPoint> Points;
    };
    void PenRuns(std::initializer_list<TPenRun> runs);
    // The raised edge of each rectangle in turn, as PenRuns would draw it:
    // Light from its bottom left up to its top left and along to its top
    // right, then Shadow from its top right down to its bottom right and
    // back along to its bottom left. Straight into the device at once where
    // PenRuns would be.
    void Bevels(const TRect* rects, int count, TColor light, TColor shadow);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    void FillRect(const TRect& r);
    // FillRect of each rectangle in turn, in one go.
    void FillRects(const TRect* rects, int count);
    void FrameRect(const TRect& r);
    void DrawFocusRect(const TRect& r);
    void TextOut(int x, int y, const std::string& text);
    // Text at (x, y) clipped to r, r first filled with the brush unless clear.
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    // TextRect with spacing pixels (a fraction allowed) added after every
    // character: a line spread to a width, shaped and drawn in one call.
    void TextRectSpaced(const TRect& r, int x, int y, const std::string& text, double spacing);
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    TSize TextExtent(const std::string& text);
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& r, TGraphic* graphic);
    // Copies source's rectangle of canvas into dest with CopyMode.
    void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);
    TColor GetPixel(int x, int y);
    void SetPixel(int x, int y, TColor color);
    // The part of the surface drawing can reach now, in canvas coordinates.
    TRect GetClipRect();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

    // The pixels under r when the canvas draws on an image (empty otherwise).
    virtual QImage CopyImage(const TRect& r);

protected:
    // Makes a painter when the canvas can (bitmaps, printer pages).
    virtual void CreateHandle() {}
    virtual void Changing();
    virtual void Changed();
    // The painter (made where there is none), with what a run of boxes put
    // off on it written first: for drawing on it by any means.
    QPainter* PrepareDrawing();
    // Sets the painter up for the next drawing: pen, brush and font.
    QPainter* PreparePen();
    QPainter* PrepareFill();
    QPainter* PrepareShape();
    QPainter* PrepareText();

    HDC FHandle = nullptr;

private:
    TFont* FFont;
    TPen* FPen;
    TBrush* FBrush;
    TPoint FPenPos;
    int FLockCount = 0;
    // The Qt pen and brush last made from FPen and FBrush, kept while they
    // describe the same: a painter holding them compares them by identity.
    QPen MadePen();
    const QBrush& MadeBrush();
    struct {
        QRgb Color = 0;
        int Width = 0;
        int Style = -1;
        QPen Pen;
    } FMadePen;
    struct {
        int32_t Color = 0;  // as ColorToRGB gives it
        int Style = -1;
        QBrush Brush;
    } FMadeBrush;
    // Text's pen (the font's colour) and opaque background (the brush's
    // colour), kept likewise: a grid sets them for every cell.
    struct TMadeColor {
        int32_t Color = 0;  // as ColorToRGB gives it
        bool Made = false;
    };
    struct : TMadeColor {
        QPen Pen;
    } FTextPen;
    struct : TMadeColor {
        QBrush Brush;
    } FTextBackground;
    // The canvas font as last put into the painter, and the painter's font
    // that left: while the painter still holds that one (a copy of it tells
    // by identity), the canvas font and the context's character extra are
    // the same, it need not be compared or spaced again.
    struct {
        QFont Source;
        QFont Set;
        int Extra = 0;  // the character extra put into it
        bool Made = false;
    } FTextFont;
    // What the last PrepareText put into the painter it was for: the
    // canvas font (by its stamp), the pen's and background's colours (as
    // ColorToRGB gives them), the brush's style and the context's
    // character extra. Null Painter: none.
    struct {
        const QPainter* Painter = nullptr;
        uint64_t Epoch = 0;  // the painter's run's number then (0: none)
        uint64_t FontStamp = 0;
        int32_t Pen = 0, Back = 0;
        TBrushStyle Style = TBrushStyle::bsSolid;
        int Extra = 0;
    } FTextReady;
    // What the boxes of text drawn last read of the painter.
    TShapedBoxStyle FBoxStyle;
    // The painter's state of FHandle, kept while the canvas draws on it.
    TDeviceContextState* FHandleState = nullptr;
    // The painter's device resolution and its font's ascent, read once per
    // painter and font for the boxes of text a grid draws cell by cell.
    struct {
        const QPainter* Painter = nullptr;
        const QPaintDevice* Device = nullptr;
        QFont Font;
        int Ascent = 0;
        int DpiX = 0, DpiY = 0;
        uint64_t Epoch = 0;  // the painter's run's number when last checked
    } FTextMeasures;
};

// The focus frame of r (its outer pixels): a dotted line that inverts what it
// covers (its gaps inverted by the painter's background colour where that is
// opaque), so drawing it twice leaves the pixels as they were.
void DrawFocusFrame(QPainter* painter, const QRect& r);

// The pixels of painter->fillRect(r, brush). Qt fills a rectangle inside a
// rectangular clip a row at a time, but under a paint event's region of
// several rectangles (a window with children that paint themselves) one
// span at a time, each cut to the region: a tall rectangle there is filled
// part by part, each part under a clip to the one rectangle of the region
// it lies in.
void FillRectInRegion(QPainter* painter, const QRect& r, const QBrush& brush);

// The pixels of painter->fillRect(r, colour) for each rectangle in turn
// (lines of a frame, say), under a region of several rectangles with one
// clip for each rectangle of the region that any of them reaches.
struct TColouredRect {
    QRect Rect;
    QColor Colour;
};
void FillRectsInRegion(QPainter* painter, const TColouredRect* rects, size_t count);

// The Windows composition of a raster operation; false for those without one.
bool RasterOpMode(DWORD rop, int& compositionMode);

// What one more unit of absolute letter spacing adds after a character of
// font on device: Qt scales an absolute spacing by the device's resolution
// over its default one. Measured from the font's own spacing, and kept for
// the last font and device asked, as a report draws line after line in one
// font.
double LetterSpacingUnit(const QFont& font, const QPaintDevice* device);

// Text drawing with the DT_ formats: alignment, word breaking, "&" prefixes,
// ellipses, DT_CALCRECT. Returns the height of the text drawn.
int DrawTextOn(QPainter* painter, const std::string& text, TRect& rect, UINT format);
// The same measuring with a font and no painter.
int MeasureText(const QFont& font, const std::string& text, TRect& rect, UINT format);

// ---------------------------------------------------------------------------
// Pictures

class TGraphic : public TPersistent {
public:
    virtual bool GetEmpty() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetHeight(int value) = 0;
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);
    virtual bool GetTransparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);
    bool GetModified() const { return FModified; }
    void SetModified(bool value);
    // Draws the picture stretched into r.
    virtual void Draw(TCanvas* canvas, const TRect& r) = 0;
    // The picture as an image of its own size (null image when empty).
    virtual QImage ToImage() const = 0;
    // A new empty picture of this kind, for kinds that are not registered as
    // file formats (null: the picture looks the kind up among the formats).
    virtual TGraphic* NewOfSameKind() const { return nullptr; }
    // The clipboard's form of a picture: a format (CF_BITMAP of gui/Clipbrd.h),
    // a data handle as the clipboard gives it out, and a palette handle (always
    // null here). Loading a format the kind does not read raises
    // EInvalidGraphic; saving gives a bitmap of the picture, whose handle the
    // clipboard takes over.
    virtual void LoadFromClipboardFormat(uint16_t format, void* data, void* palette);
    virtual void SaveToClipboardFormat(uint16_t& format, void*& data, void*& palette);

    TNotifyEvent OnChange;

protected:
    virtual void Changed();

private:
    bool FTransparent = false;
    bool FModified = false;
};

enum class TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum class TTransparentMode : uint8_t { tmAuto, tmFixed };

class TBitmapCanvas;

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    void Assign(const TPersistent* source) override;

    bool GetEmpty() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    void SetSize(int width, int height);
    TPixelFormat GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat value);
    bool GetMonochrome() const { return FPixelFormat == TPixelFormat::pf1bit; }
    void SetMonochrome(bool value);
    TColor GetTransparentColor() const;
    void SetTransparentColor(TColor value);
    TTransparentMode GetTransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode value);
    TCanvas* GetCanvas();

    // The first byte of row y, in the layout of the pixel format (rows top
    // first; 24 bits are B, G, R; 32 bits B, G, R, unused).
    uint8_t* ScanLine(int y);
    // Reads a BMP file image; anything else raises EInvalidGraphic, and one
    // whose header declares more pixels than MaxPixels raises
    // EGraphicTooLarge before its pixels are read.
    void LoadFromStream(TStream* stream) override;
    // The most pixels a bitmap file may declare to be read (0: no bound of
    // the reader's caller; a file is always held to 2^28).
    uint64_t MaxPixels = 0;
    void SaveToStream(TStream* stream) override;
    void Draw(TCanvas* canvas, const TRect& r) override;
    QImage ToImage() const override;
    // Reads CF_BITMAP.
    void LoadFromClipboardFormat(uint16_t format, void* data, void* palette) override;

    // The pixels, with any drawing finished.
    const QImage& Image() const;
    void SetImage(const QImage& image);
    // Ends the canvas's painter so the pixels can be read or replaced.
    void Dormant();

private:
    friend class TBitmapCanvas;
    void Resize(int width, int height);
    QImage PaintableImage();
    QImage FImage;
    TBitmapCanvas* FCanvas = nullptr;
    TPixelFormat FPixelFormat = TPixelFormat::pfDevice;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = TTransparentMode::tmAuto;
};

class TIcon : public TGraphic {
public:
    void Assign(const TPersistent* source) override;
    bool GetEmpty() const override { return FImage.isNull(); }
    int GetWidth() const override { return FImage.width(); }
    int GetHeight() const override { return FImage.height(); }
    // An icon takes its size from its image.
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    // Reads an icon file; one whose image has more pixels than MaxPixels
    // raises EGraphicTooLarge before it is decoded (an image that is a PNG
    // is sized by the PNG's own header).
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void Draw(TCanvas* canvas, const TRect& r) override;
    QImage ToImage() const override { return FImage; }
    void SetImage(const QImage& image);
    // The most pixels an icon read may have (0: no bound of the caller's).
    uint64_t MaxPixels = 0;

private:
    QImage FImage;
};

// Makes a new, empty picture of one kind.
using TGraphicClass = std::function<TGraphic*()>;

// Holds one picture of any kind and reads and writes picture files by their
// extension.
class TPicture : public TPersistent {
public:
    ~TPicture() override;
    void Assign(const TPersistent* source) override;

    TGraphic* GetGraphic() const { return FGraphic; }
    // Copies value (null empties the picture).
    void SetGraphic(TGraphic* value);
    // The picture as a bitmap; any other kind is replaced by an empty bitmap.
    TBitmap* GetBitmap();
    int GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
    int GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }
    // Reads a picture file by its extension: a bitmap, icon or JPEG file is
    // read within MaxPixels.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // The most pixels LoadFromFile decodes a picture to (0: no such bound):
    // a larger JPEG is read scaled down, a larger bitmap or icon is refused
    // with EGraphicTooLarge.
    uint64_t MaxPixels = 0;

    // The kinds of picture files, by extension without the dot.
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   TGraphicClass graphicClass);
    static void UnregisterFileFormat(const std::string& extension);
    static bool IsFileFormatRegistered(const std::string& extension);

    TNotifyEvent OnChange;

private:
    void Changed();
    void Replace(TGraphic* graphic);
    TGraphic* FGraphic = nullptr;
};
