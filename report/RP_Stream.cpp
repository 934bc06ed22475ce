#include "report/RP_Stream.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "rtl/FileStore.h"
#include "rtl/SysUtils.h"

uint8_t rpStreamVersion = rpCurrentStreamVersion;

namespace {

void WriteBytes(TStream* stream, const void* buffer, int64_t count)
{
    if (TrpPageStream* pages = rpAsPageStream(stream))
        pages->Put(buffer, count);
    else
        stream->WriteBuffer(buffer, count);
}

}  // namespace

void rpReplaceFile(const std::string& fileName, const std::string& data)
{
    std::error_code error;
    std::string target = fileName;
    if (std::filesystem::is_symlink(fileName, error)) {
        const std::filesystem::path named = std::filesystem::canonical(fileName, error);
        if (!error) target = named.string();
    }
    const auto permissions = std::filesystem::status(target, error).permissions();
    const bool existed = !error && permissions != std::filesystem::perms::unknown;
    errno = 0;
    if (!qv_file::ReplaceWholeFile(target, data))
        throw EFCreateError(Format("Não é possível criar o arquivo \"%s\". %s", fileName,
                                   SysErrorMessage(errno ? errno : EIO)));
    if (existed) std::filesystem::permissions(target, permissions, error);
}

void rpReplaceFile(const std::string& fileName, TMemoryStream& stream)
{
    rpReplaceFile(fileName,
                  std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize())));
}

void rpReadBytes(TStream* stream, void* buffer, int64_t count)
{
    stream->ReadBuffer(buffer, count);
}

void rpRaiseOutOfRange(int32_t value)
{
    throw EReadError("Stream read error: value " + std::to_string(value) + " out of range");
}

int64_t rpReadEndPosition(TStream* stream)
{
    const int64_t end = rpReadInt(stream);
    if (end < stream->GetPosition() || end > stream->GetSize())
        throw EReadError("Stream read error: record end " + std::to_string(end) + " outside the stream");
    return end;
}

void rpWriteByte(TStream* stream, uint8_t value)
{
    WriteBytes(stream, &value, 1);
}

void rpWriteWord(TStream* stream, uint16_t value)
{
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    WriteBytes(stream, b, 2);
}

void rpWriteInt(TStream* stream, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    WriteBytes(stream, b, 4);
}

bool rpReadBool16(TStream* stream)
{
    return rpReadWord(stream) != 0;
}

void rpWriteBool16(TStream* stream, bool value)
{
    rpWriteWord(stream, value ? 0xFFFF : 0);
}

std::string rpReadShortString(TStream* stream)
{
    const uint8_t n = rpReadByte(stream);
    std::string s(n, '\0');
    if (n > 0) stream->ReadBuffer(s.data(), n);
    return s;
}

