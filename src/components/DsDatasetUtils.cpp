#include "components/DsDatasetUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "components/DsConnection.h"
#include "components/DsExprToken.h"
#include "db/DBConsts.h"
#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "rtl/DateUtils.h"
#include "rtl/Utf8.h"

const IDsTokenizerPtr& CommonTokenizer() {
    static const IDsTokenizerPtr tokenizer = std::make_shared<TDsGenericSQLTokenizer>();
    return tokenizer;
}

namespace {

// The generic SQL dialect reads "1e5" as the word "1e5" (an integer and the
// word after it), which a filter took for the name of a field; here a number
// reads as the expression language reads it, exponent included.
class TDsFilterTokenizer : public TDsGenericSQLTokenizer {
public:
    TDsFilterTokenizer() {
        SetNumberState(std::make_unique<TDsExpressionNumberState>());
        SetCharacterState('0', '9', GetNumberState());
        SetCharacterState('.', '.', GetNumberState());
    }
};

// A moment the server holds (finer than a millisecond, perhaps) as its
// field shows it: at its millisecond, one past its day's last millisecond
// at that millisecond, in its day. One no field holds stays as it is.
TDateTime ShownMoment(TDateTime Held) {
    if (!(Held > -2e9 && Held < 2e9)) return Held;
    return TimeStampToDateTime(DateTimeToTimeStamp(KeptInItsDay(Held)));
}

// Whether a moment the server holds is Key, a moment of whole milliseconds
// such as a field holds: as it is, or as its field shows it.
bool MomentIs(TDateTime Key, TDateTime Held) { return Key == Held || Key == ShownMoment(Held); }

}  // namespace

const IDsTokenizerPtr& FilterTokenizer() {
    static const IDsTokenizerPtr tokenizer = std::make_shared<TDsFilterTokenizer>();
    return tokenizer;
}

// ---------------------------------------------------------------------------
// Types

TFieldType FieldTypeOfColumnType(TDsSQLType ColumnType) {
    switch (ColumnType) {
        case stBoolean:
            return ftBoolean;
        case stByte:
        case stShort:
            return ftSmallint;
        case stInteger:
            return ftInteger;
        case stLong:
            return ftLargeint;
        case stFloat:
        case stDouble:
        case stBigDecimal:
            return ftFloat;
        case stString:
            return ftString;
        case stUnicodeString:
        case stUnicodeStream:
            return ftWideString;
        case stBytes:
            return ftBytes;
        case stDate:
            return ftDate;
        case stTime:
            return ftTime;
        case stTimestamp:
            return ftDateTime;
        case stAsciiStream:
            return ftMemo;
        case stBinaryStream:
            return ftBlob;
        default:
            return ftUnknown;
    }
}

TDsSQLType ColumnTypeOfFieldType(TFieldType FieldType) {
    switch (FieldType) {
        case ftString:
            return stString;
        case ftSmallint:
            return stShort;
        case ftInteger:
        case ftAutoInc:
            return stInteger;
        case ftBoolean:
            return stBoolean;
        case ftFloat:
            return stDouble;
        case ftCurrency:
            return stBigDecimal;
        case ftDate:
            return stDate;
        case ftTime:
            return stTime;
        case ftDateTime:
            return stTimestamp;
        case ftBytes:
            return stBytes;
        case ftBlob:
            return stBinaryStream;
        case ftMemo:
            return stAsciiStream;
        case ftWideString:
            return stUnicodeString;
        case ftLargeint:
            return stLong;
        default:
            return stUnknown;
    }
}

void RowShapesOfFields(const TFields& Fields, IDsResultSetMetadata* Metadata,
                       std::vector<TDsRowAccessor::TColumnShape>& Shapes) {
    // Wide texts longer than this are kept as streams, not in the row.
    constexpr int32_t MaxInlineWideSize = 10240;
    // A text field of 65535 characters (the widest declared text column of
    // the servers) still takes its room in the row; bytes up to what their
    // slot's 16-bit length counts.
    const size_t MaxInlineTextRoom = StringByteRoom(65535);
    constexpr int32_t MaxInlineBytes = INT16_MAX - 2;
    Shapes.clear();
    Shapes.reserve(static_cast<size_t>(Fields.GetCount()));
    const int32_t columnCount = Metadata ? Metadata->GetColumnCount() : 0;
    for (int i = 0; i < Fields.GetCount(); ++i) {
        const TField* field = Fields.GetField(i);
        TDsSQLType type = ColumnTypeOfFieldType(field->GetDataType());
        // Every blob field keeps its value as a stream of its kind.
        if (type == stUnknown && IsBlobFieldType(field->GetDataType()))
            type = IsMemoFieldType(field->GetDataType()) ? stAsciiStream : stBinaryStream;
        if (type == stUnicodeString && field->GetSize() > MaxInlineWideSize) type = stUnicodeStream;
        // A decimal is shown through a double but kept whole; a small
        // integer of a byte-wide column keeps its width, so that the rows of
        // a cache are copied into the record as they are stored (the dataset
        // refuses a value that the column cannot hold).
        const int32_t source = field->GetFieldNo();
        const TDsSQLType sourceType =
            Metadata && field->GetFieldKind() == fkData && source >= 1 && source <= columnCount
                ? Metadata->GetColumnType(source)
                : stUnknown;
        if (type == stDouble && sourceType == stBigDecimal) type = stBigDecimal;
        if (type == stShort && sourceType == stByte) type = stByte;
        // A text field's size counts characters: its room in the row is in
        // bytes, a wide text's in 16-bit units (two for a character beyond
        // the first 65536, as an emoji).
        const int32_t precision = type == stString          ? static_cast<int32_t>(StringByteRoom(field->GetSize()))
                                  : type == stUnicodeString ? 2 * field->GetSize()
                                                            : field->GetSize();
        // Texts and bytes longer than any declared column holds (a database
        // that keeps any length in any column) are kept as streams, so that
        // no record buffer reserves their length.
        if (type == stString && StringByteRoom(field->GetSize()) > MaxInlineTextRoom) type = stAsciiStream;
        if (type == stBytes && field->GetSize() > MaxInlineBytes) type = stBinaryStream;
        // A text column of durations is ordered by them (a sort that takes
        // calculated fields compares the record's copies).
        const bool duration = type == stString && IsDurationField(*field, Metadata);
        Shapes.push_back({type, precision, field->GetFieldName(), duration});
    }
}

bool IsDurationField(const TField& Field, IDsResultSetMetadata* Metadata) {
    const int32_t column = Field.GetFieldNo();
    // Only a text column is one of durations: its type is not asked (which
    // may ask the server's catalogue).
    return Metadata && Field.GetFieldKind() == fkData && Field.GetDataType() == ftString && column >= 1 &&
           column <= Metadata->GetColumnCount() && Metadata->IsDuration(column);
}

