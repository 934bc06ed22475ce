/*
 * Runs SQL on an InterBase/Firebird connection: plain statements, prepared ones with parameters,
 * and stored procedures. Each run builds a TExecution on the stack with a new statement handle and
 * takes it through preparing, describing the output where rows may come, binding, and executing.
 * The type the server reports on preparing decides what follows. If there are rows, the handle
 * moves into a result set, so whatever needs the handle, such as the count of changed rows, has to
 * come first; otherwise it is dropped when the run ends.
 */
#include "dbc/drivers/interbase/DsDbcInterbase6Statement.h"

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/interbase/DsDbcInterbase6ResultSet.h"

using namespace InterbaseClient;

namespace {

// A null connection and one of another driver both fail the cast and raise the same error. The
// statements' constructors use it, so none of them exists without a usable FIBConnection.
IDsInterbase6ConnectionPtr InterbaseConnection(const IDsConnectionPtr& Connection) {
    auto result = std::dynamic_pointer_cast<IDsInterbase6Connection>(Connection);
    if (!result) throw EDsSQLException(SConnectionIsNotOpened);
    return result;
}

bool CachedBlobOf(const TStrings* Info, const IDsConnectionPtr& Connection) {
    // Where the setting is not given the answer is true, and blobs are then read together with the
    // column instead of on first use.
    return TextToBoolean(
        DefineStatementParameter(Info, Connection->GetParameters(), "cashedblob", "true"));
}

// What Execute answers: true unless the statement only changes rows.
bool ReturnsResult(int StatementType) {
    // This says nothing about rows: a statement that defines a table gives true as well. Whether a
    // result set is made is decided by HasRows.
    return StatementType != isc_info_sql_stmt_insert && StatementType != isc_info_sql_stmt_update &&
           StatementType != isc_info_sql_stmt_delete &&
           StatementType != isc_info_sql_stmt_select_for_upd;
}

// What one execution works with: the connection's client, handles and
// dialect, and the statement handle it prepares.
class TExecution {
public:
    // The handles and the dialect are taken from the connection as they are now, so an object
    // serves one run and should not be kept for a later one.
    TExecution(const IDsInterbase6ConnectionPtr& Connection, const std::string& SQL)
        : Connection(Connection),
          PlainDriver(Connection->GetPlainDriver()),
          DbHandle(Connection->GetDBHandle()),
          TrHandle(Connection->GetTrHandle()),
          Dialect(Connection->GetDialect()),
          SQL(SQL) {}
    // The handle is dropped unless a result set took it over.
    ~TExecution() {
        // This may run while an error from the execution is already on its way out. A second
        // exception leaving the destructor would end the program, so errors of the drop are
        // ignored.
        try {
            DropStatementBox(PlainDriver, Handle);
        } catch (...) {
        }
    }
    // A copy would drop the same statement handle a second time.
    TExecution(const TExecution&) = delete;
    TExecution& operator=(const TExecution&) = delete;

