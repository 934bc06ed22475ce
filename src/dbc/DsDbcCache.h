// Row buffers and the row accessor. A row buffer is one flat block that
// holds one row: a 6-byte header, then per column a null byte (NullBit set:
// null; a Boolean, Byte, Short, Integer, Long, Double, Date, Time,
// Timestamp, String, Bytes, AsciiStream or BinaryStream column may carry
// InexactBit beside it, see MarkInexact)
// followed by the value in a fixed-width slot. The cached result sets keep
// their rows in it, the update resolvers read old and new rows through it and
// the datasets use the same layout for their record buffers.
//
// Slots by type: Boolean 2 (16-bit, -1 for true), Byte 1, Short 2, Integer 4,
// Long 8, Float 4, Double 8, BigDecimal 17 (an exact decimal: the 128-bit
// unscaled value, then its scale; scale 254 marks a value of more than 38
// digits, kept by a pointer to its plain text, which the process keeps
// once for each such value; scale 255 one that is no number or past the
// texts' limit, kept as an 80-bit extended in the first 10 bytes), String
// precision + 1 (zero-terminated; the text's length in bytes, a zero byte
// inside it counted, is kept in StringLengthSize bytes before the column's
// null byte, so a text reads whole without a scan), UnicodeString 2 * precision + 2
// (zero-terminated 16-bit), Bytes precision + 2 (16-bit length, then the
// bytes), Date/Time/Timestamp 8 (a TDateTime double), the stream types a
// pointer to a counted IDsBlob reference, Unknown 0. In the rows of an
// accessor with an arena a stream slot may instead point at a small text kept
// in the arena (the pointer's low bit set): it reads as a blob of that text,
// and a private blob replaces it when the cell is written.
//
// Packed rows. A cached result set keeps each fetched row packed, at its real
// size instead of its widest: the same header with PackedRowFlag set in
// BookmarkFlag, then the columns in order, each fixed-size one as in the full
// layout (null byte and slot) but the compact ones below, each String,
// UnicodeString and Bytes column as a reference: its null byte and the
// distance from the reference
// to its value, in 16 bits when every packed row of the accessor is shorter
// than 64 KiB, else in 32; and each BigDecimal column in a compact slot of
// 8 bytes after its null byte: the unscaled value in 7 bytes and the scale,
// or, for a value that does not fit there (a wider unscaled value, or one of
// more digits than a decimal keeps), CompactEscape in place of the scale and
// the 32-bit distance to the full 17-byte slot value, kept among the values
// after the fixed part (as a zero byte and the slot's bytes); in rows shorter
// than 64 KiB each Date column in 4 bytes likewise: the whole days as a
// 32-bit number, or a number beyond them and the distance to the full value
// of any other moment, or of a date marked inexact (its full value's null
// byte keeps the mark; a null compact slot keeps it in its own null byte).
// Readers see a compact column's value in the full form
// (the accessor widens it for them). The values follow the fixed part (in
// column order as PackBuffer writes them; in the order written as a packed
// fill writes them, with the small stream texts of the row among them, and
// the escaped compact values last), each as a zero byte and the bytes of
// the slot in use: the 16-bit characters and their terminator, or the
// 16-bit length and the bytes; but a String's as its length (one byte, or
// LongTextMark and 4 bytes), its bytes and a terminator. A null column has
// no value. So every column of a
// packed row is found in O(1): fixed ones at a packed offset computed once
// per accessor, variable ones through their reference. Fixed columns that
// follow each other lie alike in both layouts, so packing and unpacking copy
// each such run at once, and each present value once (PackBuffer, and the
// copy functions). The accessor reads packed rows as it reads full ones:
// every getter, IsNull, CompareBuffers and GetValue answer the same, GetPChar
// points into the packed value, and CopyBuffer, CloneBuffer, MoveBuffer and
// CopyColumns unpack a packed source into a full-layout destination, sharing
// or cloning blobs as for a full row. A packed row never grows: its header
// and its other fixed and stream slots may be written in place, but writing
// a variable or compact column of a packed row (even SetNull) but while it
// is filled, or copying into one, raises "Internal error". Packed rows are
// carved from an arena, never go to its free list and stay until the arena
// goes; DisposeBuffer of one releases its blobs only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcResultSetMetadata.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsShortCopy.h"

// The state of a row in a cached result set.
enum TDsRowUpdateType : uint8_t { utUnmodified, utModified, utInserted, utDeleted };

#pragma pack(push, 1)
// The header of a row buffer; the column area follows it.
struct TDsRowBuffer {
    // The row's identity in a cached result set; 0 after InitBuffer, -1
    // after ClearBuffer.
    int32_t Index;
    TDsRowUpdateType UpdateType;
    // Kept for the datasets, which use small values; the accessor writes 0
    // in a full row and PackedRowFlag in a packed one.
    uint8_t BookmarkFlag;
};
#pragma pack(pop)
static_assert(sizeof(TDsRowBuffer) == 6, "the row header is 6 bytes");

inline constexpr int32_t RowHeaderSize = static_cast<int32_t>(sizeof(TDsRowBuffer));

// The bit of BookmarkFlag that marks a packed row (see above).
inline constexpr uint8_t PackedRowFlag = 0x80;

inline bool IsPackedRow(const TDsRowBuffer* Buffer) {
    return (Buffer->BookmarkFlag & PackedRowFlag) != 0;
}

// Row buffers of one size carved from large blocks, packed rows of any size
// and the small texts of stream cells kept beside them, for a holder of many
// rows (a cached result set): no heap allocation per row or per small text,
// and a released full-size buffer is reused. Everything goes back at once
// when the arena is destroyed, which must come after every buffer it gave out
// has been cleared.
class TDsRowArena {
public:
    explicit TDsRowArena(int32_t RowSize);
    ~TDsRowArena();
    TDsRowArena(const TDsRowArena&) = delete;
    TDsRowArena& operator=(const TDsRowArena&) = delete;

    // An uninitialised buffer of the row size.
    TDsRowBuffer* Allocate();
    // Puts a buffer of Allocate on the free list; a packed row is ignored
    // (it is too short to be handed out again as a full one).
    void Release(TDsRowBuffer* Buffer);
    // Size uninitialised bytes for a packed row, PackedAlign-byte aligned
    // (its values are read by copying); never reused. The packed row last
    // allocated, at Row, may then be cut to the Used bytes it took
    // (FitPacked), before anything else is allocated.
    void* AllocatePacked(size_t Size) {
        Size = (Size + PackedAlign - 1) & ~(PackedAlign - 1);
        if (Size > FLeft) return Carve(Size);
        void* result = FNext;
        FNext += Size;
        FLeft -= Size;
        return result;
    }
    void FitPacked(void* Row, size_t Used) {
        uint8_t* end = static_cast<uint8_t*>(Row) + ((Used + PackedAlign - 1) & ~(PackedAlign - 1));
        FLeft += static_cast<size_t>(FNext - end);
        FNext = end;
        // Packed rows are written one after another into memory that is
        // seldom in the cache any more: the lines of the next few are asked
        // for ahead of their writes.
        const uint8_t* asked = FAsked < end ? end : FAsked;
        const uint8_t* ahead = end + std::min(FLeft, AskAhead);
        for (; asked < ahead; asked += 64) __builtin_prefetch(asked, 1);
        FAsked = asked;
    }
    // A copy of Text, of at most TDsRowAccessor::InlineBlobLimit bytes
    // ("Internal error" otherwise), that lives as long as the arena: its
    // length as a TTextLength, then the bytes; 8-byte aligned.
    const void* StoreText(std::string_view Text);
    using TTextLength = uint16_t;

    // The alignment of everything the arena gives out but packed rows, and
    // of those (read by copying; a small text in one aligns itself).
    static constexpr size_t Align = 8;
    static constexpr size_t PackedAlign = 1;

private:
    void* Carve(size_t Size);

    // How far ahead of the packed rows written their memory is asked for,
    // and up to where it was (FitPacked).
    static constexpr size_t AskAhead = 1024;
    const uint8_t* FAsked = nullptr;
    size_t FRowStride;
    std::vector<std::unique_ptr<uint8_t[]>> FBlocks;
    uint8_t* FNext = nullptr;
    size_t FLeft = 0;
    size_t FHeld = 0;
    void* FFree = nullptr;
};

