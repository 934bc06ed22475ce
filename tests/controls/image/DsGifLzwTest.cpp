/*
 * Checks EncodeLzw, DecodeLzw and the interlaced row order on pixels held in memory, with no GIF
 * file around them. Raster keeps the bottom-up rows the codec works on and gives access to pixels
 * counted from the top. The round-trip tests fill one, encode it, rewind the stream and decode
 * into a second raster of the same shape. Others send hand-built or damaged bytes through Decode.
 * Size and row order are not part of the code stream, so both directions must be given the same
 * ones.
 */
#include <gtest/gtest.h>

#include <random>

#include "controls/image/DsGif.h"

namespace {

// A picture of 1, 4 or 8 bits per pixel. The buffer starts zeroed, padding included, so tests can
// compare whole buffers and recognise pixels that the decoder left alone.
struct Raster {
    TDsBitmapInfoHeader Header;
    std::vector<uint8_t> Pixels;

    Raster(int width, int height, int bits) {
        Header.Width = width;
        Header.Height = height;
        Header.BitCount = static_cast<uint16_t>(bits);
        Pixels.assign(static_cast<size_t>(DibRowBytes(width, bits)) * height, 0);
    }
    // Pixel (x, y), y = 0 being the top row of the bottom-up rows.
    int Get(int x, int y) const {
        // In a raster of 4 rows, y = 0 is stored row 3. The leftmost pixel of a byte has the
        // highest bits: at 1 bit x = 9 is bit 6 of byte 1, and at 4 bits x = 3 is the low half of
        // byte 1.
        const uint8_t* row = Pixels.data() + static_cast<size_t>(Header.Height - 1 - y) * DibRowBytes(Header.Width, Header.BitCount);
        switch (Header.BitCount) {
            case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
            case 4: return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
            default: return row[x];
        }
    }
    // The value must fit the depth, below 2 at 1 bit and below 16 at 4 bits. It is not masked, so
    // a larger one can spill into a neighbouring pixel.
    void Set(int x, int y, int v) {
        uint8_t* row = Pixels.data() + static_cast<size_t>(Header.Height - 1 - y) * DibRowBytes(Header.Width, Header.BitCount);
        switch (Header.BitCount) {
            case 1: row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~(0x80 >> x % 8)) | (v << (7 - x % 8))); break;
            case 4: row[x / 2] = static_cast<uint8_t>(x % 2 ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 15) | (v << 4)); break;
            default: row[x] = static_cast<uint8_t>(v);
        }
    }
};

TMemoryStream StreamOf(const std::string& bytes) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, so without this the decoder would find nothing to
    // read.
    s.SetPosition(0);
    return s;
}

std::string Str(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// Decodes bytes into a width x height raster of 8 bits.
Raster Decode(const std::string& bytes, int width, int height, int valueBits, bool interlaced = false,
              bool tolerant = true, bool* corrupted = nullptr) {
    // The raster has 8 bits per pixel whatever valueBits says, so each decoded index gets a byte
    // of its own.
    Raster raster(width, height, 8);
    TMemoryStream s = StreamOf(bytes);
    bool c = false;
    DecodeLzw(&s, raster.Header, interlaced, nullptr, c, raster.Pixels.data(), valueBits, tolerant);
    if (corrupted) *corrupted = c;
    return raster;
}

}  // namespace

TEST(GifInterlace, RowOrderForSmallHeights) {
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {1, {0}}, {2, {0, 1}}, {3, {0, 2, 1}}, {4, {0, 2, 1, 3}}, {9, {0, 8, 4, 2, 6, 1, 3, 5, 7}},
        {17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}}};
    // Rows go by 8 from 0, by 8 from 4, by 4 from 2 and by 2 from 1. A pass without rows is
    // skipped: height 3 has no row 4, so the walk goes from 0 to 2 and then 1. It ends when the
    // next row is no longer below the height.
    for (const auto& [height, expected] : cases) {
        std::vector<int> rows;
        int pass = 0;
        for (int row = 0; row < height; row = NextInterlacedRow(row, height, pass)) rows.push_back(row);
        EXPECT_EQ(rows, expected) << "height " << height;
    }
}

