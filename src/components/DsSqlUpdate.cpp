#include "components/DsSqlUpdate.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "components/DsAbstractDataset.h"
#include "components/DsConnection.h"
#include "components/DsDatasetUtils.h"
#include "components/DsSequence.h"
#include "dbc/DsDbcGenericResolver.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"

namespace {

// Text with every ":OLD_<Field>" parameter marker (the name in any case)
// replaced by Replacement; everything else, string literals and comments
// as Tokenizer reads them included, stays as written.
std::string ReplaceOldMarker(IDsTokenizer& Tokenizer, const std::string& Text,
                             const std::string& Field, const std::string& Replacement) {
    const TDsTokenList tokens = Tokenizer.TokenizeBufferToList(Text, {});
    const std::string name = "OLD_" + Field;
    std::string result;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].TokenType == tkEOF) break;
        if (tokens[i].Value == ":" && i + 1 < tokens.size() && tokens[i + 1].TokenType == tkWord &&
            SameText(tokens[i + 1].Value, name)) {
            result += Replacement;
            ++i;
            continue;
        }
        result += tokens[i].Value;
    }
    return result;
}

// Whether SQL is a statement whose count of rows tells the rows it wrote:
// one that begins with INSERT, UPDATE, DELETE, REPLACE or MERGE, after any
// comments. Others (a procedure's CALL, whose count is of whatever the
// procedure ran last) tell nothing sure.
bool CountsRowsWritten(const std::string& SQL) {
    for (const std::string_view word : {"INSERT", "UPDATE", "DELETE", "REPLACE", "MERGE"})
        if (BeginsWithWord(SQL, word)) return true;
    return false;
}

// The rows the answer of Statement holds, one a row it wrote (an UPDATE,
// INSERT or DELETE ... RETURNING); -1 where it gave no answer to read.
int64_t RowsReturned(IDsPreparedStatement& Statement) {
    const IDsResultSetPtr rows = Statement.GetResultSet();
    if (!rows) return -1;
    int64_t count = 0;
    while (rows->Next()) ++count;
    return count;
}

// Drops a "NEW_" or "OLD_" prefix (any case) from Name; Old tells which.
std::string ColumnOfMarker(const std::string& Name, bool& Old) {
    const std::string prefix = UpperCase(Name.substr(0, 4));
    Old = prefix == "OLD_";
    if (Old || prefix == "NEW_") return Name.substr(4);
    return Name;
}

// One row value into a statement parameter, by the column's type.
void BindRowValue(IDsPreparedStatement& Statement, int32_t Index, TDsRowAccessor& Row,
                  int32_t Column) {
    const TDsSQLType type = Row.GetColumnType(Column);
    if (Row.IsNull(Column)) {
        Statement.SetNull(Index, type);
        return;
    }
    bool isNull = false;
    switch (type) {
        case stBoolean: Statement.SetBoolean(Index, Row.GetBoolean(Column, isNull)); break;
        case stByte: Statement.SetByte(Index, Row.GetByte(Column, isNull)); break;
        case stShort: Statement.SetShort(Index, Row.GetShort(Column, isNull)); break;
        case stInteger: Statement.SetInt(Index, Row.GetInt(Column, isNull)); break;
        case stLong: Statement.SetLong(Index, Row.GetLong(Column, isNull)); break;
        case stFloat: Statement.SetFloat(Index, Row.GetFloat(Column, isNull)); break;
        case stDouble: Statement.SetDouble(Index, Row.GetDouble(Column, isNull)); break;
        // A decimal goes by its exact text, not through a floating-point number.
        case stBigDecimal: Statement.SetBigDecimalText(Index, Row.GetString(Column, isNull)); break;
        case stString:
        case stUnicodeString: Statement.SetString(Index, Row.GetString(Column, isNull)); break;
        case stBytes: Statement.SetBytes(Index, Row.GetBytes(Column, isNull)); break;
        case stDate: Statement.SetDate(Index, Row.GetDate(Column, isNull)); break;
        case stTime: Statement.SetTime(Index, Row.GetTime(Column, isNull)); break;
        case stTimestamp: Statement.SetTimestamp(Index, Row.GetTimestamp(Column, isNull)); break;
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream: Statement.SetBlob(Index, type, Row.GetBlob(Column, isNull)); break;
        default: break;
    }
}