TDsColumnInfoList ColumnInfosOfFields(const TFields& Fields, IDsResultSetMetadata* Metadata) {
    std::vector<TDsRowAccessor::TColumnShape> shapes;
    RowShapesOfFields(Fields, Metadata, shapes);
    TDsColumnInfoList result;
    result.Reserve(Fields.GetCount());
    for (int i = 0; i < Fields.GetCount(); ++i) {
        const TDsRowAccessor::TColumnShape& shape = shapes[static_cast<size_t>(i)];
        TDsColumnInfo& info = result.Add();
        info.ColumnType = shape.Type;
        info.ColumnName = shape.Name;
        info.Precision = shape.Precision;
        info.Duration = shape.Duration;
        info.Scale = 0;
        info.ColumnLabel = Fields.GetField(i)->GetDisplayName();
    }
    return result;
}

TDsFieldTable BuildFieldTable(const TFields& Fields) {
    TDsFieldTable table;
    table.reserve(static_cast<size_t>(Fields.GetCount()));
    for (int i = 0; i < Fields.GetCount(); ++i) table.push_back(Fields.GetField(i));
    return table;
}

int32_t ColumnOfField(const TDsFieldTable& FieldTable, const TField* Field) {
    // A data field usually sits at its field number: tried first.
    const int32_t hint = Field ? Field->GetFieldNo() : 0;
    if (hint >= 1 && static_cast<size_t>(hint) <= FieldTable.size() &&
        FieldTable[static_cast<size_t>(hint - 1)] == Field)
        return hint;
    for (size_t i = 0; i < FieldTable.size(); ++i)
        if (FieldTable[i] == Field) return static_cast<int32_t>(i) + 1;
    return -1;
}

TIntegerDynArray ColumnsOfFields(const TDsFieldTable& FieldTable, const TDsFieldArray& Fields) {
    TIntegerDynArray columns;
    columns.reserve(Fields.size());
    for (const TField* field : Fields) columns.push_back(ColumnOfField(FieldTable, field));
    return columns;
}

// ---------------------------------------------------------------------------
// Copying rows

void SetBytesValue(TDsRowAccessor& RowAccessor, int32_t Column, const TByteDynArray& Value) {
    if (Value.empty() && RowAccessor.ColumnTypeOf(Column) == stBytes)
        RowAccessor.SetString(Column, {});
    else
        RowAccessor.SetBytes(Column, Value);
}

void CopyRowFromResultSet(IDsResultSet& ResultSet, const TDsFieldTable& FieldTable,
                          TDsRowAccessor& RowAccessor) {
    TDsRowBuffer* buffer = RowAccessor.GetRowBuffer();
    buffer->Index = ResultSet.GetRow();
    const IDsResultSetMetadataPtr metadata = ResultSet.GetMetadata();
    const int32_t columnCount = metadata->GetColumnCount();
    auto* textViews = dynamic_cast<TDsAbstractResultSet*>(&ResultSet);
    // A value longer than its field's room in the record (a field made
    // narrower than its column) is kept cut there, and its cell marked as
    // read otherwise than stored (MarkInexact): a post leaves the stored
    // value as it is until the user writes the field, where it stored the
    // cut text when another column was edited.
    int32_t cutColumn = 0;
    size_t cutSize = 0;
    RowAccessor.TakeCutValue(cutColumn, cutSize);
    for (size_t i = 0; i < FieldTable.size(); ++i) {
        const TField* field = FieldTable[i];
        const TFieldKind kind = field->GetFieldKind();
        if (kind != fkData && kind != fkInternalCalc) continue;
        const int32_t source = field->GetFieldNo();
        if (source < 1 || source > columnCount) continue;
        const int32_t column = static_cast<int32_t>(i) + 1;
        bool cut = false;
        switch (field->GetDataType()) {
            case ftString:
                // The whole text, a zero byte inside it kept: lent where the
                // result set lends it, else copied.
                if (std::string_view text; textViews && textViews->GetTextView(source, text))
                    RowAccessor.SetString(column, text);
                else
                    RowAccessor.SetString(column, ResultSet.GetString(source));
                break;
            case ftSmallint:
                RowAccessor.SetShort(column, ResultSet.GetShort(source));
                break;
            case ftInteger:
            case ftAutoInc:
                RowAccessor.SetInt(column, ResultSet.GetInt(source));
                break;
            case ftBoolean:
                RowAccessor.SetBoolean(column, ResultSet.GetBoolean(source));
                break;
            case ftFloat:
            case ftCurrency:
                // A decimal column travels by its exact text.
                if (RowAccessor.ColumnTypeOf(column) != stBigDecimal)
                    RowAccessor.SetDouble(column, ResultSet.GetDouble(source));
                else if (metadata->GetColumnType(source) == stBigDecimal)
                    RowAccessor.SetString(column, ResultSet.GetString(source));
                else
                    RowAccessor.SetBigDecimal(column, ResultSet.GetBigDecimal(source));
                break;
            case ftDate:
                RowAccessor.SetDate(column, ResultSet.GetDate(source));
                break;
            case ftTime:
                RowAccessor.SetTime(column, ResultSet.GetTime(source));
                break;
            case ftDateTime:
                RowAccessor.SetTimestamp(column, ResultSet.GetTimestamp(source));
                break;
            case ftBytes:
                SetBytesValue(RowAccessor, column, ResultSet.GetBytes(source));
                break;
            case ftWideString: {
                const std::u16string text = ResultSet.GetUnicodeString(source);
                RowAccessor.SetUnicodeString(column, text);
                cut = RowAccessor.GetColumnType(column) == stUnicodeString &&
                      text.size() > static_cast<size_t>(RowAccessor.GetColumnLength(column) - 2) / 2;
                break;
            }
            case ftLargeint:
                RowAccessor.SetLong(column, ResultSet.GetLong(source));
                break;
            default:
                // Every blob type, bytes and memos alike.
                if (IsBlobFieldType(field->GetDataType())) RowAccessor.SetBlob(column, ResultSet.GetBlob(source));
                break;
        }
        if (RowAccessor.TakeCutValue(cutColumn, cutSize)) cut = true;
        if (ResultSet.WasNull())
            RowAccessor.SetNull(column);
        else if (cut)
            RowAccessor.MarkInexact(column);
    }
}

