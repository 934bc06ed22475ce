// What sits between the Interbase/Firebird driver and its client library:
// the status-vector check, the database and transaction parameter blocks, the
// statement and blob helpers, the type maps, and the descriptor-block wrappers
// that turn typed values into the client's storage formats and back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcLogging.h"
#include "dbc/DsVariant.h"
#include "dbc/drivers/interbase/DsPlainInterbaseDriver.h"

using InterbaseClient::TIscStatusVector;

// A conversion between a typed value and a descriptor variable failed.
class EDsIBConvertError : public Exception {
public:
    using Exception::Exception;
};

// A parameter-block name and its code.
struct TDsIbParam {
    const char* Name;
    uint16_t Code;
};
// The database parameter names: entry 0 is the block version, entries 1 to
// 67 carry the codes 1 to 67.
const std::vector<TDsIbParam>& DatabaseParams();
// The transaction parameter names: entry 0 is the block version.
const std::vector<TDsIbParam>& TransactionParams();

// The code of a database / transaction parameter name (exact, lower case);
// 0 when the table does not hold it.
uint16_t LookupDatabaseParameterCode(const std::string& Name);
uint16_t LookupTransactionParameterCode(const std::string& Name);

// Raises EDsSQLException when StatusVector holds an error (entry 0 is 1 and
// entry 1 above 0), after logging it with the category and SQL: the message
// is "SQL Error: %s. Error Code: %d. %s" with the client's texts (each after
// a blank), the SQL code and the SQL message, followed by " The SQL: %s; "
// when SQL is not empty. When the client gives no text the SQL code's own
// message (or "Unknown error") stands in, so an error never passes.
void CheckStatusVector(const IDsInterbasePlainDriverPtr& PlainDriver,
                       TIscStatusVector StatusVector, TDsLoggingCategory LogCategory,
                       const std::string& SQL);

// The database parameter block of the "name=value" lines whose lower-case
// name is a known "isc_dpb_" parameter; the other lines are skipped.
// "isc_dpb_set_db_sql_dialect" writes nothing and sets Dialect. A text value
// longer than 255 bytes raises EDsSQLException instead of writing a block
// the client would misread; an integer value that is no integer raises
// EConvertError.
std::string BuildDatabaseParameterBlock(const TStrings* Params, uint16_t& Dialect);

// The transaction record handed to isc_start_multiple with its parameter
// block: the block is made only when the known "isc_tpb_" lines name an
// isolation; without a block the record's length is 0.
struct TDsTransactionBlock {
    std::string Tpb;
    InterbaseClient::TIscTeb Teb{};
};
std::unique_ptr<TDsTransactionBlock> BuildTransactionBlock(const TStrings* Params,
                                                           isc_db_handle* DbHandle);

// Allocates and prepares StmtHandle for SQL and answers the statement type;
// types 0, 6, 7 and 9 drop the handle and raise "Statement is not allowed".
int PrepareStatementHandle(const IDsInterbasePlainDriverPtr& PlainDriver,
                           isc_db_handle* DbHandle, isc_tr_handle* TrHandle, uint16_t Dialect,
                           const std::string& SQL, isc_stmt_handle& StmtHandle);
// The statement type the client reports; 0 when it gives none.
int QueryStatementType(const IDsInterbasePlainDriverPtr& PlainDriver,
                       isc_stmt_handle& StmtHandle);
// Drops a statement handle that is not 0 and clears it.
void DropStatement(const IDsInterbasePlainDriverPtr& PlainDriver, isc_stmt_handle& StmtHandle);

// The SQL code of the errors after which the attachment runs nothing more
// (a network link lost, a server shut down).
inline constexpr int32_t FbLostLinkSqlCode = -902;
// The status code of a request the server refused because the attachment
// was shut ("connection shutdown"): the link stands, the server answered.
inline constexpr ISC_STATUS FbAttachmentShutDown = 335544856;

