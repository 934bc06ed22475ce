#include "dbc/drivers/interbase/DsDbcInterbase6ResultSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/drivers/interbase/DsDbcInterbase6Utils.h"

using namespace InterbaseClient;

// ---------------------------------------------------------------------------
// TDsInterbase6ResultSet

TDsInterbase6ResultSet::TDsInterbase6ResultSet(const IDsStatementPtr& Statement,
                                               const std::string& SQL,
                                               TIscStatementBox StatementHandle,
                                               const std::string& CursorName,
                                               const IDsResultSQLDAPtr& SQLData, bool CachedBlob,
                                               bool RowDelivered)
    : TDsAbstractResultSet(Statement, SQL),
      FCachedBlob(CachedBlob),
      FCursorName(CursorName),
      FStatementHandle(std::move(StatementHandle)),
      FSQLData(SQLData),
      FIBConnection(std::dynamic_pointer_cast<IDsInterbase6Connection>(
          Statement ? Statement->GetConnection() : nullptr)),
      FRowDelivered(RowDelivered) {
    if (!FIBConnection) throw EDsSQLException(SConnectionIsNotOpened);
    FPlainDriver = FIBConnection->GetPlainDriver().get();
    FPlainDates = !dynamic_cast<IDsInterbase5PlainDriver*>(FPlainDriver);
    SetType(rtForwardOnly);
    SetConcurrency(rcReadOnly);
    Open();
}

TDsInterbase6ResultSet::~TDsInterbase6ResultSet() {
    try {
        DropStatementBox(FIBConnection->GetPlainDriver(), FStatementHandle);
    } catch (...) {
    }
}

void TDsInterbase6ResultSet::Open() {
    if (!FStatementHandle || *FStatementHandle == 0 || !FSQLData)
        throw EDsSQLException(SCanNotRetrieveResultSetData);
    FColumnsInfo.Clear();
    for (int32_t i = 0; i < FSQLData->GetFieldCount(); ++i) {
        TDsColumnInfo& info = FColumnsInfo.Add();
        info.ColumnType = FSQLData->GetSQLType(i);
        info.ColumnName = FSQLData->GetColumnName(i);
        info.TableName = FSQLData->GetRelationName(i);
        info.ColumnLabel = FSQLData->GetAliasName(i);
        if (info.ColumnType == stString || info.ColumnType == stUnicodeString ||
            info.ColumnType == stBytes)
            info.Precision = FSQLData->GetLength(i);
        info.Nullable = FSQLData->IsNullable(i) ? 1 : 0;
        info.Scale = FSQLData->GetScale(i);
        // Times keep ten-thousandths of a second.
        if (info.ColumnType == stTime || info.ColumnType == stTimestamp) info.Scale = 4;
        info.AutoIncrement = false;
        info.ReadOnly = info.TableName.empty() || info.ColumnName.empty() ||
                        info.ColumnName == "RDB$DB_KEY" || info.ColumnType == stUnknown;
    }
    // The conversions each column allows, asked once instead of on every read.
    FConvertible.assign(static_cast<size_t>(FColumnsInfo.GetCount()), 0);
    for (int32_t i = 0; i < FColumnsInfo.GetCount(); ++i)
        for (unsigned target = 0; target <= stBinaryStream; ++target)
            if (CheckConversion(FColumnsInfo[i].ColumnType, static_cast<TDsSQLType>(target)))
                FConvertible[static_cast<size_t>(i)] |= uint32_t{1} << target;
    FVars = FSQLData->GetXSQLDA()->sqlvar;
    TDsAbstractResultSet::Open();
}

bool TDsInterbase6ResultSet::Next() {
    if (FClosed) return false;
    RaiseFailedFetch();
    if ((FMaxRows > 0 && FLastRowNo >= FMaxRows) || FResultSetType != rtForwardOnly ||
        FFetchStat != 0)
        return false;
    if (FRowDelivered) {
        // The one row came with the execution.
        FFetchStat = FRowNo == 0 ? 0 : FetchEndOfCursor;
    } else {
        // The library writes the vector on every call (its entries and
        // their end), so one vector serves every row, cleared once.
        TIscStatusVector& status = FFetchStatus;
        FFetchStat = FPlainDriver->isc_dsql_fetch(status.data(), FStatementHandle.get(),
                                                  FIBConnection->GetDialect(), FSQLData->GetXSQLDA());
        if (status[0] == 1 && status[1] > 0)
            KeepFetchFailure([&] { CheckStatusVector(FIBConnection->GetPlainDriver(), status, lcOther, ""); });
    }
    FSQLData->ClearCache();
    if (FFetchStat != 0) return false;
    ++FRowNo;
    FLastRowNo = FRowNo;
    return true;
}

