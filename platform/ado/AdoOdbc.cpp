/*
 * Carries the ODBC side of the data layer: it owns the environment, connection and statement
 * handles, turns diagnostics into exceptions, maps types both ways and reads a result into memory.
 * A statement belongs to an open connection, and creating one first releases the result still
 * pending there. FetchResult takes an executed statement, describes its columns and then fetches
 * row by row. The ADO type chosen for a column while describing decides which branch of ReadValue
 * reads its cells, so the two type lists have to stay in step. Failures end in RaiseOdbcError,
 * which fills the caller's error list and throws.
 */
#include "ado/AdoOdbc.h"

#include <algorithm>
#include <cstring>

#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

// ---------------------------------------------------------------------------
// Handles

TOdbcEnvironment::TOdbcEnvironment() {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Handle)))
        throw EOleSysError("Cannot allocate the ODBC environment", E_FAIL);
    // The version has to be declared before a connection handle is allocated on this environment;
    // the driver manager refuses the allocation otherwise. It also selects the ODBC 3 SQLSTATEs
    // and date type codes.
    SQLSetEnvAttr(Handle, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(SQL_OV_ODBC3)), 0);
}

// Runs when the last shared owner lets go. The driver manager will not free an environment that
// still has connection handles, so those must be freed earlier.
TOdbcEnvironment::~TOdbcEnvironment() {
    if (Handle != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, Handle);
}

// The local static is built on the first call, and the language makes that initialisation happen
// once even when threads race. If the constructor throws, nothing is stored and the next call
// tries again. A caller that copies the pointer keeps the environment alive beyond the static's
// own destruction.
const std::shared_ptr<TOdbcEnvironment>& TOdbcEnvironment::Get() {
    static const std::shared_ptr<TOdbcEnvironment> environment =
        std::make_shared<TOdbcEnvironment>();
    return environment;
}

TOdbcConnectionState::~TOdbcConnectionState() {
    if (Handle == SQL_NULL_HDBC) return;
    // The order matters: ODBC rejects freeing a connection handle that is still connected.
    // Disconnecting also frees the statement handles under it.
    if (Connected) SQLDisconnect(Handle);
    SQLFreeHandle(SQL_HANDLE_DBC, Handle);
}

// Closes the cursor of the statement whose results are still unread, unless that statement is
// Keep. The reference is weak, so a statement that has already been destroyed simply yields null
// here. Pending is cleared in every case, also when Keep itself was the pending one.
void TOdbcConnectionState::ReleasePending(const TOdbcStatement* Keep) {
    std::shared_ptr<TOdbcStatement> pending = Pending.lock();
    Pending.reset();
    if (!pending || pending.get() == Keep || pending->Handle == SQL_NULL_HSTMT) return;
    SQLFreeStmt(pending->Handle, SQL_CLOSE);
    // The number changes along with the closed cursor, so code that remembered the earlier value
    // can tell that its results are gone. The statement handle itself stays allocated and can be
    // executed again.
    ++pending->Generation;
}

TOdbcStatement::TOdbcStatement(const std::shared_ptr<TOdbcConnectionState>& Connection)
    : Connection(Connection) {
    if (!Connection || !Connection->Connected)
        throw EOleException("Operation is not allowed when the object is closed.",
                            adErrObjectClosed, "ADO");
    // Creating a statement therefore ends the reading of an earlier one on the same connection:
    // rows or further results it had not yet delivered are lost.
    Connection->ReleasePending();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Connection->Handle, &Handle))) {
        Handle = SQL_NULL_HSTMT;
        // A failed allocation leaves no statement handle to ask, so the diagnostics are read from
        // the parent connection. The throw leaves the constructor, which means the destructor will
        // not run for this object.
        RaiseOdbcError(SQL_HANDLE_DBC, Connection->Handle, Connection->ErrorList,
                       "Cannot allocate a statement");
    }
}