// Reads and writes row buffers of one shape, built once from the column
// descriptions. It works on its current buffer, which its users set freely;
// it frees only the buffer it made with Alloc, when Dispose is called.
//
// Column numbers count from 1. Every column access checks that a buffer is
// assigned ("Row buffer is not assigned") and the column number ("Column with
// index %d is not accessable"). The getters report nulls through IsNull and
// give the type's zero value for them. Conversions never raise: unreadable
// numbers and dates give 0, long texts are cut to the precision. A String or
// Bytes value cut so is remembered (TakeCutValue): a holder whose columns may
// hold more than they declare lays its rows out again, wider, and writes the
// value once more.
class TDsRowAccessor : public TObject {
public:
    explicit TDsRowAccessor(const TDsColumnInfoList& ColumnsInfo);
    ~TDsRowAccessor() override;
    // An accessor of this one's layout (as one made from the same columns),
    // with no buffer, no arena and no row being filled.
    std::unique_ptr<TDsRowAccessor> WithSameLayout() const;
    // What an accessor takes of a column info: its type, its precision and
    // its name (not case-sensitive).
    struct TColumnShape {
        TDsSQLType Type;
        int32_t Precision;
        std::string_view Name;
        // A String column of durations, ordered so.
        bool Duration = false;
    };
    // An accessor as one made from column infos of these shapes would be,
    // made from this one when they are laid out as its columns are (only
    // the names differ); null when they are laid out otherwise.
    std::unique_ptr<TDsRowAccessor> WithLayoutFor(const std::vector<TColumnShape>& Shapes) const;
    // Tells layouts apart: the same for this accessor and its copies, new
    // for every accessor made from columns (an address may be reused by a
    // later accessor of another layout, this number is not).
    uint64_t LayoutId() const { return FLayoutId; }

    int32_t GetRowSize() const { return FRowSize; }
    int32_t GetColumnsSize() const { return FColumnsSize; }
    int32_t GetColumnCount() const { return FColumnCount; }
    TDsRowBuffer* GetRowBuffer() const { return FBuffer; }
    void SetRowBuffer(TDsRowBuffer* Value) { FBuffer = Value; }
    // Buffers come from Arena (not owned) instead of the heap; set it before
    // the first AllocBuffer and keep it until the last DisposeBuffer.
    void SetArena(TDsRowArena* Arena) { FArena = Arena; }

    // The shape of column ColumnIndex (1-based).
    const std::string& GetColumnName(int32_t ColumnIndex) const;
    bool GetColumnCase(int32_t ColumnIndex) const;
    TDsSQLType GetColumnType(int32_t ColumnIndex) const;
    // The same for a column number the caller knows to be valid.
    TDsSQLType ColumnTypeOf(int32_t ColumnIndex) const {
        return FColumns[static_cast<size_t>(ColumnIndex - 1)].Type;
    }
    int32_t GetColumnLength(int32_t ColumnIndex) const;
    // The offset of the column's null byte in the column area.
    int32_t GetColumnOffset(int32_t ColumnIndex) const;

    // A new buffer of RowSize bytes, initialised; release it with DisposeBuffer.
    void AllocBuffer(TDsRowBuffer*& Buffer);
    // Like AllocBuffer, for a buffer about to be filled column by column:
    // only the header and the null bytes are written; the value bytes are
    // left as the memory holds them (a null column's slot is never read).
    void AllocBufferForFill(TDsRowBuffer*& Buffer);
    // Index 0, every column null.
    void InitBuffer(TDsRowBuffer* Buffer);
    // Releases the blobs; index -1, every column null. A packed row stays packed.
    void ClearBuffer(TDsRowBuffer* Buffer);
    // Releases the blobs, then frees it; null is ignored. Of a packed row
    // only the blobs are released: its bytes stay in its arena.
    void DisposeBuffer(TDsRowBuffer* Buffer);
    // Releases the blobs of a buffer about to be freed, or made again by
    // InitBuffer before it is read: nothing else of it is written.
    void ReleaseBufferBlobs(TDsRowBuffer* Buffer) {
        if (Buffer && FHasBlobs) ReleaseBlobs(Buffer);
    }
    // DisposeBuffer of each of Count buffers, the bytes it reads of each
    // (many rows, far apart in memory) asked for a few buffers ahead.
    void DisposeBuffers(TDsRowBuffer* const* Buffers, size_t Count);
    // A count of the blob references any accessor of this process has put
    // into a stream slot of a packed row in place (not by PackBuffer): a
    // holder of packed rows that finds it unchanged since it made them
    // knows that they hold only the blobs PackBuffer moved into them.
    static uint64_t PackedRowBlobsPlaced();
    // Dest, a full row, becomes a copy of Source sharing Source's blobs; the
    // copy of a packed row is a full row.
    void CopyBuffer(TDsRowBuffer* Source, TDsRowBuffer* Dest);
    // CopyBuffer, then ClearBuffer of Source.
    void MoveBuffer(TDsRowBuffer* Source, TDsRowBuffer* Dest);
    // Dest becomes a copy of Source with private copies of Source's blobs.
    void CloneBuffer(TDsRowBuffer* Source, TDsRowBuffer* Dest);
    // A packed copy of Source, a full row, carved from the arena (an arena is
    // needed). Source's blob references move to the copy, leaving those
    // stream columns null; texts kept in the arena are shared, and Source
    // keeps all else. *SourceWhole, when asked, tells whether Source still
    // holds the whole row (no blob moved out of it).
    TDsRowBuffer* PackBuffer(TDsRowBuffer* Source, bool* SourceWhole = nullptr);
    // Filling a packed row at once, without a full row to pack (an arena is
    // needed): BeginPackedFill carves a new packed row from the arena, every
    // column null, and makes it the current buffer; the setters then write
    // into it as into a full row (a text, bytes or wide text goes after the
    // values before it, a small stream text too), each variable column at
    // most once, or again before the next variable one; EndPackedFill gives
    // the row, cut to what it took. CancelPackedFill drops the row being
    // filled (its blobs released) and gives its bytes back.
    void BeginPackedFill();
    TDsRowBuffer* EndPackedFill();
    // The same two inline, for a reader that fills its rows one after
    // another: their common case at once, any other through them.
    [[gnu::always_inline]] void BeginPackedRow() {
        if (!FArena || FFillWideTouched) return BeginPackedFill();
        StartPackedRow();
    }
    // BeginPackedRow for a row of a run read at once: the new row's header
    // says Index (and unmodified, as every new packed row).
    [[gnu::always_inline]] TDsRowBuffer* BeginPackedRunRow(int32_t Index) {
        BeginPackedRow();
        FBuffer->Index = Index;
        return FBuffer;
    }
    [[gnu::always_inline]] TDsRowBuffer* EndPackedRow() {
        if (!FFillTail || FFillColumn || FFillNulledReference || FFillWideTouched) return EndPackedFill();
        FArena->FitPacked(FBuffer, static_cast<size_t>(FFillTail - reinterpret_cast<uint8_t*>(FBuffer)));
        FFillTail = nullptr;
        return FBuffer;
    }
    void CancelPackedFill();
    // A packed row is being filled (between BeginPackedFill and its end).
    bool IsFillingPacked() const { return FFillTail != nullptr; }
    // For a reader filling many packed rows column by column: the packed
    // row being filled as bytes (null when none is), and where a column of
    // type Integer, Long, Double, Time or Timestamp has its null byte in
    // it (0 for any other column, or one out of range), resolved once;
    // FillAt then writes such a column's value there as FillValue would.
    uint8_t* PackedFillRow() const {
        return FFillTail && FBuffer && IsPackedRow(FBuffer) ? reinterpret_cast<uint8_t*>(FBuffer) : nullptr;
    }
    int32_t PackedFillOffset(int32_t ColumnIndex) const {
        if (ColumnIndex < 1 || ColumnIndex > FColumnCount) return 0;
        const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
        switch (column.Type) {
            case stInteger:
            case stLong:
            case stDouble:
            case stTime:
            case stTimestamp: return column.Offsets[1];
            default: return 0;
        }
    }
    template <typename T>
    static void FillAt(uint8_t* Row, int32_t Offset, T Value) {
        StoreFixed(Row + Offset, Value);
    }
    // The same for the variable and compact columns of a reader that writes
    // each column of a packed row being filled once, in turn, and nothing
    // else in between: where a String, a compact Date or BigDecimal or an
    // AsciiStream column lies in the packed row, resolved once (Form dfNone
    // for any other column, or one out of range). The Fill...At functions
    // then write its value there as FillString, FillDate, FillDecimalText
    // and SetBlobText would; a date, decimal or text that does not go in
    // so (false) is left to those.
    enum TDirectForm : uint8_t { dfNone, dfString, dfCompactDay, dfCompactDecimal, dfInlineText };
    struct TDirectColumn {
        // The null byte (a String's reference) in the packed row.
        int32_t Offset = 0;
        // A String's room in bytes; a compact column's mark in FFillDecimals.
        int32_t Room = 0;
        uint8_t VariableFlag = 0;
        TDirectForm Form = dfNone;
    };
    TDirectColumn DirectColumnOf(int32_t ColumnIndex) const;
    [[gnu::always_inline]] void FillStringAt(uint8_t* Row, int32_t ColumnIndex, const TDirectColumn& Column,
                                             std::string_view Text) {
        if (Text.size() > static_cast<size_t>(Column.Room)) [[unlikely]] {
            NoteCutAt(ColumnIndex, Text.size());
            Text = Text.substr(0, static_cast<size_t>(Column.Room));
        }
        SettleFill();
        uint8_t* reference = Row + Column.Offset;
        uint8_t* value = FFillTail;
        reference[0] = 0;
        StoreDistance(reference, static_cast<uint32_t>(value - reference), Column.VariableFlag);
        FFillTail = StorePackedString(value, Text);
    }
    [[gnu::always_inline]] bool FillDayAt(uint8_t* Row, const TDirectColumn& Column, TDateTime Value) {
        int32_t days;
        if (!CompactDays(Value, days)) return false;
        StoreFixed(Row + Column.Offset, days);
        FFillDecimals[static_cast<size_t>(Column.Room)] = CompactStoredMark;
        return true;
    }
    [[gnu::always_inline]] bool FillDecimalTextAt(uint8_t* Row, const TDirectColumn& Column, std::string_view Text) {
        bool negative;
        uint64_t magnitude;
        int32_t scale;
        // A plain decimal whose unscaled value the compact slot's 7 bytes keep.
        if (!ReadPlainDecimal(Text, 18, negative, magnitude, scale) || magnitude >= (uint64_t{1} << 55))
            return false;
        const int64_t unscaled = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        return FillDecimalAt(Row, Column, unscaled, scale);
    }
    // The same for a decimal held as its unscaled value and scale (as
    // FillDecimal would put it in the compact slot).
    [[gnu::always_inline]] bool FillDecimalAt(uint8_t* Row, const TDirectColumn& Column, int64_t Unscaled,
                                              int32_t Scale) {
        if (!PutCompactDecimal(Row + Column.Offset, Unscaled, Scale)) return false;
        FFillDecimals[static_cast<size_t>(Column.Room)] = CompactStoredMark;
        return true;
    }
    [[gnu::always_inline]] bool FillTextAt(uint8_t* Row, const TDirectColumn& Column, std::string_view Text) {
        if (Text.size() > InlineBlobLimit) return false;
        PutFillText(Row + Column.Offset, Text);
        return true;
    }
    // The bytes a packed copy of Buffer takes (Buffer full or packed).
    size_t PackedSize(TDsRowBuffer* Buffer);
    // The same columns at the same places as Other's rows, full and packed.
    bool HasLayoutOf(const TDsRowAccessor& Other) const;
    // Where column ColumnIndex lies in a packed row of this layout, for a
    // reader that finds its value there itself: its null byte's offset from
    // the start of the row, and what follows it there.
    enum TPackedForm : uint8_t {
        pfFixed,          // the value, as in a full row
        pfTextReference,  // a String's reference (a 16-bit distance, or a
                          // 32-bit one with WideReference) to its packed value
        pfCompactDay,     // a compact Date slot (see CompactDay)
        pfCompactDecimal, // a compact BigDecimal slot (see CompactUnscaled)
        pfOther           // the reference of a UnicodeString or Bytes value
    };
    struct TPackedPlace {
        int32_t Offset = 0;
        TPackedForm Form = pfFixed;
        bool WideReference = false;
    };
    TPackedPlace PackedPlaceOf(int32_t ColumnIndex) const;
    // Whether a stream column of Buffer (full or packed) holds a blob
    // reference of its own (not a text kept in an arena).
    bool HoldsBlobReferences(const TDsRowBuffer* Buffer) const {
        // A stream slot lies alike in both layouts, at its own offset.
        const size_t side = IsPackedRow(Buffer) ? 1 : 0;
        for (int32_t index : FStreamColumns) {
            const uint8_t* slot = reinterpret_cast<const uint8_t*>(Buffer) +
                                  FColumns[static_cast<size_t>(index)].Offsets[side];
            if (!IsNullByte(slot[0]) && !IsInline(slot) && Holder(slot)) return true;
        }
        return false;
    }
    // A value was cut and not taken yet (TakeCutValue answers true).
    bool HasCutValue() const { return FCutColumn != 0; }
    // The longest String or Bytes value cut to its column's room since the
    // last call (by a setter, a fill or CopyRowOf): true with its column and
    // its whole length in bytes, and forgotten; false when none was cut.
    bool TakeCutValue(int32_t& ColumnIndex, size_t& Size) {
        if (FCutColumn == 0) return false;
        ColumnIndex = FCutColumn;
        Size = FCutSize;
        FCutColumn = 0;
        FCutSize = 0;
        return true;
    }
    // The bytes of the value of a String, Bytes or stream column of the
    // current buffer (0 for a null one, or another type).
    size_t ValueLength(int32_t ColumnIndex);
    // Dest, a full row of this accessor, takes the header (as a full row)
    // and the columns of Source, a full or packed row of From: an accessor
    // of the same columns in which a String or Bytes column may be narrower,
    // or kept here as a stream of its type's kind (AsciiStream for a String,
    // BinaryStream for Bytes). Blobs are shared; a text From keeps in its
    // arena is copied (to this accessor's arena, when it has one).
    void CopyRowOf(TDsRowAccessor& From, TDsRowBuffer* Source, TDsRowBuffer* Dest);
    // Dest's columns become those of Source, a row of an accessor with this
    // layout (its arena may be another's): one block copy, or from a packed
    // row one copy per run of fixed slots and one per text; Dest shares
    // Source's blobs. A text kept in Source's arena becomes a blob of Dest's
    // own, so Dest never points into the arena, unless ShareArenaTexts: then
    // Dest points at the text too, and the caller keeps that arena until it
    // has called DetachArenaTexts on Dest or cleared it. Dest's header stays.
    void CopyColumns(TDsRowBuffer* Source, TDsRowBuffer* Dest, bool ShareArenaTexts = false);
    // Each text a full row points at in an arena becomes a blob of its own.
    void DetachArenaTexts(TDsRowBuffer* Buffer);
    // -1, 0 or 1 over ColumnIndices; ColumnDirs true = ascending; a null
    // sorts before a value.
    int CompareBuffers(TDsRowBuffer* Buffer1, TDsRowBuffer* Buffer2,
                       const TIntegerDynArray& ColumnIndices, const TBooleanDynArray& ColumnDirs);