void TDsInterbase6ResultSet::Close() {
    if (FStatementHandle) {
        const IDsInterbasePlainDriverPtr plain = FIBConnection->GetPlainDriver();
        FSQLData.reset();
        DropStatementBox(plain, FStatementHandle);
    }
    TDsAbstractResultSet::Close();
}

int32_t TDsInterbase6ResultSet::Field(int32_t ColumnIndex, TDsSQLType TargetType) {
    const size_t field = static_cast<size_t>(ColumnIndex) - 1;
    // The checks raise their errors on the slow path.
    static_assert(stBinaryStream < 32, "a column's conversions are 32 bits");
    if (FClosed || field >= FConvertible.size() || TargetType > stBinaryStream ||
        !(FConvertible[field] >> TargetType & 1))
        CheckColumnConvertion(ColumnIndex, TargetType);
    return ColumnIndex - 1;
}

bool TDsInterbase6ResultSet::IsNull(int32_t ColumnIndex) {
    CheckClosed();
    if (ColumnIndex < 1 || ColumnIndex > FColumnsInfo.GetCount())
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    return FSQLData->IsNull(ColumnIndex - 1);
}

namespace {

template <typename T>
T Load(const char* Data) {
    T value;
    std::memcpy(&value, Data, sizeof value);
    return value;
}

// The value of an unscaled SMALLINT, INTEGER or BIGINT variable; false for
// any other variable (read through the descriptor then).
bool PlainInteger(const XSQLVAR& Var, int64_t& Value) {
    if (Var.sqlscale != 0) return false;
    switch (Var.sqltype & ~1) {
        case SQL_SHORT: Value = Load<int16_t>(Var.sqldata); return true;
        case SQL_LONG: Value = Load<int32_t>(Var.sqldata); return true;
        case SQL_INT64: Value = Load<int64_t>(Var.sqldata); return true;
        default: return false;
    }
}

// The value of a DOUBLE PRECISION variable (scaled or not: its value is the
// double); false for any other variable.
bool PlainDouble(const XSQLVAR& Var, double& Value) {
    if ((Var.sqltype & ~1) != SQL_DOUBLE) return false;
    Value = Load<double>(Var.sqldata);
    return true;
}

// The value of a DOUBLE PRECISION variable or of a scaled SMALLINT, INTEGER
// or BIGINT one, as the descriptor's GetDouble reads it; false for any
// other variable.
bool PlainReal(const XSQLVAR& Var, double& Value) {
    if (PlainDouble(Var, Value)) return true;
    if (Var.sqlscale >= 0) return false;
    int64_t unscaled = 0;
    switch (Var.sqltype & ~1) {
        case SQL_SHORT: unscaled = Load<int16_t>(Var.sqldata); break;
        case SQL_LONG: unscaled = Load<int32_t>(Var.sqldata); break;
        case SQL_INT64: unscaled = Load<int64_t>(Var.sqldata); break;
        default: return false;
    }
    Value = static_cast<double>(ScaledIntegerValue(unscaled, Var.sqlscale));
    return true;
}

// The moment of a TIMESTAMP variable; false for any other variable.
bool PlainTimestamp(const XSQLVAR& Var, TDateTime& Value) {
    if ((Var.sqltype & ~1) != SQL_TIMESTAMP) return false;
    Value = DateTimeOfIscTimestamp(Load<ISC_TIMESTAMP>(Var.sqldata));
    return true;
}

// The text of a VARCHAR variable; false for any other variable.
bool PlainText(const XSQLVAR& Var, std::string& Value) {
    if ((Var.sqltype & ~1) != SQL_VARYING || Var.sqlscale != 0) return false;
    const size_t room = static_cast<size_t>(std::max<int16_t>(Var.sqllen, 0));
    Value.assign(Var.sqldata + 2, std::min<size_t>(Load<uint16_t>(Var.sqldata), room));
    return true;
}

}  // namespace

// A null reads as the type's empty value; the common column types are read
// from the variable at once, the others through the descriptor's conversions.
#define QV_IB_GETTER(Type, Name, SqlType, Plain, PlainType)                             \
    Type TDsInterbase6ResultSet::Name(int32_t ColumnIndex) {                            \
        const int32_t field = Field(ColumnIndex, SqlType);                              \
        const XSQLVAR& var = FVars[field];                                              \
        FLastWasNull = var.sqlind && *var.sqlind == -1;                                 \
        if (FLastWasNull) return Type{};                                                \
        if (PlainType value; Plain(var, value)) return static_cast<Type>(std::move(value)); \
        return FSQLData->Name(field);                                                   \
    }

