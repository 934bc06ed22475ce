#include "dbc/drivers/ado/DsDbcAdoResultSet.h"

#include <cmath>

#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/ado/DsDbcAdoUtils.h"
#include "rtl/DateUtils.h"

namespace {

std::string TrimTrailingSpaces(std::string Text) {
    while (!Text.empty() && Text.back() == ' ') Text.pop_back();
    return Text;
}

std::u16string TrimTrailingSpaces(std::u16string Text) {
    while (!Text.empty() && Text.back() == u' ') Text.pop_back();
    return Text;
}

// Whether a text Variant ends with a blank, which the text getters drop.
bool EndsWithBlank(const Variant& Value) {
    if (Value.BaseType() == varOleStr) return !Value.RawWide().empty() && Value.RawWide().back() == u' ';
    return Value.BaseType() == varString && !Value.RawString().empty() && Value.RawString().back() == ' ';
}

// Reads with Convert; any failure gives Default.
template <typename T, typename TConvert>
T Converted(const Variant& Value, T Default, TConvert Convert) {
    try {
        return Convert(Value);
    } catch (const std::exception&) {
        return Default;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsAdoResultSet

TDsAdoResultSet::TDsAdoResultSet(const IDsStatementPtr& Statement, const std::string& SQL,
                                 const Recordset15Ptr& AdoRecordSet)
    : TDsAbstractResultSet(Statement, SQL), FAdoRecordSet(AdoRecordSet) {
    Open();
}

TDsAdoResultSet::~TDsAdoResultSet() = default;

void TDsAdoResultSet::Open() {
    if (!FAdoRecordSet || FAdoRecordSet->GetState() == adStateClosed)
        throw EDsSQLException(SCanNotRetrieveResultSetData);

    std::vector<DBCOLUMNINFO> descriptions;
    if (auto info = std::dynamic_pointer_cast<IColumnsInfo>(FAdoRecordSet->GetRowset()))
        info->GetColumnInfo(descriptions);
    // The bookmark column describes no field.
    if (!descriptions.empty() && descriptions.front().iOrdinal == 0)
        descriptions.erase(descriptions.begin());

    FColumnsInfo.Clear();
    Fields& fields = FAdoRecordSet->GetFields();
    FColumnCount = fields.GetCount();
    FFieldTypes.assign(static_cast<size_t>(FColumnCount), adEmpty);

    bool hasAutoIncrement = false;
    if (FColumnCount >= 1) {
        Properties& properties = fields.Item(0)->GetProperties();
        for (int32_t i = 0; i < properties.GetCount() && !hasAutoIncrement; ++i)
            hasAutoIncrement = properties.Item(i)->GetName() == "ISAUTOINCREMENT";
    }

    for (int32_t i = 0; i < FColumnCount; ++i) {
        FieldPtr field = fields.Item(i);
        // A field without a description of its own is neither writable nor
        // long.
        const uint32_t flags = static_cast<size_t>(i) < descriptions.size()
                                   ? descriptions[static_cast<size_t>(i)].dwFlags
                                   : 0;
        TDsColumnInfo& column = FColumnsInfo.Add();
        column.ColumnLabel = field->GetName();
        column.ColumnName = field->GetName();
        const int32_t type = field->GetType();
        column.ColumnType = MapAdoTypeToSQLType(type);
        // An unsigned column is read as a kind that holds every value of it:
        // as its signed kind, 4294967295 read as -1 and an unsigned BIGINT
        // past the signed range as 0, which a post writing every column
        // stored.
        if (type == adUnsignedSmallInt) column.ColumnType = stInteger;
        if (type == adUnsignedInt) column.ColumnType = stLong;
        if (type == adUnsignedBigInt) column.ColumnType = stBigDecimal;
        const int32_t size = std::max(field->GetDefinedSize(), 0);
        // A long text or bytes column tells a size its provider chooses,
        // not one the server keeps to: it is bounded by none.
        const bool stream = column.ColumnType == stAsciiStream || column.ColumnType == stUnicodeStream ||
                            column.ColumnType == stBinaryStream;
        column.ColumnDisplaySize = stream ? 0 : size;
        column.Precision = size;
        // A decimal's places: Locate and Lookup tell keys apart by them.
        if (column.ColumnType == stBigDecimal) column.Scale = field->GetNumericScale();
        // A time or time stamp may keep a second's fraction finer than a
        // row's milliseconds: told, an update leaves it to the server and
        // finds the row without it.
        if (column.ColumnType == stTime || column.ColumnType == stTimestamp)
            column.Scale = field->GetNumericScale();
        column.Currency = type == adCurrency;
        column.Signed = type == adSmallInt || type == adInteger || type == adSingle ||
                        type == adDouble || type == adCurrency || type == adDecimal ||
                        type == adTinyInt || type == adBigInt || type == adNumeric;
        if (hasAutoIncrement)
            column.AutoIncrement =
                field->GetProperties().Item("ISAUTOINCREMENT")->GetValue().ToBoolean();
        const bool canWrite = (flags & (DBCOLUMNFLAGS_WRITE | DBCOLUMNFLAGS_WRITEUNKNOWN)) != 0;
        column.Writable = canWrite &&
                          !field->GetProperties().Item("BASECOLUMNNAME")->GetValue().IsNull() &&
                          !column.AutoIncrement;
        column.ReadOnly = !(canWrite && !column.AutoIncrement);
        column.Searchable = (flags & DBCOLUMNFLAGS_ISLONG) == 0;
        if (flags & DBCOLUMNFLAGS_ISLONG) {
            if (column.ColumnType == stString) column.ColumnType = stAsciiStream;
            if (column.ColumnType == stUnicodeString) column.ColumnType = stUnicodeStream;
        }
        FFieldTypes[static_cast<size_t>(i)] = type;
    }
    FFirstFetch = true;
    TDsAbstractResultSet::Open();
}

void TDsAdoResultSet::Close() {
    FAdoRecordSet.reset();
    TDsAbstractResultSet::Close();
}

bool TDsAdoResultSet::Next() {
    CheckClosed();
    if (FAdoRecordSet->GetBOF() && FAdoRecordSet->GetEOF()) return false;
    if (FAdoRecordSet->GetBOF())
        FAdoRecordSet->MoveFirst();
    else if (!FAdoRecordSet->GetEOF() && !FFirstFetch)
        FAdoRecordSet->MoveNext();
    FFirstFetch = false;
    const bool onRow = !FAdoRecordSet->GetEOF();
    FRowNo = onRow ? FAdoRecordSet->GetAbsolutePosition() : FAdoRecordSet->GetRecordCount() + 1;
    return onRow;
}

bool TDsAdoResultSet::MoveAbsolute(int32_t Row) {
    CheckClosed();
    if (FAdoRecordSet->GetEOF() || FAdoRecordSet->GetBOF()) FAdoRecordSet->MoveFirst();
    if (Row > 0)
        FAdoRecordSet->Move(Row - 1, adBookmarkFirst);
    else
        FAdoRecordSet->Move(-Row - 1, adBookmarkLast);
    FFirstFetch = false;
    const bool onRow = !FAdoRecordSet->GetEOF() && !FAdoRecordSet->GetBOF();
    if (onRow) FRowNo = FAdoRecordSet->GetAbsolutePosition();
    return onRow;
}

int32_t TDsAdoResultSet::GetRow() {
    CheckClosed();
    if (FAdoRecordSet->GetEOF() || FAdoRecordSet->GetBOF()) return -1;
    return FAdoRecordSet->GetAbsolutePosition();
}

const Variant& TDsAdoResultSet::Value(int32_t ColumnIndex) {
    CheckClosed();
    if (ColumnIndex < 1 || ColumnIndex > FColumnCount)
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    return FAdoRecordSet->GetFields().Item(ColumnIndex - 1)->GetValue();
}

bool TDsAdoResultSet::IsNull(int32_t ColumnIndex) {
    const Variant& value = Value(ColumnIndex);
    return value.IsNull() || value.IsEmpty() || IsTextOfNoMoment(ColumnIndex, value);
}

bool TDsAdoResultSet::IsTextOfNoMoment(int32_t ColumnIndex, const Variant& Value) const {
    if (!Value.IsStringType()) return false;
    const TDsSQLType type = FColumnsInfo[ColumnIndex - 1].ColumnType;
    return type == stTime || type == stDate || type == stTimestamp;
}

bool TDsAdoResultSet::CheckNull(int32_t ColumnIndex) {
    FLastWasNull = IsNull(ColumnIndex);
    return FLastWasNull;
}

// A decimal reads as SQL writes it, every digit and "." as the point: in
// the locale's form ("1234,5") no reader took it for a number, and the row
// kept it through a float.
std::string TDsAdoResultSet::GetString(int32_t ColumnIndex) {
    if (CheckNull(ColumnIndex)) return {};
    const Variant& value = Value(ColumnIndex);
    if (value.BaseType() == varDecimal) return DecimalText(value);
    return TrimTrailingSpaces(value.ToString());
}

std::u16string TDsAdoResultSet::GetUnicodeString(int32_t ColumnIndex) {
    if (CheckNull(ColumnIndex)) return {};
    const Variant& value = Value(ColumnIndex);
    if (value.BaseType() == varDecimal) return Utf8ToUtf16(DecimalText(value));
    return TrimTrailingSpaces(value.ToWideString());
}

bool TDsAdoResultSet::GetBoolean(int32_t ColumnIndex) {
    if (CheckNull(ColumnIndex)) return false;
    return Converted(Value(ColumnIndex), false, [](const Variant& V) { return V.ToBoolean(); });
}

int8_t TDsAdoResultSet::GetByte(int32_t ColumnIndex) { return static_cast<int8_t>(GetInt(ColumnIndex)); }

int16_t TDsAdoResultSet::GetShort(int32_t ColumnIndex) {
    return static_cast<int16_t>(GetInt(ColumnIndex));
}

int32_t TDsAdoResultSet::GetInt(int32_t ColumnIndex) {
    if (CheckNull(ColumnIndex)) return 0;
    return Converted(Value(ColumnIndex), 0, [](const Variant& V) { return V.ToInteger(); });
}

int64_t TDsAdoResultSet::GetLong(int32_t ColumnIndex) {
    if (CheckNull(ColumnIndex)) return 0;
    return Converted(Value(ColumnIndex), static_cast<int64_t>(0),
                     [](const Variant& V) { return V.ToInt64(); });
}

double TDsAdoResultSet::GetDouble(int32_t ColumnIndex) {
    if (CheckNull(ColumnIndex)) return 0;
    return Converted(Value(ColumnIndex), 0.0, [](const Variant& V) { return V.ToDouble(); });
}

float TDsAdoResultSet::GetFloat(int32_t ColumnIndex) {
    return static_cast<float>(GetDouble(ColumnIndex));
}

long double TDsAdoResultSet::GetBigDecimal(int32_t ColumnIndex) {
    if (CheckNull(ColumnIndex)) return 0;
    return Converted(Value(ColumnIndex), 0.0L, [](const Variant& V) { return V.ToExtended(); });
}

TDateTime TDsAdoResultSet::GetDate(int32_t ColumnIndex) { return GetDouble(ColumnIndex); }
TDateTime TDsAdoResultSet::GetTime(int32_t ColumnIndex) { return GetDouble(ColumnIndex); }
TDateTime TDsAdoResultSet::GetTimestamp(int32_t ColumnIndex) { return GetDouble(ColumnIndex); }

TByteDynArray TDsAdoResultSet::GetBytes(int32_t ColumnIndex) {
    if (CheckNull(ColumnIndex)) return {};
    return VariantToBytes(Value(ColumnIndex));
}

IDsBlobPtr TDsAdoResultSet::GetBlob(int32_t ColumnIndex) {
    if (CheckNull(ColumnIndex)) return std::make_shared<TDsAbstractBlob>();
    const Variant& value = Value(ColumnIndex);
    if (value.IsArray()) {
        const TByteDynArray bytes = VariantToBytes(value);
        return std::make_shared<TDsAbstractBlob>(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    auto blob = std::make_shared<TDsAbstractBlob>();
    blob->SetString(value.ToString());
    return blob;
}

void TDsAdoResultSet::ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    TDsAbstractResultSet::ReadRow(Row, Columns);
    // A time beyond a day (the server's TIME holds hundreds of hours, and
    // times below zero) has no time of day to be read as: it reads as null
    // and stays as stored, never written back as null nor as another time.
    // A text read without the blanks that end it is no longer the stored
    // one: a post leaves it to the server while unchanged, where one
    // writing every column stored it cut ('a  ' became 'a'). A long text
    // is kept whole, as its blob reads.
    for (int32_t i = 1; i <= Columns.GetCount() && i <= FColumnCount; ++i) {
        const Variant& value = Value(i);
        if (IsTextOfNoMoment(i, value)) {
            Row.MarkInexact(i);
            continue;
        }
        if (!value.IsStringType() || !EndsWithBlank(value)) continue;
        const TDsSQLType type = Columns[i - 1].ColumnType;
        if (type == stAsciiStream)
            Row.SetBlobText(i, value.ToString());
        else if (type == stString || type == stUnicodeString)
            Row.MarkInexact(i);
    }
}

// ---------------------------------------------------------------------------
// TDsAdoCachedResolver

TDsAdoCachedResolver::TDsAdoCachedResolver(const Connection15Ptr& AdoConnection,
                                           const IDsStatementPtr& Statement,
                                           const IDsResultSetMetadataPtr& Metadata)
    : TDsGenericCachedResolver(Statement, Metadata), FIdentityCommand(CoCommand::Create()) {
    FIdentityCommand->SetActiveConnection(AdoConnection);
    FIdentityCommand->SetCommandText("SELECT @@IDENTITY");
    FIdentityCommand->SetCommandType(adCmdText);
}

void TDsAdoCachedResolver::PostUpdates(const IDsCachedResultSetPtr& Sender,
                                       TDsRowUpdateType UpdateType,
                                       TDsRowAccessor* OldRowAccessor,
                                       TDsRowAccessor* NewRowAccessor) {
    // Told before the row changes.
    std::vector<int32_t> finer;
    if (UpdateType == utInserted || UpdateType == utModified)
        finer = FinerThanKept(UpdateType, *OldRowAccessor, *NewRowAccessor);
    TDsGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
    if (UpdateType == utInserted) TakeIdentity(OldRowAccessor, NewRowAccessor);
    if (!finer.empty()) ReadBackColumns(*NewRowAccessor, finer);
}

void TDsAdoCachedResolver::TakeIdentity(TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) {
    const int32_t column = GetAutoColumnIndex();
    if (column <= 0 || !OldRowAccessor->IsNull(column)) return;
    Variant affected;
    Recordset15Ptr rows = FIdentityCommand->Execute(affected, Variant::Null(), 0);
    if (rows && rows->GetState() == adStateOpen && rows->GetRecordCount() > 0) {
        const Variant& value = rows->GetFields().Item(0)->GetValue();
        if (!value.IsNull()) NewRowAccessor->SetLong(column, value.ToInt64());
    }
}

std::vector<int32_t> TDsAdoCachedResolver::FinerThanKept(TDsRowUpdateType UpdateType, TDsRowAccessor& OldRow,
                                                         TDsRowAccessor& NewRow) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    std::vector<int32_t> columns;
    for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i) {
        if (!HasTable(i) || !HasName(i) || !metadata->IsWritable(i) || NewRow.IsNull(i)) continue;
        if (UpdateType == utModified && !ColumnWritten(OldRow, NewRow, i)) continue;
        const TDsSQLType type = metadata->GetColumnType(i);
        const int32_t scale = metadata->GetScale(i);
        bool isNull = false;
        if (type == stBigDecimal) {
            const std::string text = NewRow.GetString(i, isNull);
            const size_t point = text.find('.');
            if (point != std::string::npos && text.find_first_not_of("0123456789", point + 1) == std::string::npos &&
                static_cast<int64_t>(text.size() - point - 1) > scale)
                columns.push_back(i);
        } else if (type == stDouble && static_cast<size_t>(i) <= FFieldTypes.size() &&
                   FFieldTypes[static_cast<size_t>(i - 1)] == adSingle) {
            const double value = NewRow.GetDouble(i, isNull);
            if (std::isfinite(value) && static_cast<double>(static_cast<float>(value)) != value)
                columns.push_back(i);
        } else if ((type == stTime || type == stTimestamp) && scale < 3) {
            int hour, minute, second, msec;
            DecodeTime(type == stTime ? NewRow.GetTime(i, isNull) : NewRow.GetTimestamp(i, isNull), hour, minute,
                       second, msec);
            if (msec != 0) columns.push_back(i);
        }
    }
    return columns;
}

void TDsAdoCachedResolver::ReadBackColumns(TDsRowAccessor& Row, const std::vector<int32_t>& Columns) {
    // Found by the key or by the other columns: the values read back are
    // not yet those the row holds.
    if (ReadColumnsBack(Row, Columns, Columns, "") != rbRead)
        for (const int32_t column : Columns) Row.MarkInexact(column);
}
