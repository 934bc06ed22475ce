// Canvases on bitmaps, text formats, bitmaps and pictures, JPEG pictures.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPaintEngine>

extern "C" {
#include <jerror.h>
}

#include "gui/Clipbrd.h"
#include "gui/Graphics.h"
#include "gui/GuiTest.h"
#include "gui/Jpeg.h"
#include "gui/ShapedText.h"
#include "support/ChildProcess.h"
#include "support/CraftedPictures.h"
#include "support/PictureTests.h"

using namespace guitest;

namespace {

// A bitmap filled with one colour.
void Fill(TBitmap& bitmap, int width, int height, TColor color) {
    bitmap.SetSize(width, height);
    bitmap.GetCanvas()->GetBrush()->SetColor(color);
    bitmap.GetCanvas()->FillRect(Rect(0, 0, width, height));
}

std::string JpegBytes(const QImage& image, int quality = 90) {
    EnsureQtApplication();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return data.toStdString();
}

QImage Photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(200, (x * 255) / width, (y * 255) / height));
    return image;
}

TEST(GraphicsTest, ACanvasOnABitmapDrawsShapesWithThePlatformsEdges) {
    TBitmap bitmap;
    Fill(bitmap, 40, 30, clWhite);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetPen()->SetColor(clRed);
    canvas->MoveTo(30, 5);
    canvas->LineTo(5, 5);   // right to left: 30 down to 6
    canvas->GetBrush()->SetColor(clBlue);
    canvas->FrameRect(Rect(10, 10, 20, 20));
    canvas->GetBrush()->SetColor(clYellow);
    canvas->GetPen()->SetColor(clBlack);
    canvas->Ellipse(22, 10, 38, 26);
    EXPECT_EQ(canvas->GetPixel(30, 5), clRed);
    EXPECT_EQ(canvas->GetPixel(6, 5), clRed);
    EXPECT_EQ(canvas->GetPixel(5, 5), clWhite);
    EXPECT_EQ(canvas->GetPixel(10, 10), clBlue);
    EXPECT_EQ(canvas->GetPixel(19, 19), clBlue);
    EXPECT_EQ(canvas->GetPixel(15, 15), clWhite);   // a frame leaves the inside
    EXPECT_EQ(canvas->GetPixel(30, 18), clYellow);
    const QImage& image = bitmap.Image();
    EXPECT_EQ(PixelAt(image, 20, 20), clWhite);
    EXPECT_EQ(bitmap.GetCanvas()->GetClipRect(), Rect(0, 0, 40, 30));
}

TEST(GraphicsTest, CopyRectAndDrawMoveBitmapsBetweenCanvases) {
    TBitmap source, target;
    Fill(source, 10, 10, clLime);
    source.GetCanvas()->SetPixel(0, 9, clFuchsia);
    Fill(target, 20, 20, clWhite);
    target.GetCanvas()->CopyRect(Rect(0, 0, 10, 10), source.GetCanvas(), Rect(0, 0, 10, 10));
    EXPECT_EQ(target.GetCanvas()->GetPixel(5, 5), clLime);
    // Transparent: the bottom-left pixel's colour lets the target show.
    source.SetTransparent(true);
    EXPECT_EQ(source.GetTransparentColor(), clFuchsia);
    Fill(target, 20, 20, clWhite);
    target.GetCanvas()->StretchDraw(Rect(0, 0, 20, 20), &source);
    EXPECT_EQ(target.GetCanvas()->GetPixel(10, 10), clLime);
    EXPECT_EQ(target.GetCanvas()->GetPixel(0, 19), clWhite);
}

TEST(GraphicsTest, TextFormatsAlignWrapAndMeasure) {
    TBitmap bitmap;
    Fill(bitmap, 200, 60, clWhite);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetFont()->SetSize(8);
    const int width = canvas->TextWidth("Cursando");
    const int height = canvas->TextHeight("Cursando");
    EXPECT_GT(width, 20);
    EXPECT_GT(height, 8);
    EXPECT_EQ(canvas->TextExtent("Cursando"), (TSize{width, height}));

    TRect calc = Rect(0, 0, 0, 0);
    DrawTextOn(canvas->GetHandle(), "Cursando", calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.Width(), width);
    // Word breaking in a narrow rectangle makes more lines.
    TRect wrapped = Rect(0, 0, width + 2, 0);
    DrawTextOn(canvas->GetHandle(), "Cursando Trancou Matrícula", wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(wrapped.Height(), 2 * height);
    // "&" marks an access key unless DT_NOPREFIX.
    TRect prefixed = Rect(0, 0, 0, 0), plain = Rect(0, 0, 0, 0);
    DrawTextOn(canvas->GetHandle(), "&Sim", prefixed, DT_CALCRECT | DT_SINGLELINE);
    DrawTextOn(canvas->GetHandle(), "&Sim", plain, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_LT(prefixed.Width(), plain.Width());

    // Right alignment puts the text against the right edge.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas->GetFont()->SetColor(clBlack);
    TRect right = Rect(0, 0, 200, 20);
    DrawTextOn(canvas->GetHandle(), "X", right, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    const QImage& image = bitmap.Image();
    bool inkLeft = false, inkRight = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (PixelAt(image, x, y) != clWhite) (x < 100 ? inkLeft : inkRight) = true;
    EXPECT_FALSE(inkLeft);
    EXPECT_TRUE(inkRight);
}

TEST(GraphicsTest, BitmapsReadAndWriteBmpFilesAndKeepTheirPixelFormat) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    Fill(bitmap, 7, 5, clTeal);
    uint8_t* row = bitmap.ScanLine(2);
    row[0] = 0x11;   // blue
    row[1] = 0x22;   // green
    row[2] = 0x33;   // red
    TMemoryStream stream;
    bitmap.SaveToStream(&stream);
    stream.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(&stream);
    EXPECT_EQ(back.GetWidth(), 7);
    EXPECT_EQ(back.GetHeight(), 5);
    EXPECT_EQ(back.GetPixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(FromQColor(back.Image().pixelColor(0, 2)), RGB(0x33, 0x22, 0x11));
    EXPECT_EQ(FromQColor(back.Image().pixelColor(3, 3)), clTeal);
    EXPECT_THROW(back.ScanLine(5), EInvalidGraphicOperation);

    TStringStream garbage("not a bitmap at all");
    EXPECT_THROW(back.LoadFromStream(&garbage), EInvalidGraphic);
}

TEST(GraphicsTest, AJpegFileDecodesToItsSize) {
    const std::string bytes = JpegBytes(Photo(64, 48));
    TStringStream stream(bytes);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(&stream);
    EXPECT_EQ(jpeg.GetWidth(), 64);
    EXPECT_EQ(jpeg.GetHeight(), 48);
    EXPECT_FALSE(jpeg.GetEmpty());
    // The pixels are those of the photo (within JPEG's loss).
    const QColor corner = jpeg.ToImage().pixelColor(0, 0);
    EXPECT_NEAR(corner.red(), 200, 12);
    EXPECT_NEAR(corner.green(), 0, 12);
    // Written back, the bytes are the file's own.
    TMemoryStream out;
    jpeg.SaveToStream(&out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.GetSize())), bytes);

    jpeg.SetScale(TJPEGScale::jsHalf);
    EXPECT_EQ(jpeg.GetWidth(), 32);
    jpeg.SetGrayscale(true);
    const QColor gray = jpeg.ToImage().pixelColor(10, 10);
    EXPECT_EQ(gray.red(), gray.green());
    EXPECT_EQ(gray.green(), gray.blue());
}

TEST(GraphicsTest, UnreadableJpegDataRaisesTheInvalidGraphicError) {
    const std::string valid = JpegBytes(Photo(64, 48));
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"header only", valid.substr(0, 200)},
        {"garbage", std::string(500, 'x')},
        {"empty", std::string()},
        {"zero width", [&] {
             // The frame header's width (two bytes after the height) is 0.
             std::string b = valid;
             const auto sof = b.find("\xFF\xC0");
             b[sof + 7] = '\0';
             b[sof + 8] = '\0';
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStringStream stream(c.Bytes);
        TJPEGImage jpeg;
        try {
            jpeg.LoadFromStream(&stream);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find("JPEG error #"), std::string::npos);
        }
        EXPECT_TRUE(jpeg.GetEmpty());
    }
    // The program goes on: a good file still decodes.
    TStringStream again(valid);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(&again);
    EXPECT_EQ(jpeg.GetWidth(), 64);
}

// A header may claim any size: a picture beyond 2^28 pixels, or larger than
// its data can describe, is refused with the JPEG error before its bitmap is
// allocated; run under a memory limit far below what the claims would take.
TEST(GraphicsTest, AJpegClaimingMorePixelsThanAllowedOrDescribedIsRefused) {
    EnsureQtApplication();
    const std::string flat = crafted::Jpeg(16, 16, 1);
    TStringStream flatStream(flat);
    TJPEGImage small;
    small.LoadFromStream(&flatStream);
    EXPECT_EQ(small.GetWidth(), 16);
    EXPECT_EQ(small.ToImage().pixelColor(8, 8).red(), 128);
    // An arithmetic-coded picture within the bound reads as well.
    TStringStream arithmeticStream(crafted::Jpeg(16, 16, 1, true));
    TJPEGImage arithmetic;
    arithmetic.LoadFromStream(&arithmeticStream);
    EXPECT_EQ(arithmetic.GetWidth(), 16);
    EXPECT_EQ(arithmetic.GetHeight(), 16);
    // So does a progressive picture, which begins with its DC scan.
    TBitmap bitmap;
    Fill(bitmap, 40, 24, clRed);
    TJPEGImage written;
    written.Assign(&bitmap);
    written.ProgressiveEncoding = true;
    TStringStream progressiveStream;
    written.SaveToStream(&progressiveStream);
    ASSERT_NE(progressiveStream.DataString().find("\xFF\xC2"), std::string::npos);   // a progressive frame
    progressiveStream.SetPosition(0);
    TJPEGImage progressive;
    progressive.LoadFromStream(&progressiveStream);
    EXPECT_EQ(progressive.GetWidth(), 40);
    EXPECT_NEAR(progressive.ToImage().pixelColor(20, 12).red(), 255, 8);

    // A progression of many scans reads while they pass over the picture a
    // few dozen times.
    TStringStream manyScansStream(crafted::ProgressiveManyScansJpeg(64, 64, 40));
    TJPEGImage manyScans;
    manyScans.LoadFromStream(&manyScansStream);
    EXPECT_EQ(manyScans.GetWidth(), 64);

    const std::string TooBig = "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG);
    const std::string Short = "JPEG error #" + std::to_string(JWRN_JPEG_EOF);
    const std::string Bogus = "JPEG error #" + std::to_string(JWRN_BOGUS_PROGRESSION);
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Message;
    } cases[] = {
        {"60000 x 60000 in 206 bytes", crafted::Jpeg(60000, 60000, 66), TooBig},
        {"65535 x 4097: just past 2^28", crafted::Jpeg(65535, 4097, 1 << 20), TooBig},
        {"16000 x 16000 in 60 bytes of data", crafted::Jpeg(16000, 16000, 60), Short},
        {"16384 x 16384 arithmetic-coded in 205 bytes", crafted::Jpeg(16384, 16384, 109, true), Short},
        {"65535 x 4097 arithmetic-coded", crafted::Jpeg(65535, 4097, 1 << 20, true), TooBig},
        {"16384 x 16384 progressive, an AC scan first, in 473 bytes", crafted::ProgressiveAcFirstJpeg(16384, 16384),
         Short},
        // The first scan's component has a sixteenth of the blocks of each
        // of the other two, whose coefficients (a gigabyte) come first.
        {"16384 x 16384 in three components, the one scan of the first in 64 KB",
         crafted::SubsampledFirstScanJpeg(16384, 16384, 65536), Short},
        {"2048 x 2048 progressive in 1000 scans of 27 KB", crafted::ProgressiveManyScansJpeg(2048, 2048, 1000),
         Bogus},
    };
    ASSERT_EQ(cases[0].Bytes.size(), 206u);
    ASSERT_EQ(cases[3].Bytes.size(), 205u);
    ASSERT_EQ(cases[5].Bytes.size(), 473u);
    ASSERT_EQ(cases[6].Bytes.size(), 65682u);
    ASSERT_EQ(cases[7].Bytes.size(), 27332u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int code = childprocess::Run(
            [&] {
                TStringStream stream(c.Bytes);
                TJPEGImage jpeg;
                try {
                    jpeg.LoadFromStream(&stream);
                    return 1;
                } catch (const EInvalidGraphic& e) {
                    return e.what() == c.Message && jpeg.GetEmpty() ? 0 : 2;
                }
            },
            60, size_t(64) << 20);
        EXPECT_EQ(code, 0);
    }
}

TEST(GraphicsTest, BitmapsCompressToJpegAndPicturesChooseByExtension) {
    TBitmap bitmap;
    Fill(bitmap, 30, 20, clRed);
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap);
    jpeg.CompressionQuality = 95;
    const auto dir = std::filesystem::temp_directory_path() / ("quorvia-graphics-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string jpgFile = (dir / "foto.jpg").string();
    jpeg.SaveToFile(jpgFile);

    TPicture picture;
    picture.LoadFromFile(jpgFile);
    ASSERT_NE(dynamic_cast<TJPEGImage*>(picture.GetGraphic()), nullptr);
    EXPECT_EQ(picture.GetWidth(), 30);
    EXPECT_NEAR(picture.GetGraphic()->ToImage().pixelColor(15, 10).red(), 255, 8);

    // A damaged file leaves the picture as it was.
    const std::string broken = (dir / "quebrada.jpg").string();
    {
        TFileStream file(broken, fmCreate);
        file.WriteBuffer("\xFF\xD8\xFF\xE0garbage", 12);
    }
    EXPECT_THROW(picture.LoadFromFile(broken), EInvalidGraphic);
    EXPECT_EQ(picture.GetWidth(), 30);
    EXPECT_THROW(picture.LoadFromFile((dir / "x.xyz").string()), EInvalidGraphic);

    // Asking for the bitmap of a JPEG picture gives an empty bitmap.
    TBitmap* asBitmap = picture.GetBitmap();
    EXPECT_TRUE(asBitmap->GetEmpty());
    std::filesystem::remove_all(dir);
}

