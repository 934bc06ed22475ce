/*
 * Runs SQL on Oracle through two kinds of statement. The plain one allocates a statement handle
 * and an error handle for each execution and either frees them at the end or hands them to the
 * result set of a query. The prepared one keeps a single pair with its bound variables across
 * executions: each run goes through BeforeExecution, which prepares when needed and then loads the
 * parameter values. SQL text given directly to a prepared statement goes to an inner plain
 * statement, leaving the prepared handles alone. Updates commit at the end under auto-commit; an
 * opened query does not.
 */
#include "dbc/drivers/oracle/DsDbcOracleStatement.h"

#include "dbc/DsDbcUtils.h"

#include "dbc/DsMessages.h"
#include "dbc/DsTokenizer.h"
#include "dbc/drivers/oracle/DsDbcOracle.h"
#include "dbc/drivers/oracle/DsDbcOracleResultSet.h"

namespace {

// Throws the "not opened" error both for a null connection and for one that is not an Oracle
// connection, since the cast gives null in either case. Callers can therefore dereference the
// result without a check.
std::shared_ptr<IDsOracleConnection> OracleConnectionOf(const IDsConnectionPtr& Connection) {
    auto oracle = std::dynamic_pointer_cast<IDsOracleConnection>(Connection);
    if (!oracle) throw EDsSQLException(SConnectionIsNotOpened);
    return oracle;
}

void LogExecute(const IDsOraclePlainDriverPtr& PlainDriver, const std::string& SQL,
                IDsConnection* Connection) {
    NoteStatementRun(Connection, SQL);
    DriverManager()->LogMessage(lcExecute, PlainDriver->GetProtocol(), SQL);
}

}  // namespace

// Numbers the placeholders from left to right: "a = ? AND b = ?" becomes "a = :P1 AND b = :P2".
// Only a token that is exactly "?" is replaced, so a question mark within a longer token stays as
// it is. Text with no question mark at all returns unchanged, without being tokenized.
std::string RewriteOraclePlaceholders(const std::string& SQL, const IDsTokenizerPtr& Tokenizer) {
    if (SQL.find('?') == std::string::npos) return SQL;
    const TDsTokenList tokens =
        Tokenizer->TokenizeBufferToList(SQL, TDsTokenizeOptions{tkoUnifyWhitespace});
    std::string result;
    result.reserve(SQL.size() + 16);
    int number = 0;
    for (const TDsToken& token : tokens)
        result += token.Value == "?" ? ":P" + std::to_string(++number) : token.Value;
    return result;
}

// ---------------------------------------------------------------------------
// TDsOracleStatement

TDsOracleStatement::TDsOracleStatement(const IDsOraclePlainDriverPtr& PlainDriver,
                                       const IDsConnectionPtr& Connection, const TStrings* Info)
    : TDsAbstractStatement(Connection, Info), FPlainDriver(PlainDriver) {
    FResultSetType = rtForwardOnly;
}

std::shared_ptr<IDsOracleConnection> TDsOracleStatement::GetOracleConnection() {
    return OracleConnectionOf(FConnection);
}

void* TDsOracleStatement::GetStatementHandle() { return nullptr; }

IDsResultSetPtr TDsOracleStatement::ExecuteQuery(const std::string& SQL) {
    OCIHandle* statementHandle = nullptr;
    OCIHandle* errorHandle = nullptr;
    // Allocation stands before the try block, so the handler below deals only with failures that
    // come after it.
    AllocateOracleHandles(FPlainDriver, *GetOracleConnection(), statementHandle, errorHandle);
    IDsResultSetPtr result;
    try {
        PrepareOracleSQL(FPlainDriver, SQL, statementHandle, errorHandle);
        // The final true makes the result set the owner of both handles, which it frees in its
        // Close. This method frees them only when preparing or opening throws.
        result = OpenOracleResultSet(FPlainDriver, As<IDsStatement>(), SQL, statementHandle,
                                     errorHandle, true);
    } catch (...) {
        FreeOracleHandles(FPlainDriver, statementHandle, errorHandle);
        throw;
    }
    LogExecute(FPlainDriver, SQL, FConnection.get());
    return result;
}

