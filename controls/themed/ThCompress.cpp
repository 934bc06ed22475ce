/*
 * Packs and unpacks bytes in two formats: a small block format of literals, runs and back
 * references, and zlib. The stream functions cut the input into chunks, pack each by itself and
 * write a total, then a length and the data for each chunk. Mode 0 takes the block format and mode
 * 1 zlib; the output does not record which, so the reader has to pass the writer's mode. Bad input
 * raises EReadError in the block and stream readers and EThCompressionError in the zlib functions.
 */
#include "ThCompress.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "controls/themed/ThWave.h"

using namespace thcompress;

namespace {

constexpr int HashSize = 4096;
constexpr uint16_t HashEmpty = 0xFFFF;
// A run less RunBias is at most 4079 (0x0FEF), so its high byte stays below 16. The decoder
// depends on that: the first twelve bits of a run item are then zero, which it reads as offset 0.
constexpr int MaxRun = 4095;
// Four bits hold the match length less MinMatch, so 15 + 3 = 18 is the longest.
constexpr int MaxMatch = 18;
// A match takes two bytes, so three is the shortest that saves any.
constexpr int MinMatch = 3;
constexpr int RunBias = 16;

[[noreturn]] void CorruptBlock(const char* what) {
    throw EReadError(std::string("Bloco comprimido inválido: ") + what);
}

// Bytes past the end of the source count as 0, so the hash never reads
// outside the buffer.
inline uint32_t ByteAt(const uint8_t* source, uint32_t size, uint32_t i) {
    return i < size ? source[i] : 0;
}

}  // namespace

// Writes a flag byte, then groups of a 16-bit control word and up to sixteen items. The control
// bits run from the top down: 0 for a literal byte, 1 for a run or match. A hundred equal bytes
// make one run with n = 84 and a block of seven bytes: the flag, control 0x80 0x00, then 0, 0, 84
// and the byte itself.
uint16_t LZRWCompress(const uint8_t* source, uint8_t* dest, uint16_t sourceSize) {
    std::vector<uint16_t> table(HashSize, HashEmpty);
    const uint32_t size = sourceSize;
    dest[0] = BlockCompressed;
    uint32_t controlPos = 1;
    uint32_t y = 3;
    uint32_t x = 0;
    uint16_t control = 0;
    int k = 0;
    while (x < size && y <= size) {
        if (k > 15) {
            dest[controlPos] = static_cast<uint8_t>(control >> 8);
            dest[controlPos + 1] = static_cast<uint8_t>(control);
            controlPos = y;
            y += 2;
            // The control value needs no reset: the sixteen shifts of the next group, final
            // padding included, push the old bits out.
            k = 0;
        }
        uint32_t run = 1;
        while (run < MaxRun && x + run < size && source[x + run] == source[x]) ++run;
        if (run >= RunBias) {
            const uint32_t n = run - RunBias;
            dest[y] = 0;
            dest[y + 1] = static_cast<uint8_t>(n >> 8);
            dest[y + 2] = static_cast<uint8_t>(n & 255);
            dest[y + 3] = source[x];
            y += 4;
            x += run;
            control = static_cast<uint16_t>((control << 1) | 1);
        } else {
            uint32_t h = (((ByteAt(source, size, x) << 4) ^ ByteAt(source, size, x + 1)) << 4) ^
                         ByteAt(source, size, x + 2);
            // Reduces the three bytes to a slot from 0 to 4095. Each slot keeps only the latest
            // position, and a collision does no harm because the bytes themselves are compared
            // below.
            h = ((h * 40543u) >> 4) & (HashSize - 1);
            // A stored position is read as a signed 16-bit value, so one of
            // 32768 or more never qualifies.
            const uint16_t stored = table[h];
            const int32_t p = static_cast<int16_t>(stored);
            table[h] = static_cast<uint16_t>(x);
            uint32_t m = 0;
            // The distance has to fit twelve bits. It is at least 1, since the slot was read
            // before x went into it, which leaves 0 free to mark a run.
            if (stored != HashEmpty && p >= 0 && static_cast<int32_t>(x) - p < 4096) {
                while (m < MaxMatch && x + m < size && source[x + m] == source[p + m]) ++m;
            }
            if (m >= MinMatch) {
                // Distance 5 and length 7 give (5 << 4) + 4 = 0x54, stored as 0x00 0x54; the
                // decoder reads back offset 5 and length 4 + 3.
                const uint32_t v = ((x - p) << 4) + (m - MinMatch);
                dest[y] = static_cast<uint8_t>(v >> 8);
                dest[y + 1] = static_cast<uint8_t>(v);
                y += 2;
                x += m;
                control = static_cast<uint16_t>((control << 1) | 1);
            } else {
                dest[y++] = source[x++];
                control = static_cast<uint16_t>(control << 1);
            }
        }
        ++k;
    }
    // Moves the bits of a partly filled group to the top, where the decoder starts reading.
    control = static_cast<uint16_t>(control << (16 - k));
    dest[controlPos] = static_cast<uint8_t>(control >> 8);
    dest[controlPos + 1] = static_cast<uint8_t>(control);
    // The loop may have stopped with input left over, so the block is written again as a plain
    // copy. This caps the result at size + 1 bytes.
    if (y > size) {
        dest[0] = BlockStored;
        if (size) std::memcpy(dest + 1, source, size);
        y = size + 1;
    }
    return static_cast<uint16_t>(y);
}

