#include "dbc/drivers/sqlite/DsDbcSqLite.h"

#include <algorithm>
#include <mutex>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/sqlite/DsDbcSqLiteMetadata.h"
#include "dbc/drivers/sqlite/DsDbcSqLiteResultSet.h"
#include "dbc/drivers/sqlite/DsDbcSqLiteStatement.h"
#include "dbc/drivers/sqlite/DsDbcSqLiteUtils.h"
#include "dbc/drivers/sqlite/DsSqLiteAnalyser.h"
#include "dbc/drivers/sqlite/DsSqLiteToken.h"

namespace {

// The program's open connections, and the lock taken while one of them has
// the others take their rows (which may commit, and so take again). Kept
// to the program's very end: a connection may close after static data went.
std::recursive_mutex& OpenConnectionsLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}
std::vector<TDsSQLiteConnection*>& OpenConnections() {
    static auto* connections = new std::vector<TDsSQLiteConnection*>;
    return *connections;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsSQLiteDriver

TDsSQLiteDriver::TDsSQLiteDriver()
    : FSQLite28PlainDriver(std::make_shared<TDsSQLite28PlainDriver>()),
      FSQLite3PlainDriver(std::make_shared<TDsSQLite3PlainDriver>()) {}

TStringDynArray TDsSQLiteDriver::GetSupportedProtocols() {
    return {"sqlite", FSQLite28PlainDriver->GetProtocol(), FSQLite3PlainDriver->GetProtocol()};
}

IDsConnectionPtr TDsSQLiteDriver::Connect(const std::string& Url, const TStrings* Info) {
    IDsSQLitePlainDriverPtr plainDriver = GetPlainDriver(Url);
    std::string hostName, database, userName, password;
    int32_t port = 0;
    TStringList properties;
    ResolveDatabaseUrl(Url, Info, hostName, port, database, userName, password, properties);
    return std::make_shared<TDsSQLiteConnection>(As<IDsDriver>(), Url, plainDriver, hostName,
                                                 port, database, userName, password, &properties);
}

int32_t TDsSQLiteDriver::GetMajorVersion() { return 1; }
int32_t TDsSQLiteDriver::GetMinorVersion() { return 0; }

IDsTokenizerPtr TDsSQLiteDriver::GetTokenizer() {
    if (!FTokenizer) FTokenizer = std::make_shared<TDsSQLiteTokenizer>();
    return FTokenizer;
}

IDsStatementAnalyserPtr TDsSQLiteDriver::GetStatementAnalyser() {
    if (!FAnalyser) FAnalyser = std::make_shared<TDsSQLiteStatementAnalyser>();
    return FAnalyser;
}

IDsSQLitePlainDriverPtr TDsSQLiteDriver::GetPlainDriver(const std::string& Url) {
    const std::string protocol = GetProtocolFromUrl(Url, GetSupportedProtocols());
    IDsSQLitePlainDriverPtr result =
        protocol == FSQLite3PlainDriver->GetProtocol() ? FSQLite3PlainDriver : FSQLite28PlainDriver;
    result->Initialize();
    return result;
}

const IDsDriverPtr& RegisterSqLiteDriver() {
    static const IDsDriverPtr driver = std::make_shared<TDsSQLiteDriver>();
    DriverManager()->RegisterDriver(driver);
    return driver;
}

// ---------------------------------------------------------------------------
// TDsSQLiteConnection

TDsSQLiteConnection::TDsSQLiteConnection(const IDsDriverPtr& Driver, const std::string& Url,
                                         const IDsSQLitePlainDriverPtr& PlainDriver,
                                         const std::string& HostName, int32_t Port,
                                         const std::string& Database, const std::string& User,
                                         const std::string& Password, const TStrings* Info)
    : TDsAbstractConnection(Driver, Url, nullptr, HostName, Port, Database, User, Password, Info),
      FPlainDriver(PlainDriver),
      FDriverManager(DriverManager()) {
    FMetadata = std::make_shared<TDsSQLiteDatabaseMetadata>(this, Url, FInfo.get());
    FAutoCommit = true;
    FTransactIsolationLevel = tiNone;
    Open();
}

TDsSQLiteConnection::~TDsSQLiteConnection() {
    try {
        if (!IsClosed()) Close();
    } catch (...) {
        // A destructor does not raise; the handle is gone either way.
    }
}

void TDsSQLiteConnection::LogMessage(TDsLoggingCategory Category, const std::string& Msg) {
    FDriverManager->LogMessage(Category, FPlainDriver->GetProtocol(), Msg);
}

void TDsSQLiteConnection::ExecuteOwnStatement(const char* SQL, bool Logged) {
    char* errorMessage = nullptr;
    const int code = FPlainDriver->Execute(FHandle, SQL, nullptr, nullptr, errorMessage);
    CheckSQLiteError(FPlainDriver, code, errorMessage, lcExecute, SQL);
    if (Logged) LogMessage(lcExecute, SQL);
}

void TDsSQLiteConnection::StartTransactionSupport() {
    if (FTransactIsolationLevel != tiNone) ExecuteOwnStatement("BEGIN TRANSACTION", true);
}

void TDsSQLiteConnection::Open() {
    if (!IsClosed()) return;
    RefuseZeroBytesToConnectWith();
    const std::string logText = Format("CONNECT TO \"%s\" AS USER \"%s\"", FDatabase, FUser);
    char* errorMessage = nullptr;
    FHandle = FPlainDriver->Open(FDatabase.c_str(), 0, errorMessage);
    if (!FHandle) CheckSQLiteError(FPlainDriver, 1, errorMessage, lcConnect, logText);
    if (errorMessage) FPlainDriver->FreeMem(errorMessage);
    LogMessage(lcConnect, logText);
    try {
        if (TextToBoolean(FInfo->GetValue("encrypted"))) {
            const int code = FPlainDriver->Key(FHandle, FPassword.data(),
                                               static_cast<int>(FPassword.size()));
            CheckSQLiteError(FPlainDriver, code, nullptr, lcConnect, "SQLite.Key");
        }
        // Another connection's lock is waited out for a while, as long as
        // it lasts no longer.
        const int32_t busyTimeout = StrToIntDef(Trim(FInfo->GetValue("busy_timeout")), DefaultSQLiteBusyTimeout);
        FPlainDriver->BusyTimeout(FHandle, busyTimeout > 0 ? busyTimeout : 0);
        ExecuteOwnStatement("PRAGMA show_datatypes = ON", false);
        StartTransactionSupport();
    } catch (...) {
        // The file stays closed; the next open starts from a new handle.
        FPlainDriver->Close(FHandle);
        FHandle = nullptr;
        throw;
    }
    TDsAbstractConnection::Open();
    const std::lock_guard lock(OpenConnectionsLock());
    OpenConnections().push_back(this);
}

void TDsSQLiteConnection::Close() {
    if (IsClosed()) return;
    {
        const std::lock_guard lock(OpenConnectionsLock());
        std::vector<TDsSQLiteConnection*>& open = OpenConnections();
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
    }
    TakeOwnStreamingRows();
    FPlainDriver->Close(FHandle);
    FHandle = nullptr;
    FRolledBackByLibrary = false;
    LogMessage(lcDisconnect, Format("DISCONNECT FROM \"%s\"", FDatabase));
    TDsAbstractConnection::Close();
}

void TDsSQLiteConnection::RollbackOpenTransaction() {
    if (FPlainDriver->InTransaction(FHandle) != 0) ExecuteOwnStatement("ROLLBACK TRANSACTION", true);
}

bool TDsSQLiteConnection::NoteFailedStatement() {
    if (FTransactIsolationLevel == tiNone || IsClosed() || FPlainDriver->InTransaction(FHandle) != 0) return false;
    // In auto-commit mode the failed statement was all the transaction
    // held: what runs next is no part of it, and is committed as it runs.
    if (!FAutoCommit) FRolledBackByLibrary = true;
    try {
        StartTransactionSupport();
    } catch (...) {
        // The commit that follows finds no transaction and says so.
    }
    return true;
}

void TDsSQLiteConnection::KeepTransaction() {
    if (FTransactIsolationLevel == tiNone || IsClosed() || FPlainDriver->InTransaction(FHandle) != 0) return;
    NoteTransactionEnded();
    StartTransactionSupport();
}

void TDsSQLiteConnection::Commit() {
    if (FTransactIsolationLevel == tiNone || IsClosed()) return;
    TakeStreamingRows();
    // Rolled back by the library after a failed statement: what ran since
    // goes too, as no part of the caller's transaction.
    if (FRolledBackByLibrary) {
        FRolledBackByLibrary = false;
        RollbackOpenTransaction();
        StartTransactionSupport();
        throw EDsSQLException(STransactionRolledBack);
    }
    const bool open = FPlainDriver->InTransaction(FHandle) == 1;
    try {
        ExecuteOwnStatement("COMMIT TRANSACTION", true);
    } catch (const EDsSQLException& E) {
        // A commit that could not have a lock leaves the transaction open.
        // In auto-commit mode it holds the one statement just run, which
        // failed as far as its caller knows: it is rolled back, so that it
        // is not stored with the next statement's commit (a post made again
        // would be stored twice). Otherwise the transaction stays, to be
        // committed again or rolled back. One the library rolled back
        // instead (a full disk) leaves none: the next begins, so that what
        // follows is not stored by itself, and the error says so.
        const int inTransaction = FPlainDriver->InTransaction(FHandle);
        if (inTransaction == 1 && FAutoCommit) {
            try {
                RollbackOpenTransaction();
                StartTransactionSupport();
            } catch (const EDsSQLException&) {
                // The error of the commit is the one to tell.
            }
            throw;
        }
        if (inTransaction == 1) throw EDsSQLCommitRefused(E);
        if (inTransaction != 0) throw;
        StartTransactionSupport();
        if (!open) throw;
        throw EDsSQLException(E.GetErrorCode(), std::string(E.what()) + ". " + STransactionRolledBack);
    }
    StartTransactionSupport();
}

bool TDsSQLiteConnection::BeginOwnTransaction() {
    if (IsClosed() || FTransactIsolationLevel != tiNone || !FAutoCommit) return false;
    // One the caller began by text holds the statements already.
    if (FPlainDriver->InTransaction(FHandle) != 0) return false;
    ExecuteOwnStatement("BEGIN TRANSACTION", true);
    return true;
}

void TDsSQLiteConnection::EndOwnTransaction(bool Commit) {
    if (IsClosed()) return;
    TakeStreamingRows();
    if (Commit)
        ExecuteOwnStatement("COMMIT TRANSACTION", true);
    else
        RollbackOpenTransaction();
}

void TDsSQLiteConnection::Rollback() {
    if (IsClosed()) return;
    // Without a level no transaction is begun: every statement was stored
    // as it ran. A caller out of auto-commit meant to undo them.
    if (FTransactIsolationLevel == tiNone) {
        if (!FAutoCommit) throw EDsSQLException(SNoTransactionToRollBack);
        return;
    }
    TakeStreamingRows();
    FRolledBackByLibrary = false;
    RollbackOpenTransaction();
    StartTransactionSupport();
}

void TDsSQLiteConnection::SetTransactionIsolation(TDsTransactIsolationLevel Level) {
    if (Level == FTransactIsolationLevel) return;
    TakeStreamingRows();
    if (FTransactIsolationLevel != tiNone && !IsClosed()) RollbackOpenTransaction();
    FRolledBackByLibrary = false;
    TDsAbstractConnection::SetTransactionIsolation(Level);
    if (!IsClosed()) StartTransactionSupport();
}

void TDsSQLiteConnection::SetCatalog(const std::string& Value) { FCatalog = Value; }
std::string TDsSQLiteConnection::GetCatalog() { return FCatalog; }

std::string TDsSQLiteConnection::EscapeString(const std::string& Value) {
    std::string result;
    result.reserve(Value.size());
    for (char c : Value) {
        if (c == '\'') result += '\'';
        result += c;
    }
    return result;
}

IDsStatementPtr TDsSQLiteConnection::CreateRegularStatement(const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsSQLiteStatement>(FPlainDriver, FHandle, Info, As<IDsConnection>());
}

IDsPreparedStatementPtr TDsSQLiteConnection::CreatePreparedStatement(const std::string& SQL,
                                                                     const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsSQLitePreparedStatement>(FPlainDriver, FHandle, SQL, Info,
                                                        As<IDsConnection>());
}

IDsSQLitePlainDriverPtr TDsSQLiteConnection::GetPlainDriver() { return FPlainDriver; }
Psqlite TDsSQLiteConnection::GetConnectionHandle() { return FHandle; }

void TDsSQLiteConnection::AddStreamingResultSet(const std::shared_ptr<TDsSQLiteResultSet>& ResultSet) {
    std::erase_if(FStreams, [](const std::weak_ptr<TDsSQLiteResultSet>& Stream) { return Stream.expired(); });
    FStreams.push_back(ResultSet);
}

void TDsSQLiteConnection::TakeStreamingRows() {
    TakeOwnStreamingRows();
    const std::lock_guard lock(OpenConnectionsLock());
    const std::vector<TDsSQLiteConnection*>& open = OpenConnections();
    for (size_t i = 0; i < open.size(); ++i) {
        TDsSQLiteConnection* other = open[i];
        if (other != this && other->FDatabase == FDatabase) other->TakeOwnStreamingRows();
    }
}

void TDsSQLiteConnection::TakeOwnStreamingRows() {
    if (FStreams.empty()) return;
    std::vector<std::weak_ptr<TDsSQLiteResultSet>> streams;
    streams.swap(FStreams);
    for (const std::weak_ptr<TDsSQLiteResultSet>& stream : streams)
        if (std::shared_ptr<TDsSQLiteResultSet> resultSet = stream.lock()) resultSet->TakeRemainingRows();
}
