// The ASA native result set: it moves the server cursor a statement opened
// (absolute, relative, from the end), reads the current row from the
// statement's result descriptor, and inserts, changes and deletes rows
// through the same cursor. Its blob reads a long value from the cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsDbcResultSet.h"
#include "dbc/drivers/asa/DsDbcASA.h"
#include "dbc/drivers/asa/DsDbcASAUtils.h"

class TDsASAResultSet : public TDsAbstractResultSet {
public:
    TDsASAResultSet(const IDsStatementPtr& Statement, const std::string& SQL,
                    a_sql_statement_number StatementNumber, const std::string& CursorName,
                    const IDsASASQLDAPtr& ResultSQLDA, const IDsASASQLDAPtr& ParamSQLDA,
                    bool CachedBlob);
    ~TDsASAResultSet() override;

    void Open() override;
    bool Next() override;
    bool IsNull(int32_t ColumnIndex) override;
    std::string GetString(int32_t ColumnIndex) override;
    bool GetBoolean(int32_t ColumnIndex) override;
    int8_t GetByte(int32_t ColumnIndex) override;
    int16_t GetShort(int32_t ColumnIndex) override;
    int32_t GetInt(int32_t ColumnIndex) override;
    int64_t GetLong(int32_t ColumnIndex) override;
    float GetFloat(int32_t ColumnIndex) override;
    double GetDouble(int32_t ColumnIndex) override;
    long double GetBigDecimal(int32_t ColumnIndex) override;
    TByteDynArray GetBytes(int32_t ColumnIndex) override;
    TDateTime GetDate(int32_t ColumnIndex) override;
    TDateTime GetTime(int32_t ColumnIndex) override;
    TDateTime GetTimestamp(int32_t ColumnIndex) override;
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override;
    std::string GetCursorName() override;
    bool Last() override;
    bool MoveAbsolute(int32_t Row) override;
    bool MoveRelative(int32_t Rows) override;
    bool Previous() override;
    bool RowUpdated() override;
    bool RowInserted() override;
    bool RowDeleted() override;

    void UpdateNull(int32_t ColumnIndex) override;
    void UpdateBoolean(int32_t ColumnIndex, bool Value) override;
    void UpdateByte(int32_t ColumnIndex, int8_t Value) override;
    void UpdateShort(int32_t ColumnIndex, int16_t Value) override;
    void UpdateInt(int32_t ColumnIndex, int32_t Value) override;
    void UpdateLong(int32_t ColumnIndex, int64_t Value) override;
    void UpdateFloat(int32_t ColumnIndex, float Value) override;
    void UpdateDouble(int32_t ColumnIndex, double Value) override;
    void UpdateBigDecimal(int32_t ColumnIndex, long double Value) override;
    void UpdatePChar(int32_t ColumnIndex, const char* Value) override;
    void UpdateString(int32_t ColumnIndex, const std::string& Value) override;
    void UpdateUnicodeString(int32_t ColumnIndex, const std::u16string& Value) override;
    void UpdateBytes(int32_t ColumnIndex, const TByteDynArray& Value) override;
    void UpdateDate(int32_t ColumnIndex, TDateTime Value) override;
    void UpdateTime(int32_t ColumnIndex, TDateTime Value) override;
    void UpdateTimestamp(int32_t ColumnIndex, TDateTime Value) override;
    void UpdateAsciiStream(int32_t ColumnIndex, TStream* Value) override;
    void UpdateUnicodeStream(int32_t ColumnIndex, TStream* Value) override;
    void UpdateBinaryStream(int32_t ColumnIndex, TStream* Value) override;
    void UpdateValue(int32_t ColumnIndex, const TDsVariant& Value) override;
    void InsertRow() override;
    void UpdateRow() override;
    void DeleteRow() override;
    void RefreshRow() override;
    void CancelRowUpdates() override;
    void MoveToInsertRow() override;
    void MoveToCurrentRow() override;

    virtual void PrepareUpdateBuffer();
    // Raises for a text of more characters than its column holds, which the
    // row could not be read with again.
    void CheckTextFits(int32_t ColumnIndex, const std::string& Value);

    int32_t GetFetchCount() const { return FFetchCount; }
    // Grows with every successful move: a blob compares it to know whether
    // its row is still the current one.
    uint64_t GetMoveSerial() const { return FMoveSerial; }
    // The wrapper a getter of the column reads (the update buffer while
    // inserting, or while updating a column that has a new value).
    IDsASASQLDA& SourceFor(int32_t ColumnIndex);

private:
    IDsASASQLDA& Source(int32_t ColumnIndex, TDsSQLType Type);
    bool Fetch(unsigned Kind, int32_t Offset, int32_t Row);

    bool FCachedBlob;
    int32_t FFetchCount = 0;
    std::string FCursorName;
    a_sql_statement_number FStatementNumber;
    IDsASASQLDAPtr FResultSQLDA;
    IDsASASQLDAPtr FParamSQLDA;
    IDsASASQLDAPtr FUpdateSQLDA;
    IDsASAConnectionPtr FConnection;
    bool FInserting = false;
    bool FUpdating = false;
    bool FDeleted = false;
    uint64_t FMoveSerial = 0;
};

// Reads its column's long value once, while the row it was made on is still
// the cursor's current row; after the cursor moved it refuses.
class TDsASABlob : public TDsAbstractBlob {
public:
    TDsASABlob(const std::shared_ptr<TDsASAResultSet>& ResultSet, int32_t ColumnIndex);
    // Takes the bytes as its content.
    TDsASABlob(const char* Buffer, int32_t Size);

    bool IsEmpty() override;
    std::string GetString() override;
    std::u16string GetUnicodeString() override;
    TByteDynArray GetBytes() override;
    std::unique_ptr<TStream> GetStream() override;
    IDsBlobPtr Clone() override;

    void FetchData();

private:
    bool FFetchDone = false;
    std::weak_ptr<TDsASAResultSet> FResultSet;
    int32_t FColumnIndex = 0;
    uint64_t FMoveSerial = 0;
};
