/*
 * Carries a statement through its OCI life: allocate handles, prepare, set up and bind variables,
 * fill them, execute, read the row count or open a result set, then free. The helpers that check
 * an OCI status pass it to CheckOracleError, which logs and throws. Setup fixes the external type
 * and buffer of a variable; fill and free later branch on that type, so it must not change between
 * them. OCI remembers buffer addresses from the bind, so a resized buffer has to be bound again
 * before the next execution. The type mapping at the end decides which columns travel as integers,
 * doubles or exact text.
 */
#include "dbc/drivers/oracle/DsDbcOracleUtils.h"

#include <cmath>
#include <cstring>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcGenericResolver.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/oracle/DsDbcOracle.h"
#include "dbc/drivers/oracle/DsDbcOracleResultSet.h"
#include "rtl/DateUtils.h"

void CheckOracleError(const IDsOraclePlainDriverPtr& PlainDriver, OCIHandle* ErrorHandle,
                      sword Status, TDsLoggingCategory LogCategory, const std::string& LogMessage) {
    // Only plain success returns. OCI_SUCCESS_WITH_INFO and OCI_NO_DATA throw as well, so a caller
    // that expects the end of data must test for it before calling here.
    if (Status == OCI_SUCCESS) return;
    // The raw status stands in as the error code until the library supplies its own; with
    // OCI_NEED_DATA the exception carries 99.
    sb4 errorCode = Status;
    std::string errorText;
    switch (Status) {
        case OCI_SUCCESS_WITH_INFO: errorText = "OCI_SUCCESS_WITH_INFO"; break;
        case OCI_NEED_DATA: errorText = "OCI_NEED_DATA"; break;
        case OCI_NO_DATA: errorText = "OCI_NO_DATA"; break;
        case OCI_CONTINUE: errorText = "OCI_CONTINUE"; break;
        case OCI_STILL_EXECUTING: errorText = "OCI_STILL_EXECUTING"; break;
        case OCI_INVALID_HANDLE: errorText = "OCI_INVALID_HANDLE"; break;
        case OCI_ERROR: {
            char buffer[256] = {};
            sb4 code = 0;
            // Record 1 is the first error kept in the handle. Without an error handle, or when
            // this call fails, the text stays empty and the fallback below applies. One byte of
            // the buffer is held back, so the zeroed array stays terminated.
            if (ErrorHandle &&
                PlainDriver->OCIErrorGet(ErrorHandle, 1, nullptr, &code,
                                         reinterpret_cast<OraText*>(buffer), sizeof buffer - 1,
                                         OCI_HTYPE_ERROR) == OCI_SUCCESS) {
                errorText = buffer;
                // A missing table, for example, reports 942 here instead of the bare OCI_ERROR
                // value -1.
                if (code != 0) errorCode = code;
            }
            break;
        }
        default: break;
    }
    // Covers statuses outside the switch and an OCI_ERROR without text, which reads "OCI status
    // -1".
    if (errorText.empty()) errorText = Format("OCI status %d", Status);
    DriverManager()->LogError(LogCategory, PlainDriver->GetProtocol(), LogMessage, errorCode,
                              errorText);
    throw EDsSQLException(errorCode, Format(SSQLError1, errorText));
}

// ---------------------------------------------------------------------------

TDsOracleVarBlock::TDsOracleVarBlock(uint32_t Count) {
    FVars.reserve(Count);
    // Each variable is a separate heap object, so its Indicator and BindHandle addresses hold even
    // if the vector itself is moved.
    for (uint32_t i = 0; i < Count; ++i) FVars.push_back(std::make_unique<TDsOracleVar>());
}

