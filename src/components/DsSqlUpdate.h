// The update SQL component: user-written statements that store an editable
// dataset's changes in place of the SQL the driver generates. As the cached
// result set's resolver it runs ModifySQL, InsertSQL or DeleteSQL for each
// posted row, binding ":NEW_<column>" and plain column names to the new row,
// ":OLD_<column>" to the row as it was, and any other name to Params; then
// RefreshSQL can read the changed row back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/DsSqlStrings.h"
#include "db/DB.h"
#include "dbc/DsDbcCachedResultSet.h"
#include "rtl/Classes.h"

class TDsAbstractDataset;

// Index counts the statements of the list being run from 0.
using TDsBeforeSQLStatementEvent =
    std::function<void(TObject* Sender, int32_t StatementIndex, bool& Execute)>;
using TDsAfterSQLStatementEvent = std::function<void(TObject* Sender, int32_t StatementIndex)>;
using TDsAfterInsertSQLStatementEvent =
    std::function<void(TObject* Sender, int32_t StatementIndex, bool& UpdateAutoIncFields)>;

class TDsUpdateSQL : public TComponent, public virtual IDsCachedResolver {
public:
    explicit TDsUpdateSQL(TComponent* AOwner);
    ~TDsUpdateSQL() override;

    // The dataset it writes for (set by the dataset's UpdateObject). Its
    // change lists then read SQL in the dialect of the dataset's connection.
    TDsAbstractDataset* GetDataSet() const { return FDataSet; }
    void SetDataSet(TDsAbstractDataset* Value);

    TDsSQLStrings* GetDeleteSQL() const { return FDeleteSQL.get(); }
    void SetDeleteSQL(const TStrings* Value) { FDeleteSQL->Assign(Value); }
    TDsSQLStrings* GetInsertSQL() const { return FInsertSQL.get(); }
    void SetInsertSQL(const TStrings* Value) { FInsertSQL->Assign(Value); }
    TDsSQLStrings* GetModifySQL() const { return FModifySQL.get(); }
    void SetModifySQL(const TStrings* Value) { FModifySQL->Assign(Value); }
    TDsSQLStrings* GetRefreshSQL() const { return FRefreshSQL.get(); }
    void SetRefreshSQL(const TStrings* Value) { FRefreshSQL->Assign(Value); }
    // Values of the names that are no column of the dataset.
    TParams* GetParams() const { return FParams.get(); }
    // Copies the values of the parameters of the same names.
    void SetParams(const TParams* Value);
    // Both apply to the three change lists; RefreshSQL always parses
    // parameters and statements.
    bool GetParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value);
    bool GetMultiStatements() const { return FMultiStatements; }
    void SetMultiStatements(bool Value);
    // After an insert, RefreshSQL finds the row by the sequence's current
    // value in place of ":OLD_<SequenceField>".
    bool GetUseSequenceFieldForRefreshSQL() const { return FUseSequenceFieldForRefreshSQL; }
    void SetUseSequenceFieldForRefreshSQL(bool Value) { FUseSequenceFieldForRefreshSQL = Value; }

    // This component as a resolver. It does not own the component: the
    // dataset drops it (by closing) before the component goes away.
    IDsCachedResolverPtr GetResolver();

    // --- IDsCachedResolver
    // The sender's own resolver computes the defaults.
    void CalculateDefaults(const IDsCachedResultSetPtr& Sender,
                           TDsRowAccessor* RowAccessor) override;
    // Runs the list of the change, statement by statement, then RefreshSQL
    // for changed and inserted rows. A new row that gave its table's
    // auto-increment column no value takes the one the server generated,
    // where the driver learns it.
    void PostUpdates(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                     TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) override;
    // The sender's own resolver fills the generated values.
    void UpdateAutoIncrementFields(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                                   TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor,
                                   const IDsCachedResolverPtr& Resolver) override;

    TNotifyEvent BeforeDeleteSQL, BeforeInsertSQL, BeforeModifySQL;
    TNotifyEvent AfterDeleteSQL, AfterInsertSQL, AfterModifySQL;
    // A before-statement handler that clears Execute skips that statement.
    TDsBeforeSQLStatementEvent BeforeDeleteSQLStatement, BeforeInsertSQLStatement,
        BeforeModifySQLStatement;
    TDsAfterSQLStatementEvent AfterDeleteSQLStatement, AfterModifySQLStatement;
    // Setting UpdateAutoIncFields asks the sender's resolver for the values
    // the server generated (with the "defaults" statement property on).
    TDsAfterInsertSQLStatementEvent AfterInsertSQLStatement;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Rebuilds Params from the names of the four lists, keeping values.
    void UpdateParams();
    // Gives the four lists their owner; a text refused again is raised
    // after all have it, and only when there is an owner.
    void SetListsOwner(TDsAbstractDataset* Owner);
    // Binds every marker of Statement from the rows or from Params; the
    // columns bound from the new row are added to NewColumns when given.
    void FillStatement(IDsPreparedStatement& Statement, const TDsSQLStatement& Parsed,
                       const IDsCachedResultSetPtr& Sender, TDsRowAccessor* OldRowAccessor,
                       TDsRowAccessor* NewRowAccessor, bool CalcDefaults,
                       std::vector<int32_t>* NewColumns = nullptr);
    // Reads the changed row back into the new row.
    void RefreshRow(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                    TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor,
                    bool CalcDefaults);

    TDsAbstractDataset* FDataSet = nullptr;
    std::unique_ptr<TDsSQLStrings> FDeleteSQL;
    std::unique_ptr<TDsSQLStrings> FInsertSQL;
    std::unique_ptr<TDsSQLStrings> FModifySQL;
    std::unique_ptr<TDsSQLStrings> FRefreshSQL;
    bool FParamCheck = true;
    std::unique_ptr<TParams> FParams;
    bool FMultiStatements = true;
    bool FUseSequenceFieldForRefreshSQL = false;
};
