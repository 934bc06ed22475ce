// The contract between the database layer and its drivers: the driver and
// connection interfaces, SQL types and isolation levels, SQL exceptions, and
// the process-wide driver manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsClasses.h"
#include "dbc/DsCompatibility.h"
#include "dbc/DsDbcLogging.h"
#include "dbc/DsSelectSchema.h"
#include "dbc/DsVariant.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

enum TDsTransactIsolationLevel : uint8_t {
    tiNone,
    tiReadUncommitted,
    tiReadCommitted,
    tiRepeatableRead,
    tiSerializable
};

// The SQL type of a column or parameter.
enum TDsSQLType : uint8_t {
    stUnknown,
    stBoolean,
    stByte,
    stShort,
    stInteger,
    stLong,
    stFloat,
    stDouble,
    stBigDecimal,
    stString,
    stUnicodeString,
    stBytes,
    stDate,
    stTime,
    stTimestamp,
    stAsciiStream,
    stUnicodeStream,
    stBinaryStream
};
using TDsSQLTypeArray = std::vector<TDsSQLType>;

// How a result set moves: forwards only, or both ways.
enum TDsResultSetType : uint8_t { rtForwardOnly, rtScrollInsensitive, rtScrollSensitive };
enum TDsResultSetConcurrency : uint8_t { rcReadOnly, rcUpdatable };
enum TDsFetchDirection : uint8_t { fdForward, fdReverse, fdUnknown };

// ---------------------------------------------------------------------------
// SQL exceptions

// An SQL error with the server's error code and status text.
class EDsSQLThrowable : public Exception {
public:
    EDsSQLThrowable(const std::string& Msg, int32_t ErrorCode, const std::string& StatusCode)
        : Exception(Msg), FErrorCode(ErrorCode), FStatusCode(StatusCode) {}

    int32_t GetErrorCode() const { return FErrorCode; }
    const std::string& GetStatusCode() const { return FStatusCode; }

private:
    int32_t FErrorCode;
    std::string FStatusCode;
};

// The copy constructor makes a clone: message, error code and status kept.
class EDsSQLException : public EDsSQLThrowable {
public:
    // Error code -1, no status.
    explicit EDsSQLException(const std::string& Msg) : EDsSQLThrowable(Msg, -1, "") {}
    EDsSQLException(int32_t ErrorCode, const std::string& Msg)
        : EDsSQLThrowable(Msg, ErrorCode, "") {}
    // Error code 0 and the status text.
    static EDsSQLException CreateWithStatus(const std::string& StatusCode, const std::string& Msg) {
        return EDsSQLException(Msg, 0, StatusCode);
    }
    static EDsSQLException Create(const std::string& Msg, int32_t ErrorCode,
                                  const std::string& StatusCode) {
        return EDsSQLException(Msg, ErrorCode, StatusCode);
    }

protected:
    EDsSQLException(const std::string& Msg, int32_t ErrorCode, const std::string& StatusCode)
        : EDsSQLThrowable(Msg, ErrorCode, StatusCode) {}
};

// A Commit the database refused while keeping the transaction open (it
// could not have a lock another connection holds): nothing of the
// transaction is stored or lost, and it can be committed again or rolled
// back.
class EDsSQLCommitRefused : public EDsSQLException {
public:
    explicit EDsSQLCommitRefused(const EDsSQLThrowable& E)
        : EDsSQLException(E.Message(), E.GetErrorCode(), E.GetStatusCode()) {}
};

// A Commit whose answer never came, the link lost with it: the server may
// have stored the transaction or not. Cause is the client's own error.
class EDsSQLCommitNotConfirmed : public EDsSQLException {
public:
    EDsSQLCommitNotConfirmed(const std::string& Msg, const std::string& Cause, int32_t ErrorCode,
                             const std::string& StatusCode)
        : EDsSQLException(Msg, ErrorCode, StatusCode), FCause(Cause) {}
    const std::string& GetCause() const { return FCause; }

private:
    std::string FCause;
};

// The warnings a connection, statement or result set can report.
class EDsSQLWarning : public EDsSQLException {
public:
    using EDsSQLException::EDsSQLException;
};
using EDsSQLWarningPtr = std::shared_ptr<EDsSQLWarning>;

// ---------------------------------------------------------------------------
// Interfaces defined with their own units

class IDsDriver;
class IDsConnection;
class IDsStatement;
class IDsPreparedStatement;
class IDsCallableStatement;
class IDsResultSet;
class IDsResultSetMetadata;
class IDsBlob;
class IDsDatabaseMetadata;
class TDsAbstractDatabaseMetadata;
class IDsSequence;
class IDsTokenizer;
class IDsStatementAnalyser;
class IDsDriverManager;
using IDsDriverPtr = std::shared_ptr<IDsDriver>;
using IDsConnectionPtr = std::shared_ptr<IDsConnection>;
using IDsStatementPtr = std::shared_ptr<IDsStatement>;
using IDsPreparedStatementPtr = std::shared_ptr<IDsPreparedStatement>;
using IDsCallableStatementPtr = std::shared_ptr<IDsCallableStatement>;
using IDsResultSetPtr = std::shared_ptr<IDsResultSet>;
using IDsResultSetMetadataPtr = std::shared_ptr<IDsResultSetMetadata>;
using IDsBlobPtr = std::shared_ptr<IDsBlob>;
using IDsDatabaseMetadataPtr = std::shared_ptr<IDsDatabaseMetadata>;
using IDsSequencePtr = std::shared_ptr<IDsSequence>;
using IDsTokenizerPtr = std::shared_ptr<IDsTokenizer>;
using IDsStatementAnalyserPtr = std::shared_ptr<IDsStatementAnalyser>;
using IDsDriverManagerPtr = std::shared_ptr<IDsDriverManager>;

// ---------------------------------------------------------------------------
// Driver and connection

