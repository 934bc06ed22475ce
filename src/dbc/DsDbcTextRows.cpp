#include "dbc/DsDbcTextRows.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "dbc/DsShortCopy.h"

namespace {

// Lengths below this are their own mark.
constexpr unsigned long ShortLimit = TDsTextRows::NullMark;

// Rows go into chunks of this size (a row that needs more gets a chunk of
// its own size): the size of the largest blocks of a cache's row arena
// (DsDbcCache.cpp), so that a chunk freed as the cache takes its rows is
// either given back to the system by the allocator or reused whole for the
// cache's next block.
constexpr size_t ChunkSize = 1 << 20;

// The bytes of a longer length ahead of its value (0 for a short one).
size_t LengthBytes(unsigned long Length) {
    if (Length < ShortLimit) return 0;
    if (Length <= 0xFFFF) return 2;
    if (Length <= 0xFFFFFF) return 3;
    return 8;
}

}  // namespace

TDsTextRows::TDsTextRows(size_t ColumnCount)
    : FColumnCount(ColumnCount), FMaxLengths(ColumnCount, 0), FMarks(ColumnCount, 0) {}

TDsTextRows::~TDsTextRows() {
    for (TChunk& chunk : FChunks) FreeChunk(chunk);
}

void TDsTextRows::FreeChunk(TChunk& Chunk) {
    std::free(Chunk.Data);
    Chunk.Data = nullptr;
}

void TDsTextRows::AddChunk(size_t Need) {
    const size_t size = std::max(ChunkSize, Need);
    void* data = std::malloc(size);
    if (!data) throw std::bad_alloc();
    FChunks.push_back({static_cast<uint8_t*>(data), size, 0, FRowCount + 1, 0});
}

void TDsTextRows::Append(const char* const* Values, const unsigned long* Lengths) {
    if (FRowCount == std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
    constexpr size_t limit = std::numeric_limits<size_t>::max() / 4;
    const size_t count = FColumnCount;
    unsigned long* maxLengths = FMaxLengths.data();
    uint8_t* marks = FMarks.data();
    // The marks, the bytes after them, and whether every present value is
    // short and lies in the client's buffer at the distance from the first
    // one that it has here, followed by its zero byte: then the run from the
    // first value to the zero byte of the last is copied at once.
    size_t size = 0;
    bool inPlace = true;
    // Where the values would start in the client's buffer, after the first
    // present value; and that value's place here.
    uintptr_t origin = 0;
    size_t firstAt = SIZE_MAX, lastEnd = 0;
    for (size_t i = 0; i < count; ++i) {
        const char* value = Values[i];
        if (!value) {
            marks[i] = NullMark;
            size += 1;
            continue;
        }
        const unsigned long length = Lengths[i];
        if (length > maxLengths[i]) maxLengths[i] = length;
        if (length >= ShortLimit) {
            if (length > limit || size > limit - length) throw std::bad_alloc();
            inPlace = false;
            const size_t bytes = LengthBytes(length);
            marks[i] = static_cast<uint8_t>(LongMark + (bytes == 2 ? 0 : bytes == 3 ? 1 : 2));
            size += bytes;
        } else {
            marks[i] = static_cast<uint8_t>(length);
            const uintptr_t start = reinterpret_cast<uintptr_t>(value) - size;
            if (firstAt == SIZE_MAX) {
                origin = start;
                firstAt = size;
            }
            inPlace &= (start == origin) & (value[length] == 0);
        }
        size += length + 1;
        lastEnd = size;
    }
    TChunk& chunk = ChunkFor(count + size);
    uint8_t* row = chunk.Data + chunk.Used;
    CopyShort(row, marks, count);
    uint8_t* p = row + count;
    if (inPlace) {
        if (firstAt != SIZE_MAX)
            std::memcpy(p + firstAt, reinterpret_cast<const void*>(origin + firstAt),
                        lastEnd - firstAt);
    } else {
        for (size_t i = 0; i < count; ++i) {
            const char* value = Values[i];
            if (!value) {
                *p++ = 0;
                continue;
            }
            const unsigned long length = Lengths[i];
            if (length < ShortLimit) {
                CopyShort(p, value, length);
            } else {
                const size_t bytes = LengthBytes(length);
                const auto wide = static_cast<uint64_t>(length);
                std::memcpy(p, &wide, bytes);
                p += bytes;
                std::memcpy(p, value, length);
            }
            p += length;
            *p++ = 0;
        }
    }
    chunk.Used += count + size;
    ++chunk.RowCount;
    ++FRowCount;
}

const uint8_t* TDsTextRows::Skip(const uint8_t* P) const {
    TDsTextRowCursor cursor(P, FColumnCount);
    unsigned long length;
    for (size_t i = 0; i < FColumnCount; ++i) cursor.Next(length);
    return cursor.End();
}

const uint8_t* TDsTextRows::RowAt(int32_t Row) {
    if (Row < 1 || Row > FRowCount) return nullptr;
    if (FCursorData && Row == FCursorRow) return FCursorData;
    size_t index;
    const uint8_t* p;
    if (FCursorData && Row == FCursorRow + 1) {
        // The next row in order: where the last one ends, or the next chunk.
        index = FCursorChunk;
        p = FCursorEnd ? FCursorEnd : Skip(FCursorData);
        if (p >= FChunks[index].Data + FChunks[index].Used) {
            ++index;
            p = index < FChunks.size() ? FChunks[index].Data : nullptr;
        }
    } else {
        const auto found = std::upper_bound(
            FChunks.begin(), FChunks.end(), Row,
            [](int32_t R, const TChunk& Chunk) { return R < Chunk.FirstRow; });
        index = static_cast<size_t>(found - FChunks.begin()) - 1;
        p = FChunks[index].Data;
        if (p)
            for (int32_t skip = Row - FChunks[index].FirstRow; skip > 0; --skip) p = Skip(p);
    }
    if (!p) return nullptr;
    FCursorRow = Row;
    FCursorChunk = index;
    FCursorData = p;
    FCursorEnd = nullptr;
    return p;
}

bool TDsTextRows::Read(int32_t Row, char** Values, unsigned long* Lengths) {
    const uint8_t* p = RowAt(Row);
    if (!p) return false;
    TDsTextRowCursor cursor(p, FColumnCount);
    for (size_t i = 0; i < FColumnCount; ++i)
        Values[i] = const_cast<char*>(cursor.Next(Lengths[i]));
    NoteRowEnd(p, cursor.End());
    return true;
}

void TDsTextRows::ReleaseBefore(int32_t Row) {
    while (FFirstKept < FChunks.size()) {
        TChunk& chunk = FChunks[FFirstKept];
        if (chunk.FirstRow + chunk.RowCount > Row) break;
        // The chunk being filled stays.
        if (FFirstKept + 1 == FChunks.size()) break;
        FreeChunk(chunk);
        if (FCursorData && FCursorChunk == FFirstKept) FCursorData = nullptr;
        ++FFirstKept;
    }
}
