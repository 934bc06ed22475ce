// The ASA driver: the driver that turns "qdbc:ASA7:", "qdbc:ASA8:" and
// "qdbc:ASA9:" URLs into connections, the connection that builds the client
// library's connect string and sets the transaction options on the server,
// and the update resolver of its cached result sets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcGenericResolver.h"
#include "dbc/drivers/asa/DsPlainASADriver.h"

class IDsASAConnection : public virtual IDsConnection {
public:
    // The connection's communication area while connected; null otherwise.
    virtual SQLCA* GetSQLCA() = 0;
    virtual IDsASAPlainDriverPtr GetPlainDriver() = 0;
};
using IDsASAConnectionPtr = std::shared_ptr<IDsASAConnection>;

class TDsASADriver : public TDsAbstractDriver {
public:
    // Makes the three plain drivers; loads no library yet.
    TDsASADriver();

    // "ASA7", "ASA8", "ASA9".
    TStringDynArray GetSupportedProtocols() override;
    // A new connection, still closed.
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override;
    int32_t GetMajorVersion() override;
    int32_t GetMinorVersion() override;
    IDsTokenizerPtr GetTokenizer() override;
    IDsStatementAnalyserPtr GetStatementAnalyser() override;

    // The plain driver of the URL's protocol (letter case counting),
    // initialised.
    IDsASAPlainDriverPtr GetPlainDriver(const std::string& Url);

private:
    IDsASAPlainDriverPtr FASA7PlainDriver;
    IDsASAPlainDriverPtr FASA8PlainDriver;
    IDsASAPlainDriverPtr FASA9PlainDriver;
};

// Connection properties: "CommLinks" and "LINKS" (the link piece of the
// connect string). Auto-commit and the isolation level reach the server at
// Open as the options CHAINED and ISOLATION_LEVEL.
class TDsASAConnection : public TDsAbstractConnection, public virtual IDsASAConnection {
public:
    TDsASAConnection(const IDsDriverPtr& Driver, const std::string& Url,
                     const IDsASAPlainDriverPtr& PlainDriver, const std::string& HostName,
                     int32_t Port, const std::string& Database, const std::string& User,
                     const std::string& Password, const TStrings* Info);
    ~TDsASAConnection() override;

    IDsStatementPtr CreateRegularStatement(const TStrings* Info) override;
    IDsPreparedStatementPtr CreatePreparedStatement(const std::string& SQL,
                                                    const TStrings* Info) override;
    IDsCallableStatementPtr CreateCallableStatement(const std::string& SQL,
                                                    const TStrings* Info) override;
    // Only with auto-commit off.
    void Commit() override;
    void Rollback() override;
    // A value holding '"' or ';' is refused before anything is sent.
    void Open() override;
    // A failing release of the communication area still leaves the
    // connection closed, then raises.
    void Close() override;
    virtual void ApplyTransactionOptions();
    // Told to an open connection at once: its statements commit on their
    // own or wait for Commit (the work of a transaction is stored first).
    void SetAutoCommit(bool Value) override;
    void SetTransactionIsolation(TDsTransactIsolationLevel Level) override;

    SQLCA* GetSQLCA() override;
    IDsASAPlainDriverPtr GetPlainDriver() override;
    // Value for a literal in single quotes: every "'" doubled.
    std::string EscapeString(const std::string& Value) override;

    // The connect string Open sends (the values checked).
    std::string BuildConnectString();

private:
    void SetServerOption(int Temporary, const char* User, const std::string& Option,
                         const std::string& Value);
    void LogMessage(TDsLoggingCategory Category, const std::string& Msg);

    SQLCA FSQLCAArea{};
    SQLCA* FHandle = nullptr;
    IDsASAPlainDriverPtr FPlainDriver;
};

// Forms the default-value query as the generic resolver does.
class TDsASACachedResolver : public TDsGenericCachedResolver {
public:
    using TDsGenericCachedResolver::TDsGenericCachedResolver;
    std::string FormCalculateStatement(const TDsResolverParameters& Columns) override;

protected:
    // The server's floats and decimals hold no value that is not a number.
    bool HoldsNotANumber(int32_t /*ColumnIndex*/) override { return false; }
};

const IDsDriverPtr& RegisterASADriver();