// A database driver. URLs have the form
// "qdbc:<protocol>:[//host[:port]/]database[?name=value;...]".
class IDsDriver : public virtual IInterface {
public:
    virtual TStringDynArray GetSupportedProtocols() = 0;
    // Info: name=value connection properties, may be null.
    virtual IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) = 0;
    // Major * 1000000 + Minor * 1000 + Sub; 0 when the driver cannot tell.
    virtual int32_t GetClientVersion(const std::string& Url) = 0;
    virtual bool AcceptsURL(const std::string& Url) = 0;
    // The driver's connection properties; null when it has none to offer.
    virtual std::unique_ptr<TStrings> GetPropertyInfo(const std::string& Url,
                                                      const TStrings* Info) = 0;
    virtual int32_t GetMajorVersion() = 0;
    virtual int32_t GetMinorVersion() = 0;
    virtual int32_t GetSubVersion() = 0;
    virtual IDsTokenizerPtr GetTokenizer() = 0;
    virtual IDsStatementAnalyserPtr GetStatementAnalyser() = 0;
};

// An open connection to a database server.
class IDsConnection : public virtual IInterface {
public:
    virtual IDsStatementPtr CreateStatement() = 0;
    virtual IDsPreparedStatementPtr PrepareStatement(const std::string& SQL) = 0;
    virtual IDsCallableStatementPtr PrepareCall(const std::string& SQL) = 0;
    // Info: statement properties, may be null.
    virtual IDsStatementPtr CreateStatementWithParams(const TStrings* Info) = 0;
    virtual IDsPreparedStatementPtr PrepareStatementWithParams(const std::string& SQL,
                                                               const TStrings* Info) = 0;
    virtual IDsCallableStatementPtr PrepareCallWithParams(const std::string& SQL,
                                                          const TStrings* Info) = 0;
    virtual IInterfacePtr CreateByName(const std::string& Name) = 0;
    virtual IDsSequencePtr CreateSequence(const std::string& Name, int32_t BlockSize) = 0;

    // The SQL in the server's own dialect.
    virtual std::string NativeSQL(const std::string& SQL) = 0;

    virtual void SetAutoCommit(bool Value) = 0;
    virtual bool GetAutoCommit() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Two-phase commit.
    virtual void PrepareTransaction(const std::string& TransactionId) = 0;
    virtual void CommitPrepared(const std::string& TransactionId) = 0;
    virtual void RollbackPrepared(const std::string& TransactionId) = 0;
    // Whether what runs while auto-commit is off is held in a transaction
    // that Commit stores and Rollback undoes; false where every statement
    // is stored as it runs (no transaction level asked for, on a driver
    // that then leaves each statement to the server's own commit).
    virtual bool HoldsTransactions() = 0;
    // Where the connection in auto-commit holds no transactions
    // (HoldsTransactions false) and the server is in none, begins one for
    // the statements the caller runs next, ended by EndOwnTransaction: they
    // are stored all or none. False, and nothing begun, where the driver
    // does not do so.
    virtual bool BeginOwnTransaction() = 0;
    // Commits or rolls back the transaction BeginOwnTransaction began; a
    // commit whose answer was lost with the link raises
    // EDsSQLCommitNotConfirmed.
    virtual void EndOwnTransaction(bool Commit) = 0;
    // How many statements were sent on this connection since it was made
    // (counted by the driver as each one goes, whether or not it succeeds):
    // a count that moved since a commit tells work run since then.
    virtual uint64_t GetStatementsRun() = 0;
    virtual void NoteStatementRun() = 0;
    // The statement count (GetStatementsRun) just after the last statement
    // whose own text ended the transaction (a COMMIT or ROLLBACK sent as
    // SQL), as the driver saw it end; 0 when none did. What ran before it
    // is no part of the transaction open now.
    virtual uint64_t GetStatementsAtTransactionEnd() = 0;
    virtual void NoteTransactionEnded() = 0;
    // Whether a transaction begun by a statement's own text (START
    // TRANSACTION, BEGIN), or the session's own once out of auto-commit by
    // SQL, holds work the server has not committed, as the server told at
    // its last answer; false where the driver does not follow it.
    virtual bool TextTransactionOpen() = 0;
    // Set on a connection made anew after such a transaction ended with the
    // session before it (lost or closed): a COMMIT sent as SQL is refused
    // (STransactionLostWithConnection), nothing sent, until a ROLLBACK sent
    // as SQL ends the transaction, or one sent begins another.
    virtual void SetTextTransactionLost(bool Value) = 0;
    // Whether the session was taken out of auto-commit by SQL ("SET
    // autocommit = 0") while the connection is in auto-commit, as the
    // server told at its last answer; false where the driver does not
    // follow it.
    virtual bool TextAutoCommitOff() = 0;
    // Takes the open session out of auto-commit as SQL took the session
    // before it (called on a connection made anew after such a session
    // ended): what runs is held for a COMMIT as the caller expects, not
    // stored as it runs. Nothing where the driver does not follow it.
    virtual void TakeTextAutoCommitOff() = 0;
    // The message such a COMMIT is refused with (the transaction lost with
    // the session before, or rolled back by the server after an error);
    // null when it is not refused.
    virtual const char* TextCommitRefusal() = 0;
    // A count that moves whenever the session's own settings (its isolation
    // level, its variables) may have changed: at each Open and Close, at
    // each SetTransactionIsolation, and as each statement whose text may set
    // them goes (MaySetSession, counted by the driver through
    // NoteStatementRun of DsDbcUtils). While it stands still, what was read
    // of the session's settings still holds.
    virtual uint64_t GetSessionChanges() = 0;
    virtual void NoteSessionChange() = 0;

    // 0 when the server answers.
    virtual int32_t PingServer() = 0;
    // True when the server answered on this connection a moment ago and
    // nothing has come from it since (a server that ends a session closes
    // its end of the link): the link is taken as alive without a round
    // trip. False whenever that is not known, for PingServer to ask.
    virtual bool AnsweredJustNow() = 0;
    // Value escaped for use inside a quoted SQL literal.
    virtual std::string EscapeString(const std::string& Value) = 0;

    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsClosed() = 0;

    virtual IDsDriverPtr GetDriver() = 0;
    virtual IDsDatabaseMetadataPtr GetMetadata() = 0;
    // The connection's properties; owned by the connection, callers may change them.
    virtual TStrings* GetParameters() = 0;
    // Major * 1000000 + Minor * 1000 + Sub.
    virtual int32_t GetClientVersion() = 0;
    virtual int32_t GetHostVersion() = 0;