// The end of the input ends the decoding, as no item count is stored, and control bits left over
// are ignored. Any first byte other than BlockStored is taken as a packed block.
uint16_t LZRWDecompress(const uint8_t* source, uint8_t* dest, size_t sourceSize, size_t destSize) {
    destSize = std::min(destSize, MaxBlockOutput);
    if (sourceSize == 0) CorruptBlock("vazio");
    if (source[0] == BlockStored) {
        const size_t n = sourceSize - 1;
        if (n > destSize) CorruptBlock("maior que o destino");
        if (n) std::memcpy(dest, source + 1, n);
        return static_cast<uint16_t>(n);
    }
    if (sourceSize < 3) CorruptBlock("truncado");
    uint32_t control = (source[1] << 8) | source[2];
    int bits = 16;
    size_t x = 3;
    size_t y = 0;
    while (x < sourceSize) {
        if (bits == 0) {
            if (x + 2 > sourceSize) CorruptBlock("truncado");
            control = (source[x] << 8) | source[x + 1];
            x += 2;
            bits = 16;
            if (x >= sourceSize) break;
        }
        if ((control & 0x8000) == 0) {
            if (y >= destSize) CorruptBlock("maior que o destino");
            dest[y++] = source[x++];
        } else {
            if (x + 2 > sourceSize) CorruptBlock("truncado");
            const size_t offset = (size_t(source[x]) << 4) | (source[x + 1] >> 4);
            if (offset == 0) {
                if (x + 4 > sourceSize) CorruptBlock("truncado");
                const size_t n = ((size_t(source[x + 1]) << 8) | source[x + 2]) + RunBias;
                // y does not pass destSize, so the subtraction cannot wrap.
                if (n > destSize - y) CorruptBlock("maior que o destino");
                std::memset(dest + y, source[x + 3], n);
                y += n;
                x += 4;
            } else {
                const size_t n = (source[x + 1] & 15) + MinMatch;
                // An offset may reach back only over bytes already written in this block.
                if (offset > y) CorruptBlock("cópia antes do início");
                if (n > destSize - y) CorruptBlock("maior que o destino");
                // One byte at a time: an offset shorter than the length
                // repeats the last bytes.
                for (size_t i = 0; i < n; ++i, ++y) dest[y] = dest[y - offset];
                x += 2;
            }
        }
        control = (control << 1) & 0xFFFF;
        --bits;
    }
    return static_cast<uint16_t>(y);
}