void CopyRowToResultSet(IDsResultSet& ResultSet, const TDsFieldTable& FieldTable,
                        TDsRowAccessor& RowAccessor) {
    RowAccessor.GetRowBuffer()->Index = ResultSet.GetRow();
    const IDsResultSetMetadataPtr metadata = ResultSet.GetMetadata();
    const int32_t columnCount = metadata->GetColumnCount();
    for (size_t i = 0; i < FieldTable.size(); ++i) {
        const TField* field = FieldTable[i];
        if (field->GetFieldKind() != fkData) continue;
        const int32_t target = field->GetFieldNo();
        if (target < 1 || target > columnCount) continue;
        const int32_t column = static_cast<int32_t>(i) + 1;
        // A cell the reader marked as standing for a value the row does not
        // hold as stored (MarkInexact) has not been written since it was
        // read, as every write clears the mark: it is left as the result set
        // holds it, mark and all. Copied, it would lose the mark, and the
        // next post writing every column would store the value it reads as.
        // (A decimal is also inexact when it has more digits than a row
        // keeps; it is compared below.)
        if (RowAccessor.ColumnTypeOf(column) != stBigDecimal && !RowAccessor.IsExact(column)) continue;
        bool isNull = false;
        switch (field->GetDataType()) {
            case ftString:
                // The whole text, a zero byte inside it kept.
                if (std::string_view text; RowAccessor.GetStringView(column, text, isNull))
                    ResultSet.UpdateString(target, std::string(text));
                else if (RowAccessor.ColumnTypeOf(column) == stAsciiStream)
                    ResultSet.UpdateString(target, RowAccessor.GetString(column, isNull));
                else
                    ResultSet.UpdatePChar(target, RowAccessor.GetPChar(column, isNull));
                break;
            case ftSmallint:
                ResultSet.UpdateShort(target, RowAccessor.GetShort(column, isNull));
                break;
            case ftInteger:
            case ftAutoInc:
                ResultSet.UpdateInt(target, RowAccessor.GetInt(column, isNull));
                break;
            case ftBoolean:
                ResultSet.UpdateBoolean(target, RowAccessor.GetBoolean(column, isNull));
                break;
            case ftFloat:
            case ftCurrency:
                // A decimal column travels by its exact text.
                if (RowAccessor.ColumnTypeOf(column) != stBigDecimal)
                    ResultSet.UpdateDouble(target, RowAccessor.GetDouble(column, isNull));
                else if (metadata->GetColumnType(target) == stBigDecimal) {
                    // A value of more digits than a row keeps exactly stays
                    // as the row holds it while unchanged: its text would
                    // be a rounded number taken as exact.
                    if (!RowAccessor.IsExact(column) && !ResultSet.IsNull(target) &&
                        ResultSet.GetBigDecimal(target) == RowAccessor.GetBigDecimal(column, isNull))
                        continue;
                    ResultSet.UpdateString(target, RowAccessor.GetString(column, isNull));
                }
                else
                    ResultSet.UpdateBigDecimal(target, RowAccessor.GetBigDecimal(column, isNull));
                break;
            case ftDate:
                ResultSet.UpdateDate(target, RowAccessor.GetDate(column, isNull));
                break;
            case ftTime:
                ResultSet.UpdateTime(target, RowAccessor.GetTime(column, isNull));
                break;
            case ftDateTime:
                ResultSet.UpdateTimestamp(target, RowAccessor.GetTimestamp(column, isNull));
                break;
            case ftBytes: {
                const TByteDynArray bytes = RowAccessor.GetBytes(column, isNull);
                // No byte is a value, as in SetBytesValue: UpdateBytes
                // takes an empty array for null.
                if (bytes.empty() && !isNull)
                    ResultSet.UpdateString(target, {});
                else
                    ResultSet.UpdateBytes(target, bytes);
                break;
            }
            case ftWideString: {
                const std::u16string text = RowAccessor.GetUnicodeString(column, isNull);
                // Rows kept by the result set hold a wide text in the 16-bit
                // units its column declares: a longer one (characters beyond
                // the first 65536, as emoji, take two) would be kept cut, a
                // character halved, and stored so.
                if (auto* rows = dynamic_cast<TDsAbstractCachedResultSet*>(&ResultSet); rows && !isNull) {
                    TDsRowAccessor* kept = rows->GetRowAccessor();
                    if (kept && target <= kept->GetColumnCount() && kept->GetColumnType(target) == stUnicodeString) {
                        const int32_t room = (kept->GetColumnLength(target) - 2) / 2;
                        if (text.size() > static_cast<size_t>(room))
                            DatabaseErrorFmt(SFieldTextTooLong, field->GetDisplayName(), room);
                    }
                }
                ResultSet.UpdateUnicodeString(target, text);
                break;
            }
            case ftLargeint:
                ResultSet.UpdateLong(target, RowAccessor.GetLong(column, isNull));
                break;
            default:
                // Every blob type: memos as text, the others as bytes.
                if (IsMemoFieldType(field->GetDataType())) {
                    std::unique_ptr<TStream> stream = RowAccessor.GetAsciiStream(column, isNull);
                    ResultSet.UpdateAsciiStream(target, stream.get());
                } else if (IsBlobFieldType(field->GetDataType())) {
                    std::unique_ptr<TStream> stream = RowAccessor.GetBinaryStream(column, isNull);
                    ResultSet.UpdateBinaryStream(target, stream.get());
                }
                break;
        }
        if (isNull) ResultSet.UpdateNull(target);
    }
}

// ---------------------------------------------------------------------------
// Field lists

std::string DefaultKeyFieldList(const TFields& Fields) {
    std::string result;
    for (int i = 0; i < Fields.GetCount(); ++i) {
        const TField* field = Fields.GetField(i);
        if (field->GetFieldKind() != fkData) continue;
        const TFieldType type = field->GetDataType();
        if (type == ftBytes || IsBlobFieldType(type)) continue;
        std::string name = field->GetFieldName();
        if (name.find_first_of(" -") != std::string::npos) name = '"' + name + '"';
        if (!result.empty()) result += ',';
        result += name;
    }
    return result;
}

namespace {

TDsTokenList FieldListTokens(const std::string& Text) {
    return CommonTokenizer()->TokenizeBufferToList(
        Text, {tkoSkipWhitespace, tkoSkipEOF, tkoUnifyNumbers, tkoDecodeStrings});
}

// The field a token names or numbers; null for a separator. Anything else
// is an error.
TField* FieldOfToken(const TDataSet& DataSet, const TDsToken& Token) {
    switch (Token.TokenType) {
        case tkWord:
        case tkQuoted:
        case tkQuotedIdentifier:
            return DataSet.FieldByName(Token.Value);
        case tkNumber:
        case tkInteger: {
            int32_t index = 0;
            if (TryStrToInt(Token.Value, index) && index >= 0 && index < DataSet.GetFieldCount())
                return DataSet.GetFields()->GetField(index);
            break;
        }
        default:
            if (Token.Value == "," || Token.Value == ";") return nullptr;
            break;
    }
    throw EDsDatabaseError(Format(SIncorrectSymbol, Token.Value));
}

}   // namespace

TDsFieldArray ParseFieldList(const TDataSet& DataSet, const std::string& FieldList,
                             bool& OnlyDataFields) {
    OnlyDataFields = true;
    TDsFieldArray fields;
    for (const TDsToken& token : FieldListTokens(FieldList)) {
        TField* field = FieldOfToken(DataSet, token);
        if (!field) continue;
        fields.push_back(field);
        if (field->GetFieldKind() != fkData) OnlyDataFields = false;
    }
    return fields;
}

void ParseSortSpec(const TDataSet& DataSet, const std::string& SortSpec, TDsFieldArray& Fields,
                   TBooleanDynArray& Directions, bool& OnlyDataFields) {
    OnlyDataFields = true;
    Fields.clear();
    Directions.clear();
    for (const TDsToken& token : FieldListTokens(SortSpec)) {
        const std::string upper = UpperCase(token.Value);
        if ((upper == "DESC" || upper == "ASC") && !Fields.empty()) {
            Directions.back() = upper != "DESC";
            continue;
        }
        TField* field = FieldOfToken(DataSet, token);
        if (!field) continue;
        Fields.push_back(field);
        Directions.push_back(true);
        if (field->GetFieldKind() != fkData) OnlyDataFields = false;
    }
}

