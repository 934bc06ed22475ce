/*
 * Connects to Sybase ASE and MS SQL servers through a DB-Library client library, with one plain
 * driver for each protocol. Connect makes a connection object without logging in; Open logs in,
 * selects the database, sets the text limits and the isolation level and, outside auto-commit,
 * begins a transaction. The connection's own SQL goes through InternalExecuteStatement, which
 * takes its handle from GetConnectionHandle, where a dead mssql session may be opened again.
 * Library calls report failure by a return code while the details collect in the plain driver, so
 * CheckDBLibError has to follow them to log and raise those details.
 */
#include "dbc/drivers/dblib/DsDbcDBLib.h"

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/dblib/DsDbcDBLibMetadata.h"
#include "dbc/drivers/dblib/DsDbcDBLibUtils.h"
#include "dbc/drivers/dblib/DsDbcDBLibStatement.h"
#include "dbc/drivers/dblib/DsSybaseAnalyser.h"
#include "dbc/drivers/dblib/DsSybaseToken.h"

using namespace dblib;

namespace {

constexpr char SCannotConnect[] = "Cannot connect to the server \"%s\"";


}  // namespace

// ---------------------------------------------------------------------------
// TDsDBLibDriver

TDsDBLibDriver::TDsDBLibDriver()
    : FMSSqlPlainDriver(std::make_shared<TDsDBLibMSSQL7PlainDriver>()),
      FSybasePlainDriver(std::make_shared<TDsDBLibSybaseASE125PlainDriver>()) {}

TStringDynArray TDsDBLibDriver::GetSupportedProtocols() {
    return {FSybasePlainDriver->GetProtocol(), FMSSqlPlainDriver->GetProtocol()};
}

IDsConnectionPtr TDsDBLibDriver::Connect(const std::string& Url, const TStrings* Info) {
    TStringList properties;
    std::string hostName, database, userName, password;
    int32_t port = 0;
    ResolveDatabaseUrl(Url, Info, hostName, port, database, userName, password, properties);
    const std::string protocol = GetProtocolFromUrl(Url, GetSupportedProtocols());
    // Any protocol other than mssql gets the Sybase driver. Both were made in the constructor, so
    // all connections of one protocol share one plain driver.
    IDsDBLibPlainDriverPtr plainDriver =
        protocol == FMSSqlPlainDriver->GetProtocol() ? FMSSqlPlainDriver : FSybasePlainDriver;
    plainDriver->Initialize();
    return std::make_shared<TDsDBLibConnection>(As<IDsDriver>(), Url, plainDriver, hostName, port,
                                                database, userName, password, &properties);
}

int32_t TDsDBLibDriver::GetMajorVersion() { return 1; }
int32_t TDsDBLibDriver::GetMinorVersion() { return 0; }

IDsTokenizerPtr TDsDBLibDriver::GetTokenizer() {
    // Made on first use and kept; both protocols are read by the Sybase rules.
    if (!FTokenizer) FTokenizer = std::make_shared<TDsSybaseTokenizer>();
    return FTokenizer;
}

IDsStatementAnalyserPtr TDsDBLibDriver::GetStatementAnalyser() {
    if (!FAnalyser) FAnalyser = std::make_shared<TDsSybaseStatementAnalyser>();
    return FAnalyser;
}

const IDsDriverPtr& RegisterDBLibDriver() {
    static const IDsDriverPtr driver = std::make_shared<TDsDBLibDriver>();
    DriverManager()->RegisterDriver(driver);
    return driver;
}

// ---------------------------------------------------------------------------
// TDsDBLibConnection

TDsDBLibConnection::TDsDBLibConnection(const IDsDriverPtr& Driver, const std::string& Url,
                                       const IDsDBLibPlainDriverPtr& PlainDriver,
                                       const std::string& HostName, int32_t Port,
                                       const std::string& Database, const std::string& User,
                                       const std::string& Password, const TStrings* Info)
    : TDsAbstractConnection(Driver, Url, nullptr, HostName, Port, Database, User, Password, Info),
      FPlainDriver(PlainDriver),
      FProtocol(PlainDriver->GetProtocol()) {
    // The metadata gets a plain pointer to the connection, since no shared pointer owns the object
    // while its constructor runs.
    if (FProtocol == "mssql")
        FMetadata = std::make_shared<TDsMsSqlDatabaseMetadata>(this, Url, FInfo.get());
    else
        FMetadata = std::make_shared<TDsSybaseDatabaseMetadata>(this, Url, FInfo.get());
}

