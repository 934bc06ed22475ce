// Waves, the stream routines and the containers' stream format.
#include <gtest/gtest.h>

#include <random>

#include "controls/themed/ThContainers.h"
#include "gui/GuiTest.h"
#include "win/WaveOut.h"
#include "win/WinSys.h"

namespace {

// A 44-byte wave file of silence with n extra sample bytes.
std::string WaveFile(size_t samples = 0) {
    std::string w = "RIFF";
    // Writes numbers least significant byte first, as the wave format requires, whatever the byte
    // order of the machine.
    auto u32 = [&w](uint32_t v) { for (int i = 0; i < 4; ++i) w += char(v >> (8 * i)); };
    auto u16 = [&w](uint16_t v) { w += char(v); w += char(v >> 8); };
    // The size field leaves out the first eight bytes of the file: 44 + samples - 8.
    u32(uint32_t(36 + samples));
    w += "WAVEfmt ";
    u32(16);
    // Format 1 is plain PCM with one channel at 8000 samples a second. One byte per sample makes
    // the byte rate 8000 as well, so these values have to change together.
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    w += "data";
    u32(uint32_t(samples));
    // Samples of 8 bits are unsigned and rest at 0x80, so this is silence.
    w += std::string(samples, char(0x80));
    return w;
}

// The stream is rewound for reading. Several tests pass get() of a temporary, which is destroyed
// at the end of the statement, so the callee has to copy what it needs during the call.
std::unique_ptr<TMemoryStream> StreamOf(const std::string& bytes) {
    auto s = std::make_unique<TMemoryStream>();
    if (!bytes.empty()) s->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s->SetPosition(0);
    return s;
}

}  // namespace

// Play is tried without a sound library, with a recording sink in place of the output, and with
// the library's "null" device. The library, sink and device are global settings, so the order of
// these calls matters. The last part checks which inputs replace, keep or clear the loaded wave.
TEST(ThWave, LoadsValidatesAndPlaysThroughTheSoundOutput) {
    TThWave wave;
    auto file = StreamOf(WaveFile());
    wave.LoadFromStream(file.get());
    EXPECT_EQ(wave.WaveSize(), 44);
    // Without a wave device (no audio library here) nothing plays.
    SetWaveOutLibrary("libquorvia-no-audio.so");
    EXPECT_FALSE(wave.Play(1));
    SetWaveOutLibrary("libasound.so.2");
    std::vector<UINT> calls;
    // The sink receives what would have been played. An empty sound is the request to stop and is
    // recorded as 0xFFFF, which differs from the flag values expected below.
    const TSoundSink previous = SetSoundSink([&](const std::string& sound, UINT flags) {
        calls.push_back(sound.empty() ? 0xFFFF : flags);
    });
    EXPECT_TRUE(wave.Play(1));
    EXPECT_TRUE(wave.Play(2));
    EXPECT_TRUE(wave.Play(0));
    wave.Clear();   // stops the sound first
    EXPECT_FALSE(wave.Play(1));
    // A wave that claims more bytes than it holds is not played.
    std::string longer = WaveFile(4);
    // Changes the low byte of the size field from 40 to 200. Loading accepts this; Play compares
    // the claim with the 48 bytes held and refuses.
    longer[4] = char(200);
    wave.LoadFromStream(StreamOf(longer).get());
    EXPECT_FALSE(wave.Play(1));
    SetSoundSink(previous);
    // Three plays and the stop sent by Clear. The two refused Play calls left no entry, so the
    // check for playable data comes before the output.
    EXPECT_EQ(calls, (std::vector<UINT>{7, 15, 6, 0xFFFF}));
    // With an audio output (the audio library's "null" device) it plays:
    // to its end, or looping until stopped.
    SetWaveOutDevice("null");
    // 800 samples at 8000 a second last a tenth of a second, which keeps playing to the end short.
    wave.LoadFromStream(StreamOf(WaveFile(800)).get());
    EXPECT_TRUE(wave.Play(0));
    EXPECT_TRUE(wave.Play(2));
    wave.Stop();
    SetWaveOutDevice("default");

    // Not a wave: the old data stays.
    wave.LoadFromStream(StreamOf(WaveFile(4)).get());
    EXPECT_THROW(wave.LoadFromStream(StreamOf("RIFX" + WaveFile().substr(4)).get()), EThInvalidWave);
    // Still 44 + 4 bytes: the failed load must check the new data before it gives up the old.
    EXPECT_EQ(wave.WaveSize(), 48);
    EXPECT_THROW(wave.LoadFromStream(StreamOf("RIFF\x10\0\0\0WAVE").get()), EThErrorCheckingWave);
    // An empty stream clears.
    wave.LoadFromStream(StreamOf("").get());
    EXPECT_TRUE(wave.IsEmpty());
}

