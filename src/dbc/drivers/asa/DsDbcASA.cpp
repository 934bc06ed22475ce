/*
 * Turns a database URL into an ASA connection and carries that connection through its life on the
 * server: connect, transaction options, commit or rollback, disconnect. The driver finds the plain
 * driver of the URL's protocol and hands it to a new, closed connection. Open, called directly or
 * by the first statement made, builds the connect string, prepares the communication area and
 * sends the options. FHandle points to that area from its preparation until Close or a failed
 * Open; the server calls go through it, and CheckSQLCA reads their outcome from it.
 */
#include "dbc/drivers/asa/DsDbcASA.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/asa/DsDbcASAMetadata.h"
#include "dbc/drivers/asa/DsDbcASAStatement.h"
#include "dbc/drivers/asa/DsDbcASAUtils.h"
#include "dbc/drivers/dblib/DsSybaseAnalyser.h"
#include "dbc/drivers/dblib/DsSybaseToken.h"

// ---------------------------------------------------------------------------
// TDsASADriver

TDsASADriver::TDsASADriver()
    : FASA7PlainDriver(std::make_shared<TDsASA7PlainDriver>()),
      FASA8PlainDriver(std::make_shared<TDsASA8PlainDriver>()),
      FASA9PlainDriver(std::make_shared<TDsASA9PlainDriver>()) {}

TStringDynArray TDsASADriver::GetSupportedProtocols() {
    return {FASA7PlainDriver->GetProtocol(), FASA8PlainDriver->GetProtocol(),
            FASA9PlainDriver->GetProtocol()};
}

IDsConnectionPtr TDsASADriver::Connect(const std::string& Url, const TStrings* Info) {
    std::string hostName, database, userName, password;
    int32_t port = 0;
    TStringList properties;
    ResolveDatabaseUrl(Url, Info, hostName, port, database, userName, password, properties);
    // An unsupported protocol raises here, before a connection object exists.
    IDsASAPlainDriverPtr plainDriver = GetPlainDriver(Url);
    return std::make_shared<TDsASAConnection>(As<IDsDriver>(), Url, plainDriver, hostName, port,
                                              database, userName, password, &properties);
}

int32_t TDsASADriver::GetMajorVersion() { return 1; }
int32_t TDsASADriver::GetMinorVersion() { return 0; }

IDsTokenizerPtr TDsASADriver::GetTokenizer() {
    // Made on the first call and kept, so later callers share one tokenizer; the dialect argument
    // is what fits the shared Sybase tokenizer to ASA.
    if (!FTokenizer) FTokenizer = std::make_shared<TDsSybaseTokenizer>(TDsSybaseDialect::ASA);
    return FTokenizer;
}

IDsStatementAnalyserPtr TDsASADriver::GetStatementAnalyser() {
    if (!FAnalyser) FAnalyser = std::make_shared<TDsSybaseStatementAnalyser>();
    return FAnalyser;
}

IDsASAPlainDriverPtr TDsASADriver::GetPlainDriver(const std::string& Url) {
    const std::string protocol = GetProtocolFromUrl(Url, GetSupportedProtocols());
    for (const IDsASAPlainDriverPtr& plain : {FASA7PlainDriver, FASA8PlainDriver, FASA9PlainDriver})
        if (plain->GetProtocol() == protocol) {
            // The plain drivers are only constructed with the driver; the one that is needed is
            // initialised here, so a program using "ASA9" URLs does not need the libraries of the
            // other two.
            plain->Initialize();
            return plain;
        }
    throw EDsSQLException(Format(SUnsupportedProtocol, protocol));
}

const IDsDriverPtr& RegisterASADriver() {
    // The static keeps one driver for the whole program: a repeated call hands the manager the
    // same object, not a second driver.
    static const IDsDriverPtr driver = std::make_shared<TDsASADriver>();
    DriverManager()->RegisterDriver(driver);
    return driver;
}

// ---------------------------------------------------------------------------
// TDsASAConnection

TDsASAConnection::TDsASAConnection(const IDsDriverPtr& Driver, const std::string& Url,
                                   const IDsASAPlainDriverPtr& PlainDriver,
                                   const std::string& HostName, int32_t Port,
                                   const std::string& Database, const std::string& User,
                                   const std::string& Password, const TStrings* Info)
    : TDsAbstractConnection(Driver, Url, nullptr, HostName, Port, Database, User, Password, Info),
      FPlainDriver(PlainDriver) {
    // The metadata object takes a plain pointer because no shared pointer owns the connection yet
    // while its constructor runs. The base constructor has already filled FInfo.
    FMetadata = std::make_shared<TDsASADatabaseMetadata>(this, Url, FInfo.get());
}

TDsASAConnection::~TDsASAConnection() {
    try {
        // Close has to run here, while FHandle and FSQLCAArea still exist. From the base
        // destructor the call would no longer reach this class's Close.
        if (!IsClosed()) Close();
    } catch (...) {
        // A destructor does not raise.
    }
}

