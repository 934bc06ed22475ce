#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "report/RP_Stream.h"

namespace {

std::vector<uint8_t> Bytes(TMemoryStream& m)
{
    return m.Bytes();
}

TMemoryStream FromBytes(std::vector<uint8_t> bytes)
{
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    m.SetPosition(0);
    return m;
}

}  // namespace

TEST(RpStreamEncoding, StringsAndMemosHaveTheirByteLayout)
{
    TMemoryStream s;
    rpWriteString(&s, "Abc");
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{3, 0, 'A', 'b', 'c', 0}));

    struct Case {
        std::vector<std::string> lines;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {{}, {0, 0, 0}},
        {{""}, {1, 0, 0, 0, 0}},
        {{"a", "bc"}, {2, 0, 1, 0, 'a', 13, 2, 0, 'b', 'c', 0}},
    };
    for (const Case& c : cases) {
        TStringList lines;
        for (const auto& l : c.lines) lines.Add(l);
        TMemoryStream m;
        rpWriteMemo(&m, &lines);
        EXPECT_EQ(Bytes(m), c.bytes);
        m.SetPosition(0);
        TStringList back{"stale"};
        rpReadMemo(&m, &back);
        EXPECT_EQ(back.ToVector(), c.lines);
        EXPECT_EQ(m.GetPosition(), m.GetSize());
    }
}

// Split, a line longer than a length field holds is stored in pieces and read
// back whole, over a list or not; unsplit it is refused.
TEST(RpStreamEncoding, ALongMemoLineIsStoredInPiecesWhenSplit)
{
    const std::string exact(0xFFFF, 'a');
    const std::string longer = std::string(0xFFFF, 'b') + "c";
    const std::string twice = std::string(2 * 0xFFFF + 7, 'd');
    const std::vector<std::vector<std::string>> memos = {
        {exact}, {longer}, {"x", twice, ""}, {longer, exact, "z"}};
    for (const auto& memo : memos) {
        TStringList lines;
        for (const auto& l : memo) lines.Add(l);
        TMemoryStream m;
        rpWriteMemo(&m, &lines, true);
        for (const bool overList : {false, true}) {
            m.SetPosition(0);
            TStringList back;
            if (overList) back.SetText("velha\r\noutra\r\nmais\r\numa\r\ncinco");
            rpReadMemo(&m, &back);
            EXPECT_EQ(back.ToVector(), memo);
            EXPECT_EQ(m.GetPosition(), m.GetSize());
        }
        TMemoryStream refused;
        if (memo.front() == exact)
            EXPECT_NO_THROW(rpWriteMemo(&refused, &lines));
        else
            EXPECT_THROW(rpWriteMemo(&refused, &lines), EWriteError);
    }
}

// A memo read into a list that holds lines already (a memo read again for
// every record) leaves exactly the lines read, with no objects, from a page
// stream and from any other stream alike; the list reports one change.
TEST(RpStreamEncoding, AMemoReadOverAListLeavesOnlyTheLinesRead)
{
    const std::vector<std::vector<std::string>> memos = {
        {"uma linha bem mais longa que as outras"}, {}, {"a", "", "bc", "d"}, {""}, {"x", "yz"}};
    TObject mark;
    for (const bool pageStream : {false, true}) {
        TStringList list{"velha", "outra", "mais uma"};
        list.PutObject(0, &mark);
        list.PutObject(2, &mark);
        int changes = 0;
        list.OnChange = [&changes](TObject*) { ++changes; };
        for (const auto& lines : memos) {
            TStringList memo;
            for (const auto& l : lines) memo.Add(l);
            TrpPageStream pages;
            TMemoryStream plain;
            TMemoryStream* s = pageStream ? static_cast<TMemoryStream*>(&pages) : &plain;
            rpWriteMemo(s, &memo);
            s->SetPosition(0);
            changes = 0;
            rpReadMemo(s, &list);
            EXPECT_EQ(list.ToVector(), lines);
            for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetObject(i), nullptr) << i;
            EXPECT_EQ(changes, 1);
            // The next memo is read over a line that holds an object.
            if (list.GetCount() > 0) list.PutObject(list.GetCount() - 1, &mark);
        }
    }
}