// The current row of a result set into a row column, by the result column's type.
void StoreResultValue(IDsResultSet& ResultSet, int32_t ResultColumn, TDsSQLType Type,
                      TDsRowAccessor& Row, int32_t Column) {
    if (ResultSet.IsNull(ResultColumn)) {
        Row.SetNull(Column);
        return;
    }
    switch (Type) {
        case stBoolean: Row.SetBoolean(Column, ResultSet.GetBoolean(ResultColumn)); break;
        case stByte: Row.SetByte(Column, ResultSet.GetByte(ResultColumn)); break;
        case stShort: Row.SetShort(Column, ResultSet.GetShort(ResultColumn)); break;
        case stInteger: Row.SetInt(Column, ResultSet.GetInt(ResultColumn)); break;
        case stLong: Row.SetLong(Column, ResultSet.GetLong(ResultColumn)); break;
        case stFloat: Row.SetFloat(Column, ResultSet.GetFloat(ResultColumn)); break;
        case stDouble: Row.SetDouble(Column, ResultSet.GetDouble(ResultColumn)); break;
        case stBigDecimal: {
            // A decimal read as one is kept by its text, every digit.
            const TDsSQLType read = ResultSet.GetMetadata()->GetColumnType(ResultColumn);
            if (read == stBigDecimal || read == stString || (read >= stByte && read <= stLong))
                Row.SetString(Column, ResultSet.GetString(ResultColumn));
            else
                Row.SetBigDecimal(Column, ResultSet.GetBigDecimal(ResultColumn));
            break;
        }
        case stString: Row.SetString(Column, ResultSet.GetString(ResultColumn)); break;
        case stUnicodeString:
            Row.SetUnicodeString(Column, ResultSet.GetUnicodeString(ResultColumn));
            break;
        case stBytes: Row.SetBytes(Column, ResultSet.GetBytes(ResultColumn)); break;
        case stDate: Row.SetDate(Column, ResultSet.GetDate(ResultColumn)); break;
        case stTime: Row.SetTime(Column, ResultSet.GetTime(ResultColumn)); break;
        case stTimestamp: Row.SetTimestamp(Column, ResultSet.GetTimestamp(ResultColumn)); break;
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream: Row.SetBlob(Column, ResultSet.GetBlob(ResultColumn)); break;
        default: break;
    }
}

// Several statements that store one change, on a connection that would
// store each as it runs, go in a transaction of their own: a statement the
// server refuses, or a session it ends between two of them, leaves none of
// them stored, so that the failed change can be posted again whole. Where
// the connection holds no transactions the driver begins one for them where
// it can. Inside the caller's transaction nothing changes.
class TOwnTransaction {
public:
    TOwnTransaction(const IDsConnectionPtr& Connection, int32_t Statements) {
        if (Statements <= 1 || !Connection->GetAutoCommit()) return;
        if (Connection->HoldsTransactions()) {
            Connection->SetAutoCommit(false);
            FConnection = Connection;
        } else if (Connection->BeginOwnTransaction()) {
            FConnection = Connection;
            FBegun = true;
        }
    }
    ~TOwnTransaction() {
        if (!FConnection) return;
        if (!FCommitted) {
            try {
                if (FBegun)
                    FConnection->EndOwnTransaction(false);
                else
                    FConnection->Rollback();
            } catch (...) {
                // A session the server ended took the transaction with it.
            }
        }
        if (FBegun) return;
        try {
            FConnection->SetAutoCommit(true);
        } catch (...) {
            // A link lost just now fails the next command instead.
        }
    }
    TOwnTransaction(const TOwnTransaction&) = delete;
    TOwnTransaction& operator=(const TOwnTransaction&) = delete;