namespace {

[[noreturn]] void RaiseZ(int code) {
    throw EThCompressionError("Compression error " + std::to_string(code));
}

void CheckZ(int code) {
    // Only negative zlib codes are errors; Z_STREAM_END and Z_NEED_DICT are positive and pass, so
    // callers test for them.
    if (code < 0) RaiseZ(code);
}

// 300 becomes 512, while 256 stays as it is.
size_t RoundUp256(size_t n) { return (n + 255) & ~size_t(255); }

}  // namespace

int32_t CompressBuf(const void* inBuf, int32_t inBytes, std::vector<uint8_t>& outBuf) {
    if (inBytes < 0) throw EThCompressionError("Compression error " + std::to_string(Z_BUF_ERROR));
    z_stream s{};
    // Room for the input, a tenth more and 12 bytes: 1000 bytes give 1112, rounded to 1280. The
    // loop below adds 256 at a time if that is not enough.
    outBuf.assign(RoundUp256(size_t(inBytes) + inBytes / 10 + 12), 0);
    CheckZ(deflateInit(&s, 9));
    int result = Z_OK;
    try {
        s.next_in = static_cast<Bytef*>(const_cast<void*>(inBuf));
        s.avail_in = static_cast<uInt>(inBytes);
        s.next_out = outBuf.data();
        s.avail_out = static_cast<uInt>(outBuf.size());
        for (;;) {
            result = deflate(&s, Z_FINISH);
            CheckZ(result);
            if (result == Z_STREAM_END) break;
            // Resizing can move the buffer, so the output pointer is set again from the count of
            // bytes written.
            const size_t used = s.total_out;
            outBuf.resize(outBuf.size() + 256);
            s.next_out = outBuf.data() + used;
            s.avail_out = static_cast<uInt>(outBuf.size() - used);
        }
    } catch (...) {
        deflateEnd(&s);
        outBuf.clear();
        throw;
    }
    CheckZ(deflateEnd(&s));
    outBuf.resize(s.total_out);
    return static_cast<int32_t>(s.total_out);
}

int32_t DecompressBuf(const void* inBuf, int32_t inBytes, std::vector<uint8_t>& outBuf,
                      size_t maxOut) {
    if (inBytes < 0) throw EThCompressionError("Compression error " + std::to_string(Z_BUF_ERROR));
    z_stream s{};
    const size_t step = std::max<size_t>(RoundUp256(size_t(inBytes)), 256);
    // One byte beyond maxOut is allowed on purpose: a stream of exactly maxOut bytes can still
    // reach its end, while a longer one gives itself away by using the extra byte.
    outBuf.assign(std::min(step, maxOut + 1), 0);
    s.next_in = static_cast<Bytef*>(const_cast<void*>(inBuf));
    s.avail_in = static_cast<uInt>(inBytes);
    CheckZ(inflateInit(&s));
    try {
        s.next_out = outBuf.data();
        s.avail_out = static_cast<uInt>(outBuf.size());
        for (;;) {
            const int result = inflate(&s, Z_NO_FLUSH);
            // Z_BUF_ERROR with room left means the input ended early.
            if (result == Z_BUF_ERROR && s.avail_out != 0) CheckZ(Z_DATA_ERROR);
            if (result == Z_STREAM_END) break;
            // Only progress goes on: any other answer, Z_NEED_DICT (a stream
            // asking for a preset dictionary, which nothing here keeps)
            // among them, would come back unchanged on the next call.
            if (result != Z_OK && result != Z_BUF_ERROR) RaiseZ(result);
            // Room left in the output means inflate has used up its input. If the stream is
            // incomplete, the next call returns Z_BUF_ERROR with room left and is raised above as
            // a data error.
            if (s.avail_out != 0) continue;
            const size_t used = s.total_out;
            if (used > maxOut) CheckZ(Z_BUF_ERROR);
            outBuf.resize(std::min(outBuf.size() + step, maxOut + 1));
            s.next_out = outBuf.data() + used;
            s.avail_out = static_cast<uInt>(outBuf.size() - used);
        }
    } catch (...) {
        inflateEnd(&s);
        outBuf.clear();
        throw;
    }
    inflateEnd(&s);
    // Catches a stream that ends exactly on the extra byte, where the loop stops before its own
    // limit test.
    if (s.total_out > maxOut) {
        outBuf.clear();
        CheckZ(Z_BUF_ERROR);
    }
    outBuf.resize(s.total_out);
    return static_cast<int32_t>(s.total_out);
}

