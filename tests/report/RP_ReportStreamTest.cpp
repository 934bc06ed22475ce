#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>

#include "gui/QtSupport.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"
#include "report/RpTestSupport.h"
#include "support/CraftedPictures.h"
#include "support/PictureTests.h"

namespace {

template <typename T>
T* AddObject(TrpPage* page, int32_t left, int32_t top, int32_t width, int32_t height)
{
    auto* v = new T;
    v->SetBounds(left, top, width, height);
    page->Objects.push_back(v);
    return v;
}

TrpBandView* AddBand(TrpPage* page, TrpBandType type, int32_t top, int32_t height)
{
    auto* b = AddObject<TrpBandView>(page, 0, top, 700, height);
    b->SetBandType(type);
    return b;
}

// A report with one of each design element.
void FillReport(TrpReport& r)
{
    r.Pages->Add();
    TrpPage* page = r.Pages->GetPage(0);
    page->Margins = {20, 30, 40, 50};
    page->ColCount = 2;
    page->ColGap = 7;
    AddBand(page, btMasterData, 100, 40)->FormatStr = "3";
    auto* m = AddObject<TrpMemoView>(page, 10, 105, 200, 20);
    m->Name = "Memo1";
    m->Memo->SetText("Nome: [NOME]\r\nsegunda linha");
    m->Script->Add("if [x] > 1 then Visible := False");
    m->FrameTyp = 15;
    m->FrameWidth = 1.5f;
    m->FrameStyle = 1;
    m->FillColor = clYellow;
    m->Adjust = 2;
    m->HighlightCondition = "[x] > 5";
    m->Font->SetStyle(TFontStyles{TFontStyle::fsBold});
    auto* line = AddObject<TrpLineView>(page, 0, 140, 300, 0);
    line->Name = "Line1";
    auto* pic = AddObject<TrpPictureView>(page, 400, 105, 50, 30);
    pic->Name = "Picture1";
    TBitmap bmp;
    bmp.SetSize(4, 3);
    bmp.GetCanvas()->SetPixel(1, 1, clRed);
    pic->Picture->SetGraphic(&bmp);
    auto* sub = AddObject<TrpSubReportView>(page, 500, 105, 50, 30);
    sub->Name = "SubReport1";
    sub->SubPage = 0;
    const int i = r.Values->AddValue();
    r.Values->Items->Put(i, "Total");
    r.Values->GetValue(i)->Kind = vtFRVar;
    r.Values->GetValue(i)->FieldName = "[a] + [b]";
    r.Variables->SetText("Aluno\r\n NOME\r\n MATRICULA");
    r.DoublePass = true;
}

std::vector<uint8_t> Save(TrpReport& r)
{
    TMemoryStream m;
    r.SaveToStream(&m);
    return m.Bytes();
}

std::vector<uint8_t> FileBytes(const std::string& name)
{
    TMemoryStream m;
    m.LoadFromFile(name);
    return m.Bytes();
}

void Load(TrpReport& r, const std::vector<uint8_t>& bytes)
{
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    m.SetPosition(0);
    r.LoadFromStream(&m);
}

}  // namespace

