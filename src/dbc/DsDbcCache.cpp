/*
 * Stores database rows as flat byte buffers and converts their column values on reading and
 * writing. The constructor derives two layouts: a full row, whose slots have a fixed size and can
 * be rewritten, and a packed row, whose variable values lie in a tail behind references. Getters
 * and setters work on the current buffer FBuffer. A packed row comes from PackBuffer, or from
 * BeginPackedFill, the setters and then EndPackedFill or CancelPackedFill. Rows and short texts
 * taken from the arena live as long as it does, while other stream values are heap blobs that a
 * row must release.
 */
#include "dbc/DsDbcCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_set>

#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsShortCopy.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "rtl/DateUtils.h"

// StoreApproximate and LoadDecimalFloat move exactly 10 bytes of a long double. That is the whole
// value only when the mantissa has 64 bits; with another format the copied bytes would not read
// back as the number.
static_assert(std::numeric_limits<long double>::digits == 64,
              "a BigDecimal slot keeps a wide value in the 80-bit extended format");

namespace {

constexpr int32_t DecimalSize = static_cast<int32_t>(TDsRowAccessor::DecimalValueSize);
// A stream slot holds one machine word: the address of a heap-allocated IDsBlobPtr, or the address
// of a text record with its lowest bit set (see SetBlobText).
constexpr int32_t BlobSlotSize = static_cast<int32_t>(sizeof(void*));

// Throwing is kept in cold functions of its own so that the slot access inlined into the getters
// and setters stays small.
[[noreturn, gnu::cold]] void RaiseRowBufferNotAssigned() {
    throw EDsSQLException(SRowBufferIsNotAssigned);
}

[[noreturn, gnu::cold]] void RaiseColumnNotAccessable(int32_t ColumnIndex) {
    throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
}

// A String, UnicodeString or Bytes column: a reference in a packed row.
bool IsVariableType(TDsSQLType Type) {
    return Type == stString || Type == stUnicodeString || Type == stBytes;
}

// The distance in the reference of a variable column in a packed row, in
// bytes: narrow while every packed row of the accessor is shorter than
// 64 KiB, wide otherwise.
constexpr int32_t NarrowReferenceSize = 2;
constexpr int32_t WideReferenceSize = 4;

// The size of a value without its null byte, which callers add themselves. A String has room for a
// terminator, a UnicodeString for two-byte characters and a two-byte terminator, and Bytes for a
// 16-bit length in front. With a precision of 10 these are 11, 22 and 12 bytes. A negative
// precision must be raised to 0 by the caller.
int32_t SlotLength(TDsSQLType Type, int32_t Precision) {
    switch (Type) {
        case stBoolean: return 2;
        case stByte: return 1;
        case stShort: return 2;
        case stInteger: return 4;
        case stLong: return 8;
        case stFloat: return 4;
        case stDouble: return 8;
        case stBigDecimal: return DecimalSize;
        case stString: return Precision + 1;
        case stUnicodeString: return 2 * Precision + 2;
        case stBytes: return Precision + 2;
        case stDate:
        case stTime:
        case stTimestamp: return 8;
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream: return BlobSlotSize;
        default: return 0;
    }
}

// Reads the value after the null byte. Slots follow each other without padding, so a value may lie
// at an odd address, and memcpy is what makes the read valid there.
template <typename T>
T Load(const uint8_t* Slot) {
    T value;
    std::memcpy(&value, Slot + 1, sizeof(T));
    return value;
}

// Writing clears the whole null byte: the value becomes present and an inexact mark set earlier is
// gone. MarkInexact therefore has to follow the write.
template <typename T>
void Store(uint8_t* Slot, T Value) {
    std::memcpy(Slot + 1, &Value, sizeof(T));
    Slot[0] = 0;
}

// A BigDecimal slot: the null byte, the unscaled value (16 bytes), the scale;
// TextScale marks a value of more digits kept by its plain text (see
// KeptWideText), ApproximateScale one held as an extended float.
constexpr uint8_t ApproximateScale = 0xFF;
constexpr uint8_t TextScale = 0xFE;
constexpr size_t ScaleByte = 17;

// The plain texts (TryTextToPlainDecimal) of the decimals of more digits
// than the unscaled value holds that rows keep, each kept once, for as long
// as the process runs: rows are copied byte by byte to and fro, so a slot
// points at its text without owning it. Past WideTextsLimit bytes of them
// a new one is not kept (nullptr), and its slot holds the nearest extended
// value as before.
constexpr size_t WideTextsLimit = size_t{64} << 20;

const std::string* KeptWideText(std::string&& Plain) {
    static std::mutex lock;
    // The set is allocated and not destroyed, so slots that still point at its texts stay readable
    // during process exit. An unordered_set keeps its elements in place when it grows, which is
    // why handing out their addresses works.
    static auto* const texts = new std::unordered_set<std::string>();
    static size_t held = 0;
    const std::lock_guard<std::mutex> guard(lock);
    // The lookup comes before the limit test, so a text already kept is still found once the room
    // is used up.
    if (auto found = texts->find(Plain); found != texts->end()) return &*found;
    // The text and about what the set spends on it besides.
    const size_t size = Plain.size() + 64;
    if (held + size > WideTextsLimit) return nullptr;
    held += size;
    return &*texts->insert(std::move(Plain)).first;
}

// Valid only for a slot whose scale byte is TextScale; in another slot these bytes are digits or a
// float and would be taken for an address.
const std::string* WideText(const uint8_t* Slot) {
    const std::string* text;
    std::memcpy(&text, Slot + 1, sizeof(text));
    return text;
}

// A compact BigDecimal slot of a packed row (see DsDbcCache.h): the null
// byte, 7 bytes of unscaled value, the scale or CompactEscape.
constexpr int32_t CompactSize = 8;
constexpr size_t CompactScaleByte = TDsRowAccessor::CompactDecimalScaleByte;
constexpr uint8_t CompactEscape = TDsRowAccessor::CompactDecimalEscape;
constexpr __int128 CompactLimit = TDsRowAccessor::CompactDecimalLimit;
// A compact Date slot: the null byte and a 32-bit number, the whole days
// when below CompactDayLimit in magnitude (every day of the years 1 to 9999),
// else CompactDayEscape plus the distance to the full value.
constexpr int32_t CompactDateSize = 4;
constexpr int32_t CompactDayLimit = TDsRowAccessor::CompactDayLimit;
constexpr int32_t CompactDayEscape = 1 << 30;
// The bytes a compact column's full slot takes, null byte included.
constexpr size_t WideSlotSize = TDsRowAccessor::CompactWideSlotSize;
// In place of the null byte of a compact column's full slot while a packed
// row is filled: the value is in the compact slot already.
constexpr uint8_t StoredCompactMark = TDsRowAccessor::CompactStoredMark;

// False means that the slot holds a text address or an extended float instead of digits and a
// scale; Value is then left as it was. The null byte is not looked at, so the caller tests it
// first.
bool LoadDecimal(const uint8_t* Slot, TDsDecimal& Value) {
    if (Slot[ScaleByte] == ApproximateScale || Slot[ScaleByte] == TextScale) return false;
    std::memcpy(&Value.Unscaled, Slot + 1, sizeof(Value.Unscaled));
    Value.Scale = Slot[ScaleByte];
    return true;
}

// Brings the three forms of a decimal slot to one float, which may lose digits. Code that needs
// them all asks LoadDecimal and WideText first, as DecimalSlotText and CompareDecimalSlots do.
long double LoadDecimalFloat(const uint8_t* Slot) {
    TDsDecimal decimal;
    if (LoadDecimal(Slot, decimal)) return DecimalToFloat(decimal);
    if (Slot[ScaleByte] == TextScale) return SqlStrToFloatDef(*WideText(Slot), 0);
    // Only 10 bytes are filled below; starting from 0 gives the padding of the long double a
    // defined content.
    long double value = 0;
    std::memcpy(&value, Slot + 1, 10);
    return value;
}

// The scale is kept in one byte, and 0xFE and 0xFF are markers there. A scale has to be below 0xFE
// to be read back as a scale.
void StoreDecimal(uint8_t* Slot, const TDsDecimal& Value) {
    std::memcpy(Slot + 1, &Value.Unscaled, sizeof(Value.Unscaled));
    Slot[ScaleByte] = static_cast<uint8_t>(Value.Scale);
    Slot[0] = 0;
}

void StoreApproximate(uint8_t* Slot, long double Value) {
    // The float takes 10 of the 16 bytes. The other 6 are zeroed so that they do not keep parts of
    // an earlier value.
    std::memset(Slot + 1, 0, ScaleByte - 1);
    std::memcpy(Slot + 1, &Value, 10);
    Slot[ScaleByte] = ApproximateScale;
    Slot[0] = 0;
}

// The slot borrows the address of a text held by KeptWideText. Copying the slot's bytes is
// therefore a complete copy, and overwriting it needs no release.
void StoreWideText(uint8_t* Slot, const std::string* Text) {
    std::memset(Slot + 1, 0, ScaleByte - 1);
    std::memcpy(Slot + 1, &Text, sizeof(Text));
    Slot[ScaleByte] = TextScale;
    Slot[0] = 0;
}

// Every digit of a number text, of more digits than a decimal holds too
// (by its plain text); a text no number keeps the nearest extended value
// (an infinity, not a number; 0 for any other).
void StoreDecimalText(uint8_t* Slot, std::string_view Text) {
    TDsDecimal decimal;
    // The forms are tried from the exact and cheap one to the inexact one: digits with a scale,
    // then the plain text, then the float.
    if (TryTextToDecimal(Text, decimal)) return StoreDecimal(Slot, decimal);
    if (std::string plain; TryTextToPlainDecimal(Text, plain))
        if (const std::string* kept = KeptWideText(std::move(plain))) return StoreWideText(Slot, kept);
    // Reached by a text that is no plain number, and also by a long number when KeptWideText has
    // no room left and returned nullptr. The second case loses digits, and ApproximateScale makes
    // IsExact report it.
    StoreApproximate(Slot, SqlStrToFloatDef(Text, 0));
}

// Spelled as StoreDecimalText reads it back, values beyond the finite too.
std::string DecimalSlotText(const uint8_t* Slot) {
    TDsDecimal decimal;
    if (LoadDecimal(Slot, decimal)) return DecimalToText(decimal);
    if (Slot[ScaleByte] == TextScale) return *WideText(Slot);
    const long double value = LoadDecimalFloat(Slot);
    // The three values that are not finite are spelled out here, so the float formatter below sees
    // finite numbers only.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return FloatToExactSqlStr(value);
}

int CompareDecimalSlots(const uint8_t* Slot1, const uint8_t* Slot2) {
    TDsDecimal a, b;
    const bool decimal1 = LoadDecimal(Slot1, a);
    const bool decimal2 = LoadDecimal(Slot2, b);
    // Two values held as digits are compared exactly. Going through floats here could make two
    // long numbers equal that differ in their last digit.
    if (decimal1 && decimal2) return CompareDecimals(a, b);
    // A value kept by its text beside one kept whole: by their digits.
    if ((decimal1 || Slot1[ScaleByte] == TextScale) && (decimal2 || Slot2[ScaleByte] == TextScale))
        return ComparePlainDecimals(decimal1 ? DecimalToText(a) : *WideText(Slot1),
                                    decimal2 ? DecimalToText(b) : *WideText(Slot2));
    // At least one side is an approximate float at this point, so both are brought to a float. Not
    // a number against 3 gives 1 - 0 = 1, and against another not a number 1 - 1 = 0.
    const long double x = LoadDecimalFloat(Slot1);
    const long double y = LoadDecimalFloat(Slot2);
    // Not a number equals itself and follows every number, as with floats.
    if (std::isnan(x) || std::isnan(y)) return int(std::isnan(x)) - int(std::isnan(y));
    return x < y ? -1 : (x > y ? 1 : 0);
}

// These range tests depend on the order in which TDsSQLType declares its values: a type inserted
// between the two bounds would be taken into the group.
bool IsIntegerType(TDsSQLType Type) { return Type >= stByte && Type <= stLong; }
bool IsFloatType(TDsSQLType Type) { return Type >= stFloat && Type <= stBigDecimal; }
bool IsTextType(TDsSQLType Type) { return Type == stString || Type == stUnicodeString; }
bool IsDateType(TDsSQLType Type) { return Type >= stDate && Type <= stTimestamp; }

// "T", "Y", "TRUE" or "YES" in any case.
bool IsTrueText(std::string_view Text) {
    const std::string upper = UpperCase(Text);
    return upper == "T" || upper == "Y" || upper == "TRUE" || upper == "YES";
}

// The fraction keeps the sign of the value: 2.75 gives 0.75 and -1.25 gives -0.25.
TDateTime DayFraction(TDateTime Value) { return Value - std::trunc(Value); }

// The invariant settings keep the separators of the user's locale out of texts that are stored or
// returned as SQL dates.
std::string FormatSqlDateTime(const char* Format, TDateTime Value) {
    return FormatDateTime(Format, Value, TFormatSettings::Invariant());
}

// Brings a comparison of arbitrary size down to -1, 0 or 1, the same results the numeric branches
// of CompareBuffers give.
int Sign(long double Value) { return Value > 0 ? 1 : (Value < 0 ? -1 : 0); }

int Sign(int Value) { return Value > 0 ? 1 : (Value < 0 ? -1 : 0); }

}  // namespace

void TDsRowAccessor::RaiseNoBuffer() { RaiseRowBufferNotAssigned(); }

void TDsRowAccessor::RaiseColumnIndex(int32_t ColumnIndex) { RaiseColumnNotAccessable(ColumnIndex); }


// ---------------------------------------------------------------------------
// Shape

