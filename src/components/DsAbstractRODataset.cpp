#include "components/DsAbstractRODataset.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "components/DsConnection.h"
#include "components/DsStreamBlob.h"
#include "db/DBConsts.h"
#include "db/OemConv.h"
#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcStatement.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsGenericSqlAnalyser.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSelectSchema.h"
#include "dbc/DsSysUtils.h"
#include "dbc/DsVariant.h"

namespace {

// The exact text of a decimal column's value in Field's record, where
// Field belongs to one of these datasets.
bool ExactDecimalText(const TField& Field, std::string& Text) {
    auto* dataset = dynamic_cast<TDsAbstractRODataset*>(Field.GetDataSet());
    return dataset && dataset->ReadFieldDecimalText(&Field, Text);
}

bool IsWholeNumberField(const TField& Field) {
    switch (Field.GetDataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint: return true;
        default: return false;
    }
}

bool IsTextField(const TField& Field) {
    const TFieldType type = Field.GetDataType();
    return type == ftString || type == ftFixedChar || type == ftWideString;
}

// The exact plain text of a number field's value ("18446744073709551615",
// "0.30000000000000004"), as a text column takes it; false for a field of
// another kind, a null and a float that is no finite number.
bool NumberKeyText(const TField& Field, std::string& Text) {
    if (Field.IsNull()) return false;
    switch (Field.GetDataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint: Text = IntToStr(Field.GetAsLargeInt()); return true;
        case ftFloat: {
            if (ExactDecimalText(Field, Text)) return true;
            const double value = Field.GetAsFloat();
            if (!std::isfinite(value)) return false;
            Text = FloatToExactSqlStr(value);
            return true;
        }
        default: return false;
    }
}

// How many rows ahead a walk over a cache's stored rows asks for the next
// bytes it will read.
constexpr int32_t RowsAhead = 32;
// The same for a search on one integer key, which reads only a row's first
// bytes and so gets through the rows faster.
constexpr int32_t KeyRowsAhead = 64;

// Whether the key slot Slot (a null byte, then a T) holds the key looked for.
template <typename T, bool WantNull>
[[gnu::always_inline]] inline bool SlotHolds(const uint8_t* Slot, T Wanted) {
    T value;
    std::memcpy(&value, Slot + 1, sizeof value);
    const bool isNull = TDsRowAccessor::IsNullByte(Slot[0]);
    return WantNull ? isNull : (!isNull & (value == Wanted));
}

// The first of Positions [From, End) of RowNos whose stored row in Source
// holds Key (an integer column of type T); -1 when none does. The column's
// place in a full and in a packed row, the key and the cache's row table are
// read once, and a row is tested by one branch. Where a block of positions
// holds rows in their stored order (no sort, and no filter leaving a row out
// of it), the block walks the row table alone, so a row costs its pointer,
// its header byte and its slot; elsewhere its number too.
template <typename T, bool WantNull>
int32_t ScanIntegerKey(const TDsAbstractCachedResultSet& Source, const int32_t* RowNos, int32_t From,
                       int32_t End, const TDsSearchMatcher::TSlotKey& Key) {
    TDsRowBuffer* const* const table = Source.RowBuffers();
    // A row number within 1 .. last, as one unsigned comparison of number - 1.
    const auto last = static_cast<uint32_t>(Source.LastRowNo());
    const intptr_t fullOffset = Key.Column.Offsets[0];
    const intptr_t packedOffset = Key.Column.Offsets[1];
    const auto wanted = static_cast<T>(Key.Value);
    // A key outside T's range is held by no row (a null one by any null).
    if (!WantNull && static_cast<int64_t>(wanted) != Key.Value) return -1;
    const auto slotOf = [fullOffset, packedOffset](const TDsRowBuffer* Buffer) {
        return reinterpret_cast<const uint8_t*>(Buffer) + (IsPackedRow(Buffer) ? packedOffset : fullOffset);
    };
    const auto prefetch = [packedOffset](const TDsRowBuffer* Buffer) {
        // The header and the end of the slot: one line mostly, two where
        // the row starts near the end of a line. The addresses are only
        // hints, never read: a null buffer's are harmless.
        __builtin_prefetch(Buffer);
        __builtin_prefetch(
            reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(Buffer) + packedOffset + sizeof(T)));
    };
    constexpr int32_t BlockSize = 256;
    for (int32_t block = From; block < End; block += BlockSize) {
        const int32_t blockEnd = End - block > BlockSize ? block + BlockSize : End;
        // Rows first + 1 .. first + count in order, all in the table? A
        // whole block is compared in a loop of a known length, which the
        // compiler turns into vector compares.
        const auto first = static_cast<uint32_t>(RowNos[block]) - 1;
        const auto count = static_cast<uint32_t>(blockEnd - block);
        bool inOrder = count == BlockSize && first < last && count <= last - first;
        if (inOrder) {
            uint32_t mismatch = 0;
            const int32_t* numbers = RowNos + block;
            for (int32_t k = 0; k < BlockSize; ++k)
                mismatch |= static_cast<uint32_t>(numbers[k]) ^ (first + 1 + static_cast<uint32_t>(k));
            inOrder = mismatch == 0;
        }
        if (inOrder) {
            TDsRowBuffer* const* rows = table + first;
            // Rows ahead are asked for while the table has them.
            constexpr auto distance = static_cast<uint32_t>(KeyRowsAhead);
            const uint32_t ahead = std::min(count, last - first > distance ? last - first - distance : 0);
            uint32_t k = 0;
            for (; k < ahead; ++k) {
                prefetch(rows[k + distance]);
                const TDsRowBuffer* buffer = rows[k];
                if (buffer && SlotHolds<T, WantNull>(slotOf(buffer), wanted))
                    return block + static_cast<int32_t>(k);
            }
            for (; k < count; ++k) {
                const TDsRowBuffer* buffer = rows[k];
                if (buffer && SlotHolds<T, WantNull>(slotOf(buffer), wanted))
                    return block + static_cast<int32_t>(k);
            }
            continue;
        }
        for (int32_t position = block; position < blockEnd; ++position) {
            if (position + KeyRowsAhead < End) {
                const uint32_t ahead = static_cast<uint32_t>(RowNos[position + KeyRowsAhead]) - 1;
                if (ahead < last)
                    if (const TDsRowBuffer* row = table[ahead]) prefetch(row);
            }
            const uint32_t index = static_cast<uint32_t>(RowNos[position]) - 1;
            if (index >= last) continue;
            const TDsRowBuffer* buffer = table[index];
            if (buffer && SlotHolds<T, WantNull>(slotOf(buffer), wanted)) return position;
        }
    }
    return -1;
}

template <bool WantNull>
int32_t ScanIntegerKey(const TDsAbstractCachedResultSet& Source, const int32_t* RowNos, int32_t From,
                       int32_t End, const TDsSearchMatcher::TSlotKey& Key) {
    switch (Key.Column.Type) {
        case stByte: return ScanIntegerKey<int8_t, WantNull>(Source, RowNos, From, End, Key);
        case stShort: return ScanIntegerKey<int16_t, WantNull>(Source, RowNos, From, End, Key);
        case stInteger: return ScanIntegerKey<int32_t, WantNull>(Source, RowNos, From, End, Key);
        default: return ScanIntegerKey<int64_t, WantNull>(Source, RowNos, From, End, Key);
    }
}

int32_t ScanIntegerKey(const TDsAbstractCachedResultSet& Source, const int32_t* RowNos, int32_t From,
                       int32_t End, const TDsSearchMatcher::TSlotKey& Key) {
    return Key.Null ? ScanIntegerKey<true>(Source, RowNos, From, End, Key)
                    : ScanIntegerKey<false>(Source, RowNos, From, End, Key);
}

// A bookmark holds the result-set row number, then the refresh count it was
// taken at and the row's key values (KeyFromBookmark), by which the row is
// found again after a Refresh. The row number alone is of the current count.
int32_t BookmarkRow(const TBookmark& Bookmark) {
    int32_t row = 0;
    if (Bookmark.size() >= sizeof(row)) std::memcpy(&row, Bookmark.data(), sizeof(row));
    return row;
}

constexpr size_t BookmarkKeyAt = sizeof(int32_t) + sizeof(uint32_t);

bool IsOfRefreshCount(const TBookmark& Bookmark, uint32_t Count) {
    if (Bookmark.size() < BookmarkKeyAt) return true;
    uint32_t count = 0;
    std::memcpy(&count, Bookmark.data() + sizeof(int32_t), sizeof(count));
    return count == Count;
}

template <typename T>
void AppendBytes(std::string& Out, const T& Value) {
    Out.append(reinterpret_cast<const char*>(&Value), sizeof(Value));
}

template <typename T>
bool TakeBytes(std::string_view& In, T& Value) {
    if (In.size() < sizeof(Value)) return false;
    std::memcpy(&Value, In.data(), sizeof(Value));
    In.remove_prefix(sizeof(Value));
    return true;
}

// One key value: its type, then the value. False for a kind a key is not
// written in (the bookmark then holds no key).
bool AppendKeyValue(std::string& Out, const Variant& Value) {
    const TVarType type = Value.VarType();
    AppendBytes(Out, type);
    switch (type) {
        case varEmpty:
        case varNull:
            return true;
        case varBoolean:
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
            AppendBytes(Out, Value.RawInt());
            return true;
        case varSingle:
        case varDouble:
        case varDate:
            AppendBytes(Out, Value.RawFloat());
            return true;
        case varString:
            AppendBytes(Out, static_cast<uint32_t>(Value.RawString().size()));
            Out += Value.RawString();
            return true;
        case varOleStr:
            AppendBytes(Out, static_cast<uint32_t>(Value.RawWide().size()));
            Out.append(reinterpret_cast<const char*>(Value.RawWide().data()),
                       Value.RawWide().size() * sizeof(char16_t));
            return true;
        default:
            return false;
    }
}

bool TakeKeyValue(std::string_view& In, Variant& Value) {
    TVarType type = varEmpty;
    if (!TakeBytes(In, type)) return false;
    int64_t integer = 0;
    double real = 0;
    uint32_t size = 0;
    switch (type) {
        case varEmpty:
            Value = Variant();
            return true;
        case varNull:
            Value = Variant::Null();
            return true;
        case varBoolean:
            if (!TakeBytes(In, integer)) return false;
            Value = Variant(integer != 0);
            return true;
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
            if (!TakeBytes(In, integer)) return false;
            Value = Variant(static_cast<long long>(integer));
            return true;
        case varSingle:
        case varDouble:
        case varDate:
            if (!TakeBytes(In, real)) return false;
            Value = type == varDate ? Variant::FromDate(real) : Variant(real);
            return true;
        case varString:
            if (!TakeBytes(In, size) || In.size() < size) return false;
            Value = Variant(std::string(In.substr(0, size)));
            In.remove_prefix(size);
            return true;
        case varOleStr: {
            if (!TakeBytes(In, size) || In.size() / sizeof(char16_t) < size) return false;
            std::u16string text(size, u'\0');
            std::memcpy(text.data(), In.data(), size * sizeof(char16_t));
            In.remove_prefix(size * sizeof(char16_t));
            Value = Variant(std::move(text));
            return true;
        }
        default:
            return false;
    }
}

// The key values as a bookmark holds them: their count, then each value;
// empty when one of them cannot be written.
std::string KeyForBookmark(const Variant& KeyValues) {
    std::string key;
    const bool many = KeyValues.IsArray();
    const uint32_t count = many ? static_cast<uint32_t>(KeyValues.ArrayCount()) : 1;
    AppendBytes(key, count);
    for (uint32_t i = 0; i < count; ++i) {
        const Variant& value =
            many ? KeyValues.GetElement(KeyValues.ArrayLowBound() + static_cast<int>(i)) : KeyValues;
        if (!AppendKeyValue(key, value)) return {};
    }
    return key;
}

// The key values a bookmark holds, as LocateRow takes them; false when it
// holds none.
bool KeyFromBookmark(std::string_view Key, Variant& KeyValues) {
    uint32_t count = 0;
    if (!TakeBytes(Key, count) || count == 0 || count > Key.size()) return false;
    TVariantArray values(count);
    for (Variant& value : values)
        if (!TakeKeyValue(Key, value)) return false;
    KeyValues = count == 1 ? values[0] : Variant::ArrayOf(values);
    return Key.empty();
}

// The classes of field types that a persistent field and its column must
// share; a type that is in none of them is a class of its own.
int TypeClass(TFieldType Type) {
    if (IsBlobFieldType(Type)) return 5;
    switch (Type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            return 1;
        case ftFloat:
        case ftCurrency:
            return 2;
        case ftDate:
        case ftTime:
        case ftDateTime:
            return 3;
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftGuid:
            return 4;
        case ftInterface:
        case ftIDispatch:
            return 6;
        case ftCursor:
            return 100 + ftUnknown;
        default:
            return 100 + Type;
    }
}

bool IsBlank(char C) { return std::isspace(static_cast<unsigned char>(C)) != 0; }

// One item of a sort text (the text between "," and ";" separators) and the
// direction word that ends it: ASC or DESC, in any case, as a word of its
// own after a field reference. A lone ASC or DESC names a field.
struct TSortTextPart {
    size_t Begin = 0;
    size_t End = 0;
    // The blanks before the direction word start here; npos without one.
    size_t DirectionBegin = std::string::npos;
    bool Descending = false;
    bool IsEmpty(const std::string& Text) const {
        return Trim(std::string_view(Text).substr(Begin, End - Begin)).empty();
    }
};

std::vector<TSortTextPart> SortTextParts(const std::string& Text) {
    std::vector<TSortTextPart> parts;
    size_t begin = 0;
    for (size_t i = 0; i <= Text.size(); ++i) {
        if (i < Text.size() && Text[i] != ',' && Text[i] != ';') continue;
        TSortTextPart part;
        part.Begin = begin;
        part.End = i;
        size_t wordEnd = i;
        while (wordEnd > begin && IsBlank(Text[wordEnd - 1])) --wordEnd;
        size_t wordBegin = wordEnd;
        while (wordBegin > begin && !IsBlank(Text[wordBegin - 1])) --wordBegin;
        size_t blanks = wordBegin;
        while (blanks > begin && IsBlank(Text[blanks - 1])) --blanks;
        if (blanks > begin && blanks < wordBegin) {
            const std::string word = UpperCase(Text.substr(wordBegin, wordEnd - wordBegin));
            if (word == "ASC" || word == "DESC") {
                part.DirectionBegin = blanks;
                part.Descending = word == "DESC";
            }
        }
        parts.push_back(part);
        begin = i + 1;
    }
    return parts;
}

// All items descending, all ascending (also for no items), or mixed.
TSortType SortTypeOf(const std::string& Text) {
    bool descending = false;
    bool ascending = false;
    for (const TSortTextPart& part : SortTextParts(Text)) {
        if (part.IsEmpty(Text)) continue;
        (part.Descending ? descending : ascending) = true;
    }
    if (descending && ascending) return stIgnored;
    return descending ? stDescending : stAscending;
}

// The sort text without its direction words.
std::string RemoveDirections(const std::string& Text) {
    std::string result = Text;
    const std::vector<TSortTextPart> parts = SortTextParts(Text);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it->DirectionBegin == std::string::npos) continue;
        size_t end = it->End;
        while (end > it->DirectionBegin && IsBlank(Text[end - 1])) --end;
        result.erase(it->DirectionBegin, end - it->DirectionBegin);
    }
    return result;
}