TEST(RpReportStream, RoundTripKeepsEveryByte)
{
    TrpReport a(nullptr);
    FillReport(a);
    const auto bytes = Save(a);
    EXPECT_EQ(bytes.front(), 23);

    TrpReport b(nullptr);
    Load(b, bytes);
    ASSERT_EQ(b.Pages->GetCount(), 1);
    TrpPage* page = b.Pages->GetPage(0);
    ASSERT_EQ(page->Objects.size(), 5u);
    EXPECT_EQ(page->Margins, (std::array<int32_t, 4>{20, 30, 40, 50}));
    EXPECT_EQ(page->PaperSize, 9);
    EXPECT_EQ(page->PaperWidth, 2100);
    auto* m = dynamic_cast<TrpMemoView*>(page->Objects[1]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Memo->ToVector(), (std::vector<std::string>{"Nome: [NOME]", "segunda linha"}));
    EXPECT_EQ(m->Script->GetCount(), 1);
    EXPECT_FLOAT_EQ(m->FrameWidth, 1.5f);
    EXPECT_EQ(m->FillColor, clYellow);
    EXPECT_EQ(m->HighlightCondition, "[x] > 5");
    EXPECT_TRUE(m->Font->GetStyle().Contains(TFontStyle::fsBold));
    auto* pic = dynamic_cast<TrpPictureView*>(page->Objects[3]);
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(pic->Picture->GetGraphic(), nullptr);
    EXPECT_EQ(pic->Picture->GetWidth(), 4);
    EXPECT_EQ(dynamic_cast<TrpSubReportView*>(page->Objects[4])->SubPage, 0);
    EXPECT_EQ(b.Values->GetCount(), 1);
    EXPECT_EQ(b.Values->FindVariable("TOTAL")->FieldName, "[a] + [b]");
    EXPECT_EQ(b.Variables->GetCount(), 3);
    EXPECT_TRUE(b.DoublePass);

    EXPECT_EQ(Save(b), bytes);
}

TEST(RpReportStream, FilesTemplatesAndTheWindowProperty)
{
    const auto dir = std::filesystem::temp_directory_path();
    TrpReport a(nullptr);
    FillReport(a);
    const auto bytes = Save(a);

    const std::string rlf = (dir / "rcore_test.rlf").string();
    a.SaveToFile(rlf);
    TrpReport b(nullptr);
    b.LoadFromFile(rlf);
    EXPECT_EQ(b.FileName, rlf);
    EXPECT_EQ(Save(b), bytes);

    const std::string rlt = (dir / "rcore_test.rlt").string();
    TStringList comments{"Carteira", "modelo"};
    TBitmap preview;
    preview.SetSize(2, 2);
    a.SaveTemplate(rlt, &comments, &preview);
    TStringList readComments;
    TBitmap readPreview;
    TrpReport c(nullptr);
    c.LoadTemplate(rlt, &readComments, &readPreview, false);
    EXPECT_EQ(readComments.ToVector(), comments.ToVector());
    EXPECT_EQ(readPreview.GetWidth(), 2);
    EXPECT_EQ(c.Pages->GetCount(), 0);
    TBitmap previewOnly;
    c.LoadTemplate(rlt, nullptr, &previewOnly, false);
    EXPECT_EQ(previewOnly.GetWidth(), 2);
    c.LoadTemplate(rlt, nullptr, nullptr, true);
    EXPECT_EQ(c.Pages->GetCount(), 1);
    EXPECT_EQ(c.Pages->GetPage(0)->Objects.size(), 5u);
    std::filesystem::remove(rlf);
    std::filesystem::remove(rlt);

    // "ReportForm": only the version number unless the design is stored.
    TMemoryStream small;
    a.WriteReportForm(&small);
    EXPECT_EQ(small.Bytes(), (std::vector<uint8_t>{23, 0, 0, 0}));
    a.StoreInDFM = true;
    TMemoryStream full;
    full.WriteBuffer("xyz", 3);   // the property does not start at position 0
    a.WriteReportForm(&full);
    full.SetPosition(3);
    TrpReport d(nullptr);
    d.StoreInDFM = true;
    d.ReadReportForm(&full);
    EXPECT_EQ(Save(d), bytes);
}

// A design the stream cannot hold (a memo line beyond 65535 bytes) is
// refused when saved, and the file saved before stays whole.
TEST(RpReportStream, FailedSavesLeaveTheFileAsItWas)
{
    const auto dir = std::filesystem::temp_directory_path();
    TrpReport a(nullptr);
    FillReport(a);
    const auto bytes = Save(a);
    const std::string rlf = (dir / "rcore_failed_save.rlf").string();
    const std::string rlt = (dir / "rcore_failed_save.rlt").string();
    a.SaveToFile(rlf);
    TStringList comments{"Carteira"};
    a.SaveTemplate(rlt, &comments, nullptr);
    const auto templateBytes = FileBytes(rlt);

    auto* m = dynamic_cast<TrpMemoView*>(a.Pages->GetPage(0)->Objects[1]);
    ASSERT_NE(m, nullptr);
    m->Memo->Add(std::string(70000, 'x'));
    EXPECT_THROW(a.SaveToFile(rlf), EWriteError);
    EXPECT_THROW(a.SaveTemplate(rlt, &comments, nullptr), EWriteError);
    EXPECT_EQ(FileBytes(rlf), bytes);
    EXPECT_EQ(FileBytes(rlt), templateBytes);
    std::filesystem::remove(rlf);
    std::filesystem::remove(rlt);
}

