// The DB-Library statements: a text batch whose results (row sets and
// update counts) are all read at once and handed out one by one; the
// prepared statement that pastes literals for its "?" placeholders; and the
// callable statement that runs a stored procedure by remote procedure call
// and reads back its return status and output parameters.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "dbc/DsDbcStatement.h"
#include "dbc/drivers/dblib/DsDbcDBLib.h"

class IDsUpdateCount : public virtual IInterface {
public:
    virtual void SetCount(int32_t Value) = 0;
    virtual int32_t GetCount() = 0;
};
using IDsUpdateCountPtr = std::shared_ptr<IDsUpdateCount>;

class TDsUpdateCount : public TInterfacedObject, public virtual IDsUpdateCount {
public:
    explicit TDsUpdateCount(int32_t Count) : FCount(Count) {}
    void SetCount(int32_t Value) override { FCount = Value; }
    int32_t GetCount() override { return FCount; }

private:
    int32_t FCount;
};

// The pending results of one execution and the walk that fills them; shared
// by the plain and the callable statement.
class TDsDBLibResults {
public:
    // Reads every result of the batch sent to Handle: each row set into a
    // cached result set (with a resolver), each count of 0 or more as an
    // update count. Callable: the batch is not told to skip rows, and the
    // last count is left in LastRowsAffected for FetchRowCount.
    void Fetch(const IDsStatementPtr& Statement, const std::string& SQL,
               TDsResultSetConcurrency Concurrency, bool Callable, PDBPROCESS Handle);
    // When the last count was -1: the count of "select @@rowcount" as one
    // more update count (-1 when it gives no row).
    void FetchRowCount(const IDsStatementPtr& Statement);
    // Takes the oldest pending result; true when it is a result set.
    bool GetMoreResults();
    void Clear();

    IDsResultSetPtr RetrievedResultSet;
    int32_t RetrievedUpdateCount = -1;
    int32_t LastRowsAffected = -1;

private:
    std::deque<IInterfacePtr> FResults;
};

class TDsDBLibStatement : public TDsAbstractStatement {
public:
    TDsDBLibStatement(const IDsConnectionPtr& Connection, const TStrings* Info);
    ~TDsDBLibStatement() override;

    // The last result set of the batch; null when it has none.
    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    // The first result's count: 0 for a row set, -1 when there is none.
    int32_t ExecuteUpdate(const std::string& SQL) override;
    // True when the first result is a row set.
    bool Execute(const std::string& SQL) override;
    bool GetMoreResults() override;

    // Sends the text (for "sybase" without " AND NULL IS NULL"; for
    // "mssql" with a backslash before a CR doubled); no result is read.
    virtual void InternalExecuteStatement(const std::string& SQL);
    virtual void FetchResults();

protected:
    std::string FSQL;
    IDsDBLibConnectionPtr FDBLibConnection;
    IDsDBLibPlainDriverPtr FPlainDriver;
    PDBPROCESS FHandle = nullptr;
    TDsDBLibResults FResults;
};

class TDsDBLibPreparedStatementEmulated : public TDsEmulatedPreparedStatement {
public:
    TDsDBLibPreparedStatementEmulated(const IDsConnectionPtr& Connection, const std::string& SQL,
                                      const TStrings* Info);

    // None.
    IDsResultSetMetadataPtr GetMetadata() override;

protected:
    IDsStatementPtr CreateExecStatement() override;
    // "NULL" for an index beyond the parameters.
    std::string PrepareSQLParam(int32_t ParamIndex) override;
};

// Parameter 1 is the procedure's return status; the procedure's own
// parameters are 2 and up. The SQL text is the procedure's name.
class TDsDBLibCallableStatement : public TDsAbstractCallableStatement {
public:
    TDsDBLibCallableStatement(const IDsConnectionPtr& Connection, const std::string& SQL,
                              const TStrings* Info);

    bool GetMoreResults() override;
    IDsResultSetPtr ExecuteQueryPrepared() override;
    int32_t ExecuteUpdatePrepared() override;
    bool ExecutePrepared() override;
    // Grows the output arrays (never shrinks them) and the input arrays to
    // ParameterIndex.
    void RegisterOutParameter(int32_t ParameterIndex, TDsSQLType SQLType) override;

protected:
    void SetInParamCount(int32_t Count) override;

private:
    IDsDBLibConnectionPtr FDBLibConnection;
    IDsDBLibPlainDriverPtr FPlainDriver;
    PDBPROCESS FHandle = nullptr;
    TDsDBLibResults FResults;
};
