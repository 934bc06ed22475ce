// The ASA driver's statements: every query runs through a named server
// cursor that the native result set then moves and reads; updates run
// without a cursor and report the rows affected. The prepared statement
// prepares once on the server and binds its parameters by value through a
// descriptor; the callable statement runs "call <name>(?,...)".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsDbcStatement.h"
#include "dbc/drivers/asa/DsDbcASA.h"
#include "dbc/drivers/asa/DsDbcASAUtils.h"

// What the three statements share: the connection, the cursor, the server
// statement and the result descriptor.
struct TDsASAStatementCore {
    // CachedBlob from the property "cashedblob" (default true) of the
    // statement, else of the connection.
    TDsASAStatementCore(const IDsConnectionPtr& Connection, const TStrings* StatementInfo);

    // Fetch size 20, updatable, scroll-sensitive, the cursor's name.
    void ApplyDefaults(IDsStatement& Statement);
    // Closes the cursor and drops the server statement; no checks.
    void CloseCursor();
    // Opens the cursor of the prepared statement with Input as parameters;
    // then describes it when its columns are known only now.
    void OpenCursor(SQLDA* Input, const std::string& SQL, const std::string& DescribeMessage);
    // A native result set over the open cursor, wrapped as the statement
    // asks.
    IDsResultSetPtr MakeResultSet(const IDsStatementPtr& Statement, const std::string& SQL);
    // Binds the parameters and opens the prepared statement's cursor anew;
    // the result set over it.
    IDsResultSetPtr QueryPrepared(const IDsStatementPtr& Statement, IDsASASQLDA& ParamSQLDA,
                                  const TDsAbstractPreparedStatement& Parameters,
                                  const std::string& SQL, const std::string& DescribeMessage);
    // Binds the parameters and runs the prepared statement without a cursor,
    // its first row going to Output; the rows affected.
    int32_t UpdatePrepared(IDsASASQLDA& ParamSQLDA, const TDsAbstractPreparedStatement& Parameters,
                           SQLDA* Output, const std::string& SQL, bool ColumnsExpected);
    bool GetMoreResults();
    void Cancel(const std::string& SQL);
    void Log(const std::string& SQL);

    IDsASAConnectionPtr Connection;
    IDsASAPlainDriverPtr PlainDriver;
    bool CachedBlob = true;
    std::string CursorName;
    a_sql_statement_number StatementNumber = 0;
    std::shared_ptr<TDsASASQLDA> ResultSQLDA;
    bool HasMoreResults = false;
    bool CursorOpen = false;
};

class TDsASAStatement : public TDsAbstractStatement {
public:
    TDsASAStatement(const IDsConnectionPtr& Connection, const TStrings* Info);
    ~TDsASAStatement() override;

    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    int32_t ExecuteUpdate(const std::string& SQL) override;
    // A statement with result columns (or whose columns only the open
    // cursor tells) runs as a query; any other as an update. A statement
    // that fails runs no second time.
    bool Execute(const std::string& SQL) override;
    void Close() override;
    void Cancel() override;
    bool GetMoreResults() override;

private:
    std::unique_ptr<TDsASAStatementCore> FCore;
};

class TDsASAPreparedStatement : public TDsAbstractPreparedStatement {
public:
    // Prepares SQL on the server at once.
    TDsASAPreparedStatement(const IDsConnectionPtr& Connection, const std::string& SQL,
                            const TStrings* Info);
    ~TDsASAPreparedStatement() override;

    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    int32_t ExecuteUpdate(const std::string& SQL) override;
    bool Execute(const std::string& SQL) override;
    IDsResultSetPtr ExecuteQueryPrepared() override;
    int32_t ExecuteUpdatePrepared() override;
    bool ExecutePrepared() override;
    // Also drops the server statement: the next execution prepares again.
    void Close() override;
    void Cancel() override;
    bool GetMoreResults() override;

    bool IsPrepared() const { return FPrepared; }

private:
    void PrepareIfNeeded();
    void ChangeSQL(const std::string& SQL);

    std::unique_ptr<TDsASAStatementCore> FCore;
    std::shared_ptr<TDsASASQLDA> FParamSQLDA;
    bool FPrepared = false;
};

class TDsASACallableStatement : public TDsAbstractCallableStatement {
public:
    // SQL is the procedure's name; nothing is prepared yet.
    TDsASACallableStatement(const IDsConnectionPtr& Connection, const std::string& SQL,
                            const TStrings* Info);
    ~TDsASACallableStatement() override;

    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    int32_t ExecuteUpdate(const std::string& SQL) override;
    bool Execute(const std::string& SQL) override;
    IDsResultSetPtr ExecuteQueryPrepared() override;
    int32_t ExecuteUpdatePrepared() override;
    bool ExecutePrepared() override;
    void Close() override;
    void Cancel() override;
    bool GetMoreResults() override;

    // "call <name>(?,?,...)", or "call <name>" without parameters.
    std::string BuildCallText();
    const std::string& GetCallText() const { return FCallText; }
    int32_t GetPrepareCount() const { return FPrepareCount; }

private:
    // Drops the parameters never set and prepares the call text when it
    // changed.
    void PrepareCall();
    void ReadOutParameters();

    std::unique_ptr<TDsASAStatementCore> FCore;
    std::shared_ptr<TDsASASQLDA> FParamSQLDA;
    bool FPrepared = false;
    std::string FProcedureName;
    std::string FCallText;
    int32_t FPrepareCount = 0;
};
