// The Interbase/Firebird native result set: a forward-only, read-only reader
// of one open cursor that fetches rows into the result descriptor and answers
// the typed getters from it; and the blob that reads its bytes from the
// database on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDbcResultSetMetadata.h"
#include "dbc/drivers/interbase/DsDbcInterbase6.h"

// A text column of a table is compared by the server as if padded with
// blanks where its collation pads (PAD SPACE, as every collation the server
// ships does), not one made NO PAD, nor one of OCTETS, padded with zero
// bytes. The catalogue is asked once per column.
class TDsInterbase6ResultSetMetadata : public TDsAbstractResultSetMetadata {
public:
    using TDsAbstractResultSetMetadata::TDsAbstractResultSetMetadata;

    bool IgnoresTrailingBlanks(int32_t Column) override;
};

class TDsInterbase6ResultSet : public TDsAbstractResultSet {
public:
    // Takes over the box of StatementHandle (dropped on close); opened. With
    // RowDelivered the descriptor already holds the one row (the output of
    // an executed procedure) and no fetch is made.
    TDsInterbase6ResultSet(const IDsStatementPtr& Statement, const std::string& SQL,
                           TIscStatementBox StatementHandle, const std::string& CursorName,
                           const IDsResultSQLDAPtr& SQLData, bool CachedBlob,
                           bool RowDelivered = false);
    ~TDsInterbase6ResultSet() override;
    // No row at all, though one was delivered: the output of an INSERT or
    // UPDATE ... RETURNING that changed no row (the server gives nulls).
    void HoldNoRow() { FFetchStat = InterbaseClient::FetchEndOfCursor; }

    void Open() override;
    bool Next() override;
    void Close() override;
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
    // The bytes read at once (the default), or a blob that reads them on
    // first use ("cashedblob" false); none for null.
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override;
    std::string GetCursorName() override;
    // Only forward: the forward-only error otherwise.
    bool MoveAbsolute(int32_t Row) override;
    // One pass over the descriptor's variables, the common types written at
    // once as their getters read them; any other cell through its getter.
    void ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) override;

private:
    // How a column's variable is read straight from its buffer, worked out
    // once when the result set opens; Other: through the descriptor.
    enum class TVarKind : uint8_t {
        Other,
        Integer,        // SMALLINT, INTEGER or BIGINT of scale 0
        ScaledInteger,  // the same of a negative scale
        Double,         // DOUBLE PRECISION (of any scale: its value is the double)
        Varying,        // VARCHAR of scale 0
        Date,           // DATE, decoded by this client
        Timestamp,
    };
    struct TColumnRead {
        // Bit t: the column converts to the SQL type t.
        uint32_t Convertible = 0;
        TVarKind Kind = TVarKind::Other;
        // The bytes of an integer (2, 4 or 8).
        uint8_t Width = 0;
        // Of a ScaledInteger: the digits after the point (1 to 18).
        uint8_t Scale = 0;
    };
    // How ReadRow writes a column into rows of one layout: through the
    // getter of its type (Getter) or from the variable at once; Offset:
    // where a column of a fixed type has its null byte in a packed row
    // being filled (TDsRowAccessor::PackedFillOffset), 0 for the others.
    enum class TFill : uint8_t { Getter, Integer, Long, Double, ScaledDouble, String, Decimal, Date, Timestamp };
    struct TColumnFill {
        TFill Fill = TFill::Getter;
        TDsSQLType Type = stUnknown;
        // The row's column is a String, filled in place.
        bool RowString = false;
        // The row's column is a Date, filled in place.
        bool RowDate = false;
        int32_t Offset = 0;
    };

    // The open and conversion checks; the field index of the column.
    int32_t Field(int32_t ColumnIndex, TDsSQLType TargetType);
    // Works out FFills for rows of Row's layout read as Columns.
    void PlanFills(const TDsRowAccessor& Row, const TDsColumnInfoList& Columns);
    // Writes a present cell of the current row by its fill.
    void FillCell(TDsRowAccessor& Row, int32_t Column, const TColumnFill& Fill,
                  const InterbaseClient::XSQLVAR& Var, const TColumnRead& Read, uint8_t* PackedRow);

    bool FCachedBlob;
    // Per column: how it is read (see TColumnRead).
    std::vector<TColumnRead> FReads;
    // The fills of ReadRow, for the row layout and columns they were made for.
    std::vector<TColumnFill> FFills;
    uint64_t FFillsLayout = 0;  // TDsRowAccessor::LayoutId
    const TDsColumnInfoList* FFillsColumns = nullptr;
    // The descriptor's variables, read directly for the common types.
    const InterbaseClient::XSQLVAR* FVars = nullptr;
    // The descriptor block and the dialect the fetches pass.
    const InterbaseClient::XSQLDA* FXSQLDA = nullptr;
    uint16_t FDialect = 0;
    ISC_STATUS FFetchStat = 0;
    // The status vector of the fetches.
    TIscStatusVector FFetchStatus{};
    std::string FCursorName;
    TIscStatementBox FStatementHandle;
    IDsResultSQLDAPtr FSQLData;
    IDsInterbase6ConnectionPtr FIBConnection;
    // The connection's client, held by it.
    IDsInterbasePlainDriver* FPlainDriver = nullptr;
    // The client decodes DATE values (the descriptor reads them then).
    bool FPlainDates = false;
    bool FRowDelivered;
};

// Reads its bytes from the database on the first getter, with the
// connection's transaction of that moment; a setter's bytes count as read.
class TDsInterbase6Blob : public TDsAbstractBlob {
public:
    TDsInterbase6Blob(const IDsInterbase6ConnectionPtr& Connection, const ISC_QUAD& BlobId);

    bool IsEmpty() override;
    std::string GetString() override;
    std::u16string GetUnicodeString() override;
    TByteDynArray GetBytes() override;
    std::unique_ptr<TStream> GetStream() override;
    void SetString(const std::string& Value) override;
    void SetUnicodeString(const std::u16string& Value) override;
    void SetBytes(const TByteDynArray& Value) override;
    void SetStream(TStream* Value) override;
    void Clear() override;
    // A blob over the same id, not read yet.
    IDsBlobPtr Clone() override;

    bool IsLoaded() const { return FLoaded; }

private:
    void ReadBlob();

    IDsInterbase6ConnectionPtr FConnection;
    ISC_QUAD FBlobId;
    bool FLoaded = false;
};
