// File-name, text, rectangle and command-line routines of the list, button,
// edit and status controls.
#pragma once

#include <string>

#include <QRgb>

#include "gui/Buttons.h"
#include "gui/Graphics.h"
#include "win/Messages.h"

// True when Path names an existing folder.
bool FolderExists(const std::string& Path);
// True when some character of Chars occurs in Text.
bool ContainsAnyChar(const std::string& Text, const std::string& Chars);
// Not empty and free of < > " ? * |. The folder separator of this system
// ('/') and the backslash are allowed, so a path passes.
bool IsValidFileName(const std::string& Name);
// The name of the last component of Path as found on disk; empty when Path
// names nothing. Files here have one name only, so the long and the short
// name are the same.
std::string LongFileNameOf(const std::string& Path);
std::string ShortFileNameOf(const std::string& Path);
// Text followed by the folder separator, unless it is empty or ends with one.
std::string WithTrailingBackslash(const std::string& Text);
// The first of Text, then Text shortened by 2, 3, ... characters with "..."
// appended, that fits MaxWidth on Canvas; the last candidate when none fits.
std::string ShortenTextToWidth(const std::string& Text, TCanvas* Canvas, int MaxWidth);
inline int RectWidthOf(const TRect& Rect) { return Rect.Right - Rect.Left; }
inline int RectHeightOf(const TRect& Rect) { return Rect.Bottom - Rect.Top; }
// A new zero-terminated copy of Text; the caller frees it with delete[].
char* NewCStringCopy(const std::string& Text);
// Removes at most one queued message Msg for Window (a WM_QUIT taken out is
// queued again).
void RemovePendingMessage(HWND Window, UINT Msg);

// Command lines: parameters are separated by blanks; a double quote starts a
// section that may hold blanks and runs to the next double quote; the quotes
// are dropped. A parameter holds at most 256 characters (the rest is cut).
// Position is a 0-based index into Line; the next position is returned and
// Param is empty at the end of the line.
size_t NextCommandLineParam(const std::string& Line, size_t Position, std::string& Param);
int CountCommandLineParams(const std::string& Line);
// Parameter number Index (0 = the program), or the empty text.
std::string CommandLineParam(const std::string& Line, int Index);
// Program := parameter 0; Params := the others joined by blanks, those
// holding a blank in double quotes. Both empty for an empty line.
void SplitProgramAndParams(const std::string& Line, std::string& Program, std::string& Params);

// True when Key is the accelerator of Caption (the character after a single
// '&'), compared without case.
bool IsCaptionAccelerator(uint16_t Key, const std::string& Caption);

// A button face's glyph and caption along the layout's axis (across for a
// glyph left or right, down for one on top or below): the glyph Margin from
// its edge and the caption Spacing beyond it. Client, Glyph and Text are the
// sizes along that axis; the other coordinate of GlyphPos and TextPos stays.
void PlaceGlyphAndCaption(TButtonLayout Layout, int Client, int Glyph, int Text, int Margin, int Spacing,
                          TPoint& GlyphPos, TPoint& TextPos);

// The colour as an opaque pixel value.
QRgb OpaqueRgb(TColor Color);