    // Whether the statements run in it: none is stored before Commit.
    bool Holds() const { return FConnection != nullptr; }

    void Commit() {
        if (!FConnection) return;
        if (FBegun)
            FConnection->EndOwnTransaction(true);
        else
            FConnection->Commit();
        FCommitted = true;
    }

private:
    IDsConnectionPtr FConnection;
    bool FBegun = false;
    bool FCommitted = false;
};

}   // namespace

TDsUpdateSQL::TDsUpdateSQL(TComponent* AOwner)
    : TComponent(AOwner),
      FDeleteSQL(std::make_unique<TDsSQLStrings>()),
      FInsertSQL(std::make_unique<TDsSQLStrings>()),
      FModifySQL(std::make_unique<TDsSQLStrings>()),
      FRefreshSQL(std::make_unique<TDsSQLStrings>()),
      FParams(std::make_unique<TParams>()) {
    for (TDsSQLStrings* list : {FDeleteSQL.get(), FInsertSQL.get(), FModifySQL.get(),
                                FRefreshSQL.get()})
        list->OnChange = [this](TObject*) { UpdateParams(); };
}

TDsUpdateSQL::~TDsUpdateSQL() {
    Destroying();
    // The lists must not report changes while they go.
    for (TDsSQLStrings* list : {FDeleteSQL.get(), FInsertSQL.get(), FModifySQL.get(),
                                FRefreshSQL.get()})
        list->OnChange = nullptr;
}

void TDsUpdateSQL::SetDataSet(TDsAbstractDataset* Value) {
    FDataSet = Value;
    // Told when the dataset goes away, so that it is never used after.
    if (FDataSet) FDataSet->FreeNotification(this);
    // RefreshSQL too: read with the generic tokenizer, a MySQL text with a
    // backslash-escaped quote or a PostgreSQL dollar-quoted text hid the
    // markers after it, or made markers of what it held.
    SetListsOwner(FDataSet);
}

void TDsUpdateSQL::SetListsOwner(TDsAbstractDataset* Owner) {
    // Each list reads its text again, and one refused when it was set is
    // refused again: every list takes the owner all the same, and the
    // refusal is told once they have, never as a dataset goes away (it came
    // out of the dataset's destruction and the program was terminated).
    std::exception_ptr refusal;
    for (TDsSQLStrings* list : {FDeleteSQL.get(), FInsertSQL.get(), FModifySQL.get(),
                                FRefreshSQL.get()}) {
        try {
            list->SetOwnerComponent(Owner);
        } catch (const Exception&) {
            if (!refusal) refusal = std::current_exception();
        }
    }
    if (refusal && Owner) std::rethrow_exception(refusal);
}

void TDsUpdateSQL::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FDataSet) {
        FDataSet = nullptr;
        if (IsDestroying()) return;
        SetListsOwner(nullptr);
    }
}

void TDsUpdateSQL::SetParams(const TParams* Value) {
    if (Value) FParams->AssignValues(*Value);
}

void TDsUpdateSQL::SetParamCheck(bool Value) {
    if (Value == FParamCheck) return;
    FParamCheck = Value;
    for (TDsSQLStrings* list : {FModifySQL.get(), FInsertSQL.get(), FDeleteSQL.get()})
        list->SetParamCheck(Value);
    UpdateParams();
}

void TDsUpdateSQL::SetMultiStatements(bool Value) {
    if (Value == FMultiStatements) return;
    FMultiStatements = Value;
    for (TDsSQLStrings* list : {FModifySQL.get(), FInsertSQL.get(), FDeleteSQL.get()})
        list->SetMultiStatements(Value);
    UpdateParams();
}

