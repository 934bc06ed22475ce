// The ADO driver's statements. A plain statement opens a text that starts
// with SELECT as a Recordset and runs any other text through the
// Connection's Execute; a prepared statement owns a Command whose parameters
// are written into its Parameters collection when they are set (created on
// first use, changed in place after); a callable statement's Command runs a
// stored procedure. Each result becomes a result set, wrapped in a cached one
// with the ADO resolver when the statement asks for updatable results;
// further results of a batch are reached with NextRecordset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ado/Ado.h"
#include "dbc/DsDbcStatement.h"
#include "dbc/DsPlainDriver.h"

class TDsAdoStatement : public TDsAbstractCallableStatement {
public:
    TDsAdoStatement(const IDsPlainDriverPtr& PlainDriver, const IDsConnectionPtr& Connection,
                    const std::string& SQL, const TStrings* Info);

    // The first result set of SQL, reading on past row counts; null when none.
    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    // The row count of the first result; -1 when it has rows or no count.
    int32_t ExecuteUpdate(const std::string& SQL) override;
    // True when the first result has rows.
    bool Execute(const std::string& SQL) override;
    // The next result of the batch; false with update count -1 at the end.
    bool GetMoreResults() override;
    void Close() override;

    // Whether the text, without leading blanks, begins with SELECT.
    static bool StartsWithSelect(const std::string& SQL);

protected:
    // Turns the current recordset into the last result set (true) or the
    // update count (false).
    bool TakeCurrentRecordset(const Variant& RecordsAffected);
    Connection15Ptr GetComConnection();
    void LogError(const std::string& SQL, const std::exception& Error);
    void LogMessage(const std::string& SQL);
    // Runs Run (which gives the first recordset and sets the count of rows
    // affected) and takes its result; logged, a failure with the SQL.
    template <typename TRun>
    bool RunLogged(const std::string& SQL, TRun Run);
    // A new recordset limited to the statement's most rows.
    Recordset15Ptr NewRecordset();
    // ExecuteQuery's reading on past row counts.
    IDsResultSetPtr FirstResultSet(bool HasResultSet);

    Recordset15Ptr FAdoRecordSet;
    IDsPlainDriverPtr FPlainDriver;
};

class TDsAdoPreparedStatement : public TDsAdoStatement {
public:
    TDsAdoPreparedStatement(const IDsPlainDriverPtr& PlainDriver,
                            const IDsConnectionPtr& Connection, const std::string& SQL,
                            const TStrings* Info);

    void Close() override;
    IDsResultSetPtr ExecuteQueryPrepared() override;
    int32_t ExecuteUpdatePrepared() override;
    bool ExecutePrepared() override;
    // Nothing: the Command's parameters keep their values.
    void ClearParameters() override;

    const _CommandPtr& GetAdoCommand() const { return FAdoCommand; }

protected:
    // Writes the value into the Command's parameter at once.
    void SetInParam(int32_t ParameterIndex, TDsSQLType SQLType, const TDsVariant& Value) override;
    // The parameters the Command already knows of.
    int32_t KnownParameterCount();

    _CommandPtr FAdoCommand;
};

class TDsAdoCallableStatement : public TDsAdoPreparedStatement {
public:
    // SQL is the procedure's name.
    TDsAdoCallableStatement(const IDsPlainDriverPtr& PlainDriver,
                            const IDsConnectionPtr& Connection, const std::string& SQL,
                            const TStrings* Info);

protected:
    // Null above the registered out-parameters, without asking ADO.
    TDsVariant GetOutParam(int32_t ParameterIndex) override;
};
