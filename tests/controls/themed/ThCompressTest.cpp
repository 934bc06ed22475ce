/*
 * Checks an LZRW block codec, a zlib buffer codec and the chunked stream format that can carry
 * either. A stream begins with a total, followed by chunks with their own length fields; mode 0
 * fills them with LZRW blocks and mode 1 with zlib data. Small helpers wrap the raw calls in byte
 * vectors, so that tests can compare encoded bytes with literals, damage them and decode them
 * again. Seeded generators supply random data, which ends up stored, and repetitive data, which
 * gets compressed. Damaged blocks and streams must end in a read error, damaged zlib buffers in a
 * compression error.
 */
#include <gtest/gtest.h>

#include <random>

#include "controls/themed/ThCompress.h"
#include "support/ChildProcess.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The length is passed as 16 bits, so the input must stay below 65536 bytes. The spare room is
// needed because a block can be longer than its input: an empty input gives one byte, a stored
// block one extra. The call returns the real length, to which the buffer is then cut.
Bytes Compress(const Bytes& in) {
    Bytes out(in.size() + 6);
    out.resize(LZRWCompress(in.data(), out.data(), static_cast<uint16_t>(in.size())));
    return out;
}

// The destination has the largest size a block may decode to, and that size is also passed as the
// limit. Damage surfaces as EReadError.
Bytes Decompress(const Bytes& block) {
    Bytes out(thcompress::MaxBlockOutput);
    out.resize(LZRWDecompress(block.data(), out.data(), block.size(), out.size()));
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The same seed gives the same bytes on every run, so a failure can be repeated.
Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) c = static_cast<uint8_t>(rng());
    return b;
}

// Text-like data: words from a small vocabulary, so matches and runs occur.
Bytes StructuredBytes(size_t n, unsigned seed) {
    static const char* words[] = {"aluno ", "curso ", "nota ", "      ", "disciplina ", "0000000000000000000"};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        // The 6 must follow the number of entries in words: a larger value would read past the
        // array, a smaller one would leave words unused.
        std::string w = words[rng() % 6];
        b.insert(b.end(), w.begin(), w.end());
    }
    // The last word usually runs past n, so the surplus is cut off.
    b.resize(n);
    return b;
}

}  // namespace

// The first byte is 0x40 for a compressed block and 0x80 for a stored one. A 16-bit control word,
// high byte first, then describes the next items from its top bit down: 0 for a literal, 1 for a
// copy or run. A copy holds a 12-bit offset and its length less 3, so 0x0036 means offset 3,
// length 9. Offset 0 marks a run, whose count is stored less 16: 0x54 + 16 = 100.
TEST(ThCompress, BlockLayoutOfTheDocumentedInputs) {
    struct Case {
        const char* name;
        Bytes input;
        Bytes expected;
    };
    Bytes fifteen = Bytes(15, 'x');
    std::vector<Case> cases = {
        {"empty", {}, {0x80}},
        {"100 equal bytes", Bytes(100, 0x41), {0x40, 0x80, 0x00, 0x00, 0x00, 0x54, 0x41}},
        {"17 equal bytes", Bytes(17, 7), {0x40, 0x80, 0x00, 0x00, 0x00, 0x01, 0x07}},
        // A literal, then a copy with offset 1 and length 14: V = 0x1B.
        {"15 equal bytes", fifteen, {0x40, 0x40, 0x00, 'x', 0x00, 0x1B}},
        // Three literals and one copy with offset 3, length 9.
        {"abcabcabcabc", Text("abcabcabcabc"), {0x40, 0x10, 0x00, 'a', 'b', 'c', 0x00, 0x36}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compress(c.input), c.expected);
        // Decodes the literal bytes, not the encoder's result, so a mistake shared by encoder and
        // decoder cannot hide.
        EXPECT_EQ(Decompress(c.expected), c.input);
    }
}

// The run's count field is 0x0FEF = 4079, and 4079 + 16 = 4095. The remaining byte follows as a
// literal, marked by the second bit of the control word, which is 0.
TEST(ThCompress, FourThousandNinetySixEqualBytesAreARunAndALiteral) {
    Bytes in(4096, 0xAA);
    Bytes block = Compress(in);
    EXPECT_EQ(block, (Bytes{0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 0xAA, 0xAA}));
    EXPECT_EQ(Decompress(block), in);
}

TEST(ThCompress, IncompressibleInputIsStoredOneByteLonger) {
    Bytes in = RandomBytes(1000, 1);
    Bytes block = Compress(in);
    // The sizes must match before std::equal below reads in.size() bytes from the second byte of
    // the block.
    ASSERT_EQ(block.size(), in.size() + 1);
    EXPECT_EQ(block[0], 0x80);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), block.begin() + 1));
    EXPECT_EQ(Decompress(block), in);
}

TEST(ThCompress, ControlWordsSpanMoreThanSixteenItems) {
    // Hundreds of items: many control words inside the data.
    Bytes in = StructuredBytes(3000, 3);
    Bytes block = Compress(in);
    // Without these two checks a stored block would pass the round trip and no control word would
    // have been tested.
    EXPECT_EQ(block[0], 0x40);
    EXPECT_LT(block.size(), in.size());
    EXPECT_EQ(Decompress(block), in);
}