int32_t TDsOracleStatement::ExecuteUpdate(const std::string& SQL) {
    std::shared_ptr<IDsOracleConnection> connection = GetOracleConnection();
    OCIHandle* statementHandle = nullptr;
    OCIHandle* errorHandle = nullptr;
    AllocateOracleHandles(FPlainDriver, *connection, statementHandle, errorHandle);
    try {
        PrepareOracleSQL(FPlainDriver, SQL, statementHandle, errorHandle);
        ExecuteOracleSQL(FPlainDriver, *connection, SQL, statementHandle, errorHandle);
        // The row count is read from the statement handle, so this must come before the handles
        // are freed.
        FLastUpdateCount = GetOracleRowCount(FPlainDriver, statementHandle, errorHandle);
    } catch (...) {
        FreeOracleHandles(FPlainDriver, statementHandle, errorHandle);
        throw;
    }
    FreeOracleHandles(FPlainDriver, statementHandle, errorHandle);
    LogExecute(FPlainDriver, SQL, FConnection.get());
    // Reached only when the statement succeeded, because a failure has already been rethrown
    // above.
    if (connection->GetAutoCommit()) connection->Commit();
    return FLastUpdateCount;
}

bool TDsOracleStatement::Execute(const std::string& SQL) {
    std::shared_ptr<IDsOracleConnection> connection = GetOracleConnection();
    OCIHandle* statementHandle = nullptr;
    OCIHandle* errorHandle = nullptr;
    AllocateOracleHandles(FPlainDriver, *connection, statementHandle, errorHandle);
    // Besides being the return value, this tells who owns the handles: true means that an opened
    // result set has them, false that this method must still free them, on the normal path as well
    // as on an exception.
    bool result = false;
    try {
        PrepareOracleSQL(FPlainDriver, SQL, statementHandle, errorHandle);
        // The type is asked of the prepared handle, so the SQL must be prepared first. A SELECT is
        // opened as a result set; anything else is executed at once and gives an update count.
        if (GetOracleStatementType(FPlainDriver, statementHandle, errorHandle) == OCI_STMT_SELECT) {
            SetLastResultSet(OpenOracleResultSet(FPlainDriver, As<IDsStatement>(), SQL,
                                                 statementHandle, errorHandle, true));
            result = FLastResultSet != nullptr;
        } else {
            // Drops the result set of an earlier execution, so that it is not taken for the
            // outcome of this one.
            SetLastResultSet(nullptr);
            ExecuteOracleSQL(FPlainDriver, *connection, SQL, statementHandle, errorHandle);
            FLastUpdateCount = GetOracleRowCount(FPlainDriver, statementHandle, errorHandle);
        }
    } catch (...) {
        if (!result) FreeOracleHandles(FPlainDriver, statementHandle, errorHandle);
        throw;
    }
    if (!result) FreeOracleHandles(FPlainDriver, statementHandle, errorHandle);
    LogExecute(FPlainDriver, SQL, FConnection.get());
    // A query is left uncommitted here, since its rows are still to be read from the open result
    // set.
    if (!result && connection->GetAutoCommit()) connection->Commit();
    return result;
}

// ---------------------------------------------------------------------------
// TDsOraclePreparedStatement

TDsOraclePreparedStatement::TDsOraclePreparedStatement(const IDsOraclePlainDriverPtr& PlainDriver,
                                                       const IDsConnectionPtr& Connection,
                                                       const std::string& SQL,
                                                       const TStrings* Info)
    : TDsAbstractPreparedStatement(Connection, SQL, Info), FPlainDriver(PlainDriver) {
    FResultSetType = rtForwardOnly;
    // The rewritten text is what gets prepared on the server, while FSQL keeps the caller's text
    // with its question marks for result sets and binding.
    FRewrittenSQL = RewriteOraclePlaceholders(SQL, Connection->GetDriver()->GetTokenizer());
}

TDsOraclePreparedStatement::~TDsOraclePreparedStatement() {
    FreeOracleVars(FPlainDriver, FInVars);
    FreeOracleHandles(FPlainDriver, FStatementHandle, FErrorHandle);
}

std::shared_ptr<IDsOracleConnection> TDsOraclePreparedStatement::GetOracleConnection() {
    return OracleConnectionOf(FConnection);
}