    virtual void SetReadOnly(bool Value) = 0;
    virtual bool IsReadOnly() = 0;
    virtual void SetCatalog(const std::string& Value) = 0;
    virtual std::string GetCatalog() = 0;
    virtual void SetTransactionIsolation(TDsTransactIsolationLevel Level) = 0;
    virtual TDsTransactIsolationLevel GetTransactionIsolation() = 0;

    // Null when there are none.
    virtual EDsSQLWarningPtr GetWarnings() = 0;
    virtual void ClearWarnings() = 0;
};

// ---------------------------------------------------------------------------
// Statements, result sets and large objects. Column, parameter and row
// numbers count from 1; row 0 stands before the first row.

// Runs SQL text and gives result sets or update counts.
class IDsStatement : public virtual IInterface {
public:
    virtual IDsResultSetPtr ExecuteQuery(const std::string& SQL) = 0;
    virtual int32_t ExecuteUpdate(const std::string& SQL) = 0;
    // Closes the last result set.
    virtual void Close() = 0;

    virtual int32_t GetMaxFieldSize() = 0;
    virtual void SetMaxFieldSize(int32_t Value) = 0;
    // The row limit of the result sets; 0 = none.
    virtual int32_t GetMaxRows() = 0;
    virtual void SetMaxRows(int32_t Value) = 0;
    virtual void SetEscapeProcessing(bool Value) = 0;
    virtual int32_t GetQueryTimeout() = 0;
    virtual void SetQueryTimeout(int32_t Value) = 0;
    virtual void Cancel() = 0;
    virtual void SetCursorName(const std::string& Value) = 0;

    // True when SQL gave rows (GetResultSet), false for an update count
    // (GetUpdateCount).
    virtual bool Execute(const std::string& SQL) = 0;
    virtual IDsResultSetPtr GetResultSet() = 0;
    // -1 when there is none.
    virtual int32_t GetUpdateCount() = 0;
    virtual bool GetMoreResults() = 0;

    virtual void SetFetchDirection(TDsFetchDirection Value) = 0;
    virtual TDsFetchDirection GetFetchDirection() = 0;
    virtual void SetFetchSize(int32_t Value) = 0;
    virtual int32_t GetFetchSize() = 0;
    virtual void SetResultSetConcurrency(TDsResultSetConcurrency Value) = 0;
    virtual TDsResultSetConcurrency GetResultSetConcurrency() = 0;
    virtual void SetResultSetType(TDsResultSetType Value) = 0;
    virtual TDsResultSetType GetResultSetType() = 0;
    // Two free options handed on to the result sets.
    virtual void SetOptionByte1(uint8_t Value) = 0;
    virtual uint8_t GetOptionByte1() = 0;
    virtual void SetOptionByte2(uint8_t Value) = 0;
    virtual uint8_t GetOptionByte2() = 0;

    virtual void AddBatch(const std::string& SQL) = 0;
    virtual void ClearBatch() = 0;
    // The update count of every text of the batch, in order.
    virtual TIntegerDynArray ExecuteBatch() = 0;

    virtual IDsConnectionPtr GetConnection() = 0;
    // The statement's own name=value properties (the live list).
    virtual TStrings* GetParameters() = 0;
    // Null when there are none.
    virtual EDsSQLWarningPtr GetWarnings() = 0;
    virtual void ClearWarnings() = 0;
};

// One SQL text with positional "?" parameters whose values are set before
// each run. Index is the 1-based parameter number.
class IDsPreparedStatement : public virtual IDsStatement {
public:
    virtual IDsResultSetPtr ExecuteQueryPrepared() = 0;
    virtual int32_t ExecuteUpdatePrepared() = 0;
    virtual bool ExecutePrepared() = 0;

    // The SQL text that stands for a null value of the parameter.
    virtual void SetDefaultValue(int32_t ParameterIndex, const std::string& Value) = 0;
    virtual void SetNull(int32_t ParameterIndex, TDsSQLType SQLType) = 0;
    virtual void SetBoolean(int32_t ParameterIndex, bool Value) = 0;
    virtual void SetByte(int32_t ParameterIndex, int8_t Value) = 0;
    virtual void SetShort(int32_t ParameterIndex, int16_t Value) = 0;
    virtual void SetInt(int32_t ParameterIndex, int32_t Value) = 0;
    virtual void SetLong(int32_t ParameterIndex, int64_t Value) = 0;
    virtual void SetFloat(int32_t ParameterIndex, float Value) = 0;
    virtual void SetDouble(int32_t ParameterIndex, double Value) = 0;
    virtual void SetBigDecimal(int32_t ParameterIndex, long double Value) = 0;
    // A decimal given by its text ([sign]digits[.digits]), kept exact where
    // the driver can; a statement that cannot takes its nearest value.
    virtual void SetBigDecimalText(int32_t ParameterIndex, const std::string& Value);
    virtual void SetPChar(int32_t ParameterIndex, const char* Value) = 0;
    virtual void SetString(int32_t ParameterIndex, const std::string& Value) = 0;
    virtual void SetUnicodeString(int32_t ParameterIndex, const std::u16string& Value) = 0;
    virtual void SetBytes(int32_t ParameterIndex, const TByteDynArray& Value) = 0;
    virtual void SetDate(int32_t ParameterIndex, TDateTime Value) = 0;
    virtual void SetTime(int32_t ParameterIndex, TDateTime Value) = 0;
    virtual void SetTimestamp(int32_t ParameterIndex, TDateTime Value) = 0;
    // The stream is copied whole; null stands for an empty large object.
    virtual void SetAsciiStream(int32_t ParameterIndex, TStream* Value) = 0;
    virtual void SetUnicodeStream(int32_t ParameterIndex, TStream* Value) = 0;
    virtual void SetBinaryStream(int32_t ParameterIndex, TStream* Value) = 0;
    // SQLType must be one of the three stream types.
    virtual void SetBlob(int32_t ParameterIndex, TDsSQLType SQLType, const IDsBlobPtr& Value) = 0;
    virtual void SetValue(int32_t ParameterIndex, const TDsVariant& Value) = 0;
    virtual void ClearParameters() = 0;