void TDsUpdateSQL::UpdateParams() {
    RebuildParams(*FParams, {FModifySQL.get(), FInsertSQL.get(), FDeleteSQL.get(),
                             FRefreshSQL.get()});
}

IDsCachedResolverPtr TDsUpdateSQL::GetResolver() {
    return IDsCachedResolverPtr(static_cast<IDsCachedResolver*>(this), [](IDsCachedResolver*) {});
}

// ---------------------------------------------------------------------------
// Resolving

void TDsUpdateSQL::CalculateDefaults(const IDsCachedResultSetPtr& Sender,
                                     TDsRowAccessor* RowAccessor) {
    if (IDsCachedResolverPtr native = Sender->GetNativeResolver())
        native->CalculateDefaults(Sender, RowAccessor);
}

void TDsUpdateSQL::UpdateAutoIncrementFields(const IDsCachedResultSetPtr& Sender,
                                             TDsRowUpdateType UpdateType,
                                             TDsRowAccessor* OldRowAccessor,
                                             TDsRowAccessor* NewRowAccessor,
                                             const IDsCachedResolverPtr& Resolver) {
    if (IDsCachedResolverPtr native = Sender->GetNativeResolver())
        native->UpdateAutoIncrementFields(Sender, UpdateType, OldRowAccessor, NewRowAccessor,
                                          Resolver);
}

void TDsUpdateSQL::FillStatement(IDsPreparedStatement& Statement, const TDsSQLStatement& Parsed,
                                 const IDsCachedResultSetPtr& Sender,
                                 TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor,
                                 bool CalcDefaults, std::vector<int32_t>* NewColumns) {
    IDsResultSetMetadataPtr metadata;
    for (int32_t i = 0; i < Parsed.GetMarkerCount(); ++i) {
        const int32_t index = i + 1;
        const std::string name = Parsed.NameOfMarker(i);
        bool old = false;
        const int32_t column = Sender->FindColumn(ColumnOfMarker(name, old));
        if (column < 1) {
            if (const TParam* param = FParams->FindParam(name))
                SetStatementParameter(Statement, index, *param);
            continue;
        }
        if (!metadata) metadata = Sender->GetMetadata();
        if (CalcDefaults) Statement.SetDefaultValue(index, metadata->GetDefaultValue(column));
        TDsRowAccessor& row = old ? *OldRowAccessor : *NewRowAccessor;
        const TDsSQLType type = row.GetColumnType(column);
        // A decimal the row keeps only as its nearest value would be bound
        // rounded: as a key it would find another row, as a value change it.
        // (A date read as null is marked so too; it is bound as null, but
        // below.)
        if (!row.IsExact(column) && !((type == stDate || type == stTimestamp) && row.IsNull(column)))
            throw EDsDatabaseError(Format(SValueNotExact, name));
        // So would an old time of finer fractions than the millisecond a
        // row keeps, found by it.
        if (old && (type == stTime || type == stTimestamp) && metadata->GetScale(column) > 3 &&
            !row.IsNull(column))
            throw EDsDatabaseError(Format(SOldTimeNotExact, name));
        // A date read as null in a column that holds no nulls is one the
        // calendar lacks: bound as null it would find no row.
        if (old && (type == stDate || type == stTimestamp) && row.IsNull(column) &&
            metadata->IsNullable(column) == 0)
            throw EDsDatabaseError(Format(SOldDateEmpty, name));
        BindRowValue(Statement, index, row, column);
        if (NewColumns && !old &&
            std::find(NewColumns->begin(), NewColumns->end(), column) == NewColumns->end())
            NewColumns->push_back(column);
    }
}

