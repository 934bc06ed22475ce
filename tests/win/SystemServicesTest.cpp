// The named single-instance lock and the sound seam.
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiTest.h"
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
    SetSoundSink(nullptr);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    SetSoundSink(previous);
}

}  // namespace
