// Image lists, their stream format, the connector and the global container.
#include <gtest/gtest.h>

#include "controls/themed/ThCompress.h"
#include "controls/themed/ThCont.h"
#include "controls/themed/ThFramework.h"
#include "controls/themed/ThGraphics.h"
#include "controls/themed/ThRadioButton.h"
#include "gui/GuiTest.h"
#include "support/CraftedPictures.h"
#include "support/PictureTests.h"

namespace {

// A strip of n images of w x h, image i filled with colour RGB(10 * i, 0, 0)
// and its top-left pixel blue; read into an image item through its stream
// form.
void FillItem(TThImageListItem* item, int n, int w, int h, bool masked) {
    TMemoryStream s;
    WriteByteValue(&s, 0);   // flags: no description, no ident
    WriteInt32(&s, h);
    WriteInt32(&s, w);
    WriteInt32(&s, 4);
    WriteByteValue(&s, masked ? 1 : 0);
    WriteInt32(&s, n);
    if (n > 0) {
        TBitmap strip;
        strip.SetPixelFormat(TPixelFormat::pf24bit);
        strip.SetSize(n * w + 5, h);   // wider than the images need
        for (int i = 0; i < n; ++i) {
            strip.GetCanvas()->GetBrush()->SetColor(RGB(uint8_t(10 * i), 0, 0));
            strip.GetCanvas()->FillRect(Bounds(i * w, 0, w, h));
            strip.GetCanvas()->SetPixel(i * w, 0, clBlue);
        }
        WriteBitmap(&s, &strip, false, -1);
        if (masked) {
            TBitmap mask;
            mask.SetSize(n * w, h);
            mask.GetCanvas()->GetBrush()->SetColor(clBlack);
            mask.GetCanvas()->FillRect(Rect(0, 0, n * w, h));
            mask.GetCanvas()->SetPixel(0, 0, clWhite);   // transparent corner of image 0
            WriteBitmap(&s, &mask, false, 2);
        }
    }
    s.SetPosition(0);
    item->ReadFromStream(&s);
}

}  // namespace

TEST(ThImageList, ItemsStreamTrimmedStripsAndReadBack) {
    TThImageList list(nullptr);
    auto* item = static_cast<TThImageListItem*>(list.Items(list.AddItem(nullptr)));
    FillItem(item, 3, 16, 16, false);
    ASSERT_EQ(item->ImageCount(), 3);
    EXPECT_TRUE(list.IsValidImage(0, 2));
    EXPECT_FALSE(list.IsValidImage(0, 3));
    EXPECT_FALSE(list.IsValidImage(1, 0));
    EXPECT_THROW(list.IsValidImage(-1, 0), EListError);
    TRect r;
    list.GetImageRect(0, 2, r);
    EXPECT_EQ(r, Rect(32, 0, 48, 16));
    EXPECT_EQ(list.GetTransparentColorOf(0, 1), RGB(10, 0, 0));
    EXPECT_EQ(list.GetImagePixel(Point(0, 0), 0, 1), clBlue);

    // Written: the strip trimmed to 48 pixels.
    TMemoryStream s;
    item->WriteToStream(&s);
    s.SetPosition(1 + 12 + 1 + 4 + 4 + 18);
    EXPECT_EQ(ReadInt32(&s), 48);
    for (bool withIndex : {false, true}) {
        TMemoryStream all;
        list.SaveToStream(&all, withIndex);
        all.SetPosition(0);
        TThImageList back(nullptr);
        back.LoadFromStream(&all, withIndex);
        ASSERT_EQ(back.Count(), 1);
        TBitmap b;
        back.GetImageAsBitmap(0, 2, &b);
        EXPECT_EQ(b.GetWidth(), 16);
        EXPECT_EQ(guitest::BitmapRgb(&b, 5, 5), RGB(20, 0, 0));
    }

    // The same width keeps the images, another removes them.
    item->SetWidth(16);
    EXPECT_EQ(item->ImageCount(), 3);
    item->SetWidth(8);
    EXPECT_EQ(item->ImageCount(), 0);
}

TEST(ThImageList, AppendingChecksSizeAndStripWidth) {
    TThImageListItem a(nullptr), b(nullptr), big(nullptr);
    FillItem(&a, 2, 16, 16, false);
    FillItem(&b, 1, 16, 16, false);
    a.AppendImagesOf(&b);
    EXPECT_EQ(a.ImageCount(), 3);
    EXPECT_EQ(a.CellX(2), 32);
    TThImageListItem other(nullptr);
    FillItem(&other, 1, 8, 16, false);
    try {
        a.AppendImagesOf(&other);
        FAIL();
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), "Tamanho de imagem inválido");
    }
    FillItem(&big, 2048, 16, 1, false);
    TThImageListItem empty(nullptr);
    empty.SetHeight(1);
    empty.AppendImagesOf(&big);   // exactly 32768 pixels
    EXPECT_EQ(empty.ImageCount(), 2048);
    TThImageListItem one(nullptr);
    FillItem(&one, 1, 16, 1, false);
    try {
        empty.AppendImagesOf(&one);
        FAIL();
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), "Muitas imagens");
    }
}

