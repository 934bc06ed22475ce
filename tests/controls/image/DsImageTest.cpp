// The data-aware picture over the in-memory dataset.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include "ImageTestSupport.h"
#include "controls/image/DsImage.h"
#include "gui/DBTestSupport.h"
#include "support/ChildProcess.h"
#include "support/CraftedPictures.h"

using namespace guitest;

namespace {

std::string GifBytes(int width, int height) {
    auto bitmap = imagetest::IndexedBitmap(width, height, 8, [](int, int) { return 5; });
    TDsGIFImage gif;
    gif.Assign(bitmap.get());
    TStringStream s;
    gif.SaveToStream(&s);
    return s.DataString();
}

class DsDbImageTest : public DataFormTest {
protected:
    std::vector<TMemColumn> Columns() const override {
        return {{"ID", ftInteger, 0}, {"NAME", ftString, 20}, {"FOTO", ftGraphic, 0}};
    }
    void SetUp() override {
        DataFormTest::SetUp();
        const std::string gif = GifBytes(30, 40);
        Add(1, Variant::Null());
        Add(2, Variant(ImageFileBytes("JPG", 300, 400, QColor(200, 30, 30))));
        Add(3, Variant(ImageFileBytes("BMP", 16, 8, QColor(30, 30, 200))));
        Add(4, Variant(gif));
        Add(5, Variant(ImageFileBytes("PNG", 10, 10, QColor(0, 0, 0))));
        Add(6, Variant(std::string("BM")));
        Add(7, Variant(gif.substr(0, gif.size() / 2)));
        Add(8, Variant(std::string("\xFF\xD8garbage", 9)));
        // Crafted files that crash or exhaust a careless reader.
        Add(9, Variant(crafted::ZeroWidthGif()));
        Add(10, Variant(crafted::Gif(0, 0, 65535, 33799, 100)));
        Add(11, Variant(crafted::HugeFileSizeBmp()));
        // JPEG headers claiming 60000 x 60000 in 206 bytes, and more than
        // their data can describe: refused before anything is allocated.
        Add(12, Variant(crafted::Jpeg(60000, 60000, 66)));
        Add(13, Variant(crafted::Jpeg(16000, 16000, 60)));
        Photo = new TDsDbImage(Form);
        Photo->SetName("FOTO");
        Photo->SetParent(Form);
        Photo->SetBounds(10, 10, 92, 122);
        Photo->SetDataSource(Source);
        Photo->SetDataField("FOTO");
        Photo->SetBorderStyle(TBorderStyle::bsNone);
        Photo->SetColor(clLime);
    }
    void Add(int id, Variant photo) { Data->AddRow({Variant(id), Variant("N"), photo}); }
    void Open() {
        ShowForm();
        Data->Open();
    }
    TGraphic* Graphic() const { return Photo->GetPicture()->GetGraphic(); }
    TDsDbImage* Photo = nullptr;
};

}  // namespace