    virtual IDsResultSetMetadataPtr GetMetadata() = 0;
};

// A prepared statement with registered output parameters (stored-procedure
// calls). Index is the 1-based output parameter number.
class IDsCallableStatement : public virtual IDsPreparedStatement {
public:
    virtual void RegisterOutParameter(int32_t ParameterIndex, TDsSQLType SQLType) = 0;
    virtual bool WasNull() = 0;
    virtual bool IsNull(int32_t ParameterIndex) = 0;
    // Valid until the next GetPChar.
    virtual const char* GetPChar(int32_t ParameterIndex) = 0;
    virtual std::string GetString(int32_t ParameterIndex) = 0;
    virtual std::u16string GetUnicodeString(int32_t ParameterIndex) = 0;
    virtual bool GetBoolean(int32_t ParameterIndex) = 0;
    virtual int8_t GetByte(int32_t ParameterIndex) = 0;
    virtual int16_t GetShort(int32_t ParameterIndex) = 0;
    virtual int32_t GetInt(int32_t ParameterIndex) = 0;
    virtual int64_t GetLong(int32_t ParameterIndex) = 0;
    virtual float GetFloat(int32_t ParameterIndex) = 0;
    virtual double GetDouble(int32_t ParameterIndex) = 0;
    virtual long double GetBigDecimal(int32_t ParameterIndex) = 0;
    virtual TByteDynArray GetBytes(int32_t ParameterIndex) = 0;
    virtual TDateTime GetDate(int32_t ParameterIndex) = 0;
    virtual TDateTime GetTime(int32_t ParameterIndex) = 0;
    virtual TDateTime GetTimestamp(int32_t ParameterIndex) = 0;
    virtual TDsVariant GetValue(int32_t ParameterIndex) = 0;
};

// The rows of a query: a cursor, typed reads and writes by column number
// and by column name, and row inserts, updates and deletes.
class IDsResultSet : public virtual IInterface {
public:
    virtual bool Next() = 0;
    virtual void Close() = 0;
    // Whether the last value read was null.
    virtual bool WasNull() = 0;

    virtual bool IsNull(int32_t ColumnIndex) = 0;
    // Valid until the next GetPChar or until the cursor moves.
    virtual const char* GetPChar(int32_t ColumnIndex) = 0;
    virtual std::string GetString(int32_t ColumnIndex) = 0;
    virtual std::u16string GetUnicodeString(int32_t ColumnIndex) = 0;
    virtual bool GetBoolean(int32_t ColumnIndex) = 0;
    virtual int8_t GetByte(int32_t ColumnIndex) = 0;
    virtual int16_t GetShort(int32_t ColumnIndex) = 0;
    virtual int32_t GetInt(int32_t ColumnIndex) = 0;
    virtual int64_t GetLong(int32_t ColumnIndex) = 0;
    virtual float GetFloat(int32_t ColumnIndex) = 0;
    virtual double GetDouble(int32_t ColumnIndex) = 0;
    virtual long double GetBigDecimal(int32_t ColumnIndex) = 0;
    virtual TByteDynArray GetBytes(int32_t ColumnIndex) = 0;
    virtual TDateTime GetDate(int32_t ColumnIndex) = 0;
    virtual TDateTime GetTime(int32_t ColumnIndex) = 0;
    virtual TDateTime GetTimestamp(int32_t ColumnIndex) = 0;
    // A new stream owned by the caller; null for a null value.
    virtual std::unique_ptr<TStream> GetAsciiStream(int32_t ColumnIndex) = 0;
    virtual std::unique_ptr<TStream> GetUnicodeStream(int32_t ColumnIndex) = 0;
    virtual std::unique_ptr<TStream> GetBinaryStream(int32_t ColumnIndex) = 0;
    virtual IDsBlobPtr GetBlob(int32_t ColumnIndex) = 0;
    virtual TDsVariant GetValue(int32_t ColumnIndex) = 0;

    virtual bool IsNullByName(const std::string& ColumnName) = 0;
    virtual const char* GetPCharByName(const std::string& ColumnName) = 0;
    virtual std::string GetStringByName(const std::string& ColumnName) = 0;
    virtual std::u16string GetUnicodeStringByName(const std::string& ColumnName) = 0;
    virtual bool GetBooleanByName(const std::string& ColumnName) = 0;
    virtual int8_t GetByteByName(const std::string& ColumnName) = 0;
    virtual int16_t GetShortByName(const std::string& ColumnName) = 0;
    virtual int32_t GetIntByName(const std::string& ColumnName) = 0;
    virtual int64_t GetLongByName(const std::string& ColumnName) = 0;
    virtual float GetFloatByName(const std::string& ColumnName) = 0;
    virtual double GetDoubleByName(const std::string& ColumnName) = 0;
    virtual long double GetBigDecimalByName(const std::string& ColumnName) = 0;
    virtual TByteDynArray GetBytesByName(const std::string& ColumnName) = 0;
    virtual TDateTime GetDateByName(const std::string& ColumnName) = 0;
    virtual TDateTime GetTimeByName(const std::string& ColumnName) = 0;
    virtual TDateTime GetTimestampByName(const std::string& ColumnName) = 0;
    virtual std::unique_ptr<TStream> GetAsciiStreamByName(const std::string& ColumnName) = 0;
    virtual std::unique_ptr<TStream> GetUnicodeStreamByName(const std::string& ColumnName) = 0;
    virtual std::unique_ptr<TStream> GetBinaryStreamByName(const std::string& ColumnName) = 0;
    virtual IDsBlobPtr GetBlobByName(const std::string& ColumnName) = 0;
    virtual TDsVariant GetValueByName(const std::string& ColumnName) = 0;

    virtual EDsSQLWarningPtr GetWarnings() = 0;
    virtual void ClearWarnings() = 0;
    virtual std::string GetCursorName() = 0;
    virtual IDsResultSetMetadataPtr GetMetadata() = 0;
    // The number of the column with that label; 0 when there is none.
    virtual int32_t FindColumn(const std::string& ColumnName) = 0;