void AllocateOracleHandles(const IDsOraclePlainDriverPtr& PlainDriver,
                           IDsOracleConnection& Connection, OCIHandle*& StatementHandle,
                           OCIHandle*& ErrorHandle) {
    // Both handles are nulled before their allocation, because the test below looks at the
    // pointers and not at the returned statuses.
    ErrorHandle = nullptr;
    PlainDriver->OCIHandleAlloc(Connection.GetEnvironmentHandle(), &ErrorHandle, OCI_HTYPE_ERROR,
                                0, nullptr);
    StatementHandle = nullptr;
    PlainDriver->OCIHandleAlloc(Connection.GetEnvironmentHandle(), &StatementHandle,
                                OCI_HTYPE_STMT, 0, nullptr);
    if (!ErrorHandle || !StatementHandle) {
        // One of the two may have been allocated; it is released before the throw, and the
        // caller's references end up null.
        FreeOracleHandles(PlainDriver, StatementHandle, ErrorHandle);
        throw EDsSQLException("SQL Error: the client library gave no statement handle");
    }
}

void FreeOracleHandles(const IDsOraclePlainDriverPtr& PlainDriver, OCIHandle*& StatementHandle,
                       OCIHandle*& ErrorHandle) {
    // Null handles are skipped and freed ones are set to null through the references, so a second
    // call does nothing.
    if (ErrorHandle) PlainDriver->OCIHandleFree(ErrorHandle, OCI_HTYPE_ERROR);
    ErrorHandle = nullptr;
    if (StatementHandle) PlainDriver->OCIHandleFree(StatementHandle, OCI_HTYPE_STMT);
    StatementHandle = nullptr;
}

void PrepareOracleSQL(const IDsOraclePlainDriverPtr& PlainDriver, const std::string& SQL,
                      OCIHandle* StatementHandle, OCIHandle* ErrorHandle) {
    // The length goes along in bytes, so the library does not look for a terminator. Preparing
    // does not contact the server: a wrong table name shows up at execution.
    const sword status = PlainDriver->OCIStmtPrepare(
        StatementHandle, ErrorHandle, reinterpret_cast<const OraText*>(SQL.c_str()),
        static_cast<ub4>(SQL.size()), OCI_NTV_SYNTAX, OCI_DEFAULT);
    CheckOracleError(PlainDriver, ErrorHandle, status, lcExecute, SQL);
}

void ExecuteOracleSQL(const IDsOraclePlainDriverPtr& PlainDriver, IDsOracleConnection& Connection,
                      const std::string& SQL, OCIHandle* StatementHandle, OCIHandle* ErrorHandle) {
    // One iteration from row offset 0 runs the statement once with the bound values. OCI_DEFAULT
    // does not commit; that remains a separate step for the caller.
    const sword status =
        PlainDriver->OCIStmtExecute(Connection.GetContextHandle(), StatementHandle, ErrorHandle, 1,
                                    0, nullptr, nullptr, OCI_DEFAULT);
    CheckOracleError(PlainDriver, ErrorHandle, status, lcExecute, SQL);
}

int32_t GetOracleRowCount(const IDsOraclePlainDriverPtr& PlainDriver, OCIHandle* StatementHandle,
                          OCIHandle* ErrorHandle) {
    // Meaningful after an execution. The count starts at 0, which is also the result if the
    // library writes nothing.
    ub4 count = 0;
    PlainDriver->OCIAttrGet(StatementHandle, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT,
                            ErrorHandle);
    return static_cast<int32_t>(count);
}

ub2 GetOracleStatementType(const IDsOraclePlainDriverPtr& PlainDriver, OCIHandle* StatementHandle,
                           OCIHandle* ErrorHandle) {
    // Needs a prepared statement, not an executed one, so a caller can choose between query and
    // update before running it. A type of 0 matches none of the OCI_STMT constants.
    ub2 type = 0;
    PlainDriver->OCIAttrGet(StatementHandle, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE,
                            ErrorHandle);
    return type;
}

