// The form-file filer: components with defined properties and children
// written and read back, and damaged images refused.
#include <gtest/gtest.h>

#include "rtl/Filer.h"

using namespace std::string_literals;

namespace {

// A component with one property of each kind the filer writes and the
// children it owns.
class TSample : public TComponent, public IFilerProperties, public IFilerChildren, public IFilerChild {
public:
    explicit TSample(TComponent* owner) : TComponent(owner) {}
    int32_t Number = 0;
    bool Flag = false;
    std::string Text;
    std::vector<int32_t> List;
    std::string Bytes;
    std::vector<TSample*> Children;
    // The parent handed over during reading; it stays null for the component read at the top.
    TComponent* ReadInside = nullptr;

    // One definition serves both directions: a reader calls the first function of a property and a
    // writer the second. The last argument tells whether there is data to write, so a property at
    // its default is left out and keeps that default when read.
    void DefineProperties(TFiler* filer) override {
        filer->DefineProperty("Number", [this](TReader* r) { Number = r->ReadInteger(); },
                              [this](TWriter* w) { w->WriteInteger(Number); }, Number != 0);
        // Passes true, so Flag is written even when false.
        filer->DefineProperty("Flag", [this](TReader* r) { Flag = r->ReadBoolean(); },
                              [this](TWriter* w) { w->WriteBoolean(Flag); }, true);
        filer->DefineProperty("Text", [this](TReader* r) { Text = r->ReadString(); },
                              [this](TWriter* w) { w->WriteString(Text); }, !Text.empty());
        filer->DefineProperty(
            "List",
            [this](TReader* r) {
                r->ReadListBegin();
                // Emptied first, so reading replaces the list instead of adding to it.
                List.clear();
                while (!r->EndOfList()) List.push_back(r->ReadInteger());
                r->ReadListEnd();
            },
            [this](TWriter* w) {
                w->WriteListBegin();
                for (int32_t v : List) w->WriteInteger(v);
                w->WriteListEnd();
            },
            !List.empty());
        filer->DefineBinaryProperty(
            "Bytes",
            [this](TStream* s) {
                // The string must have its full size before the read, because ReadBuffer fills
                // memory that already exists.
                Bytes.assign(size_t(s->GetSize()), '\0');
                s->ReadBuffer(Bytes.data(), s->GetSize());
            },
            [this](TStream* s) { s->WriteBuffer(Bytes.data(), int64_t(Bytes.size())); }, !Bytes.empty());
    }
    void GetChildren(const std::function<void(TComponent*)>& proc) override {
        for (TSample* c : Children) proc(c);
    }
    // Called while an image is read. Adding the child to its parent's list here is what rebuilds
    // the tree, in the order of the image.
    void SetParentComponent(TComponent* parent) override {
        ReadInside = parent;
        // The cast gives null for a null parent or one of another class, and then the child is not
        // listed.
        if (auto* p = dynamic_cast<TSample*>(parent)) p->Children.push_back(this);
    }
};

// An image holds the class name as text, so the reader needs this entry to create the object. Each
// test registers it for itself and can run alone.
void RegisterSample() { RegisterComponentClass("TSample", [](TComponent* owner) { return new TSample(owner); }); }

std::string Image(TComponent* component) {
    TMemoryStream stream;
    TWriter writer(&stream);
    writer.WriteComponent(component);
    // Copies the bytes out, as the stream's memory does not outlive this function.
    return std::string(static_cast<const char*>(stream.Memory()), size_t(stream.GetSize()));
}

TComponent* ReadImage(const std::string& image, TComponent* owner) {
    TMemoryStream stream;
    stream.WriteBuffer(image.data(), int64_t(image.size()));
    // Writing leaves the position at the end; without this step the reader would find nothing to
    // read.
    stream.SetPosition(0);
    TReader reader(&stream);
    return reader.ReadComponent(owner);
}

}  // namespace

