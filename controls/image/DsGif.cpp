/*
 * Reads, decodes, draws, encodes and writes GIF pictures. ReadGIF gathers the extensions before an
 * image and gives them to a new TDsGIFFrame, whose ReadImage keeps the compressed blocks as they
 * are. FrameBitmap expands them with DecodeLzw when pixels are first wanted; Encode goes the other
 * way for a frame without compressed data, and WriteGIF joins the parts. Assign lets images share
 * FData and frames share FItem, so a reset replaces these objects instead of clearing them. Delay,
 * transparency and disposal live in frame fields and return to extension bytes in
 * PrepareExtensions.
 */
#include "controls/image/DsGif.h"

#include <algorithm>
#include <cstring>

#include <QPainter>

#include "controls/image/DsUtilsConst.h"

// While true, ReadImage keeps a frame whose blocks are cut short and DecodeLzw stops at an endless
// code chain, both marking the frame corrupted; while false, both throw.
bool AcceptCorruptGif = true;

// ---------------------------------------------------------------------------
// LZW coding

namespace {

// Cannot clash with a real code: codes are at most 12 bits wide and so end at 4095.
constexpr uint16_t kEndOfData = 0xFFFF;
constexpr int kMaxCodes = 4096;
// More than four times the possible number of codes, so the probing in EncodeLzw is sure to meet a
// free slot.
constexpr int kHashSlots = 17777;

// Variable-width codes, least significant bit first, from data sub-blocks.
class TCodeReader {
public:
    explicit TCodeReader(TStream* source) : FSource(source), FSize(source->GetSize()) {}

    // DecodeLzw sets both whenever the code width changes; CodeMask must be (1 << CodeSize) - 1.
    int CodeSize = 0;
    uint32_t CodeMask = 0;

    // Returns the next code, or kEndOfData when too few bits are left for one. FBitPos and FHeld
    // count bits from the start of FBuffer. If the held bits do not suffice, the bytes still in
    // use move to the front and the next sub-block is read behind them. This repeats, because a
    // block may be as short as one byte.
    uint16_t Read() {
        while (FHeld < FBitPos + CodeSize && FSource->GetPosition() < FSize) {
            const uint32_t first = FBitPos / 8;
            // Fewer than 7 + 12 = 19 bits are held from the current byte on, so keep is at most 2
            // and a block of 255 bytes still fits into the 260 of the buffer.
            const uint32_t keep = FHeld / 8 - first;
            std::memmove(FBuffer, FBuffer + first, keep);
            std::memset(FBuffer + keep, 0, sizeof(FBuffer) - keep);
            FBitPos &= 7;
            FHeld = keep * 8;
            uint8_t length = 0;
            FSource->Read(&length, 1);
            const int64_t got = FSource->Read(FBuffer + keep, length);
            // Counts the bytes that arrived, which can be fewer than length at a cut-off end. A
            // terminator of length 0 adds nothing.
            FHeld += static_cast<uint32_t>(got) * 8;
        }
        if (FHeld < FBitPos + CodeSize) return kEndOfData;
        const uint8_t* p = FBuffer + FBitPos / 8;
        uint32_t value = p[0] | (p[1] << 8);
        // Eight bits that start at bit 7 of a byte still end in the second byte; wider codes can
        // reach a third. Twelve bits from bit 6 cover bits 6 to 17.
        if (CodeSize > 8) value |= p[2] << 16;
        FBitPos += CodeSize;
        // FBitPos has already moved on, so the shift is worked out from the old position.
        return static_cast<uint16_t>((value >> ((FBitPos - CodeSize) & 7)) & CodeMask);
    }

private:
    TStream* FSource;
    int64_t FSize;
    uint32_t FBitPos = 0;
    uint32_t FHeld = 0;
    uint8_t FBuffer[260] = {};
};

// Palette indices into bottom-up rows, in plain or interlaced row order.
class TPixelWriter {
public:
    // The writer borrows pixels, which must have room for the row size times the height.
    TPixelWriter(const TDsBitmapInfoHeader& raster, bool interlaced, uint8_t* pixels)
        : FWidth(raster.Width), FHeight(std::abs(raster.Height)), FBits(raster.BitCount),
          FInterlaced(interlaced), FRowSize(DibRowBytes(raster.Width, raster.BitCount)), FPixels(pixels) {
        SetRow();
    }

    bool Done() const { return FY >= FHeight || FWidth <= 0; }

    void Write(uint8_t value) {
        if (Done()) return;
        switch (FBits) {
            // The leftmost pixel is the highest bit: pixel 2 sets bit 5. The first pixel of a byte
            // assigns it, which clears the bits of the seven that follow.
            case 1:
                if ((FX & 7) == 0) FRow[FX / 8] = static_cast<uint8_t>(value << 7);
                else FRow[FX / 8] |= static_cast<uint8_t>(value << (7 - (FX & 7)));
                break;
            case 4:
                // The left pixel takes the high half of the byte: 3 followed by 10 gives 0x3A.
                if ((FX & 1) == 0) FRow[FX / 2] = static_cast<uint8_t>(value << 4);
                else FRow[FX / 2] |= value;
                break;
            default: FRow[FX] = value; break;
        }
        if (++FX >= FWidth) {
            FX = 0;
            FY = FInterlaced ? NextInterlacedRow(FY, FHeight, FPass) : FY + 1;
            SetRow();
        }
    }

private:
    void SetRow() {
        // The top row of the picture is the last in memory: with height 10, row 0 lies at index 9.
        // Past the last row FRow keeps its old value, and Done stops Write before it is used.
        if (FY < FHeight) FRow = FPixels + static_cast<size_t>(FHeight - 1 - FY) * FRowSize;
    }
    int FWidth, FHeight, FBits;
    bool FInterlaced;
    int FRowSize;
    uint8_t* FPixels;
    uint8_t* FRow = nullptr;
    int FX = 0, FY = 0, FPass = 0;
};

// Codes into 255-byte sub-blocks.
class TCodeWriter {
public:
    explicit TCodeWriter(TStream* dest) : FDest(dest) {}

    int CodeSize = 0;

    // Adds a code at FBitPos, lowest bit first. A shifted code has at most 12 + 7 = 19 bits and so
    // fits three bytes. The first may hold bits of the code before and is ORed; the other two are
    // not in use yet and are assigned.
    void Write(uint32_t code) {
        const uint32_t shifted = code << (FBitPos & 7);
        uint8_t* p = FBuffer + FBitPos / 8;
        p[0] |= static_cast<uint8_t>(shifted);
        p[1] = static_cast<uint8_t>(shifted >> 8);
        p[2] = static_cast<uint8_t>(shifted >> 16);
        FBitPos += CodeSize;
        // 255 full bytes are 2040 bits. The last code may reach into bytes 255 and 256, which move
        // to the front of the next block: at bit 2045, five bits are carried over.
        if (FBitPos >= 2040) {
            const uint8_t length = 255;
            FDest->WriteBuffer(&length, 1);
            FDest->WriteBuffer(FBuffer, 255);
            FBuffer[0] = FBuffer[255];
            FBuffer[1] = FBuffer[256];
            std::memset(FBuffer + 2, 0, 255);
            FBitPos -= 2040;
        }
    }

    // Writes the remaining bits, rounded up to whole bytes, and the zero length that ends the
    // blocks. FBitPos is below 2040 here, so the length fits into its byte.
    void Flush() {
        const uint8_t length = static_cast<uint8_t>((FBitPos + 7) / 8);
        if (length > 0) {
            FDest->WriteBuffer(&length, 1);
            FDest->WriteBuffer(FBuffer, length);
        }
        const uint8_t terminator = 0;
        FDest->WriteBuffer(&terminator, 1);
    }

private:
    TStream* FDest;
    uint32_t FBitPos = 0;
    uint8_t FBuffer[260] = {};
};

void Report(const TDsGifProgress& progress, TProgressStage stage, uint8_t percent, const std::string& message = {}) {
    if (progress) progress(stage, percent, message);
}

// Ends a coding run with the ending report: 100 percent, or 0 and the
// message of the error on its way.
template <typename Body>
void WithEndingReport(const TDsGifProgress& progress, Body body) {
    try {
        body();
    } catch (const std::exception& e) {
        Report(progress, psEnding, 0, e.what());
        throw;
    }
    // Stands outside the try block, so that a handler throwing from this report does not cause a
    // second ending report.
    Report(progress, psEnding, 100);
}

}  // namespace

