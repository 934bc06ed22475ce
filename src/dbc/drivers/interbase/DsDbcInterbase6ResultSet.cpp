#include "dbc/drivers/interbase/DsDbcInterbase6ResultSet.h"

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"

using namespace InterbaseClient;

// ---------------------------------------------------------------------------
// TDsInterbase6ResultSet

TDsInterbase6ResultSet::TDsInterbase6ResultSet(const IDsStatementPtr& Statement,
                                               const std::string& SQL,
                                               isc_stmt_handle StatementHandle,
                                               const std::string& CursorName,
                                               const IDsResultSQLDAPtr& SQLData, bool CachedBlob,
                                               bool RowDelivered)
    : TDsAbstractResultSet(Statement, SQL),
      FCachedBlob(CachedBlob),
      FCursorName(CursorName),
      FStatementHandle(StatementHandle),
      FSQLData(SQLData),
      FIBConnection(std::dynamic_pointer_cast<IDsInterbase6Connection>(
          Statement ? Statement->GetConnection() : nullptr)),
      FRowDelivered(RowDelivered) {
    if (!FIBConnection) throw EDsSQLException(SConnectionIsNotOpened);
    SetType(rtForwardOnly);
    SetConcurrency(rcReadOnly);
    Open();
}

TDsInterbase6ResultSet::~TDsInterbase6ResultSet() {
    try {
        if (FStatementHandle != 0) DropStatement(FIBConnection->GetPlainDriver(), FStatementHandle);
    } catch (...) {
    }
}

void TDsInterbase6ResultSet::Open() {
    if (FStatementHandle == 0 || !FSQLData) throw EDsSQLException(SCanNotRetrieveResultSetData);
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
    TDsAbstractResultSet::Open();
}

bool TDsInterbase6ResultSet::Next() {
    if (FClosed) return false;
    if ((FMaxRows > 0 && FLastRowNo >= FMaxRows) || FResultSetType != rtForwardOnly ||
        FFetchStat != 0)
        return false;
    if (FRowDelivered) {
        // The one row came with the execution.
        FFetchStat = FRowNo == 0 ? 0 : FetchEndOfCursor;
    } else {
        TIscStatusVector status{};
        FFetchStat = FIBConnection->GetPlainDriver()->isc_dsql_fetch(
            status.data(), &FStatementHandle, FIBConnection->GetDialect(), FSQLData->GetXSQLDA());
        if (status[0] == 1 && status[1] > 0)
            CheckStatusVector(FIBConnection->GetPlainDriver(), status, lcOther, "");
    }
    FSQLData->ClearCache();
    if (FFetchStat != 0) return false;
    ++FRowNo;
    FLastRowNo = FRowNo;
    return true;
}

void TDsInterbase6ResultSet::Close() {
    if (FStatementHandle != 0) {
        const IDsInterbasePlainDriverPtr plain = FIBConnection->GetPlainDriver();
        FSQLData.reset();
        DropStatement(plain, FStatementHandle);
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

std::string TDsInterbase6ResultSet::GetString(int32_t ColumnIndex) {
    const int32_t field = Field(ColumnIndex, stString);
    FLastWasNull = FSQLData->IsNull(field);
    return FSQLData->GetString(field);
}

#define QV_IB_GETTER(Type, Name, SqlType)                              \
    Type TDsInterbase6ResultSet::Name(int32_t ColumnIndex) {           \
        const int32_t field = Field(ColumnIndex, SqlType);             \
        const Type result = FSQLData->Name(field);                     \
        FLastWasNull = FSQLData->IsNull(field);                        \
        return result;                                                 \
    }

QV_IB_GETTER(bool, GetBoolean, stBoolean)
QV_IB_GETTER(int8_t, GetByte, stByte)
QV_IB_GETTER(int16_t, GetShort, stShort)
QV_IB_GETTER(int32_t, GetInt, stInteger)
QV_IB_GETTER(int64_t, GetLong, stLong)
QV_IB_GETTER(float, GetFloat, stFloat)
QV_IB_GETTER(double, GetDouble, stDouble)
QV_IB_GETTER(long double, GetBigDecimal, stBigDecimal)
QV_IB_GETTER(TByteDynArray, GetBytes, stBytes)
QV_IB_GETTER(TDateTime, GetDate, stDate)
QV_IB_GETTER(TDateTime, GetTime, stTime)
QV_IB_GETTER(TDateTime, GetTimestamp, stTimestamp)

#undef QV_IB_GETTER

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