// ---------------------------------------------------------------------------
// Key values

namespace {

// Reads one value through typed getters; Getters supplies them for a
// result set column or an accessor column.
template <typename Getters>
TDsVariant ReadValue(TFieldType Type, Getters& Read) {
    const IDsVariantManagerPtr& manager = DefaultVariantManager();
    TDsVariant value;
    switch (Type) {
        case ftSmallint:
        case ftInteger:
        case ftAutoInc:
            manager->SetAsInteger(value, Read.Int());
            break;
        case ftLargeint:
            manager->SetAsInteger(value, Read.Long());
            break;
        case ftBoolean:
            manager->SetAsBoolean(value, Read.Boolean());
            break;
        case ftFloat:
            manager->SetAsFloat(value, Read.Double());
            break;
        case ftCurrency:
            manager->SetAsFloat(value, Read.BigDecimal());
            break;
        case ftDate:
        case ftTime:
        case ftDateTime:
            manager->SetAsDateTime(value, Read.Timestamp());
            break;
        case ftWideString:
            manager->SetAsUnicodeString(value, Read.UnicodeString());
            break;
        default:
            manager->SetAsString(value, Read.String());
            break;
    }
    if (Read.WasNull()) manager->SetNull(value);
    return value;
}

struct TResultSetGetters {
    IDsResultSet& ResultSet;
    int32_t Column;
    int32_t Int() { return ResultSet.GetInt(Column); }
    int64_t Long() { return ResultSet.GetLong(Column); }
    bool Boolean() { return ResultSet.GetBoolean(Column); }
    double Double() { return ResultSet.GetDouble(Column); }
    long double BigDecimal() { return ResultSet.GetBigDecimal(Column); }
    TDateTime Timestamp() { return ResultSet.GetTimestamp(Column); }
    std::u16string UnicodeString() { return ResultSet.GetUnicodeString(Column); }
    std::string String() { return ResultSet.GetString(Column); }
    bool WasNull() { return ResultSet.WasNull(); }
};

struct TAccessorGetters {
    TDsRowAccessor& Accessor;
    int32_t Column;
    bool IsNull = false;
    int32_t Int() { return Accessor.GetInt(Column, IsNull); }
    int64_t Long() { return Accessor.GetLong(Column, IsNull); }
    bool Boolean() { return Accessor.GetBoolean(Column, IsNull); }
    double Double() { return Accessor.GetDouble(Column, IsNull); }
    long double BigDecimal() { return Accessor.GetBigDecimal(Column, IsNull); }
    TDateTime Timestamp() { return Accessor.GetTimestamp(Column, IsNull); }
    std::u16string UnicodeString() { return Accessor.GetUnicodeString(Column, IsNull); }
    std::string String() { return Accessor.GetString(Column, IsNull); }
    bool WasNull() { return IsNull; }
};

}   // namespace

TDsVariantDynArray ReadValuesFromResultSet(const TDsFieldArray& Fields, IDsResultSet& ResultSet) {
    TDsVariantDynArray values;
    values.reserve(Fields.size());
    for (const TField* field : Fields) {
        TResultSetGetters read{ResultSet, field->GetFieldNo()};
        values.push_back(ReadValue(field->GetDataType(), read));
    }
    return values;
}

TDsVariantDynArray ReadValuesFromBuffer(const TDsFieldArray& Fields,
                                        const TIntegerDynArray& Columns,
                                        TDsRowAccessor& RowAccessor) {
    TDsVariantDynArray values;
    values.reserve(Fields.size());
    for (size_t i = 0; i < Fields.size(); ++i) {
        TAccessorGetters read{RowAccessor, Columns.at(i)};
        values.push_back(ReadValue(Fields[i]->GetDataType(), read));
    }
    return values;
}

// ---------------------------------------------------------------------------
// Locate

namespace {

// Whether Text begins with Prefix, compared by the platform's text rules.
bool TextStartsWith(const std::string& Text, const std::string& Prefix) {
    if (Text.size() < Prefix.size()) return false;
    return AnsiCompareStr(std::string_view(Text).substr(0, Prefix.size()), Prefix) == 0;
}

std::u16string FoldWide(const std::u16string& Value) {
    return Utf8ToUtf16(qv_utf8::FoldCase(Utf16ToUtf8(Value)));
}

// A column of bytes, compared byte by byte (NULs included), whole or as a
// prefix, never without case.
bool IsBytesColumn(TDsSQLType Type) { return Type == stBytes || Type == stBinaryStream; }

}   // namespace

std::vector<TDsSQLType> ColumnTypesOfFields(const TDsFieldArray& Fields, IDsResultSet& ResultSet) {
    std::vector<TDsSQLType> types;
    types.reserve(Fields.size());
    const IDsResultSetMetadataPtr metadata = ResultSet.GetMetadata();
    for (const TField* field : Fields) types.push_back(metadata->GetColumnType(field->GetFieldNo()));
    return types;
}

bool PrepareSearchValues(const TDsFieldArray& Fields, TDsVariantDynArray& Values,
                         IDsResultSet& ResultSet, bool CaseInsensitive, bool PartialKey) {
    return PrepareSearchValues(ColumnTypesOfFields(Fields, ResultSet), Values, CaseInsensitive,
                               PartialKey);
}

namespace {

// A decimal without a fraction, within 64 bits, as that integer.
bool IntegerOfDecimal(const TDsDecimal& Value, int64_t& Result) {
    if (Value.Scale != 0 || Value.Unscaled < std::numeric_limits<int64_t>::min() ||
        Value.Unscaled > std::numeric_limits<int64_t>::max())
        return false;
    Result = static_cast<int64_t>(Value.Unscaled);
    return true;
}

// Value made the integer key it stands for; false when it stands for none
// (a fraction, a number beyond 64 bits, a text that is no number), which
// converted would be cut to a neighbour or read as 0.
bool ToIntegerKey(const IDsVariantManager& Manager, TDsVariant& Value) {
    int64_t integer = 0;
    switch (Value.Kind) {
        case vtFloat: {
            const long double number = Value.FloatValue;
            constexpr long double limit = 9223372036854775808.0L;  // 2^63
            if (!(number >= -limit && number < limit) || std::trunc(number) != number) return false;
            integer = static_cast<int64_t>(number);
            break;
        }
        case vtDecimal:
            if (!IntegerOfDecimal(Value.DecimalValue, integer)) return false;
            break;
        case vtWideDecimal:
            return false;   // more digits than 64 bits hold
        case vtString:
        case vtUnicodeString: {
            const std::string text = Manager.GetAsString(Value);
            TDsDecimal exact;
            if (!TryStrToInt64(text, integer) &&
                !(TryTextToDecimal(text, exact) && IntegerOfDecimal(exact, integer)))
                return false;
            break;
        }
        default:
            Value = Manager.Convert(Value, vtInteger);
            return true;
    }
    Manager.SetAsInteger(Value, integer);
    return true;
}

// A float Value looked for in a text column made the text that names it:
// where its 15 digits read back as another number (0.30000000000000004 as
// "0.3"), its exact digits; else they stay as the conversion writes them.
void ToFloatText(const IDsVariantManager& Manager, TDsVariant& Value) {
    if (Value.Kind != vtFloat || !std::isfinite(Value.FloatValue)) return;
    const long double number = Value.FloatValue;
    const long double back = SqlStrToFloatDef(FloatToSqlStr(number), NAN);
    const bool isDouble = static_cast<long double>(static_cast<double>(number)) == number;
    if (isDouble ? static_cast<double>(back) == static_cast<double>(number) : back == number) return;
    Manager.SetAsString(Value, FloatToExactSqlStr(number));
}

}  // namespace

