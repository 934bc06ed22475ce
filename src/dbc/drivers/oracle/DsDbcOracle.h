// The Oracle driver: the driver that turns "qdbc:oracle:" and
// "qdbc:oracle-9i:" URLs into connections, the connection that logs on
// through OCI handle by handle and keeps exactly one transaction open while
// it is open, and the sequence read through DUAL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsDbcConnection.h"
#include "dbc/drivers/oracle/DsPlainOracleDriver.h"

// An Oracle connection as the statements, result sets and blobs see it.
class IDsOracleConnection : public virtual IDsConnection {
public:
    virtual IDsOraclePlainDriverPtr GetPlainDriver() = 0;
    virtual OCIHandle* GetEnvironmentHandle() = 0;
    virtual OCIHandle* GetContextHandle() = 0;
    virtual OCIHandle* GetErrorHandle() = 0;
    virtual OCIHandle* GetServerHandle() = 0;
    virtual OCIHandle* GetSessionHandle() = 0;
    virtual OCIHandle* GetTransactionHandle() = 0;
};
using IDsOracleConnectionPtr = std::shared_ptr<IDsOracleConnection>;

class TDsOracleDriver : public TDsAbstractDriver {
public:
    TDsOracleDriver();

    // "oracle", "oracle-9i".
    TStringDynArray GetSupportedProtocols() override;
    // A new, open connection. Only the URL's database part reaches OCI (as
    // the connect identifier); host and port change nothing.
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override;
    int32_t GetMajorVersion() override;
    int32_t GetMinorVersion() override;
    IDsTokenizerPtr GetTokenizer() override;
    IDsStatementAnalyserPtr GetStatementAnalyser() override;

    // The one plain driver, initialised (the first call loads the library).
    IDsOraclePlainDriverPtr GetPlainDriver(const std::string& Url);

private:
    IDsOraclePlainDriverPtr FPlainDriver;
};

// Connection property: "codepage" (kept, not acted on). Commit and Rollback
// act whatever the auto-commit flag; the statements commit after every
// execution without a result set while auto-commit is on.
class TDsOracleConnection : public TDsAbstractConnection, public virtual IDsOracleConnection {
public:
    // Opens the connection (or raises).
    TDsOracleConnection(const IDsDriverPtr& Driver, const std::string& Url,
                        const IDsOraclePlainDriverPtr& PlainDriver, const std::string& HostName,
                        int32_t Port, const std::string& Database, const std::string& User,
                        const std::string& Password, const TStrings* Info);
    // Closes when open, then frees the environment.
    ~TDsOracleConnection() override;

    IDsStatementPtr CreateRegularStatement(const TStrings* Info) override;
    IDsPreparedStatementPtr CreatePreparedStatement(const std::string& SQL,
                                                    const TStrings* Info) override;
    IDsSequencePtr CreateSequence(const std::string& Name, int32_t BlockSize) override;

    // Logs on; a failed attach or logon frees the handles and leaves the
    // connection closed.
    void Open() override;
    // Rolls back, ends the session, detaches and frees every handle but the
    // environment.
    void Close() override;
    void Commit() override;
    void Rollback() override;
    // A level the server cannot give (tiReadUncommitted) is refused before
    // anything changes; another level rolls back the open transaction and
    // starts one with the new level.
    void SetTransactionIsolation(TDsTransactIsolationLevel Level) override;
    void SetCatalog(const std::string& Value) override;
    std::string GetCatalog() override;
    // Value for an Oracle literal in single quotes: every "'" doubled.
    std::string EscapeString(const std::string& Value) override;

    IDsOraclePlainDriverPtr GetPlainDriver() override;
    OCIHandle* GetEnvironmentHandle() override;
    OCIHandle* GetContextHandle() override;
    OCIHandle* GetErrorHandle() override;
    OCIHandle* GetServerHandle() override;
    OCIHandle* GetSessionHandle() override;
    OCIHandle* GetTransactionHandle() override;

    const std::string& GetClientCodePage() const { return FClientCodePage; }

private:
    void StartTransaction();
    void FreeHandle(OCIHandle*& Handle, ub4 Type);
    void LogMessage(TDsLoggingCategory Category, const std::string& Msg);

    std::string FCatalog;
    IDsOraclePlainDriverPtr FPlainDriver;
    OCIHandle* FEnvironmentHandle = nullptr;
    OCIHandle* FContextHandle = nullptr;
    OCIHandle* FErrorHandle = nullptr;
    OCIHandle* FServerHandle = nullptr;
    OCIHandle* FSessionHandle = nullptr;
    OCIHandle* FTransactionHandle = nullptr;
    std::string FClientCodePage;
};

class TDsOracleSequence : public TDsAbstractSequence {
public:
    using TDsAbstractSequence::TDsAbstractSequence;

    // "SELECT <name>.CURRVAL FROM DUAL" and "... NEXTVAL ...": the first
    // column of the row; none is an error naming the sequence.
    int64_t GetCurrentValue() override;
    int64_t GetNextValue() override;
    std::string CurrentValueExpression() override;
    std::string NextValueExpression() override;
    std::string GetCurrentValueSQL();
    std::string GetNextValueSQL();

private:
    int64_t ReadValue(const std::string& SQL);
};

// Registers the one Oracle driver with the driver manager (once; later calls
// do nothing) and returns it.
const IDsDriverPtr& RegisterOracleDriver();
