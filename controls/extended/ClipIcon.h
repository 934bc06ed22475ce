// Icons at the size their data was made for: the entry of an icon file
// that suits the screen, read into an icon of our own, and the clipboard
// format icons are exchanged in.
#pragma once

#include <cstdint>
#include <memory>

#include <QImage>

#include "gui/Graphics.h"

// An icon: its colour picture and its mask (1 where the icon is see-through),
// both of the icon's size. Whoever holds one owns it.
struct TIconImage {
    QImage Color;
    QImage Mask;
};
using TIconHandle = std::unique_ptr<TIconImage>;

// The clipboard format icons travel in; registered by VCLUtilsStartup.
extern UINT IconClipboardFormat;
void RegisterIconClipboardFormat();

// The colour picture's size; without one the mask's width and half its
// height; without either the system icon size.
void IconSizeOf(const TIconImage* icon, int& width, int& height);
// A new icon at the size stored in the icon's data: the system application
// icon for data of type 0, a copy of the icon's picture for a type other
// than 0 or 1, the best entry (ReadBestIcon) for an icon file.
TIconHandle RealSizeIcon(TIcon* icon);
// The entry of count directory entries (read from the stream's position)
// whose colour count suits the screen, read from its data after the
// directory; headerSize is how many bytes of the file came before the
// directory. Data that does not hold what the entry declares raises
// EOutOfResources "Sistema sem recursos", as does a picture that cannot be
// made; nothing is allocated before its size is checked against the stream.
TIconHandle ReadBestIcon(TStream* stream, int count, int headerSize);
// Bytes of a row of bits pixels, rounded up to 4.
inline int ScanlineBytes(int64_t bits) { return static_cast<int>((bits + 31) / 32 * 4); }