TOdbcStatement::~TOdbcStatement() {
    // Disconnecting freed the statements of the connection already.
    if (Handle != SQL_NULL_HSTMT && Connection && Connection->Connected)
        SQLFreeHandle(SQL_HANDLE_STMT, Handle);
}

// Compares without regard to letter case and returns the 0-based position. When a result has two
// columns of the same name, the first one is found and the later one can be reached by position
// only.
int32_t TRowsetData::Find(const std::string& Name) const {
    for (size_t i = 0; i < Columns.size(); ++i)
        if (SameText(Columns[i].Name, Name)) return static_cast<int32_t>(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Errors

namespace {

// Decides by the first two characters, the class of the SQLSTATE: 42S02 (table not found) gives
// DB_E_ERRORSINCOMMAND and 23000 gives DB_E_INTEGRITYVIOLATION. Class 37 is the ODBC 2 form of a
// syntax error. An empty state compares unequal to all of them and ends as E_FAIL.
HRESULT CodeOfState(const std::string& State) {
    if (State.compare(0, 2, "42") == 0 || State.compare(0, 2, "37") == 0)
        return DB_E_ERRORSINCOMMAND;
    if (State.compare(0, 2, "23") == 0) return DB_E_INTEGRITYVIOLATION;
    return E_FAIL;
}

}  // namespace

// Never returns normally. It must run before any other call on the same handle, because the next
// ODBC call discards the diagnostics. Target may be null; otherwise its former content is
// replaced, so it describes the latest failure only. The exception takes its code and SQLSTATE
// from the first record and its text from all records read, one per line.
void RaiseOdbcError(SQLSMALLINT HandleType, SQLHANDLE Handle, Errors* Target,
                    const std::string& Fallback) {
    std::string message, firstState;
    HRESULT code = E_FAIL;
    if (Target) Target->Clear();
    // A provider may report many records; the first few say what happened.
    for (SQLSMALLINT record = 1; record <= 16; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(HandleType, Handle, record, state, &native, text,
                                           sizeof text, &length);
        // Ends the loop at SQL_NO_DATA, when no record is left. A text longer than the buffer
        // returns success with info, so it is kept in shortened form and the loop goes on.
        if (!SQL_SUCCEEDED(rc)) break;
        Error error;
        error.SQLState = std::string(reinterpret_cast<char*>(state),
                                     strnlen(reinterpret_cast<char*>(state), 5));
        error.NativeError = native;
        error.Description = std::string(reinterpret_cast<char*>(text),
                                        strnlen(reinterpret_cast<char*>(text), sizeof text));
        error.Number = CodeOfState(error.SQLState);
        error.Source = "ODBC";
        if (record == 1) {
            code = error.Number;
            firstState = error.SQLState;
        }
        // The description has to be copied into the message before the record is moved into Target
        // below, which empties it.
        if (!message.empty()) message += '\n';
        message += error.Description;
        if (Target) Target->Add(std::move(error));
    }
    // Covers a handle without any record as well as records with empty texts; in the second case
    // the code and state of the first record are still used.
    if (message.empty()) message = Fallback;
    throw EOleException(message, code, "ODBC", firstState);
}

void CheckOdbc(SQLRETURN Result, SQLSMALLINT HandleType, SQLHANDLE Handle, Errors* Target,
               const std::string& Fallback) {
    // SQL_NO_DATA passes as a success, so a caller that can meet it has to test for it separately.
    if (SQL_SUCCEEDED(Result) || Result == SQL_NO_DATA) return;
    // An invalid handle has no diagnostic records to read, so the exception is built here and the
    // error list stays as it was.
    if (Result == SQL_INVALID_HANDLE)
        throw EOleException("Invalid handle: " + Fallback, E_FAIL, "ODBC");
    RaiseOdbcError(HandleType, Handle, Target, Fallback);
}

// ---------------------------------------------------------------------------
// Types

int32_t OdbcTypeToAdoType(SQLSMALLINT SqlType, bool Unsigned) {
    switch (SqlType) {
        case SQL_BIT: return adBoolean;
        case SQL_TINYINT: return Unsigned ? adUnsignedTinyInt : adTinyInt;
        case SQL_SMALLINT: return Unsigned ? adUnsignedSmallInt : adSmallInt;
        case SQL_INTEGER: return Unsigned ? adUnsignedInt : adInteger;
        case SQL_BIGINT: return Unsigned ? adUnsignedBigInt : adBigInt;
        case SQL_REAL: return adSingle;
        case SQL_FLOAT: case SQL_DOUBLE: return adDouble;
        case SQL_DECIMAL: case SQL_NUMERIC: return adNumeric;
        case SQL_CHAR: return adChar;
        case SQL_VARCHAR: return adVarChar;
        case SQL_LONGVARCHAR: return adLongVarChar;
        case SQL_WCHAR: return adWChar;
        case SQL_WVARCHAR: return adVarWChar;
        case SQL_WLONGVARCHAR: return adLongVarWChar;
        case SQL_BINARY: return adBinary;
        case SQL_VARBINARY: return adVarBinary;
        case SQL_LONGVARBINARY: return adLongVarBinary;
        // The shorter names are the ODBC 2 codes, which older drivers may still report.
        case SQL_TYPE_DATE: case SQL_DATE: return adDBDate;
        case SQL_TYPE_TIME: case SQL_TIME: return adDBTime;
        case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return adDBTimeStamp;
        case SQL_GUID: return adGUID;
        default: return adVarChar;
    }
}

// Not the exact inverse of OdbcTypeToAdoType: signedness is dropped and wide text becomes narrow.
// SQL_WVARCHAR, for example, maps to adVarWChar there and comes back from here as SQL_VARCHAR.
// Types without a case, adGUID among them, go as SQL_VARCHAR.
SQLSMALLINT AdoTypeToOdbcType(int32_t AdoType) {
    switch (AdoType) {
        case adBoolean: return SQL_BIT;
        case adTinyInt: case adUnsignedTinyInt: return SQL_TINYINT;
        case adSmallInt: case adUnsignedSmallInt: return SQL_SMALLINT;
        case adInteger: case adUnsignedInt: return SQL_INTEGER;
        case adBigInt: case adUnsignedBigInt: return SQL_BIGINT;
        case adSingle: return SQL_REAL;
        case adDouble: return SQL_DOUBLE;
        case adCurrency: case adDecimal: case adNumeric: case adVarNumeric: return SQL_DECIMAL;
        case adDate: case adDBTimeStamp: case adFileTime: return SQL_TYPE_TIMESTAMP;
        case adDBDate: return SQL_TYPE_DATE;
        case adDBTime: return SQL_TYPE_TIME;
        case adBinary: return SQL_BINARY;
        case adVarBinary: return SQL_VARBINARY;
        case adLongVarBinary: return SQL_LONGVARBINARY;
        case adChar: case adWChar: return SQL_CHAR;
        case adLongVarChar: case adLongVarWChar: return SQL_LONGVARCHAR;
        default: return SQL_VARCHAR;
    }
}

namespace {

bool IsLongType(int32_t Type) {
    return Type == adLongVarChar || Type == adLongVarWChar || Type == adLongVarBinary;
}

// Reads the whole of a character or binary value in pieces; false for NULL.
bool ReadPieces(TOdbcStatement& Statement, SQLUSMALLINT Column, SQLSMALLINT CType,
                std::string& Out) {
    Out.clear();
    char buffer[16384];
    // For character data the driver spends the last byte of the buffer on a terminating zero, so a
    // full piece holds 16383 characters; a binary piece holds all 16384 bytes.
    const SQLLEN room = CType == SQL_C_CHAR ? static_cast<SQLLEN>(sizeof buffer) - 1
                                            : static_cast<SQLLEN>(sizeof buffer);
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(Statement.Handle, Column, CType, buffer,
                                        static_cast<SQLLEN>(sizeof buffer), &indicator);
        // The earlier calls already delivered everything, so what has been gathered is the whole
        // value.
        if (rc == SQL_NO_DATA) return true;
        CheckStatement(rc, Statement, "SQLGetData");
        if (indicator == SQL_NULL_DATA) return false;
        // The indicator is the length still to come (or unknown); only what
        // fits in the buffer was written.
        const bool complete = indicator != SQL_NO_TOTAL && indicator >= 0 && indicator <= room;
        // A text of 40000 characters takes three calls: the indicator says 40000, then 23617, and
        // 16383 are kept each time; then it says 7234, which fits, and the value is complete.
        const size_t got = complete ? static_cast<size_t>(indicator) : static_cast<size_t>(room);
        // Tested before appending, so Out never grows past MaxValueBytes. It also bounds the loop
        // for a driver that keeps answering with an unknown length.
        if (Out.size() + got > MaxValueBytes)
            throw EOleException("The value is too long to be read", E_FAIL, "ADO");
        Out.append(buffer, got);
        if (complete) return true;
    }
}

template <typename T>
bool ReadFixed(TOdbcStatement& Statement, SQLUSMALLINT Column, SQLSMALLINT CType, T& Value) {
    // For NULL the driver sets the indicator and the function returns false; the caller must then
    // ignore Value. T has to be the C type that CType names, since for fixed-length types ODBC
    // does not go by the buffer length.
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        SQLGetData(Statement.Handle, Column, CType, &Value, sizeof(T), &indicator);
    CheckStatement(rc, Statement, "SQLGetData");
    return indicator != SQL_NULL_DATA;
}

// A time text "hh:mm:ss" with an optional fraction after a point (cut to
// milliseconds); false when it is none or outside the day.
bool ParseTimeText(const std::string& Text, TDateTime& Value) {
    int parts[3] = {0, 0, 0};
    size_t i = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (i >= Text.size() || Text[i] != ':') return false;
            ++i;
        }
        const size_t start = i;
        // Takes one or two digits per part. In "100:00:00" the third digit stands where the colon
        // is expected, so the text is refused, and a leading minus sign fails for want of a digit.
        while (i < Text.size() && i - start < 2 && Text[i] >= '0' && Text[i] <= '9')
            parts[part] = parts[part] * 10 + (Text[i++] - '0');
        if (i == start) return false;
    }
    int msec = 0;
    if (i < Text.size() && Text[i] == '.') {
        ++i;
        int digits = 0;
        for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i, ++digits)
            if (digits < 3) msec = msec * 10 + (Text[i] - '0');
        // Fills a short fraction up to thousandths: ".12" was gathered as 12 with two digits and
        // becomes 120. Digits after the third were counted but not added, so ".1239" gives 123.
        for (int d = std::min(digits, 3); d < 3; ++d) msec *= 10;
    }
    // Anything left over, such as a zone offset, makes the text no plain time.
    if (i != Text.size()) return false;
    return TryEncodeTime(parts[0], parts[1], parts[2], msec, Value);
}