void TDsUpdateSQL::PostUpdates(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                               TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) {
    // A row inserted and deleted before it was ever sent has nothing to undo.
    if (UpdateType == utDeleted && NewRowAccessor->GetRowBuffer() &&
        NewRowAccessor->GetRowBuffer()->UpdateType == utInserted)
        return;

    TDsSQLStrings* list;
    const TNotifyEvent* before;
    const TNotifyEvent* after;
    const TDsBeforeSQLStatementEvent* beforeStatement;
    switch (UpdateType) {
        case utModified:
            list = FModifySQL.get();
            before = &BeforeModifySQL;
            after = &AfterModifySQL;
            beforeStatement = &BeforeModifySQLStatement;
            break;
        case utInserted:
            list = FInsertSQL.get();
            before = &BeforeInsertSQL;
            after = &AfterInsertSQL;
            beforeStatement = &BeforeInsertSQLStatement;
            break;
        case utDeleted:
            list = FDeleteSQL.get();
            before = &BeforeDeleteSQL;
            after = &AfterDeleteSQL;
            beforeStatement = &BeforeDeleteSQLStatement;
            break;
        default:
            return;
    }
    if (*before) (*before)(this);

    {
        TDsConnection* connection = FDataSet ? FDataSet->GetConnection() : nullptr;
        if (connection) connection->ShowSQLHourGlass();
        TDsFinally hide([connection] {
            if (connection) connection->HideSQLHourGlass();
        });

        const IDsStatementPtr statement = Sender->GetStatement();
        const bool calcDefaults =
            TextToBoolean(DefineStatementParameter(statement, "defaults", "true"));
        const IDsConnectionPtr dbcConnection = statement->GetConnection();
        // RefreshSQL after a change that is not a deletion is one more.
        TOwnTransaction transaction(
            dbcConnection,
            list->GetParsedCount() +
                (UpdateType != utDeleted && !Trim(FRefreshSQL->GetText()).empty() ? 1 : 0));
        // The driver's own resolver tells the texts the server stored
        // otherwise than written (outside strict SQL mode: cut to the
        // column, a character its character set lacks replaced) and reads
        // them back, as it does for the rows it posts itself.
        const auto native =
            std::dynamic_pointer_cast<TDsGenericCachedResolver>(Sender->GetNativeResolver());
        try {
            std::vector<int32_t> storedOtherwise;
            // Whether every statement run told its count of rows, and how
            // many rows they reached together.
            int32_t executed = 0;
            bool countsKnown = true;
            int64_t reached = 0;
            for (int32_t i = 0; i < list->GetParsedCount(); ++i) {
                const TDsSQLStatement& parsed = list->ParsedAt(i);
                const IDsPreparedStatementPtr prepared =
                    dbcConnection->PrepareStatement(parsed.GetText());
                std::vector<int32_t> newColumns;
                FillStatement(*prepared, parsed, Sender, OldRowAccessor, NewRowAccessor, calcDefaults,
                              &newColumns);
                bool execute = true;
                if (*beforeStatement) (*beforeStatement)(this, i, execute);
                if (!execute) continue;
                const bool gaveRows = prepared->ExecutePrepared();
                ++executed;
                const int64_t count = !CountsRowsWritten(parsed.GetText()) ? -1
                                      : gaveRows ? RowsReturned(*prepared)
                                                 : prepared->GetUpdateCount();
                if (count < 0)
                    countsKnown = false;
                else
                    reached += native ? native->RowsReached(parsed.GetText(), count) : count;
                // Asked before any other statement runs. A new row takes the
                // key the server generated for it, as the rows the driver posts
                // itself do: of the first statement that generated one, where
                // the row gave none. The texts are read back by it below, and
                // the next change of the row binds it.
                if (native && UpdateType == utInserted) native->TakeGeneratedKey(*NewRowAccessor);
                if (native && UpdateType != utDeleted)
                    for (const int32_t column : native->ColumnsStoredOtherwise(newColumns))
                        if (std::find(storedOtherwise.begin(), storedOtherwise.end(), column) ==
                            storedOtherwise.end()) {
                            storedOtherwise.push_back(column);
                            // Not what the server holds: a row without key is
                            // found without it.
                            NewRowAccessor->MarkInexact(column);
                        }
                bool updateAutoIncFields = false;
                switch (UpdateType) {
                    case utModified:
                        if (AfterModifySQLStatement) AfterModifySQLStatement(this, i);
                        break;
                    case utInserted:
                        if (AfterInsertSQLStatement)
                            AfterInsertSQLStatement(this, i, updateAutoIncFields);
                        break;
                    default:
                        if (AfterDeleteSQLStatement) AfterDeleteSQLStatement(this, i);
                        break;
                }
                if (updateAutoIncFields && calcDefaults)
                    UpdateAutoIncrementFields(Sender, UpdateType, OldRowAccessor, NewRowAccessor,
                                              GetResolver());
            }
            // Statements that reached no row stored nothing of the change:
            // told so, not as stored (the row was changed or deleted by
            // another user meanwhile, or a new row was refused quietly).
            if (executed > 0 && countsKnown && reached == 0)
                throw EDsSQLException(UpdateType == utModified   ? SRowNotFoundForUpdate
                                      : UpdateType == utDeleted ? SRowNotFoundForDelete
                                                                : SRowNotInserted);
            if (native && !storedOtherwise.empty()) native->ReadBackColumns(*NewRowAccessor, storedOtherwise);
            if (UpdateType == utModified || UpdateType == utInserted)
                RefreshRow(Sender, UpdateType, OldRowAccessor, NewRowAccessor, calcDefaults);
            transaction.Commit();
        } catch (const std::exception& E) {
            // Where the server stores each statement as it runs (no
            // transaction of the caller's or of its own holds them), a
            // change that failed on a link found dead may have been stored,
            // only its answer lost: not told as failed, so that it is not
            // made twice.
            if (native && !transaction.Holds()) native->RaiseIfStoredAsItRan(E);
            throw;
        }
    }
    if (*after) (*after)(this);
}

