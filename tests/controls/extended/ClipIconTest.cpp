// Icons at their real size: the entry that suits the screen, its pixels and
// mask, and data that lies about its sizes.
#include <gtest/gtest.h>

#include "controls/extended/ClipIcon.h"
#include "controls/extended/VCLUtils.h"
#include "gui/Forms.h"
#include "win/Windows.h"

namespace {

// Appends the lowest bytes of v, least significant first, as icon files store numbers: Put(s,
// 0x0102, 2) adds 02 01.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
}

// Bits and ColorCount are independent on purpose: the directory byte steers which entry is chosen,
// while Bits decides how its pixels are stored.
struct TEntry {
    int Bits;             // 1, 4 or 32
    uint8_t ColorCount;   // the directory's colour count byte
    QRgb Colour;          // every pixel; the top-left one is see-through
};

// An icon file of 2 x 2 entries.
std::string IconFile(const std::vector<TEntry>& entries) {
    std::vector<std::string> images;
    for (const TEntry& e : entries) {
        std::string d;
        // The header fields take 16 bytes and the 24 zeros below complete the 40 that the first
        // field announces. The height is 4 for a picture of 2 rows because it counts the colour
        // rows and the mask rows together.
        Put(d, 40, 4), Put(d, 2, 4), Put(d, 4, 4), Put(d, 1, 2), Put(d, e.Bits, 2);
        d.append(24, '\0');
        // Up to 8 bits a pixel is a palette index, and only index 1 has the entry's colour. Each
        // row is padded to 4 bytes: 0xC0 sets the two leftmost 1-bit pixels, 0x11 holds two 4-bit
        // pixels of index 1.
        if (e.Bits <= 8) {
            for (int i = 0; i < (1 << e.Bits); ++i) {
                const QRgb c = i == 1 ? e.Colour : 0;
                d += std::string{char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
            }
            // Both rows: pixels of index 1.
            for (int row = 0; row < 2; ++row) Put(d, e.Bits == 1 ? 0xC0 : 0x11, 4);
        } else {
            for (int i = 0; i < 4; ++i) d += std::string{char(qBlue(e.Colour)), char(qGreen(e.Colour)), char(qRed(e.Colour)), char(255)};
        }
        // Rows are stored bottom-up, so the mask's first row is the lower one. In 0x80 the highest
        // bit, the leftmost pixel, is set.
        Put(d, 0x00, 4);   // bottom row: opaque
        Put(d, 0x80, 4);   // top row: the left pixel see-through
        images.push_back(d);
    }
    std::string s;
    Put(s, 0, 2), Put(s, 1, 2), Put(s, static_cast<uint32_t>(entries.size()), 2);
    // Pictures follow the 6-byte file header and one 16-byte directory entry each: with three
    // entries the first picture starts at 6 + 48 = 54.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        s += std::string{2, 2, char(entries[i].ColorCount), 0};
        Put(s, 1, 2), Put(s, entries[i].Bits, 2), Put(s, static_cast<uint32_t>(images[i].size()), 4), Put(s, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::string& image : images) s += image;
    return s;
}

TIconHandle ReadFile(const std::string& bytes) {
    TStringStream s(bytes);
    s.SetPosition(6);
    // The casts keep bytes from 0x80 up positive; where char is signed, 0xFF would otherwise count
    // as -1.
    const int count = static_cast<uint8_t>(bytes[4]) | (static_cast<uint8_t>(bytes[5]) << 8);
    return ReadBestIcon(&s, count, 6);
}

}  // namespace