// A save over a file that the disk cannot take whole (files of this process
// end at 64 KiB, as on a full disk) fails and leaves the old file as it was:
// the file was cut to nothing first and then written in part.
TEST(RpReportStream, ASaveTheDiskCannotTakeLeavesTheOldFile)
{
    const auto dir = std::filesystem::temp_directory_path() / "rcore_full_disk";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string rlf = (dir / "design.rlf").string(), rlt = (dir / "design.rlt").string(),
                      rlp = (dir / "design.rlp").string();
    TrpReport a(nullptr);
    FillReport(a);
    a.ShowProgress = false;
    auto* m = dynamic_cast<TrpMemoView*>(a.Pages->GetPage(0)->Objects[1]);
    ASSERT_NE(m, nullptr);
    m->Script->Clear();
    m->Memo->SetText("Nome");
    TStringList comments{"Carteira"};
    a.SaveToFile(rlf);
    a.SaveTemplate(rlt, &comments, nullptr);
    // Prepared pages of a memo on each of three records.
    TrpReport p(nullptr);
    p.ShowProgress = false;
    p.Pages->Add();
    AddBand(p.Pages->GetPage(0), btMasterData, 100, 40)->FormatStr = "3";
    auto* printed = AddObject<TrpMemoView>(p.Pages->GetPage(0), 10, 105, 200, 20);
    printed->Memo->SetText("Nome");
    ASSERT_TRUE(p.PrepareReport()) << rpErrorText;
    p.SavePreparedReport(rlp);
    const auto design = FileBytes(rlf), templ = FileBytes(rlt), pages = FileBytes(rlp);

    // Ten lines of 30000 bytes: more than the disk takes.
    for (int i = 0; i < 10; ++i) {
        m->Memo->Add(std::string(30000, 'a' + i));
        printed->Memo->Add(std::string(30000, 'a' + i));
    }
    ASSERT_TRUE(p.PrepareReport()) << rpErrorText;
    const auto full = [&](const std::function<void()>& save) {
        return rptest::RunInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 << 10, 64 << 10};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
            try {
                save();
            } catch (const std::exception&) {
                return true;
            }
            return false;
        });
    };
    EXPECT_EQ(full([&] { a.SaveToFile(rlf); }), "");
    EXPECT_EQ(full([&] { a.SaveTemplate(rlt, &comments, nullptr); }), "");
    EXPECT_EQ(full([&] { p.SavePreparedReport(rlp); }), "");
    EXPECT_EQ(FileBytes(rlf), design);
    EXPECT_EQ(FileBytes(rlt), templ);
    EXPECT_EQ(FileBytes(rlp), pages);
    // No file is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 3);

    // Where the disk takes it, the new design replaces the old, keeping its
    // permissions; saved through a link, it replaces the file linked to.
    namespace fs = std::filesystem;
    fs::permissions(rlf, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = dir / "atalho.rlf";
    fs::create_symlink(rlt, link);
    a.SaveToFile(rlf);
    a.SaveToFile(link.string());
    EXPECT_EQ(fs::status(rlf).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::is_symlink(link));
    for (const std::string& name : {rlf, rlt}) {
        TrpReport b(nullptr);
        b.LoadFromFile(name);
        EXPECT_EQ(Save(b), Save(a)) << name;
    }
    std::filesystem::remove_all(dir);
}

