#include "dbc/mysql/DsDbcMySql.h"

#include <utility>

#include <poll.h>
#include <sys/socket.h>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/mysql/DsDbcMySqlMetadata.h"
#include "dbc/mysql/DsDbcMySqlResultSet.h"
#include "dbc/mysql/DsDbcMySqlStatement.h"
#include "dbc/mysql/DsDbcMySqlUtils.h"
#include "dbc/mysql/DsMySqlAnalyser.h"
#include "dbc/mysql/DsMySqlToken.h"

namespace {

constexpr int32_t MySQLDefaultPort = 3306;

const char* IsolationStatement(TDsTransactIsolationLevel Level) {
    switch (Level) {
        case tiReadCommitted:
            return "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED";
        case tiRepeatableRead:
            return "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ";
        case tiSerializable:
            return "SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE";
        case tiNone:
        case tiReadUncommitted:
        default:
            return "SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED";
    }
}

// The connect time-out of a property text: a text that is not an integer
// counts as 0; false for a negative value, which leaves the option unset.
bool ConnectTimeout(const std::string& Text, unsigned int& Seconds) {
    const int32_t value = StrToIntDef(Text, 0);
    if (value < 0) return false;
    Seconds = static_cast<unsigned int>(value);
    return true;
}

const char* NullIfEmpty(const std::string& Value) {
    return Value.empty() ? nullptr : Value.c_str();
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsMySQLDriver

TDsMySQLDriver::TDsMySQLDriver()
    : FMySQL41PlainDriver(std::make_shared<TDsMySQL41PlainDriver>()),
      FMySQL5PlainDriver(std::make_shared<TDsMySQL5PlainDriver>()),
      FMySQLD41PlainDriver(std::make_shared<TDsMySQLD41PlainDriver>()),
      FMySQLD5PlainDriver(std::make_shared<TDsMySQLD5PlainDriver>()) {}

TStringDynArray TDsMySQLDriver::GetSupportedProtocols() {
    return {"mysql", FMySQL41PlainDriver->GetProtocol(), FMySQL5PlainDriver->GetProtocol(),
            FMySQLD41PlainDriver->GetProtocol(), FMySQLD5PlainDriver->GetProtocol()};
}

IDsConnectionPtr TDsMySQLDriver::Connect(const std::string& Url, const TStrings* Info) {
    IDsMySQLPlainDriverPtr plainDriver = GetPlainDriver(Url);
    std::string hostName, database, userName, password;
    int32_t port = 0;
    TStringList properties;
    ResolveDatabaseUrl(Url, Info, hostName, port, database, userName, password, properties);
    plainDriver->BuildArguments(&properties);
    return std::make_shared<TDsMySQLConnection>(As<IDsDriver>(), Url, plainDriver, hostName, port,
                                                database, userName, password, &properties);
}

int32_t TDsMySQLDriver::GetMajorVersion() { return 1; }
int32_t TDsMySQLDriver::GetMinorVersion() { return 1; }
int32_t TDsMySQLDriver::GetSubVersion() { return 0; }

IDsTokenizerPtr TDsMySQLDriver::GetTokenizer() {
    if (!FTokenizer) FTokenizer = std::make_shared<TDsMySQLTokenizer>();
    return FTokenizer;
}

IDsStatementAnalyserPtr TDsMySQLDriver::GetStatementAnalyser() {
    if (!FAnalyser) FAnalyser = std::make_shared<TDsMySQLStatementAnalyser>();
    return FAnalyser;
}

int32_t TDsMySQLDriver::GetClientVersion(const std::string& Url) {
    return ConvertMySQLVersion(GetPlainDriver(Url)->GetClientVersion());
}

IDsMySQLPlainDriverPtr TDsMySQLDriver::GetPlainDriver(const std::string& Url) {
    const std::string protocol = GetProtocolFromUrl(Url, GetSupportedProtocols());
    IDsMySQLPlainDriverPtr result;
    if (protocol == FMySQL41PlainDriver->GetProtocol())
        result = FMySQL41PlainDriver;
    else if (protocol == FMySQLD41PlainDriver->GetProtocol())
        result = FMySQLD41PlainDriver;
    else if (protocol == FMySQLD5PlainDriver->GetProtocol())
        result = FMySQLD5PlainDriver;
    else
        result = FMySQL5PlainDriver;  // "mysql-5" and "mysql"
    result->Initialize();
    return result;
}

const IDsDriverPtr& RegisterMySqlDriver() {
    static const IDsDriverPtr driver = std::make_shared<TDsMySQLDriver>();
    DriverManager()->RegisterDriver(driver);
    return driver;
}

// ---------------------------------------------------------------------------
// TDsMySQLConnection

TDsMySQLConnection::TDsMySQLConnection(const IDsDriverPtr& Driver, const std::string& Url,
                                       const IDsMySQLPlainDriverPtr& PlainDriver,
                                       const std::string& HostName, int32_t Port,
                                       const std::string& Database, const std::string& User,
                                       const std::string& Password, const TStrings* Info)
    : TDsAbstractConnection(Driver, Url, nullptr, HostName, Port, Database, User, Password, Info),
      FPlainDriver(PlainDriver),
      FProtocol(PlainDriver->GetProtocol()),
      FDriverManager(DriverManager()) {
    if (FPort == 0) FPort = MySQLDefaultPort;
    FAutoCommit = true;
    FTransactIsolationLevel = tiNone;
    FClientCodePage = Trim(FInfo->GetValue("codepage"));
    FMetadata = std::make_shared<TDsMySQLDatabaseMetadata>(this, Url, FInfo.get());
    Open();
}

TDsMySQLConnection::~TDsMySQLConnection() {
    try {
        if (!IsClosed()) Close();
    } catch (...) {
        // A destructor does not raise; the handle is gone either way.
    }
}

void TDsMySQLConnection::Open() {
    if (!IsClosed()) return;
    const std::string logMessage = Format("CONNECT TO \"%s\" AS USER \"%s\"", FDatabase, FUser);
    FPlainDriver->Init(FHandle);
    if (FPort == 0) FPort = MySQLDefaultPort;
    try {
        if (!FHandle) throw EDsSQLException(SCanNotConnectToServer);
        ConnectToServer(ApplyClientOptions(), logMessage);
        if (!FClientCodePage.empty()) {
            if (!IsMySQLCharacterSetName(FClientCodePage))
                throw EDsSQLException(Format(SUnknownCharacterSet, FClientCodePage));
            const std::string sql = Format("SET CHARACTER SET %s", FClientCodePage);
            FPlainDriver->Query(FHandle, sql.c_str());
            CheckMySQLError(FPlainDriver, FHandle, lcExecute, sql);
            LogMessage(lcExecute, sql);
        }
        if (FTransactIsolationLevel != tiNone) SendTransactionIsolation(FTransactIsolationLevel);
        if (!FAutoCommit) SendAutoCommit(false);
    } catch (...) {
        if (FHandle) FPlainDriver->Close(FHandle);
        FPlainDriver->ClearHandle(FHandle);
        throw;
    }
    NoteAnswer(true);
    TDsAbstractConnection::Open();
}

unsigned long TDsMySQLConnection::ApplyClientOptions() {
    const TStrings& info = *FInfo;
    if (TextToBoolean(info.GetValue("compress")))
        FPlainDriver->Options(FHandle, TDsMySQLOption::MYSQL_OPT_COMPRESS, nullptr);

    unsigned int timeout = 0;
    if (ConnectTimeout(info.GetValue("timeout"), timeout))
        FPlainDriver->Options(FHandle, TDsMySQLOption::MYSQL_OPT_CONNECT_TIMEOUT, &timeout);

    for (int i = 0; i < MySQLOptionCount; ++i) {
        const auto option = static_cast<TDsMySQLOption>(i);
        const std::string value = info.GetValue(TDsMySQLOptionNames[i]);
        if (value.empty()) continue;
        if (option == TDsMySQLOption::MYSQL_OPT_CONNECT_TIMEOUT) {
            // The client reads this option as an unsigned integer.
            unsigned int seconds = 0;
            if (ConnectTimeout(value, seconds)) FPlainDriver->Options(FHandle, option, &seconds);
        } else {
            FPlainDriver->Options(FHandle, option, value.c_str());
        }
    }

    unsigned long flags = 0;
    if (!TextToBoolean(info.GetValue("dbless")))
        flags = 1ul << static_cast<int>(TMYSQL_CLIENT_OPTIONS::CLIENT_CONNECT_WITH_DB);
    for (int k = 0; k < MySQLClientOptionCount; ++k)
        if (TextToBoolean(info.GetValue(TMYSQL_CLIENT_OPTIONSNames[k]))) flags |= 1ul << k;

    if (TextToBoolean(info.GetValue("MYSQL_SSL"))) {
        const std::string key = info.GetValue("MYSQL_SSL_KEY");
        const std::string cert = info.GetValue("MYSQL_SSL_CERT");
        const std::string ca = info.GetValue("MYSQL_SSL_CA");
        const std::string caPath = info.GetValue("MYSQL_SSL_CAPATH");
        const std::string cipher = info.GetValue("MYSQL_SSL_CYPHER");
        FPlainDriver->SslSet(FHandle, NullIfEmpty(key), NullIfEmpty(cert), NullIfEmpty(ca),
                             NullIfEmpty(caPath), NullIfEmpty(cipher));
        LogMessage(lcConnect, "SSL options set");
    }
    return flags;
}

void TDsMySQLConnection::ConnectToServer(unsigned long ClientFlags,
                                         const std::string& LogMessageText) {
    RefuseZeroBytesToConnectWith();
    if (!FPlainDriver->RealConnect(FHandle, FHostName.c_str(), FUser.c_str(), FPassword.c_str(),
                                   FDatabase.c_str(), static_cast<unsigned int>(FPort), nullptr,
                                   ClientFlags)) {
        CheckMySQLError(FPlainDriver, FHandle, lcConnect, LogMessageText);
        FDriverManager->LogError(lcConnect, Protocol(), LogMessageText, 0, SUnknownError);
        throw EDsSQLException(SCanNotConnectToServer);
    }
    LogMessage(lcConnect, LogMessageText);
}

void TDsMySQLConnection::Close() {
    if (IsClosed()) return;
    // A result still streamed is not read any more: the server goes.
    FStreamedResult.reset();
    FResultShapes.Clear();
    FLastAnswer.reset();
    if (FHandle) FPlainDriver->Close(FHandle);
    FPlainDriver->ClearHandle(FHandle);
    FRolledBackByServer = false;
    FTextTransaction = false;
    FTextTransactionOpen = false;
    FTextAutoCommitOff = false;
    FLinkLost = false;
    FLastCommandNotSent = false;
    FEndedBeforeSending = false;
    LogMessage(lcDisconnect, Format("DISCONNECT FROM \"%s\"", FDatabase));
    TDsAbstractConnection::Close();
}

void TDsMySQLConnection::NoteServerError(int32_t ErrorCode) {
    constexpr int32_t LockDeadlock = 1213;
    if (ErrorCode == LockDeadlock && !FAutoCommit) FRolledBackByServer = true;
    // One begun by text (or the session's own, out of auto-commit by SQL)
    // is the caller's: its COMMIT sent as SQL would store only what ran
    // after the rollback, as if it were the whole.
    if (ErrorCode == LockDeadlock && FTextTransaction) RefuseTextCommit(STransactionRolledBack);
}

void TDsMySQLConnection::NoteTransactionEnded() {
    FRolledBackByServer = false;
    TDsAbstractConnection::NoteTransactionEnded();
}

void TDsMySQLConnection::EndTransaction(bool Commit, const char* LogText) {
    if (FAutoCommit || IsClosed()) return;
    if (Commit && FRolledBackByServer) {
        // What ran after the rollback is no part of the caller's
        // transaction either: it goes too.
        EndTransaction(false, "Native Rollback call");
        throw EDsSQLException(STransactionRolledBack);
    }
    FRolledBackByServer = false;
    ReadStreamedResultThrough();
    NoteSending();
    const bool done = Commit ? FPlainDriver->Commit(FHandle) : FPlainDriver->Rollback(FHandle);
    if (!done) {
        NoteAnswer(false);
        const bool notSent = FLastCommandNotSent;
        try {
            CheckMySQLError(FPlainDriver, FHandle, lcExecute, LogText);
        } catch (const std::exception& E) {
            // A commit that failed on a link found dead may have reached
            // the server and been stored, only its answer lost: it is not
            // told as failed, so that its work is not made twice. One a
            // live server refused keeps its own error, and so does one
            // never sent, on a link lost before it: the transaction went
            // with the session.
            if (Commit && !notSent && FPlainDriver->Ping(FHandle) != 0) {
                NoteAnswer(false);
                RaiseCommitNotConfirmed(E);
            }
            // A rollback that could not go, the link lost before it: the
            // transaction went with the session, where no commit can reach
            // it, and has nothing left to undo. A caller that rolls back
            // after a failed commit so learns that nothing of it was stored.
            if (!Commit && notSent) {
                LogMessage(lcExecute, LogText);
                return;
            }
            throw;
        }
    }
    LogMessage(lcExecute, LogText);
}

void TDsMySQLConnection::Commit() { EndTransaction(true, "Native Commit call"); }
void TDsMySQLConnection::Rollback() { EndTransaction(false, "Native Rollback call"); }

void TDsMySQLConnection::SendAutoCommit(bool Value) {
    const std::string text =
        std::string("Native SetAutoCommit ") + (Value ? "True" : "False") + "call";
    ReadStreamedResultThrough();
    if (!FPlainDriver->Autocommit(FHandle, Value))
        CheckMySQLError(FPlainDriver, FHandle, lcExecute, text);
    LogMessage(lcExecute, text);
}

void TDsMySQLConnection::SetAutoCommit(bool Value) {
    if (Value == FAutoCommit) return;
    FRolledBackByServer = false;
    if (!IsClosed()) {
        try {
            SendAutoCommit(Value);
        } catch (const std::exception&) {
            // Back to auto-commit on a session the server no longer
            // answers: it went with its transaction, and the session made
            // anew is in auto-commit as asked. Left out of it, an apply
            // there would take the caller's transaction for open and leave
            // its changes uncommitted, told stored.
            if (Value && FPlainDriver->Ping(FHandle) != 0) {
                NoteAnswer(false);
                FAutoCommit = true;
            }
            throw;
        }
    }
    FAutoCommit = Value;
    // Back in auto-commit, the server committed what was open.
    if (!IsClosed()) NoteServerStatus();
}

void TDsMySQLConnection::TakeTextAutoCommitOff() {
    if (!FAutoCommit || IsClosed()) return;
    SendAutoCommit(false);
    NoteServerStatus();
}

bool TDsMySQLConnection::GetAutoCommit() { return FAutoCommit && !FTextTransaction; }

void TDsMySQLConnection::NoteServerStatus() {
    constexpr unsigned int StatusInTransaction = 1;
    constexpr unsigned int StatusAutoCommit = 2;
    unsigned int status = 0;
    const bool known = FHandle && FPlainDriver->ServerStatus(FHandle, status);
    // A session out of auto-commit by SQL ("SET autocommit = 0") holds what
    // runs as well, from its first statement on.
    FTextTransaction = FAutoCommit && known &&
                       ((status & StatusInTransaction) != 0 || (status & StatusAutoCommit) == 0);
    FTextTransactionOpen = FAutoCommit && known && (status & StatusInTransaction) != 0;
    FTextAutoCommitOff = FAutoCommit && known && (status & StatusAutoCommit) == 0;
    // Out of auto-commit, a transaction the server holds no more was ended
    // by the statement (a COMMIT in any words, or one the server makes
    // before a statement that changes the schema): what ran before it is
    // stored. One a deadlock rolled back stays told so until it ends.
    if (!FAutoCommit && known && (status & StatusInTransaction) == 0 && !FRolledBackByServer)
        TDsAbstractConnection::NoteTransactionEnded();
}

void TDsMySQLConnection::SendTransactionIsolation(TDsTransactIsolationLevel Level) {
    const std::string sql = IsolationStatement(Level);
    NoteSessionChange();
    ReadStreamedResultThrough();
    if (FPlainDriver->Query(FHandle, sql.c_str()) != 0)
        CheckMySQLError(FPlainDriver, FHandle, lcExecute, sql);
    LogMessage(lcExecute, sql);
}

void TDsMySQLConnection::SetTransactionIsolation(TDsTransactIsolationLevel Level) {
    if (Level == FTransactIsolationLevel) return;
    if (!IsClosed()) SendTransactionIsolation(Level);
    FTransactIsolationLevel = Level;
}

int32_t TDsMySQLConnection::PingServer() {
    if (!FHandle || IsClosed()) return -1;
    ReadStreamedResultThrough();
    const int result = FPlainDriver->Ping(FHandle);
    NoteAnswer(result == 0);
    return result;
}

namespace {

// How long an answer of the server stands for a link known to be alive. A
// link broken without a word from the server's side (a cable, a route) is
// found by the first command after; within this time that is as likely as
// its breaking just after a ping.
constexpr std::chrono::milliseconds AnswerKeptFor{1000};

}  // namespace

bool TDsMySQLConnection::AnsweredJustNow() {
    if (!FLastAnswer || !FHandle || IsClosed()) return false;
    if (std::chrono::steady_clock::now() - *FLastAnswer > AnswerKeptFor) return false;
    // A result still being streamed holds the link.
    if (!FStreamedResult.expired()) return false;
    const int socket = FPlainDriver->Socket(FHandle);
    if (socket < 0) return false;
    pollfd link{socket, POLLIN, 0};
    // Nothing to read on an idle link; anything there (the end of the link,
    // an error packet, data not yet taken) leaves the question to a ping.
    return ::poll(&link, 1, 0) == 0;
}

void TDsMySQLConnection::NoteSending() {
    FEndedBeforeSending = false;
    if (!FHandle || IsClosed()) return;
    const int socket = FPlainDriver->Socket(FHandle);
    if (socket < 0) return;
    pollfd link{socket, POLLIN, 0};
    if (::poll(&link, 1, 0) <= 0) return;
    // The end of the link alone: an error packet or data not yet taken
    // leaves it open to the server having read what follows.
    char next = 0;
    FEndedBeforeSending = ::recv(socket, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void TDsMySQLConnection::NoteAnswer(bool Answered) {
    constexpr int ServerGone = 2006;
    constexpr int ServerLost = 2013;
    FLastCommandNotSent = false;
    const bool endedBefore = std::exchange(FEndedBeforeSending, false);
    if (Answered) {
        FLastAnswer = std::chrono::steady_clock::now();
        FLinkLost = false;
        return;
    }
    FLastAnswer.reset();
    const int code = FHandle ? FPlainDriver->Errno(FHandle) : 0;
    FLastCommandNotSent =
        (code == ServerGone && FLinkLost) || (endedBefore && (code == ServerGone || code == ServerLost));
    if (code == ServerGone || code == ServerLost) FLinkLost = true;
}

void TDsMySQLConnection::NoteStreamedResult(const std::weak_ptr<TDsCachedResultSet>& Result) {
    ReadStreamedResultThrough();
    FStreamedResult = Result;
}

void TDsMySQLConnection::ReadStreamedResultThrough() {
    // Taken out first: reading may not come back here.
    const std::shared_ptr<TDsCachedResultSet> result = std::exchange(FStreamedResult, {}).lock();
    if (!result || result->IsClosed()) return;
    // A stream that has ended holds the connection no more: every row went
    // to the cache, or the failure that ended it went to its reader.
    const auto* native = dynamic_cast<const TDsMySQLResultSet*>(result->GetNativeResultSet().get());
    if (native && !native->IsStreaming()) return;
    // A failure of the stream is the streamed result's: kept by it and
    // raised to its reader, also when the command that comes next would
    // take its own errors silently.
    // The command that waits for it is not sent when it fails.
    TAudibleMySQLErrors audible;
    try {
        result->FetchAll();
    } catch (...) {
        FLastCommandNotSent = true;
        throw;
    }
}

std::string TDsMySQLConnection::EscapeString(const std::string& Value) {
    const auto length = static_cast<unsigned long>(Value.size());
    std::string buffer(2 * Value.size() + 1, '\0');
    const unsigned long written =
        FHandle && !IsClosed()
            ? FPlainDriver->RealEscapeString(FHandle, buffer.data(), Value.data(), length)
            : FPlainDriver->EscapeString(buffer.data(), Value.data(), length);
    // The client answers (unsigned long)-1 when it cannot escape the text.
    if (written > buffer.size()) throw EDsSQLException(SConvertionError);
    buffer.resize(written);
    return buffer;
}

void TDsMySQLConnection::SetCatalog(const std::string& Value) { FCatalog = Value; }
std::string TDsMySQLConnection::GetCatalog() { return FCatalog; }

int32_t TDsMySQLConnection::GetClientVersion() {
    return ConvertMySQLVersion(FPlainDriver->GetClientVersion());
}

int32_t TDsMySQLConnection::GetHostVersion() {
    if (!FHandle) throw EDsSQLException(SConnectionIsNotOpened);
    const int32_t version = ConvertMySQLVersion(FPlainDriver->GetServerVersion(FHandle));
    CheckMySQLError(FPlainDriver, FHandle, lcExecute, "mysql_get_server_version()");
    return version;
}

IDsTokenizerPtr TDsMySQLConnection::GetServerTokenizer() {
    if (!FHandle || IsClosed()) return GetDriver()->GetTokenizer();
    const int32_t version = FPlainDriver->GetServerVersion(FHandle);
    const char* info = FPlainDriver->GetServerInfo(FHandle);
    const bool mariaDB = info && std::string_view(info).find("MariaDB") != std::string_view::npos;
    if (version <= 0) return GetDriver()->GetTokenizer();
    // The client escapes as the session reads literals: a quote doubled, not
    // escaped with a backslash, where backslashes are bytes as any
    // (NO_BACKSLASH_ESCAPES).
    const bool backslashEscapes = EscapeString("'") != "''";
    if (!FServerTokenizer || FServerTokenizerVersion != static_cast<uint32_t>(version) ||
        FServerTokenizerMariaDB != mariaDB || FServerTokenizerBackslashes != backslashEscapes) {
        FServerTokenizer = std::make_shared<TDsMySQLTokenizer>(static_cast<uint32_t>(version),
                                                               mariaDB, backslashEscapes);
        FServerTokenizerVersion = static_cast<uint32_t>(version);
        FServerTokenizerMariaDB = mariaDB;
        FServerTokenizerBackslashes = backslashEscapes;
    }
    return FServerTokenizer;
}

IDsStatementPtr TDsMySQLConnection::CreateRegularStatement(const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsMySQLStatement>(FPlainDriver, FHandle, SelfAs<IDsConnection>(this), Info);
}

IDsPreparedStatementPtr TDsMySQLConnection::CreatePreparedStatement(const std::string& SQL,
                                                                    const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsMySQLPreparedStatement>(FPlainDriver, FHandle, SelfAs<IDsConnection>(this),
                                                       SQL, Info);
}

IDsMySQLPlainDriverPtr TDsMySQLConnection::GetPlainDriver() { return FPlainDriver; }
PMYSQL TDsMySQLConnection::GetConnectionHandle() { return FHandle; }

void TDsMySQLConnection::LogMessage(TDsLoggingCategory Category, const std::string& Msg) {
    FDriverManager->LogMessage(Category, FProtocol, Msg);
}