    // The same on the current buffer.
    TDsRowBuffer* Alloc();
    void Dispose();
    void Clear();
    void MoveFrom(TDsRowBuffer* Source);
    void CloneFrom(TDsRowBuffer* Source);

    // The blob reference of a stream column of any buffer (null for a null
    // column). Storing releases the old reference of a non-null column; the
    // column is null exactly when Value is null.
    IDsBlobPtr GetBlobObject(TDsRowBuffer* Buffer, int32_t ColumnIndex);
    // The text a stream column of any buffer keeps in an arena, without a
    // blob made for it; false when the column holds no such text (null, or
    // a blob).
    bool GetArenaText(TDsRowBuffer* Buffer, int32_t ColumnIndex, std::string_view& Text);
    void SetBlobObject(TDsRowBuffer* Buffer, int32_t ColumnIndex, const IDsBlobPtr& Value);

    // Raises the check errors, and "Convertion is not possible for column %d
    // from %s to %s" when the column's type cannot be read as ResultType.
    void CheckColumnConversion(int32_t ColumnIndex, TDsSQLType ResultType);
    // The value slot of the column; for a variable column of a packed row,
    // only the bytes of its value, fewer than GetColumnDataSize. A String
    // column's text in a full row is read up to its first zero byte once
    // its slot has been handed out here (its length is no longer known).
    void* GetColumnData(int32_t ColumnIndex, bool& IsNull);
    int32_t GetColumnDataSize(int32_t ColumnIndex);
    // A stream column without a blob, or with an empty one, is null too.
    bool IsNull(int32_t ColumnIndex);
    // False for a BigDecimal column holding a value of more digits than its
    // slot keeps exactly, and for a column marked by MarkInexact; true for
    // every other column.
    bool IsExact(int32_t ColumnIndex);
    // Marks a Boolean, Byte, Short, Integer, Long, Double, Date, Time,
    // Timestamp, String, Bytes, AsciiStream or BinaryStream column of the
    // current buffer (full, or packed) whose value, or null, stands for a
    // stored value the row does not hold exactly: one a reader could not
    // read as the column's type, or only changed. The mark is a bit of the
    // column's null byte beside the null bit (NullBit; a String's or Bytes'
    // reference in a packed row): copies of the row keep it, every write of
    // the column clears it. Other columns are left.
    // A present compact Date of a packed row is marked while the row is
    // filled (it is then kept escaped) or where it is escaped already; any
    // other raises "Internal error".
    void MarkInexact(int32_t ColumnIndex);
    static constexpr uint8_t NullBit = 1;
    static constexpr uint8_t InexactBit = 0x10;
    // Whether a column's null byte says null (whatever its mark).
    [[gnu::always_inline]] static bool IsNullByte(uint8_t NullByte) { return (NullByte & NullBit) != 0; }
    static constexpr bool IsMarkable(TDsSQLType Type) {
        return Type == stBoolean || Type == stByte || Type == stShort || Type == stInteger || Type == stLong ||
               Type == stDouble || Type == stDate || Type == stTime || Type == stTimestamp || Type == stString ||
               Type == stUnicodeString || Type == stBytes || Type == stAsciiStream || Type == stBinaryStream;
    }

