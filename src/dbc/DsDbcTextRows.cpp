#include "dbc/DsDbcTextRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "dbc/DsShortCopy.h"

namespace {

// Length bytes: below ShortLimit the length itself; then the marks of a
// 16-, 32- or 64-bit length that follows, and of a null.
constexpr uint8_t ShortLimit = 250;
constexpr uint8_t Length16 = 250;
constexpr uint8_t Length32 = 251;
constexpr uint8_t Length64 = 252;
constexpr uint8_t NullMark = 255;

// Rows go into chunks of this size (a row that needs more gets a chunk of
// its own size): the size of the largest blocks of a cache's row arena
// (DsDbcCache.cpp), so that a chunk freed as the cache takes its rows is
// either given back to the system by the allocator or reused whole for the
// cache's next block.
constexpr size_t ChunkSize = 1 << 20;

template <typename T>
T LoadAt(const uint8_t* P) {
    T value;
    std::memcpy(&value, P, sizeof(T));
    return value;
}

}  // namespace

TDsTextRows::TDsTextRows(size_t ColumnCount)
    : FColumnCount(ColumnCount), FMaxLengths(ColumnCount, 0) {}

TDsTextRows::~TDsTextRows() {
    for (TChunk& chunk : FChunks) FreeChunk(chunk);
}

void TDsTextRows::FreeChunk(TChunk& Chunk) {
    std::free(Chunk.Data);
    Chunk.Data = nullptr;
}

void TDsTextRows::Append(const char* const* Values, const unsigned long* Lengths) {
    if (FRowCount == std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
    // The most the row takes: a length byte and 8 length bytes per column,
    // each value and its zero byte.
    size_t need = 9 * FColumnCount;
    for (size_t i = 0; i < FColumnCount; ++i) {
        if (!Values[i]) continue;
        if (Lengths[i] > std::numeric_limits<size_t>::max() / 2 - need) throw std::bad_alloc();
        need += static_cast<size_t>(Lengths[i]) + 1;
    }
    if (FChunks.empty() || FChunks.back().Size - FChunks.back().Used < need) {
        const size_t size = std::max(ChunkSize, need);
        void* data = std::malloc(size);
        if (!data) throw std::bad_alloc();
        FChunks.push_back({static_cast<uint8_t*>(data), size, 0, FRowCount + 1, 0});
    }
    TChunk& chunk = FChunks.back();
    uint8_t* p = chunk.Data + chunk.Used;
    unsigned long* maxLengths = FMaxLengths.data();
    for (size_t i = 0; i < FColumnCount; ++i) {
        if (!Values[i]) {
            *p++ = NullMark;
            continue;
        }
        const unsigned long length = Lengths[i];
        if (length > maxLengths[i]) maxLengths[i] = length;
        if (length < ShortLimit) {
            *p++ = static_cast<uint8_t>(length);
            CopyShort(p, Values[i], length);
            p += length;
            *p++ = 0;
            continue;
        }
        if (length <= 0xFFFF) {
            *p++ = Length16;
            const auto value = static_cast<uint16_t>(length);
            std::memcpy(p, &value, sizeof value);
            p += sizeof value;
        } else if (length <= 0xFFFFFFFFul) {
            *p++ = Length32;
            const auto value = static_cast<uint32_t>(length);
            std::memcpy(p, &value, sizeof value);
            p += sizeof value;
        } else {
            *p++ = Length64;
            const auto value = static_cast<uint64_t>(length);
            std::memcpy(p, &value, sizeof value);
            p += sizeof value;
        }
        std::memcpy(p, Values[i], length);
        p += length;
        *p++ = 0;
    }
    chunk.Used = static_cast<size_t>(p - chunk.Data);
    ++chunk.RowCount;
    ++FRowCount;
}

const uint8_t* TDsTextRows::Decode(const uint8_t* P, char** Values, unsigned long* Lengths) const {
    for (size_t i = 0; i < FColumnCount; ++i) {
        const uint8_t mark = *P++;
        unsigned long length;
        if (mark < ShortLimit) {
            length = mark;
        } else if (mark == NullMark) {
            Values[i] = nullptr;
            Lengths[i] = 0;
            continue;
        } else if (mark == Length16) {
            length = LoadAt<uint16_t>(P);
            P += 2;
        } else if (mark == Length32) {
            length = LoadAt<uint32_t>(P);
            P += 4;
        } else {
            length = static_cast<unsigned long>(LoadAt<uint64_t>(P));
            P += 8;
        }
        Values[i] = reinterpret_cast<char*>(const_cast<uint8_t*>(P));
        Lengths[i] = length;
        P += length + 1;
    }
    return P;
}

const uint8_t* TDsTextRows::Skip(const uint8_t* P) const {
    for (size_t i = 0; i < FColumnCount; ++i) {
        const uint8_t mark = *P++;
        if (mark < ShortLimit)
            P += mark + 1;
        else if (mark == Length16)
            P += 2 + LoadAt<uint16_t>(P) + 1;
        else if (mark == Length32)
            P += 4 + LoadAt<uint32_t>(P) + 1;
        else if (mark == Length64)
            P += 8 + static_cast<size_t>(LoadAt<uint64_t>(P)) + 1;
    }
    return P;
}

bool TDsTextRows::Read(int32_t Row, char** Values, unsigned long* Lengths) {
    if (Row < 1 || Row > FRowCount) return false;
    size_t index;
    const uint8_t* p;
    if (FCursorRow > 0 && Row == FCursorRow + 1 && FCursorChunk < FChunks.size()) {
        // The next row in order: where the last one ended, or the next chunk.
        index = FCursorChunk;
        if (FCursorNext >= FChunks[index].Used) {
            ++index;
            p = index < FChunks.size() ? FChunks[index].Data : nullptr;
        } else {
            p = FChunks[index].Data ? FChunks[index].Data + FCursorNext : nullptr;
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
    if (!p) return false;
    const uint8_t* next = Decode(p, Values, Lengths);
    FCursorRow = Row;
    FCursorChunk = index;
    FCursorNext = static_cast<size_t>(next - FChunks[index].Data);
    return true;
}

void TDsTextRows::ReleaseBefore(int32_t Row) {
    while (FFirstKept < FChunks.size()) {
        TChunk& chunk = FChunks[FFirstKept];
        if (chunk.FirstRow + chunk.RowCount > Row) break;
        // The chunk being filled stays.
        if (FFirstKept + 1 == FChunks.size()) break;
        FreeChunk(chunk);
        ++FFirstKept;
    }
}
