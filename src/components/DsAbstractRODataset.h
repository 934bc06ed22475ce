// The read-only dataset: the rows of one SQL statement presented as the
// record-set framework's fields and records. It prepares the statement on
// its connection, binds the named parameters, executes, and reads the result
// set lazily: rows are fetched one at a time as navigation needs them into
// the list of visible row numbers, and the current row is copied into a
// record buffer that is a row of a TDsRowAccessor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/DsDatasetUtils.h"
#include "components/DsExpression.h"
#include "components/DsSqlStrings.h"
#include "db/DB.h"
#include "dbc/DsDbcCache.h"
#include "dbc/DsDbcIntfs.h"

class TDsConnection;
class TDsAbstractRODataset;

enum TDsDatasetOption : uint8_t { doOemTranslate, doCalcDefaults, doAlwaysDetailResync, doSmartOpen };
using TDsDatasetOptions = TSet<TDsDatasetOption>;

// The direction of SortedFields: all ascending, all descending, or mixed.
enum TSortType : uint8_t { stAscending, stDescending, stIgnored };

// The dataset's link to the data source whose fields feed its parameters.
class TDsDataLink : public TDataLink {
public:
    explicit TDsDataLink(TDsAbstractRODataset* Dataset) : FDataset(Dataset) {}
    TDsAbstractRODataset* GetDataset() const { return FDataset; }

private:
    TDsAbstractRODataset* FDataset;
};

class TDsAbstractRODataset : public TDataSet {
public:
    explicit TDsAbstractRODataset(TComponent* AOwner);
    // Detaches from the connection and closes.
    ~TDsAbstractRODataset() override;

    // --- Settings
    TDsConnection* GetConnection() const { return FConnection; }
    // Closes the dataset, drops the statement and moves to the new connection.
    void SetConnection(TDsConnection* Value);
    TDsSQLStrings* GetSQL() const { return FSQL.get(); }
    void SetSQL(const TStrings* Value);
    bool GetParamCheck() const { return FSQL->GetParamCheck(); }
    void SetParamCheck(bool Value);
    TParams* GetParams() const { return FParams.get(); }
    // Copies the values of the parameters of the same names.
    void SetParams(const TParams* Value);
    bool GetReadOnly() const { return !FRequestLive; }
    void SetReadOnly(bool Value) { FRequestLive = !Value; }
    TUpdateStatusSet GetShowRecordTypes() const { return FShowRecordTypes; }
    void SetShowRecordTypes(TUpdateStatusSet Value) { FShowRecordTypes = Value; }
    TDsDatasetOptions GetOptions() const { return FOptions; }
    void SetOptions(TDsDatasetOptions Value) { FOptions = Value; }
    // Statement properties (name=value lines).
    TStrings* GetProperties() const { return FProperties.get(); }
    void SetProperties(const TStrings* Value);
    // The source whose current record supplies parameter values by name.
    TDataSource* GetDataSource() const override { return FDataLink->GetDataSource(); }
    // Raises "Datasource makes a circular link" when the source leads back here.
    void SetDataSource(TDataSource* Value);

    // Runs the SQL as a statement without a result.
    virtual void ExecuteSQL();

    bool CanModify() const override { return FRequestLive; }

protected:
    // --- Statements
    // "SQL Query is empty" / "Cannot execute more then one query".
    virtual void CheckSQLQuery();
    // Sets each marker of the statement from a field of the linked source,
    // else from Params.
    virtual void BindParameters(IDsPreparedStatement& Statement,
                                const TStringDynArray& MarkerNames, TDsDataLink* DataLink,
                                TParams& Params);
    virtual IDsPreparedStatementPtr CreateStatement(const std::string& SQL,
                                                    const TStrings* Properties);
    // Prepares (or reuses) the statement of the first parsed statement,
    // binds and executes it. Null when doSmartOpen is on and the statement
    // gives no rows.
    virtual IDsResultSetPtr CreateResultSet(const std::string& SQL, int32_t MaxRows);
    // Keeps the statement of the first parsed statement: the held one with
    // its parameters cleared while its connection is open, else a new one.
    void HoldStatement();
    // The connection is assigned (connected on demand) and holds a
    // low-level connection.
    void CheckConnected();
    // "Operation is not allowed for closed dataset" when not active.
    void CheckOpened() const;

    // --- Cursor hooks
    void OpenCursor() override;
    void CloseCursor() override;
    bool HasOpenCursor() const override { return FResultSet != nullptr; }
    void HandleCursorException() override {}
    void BuildFieldDefs() override;
    void VerifyFieldAgainstDef(TField* Field, const TFieldDef* Def) override;