void TDsUpdateSQL::RefreshRow(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                              TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor,
                              bool CalcDefaults) {
    if (Trim(FRefreshSQL->GetText()).empty()) return;
    const TDsSQLStrings* refresh = FRefreshSQL.get();
    // After an insert the new row's key may exist only as the sequence's
    // current value.
    TDsSQLStrings substituted;
    if (UpdateType == utInserted && FDataSet && FUseSequenceFieldForRefreshSQL &&
        FDataSet->GetSequence() && !FDataSet->GetSequenceField().empty()) {
        substituted.SetOwnerComponent(FDataSet);
        substituted.SetText(ReplaceOldMarker(*FRefreshSQL->GetTokenizer(), FRefreshSQL->GetText(),
                                             FDataSet->GetSequenceField(),
                                             FDataSet->GetSequence()->GetCurrentValueSQL()));
        refresh = &substituted;
    }
    if (refresh->GetParsedCount() != 1) return;

    const TDsSQLStatement& parsed = refresh->ParsedAt(0);
    const IDsPreparedStatementPtr prepared =
        Sender->GetStatement()->GetConnection()->PrepareStatement(parsed.GetText());
    FillStatement(*prepared, parsed, Sender, OldRowAccessor, NewRowAccessor, CalcDefaults);
    const IDsResultSetPtr resultSet = prepared->ExecuteQueryPrepared();
    if (!resultSet) return;
    TDsFinally close([&resultSet] { resultSet->Close(); });
    if (!resultSet->Next()) throw EDsDatabaseError(SUpdateSQLNoResult);
    const IDsResultSetMetadataPtr metadata = resultSet->GetMetadata();
    for (int32_t c = 1; c <= metadata->GetColumnCount(); ++c) {
        const int32_t column = Sender->FindColumn(metadata->GetColumnLabel(c));
        if (column < 1) continue;
        StoreResultValue(*resultSet, c, metadata->GetColumnType(c), *NewRowAccessor, column);
    }
}