    virtual bool IsBeforeFirst() = 0;
    virtual bool IsAfterLast() = 0;
    virtual bool IsFirst() = 0;
    virtual bool IsLast() = 0;
    virtual void BeforeFirst() = 0;
    virtual void AfterLast() = 0;
    virtual bool First() = 0;
    virtual bool Last() = 0;
    virtual int32_t GetRow() = 0;
    virtual bool MoveAbsolute(int32_t Row) = 0;
    virtual bool MoveRelative(int32_t Rows) = 0;
    virtual bool Previous() = 0;

    virtual void SetFetchDirection(TDsFetchDirection Value) = 0;
    virtual TDsFetchDirection GetFetchDirection() = 0;
    virtual void SetFetchSize(int32_t Value) = 0;
    virtual int32_t GetFetchSize() = 0;
    virtual TDsResultSetType GetType() = 0;
    virtual TDsResultSetConcurrency GetConcurrency() = 0;
    virtual uint8_t GetOptionByte1() = 0;
    virtual uint8_t GetOptionByte2() = 0;

    virtual bool RowUpdated() = 0;
    virtual bool RowInserted() = 0;
    virtual bool RowDeleted() = 0;

    virtual void UpdateNull(int32_t ColumnIndex) = 0;
    virtual void UpdateBoolean(int32_t ColumnIndex, bool Value) = 0;
    virtual void UpdateByte(int32_t ColumnIndex, int8_t Value) = 0;
    virtual void UpdateShort(int32_t ColumnIndex, int16_t Value) = 0;
    virtual void UpdateInt(int32_t ColumnIndex, int32_t Value) = 0;
    virtual void UpdateLong(int32_t ColumnIndex, int64_t Value) = 0;
    virtual void UpdateFloat(int32_t ColumnIndex, float Value) = 0;
    virtual void UpdateDouble(int32_t ColumnIndex, double Value) = 0;
    virtual void UpdateBigDecimal(int32_t ColumnIndex, long double Value) = 0;
    virtual void UpdatePChar(int32_t ColumnIndex, const char* Value) = 0;
    virtual void UpdateString(int32_t ColumnIndex, const std::string& Value) = 0;
    virtual void UpdateUnicodeString(int32_t ColumnIndex, const std::u16string& Value) = 0;
    virtual void UpdateBytes(int32_t ColumnIndex, const TByteDynArray& Value) = 0;
    virtual void UpdateDate(int32_t ColumnIndex, TDateTime Value) = 0;
    virtual void UpdateTime(int32_t ColumnIndex, TDateTime Value) = 0;
    virtual void UpdateTimestamp(int32_t ColumnIndex, TDateTime Value) = 0;
    virtual void UpdateAsciiStream(int32_t ColumnIndex, TStream* Value) = 0;
    virtual void UpdateUnicodeStream(int32_t ColumnIndex, TStream* Value) = 0;
    virtual void UpdateBinaryStream(int32_t ColumnIndex, TStream* Value) = 0;
    virtual void UpdateValue(int32_t ColumnIndex, const TDsVariant& Value) = 0;

    virtual void UpdateNullByName(const std::string& ColumnName) = 0;
    virtual void UpdateBooleanByName(const std::string& ColumnName, bool Value) = 0;
    virtual void UpdateByteByName(const std::string& ColumnName, int8_t Value) = 0;
    virtual void UpdateShortByName(const std::string& ColumnName, int16_t Value) = 0;
    virtual void UpdateIntByName(const std::string& ColumnName, int32_t Value) = 0;
    virtual void UpdateLongByName(const std::string& ColumnName, int64_t Value) = 0;
    virtual void UpdateFloatByName(const std::string& ColumnName, float Value) = 0;
    virtual void UpdateDoubleByName(const std::string& ColumnName, double Value) = 0;
    virtual void UpdateBigDecimalByName(const std::string& ColumnName, long double Value) = 0;
    virtual void UpdatePCharByName(const std::string& ColumnName, const char* Value) = 0;
    virtual void UpdateStringByName(const std::string& ColumnName, const std::string& Value) = 0;
    virtual void UpdateUnicodeStringByName(const std::string& ColumnName,
                                           const std::u16string& Value) = 0;
    virtual void UpdateBytesByName(const std::string& ColumnName, const TByteDynArray& Value) = 0;
    virtual void UpdateDateByName(const std::string& ColumnName, TDateTime Value) = 0;
    virtual void UpdateTimeByName(const std::string& ColumnName, TDateTime Value) = 0;
    virtual void UpdateTimestampByName(const std::string& ColumnName, TDateTime Value) = 0;
    virtual void UpdateAsciiStreamByName(const std::string& ColumnName, TStream* Value) = 0;
    virtual void UpdateUnicodeStreamByName(const std::string& ColumnName, TStream* Value) = 0;
    virtual void UpdateBinaryStreamByName(const std::string& ColumnName, TStream* Value) = 0;
    virtual void UpdateValueByName(const std::string& ColumnName, const TDsVariant& Value) = 0;

    virtual void InsertRow() = 0;
    virtual void UpdateRow() = 0;
    virtual void DeleteRow() = 0;
    virtual void RefreshRow() = 0;
    virtual void CancelRowUpdates() = 0;
    virtual void MoveToInsertRow() = 0;
    virtual void MoveToCurrentRow() = 0;

    // -1, 0 or 1: rows Row1 and Row2 compared column by column; ColumnDirs
    // true = ascending. A null sorts before any value.
    virtual int CompareRows(int32_t Row1, int32_t Row2, const TIntegerDynArray& ColumnIndices,
                            const TBooleanDynArray& ColumnDirs) = 0;
    virtual IDsStatementPtr GetStatement() = 0;
};

