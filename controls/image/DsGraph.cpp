/*
 * Turns a bitmap into a complete BMP file held in memory, at a chosen colour depth.
 * ReduceBitmapColors is the main entry: most requests go straight to DibFromBitmap, which lays out
 * file header, info header, palette and bottom-up rows. A reduction to 8 bits instead takes a
 * 24-bit DIB from DibFromBitmap, lets ReduceColors24To8 pick one of six methods, and writes new
 * headers around the result. Each method fills a 256-entry palette and overwrites the 24-bit
 * pixels with palette indices in the same buffer, so the colours must be gathered before the
 * indices are written.
 */
#include "controls/image/DsGraph.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gui/DialogSeam.h"
#include "gui/Dialogs.h"
#include "gui/Forms.h"
#include "controls/image/DsUtilsConst.h"

TColorReduction DefaultColorReduction = rmPopularity;

namespace {

// The standard palettes a bitmap of another depth is mapped to.
QList<QRgb> StandardPalette(int bits) {
    QList<QRgb> colors;
    if (bits == 1) {
        colors << qRgb(0, 0, 0) << qRgb(255, 255, 255);
    } else if (bits == 4) {
        static const QRgb vga[16] = {
            qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
            qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
        for (QRgb c : vga) colors << c;
    } else {
        // A 6x6x6 cube takes the first 216 entries, with channel steps of 51 from 0 to 255.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) colors << qRgb(r * 51, g * 51, b * 51);
        // Forty greys fill the rest, from 0 to 39 * 6 = 234, so the table ends at exactly 256
        // entries.
        for (int i = 0; colors.size() < 256; ++i) colors << qRgb(i * 6, i * 6, i * 6);
    }
    return colors;
}

// The bitmap's pixels as an indexed image with at most 2^bits colours.
QImage IndexedImage(const TBitmap* bitmap, int bits) {
    // The 1-bit result is Format_Mono, whose leftmost pixel is the high bit as in a DIB, so
    // DibFromBitmap can copy its rows unchanged. The other depths come back as one byte per pixel,
    // even for 4 bits, and are packed by the caller.
    const QImage& image = bitmap->Image();
    if (bits == 1) {
        if (image.format() == QImage::Format_Mono) return image;
        if (image.format() == QImage::Format_MonoLSB) return image.convertToFormat(QImage::Format_Mono);
        return image.convertToFormat(QImage::Format_Mono, StandardPalette(1));
    }
    const int limit = 1 << bits;
    // An indexed image that already fits keeps its own palette and indices. One with too many
    // colours, say 200 for a limit of 16, falls through to the standard palette.
    if (image.format() == QImage::Format_Indexed8 && image.colorCount() <= limit) return image;
    if ((image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) && limit >= 2)
        return image.convertToFormat(QImage::Format_Indexed8);
    return image.convertToFormat(QImage::Format_Indexed8, StandardPalette(bits));
}

// Expects dib at its final length, because the file size is taken from it, and overwrites the
// bytes reserved at its front.
void PutFileHeader(std::vector<uint8_t>& dib, uint32_t headerAndPalette) {
    TDsBitmapFileHeader file;
    file.Size = static_cast<uint32_t>(dib.size());
    file.OffBits = sizeof(TDsBitmapFileHeader) + headerAndPalette;
    std::memcpy(dib.data(), &file, sizeof(file));
}

// ---------------------------------------------------------------------------
// Popularity: a fixed hash table of colours, coarsened one bit at a time
// when it overflows.

class TPopularityTable {
public:
    static constexpr int kMaxEntries = 2049;
    // More slots than entries, so a probe for a missing colour meets a free slot even when the
    // table is full. The value 0xFFFF marks a free slot and cannot clash with an entry number,
    // which stays below 2049.
    static constexpr int kSlots = 5191;

    struct Entry {
        uint8_t B, G, R;
        uint32_t Count;
        uint8_t Index;
    };

    // Applied to each colour before it is hashed or compared, so colours that differ only in
    // cleared bits share an entry. Reset leaves the masks alone, which lets a narrowing last
    // through the next count.
    uint8_t MaskR = 255, MaskG = 255, MaskB = 255;

    // Must run before the first Find: the slots start out as zero, which would read as entry 0 and
    // not as free.
    void Reset() {
        FCount = 0;
        FSlots.fill(0xFFFF);
    }

    // The entry of a colour, made when new; -1 when the table is full.
    int Find(uint8_t r, uint8_t g, uint8_t b, bool add) {
        r &= MaskR;
        g &= MaskG;
        b &= MaskB;
        // The sums are at most 510, so the product stays within 32 bits. For example (10, 20, 30)
        // gives 30 * 50 * 40 = 60000, and modulo 5191 that is slot 2899. Colours with two zero
        // channels land on slot 0 and are told apart by the linear probing below.
        int slot = static_cast<int>((static_cast<uint32_t>(r + g) * (g + b) * (b + r)) % kSlots);
        for (;;) {
            const uint16_t e = FSlots[slot];
            if (e == 0xFFFF) break;
            const Entry& entry = FEntries[e];
            if (entry.R == r && entry.G == g && entry.B == b) return e;
            if (++slot == kSlots) slot = 0;
        }
        if (!add) return -1;
        if (FCount == kMaxEntries) return -1;
        FEntries[FCount] = {b, g, r, 0, 0};
        FSlots[slot] = static_cast<uint16_t>(FCount);
        return FCount++;
    }

    // Drops one low bit from one channel per call, in the order blue, red, green, so the masks
    // never differ by more than one bit. From 255 each, three calls bring all of them to 254.
    // Entries made under the old masks are no longer valid, so the table has to be reset and
    // filled again.
    void Narrow() {
        if (MaskR < MaskG) MaskG = static_cast<uint8_t>(MaskG << 1);
        else if (MaskR > MaskB) MaskR = static_cast<uint8_t>(MaskR << 1);
        else MaskB = static_cast<uint8_t>(MaskB << 1);
    }

    int Count() const { return FCount; }
    Entry& operator[](int i) { return FEntries[i]; }

private:
    int FCount = 0;
    std::array<Entry, kMaxEntries> FEntries{};
    std::array<uint16_t, kSlots> FSlots{};
};

// Counts every colour, gives the 256 most frequent ones a palette entry and sends the others to
// the nearest of those.
uint32_t ReducePopularity(uint8_t* bits, int width, int height, TDsRGBQuad* palette) {
    constexpr int wanted = 256;
    const int rb24 = DibRowBytes(width, 24);
    const int rb8 = DibRowBytes(width, 8);
    auto table = std::make_unique<TPopularityTable>();
    // Ends after at most 13 narrowings: the masks then keep 24 - 13 = 11 bits, which is 2048
    // colours at most, and the table holds 2049.
    for (;;) {
        table->Reset();
        bool full = false;
        for (int y = 0; y < height && !full; ++y) {
            const uint8_t* p = bits + static_cast<size_t>(y) * rb24;
            for (int x = 0; x < width; ++x, p += 3) {
                const int e = table->Find(p[2], p[1], p[0], true);
                if (e < 0) {
                    full = true;
                    break;
                }
                ++(*table)[e].Count;
            }
        }
        if (!full) break;
        table->Narrow();
    }
    const int entries = table->Count();
    int i = 0;
    // Picks the largest remaining count each round. A tie goes to the colour met first, since only
    // a strictly greater count replaces the best. Setting the count to zero marks the entry as
    // placed, both for later rounds and for the nearest-colour pass.
    for (; i < wanted && i < entries; ++i) {
        int best = 0;
        uint32_t bestCount = 0;
        for (int e = 0; e < entries; ++e)
            if ((*table)[e].Count > bestCount) {
                bestCount = (*table)[e].Count;
                best = e;
            }
        auto& entry = (*table)[best];
        entry.Index = static_cast<uint8_t>(i);
        entry.Count = 0;
        palette[i] = {entry.B, entry.G, entry.R, 0};
    }
    for (int k = i; k < 256; ++k) palette[k] = {128, 128, 128, 0};
    for (int e = 0; e < entries; ++e) {
        auto& entry = (*table)[e];
        // A count is left over only when there were more than 256 entries, so the grey filler is
        // never among the candidates compared here.
        if (entry.Count == 0) continue;
        int best = 0;
        int bestDistance = INT32_MAX;
        for (int k = 0; k < wanted; ++k) {
            const int db = entry.B - palette[k].Blue;
            const int dg = entry.G - palette[k].Green;
            const int dr = entry.R - palette[k].Red;
            const int d = db * db + dg * dg + dr * dr;
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        entry.Index = static_cast<uint8_t>(best);
    }
    // The masks are still those of the last full count, so each lookup finds its entry and cannot
    // return -1.
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bits + static_cast<size_t>(y) * rb24;
        uint8_t* dst = bits + static_cast<size_t>(y) * rb8;
        for (int x = 0; x < width; ++x, src += 3)
            dst[x] = (*table)[table->Find(src[2], src[1], src[0], false)].Index;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Median cut over 4096 cells (the top 4 bits of each channel).

struct TCell {
    uint8_t C[3];   // red, green, blue, 4 bits each
    uint8_t Index;
    uint32_t Count;
    int Next;
};

// A group of occupied cells, chained from First through TCell::Next until -1. Lower and Extent are
// on the 0 to 255 scale, while the cells' components run from 0 to 15, hence the factor 16 when a
// box is split.
struct TBox {
    uint8_t Lower[3];
    uint8_t Extent[3];
    int Cells;
    uint32_t Pixels;
    int First;
};

// Ascending by one component: quicksort (middle pivot, Hoare partitioning),
// insertion sort for ranges of fewer than 8 cells.
void SortCells(std::vector<int>& a, int lo, int hi, const std::vector<TCell>& cells, int ch) {
    // Only the cell numbers in a are moved; the cells stay in place. Both bounds are inclusive,
    // and cells with equal components do not keep their order.
    auto key = [&](int i) { return cells[a[i]].C[ch]; };
    if (hi - lo + 1 < 8) {
        for (int i = lo + 1; i <= hi; ++i) {
            const int v = a[i];
            const uint8_t k = cells[v].C[ch];
            int j = i - 1;
            while (j >= lo && cells[a[j]].C[ch] >= k) {
                a[j + 1] = a[j];
                --j;
            }
            a[j + 1] = v;
        }
        return;
    }
    const uint8_t pivot = key((lo + hi) / 2);
    int i = lo, j = hi;
    while (i <= j) {
        while (key(i) < pivot) ++i;
        while (key(j) > pivot) --j;
        if (i <= j) {
            std::swap(a[i], a[j]);
            ++i;
            --j;
        }
    }
    if (lo < j) SortCells(a, lo, j, cells, ch);
    if (i < hi) SortCells(a, i, hi, cells, ch);
}

// Splits the occupied cells into up to 256 boxes and gives each box one palette entry. Returns the
// number of boxes, which is lower when the image occupies fewer than 256 cells.
uint32_t ReduceMedianCut(uint8_t* bits, int width, int height, TDsRGBQuad* palette) {
    constexpr int wanted = 256;
    const int rb24 = DibRowBytes(width, 24);
    const int rb8 = DibRowBytes(width, 8);
    std::vector<TCell> cells(4096);
    for (int n = 0; n < 4096; ++n) {
        cells[n].C[0] = static_cast<uint8_t>(n >> 8);
        cells[n].C[1] = static_cast<uint8_t>((n >> 4) & 15);
        cells[n].C[2] = static_cast<uint8_t>(n & 15);
        cells[n].Index = 0;
        cells[n].Count = 0;
        cells[n].Next = -1;
    }
    // Remembers the cell of each pixel, so the final pass needs no colours and can overwrite the
    // buffer freely.
    std::vector<uint16_t> cellOf(static_cast<size_t>(width) * height);
    size_t k = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = bits + static_cast<size_t>(y) * rb24;
        for (int x = 0; x < width; ++x, p += 3) {
            const uint16_t n = static_cast<uint16_t>(((p[2] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[0] >> 4));
            ++cells[n].Count;
            cellOf[k++] = n;
        }
    }
    std::vector<TBox> boxes;
    boxes.reserve(wanted);
    TBox first{{0, 0, 0}, {255, 255, 255}, 0, static_cast<uint32_t>(width) * height, -1};
    int last = -1;
    for (int n = 0; n < 4096; ++n) {
        if (cells[n].Count == 0) continue;
        if (last < 0) first.First = n;
        else cells[last].Next = n;
        last = n;
        ++first.Cells;
    }
    boxes.push_back(first);
    std::vector<int> sorted;
    while (static_cast<int>(boxes.size()) < wanted) {
        // Chooses the widest side among the boxes that can still be split. Ties go to the earlier
        // box, then to red before green before blue. When every box is down to one cell, no box is
        // found and the splitting ends early.
        int box = -1, ch = 0, extent = -1;
        for (int b = 0; b < static_cast<int>(boxes.size()); ++b) {
            if (boxes[b].Cells <= 1) continue;
            for (int c = 0; c < 3; ++c)
                if (boxes[b].Extent[c] > extent) {
                    extent = boxes[b].Extent[c];
                    box = b;
                    ch = c;
                }
        }
        if (box < 0) break;
        TBox& old = boxes[box];
        sorted.clear();
        for (int n = old.First; n >= 0; n = cells[n].Next) sorted.push_back(n);
        SortCells(sorted, 0, static_cast<int>(sorted.size()) - 1, cells, ch);
        for (size_t i = 0; i + 1 < sorted.size(); ++i) cells[sorted[i]].Next = sorted[i + 1];
        cells[sorted.back()].Next = -1;
        const uint32_t half = old.Pixels / 2;
        int lowerCells = 0;
        uint32_t lowerPixels = 0;
        // Cuts near the median pixel but leaves at least one cell on each side. With counts 30,
        // 10, 25, 35 half is 50: the lower box takes 30 and 10, stops because 65 would exceed 50,
        // and the upper box gets the remaining 60 pixels.
        while (lowerCells < old.Cells - 1 &&
               (lowerCells == 0 || lowerPixels + cells[sorted[lowerCells]].Count <= half)) {
            lowerPixels += cells[sorted[lowerCells]].Count;
            ++lowerCells;
        }
        TBox upper = old;
        upper.First = sorted[lowerCells];
        upper.Cells = old.Cells - lowerCells;
        upper.Pixels = old.Pixels - lowerPixels;
        // Cuts the chain between the two halves; without this the lower box would still run on
        // into the upper one's cells.
        cells[sorted[lowerCells - 1]].Next = -1;
        old.First = sorted[0];
        old.Cells = lowerCells;
        old.Pixels = lowerPixels;
        // The boxes shrink to the cells next to the cut. If the first box is cut on red between 7
        // and 8, the lower one spans 0 to 112 and the upper one starts at 128 with an extent of
        // 127.
        const uint8_t c1 = static_cast<uint8_t>(16 * cells[sorted[lowerCells - 1]].C[ch]);
        const uint8_t c2 = static_cast<uint8_t>(16 * cells[sorted[lowerCells]].C[ch]);
        const uint8_t top = static_cast<uint8_t>(old.Lower[ch] + old.Extent[ch]);
        old.Extent[ch] = static_cast<uint8_t>(c1 - old.Lower[ch]);
        upper.Extent[ch] = static_cast<uint8_t>(top - c2);
        upper.Lower[ch] = c2;
        boxes.push_back(upper);
    }
    for (int i = static_cast<int>(boxes.size()); i < 256; ++i) palette[i] = {};
    for (int b = 0; b < static_cast<int>(boxes.size()); ++b) {
        uint32_t sum[3] = {0, 0, 0};
        int count = 0;
        for (int n = boxes[b].First; n >= 0; n = cells[n].Next) {
            cells[n].Index = static_cast<uint8_t>(b);
            for (int c = 0; c < 3; ++c) sum[c] += cells[n].C[c];
            ++count;
        }
        uint8_t mean[3];
        // Averages the cells evenly, without regard to their pixel counts. The added 15 lets a
        // lone cell of 15 reach 240 + 15 = 255, and cells 3 and 5 give (128 + 15) / 2 = 71. No box
        // is without cells, so count is not zero.
        for (int c = 0; c < 3; ++c) mean[c] = static_cast<uint8_t>((16 * sum[c] + 15) / count);
        // The same 15 would turn a lone black cell into (15, 15, 15), so nearly black means are
        // set to pure black.
        if (mean[0] <= 16 && mean[1] <= 16 && mean[2] <= 16) mean[0] = mean[1] = mean[2] = 0;
        palette[b] = {mean[2], mean[1], mean[0], 0};
    }
    k = 0;
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = bits + static_cast<size_t>(y) * rb8;
        for (int x = 0; x < width; ++x) dst[x] = cells[cellOf[k++]].Index;
    }
    return static_cast<uint32_t>(boxes.size());
}

// ---------------------------------------------------------------------------
// The fixed palettes and per-pixel rules.

template <typename PixelFn>
void MapPixels(uint8_t* bits, int width, int height, PixelFn fn) {
    // Safe to run in place only in ascending order: an 8-bit row is no longer than a 24-bit one
    // and pixel x is written at or before the bytes it was read from, so unread pixels are not
    // overwritten. The stored bytes are blue, green, red; fn gets them as red, green, blue.
    const int rb24 = DibRowBytes(width, 24);
    const int rb8 = DibRowBytes(width, 8);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bits + static_cast<size_t>(y) * rb24;
        uint8_t* dst = bits + static_cast<size_t>(y) * rb8;
        for (int x = 0; x < width; ++x, src += 3) dst[x] = fn(y, x, src[2], src[1], src[0]);
    }
}

// Level index of a channel value for a palette of `levels` evenly spread levels.
std::array<uint8_t, 256> LevelTable(int levels) {
    // Adding 127 rounds to the nearest level. With 6 levels, 25 gives 252 / 255 = 0 and 26 gives
    // 257 / 255 = 1.
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>((v * (levels - 1) + 127) / 255);
    return table;
}

// Maps each channel to one of six levels and computes the index directly, with no search. For
// example (200, 100, 30) has levels 4, 2 and 1, so index 144 + 12 + 1 = 157, which is the colour
// (204, 102, 51).
uint32_t ReduceTruncate666(uint8_t* bits, int width, int height, TDsRGBQuad* palette) {
    for (int i = 0; i < 256; ++i) palette[i] = {128, 128, 128, 0};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette[r * 36 + g * 6 + b] = {static_cast<uint8_t>(b * 51), static_cast<uint8_t>(g * 51),
                                               static_cast<uint8_t>(r * 51), 0};
    static const auto level = LevelTable(6);
    MapPixels(bits, width, height, [](int, int, uint8_t r, uint8_t g, uint8_t b) {
        return static_cast<uint8_t>(level[r] * 36 + level[g] * 6 + level[b]);
    });
    return 216;
}

// Seven reds, eight greens and four blues make 224 entries; green steps by 4 and red by 8 * 4 =
// 32. For example (255, 128, 0) has levels 6, 4 and 0, so index 208, the colour (255, 146, 0).
uint32_t ReduceTruncate784(uint8_t* bits, int width, int height, TDsRGBQuad* palette) {
    static const uint8_t reds[7] = {0, 43, 85, 128, 170, 213, 255};
    static const uint8_t greens[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    static const uint8_t blues[4] = {0, 85, 170, 255};
    for (int i = 0; i < 256; ++i) palette[i] = {128, 128, 128, 0};
    for (int r = 0; r < 7; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b) palette[r * 32 + g * 4 + b] = {blues[b], greens[g], reds[r], 0};
    static const auto red = LevelTable(7);
    static const auto green = LevelTable(8);
    static const auto blue = LevelTable(4);
    MapPixels(bits, width, height, [](int, int, uint8_t r, uint8_t g, uint8_t b) {
        return static_cast<uint8_t>(red[r] * 32 + green[g] * 4 + blue[b]);
    });
    return 224;
}

// Each pixel keeps the top six bits of just one channel, chosen by its diagonal, so neighbouring
// pixels together suggest the colour. A green of 200 becomes 50 | 64 = 114, whose palette entry is
// green 200. Entries from 192 up stay black and are not used.
uint32_t ReduceChannelCycle(uint8_t* bits, int width, int height, TDsRGBQuad* palette) {
    for (int i = 0; i < 256; ++i) palette[i] = {};
    for (int i = 0; i < 64; ++i) {
        const auto v = static_cast<uint8_t>(4 * i);
        palette[i] = {0, 0, v, 0};
        palette[64 + i] = {0, v, 0, 0};
        palette[128 + i] = {v, 0, 0, 0};
    }
    MapPixels(bits, width, height, [](int y, int x, uint8_t r, uint8_t g, uint8_t b) {
        switch ((y + x) % 3) {
            case 0: return static_cast<uint8_t>(r >> 2);
            case 1: return static_cast<uint8_t>((g >> 2) | 64);
            default: return static_cast<uint8_t>((b >> 2) | 128);
        }
    });
    return 0;
}

// The palette is the identity ramp, so the index is the brightness itself. The weights add up to
// 256, which keeps white at 255 after the shift.
uint32_t ReduceGrayscale(uint8_t* bits, int width, int height, TDsRGBQuad* palette) {
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    MapPixels(bits, width, height, [](int, int, uint8_t r, uint8_t g, uint8_t b) {
        return static_cast<uint8_t>((77 * r + 150 * g + 29 * b) >> 8);
    });
    return 0;
}

// Does not return: the user sees the message first, then EAbort unwinds the caller.
[[noreturn]] void NotImplemented() {
    if (Screen) Screen->SetCursor(crDefault);
    MessageDlg(SFunctionNotImplemented, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    throw EAbort(SFunctionNotImplemented);
}

}  // namespace

int ColorCountOfPixelFormat(int pixelFormat) {
    switch (pixelFormat) {
        case pfc1bit: return 2;
        case pfc4bit: return 16;
        case pfc8bit: return 256;
        default: return 0;
    }
}

// Null and empty bitmaps report pfcOther, as do 32-bit ones. QImage has no 4-bit format, so an
// indexed image counts as 4-bit only if the TBitmap says so.
int PixelFormatOfBitmap(const TBitmap* bitmap) {
    if (!bitmap || bitmap->GetEmpty()) return pfcOther;
    const QImage& image = bitmap->Image();
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB: return pfc1bit;
        case QImage::Format_Indexed8:
            return bitmap->GetPixelFormat() == TPixelFormat::pf4bit ? pfc4bit : pfc8bit;
        case QImage::Format_BGR888:
        case QImage::Format_RGB888: return pfc24bit;
        default: return pfcOther;
    }
}

std::vector<uint8_t> DibFromBitmap(const TBitmap* bitmap, int pixelFormat) {
    if (!bitmap || bitmap->GetEmpty()) throw EInvalidGraphic(SIncorrectBitmapFormat);
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    int bits = 0;
    switch (pixelFormat) {
        case pfc1bit: bits = 1; break;
        case pfc4bit: bits = 4; break;
        case pfc8bit: bits = 8; break;
        case pfc24bit: bits = 24; break;
        default: bits = bitmap->Image().depth() == 24 ? 24 : 32; break;
    }
    const int rowBytes = DibRowBytes(width, bits);
    TDsBitmapInfoHeader info;
    info.Width = width;
    info.Height = height;
    info.BitCount = static_cast<uint16_t>(bits);
    info.SizeImage = static_cast<uint32_t>(rowBytes) * height;
    // Four bytes for each of the 2^bits entries: 8, 64 or 1024 bytes. Deeper formats have no
    // palette, and their pixels follow the info header directly.
    const uint32_t paletteBytes = bits <= 8 ? 4u << bits : 0;
    const uint32_t headerAndPalette = sizeof(info) + paletteBytes;
    // The zero fill matters: it clears row padding and unused palette entries, and the 4-bit
    // packing below ORs its halves into these bytes.
    std::vector<uint8_t> dib(sizeof(TDsBitmapFileHeader) + headerAndPalette + info.SizeImage, 0);
    std::memcpy(dib.data() + sizeof(TDsBitmapFileHeader), &info, sizeof(info));
    auto* palette = reinterpret_cast<TDsRGBQuad*>(dib.data() + sizeof(TDsBitmapFileHeader) + sizeof(info));
    uint8_t* pixels = dib.data() + sizeof(TDsBitmapFileHeader) + headerAndPalette;
    if (bits <= 8) {
        const QImage indexed = IndexedImage(bitmap, bits);
        const QList<QRgb> table = indexed.colorTable();
        for (int i = 0; i < std::min<int>(table.size(), 1 << bits); ++i)
            palette[i] = {static_cast<uint8_t>(qBlue(table[i])), static_cast<uint8_t>(qGreen(table[i])),
                          static_cast<uint8_t>(qRed(table[i])), 0};
        for (int y = 0; y < height; ++y) {
            const uchar* src = indexed.constScanLine(y);
            // DIB rows run from the bottom up, so the image's top row goes last.
            uint8_t* dst = pixels + static_cast<size_t>(height - 1 - y) * rowBytes;
            if (bits == 1) {
                std::memcpy(dst, src, (width + 7) / 8);
            } else if (bits == 8) {
                std::memcpy(dst, src, width);
            } else {
                // Two pixels share a byte, the left one in the high half: indices 3 and 10 become
                // 0x3A.
                for (int x = 0; x < width; ++x)
                    dst[x / 2] |= static_cast<uint8_t>((src[x] & 15) << ((x & 1) ? 0 : 4));
            }
        }
    } else {
        // Both formats are chosen for their byte order in memory, which on a little-endian machine
        // starts with blue, green, red as a DIB row does.
        const QImage converted =
            bitmap->Image().convertToFormat(bits == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels + static_cast<size_t>(height - 1 - y) * rowBytes, converted.constScanLine(y),
                        static_cast<size_t>(width) * bits / 8);
    }
    PutFileHeader(dib, headerAndPalette);
    return dib;
}

// Expects 24-bit rows padded as DibRowBytes gives, and room for 256 palette entries. Afterwards
// the 8-bit rows lie packed at the start of bits. The result goes into ClrImportant, where 0 means
// that all entries matter.
uint32_t ReduceColors24To8(uint8_t* bits, int width, int height, TColorReduction method, TDsRGBQuad* palette) {
    switch (method) {
        case rmPopularity: return ReducePopularity(bits, width, height, palette);
        case rmMedianCut: return ReduceMedianCut(bits, width, height, palette);
        case rmTruncate784: return ReduceTruncate784(bits, width, height, palette);
        case rmTruncate666: return ReduceTruncate666(bits, width, height, palette);
        case rmChannelCycle: return ReduceChannelCycle(bits, width, height, palette);
        case rmGrayscale: return ReduceGrayscale(bits, width, height, palette);
    }
    return 0;
}

std::unique_ptr<TMemoryStream> ReduceBitmapColors(const TBitmap* bitmap, int pixelFormat, TColorReduction method) {
    if (!bitmap || bitmap->GetEmpty()) throw EInvalidGraphic(SIncorrectBitmapFormat);
    auto stream = std::make_unique<TMemoryStream>();
    if (pixelFormat < pfc1bit || pixelFormat > pfc24bit) NotImplemented();
    // Already at the depth, or mapped by the standard palette of a small one.
    // Twenty-four bits have no palette to reduce to.
    if ((PixelFormatOfBitmap(bitmap) == pixelFormat && method != rmGrayscale) || pixelFormat != pfc8bit) {
        // The method plays no part on this path. An 8-bit bitmap asked for with rmGrayscale skips
        // it, as its colours still have to be turned into greys.
        const std::vector<uint8_t> dib = DibFromBitmap(bitmap, pixelFormat);
        stream->WriteBuffer(dib.data(), static_cast<int64_t>(dib.size()));
        stream->SetPosition(0);
        return stream;
    }
    // A working copy that the reduction overwrites, so the caller's bitmap keeps its pixels.
    std::vector<uint8_t> source = DibFromBitmap(bitmap, pfc24bit);
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    uint8_t* bits = source.data() + sizeof(TDsBitmapFileHeader) + sizeof(TDsBitmapInfoHeader);
    TDsBitmapInfoHeader info;
    info.Width = width;
    info.Height = height;
    info.BitCount = 8;
    info.SizeImage = static_cast<uint32_t>(DibRowBytes(width, 8)) * height;
    TDsRGBQuad palette[256];
    // Has to come before the headers are written, since it supplies both the palette and a field
    // of info.
    info.ClrImportant = ReduceColors24To8(bits, width, height, method, palette);
    TDsBitmapFileHeader file;
    const uint32_t headerAndPalette = sizeof(info) + sizeof(palette);
    file.Size = sizeof(file) + headerAndPalette + info.SizeImage;
    file.OffBits = sizeof(file) + headerAndPalette;
    stream->WriteBuffer(&file, sizeof(file));
    stream->WriteBuffer(&info, sizeof(info));
    stream->WriteBuffer(palette, sizeof(palette));
    // Only the packed 8-bit rows are written; what follows them in the buffer is left over from
    // the 24-bit pixels.
    stream->WriteBuffer(bits, info.SizeImage);
    stream->SetPosition(0);
    return stream;
}