// Walks the four GIF passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd
// from 1. The caller starts with row 0 and pass 0 and keeps pass between calls. For height 10 the
// order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; then the height itself is returned as the end.
int NextInterlacedRow(int row, int height, int& pass) {
    const int step = pass <= 1 ? 8 : pass == 2 ? 4 : 2;
    row += step;
    if (row < height) return row;
    if (pass == 0) {
        pass = 1;
        // A pass without rows in a low picture is skipped: with height 2, row 1 comes right after
        // row 0. With height 1 the last pass returns 1, which is the height and so the end.
        if (height > 4) return 4;
    }
    if (pass == 1) {
        pass = 2;
        if (height > 2) return 2;
    }
    if (pass == 2) {
        pass = 3;
        return 1;
    }
    return height;
}

// Expands the LZW data, from the code size byte on, into packed bottom-up rows at pixels, which
// the caller has sized. A table entry is an older code in prefix plus one more pixel in suffix. A
// string is therefore unwound from its end onto the stack and popped in picture order.
void DecodeLzw(TStream* source, const TDsBitmapInfoHeader& raster, bool interlaced, const TDsGifProgress& progress,
               bool& corrupted, uint8_t* pixels, int pixelValueBits, bool tolerant) {
    corrupted = false;
    WithEndingReport(progress, [&] {
        uint8_t minimum = 0;
        source->ReadBuffer(&minimum, 1);
        if (minimum < 2 || minimum > 9) {
            if (!tolerant) throw EInvalidGraphicOperation(SGIFCodeSize);
            corrupted = true;
            minimum = std::clamp<uint8_t>(minimum, 2, 9);
        }
        std::vector<uint16_t> prefix(kMaxCodes, 0), suffix(kMaxCodes, 0), stack(kMaxCodes + 4, 0);
        TCodeReader reader(source);
        // A minimum of 2 gives 3-bit codes, the clear code 4, the end code 5 and 6 as the first
        // free code.
        const int startSize = minimum + 1;
        const uint16_t clearCode = static_cast<uint16_t>(1 << minimum);
        const uint16_t endCode = clearCode + 1;
        const int firstFree = clearCode + 2;
        int freeCode = firstFree;
        int limit = 1 << startSize;
        reader.CodeSize = startSize;
        reader.CodeMask = static_cast<uint32_t>(limit - 1);
        // Codes up to pixelMask stand for one pixel and end a chain. The mask also keeps what is
        // written within the caller's depth: 4 bits allow 0 to 15.
        const uint16_t pixelMask = static_cast<uint16_t>((1 << pixelValueBits) - 1);
        TPixelWriter writer(raster, interlaced, pixels);
        Report(progress, psStarting, 0);
        const int64_t sourceSize = source->GetSize();

        uint16_t code = reader.Read();
        uint16_t oldCode = 0;
        uint16_t firstChar = 0;
        bool tableFull = false;
        while (code != endCode && code != kEndOfData && !writer.Done()) {
            // Resetting freeCode is enough to drop the table, since codes from freeCode on count
            // as unknown. The code after the clear code is a single pixel and adds no entry,
            // having no predecessor.
            if (code == clearCode) {
                reader.CodeSize = startSize;
                limit = 1 << startSize;
                reader.CodeMask = static_cast<uint32_t>(limit - 1);
                freeCode = firstFree;
                code = reader.Read();
                oldCode = code;
                if (code == kEndOfData) break;
                firstChar = code & pixelMask;
                writer.Write(static_cast<uint8_t>(firstChar));
                tableFull = false;
            } else {
                const uint16_t incoming = code;
                int sp = 0;
                // The code may name the entry that this very step is about to define. Its string
                // is the previous one plus that string's first pixel, which is pushed first to
                // come out last. Three equal pixels can arrive as the pixel and then code 6, with
                // 6 not yet in the table.
                if (code >= freeCode) {
                    code = oldCode;
                    stack[sp++] = firstChar;
                }
                while (code > pixelMask) {
                    // Keeps a chain within the stack, whose 4 spare places cover the pushes before
                    // and after this loop.
                    if (sp > kMaxCodes) {
                        if (!tolerant) throw EInvalidGraphicOperation(SGIFIncorrectData);
                        corrupted = true;
                        break;
                    }
                    stack[sp++] = suffix[code];
                    code = prefix[code];
                }
                if (corrupted) break;
                firstChar = code & pixelMask;
                stack[sp++] = firstChar;
                while (sp > 0) writer.Write(static_cast<uint8_t>(stack[--sp]));
                if (!tableFull) {
                    prefix[freeCode] = oldCode;
                    suffix[freeCode] = firstChar;
                    // The entry just made is the previous string plus the first pixel of this one.
                    // When the width is used up, codes grow by a bit: from 3 bits, entries 6 and 7
                    // bring freeCode to 8, and the next code is read with 4 bits.
                    if (++freeCode >= limit) {
                        if (reader.CodeSize < 12) {
                            ++reader.CodeSize;
                            limit <<= 1;
                            reader.CodeMask = static_cast<uint32_t>(limit - 1);
                        } else {
                            // All 4096 entries are taken: the table stays as it is, and decoding
                            // goes on with it until a clear code.
                            tableFull = true;
                        }
                    }
                }
                // Unwinding has reduced code to the start of its chain, so the code as it was read
                // is kept here.
                oldCode = incoming;
            }
            code = reader.Read();
            if (progress && sourceSize > 0)
                Report(progress, psRunning,
                       static_cast<uint8_t>(source->GetPosition() * 100 / sourceSize));
        }
        // Data that run out without an end code are a read error in tolerant mode too, unless the
        // run was already marked corrupted.
        if (code == kEndOfData && !corrupted) throw EInvalidGraphicOperation(SGIFReadError);
    });
}