// The description of a result set's columns. Nullable answers 0 (no
// nulls), 1 (nullable) or 2 (unknown).
class IDsResultSetMetadata : public virtual IInterface {
public:
    virtual int32_t GetColumnCount() = 0;
    virtual bool IsAutoIncrement(int32_t Column) = 0;
    virtual bool IsCaseSensitive(int32_t Column) = 0;
    virtual bool IsSearchable(int32_t Column) = 0;
    virtual bool IsCurrency(int32_t Column) = 0;
    virtual uint8_t IsNullable(int32_t Column) = 0;
    virtual bool IsSigned(int32_t Column) = 0;
    virtual int32_t GetColumnDisplaySize(int32_t Column) = 0;
    // Unique among the columns: a repeated label gets "_1", "_2", ...
    virtual std::string GetColumnLabel(int32_t Column) = 0;
    virtual std::string GetColumnName(int32_t Column) = 0;
    virtual std::string GetSchemaName(int32_t Column) = 0;
    virtual int32_t GetPrecision(int32_t Column) = 0;
    virtual int32_t GetScale(int32_t Column) = 0;
    virtual std::string GetTableName(int32_t Column) = 0;
    virtual std::string GetCatalogName(int32_t Column) = 0;
    virtual TDsSQLType GetColumnType(int32_t Column) = 0;
    virtual std::string GetColumnTypeName(int32_t Column) = 0;
    virtual bool IsReadOnly(int32_t Column) = 0;
    virtual bool IsWritable(int32_t Column) = 0;
    virtual bool IsDefinitelyWritable(int32_t Column) = 0;
    virtual std::string GetDefaultValue(int32_t Column) = 0;
    virtual bool HasDefaultValue(int32_t Column) = 0;
    // Whether the server's "=" compares the column's texts as if padded
    // with blanks ("ab " equals "ab"), for certain; false where the driver
    // cannot tell.
    virtual bool IgnoresTrailingBlanks(int32_t /*Column*/) { return false; }
    // Whether the column's texts are signed durations, "[-]h:mm:ss[.f]", or
    // times with their zones, ordered so (TDsColumnInfo::Duration); false
    // where the driver does not say so.
    virtual bool IsDuration(int32_t /*Column*/) { return false; }
};

// A large object held in memory. Length -1 means empty (a null value);
// 0 means present but without bytes.
class IDsBlob : public virtual IInterface {
public:
    virtual bool IsEmpty() = 0;
    virtual bool IsUpdated() = 0;
    virtual int32_t Length() = 0;
    virtual std::string GetString() = 0;
    virtual void SetString(const std::string& Value) = 0;
    virtual std::u16string GetUnicodeString() = 0;
    virtual void SetUnicodeString(const std::u16string& Value) = 0;
    virtual TByteDynArray GetBytes() = 0;
    virtual void SetBytes(const TByteDynArray& Value) = 0;
    // A new stream owned by the caller, positioned at 0.
    virtual std::unique_ptr<TStream> GetStream() = 0;
    virtual void SetStream(TStream* Value) = 0;
    virtual void Clear() = 0;
    virtual IDsBlobPtr Clone() = 0;
};

