/*
 * Connects the program to databases through one ADO Connection object per connection. The driver
 * turns a URL into a connection that starts closed; Open, called directly or when a statement is
 * created, opens the ADO object, sets the isolation level and begins a transaction where one is
 * needed. IsClosed, FAutoCommit and FTransactIsolationLevel together decide whether a transaction
 * is held, so a change of level or auto-commit first commits under the old values and then calls
 * BeginTransactionIfNeeded under the new ones. Guarded logs failures of the main ADO calls and
 * passes them on.
 */
#include "dbc/drivers/ado/DsDbcAdo.h"

#include "dbc/DsDbcUtils.h"
#include "dbc/DsGenericSqlToken.h"
#include "dbc/drivers/ado/DsDbcAdoMetadata.h"
#include "dbc/drivers/ado/DsDbcAdoStatement.h"
#include "dbc/drivers/ado/DsDbcAdoUtils.h"
#include "dbc/drivers/ado/DsPlainAdoDriver.h"

// ---------------------------------------------------------------------------
// TDsAdoDriver

TDsAdoDriver::TDsAdoDriver() : FPlainDriver(std::make_shared<TDsAdoPlainDriver>()) {}

TStringDynArray TDsAdoDriver::GetSupportedProtocols() { return {FPlainDriver->GetProtocol()}; }

// Builds the connection object without opening it. Initialize runs first, as the connection's
// constructor already creates its ADO object.
IDsConnectionPtr TDsAdoDriver::Connect(const std::string& Url, const TStrings* Info) {
    TStringList properties;
    std::string hostName, database, userName, password;
    int32_t port = 0;
    ResolveDatabaseUrl(Url, Info, hostName, port, database, userName, password, properties);
    GetProtocolFromUrl(Url, GetSupportedProtocols());
    FPlainDriver->Initialize();
    return std::make_shared<TDsAdoConnection>(As<IDsDriver>(), Url, FPlainDriver, hostName, port,
                                              database, userName, password, &properties);
}

int32_t TDsAdoDriver::GetMajorVersion() { return 1; }
int32_t TDsAdoDriver::GetMinorVersion() { return 0; }

namespace {

// "/* */" and "//" comments as the generic dialect reads them, and "--"
// before a blank, a control character or the end to the end of its line,
// as every server reads it ("5--1" stays 5 - -1, as on MariaDB). Read as two
// minus signs, the comment's line break became a blank where whitespace is
// unified, and the server took the lines after it for the comment; a quote
// or a colon in it started a string or a parameter.
class TDsAdoCommentState : public TDsCppCommentState {
public:
    TDsToken NextToken(TDsTokenizerStream& Stream, char FirstChar, IDsTokenizer* Tokenizer) override {
        if (FirstChar != '-') return TDsCppCommentState::NextToken(Stream, FirstChar, Tokenizer);
        const std::string_view rest = Stream.Rest();
        // Here rest is the text after the first '-'. In "5--1" it is "-1", whose second character
        // is above a blank, so the '-' goes to the symbol state. The cast matters: where char is
        // signed, a byte from 0x80 up would be negative and pass for a control character.
        if (!rest.empty() && rest[0] == '-' && (rest.size() == 1 || static_cast<unsigned char>(rest[1]) <= ' ')) {
            Stream.Skip(1);
            // The stream is past both dashes by now, so they are put back in front to keep the
            // comment's full text in the token.
            return TDsToken{"--" + GetSingleLineComment(Stream), tkComment};
        }
        return DelegateToSymbol(Stream, FirstChar, Tokenizer);
    }
};

class TDsAdoTokenizer : public TDsGenericSQLTokenizer {
public:
    TDsAdoTokenizer() {
        // Comes first, as the two mappings below fetch their state from GetCommentState and must
        // get this one.
        SetCommentState(std::make_unique<TDsAdoCommentState>());
        SetCharacterState('/', '/', GetCommentState());
        SetCharacterState('-', '-', GetCommentState());
    }
};

}  // namespace

IDsTokenizerPtr TDsAdoDriver::GetTokenizer() {
    if (!FTokenizer) FTokenizer = std::make_shared<TDsAdoTokenizer>();
    return FTokenizer;
}

const IDsDriverPtr& RegisterAdoDriver() {
    static const IDsDriverPtr driver = std::make_shared<TDsAdoDriver>();
    // Runs at every call, but the static above makes it pass the same driver object each time.
    DriverManager()->RegisterDriver(driver);
    return driver;
}

// ---------------------------------------------------------------------------
// TDsAdoConnection

