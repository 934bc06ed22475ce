/*
 * Supplies the default behaviour that a concrete driver, its connections and its sequences
 * inherit. Public statement calls are funnelled into three virtual factories, which raise until a
 * driver overrides them, while settings such as auto-commit, read-only and isolation are merely
 * stored in fields and nothing is sent to a server. Opening, closing and changing the isolation
 * level also advance a shared session counter, so a holder of an earlier count can tell that the
 * session is no longer the same. A driver's own code does the server work and then calls the base
 * Open or Close to record the new state.
 */
#include "dbc/DsDbcConnection.h"

#include "dbc/DsGenericSqlAnalyser.h"
#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"

void RaiseUnsupportedException() {
    throw EDsSQLException(SUnsupportedOperation);
}

// The two casts are independent, as E may be any standard exception. Without Exception the text
// comes from what(); without EDsSQLThrowable the code is -1 and the status empty. The cause is
// passed twice, once inside the formatted message and once alone.
void RaiseCommitNotConfirmed(const std::exception& E) {
    const auto* error = dynamic_cast<const Exception*>(&E);
    const std::string cause = error ? error->Message() : std::string(E.what());
    const auto* sql = dynamic_cast<const EDsSQLThrowable*>(&E);
    throw EDsSQLCommitNotConfirmed(Format(STransactionCommitNotConfirmed, cause), cause,
                                   sql ? sql->GetErrorCode() : -1, sql ? sql->GetStatusCode() : "");
}

// ---------------------------------------------------------------------------
// TDsAbstractDriver

TStringDynArray TDsAbstractDriver::GetSupportedProtocols() {
    AbstractError();
}

IDsConnectionPtr TDsAbstractDriver::Connect(const std::string& Url, const TStrings* Info) {
    return nullptr;
}

bool TDsAbstractDriver::AcceptsURL(const std::string& Url) {
    for (const std::string& protocol : GetSupportedProtocols())
        if (Url.starts_with(Format("qdbc:%s:", protocol))) return true;
    return false;
}

std::unique_ptr<TStrings> TDsAbstractDriver::GetPropertyInfo(const std::string& Url,
                                                             const TStrings* Info) {
    return nullptr;
}

int32_t TDsAbstractDriver::GetMajorVersion() { return 1; }
int32_t TDsAbstractDriver::GetMinorVersion() { return 0; }
int32_t TDsAbstractDriver::GetSubVersion() { return 0; }

IDsTokenizerPtr TDsAbstractDriver::GetTokenizer() {
    // A derived driver that has already set FTokenizer keeps its own, since the generic one is
    // made only while the field is null. Callers share the one object.
    if (!FTokenizer) FTokenizer = std::make_shared<TDsGenericSQLTokenizer>();
    return FTokenizer;
}

IDsStatementAnalyserPtr TDsAbstractDriver::GetStatementAnalyser() {
    if (!FAnalyser) FAnalyser = std::make_shared<TDsGenericStatementAnalyser>();
    return FAnalyser;
}

int32_t TDsAbstractDriver::GetClientVersion(const std::string& Url) { return 0; }

// ---------------------------------------------------------------------------
// TDsAbstractConnection

TDsAbstractConnection::TDsAbstractConnection(
    const IDsDriverPtr& Driver, const std::string& Url, const IDsDatabaseMetadataPtr& Metadata,
    const std::string& HostName, int32_t Port, const std::string& Database,
    const std::string& User, const std::string& Password, const TStrings* Info)
    : FDriver(Driver),
      FHostName(HostName),
      FPort(Port),
      FDatabase(Database),
      FInfo(std::make_unique<TStringList>()),
      FMetadata(Metadata) {
    // Info has to be merged before the two lookups below, which read FInfo and not Info. An
    // explicit argument wins: User "ann" stays "ann" whatever the "username" line says. FInfo
    // exists even when Info is null.
    if (Info) FInfo->AddStrings(Info);
    FUser = User.empty() ? FInfo->GetValue("username") : User;
    FPassword = Password.empty() ? FInfo->GetValue("password") : Password;
}

// Does not close the session: by now the derived part is destroyed, and a virtual Close called
// from here would no longer reach the driver's.
TDsAbstractConnection::~TDsAbstractConnection() = default;

