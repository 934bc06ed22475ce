// Picture files crafted to break readers: dimensions of 0, frames far larger
// than their data, and bitmap headers whose sizes lie. Shared by the tests of
// every picture loader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace crafted {

inline void PutWord(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 255));
    s.push_back(static_cast<char>((v >> 8) & 255));
}
inline void PutLong(std::string& s, uint32_t v) {
    PutWord(s, v & 0xFFFF);
    PutWord(s, v >> 16);
}

// The start of Gif and FilledGif, up to the frame's code size of 2.
inline std::string GifUpToCodes(int screenWidth, int screenHeight, int width, int height) {
    std::string s = "GIF89a";
    PutWord(s, screenWidth);
    PutWord(s, screenHeight);
    s += std::string("\x81\0\0", 3);
    s += std::string("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF", 12);
    s += ",";
    PutLong(s, 0);
    PutWord(s, width);
    PutWord(s, height);
    s.push_back(0);
    s.push_back(2);
    return s;
}

// A GIF89a with a logical screen of screenWidth x screenHeight and a
// 4-colour global table, one frame of width x height whose code size is 2,
// followed by dataBytes bytes of zeros in full sub-blocks, then the trailer.
inline std::string Gif(int screenWidth, int screenHeight, int width, int height, size_t dataBytes) {
    std::string s = GifUpToCodes(screenWidth, screenHeight, width, height);
    for (size_t left = dataBytes; left > 0;) {
        const size_t n = left > 255 ? 255 : left;
        s.push_back(static_cast<char>(n));
        s.append(n, '\0');
        left -= n;
    }
    s.push_back(0);
    s += ";";
    return s;
}

// A GIF89a like Gif whose one frame is filled, every pixel colour 0, with
// codes of ever longer runs of the last one (each new code the one the
// decoder is about to add), the table cleared whenever it is full: some
// eight megapixels in 6 KB, 64 megapixels in 50 KB.
inline std::string FilledGif(int screenWidth, int screenHeight, int width, int height) {
    std::string s = GifUpToCodes(screenWidth, screenHeight, width, height);
    std::string codes;
    uint32_t bits = 0, held = 0;
    const auto put = [&](uint32_t code, int size) {
        bits |= code << held;
        for (held += size; held >= 8; held -= 8, bits >>= 8) codes.push_back(static_cast<char>(bits & 0xFF));
    };
    const uint64_t pixels = uint64_t(width) * height;
    int size = 3;
    put(4, size);
    for (uint64_t done = 0;;) {
        put(0, size);
        ++done;
        for (uint32_t code = 6, run = 2; code < 4096 && done < pixels; ++code, ++run) {
            put(code, size);
            done += run;
            if (code + 1 == (1u << size) && size < 12) ++size;
        }
        if (done >= pixels) {
            put(5, size);
            break;
        }
        put(4, size);
        size = 3;
    }
    if (held > 0) codes.push_back(static_cast<char>(bits & 0xFF));
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        s.push_back(static_cast<char>(n));
        s.append(codes, at, n);
    }
    s.push_back(0);
    s += ";";
    return s;
}

// A GIF89a of a 1 x 1 screen with `frames` frames of one pixel, each after
// a graphic control extension and `comments` empty comment extensions: 15
// bytes a frame and 3 a comment in the file, which a reader makes objects of.
inline std::string ManyPartsGif(int frames, int comments = 0) {
    std::string s = "GIF89a";
    PutWord(s, 1);
    PutWord(s, 1);
    s += std::string("\x80\0\0", 3);
    s += std::string("\0\0\0\xFF\xFF\xFF", 6);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < comments; ++c) s += std::string("!\xFE\0", 3);
        s += std::string("!\xF9\x04\0\x0A\0\0\0", 8);
        s += ",";
        PutLong(s, 0);
        PutWord(s, 1);
        PutWord(s, 1);
        s.push_back(0);
        // Code size 2: clear, pixel 0, end of information.
        s += std::string("\x02\x02\x44\x01\0", 5);
    }
    s += ";";
    return s;
}

// Width 0 on the screen and on a frame 5 rows high.
inline std::string ZeroWidthGif() { return Gif(0, 2, 0, 5, 1); }

// A bitmap file of 38 bytes whose header claims a file of about 4 GB.
inline std::string HugeFileSizeBmp() {
    std::string s = "BM";
    PutLong(s, 0xFFFFFFF0u);
    PutLong(s, 0);
    PutLong(s, 54);
    PutLong(s, 40);
    PutLong(s, 1);
    PutLong(s, 1);
    PutWord(s, 1);
    PutWord(s, 24);
    PutLong(s, 0);
    return s;
}

