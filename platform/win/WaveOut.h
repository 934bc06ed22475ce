// The machine's audio output for PlaySound: the PCM samples of a RIFF/WAVE
// image and a player on the ALSA library, loaded at run time by file name
// so that the program starts and runs without it (then there is no wave
// device and nothing plays).
#pragma once

#include <cstdint>
#include <string>

// The format and the sample bytes of a PCM wave.
struct TWavePcm {
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint16_t BitsPerSample = 0;   // 8 (unsigned) or 16 (signed little-endian)
    std::string Samples;          // whole frames only
};

// Reads the "fmt " and "data" chunks of a wave image; false for anything
// but uncompressed 8- or 16-bit PCM of 1 to 8 channels, and for chunks that
// overrun the image. A data chunk longer than the image is cut to it.
bool ParseWavePcm(const std::string& wave, TWavePcm& pcm);

// The library and the device the player uses ("libasound.so.2" and
// "default" unless set; a test can point them elsewhere, e.g. at the
// library's "null" device). Setting either drops the loaded library.
void SetWaveOutLibrary(const std::string& fileName);
void SetWaveOutDevice(const std::string& device);

// True when the library loads and its device opens for playback.
bool WaveOutAvailable();
// Plays the wave: synchronous blocks until the samples have been played,
// otherwise it plays on a thread of its own; loop repeats until stopped.
// Whatever was playing stops first. False when the wave is not PCM or no
// device opens.
bool WaveOutPlay(const std::string& wave, bool synchronous, bool loop);
// Stops what is playing (and waits for the player to end).
void WaveOutStop();
