// The Interbase/Firebird statements: every execution prepares a statement
// handle, describes its result columns when it can return rows, binds the
// parameters (prepared and callable statements), executes, and either hands
// the open handle to a result set or drops it. After data-changing work the
// connection commits when auto-commit is on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsDbcStatement.h"
#include "dbc/drivers/interbase/DsDbcInterbase6.h"

// Runs literal SQL.
class TDsInterbase6Statement : public TDsAbstractStatement {
public:
    TDsInterbase6Statement(const IDsConnectionPtr& Connection, const TStrings* Info);

    // A scrollable cached result set; "Cannot retrieve Resultset data" for
    // a statement without rows.
    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    // The changed rows, -1 for a statement that counts none.
    int32_t ExecuteUpdate(const std::string& SQL) override;
    // False for insert, update, delete and select-for-update, true
    // otherwise; a statement with rows leaves its result set.
    bool Execute(const std::string& SQL) override;

private:
    IDsInterbase6ConnectionPtr FIBConnection;
    bool FCachedBlob;
};

// What the prepared and the callable statement share: the connection, the
// blob mode and the input descriptor, and the operations that take SQL, which
// make it the statement's text and run the prepared operation on it.
template <typename TBase>
class TDsInterbase6ParamsStatement : public TBase {
public:
    TDsInterbase6ParamsStatement(const IDsConnectionPtr& Connection, const std::string& SQL,
                                 const TStrings* Info);

    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    int32_t ExecuteUpdate(const std::string& SQL) override;
    bool Execute(const std::string& SQL) override;

protected:
    IDsInterbase6ConnectionPtr FIBConnection;
    bool FCachedBlob;
    IDsParamsSQLDAPtr FParamsSQLData;
};

// Binds its parameters through the client's input descriptor.
class TDsInterbase6PreparedStatement
    : public TDsInterbase6ParamsStatement<TDsAbstractPreparedStatement> {
public:
    using TDsInterbase6ParamsStatement::TDsInterbase6ParamsStatement;

    IDsResultSetPtr ExecuteQueryPrepared() override;
    int32_t ExecuteUpdatePrepared() override;
    bool ExecutePrepared() override;
};

// Calls the stored procedure its SQL names: "EXECUTE PROCEDURE name(?,...)"
// for updates, "SELECT * FROM name(?,...)" for queries; the output row
// fills the out parameters.
class TDsInterbase6CallableStatement
    : public TDsInterbase6ParamsStatement<TDsAbstractCallableStatement> {
public:
    using TDsInterbase6ParamsStatement::TDsInterbase6ParamsStatement;

    IDsResultSetPtr ExecuteQueryPrepared() override;
    int32_t ExecuteUpdatePrepared() override;
    bool ExecutePrepared() override;

    // Drops the in parameters never set (type 0), keeping the order of the
    // rest.
    void TrimInParameters();
    std::string GetProcedureSql(bool SelectProc) const;
    void FetchOutParams(const IDsResultSQLDAPtr& ResultDescriptor);

private:
    // Executes the procedure with the in parameters; its output row fills
    // the out parameters. The statement type.
    int RunProcedure();
};
