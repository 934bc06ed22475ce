// The framework's own form-file properties, each written with the platform's
// filer and read back: a gradient's colour list, the global-list ident of an
// alpha object and of a control, a wave's data, an item's record, and image
// lists with their position and their items as child components.
#include <gtest/gtest.h>

#include "controls/themed/ThAlphaObject.h"
#include "controls/themed/ThCont.h"
#include "controls/themed/ThContainers.h"
#include "controls/themed/ThFramework.h"
#include "controls/themed/ThGradient.h"
#include "controls/themed/ThImageLists.h"
#include "controls/themed/ThRadioButton.h"
#include "gui/GuiTest.h"
#include "rtl/Filer.h"

using namespace std::string_literals;

namespace {

// The properties object defines, written, then read into into.
std::string WriteProps(TPersistent* object) {
    TMemoryStream s;
    TWriter writer(&s);
    writer.WriteProperties(object);
    return std::string(static_cast<const char*>(s.Memory()), size_t(s.GetSize()));
}

void ReadProps(const std::string& image, TPersistent* into) {
    TMemoryStream s;
    s.WriteBuffer(image.data(), int64_t(image.size()));
    s.SetPosition(0);
    TReader reader(&s);
    reader.ReadProperties(into);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
}

std::string FormWaveFile(size_t samples) {
    std::string w = "RIFF";
    auto u32 = [&w](uint32_t v) { for (int i = 0; i < 4; ++i) w += char(v >> (8 * i)); };
    auto u16 = [&w](uint16_t v) { w += char(v); w += char(v >> 8); };
    u32(uint32_t(36 + samples));
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    w += "data";
    u32(uint32_t(samples));
    for (size_t i = 0; i < samples; ++i) w += char(i * 7);
    return w;
}

class ThFormFileTest : public ::testing::Test {
protected:
    void SetUp() override { ThFrameworkStartup(); }
    void TearDown() override { ThFrameworkShutdown(); }
};

}  // namespace

TEST_F(ThFormFileTest, GradientColorListRoundTripsAndIsLeftOutWhenEmpty) {
    TThGradient gradient(nullptr);
    EXPECT_EQ(WriteProps(&gradient), std::string(1, '\0'));   // no colours: nothing but the end
    gradient.SetTwoColors(false);
    gradient.SetColors({clRed, TColor(0x123456), clBlue});
    const std::string image = WriteProps(&gradient);
    // "ColorList", a list of three integers.
    EXPECT_EQ(image.substr(0, 11), std::string("\x09" "ColorList\x01", 11));
    TThGradient back(nullptr);
    back.SetTwoColors(false);
    int changes = 0;
    back.OnChange = [&](TObject*) { ++changes; };
    ReadProps(image, &back);
    EXPECT_EQ(back.GetColors(), gradient.GetColors());
    EXPECT_EQ(changes, 1);   // one notification for the whole list
    EXPECT_EQ(back.GetColorList().size(), gradient.GetColorList().size());
}

TEST_F(ThFormFileTest, GlobalListIdentsOfAlphaObjectsAndControls) {
    TThCustomImageList* globals[] = {static_cast<TThCustomImageList*>(GlobalContainer()->GetBitmapList()),
                                     static_cast<TThCustomImageList*>(GlobalContainer()->GetImageList())};
    for (TThCustomImageList* global : globals) {
        TThAlphaObject alpha(nullptr);
        alpha.SetImageList(global);
        TThAlphaObject alphaBack(nullptr);
        ReadProps(WriteProps(&alpha), &alphaBack);
        EXPECT_EQ(alphaBack.GetImageList(), global);

        TForm form(nullptr);
        auto* radio = new TThRadioButton(&form);
        radio->SetImageList(global);
        const std::string image = WriteProps(radio);
        EXPECT_NE(image.find(GlobalListIdent(global)), std::string::npos);
        auto* back = new TThRadioButton(&form);
        ReadProps(image, back);
        EXPECT_EQ(back->GetImageList(), global);
    }
    // A list of the form's own is not written as "Internal"; an unknown
    // ident selects no list.
    TThImageList own(nullptr);
    TThAlphaObject alpha(nullptr);
    alpha.SetImageList(&own);
    EXPECT_EQ(WriteProps(&alpha), std::string(1, '\0'));
    TThAlphaObject other(nullptr);
    other.SetImageList(&own);
    ReadProps("\x08Internal\x06\x07THXX999\x00"s, &other);
    EXPECT_EQ(other.GetImageList(), nullptr);
}

