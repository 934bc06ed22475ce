// The PostgreSQL driver: the driver that turns "qdbc:postgresql...:" URLs
// into connections, the connection that opens a server connection through
// the client binding and keeps transaction blocks with SQL commands, and the
// server sequence.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "dbc/DsDbcConnection.h"
#include "dbc/drivers/postgresql/DsPlainPostgreSqlDriver.h"

// A PostgreSQL connection as the driver's statements, result sets and
// metadata see it.
class IDsPostgreSQLConnection : public virtual IDsConnection {
public:
    // The large-object mode ("oidasblob"): oid columns hold binary data.
    virtual bool OidAsBlob() = 0;
    // The name of a server type; empty when unknown. Reads the server's
    // types once per connection.
    virtual std::string TypeNameOfOid(TPGOid Oid) = 0;
    // The type a domain stands on, through domains over domains, with the
    // modifier the nearest of them declares (numeric(12,2), varchar(20))
    // put into Modifier where that is -1 (a column of a domain has none of
    // its own); any other type as it is. Asks the server once per type.
    virtual TPGOid BaseTypeOf(TPGOid Oid, int32_t& Modifier) = 0;
    virtual IDsPostgreSQLPlainDriverPtr GetPlainDriver() = 0;
    // The client handle; null while closed.
    virtual PPGconn Handle() = 0;
    // The server's version, read on first use (opening the connection).
    virtual int32_t ServerMajorVersion() = 0;
    virtual int32_t ServerMinorVersion() = 0;
    // The code of the "codepage" character set (38 when none is named).
    virtual uint8_t CharacterSetCode() = 0;
    // After a statement of the connection ran: where a transaction block is
    // to stand open and the statement's own text ended it (a COMMIT or
    // ROLLBACK sent as SQL), the end is noted (NoteTransactionEnded) and the
    // next block begins, so that what follows is not stored as it runs.
    // SQL, the statement's text, beginning a block (BEGIN, START
    // TRANSACTION) in auto-commit, makes the block the caller's: held until
    // its own COMMIT or ROLLBACK, not committed after each statement.
    virtual void KeepTransactionBlock(const std::string& SQL) = 0;
    // Before a statement of the connection is sent: whether the link was
    // found lost already, so that the client will not send it ("no
    // connection to the server"). Kept for LastStatementNotSent.
    virtual void NoteStatementSending() = 0;
    // Whether the last statement failed on a link found lost before it, so
    // that nothing of it reached the server.
    virtual bool LastStatementNotSent() = 0;
};
using IDsPostgreSQLConnectionPtr = std::shared_ptr<IDsPostgreSQLConnection>;

class TDsPostgreSQLDriver : public TDsAbstractDriver {
public:
    // Makes both bindings; loads no library yet.
    TDsPostgreSQLDriver();

    // "postgresql", "postgresql-7", "postgresql-8".
    TStringDynArray GetSupportedProtocols() override;
    // A new connection for the URL and Info, not opened yet.
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override;
    // 1 / 3.
    int32_t GetMajorVersion() override;
    int32_t GetMinorVersion() override;
    // The PostgreSQL tokenizer and analyser, made on first use and kept.
    IDsTokenizerPtr GetTokenizer() override;
    IDsStatementAnalyserPtr GetStatementAnalyser() override;

    // The binding of the URL's protocol, initialised: "postgresql-7" the 7.x
    // one, "postgresql" and "postgresql-8" the 8.x one.
    IDsPostgreSQLPlainDriverPtr GetPlainDriver(const std::string& Url);

private:
    IDsPostgreSQLPlainDriverPtr FPostgreSQL7PlainDriver;
    IDsPostgreSQLPlainDriverPtr FPostgreSQL8PlainDriver;
};