TDsDBLibConnection::~TDsDBLibConnection() {
    try {
        if (!IsClosed()) Close();
    } catch (...) {
        // A destructor does not raise.
    }
}

void TDsDBLibConnection::LogMessage(TDsLoggingCategory Category, const std::string& Text) {
    DriverManager()->LogMessage(Category, FProtocol, Text);
}

void TDsDBLibConnection::CheckDBLibError(TDsLoggingCategory Category, const std::string& LogText) {
    try {
        FPlainDriver->CheckError();
    } catch (const Exception& e) {
        // Reached only when an error was collected. It is logged with the caller's text and raised
        // again unchanged, so callers see the type that CheckError threw.
        DriverManager()->LogError(Category, FProtocol, LogText, 0, e.Message());
        throw;
    }
}

void TDsDBLibConnection::InternalLogin() {
    std::string logText = Format("CONNECT TO \"%s\"", FHostName);
    PLOGINREC login = FPlainDriver->dbLogin();
    if (!login) {
        CheckDBLibError(lcConnect, logText);
        throw EDsSQLException(Format(SCannotConnect, FHostName));
    }
    // The login record is needed only until dbOpen returns, so the normal path and the catch block
    // each free it. An optional property without a value is not set at all, which leaves the
    // library's own default.
    try {
        auto property = [&](const char* Name) { return FInfo->GetValue(Name); };
        if (!property("workstation").empty())
            FPlainDriver->dbSetLHost(login, property("workstation").c_str());
        if (!property("appname").empty()) FPlainDriver->dbSetLApp(login, property("appname").c_str());
        if (!property("language").empty())
            FPlainDriver->dbSetLNatLang(login, property("language").c_str());
        if (!property("timeout").empty()) {
            int32_t seconds = 0;
            if (!TryStrToInt(property("timeout"), seconds)) seconds = 60;
            // Takes no login record: DB-Library keeps the login time for the whole process, so it
            // also holds for later logins.
            FPlainDriver->dbSetLoginTime(seconds);
        }
        if (FProtocol == "mssql") {
            // Any one of the three properties is enough, and user name and password are then not
            // handed over. The log text names the user in the other case, but never the password.
            if (TextToBoolean(property("NTAuth")) || TextToBoolean(property("trusted")) ||
                TextToBoolean(property("secure"))) {
                FPlainDriver->dbSetLSecure(login);
                logText += " USING WINDOWS AUTHENTICATION";
            } else {
                FPlainDriver->dbSetLUser(login, FUser.c_str());
                FPlainDriver->dbSetLPwd(login, FPassword.c_str());
                logText += Format(" AS USER \"%s\"", FUser);
            }
        } else {
            if (!property("codepage").empty())
                FPlainDriver->dbSetLCharSet(login, property("codepage").c_str());
            FPlainDriver->dbSetLUser(login, FUser.c_str());
            FPlainDriver->dbSetLPwd(login, FPassword.c_str());
            logText += Format(" AS USER \"%s\"", FUser);
        }
        CheckDBLibError(lcConnect, logText);
        FHandle = FPlainDriver->dbOpen(login, FHostName.c_str());
        // A collected error is raised before the null handle is looked at, so the library's own
        // text wins over the general message below.
        CheckDBLibError(lcConnect, logText);
    } catch (...) {
        FPlainDriver->dbLoginFree(login);
        throw;
    }
    FPlainDriver->dbLoginFree(login);
    if (!FHandle) {
        // The library refused without saying why: still a failed connect.
        const std::string message = Format(SCannotConnect, FHostName);
        DriverManager()->LogError(lcConnect, FProtocol, logText, 0, message);
        throw EDsSQLException(message);
    }
    LogMessage(lcConnect, logText);
}

