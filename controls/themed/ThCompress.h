// Buffer and stream compression of the themed controls: a one-pass LZ77
// block coder with a run-length item, whole-buffer zlib, and a chunked
// stream format (a 32-bit total, then length-prefixed compressed chunks)
// used for the bulky binary properties stored in form files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

// A zlib call failed ("Compression error -3"); also a read error, since a
// damaged stream is the usual cause.
QV_DECLARE_EXCEPTION(EThCompressionError, EReadError);

namespace thcompress {

constexpr uint8_t BlockCompressed = 0x40;
constexpr uint8_t BlockStored = 0x80;
// Source bytes per chunk of the stream format.
constexpr int32_t ChunkSizeLZRW = 32781;
constexpr int32_t ChunkSizeZLib = 32767;
// The most one block may decode to (its output length is a 16-bit count).
constexpr size_t MaxBlockOutput = 65535;

}  // namespace thcompress

// Writes one block for sourceSize bytes of source into dest, which must
// have room for sourceSize + 6 bytes; returns the block's length. A block
// that would not be shorter than its source is stored (one byte longer).
uint16_t LZRWCompress(const uint8_t* source, uint8_t* dest, uint16_t sourceSize);

// Decodes one block of sourceSize bytes into dest (room for destSize bytes)
// and returns the number of bytes written. A block that is truncated, copies
// from before the start of its output or would overrun dest raises
// EReadError.
uint16_t LZRWDecompress(const uint8_t* source, uint8_t* dest, size_t sourceSize, size_t destSize);

// zlib deflate of the whole buffer at level 9. outBuf receives exactly the
// compressed bytes; the result is their number.
int32_t CompressBuf(const void* inBuf, int32_t inBytes, std::vector<uint8_t>& outBuf);
// zlib inflate of one whole stream. outBuf receives the decompressed bytes.
// More than maxOut bytes of output, or a truncated or damaged stream, raise
// EThCompressionError.
int32_t DecompressBuf(const void* inBuf, int32_t inBytes, std::vector<uint8_t>& outBuf,
                      size_t maxOut = thcompress::MaxBlockOutput);

// Reads count bytes from source's position and appends the stream format at
// dest's position. Mode 0 uses the block coder, 1 zlib.
void CompressStream(TStream* source, TStream* dest, int64_t count, int mode);
// Reads one stream-format record from source's position and appends the
// decoded bytes to dest. Mode 1 = zlib, anything else the block coder.
// Lengths that are negative, larger than a chunk can be or than what the
// source holds, and damaged chunks raise EReadError.
void DecompressStream(TStream* source, TStream* dest, int mode);