// Connection properties (from the URL's pairs and Info): "beginreq" (true:
// a transaction block starts with BEGIN), "oidasblob" (false), "codepage"
// (the client encoding), "sslmode", "requiressl", "timeout".
//
// With the isolation level tiNone the server commits every command itself
// and the connection sends no transaction commands; with tiReadCommitted or
// tiSerializable a transaction block is open at all times, ended and started
// again by every commit and rollback.
class TDsPostgreSQLConnection : public TDsAbstractConnection,
                                public virtual IDsPostgreSQLConnection {
public:
    // A port of 0 becomes 5432. Nothing is opened yet.
    TDsPostgreSQLConnection(const IDsDriverPtr& Driver, const std::string& Url,
                            const IDsPostgreSQLPlainDriverPtr& PlainDriver,
                            const std::string& HostName, int32_t Port,
                            const std::string& Database, const std::string& User,
                            const std::string& Password, const TStrings* Info);
    ~TDsPostgreSQLConnection() override;

    IDsStatementPtr CreateRegularStatement(const TStrings* Info) override;
    IDsPreparedStatementPtr CreatePreparedStatement(const std::string& SQL,
                                                    const TStrings* Info) override;
    IDsSequencePtr CreateSequence(const std::string& Name, int32_t BlockSize) override;

    // Only while open and at an isolation level: COMMIT / ROLLBACK / PREPARE
    // TRANSACTION, then a new transaction block.
    void Commit() override;
    void Rollback() override;
    void PrepareTransaction(const std::string& TransactionId) override;
    // Only while open at the level tiNone.
    void CommitPrepared(const std::string& TransactionId) override;
    void RollbackPrepared(const std::string& TransactionId) override;
    // Only at an isolation level: without one no transaction block is
    // begun, and every statement is stored as it runs.
    bool HoldsTransactions() override { return FTransactIsolationLevel != tiNone; }
    // Without a level, in auto-commit and outside a transaction block: BEGIN,
    // and COMMIT or ROLLBACK at the end.
    bool BeginOwnTransaction() override;
    void EndOwnTransaction(bool Commit) override;
    // False too while, without a level, a transaction block begun by a
    // statement's own text (BEGIN, START TRANSACTION) stands open in
    // auto-commit, as the server told after the last statement: what runs
    // then is stored by that block's COMMIT, not as it runs.
    bool GetAutoCommit() override;
    // Such a block, as the server told after the last statement.
    bool TextTransactionOpen() override { return FTextTransaction; }

    // A failed open raises and leaves the connection closed.
    void Open() override;
    void Close() override;
    // Value escaped for a literal between plain quotes as this server reads
    // it (a backslash escaping or not), by the client; opens the connection
    // when closed. A zero byte, which no text of the server holds, is refused.
    std::string EscapeString(const std::string& Value) override;
    // tiReadUncommitted and tiRepeatableRead raise "Transaction isolation
    // level is not supported" and change nothing.
    void SetTransactionIsolation(TDsTransactIsolationLevel Level) override;

    bool OidAsBlob() override;
    std::string TypeNameOfOid(TPGOid Oid) override;
    TPGOid BaseTypeOf(TPGOid Oid, int32_t& Modifier) override;
    IDsPostgreSQLPlainDriverPtr GetPlainDriver() override;
    PPGconn Handle() override;
    int32_t ServerMajorVersion() override;
    int32_t ServerMinorVersion() override;
    uint8_t CharacterSetCode() override;
    void KeepTransactionBlock(const std::string& SQL) override;
    void NoteStatementSending() override;
    bool LastStatementNotSent() override { return FLastStatementNotSent; }

    // "host=... port=... dbname=... user=... password=..." ("hostaddr=" for
    // a dotted IPv4 address), then " sslmode=" or else " requiressl=", and
    // " connect_timeout=" for a "timeout" of 0 or more. A value that is
    // empty or holds a blank, an apostrophe or a backslash is written in
    // apostrophes with backslash escapes.
    std::string BuildConnectionInfo() const;

private:
    // Runs a command of the connection itself.
    void RunControlStatement(const std::string& SQL);
    void StartTransactionBlock();
    // StartTransactionBlock after the server ended a transaction as asked; a
    // link lost just now fails the next command instead of this one.
    void StartNextTransactionBlock();
    // Reads what the server sent on the idle link unasked: where it ended
    // the session (its last word, then the end of the link), the link is
    // found lost here, before the next command goes (Status bad).
    void ReadUnaskedInput();
    void ReadServerVersion();
    void LogMessage(TDsLoggingCategory Category, const std::string& Msg);

    PPGconn FHandle = nullptr;
    bool FBeginRequired;
    // Without a level: a block begun by text stands open in auto-commit.
    bool FTextTransaction = false;
    bool FLastStatementNotSent = false;
    std::unique_ptr<TStringList> FTypeCache;
    // BaseTypeOf's answers: a type's base and the modifier declared on the
    // way (-1: none); a type that is no domain stands for itself.
    std::map<TPGOid, std::pair<TPGOid, int32_t>> FBaseTypes;
    IDsPostgreSQLPlainDriverPtr FPlainDriver;
    bool FOidAsBlob;
    std::string FClientCodepage;
    uint8_t FCharacterSetCode;
    int32_t FServerMajor = 0;
    int32_t FServerMinor = 0;
    IDsDriverManagerPtr FDriverManager;
};

// CURRVAL and NEXTVAL of a server sequence.
class TDsPostgreSQLSequence : public TDsAbstractSequence {
public:
    using TDsAbstractSequence::TDsAbstractSequence;

    // "SELECT CURRVAL('name')" / "SELECT NEXTVAL('name')"; no row is an
    // error naming the sequence.
    int64_t GetCurrentValue() override;
    int64_t GetNextValue() override;
    // " CURRVAL('name') " / " NEXTVAL('name') ", for use inside other SQL.
    std::string CurrentValueExpression() override;
    std::string NextValueExpression() override;

private:
    int64_t QueryValue(const char* Function);
    // The name as an SQL text literal.
    std::string NameLiteral() const;
};

// The notice callback handed to the client: logs the notice (category
// lcOther, protocol "Postgres NOTICE").
void PostgreSQLNoticeProcessor(void* Arg, const char* Message);

// Registers the one PostgreSQL driver with the driver manager (once; later
// calls do nothing) and returns it.
const IDsDriverPtr& RegisterPostgreSqlDriver();