    void Prepare() {
        // Kept because HasRows, AffectedRows, ExecuteResult, MakeResultSet and Log all depend on
        // it. A statement with RETURNING is reported as isc_info_sql_stmt_exec_procedure, not as
        // an insert or update.
        StatementType =
            PrepareStatementHandle(PlainDriver, DbHandle, TrHandle, Dialect, SQL, *Handle);
    }
    void Describe() {
        // Stays empty for statements that are never described, which HasRows takes as having no
        // rows. It needs the prepared handle, so Prepare comes first.
        if (!Result) Result = std::make_shared<TDsResultSQLDA>(PlainDriver, DbHandle, TrHandle);
        DescribeResultColumns(PlainDriver, Dialect, SQL, Handle.get(), Result);
    }
    void Check() { CheckStatusVector(PlainDriver, Status, lcExecute, SQL); }
    void Execute(const XSQLDA* In) {
        // Cleared so that Check judges this call alone and not what an earlier one left in the
        // vector.
        Status = {};
        PlainDriver->isc_dsql_execute(Status.data(), TrHandle, Handle.get(), Dialect, In);
        Check();
    }
    // Out receives the single row of a procedure or a RETURNING clause. It is null where the rows
    // are to be fetched from a cursor or where none are expected.
    void Execute2(const XSQLDA* In, XSQLDA* Out) {
        Status = {};
        PlainDriver->isc_dsql_execute2(Status.data(), TrHandle, Handle.get(), Dialect, In, Out);
        Check();
    }
    void Bind(const std::vector<TDsVariant>& Values, const std::vector<TDsSQLType>& Types,
              int32_t Count, const IDsParamsSQLDAPtr& Params) {
        BindParameters(PlainDriver, SQL, Values, Types, Count, Dialect, Handle.get(), Params);
    }
    bool HasRows() const {
        // Both parts are needed: a procedure without output parameters has the right type but no
        // fields. Result is tested before it is followed, since an undescribed statement has none.
        return (StatementType == isc_info_sql_stmt_select ||
                StatementType == isc_info_sql_stmt_exec_procedure) &&
               Result && Result->GetFieldCount() != 0;
    }
    // Needs the handle, so it must be asked before MakeResultSet moves it away.
    int32_t AffectedRows() { return QueryAffectedRows(PlainDriver, *Handle, StatementType); }
    bool ExecuteResult() const { return ReturnsResult(StatementType); }
    void OpenCursor(const std::string& CursorName) {
        // Without a name there is nothing to tell the server. Like the count, this has to come
        // before the handle is handed over.
        if (CursorName.empty()) return;
        Status = {};
        PlainDriver->isc_dsql_set_cursor_name(Status.data(), Handle.get(), CursorName.c_str(), 0);
        Check();
    }
    // Whether the statement is an INSERT, UPDATE or DELETE (with RETURNING,
    // which the server runs as a procedure) that changed no row.
    bool ChangedNoRow() {
        // Its first word, after any comments.
        int type = 0;
        // The reported type cannot tell an UPDATE ... RETURNING from a real procedure, so the text
        // decides. Anything else, such as EXECUTE PROCEDURE, answers false and its delivered row
        // stands.
        if (BeginsWithWord(SQL, "INSERT"))
            type = isc_info_sql_stmt_insert;
        else if (BeginsWithWord(SQL, "UPDATE"))
            type = isc_info_sql_stmt_update;
        else if (BeginsWithWord(SQL, "DELETE"))
            type = isc_info_sql_stmt_delete;
        else
            return false;
        return QueryAffectedRows(PlainDriver, *Handle, type) == 0;
    }
    // Runs the statement with its one output row (a procedure, an INSERT,
    // UPDATE or DELETE ... RETURNING), which comes with the execution: a
    // result set of that row, of none where the change reached no row.
    // Count takes the rows it changed.
    IDsResultSetPtr ExecuteForOutputRow(const XSQLDA* In, const IDsStatementPtr& Statement, bool CachedBlob,
                                        int32_t& Count) {
        // The order is fixed: the execution fills the output buffers, both counts are asked while
        // the handle is still here, and only then does the result set take it. An UPDATE ...
        // RETURNING that matches nothing leaves a row of nulls in the buffers; noRow then makes
        // the first Next return false. The cursor name is empty because no cursor was opened.
        Execute2(In, Result->GetXSQLDA());
        const bool noRow = ChangedNoRow();
        Count = AffectedRows();
        return MakeResultSet(Statement, std::string(), CachedBlob, SQL, noRow);
    }
    // A result set over the open cursor; it owns the handle from now on.
    // With NoRow the row delivered is none.
    IDsResultSetPtr MakeResultSet(const IDsStatementPtr& Statement, const std::string& CursorName,
                                  bool CachedBlob, const std::string& ResultSQL, bool NoRow = false) {
        // The result set shares the Result buffers that the execution filled or the fetches will
        // fill. Its last argument is true for a procedure, whose row is already there and must not
        // be fetched.
        auto native = std::make_shared<TDsInterbase6ResultSet>(
            Statement, ResultSQL, std::move(Handle), CursorName, Result, CachedBlob,
            StatementType == isc_info_sql_stmt_exec_procedure);
        // Set before wrapping, so that nothing can ask for a row first.
        if (NoRow) native->HoldNoRow();
        return WrapInterbaseResultSet(ResultSQL, Statement, native);
    }
    void AutoCommit() {
        if (Connection->GetAutoCommit()) Connection->Commit();
    }
    void Log(const std::string& Message) {
        // More than logging: a COMMIT or ROLLBACK given as SQL ends the transaction without the
        // connection's own methods, and the connection is told of it here. Each way of running
        // therefore ends with this call. A run that throws does not reach it.
        NoteStatementRun(Connection.get(), Message);
        DriverManager()->LogMessage(lcExecute, PlainDriver->GetProtocol(), Message);
        if (StatementType == isc_info_sql_stmt_commit || StatementType == isc_info_sql_stmt_rollback)
            Connection->KeepTransaction();
    }