TEST(GifLzw, RoundTripsEveryDepthSizeAndRowOrder) {
    struct Case {
        int Width, Height, Bits;
        bool Interlaced;
    };
    const Case cases[] = {{1, 1, 1, false}, {3, 2, 1, true},  {9, 9, 1, false},  {7, 9, 4, true},
                          {13, 5, 4, false}, {1, 17, 8, true}, {31, 3, 8, false}, {200, 150, 8, true},
                          {257, 33, 4, true}, {65, 65, 1, true}};
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        Raster source(c.Width, c.Height, c.Bits);
        // Runs and noise, so the table fills and restarts on the larger ones.
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x)
                source.Set(x, y, (x / 4 + y) % 3 == 0 ? 1 : static_cast<int>(random() % (1u << c.Bits)));
        TMemoryStream encoded;
        EncodeLzw(&encoded, source.Header, c.Interlaced, nullptr, source.Pixels.data());
        const uint8_t minimum = encoded.Bytes()[0];
        // GIF allows no code size below 2, so 1-bit pixels are written with 2. The last byte is
        // the empty sub-block that closes the data.
        EXPECT_EQ(minimum, c.Bits == 1 ? 2 : c.Bits) << c.Width << "x" << c.Height;
        EXPECT_EQ(encoded.Bytes().back(), 0);

        Raster decoded(c.Width, c.Height, c.Bits);
        encoded.SetPosition(0);
        // Starting at true shows that a good decode clears the flag itself.
        bool corrupted = true;
        DecodeLzw(&encoded, decoded.Header, c.Interlaced, nullptr, corrupted, decoded.Pixels.data(), c.Bits, false);
        EXPECT_FALSE(corrupted);
        // The whole buffers are compared, so the decoder must leave the zero padding at the row
        // ends alone too.
        EXPECT_EQ(decoded.Pixels, source.Pixels) << c.Width << "x" << c.Height << " bits " << c.Bits;
    }
}

TEST(GifLzw, TableRestartsAfter4094Codes) {
    // The raw pixels take 65536 bytes. A GIF code has at most 12 bits, so output larger than that
    // holds over 43,000 codes and the table has to restart several times.
    Raster source(256, 256, 8);
    std::mt19937 random(3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) source.Set(x, y, static_cast<int>(random() & 255));
    TMemoryStream encoded;
    EncodeLzw(&encoded, source.Header, false, nullptr, source.Pixels.data());
    // Random bytes barely compress: many more than 4094 codes were written.
    EXPECT_GT(encoded.GetSize(), 65536);
    Raster decoded(256, 256, 8);
    encoded.SetPosition(0);
    bool corrupted = false;
    DecodeLzw(&encoded, decoded.Header, false, nullptr, corrupted, decoded.Pixels.data(), 8, false);
    EXPECT_EQ(decoded.Pixels, source.Pixels);
}

TEST(GifLzw, SubBlocksAreAtMost255Bytes) {
    Raster source(300, 40, 8);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x) source.Set(x, y, (x * 7 + y * 13) & 255);
    TMemoryStream encoded;
    EncodeLzw(&encoded, source.Header, false, nullptr, source.Pixels.data());
    const auto& b = encoded.Bytes();
    // Position 0 is the code size, so the walk starts at the first length byte and jumps over each
    // block. If the lengths did not chain up to the closing 0, at() would throw instead of reading
    // past the end.
    size_t pos = 1;
    int blocks = 0;
    while (b.at(pos) != 0) {
        ++blocks;
        pos += 1 + b[pos];
    }
    EXPECT_EQ(pos, b.size() - 1);
    EXPECT_GT(blocks, 1);
}

TEST(GifLzw, DecodesHandBuiltCodes) {
    // Minimum size 2: clear 4, end 5; codes 4 0 1 2 at 3 bits, then 3 0 1 5
    // at 4 bits once entry 7 fills the 3-bit table.
    Raster r = Decode(Str({2, 4, 0x44, 0x34, 0x10, 0x05, 0}), 3, 2, 2);
    // Codes are taken from the low bits up. 0x44 gives 100 = 4, then 000 = 0, and its last two
    // bits join the lowest bit of 0x34 to make 001 = 1.
    EXPECT_EQ(r.Get(0, 0), 0);
    EXPECT_EQ(r.Get(1, 0), 1);
    EXPECT_EQ(r.Get(2, 0), 2);
    EXPECT_EQ(r.Get(0, 1), 3);
    EXPECT_EQ(r.Get(1, 1), 0);
    EXPECT_EQ(r.Get(2, 1), 1);

    // Code 6 arrives while it is the next free code: the previous string
    // plus its own first character ("0" + "0").
    Raster k = Decode(Str({2, 2, 0x84, 0x0B, 0}), 3, 1, 2);
    // The bytes 0x84 0x0B hold the 3-bit codes 4 0 6 5. Code 0 gives one pixel and code 6 gives
    // two, which fills the row of three.
    EXPECT_EQ(k.Get(0, 0), 0);
    EXPECT_EQ(k.Get(1, 0), 0);
    EXPECT_EQ(k.Get(2, 0), 0);
}