TEST(ThImageList, MaskedCellsDrawTransparently) {
    TThImageListItem item(nullptr);
    FillItem(&item, 2, 4, 4, true);
    TBitmap target;
    target.SetPixelFormat(TPixelFormat::pf24bit);
    target.SetSize(10, 10);
    target.GetCanvas()->GetBrush()->SetColor(clLime);
    target.GetCanvas()->FillRect(Rect(0, 0, 10, 10));
    item.DrawImageAt(target.GetCanvas(), 2, 2, 0);
    // The image's pixel under the white mask pixel: blue OR lime.
    EXPECT_EQ(guitest::BitmapRgb(&target, 2, 2), clBlue | clLime);
    EXPECT_EQ(guitest::BitmapRgb(&target, 3, 3), RGB(0, 0, 0));
    EXPECT_EQ(guitest::BitmapRgb(&target, 6, 6), clLime);
    EXPECT_EQ(target.GetCanvas()->CopyMode, SRCCOPY);
}

TEST(ThImageList, DamagedItemStreamsRaiseReadErrors) {
    TThImageListItem item(nullptr);
    FillItem(&item, 3, 16, 16, true);
    TMemoryStream good;
    item.WriteToStream(&good);
    auto load = [](std::vector<uint8_t> bytes) {
        TMemoryStream s;
        s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        s.SetPosition(0);
        TThImageListItem back(nullptr);
        back.ReadFromStream(&s);
    };
    std::vector<uint8_t> bytes = good.Bytes();
    auto withInt = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = bytes;
        for (int i = 0; i < 4; ++i) b.at(at + size_t(i)) = uint8_t(uint32_t(v) >> (8 * i));
        return b;
    };
    EXPECT_THROW(load(withInt(1, 0)), EReadError);          // height 0
    EXPECT_THROW(load(withInt(5, -16)), EReadError);        // negative width
    EXPECT_THROW(load(withInt(14, 100000)), EReadError);    // too many images
    EXPECT_THROW(load(withInt(14, 4)), EReadError);         // more images than the strip holds
    EXPECT_THROW(load(std::vector<uint8_t>(bytes.begin(), bytes.end() - 10)), EReadError);
}

namespace {

// The stream of an image list item (as layout and skin files hold it) of
// one image of width x height whose strip is the bitmap file bmp, zlib
// compressed or not.
TMemoryStream* ImageItemStream(int width, int height, const std::string& bmp, bool compressed) {
    auto* s = new TMemoryStream;
    WriteByteValue(s, compressed ? ifCompressed : 0);
    WriteInt32(s, height);
    WriteInt32(s, width);
    WriteInt32(s, 4);
    WriteByteValue(s, 0);
    WriteInt32(s, 1);
    TMemoryStream file;
    file.WriteBuffer(bmp.data(), int64_t(bmp.size()));
    file.SetPosition(0);
    if (compressed) {
        CompressStream(&file, s, file.GetSize(), 0);
    } else {
        WriteInt32(s, int32_t(bmp.size()));
        s->WriteBuffer(bmp.data(), int64_t(bmp.size()));
    }
    s->SetPosition(0);
    return s;
}

}  // namespace

// The bitmaps of list streams are read within 50 megapixels: run-length
// rows let some seventy bytes, compressed or not, declare 8192 x 8192 (a
// quarter of a gigabyte at 24 bits), refused from the header with the error
// of any bitmap beyond its bound. Strips within it are read.
TEST(ThImageList, StripsOfListStreamsAreHeldToTheBoundFromTheirHeader) {
    const char* const tooLarge = "Imagem Bitmap de 8192 x 8192 pixels: maior do que o permitido";
    for (const bool compressed : {false, true}) {
        const int result = picturetests::RefusedAsTooLarge(
            [&] {
                std::unique_ptr<TMemoryStream> s(ImageItemStream(8192, 8192, crafted::RunLengthBmp(8192, 8192), compressed));
                TThImageListItem(nullptr).ReadFromStream(s.get());
            },
            tooLarge);
        EXPECT_EQ(result, 0) << (compressed ? "compressed" : "plain");

        // Small enough for Qt to convert it without its threads, which a
        // child forked later would wait for.
        std::unique_ptr<TMemoryStream> s(ImageItemStream(320, 200, crafted::RunLengthBmp(320, 200), compressed));
        TThImageListItem item(nullptr);
        item.ReadFromStream(s.get());
        EXPECT_EQ(item.ImageCount(), 1);
    }
}

