// The MySQL driver's statements: the plain statement sends SQL text with
// mysql_query and turns what comes back into a result set or an update
// count; the prepared statement pastes every parameter into the SQL text as
// a MySQL literal and runs the text through a plain statement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsDbcStatement.h"
#include "dbc/mysql/DsPlainMySqlDriver.h"

class IDsMySQLStatement : public virtual IDsStatement {
public:
    // Rows are streamed with mysql_use_result instead of stored.
    virtual bool IsUseResult() = 0;
};
using IDsMySQLStatementPtr = std::shared_ptr<IDsMySQLStatement>;

class TDsMySQLConnection;

// The property "useresult" (the statement's, else the connection's) streams
// the rows. Results are wrapped in a cached result set when the statement
// asks for updatable rows, or streams them but may move backwards.
//
// A server error raises EDsSQLException "SQL Error: %s" with the server's
// code; a failed send that the client leaves without an error still raises
// ("SQL Error: Unknown error", code -1).
class TDsMySQLStatement : public TDsAbstractStatement, public virtual IDsMySQLStatement {
public:
    TDsMySQLStatement(const IDsMySQLPlainDriverPtr& PlainDriver, PMYSQL Handle,
                      const IDsConnectionPtr& Connection, const TStrings* Info);

    // "Can not open a Resultset" when the text gives no rows (after it ran).
    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    // The affected rows; for a text that gives rows, their number.
    int32_t ExecuteUpdate(const std::string& SQL) override;
    bool Execute(const std::string& SQL) override;
    // The next result of a multi-statement text.
    bool GetMoreResults() override;
    bool IsUseResult() override;

private:
    // Sends the text; raises on failure, logs on success.
    void SendQuery(const std::string& SQL);
    // Raises the client's error for SQL, or "Unknown error" when it has none.
    [[noreturn]] void RaiseMySQLError(const std::string& SQL);
    // A result set over the connection's pending result.
    IDsResultSetPtr CreateResultSet(const std::string& SQL);
    // The connection as the driver's own (null for another kind), looked
    // up once: a statement keeps its connection.
    TDsMySQLConnection* MySQLConnection();

    PMYSQL FHandle;
    IDsMySQLPlainDriverPtr FPlainDriver;
    bool FUseResult;
    std::string FSQL;
    TDsMySQLConnection* FMySQLConnection = nullptr;
    bool FMySQLConnectionKnown = false;
};

// Parameter literals: NULL (or the parameter's default text while the
// property "defaults" is not false), 'Y'/'N' for booleans, numbers bare with
// "." as decimal point, dates 'yyyy-mm-dd', times 'hh:mm:ss', timestamps
// 'yyyy-mm-dd hh:mm:ss', every text and byte value escaped by the client and
// quoted. Fewer values than "?" raise "Input parameter count is less then
// expected" before anything is sent.
class TDsMySQLPreparedStatement : public TDsEmulatedPreparedStatement {
public:
    TDsMySQLPreparedStatement(const IDsMySQLPlainDriverPtr& PlainDriver, PMYSQL Handle,
                              const IDsConnectionPtr& Connection, const std::string& SQL,
                              const TStrings* Info);

protected:
    IDsStatementPtr CreateExecStatement() override;
    std::string PrepareSQLParam(int32_t ParamIndex) override;
    // The connection's: executable comments read as its server reads them.
    IDsTokenizerPtr GetSQLTokenizer() override;
    bool CanReaim() const override;
    void ResetOptions() override;

private:
    PMYSQL FHandle;
    IDsMySQLPlainDriverPtr FPlainDriver;
};
