// Rows of texts kept compactly for a driver whose client hands each row as
// an array of texts and lengths (and frees it at the next row). A row is a
// mark byte per column, then each column's bytes in order: a present value
// as its longer length (when its mark says so), its bytes and a zero byte; a
// null as one byte of no meaning. A mark below LongMark is the length
// itself; NullMark is a null; LongMark + k is a length in 2, 3 or 8 bytes
// (k = 0, 1, 2). A row whose present values all have short lengths and lie
// in the client's buffer as they lie here (each followed by its zero byte, a
// null taking one byte) is copied in one move. Rows are appended into large
// chunks, so that a reader that will not come back to the earlier rows frees
// their memory at once (ReleaseBefore), chunk by chunk.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class TDsTextRows {
public:
    // Mark bytes (see above).
    static constexpr uint8_t NullMark = 251;
    static constexpr uint8_t LongMark = 252;

    explicit TDsTextRows(size_t ColumnCount);
    ~TDsTextRows();
    TDsTextRows(const TDsTextRows&) = delete;
    TDsTextRows& operator=(const TDsTextRows&) = delete;

    size_t GetColumnCount() const { return FColumnCount; }
    int32_t GetRowCount() const { return FRowCount; }

    // Appends a row of ColumnCount values: Values[i] null for a null, else
    // Lengths[i] bytes (a zero byte among them is kept) and one more byte
    // that may be read (a client's text ends with a zero byte).
    void Append(const char* const* Values, const unsigned long* Lengths);
    // Row Row (from 1), for a TDsTextRowCursor; null for a row out of range
    // or released. Valid until the row's chunk is released.
    const uint8_t* RowAt(int32_t Row);
    // A reader that walked the whole of Row, the row RowAt gave last, tells
    // where it ends (the cursor's End): the next row then needs no walk.
    void NoteRowEnd(const uint8_t* Row, const uint8_t* End) {
        if (Row == FCursorData) FCursorEnd = End;
    }
    // Points Values and Lengths (ColumnCount each) at row Row (from 1): each
    // present text is followed by a zero byte; a null has a null pointer
    // and length 0. The pointers stay valid until the row's chunk is
    // released. False for a row out of range or released.
    bool Read(int32_t Row, char** Values, unsigned long* Lengths);
    // The rows before Row will not be read again: every chunk holding only
    // such rows is given back.
    void ReleaseBefore(int32_t Row);
    // The longest value of each column.
    const std::vector<unsigned long>& GetMaxLengths() const { return FMaxLengths; }

private:
    struct TChunk {
        uint8_t* Data;
        size_t Size;
        size_t Used;
        int32_t FirstRow;
        int32_t RowCount;
    };
    // The byte after the row at P.
    const uint8_t* Skip(const uint8_t* P) const;
    // A chunk with Need bytes free at its end.
    TChunk& ChunkFor(size_t Need) {
        if (FChunks.empty() || FChunks.back().Size - FChunks.back().Used < Need) AddChunk(Need);
        return FChunks.back();
    }
    void AddChunk(size_t Need);
    void FreeChunk(TChunk& Chunk);

    size_t FColumnCount;
    int32_t FRowCount = 0;
    std::vector<TChunk> FChunks;
    // Chunks before this one are released.
    size_t FFirstKept = 0;
    // The row last read, where it starts and, when known, where it ends,
    // for reading in order.
    int32_t FCursorRow = 0;
    size_t FCursorChunk = 0;
    const uint8_t* FCursorData = nullptr;
    const uint8_t* FCursorEnd = nullptr;
    std::vector<unsigned long> FMaxLengths;
    // The marks of the row being appended.
    std::vector<uint8_t> FMarks;
};

static_assert(std::endian::native == std::endian::little, "longer lengths are kept little-endian");

// Walks the columns of one row of TDsTextRows in order.
class TDsTextRowCursor {
public:
    TDsTextRowCursor(const uint8_t* Row, size_t ColumnCount)
        : FMark(Row), FValue(Row + ColumnCount) {}

    // The next column's text, followed by a zero byte, and its length; null
    // (and length 0) for a null.
    const char* Next(unsigned long& Length) {
        const uint8_t mark = *FMark++;
        const auto* value = reinterpret_cast<const char*>(FValue);
        if (mark < TDsTextRows::NullMark) {
            Length = mark;
            FValue += mark + 1;
            return value;
        }
        if (mark == TDsTextRows::NullMark) {
            Length = 0;
            FValue += 1;
            return nullptr;
        }
        return NextLong(mark, Length);
    }
    // The byte after the row, once every column has been walked.
    const uint8_t* End() const { return FValue; }

private:
    const char* NextLong(uint8_t Mark, unsigned long& Length) {
        static constexpr size_t Sizes[] = {2, 3, 8};
        const size_t size = Sizes[(Mark - TDsTextRows::LongMark) % 3];
        uint64_t length = 0;
        std::memcpy(&length, FValue, size);
        const auto* value = reinterpret_cast<const char*>(FValue + size);
        Length = static_cast<unsigned long>(length);
        FValue += size + length + 1;
        return value;
    }

    const uint8_t* FMark;
    const uint8_t* FValue;
};