IDsResultSetPtr OpenOracleResultSet(const IDsOraclePlainDriverPtr& PlainDriver,
                                    const IDsStatementPtr& Statement, const std::string& SQL,
                                    OCIHandle* StatementHandle, OCIHandle* ErrorHandle,
                                    bool OwnsHandles) {
    auto native = std::make_shared<TDsOracleResultSet>(PlainDriver, Statement, SQL,
                                                       StatementHandle, ErrorHandle, OwnsHandles);
    native->SetConcurrency(rcReadOnly);
    // Either wish is enough for the cached wrapper: a scrollable read-only request also takes this
    // path, since the native set is opened read-only and the cache serves the rest.
    if (Statement->GetResultSetConcurrency() == rcUpdatable ||
        Statement->GetResultSetType() != rtForwardOnly) {
        std::vector<bool> binaryFloats;
        // Columns count from 1 while the vector counts from 0, so the flag of column 1 lands at
        // index 0.
        for (int32_t i = 1; i <= native->GetMetadata()->GetColumnCount(); ++i)
            binaryFloats.push_back(native->IsBinaryFloat(i));
        auto resolver = std::make_shared<TDsOracleCachedResolver>(Statement, native->GetMetadata(),
                                                                  std::move(binaryFloats));
        // The cached set reads its rows from the native one, which still carries the handles and
        // the OwnsHandles choice.
        auto cached = std::make_shared<TDsCachedResultSet>(native, SQL, resolver);
        cached->SetConcurrency(rcUpdatable);
        return cached;
    }
    return native;
}

// ---------------------------------------------------------------------------
// Variables

namespace {

// For these two types the buffer holds a descriptor pointer, not the value itself; setup, fill and
// free depend on that distinction.
bool IsLobType(ub2 ExternalType) {
    return ExternalType == SQLT_CLOB || ExternalType == SQLT_BLOB;
}

// The descriptor a LOB or timestamp cell holds.
OCIHandle*& Cell(TDsOracleVar& Variable) { return *static_cast<OCIHandle**>(Variable.Data); }

// Assigning may move the vector's storage, so Data is refreshed here, and an address bound earlier
// is no longer valid. The zero fill also makes a new descriptor cell start as null. A length of 0
// leaves Data null.
void SizeBuffer(TDsOracleVar& Variable, int32_t Length) {
    Variable.BufferLength = Length;
    Variable.Buffer.assign(static_cast<size_t>(Length > 0 ? Length : 0), '\0');
    Variable.Data = Length > 0 ? Variable.Buffer.data() : nullptr;
}

}  // namespace

void SetupOracleVar(const IDsOraclePlainDriverPtr& PlainDriver, IDsOracleConnection& Connection,
                    TDsOracleVar& Variable, TDsSQLType SQLType, ub2 ExternalType, ub2 DataSize) {
    // The requested external type is kept as a starting value; most cases below replace it, and
    // the stream cases consult it to choose between a LOB and a long value.
    Variable.SQLType = SQLType;
    Variable.ExternalType = ExternalType;
    Variable.DataSize = DataSize;
    int32_t length = 0;
    switch (SQLType) {
        case stByte:
        case stShort:
        case stInteger:
            Variable.ExternalType = SQLT_INT;
            length = 4;
            break;
        case stLong:
            Variable.ExternalType = SQLT_INT;
            length = 8;
            break;
        case stFloat:
        case stDouble:
            Variable.ExternalType = SQLT_FLT;
            length = 8;
            break;
        case stBoolean:
        case stBigDecimal:
            Variable.ExternalType = SQLT_STR;
            // The extra byte holds the terminating zero: a size of 38 gives a buffer of 39 bytes.
            length = DataSize + 1;
            break;
        case stString:
        case stUnicodeString:
            // The size may count characters: each takes up to four bytes.
            Variable.ExternalType = SQLT_STR;
            // A size of 10 gives 41 bytes: ten characters of four bytes and the terminator. Longer
            // values are still accepted, as filling enlarges the buffer.
            length = DataSize * 4 + 1;
            break;
        case stBytes:
            Variable.ExternalType = SQLT_BIN;
            length = DataSize;
            break;
        case stDate:
        case stTime:
        case stTimestamp:
            Variable.ExternalType = SQLT_TIMESTAMP;
            // The cell stores a pointer to a descriptor, so the bound length is the size of a
            // pointer.
            length = sizeof(OCIHandle*);
            break;
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream:
            if (IsLobType(ExternalType)) {
                length = sizeof(OCIHandle*);
            } else {
                Variable.ExternalType = SQLType == stBinaryStream ? SQLT_LVB : SQLT_LVC;
                // The four extra bytes are the length prefix of the long formats. With no known
                // size the room is 128 KB, 131076 bytes in all.
                length = DataSize == 0 ? 128 * 1024 + 4 : DataSize + 4;
            }
            break;
        default:
            break;
    }
    // The buffer has to exist before the descriptors are allocated, because the library writes the
    // descriptor pointer into it.
    SizeBuffer(Variable, length);
    if (IsLobType(Variable.ExternalType)) {
        PlainDriver->OCIDescriptorAlloc(Connection.GetEnvironmentHandle(), &Cell(Variable),
                                        OCI_DTYPE_LOB, 0, nullptr);
    } else if (Variable.ExternalType == SQLT_TIMESTAMP) {
        PlainDriver->OCIDescriptorAlloc(Connection.GetEnvironmentHandle(), &Cell(Variable),
                                        OCI_DTYPE_TIMESTAMP, 0, nullptr);
    }
}