    IDsInterbase6ConnectionPtr Connection;
    IDsInterbasePlainDriverPtr PlainDriver;
    // These two point to the connection's own handles and are not released here.
    isc_db_handle* DbHandle;
    isc_tr_handle* TrHandle;
    uint16_t Dialect;
    std::string SQL;
    TIscStatementBox Handle = NewStatementBox();
    // Stays 0 until Prepare has run; a 0 after it is treated by the update methods as a statement
    // without a count.
    int StatementType = 0;
    IDsResultSQLDAPtr Result;
    TIscStatusVector Status{};
};

}  // namespace

// ---------------------------------------------------------------------------
// TDsInterbase6Statement

TDsInterbase6Statement::TDsInterbase6Statement(const IDsConnectionPtr& Connection,
                                               const TStrings* Info)
    : TDsAbstractStatement(Connection, Info),
      FIBConnection(InterbaseConnection(Connection)),
      FCachedBlob(CachedBlobOf(Info, Connection)) {
    // What the statement asks for by default. The native result set declares itself forward-only
    // regardless, and WrapInterbaseResultSet receives it together with this statement.
    FResultSetType = rtScrollInsensitive;
}

IDsResultSetPtr TDsInterbase6Statement::ExecuteQuery(const std::string& SQL) {
    TExecution run(FIBConnection, SQL);
    run.Prepare();
    run.Describe();
    run.Execute(nullptr);
    // The test comes after the execution, so a statement that gives no rows has already run when
    // the error is raised.
    if (!run.HasRows()) throw EDsSQLException(SCanNotRetrieveResultSetData);
    run.OpenCursor(FCursorName);
    IDsResultSetPtr result = run.MakeResultSet(As<IDsStatement>(), FCursorName, FCachedBlob, SQL);
    // No commit comes before this, unlike in the update methods: the rows are still to be fetched
    // from the cursor within this transaction.
    run.Log(SQL);
    return result;
}

int32_t TDsInterbase6Statement::ExecuteUpdate(const std::string& SQL) {
    TExecution run(FIBConnection, SQL);
    run.Prepare();
    run.Execute2(nullptr, nullptr);
    // The answer for a commit, a rollback or an unknown type, none of which has rows to count.
    // FLastUpdateCount then keeps the value of the previous run.
    int32_t result = -1;
    if (run.StatementType != 0 && run.StatementType != isc_info_sql_stmt_commit &&
        run.StatementType != isc_info_sql_stmt_rollback) {
        result = run.AffectedRows();
        FLastUpdateCount = result;
    }
    run.AutoCommit();
    run.Log(SQL);
    return result;
}

bool TDsInterbase6Statement::Execute(const std::string& SQL) {
    TExecution run(FIBConnection, SQL);
    run.Prepare();
    // Only these two types can deliver rows. For all others HasRows finds no descriptor and the
    // run ends without a result set.
    if (run.StatementType == isc_info_sql_stmt_select ||
        run.StatementType == isc_info_sql_stmt_exec_procedure)
        run.Describe();
    if (run.StatementType == isc_info_sql_stmt_exec_procedure && run.HasRows()) {
        // The procedure's one output row comes with the execution.
        run.Execute2(nullptr, run.Result->GetXSQLDA());
    } else {
        run.Execute(nullptr);
    }
    // Asked here because the result set made below takes the handle with it.
    FLastUpdateCount = run.AffectedRows();
    const bool result = run.ExecuteResult();
    if (run.HasRows()) {
        run.OpenCursor(FCursorName);
        SetLastResultSet(run.MakeResultSet(As<IDsStatement>(), FCursorName, FCachedBlob, SQL));
    } else {
        // Lets go of the result set of an earlier run, so that it is not taken for the answer to
        // this one.
        SetLastResultSet(nullptr);
    }
    run.AutoCommit();
    run.Log(SQL);
    return result;
}