// A filter that is one comparison of a fixed-size column with a constant:
// the constant, and whether a row passes for each order (-1, 0, 1) of its
// value against the constant (by order + 1) and for a null value.
struct TComparisonFilter {
    TDsRowAccessor::TFixedColumn Column;
    bool VariableLeft;
    int64_t IntegerValue;
    long double FloatValue;
    bool Passes[3];
    bool NullPasses;
};

// Appends to Rows the numbers of the stored rows 1 .. Count of Source that
// pass Filter (a deleted one only with ShowDeleted), on a column whose value
// reads as T: ordered as the evaluator orders two integers or two floats,
// with the column's value on the side the expression has it.
template <typename T, bool VariableLeft>
void ScanComparison(const TDsAbstractCachedResultSet& Source, int32_t Count, const TComparisonFilter& Filter,
                    bool ShowDeleted, std::vector<int32_t>& Rows) {
    TDsRowBuffer* const* const table = Source.RowBuffers();
    const int32_t count = std::min(Count, Source.LastRowNo());
    const intptr_t fullOffset = Filter.Column.Offsets[0];
    const intptr_t packedOffset = Filter.Column.Offsets[1];
    const bool nullPasses = Filter.NullPasses;
    bool passes[3];
    std::copy(std::begin(Filter.Passes), std::end(Filter.Passes), passes);
    const auto orderOf = [&Filter](T Value) {
        if constexpr (std::is_floating_point_v<T>) {
            const long double value = Value;
            return VariableLeft ? CompareFloatValues(value, Filter.FloatValue)
                                : CompareFloatValues(Filter.FloatValue, value);
        } else {
            const int64_t value = Value;
            return VariableLeft ? CompareIntegerValues(value, Filter.IntegerValue)
                                : CompareIntegerValues(Filter.IntegerValue, value);
        }
    };
    for (int32_t k = 0; k < count; ++k) {
        if (k + RowsAhead < count) {
            // Only hints, never read: a null buffer's are harmless.
            const TDsRowBuffer* ahead = table[k + RowsAhead];
            __builtin_prefetch(ahead);
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(ahead) + packedOffset));
        }
        const TDsRowBuffer* buffer = table[k];
        if (!buffer || (!ShowDeleted && buffer->UpdateType == utDeleted)) continue;
        const uint8_t* slot =
            reinterpret_cast<const uint8_t*>(buffer) + (IsPackedRow(buffer) ? packedOffset : fullOffset);
        bool pass;
        if (TDsRowAccessor::IsNullByte(slot[0])) {
            pass = nullPasses;
        } else {
            T value;
            std::memcpy(&value, slot + 1, sizeof value);
            pass = passes[orderOf(value) + 1];
        }
        if (pass) Rows.push_back(k + 1);
    }
}

template <bool VariableLeft>
void ScanComparison(const TDsAbstractCachedResultSet& Source, int32_t Count, const TComparisonFilter& Filter,
                    bool Float, bool ShowDeleted, std::vector<int32_t>& Rows) {
    if (Float) return ScanComparison<double, VariableLeft>(Source, Count, Filter, ShowDeleted, Rows);
    switch (Filter.Column.Type) {
        case stByte: return ScanComparison<int8_t, VariableLeft>(Source, Count, Filter, ShowDeleted, Rows);
        case stShort: return ScanComparison<int16_t, VariableLeft>(Source, Count, Filter, ShowDeleted, Rows);
        case stInteger: return ScanComparison<int32_t, VariableLeft>(Source, Count, Filter, ShowDeleted, Rows);
        default: return ScanComparison<int64_t, VariableLeft>(Source, Count, Filter, ShowDeleted, Rows);
    }
}

void ScanComparison(const TDsAbstractCachedResultSet& Source, int32_t Count, const TComparisonFilter& Filter,
                    bool Float, bool ShowDeleted, std::vector<int32_t>& Rows) {
    if (Filter.VariableLeft)
        ScanComparison<true>(Source, Count, Filter, Float, ShowDeleted, Rows);
    else
        ScanComparison<false>(Source, Count, Filter, Float, ShowDeleted, Rows);
}

}   // namespace

// ---------------------------------------------------------------------------
// TDsDataLink

void TDsDataLink::ActiveChanged() {
    if (FDataset->GetActive() && !FDataset->IsDestroying()) FDataset->RequeryForMaster();
}

void TDsDataLink::RecordChanged(TField* Field) {
    if (!Field && FDataset->GetActive() && !FDataset->IsDestroying())
        FDataset->RequeryForMaster();
}

// ---------------------------------------------------------------------------
// Construction

TDsAbstractRODataset::TDsAbstractRODataset(TComponent* AOwner)
    : TDataSet(AOwner),
      FFilterExpression(std::make_shared<TDsExpression>()),
      FSQL(std::make_unique<TDsSQLStrings>()),
      FParams(std::make_unique<TParams>()),
      FProperties(std::make_unique<TStringList>()),
      FDataLink(std::make_unique<TDsDataLink>(this)),
      FMasterLink(std::make_unique<TMasterDataLink>(this)) {
    FSQL->SetOwnerComponent(this);
    FSQL->SetMultiStatements(false);
    FSQL->OnChange = [this](TObject*) { UpdateSQLStrings(); };
    FFilterExpression->SetTokenizer(FilterTokenizer());
    FMasterLink->OnMasterChange = [this](TObject*) { MasterChanged(); };
    FMasterLink->OnMasterDisable = [this](TObject*) { MasterDisabled(); };
    SetBookmarkSize(static_cast<int>(sizeof(int32_t)));
    // FetchRecord moves FCurrentRow onto the row it reads.
    SetFetchPositionsCursor(true);
}

TDsAbstractRODataset::~TDsAbstractRODataset() {
    Destroying();
    try {
        SetConnection(nullptr);
    } catch (...) {
    }
    try {
        Close();
    } catch (...) {
    }
    FreeSpareRecordBuffers();
}

// ---------------------------------------------------------------------------
// Settings

void TDsAbstractRODataset::SetConnection(TDsConnection* Value) {
    if (Value == FConnection) return;
    if (GetActive()) Close();
    FStatement.reset();
    FSpareStatement.reset();
    if (FConnection) FConnection->UnregisterDataset(this);
    FConnection = Value;
    if (FConnection) FConnection->RegisterDataset(this);
}

void TDsAbstractRODataset::SetSQL(const TStrings* Value) { FSQL->Assign(Value); }

void TDsAbstractRODataset::SetParamCheck(bool Value) {
    FSQL->SetParamCheck(Value);
    UpdateSQLStrings();
}

void TDsAbstractRODataset::SetParams(const TParams* Value) {
    if (Value) FParams->AssignValues(*Value);
}

void TDsAbstractRODataset::SetProperties(const TStrings* Value) {
    if (Value)
        FProperties->Assign(Value);
    else
        FProperties->Clear();
}

void TDsAbstractRODataset::SetShowRecordTypes(TUpdateStatusSet Value) {
    if (Value == FShowRecordTypes) return;
    FShowRecordTypes = Value;
    RefilterRows();
}

void TDsAbstractRODataset::SetDataSource(TDataSource* Value) {
    if (IsLinkedTo(Value)) throw EDsDatabaseError(SCircularLink);
    TDataSource* previous = FDataLink->GetDataSource();
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
    ForgetSource(previous);
}

void TDsAbstractRODataset::SetMasterSource(TDataSource* Value) {
    if (IsLinkedTo(Value)) throw EDsDatabaseError(SCircularLink);
    TDataSource* previous = FMasterLink->GetDataSource();
    FMasterLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
    ForgetSource(previous);
    RefilterRows();
}

void TDsAbstractRODataset::ForgetSource(TDataSource* Source) {
    if (Source && Source != FDataLink->GetDataSource() && Source != FMasterLink->GetDataSource())
        Source->RemoveFreeNotification(this);
}

void TDsAbstractRODataset::SetMasterFields(const std::string& Value) {
    if (Value == GetMasterFields()) return;
    FMasterLink->SetFieldNames(Value);
    RefilterRows();
}

void TDsAbstractRODataset::SetLinkedFields(const std::string& Value) {
    if (Value == FLinkedFields) return;
    FLinkedFields = Value;
    FLinkedFieldList.clear();
    if (!GetActive()) return;
    GetFieldList(FLinkedFieldList, FLinkedFields);
    RefilterRows();
}

void TDsAbstractRODataset::SetFiltered(bool Value) {
    if (Value == GetFiltered()) return;
    if (Value && GetActive() && FHasFilterExpression) FieldsOfFilterNames();
    FFilterEnabled = Value;
    TDataSet::SetFiltered(Value);
    RefilterRows();
}

void TDsAbstractRODataset::SetFilter(const std::string& Value) {
    // A text the expression refuses leaves the filter as it was, text and
    // expression: the rows fetched after the error were tested against what
    // was read of the refused text, without its variables.
    const std::string previous = GetFilter();
    FFilterExpression->GetDefaultVariables()->Clear();
    try {
        FFilterExpression->SetExpression(Value);
        // Refused before the rows are filtered anew; a closed dataset's
        // fields are known at its opening.
        if (GetActive()) FieldsOfFilterNames();
    } catch (...) {
        FFilterExpression->GetDefaultVariables()->Clear();
        FFilterFieldsCurrent = false;
        try {
            FFilterExpression->SetExpression(previous);
        } catch (...) {
            FFilterExpression->SetExpression("");
            FHasFilterExpression = false;
        }
        throw;
    }
    TDataSet::SetFilter(Value);
    FHasFilterExpression = !FFilterExpression->GetExpression().empty();
    FFilterFieldsCurrent = false;
    if (FFilterEnabled) RefilterRows();
}

void TDsAbstractRODataset::Notification(TComponent* AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent || IsDestroying()) return;
    if (AComponent == FConnection) {
        try {
            Close();
        } catch (...) {
        }
        FStatement.reset();
        FSpareStatement.reset();
        FConnection = nullptr;
    }
    if (AComponent == FDataLink->GetDataSource()) FDataLink->SetDataSource(nullptr);
    if (AComponent == FMasterLink->GetDataSource()) {
        FMasterLink->SetDataSource(nullptr);
        RefilterRows();
    }
}

void TDsAbstractRODataset::UpdateSQLStrings() {
    GetFieldDefs()->Clear();
    if (GetActive()) {
        Close();
    } else if (FStatement) {
        FSpareStatement = std::move(FStatement);
        FStatement.reset();
    }
    RebuildParams(*FParams, {FSQL.get()});
}

// ---------------------------------------------------------------------------
// Checks

void TDsAbstractRODataset::CheckSQLQuery() {
    if (FSQL->GetParsedCount() < 1) throw EDsDatabaseError(SQueryIsEmpty);
    if (FSQL->GetParsedCount() > 1) throw EDsDatabaseError(SCanNotExecuteMoreQueries);
}

void TDsAbstractRODataset::CheckConnected() {
    if (!FConnection) throw EDsDatabaseError(SConnectionIsNotAssigned);
    FConnection->Connect();
    // The login may have been cancelled.
    FConnection->CheckOpened();
}

void TDsAbstractRODataset::CheckOpened() const {
    if (!GetActive()) DatabaseError(SOperationIsNotAllowed3);
}

void TDsAbstractRODataset::RaiseReadOnlyError() const {
    throw EDsDatabaseError(SOperationIsNotAllowed2);
}

// ---------------------------------------------------------------------------
// Statements

IDsPreparedStatementPtr TDsAbstractRODataset::CreateStatement(const std::string& SQL,
                                                              const TStrings* Properties) {
    if (Properties == FProperties.get())
        return FConnection->GetDbcConnection()->PrepareStatementWithParams(SQL, StatementProperties());
    TStringList properties;
    if (Properties) properties.AddStrings(Properties);
    AddStatementProperties(properties);
    return FConnection->GetDbcConnection()->PrepareStatementWithParams(SQL, &properties);
}

void TDsAbstractRODataset::AddStatementProperties(TStrings& Properties) const {
    Properties.SetValue("defaults", FOptions.Contains(doCalcDefaults) ? "true" : "false");
}

const TStrings* TDsAbstractRODataset::StatementProperties() {
    // Properties is open to its users (and its OnChange theirs): its lines
    // are compared with those the kept list was built from.
    if (!FStatementPropertiesValid || !FStatementPropertiesSource.Equals(FProperties.get())) {
        FStatementPropertiesSource.Assign(FProperties.get());
        FStatementProperties.Clear();
        FStatementProperties.AddStrings(FProperties.get());
        AddStatementProperties(FStatementProperties);
        FStatementPropertiesValid = true;
    }
    return &FStatementProperties;
}

void TDsAbstractRODataset::BindParameters(IDsPreparedStatement& Statement,
                                          const TStringDynArray& MarkerNames,
                                          TDsDataLink* DataLink, TParams& Params) {
    for (size_t i = 0; i < MarkerNames.size(); ++i) {
        const std::string& name = MarkerNames[i];
        const int32_t index = static_cast<int32_t>(i) + 1;
        // A field of the linked source wins over Params.
        TField* masterField = nullptr;
        if (DataLink && DataLink->GetActive()) masterField = DataLink->GetDataSet()->FindField(name);
        if (masterField) {
            // A decimal goes by its digits, not through a double.
            std::string digits;
            if (ExactDecimalText(*masterField, digits)) {
                Statement.SetBigDecimalText(index, digits);
                continue;
            }
            TParams temporary;
            TParam* param = temporary.CreateParam(ftUnknown, name, ptInput);
            param->AssignField(masterField);
            SetStatementParameter(Statement, index, *param);
            continue;
        }
        const TParam* param = Params.FindParam(name);
        if (!param || param->GetParamType() == ptOutput || param->GetParamType() == ptResult)
            continue;
        SetStatementParameter(Statement, index, *param);
    }
}

namespace {

// Whether Kept (and the raw pointer At kept with it) still stands for
// Object: the same object, not one made since where it was.
template <typename T>
bool StillTheSame(const std::weak_ptr<T>& Kept, const T* At, const std::shared_ptr<T>& Object) {
    return Object.get() == At && !Kept.owner_before(Object) && !Object.owner_before(Kept) && !Kept.expired();
}

}  // namespace

void TDsAbstractRODataset::HoldStatement() {
    // A statement of a connection that has been closed since (a reconnect)
    // must not run again: it would reach a released server connection.
    if (FStatement && !FStatement->GetConnection()->IsClosed()) {
        FStatement->ClearParameters();
        return;
    }
    FStatement.reset();
    // The statement of the text before takes the new one on, as a new
    // statement of the same connection and properties would be made.
    IDsPreparedStatementPtr spare = std::move(FSpareStatement);
    FSpareStatement.reset();
    // The same statement is of the class found before.
    if (spare && !StillTheSame(FReaimable, FReaimableAt, spare)) {
        FReaimable = spare;
        FReaimableAt = spare.get();
        FReaimableAs = dynamic_cast<TDsEmulatedPreparedStatement*>(spare.get());
    }
    if (auto* emulated = spare ? FReaimableAs : nullptr)
        if (spare->GetConnection() == FConnection->GetDbcConnection() &&
            emulated->Reaim(FirstStatement().GetText(), StatementProperties())) {
            FStatement = std::move(spare);
            return;
        }
    FStatement = CreateStatement(FirstStatement().GetText(), FProperties.get());
}

