/*
 * Logs on to Oracle through OCI and hands out statements and sequences that work over that
 * session. The driver splits a URL into its parts, and the connection's constructor opens at once,
 * so Connect returns a logged-on connection or throws. Open builds the handles, logs on and then
 * starts a transaction; Close takes this down again but keeps the environment handle for a later
 * Open. The connection's OCI steps share one error handle, which CheckOracleError uses to turn a
 * bad status into an exception. Sequences hold no OCI state and read their values with ordinary
 * queries.
 */
#include "dbc/drivers/oracle/DsDbcOracle.h"

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/oracle/DsDbcOracleMetadata.h"
#include "dbc/drivers/oracle/DsDbcOracleStatement.h"
#include "dbc/drivers/oracle/DsDbcOracleUtils.h"
#include "dbc/drivers/oracle/DsOracleAnalyser.h"
#include "dbc/drivers/oracle/DsOracleToken.h"

// ---------------------------------------------------------------------------
// TDsOracleDriver

TDsOracleDriver::TDsOracleDriver() : FPlainDriver(std::make_shared<TDsOracle9iPlainDriver>()) {}

TStringDynArray TDsOracleDriver::GetSupportedProtocols() {
    return {"oracle", FPlainDriver->GetProtocol()};
}

IDsConnectionPtr TDsOracleDriver::Connect(const std::string& Url, const TStrings* Info) {
    // The plain driver is initialised before the connection is built, because the connection's
    // constructor already calls OCI through it.
    IDsOraclePlainDriverPtr plainDriver = GetPlainDriver(Url);
    std::string hostName, database, userName, password;
    int32_t port = 0;
    TStringList properties;
    ResolveDatabaseUrl(Url, Info, hostName, port, database, userName, password, properties);
    return std::make_shared<TDsOracleConnection>(As<IDsDriver>(), Url, plainDriver, hostName, port,
                                                 database, userName, password, &properties);
}

int32_t TDsOracleDriver::GetMajorVersion() { return 1; }
int32_t TDsOracleDriver::GetMinorVersion() { return 0; }

IDsTokenizerPtr TDsOracleDriver::GetTokenizer() {
    if (!FTokenizer) FTokenizer = std::make_shared<TDsOracleTokenizer>();
    return FTokenizer;
}

IDsStatementAnalyserPtr TDsOracleDriver::GetStatementAnalyser() {
    if (!FAnalyser) FAnalyser = std::make_shared<TDsOracleStatementAnalyser>();
    return FAnalyser;
}

IDsOraclePlainDriverPtr TDsOracleDriver::GetPlainDriver(const std::string& Url) {
    // The returned protocol is dropped: both protocol names lead to the same plain driver, so the
    // URL does not choose one.
    GetProtocolFromUrl(Url, GetSupportedProtocols());
    FPlainDriver->Initialize();
    return FPlainDriver;
}

const IDsDriverPtr& RegisterOracleDriver() {
    // The static local is built once, on the first call, and the returned reference stays valid
    // until the program shuts down.
    static const IDsDriverPtr driver = std::make_shared<TDsOracleDriver>();
    DriverManager()->RegisterDriver(driver);
    return driver;
}

// ---------------------------------------------------------------------------
// TDsOracleConnection

