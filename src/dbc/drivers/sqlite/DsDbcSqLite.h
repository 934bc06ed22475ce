// The SQLite driver: the driver that turns "qdbc:sqlite...:" URLs into
// connections, and the connection that opens the database file through the
// plain driver of the URL's protocol and, with any transaction isolation
// level but tiNone, keeps one explicit transaction open at all times.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcConnection.h"
#include "dbc/drivers/sqlite/DsPlainSqLiteDriver.h"

class TDsSQLiteResultSet;

// An SQLite connection as the driver's statements and resolver see it.
class IDsSQLiteConnection : public virtual IDsConnection {
public:
    virtual IDsSQLitePlainDriverPtr GetPlainDriver() = 0;
    // Null while the connection is closed.
    virtual Psqlite GetConnectionHandle() = 0;
    // A result set read straight from its VM: it takes its remaining rows
    // (TDsSQLiteResultSet::TakeRemainingRows) before another statement of
    // the connection runs, or the connection commits, rolls back or closes.
    virtual void AddStreamingResultSet(const std::shared_ptr<TDsSQLiteResultSet>& ResultSet) = 0;
    // Has every such result set still open take its remaining rows, and so
    // those of the program's other connections to the same file: a read
    // they leave open holds a lock that lets this one write nothing.
    virtual void TakeStreamingRows() = 0;
    // After a statement of the connection failed: where the connection keeps
    // a transaction and the library ended it (it rolls the whole transaction
    // back by itself on some failures: a full disk, an I/O error, a
    // conflict resolved by ROLLBACK), the next transaction is begun at once,
    // so that what runs after is not stored by itself, and the next Commit
    // rolls that back and raises STransactionRolledBack (out of auto-commit
    // mode only: in it the failed statement was all the transaction held).
    // True when it was so.
    virtual bool NoteFailedStatement() = 0;
    // After a statement of the connection ran: where the connection keeps a
    // transaction and the statement's own text ended it (a COMMIT, END or
    // ROLLBACK sent as SQL), the end is noted (NoteTransactionEnded) and the
    // next transaction begins, so that what follows is not stored as it
    // runs.
    virtual void KeepTransaction() = 0;
};
using IDsSQLiteConnectionPtr = std::shared_ptr<IDsSQLiteConnection>;

class TDsSQLiteDriver : public TDsAbstractDriver {
public:
    // Makes the two plain drivers; loads no library yet.
    TDsSQLiteDriver();

    // "sqlite", "sqlite-2.8", "sqlite-3".
    TStringDynArray GetSupportedProtocols() override;
    // A new, open connection to the URL's database file; a host and a port
    // in the URL are ignored.
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override;
    // 1 / 0.
    int32_t GetMajorVersion() override;
    int32_t GetMinorVersion() override;
    // The SQLite tokenizer and analyser, made on first use and kept.
    IDsTokenizerPtr GetTokenizer() override;
    IDsStatementAnalyserPtr GetStatementAnalyser() override;

    // The plain driver of the URL's protocol, initialised: "sqlite-3" the 3
    // library, "sqlite-2.8" and "sqlite" the 2.8 library. Raises for a
    // malformed URL or an unknown protocol before loading anything, and
    // "None of the dynamic libraries can be found: %s" when the library is
    // missing.
    IDsSQLitePlainDriverPtr GetPlainDriver(const std::string& Url);

private:
    IDsSQLitePlainDriverPtr FSQLite28PlainDriver;
    IDsSQLitePlainDriverPtr FSQLite3PlainDriver;
};

// Connection properties: "encrypted" (the password is given to the library
// as key); "busy_timeout", how many milliseconds a statement waits for a
// lock another connection holds before it fails with "database is locked"
// (DefaultSQLiteBusyTimeout when absent or not a number, 0 or less: no
// wait). Auto-commit is stored only; the transaction isolation level decides:
// tiNone lets every statement commit by itself, any other level keeps one
// "BEGIN TRANSACTION" open, ended and begun again by Commit and Rollback.
inline constexpr int32_t DefaultSQLiteBusyTimeout = 5000;

