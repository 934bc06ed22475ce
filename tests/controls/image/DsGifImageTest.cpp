/*
 * Checks how TDsGIFImage reads, writes, copies, draws and passes through the clipboard, mostly
 * with GIF files built byte by byte. The small builders return pieces of a file as strings, and a
 * test joins them in file order: header, extensions, image, then the ';' trailer. Load and Save
 * carry such strings into an image and back, so tests can inspect single bytes, and LoadError
 * turns a refusal into text to compare. Expected colours and offsets are worked out from these
 * pieces, so changing a builder changes the numbers the tests need.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include "ImageTestSupport.h"
#include "controls/image/DsGif.h"
#include "gui/Clipbrd.h"

using imagetest::Bytes;
using imagetest::Rgb;

namespace {

// A 3 x 2 image with a 4-colour global table (red, green, blue, white),
// a graphic control extension (white transparent, disposal 1, 100 ms) and
// the codes 0 1 2 / 3 0 1.
std::string Header(const char* signature = "GIF89a") {
    std::string s(signature);
    // Sizes are stored low byte first. In 0x81 the top bit announces a global colour table and the
    // low three bits hold 1, giving 2^(1+1) = 4 entries. The zero after it makes entry 0, red, the
    // background.
    s += Bytes({3, 0, 2, 0, 0x81, 0, 0});
    s += Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    return s;
}
// The delay counts hundredths of a second, low byte first, so 10 reads back as 100 ms. Bit 0 of
// packed turns the transparent index on and the bits from 2 up hold the disposal: 0x05 is
// transparent with disposal 1, 0x04 is disposal 1 without transparency.
std::string ControlExtension(int packed, int delay, int index) {
    return Bytes({'!', 0xF9, 4, packed, delay & 255, delay >> 8, index, 0});
}
// The high bytes of the sizes are fixed at 0, so width and height must stay below 256. The pixel
// data holds six pixels whatever size is passed.
std::string Image(int width = 3, int height = 2) {
    return Bytes({',', 0, 0, 0, 0, width, 0, height, 0, 0}) + Bytes({2, 4, 0x44, 0x34, 0x10, 0x05, 0});
}
// The text goes into one sub-block with a single length byte, so it may have at most 255
// characters.
std::string Comment(const std::string& text) {
    return Bytes({'!', 0xFE, static_cast<int>(text.size())}) + text + Bytes({0});
}
std::string TinyGif() { return Header() + ControlExtension(0x05, 10, 3) + Image() + ";"; }

std::unique_ptr<TDsGIFImage> Load(const std::string& bytes) {
    auto image = std::make_unique<TDsGIFImage>();
    TStringStream s(bytes);
    image->LoadFromStream(&s);
    return image;
}

std::string Save(TDsGIFImage& image) {
    TStringStream s;
    image.SaveToStream(&s);
    return s.DataString();
}

// The message of the EInvalidGraphicOperation that loading raises.
std::string LoadError(const std::string& bytes) {
    // Other exception types are not caught here and fail the calling test, so the kind of error is
    // checked along with its text. A file accepted by mistake shows up as "(loaded)" in the
    // comparison.
    try {
        Load(bytes);
    } catch (const EInvalidGraphicOperation& e) {
        return e.what();
    }
    return "(loaded)";
}

}  // namespace

TEST(DsGIFImage, ReadsAHandBuiltFile) {
    auto gif = Load(TinyGif());
    ASSERT_EQ(gif->GetFrameCount(), 1);
    EXPECT_EQ(gif->GetVersion(), 2);
    EXPECT_EQ(gif->GetWidth(), 3);
    EXPECT_EQ(gif->GetHeight(), 2);
    EXPECT_EQ(gif->GetBackgroundColor(), clRed);
    const QImage image = gif->ToImage();
    // The codes 0 1 2 / 3 0 1 looked up in the table. ToImage keeps the white of the transparent
    // pixel at (0, 1).
    const QRgb expected[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0xFF0000, 0x00FF00}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Rgb(image, x, y), expected[y][x]) << x << "," << y;
    TDsGIFFrame* frame = gif->GetFrame(0);
    EXPECT_EQ(frame->TransparentColor, clWhite);
    EXPECT_EQ(frame->Delay, 100);
    EXPECT_EQ(frame->Disposal, 1);
    EXPECT_TRUE(gif->GetTransparent());
    EXPECT_FALSE(gif->GetEmpty());
}

TEST(DsGIFImage, TolerantReading) {
    // Signature letters in any case, no trailer, garbage after the image.
    for (const std::string& bytes :
         {Header("gIf89A") + Image() + ";", Header() + Image(), Header() + Image() + "xyz", Header("GIF87a") + Image()})
        EXPECT_EQ(Load(bytes)->GetWidth(), 3);

    // Comments after the last image become the image's comment.
    auto commented = Load(Header() + Image() + Comment("first") + Comment("second") + ";");
    // Two comment blocks give three entries, because an entry of two line breaks is put between
    // them.
    ASSERT_EQ(commented->GetComment()->GetCount(), 3);
    EXPECT_EQ(commented->GetComment()->Get(0), "first");
    EXPECT_EQ(commented->GetComment()->Get(1), "\r\n\r\n");
    EXPECT_EQ(commented->GetComment()->Get(2), "second");

    // A frame of width or height 0 takes the screen size.
    auto zero = Load(Header() + Image(0, 0) + ";");
    EXPECT_EQ(zero->GetWidth(), 3);
    EXPECT_EQ(zero->GetHeight(), 2);

    // Two control extensions: the larger delay, the later transparency and
    // disposal.
    auto two = Load(Header() + ControlExtension(0x09, 50, 0) + ControlExtension(0x04, 20, 0) + Image() + ";");
    // The larger of 50 and 20 hundredths is 500 ms. The first extension's 0x09 asks for
    // transparency and disposal 2, but 0x04 comes later and replaces both.
    EXPECT_EQ(two->GetFrame(0)->Delay, 500);
    EXPECT_EQ(two->GetFrame(0)->TransparentColor, clNone);
    EXPECT_EQ(two->GetFrame(0)->Disposal, 1);

    // A loop extension's repeat count is held to 30000.
    auto looping = Load(Header() + Bytes({'!', 0xFF, 11}) + "NETSCAPE2.0" + Bytes({3, 1, 0xFF, 0xFF, 0}) + Image() + ";");
    // The count bytes 0xFF 0xFF make 65535, well past the limit.
    EXPECT_TRUE(looping->GetLooping());
    EXPECT_EQ(looping->GetRepeatCount(), 30000);

    // An empty stream gives an empty image.
    auto empty = Load("");
    EXPECT_TRUE(empty->GetEmpty());
    EXPECT_EQ(empty->GetWidth(), 0);
}

TEST(DsGIFImage, CorruptDataRaisesInvalidGraphicOperation) {
    const std::string tiny = TinyGif();
    // The sub-block announces 9 bytes and two follow, so the data ends inside it.
    const std::string truncatedBlock = Header() + Bytes({',', 0, 0, 0, 0, 3, 0, 2, 0, 0, 2, 9, 0x44, 0x34});
    struct Case {
        std::string Bytes;
        std::string Message;
    };
    // A stray '?' before the first image is refused, although garbage after an image is accepted
    // in TolerantReading. Ten bytes end inside the 7-byte screen description that starts at offset
    // 6. In the last case the data byte 0x44 holds the 3-bit codes 4 (clear) and 0, and the two
    // bits left over are too few for another code.
    const Case cases[] = {
        {"GIF88a" + tiny.substr(6), "Unknown GIF version"},
        {"JIF89a" + tiny.substr(6), "Unknown GIF version"},
        {Header() + Bytes({'!', 0x99, 0}) + Image(), "Incorrect GIF extention: 99"},
        {Header() + Comment("x") + "?" + Image(), "Read error"},
        {tiny.substr(0, 10), "Read error"},
        // The cut block marks the frame corrupted; decoding it then fails.
        {truncatedBlock, "Read error"},
        // Codes run out before the end code.
        {Header() + Bytes({',', 0, 0, 0, 0, 3, 0, 2, 0, 0, 2, 1, 0x44, 0}) + ";", "Read error"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadError(c.Bytes), c.Message);

    // A failed load keeps no frame that cannot be decoded.
    TDsGIFImage gif;
    TStringStream s(truncatedBlock);
    // Load gives back no object when it throws, so this load runs on a local image that can still
    // be inspected afterwards.
    EXPECT_THROW(gif.LoadFromStream(&s), EInvalidGraphicOperation);
    EXPECT_EQ(gif.GetFrameCount(), 0);
}

TEST(DsGIFImage, NoCutOrDamagedFileCrashes) {
    const std::string tiny = Header() + ControlExtension(0x05, 10, 3) + Comment("hello") + Image() + Image() + ";";
    // Every cut or damaged file either loads into a picture no larger than
    // the screen it declares, or is refused with the graphic error; any
    // other outcome (another error, a crash) fails the test.
    int refused = 0;
    // The limit 0xFFFF is the most a two-byte size field can hold, so it applies whichever size
    // bytes were damaged.
    const auto tryLoad = [&refused](const std::string& bytes) {
        try {
            const QImage image = Load(bytes)->ToImage();
            EXPECT_LE(image.width(), 0xFFFF);
            EXPECT_LE(image.height(), 0xFFFF);
        } catch (const EInvalidGraphicOperation&) {
            ++refused;
        }
    };
    // Length 0 is among the cuts. It loads as an empty image, so ToImage has to cope with an image
    // that has no frame.
    for (size_t length = 0; length < tiny.size(); ++length) tryLoad(tiny.substr(0, length));
    EXPECT_GT(refused, 0);   // a header cut short cannot be read
    // Damage starts at offset 6 so that reading gets past the signature and into the blocks. 0x21,
    // 0x2C and 0x3B are '!', ',' and ';', which can make plain data look like a new block or the
    // end of the file.
    for (size_t i = 6; i < tiny.size(); ++i)
        for (int value : {0x00, 0x21, 0x2C, 0x3B, 0x7F, 0xFF}) {
            std::string damaged = tiny;
            damaged[i] = static_cast<char>(value);
            tryLoad(damaged);
        }
    // The whole file still reads.
    EXPECT_EQ(Load(tiny)->GetWidth(), Load(TinyGif())->GetWidth());
}

TEST(DsGIFImage, RoundTripsBitmapsOfEveryDepth) {
    struct Case {
        int Width, Height, Bits;
    };
    // Odd widths give rows that end inside a byte, such as 9 pixels at 1 bit or 5 at 4 bits. The
    // 10 x 9 true-colour case has at most 90 colours, which fit a table of 256, so even 24 bits
    // can be compared exactly.
    const Case cases[] = {{1, 1, 1}, {9, 3, 1}, {5, 7, 4}, {17, 2, 4}, {3, 1, 8}, {33, 21, 8}, {10, 9, 24}};
    for (const Case& c : cases) {
        std::unique_ptr<TBitmap> source;
        if (c.Bits == 24)
            source = imagetest::TrueColorBitmap(c.Width, c.Height, [](int x, int y) { return qRgb(x * 20, y * 25, 99); });
        else
            source = imagetest::IndexedBitmap(c.Width, c.Height, c.Bits, [](int x, int y) { return x * 3 + y * 5; });
        TDsGIFImage gif;
        gif.Assign(source.get());
        const std::string bytes = Save(gif);
        EXPECT_EQ(bytes.substr(0, 6), "GIF87a");
        auto loaded = Load(bytes);
        ASSERT_EQ(loaded->GetWidth(), c.Width);
        ASSERT_EQ(loaded->GetHeight(), c.Height);
        const QImage expected = source->Image();
        const QImage actual = loaded->ToImage();
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x)
                ASSERT_EQ(Rgb(actual, x, y), Rgb(expected, x, y)) << c.Bits << " bits at " << x << "," << y;
    }
}

TEST(DsGIFImage, WrittenLayout) {
    auto first = imagetest::TrueColorBitmap(4, 4, [](int x, int y) { return qRgb(x * 60, y * 60, 0); });
    TDsGIFImage gif;
    gif.Assign(first.get());
    std::string one = Save(gif);
    // Version 87a, a global table of 256 entries, no local table.
    EXPECT_EQ(one.substr(0, 6), "GIF87a");
    // Offset 10 is the flag byte, after 6 signature and 4 size bytes. 0x80 announces the global
    // table and the low 7 gives 2^(7+1) = 256 entries.
    EXPECT_EQ(static_cast<uint8_t>(one[10]), 0x80 | (7 << 4) | 7);
    // The table takes 256 * 3 = 768 bytes after the first 13, so a ',' at offset 781 also shows
    // that no extension comes before the image. Nine bytes further on is the image's own flag
    // byte.
    EXPECT_EQ(one[13 + 768], ',');
    EXPECT_EQ(static_cast<uint8_t>(one[13 + 768 + 9]), 0);
    EXPECT_EQ(one.back(), ';');

    // A second frame: a local table, version 89a; a loop extension only now.
    auto second = imagetest::IndexedBitmap(2, 6, 4, [](int x, int y) { return x + y; });
    gif.AddFrame(second.get());
    gif.GetFrame(1)->Delay = 125;
    gif.GetFrame(1)->Left = 5;
    gif.SetLooping(true);
    gif.GetComment()->Add(std::string(300, 'c'));
    gif.GetComment()->Add("");
    std::string two = Save(gif);
    EXPECT_EQ(two.substr(0, 6), "GIF89a");
    EXPECT_NE(two.find("NETSCAPE2.0"), std::string::npos);
    // The screen has to cover both frames: the second reaches 5 + 2 = 7 across, against 4 for the
    // first, and is 6 high.
    EXPECT_EQ(gif.GetScreenWidth(), 7);
    EXPECT_EQ(gif.GetScreenHeight(), 6);
    // This finds the first control extension in the file, so the check for 12 also needs the first
    // frame to have written none.
    const size_t control = two.find(Bytes({'!', 0xF9, 4}));
    ASSERT_NE(control, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(two[control + 4]), 12);   // 125 ms as hundredths
    const size_t comment = two.find(Bytes({'!', 0xFE}));
    ASSERT_NE(comment, std::string::npos);
    // The 300 characters are cut to 255, one full sub-block. The terminator and the trailer follow
    // directly, so the empty second line adds no bytes.
    EXPECT_EQ(static_cast<uint8_t>(two[comment + 2]), 255);
    EXPECT_EQ(two.substr(comment + 3 + 255), Bytes({0}) + ";");

    auto loaded = Load(two);
    ASSERT_EQ(loaded->GetFrameCount(), 2);
    EXPECT_TRUE(loaded->GetFrame(1)->LocalColors);
    EXPECT_EQ(loaded->GetFrame(1)->Delay, 120);
    EXPECT_EQ(loaded->GetFrame(1)->Left, 5);
    // ToImage gives the current frame, so the index is set first. Pixel (1, 5) is the bottom right
    // corner of the 2 x 6 frame itself; the Left offset of 5 is not added.
    loaded->SetFrameIndex(1);
    EXPECT_EQ(Rgb(loaded->ToImage(), 1, 5), Rgb(second->Image(), 1, 5));

    TDsGIFImage single;
    single.Assign(first.get());
    single.SetLooping(true);
    EXPECT_EQ(Save(single).find("NETSCAPE2.0"), std::string::npos);
}

TEST(DsGIFImage, ReadableByQtsOwnReader) {
    auto source = imagetest::IndexedBitmap(37, 19, 8, [](int x, int y) { return (x * y + x) % 200; });
    TDsGIFImage gif;
    gif.Assign(source.get());
    const std::string bytes = Save(gif);
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // QBuffer works on the byte array it is given, so data must outlive both the buffer and the
    // reader.
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "gif");
    const QImage read = reader.read();
    ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(Rgb(read, x, y), Rgb(source->Image(), x, y));
}

TEST(DsGIFImage, CopiesShareDataAndPicturesHoldGifs) {
    auto gif = Load(TinyGif());
    const std::string before = Save(*gif);
    // Assigning an image to itself must not drop its frames before they are taken over.
    gif->Assign(gif.get());
    EXPECT_EQ(Save(*gif), before);

    TDsGIFImage copy;
    copy.Assign(gif.get());
    // SameImage tells shared data from equal data: a second load of the same bytes does not count
    // as the same image.
    EXPECT_TRUE(copy.SameImage(gif.get()));
    auto other = Load(TinyGif());
    EXPECT_FALSE(other->SameImage(gif.get()));
    EXPECT_EQ(Save(copy), before);

    TPicture picture;
    picture.SetGraphic(gif.get());
    auto* held = dynamic_cast<TDsGIFImage*>(picture.GetGraphic());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(picture.GetWidth(), 3);

    TBitmap bitmap;
    bitmap.Assign(gif.get());
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(Rgb(bitmap.Image(), 2, 0), 0x0000FFu);

    TDsGIFImage empty;
    EXPECT_THROW(Save(empty), EInvalidGraphicOperation);
    EXPECT_THROW(gif->SetWidth(10), EInvalidGraphicOperation);
}

TEST(DsGIFImage, DrawsTheTransparentColourAsTheCanvasUnderneath) {
    auto gif = Load(TinyGif());
    gif->GetFrame(0)->Left = 50;   // not used for drawing
    TBitmap target;
    target.SetPixelFormat(TPixelFormat::pf24bit);
    target.SetSize(6, 4);
    target.GetCanvas()->GetBrush()->SetColor(clYellow);
    target.GetCanvas()->FillRect(Rect(0, 0, 6, 4));
    target.GetCanvas()->StretchDraw(Rect(0, 0, 6, 4), gif.get());
    const QImage drawn = target.Image();
    // Stretching 3 x 2 to 6 x 4 makes a 2 x 2 block of each source pixel. Target (5, 0) comes from
    // source (2, 0), and both (0, 2) and (1, 3) come from the transparent (0, 1).
    EXPECT_EQ(Rgb(drawn, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(drawn, 5, 0), 0x0000FFu);
    EXPECT_EQ(Rgb(drawn, 0, 2), 0xFFFF00u);   // white pixel: the yellow underneath
    EXPECT_EQ(Rgb(drawn, 1, 3), 0xFFFF00u);
}

// The clipboard carries the first frame as a bitmap; a GIF pasted from it is
// that bitmap as its one frame; an empty GIF puts nothing there.
TEST(DsGIFImage, GoesThroughTheClipboardAsItsFirstFramesBitmap) {
    auto first = imagetest::TrueColorBitmap(4, 3, [](int x, int y) { return qRgb(x * 60, y * 80, 0); });
    auto second = imagetest::IndexedBitmap(2, 6, 4, [](int x, int y) { return x + y; });
    TDsGIFImage gif;
    gif.Assign(first.get());
    gif.AddFrame(second.get());
    // The added frame is now the current one, so finding 4 x 3 on the clipboard proves that frame
    // 0 was taken and not the current 2 x 6 frame.
    ASSERT_EQ(gif.GetFrameIndex(), 1);

    Clipboard()->Clear();
    Clipboard()->Assign(&gif);
    ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    // The handle is read as a pointer to a QImage and copied into a local value for the
    // comparisons below.
    const QImage onClipboard = *static_cast<const QImage*>(Clipboard()->GetAsHandle(CF_BITMAP));
    ASSERT_EQ(onClipboard.size(), QSize(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Rgb(onClipboard, x, y), Rgb(gif.GetFrame(0)->FrameBitmap()->Image(), x, y));

    TDsGIFImage pasted;
    pasted.Assign(Clipboard());
    ASSERT_EQ(pasted.GetFrameCount(), 1);
    EXPECT_EQ(pasted.GetWidth(), 4);
    EXPECT_EQ(pasted.GetHeight(), 3);
    EXPECT_EQ(Rgb(pasted.ToImage(), 2, 1), Rgb(onClipboard, 2, 1));

    TDsGIFImage empty;
    Clipboard()->SetAsText("texto");
    Clipboard()->Assign(&empty);
    EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
    EXPECT_EQ(Clipboard()->GetAsHandle(CF_BITMAP), nullptr);
    EXPECT_THROW(pasted.Assign(Clipboard()), EInvalidGraphic);
    EXPECT_THROW(pasted.LoadFromClipboardFormat(CF_TEXT, nullptr, nullptr), EInvalidGraphic);
}
