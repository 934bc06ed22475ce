// The named single-instance lock and the sound seam.
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiTest.h"
#include "win/WaveOut.h"
#include "win/Windows.h"

namespace {

TEST(NamedLockTest, TheSecondHolderIsToldTheLockExistsUntilTheFirstCloses) {
    const std::string name = "Quorvia teste/" + std::to_string(::getpid());
    HANDLE first = CreateMutex(nullptr, 1, name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE second = CreateMutex(nullptr, 1, name);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(second);
    CloseHandle(first);
    HANDLE third = CreateMutex(nullptr, 1, name);
    EXPECT_EQ(GetLastError(), 0u);
    CloseHandle(third);
    EXPECT_EQ(CreateMutex(nullptr, 1, ""), nullptr);
}

TEST(SoundTest, AWaveInMemoryReachesTheSinkAndAnythingElseIsRefused) {
    std::vector<std::string> played;
    TSoundSink previous = SetSoundSink([&](const std::string& wave, UINT) { played.push_back(wave); });
    std::string wave = std::string("RIFF") + std::string("\x08\x00\x00\x00", 4) + "WAVEdata";
    struct TCase {
        std::string Bytes;
        UINT Flags;
        bool Ok;
    };
    const TCase cases[] = {
        {wave, SND_MEMORY | SND_ASYNC, true},
        {wave + "trailing", SND_MEMORY, true},                    // played up to its own size
        {wave.substr(0, 14), SND_MEMORY, false},                  // shorter than it says
        {"RIFX" + wave.substr(4), SND_MEMORY, false},
        {wave, SND_ASYNC, false},                                 // only memory waves
        {"RIFF", SND_MEMORY, false},
    };
    for (const TCase& c : cases) EXPECT_EQ(PlaySound(c.Bytes.data(), c.Bytes.size(), c.Flags) != 0, c.Ok) << c.Bytes;
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    EXPECT_TRUE(PlaySound(nullptr, 0, SND_MEMORY));   // stops: the sink hears an empty wave
    EXPECT_EQ(played, (std::vector<std::string>{wave, wave, ""}));
    SetWaveOutLibrary("libquorvia-no-audio.so");   // a machine without audio output
    SetSoundSink(nullptr);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    SetWaveOutLibrary("libasound.so.2");
    SetSoundSink(previous);
}

// A 16-bit stereo PCM wave of n frames, with a chunk of another kind before
// its data.
std::string PcmWave(uint32_t frames, uint16_t bits = 16, uint16_t format = 1) {
    std::string w = "RIFF";
    auto u32 = [&w](uint32_t v) { for (int i = 0; i < 4; ++i) w += char(v >> (8 * i)); };
    auto u16 = [&w](uint16_t v) { w += char(v); w += char(v >> 8); };
    const uint32_t frameBytes = 2 * bits / 8;
    u32(4 + 24 + 14 + 8 + frames * frameBytes);
    w += "WAVEfmt ";
    u32(16);
    u16(format);
    u16(2);
    u32(8000);
    u32(8000 * frameBytes);
    u16(uint16_t(frameBytes));
    u16(bits);
    w += "LIST";
    u32(5);
    w += std::string("abcde\0", 6);   // odd size: one pad byte
    w += "data";
    u32(frames * frameBytes);
    for (uint32_t i = 0; i < frames * frameBytes; ++i) w += char(i);
    return w;
}

TEST(SoundTest, WavesArePcmWithTheirChunksInBounds) {
    TWavePcm pcm;
    ASSERT_TRUE(ParseWavePcm(PcmWave(10), pcm));
    EXPECT_EQ(pcm.Channels, 2);
    EXPECT_EQ(pcm.SampleRate, 8000u);
    EXPECT_EQ(pcm.BitsPerSample, 16);
    EXPECT_EQ(pcm.Samples.size(), 40u);
    EXPECT_EQ(pcm.Samples[1], char(1));
    struct TCase {
        const char* What;
        std::string Wave;
    };
    std::string overrun = PcmWave(10);
    overrun[16] = char(0xF0);   // the format chunk's size runs past the end
    const TCase refused[] = {
        {"compressed", PcmWave(10, 16, 2)},
        {"24-bit", PcmWave(10, 24)},
        {"format overrun", overrun},
        {"no data", PcmWave(10).substr(0, 12 + 24 + 14)},
        {"not a wave", "RIFF\x04\0\0\0WAVX"},
    };
    for (const TCase& c : refused) EXPECT_FALSE(ParseWavePcm(c.Wave, pcm)) << c.What;
    // A data chunk that says more than there is plays what there is, in
    // whole frames.
    ASSERT_TRUE(ParseWavePcm(PcmWave(10).substr(0, PcmWave(10).size() - 3), pcm));
    EXPECT_EQ(pcm.Samples.size(), 36u);
}

// Without a sink the wave plays on the audio library's device: here its
// "null" device, which takes the samples like a sound card would. Without
// the library there is no device and nothing plays.
TEST(SoundTest, WithoutASinkWavesPlayOnTheAudioOutput) {
    SetWaveOutDevice("null");
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    const std::string wave = PcmWave(4000);
    EXPECT_TRUE(PlaySound(wave.data(), wave.size(), SND_MEMORY));   // synchronous: played to the end
    EXPECT_TRUE(PlaySound(wave.data(), wave.size(), SND_MEMORY | SND_ASYNC | SND_LOOP));
    EXPECT_TRUE(PlaySound(nullptr, 0, SND_MEMORY));   // stops the loop
    const std::string notPcm = PcmWave(10, 16, 2);
    EXPECT_FALSE(PlaySound(notPcm.data(), notPcm.size(), SND_MEMORY));
    SetWaveOutLibrary("libquorvia-no-audio.so");
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_FALSE(PlaySound(wave.data(), wave.size(), SND_MEMORY));
    SetWaveOutLibrary("libasound.so.2");
    SetWaveOutDevice("default");
}

}  // namespace