// ---------------------------------------------------------------------------
// TDsInterbase6ParamsStatement

template <typename TBase>
TDsInterbase6ParamsStatement<TBase>::TDsInterbase6ParamsStatement(
    const IDsConnectionPtr& Connection, const std::string& SQL, const TStrings* Info)
    : TBase(Connection, SQL, Info),
      FIBConnection(InterbaseConnection(Connection)),
      FCachedBlob(CachedBlobOf(Info, Connection)) {
    // The base class depends on the template parameter, so its members are only found through
    // this.
    this->FResultSetType = rtScrollInsensitive;
    // One descriptor serves all runs of the statement; each run binds its current values into it
    // again.
    FParamsSQLData = std::make_shared<TDsParamsSQLDA>(FIBConnection->GetPlainDriver(),
                                                      FIBConnection->GetDBHandle(),
                                                      FIBConnection->GetTrHandle());
}

template <typename TBase>
IDsResultSetPtr TDsInterbase6ParamsStatement<TBase>::ExecuteQuery(const std::string& SQL) {
    // The new text replaces the statement's own for good. That is enough to switch to it, because
    // the prepared form keeps no handle between runs and prepares FSQL anew each time.
    this->FSQL = SQL;
    return this->ExecuteQueryPrepared();
}

template <typename TBase>
int32_t TDsInterbase6ParamsStatement<TBase>::ExecuteUpdate(const std::string& SQL) {
    this->FSQL = SQL;
    return this->ExecuteUpdatePrepared();
}

template <typename TBase>
bool TDsInterbase6ParamsStatement<TBase>::Execute(const std::string& SQL) {
    this->FSQL = SQL;
    return this->ExecutePrepared();
}

// The bodies of the template are in this file, so other files can only link against the base
// classes instantiated here. A further base needs its own line.
template class TDsInterbase6ParamsStatement<TDsAbstractPreparedStatement>;
template class TDsInterbase6ParamsStatement<TDsAbstractCallableStatement>;

// ---------------------------------------------------------------------------
// TDsInterbase6PreparedStatement

IDsResultSetPtr TDsInterbase6PreparedStatement::ExecuteQueryPrepared() {
    TExecution run(FIBConnection, FSQL);
    run.Prepare();
    run.Describe();
    run.Bind(FInParamValues, FInParamTypes, FInParamCount, FParamsSQLData);
    // Describe has to come before this test, as HasRows looks at the described fields. The run
    // then splits: an output row that came with the execution, or a cursor to fetch from.
    if (run.StatementType == isc_info_sql_stmt_exec_procedure && run.HasRows()) {
        // The one output row comes with the execution (a procedure, an
        // INSERT or UPDATE ... RETURNING), and what it changed is stored
        // as any other change is.
        SetLastResultSet(
            run.ExecuteForOutputRow(FParamsSQLData->GetXSQLDA(), As<IDsStatement>(), FCachedBlob, FLastUpdateCount));
        // Committing is possible here because the only row is already in the buffers. The cursor
        // branch below leaves its transaction open.
        run.AutoCommit();
        run.Log(FSQL);
        return FLastResultSet;
    }
    run.Execute2(FParamsSQLData->GetXSQLDA(), nullptr);
    if (!run.HasRows()) throw EDsSQLException(SCanNotRetrieveResultSetData);
    run.OpenCursor(FCursorName);
    // The statement remembers the result set it returns, so the caller and FLastResultSet refer to
    // the same object.
    SetLastResultSet(run.MakeResultSet(As<IDsStatement>(), FCursorName, FCachedBlob, FSQL));
    run.Log(FSQL);
    return FLastResultSet;
}

