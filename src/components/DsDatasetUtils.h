// The routines between the record-set framework's fields and the database
// layer: type mappings, copying one row between a result set and a record
// buffer, field and sort lists, key values, the comparisons of locate and of
// master-detail filtering, and the native date and time field buffers. Also
// the process-wide generic SQL tokenizer.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "components/DsExpression.h"
#include "db/DB.h"
#include "dbc/DsDbcCache.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsDbcResultSetMetadata.h"
#include "dbc/DsTokenizer.h"
#include "dbc/DsVariant.h"

// The generic SQL tokenizer every component falls back on.
const IDsTokenizerPtr& CommonTokenizer();
// The tokenizer of the datasets' filter texts: the generic SQL one, whose
// numbers also take an exponent ("1e5", "1.5E-3" are floats).
const IDsTokenizerPtr& FilterTokenizer();

// A dataset's fields in the order of its field collection; a field's column
// in the dataset's row accessor is its position here + 1.
using TDsFieldTable = std::vector<TField*>;
// Fields chosen by a field list.
using TDsFieldArray = std::vector<TField*>;

TFieldType FieldTypeOfColumnType(TDsSQLType ColumnType);
TDsSQLType ColumnTypeOfFieldType(TFieldType FieldType);

// One accessor column per field, in field order.
// With Metadata, a float field of a decimal column keeps the column's exact
// decimal (BigDecimal) instead of a double.
TDsColumnInfoList ColumnInfosOfFields(const TFields& Fields,
                                      IDsResultSetMetadata* Metadata = nullptr);
// What ColumnInfosOfFields gives an accessor, one shape per field (the
// names are the fields' own).
void RowShapesOfFields(const TFields& Fields, IDsResultSetMetadata* Metadata,
                       std::vector<TDsRowAccessor::TColumnShape>& Shapes);
// Whether Field is a text field of a column of Metadata whose texts are
// durations (IDsResultSetMetadata::IsDuration).
bool IsDurationField(const TField& Field, IDsResultSetMetadata* Metadata);
TDsFieldTable BuildFieldTable(const TFields& Fields);
// The field's column (from 1); -1 when the field is not in the table.
int32_t ColumnOfField(const TDsFieldTable& FieldTable, const TField* Field);
TIntegerDynArray ColumnsOfFields(const TDsFieldTable& FieldTable, const TDsFieldArray& Fields);

// The result set's current row into the accessor's current buffer: every
// data and internal-calculated field bound to a column of the result set.
void CopyRowFromResultSet(IDsResultSet& ResultSet, const TDsFieldTable& FieldTable,
                          TDsRowAccessor& RowAccessor);
// Bytes into a column of the accessor's current buffer: no byte is a value
// there, as it is on the server (the accessor's SetBytes takes an empty
// array for null).
void SetBytesValue(TDsRowAccessor& RowAccessor, int32_t Column, const TByteDynArray& Value);
// The accessor's current buffer into the result set's row being edited:
// every data field bound to a column.
void CopyRowToResultSet(IDsResultSet& ResultSet, const TDsFieldTable& FieldTable,
                        TDsRowAccessor& RowAccessor);

// The data fields that can serve as a key, "," between them; names with a
// space or a "-" in double quotes.
std::string DefaultKeyFieldList(const TFields& Fields);
// Fields named (or numbered from 0) in a list separated by "," or ";".
// OnlyDataFields tells whether every field chosen is a data field.
TDsFieldArray ParseFieldList(const TDataSet& DataSet, const std::string& FieldList,
                             bool& OnlyDataFields);
// A sort list: fields each followed by an optional ASC or DESC;
// Directions true = ascending.
void ParseSortSpec(const TDataSet& DataSet, const std::string& SortSpec, TDsFieldArray& Fields,
                   TBooleanDynArray& Directions, bool& OnlyDataFields);

TDsVariantDynArray ReadValuesFromResultSet(const TDsFieldArray& Fields, IDsResultSet& ResultSet);
TDsVariantDynArray ReadValuesFromBuffer(const TDsFieldArray& Fields,
                                        const TIntegerDynArray& Columns,
                                        TDsRowAccessor& RowAccessor);

// The result set's column type of each field, asked once for a whole search.
std::vector<TDsSQLType> ColumnTypesOfFields(const TDsFieldArray& Fields, IDsResultSet& ResultSet);
// Converts locate values to the types of the fields' columns. False when a
// value is none its column holds (a fraction or a number beyond 64 bits for
// an integer column, a text that is no number for a numeric one): no row
// matches it.
bool PrepareSearchValues(const TDsFieldArray& Fields, TDsVariantDynArray& Values,
                         IDsResultSet& ResultSet, bool CaseInsensitive, bool PartialKey);
bool PrepareSearchValues(const std::vector<TDsSQLType>& Types, TDsVariantDynArray& Values,
                         bool CaseInsensitive, bool PartialKey);