// Prepared pages of a report that printed none are read back as none, where
// the file written could not be read ("Erro de leitura do fluxo"): a page
// was read before the count was looked at.
TEST(RpReportStream, PreparedPagesOfNoPageReadBack)
{
    const auto dir = std::filesystem::temp_directory_path() / "rcore_no_pages";
    std::filesystem::create_directories(dir);
    const std::string rlp = (dir / "vazio.rlp").string(), again = (dir / "vazio2.rlp").string();
    TrpReport a(nullptr);
    a.ShowProgress = false;
    ASSERT_TRUE(a.PrepareReport()) << rpErrorText;
    ASSERT_EQ(a.EMFPages->GetCount(), 0);
    a.SavePreparedReport(rlp);
    TrpReport b(nullptr);
    b.LoadPreparedReport(rlp);
    EXPECT_EQ(b.EMFPages->GetCount(), 0);
    b.SavePreparedReport(again);
    EXPECT_EQ(FileBytes(again), FileBytes(rlp));
    std::filesystem::remove_all(dir);
}

namespace {

// A stream that keeps no bytes, only its place and size: prepared pages can
// be written past 2 GiB without holding them.
class TDiscardingStream final : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override
    {
        FPosition += count;
        FSize = std::max(FSize, FPosition);
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        FPosition = origin == soBeginning ? offset : origin == soCurrent ? FPosition + offset : FSize + offset;
        return FPosition;
    }

private:
    int64_t FPosition = 0, FSize = 0;
};

}  // namespace

// Prepared pages reaching past 2 GiB, where the place of each page no longer
// fits its 32 bits, are refused with an error: the file was written with the
// places wrapped round and told saved, and could not be read back.
TEST(RpReportStream, PreparedPagesPastTwoGigabytesAreRefused)
{
    TrpReport a(nullptr);
    a.ShowProgress = false;
    a.Pages->Add();
    AddBand(a.Pages->GetPage(0), btMasterData, 100, 40)->FormatStr = "2";
    AddObject<TrpMemoView>(a.Pages->GetPage(0), 10, 105, 200, 20)->Memo->SetText(std::string(1000, 'x'));
    ASSERT_TRUE(a.PrepareReport()) << rpErrorText;
    for (const int64_t at : {int64_t(0), int64_t(std::numeric_limits<int32_t>::max()) - 2000}) {
        TDiscardingStream pages;
        pages.SetPosition(at);
        if (at == 0)
            EXPECT_NO_THROW(a.EMFPages->SaveToStream(&pages));
        else
            EXPECT_THROW(a.EMFPages->SaveToStream(&pages), EWriteError);
    }
}

TEST(RpReportStream, FailedLoadsLeaveTheReportAsItWas)
{
    rptest::RecordingResponder boxes;
    TrpReport a(nullptr);
    FillReport(a);
    auto bytes = Save(a);

    struct Case {
        const char* what;
        std::vector<uint8_t> tail;
    };
    const std::vector<uint8_t> memoTag = {0};
    const Case cases[] = {
        {"unknown type 5", {5, 0}},
        {"type above 10", {11, 0}},
        {"unregistered add-in", {10, 4, 0, 'T', 'r', 'p', 'X', 0, 0}},
        {"object on a page that does not exist", {4, 3}},
    };
    for (const Case& c : cases) {
        auto broken = bytes;
        broken.insert(broken.end(), c.tail.begin(), c.tail.end());
        // The report keeps what it held before: nothing of the broken
        // stream is taken, not even the values read before the failure.
        TrpReport r(nullptr);
        r.Pages->Add();
        Load(r, broken);
        EXPECT_FALSE(r.LoadOK) << c.what;
        ASSERT_EQ(r.Pages->GetCount(), 1) << c.what;
        EXPECT_TRUE(r.Pages->GetPage(0)->Objects.empty()) << c.what;
        EXPECT_EQ(r.Values->GetCount(), 0) << c.what;
        TrpReport kept(nullptr);
        FillReport(kept);
        Load(kept, broken);
        EXPECT_EQ(kept.Pages->GetPage(0)->Objects.size(), 5u) << c.what;
    }
    EXPECT_EQ(boxes.Messages.size(), 2 * std::size(cases));
    EXPECT_EQ(boxes.Messages.front(), "Error: Unsupported RLF format");

    // A version the engine does not know leaves the report as it was.
    TrpReport keep(nullptr);
    FillReport(keep);
    auto newer = bytes;
    newer[0] = 24;
    Load(keep, newer);
    EXPECT_EQ(keep.Pages->GetPage(0)->Objects.size(), 5u);
    EXPECT_EQ(boxes.Messages.size(), 2 * std::size(cases) + 1);

    // A template whose pages break off loads nothing either.
    const std::string rlt = (std::filesystem::temp_directory_path() /
                             ("rp_cut_" + std::to_string(::getpid()) + ".rlt")).string();
    TStringList comments;
    a.SaveTemplate(rlt, &comments, nullptr);
    std::filesystem::resize_file(rlt, std::filesystem::file_size(rlt) - 4);
    TrpReport t(nullptr);
    FillReport(t);
    t.LoadTemplate(rlt, nullptr, nullptr, true);
    EXPECT_FALSE(t.LoadOK);
    EXPECT_EQ(t.Pages->GetPage(0)->Objects.size(), 5u);
    std::filesystem::remove(rlt);
}

