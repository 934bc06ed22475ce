// The ADO driver: "qdbc:ado:" URLs whose database part is an ADO connection
// string, handed to the object layer unchanged (it names the ODBC driver or
// data source). The connection keeps one ADO Connection object for its whole
// life and, while auto-commit is off and the isolation level is not tiNone,
// one explicit ADO transaction open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ado/Ado.h"
#include "dbc/DsDbcConnection.h"
#include "dbc/DsPlainDriver.h"

// An ADO connection as the driver's statements, resolver and metadata see it.
class IDsAdoConnection : public virtual IDsConnection {
public:
    // The ADO Connection object (also while closed).
    virtual Connection15Ptr GetComConnection() = 0;
    // Runs SQL without records, logged.
    virtual void ExecuteNoRecords(const std::string& SQL) = 0;
    virtual void NoOperation() = 0;
};
using IDsAdoConnectionPtr = std::shared_ptr<IDsAdoConnection>;

class TDsAdoDriver : public TDsAbstractDriver {
public:
    TDsAdoDriver();

    // "ado".
    TStringDynArray GetSupportedProtocols() override;
    // A new, closed connection; host and port of the URL play no part.
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override;
    int32_t GetMajorVersion() override;
    int32_t GetMinorVersion() override;
    // The generic dialect, where "-- " also starts a comment to the end of
    // its line, as on the servers the providers reach.
    IDsTokenizerPtr GetTokenizer() override;

private:
    IDsPlainDriverPtr FPlainDriver;
};

// ADO failures pass on as EOleException with the provider's text, after
// they are logged with the text being executed.
class TDsAdoConnection : public TDsAbstractConnection, public virtual IDsAdoConnection {
public:
    TDsAdoConnection(const IDsDriverPtr& Driver, const std::string& Url,
                     const IDsPlainDriverPtr& PlainDriver, const std::string& HostName,
                     int32_t Port, const std::string& Database, const std::string& User,
                     const std::string& Password, const TStrings* Info);
    // Closes (committing an open transaction).
    ~TDsAdoConnection() override;

    // Each opens the connection first when it is closed.
    IDsStatementPtr CreateRegularStatement(const TStrings* Info) override;
    IDsPreparedStatementPtr CreatePreparedStatement(const std::string& SQL,
                                                    const TStrings* Info) override;
    IDsCallableStatementPtr CreateCallableStatement(const std::string& SQL,
                                                    const TStrings* Info) override;

    // Switching auto-commit on commits an open transaction; switching it
    // off begins one (unless the level is tiNone).
    void SetAutoCommit(bool Value) override;
    // The ADO call is made in any case; a new transaction is begun after it.
    void Commit() override;
    void Rollback() override;
    // Only at an isolation level: without one no transaction is begun, and
    // every statement is stored as it runs.
    bool HoldsTransactions() override { return FTransactIsolationLevel != tiNone; }
    // Mode adModeRead while read-only, the connection string, the user and
    // the password; then the isolation level and the transaction rule.
    void Open() override;
    // Commits an open transaction first.
    void Close() override;
    // Read at the next Open.
    void SetReadOnly(bool Value) override;
    // Only while open; the value is not kept for a later Open.
    void SetCatalog(const std::string& Value) override;
    std::string GetCatalog() override;
    // A level change commits an open transaction and begins the next one.
    void SetTransactionIsolation(TDsTransactIsolationLevel Level) override;
    EDsSQLWarningPtr GetWarnings() override;
    void ClearWarnings() override;
    // For a literal in single quotes of the provider's server: C-style
    // escapes where the server reads backslashes as escapes (its DBMS name
    // says MySQL or MariaDB), every "'" doubled and NUL left out elsewhere.
    std::string EscapeString(const std::string& Value) override;

    Connection15Ptr GetComConnection() override;
    void ExecuteNoRecords(const std::string& SQL) override;
    void NoOperation() override;
    void BeginTransaction();

private:
    void BeginTransactionIfNeeded();
    // Runs Call; a failure is logged with Category and Text and passed on.
    template <typename TCall>
    void Guarded(TDsLoggingCategory Category, const std::string& Text, TCall Call);
    void LogMessage(TDsLoggingCategory Category, const std::string& Msg);

    Connection15Ptr FAdoConnection;
    IDsPlainDriverPtr FPlainDriver;
};

// Registers the one ADO driver with the driver manager (once; later calls do
// nothing) and returns it.
const IDsDriverPtr& RegisterAdoDriver();
