// GIF coding of a 640 x 480 picture of 8 bits per pixel, beside zlib's
// deflate and inflate (level 6) of the same pixel bytes. Throughput counts
// the raw pixel bytes; "ratio" is raw bytes per compressed byte.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "controls/image/DsGif.h"

namespace {

// Times five benchmarks over one shared picture: three for the GIF coder and two for zlib as the
// yardstick. Each takes its input from Pixels(), either directly or through GifData() or
// Deflated(), and ends in Finish(), which turns the iteration count and compressed size into
// throughput and ratio. The decoding benchmarks prepare their compressed input before the timed
// loop.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A photo-like picture: smooth gradients with some noise.
const std::vector<uint8_t>& Pixels() {
    // Built on the first call and kept, so encoders, decoders and the final comparison all see the
    // same bytes.
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight);
        // The fixed seed gives the same noise in every run, which keeps ratios comparable between
        // runs.
        std::mt19937 random(11);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double v = 96 + 60 * std::sin(x / 40.0) + 60 * std::cos(y / 55.0);
                // The sum can go below zero, as v reaches about -24. Going through int and masking
                // wraps it: -7.5 becomes -7, then 249. Converting a negative double straight to
                // uint8_t would be undefined.
                p[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(static_cast<int>(v + random() % 8) & 255);
            }
        return p;
    }();
    return pixels;
}

TDsBitmapInfoHeader Raster() {
    TDsBitmapInfoHeader raster;
    raster.Width = kWidth;
    raster.Height = kHeight;
    raster.BitCount = 8;
    return raster;
}

std::vector<uint8_t> GifData() {
    TMemoryStream out;
    EncodeLzw(&out, Raster(), false, nullptr, Pixels().data());
    return out.Bytes();
}

std::vector<uint8_t> Deflated() {
    // Holds the buffer's capacity going into compress2 and the length written coming out, hence
    // the resize afterwards.
    uLongf size = compressBound(Pixels().size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, Pixels().data(), Pixels().size(), 6);
    out.resize(size);
    return out;
}

void Finish(benchmark::State& state, size_t compressed) {
    // Must run after the timed loop, when iterations() is final; each iteration counts as 307200
    // bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Pixels().size()));
    state.counters["ratio"] = static_cast<double>(Pixels().size()) / static_cast<double>(compressed);
}

void BM_GifEncode(benchmark::State& state) {
    size_t size = 0;
    for (auto _ : state) {
        // A new stream per iteration, so output never piles up and size is that of one picture.
        TMemoryStream out;
        EncodeLzw(&out, Raster(), false, nullptr, Pixels().data());
        size = out.Bytes().size();
        benchmark::DoNotOptimize(out.Bytes().data());
    }
    Finish(state, size);
}

void BM_GifEncodeInterlaced(benchmark::State& state) {
    size_t size = 0;
    for (auto _ : state) {
        TMemoryStream out;
        EncodeLzw(&out, Raster(), true, nullptr, Pixels().data());
        size = out.Bytes().size();
        benchmark::DoNotOptimize(out.Bytes().data());
    }
    Finish(state, size);
}

void BM_GifDecode(benchmark::State& state) {
    const std::vector<uint8_t> data = GifData();
    TMemoryStream in;
    in.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    std::vector<uint8_t> pixels(Pixels().size());
    for (auto _ : state) {
        // Rewinds to the start of the data, since writing left the position at its end.
        in.SetPosition(0);
        // Clears the previous iteration's pixels, so the comparison after the loop can't pass on
        // leftovers.
        std::memset(pixels.data(), 0, pixels.size());
        bool corrupted = false;
        DecodeLzw(&in, Raster(), false, nullptr, corrupted, pixels.data(), 8, true);
        benchmark::DoNotOptimize(pixels.data());
    }
    if (pixels != Pixels()) state.SkipWithError("decoded pixels differ");
    Finish(state, data.size());
}

void BM_ZlibDeflateReference(benchmark::State& state) {
    size_t size = 0;
    for (auto _ : state) size = Deflated().size();
    Finish(state, size);
}

void BM_ZlibInflateReference(benchmark::State& state) {
    const std::vector<uint8_t> data = Deflated();
    std::vector<uint8_t> pixels(Pixels().size());
    for (auto _ : state) {
        // Reset on every pass because uncompress reads it as the room available and overwrites it
        // with the length produced.
        uLongf size = pixels.size();
        uncompress(pixels.data(), &size, data.data(), data.size());
        benchmark::DoNotOptimize(pixels.data());
    }
    Finish(state, data.size());
}

}  // namespace

BENCHMARK(BM_GifEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncodeInterlaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflateReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateReference)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