TEST(ThBitmapList, ItemsConnectorAndGlobalLists) {
    ThFrameworkStartup();
    TThBitmapList list(nullptr);
    auto* item = static_cast<TThBitmapListItem*>(list.Items(list.AddItem(nullptr)));
    EXPECT_FALSE(list.IsValidImage(0, 0));   // an empty bitmap is no image
    item->GetBitmap()->SetSize(4, 3);
    item->PixelFormat = TThSavePixelFormat::spf4bit;
    EXPECT_TRUE(list.IsValidImage(0, 0));
    EXPECT_EQ(item->HeaderFlags(), 0x28);
    TMemoryStream s;
    list.SaveToStream(&s, false);
    s.SetPosition(0);
    TThBitmapList back(nullptr);
    back.LoadFromStream(&s, false);
    EXPECT_EQ(static_cast<TThBitmapListItem*>(back.Items(0))->PixelFormat, TThSavePixelFormat::spf4bit);
    EXPECT_EQ(back.GetImageExtent(0, 0), 4);

    // The connector: platform lists by name; a freed list is no longer valid.
    TThImageListConnector connector(nullptr);
    auto* platformList = new TImageList(nullptr);
    platformList->SetWidth(2);
    platformList->SetHeight(2);
    TBitmap two;
    two.SetSize(4, 2);
    platformList->Add(&two, nullptr);
    TThBorImageListItem* entry = connector.AddEntry();
    entry->SetImageList(platformList);
    entry->SetName("Botões");
    EXPECT_TRUE(connector.IsValidImage(0, 1));
    EXPECT_EQ(connector.Items(0)->Description, "Botões");
    TThImageListConnector copy(nullptr);
    copy.SetImageLists(&connector);   // entries copy their list and name
    EXPECT_EQ(copy.Entry(0)->GetImageList(), platformList);
    EXPECT_EQ(copy.Entry(0)->GetName(), "Botões");
    delete platformList;
    EXPECT_FALSE(connector.IsValidImage(0, 1));
    EXPECT_EQ(copy.Entry(0)->GetImageList(), nullptr);

    // The global lists by ident; a radio button takes its glyphs from one.
    TThImageList* global = GlobalContainer()->GetImageList();
    EXPECT_EQ(GlobalListIdent(global), "THIML30");
    EXPECT_EQ(GlobalListOfIdent("THIML30"), global);
    EXPECT_EQ(GlobalListOfIdent("THBML30"), GlobalContainer()->GetBitmapList());
    EXPECT_EQ(GlobalListOfIdent("outro"), nullptr);
    EXPECT_TRUE(IsGlobalList(global));
    auto* strip = static_cast<TThImageListItem*>(global->Items(global->AddItem(nullptr)));
    FillItem(strip, 1, 64, 13, false);
    TForm form(nullptr);
    auto* radio = new TThRadioButton(&form);
    radio->SetParent(&form);
    radio->SetImageList(global);
    EXPECT_FALSE(radio->UsesOwnGlyphs());
    radio->RefreshGlyphs();
    EXPECT_EQ(radio->GetCellWidth(), 16);
    radio->SetFlat(true);
    EXPECT_EQ(radio->GetCellWidth(), 8);
    ThFrameworkShutdown();
}

TEST(ThImageList, CellsDrawnInRectanglesAndClipped) {
    TThImageList list(nullptr);
    auto* item = static_cast<TThImageListItem*>(list.Items(list.AddItem(nullptr)));
    FillItem(item, 2, 4, 4, false);
    TBitmap target;
    target.SetPixelFormat(TPixelFormat::pf24bit);
    target.SetSize(20, 20);
    target.GetCanvas()->GetBrush()->SetColor(clLime);
    target.GetCanvas()->FillRect(Rect(0, 0, 20, 20));
    // Image 1 stretched to 8 x 8: its colour, with its bottom-left colour
    // (the image's own) taken as transparent, so only the blue corner shows.
    TRect out;
    list.DrawImageInRect(target.GetCanvas(), Rect(0, 0, 8, 8), out, 1, 0, dbStretch | dbTransparent);
    EXPECT_EQ(out, Rect(0, 0, 8, 8));
    EXPECT_EQ(guitest::BitmapRgb(&target, 0, 0), clBlue);
    EXPECT_EQ(guitest::BitmapRgb(&target, 5, 5), clLime);
    // Tiled over 10 x 10 but clipped to it: nothing past the rectangle.
    list.DrawImageEx(target.GetCanvas(), Rect(10, 10, 20, 16), 0, 0, clNone, 0, dbTile | dbClip);
    EXPECT_EQ(guitest::BitmapRgb(&target, 15, 15), RGB(0, 0, 0));
    EXPECT_EQ(guitest::BitmapRgb(&target, 14, 10), clBlue);
    EXPECT_EQ(guitest::BitmapRgb(&target, 14, 17), clLime);
    // An index outside the list draws nothing.
    list.DrawImageInRect(target.GetCanvas(), Rect(0, 0, 8, 8), out, 5, 0, 0);
    EXPECT_EQ(out, TRect{});
}