// Does nothing while FPrepared is set. Otherwise it parses the SQL, builds one variable for each
// parameter from its current type, and binds them; the values come later, from BeforeExecution.
void TDsOraclePreparedStatement::Prepare() {
    if (FPrepared) return;
    std::shared_ptr<IDsOracleConnection> connection = GetOracleConnection();
    // Handles left from an earlier preparation are used again, as when only a parameter type has
    // changed; new ones are allocated on first use.
    if (!FStatementHandle || !FErrorHandle)
        AllocateOracleHandles(FPlainDriver, *connection, FStatementHandle, FErrorHandle);
    PrepareOracleSQL(FPlainDriver, FRewrittenSQL, FStatementHandle, FErrorHandle);
    FreeOracleVars(FPlainDriver, FInVars);
    const uint32_t count = static_cast<uint32_t>(FInParamCount);
    FInVars = std::make_unique<TDsOracleVarBlock>(count);
    for (uint32_t i = 1; i <= count; ++i) {
        // The variable block counts from 1, like the parameter numbers, while FInParamTypes counts
        // from 0. Parameter 1 thus takes its type from element 0.
        TDsOracleVar& v = (*FInVars)[i];
        v.ParamHandle = nullptr;
        const TDsSQLType type = FInParamTypes[i - 1];
        // Binary streams are bound as BLOB and both text streams as CLOB; every other type asks
        // for a null-terminated string.
        const ub2 external = type == stBinaryStream ? SQLT_BLOB
                             : (type == stAsciiStream || type == stUnicodeStream) ? SQLT_CLOB
                                                                                  : SQLT_STR;
        SetupOracleVar(FPlainDriver, *connection, v, type, external, 1024);
        // A parameter with no known type is bound as text. This has to follow the setup and
        // precede the bind, which takes the variable as it then stands.
        if (v.SQLType == stUnknown) v.ExternalType = SQLT_STR;
        BindOracleVar(FPlainDriver, FStatementHandle, FErrorHandle, i, v, FSQL);
    }
    LogExecute(FPlainDriver, FSQL, FConnection.get());
    // Set last, so that an exception in any step above leaves the statement unprepared and the
    // next execution starts the preparation again.
    FPrepared = true;
}

void TDsOraclePreparedStatement::BeforeExecution() {
    // The variables are made for the types the parameters had when the
    // statement was prepared: a parameter given since as another type (a
    // 64-bit integer where a 32-bit one was, a text where a large object
    // was) gets variables made anew, never its value squeezed into the old.
    if (FPrepared && FInVars) {
        // The counts are compared first, which also keeps the type lookup in the loop within
        // range. With two variables and three parameters now given, the loop is skipped and the
        // block is made anew.
        bool same = FInVars->GetCount() == static_cast<uint32_t>(FInParamCount);
        for (uint32_t i = 1; same && i <= FInVars->GetCount(); ++i)
            same = (*FInVars)[i].SQLType == FInParamTypes[i - 1];
        if (!same) FPrepared = false;
    }
    Prepare();
    // Done on every execution, even when Prepare had nothing to do, because the values may have
    // changed while the types stayed the same.
    FillOracleVars(FPlainDriver, GetOracleConnection(), FStatementHandle, FErrorHandle,
                   FInParamValues, *FInVars);
}

void TDsOraclePreparedStatement::CommitWhenAuto() {
    std::shared_ptr<IDsOracleConnection> connection = GetOracleConnection();
    if (connection->GetAutoCommit()) connection->Commit();
}

// The result set gets false for ownership: it reads through this statement's handles, which stay
// here for later executions.
IDsResultSetPtr TDsOraclePreparedStatement::ExecuteQueryPrepared() {
    BeforeExecution();
    // A query's rows are produced by its first fetch, so the temporary large
    // objects of its parameters stay until the next execution or Close.
    IDsResultSetPtr result = OpenOracleResultSet(FPlainDriver, As<IDsStatement>(), FSQL,
                                                 FStatementHandle, FErrorHandle, false);
    LogExecute(FPlainDriver, FSQL, FConnection.get());
    return result;
}

int32_t TDsOraclePreparedStatement::ExecuteUpdatePrepared() {
    BeforeExecution();
    try {
        if (GetOracleStatementType(FPlainDriver, FStatementHandle, FErrorHandle) ==
            OCI_STMT_SELECT) {
            auto rows = std::make_shared<TDsOracleResultSet>(FPlainDriver, As<IDsStatement>(), FSQL,
                                                             FStatementHandle, FErrorHandle, false);
            // A query run as an update is fetched to its end, its rows being discarded.
            while (rows->Next()) {
            }
            FLastUpdateCount = rows->GetRow();
            rows->Close();
        } else {
            ExecuteOracleSQL(FPlainDriver, *GetOracleConnection(), FRewrittenSQL,
                             FStatementHandle, FErrorHandle);
            FLastUpdateCount = GetOracleRowCount(FPlainDriver, FStatementHandle, FErrorHandle);
        }
    } catch (...) {
        // The variables are reset on failure too, so that a failed run does not hold on to what
        // was filled in for it.
        ResetOracleVars(*FInVars);
        throw;
    }
    LogExecute(FPlainDriver, FRewrittenSQL, FConnection.get());
    ResetOracleVars(*FInVars);
    CommitWhenAuto();
    return FLastUpdateCount;
}