// A complete small bitmap file whose information header declares
// width x height pixels of the given depth and compression.
inline std::string BmpDeclaring(int32_t width, int32_t height, int bits, uint32_t compression) {
    std::string s = "BM";
    const uint32_t size = 14 + 40 + 64;
    PutLong(s, size);
    PutLong(s, 0);
    PutLong(s, 54);
    PutLong(s, 40);
    PutLong(s, static_cast<uint32_t>(width));
    PutLong(s, static_cast<uint32_t>(height));
    PutWord(s, 1);
    PutWord(s, bits);
    PutLong(s, compression);
    s.append(20, '\0');
    s.append(64, '\0');
    return s;
}

// A bitmap file of run-length coded 8-bit rows declaring width x height
// pixels (negative height: top-down), with a palette of two colours and
// one code, the end of the picture: 72 bytes whatever the size.
inline std::string RunLengthBmp(int32_t width, int32_t height) {
    std::string s = "BM";
    PutLong(s, 14 + 40 + 8 + 2);
    PutLong(s, 0);
    PutLong(s, 14 + 40 + 8);
    PutLong(s, 40);
    PutLong(s, static_cast<uint32_t>(width));
    PutLong(s, static_cast<uint32_t>(height));
    PutWord(s, 1);
    PutWord(s, 8);
    PutLong(s, 1);
    PutLong(s, 2);
    PutLong(s, 0);
    PutLong(s, 0);
    PutLong(s, 2);
    PutLong(s, 0);
    s += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    s += std::string("\0\1", 2);
    return s;
}

// Appends a JPEG marker segment: FF, code, the body's length and the body.
inline void JpegMarker(std::string& s, int code, const std::string& body) {
    s.push_back('\xFF');
    s.push_back(static_cast<char>(code));
    const size_t length = body.size() + 2;
    s.push_back(static_cast<char>(length >> 8));
    s.push_back(static_cast<char>(length & 255));
    s += body;
}