namespace {

// The longest chunk each mode's writer can produce for a full chunk.
size_t MaxChunkLength(int mode) {
    // A block that does not shrink is stored whole, so the block format adds at most its flag
    // byte.
    return mode == 1 ? compressBound(ChunkSizeZLib) : size_t(ChunkSizeLZRW) + 1;
}

}  // namespace

void CompressStream(TStream* source, TStream* dest, int64_t count, int mode) {
    const int64_t start = dest->GetPosition();
    // Holds the place of the total, which is known only at the end, so the destination must be
    // able to seek. The total counts each chunk and its 4-byte length but not itself: chunks of
    // 100 and 50 bytes give 158.
    WriteInt32(dest, 0);
    const int32_t chunk = mode == 0 ? ChunkSizeLZRW : ChunkSizeZLib;
    std::vector<uint8_t> in(static_cast<size_t>(chunk), 0);
    // LZRWCompress may begin its last item at y = size and add a control word and a four-byte run,
    // which ends at index size + 5.
    std::vector<uint8_t> out(size_t(chunk) + 6);
    int64_t total = 0;
    while (count > 0) {
        const int64_t n = source->Read(in.data(), std::min<int64_t>(count, chunk));
        // A source that ends before count is no error; the total covers what was read.
        if (n <= 0) break;
        int32_t length;
        if (mode == 0) {
            length = LZRWCompress(in.data(), out.data(), static_cast<uint16_t>(n));
        } else {
            length = CompressBuf(in.data(), static_cast<int32_t>(n), out);
        }
        WriteInt32(dest, length);
        dest->WriteBuffer(out.data(), length);
        if (mode != 0) out.resize(size_t(chunk) + 6);
        total += int64_t(length) + 4;
        count -= n;
    }
    const int64_t end = dest->GetPosition();
    dest->SetPosition(start);
    WriteInt32(dest, static_cast<int32_t>(total));
    // Back to the end, so the caller can go on writing after the packed data.
    dest->SetPosition(end);
}

void DecompressStream(TStream* source, TStream* dest, int mode) {
    // The 4 bytes of the total itself, read next, are taken off.
    const int64_t remaining = source->GetSize() - source->GetPosition() - 4;
    int64_t total = ReadInt32(source);
    if (total < 0 || total > remaining) throw EReadError("Comprimento total inválido no fluxo comprimido");
    const size_t maxChunk = MaxChunkLength(mode);
    std::vector<uint8_t> in(maxChunk, 0);
    std::vector<uint8_t> out(MaxBlockOutput);
    while (total > 0) {
        if (total < 4) throw EReadError("Fluxo comprimido truncado");
        const int32_t length = ReadInt32(source);
        // Checked before the read, so a length can neither overrun the input buffer nor take the
        // total below zero.
        if (length <= 0 || size_t(length) > maxChunk || int64_t(length) + 4 > total)
            throw EReadError("Comprimento de bloco inválido no fluxo comprimido");
        source->ReadBuffer(in.data(), length);
        if (mode == 1) {
            const int32_t n = DecompressBuf(in.data(), length, out, MaxBlockOutput);
            // Each chunk is written as soon as it is unpacked, so an error in a later one leaves
            // the earlier output in dest.
            dest->WriteBuffer(out.data(), n);
        } else {
            out.resize(MaxBlockOutput);
            const uint16_t n = LZRWDecompress(in.data(), out.data(), size_t(length), out.size());
            dest->WriteBuffer(out.data(), n);
        }
        total -= int64_t(length) + 4;
    }
}