TDsRowAccessor::TDsRowAccessor(const TDsColumnInfoList& ColumnsInfo) {
    // Accessors may be built on several threads, so the counter is atomic. Numbering starts at 1,
    // and 0 is not given to a constructed layout.
    static std::atomic<uint64_t> layouts{0};
    FLayoutId = ++layouts;
    FColumnCount = ColumnsInfo.GetCount();
    FColumns.reserve(static_cast<size_t>(FColumnCount));
    int32_t offset = 0;
    for (int32_t i = 0; i < FColumnCount; ++i) {
        const TDsColumnInfo& info = ColumnsInfo[i];
        // A String's length lies before its null byte.
        if (info.ColumnType == stString) offset += StringLengthSize;
        // The first offset belongs to the full layout and counts from the start of the row, header
        // included. The second is the packed one and stays 0 until LayOutPacked sets it. The
        // packed flag on a variable type is what LayOutPacked later recognises it by.
        TColumn column{info.ColumnName, info.CaseSensitive, info.ColumnType,
                       SlotLength(info.ColumnType, std::max(info.Precision, 0)),
                       {RowHeaderSize + offset, 0},
                       IsVariableType(info.ColumnType) ? PackedRowFlag : uint8_t{0}, 0,
                       info.Duration && info.ColumnType == stString};
        // One byte more than the value, for the null byte in front. An Integer followed by a
        // String of precision 10 puts the Integer at 0 and 5 bytes on; the String's slot starts at
        // 5 plus StringLengthSize, and the next column 12 bytes after that.
        offset += column.Length + 1;
        if (IsStreamType(column.Type)) {
            FHasBlobs = true;
            // Zero-based positions, unlike the column numbers of the public methods, which count
            // from 1. Releasing and sharing blobs walks this list instead of the whole row.
            FStreamColumns.push_back(i);
        }
        FColumns.push_back(std::move(column));
    }
    FColumnsSize = offset;
    FRowSize = FColumnsSize + RowHeaderSize;

    // The short references are tried first. If the largest row that a fill may produce exceeds
    // 65535 bytes, the layout is computed again with four-byte references. The choice is made for
    // the accessor as a whole, so rows of one accessor do not differ in it.
    LayOutPacked(NarrowReferenceSize);
    if (PackedFillRoom() > UINT16_MAX) LayOutPacked(WideReferenceSize);
}

// Sorts the columns into compact slots, variable references and runs of fixed ones, keeping their
// order. With narrow references, an Integer, a Double, a String and a Date take 5 + 9 + 3 + 5 = 22
// bytes after the header; the first two form one run of 14 bytes. It may run twice for an
// accessor, so it starts from empty lists.
void TDsRowAccessor::LayOutPacked(int32_t ReferenceSize) {
    // Fixed columns that follow each other in the full layout do so in the
    // packed one too, and are copied as one run.
    FVariableSlots.clear();
    FFixedRuns.clear();
    FCompactSlots.clear();
    const uint8_t wide = ReferenceSize == WideReferenceSize ? WideReferenceFlag : uint8_t{0};
    int32_t packed = RowHeaderSize;
    bool inRun = false;
    for (TColumn& column : FColumns) {
        const bool variable = column.VariableFlag != 0;
        column.Offsets[1] = packed;
        // Dates only where the distance to an escaped one fits its slot.
        if (column.Type == stBigDecimal || (column.Type == stDate && wide == 0)) {
            // A compact slot takes 5 bytes for a Date and 9 for a decimal. It ends the current run
            // because its bytes differ from those in the full row and need converting.
            packed += 1 + (column.Type == stDate ? CompactDateSize : CompactSize);
            FCompactSlots.push_back({column.Offsets[0], column.Offsets[1], column.Type});
            // Counted from 1, so that 0 can mean a column that is not compact. One less is the
            // index of its full slot in FFillDecimals.
            column.Compact = static_cast<int32_t>(FCompactSlots.size());
            inRun = false;
            continue;
        }
        // Needed on the second pass: a Date that was compact with narrow references is an ordinary
        // fixed column with wide ones.
        column.Compact = 0;
        packed += 1 + (variable ? ReferenceSize : column.Length);
        if (variable) {
            // The flag carries the width of the reference, so code that follows one needs the flag
            // and not the accessor's layout.
            column.VariableFlag = PackedRowFlag | wide;
            FVariableSlots.push_back({column.Offsets[0], column.Offsets[1], column.Type,
                                      column.Length, column.VariableFlag,
                                      static_cast<size_t>(&column - FColumns.data())});
            inRun = false;
        } else if (inRun) {
            // The run can be extended because its columns touch in the full row too. The length
            // bytes before a String cannot fall inside a run, since a String ends it.
            FFixedRuns.back().Size += column.Length + 1;
        } else {
            FFixedRuns.push_back({column.Offsets[0], column.Offsets[1], column.Length + 1});
            inRun = true;
        }
    }
    // Up to here the size is the same for every packed row; values of variable length and escaped
    // compact values come after it.
    FPackedFixedSize = packed;
    FPackedMaxSize = static_cast<size_t>(packed);
    // Null bytes set, distances zero.
    // The header's padding stays zero, so that every row starts with the
    // same bytes.
    FPackedStart.assign(static_cast<size_t>(packed), 0);
    auto* header = reinterpret_cast<TDsRowBuffer*>(FPackedStart.data());
    header->Index = 0;
    header->UpdateType = utUnmodified;
    header->BookmarkFlag = PackedRowFlag;
    // A null byte of 1 in each column makes this image a valid row of nulls, so a column that no
    // setter touches during a fill ends up null.
    for (const TColumn& column : FColumns) FPackedStart[static_cast<size_t>(column.Offsets[1])] = 1;
    // The worst case: every variable value at full precision. Rows are allocated at this size and
    // cut down afterwards, so no write has to test for room.
    for (const TVariableSlot& variable : FVariableSlots)
        FPackedMaxSize += variable.Type == stString
                              ? PackedStringSize(static_cast<size_t>(variable.Length - 1))
                              : 1 + static_cast<size_t>(variable.Length);
    // Room for every decimal escaped.
    FPackedMaxSize += FCompactSlots.size() * WideSlotSize;
    // While a row is filled, short stream texts may go into its tail as well, so each stream
    // column adds room for one text of the greatest length.
    FPackedFillRoom =
        FPackedMaxSize + FStreamColumns.size() * (2 + sizeof(TDsRowArena::TTextLength) + InlineBlobLimit);
    // All bytes are 1, which makes each full slot of a compact column start as null.
    FFillDecimals.assign(FCompactSlots.size() * WideSlotSize, 1);
}

TDsRowAccessor::~TDsRowAccessor() = default;

// Gives another accessor for rows of the same layout, with the same FLayoutId. What belongs to the
// use of this one is dropped: the current buffer, the arena, an open fill, the noted cut and the
// temporary text. The new accessor needs a buffer, or an arena, of its own before it can work.
std::unique_ptr<TDsRowAccessor> TDsRowAccessor::WithSameLayout() const {
    std::unique_ptr<TDsRowAccessor> accessor(new TDsRowAccessor(*this));
    accessor->FBuffer = nullptr;
    accessor->FArena = nullptr;
    accessor->FFillTail = nullptr;
    accessor->FFillValue = nullptr;
    accessor->FFillColumn = nullptr;
    accessor->FFillWritten = false;
    accessor->FFillWideTouched = false;
    accessor->FFillNulledReference = false;
    accessor->FCutColumn = 0;
    accessor->FCutSize = 0;
    accessor->FTemp.clear();
    // The compact slots' wide values as a new accessor has them.
    std::fill(accessor->FFillDecimals.begin(), accessor->FFillDecimals.end(), uint8_t{1});
    return accessor;
}

// Reuses a computed layout for columns with other names. It returns nullptr unless the number of
// columns, the types and the slot lengths agree one by one; precision is raised to 0 as in the
// constructor, so -1 and 0 match. Names, case and the duration flag are then taken from the
// shapes.
std::unique_ptr<TDsRowAccessor> TDsRowAccessor::WithLayoutFor(const std::vector<TColumnShape>& Shapes) const {
    // The layout follows from the types and slot lengths alone.
    if (Shapes.size() != FColumns.size()) return nullptr;
    for (size_t i = 0; i < Shapes.size(); ++i)
        if (FColumns[i].Type != Shapes[i].Type ||
            FColumns[i].Length != SlotLength(Shapes[i].Type, std::max(Shapes[i].Precision, 0)))
            return nullptr;
    std::unique_ptr<TDsRowAccessor> accessor = WithSameLayout();
    for (size_t i = 0; i < Shapes.size(); ++i) {
        accessor->FColumns[i].Name.assign(Shapes[i].Name);
        accessor->FColumns[i].CaseSensitive = false;
        accessor->FColumns[i].Duration = Shapes[i].Duration && Shapes[i].Type == stString;
    }
    return accessor;
}

[[gnu::always_inline]] inline const TDsRowAccessor::TColumn& TDsRowAccessor::Column(
    int32_t ColumnIndex) const {
    // Column numbers start at 1, so column 1 is FColumns[0]; 0 and anything above the count raise.
    if (ColumnIndex < 1 || ColumnIndex > FColumnCount) RaiseColumnNotAccessable(ColumnIndex);
    return FColumns[static_cast<size_t>(ColumnIndex - 1)];
}

const std::string& TDsRowAccessor::GetColumnName(int32_t ColumnIndex) const {
    return Column(ColumnIndex).Name;
}

bool TDsRowAccessor::GetColumnCase(int32_t ColumnIndex) const {
    return Column(ColumnIndex).CaseSensitive;
}

TDsSQLType TDsRowAccessor::GetColumnType(int32_t ColumnIndex) const {
    return Column(ColumnIndex).Type;
}

int32_t TDsRowAccessor::GetColumnLength(int32_t ColumnIndex) const {
    return Column(ColumnIndex).Length;
}

int32_t TDsRowAccessor::GetColumnOffset(int32_t ColumnIndex) const {
    // Counted from the first byte after the header, in the full layout. For a String it is the
    // position of its null byte, so a String in the first column does not give 0: its length bytes
    // lie before it.
    return Column(ColumnIndex).Offsets[0] - RowHeaderSize;
}

// Every getter and setter starts here: kept inline.
[[gnu::always_inline]] inline uint8_t* TDsRowAccessor::Slot(int32_t ColumnIndex) {
    // Meant for reading. In a packed row the result may be a widened copy of a compact value, and
    // a write to such a copy would be lost; setters use WritableSlot.
    if (!FBuffer) RaiseRowBufferNotAssigned();
    return SlotIn(FBuffer, Column(ColumnIndex));
}

[[gnu::always_inline]] inline uint8_t* TDsRowAccessor::WritableSlot(int32_t ColumnIndex) {
    if (!FBuffer) RaiseRowBufferNotAssigned();
    const TColumn& column = Column(ColumnIndex);
    // In a full row each slot has room for its widest value, so it can be written at any time.
    if (!IsPackedRow(FBuffer)) return SlotOf(FBuffer, column);
    // A packed row has no room for a longer value, but for the one it is
    // being filled with.
    if (column.VariableFlag != 0 || column.Compact != 0) return PackedFillSlot(column);
    // A fixed column has the same size in both layouts and can be overwritten in a finished packed
    // row too.
    return reinterpret_cast<uint8_t*>(FBuffer) + column.Offsets[1];
}

[[gnu::cold]] void TDsRowAccessor::RaisePackedWrite() { throw EDsSQLException(SInternalError); }

// ---------------------------------------------------------------------------
// Packed rows

[[gnu::always_inline]] inline size_t TDsRowAccessor::ValueSize(TDsSQLType Type, int32_t Length,
                                                                const uint8_t* Slot) {
    // The bytes a value takes after its null byte when stored without unused room. In a
    // UnicodeString of two characters this is 2 * 2 + 2 = 6; in a Bytes value of length 4 it is 2
    // + 4 = 6. A String gives 0 here because PackedStringSize measures it.
    switch (Type) {
        case stUnicodeString: {
            // The terminator is not part of the capacity. A text that fills its slot is found by
            // this bound and not by a zero character.
            const size_t capacity = static_cast<size_t>(Length - 2) / 2;
            size_t count = 0;
            while (count < capacity && (Slot[1 + 2 * count] | Slot[2 + 2 * count]) != 0) ++count;
            return 2 * count + 2;
        }
        case stBytes: {
            const int16_t length = Load<int16_t>(Slot);
            // The length is held within 0 and the precision before it is used, so a stored length
            // of -1 counts as 0 and one beyond the slot does not lead the copy past it.
            return 2 + static_cast<size_t>(std::clamp<int32_t>(length, 0, Length - 2));
        }
        default: return 0;
    }
}

// Measures a packed row, or computes what a full row would take when packed. It starts from the
// fixed part and adds what goes to the tail; a null value adds nothing. Stream columns count with
// their slot alone, whatever their content takes elsewhere.
size_t TDsRowAccessor::PackedSize(TDsRowBuffer* Buffer) {
    if (!Buffer) RaiseRowBufferNotAssigned();
    const bool packed = IsPackedRow(Buffer);
    const auto* bytes = reinterpret_cast<const uint8_t*>(Buffer);
    size_t size = static_cast<size_t>(FPackedFixedSize);
    for (const TCompactSlot& compact : FCompactSlots) {
        const uint8_t* slot = bytes + (packed ? compact.PackedOffset : compact.Offset);
        if (IsNullByte(slot[0])) continue;
        if (packed ? IsEscaped(compact.Type, slot) : !FitsCompact(compact.Type, slot))
            size += 1 + static_cast<size_t>(SlotLength(compact.Type, 0));
    }
    for (const TVariableSlot& variable : FVariableSlots) {
        const uint8_t* slot = bytes + (packed ? variable.PackedOffset : variable.Offset);
        if (IsNullByte(slot[0])) continue;
        if (variable.Type == stString) {
            size += PackedStringSize(StringAt(Buffer, FColumns[variable.Column], slot).size());
            continue;
        }
        if (packed) slot += LoadDistance(slot, variable.VariableFlag);
        size += 1 + ValueSize(variable.Type, variable.Length, slot);
    }
    return size;
}