// Where a statement handle lives from its allocation to its drop. The client
// keeps the address a handle was allocated into and clears the handle there
// when the statement is dropped or its attachment ends, so the handle never
// moves: its owners pass the box on, never the handle's value.
using TIscStatementBox = std::unique_ptr<isc_stmt_handle>;
inline TIscStatementBox NewStatementBox() { return std::make_unique<isc_stmt_handle>(0); }
// Drops the statement in Box and frees the box. When the drop fails the box
// is left to the client (which may still clear it) and the error raised,
// unless the link to the server is gone, which took the statement with it.
void DropStatementBox(const IDsInterbasePlainDriverPtr& PlainDriver, TIscStatementBox& Box);
// The rows an insert, update or delete changed; -1 for other types or when
// the client gives no count.
int32_t QueryAffectedRows(const IDsInterbasePlainDriverPtr& PlainDriver,
                          isc_stmt_handle& StmtHandle, int StatementType);
// The server's version text.
std::string QueryServerVersion(const IDsInterbasePlainDriverPtr& PlainDriver,
                               isc_db_handle* DbHandle);

// The client's day number (days since 1858-11-17) as a date: what decoding
// it into a calendar date and encoding that gives, without the calendar.
// Days outside the years 1 to 9999 give 0.
inline TDateTime DateOfIscDate(InterbaseClient::ISC_DATE Date) {
    constexpr InterbaseClient::ISC_DATE FirstDay = -678575;     // 0001-01-01
    constexpr InterbaseClient::ISC_DATE LastDay = 2973483;      // 9999-12-31
    constexpr InterbaseClient::ISC_DATE DayOfDateZero = 15018;  // 1899-12-30
    if (Date < FirstDay || Date > LastDay) return 0;
    return static_cast<TDateTime>(Date - DayOfDateZero);
}
// The client's time of day (units of 1/10000 second) as a time, as decoding
// it into hours, minutes and seconds and encoding those gives (0 past the
// day's last second), with the part of a second added.
inline TDateTime TimeOfIscTime(InterbaseClient::ISC_TIME Time) {
    // The encoding's sum of the hours, minutes and seconds in milliseconds
    // is a whole number, exact in a double: the seconds times 1000.
    const InterbaseClient::ISC_TIME seconds = Time / 10000;
    const TDateTime time = seconds < 86400 ? static_cast<double>(seconds) * 1000.0 / 86400000.0 : 0.0;
    return time + (Time % 10000) / (10000.0 * 86400.0);
}
// A client's time stamp as a date-time: the time is added to a date from
// 1899-12-30 on and subtracted from an earlier one.
inline TDateTime DateTimeOfIscTimestamp(const InterbaseClient::ISC_TIMESTAMP& Stamp) {
    const TDateTime date = DateOfIscDate(Stamp.timestamp_date);
    const TDateTime time = TimeOfIscTime(Stamp.timestamp_time);
    return date >= 0 ? date + time : date - time;
}
// The value of an integer of the given scale (0 to -18), in the extended type.
long double ScaledIntegerValue(int64_t Value, int Scale);

struct TIbBlobInfo {
    uint16_t NumSegments = 0;
    uint16_t MaxSegment = 0;
    int16_t BlobType = 0;
    int32_t TotalLength = 0;
};
TIbBlobInfo QueryBlobInfo(const IDsInterbasePlainDriverPtr& PlainDriver,
                          isc_blob_handle& BlobHandle);
// Every byte of the blob BlobId.
std::string ReadWholeBlob(const IDsInterbasePlainDriverPtr& PlainDriver, isc_db_handle* DbHandle,
                          isc_tr_handle* TrHandle, ISC_QUAD BlobId);

// The SQL type of a column as the system tables describe it
// (RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE).
TDsSQLType InterbaseFieldTypeToSQLType(int FieldType, int SubType);

// The most bytes one character takes in the character set of a text
// variable's subtype (its low byte): 4 for UTF8, 3 for UNICODE_FSS, 2 for
// the double-byte sets, else 1. A text column of n characters is described
// with n times as many bytes.
int CharacterSetMaxBytes(int SubType);
// The name of a descriptor type code (nullable bit cleared); "Unknown".
std::string SqlTypeCodeName(int Code);
// Length decimal digits.
std::string MakeRandomDigitString(int Length);
// The text of Scaled / 10^Scale (Scale 0 to 18) with every digit, the
// trailing zeros of the fraction (and a point left alone) dropped, written
// to Text (ScaledIntegerRoom bytes); its length.
inline constexpr size_t ScaledIntegerRoom = 48;
size_t ScaledIntegerChars(int64_t Scaled, int Scale, char* Text);
// Native itself for a read-only, forward-only statement; otherwise a cached
// result set over it that posts through the driver's resolver.
IDsResultSetPtr WrapInterbaseResultSet(const std::string& SQL, const IDsStatementPtr& Statement,
                                       const IDsResultSetPtr& Native);