void TDsASAConnection::LogMessage(TDsLoggingCategory Category, const std::string& Msg) {
    DriverManager()->LogMessage(Category, FPlainDriver->GetProtocol(), Msg);
}

// Joins the pieces as KEY="value"; pairs and leaves out empty values: host "srv" and user "dba"
// alone give ENG="srv"; UID="dba"; with a blank after each semicolon. The error for a refused
// value names only its key, which keeps a password out of the message.
std::string TDsASAConnection::BuildConnectString() {
    std::string result;
    auto piece = [&](const char* Key, const std::string& Value) {
        if (Value.empty()) return;
        // A quote or a separator inside a value would end it early and let
        // the rest pass as further keys.
        if (Value.find_first_of("\";") != std::string::npos)
            throw EDsSQLException(Format("Invalid character in the connection value %s", Key));
        result += Key;
        result += "\"" + Value + "\"; ";
    };
    piece("ENG=", FHostName);
    piece("UID=", FUser);
    piece("PWD=", FPassword);
    // A name ending in ".db", in either letter case, is passed as a database file; other names are
    // passed as the name of a database.
    piece(SameText(ExtractFileExt(FDatabase), ".db") ? "DBF=" : "DBN=", FDatabase);
    std::string links;
    const std::string commLinks = FInfo->GetValue("CommLinks");
    const std::string linksValue = FInfo->GetValue("LINKS");
    // LINKS replaces CommLinks when both are set, and the port counts only when neither is: port
    // 2638 then gives LINKS=tcpip(PORT=2638). The value stands unquoted, so the check below covers
    // the whole piece.
    if (!commLinks.empty()) links = "CommLinks=" + commLinks;
    if (!linksValue.empty()) links = "LINKS=" + linksValue;
    if (links.empty() && FPort != 0) links = "LINKS=tcpip(PORT=" + IntToStr(FPort) + ")";
    if (!links.empty()) {
        if (links.find_first_of("\";") != std::string::npos)
            throw EDsSQLException("Invalid character in the connection value LINKS=");
        result += links + "; ";
    }
    return result;
}

void TDsASAConnection::Open() {
    if (!IsClosed()) return;
    // The connect string reaches the client library as a pointer without a length, so a zero byte
    // inside a value would cut it short.
    RefuseZeroBytesToConnectWith();
    FHandle = nullptr;
    // Built before db_init, so that a refused value raises while there is nothing to release.
    std::string connectString = BuildConnectString();
    if (FPlainDriver->db_init(&FSQLCAArea) == 0) {
        DriverManager()->LogError(lcConnect, FPlainDriver->GetProtocol(), "Inititalizing SQLCA", 0,
                                  "Error initializing SQLCA");
        throw EDsSQLException(0, "Error initializing SQLCA");
    }
    // Set before connecting, because CheckSQLCA and SetServerOption work through it.
    FHandle = &FSQLCAArea;
    try {
        FPlainDriver->db_string_connect(FHandle, connectString.data());
        CheckSQLCA(FPlainDriver, FHandle, lcConnect, "");
        LogMessage(lcConnect, Format("CONNECT TO \"%s\" AS USER \"%s\"", FDatabase, FUser));
        // The base class is told of the open connection only after this step, so IsClosed() is
        // still true here. That is why SetServerOption tests FHandle alone.
        ApplyTransactionOptions();
    } catch (...) {
        if (FHandle) FPlainDriver->db_fini(FHandle);
        FHandle = nullptr;
        throw;
    }
    TDsAbstractConnection::Open();
}

void TDsASAConnection::ApplyTransactionOptions() {
    SetServerOption(1, nullptr, "CHAINED", FAutoCommit ? "OFF" : "ON");
    int level = static_cast<int>(FTransactIsolationLevel);
    // Values above 1 go down by one: 2 is sent as "1", 3 as "2" and 4 as "3", while 0 and 1 are
    // sent unchanged.
    if (level > 1) --level;
    SetServerOption(1, nullptr, "ISOLATION_LEVEL", IntToStr(level));
}

// The options went to the server when it connected only: a transaction
// started later left every statement committing on its own, and a
// Rollback undid nothing.
void TDsASAConnection::SetAutoCommit(bool Value) {
    if (Value == FAutoCommit) return;
    // Must come before the base call: once FAutoCommit is true, Commit returns without sending
    // anything.
    if (Value) Commit();
    TDsAbstractConnection::SetAutoCommit(Value);
    if (!IsClosed() && FHandle) SetServerOption(1, nullptr, "CHAINED", Value ? "OFF" : "ON");
}

void TDsASAConnection::SetTransactionIsolation(TDsTransactIsolationLevel Level) {
    if (Level == FTransactIsolationLevel) return;
    TDsAbstractConnection::SetTransactionIsolation(Level);
    // Sends CHAINED again as well, with its present value. On a closed connection the level is
    // only stored, and Open sends it.
    if (!IsClosed() && FHandle) ApplyTransactionOptions();
}