// A decimal text ("-12.340") as the decimal type; false when it is none.
bool ParseDecimal(const std::string& Text, TDecimal& Value) {
    // The result is a 96-bit whole number with a sign and a scale: "-12.340" becomes 12340,
    // negative, scale 3, keeping the final zero. On failure Value may already carry a sign, so use
    // it only after true.
    Value = TDecimal();
    size_t i = 0;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) Value.Negative = Text[i++] == '-';
    unsigned __int128 magnitude = 0;
    const unsigned __int128 limit = static_cast<unsigned __int128>(1) << 96;
    bool digits = false, point = false;
    int scale = 0;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        // Checked at every digit, so the 128-bit number cannot overflow: it is below 2^96 before
        // it is multiplied by ten. The scale is tested before it is raised, which admits 28 places
        // and refuses a 29th, even if it is a zero.
        if (magnitude >= limit || scale >= 28) return false;
        digits = true;
        if (point) ++scale;
    }
    // Refuses an empty text, a lone sign and a lone point, while ".5" and "5." both pass.
    if (!digits) return false;
    Value.Scale = static_cast<uint8_t>(scale);
    Value.Lo64 = static_cast<uint64_t>(magnitude);
    Value.Hi32 = static_cast<uint32_t>(magnitude >> 64);
    // "-0.00" becomes a plain zero, still with scale 2.
    if (magnitude == 0) Value.Negative = false;
    return true;
}