TDsAdoConnection::TDsAdoConnection(const IDsDriverPtr& Driver, const std::string& Url,
                                   const IDsPlainDriverPtr& PlainDriver,
                                   const std::string& HostName, int32_t Port,
                                   const std::string& Database, const std::string& User,
                                   const std::string& Password, const TStrings* Info)
    : TDsAbstractConnection(Driver, Url, nullptr, HostName, Port, Database, User, Password, Info),
      FAdoConnection(CoConnection::Create()),
      FPlainDriver(PlainDriver) {
    // Made in the body, when the base part with FInfo exists. It gets a plain this, since no
    // shared_ptr owns the object during construction.
    FMetadata = std::make_shared<TDsAdoDatabaseMetadata>(this, Url, FInfo.get());
}

TDsAdoConnection::~TDsAdoConnection() {
    try {
        Close();
    } catch (...) {
        // A destructor does not raise; the ADO object closes when released.
    }
}

void TDsAdoConnection::LogMessage(TDsLoggingCategory Category, const std::string& Msg) {
    DriverManager()->LogMessage(Category, FPlainDriver->GetProtocol(), Msg);
}

// Each Call logs its own success as its last step, so a failing ADO call leaves only the error
// entry. The bare throw keeps the exception's type, and the caller's steps after Guarded are then
// skipped.
template <typename TCall>
void TDsAdoConnection::Guarded(TDsLoggingCategory Category, const std::string& Text, TCall Call) {
    try {
        Call();
    } catch (const std::exception& e) {
        DriverManager()->LogError(Category, FPlainDriver->GetProtocol(), Text, 0, e.what());
        throw;
    }
}

void TDsAdoConnection::Open() {
    if (!IsClosed()) return;
    RefuseZeroBytesToConnectWith();
    const std::string logText = Format("CONNECT TO \"%s\" AS USER \"%s\"", FDatabase, FUser);
    Guarded(lcConnect, logText, [&] {
        // ADO accepts a new Mode only while the Connection is closed, so this must precede its
        // Open.
        FAdoConnection->SetMode(FReadOnly ? adModeRead : adModeUnknown);
        FAdoConnection->Open(FDatabase, FUser, FPassword, -1);
        FAdoConnection->SetCursorLocation(adUseClient);
        LogMessage(lcConnect, logText);
    });
    // Reached only once ADO has opened. It must come before BeginTransactionIfNeeded, which does
    // nothing while IsClosed is true.
    TDsAbstractConnection::Open();
    // ADO applies a new isolation level from the next BeginTrans on, so it is set before the
    // transaction begins.
    FAdoConnection->SetIsolationLevel(MapIsolationLevel(FTransactIsolationLevel));
    BeginTransactionIfNeeded();
}

void TDsAdoConnection::BeginTransactionIfNeeded() {
    if (!IsClosed() && !FAutoCommit && FTransactIsolationLevel != tiNone) BeginTransaction();
}

// Tests nothing itself; the conditions are in BeginTransactionIfNeeded.
void TDsAdoConnection::BeginTransaction() {
    Guarded(lcExecute, "BEGIN TRANSACTION", [&] {
        FAdoConnection->BeginTrans();
        LogMessage(lcExecute, "BEGIN TRANSACTION");
    });
}

void TDsAdoConnection::Commit() {
    Guarded(lcExecute, "COMMIT", [&] {
        FAdoConnection->CommitTrans();
        LogMessage(lcExecute, "COMMIT");
    });
    // Not reached when CommitTrans fails. With auto-commit off, the next transaction starts at
    // once, so the statements that follow run inside it.
    BeginTransactionIfNeeded();
}

void TDsAdoConnection::Rollback() {
    Guarded(lcExecute, "ROLLBACK", [&] {
        FAdoConnection->RollbackTrans();
        LogMessage(lcExecute, "ROLLBACK");
    });
    BeginTransactionIfNeeded();
}

void TDsAdoConnection::SetAutoCommit(bool Value) {
    if (Value == FAutoCommit) return;
    // Value true means that FAutoCommit is still false here, so a transaction is expected unless
    // the level is tiNone. The state test skips the commit when the ADO object is no longer open,
    // which lets Close go on.
    if (Value && !IsClosed() && FAdoConnection->GetState() == adStateOpen &&
        FTransactIsolationLevel != tiNone) {
        Guarded(lcExecute, "COMMIT", [&] {
            // Calls CommitTrans directly, because Commit() would begin another transaction while
            // FAutoCommit is still false.
            FAdoConnection->CommitTrans();
            LogMessage(lcExecute, "COMMIT");
        });
    }
    TDsAbstractConnection::SetAutoCommit(Value);
    BeginTransactionIfNeeded();
}

