/*
 * Reads the current DB-Library result row by row from the library's own buffer and, after an
 * insert, fetches the identity the server assigned. Open describes the columns and remembers each
 * one's library type; Next then moves the buffer to a row, and the getters read from it. Most
 * getters go through Data, which checks the index and records last-was-null, and through ReadAs,
 * which copies or converts the value; library errors are then raised by the connection's check.
 * The resolver at the end runs the identity query on its own connection straight after the insert.
 */
#include "dbc/drivers/dblib/DsDbcDBLibResultSet.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/dblib/DsDbcDBLibUtils.h"

using namespace dblib;

namespace {

// Takes off spaces only, not tabs or line ends: "ab  " of length 4 gives "ab", and a value of
// nothing but spaces gives an empty string. A negative length counts as zero.
std::string TrimRightBlanks(const uint8_t* Data, int32_t Length) {
    size_t n = Length > 0 ? static_cast<size_t>(Length) : 0;
    while (n > 0 && Data[n - 1] == ' ') --n;
    return std::string(reinterpret_cast<const char*>(Data), n);
}

}  // namespace

// The cast gives null for a connection of another driver, which raises before anything is read
// from it. The driver and the handle have to be set before Open, which uses both.
TDsDBLibResultSet::TDsDBLibResultSet(const IDsStatementPtr& Statement, const std::string& SQL, PDBPROCESS Handle)
    : TDsAbstractResultSet(Statement, SQL) {
    FDBLibConnection = std::dynamic_pointer_cast<IDsDBLibConnection>(Statement->GetConnection());
    if (!FDBLibConnection) throw EDsSQLException(SCanNotRetrieveResultSetData);
    FPlainDriver = FDBLibConnection->GetPlainDriver();
    FProtocol = FPlainDriver->GetProtocol();
    // A handle passed in wins over the connection's own, so the rows are read from the process
    // that ran the batch.
    FHandle = Handle ? Handle : FDBLibConnection->GetConnectionHandle();
    Open();
}

// The process handle is only borrowed and is not freed here; the connection and the driver are
// shared pointers and let go by themselves.
TDsDBLibResultSet::~TDsDBLibResultSet() = default;

void TDsDBLibResultSet::Open() {
    if (FPlainDriver->dbCmdRow(FHandle) != SUCCEED)
        throw EDsSQLException(SCanNotRetrieveResultSetData);
    FColumnsInfo.Clear();
    // The protocol counts a result's columns in 16 bits: a count beyond
    // that is no answer of a server, and no room is made for it.
    const int count = FPlainDriver->dbNumCols(FHandle);
    if (count > UINT16_MAX) throw EDsSQLException(SCanNotRetrieveResultSetData);
    // A negative count is taken as no columns; 65535 is the highest count that passes the check
    // above.
    FColumnCount = std::max(0, count);
    // Columns are numbered from 1, so the cache has one entry more than there are columns and
    // entry 0 stays unused: three columns need four entries.
    FColTypeCache.assign(static_cast<size_t>(FColumnCount) + 1, 0);
    for (int32_t i = 1; i <= FColumnCount; ++i) {
        const char* name = FPlainDriver->dbColName(FHandle, i);
        const int type = FPlainDriver->dbColType(FHandle, i);
        TDsColumnInfo& info = FColumnsInfo.Add();
        info.ColumnLabel = name ? name : "";
        info.ColumnName = info.ColumnLabel;
        info.ColumnType = ConvertDBLibTypeToSqlType(type);
        info.Currency = type == SYBMONEY || type == SYBMONEYN || type == SYBMONEY4;
        // The library's length in bytes is the starting value; the money and decimal cases below
        // replace it with a count of digits.
        info.Precision = FPlainDriver->dbColLen(FHandle, i);
        info.Scale = 0;
        if (type == SYBMONEY) {
            // The money type is a 64-bit integer counting ten-thousandths. Its largest value,
            // 922337203685477.5807, has 19 digits, 4 of them after the point.
            info.Precision = 19;
            info.Scale = 4;
        }
        // A decimal's own scale (a Locate's float key is matched to it),
        // where the library tells it.
        if (int32_t precision = 0, scale = 0;
            (type == SYBNUMERIC || type == SYBDECIMAL) && FPlainDriver->dbColTypeInfo(FHandle, i, precision, scale) &&
            precision > 0 && precision <= 38 && scale >= 0 && scale <= precision) {
            // Both numbers are taken together or not at all. A NUMERIC(10,2) gets 10 and 2; an
            // answer such as precision 10 with scale 12 fails the check and leaves the byte length
            // and scale 0.
            info.Precision = precision;
            info.Scale = scale;
        }
        // The one-byte integer of the server runs from 0 to 255, so it alone is marked unsigned.
        info.Signed = type != SYBINT1;
        FColTypeCache[static_cast<size_t>(i)] = static_cast<int16_t>(type);
    }
    // Comes last, when the column list and the type cache are complete.
    TDsAbstractResultSet::Open();
}

