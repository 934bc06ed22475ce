/*
 * Reads icons from icon-file data into a colour picture and a mask of equal size. RealSizeIcon
 * saves an icon to a memory stream, reads the 6-byte header and, for type 1, lets ReadBestIcon
 * choose a directory entry and decode its bitmap; for other types it takes a ready picture and
 * derives the mask from its alpha. Sizes declared in the data are compared with the bytes present
 * before they are used, and a mismatch ends in EOutOfResources. The clipboard format number is a
 * global that stays 0 until it is registered.
 */
#include "controls/extended/ClipIcon.h"

#include <vector>

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include "gui/QtSupport.h"
#include "win/Windows.h"

UINT IconClipboardFormat = 0;

// Windows gives the same number for the same name, so registering again does no harm and programs
// using the name agree on it.
void RegisterIconClipboardFormat() { IconClipboardFormat = RegisterClipboardFormat("Quorvia Icon"); }

namespace {

[[noreturn]] void OutOfResources() { throw EOutOfResources("Sistema sem recursos"); }

// Reads a little-endian number byte by byte, so p needs no alignment: the bytes 34 12 (hex) give
// 0x1234. At most 4 bytes fit the result.
uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// The most pixels an icon entry may have.
constexpr int64_t kMaxIconPixels = int64_t(1) << 24;

// One 16-byte directory entry, filled field by field from raw bytes, so the struct's own layout
// and padding don't matter. The choice rests on Colors; Size and Offset locate the data.
struct TDirEntry {
    uint8_t Width, Height;
    uint16_t Colors;   // the colour count byte and the reserved byte
    uint16_t Planes, BitCount;
    uint32_t Size, Offset;
};

// Colours the screen shows: planes x bits per pixel, as a 16-bit count.
uint16_t WantedColors() {
    const int depth = 32;   // the screens here show true colour
    if (depth == 24) return 0;
    // The remainder keeps the shift below 32, as shifting a 32-bit value by 32 is undefined in
    // C++. A depth of 32 therefore gives 1 << 0 = 1.
    return static_cast<uint16_t>(1u << (depth % 32));
}

}  // namespace

void IconSizeOf(const TIconImage* icon, int& width, int& height) {
    if (icon && !icon->Color.isNull()) {
        width = icon->Color.width();
        height = icon->Color.height();
    } else if (icon && !icon->Mask.isNull()) {
        width = icon->Mask.width();
        // An icon without a colour picture stacks its two masks in one bitmap, so a 32x64 mask
        // means a 32x32 icon.
        height = icon->Mask.height() / 2;
    } else {
        width = GetSystemMetrics(SM_CXICON);
        height = GetSystemMetrics(SM_CYICON);
    }
}