// Moves a full row into a new packed one in the arena. Blobs change their owner: their cells in
// Source become null, while the other values stay there. SourceWhole, when given, tells whether
// Source still has all its values. It raises without an arena or for a Source that is packed
// already.
TDsRowBuffer* TDsRowAccessor::PackBuffer(TDsRowBuffer* Source, bool* SourceWhole) {
    if (!Source) RaiseRowBufferNotAssigned();
    if (!FArena || IsPackedRow(Source)) throw EDsSQLException(SInternalError);
    const auto* source = reinterpret_cast<const uint8_t*>(Source);
    // Room for the widest values; the arena takes back what is left over.
    auto* packed = static_cast<uint8_t*>(FArena->AllocatePacked(FPackedMaxSize));
    std::memcpy(packed, source, RowHeaderSize);
    // The flag is set before anything else looks at the row, since it decides which offsets are
    // used to read it.
    reinterpret_cast<TDsRowBuffer*>(packed)->BookmarkFlag |= PackedRowFlag;
    for (const TFixedRun& run : FFixedRuns)
        CopyShort(packed + run.PackedOffset, source + run.Offset, static_cast<size_t>(run.Size));
    uint8_t* tail = packed + FPackedFixedSize;
    for (const TVariableSlot& variable : FVariableSlots) {
        const uint8_t* slot = source + variable.Offset;
        uint8_t* reference = packed + variable.PackedOffset;
        // A null value keeps distance 0 and takes nothing in the tail. PackedFillSlot relies on 0
        // meaning that no value was placed.
        uint32_t distance = 0;
        // A present value's mark stays in its reference.
        if (!IsNullByte(slot[0]) && variable.Type == stString) {
            distance = static_cast<uint32_t>(tail - reference);
            tail = StorePackedString(tail, StringAt(Source, FColumns[variable.Column], slot));
        } else if (!IsNullByte(slot[0])) {
            const size_t size = ValueSize(variable.Type, variable.Length, slot);
            // The distance counts from the reference itself and not from the start of the row: a
            // reference at byte 20 with the value at byte 60 stores 40. The row can thus be copied
            // as a block.
            distance = static_cast<uint32_t>(tail - reference);
            // The value gets a null byte of its own that is zero. Null and inexact are recorded in
            // the reference, so code that finds the mark looks there.
            tail[0] = 0;
            CopyShort(tail + 1, slot + 1, size);
            switch (variable.Type) {
                // The length as it reads, within 0 .. precision.
                case stBytes: Store<int16_t>(tail, static_cast<int16_t>(size - 2)); break;
                // A text ends with its terminator, whatever the slot held there.
                case stUnicodeString: tail[size - 1] = 0; [[fallthrough]];
                default: tail[size] = 0; break;
            }
            tail += 1 + size;
        }
        // The slot's null byte is taken over as it is, which also carries the inexact mark into
        // the packed row.
        reference[0] = slot[0];
        StoreDistance(reference, distance, variable.VariableFlag);
    }
    for (const TCompactSlot& compact : FCompactSlots) {
        // The compact columns come last because one that does not fit moves its full slot to the
        // tail and returns the new end.
        const uint8_t* slot = source + compact.Offset;
        uint8_t* target = packed + compact.PackedOffset;
        if (IsNullByte(slot[0]))
            target[0] = static_cast<uint8_t>(NullBit | (slot[0] & InexactBit));
        else
            tail = StoreCompact(compact.Type, target, slot, tail);
    }
    // The blob references now belong to the packed row; a text in the arena
    // is owned by neither.
    bool whole = true;
    for (int32_t index : FStreamColumns) {
        uint8_t* slot = SlotOf(Source, FColumns[static_cast<size_t>(index)]);
        if (IsNullByte(slot[0]) || IsInline(slot)) continue;
        // The fixed runs above copied the holder's address. If Source kept it as well, both rows
        // would delete the same holder when disposed of.
        SetHolder(slot, nullptr);
        slot[0] = 1;
        whole = false;
    }
    if (SourceWhole) *SourceWhole = whole;
    // Hands the unused rest of the worst-case room back to the arena; the tail must be final by
    // now.
    FArena->FitPacked(packed, static_cast<size_t>(tail - packed));
    return reinterpret_cast<TDsRowBuffer*>(packed);
}

// Starts a packed row that setters write into directly, without a full row in between. FFillTail
// stays set from here until EndPackedFill or CancelPackedFill, and tells the other methods that a
// fill is open.
void TDsRowAccessor::BeginPackedFill() {
    if (!FArena) throw EDsSQLException(SInternalError);
    // The full slots of the compact columns are as the last reset left them
    // unless one was handed out since.
    if (FFillWideTouched) {
        // Setting the null byte is enough, as the remaining bytes of a null slot are not read.
        // Without it, a decimal of the row before would show up in a column left unset in this
        // one.
        for (size_t i = 0; i < FFillDecimals.size(); i += WideSlotSize) FFillDecimals[i] = 1;
        FFillWideTouched = false;
    }
    StartPackedRow();
}

// Finds where a setter may write in the row being filled. A compact column gets its full slot
// outside the row, a fixed one its place in the row, and a variable one a place at the end of the
// tail. A variable value can be written again only while it is the last one in the tail.
uint8_t* TDsRowAccessor::PackedFillSlot(const TColumn& Column) {
    if (!FFillTail) RaisePackedWrite();
    auto* row = reinterpret_cast<uint8_t*>(FBuffer);
    // A decimal is written in full, and compacted when the row is done.
    if (Column.Compact != 0) {
        // Tells EndPackedFill that full slots need compacting, and the next BeginPackedFill that
        // they need resetting. Rows without such columns skip both loops.
        FFillWideTouched = true;
        return FFillDecimals.data() + static_cast<size_t>(Column.Compact - 1) * WideSlotSize;
    }
    if (Column.VariableFlag == 0) return row + Column.Offsets[1];
    // The same column is asked for again, for instance by a setter that calls another one. Nothing
    // follows its value yet, so it may still change its length.
    if (&Column == FFillColumn) return FFillValue;
    uint8_t* reference = row + Column.Offsets[1];
    // Written before, with another value after it: no room is left for it.
    if (LoadDistance(reference, Column.VariableFlag) != 0) RaisePackedWrite();
    // The end of the previous value is known only once its setter is done. It must be settled
    // before FFillTail is read, or the new value would overwrite it.
    SettleFillValue();
    uint8_t* value = FFillTail;
    reference[0] = 0;
    StoreDistance(reference, static_cast<uint32_t>(value - reference), Column.VariableFlag);
    // Null until a setter writes it; an empty value if one only marks it
    // present (for a String too: a length byte of 0).
    value[0] = 1;
    value[1] = 0;
    value[2] = 0;
    FFillValue = value;
    FFillColumn = &Column;
    FFillWritten = false;
    return value;
}

// Closes the value written last and moves FFillTail behind it. There are three cases: a text
// written by PutString, a value left or made null, whose room is reused, and a value that only
// needs its length or terminator put in order. Without an open value it does nothing.
void TDsRowAccessor::SettleFillValue() {
    if (!FFillColumn) return;
    const TColumn& column = *FFillColumn;
    uint8_t* value = FFillValue;
    // The open value is forgotten first, so a later call cannot settle it twice.
    FFillColumn = nullptr;
    FFillValue = nullptr;
    const bool written = FFillWritten;
    FFillWritten = false;
    if (written) {
        // A String's text, as PutString left it.
        const std::string_view text = PackedString(value);
        // The tail continues after the text and its terminator.
        FFillTail = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())) + text.size() + 1;
        return;
    }
    if (value[0] != 0) {
        // Made null: its bytes are taken by the next value.
        reinterpret_cast<uint8_t*>(FBuffer)[column.Offsets[1]] = 1;
        FFillNulledReference = true;
        FFillTail = value;
        return;
    }
    if (column.Type == stString) {
        // Only marked present: empty.
        FFillTail = value + 2;
        return;
    }
    // As PackBuffer leaves a value.
    const size_t size = ValueSize(column.Type, column.Length, value);
    switch (column.Type) {
        case stBytes: Store<int16_t>(value, static_cast<int16_t>(size - 2)); break;
        case stUnicodeString: value[size - 1] = 0; [[fallthrough]];
        default: value[size] = 0; break;
    }
    // The null byte plus the size: a Bytes value of length 4 moves the tail by 1 + 6 = 7.
    FFillTail = value + 1 + size;
}

// Finishes the row in a fixed order: the last value is settled, null references are cleared, full
// slots are compacted, and then the size is cut to the tail. It returns the row, which also
// remains the current buffer. It raises when no fill is open.
TDsRowBuffer* TDsRowAccessor::EndPackedFill() {
    if (!FFillTail) throw EDsSQLException(SInternalError);
    SettleFill();
    auto* row = reinterpret_cast<uint8_t*>(FBuffer);
    // A null reference has no distance (the row started so; one made null
    // after it got one is cleared here).
    if (FFillNulledReference) {
        for (const TVariableSlot& variable : FVariableSlots) {
            uint8_t* reference = row + variable.PackedOffset;
            // Rows with the same values thereby have the same bytes in their null references,
            // however they were filled.
            if (IsNullByte(reference[0])) StoreDistance(reference, 0, variable.VariableFlag);
        }
        FFillNulledReference = false;
    }
    // The compact columns written in full are compacted (the others are in
    // their compact slots already, or null as the row started).
    if (FFillWideTouched) {
        for (size_t i = 0; i < FCompactSlots.size(); ++i) {
            const uint8_t* wide = FFillDecimals.data() + i * WideSlotSize;
            uint8_t* slot = row + FCompactSlots[i].PackedOffset;
            // The compact slot was written directly. Its full slot holds no value, and compacting
            // it would overwrite the right one.
            if (wide[0] == StoredCompactMark) continue;
            // A null keeps its inexact mark but no other bit of the full slot's null byte.
            if (IsNullByte(wide[0]))
                slot[0] = static_cast<uint8_t>(NullBit | (wide[0] & InexactBit));
            else
                FFillTail = StoreCompact(FCompactSlots[i].Type, slot, wide, FFillTail);
        }
    }
    // Only now is the tail final, as escaped values were appended to it in the loop above.
    FArena->FitPacked(row, static_cast<size_t>(FFillTail - row));
    FFillTail = nullptr;
    return FBuffer;
}

// Drops a row that was not finished, for example after an error in its middle; with no fill open
// it does nothing. Blobs already put into the row are released before its room is given back,
// since afterwards nothing would lead to them.
void TDsRowAccessor::CancelPackedFill() {
    if (!FFillTail) return;
    FFillColumn = nullptr;
    FFillValue = nullptr;
    ReleaseBlobs(FBuffer);
    FArena->FitPacked(FBuffer, 0);
    FFillTail = nullptr;
}

// The reverse of PackBuffer for the values; the header is left to the caller. Stream slots are
// copied with the fixed runs, so Dest then holds Source's holders. The caller has to replace them
// with references of its own at once, as CopyBuffer, CloneBuffer and CopyColumns do.
void TDsRowAccessor::UnpackColumns(TDsRowBuffer* Source, TDsRowBuffer* Dest) {
    const auto* packed = reinterpret_cast<const uint8_t*>(Source);
    auto* full = reinterpret_cast<uint8_t*>(Dest);
    for (const TFixedRun& run : FFixedRuns)
        CopyShort(full + run.Offset, packed + run.PackedOffset, static_cast<size_t>(run.Size));
    for (const TVariableSlot& variable : FVariableSlots) {
        const uint8_t* reference = packed + variable.PackedOffset;
        uint8_t* slot = full + variable.Offset;
        if (IsNullByte(reference[0])) {
            // Nothing but the null byte is set; the value bytes of the full slot keep what they
            // had and are not read.
            slot[0] = reference[0];
            continue;
        }
        const uint8_t* value = reference + LoadDistance(reference, variable.VariableFlag);
        if (variable.Type == stString) {
            StoreString(slot, variable.Length, PackedString(value));
        } else {
            // The value starts with its zero null byte.
            CopyShort(slot, value, 1 + ValueSize(variable.Type, variable.Length, value));
        }
        // The copy brought the value's own zero null byte. The reference has the real one, with
        // its inexact mark, and so it is written last.
        slot[0] = reference[0];
    }
    for (const TCompactSlot& compact : FCompactSlots) {
        const uint8_t* slot = packed + compact.PackedOffset;
        uint8_t* target = full + compact.Offset;
        if (slot[0] != 0) {
            target[0] = slot[0];
        } else if (IsEscaped(compact.Type, slot)) {
            // An escaped value lies in the tail as a complete full slot, so its null byte with the
            // mark is copied too.
            std::memcpy(target, WidenCompact(compact.Type, slot),
                        1 + static_cast<size_t>(SlotLength(compact.Type, 0)));
        } else if (compact.Type == stDate) {
            // Widened where it goes, as WidenCompact widens it.
            Store<double>(target, static_cast<double>(Load<int32_t>(slot)));
        } else {
            const auto unscaled = static_cast<__int128>(CompactUnscaled(slot));
            std::memcpy(target + 1, &unscaled, sizeof(unscaled));
            target[ScaleByte] = slot[CompactScaleByte];
            target[0] = 0;
        }
    }
}

// Tells whether a full value survives in the compact form. A Date must be representable as whole
// days and must not carry the inexact mark, for which the compact form has no room. A decimal
// needs a scale below the escape value and digits that come back from 7 bytes.
bool TDsRowAccessor::FitsCompact(TDsSQLType Type, const uint8_t* Wide) {
    if (Type == stDate) {
        int32_t days;
        return (Wide[0] & InexactBit) == 0 && CompactDays(Load<double>(Wide), days);
    }
    // A value of more digits (TextScale, ApproximateScale) is escaped.
    static_assert(TextScale >= CompactEscape && ApproximateScale >= CompactEscape);
    if (Wide[ScaleByte] >= CompactEscape) return false;
    __int128 unscaled;
    std::memcpy(&unscaled, Wide + 1, sizeof(unscaled));
    return unscaled >= -CompactLimit && unscaled < CompactLimit;
}

// For a value that is present. A real day number stays far below CompactDayEscape, and the low 7
// bytes of a decimal do not touch its scale byte, so neither can be taken for an escape.
bool TDsRowAccessor::IsEscaped(TDsSQLType Type, const uint8_t* Slot) {
    if (Type == stDate) return Load<int32_t>(Slot) >= CompactDayEscape;
    return Slot[CompactScaleByte] == CompactEscape;
}