TEST(RpReportStream, TagsThatEndOrSkipRecords)
{
    TrpReport a(nullptr);
    FillReport(a);
    auto bytes = Save(a);
    // 253 ends the page list even with bytes after it.
    auto withHook = bytes;
    withHook.push_back(253);
    withHook.insert(withHook.end(), {255, 1, 2, 3});
    TrpReport b(nullptr);
    Load(b, withHook);
    EXPECT_EQ(b.Pages->GetCount(), 1);
    EXPECT_EQ(b.Pages->GetPage(0)->Objects.size(), 5u);

    // A picture of a kind the reader does not know is skipped to its end.
    TrpReport c(nullptr);
    c.Pages->Add();
    auto* pic = new TrpPictureView;
    pic->Name = "Picture1";
    c.Pages->GetPage(0)->Objects.push_back(pic);
    auto* after = new TrpLineView;
    after->Name = "Line1";
    after->SetBounds(1, 2, 3, 4);
    c.Pages->GetPage(0)->Objects.push_back(after);
    auto pb = Save(c);
    // Find the picture's kind byte: right before its end position, which
    // holds the position of the next record (the line's type byte 4).
    bool patched = false;
    for (std::size_t i = 0; i + 5 < pb.size() && !patched; ++i) {
        const uint32_t end = pb[i + 1] | pb[i + 2] << 8 | pb[i + 3] << 16 | pb[i + 4] << 24;
        if (pb[i] == 0 && end == i + 5 && pb[i + 5] == 4) {
            // Grow the graphic by three unknown bytes of kind 7.
            pb[i] = 7;
            const uint32_t newEnd = end + 3;
            for (int k = 0; k < 4; ++k) pb[i + 1 + k] = static_cast<uint8_t>(newEnd >> (8 * k));
            pb.insert(pb.begin() + end, {9, 9, 9});
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    TrpReport d(nullptr);
    Load(d, pb);
    ASSERT_EQ(d.Pages->GetPage(0)->Objects.size(), 2u);
    EXPECT_EQ(d.Pages->GetPage(0)->Objects[1]->Name, "Line1");
    EXPECT_EQ(d.Pages->GetPage(0)->Objects[1]->Height, 4);
}

namespace {

// The start of a report of version 21 (older strings and memos, no name,
// script or visibility, 6 extra page bytes): the header, the printer's
// name as given, and one A4 page.
void WriteVersion21Start(TStream* s, const std::string& printer)
{
    rpWriteByte(s, 21);
    rpWriteBool16(s, true);
    rpWriteBool16(s, false);
    s->WriteBuffer(printer.data(), static_cast<int64_t>(printer.size()));
    rpWriteByte(s, 255);
    for (int32_t v : {9, 2100, 2970, 0, 0, 0, 0}) rpWriteInt(s, v);
    rpWriteByte(s, 0);
    s->WriteBuffer("\0\0\0\0\0\0", 6);
    rpWriteBool16(s, false);
    rpWriteBool16(s, true);
    rpWriteInt(s, 1);
    rpWriteInt(s, 0);
}

// One object of such a report on its page: place, flags and text as the
// file holds it; a memo goes on with its font (bold Arial 10, charset 204)
// and highlight.
void WriteVersion21Object(TStream* s, uint8_t type, std::array<int32_t, 4> bounds, uint16_t flags,
                          const std::string& memo)
{
    rpWriteByte(s, type);
    rpWriteByte(s, 0);   // page 0
    for (int32_t v : bounds) rpWriteInt(s, v);
    rpWriteWord(s, flags);
    rpWriteWord(s, 0);
    rpWriteInt(s, 1);
    rpWriteInt(s, 0);
    rpWriteWord(s, 0);
    rpWriteInt(s, clNone);
    rpWriteInt(s, 0);
    s->WriteBuffer("\0", 1);   // FormatStr
    s->WriteBuffer(memo.data(), static_cast<int64_t>(memo.size()));
    if (type != otMemo) return;
    s->WriteBuffer("Arial\0", 6);
    rpWriteInt(s, 10);
    rpWriteWord(s, 2);
    rpWriteInt(s, 0);
    rpWriteInt(s, 0);
    rpWriteWord(s, 204);
    rpWriteWord(s, 2);
    rpWriteInt(s, 0);
    rpWriteInt(s, clWhite);
    s->WriteBuffer("\0", 1);
}

}  // namespace

TEST(RpReportStream, OldVersionsReadTheirEncodings)
{
    rptest::RecordingResponder boxes;
    // Version 21: the memo gets word wrap.
    TMemoryStream s;
    WriteVersion21Start(&s, std::string("PRN\0", 4));
    WriteVersion21Object(&s, otMemo, {10, 20, 100, 18}, 1, std::string("a\rbc\0", 5));   // Flags: stretched only
    s.SetPosition(0);
    TrpReport r(nullptr);
    r.LoadFromStream(&s);
    ASSERT_EQ(r.Pages->GetCount(), 1);
    ASSERT_EQ(r.Pages->GetPage(0)->Objects.size(), 1u);
    auto* m = dynamic_cast<TrpMemoView*>(r.Pages->GetPage(0)->Objects[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Name, "Memo1");
    EXPECT_EQ(m->Memo->ToVector(), (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(m->Flags, 1 | flWordWrap);
    EXPECT_EQ(m->Font->GetCharset(), rpDefaultCharset);
    EXPECT_TRUE(m->Visible);

    // A first byte of 20 or less: no version byte, read from position 0.
    TMemoryStream t;
    rpWriteBool16(&t, false);
    rpWriteBool16(&t, false);
    t.WriteBuffer("\0", 1);
    rpWriteByte(&t, 255);
    for (int32_t v : {9, 2100, 2970, 0, 0, 0, 0}) rpWriteInt(&t, v);
    rpWriteByte(&t, 1);
    t.WriteBuffer("\0\0\0\0\0\0", 6);
    rpWriteBool16(&t, false);
    rpWriteBool16(&t, true);
    rpWriteInt(&t, 0);
    rpWriteInt(&t, 0);
    t.SetPosition(0);
    TrpReport o(nullptr);
    o.LoadFromStream(&t);
    ASSERT_EQ(o.Pages->GetCount(), 1);
    EXPECT_EQ(o.Pages->GetPage(0)->Orientation, 1);
    EXPECT_EQ(o.Pages->GetPage(0)->PaperWidth, 2970);
    EXPECT_TRUE(boxes.Messages.empty());
}

// A file of the oldest layout holds no names: its objects are named as they
// are read, each kind counting from 1, a hundred thousand of them in a
// moment rather than each compared with every name before it.
TEST(RpReportStream, AnOldFileOfManyObjectsNamesEachOnce)
{
    rptest::RecordingResponder boxes;
    TMemoryStream s;
    WriteVersion21Start(&s, std::string(1, '\0'));
    constexpr int count = 100000;
    for (int i = 0; i < count; ++i)
        WriteVersion21Object(&s, i % 4 == 3 ? otLine : otMemo, {10, 20 + i % 1000, 100, 18}, 0, std::string("x\0", 2));
    s.SetPosition(0);
    EXPECT_EQ(rptest::RunInChild([&] {
                  TrpReport r(nullptr);
                  r.LoadFromStream(&s);
                  if (!r.LoadOK || r.Pages->GetCount() != 1) return false;
                  const auto& objects = r.Pages->GetPage(0)->Objects;
                  if (objects.size() != count) return false;
                  for (int i = 0; i < count; ++i) {
                      const bool line = i % 4 == 3;
                      const int number = line ? i / 4 + 1 : i - i / 4 + 1;
                      if (objects[i]->Name != (line ? "Line" : "Memo") + std::to_string(number)) return false;
                  }
                  return true;
              }, 60),
              "");
    EXPECT_TRUE(boxes.Messages.empty());
}

TEST(RpReportStream, MetafilePicturesSurviveLoadAndSave)
{
    // An enhanced metafile: record type 1, bounds 0,0 to 99,49; then bytes.
    std::string emf(40, '\0');
    emf[0] = 1;
    emf[16] = 99;
    emf[20] = 49;
    for (std::size_t i = 24; i < emf.size(); ++i) emf[i] = static_cast<char>(i);
    TrpReport a(nullptr);
    a.Pages->Add();
    auto* pic = AddObject<TrpPictureView>(a.Pages->GetPage(0), 10, 10, 100, 50);
    TrpMetafile meta;
    meta.SetData(emf);
    pic->Picture->SetGraphic(&meta);
    const auto bytes = Save(a);

    TrpReport b(nullptr);
    Load(b, bytes);
    ASSERT_EQ(b.Pages->GetPage(0)->Objects.size(), 1u);
    auto* loaded = dynamic_cast<TrpPictureView*>(b.Pages->GetPage(0)->Objects[0]);
    ASSERT_NE(loaded, nullptr);
    auto* kept = dynamic_cast<TrpMetafile*>(loaded->Picture->GetGraphic());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetData(), emf);
    EXPECT_EQ(kept->GetWidth(), 100);
    EXPECT_EQ(kept->GetHeight(), 50);
    EXPECT_EQ(Save(b), bytes);
}

TEST(RpReportStream, APictureRecordWithNoBytesReadsNothingOutsideIt)
{
    // A picture view saved with a metafile, then its picture cut down to no
    // bytes: the record ends where its data would begin.
    TrpPictureView saved;
    TrpMetafile meta;
    meta.SetData(std::string(24, '\x01'));
    saved.Picture->SetGraphic(&meta);
    TMemoryStream m;
    m.WriteBuffer("lead", 4);
    saved.SaveToStream(&m);
    auto bytes = m.Bytes();
    bytes.resize(bytes.size() - 24);
    const auto end = static_cast<int32_t>(bytes.size());
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), end - 4);
    rpWriteInt(&cut, end);
    cut.WriteBuffer("tail", 4);
    cut.SetPosition(4);

    TrpPictureView loaded;
    loaded.LoadFromStream(&cut);
    TGraphic* g = loaded.Picture->GetGraphic();
    EXPECT_TRUE(!g || g->GetEmpty());
    EXPECT_EQ(cut.GetPosition(), end);
}

namespace {

// The record of a picture view (as report files and prepared pages keep
// it) holding data as a picture of the given kind (1 a bitmap, 3 an icon).
std::string PictureRecord(uint8_t kind, const std::string& data)
{
    TrpPictureView saved;
    TrpMetafile meta;
    meta.SetData(std::string(24, '\x01'));
    saved.Picture->SetGraphic(&meta);
    TMemoryStream m;
    saved.SaveToStream(&m);
    auto bytes = m.Bytes();
    bytes.resize(bytes.size() - 24);
    // The kind, then where the record ends.
    EXPECT_EQ(bytes[bytes.size() - 5], 2);
    bytes[bytes.size() - 5] = kind;
    TMemoryStream record;
    record.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()) - 4);
    rpWriteInt(&record, static_cast<int32_t>(bytes.size() + data.size()));
    record.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    const auto& all = record.Bytes();
    return std::string(all.begin(), all.end());
}

}  // namespace