    // Points into the buffer for a String column (the text ends at its first
    // zero byte there); otherwise the text of GetString, kept until the next
    // call. Null for a null column.
    const char* GetPChar(int32_t ColumnIndex, bool& IsNull);
    // The whole text of a String column, zero bytes inside it included,
    // where it lies in the current buffer (empty for a null): true; false
    // for any other column (nothing checked, nothing read).
    bool GetStringView(int32_t ColumnIndex, std::string_view& Text, bool& IsNull) {
        const TColumn* column = ColumnOf(ColumnIndex, stString, stString);
        if (!column) return false;
        const uint8_t* nullByte = NullByteIn(FBuffer, *column);
        IsNull = IsNullByte(nullByte[0]);
        Text = IsNull ? std::string_view() : StringAt(FBuffer, *column, nullByte);
        return true;
    }
    // The getters and setters below read or write a column of the type
    // they name at once, inline; any other case (a conversion, an error)
    // takes the general path of the same name.
    std::string GetString(int32_t ColumnIndex, bool& IsNull) {
        if (const TColumn* column = ColumnOf(ColumnIndex, stString, stString)) {
            const uint8_t* nullByte = NullByteIn(FBuffer, *column);
            IsNull = IsNullByte(nullByte[0]);
            if (IsNull) return {};
            return std::string(StringAt(FBuffer, *column, nullByte));
        }
        // A stream column holding a text in the arena (or null).
        if (const uint8_t* slot = FixedSlotOf(ColumnIndex, stAsciiStream, stBinaryStream)) {
            if (IsNullByte(slot[0])) {
                IsNull = true;
                return {};
            }
            if (IsInline(slot)) {
                IsNull = false;
                return std::string(InlineText(slot));
            }
        }
        return GetStringAny(ColumnIndex, IsNull);
    }
    std::u16string GetUnicodeString(int32_t ColumnIndex, bool& IsNull);
    bool GetBoolean(int32_t ColumnIndex, bool& IsNull);
    int8_t GetByte(int32_t ColumnIndex, bool& IsNull);
    int16_t GetShort(int32_t ColumnIndex, bool& IsNull);
    int32_t GetInt(int32_t ColumnIndex, bool& IsNull) {
        if (const uint8_t* slot = FixedSlotOf(ColumnIndex, stInteger, stInteger))
            return LoadFixed<int32_t>(slot, IsNull);
        return GetIntAny(ColumnIndex, IsNull);
    }
    int64_t GetLong(int32_t ColumnIndex, bool& IsNull) {
        // A long column, or an integer one widened (as keys are read by
        // searches), found in one look.
        if (const TColumn* column = ColumnOf(ColumnIndex, stInteger, stLong)) {
            const uint8_t* slot =
                reinterpret_cast<const uint8_t*>(FBuffer) + column->Offsets[IsPackedRow(FBuffer) ? 1 : 0];
            if (column->Type == stLong) return LoadFixed<int64_t>(slot, IsNull);
            return LoadFixed<int32_t>(slot, IsNull);
        }
        return GetLongAny(ColumnIndex, IsNull);
    }
    float GetFloat(int32_t ColumnIndex, bool& IsNull);
    double GetDouble(int32_t ColumnIndex, bool& IsNull) {
        // One look at the column for a double and a decimal alike.
        if (const TColumn* column = ColumnOf(ColumnIndex, stDouble, stBigDecimal)) {
            const bool packed = IsPackedRow(FBuffer);
            const uint8_t* slot = reinterpret_cast<const uint8_t*>(FBuffer) + column->Offsets[packed ? 1 : 0];
            if (column->Type == stDouble) {
                if (column->Compact == 0) return LoadFixed<double>(slot, IsNull);
            } else if (!packed || column->Compact != 0) {
                // A decimal whose digits and scale a double divides exactly,
                // read in place (the compact slot of a packed row, the full
                // slot of a full one): rounded once, as DecimalToDouble
                // rounds it.
                if (slot[0] != 0) {
                    IsNull = true;
                    return 0;
                }
                int64_t unscaled = 0;
                uint8_t scale = UINT8_MAX;
                if (packed) {
                    unscaled = CompactUnscaled(slot);
                    scale = slot[CompactDecimalScaleByte];
                } else {
                    __int128 wide;
                    std::memcpy(&wide, slot + 1, sizeof(wide));
                    if (wide >= INT64_MIN && wide <= INT64_MAX) {
                        unscaled = static_cast<int64_t>(wide);
                        scale = slot[1 + sizeof(wide)];
                    }
                }
                if (double result; TryExactDecimalToDouble(unscaled, scale, result)) {
                    IsNull = false;
                    return result;
                }
            }
        }
        return GetDoubleAny(ColumnIndex, IsNull);
    }
    long double GetBigDecimal(int32_t ColumnIndex, bool& IsNull);
    TByteDynArray GetBytes(int32_t ColumnIndex, bool& IsNull);
    TDateTime GetDate(int32_t ColumnIndex, bool& IsNull) {
        if (TDateTime moment; ReadMoment(ColumnIndex, IsNull, moment)) return WholeDays(moment);
        return WholeDays(GetTimestampAny(ColumnIndex, IsNull));
    }
    TDateTime GetTime(int32_t ColumnIndex, bool& IsNull);
    TDateTime GetTimestamp(int32_t ColumnIndex, bool& IsNull) {
        if (TDateTime moment; ReadMoment(ColumnIndex, IsNull, moment)) return moment;
        return GetTimestampAny(ColumnIndex, IsNull);
    }
    // A new stream with the blob's bytes; null without a blob or with an
    // empty one.
    std::unique_ptr<TStream> GetAsciiStream(int32_t ColumnIndex, bool& IsNull);
    std::unique_ptr<TStream> GetUnicodeStream(int32_t ColumnIndex, bool& IsNull);
    std::unique_ptr<TStream> GetBinaryStream(int32_t ColumnIndex, bool& IsNull);
    // The blob of a stream column; one without a blob gets a new empty one
    // (and stops being null). Other columns give a new blob of their text.
    IDsBlobPtr GetBlob(int32_t ColumnIndex, bool& IsNull);
    TDsVariant GetValue(int32_t ColumnIndex);

    void SetNull(int32_t ColumnIndex) {
        // Of a full row, any column but a stream (which may hold a blob).
        if (uint8_t* slot = FullSlotOf(ColumnIndex, stUnknown, stTimestamp)) {
            slot[0] = 1;
            return;
        }
        SetNullAny(ColumnIndex);
    }
    // A stream column that was null becomes present without a blob.
    void SetNotNull(int32_t ColumnIndex);
    // The setters convert to the column's type and clear the null byte; a
    // column whose type the value cannot go to is left unchanged.
    void SetBoolean(int32_t ColumnIndex, bool Value);
    void SetByte(int32_t ColumnIndex, int8_t Value) { SetLongAny(ColumnIndex, Value); }
    void SetShort(int32_t ColumnIndex, int16_t Value) { SetLongAny(ColumnIndex, Value); }
    void SetInt(int32_t ColumnIndex, int32_t Value) {
        if (uint8_t* slot = FullSlotOf(ColumnIndex, stInteger, stInteger)) return StoreFixed(slot, Value);
        SetLongAny(ColumnIndex, Value);
    }
    void SetLong(int32_t ColumnIndex, int64_t Value) {
        if (uint8_t* slot = FullSlotOf(ColumnIndex, stLong, stLong)) return StoreFixed(slot, Value);
        SetLongAny(ColumnIndex, Value);
    }
    void SetFloat(int32_t ColumnIndex, float Value) { SetBigDecimalAny(ColumnIndex, Value); }
    void SetDouble(int32_t ColumnIndex, double Value) {
        if (uint8_t* slot = FullSlotOf(ColumnIndex, stDouble, stDouble)) return StoreFixed(slot, Value);
        SetBigDecimalAny(ColumnIndex, Value);
    }
    void SetBigDecimal(int32_t ColumnIndex, long double Value) { SetBigDecimalAny(ColumnIndex, Value); }
    // Null makes the column null.
    void SetPChar(int32_t ColumnIndex, const char* Value);
    // Stream columns: the column's blob (shared by copies) takes the text.
    void SetString(int32_t ColumnIndex, std::string_view Value) {
        if (uint8_t* slot = FullSlotOf(ColumnIndex, stString, stString)) {
            const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
            if (Value.size() >= static_cast<size_t>(column.Length)) [[unlikely]]
                NoteCut(column, Value.size());
            return StoreString(slot, column.Length, Value);
        }
        SetStringAny(ColumnIndex, Value);
    }
    void SetUnicodeString(int32_t ColumnIndex, const std::u16string& Value);
    // An empty array makes the column null.
    void SetBytes(int32_t ColumnIndex, const TByteDynArray& Value);
    void SetDate(int32_t ColumnIndex, TDateTime Value) {
        if (uint8_t* slot = FullSlotOf(ColumnIndex, stDate, stDate))
            return StoreFixed(slot, WholeDays(Value));
        SetDateAny(ColumnIndex, Value);
    }
    void SetTime(int32_t ColumnIndex, TDateTime Value);
    void SetTimestamp(int32_t ColumnIndex, TDateTime Value) {
        if (uint8_t* slot = FullSlotOf(ColumnIndex, stTimestamp, stTimestamp))
            return StoreFixed(slot, Value);
        SetTimestampAny(ColumnIndex, Value);
    }
    void SetAsciiStream(int32_t ColumnIndex, TStream* Value);
    void SetUnicodeStream(int32_t ColumnIndex, TStream* Value);
    void SetBinaryStream(int32_t ColumnIndex, TStream* Value);
    // Null makes the column null.
    void SetBlob(int32_t ColumnIndex, const IDsBlobPtr& Value);
    // A stream column takes Value as a new blob of its own; with an arena a
    // small value is kept in the arena instead of a blob object.
    void SetBlobText(int32_t ColumnIndex, std::string_view Value);