// One stream takes all the formats in turn, so the reads must follow the order of the writes. The
// loops therefore go through false before true.
TEST(ThStreamRoutines, RoundTripsAndBounds) {
    TMemoryStream s;
    WriteInt32(&s, -5);
    // A short string holds at most 255 bytes; the rest of the 300 is dropped without an error.
    WriteShortString(&s, std::string(300, 'x'));
    TStringList lines;
    lines.Add("um");
    lines.Add("");
    lines.Add("três");
    WriteStringList(&s, &lines, false);
    WriteStringList(&s, &lines, true);
    TThWave wave;
    wave.LoadFromStream(StreamOf(WaveFile(10)).get());
    WriteWave(&s, &wave, false);
    WriteWave(&s, &wave, true);
    s.SetPosition(0);
    EXPECT_EQ(ReadInt32(&s), -5);
    EXPECT_EQ(ReadShortString(&s), std::string(255, 'x'));
    for (bool compressed : {false, true}) {
        TStringList back;
        ReadStringList(&s, &back, compressed);
        ASSERT_EQ(back.GetCount(), 3);
        EXPECT_EQ(back.Get(2), "três");
        EXPECT_EQ(back.Get(1), "");
    }
    for (bool compressed : {false, true}) {
        TThWave back;
        ReadWave(&s, &back, compressed);
        EXPECT_EQ(back.GetWaveData()->Bytes(), wave.GetWaveData()->Bytes());
    }
    // Ending exactly at the end means the readers together took as many bytes as the writers
    // produced.
    EXPECT_EQ(s.GetPosition(), s.GetSize());

    // A size beyond the stream's end is refused before anything is read.
    auto huge = StreamOf(std::string("\xff\xff\xff\x7f", 4) + "abc");
    TStringList none;
    EXPECT_THROW(ReadStringList(huge.get(), &none, false), EReadError);
    // The bytes are -2, least significant first; a negative size must be refused as well.
    auto negative = StreamOf(std::string("\xfe\xff\xff\xff", 4));
    EXPECT_THROW(ReadStringList(negative.get(), &none, false), EReadError);
}

TEST(ThStreamRoutines, BitmapsAtTheirDepths) {
    TBitmap b;
    b.SetPixelFormat(TPixelFormat::pf24bit);
    b.SetSize(5, 3);
    b.GetCanvas()->GetBrush()->SetColor(clRed);
    b.GetCanvas()->FillRect(Rect(0, 0, 5, 3));
    b.GetCanvas()->SetPixel(1, 1, clBlue);
    struct Case {
        int depth;
        int bits;
        int tableBytes;
    };
    // The colour table takes 4 bytes per colour, so 16 colours need 64 bytes. At 65536 colours the
    // pixels hold 24-bit values and there is no table.
    for (const Case& c : {Case{2, 1, 8}, Case{16, 4, 64}, Case{256, 8, 1024}, Case{65536, 24, 0}}) {
        SCOPED_TRACE(c.depth);
        const std::string dib = BuildDIBFile(&b, c.depth);
        EXPECT_EQ(uint8_t(dib[28]), c.bits);
        // The pixels start after 14 + 40 header bytes and the table. Two bytes of the field are
        // enough, since the largest offset here is 54 + 1024 = 1078.
        const uint32_t off = uint8_t(dib[10]) | uint8_t(dib[11]) << 8;
        EXPECT_EQ(off, 54u + c.tableBytes);
        // Rows are padded to a multiple of 4 bytes. Five pixels of 24 bits are 120 bits: (120 +
        // 31) / 32 = 4 units, or 16 bytes.
        const uint32_t rowBytes = ((5 * c.bits + 31) / 32) * 4;
        EXPECT_EQ(dib.size(), off + 3 * rowBytes);
    }
    for (int depth : {-1, 16, 65536}) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << depth << " " << compressed);
            TMemoryStream s;
            WriteBitmap(&s, &b, compressed, depth);
            s.SetPosition(0);
            TBitmap back;
            ReadBitmap(&s, &back, compressed);
            EXPECT_EQ(back.GetWidth(), 5);
            EXPECT_EQ(back.GetHeight(), 3);
            // The mask leaves the three colour bytes, so the top byte does not affect the
            // comparison.
            EXPECT_EQ(FromQColor(back.Image().pixelColor(1, 1)) & 0xFFFFFF, clBlue);
            EXPECT_EQ(FromQColor(back.Image().pixelColor(4, 2)) & 0xFFFFFF, clRed);
        }
    }
    // A bitmap image whose header claims more than there is.
    std::string dib = BuildDIBFile(&b, 65536);
    // Byte 4 belongs to the file size in the image's header, which now claims more than eight
    // million bytes. The length written in front of the image stays right, so it is the header
    // check that has to refuse.
    dib[4] = '\x7f';
    TMemoryStream bad;
    WriteInt32(&bad, int32_t(dib.size()));
    bad.WriteBuffer(dib.data(), int64_t(dib.size()));
    bad.SetPosition(0);
    TBitmap back;
    EXPECT_THROW(ReadBitmap(&bad, &back, false), EReadError);
}