int32_t TDsInterbase6PreparedStatement::ExecuteUpdatePrepared() {
    TExecution run(FIBConnection, FSQL);
    run.Prepare();
    run.Bind(FInParamValues, FInParamTypes, FInParamCount, FParamsSQLData);
    run.Execute(FParamsSQLData->GetXSQLDA());
    FLastUpdateCount = run.AffectedRows();
    // FLastUpdateCount takes what the server reports in any case; only the returned value is
    // turned into -1 for statements that have no count.
    int32_t result = FLastUpdateCount;
    if (run.StatementType == 0 || run.StatementType == isc_info_sql_stmt_commit ||
        run.StatementType == isc_info_sql_stmt_rollback)
        result = -1;
    run.AutoCommit();
    run.Log(FSQL);
    return result;
}

bool TDsInterbase6PreparedStatement::ExecutePrepared() {
    TExecution run(FIBConnection, FSQL);
    run.Prepare();
    if (run.StatementType == isc_info_sql_stmt_select ||
        run.StatementType == isc_info_sql_stmt_exec_procedure)
        run.Describe();
    run.Bind(FInParamValues, FInParamTypes, FInParamCount, FParamsSQLData);
    if (run.StatementType == isc_info_sql_stmt_exec_procedure && run.HasRows()) {
        // The one output row comes with the execution, as ExecuteQueryPrepared
        // takes it: none where an INSERT, UPDATE or DELETE ... RETURNING
        // changed no row (its caller counts the rows it wrote by them).
        SetLastResultSet(
            run.ExecuteForOutputRow(FParamsSQLData->GetXSQLDA(), As<IDsStatement>(), FCachedBlob, FLastUpdateCount));
        run.AutoCommit();
        run.Log(FSQL);
        // True even if the change reached no row: there is a result set to look at, only without
        // rows in it.
        return true;
    }
    run.Execute2(FParamsSQLData->GetXSQLDA(), nullptr);
    FLastUpdateCount = run.AffectedRows();
    const bool result = run.ExecuteResult();
    if (run.HasRows()) {
        SetLastResultSet(
            run.MakeResultSet(As<IDsStatement>(), MakeRandomDigitString(12), FCachedBlob, FSQL));
    } else {
        SetLastResultSet(nullptr);
    }
    run.AutoCommit();
    run.Log(FSQL);
    return result;
}

// ---------------------------------------------------------------------------
// TDsInterbase6CallableStatement

void TDsInterbase6CallableStatement::TrimInParameters() {
    // Drops the parameters whose type was never set, such as those meant for output, and closes
    // the gaps. With the types stInteger, stUnknown, stString, the first and third remain as
    // parameters one and two. The values are copied aside first, because setting the new count
    // changes the very lists being read.
    std::vector<TDsVariant> values;
    std::vector<TDsSQLType> types;
    for (int32_t i = 0; i < FInParamCount; ++i) {
        if (FInParamTypes[static_cast<size_t>(i)] == stUnknown) continue;
        values.push_back(FInParamValues[static_cast<size_t>(i)]);
        types.push_back(FInParamTypes[static_cast<size_t>(i)]);
    }
    // Nothing was dropped, so the lists stay untouched. This is also the outcome of a second run,
    // since the shortened lists are kept.
    if (static_cast<int32_t>(values.size()) == FInParamCount) return;
    SetInParamCount(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        FInParamValues[i] = values[i];
        FInParamTypes[i] = types[i];
    }
}

std::string TDsInterbase6CallableStatement::GetProcedureSql(bool SelectProc) const {
    std::string list;
    // FSQL holds only the procedure's name. For a procedure P with two parameters this gives
    // SELECT * FROM P(?,?) or EXECUTE PROCEDURE P(?,?), and with none the brackets are left out.
    // The number of marks must equal what Bind is given, so TrimInParameters has to run before.
    for (int32_t i = 0; i < FInParamCount; ++i) list += i == 0 ? "?" : ",?";
    if (!list.empty()) list = "(" + list + ")";
    return (SelectProc ? "SELECT * FROM " : "EXECUTE PROCEDURE ") + FSQL + list;
}