// The start of a JPEG: its start marker, a quantisation table of ones, and a
// frame header of kind frameCode claiming width x height, with the given
// component count and specifications (by default one grey component).
inline std::string JpegStart(int width, int height, int frameCode,
                             const std::string& components = std::string("\x01\x01\x11\x00", 4)) {
    std::string s = "\xFF\xD8";
    JpegMarker(s, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    std::string frame("\x08", 1);
    frame.push_back(static_cast<char>(height >> 8));
    frame.push_back(static_cast<char>(height & 255));
    frame.push_back(static_cast<char>(width >> 8));
    frame.push_back(static_cast<char>(width & 255));
    frame += components;
    JpegMarker(s, frameCode, frame);
    return s;
}

// A grey baseline JPEG whose frame header claims width x height, with
// Huffman tables of one one-bit code each (a flat block costs two bits),
// followed by dataBytes zero bytes of scan data and the end marker. A 16 x 16
// picture needs one byte; 60000 x 60000 with 66 bytes is 206 bytes long.
// Arithmetic: the same picture arithmetic-coded (a sequential arithmetic
// frame with the default conditioning, no Huffman tables); 16384 x 16384
// with 109 bytes is 205 bytes long.
inline std::string Jpeg(int width, int height, size_t dataBytes, bool arithmetic = false) {
    std::string s = JpegStart(width, height, arithmetic ? 0xC9 : 0xC0);
    if (!arithmetic) {
        const std::string oneCode = std::string("\x01", 1) + std::string(15, '\0') + std::string(1, '\0');
        JpegMarker(s, 0xC4, std::string(1, '\x00') + oneCode);
        JpegMarker(s, 0xC4, std::string(1, '\x10') + oneCode);
    }
    JpegMarker(s, 0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    s.append(dataBytes, '\0');
    s += "\xFF\xD9";
    return s;
}

// AC table 0: one code "0" of length 1 for the symbol E0 (an end-of-band
// run of 2^14 blocks plus 14 bits more).
inline void JpegEobRunTable(std::string& s) {
    JpegMarker(s, 0xC4, std::string(1, '\x10') + std::string(1, '\x01') + std::string(15, '\0') + "\xE0");
}

// The data of a progressive AC scan over blocks blocks, every one empty, in
// end-of-band runs of 32767 blocks coded in 15 bits each by
// JpegEobRunTable; a byte FF is stuffed with a 0.
inline void JpegEobRuns(std::string& s, uint64_t blocks) {
    std::string bits;
    for (uint64_t run = 0; run < (blocks + 32766) / 32767; ++run) bits += "0" + std::string(14, '1');
    bits.append((8 - bits.size() % 8) % 8, '1');
    for (size_t i = 0; i < bits.size(); i += 8) {
        const auto byte = static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
        s.push_back(byte);
        if (byte == '\xFF') s.push_back('\0');
    }
}

inline uint64_t JpegBlocks(int width, int height) {
    return uint64_t((width + 7) / 8) * uint64_t((height + 7) / 8);
}

// A grey progressive JPEG of width x height that begins with an AC scan
// (bands 1 to 63, out of order: a DC scan should come first) describing
// every block as empty in runs of 32767 blocks, each coded in 15 bits by a
// one-code Huffman table; 16384 x 16384 is 473 bytes long.
inline std::string ProgressiveAcFirstJpeg(int width, int height) {
    std::string s = JpegStart(width, height, 0xC2);
    JpegEobRunTable(s);
    JpegMarker(s, 0xDA, std::string("\x01\x01\x00\x01\x3F\x00", 6));
    JpegEobRuns(s, JpegBlocks(width, height));
    s += "\xFF\xD9";
    return s;
}

// A grey progressive JPEG of width x height as it should begin, with a DC
// scan of one bit a block (a one-code table), followed by acScans scans of
// the same AC band 1 to 63 that each leave every block empty in runs of
// 32767: each scan costs a few bytes and a pass over every block. 2048 x
// 2048 with 1000 scans is 27332 bytes long.
inline std::string ProgressiveManyScansJpeg(int width, int height, int acScans) {
    std::string s = JpegStart(width, height, 0xC2);
    // DC table 0: one code "0" of length 1 for the difference class 0.
    JpegMarker(s, 0xC4, std::string(1, '\x00') + std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0'));
    JpegEobRunTable(s);
    const uint64_t blocks = JpegBlocks(width, height);
    JpegMarker(s, 0xDA, std::string("\x01\x01\x00\x00\x00\x00", 6));
    s.append((blocks + 7) / 8, '\0');
    for (int i = 0; i < acScans; ++i) {
        JpegMarker(s, 0xDA, std::string("\x01\x01\x00\x01\x3F\x00", 6));
        JpegEobRuns(s, blocks);
    }
    s += "\xFF\xD9";
    return s;
}

// A baseline JPEG of three components whose first is sampled 1 x 1 and the
// other two 4 x 4 (each of these has sixteen times its blocks), coded in
// scans of one component each: only the first component's scan is there,
// flat blocks of two bits (as in Jpeg) in dataBytes zero bytes. 16384 x
// 16384 needs 65536 bytes.
inline std::string SubsampledFirstScanJpeg(int width, int height, size_t dataBytes) {
    std::string s = JpegStart(width, height, 0xC0, std::string("\x03\x01\x11\x00\x02\x44\x00\x03\x44\x00", 10));
    const std::string oneCode = std::string("\x01", 1) + std::string(15, '\0') + std::string(1, '\0');
    JpegMarker(s, 0xC4, std::string(1, '\x00') + oneCode);
    JpegMarker(s, 0xC4, std::string(1, '\x10') + oneCode);
    JpegMarker(s, 0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    s.append(dataBytes, '\0');
    s += "\xFF\xD9";
    return s;
}

inline void PutBigLong(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 255));
}

// The CRC-32 of a PNG chunk's type and body.
inline uint32_t PngCrc(const std::string& s) {
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : s) {
        c ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

inline void PngChunk(std::string& s, const std::string& type, const std::string& body) {
    PutBigLong(s, static_cast<uint32_t>(body.size()));
    s += type + body;
    PutBigLong(s, PngCrc(type + body));
}

// An 8-bit grey PNG whose header claims width x height, holding only the
// start of its first row (a filter byte and 16 zeros in a stored zlib
// block): 85 bytes whatever the size.
inline std::string Png(uint32_t width, uint32_t height) {
    std::string s = "\x89PNG\r\n\x1A\n";
    std::string header;
    PutBigLong(header, width);
    PutBigLong(header, height);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    PngChunk(s, "IHDR", header);
    const std::string row(17, '\0');
    std::string zlib("\x78\x01\x01", 3);
    PutWord(zlib, static_cast<uint32_t>(row.size()));
    PutWord(zlib, static_cast<uint32_t>(~row.size() & 0xFFFF));
    zlib += row;
    PutBigLong(zlib, (uint32_t(row.size()) << 16) | 1);   // Adler-32 of zeros
    PngChunk(s, "IDAT", zlib);
    PngChunk(s, "IEND", "");
    return s;
}

// An icon file whose one image is the PNG png (its directory, as for any
// PNG image, says 256 x 256).
inline std::string IconHolding(const std::string& png) {
    std::string s("\0\0\1\0\1\0", 6);
    s += std::string("\0\0\0\0\1\0\x20\0", 8);
    PutLong(s, static_cast<uint32_t>(png.size()));
    PutLong(s, 22);
    return s + png;
}

}  // namespace crafted