// A bitmap or icon of a report file or prepared page, and a template's
// preview, is read within the 50 megapixels of the data-aware images:
// run-length rows or an icon's PNG that claim more in a hundred bytes are
// refused from their header, before any pixel is made. Pictures within the
// bound are read.
TEST(RpReportStream, PicturesOfReportFilesAreHeldToTheBoundFromTheirHeader)
{
    EnsureQtApplication();
    const std::string templateFile =
        (std::filesystem::temp_directory_path() / ("rp_bound_" + std::to_string(::getpid()) + ".rlt")).string();
    // Loads bytes as a picture view (kind 1 or 3) or a template's preview
    // (kind 0); gives the width read.
    const auto load = [&](uint8_t kind, const std::string& bytes) {
        if (kind == 0) {
            TMemoryStream f;
            TStringList comments{"modelo"};
            rpWriteMemo(&f, &comments);
            rpWriteInt(&f, 0);
            rpWriteByte(&f, 1);
            f.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            f.SaveToFile(templateFile);
            TBitmap preview;
            TrpReport report(nullptr);
            report.LoadTemplate(templateFile, &comments, &preview, false);
            return preview.GetWidth();
        }
        TStringStream s(PictureRecord(kind, bytes));
        TrpPictureView view;
        view.LoadFromStream(&s);
        return view.Picture->GetWidth();
    };
    struct Case {
        const char* Name;
        uint8_t Kind;
        std::string Bytes;
        const char* Message;
    };
    const char* const bitmap8192 = "Imagem Bitmap de 8192 x 8192 pixels: maior do que o permitido";
    const Case refused[] = {
        {"bitmap in runs of 8192 x 8192", 1, crafted::RunLengthBmp(8192, 8192), bitmap8192},
        {"icon of a PNG of 30000 x 30000", 3, crafted::IconHolding(crafted::Png(30000, 30000)),
         "Ícone de 30000 x 30000 pixels: maior do que o permitido"},
        {"template preview in runs of 8192 x 8192", 0, crafted::RunLengthBmp(8192, 8192), bitmap8192},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(picturetests::RefusedAsTooLarge([&] { load(c.Kind, c.Bytes); }, c.Message), 0) << c.Name;
    }
    // Small enough for Qt to convert them without its threads, which a
    // child forked later would wait for.
    EXPECT_EQ(load(1, crafted::RunLengthBmp(320, 200)), 320);
    EXPECT_EQ(load(0, crafted::RunLengthBmp(300, 200)), 300);
    std::filesystem::remove(templateFile);
}