// ---------------------------------------------------------------------------
// Descriptor-block wrappers. A variable index is checked against the room of
// the block (ERangeError "Out of Range."); the block grows to what the client
// described.

class IDsSQLDA : public virtual IInterface {
public:
    // Data and null-indicator buffers for every described variable; a
    // parameter is made nullable and set not null.
    virtual void AllocateVariableBuffers(bool ForParameters) = 0;
    virtual void GrowToDescribed() = 0;
    virtual void FreeVariableBuffers() = 0;
    virtual XSQLDA* GetXSQLDA() = 0;
    virtual bool IsBlob(int32_t Index) = 0;
    virtual bool IsNullable(int32_t Index) = 0;
    virtual int32_t GetFieldCount() = 0;
    virtual std::string GetColumnName(int32_t Index) = 0;
    virtual std::string GetRelationName(int32_t Index) = 0;
    virtual std::string GetOwnerName(int32_t Index) = 0;
    virtual std::string GetAliasName(int32_t Index) = 0;
    // The first variable whose alias equals Name ignoring case; raises
    // "Field "%s" was not found".
    virtual int32_t FindByAlias(const std::string& Name) = 0;
    // The absolute scale.
    virtual int32_t GetScale(int32_t Index) = 0;
    virtual TDsSQLType GetSQLType(int32_t Index) = 0;
    virtual int32_t GetLength(int32_t Index) = 0;
    // The type code without the nullable bit.
    virtual int32_t GetTypeCode(int32_t Index) = 0;
    virtual int32_t GetSubType(int32_t Index) = 0;
    virtual int32_t GetDataLength(int32_t Index) = 0;
};
using IDsSQLDAPtr = std::shared_ptr<IDsSQLDA>;

class IDsParamsSQLDA : public virtual IDsSQLDA {
public:
    // A new blob with the stream's bytes; the parameter gets its id.
    virtual void SetStream(int32_t Index, TStream* Stream) = 0;
    virtual void SetNull(int32_t Index, bool Value) = 0;
    virtual void SetBoolean(int32_t Index, bool Value) = 0;
    virtual void SetByte(int32_t Index, int8_t Value) = 0;
    virtual void SetShort(int32_t Index, int16_t Value) = 0;
    virtual void SetInt(int32_t Index, int32_t Value) = 0;
    virtual void SetLong(int32_t Index, int64_t Value) = 0;
    virtual void SetFloat(int32_t Index, float Value) = 0;
    virtual void SetDouble(int32_t Index, double Value) = 0;
    // The shortest decimal that reads back as Value, as SetBigDecimalText.
    virtual void SetBigDecimal(int32_t Index, long double Value) = 0;
    // A decimal by its text, exact: a 64-bit integer with the number's own
    // scale, which the server brings to the column's type. Fraction digits
    // beyond 18 digits in all are rounded off; a whole part beyond them raises.
    virtual void SetBigDecimalText(int32_t Index, const std::string& Value) = 0;
    virtual void SetPChar(int32_t Index, const char* Value) = 0;
    virtual void SetString(int32_t Index, const std::string& Value) = 0;
    // The bytes as SetString stores a text.
    virtual void SetBytes(int32_t Index, const TByteDynArray& Value) = 0;
    virtual void SetDate(int32_t Index, TDateTime Value) = 0;
    virtual void SetTime(int32_t Index, TDateTime Value) = 0;
    virtual void SetTimestamp(int32_t Index, TDateTime Value) = 0;
    virtual void SetQuad(int32_t Index, const ISC_QUAD& Value) = 0;
};
using IDsParamsSQLDAPtr = std::shared_ptr<IDsParamsSQLDA>;