TDsAbstractCachedResultSet* TDsAbstractRODataset::CachedRowsOf(const IDsResultSetPtr& ResultSet) {
    if (!ResultSet) return nullptr;
    if (!StillTheSame(FRowsOf, FRowsAt, ResultSet)) {
        FRowsOf = ResultSet;
        FRowsAt = ResultSet.get();
        FRowsAs = dynamic_cast<TDsAbstractCachedResultSet*>(ResultSet.get());
    }
    return FRowsAs;
}

IDsResultSetPtr TDsAbstractRODataset::CreateResultSet(const std::string& SQL, int32_t MaxRows) {
    FConnection->ShowSQLHourGlass();
    TDsFinally hide([this] { FConnection->HideSQLHourGlass(); });
    HoldStatement();
    BindParameters(*FStatement, FirstStatement().MarkerNames(), FDataLink.get(), *FParams);
    FStatement->SetResultSetConcurrency(FRequestLive ? rcUpdatable : rcReadOnly);
    FStatement->SetFetchDirection(fdForward);
    FStatement->SetResultSetType(rtScrollInsensitive);
    if (MaxRows > 0) FStatement->SetMaxRows(MaxRows);
    if (FOptions.Contains(doSmartOpen)) {
        if (FStatement->ExecutePrepared()) return FStatement->GetResultSet();
        return nullptr;
    }
    return FStatement->ExecuteQueryPrepared();
}

void TDsAbstractRODataset::ExecuteSQL() {
    CheckConnected();
    FConnection->ShowSQLHourGlass();
    TDsFinally hide([this] {
        if (FConnection) FConnection->HideSQLHourGlass();
    });
    if (GetActive()) Close();
    CheckSQLQuery();
    CheckInactive();
    HoldStatement();
    BindParameters(*FStatement, FirstStatement().MarkerNames(), FDataLink.get(), *FParams);
    FStatement->ExecuteUpdatePrepared();
}

// ---------------------------------------------------------------------------
// Opening and closing

void TDsAbstractRODataset::OpenCursor() {
    CheckSQLQuery();
    CheckConnected();
    FCurrentRow = 0;
    FFetchCount = 0;
    FCurrentRows.clear();

    FConnection->ShowSQLHourGlass();
    TDsFinally hide([this] { FConnection->HideSQLHourGlass(); });
    FResultSet = CreateResultSet(FirstStatement().GetText(), -1);
    if (!FResultSet) {
        if (FOptions.Contains(doSmartOpen)) return;
        throw Exception(SCanNotOpenResultSet);
    }

    BuildFieldDefs();
    if (GetFieldCount() == 0 && !FRefreshInProgress) CreateDefaultFields();
    BindFields(true);

    TDsAbstractCachedResultSet* const cache = CachedRowsOf(FResultSet);
    {
        // Fields made from a cache's columns usually lay their values out as
        // its rows do: its accessor is copied then, not worked out again.
        const IDsResultSetMetadataPtr metadata = FResultSet->GetMetadata();
        std::vector<TDsRowAccessor::TColumnShape> shapes;
        RowShapesOfFields(*GetFields(), metadata.get(), shapes);
        std::unique_ptr<TDsRowAccessor> rows =
            cache && cache->GetRowAccessor() ? cache->GetRowAccessor()->WithLayoutFor(shapes) : nullptr;
        FRowAccessor = rows ? std::move(rows)
                            : std::make_unique<TDsRowAccessor>(ColumnInfosOfFields(*GetFields(), metadata.get()));
    }
    FRowAccessor->AllocBuffer(FOldRowBuffer);
    FRowAccessor->AllocBuffer(FNewRowBuffer);
    FFieldsLookupTable = BuildFieldTable(*GetFields());
    FFilterFieldsCurrent = false;
    FWholeRowSource = cache;
    if (FWholeRowSource && (!FWholeRowSource->GetRowAccessor() ||
                            !FRowAccessor->HasLayoutOf(*FWholeRowSource->GetRowAccessor())))
        FWholeRowSource = nullptr;
    for (size_t i = 0; FWholeRowSource && i < FFieldsLookupTable.size(); ++i)
        if (FFieldsLookupTable[i]->GetFieldKind() != fkData ||
            FFieldsLookupTable[i]->GetFieldNo() != static_cast<int>(i) + 1)
            FWholeRowSource = nullptr;
    FWholeRowArena = FWholeRowSource ? FWholeRowSource->GetRowArena() : nullptr;
    FWholeRowLayout = FWholeRowSource ? FWholeRowSource->LayoutVersion() : 0;
    SetFieldRecordSlots(false);

    GetFieldList(FLinkedFieldList, FLinkedFields);
    if (!FSortedFields.empty()) SortRows();
}

void TDsAbstractRODataset::CloseCursor() {
    SetFieldRecordSlots(true);
    // Records that refer to the cache's rows take copies while those are
    // still there.
    OwnRecordRows();
    FWholeRowSource = nullptr;
    if (FWholeRowArena) {
        for (TDsRowBuffer* buffer : FRecordBuffers) FRecordBufferAccessor->DetachArenaTexts(buffer);
        if (FRowAccessor) {
            FRowAccessor->DetachArenaTexts(FOldRowBuffer);
            FRowAccessor->DetachArenaTexts(FNewRowBuffer);
        }
        FWholeRowArena.reset();
    }
    if (FResultSet) {
        IDsResultSetPtr resultSet = std::move(FResultSet);
        FResultSet.reset();
        resultSet->Close();
    }
    if (FStatement) {
        IDsPreparedStatementPtr statement = std::move(FStatement);
        FStatement.reset();
        statement->Close();
        FSpareStatement = std::move(statement);
    }
    if (FRowAccessor) {
        FRowAccessor->DisposeBuffer(FOldRowBuffer);
        FRowAccessor->DisposeBuffer(FNewRowBuffer);
        FOldRowBuffer = nullptr;
        FNewRowBuffer = nullptr;
        FRowAccessor.reset();
    }
    if (!FRefreshInProgress) {
        DestroyDefaultFields();
        // The rows of another opening.
        FRowKeyChanges.clear();
    }
    FCurrentRows.clear();
    FRefoundRows.clear();
    FFieldsLookupTable.clear();
    FLinkedFieldList.clear();
    FFilterFieldRefs.clear();
    FFilterFieldsCurrent = false;
}

void TDsAbstractRODataset::BuildFieldDefs() {
    TFieldDefs* defs = GetFieldDefs();
    defs->Clear();
    IDsResultSetPtr resultSet = FResultSet;
    const bool temporary = !resultSet;
    if (temporary) {
        CheckSQLQuery();
        CheckConnected();
        resultSet = CreateResultSet(FirstStatement().GetText(), 0);
        if (!resultSet) throw Exception(SCanNotOpenResultSet);
    }
    TDsFinally release([&] {
        if (!temporary) return;
        resultSet->Close();
        if (FStatement) FStatement->Close();
        FStatement.reset();
    });

    const IDsResultSetMetadataPtr metadata = resultSet->GetMetadata();
    const int32_t count = metadata->GetColumnCount();
    // Where a text or bytes value may be longer than its column declares,
    // the rows are read first: a field is as wide as the longest value of
    // its column, so that no value is cut on its way to the field, the edit
    // control or the Post.
    TDsAbstractCachedResultSet* const rows = temporary ? nullptr : CachedRowsOf(resultSet);
    auto* const cache = rows && rows->ValuesMayExceedPrecision() ? dynamic_cast<TDsCachedResultSet*>(rows) : nullptr;
    const bool longValues = cache && [&] {
        for (int32_t c = 1; c <= count; ++c)
            if (const TDsSQLType type = metadata->GetColumnType(c); type == stString || type == stBytes)
                return true;
        return false;
    }();
    if (longValues) cache->FetchAll();
    for (int32_t c = 1; c <= count; ++c) {
        const TFieldType type = FieldTypeOfColumnType(metadata->GetColumnType(c));
        const int32_t precision = metadata->GetPrecision(c);
        // A text field's size is what its column holds in characters, where
        // the driver tells it (its display size); bytes keep the precision.
        const int32_t characters = metadata->GetColumnDisplaySize(c);
        int32_t size = 0;
        if (type == ftString || type == ftWideString)
            size = characters > 0 && characters < precision ? characters : precision;
        else if (type == ftBytes)
            size = precision;
        // A memo field's size is the bytes of text its column holds, where
        // the driver tells them (its display size); 0 for any length.
        else if (type == ftMemo)
            size = std::max(characters, 0);
        // A text of n bytes has at most n characters.
        if (longValues && (type == ftString || type == ftWideString || type == ftBytes))
            size = static_cast<int32_t>(std::max<size_t>(
                static_cast<size_t>(std::max(size, 0)), std::min<size_t>(cache->LongestValue(c), INT32_MAX / 4)));
        std::string name = metadata->GetColumnLabel(c);
        if (defs->IndexOf(name) >= 0) {
            const std::string label = name;
            for (int n = 1; defs->IndexOf(name) >= 0; ++n) name = Format("%s_%d", label, n);
        }
        const bool required = metadata->IsWritable(c) && metadata->IsNullable(c) == 0;
        TFieldDef* def = defs->Add(name, type, size, c, required);
        if (metadata->IsReadOnly(c)) def->Attributes.Include(faReadonly);
        def->Precision = precision;
    }
}

void TDsAbstractRODataset::VerifyFieldAgainstDef(TField* Field, const TFieldDef* Def) {
    const TFieldType fieldType = Field->GetDataType();
    if (TypeClass(fieldType) != TypeClass(Def->DataType))
        DatabaseErrorFmt(SFieldTypeMismatch, Field->GetDisplayName(), FieldTypeName(fieldType),
                         FieldTypeName(Def->DataType));
    const bool sized = fieldType == ftBCD || fieldType == ftBytes || fieldType == ftVarBytes ||
                       fieldType == ftReference;
    if (sized && Field->GetSize() != Def->Size)
        DatabaseErrorFmt(SFieldSizeMismatch, Field->GetDisplayName(), Field->GetSize(), Def->Size);
}

// ---------------------------------------------------------------------------
// Fetching

bool TDsAbstractRODataset::FilterRow(int32_t RowNo) {
    if (ResultSetRow() != RowNo && !FResultSet->MoveAbsolute(RowNo)) return false;
    // With every status but "deleted" shown (the default), whether the row
    // is deleted settles it (a cache with the record layout shows it in the
    // stored row's header); otherwise its status is asked in full.
    bool shown;
    if (FShowRecordTypes.Contains(usUnmodified) && FShowRecordTypes.Contains(usModified) &&
        FShowRecordTypes.Contains(usInserted)) {
        if (FShowRecordTypes.Contains(usDeleted)) {
            shown = true;
        } else if (FWholeRowSource) {
            // The row's header, alike in every layout of the cache's rows.
            const TDsRowBuffer* stored = FWholeRowSource->GetRowBuffer(RowNo);
            shown = !stored || stored->UpdateType != utDeleted;
        } else {
            shown = !FResultSet->RowDeleted();
        }
    } else {
        TUpdateStatus status = usUnmodified;
        if (FResultSet->RowUpdated())
            status = usModified;
        else if (FResultSet->RowInserted())
            status = usInserted;
        else if (FResultSet->RowDeleted())
            status = usDeleted;
        shown = FShowRecordTypes.Contains(status);
    }
    if (!shown) return false;
    if (FMasterLink->GetActive() && !MatchesMaster()) return false;
    if (!FFilterEnabled) return true;
    if (OnFilterRecord && !AcceptedByFilterEvent(RowNo)) return false;
    if (FHasFilterExpression) {
        // The filter event may have moved the cursor; nothing else here does.
        if (OnFilterRecord && ResultSetRow() != RowNo && !FResultSet->MoveAbsolute(RowNo))
            return false;
        if (!MatchesFilterExpression()) return false;
    }
    return true;
}

bool TDsAbstractRODataset::MatchesMaster() {
    const std::vector<TField*>& masterFields = FMasterLink->GetFields();
    const size_t count = std::min(masterFields.size(), FLinkedFieldList.size());
    for (size_t i = 0; i < count; ++i) {
        // A null key matches only a null key, as a null locate value does:
        // read as a value it was the empty text, 0 or the date 0, and took
        // the rows of a master of that key.
        const int32_t column = FLinkedFieldList[i]->GetFieldNo();
        if (column >= 1 && column <= FResultSet->GetMetadata()->GetColumnCount()) {
            const bool masterNull = masterFields[i]->IsNull();
            const bool detailNull = FResultSet->IsNull(column);
            // A key read as null that is no null on the server (an
            // infinite date) matches no key: it took every row of a null
            // key, and which rows are its own the field cannot tell.
            if (masterNull) {
                auto* master = dynamic_cast<TDsAbstractRODataset*>(masterFields[i]->GetDataSet());
                if (master && master->FieldHoldsUnshownValue(masterFields[i])) return false;
            }
            if (detailNull && RowHoldsUnshownValue(column)) return false;
            if (masterNull || detailNull) {
                if (masterNull != detailNull) return false;
                continue;
            }
        }
        // Where either side is a decimal column, whole numbers are compared
        // by their exact values: doubles would let the rows of a neighbouring
        // key through.
        int exact = 0;
        if (ExactNumbersCompare(*FLinkedFieldList[i], *masterFields[i], exact)) {
            if (exact != 0) return false;
            continue;
        }
        if (!DetailMatchesMaster(*FLinkedFieldList[i], *FResultSet, *masterFields[i]) &&
            !MatchesMasterPadded(*FLinkedFieldList[i], *masterFields[i]))
            return false;
    }
    return true;
}

bool TDsAbstractRODataset::MatchesMasterPadded(const TField& Detail, const TField& Master) {
    const TFieldType type = Detail.GetDataType();
    if (type != ftString && type != ftFixedChar && type != ftWideString) return false;
    const TFieldType masterType = Master.GetDataType();
    if (masterType != ftString && masterType != ftFixedChar && masterType != ftWideString) return false;
    // Both columns' collations, where the server tells them.
    const int32_t column = Detail.GetFieldNo();
    const auto* master = dynamic_cast<const TDsAbstractRODataset*>(Master.GetDataSet());
    const int32_t masterColumn = Master.GetFieldNo();
    if (!master || !master->FResultSet || masterColumn < 1 || Master.GetFieldKind() != fkData) return false;
    const IDsResultSetMetadataPtr masterMetadata = master->FResultSet->GetMetadata();
    const IDsResultSetMetadataPtr metadata = FResultSet->GetMetadata();
    if (!masterMetadata || !metadata || masterColumn > masterMetadata->GetColumnCount() || column < 1 ||
        column > metadata->GetColumnCount())
        return false;
    const auto unpadded = [](std::string Text) {
        Text.erase(Text.find_last_not_of(' ') + 1);
        return Text;
    };
    const std::string value =
        type == ftWideString ? Utf16ToUtf8(FResultSet->GetUnicodeString(column)) : FResultSet->GetString(column);
    const bool alike = unpadded(value) == unpadded(Master.GetAsString());
    return alike && metadata->IgnoresTrailingBlanks(column) && masterMetadata->IgnoresTrailingBlanks(masterColumn);
}