void TDsAdoConnection::SetTransactionIsolation(TDsTransactIsolationLevel Level) {
    if (Level == FTransactIsolationLevel) return;
    // Tests the old level. Going from tiNone to another level with auto-commit off commits nothing
    // but begins a transaction below; going to tiNone commits and begins none.
    if (!IsClosed() && !FAutoCommit && FTransactIsolationLevel != tiNone) {
        Guarded(lcExecute, "COMMIT", [&] {
            FAdoConnection->CommitTrans();
            LogMessage(lcExecute, "COMMIT");
        });
    }
    TDsAbstractConnection::SetTransactionIsolation(Level);
    if (!IsClosed()) FAdoConnection->SetIsolationLevel(MapIsolationLevel(Level));
    BeginTransactionIfNeeded();
}

void TDsAdoConnection::Close() {
    if (IsClosed()) return;
    // Must run while the connection still counts as open, since SetAutoCommit skips its commit
    // when IsClosed is true.
    SetAutoCommit(true);
    const std::string logText = Format("CLOSE CONNECTION TO \"%s\"", FDatabase);
    Guarded(lcExecute, logText, [&] {
        // ADO raises an error when a closed object is closed again, hence the test.
        if (FAdoConnection->GetState() == adStateOpen) FAdoConnection->Close();
        LogMessage(lcExecute, logText);
    });
    TDsAbstractConnection::Close();
}

void TDsAdoConnection::SetReadOnly(bool Value) { TDsAbstractConnection::SetReadOnly(Value); }

void TDsAdoConnection::SetCatalog(const std::string& Value) {
    if (IsClosed()) return;
    const std::string logText = Format("SET CATALOG %s", Value);
    Guarded(lcExecute, logText, [&] {
        FAdoConnection->SetDefaultDatabase(Value);
        LogMessage(lcExecute, logText);
    });
}

std::string TDsAdoConnection::GetCatalog() { return FAdoConnection->GetDefaultDatabase(); }

std::string TDsAdoConnection::EscapeString(const std::string& Value) {
    std::string dbms;
    // On a closed connection dbms stays empty, which leads to the standard quoting below.
    if (FAdoConnection->GetState() == adStateOpen) {
        try {
            dbms = LowerCase(VarToStr(FAdoConnection->GetProperties().Item("DBMS Name")->GetValue()));
        } catch (const EOleException&) {
            // No name: standard quoting.
        }
    }
    if (dbms.find("mysql") != std::string::npos || dbms.find("mariadb") != std::string::npos)
        return TDsAbstractConnection::EscapeString(Value);
    std::string result;
    result.reserve(Value.size());
    // "it's" becomes "it''s"; the enclosing quotes are not added here.
    for (char c : Value) {
        if (c == '\0') continue;
        if (c == '\'') result += '\'';
        result += c;
    }
    return result;
}

EDsSQLWarningPtr TDsAdoConnection::GetWarnings() { return nullptr; }
void TDsAdoConnection::ClearWarnings() {}

Connection15Ptr TDsAdoConnection::GetComConnection() { return FAdoConnection; }

void TDsAdoConnection::ExecuteNoRecords(const std::string& SQL) {
    Guarded(lcExecute, SQL, [&] {
        // Execute needs a place for the count of affected rows; it is dropped here.
        Variant affected;
        FAdoConnection->Execute(SQL, affected, adExecuteNoRecords);
        LogMessage(lcExecute, SQL);
    });
}

void TDsAdoConnection::NoOperation() {}

IDsStatementPtr TDsAdoConnection::CreateRegularStatement(const TStrings* Info) {
    // Open also begins the transaction when auto-commit is off. If it fails, the exception leaves
    // from here and no statement is made.
    if (IsClosed()) Open();
    return std::make_shared<TDsAdoStatement>(FPlainDriver, As<IDsConnection>(), "", Info);
}

IDsPreparedStatementPtr TDsAdoConnection::CreatePreparedStatement(const std::string& SQL,
                                                                  const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsAdoPreparedStatement>(FPlainDriver, As<IDsConnection>(), SQL, Info);
}

IDsCallableStatementPtr TDsAdoConnection::CreateCallableStatement(const std::string& SQL,
                                                                  const TStrings* Info) {
    if (IsClosed()) Open();
    return std::make_shared<TDsAdoCallableStatement>(FPlainDriver, As<IDsConnection>(), SQL, Info);
}