// What a database can do and what its catalogue holds. The capability
// questions answer fixed values of the server (GetMax... 0 = no limit or
// unknown; lists are comma-separated texts). The catalogue queries answer
// result sets with fixed column layouts (the TDsAbstractDatabaseMetadata
// layouts); their answers are cached per arguments until ClearCache. Name
// patterns use the wildcards "_" and "%".
class IDsDatabaseMetadata : public virtual IInterface {
public:
    // The metadata as the common implementation every driver's own derives
    // from (null for any other), without a dynamic cast on the way of every
    // result.
    virtual TDsAbstractDatabaseMetadata* AsAbstractMetadata() { return nullptr; }
    // Capabilities, limits, names and terms.
    virtual bool AllProceduresAreCallable() = 0;
    virtual bool AllTablesAreSelectable() = 0;
    virtual std::string GetURL() = 0;
    virtual std::string GetUserName() = 0;
    virtual bool IsReadOnly() = 0;
    virtual bool NullsAreSortedHigh() = 0;
    virtual bool NullsAreSortedLow() = 0;
    virtual bool NullsAreSortedAtStart() = 0;
    virtual bool NullsAreSortedAtEnd() = 0;
    virtual std::string GetDatabaseProductName() = 0;
    virtual std::string GetDatabaseProductVersion() = 0;
    virtual std::string GetDriverName() = 0;
    virtual std::string GetDriverVersion() = 0;
    virtual int32_t GetDriverMajorVersion() = 0;
    virtual int32_t GetDriverMinorVersion() = 0;
    virtual bool UsesLocalFiles() = 0;
    virtual bool UsesLocalFilePerTable() = 0;
    virtual bool SupportsMixedCaseIdentifiers() = 0;
    virtual bool StoresUpperCaseIdentifiers() = 0;
    virtual bool StoresLowerCaseIdentifiers() = 0;
    virtual bool StoresMixedCaseIdentifiers() = 0;
    virtual bool SupportsMixedCaseQuotedIdentifiers() = 0;
    virtual bool StoresUpperCaseQuotedIdentifiers() = 0;
    virtual bool StoresLowerCaseQuotedIdentifiers() = 0;
    virtual bool StoresMixedCaseQuotedIdentifiers() = 0;
    virtual std::string GetIdentifierQuoteString() = 0;
    virtual std::string GetSQLKeywords() = 0;
    virtual std::string GetNumericFunctions() = 0;
    virtual std::string GetStringFunctions() = 0;
    virtual std::string GetSystemFunctions() = 0;
    virtual std::string GetTimeDateFunctions() = 0;
    virtual std::string GetSearchStringEscape() = 0;
    virtual std::string GetExtraNameCharacters() = 0;
    virtual bool SupportsAlterTableWithAddColumn() = 0;
    virtual bool SupportsAlterTableWithDropColumn() = 0;
    virtual bool SupportsColumnAliasing() = 0;
    virtual bool NullPlusNonNullIsNull() = 0;
    virtual bool SupportsConvert() = 0;
    virtual bool SupportsConvertForTypes(TDsSQLType FromType, TDsSQLType ToType) = 0;
    virtual bool SupportsTableCorrelationNames() = 0;
    virtual bool SupportsDifferentTableCorrelationNames() = 0;
    virtual bool SupportsExpressionsInOrderBy() = 0;
    virtual bool SupportsOrderByUnrelated() = 0;
    virtual bool SupportsGroupBy() = 0;
    virtual bool SupportsGroupByUnrelated() = 0;
    virtual bool SupportsGroupByBeyondSelect() = 0;
    virtual bool SupportsLikeEscapeClause() = 0;
    virtual bool SupportsMultipleResultSets() = 0;
    virtual bool SupportsMultipleTransactions() = 0;
    virtual bool SupportsNonNullableColumns() = 0;
    virtual bool SupportsMinimumSQLGrammar() = 0;
    virtual bool SupportsCoreSQLGrammar() = 0;
    virtual bool SupportsExtendedSQLGrammar() = 0;
    virtual bool SupportsANSI92EntryLevelSQL() = 0;
    virtual bool SupportsANSI92IntermediateSQL() = 0;
    virtual bool SupportsANSI92FullSQL() = 0;
    virtual bool SupportsIntegrityEnhancementFacility() = 0;
    virtual bool SupportsOuterJoins() = 0;
    virtual bool SupportsFullOuterJoins() = 0;
    virtual bool SupportsLimitedOuterJoins() = 0;
    virtual std::string GetSchemaTerm() = 0;
    virtual std::string GetProcedureTerm() = 0;
    virtual std::string GetCatalogTerm() = 0;
    virtual bool IsCatalogAtStart() = 0;
    virtual std::string GetCatalogSeparator() = 0;
    virtual bool SupportsSchemasInDataManipulation() = 0;
    virtual bool SupportsSchemasInProcedureCalls() = 0;
    virtual bool SupportsSchemasInTableDefinitions() = 0;
    virtual bool SupportsSchemasInIndexDefinitions() = 0;
    virtual bool SupportsSchemasInPrivilegeDefinitions() = 0;
    virtual bool SupportsCatalogsInDataManipulation() = 0;
    virtual bool SupportsCatalogsInProcedureCalls() = 0;
    virtual bool SupportsCatalogsInTableDefinitions() = 0;
    virtual bool SupportsCatalogsInIndexDefinitions() = 0;
    virtual bool SupportsCatalogsInPrivilegeDefinitions() = 0;
    virtual bool SupportsPositionedDelete() = 0;
    virtual bool SupportsPositionedUpdate() = 0;
    virtual bool SupportsSelectForUpdate() = 0;
    virtual bool SupportsStoredProcedures() = 0;
    virtual bool SupportsSubqueriesInComparisons() = 0;
    virtual bool SupportsSubqueriesInExists() = 0;
    virtual bool SupportsSubqueriesInIns() = 0;
    virtual bool SupportsSubqueriesInQuantifieds() = 0;
    virtual bool SupportsCorrelatedSubqueries() = 0;
    virtual bool SupportsUnion() = 0;
    virtual bool SupportsUnionAll() = 0;
    virtual bool SupportsOpenCursorsAcrossCommit() = 0;
    virtual bool SupportsOpenCursorsAcrossRollback() = 0;
    virtual bool SupportsOpenStatementsAcrossCommit() = 0;
    virtual bool SupportsOpenStatementsAcrossRollback() = 0;
    virtual int32_t GetMaxBinaryLiteralLength() = 0;
    virtual int32_t GetMaxCharLiteralLength() = 0;
    virtual int32_t GetMaxColumnNameLength() = 0;
    virtual int32_t GetMaxColumnsInGroupBy() = 0;
    virtual int32_t GetMaxColumnsInIndex() = 0;
    virtual int32_t GetMaxColumnsInOrderBy() = 0;
    virtual int32_t GetMaxColumnsInSelect() = 0;
    virtual int32_t GetMaxColumnsInTable() = 0;
    virtual int32_t GetMaxConnections() = 0;
    virtual int32_t GetMaxCursorNameLength() = 0;
    virtual int32_t GetMaxIndexLength() = 0;
    virtual int32_t GetMaxSchemaNameLength() = 0;
    virtual int32_t GetMaxProcedureNameLength() = 0;
    virtual int32_t GetMaxCatalogNameLength() = 0;
    virtual int32_t GetMaxRowSize() = 0;
    virtual bool DoesMaxRowSizeIncludeBlobs() = 0;
    virtual int32_t GetMaxStatementLength() = 0;
    virtual int32_t GetMaxStatements() = 0;
    virtual int32_t GetMaxTableNameLength() = 0;
    virtual int32_t GetMaxTablesInSelect() = 0;
    virtual int32_t GetMaxUserNameLength() = 0;
    virtual TDsTransactIsolationLevel GetDefaultTransactionIsolation() = 0;
    virtual bool SupportsTransactions() = 0;
    virtual bool SupportsTransactionIsolationLevel(TDsTransactIsolationLevel Level) = 0;
    virtual bool SupportsDataDefinitionAndDataManipulationTransactions() = 0;
    virtual bool SupportsDataManipulationTransactionsOnly() = 0;
    virtual bool DataDefinitionCausesTransactionCommit() = 0;
    virtual bool DataDefinitionIgnoredInTransactions() = 0;