bool TDsDBLibResultSet::Next() {
    if (FClosed || !FHandle) return false;
    // The rows the library holds are read also where the connection died
    // after they came; the library tells the rows it lost as a failure.
    switch (FPlainDriver->dbNextRow(FHandle)) {
        case REG_ROW:
            ++FRowNo;
            // FLastRowNo keeps the highest row number reached so far.
            if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
            return true;
        case FAIL:
            // The check is there to raise the library's error; the false after it ends the reading
            // if no error is reported.
            FDBLibConnection->CheckDBLibError(lcOther, "NEXT");
            return false;
        // Anything else than a regular row ends the reading, the library's "no more rows"
        // included.
        default:
            return false;
    }
}

void TDsDBLibResultSet::Close() {
    // The handle is forgotten, not closed, as the connection owns it. Next answers false from here
    // on.
    FHandle = nullptr;
    FColTypeCache.clear();
    TDsAbstractResultSet::Close();
}

bool TDsDBLibResultSet::MoveAbsolute(int32_t) { RaiseUnsupportedException(); }

// The address points into the library's row buffer and holds only until the next row is read, so a
// caller has to use or copy the value before calling Next. NULL is told by the address, not by the
// length, and gives length 0.
const uint8_t* TDsDBLibResultSet::Data(int32_t ColumnIndex, int32_t& Length) {
    CheckClosed();
    if (ColumnIndex < 1 || ColumnIndex > FColumnCount)
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    const uint8_t* data = FPlainDriver->dbData(FHandle, ColumnIndex);
    Length = data ? std::max(0, FPlainDriver->dbDatLen(FHandle, ColumnIndex)) : 0;
    FLastWasNull = data == nullptr;
    return data;
}

// Makes the same checks as Data but leaves last-was-null alone, so asking here does not disturb
// the answer about the value read before.
bool TDsDBLibResultSet::IsNull(int32_t ColumnIndex) {
    CheckClosed();
    if (ColumnIndex < 1 || ColumnIndex > FColumnCount)
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    return FPlainDriver->dbData(FHandle, ColumnIndex) == nullptr;
}

// NULL gives an empty string; last-was-null, set by Data, tells it from a value that is really
// empty.
std::string TDsDBLibResultSet::GetString(int32_t ColumnIndex) {
    int32_t length = 0;
    const uint8_t* data = Data(ColumnIndex, length);
    std::string result;
    if (data) {
        const int type = FColTypeCache[static_cast<size_t>(ColumnIndex)];
        if (type == SYBCHAR || type == SYBTEXT) {
            result = TrimRightBlanks(data, length);
        } else if (type == SYBMONEY && length >= 8) {
            // Every digit, where a conversion went through a double.
            result = DBLibMoneyToText(data);
        } else if (type == SYBIMAGE) {
            result.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        } else {
            uint8_t buffer[4001];
            // A conversion that writes nothing or fails leaves the result empty. The length is
            // capped at the buffer's size, so no byte beyond it is read, and blanks at the end of
            // the text are cut.
            const int32_t written = FPlainDriver->dbConvert(FHandle, type, data, length, SYBCHAR,
                                                            buffer, sizeof buffer);
            if (written > 0)
                result = TrimRightBlanks(buffer, std::min<int32_t>(written, sizeof buffer));
        }
    }
    // Checked after the conversion, so that an error raised by it is reported with this call.
    FDBLibConnection->CheckDBLibError(lcOther, "GETSTRING");
    return result;
}

bool TDsDBLibResultSet::ReadAs(int32_t ColumnIndex, int DestType, void* Result, int32_t Size,
                               const char* CheckText) {
    int32_t length = 0;
    const uint8_t* data = Data(ColumnIndex, length);
    // Cleared first, so a NULL leaves zeros and the getters can return their variable without
    // looking at the answer. Result has to have room for Size bytes.
    std::memset(Result, 0, static_cast<size_t>(Size));
    if (data) {
        const int type = FColTypeCache[static_cast<size_t>(ColumnIndex)];
        // With the same type and enough bytes the value is copied as it is: GetInt on a four-byte
        // integer column copies 4 bytes, on a two-byte one it has the library widen the value.
        if (type == DestType && length >= Size)
            std::memcpy(Result, data, static_cast<size_t>(Size));
        else
            FPlainDriver->dbConvert(FHandle, type, data, length, DestType,
                                    static_cast<uint8_t*>(Result), Size);
    }
    FDBLibConnection->CheckDBLibError(lcOther, CheckText);
    return data != nullptr;
}