TEST(ThCompress, BlockDecoderRejectsDamage) {
    struct Case {
        const char* name;
        Bytes block;
    };
    // The copy 0x0035 asks for offset 3 when nothing has been written yet. The cut run has three
    // of its four bytes. In the last case the control word 0x0000 announces sixteen literals,
    // after which half of the next control word is left.
    std::vector<Case> cases = {
        {"empty block", {}},
        {"no control word", {0x40, 0x80}},
        {"copy before start", {0x40, 0x80, 0x00, 0x00, 0x35}},
        {"truncated copy", {0x40, 0x40, 0x00, 'a', 0x00}},
        {"truncated run", {0x40, 0x80, 0x00, 0x00, 0x01, 0x07}},
        {"truncated control word", {0x40, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Decompress(c.block), EReadError);
    }
    // A run larger than the destination is refused, not written past it.
    Bytes run = {0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 0x55};
    // The run is well formed and asks for 4095 bytes, so the decoder has to compare the count with
    // the 100 bytes available before it fills anything.
    Bytes small(100);
    EXPECT_THROW(LZRWDecompress(run.data(), small.data(), run.size(), small.size()), EReadError);
}

TEST(ThCompress, ZlibBuffersRoundTrip) {
    for (const Bytes& in : {Bytes{}, Text("abc"), StructuredBytes(50000, 5), RandomBytes(3000, 6)}) {
        Bytes packed, unpacked;
        int32_t n = CompressBuf(in.data(), static_cast<int32_t>(in.size()), packed);
        EXPECT_EQ(size_t(n), packed.size());
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0], 0x78);   // a zlib stream header
        // The last argument caps the output, here at 1048576 bytes, well above the largest input
        // of 50000.
        int32_t m = DecompressBuf(packed.data(), n, unpacked, 1 << 20);
        EXPECT_EQ(size_t(m), in.size());
        EXPECT_EQ(unpacked, in);
    }
}

TEST(ThCompress, ZlibErrorsNameTheCode) {
    Bytes packed, out;
    Bytes in = StructuredBytes(5000, 7);
    CompressBuf(in.data(), static_cast<int32_t>(in.size()), packed);
    // Half a stream has a valid header but no end, so decoding fails part of the way through.
    Bytes truncated(packed.begin(), packed.begin() + packed.size() / 2);
    try {
        DecompressBuf(truncated.data(), static_cast<int32_t>(truncated.size()), out);
        FAIL();
    } catch (const EThCompressionError& e) {
        EXPECT_EQ(std::string(e.what()), "Compression error -3");
    }
    // Output beyond the limit is refused.
    EXPECT_THROW(DecompressBuf(packed.data(), static_cast<int32_t>(packed.size()), out, 100),
                 EThCompressionError);
}

// A zlib header asking for a preset dictionary: inflate answers Z_NEED_DICT
// (positive) for ever, so the reader must refuse it rather than ask again.
TEST(ThCompress, StreamAskingForADictionaryIsRefused) {
    // In the second byte, 0x20 is the flag for a preset dictionary. The pair still passes zlib's
    // header check, since 0x7820 = 30752 = 31 * 992.
    const Bytes needDict{0x78, 0x20, 0x00, 0x00, 0x00, 0x00};
    // Runs in a child process, so a reader that loops does not hang the test program. The results
    // tell the failures apart: 1 when the buffer was accepted, 2 for a wrong message, 3 when the
    // stream was accepted.
    const int code = childprocess::Run(
        [&] {
            Bytes out;
            try {
                DecompressBuf(needDict.data(), int32_t(needDict.size()), out);
                return 1;
            } catch (const EThCompressionError& e) {
                if (std::string(e.what()) != "Compression error 2") return 2;
            }
            // The same header as the one chunk of a zlib compressed stream.
            TMemoryStream src, dst;
            // The total counts the chunk and its length field but not itself: 6 + 4 = 10.
            const int32_t chunk = int32_t(needDict.size()), total = chunk + 4;
            src.WriteBuffer(&total, 4);
            src.WriteBuffer(&chunk, 4);
            src.WriteBuffer(needDict.data(), chunk);
            src.SetPosition(0);
            try {
                DecompressStream(&src, &dst, 1);
                return 3;
            } catch (const EReadError&) {
            }
            return 0;
        },
        10);
    EXPECT_EQ(code, 0);
}