void BindOracleVar(const IDsOraclePlainDriverPtr& PlainDriver, OCIHandle* StatementHandle,
                   OCIHandle* ErrorHandle, uint32_t Number, TDsOracleVar& Variable,
                   const std::string& LogMessage) {
    // OCI stores the addresses of Data and Indicator and reads them at execution, so later values
    // need no new bind while the buffer stays put. Number counts from 1. On a repeated bind the
    // existing BindHandle is passed again.
    const sword status = PlainDriver->OCIBindByPos(
        StatementHandle, &Variable.BindHandle, ErrorHandle, Number, Variable.Data,
        Variable.BufferLength, Variable.ExternalType, &Variable.Indicator, nullptr, nullptr, 0,
        nullptr, OCI_DEFAULT);
    CheckOracleError(PlainDriver, ErrorHandle, status, lcExecute, LogMessage);
}

void FillOracleVars(const IDsOraclePlainDriverPtr& PlainDriver,
                    const std::shared_ptr<IDsOracleConnection>& Connection,
                    OCIHandle* StatementHandle, OCIHandle* ErrorHandle,
                    const std::vector<TDsVariant>& Values, TDsOracleVarBlock& Block) {
    const IDsVariantManagerPtr& soft = SoftVariantManager();
    for (uint32_t i = 1; i <= Block.GetCount(); ++i) {
        TDsOracleVar& v = Block[i];
        // Drops the large object of an earlier execution before the same descriptor cell is used
        // for a new one.
        v.Blob = nullptr;
        static const TDsVariant null;
        // Parameters beyond the end of Values count as null: with three variables and two values,
        // the third is sent as null.
        const TDsVariant& value = i - 1 < Values.size() ? Values[i - 1] : null;
        // An indicator of -1 makes OCI send NULL whatever the buffer contains, so the old content
        // can stay. A variable without an external type has no format to write and is sent the
        // same way.
        if (DefaultVariantManager()->IsNull(value) || v.ExternalType == 0) {
            v.Indicator = -1;
            continue;
        }
        v.Indicator = 0;
        // Text and bytes of any length: a value that does not fit gets a
        // buffer of its own size, bound again.
        auto putBytes = [&](const std::string& Bytes, bool Terminated) {
            const int32_t needed = static_cast<int32_t>(Bytes.size()) + (Terminated ? 1 : 0);
            // Text may sit in a larger buffer because its zero marks the end: "abc" needs 4 bytes
            // and fits in 41 without a new bind. Bytes have no end mark, so the bound length must
            // be exact: 3 bytes in a 10-byte buffer shrink it to 3 and bind again.
            const bool rebind = needed > v.BufferLength || (!Terminated && needed != v.BufferLength);
            if (rebind) SizeBuffer(v, needed);
            if (!Bytes.empty()) std::memcpy(v.Data, Bytes.data(), Bytes.size());
            if (Terminated) static_cast<char*>(v.Data)[Bytes.size()] = '\0';
            // Resizing may have moved the buffer and changed its length, and the library still
            // holds the old ones until this call.
            if (rebind) BindOracleVar(PlainDriver, StatementHandle, ErrorHandle, i, v, "");
        };
        switch (v.ExternalType) {
            case SQLT_INT: {
                const int64_t number = soft->GetAsInteger(value);
                // The length chosen in setup tells the widths apart: 8 bytes for stLong, 4 for the
                // smaller integer types.
                if (v.BufferLength == 8) {
                    std::memcpy(v.Data, &number, 8);
                } else {
                    const int32_t low = static_cast<int32_t>(number);
                    std::memcpy(v.Data, &low, 4);
                }
                break;
            }
            case SQLT_FLT: {
                // Setup gives stFloat and stDouble the same 8-byte buffer, so both are written as
                // a double.
                const double number = static_cast<double>(soft->GetAsFloat(value));
                std::memcpy(v.Data, &number, 8);
                break;
            }
            case SQLT_STR: {
                std::string text;
                if (v.SQLType == stBoolean)
                    text = soft->GetAsBoolean(value) ? "1" : "0";
                else if (v.SQLType == stBigDecimal)
                    // A decimal given by its text goes as that number, every
                    // digit; a number by all the digits that tell it apart.
                    text = value.Kind == vtString ? DecimalParamText(value.StringValue)
                                                  : FloatToExactSqlStr(soft->GetAsFloat(value));
                else
                    text = soft->GetAsString(value);
                // The server reads the text up to its first zero byte: one
                // inside it would store the text cut there.
                if (text.find('\0') != std::string::npos)
                    throw EDsSQLException(Format(
                        "The text of parameter %d holds a zero byte, where the server would end it",
                        static_cast<int>(i)));
                // The size is not limited by the column's DataSize here; a longer text gets a
                // larger buffer and a new bind.
                putBytes(text, true);
                break;
            }
            case SQLT_BIN:
                putBytes(soft->GetAsString(value), false);
                break;
            case SQLT_TIMESTAMP: {
                int year, month, day, hour, minute, second, msec;
                DecodeDateTime(soft->GetAsDateTime(value), year, month, day, hour, minute, second,
                               msec);
                // Fractions of a second travel as nanoseconds.
                const sword status = PlainDriver->OCIDateTimeConstruct(
                    Connection->GetEnvironmentHandle(), ErrorHandle, Cell(v), static_cast<sb2>(year),
                    static_cast<ub1>(month), static_cast<ub1>(day), static_cast<ub1>(hour),
                    static_cast<ub1>(minute), static_cast<ub1>(second),
                    static_cast<ub4>(msec) * 1000000u, nullptr, 0);
                // The construct call writes into the descriptor that setup allocated, so the bound
                // cell is unchanged. 250 milliseconds arrive as 250000000 nanoseconds.
                CheckOracleError(PlainDriver, ErrorHandle, status, lcOther, "");
                break;
            }
            case SQLT_CLOB:
            case SQLT_BLOB: {
                auto source = std::dynamic_pointer_cast<IDsBlob>(soft->GetAsInterface(value));
                std::string content;
                // An empty blob, or a value that is no blob, leaves the content empty: the
                // parameter becomes an empty large object, not NULL.
                if (source && !source->IsEmpty()) content = source->GetString();
                auto blob = std::make_shared<TDsOracleBlob>(PlainDriver, content.data(),
                                                            static_cast<int32_t>(content.size()),
                                                            Connection,
                                                            Cell(v), v.SQLType);
                // Stored before the temporary object is created and written, so that
                // ResetOracleVars can drop it even when one of those steps throws. It must stay
                // referenced until the execution is over.
                v.Blob = blob;
                blob->CreateTemporaryLob();
                blob->WriteLob();
                break;
            }
            default:
                v.Indicator = -1;
                break;
        }
    }
}