class IDsResultSQLDA : public virtual IDsSQLDA {
public:
    virtual void ReadBlobIntoStream(int32_t Index, TStream* Stream) = 0;
    virtual std::string ReadBlobAsString(int32_t Index) = 0;
    virtual TDsVariant ReadBlobAsVariant(int32_t Index) = 0;
    virtual bool IsNull(int32_t Index) = 0;
    virtual const char* GetPChar(int32_t Index) = 0;
    virtual std::string GetString(int32_t Index) = 0;
    virtual bool GetBoolean(int32_t Index) = 0;
    virtual int8_t GetByte(int32_t Index) = 0;
    virtual int16_t GetShort(int32_t Index) = 0;
    virtual int32_t GetInt(int32_t Index) = 0;
    virtual int64_t GetLong(int32_t Index) = 0;
    virtual float GetFloat(int32_t Index) = 0;
    virtual double GetDouble(int32_t Index) = 0;
    virtual long double GetBigDecimal(int32_t Index) = 0;
    virtual TByteDynArray GetBytes(int32_t Index) = 0;
    virtual TDateTime GetDate(int32_t Index) = 0;
    virtual TDateTime GetTime(int32_t Index) = 0;
    virtual TDateTime GetTimestamp(int32_t Index) = 0;
    virtual TDsVariant GetValue(int32_t Index) = 0;
    virtual ISC_QUAD GetQuad(int32_t Index) = 0;
    // Forgets the blob contents read for the current row.
    virtual void ClearCache() = 0;
};
using IDsResultSQLDAPtr = std::shared_ptr<IDsResultSQLDA>;

class TDsSQLDA : public TInterfacedObject, public virtual IDsSQLDA {
public:
    TDsSQLDA(const IDsInterbasePlainDriverPtr& PlainDriver, isc_db_handle* DbHandle,
             isc_tr_handle* TrHandle);
    ~TDsSQLDA() override;
    TDsSQLDA(const TDsSQLDA&) = delete;
    TDsSQLDA& operator=(const TDsSQLDA&) = delete;

    void AllocateVariableBuffers(bool ForParameters) override;
    void GrowToDescribed() override;
    void FreeVariableBuffers() override;
    XSQLDA* GetXSQLDA() override;
    bool IsBlob(int32_t Index) override;
    bool IsNullable(int32_t Index) override;
    int32_t GetFieldCount() override;
    std::string GetColumnName(int32_t Index) override;
    std::string GetRelationName(int32_t Index) override;
    std::string GetOwnerName(int32_t Index) override;
    std::string GetAliasName(int32_t Index) override;
    int32_t FindByAlias(const std::string& Name) override;
    int32_t GetScale(int32_t Index) override;
    TDsSQLType GetSQLType(int32_t Index) override;
    int32_t GetLength(int32_t Index) override;
    int32_t GetTypeCode(int32_t Index) override;
    int32_t GetSubType(int32_t Index) override;
    int32_t GetDataLength(int32_t Index) override;

protected:
    // The variable, after the index check.
    XSQLVAR& Var(int32_t Index);
    // Resizes the variable's data buffer to Size bytes (at least 1), zeroed.
    static void ResizeData(XSQLVAR& Var, size_t Size);

    IDsInterbasePlainDriverPtr FPlainDriver;
    isc_db_handle* FDbHandle;
    isc_tr_handle* FTrHandle;
    XSQLDA* FXSQLDA = nullptr;
};

class TDsParamsSQLDA : public TDsSQLDA, public virtual IDsParamsSQLDA {
public:
    using TDsSQLDA::TDsSQLDA;