void rpWriteShortString(TStream* stream, const std::string& text)
{
    if (text.size() > rpMaxShortString)
        throw EWriteError("Text too long for the report stream (" + std::to_string(text.size()) +
                          " bytes, at most 255): " + text.substr(0, 40));
    rpWriteByte(stream, static_cast<uint8_t>(text.size()));
    if (!text.empty()) stream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

namespace {

// The separator after a piece of a memo line that goes on in the next piece;
// other files only hold 13 (another line follows) and 0 (the last line).
constexpr uint8_t MemoLineGoesOn = 1;

std::string ReadCounted(TStream* stream)
{
    const uint16_t n = rpReadWord(stream);
    if (TrpPageStream* pages = rpAsPageStream(stream)) {
        const uint8_t* at = pages->Take(n);
        if (!at) throw EReadError("Stream read error");
        return n > 0 ? std::string(reinterpret_cast<const char*>(at), n) : std::string();
    }
    if (n > stream->GetSize() - stream->GetPosition()) throw EReadError("Stream read error");
    std::string s(n, '\0');
    if (n > 0) stream->ReadBuffer(s.data(), n);
    return s;
}

// As ReadCounted, into text (whose room is kept).
void ReadCountedInto(TStream* stream, std::string& text)
{
    const uint16_t n = rpReadWord(stream);
    if (TrpPageStream* pages = rpAsPageStream(stream)) {
        const uint8_t* at = pages->Take(n);
        if (!at) throw EReadError("Stream read error");
        text.assign(reinterpret_cast<const char*>(at), n);
        return;
    }
    if (n > stream->GetSize() - stream->GetPosition()) throw EReadError("Stream read error");
    text.resize(n);
    if (n > 0) stream->ReadBuffer(text.data(), n);
}

void WriteCounted(TStream* stream, const std::string& text)
{
    if (text.size() > rpMaxStoredLine)
        throw EWriteError("Text too long for the report stream (" + std::to_string(text.size()) +
                          " bytes, at most 65535)");
    rpWriteWord(stream, static_cast<uint16_t>(text.size()));
    if (!text.empty()) WriteBytes(stream, text.data(), static_cast<int64_t>(text.size()));
}

}  // namespace

std::string rpStoredTextFault(const std::string& what, const std::string& text)
{
    if (text.size() <= rpMaxStoredLine) return {};
    std::size_t start = 40;   // the text's start, in whole characters
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return what + " too long for a report file (" + std::to_string(text.size()) +
           " bytes, at most 65535): " + text.substr(0, start);
}

std::string rpReadString(TStream* stream)
{
    std::string s = ReadCounted(stream);
    rpReadByte(stream);   // terminator, whatever it holds
    return s;
}

void rpWriteString(TStream* stream, const std::string& text)
{
    WriteCounted(stream, text);
    rpWriteByte(stream, 0);
}

void rpReadMemo(TStream* stream, TStrings* lines)
{
    lines->BeginUpdate();
    // A plain list is written over line by line, its strings keeping their
    // room: a memo read again for every record (an export, a print) then
    // reads without making new strings. Any other list starts empty.
    TStringList* list = typeid(*lines) == typeid(TStringList) ? static_cast<TStringList*>(lines) : nullptr;
    if (list && (list->GetSorted() || list->OwnsObjects)) list = nullptr;
    if (!list) lines->Clear();
    int n = 0;
    const uint16_t count = rpReadWord(stream);
    if (count == 0) {
        rpReadByte(stream);
    } else {
        // The separator after each line says whether another one follows;
        // the count only tells an empty memo.
        // A line longer than a length field holds comes in pieces, each
        // but the last followed by MemoLineGoesOn.
        thread_local std::string line;
        bool goesOn = false;
        for (;;) {
            if (goesOn) {
                ReadCountedInto(stream, line);
                lines->Put(n - 1, lines->Get(n - 1) + line);
            } else {
                if (list && n < list->GetCount()) {
                    ReadCountedInto(stream, line);
                    list->Put(n, line);
                    if (list->GetObject(n)) list->PutObject(n, nullptr);
                } else {
                    lines->Add(ReadCounted(stream));
                }
                ++n;
            }
            const uint8_t separator = rpReadByte(stream);
            if (separator == 0) break;
            goesOn = separator == MemoLineGoesOn;
        }
    }
    if (list)
        while (list->GetCount() > n) list->Delete(list->GetCount() - 1);
    lines->EndUpdate();
}

void rpWriteMemo(TStream* stream, const TStrings* lines, bool splitLongLines)
{
    const int count = lines->GetCount();
    if (count > rpMaxMemoLines) throw EWriteError("Too many lines for the report stream");
    rpWriteWord(stream, static_cast<uint16_t>(count));
    if (count == 0) {
        rpWriteByte(stream, 0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const std::string line = lines->Get(i);
        std::size_t at = 0;
        if (splitLongLines)
            for (; line.size() - at > 0xFFFF; at += 0xFFFF) {
                WriteCounted(stream, line.substr(at, 0xFFFF));
                rpWriteByte(stream, MemoLineGoesOn);
            }
        WriteCounted(stream, at == 0 ? line : line.substr(at));
        rpWriteByte(stream, i + 1 < count ? 13 : 0);
    }
}

std::string rpReadStringOld(TStream* stream)
{
    std::string s;
    for (uint8_t b = rpReadByte(stream); b != 0; b = rpReadByte(stream)) s.push_back(static_cast<char>(b));
    return s;
}

void rpReadMemoOld(TStream* stream, TStrings* lines)
{
    lines->BeginUpdate();
    lines->Clear();
    std::string line;
    line.reserve(4096);
    for (;;) {
        const uint8_t b = rpReadByte(stream);
        if (b == 13) {
            lines->Add(line);
            line.clear();
        } else if (b == 0) {
            if (!line.empty()) lines->Add(line);
            break;
        } else {
            line.push_back(static_cast<char>(b));
        }
    }
    lines->EndUpdate();
}

std::string rpReadStreamString(TStream* stream)
{
    return rpStreamVersion < rpCurrentStreamVersion ? rpReadStringOld(stream) : rpReadString(stream);
}

void rpReadStreamMemo(TStream* stream, TStrings* lines)
{
    if (rpStreamVersion < rpCurrentStreamVersion)
        rpReadMemoOld(stream, lines);
    else
        rpReadMemo(stream, lines);
}

uint16_t rpFontStyleToInt(TFontStyles style)
{
    uint16_t v = 0;
    if (style.Contains(TFontStyle::fsItalic)) v |= 1;
    if (style.Contains(TFontStyle::fsBold)) v |= 2;
    if (style.Contains(TFontStyle::fsUnderline)) v |= 4;
    return v;
}

TFontStyles rpFontStyleFromInt(uint16_t value)
{
    TFontStyles s;
    if (value & 1) s.Include(TFontStyle::fsItalic);
    if (value & 2) s.Include(TFontStyle::fsBold);
    if (value & 4) s.Include(TFontStyle::fsUnderline);
    return s;
}

int32_t rpEncodeFrameWidth(float width)
{
    const double w = width;
    // Widths beyond what the format holds (a file's widest read back, or
    // a script's) are stored as its widest; one that is no number as none.
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    if (std::isnan(w)) return 0;
    if (w == std::floor(w) && w <= 10) return static_cast<int32_t>(std::max(w, lowest));
    // Every stored width below zero is read back as whole units, never as
    // thousandths: a negative fraction goes in as its nearest whole width
    // rather than a thousand times wider.
    if (w < 0) return static_cast<int32_t>(std::max(std::nearbyint(w), lowest));
    // Anything else goes in thousandths. A value of 10 or less would be read
    // back as whole units, so the thinnest non-zero width stored this way is
    // 0.011; widths above 10 are stored in thousandths too, never as
    // themselves.
    auto stored = static_cast<int32_t>(std::clamp(std::nearbyint(w * 1000.0), lowest, highest));
    if (w > 0 && stored <= 10) stored = 11;
    return stored;
}

float rpDecodeFrameWidth(int32_t stored)
{
    return stored <= 10 ? static_cast<float>(stored) : static_cast<float>(stored / 1000.0);
}