// Writes what DecodeLzw reads: the code size byte, the codes in sub-blocks and the terminator.
// pixels holds bottom-up rows of 1, 4 or 8 bits. prefix is the code of the string matched so far;
// it is looked up together with the next pixel through a hash table of indices into pool.
void EncodeLzw(TStream* dest, const TDsBitmapInfoHeader& raster, bool interlaced, const TDsGifProgress& progress,
               const uint8_t* pixels) {
    WithEndingReport(progress, [&] {
        struct Node {
            uint16_t Prefix;
            uint16_t Code;
            uint8_t Suffix;
        };
        const int bits = raster.BitCount;
        int startSize = bits + 1;
        // GIF has no code size below 2, so one-bit pictures start with 3-bit codes.
        if (startSize == 2) startSize = 3;
        const uint8_t minimum = static_cast<uint8_t>(startSize - 1);
        const uint16_t clearCode = static_cast<uint16_t>(1 << minimum);
        const uint16_t endCode = clearCode + 1;
        int lastCode = endCode;
        int limit = 1 << startSize;
        dest->WriteBuffer(&minimum, 1);
        TCodeWriter writer(dest);
        writer.CodeSize = startSize;
        std::vector<Node> pool(kMaxCodes);
        std::vector<int16_t> table(kHashSlots, -1);
        writer.Write(clearCode);
        Report(progress, psStarting, 0);

        const int width = raster.Width;
        const int height = std::abs(raster.Height);
        const int rowSize = DibRowBytes(width, bits);
        uint32_t prefix = 0;
        uint32_t hash = 0;
        int length = 0;
        int pass = 0;
        for (int y = 0; y < height;) {
            const uint8_t* row = pixels + static_cast<size_t>(height - 1 - y) * rowSize;
            for (int x = 0; x < width; ++x) {
                uint8_t pixel;
                if (bits == 8) pixel = row[x];
                else if (bits == 4) pixel = (x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4;
                else pixel = (row[x / 8] >> (7 - (x & 7))) & 1;
                // The first pixel of a string is its own code and needs no search.
                if (++length == 1) {
                    prefix = pixel;
                    hash = (pixel + 3u) * 301u;
                    continue;
                }
                // The hash is carried along the string from its pixels and length, so an equal
                // string arrives at the same slot. On a collision the search moves on slot by slot
                // and wraps at the end.
                hash = ((pixel + length + 4u) * hash) % kHashSlots;
                int slot = static_cast<int>(hash);
                bool found = false;
                while (table[slot] >= 0) {
                    const Node& node = pool[table[slot]];
                    if (node.Prefix == prefix && node.Suffix == pixel) {
                        prefix = node.Code;
                        found = true;
                        break;
                    }
                    if (++slot == kHashSlots) slot = 0;
                }
                if (found) continue;
                // The longer string is new. The known part is written, the new string gets the
                // next code at the free slot where the search ended, and the pixel that did not
                // fit starts the next string.
                writer.Write(prefix);
                ++lastCode;
                const int nodeIndex = lastCode - endCode - 1;
                pool[nodeIndex] = {static_cast<uint16_t>(prefix), static_cast<uint16_t>(lastCode), pixel};
                table[slot] = static_cast<int16_t>(nodeIndex);
                prefix = pixel;
                hash = (pixel + 3u) * 301u;
                length = 1;
                // The decoder defines an entry one code later than this side, so the width grows
                // when lastCode reaches limit. From 3 bits, the first three codes after the clear
                // code define 6, 7 and 8 here and 6 and 7 there; then both sides turn to 4 bits.
                if (lastCode >= limit) {
                    limit <<= 1;
                    ++writer.CodeSize;
                } else if (lastCode >= kMaxCodes - 2) {
                    // The pending pixel is written before the clear code, or it would be missing
                    // from the picture. A length of 0 lets the next pixel start a new string, and
                    // codes are again counted from endCode.
                    writer.Write(prefix);
                    writer.Write(clearCode);
                    length = 0;
                    lastCode = endCode;
                    writer.CodeSize = startSize;
                    limit = 1 << startSize;
                    std::fill(table.begin(), table.end(), -1);
                }
            }
            y = interlaced ? NextInterlacedRow(y, height, pass) : y + 1;
            // In interlaced order y jumps back at a new pass, so the percentage can fall.
            if (progress) Report(progress, psRunning, static_cast<uint8_t>(std::min(y, height) * 100 / height));
        }
        // The string still open at the end; there is none if the table was cleared right after the
        // last pixel.
        if (length > 0) writer.Write(prefix);
        writer.Write(endCode);
        writer.Flush();
    });
}

// ---------------------------------------------------------------------------
// Reading GIF bytes: every read past the end is the format's read error.

class TGifReader {
public:
    // FBudget is worked out from FBytes after the move, which holds because FBytes is declared
    // before it. A file of 1 MiB may spend 16 + 4 = 20 MiB.
    explicit TGifReader(std::vector<uint8_t> bytes)
        : FBytes(std::move(bytes)), FBudget(kGifPartsBaseBudget + kGifPartsBudgetPerByte * FBytes.size()) {}
    bool Left() const { return FPos < FBytes.size(); }
    size_t Remaining() const { return FBytes.size() - FPos; }
    uint8_t Byte() {
        if (!Left()) throw EInvalidGraphicOperation(SGIFReadError);
        return FBytes[FPos++];
    }
    uint16_t Word() {
        // Read in a statement of its own, because C++ does not fix which operand of | is evaluated
        // first.
        const uint8_t lo = Byte();
        return static_cast<uint16_t>(lo | (Byte() << 8));
    }
    // Returns a pointer into the reader's own bytes, valid as long as the reader. The count is
    // compared with what is left instead of being added to FPos, so a large one cannot wrap round.
    const uint8_t* Take(size_t count) {
        if (Remaining() < count) throw EInvalidGraphicOperation(SGIFReadError);
        const uint8_t* p = FBytes.data() + FPos;
        FPos += count;
        return p;
    }
    // Sub-blocks as lines, up to a zero length or the end of the data.
    void Lines(TStrings& lines) {
        while (Left()) {
            const uint8_t length = Byte();
            if (length == 0) break;
            // A last line cut off by the end of the data keeps the bytes there are.
            const size_t n = std::min<size_t>(length, Remaining());
            // Charged before the string is made; from 16 bytes on, its text counts as a separate
            // buffer.
            Spend(sizeof(std::string) + 2 * sizeof(void*) + (n >= 16 ? n + 1 : 0));
            lines.Add(std::string(reinterpret_cast<const char*>(Take(n)), n));
        }
    }
    // Counts the memory a frame, an extension or a line made from the file
    // takes beyond the bytes it holds. A frame of one pixel or an empty
    // extension is a dozen bytes in the file and a kilobyte or so in memory:
    // past a bound that grows with the file, the picture is refused, so that
    // a file of little but such parts cannot take gigabytes.
    void Spend(size_t bytes) {
        FSpent += bytes;
        if (FSpent > FBudget) throw EInvalidGraphicOperation(SGIFTooManyParts);
    }

private:
    // Far above what animations as encoders write them take (a frame of
    // pixels holds more data than its few hundred bytes of bookkeeping).
    static constexpr size_t kGifPartsBaseBudget = size_t(16) << 20;
    static constexpr size_t kGifPartsBudgetPerByte = 4;

    std::vector<uint8_t> FBytes;
    size_t FPos = 0;
    size_t FSpent = 0;
    size_t FBudget;
};

namespace {

// Reads 2^bits colours of three bytes each: 3 bits mean 8 colours and 24 bytes.
void ReadColorTable(TGifReader& reader, TDsGIFColorTable& table, int bits) {
    table = {};
    table.Count = 1u << bits;
    std::memcpy(table.Colors, reader.Take(table.Count * 3), table.Count * 3);
}

// The fewest bits, at least 1, that can number count entries: 2 gives 1, 5 gives 3, 256 gives 8.
int BitsForCount(uint32_t count) {
    int bits = 1;
    while ((1u << bits) < count) ++bits;
    return bits;
}

// Bits per pixel of a table of 2 to 256 entries in powers of 2.
int BitsOfPowerCount(uint32_t count) {
    for (int bits = 1; bits <= 8; ++bits)
        if (count == (1u << bits)) return bits;
    throw EInvalidGraphicOperation(SGIFIncorrectColors);
}

void PutByte(TStream* s, uint8_t b) { s->WriteBuffer(&b, 1); }
// Low byte first on any machine, as GIF stores its words: 300 becomes 0x2C, 0x01.
void PutWord(TStream* s, uint16_t w) {
    const uint8_t b[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
    s->WriteBuffer(b, 2);
}

// Lines as sub-blocks: empty lines skipped, long ones cut to 255 bytes.
void PutLines(TStream* s, const TStrings& lines) {
    for (int i = 0; i < lines.GetCount(); ++i) {
        const std::string line = lines.Get(i);
        // A length of zero would be read as the end of the blocks.
        if (line.empty()) continue;
        const uint8_t length = static_cast<uint8_t>(std::min<size_t>(line.size(), 255));
        PutByte(s, length);
        s->WriteBuffer(line.data(), length);
    }
    PutByte(s, 0);
}

// Writes 2^bits entries even if Count is smaller, because the size field in the file can express
// nothing but powers of two.
void PutColorTable(TStream* s, const TDsGIFColorTable& table, int bits) {
    s->WriteBuffer(table.Colors, (1u << bits) * 3);
}

// Reads one extension whose '!' is already consumed: the label, the fixed head of that type and
// the sub-blocks. An unknown label throws.
std::unique_ptr<TExtension> ReadExtension(TGifReader& reader) {
    const uint8_t label = reader.Byte();
    reader.Spend(sizeof(TExtension) + 2 * sizeof(void*));
    std::unique_ptr<TExtension> ext;
    switch (label) {
        case 0xF9: ext = std::make_unique<TExtension>(etGraphicControl); break;
        case 0xFE: ext = std::make_unique<TExtension>(etComment); break;
        case 0x01: ext = std::make_unique<TExtension>(etPlainText); break;
        case 0xFF: ext = std::make_unique<TExtension>(etApplication); break;
        default: throw EInvalidGraphicOperation(Format(SGIFIncorrectExtension, static_cast<int>(label)));
    }
    std::memcpy(ext->Fixed, reader.Take(ext->FixedSize()), ext->FixedSize());
    // The six fixed bytes of a graphic control include its terminator, so no sub-blocks follow.
    if (ext->Type != etGraphicControl) reader.Lines(ext->Data);
    return ext;
}

bool IsLoopExtension(const TExtension& ext) {
    if (ext.Type != etApplication || ext.Data.GetCount() == 0) return false;
    // Fixed[0] is the length of the head, so the 11 identifying characters start at 1. ReadGIF
    // counts on the three bytes checked below: the 1 and the two of the repeat count.
    const std::string id(reinterpret_cast<const char*>(ext.Fixed + 1), 11);
    const std::string first = ext.Data.Get(0);
    return (id == "NETSCAPE2.0" || id == "ANIMEXTS1.0") && first.size() >= 3 && first[0] == 1;
}

}  // namespace

// Of equal colours the lowest index wins; -1 means the colour is not in the table.
int TDsGIFColorTable::IndexOf(int32_t rgb) const {
    for (uint32_t i = 0; i < Count; ++i)
        if (RGBOf(i) == rgb) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------
// TExtension

int TExtension::FixedSize() const {
    // Lengths as stored in the file, with the leading length byte: 1 + 12 for plain text, 1 + 11
    // for an application. The 6 of a graphic control count its terminator as well, and a comment
    // has no head.
    switch (Type) {
        case etGraphicControl: return 6;
        case etPlainText: return 13;
        case etApplication: return 12;
        default: return 0;
    }
}

uint8_t TExtension::Label() const {
    // The reverse of the switch in ReadExtension; the two must agree.
    switch (Type) {
        case etGraphicControl: return 0xF9;
        case etPlainText: return 0x01;
        case etApplication: return 0xFF;
        default: return 0xFE;
    }
}

void TExtension::Assign(const TPersistent* source) {
    if (auto* ext = dynamic_cast<const TExtension*>(source)) {
        Type = ext->Type;
        std::memcpy(Fixed, ext->Fixed, sizeof(Fixed));
        Data.Assign(&ext->Data);
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------
// TDsGIFFrame

TDsGIFFrame::TDsGIFFrame(TDsGIFImage* owner) : FOwner(owner) { ResetFrame(); }

TDsGIFFrame::~TDsGIFFrame() { FreeBitmap(); }

void TDsGIFFrame::FreeBitmap() {
    delete FBitmap;
    FBitmap = nullptr;
}

void TDsGIFFrame::ResetFrame() {
    // A new item instead of a cleared one, since other frames may share the old. The bitmap and
    // the extensions are left alone.
    FItem = std::make_shared<TDsGIFItem>();
    Grayscale = Corrupted = Interlaced = LocalColors = false;
    TransparentColor = clNone;
    Left = Top = 0;
    Delay = 0;
    Disposal = 0;
}

// The size comes from the bitmap, so asking for it decodes a frame that has nothing but compressed
// data, and can throw the errors of decoding.
int TDsGIFFrame::FrameWidth() {
    if (!FBitmap && !HasData()) return 0;
    return FrameBitmap()->GetWidth();
}

int TDsGIFFrame::FrameHeight() {
    if (!FBitmap && !HasData()) return 0;
    return FrameBitmap()->GetHeight();
}

// Gives the lines of the first comment, which the frame owns, and adds an empty comment if there
// is none. PrepareExtensions removes those that stay empty.
TStrings* TDsGIFFrame::GetComment() {
    for (auto& ext : FExtensions)
        if (ext->Type == etComment) return &ext->Data;
    FExtensions.push_back(std::make_unique<TExtension>(etComment));
    return &FExtensions.back()->Data;
}

void TDsGIFFrame::SetComment(const TStrings* lines) { GetComment()->Assign(lines); }

namespace {

// The most pixels one frame may have: its device bitmap stays within 1 GiB.
constexpr int64_t kMaxFramePixels = int64_t(1) << 28;

// Refuses a picture of width x height beyond maxPixels (0: no bound).
void CheckPixelBound(int64_t width, int64_t height, uint64_t maxPixels) {
    if (maxPixels > 0 && uint64_t(width) * uint64_t(height) > maxPixels)
        throw EGraphicTooLarge(Format(SGIFTooLarge, static_cast<int>(width), static_cast<int>(height)));
}

// Refuses, before anything is allocated for it, a frame with no pixels or
// one beyond kMaxFramePixels, and, as data that ends before the last row, a
// frame its compressed data cannot fill: every code is at least (code size
// + 1) bits wide and gives at most kMaxCodes pixels. A frame that could be
// decoded is then held to the image's own bound, maxPixels.
void CheckFrameShape(const TDsGIFItem& item, uint64_t maxPixels) {
    // 64-bit arithmetic: the largest size the file can state, 65535 by 65535, would overflow an
    // int.
    const int64_t pixels = int64_t(item.Width) * item.Height;
    if (item.Width <= 0 || item.Height <= 0 || pixels > kMaxFramePixels)
        throw EInvalidGraphicOperation(SGIFIncorrectData);
    const std::vector<uint8_t>& data = item.Data.Bytes();
    // The first data byte is the code size, clamped as in DecodeLzw. With 11 bytes and code size
    // 8, ten bytes hold 80 / 9 = 8 codes and at most 32768 pixels: 100 by 100 passes, 200 by 200
    // is refused.
    const int codeBits = std::clamp<int>(data[0], 2, 9) + 1;
    const int64_t codes = int64_t(data.size() - 1) * 8 / codeBits;
    if (codes * kMaxCodes < pixels) throw EInvalidGraphicOperation(SGIFReadError);
    CheckPixelBound(item.Width, item.Height, maxPixels);
}

}  // namespace

// Returns the frame's bitmap, which the frame keeps, and decodes the data on first use. The codes
// are expanded into a bottom-up buffer, turned over into a QImage with the palette and handed to
// FBitmap. With neither bitmap nor data the result is an empty bitmap, not null.
TBitmap* TDsGIFFrame::FrameBitmap() {
    if (HasBitmap()) return FBitmap;
    if (!FBitmap) FBitmap = new TBitmap;
    if (!HasData()) return FBitmap;
    const TDsGIFItem& item = *FItem;
    // The rows are laid out in 1, 4 or 8 bits, so a picture of 3 bits takes 4-bit pixels and one
    // of 5 bits takes whole bytes.
    int bits;
    if (item.BitsPerPixel == 1) bits = 1;
    else if (item.BitsPerPixel >= 2 && item.BitsPerPixel <= 4) bits = 4;
    else if (item.BitsPerPixel >= 5 && item.BitsPerPixel <= 8) bits = 8;
    else throw EInvalidGraphicOperation(SGIFIncorrectColors);
    CheckFrameShape(item, FOwner ? FOwner->MaxPixels : 0);
    TDsBitmapInfoHeader raster;
    raster.Width = item.Width;
    raster.Height = item.Height;
    raster.BitCount = static_cast<uint16_t>(bits);
    const int rowSize = DibRowBytes(item.Width, bits);
    raster.SizeImage = static_cast<uint32_t>(rowSize) * item.Height;
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(raster.SizeImage, 0);
    } catch (const std::bad_alloc&) {
        throw EInvalidGraphicOperation(SGIFIncorrectData);
    }
    // Reading or encoding leaves the position at the end of the data.
    FItem->Data.SetPosition(0);
    bool corrupted = false;
    DecodeLzw(&FItem->Data, raster, Interlaced, FOwner ? FOwner->ProgressForwarder() : TDsGifProgress(), corrupted,
              pixels.data(), item.BitsPerPixel, AcceptCorruptGif);
    // Keeps the mark ReadImage may have set for a cut-off frame.
    Corrupted = Corrupted || corrupted;

    // The palette: every entry grey, then the frame's colours.
    QList<QRgb> colors(1 << bits, qRgb(128, 128, 128));
    // A pixel value beyond the colour table shows grey and still lies within the palette.
    for (uint32_t i = 0; i < std::min<uint32_t>(item.ColorTable.Count, 1u << bits); ++i)
        colors[i] = qRgb(item.ColorTable.Colors[i][0], item.ColorTable.Colors[i][1], item.ColorTable.Colors[i][2]);
    QImage image(item.Width, item.Height, bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    if (image.isNull()) throw EInvalidGraphicOperation(SGIFIncorrectData);
    image.setColorTable(colors);
    for (int y = 0; y < item.Height; ++y) {
        // TPixelWriter filled the buffer from the bottom up, while the image counts its rows from
        // the top.
        const uint8_t* src = pixels.data() + static_cast<size_t>(item.Height - 1 - y) * rowSize;
        uchar* dst = image.scanLine(y);
        if (bits == 4) {
            // QImage has no 4-bit format, so each half byte becomes a byte of its own.
            for (int x = 0; x < item.Width; ++x) dst[x] = (x & 1) ? src[x / 2] & 15 : src[x / 2] >> 4;
        } else {
            std::memcpy(dst, src, bits == 1 ? (item.Width + 7) / 8 : item.Width);
        }
    }
    pixels = {};
    // A monochrome picture stays one bit deep; any other becomes a
    // device bitmap.
    if (bits == 1) FBitmap->SetPixelFormat(TPixelFormat::pf1bit);
    FBitmap->SetImage(image);
    // The conversion to the device format found no memory.
    if (FBitmap->GetEmpty()) throw EInvalidGraphicOperation(SGIFIncorrectData);
    return FBitmap;
}

// Draws the frame stretched to r. Transparency goes by colour, not by index: pixels that equal the
// key colour disappear even if they use another palette entry.
void TDsGIFFrame::DrawFrame(TCanvas* canvas, const TRect& r, bool transparent) {
    TBitmap* bitmap = FrameBitmap();
    QPainter* painter = canvas->GetHandle();
    if (!painter || bitmap->GetEmpty()) return;
    QImage image = bitmap->Image();
    if (transparent && TransparentColor != clNone) {
        QRgb key;
        // The key is white for a monochrome bitmap, the bottom left pixel for clDefault, and
        // otherwise TransparentColor itself.
        if (bitmap->GetMonochrome()) key = qRgb(255, 255, 255);
        else if (TransparentColor == clDefault) key = image.pixel(0, image.height() - 1);
        else key = ToQColor(TransparentColor).rgb();
        image = image.convertToFormat(QImage::Format_ARGB32);
        key &= 0x00FFFFFF;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0x00FFFFFF) == key) line[x] = 0;
        }
    }
    painter->save();
    // Without smoothing, a stretched frame keeps hard edges and no colours are mixed.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), image);
    painter->restore();
}

// Reads an image whose ',' is already consumed. The code size byte and the sub-blocks with their
// lengths are stored unchanged, the layout that DecodeLzw reads and WriteGIF writes back.
// FExtensions must be filled before the call, since the graphic control values are taken from
// there at the end.
void TDsGIFFrame::ReadImage(TGifReader& reader) {
    TDsGIFItem& item = *FItem;
    Left = reader.Word();
    Top = reader.Word();
    item.Width = reader.Word();
    item.Height = reader.Word();
    item.Packed = reader.Byte();
    Interlaced = (item.Packed & 0x40) != 0;
    if (item.Packed & 0x80) {
        LocalColors = true;
        // The field holds one less than the depth: 7 means 8 bits and 256 colours. This replaces
        // the depth ReadGIF took from the global table.
        item.BitsPerPixel = static_cast<uint8_t>((item.Packed & 7) + 1);
        ReadColorTable(reader, item.ColorTable, item.BitsPerPixel);
    } else {
        item.ColorTable = FOwner->FData->ColorTable;
    }
    const uint8_t codeSize = reader.Byte();
    item.Data.WriteBuffer(&codeSize, 1);
    for (;;) {
        if (!reader.Left()) {
            Corrupted = true;
            break;
        }
        const uint8_t length = reader.Byte();
        // A block that claims more than is left is dropped whole, so item.Data holds complete
        // blocks.
        if (length > reader.Remaining()) {
            Corrupted = true;
            break;
        }
        item.Data.WriteBuffer(&length, 1);
        if (length == 0) break;
        item.Data.WriteBuffer(reader.Take(length), length);
    }
    if (Corrupted && !AcceptCorruptGif) throw EInvalidGraphicOperation(SGIFReadError);
    // A size of zero takes that of the screen.
    if (item.Width == 0) item.Width = FOwner->FScreenWidth;
    if (item.Height == 0) item.Height = FOwner->FScreenHeight;
    for (auto& ext : FExtensions) {
        if (ext->Type != etGraphicControl) continue;
        // The bytes of Fixed are length, flags, delay low and high, transparent index and
        // terminator.
        const uint8_t packed = ext->Fixed[1];
        const uint16_t delay = static_cast<uint16_t>(ext->Fixed[2] | (ext->Fixed[3] << 8));
        const uint8_t index = ext->Fixed[4];
        if (packed & 1) {
            // Kept as a colour, looked up in the table this frame uses. An index outside that
            // table is ignored.
            if (index < item.ColorTable.Count) TransparentColor = item.ColorTable.RGBOf(index);
        } else {
            TransparentColor = clNone;
        }
        // Hundredths of a second become milliseconds, held to 16 bits: 10 gives 100, 7000 gives
        // 65535. Of several control blocks the longest delay counts, but the last disposal.
        Delay = static_cast<uint16_t>(std::max<int>(Delay, std::min(delay * 10, 0xFFFF)));
        Disposal = (packed >> 2) & 7;
    }
}

// Compresses FBitmap into the item and takes the colour table and size from it. The work goes
// through a DIB in memory: file header, info header, palette, pixels. Bitmaps of up to 8 bits are
// used as they are, and others are first reduced to 8 bits.
void TDsGIFFrame::Encode() {
    if (!HasBitmap()) throw EInvalidGraphicOperation(SGIFNoDataToWrite);
    const int code = PixelFormatOfBitmap(FBitmap);
    std::vector<uint8_t> dib;
    if (code >= pfc1bit && code <= pfc8bit) {
        dib = DibFromBitmap(FBitmap, code);
    } else {
        const TColorReduction method = Grayscale ? rmGrayscale : DefaultColorReduction;
        std::unique_ptr<TMemoryStream> reduced = ReduceBitmapColors(FBitmap, pfc8bit, method);
        dib = std::move(reduced->Bytes());
        if (method == rmGrayscale) Grayscale = true;
    }
    TDsBitmapInfoHeader info;
    std::memcpy(&info, dib.data() + sizeof(TDsBitmapFileHeader), sizeof(info));
    if (info.BitCount != 1 && info.BitCount != 4 && info.BitCount != 8)
        throw EInvalidGraphicOperation(SGIFEncodingError);
    // The rows are encoded from top to bottom below, so an earlier interlace mark no longer holds.
    Interlaced = false;
    TDsGIFItem& item = *FItem;
    item.ColorTable = {};
    item.ColorTable.Count = std::min(256u, 1u << info.BitCount);
    const auto* palette = reinterpret_cast<const TDsRGBQuad*>(dib.data() + sizeof(TDsBitmapFileHeader) + info.Size);
    for (uint32_t i = 0; i < item.ColorTable.Count; ++i) {
        item.ColorTable.Colors[i][0] = palette[i].Red;
        item.ColorTable.Colors[i][1] = palette[i].Green;
        item.ColorTable.Colors[i][2] = palette[i].Blue;
    }
    const TDsBitmapFileHeader* file = reinterpret_cast<const TDsBitmapFileHeader*>(dib.data());
    item.Data.Clear();
    try {
        EncodeLzw(&item.Data, info, false, FOwner->ProgressForwarder(), dib.data() + file->OffBits);
    } catch (const EAbort&) {
        // The data are half written after an abort, so they are dropped. Position, delay and
        // transparency return to their defaults with them.
        ResetFrame();
        throw;
    }
    item.BitsPerPixel = static_cast<uint8_t>(BitsForCount(item.ColorTable.Count));
    TDsGIFData& data = *FOwner->FData;
    // The first frame encoded for an image without a global table supplies it, and later ones
    // carry a table of their own.
    if (data.ColorTable.Count == 0) {
        data.ColorTable = item.ColorTable;
        data.BitsPerPixel = item.BitsPerPixel;
        LocalColors = false;
    } else {
        LocalColors = true;
    }
    item.Width = FBitmap->GetWidth();
    item.Height = FBitmap->GetHeight();
    // The screen grows to cover the frame at its place: Left 10 and width 50 need 60.
    FOwner->FScreenWidth = static_cast<uint16_t>(std::max<int>(FOwner->FScreenWidth, Left + item.Width));
    FOwner->FScreenHeight = static_cast<uint16_t>(std::max<int>(FOwner->FScreenHeight, Top + item.Height));
}

// Turns the frame's fields back into extension bytes. It needs the frame's colour table, so
// WriteGIF encodes a frame without data first. An existing control block is updated; a new one is
// added when delay, transparency or disposal is set.
void TDsGIFFrame::PrepareExtensions() {
    TExtension* control = nullptr;
    for (auto& ext : FExtensions)
        if (ext->Type == etGraphicControl) control = ext.get();
    if (!control && (Delay != 0 || TransparentColor != clNone || Disposal != 0)) {
        FExtensions.push_back(std::make_unique<TExtension>(etGraphicControl));
        control = FExtensions.back().get();
        control->Fixed[0] = 4;
    }
    if (control) {
        // Back to hundredths of a second; the remainder is dropped, so 105 gives 10.
        const uint16_t delay = Delay / 10;
        control->Fixed[2] = static_cast<uint8_t>(delay);
        control->Fixed[3] = static_cast<uint8_t>(delay >> 8);
        // Clears the transparency flag and the disposal bits and keeps the rest. Disposal 2 with a
        // transparent colour adds 8 + 1 = 9.
        uint8_t packed = control->Fixed[1] & ~(1 | (7 << 2));
        // A colour that is not in the table gives -1, and the frame is written without
        // transparency.
        const int index = TransparentColor == clNone ? -1 : FItem->ColorTable.IndexOf(ColorToRGB(TransparentColor));
        if (index >= 0) {
            packed |= 1;
            control->Fixed[4] = static_cast<uint8_t>(index);
        }
        packed |= static_cast<uint8_t>((Disposal & 7) << 2);
        control->Fixed[1] = packed;
    }
    std::erase_if(FExtensions, [](const std::unique_ptr<TExtension>& ext) {
        return ext->Type == etComment && ext->Data.GetCount() == 0;
    });
}

void TDsGIFFrame::Assign(const TPersistent* source) {
    if (source == this) return;
    if (!source) {
        ResetFrame();
        FreeBitmap();
        return;
    }
    if (auto* frame = dynamic_cast<const TDsGIFFrame*>(source)) {
        // The compressed data are shared, not copied: what one frame writes into the item, the
        // other sees, until ResetFrame gives one of them a new item.
        FItem = frame->FItem;
        // Under another owner the global table may differ, so the frame's own copy of its colours
        // is to be written as a local table.
        LocalColors = frame->FOwner == FOwner ? frame->LocalColors : true;
        Left = frame->Left;
        Top = frame->Top;
        Interlaced = frame->Interlaced;
        TransparentColor = frame->TransparentColor;
        Delay = frame->Delay;
        Disposal = frame->Disposal;
        Grayscale = frame->Grayscale;
        Corrupted = frame->Corrupted;
        if (frame->FBitmap) {
            if (!FBitmap) FBitmap = new TBitmap;
            FBitmap->Assign(frame->FBitmap);
        }
        // Comments are the one kind of extension copied. The control values travel in the fields
        // above, from which PrepareExtensions builds a new block.
        for (auto& ext : frame->FExtensions)
            if (ext->Type == etComment && ext->Data.GetCount() > 0) SetComment(&ext->Data);
        return;
    }
    if (auto* image = dynamic_cast<const TDsGIFImage*>(source)) {
        if (image->GetFrameCount() > 0) {
            // An image with index -1 has no current frame and gives its first.
            const int index = image->FFrameIndex >= 0 && image->FFrameIndex < image->GetFrameCount()
                                  ? image->FFrameIndex
                                  : 0;
            Assign(image->FFrames[index].get());
        } else {
            ResetFrame();
        }
        return;
    }
    if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        // The old compressed data have to go, or WriteGIF would write them in place of the new
        // bitmap.
        ResetFrame();
        if (graphic->GetEmpty()) return;
        FreeBitmap();
        FBitmap = new TBitmap;
        FBitmap->Assign(graphic);
        if (graphic->GetTransparent()) {
            if (auto* bitmap = dynamic_cast<const TBitmap*>(graphic)) TransparentColor = bitmap->GetTransparentColor();
            else TransparentColor = ColorToRGB(FBitmap->GetCanvas()->GetBrush()->GetColor());
        }
        if (FOwner) FOwner->UpdateScreenSize();
        return;
    }
    TPersistent::Assign(source);
}

void TDsGIFFrame::AssignTo(TPersistent* dest) const {
    if (dynamic_cast<TDsGIFFrame*>(dest) || dynamic_cast<TDsGIFImage*>(dest)) {
        dest->Assign(this);
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(dest)) {
        // The cast is needed because decoding waits for the first use and then fills FBitmap.
        graphic->Assign(const_cast<TDsGIFFrame*>(this)->FrameBitmap());
        if (auto* bitmap = dynamic_cast<TBitmap*>(graphic); bitmap && TransparentColor != clNone) {
            bitmap->SetTransparentColor(TransparentColor);
            bitmap->SetTransparent(true);
        }
        return;
    }
    TPersistent::AssignTo(dest);
}

// ---------------------------------------------------------------------------
// TDsGIFImage

TDsGIFImage::TDsGIFImage() {
    NewImage();
    SetTransparent(true);
}

// Nothing that runs while the object is taken down can call the handler any more.
TDsGIFImage::~TDsGIFImage() { OnChange = nullptr; }

void TDsGIFImage::NewImage() {
    // New data instead of cleared ones, since another image may share the old through Assign.
    // MaxPixels is not touched, so a bound set before loading still holds in ReadGIF.
    FData = std::make_shared<TDsGIFData>();
    FFrames.clear();
    FFrameIndex = -1;
    FBackgroundColor = clNone;
    FRepeatCount = 1;
    FLooping = false;
    FVersion = 0;
    FScreenWidth = FScreenHeight = 0;
}

// Adapts OnProgress to the callback of the coders, which skip their reports when it is empty. The
// callback holds this, so it must not outlive the image.
TDsGifProgress TDsGIFImage::ProgressForwarder() {
    if (!OnProgress) return {};
    return [this](TProgressStage stage, uint8_t percent, const std::string& message) {
        OnProgress(this, stage, percent, message);
    };
}

TDsGIFFrame* TDsGIFImage::CurrentFrame() const {
    if (FFrameIndex < 0 || FFrameIndex >= GetFrameCount()) return nullptr;
    return FFrames[FFrameIndex].get();
}

void TDsGIFImage::SetFrameIndex(int value) {
    // -1 is allowed and means that no frame is current.
    if (value < -1 || value >= GetFrameCount()) throw EInvalidGraphicOperation(SGIFReadError);
    FFrameIndex = value;
    Changed();
}

int TDsGIFImage::AddFrame(TGraphic* graphic) {
    // The frame joins the list before it gets its graphic, because Assign then calls
    // UpdateScreenSize, which goes through FFrames.
    FFrames.push_back(std::make_unique<TDsGIFFrame>(this));
    FFrameIndex = GetFrameCount() - 1;
    FFrames.back()->Assign(graphic);
    // 1 stands for 87a and 2 for 89a, as in ReadGIF.
    if (FVersion == 0) FVersion = 1;
    if (GetFrameCount() > 1) FVersion = 2;
    return FFrameIndex;
}

bool TDsGIFImage::GetEmpty() const {
    if (FFrames.empty()) return true;
    // With index -1 the first frame decides.
    const TDsGIFFrame& frame = *FFrames[std::clamp(FFrameIndex, 0, GetFrameCount() - 1)];
    return !frame.HasBitmap() && !frame.HasData();
}

// The width of the current frame, not of the screen; it may have to decode that frame. Without a
// current frame it is 0.
int TDsGIFImage::GetWidth() const {
    TDsGIFFrame* frame = CurrentFrame();
    return GetEmpty() || !frame ? 0 : frame->FrameBitmap()->GetWidth();
}

int TDsGIFImage::GetHeight() const {
    TDsGIFFrame* frame = CurrentFrame();
    return GetEmpty() || !frame ? 0 : frame->FrameBitmap()->GetHeight();
}

void TDsGIFImage::SetWidth(int) { throw EInvalidGraphicOperation(SGIFResize); }
void TDsGIFImage::SetHeight(int) { throw EInvalidGraphicOperation(SGIFResize); }

bool TDsGIFImage::GetTransparent() const {
    if (!TGraphic::GetTransparent()) return false;
    return std::any_of(FFrames.begin(), FFrames.end(),
                       [](const auto& frame) { return frame->TransparentColor != clNone; });
}

// Images count as the same when they share FData, as they do after Assign. Two loads of one file
// do not.
bool TDsGIFImage::SameImage(const TGraphic* graphic) const {
    auto* other = dynamic_cast<const TDsGIFImage*>(graphic);
    return other && other->FData == FData;
}

TBitmap* TDsGIFImage::CurrentBitmap() {
    if (FFrames.empty()) {
        // An image without frames gets an empty one, so that the caller has a bitmap to work with.
        FFrameIndex = 0;
        TBitmap empty;
        AddFrame(&empty);
    }
    TDsGIFFrame* frame = CurrentFrame();
    return (frame ? frame : FFrames[0].get())->FrameBitmap();
}

// The smallest area from the origin that holds every frame: 50 wide at Left 10 and 40 wide at Left
// 30 need 70. Frames not decoded yet are decoded for their size.
void TDsGIFImage::UpdateScreenSize() {
    int width = 0, height = 0;
    for (auto& frame : FFrames) {
        width = std::max(width, frame->Left + frame->FrameWidth());
        height = std::max(height, frame->Top + frame->FrameHeight());
    }
    FScreenWidth = static_cast<uint16_t>(width);
    FScreenHeight = static_cast<uint16_t>(height);
}

void TDsGIFImage::Draw(TCanvas* canvas, const TRect& r) {
    if (TDsGIFFrame* frame = CurrentFrame()) frame->DrawFrame(canvas, r, GetTransparent());
}

QImage TDsGIFImage::ToImage() const {
    if (GetEmpty()) return {};
    TDsGIFFrame* frame = CurrentFrame();
    return (frame ? frame : FFrames[0].get())->FrameBitmap()->Image();
}

void TDsGIFImage::LoadFromStream(TStream* stream) {
    // The GIF is taken to fill the rest of the stream, and all of it is read.
    ReadGIF(stream->GetSize() - stream->GetPosition(), stream, true);
}

void TDsGIFImage::SaveToStream(TStream* stream) { WriteGIF(stream, false); }

void TDsGIFImage::LoadFromClipboardFormat(uint16_t format, void* data, void* palette) {
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data, palette);
    Assign(&bitmap);
}