namespace {

// An icon file holding a PNG image of width x height grey pixels (some
// sixty kilobytes for 8000 x 8000).
std::string IconOfPng(int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    return crafted::IconHolding(picturetests::Encoded(image, "PNG"));
}

}  // namespace

// A picture file read within a bound (as the grid's picture viewer reads
// one for a record): a JPEG beyond it is read scaled down, a bitmap or icon
// beyond it, which cannot be, is refused from its header or before its 32
// bits are made (an icon's PNG of 8000 x 8000 would be a quarter of a
// gigabyte; Qt's own allocation limit refuses it too, one of 1001 x 1000
// is held to a bound of a million), and the picture stays as it was.
// Without a bound they are read.
TEST(GraphicsTest, APictureFileReadWithinABoundIsScaledOrRefused) {
    const auto dir = std::filesystem::temp_directory_path() / ("quorvia-bound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::pair<const char*, std::string> files[] = {
        {"foto.jpg", crafted::Jpeg(8192, 8192, 160000)},
        {"foto.bmp", crafted::RunLengthBmp(8192, 8192)},
        {"icone.ico", IconOfPng(8000, 8000)},
        {"pequeno.ico", IconOfPng(1001, 1000)},
    };
    for (const auto& [name, bytes] : files) {
        TFileStream file((dir / name).string(), fmCreate);
        file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    TPicture picture;
    // Refused: 0 as too large, 1 otherwise; 2 read.
    const auto refusal = [&](const char* name) {
        try {
            picture.LoadFromFile((dir / name).string());
        } catch (const EGraphicTooLarge&) {
            return 0;
        } catch (const EInvalidGraphic&) {
            return 1;
        }
        return 2;
    };
    picture.MaxPixels = 50000000;
    // The files that claim too much are read in a child (the others here: a
    // forked child waits forever for the threads of Qt's conversions).
    const int result = childprocess::Run(
        [&] { return refusal("foto.bmp") == 0 && refusal("icone.ico") == 0 && !picture.GetGraphic() ? 0 : 1; }, 60,
        size_t(256) << 20);
    EXPECT_EQ(result, 0);
    picture.LoadFromFile((dir / "foto.jpg").string());
    EXPECT_EQ(picture.GetWidth(), 4096);
    picture.MaxPixels = 1000000;
    EXPECT_EQ(refusal("pequeno.ico"), 0);
    EXPECT_EQ(picture.GetWidth(), 4096);
    picture.MaxPixels = 0;
    picture.LoadFromFile((dir / "pequeno.ico").string());
    EXPECT_EQ(picture.GetWidth(), 1001);
    std::filesystem::remove_all(dir);
}

namespace {

// An icon of the image written into stream and read back into back.
void WriteAndReadIcon(const QImage& image, TIcon& icon, TMemoryStream& stream, TIcon& back) {
    icon.SetImage(image);
    icon.SaveToStream(&stream);
    stream.SetPosition(0);
    back.LoadFromStream(&stream);
}

}  // namespace

TEST(GraphicsTest, IconsRoundTripAndKeepTheirSize) {
    TIcon icon;
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixelColor(5, 5, Qt::red);
    TMemoryStream stream;
    TIcon back;
    WriteAndReadIcon(image, icon, stream, back);
    EXPECT_EQ(back.GetWidth(), 32);
    EXPECT_EQ(back.ToImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_THROW(back.SetWidth(16), EInvalidGraphicOperation);
}

// The same icon is written as the same bytes every time, whatever the
// memory its writer takes held before: the rows of its transparency mask end
// in cleared bits past its width, where they held what the memory held.
TEST(GraphicsTest, AnIconIsWrittenAsTheSameBytesEachTime) {
    for (int width : {1, 3, 31, 33}) {
        QImage image(width, 5, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.setPixelColor(width - 1, 4, Qt::red);
        TIcon icon;
        icon.SetImage(image);
        std::vector<std::vector<uint8_t>> written;
        for (int garbage : {0x00, 0xA5, 0xFF, 0x5A}) {
            // Blocks freed holding a pattern, for the writer to take.
            for (std::size_t size = 16; size <= 4096; size *= 2) {
                void* block = std::malloc(size);
                std::memset(block, garbage, size);
                asm volatile("" : : "r"(block) : "memory");
                std::free(block);
            }
            TMemoryStream stream;
            icon.SaveToStream(&stream);
            written.push_back(stream.Bytes());
        }
        for (const auto& bytes : written) EXPECT_EQ(bytes, written.front()) << width;
        // One 32-bit image at 22: its header, its pixels, then the mask.
        const std::vector<uint8_t>& bytes = written.front();
        const std::size_t row = (width + 31) / 32 * 4, mask = 22 + 40 + std::size_t(width) * 4 * 5;
        ASSERT_EQ(bytes.size(), mask + row * 5) << width;
        for (std::size_t y = 0; y < 5; ++y)
            for (std::size_t bit = width; bit < row * 8; ++bit)
                EXPECT_EQ(bytes[mask + y * row + bit / 8] & (0x80 >> (bit % 8)), 0) << width << " row " << y;
        TStringStream back(std::string(bytes.begin(), bytes.end()));
        TIcon read;
        read.LoadFromStream(&back);
        EXPECT_EQ(read.ToImage().pixelColor(width - 1, 4), QColor(Qt::red)) << width;
        EXPECT_EQ(read.ToImage().pixelColor(0, 0).alpha(), 0) << width;
    }
}

// An icon larger than 256 pixels a side (read from an icon holding a PNG)
// is written whole and reads back as it was, where it was shrunk to 256
// pixels a side: an icon of 1000 x 20 read back as 256 x 5.
TEST(GraphicsTest, AnIconLargerThan256PixelsIsWrittenWhole) {
    for (const QSize size : {QSize(256, 256), QSize(257, 3), QSize(1000, 20), QSize(20, 1000)}) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.setPixelColor(size.width() - 1, size.height() - 1, Qt::red);
        image.setPixelColor(0, 0, QColor(0, 0, 255, 128));
        TIcon icon, back;
        TMemoryStream stream;
        WriteAndReadIcon(image, icon, stream, back);
        EXPECT_EQ(back.ToImage(), icon.ToImage()) << size.width() << " x " << size.height();
        TMemoryStream again;
        back.SaveToStream(&again);
        EXPECT_EQ(again.Bytes(), stream.Bytes()) << size.width() << " x " << size.height();
    }
}

// An icon's image may be a PNG of any size, whatever its directory says: the
// PNG's own header is checked against the caller's bound before Qt decodes
// it (Qt's allocation limit set aside: a gigabyte would pass it), with the
// error of a bitmap beyond it. Within the bound, or with none, it is read.
TEST(GraphicsTest, AnIconsPngIsHeldToTheBoundFromItsHeader) {
    struct Case {
        const char* Name;
        std::string Bytes;
        uint64_t MaxPixels;
        const char* Message;   // null: read, Width pixels wide
        int Width;
    };
    const Case cases[] = {
        {"PNG of 30000 x 30000 in 107 bytes", crafted::IconHolding(crafted::Png(30000, 30000)), 50000000,
         "Ícone de 30000 x 30000 pixels: maior do que o permitido", 0},
        {"real PNG of 8000 x 8000", IconOfPng(8000, 8000), 50000000,
         "Ícone de 8000 x 8000 pixels: maior do que o permitido", 0},
        {"PNG of 321 x 200 over 64000", IconOfPng(321, 200), 64000,
         "Ícone de 321 x 200 pixels: maior do que o permitido", 0},
        {"PNG of 320 x 200 within 64000", IconOfPng(320, 200), 64000, nullptr, 320},
        {"PNG of 24 x 16 with no bound", IconOfPng(24, 16), 0, nullptr, 24},
    };
    ASSERT_EQ(cases[0].Bytes.size(), 107u);
    for (const Case& c : cases) {
        const auto load = [&] {
            TIcon icon;
            icon.MaxPixels = c.MaxPixels;
            TStringStream s(c.Bytes);
            icon.LoadFromStream(&s);
            return icon.GetWidth();
        };
        // A refusal is read in a child; the pictures read here are small
        // enough for Qt to convert them without its threads, which a child
        // forked later would wait for forever.
        if (c.Message) EXPECT_EQ(picturetests::RefusedAsTooLarge(load, c.Message, size_t(40) << 20), 0) << c.Name;
        else EXPECT_EQ(load(), c.Width) << c.Name;
    }
}

namespace {

// Puts the bytes of a picture file on the clipboard as another program
// does, under a MIME type.
void OfferPicture(const char* mimeType, const std::string& bytes) {
    auto* data = new QMimeData;
    data->setData(mimeType, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

// A picture another program puts on the clipboard is a picture file (PNG,
// bitmap, ...): it pastes when its header declares at most 50 megapixels and
// is refused, before its pixels are made, when it declares more. A picture
// of this program is held to the same bound.
TEST(GraphicsTest, PicturesPastedFromTheClipboardAreHeldToTheBound) {
    EnsureQtApplication();
    struct Case {
        const char* Name;
        const char* MimeType;
        std::string Bytes;
        const char* Message;
    };
    const Case refused[] = {
        {"PNG of 30000 x 30000 in 85 bytes", "image/png", crafted::Png(30000, 30000),
         "Imagem da área de transferência de 30000 x 30000 pixels: maior do que o permitido"},
        {"run-length bitmap of 8192 x 8192", "image/bmp", crafted::RunLengthBmp(8192, 8192),
         "Imagem da área de transferência de 8192 x 8192 pixels: maior do que o permitido"},
        {"icon of a PNG of 30000 x 30000", "image/x-icon", crafted::IconHolding(crafted::Png(30000, 30000)),
         "Imagem da área de transferência de 30000 x 30000 pixels: maior do que o permitido"},
    };
    for (const Case& c : refused) {
        OfferPicture(c.MimeType, c.Bytes);
        EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP)) << c.Name;
        EXPECT_EQ(picturetests::RefusedAsTooLarge([] { TBitmap().Assign(Clipboard()); }, c.Message, size_t(64) << 20), 0)
            << c.Name;
    }

    QImage small(3, 2, QImage::Format_RGB32);
    small.fill(Qt::red);
    OfferPicture("image/png", picturetests::Encoded(small, "PNG"));
    ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    TBitmap pasted;
    pasted.Assign(Clipboard());
    EXPECT_EQ(pasted.GetWidth(), 3);
    EXPECT_EQ(FromQColor(pasted.Image().pixelColor(1, 1)), clRed);

    QImage wide(10000, 5001, QImage::Format_Mono);
    QGuiApplication::clipboard()->setImage(wide);
    EXPECT_THROW(pasted.Assign(Clipboard()), EGraphicTooLarge);
    EXPECT_EQ(pasted.GetWidth(), 3);
    Clipboard()->Clear();
}

TEST(GraphicsTest, TheClipboardCarriesTextAndPictures) {
    Clipboard()->SetAsText("MAT101\tCálculo I");
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->GetAsText(), "MAT101\tCálculo I");
    TBitmap bitmap;
    Fill(bitmap, 8, 6, clNavy);
    Clipboard()->Assign(&bitmap);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    TBitmap pasted;
    pasted.Assign(Clipboard());
    EXPECT_EQ(pasted.GetWidth(), 8);
    EXPECT_EQ(FromQColor(pasted.Image().pixelColor(2, 2)), clNavy);
}

TEST(GraphicsTest, ColorsResolveSystemColorsAndNames) {
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<int32_t>(GetSystemColorRGB(COLOR_BTNFACE)));
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    EXPECT_EQ(StringToColor("clTeal"), clTeal);
    EXPECT_EQ(StringToColor("$00BFFFFF"), 0x00BFFFFF);
    TFont font;
    font.SetSize(8);
    EXPECT_EQ(font.GetHeight(), -11);
    font.SetHeight(-13);
    EXPECT_EQ(font.GetSize(), 10);
}

}  // namespace

namespace {

// The rightmost column with ink of a white image, -1 when there is none.
int RightmostInk(const QImage& image) {
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) return x;
    return -1;
}

// A line of text drawn by TextRectSpaced on an image of the given resolution.
int SpacedLineEnd(int dpi, double spacing) {
    EnsureQtApplication();
    QImage image(1400, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    QPainter painter(&image);
    TCanvas canvas;
    canvas.SetHandle(&painter);
    canvas.GetFont()->SetHeight(-40);
    canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas.TextRectSpaced(Rect(0, 0, 1400, 120), 10, 10, "Aluno da Silva", spacing);
    canvas.SetHandle(nullptr);
    painter.end();
    return RightmostInk(image);
}

}  // namespace

// A spaced line gets the spacing in device pixels after each of its
// characters, whatever the device's resolution (the printer's is 600 dpi).
TEST(GraphicsTest, TextRectSpacedSpreadsALineByDevicePixels) {
    for (int dpi : {96, 600}) {
        const int plain = SpacedLineEnd(dpi, 0);
        ASSERT_GT(plain, 10) << dpi;
        // 14 characters: 13 spacings before the last one.
        EXPECT_NEAR(SpacedLineEnd(dpi, 3.0) - plain, 39, 2) << dpi;
        EXPECT_NEAR(SpacedLineEnd(dpi, 0.5) - plain, 6.5, 2) << dpi;
    }
}

