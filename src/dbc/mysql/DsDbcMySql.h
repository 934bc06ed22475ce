// The MySQL driver: the driver that turns "qdbc:mysql...:" URLs into
// connections, and the connection that opens a server connection through the
// client binding and carries out transactions, isolation levels, auto-commit,
// ping and escaping.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dbc/DsDbcConnection.h"
#include "dbc/mysql/DsDbcMySqlResultSet.h"
#include "dbc/mysql/DsPlainMySqlDriver.h"

class TDsCachedResultSet;

// A MySQL connection as the driver's statements and result sets see it.
class IDsMySQLConnection : public virtual IDsConnection {
public:
    virtual IDsMySQLPlainDriverPtr GetPlainDriver() = 0;
    virtual PMYSQL GetConnectionHandle() = 0;
};
using IDsMySQLConnectionPtr = std::shared_ptr<IDsMySQLConnection>;

class TDsMySQLDriver : public TDsAbstractDriver {
public:
    // Makes the four bindings; loads no library yet.
    TDsMySQLDriver();

    // "mysql", "mysql-4.1", "mysql-5", "mysqld-4.1", "mysqld-5".
    TStringDynArray GetSupportedProtocols() override;
    // A new, open connection for the URL and Info.
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override;
    // 1 / 1 / 0.
    int32_t GetMajorVersion() override;
    int32_t GetMinorVersion() override;
    int32_t GetSubVersion() override;
    // The MySQL tokenizer and analyser, made on first use and kept.
    IDsTokenizerPtr GetTokenizer() override;
    IDsStatementAnalyserPtr GetStatementAnalyser() override;
    // The client library's version for the URL's binding (loading it).
    int32_t GetClientVersion(const std::string& Url) override;

    // The binding of the URL's protocol, initialised ("mysql" is the 5.x
    // client). Raises "Unsupported protocol: %s" for other protocols and
    // "None of the dynamic libraries can be found: %s" when the library is
    // missing.
    IDsMySQLPlainDriverPtr GetPlainDriver(const std::string& Url);

private:
    IDsMySQLPlainDriverPtr FMySQL41PlainDriver;
    IDsMySQLPlainDriverPtr FMySQL5PlainDriver;
    IDsMySQLPlainDriverPtr FMySQLD41PlainDriver;
    IDsMySQLPlainDriverPtr FMySQLD5PlainDriver;
};

// Connection properties (from the URL's pairs and Info): "codepage",
// "compress", "timeout", "dbless", the TDsMySQLOption names, the
// TMYSQL_CLIENT_OPTIONS names, "MYSQL_SSL" with "MYSQL_SSL_KEY",
// "MYSQL_SSL_CERT", "MYSQL_SSL_CA", "MYSQL_SSL_CAPATH", "MYSQL_SSL_CYPHER".
class TDsMySQLConnection : public TDsAbstractConnection, public virtual IDsMySQLConnection {
public:
    // Opens the connection (or raises). A port of 0 becomes 3306.
    TDsMySQLConnection(const IDsDriverPtr& Driver, const std::string& Url,
                       const IDsMySQLPlainDriverPtr& PlainDriver, const std::string& HostName,
                       int32_t Port, const std::string& Database, const std::string& User,
                       const std::string& Password, const TStrings* Info);
    // Closes the connection when still open.
    ~TDsMySQLConnection() override;

    // With auto-commit off and the connection open, commit / roll back the
    // server's transaction; otherwise nothing happens.
    // A Commit after the server rolled the transaction back raises
    // STransactionRolledBack (and ends whatever ran since).
    void Commit() override;
    void Rollback() override;
    void SetAutoCommit(bool Value) override;
    // False too while a transaction begun by a statement's own text (START
    // TRANSACTION, BEGIN) stands open in auto-commit, or the session left
    // auto-commit by SQL, as the server told at its last answer: what runs
    // then is stored by a COMMIT, not as it runs.
    bool GetAutoCommit() override;
    // In auto-commit, the server said at its last answer that a transaction
    // stands open.
    bool TextTransactionOpen() override { return FTextTransactionOpen; }
    // In auto-commit, the server said at its last answer that the session
    // is out of auto-commit (by SQL).
    bool TextAutoCommitOff() override { return FTextAutoCommitOff; }
    // Sends auto-commit off, the connection staying in auto-commit for its
    // caller: the session's own transaction is followed as SQL's.
    void TakeTextAutoCommitOff() override;
    // Reads from the server's last answer whether it holds a transaction
    // open, and whether the session is in auto-commit: each statement calls
    // it once answered.
    void NoteServerStatus();
    // Told of every server error a statement of this connection raised: an
    // error by which the server rolled the whole transaction back (deadlock)
    // is remembered until the transaction ends.
    void NoteServerError(int32_t ErrorCode);
    // A COMMIT or ROLLBACK sent as SQL ended the transaction, that of a
    // deadlock's rollback too: the next one is the caller's own.
    void NoteTransactionEnded() override;
    void SetTransactionIsolation(TDsTransactIsolationLevel Level) override;
    // 0 when the server answers; -1 when closed.
    int32_t PingServer() override;
    // Within a second of the last command the server answered, with no
    // command failed since, no streamed result unread and nothing waiting
    // on the socket (a session the server ended shows there as the end of
    // the link, or its last error).
    bool AnsweredJustNow() override;
    // Told of each command sent on the connection: whether the server
    // answered it (the client's error code of one it did not is read here).
    void NoteAnswer(bool Answered);
    // Told as a command is about to be sent: whether the server ended the
    // link before it (the end of the link waits on the socket, nothing
    // else) is kept for the answer. A command sent on such a link reaches
    // no session: the server's ended, and its transaction with it.
    void NoteSending();
    // Whether the last command failed without being sent: the link was
    // lost already (a command before failed with it), and the client said
    // the server has gone away, as it does for a command it could not
    // send, or the server had ended the link before the command went (see
    // NoteSending). (A link lost as a command went may have taken it to the
    // server.)
    // So does a command that waited for a streamed result to be read
    // through, when reading it failed.
    bool LastCommandNotSent() const { return FLastCommandNotSent; }
    // Escaped by the client for the connection's character set (the client's
    // default one when closed).
    std::string EscapeString(const std::string& Value) override;

