// Rows of texts kept compactly for a driver whose client hands each row as
// an array of texts and lengths (and frees it at the next row): a row is a
// length byte per column (a longer length in 2, 4 or 8 more bytes, or the
// mark of a null) followed by each present value and a zero byte. Rows are
// appended into large chunks, so that a reader that will not come back to
// the earlier rows frees their memory at once (ReleaseBefore), chunk by
// chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TDsTextRows {
public:
    explicit TDsTextRows(size_t ColumnCount);
    ~TDsTextRows();
    TDsTextRows(const TDsTextRows&) = delete;
    TDsTextRows& operator=(const TDsTextRows&) = delete;

    size_t GetColumnCount() const { return FColumnCount; }
    int32_t GetRowCount() const { return FRowCount; }

    // Appends a row of ColumnCount values: Values[i] null for a null, else
    // Lengths[i] bytes (a zero byte among them is kept).
    void Append(const char* const* Values, const unsigned long* Lengths);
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
    // Decodes the row at P into Values and Lengths; the byte after it.
    const uint8_t* Decode(const uint8_t* P, char** Values, unsigned long* Lengths) const;
    // The byte after the row at P.
    const uint8_t* Skip(const uint8_t* P) const;
    void FreeChunk(TChunk& Chunk);

    size_t FColumnCount;
    int32_t FRowCount = 0;
    std::vector<TChunk> FChunks;
    // Chunks before this one are released.
    size_t FFirstKept = 0;
    // The row last read and where the next one starts, for reading in order.
    int32_t FCursorRow = 0;
    size_t FCursorChunk = 0;
    size_t FCursorNext = 0;
    std::vector<unsigned long> FMaxLengths;
};