// With colour fields 16, 0, 1 the exact 1 wins. With 16, 0 the 16 is passed over and 0 is taken;
// with 0, 16 the 0 is taken first and then gives way to the 16 behind it. With 16, 2 nothing is at
// or below 1 and the first entry stands.
TEST(ClipIcon, TheEntryWhoseColoursSuitTheScreenIsRead) {
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0);
    struct Case {
        std::vector<TEntry> Entries;
        QRgb Expected;
    };
    // A true-colour screen looks for a colour field of 1; failing that the
    // first entry at or below it, then any later one above that.
    const Case cases[] = {
        {{{4, 16, red}, {32, 0, blue}, {1, 1, green}}, green},
        {{{4, 16, red}, {32, 0, blue}}, blue},
        {{{32, 0, blue}, {4, 16, red}}, red},
        {{{4, 16, red}, {4, 2, green}}, red},
    };
    for (const Case& c : cases) {
        TIconHandle icon = ReadFile(IconFile(c.Entries));
        ASSERT_TRUE(icon);
        int width = 0, height = 0;
        IconSizeOf(icon.get(), width, height);
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(icon->Color.pixel(1, 1) & 0xFFFFFF, c.Expected & 0xFFFFFF);
        EXPECT_EQ(qAlpha(icon->Color.pixel(1, 1)), 255);
        // The top-left pixel is see-through in the colour picture as well as in the mask, even for
        // 32-bit entries whose own alpha is 255 everywhere.
        EXPECT_EQ(qAlpha(icon->Color.pixel(0, 0)), 0);
        EXPECT_EQ(icon->Mask.pixelIndex(0, 0), 1);
        EXPECT_EQ(icon->Mask.pixelIndex(1, 0), 0);
    }
}

// The good file is 86 bytes: 22 of headers and a picture of 40 header, 16 pixel and 8 mask bytes.
// Each variant breaks one promise about these sizes.
TEST(ClipIcon, DataThatLiesAboutItsSizesRaisesOutOfResources) {
    const std::string good = IconFile({{32, 0, qRgb(1, 2, 3)}});
    std::string hugeCount = good;
    // Both count bytes at 0xFF announce 65535 entries where one follows.
    hugeCount[4] = char(0xFF), hugeCount[5] = char(0xFF);
    std::string farOffset = good;
    // Byte 15 of a directory entry is the top byte of the picture's offset, so 22 becomes
    // 0x7F000016; byte 11, changed below, is the top byte of its size.
    farOffset[6 + 15] = char(0x7F);
    std::string hugeSize = good;
    hugeSize[6 + 11] = char(0x7F);
    std::string tallPicture = good;
    // The picture starts at 22 and its height 8 bytes later; setting the third byte turns 4 into
    // 0x00700004, over seven million rows.
    tallPicture[22 + 8 + 2] = char(0x70);   // the header's height
    // Cutting 20 bytes removes the mask and 12 of the 16 pixel bytes, while the directory still
    // states the full size.
    std::string wideNoPixels = good.substr(0, good.size() - 20);
    for (const std::string& bytes : {hugeCount, farOffset, hugeSize, tallPicture, wideNoPixels}) {
        try {
            ReadFile(bytes);
            ADD_FAILURE() << "read";
        } catch (const EOutOfResources& e) {
            EXPECT_STREQ(e.what(), "Sistema sem recursos");
        }
    }
}

TEST(ClipIcon, RealSizeIconsSizesAndTheClipboardFormat) {
    Application->Initialize();
    QImage picture(24, 20, QImage::Format_ARGB32);
    picture.fill(qRgb(10, 200, 30));
    TIcon icon;
    icon.SetImage(picture);
    TIconHandle real = RealSizeIcon(&icon);
    int width = 0, height = 0;
    IconSizeOf(real.get(), width, height);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(real->Color.pixel(5, 5) & 0xFFFFFF, 0x0AC81Eu);
    // One larger than 256 pixels a side keeps its size.
    icon.SetImage(picture.scaled(300, 20));
    real = RealSizeIcon(&icon);
    IconSizeOf(real.get(), width, height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(real->Color.pixel(250, 5) & 0xFFFFFF, 0x0AC81Eu);

    TIconImage maskOnly;
    // Without a colour picture the mask holds two halves one above the other, so 32 rows mean an
    // icon 16 high.
    maskOnly.Mask = QImage(16, 32, QImage::Format_Mono);
    IconSizeOf(&maskOnly, width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    IconSizeOf(nullptr, width, height);
    EXPECT_EQ(width, GetSystemMetrics(SM_CXICON));

    // The startup must run before IconClipboardFormat is read. Registered formats begin at 0xC000,
    // and registering the same name again returns the same number.
    VCLUtilsStartup();
    EXPECT_GE(IconClipboardFormat, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("Quorvia Icon"), IconClipboardFormat);
    EXPECT_NE(RegisterClipboardFormat("another"), IconClipboardFormat);
}