TEST(RpReportStream, PictureBlobKindsGoByTheirFirstBytes)
{
    TBitmap bmp;
    bmp.SetSize(5, 4);
    TMemoryStream m;
    bmp.SaveToStream(&m);
    const auto b = m.Bytes();
    const std::string bitmap(b.begin(), b.end());
    std::string placeable(22, '\0');
    placeable[0] = '\xD7';
    placeable[1] = '\xCD';
    placeable[2] = '\xC6';
    placeable[3] = '\x9A';
    placeable[10] = 96;   // right
    placeable[12] = 48;   // bottom
    placeable[14] = 96;   // units per inch
    struct Case {
        const char* name;
        std::string bytes;
        int width;   // -1: empty
        bool metafile;
    };
    const Case cases[] = {
        {"bitmap", bitmap, 5, false},
        {"graphic field", std::string("\x01\0\0\x01\0\0\0\0", 8) + bitmap, 5, false},
        {"placeable metafile", placeable, 96, true},
        {"unknown start", "QQQQQQ", -1, false},
        {"three bytes", "BM\x01", -1, false},
    };
    for (const Case& c : cases) {
        TPicture picture;
        rpPictureFromBlob(&picture, c.bytes);
        TGraphic* g = picture.GetGraphic();
        if (c.width < 0) {
            EXPECT_TRUE(!g || g->GetEmpty()) << c.name;
            continue;
        }
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_EQ(g->GetWidth(), c.width) << c.name;
        EXPECT_EQ(dynamic_cast<TrpMetafile*>(g) != nullptr, c.metafile) << c.name;
    }
}