// Writes the compact slot and returns the new end of the tail: unchanged when the value fits,
// otherwise behind the full slot appended there. For a Date placed 40 bytes after its slot the
// stored number is 1073741824 + 40. Tail must have room for a full slot.
uint8_t* TDsRowAccessor::StoreCompact(TDsSQLType Type, uint8_t* Slot, const uint8_t* Wide,
                                      uint8_t* Tail) {
    if (FitsCompact(Type, Wide)) {
        if (Type == stDate) {
            Store<int32_t>(Slot, static_cast<int32_t>(Load<double>(Wide)));
        } else {
            // The low 7 bytes; the value comes back by sign extension.
            std::memcpy(Slot + 1, Wide + 1, CompactSize - 1);
            Slot[CompactScaleByte] = Wide[ScaleByte];
        }
        Slot[0] = 0;
        return Tail;
    }
    const size_t size = static_cast<size_t>(SlotLength(Type, 0));
    // The mark moves with the full value. The compact slot itself gets a null byte of 0, so null
    // can be tested without following the escape.
    Tail[0] = Wide[0] & InexactBit;
    std::memcpy(Tail + 1, Wide + 1, size);
    const auto distance = static_cast<uint32_t>(Tail - Slot);
    if (Type == stDate) {
        Store<int32_t>(Slot, CompactDayEscape + static_cast<int32_t>(distance));
    } else {
        // The distance needs 4 of the 8 bytes; the rest is zeroed so that equal rows keep equal
        // bytes.
        std::memset(Slot + 1, 0, CompactSize);
        std::memcpy(Slot + 1, &distance, sizeof(distance));
        Slot[CompactScaleByte] = CompactEscape;
    }
    Slot[0] = 0;
    return Tail + 1 + size;
}

// Turns a compact slot into the full form. An escaped value is returned where it lies in the row.
// For the others the result is a thread-local copy, good for reading only and overwritten after
// eight more such calls on the thread.
uint8_t* TDsRowAccessor::WidenCompact(TDsSQLType Type, const uint8_t* Slot) {
    if (IsEscaped(Type, Slot)) {
        const uint32_t distance = Type == stDate
                                      ? static_cast<uint32_t>(Load<int32_t>(Slot) - CompactDayEscape)
                                      : Load<uint32_t>(Slot);
        return const_cast<uint8_t*>(Slot) + distance;
    }
    static thread_local uint8_t places[8][WideSlotSize];
    static thread_local unsigned next = 0;
    // Eight places in turn let several widened values be in use together, as the two sides in
    // CompareBuffers are. The counter may wrap around, because its range is a multiple of 8.
    uint8_t* wide = places[next++ % 8];
    if (Type == stDate) {
        Store<double>(wide, static_cast<double>(Load<int32_t>(Slot)));
        return wide;
    }
    // Sign-extended from 56 bits.
    const auto unscaled = static_cast<__int128>(CompactUnscaled(Slot));
    wide[0] = 0;
    std::memcpy(wide + 1, &unscaled, sizeof(unscaled));
    wide[ScaleByte] = Slot[CompactScaleByte];
    return wide;
}

// Makes the columns null without touching the value bytes, whose room in the arena is not
// regained. Blobs must have been released before, since their addresses are not looked at once the
// null byte is set.
void TDsRowAccessor::ClearPacked(TDsRowBuffer* Buffer) {
    auto* bytes = reinterpret_cast<uint8_t*>(Buffer);
    for (const TColumn& column : FColumns) bytes[column.Offsets[1]] = 1;
}

// ---------------------------------------------------------------------------
// Row arena

namespace {

constexpr size_t ArenaAlign = TDsRowArena::Align;
// Blocks grow with the rows held, up to this size: a mebibyte less what the
// allocator puts before a block it maps on its own, so that one takes whole
// pages and no more.
constexpr size_t ArenaMaxBlock = (1 << 20) - 64;

// Works for an alignment that is a power of two. With 8, a size of 13 becomes 20 and then 16 after
// the low bits are cleared.
size_t AlignUp(size_t Size) { return (Size + ArenaAlign - 1) & ~(ArenaAlign - 1); }

}  // namespace

// A row has room for at least one pointer, because a released row keeps the address of the next
// free one in its first bytes.
TDsRowArena::TDsRowArena(int32_t RowSize)
    : FRowStride(AlignUp(std::max<size_t>(static_cast<size_t>(std::max(RowSize, 0)),
                                          sizeof(void*)))) {}

TDsRowArena::~TDsRowArena() = default;

// Cuts aligned room from the current block and starts a new block when the rest is too short. The
// unused rest of the old block is left behind. The room is not initialised.
void* TDsRowArena::Carve(size_t Size) {
    Size = AlignUp(Size);
    // Packed rows may have left the next byte off the alignment.
    if (const size_t skew = reinterpret_cast<uintptr_t>(FNext) & (ArenaAlign - 1);
        skew != 0 && FLeft >= ArenaAlign - skew) {
        // When the block has too little left even for this step, it is skipped. The rounded size
        // is then greater than the rest, and a new block is begun below.
        FNext += ArenaAlign - skew;
        FLeft -= ArenaAlign - skew;
    }
    if (Size > FLeft) {
        // Each block holds about as much as all before it together.
        size_t block = std::clamp<size_t>(FHeld, 4 * FRowStride, ArenaMaxBlock);
        // A request larger than the usual block gets a block of its own size. With a stride of 104
        // the sizes grow as 416, 416, 832 and 1664 bytes.
        block = std::max(block, Size);
        FBlocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(block));
        FNext = FBlocks.back().get();
        FLeft = block;
        FHeld += block;
        FAsked = FNext;
    }
    void* result = FNext;
    FNext += Size;
    FLeft -= Size;
    return result;
}

// Prefers the row released last to new room. A reused row still holds old bytes, so the caller has
// to write its header and null bytes.
TDsRowBuffer* TDsRowArena::Allocate() {
    if (FFree) {
        void* buffer = FFree;
        std::memcpy(&FFree, buffer, sizeof(FFree));
        return static_cast<TDsRowBuffer*>(buffer);
    }
    return static_cast<TDsRowBuffer*>(Carve(FRowStride));
}

void TDsRowArena::Release(TDsRowBuffer* Buffer) {
    // Packed rows have different sizes and cannot serve as full rows, so they are not put on the
    // free list. The test reads the header, which the next line overwrites.
    if (!Buffer || IsPackedRow(Buffer)) return;
    // The list runs through the free rows themselves. A row may be released once: a second release
    // would make the list lead back to itself, and two callers would get the same row.
    std::memcpy(static_cast<void*>(Buffer), &FFree, sizeof(FFree));
    FFree = Buffer;
}


// Stores the length and then the bytes, and returns the address of the length. Carve aligns the
// record, which leaves the lowest bit of the address free for the tag SetBlobText sets. The record
// is freed with the arena.
const void* TDsRowArena::StoreText(std::string_view Text) {
    if (Text.size() > TDsRowAccessor::InlineBlobLimit) throw EDsSQLException(SInternalError);
    const auto length = static_cast<TTextLength>(Text.size());
    auto* record = static_cast<uint8_t*>(Carve(sizeof(length) + Text.size()));
    std::memcpy(record, &length, sizeof(length));
    // An empty view may have a null pointer, which memcpy must not be given even for 0 bytes.
    if (!Text.empty()) std::memcpy(record + sizeof(length), Text.data(), Text.size());
    return record;
}

// ---------------------------------------------------------------------------
// Blob references

IDsBlobPtr TDsRowAccessor::SlotBlob(const uint8_t* Slot) {
    // An inline text becomes a new blob with a copy of the text, so changes to that blob do not
    // reach the row. A held blob is returned as a further reference to the same object. The slot
    // must not be null.
    if (IsInline(Slot)) {
        const std::string_view text = InlineText(Slot);
        return std::make_shared<TDsAbstractBlob>(text.data(), static_cast<int32_t>(text.size()));
    }
    IDsBlobPtr* holder = Holder(Slot);
    return holder ? *holder : nullptr;
}

// A stream counts as null when its null byte says so, when it has no holder or no blob, or when
// its blob is empty. An inline text counts as present even with no characters.
bool TDsRowAccessor::IsEmptyStream(const uint8_t* Slot) {
    if (IsNullByte(Slot[0])) return true;
    if (IsInline(Slot)) return false;
    IDsBlobPtr* holder = Holder(Slot);
    return !holder || !*holder || (*holder)->IsEmpty();
}

// Reads the stored word as an address. The caller must have excluded a null slot, whose bytes are
// arbitrary, and an inline text, whose word is tagged.
IDsBlobPtr* TDsRowAccessor::Holder(const uint8_t* Slot) {
    IDsBlobPtr* holder;
    std::memcpy(&holder, Slot + 1, sizeof(holder));
    return holder;
}

// Replaces the address without releasing the old holder. Callers either delete it before or know
// that it belongs to another row.
void TDsRowAccessor::SetHolder(uint8_t* Slot, IDsBlobPtr* Value) {
    std::memcpy(Slot + 1, &Value, sizeof(Value));
}

void TDsRowAccessor::ReleaseBlobs(TDsRowBuffer* Buffer) {
    for (int32_t index : FStreamColumns) {
        uint8_t* slot = SlotIn(Buffer, FColumns[static_cast<size_t>(index)]);
        // A text in the arena is no one's to release: the slot stays as it
        // is, so that disposing of many packed rows writes to none of them.
        if (IsNullByte(slot[0]) || IsInline(slot)) continue;
        // The holder is deleted and its address cleared, while the null byte stays. Such a slot
        // reads as an empty stream, and releasing it again does no harm.
        delete Holder(slot);
        SetHolder(slot, nullptr);
    }
}

// Must follow a byte copy of the row, while Dest still has Source's holders. These are replaced
// and not deleted. Without Clone both rows refer to one blob object, so a change made inside it
// shows in both; with Clone, Dest gets blobs of its own.
void TDsRowAccessor::ShareBlobs(TDsRowBuffer* Source, TDsRowBuffer* Dest, bool Clone) {
    for (int32_t index : FStreamColumns) {
        const TColumn& column = FColumns[static_cast<size_t>(index)];
        uint8_t* slot = SlotOf(Dest, column);
        // An inline text is never changed in place: the byte copy shares it.
        if (IsNullByte(slot[0]) || IsInline(slot)) continue;
        IDsBlobPtr* source = Holder(SlotIn(Source, column));
        IDsBlobPtr* copy = nullptr;
        if (source && *source) copy = new IDsBlobPtr(Clone ? (*source)->Clone() : *source);
        SetHolder(slot, copy);
    }
}

namespace {

// Counts the places where a packed row may be given a blob. The order is relaxed because the
// number alone matters and no other data is published through it.
std::atomic<uint64_t> PackedRowBlobs{0};

}  // namespace

uint64_t TDsRowAccessor::PackedRowBlobsPlaced() {
    return PackedRowBlobs.load(std::memory_order_relaxed);
}

// Makes sure that the slot has a holder with a blob that can be written, and returns the pointer
// inside the holder. A null cell becomes present with an empty blob, and an inline text is first
// copied into a blob. The reference is good until the holder is deleted.
IDsBlobPtr& TDsRowAccessor::RequireBlob(uint8_t* Slot) {
    // Slot is the current buffer's.
    if (IsPackedRow(FBuffer)) PackedRowBlobs.fetch_add(1, std::memory_order_relaxed);
    IDsBlobPtr* holder = nullptr;
    if (!IsNullByte(Slot[0]) && IsInline(Slot)) {
        // About to be written: the cell gets a blob of its own.
        holder = new IDsBlobPtr(SlotBlob(Slot));
        SetHolder(Slot, holder);
    } else if (!IsNullByte(Slot[0])) {
        holder = Holder(Slot);
    }
    // The holder is missing when the cell was null or its blob was released. The bytes of a null
    // slot were not read above, because they may hold anything.
    if (!holder) {
        holder = new IDsBlobPtr();
        SetHolder(Slot, holder);
        Slot[0] = 0;
    }
    if (!*holder) *holder = std::make_shared<TDsAbstractBlob>();
    return *holder;
}

// Reads without changing the row, unlike GetBlob: a null cell or a column of another type gives
// nullptr and no blob is created.
IDsBlobPtr TDsRowAccessor::GetBlobObject(TDsRowBuffer* Buffer, int32_t ColumnIndex) {
    if (!Buffer) RaiseRowBufferNotAssigned();
    const TColumn& column = Column(ColumnIndex);
    if (!IsStreamType(column.Type)) return nullptr;
    const uint8_t* slot = SlotIn(Buffer, column);
    if (IsNullByte(slot[0])) return nullptr;
    return SlotBlob(slot);
}

bool TDsRowAccessor::GetArenaText(TDsRowBuffer* Buffer, int32_t ColumnIndex,
                                  std::string_view& Text) {
    if (!Buffer) RaiseRowBufferNotAssigned();
    const TColumn& column = Column(ColumnIndex);
    if (!IsStreamType(column.Type)) return false;
    const uint8_t* slot = SlotIn(Buffer, column);
    if (IsNullByte(slot[0]) || !IsInline(slot)) return false;
    // The view points into the arena and copies nothing, so it must not outlive the arena. When
    // the method returns false, Text is left as it was.
    Text = InlineText(slot);
    return true;
}

