// The base classes every driver is built from: the abstract driver, the
// abstract connection and the abstract sequence, with safe defaults. A driver
// overrides what its server can do; the rest keeps a stored value or raises
// "Unsupported operation".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsClasses.h"
#include "dbc/DsDbcIntfs.h"
#include "rtl/Classes.h"

// A server sequence: its current and next value, and the SQL fragments that
// read them inside another statement.
class IDsSequence : public virtual IInterface {
public:
    virtual std::string GetName() = 0;
    virtual int32_t GetBlockSize() = 0;
    virtual void SetName(const std::string& Value) = 0;
    virtual void SetBlockSize(int32_t Value) = 0;
    virtual int64_t GetCurrentValue() = 0;
    virtual int64_t GetNextValue() = 0;
    virtual std::string CurrentValueExpression() = 0;
    virtual std::string NextValueExpression() = 0;
    virtual IDsConnectionPtr GetConnection() = 0;
};

// ---------------------------------------------------------------------------

class TDsAbstractDriver : public TInterfacedObject, public virtual IDsDriver {
public:
    // Every driver names its protocols; the base raises EAbstractError.
    TStringDynArray GetSupportedProtocols() override;
    // Null.
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override;
    // True when Url starts with "qdbc:<p>:" for one of the supported
    // protocols p (case-sensitive).
    bool AcceptsURL(const std::string& Url) override;
    // Null.
    std::unique_ptr<TStrings> GetPropertyInfo(const std::string& Url,
                                              const TStrings* Info) override;
    // 1 / 0 / 0.
    int32_t GetMajorVersion() override;
    int32_t GetMinorVersion() override;
    int32_t GetSubVersion() override;
    // The generic SQL tokenizer and analyser, made on first use and kept.
    IDsTokenizerPtr GetTokenizer() override;
    IDsStatementAnalyserPtr GetStatementAnalyser() override;
    // 0.
    int32_t GetClientVersion(const std::string& Url) override;

protected:
    IDsTokenizerPtr FTokenizer;
    IDsStatementAnalyserPtr FAnalyser;
};

// ---------------------------------------------------------------------------

// The base connection. It is made closed; a driver's connection opens it in
// its constructor. A concrete connection's Open does its work only while the
// connection is closed and ends with TDsAbstractConnection::Open; its Close
// does its work only while open and ends with TDsAbstractConnection::Close;
// its destructor closes it when still open.
class TDsAbstractConnection : public TInterfacedObject, public virtual IDsConnection {
public:
    // User and Password fall back to the "username" and "password" lines of
    // Info when empty. Info is copied; the URL is not kept.
    TDsAbstractConnection(const IDsDriverPtr& Driver, const std::string& Url,
                          const IDsDatabaseMetadataPtr& Metadata, const std::string& HostName,
                          int32_t Port, const std::string& Database, const std::string& User,
                          const std::string& Password, const TStrings* Info);
    ~TDsAbstractConnection() override;

    // Statement factories: the public operations call the virtual factories.
    IDsStatementPtr CreateStatement() override;
    IDsPreparedStatementPtr PrepareStatement(const std::string& SQL) override;
    IDsCallableStatementPtr PrepareCall(const std::string& SQL) override;
    IDsStatementPtr CreateStatementWithParams(const TStrings* Info) override;
    IDsPreparedStatementPtr PrepareStatementWithParams(const std::string& SQL,
                                                       const TStrings* Info) override;
    IDsCallableStatementPtr PrepareCallWithParams(const std::string& SQL,
                                                  const TStrings* Info) override;

    // The virtual factories; the base raises "Unsupported operation".
    virtual IDsStatementPtr CreateRegularStatement(const TStrings* Info);
    virtual IDsPreparedStatementPtr CreatePreparedStatement(const std::string& SQL,
                                                            const TStrings* Info);
    virtual IDsCallableStatementPtr CreateCallableStatement(const std::string& SQL,
                                                            const TStrings* Info);
    IInterfacePtr CreateByName(const std::string& Name) override;
    IDsSequencePtr CreateSequence(const std::string& Name, int32_t BlockSize) override;