void TDsDBLibConnection::Open() {
    if (!IsClosed()) return;
    // Names and password reach the library as C strings, which end at the first zero byte, so this
    // check comes before the login.
    RefuseZeroBytesToConnectWith();
    InternalLogin();
    try {
        std::string logText = Format("USE %s", FDatabase);
        if (FPlainDriver->dbUse(FHandle, FDatabase.c_str()) != SUCCEED) {
            CheckDBLibError(lcConnect, logText);
            throw EDsSQLException(Format(SCannotConnect, FHostName) + ": " + logText);
        }
        LogMessage(lcConnect, logText);

        logText = "set textlimit=2147483647";
        // Unlike a failed USE, a refused option ends the opening only when an error was collected
        // for it.
        if (FPlainDriver->dbSetOpt(FHandle, FPlainDriver->GetTextLimitOption(), "2147483647", -1) !=
            SUCCEED)
            CheckDBLibError(lcConnect, logText);
        LogMessage(lcConnect, logText);

        InternalExecuteStatement("set textsize 2147483647 set quoted_identifier on");
    } catch (...) {
        // The login is undone: the connection stays closed.
        FPlainDriver->dbClose(FHandle);
        FHandle = nullptr;
        // Errors still collected are raised here in place of the caught exception; with none, the
        // caught one goes on.
        FPlainDriver->CheckError();
        throw;
    }
    // RestartTransaction begins nothing while the connection counts as closed, so the base Open
    // runs before it. The isolation level is sent ahead of the transaction that is to run under
    // it.
    TDsAbstractConnection::Open();
    ApplyTransactionIsolation();
    RestartTransaction();
}

void TDsDBLibConnection::InternalExecuteStatement(const std::string& SQL) {
    RefuseZeroByteInStatement(SQL);
    PDBPROCESS handle = GetConnectionHandle();
    // Pending results of an earlier command are dropped first, since DB-Library takes no new
    // command on a connection while results are waiting.
    if (FPlainDriver->dbCancel(handle) != SUCCEED) CheckDBLibError(lcExecute, SQL);
    const std::string text = FProtocol == "mssql" ? DoubleBackslashBeforeCR(SQL) : SQL;
    if (FPlainDriver->dbCmd(handle, text.c_str()) != SUCCEED ||
        FPlainDriver->dbSqlExec(handle) != SUCCEED) {
        CheckDBLibError(lcExecute, text);
        throw EDsSQLException(Format(SSQLError1, text));
    }
    // A batch can hold several commands. The rows of each are thrown away, and the loop goes on
    // while dbMoreCmds reports another; errors that arrive on the way are raised by the check
    // after the loop.
    do {
        FPlainDriver->dbResults(handle);
        FPlainDriver->dbCanQuery(handle);
    } while (FPlainDriver->dbMoreCmds(handle) != 0);
    CheckDBLibError(lcExecute, text);
    LogMessage(lcExecute, text);
}

PDBPROCESS TDsDBLibConnection::GetConnectionHandle() {
    if (FProtocol == "mssql" && FHandle && FPlainDriver->dbDead(FHandle)) {
        // A transaction died with the session: going on in a new one would
        // store the rest of its changes alone. The connection stays dead
        // until it is closed.
        if (!FAutoCommit && FTransactIsolationLevel != tiNone)
            throw EDsSQLException(
                "The connection to the server was lost inside a transaction; its changes are lost");
        FPlainDriver->dbClose(FHandle);
        FHandle = nullptr;
        // Open returns at once unless the connection counts as closed, so the flag is set by hand.
        // The new login then restores database, text limits and isolation level.
        FClosed = true;
        Open();
    }
    // Tests the handle and not IsClosed, because Open runs statements through here before the
    // connection is marked open.
    if (!FHandle) throw EDsSQLException(SConnectionIsNotOpened);
    return FHandle;
}

namespace {
const char* IsolationText(TDsTransactIsolationLevel Level, bool MSSql) {
    switch (Level) {
        case tiReadUncommitted: return MSSql ? "READ UNCOMMITTED" : "0";
        case tiRepeatableRead: return MSSql ? "REPEATABLE READ" : "2";
        case tiSerializable: return MSSql ? "SERIALIZABLE" : "3";
        // Read committed also serves tiNone, which has no text of its own.
        default: return MSSql ? "READ COMMITTED" : "1";
    }
}
}  // namespace

void TDsDBLibConnection::ApplyTransactionIsolation() {
    InternalExecuteStatement(std::string("SET TRANSACTION ISOLATION LEVEL ") +
                             IsolationText(FTransactIsolationLevel, FProtocol == "mssql"));
}

void TDsDBLibConnection::StartTransaction() { InternalExecuteStatement("begin transaction"); }

void TDsDBLibConnection::RestartTransaction() {
    if (!IsClosed() && !FAutoCommit && FTransactIsolationLevel != tiNone) StartTransaction();
}