void TDsGIFImage::SaveToClipboardFormat(uint16_t& format, void*& data, void*& palette) {
    format = 0;
    data = palette = nullptr;
    if (FFrames.empty()) return;
    FFrames[0]->FrameBitmap()->SaveToClipboardFormat(format, data, palette);
}

void TDsGIFImage::ReadData(TStream* stream) {
    int32_t size = 0;
    stream->ReadBuffer(&size, sizeof(size));
    // A count beyond the stream is refused before anything is allocated.
    if (size < 0 || size > stream->GetSize() - stream->GetPosition()) throw EReadError("Erro de leitura do fluxo");
    ReadGIF(size, stream, true);
}

// Puts the byte count in front, by which ReadData finds the end inside a longer stream.
void TDsGIFImage::WriteData(TStream* stream) { WriteGIF(stream, true); }

void TDsGIFImage::Assign(const TPersistent* source) {
    if (source == this) return;
    if (!source) {
        NewImage();
        Changed();
        return;
    }
    if (auto* image = dynamic_cast<const TDsGIFImage*>(source)) {
        NewImage();
        FData = image->FData;
        FVersion = image->FVersion;
        FBackgroundColor = image->FBackgroundColor;
        FRepeatCount = image->FRepeatCount;
        FLooping = image->FLooping;
        for (auto& src : image->FFrames) {
            FFrames.push_back(std::make_unique<TDsGIFFrame>(this));
            FFrames.back()->Assign(src.get());
            // Frame Assign marked the table as local because the owners differ. The global table
            // is shared here, so the source's own setting applies.
            FFrames.back()->LocalColors = src->LocalColors;
        }
        FScreenWidth = image->FScreenWidth;
        FScreenHeight = image->FScreenHeight;
        FFrameIndex = image->FFrameIndex;
        MaxPixels = image->MaxPixels;
        Changed();
        return;
    }
    if (auto* frame = dynamic_cast<const TDsGIFFrame*>(source)) {
        // The frame may belong to this image: hold its data while emptying.
        const std::shared_ptr<TDsGIFData> ownerData = frame->FOwner->FData;
        // The copy has no owner and keeps the item and bitmap alive while NewImage destroys the
        // frames, the source perhaps among them.
        TDsGIFFrame copy(nullptr);
        copy.Assign(frame);
        copy.LocalColors = frame->LocalColors;
        NewImage();
        FData->AspectRatio = ownerData->AspectRatio;
        FData->BitsPerPixel = ownerData->BitsPerPixel;
        FData->ColorResolution = ownerData->ColorResolution;
        FData->ColorTable = ownerData->ColorTable;
        FFrames.push_back(std::make_unique<TDsGIFFrame>(this));
        FFrames.back()->Assign(&copy);
        FFrameIndex = 0;
        UpdateScreenSize();
        if (FVersion == 0) FVersion = 1;
        Changed();
        return;
    }
    if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        NewImage();
        AddFrame(const_cast<TBitmap*>(bitmap));
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TDsGIFImage::AssignTo(TPersistent* dest) const {
    if (auto* image = dynamic_cast<TDsGIFImage*>(dest)) {
        image->Assign(this);
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(dest)) {
        // An empty image empties the target, and index -1 gives the first frame.
        if (GetEmpty()) graphic->Assign(nullptr);
        else if (FFrameIndex < 0) graphic->Assign(const_cast<TDsGIFImage*>(this)->CurrentBitmap());
        else if (TDsGIFFrame* frame = CurrentFrame()) graphic->Assign(frame);
        return;
    }
    TGraphic::AssignTo(dest);
}

// Replaces the image with the GIF in the next size bytes. Frames are gathered in compressed form;
// decode expands the first at once, the others wait until they are needed. A size of 0 or less
// leaves the image empty. The former picture is gone even if reading fails.
void TDsGIFImage::ReadGIF(int64_t size, TStream* stream, bool decode) {
    NewImage();
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!bytes.empty()) {
        TGifReader reader(std::move(bytes));
        const std::string signature = UpperCase(std::string(reinterpret_cast<const char*>(reader.Take(3)), 3));
        if (signature != "GIF") throw EInvalidGraphicOperation(SGIFUnknownVersion);
        const std::string version = LowerCase(std::string(reinterpret_cast<const char*>(reader.Take(3)), 3));
        if (version == "87a") FVersion = 1;
        else if (version == "89a") FVersion = 2;
        else throw EInvalidGraphicOperation(SGIFUnknownVersion);

        FScreenWidth = reader.Word();
        FScreenHeight = reader.Word();
        // The screen the frames are placed on, before any frame is read.
        CheckPixelBound(FScreenWidth, FScreenHeight, MaxPixels);
        const uint8_t packed = reader.Byte();
        const uint8_t background = reader.Byte();
        FData->AspectRatio = reader.Byte();
        FData->BitsPerPixel = static_cast<uint8_t>((packed & 7) + 1);
        FData->ColorResolution = static_cast<uint8_t>(((packed >> 4) & 7) + 1);
        if (packed & 0x80) {
            ReadColorTable(reader, FData->ColorTable, FData->BitsPerPixel);
            if (background < FData->ColorTable.Count) FBackgroundColor = FData->ColorTable.RGBOf(background);
        }

        std::vector<std::unique_ptr<TExtension>> collected;
        uint8_t introducer = reader.Byte();
        // Each round gathers extensions and then handles what follows them. A zero, a ';' or the
        // end of the data finishes the file.
        while (introducer != 0 && introducer != ';' && reader.Left()) {
            collected.clear();
            while (introducer == '!') {
                std::unique_ptr<TExtension> ext = ReadExtension(reader);
                if (ext->Type == etPlainText) {
                    // A graphic control before a plain text belongs to that text, which is not
                    // kept, so it must not reach the next image.
                    collected.clear();
                } else if (ext->Type == etApplication) {
                    if (IsLoopExtension(*ext)) {
                        const std::string first = ext->Data.Get(0);
                        FLooping = true;
                        // Low byte first and at most 30000: 5, 0 gives 5, while 255, 255 would be
                        // 65535 and gives 30000.
                        FRepeatCount = static_cast<uint16_t>(
                            std::min(static_cast<uint8_t>(first[1]) | (static_cast<uint8_t>(first[2]) << 8), 30000));
                    }
                } else {
                    collected.push_back(std::move(ext));
                }
                introducer = reader.Left() ? reader.Byte() : ';';
            }
            if (introducer == ',') {
                reader.Spend(sizeof(TDsGIFFrame) + sizeof(TDsGIFItem) + 6 * sizeof(void*));
                auto frame = std::make_unique<TDsGIFFrame>(this);
                // Set before ReadImage, which replaces it if the frame has a table of its own.
                if (FData->ColorTable.Count > 0)
                    frame->FItem->BitsPerPixel = static_cast<uint8_t>(BitsOfPowerCount(FData->ColorTable.Count));
                frame->FExtensions = std::move(collected);
                collected.clear();
                frame->ReadImage(reader);
                FFrames.push_back(std::move(frame));
                if (reader.Left()) {
                    introducer = reader.Byte();
                    while (introducer == 0 && reader.Left()) introducer = reader.Byte();
                } else {
                    introducer = ';';
                }
                // An unknown byte after a finished image ends the reading without an error, and
                // the frames so far are kept.
                if (introducer != '!' && introducer != ',' && introducer != ';') introducer = 0;
            } else {
                // No image follows these extensions, so their comments become the comment of the
                // whole image, with a separating entry between one comment extension and the next.
                if (FData->Comment.GetCount() == 0 && !collected.empty()) {
                    for (auto& ext : collected) {
                        if (ext->Type != etComment) continue;
                        for (int i = 0; i < ext->Data.GetCount(); ++i) {
                            if (FData->Comment.GetCount() > 0 && i == 0) FData->Comment.Add("\r\n\r\n");
                            FData->Comment.Add(ext->Data.Get(i));
                        }
                    }
                    collected.clear();
                } else if (introducer != 0 && introducer != ';') {
                    throw EInvalidGraphicOperation(SGIFReadError);
                }
            }
        }
    }
    if (!FFrames.empty()) {
        FFrameIndex = 0;
        if (decode) {
            try {
                FFrames[0]->FrameBitmap();
            } catch (...) {
                // A first frame that cannot be decoded is removed before the error goes on, and
                // the next frame, if there is one, becomes current.
                FFrames.erase(FFrames.begin());
                FFrameIndex = FFrames.empty() ? -1 : 0;
                throw;
            }
        }
    }
    Changed();
}

