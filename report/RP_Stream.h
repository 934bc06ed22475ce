// Byte-level encodings of the report stream: strings, memos, the font style
// word and the frame width, in the current encoding and the older one.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

#include "gui/Graphics.h"
#include "rtl/Classes.h"

// The newest report stream version; streams below it use the older string
// and memo encodings.
constexpr uint8_t rpCurrentStreamVersion = 23;

// Which string and memo encodings the stream being read or written uses.
extern uint8_t rpStreamVersion;

// Current encoding: u16 length, the bytes, one terminating byte.
std::string rpReadString(TStream* stream);
void rpWriteString(TStream* stream, const std::string& text);
// Current encoding: u16 line count; each line u16 length, the bytes and a
// separator (13 between lines, 0 after the last); an empty memo is 0, 0.
void rpReadMemo(TStream* stream, TStrings* lines);
// splitLongLines stores a line longer than 65535 bytes in pieces, which
// rpReadMemo joins again; without it such a line raises EWriteError.
void rpWriteMemo(TStream* stream, const TStrings* lines, bool splitLongLines = false);
// The most lines a memo holds (its count is a 16-bit word); more raise
// EWriteError.
constexpr int rpMaxMemoLines = 0xFFFF;
// The most bytes a string or a memo line holds (its length is a 16-bit
// word); more raise EWriteError, unless the memo is written with
// splitLongLines.
constexpr std::size_t rpMaxStoredLine = 0xFFFF;
// What a report file finds with a string or a memo line of what: "" when it
// holds it, else "<what> too long for a report file (<n> bytes, at most
// 65535): <its start>", as the designer tells it where the text is entered.
std::string rpStoredTextFault(const std::string& what, const std::string& text);

// Older encoding: the bytes followed by 0; memo lines end with 13, the memo
// with 0.
std::string rpReadStringOld(TStream* stream);
void rpReadMemoOld(TStream* stream, TStrings* lines);

// Writes data as the whole of the file: the bytes go to a new file beside
// it, which replaces it only once written whole, so a disk that takes them
// in part (a full disk) or a folder that takes no file leaves the old file
// as it was (EFCreateError). A link is followed to the file it names, and
// the file keeps its permissions.
void rpReplaceFile(const std::string& fileName, const std::string& data);
void rpReplaceFile(const std::string& fileName, TMemoryStream& stream);

// Reads with the encoding rpStreamVersion selects.
std::string rpReadStreamString(TStream* stream);
void rpReadStreamMemo(TStream* stream, TStrings* lines);

// Font style word: 1 italic, 2 bold, 4 underline; strike-out is not stored.
uint16_t rpFontStyleToInt(TFontStyles style);
TFontStyles rpFontStyleFromInt(uint16_t value);

// Frame width as stored: whole widths up to 10 as themselves, any other
// width in thousandths (a stored value above 10 is read as thousandths).
int32_t rpEncodeFrameWidth(float width);
float rpDecodeFrameWidth(int32_t stored);

// The memory stream prepared pages are kept in. The field readers and
// writers here take and put its bytes in place, not through the stream's
// calls: reading and writing pages goes a field of a few bytes at a time.
class TrpPageStream final : public TMemoryStream {
public:
    // The next count bytes, the position moved past them; null, nothing
    // moved, when fewer are left.
    const uint8_t* Take(int64_t count)
    {
        if (count < 0 || count > static_cast<int64_t>(FData.size()) - FPosition) return nullptr;
        const uint8_t* at = FData.data() + FPosition;
        FPosition += count;
        return at;
    }
    // Writes count bytes at the position (as Write does).
    void Put(const void* data, int64_t count)
    {
        if (FPosition == static_cast<int64_t>(FData.size())) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            FData.insert(FData.end(), bytes, bytes + count);
            FPosition += count;
        } else {
            Write(data, count);
        }
    }
};

// The page stream a stream is, or null. Its type's one record is compared:
// the check costs a load, and a stream it misses is read the usual way.
inline TrpPageStream* rpAsPageStream(TStream* stream)
{
    return &typeid(*stream) == &typeid(TrpPageStream) ? static_cast<TrpPageStream*>(stream) : nullptr;
}

// Fixed-width little-endian fields. A page stream's bytes are taken in
// place; any other stream (and a page stream with too few bytes left, to
// fail as every stream does) is read through ReadBuffer.
void rpReadBytes(TStream* stream, void* buffer, int64_t count);
// Count bytes of the stream: in place in a page stream, else read into
// Room (which holds Count bytes).
inline const uint8_t* rpTakeBytes(TStream* stream, uint8_t* Room, int64_t Count)
{
    if (TrpPageStream* pages = rpAsPageStream(stream))
        if (const uint8_t* at = pages->Take(Count)) return at;
    rpReadBytes(stream, Room, Count);
    return Room;
}
inline uint8_t rpReadByte(TStream* stream)
{
    uint8_t b[1];
    return *rpTakeBytes(stream, b, 1);
}
inline uint16_t rpReadWord(TStream* stream)
{
    uint8_t b[2];
    const uint8_t* at = rpTakeBytes(stream, b, 2);
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}
inline int32_t rpReadInt(TStream* stream)
{
    uint8_t b[4];
    const uint8_t* at = rpTakeBytes(stream, b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                                (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24));
}
void rpWriteByte(TStream* stream, uint8_t value);
void rpWriteWord(TStream* stream, uint16_t value);
void rpWriteInt(TStream* stream, int32_t value);
// Checked fields of untrusted streams; a value outside its range raises
// EReadError. The end position of a record must lie between the position
// after it and the end of the stream.
[[noreturn]] void rpRaiseOutOfRange(int32_t value);
inline int32_t rpReadIntInRange(TStream* stream, int32_t low, int32_t high)
{
    const int32_t v = rpReadInt(stream);
    if (v < low || v > high) rpRaiseOutOfRange(v);
    return v;
}
int64_t rpReadEndPosition(TStream* stream);
// Coordinates and sizes in design units are read within this bound, so that
// sums and products of them cannot overflow.
constexpr int32_t rpMaxCoordinate = 1000000;
// Font sizes in points (negative: in pixels) are read within this bound.
constexpr int32_t rpMaxFontSize = 10000;
// 16-bit boolean: 0 false, anything else true; true is written as 65535.
bool rpReadBool16(TStream* stream);
void rpWriteBool16(TStream* stream, bool value);
// Short string: one length byte and the bytes. Texts longer than
// rpMaxShortString bytes cannot be stored and raise EWriteError.
constexpr std::size_t rpMaxShortString = 255;
std::string rpReadShortString(TStream* stream);
void rpWriteShortString(TStream* stream, const std::string& text);
