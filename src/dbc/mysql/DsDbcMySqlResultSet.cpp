#include "dbc/mysql/DsDbcMySqlResultSet.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/mysql/DsDbcMySqlUtils.h"
#include "rtl/DateUtils.h"

namespace {

// Field flags.
constexpr unsigned int NOT_NULL_FLAG = 1;
constexpr unsigned int UNSIGNED_FLAG = 32;
constexpr unsigned int AUTO_INCREMENT_FLAG = 512;
constexpr unsigned int TIMESTAMP_FLAG = 1024;

IDsDatabaseMetadataPtr StatementDatabaseMetadata(const IDsStatementPtr& Statement) {
    IDsConnectionPtr connection = Statement ? Statement->GetConnection() : nullptr;
    return connection ? connection->GetMetadata() : nullptr;
}

// The text matches "????-??-??*": a date at its start.
bool StartsWithDate(std::string_view Text) {
    return Text.size() >= 10 && Text[4] == '-' && Text[7] == '-';
}

// The text matches "*??:??:??*": a time somewhere in it.
bool ContainsTime(std::string_view Text) {
    for (size_t p = 0; p + 8 <= Text.size(); ++p)
        if (Text[p + 2] == ':' && Text[p + 5] == ':') return true;
    return false;
}

TDateTime ReadDateTime(std::string_view Text, bool SqlForm) {
    return SqlForm ? AnsiSqlDateToDateTime(Text) : TimestampStrToDateTime(Text);
}

// A plain decimal integer ("-" and up to Digits digits, as the server
// sends them) read in place; false for any other text, which the general
// reading takes.
template <typename T, int Digits>
bool ReadPlainInteger(const char* Text, T& Value) {
    const char* p = Text;
    const bool negative = *p == '-';
    if (negative) ++p;
    T value = 0;
    int count = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++count > Digits) return false;
        value = value * 10 + (*p - '0');
    }
    if (*p != '\0' || count == 0) return false;
    Value = negative ? -value : value;
    return true;
}