// Reads one cell of the current row by the ADO type of its column, not by the type the driver
// reported. SQL NULL gives a Null variant in every branch. Integers are fetched as 64 bits first
// and then narrowed to a type that holds the column's range.
Variant ReadValue(TOdbcStatement& Statement, SQLUSMALLINT Column, int32_t Type) {
    switch (Type) {
        case adBoolean: {
            SQLBIGINT v = 0;
            return ReadFixed(Statement, Column, SQL_C_SBIGINT, v) ? Variant(v != 0)
                                                                   : Variant::Null();
        }
        case adTinyInt: case adUnsignedTinyInt: case adSmallInt: {
            SQLBIGINT v = 0;
            return ReadFixed(Statement, Column, SQL_C_SBIGINT, v)
                       ? Variant(static_cast<int16_t>(v))
                       : Variant::Null();
        }
        // An unsigned 16-bit value reaches 65535, too much for int16_t, so it shares the wider
        // branch with adInteger.
        case adUnsignedSmallInt: case adInteger: {
            SQLBIGINT v = 0;
            return ReadFixed(Statement, Column, SQL_C_SBIGINT, v) ? Variant(static_cast<int>(v))
                                                                   : Variant::Null();
        }
        case adUnsignedInt: {
            SQLBIGINT v = 0;
            return ReadFixed(Statement, Column, SQL_C_SBIGINT, v)
                       ? Variant(static_cast<uint32_t>(v))
                       : Variant::Null();
        }
        case adBigInt: {
            SQLBIGINT v = 0;
            return ReadFixed(Statement, Column, SQL_C_SBIGINT, v)
                       ? Variant(static_cast<long long>(v))
                       : Variant::Null();
        }
        case adUnsignedBigInt: {
            SQLUBIGINT v = 0;
            if (!ReadFixed(Statement, Column, SQL_C_UBIGINT, v)) return Variant::Null();
            // Past the signed range by its digits: a double kept 15 of them.
            if (v > static_cast<SQLUBIGINT>(INT64_MAX)) return VarFromPlainDecimal(std::to_string(v));
            return Variant(static_cast<long long>(v));
        }
        case adSingle: {
            float v = 0;
            return ReadFixed(Statement, Column, SQL_C_FLOAT, v) ? Variant(v) : Variant::Null();
        }
        case adDouble: {
            double v = 0;
            return ReadFixed(Statement, Column, SQL_C_DOUBLE, v) ? Variant(v) : Variant::Null();
        }
        case adNumeric: {
            std::string text;
            if (!ReadPieces(Statement, Column, SQL_C_CHAR, text)) return Variant::Null();
            TDecimal d;
            if (ParseDecimal(text, d)) return Variant(d);
            // A number beyond 96 bits or 28 places, or one written with an exponent, stays as the
            // driver's text instead of being rounded.
            return Variant(text);
        }
        case adDBDate: {
            SQL_DATE_STRUCT v{};
            if (!ReadFixed(Statement, Column, SQL_C_TYPE_DATE, v)) return Variant::Null();
            TDateTime date;
            // A date that the calendar functions refuse is given as Null, unlike a time below,
            // which falls back to its text.
            if (!TryEncodeDate(v.year, v.month, v.day, date)) return Variant::Null();
            return Variant::FromDate(date);
        }
        case adDBTime: {
            // Read as text: the time structure has no fraction.
            std::string text;
            if (!ReadPieces(Statement, Column, SQL_C_CHAR, text)) return Variant::Null();
            TDateTime time;
            // A time that is no time of day (a duration of more than a
            // day, or below zero) comes as its text: it is no null.
            if (!ParseTimeText(text, time)) return Variant(std::move(text));
            return Variant::FromDate(time);
        }
        case adDBTimeStamp: {
            SQL_TIMESTAMP_STRUCT v{};
            if (!ReadFixed(Statement, Column, SQL_C_TYPE_TIMESTAMP, v)) return Variant::Null();
            TDateTime date, time;
            // The fraction counts billionths of a second: 123456789 divided by 1000000 gives 123
            // milliseconds. The cap at 999 keeps an oversized fraction from spoiling an otherwise
            // valid time.
            if (!TryEncodeDate(v.year, v.month, v.day, date) ||
                !TryEncodeTime(v.hour, v.minute, v.second,
                               static_cast<int>(std::min<SQLUINTEGER>(v.fraction / 1000000u, 999)),
                               time))
                return Variant::Null();
            // Before 1899-12-30 the day is negative and its time counts
            // forward from midnight all the same: -1.25 is 1899-12-29 06:00.
            return Variant::FromDate(date >= 0 ? date + time : date - time);
        }
        case adBinary: case adVarBinary: case adLongVarBinary: {
            // The string serves as a plain byte buffer; pieces are appended by length, so zero
            // bytes survive.
            std::string bytes;
            if (!ReadPieces(Statement, Column, SQL_C_BINARY, bytes)) return Variant::Null();
            return Variant::FromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        case adWChar: case adVarWChar: case adLongVarWChar: {
            std::string text;
            if (!ReadPieces(Statement, Column, SQL_C_CHAR, text)) return Variant::Null();
            // Wide columns are requested as narrow characters too, and those bytes are taken as
            // UTF-8 for the conversion.
            return Variant(Utf8ToUtf16(text));
        }
        default: {
            std::string text;
            if (!ReadPieces(Statement, Column, SQL_C_CHAR, text)) return Variant::Null();
            return Variant(std::move(text));
        }
    }
}

// Gives an empty string when the driver does not support the attribute, so a missing description
// does not fail the whole result. The zeroed buffer is offered one byte short, which guarantees a
// terminator; longer texts are cut.
std::string ColumnText(TOdbcStatement& Statement, SQLUSMALLINT Column, SQLUSMALLINT Field) {
    char buffer[1024] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(Statement.Handle, Column, Field, buffer,
                                       sizeof buffer - 1, &length, nullptr)))
        return {};
    return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