    // SQL unchanged.
    std::string NativeSQL(const std::string& SQL) override;
    void SetAutoCommit(bool Value) override;
    bool GetAutoCommit() override;
    // The transaction operations and PingServer raise "Unsupported operation".
    void Commit() override;
    void Rollback() override;
    void PrepareTransaction(const std::string& TransactionId) override;
    void CommitPrepared(const std::string& TransactionId) override;
    void RollbackPrepared(const std::string& TransactionId) override;
    // True: a driver that stores statements as they run says otherwise.
    bool HoldsTransactions() override { return true; }
    // None: false, and nothing to end.
    bool BeginOwnTransaction() override { return false; }
    void EndOwnTransaction(bool /*Commit*/) override {}
    uint64_t GetStatementsRun() override { return FStatementsRun; }
    void NoteStatementRun() override { ++FStatementsRun; }
    uint64_t GetStatementsAtTransactionEnd() override { return FStatementsAtTransactionEnd; }
    void NoteTransactionEnded() override { FStatementsAtTransactionEnd = FStatementsRun; }
    // Not followed: false.
    bool TextTransactionOpen() override { return false; }
    void SetTextTransactionLost(bool Value) override;
    // Not followed: false, and nothing to take.
    bool TextAutoCommitOff() override { return false; }
    void TakeTextAutoCommitOff() override {}
    const char* TextCommitRefusal() override { return FTextCommitRefusal; }
    uint64_t GetSessionChanges() override { return FSessionChanges; }
    void NoteSessionChange() override { ++FSessionChanges; }
    int32_t PingServer() override;
    // Never known without asking the server.
    bool AnsweredJustNow() override { return false; }
    // C-style escaping: a backslash before ", ' and \, NUL as "\000".
    std::string EscapeString(const std::string& Value) override;

    void Open() override;
    void Close() override;
    bool IsClosed() override;

    IDsDriverPtr GetDriver() override;
    IDsDatabaseMetadataPtr GetMetadata() override;
    TStrings* GetParameters() override;
    int32_t GetClientVersion() override;
    int32_t GetHostVersion() override;
    void SetReadOnly(bool Value) override;
    bool IsReadOnly() override;
    void SetCatalog(const std::string& Value) override;
    std::string GetCatalog() override;
    void SetTransactionIsolation(TDsTransactIsolationLevel Level) override;
    TDsTransactIsolationLevel GetTransactionIsolation() override;
    EDsSQLWarningPtr GetWarnings() override;
    void ClearWarnings() override;

protected:
    const std::string& GetHostName() const { return FHostName; }
    int32_t GetPort() const { return FPort; }
    const std::string& GetDatabase() const { return FDatabase; }
    const std::string& GetUser() const { return FUser; }
    const std::string& GetPassword() const { return FPassword; }
    TStrings* GetInfo() const { return FInfo.get(); }
    // Refuses a host, user, password or database name holding a zero byte
    // ("The ... to connect with holds a zero byte ..."): a client library
    // that takes them as C strings would connect with the text before it (a
    // password followed by anything at all would be let in). Every driver's
    // Open asks it before it hands them on.
    void RefuseZeroBytesToConnectWith() const;
    // A transaction begun by text that the server rolled back whole (after
    // a deadlock): its COMMIT sent as SQL is refused with Message, as
    // SetTextTransactionLost refuses it.
    void RefuseTextCommit(const char* Message) { FTextCommitRefusal = Message; }

    IDsDriverPtr FDriver;
    std::string FHostName;
    int32_t FPort;
    std::string FDatabase;
    std::string FUser;
    std::string FPassword;
    std::unique_ptr<TStringList> FInfo;
    bool FAutoCommit = true;
    bool FReadOnly = true;
    TDsTransactIsolationLevel FTransactIsolationLevel = tiNone;
    bool FClosed = true;
    IDsDatabaseMetadataPtr FMetadata;
    uint64_t FStatementsRun = 0;
    uint64_t FStatementsAtTransactionEnd = 0;
    const char* FTextCommitRefusal = nullptr;
    uint64_t FSessionChanges = 0;
};

// ---------------------------------------------------------------------------

class TDsAbstractSequence : public TInterfacedObject, public virtual IDsSequence {
public:
    TDsAbstractSequence(const IDsConnectionPtr& Connection, const std::string& Name,
                        int32_t BlockSize);

    std::string GetName() override;
    int32_t GetBlockSize() override;
    void SetName(const std::string& Value) override;
    void SetBlockSize(int32_t Value) override;
    // 0.
    int64_t GetCurrentValue() override;
    int64_t GetNextValue() override;
    // Every concrete sequence supplies both; the base raises EAbstractError.
    std::string CurrentValueExpression() override;
    std::string NextValueExpression() override;
    IDsConnectionPtr GetConnection() override;

protected:
    // The value in the first column of the next row of Rows. No row, or a
    // null, is no value: "The sequence ... gave no value" naming it (a key
    // filled with 0 would collide).
    int64_t ValueRead(IDsResultSet& Rows);

    std::string FName;
    int32_t FBlockSize;
    IDsConnectionPtr FConnection;
};

// The error of a Commit that failed on a link found dead afterwards (E the
// client's error): EDsSQLCommitNotConfirmed, saying the changes may have
// been stored, with E's code and status.
[[noreturn]] void RaiseCommitNotConfirmed(const std::exception& E);

// The error every unsupported operation raises: EDsSQLException
// "Unsupported operation" with error code -1.
[[noreturn]] void RaiseUnsupportedException();