    // Filling a full row column by column with values already of the
    // column's own type, as a reader of native rows does, without the
    // setters' conversions: Integer int32_t, Long int64_t, Double double,
    // and for Date, Time and Timestamp the TDateTime
    // that SetDate, SetTime and SetTimestamp would store. The current buffer
    // must be a full row and the column of that type; the column number is
    // checked.
    template <typename T>
    void FillValue(int32_t ColumnIndex, T Value) {
        static_assert(std::is_arithmetic_v<T>);
        static_assert(!std::is_same_v<T, long double>, "a BigDecimal column is filled by SetString");
        uint8_t* slot = FillSlot(ColumnIndex);
        std::memcpy(slot + 1, &Value, sizeof(T));
        slot[0] = 0;
    }
    // The same for a String column: the text, cut to the precision.
    [[gnu::always_inline]] void FillString(int32_t ColumnIndex, std::string_view Value) {
        // A packed row's value goes straight to the row's tail, its length
        // known at once.
        if (FFillTail && FBuffer && IsPackedRow(FBuffer) &&
            static_cast<uint32_t>(ColumnIndex) - 1u < static_cast<uint32_t>(FColumnCount)) {
            const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
            uint8_t* reference = reinterpret_cast<uint8_t*>(FBuffer) + column.Offsets[1];
            if (column.Type == stString && &column != FFillColumn &&
                LoadDistance(reference, column.VariableFlag) == 0)
                return FillPackedString(column, reference, Value);
        }
        uint8_t* slot = FillSlot(ColumnIndex);
        PutString(FColumns[static_cast<size_t>(ColumnIndex - 1)], slot, Value);
    }
    // The same for a BigDecimal column: an exact decimal of at most 38
    // digits, in the form TryTextToDecimal reads. A decimal of the packed
    // row being filled that fits the compact slot goes there at once (see
    // FillCompactDecimal).
    [[gnu::always_inline]] void FillDecimal(int32_t ColumnIndex, const TDsDecimal& Value) {
        if (uint8_t* compact = CompactFillSlot(ColumnIndex, stBigDecimal);
            compact && FillCompactDecimal(compact, ColumnIndex, Value.Unscaled, Value.Scale))
            return;
        FillWideDecimal(ColumnIndex, Value);
    }
    // The same for a BigDecimal column from its text, as SetString stores it.
    void FillDecimalText(int32_t ColumnIndex, std::string_view Text);
    // The same for a Date column: the whole days SetDate would store. A date
    // of the packed row being filled that fits the compact slot goes there
    // at once, as StoreCompact would put it (whole days within the limit
    // that read back as the very same double, so not -0).
    [[gnu::always_inline]] void FillDate(int32_t ColumnIndex, TDateTime Value) {
        int32_t days;
        if (uint8_t* compact = CompactFillSlot(ColumnIndex, stDate); compact && CompactDays(Value, days)) {
            StoreFixed<int32_t>(compact, days);
            MarkCompactFilled(ColumnIndex);
            return;
        }
        FillWideDate(ColumnIndex, Value);
    }
    // SetBlobText for a stream column of the packed row being filled not
    // written yet, its common case (a small text kept in the row) inline.
    [[gnu::always_inline]] void FillBlobText(int32_t ColumnIndex, std::string_view Value) {
        if (FFillTail && FArena && Value.size() <= InlineBlobLimit && FBuffer && IsPackedRow(FBuffer) &&
            static_cast<uint32_t>(ColumnIndex) - 1u < static_cast<uint32_t>(FColumnCount)) {
            const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
            uint8_t* slot = reinterpret_cast<uint8_t*>(FBuffer) + column.Offsets[1];
            // Null as the row started: no blob of its own to release.
            if (IsStreamType(column.Type) && column.VariableFlag == 0 && column.Compact == 0 && IsNullByte(slot[0])) {
                PutFillText(slot, Value);
                return;
            }
        }
        SetBlobText(ColumnIndex, Value);
    }

    // A fixed-size column resolved once, for reading it from many rows in a
    // tight loop (a search or a filter walking a cache): its type and where
    // its null byte lies in a full row ([0]) and in a packed one ([1]).
    struct TFixedColumn {
        TDsSQLType Type = stUnknown;
        int32_t Offsets[2] = {0, 0};
    };
    // False when ColumnIndex is out of range or its type not within
    // First .. Last, or not of a fixed size.
    bool ResolveFixedColumn(int32_t ColumnIndex, TDsSQLType First, TDsSQLType Last,
                            TFixedColumn& Column) const;
    // The column's null byte (non-zero: null), then its value, in Buffer, a
    // row of this accessor's layout.
    static const uint8_t* FixedSlotIn(const TDsRowBuffer* Buffer, const TFixedColumn& Column) {
        return reinterpret_cast<const uint8_t*>(Buffer) + Column.Offsets[IsPackedRow(Buffer) ? 1 : 0];
    }
    // Asks for the bytes FixedSlotIn reads of Buffer (a packed row's, as a
    // cache holds them) ahead of the read: a walk over many rows far apart
    // in memory waits on each row otherwise.
    static void PrefetchFixed(const TDsRowBuffer* Buffer, const TFixedColumn& Column) {
        __builtin_prefetch(Buffer);
        __builtin_prefetch(reinterpret_cast<const uint8_t*>(Buffer) + Column.Offsets[1]);
    }
    // The value of an integer column of Buffer, widened (0 when null), as
    // GetLong reads it.
    static int64_t IntegerIn(const TDsRowBuffer* Buffer, const TFixedColumn& Column, bool& IsNull) {
        const uint8_t* slot = FixedSlotIn(Buffer, Column);
        IsNull = IsNullByte(slot[0]);
        if (IsNull) return 0;
        switch (Column.Type) {
            case stByte: return static_cast<int8_t>(slot[1]);
            case stShort: return LoadValue<int16_t>(slot);
            case stInteger: return LoadValue<int32_t>(slot);
            default: return LoadValue<int64_t>(slot);
        }
    }

    // The bytes before a String column's null byte in a full row that keep
    // its text's length (32 bits).
    static constexpr int32_t StringLengthSize = 4;
    // The length byte of a String value in a packed row that says its
    // length follows in 4 bytes.
    static constexpr uint8_t LongTextMark = 0xFF;
    // Stream values up to this size go to the arena.
    static constexpr size_t InlineBlobLimit = 2048;
    static_assert(InlineBlobLimit <= UINT16_MAX, "an arena text's length takes 16 bits");
    // The bytes of a BigDecimal value in its slot.
    static constexpr size_t DecimalValueSize = 17;
    // The days of a compact Date slot of a packed row lie below this in
    // magnitude (see above).
    static constexpr int32_t CompactDayLimit = 1 << 23;
    // Whether a date is whole days within the limit that read back as the
    // very same double (so not -0, nor NaN), as a compact slot keeps it.
    [[gnu::always_inline]] static bool CompactDays(TDateTime Value, int32_t& Days) {
        if (!(Value > -CompactDayLimit && Value < CompactDayLimit)) return false;
        Days = static_cast<int32_t>(Value);
        return static_cast<double>(Days) == Value && (Days != 0 || !std::signbit(Value));
    }
    // Where a compact BigDecimal slot keeps its scale (its null byte and 7
    // bytes of unscaled value come first); the scale byte that marks a value
    // kept elsewhere, and the bound of the unscaled values it keeps.
    static constexpr size_t CompactDecimalScaleByte = 8;
    static constexpr uint8_t CompactDecimalEscape = 0xFE;
    static constexpr __int128 CompactDecimalLimit = __int128{1} << 55;
    // The bytes a compact column's full slot takes, null byte included; and
    // in place of that null byte while a packed row is filled, the mark of a
    // value that is in the compact slot already.
    static constexpr size_t CompactWideSlotSize = 1 + DecimalValueSize;
    static constexpr uint8_t CompactStoredMark = 2;

private:
    uint64_t FLayoutId = 0;
    // The general getters and setters, for every type and every check.
    std::string GetStringAny(int32_t ColumnIndex, bool& IsNull);
    int32_t GetIntAny(int32_t ColumnIndex, bool& IsNull);
    int64_t GetLongAny(int32_t ColumnIndex, bool& IsNull);
    double GetDoubleAny(int32_t ColumnIndex, bool& IsNull);
    TDateTime GetTimestampAny(int32_t ColumnIndex, bool& IsNull);
    void SetNullAny(int32_t ColumnIndex);
    void SetLongAny(int32_t ColumnIndex, int64_t Value);
    void SetBigDecimalAny(int32_t ColumnIndex, long double Value);
    void SetStringAny(int32_t ColumnIndex, std::string_view Value);
    void SetDateAny(int32_t ColumnIndex, TDateTime Value);
    void SetTimestampAny(int32_t ColumnIndex, TDateTime Value);