// Null stands for no statement parameters, so an override of the factory must accept it.
// Overriding that one factory serves CreateStatementWithParams too.
IDsStatementPtr TDsAbstractConnection::CreateStatement() {
    return CreateRegularStatement(nullptr);
}

IDsPreparedStatementPtr TDsAbstractConnection::PrepareStatement(const std::string& SQL) {
    return CreatePreparedStatement(SQL, nullptr);
}

IDsCallableStatementPtr TDsAbstractConnection::PrepareCall(const std::string& SQL) {
    return CreateCallableStatement(SQL, nullptr);
}

IDsStatementPtr TDsAbstractConnection::CreateStatementWithParams(const TStrings* Info) {
    return CreateRegularStatement(Info);
}

IDsPreparedStatementPtr TDsAbstractConnection::PrepareStatementWithParams(const std::string& SQL,
                                                                          const TStrings* Info) {
    return CreatePreparedStatement(SQL, Info);
}

IDsCallableStatementPtr TDsAbstractConnection::PrepareCallWithParams(const std::string& SQL,
                                                                     const TStrings* Info) {
    return CreateCallableStatement(SQL, Info);
}

IDsStatementPtr TDsAbstractConnection::CreateRegularStatement(const TStrings* Info) {
    RaiseUnsupportedException();
}

IDsPreparedStatementPtr TDsAbstractConnection::CreatePreparedStatement(const std::string& SQL,
                                                                       const TStrings* Info) {
    RaiseUnsupportedException();
}

IDsCallableStatementPtr TDsAbstractConnection::CreateCallableStatement(const std::string& SQL,
                                                                       const TStrings* Info) {
    RaiseUnsupportedException();
}

IInterfacePtr TDsAbstractConnection::CreateByName(const std::string& Name) {
    RaiseUnsupportedException();
}

IDsSequencePtr TDsAbstractConnection::CreateSequence(const std::string& Name, int32_t BlockSize) {
    RaiseUnsupportedException();
}

std::string TDsAbstractConnection::NativeSQL(const std::string& SQL) { return SQL; }

// Neither ends an open transaction nor advances FSessionChanges, unlike SetTransactionIsolation.
void TDsAbstractConnection::SetAutoCommit(bool Value) { FAutoCommit = Value; }

void TDsAbstractConnection::SetTextTransactionLost(bool Value) {
    // Only the pointer is kept, so a message stored in this field must outlive its use. Passing
    // false clears whatever refusal is set, including one set by RefuseTextCommit.
    FTextCommitRefusal = Value ? STransactionLostWithConnection : nullptr;
}
bool TDsAbstractConnection::GetAutoCommit() { return FAutoCommit; }

void TDsAbstractConnection::Commit() { RaiseUnsupportedException(); }
void TDsAbstractConnection::Rollback() { RaiseUnsupportedException(); }

void TDsAbstractConnection::PrepareTransaction(const std::string& TransactionId) {
    RaiseUnsupportedException();
}

void TDsAbstractConnection::CommitPrepared(const std::string& TransactionId) {
    RaiseUnsupportedException();
}

void TDsAbstractConnection::RollbackPrepared(const std::string& TransactionId) {
    RaiseUnsupportedException();
}

int32_t TDsAbstractConnection::PingServer() { RaiseUnsupportedException(); }

std::string TDsAbstractConnection::EscapeString(const std::string& Value) {
    return EncodeCString(Value);
}

// A session made or ended starts or leaves its settings anew.
void TDsAbstractConnection::RefuseZeroBytesToConnectWith() const {
    // The pairs hold references, so the password is not copied. The search covers the string's
    // whole length, beyond any zero byte: "db", a zero and "x" make four characters, with the zero
    // found at index 2. The first value that fails is named by its kind, and its content stays out
    // of the message.
    for (const auto& [value, name] : {std::pair<const std::string&, const char*>{FHostName, "host name"},
                                      {FUser, "user name"},
                                      {FPassword, "password"},
                                      {FDatabase, "database name"}})
        if (value.find('\0') != std::string::npos)
            throw EDsSQLException(Format(SConnectValueHoldsZeroByte, name));
}

