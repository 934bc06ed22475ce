// Drawing helpers shared by the extended controls: bitmaps with a
// transparent colour, grid-cell text, text shortened to a width, the beep.
#pragma once

#include <string>

#include "controls/extended/MaxMin.h"
#include "gui/Controls.h"
#include "gui/Graphics.h"
#include "gui/ImgList.h"

class TControl;
class TWinControl;

// The hand cursors the controls use, entered in the screen's table by
// VCLUtilsStartup (once, at start-up).
constexpr TCursor crHandCursor = 14000;
constexpr TCursor crDragHandCursor = 14001;
void VCLUtilsStartup();

// The default beep.
void PlainBeep();
// s itself (a resource text made a string).
inline std::string CopyText(const std::string& s) { return s; }
// A zero-filled block of size bytes (none for size <= 0), and freeing one.
void* AllocZeroed(long size);
void FreeZeroed(void*& block);

// True when the active window belongs to this program.
bool IsForegroundApp();
// Moves the window to the middle of the screen (never past its left or top edge).
void CenterOnScreen(TWinControl* window);

// An embossed copy of the bitmap for a disabled button: the pixels of
// outlineColor are drawn in highlightColor one pixel down and right (when
// drawHighlight) and in shadowColor in place, on backColor.
TBitmap* MakeDisabledBitmapEx(TBitmap* bitmap, TColor outlineColor, TColor backColor, TColor highlightColor,
                              TColor shadowColor, bool drawHighlight);
TBitmap* MakeDisabledBitmap(TBitmap* bitmap, TColor outlineColor);

// Draws part of a bitmap stretched into the destination, leaving the pixels
// of transparentColor out (clNone: opaque; clDefault: the colour of the
// bitmap's bottom-left pixel). A destination size below 1 takes the
// bitmap's; a source size below 1 selects the whole bitmap.
void DrawBitmapPart(TCanvas* canvas, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY, int srcW,
                    int srcH, TBitmap* bitmap, TColor transparentColor);
// The whole bitmap at its own size.
void DrawBitmapMasked(TCanvas* canvas, int x, int y, TBitmap* bitmap, TColor transparentColor);

// Writes text into rect, filled with the canvas's brush, dx / dy pixels in.
void DrawTextInRect(TCanvas* canvas, const TRect& rect, int dx, int dy, const std::string& text,
                    TAlignment alignment, bool wordWrap, bool rightToLeft = false);
// The text of a grid cell; vertAlign 0 top, 1 centre, 2 bottom. DrawGridText
// wraps words exactly when the text is centred. col and row are not used.
void DrawGridTextWrap(TControl* control, TCanvas* canvas, int col, int row, const std::string& text,
                      const TRect& rect, TAlignment alignment, int vertAlign, bool wordWrap,
                      bool rightToLeft = false);
void DrawGridText(TControl* control, TCanvas* canvas, int col, int row, const std::string& text, const TRect& rect,
                  TAlignment alignment, int vertAlign, bool rightToLeft = false);

// s shortened with "..." until it fits maxWidth pixels on the canvas.
std::string EllipsizeText(const std::string& s, TCanvas* canvas, int maxWidth);

// What lies behind a windowless control, painted into canvas (one
// definition, with the standard controls' routines).
void PaintParentBackground(TControl* control, TCanvas* canvas);
// The source rectangle stretched onto the destination with maskColor left
// out (see MaskedStretchBlt of the standard controls).
void StretchMaskedBlt(HDC dstDC, int dstX, int dstY, int dstW, int dstH, HDC srcDC, int srcX, int srcY, int srcW,
                      int srcH, TColor maskColor, void* palette = nullptr);
// An image-list entry as an embossed silhouette: in highlightColor one pixel
// right and down (with drawHighlight), then in shadowColor at (x, y).
void DrawImageDisabled(TCustomImageList* imageList, int index, TCanvas* canvas, int x, int y, TColor shadowColor,
                       TColor highlightColor, bool drawHighlight);
// Takes the first queued message msg for window out of the queue (a WM_QUIT
// taken out is queued again).
void DiscardQueuedMessage(HWND window, UINT msg);
