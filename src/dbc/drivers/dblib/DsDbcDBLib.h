// The DB-Library driver: "qdbc:sybase:" and "qdbc:mssql:" URLs, each over
// its own client library, and the connection that logs in with a login
// record, selects the database, sets the text limits, and runs transactions
// as plain SQL ("begin transaction", "commit", "rollback").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcLogging.h"
#include "dbc/drivers/dblib/DsPlainDBLibDriver.h"

// A DB-Library connection as the statements and result sets see it.
class IDsDBLibConnection : public virtual IDsConnection {
public:
    virtual IDsDBLibPlainDriverPtr GetPlainDriver() = 0;
    // The handle; for "mssql" a connection the library reports dead is
    // opened again first.
    virtual PDBPROCESS GetConnectionHandle() = 0;
    // Runs a text and drops its results; raises on errors.
    virtual void InternalExecuteStatement(const std::string& SQL) = 0;
    // Raises the errors and messages collected so far, logged under
    // Category with LogText; nothing when there are none.
    virtual void CheckDBLibError(TDsLoggingCategory Category, const std::string& LogText) = 0;
};
using IDsDBLibConnectionPtr = std::shared_ptr<IDsDBLibConnection>;

class TDsDBLibDriver : public TDsAbstractDriver {
public:
    TDsDBLibDriver();

    // "sybase", "mssql".
    TStringDynArray GetSupportedProtocols() override;
    // A new connection (not opened yet); the plain driver of the URL's
    // protocol loads its library first.
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override;
    int32_t GetMajorVersion() override;
    int32_t GetMinorVersion() override;
    IDsTokenizerPtr GetTokenizer() override;
    IDsStatementAnalyserPtr GetStatementAnalyser() override;

private:
    IDsDBLibPlainDriverPtr FMSSqlPlainDriver;
    IDsDBLibPlainDriverPtr FSybasePlainDriver;
};

// Properties: "workstation", "appname", "language", "timeout" (login time in
// seconds, 60 when not a number), "codepage" (Sybase), "NTAuth" / "trusted" /
// "secure" (MS: log in with the operating system's account).
class TDsDBLibConnection : public TDsAbstractConnection, public virtual IDsDBLibConnection {
public:
    TDsDBLibConnection(const IDsDriverPtr& Driver, const std::string& Url,
                       const IDsDBLibPlainDriverPtr& PlainDriver, const std::string& HostName,
                       int32_t Port, const std::string& Database, const std::string& User,
                       const std::string& Password, const TStrings* Info);
    ~TDsDBLibConnection() override;

    IDsStatementPtr CreateRegularStatement(const TStrings* Info) override;
    IDsPreparedStatementPtr CreatePreparedStatement(const std::string& SQL,
                                                    const TStrings* Info) override;
    IDsCallableStatementPtr CreateCallableStatement(const std::string& SQL,
                                                    const TStrings* Info) override;
    std::string NativeSQL(const std::string& SQL) override;
    // Switching it on while open sends "commit" first.
    void SetAutoCommit(bool Value) override;
    // "commit" / "rollback", then "begin transaction"; in auto-commit mode
    // the base exception "You cannot use COMMIT (ROLLBACK) in AUTOCOMMIT mode".
    void Commit() override;
    void Rollback() override;
    // Only at an isolation level: without one no transaction is begun, and
    // every statement is stored as it runs.
    bool HoldsTransactions() override { return FTransactIsolationLevel != tiNone; }
    // Logs in, "USE" the database, text limit and text size, isolation, and
    // outside auto-commit a transaction. A failed login raises and leaves
    // the connection closed.
    void Open() override;
    // Rolls back an open transaction, then closes the handle.
    void Close() override;
    void SetReadOnly(bool Value) override;
    void SetCatalog(const std::string& Value) override;
    std::string GetCatalog() override;
    void SetTransactionIsolation(TDsTransactIsolationLevel Level) override;
    EDsSQLWarningPtr GetWarnings() override;
    void ClearWarnings() override;
    // Values for a literal in single quotes: every "'" doubled.
    std::string EscapeString(const std::string& Value) override;

    IDsDBLibPlainDriverPtr GetPlainDriver() override;
    PDBPROCESS GetConnectionHandle() override;
    void InternalExecuteStatement(const std::string& SQL) override;
    void CheckDBLibError(TDsLoggingCategory Category, const std::string& LogText) override;

    const std::string& GetProtocol() const { return FProtocol; }

protected:
    virtual void InternalLogin();
    virtual void StartTransaction();

private:
    void ApplyTransactionIsolation();
    void RestartTransaction();
    void LogMessage(TDsLoggingCategory Category, const std::string& Text);

    IDsDBLibPlainDriverPtr FPlainDriver;
    std::string FProtocol;
    PDBPROCESS FHandle = nullptr;
};

// Registers the one DB-Library driver with the driver manager (once; later
// calls do nothing) and returns it.
const IDsDriverPtr& RegisterDBLibDriver();