void TDsAbstractConnection::Open() {
    FClosed = false;
    ++FSessionChanges;
}
// Calling this twice counts two changes, as the current state is not tested here; the driver's
// Close has to do that.
void TDsAbstractConnection::Close() {
    FClosed = true;
    ++FSessionChanges;
}
bool TDsAbstractConnection::IsClosed() { return FClosed; }

IDsDriverPtr TDsAbstractConnection::GetDriver() { return FDriver; }
// The metadata lives inside the connection: a reference to it shares the
// connection's count, so it never outlives the connection it asks.
IDsDatabaseMetadataPtr TDsAbstractConnection::GetMetadata() {
    if (!FMetadata) return nullptr;
    // The pointer returned counts on the connection but points at the metadata. It must not be
    // stored inside the connection, which would then keep itself alive. When no owning pointer to
    // the connection is obtained, the plain FMetadata is returned, and that one does not hold the
    // connection.
    IDsConnectionPtr self = SelfAs<IDsConnection>(this);
    return self ? IDsDatabaseMetadataPtr(self, FMetadata.get()) : FMetadata;
}
// The connection keeps ownership, and edits by the caller change its own list. FUser and FPassword
// were taken at construction and do not follow such edits.
TStrings* TDsAbstractConnection::GetParameters() { return FInfo.get(); }

int32_t TDsAbstractConnection::GetClientVersion() { return 0; }
int32_t TDsAbstractConnection::GetHostVersion() { return 0; }

void TDsAbstractConnection::SetReadOnly(bool Value) { FReadOnly = Value; }
bool TDsAbstractConnection::IsReadOnly() { return FReadOnly; }

void TDsAbstractConnection::SetCatalog(const std::string& Value) {}
std::string TDsAbstractConnection::GetCatalog() { return {}; }

void TDsAbstractConnection::SetTransactionIsolation(TDsTransactIsolationLevel Level) {
    FTransactIsolationLevel = Level;
    // Counted even when Level equals the level already set.
    ++FSessionChanges;
}

TDsTransactIsolationLevel TDsAbstractConnection::GetTransactionIsolation() {
    return FTransactIsolationLevel;
}

EDsSQLWarningPtr TDsAbstractConnection::GetWarnings() { return nullptr; }
void TDsAbstractConnection::ClearWarnings() {}

// ---------------------------------------------------------------------------
// TDsAbstractSequence

TDsAbstractSequence::TDsAbstractSequence(const IDsConnectionPtr& Connection,
                                         const std::string& Name, int32_t BlockSize)
    : FName(Name), FBlockSize(BlockSize), FConnection(Connection) {}

std::string TDsAbstractSequence::GetName() { return FName; }
int32_t TDsAbstractSequence::GetBlockSize() { return FBlockSize; }
void TDsAbstractSequence::SetName(const std::string& Value) { FName = Value; }
void TDsAbstractSequence::SetBlockSize(int32_t Value) { FBlockSize = Value; }
// Both values are a fixed 0 obtained without asking the server, whereas the two expressions below
// raise.
int64_t TDsAbstractSequence::GetCurrentValue() { return 0; }
int64_t TDsAbstractSequence::GetNextValue() { return 0; }
std::string TDsAbstractSequence::CurrentValueExpression() { AbstractError(); }
std::string TDsAbstractSequence::NextValueExpression() { AbstractError(); }
// The sequence holds a counted reference, so its connection lives at least as long as it does.
IDsConnectionPtr TDsAbstractSequence::GetConnection() { return FConnection; }

// Rows must stand before the row wanted, because Next moves first. Rows is not closed here, even
// when this raises, so that stays with the caller.
int64_t TDsAbstractSequence::ValueRead(IDsResultSet& Rows) {
    if (!Rows.Next()) throw EDsSQLException(Format(SSequenceGaveNoValue, FName));
    const int64_t value = Rows.GetLong(1);
    // WasNull speaks of the column read last, so it must follow GetLong. It separates a null from
    // a genuine 0, which is returned as a value.
    if (Rows.WasNull()) throw EDsSQLException(Format(SSequenceGaveNoValue, FName));
    return value;
}