bool TDsOraclePreparedStatement::ExecutePrepared() {
    BeforeExecution();
    bool result = false;
    try {
        if (GetOracleStatementType(FPlainDriver, FStatementHandle, FErrorHandle) ==
            OCI_STMT_SELECT) {
            SetLastResultSet(OpenOracleResultSet(FPlainDriver, As<IDsStatement>(), FSQL,
                                                 FStatementHandle, FErrorHandle, false));
            result = FLastResultSet != nullptr;
        } else {
            SetLastResultSet(nullptr);
            ExecuteOracleSQL(FPlainDriver, *GetOracleConnection(), FRewrittenSQL,
                             FStatementHandle, FErrorHandle);
            FLastUpdateCount = GetOracleRowCount(FPlainDriver, FStatementHandle, FErrorHandle);
        }
    } catch (...) {
        ResetOracleVars(*FInVars);
        throw;
    }
    LogExecute(FPlainDriver, FRewrittenSQL, FConnection.get());
    // A query that has been opened keeps its parameter variables, because its first fetch still
    // needs them; they are reset, and the work committed, only after a statement without a result
    // set.
    if (!result) {
        ResetOracleVars(*FInVars);
        CommitWhenAuto();
    }
    return result;
}

// Creates the inner plain statement on first use and then returns the same one. The settings of
// this statement are copied at that moment.
IDsStatementPtr TDsOraclePreparedStatement::GetExecStatement() {
    if (!FExecStatement) {
        FExecStatement = std::make_shared<TDsOracleStatement>(FPlainDriver, FConnection, &FInfo);
        FExecStatement->SetMaxFieldSize(GetMaxFieldSize());
        FExecStatement->SetMaxRows(GetMaxRows());
        FExecStatement->SetEscapeProcessing(FEscapeProcessing);
        FExecStatement->SetQueryTimeout(GetQueryTimeout());
        FExecStatement->SetCursorName(FCursorName);
        FExecStatement->SetFetchDirection(GetFetchDirection());
        FExecStatement->SetFetchSize(GetFetchSize());
        FExecStatement->SetResultSetConcurrency(GetResultSetConcurrency());
        FExecStatement->SetResultSetType(GetResultSetType());
    }
    return FExecStatement;
}

void TDsOraclePreparedStatement::SetLastStatement(const IDsStatementPtr& Statement) {
    if (FLastStatement) FLastStatement->Close();
    FLastStatement = Statement;
}

IDsResultSetPtr TDsOraclePreparedStatement::ExecuteQuery(const std::string& SQL) {
    return GetExecStatement()->ExecuteQuery(SQL);
}

int32_t TDsOraclePreparedStatement::ExecuteUpdate(const std::string& SQL) {
    // The count is copied here so that this statement, and not just the inner one, holds the
    // outcome.
    FLastUpdateCount = GetExecStatement()->ExecuteUpdate(SQL);
    return FLastUpdateCount;
}

bool TDsOraclePreparedStatement::Execute(const std::string& SQL) {
    IDsStatementPtr statement = GetExecStatement();
    SetLastStatement(statement);
    const bool result = statement->Execute(SQL);
    // The outcome is taken over from the inner statement: its result set for a query, its update
    // count otherwise.
    if (result)
        SetLastResultSet(statement->GetResultSet());
    else
        FLastUpdateCount = statement->GetUpdateCount();
    return result;
}

void TDsOraclePreparedStatement::Close() {
    // The base class closes before the handles are freed, since a result set of this statement
    // uses them without owning them.
    TDsAbstractPreparedStatement::Close();
    if (FLastStatement) {
        FLastStatement->Close();
        FLastStatement = nullptr;
    }
    FreeOracleVars(FPlainDriver, FInVars);
    FreeOracleHandles(FPlainDriver, FStatementHandle, FErrorHandle);
    // Makes the next execution prepare and bind again, as the variables and handles it relied on
    // are gone.
    FPrepared = false;
}