bool TDsDBLibResultSet::GetBoolean(int32_t ColumnIndex) {
    uint8_t value = 0;
    ReadAs(ColumnIndex, SYBBIT, &value, 1, "GETBOOLEAN");
    return value != 0;
}

int8_t TDsDBLibResultSet::GetByte(int32_t ColumnIndex) {
    uint8_t value = 0;
    ReadAs(ColumnIndex, SYBINT1, &value, 1, "GETBYTE");
    // The result is signed: a column value of 200 comes back as -56, while GetShort and GetInt
    // give 200.
    return static_cast<int8_t>(value);
}

int16_t TDsDBLibResultSet::GetShort(int32_t ColumnIndex) {
    int16_t value = 0;
    ReadAs(ColumnIndex, SYBINT2, &value, 2, "GETSHORT");
    return value;
}

int32_t TDsDBLibResultSet::GetInt(int32_t ColumnIndex) {
    int32_t value = 0;
    ReadAs(ColumnIndex, SYBINT4, &value, 4, "GETINT");
    return value;
}

int64_t TDsDBLibResultSet::GetLong(int32_t ColumnIndex) {
    // An index out of range gets type 0, which matches none of the cases below, and so reaches
    // GetInt, where Data raises for it.
    const int type = ColumnIndex >= 1 && ColumnIndex <= FColumnCount
                         ? FColTypeCache[static_cast<size_t>(ColumnIndex)]
                         : 0;
    // An 8-byte integer column reads with all its 64 bits.
    if (type == SYBINT8) {
        int64_t value = 0;
        ReadAs(ColumnIndex, SYBINT8, &value, 8, "GETLONG");
        return value;
    }
    // A NUMERIC or DECIMAL of up to 19 digits: every one of them, by its
    // text; a fraction goes to the nearest whole number.
    if (type == SYBNUMERIC || type == SYBDECIMAL) {
        const std::string text = GetString(ColumnIndex);
        if (FLastWasNull || text.empty()) return 0;
        int64_t value = 0;
        // Text without a point is parsed digit by digit and stays exact. "123.5" goes on to the
        // rounding and gives 124, "-2.5" gives -3, as halves are rounded away from zero. A whole
        // number too long for 64 bits fails the parse and meets the range check of the next line.
        if (text.find('.') == std::string::npos && TryStrToInt64(text, value)) return value;
        return CheckedFloatToInteger(std::round(SqlStrToFloat(text)), FColumnsInfo[ColumnIndex - 1].ColumnLabel);
    }
    // A FLT8 column may hold a whole number beyond 32 bits; one beyond 64
    // bits raises.
    if (type == SYBFLT8) {
        const double value = GetDouble(ColumnIndex);
        // The null flag was set by GetDouble just before; the conversion is skipped for a NULL.
        if (FLastWasNull) return 0;
        return CheckedFloatToInteger(std::round(value),
                                     FColumnsInfo[ColumnIndex - 1].ColumnLabel);
    }
    // The remaining types are read with the 32-bit conversion.
    return GetInt(ColumnIndex);
}

float TDsDBLibResultSet::GetFloat(int32_t ColumnIndex) {
    float value = 0;
    ReadAs(ColumnIndex, SYBREAL, &value, 4, "GETFLOAT");
    return value;
}

double TDsDBLibResultSet::GetDouble(int32_t ColumnIndex) {
    // The index is tested before the cache is read; a wrong one falls through to ReadAs, which
    // raises.
    if (ColumnIndex >= 1 && ColumnIndex <= FColumnCount &&
        FColTypeCache[static_cast<size_t>(ColumnIndex)] == SYBMONEY) {
        int32_t length = 0;
        const uint8_t* data = Data(ColumnIndex, length);
        const double value = data && length >= 8 ? DBLibMoneyToDouble(data) : 0;
        FDBLibConnection->CheckDBLibError(lcOther, "GETDOUBLE");
        return value;
    }
    double value = 0;
    ReadAs(ColumnIndex, SYBFLT8, &value, 8, "GETDOUBLE");
    return value;
}