// The descriptor's conversion, for the types without a read of their own.
#define QV_IB_CONVERTED(Type, Name, SqlType)                                            \
    Type TDsInterbase6ResultSet::Name(int32_t ColumnIndex) {                            \
        const int32_t field = Field(ColumnIndex, SqlType);                              \
        const Type result = FSQLData->Name(field);                                      \
        FLastWasNull = FSQLData->IsNull(field);                                         \
        return result;                                                                  \
    }

QV_IB_GETTER(std::string, GetString, stString, PlainText, std::string)
QV_IB_GETTER(int8_t, GetByte, stByte, PlainInteger, int64_t)
QV_IB_GETTER(int16_t, GetShort, stShort, PlainInteger, int64_t)
QV_IB_GETTER(int32_t, GetInt, stInteger, PlainInteger, int64_t)
QV_IB_GETTER(int64_t, GetLong, stLong, PlainInteger, int64_t)
QV_IB_GETTER(float, GetFloat, stFloat, PlainDouble, double)
QV_IB_GETTER(double, GetDouble, stDouble, PlainReal, double)
QV_IB_GETTER(TDateTime, GetTimestamp, stTimestamp, PlainTimestamp, TDateTime)
QV_IB_CONVERTED(bool, GetBoolean, stBoolean)
QV_IB_CONVERTED(long double, GetBigDecimal, stBigDecimal)
QV_IB_CONVERTED(TByteDynArray, GetBytes, stBytes)
QV_IB_CONVERTED(TDateTime, GetTime, stTime)

#undef QV_IB_CONVERTED
#undef QV_IB_GETTER

bool TDsInterbase6ResultSet::PlainDay(const XSQLVAR& Var, TDateTime& Value) const {
    if (PlainTimestamp(Var, Value)) {
        Value = std::trunc(Value);
        return true;
    }
    // A client that cannot decode dates leaves them to the descriptor, which
    // raises its error.
    if ((Var.sqltype & ~1) != SQL_TYPE_DATE || !FPlainDates) return false;
    Value = DateOfIscDate(Load<ISC_DATE>(Var.sqldata));
    return true;
}

TDateTime TDsInterbase6ResultSet::GetDate(int32_t ColumnIndex) {
    const int32_t field = Field(ColumnIndex, stDate);
    const XSQLVAR& var = FVars[field];
    FLastWasNull = var.sqlind && *var.sqlind == -1;
    if (FLastWasNull) return 0;
    if (TDateTime value; PlainDay(var, value)) return value;
    return FSQLData->GetDate(field);
}

bool TDsInterbase6ResultSet::ReadCell(TDsRowAccessor& Row, int32_t Column, TDsSQLType Type) {
    const XSQLVAR& var = FVars[Column - 1];
    if (var.sqlind && *var.sqlind == -1) {
        // The getters of these types answer null (the value under a null is
        // never read).
        switch (Type) {
            case stInteger:
            case stLong:
            case stDouble:
            case stString:
            case stDate:
            case stTimestamp: Row.SetNull(Column); return true;
            default: return false;
        }
    }
    const int code = var.sqltype & ~1;
    switch (Type) {
        case stInteger:
        case stLong: {
            int64_t value = 0;
            if (!PlainInteger(var, value)) return false;
            if (Type == stInteger)
                Row.SetInt(Column, static_cast<int32_t>(value));
            else
                Row.SetLong(Column, value);
            return true;
        }
        case stDouble: {
            double value = 0;
            if (!PlainDouble(var, value)) return false;
            Row.SetDouble(Column, value);
            return true;
        }
        case stString: {
            if (code != SQL_VARYING || var.sqlscale != 0) return false;
            const size_t room = static_cast<size_t>(std::max<int16_t>(var.sqllen, 0));
            const std::string_view text(var.sqldata + 2, std::min<size_t>(Load<uint16_t>(var.sqldata), room));
            // A String column of the row takes the text at once.
            if (Column <= Row.GetColumnCount() && Row.ColumnTypeOf(Column) == stString)
                Row.FillString(Column, text);
            else
                Row.SetString(Column, text);
            return true;
        }
        // A scaled integer as the decimal of its text (every digit, the
        // fraction's trailing zeros dropped).
        case stBigDecimal: {
            if (var.sqlscale >= 0 || (code != SQL_SHORT && code != SQL_LONG && code != SQL_INT64))
                return false;
            // The zeros dropped in 64 bits, where dividing by ten is cheap.
            int64_t unscaled = code == SQL_SHORT  ? Load<int16_t>(var.sqldata)
                               : code == SQL_LONG ? Load<int32_t>(var.sqldata)
                                                  : Load<int64_t>(var.sqldata);
            int32_t scale = unscaled == 0 ? 0 : std::min(-var.sqlscale, 18);
            while (scale > 0 && unscaled % 10 == 0) {
                unscaled /= 10;
                --scale;
            }
            Row.FillDecimal(Column, TDsDecimal{unscaled, scale});
            return true;
        }
        case stDate: {
            TDateTime value = 0;
            if (PlainDay(var, value))
                Row.SetDate(Column, value);
            else if (code == SQL_TYPE_DATE)
                Row.SetDate(Column, FSQLData->GetDate(Column - 1));
            else
                return false;
            return true;
        }
        case stTimestamp: {
            TDateTime value = 0;
            if (!PlainTimestamp(var, value)) return false;
            Row.SetTimestamp(Column, value);
            return true;
        }
        default: return false;
    }
}

