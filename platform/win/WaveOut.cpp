/*
 * Plays wave data held in memory through ALSA, which is loaded at run time, so a program without
 * the library still starts and gets false as its answer. A play request parses the wave, stops the
 * previous sound, loads the library if needed, opens the device and then writes the samples on the
 * calling thread or on one player thread. The library, device name and player live in a single
 * shared state under a mutex. Stopping takes the thread out under that mutex but joins it outside,
 * and both setters stop playback before they change anything.
 */
#include "win/WaveOut.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>

#include "rtl/DynLibs.h"

namespace {

// Reads four little-endian bytes whatever the machine's byte order. The caller checks that at + 3
// is inside the string. The casts to uint8_t keep a byte above 0x7F from being sign-extended into
// the higher ones.
uint32_t U32(const std::string& s, size_t at) {
    return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

// The entry points of the ALSA library that playback needs (its ABI:
// opaque device handle, int codes, frames as long / unsigned long).
struct TAlsa {
    using Open = int (*)(void** pcm, const char* name, int stream, int mode);
    using SetParams = int (*)(void* pcm, int format, int access, unsigned channels, unsigned rate, int resample,
                              unsigned latencyUs);
    using WriteI = long (*)(void* pcm, const void* buffer, unsigned long frames);
    using Recover = int (*)(void* pcm, int err, int silent);
    using Close = int (*)(void* pcm);
    Open PcmOpen = nullptr;
    SetParams PcmSetParams = nullptr;
    WriteI PcmWriteI = nullptr;
    Recover PcmRecover = nullptr;
    Close PcmDrain = nullptr;
    Close PcmDrop = nullptr;
    Close PcmClose = nullptr;
};

constexpr int PcmStreamPlayback = 0;
constexpr int PcmNonBlock = 1;
constexpr int PcmFormatU8 = 1;
constexpr int PcmFormatS16Le = 2;
constexpr int PcmAccessRwInterleaved = 3;
// The buffer asked of ALSA, in microseconds: 0.2 seconds.
constexpr unsigned LatencyUs = 200000;

struct TPlayerState {
    std::mutex Lock;
    std::string LibraryName = "libasound.so.2";
    std::string Device = "default";
    HMODULE Library = 0;
    // Set on the first attempt, so a missing library is looked for once and not on every sound.
    // SetWaveOutLibrary clears it.
    bool Tried = false;
    TAlsa Alsa;
    std::thread Player;
    // Atomic because the player reads it without the lock.
    std::atomic<bool> StopRequested{false};
    // A sound still playing when the program ends is stopped.
    ~TPlayerState() {
        // The flag has to be set before the join, or a looping sound would keep the program from
        // ending. Destroying a std::thread that is still joinable would end the program through
        // std::terminate.
        StopRequested = true;
        if (Player.joinable()) Player.join();
    }
};

TPlayerState& State() {
    static TPlayerState state;
    return state;
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Loads the library once (under the lock); false when it or an entry point
// is missing.
bool LoadAlsa(TPlayerState& s) {
    if (s.Tried) return s.Library != 0;
    s.Tried = true;
    s.Library = LoadLibrary(s.LibraryName);
    if (!s.Library) return false;
    auto entry = [&](auto& field, const char* name) {
        // The pointer type is taken from the field itself, so one lambda serves every signature.
        field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(GetProcAddress(s.Library, name));
        return field != nullptr;
    };
    TAlsa& a = s.Alsa;
    // The library reports a missing card on its error stream; the answer
    // here is enough.
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(GetProcAddress(s.Library, "snd_lib_error_set_handler")))
        set(&IgnoreAlsaError);
    if (entry(a.PcmOpen, "snd_pcm_open") && entry(a.PcmSetParams, "snd_pcm_set_params") &&
        entry(a.PcmWriteI, "snd_pcm_writei") && entry(a.PcmRecover, "snd_pcm_recover") &&
        entry(a.PcmDrain, "snd_pcm_drain") && entry(a.PcmDrop, "snd_pcm_drop") && entry(a.PcmClose, "snd_pcm_close"))
        return true;
    // A library lacking one entry point is treated as no library: the pointers already found are
    // cleared, as they would dangle once it is unloaded.
    FreeLibrary(s.Library);
    s.Library = 0;
    s.Alsa = TAlsa{};
    return false;
}

// Stops and joins the player thread (the lock is not held: the player does
// not take it).
void JoinPlayer(TPlayerState& s, std::thread& player) {
    s.StopRequested = true;
    if (player.joinable()) player.join();
    // Cleared only after the join. Earlier, the player could miss the request; not at all, and the
    // next sound would stop at once.
    s.StopRequested = false;
}

void Play(const TAlsa& alsa, void* pcm, const TWavePcm& wave, bool loop, const std::atomic<bool>& stop) {
    const size_t frameBytes = size_t(wave.Channels) * (wave.BitsPerSample / 8);
    const size_t frames = wave.Samples.size() / frameBytes;
    // The stop flag is looked at between chunks. At 44100 Hz, 1024 frames are about 23 ms of
    // sound. A wave of 2500 frames goes out as 1024, 1024 and 452.
    constexpr size_t Chunk = 1024;
    do {
        size_t done = 0;
        while (done < frames && !stop) {
            const size_t n = std::min(Chunk, frames - done);
            long written = alsa.PcmWriteI(pcm, wave.Samples.data() + done * frameBytes, n);
            // After an underrun that ALSA can recover from, written becomes 0 and the same chunk
            // is sent again. If recovery fails, playback ends and the caller closes the device.
            if (written < 0) written = alsa.PcmRecover(pcm, int(written), 1) < 0 ? -1 : 0;
            if (written < 0) return;
            done += size_t(written);
        }
    } while (loop && !stop);
    // Drop discards what is still buffered, so a stop is heard quickly; drain waits until the
    // buffer has been played.
    if (stop) alsa.PcmDrop(pcm);
    else alsa.PcmDrain(pcm);
}

}  // namespace

bool ParseWavePcm(const std::string& wave, TWavePcm& pcm) {
    if (wave.size() < 12 || wave.compare(0, 4, "RIFF") != 0 || wave.compare(8, 4, "WAVE") != 0) return false;
    bool haveFormat = false, haveData = false;
    size_t at = 12;
    // Walks the chunks until the samples are found. Unknown chunks are skipped, and the format has
    // to come before the data.
    while (at + 8 <= wave.size() && !haveData) {
        const uint32_t size = U32(wave, at + 4);
        const size_t body = at + 8;
        const size_t available = wave.size() - body;
        if (wave.compare(at, 4, "fmt ") == 0) {
            if (size < 16 || size > available) return false;
            if (U16(wave, body) != 1) return false;   // PCM only
            pcm.Channels = U16(wave, body + 2);
            pcm.SampleRate = U32(wave, body + 4);
            pcm.BitsPerSample = U16(wave, body + 14);
            haveFormat = true;
        } else if (wave.compare(at, 4, "data") == 0) {
            if (!haveFormat) return false;
            // A data chunk that claims more than the file holds is cut to what is there, while any
            // other chunk that does so makes the wave invalid.
            pcm.Samples = wave.substr(body, std::min<size_t>(size, available));
            haveData = true;
        } else if (size > available) {
            return false;
        }
        // A chunk of 5 bytes with its body at 20 is followed by the next one at 26. The test below
        // catches a size that wraps size_t.
        at = body + size + (size & 1);   // chunks are word-aligned
        if (at < body) return false;
    }
    if (!haveData || pcm.Channels < 1 || pcm.Channels > 8 || pcm.SampleRate < 1000 || pcm.SampleRate > 192000 ||
        (pcm.BitsPerSample != 8 && pcm.BitsPerSample != 16))
        return false;
    const size_t frameBytes = size_t(pcm.Channels) * (pcm.BitsPerSample / 8);
    // Drops an incomplete last frame: 16-bit stereo has 4 bytes a frame, so 1003 bytes become
    // 1000.
    pcm.Samples.resize(pcm.Samples.size() / frameBytes * frameBytes);
    return true;
}

void SetWaveOutLibrary(const std::string& fileName) {
    TPlayerState& s = State();
    // Comes before the lock because WaveOutStop takes it too, and before the unloading because the
    // player runs code of the library.
    WaveOutStop();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (s.Library) FreeLibrary(s.Library);
    s.Library = 0;
    s.Alsa = TAlsa{};
    s.Tried = false;
    s.LibraryName = fileName;
}

void SetWaveOutDevice(const std::string& device) {
    TPlayerState& s = State();
    WaveOutStop();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Device = device;
}

bool WaveOutAvailable() {
    TPlayerState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!LoadAlsa(s)) return false;
    if (s.Player.joinable()) return true;   // it is playing now
    void* pcm = nullptr;
    // Opened without blocking, so a device in use by another program gives an answer at once.
    if (s.Alsa.PcmOpen(&pcm, s.Device.c_str(), PcmStreamPlayback, PcmNonBlock) < 0 || !pcm) return false;
    s.Alsa.PcmClose(pcm);
    return true;
}