// Tests rows against prepared locate values. What depends only on the
// values (their columns and types, which are null) is worked out once for a
// whole search, so a row costs only its reads and comparisons. Values must
// outlive the matcher.
class TDsSearchMatcher {
public:
    TDsSearchMatcher(const TDsFieldArray& Fields, const std::vector<TDsSQLType>& Types,
                     const TDsVariantDynArray& Values, bool CaseInsensitive, bool PartialKey);
    // What Metadata tells of the keys' columns. A float key on a decimal
    // column stands for a cell within the float tolerance of it; a column
    // of more than four decimals (as Metadata gives its scale) narrows that
    // to half a unit of its last digit, so that a neighbour one digit away
    // (0.000001 for 0.000002) is not taken while a computed key (0.1 + 0.2
    // for 0.30) still finds its row. A text key on a column of durations
    // (IDsResultSetMetadata::IsDuration) stands for that length of time:
    // '20:00:00' finds '20:00:00.000'.
    void TakeColumnTraits(IDsResultSetMetadata& Metadata);
    // Float columns then match only the key's own double, not the cells
    // within the float tolerance of it.
    void CompareFloatsExactly() { FExactFloats = true; }
    // The result set's current row holds the values.
    bool Matches(IDsResultSet& ResultSet) const;
    // The current buffer of a cache's row accessor holds them.
    bool Matches(TDsRowAccessor& Row) const;
    // Binds the keys to the columns of Rows' layout; true when every key
    // can then be tested straight on a row buffer of that layout
    // (MatchesBuffer): whole keys on integer columns.
    bool BindSlots(const TDsRowAccessor& Rows);
    // Asks for the bytes MatchesBuffer will read of Buffer.
    void Prefetch(const TDsRowBuffer* Buffer) const {
        if (!FSlotKeys.empty()) TDsRowAccessor::PrefetchFixed(Buffer, FSlotKeys.front().Column);
    }
    // Matches on Buffer, a row of the layout bound by BindSlots. A null
    // cell matches only a null key, as Matches decides.
    bool MatchesBuffer(const TDsRowBuffer* Buffer) const {
        for (const TSlotKey& key : FSlotKeys) {
            bool isNull;
            const int64_t value = TDsRowAccessor::IntegerIn(Buffer, key.Column, isNull);
            if (key.Null ? !isNull : isNull || value != key.Value) return false;
        }
        return true;
    }
    // The one key bound by BindSlots, or null when there are more.
    struct TSlotKey {
        TDsRowAccessor::TFixedColumn Column;
        bool Null;
        int64_t Value;
    };
    const TSlotKey* SingleSlotKey() const { return FSlotKeys.size() == 1 ? &FSlotKeys.front() : nullptr; }

private:
    struct TKey {
        int32_t Column;
        TDsSQLType Type;
        bool Null;
        const TDsVariant* Value;
        // A decimal column's key, read once: by its digits where it was
        // given as a text that holds them (Exact), or by its plain text
        // where it has more digits than a decimal holds (Wide), else as a
        // float.
        bool Exact = false;
        bool Wide = false;
        TDsDecimal Decimal;
        std::string Plain;
        long double Float = 0;
        // How far a float key may lie from a decimal cell (see
        // TakeColumnTraits).
        long double Tolerance = 1e-5L;
        // A text key of a duration on a column of durations: its length in
        // microseconds.
        bool Duration = false;
        int64_t Micros = 0;
        // Micros is the key of a time with its zone (TimeWithZoneOf).
        bool Zoned = false;
    };
    template <typename Row>
    bool MatchesRow(Row& Reader) const;

    std::vector<TKey> FKeys;
    std::vector<TSlotKey> FSlotKeys;
    bool FCaseInsensitive;
    bool FPartialKey;
    bool FExactFloats = false;
};

// Whether the result set's current row holds the prepared values.
bool RowMatchesSearchValues(const TDsFieldArray& Fields, const TDsVariantDynArray& Values,
                            IDsResultSet& ResultSet, bool CaseInsensitive, bool PartialKey);
// The same with the column types of ColumnTypesOfFields.
bool RowMatchesSearchValues(const TDsFieldArray& Fields, const std::vector<TDsSQLType>& Types,
                            const TDsVariantDynArray& Values, IDsResultSet& ResultSet,
                            bool CaseInsensitive, bool PartialKey);
// The same on the current buffer of a cache's row accessor.
bool RowMatchesSearchValues(const TDsFieldArray& Fields, const std::vector<TDsSQLType>& Types,
                            const TDsVariantDynArray& Values, TDsRowAccessor& Row,
                            bool CaseInsensitive, bool PartialKey);
// The same test on values read from a record buffer.
bool BufferValuesMatch(const TDsVariantDynArray& KeyValues, const TDsVariantDynArray& RowValues,
                       bool PartialKey, bool CaseInsensitive);