bool TDsAbstractRODataset::ExactNumbersCompare(const TField& Detail, const TField& Master,
                                               int& Result) {
    const int32_t column = Detail.GetFieldNo();
    if (column < 1 || column > FResultSet->GetMetadata()->GetColumnCount()) return false;
    const TDsSQLType detailType = FResultSet->GetMetadata()->GetColumnType(column);
    const bool detailDecimal = detailType == stBigDecimal;
    const bool detailInteger = detailType >= stByte && detailType <= stLong;
    // A text key under a number, or a decimal key under a text, is compared
    // as the number either names, as the server compares them: the text
    // beside the number as shown ("0,3", "1,84467440737096E19") matched no
    // row, and a decimal read as a double took a neighbour's rows.
    const bool detailIsText = IsTextField(Detail);
    if (!detailDecimal && !detailInteger && !detailIsText) return false;
    std::string masterText;
    // A decimal column's field is a float field.
    const bool masterDecimal =
        Master.GetDataType() == ftFloat && ExactDecimalText(Master, masterText);
    if (!masterDecimal) {
        if (detailIsText) {
            if (!NumberKeyText(Master, masterText)) return false;
        } else if (Master.IsNull()) {
            return false;
        } else if (IsTextField(Master)) {
            masterText = Master.GetAsString();
        } else if (detailInteger) {
            // A float by its exact value: cut to a whole number, 2.5 took
            // the rows of the key 3.
            if (Master.GetDataType() != ftFloat || !NumberKeyText(Master, masterText)) return false;
        } else {
            switch (Master.GetDataType()) {
                case ftSmallint:
                case ftInteger:
                case ftWord:
                case ftAutoInc:
                case ftLargeint: masterText = IntToStr(Master.GetAsLargeInt()); break;
                default: return false;
            }
        }
    }
    if (FResultSet->IsNull(column)) return false;
    const std::string detailText =
        detailDecimal ? FResultSet->GetString(column)
        : detailInteger ? IntToStr(FResultSet->GetLong(column))
        : Detail.GetDataType() == ftWideString ? Utf16ToUtf8(FResultSet->GetUnicodeString(column))
                                               : FResultSet->GetString(column);
    TDsDecimal detailValue, masterValue;
    if (TryTextToDecimal(detailText, detailValue) && TryTextToDecimal(masterText, masterValue)) {
        Result = CompareDecimals(detailValue, masterValue);
        return true;
    }
    // Of more digits than the decimal kind holds: by their plain texts.
    std::string detailPlain, masterPlain;
    if (!TryTextToPlainDecimal(detailText, detailPlain) || !TryTextToPlainDecimal(masterText, masterPlain))
        return false;
    Result = ComparePlainDecimals(detailPlain, masterPlain);
    return true;
}

bool TDsAbstractRODataset::AcceptedByFilterEvent(int32_t RowNo) {
    // The handler reads the fields of row RowNo: for the moment it is the
    // only visible row and the fields read the current-value buffer.
    const int32_t savedRow = FCurrentRow;
    std::vector<int32_t> savedRows = std::move(FCurrentRows);
    FCurrentRows.assign(1, RowNo);
    FCurrentRow = 1;
    if (FNewRowBuffer) FNewRowBuffer->Index = -1;
    const TDataSetState savedState = SetTempState(dsNewValue);
    TDsFinally restore([&] {
        RestoreState(savedState);
        FCurrentRows = std::move(savedRows);
        FCurrentRow = savedRow;
        if (FNewRowBuffer) FNewRowBuffer->Index = -1;
    });
    bool accept = true;
    try {
        OnFilterRecord(this, accept);
    } catch (const std::exception& e) {
        ShowException(e);
    }
    return accept;
}

TDsFieldArray TDsAbstractRODataset::FieldsOfFilterNames() const {
    TDsFieldArray fields = FieldsOfFilterVariables(*this, *FFilterExpression);
    const IDsVariablesListPtr variables = FFilterExpression->GetDefaultVariables();
    const IDsFunctionsListPtr functions = FFilterExpression->GetDefaultFunctions();
    const auto* expression = dynamic_cast<const TDsExpression*>(FFilterExpression.get());
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i]) continue;
        // The parser lists a function's name with the variables; without
        // its brackets ("PI") it is read as a name, which no field gives a
        // value: null in every row, it is refused as any other.
        const std::string name = variables->GetName(static_cast<int32_t>(i));
        if (functions->FindByName(name) < 0 || (expression && expression->ReadsVariable(name)))
            DatabaseErrorFmt(SFieldNotFound, name);
    }
    return fields;
}

void TDsAbstractRODataset::PrepareFilterSlots() {
    if (FFilterFieldsCurrent && FFilterVariables->GetNamesStamp() == FFilterNamesStamp) return;
    FFilterFieldRefs = FieldsOfFilterNames();
    FFilterVariables = FFilterExpression->GetDefaultVariables();
    FFilterFunctions = FFilterExpression->GetDefaultFunctions();
    FFilterManager = FFilterExpression->GetVariantManager();
    const IDsResultSetMetadataPtr metadata = FResultSet ? FResultSet->GetMetadata() : nullptr;
    FFilterSlots = FilterSlotsOf(FFilterFieldRefs, *FFilterVariables, metadata.get());
    // Fields of durations are compared as such, as the sort orders them.
    if (auto* expression = dynamic_cast<TDsExpression*>(FFilterExpression.get())) {
        std::vector<std::string> durations;
        for (size_t i = 0; i < FFilterFieldRefs.size(); ++i)
            if (FFilterFieldRefs[i] && IsDurationField(*FFilterFieldRefs[i], metadata.get()))
                durations.push_back(FFilterVariables->GetName(static_cast<int32_t>(i)));
        expression->SetDurationVariables(std::move(durations));
    }
    FFilterNamesStamp = FFilterVariables->GetNamesStamp();
    FFilterFieldsCurrent = true;
}

bool TDsAbstractRODataset::MatchesFilterExpression() {
    PrepareFilterSlots();
    LoadFilterSlots(FFilterSlots, *FResultSet);
    const TDsVariant& result =
        FFilterExpression->EvaluateInPlace(FFilterVariables, FFilterFunctions, &FFilterStack);
    return FFilterManager->GetAsBoolean(result);
}

// Taken for every row fetched: kept inline in the fetching loops.
[[gnu::always_inline]] inline bool TDsAbstractRODataset::FetchNextRow() {
    const bool placed = FFetchCount == 0 || ResultSetRow() == FFetchCount ||
                        FResultSet->MoveAbsolute(FFetchCount);
    if (!placed || !FResultSet->Next()) return false;
    ++FFetchCount;
    if (PlainRowShown(FFetchCount)) FCurrentRows.emplace_back(FFetchCount);
    return true;
}

bool TDsAbstractRODataset::FetchOneRow() { return FetchNextRow(); }

bool TDsAbstractRODataset::HasVisibleRow(int32_t Position) {
    return Position < static_cast<int32_t>(FCurrentRows.size()) || FetchRows(Position + 1);
}

[[gnu::always_inline]] inline bool TDsAbstractRODataset::FetchRowsUpTo(int32_t Count) {
    if (Count == 0) {
        while (FetchNextRow()) {
        }
        return true;
    }
    while (static_cast<int32_t>(FCurrentRows.size()) < Count && FetchNextRow()) {
    }
    return static_cast<int32_t>(FCurrentRows.size()) >= Count;
}

bool TDsAbstractRODataset::FetchRows(int32_t Count) {
    // Rows already at hand need no fetching and no hour-glass.
    if (Count > 0 && static_cast<int32_t>(FCurrentRows.size()) >= Count) return true;
    // Scrolling fetches a row at a time: without the busy cursor there is
    // nothing to bracket.
    if (FConnection->GetSQLHourGlass()) return FetchRowsShowingHourGlass(Count);
    return FetchRowsUpTo(Count);
}

bool TDsAbstractRODataset::FetchRowsShowingHourGlass(int32_t Count) {
    FConnection->ShowSQLHourGlass();
    TDsFinally hide([this] { FConnection->HideSQLHourGlass(); });
    return FetchRowsUpTo(Count);
}

// Once a row, from FetchRecord: kept inline there.
[[gnu::always_inline]] inline TDsRowBuffer* TDsAbstractRODataset::ReferableRow(int32_t RowNo) {
    // A whole-row source is the result set itself (OpenCursor takes it from
    // there, CloseCursor drops it first).
    if (GetRecordReference() == 0 || !FWholeRowArena || !WholeRowSource()) return nullptr;
    TDsRowBuffer* row = FWholeRowSource->GetRowBuffer(RowNo);
    // The stored row itself (not a row being changed), packed: packed rows
    // stay where they are, in the arena held here, until it goes. A blob
    // reference could be given up while the record still shows the row.
    if (!row || row != FWholeRowSource->GetRowAccessor()->GetRowBuffer() || !IsPackedRow(row) ||
        FRowAccessor->HoldsBlobReferences(row))
        return nullptr;
    return row;
}

// Once a row, from FetchRecord: kept inline there.
[[gnu::always_inline]] inline TGetResult TDsAbstractRODataset::FetchNextStoredRecord(TRecordBuffer Buffer) {
    TDsAbstractCachedResultSet* source = FWholeRowSource;
    // The cursor past the last row fetched, the source on that row (as
    // FetchNextRow finds it placed).
    if (!source || GetRecordReference() == 0 || !FWholeRowArena ||
        FCurrentRow != static_cast<int32_t>(FCurrentRows.size()) || source->CurrentRowNo() != FFetchCount ||
        FConnection->GetSQLHourGlass() || !RowsPlainlyShown())
        return grError;
    int32_t row;
    TDsRowBuffer* stored;
    for (;;) {
        // The source is the result set itself (see ReferableRow).
        if (!source->Next()) return grEOF;
        row = ++FFetchCount;
        // PlainRowShown, its other conditions taken above.
        if (source->CurrentRowNo() != row) {
            stored = nullptr;
            if (FilterRow(row)) break;
            // FetchNextRow places the source on the last row fetched first.
            if (source->CurrentRowNo() != FFetchCount && !FResultSet->MoveAbsolute(FFetchCount)) return grEOF;
            continue;
        }
        stored = row <= source->LastRowNo() ? source->RowBuffers()[row - 1] : nullptr;
        if (!stored || stored->UpdateType != utDeleted) break;
    }
    FCurrentRows.push_back(row);
    ++FCurrentRow;
    TDsRowBuffer* buffer = RowBufferOf(Buffer);
    FRowAccessor->SetRowBuffer(buffer);
    // The stored row the source stands on, as ReferableRow takes it, where
    // the source kept its layout while it fetched the row (else ReferableRow
    // lets the source go); a filter's handler may have moved it.
    if (stored && source->CurrentRowNo() == row && source->LayoutVersion() == FWholeRowLayout &&
        stored == source->GetRowAccessor()->GetRowBuffer() && IsPackedRow(stored) &&
        !FRowAccessor->HoldsBlobReferences(stored)) {
        // SetReferredRow, kept inline.
        const int32_t at = GetRecordReference();
        TDsRowBuffer* previous;
        std::memcpy(&previous, Buffer + at, sizeof(previous));
        if (!previous) FRecordBufferAccessor->ClearBuffer(buffer);
        std::memcpy(Buffer + at, &stored, sizeof(stored));
        buffer->Index = row;
    } else {
        LoadRecordRow(Buffer, row);
        return grOK;
    }
    buffer->BookmarkFlag = bfCurrent;
    CalculateFields(Buffer);
    return grOK;
}

void TDsAbstractRODataset::LoadRecordRow(TRecordBuffer Buffer, int32_t Row) {
    if (ResultSetRow() != Row) FResultSet->MoveAbsolute(Row);
    TDsRowBuffer* buffer = RowBufferOf(Buffer);
    FRowAccessor->SetRowBuffer(buffer);
    if (TDsRowBuffer* stored = ReferableRow(Row)) {
        SetReferredRow(Buffer, stored);
        buffer->Index = Row;
    } else {
        SetReferredRow(Buffer, nullptr);
        buffer->Index = Row;
        CopyRowFrom(*FResultSet);
    }
    buffer->BookmarkFlag = bfCurrent;
    CalculateFields(Buffer);
}

TGetResult TDsAbstractRODataset::FetchRecord(TRecordBuffer Buffer, TGetMode Mode,
                                             bool ReportErrors) {
    if (Mode == gmNext)
        if (const TGetResult next = FetchNextStoredRecord(Buffer); next != grError) return next;
    TGetResult result = grOK;
    switch (Mode) {
        case gmCurrent:
            if (FCurrentRow == 0) {
                if (FCurrentRows.empty()) FetchRows(1);
                FCurrentRow = std::min<int32_t>(static_cast<int32_t>(FCurrentRows.size()), 1);
            } else if (!FetchRows(FCurrentRow)) {
                FCurrentRow = std::max<int32_t>(
                    1, std::min<int32_t>(FCurrentRow, static_cast<int32_t>(FCurrentRows.size())));
            }
            result = FCurrentRows.empty() ? grError : grOK;
            break;
        case gmNext:
            // Scrolling back over rows fetched before needs no fetching;
            // scrolling on fetches here (FetchRows after the rows at hand).
            if (FCurrentRow < static_cast<int32_t>(FCurrentRows.size()) ||
                (FConnection->GetSQLHourGlass() ? FetchRowsShowingHourGlass(FCurrentRow + 1)
                                                : FetchRowsUpTo(FCurrentRow + 1)))
                ++FCurrentRow;
            else
                result = grEOF;
            break;
        case gmPrior:
            if (FCurrentRow >= 2 && !FCurrentRows.empty())
                --FCurrentRow;
            else
                result = grBOF;
            break;
    }

    if (result == grOK) {
        LoadRecordRow(Buffer, FCurrentRows[static_cast<size_t>(FCurrentRow - 1)]);
    } else if (result == grError && ReportErrors) {
        throw EDsDatabaseError(SNoMoreRecords);
    }
    return result;
}

void TDsAbstractRODataset::MoveBeforeFirst() { FCurrentRow = 0; }

void TDsAbstractRODataset::MoveAfterLast() {
    FetchRows(0);
    FCurrentRow = FCurrentRows.empty() ? 0 : static_cast<int32_t>(FCurrentRows.size()) + 1;
}

int TDsAbstractRODataset::CountRecords() {
    CheckOpened();
    FetchRows(0);
    return static_cast<int>(FCurrentRows.size());
}

int TDsAbstractRODataset::GetCurrentRecordNumber() {
    if (GetActive()) UpdateCursorPos();
    return FCurrentRow;
}

void TDsAbstractRODataset::MoveToRecordNumber(int Value) {
    CheckOpened();
    const int32_t wanted = std::max(1, Value);
    DoBeforeScroll();
    if (FetchRows(wanted))
        FCurrentRow = wanted;
    else
        FCurrentRow = static_cast<int32_t>(FCurrentRows.size());
    if (GetState() != dsInactive) Resync(TResyncMode{});
    UpdateCursorPos();
    DoAfterScroll();
}

// ---------------------------------------------------------------------------
// Record buffers and bookmarks

int TDsAbstractRODataset::RecordBufferSize() { return FRowAccessor ? FRowAccessor->GetRowSize() : 0; }