bool PrepareSearchValues(const std::vector<TDsSQLType>& Types, TDsVariantDynArray& Values,
                         bool CaseInsensitive, bool PartialKey) {
    const IDsVariantManagerPtr& manager = SoftVariantManager();
    bool matchable = true;
    for (size_t i = 0; i < Types.size() && i < Values.size(); ++i) {
        TDsVariant& value = Values[i];
        if (manager->IsNull(value)) continue;
        const TDsSQLType type = Types[i];
        if (IsBytesColumn(type)) {
            // Bytes are looked for as they are: case means nothing to them.
            value = manager->Convert(value, vtString);
            continue;
        }
        if (PartialKey) {
            if (type == stUnicodeString) {
                value = manager->Convert(value, vtUnicodeString);
                if (CaseInsensitive) value.UnicodeValue = FoldWide(value.UnicodeValue);
            } else {
                value = manager->Convert(value, vtString);
                if (CaseInsensitive) value.StringValue = qv_utf8::FoldCase(value.StringValue);
            }
            continue;
        }
        switch (type) {
            case stBoolean:
                value = manager->Convert(value, vtBoolean);
                break;
            case stByte:
            case stShort:
            case stInteger:
            case stLong:
                if (!ToIntegerKey(*manager, value)) matchable = false;
                break;
            case stBigDecimal: {
                // A decimal given by its digits is looked for by them: a
                // float would take a neighbouring key (beyond its precision,
                // or within the tolerance of a float's comparison).
                TDsDecimal exact;
                if (value.Kind == vtInteger || value.Kind == vtDecimal || value.Kind == vtWideDecimal) {
                    value = manager->Convert(value, vtString);
                } else if (value.Kind == vtString || value.Kind == vtUnicodeString) {
                    // A text that is no number is the key of no row (read
                    // as a float it would be 0).
                    const std::string text = manager->GetAsString(value);
                    std::string plain;
                    if (TryTextToDecimal(text, exact))
                        manager->SetAsString(value, DecimalToText(exact));
                    else if (TryTextToPlainDecimal(text, plain))
                        manager->SetAsString(value, plain);
                    else if (const long double number = SqlStrToFloatDef(text, NAN); std::isnan(number))
                        matchable = false;
                    else
                        manager->SetAsFloat(value, number);
                } else {
                    value = manager->Convert(value, vtFloat);
                }
                break;
            }
            case stFloat:
            case stDouble:
                value = manager->Convert(value, vtFloat);
                break;
            case stDate:
            case stTime:
            case stTimestamp:
                // A text that is no moment is the key of no row (read as
                // a date it would be 1899-12-30).
                if (TDateTime moment = 0; (value.Kind == vtString || value.Kind == vtUnicodeString) &&
                                          !TryTextToDateTime(manager->GetAsString(value), moment))
                    matchable = false;
                else
                    value = manager->Convert(value, vtDateTime);
                break;
            case stUnicodeString:
                ToFloatText(*manager, value);
                if (!CaseInsensitive) {
                    value = manager->Convert(value, vtUnicodeString);
                } else if (value.Kind == vtString) {
                    // As the row's text is folded: accented letters and other scripts too.
                    value.UnicodeValue = Utf8ToUtf16(qv_utf8::FoldCase(value.StringValue));
                } else {
                    value.UnicodeValue = FoldWide(value.UnicodeValue);
                }
                break;
            default:
                ToFloatText(*manager, value);
                value = manager->Convert(value, vtString);
                if (CaseInsensitive) value.StringValue = qv_utf8::FoldCase(value.StringValue);
                break;
        }
    }
    return matchable;
}

bool RowMatchesSearchValues(const TDsFieldArray& Fields, const TDsVariantDynArray& Values,
                            IDsResultSet& ResultSet, bool CaseInsensitive, bool PartialKey) {
    return RowMatchesSearchValues(Fields, ColumnTypesOfFields(Fields, ResultSet), Values,
                                  ResultSet, CaseInsensitive, PartialKey);
}

namespace {

// The reads a row match needs, from a result set or straight from a row of
// a cache (the same values its result set would give).
struct TResultSetRow {
    IDsResultSet& Rows;
    bool IsNull(int32_t Column) { return Rows.IsNull(Column); }
    bool GetBoolean(int32_t Column) { return Rows.GetBoolean(Column); }
    int64_t GetLong(int32_t Column) { return Rows.GetLong(Column); }
    long double GetBigDecimal(int32_t Column) { return Rows.GetBigDecimal(Column); }
    double GetDouble(int32_t Column) { return Rows.GetDouble(Column); }
    std::u16string GetUnicodeString(int32_t Column) { return Rows.GetUnicodeString(Column); }
    TDateTime GetTimestamp(int32_t Column) { return Rows.GetTimestamp(Column); }
    std::string GetString(int32_t Column) { return Rows.GetString(Column); }
    bool WasNull() { return Rows.WasNull(); }
};

struct TAccessorRow {
    TDsRowAccessor& Rows;
    bool LastWasNull = false;
    bool IsNull(int32_t Column) { return Rows.IsNull(Column); }
    bool GetBoolean(int32_t Column) { return Rows.GetBoolean(Column, LastWasNull); }
    int64_t GetLong(int32_t Column) { return Rows.GetLong(Column, LastWasNull); }
    long double GetBigDecimal(int32_t Column) { return Rows.GetBigDecimal(Column, LastWasNull); }
    double GetDouble(int32_t Column) { return Rows.GetDouble(Column, LastWasNull); }
    std::u16string GetUnicodeString(int32_t Column) {
        return Rows.GetUnicodeString(Column, LastWasNull);
    }
    TDateTime GetTimestamp(int32_t Column) { return Rows.GetTimestamp(Column, LastWasNull); }
    std::string GetString(int32_t Column) { return Rows.GetString(Column, LastWasNull); }
    bool WasNull() const { return LastWasNull; }
};

}  // namespace

