#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QThreadPool>

#include "db/MemDataSet.h"
#include "gui/QtSupport.h"
#include "report/RP_Class.h"
#include "rtl/Classes.h"
#include "support/ChildProcess.h"
#include "support/CraftedPictures.h"

namespace {

std::string BmpBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

// A picture object prints a readable blob and shows unreadable bytes that
// look like a bitmap or a JPEG file as no picture, without an error.
TEST(RpPictureBlob, UnreadablePicturesPrintAsNone)
{
    EnsureQtApplication();
    TComponent owner(nullptr);
    auto* table = new TMemDataSet(&owner, {{"ID", ftInteger}, {"FOTO", ftGraphic}});
    const std::string blobs[] = {BmpBytes(6, 4), crafted::HugeFileSizeBmp(),
                                 crafted::BmpDeclaring(60000, 60000, 24, 0), std::string("\xFF\xD8 no jpeg", 10)};
    for (int i = 0; i < 4; ++i) table->AddRow({Variant(i), Variant(blobs[i])});
    table->Open();
    TrpPictureView pic;
    pic.GetBlob(table->FieldByName("FOTO"));
    ASSERT_NE(pic.Picture->GetGraphic(), nullptr);
    EXPECT_EQ(pic.Picture->GetWidth(), 6);
    for (int i = 1; i < 4; ++i) {
        table->Next();
        EXPECT_NO_THROW(pic.GetBlob(table->FieldByName("FOTO"))) << i;
        EXPECT_EQ(pic.Picture->GetGraphic(), nullptr) << i;
    }
}

// A photo of a record prints within the 50 megapixels a data-aware image
// shows: a JPEG of some hundred kilobytes claiming 16384 x 16384 (a
// gigabyte decoded whole) prints at a quarter of its size, read from the
// blob and again from the prepared page that keeps its bytes; one of 24
// megapixels prints whole. A bitmap coded in runs that claims as much, and
// PNG and GIF files claiming huge sizes, print as no picture. Each case runs
// in a child process.
TEST(RpPictureBlob, PhotosPrintWithinTheBoundOfTheImageControls)
{
    EnsureQtApplication();
    std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\x01\0\0\0\x01\0\0\x08\x06\0\0\0", 29);
    png.append(600, '\0');
    struct TCase {
        const char* Name;
        std::string Bytes;
        int Width, Height;   // -1: no picture
    };
    const TCase cases[] = {
        {"jpeg 16384 x 16384", crafted::Jpeg(16384, 16384, 530000), 4096, 4096},
        {"jpeg 16384 x 4000", crafted::Jpeg(16384, 4000, 140000), 8192, 2000},
        {"jpeg 6000 x 4000", crafted::Jpeg(6000, 4000, 60000), 6000, 4000},
        {"bitmap in runs", crafted::BmpDeclaring(16384, 16384, 8, 1), -1, -1},
        {"png", png, -1, -1},
        {"gif", crafted::Gif(65535, 65535, 65535, 65535, 600), -1, -1},
    };
    for (const TCase& c : cases) {
        // The pool's threads are let go before the fork (a child has none
        // of them, and its image conversions would wait for them).
        QThreadPool::globalInstance()->waitForDone();
        const int code = childprocess::Run(
            [&] {
                TComponent owner(nullptr);
                auto* table = new TMemDataSet(&owner, {{"ID", ftInteger}, {"FOTO", ftGraphic}});
                table->AddRow({Variant(1), Variant(c.Bytes)});
                table->Open();
                TrpPictureView pic;
                pic.GetBlob(table->FieldByName("FOTO"));
                if (c.Width < 0) return pic.Picture->GetGraphic() == nullptr ? 0 : 1;
                if (pic.Picture->GetWidth() != c.Width || pic.Picture->GetHeight() != c.Height) return 2;
                TMemoryStream page;
                pic.SaveToStream(&page);
                pic.Picture->SetGraphic(nullptr);
                page.SetPosition(0);
                TrpPictureView printed;
                printed.LoadFromStream(&page);
                return printed.Picture->GetWidth() == c.Width && printed.Picture->GetHeight() == c.Height ? 0 : 3;
            },
            120, size_t{3} << 30);
        EXPECT_EQ(code, 0) << c.Name;
    }
}