class TDsSQLiteConnection : public TDsAbstractConnection, public virtual IDsSQLiteConnection {
public:
    // Opens the connection (or raises).
    TDsSQLiteConnection(const IDsDriverPtr& Driver, const std::string& Url,
                        const IDsSQLitePlainDriverPtr& PlainDriver, const std::string& HostName,
                        int32_t Port, const std::string& Database, const std::string& User,
                        const std::string& Password, const TStrings* Info);
    // Closes the connection when still open.
    ~TDsSQLiteConnection() override;

    // The SQLite statements (the connection is opened first when closed).
    IDsStatementPtr CreateRegularStatement(const TStrings* Info) override;
    IDsPreparedStatementPtr CreatePreparedStatement(const std::string& SQL,
                                                    const TStrings* Info) override;

    // With a level other than tiNone and the connection open: end the
    // transaction and begin the next; otherwise nothing. A transaction the
    // library rolled back after a failure is not committed: what ran since
    // is rolled back and STransactionRolledBack raised; a commit that fails
    // and leaves no transaction says so too. One refused while the
    // transaction stays open (a lock another connection holds) raises
    // EDsSQLCommitRefused, the transaction kept to be committed again; in
    // auto-commit mode the statement it held is rolled back instead.
    void Commit() override;
    void Rollback() override;
    // Only at an isolation level: without one no transaction is begun, and
    // every statement is stored as it runs.
    bool HoldsTransactions() override { return FTransactIsolationLevel != tiNone; }
    // Without a level, in auto-commit and outside a transaction: BEGIN
    // TRANSACTION, and COMMIT or ROLLBACK at the end.
    bool BeginOwnTransaction() override;
    void EndOwnTransaction(bool Commit) override;
    // Opening fails with code 1 for a file the library cannot open; a
    // failure after the file opened closes it again.
    void Open() override;
    // Closes the file; no commit or rollback is sent.
    void Close() override;
    // Stored only; nothing is sent to the library.
    void SetCatalog(const std::string& Value) override;
    std::string GetCatalog() override;
    // A new level rolls back the open transaction (when there is one) and,
    // unless it is tiNone, begins another. Setting the level it has already
    // changes nothing.
    void SetTransactionIsolation(TDsTransactIsolationLevel Level) override;
    // Value for an SQLite literal in single quotes: every "'" doubled.
    std::string EscapeString(const std::string& Value) override;

    IDsSQLitePlainDriverPtr GetPlainDriver() override;
    Psqlite GetConnectionHandle() override;
    void AddStreamingResultSet(const std::shared_ptr<TDsSQLiteResultSet>& ResultSet) override;
    void TakeStreamingRows() override;
    bool NoteFailedStatement() override;
    void KeepTransaction() override;

private:
    // Rolls back the library's transaction where it has one (the library
    // may have ended it after a failure).
    void RollbackOpenTransaction();
    // "BEGIN TRANSACTION" when the level is not tiNone.
    void StartTransactionSupport();
    // Has the result sets read straight from this connection's VMs take
    // their remaining rows.
    void TakeOwnStreamingRows();
    // Runs one of the connection's own statements, checked and logged.
    void ExecuteOwnStatement(const char* SQL, bool Logged);
    void LogMessage(TDsLoggingCategory Category, const std::string& Msg);

    std::string FCatalog;
    IDsSQLitePlainDriverPtr FPlainDriver;
    Psqlite FHandle = nullptr;
    IDsDriverManagerPtr FDriverManager;
    std::vector<std::weak_ptr<TDsSQLiteResultSet>> FStreams;
    // The library rolled back the transaction after a failure; the one
    // begun after it is no part of the caller's.
    bool FRolledBackByLibrary = false;
};

// Registers the one SQLite driver with the driver manager (once; later calls
// do nothing) and returns it.
const IDsDriverPtr& RegisterSqLiteDriver();