TDsSearchMatcher::TDsSearchMatcher(const TDsFieldArray& Fields,
                                   const std::vector<TDsSQLType>& Types,
                                   const TDsVariantDynArray& Values, bool CaseInsensitive,
                                   bool PartialKey)
    : FCaseInsensitive(CaseInsensitive), FPartialKey(PartialKey) {
    const IDsVariantManagerPtr& manager = SoftVariantManager();
    const size_t count = std::min({Fields.size(), Types.size(), Values.size()});
    FKeys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        TKey key;
        key.Column = Fields[i]->GetFieldNo();
        key.Type = Types[i];
        key.Null = manager->IsNull(Values[i]);
        key.Value = &Values[i];
        if (key.Type == stBigDecimal && !key.Null) {
            const TDsVariant& value = Values[i];
            if (value.Kind == vtString) {
                key.Exact = TryTextToDecimal(value.StringValue, key.Decimal);
                key.Wide = !key.Exact && TryTextToPlainDecimal(value.StringValue, key.Plain);
                key.Float = manager->GetAsFloat(value);
            } else {
                key.Float = value.FloatValue;
            }
        }
        FKeys.push_back(key);
    }
}

void TDsSearchMatcher::TakeColumnTraits(IDsResultSetMetadata& Metadata) {
    for (TKey& key : FKeys) {
        if (key.Type == stString && !key.Null && !FPartialKey && key.Value->Kind == vtString &&
            key.Column >= 1 && key.Column <= Metadata.GetColumnCount() && Metadata.IsDuration(key.Column))
            key.Duration = DurationOf(key.Value->StringValue, key.Micros) ||
                           (key.Zoned = TimeWithZoneOf(key.Value->StringValue, key.Micros));
        if (key.Type != stBigDecimal || key.Null || key.Exact || key.Wide) continue;
        const int32_t scale = Metadata.GetScale(key.Column);
        if (scale > 4 && scale <= MaxDecimalDigits)
            key.Tolerance = 0.5L * std::pow(10.0L, static_cast<long double>(-scale));
    }
}

bool TDsSearchMatcher::Matches(IDsResultSet& ResultSet) const {
    TResultSetRow row{ResultSet};
    return MatchesRow(row);
}

bool TDsSearchMatcher::Matches(TDsRowAccessor& Row) const {
    TAccessorRow row{Row};
    return MatchesRow(row);
}

bool TDsSearchMatcher::BindSlots(const TDsRowAccessor& Rows) {
    FSlotKeys.clear();
    if (FPartialKey) return false;
    for (const TKey& key : FKeys) {
        TSlotKey slot{};
        if (key.Type < stByte || key.Type > stLong ||
            !Rows.ResolveFixedColumn(key.Column, stByte, stLong, slot.Column)) {
            FSlotKeys.clear();
            return false;
        }
        slot.Null = key.Null;
        slot.Value = key.Null ? 0 : key.Value->IntegerValue;
        FSlotKeys.push_back(slot);
    }
    return true;
}

template <typename Row>
bool TDsSearchMatcher::MatchesRow(Row& ResultSet) const {
    for (const TKey& key : FKeys) {
        const TDsVariant& value = *key.Value;
        const int32_t column = key.Column;
        if (key.Null) {
            if (!ResultSet.IsNull(column)) return false;
            continue;
        }
        const TDsSQLType type = key.Type;
        bool equal = false;
        if (IsBytesColumn(type)) {
            // Every byte, or those of the prefix for a partial key.
            const std::string cell = ResultSet.GetString(column);
            const std::string& bytes = value.StringValue;
            equal = FPartialKey ? cell.size() >= bytes.size() && cell.compare(0, bytes.size(), bytes) == 0
                                : cell == bytes;
        } else if (FPartialKey) {
            std::string text = type == stUnicodeString
                                   ? Utf16ToUtf8(ResultSet.GetUnicodeString(column))
                                   : ResultSet.GetString(column);
            if (FCaseInsensitive) text = qv_utf8::FoldCase(text);
            const std::string prefix =
                type == stUnicodeString ? Utf16ToUtf8(value.UnicodeValue) : value.StringValue;
            equal = TextStartsWith(text, prefix);
        } else {
            switch (type) {
                case stBoolean:
                    equal = value.BooleanValue == ResultSet.GetBoolean(column);
                    break;
                case stByte:
                case stShort:
                case stInteger:
                case stLong:
                    equal = value.IntegerValue == ResultSet.GetLong(column);
                    break;
                case stBigDecimal:
                    if (key.Exact || key.Wide) {
                        // The row's digits, exact as a text; of more digits
                        // than a decimal holds, by their plain texts.
                        const std::string text = ResultSet.GetString(column);
                        if (TDsDecimal cell; key.Exact && TryTextToDecimal(text, cell)) {
                            equal = CompareDecimals(key.Decimal, cell) == 0;
                            break;
                        }
                        if (std::string plain; TryTextToPlainDecimal(text, plain)) {
                            equal = plain == (key.Wide ? key.Plain : DecimalToText(key.Decimal));
                            break;
                        }
                    }
                    // A key given as a float, or more digits than an exact
                    // decimal holds; an infinity or not a number is found
                    // as itself (its difference to any value is none below
                    // the tolerance).
                    if (const long double cell = ResultSet.GetBigDecimal(column); std::isfinite(key.Float))
                        equal = std::fabs(key.Float - cell) < key.Tolerance;
                    else
                        equal = std::isnan(key.Float) ? std::isnan(cell) : key.Float == cell;
                    break;
                case stFloat:
                case stDouble:
                    if (FExactFloats) {
                        // Not a number is found as itself, as by the tolerant comparison.
                        const double wanted = static_cast<double>(value.FloatValue), cell = ResultSet.GetDouble(column);
                        equal = wanted == cell || (std::isnan(wanted) && std::isnan(cell));
                    } else {
                        equal = CompareFloatValues(value.FloatValue, ResultSet.GetBigDecimal(column)) == 0;
                    }
                    break;
                case stUnicodeString:
                    equal = FCaseInsensitive
                                ? value.UnicodeValue == FoldWide(ResultSet.GetUnicodeString(column))
                                : value.UnicodeValue == ResultSet.GetUnicodeString(column);
                    break;
                case stDate:
                case stTime:
                case stTimestamp:
                    // A key read from a field finds the row it was read from.
                    equal = MomentIs(value.DateTimeValue, ResultSet.GetTimestamp(column));
                    break;
                default: {
                    std::string text = ResultSet.GetString(column);
                    if (FCaseInsensitive) text = qv_utf8::FoldCase(text);
                    equal = value.StringValue == text;
                    if (int64_t micros = 0;
                        !equal && key.Duration && (key.Zoned ? TimeWithZoneOf(text, micros) : DurationOf(text, micros)))
                        equal = micros == key.Micros;
                    break;
                }
            }
        }
        if (!equal || ResultSet.WasNull()) return false;
    }
    return true;
}

bool RowMatchesSearchValues(const TDsFieldArray& Fields, const std::vector<TDsSQLType>& Types,
                            const TDsVariantDynArray& Values, IDsResultSet& ResultSet,
                            bool CaseInsensitive, bool PartialKey) {
    TDsSearchMatcher matcher(Fields, Types, Values, CaseInsensitive, PartialKey);
    matcher.TakeColumnTraits(*ResultSet.GetMetadata());
    return matcher.Matches(ResultSet);
}

bool RowMatchesSearchValues(const TDsFieldArray& Fields, const std::vector<TDsSQLType>& Types,
                            const TDsVariantDynArray& Values, TDsRowAccessor& Row,
                            bool CaseInsensitive, bool PartialKey) {
    return TDsSearchMatcher(Fields, Types, Values, CaseInsensitive, PartialKey).Matches(Row);
}