// A number text read with "." as decimal point. Plain decimals of up to 19
// digits are read directly: the integer of their digits divided by a power of
// ten that the extended type holds exactly is the correctly rounded value,
// the same that SqlStrToFloatDef gives; any other text goes to it.
long double ReadFloat(const char* Text) {
    static constexpr long double PowersOfTen[] = {
        1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
        1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
    const char* p = Text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = -1;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            if (++digits > 19) return SqlStrToFloatDef(Text, 0);
            if (decimals >= 0) ++decimals;
        } else if (*p == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    if (*p != '\0' || digits == 0) return SqlStrToFloatDef(Text, 0);
    const long double value =
        static_cast<long double>(mantissa) / PowersOfTen[decimals > 0 ? decimals : 0];
    return negative ? -value : value;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsMySQLResultSetMetadata

TDsSQLType TDsMySQLResultSetMetadata::GetColumnType(int32_t Column) {
    const auto* resultSet = dynamic_cast<const TDsMySQLResultSet*>(GetResultSet());
    if (!IsLoaded() && !(resultSet && resultSet->IsStreaming())) LoadColumns();
    return TDsAbstractResultSetMetadata::GetColumnType(Column);
}

uint8_t TDsMySQLResultSetMetadata::IsNullable(int32_t Column) {
    if (IsAutoIncrement(Column)) return 1;
    return TDsAbstractResultSetMetadata::IsNullable(Column);
}

// ---------------------------------------------------------------------------
// TDsMySQLResultSet

TDsMySQLResultSet::TDsMySQLResultSet(const IDsMySQLPlainDriverPtr& PlainDriver,
                                     const IDsStatementPtr& Statement, const std::string& SQL,
                                     PMYSQL Handle, bool UseResult)
    : TDsAbstractResultSet(Statement, SQL,
                           std::make_unique<TDsMySQLResultSetMetadata>(
                               StatementDatabaseMetadata(Statement), SQL, nullptr)),
      FHandle(Handle),
      FSQL(SQL),
      FPlainDriver(PlainDriver),
      FUseResult(UseResult) {
    SetConcurrency(rcReadOnly);
    try {
        Open();
    } catch (...) {
        FreeResult();
        throw;
    }
}

TDsMySQLResultSet::~TDsMySQLResultSet() {
    try {
        if (!FClosed || FQueryHandle) TDsMySQLResultSet::Close();
    } catch (...) {
    }
}

void TDsMySQLResultSet::FreeResult() {
    if (FQueryHandle) FPlainDriver->FreeResult(FQueryHandle);
    FQueryHandle = nullptr;
    FRowHandle = nullptr;
    FLengths = nullptr;
}

void TDsMySQLResultSet::RaiseNoRowData() const {
    CheckClosed();
    throw EDsSQLException(SRowDataIsNotAvailable);
}

void TDsMySQLResultSet::RaiseColumnIndex(int32_t ColumnIndex) {
    throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
}

void TDsMySQLResultSet::Open() {
    if (FResultSetConcurrency == rcUpdatable)
        throw EDsSQLException(SLiveResultSetsAreNotSupported);
    if (FUseResult) {
        FQueryHandle = FPlainDriver->UseResult(FHandle);
        FLastRowNo = 0;
    } else {
        FQueryHandle = FPlainDriver->StoreResult(FHandle);
        FLastRowNo = FQueryHandle ? static_cast<int32_t>(FPlainDriver->NumRows(FQueryHandle)) : 0;
    }
    if (!FQueryHandle) {
        // The server may fail a statement after announcing its columns (an
        // error while the rows are made): its message and code come first.
        CheckMySQLError(FPlainDriver, FHandle, lcExecute, FSQL);
        throw EDsSQLException(SCanNotRetrieveResultSetData);
    }

    FColumnsInfo.Clear();
    const unsigned int fieldCount = FPlainDriver->NumFields(FQueryHandle);
    for (unsigned int i = 0; i < fieldCount; ++i) {
        FPlainDriver->FieldSeek(FQueryHandle, i);
        PMYSQL_FIELD field = FPlainDriver->FetchField(FQueryHandle);
        if (!field) break;
        const unsigned int flags = FPlainDriver->FieldFlags(field);
        const char* name = FPlainDriver->FieldName(field);
        const char* table = FPlainDriver->FieldTable(field);
        TDsColumnInfo& info = FColumnsInfo.Add();
        info.ColumnLabel = name ? name : "";
        info.TableName = table ? table : "";
        info.ReadOnly = table == nullptr;
        info.ColumnType = ConvertMySQLHandleToSQLType(FPlainDriver, field, flags);
        const unsigned long length = FPlainDriver->FieldLength(field);
        const unsigned long maxLength = FPlainDriver->FieldMaxLength(field);
        info.ColumnDisplaySize = static_cast<int32_t>(length);
        info.Precision = static_cast<int32_t>(std::max(length, maxLength));
        info.Scale = static_cast<int32_t>(FPlainDriver->FieldDecimals(field));
        info.AutoIncrement = (flags & (AUTO_INCREMENT_FLAG | TIMESTAMP_FLAG)) != 0;
        info.Signed = (flags & UNSIGNED_FLAG) == 0;
        info.Nullable = (flags & NOT_NULL_FLAG) != 0 ? 0 : 1;
    }
    FColumnCount = FColumnsInfo.GetCount();
    TDsAbstractResultSet::Open();
}

bool TDsMySQLResultSet::Next() {
    if (FClosed || !FQueryHandle) return false;
    if (FMaxRows > 0 && FRowNo >= FMaxRows) return false;
    FRowHandle = FPlainDriver->FetchRow(FQueryHandle);
    FLengths = nullptr;
    if (!FRowHandle) {
        const bool streamEnded = FUseResult && !FEndOfRows;
        FEndOfRows = true;
        if (FRowNo <= FLastRowNo) FRowNo = FLastRowNo + 1;
        // A streamed result also ends when the server fails while sending.
        if (streamEnded) CheckMySQLError(FPlainDriver, FHandle, lcExecute, FSQL);
        return false;
    }
    ++FRowNo;
    if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
    return true;
}

void TDsMySQLResultSet::Close() {
    FreeResult();
    TDsAbstractResultSet::Close();
}

void TDsMySQLResultSet::ReleaseRows() {
    // A streamed result must be read to its end before the connection is
    // free again; its rows are not held anyway.
    if (!FUseResult) FreeResult();
}

bool TDsMySQLResultSet::MoveAbsolute(int32_t Row) {
    CheckClosed();
    if (FMaxRows > 0 && Row > FMaxRows) return false;
    if (FUseResult) RaiseForwardOnlyException();
    // A negative row is refused; the cursor stays.
    if (Row < 0 || Row > FLastRowNo + 1) return false;
    FRowNo = Row;
    FLengths = nullptr;
    if (Row >= 1 && Row <= FLastRowNo && FQueryHandle) {
        FPlainDriver->DataSeek(FQueryHandle, static_cast<uint64_t>(Row - 1));
        FRowHandle = FPlainDriver->FetchRow(FQueryHandle);
    } else {
        FRowHandle = nullptr;
    }
    return FRowHandle != nullptr;
}

size_t TDsMySQLResultSet::ValueLength(int32_t ColumnIndex) {
    if (!FLengths) FLengths = FPlainDriver->FetchLengths(FQueryHandle);
    return FLengths ? FLengths[ColumnIndex - 1] : 0;
}

// ---------------------------------------------------------------------------
// Reading

bool TDsMySQLResultSet::IsNull(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return true;
    const TDsSQLType type = FMetadata->GetColumnType(ColumnIndex);
    if (type == stDate || type == stTimestamp)
        return AnsiSqlDateToDateTime(value) == 0 && TimestampStrToDateTime(value) == 0;
    return false;
}

const char* TDsMySQLResultSet::GetPChar(int32_t ColumnIndex) {
    return Value(ColumnIndex);
}

std::string TDsMySQLResultSet::GetString(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return {};
    return std::string(value, ValueLength(ColumnIndex));
}

bool TDsMySQLResultSet::GetTextView(int32_t ColumnIndex, std::string_view& Text) {
    const char* value = Value(ColumnIndex);
    Text = value ? std::string_view(value, ValueLength(ColumnIndex)) : std::string_view();
    return true;
}

std::u16string TDsMySQLResultSet::GetUnicodeString(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return {};
    return Utf8ToUtf16(std::string_view(value, ValueLength(ColumnIndex)));
}

bool TDsMySQLResultSet::GetBoolean(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return false;
    const std::string upper = UpperCase(value);
    if (upper == "Y" || upper == "YES" || upper == "T" || upper == "TRUE") return true;
    return StrToIntDef(value, 0) != 0;
}

int8_t TDsMySQLResultSet::GetByte(int32_t ColumnIndex) {
    return static_cast<int8_t>(GetInt(ColumnIndex));
}

int16_t TDsMySQLResultSet::GetShort(int32_t ColumnIndex) {
    return static_cast<int16_t>(GetInt(ColumnIndex));
}

int32_t TDsMySQLResultSet::GetInt(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return 0;
    int32_t number;
    return ReadPlainInteger<int32_t, 9>(value, number) ? number : StrToIntDef(value, 0);
}

int64_t TDsMySQLResultSet::GetLong(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return 0;
    int64_t number;
    return ReadPlainInteger<int64_t, 18>(value, number) ? number : StrToInt64Def(value, 0);
}

float TDsMySQLResultSet::GetFloat(int32_t ColumnIndex) {
    return static_cast<float>(GetBigDecimal(ColumnIndex));
}

double TDsMySQLResultSet::GetDouble(int32_t ColumnIndex) {
    return static_cast<double>(GetBigDecimal(ColumnIndex));
}

long double TDsMySQLResultSet::GetBigDecimal(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    return value ? ReadFloat(value) : 0;
}

TByteDynArray TDsMySQLResultSet::GetBytes(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(value);
    return TByteDynArray(bytes, bytes + ValueLength(ColumnIndex));
}

TDateTime TDsMySQLResultSet::GetDate(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return 0;
    const std::string_view text(value);
    if (text.starts_with("0000-00-00")) {
        FLastWasNull = true;
        return 0;
    }
    const TDateTime result = std::trunc(ReadDateTime(text, StartsWithDate(text)));
    FLastWasNull = result == 0;
    return result;
}

TDateTime TDsMySQLResultSet::GetTime(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return 0;
    const std::string_view text(value);
    if (text.starts_with("00:00:00")) {
        FLastWasNull = true;
        return 0;
    }
    const TDateTime result = ReadDateTime(text, ContainsTime(text));
    return result - std::trunc(result);
}

TDateTime TDsMySQLResultSet::GetTimestamp(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return 0;
    const std::string_view text(value);
    const TDateTime result = ReadDateTime(text, StartsWithDate(text));
    FLastWasNull = result == 0;
    return result;
}

std::unique_ptr<TStream> TDsMySQLResultSet::GetAsciiStream(int32_t ColumnIndex) {
    std::string text = GetString(ColumnIndex);
    if (FLastWasNull) return nullptr;
    return std::make_unique<TStringStream>(std::move(text));
}

std::unique_ptr<TStream> TDsMySQLResultSet::GetUnicodeStream(int32_t ColumnIndex) {
    Value(ColumnIndex);
    return nullptr;
}

std::unique_ptr<TStream> TDsMySQLResultSet::GetBinaryStream(int32_t ColumnIndex) {
    return GetAsciiStream(ColumnIndex);
}

IDsBlobPtr TDsMySQLResultSet::GetBlob(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return std::make_shared<TDsAbstractBlob>();
    return std::make_shared<TDsAbstractBlob>(value,
                                             static_cast<int32_t>(ValueLength(ColumnIndex)));
}