TEST_F(ThFormFileTest, WaveDataAndItemRecordsRoundTrip) {
    TThWave wave;
    EXPECT_EQ(WriteProps(&wave), std::string(1, '\0'));
    auto data = std::make_unique<TMemoryStream>();
    const std::string file = FormWaveFile(50);
    data->WriteBuffer(file.data(), int64_t(file.size()));
    wave.SetWaveData(std::move(data));
    TThWave back;
    ReadProps(WriteProps(&wave), &back);
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_EQ(back.GetWaveData()->Bytes(), wave.GetWaveData()->Bytes());

    TThWaveList list(nullptr);
    auto* item = static_cast<TThWaveListItem*>(list.Items(list.AddItem(nullptr)));
    item->Description = "campainha";
    item->Ident = 7;
    item->Compressed = true;
    item->GetWave()->Assign(&wave);
    TThWaveListItem itemBack(nullptr);
    ReadProps(WriteProps(item), &itemBack);
    EXPECT_EQ(itemBack.Description, "campainha");
    EXPECT_EQ(itemBack.Ident, 7);
    EXPECT_TRUE(itemBack.Compressed);
    EXPECT_EQ(itemBack.GetWave()->GetWaveData()->Bytes(), wave.GetWaveData()->Bytes());

    // A container writes its items as child components; read back, they
    // join it. A string list's items likewise.
    list.AddItem(nullptr);   // an empty one
    TThStringList strings(nullptr);
    auto* lines = static_cast<TThStringListItem*>(strings.Items(strings.AddItem(nullptr)));
    lines->GetItems()->Add("primeira");
    lines->GetItems()->Add("segunda");
    for (TComponent* container : {static_cast<TComponent*>(&list), static_cast<TComponent*>(&strings)}) {
        TMemoryStream s;
        TWriter writer(&s);
        writer.WriteComponent(container);
        s.SetPosition(0);
        TComponent owner(nullptr);
        TReader reader(&s);
        TComponent* read = reader.ReadComponent(&owner);
        if (auto* waves = dynamic_cast<TThWaveList*>(read)) {
            ASSERT_EQ(waves->Count(), 2);
            auto* first = static_cast<TThWaveListItem*>(waves->Items(0));
            EXPECT_EQ(first->GetOwner(), waves);
            EXPECT_EQ(first->Description, "campainha");
            EXPECT_EQ(first->GetWave()->GetWaveData()->Bytes(), wave.GetWaveData()->Bytes());
            EXPECT_TRUE(static_cast<TThWaveListItem*>(waves->Items(1))->IsEmpty());
        } else {
            auto* back = dynamic_cast<TThStringList*>(read);
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(back->Count(), 1);
            EXPECT_EQ(static_cast<TThStringListItem*>(back->Items(0))->GetItems()->Get(1), "segunda");
        }
    }
}

TEST_F(ThFormFileTest, ImageListsWriteTheirPositionAndTheirItemsAsChildren) {
    TThImageList list(nullptr);
    list.DesignInfo = (uint32_t(40) << 16) | 24;   // Left 24, Top 40
    auto* item = static_cast<TThImageListItem*>(list.Items(list.AddItem(nullptr)));
    item->SetWidth(8);
    item->SetHeight(8);
    TThImageListItem source(nullptr);
    source.SetWidth(8);
    source.SetHeight(8);
    {
        // Two images of 8 x 8 in the source, red and green.
        TMemoryStream s;
        WriteByteValue(&s, 0);
        WriteInt32(&s, 8);
        WriteInt32(&s, 8);
        WriteInt32(&s, 4);
        WriteByteValue(&s, 0);
        WriteInt32(&s, 2);
        TBitmap strip;
        strip.SetPixelFormat(TPixelFormat::pf24bit);
        strip.SetSize(16, 8);
        strip.GetCanvas()->GetBrush()->SetColor(clRed);
        strip.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
        strip.GetCanvas()->GetBrush()->SetColor(clLime);
        strip.GetCanvas()->FillRect(Rect(8, 0, 16, 8));
        WriteBitmap(&s, &strip, false, -1);
        s.SetPosition(0);
        source.ReadFromStream(&s);
    }
    item->AppendImagesOf(&source);
    item->Description = "setas";
    list.AddItem(nullptr);   // a second, empty item

    TMemoryStream s;
    TWriter writer(&s);
    writer.WriteComponent(&list);
    s.SetPosition(0);
    TComponent owner(nullptr);
    TReader reader(&s);
    auto* back = dynamic_cast<TThImageList*>(reader.ReadComponent(&owner));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->DesignInfo, list.DesignInfo);
    ASSERT_EQ(back->Count(), 2);
    auto* first = back->Item(0);
    EXPECT_EQ(first->GetOwner(), back);   // the list owns the items it took
    EXPECT_EQ(first->Description, "setas");
    ASSERT_EQ(first->ImageCount(), 2);
    TBitmap b;
    back->GetImageAsBitmap(0, 1, &b);
    EXPECT_EQ(FromQColor(b.Image().pixelColor(3, 3)) & 0xFFFFFF, ColorToRGB(clLime));
    EXPECT_EQ(back->Item(1)->ImageCount(), 0);

    // Without a position only the items are written; bitmap lists take
    // their own items; a bitmap item read inside an image list stays out.
    TThBitmapList bitmaps(nullptr);
    auto* bitmapItem = static_cast<TThBitmapListItem*>(bitmaps.Items(bitmaps.AddItem(nullptr)));
    bitmapItem->GetBitmap()->SetSize(3, 2);
    TMemoryStream t;
    TWriter tw(&t);
    tw.WriteComponent(&bitmaps);
    t.SetPosition(0);
    TReader tr(&t);
    auto* bitmapsBack = dynamic_cast<TThBitmapList*>(tr.ReadComponent(&owner));
    ASSERT_NE(bitmapsBack, nullptr);
    EXPECT_EQ(bitmapsBack->DesignInfo, 0u);
    ASSERT_EQ(bitmapsBack->Count(), 1);
    EXPECT_EQ(bitmapsBack->GetImageExtent(0, 0), 3);
    const int before = owner.GetComponentCount();
    TThBitmapListItem stray(nullptr);
    stray.SetParentComponent(back);
    EXPECT_EQ(back->Count(), 2);
    EXPECT_EQ(owner.GetComponentCount(), before);
}