// Builds the file in memory, so an error on the way leaves stream untouched and the length is
// known before the data. Frames that have compressed data are written with them; the others are
// encoded.
void TDsGIFImage::WriteGIF(TStream* stream, bool withLength) {
    if (FFrames.empty()) throw EInvalidGraphicOperation(SGIFNoDataToWrite);
    // This pass has to come before the header: Encode may supply the global table, and extensions
    // call for version 89a.
    for (auto& frame : FFrames) {
        if (!frame->HasData()) frame->Encode();
        frame->PrepareExtensions();
        if (!frame->FExtensions.empty()) FVersion = 2;
    }
    if (FData->Comment.GetCount() > 0) FVersion = 2;
    UpdateScreenSize();

    TMemoryStream out;
    out.WriteBuffer("GIF", 3);
    out.WriteBuffer(FVersion == 2 ? "89a" : "87a", 3);
    PutWord(&out, FScreenWidth);
    PutWord(&out, FScreenHeight);
    const TDsGIFColorTable& global = FData->ColorTable;
    const int globalBits = std::clamp<int>(FData->BitsPerPixel, 1, 8);
    if (global.Count > 0) {
        // The table flag, the colour resolution in bits 4 to 6 and the table size in the lowest
        // three, both less one: 256 colours at 8 bits give 0xF7.
        PutByte(&out, static_cast<uint8_t>(0x80 + ((BitsForCount(global.Count) - 1) << 4) + (globalBits - 1)));
        const int index = FBackgroundColor == clNone ? -1 : global.IndexOf(ColorToRGB(FBackgroundColor));
        // Index 0 stands in when there is no background colour or the table lacks it.
        PutByte(&out, static_cast<uint8_t>(std::max(index, 0)));
    } else {
        PutByte(&out, 0);
        PutByte(&out, 0);
    }
    PutByte(&out, FData->AspectRatio);
    if (global.Count > 0) PutColorTable(&out, global, globalBits);

    if (FLooping && FFrames.size() > 1) {
        // The 14 bytes are '!', the label, the length 11 and 11 characters. The block after them
        // is the length 3, a 1, the repeat count with its low byte first and the terminator.
        out.WriteBuffer("!\xFF\x0BNETSCAPE2.0", 14);
        const uint8_t loop[5] = {3, 1, static_cast<uint8_t>(FRepeatCount), static_cast<uint8_t>(FRepeatCount >> 8), 0};
        out.WriteBuffer(loop, sizeof(loop));
    }
    for (auto& frame : FFrames) {
        for (auto& ext : frame->FExtensions) {
            PutByte(&out, '!');
            PutByte(&out, ext->Label());
            out.WriteBuffer(ext->Fixed, ext->FixedSize());
            // PutLines adds the terminator, which a graphic control already has in Fixed.
            if (ext->Type != etGraphicControl) PutLines(&out, ext->Data);
        }
        const TDsGIFItem& item = *frame->FItem;
        PutByte(&out, ',');
        PutWord(&out, static_cast<uint16_t>(frame->Left));
        PutWord(&out, static_cast<uint16_t>(frame->Top));
        PutWord(&out, static_cast<uint16_t>(item.Width));
        PutWord(&out, static_cast<uint16_t>(item.Height));
        uint8_t packed = 0;
        const int bits = BitsForCount(item.ColorTable.Count);
        // 16 local colours give 0x83, and interlacing makes it 0xC3.
        if (frame->LocalColors) packed = static_cast<uint8_t>(0x80 + bits - 1);
        if (frame->Interlaced) packed |= 0x40;
        PutByte(&out, packed);
        if (frame->LocalColors) PutColorTable(&out, item.ColorTable, bits);
        out.WriteBuffer(item.Data.Bytes().data(), static_cast<int64_t>(item.Data.Bytes().size()));
    }
    // Placed after the last frame, where ReadGIF takes comments as those of the whole image.
    if (FData->Comment.GetCount() > 0) {
        out.WriteBuffer("!\xFE", 2);
        PutLines(&out, FData->Comment);
    }
    PutByte(&out, ';');
    if (withLength) {
        const int32_t size = static_cast<int32_t>(out.GetSize());
        stream->WriteBuffer(&size, sizeof(size));
    }
    stream->WriteBuffer(out.Memory(), out.GetSize());
}