void TDsDBLibConnection::SetAutoCommit(bool Value) {
    // A repeated false must not get as far as RestartTransaction, which would begin a second
    // transaction inside the open one.
    if (Value == FAutoCommit) return;
    if (Value && !IsClosed()) InternalExecuteStatement("commit");
    FAutoCommit = Value;
    RestartTransaction();
}

void TDsDBLibConnection::SetTransactionIsolation(TDsTransactIsolationLevel Level) {
    if (Level == FTransactIsolationLevel) return;
    // The test uses the old level, because that decides whether a transaction is open. Going from
    // tiNone to tiSerializable outside auto-commit sends no commit, only the new level and then
    // "begin transaction".
    if (!IsClosed() && !FAutoCommit && FTransactIsolationLevel != tiNone)
        InternalExecuteStatement("commit");
    FTransactIsolationLevel = Level;
    NoteSessionChange();
    if (!IsClosed()) ApplyTransactionIsolation();
    RestartTransaction();
}

void TDsDBLibConnection::Commit() {
    if (FAutoCommit) throw Exception(SCannotUseCommit);
    InternalExecuteStatement("commit");
    StartTransaction();
}

void TDsDBLibConnection::Rollback() {
    if (FAutoCommit) throw Exception(SCannotUseRollBack);
    InternalExecuteStatement("rollback");
    StartTransaction();
}

void TDsDBLibConnection::Close() {
    if (IsClosed()) return;
    std::string logText;
    try {
        // dbDead is asked first because GetConnectionHandle could otherwise open a lost mssql
        // session again just to roll back and close it.
        if (FHandle && !FPlainDriver->dbDead(FHandle))
            InternalExecuteStatement("if @@trancount > 0 rollback");
    } catch (...) {
        // The handle is closed below whatever the rollback said.
    }
    logText = Format("CLOSE CONNECTION TO \"%s\" DATABASE \"%s\"", FHostName, FDatabase);
    if (FHandle) FPlainDriver->dbClose(FHandle);
    FHandle = nullptr;
    TDsAbstractConnection::Close();
    // Checked last, when the handle is already gone, so an error raised here does not keep the
    // connection open.
    CheckDBLibError(lcDisconnect, logText);
    LogMessage(lcDisconnect, logText);
}

IDsStatementPtr TDsDBLibConnection::CreateRegularStatement(const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsDBLibStatement>(As<IDsConnection>(), Info);
}

IDsPreparedStatementPtr TDsDBLibConnection::CreatePreparedStatement(const std::string& SQL,
                                                                    const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsDBLibPreparedStatementEmulated>(As<IDsConnection>(), SQL, Info);
}

IDsCallableStatementPtr TDsDBLibConnection::CreateCallableStatement(const std::string& SQL,
                                                                    const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsDBLibCallableStatement>(As<IDsConnection>(), SQL, Info);
}

std::string TDsDBLibConnection::NativeSQL(const std::string& SQL) { return SQL; }
void TDsDBLibConnection::SetReadOnly(bool Value) { FReadOnly = Value; }

void TDsDBLibConnection::SetCatalog(const std::string& Value) {
    if (Value.empty() || IsClosed()) return;
    const std::string logText = Format("SET CATALOG %s", Value);
    if (FPlainDriver->dbUse(FHandle, Value.c_str()) != SUCCEED) {
        CheckDBLibError(lcOther, logText);
        throw EDsSQLException(Format(SSQLError1, logText));
    }
    LogMessage(lcOther, logText);
}

std::string TDsDBLibConnection::GetCatalog() {
    if (IsClosed()) return std::string();
    const char* name = FPlainDriver->dbName(FHandle);
    // The name is copied before the check makes further library calls, as the pointer belongs to
    // the library. A null name becomes an empty text.
    const std::string result = name ? name : "";
    CheckDBLibError(lcOther, "GETCATALOG");
    return result;
}

EDsSQLWarningPtr TDsDBLibConnection::GetWarnings() { return nullptr; }
void TDsDBLibConnection::ClearWarnings() {}

std::string TDsDBLibConnection::EscapeString(const std::string& Value) {
    std::string result;
    result.reserve(Value.size());
    for (char c : Value) {
        // O'Neil becomes O''Neil. The surrounding quotes are left to the caller.
        if (c == '\'') result += '\'';
        result += c;
    }
    return result;
}

IDsDBLibPlainDriverPtr TDsDBLibConnection::GetPlainDriver() { return FPlainDriver; }