    int RecordBufferSize() override;
    TRecordBuffer AllocateRecordBuffer() override;
    void ReleaseRecordBuffer(TRecordBuffer& Buffer) override;
    void ClearRecordBuffer(TRecordBuffer Buffer) override;
    void ClearCalculatedFields(TRecordBuffer Buffer) override;
    TGetResult FetchRecord(TRecordBuffer Buffer, TGetMode Mode, bool ReportErrors) override;
    void MoveBeforeFirst() override;
    void MoveAfterLast() override;
    void GotoBookmarkRow(const TBookmark& Bookmark) override;
    void PositionOnBuffer(TRecordBuffer Buffer) override;
    void ReadBookmark(TRecordBuffer Buffer, void* Data) override;
    void WriteBookmark(TRecordBuffer Buffer, const void* Data) override;
    TBookmarkFlag ReadBookmarkFlag(TRecordBuffer Buffer) override;
    void WriteBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) override;
    bool IsBookmarkValid(const TBookmark& Bookmark) override;
    int CompareBookmarkPositions(const TBookmark& A, const TBookmark& B) override;

    bool ReadFieldData(TField* Field, void* Buffer) override;
    void WriteFieldData(TField* Field, const void* Buffer) override;
    std::unique_ptr<TStream> OpenBlobStream(TField* Field, TBlobStreamMode Mode) override;
    int TranslateText(std::string_view Source, std::string& Dest, bool ToOem) override;

    // A read-only dataset refuses to store rows.
    void PostRecord() override;
    void DeleteCurrentRow() override;
    void AppendRecordRow(TRecordBuffer Buffer, bool Append) override;
    TUpdateStatus RowUpdateStatus() override;

    int CountRecords() override;
    int GetCurrentRecordNumber() override;
    void MoveToRecordNumber(int Value) override;

    // --- Services for descendants
    // Fetches the next row of the result set into the visible rows when it
    // passes the row filter; false at the end of the rows.
    bool FetchOneRow();
    // Fetches until Count rows are visible (0: every row); whether they are.
    bool FetchRows(int32_t Count);
    // Whether a fetched row (a result-set row number) is shown.
    virtual bool FilterRow(int32_t RowNo);
    // The record buffer field operations use in the current state; null
    // when there is none.
    TDsRowBuffer* GetActiveRowBuffer();
    // The field's accessor column, or -1.
    int32_t ColumnOf(const TField* Field) const { return ColumnOfField(FFieldsLookupTable, Field); }
    // Raises the error that refuses to write Field now (closed, read-only
    // dataset or field, not editing).
    void CheckFieldWritable(TField* Field);
    [[noreturn]] void RaiseReadOnlyError() const;

    int32_t FCurrentRow = 0;
    std::unique_ptr<TDsRowAccessor> FRowAccessor;
    TDsRowBuffer* FOldRowBuffer = nullptr;
    TDsRowBuffer* FNewRowBuffer = nullptr;
    std::vector<int32_t> FCurrentRows;
    int32_t FFetchCount = 0;
    TDsFieldTable FFieldsLookupTable;
    IDsExpressionPtr FFilterExpression;
    TDsExecutionStack FFilterStack;
    TDsFieldArray FFilterFieldRefs;
    bool FFilterFieldsCurrent = false;
    bool FRequestLive = false;
    std::unique_ptr<TDsSQLStrings> FSQL;
    std::unique_ptr<TParams> FParams;
    TUpdateStatusSet FShowRecordTypes{usUnmodified, usModified, usInserted};
    TDsDatasetOptions FOptions{doCalcDefaults};
    std::unique_ptr<TStringList> FProperties;
    TDsConnection* FConnection = nullptr;
    IDsPreparedStatementPtr FStatement;
    IDsResultSetPtr FResultSet;
    bool FRefreshInProgress = false;
    std::unique_ptr<TDsDataLink> FDataLink;
    std::unique_ptr<TMasterDataLink> FMasterLink;
    std::string FLinkedFields;
    TDsFieldArray FLinkedFieldList;

private:
    // The SQL text changed: forget the statement and rebuild Params.
    void UpdateSQLStrings();
    const TDsSQLStatement& FirstStatement() const { return FSQL->ParsedAt(0); }
    // The current visible row's result-set row into Buffer when Buffer does
    // not hold it; null when there is no such row.
    TDsRowBuffer* RefillValueBuffer(TDsRowBuffer* Buffer, bool OldValues);
    static TDsRowBuffer* RowBufferOf(TRecordBuffer Buffer) {
        return reinterpret_cast<TDsRowBuffer*>(Buffer);
    }
    // Position (from 0) of a result-set row in the visible rows, or -1.
    int32_t VisiblePositionOf(int32_t RowNo) const;
};
