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

protected:
    EDsSQLException(const std::string& Msg, int32_t ErrorCode, const std::string& StatusCode)
        : EDsSQLThrowable(Msg, ErrorCode, StatusCode) {}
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
class IDsDatabaseMetadata;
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

    // 0 when the server answers.
    virtual int32_t PingServer() = 0;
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
