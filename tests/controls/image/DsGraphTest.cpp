/*
 * Checks the reduction of bitmaps to small palettes and the pixel format codes that go with it.
 * Reduce runs ReduceBitmapColors at 8 bits and hands the stream to Dib, which splits the bitmap
 * file into header, palette and pixel rows, so tests can compare the index and colour of single
 * pixels. The source pictures come from formulas in x and y, from which the expected values are
 * worked out. The last test calls ReduceBitmapColors directly for smaller depths and for refusals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "ImageTestSupport.h"
#include "controls/image/DsGraph.h"

namespace {

using imagetest::TrueColorBitmap;

// The parts of a bitmap file written by the reduction.
struct Dib {
    TDsBitmapInfoHeader Info;
    std::vector<TDsRGBQuad> Palette;
    std::vector<uint8_t> Bits;

    // Reads the file header, the info header, a palette of four-byte entries and then the pixels
    // from OffBits on. The structures are filled with memcpy because their place in the byte
    // buffer need not suit their alignment.
    explicit Dib(TMemoryStream& stream) {
        const auto& b = stream.Bytes();
        TDsBitmapFileHeader file;
        std::memcpy(&file, b.data(), sizeof(file));
        // Compared by value: the header is packed, its fields misaligned.
        EXPECT_EQ(uint16_t{file.Type}, 0x4D42);
        EXPECT_EQ(uint32_t{file.Size}, b.size());
        std::memcpy(&Info, b.data() + sizeof(file), sizeof(Info));
        // Up to 8 bits the palette has 2^bits entries, such as 16 at 4 bits; deeper images have
        // none.
        const int entries = Info.BitCount <= 8 ? 1 << Info.BitCount : 0;
        Palette.resize(entries);
        std::memcpy(Palette.data(), b.data() + sizeof(file) + sizeof(Info), entries * 4);
        Bits.assign(b.begin() + file.OffBits, b.end());
    }
    // The palette colour of pixel (x, y) of an 8-bit image (y from the top).
    QRgb Color(int x, int y) const {
        const TDsRGBQuad& q = Palette[Index(x, y)];
        return qRgb(q.Red, q.Green, q.Blue) & 0x00FFFFFF;
    }
    int Index(int x, int y) const {
        // Holds for 8-bit images, with one byte per pixel. Stored rows run from the bottom up, so
        // y = 0 in a height of 5 is stored row 4.
        return Bits[static_cast<size_t>(Info.Height - 1 - y) * DibRowBytes(Info.Width, 8) + x];
    }
};

Dib Reduce(const TBitmap& bitmap, TColorReduction method) {
    auto stream = ReduceBitmapColors(&bitmap, pfc8bit, method);
    EXPECT_EQ(stream->GetPosition(), 0);
    return Dib(*stream);
}

}  // namespace

TEST(DsGraph, PixelFormatCodes) {
    TBitmap empty;
    EXPECT_EQ(PixelFormatOfBitmap(&empty), pfcOther);
    EXPECT_EQ(PixelFormatOfBitmap(imagetest::IndexedBitmap(2, 2, 1, [](int, int) { return 0; }).get()), pfc1bit);
    EXPECT_EQ(PixelFormatOfBitmap(imagetest::IndexedBitmap(2, 2, 4, [](int, int) { return 0; }).get()), pfc4bit);
    EXPECT_EQ(PixelFormatOfBitmap(imagetest::IndexedBitmap(2, 2, 8, [](int, int) { return 0; }).get()), pfc8bit);
    EXPECT_EQ(PixelFormatOfBitmap(TrueColorBitmap(2, 2, [](int, int) { return 0u; }).get()), pfc24bit);
    EXPECT_EQ(ColorCountOfPixelFormat(pfc4bit), 16);
    EXPECT_EQ(ColorCountOfPixelFormat(pfc24bit), 0);
}

TEST(DsGraph, PopularityKeepsUpTo256ColoursExactly) {
    // 23 x 11 is 253 pixels, so there are at most 253 colours and at least three palette entries
    // stay unused.
    auto bitmap = TrueColorBitmap(23, 11, [](int x, int y) { return qRgb(x * 11, y * 23, (x * y) & 255); });
    std::set<QRgb> colours;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 23; ++x) colours.insert(qRgb(x * 11, y * 23, (x * y) & 255) & 0x00FFFFFF);
    ASSERT_LE(colours.size(), 256u);
    Dib dib = Reduce(*bitmap, rmPopularity);
    EXPECT_EQ(dib.Info.BitCount, 8);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 23; ++x) ASSERT_EQ(dib.Color(x, y), qRgb(x * 11, y * 23, (x * y) & 255) & 0x00FFFFFF);
    for (size_t i = colours.size(); i < 256; ++i) {
        EXPECT_EQ(dib.Palette[i].Red, 128);
        EXPECT_EQ(dib.Palette[i].Blue, 128);
    }
}

TEST(DsGraph, PopularityCoarsensBlueFirstWhenTheTableOverflows) {
    // 3000 distinct colours do not fit the 2049 entries.
    auto bitmap = TrueColorBitmap(60, 50, [](int x, int y) {
        // Each n gets a colour of its own: 2999 gives red 7, green 11 and blue 11 * 8 + 1 = 89.
        const int n = y * 60 + x;
        return qRgb(n & 15, (n >> 4) & 15, n >> 8 << 3 | (n & 1));
    });
    Dib dib = Reduce(*bitmap, rmPopularity);
    // Unused entries filled with 128 pass as well, since 128 is even.
    for (const TDsRGBQuad& q : dib.Palette) EXPECT_EQ(q.Blue & 1, 0);
}

TEST(DsGraph, MedianCut) {
    auto single = TrueColorBitmap(7, 5, [](int, int) { return qRgb(200, 100, 50); });
    Dib one = Reduce(*single, rmMedianCut);
    EXPECT_EQ(one.Info.ClrImportant, 1u);
    // Cells are formed from the top four bits: 200 >> 4 = 12, 100 >> 4 = 6 and 50 >> 4 = 3. The
    // colour therefore comes back as (207, 111, 63) and not as the exact input.
    EXPECT_EQ(one.Index(3, 2), 0);
    // The cell mean: (16 x component + 15) for one cell.
    EXPECT_EQ(one.Color(0, 0), qRgb(12 * 16 + 15, 6 * 16 + 15, 3 * 16 + 15) & 0x00FFFFFF);

    auto twoTone = TrueColorBitmap(8, 8, [](int x, int) { return x < 4 ? qRgb(5, 10, 3) : qRgb(250, 250, 250); });
    Dib two = Reduce(*twoTone, rmMedianCut);
    EXPECT_EQ(two.Info.ClrImportant, 2u);
    // The mean formula would give 15 for cell 0, but black is expected as exactly 0. At the other
    // end 250 >> 4 = 15 gives 15 * 16 + 15 = 255.
    EXPECT_EQ(two.Color(0, 0), 0u);   // near black becomes black
    EXPECT_EQ(two.Color(7, 7), qRgb(255, 255, 255) & 0x00FFFFFF);
    EXPECT_NE(two.Index(0, 0), two.Index(7, 0));
}

TEST(DsGraph, FixedPaletteMethods) {
    auto bitmap = TrueColorBitmap(3, 1, [](int x, int) {
        return x == 0 ? qRgb(255, 0, 0) : x == 1 ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
    });
    struct Case {
        TColorReduction Method;
        uint32_t Important;
        int Indices[3];
    };
    // 216 is 6 * 6 * 6 levels, indexed red * 36 + green * 6 + blue; 224 is 7 * 8 * 4, indexed red
    // * 32 + green * 4 + blue. The channel cycle puts the channel in the top two bits and the
    // value in the low six, giving 63, 127 and 191. The grey weights 77 + 150 + 29 add up to 256,
    // which the shift by 8 divides out, giving 76, 149 and 28.
    const Case cases[] = {
        {rmTruncate666, 216, {5 * 36, 5 * 6, 5}},
        {rmTruncate784, 224, {6 * 32, 7 * 4, 3}},
        // One channel per pixel by (stored row + column) mod 3.
        {rmChannelCycle, 0, {255 >> 2, 64 | (255 >> 2), 128 | (255 >> 2)}},
        {rmGrayscale, 0, {77 * 255 >> 8, 150 * 255 >> 8, 29 * 255 >> 8}},
    };
    for (const Case& c : cases) {
        Dib dib = Reduce(*bitmap, c.Method);
        EXPECT_EQ(dib.Info.ClrImportant, c.Important) << c.Method;
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dib.Index(x, 0), c.Indices[x]) << c.Method << " pixel " << x;
        if (c.Method != rmChannelCycle) {
            // Pure colours land on exact palette colours (grey for grey).
            EXPECT_EQ(dib.Color(0, 0), c.Method == rmGrayscale ? qRgb(76, 76, 76) & 0xFFFFFF : 0x00FF0000u);
        }
    }
}

TEST(DsGraph, SmallDepthsAndErrors) {
    auto indexed = imagetest::IndexedBitmap(5, 3, 4, [](int x, int y) { return x + y; });
    auto same = ReduceBitmapColors(indexed.get(), pfc4bit, rmPopularity);
    Dib dib(*same);
    EXPECT_EQ(dib.Info.BitCount, 4);
    // Five 4-bit pixels need 20 bits, padded to 4 bytes, so three rows take 12 bytes.
    EXPECT_EQ(dib.Info.SizeImage, static_cast<uint32_t>(DibRowBytes(5, 4) * 3));

    auto mono = ReduceBitmapColors(TrueColorBitmap(9, 2, [](int x, int) { return x % 2 ? 0xFFFFFFu : 0u; }).get(),
                                   pfc1bit, rmPopularity);
    Dib bits1(*mono);
    EXPECT_EQ(bits1.Info.BitCount, 1);
    // The offset of one row length is the start of the second stored row, which is the top one.
    // Column 0 is the highest bit, with black as index 0 and white as 1.
    EXPECT_EQ(bits1.Bits[static_cast<size_t>(DibRowBytes(9, 1))], 0x55);   // 0 1 0 1 0 1 0 1

    TBitmap empty;
    EXPECT_THROW(ReduceBitmapColors(&empty, pfc8bit, rmPopularity), EInvalidGraphic);
    EXPECT_THROW(DibFromBitmap(&empty, pfc8bit), EInvalidGraphic);

    guitest::TResponderScope scope;
    // The scope must exist before this call, because the message is looked up in its responder
    // afterwards. Format code 7 is refused with one message and then EAbort, unlike the empty
    // bitmap above, which raises EInvalidGraphic.
    EXPECT_THROW(ReduceBitmapColors(indexed.get(), 7, rmPopularity), EAbort);
    ASSERT_EQ(scope.Responder.Messages.size(), 1u);
    EXPECT_EQ(scope.Responder.Messages[0].Text, "Function not implemented");
    EXPECT_EQ(scope.Responder.Messages[0].DlgType, TMsgDlgType::mtInformation);
}