namespace {

// Items that count how many of them are alive, read under names of their own.
int LiveItems = 0;

template <typename Item>
class TCountedItem : public Item {
public:
    explicit TCountedItem(TComponent* owner) : Item(owner) { ++LiveItems; }
    ~TCountedItem() override { --LiveItems; }
};

// A component image: class name, no component name, no properties, then
// the children and the end of their list.
std::string ComponentImage(const std::string& className, const std::string& children = "") {
    return char(className.size()) + className + "\0\0"s + children + "\0"s;
}

}  // namespace

// Read with no owner, a list takes the items of its own kind and refuses any
// other child with the read error, freeing it and everything read before it;
// with an owner, a child the list does not take stays the owner's.
TEST_F(ThFormFileTest, ListsRefuseChildrenOfAnotherClassAndFreeThem) {
    const struct {
        const char* List;
        const char* Item;
    } lists[] = {{"TThWaveList", "TCountedWave"},
                 {"TThStringList", "TCountedString"},
                 {"TThBitmapList", "TCountedBitmap"},
                 {"TThImageList", "TCountedImage"}};
    RegisterComponentClass("TCountedWave", [](TComponent* o) { return new TCountedItem<TThWaveListItem>(o); });
    RegisterComponentClass("TCountedString", [](TComponent* o) { return new TCountedItem<TThStringListItem>(o); });
    RegisterComponentClass("TCountedBitmap", [](TComponent* o) { return new TCountedItem<TThBitmapListItem>(o); });
    RegisterComponentClass("TCountedImage", [](TComponent* o) { return new TCountedItem<TThImageListItem>(o); });
    // The lists register their classes when the first of them is made.
    TThWaveList waves(nullptr);
    TThStringList strings(nullptr);
    TThBitmapList bitmaps(nullptr);
    TThImageList images(nullptr);

    auto read = [](const std::string& image, TComponent* owner) {
        TStringStream stream(image);
        TReader reader(&stream);
        return reader.ReadComponent(owner);
    };
    for (const auto& list : lists) {
        // One item of the list's own kind, then a child of each kind in turn
        // (another list among them).
        std::vector<std::string> children;
        for (const auto& other : lists) children.push_back(other.Item);
        children.push_back(list.List == "TThWaveList"s ? "TThStringList" : "TThWaveList");
        for (const std::string& child : children) {
            SCOPED_TRACE(list.List + " holding "s + child);
            const std::string image =
                ComponentImage(list.List, ComponentImage(list.Item) + ComponentImage(child));
            ASSERT_EQ(LiveItems, 0);
            if (child == list.Item) {
                std::unique_ptr<TComponent> back(read(image, nullptr));
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(LiveItems, 2);
                EXPECT_EQ(back->GetComponentCount(), 2);
                back.reset();
                EXPECT_EQ(LiveItems, 0);
                continue;
            }
            try {
                delete read(image, nullptr);
                ADD_FAILURE() << "read";
            } catch (const EReadError& e) {
                EXPECT_STREQ(e.what(), ("Classe " + child + " não cabe em " + list.List).c_str());
            }
            EXPECT_EQ(LiveItems, 0);

            TComponent owner(nullptr);
            TComponent* back = read(image, &owner);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->GetComponentCount(), 1);   // its own item only
            EXPECT_EQ(owner.GetComponentCount(), 2);   // the list and the stray child
        }
    }
    EXPECT_EQ(LiveItems, 0);
}
