/*
 * Connects to InterBase and Firebird servers through the client library that the URL's protocol
 * selects. The driver initialises that library's plain driver and builds a connection, which
 * attaches and keeps one database handle and one transaction handle for its statements. By default
 * a transaction starts on opening and is retained over commit and rollback; with hard_commit each
 * of them ends it, and the next request for the handle starts another. Client calls report through
 * a status vector, which must be checked before the next call reuses it. A process-wide set of
 * attached connections lets the exit handler close them.
 */
#include "dbc/drivers/interbase/DsDbcInterbase6.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <set>

#include "dbc/DsDbcCatalogQuery.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/interbase/DsDbcInterbase6Metadata.h"
#include "dbc/drivers/interbase/DsDbcInterbase6Statement.h"
#include "dbc/drivers/interbase/DsInterbaseAnalyser.h"
#include "dbc/drivers/interbase/DsInterbaseToken.h"
#include "dbc/drivers/interbase/DsPlainFirebirdDriver.h"

using namespace InterbaseClient;

namespace {

constexpr char SIsolationNotCapable[] = "Isolation level do not capable";

// Value between apostrophes, inner apostrophes doubled.
std::string TextLiteral(const std::string& Value) { return QuoteOrDefault(Value, "''", '\''); }

// Name between double quotes, inner double quotes doubled.
std::string QuotedName(const std::string& Value) { return QuoteOrDefault(Value, "\"\"", '"'); }

// The connections attached now. The set is never freed: connections that
// static objects hold may go after every other static.
std::mutex& OpenConnectionsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::set<TDsInterbase6Connection*>& OpenConnections() {
    static auto* connections = new std::set<TDsInterbase6Connection*>;
    return *connections;
}

// Run by the exit handler before the clients shut down: every connection
// still attached ends its transaction and detaches (the server drops its
// statements with it), so nothing the driver holds outlives the client.
void CloseOpenConnections() {
    std::set<TDsInterbase6Connection*> open;
    {
        // The set is copied under the lock and closed outside it: Close() takes the same mutex to
        // erase its entry, which would deadlock here and would change the set during the loop.
        std::lock_guard<std::mutex> lock(OpenConnectionsMutex());
        open = OpenConnections();
    }
    for (TDsInterbase6Connection* connection : open) {
        // A failure of one connection must not keep the others from being closed.
        try {
            connection->Close();
        } catch (...) {
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsInterbase6Driver

TDsInterbase6Driver::TDsInterbase6Driver()
    : FPlainDrivers{std::make_shared<TDsInterbase6PlainDriver>(),
                    std::make_shared<TDsInterbase5PlainDriver>(),
                    std::make_shared<TDsFirebird10PlainDriver>(),
                    std::make_shared<TDsFirebird15PlainDriver>(),
                    std::make_shared<TDsFirebird20PlainDriver>(),
                    std::make_shared<TDsFirebirdD15PlainDriver>(),
                    std::make_shared<TDsFirebirdD20PlainDriver>()} {}

// The order here differs from that of FPlainDrivers, which does no harm because GetPlainDriver
// matches by name and not by position.
TStringDynArray TDsInterbase6Driver::GetSupportedProtocols() {
    return {"interbase-5",  "interbase-6",   "firebird-1.0", "firebird-1.5",
            "firebird-2.0", "firebirdd-1.5", "firebirdd-2.0"};
}

// Splits the URL and Info into host, port, database, user and the remaining properties, then makes
// the connection object. Nothing is attached yet; that happens in Open().
IDsConnectionPtr TDsInterbase6Driver::Connect(const std::string& Url, const TStrings* Info) {
    std::string hostName, database, userName, password;
    int32_t port = 0;
    TStringList properties;
    ResolveDatabaseUrl(Url, Info, hostName, port, database, userName, password, properties);
    IDsInterbasePlainDriverPtr plainDriver = GetPlainDriver(Url);
    return std::make_shared<TDsInterbase6Connection>(As<IDsDriver>(), Url, plainDriver, hostName,
                                                     port, database, userName, password,
                                                     &properties);
}

int32_t TDsInterbase6Driver::GetMajorVersion() { return 1; }
int32_t TDsInterbase6Driver::GetMinorVersion() { return 0; }

// Made on first use and then shared by later callers, as is the analyser below.
IDsTokenizerPtr TDsInterbase6Driver::GetTokenizer() {
    if (!FTokenizer) FTokenizer = std::make_shared<TDsInterbaseTokenizer>();
    return FTokenizer;
}

IDsStatementAnalyserPtr TDsInterbase6Driver::GetStatementAnalyser() {
    if (!FAnalyser) FAnalyser = std::make_shared<TDsInterbaseStatementAnalyser>();
    return FAnalyser;
}

// Finds the plain driver whose own protocol name equals the one in the URL. The client library is
// initialised here, so a failure to do so comes up in Connect and not later in Open.
IDsInterbasePlainDriverPtr TDsInterbase6Driver::GetPlainDriver(const std::string& Url) {
    const std::string protocol = GetProtocolFromUrl(Url, GetSupportedProtocols());
    static const char* const Order[] = {"interbase-5",  "interbase-6",   "firebird-1.0",
                                        "firebird-1.5", "firebird-2.0",  "firebirdd-1.5",
                                        "firebirdd-2.0"};
    IDsInterbasePlainDriverPtr result;
    for (const char* name : Order) {
        if (protocol != name) continue;
        for (const auto& plain : FPlainDrivers)
            if (plain->GetProtocol() == protocol) result = plain;
        break;
    }
    // The fallback depends on the constructor listing TDsInterbase6PlainDriver first; reordering
    // that list changes the default.
    if (!result) result = FPlainDrivers.front();  // "interbase-6"
    // Runs on each call, also for a plain driver that an earlier connection already uses.
    result->Initialize();
    return result;
}

// The static local gives one driver object for the whole process, so repeated calls register and
// return the same instance.
const IDsDriverPtr& RegisterInterbaseDriver() {
    static const IDsDriverPtr driver = std::make_shared<TDsInterbase6Driver>();
    DriverManager()->RegisterDriver(driver);
    return driver;
}

// ---------------------------------------------------------------------------
// TDsInterbase6Connection

TDsInterbase6Connection::TDsInterbase6Connection(
    const IDsDriverPtr& Driver, const std::string& Url,
    const IDsInterbasePlainDriverPtr& PlainDriver, const std::string& HostName, int32_t Port,
    const std::string& Database, const std::string& User, const std::string& Password,
    const TStrings* Info)
    : TDsAbstractConnection(Driver, Url, nullptr, HostName, Port, Database, User, Password, Info),
      FPlainDriver(PlainDriver) {
    // Uses FInfo, which the base class constructor has set up by now.
    FMetadata = std::make_shared<TDsInterbase6DatabaseMetadata>(this, Url, FInfo.get());
    FHardCommit = TextToBoolean(FInfo->GetValue("hard_commit"));
    // Port 0 stands for "not given". Replacing it here lets AttachName compare with
    // DefaultServerPort alone.
    if (FPort == 0) FPort = DefaultServerPort;
    // The protocol gives the default, 1 for "interbase-5" and 3 for the rest; a "dialect" property
    // that reads as an integer replaces it, and other text leaves the default in place.
    FDialect = FPlainDriver->GetProtocol() == "interbase-5" ? 1 : 3;
    const std::string dialect = Trim(FInfo->GetValue("dialect"));
    int32_t value = 0;
    if (!dialect.empty() && TryStrToInt(dialect, value)) FDialect = static_cast<uint16_t>(value);

    // The login data goes into FInfo under the isc_dpb names, because Open() builds the parameter
    // block from FInfo.
    FInfo->SetValue("isc_dpb_username", FUser);
    FInfo->SetValue("isc_dpb_password", FPassword);
    const std::string codepage = UpperCase(Trim(FInfo->GetValue("codepage")));
    // Set only when a code page is given, so an isc_dpb_lc_ctype that the caller passed directly
    // stays in force otherwise. The role below is handled the same way.
    if (!codepage.empty()) FInfo->SetValue("isc_dpb_lc_ctype", codepage);
    const std::string role = UpperCase(Trim(FInfo->GetValue("rolename")));
    if (!role.empty()) FInfo->SetValue("isc_dpb_sql_role_name", role);
}

TDsInterbase6Connection::~TDsInterbase6Connection() {
    try {
        // Within a destructor this runs the Close() of this class, even when the object belonged
        // to a derived one.
        if (!IsClosed()) Close();
    } catch (...) {
        // A destructor does not raise.
    }
}

void TDsInterbase6Connection::LogMessage(TDsLoggingCategory Category, const std::string& Msg) {
    DriverManager()->LogMessage(Category, FPlainDriver->GetProtocol(), Msg);
}

// Builds the name the client attaches to. Without a host it is the bare database; with host "db1"
// and database "/data/a.fdb" it is "db1:/data/a.fdb" on the default port and, for a port such as
// 3051 that is not the default, "db1/3051:/data/a.fdb".
std::string TDsInterbase6Connection::AttachName() const {
    if (FHostName.empty()) return FDatabase;
    // An IPv6 address between brackets, or its colons end the host.
    const std::string host = BracketedHost(FHostName);
    if (FPort == DefaultServerPort) return host + ":" + FDatabase;
    return host + "/" + IntToStr(FPort) + ":" + FDatabase;
}

// Creates the database if asked to, attaches, enters the connection in the open set and, without
// hard commit, starts the first transaction. An already open connection is left as it is.
void TDsInterbase6Connection::Open() {
    if (!IsClosed()) return;
    RefuseZeroBytesToConnectWith();
    // Refused before anything is sent, since StartTransaction has no parameters for this level.
    if (FTransactIsolationLevel == tiReadUncommitted)
        throw EDsSQLException(SIsolationNotCapable);

    const std::string dpb = BuildDatabaseParameterBlock(FInfo.get(), FDialect);
    const std::string name = AttachName();
    const std::string createSQL = FInfo->GetValue("createNewDatabase");
    if (!createSQL.empty()) {
        CreateNewDatabase(createSQL);
        // Made once: opening again attaches to the database made now.
        FInfo->SetValue("createNewDatabase", "");
        LogMessage(lcConnect, Format("CREATE DATABASE \"%s\" AS USER \"%s\"", createSQL, FUser));
    }
    // Both lengths go to the client as signed 16-bit numbers, so 32767 is the most they can hold;
    // a longer text would get a wrong length from the casts below.
    if (name.size() > 32767 || dpb.size() > 32767)
        throw EDsSQLException(Format(SIncorrectConnectionURL, name));
    FDatabaseHandle = 0;
    FStatusVector = {};
    FPlainDriver->isc_attach_database(FStatusVector.data(), static_cast<int16_t>(name.size()),
                                      name.c_str(), &FDatabaseHandle,
                                      static_cast<int16_t>(dpb.size()), dpb.data());
    // Raises when the attach failed, so only a connection that did attach reaches the set below.
    CheckStatusVector(FPlainDriver, FStatusVector, lcConnect, "");
    {
        std::lock_guard<std::mutex> lock(OpenConnectionsMutex());
        OpenConnections().insert(this);
    }
    DsPlainInterbase6::SetBeforeClientShutdown(CloseOpenConnections);
    DsPlainInterbase6::ShutdownClientsAtExit();
    LogMessage(lcConnect, Format("CONNECT TO \"%s\" AS USER \"%s\"", FDatabase, FUser));
    // With hard commit no transaction is started here; GetTrHandle starts one when a statement
    // first needs it.
    if (!FHardCommit) {
        try {
            StartTransaction();
        } catch (...) {
            // The detach gets a status vector of its own, which is not checked, so the caller sees
            // the error of the failed start and not one from the detach.
            TIscStatusVector status{};
            FPlainDriver->isc_detach_database(status.data(), &FDatabaseHandle);
            FDatabaseHandle = 0;
            throw;
        }
    }
    // Comes last, after both the attach and the first transaction succeeded.
    TDsAbstractConnection::Open();
}

// Turns the isolation level into transaction parameters and starts a transaction on this one
// database. The two levels with "nowait" report a lock conflict at once; the serializable one
// names no wait mode, and the client's default is to wait.
void TDsInterbase6Connection::StartTransaction() {
    TStringList params;
    params.Add("isc_tpb_version3");
    switch (FTransactIsolationLevel) {
        case tiReadCommitted:
            params.Add("isc_tpb_read_committed");
            // Lets a reader take the last committed version of a row while another transaction has
            // a newer one pending.
            params.Add("isc_tpb_rec_version");
            params.Add("isc_tpb_nowait");
            break;
        case tiRepeatableRead:
            params.Add("isc_tpb_concurrency");
            params.Add("isc_tpb_nowait");
            break;
        case tiSerializable:
            params.Add("isc_tpb_consistency");
            break;
        default:
            // For other levels the connection's own properties supply the parameters, including
            // the version entry, as the one added above is dropped here.
            params.Clear();
            params.AddStrings(FInfo.get());
            break;
    }
    // The block stays in a local until the call returns, because the client reads the Teb inside
    // it.
    std::unique_ptr<TDsTransactionBlock> block = BuildTransactionBlock(&params, &FDatabaseHandle);
    FStatusVector = {};
    FPlainDriver->isc_start_multiple(FStatusVector.data(), &FTransactionHandle, 1, &block->Teb);
    CheckStatusVector(FPlainDriver, FStatusVector, lcTransaction, "");
    LogMessage(lcTransaction, "TRANSACTION STARTED.");
}

// Does nothing when there is no transaction, which under hard commit is the normal state until a
// statement asks for the handle.
void TDsInterbase6Connection::Commit() {
    if (IsClosed() || FTransactionHandle == 0) return;
    FStatusVector = {};
    if (FHardCommit) {
        FPlainDriver->isc_commit_transaction(FStatusVector.data(), &FTransactionHandle);
        // The zero handle is what makes GetTrHandle start a new transaction on next use.
        FTransactionHandle = 0;
    } else {
        // Retaining stores the work but keeps the transaction and its handle usable, so no new
        // start is needed.
        FPlainDriver->isc_commit_retaining(FStatusVector.data(), &FTransactionHandle);
    }
    try {
        CheckStatusVector(FPlainDriver, FStatusVector, lcTransaction, "");
    } catch (const EDsSQLException& E) {
        // A commit that failed on a link lost may have reached the server
        // and been stored, only its answer lost: it is not told as failed,
        // so that its work is not made twice.
        // One the server answered itself, the attachment shut (ended by
        // another attachment, or the database shut down), was not made:
        // the transaction went with the attachment.
        if (E.GetErrorCode() == FbLostLinkSqlCode && FStatusVector[1] != FbAttachmentShutDown)
            RaiseCommitNotConfirmed(E);
        throw;
    }
    LogMessage(lcTransaction, "TRANSACTION COMMIT");
}

// Mirrors Commit: under hard commit the transaction ends and its handle is cleared, otherwise the
// changes are undone and the same transaction goes on.
void TDsInterbase6Connection::Rollback() {
    if (FTransactionHandle == 0) return;
    FStatusVector = {};
    if (FHardCommit) {
        FPlainDriver->isc_rollback_transaction(FStatusVector.data(), &FTransactionHandle);
        FTransactionHandle = 0;
    } else {
        FPlainDriver->isc_rollback_retaining(FStatusVector.data(), &FTransactionHandle);
    }
    try {
        CheckStatusVector(FPlainDriver, FStatusVector, lcOther, "");
    } catch (const EDsSQLException&) {
        // The server answered that the attachment was shut (ended by
        // another attachment, or the database shut down): the transaction
        // went with it, stored nothing, and has nothing left to undo. A
        // caller that rolls back after a failed commit so learns that
        // nothing of it was stored.
        if (FStatusVector[1] == FbAttachmentShutDown) return;
        throw;
    }
    LogMessage(lcTransaction, "TRANSACTION ROLLBACK");
}

// The connection ends closed whatever the server answers (a session the
// server ended answers with errors); the first error is raised after.
void TDsInterbase6Connection::Close() {
    if (IsClosed()) return;
    {
        // The entry goes first, whatever the outcome of the steps below, so the set does not keep
        // a pointer to a connection that is closing. The lock covers only the erase and is free
        // again before any client call.
        std::lock_guard<std::mutex> lock(OpenConnectionsMutex());
        OpenConnections().erase(this);
    }
    // After the shutdown the handles mean nothing to the client any more, so they are cleared
    // without a call to it.
    if (DsPlainInterbase6::ClientsShutDown()) {
        // The client's shutdown ended the transaction and the attachment.
        FTransactionHandle = 0;
        FDatabaseHandle = 0;
        TDsAbstractConnection::Close();
        return;
    }
    std::exception_ptr failure;
    // Keeps the first error instead of raising it, so a failed commit does not stop the detach. It
    // reads FStatusVector and therefore has to run after each step, before the vector is reset for
    // the next.
    auto check = [&] {
        try {
            CheckStatusVector(FPlainDriver, FStatusVector, lcDisconnect, "");
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    if (FTransactionHandle != 0) {
        FStatusVector = {};
        // Auto-commit work counts as finished and is committed; otherwise work the caller did not
        // commit is rolled back.
        if (FAutoCommit) {
            FPlainDriver->isc_commit_transaction(FStatusVector.data(), &FTransactionHandle);
            LogMessage(lcTransaction, Format("COMMITT TRANSACTION \"%s\"", FDatabase));
            // A leading 1 followed by a nonzero code is how the client reports an error. The
            // rollback uses its own status vector, so the commit's error is still in FStatusVector
            // for check().
            if (FStatusVector[0] == 1 && FStatusVector[1] > 0 && FTransactionHandle != 0) {
                // A transaction that could not commit is still the client's.
                TIscStatusVector status{};
                FPlainDriver->isc_rollback_transaction(status.data(), &FTransactionHandle);
            }
        } else {
            FPlainDriver->isc_rollback_transaction(FStatusVector.data(), &FTransactionHandle);
            LogMessage(lcTransaction, Format("ROLLBACK TRANSACTION \"%s\"", FDatabase));
        }
        FTransactionHandle = 0;
        check();
    }
    if (FDatabaseHandle != 0) {
        FStatusVector = {};
        FPlainDriver->isc_detach_database(FStatusVector.data(), &FDatabaseHandle);
        // Cleared before the check, so the handle is gone even when the detach reported an error.
        FDatabaseHandle = 0;
        check();
    }
    LogMessage(lcConnect, Format("DISCONNECT FROM \"%s\"", FDatabase));
    // Runs before the saved error is raised, or the connection would still count as open for the
    // caller that catches it.
    TDsAbstractConnection::Close();
    if (failure) std::rethrow_exception(failure);
}

// Gives the inside of a literal without its outer apostrophes: O'Neil becomes O''Neil. The caller
// has to add the apostrophes around it.
std::string TDsInterbase6Connection::EscapeString(const std::string& Value) {
    const std::string literal = TextLiteral(Value);
    return literal.substr(1, literal.size() - 2);
}

// Runs the caller's CREATE DATABASE statement with handles of its own, so the connection's handles
// are not touched, and detaches from the new database again. Open() then attaches to it in the
// usual way.
void TDsInterbase6Connection::CreateNewDatabase(const std::string& SQL) {
    // The statement is passed with length 0, which tells the client to read up to the terminating
    // zero; a zero byte inside would cut it short.
    RefuseZeroByteInStatement(SQL);
    // Returns at once when called from Open(), where the connection is still closed.
    Close();
    if (SQL.size() > 65535) throw EDsSQLException(SStatementIsNotAllowed);
    // The largest length a 16-bit unsigned statement length can express.
    isc_db_handle database = 0;
    isc_tr_handle transaction = 0;
    TIscStatusVector status{};
    FPlainDriver->isc_dsql_execute_immediate(status.data(), &database, &transaction, 0,
                                             SQL.c_str(), FDialect, nullptr);
    CheckStatusVector(FPlainDriver, status, lcExecute, SQL);
    status = {};
    FPlainDriver->isc_detach_database(status.data(), &database);
    CheckStatusVector(FPlainDriver, status, lcExecute, SQL);
}

// Restores the usual state when the transaction handle has become zero while the database is still
// attached. Without hard commit a new transaction starts at once; with it, the start is left to
// GetTrHandle.
void TDsInterbase6Connection::KeepTransaction() {
    if (IsClosed() || FDatabaseHandle == 0 || FTransactionHandle != 0) return;
    NoteTransactionEnded();
    if (!FHardCommit) StartTransaction();
}

// Points into this object, so it must not be used after the connection is gone, and client calls
// made through it change the connection's own handle.
isc_db_handle* TDsInterbase6Connection::GetDBHandle() { return &FDatabaseHandle; }

// Under hard commit, asking for the handle is what begins a transaction, so callers should fetch
// it just before use and not hold on to an earlier value.
isc_tr_handle* TDsInterbase6Connection::GetTrHandle() {
    if (FHardCommit && FTransactionHandle == 0 && !IsClosed()) StartTransaction();
    return &FTransactionHandle;
}

uint16_t TDsInterbase6Connection::GetDialect() { return FDialect; }
IDsInterbasePlainDriverPtr TDsInterbase6Connection::GetPlainDriver() { return FPlainDriver; }

// Opens a closed connection first, so making a statement can raise connection errors. The two
// makers below do the same.
IDsStatementPtr TDsInterbase6Connection::CreateRegularStatement(const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsInterbase6Statement>(As<IDsConnection>(), Info);
}

IDsPreparedStatementPtr TDsInterbase6Connection::CreatePreparedStatement(const std::string& SQL,
                                                                         const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsInterbase6PreparedStatement>(As<IDsConnection>(), SQL, Info);
}

IDsCallableStatementPtr TDsInterbase6Connection::CreateCallableStatement(const std::string& SQL,
                                                                         const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsInterbase6CallableStatement>(As<IDsConnection>(), SQL, Info);
}

// Unlike the statement makers, this does not open the connection itself.
IDsSequencePtr TDsInterbase6Connection::CreateSequence(const std::string& Name,
                                                       int32_t BlockSize) {
    return std::make_shared<TDsInterbase6Sequence>(As<IDsConnection>(), Name, BlockSize);
}

// ---------------------------------------------------------------------------
// TDsInterbase6Sequence

int64_t TDsInterbase6Sequence::QueryValue(int32_t Increment) {
    // The name serves twice: as a quoted identifier in GEN_ID, where its case counts, and as a
    // text in the filter. The filter leaves one catalogue row, so GEN_ID runs once; without it the
    // generator would advance for every row of rdb$generators.
    TCatalogQuery query(FConnection, Format("SELECT GEN_ID(%s, %d) FROM rdb$generators WHERE "
                                            "rdb$generators.rdb$generator_name = %s",
                                            QuotedName(FName), Increment, TextLiteral(FName)));
    // No row: the generator is not in the catalogue as this transaction
    // sees it (one made after its snapshot began), and nothing was drawn.
    return ValueRead(*query);
}

// A step of 0 reads the generator without moving it.
int64_t TDsInterbase6Sequence::GetCurrentValue() { return QueryValue(0); }
// GEN_ID answers the value after the step: with a generator at 40 and a block size of 10 this
// returns 50. A rollback does not take the step back, as generators stand outside transactions.
int64_t TDsInterbase6Sequence::GetNextValue() { return QueryValue(FBlockSize); }

// Only text is built here; the generator is read when the statement holding it runs. The blanks
// around it keep it apart from neighbouring words.
std::string TDsInterbase6Sequence::CurrentValueExpression() {
    return Format(" GEN_ID(%s, 0) ", QuotedName(FName));
}

std::string TDsInterbase6Sequence::NextValueExpression() {
    return Format(" GEN_ID(%s, %d) ", QuotedName(FName), FBlockSize);
}

// ---------------------------------------------------------------------------
// TDsInterbase6CachedResolver

bool TDsInterbase6CachedResolver::DefaultAlwaysCalculated(int32_t ColumnIndex) {
    // The catalogue gives an identity column this default; no default a
    // table declares can take a generator's value.
    return GetMetadata()->GetDefaultValue(ColumnIndex).rfind("NEXT VALUE FOR ", 0) == 0;
}

// Tells whether the server is Firebird of at least the given version. Any doubt gives false: other
// metadata, a version text without "Firebird ", or one without two numbers after it. The clauses
// that depend on it are then left out.
bool TDsInterbase6CachedResolver::IsFirebirdFrom(int Major, int Minor) {
    auto* catalogue = dynamic_cast<TDsInterbase6DatabaseMetadata*>(GetDatabaseMetadata().get());
    if (!catalogue) return false;
    const std::string version = catalogue->GetServerVersion();
    const size_t at = version.find("Firebird ");
    if (at == std::string::npos) return false;
    int major = 0, minor = 0;
    // The 9 skips "Firebird " itself, so "Firebird 2.5" is read as major 2 and minor 5.
    if (std::sscanf(version.c_str() + at + 9, "%d.%d", &major, &minor) != 2) return false;
    // The minor number counts only when the majors are equal: 3.0 satisfies 2.1 although 0 is
    // below 1.
    return major > Major || (major == Major && minor >= Minor);
}

// RETURNING works with UPDATE from Firebird 2.1 on; for an older or unknown server the clause is
// empty and the statement gives nothing back.
std::string TDsInterbase6CachedResolver::ReturningClause(const std::string& Columns) {
    return IsFirebirdFrom(2, 1) ? " RETURNING " + Columns : std::string();
}

// Limits the statement to a single row where the server can do so; otherwise it goes out without a
// limit.
std::string TDsInterbase6CachedResolver::OneRowSuffix() {
    return IsFirebirdFrom(2, 0) ? " ROWS 1" : std::string();
}

// Picks the written columns with a fixed number of decimal places, whose stored value can differ
// from the one sent: 1.239 put into a column of scale 2 is stored as 1.24.
std::vector<int32_t> TDsInterbase6CachedResolver::ColumnsStoredRounded(TDsRowUpdateType UpdateType,
                                                                      const TDsRowAccessor* OldRow,
                                                                      TDsRowAccessor* NewRow) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    return WrittenColumnsOf(UpdateType, OldRow, NewRow, [&](int32_t Column) {
        // Those of fewer digits are read as doubles, of their places too.
        const TDsSQLType type = metadata->GetColumnType(Column);
        return (type == stBigDecimal || type == stDouble) && metadata->GetScale(Column) > 0;
    });
}

// Builds the SQL for a time value that a change writes in whole milliseconds, adding back the
// finer part still stored in the column. Both sides are counted in units of 0.0001 second, hence
// the factor 10 on OldMSec.
std::string TDsInterbase6CachedResolver::SubMillisecondsKept(int32_t ColumnIndex, const std::string& QuotedColumn,
                                                             int32_t OldMSec) {
    const TDsSQLType type = GetMetadata()->GetColumnType(ColumnIndex);
    // Other types have no such fraction and get the plain parameter.
    if (type != stTime && type != stTimestamp) return "?";
    // EXTRACT gives the milliseconds to one place. The column on the right
    // names the value stored before the change; one changed by another
    // since, beyond a millisecond, adds nothing. A value read rounded up
    // into the next second (12:00:00.9999 as 12:00:01.000) lies a second
    // less off. A time is moved by seconds, a time stamp by days.
    const std::string offset = "CAST(EXTRACT(MILLISECOND FROM " + QuotedColumn + ")*10 AS INTEGER)-" +
                               IntToStr(OldMSec * 10);
    // A stored .1234 read as 123 ms gives 1234 - 1230 = 4, which is below 10 and is kept. A stored
    // .9999 read as .000 of the next second gives 9999, which fails the first test; less 10000 it
    // is -1, and that is kept. Any larger distance adds 0.
    const std::string kept = "CASE WHEN ABS(" + offset + ")<10 THEN " + offset + " WHEN ABS(" + offset +
                             "-10000)<10 THEN " + offset + "-10000 ELSE 0 END";
    // One second has 10000 units and one day 86400 times as many, 864000000. The "e0" makes the
    // divisor a floating-point number; an integer division would turn the 4 into 0.
    return type == stTime ? "CAST(? AS TIME)+" + kept + "/10000e0"
                          : "CAST(? AS TIMESTAMP)+" + kept + "/864000000e0";
}

// A SELECT in this dialect needs a table even for pure expressions. RDB$DATABASE serves because it
// holds exactly one row, so the defaults are calculated once.
std::string TDsInterbase6CachedResolver::FormCalculateStatement(
    const TDsResolverParameters& Columns) {
    std::string result = TDsGenericCachedResolver::FormCalculateStatement(Columns);
    // An empty statement means there is nothing to calculate, and it must stay empty instead of
    // gaining a FROM part.
    if (result.empty()) return result;
    const size_t from = UpperCase(result).find("FROM");
    if (from == std::string::npos) return result + " FROM RDB$DATABASE";
    return result.substr(0, from + 4) + " RDB$DATABASE";
}