TIconHandle ReadBestIcon(TStream* stream, int count, int headerSize) {
    const int64_t left = stream->GetSize() - stream->GetPosition();
    // An entry takes 16 bytes, so 40 bytes left can hold at most 2; a larger count is refused
    // before the vector is allocated.
    if (count <= 0 || count > left / 16) OutOfResources();
    std::vector<TDirEntry> entries(static_cast<size_t>(count));
    for (TDirEntry& e : entries) {
        uint8_t raw[16];
        stream->ReadBuffer(raw, 16);
        e = {raw[0], raw[1], static_cast<uint16_t>(Le(raw + 2, 2)), static_cast<uint16_t>(Le(raw + 4, 2)),
             static_cast<uint16_t>(Le(raw + 6, 2)), Le(raw + 8, 4), Le(raw + 12, 4)};
    }
    const uint16_t wanted = WantedColors();
    int chosen = -1;
    uint16_t reference = 0;
    for (int i = 0; i < count; ++i) {
        const uint16_t colors = entries[static_cast<size_t>(i)].Colors;
        // An exact match ends the search at once.
        if (colors == wanted) {
            chosen = i;
            break;
        }
        if (chosen < 0) {
            if (colors <= wanted) {
                chosen = i;
                reference = colors;
            }
        } else if (colors > reference) {
            chosen = i;
        }
    }
    // When no entry fits, chosen is still -1 and the first entry is taken; count is at least 1
    // here.
    const TDirEntry& entry = entries[static_cast<size_t>(std::max(chosen, 0))];
    // Offset counts from the start of the file, while the header and the directory are already
    // read. With 6 header bytes and 2 entries, 38 are behind us, so an offset of 38 skips nothing;
    // a smaller one would point into the directory and is refused. The 64-bit sums cannot wrap.
    const int64_t skip = int64_t(entry.Offset) - headerSize - 16 * int64_t(count);
    const int64_t at = stream->GetPosition() + skip;
    if (skip < 0 || entry.Size < 40 || at + entry.Size > stream->GetSize()) OutOfResources();
    stream->SetPosition(at);
    std::vector<uint8_t> data(entry.Size);
    stream->ReadBuffer(data.data(), entry.Size);

    // A bitmap information header; colour picture and mask share its height.
    const uint8_t* p = data.data();
    const uint32_t infoSize = Le(p, 4);
    const int64_t width = static_cast<int32_t>(Le(p + 4, 4));
    // The stored height covers picture and mask together, so 64 means 32 rows. The signed cast
    // lets negative sizes show up and be refused below.
    const int64_t height = static_cast<int32_t>(Le(p + 8, 4)) / 2;
    const int bits = static_cast<int>(Le(p + 14, 2));
    if (infoSize < 40 || infoSize > data.size() || width <= 0 || height <= 0 || width * height > kMaxIconPixels ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        OutOfResources();
    // Up to 8 bits a pixel is an index into a table of 4-byte colours, taken at full length: 4
    // bits give 16 x 4 = 64 bytes. Deeper pixels hold their colour directly.
    const int64_t tableSize = bits <= 8 ? (int64_t(1) << bits) * 4 : 0;
    const int64_t colorBytes = int64_t(ScanlineBytes(width * bits)) * height;
    const int64_t maskBytes = int64_t(ScanlineBytes(width)) * height;
    // A 32x32 icon with 4 bits a pixel needs 40 + 64 + 16 x 32 + 4 x 32 = 744 bytes. This check
    // keeps the row pointers below inside data.
    if (int64_t(infoSize) + tableSize + colorBytes + maskBytes > int64_t(data.size())) OutOfResources();
    const uint8_t* table = p + infoSize;
    const uint8_t* pixels = table + tableSize;
    const uint8_t* maskBits = pixels + colorBytes;

    auto icon = std::make_unique<TIconImage>();
    icon->Color = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    icon->Mask = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_Mono);
    if (icon->Color.isNull() || icon->Mask.isNull()) OutOfResources();
    icon->Mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const int colorRow = ScanlineBytes(width * bits), maskRow = ScanlineBytes(width);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom first.
        const uint8_t* row = pixels + static_cast<size_t>(height - 1 - y) * colorRow;
        const uint8_t* mrow = maskBits + static_cast<size_t>(height - 1 - y) * maskRow;
        auto* out = reinterpret_cast<QRgb*>(icon->Color.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb c;
            if (bits <= 8) {
                const int perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits. With 4 bits and x = 3, it is byte 1
                // shifted by 0, its low half.
                const int index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1 << bits) - 1);
                const uint8_t* entryColor = table + index * 4;
                // Colours are stored blue, green, red, while qRgb takes red first.
                c = qRgb(entryColor[2], entryColor[1], entryColor[0]);
            } else {
                const uint8_t* px = row + x * (bits / 8);
                c = qRgb(px[2], px[1], px[0]);
            }
            const bool clear = (mrow[x / 8] >> (7 - x % 8)) & 1;
            // The mask alone decides the alpha; the fourth byte of a 32-bit pixel is not used.
            out[x] = clear ? (c & 0x00FFFFFF) : (c | 0xFF000000u);
            icon->Mask.setPixel(x, y, clear ? 1 : 0);
        }
    }
    return icon;
}

TIconHandle RealSizeIcon(TIcon* icon) {
    // An icon larger than 256 pixels a side is written holding a PNG, which
    // ReadBestIcon does not read: its image is taken as it is.
    const bool holdsPng = icon->GetWidth() > 256 || icon->GetHeight() > 256;
    TMemoryStream stream;
    icon->SaveToStream(&stream);
    stream.SetPosition(0);
    uint8_t header[6] = {};
    if (stream.Read(header, 6) != 6) OutOfResources();
    // Type 2 steers an icon holding a PNG past ReadBestIcon to the plain copy below.
    const uint16_t type = holdsPng ? 2 : static_cast<uint16_t>(Le(header + 2, 2));
    const int count = static_cast<int>(Le(header + 4, 2));
    if (type == 1) return ReadBestIcon(&stream, count, 6);
    auto result = std::make_unique<TIconImage>();
    if (type == 0) {
        // The style that supplies the standard icon needs a running QApplication.
        EnsureQtApplication();
        const int size = GetSystemMetrics(SM_CXICON);
        result->Color = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(size, size).toImage();
    } else {
        result->Color = icon->ToImage();
    }
    if (result->Color.isNull()) OutOfResources();
    result->Mask = result->Color.createAlphaMask().convertToFormat(QImage::Format_Mono);
    // The alpha mask sets the bits of opaque pixels, whereas Mask wants 1 where the icon is
    // see-through.
    result->Mask.invertPixels();
    return result;
}