TEST(GifLzw, DamagedData) {
    Raster source(5, 4, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) source.Set(x, y, x + y * 5 + 1);
    TMemoryStream encoded;
    EncodeLzw(&encoded, source.Header, false, nullptr, source.Pixels.data());
    std::string good(encoded.Bytes().begin(), encoded.Bytes().end());

    // Running out without the end code.
    std::string cut = good.substr(0, good.size() - 6);
    // The closing 0 and five bytes of code data are gone, but the sub-block's length byte keeps
    // its old value, so the stream ends inside the block.
    cut.push_back(0);
    // EXPECT_THROW checks the type alone, so the inner handler compares the text and then throws
    // the same exception on.
    EXPECT_THROW(
        {
            try {
                Decode(cut, 5, 4, 8);
            } catch (const EInvalidGraphicOperation& e) {
                EXPECT_STREQ(e.what(), "Read error");
                throw;
            }
        },
        EInvalidGraphicOperation);

    // The end code before the last row: the rest stays at index 0.
    Raster small(2, 1, 8);
    small.Set(0, 0, 3);
    small.Set(1, 0, 3);
    TMemoryStream early;
    EncodeLzw(&early, small.Header, false, nullptr, small.Pixels.data());
    std::string earlyBytes(early.Bytes().begin(), early.Bytes().end());
    // Three rows are asked for and the data holds one. The zeros in the other two come from the
    // Raster constructor.
    Raster tall = Decode(earlyBytes, 2, 3, 8);
    EXPECT_EQ(tall.Get(1, 0), 3);
    EXPECT_EQ(tall.Get(0, 1), 0);
    EXPECT_EQ(tall.Get(1, 2), 0);

    // Codes after the last row are ignored.
    Raster narrow = Decode(good, 5, 2, 8);
    EXPECT_EQ(narrow.Get(4, 1), source.Get(4, 1));

    // A minimum code size out of range.
    for (int size : {1, 12}) {
        // 1 lies below the accepted sizes and 12 above them. The same bytes throw when tolerant is
        // off and set the corrupted flag when it is on.
        std::string bad = good;
        bad[0] = static_cast<char>(size);
        EXPECT_THROW(Decode(bad, 5, 4, 8, false, false), EInvalidGraphicOperation);
        bool corrupted = false;
        EXPECT_NO_THROW(Decode(bad, 5, 4, 8, false, true, &corrupted));
        EXPECT_TRUE(corrupted) << size;
    }

    // No code size byte at all.
    EXPECT_THROW(Decode("", 1, 1, 8), EReadError);
}

TEST(GifLzw, ReportsProgressAndEndsWithTheError) {
    Raster source(16, 16, 8);
    TMemoryStream encoded;
    std::vector<std::pair<TProgressStage, int>> reports;
    auto progress = [&](TProgressStage stage, uint8_t percent, const std::string&) {
        reports.emplace_back(stage, percent);
    };
    EncodeLzw(&encoded, source.Header, false, progress, source.Pixels.data());
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), std::make_pair(psStarting, 0));
    EXPECT_EQ(reports.back(), std::make_pair(psEnding, 100));

    std::string message;
    TMemoryStream bad;
    bad.WriteBuffer(Str({20}).data(), 1);
    bad.SetPosition(0);
    bool corrupted = false;
    // Code size 20 is refused, yet the psEnding report still arrives, carrying the error text and
    // the percentage 0.
    EXPECT_THROW(DecodeLzw(&bad, source.Header, false,
                           [&](TProgressStage stage, uint8_t percent, const std::string& m) {
                               if (stage == psEnding) message = m + "|" + std::to_string(percent);
                           },
                           corrupted, source.Pixels.data(), 8, false),
                 EInvalidGraphicOperation);
    EXPECT_EQ(message, "Size of GIF code isn't between 2 and 9|0");
}
