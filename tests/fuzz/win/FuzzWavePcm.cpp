// Any bytes as a wave image read for playing: the PCM format and samples or
// a refusal, never a fault; what it reads holds together (a format the
// player takes and whole frames of samples taken from the image).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/FuzzSeeds.h"
#include "win/WaveOut.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string U32(uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
}
std::string U16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }

// A RIFF/WAVE image of PCM with the given format and samples, an odd-sized
// chunk of another kind before the data.
std::string Wave(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& samples) {
    std::string fmt = U16(1) + U16(channels) + U32(rate) + U32(rate * channels * bits / 8) +
                      U16(channels * bits / 8) + U16(bits);
    std::string body = "WAVEfmt " + U32(16) + fmt + "LIST" + U32(3) + "abc" + std::string(1, '\0') +
                       "data" + U32(static_cast<uint32_t>(samples.size())) + samples;
    return "RIFF" + U32(static_cast<uint32_t>(body.size())) + body;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        Wave(1, 8000, 8, "\x80\x81\x7F\x80"),
        Wave(2, 44100, 16, std::string(12, '\1')),
        Wave(8, 192000, 16, std::string(33, '\2')),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string wave(reinterpret_cast<const char*>(data), size);
    TWavePcm pcm;
    if (!ParseWavePcm(wave, pcm)) return 0;
    Check(pcm.Channels >= 1 && pcm.Channels <= 8);
    Check(pcm.SampleRate >= 1000 && pcm.SampleRate <= 192000);
    Check(pcm.BitsPerSample == 8 || pcm.BitsPerSample == 16);
    Check(pcm.Samples.size() % (pcm.Channels * pcm.BitsPerSample / 8) == 0);
    Check(pcm.Samples.size() <= size && (pcm.Samples.empty() || wave.find(pcm.Samples) != std::string::npos));
    return 0;
}