void ResetOracleVars(TDsOracleVarBlock& Block) {
    // Call after the execution, as the statement reads the large objects while it runs.
    // Descriptors, buffers and bindings remain for the next one.
    for (uint32_t i = 1; i <= Block.GetCount(); ++i) Block[i].Blob = nullptr;
}

void FreeOracleVars(const IDsOraclePlainDriverPtr& PlainDriver, TDsOracleVarBlockPtr& Block) {
    if (!Block) return;
    for (uint32_t i = 1; i <= Block->GetCount(); ++i) {
        TDsOracleVar& v = (*Block)[i];
        // The blob goes first, since it was built on the descriptor that is freed just below.
        v.Blob = nullptr;
        // A variable that was never set up, or has a zero-length buffer, has no cell to look into.
        if (!v.Data) continue;
        if (IsLobType(v.ExternalType) && Cell(v))
            PlainDriver->OCIDescriptorFree(Cell(v), OCI_DTYPE_LOB);
        else if (v.ExternalType == SQLT_TIMESTAMP && Cell(v))
            PlainDriver->OCIDescriptorFree(Cell(v), OCI_DTYPE_TIMESTAMP);
        v.Data = nullptr;
        v.Buffer.clear();
    }
    // Leaves the caller's pointer null, so a repeated call returns at the top.
    Block.reset();
}