void TDsInterbase6ResultSet::ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    const int32_t count = Columns.GetCount();
    if (FClosed || !FSQLData || !FVars || count > FColumnsInfo.GetCount()) {
        TDsAbstractResultSet::ReadRow(Row, Columns);
        return;
    }
    for (int32_t i = 1; i <= count; ++i) {
        const TDsSQLType type = Columns[i - 1].ColumnType;
        // The own type of the column only: another asks the getter's checks.
        if (type != FColumnsInfo[i - 1].ColumnType || !ReadCell(Row, i, type))
            ReadColumnByGetters(*this, this, Row, i, type);
    }
    FLastWasNull = count > 0 && FSQLData->IsNull(count - 1);
}

IDsBlobPtr TDsInterbase6ResultSet::GetBlob(int32_t ColumnIndex) {
    CheckClosed();
    CheckBlobColumn(ColumnIndex);
    const int32_t field = ColumnIndex - 1;
    FLastWasNull = FSQLData->IsNull(field);
    if (FLastWasNull) return nullptr;
    const ISC_QUAD blobId = FSQLData->GetQuad(field);
    if (!FCachedBlob) return std::make_shared<TDsInterbase6Blob>(FIBConnection, blobId);
    const std::string data =
        ReadWholeBlob(FIBConnection->GetPlainDriver(), FIBConnection->GetDBHandle(),
                      FIBConnection->GetTrHandle(), blobId);
    return std::make_shared<TDsAbstractBlob>(data.data(), static_cast<int32_t>(data.size()));
}

std::string TDsInterbase6ResultSet::GetCursorName() { return FCursorName; }

bool TDsInterbase6ResultSet::MoveAbsolute(int32_t) { RaiseForwardOnlyException(); }

// ---------------------------------------------------------------------------
// TDsInterbase6Blob

TDsInterbase6Blob::TDsInterbase6Blob(const IDsInterbase6ConnectionPtr& Connection,
                                     const ISC_QUAD& BlobId)
    : FConnection(Connection), FBlobId(BlobId) {}

void TDsInterbase6Blob::ReadBlob() {
    if (FLoaded) return;
    const std::string data = ReadWholeBlob(FConnection->GetPlainDriver(),
                                           FConnection->GetDBHandle(),
                                           FConnection->GetTrHandle(), FBlobId);
    Assign(data.data(), data.size());
    FUpdated = false;
    FLoaded = true;
}

bool TDsInterbase6Blob::IsEmpty() {
    ReadBlob();
    return TDsAbstractBlob::IsEmpty();
}
std::string TDsInterbase6Blob::GetString() {
    ReadBlob();
    return TDsAbstractBlob::GetString();
}
std::u16string TDsInterbase6Blob::GetUnicodeString() {
    ReadBlob();
    return TDsAbstractBlob::GetUnicodeString();
}
TByteDynArray TDsInterbase6Blob::GetBytes() {
    ReadBlob();
    return TDsAbstractBlob::GetBytes();
}
std::unique_ptr<TStream> TDsInterbase6Blob::GetStream() {
    ReadBlob();
    return TDsAbstractBlob::GetStream();
}

void TDsInterbase6Blob::SetString(const std::string& Value) {
    TDsAbstractBlob::SetString(Value);
    FLoaded = true;
}
void TDsInterbase6Blob::SetUnicodeString(const std::u16string& Value) {
    TDsAbstractBlob::SetUnicodeString(Value);
    FLoaded = true;
}
void TDsInterbase6Blob::SetBytes(const TByteDynArray& Value) {
    TDsAbstractBlob::SetBytes(Value);
    FLoaded = true;
}
void TDsInterbase6Blob::SetStream(TStream* Value) {
    TDsAbstractBlob::SetStream(Value);
    FLoaded = true;
}
void TDsInterbase6Blob::Clear() {
    TDsAbstractBlob::Clear();
    FLoaded = true;
}

IDsBlobPtr TDsInterbase6Blob::Clone() {
    return std::make_shared<TDsInterbase6Blob>(FConnection, FBlobId);
}