TEST(Filer, ComponentsWithPropertiesAndChildrenRoundTrip) {
    RegisterSample();
    TComponent owner(nullptr);
    TSample root(nullptr);
    root.SetName("Raiz");
    root.Number = -70000;   // a 32-bit integer
    root.Flag = true;
    // 300 characters do not fit a length held in one byte, so this needs the long form.
    root.Text = std::string(300, 'x');   // a long string
    // Values on both sides of the 8-bit and 16-bit limits: 127 fits a signed byte and 128 does
    // not, 32767 fits 16 bits and 40000 does not.
    root.List = {0, 127, -128, 128, -32768, 32767, 40000, INT32_MIN};
    // The explicit length of 6 keeps the leading zero byte, which would otherwise end the string
    // at once.
    root.Bytes = std::string("\0\x01\xff zz", 6);
    auto* child = new TSample(&root);
    child->Number = 5;
    child->Text = "filho";
    root.Children.push_back(child);
    auto* grandchild = new TSample(child);
    grandchild->Flag = false;
    child->Children.push_back(grandchild);

    const std::string image = Image(&root);
    auto* read = dynamic_cast<TSample*>(ReadImage(image, &owner));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetOwner(), &owner);
    EXPECT_EQ(read->GetName(), "Raiz");
    EXPECT_EQ(read->Number, root.Number);
    EXPECT_TRUE(read->Flag);
    EXPECT_EQ(read->Text, root.Text);
    EXPECT_EQ(read->List, root.List);
    EXPECT_EQ(read->Bytes, root.Bytes);
    EXPECT_EQ(read->ReadInside, nullptr);
    // ASSERT, because the lines below index the list.
    ASSERT_EQ(read->Children.size(), 1u);
    EXPECT_EQ(read->Children[0]->ReadInside, read);
    EXPECT_EQ(read->Children[0]->Number, 5);
    EXPECT_EQ(read->Children[0]->Text, "filho");
    ASSERT_EQ(read->Children[0]->Children.size(), 1u);
    EXPECT_FALSE(read->Children[0]->Children[0]->Flag);
    // Writing what was read gives the same image.
    EXPECT_EQ(Image(read), image);

    // Integers take the smallest form; properties without data are left out.
    TSample small(nullptr);
    small.Number = 100;
    const std::string bytes = Image(&small);
    // Text, List and Bytes are absent because they are empty, while Flag is present although
    // false. The literal is split before "Flag" because F is a hexadecimal digit and would join
    // the escape \x04; the s suffix keeps the zero bytes.
    const std::string expected = "\x07TSample\x00\x06Number\x02\x64\x04" "Flag\x08\x00\x00"s;
    EXPECT_EQ(bytes, expected);
}

TEST(Filer, DamagedImagesAreRefused) {
    RegisterSample();
    TSample root(nullptr);
    root.Number = 1;
    root.Text = "abc";
    root.Bytes = "0123456789";
    const std::string good = Image(&root);
    std::vector<std::pair<const char*, std::string>> cases;
    // Every shorter image ends early.
    for (size_t n = 0; n < good.size(); ++n) cases.push_back({"cut", good.substr(0, n)});
    cases.push_back({"unknown class", "\x05Outro\x00\x00\x00"s});
    cases.push_back({"unknown property", "\x07TSample\x00\x04Nada\x02\x01\x00\x00"s});
    cases.push_back({"wrong type", "\x07TSample\x00\x06Number\x06\x01x\x00\x00"s});
    // Announces 0x7fffffff bytes of data, about 2 GB, and then ends; the reader has to refuse the
    // length instead of relying on it.
    cases.push_back({"huge binary", "\x07TSample\x00\x05" "Bytes\x0a\xff\xff\xff\x7f"s});
    // Children nested without end.
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "\x07TSample\x00\x00"s;
    cases.push_back({"too deep", deep});
    for (const auto& [what, image] : cases) {
        // A new owner for each image, so the count below concerns this one alone.
        TComponent owner(nullptr);
        EXPECT_THROW(ReadImage(image, &owner), EReadError) << what << " " << image.size();
        // A component created before the damage was met must be gone again, or the owner would
        // keep a partly filled object.
        EXPECT_EQ(owner.GetComponentCount(), 0) << what;   // nothing half-read is left behind
    }
}