TDsSQLType OracleTypeNameToSQLType(const std::string& TypeName, int32_t Precision, int32_t Scale) {
    // The comparison ignores case; a name that matches nothing below ends as stUnknown.
    const std::string name = UpperCase(TypeName);
    if (name == "CHAR" || name == "VARCHAR2") return stString;
    if (name == "NCHAR" || name == "NVARCHAR2") return stUnicodeString;
    if (name == "FLOAT" || name == "BINARY_DOUBLE") return stDouble;
    if (name == "BINARY_FLOAT") return stFloat;
    // A DATE holds the time of day too.
    if (name == "DATE") return stTimestamp;
    if (name == "BLOB" || name == "RAW" || name == "LONG RAW") return stBinaryStream;
    if (name == "CLOB" || name == "LONG") return stAsciiStream;
    if (name == "NCLOB") return stUnicodeStream;
    // The prefix test takes in the forms with a precision or time zone, such as "TIMESTAMP(6) WITH
    // TIME ZONE".
    if (StartsWith(name, "TIMESTAMP")) return stTimestamp;
    if (name == "NUMBER") {
        // NUMBER(*,0) holds whole numbers of 38 digits.
        if (Scale == 0 && Precision == 0) return stBigDecimal;
        // Precision 0 with scale 0 must be caught before this call, which would answer stDouble
        // for it.
        return OracleNumberToSQLType(Precision, Scale);
    }
    return stUnknown;
}

TDsSQLType OracleNumberToSQLType(int32_t Precision, int32_t Scale) {
    // Neither a 64-bit integer nor a double holds every value of a wider
    // column: those travel as their exact text. A NUMBER without precision
    // and scale is a float.
    if (Scale == OracleFloatScale) return stDouble;
    // Each limit is the digit count that surely fits: 99 in a byte, 9999 in 16 bits, 999999999 in
    // 32 bits and 18 digits in 64 bits. NUMBER(10,0) therefore becomes stLong and NUMBER(19,0)
    // stBigDecimal.
    if (Scale == 0 && Precision != 0) {
        if (Precision <= 2) return stByte;
        if (Precision <= 4) return stShort;
        if (Precision <= 9) return stInteger;
        if (Precision <= 18) return stLong;
        return stBigDecimal;
    }
    // A double keeps 15 decimal digits: NUMBER(10,2) travels as stDouble, NUMBER(20,2) as exact
    // text.
    if (Precision > 15) return stBigDecimal;
    return stDouble;
}