TRecordBuffer TDsAbstractRODataset::AllocateRecordBuffer() {
    if (FRecordBuffers.empty()) {
        FRecordBufferAccessor = FRowAccessor;
        // After the row: the pointer to the row a record refers to.
        SetRecordReference(FRecordBufferAccessor->GetRowSize());
    }
    const auto size = static_cast<size_t>(GetRecordReference()) + sizeof(TDsRowBuffer*);
    TDsRowBuffer* buffer;
    if (!FSpareRecordBuffers.empty() && FSpareRecordSize == size) {
        buffer = static_cast<TDsRowBuffer*>(FSpareRecordBuffers.back());
        FSpareRecordBuffers.pop_back();
    } else {
        buffer = static_cast<TDsRowBuffer*>(std::malloc(size));
        if (!buffer) throw EOutOfMemory("Out of memory");
    }
    // A full row, every column null, referring to none.
    buffer->BookmarkFlag = 0;
    FRecordBufferAccessor->InitBuffer(buffer);
    const TDsRowBuffer* none = nullptr;
    std::memcpy(reinterpret_cast<uint8_t*>(buffer) + GetRecordReference(), &none, sizeof(none));
    try {
        FRecordBuffers.push_back(buffer);
    } catch (...) {
        std::free(buffer);
        throw;
    }
    return reinterpret_cast<TRecordBuffer>(buffer);
}

void TDsAbstractRODataset::ReleaseRecordBuffer(TRecordBuffer& Buffer) {
    if (Buffer && FRecordBufferAccessor) {
        TDsRowBuffer* buffer = RowBufferOf(Buffer);
        // A record that refers holds no blob of its own. A buffer kept for
        // another record is made anew there (AllocateRecordBuffer).
        FRecordBufferAccessor->ReleaseBufferBlobs(buffer);
        // Listed once; the dataset releases its buffers mostly in the order
        // they were made.
        if (const auto it = std::find(FRecordBuffers.begin(), FRecordBuffers.end(), buffer);
            it != FRecordBuffers.end())
            FRecordBuffers.erase(it);
        KeepSpareRecordBuffer(buffer, static_cast<size_t>(GetRecordReference()) + sizeof(TDsRowBuffer*));
        if (FRecordBuffers.empty()) {
            FRecordBufferAccessor.reset();
            SetRecordReference(0);
        }
    }
    Buffer = nullptr;
}

void TDsAbstractRODataset::KeepSpareRecordBuffer(void* Buffer, size_t Size) {
    constexpr size_t MaxSpareBuffers = 64;
    constexpr size_t MaxSpareBytes = size_t{1} << 20;
    if (FSpareRecordSize != Size) {
        FreeSpareRecordBuffers();
        FSpareRecordSize = Size;
    }
    if (FSpareRecordBuffers.size() < MaxSpareBuffers && (FSpareRecordBuffers.size() + 1) * Size <= MaxSpareBytes) {
        try {
            FSpareRecordBuffers.push_back(Buffer);
            return;
        } catch (...) {
        }
    }
    std::free(Buffer);
}

void TDsAbstractRODataset::FreeSpareRecordBuffers() {
    for (void* buffer : FSpareRecordBuffers) std::free(buffer);
    FSpareRecordBuffers.clear();
}

void TDsAbstractRODataset::ClearRecordBuffer(TRecordBuffer Buffer) {
    SetReferredRow(Buffer, nullptr);
    FRowAccessor->ClearBuffer(RowBufferOf(Buffer));
}

void TDsAbstractRODataset::ClearCalculatedFields(TRecordBuffer Buffer) {
    // With calculated fields no record refers to a row (see OpenCursor).
    FRowAccessor->SetRowBuffer(RowBufferOf(Buffer));
    for (size_t i = 0; i < FFieldsLookupTable.size(); ++i) {
        const TFieldKind kind = FFieldsLookupTable[i]->GetFieldKind();
        if (kind == fkCalculated || kind == fkLookup)
            FRowAccessor->SetNull(static_cast<int32_t>(i) + 1);
    }
}

void TDsAbstractRODataset::SetReferredRow(TRecordBuffer Buffer, TDsRowBuffer* Row) {
    const int32_t at = GetRecordReference();
    if (at == 0) return;
    // A buffer that starts referring lets its blobs go (and its header,
    // which its caller writes anew).
    if (Row && !ReferredRowOf(Buffer)) FRecordBufferAccessor->ClearBuffer(RowBufferOf(Buffer));
    std::memcpy(Buffer + at, &Row, sizeof(Row));
}

TDsRowBuffer* TDsAbstractRODataset::OwnRowOf(TRecordBuffer Buffer) {
    TDsRowBuffer* buffer = RowBufferOf(Buffer);
    TDsRowBuffer* row = ReferredRowOf(Buffer);
    if (!row) return buffer;
    // The copy may point at the texts of the arena, as a copied row does
    // (CloseCursor gives it texts of its own before the arena goes).
    FRecordBufferAccessor->CopyColumns(row, buffer, FWholeRowArena != nullptr);
    const TDsRowBuffer* none = nullptr;
    std::memcpy(Buffer + GetRecordReference(), &none, sizeof(none));
    return buffer;
}

void TDsAbstractRODataset::OwnRecordRows() {
    if (GetRecordReference() == 0) return;
    for (TDsRowBuffer* buffer : FRecordBuffers) OwnRowOf(reinterpret_cast<TRecordBuffer>(buffer));
}

int32_t TDsAbstractRODataset::VisiblePositionOf(int32_t RowNo) const {
    // A row number stands once in the list. Unfiltered and unsorted, row r
    // is at position r - 1; while scrolling it is next to the current row.
    const int32_t count = static_cast<int32_t>(FCurrentRows.size());
    for (int32_t guess : {RowNo - 1, FCurrentRow - 1, FCurrentRow, FCurrentRow - 2})
        if (guess >= 0 && guess < count && FCurrentRows[static_cast<size_t>(guess)] == RowNo)
            return guess;
    auto it = std::find(FCurrentRows.begin(), FCurrentRows.end(), RowNo);
    return it == FCurrentRows.end() ? -1 : static_cast<int32_t>(it - FCurrentRows.begin());
}

void TDsAbstractRODataset::ReadBookmark(TRecordBuffer Buffer, void* Data) {
    std::memcpy(Data, &RowBufferOf(Buffer)->Index, sizeof(int32_t));
}

void TDsAbstractRODataset::WriteBookmark(TRecordBuffer Buffer, const void* Data) {
    std::memcpy(&RowBufferOf(Buffer)->Index, Data, sizeof(int32_t));
}

void TDsAbstractRODataset::ExtendBookmark(TRecordBuffer Buffer, TBookmark& Bookmark) {
    AppendBytes(Bookmark, FRefreshCount);
    Bookmark += BookmarkKeyOfRow(RowBufferOf(Buffer)->Index);
}

std::string TDsAbstractRODataset::BookmarkKeyOfRow(int32_t RowNo) {
    std::string keyFields;
    Variant keyValues;
    try {
        if (RowKey(RowNo, keyFields, keyValues) && !keyFields.empty()) return KeyForBookmark(keyValues);
    } catch (const std::exception&) {
        // A key that cannot be read (KeyFields naming no field): the
        // bookmark leads to its row until the next Refresh only.
    }
    return {};
}

void TDsAbstractRODataset::NoteRowKeyChange(int32_t RowNo, const std::string& OldKey, bool Gone) {
    if (RowNo <= 0) return;
    std::string newKey = Gone ? std::string() : BookmarkKeyOfRow(RowNo);
    if (!Gone && newKey == OldKey) return;
    FRowKeyChanges.push_back({FRefreshCount, RowNo, OldKey, std::move(newKey), Gone});
}

TBookmarkFlag TDsAbstractRODataset::ReadBookmarkFlag(TRecordBuffer Buffer) {
    return static_cast<TBookmarkFlag>(RowBufferOf(Buffer)->BookmarkFlag);
}

void TDsAbstractRODataset::WriteBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) {
    RowBufferOf(Buffer)->BookmarkFlag = static_cast<uint8_t>(Flag);
}

int32_t TDsAbstractRODataset::BookmarkPosition(const TBookmark& Bookmark) {
    if (IsOfRefreshCount(Bookmark, FRefreshCount)) return VisiblePositionOf(BookmarkRow(Bookmark));
    // Taken before the last Refresh: the row at its place now may be another.
    std::string key = Bookmark.substr(BookmarkKeyAt);
    // The changes this dataset posted since: those of the bookmark's own
    // row while its refresh count lasted, then those of the row that held
    // its values at each later count.
    uint32_t count = 0;
    std::memcpy(&count, Bookmark.data() + sizeof(int32_t), sizeof(count));
    const int32_t row = BookmarkRow(Bookmark);
    for (const TRowKeyChange& change : FRowKeyChanges) {
        const bool own = change.RefreshCount == count ? change.Row == row
                                                      : change.RefreshCount > count && change.OldKey == key;
        if (!own) continue;
        if (change.Gone) return -1;
        key = change.NewKey;
    }
    if (const auto found = FRefoundRows.find(key); found != FRefoundRows.end())
        return found->second > 0 ? VisiblePositionOf(found->second) : -1;
    Variant keyValues;
    if (!FResultSet || !KeyFromBookmark(key, keyValues)) return -1;
    std::string keyFields = FProperties->GetValue("KeyFields");
    if (keyFields.empty()) keyFields = DefaultKeyFieldList(*GetFields());
    bool onlyDataFields = true;
    if (ParseFieldList(*this, keyFields, onlyDataFields).size() !=
        static_cast<size_t>(keyValues.IsArray() ? keyValues.ArrayCount() : 1))
        return -1;
    // A key no row has now is asked for once; the search fetched every row.
    const int32_t position = SearchRow(keyFields, keyValues, TLocateOptions{});
    FRefoundRows.emplace(key, position >= 0 ? FCurrentRows[static_cast<size_t>(position)] : 0);
    return position;
}

void TDsAbstractRODataset::GotoBookmarkRow(const TBookmark& Bookmark) {
    const int32_t position = BookmarkPosition(Bookmark);
    if (position < 0) throw EDsDatabaseError(SBookmarkWasNotFound);
    FCurrentRow = position + 1;
}

void TDsAbstractRODataset::PositionOnBuffer(TRecordBuffer Buffer) {
    // Scrolling forward, the cursor already stands on the buffer's row.
    const int32_t row = RowBufferOf(Buffer)->Index;
    if (FCurrentRow >= 1 && FCurrentRow <= static_cast<int32_t>(FCurrentRows.size()) &&
        FCurrentRows[static_cast<size_t>(FCurrentRow - 1)] == row)
        return;
    FCurrentRow = VisiblePositionOf(row) + 1;
}

int TDsAbstractRODataset::CompareBookmarkPositions(const TBookmark& A, const TBookmark& B) {
    if (A.empty() || B.empty()) return 0;
    const int32_t a = BookmarkPosition(A);
    const int32_t b = BookmarkPosition(B);
    return a < b ? -1 : a > b ? 1 : 0;
}

