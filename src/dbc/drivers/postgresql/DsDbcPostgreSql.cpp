#include "dbc/drivers/postgresql/DsDbcPostgreSql.h"

#include <poll.h>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlMetadata.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlStatement.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlUtils.h"
#include "dbc/drivers/postgresql/DsPostgreSqlAnalyser.h"
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"

using namespace PostgreSqlClient;

namespace {

constexpr int32_t PostgreSQLDefaultPort = 5432;
// Two-phase transaction ids are cut to this many characters.
constexpr size_t MaxTransactionIdLength = 200;

// Value for a connection-info text: as it is, or in apostrophes with
// backslash escapes when the client would otherwise read it wrongly.
std::string ConnInfoValue(const std::string& Value) {
    if (!Value.empty() && Value.find_first_of(" \t\r\n'\\") == std::string::npos) return Value;
    std::string result = "'";
    for (const char ch : Value) {
        if (ch == '\'' || ch == '\\') result += '\\';
        result += ch;
    }
    return result + "'";
}

// Value in apostrophes, inner apostrophes doubled.
std::string TextLiteral(const std::string& Value) {
    std::string result = "'";
    for (const char ch : Value) {
        if (ch == '\'') result += '\'';
        result += ch;
    }
    return result + "'";
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsPostgreSQLDriver

TDsPostgreSQLDriver::TDsPostgreSQLDriver()
    : FPostgreSQL7PlainDriver(std::make_shared<TDsPostgreSQL7PlainDriver>()),
      FPostgreSQL8PlainDriver(std::make_shared<TDsPostgreSQL8PlainDriver>()) {}

TStringDynArray TDsPostgreSQLDriver::GetSupportedProtocols() {
    return {"postgresql", FPostgreSQL7PlainDriver->GetProtocol(),
            FPostgreSQL8PlainDriver->GetProtocol()};
}

IDsConnectionPtr TDsPostgreSQLDriver::Connect(const std::string& Url, const TStrings* Info) {
    IDsPostgreSQLPlainDriverPtr plainDriver = GetPlainDriver(Url);
    std::string hostName, database, userName, password;
    int32_t port = 0;
    TStringList properties;
    ResolveDatabaseUrl(Url, Info, hostName, port, database, userName, password, properties);
    return std::make_shared<TDsPostgreSQLConnection>(As<IDsDriver>(), Url, plainDriver, hostName,
                                                     port, database, userName, password,
                                                     &properties);
}

int32_t TDsPostgreSQLDriver::GetMajorVersion() { return 1; }
int32_t TDsPostgreSQLDriver::GetMinorVersion() { return 3; }

IDsTokenizerPtr TDsPostgreSQLDriver::GetTokenizer() {
    if (!FTokenizer) FTokenizer = std::make_shared<TDsPostgreSQLTokenizer>();
    return FTokenizer;
}

IDsStatementAnalyserPtr TDsPostgreSQLDriver::GetStatementAnalyser() {
    if (!FAnalyser) FAnalyser = std::make_shared<TDsPostgreSQLStatementAnalyser>();
    return FAnalyser;
}

IDsPostgreSQLPlainDriverPtr TDsPostgreSQLDriver::GetPlainDriver(const std::string& Url) {
    const std::string protocol = GetProtocolFromUrl(Url, GetSupportedProtocols());
    IDsPostgreSQLPlainDriverPtr result = protocol == FPostgreSQL7PlainDriver->GetProtocol()
                                             ? FPostgreSQL7PlainDriver
                                             : FPostgreSQL8PlainDriver;
    result->Initialize();
    return result;
}

const IDsDriverPtr& RegisterPostgreSqlDriver() {
    static const IDsDriverPtr driver = std::make_shared<TDsPostgreSQLDriver>();
    DriverManager()->RegisterDriver(driver);
    return driver;
}

void PostgreSQLNoticeProcessor(void*, const char* Message) {
    // Called from inside the client library: nothing may escape.
    try {
        DriverManager()->LogMessage(lcOther, "Postgres NOTICE", Message ? Message : "");
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLConnection

TDsPostgreSQLConnection::TDsPostgreSQLConnection(
    const IDsDriverPtr& Driver, const std::string& Url,
    const IDsPostgreSQLPlainDriverPtr& PlainDriver, const std::string& HostName, int32_t Port,
    const std::string& Database, const std::string& User, const std::string& Password,
    const TStrings* Info)
    : TDsAbstractConnection(Driver, Url, nullptr, HostName, Port, Database, User, Password, Info),
      FPlainDriver(PlainDriver),
      FDriverManager(DriverManager()) {
    FMetadata = std::make_shared<TDsPostgreSQLDatabaseMetadata>(this, Url, FInfo.get());
    if (FPort == 0) FPort = PostgreSQLDefaultPort;
    FBeginRequired = TextToBoolean(DefineStatementParameter(nullptr, FInfo.get(), "beginreq", "true"));
    FOidAsBlob = TextToBoolean(FInfo->GetValue("oidasblob"));
    FClientCodepage = Trim(FInfo->GetValue("codepage"));
    FCharacterSetCode = LookupCharacterSetCode(FClientCodepage);
    FTransactIsolationLevel = tiNone;
}

TDsPostgreSQLConnection::~TDsPostgreSQLConnection() {
    try {
        if (!IsClosed()) Close();
    } catch (...) {
        // A destructor does not raise; the handle is gone either way.
    }
    if (FHandle) FPlainDriver->Finish(FHandle);
}

std::string TDsPostgreSQLConnection::BuildConnectionInfo() const {
    std::string result =
        Format(IsIpAddress(FHostName) ? "hostaddr=%s port=%d dbname=%s user=%s password=%s"
                                      : "host=%s port=%d dbname=%s user=%s password=%s",
               ConnInfoValue(FHostName), FPort, ConnInfoValue(FDatabase), ConnInfoValue(FUser),
               ConnInfoValue(FPassword));
    const std::string sslMode = FInfo->GetValue("sslmode");
    const std::string requireSsl = FInfo->GetValue("requiressl");
    if (!sslMode.empty())
        result += " sslmode=" + ConnInfoValue(sslMode);
    else if (!requireSsl.empty())
        result += " requiressl=" + ConnInfoValue(requireSsl);
    const int32_t timeout = StrToIntDef(FInfo->GetValue("timeout"), -1);
    if (timeout >= 0) result += Format(" connect_timeout=%d", timeout);
    return result;
}

void TDsPostgreSQLConnection::LogMessage(TDsLoggingCategory Category, const std::string& Msg) {
    FDriverManager->LogMessage(Category, FPlainDriver->GetProtocol(), Msg);
}

void TDsPostgreSQLConnection::RunControlStatement(const std::string& SQL) {
    PPGresult result = FPlainDriver->Exec(FHandle, SQL.c_str());
    RaiseOnPostgreSQLError(nullptr, FPlainDriver, FHandle, lcExecute, SQL, result);
    if (result) FPlainDriver->Clear(result);
    LogMessage(lcExecute, SQL);
}

void TDsPostgreSQLConnection::StartTransactionBlock() {
    if (FTransactIsolationLevel == tiNone) return;
    if (FTransactIsolationLevel != tiReadCommitted && FTransactIsolationLevel != tiSerializable)
        throw EDsSQLException(SIsolationIsNotSupported);
    if (FBeginRequired) RunControlStatement("BEGIN");
    RunControlStatement(FTransactIsolationLevel == tiReadCommitted
                            ? "SET TRANSACTION ISOLATION LEVEL READ COMMITTED"
                            : "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE");
}

void TDsPostgreSQLConnection::KeepTransactionBlock(const std::string& SQL) {
    constexpr int TransactionIdle = 0;
    constexpr int TransactionOpen = 2;
    constexpr int TransactionFailed = 3;
    if (IsClosed() || !FHandle) return;
    if (FTransactIsolationLevel == tiNone) {
        const int status = FPlainDriver->TransactionStatus(FHandle);
        FTextTransaction = FAutoCommit && (status == TransactionOpen || status == TransactionFailed);
        return;
    }
    if (!FBeginRequired) return;
    if (FPlainDriver->TransactionStatus(FHandle) != TransactionIdle) {
        // The block stands open for every statement at a level: one the
        // caller begins by text in auto-commit is the caller's from here.
        if (FAutoCommit && BeginsTransaction(SQL)) FTextTransaction = true;
        return;
    }
    FTextTransaction = false;
    NoteTransactionEnded();
    StartNextTransactionBlock();
}

void TDsPostgreSQLConnection::ReadUnaskedInput() {
    constexpr int TransactionActive = 1;
    if (!FHandle || FPlainDriver->Status(FHandle) == CONNECTION_BAD ||
        FPlainDriver->TransactionStatus(FHandle) == TransactionActive)
        return;
    // A few reads at most: the server's last word, then the end of the
    // link, which follows it at once. Nothing waiting, nothing is waited for;
    // once something came unasked, the end of the link is waited for a
    // moment.
    for (int read = 0; read < 4; ++read) {
        const int socket = FPlainDriver->Socket(FHandle);
        if (socket < 0) return;
        pollfd link{socket, POLLIN, 0};
        if (::poll(&link, 1, read == 0 ? 0 : 200) <= 0) return;
        if (FPlainDriver->ConsumeInput(FHandle) == 0 || FPlainDriver->Status(FHandle) == CONNECTION_BAD) return;
    }
}

void TDsPostgreSQLConnection::NoteStatementSending() {
    ReadUnaskedInput();
    FLastStatementNotSent = FHandle && FPlainDriver->Status(FHandle) == CONNECTION_BAD;
}

void TDsPostgreSQLConnection::StartNextTransactionBlock() {
    try {
        StartTransactionBlock();
    } catch (const std::exception&) {
        if (FPlainDriver->Status(FHandle) != CONNECTION_BAD) throw;
    }
}

void TDsPostgreSQLConnection::Open() {
    if (!IsClosed()) return;
    RefuseZeroBytesToConnectWith();
    const std::string logMessage = Format("CONNECT TO \"%s\" AS USER \"%s\"", FDatabase, FUser);
    if (FHandle) {
        // A handle left by a connection that went bad.
        FPlainDriver->Finish(FHandle);
        FHandle = nullptr;
    }
    FHandle = FPlainDriver->Connectdb(BuildConnectionInfo().c_str());
    try {
        if (!FHandle || FPlainDriver->Status(FHandle) == CONNECTION_BAD) {
            RaiseOnPostgreSQLError(nullptr, FPlainDriver, FHandle, lcConnect, logMessage, nullptr);
            FDriverManager->LogError(lcConnect, FPlainDriver->GetProtocol(), logMessage, 0,
                                     SUnknownError);
            throw EDsSQLException(SCanNotConnectToServer);
        }
        LogMessage(lcConnect, logMessage);
        FPlainDriver->SetNoticeProcessor(FHandle, PostgreSQLNoticeProcessor, nullptr);
        if (!FClientCodepage.empty())
            RunControlStatement("SET CLIENT_ENCODING TO " + TextLiteral(FClientCodepage));
        StartTransactionBlock();
    } catch (...) {
        if (FHandle) FPlainDriver->Finish(FHandle);
        FHandle = nullptr;
        throw;
    }
    TDsAbstractConnection::Open();
}

bool TDsPostgreSQLConnection::GetAutoCommit() { return FAutoCommit && !FTextTransaction; }

void TDsPostgreSQLConnection::Close() {
    if (IsClosed()) return;
    FTextTransaction = false;
    FLastStatementNotSent = false;
    if (FHandle) FPlainDriver->Finish(FHandle);
    FHandle = nullptr;
    LogMessage(lcDisconnect, Format("DISCONNECT FROM \"%s\"", FDatabase));
    TDsAbstractConnection::Close();
}

void TDsPostgreSQLConnection::Commit() {
    if (IsClosed() || FTransactIsolationLevel == tiNone) return;
    // The block ends here, one begun by text too.
    FTextTransaction = false;
    // A block the server aborted after an error of one of its statements
    // stores nothing: its COMMIT rolls it back.
    const bool aborted = FHandle && FPlainDriver->TransactionStatus(FHandle) == PgTransactionFailed;
    // On a link found lost before, the client sends nothing: the
    // transaction went with the session.
    ReadUnaskedInput();
    const bool lostBefore = FHandle && FPlainDriver->Status(FHandle) == CONNECTION_BAD;
    try {
        RunControlStatement("COMMIT");
    } catch (const std::exception& E) {
        // A commit that failed on a link found dead may have reached the
        // server and been stored, only its answer lost: it is not told as
        // failed, so that its work is not made twice.
        if (!lostBefore && FPlainDriver->Status(FHandle) == CONNECTION_BAD) RaiseCommitNotConfirmed(E);
        // One a live server refused (a deferred key) keeps its own error;
        // the server ended the transaction, and the next one begins, so
        // that what follows is not stored statement by statement.
        try {
            StartNextTransactionBlock();
        } catch (const std::exception&) {
            // The commit's error is the one to report.
        }
        throw;
    }
    StartNextTransactionBlock();
    if (aborted) throw EDsSQLException(STransactionRolledBack);
}

void TDsPostgreSQLConnection::Rollback() {
    if (IsClosed()) return;
    // Without a level no transaction block is open: every statement was
    // committed as it ran. A caller out of auto-commit meant to undo them.
    if (FTransactIsolationLevel == tiNone) {
        if (!FAutoCommit) throw EDsSQLException(SNoTransactionToRollBack);
        return;
    }
    FTextTransaction = false;
    ReadUnaskedInput();
    // On a link found lost before, the transaction went with the session,
    // where no commit can reach it: nothing is left to undo. A caller that
    // rolls back after a failed commit so learns that nothing was stored.
    if (FHandle && FPlainDriver->Status(FHandle) == CONNECTION_BAD) return;
    RunControlStatement("ROLLBACK");
    StartNextTransactionBlock();
}

bool TDsPostgreSQLConnection::BeginOwnTransaction() {
    constexpr int TransactionIdle = 0;
    if (IsClosed() || !FHandle || FTransactIsolationLevel != tiNone || !FAutoCommit) return false;
    // A block the caller began by text holds the statements already.
    if (FPlainDriver->TransactionStatus(FHandle) != TransactionIdle) return false;
    RunControlStatement("BEGIN");
    return true;
}

void TDsPostgreSQLConnection::EndOwnTransaction(bool Commit) {
    // Its statements saw the block open; it ends here.
    FTextTransaction = false;
    if (IsClosed() || !FHandle) return;
    if (!Commit) {
        RunControlStatement("ROLLBACK");
        return;
    }
    ReadUnaskedInput();
    const bool lostBefore = FPlainDriver->Status(FHandle) == CONNECTION_BAD;
    try {
        RunControlStatement("COMMIT");
    } catch (const std::exception& E) {
        // Its answer lost with the link, the commit may have been stored.
        if (!lostBefore && FPlainDriver->Status(FHandle) == CONNECTION_BAD) RaiseCommitNotConfirmed(E);
        throw;
    }
}

void TDsPostgreSQLConnection::PrepareTransaction(const std::string& TransactionId) {
    if (IsClosed() || FTransactIsolationLevel == tiNone) return;
    RunControlStatement("PREPARE TRANSACTION " +
                        TextLiteral(TransactionId.substr(0, MaxTransactionIdLength)));
    StartTransactionBlock();
}

void TDsPostgreSQLConnection::CommitPrepared(const std::string& TransactionId) {
    if (IsClosed() || FTransactIsolationLevel != tiNone) return;
    RunControlStatement("COMMIT PREPARED " +
                        TextLiteral(TransactionId.substr(0, MaxTransactionIdLength)));
    StartTransactionBlock();
}

void TDsPostgreSQLConnection::RollbackPrepared(const std::string& TransactionId) {
    if (IsClosed() || FTransactIsolationLevel != tiNone) return;
    RunControlStatement("ROLLBACK PREPARED " +
                        TextLiteral(TransactionId.substr(0, MaxTransactionIdLength)));
    StartTransactionBlock();
}

void TDsPostgreSQLConnection::SetTransactionIsolation(TDsTransactIsolationLevel Level) {
    if (Level == tiReadUncommitted || Level == tiRepeatableRead)
        throw EDsSQLException(SIsolationIsNotSupported);
    if (FTransactIsolationLevel != tiNone && !IsClosed()) {
        FTextTransaction = false;
        RunControlStatement("END");
    }
    TDsAbstractConnection::SetTransactionIsolation(Level);
    if (!IsClosed()) StartTransactionBlock();
}

IDsStatementPtr TDsPostgreSQLConnection::CreateRegularStatement(const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsPostgreSQLStatement>(FPlainDriver, Info, As<IDsConnection>());
}

IDsPreparedStatementPtr TDsPostgreSQLConnection::CreatePreparedStatement(const std::string& SQL,
                                                                         const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsPostgreSQLPreparedStatement>(FPlainDriver, Info, SQL,
                                                            As<IDsConnection>());
}

IDsSequencePtr TDsPostgreSQLConnection::CreateSequence(const std::string& Name,
                                                       int32_t BlockSize) {
    return std::make_shared<TDsPostgreSQLSequence>(As<IDsConnection>(), Name, BlockSize);
}

std::string TDsPostgreSQLConnection::TypeNameOfOid(TPGOid Oid) {
    if (IsClosed()) Open();
    if (!FTypeCache) {
        const int32_t major = ServerMajorVersion();
        const int32_t minor = ServerMinorVersion();
        const bool oldServer = major < 7 || (major == 7 && minor <= 2);
        const std::string sql =
            oldServer ? "SELECT oid, typname FROM pg_type WHERE oid<10000"
                      : "SELECT oid, typname, typbasetype FROM pg_type WHERE oid<10000 OR "
                        "typbasetype<>0 ORDER BY oid";
        PPGresult result = FPlainDriver->Exec(FHandle, sql.c_str());
        RaiseOnPostgreSQLError(this, FPlainDriver, FHandle, lcExecute, sql, result);
        LogMessage(lcExecute, sql);
        auto cache = std::make_unique<TStringList>();
        const int rows = FPlainDriver->Ntuples(result);
        for (int row = 0; row < rows; ++row) {
            const int32_t oid = StrToIntDef(FPlainDriver->Getvalue(result, row, 0), 0);
            std::string name = FPlainDriver->Getvalue(result, row, 1);
            if (!oldServer) {
                const int32_t baseOid = StrToIntDef(FPlainDriver->Getvalue(result, row, 2), 0);
                if (baseOid != 0) {
                    name.clear();
                    for (int i = 0; i < cache->GetCount(); ++i)
                        if (reinterpret_cast<intptr_t>(cache->GetObject(i)) == baseOid) {
                            name = cache->Get(i);
                            break;
                        }
                }
            }
            cache->AddObject(name, reinterpret_cast<TObject*>(static_cast<intptr_t>(oid)));
        }
        FPlainDriver->Clear(result);
        FTypeCache = std::move(cache);
    }
    for (int i = 0; i < FTypeCache->GetCount(); ++i)
        if (reinterpret_cast<intptr_t>(FTypeCache->GetObject(i)) == static_cast<intptr_t>(Oid))
            return FTypeCache->Get(i);
    return std::string();
}

TPGOid TDsPostgreSQLConnection::BaseTypeOf(TPGOid Oid, int32_t& Modifier) {
    // The server's own types (below the first object id it gives to what
    // is made later) are no domains.
    constexpr TPGOid FirstMadeOid = 10000;
    if (Oid < FirstMadeOid) return Oid;
    auto found = FBaseTypes.find(Oid);
    if (found == FBaseTypes.end()) {
        if (IsClosed()) Open();
        const int32_t major = ServerMajorVersion();
        if (major < 7 || (major == 7 && ServerMinorVersion() <= 2)) return Oid;
        TPGOid base = Oid;
        int32_t declared = -1;
        // A domain stands on a type made before it, so the walk ends; the
        // bound keeps a damaged catalogue from holding it.
        for (int depth = 0; depth < 64; ++depth) {
            const std::string sql = "SELECT typtype, typbasetype, typtypmod FROM pg_catalog.pg_type WHERE oid = " +
                                    std::to_string(base);
            PPGresult result = FPlainDriver->Exec(FHandle, sql.c_str());
            if (!result) return Oid;
            const bool read = FPlainDriver->ResultStatus(result) == PostgreSqlClient::PGRES_TUPLES_OK;
            const bool domain = read && FPlainDriver->Ntuples(result) == 1 &&
                                std::string_view(FPlainDriver->Getvalue(result, 0, 0)) == "d";
            const int64_t next = domain ? StrToInt64Def(FPlainDriver->Getvalue(result, 0, 1), 0) : 0;
            const int32_t modifier = domain ? StrToIntDef(FPlainDriver->Getvalue(result, 0, 2), -1) : -1;
            FPlainDriver->Clear(result);
            // Not read (the link lost, a transaction the server refuses
            // commands in): the type stands for itself this time, and is
            // asked again.
            if (!read) return Oid;
            if (!domain || next <= 0 || next > UINT32_MAX) break;
            if (declared < 0) declared = modifier;
            base = static_cast<TPGOid>(next);
        }
        found = FBaseTypes.emplace(Oid, std::make_pair(base, declared)).first;
    }
    if (Modifier < 0) Modifier = found->second.second;
    return found->second.first;
}

void TDsPostgreSQLConnection::ReadServerVersion() {
    if (IsClosed()) Open();
    const std::string sql = "SELECT version()";
    PPGresult result = FPlainDriver->Exec(FHandle, sql.c_str());
    RaiseOnPostgreSQLError(this, FPlainDriver, FHandle, lcExecute, sql, result);
    LogMessage(lcExecute, sql);
    const std::string text = result && FPlainDriver->Ntuples(result) > 0
                                 ? std::string(FPlainDriver->Getvalue(result, 0, 0))
                                 : std::string();
    if (result) FPlainDriver->Clear(result);
    auto words = SplitString(text, " ");
    if (words->GetCount() < 2) return;
    auto pieces = SplitString(words->Get(1), ".");
    if (pieces->GetCount() > 0) FServerMajor = StrToIntDef(pieces->Get(0), 0);
    FServerMinor = pieces->GetCount() > 1 ? LeadingDigitsValue(pieces->Get(1)) : 0;
}

int32_t TDsPostgreSQLConnection::ServerMajorVersion() {
    if (FServerMajor == 0 && FServerMinor == 0) ReadServerVersion();
    return FServerMajor;
}

int32_t TDsPostgreSQLConnection::ServerMinorVersion() {
    if (FServerMajor == 0 && FServerMinor == 0) ReadServerVersion();
    return FServerMinor;
}

bool TDsPostgreSQLConnection::OidAsBlob() { return FOidAsBlob; }
IDsPostgreSQLPlainDriverPtr TDsPostgreSQLConnection::GetPlainDriver() { return FPlainDriver; }
std::string TDsPostgreSQLConnection::EscapeString(const std::string& Value) {
    // The backslash escapes of the base let a quote end the literal where
    // the server takes backslashes as they are (standard strings, the
    // default): "x\' OR 1=1 --" ran as SQL. The client's escaping stops at
    // a zero byte, which would cut the value.
    if (Value.find('\0') != std::string::npos)
        throw EDsSQLException("The text holds a zero byte, which no text of the server holds");
    if (IsClosed()) Open();
    if (std::string escaped; FPlainDriver->EscapeStringConn(FHandle, Value, escaped)) return escaped;
    return TDsAbstractConnection::EscapeString(Value);
}

PPGconn TDsPostgreSQLConnection::Handle() { return FHandle; }
uint8_t TDsPostgreSQLConnection::CharacterSetCode() { return FCharacterSetCode; }

// ---------------------------------------------------------------------------
// TDsPostgreSQLSequence

std::string TDsPostgreSQLSequence::NameLiteral() const { return TextLiteral(FName); }

int64_t TDsPostgreSQLSequence::QueryValue(const char* Function) {
    IDsStatementPtr statement = FConnection->CreateStatement();
    IDsResultSetPtr resultSet =
        statement->ExecuteQuery(Format("SELECT %s(%s)", Function, NameLiteral()));
    if (!resultSet) throw EDsSQLException(Format(SSequenceGaveNoValue, FName));
    int64_t value = 0;
    try {
        value = ValueRead(*resultSet);
    } catch (...) {
        resultSet->Close();
        statement->Close();
        throw;
    }
    resultSet->Close();
    statement->Close();
    return value;
}

int64_t TDsPostgreSQLSequence::GetCurrentValue() { return QueryValue("CURRVAL"); }
int64_t TDsPostgreSQLSequence::GetNextValue() { return QueryValue("NEXTVAL"); }

std::string TDsPostgreSQLSequence::CurrentValueExpression() {
    return Format(" CURRVAL(%s) ", NameLiteral());
}

std::string TDsPostgreSQLSequence::NextValueExpression() {
    return Format(" NEXTVAL(%s) ", NameLiteral());
}