// Whether the current row's detail column equals the master field's value:
// integers in 64 bits, floats as the exact doubles, texts case-sensitively.
bool DetailMatchesMaster(const TField& DetailField, IDsResultSet& ResultSet,
                         const TField& MasterField);

// Per variable of the filter expression, the dataset's field of that name
// (null when none); empty when the expression has no text.
TDsFieldArray FieldsOfFilterVariables(const TDataSet& DataSet, const IDsExpression& Expression);
// Sets each variable that has a field to the current row's value.
void LoadFilterVariables(const TDsFieldArray& Fields, IDsResultSet& ResultSet,
                         IDsVariablesList& Variables);

// What a filter loads per row, taken once per filter: each variable that has
// a field, with the variable's value in place in its list (good while the
// list's names stamp stays the same).
struct TDsFilterSlot {
    const TField* Field;
    TDsVariant* Value;
    bool Decimal;  // a Float field on a decimal column of Metadata
};
using TDsFilterSlots = std::vector<TDsFilterSlot>;
// The slots of Fields (as FieldsOfFilterVariables gives them) in Variables;
// Metadata, where given, describes the rows they will be loaded from.
TDsFilterSlots FilterSlotsOf(const TDsFieldArray& Fields, IDsVariablesList& Variables,
                             IDsResultSetMetadata* Metadata);
// LoadFilterVariables over slots.
void LoadFilterSlots(const TDsFilterSlots& Slots, IDsResultSet& ResultSet);

// Filter slots bound to the columns of a cache's row layout, loaded straight
// from its row buffers with the values the result set would give.
struct TDsFilterRowSlot {
    TDsRowAccessor::TFixedColumn Column;
    bool Float;  // a Float field on a Double column; otherwise an integer
    TDsVariant* Value;
};
using TDsFilterRowSlots = std::vector<TDsFilterRowSlot>;
// Binds Slots to Rows' layout; false when a field cannot be read so (only
// integer fields on integer columns and Float fields on Double columns can).
bool BindFilterSlots(const TDsFilterSlots& Slots, const TDsRowAccessor& Rows,
                     TDsFilterRowSlots& Bound);
// Asks for the bytes LoadFilterSlots will read of Buffer.
inline void PrefetchFilterSlots(const TDsFilterRowSlots& Slots, const TDsRowBuffer* Buffer) {
    if (!Slots.empty()) TDsRowAccessor::PrefetchFixed(Buffer, Slots.front().Column);
}
// LoadFilterSlots from Buffer, a row of the bound layout.
inline void LoadFilterSlots(const TDsFilterRowSlots& Slots, const TDsRowBuffer* Buffer) {
    for (const TDsFilterRowSlot& slot : Slots) {
        TDsVariant& value = *slot.Value;
        if (slot.Float) {
            const uint8_t* cell = TDsRowAccessor::FixedSlotIn(Buffer, slot.Column);
            if (TDsRowAccessor::IsNullByte(cell[0])) {
                value.Kind = vtNull;
                continue;
            }
            double number;
            std::memcpy(&number, cell + 1, sizeof number);
            value.Kind = vtFloat;
            value.FloatValue = number;
            continue;
        }
        bool isNull;
        const int64_t number = TDsRowAccessor::IntegerIn(Buffer, slot.Column, isNull);
        if (isNull) {
            value.Kind = vtNull;
            continue;
        }
        value.Kind = vtInteger;
        value.IntegerValue = number;
    }
}

// Sets parameter Index (from 1) of the statement from a platform parameter:
// null by its data type, otherwise by the setter of its data type; types
// without a setter leave the parameter unset.
void SetStatementParameter(IDsPreparedStatement& Statement, int32_t Index, const TParam& Param);

// The framework's native date and time buffers: ftDate a 32-bit day number,
// ftTime 32-bit milliseconds since midnight, ftDateTime a double of
// milliseconds since the time stamp's origin.
void DateTimeToFieldBuffer(TFieldType FieldType, TDateTime Value, void* Buffer);
TDateTime FieldBufferToDateTime(TFieldType FieldType, const void* Buffer);

// Runs an action when the scope ends. While another error is already on its
// way the action's own error is dropped: the first error is the one to report.
template <typename Action>
class TDsFinally {
public:
    explicit TDsFinally(Action action)
        : FAction(std::move(action)), FUncaught(std::uncaught_exceptions()) {}
    ~TDsFinally() noexcept(false) {
        if (std::uncaught_exceptions() > FUncaught) {
            try {
                FAction();
            } catch (...) {
            }
        } else {
            FAction();
        }
    }
    TDsFinally(const TDsFinally&) = delete;
    TDsFinally& operator=(const TDsFinally&) = delete;

private:
    Action FAction;
    int FUncaught;
};