bool TDsAbstractRODataset::IsBookmarkValid(const TBookmark& Bookmark) {
    try {
        return GetActive() && !Bookmark.empty() && FResultSet &&
               BookmarkPosition(Bookmark) >= 0;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Field values

TDsRowBuffer* TDsAbstractRODataset::RefillValueBuffer(TDsRowBuffer* Buffer, bool OldValues) {
    if (!FResultSet || FCurrentRow < 1 || FCurrentRow > static_cast<int32_t>(FCurrentRows.size()))
        return nullptr;
    const int32_t row = FCurrentRows[static_cast<size_t>(FCurrentRow - 1)];
    if (Buffer->Index == row) return Buffer;
    if (FResultSet->GetRow() != row && !FResultSet->MoveAbsolute(row)) return nullptr;
    if (OldValues)
        if (auto cached = std::dynamic_pointer_cast<IDsCachedResultSet>(FResultSet))
            cached->MoveToInitialRow();
    FRowAccessor->SetRowBuffer(Buffer);
    CopyRowFrom(*FResultSet);
    FResultSet->MoveToCurrentRow();
    return Buffer;
}

TDsRowBuffer* TDsAbstractRODataset::GetStateRowBuffer() {
    switch (GetState()) {
        case dsBrowse:
        case dsBlockRead:
            return IsEmpty() ? nullptr : ValueRowOf(ActiveBuffer());
        case dsEdit:
        case dsInsert:
            return OwnRowOf(ActiveBuffer());
        case dsCalcFields:
            // Not always one of the ring (a sort's), but never one that
            // refers: no record refers while there are calculated fields.
            return RowBufferOf(GetCalcBuffer());
        case dsOldValue:
            return FOldRowBuffer ? RefillValueBuffer(FOldRowBuffer, true) : nullptr;
        case dsNewValue:
        case dsCurValue:
            return FNewRowBuffer ? RefillValueBuffer(FNewRowBuffer, false) : nullptr;
        default:
            return nullptr;
    }
}

void TDsAbstractRODataset::SetFieldRecordSlots(bool Clear) {
    for (size_t i = 0; i < FFieldsLookupTable.size(); ++i) {
        TField* field = FFieldsLookupTable[i];
        const int32_t column = static_cast<int32_t>(i) + 1;
        if (Clear || !FRowAccessor || column > FRowAccessor->GetColumnCount() ||
            field->GetFieldKind() != fkData) {
            field->SetRecordSlot(0, fskNone);
            continue;
        }
        // The kinds ReadFieldData reads from the row as they stand.
        const TDsSQLType columnType = FRowAccessor->GetColumnType(column);
        TFieldSlotKind kind = fskNullByte;
        switch (field->GetDataType()) {
            case ftString:
            case ftFixedChar:
            case ftGuid:
                if (columnType == stString) kind = fskText;
                break;
            case ftSmallint:
                if (columnType == stShort) kind = fskValue;
                break;
            case ftInteger:
            case ftAutoInc:
                if (columnType == stInteger) kind = fskValue;
                break;
            case ftLargeint:
                if (columnType == stLong) kind = fskValue;
                break;
            case ftFloat:
                if (columnType == stDouble)
                    kind = fskValue;
                else if (columnType == stBigDecimal)
                    kind = fskDecimal;
                break;
            case ftDate:
            case ftDateTime:
                if (columnType == stDate || columnType == stTime || columnType == stTimestamp)
                    kind = fskDateTime;
                break;
            default:
                break;
        }
        // A present stream reads as null also when it is empty: only
        // ReadFieldData knows.
        if (IsBlobFieldType(field->GetDataType()) || columnType == stAsciiStream ||
            columnType == stUnicodeStream || columnType == stBinaryStream)
            kind = fskStream;
        // A field reads the content a stream slot keeps with the row itself;
        // ReadBlobData gives none to the blob fields of other types.
        if (field->IsBlob() && !IsBlobFieldType(field->GetDataType())) kind = fskNone;
        field->SetRecordSlot(RowHeaderSize + FRowAccessor->GetColumnOffset(column), kind);
        if (kind == fskNone) continue;
        // The same value where a record refers to a packed row (see
        // FetchRecord), read as the accessor reads it there.
        const TDsRowAccessor::TPackedPlace place = FRowAccessor->PackedPlaceOf(column);
        TFieldSlotKind referenced = kind;
        switch (place.Form) {
            case TDsRowAccessor::pfFixed:
                break;
            case TDsRowAccessor::pfTextReference:
                if (kind == fskText) referenced = place.WideReference ? fskTextReferenceWide : fskTextReference;
                break;
            case TDsRowAccessor::pfCompactDay:
                if (kind == fskDateTime) referenced = fskDays;
                break;
            case TDsRowAccessor::pfCompactDecimal:
                if (kind == fskDecimal) referenced = fskShortDecimal;
                break;
            case TDsRowAccessor::pfOther:
                break;
        }
        // A kind read from a full slot's bytes only has no packed twin:
        // only the null byte is read alike there.
        if (place.Form != TDsRowAccessor::pfFixed && referenced == kind && kind != fskNullByte)
            referenced = fskNullByte;
        field->SetReferencedSlot(place.Offset, referenced);
    }
}

bool TDsAbstractRODataset::ReadFieldTextView(TField* Field, std::string_view& Text) {
    const TFieldType type = Field->GetDataType();
    if (type != ftString && type != ftFixedChar && type != ftGuid) return false;
    // As ReadFieldData reads these types.
    Text = {};
    TDsRowBuffer* row = FRowAccessor ? GetActiveRowBuffer() : nullptr;
    const int32_t column = row ? ColumnOf(Field) : -1;
    if (column < 1) return true;
    FRowAccessor->SetRowBuffer(row);
    bool isNull = false;
    // The whole text, a zero byte inside it too.
    std::string_view whole;
    if (!FRowAccessor->GetStringView(column, whole, isNull)) {
        if (FRowAccessor->ColumnTypeOf(column) == stAsciiStream) {
            // A long text kept as a stream (see ColumnInfosOfFields).
            FFieldText = FRowAccessor->GetString(column, isNull);
            whole = FFieldText;
        } else if (const char* text = FRowAccessor->GetPChar(column, isNull); !isNull) {
            whole = std::string_view(text, strlen(text));
        }
    }
    if (!isNull) {
        const int32_t size = Field->GetSize();
        whole = whole.substr(0, StringByteRoom(size));
        Text = std::string_view(whole.data(), CharactersLength(whole.data(), whole.size(), size));
    }
    return true;
}

bool TDsAbstractRODataset::ReadFieldData(TField* Field, void* Buffer) {
    TDsRowBuffer* row = FRowAccessor ? GetActiveRowBuffer() : nullptr;
    if (!row) return false;
    const int32_t column = ColumnOf(Field);
    if (column < 1) return false;
    TDsRowAccessor& accessor = *FRowAccessor;
    accessor.SetRowBuffer(row);
    const TFieldType type = Field->GetDataType();
    if (IsBlobFieldType(type) || !Buffer) return !accessor.IsNull(column);

    bool isNull = false;
    switch (type) {
        case ftString:
        case ftFixedChar:
        case ftGuid: {
            const char* text = accessor.GetPChar(column, isNull);
            if (isNull) break;
            const int32_t size = Field->GetSize();
            const size_t length = CharactersLength(text, strnlen(text, StringByteRoom(size)), size);
            std::memcpy(Buffer, text, length);
            static_cast<char*>(Buffer)[length] = '\0';
            break;
        }
        case ftSmallint: {
            const int16_t value = accessor.GetShort(column, isNull);
            std::memcpy(Buffer, &value, sizeof(value));
            break;
        }
        case ftInteger:
        case ftAutoInc: {
            const int32_t value = accessor.GetInt(column, isNull);
            std::memcpy(Buffer, &value, sizeof(value));
            break;
        }
        case ftWord: {
            const uint16_t value = static_cast<uint16_t>(accessor.GetInt(column, isNull));
            std::memcpy(Buffer, &value, sizeof(value));
            break;
        }
        case ftLargeint: {
            const int64_t value = accessor.GetLong(column, isNull);
            std::memcpy(Buffer, &value, sizeof(value));
            break;
        }
        case ftBoolean: {
            const uint16_t value = accessor.GetBoolean(column, isNull) ? 1 : 0;
            std::memcpy(Buffer, &value, sizeof(value));
            break;
        }
        case ftFloat:
        case ftCurrency:
        case ftBCD: {
            const double value = type == ftFloat
                                     ? accessor.GetDouble(column, isNull)
                                     : static_cast<double>(accessor.GetBigDecimal(column, isNull));
            std::memcpy(Buffer, &value, sizeof(value));
            break;
        }
        case ftDate:
        case ftDateTime: {
            // A moment past its day's last millisecond shows in its day.
            const TDateTime value = KeptInItsDay(accessor.GetTimestamp(column, isNull));
            if (!isNull) DateTimeToFieldBuffer(type, value, Buffer);
            break;
        }
        case ftTime: {
            const TDateTime value = accessor.GetTime(column, isNull);
            if (!isNull) DateTimeToFieldBuffer(type, value, Buffer);
            break;
        }
        case ftWideString:
            *static_cast<std::u16string*>(Buffer) = accessor.GetUnicodeString(column, isNull);
            break;
        case ftBytes:
        case ftVarBytes: {
            TByteDynArray bytes = accessor.GetBytes(column, isNull);
            *static_cast<Variant*>(Buffer) = isNull ? Variant::Null() : BytesToVariant(bytes);
            break;
        }
        default:
            isNull = accessor.IsNull(column);
            break;
    }
    return !isNull;
}

void TDsAbstractRODataset::CheckFieldWritable(TField* Field) {
    // Calculated fields are computed also while the dataset opens (a sort
    // over them).
    if (!GetActive() && GetState() != dsCalcFields)
        throw EDsDatabaseError(SOperationIsNotAllowed3);
    if (!FRequestLive && Field->GetFieldKind() == fkData) RaiseReadOnlyError();
    const TDataSetState state = GetState();
    if (Field->GetReadOnly() && Field->GetFieldKind() != fkLookup && state != dsSetKey &&
        state != dsCalcFields && state != dsFilter && state != dsBlockRead &&
        state != dsInternalCalc && state != dsOpening)
        DatabaseErrorFmt(SFieldReadOnly, Field->GetDisplayName());
    if (state != dsEdit && state != dsInsert && state != dsSetKey && state != dsCalcFields &&
        state != dsFilter && state != dsNewValue && state != dsInternalCalc)
        DatabaseError(SNotEditing);
}

void TDsAbstractRODataset::WriteFieldData(TField* Field, const void* Buffer) {
    CheckFieldWritable(Field);
    TDsRowBuffer* row = GetActiveRowBuffer();
    const int32_t column = ColumnOf(Field);
    if (!row || column < 1) throw EDsDatabaseError(SRowDataIsNotAvailable);
    const TDataSetState state = GetState();
    // A small integer of a byte-wide column (see ColumnInfosOfFields) takes
    // only what the column holds.
    if (Buffer && Field->GetDataType() == ftSmallint && FRowAccessor->ColumnTypeOf(column) == stByte) {
        int16_t value;
        std::memcpy(&value, Buffer, sizeof(value));
        if (value < INT8_MIN || value > INT8_MAX)
            DatabaseErrorFmt(SFieldRangeError, IntToStr(value), Field->GetDisplayName(), IntToStr(INT8_MIN),
                             IntToStr(INT8_MAX));
    }
    // Bytes longer than the field's room would be cut: they are refused.
    if (Buffer && (Field->GetDataType() == ftBytes || Field->GetDataType() == ftVarBytes) &&
        FRowAccessor->ColumnTypeOf(column) == stBytes &&
        VariantToBytes(*static_cast<const Variant*>(Buffer)).size() > static_cast<size_t>(Field->GetSize()))
        throw EDsDatabaseError(Format(SBytesTooLong, Field->GetDisplayName(), Field->GetSize()));
    if (state == dsEdit || state == dsInsert) Field->Validate(Buffer);

    TDsRowAccessor& accessor = *FRowAccessor;
    accessor.SetRowBuffer(row);
    const TFieldType type = Field->GetDataType();
    if (!Buffer) {
        accessor.SetNull(column);
    } else {
        switch (type) {
            case ftString:
            case ftFixedChar:
            case ftGuid: {
                const char* text = static_cast<const char*>(Buffer);
                const std::string_view value(text, strnlen(text, StringByteRoom(Field->GetSize())));
                // A long text kept as a stream (see ColumnInfosOfFields) gets
                // a blob of its own: the one it had is shared with the row
                // it was read from.
                if (accessor.ColumnTypeOf(column) == stAsciiStream)
                    accessor.SetBlobText(column, value);
                else
                    accessor.SetString(column, value);
                break;
            }
            case ftSmallint: {
                int16_t value;
                std::memcpy(&value, Buffer, sizeof(value));
                accessor.SetShort(column, value);
                break;
            }
            case ftInteger:
            case ftAutoInc: {
                int32_t value;
                std::memcpy(&value, Buffer, sizeof(value));
                accessor.SetInt(column, value);
                break;
            }
            case ftWord: {
                uint16_t value;
                std::memcpy(&value, Buffer, sizeof(value));
                accessor.SetInt(column, value);
                break;
            }
            case ftLargeint: {
                int64_t value;
                std::memcpy(&value, Buffer, sizeof(value));
                accessor.SetLong(column, value);
                break;
            }
            case ftBoolean: {
                uint16_t value;
                std::memcpy(&value, Buffer, sizeof(value));
                accessor.SetBoolean(column, value != 0);
                break;
            }
            case ftFloat:
            case ftCurrency:
            case ftBCD: {
                double value;
                std::memcpy(&value, Buffer, sizeof(value));
                if (type == ftFloat)
                    accessor.SetDouble(column, value);
                else
                    accessor.SetBigDecimal(column, value);
                break;
            }
            case ftDate:
            case ftDateTime:
                accessor.SetTimestamp(column, FieldBufferToDateTime(type, Buffer));
                break;
            case ftTime:
                accessor.SetTime(column, FieldBufferToDateTime(type, Buffer));
                break;
            case ftWideString:
                accessor.SetUnicodeString(column, *static_cast<const std::u16string*>(Buffer));
                break;
            case ftBytes:
            case ftVarBytes: {
                const TByteDynArray bytes = VariantToBytes(*static_cast<const Variant*>(Buffer));
                // As a text kept as a stream, above.
                if (accessor.ColumnTypeOf(column) == stBinaryStream && !bytes.empty())
                    accessor.SetBlobText(column, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                                  bytes.size()));
                else
                    SetBytesValue(accessor, column, bytes);
                break;
            }
            default:
                break;
        }
    }
    FieldDataWritten(Field, state);
}

void TDsAbstractRODataset::FieldDataWritten(TField* Field, TDataSetState State) {
    if (State != dsCalcFields && State != dsFilter && State != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
    if (Field->GetFieldKind() == fkData) {
        if (FOldRowBuffer) FOldRowBuffer->Index = -1;
        if (FNewRowBuffer) FNewRowBuffer->Index = -1;
    }
}

bool TDsAbstractRODataset::FieldHoldsUnshownValue(const TField* Field) {
    const int32_t column = FRowAccessor && GetActive() ? ColumnOf(Field) : -1;
    if (column < 1 || !TDsRowAccessor::IsMarkable(FRowAccessor->GetColumnType(column))) return false;
    TDsRowBuffer* row = GetActiveRowBuffer();
    if (!row) return false;
    FRowAccessor->SetRowBuffer(row);
    return FRowAccessor->IsNull(column) && !FRowAccessor->IsExact(column);
}

bool TDsAbstractRODataset::RowHoldsUnshownValue(int32_t Column) {
    TDsAbstractCachedResultSet* cache = CachedRowsOf(FResultSet);
    if (!cache) return false;
    TDsRowAccessor& row = *cache->GetRowAccessor();
    if (!row.GetRowBuffer() || Column > row.GetColumnCount() || !TDsRowAccessor::IsMarkable(row.ColumnTypeOf(Column)))
        return false;
    return row.IsNull(Column) && !row.IsExact(Column);
}

bool TDsAbstractRODataset::ReadFieldDecimalText(const TField* Field, std::string& Text) {
    const int32_t column = FRowAccessor && GetActive() ? ColumnOf(Field) : -1;
    if (column < 1 || FRowAccessor->GetColumnType(column) != stBigDecimal) return false;
    TDsRowBuffer* row = GetActiveRowBuffer();
    if (!row) return false;
    FRowAccessor->SetRowBuffer(row);
    if (!FRowAccessor->IsExact(column)) return false;
    bool isNull = false;
    Text = FRowAccessor->GetString(column, isNull);
    return !isNull;
}

bool TDsAbstractRODataset::WriteFieldDecimalText(TField* Field, const std::string& Text) {
    const int32_t column = FRowAccessor ? ColumnOf(Field) : -1;
    if (column < 1 || FRowAccessor->GetColumnType(column) != stBigDecimal) return false;
    // A decimal of more digits than the decimal kind holds goes by its
    // plain text, every digit.
    TDsDecimal decimal;
    std::string plain;
    const bool exact = TryTextToDecimal(Text, decimal);
    if (!exact && !TryTextToPlainDecimal(Text, plain))
        DatabaseErrorFmt(SFieldValueError, Text, Field->GetDisplayName());
    CheckFieldWritable(Field);
    TDsRowBuffer* row = GetActiveRowBuffer();
    if (!row) throw EDsDatabaseError(SRowDataIsNotAvailable);
    const TDataSetState state = GetState();
    if (state == dsEdit || state == dsInsert) {
        const double proposed = exact ? DecimalToDouble(decimal) : static_cast<double>(SqlStrToFloatDef(plain, 0));
        Field->Validate(&proposed);
    }
    FRowAccessor->SetRowBuffer(row);
    FRowAccessor->SetString(column, exact ? DecimalToText(decimal) : plain);
    FieldDataWritten(Field, state);
    return true;
}

std::unique_ptr<TStream> TDsAbstractRODataset::OpenBlobStream(TField* Field, TBlobStreamMode Mode) {
    CheckOpened();
    const bool writing = Mode == bmWrite || Mode == bmReadWrite;
    // Bytes written outside editing would be lost silently.
    if (writing) CheckFieldWritable(Field);
    const TFieldType type = Field->GetDataType();
    TDsRowBuffer* row = FRowAccessor && IsBlobFieldType(type) ? GetActiveRowBuffer() : nullptr;
    const int32_t column = ColumnOf(Field);
    if (!row || column < 1) return std::make_unique<TMemoryStream>();

    TDsRowAccessor& accessor = *FRowAccessor;
    accessor.SetRowBuffer(row);
    bool isNull = false;
    if (writing) {
        IDsBlobPtr blob = accessor.GetBlob(column, isNull);
        // The row shares its blob with the result set: write into a copy.
        if (blob) {
            blob = blob->Clone();
            accessor.SetBlob(column, blob);
        }
        return std::make_unique<TDsBlobStream>(Field, blob, Mode);
    }
    std::unique_ptr<TStream> stream = IsMemoFieldType(type)
                                          ? accessor.GetAsciiStream(column, isNull)
                                          : accessor.GetBinaryStream(column, isNull);
    if (!stream) return std::make_unique<TMemoryStream>();
    return stream;
}

bool TDsAbstractRODataset::ReadBlobData(TField* Field, std::string& Data) {
    CheckOpened();
    Data.clear();
    TDsRowBuffer* row =
        FRowAccessor && IsBlobFieldType(Field->GetDataType()) ? GetActiveRowBuffer() : nullptr;
    const int32_t column = ColumnOf(Field);
    if (!row || column < 1) return true;
    std::string_view text;
    if (FRowAccessor->GetArenaText(row, column, text)) {
        // A text longer than the string holds is made anew (cheaper than
        // growing the empty string in place).
        if (text.size() > Data.capacity())
            Data = std::string(text);
        else
            Data.assign(text);
        return true;
    }
    // A null cell, or one without a blob or with an empty one, reads as
    // nothing, as the stream would.
    IDsBlobPtr blob = FRowAccessor->GetBlobObject(row, column);
    if (blob && !blob->IsEmpty()) Data = blob->GetString();
    return true;
}

int TDsAbstractRODataset::TranslateText(std::string_view Source, std::string& Dest, bool ToOem) {
    if (FOptions.Contains(doOemTranslate))
        Dest = ToOem ? CharToOem(Source) : OemToChar(Source);
    else
        Dest.assign(Source);
    return static_cast<int>(Source.size());
}

// ---------------------------------------------------------------------------
// Rows

void TDsAbstractRODataset::PostRecord() { RaiseReadOnlyError(); }

void TDsAbstractRODataset::DeleteCurrentRow() { RaiseReadOnlyError(); }

void TDsAbstractRODataset::AppendRecordRow(TRecordBuffer Buffer, bool Append) {
    RaiseReadOnlyError();
}

TUpdateStatus TDsAbstractRODataset::RowUpdateStatus() {
    if (!FResultSet || FCurrentRow < 1 || FCurrentRow > static_cast<int32_t>(FCurrentRows.size()))
        return usUnmodified;
    const int32_t row = FCurrentRows[static_cast<size_t>(FCurrentRow - 1)];
    if (FResultSet->GetRow() != row) FResultSet->MoveAbsolute(row);
    if (FResultSet->RowInserted()) return usInserted;
    if (FResultSet->RowUpdated()) return usModified;
    if (FResultSet->RowDeleted()) return usDeleted;
    return usUnmodified;
}

// ---------------------------------------------------------------------------
// Visible rows: filtering and sorting

int32_t TDsAbstractRODataset::CurrentRowNo() const {
    if (FCurrentRow < 1 || FCurrentRow > static_cast<int32_t>(FCurrentRows.size())) return 0;
    return FCurrentRows[static_cast<size_t>(FCurrentRow - 1)];
}

void TDsAbstractRODataset::MoveToVisibleRow(int32_t Position) {
    FCurrentRow = Position;
    if (GetState() != dsInactive) Resync(TResyncMode{rmExact, rmCenter});
}

void TDsAbstractRODataset::CopyRowFrom(IDsResultSet& ResultSet) {
    TDsRowBuffer* buffer = FRowAccessor->GetRowBuffer();
    if (WholeRowSource() && static_cast<IDsResultSet*>(FWholeRowSource) == &ResultSet) {
        if (TDsRowBuffer* source = FWholeRowSource->GetRowAccessor()->GetRowBuffer()) {
            buffer->Index = FWholeRowSource->CurrentRowNo();
            FRowAccessor->CopyColumns(source, buffer, FWholeRowArena != nullptr);
            return;
        }
    }
    CopyRowFromResultSet(ResultSet, FFieldsLookupTable, *FRowAccessor);
    // The setters clear the marks of the cells the reader marked as read
    // otherwise than stored (MarkInexact): they are taken over from the
    // cache's row, so that a post leaves those cells as stored until the
    // user writes them, and still finds the row by its other columns.
    TDsAbstractCachedResultSet* cache = CachedRowsOf(FResultSet);
    if (!cache || static_cast<IDsResultSet*>(cache) != &ResultSet) return;
    TDsRowAccessor& source = *cache->GetRowAccessor();
    if (!source.GetRowBuffer()) return;
    for (size_t i = 0; i < FFieldsLookupTable.size(); ++i) {
        const TField* field = FFieldsLookupTable[i];
        if (field->GetFieldKind() != fkData && field->GetFieldKind() != fkInternalCalc) continue;
        const int32_t from = field->GetFieldNo();
        if (from < 1 || from > source.GetColumnCount()) continue;
        if (TDsRowAccessor::IsMarkable(source.ColumnTypeOf(from)) && !source.IsExact(from))
            FRowAccessor->MarkInexact(static_cast<int32_t>(i) + 1);
    }
}

void TDsAbstractRODataset::FillRowBuffer(TDsRowBuffer* Buffer, int32_t RowNo) {
    if (FResultSet->GetRow() != RowNo) FResultSet->MoveAbsolute(RowNo);
    FRowAccessor->SetRowBuffer(Buffer);
    CopyRowFrom(*FResultSet);
    CalculateFields(reinterpret_cast<TRecordBuffer>(Buffer));
    FRowAccessor->SetRowBuffer(Buffer);
}

void TDsAbstractRODataset::RefilterRows() {
    if (!GetActive() || !FResultSet) return;
    // The framework's active record is the row to keep.
    UpdateCursorPos();
    const int32_t current = CurrentRowNo();
    FCurrentRows.clear();
    // A row a bookmark's key did not find may pass the filter now.
    FRefoundRows.clear();
    if (!RefilterCachedRows())
        for (int32_t row = 1; row <= FFetchCount; ++row)
            if (FilterRow(row)) FCurrentRows.push_back(row);
    const int32_t count = static_cast<int32_t>(FCurrentRows.size());
    FCurrentRow = std::min(std::max(VisiblePositionOf(current) + 1, 1), count);
    if (!FSortedFields.empty())
        SortRows();
    else if (GetState() != dsInactive)
        Resync(TResyncMode{});
}

bool TDsAbstractRODataset::RefilterCachedRows() {
    // What FilterRow decides, for every row, when it needs neither the
    // cursor nor the fields: every status but "deleted" shown, no master
    // link, no filter event.
    if (!WholeRowSource() || static_cast<IDsResultSet*>(FWholeRowSource) != FResultSet.get())
        return false;
    if (!FShowRecordTypes.Contains(usUnmodified) || !FShowRecordTypes.Contains(usModified) ||
        !FShowRecordTypes.Contains(usInserted))
        return false;
    if (FMasterLink->GetActive() || (FFilterEnabled && OnFilterRecord)) return false;
    const bool byExpression = FFilterEnabled && FHasFilterExpression;
    TDsFilterRowSlots slots;
    const bool showDeleted = FShowRecordTypes.Contains(usDeleted);
    if (byExpression) {
        PrepareFilterSlots();
        if (!BindFilterSlots(FFilterSlots, *FRowAccessor, slots)) return false;
        if (RefilterByComparison(slots, showDeleted)) {
            if (FFetchCount > 0) FResultSet->MoveAbsolute(FFetchCount);
            return true;
        }
    }
    const TDsAbstractCachedResultSet& source = *FWholeRowSource;
    for (int32_t row = 1; row <= FFetchCount; ++row) {
        if (row + RowsAhead <= FFetchCount)
            if (const TDsRowBuffer* ahead = source.GetRowBuffer(row + RowsAhead)) {
                if (byExpression)
                    PrefetchFilterSlots(slots, ahead);
                else
                    __builtin_prefetch(ahead);
            }
        const TDsRowBuffer* buffer = source.GetRowBuffer(row);
        if (!buffer || (!showDeleted && buffer->UpdateType == utDeleted)) continue;
        if (byExpression) {
            LoadFilterSlots(slots, buffer);
            const TDsVariant& result =
                FFilterExpression->EvaluateInPlace(FFilterVariables, FFilterFunctions, &FFilterStack);
            if (!FFilterManager->GetAsBoolean(result)) continue;
        }
        FCurrentRows.push_back(row);
    }
    // The cursor ends where the row-by-row filter leaves it.
    if (FFetchCount > 0) FResultSet->MoveAbsolute(FFetchCount);
    return true;
}

bool TDsAbstractRODataset::RefilterByComparison(const TDsFilterRowSlots& Slots, bool ShowDeleted) {
    auto* expression = dynamic_cast<TDsExpression*>(FFilterExpression.get());
    TDsExpression::TVariableComparison comparison{};
    if (!expression || !expression->IsVariableComparison(*FFilterVariables, comparison)) return false;
    const auto slot = std::find_if(Slots.begin(), Slots.end(), [&](const TDsFilterRowSlot& Slot) {
        return Slot.Value == comparison.Variable;
    });
    if (slot == Slots.end()) return false;
    // The kinds the evaluator orders without converting either: an integer
    // beside an integer, a float beside a float.
    TComparisonFilter filter{};
    filter.Column = slot->Column;
    filter.VariableLeft = comparison.VariableLeft;
    const TDsVariant& constant = *comparison.Constant;
    if (slot->Float ? constant.Kind != vtFloat : constant.Kind != vtInteger) return false;
    filter.IntegerValue = constant.IntegerValue;
    filter.FloatValue = constant.FloatValue;
    for (int order = -1; order <= 1; ++order)
        filter.Passes[order + 1] = ComparisonHolds(comparison.Kind, order);
    // A null value: what the expression itself gives for it.
    slot->Value->Kind = vtNull;
    filter.NullPasses = FFilterManager->GetAsBoolean(
        FFilterExpression->EvaluateInPlace(FFilterVariables, FFilterFunctions, &FFilterStack));
    ScanComparison(*FWholeRowSource, FFetchCount, filter, slot->Float, ShowDeleted, FCurrentRows);
    return true;
}

void TDsAbstractRODataset::SortRows() {
    const std::string spec = Trim(FIndexFieldNames);
    if (spec.empty() || !FResultSet) return;
    TDsFieldArray fields;
    TBooleanDynArray directions;
    bool onlyDataFields = true;
    ParseSortSpec(*this, spec, fields, directions, onlyDataFields);
    const int32_t current = CurrentRowNo();

    if (fields.empty()) {
        std::sort(FCurrentRows.begin(), FCurrentRows.end());
    } else {
        FetchRows(0);
        if (onlyDataFields) {
            TIntegerDynArray columns;
            for (TField* field : fields) columns.push_back(field->GetFieldNo());
            std::stable_sort(FCurrentRows.begin(), FCurrentRows.end(),
                             [&](int32_t a, int32_t b) {
                                 return FResultSet->CompareRows(a, b, columns, directions) < 0;
                             });
        } else {
            // Calculated fields exist only in record buffers.
            const TIntegerDynArray columns = ColumnsOfFields(FFieldsLookupTable, fields);
            TDsRowBuffer* saved = FRowAccessor->GetRowBuffer();
            TDsRowBuffer* first = nullptr;
            TDsRowBuffer* second = nullptr;
            FRowAccessor->AllocBuffer(first);
            FRowAccessor->AllocBuffer(second);
            TDsFinally release([&] {
                FRowAccessor->DisposeBuffer(first);
                FRowAccessor->DisposeBuffer(second);
                FRowAccessor->SetRowBuffer(saved);
            });
            std::stable_sort(FCurrentRows.begin(), FCurrentRows.end(),
                             [&](int32_t a, int32_t b) {
                                 FillRowBuffer(first, a);
                                 FillRowBuffer(second, b);
                                 return FRowAccessor->CompareBuffers(first, second, columns,
                                                                     directions) < 0;
                             });
        }
    }
    const int32_t count = static_cast<int32_t>(FCurrentRows.size());
    FCurrentRow = std::min(std::max(VisiblePositionOf(current) + 1, 0), count);
    if (GetState() != dsInactive) Resync(TResyncMode{});
}

void TDsAbstractRODataset::ApplySortSpec(const std::string& Value) {
    FIndexFieldNames = Value;
    FSortType = SortTypeOf(Value);
    FSortedFields = FSortType == stIgnored ? Value : RemoveDirections(Value);
}

void TDsAbstractRODataset::SortOrRefresh() {
    if (!GetActive()) return;
    UpdateCursorPos();
    if (!FSortedFields.empty()) {
        SortRows();
        return;
    }
    RefreshCursor();
    if (GetState() != dsInactive) Resync(TResyncMode{});
}

void TDsAbstractRODataset::SetSortedFields(const std::string& Value) {
    const std::string value = Trim(Value);
    if (value != FSortedFields || value != FIndexFieldNames) ApplySortSpec(value);
    SortOrRefresh();
}

void TDsAbstractRODataset::SetSortType(TSortType Value) {
    if (Value == FSortType) return;
    FSortType = Value;
    if (FSortType != stIgnored) FSortedFields = RemoveDirections(FSortedFields);
    FIndexFieldNames = GetIndexFieldNames();
    SortOrRefresh();
}

std::string TDsAbstractRODataset::GetIndexFieldNames() const {
    if (FSortType == stIgnored || FSortedFields.empty()) return FSortedFields;
    const std::string direction = FSortType == stDescending ? " Desc" : " Asc";
    std::string result;
    for (char c : FSortedFields) {
        if (c == ',' || c == ';') result += direction;
        result += c;
    }
    return result + direction;
}

void TDsAbstractRODataset::SetIndexFieldNames(const std::string& Value) {
    std::string value = Trim(Value);
    value.erase(std::remove_if(value.begin(), value.end(),
                               [](char c) { return c == '[' || c == ']'; }),
                value.end());
    if (value != FIndexFieldNames) ApplySortSpec(value);
    SortOrRefresh();
}

// ---------------------------------------------------------------------------
// Master-detail

void TDsAbstractRODataset::RequeryForMaster() {
    DisableControls();
    TDsFinally enable([this] { EnableControls(); });
    TDataSource* source = FDataLink->GetDataSource();
    TDataSet* master = source ? source->GetDataSet() : nullptr;
    if (master && master->GetActive() && master->GetState() != dsEdit &&
        master->GetState() != dsSetKey)
        Refresh();
}

void TDsAbstractRODataset::MasterChanged() {
    CheckBrowseMode();
    TDataSet* master = FMasterLink->GetDataSet();
    if (FOptions.Contains(doAlwaysDetailResync) || !master ||
        (master->GetState() != dsEdit && master->GetState() != dsInsert))
        RefilterRows();
}

void TDsAbstractRODataset::MasterDisabled() { RefilterRows(); }

void TDsAbstractRODataset::HandleNewRecord() {
    if (FMasterLink->GetActive()) {
        const std::vector<TField*>& masterFields = FMasterLink->GetFields();
        const size_t count = std::min(masterFields.size(), FLinkedFieldList.size());
        for (size_t i = 0; i < count; ++i) {
            TField* master = masterFields[i];
            TField* detail = FLinkedFieldList[i];
            std::string digits;
            if (master->IsNull()) {
                detail->Clear();
            } else if (IsTextField(*detail) && NumberKeyText(*master, digits)) {
                // A number goes to a text key as its exact plain text, not
                // as shown ("1,84467440737096E19" for 18446744073709551615).
                detail->SetAsString(digits);
            } else if ((ExactDecimalText(*master, digits) && detail->GetDataType() == ftFloat) ||
                       (IsWholeNumberField(*detail) && master->GetDataType() == ftFloat &&
                        NumberKeyText(*master, digits)) ||
                       (detail->GetDataType() == ftFloat && IsTextField(*master) &&
                        IsNumberText(digits = master->GetAsString()))) {
                // A decimal key goes over by its digits, not through a double,
                // a number to a whole-number key unrounded: one too large
                // for the detail, or with a fraction (2.5 went over as the
                // key 3, another master's), is refused; and a number's text
                // to a float key as that number ("0.3" was read as typed).
                const char separator = FormatSettings().DecimalSeparator;
                for (char& c : digits)
                    if (c == '.') c = separator;
                detail->SetAsString(digits);
            } else if (master->GetDataType() == ftLargeint || detail->GetDataType() == ftLargeint) {
                const int64_t value = master->GetDataType() == ftLargeint ||
                                              master->GetDataType() == ftFloat
                                          ? master->GetAsLargeInt()
                                          : master->GetAsInteger();
                if (detail->GetDataType() == ftLargeint)
                    detail->SetAsLargeInt(value);
                else
                    detail->SetAsString(IntToStr(value));
            } else {
                detail->SetValue(master->GetValue());
            }
        }
    }
    TDataSet::HandleNewRecord();
}

// ---------------------------------------------------------------------------
// Searching

bool TDsAbstractRODataset::FindFilteredRecord(bool Restart, bool GoForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    UpdateCursorPos();
    int32_t position;
    if (!Restart) {
        position = FCurrentRow + (GoForward ? 1 : -1);
    } else if (GoForward) {
        position = 1;
    } else {
        FetchRows(0);
        position = static_cast<int32_t>(FCurrentRows.size());
    }

    bool found = false;
    for (;; position += GoForward ? 1 : -1) {
        // Rows are fetched under the dataset's own filter: the search must
        // not hide the rows it passes over.
        if (GoForward && position > static_cast<int32_t>(FCurrentRows.size())) FetchRows(position);
        if (position < 1 || position > static_cast<int32_t>(FCurrentRows.size())) break;
        const bool saved = FFilterEnabled;
        FFilterEnabled = true;
        TDsFinally restore([&] { FFilterEnabled = saved; });
        if (FilterRow(FCurrentRows[static_cast<size_t>(position - 1)])) {
            found = true;
            break;
        }
    }
    SetFound(found);
    if (found) {
        MoveToVisibleRow(position);
        DoAfterScroll();
    }
    return found;
}

int32_t TDsAbstractRODataset::LocateRow(const std::string& KeyFields, const Variant& KeyValues,
                                        TLocateOptions Options, bool ExactFloats) {
    CheckBrowseMode();
    return SearchRow(KeyFields, KeyValues, Options, ExactFloats);
}

int32_t TDsAbstractRODataset::SearchRow(const std::string& KeyFields, const Variant& KeyValues,
                                        TLocateOptions Options, bool ExactFloats) {
    bool onlyDataFields = true;
    const TDsFieldArray fields = ParseFieldList(*this, KeyFields, onlyDataFields);
    if (fields.empty() || !FResultSet) return -1;
    TDsVariantDynArray values = OleVariantToKeyValues(KeyValues, fields.size());
    if (values.size() != fields.size()) throw EDsDatabaseError(SIncorrectSearchFieldsNumber);
    const bool caseInsensitive = Options.Contains(loCaseInsensitive);
    const bool partialKey = Options.Contains(loPartialKey);

    if (onlyDataFields) {
        // The column types are asked once; rows already fetched are walked
        // without fetching (nor the hour-glass).
        const std::vector<TDsSQLType> types = ColumnTypesOfFields(fields, *FResultSet);
        if (!PrepareSearchValues(types, values, caseInsensitive, partialKey)) return -1;
        TDsSearchMatcher matcher(fields, types, values, caseInsensitive, partialKey);
        matcher.TakeColumnTraits(*FResultSet->GetMetadata());
        if (ExactFloats) matcher.CompareFloatsExactly();
        IDsResultSet& resultSet = *FResultSet;
        // Rows of a cache with the record layout are read in place through
        // the dataset's own accessor, neither moving the cache nor calling it
        // per value.
        if (WholeRowSource() && static_cast<IDsResultSet*>(FWholeRowSource) == FResultSet.get()) {
            // Integer keys are compared straight on the row buffers, their
            // slots found once; the rows at hand are walked in one loop,
            // and more are fetched only when those are done.
            if (matcher.BindSlots(*FRowAccessor)) {
                const TDsAbstractCachedResultSet& source = *FWholeRowSource;
                int32_t position = 0;
                const TDsSearchMatcher::TSlotKey* single = matcher.SingleSlotKey();
                while (HasVisibleRow(position)) {
                    const int32_t* rowNos = FCurrentRows.data();
                    const auto end = static_cast<int32_t>(FCurrentRows.size());
                    if (single) {
                        const int32_t found = ScanIntegerKey(source, rowNos, position, end, *single);
                        if (found >= 0) return found;
                        position = end;
                        continue;
                    }
                    for (; position < end; ++position) {
                        if (position + RowsAhead < end)
                            if (const TDsRowBuffer* ahead = source.GetRowBuffer(rowNos[position + RowsAhead]))
                                matcher.Prefetch(ahead);
                        const TDsRowBuffer* buffer = source.GetRowBuffer(rowNos[position]);
                        if (buffer && matcher.MatchesBuffer(buffer)) return position;
                    }
                }
                return -1;
            }
            TDsRowAccessor& rows = *FRowAccessor;
            TDsRowBuffer* saved = rows.GetRowBuffer();
            TDsFinally restore([&rows, saved] { rows.SetRowBuffer(saved); });
            for (int32_t position = 0; HasVisibleRow(position); ++position) {
                TDsRowBuffer* buffer =
                    FWholeRowSource->GetRowBuffer(FCurrentRows[static_cast<size_t>(position)]);
                if (!buffer) continue;
                rows.SetRowBuffer(buffer);
                if (matcher.Matches(rows)) return position;
            }
            return -1;
        }
        for (int32_t position = 0; HasVisibleRow(position); ++position) {
            const int32_t row = FCurrentRows[static_cast<size_t>(position)];
            if (resultSet.GetRow() != row && !resultSet.MoveAbsolute(row)) continue;
            if (matcher.Matches(resultSet)) return position;
        }
        return -1;
    }

    // A calculated or lookup key field: its value exists only in a filled
    // record buffer, where the other keys are compared too. The data fields
    // among the keys are compared on the row itself, as a search of data
    // fields alone compares them (a decimal by every digit, where the
    // buffer holds a double), and first: a row they refuse is not filled.
    TDsFieldArray dataFields, otherFields;
    TDsVariantDynArray dataValues, otherValues;
    for (size_t i = 0; i < fields.size(); ++i) {
        const bool data = fields[i]->GetFieldKind() == fkData;
        (data ? dataFields : otherFields).push_back(fields[i]);
        (data ? dataValues : otherValues).push_back(values[i]);
    }
    const std::vector<TDsSQLType> types = ColumnTypesOfFields(dataFields, *FResultSet);
    if (!PrepareSearchValues(types, dataValues, caseInsensitive, partialKey)) return -1;
    TDsSearchMatcher matcher(dataFields, types, dataValues, caseInsensitive, partialKey);
    matcher.TakeColumnTraits(*FResultSet->GetMetadata());
    if (ExactFloats) matcher.CompareFloatsExactly();
    const TIntegerDynArray columns = ColumnsOfFields(FFieldsLookupTable, otherFields);
    TDsRowBuffer* saved = FRowAccessor->GetRowBuffer();
    TDsRowBuffer* buffer = nullptr;
    FRowAccessor->AllocBuffer(buffer);
    TDsFinally release([&] {
        FRowAccessor->DisposeBuffer(buffer);
        FRowAccessor->SetRowBuffer(saved);
    });
    for (int32_t position = 0; HasVisibleRow(position); ++position) {
        const int32_t row = FCurrentRows[static_cast<size_t>(position)];
        if (!dataFields.empty()) {
            if (FResultSet->GetRow() != row && !FResultSet->MoveAbsolute(row)) continue;
            if (!matcher.Matches(*FResultSet)) continue;
        }
        FillRowBuffer(buffer, row);
        const TDsVariantDynArray rowValues = ReadValuesFromBuffer(otherFields, columns, *FRowAccessor);
        if (BufferValuesMatch(otherValues, rowValues, partialKey, caseInsensitive)) return position;
    }
    return -1;
}

bool TDsAbstractRODataset::LocateRecord(const std::string& KeyFields, const Variant& KeyValues,
                                        TLocateOptions Options) {
    DoBeforeScroll();
    const int32_t position = LocateRow(KeyFields, KeyValues, Options);
    const bool found = position >= 0;
    if (found) {
        MoveToVisibleRow(position + 1);
        DoAfterScroll();
    }
    SetFound(found);
    return found;
}

Variant TDsAbstractRODataset::LookupValues(const std::string& KeyFields, const Variant& KeyValues,
                                           const std::string& ResultFields) {
    // A lookup gives the values of the row of that key: within the float
    // tolerance a key of 1.000002 found the row of 1.000001.
    const int32_t position = LocateRow(KeyFields, KeyValues, TLocateOptions{}, true);
    if (position < 0) return Variant::Null();
    bool onlyDataFields = true;
    const TDsFieldArray fields = ParseFieldList(*this, ResultFields, onlyDataFields);
    const TIntegerDynArray columns = ColumnsOfFields(FFieldsLookupTable, fields);
    TDsRowBuffer* saved = FRowAccessor->GetRowBuffer();
    TDsRowBuffer* buffer = nullptr;
    FRowAccessor->AllocBuffer(buffer);
    TDsFinally release([&] {
        FRowAccessor->DisposeBuffer(buffer);
        FRowAccessor->SetRowBuffer(saved);
    });
    FillRowBuffer(buffer, FCurrentRows[static_cast<size_t>(position)]);
    const TDsVariantDynArray values = ReadValuesFromBuffer(fields, columns, *FRowAccessor);
    // A decimal comes with the digits a double would not show, as its field
    // gives it.
    TVariantArray results;
    FRowAccessor->SetRowBuffer(buffer);
    for (size_t i = 0; i < values.size(); ++i) {
        Variant result = DsVariantToOleVariant(values[i]);
        const int32_t column = columns[i];
        std::string plain;
        bool isNull = false;
        if (fields[i]->GetDataType() == ftFloat && column >= 1 &&
            FRowAccessor->GetColumnType(column) == stBigDecimal && FRowAccessor->IsExact(column) &&
            TryTextToPlainDecimal(FRowAccessor->GetString(column, isNull), plain) && !isNull &&
            PlainDecimalBeyondDouble(plain))
            result = VarFromPlainDecimal(plain, result.ToDouble());
        results.push_back(std::move(result));
    }
    if (results.size() == 1) return results[0];
    return VarArrayOf(results);
}

// ---------------------------------------------------------------------------
// Refreshing

bool TDsAbstractRODataset::RowKey(int32_t RowNo, std::string& KeyFields, Variant& KeyValues) {
    if (RowNo <= 0 || !FResultSet) return false;
    if (FResultSet->GetRow() != RowNo) FResultSet->MoveAbsolute(RowNo);
    KeyFields = FProperties->GetValue("KeyFields");
    if (KeyFields.empty()) KeyFields = DefaultKeyFieldList(*GetFields());
    bool onlyDataFields = true;
    const TDsFieldArray fields = ParseFieldList(*this, KeyFields, onlyDataFields);
    TDsVariantDynArray values = ReadValuesFromResultSet(fields, *FResultSet);
    // A decimal key is looked for by its digits: its double may be a
    // neighbouring key's too.
    const IDsResultSetMetadataPtr metadata = FResultSet->GetMetadata();
    for (size_t i = 0; i < fields.size(); ++i) {
        const int32_t column = fields[i]->GetFieldNo();
        if (column >= 1 && column <= metadata->GetColumnCount() &&
            metadata->GetColumnType(column) == stBigDecimal && !FResultSet->IsNull(column))
            DefaultVariantManager()->SetAsString(values[i], FResultSet->GetString(column));
    }
    KeyValues = values.size() == 1 ? DsVariantToOleVariant(values[0])
                                   : DsVariantArrayToOleVariant(values);
    return true;
}

void TDsAbstractRODataset::RefreshCursor() {
    if (!GetActive()) return;
    // Reading the rows anew lets go of the cache and of the changes it keeps
    // back (with the server gone the dataset is even closed): they stay, with
    // the rows shown, until they are applied.
    if (HoldsPendingUpdates())
        throw EDsDatabaseError(Format(SPendingUpdatesOnRefresh, GetName().empty() ? std::string("a dataset")
                                                                                  : GetName()));
    std::string keyFields;
    Variant keyValues;
    RowKey(CurrentRowNo(), keyFields, keyValues);

    bool located = false;
    DisableControls();
    try {
        // Bookmarks taken so far find their rows by their keys from now on.
        ++FRefreshCount;
        FRefreshInProgress = true;
        CloseCursor();
        OpenCursor();
        FRefreshInProgress = false;
        DoBeforeScroll();
        if (!keyFields.empty()) located = LocateRecord(keyFields, keyValues, TLocateOptions{});
    } catch (...) {
        FRefreshInProgress = false;
        EnableControls();
        // An open dataset without rows to show cannot go on: close it.
        if (!FRowAccessor) {
            try {
                Close();
            } catch (...) {
            }
        }
        throw;
    }
    EnableControls();
    if (!located) {
        DoBeforeScroll();
        DoAfterScroll();
    }
}

// ---------------------------------------------------------------------------
// Provider operations

void TDsAbstractRODataset::ProviderStartTransaction() {
    if (!FConnection || FConnection->GetAutoCommit()) return;
    if (!FConnection->GetConnected()) FConnection->Connect();
    FConnection->StartTransaction();
}

void TDsAbstractRODataset::ProviderEndTransaction(bool Commit) {
    if (!FConnection || !FConnection->GetConnected() || FConnection->GetAutoCommit()) return;
    if (Commit)
        FConnection->Commit();
    else
        FConnection->Rollback();
}

bool TDsAbstractRODataset::ProviderInTransaction() {
    return FConnection && FConnection->GetConnected() &&
           FConnection->GetTransactIsolationLevel() != tiNone && !FConnection->GetAutoCommit();
}

std::string TDsAbstractRODataset::ProviderGetQuoteChar() {
    if (!FConnection) return "\"";
    CheckConnected();
    std::string quote = FConnection->GetDbcConnection()->GetMetadata()->GetIdentifierQuoteString();
    if (quote.size() > 1) quote.resize(1);
    return quote;
}

void TDsAbstractRODataset::ProviderReset() {
    TDataSet::ProviderReset();
    if (!GetActive()) return;
    Refresh();
    First();
}

void TDsAbstractRODataset::ProviderSetParams(const TParams& Params) {
    if (Params.GetCount() > 0) FParams->Assign(&Params);
}

void TDsAbstractRODataset::ProviderSetCommandText(const std::string& CommandText) {
    FSQL->SetText(CommandText);
}

EUpdateError TDsAbstractRODataset::ProviderGetUpdateException(std::exception_ptr Error,
                                                              const EUpdateError* Previous) {
    std::string message;
    int32_t errorCode = -1;
    int32_t previousError = -1;
    try {
        if (Error) std::rethrow_exception(Error);
    } catch (const EDsSQLThrowable& e) {
        message = e.what();
        errorCode = e.GetErrorCode();
        previousError = Previous ? Previous->GetErrorCode() : 0;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    return EUpdateError(message, "", errorCode, previousError, Error);
}

std::string TDsAbstractRODataset::ProviderGetTableName() {
    if (!FConnection) return {};
    const IDsDriverPtr driver = FConnection->ResolveDriver();
    if (!driver) return {};
    const IDsTokenizerPtr tokenizer = driver->GetTokenizer();
    const IDsSelectSchemaPtr schema =
        driver->GetStatementAnalyser()->DefineSelectSchemaFromQuery(*tokenizer, FSQL->GetText());
    if (!schema || schema->GetTableCount() != 1) return {};
    return schema->GetTable(0)->GetFullName();
}

int TDsAbstractRODataset::ProviderExecuteStatement(const std::string& SQL, const TParams* Params) {
    if (!FConnection) return 0;
    CheckConnected();
    const IDsPreparedStatementPtr statement =
        FConnection->GetDbcConnection()->PrepareStatement(SQL);
    if (Params)
        for (int i = 0; i < Params->GetCount(); ++i)
            SetStatementParameter(*statement, i + 1, *Params->GetItem(i));
    return statement->ExecuteUpdatePrepared();
}
