// The connection component: the settings of one database, the low-level
// connection it opens from them, the datasets and sequences that use it, an
// explicit-transaction counter over the auto-commit switch and the busy
// cursor shown while SQL runs. Also the error class of the dataset layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/DB.h"
#include "dbc/DsCompatibility.h"
#include "dbc/DsDbcIntfs.h"
#include "rtl/Classes.h"

class TDsAbstractRODataset;
class TDsSequence;

// The error every component of the dataset layer raises. Made from an SQL
// error it keeps that error's code and status.
class EDsDatabaseError : public EDatabaseError {
public:
    explicit EDsDatabaseError(const std::string& Msg) : EDatabaseError(Msg) {}
    explicit EDsDatabaseError(const EDsSQLThrowable& E)
        : EDatabaseError(E.Message()), ErrorCode(E.GetErrorCode()), StatusCode(E.GetStatusCode()) {}

    int32_t ErrorCode = 0;
    std::string StatusCode;
};

class TDsConnection : public TComponent {
public:
    explicit TDsConnection(TComponent* AOwner);
    // Disconnects, then detaches every dataset that still points here.
    ~TDsConnection() override;

    // --- Settings (they reach the database at the next Connect)
    const std::string& GetProtocol() const { return FProtocol; }
    void SetProtocol(const std::string& Value) { FProtocol = Value; }
    const std::string& GetHostName() const { return FHostName; }
    void SetHostName(const std::string& Value) { FHostName = Value; }
    // 0 leaves the port out of the URL.
    int32_t GetPort() const { return FPort; }
    void SetPort(int32_t Value) { FPort = Value; }
    const std::string& GetDatabase() const { return FDatabase; }
    void SetDatabase(const std::string& Value) { FDatabase = Value; }
    const std::string& GetUser() const { return FUser; }
    void SetUser(const std::string& Value) { FUser = Value; }
    const std::string& GetPassword() const { return FPassword; }
    void SetPassword(const std::string& Value) { FPassword = Value; }
    const std::string& GetCatalog() const { return FCatalog; }
    void SetCatalog(const std::string& Value) { FCatalog = Value; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // name=value lines handed to the driver as connection properties.
    TStrings* GetProperties() const { return FProperties.get(); }
    // Replaces the lines with those of Value; null clears them.
    void SetProperties(const TStrings* Value);
    bool GetLoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
    bool GetDesignConnection() const { return FDesignConnection; }
    void SetDesignConnection(bool Value) { FDesignConnection = Value; }
    bool GetSQLHourGlass() const { return FSQLHourGlass; }
    void SetSQLHourGlass(bool Value) { FSQLHourGlass = Value; }
    // "6.6.4-stable"; setting it is accepted and ignored.
    std::string GetVersion() const;
    void SetVersion(const std::string& Value) {}

    bool GetAutoCommit() const { return FAutoCommit; }
    // Refused inside an explicit transaction ("Invalid operation in explicit
    // transaction mode"); pushed to the low-level connection when one is held.
    // Turning it on is refused while a transaction lost with its connection
    // is open (see Commit): Rollback ends it first.
    void SetAutoCommit(bool Value);
    TDsTransactIsolationLevel GetTransactIsolationLevel() const { return FTransactIsolationLevel; }
    void SetTransactIsolationLevel(TDsTransactIsolationLevel Value);

    // --- Connecting
    // A low-level connection is held and it is not closed.
    bool GetConnected();
    // While the component is being loaded only a True is remembered.
    void SetConnected(bool Value);
    virtual void Connect();
    // Closes the datasets; cached changes a dataset held not yet applied
    // are lost with it, and the disconnect then raises, naming the datasets.
    // An explicit transaction open on a connection that holds transactions
    // ends with it, uncommitted: it stays open, lost (see Commit). So does
    // the connection's own transaction with auto-commit off when a
    // statement ran in it since the last commit or rollback.
    // A session out of auto-commit by SQL leaves the next one made out of
    // it too (Connect).
    virtual void Disconnect();
    // True when a connection is held and its server answers.
    virtual bool PingServer();
    // The same question without the test for a held connection (false when
    // there is none).
    virtual bool PingOpenServer();
    // True when a connection is held whose server answered a moment ago,
    // with nothing come from it since: alive without asking the server
    // again. False when that is not known (PingServer asks).
    bool AnsweredJustNow();
    // The URL for the settings and the given user name and password.
    std::string BuildConnectionURL(const std::string& User, const std::string& Password) const;
    // The held low-level connection (null while disconnected).
    const IDsConnectionPtr& GetDbcConnection() const { return FConnection; }
    // Raises "Connection is not opened yet" when no low-level connection is held.
    void CheckOpened() const;
    // The driver of the held connection, or the one the driver manager finds
    // for the settings; null when none accepts them.
    IDsDriverPtr ResolveDriver();

    // --- Transactions
    virtual void StartTransaction();
    // A commit the database refuses with the transaction kept open
    // (EDsSQLCommitRefused: a lock another connection holds) leaves it open
    // and the connection out of auto-commit, to be committed again or rolled
    // back; any other ending goes back to auto-commit.
    // A transaction lost with the connection that held it (a disconnect,
    // the link gone) is not committed, at any level: Commit and
    // PrepareTransaction raise "The connection that held the transaction
    // was lost or closed..." and leave it open until Rollback ends it.
    virtual void Commit();
    virtual void Rollback();
    virtual void PrepareTransaction(const std::string& TransactionId);
    virtual void CommitPrepared(const std::string& TransactionId);
    virtual void RollbackPrepared(const std::string& TransactionId);
    // The nesting depth of StartTransaction.
    int32_t GetExplicitTransactionCounter() const { return FExplicitTransactionCounter; }

    // --- The busy cursor around SQL (only with SQLHourGlass on). The bracket
    // nests across every connection of the process.
    void ShowSQLHourGlass();
    void HideSQLHourGlass();

    // --- The datasets and sequences that point at this connection
    void RegisterDataset(TDsAbstractRODataset* Value);
    void UnregisterDataset(TDsAbstractRODataset* Value);
    void RegisterSequence(TDsSequence* Value);
    void UnregisterSequence(TDsSequence* Value);
    const std::vector<TDsAbstractRODataset*>& GetDatasets() const { return FDatasets; }
    const std::vector<TDsSequence*>& GetSequences() const { return FSequences; }

    // --- Events
    TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    // Kept for the settings; nothing fires them.
    TNotifyEvent BeforeReconnect, AfterReconnect;
    TNotifyEvent OnCommit, OnRollback, OnStartTransaction;
    // Sees the user name and password about to be used; changing them in
    // the handler does not change what the connection logs in with.
    TLoginEvent OnLogin;

protected:
    // Connects when the stored settings said Connected (at run time only
    // when DesignConnection is off).
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void FireEvent(const TNotifyEvent& Event);
    // "Invalid operation in AutoCommit mode" when AutoCommit is on.
    void CheckAutoCommitMode() const;
    // "Invalid operation in non AutoCommit mode" in the manual mode.
    void CheckNonAutoCommitMode() const;
    // Commit or Rollback of the outermost transaction.
    void EndTransaction(bool Commit);
    // CommitPrepared or RollbackPrepared.
    void EndPreparedTransaction(const std::string& TransactionId, bool Commit);

    std::string FProtocol;
    std::string FHostName;
    int32_t FPort = 0;
    std::string FDatabase;
    std::string FUser;
    std::string FPassword;
    std::string FCatalog;
    std::unique_ptr<TStringList> FProperties;
    bool FAutoCommit = true;
    bool FReadOnly = false;
    TDsTransactIsolationLevel FTransactIsolationLevel = tiNone;
    IDsConnectionPtr FConnection;
    std::vector<TDsAbstractRODataset*> FDatasets;
    std::vector<TDsSequence*> FSequences;
    bool FLoginPrompt = false;
    bool FStreamedConnected = false;
    int32_t FExplicitTransactionCounter = 0;
    // The explicit transaction open now was open on a connection that has
    // been let go since: what it did there is gone.
    bool FTransactionLost = false;
    // Likewise a transaction begun by SQL text in auto-commit (START
    // TRANSACTION), not ended by a ROLLBACK sent as SQL since: the
    // connection made next refuses its COMMIT sent as SQL.
    bool FTextTransactionLost = false;
    // The session let go last was out of auto-commit by SQL ("SET
    // autocommit = 0"): the connection made next takes its session out too.
    bool FTextAutoCommitOff = false;
    // The held connection's statement count (GetStatementsRun) when its
    // transaction last began: auto-commit left, a commit or a rollback.
    uint64_t FStatementsAtTransactionStart = 0;
    bool FSQLHourGlass = false;
    bool FDesignConnection = false;
};