// Puts a reference to Value into the cell and releases the former holder; nullptr makes the cell
// null. The blob itself is shared and not copied. Columns of other types are ignored.
void TDsRowAccessor::SetBlobObject(TDsRowBuffer* Buffer, int32_t ColumnIndex,
                                   const IDsBlobPtr& Value) {
    if (!Buffer) RaiseRowBufferNotAssigned();
    const TColumn& column = Column(ColumnIndex);
    if (!IsStreamType(column.Type)) return;
    uint8_t* slot = SlotIn(Buffer, column);
    if (Value && IsPackedRow(Buffer)) PackedRowBlobs.fetch_add(1, std::memory_order_relaxed);
    if (!IsNullByte(slot[0]) && !IsInline(slot)) delete Holder(slot);
    SetHolder(slot, Value ? new IDsBlobPtr(Value) : nullptr);
    slot[0] = Value ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Buffers

void TDsRowAccessor::AllocBuffer(TDsRowBuffer*& Buffer) {
    AllocBufferForFill(Buffer);
    InitBuffer(Buffer);
}

// Prepares the header and the null bytes and nothing else, so a caller that fills the row at once
// saves clearing it. The value bytes are undefined until they are written. AllocBuffer adds that
// clearing.
void TDsRowAccessor::AllocBufferForFill(TDsRowBuffer*& Buffer) {
    Buffer = FArena ? FArena->Allocate()
                    : static_cast<TDsRowBuffer*>(std::malloc(static_cast<size_t>(FRowSize)));
    if (!Buffer) throw EOutOfMemory("Out of memory");
    Buffer->Index = 0;
    Buffer->UpdateType = utUnmodified;
    Buffer->BookmarkFlag = 0;
    for (const TColumn& column : FColumns) SlotOf(Buffer, column)[0] = 1;
}

// For a row that owns no blobs, such as a new one: nothing is released here. The byte 1 is written
// over the whole column area, which sets the null bytes without looking up their places.
void TDsRowAccessor::InitBuffer(TDsRowBuffer* Buffer) {
    if (!Buffer) return;
    const bool packed = IsPackedRow(Buffer);
    Buffer->Index = 0;
    Buffer->UpdateType = utUnmodified;
    Buffer->BookmarkFlag = packed ? PackedRowFlag : 0;
    if (packed)
        ClearPacked(Buffer);
    else
        std::memset(reinterpret_cast<uint8_t*>(Buffer) + RowHeaderSize, 1,
                    static_cast<size_t>(FColumnsSize));
}

void TDsRowAccessor::ClearBuffer(TDsRowBuffer* Buffer) {
    if (!Buffer) return;
    const bool packed = IsPackedRow(Buffer);
    // A cleared row has index -1, while InitBuffer gives a new one 0.
    Buffer->Index = -1;
    Buffer->UpdateType = utUnmodified;
    Buffer->BookmarkFlag = packed ? PackedRowFlag : 0;
    // This must come before the null bytes are set: ReleaseBlobs skips null slots, and the holders
    // would be lost.
    if (FHasBlobs) ReleaseBlobs(Buffer);
    if (packed)
        ClearPacked(Buffer);
    else
        std::memset(reinterpret_cast<uint8_t*>(Buffer) + RowHeaderSize, 1,
                    static_cast<size_t>(FColumnsSize));
}

void TDsRowAccessor::DisposeBuffer(TDsRowBuffer* Buffer) {
    if (!Buffer) return;
    // A packed row's bytes stay in its arena until the arena goes: only its
    // blobs are released. A buffer made again writes its header and its
    // null bytes anew (AllocBufferForFill): nothing of it is cleared.
    ReleaseBufferBlobs(Buffer);
    if (IsPackedRow(Buffer)) return;
    // Rows return to where AllocBufferForFill took them from. The arena setting must therefore be
    // the same at disposal as it was at allocation.
    if (FArena)
        FArena->Release(Buffer);
    else
        std::free(Buffer);
}

void TDsRowAccessor::DisposeBuffers(TDsRowBuffer* const* Buffers, size_t Count) {
    constexpr size_t ahead = 8;
    // The header, and the slot of the first stream column of a packed row.
    const int32_t streamSlot =
        FStreamColumns.empty() ? 0 : FColumns[static_cast<size_t>(FStreamColumns[0])].Offsets[1];
    for (size_t i = 0; i < Count; ++i) {
        // Rows lie scattered in memory, so the parts that will be read are fetched eight rows
        // ahead. A prefetch has no effect on the result, and null entries are left out.
        if (i + ahead < Count && Buffers[i + ahead]) {
            const auto* next = reinterpret_cast<const uint8_t*>(Buffers[i + ahead]);
            __builtin_prefetch(next);
            __builtin_prefetch(next + streamSlot);
        }
        DisposeBuffer(Buffers[i]);
    }
}

// Dest becomes a full copy of Source, header included, and shares its blobs. Source may be packed,
// Dest may not. The same row on both sides is left untouched, as clearing Dest would destroy it.
void TDsRowAccessor::CopyBuffer(TDsRowBuffer* Source, TDsRowBuffer* Dest) {
    if (Source == Dest) return;
    CopyWhole(Source, Dest);
    if (FHasBlobs) ShareBlobs(Source, Dest, false);
}

// Copies the bytes, stream slots included. Until ShareBlobs has run, both rows hold the same
// holders, so nothing may be released in between.
void TDsRowAccessor::CopyWhole(TDsRowBuffer* Source, TDsRowBuffer* Dest) {
    if (IsPackedRow(Dest)) RaisePackedWrite();
    ClearBuffer(Dest);
    if (IsPackedRow(Source)) {
        std::memcpy(Dest, Source, RowHeaderSize);
        // Dest has the full layout. With the flag taken over from Source it would be read with the
        // packed offsets.
        Dest->BookmarkFlag &= static_cast<uint8_t>(~PackedRowFlag);
        UnpackColumns(Source, Dest);
    } else {
        std::memcpy(Dest, Source, static_cast<size_t>(FRowSize));
    }
}

// Compares the shape of the rows and not the column names. When it returns true, a row of one
// accessor can be read by the other, packed or full.
bool TDsRowAccessor::HasLayoutOf(const TDsRowAccessor& Other) const {
    if (FRowSize != Other.FRowSize || FColumns.size() != Other.FColumns.size()) return false;
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const TColumn& mine = FColumns[i];
        const TColumn& theirs = Other.FColumns[i];
        if (mine.Type != theirs.Type || mine.Length != theirs.Length ||
            mine.Offsets[0] != theirs.Offsets[0] || mine.Offsets[1] != theirs.Offsets[1] ||
            mine.VariableFlag != theirs.VariableFlag || mine.Compact != theirs.Compact)
            return false;
    }
    return true;
}

// Describes where a column lies in a packed row for code that reads many rows directly. Compact is
// tested first, and a column that is neither compact nor variable keeps the default form.
TDsRowAccessor::TPackedPlace TDsRowAccessor::PackedPlaceOf(int32_t ColumnIndex) const {
    const TColumn& column = Column(ColumnIndex);
    TPackedPlace place;
    place.Offset = column.Offsets[1];
    place.WideReference = (column.VariableFlag & WideReferenceFlag) != 0;
    if (column.Compact != 0)
        place.Form = column.Type == stDate ? pfCompactDay : pfCompactDecimal;
    else if (column.VariableFlag != 0)
        place.Form = column.Type == stString ? pfTextReference : pfOther;
    return place;
}

// Like PackedPlaceOf, but an unknown column number gives the default answer instead of an
// exception.
TDsRowAccessor::TDirectColumn TDsRowAccessor::DirectColumnOf(int32_t ColumnIndex) const {
    TDirectColumn direct;
    if (ColumnIndex < 1 || ColumnIndex > FColumnCount) return direct;
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    direct.Offset = column.Offsets[1];
    direct.VariableFlag = column.VariableFlag;
    if (column.Type == stString && column.VariableFlag != 0) {
        direct.Form = dfString;
        // Room has two meanings: for a String it is the longest text without the terminator, and
        // for a compact column below it is the byte position of its full slot in FFillDecimals.
        // The third compact column gets 2 * WideSlotSize.
        direct.Room = column.Length - 1;
    } else if (column.Compact != 0 && (column.Type == stDate || column.Type == stBigDecimal)) {
        direct.Form = column.Type == stDate ? dfCompactDay : dfCompactDecimal;
        direct.Room = static_cast<int32_t>(static_cast<size_t>(column.Compact - 1) * WideSlotSize);
    } else if (column.Type == stAsciiStream) {
        direct.Form = dfInlineText;
    }
    return direct;
}

// Copies values but leaves the header of Dest alone, so its index and update state stay. Blobs are
// shared. ShareArenaTexts may be true only if the arena of Source lives as long as Dest; otherwise
// texts are copied into blobs.
void TDsRowAccessor::CopyColumns(TDsRowBuffer* Source, TDsRowBuffer* Dest,
                                 bool ShareArenaTexts) {
    if (Source == Dest) return;
    if (IsPackedRow(Dest)) RaisePackedWrite();
    if (FHasBlobs) ReleaseBlobs(Dest);
    if (IsPackedRow(Source))
        UnpackColumns(Source, Dest);
    else
        std::memcpy(reinterpret_cast<uint8_t*>(Dest) + RowHeaderSize,
                    reinterpret_cast<const uint8_t*>(Source) + RowHeaderSize,
                    static_cast<size_t>(FColumnsSize));
    for (int32_t index : FStreamColumns) {
        uint8_t* slot = SlotOf(Dest, FColumns[static_cast<size_t>(index)]);
        if (IsNullByte(slot[0]) || (ShareArenaTexts && IsInline(slot))) continue;
        // Still Source's reference: Dest takes one of its own.
        IDsBlobPtr blob = SlotBlob(slot);
        SetHolder(slot, blob ? new IDsBlobPtr(std::move(blob)) : nullptr);
    }
}

// Gives a full row blobs of its own in place of the texts it borrows from the arena, so that it no
// longer depends on the arena for its stream values.
void TDsRowAccessor::DetachArenaTexts(TDsRowBuffer* Buffer) {
    if (!Buffer) return;
    if (IsPackedRow(Buffer)) RaisePackedWrite();
    for (int32_t index : FStreamColumns) {
        uint8_t* slot = SlotOf(Buffer, FColumns[static_cast<size_t>(index)]);
        if (!IsNullByte(slot[0]) && IsInline(slot)) SetHolder(slot, new IDsBlobPtr(SlotBlob(slot)));
    }
}

// The blobs survive because Dest takes its references before Source gives up its own. Source ends
// as a cleared row with index -1.
void TDsRowAccessor::MoveBuffer(TDsRowBuffer* Source, TDsRowBuffer* Dest) {
    if (Source == Dest) return;
    CopyBuffer(Source, Dest);
    ClearBuffer(Source);
}

void TDsRowAccessor::CloneBuffer(TDsRowBuffer* Source, TDsRowBuffer* Dest) {
    if (Source == Dest) return;
    CopyWhole(Source, Dest);
    if (FHasBlobs) ShareBlobs(Source, Dest, true);
}

TDsRowBuffer* TDsRowAccessor::Alloc() {
    // The former current buffer is not disposed of here; whoever still needs it must hold its
    // address.
    AllocBuffer(FBuffer);
    return FBuffer;
}

void TDsRowAccessor::Dispose() {
    DisposeBuffer(FBuffer);
    FBuffer = nullptr;
}

void TDsRowAccessor::Clear() { ClearBuffer(FBuffer); }
void TDsRowAccessor::MoveFrom(TDsRowBuffer* Source) { MoveBuffer(Source, FBuffer); }
void TDsRowAccessor::CloneFrom(TDsRowBuffer* Source) { CloneBuffer(Source, FBuffer); }

// Compares the columns in the order given and stops at the first difference. A false entry in
// ColumnDirs reverses that column's result; a missing entry means ascending. 0 means equal in the
// listed columns. Buffers may be packed or full, in either combination.
int TDsRowAccessor::CompareBuffers(TDsRowBuffer* Buffer1, TDsRowBuffer* Buffer2,
                                   const TIntegerDynArray& ColumnIndices,
                                   const TBooleanDynArray& ColumnDirs) {
    for (size_t i = 0; i < ColumnIndices.size(); ++i) {
        const TColumn& column = Column(ColumnIndices[i]);
        // The null byte alone is fetched first, which for a packed row avoids following a
        // reference or widening a value that may be null.
        const uint8_t* slot1 = NullByteIn(Buffer1, column);
        const uint8_t* slot2 = NullByteIn(Buffer2, column);
        const bool null1 = IsNullByte(slot1[0]);
        const bool null2 = IsNullByte(slot2[0]);
        if (null1 && null2) continue;

        int result = 0;
        if (null1 != null2 && !IsStreamType(column.Type)) {
            // Null comes before a value: null against 5 gives 0 - 1 = -1. In a descending column
            // the result is reversed, so null comes last. Streams go to CompareTexts instead,
            // since an empty blob must equal a null there.
            result = int(null2) - int(null1);
        } else {
            // A compact value is compared in full.
            if (column.Compact != 0) {
                slot1 = SlotIn(Buffer1, column);
                slot2 = SlotIn(Buffer2, column);
            }
            switch (column.Type) {
                case stBoolean:
                    // Compared as true or false and not by number, because any value other than 0
                    // means true.
                    result = int(Load<int16_t>(slot1) != 0) - int(Load<int16_t>(slot2) != 0);
                    break;
                case stByte:
                case stShort:
                case stInteger:
                case stLong: {
                    const int64_t a = LoadInteger(column, slot1);
                    const int64_t b = LoadInteger(column, slot2);
                    // Compared and not subtracted, since the difference of two 64-bit numbers can
                    // overflow.
                    result = a > b ? 1 : (a < b ? -1 : 0);
                    break;
                }
                case stFloat:
                case stDouble: {
                    // Not a number equals itself and follows every number, so
                    // that writing it over a number (or back) is a change and a
                    // sort keeps one order.
                    const long double a = LoadFloat(column, slot1);
                    const long double b = LoadFloat(column, slot2);
                    if (std::isnan(a) || std::isnan(b))
                        result = int(std::isnan(a)) - int(std::isnan(b));
                    else
                        result = a > b ? 1 : (a < b ? -1 : 0);
                    break;
                }
                case stBigDecimal:
                    result = CompareDecimalSlots(slot1, slot2);
                    break;
                case stDate:
                case stTime:
                case stTimestamp:
                    // On the line of days: before 1899-12-30 the time of
                    // day counts forward from a day's midnight.
                    result = Sign(static_cast<long double>(DateTimeToDays(LoadDateTime(slot1))) -
                                  DateTimeToDays(LoadDateTime(slot2)));
                    break;
                default:
                    result = CompareTexts(column, Buffer1, slot1, Buffer2, slot2);
                    break;
            }
        }
        if (result != 0) return i < ColumnDirs.size() && !ColumnDirs[i] ? -result : result;
    }
    return 0;
}