void TDsASAConnection::SetServerOption(int Temporary, const char* User, const std::string& Option,
                                       const std::string& Value) {
    if (!FHandle) return;
    // The option value travels in a descriptor with a single variable. The zeroed block gives the
    // fields not set below a defined value.
    std::vector<char> block(SQLDASize(1), 0);
    auto* descriptor = reinterpret_cast<SQLDA*>(block.data());
    std::memcpy(descriptor->sqldaid, "SQLDA   ", 8);
    descriptor->sqldabc = static_cast<int32_t>(block.size());
    descriptor->sqln = 1;
    descriptor->sqld = 1;
    std::string value = Value;
    descriptor->sqlvar[0].sqltype = DT_STRING;
    // The length counts the closing zero, so "OFF" is sent with length 4.
    descriptor->sqlvar[0].sqllen = static_cast<uint16_t>(value.size() + 1);
    descriptor->sqlvar[0].sqldata = value.data();
    descriptor->sqlvar[0].sqlind = nullptr;
    std::string option = Option;
    std::string user = User ? User : "";
    FPlainDriver->dbpp_setoption(FHandle, Temporary, User ? user.data() : nullptr, option.data(),
                                 descriptor);
    CheckSQLCA(FPlainDriver, FHandle, lcOther, "");
    LogMessage(lcOther, Format("SET OPTION %s.%s = %s", user, Option, Value));
}

void TDsASAConnection::Commit() {
    // With auto-commit on there is no transaction to end, so the call does nothing and raises
    // nothing.
    if (IsClosed() || FAutoCommit || !FHandle) return;
    FPlainDriver->dbpp_commit(FHandle, 0);
    CheckSQLCA(FPlainDriver, FHandle, lcTransaction, "");
    LogMessage(lcTransaction, "TRANSACTION COMMIT");
}

void TDsASAConnection::Rollback() {
    if (IsClosed() || FAutoCommit || !FHandle) return;
    FPlainDriver->dbpp_rollback(FHandle, 0);
    CheckSQLCA(FPlainDriver, FHandle, lcTransaction, "");
    LogMessage(lcTransaction, "TRANSACTION ROLLBACK");
}

void TDsASAConnection::Close() {
    if (IsClosed()) return;
    // The connection is released even when the server refuses a step (its
    // link lost); the first refusal is raised afterwards.
    std::exception_ptr failure;
    auto step = [&](auto&& Action) {
        try {
            Action();
        } catch (...) {
            // Only the first failure is kept; later ones are often just its consequences.
            if (!failure) failure = std::current_exception();
        }
    };
    // Needs FHandle and an open connection, so it comes first. Work not committed is rolled back;
    // with auto-commit on, Commit returns at once.
    step([&] {
        if (FAutoCommit)
            Commit();
        else
            Rollback();
    });
    FPlainDriver->db_string_disconnect(FHandle, nullptr);
    step([&] { CheckSQLCA(FPlainDriver, FHandle, lcDisconnect, ""); });
    FHandle = nullptr;
    // Takes the area itself, since FHandle is already null.
    const bool released = FPlainDriver->db_fini(&FSQLCAArea) != 0;
    LogMessage(lcDisconnect, Format("DISCONNECT FROM \"%s\"", FDatabase));
    // Comes before either error is raised, so the caller finds the connection closed even when
    // Close throws. An earlier failure takes precedence over a failed release.
    TDsAbstractConnection::Close();
    if (failure) std::rethrow_exception(failure);
    if (!released) {
        DriverManager()->LogError(lcConnect, FPlainDriver->GetProtocol(), "Inititalizing SQLCA", 0,
                                  "Error closing SQLCA");
        throw EDsSQLException(0, "Error closing SQLCA");
    }
}

SQLCA* TDsASAConnection::GetSQLCA() { return FHandle; }
IDsASAPlainDriverPtr TDsASAConnection::GetPlainDriver() { return FPlainDriver; }

std::string TDsASAConnection::EscapeString(const std::string& Value) {
    return DoubledQuotes(Value, '\'');
}

IDsStatementPtr TDsASAConnection::CreateRegularStatement(const TStrings* Info) {
    // A closed connection is opened on demand, so making a statement can raise connection errors.
    if (IsClosed()) Open();
    return std::make_shared<TDsASAStatement>(As<IDsConnection>(), Info);
}

IDsPreparedStatementPtr TDsASAConnection::CreatePreparedStatement(const std::string& SQL,
                                                                  const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsASAPreparedStatement>(As<IDsConnection>(), SQL, Info);
}

IDsCallableStatementPtr TDsASAConnection::CreateCallableStatement(const std::string& SQL,
                                                                  const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsASACallableStatement>(As<IDsConnection>(), SQL, Info);
}

// ---------------------------------------------------------------------------
// TDsASACachedResolver

std::string TDsASACachedResolver::FormCalculateStatement(const TDsResolverParameters& Columns) {
    return TDsGenericCachedResolver::FormCalculateStatement(Columns);
}
