// The Oracle driver's statements: the plain statement prepares and runs one
// text per call; the prepared statement turns every "?" outside literals and
// comments into ":P1", ":P2" ..., prepares and binds once and runs with typed
// parameter values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsDbcStatement.h"
#include "dbc/drivers/oracle/DsDbcOracleUtils.h"

class IDsOracleStatement : public virtual IDsStatement {
public:
    // Null.
    virtual void* GetStatementHandle() = 0;
};

// Each call allocates its own handles; a query hands them to its result
// set, every other call frees them.
class TDsOracleStatement : public TDsAbstractStatement, public virtual IDsOracleStatement {
public:
    TDsOracleStatement(const IDsOraclePlainDriverPtr& PlainDriver,
                       const IDsConnectionPtr& Connection, const TStrings* Info);

    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    // The row count; commits afterwards under auto-commit.
    int32_t ExecuteUpdate(const std::string& SQL) override;
    // A SELECT gives a result set (true); anything else runs and gives its
    // row count (false), committed under auto-commit.
    bool Execute(const std::string& SQL) override;
    void* GetStatementHandle() override;

private:
    std::shared_ptr<IDsOracleConnection> GetOracleConnection();

    IDsOraclePlainDriverPtr FPlainDriver;
};

// The parameter types at the first execution decide the bindings. Every
// execution fills the buffers, runs and releases the temporary large objects
// of its parameters, also when it fails. Close frees the handles and buffers;
// the next execution prepares again.
class TDsOraclePreparedStatement : public TDsAbstractPreparedStatement {
public:
    TDsOraclePreparedStatement(const IDsOraclePlainDriverPtr& PlainDriver,
                               const IDsConnectionPtr& Connection, const std::string& SQL,
                               const TStrings* Info);
    ~TDsOraclePreparedStatement() override;

    virtual void Prepare();

    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    int32_t ExecuteUpdate(const std::string& SQL) override;
    bool Execute(const std::string& SQL) override;
    IDsResultSetPtr ExecuteQueryPrepared() override;
    // For a SELECT: the number of rows read plus one.
    int32_t ExecuteUpdatePrepared() override;
    bool ExecutePrepared() override;
    void Close() override;

    // The text as prepared: "?" placeholders as ":P<n>".
    const std::string& GetRewrittenSQL() const { return FRewrittenSQL; }
    bool IsPrepared() const { return FPrepared; }

private:
    std::shared_ptr<IDsOracleConnection> GetOracleConnection();
    IDsStatementPtr GetExecStatement();
    void SetLastStatement(const IDsStatementPtr& Statement);
    // Prepares when needed and fills the buffers.
    void BeforeExecution();
    void CommitWhenAuto();

    bool FPrepared = false;
    OCIHandle* FStatementHandle = nullptr;
    OCIHandle* FErrorHandle = nullptr;
    IDsOraclePlainDriverPtr FPlainDriver;
    std::string FRewrittenSQL;
    IDsStatementPtr FExecStatement;
    IDsStatementPtr FLastStatement;
    TDsOracleVarBlockPtr FInVars;
};

// Every "?" token (outside quotes and comments) of SQL replaced by ":P1",
// ":P2" ... in order; runs of whitespace become one blank. A text without
// "?" stays as it is.
std::string RewriteOraclePlaceholders(const std::string& SQL, const IDsTokenizerPtr& Tokenizer);