// Default answers for a failed call and also remains when the driver succeeds without writing a
// value.
SQLLEN ColumnNumber(TOdbcStatement& Statement, SQLUSMALLINT Column, SQLUSMALLINT Field,
                    SQLLEN Default) {
    SQLLEN value = Default;
    if (!SQL_SUCCEEDED(
            SQLColAttribute(Statement.Handle, Column, Field, nullptr, 0, nullptr, &value)))
        return Default;
    return value;
}

}  // namespace

// Expects an executed statement whose rows are still unread. Null means the result has no columns,
// as after an update; a query that found nothing returns data with columns and no rows. MaxRecords
// of 0 or less sets no limit. The cursor is left open, and an exception on the way discards the
// rows read so far.
std::shared_ptr<TRowsetData> FetchResult(TOdbcStatement& Statement, int32_t MaxRecords) {
    SQLSMALLINT count = 0;
    CheckStatement(SQLNumResultCols(Statement.Handle, &count), Statement, "SQLNumResultCols");
    if (count <= 0) return nullptr;
    auto data = std::make_shared<TRowsetData>();
    data->Columns.resize(static_cast<size_t>(count));
    // ODBC numbers columns from 1 and the vector from 0, hence the c - 1u here and in the fetch
    // loop.
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        TColumnData& column = data->Columns[c - 1u];
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        CheckStatement(SQLDescribeCol(Statement.Handle, c, name, sizeof name - 1, &nameLength,
                                      &sqlType, &size, &digits, &nullable),
                       Statement, "SQLDescribeCol");
        column.Name = std::string(reinterpret_cast<char*>(name),
                                  strnlen(reinterpret_cast<char*>(name), sizeof name - 1));
        const bool isUnsigned = ColumnNumber(Statement, c, SQL_DESC_UNSIGNED, SQL_FALSE) == SQL_TRUE;
        column.Type = OdbcTypeToAdoType(sqlType, isUnsigned);
        // Some drivers describe a column declared NUMERIC or DECIMAL as a
        // double; read through a double its value would lose the digits
        // past the fifteenth, so it is read as a decimal, by its text.
        if (column.Type == adDouble || column.Type == adSingle) {
            const std::string typeName = ColumnText(Statement, c, SQL_DESC_TYPE_NAME);
            // Both words have seven letters, so the cut drops a trailing precision:
            // "numeric(10,2)" compares as NUMERIC. The changed type then sends ReadValue to its
            // text branch.
            const std::string declared = UpperCase(typeName.substr(0, 7));
            if (declared == "NUMERIC" || declared == "DECIMAL")
                column.Type = adNumeric;
        }
        // Long columns may report a size beyond 32 bits, which would turn negative without the
        // cap.
        column.DefinedSize = static_cast<int32_t>(std::min<SQLULEN>(size, INT32_MAX));
        // The places after the point of a decimal, and of a second for a
        // time or time stamp.
        if (column.Type == adNumeric || column.Type == adDBTime || column.Type == adDBTimeStamp)
            column.NumericScale = std::max<int32_t>(digits, 0);
        const SQLLEN updatable = ColumnNumber(Statement, c, SQL_DESC_UPDATABLE,
                                              SQL_ATTR_READWRITE_UNKNOWN);
        // A read-only column gets neither flag. When the attribute cannot be read, the default
        // passed above leads to WRITEUNKNOWN.
        if (updatable == SQL_ATTR_WRITE) column.Flags |= DBCOLUMNFLAGS_WRITE;
        else if (updatable == SQL_ATTR_READWRITE_UNKNOWN) column.Flags |= DBCOLUMNFLAGS_WRITEUNKNOWN;
        // ISNULLABLE is set only when the driver states it; an unknown answer sets MAYBENULL
        // alone, and a column declared without nulls gets neither.
        if (nullable == SQL_NULLABLE) column.Flags |= DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
        else if (nullable == SQL_NULLABLE_UNKNOWN) column.Flags |= DBCOLUMNFLAGS_MAYBENULL;
        if (IsLongType(column.Type)) column.Flags |= DBCOLUMNFLAGS_ISLONG;
        const std::string baseColumn = ColumnText(Statement, c, SQL_DESC_BASE_COLUMN_NAME);
        const std::string baseTable = ColumnText(Statement, c, SQL_DESC_BASE_TABLE_NAME);
        // Null rather than an empty text marks a column for which the driver names no source, as
        // can happen with a computed expression.
        column.Props.Add("BASECOLUMNNAME",
                         baseColumn.empty() ? Variant::Null() : Variant(baseColumn));
        column.Props.Add("BASETABLENAME", baseTable.empty() ? Variant::Null() : Variant(baseTable));
        column.Props.Add("ISAUTOINCREMENT",
                         Variant(ColumnNumber(Statement, c, SQL_DESC_AUTO_UNIQUE_VALUE, SQL_FALSE) ==
                                 SQL_TRUE));
    }
    for (;;) {
        // Tested before fetching: with a limit of 2 the third SQLFetch is never made, and the
        // remaining rows stay unread on the statement.
        if (MaxRecords > 0 && static_cast<int32_t>(data->Rows.size()) >= MaxRecords) break;
        const SQLRETURN rc = SQLFetch(Statement.Handle);
        if (rc == SQL_NO_DATA) break;
        CheckStatement(rc, Statement, "SQLFetch");
        std::vector<Variant> row;
        row.reserve(data->Columns.size());
        // Cells are read from left to right, each column once. Many drivers allow SQLGetData in
        // ascending column order only, so this order must be kept.
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c)
            row.push_back(ReadValue(Statement, c, data->Columns[c - 1u].Type));
        data->Rows.push_back(std::move(row));
    }
    return data;
}