TEST(RpStreamEncoding, OlderEncodingsAreReadByVersion)
{
    TMemoryStream m = FromBytes({'a', 13, 'b', 'c', 0, 'A', 'b', 'c', 0, 13, 'x', 0});
    rpStreamVersion = 22;
    TStringList lines;
    rpReadStreamMemo(&m, &lines);
    EXPECT_EQ(lines.ToVector(), (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(rpReadStreamString(&m), "Abc");
    // An empty line counts; the line in progress at the 0 only when not empty.
    rpReadStreamMemo(&m, &lines);
    EXPECT_EQ(lines.ToVector(), (std::vector<std::string>{"", "x"}));
    rpStreamVersion = rpCurrentStreamVersion;

    // The current string's terminator is skipped whatever it holds.
    TMemoryStream t = FromBytes({2, 0, 'h', 'i', 7, 9});
    EXPECT_EQ(rpReadStreamString(&t), "hi");
    EXPECT_EQ(rpReadByte(&t), 9);
}

TEST(RpStreamEncoding, FrameWidthRoundTrips)
{
    struct Case {
        float width;
        int32_t stored;
        float readBack;
    };
    const Case cases[] = {
        {0.5f, 500, 0.5f}, {1.5f, 1500, 1.5f}, {2.0f, 2, 2.0f}, {10.0f, 10, 10.0f}, {0.0f, 0, 0.0f},
        // Whole widths above 10 go in thousandths so they read back unchanged.
        {12.0f, 12000, 12.0f},
        // A width that would be stored as 10 or less is kept at the thinnest
        // fraction the format can say instead of turning into whole units.
        {0.004f, 11, 0.011f},
        // A stored width below zero is read as whole units: a negative
        // fraction is stored as its nearest whole width, not in thousandths.
        {-2.0f, -2, -2.0f}, {-1.6f, -2, -2.0f}, {-0.4f, 0, 0.0f}, {-12.0f, -12, -12.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rpEncodeFrameWidth(c.width), c.stored) << c.width;
        EXPECT_FLOAT_EQ(rpDecodeFrameWidth(c.stored), c.readBack) << c.width;
    }
    // Files from elsewhere: 12 stored as is means 0.012.
    EXPECT_FLOAT_EQ(rpDecodeFrameWidth(12), 0.012f);
    // The widest width a file holds, and widths beyond it, are stored as the
    // widest the format can say instead of turning round to another sign; a
    // width that is no number as no frame.
    EXPECT_EQ(rpEncodeFrameWidth(rpDecodeFrameWidth(INT32_MAX)), INT32_MAX);
    EXPECT_EQ(rpEncodeFrameWidth(1e30f), INT32_MAX);
    EXPECT_EQ(rpEncodeFrameWidth(-1e30f), INT32_MIN);
    EXPECT_EQ(rpEncodeFrameWidth(std::nanf("")), 0);
}

TEST(RpStreamEncoding, FontStyleWord)
{
    EXPECT_EQ(rpFontStyleToInt(TFontStyles{TFontStyle::fsBold, TFontStyle::fsItalic}), 3);
    EXPECT_EQ(rpFontStyleToInt(TFontStyles{TFontStyle::fsStrikeOut}), 0);
    EXPECT_EQ(rpFontStyleToInt(TFontStyles{TFontStyle::fsUnderline}), 4);
    const TFontStyles s = rpFontStyleFromInt(0xFFFF);
    EXPECT_TRUE(s.Contains(TFontStyle::fsBold) && s.Contains(TFontStyle::fsItalic) &&
                s.Contains(TFontStyle::fsUnderline));
    EXPECT_FALSE(s.Contains(TFontStyle::fsStrikeOut));
}

TEST(RpStreamEncoding, ShortStringsLongerThan255BytesAreRefused)
{
    TMemoryStream m;
    rpWriteShortString(&m, std::string(255, 'x'));
    EXPECT_EQ(m.GetSize(), 256);
    EXPECT_THROW(rpWriteShortString(&m, std::string(256, 'x')), EWriteError);
}

// The page stream takes and puts its bytes in place: what is written and
// read, and where the position stands, must be what a plain memory stream
// gives, also when a write lands inside the written bytes and when a read
// runs past the end.
TEST(RpStreamEncoding, PageStreamsReadAndWriteAsMemoryStreams)
{
    TStringList memo;
    memo.Add("primeira linha");
    memo.Add("");
    memo.Add(std::string("com\0nul", 7));
    const auto write = [&memo](TStream* s) {
        rpWriteByte(s, 23);
        rpWriteWord(s, 0xBEEF);
        rpWriteInt(s, -123456789);
        rpWriteString(s, "Arial");
        rpWriteMemo(s, &memo);
        // Over bytes already written, then on past the end.
        s->SetPosition(1);
        rpWriteWord(s, 0x1234);
        s->SetPosition(s->GetSize());
        rpWriteWord(s, 0xFFFF);
        s->SetPosition(s->GetSize() - 2);
        rpWriteInt(s, 0x01020304);
    };
    TMemoryStream plain;
    TrpPageStream pages;
    write(&plain);
    write(&pages);
    ASSERT_EQ(pages.Bytes(), plain.Bytes());
    EXPECT_EQ(pages.GetPosition(), plain.GetPosition());

    for (TMemoryStream* s : {static_cast<TMemoryStream*>(&plain), static_cast<TMemoryStream*>(&pages)}) {
        s->SetPosition(0);
        EXPECT_EQ(rpReadByte(s), 23);
        EXPECT_EQ(rpReadWord(s), 0x1234);
        EXPECT_EQ(rpReadInt(s), -123456789);
        EXPECT_EQ(rpReadString(s), "Arial");
        const int64_t memoAt = s->GetPosition();
        TStringList read;
        rpReadMemo(s, &read);
        ASSERT_EQ(read.GetCount(), 3);
        EXPECT_EQ(read.Get(0), "primeira linha");
        EXPECT_EQ(read.Get(1), "");
        EXPECT_EQ(read.Get(2), std::string("com\0nul", 7));
        EXPECT_EQ(s->GetPosition(), s->GetSize() - 4);
        EXPECT_EQ(rpReadInt(s), 0x01020304);
        // Past the end: the error every stream raises, the position where
        // a memory stream's short read leaves it.
        s->SetPosition(s->GetSize() - 1);
        EXPECT_THROW(rpReadInt(s), EReadError);
        EXPECT_EQ(s->GetPosition(), s->GetSize());
        EXPECT_THROW(rpReadByte(s), EReadError);
        // A memo line longer than what is left.
        s->SetPosition(memoAt);
        s->SetSize(memoAt + 6);
        EXPECT_THROW(rpReadMemo(s, &read), EReadError);
    }
}