// Saves one container with and without an index and loads both forms back. The second argument of
// LoadFromStream must match the one used for saving, because it decides whether a table of
// positions is expected behind the count.
TEST(ThContainers, StreamsWithAndWithoutIndexPlainAndCompressed) {
    TThStringList strings(nullptr);
    auto* first = static_cast<TThStringListItem*>(strings.Items(strings.AddItem(nullptr)));
    first->Description = std::string(300, 'd');
    first->Ident = 7;
    first->GetItems()->Add("linha");
    auto* second = static_cast<TThStringListItem*>(strings.Items(strings.AddItem(nullptr)));
    second->Compressed = true;
    for (int i = 0; i < 200; ++i) second->GetItems()->Add("repetida");
    strings.AddItem(nullptr);   // an empty item: its header only

    TMemoryStream plain, indexed;
    strings.SaveToStream(&plain, false);
    strings.SaveToStream(&indexed, true);
    EXPECT_EQ(indexed.GetSize(), plain.GetSize() + 4 * 3);
    // The table holds each record's position.
    indexed.SetPosition(4);
    const int32_t firstAt = ReadInt32(&indexed);
    // Positions are counted from the start of the stream: 4 bytes for the count and 3 * 4 for the
    // table put the first record at 16.
    EXPECT_EQ(firstAt, 16);
    for (auto* s : {&plain, &indexed}) {
        s->SetPosition(0);
        TThStringList back(nullptr);
        int changes = 0;
        back.OnChange = [&](TObject*) { ++changes; };
        back.LoadFromStream(s, s == &indexed);
        // Loading adds three items but reports a single change.
        EXPECT_EQ(changes, 1);
        ASSERT_EQ(back.Count(), 3);
        auto* a = static_cast<TThStringListItem*>(back.Items(0));
        EXPECT_EQ(a->Description, std::string(255, 'd'));
        EXPECT_EQ(a->Ident, 7);
        EXPECT_EQ(a->GetItems()->Get(0), "linha");
        auto* b = static_cast<TThStringListItem*>(back.Items(1));
        EXPECT_TRUE(b->Compressed);
        EXPECT_EQ(b->GetItems()->GetCount(), 200);
        EXPECT_TRUE(back.Items(2)->IsEmpty());
    }
    // The empty item wrote one byte.
    TMemoryStream one;
    strings.Items(2)->WriteToStream(&one);
    EXPECT_EQ(one.GetSize(), 1);

    // Waves, compressed and not, and copies of a whole container.
    TThWaveList waves(nullptr);
    auto* w = static_cast<TThWaveListItem*>(waves.Items(waves.AddItem(nullptr)));
    w->GetWave()->LoadFromStream(StreamOf(WaveFile(100)).get());
    w->Compressed = true;
    waves.AddItem(nullptr);
    TMemoryStream ws;
    waves.SaveToStream(&ws, true);
    ws.SetPosition(0);
    TThWaveList wback(nullptr);
    wback.LoadFromStream(&ws, true);
    // The size after loading is that of the unpacked wave, 44 + 100; Compressed affects the form
    // in the stream.
    EXPECT_EQ(static_cast<TThWaveListItem*>(wback.Items(0))->GetWave()->WaveSize(), 144);
    EXPECT_TRUE(wback.Items(1)->IsEmpty());
    TThWaveList copy(nullptr);
    copy.Assign(&waves);
    EXPECT_EQ(copy.Count(), 2);
    // Assign takes a container of the same kind; a string list given to a wave list raises an
    // error.
    EXPECT_THROW(copy.Assign(&strings), EConvertError);
}

TEST(ThContainers, DamagedStreamsRaiseReadErrors) {
    TThStringList strings(nullptr);
    auto* item = static_cast<TThStringListItem*>(strings.Items(strings.AddItem(nullptr)));
    item->Description = "x";
    for (int i = 0; i < 50; ++i) item->GetItems()->Add("texto " + std::to_string(i));
    TMemoryStream good;
    strings.SaveToStream(&good, true);
    const std::vector<uint8_t> bytes = good.Bytes();
    // Has no expectations of its own; exceptions pass through to the caller, which decides what is
    // allowed.
    auto load = [](const std::vector<uint8_t>& b) {
        TMemoryStream s;
        s.WriteBuffer(b.data(), int64_t(b.size()));
        s.SetPosition(0);
        TThStringList back(nullptr);
        back.LoadFromStream(&s, true);
    };
    std::vector<uint8_t> many = bytes;
    many[0] = 0xFF;
    many[3] = 0x7F;   // 2^31 - 1 items
    EXPECT_THROW(load(many), EReadError);
    // Without its last three bytes the stream ends inside the one record, although the count and
    // the table are intact.
    EXPECT_THROW(load(std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)), EReadError);
    // Random damage never gets past a read error.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        // Starts from the intact bytes in every round, so damage does not add up and a failing
        // round depends on its own three edits.
        std::vector<uint8_t> b = bytes;
        for (int e = 0; e < 3; ++e) b[rng() % b.size()] = uint8_t(rng());
        // A load may also succeed, since some changes leave a readable stream. An exception other
        // than EReadError escapes and fails the test.
        try {
            load(b);
        } catch (const EReadError&) {
        }
    }
}