    void Open() override;
    void Close() override;

    // A tokenizer that reads executable comments and literals as the server
    // of the open connection does, in the session's mode (the driver's while
    // closed).
    IDsTokenizerPtr GetServerTokenizer();

    // Kept only; nothing is sent to the server.
    void SetCatalog(const std::string& Value) override;
    std::string GetCatalog() override;
    int32_t GetClientVersion() override;
    int32_t GetHostVersion() override;

    IDsMySQLPlainDriverPtr GetPlainDriver() override;
    PMYSQL GetConnectionHandle() override;

    // The server takes no other command while a streamed result is unread:
    // a cached result set that streams its rows is noted here, and read to
    // its end (into its cache) before the connection sends anything else.
    void NoteStreamedResult(const std::weak_ptr<TDsCachedResultSet>& Result);
    void ReadStreamedResultThrough();
    // The columns of the results its caches read last.
    TDsMySQLResultShapes& ResultShapes() { return FResultShapes; }

    // The MySQL statements, on this connection (opened first when closed).
    IDsStatementPtr CreateRegularStatement(const TStrings* Info) override;
    IDsPreparedStatementPtr CreatePreparedStatement(const std::string& SQL,
                                                    const TStrings* Info) override;

private:
    const std::string& Protocol() const { return FProtocol; }
    // Logs through the driver manager the connection was made under (held,
    // so that a connection closed at program exit can still log).
    void LogMessage(TDsLoggingCategory Category, const std::string& Msg);
    // Sends the statement of an isolation level, or the auto-commit mode.
    void SendTransactionIsolation(TDsTransactIsolationLevel Level);
    void SendAutoCommit(bool Value);
    // Commit or roll back with its log text.
    void EndTransaction(bool Commit, const char* LogText);
    bool FRolledBackByServer = false;
    // A transaction begun by text stands open in auto-commit, or the
    // session left auto-commit by SQL.
    bool FTextTransaction = false;
    // And it holds work: the server is in a transaction.
    bool FTextTransactionOpen = false;
    // The session left auto-commit by SQL.
    bool FTextAutoCommitOff = false;
    // Sets the client options and connect flags of the properties; returns the flags.
    unsigned long ApplyClientOptions();
    void ConnectToServer(unsigned long ClientFlags, const std::string& LogMessage);

    std::string FCatalog;
    // When the server last answered; unset after a command it did not.
    std::optional<std::chrono::steady_clock::time_point> FLastAnswer;
    // A command failed with the link lost, none answered since.
    bool FLinkLost = false;
    bool FLastCommandNotSent = false;
    // The link was found ended by the server as the last command went.
    bool FEndedBeforeSending = false;
    std::weak_ptr<TDsCachedResultSet> FStreamedResult;
    TDsMySQLResultShapes FResultShapes;
    IDsMySQLPlainDriverPtr FPlainDriver;
    PMYSQL FHandle = nullptr;
    std::string FClientCodePage;
    std::string FProtocol;
    IDsDriverManagerPtr FDriverManager;
    // GetServerTokenizer's, with the server it was made for.
    IDsTokenizerPtr FServerTokenizer;
    uint32_t FServerTokenizerVersion = 0;
    bool FServerTokenizerMariaDB = false;
    bool FServerTokenizerBackslashes = true;
};

// Registers the one MySQL driver with the driver manager (once; later calls
// do nothing) and returns it.
const IDsDriverPtr& RegisterMySqlDriver();