void TDsInterbase6CallableStatement::FetchOutParams(const IDsResultSQLDAPtr& ResultDescriptor) {
    const int32_t count = ResultDescriptor->GetFieldCount();
    // The output parameters follow the fields the procedure really returned, in number and in
    // order.
    SetOutParamCount(count);
    const IDsVariantManagerPtr& manager = DefaultVariantManager();
    for (int32_t i = 0; i < count; ++i) {
        // A null field, or one of a type without a case below, is passed on as this fresh value.
        TDsVariant value;
        if (!ResultDescriptor->IsNull(i)) {
            switch (ResultDescriptor->GetSQLType(i)) {
                case stBoolean:
                    manager->SetAsBoolean(value, ResultDescriptor->GetBoolean(i));
                    break;
                case stByte:
                case stShort:
                case stInteger:
                // All integer types go through the widest getter, so none of them loses digits.
                case stLong: manager->SetAsInteger(value, ResultDescriptor->GetLong(i)); break;
                case stFloat:
                case stDouble:
                case stBigDecimal:
                    manager->SetAsFloat(value, ResultDescriptor->GetBigDecimal(i));
                    break;
                case stString: manager->SetAsString(value, ResultDescriptor->GetString(i)); break;
                case stUnicodeString:
                    // The descriptor gives the text as UTF-8 bytes, which the variant needs as
                    // UTF-16.
                    manager->SetAsUnicodeString(value, Utf8ToUtf16(ResultDescriptor->GetString(i)));
                    break;
                case stDate:
                case stTime:
                case stTimestamp:
                    manager->SetAsDateTime(value, ResultDescriptor->GetTimestamp(i));
                    break;
                case stAsciiStream:
                case stBinaryStream:
                    // The blob's content, as text.
                    manager->SetAsString(value, ResultDescriptor->ReadBlobAsString(i));
                    break;
                default: break;
            }
        }
        // Written for nulls as well, or the value of an earlier call would remain visible.
        FOutParamValues[static_cast<size_t>(i)] = value;
    }
}

IDsResultSetPtr TDsInterbase6CallableStatement::ExecuteQueryPrepared() {
    // Trimming comes first because both the question marks in the text and the bound values follow
    // the number of parameters left.
    TrimInParameters();
    const std::string procSQL = GetProcedureSql(true);
    TExecution run(FIBConnection, procSQL);
    run.Prepare();
    run.Describe();
    run.Bind(FInParamValues, FInParamTypes, FInParamCount, FParamsSQLData);
    run.Execute2(FParamsSQLData->GetXSQLDA(), nullptr);
    // Stays null if the procedure returns no fields; here that is not an error, unlike in the
    // prepared statement's query.
    IDsResultSetPtr result;
    if (run.HasRows()) {
        run.OpenCursor(FCursorName);
        result = run.MakeResultSet(As<IDsStatement>(), FCursorName, FCachedBlob, procSQL);
    }
    // The log shows the procedure's name as the caller gave it, not the SELECT built around it.
    run.Log(FSQL);
    return result;
}

int TDsInterbase6CallableStatement::RunProcedure() {
    TrimInParameters();
    TExecution run(FIBConnection, GetProcedureSql(false));
    run.Prepare();
    run.Describe();
    run.Bind(FInParamValues, FInParamTypes, FInParamCount, FParamsSQLData);
    // An executed procedure delivers its one output row with the call.
    run.Execute2(FParamsSQLData->GetXSQLDA(), run.Result->GetXSQLDA());
    FLastUpdateCount = run.AffectedRows();
    // Done before the commit: an output blob is only an id at this point, and its content is read
    // with the transaction that is still open.
    FetchOutParams(run.Result);
    run.AutoCommit();
    run.Log(FSQL);
    // The handle is dropped on return, as no result set takes it; the output lives on in the
    // parameter values only.
    return run.StatementType;
}

int32_t TDsInterbase6CallableStatement::ExecuteUpdatePrepared() {
    RunProcedure();
    return FLastUpdateCount;
}

bool TDsInterbase6CallableStatement::ExecutePrepared() {
    const int statementType = RunProcedure();
    // The output row has gone into the output parameters, so there is no result set to offer and
    // one from an earlier run must not remain.
    SetLastResultSet(nullptr);
    return ReturnsResult(statementType);
}