    void SetStream(int32_t Index, TStream* Stream) override;
    void SetNull(int32_t Index, bool Value) override;
    void SetBoolean(int32_t Index, bool Value) override;
    void SetByte(int32_t Index, int8_t Value) override;
    void SetShort(int32_t Index, int16_t Value) override;
    void SetInt(int32_t Index, int32_t Value) override;
    void SetLong(int32_t Index, int64_t Value) override;
    void SetFloat(int32_t Index, float Value) override;
    void SetDouble(int32_t Index, double Value) override;
    void SetBigDecimal(int32_t Index, long double Value) override;
    void SetBigDecimalText(int32_t Index, const std::string& Value) override;
    void SetPChar(int32_t Index, const char* Value) override;
    void SetString(int32_t Index, const std::string& Value) override;
    void SetBytes(int32_t Index, const TByteDynArray& Value) override;
    void SetDate(int32_t Index, TDateTime Value) override;
    void SetTime(int32_t Index, TDateTime Value) override;
    void SetTimestamp(int32_t Index, TDateTime Value) override;
    void SetQuad(int32_t Index, const ISC_QUAD& Value) override;

private:
    // Forces the variable's type, scale and length and zeroes its buffer;
    // false when the parameter is null (nothing is to be stored).
    bool ForceType(XSQLVAR& Var, int16_t SqlType, int16_t Length, int16_t Scale);
    static void MarkNotNull(XSQLVAR& Var);
    // The variable's name, or "Parameter<n>" when it has none.
    std::string ParameterName(int32_t Index);
    // Raises where Value is no finite number and the parameter, as the
    // statement describes it, an integer or a NUMERIC or DECIMAL (a scaled
    // integer), which holds none: the server took a float that is not a
    // number for the lowest integer of the type and stored that.
    void RefuseNotFinite(int32_t Index, double Value);
    void StoreText(XSQLVAR& Var, const std::string& Value);
    void StoreDateTime(XSQLVAR& Var, TDateTime Value);
};

class TDsResultSQLDA : public TDsSQLDA, public virtual IDsResultSQLDA {
public:
    using TDsSQLDA::TDsSQLDA;

    void GrowToDescribed() override;
    void ReadBlobIntoStream(int32_t Index, TStream* Stream) override;
    std::string ReadBlobAsString(int32_t Index) override;
    TDsVariant ReadBlobAsVariant(int32_t Index) override;
    bool IsNull(int32_t Index) override;
    const char* GetPChar(int32_t Index) override;
    std::string GetString(int32_t Index) override;
    bool GetBoolean(int32_t Index) override;
    int8_t GetByte(int32_t Index) override;
    int16_t GetShort(int32_t Index) override;
    int32_t GetInt(int32_t Index) override;
    int64_t GetLong(int32_t Index) override;
    float GetFloat(int32_t Index) override;
    double GetDouble(int32_t Index) override;
    long double GetBigDecimal(int32_t Index) override;
    TByteDynArray GetBytes(int32_t Index) override;
    TDateTime GetDate(int32_t Index) override;
    TDateTime GetTime(int32_t Index) override;
    TDateTime GetTimestamp(int32_t Index) override;
    TDsVariant GetValue(int32_t Index) override;
    ISC_QUAD GetQuad(int32_t Index) override;
    void ClearCache() override;

private:
    [[noreturn]] void RaiseConvertError(int32_t Index);
    TDsVariant& CacheEntry(int32_t Index);
    // The scaled or integer value of an integer variable.
    int64_t IntegerValue(const XSQLVAR& Var);
    double FloatValue(const XSQLVAR& Var);
    std::string TextValue(const XSQLVAR& Var);
    // The value of a scaled column as a float.
    long double ScaledValue(int32_t Index, const XSQLVAR& Var);
    // The value of a scaled column in whole units, truncated toward zero.
    int64_t ScaledWholeValue(int32_t Index, const XSQLVAR& Var);
    // Whole read from a float column checked against Target's range.
    int64_t NarrowFloat(int32_t Index, int64_t Whole, TDsSQLType Target);

    std::vector<TDsVariant> FCache;
    bool FCacheUsed = false;
    // The Interbase 5 client decodes no SQL dates and times (it raises).
    const bool FDecodesSqlTypes = !std::dynamic_pointer_cast<IDsInterbase5PlainDriver>(FPlainDriver);
    std::string FTemp;
};

// Describes the statement's input, grows Params to it, gives it buffers and
// sets every value by its type. A described count other than Count raises
// "Input parameter count is less then expected".
void BindParameters(const IDsInterbasePlainDriverPtr& PlainDriver, const std::string& SQL,
                    const std::vector<TDsVariant>& Values, const std::vector<TDsSQLType>& Types,
                    int32_t Count, uint16_t Dialect, isc_stmt_handle* StmtHandle,
                    const IDsParamsSQLDAPtr& Params);
// Describes the statement's output into Result and gives it buffers.
void DescribeResultColumns(const IDsInterbasePlainDriverPtr& PlainDriver, uint16_t Dialect,
                           const std::string& SQL, isc_stmt_handle* StmtHandle,
                           const IDsResultSQLDAPtr& Result);