namespace {

// The result includes the 0xEE padding, so Unstream has to be given the same number as its offset.
Bytes StreamOf(const Bytes& in, int mode, int64_t prefix = 0) {
    TMemoryStream src, dst;
    src.WriteBuffer(in.data(), int64_t(in.size()));
    src.SetPosition(0);
    Bytes pad(size_t(prefix), 0xEE);
    if (prefix) dst.WriteBuffer(pad.data(), prefix);
    CompressStream(&src, &dst, int64_t(in.size()), mode);
    return dst.Bytes();
}

Bytes Unstream(const Bytes& stream, int mode, int64_t offset = 0) {
    TMemoryStream src, dst;
    src.WriteBuffer(stream.data(), int64_t(stream.size()));
    src.SetPosition(offset);
    DecompressStream(&src, &dst, mode);
    return dst.Bytes();
}

int32_t Int32At(const Bytes& b, size_t at) {
    // Least significant byte first. The top byte is widened to unsigned before the shift, so that
    // a negative length such as FB FF FF FF comes back as -5.
    return int32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

}  // namespace

TEST(ThCompress, StreamOfSeventyThousandBytesHasThreeChunks) {
    Bytes in = StructuredBytes(70000, 11);
    Bytes s = StreamOf(in, 0);
    size_t at = 4;
    int64_t sum = 0;
    std::vector<size_t> chunkOutputs;
    while (at < s.size()) {
        int32_t len = Int32At(s, at);
        Bytes block(s.begin() + at + 4, s.begin() + at + 4 + len);
        chunkOutputs.push_back(Decompress(block).size());
        sum += len;
        at += 4 + size_t(len);
    }
    // 70000 = 2 * 32781 + 4438. The total exceeds the sum of the block lengths by 12, the three
    // length fields of 4 bytes.
    EXPECT_EQ(chunkOutputs, (std::vector<size_t>{32781, 32781, 4438}));
    EXPECT_EQ(Int32At(s, 0), sum + 12);
    EXPECT_EQ(Unstream(s, 0), in);
}

TEST(ThCompress, StreamsRoundTripAtChunkBoundaries) {
    for (int mode : {0, 1}) {
        // The largest source size of a chunk in each mode. The sizes below sit on either side of
        // it, so chunk + 1 leaves a single byte for a second chunk.
        const size_t chunk = mode == 0 ? 32781 : 32767;
        for (size_t n : {size_t(0), size_t(1), chunk - 1, chunk, chunk + 1, 2 * chunk}) {
            for (bool random : {false, true}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " size " << n << " random " << random);
                Bytes in = random ? RandomBytes(n, unsigned(n)) : StructuredBytes(n, unsigned(n));
                // Written behind other data: the total lands at the start
                // position and the reader starts there.
                Bytes s = StreamOf(in, mode, 5);
                EXPECT_EQ(Unstream(s, mode, 5), in);
            }
        }
    }
}

TEST(ThCompress, StreamReaderRejectsBadLengthsAndTruncation) {
    Bytes good = StreamOf(StructuredBytes(40000, 13), 0);
    // Returns a copy of the good stream with one length field replaced; offset 0 is the total and
    // offset 4 the first chunk's length.
    auto with = [&](size_t at, int32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        Bytes stream;
    };
    std::vector<Case> cases = {
        {"negative total", with(0, -5)},
        {"total past the end", with(0, Int32At(good, 0) + 100)},
        {"negative chunk length", with(4, -1)},
        {"chunk longer than a stored chunk", with(4, 32783)},
        {"chunk longer than the total", with(0, 10)},
        {"truncated", Bytes(good.begin(), good.end() - 7)},
        {"total shorter than a length field", Bytes{2, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Unstream(c.stream, 0), EReadError);
    }
    // A stored full chunk (one byte longer than its source) is read back.
    Bytes random = RandomBytes(32781, 17);
    Bytes s = StreamOf(random, 0);
    // 32782 is the longest chunk the reader must accept; 32783 is refused above.
    EXPECT_EQ(Int32At(s, 4), 32782);
    EXPECT_EQ(Unstream(s, 0), random);
}

// Random mutations of valid streams, in both modes: the reader either
// decodes to no more than a stream can hold or raises a read error. The fuzz
// target does the long run.
TEST(ThCompress, MutatedStreamsNeverCrashTheReader) {
    std::mt19937 rng(2024);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        const Bytes source = StructuredBytes(5000, 19);
        Bytes base = StreamOf(source, mode);
        ASSERT_EQ(Unstream(base, mode), source);
        int decoded = 0, refused = 0;
        for (int round = 0; round < 400; ++round) {
            Bytes b = base;
            int edits = 1 + int(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                size_t at = rng() % b.size();
                switch (rng() % 3) {
                    case 0: b[at] = uint8_t(rng()); break;
                    // Keeps at least one byte, so the modulo by b.size() in a later edit does not
                    // divide by zero.
                    case 1: b.resize(at + 1); break;
                    default: b[at] ^= uint8_t(1u << (rng() % 8)); break;
                }
            }
            try {
                // Each stored chunk decodes to at most one block.
                const Bytes out = Unstream(b, mode);
                // A chunk takes at least the 4 bytes of its length field, which bounds how many
                // chunks b can hold. An exception other than EReadError is not caught and fails
                // the test.
                EXPECT_LE(out.size(), (b.size() / 4 + 1) * thcompress::MaxBlockOutput);
                ++decoded;
            } catch (const EReadError&) {
                ++refused;
            }
        }
        // The block form decodes many changed streams; the zlib form's
        // checksum refuses every change.
        EXPECT_GT(refused, 0);
        if (mode == 0) EXPECT_GT(decoded, 0);
        else EXPECT_EQ(decoded, 0);
    }
}
