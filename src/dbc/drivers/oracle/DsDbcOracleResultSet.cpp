/*
 * Reads an Oracle query through OCI, one row at a time. Construction calls Open, which describes
 * the statement and defines a buffer in FOutVars for each column; the first Next executes it and
 * later calls fetch into the same buffers. The getters go through GetColumnVar, which checks the
 * index and records in FLastWasNull whether the value was null, and then convert from the buffer's
 * external type. Large objects are read through TDsOracleBlob, which loads the content behind a
 * locator, or creates and writes a temporary one.
 */
#include "dbc/drivers/oracle/DsDbcOracleResultSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/oracle/DsDbcOracle.h"
#include "rtl/DateUtils.h"

namespace {

// A cast of a null pointer gives null, so a missing connection and one of another driver end in
// the same exception. The reference does not keep the connection alive; the statement or blob that
// holds it has to.
IDsOracleConnection& OracleConnectionRef(const IDsConnectionPtr& Connection) {
    auto* oracle = dynamic_cast<IDsOracleConnection*>(Connection.get());
    if (!oracle) throw EDsSQLException(SCanNotRetrieveResultSetData);
    return *oracle;
}

// The server type's SQL type, with the external type a LOB column is
// defined as and the size a row id takes.
TDsSQLType ServerTypeToSQLType(TDsOracleVar& v) {
    switch (v.ServerType) {
        case SQLT_CHR:
        case SQLT_STR:
        case SQLT_VCS:
        case SQLT_AFC:
        case SQLT_AVC:
        case SQLT_VST:
            return stString;
        case SQLT_RID:
        case SQLT_RDD:
            v.DataSize = 20;
            return stString;
        case SQLT_NUM: {
            // The choice rests on precision and scale, so Open must have read both before it calls
            // this function.
            const TDsSQLType type = OracleNumberToSQLType(v.Precision, v.Scale);
            // Room for the number as text: 40 digits, sign, point and exponent.
            if (type == stBigDecimal) v.DataSize = 64;
            return type;
        }
        case SQLT_INT:
        case 29:
            return stInteger;
        // Binary floats of four and eight bytes, read as the double
        // that holds either exactly.
        case SQLT_IBFLOAT:
            return stFloat;
        case SQLT_IBDOUBLE:
            return stDouble;
        case SQLT_LNG:
        case SQLT_LVC:
            return stAsciiStream;
        case SQLT_BIN:
        case SQLT_LBI:
            return stBinaryStream;
        case SQLT_CLOB:
            // LONG and CLOB both map to stAsciiStream, so the SQL type alone cannot tell them
            // apart. Setting the external type here lets the buffer be set up for a locator and
            // the getters recognise it; BLOB and LONG RAW are told apart in the same way.
            v.ExternalType = SQLT_CLOB;
            return stAsciiStream;
        case SQLT_BLOB:
            v.ExternalType = SQLT_BLOB;
            return stBinaryStream;
        case SQLT_DAT:
        case SQLT_DATE:
            // A DATE holds the time of day too.
            return stTimestamp;
        case SQLT_TIME:
        case SQLT_TIME_TZ:
            return stTime;
        case SQLT_TIMESTAMP:
        case SQLT_TIMESTAMP_TZ:
        case SQLT_TIMESTAMP_LTZ:
            return stTimestamp;
        default:
            // A type not listed does not stop Open: the column stays in the result, without a
            // readable value.
            return stUnknown;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsOracleResultSet

TDsOracleResultSet::TDsOracleResultSet(const IDsOraclePlainDriverPtr& PlainDriver,
                                       const IDsStatementPtr& Statement, const std::string& SQL,
                                       OCIHandle* StatementHandle, OCIHandle* ErrorHandle,
                                       bool OwnsHandles)
    : TDsAbstractResultSet(Statement, SQL),
      FSQL(SQL),
      FStatementHandle(StatementHandle),
      FErrorHandle(ErrorHandle),
      FPlainDriver(PlainDriver),
      FOwnsHandles(OwnsHandles) {
    SetConcurrency(rcReadOnly);
    try {
        Open();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the column
        // buffers made so far are released here. The statement and error handles are not freed on
        // this path.
        FreeOracleVars(FPlainDriver, FOutVars);
        throw;
    }
}

TDsOracleResultSet::~TDsOracleResultSet() {
    // After a Close this repeats the same release, so both helpers have to accept variables and
    // handles that are already freed.
    FreeOracleVars(FPlainDriver, FOutVars);
    if (FOwnsHandles) FreeOracleHandles(FPlainDriver, FStatementHandle, FErrorHandle);
}

IDsOracleConnection& TDsOracleResultSet::GetOracleConnection() {
    // Without a statement a null connection is passed on, which ends in the helper's exception.
    return OracleConnectionRef(FStatement ? FStatement->GetConnection() : nullptr);
}

// Prepares the columns without reading a row. For each column the order matters: describe it,
// choose its SQL type, set up the buffer, define the buffer to OCI, and then record the column's
// information.
void TDsOracleResultSet::Open() {
    if (!FStatementHandle || !FErrorHandle) throw EDsSQLException(SCanNotRetrieveResultSetData);
    IDsOracleConnection& connection = GetOracleConnection();
    // Describe-only asks the server for the select list and does not run the query; Next does
    // that.
    sword status =
        FPlainDriver->OCIStmtExecute(connection.GetContextHandle(), FStatementHandle, FErrorHandle,
                                     1, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY);
    CheckOracleError(FPlainDriver, FErrorHandle, status, lcExecute, FSQL);

    // Starting at 0 leaves the result without columns if the attribute is not delivered.
    ub4 count = 0;
    FPlainDriver->OCIAttrGet(FStatementHandle, OCI_HTYPE_STMT, &count, nullptr,
                             OCI_ATTR_PARAM_COUNT, FErrorHandle);
    // A describe is bounded by the columns a statement can have.
    if (count > 1000) throw EDsSQLException(SCanNotRetrieveResultSetData);
    // Buffers from an earlier Open are released before the new block takes their place.
    FreeOracleVars(FPlainDriver, FOutVars);
    FOutVars = std::make_unique<TDsOracleVarBlock>(count);

    FColumnsInfo.Clear();
    // OCI numbers the columns from 1, and so do the variable block and the public getters.
    // FColumnsInfo counts from 0, which is why ColumnLabel subtracts 1.
    for (ub4 i = 1; i <= count; ++i) {
        TDsOracleVar& v = (*FOutVars)[i];
        v.ParamHandle = nullptr;
        FPlainDriver->OCIParamGet(FStatementHandle, OCI_HTYPE_STMT, FErrorHandle, &v.ParamHandle, i);
        FPlainDriver->OCIAttrGet(v.ParamHandle, OCI_DTYPE_PARAM, &v.DataSize, nullptr,
                                 OCI_ATTR_DATA_SIZE, FErrorHandle);
        FPlainDriver->OCIAttrGet(v.ParamHandle, OCI_DTYPE_PARAM, &v.ServerType, nullptr,
                                 OCI_ATTR_DATA_TYPE, FErrorHandle);
        // Types that have neither value keep 0 for both.
        v.Scale = 0;
        v.Precision = 0;
        if (v.ServerType == SQLT_NUM) {
            // The library writes a 16-bit precision and an 8-bit scale.
            sb2 precision = 0;
            // The scale is signed: NUMBER(5,-2) gives -2, which an unsigned variable would turn
            // into 254.
            sb1 scale = 0;
            FPlainDriver->OCIAttrGet(v.ParamHandle, OCI_DTYPE_PARAM, &precision, nullptr,
                                     OCI_ATTR_PRECISION, FErrorHandle);
            FPlainDriver->OCIAttrGet(v.ParamHandle, OCI_DTYPE_PARAM, &scale, nullptr,
                                     OCI_ATTR_SCALE, FErrorHandle);
            v.Precision = precision;
            v.Scale = scale;
        } else if (v.ServerType == SQLT_TIMESTAMP || v.ServerType == SQLT_TIMESTAMP_TZ ||
                   v.ServerType == SQLT_TIMESTAMP_LTZ || v.ServerType == SQLT_TIME ||
                   v.ServerType == SQLT_TIME_TZ) {
            // The digits of a second's fraction the column keeps (its
            // scale): finer than a row's milliseconds, an update leaves the
            // value to the server and finds the row without it.
            sb1 scale = 0;
            FPlainDriver->OCIAttrGet(v.ParamHandle, OCI_DTYPE_PARAM, &scale, nullptr,
                                     OCI_ATTR_SCALE, FErrorHandle);
            v.Scale = scale;
        }
        // This call may change DataSize and ExternalType, and SetupOracleVar takes both, so it has
        // to come first.
        const TDsSQLType type = ServerTypeToSQLType(v);
        SetupOracleVar(FPlainDriver, connection, v, type, v.ExternalType, v.DataSize);
        // The value 0 matches no case in the getters, so the column reads as empty text.
        if (v.SQLType == stUnknown) v.ExternalType = 0;
        // OCI keeps these addresses and writes the data, indicator and length to them on each
        // fetch. The variables must therefore stay where they are until the statement is done with
        // them.
        status = FPlainDriver->OCIDefineByPos(FStatementHandle, &v.DefineHandle, FErrorHandle, i,
                                              v.Data, v.BufferLength, v.ExternalType,
                                              &v.Indicator, &v.ReturnedLength, nullptr, OCI_DEFAULT);
        CheckOracleError(FPlainDriver, FErrorHandle, status, lcExecute, FSQL);

        TDsColumnInfo& info = FColumnsInfo.Add();
        OraText* name = nullptr;
        ub4 nameLength = 0;
        FPlainDriver->OCIAttrGet(v.ParamHandle, OCI_DTYPE_PARAM, &name, &nameLength,
                                 OCI_ATTR_NAME, FErrorHandle);
        // The name comes as a pointer and a length, so the length sets its end and no terminating
        // zero is relied on.
        if (name) info.ColumnLabel.assign(reinterpret_cast<const char*>(name), nameLength);
        info.ColumnDisplaySize = 0;
        info.AutoIncrement = false;
        info.Signed = true;
        info.Nullable = 1;
        info.ColumnType = v.SQLType;
        info.Scale = v.Scale;
        // For text the precision carries the size of the column; for other types it is the
        // declared one, so NUMBER(10,2) reports 10 with a scale of 2.
        info.Precision = (v.SQLType == stString || v.SQLType == stUnicodeString) ? v.DataSize
                                                                                    : v.Precision;
    }
    // The base class opens last, when the column information is complete.
    TDsAbstractResultSet::Open();
}

// FRowNo is 0 before the first row, and FLastRowNo is the highest row fetched. With two rows, the
// third call finds no data and sets FRowNo to 3, past FLastRowNo at 2; a fourth call then returns
// false without calling OCI. An empty result ends with FRowNo 1 and FLastRowNo 0, so the query is
// not executed a second time.
bool TDsOracleResultSet::Next() {
    if (FClosed) return false;
    // FMaxRows of 0 means no limit. With a limit of 2, the third call stops here and FRowNo stays
    // at 2.
    if (FRowNo > FLastRowNo || (FMaxRows > 0 && FRowNo >= FMaxRows)) return false;
    sword status;
    if (FRowNo == 0) {
        // Executing with one iteration also fetches the first row into the defined buffers, so no
        // separate fetch follows.
        status = FPlainDriver->OCIStmtExecute(GetOracleConnection().GetContextHandle(),
                                              FStatementHandle, FErrorHandle, 1, 0, nullptr,
                                              nullptr, OCI_DEFAULT);
    } else {
        status = FPlainDriver->OCIStmtFetch(FStatementHandle, FErrorHandle, 1, OCI_FETCH_NEXT,
                                            OCI_DEFAULT);
    }
    // Running out of rows is the normal end of the result and not an error.
    if (status != OCI_SUCCESS && status != OCI_NO_DATA)
        CheckOracleError(FPlainDriver, FErrorHandle, status, lcOther, "FETCH ROW");
    if (status == OCI_SUCCESS) {
        ++FRowNo;
        if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
        return true;
    }
    // Stepping past the last row is what makes the check at the top of the method refuse further
    // calls.
    if (FLastRowNo >= FRowNo) FRowNo = FLastRowNo + 1;
    return false;
}

// The column buffers go before the handles, as in the destructor. Handles that this object does
// not own stay open for their owner.
void TDsOracleResultSet::Close() {
    FreeOracleVars(FPlainDriver, FOutVars);
    if (FOwnsHandles) FreeOracleHandles(FPlainDriver, FStatementHandle, FErrorHandle);
    TDsAbstractResultSet::Close();
}

// Every value getter comes through here, directly or through another getter. It returns null for a
// null value, so callers test the pointer before they touch the buffer.
TDsOracleVar* TDsOracleResultSet::GetColumnVar(int32_t ColumnIndex) {
    CheckClosed();
    if (!FOutVars || ColumnIndex < 1 || static_cast<uint32_t>(ColumnIndex) > FOutVars->GetCount())
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    TDsOracleVar& v = (*FOutVars)[static_cast<uint32_t>(ColumnIndex)];
    // The library cut the value to the buffer (its length is in the
    // indicator, or -2 where the indicator cannot hold it): a part of it is
    // never handed on as the value, nor taken for a null.
    if ((v.Indicator > 0 || v.Indicator < -1) && v.Data)
        throw EDsSQLException(Format("SQL Error: the value of column \"%s\" is longer than the room "
                                     "the server described for it",
                                     ColumnLabel(ColumnIndex)));
    // Each successful call overwrites the flag, so it describes only the column read last. A
    // column without a buffer counts as null.
    FLastWasNull = v.Indicator == -1 || v.Data == nullptr;
    return FLastWasNull ? nullptr : &v;
}

bool TDsOracleResultSet::IsNull(int32_t ColumnIndex) {
    // Called for its effect on FLastWasNull; the checks for a closed result, a bad index and a cut
    // value apply here too.
    GetColumnVar(ColumnIndex);
    return FLastWasNull;
}

std::string TDsOracleResultSet::GetColumnText(int32_t ColumnIndex) {
    TDsOracleVar* v = GetColumnVar(ColumnIndex);
    if (!v) return {};
    // The switch goes by the format of the buffer, not by the server's type. This method and the
    // integer, date and blob getters call each other, and that ends only because each one decodes
    // for itself the formats that the others pass to it. Keep this when adding a format.
    switch (v->ExternalType) {
        case SQLT_INT:
            return IntToStr(GetColumnInteger(ColumnIndex));
        case SQLT_FLT: {
            double value;
            // Copying the bytes avoids any demand on the alignment of the buffer.
            std::memcpy(&value, v->Data, 8);
            return FloatToSqlStr(value);
        }
        case SQLT_STR: {
            // A text may hold zero bytes: its length is the one the library
            // gave, within the room before the terminating zero (up to the
            // first zero byte when it gave none).
            const char* text = static_cast<const char*>(v->Data);
            // One byte is kept for the terminating zero: a buffer of 41 has room for 40, and a
            // longer returned length is cut to that.
            const size_t room = v->BufferLength > 0 ? static_cast<size_t>(v->BufferLength) - 1 : 0;
            const size_t length = v->ReturnedLength > 0
                                      ? std::min<size_t>(v->ReturnedLength, room)
                                      : strnlen(text, static_cast<size_t>(std::max(v->BufferLength, 0)));
            return std::string(text, length);
        }
        case SQLT_TIMESTAMP:
            // The buffer holds a descriptor here, so the value is decoded to a date first and then
            // written as text.
            return DateTimeToAnsiSqlDate(GetColumnDateTime(ColumnIndex));
        case SQLT_LVC:
        case SQLT_LVB: {
            int32_t length;
            // These formats start with a four-byte length, and the content follows it. The length
            // is kept between 0 and the room that remains, so a buffer of 104 bytes yields at most
            // 100.
            std::memcpy(&length, v->Data, 4);
            if (length < 0) length = 0;
            if (length > v->BufferLength - 4) length = v->BufferLength - 4;
            return std::string(static_cast<const char*>(v->Data) + 4, static_cast<size_t>(length));
        }
        case SQLT_CLOB:
        case SQLT_BLOB:
            // Loads the whole large object, and does so again on each call.
            return GetBlob(ColumnIndex)->GetString();
        default:
            return {};
    }
}

int64_t TDsOracleResultSet::GetColumnInteger(int32_t ColumnIndex) {
    TDsOracleVar* v = GetColumnVar(ColumnIndex);
    if (!v) return 0;
    switch (v->ExternalType) {
        case SQLT_INT:
            // SetupOracleVar decides the width of an integer, so it is read back from the buffer
            // length: 8 bytes or 4.
            if (v->BufferLength == 8) {
                int64_t value;
                std::memcpy(&value, v->Data, 8);
                return value;
            } else {
                int32_t value;
                std::memcpy(&value, v->Data, 4);
                return value;
            }
        case SQLT_FLT: {
            double value;
            std::memcpy(&value, v->Data, 8);
            // The label is passed so that an error can name the column.
            return CheckedFloatToInteger(value, ColumnLabel(ColumnIndex));
        }
        default: {
            // Whole numbers are read exactly; others through a float that
            // must fit the 64-bit range.
            const std::string text = Trim(GetColumnText(ColumnIndex));
            int64_t whole = 0;
            // A text such as 9007199254740993 returns from here unchanged, although a double
            // cannot hold it. 12.5 fails this test and goes on through the float, and text that is
            // no number counts as 0.
            if (TryStrToInt64(text, whole)) return whole;
            return CheckedFloatToInteger(SqlStrToFloatDef(text, 0), ColumnLabel(ColumnIndex));
        }
    }
}

// Looks at the server type, because the buffer's format alone does not tell that the column was
// declared as a binary float. A bad index gives false, and FLastWasNull is left as it was.
bool TDsOracleResultSet::IsBinaryFloat(int32_t ColumnIndex) const {
    if (!FOutVars || ColumnIndex < 1 || static_cast<uint32_t>(ColumnIndex) > FOutVars->GetCount()) return false;
    const ub2 type = (*FOutVars)[static_cast<uint32_t>(ColumnIndex)].ServerType;
    return type == SQLT_IBFLOAT || type == SQLT_IBDOUBLE;
}

std::string TDsOracleResultSet::ColumnLabel(int32_t ColumnIndex) const {
    // The label is used while building error messages, so a column without an entry gives its
    // number as text and does not raise an error of its own.
    if (ColumnIndex < 1 || ColumnIndex > FColumnsInfo.GetCount()) return IntToStr(ColumnIndex);
    return FColumnsInfo[ColumnIndex - 1].ColumnLabel;
}

long double TDsOracleResultSet::GetColumnFloat(int32_t ColumnIndex) {
    TDsOracleVar* v = GetColumnVar(ColumnIndex);
    if (!v) return 0;
    switch (v->ExternalType) {
        case SQLT_INT:
            return static_cast<long double>(GetColumnInteger(ColumnIndex));
        case SQLT_FLT: {
            double value;
            std::memcpy(&value, v->Data, 8);
            return value;
        }
        default:
            // Numbers held as text are parsed here; text that is not a number gives 0.
            return SqlStrToFloatDef(GetColumnText(ColumnIndex), 0);
    }
}

TDateTime TDsOracleResultSet::GetColumnDateTime(int32_t ColumnIndex) {
    TDsOracleVar* v = GetColumnVar(ColumnIndex);
    // Null gives 0, which is also a valid date value; only FLastWasNull tells them apart.
    if (!v) return 0;
    if (v->ExternalType != SQLT_TIMESTAMP) return AnsiSqlDateToDateTime(GetColumnText(ColumnIndex));
    IDsOracleConnection& connection = GetOracleConnection();
    // The buffer holds the pointer to an OCI date-time descriptor, not the date itself, hence the
    // extra step.
    OCIHandle* descriptor = *static_cast<OCIHandle**>(v->Data);
    TDateTime result = 0;
    // Only the parts that the column type has are read. A part that OCI does not deliver or that
    // cannot be encoded adds nothing, so the other part still counts.
    if (v->SQLType == stDate || v->SQLType == stTimestamp) {
        sb2 year = 0;
        ub1 month = 0, day = 0;
        TDateTime date;
        if (FPlainDriver->OCIDateTimeGetDate(connection.GetEnvironmentHandle(), FErrorHandle,
                                             descriptor, &year, &month, &day) == OCI_SUCCESS &&
            TryEncodeDate(year, month, day, date))
            result = date;
    }
    if (v->SQLType == stTime || v->SQLType == stTimestamp) {
        ub1 hour = 0, minute = 0, second = 0;
        ub4 fraction = 0;
        TDateTime time;
        // The fraction comes in nanoseconds: 123456789 divided by 1000000 gives 123 milliseconds.
        // In a TDateTime the time is a distance from zero even for days before the base date, so
        // day -2 at 06:00 is -2.25 and the time is subtracted there.
        if (FPlainDriver->OCIDateTimeGetTime(connection.GetEnvironmentHandle(), FErrorHandle,
                                             descriptor, &hour, &minute, &second,
                                             &fraction) == OCI_SUCCESS &&
            TryEncodeTime(hour, minute, second, static_cast<int>(fraction / 1000000u % 1000u),
                          time))
            result = result >= 0 ? result + time : result - time;
    }
    return result;
}

const char* TDsOracleResultSet::GetPChar(int32_t ColumnIndex) {
    std::string text = GetColumnText(ColumnIndex);
    // The text is local to this call, so KeepPChar takes it over to keep the returned pointer
    // usable. The null flag was set by the read above.
    return FLastWasNull ? nullptr : KeepPChar(std::move(text));
}

std::string TDsOracleResultSet::GetString(int32_t ColumnIndex) { return GetColumnText(ColumnIndex); }

bool TDsOracleResultSet::GetBoolean(int32_t ColumnIndex) {
    const std::string text = GetColumnText(ColumnIndex);
    // A whole number other than 0 is true, so 5 is true; 0 and texts that are no number are left
    // to TextToBoolean.
    if (StrToIntDef(text, 0) != 0) return true;
    return TextToBoolean(text);
}

int8_t TDsOracleResultSet::GetByte(int32_t ColumnIndex) {
    return static_cast<int8_t>(GetColumnInteger(ColumnIndex));
}
int16_t TDsOracleResultSet::GetShort(int32_t ColumnIndex) {
    return static_cast<int16_t>(GetColumnInteger(ColumnIndex));
}
int32_t TDsOracleResultSet::GetInt(int32_t ColumnIndex) {
    return static_cast<int32_t>(GetColumnInteger(ColumnIndex));
}
int64_t TDsOracleResultSet::GetLong(int32_t ColumnIndex) { return GetColumnInteger(ColumnIndex); }
float TDsOracleResultSet::GetFloat(int32_t ColumnIndex) {
    return static_cast<float>(GetColumnFloat(ColumnIndex));
}
double TDsOracleResultSet::GetDouble(int32_t ColumnIndex) {
    return static_cast<double>(GetColumnFloat(ColumnIndex));
}
long double TDsOracleResultSet::GetBigDecimal(int32_t ColumnIndex) {
    return GetColumnFloat(ColumnIndex);
}
TByteDynArray TDsOracleResultSet::GetBytes(int32_t ColumnIndex) {
    // The text carries its length, so zero bytes in binary columns are kept. For a number the
    // result is the bytes of its written form.
    return StrToBytes(GetColumnText(ColumnIndex));
}
TDateTime TDsOracleResultSet::GetDate(int32_t ColumnIndex) {
    // Cutting towards zero is right for negative values too: -2.25 belongs to day -2, while
    // rounding down would give -3.
    return std::trunc(GetColumnDateTime(ColumnIndex));
}
TDateTime TDsOracleResultSet::GetTime(int32_t ColumnIndex) {
    const TDateTime value = GetColumnDateTime(ColumnIndex);
    // What remains is the part of a day: 45000.75 gives 0.75, which is 18:00.
    return value - std::trunc(value);
}
TDateTime TDsOracleResultSet::GetTimestamp(int32_t ColumnIndex) {
    return GetColumnDateTime(ColumnIndex);
}

IDsBlobPtr TDsOracleResultSet::GetBlob(int32_t ColumnIndex) {
    TDsOracleVar* v = GetColumnVar(ColumnIndex);
    // A null column gives an empty blob object, so callers always get something they can call.
    if (!v) return std::make_shared<TDsAbstractBlob>();
    if (v->ExternalType == SQLT_CLOB || v->ExternalType == SQLT_BLOB) {
        // Null data makes the constructor pass a size of -1, which marks the content as not yet
        // loaded and lets ReadLob fetch it.
        auto blob = std::make_shared<TDsOracleBlob>(FPlainDriver, nullptr, 0,
                                                    FStatement->GetConnection(),
                                                    *static_cast<OCIHandle**>(v->Data), v->SQLType);
        // Must happen before the blob is handed out, because the next fetch reuses the locator in
        // the column buffer.
        blob->ReadLob();
        return blob;
    }
    const std::string text = GetColumnText(ColumnIndex);
    return std::make_shared<TDsAbstractBlob>(text.data(), static_cast<int32_t>(text.size()));
}

// ---------------------------------------------------------------------------
// TDsOracleBlob

TDsOracleBlob::TDsOracleBlob(const IDsOraclePlainDriverPtr& PlainDriver, const void* Data,
                             int32_t Size, const IDsConnectionPtr& Connection,
                             OCIHandle* LobLocator, TDsSQLType BlobType)
    : TDsAbstractBlob(Data, Data ? Size : -1),
      FConnection(Connection),
      FLobLocator(LobLocator),
      FPlainDriver(PlainDriver),
      FBlobType(BlobType) {}

TDsOracleBlob::~TDsOracleBlob() {
    // Only a locator that CreateTemporaryLob made temporary is released here; one taken from a
    // column belongs to the column's buffer.
    if (FTemporary && FLobLocator) {
        IDsOracleConnection& connection = GetOracleConnection();
        FPlainDriver->OCILobFreeTemporary(connection.GetContextHandle(),
                                          connection.GetErrorHandle(), FLobLocator);
    }
}

IDsOracleConnection& TDsOracleBlob::GetOracleConnection() { return OracleConnectionRef(FConnection); }

bool TDsOracleBlob::IsEmpty() {
    // The content is loaded on first use, here and in the two methods below. Without this call a
    // large object not yet read would look empty.
    ReadLob();
    return TDsAbstractBlob::IsEmpty();
}

std::string TDsOracleBlob::GetString() {
    ReadLob();
    return TDsAbstractBlob::GetString();
}

std::unique_ptr<TStream> TDsOracleBlob::GetStream() {
    ReadLob();
    return TDsAbstractBlob::GetStream();
}

IDsBlobPtr TDsOracleBlob::Clone() {
    // A size below 0 means not loaded, so null is passed and the copy stays unloaded as well, to
    // read through the locator by itself. Once loaded, the content goes along and the locator is
    // already null.
    return std::make_shared<TDsOracleBlob>(FPlainDriver, FSize >= 0 ? FData.data() : nullptr,
                                           FSize, FConnection, FLobLocator, FBlobType);
}

// This is null after ReadLob has loaded the content, since the blob gives up the locator then.
OCIHandle* TDsOracleBlob::GetLobLocator() { return FLobLocator; }

void TDsOracleBlob::CreateTemporaryLob() {
    IDsOracleConnection& connection = GetOracleConnection();
    // FBlobType decides the kind: stBinaryStream makes a binary object, and any other type a
    // character one. It lasts for the session unless the destructor frees it earlier.
    const sword status = FPlainDriver->OCILobCreateTemporary(
        connection.GetContextHandle(), connection.GetErrorHandle(), FLobLocator, 0, 0,
        FBlobType == stBinaryStream ? OCI_TEMP_BLOB : OCI_TEMP_CLOB, 0, OCI_DURATION_SESSION);
    CheckOracleError(FPlainDriver, connection.GetErrorHandle(), status, lcOther,
                     "Create Large Object");
    // Set only after the check has passed, so the destructor does not free an object that was
    // never created. It also keeps ReadLob from reading it.
    FTemporary = true;
}

void TDsOracleBlob::ReadLob() {
    // Reading would overwrite changed content, and it is pointless without a locator or when the
    // content is already here. A temporary object is there to be written, so it is not read back.
    if (FUpdated || !FLobLocator || FSize >= 0 || FTemporary) return;
    IDsOracleConnection& connection = GetOracleConnection();
    OCIHandle* context = connection.GetContextHandle();
    OCIHandle* error = connection.GetErrorHandle();
    sword status = FPlainDriver->OCILobOpen(context, error, FLobLocator, OCI_LOB_READONLY);
    CheckOracleError(FPlainDriver, error, status, lcOther, "Open Large Object");
    std::string content;
    char buffer[1024];
    for (;;) {
        // OCI replaces the amount by what it delivered, so it is set again on each pass.
        ub4 amount = sizeof buffer;
        // Offsets count from 1. A BLOB of 2500 bytes is read at 1, 1025 and 2049; the last pass
        // delivers 452, less than a full buffer, and ends the loop. A size of exactly 2048 needs a
        // third pass that finds nothing more.
        status = FPlainDriver->OCILobRead(context, error, FLobLocator, &amount,
                                          static_cast<ub4>(content.size()) + 1, buffer,
                                          sizeof buffer, nullptr, nullptr, 0, SQLCS_IMPLICIT);
        // Reading at the end answers "no data": the content is complete.
        if (status == OCI_NO_DATA) break;
        CheckOracleError(FPlainDriver, error, status, lcOther, "Read Large Object");
        // Keeps the append below within the buffer, whatever amount was reported.
        if (amount > sizeof buffer) amount = sizeof buffer;
        content.append(buffer, amount);
        if (amount < sizeof buffer) break;
    }
    status = FPlainDriver->OCILobClose(context, error, FLobLocator);
    CheckOracleError(FPlainDriver, error, status, lcOther, "Close Large Object");
    // The blob holds its own copy now; the locator belongs to the column
    // buffer, which the next row fills again.
    Assign(content.data(), content.size());
    FLobLocator = nullptr;
}

// Sends the content held in FData to the object behind FLobLocator, which must be a usable
// locator, such as one prepared by CreateTemporaryLob.
void TDsOracleBlob::WriteLob() {
    IDsOracleConnection& connection = GetOracleConnection();
    OCIHandle* context = connection.GetContextHandle();
    OCIHandle* error = connection.GetErrorHandle();
    sword status = FPlainDriver->OCILobOpen(context, error, FLobLocator, OCI_LOB_READWRITE);
    CheckOracleError(FPlainDriver, error, status, lcOther, "Open Large Object");
    // The base class's test is named explicitly, because the override in this class would call
    // ReadLob first. With nothing to write, the object is trimmed to length 0.
    if (TDsAbstractBlob::IsEmpty() || FData.empty()) {
        status = FPlainDriver->OCILobTrim(context, error, FLobLocator, 0);
    } else {
        // The amount is passed by address because OCI reports in it how much was written. The
        // content goes out as one piece from offset 1, the first position.
        ub4 amount = static_cast<ub4>(FData.size());
        status = FPlainDriver->OCILobWrite(context, error, FLobLocator, &amount, 1, FData.data(),
                                           static_cast<ub4>(FData.size()), OCI_ONE_PIECE, nullptr,
                                           nullptr, 0, SQLCS_IMPLICIT);
    }
    // One check serves both branches, the trim and the write.
    CheckOracleError(FPlainDriver, error, status, lcOther, "Write Large Object");
    status = FPlainDriver->OCILobClose(context, error, FLobLocator);
    CheckOracleError(FPlainDriver, error, status, lcOther, "Close Large Object");
}