TEST_F(DsDbImageTest, RecognisesBitmapGifAndJpegByTheFirstBytes) {
    const uint8_t headers[][3] = {{'B', 'M', 0}, {'G', 'I', 'F'}, {0xFF, 0xD8, 0xFF}, {'b', 'm', 1},
                                  {'G', 'I', 0},  {0x89, 'P', 'N'}, {0, 'M', 'B'}};
    const TDsImageKind kinds[] = {ikBitmap, ikGIF, ikJPEG, ikUnknown, ikUnknown, ikUnknown, ikUnknown};
    for (size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(Photo->DetectImageKind(headers[i]), kinds[i]) << i;

    Open();
    Photo->SetStretch(true);
    struct Row {
        const char* Kind;
        int Width;
    };
    const Row rows[] = {{"none", 0}, {"jpeg", 300}, {"bitmap", 16}, {"gif", 30}, {"none", 0}, {"none", 0},
                        {"none", 0}, {"none", 0},   {"none", 0},    {"none", 0}, {"none", 0}, {"none", 0},
                        {"none", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(Data->FieldByName("ID")->GetAsInteger());
        EXPECT_TRUE(Photo->GetPictureLoaded());
        const std::string kind = dynamic_cast<TJPEGImage*>(Graphic())   ? "jpeg"
                                 : dynamic_cast<TBitmap*>(Graphic())    ? "bitmap"
                                 : dynamic_cast<TDsGIFImage*>(Graphic()) ? "gif"
                                 : Graphic()                            ? "other"
                                                                         : "none";
        EXPECT_EQ(kind, row.Kind);
        EXPECT_EQ(Photo->GetPicture()->GetWidth(), row.Width);
        Data->Next();
    }
}

TEST_F(DsDbImageTest, PaintsStretchedCentredOrEmpty) {
    Open();
    Photo->SetStretch(true);
    Data->First();
    // A null photo: a plain area in the control's colour, no caption (the
    // focused control's one-pixel frame aside).
    QImage grab = SaveGrab(Photo, "dsdbimage-null");
    for (int y = 1; y < 121; ++y)
        for (int x = 1; x < 91; ++x) ASSERT_EQ(imagetest::Rgb(grab, x, y), 0x00FF00u) << x << "," << y;
    Data->Next();
    grab = SaveGrab(Photo, "dsdbimage-stretched");
    EXPECT_GT(qRed(grab.pixel(1, 1)), 150);
    EXPECT_GT(qRed(grab.pixel(90, 120)), 150);
    EXPECT_LT(qGreen(grab.pixel(90, 120)), 80);

    // Not stretched: the 300 x 400 photo is centred and cropped evenly.
    Photo->SetStretch(false);
    grab = SaveGrab(Photo, "dsdbimage-cropped");
    EXPECT_GT(qRed(grab.pixel(1, 1)), 150);
    // The 16 x 8 bitmap sits in the middle, the rest in the control's colour.
    Data->Next();
    grab = SaveGrab(Photo, "dsdbimage-centred");
    EXPECT_EQ(imagetest::Rgb(grab, 2, 2), 0x00FF00u);
    EXPECT_GT(qBlue(grab.pixel(46, 61)), 150);
    EXPECT_LT(qGreen(grab.pixel(46, 61)), 80);
}

TEST_F(DsDbImageTest, ASingleBorderIsTheWindowsSunkenEdgeAroundTheFullPicture) {
    Open();
    Photo->SetStretch(true);
    Data->Next();
    Photo->SetBorderStyle(TBorderStyle::bsSingle);
    EXPECT_EQ(Photo->NonClientFrame(), (TRect{2, 2, 2, 2}));
    EXPECT_EQ(Photo->GetClientRect(), Rect(0, 0, 88, 118));
    const QImage grab = SaveGrab(Photo, "dsdbimage-border");
    EXPECT_EQ(ColorToRGB(PixelAt(grab, 0, 0)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(PixelAt(grab, 1, 60)), ColorToRGB(cl3DDkShadow));
    // The stretched photo fills the client area right up to the edge.
    EXPECT_GT(qRed(grab.pixel(3, 3)), 150);
    EXPECT_GT(qRed(grab.pixel(88, 118)), 150);
}

TEST_F(DsDbImageTest, ShowsTheCaptionUntilLoaded) {
    Open();
    Photo->SetAutoDisplay(false);
    Data->Next();
    EXPECT_FALSE(Photo->GetPictureLoaded());
    EXPECT_EQ(Graphic(), nullptr);
    QImage grab = SaveGrab(Photo, "dsdbimage-caption");
    bool text = false;
    for (int y = 0; y < 122 && !text; ++y)
        for (int x = 0; x < 92 && !text; ++x) text = imagetest::Rgb(grab, x, y) != 0x00FF00u;
    EXPECT_TRUE(text);

    Photo->LoadPicture();
    EXPECT_NE(dynamic_cast<TJPEGImage*>(Graphic()), nullptr);

    // Unbound: the control's name in parentheses.
    Photo->SetDataField("");
    EXPECT_FALSE(Photo->GetPictureLoaded());
    SaveGrab(Photo, "dsdbimage-name");
}

TEST_F(DsDbImageTest, WritesAPastedBitmapAndClearsACutPicture) {
    Open();
    Data->Next();   // the JPEG
    auto bitmap = imagetest::TrueColorBitmap(4, 3, [](int, int) { return qRgb(1, 2, 3); });
    ASSERT_TRUE(Photo->GetDataLink()->Edit());
    Photo->GetPicture()->SetGraphic(bitmap.get());
    Data->Post();
    const std::string stored = Data->FieldByName("FOTO")->GetAsString();
    EXPECT_EQ(stored.substr(0, 2), "BM");
    ASSERT_NE(dynamic_cast<TBitmap*>(Graphic()), nullptr);
    EXPECT_EQ(Photo->GetPicture()->GetWidth(), 4);

    // A loaded GIF is never written back; a cut clears the field.
    Data->Next();
    Data->Next();
    ASSERT_NE(dynamic_cast<TDsGIFImage*>(Graphic()), nullptr);
    Photo->CutPicture();
    EXPECT_EQ(Graphic(), nullptr);
    Data->Post();
    EXPECT_TRUE(Data->FieldByName("FOTO")->IsNull());

    // Read-only: cutting does nothing.
    Data->Prior();
    Photo->SetReadOnly(true);
    Photo->CutPicture();
    EXPECT_NE(Graphic(), nullptr);
}

// A paste the clipboard's picture cannot be read for (too large, or bytes
// that are no picture) leaves the record's photo as it was, shown and
// stored: the photo was first replaced by an empty bitmap, and the post
// that followed the error erased it from the record.
TEST_F(DsDbImageTest, APasteThatCannotBeReadLeavesThePhoto) {
    const std::string pictures[] = {crafted::Png(20000, 20000), std::string("\x89PNG\r\n\x1A\nnot a picture")};
    Open();
    Data->Next();   // the JPEG
    const std::string stored = Data->FieldByName("FOTO")->GetAsString();
    Photo->SetFocus();
    for (const std::string& picture : pictures) {
        auto* data = new QMimeData;
        data->setData("image/png", QByteArray(picture.data(), static_cast<qsizetype>(picture.size())));
        QGuiApplication::clipboard()->setMimeData(data);
        try {
            Photo->PastePicture();
        } catch (const EInvalidGraphic&) {
        }
        EXPECT_NE(dynamic_cast<TJPEGImage*>(Graphic()), nullptr);
        EXPECT_EQ(Photo->GetPicture()->GetWidth(), 300);
        if (Data->GetState() == dsEdit) Data->Post();
        EXPECT_EQ(Data->FieldByName("FOTO")->GetAsString(), stored);
    }
    // A picture that reads replaces it.
    auto* data = new QMimeData;
    const std::string png = ImageFileBytes("PNG", 12, 9, QColor(10, 200, 10));
    data->setData("image/png", QByteArray(png.data(), static_cast<qsizetype>(png.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    Photo->PastePicture();
    EXPECT_EQ(Photo->GetPicture()->GetWidth(), 12);
    Data->Post();
    EXPECT_EQ(Data->FieldByName("FOTO")->GetAsString().substr(0, 2), "BM");
}

// A picture loaded while its record is edited (on Enter, with AutoDisplay
// off) is no change of the record: a bitmap was marked changed as it was
// read, and the post wrote it again as Qt encodes it (its run-length rows
// spelt out), or, for one too large to show, erased it.
TEST_F(DsDbImageTest, APictureLoadedWhileItsRecordIsEditedIsNotWrittenBack) {
    struct TCase {
        std::string Bytes;
        int Width;   // shown; 0: no picture
    };
    const TCase cases[] = {
        {crafted::RunLengthBmp(300, 200), 300},
        {crafted::RunLengthBmp(8192, 8192), 0},
        {ImageFileBytes("JPG", 30, 20, QColor(200, 30, 30)), 30},
    };
    for (const TCase& c : cases) Add(14, Variant(c.Bytes));
    Photo->SetAutoDisplay(false);
    Open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Data->SetRecNo(14 + static_cast<int>(i));
        Data->Edit();
        Photo->LoadPicture();
        EXPECT_EQ(Graphic() ? Graphic()->GetWidth() : 0, cases[i].Width);
        Data->FieldByName("NAME")->SetAsString("M");
        Data->Post();
        EXPECT_EQ(Data->FieldByName("FOTO")->GetAsString(), cases[i].Bytes);
    }
}

// A JPEG record of more than 50 megapixels is shown at a half, a quarter
// or an eighth of its size, within them: a file of 600 kilobytes can claim
// 16384 x 16384, a gigabyte decoded whole. The next record's picture of 24
// megapixels shows whole.
TEST_F(DsDbImageTest, AJpegOfMoreThan50MegapixelsShowsScaledDown) {
    Add(14, Variant(crafted::Jpeg(8192, 8192, 160000)));
    Add(15, Variant(crafted::Jpeg(6000, 4000, 60000)));
    Open();
    Data->SetRecNo(14);
    EXPECT_EQ(Photo->GetPicture()->GetWidth(), 4096);
    EXPECT_EQ(Photo->GetPicture()->GetHeight(), 4096);
    Data->Next();
    EXPECT_EQ(Photo->GetPicture()->GetWidth(), 6000);
    EXPECT_EQ(Photo->GetPicture()->GetHeight(), 4000);
}

// A GIF or bitmap record of more than 50 megapixels cannot be read scaled
// down as a JPEG is: it shows as no picture, read no further than its
// header, and stays stored as it was. LZW codes fill 8192 x 8192 from 50
// KB, run-length rows from a hundred bytes (with the copies a picture is
// shown through, half a gigabyte and more). Those of 24 megapixels show whole.
TEST_F(DsDbImageTest, AGifOrBitmapOfMoreThan50MegapixelsShowsNothing) {
    struct TCase {
        std::string Bytes;
        int Width;   // 0: no picture
    };
    const TCase cases[] = {
        {crafted::FilledGif(8192, 8192, 8192, 8192), 0},
        {crafted::FilledGif(65535, 65535, 16, 16), 0},
        {crafted::RunLengthBmp(8192, 8192), 0},
        {crafted::FilledGif(6000, 4000, 6000, 4000), 6000},
        {crafted::RunLengthBmp(6000, 4000), 6000},
    };
    for (const TCase& c : cases) Add(14, Variant(c.Bytes));
    Open();
    // Whether the record of cases[i] shows as it says, stored as it was.
    const auto shows = [&](size_t i) {
        Data->SetRecNo(14 + static_cast<int>(i));
        const int width = Graphic() ? Graphic()->GetWidth() : 0;
        return width == cases[i].Width && Data->FieldByName("FOTO")->GetAsString() == cases[i].Bytes &&
               Data->GetState() == dsBrowse;
    };
    // The records to refuse are read in a child, the others here (a forked
    // child waits forever for the threads of Qt's conversions).
    const int result = childprocess::Run(
        [&] {
            // The control's bound, whatever allocation limit Qt's readers have.
            QImageReader::setAllocationLimit(1024);
            for (size_t i = 0; i < std::size(cases); ++i)
                if (cases[i].Width == 0 && !shows(i)) return static_cast<int>(i) + 1;
            return 0;
        },
        60, size_t(1536) << 20);
    EXPECT_EQ(result, 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].Width > 0) EXPECT_TRUE(shows(i)) << i;
}
