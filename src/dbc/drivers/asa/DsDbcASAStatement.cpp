/*
 * Runs SQL text, prepared statements and procedure calls on an ASA server through its client
 * library. Three statement classes each own a core that holds the connection, a randomly named
 * cursor, the server statement's number and the descriptor for result columns. A query is prepared
 * and described, its cursor opened and a result set built over it; an update skips the cursor and
 * takes its row count from the SQLCA. When preparing cannot tell the columns, HasMoreResults is
 * set and they are described once the cursor is open. Closing drops the server statement, so a
 * prepared or callable one must prepare again before its next run.
 */
#include "dbc/drivers/asa/DsDbcASAStatement.h"

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/asa/DsDbcASAResultSet.h"

namespace {

// A connection of another driver fails the cast, and one without an SQLCA has nothing to pass to
// the library. Both raise the same "not opened" error before the core is built.
IDsASAConnectionPtr ASAConnectionOf(const IDsConnectionPtr& Connection) {
    auto asa = std::dynamic_pointer_cast<IDsASAConnection>(Connection);
    if (!asa || !asa->GetSQLCA()) throw EDsSQLException(SConnectionIsNotOpened);
    return asa;
}

// Two independent choices joined with OR: updatable and scroll-insensitive give 0x1420, updatable
// and scroll-sensitive 0x1020. A concurrency other than rcUpdatable starts from 0x22 instead.
constexpr unsigned OptionsFor(TDsResultSetConcurrency Concurrency, TDsResultSetType Type) {
    return (Concurrency == rcUpdatable ? 0x1020u : 0x22u) | (Type == rtScrollInsensitive ? 0x400u : 0u);
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsASAStatementCore

TDsASAStatementCore::TDsASAStatementCore(const IDsConnectionPtr& Connection,
                                         const TStrings* StatementInfo)
    : Connection(ASAConnectionOf(Connection)),
      PlainDriver(this->Connection->GetPlainDriver()),
      CachedBlob(TextToBoolean(DefineStatementParameter(StatementInfo, Connection->GetParameters(),
                                                        "cashedblob", "true"))),
      CursorName(RandomDigitString(12)),
      ResultSQLDA(std::make_shared<TDsASASQLDA>(PlainDriver, this->Connection->GetSQLCA(),
                                                CursorName, 20)) {}

void TDsASAStatementCore::ApplyDefaults(IDsStatement& Statement) {
    Statement.SetFetchSize(20);
    Statement.SetResultSetConcurrency(rcUpdatable);
    Statement.SetResultSetType(rtScrollSensitive);
    Statement.SetCursorName(CursorName);
}

// The cursor goes before the statement it was opened on. Clearing CursorOpen and StatementNumber
// makes a second call do nothing, which matters because Close and the destructors both come here.
// Return codes are not looked at, so an error already on its way to the caller is not replaced.
void TDsASAStatementCore::CloseCursor() {
    SQLCA* sqlca = Connection->GetSQLCA();
    if (!sqlca) return;
    if (CursorOpen) PlainDriver->dbpp_close(sqlca, CursorName.data());
    CursorOpen = false;
    if (StatementNumber != 0) PlainDriver->dbpp_dropstmt(sqlca, nullptr, nullptr, &StatementNumber);
    StatementNumber = 0;
}

void TDsASAStatementCore::OpenCursor(SQLDA* Input, const std::string& SQL,
                                     const std::string& DescribeMessage) {
    SQLCA* sqlca = Connection->GetSQLCA();
    // Input is null for plain SQL text and the parameter descriptor for a prepared statement. The
    // options are fixed at 0x1020, whatever concurrency and type the statement holds.
    PlainDriver->dbpp_open(sqlca, CursorName.data(), nullptr, &StatementNumber, Input, 20, 0,
                           OptionsFor(rcUpdatable, rtScrollSensitive));
    CheckSQLCA(PlainDriver, sqlca, lcExecute, SQL);
    // Set after the check, so a failed open leaves no cursor for CloseCursor to close, and before
    // the describe, because if that raises the cursor is already open and has to be closed.
    CursorOpen = true;
    if (HasMoreResults) DescribeOpenCursor(*Connection, *ResultSQLDA, CursorName, DescribeMessage);
}

IDsResultSetPtr TDsASAStatementCore::MakeResultSet(const IDsStatementPtr& Statement,
                                                   const std::string& SQL) {
    auto native = std::make_shared<TDsASAResultSet>(Statement, SQL, StatementNumber, CursorName,
                                                    ResultSQLDA, nullptr, CachedBlob);
    return WrapASAResultSet(SQL, Statement, native);
}

IDsResultSetPtr TDsASAStatementCore::QueryPrepared(const IDsStatementPtr& Statement,
                                                   IDsASASQLDA& ParamSQLDA,
                                                   const TDsAbstractPreparedStatement& Parameters,
                                                   const std::string& SQL,
                                                   const std::string& DescribeMessage) {
    BindASAParameters(Parameters.GetInParamValues(), Parameters.GetInParamTypes(),
                      Parameters.GetInParamCount(), ParamSQLDA);
    // The cursor keeps one name for the core's whole life, so an open one must go before the next
    // open. The statement itself stays, since OpenCursor uses its number again. Binding came
    // first, so a wrong parameter count raises before the cursor is touched.
    if (CursorOpen) {
        PlainDriver->dbpp_close(Connection->GetSQLCA(), CursorName.data());
        CursorOpen = false;
    }
    OpenCursor(ParamSQLDA.GetDescriptor(), SQL, DescribeMessage);
    IDsResultSetPtr result = MakeResultSet(Statement, SQL);
    Log(SQL);
    return result;
}

int32_t TDsASAStatementCore::UpdatePrepared(IDsASASQLDA& ParamSQLDA,
                                            const TDsAbstractPreparedStatement& Parameters,
                                            SQLDA* Output, const std::string& SQL,
                                            bool ColumnsExpected) {
    SQLCA* sqlca = Connection->GetSQLCA();
    BindASAParameters(Parameters.GetInParamValues(), Parameters.GetInParamTypes(),
                      Parameters.GetInParamCount(), ParamSQLDA);
    PlainDriver->dbpp_execute_into(sqlca, nullptr, nullptr, &StatementNumber,
                                   ParamSQLDA.GetDescriptor(), Output);
    // A statement described with result columns and run without a cursor
    // answers "no result descriptor", which is no failure here.
    if (!(ColumnsExpected && sqlca->sqlcode == SQLE_NO_SQLDA_RESULT))
        CheckSQLCA(PlainDriver, sqlca, lcExecute, SQL);
    return sqlca->sqlerrd[2];
}

bool TDsASAStatementCore::GetMoreResults() {
    if (!HasMoreResults) return false;
    SQLCA* sqlca = Connection->GetSQLCA();
    PlainDriver->dbpp_resume(sqlca, CursorName.data());
    CheckSQLCA(PlainDriver, sqlca, lcExecute, "");
    // CheckSQLCA lets codes of zero and above through, so the end of the procedure shows as a
    // plain code here, not as an exception.
    if (sqlca->sqlcode == SQLE_PROCEDURE_COMPLETE) return false;
    // The next result may have other columns than the last, so the descriptor is allocated and
    // described afresh.
    DescribeOpenCursor(*Connection, *ResultSQLDA, CursorName, "");
    return true;
}

void TDsASAStatementCore::Cancel(const std::string& SQL) {
    SQLCA* sqlca = Connection->GetSQLCA();
    PlainDriver->db_cancel_request(sqlca);
    CheckSQLCA(PlainDriver, sqlca, lcExecute, SQL);
}

void TDsASAStatementCore::Log(const std::string& SQL) {
    NoteStatementRun(Connection.get(), SQL);
    DriverManager()->LogMessage(lcExecute, PlainDriver->GetProtocol(), SQL);
}

// ---------------------------------------------------------------------------
// TDsASAStatement

TDsASAStatement::TDsASAStatement(const IDsConnectionPtr& Connection, const TStrings* Info)
    : TDsAbstractStatement(Connection, Info),
      FCore(std::make_unique<TDsASAStatementCore>(Connection, Info)) {
    FCore->ApplyDefaults(*this);
}

TDsASAStatement::~TDsASAStatement() {
    try {
        FCore->CloseCursor();
    } catch (...) {
        // A destructor does not raise.
    }
}

IDsResultSetPtr TDsASAStatement::ExecuteQuery(const std::string& SQL) {
    RefuseZeroByteInStatement(SQL);
    // The core has room for one cursor and one statement number, so those of the previous query
    // are released before new ones are made.
    Close();
    TDsASAStatementCore& c = *FCore;
    SQLCA* sqlca = c.Connection->GetSQLCA();
    try {
        std::string text = SQL;
        c.ResultSQLDA->Allocate(20);
        c.PlainDriver->dbpp_prepare_describe(sqlca, nullptr, &c.StatementNumber, text.data(),
                                             c.ResultSQLDA->GetDescriptor(), 0x903, 0);
        CheckSQLCA(c.PlainDriver, sqlca, lcExecute, SQL);
        // Zero here means the columns are not known yet. The branch below is then skipped, and
        // OpenCursor describes them once the cursor is open.
        c.HasMoreResults = sqlca->sqlerrd[2] == 0;
        if (!c.HasMoreResults) {
            SQLDA* results = c.ResultSQLDA->GetDescriptor();
            if (results->sqld == 0) throw EDsSQLException(SCanNotRetrieveResultSetData);
            // sqld is the number of columns, sqln the places in the descriptor. With 25 columns
            // and 20 places the description does not fit, so the descriptor is allocated again for
            // 25 and the statement described a second time.
            if (results->sqld > results->sqln) {
                c.ResultSQLDA->Allocate(results->sqld);
                c.PlainDriver->dbpp_describe(sqlca, nullptr, &c.StatementNumber,
                                             c.ResultSQLDA->GetDescriptor(), 1);
                CheckSQLCA(c.PlainDriver, sqlca, lcExecute, SQL);
            }
            c.ResultSQLDA->PrepareForFetch();
        }
        c.OpenCursor(nullptr, SQL, SQL);
        FClosed = false;
        FLastUpdateCount = -1;
        IDsResultSetPtr result = c.MakeResultSet(As<IDsStatement>(), SQL);
        c.Log(SQL);
        return result;
    } catch (...) {
        Close();
        throw;
    }
}

int32_t TDsASAStatement::ExecuteUpdate(const std::string& SQL) {
    RefuseZeroByteInStatement(SQL);
    Close();
    TDsASAStatementCore& c = *FCore;
    SQLCA* sqlca = c.Connection->GetSQLCA();
    std::string text = SQL;
    c.PlainDriver->dbpp_execute_imm(sqlca, text.data());
    CheckSQLCA(c.PlainDriver, sqlca, lcExecute, SQL);
    FLastUpdateCount = sqlca->sqlerrd[2];
    c.Log(SQL);
    return FLastUpdateCount;
}

bool TDsASAStatement::Execute(const std::string& SQL) {
    RefuseZeroByteInStatement(SQL);
    Close();
    TDsASAStatementCore& c = *FCore;
    SQLCA* sqlca = c.Connection->GetSQLCA();
    // Describe first: only a statement without result columns runs as an
    // update, and nothing has run when that is decided.
    a_sql_statement_number probe = 0;
    std::string text = SQL;
    c.ResultSQLDA->Allocate(20);
    // The probe has its own number, apart from the core's StatementNumber. ExecuteQuery prepares
    // the text again under that one, so a query run through here is prepared twice but executed
    // once.
    c.PlainDriver->dbpp_prepare_describe(sqlca, nullptr, &probe, text.data(),
                                         c.ResultSQLDA->GetDescriptor(), 0x903, 0);
    CheckSQLCA(c.PlainDriver, sqlca, lcExecute, SQL);
    // Worked out before the drop, which reuses the SQLCA. Unknown columns count as a query,
    // because only an open cursor can show them.
    const bool query = sqlca->sqlerrd[2] == 0 || c.ResultSQLDA->GetDescriptor()->sqld > 0;
    c.PlainDriver->dbpp_dropstmt(sqlca, nullptr, nullptr, &probe);
    if (query) {
        SetLastResultSet(ExecuteQuery(SQL));
        return true;
    }
    SetLastResultSet(nullptr);
    ExecuteUpdate(SQL);
    return false;
}

void TDsASAStatement::Close() {
    if (!FClosed) FCore->CloseCursor();
    TDsAbstractStatement::Close();
}

void TDsASAStatement::Cancel() { FCore->Cancel(""); }
bool TDsASAStatement::GetMoreResults() { return FCore->GetMoreResults(); }

// ---------------------------------------------------------------------------
// TDsASAPreparedStatement

TDsASAPreparedStatement::TDsASAPreparedStatement(const IDsConnectionPtr& Connection,
                                                 const std::string& SQL, const TStrings* Info)
    : TDsAbstractPreparedStatement(Connection, SQL, Info),
      FCore(std::make_unique<TDsASAStatementCore>(Connection, Info)) {
    FCore->ApplyDefaults(*this);
    FParamSQLDA = std::make_shared<TDsASASQLDA>(FCore->PlainDriver, FCore->Connection->GetSQLCA(),
                                                FCore->CursorName, 20);
    PrepareIfNeeded();
}

TDsASAPreparedStatement::~TDsASAPreparedStatement() {
    try {
        FCore->CloseCursor();
    } catch (...) {
        // A destructor does not raise.
    }
}

// PrepareASAStatement sets the statement number, FPrepared and HasMoreResults through references.
// If it raises, FPrepared stays false and the next execution tries again.
void TDsASAPreparedStatement::PrepareIfNeeded() {
    if (FPrepared) return;
    PrepareASAStatement(*FCore->Connection, *FCore->ResultSQLDA, *FParamSQLDA, FSQL,
                        FCore->StatementNumber, FPrepared, FCore->HasMoreResults);
}

// The same text keeps its server statement, so repeated runs cost no new prepare. For new text
// Close must come first: it drops the old statement and clears FPrepared, without which
// PrepareIfNeeded would return at once.
void TDsASAPreparedStatement::ChangeSQL(const std::string& SQL) {
    if (SQL == FSQL) return;
    Close();
    FSQL = SQL;
    PrepareIfNeeded();
}

IDsResultSetPtr TDsASAPreparedStatement::ExecuteQuery(const std::string& SQL) {
    ChangeSQL(SQL);
    return ExecuteQueryPrepared();
}

int32_t TDsASAPreparedStatement::ExecuteUpdate(const std::string& SQL) {
    ChangeSQL(SQL);
    return ExecuteUpdatePrepared();
}

bool TDsASAPreparedStatement::Execute(const std::string& SQL) {
    ChangeSQL(SQL);
    return ExecutePrepared();
}

bool TDsASAPreparedStatement::ExecutePrepared() {
    PrepareIfNeeded();
    // An update needs both signs: the columns were known when preparing, and there were none. With
    // HasMoreResults set, a count of 0 proves nothing yet, so the statement runs as a query and
    // learns its columns from the cursor.
    if (!FCore->HasMoreResults && FCore->ResultSQLDA->GetVariableCount() == 0) {
        SetLastResultSet(nullptr);
        ExecuteUpdatePrepared();
        return false;
    }
    SetLastResultSet(ExecuteQueryPrepared());
    return true;
}

IDsResultSetPtr TDsASAPreparedStatement::ExecuteQueryPrepared() {
    PrepareIfNeeded();
    try {
        IDsResultSetPtr result = FCore->QueryPrepared(As<IDsStatement>(), *FParamSQLDA, *this, FSQL, "");
        FClosed = false;
        FLastUpdateCount = -1;
        return result;
    } catch (...) {
        Close();
        throw;
    }
}

int32_t TDsASAPreparedStatement::ExecuteUpdatePrepared() {
    PrepareIfNeeded();
    // The last argument says that columns were described, so that the library's answer about the
    // missing result descriptor is let through instead of raised.
    FLastUpdateCount = FCore->UpdatePrepared(*FParamSQLDA, *this, nullptr, FSQL,
                                             FCore->ResultSQLDA->GetVariableCount() != 0);
    FCore->Log(FSQL);
    return FLastUpdateCount;
}

// CloseCursor drops the server statement, so FPrepared must be cleared with it; otherwise a later
// run would use statement number 0.
void TDsASAPreparedStatement::Close() {
    FCore->CloseCursor();
    FPrepared = false;
    TDsAbstractPreparedStatement::Close();
}

void TDsASAPreparedStatement::Cancel() { FCore->Cancel(FSQL); }
bool TDsASAPreparedStatement::GetMoreResults() { return FCore->GetMoreResults(); }

// ---------------------------------------------------------------------------
// TDsASACallableStatement

TDsASACallableStatement::TDsASACallableStatement(const IDsConnectionPtr& Connection,
                                                 const std::string& SQL, const TStrings* Info)
    : TDsAbstractCallableStatement(Connection, SQL, Info),
      FCore(std::make_unique<TDsASAStatementCore>(Connection, Info)),
      FProcedureName(SQL) {
    FCore->ApplyDefaults(*this);
    FParamSQLDA = std::make_shared<TDsASASQLDA>(FCore->PlainDriver, FCore->Connection->GetSQLCA(),
                                                FCore->CursorName, 20);
}

TDsASACallableStatement::~TDsASACallableStatement() {
    try {
        FCore->CloseCursor();
    } catch (...) {
        // A destructor does not raise.
    }
}

// A procedure P with three parameters gives "call P(?,?,?)", and without parameters "call P", with
// no empty parentheses.
std::string TDsASACallableStatement::BuildCallText() {
    std::string result = "call " + FProcedureName;
    if (FInParamCount > 0) {
        result += "(";
        for (int32_t i = 0; i < FInParamCount; ++i) result += i == 0 ? "?" : ",?";
        result += ")";
    }
    return result;
}

void TDsASACallableStatement::PrepareCall() {
    // Parameters never set are left out, keeping the order of the others.
    std::vector<TDsVariant> values;
    std::vector<TDsSQLType> types;
    for (int32_t i = 0; i < FInParamCount; ++i)
        if (FInParamTypes[static_cast<size_t>(i)] != stUnknown) {
            values.push_back(FInParamValues[static_cast<size_t>(i)]);
            types.push_back(FInParamTypes[static_cast<size_t>(i)]);
        }
    if (static_cast<int32_t>(values.size()) != FInParamCount) {
        const int32_t count = static_cast<int32_t>(values.size());
        SetInParamCount(count);
        FInParamValues = std::move(values);
        FInParamTypes = std::move(types);
        FInParamDefaultValues.resize(static_cast<size_t>(count));
    }
    // The procedure's name is fixed, so the text changes just when the number of parameters does.
    // New values with the same count reuse the server statement.
    const std::string callText = BuildCallText();
    if (!FPrepared || callText != FCallText) {
        Close();
        FCallText = callText;
        PrepareASAStatement(*FCore->Connection, *FCore->ResultSQLDA, *FParamSQLDA, FCallText,
                            FCore->StatementNumber, FPrepared, FCore->HasMoreResults);
        ++FPrepareCount;
    }
}

IDsResultSetPtr TDsASACallableStatement::ExecuteQuery(const std::string&) {
    PrepareCall();
    return ExecuteQueryPrepared();
}

int32_t TDsASACallableStatement::ExecuteUpdate(const std::string&) {
    PrepareCall();
    return ExecuteUpdatePrepared();
}

bool TDsASACallableStatement::Execute(const std::string&) {
    PrepareCall();
    return ExecutePrepared();
}

bool TDsASACallableStatement::ExecutePrepared() {
    // Execute prepares the call and comes back here with FPrepared set, or raises, so the two do
    // not call each other endlessly.
    if (!FPrepared) return Execute(FSQL);
    const SQLDA* results = FCore->ResultSQLDA->GetDescriptor();
    // Runs as an update when the columns are known and there are none, or when the first one's
    // indicator is negative. If only the cursor can tell the columns, it runs as a query.
    if (!FCore->HasMoreResults &&
        (FCore->ResultSQLDA->GetVariableCount() == 0 ||
         (results->sqlvar[0].sqlind && *results->sqlvar[0].sqlind < 0))) {
        SetLastResultSet(nullptr);
        ExecuteUpdatePrepared();
        return false;
    }
    SetLastResultSet(ExecuteQueryPrepared());
    return true;
}

IDsResultSetPtr TDsASACallableStatement::ExecuteQueryPrepared() {
    if (!FPrepared) return ExecuteQuery(FSQL);
    try {
        IDsResultSetPtr result =
            FCore->QueryPrepared(As<IDsStatement>(), *FParamSQLDA, *this, FCallText, FCallText);
        FClosed = false;
        FLastUpdateCount = -1;
        return result;
    } catch (...) {
        Close();
        throw;
    }
}

int32_t TDsASACallableStatement::ExecuteUpdatePrepared() {
    if (!FPrepared) return ExecuteUpdate(FSQL);
    // The result descriptor doubles as the output: PrepareForFetch gave it buffers, the library
    // fills them, and ReadOutParameters copies them out. The false means that a missing result
    // descriptor is raised like any other error.
    FLastUpdateCount = FCore->UpdatePrepared(*FParamSQLDA, *this, FCore->ResultSQLDA->GetDescriptor(),
                                             FCallText, false);
    ReadOutParameters();
    FCore->Log(FCallText);
    return FLastUpdateCount;
}

void TDsASACallableStatement::ReadOutParameters() {
    TDsASASQLDA& sqlda = *FCore->ResultSQLDA;
    const int32_t count = sqlda.GetVariableCount();
    SetOutParamCount(count);
    const IDsVariantManagerPtr& manager = DefaultVariantManager();
    for (int32_t i = 0; i < count; ++i) {
        TDsVariant value;
        // Tested before the type, since the getters return zero or an empty value for a null and
        // the difference would be lost.
        if (sqlda.IsNull(i)) {
            manager->SetNull(value);
        } else {
            switch (sqlda.GetVariableSQLType(i)) {
                case stBoolean: manager->SetAsBoolean(value, sqlda.GetBoolean(i)); break;
                case stByte:
                case stShort:
                case stInteger:
                case stLong: manager->SetAsInteger(value, sqlda.GetLong(i)); break;
                case stFloat:
                case stDouble:
                case stBigDecimal: manager->SetAsFloat(value, sqlda.GetBigDecimal(i)); break;
                case stBytes: manager->SetAsString(value, BytesToStr(sqlda.GetBytes(i))); break;
                case stDate: manager->SetAsDateTime(value, sqlda.GetDate(i)); break;
                case stTime: manager->SetAsDateTime(value, sqlda.GetTime(i)); break;
                case stTimestamp: manager->SetAsDateTime(value, sqlda.GetTimestamp(i)); break;
                case stAsciiStream:
                case stUnicodeStream:
                case stBinaryStream: {
                    // The bytes are copied into a blob of their own, because the descriptor's
                    // buffers are freed when it is next allocated.
                    const std::string bytes = sqlda.ReadLongToString(i);
                    manager->SetAsInterface(value, std::make_shared<TDsASABlob>(
                                                       bytes.data(), static_cast<int32_t>(bytes.size())));
                    break;
                }
                default: manager->SetAsString(value, sqlda.GetString(i)); break;
            }
        }
        FOutParamValues[static_cast<size_t>(i)] = value;
    }
}

void TDsASACallableStatement::Close() {
    FCore->CloseCursor();
    FPrepared = false;
    TDsAbstractCallableStatement::Close();
}

void TDsASACallableStatement::Cancel() { FCore->Cancel(FCallText); }
bool TDsASACallableStatement::GetMoreResults() { return FCore->GetMoreResults(); }