    // The slot of a column of the current buffer, a full row, for the Fill
    // functions.
    [[gnu::always_inline]] uint8_t* FillSlot(int32_t ColumnIndex) {
        if (!FBuffer) RaiseNoBuffer();
        if (ColumnIndex < 1 || ColumnIndex > FColumnCount) RaiseColumnIndex(ColumnIndex);
        const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
        if (!IsPackedRow(FBuffer)) return reinterpret_cast<uint8_t*>(FBuffer) + column.Offsets[0];
        if (FFillTail && column.VariableFlag == 0 && column.Compact == 0)
            return reinterpret_cast<uint8_t*>(FBuffer) + column.Offsets[1];
        return PackedFillSlot(column);
    }
    // Stores a text in a String slot of SlotLength bytes of a full row, cut
    // to fit, and its length before the null byte.
    static void StoreString(uint8_t* Slot, int32_t SlotLength, std::string_view Value) {
        const auto count = static_cast<uint32_t>(std::min(Value.size(), static_cast<size_t>(SlotLength - 1)));
        std::memcpy(Slot - StringLengthSize, &count, sizeof(count));
        CopyShort(Slot + 1, Value.data(), count);
        Slot[1 + count] = 0;
        Slot[0] = 0;
    }
    [[noreturn]] static void RaiseNoBuffer();
    [[noreturn]] static void RaiseColumnIndex(int32_t ColumnIndex);
    struct TColumn;
    // Remembers a String or Bytes value of Size bytes cut to Column's room
    // (see TakeCutValue).
    [[gnu::cold, gnu::noinline]] void NoteCut(const TColumn& Column, size_t Size);
    // The same for column ColumnIndex (valid): its place looked up off the
    // line of a reader's loop.
    [[gnu::cold, gnu::noinline]] void NoteCutAt(int32_t ColumnIndex, size_t Size);