bool WaveOutPlay(const std::string& wave, bool synchronous, bool loop) {
    TWavePcm format;
    // Parsed before WaveOutStop, so an invalid wave leaves the current sound playing.
    if (!ParseWavePcm(wave, format)) return false;
    TPlayerState& s = State();
    WaveOutStop();
    std::unique_lock<std::mutex> guard(s.Lock);
    if (!LoadAlsa(s)) return false;
    void* pcm = nullptr;
    if (s.Alsa.PcmOpen(&pcm, s.Device.c_str(), PcmStreamPlayback, 0) < 0 || !pcm) return false;
    const int sampleFormat = format.BitsPerSample == 8 ? PcmFormatU8 : PcmFormatS16Le;
    if (s.Alsa.PcmSetParams(pcm, sampleFormat, PcmAccessRwInterleaved, format.Channels, format.SampleRate, 1,
                            LatencyUs) < 0) {
        s.Alsa.PcmClose(pcm);
        return false;
    }
    // A copy, so that playback needs neither the lock nor the shared table.
    const TAlsa alsa = s.Alsa;
    if (synchronous && !loop) {
        // Released before the sound plays, so other calls do not wait for its whole length. A
        // looping sound goes to the thread even when synchronous is set.
        guard.unlock();
        Play(alsa, pcm, format, false, s.StopRequested);
        alsa.PcmClose(pcm);
        return true;
    }
    // The thread takes over the device and the samples and closes the device itself. The reference
    // to s stays valid because the state's destructor joins the thread.
    s.Player = std::thread([alsa, pcm, format = std::move(format), loop, &s] {
        Play(alsa, pcm, format, loop, s.StopRequested);
        alsa.PcmClose(pcm);
    });
    return true;
}

void WaveOutStop() {
    TPlayerState& s = State();
    std::thread player;
    {
        std::lock_guard<std::mutex> guard(s.Lock);
        // Taking the thread out under the lock ensures that just one caller joins it. With nothing
        // playing, an empty thread is swapped and the join is skipped.
        player.swap(s.Player);
    }
    JoinPlayer(s, player);
}
