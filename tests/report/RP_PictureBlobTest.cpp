#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "db/MemDataSet.h"
#include "gui/QtSupport.h"
#include "report/RP_Class.h"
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