bool BufferValuesMatch(const TDsVariantDynArray& KeyValues, const TDsVariantDynArray& RowValues,
                       bool PartialKey, bool CaseInsensitive) {
    const IDsVariantManagerPtr& manager = SoftVariantManager();
    for (size_t i = 0; i < KeyValues.size() && i < RowValues.size(); ++i) {
        bool equal;
        if (CaseInsensitive || PartialKey) {
            std::string key = manager->GetAsString(KeyValues[i]);
            std::string row = manager->GetAsString(RowValues[i]);
            if (CaseInsensitive) {
                key = qv_utf8::FoldCase(key);
                row = qv_utf8::FoldCase(row);
            }
            equal = PartialKey ? TextStartsWith(row, key) : key == row;
        } else {
            equal = manager->Compare(KeyValues[i], RowValues[i]) == 0;
        }
        if (!equal) return false;
    }
    return true;
}

bool DetailMatchesMaster(const TField& DetailField, IDsResultSet& ResultSet,
                         const TField& MasterField) {
    const int32_t column = DetailField.GetFieldNo();
    if (column < 1) return false;
    switch (DetailField.GetDataType()) {
        // Whole 64-bit values and doubles: cutting either side would let
        // rows of another master through.
        case ftSmallint:
        case ftInteger:
        case ftAutoInc:
        case ftLargeint:
            return ResultSet.GetLong(column) == MasterField.GetAsLargeInt();
        case ftBoolean:
            return ResultSet.GetBoolean(column) == MasterField.GetAsBoolean();
        case ftFloat: {
            // The stored doubles, equal as the server finds them equal: a
            // tolerance took the rows of a neighbouring key (1.000002 under
            // 1.000001); not a number equals itself there too. A text
            // master by the number it names, "." as its point, as the
            // server reads it (read as typed text, "0.3" was refused).
            const TFieldType masterType = MasterField.GetDataType();
            const double detail = ResultSet.GetDouble(column);
            const double master = masterType == ftString || masterType == ftFixedChar || masterType == ftWideString
                                      ? static_cast<double>(SqlStrToFloatDef(Trim(MasterField.GetAsString()), NAN))
                                      : MasterField.GetAsFloat();
            return detail == master || (std::isnan(detail) && std::isnan(master));
        }
        case ftCurrency:
            return std::fabs(ResultSet.GetBigDecimal(column) - MasterField.GetAsCurrency()) < 1e-5L;
        // The master field's moment, of whole milliseconds, is the detail's
        // as its field shows it.
        case ftDate:
            return MomentIs(MasterField.GetAsDateTime(), ResultSet.GetDate(column));
        case ftTime:
            return MomentIs(MasterField.GetAsDateTime(), ResultSet.GetTime(column));
        case ftDateTime:
            return MomentIs(MasterField.GetAsDateTime(), ResultSet.GetTimestamp(column));
        case ftWideString:
            return Variant(ResultSet.GetUnicodeString(column)) == MasterField.GetAsVariant();
        default: {
            const std::string detail = ResultSet.GetString(column);
            const std::string master = MasterField.GetAsString();
            if (detail == master) return true;
            // Durations of other places of a second ('20:00:00' and
            // '20:00:00.000') are the same length of time; so are times of
            // a zone the same instant.
            int64_t detailMicros = 0, masterMicros = 0;
            return OrderKeysOf(detail, master, detailMicros, masterMicros) &&
                   detailMicros == masterMicros && ResultSet.GetMetadata()->IsDuration(column);
        }
    }
}

// ---------------------------------------------------------------------------
// Filter variables

TDsFieldArray FieldsOfFilterVariables(const TDataSet& DataSet, const IDsExpression& Expression) {
    TDsFieldArray fields;
    if (Expression.GetExpression().empty()) return fields;
    const IDsVariablesListPtr variables = Expression.GetDefaultVariables();
    for (int32_t i = 0; i < variables->GetCount(); ++i)
        fields.push_back(DataSet.FindField(variables->GetName(i)));
    return fields;
}

namespace {

// Sets Value, in place, to Field's value in the result set's current row.
// Decimal: the field reads a decimal column, whose value of more digits than
// a double keeps is loaded exact.
void LoadFieldValue(const IDsVariantManager& Manager, const TField& Field, bool Decimal,
                    IDsResultSet& ResultSet, TDsVariant& Value) {
    const int32_t column = Field.GetFieldNo();
    if (ResultSet.IsNull(column)) {
        Manager.SetNull(Value);
        return;
    }
    switch (Field.GetDataType()) {
        case ftSmallint:
        case ftInteger:
        case ftAutoInc:
            Manager.SetAsInteger(Value, ResultSet.GetInt(column));
            break;
        case ftLargeint:
            Manager.SetAsInteger(Value, ResultSet.GetLong(column));
            break;
        case ftBoolean:
            Manager.SetAsBoolean(Value, ResultSet.GetBoolean(column));
            break;
        case ftFloat:
            if (Decimal) {
                const std::string text = ResultSet.GetString(column);
                if (TDsDecimal exact; TryTextToDecimal(text, exact)) {
                    if (IsWiderThanDouble(exact)) {
                        Value.DecimalValue = exact;
                        Value.Kind = vtDecimal;
                        break;
                    }
                } else if (std::string plain; TryTextToPlainDecimal(text, plain)) {
                    // Of more digits than the decimal kind holds: every one.
                    Value = PlainDecimalVariant(plain);
                    break;
                }
            }
            Manager.SetAsFloat(Value, ResultSet.GetDouble(column));
            break;
        case ftCurrency:
            Manager.SetAsFloat(Value, ResultSet.GetBigDecimal(column));
            break;
        // Moments as their fields show them: "S = '2020-01-01 23:59:59.999'"
        // takes the row whose field shows that moment.
        case ftDate:
            Manager.SetAsDateTime(Value, ShownMoment(ResultSet.GetDate(column)));
            break;
        case ftTime:
            Manager.SetAsDateTime(Value, ShownMoment(ResultSet.GetTime(column)));
            break;
        case ftDateTime:
            Manager.SetAsDateTime(Value, ShownMoment(ResultSet.GetTimestamp(column)));
            break;
        case ftWideString:
            Manager.SetAsUnicodeString(Value, ResultSet.GetUnicodeString(column));
            break;
        default:
            Manager.SetAsString(Value, ResultSet.GetString(column));
            break;
    }
}

}  // namespace

void LoadFilterVariables(const TDsFieldArray& Fields, IDsResultSet& ResultSet,
                         IDsVariablesList& Variables) {
    LoadFilterSlots(FilterSlotsOf(Fields, Variables, ResultSet.GetMetadata().get()), ResultSet);
}