// The focus frame inverts the pixels a dotted line stroked in exclusive-or
// covers (its gaps by the painter's background colour when that is opaque),
// wherever it stands, however the painter is shifted and clipped, on devices
// with and without alpha; drawn twice it leaves nothing.
TEST(GraphicsTest, TheFocusFrameInvertsTheDottedLinesPixels) {
    EnsureQtApplication();
    struct TCase {
        QImage::Format Format;
        QRect Frame;
        QPoint Shift;
        QRect Clip;          // null: none
        QColor Background = {};  // invalid: a transparent background
    };
    const TCase cases[] = {
        {QImage::Format_RGB32, {3, 4, 1, 1}, {0, 0}, {}},
        {QImage::Format_RGB32, {3, 4, 2, 5}, {0, 0}, {}},
        {QImage::Format_RGB32, {5, 2, 7, 3}, {1, 2}, {}},
        {QImage::Format_RGB32, {2, 3, 40, 12}, {0, 0}, {}},
        {QImage::Format_RGB32, {1, 1, 41, 13}, {3, 1}, {}},
        {QImage::Format_RGB32, {6, 5, 37, 20}, {-2, 1}, {10, 0, 15, 14}},
        {QImage::Format_RGB32, {0, 0, 60, 30}, {0, 0}, {}},
        {QImage::Format_RGB32, {2, 3, 40, 12}, {1, 1}, {}, QColor(0xCC, 0xFF, 0xCC)},
        {QImage::Format_RGB32, {2, 3, 40, 12}, {1, 1}, {}, QColor(0x40, 0x80, 0x20)},
        {QImage::Format_RGB32, {3, 4, 2, 5}, {0, 0}, {}, QColor(0x40, 0x80, 0x20)},
        // Reaching past the image's top or bottom, and a wide one as a grid's row.
        {QImage::Format_RGB32, {2, 30, 40, 15}, {0, 0}, {}},
        {QImage::Format_RGB32, {50, -6, 20, 9}, {2, 0}, {}, QColor(0x40, 0x80, 0x20)},
        {QImage::Format_RGB32, {1, 20, 61, 17}, {-1, 0}, {}},
        {QImage::Format_ARGB32_Premultiplied, {2, 3, 40, 12}, {1, 0}, {}},
        {QImage::Format_ARGB32_Premultiplied, {3, 4, 2, 5}, {0, 0}, {}},
    };
    for (const TCase& c : cases) {
        QImage base(64, 40, c.Format);
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x)
                base.setPixel(x, y, qRgba(x * 4, y * 6, (x * y) & 0xFF, c.Format == QImage::Format_RGB32 ? 255 : 255 - x));
        auto draw = [&](QImage& image, const std::function<void(QPainter&)>& frame) {
            QPainter p(&image);
            p.translate(c.Shift);
            if (!c.Clip.isNull()) p.setClipRect(c.Clip);
            if (c.Background.isValid()) {
                p.setBackgroundMode(Qt::OpaqueMode);
                p.setBackground(c.Background);
            }
            frame(p);
        };
        QImage expected = base.copy();
        draw(expected, [&](QPainter& p) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 1, Qt::DotLine));
            p.drawRect(c.Frame.adjusted(0, 0, -1, -1));
        });
        if (c.Frame.width() > 1) {
            ASSERT_NE(expected, base);  // a single pixel's line is empty
        }
        QImage drawn = base.copy();
        draw(drawn, [&](QPainter& p) { DrawFocusFrame(&p, c.Frame); });
        EXPECT_EQ(drawn, expected) << c.Frame.x() << "," << c.Frame.y() << " " << c.Frame.width() << "x"
                                   << c.Frame.height();
        draw(drawn, [&](QPainter& p) { DrawFocusFrame(&p, c.Frame); });
        EXPECT_EQ(drawn, base) << c.Frame.width() << "x" << c.Frame.height();
    }
}

namespace {

// One line drawn on a white image, by drawText or from the kept glyphs
// (twice: shaped, then kept).
QImage LineImage(const QString& text, const QFont& font, QImage::Format format, int dpi, QPoint shift,
                 Qt::LayoutDirection direction, bool kept, bool* drawn = nullptr, const QRect* clip = nullptr) {
    QImage image(360, 60, format);
    image.fill(Qt::white);
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    QPainter painter(&image);
    painter.translate(shift);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x40, 0x90));
    painter.setLayoutDirection(direction);
    const QPointF baseline(7, 31);
    if (!kept) {
        if (clip) painter.setClipRect(*clip);
        painter.drawText(baseline, text);
    } else {
        for (int i = 0; i < 2; ++i) {
            if (i == 1) image.fill(Qt::white);
            const bool ok = DrawShapedLine(&painter, baseline, text, clip);
            if (drawn) *drawn = ok;
        }
    }
    return image;
}

}  // namespace

// Kept glyphs draw the pixels drawText gives: accents, ligatures and
// kerning, right-to-left and mixed lines, letters from a fallback font,
// spaced and bold italic fonts, on shifted painters and images of other
// resolutions.
TEST(GraphicsTest, KeptShapedLinesDrawTheSamePixelsAsDrawText) {
    EnsureQtApplication();
    QFont sans("DejaVu Sans");
    sans.setPointSize(9);
    QFont serif("Liberation Serif");
    serif.setPixelSize(15);
    serif.setBold(true);
    serif.setItalic(true);
    QFont spaced = sans;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    const QString texts[] = {
        "Aprovado",
        QString::fromUtf8("Cálculo Numérico 6 — Álgebra"),
        QString::fromUtf8("1º 2ª"),
        "office ffi AVATAR Wave To",
        QString::fromUtf8("שלום עולם"),
        QString::fromUtf8("Nome: مرحبا بالعالم 123"),
        QString::fromUtf8("e\u0301 a\u0303 trailing  "),
        QString::fromUtf8("漢字 ☃"),
    };
    struct TCase {
        QFont Font;
        QImage::Format Format;
        int Dpi;
        QPoint Shift;
        Qt::LayoutDirection Direction;
    };
    const TCase cases[] = {
        {sans, QImage::Format_ARGB32_Premultiplied, 96, {0, 0}, Qt::LeftToRight},
        {sans, QImage::Format_RGB32, 96, {2, 3}, Qt::RightToLeft},
        {serif, QImage::Format_RGB32, 144, {-1, 0}, Qt::LeftToRight},
        {spaced, QImage::Format_ARGB32_Premultiplied, 96, {1, 1}, Qt::LeftToRight},
    };
    for (const TCase& c : cases)
        for (const QString& text : texts) {
            bool drawn = false;
            const QImage kept = LineImage(text, c.Font, c.Format, c.Dpi, c.Shift, c.Direction, true, &drawn);
            ASSERT_TRUE(drawn) << text.toStdString();
            EXPECT_TRUE(kept == LineImage(text, c.Font, c.Format, c.Dpi, c.Shift, c.Direction, false))
                << text.toStdString() << " in " << c.Font.family().toStdString() << " at " << c.Dpi << " dpi";
        }
}

// A line kept inside a rectangle is cut at its edges, through a glyph or
// past the line's end, as drawText on a clipped painter cuts it; a
// rectangle that holds all of it changes nothing.
TEST(GraphicsTest, KeptShapedLinesStayInsideTheirClip) {
    EnsureQtApplication();
    QFont font("DejaVu Sans");
    font.setPixelSize(16);
    const QString text = QString::fromUtf8("Álgebra Linear gjpq");
    const QRect clips[] = {{0, 0, 360, 60}, {7, 17, 150, 18}, {10, 14, 60, 22}, {0, 0, 40, 28}, {20, 30, 300, 30}};
    for (const QRect& clip : clips) {
        bool drawn = false;
        const QImage kept =
            LineImage(text, font, QImage::Format_RGB32, 96, {1, 2}, Qt::LeftToRight, true, &drawn, &clip);
        ASSERT_TRUE(drawn);
        EXPECT_TRUE(kept == LineImage(text, font, QImage::Format_RGB32, 96, {1, 2}, Qt::LeftToRight, false, nullptr,
                                      &clip))
            << clip.x() << "," << clip.y() << " " << clip.width() << "x" << clip.height();
    }
}

// A caption drawn into a rectangle (a label's) gives the pixels and the
// height Qt's own drawing into that rectangle gives: at the top left from
// kept glyphs, whether it fits or is cut at the rectangle's edges, with
// letters from a fallback font raising its line; centred, right-aligned,
// wrapped and marked captions as before.
TEST(GraphicsTest, CaptionsDrawnIntoARectangleMatchQtsOwnDrawing) {
    EnsureQtApplication();
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    // Arabic letters come from another font, whose ascent is higher.
    QFont liberation("Liberation Sans");
    liberation.setPixelSize(17);
    struct TCase {
        const char* Text;
        UINT Format;
        int Flags;  // what Qt is asked for the same format
        QRect Box;
    };
    const int top = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextShowMnemonic;
    const int center = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const TCase cases[] = {
        {"Situação da Matrícula", DT_EXPANDTABS, top, {5, 6, 200, 20}},
        {"Situação da Matrícula", DT_EXPANDTABS, top, {5, 6, 60, 9}},
        {"Nome 漢字 ☃", DT_EXPANDTABS, top, {3, 2, 220, 40}},
        {"Nome مرحبا", DT_EXPANDTABS, top, {3, 2, 220, 40}},
        {"C.R.A.", DT_EXPANDTABS | DT_NOPREFIX, Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, {0, 0, 80, 20}},
        {"&Nome", DT_EXPANDTABS, top, {4, 4, 100, 20}},
        {"Média", DT_EXPANDTABS | DT_CENTER, (top & ~Qt::AlignLeft) | Qt::AlignHCenter, {4, 4, 100, 20}},
        {"Média", DT_EXPANDTABS | DT_RIGHT, (top & ~Qt::AlignLeft) | Qt::AlignRight, {4, 4, 100, 20}},
        {"Reprovações no curso", DT_EXPANDTABS | DT_WORDBREAK, top | Qt::TextWordWrap, {4, 4, 70, 60}},
        {"Período", DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
         {4, 4, 100, 30}},
        // A button's caption, centred both ways in boxes of odd and even
        // sizes, in one too small for it, and with nothing clipped.
        {"Editar", DT_SINGLELINE | DT_CENTER | DT_VCENTER, center, {10, 4, 75, 23}},
        {"Editar", DT_SINGLELINE | DT_CENTER | DT_VCENTER, center, {11, 5, 76, 22}},
        {"Imprimir...", DT_SINGLELINE | DT_CENTER | DT_VCENTER, center, {30, 6, 21, 9}},
        {"Imprimir...", DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOCLIP, center | Qt::TextDontClip,
         {60, 20, 21, 9}},
        {"Adicionar", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM,
         Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextShowMnemonic, {3, 3, 101, 31}},
        {"Média 8,95", DT_CENTER, (top & ~Qt::AlignLeft) | Qt::AlignHCenter, {4, 4, 101, 21}},
        // Spaces at an end, a mnemonic, a tab: Qt's own drawing.
        {"Adicionar ", DT_SINGLELINE | DT_CENTER | DT_VCENTER, center, {10, 4, 75, 23}},
        {"&Editar", DT_SINGLELINE | DT_CENTER | DT_VCENTER, center, {10, 4, 75, 23}},
        {"Nota\t9,5", DT_SINGLELINE | DT_CENTER | DT_EXPANDTABS,
         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextShowMnemonic,
         {10, 4, 120, 23}},
    };
    // Widgets paint left to right; an image painter's direction is automatic.
    for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, Qt::LeftToRight})
    for (const QFont& font : {font, liberation})
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        auto draw = [&](bool ours, int* height) {
            QImage image(240, 70, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.setLayoutDirection(direction);
            if (ours) {
                TRect rect = Rect(c.Box.left(), c.Box.top(), c.Box.right() + 1, c.Box.bottom() + 1);
                *height = DrawTextOn(&painter, c.Text, rect, c.Format);
            } else {
                QRect bounds;
                painter.drawText(c.Box, c.Flags, text, &bounds);
                *height = (c.Format & DT_SINGLELINE) ? QFontMetrics(font, &image).height() : bounds.height();
            }
            return image;
        };
        int ours = 0, qts = 0;
        const QImage mine = draw(true, &ours);
        const std::string what = std::string(c.Text) + " " + std::to_string(c.Format) + " " +
                                 font.family().toStdString() + " direction " + std::to_string(direction);
        EXPECT_TRUE(mine == draw(false, &qts)) << what;
        EXPECT_EQ(ours, qts) << what;
    }
}