long double TDsDBLibResultSet::GetBigDecimal(int32_t ColumnIndex) {
    const int type = ColumnIndex >= 1 && ColumnIndex <= FColumnCount
                         ? FColTypeCache[static_cast<size_t>(ColumnIndex)]
                         : 0;
    // These types go through their text, because a double holds only some 15 to 17 digits and a
    // NUMERIC may have 38.
    if (type == SYBMONEY || type == SYBNUMERIC || type == SYBDECIMAL) {
        const std::string text = GetString(ColumnIndex);
        return FLastWasNull || text.empty() ? 0 : SqlStrToFloat(text);
    }
    return GetDouble(ColumnIndex);
}

TDateTime TDsDBLibResultSet::GetTimestamp(int32_t ColumnIndex) {
    uint8_t value[8];
    // Any other date type is converted to the 8-byte form first, so one routine decodes them all.
    // NULL gives 0, which only last-was-null tells from a real date of that value.
    if (!ReadAs(ColumnIndex, SYBDATETIME, value, 8, "GETTIMESTAMP")) return 0;
    return DBLibDateTimeToDateTime(value);
}

TDateTime TDsDBLibResultSet::GetDate(int32_t ColumnIndex) {
    // The whole part is the day and the fraction the time of day: 45000.75 gives 45000 here and
    // 0.75, that is 18:00, in GetTime.
    return std::trunc(GetTimestamp(ColumnIndex));
}

TDateTime TDsDBLibResultSet::GetTime(int32_t ColumnIndex) {
    const TDateTime value = GetTimestamp(ColumnIndex);
    return value - std::trunc(value);
}

TByteDynArray TDsDBLibResultSet::GetBytes(int32_t ColumnIndex) {
    // Unlike in the other getters the check comes first, so an error still pending is raised
    // before any bytes are read.
    FDBLibConnection->CheckDBLibError(lcOther, "GETBYTES");
    int32_t length = 0;
    const uint8_t* data = Data(ColumnIndex, length);
    // NULL and a value of length 0 both give an empty array; Data never returns a negative length.
    TByteDynArray result(static_cast<size_t>(length));
    if (data && length > 0) std::memcpy(result.data(), data, static_cast<size_t>(length));
    return result;
}

IDsBlobPtr TDsDBLibResultSet::GetBlob(int32_t ColumnIndex) {
    CheckBlobColumn(ColumnIndex);
    int32_t length = 0;
    const uint8_t* data = Data(ColumnIndex, length);
    // NULL gives a blob object without data, not a null pointer, so a caller can use the result
    // without testing it.
    if (!data) return std::make_shared<TDsAbstractBlob>();
    return std::make_shared<TDsAbstractBlob>(data, length);
}

// ---------------------------------------------------------------------------
// TDsDBLibCachedResolver

void TDsDBLibCachedResolver::PostUpdates(const IDsCachedResultSetPtr& Sender,
                                         TDsRowUpdateType UpdateType,
                                         TDsRowAccessor* OldRowAccessor,
                                         TDsRowAccessor* NewRowAccessor) {
    // The row has to be posted first: @@IDENTITY tells the last identity value made on the
    // connection, so it means this row only after its INSERT.
    TDsGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
    // -1 means not looked for yet, 0 that there is no such column, and a positive number is its
    // index. The search runs on the first post and its outcome is kept for the later ones.
    if (FAutoColumnIndex < 0) {
        FAutoColumnIndex = 0;
        const IDsResultSetMetadataPtr& columns = GetMetadata();
        for (int32_t i = 1; i <= columns->GetColumnCount(); ++i)
            if (columns->IsAutoIncrement(i)) {
                FAutoColumnIndex = i;
                break;
            }
    }
    // Only an insert that left the column null needs the query; a value given by the caller stays
    // as it is.
    if (UpdateType != utInserted || FAutoColumnIndex <= 0 ||
        !OldRowAccessor->IsNull(FAutoColumnIndex))
        return;
    IDsStatementPtr statement = GetConnection()->CreateStatement();
    IDsResultSetPtr rows;
    try {
        rows = statement->ExecuteQuery("SELECT @@IDENTITY");
        // Without a row in the answer the new row is left unchanged.
        if (rows && rows->Next()) NewRowAccessor->SetLong(FAutoColumnIndex, rows->GetLong(1));
    } catch (...) {
        // Rows and statement are closed on the failing path as on the normal one, the rows before
        // the statement they came from, and the original exception goes on to the caller.
        if (rows) rows->Close();
        statement->Close();
        throw;
    }
    if (rows) rows->Close();
    statement->Close();
}