TDsFilterSlots FilterSlotsOf(const TDsFieldArray& Fields, IDsVariablesList& Variables,
                             IDsResultSetMetadata* Metadata) {
    TDsFilterSlots slots;
    for (size_t i = 0; i < Fields.size(); ++i) {
        const TField* field = Fields[i];
        if (!field) continue;
        const int32_t column = field->GetFieldNo();
        const bool decimal = Metadata && field->GetDataType() == ftFloat && column >= 1 &&
                             column <= Metadata->GetColumnCount() &&
                             Metadata->GetColumnType(column) == stBigDecimal;
        slots.push_back({field, &Variables.ValueAt(static_cast<int32_t>(i)), decimal});
    }
    return slots;
}

void LoadFilterSlots(const TDsFilterSlots& Slots, IDsResultSet& ResultSet) {
    static const IDsVariantManager& manager = *DefaultVariantManager();
    for (const TDsFilterSlot& slot : Slots)
        LoadFieldValue(manager, *slot.Field, slot.Decimal, ResultSet, *slot.Value);
}

bool BindFilterSlots(const TDsFilterSlots& Slots, const TDsRowAccessor& Rows,
                     TDsFilterRowSlots& Bound) {
    // The kinds and values the default manager's SetAsInteger, SetAsFloat
    // and SetNull give (what LoadFilterSlots uses), from the cells that
    // GetInt, GetLong and GetDouble read.
    Bound.clear();
    for (const TDsFilterSlot& slot : Slots) {
        TDsFilterRowSlot bound{};
        bound.Value = slot.Value;
        const int32_t column = slot.Field->GetFieldNo();
        bool known;
        switch (slot.Field->GetDataType()) {
            case ftSmallint:
            case ftInteger:
            case ftAutoInc:
                known = Rows.ResolveFixedColumn(column, stByte, stInteger, bound.Column);
                break;
            case ftLargeint:
                known = Rows.ResolveFixedColumn(column, stByte, stLong, bound.Column);
                break;
            case ftFloat:
                known = Rows.ResolveFixedColumn(column, stDouble, stDouble, bound.Column);
                bound.Float = true;
                break;
            default:
                known = false;
                break;
        }
        if (!known) {
            Bound.clear();
            return false;
        }
        Bound.push_back(bound);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Statement parameters

namespace {

// The digits of a parameter's number that a double would not keep: a
// decimal of the platform of more than 15 significant digits, a wide
// decimal's double, an integer beyond 2^53; "." as the point. False for any
// other value.
bool ExactParamDigits(const Variant& Value, std::string& Digits) {
    switch (Value.VarType()) {
        case varDecimal: {
            Digits = Value.ToString();
            if (const char separator = FormatSettings().DecimalSeparator; separator != '.')
                std::replace(Digits.begin(), Digits.end(), separator, '.');
            TDsDecimal exact;
            return TryTextToDecimal(Digits, exact) && IsWiderThanDouble(exact);
        }
        case varDouble:
            Digits = Value.WideDecimalDigits();
            return !Digits.empty();
        case varInt64: {
            constexpr int64_t exactLimit = int64_t{1} << 53;
            if (Value.RawInt() >= -exactLimit && Value.RawInt() <= exactLimit) return false;
            Digits = IntToStr(Value.RawInt());
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

void SetStatementParameter(IDsPreparedStatement& Statement, int32_t Index, const TParam& Param) {
    if (Param.IsNull()) {
        Statement.SetNull(Index, ColumnTypeOfFieldType(Param.GetDataType()));
        return;
    }
    // A number of more digits than a double, a currency or a 64-bit integer
    // keeps goes by its digits.
    switch (Param.GetDataType()) {
        case ftFloat:
        case ftBCD:
        case ftCurrency:
        case ftLargeint:
            if (std::string digits; (Param.GetValue().VarType() != varInt64 || Param.GetDataType() != ftLargeint) &&
                                    ExactParamDigits(Param.GetValue(), digits)) {
                Statement.SetBigDecimalText(Index, digits);
                return;
            }
            break;
        default:
            break;
    }
    switch (Param.GetDataType()) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftGuid:
            Statement.SetString(Index, Param.GetAsString());
            break;
        case ftBytes:
        case ftVarBytes: {
            const std::string bytes = Param.GetAsString();
            Statement.SetBytes(Index, TByteDynArray(bytes.begin(), bytes.end()));
            break;
        }
        case ftSmallint:
            Statement.SetShort(Index, Param.GetAsSmallInt());
            break;
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            Statement.SetInt(Index, Param.GetAsInteger());
            break;
        case ftBCD:
            // A decimal given as a text goes by its digits.
            if (Param.GetValue().IsStringType())
                Statement.SetBigDecimalText(Index, Trim(Param.GetAsString()));
            else
                Statement.SetBigDecimal(Index, Param.GetAsCurrency());
            break;
        case ftBoolean:
            Statement.SetBoolean(Index, Param.GetAsBoolean());
            break;
        case ftFloat:
            Statement.SetDouble(Index, Param.GetAsFloat());
            break;
        case ftCurrency:
            Statement.SetBigDecimal(Index, Param.GetAsCurrency());
            break;
        case ftDate:
            Statement.SetDate(Index, Param.GetAsDateTime());
            break;
        case ftTime:
            Statement.SetTime(Index, Param.GetAsDateTime());
            break;
        case ftDateTime:
            Statement.SetTimestamp(Index, Param.GetAsDateTime());
            break;
        case ftBlob:
        case ftGraphic:
        case ftTypedBinary: {
            TStringStream stream(Param.GetAsBlob());
            Statement.SetBinaryStream(Index, &stream);
            break;
        }
        case ftMemo:
        case ftFmtMemo: {
            TStringStream stream(Param.GetAsMemo());
            Statement.SetAsciiStream(Index, &stream);
            break;
        }
        case ftLargeint:
            Statement.SetLong(Index, StrToInt64(Param.GetAsString()));
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Native date and time buffers

void DateTimeToFieldBuffer(TFieldType FieldType, TDateTime Value, void* Buffer) {
    switch (FieldType) {
        case ftDate: {
            const int32_t days = DateTimeToTimeStamp(Value).Date;
            std::memcpy(Buffer, &days, sizeof(int32_t));
            break;
        }
        case ftTime: {
            const int32_t msecs = DateTimeToTimeStamp(Value).Time;
            std::memcpy(Buffer, &msecs, sizeof(int32_t));
            break;
        }
        default: {
            const double msecs = DateTimeToMSecs(Value);
            std::memcpy(Buffer, &msecs, sizeof(double));
            break;
        }
    }
}

TDateTime FieldBufferToDateTime(TFieldType FieldType, const void* Buffer) {
    TTimeStamp stamp;
    switch (FieldType) {
        case ftDate:
            std::memcpy(&stamp.Date, Buffer, sizeof(int32_t));
            stamp.Time = 0;
            break;
        case ftTime:
            stamp.Date = DateDelta;
            std::memcpy(&stamp.Time, Buffer, sizeof(int32_t));
            break;
        default: {
            double msecs = 0;
            std::memcpy(&msecs, Buffer, sizeof(double));
            // Milliseconds that make no time stamp give day and time 0.
            if (std::isfinite(msecs) && msecs >= 0 && msecs < 1e18) return MSecsToDateTime(msecs);
            break;
        }
    }
    return TimeStampToDateTime(stamp);
}