    // Catalogue queries, cached.
    virtual IDsResultSetPtr GetProcedures(const std::string& Catalog,
                                          const std::string& SchemaPattern,
                                          const std::string& ProcedureNamePattern) = 0;
    virtual IDsResultSetPtr GetProcedureColumns(const std::string& Catalog,
                                                const std::string& SchemaPattern,
                                                const std::string& ProcedureNamePattern,
                                                const std::string& ColumnNamePattern) = 0;
    virtual IDsResultSetPtr GetTables(const std::string& Catalog, const std::string& SchemaPattern,
                                      const std::string& TableNamePattern,
                                      const TStringDynArray& Types) = 0;
    virtual IDsResultSetPtr GetSchemas() = 0;
    virtual IDsResultSetPtr GetCatalogs() = 0;
    virtual IDsResultSetPtr GetTableTypes() = 0;
    virtual IDsResultSetPtr GetColumns(const std::string& Catalog, const std::string& SchemaPattern,
                                       const std::string& TableNamePattern,
                                       const std::string& ColumnNamePattern) = 0;
    virtual IDsResultSetPtr GetColumnPrivileges(const std::string& Catalog,
                                                const std::string& Schema,
                                                const std::string& Table,
                                                const std::string& ColumnNamePattern) = 0;
    virtual IDsResultSetPtr GetTablePrivileges(const std::string& Catalog,
                                               const std::string& SchemaPattern,
                                               const std::string& TableNamePattern) = 0;
    virtual IDsResultSetPtr GetBestRowIdentifier(const std::string& Catalog,
                                                 const std::string& Schema,
                                                 const std::string& Table, int32_t Scope,
                                                 bool Nullable) = 0;
    virtual IDsResultSetPtr GetVersionColumns(const std::string& Catalog, const std::string& Schema,
                                              const std::string& Table) = 0;
    virtual IDsResultSetPtr GetPrimaryKeys(const std::string& Catalog, const std::string& Schema,
                                           const std::string& Table) = 0;
    virtual IDsResultSetPtr GetImportedKeys(const std::string& Catalog, const std::string& Schema,
                                            const std::string& Table) = 0;
    virtual IDsResultSetPtr GetExportedKeys(const std::string& Catalog, const std::string& Schema,
                                            const std::string& Table) = 0;
    virtual IDsResultSetPtr GetCrossReference(const std::string& PrimaryCatalog,
                                              const std::string& PrimarySchema,
                                              const std::string& PrimaryTable,
                                              const std::string& ForeignCatalog,
                                              const std::string& ForeignSchema,
                                              const std::string& ForeignTable) = 0;
    virtual IDsResultSetPtr GetTypeInfo() = 0;
    virtual IDsResultSetPtr GetIndexInfo(const std::string& Catalog, const std::string& Schema,
                                         const std::string& Table, bool Unique,
                                         bool Approximate) = 0;
    virtual IDsResultSetPtr GetSequences(const std::string& Catalog,
                                         const std::string& SchemaPattern,
                                         const std::string& SequenceNamePattern) = 0;

    virtual bool SupportsResultSetType(TDsResultSetType Type) = 0;
    virtual bool SupportsResultSetConcurrency(TDsResultSetType Type,
                                              TDsResultSetConcurrency Concurrency) = 0;
    virtual bool SupportsBatchUpdates() = 0;

    // User-defined types, cached like the other queries.
    virtual IDsResultSetPtr GetUDTs(const std::string& Catalog, const std::string& SchemaPattern,
                                    const std::string& TypeNamePattern,
                                    const TIntegerDynArray& Types) = 0;

    virtual IDsConnectionPtr GetConnection() = 0;
    // A new quoting helper for this database's identifiers, each call.
    virtual IDsIdentifierConvertorPtr GetIdentifierConvertor() = 0;
    // Drops every cached answer / the answer cached under Key.
    virtual void ClearCache() = 0;
    virtual void ClearCache(const std::string& Key) = 0;
    // Drops the cached answers that may tell of the table named Table (any
    // case, any catalogue or schema): those about it and every list.
    virtual void ClearCacheOfTable(const std::string& Table) = 0;
    // Pattern with the search escape doubled and every wildcard escaped.
    virtual std::string AddEscapeCharToWildcards(const std::string& Pattern) = 0;
};

// ---------------------------------------------------------------------------
// The driver registry

class IDsDriverManager : public virtual IInterface {
public:
    virtual IDsConnectionPtr GetConnection(const std::string& Url) = 0;
    virtual IDsConnectionPtr GetConnectionWithParams(const std::string& Url,
                                                     const TStrings* Info) = 0;
    // Passes "username=" + User and "password=" + Password.
    virtual IDsConnectionPtr GetConnectionWithLogin(const std::string& Url,
                                                    const std::string& User,
                                                    const std::string& Password) = 0;
    // The first registered driver that accepts the URL; null when none.
    virtual IDsDriverPtr GetDriver(const std::string& Url) = 0;
    virtual int32_t GetClientVersion(const std::string& Url) = 0;
    virtual void RegisterDriver(const IDsDriverPtr& Driver) = 0;
    virtual void DeregisterDriver(const IDsDriverPtr& Driver) = 0;
    // A read-only view of the registered drivers.
    virtual IDsCollectionPtr GetDrivers() = 0;

    virtual int32_t GetLoginTimeout() = 0;
    virtual void SetLoginTimeout(int32_t Seconds) = 0;

    virtual void AddLoggingListener(const IDsLoggingListenerPtr& Listener) = 0;
    virtual void RemoveLoggingListener(const IDsLoggingListenerPtr& Listener) = 0;
    virtual void LogMessage(TDsLoggingCategory Category, const std::string& Protocol,
                            const std::string& Msg) = 0;
    virtual void LogError(TDsLoggingCategory Category, const std::string& Protocol,
                          const std::string& Msg, int32_t ErrorCode,
                          const std::string& Error) = 0;
};

// Drivers in registration order; a listener's exception never reaches the
// code that logged.
class TDsDriverManager : public TInterfacedObject, public virtual IDsDriverManager {
public:
    TDsDriverManager();

    IDsConnectionPtr GetConnection(const std::string& Url) override;
    IDsConnectionPtr GetConnectionWithParams(const std::string& Url,
                                             const TStrings* Info) override;
    IDsConnectionPtr GetConnectionWithLogin(const std::string& Url, const std::string& User,
                                            const std::string& Password) override;
    IDsDriverPtr GetDriver(const std::string& Url) override;
    int32_t GetClientVersion(const std::string& Url) override;
    void RegisterDriver(const IDsDriverPtr& Driver) override;
    void DeregisterDriver(const IDsDriverPtr& Driver) override;
    IDsCollectionPtr GetDrivers() override;

    int32_t GetLoginTimeout() override;
    void SetLoginTimeout(int32_t Seconds) override;

    void AddLoggingListener(const IDsLoggingListenerPtr& Listener) override;
    void RemoveLoggingListener(const IDsLoggingListenerPtr& Listener) override;
    void LogMessage(TDsLoggingCategory Category, const std::string& Protocol,
                    const std::string& Msg) override;
    void LogError(TDsLoggingCategory Category, const std::string& Protocol,
                  const std::string& Msg, int32_t ErrorCode, const std::string& Error) override;

private:
    // The driver for the URL; raises "Requested database driver was not found".
    IDsDriverPtr RequireDriver(const std::string& Url);

    IDsCollectionPtr FDrivers;
    int32_t FLoginTimeout = 0;
    IDsCollectionPtr FLoggingListeners;
};

// The one driver manager of the process, made on first use.
const IDsDriverManagerPtr& DriverManager();