int TDsRowAccessor::CompareTexts(const TColumn& Column, TDsRowBuffer* Buffer1,
                                 const uint8_t* Slot1, TDsRowBuffer* Buffer2,
                                 const uint8_t* Slot2) const {
    // A text's value may lie behind its reference (a String's is read there).
    if (Column.VariableFlag != 0 && Column.Type != stString) {
        Slot1 = ValueIn(Buffer1, Slot1, Column.VariableFlag);
        Slot2 = ValueIn(Buffer2, Slot2, Column.VariableFlag);
    }
    switch (Column.Type) {
        case stString:
            // Durations are kept as text, and as text 100 hours would sort before 20. They are
            // compared by their order keys when both texts give one, and as plain texts otherwise.
            if (int64_t a = 0, b = 0;
                Column.Duration && OrderKeysOf(StringAt(Buffer1, Column, Slot1), StringAt(Buffer2, Column, Slot2), a, b))
                return a > b ? 1 : (a < b ? -1 : 0);
            return Sign(AnsiCompareStr(StringAt(Buffer1, Column, Slot1), StringAt(Buffer2, Column, Slot2)));
        case stUnicodeString:
            return Sign(AnsiCompareStr(SlotText(Buffer1, Column, Slot1), SlotText(Buffer2, Column, Slot2)));
        case stBytes: {
            const auto bytes = [](const uint8_t* Slot) {
                const int16_t length = std::max<int16_t>(Load<int16_t>(Slot), 0);
                // The bytes begin after the null byte and the two bytes of length.
                return std::string_view(reinterpret_cast<const char*>(Slot + 3),
                                        static_cast<size_t>(length));
            };
            return Sign(CompareStr(bytes(Slot1), bytes(Slot2)));
        }
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream: {
            const auto blob = [](const uint8_t* Slot) -> IDsBlobPtr {
                // Treats every kind of empty stream alike, so a null, a missing holder and an
                // empty blob are equal to each other and come before a present value.
                return IsEmptyStream(Slot) ? nullptr : SlotBlob(Slot);
            };
            const IDsBlobPtr blob1 = blob(Slot1);
            const IDsBlobPtr blob2 = blob(Slot2);
            if (!blob1 && !blob2) return 0;
            if (!blob1 || !blob2) return blob1 ? 1 : -1;
            // Binary content is compared byte by byte; the comparison of the other streams follows
            // the rules for text.
            if (Column.Type == stBinaryStream)
                return Sign(CompareStr(blob1->GetString(), blob2->GetString()));
            return Sign(AnsiCompareStr(blob1->GetString(), blob2->GetString()));
        }
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Slot values

int64_t TDsRowAccessor::LoadInteger(const TColumn& Column, const uint8_t* Slot) const {
    switch (Column.Type) {
        case stByte: return Load<int8_t>(Slot);
        case stShort: return Load<int16_t>(Slot);
        case stInteger: return Load<int32_t>(Slot);
        case stLong: return Load<int64_t>(Slot);
        default: return 0;
    }
}

long double TDsRowAccessor::LoadFloat(const TColumn& Column, const uint8_t* Slot) const {
    switch (Column.Type) {
        case stFloat: return Load<float>(Slot);
        case stDouble: return Load<double>(Slot);
        case stBigDecimal: return LoadDecimalFloat(Slot);
        default: return 0;
    }
}

TDateTime TDsRowAccessor::LoadDateTime(const uint8_t* Slot) const {
    return Load<double>(Slot);
}

// A number too large for the column keeps its low bits: 300 in a Byte column is stored as 44.
// Setters that need a range test must do it before. Other column types are left unchanged.
void TDsRowAccessor::StoreInteger(const TColumn& Column, uint8_t* Slot, int64_t Value) {
    switch (Column.Type) {
        case stByte: Store(Slot, static_cast<int8_t>(Value)); break;
        case stShort: Store(Slot, static_cast<int16_t>(Value)); break;
        case stInteger: Store(Slot, static_cast<int32_t>(Value)); break;
        case stLong: Store(Slot, Value); break;
        default: break;
    }
}

void TDsRowAccessor::StoreFloat(const TColumn& Column, uint8_t* Slot, long double Value) {
    switch (Column.Type) {
        case stFloat: Store(Slot, static_cast<float>(Value)); break;
        case stDouble: Store(Slot, static_cast<double>(Value)); break;
        // The shortest text that reads back as the value (as a double when
        // it is one), kept exactly; an infinity or not a number as itself
        // (its text is no number, which was kept as 0).
        case stBigDecimal:
            if (std::isfinite(Value))
                StoreDecimalText(Slot, FloatToExactSqlStr(Value));
            else
                StoreApproximate(Slot, Value);
            break;
        default: break;
    }
}

std::string TDsRowAccessor::SlotText(const TDsRowBuffer* Buffer, const TColumn& Column,
                                     const uint8_t* Slot) const {
    if (Column.Type == stString) return std::string(StringAt(Buffer, Column, Slot));
    // UnicodeString: 16-bit characters up to the terminator.
    const size_t capacity = static_cast<size_t>(Column.Length - 2) / 2;
    std::u16string wide;
    for (size_t i = 0; i < capacity; ++i) {
        // The two bytes are put together by hand, low byte first, as SetUnicodeString writes them:
        // 0x41 and 0x00 give the letter A.
        const char16_t c = static_cast<char16_t>(Slot[1 + 2 * i] | (Slot[2 + 2 * i] << 8));
        if (c == 0) break;
        wide.push_back(c);
    }
    return Utf16ToUtf8(wide);
}

void TDsRowAccessor::StoreText(int32_t ColumnIndex, const TColumn& Column, uint8_t* Slot,
                               std::string_view Value) {
    if (Column.Type == stString) {
        PutString(Column, Slot, Value);
    } else if (Column.Type == stUnicodeString) {
        // SetUnicodeString looks up the slot again. During a packed fill it gets the same place,
        // as this column is still the open one.
        SetUnicodeString(ColumnIndex, Utf8ToUtf16(Value));
    }
}

void TDsRowAccessor::NoteCutAt(int32_t ColumnIndex, size_t Size) {
    NoteCut(FColumns[static_cast<size_t>(ColumnIndex - 1)], Size);
}

void TDsRowAccessor::NoteCut(const TColumn& Column, size_t Size) {
    // Only the longest cut is remembered, with its column number from 1. A cut of 300 bytes in
    // column 2 followed by one of 120 in column 5 leaves 2 and 300. Column must be an element of
    // FColumns, as its number comes from its address.
    if (Size <= FCutSize) return;
    FCutColumn = static_cast<int32_t>(&Column - FColumns.data()) + 1;
    FCutSize = Size;
}

// Stores the length and at most as many bytes as the precision; the rest is dropped and noted.
// Data is not read when Count is 0. The null byte is cleared last, with the inexact mark.
void TDsRowAccessor::StoreBytes(const TColumn& Column, uint8_t* Slot, const uint8_t* Data,
                                size_t Count) {
    if (Count > static_cast<size_t>(Column.Length - 2)) [[unlikely]]
        NoteCut(Column, Count);
    const int16_t count =
        static_cast<int16_t>(std::min(Count, static_cast<size_t>(Column.Length - 2)));
    std::memcpy(Slot + 1, &count, sizeof(count));
    if (count > 0) std::memcpy(Slot + 3, Data, static_cast<size_t>(count));
    Slot[0] = 0;
}

// ---------------------------------------------------------------------------
// Column access

void TDsRowAccessor::CheckColumnConversion(int32_t ColumnIndex, TDsSQLType ResultType) {
    if (!FBuffer) RaiseRowBufferNotAssigned();
    const TColumn& column = Column(ColumnIndex);
    if (!CheckConversion(column.Type, ResultType))
        throw EDsSQLException(Format(SConvertionIsNotPossible, ColumnIndex,
                                     GetSQLTypeName(column.Type), GetSQLTypeName(ResultType)));
}

// Gives raw access to the value bytes after the null byte, without conversion. IsNull has to be
// tested first, because a pointer comes back for a null value too. In a packed row the bytes may
// be a temporary widened copy and must not be written.
void* TDsRowAccessor::GetColumnData(int32_t ColumnIndex, bool& IsNull) {
    CheckColumnConversion(ColumnIndex, stString);
    uint8_t* slot = Slot(ColumnIndex);
    IsNull = IsNullByte(slot[0]);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (column.Type == stString) {
        if (IsPackedRow(FBuffer))
            return IsNull ? static_cast<void*>(slot + 1) : const_cast<char*>(StringAt(FBuffer, column, slot).data());
        // The caller may write the text: its length is found again, up to
        // the first zero byte.
        std::memset(slot - StringLengthSize, 0xFF, StringLengthSize);
    }
    return slot + 1;
}

int32_t TDsRowAccessor::GetColumnDataSize(int32_t ColumnIndex) {
    CheckColumnConversion(ColumnIndex, stString);
    // The size of the slot and not of the value in it; it includes a String's terminator and the
    // length bytes of Bytes.
    return Column(ColumnIndex).Length;
}

// Looks up a column once so that a caller can read many rows without asking again. It returns
// false for a type outside First to Last and for columns whose packed form needs following or
// widening. On false, Column is not changed.
bool TDsRowAccessor::ResolveFixedColumn(int32_t ColumnIndex, TDsSQLType First, TDsSQLType Last,
                                        TFixedColumn& Column) const {
    if (ColumnIndex < 1 || ColumnIndex > FColumnCount) return false;
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (column.Type < First || column.Type > Last || column.VariableFlag != 0 ||
        column.Compact != 0 || IsStreamType(column.Type) || column.Type == stUnknown)
        return false;
    Column.Type = column.Type;
    // Both offsets are handed over, because full and packed rows may be mixed and the reader has
    // to choose for each row.
    Column.Offsets[0] = column.Offsets[0];
    Column.Offsets[1] = column.Offsets[1];
    return true;
}

bool TDsRowAccessor::IsNull(int32_t ColumnIndex) {
    // Every type reads as a string: only the buffer and the column number
    // are checked.
    const uint8_t* slot = Slot(ColumnIndex);
    if (IsNullByte(slot[0])) return true;
    if (!IsStreamType(FColumns[static_cast<size_t>(ColumnIndex - 1)].Type)) return false;
    return IsEmptyStream(slot);
}

// For a String the pointer leads into the row itself and is good until the row changes. For other
// types it leads to FTemp, which the next such call overwrites. A null value gives nullptr.
const char* TDsRowAccessor::GetPChar(int32_t ColumnIndex, bool& IsNull) {
    uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (column.Type == stString) {
        IsNull = IsNullByte(slot[0]);
        // The text is followed by its terminator in either layout.
        return IsNull ? nullptr : StringAt(FBuffer, column, slot).data();
    }
    FTemp = GetString(ColumnIndex, IsNull);
    return IsNull ? nullptr : FTemp.c_str();
}

// Tells whether the stored value is the one that was given. A decimal shows it by its scale byte,
// other types by the mark in their null byte. A null decimal counts as exact, and so does a type
// that cannot be marked.
bool TDsRowAccessor::IsExact(int32_t ColumnIndex) {
    const uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (column.Type == stBigDecimal) return slot[0] != 0 || slot[ScaleByte] != ApproximateScale;
    // A variable column's mark is in its reference in a packed row.
    if (column.VariableFlag != 0) slot = NullByteIn(FBuffer, column);
    return !IsMarkable(column.Type) || (slot[0] & InexactBit) == 0;
}

// Adds the mark to a value or a null that is already in place, so it must be called after the
// setter: a later write clears it. In a finished packed row a compact value without an escape
// cannot take it, and the call raises.
void TDsRowAccessor::MarkInexact(int32_t ColumnIndex) {
    const TColumn& column = Column(ColumnIndex);
    if (!IsMarkable(column.Type)) return;
    if (!FBuffer) RaiseRowBufferNotAssigned();
    // A String or Bytes column: its null byte in a full row, its reference
    // in a packed one (also while it is filled).
    if (column.VariableFlag != 0) {
        const_cast<uint8_t*>(NullByteIn(FBuffer, column))[0] |= InexactBit;
        return;
    }
    if (column.Compact != 0 && IsPackedRow(FBuffer)) {
        uint8_t* compact = reinterpret_cast<uint8_t*>(FBuffer) + column.Offsets[1];
        if (FFillTail) {
            // Kept in full while the row is filled; EndPackedFill escapes
            // it with its mark.
            // A value put straight into the compact slot is widened. The
            // full slot may still say so of a row filled before (the
            // Fill...At functions leave it so): the column is null then,
            // as the row started.
            uint8_t* wide = PackedFillSlot(column);
            if (wide[0] == StoredCompactMark) {
                if (IsNullByte(compact[0]))
                    wide[0] = NullBit;
                else
                    std::memcpy(wide, WidenCompact(column.Type, compact),
                                1 + static_cast<size_t>(SlotLength(column.Type, 0)));
            }
            wide[0] |= InexactBit;
            return;
        }
        // A compact value has no room for the mark.
        if (!IsNullByte(compact[0]) && !IsEscaped(column.Type, compact)) RaisePackedWrite();
    }
    // The slot lies alike in a full and a packed row.
    Slot(ColumnIndex)[0] |= InexactBit;
}

// Formats the value by its column type. IsNull may still change from false to true for a stream
// whose blob is missing or empty. A type without a text form gives an empty text.
std::string TDsRowAccessor::GetStringAny(int32_t ColumnIndex, bool& IsNull) {
    const uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    IsNull = IsNullByte(slot[0]);
    if (IsNull) return {};
    switch (column.Type) {
        case stBoolean: return Load<int16_t>(slot) != 0 ? "True" : "False";
        case stByte:
        case stShort:
        case stInteger:
        case stLong: return IntToStr(LoadInteger(column, slot));
        case stFloat:
        case stDouble: return FloatToSqlStr(LoadFloat(column, slot));
        case stBigDecimal: return DecimalSlotText(slot);
        case stString: return std::string(StringAt(FBuffer, column, slot));
        case stUnicodeString: return SlotText(FBuffer, column, slot);
        case stBytes: {
            const int16_t length = std::max<int16_t>(Load<int16_t>(slot), 0);
            return std::string(reinterpret_cast<const char*>(slot + 3), static_cast<size_t>(length));
        }
        case stDate: return FormatSqlDateTime("yyyy-mm-dd", LoadDateTime(slot));
        case stTime: return FormatSqlDateTime("hh:nn:ss", LoadDateTime(slot));
        case stTimestamp: return FormatSqlDateTime("yyyy-mm-dd hh:nn:ss", LoadDateTime(slot));
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream: {
            IsNull = IsEmptyStream(slot);
            if (IsNull) return {};
            if (IsInline(slot)) return std::string(InlineText(slot));
            return (*Holder(slot))->GetString();
        }
        default: return {};
    }
}

std::u16string TDsRowAccessor::GetUnicodeString(int32_t ColumnIndex, bool& IsNull) {
    const uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    // A Unicode stream decodes its own content. Other columns go through their UTF-8 text and are
    // converted back.
    if (column.Type == stUnicodeStream) {
        IsNull = IsEmptyStream(slot);
        if (IsNull) return {};
        return SlotBlob(slot)->GetUnicodeString();
    }
    return Utf8ToUtf16(GetString(ColumnIndex, IsNull));
}

// Numbers are true when not 0, and texts when IsTrueText accepts them. Dates, Bytes and streams
// give false with IsNull false, so the result alone does not tell that nothing was converted.
bool TDsRowAccessor::GetBoolean(int32_t ColumnIndex, bool& IsNull) {
    const uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    IsNull = IsNullByte(slot[0]);
    if (IsNull) return false;
    if (column.Type == stBoolean) return Load<int16_t>(slot) != 0;
    if (IsIntegerType(column.Type)) return LoadInteger(column, slot) != 0;
    if (IsFloatType(column.Type)) return LoadFloat(column, slot) != 0;
    if (IsTextType(column.Type)) return IsTrueText(SlotText(FBuffer, column, slot));
    return false;
}

int8_t TDsRowAccessor::GetByte(int32_t ColumnIndex, bool& IsNull) {
    // The value is cut to 8 bits without a range test: 300 comes back as 44, and 200 as -56.
    return static_cast<int8_t>(GetInt(ColumnIndex, IsNull));
}

int16_t TDsRowAccessor::GetShort(int32_t ColumnIndex, bool& IsNull) {
    return static_cast<int16_t>(GetInt(ColumnIndex, IsNull));
}

int32_t TDsRowAccessor::GetIntAny(int32_t ColumnIndex, bool& IsNull) {
    const uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    IsNull = IsNullByte(slot[0]);
    if (IsNull) return 0;
    if (column.Type == stInteger) return Load<int32_t>(slot);
    // Text is parsed as a 32-bit number here and not through GetLong. A text that is no such
    // number gives 0, where cutting down a 64-bit one would give some other number.
    if (IsTextType(column.Type)) return StrToIntDef(SlotText(FBuffer, column, slot), 0);
    return static_cast<int32_t>(GetLong(ColumnIndex, IsNull));
}

int64_t TDsRowAccessor::GetLongAny(int32_t ColumnIndex, bool& IsNull) {
    const uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    IsNull = IsNullByte(slot[0]);
    if (IsNull) return 0;
    switch (column.Type) {
        case stBoolean: return Load<int16_t>(slot) != 0 ? 1 : 0;
        case stByte:
        case stShort:
        case stInteger:
        case stLong: return LoadInteger(column, slot);
        case stFloat:
        case stDouble:
        // Unlike the narrowing of integers, the step from a float goes through a checked
        // conversion, which is also given the column's name.
        case stBigDecimal: return CheckedFloatToInteger(LoadFloat(column, slot), column.Name);
        case stString:
        case stUnicodeString: return StrToInt64Def(SlotText(FBuffer, column, slot), 0);
        default: return 0;
    }
}

float TDsRowAccessor::GetFloat(int32_t ColumnIndex, bool& IsNull) {
    return static_cast<float>(GetBigDecimal(ColumnIndex, IsNull));
}

// Shortcuts in order of cost: a compact decimal in place, a plain double, a decimal held as
// digits, then the detour over the extended float. The first one tests the buffer and the column
// number itself and lets bad ones fall through to Slot, which raises.
double TDsRowAccessor::GetDoubleAny(int32_t ColumnIndex, bool& IsNull) {
    // A compact decimal of a packed row is read where it lies, without
    // widening it first.
    if (FBuffer && IsPackedRow(FBuffer) && ColumnIndex >= 1 && ColumnIndex <= FColumnCount) {
        const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
        if (column.Type == stBigDecimal && column.Compact != 0) {
            const uint8_t* slot = reinterpret_cast<const uint8_t*>(FBuffer) + column.Offsets[1];
            IsNull = IsNullByte(slot[0]);
            if (IsNull) return 0;
            if (slot[CompactScaleByte] != CompactEscape) {
                // Sign-extended from 56 bits, as WidenCompact does.
                TDsDecimal decimal;
                decimal.Unscaled = CompactUnscaled(slot);
                decimal.Scale = slot[CompactScaleByte];
                return DecimalToDouble(decimal);
            }
        }
    }
    const uint8_t* slot = Slot(ColumnIndex);
    if (FColumns[static_cast<size_t>(ColumnIndex - 1)].Type == stDouble) {
        IsNull = IsNullByte(slot[0]);
        return IsNull ? 0 : Load<double>(slot);
    }
    // A decimal rounds once, to the nearest double: at once where its
    // digits and its power of ten are exact doubles (as for a compact one).
    TDsDecimal decimal;
    if (FColumns[static_cast<size_t>(ColumnIndex - 1)].Type == stBigDecimal) {
        IsNull = IsNullByte(slot[0]);
        if (IsNull) return 0;
        if (LoadDecimal(slot, decimal)) return DecimalToDouble(decimal);
    }
    // Left for this are other types and decimals kept as text or as an extended float.
    return static_cast<double>(GetBigDecimal(ColumnIndex, IsNull));
}

long double TDsRowAccessor::GetBigDecimal(int32_t ColumnIndex, bool& IsNull) {
    const uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    IsNull = IsNullByte(slot[0]);
    if (IsNull) return 0;
    if (column.Type == stBoolean) return Load<int16_t>(slot) != 0 ? 1 : 0;
    // Exact for each 64-bit integer, since the mantissa of the extended format has 64 bits.
    if (IsIntegerType(column.Type)) return static_cast<long double>(LoadInteger(column, slot));
    if (IsFloatType(column.Type)) return LoadFloat(column, slot);
    if (IsTextType(column.Type)) return SqlStrToFloatDef(SlotText(FBuffer, column, slot), 0);
    return 0;
}

// A Bytes column gives its own bytes. Other columns give the bytes of their text form, so an
// Integer 12 gives the two characters 1 and 2.
TByteDynArray TDsRowAccessor::GetBytes(int32_t ColumnIndex, bool& IsNull) {
    const uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (column.Type == stBytes) {
        IsNull = IsNullByte(slot[0]);
        if (IsNull) return {};
        const int16_t length = std::max<int16_t>(Load<int16_t>(slot), 0);
        return TByteDynArray(slot + 3, slot + 3 + length);
    }
    const std::string text = GetString(ColumnIndex, IsNull);
    return TByteDynArray(text.begin(), text.end());
}

TDateTime TDsRowAccessor::GetTimestampAny(int32_t ColumnIndex, bool& IsNull) {
    const uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    IsNull = IsNullByte(slot[0]);
    if (IsNull) return 0;
    if (IsDateType(column.Type)) return LoadDateTime(slot);
    if (IsTextType(column.Type)) return AnsiSqlDateToDateTime(SlotText(FBuffer, column, slot));
    return 0;
}

TDateTime TDsRowAccessor::GetTime(int32_t ColumnIndex, bool& IsNull) {
    return DayFraction(GetTimestamp(ColumnIndex, IsNull));
}

std::unique_ptr<TStream> TDsRowAccessor::GetAsciiStream(int32_t ColumnIndex, bool& IsNull) {
    const uint8_t* slot = Slot(ColumnIndex);
    // Set first, so that the early return for a column that is no stream or has no content reports
    // null.
    IsNull = true;
    if (!IsStreamType(FColumns[static_cast<size_t>(ColumnIndex - 1)].Type) || IsEmptyStream(slot))
        return nullptr;
    IsNull = false;
    return SlotBlob(slot)->GetStream();
}

std::unique_ptr<TStream> TDsRowAccessor::GetUnicodeStream(int32_t ColumnIndex, bool& IsNull) {
    return GetAsciiStream(ColumnIndex, IsNull);
}

std::unique_ptr<TStream> TDsRowAccessor::GetBinaryStream(int32_t ColumnIndex, bool& IsNull) {
    return GetAsciiStream(ColumnIndex, IsNull);
}

// Reading may change the row: a null stream cell gets an empty blob, so that the caller can write
// into what it receives. IsNull is then true because the blob is empty, and the cell still counts
// as null in IsNull of the row. For other column types the blob is a detached copy of the text.
IDsBlobPtr TDsRowAccessor::GetBlob(int32_t ColumnIndex, bool& IsNull) {
    uint8_t* slot = Slot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (!IsStreamType(column.Type)) {
        const std::string text = GetString(ColumnIndex, IsNull);
        if (IsNull) return std::make_shared<TDsAbstractBlob>();
        return std::make_shared<TDsAbstractBlob>(text.data(), static_cast<int32_t>(text.size()));
    }
    // An inline text is handed out as a new blob; the row keeps the text.
    IDsBlobPtr blob = !IsNullByte(slot[0]) && IsInline(slot) ? SlotBlob(slot) : RequireBlob(slot);
    IsNull = blob->IsEmpty();
    return blob;
}

// The column type decides the kind of the variant, and the matching getter converts the value. The
// kind is set even for a null, which is why the return replaces such a result with an empty
// variant.
TDsVariant TDsRowAccessor::GetValue(int32_t ColumnIndex) {
    const TColumn& column = Column(ColumnIndex);
    TDsVariant result;
    bool isNull = false;
    switch (column.Type) {
        case stBoolean:
            result.BooleanValue = GetBoolean(ColumnIndex, isNull);
            result.Kind = vtBoolean;
            break;
        case stByte:
        case stShort:
        case stInteger:
        case stLong:
            result.IntegerValue = GetLong(ColumnIndex, isNull);
            result.Kind = vtInteger;
            break;
        case stFloat:
        case stDouble:
        case stBigDecimal:
            result.FloatValue = GetBigDecimal(ColumnIndex, isNull);
            result.Kind = vtFloat;
            break;
        case stUnicodeString:
        case stUnicodeStream:
            result.UnicodeValue = GetUnicodeString(ColumnIndex, isNull);
            result.Kind = vtUnicodeString;
            break;
        case stDate:
        case stTime:
        case stTimestamp:
            result.DateTimeValue = GetTimestamp(ColumnIndex, isNull);
            result.Kind = vtDateTime;
            break;
        case stString:
        case stBytes:
        case stAsciiStream:
        case stBinaryStream:
            result.StringValue = GetString(ColumnIndex, isNull);
            result.Kind = vtString;
            break;
        default:
            isNull = true;
    }
    return isNull ? TDsVariant() : result;
}

// ---------------------------------------------------------------------------
// Setters

void TDsRowAccessor::SetNullAny(int32_t ColumnIndex) {
    if (FFillTail && FBuffer && IsPackedRow(FBuffer)) {
        // A variable column of the packed row being filled takes no room
        // to be null.
        const TColumn& column = Column(ColumnIndex);
        if (column.VariableFlag != 0) {
            if (&column == FFillColumn) {
                // The place stays open but is marked null. SettleFillValue then gives its bytes to
                // the next value, for which FFillWritten must be false, or it would look for a
                // text there.
                FFillValue[0] = 1;
                FFillWritten = false;
            } else {
                // The value lies under later ones and its bytes cannot be regained. The reference
                // becomes null, and EndPackedFill clears its distance.
                reinterpret_cast<uint8_t*>(FBuffer)[column.Offsets[1]] = 1;
                FFillNulledReference = true;
            }
            return;
        }
    }
    uint8_t* slot = WritableSlot(ColumnIndex);
    if (!IsNullByte(slot[0]) && IsStreamType(FColumns[static_cast<size_t>(ColumnIndex - 1)].Type)) {
        // A blob is released before the null byte is set, since afterwards its address would no
        // longer be looked at. An inline text belongs to the arena and is just forgotten.
        if (!IsInline(slot)) delete Holder(slot);
        SetHolder(slot, nullptr);
    }
    slot[0] = 1;
}

void TDsRowAccessor::SetNotNull(int32_t ColumnIndex) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    // Handled apart because a String has a length besides its null byte. While it is being filled,
    // FFillWritten has to be asked first: once PutString has run, the first byte is no longer a
    // null byte.
    if (column.Type == stString) {
        // A null text becomes an empty one; a present one stays.
        const bool present = slot == FFillValue ? FFillWritten || slot[0] == 0 : !IsNullByte(slot[0]);
        if (!present) PutString(column, slot, {});
        return;
    }
    // The bytes of a null slot are arbitrary; a cleared row has 1 in each of them. They must be
    // zeroed before the null byte goes, or they would be taken for the address of a text or a
    // holder.
    if (IsNullByte(slot[0]) && IsStreamType(column.Type)) SetHolder(slot, nullptr);
    slot[0] = 0;
}

// True is stored as -1 in a Boolean column, as 1 in a numeric one and as the word True in a text
// one. Columns of other types are not written.
void TDsRowAccessor::SetBoolean(int32_t ColumnIndex, bool Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (column.Type == stBoolean)
        Store<int16_t>(slot, Value ? -1 : 0);
    else if (IsIntegerType(column.Type))
        StoreInteger(column, slot, Value ? 1 : 0);
    else if (IsFloatType(column.Type))
        StoreFloat(column, slot, Value ? 1 : 0);
    else if (IsTextType(column.Type))
        StoreText(ColumnIndex, column, slot, Value ? "True" : "False");
}

void TDsRowAccessor::SetLongAny(int32_t ColumnIndex, int64_t Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (column.Type == stBoolean)
        Store<int16_t>(slot, Value != 0 ? -1 : 0);
    else if (IsIntegerType(column.Type))
        StoreInteger(column, slot, Value);
    else if (IsFloatType(column.Type))
        StoreFloat(column, slot, static_cast<long double>(Value));
    else if (IsTextType(column.Type))
        StoreText(ColumnIndex, column, slot, IntToStr(Value));
}

void TDsRowAccessor::SetBigDecimalAny(int32_t ColumnIndex, long double Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (column.Type == stBoolean)
        Store<int16_t>(slot, Value != 0 ? -1 : 0);
    else if (IsIntegerType(column.Type))
        StoreInteger(column, slot, CheckedFloatToInteger(Value, column.Name));
    else if (IsFloatType(column.Type))
        StoreFloat(column, slot, Value);
    else if (IsTextType(column.Type))
        StoreText(ColumnIndex, column, slot, FloatToSqlStr(Value));
}

void TDsRowAccessor::SetPChar(int32_t ColumnIndex, const char* Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    // A String is read no further than the column has room for, so Value needs a terminator only
    // if it is shorter than that. A null pointer makes the String null; for other types it is
    // written as an empty text, which gives 0 in an Integer.
    if (column.Type == stString) {
        if (!Value)
            slot[0] = 1;
        else
            StoreText(ColumnIndex, column, slot,
                      std::string_view(Value, strnlen(Value, static_cast<size_t>(column.Length - 1))));
        return;
    }
    SetString(ColumnIndex, Value ? std::string_view(Value) : std::string_view());
}

// Parses the text for the column's type. A text that is no number is stored as 0 and raises
// nothing. Dates, times and long texts go through the setter of their own type, which looks up the
// slot again.
void TDsRowAccessor::SetStringAny(int32_t ColumnIndex, std::string_view Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    switch (column.Type) {
        case stBoolean: Store<int16_t>(slot, IsTrueText(Value) ? -1 : 0); break;
        case stByte:
        case stShort:
        case stInteger: StoreInteger(column, slot, StrToIntDef(Value, 0)); break;
        case stLong: StoreInteger(column, slot, StrToInt64Def(Value, 0)); break;
        case stFloat:
        case stDouble: StoreFloat(column, slot, SqlStrToFloatDef(Value, 0)); break;
        case stBigDecimal: StoreDecimalText(slot, Value); break;
        case stString:
        case stUnicodeString: StoreText(ColumnIndex, column, slot, Value); break;
        case stBytes:
            // A text is a value, even an empty one.
            StoreBytes(column, slot, reinterpret_cast<const uint8_t*>(Value.data()), Value.size());
            break;
        case stDate: SetDate(ColumnIndex, AnsiSqlDateToDateTime(Value)); break;
        case stTime: SetTime(ColumnIndex, AnsiSqlDateToDateTime(Value)); break;
        case stTimestamp: SetTimestamp(ColumnIndex, AnsiSqlDateToDateTime(Value)); break;
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream:
            RequireBlob(slot)->SetString(std::string(Value));
            // Written over a present blob, which keeps its holder: its mark
            // goes as with every other write (see MarkInexact).
            slot[0] = static_cast<uint8_t>(slot[0] & ~InexactBit);
            break;
        default: break;
    }
}

void TDsRowAccessor::SetUnicodeString(int32_t ColumnIndex, const std::u16string& Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (column.Type != stUnicodeString) {
        SetString(ColumnIndex, Utf16ToUtf8(Value));
        return;
    }
    // Characters beyond the precision are dropped. The bound leaves out the terminator, so the two
    // zero bytes below have room even when the text fills the column.
    const size_t count = std::min(Value.size(), static_cast<size_t>(column.Length - 2) / 2);
    for (size_t i = 0; i < count; ++i) {
        slot[1 + 2 * i] = static_cast<uint8_t>(Value[i] & 0xFF);
        slot[2 + 2 * i] = static_cast<uint8_t>(Value[i] >> 8);
    }
    slot[1 + 2 * count] = 0;
    slot[2 + 2 * count] = 0;
    slot[0] = 0;
}

void TDsRowAccessor::SetBytes(int32_t ColumnIndex, const TByteDynArray& Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    // An empty array means null here, while an empty text given to SetString is stored as a
    // present value of length 0.
    if (Value.empty()) {
        SetNull(ColumnIndex);
        return;
    }
    if (column.Type == stBytes)
        StoreBytes(column, slot, Value.data(), Value.size());
    else
        SetString(ColumnIndex, std::string_view(reinterpret_cast<const char*>(Value.data()),
                                                Value.size()));
}

// The time of day is dropped, and a Timestamp column receives midnight. SetDate, SetTime and
// SetTimestamp pass values to each other by column type; this ends because each one stores
// directly in a column of its own type.
void TDsRowAccessor::SetDateAny(int32_t ColumnIndex, TDateTime Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (IsTextType(column.Type))
        StoreText(ColumnIndex, column, slot, FormatSqlDateTime("yyyy-mm-dd", Value));
    else if (column.Type == stDate)
        Store<double>(slot, WholeDays(Value));
    else if (column.Type == stTimestamp)
        SetTimestamp(ColumnIndex, WholeDays(Value));
}

void TDsRowAccessor::SetTime(int32_t ColumnIndex, TDateTime Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (IsTextType(column.Type))
        StoreText(ColumnIndex, column, slot, FormatSqlDateTime("hh:nn:ss", Value));
    else if (column.Type == stTime)
        Store<double>(slot, DayFraction(Value));
    else if (column.Type == stTimestamp)
        SetTimestamp(ColumnIndex, DayFraction(Value));
}

void TDsRowAccessor::SetTimestampAny(int32_t ColumnIndex, TDateTime Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (IsTextType(column.Type))
        StoreText(ColumnIndex, column, slot, FormatSqlDateTime("yyyy-mm-dd hh:nn:ss", Value));
    else if (column.Type == stDate)
        SetDate(ColumnIndex, Value);
    else if (column.Type == stTime)
        SetTime(ColumnIndex, Value);
    else if (column.Type == stTimestamp)
        Store<double>(slot, Value);
}

void TDsRowAccessor::SetAsciiStream(int32_t ColumnIndex, TStream* Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    if (!IsStreamType(FColumns[static_cast<size_t>(ColumnIndex - 1)].Type)) return;
    // The stream's content goes into the blob of the cell, which is created if needed. A blob
    // shared with another row by CopyBuffer is the same object there.
    RequireBlob(slot)->SetStream(Value);
    // Written over a present blob, which keeps its holder: its mark goes
    // as with every other write (see MarkInexact).
    slot[0] = static_cast<uint8_t>(slot[0] & ~InexactBit);
}

void TDsRowAccessor::SetUnicodeStream(int32_t ColumnIndex, TStream* Value) {
    SetAsciiStream(ColumnIndex, Value);
}

void TDsRowAccessor::SetBinaryStream(int32_t ColumnIndex, TStream* Value) {
    SetAsciiStream(ColumnIndex, Value);
}

void TDsRowAccessor::SetBlob(int32_t ColumnIndex, const IDsBlobPtr& Value) {
    if (!FBuffer) RaiseRowBufferNotAssigned();
    SetBlobObject(FBuffer, ColumnIndex, Value);
}

namespace {

// A plain decimal text of at most 18 digits (ReadPlainDecimal), in 64 bits.
bool ReadShortDecimal(std::string_view Text, int64_t& Unscaled, uint8_t& Scale) {
    // Eighteen digits stay below 10^18 and so fit a signed 64-bit number with either sign. The
    // text -12.345 gives Unscaled -12345 and Scale 3. On false both results are left as they were.
    bool negative;
    uint64_t magnitude;
    int32_t scale;
    if (!ReadPlainDecimal(Text, 18, negative, magnitude, scale)) return false;
    Unscaled = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    Scale = static_cast<uint8_t>(scale);
    return true;
}

}  // namespace

void TDsRowAccessor::FillWideDecimal(int32_t ColumnIndex, const TDsDecimal& Value) {
    StoreDecimal(FillSlot(ColumnIndex), Value);
}

void TDsRowAccessor::FillDecimalText(int32_t ColumnIndex, std::string_view Text) {
    // A short plain decimal of the packed row being filled goes straight
    // into its compact slot when it fits there (see below).
    int64_t unscaled;
    uint8_t scale;
    if (uint8_t* compact = CompactFillSlot(ColumnIndex, stBigDecimal);
        compact && ReadShortDecimal(Text, unscaled, scale) && FillCompactDecimal(compact, ColumnIndex, unscaled, scale))
        return;
    // From here the text was not placed by the short path. The full slot is taken and used, or
    // marked as not needed.
    uint8_t* slot = FillSlot(ColumnIndex);
    TDsDecimal decimal;
    if (!TryTextToDecimal(Text, decimal)) return StoreDecimalText(slot, Text);
    // A decimal of the packed row being filled that fits the compact slot
    // goes there at once, as StoreCompact would put it; its full slot is
    // marked as already stored.
    const TColumn& column = FColumns[static_cast<size_t>(ColumnIndex - 1)];
    if (FFillTail && column.Compact != 0 && column.Type == stBigDecimal && IsPackedRow(FBuffer) &&
        decimal.Scale >= 0 && decimal.Scale < CompactEscape && decimal.Unscaled >= -CompactLimit &&
        decimal.Unscaled < CompactLimit) {
        uint8_t* compact = reinterpret_cast<uint8_t*>(FBuffer) + column.Offsets[1];
        // Copies the low 7 of the 16 bytes; the range test above ensures that sign extension gives
        // the same number back.
        std::memcpy(compact + 1, &decimal.Unscaled, CompactSize - 1);
        compact[CompactScaleByte] = static_cast<uint8_t>(decimal.Scale);
        compact[0] = 0;
        // Without the mark EndPackedFill would find this full slot still null and write that null
        // over the compact value.
        slot[0] = StoredCompactMark;
        return;
    }
    StoreDecimal(slot, decimal);
}

void TDsRowAccessor::FillWideDate(int32_t ColumnIndex, TDateTime Value) {
    Store<double>(FillSlot(ColumnIndex), Value);
}

// The length in bytes of a String, Bytes or stream value, found without converting it. A null
// gives 0, and so do columns of other types, UnicodeString among them.
size_t TDsRowAccessor::ValueLength(int32_t ColumnIndex) {
    if (!FBuffer) RaiseRowBufferNotAssigned();
    const TColumn& column = Column(ColumnIndex);
    const uint8_t* nullByte = NullByteIn(FBuffer, column);
    if (IsNullByte(nullByte[0])) return 0;
    if (column.Type == stString) return StringAt(FBuffer, column, nullByte).size();
    const uint8_t* value = SlotIn(FBuffer, column);
    if (column.Type == stBytes) return ValueSize(stBytes, column.Length, value) - 2;
    if (!IsStreamType(column.Type)) return 0;
    if (IsInline(value)) return InlineText(value).size();
    const IDsBlobPtr* holder = Holder(value);
    return holder && *holder ? static_cast<size_t>(std::max((*holder)->Length(), 0)) : 0;
}

// Copies a row of an accessor with another layout, column by column. Both must have the same
// number of columns. Text and Bytes may become longer, shorter or a stream; columns of other types
// are copied byte for byte, so their types must agree. Dest has to be a full row of this accessor.
void TDsRowAccessor::CopyRowOf(TDsRowAccessor& From, TDsRowBuffer* Source, TDsRowBuffer* Dest) {
    if (!Source || !Dest || IsPackedRow(Dest) || From.FColumnCount != FColumnCount)
        throw EDsSQLException(SInternalError);
    ClearBuffer(Dest);
    Dest->Index = Source->Index;
    Dest->UpdateType = Source->UpdateType;
    Dest->BookmarkFlag = static_cast<uint8_t>(Source->BookmarkFlag & ~PackedRowFlag);
    TDsRowBuffer* const current = FBuffer;
    // The setters used below write to the current buffer, so Dest takes its place for the time of
    // the copy. It is put back on the normal way out and after an exception.
    FBuffer = Dest;
    try {
        for (int32_t i = 0; i < FColumnCount; ++i) {
            const TColumn& from = From.FColumns[static_cast<size_t>(i)];
            const TColumn& to = FColumns[static_cast<size_t>(i)];
            const uint8_t* nullByte = NullByteIn(Source, from);
            if (IsNullByte(nullByte[0])) {
                // A null standing for a value the row does not hold keeps
                // its mark.
                SlotOf(Dest, to)[0] |= nullByte[0] & InexactBit;
                continue;
            }
            uint8_t* slot = SlotOf(Dest, to);
            // A value standing for another stored one keeps its mark (a
            // String's or Bytes' also where it is kept as a stream).
            const auto keepMark = [&] { slot[0] |= nullByte[0] & InexactBit; };
            if (from.Type == stString) {
                const std::string_view text = StringAt(Source, from, nullByte);
                if (to.Type == stString) {
                    // The slot length includes the terminator. A slot of 11 bytes holds 10
                    // characters, so a text of 11 already loses one and is noted.
                    if (text.size() >= static_cast<size_t>(to.Length)) NoteCut(to, text.size());
                    StoreString(slot, to.Length, text);
                } else {
                    SetBlobText(i + 1, text);
                }
                // Has to come after the write, because storing a value clears the null byte that
                // takes the mark.
                keepMark();
                continue;
            }
            // The value in the full form (a packed row's widened).
            const uint8_t* value = SlotIn(Source, from);
            if (from.Type == stBytes) {
                int16_t stored;
                std::memcpy(&stored, value + 1, sizeof(stored));
                const auto count = static_cast<size_t>(std::clamp<int32_t>(stored, 0, from.Length - 2));
                if (to.Type == stBytes)
                    StoreBytes(to, slot, value + 3, count);
                else
                    SetBlobText(i + 1, std::string_view(reinterpret_cast<const char*>(value + 3), count));
                keepMark();
                continue;
            }
            if (IsStreamType(from.Type)) {
                // An inline text is stored anew, since it belongs to the other accessor's arena. A
                // blob is shared through a new holder. A present cell without a holder stays
                // present and empty.
                if (IsInline(value))
                    SetBlobText(i + 1, InlineText(value));
                else if (IDsBlobPtr* holder = Holder(value))
                    SetBlobObject(Dest, i + 1, *holder);
                else
                    SetNotNull(i + 1);
                keepMark();
                continue;
            }
            // Any other column lies alike in both.
            const size_t size = from.VariableFlag != 0 ? ValueSize(from.Type, from.Length, value)
                                                       : static_cast<size_t>(from.Length);
            // Copies the null byte together with the value, so the inexact mark needs no separate
            // step here.
            std::memcpy(slot, value, 1 + size);
        }
    } catch (...) {
        FBuffer = current;
        throw;
    }
    FBuffer = current;
}

// A short text goes into the arena, or into the tail of the packed row being filled, without a
// blob object. A longer one, or one without an arena, becomes a heap blob that the row owns.
// Columns that are no streams are left alone.
void TDsRowAccessor::SetBlobText(int32_t ColumnIndex, std::string_view Value) {
    uint8_t* slot = WritableSlot(ColumnIndex);
    if (!IsStreamType(FColumns[static_cast<size_t>(ColumnIndex - 1)].Type)) return;
    if (!FArena || Value.size() > InlineBlobLimit) {
        SetBlob(ColumnIndex, std::make_shared<TDsAbstractBlob>(Value.data(),
                                                               static_cast<int32_t>(Value.size())));
        return;
    }
    // The old blob is released before the slot is overwritten. The null byte is tested first
    // because a null slot does not hold a usable address.
    if (!IsNullByte(slot[0]) && !IsInline(slot)) delete Holder(slot);
    const void* record = FFillTail && IsPackedRow(FBuffer) ? StoreFillText(Value)
                                                           : FArena->StoreText(Value);
    // The lowest bit tells a text record from a holder, whose address is even because of its
    // alignment: a record at 0x1000 is stored as 0x1001.
    const auto raw = reinterpret_cast<uintptr_t>(record) | 1;
    std::memcpy(slot + 1, &raw, sizeof(raw));
    slot[0] = 0;
}