    struct TColumn {
        std::string Name;
        bool CaseSensitive;
        TDsSQLType Type;
        int32_t Length;
        // Of the null byte from the start of the buffer: [0] in a full row,
        // [1] in a packed one (there of the reference of a variable column).
        int32_t Offsets[2];
        // PackedRowFlag for a String, UnicodeString or Bytes column, held by
        // reference in a packed row, with WideReferenceFlag when its
        // distance takes 32 bits; 0 for the others.
        uint8_t VariableFlag;
        // For a BigDecimal or Date column, compact in a packed row: 1 + its
        // place in FCompactSlots; 0 for the others.
        int32_t Compact = 0;
        // A String column of durations (TDsColumnInfo::Duration).
        bool Duration = false;
    };
    // Copying between the full and the packed layout: runs of fixed columns,
    // alike in both, and the variable columns, from slot to reference.
    struct TFixedRun {
        int32_t Offset;
        int32_t PackedOffset;
        int32_t Size;
    };
    struct TVariableSlot {
        int32_t Offset;
        int32_t PackedOffset;
        TDsSQLType Type;
        int32_t Length;
        uint8_t VariableFlag;
        // Its place in FColumns.
        size_t Column;
    };
    // A compact column: its slot in the full and the packed layout.
    struct TCompactSlot {
        int32_t Offset;
        int32_t PackedOffset;
        TDsSQLType Type;
    };
    // The slot to write a column of the packed row being filled: a fixed
    // column's own, a variable column's value after the values before it
    // (see BeginPackedFill); "Internal error" when no row is being filled
    // or a variable column is written again after another.
    uint8_t* PackedFillSlot(const TColumn& Column);
    // Ends the variable value written last: the row's tail moves past it
    // (or its column becomes null when it was made null).
    void SettleFillValue();
    // The same, a String's text written (the common case) settled in place.
    [[gnu::always_inline]] void SettleFill() {
        if (!FFillColumn) return;
        if (!FFillWritten) return SettleFillValue();
        const std::string_view text = PackedString(FFillValue);
        FFillTail = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())) + text.size() + 1;
        FFillColumn = nullptr;
        FFillValue = nullptr;
        FFillWritten = false;
    }
    // Writes a String value of Column, not yet written, at the tail of the
    // packed row being filled, as PackedFillSlot and PutString would, and
    // moves the tail past it at once (it stays the value written last).
    [[gnu::always_inline]] void FillPackedString(const TColumn& Column, uint8_t* Reference,
                                                 std::string_view Text) {
        if (Text.size() >= static_cast<size_t>(Column.Length)) [[unlikely]] {
            NoteCut(Column, Text.size());
            Text = Text.substr(0, static_cast<size_t>(Column.Length - 1));
        }
        SettleFill();
        uint8_t* value = FFillTail;
        Reference[0] = 0;
        StoreDistance(Reference, static_cast<uint32_t>(value - Reference), Column.VariableFlag);
        FFillTail = StorePackedString(value, Text);
        FFillValue = value;
        FFillColumn = &Column;
        FFillWritten = true;
    }
    // The compact slot of column ColumnIndex of type Type in the packed row
    // being filled; null when no row is, or the column is not such a one.
    [[gnu::always_inline]] uint8_t* CompactFillSlot(int32_t ColumnIndex, TDsSQLType Type) {
        if (!FFillTail || !FBuffer || !IsPackedRow(FBuffer) ||
            static_cast<uint32_t>(ColumnIndex) - 1u >= static_cast<uint32_t>(FColumnCount))
            return nullptr;
        const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
        if (column.Compact == 0 || column.Type != Type) return nullptr;
        return reinterpret_cast<uint8_t*>(FBuffer) + column.Offsets[1];
    }
    // The compact slot of that column has its value: EndPackedFill keeps it.
    [[gnu::always_inline]] void MarkCompactFilled(int32_t ColumnIndex) {
        const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
        FFillDecimals[static_cast<size_t>(column.Compact - 1) * CompactWideSlotSize] = CompactStoredMark;
    }
    // Writes a decimal into Compact, that column's compact slot, as
    // StoreCompact would put it, and marks it filled; false (nothing
    // written) where the value does not fit a compact slot.
    [[gnu::always_inline]] bool FillCompactDecimal(uint8_t* Compact, int32_t ColumnIndex, __int128 Unscaled,
                                                   int32_t Scale) {
        if (!PutCompactDecimal(Compact, Unscaled, Scale)) return false;
        MarkCompactFilled(ColumnIndex);
        return true;
    }
    // Writes an unscaled value and its scale into a compact decimal slot;
    // false (nothing written) where they do not fit one.
    [[gnu::always_inline]] static bool PutCompactDecimal(uint8_t* Slot, __int128 Unscaled, int32_t Scale) {
        if (Scale < 0 || Scale >= CompactDecimalEscape || Unscaled < -CompactDecimalLimit ||
            Unscaled >= CompactDecimalLimit)
            return false;
        // The null byte (0) and the value's low 7 bytes in one store, as
        // CompactUnscaled loads them (a store of 7 bytes went through the
        // stack, and was read back across the two stores).
        const uint64_t word = static_cast<uint64_t>(static_cast<int64_t>(Unscaled)) << 8;
        std::memcpy(Slot, &word, sizeof(word));
        Slot[CompactDecimalScaleByte] = static_cast<uint8_t>(Scale);
        return true;
    }
    // FillDecimal and FillDate where the compact slot does not take the
    // value.
    void FillWideDecimal(int32_t ColumnIndex, const TDsDecimal& Value);
    void FillWideDate(int32_t ColumnIndex, TDateTime Value);
    // A small stream text kept in the packed row being filled; its record as
    // TDsRowArena::StoreText makes it.
    [[gnu::always_inline]] const void* StoreFillText(std::string_view Text) {
        SettleFill();
        // At an even address: the slot marks the pointer with its low bit.
        uint8_t* record = FFillTail + (reinterpret_cast<uintptr_t>(FFillTail) & 1);
        const auto length = static_cast<TDsRowArena::TTextLength>(Text.size());
        std::memcpy(record, &length, sizeof(length));
        CopyShort(record + sizeof(length), Text.data(), Text.size());
        FFillTail = record + sizeof(length) + Text.size();
        return record;
    }
    // The same, Slot (a stream column's, of the packed row being filled)
    // then present and referring to it.
    [[gnu::always_inline]] void PutFillText(uint8_t* Slot, std::string_view Text) {
        const auto raw = reinterpret_cast<uintptr_t>(StoreFillText(Text)) | 1;
        std::memcpy(Slot + 1, &raw, sizeof(raw));
        Slot[0] = 0;
    }

    // Stores a text in a String column: at Slot of a full row, or as the
    // value of the packed row being filled when Slot is that value.
    void PutString(const TColumn& Column, uint8_t* Slot, std::string_view Value) {
        if (Value.size() >= static_cast<size_t>(Column.Length)) [[unlikely]]
            NoteCut(Column, Value.size());
        if (Slot != FFillValue || !Slot) return StoreString(Slot, Column.Length, Value);
        StorePackedString(Slot, Value.substr(0, static_cast<size_t>(Column.Length - 1)));
        FFillWritten = true;
    }
    // Writes Text as a String value of a packed row at Value; returns the
    // end of what it wrote.
    [[gnu::always_inline]] static uint8_t* StorePackedString(uint8_t* Value, std::string_view Text) {
        const auto count = static_cast<uint32_t>(Text.size());
        uint8_t* text = Value + 1;
        if (count < LongTextMark) {
            Value[0] = static_cast<uint8_t>(count);
        } else {
            Value[0] = LongTextMark;
            std::memcpy(Value + 1, &count, sizeof(count));
            text += sizeof(count);
        }
        CopyShort(text, Text.data(), count);
        text[count] = 0;
        return text + count + 1;
    }
    // The text of a String value of a packed row.
    [[gnu::always_inline]] static std::string_view PackedString(const uint8_t* Value) {
        if (Value[0] != LongTextMark) return {reinterpret_cast<const char*>(Value + 1), Value[0]};
        uint32_t length;
        std::memcpy(&length, Value + 1, sizeof(length));
        return {reinterpret_cast<const char*>(Value + 1 + sizeof(length)), length};
    }
    // The bytes a String value of Count bytes takes in a packed row.
    static size_t PackedStringSize(size_t Count) {
        return (Count < LongTextMark ? 1 : 1 + sizeof(uint32_t)) + Count + 1;
    }
    // The text of a present String column of Buffer at its null byte (as
    // NullByteIn finds it).
    static std::string_view StringAt(const TDsRowBuffer* Buffer, const TColumn& Column,
                                     const uint8_t* NullByte) {
        if (IsPackedRow(Buffer)) return PackedString(NullByte + LoadDistance(NullByte, Column.VariableFlag));
        uint32_t length;
        std::memcpy(&length, NullByte - StringLengthSize, sizeof(length));
        const auto* text = reinterpret_cast<const char*>(NullByte + 1);
        const auto room = static_cast<size_t>(Column.Length - 1);
        // No length of the slot's own (the text written through
        // GetColumnData): up to the first zero byte.
        return {text, length <= room ? length : strnlen(text, room)};
    }
    // The fast paths. The slot of column ColumnIndex of the current buffer
    // when the buffer is assigned, the column number valid and the column's
    // type within First .. Last; null otherwise. FullSlotOf only in a full
    // row (for writing); FixedSlotOf in a full or a packed row, for the
    // fixed-size types, which lie in both alike; TextSlotOf for a String
    // column, at its value in a packed row.
    [[gnu::always_inline]] const TColumn* ColumnOf(int32_t ColumnIndex, TDsSQLType First,
                                                   TDsSQLType Last) const {
        if (!FBuffer || static_cast<uint32_t>(ColumnIndex) - 1u >= static_cast<uint32_t>(FColumnCount))
            return nullptr;
        const TColumn* column = FColumns.data() + (ColumnIndex - 1);
        if (column->Type < First || column->Type > Last) return nullptr;
        return column;
    }
    [[gnu::always_inline]] uint8_t* FullSlotOf(int32_t ColumnIndex, TDsSQLType First,
                                               TDsSQLType Last) const {
        const TColumn* column = ColumnOf(ColumnIndex, First, Last);
        if (!column) return nullptr;
        if (!IsPackedRow(FBuffer)) return reinterpret_cast<uint8_t*>(FBuffer) + column->Offsets[0];
        // A fixed column of a packed row being filled.
        if (!FFillTail || column->VariableFlag != 0 || column->Compact != 0) return nullptr;
        return reinterpret_cast<uint8_t*>(FBuffer) + column->Offsets[1];
    }
    [[gnu::always_inline]] const uint8_t* FixedSlotOf(int32_t ColumnIndex, TDsSQLType First,
                                                      TDsSQLType Last) const {
        const TColumn* column = ColumnOf(ColumnIndex, First, Last);
        if (!column || column->Compact != 0) return nullptr;
        return reinterpret_cast<const uint8_t*>(FBuffer) + column->Offsets[IsPackedRow(FBuffer) ? 1 : 0];
    }
    // The date in a present-or-null compact day slot of a packed row: true
    // with its value (or null); false where the slot keeps the distance to
    // the full value (days at or past CompactDayLimit).
    [[gnu::always_inline]] static bool CompactDayAt(const uint8_t* Slot, bool& IsNull, TDateTime& Day) {
        if (Slot[0] != 0) {
            IsNull = true;
            Day = 0;
            return true;
        }
        const int32_t days = LoadValue<int32_t>(Slot);
        if (days >= CompactDayLimit) return false;
        IsNull = false;
        Day = days;
        return true;
    }
    // The value of a Date, Time or Timestamp column of the current buffer
    // where it lies (a full slot, or a compact day of a packed row): true
    // with it (or null); false where the general getter reads it.
    [[gnu::always_inline]] bool ReadMoment(int32_t ColumnIndex, bool& IsNull, TDateTime& Value) const {
        const TColumn* column = ColumnOf(ColumnIndex, stDate, stTimestamp);
        if (!column) return false;
        const bool packed = IsPackedRow(FBuffer);
        const uint8_t* slot = reinterpret_cast<const uint8_t*>(FBuffer) + column->Offsets[packed ? 1 : 0];
        if (column->Compact == 0) {
            Value = LoadFixed<double>(slot, IsNull);
            return true;
        }
        return packed && column->Type == stDate && CompactDayAt(slot, IsNull, Value);
    }
    // The unscaled value of a present compact BigDecimal slot that is not
    // escaped: 7 bytes, signed.
    [[gnu::always_inline]] static int64_t CompactUnscaled(const uint8_t* Slot) {
        // One load of the null byte and the 7 bytes (a load of 7 would be
        // put together on the stack and read back as 8, which stalls).
        uint64_t word;
        std::memcpy(&word, Slot, sizeof(word));
        return static_cast<int64_t>(word) >> 8;
    }
    template <typename T>
    static T LoadFixed(const uint8_t* Slot, bool& IsNull) {
        IsNull = IsNullByte(Slot[0]);
        if (IsNull) return T(0);
        T value;
        std::memcpy(&value, Slot + 1, sizeof(T));
        return value;
    }
    template <typename T>
    static T LoadValue(const uint8_t* Slot) {
        T value;
        std::memcpy(&value, Slot + 1, sizeof(T));
        return value;
    }
    template <typename T>
    static void StoreFixed(uint8_t* Slot, T Value) {
        std::memcpy(Slot + 1, &Value, sizeof(T));
        Slot[0] = 0;
    }
    static TDateTime WholeDays(TDateTime Value) { return std::trunc(Value); }

    // The column's null byte, followed by its value, in the current buffer
    // (see SlotIn), checked.
    uint8_t* Slot(int32_t ColumnIndex);
    // The same for writing: a variable column of a packed row raises.
    uint8_t* WritableSlot(int32_t ColumnIndex);
    const TColumn& Column(int32_t ColumnIndex) const;
    static uint8_t* SlotOf(TDsRowBuffer* Buffer, const TColumn& Column) {
        return reinterpret_cast<uint8_t*>(Buffer) + Column.Offsets[0];
    }
    // The column's null byte followed by its value in a full or a packed
    // row (for a null variable column of a packed row, its reference; for
    // a String column of a packed row, always its reference: StringAt
    // reads its text).
    static uint8_t* SlotIn(TDsRowBuffer* Buffer, const TColumn& Column) {
        auto* bytes = reinterpret_cast<uint8_t*>(Buffer);
        if (!IsPackedRow(Buffer)) return bytes + Column.Offsets[0];
        uint8_t* slot = bytes + Column.Offsets[1];
        if (IsNullByte(slot[0]) || Column.Type == stString) return slot;
        if (Column.VariableFlag != 0) return slot + LoadDistance(slot, Column.VariableFlag);
        if (Column.Compact != 0) return WidenCompact(Column.Type, slot);
        return slot;
    }
    // The full slot of a present compact slot of a column of type Type: the
    // escaped value where it lies, or the compact one widened into one of a
    // few places kept per thread (each valid until as many more have been
    // widened).
    static uint8_t* WidenCompact(TDsSQLType Type, const uint8_t* Slot);
    // Writes the full slot Wide (present) into the compact slot Slot of
    // the packed row, escaped to Tail when it does not fit there; returns
    // the end of what it wrote at Tail.
    static uint8_t* StoreCompact(TDsSQLType Type, uint8_t* Slot, const uint8_t* Wide, uint8_t* Tail);
    // Whether a present full slot fits a compact one (a marked one does
    // not); whether a present compact slot holds the distance to its full
    // value.
    static bool FitsCompact(TDsSQLType Type, const uint8_t* Wide);
    static bool IsEscaped(TDsSQLType Type, const uint8_t* Slot);
    // The column's null byte alone (a variable column's reference in a
    // packed row), and then the value of a present column at that place.
    static const uint8_t* NullByteIn(TDsRowBuffer* Buffer, const TColumn& Column) {
        const int32_t offset = Column.Offsets[IsPackedRow(Buffer) ? 1 : 0];
        return reinterpret_cast<const uint8_t*>(Buffer) + offset;
    }
    static const uint8_t* ValueIn(TDsRowBuffer* Buffer, const uint8_t* NullByte, uint8_t VariableFlag) {
        return IsPackedRow(Buffer) ? NullByte + LoadDistance(NullByte, VariableFlag) : NullByte;
    }
    // The bit of VariableFlag for a distance of 32 bits (see TColumn).
    static constexpr uint8_t WideReferenceFlag = 0x40;
    // The distance of a reference, of the width its column's VariableFlag
    // tells; storing it writes that many bytes.
    static uint32_t LoadDistance(const uint8_t* Reference, uint8_t VariableFlag) {
        if ((VariableFlag & WideReferenceFlag) != 0) {
            uint32_t distance;
            std::memcpy(&distance, Reference + 1, sizeof(distance));
            return distance;
        }
        uint16_t distance;
        std::memcpy(&distance, Reference + 1, sizeof(distance));
        return distance;
    }
    static void StoreDistance(uint8_t* Reference, uint32_t Distance, uint8_t VariableFlag) {
        if ((VariableFlag & WideReferenceFlag) != 0) {
            std::memcpy(Reference + 1, &Distance, sizeof(Distance));
            return;
        }
        const auto distance = static_cast<uint16_t>(Distance);
        std::memcpy(Reference + 1, &distance, sizeof(distance));
    }
    // The bytes after the null byte that a present variable slot uses.
    static size_t ValueSize(TDsSQLType Type, int32_t Length, const uint8_t* Slot);
    // Writes the columns of the packed row Source into the full row Dest
    // (not its header, no blob references taken).
    void UnpackColumns(TDsRowBuffer* Source, TDsRowBuffer* Dest);
    // ClearBuffer of Dest, then the bytes of Source (unpacked when packed)
    // with its header, without taking blob references; Dest must be full.
    void CopyWhole(TDsRowBuffer* Source, TDsRowBuffer* Dest);
    // Sets the null bytes of a packed row.
    void ClearPacked(TDsRowBuffer* Buffer);
    [[noreturn]] static void RaisePackedWrite();
    static bool IsStreamType(TDsSQLType Type) {
        return Type == stAsciiStream || Type == stUnicodeStream || Type == stBinaryStream;
    }
    // A stream slot holding a text in the arena, and that text.
    static bool IsInline(const uint8_t* Slot) {
        uintptr_t raw;
        std::memcpy(&raw, Slot + 1, sizeof(raw));
        return (raw & 1) != 0;
    }
    static std::string_view InlineText(const uint8_t* Slot) {
        uintptr_t raw;
        std::memcpy(&raw, Slot + 1, sizeof(raw));
        const auto* record = reinterpret_cast<const uint8_t*>(raw & ~uintptr_t{1});
        TDsRowArena::TTextLength length;
        std::memcpy(&length, record, sizeof(length));
        return {reinterpret_cast<const char*>(record + sizeof(length)), length};
    }
    // The blob of a present stream slot: the one held, a new one over an
    // inline text, or null.
    static IDsBlobPtr SlotBlob(const uint8_t* Slot);
    // Whether a stream slot is null, holds no blob or an empty one.
    static bool IsEmptyStream(const uint8_t* Slot);
    // The blob reference held in a stream slot (null: none); not for an
    // inline text.
    static IDsBlobPtr* Holder(const uint8_t* Slot);
    static void SetHolder(uint8_t* Slot, IDsBlobPtr* Value);
    // Releases the blobs of the non-null stream columns of Buffer.
    void ReleaseBlobs(TDsRowBuffer* Buffer);
    // Copy of the blob references after a byte copy into Dest.
    void ShareBlobs(TDsRowBuffer* Source, TDsRowBuffer* Dest, bool Clone);
    // The blob of a stream column of the current buffer, created empty when missing.
    IDsBlobPtr& RequireBlob(uint8_t* Slot);

    // CompareBuffers of two present texts, bytes or streams (or a stream and
    // a null), at their null bytes; kept apart from the light numeric cases.
    [[gnu::noinline]] int CompareTexts(const TColumn& Column, TDsRowBuffer* Buffer1,
                                       const uint8_t* Slot1, TDsRowBuffer* Buffer2,
                                       const uint8_t* Slot2) const;
    // The text of a String or UnicodeString slot of Buffer (as SlotIn finds
    // it).
    std::string SlotText(const TDsRowBuffer* Buffer, const TColumn& Column, const uint8_t* Slot) const;
    // Stores text into a String or UnicodeString column.
    void StoreText(int32_t ColumnIndex, const TColumn& Column, uint8_t* Slot,
                   std::string_view Value);
    void StoreBytes(const TColumn& Column, uint8_t* Slot, const uint8_t* Data, size_t Count);
    void StoreInteger(const TColumn& Column, uint8_t* Slot, int64_t Value);
    void StoreFloat(const TColumn& Column, uint8_t* Slot, long double Value);
    int64_t LoadInteger(const TColumn& Column, const uint8_t* Slot) const;
    long double LoadFloat(const TColumn& Column, const uint8_t* Slot) const;
    TDateTime LoadDateTime(const uint8_t* Slot) const;

    std::vector<TColumn> FColumns;
    std::vector<int32_t> FStreamColumns;
    std::vector<TFixedRun> FFixedRuns;
    std::vector<TVariableSlot> FVariableSlots;
    std::vector<TCompactSlot> FCompactSlots;
    // The full slots the compact columns of the packed row being filled
    // are written to, until EndPackedFill compacts them into the row.
    std::vector<uint8_t> FFillDecimals;
    // The header and the fixed part of a packed row, and the most a packed
    // row can take (every value at the precision).
    int32_t FPackedFixedSize = 0;
    // Lays the packed row out with references of ReferenceSize bytes after
    // their null bytes.
    void LayOutPacked(int32_t ReferenceSize);
    // A new packed row from the arena, every column null, made the row
    // being filled.
    [[gnu::always_inline]] void StartPackedRow() {
        auto* packed = static_cast<uint8_t*>(FArena->AllocatePacked(PackedFillRoom()));
        // The header and every column null (a variable column not yet
        // written has no distance), stored front to back in whole moves.
        CopyRowStart(packed, FPackedStart.data(), FPackedStart.size());
        FFillNulledReference = false;
        FBuffer = reinterpret_cast<TDsRowBuffer*>(packed);
        FFillTail = packed + FPackedFixedSize;
        FFillValue = nullptr;
        FFillColumn = nullptr;
    }
    // The bytes BeginPackedFill takes for a row before cutting it: the
    // widest values, and the stream texts kept in the row (each at an even
    // address).
    size_t PackedFillRoom() const { return FPackedFillRoom; }
    // The header of a packed row and its fixed part with every column null
    // and no value, as BeginPackedFill starts it.
    std::vector<uint8_t> FPackedStart;
    size_t FPackedMaxSize = 0;
    // PackedFillRoom, worked out with the layout.
    size_t FPackedFillRoom = 0;
    int32_t FColumnCount = 0;
    int32_t FColumnsSize = 0;
    int32_t FRowSize = 0;
    TDsRowBuffer* FBuffer = nullptr;
    TDsRowArena* FArena = nullptr;
    // While a packed row is filled: where its next variable value goes, and
    // the variable column written last (its value at FFillValue).
    uint8_t* FFillTail = nullptr;
    uint8_t* FFillValue = nullptr;
    const TColumn* FFillColumn = nullptr;
    // The String value at FFillValue has been written (else its first byte
    // tells null or empty, as for the other variable columns).
    bool FFillWritten = false;
    // In the packed row being filled: a full slot of FFillDecimals has been
    // handed out since they were last reset (so EndPackedFill looks at them
    // and the next row resets them); a variable column was made null after
    // its reference got a distance (so EndPackedFill clears the distances).
    bool FFillWideTouched = false;
    bool FFillNulledReference = false;
    bool FHasBlobs = false;
    // The longest value cut so far (TakeCutValue): its column (0: none)
    // and its length.
    int32_t FCutColumn = 0;
    size_t FCutSize = 0;
    std::string FTemp;
};
