// Font, check-mark and window routines of the list, button, edit and status
// controls, and their start-up work.
#pragma once

#include "ScTypes.h"
#include "gui/Controls.h"
#include "gui/ImgList.h"

// With hoFollowFont in Options, copies from Font to TrackFont every
// attribute whose hoPreserve... option is not in Options.
void UpdateTrackFont(TFont* TrackFont, TFont* Font, TScTrackFontOptions Options);
// The size of one check-box image of the system.
TSize CheckMarkSize();
// The colour as RGB, marked palette-relative.
inline TColor PaletteRelativeColor(TColor Color) { return ColorToRGB(Color) | 0x02000000; }
// True when the active window belongs to this program's GUI thread.
bool IsActiveWindowInThread();
// Screen cursors 100 to 103 become copies of the drag cursors; runs once at
// start-up, errors are ignored.
void RegisterDragCursors();

// Draws the source part of Bitmap stretched into (X, Y, DstW, DstH) with the
// pixels of TransparentColor left out (clDefault: the colour of the
// bitmap's bottom-left pixel; clNone: a plain stretch). Sizes below 1 take
// the bitmap's own; a source size below 1 takes the whole bitmap.
void DrawBitmapRectTransparent(TCanvas* Canvas, int X, int Y, int DstW, int DstH, int SrcX, int SrcY, int SrcW,
                               int SrcH, TBitmap* Bitmap, TColor TransparentColor);
void DrawBitmapTransparentAt(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor TransparentColor);
// A new bitmap of Source's size on BackColor with the shape of Source (its
// pixels that are neither BackColor nor white) embossed: clBtnHighlight one
// pixel right and down, then clBtnShadow in place. Owned by the caller.
TBitmap* CreateEmbossedImage(TBitmap* Source, TColor BackColor);
// A new bitmap of Source's size on BackColor in which the pixels of
// ShapeColor are drawn in HighlightColor one pixel right and down (with
// WithHighlight) and then in ShadowColor. Owned by the caller.
TBitmap* CreateTwoToneDisabledBitmap(TBitmap* Source, TColor ShapeColor, TColor BackColor, bool WithHighlight,
                                     TColor ShadowColor, TColor HighlightColor);
inline TBitmap* CreateDisabledGlyph(TBitmap* Source, TColor ShapeColor) {
    return CreateTwoToneDisabledBitmap(Source, ShapeColor, clBtnFace, true, clBtnShadow, clBtnHighlight);
}
// Paints the opaque shape of image Index of Images: in HighlightColor one
// pixel right and down (with WithHighlight), then in ShadowColor at (X, Y).
void DrawImageListDisabled(TCustomImageList* Images, TCanvas* Canvas, int X, int Y, int Index, TColor ShadowColor,
                           TColor HighlightColor, bool WithHighlight);

// Paints into Canvas, in Control's coordinates, what lies behind the
// windowless Control: its parent's background and own painting, then the
// visible windowless siblings below Control that overlap it. The parent and
// each sibling are marked csPaintCopy while they paint.
void PaintParentBackground(TControl* Control, TCanvas* Canvas);
// Draws the source rectangle of SrcDC stretched into the destination
// rectangle of DstDC, leaving the destination as it was where the source
// has MaskColor (palette-relative bit ignored). Palettes do not exist here;
// Palette is accepted and not used.
void MaskedStretchBlt(HDC DstDC, int DstX, int DstY, int DstW, int DstH, HDC SrcDC, int SrcX, int SrcY, int SrcW,
                      int SrcH, TColor MaskColor, void* Palette = nullptr);