namespace {

// LogText only labels log entries and errors; it is not run as SQL. What sets the isolation level
// is Flags, passed to OCITransStart.
struct TIsolationStart {
    const char* LogText;
    ub4 Flags;
};

TIsolationStart IsolationStart(TDsTransactIsolationLevel Level) {
    switch (Level) {
        case tiRepeatableRead:
            return {"SET TRANSACTION ISOLATION LEVEL READWRITE", OCI_TRANS_READWRITE};
        case tiSerializable:
            return {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", OCI_TRANS_SERIALIZABLE};
        // tiNone, the level a new connection starts with, lands here and leaves the choice to the
        // server's default. tiReadUncommitted does not get this far, since StartTransaction throws
        // first.
        default:
            return {"SET TRANSACTION ISOLATION LEVEL DEFAULT", OCI_DEFAULT};
    }
}

}  // namespace

TDsOracleConnection::TDsOracleConnection(const IDsDriverPtr& Driver, const std::string& Url,
                                         const IDsOraclePlainDriverPtr& PlainDriver,
                                         const std::string& HostName, int32_t Port,
                                         const std::string& Database, const std::string& User,
                                         const std::string& Password, const TStrings* Info)
    : TDsAbstractConnection(Driver, Url, nullptr, HostName, Port, Database, User, Password, Info),
      FPlainDriver(PlainDriver) {
    FMetadata = std::make_shared<TDsOracleDatabaseMetadata>(this, Url, FInfo.get());
    FAutoCommit = true;
    // Must be set before Open below, which starts a transaction with this level.
    FTransactIsolationLevel = tiNone;
    FClientCodePage = Trim(FInfo->GetValue("codepage"));
    Open();
}

TDsOracleConnection::~TDsOracleConnection() {
    try {
        if (!IsClosed()) Close();
    } catch (...) {
        // A destructor does not raise; the handles are released below.
    }
    // Freed last, since the other handles were allocated from this environment. Close leaves it
    // alone so that a reopened connection can use it again.
    if (FEnvironmentHandle) FPlainDriver->OCIHandleFree(FEnvironmentHandle, OCI_HTYPE_ENV);
}

void TDsOracleConnection::LogMessage(TDsLoggingCategory Category, const std::string& Msg) {
    DriverManager()->LogMessage(Category, FPlainDriver->GetProtocol(), Msg);
}

// Takes the member by reference and nulls it, so a second call does nothing. A handle that was
// never allocated is skipped too.
void TDsOracleConnection::FreeHandle(OCIHandle*& Handle, ub4 Type) {
    if (Handle) FPlainDriver->OCIHandleFree(Handle, Type);
    Handle = nullptr;
}

void TDsOracleConnection::Open() {
    if (!IsClosed()) return;
    // Runs before the first handle is allocated, so a refusal here leaves nothing to release.
    RefuseZeroBytesToConnectWith();
    const std::string logText = Format("CONNECT TO \"%s\" AS USER \"%s\"", FDatabase, FUser);
    if (!FEnvironmentHandle) FPlainDriver->OCIEnvInit(&FEnvironmentHandle, OCI_DEFAULT, 0, nullptr);
    FErrorHandle = nullptr;
    FPlainDriver->OCIHandleAlloc(FEnvironmentHandle, &FErrorHandle, OCI_HTYPE_ERROR, 0, nullptr);
    FServerHandle = nullptr;
    FPlainDriver->OCIHandleAlloc(FEnvironmentHandle, &FServerHandle, OCI_HTYPE_SERVER, 0, nullptr);
    FContextHandle = nullptr;
    FPlainDriver->OCIHandleAlloc(FEnvironmentHandle, &FContextHandle, OCI_HTYPE_SVCCTX, 0, nullptr);
    // Nulled before the try because the session handle is allocated only after a successful
    // attach. If the attach fails, the catch block finds null here and skips it.
    FSessionHandle = nullptr;
    try {
        sword status = FPlainDriver->OCIServerAttach(
            FServerHandle, FErrorHandle, reinterpret_cast<const OraText*>(FDatabase.c_str()),
            static_cast<sb4>(FDatabase.size()), OCI_DEFAULT);
        CheckOracleError(FPlainDriver, FErrorHandle, status, lcConnect, logText);
        // The context must know its server before OCISessionBegin can log on through it.
        FPlainDriver->OCIAttrSet(FContextHandle, OCI_HTYPE_SVCCTX, FServerHandle, 0,
                                 OCI_ATTR_SERVER, FErrorHandle);
        FPlainDriver->OCIHandleAlloc(FEnvironmentHandle, &FSessionHandle, OCI_HTYPE_SESSION, 0,
                                     nullptr);
        FPlainDriver->OCIAttrSet(FSessionHandle, OCI_HTYPE_SESSION, FUser.data(),
                                 static_cast<ub4>(FUser.size()), OCI_ATTR_USERNAME, FErrorHandle);
        FPlainDriver->OCIAttrSet(FSessionHandle, OCI_HTYPE_SESSION, FPassword.data(),
                                 static_cast<ub4>(FPassword.size()), OCI_ATTR_PASSWORD,
                                 FErrorHandle);
        status = FPlainDriver->OCISessionBegin(FContextHandle, FErrorHandle, FSessionHandle,
                                               OCI_CRED_RDBMS, OCI_DEFAULT);
        CheckOracleError(FPlainDriver, FErrorHandle, status, lcConnect, logText);
    } catch (...) {
        // The attachment never happened or the logon was refused: the next
        // Open starts from fresh handles.
        FreeHandle(FSessionHandle, OCI_HTYPE_SESSION);
        FreeHandle(FContextHandle, OCI_HTYPE_SVCCTX);
        FreeHandle(FErrorHandle, OCI_HTYPE_ERROR);
        FreeHandle(FServerHandle, OCI_HTYPE_SERVER);
        throw;
    }
    // Ties the logged-on session to the context, so later calls that take only the context run as
    // this user.
    FPlainDriver->OCIAttrSet(FContextHandle, OCI_HTYPE_SVCCTX, FSessionHandle, 0,
                             OCI_ATTR_SESSION, FErrorHandle);
    LogMessage(lcConnect, logText);
    // Comes before StartTransaction because the cleanup below relies on Close, which returns at
    // once while IsClosed() is true.
    TDsAbstractConnection::Open();
    try {
        StartTransaction();
    } catch (...) {
        Close();
        throw;
    }
}

// Overwrites FTransactionHandle without freeing it, so callers must arrive with no live
// transaction handle. Open runs after construction or Close, and SetTransactionIsolation frees the
// old one first.
void TDsOracleConnection::StartTransaction() {
    if (FTransactIsolationLevel == tiReadUncommitted)
        throw EDsSQLException(SIsolationIsNotSupported);
    const TIsolationStart start = IsolationStart(FTransactIsolationLevel);
    FTransactionHandle = nullptr;
    FPlainDriver->OCIHandleAlloc(FEnvironmentHandle, &FTransactionHandle, OCI_HTYPE_TRANS, 0,
                                 nullptr);
    // The new handle has to be set on the context first, as OCITransStart receives only the
    // context and works on the transaction attached to it.
    FPlainDriver->OCIAttrSet(FContextHandle, OCI_HTYPE_SVCCTX, FTransactionHandle, 0,
                             OCI_ATTR_TRANS, FErrorHandle);
    const sword status =
        FPlainDriver->OCITransStart(FContextHandle, FErrorHandle, 0, start.Flags);
    CheckOracleError(FPlainDriver, FErrorHandle, status, lcExecute, start.LogText);
    LogMessage(lcExecute, start.LogText);
}

void TDsOracleConnection::Close() {
    if (IsClosed()) return;
    const std::string logText = Format("DISCONNECT FROM \"%s\"", FDatabase);
    // Every handle is released even when the server refuses a step; the
    // first refusal is raised afterwards.
    std::exception_ptr failure;
    // The OCI call has already run when its status arrives here, so a failure cannot stop the
    // steps that follow. If both the rollback and the detach fail, the rollback's error is kept
    // and the detach's is dropped.
    auto step = [&](sword Status) {
        try {
            CheckOracleError(FPlainDriver, FErrorHandle, Status, lcDisconnect, logText);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    if (FTransactionHandle) {
        step(FPlainDriver->OCITransRollback(FContextHandle, FErrorHandle, OCI_DEFAULT));
        FreeHandle(FTransactionHandle, OCI_HTYPE_TRANS);
    }
    step(FPlainDriver->OCISessionEnd(FContextHandle, FErrorHandle, FSessionHandle, OCI_DEFAULT));
    step(FPlainDriver->OCIServerDetach(FServerHandle, FErrorHandle, OCI_DEFAULT));
    FreeHandle(FSessionHandle, OCI_HTYPE_SESSION);
    FreeHandle(FContextHandle, OCI_HTYPE_SVCCTX);
    FreeHandle(FServerHandle, OCI_HTYPE_SERVER);
    // Goes last because the steps above read their error details from it.
    FreeHandle(FErrorHandle, OCI_HTYPE_ERROR);
    LogMessage(lcDisconnect, logText);
    // Runs before the rethrow, so a caller that catches the failure still holds a closed
    // connection.
    TDsAbstractConnection::Close();
    if (failure) std::rethrow_exception(failure);
}

// Does nothing on a closed connection. The transaction handle stays attached to the context
// afterwards; no new one is allocated here.
void TDsOracleConnection::Commit() {
    if (IsClosed()) return;
    const sword status = FPlainDriver->OCITransCommit(FContextHandle, FErrorHandle, OCI_DEFAULT);
    CheckOracleError(FPlainDriver, FErrorHandle, status, lcExecute, "COMMIT");
    LogMessage(lcExecute, "COMMIT");
}

void TDsOracleConnection::Rollback() {
    if (IsClosed()) return;
    const sword status =
        FPlainDriver->OCITransRollback(FContextHandle, FErrorHandle, OCI_DEFAULT);
    CheckOracleError(FPlainDriver, FErrorHandle, status, lcExecute, "ROLLBACK");
    LogMessage(lcExecute, "ROLLBACK");
}

void TDsOracleConnection::SetTransactionIsolation(TDsTransactIsolationLevel Level) {
    // Asking for the current level returns early, so uncommitted work survives; a real change on
    // an open connection rolls it back.
    if (Level == FTransactIsolationLevel) return;
    if (Level == tiReadUncommitted) throw EDsSQLException(SIsolationIsNotSupported);
    // Done before the closed check, so a level chosen while closed is used by the next Open.
    TDsAbstractConnection::SetTransactionIsolation(Level);
    if (IsClosed()) return;
    const sword status =
        FPlainDriver->OCITransRollback(FContextHandle, FErrorHandle, OCI_DEFAULT);
    CheckOracleError(FPlainDriver, FErrorHandle, status, lcExecute, "END TRANSACTION");
    FreeHandle(FTransactionHandle, OCI_HTYPE_TRANS);
    LogMessage(lcExecute, "END TRANSACTION");
    StartTransaction();
}

// Only remembered for GetCatalog; nothing is sent to the server.
void TDsOracleConnection::SetCatalog(const std::string& Value) { FCatalog = Value; }
std::string TDsOracleConnection::GetCatalog() { return FCatalog; }

// For example, it's becomes it''s.
std::string TDsOracleConnection::EscapeString(const std::string& Value) {
    return DoubledQuotes(Value, '\'');
}

IDsStatementPtr TDsOracleConnection::CreateRegularStatement(const TStrings* Info) {
    // A closed connection is reopened silently, which means a new session and a new transaction.
    if (IsClosed()) Open();
    return std::make_shared<TDsOracleStatement>(FPlainDriver, As<IDsConnection>(), Info);
}

IDsPreparedStatementPtr TDsOracleConnection::CreatePreparedStatement(const std::string& SQL,
                                                                     const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsOraclePreparedStatement>(FPlainDriver, As<IDsConnection>(), SQL,
                                                        Info);
}

IDsSequencePtr TDsOracleConnection::CreateSequence(const std::string& Name, int32_t BlockSize) {
    return std::make_shared<TDsOracleSequence>(As<IDsConnection>(), Name, BlockSize);
}

IDsOraclePlainDriverPtr TDsOracleConnection::GetPlainDriver() { return FPlainDriver; }
// The connection keeps ownership of these handles. Callers should fetch them afresh rather than
// store them: Close nulls all but the environment, and SetTransactionIsolation replaces the
// transaction handle.
OCIHandle* TDsOracleConnection::GetEnvironmentHandle() { return FEnvironmentHandle; }
OCIHandle* TDsOracleConnection::GetContextHandle() { return FContextHandle; }
OCIHandle* TDsOracleConnection::GetErrorHandle() { return FErrorHandle; }
OCIHandle* TDsOracleConnection::GetServerHandle() { return FServerHandle; }
OCIHandle* TDsOracleConnection::GetSessionHandle() { return FSessionHandle; }
OCIHandle* TDsOracleConnection::GetTransactionHandle() { return FTransactionHandle; }

// ---------------------------------------------------------------------------
// TDsOracleSequence

std::string TDsOracleSequence::GetCurrentValueSQL() {
    // FName goes in unchanged, so ORDER_SEQ gives SELECT ORDER_SEQ.CURRVAL FROM DUAL.
    return Format("SELECT %s.CURRVAL FROM DUAL", FName);
}

std::string TDsOracleSequence::GetNextValueSQL() {
    return Format("SELECT %s.NEXTVAL FROM DUAL", FName);
}

// These fragments are for embedding in a larger statement, which saves a separate query.
std::string TDsOracleSequence::CurrentValueExpression() { return FName + ".CURRVAL"; }
std::string TDsOracleSequence::NextValueExpression() { return FName + ".NEXTVAL"; }

int64_t TDsOracleSequence::ReadValue(const std::string& SQL) {
    IDsStatementPtr statement = FConnection->CreateStatement();
    IDsResultSetPtr rows = statement->ExecuteQuery(SQL);
    int64_t result = 0;
    try {
        // The value is copied into a local so that the rows, and then their statement, can be
        // closed before returning. A failed read closes both in the same order and passes the
        // error on.
        result = ValueRead(*rows);
    } catch (...) {
        rows->Close();
        statement->Close();
        throw;
    }
    rows->Close();
    statement->Close();
    return result;
}

// Oracle defines CURRVAL per session: it raises an error until NEXTVAL has been used in this
// session, so a reopened connection must call GetNextValue first.
int64_t TDsOracleSequence::GetCurrentValue() { return ReadValue(GetCurrentValueSQL()); }
// Each call advances the sequence, and a rollback does not give the number back, so gaps are
// normal.
int64_t TDsOracleSequence::GetNextValue() { return ReadValue(GetNextValueSQL()); }