// A line aligned in a box in kept glyphs gives drawText's pixels and
// bounds, for each alignment, in boxes of every size around the line's
// (odd and even leftovers, too small for it) and in two fonts.
TEST(GraphicsTest, KeptLinesAlignedInABoxDrawAsDrawText) {
    EnsureQtApplication();
    QFont dejaVu("DejaVu Sans");
    dejaVu.setPixelSize(13);
    QFont liberation("Liberation Sans");
    liberation.setPixelSize(17);
    const int alignments[] = {
        Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignBottom, Qt::AlignRight | Qt::AlignVCenter,
        Qt::AlignHCenter | Qt::AlignTop,     Qt::AlignLeft | Qt::AlignBottom,
    };
    for (const QFont& font : {dejaVu, liberation})
    for (const char* text : {"Editar", "Média 9,5", "Nome 漢字 ☃", "Nome مرحبا"})
    for (const int alignment : alignments)
    for (int width = 40; width < 48; ++width)
    for (int height = 14; height < 22; ++height) {
        const int flags = alignment | Qt::TextSingleLine;
        const QRect box(7, 5, width, height);
        QRectF placed;
        QRect bounds;
        auto draw = [&](bool kept) {
            QImage image(90, 36, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.setLayoutDirection(Qt::LeftToRight);
            if (kept)
                EXPECT_TRUE(DrawShapedLineIn(&painter, box, flags, QString::fromUtf8(text), &placed));
            else
                painter.drawText(box, flags, QString::fromUtf8(text), &bounds);
            return image;
        };
        const std::string what = std::string(text) + " " + font.family().toStdString() + " flags " +
                                 std::to_string(flags) + " " + std::to_string(width) + "x" + std::to_string(height);
        EXPECT_TRUE(draw(true) == draw(false)) << what;
        EXPECT_EQ(placed.toAlignedRect(), bounds) << what;
    }
}

// What kept glyphs could draw otherwise is left to drawText.
TEST(GraphicsTest, KeptShapedLinesLeaveOtherTextToDrawText) {
    EnsureQtApplication();
    QImage image(100, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    const QPointF at(2, 20);
    EXPECT_TRUE(DrawShapedLine(&painter, at, "plain"));
    EXPECT_FALSE(DrawShapedLine(&painter, at, "tab\there"));
    EXPECT_FALSE(DrawShapedLine(&painter, at, QString(300, QLatin1Char('x'))));
    EXPECT_FALSE(DrawShapedLine(&painter, at, ""));
    QFont underlined = painter.font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    EXPECT_FALSE(DrawShapedLine(&painter, at, "plain"));
    painter.setFont(QFont());
    painter.setBackgroundMode(Qt::OpaqueMode);
    EXPECT_FALSE(DrawShapedLine(&painter, at, "plain"));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.scale(2, 2);
    EXPECT_FALSE(DrawShapedLine(&painter, at, "plain"));
}

// A filled box with its line, kept as an image, gives the pixels of the
// fill and the line drawn into the image every time: drawn first, copied
// again in the same place or elsewhere, with the line cut at the box's
// edges, on shifted painters, in both pixel formats. What it could not
// copy exactly it leaves to the caller.
TEST(GraphicsTest, KeptBoxesDrawTheFillAndTheLineAsDrawnDirectly) {
    EnsureQtApplication();
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    struct TCase {
        QImage::Format Format;
        QPoint Shift;
        QRect Box;
        QPointF Baseline;
        QString Text;
        QColor Fill, Pen;
    };
    const TCase cases[] = {
        {QImage::Format_RGB32, {0, 0}, {10, 5, 120, 18}, {12, 19}, QString::fromUtf8("Cálculo Numérico 6"),
         QColor(0xCC, 0xFF, 0xCC), Qt::black},
        {QImage::Format_ARGB32_Premultiplied, {3, 7}, {0, 0, 60, 18}, {2, 14}, "Programação Orientada a Objetos",
         QColor(0x80, 0, 0), Qt::white},
        {QImage::Format_RGB32, {-2, 1}, {40, 20, 30, 12}, {35, 40}, "gjpq Wave", Qt::white, QColor(0x20, 0x40, 0x90)},
    };
    for (const TCase& c : cases) {
        auto draw = [&](bool kept, QPoint at, bool* drawn) {
            QImage image(220, 70, c.Format);
            image.fill(Qt::gray);
            QPainter painter(&image);
            painter.translate(c.Shift + at);
            painter.setFont(font);
            painter.setPen(c.Pen);
            if (kept) {
                *drawn = DrawShapedBox(&painter, c.Box, c.Fill, c.Baseline, c.Text);
            } else {
                painter.fillRect(c.Box, c.Fill);
                DrawShapedLine(&painter, c.Baseline, c.Text, &c.Box);
            }
            return image;
        };
        for (const QPoint at : {QPoint(0, 0), QPoint(0, 0), QPoint(17, 9)}) {
            bool drawn = false;
            const QImage kept = draw(true, at, &drawn);
            ASSERT_TRUE(drawn) << c.Text.toStdString();
            EXPECT_TRUE(kept == draw(false, at, &drawn)) << c.Text.toStdString() << " at " << at.x() << "," << at.y();
        }
    }

    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage blank = image;
    QPainter painter(&image);
    painter.setFont(font);
    const QRect box(2, 2, 80, 20);
    EXPECT_FALSE(DrawShapedBox(&painter, box, QColor(0, 0, 255, 128), {4, 16}, "plain"));
    EXPECT_FALSE(DrawShapedBox(&painter, box, Qt::yellow, {4.5, 16}, "plain"));
    EXPECT_FALSE(DrawShapedBox(&painter, box, Qt::yellow, {4, 16}, "tab\there"));
    EXPECT_FALSE(DrawShapedBox(&painter, QRect(0, 0, 300, 300), Qt::yellow, {4, 16}, "plain"));
    painter.setOpacity(0.5);
    EXPECT_FALSE(DrawShapedBox(&painter, box, Qt::yellow, {4, 16}, "plain"));
    painter.setOpacity(1);
    painter.translate(0.5, 0);
    EXPECT_FALSE(DrawShapedBox(&painter, box, Qt::yellow, {4, 16}, "plain"));
    painter.end();
    EXPECT_TRUE(image == blank);
    QImage gray(100, 40, QImage::Format_Grayscale8);
    QPainter other(&gray);
    EXPECT_FALSE(DrawShapedBox(&other, box, Qt::yellow, {4, 16}, "plain"));
}

// A box placed by the top of its line (a label's caption) gives the pixels
// of the fill and the line placed by its top drawn directly, where the
// line's ascent puts its baseline between pixels too: drawn first, copied
// again, elsewhere and on shifted painters.
TEST(GraphicsTest, KeptBoxesPlacedByTheTopOfTheLineDrawAsTheLineDrawnDirectly) {
    EnsureQtApplication();
    struct TCase {
        int PixelSize;
        QPoint Shift;
        QRect Box;
        QString Text;
        QColor Fill, Pen;
    };
    const TCase cases[] = {
        {11, {0, 0}, {8, 4, 70, 14}, QString::fromUtf8("Matrícula"), QColor(0xD4, 0xD0, 0xC8), Qt::black},
        {13, {5, 3}, {0, 0, 40, 16}, QString::fromUtf8("Situação da Matrícula"), QColor(0x80, 0, 0), Qt::white},
        {9, {-2, 7}, {30, 20, 90, 11}, "gjpq C.R.A.", Qt::white, QColor(0x20, 0x40, 0x90)},
    };
    for (const TCase& c : cases) {
        QFont font("DejaVu Sans");
        font.setPixelSize(c.PixelSize);
        auto draw = [&](bool kept, QPoint at, bool* drawn) {
            QImage image(220, 70, QImage::Format_RGB32);
            image.fill(Qt::gray);
            QPainter painter(&image);
            painter.translate(c.Shift + at);
            painter.setFont(font);
            painter.setPen(c.Pen);
            if (kept) {
                *drawn = DrawShapedBoxTop(&painter, c.Box, c.Fill, c.Box.topLeft(), c.Text);
            } else {
                painter.fillRect(c.Box, c.Fill);
                DrawShapedLineTop(&painter, c.Box.topLeft(), c.Text, &c.Box);
            }
            return image;
        };
        for (const QPoint at : {QPoint(0, 0), QPoint(0, 0), QPoint(13, 6)}) {
            bool drawn = false;
            const QImage kept = draw(true, at, &drawn);
            ASSERT_TRUE(drawn) << c.Text.toStdString();
            EXPECT_TRUE(kept == draw(false, at, &drawn)) << c.Text.toStdString() << " at " << at.x() << "," << at.y();
        }
    }
    QImage image(100, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_FALSE(DrawShapedBoxTop(&painter, QRect(2, 2, 80, 20), Qt::yellow, {2.5, 2}, "plain"));
    EXPECT_FALSE(DrawShapedBoxTop(&painter, QRect(2, 2, 80, 20), Qt::yellow, {2, 2}, ""));
}

// Boxes given the painter's resolution draw the same pixels as the fill and
// the line drawn directly with a transparent background, whatever the
// painter's background mode.
TEST(GraphicsTest, KeptBoxesGivenTheResolutionIgnoreTheBackgroundMode) {
    EnsureQtApplication();
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QRect box(6, 4, 110, 18);
    const QString text = QString::fromUtf8("Aprovação 8,95");
    auto draw = [&](bool kept, Qt::BGMode mode) {
        QImage image(140, 30, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.setBackground(Qt::red);
        painter.setBackgroundMode(mode);
        if (kept) {
            EXPECT_TRUE(DrawShapedBox(&painter, box, Qt::white, {8, 17}, text, ShapedResolution(&painter)));
            EXPECT_EQ(painter.backgroundMode(), mode);
        } else {
            painter.setBackgroundMode(Qt::TransparentMode);
            painter.fillRect(box, Qt::white);
            DrawShapedLine(&painter, {8, 17}, text, &box);
        }
        return image;
    };
    const QImage expected = draw(false, Qt::TransparentMode);
    for (Qt::BGMode mode : {Qt::OpaqueMode, Qt::TransparentMode, Qt::OpaqueMode})
        EXPECT_TRUE(draw(true, mode) == expected) << mode;
}

// Tall fills under a region of several rectangles (the paint region of a
// window around a child that paints itself), part by part, give the pixels
// of the fill made at once: solid and patterned brushes, fills that cross
// the hole, miss the region or lie in one of its rectangles, on a moved
// painter and inside a clip of the painter's own.
TEST(GraphicsTest, FillsInAPaintRegionOfSeveralRectanglesGiveTheFillsPixels) {
    EnsureQtApplication();
    const QRegion region = QRegion(0, 0, 200, 150) - QRegion(40, 30, 100, 70);
    const QBrush pattern(Qt::blue, Qt::Dense4Pattern);
    const std::vector<std::pair<QRect, QBrush>> fills = {
        {QRect(0, 0, 200, 150), QBrush(Qt::white)},   // the whole window
        {QRect(2, 5, 1, 140), QBrush(Qt::black)},     // a tall line beside the hole
        {QRect(60, 10, 1, 120), QBrush(Qt::red)},     // a tall line across it
        {QRect(30, 20, 130, 100), pattern},           // a pattern around and over it
        {QRect(50, 40, 60, 40), QBrush(Qt::yellow)},  // only over the hole
        {QRect(150, 0, 40, 140), QBrush(QColor(10, 200, 30))},
    };
    struct TCase {
        const char* What;
        QPoint Shift;
        QRect Clip;
    };
    const TCase cases[] = {
        {"plain", {}, {}},
        {"moved", {3, -4}, {}},
        {"clipped", {}, QRect(10, 15, 120, 90)},
        {"moved and clipped", {-5, 6}, QRect(0, 50, 180, 60)},
    };
    // Solid lines of a frame, filled together, over each other in turn.
    const std::vector<TColouredRect> lines = {
        {QRect(1, 8, 190, 1), Qt::white},   {QRect(1, 140, 190, 1), Qt::white},
        {QRect(1, 8, 1, 133), Qt::white},   {QRect(190, 8, 1, 133), Qt::white},
        {QRect(0, 7, 190, 1), Qt::darkGray}, {QRect(0, 139, 190, 1), Qt::darkGray},
        {QRect(0, 7, 1, 133), Qt::darkGray}, {QRect(189, 7, 1, 133), Qt::darkGray},
        {QRect(45, 35, 2, 60), Qt::magenta},  // inside the hole only
    };
    enum class TWay { Direct, Parts, Together };
    for (const TCase& c : cases) {
        auto draw = [&](TWay way) {
            QImage image(200, 150, QImage::Format_RGB32);
            image.fill(Qt::gray);
            image.paintEngine()->setSystemClip(region);
            QPainter painter(&image);
            EXPECT_EQ(painter.paintEngine()->systemClip().rectCount(), 4) << c.What;
            painter.translate(c.Shift);
            if (!c.Clip.isNull()) painter.setClipRect(c.Clip);
            for (const auto& [rect, brush] : fills) {
                if (way == TWay::Direct)
                    painter.fillRect(rect, brush);
                else
                    FillRectInRegion(&painter, rect, brush);
            }
            if (way == TWay::Together) {
                FillRectsInRegion(&painter, lines.data(), lines.size());
            } else {
                for (const TColouredRect& line : lines) painter.fillRect(line.Rect, line.Colour);
            }
            // The painter's clipping is as it was: a fill after them is cut
            // by nothing else.
            EXPECT_EQ(painter.hasClipping(), !c.Clip.isNull()) << c.What;
            painter.fillRect(QRect(0, 0, 200, 4), Qt::cyan);
            painter.end();
            image.paintEngine()->setSystemClip(QRegion());
            return image;
        };
        const QImage direct = draw(TWay::Direct);
        EXPECT_TRUE(draw(TWay::Parts) == direct) << c.What;
        EXPECT_TRUE(draw(TWay::Together) == direct) << c.What;
        EXPECT_EQ(direct.pixel(50, 40), QColor(Qt::gray).rgb()) << c.What << ": the hole is left as it was";
    }
}

// A canvas drawing text boxes on one painter reads the font's ascent once
// per font: a change of font size, face or style, or of the painter, shows
// at once, as each box drawn by a canvas of its own.
TEST(GraphicsTest, CanvasTextBoxesFollowTheFontOnOnePainter) {
    EnsureQtApplication();
    struct TStep {
        std::string Name;
        int Size;
        bool Bold;
        int Top;
    };
    const TStep steps[] = {
        {"DejaVu Sans", 8, false, 2}, {"DejaVu Sans", 8, false, 22}, {"DejaVu Sans", 16, false, 42},
        {"DejaVu Sans", 16, true, 72}, {"DejaVu Serif", 12, false, 102}, {"DejaVu Sans", 8, false, 132},
    };
    auto box = [](TCanvas* canvas, const TStep& s) {
        canvas->GetFont()->SetName(s.Name);
        canvas->GetFont()->SetSize(s.Size);
        canvas->GetFont()->SetStyle(s.Bold ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->GetBrush()->SetColor(clWhite);
        canvas->TextRect(Rect(4, s.Top, 190, s.Top + 28), 6, s.Top + 2, "Reprovado 4,5");
    };
    QImage together(200, 170, QImage::Format_RGB32), apart(200, 170, QImage::Format_RGB32);
    together.fill(Qt::gray);
    apart.fill(Qt::gray);
    {
        QPainter painter(&together);
        TCanvas canvas;
        canvas.SetHandle(&painter);
        for (const TStep& s : steps) box(&canvas, s);
        canvas.SetHandle(nullptr);
    }
    for (const TStep& s : steps) {
        QPainter painter(&apart);
        TCanvas canvas;
        canvas.SetHandle(&painter);
        box(&canvas, s);
        canvas.SetHandle(nullptr);
    }
    EXPECT_TRUE(together == apart);
    // Another painter on another image, at the same address or not.
    QImage large(200, 170, QImage::Format_RGB32);
    large.fill(Qt::gray);
    TCanvas canvas;
    {
        QPainter painter(&together);
        canvas.SetHandle(&painter);
        box(&canvas, steps[2]);
        canvas.SetHandle(nullptr);
    }
    {
        QPainter painter(&large);
        canvas.SetHandle(&painter);
        box(&canvas, steps[0]);
        canvas.SetHandle(nullptr);
    }
    QImage expected(200, 170, QImage::Format_RGB32);
    expected.fill(Qt::gray);
    {
        QPainter painter(&expected);
        TCanvas fresh;
        fresh.SetHandle(&painter);
        box(&fresh, steps[0]);
        fresh.SetHandle(nullptr);
    }
    EXPECT_TRUE(large == expected);
}

// Boxes of text a canvas draws again and again (a grid's cells) are found
// by the text as given: each box drawn, after a change of text, font
// colour, fill, size, style, face, box or place, or the same again, gives
// the fill and the line the painter draws itself.
TEST(GraphicsTest, CanvasTextBoxesFoundByTheirTextFollowEveryChange) {
    EnsureQtApplication();
    struct TStep {
        const char* What;
        std::string Text;
        TColor Pen, Fill;
        int Size;
        bool Bold;
        std::string Face;
        int Width, Dx;
    };
    const TStep steps[] = {
        {"first", "Aprovado", clBlack, clWhite, 8, false, "DejaVu Sans", 120, 2},
        {"again", "Aprovado", clBlack, clWhite, 8, false, "DejaVu Sans", 120, 2},
        {"text", "Reprovado", clBlack, clWhite, 8, false, "DejaVu Sans", 120, 2},
        {"accented text", "Não Cursou", clBlack, clWhite, 8, false, "DejaVu Sans", 120, 2},
        {"pen", "Aprovado", clRed, clWhite, 8, false, "DejaVu Sans", 120, 2},
        {"fill", "Aprovado", clRed, clYellow, 8, false, "DejaVu Sans", 120, 2},
        {"size", "Aprovado", clRed, clYellow, 11, false, "DejaVu Sans", 120, 2},
        {"style", "Aprovado", clRed, clYellow, 11, true, "DejaVu Sans", 120, 2},
        {"face", "Aprovado", clRed, clYellow, 11, true, "DejaVu Serif", 120, 2},
        {"box", "Aprovado", clRed, clYellow, 11, true, "DejaVu Serif", 40, 2},
        {"place", "Aprovado", clRed, clYellow, 11, true, "DejaVu Serif", 40, 7},
        {"back to the first", "Aprovado", clBlack, clWhite, 8, false, "DejaVu Sans", 120, 2},
    };
    QImage image(160, 24, QImage::Format_RGB32), expected(160, 24, QImage::Format_RGB32);
    QPainter painter(&image);
    TCanvas canvas;
    canvas.SetHandle(&painter);
    TFont source;
    for (const TStep& s : steps) {
        image.fill(Qt::gray);
        source.SetName(s.Face);
        source.SetSize(s.Size);
        source.SetStyle(s.Bold ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
        source.SetColor(s.Pen);
        canvas.SetFont(&source);
        canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas.GetBrush()->SetColor(s.Fill);
        const TRect r = Rect(4, 2, 4 + s.Width, 22);
        canvas.TextRect(r, r.Left + s.Dx, r.Top + 2, s.Text);

        expected.fill(Qt::gray);
        QPainter direct(&expected);
        const QRect box(r.Left, r.Top, r.Width(), r.Height());
        direct.fillRect(box, ToQColor(s.Fill));
        direct.setFont(source.QtFont());
        direct.setPen(ToQColor(s.Pen));
        direct.setClipRect(box);
        const QString text = QString::fromStdString(s.Text);
        direct.drawText(QPointF(r.Left + s.Dx, r.Top + 2 + QFontMetrics(direct.font()).ascent()), text);
        direct.end();
        EXPECT_TRUE(image == expected) << s.What;
    }
    canvas.SetHandle(nullptr);
}

// A font assigned to a canvas again is left as it is only while neither
// font changed since: any change to either shows at the next assignment,
// and a font made anew (even in the place of one gone) is taken whole.
TEST(GraphicsTest, CanvasFontsAssignedAgainFollowChangesToEither) {
    struct TCase {
        const char* What;
        std::function<void(TFont& source, TFont& canvasFont)> Change;
    };
    const TCase cases[] = {
        {"nothing", [](TFont&, TFont&) {}},
        {"the source's colour", [](TFont& f, TFont&) { f.SetColor(clRed); }},
        {"the source's size", [](TFont& f, TFont&) { f.SetSize(14); }},
        {"the source's face", [](TFont& f, TFont&) { f.SetName("DejaVu Serif"); }},
        {"the source's style", [](TFont& f, TFont&) { f.SetStyle({TFontStyle::fsItalic}); }},
        {"the canvas font's colour", [](TFont&, TFont& c) { c.SetColor(clHighlightText); }},
        {"the canvas font's size", [](TFont&, TFont& c) { c.SetHeight(-30); }},
        {"the source's resolution", [](TFont& f, TFont&) { f.PixelsPerInch = 120; }},
    };
    for (const TCase& c : cases) {
        TCanvas canvas;
        TFont source;
        source.SetColor(clBlue);
        canvas.SetFont(&source);
        c.Change(source, *canvas.GetFont());
        canvas.SetFont(&source);
        const TFont* f = canvas.GetFont();
        EXPECT_EQ(f->GetColor(), source.GetColor()) << c.What;
        EXPECT_EQ(f->GetSize(), source.GetSize()) << c.What;
        EXPECT_EQ(f->GetName(), source.GetName()) << c.What;
        EXPECT_TRUE(f->GetStyle() == source.GetStyle()) << c.What;
    }
    // A font in the place of one gone, with its own description.
    TCanvas canvas;
    auto* first = new TFont;
    canvas.SetFont(first);
    delete first;
    auto* second = new TFont;
    second->SetSize(20);
    canvas.SetFont(second);
    EXPECT_EQ(canvas.GetFont()->GetSize(), 20);
    delete second;
}

// Lines drawn through several points at once leave the pixels that LineTo
// to each point leaves: straight ones of a plain pen as one fill, the rest
// line by line; the pen ends at the last point, and what is drawn next
// takes the canvas's own pen and brush again.
TEST(GraphicsTest, PolylineToDrawsAsLineToEachPoint) {
    EnsureQtApplication();
    struct TCase {
        const char* What;
        TPoint Start;
        std::vector<TPoint> Points;
        int Width = 1;
        TPenStyle Style = TPenStyle::psSolid;
        TPenMode Mode = TPenMode::pmCopy;
        QPoint Shift = {};
        bool Region = false;
    };
    const TCase cases[] = {
        {"a cell's light edges", {10, 29}, {{10, 10}, {60, 10}}},
        {"a cell's shadow edges", {59, 10}, {{59, 29}, {9, 29}}},
        {"every way round", {20, 20}, {{50, 20}, {50, 40}, {20, 40}, {20, 20}}},
        {"a point and a repeated point", {30, 30}, {{30, 30}, {30, 31}, {30, 31}, {31, 31}}},
        {"a wide pen", {15, 50}, {{15, 15}, {70, 15}, {70, 50}}, 3},
        {"an inside-frame pen", {15, 50}, {{70, 50}, {70, 5}}, 2, TPenStyle::psInsideFrame},
        {"a slanted line among straight ones", {5, 5}, {{40, 5}, {60, 45}, {60, 55}}},
        {"a dashed pen", {5, 45}, {{75, 45}, {75, 5}}, 1, TPenStyle::psDash},
        {"a pen that inverts", {5, 25}, {{75, 25}, {75, 35}, {5, 35}}, 1, TPenStyle::psSolid, TPenMode::pmXor},
        {"a moved painter", {10, 29}, {{10, 10}, {60, 10}, {60, 40}}, 1, TPenStyle::psSolid, TPenMode::pmCopy, {7, -3}},
        {"a paint region of several rectangles", {2, 50}, {{2, 2}, {75, 2}, {75, 50}, {2, 50}}, 1,
         TPenStyle::psSolid, TPenMode::pmCopy, {}, true},
        {"more points than go at once", {1, 1},
         {{70, 1}, {70, 3}, {1, 3}, {1, 5}, {70, 5}, {70, 7}, {1, 7}, {1, 9}, {70, 9}, {70, 11}}},
    };
    for (const TCase& c : cases) {
        auto draw = [&](bool together) {
            QImage image(80, 60, QImage::Format_RGB32);
            image.fill(Qt::white);
            if (c.Region) image.paintEngine()->setSystemClip(QRegion(0, 0, 80, 60) - QRegion(20, 0, 30, 60));
            QPainter painter(&image);
            painter.translate(c.Shift);
            TCanvas canvas;
            canvas.SetHandle(&painter);
            canvas.GetBrush()->SetColor(clYellow);
            canvas.GetPen()->SetColor(clRed);
            canvas.GetPen()->SetWidth(c.Width);
            canvas.GetPen()->SetStyle(c.Style);
            canvas.GetPen()->SetMode(c.Mode);
            canvas.MoveTo(c.Start.X, c.Start.Y);
            if (together) {
                switch (c.Points.size()) {
                    case 2: canvas.PolylineTo({c.Points[0], c.Points[1]}); break;
                    case 3: canvas.PolylineTo({c.Points[0], c.Points[1], c.Points[2]}); break;
                    case 4: canvas.PolylineTo({c.Points[0], c.Points[1], c.Points[2], c.Points[3]}); break;
                    case 10:
                        canvas.PolylineTo({c.Points[0], c.Points[1], c.Points[2], c.Points[3], c.Points[4],
                                           c.Points[5], c.Points[6], c.Points[7], c.Points[8], c.Points[9]});
                        break;
                    default: ADD_FAILURE() << c.What << ": no call for " << c.Points.size() << " points";
                }
            } else {
                for (const TPoint& p : c.Points) canvas.LineTo(p.X, p.Y);
            }
            EXPECT_EQ(canvas.GetPenPos(), c.Points.back()) << c.What;
            // What follows draws with the canvas's pen and brush.
            canvas.GetPen()->SetMode(TPenMode::pmCopy);
            canvas.GetPen()->SetStyle(TPenStyle::psSolid);
            canvas.GetPen()->SetWidth(1);
            canvas.LineTo(78, 58);
            canvas.FillRect(Rect(72, 2, 78, 8));
            canvas.GetPen()->SetColor(clBlue);
            canvas.Rectangle(62, 40, 70, 48);
            canvas.SetHandle(nullptr);
            painter.end();
            image.paintEngine()->setSystemClip(QRegion());
            return image;
        };
        const QImage lineByLine = draw(false);
        EXPECT_TRUE(draw(true) == lineByLine) << c.What;
    }
}

namespace {

// How DrawLines sets its canvas up: the yellow pen's width, style and mode,
// the painter moved by Shift (and turned a little where Turned), and a
// paint region that leaves out a stripe where Region.
struct TLinesSetup {
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
    QPoint Shift = {};
    bool Region = false;
    bool Turned = false;
};

// What Draw leaves on an 80x60 image and its canvas, the pen starting at
// (77, 57).
struct TLinesDrawn {
    QImage Image;
    TPoint PenPos;
    TColor PenColor;
};

TLinesDrawn DrawLines(const TLinesSetup& Setup, const std::function<void(TCanvas&)>& Draw) {
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (Setup.Region) image.paintEngine()->setSystemClip(QRegion(0, 0, 80, 60) - QRegion(20, 0, 30, 60));
    TLinesDrawn drawn;
    {
        QPainter painter(&image);
        painter.translate(Setup.Shift);
        if (Setup.Turned) painter.rotate(3);
        TCanvas canvas;
        canvas.SetHandle(&painter);
        canvas.GetPen()->SetColor(clYellow);
        canvas.GetPen()->SetWidth(Setup.Width);
        canvas.GetPen()->SetStyle(Setup.Style);
        canvas.GetPen()->SetMode(Setup.Mode);
        canvas.MoveTo(77, 57);
        Draw(canvas);
        drawn.PenPos = canvas.GetPenPos();
        drawn.PenColor = canvas.GetPen()->GetColor();
        canvas.SetHandle(nullptr);
    }
    image.paintEngine()->setSystemClip(QRegion());
    drawn.Image = image;
    return drawn;
}

// Draw one way and the other leave the same pixels, pen place and colour.
void ExpectDrawnAlike(const TLinesSetup& Setup, const std::function<void(TCanvas&)>& OneByOne,
                      const std::function<void(TCanvas&)>& Together, const char* What) {
    const TLinesDrawn apart = DrawLines(Setup, OneByOne);
    const TLinesDrawn joined = DrawLines(Setup, Together);
    EXPECT_TRUE(joined.Image == apart.Image) << What;
    EXPECT_EQ(joined.PenPos, apart.PenPos) << What;
    EXPECT_EQ(joined.PenColor, apart.PenColor) << What;
}

}  // namespace

// Runs of lines in their colours draw, and leave the canvas, as the pen's
// colour, MoveTo and PolylineTo for each run in turn: the edges of a raised
// cell and of a 3D frame, overlapping corners, pens that go line by line
// (dashed, inverting, slanted lines), a moved painter and a paint region.
TEST(GraphicsTest, PenRunsDrawAsEachRunInItsColourInTurn) {
    EnsureQtApplication();
    struct TRun {
        TColor Color;
        std::optional<TPoint> From;
        std::vector<TPoint> Points;  // two of them (none in the second run only)
    };
    struct TCase {
        const char* What;
        std::vector<TRun> Runs;  // two of them
        int Width = 1;
        TPenStyle Style = TPenStyle::psSolid;
        TPenMode Mode = TPenMode::pmCopy;
        QPoint Shift = {};
        bool Region = false;
    };
    const std::vector<TRun> cell = {{clWhite, TPoint{10, 29}, {{10, 10}, {60, 10}}},
                                    {clGray, TPoint{59, 10}, {{59, 29}, {9, 29}}}};
    const std::vector<TRun> frame = {{clWhite, TPoint{5, 40}, {{5, 5}, {70, 5}}},
                                     {clBlack, std::nullopt, {{70, 40}, {4, 40}}}};
    const TCase cases[] = {
        {"a raised cell", cell},
        {"a 3D frame going on from the first run's end", frame},
        {"a wide pen", frame, 3},
        {"a dashed pen", cell, 1, TPenStyle::psDash},
        {"a pen that inverts", frame, 1, TPenStyle::psSolid, TPenMode::pmXor},
        {"a slanted line", {{clRed, TPoint{5, 5}, {{40, 5}, {60, 45}}}, {clBlue, std::nullopt, {{60, 55}, {5, 55}}}}},
        {"points repeated and a run with none",
         {{clRed, TPoint{30, 30}, {{30, 30}, {30, 30}}}, {clBlue, TPoint{12, 50}, {}}}},
        {"a moved painter", cell, 1, TPenStyle::psSolid, TPenMode::pmCopy, {7, -3}},
        {"a paint region of several rectangles", frame, 1, TPenStyle::psSolid, TPenMode::pmCopy, {}, true},
    };
    for (const TCase& c : cases) {
        const auto oneByOne = [&](TCanvas& canvas) {
            for (const TRun& run : c.Runs) {
                canvas.GetPen()->SetColor(run.Color);
                if (run.From) canvas.MoveTo(run.From->X, run.From->Y);
                if (!run.Points.empty()) canvas.PolylineTo({run.Points[0], run.Points[1]});
            }
        };
        const auto together = [&](TCanvas& canvas) {
            // Each run's points written out in the call (a list of them
            // lives only as long as the call that makes it).
            const TRun& a = c.Runs[0];
            const TRun& b = c.Runs[1];
            if (b.Points.empty()) {
                canvas.PenRuns({{a.Color, a.From, {a.Points[0], a.Points[1]}}, {b.Color, b.From, {}}});
            } else {
                canvas.PenRuns({{a.Color, a.From, {a.Points[0], a.Points[1]}},
                                {b.Color, b.From, {b.Points[0], b.Points[1]}}});
            }
        };
        ExpectDrawnAlike({c.Width, c.Style, c.Mode, c.Shift, c.Region}, oneByOne, together, c.What);
    }
}

// The raised edges of several cells drawn at once leave the pixels, the pen
// and its place that PenRuns for each cell in turn leaves: cells side by
// side and apart, one of no width and one given the wrong way round, with
// wide and dashed pens, on a moved painter, in a paint region of several
// rectangles and on a turned painter (drawn line by line).
TEST(GraphicsTest, BevelsOfSeveralCellsDrawAsEachCellsPenRuns) {
    EnsureQtApplication();
    struct TCase {
        const char* What;
        std::vector<TRect> Cells;
        int Width = 1;
        TPenStyle Style = TPenStyle::psSolid;
        QPoint Shift = {};
        bool Region = false;
        bool Turned = false;
    };
    const std::vector<TRect> row = {Rect(0, 0, 11, 18), Rect(12, 0, 60, 18), Rect(61, 0, 79, 18)};
    const std::vector<TRect> column = {Rect(2, 2, 13, 20), Rect(2, 21, 13, 39), Rect(2, 45, 13, 58)};
    const TCase cases[] = {
        {"titles side by side", row},
        {"indicators down a column, apart", column},
        {"a cell of no width and one the wrong way round",
         {Rect(5, 5, 5, 20), Rect(40, 30, 20, 10), Rect(50, 40, 70, 55)}},
        {"a wide pen", row, 3},
        {"a dashed pen", column, 1, TPenStyle::psDash},
        {"a moved painter", column, 1, TPenStyle::psSolid, {9, -4}},
        {"a paint region of several rectangles", row, 1, TPenStyle::psSolid, {}, true},
        {"a turned painter", row, 1, TPenStyle::psSolid, {}, false, true},
    };
    for (const TCase& c : cases) {
        const auto oneByOne = [&](TCanvas& canvas) {
            for (const TRect& r : c.Cells)
                canvas.PenRuns({
                    {clBtnHighlight, TPoint{r.Left, r.Bottom - 1}, {{r.Left, r.Top}, {r.Right, r.Top}}},
                    {clBtnShadow, TPoint{r.Right - 1, r.Top}, {{r.Right - 1, r.Bottom - 1}, {r.Left - 1, r.Bottom - 1}}},
                });
        };
        const auto together = [&](TCanvas& canvas) {
            canvas.Bevels(c.Cells.data(), static_cast<int>(c.Cells.size()), clBtnHighlight, clBtnShadow);
        };
        ExpectDrawnAlike({c.Width, c.Style, TPenMode::pmCopy, c.Shift, c.Region, c.Turned}, oneByOne, together, c.What);
    }
}

// Where pixels are written straight into a painter's image: only under a
// move by whole pixels, within reach, and by how much; any turn, scale,
// shear, perspective or part of a pixel leaves the drawing to the painter.
TEST(GraphicsTest, OnlyAMoveByWholePixelsLetsPixelsBeWrittenStraight) {
    struct TCase {
        const char* What;
        QTransform Transform;
        bool Whole;
        QPoint Shift;
    };
    const TCase cases[] = {
        {"none", QTransform(), true, {0, 0}},
        {"a move", QTransform::fromTranslate(3, -2), true, {3, -2}},
        {"a move far off", QTransform::fromTranslate(-250000, 999999), true, {-250000, 999999}},
        {"a move out of reach", QTransform::fromTranslate(2e6, 0), false, {}},
        {"half a pixel", QTransform::fromTranslate(0.5, 0), false, {}},
        {"a scale", QTransform::fromScale(2, 1), false, {}},
        {"a mirror", QTransform::fromScale(1, -1), false, {}},
        {"a quarter turn", QTransform().rotate(90), false, {}},
        {"a shear", QTransform(1, 0, 0.25, 1, 0, 0), false, {}},
        {"a perspective", QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1), false, {}},
        {"not a number", QTransform::fromTranslate(std::nan(""), 0), false, {}},
    };
    for (const TCase& c : cases) {
        QPoint shift(-7, -7);
        EXPECT_EQ(WholePixelShift(c.Transform, shift), c.Whole) << c.What;
        if (c.Whole) {
            EXPECT_EQ(shift, c.Shift) << c.What;
        }
    }
}

// Solid rectangles written straight into the image give the pixels the
// painter's own fills give: in both pixel formats, on a moved painter,
// under a paint region of several rectangles, partly or far outside the
// image, of any size and given corner to corner the wrong way round. Where the painter would draw
// otherwise (its own clip, smoothing, a translucent colour, another
// composition mode or opacity, a turned painter) nothing is written and
// the caller is told so.
TEST(GraphicsTest, SolidFillsWrittenIntoTheImageGiveThePaintersPixels) {
    EnsureQtApplication();
    const QRect rects[] = {
        {0, 0, 1, 150},    // a line down the left edge
        {60, 10, 1, 120},  // a line across the region's hole
        {-5, 20, 30, 3},   // partly left of the image
        {190, 140, 20, 20},  // partly past its corner
        {45, 35, 20, 20},  // over the hole's corner
        {QPoint(120, 60), QPoint(100, 50)},  // corners the wrong way round
        {20, 100, 170, 40},  // wide and tall, as the empty part of a grid
        {-1000000, 5, 2000000000, 3},  // far past both sides
    };
    struct TCase {
        const char* What;
        QImage::Format Format;
        QPoint Shift;
        QRegion Region;
    };
    const QRegion holed = QRegion(0, 0, 200, 150) - QRegion(40, 30, 100, 70);
    const TCase cases[] = {
        {"plain", QImage::Format_RGB32, {}, {}},
        {"premultiplied and moved", QImage::Format_ARGB32_Premultiplied, {7, -3}, {}},
        {"in a region", QImage::Format_RGB32, {}, holed},
        {"moved in a region", QImage::Format_RGB32, {-4, 5}, holed},
        {"in one rectangle", QImage::Format_ARGB32_Premultiplied, {2, 2}, QRegion(10, 10, 150, 100)},
    };
    const QColor color(0x20, 0x90, 0x40);
    for (const TCase& c : cases) {
        auto draw = [&](bool direct) {
            QImage image(200, 150, c.Format);
            image.fill(Qt::gray);
            image.paintEngine()->setSystemClip(c.Region);
            QPainter painter(&image);
            painter.translate(c.Shift);
            if (direct) {
                EXPECT_TRUE(FillSolidRects(&painter, rects, static_cast<int>(std::size(rects)), color)) << c.What;
            } else {
                for (const QRect& r : rects) painter.fillRect(r, color);
            }
            painter.end();
            image.paintEngine()->setSystemClip(QRegion());
            return image;
        };
        EXPECT_TRUE(draw(true) == draw(false)) << c.What;
    }

    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QImage blank = image;
    QPainter painter(&image);
    const QRect r(5, 5, 10, 10);
    EXPECT_FALSE(FillSolidRects(&painter, &r, 1, QColor(255, 0, 0, 128)));
    painter.setClipRect(0, 0, 30, 30);
    EXPECT_FALSE(FillSolidRects(&painter, &r, 1, Qt::red));
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing);
    EXPECT_FALSE(FillSolidRects(&painter, &r, 1, Qt::red));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Xor);
    EXPECT_FALSE(FillSolidRects(&painter, &r, 1, Qt::red));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(0.5);
    EXPECT_FALSE(FillSolidRects(&painter, &r, 1, Qt::red));
    painter.setOpacity(1);
    painter.translate(0.5, 0);
    EXPECT_FALSE(FillSolidRects(&painter, &r, 1, Qt::red));
    painter.resetTransform();
    painter.rotate(30);
    EXPECT_FALSE(FillSolidRects(&painter, &r, 1, Qt::red));
    painter.end();
    EXPECT_TRUE(image == blank);
    QImage gray(60, 40, QImage::Format_Grayscale8);
    QPainter other(&gray);
    EXPECT_FALSE(FillSolidRects(&other, &r, 1, Qt::red));
}

// A kept box copied into the image keeps to the paint region and to the
// image, as the painter's drawing of it does: boxes across a region's hole
// and over the image's edges, on painters moved either way.
TEST(GraphicsTest, KeptBoxesCopiedIntoTheImageKeepToThePaintRegion) {
    EnsureQtApplication();
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QRegion holed = QRegion(0, 0, 160, 60) - QRegion(30, 10, 50, 30);
    struct TCase {
        QPoint Shift;
        QRect Box;
        QPointF Baseline;
    };
    const TCase cases[] = {
        {{0, 0}, {10, 5, 120, 18}, {12, 19}},    // across the hole
        {{-6, 0}, {0, 40, 90, 18}, {2, 54}},     // over the left edge
        {{4, 3}, {100, 45, 80, 18}, {102, 59}},  // over the bottom right corner
    };
    const QString text = QString::fromUtf8("Aprovado 9,5 gjpq");
    for (const TCase& c : cases) {
        auto draw = [&](bool kept) {
            QImage image(160, 60, QImage::Format_RGB32);
            image.fill(Qt::gray);
            image.paintEngine()->setSystemClip(holed);
            QPainter painter(&image);
            painter.translate(c.Shift);
            painter.setFont(font);
            painter.setPen(Qt::black);
            if (kept) {
                EXPECT_TRUE(DrawShapedBox(&painter, c.Box, Qt::white, c.Baseline, text));
            } else {
                painter.fillRect(c.Box, Qt::white);
                DrawShapedLine(&painter, c.Baseline, text, &c.Box);
            }
            painter.end();
            image.paintEngine()->setSystemClip(QRegion());
            return image;
        };
        const QImage direct = draw(false);
        EXPECT_TRUE(draw(true) == direct) << c.Box.x() << "," << c.Box.y();
        EXPECT_TRUE(draw(true) == direct) << c.Box.x() << "," << c.Box.y() << " again";
    }

    // A box kept for a font is not taken for the same font underlined,
    // which kept glyphs do not draw.
    QImage image(160, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font);
    EXPECT_TRUE(DrawShapedBox(&painter, QRect(0, 0, 100, 20), Qt::white, {2, 15}, "Reprovado"));
    QFont underlined = font;
    underlined.setUnderline(true);
    painter.setFont(underlined);
    EXPECT_FALSE(DrawShapedBox(&painter, QRect(0, 0, 100, 20), Qt::white, {2, 15}, "Reprovado"));
    painter.setFont(font);
    painter.setBackgroundMode(Qt::OpaqueMode);
    EXPECT_FALSE(DrawShapedBox(&painter, QRect(0, 0, 100, 20), Qt::white, {2, 15}, "Reprovado"));
}

// Fills written straight into one image by painter after painter keep to
// each painter's own paint region: a region with a hole, none (the whole
// image), one rectangle, an equal one made anew, two apart.
TEST(GraphicsTest, DirectFillsKeepToEachPaintersRegionOnOneImage) {
    EnsureQtApplication();
    const QRegion regions[] = {
        QRegion(0, 0, 120, 80) - QRegion(20, 20, 40, 30),
        QRegion(),
        QRegion(10, 10, 30, 30),
        QRegion(QRect(10, 10, 30, 30)),
        QRegion(10, 10, 30, 30) + QRegion(60, 40, 30, 20),
    };
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    const QRect rects[] = {QRect(5, 0, 30, 80), QRect(50, 5, 30, 70), QRect(0, 45, 120, 2)};
    QImage image(120, 80, QImage::Format_RGB32), expected(120, 80, QImage::Format_RGB32);
    image.fill(Qt::gray);
    expected.fill(Qt::gray);
    for (size_t i = 0; i < std::size(regions); ++i) {
        for (QImage* target : {&image, &expected}) {
            target->paintEngine()->setSystemClip(regions[i]);
            QPainter painter(target);
            if (target == &image)
                EXPECT_TRUE(FillSolidRects(&painter, rects, static_cast<int>(std::size(rects)), colours[i])) << i;
            else
                for (const QRect& r : rects) painter.fillRect(r, colours[i]);
            painter.end();
            target->paintEngine()->setSystemClip(QRegion());
        }
        EXPECT_TRUE(image == expected) << "region " << i;
    }
}

// Several rectangles filled by a canvas in one go give the pixels of each
// filled in turn, with solid and patterned brushes.
TEST(GraphicsTest, CanvasFillsOfSeveralRectanglesGiveEachFillsPixels) {
    EnsureQtApplication();
    const TRect rects[] = {Rect(0, 0, 1, 80), Rect(10, 5, 90, 6), Rect(20, 20, 50, 60), Rect(5, 5, 5, 5),
                           Rect(70, 0, 71, 80)};
    for (TBrushStyle style : {TBrushStyle::bsSolid, TBrushStyle::bsDiagCross}) {
        auto draw = [&](bool together) {
            QImage image(100, 80, QImage::Format_RGB32);
            image.fill(Qt::gray);
            QPainter painter(&image);
            TCanvas canvas;
            canvas.SetHandle(&painter);
            canvas.GetBrush()->SetStyle(style);
            canvas.GetBrush()->SetColor(clMaroon);
            if (together) {
                canvas.FillRects(rects, static_cast<int>(std::size(rects)));
            } else {
                for (const TRect& r : rects) canvas.FillRect(r);
            }
            canvas.SetHandle(nullptr);
            painter.end();
            return image;
        };
        EXPECT_TRUE(draw(true) == draw(false)) << static_cast<int>(style);
    }
}

// A line drawn over what is there gives drawText's pixels each time, also
// where it is kept with what it fell on: over the same pixels again, over
// pixels that changed under it (a frame line, another colour), in another
// pen, on a moved painter and partly outside the area given to paint.
TEST(GraphicsTest, LinesDrawnOverWhatIsThereFollowThePixelsUnderThem) {
    EnsureQtApplication();
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QString text = QString::fromUtf8("Histórico Escolar");
    struct TStep {
        const char* What;
        QColor Face, Pen;
        int FrameY;  // a line across under the text, or none at -1
        QPoint Shift;
        QRegion Region;
    };
    const TStep steps[] = {
        {"first", QColor(0xD4, 0xD0, 0xC8), Qt::black, 9, {}, {}},
        {"again", QColor(0xD4, 0xD0, 0xC8), Qt::black, 9, {}, {}},
        {"another face", QColor(0xC0, 0xC0, 0xFF), Qt::black, 9, {}, {}},
        {"no frame line", QColor(0xC0, 0xC0, 0xFF), Qt::black, -1, {}, {}},
        {"another pen", QColor(0xC0, 0xC0, 0xFF), QColor(0x80, 0, 0), -1, {}, {}},
        {"moved", QColor(0xD4, 0xD0, 0xC8), Qt::black, 9, {5, 3}, {}},
        {"cut by the region", QColor(0xD4, 0xD0, 0xC8), Qt::black, 9, {0, -6}, QRegion(0, 0, 160, 40)},
        {"in a region of parts", QColor(0xD4, 0xD0, 0xC8), Qt::black, 9, {},
         QRegion(0, 0, 160, 40) - QRegion(120, 0, 40, 10)},
    };
    for (const TStep& s : steps) {
        auto draw = [&](bool kept) {
            QImage image(160, 40, QImage::Format_RGB32);
            image.fill(s.Face);
            for (int x = 0; x < 160; x += 7) image.setPixel(x, 30, qRgb(x, 255 - x, 40));
            image.paintEngine()->setSystemClip(s.Region);
            QPainter painter(&image);
            painter.translate(s.Shift);
            if (s.FrameY >= 0) painter.fillRect(QRect(0, s.FrameY, 160, 1), Qt::darkGray);
            painter.setFont(font);
            painter.setPen(s.Pen);
            if (kept)
                EXPECT_TRUE(DrawShapedLine(&painter, QPointF(8, 13), text)) << s.What;
            else
                painter.drawText(QPointF(8, 13), text);
            painter.end();
            image.paintEngine()->setSystemClip(QRegion());
            return image;
        };
        EXPECT_TRUE(draw(true) == draw(false)) << s.What;
    }
}

// Measures kept per text follow what they were measured from: the font's
// size and weight, the text, the width a broken text is laid out in, the
// format; and a canvas's extents follow its font on its painter. Each is
// asked twice, the second answer coming from what was kept.
TEST(GraphicsTest, KeptMeasuresFollowTheFontTextWidthAndFormat) {
    EnsureQtApplication();
    struct TCase {
        int Size;
        bool Bold;
        std::string Text;
        UINT Format;
        int Width;
    };
    const TCase cases[] = {
        {11, false, "Dados do Aluno", DT_SINGLELINE | DT_LEFT, 0},
        {14, false, "Dados do Aluno", DT_SINGLELINE | DT_LEFT, 0},
        {14, true, "Dados do Aluno", DT_SINGLELINE | DT_LEFT, 0},
        {14, true, "Dados do Aluno e Matrícula", DT_SINGLELINE | DT_LEFT, 0},
        {11, false, "uma legenda que quebra em linhas", DT_WORDBREAK, 80},
        {11, false, "uma legenda que quebra em linhas", DT_WORDBREAK, 200},
        {11, false, "uma legenda que quebra em linhas", DT_SINGLELINE, 80},
    };
    for (const TCase& c : cases) {
        QFont font("DejaVu Sans");
        font.setPixelSize(c.Size);
        font.setBold(c.Bold);
        const QFontMetrics fm(font);
        const QString text = QString::fromStdString(c.Text);
        int width = fm.horizontalAdvance(text), height = fm.height();
        if (c.Format & DT_WORDBREAK) {
            const QRect bounds = fm.boundingRect(QRect(0, 0, c.Width, 0x3FFFFFFF), Qt::TextWordWrap, text);
            width = bounds.width();
            height = std::max(bounds.height(), fm.height());
        }
        for (int round = 0; round < 2; ++round) {
            TRect r = Rect(10, 20, 10 + c.Width, 40);
            const int result = MeasureText(font, c.Text, r, c.Format);
            EXPECT_EQ(r.Width(), width) << c.Text << " " << c.Size << " round " << round;
            EXPECT_EQ(r.Height(), height) << c.Text << " " << c.Size << " round " << round;
            EXPECT_EQ(result, height) << c.Text << " " << c.Size << " round " << round;
            EXPECT_EQ(r.Left, 10);
            EXPECT_EQ(r.Top, 20);
        }
    }

    QImage image(100, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    TCanvas canvas;
    canvas.SetHandle(&painter);
    canvas.GetFont()->SetName("DejaVu Sans");
    for (int size : {8, 14, 8}) {
        canvas.GetFont()->SetSize(size);
        for (const std::string text : {"0", "Histórico"}) {
            const QFontMetrics fm(canvas.GetFont()->ToQFont(), &image);
            for (int round = 0; round < 2; ++round) {
                const TSize extent = canvas.TextExtent(text);
                EXPECT_EQ(extent.cx, fm.horizontalAdvance(QString::fromStdString(text))) << text << " " << size;
                EXPECT_EQ(extent.cy, fm.height()) << text << " " << size;
            }
        }
    }
    canvas.SetHandle(nullptr);
}

// Small polygons kept as drawn over what is there give the pixels the
// painter draws, drawn again over the same pixels or over others, in
// another pen or brush, moved, in a paint region of several rectangles or
// reaching past it; one large or in a patterned brush is simply drawn.
TEST(GraphicsTest, KeptPolygonsDrawAsThePainterDrawsThem) {
    EnsureQtApplication();
    struct TStep {
        const char* What;
        std::vector<TPoint> Points;
        TColor Pen, Brush;
        int Width;
        TBrushStyle Style;
        QPoint Shift;
        QRegion Region;
        QColor Face;
    };
    const std::vector<TPoint> arrow = {{10, 6}, {14, 10}, {10, 14}};
    const QColor face(0xD4, 0xD0, 0xC8);
    const TStep steps[] = {
        {"an arrow", arrow, clBlack, clBlack, 1, TBrushStyle::bsSolid, {}, {}, face},
        {"the arrow again", arrow, clBlack, clBlack, 1, TBrushStyle::bsSolid, {}, {}, face},
        {"over another face", arrow, clBlack, clBlack, 1, TBrushStyle::bsSolid, {}, {}, QColor(Qt::white)},
        {"another pen and brush", arrow, clRed, clBlue, 1, TBrushStyle::bsSolid, {}, {}, face},
        {"a wide pen", arrow, clRed, clBlue, 3, TBrushStyle::bsSolid, {}, {}, face},
        {"no brush", arrow, clRed, clBlue, 1, TBrushStyle::bsClear, {}, {}, face},
        {"moved", arrow, clBlack, clBlack, 1, TBrushStyle::bsSolid, {7, 3}, {}, face},
        {"a sharp wedge", {{5, 5}, {30, 7}, {5, 9}}, clBlack, clYellow, 2, TBrushStyle::bsSolid, {}, {}, face},
        {"in a region of parts", arrow, clBlack, clBlack, 1, TBrushStyle::bsSolid, {},
         QRegion(0, 0, 60, 40) - QRegion(40, 0, 20, 10), face},
        {"reaching past the region", arrow, clBlack, clBlack, 1, TBrushStyle::bsSolid, {},
         QRegion(0, 0, 60, 40) - QRegion(12, 0, 20, 10), face},
        {"large", {{2, 2}, {58, 4}, {30, 38}}, clBlack, clGreen, 1, TBrushStyle::bsSolid, {}, {}, face},
        {"patterned", arrow, clBlack, clBlack, 1, TBrushStyle::bsCross, {}, {}, face},
    };
    for (const TStep& s : steps) {
        auto draw = [&](bool canvasDrawn) {
            QImage image(60, 40, QImage::Format_RGB32);
            image.fill(s.Face);
            for (int x = 0; x < 60; x += 3) image.setPixel(x, 8, qRgb(x * 4, 255 - x * 4, 40));
            image.paintEngine()->setSystemClip(s.Region);
            QPainter painter(&image);
            painter.translate(s.Shift);
            if (canvasDrawn) {
                TCanvas canvas;
                canvas.SetHandle(&painter);
                canvas.GetPen()->SetColor(s.Pen);
                canvas.GetPen()->SetWidth(s.Width);
                canvas.GetBrush()->SetColor(s.Brush);
                canvas.GetBrush()->SetStyle(s.Style);
                canvas.Polygon(s.Points);
                canvas.SetHandle(nullptr);
            } else {
                QPen pen(ToQColor(s.Pen));
                pen.setWidth(s.Width);
                pen.setCapStyle(Qt::FlatCap);
                pen.setJoinStyle(Qt::MiterJoin);
                painter.setPen(pen);
                if (s.Style == TBrushStyle::bsClear)
                    painter.setBrush(Qt::NoBrush);
                else
                    painter.setBrush(QBrush(ToQColor(s.Brush),
                                            s.Style == TBrushStyle::bsCross ? Qt::CrossPattern : Qt::SolidPattern));
                QPolygon polygon;
                for (const TPoint& p : s.Points) polygon << QPoint(p.X, p.Y);
                painter.drawPolygon(polygon, Qt::OddEvenFill);
            }
            painter.end();
            image.paintEngine()->setSystemClip(QRegion());
            return image;
        };
        EXPECT_TRUE(draw(true) == draw(false)) << s.What;
    }
}

// Under a hold of where the painter draws, fills and kept boxes written
// straight into the image still follow what the painter changes
// meanwhile (a move, a clip, opacity, composition, a turn), give the same
// pixels as without the hold, and a hold for another painter, nested or
// ended, changes nothing for this one.
TEST(GraphicsTest, AHeldPaintTargetFollowsThePaintersChanges) {
    EnsureQtApplication();
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QRect fill(4, 4, 30, 12);
    const QRect box(10, 20, 60, 16);
    const std::string text = "Aprovado";
    struct TStep {
        const char* What;
        std::function<void(QPainter&)> Change;
    };
    const TStep steps[] = {
        {"unchanged", [](QPainter&) {}},
        {"moved", [](QPainter& p) { p.translate(7, 5); }},
        {"moved by half a pixel", [](QPainter& p) { p.translate(0.5, 0); }},
        {"clipped", [](QPainter& p) { p.setClipRect(QRect(0, 0, 40, 30)); }},
        {"translucent", [](QPainter& p) { p.setOpacity(0.5); }},
        {"another composition", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
        {"turned", [](QPainter& p) { p.rotate(10); }},
    };
    for (const TStep& s : steps) {
        for (const bool otherToo : {false, true}) {
            auto draw = [&](bool held) {
                QImage image(120, 60, QImage::Format_RGB32);
                image.fill(Qt::gray);
                image.paintEngine()->setSystemClip(QRegion(0, 0, 120, 60) - QRegion(90, 0, 30, 20));
                QImage other(20, 20, QImage::Format_RGB32);
                QPainter painter(&image);
                QPainter otherPainter(&other);
                std::optional<TDirectTargetHold> hold, otherHold;
                if (held) hold.emplace(&painter);
                if (held && otherToo) otherHold.emplace(&otherPainter);
                const bool first = FillSolidRects(&painter, &fill, 1, Qt::darkGreen);
                painter.save();
                s.Change(painter);
                painter.setFont(font);
                painter.setPen(Qt::black);
                if (!FillSolidRects(&painter, &fill, 1, Qt::red)) painter.fillRect(fill, Qt::red);
                if (!DrawShapedBoxUtf8(&painter, box, Qt::yellow, QPointF(box.x() + 2, box.y() + 12), text,
                                       ShapedResolution(&painter))) {
                    painter.fillRect(box, Qt::yellow);
                    painter.drawText(QPointF(box.x() + 2, box.y() + 12), QString::fromStdString(text));
                }
                painter.restore();
                otherHold.reset();
                const bool again = FillSolidRects(&painter, &box, 1, Qt::blue);
                EXPECT_TRUE(first && again) << s.What;
                hold.reset();
                otherPainter.end();
                painter.end();
                image.paintEngine()->setSystemClip(QRegion());
                return image;
            };
            EXPECT_TRUE(draw(true) == draw(false)) << s.What << " " << otherToo;
        }
    }
}

// A row of cells drawn in a run (text boxes and fills put off and written
// together, the row kept as one picture of its band) gives the pixels the
// same drawing gives without one, on its first drawing and again after
// what a kept band was made of changed: a text, a colour, the pixels
// between the boxes, the boxes' places, and drawing by other means among
// the boxes, which keeps its place in the order.
TEST(GraphicsTest, ARowDrawnInARunGivesThePixelsOfTheSameDrawingWithoutOne) {
    EnsureQtApplication();
    struct TCell {
        int Left, Right;
        std::string Text;
        TColor Back;
        TColor Pen;
    };
    const std::vector<TCell> row = {{2, 80, "Física", clWhite, clBlack},
                                    {81, 120, "9,4", clWhite, clBlack},
                                    {121, 160, "", clWhite, clBlack},
                                    {161, 200, "2021", clWhite, clBlack}};
    struct TCase {
        const char* What;
        // The second drawing of the row, from the first's cells.
        std::function<void(std::vector<TCell>&)> Again;
        TColor Line;  // between the cells, the second time
        // Drawn by other means after the second cell, the second time.
        bool Between;
    };
    const TCase cases[] = {
        {"the same again", [](std::vector<TCell>&) {}, clSilver, false},
        {"another text", [](std::vector<TCell>& r) { r[1].Text = "8,5"; }, clSilver, false},
        {"another fill", [](std::vector<TCell>& r) { r[2].Back = clYellow; }, clSilver, false},
        {"another pen", [](std::vector<TCell>& r) { r[3].Pen = clRed; }, clSilver, false},
        {"all highlighted", [](std::vector<TCell>& r) { for (TCell& c : r) c.Back = clNavy, c.Pen = clWhite; },
         clSilver, false},
        {"other lines between", [](std::vector<TCell>&) {}, clBlue, false},
        {"moved along", [](std::vector<TCell>& r) { for (TCell& c : r) c.Left += 3, c.Right += 3; }, clSilver,
         false},
        {"wider apart", [](std::vector<TCell>& r) { r[3].Left += 2; }, clSilver, false},
        {"drawn over between", [](std::vector<TCell>&) {}, clSilver, true},
    };
    for (const TCase& k : cases) {
        auto draw = [&](bool inRun) {
            QImage image(220, 60, QImage::Format_RGB32);
            image.fill(Qt::gray);
            QPainter painter(&image);
            TCanvas canvas;
            canvas.SetHandle(&painter);
            canvas.GetFont()->SetName("DejaVu Sans");
            canvas.GetFont()->SetHeight(-12);
            std::optional<TDirectTargetHold> hold;
            if (inRun) hold.emplace(&painter);
            auto paintRow = [&](const std::vector<TCell>& cells, int top, TColor line, bool between) {
                canvas.GetBrush()->SetColor(line);
                canvas.FillRect(Rect(0, top, 220, top + 18));
                const TShapedBoxRun run(inRun ? &painter : nullptr);
                for (size_t i = 0; i < cells.size(); ++i) {
                    const TCell& c = cells[i];
                    canvas.GetBrush()->SetColor(c.Back);
                    canvas.GetFont()->SetColor(c.Pen);
                    canvas.TextRect(Rect(c.Left, top, c.Right, top + 17), c.Left + 2, top + 2, c.Text);
                    if (between && i == 1) {
                        canvas.GetBrush()->SetColor(clLime);
                        canvas.FillRect(Rect(c.Left + 4, top + 4, c.Right + 10, top + 9));
                    }
                }
            };
            // The row drawn on two bands, then on the first changed, then
            // on the second as it was.
            for (const int top : {5, 5, 30}) paintRow(row, top, clSilver, false);
            std::vector<TCell> changed = row;
            k.Again(changed);
            paintRow(changed, 5, k.Line, k.Between);
            paintRow(row, 30, clSilver, false);
            hold.reset();
            canvas.SetHandle(nullptr);
            painter.end();
            return image;
        };
        const QImage plain = draw(false);
        const QImage run = draw(true);
        EXPECT_TRUE(run == plain) << k.What;
        // Drawn again in a run, with its bands kept from the first time.
        EXPECT_TRUE(draw(true) == plain) << k.What << ", kept";
    }
}

// A kept box is written as its fill around the part of it its glyphs ink:
// whatever that part is (none, all of it, touching any edge, with pixels of
// the fill inside it), the box gives the pixels of the fill and the line
// drawn by the painter itself within the box, when first drawn and again
// from what was kept, drawn straight, in a run, on a painter's image with a
// hole in where it paints and on a painter with a clip of its own.
TEST(GraphicsTest, AKeptBoxGivesThePaintersPixelsWhereverItsGlyphsInkIt) {
    EnsureQtApplication();
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    struct TCase {
        const char* What;
        QRect Box;
        QPoint Baseline;  // from the box's top left
        std::string Text;
        QColor Fill, Pen;
    };
    const TCase cases[] = {
        {"no ink", {10, 6, 50, 16}, {2, 12}, "   ", Qt::yellow, Qt::black},
        {"ink inside", {10, 6, 90, 18}, {3, 13}, "Aprovado", Qt::white, Qt::black},
        {"ink at the left edge", {10, 6, 60, 18}, {-3, 13}, "Wave", Qt::white, Qt::black},
        {"ink at the right edge", {10, 6, 40, 18}, {2, 13}, "Programação", QColor(0xCC, 0xFF, 0xCC), Qt::black},
        {"ink at the top edge", {10, 6, 80, 10}, {2, 7}, "HÉlio", Qt::white, Qt::blue},
        {"ink at the bottom edge", {10, 6, 80, 12}, {2, 10}, "gjpq yg", Qt::white, Qt::black},
        {"ink all over", {10, 6, 12, 8}, {-2, 6}, "WWW", Qt::white, Qt::black},
        {"the fill between glyphs", {10, 6, 90, 18}, {2, 13}, "l    .    l", Qt::white, QColor(0x80, 0, 0)},
        {"a pen of the fill's colour", {10, 6, 90, 18}, {2, 13}, "Física", Qt::white, Qt::white},
        {"a pen near the fill's colour", {10, 6, 90, 18}, {2, 13}, "9,4 mm", QColor(0xFE, 0xFE, 0xFE),
         QColor(0xFD, 0xFE, 0xFE)},
    };
    enum TWay { Straight, InARun, WithAHole, Clipped };
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const TCase& c : cases) {
            auto draw = [&](bool kept, TWay way) {
                QImage image(140, 40, format);
                image.fill(Qt::gray);
                if (way == WithAHole) image.paintEngine()->setSystemClip(QRegion(0, 0, 140, 40) - QRegion(30, 8, 12, 9));
                {
                    QPainter painter(&image);
                    painter.setFont(font);
                    painter.setPen(c.Pen);
                    if (way == Clipped) painter.setClipRect(QRect(0, 0, 34, 13));
                    const QPointF baseline(c.Box.topLeft() + c.Baseline);
                    if (kept) {
                        std::optional<TDirectTargetHold> hold;
                        if (way == InARun) hold.emplace(&painter);
                        {
                            const TShapedBoxRun run(&painter);
                            for (int i = 0; i < 2; ++i)
                                EXPECT_TRUE(DrawShapedBoxUtf8(&painter, c.Box, c.Fill, baseline, c.Text,
                                                              ShapedResolution(&painter)))
                                    << c.What;
                        }
                    } else {
                        painter.save();
                        painter.setClipRect(c.Box, Qt::IntersectClip);
                        painter.fillRect(c.Box, c.Fill);
                        painter.drawText(baseline, QString::fromStdString(c.Text));
                        painter.restore();
                    }
                }
                image.paintEngine()->setSystemClip(QRegion());
                return image;
            };
            for (const TWay way : {Straight, InARun, Straight, WithAHole, Clipped, InARun}) {
                EXPECT_TRUE(draw(true, way) == draw(false, way))
                    << c.What << ", drawn the " << int(way) << " way on format " << int(format);
            }
        }
    }
}

// A box drawn again at the place of one drawn before is the box of its own
// text, fill, pen, font and size, whichever box lay there last: each box
// is drawn in a run after another one (so that it is found by what was
// read of the painter for that one), at the same place as the case before.
TEST(GraphicsTest, ABoxAtThePlaceOfAnotherIsOfItsOwnTextAndLook) {
    EnsureQtApplication();
    struct TCase {
        const char* What;
        std::string Text;
        QColor Fill, Pen;
        int PixelSize;
        int Width;
    };
    const TCase cases[] = {
        {"first", "Aprovado", Qt::white, Qt::black, 12, 90},
        {"the same again", "Aprovado", Qt::white, Qt::black, 12, 90},
        {"another text", "Reprovado", Qt::white, Qt::black, 12, 90},
        {"a text that begins as the last", "Reprovado 2", Qt::white, Qt::black, 12, 90},
        {"another fill", "Reprovado 2", QColor(0xCC, 0xFF, 0xCC), Qt::black, 12, 90},
        {"another pen", "Reprovado 2", QColor(0xCC, 0xFF, 0xCC), Qt::blue, 12, 90},
        {"another font", "Reprovado 2", QColor(0xCC, 0xFF, 0xCC), Qt::blue, 13, 90},
        {"another width", "Reprovado 2", QColor(0xCC, 0xFF, 0xCC), Qt::blue, 13, 70},
        {"the first again", "Aprovado", Qt::white, Qt::black, 12, 90},
    };
    const QRect before(4, 4, 60, 18);
    for (const TCase& c : cases) {
        QFont font("DejaVu Sans");
        font.setPixelSize(c.PixelSize);
        const QRect box(70, 4, c.Width, 18);
        const QPointF baseline(box.x() + 2, box.y() + 13);
        auto draw = [&](bool kept) {
            QImage image(170, 26, QImage::Format_RGB32);
            image.fill(Qt::gray);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(c.Pen);
            if (kept) {
                const TDirectTargetHold hold(&painter);
                const TShapedBoxRun run(&painter);
                TShapedBoxStyle style;
                const TShapedResolution resolution = ShapedResolution(&painter);
                EXPECT_TRUE(DrawShapedBoxUtf8(&painter, before, c.Fill, QPointF(before.x() + 2, before.y() + 13), "x",
                                              resolution, style));
                // Twice: the second is found by its key and left as the
                // box last found at its place.
                for (int i = 0; i < 2; ++i)
                    EXPECT_TRUE(DrawShapedBoxUtf8(&painter, box, c.Fill, baseline, c.Text, resolution, style))
                        << c.What;
            } else {
                for (const auto& [where, text] : {std::pair(before, std::string("x")), std::pair(box, c.Text)}) {
                    painter.save();
                    painter.setClipRect(where, Qt::IntersectClip);
                    painter.fillRect(where, c.Fill);
                    painter.drawText(QPointF(where.x() + 2, where.y() + 13), QString::fromStdString(text));
                    painter.restore();
                }
            }
            painter.end();
            return image;
        };
        EXPECT_TRUE(draw(true) == draw(false)) << c.What;
    }
}

// A font's stamp tells its whole state apart, its face stamp all but its
// colour: a canvas takes a font differing in colour alone as the same face.
TEST(GraphicsTest, AFontsFaceStampStaysWhenOnlyItsColourChanges) {
    struct TCase {
        const char* What;
        std::function<void(TFont&)> Change;
        bool SameFace;
    };
    const TCase cases[] = {
        {"colour", [](TFont& f) { f.SetColor(clRed); }, true},
        {"size", [](TFont& f) { f.SetSize(f.GetSize() + 2); }, false},
        {"name", [](TFont& f) { f.SetName("DejaVu Sans Mono"); }, false},
        {"style", [](TFont& f) { f.SetStyle({TFontStyle::fsBold}); }, false},
    };
    for (const TCase& k : cases) {
        TFont font;
        const uint64_t stamp = font.Stamp(), face = font.FaceStamp();
        k.Change(font);
        EXPECT_NE(font.Stamp(), stamp) << k.What;
        EXPECT_EQ(font.FaceStamp() == face, k.SameFace) << k.What;
        TFont copy;
        copy.Assign(&font);
        EXPECT_EQ(copy.Stamp(), font.Stamp()) << k.What;
        EXPECT_EQ(copy.FaceStamp(), font.FaceStamp()) << k.What;
    }
}
