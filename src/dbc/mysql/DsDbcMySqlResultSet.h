// The MySQL native result set: read-only, over the client's result handle,
// reading each row as the texts mysql_fetch_row gives and converting a
// column's text to the requested type on every read. Also the metadata of
// its columns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcCache.h"
#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDbcTextRows.h"
#include "dbc/DsSysUtils.h"
#include "dbc/mysql/DsPlainMySqlDriver.h"

// Column types are answered after the table attributes are loaded (which
// may replace the driver's type), except while the result set streams rows:
// the connection can run no catalogue query then, and the driver's types
// stand. An auto-increment column is nullable.
class TDsMySQLResultSetMetadata : public TDsAbstractResultSetMetadata {
public:
    using TDsAbstractResultSetMetadata::TDsAbstractResultSetMetadata;

    TDsSQLType GetColumnType(int32_t Column) override;
    uint8_t IsNullable(int32_t Column) override;
    // A text column of a table whose collation pads with blanks (PAD
    // SPACE): not one whose name says it does not ("_nopad_", the "_0900_"
    // collations of newer servers), nor a binary string. The catalogue is
    // asked once per column, never while the rows stream.
    bool IgnoresTrailingBlanks(int32_t Column) override;
};

struct TDsMySQLResultShape;
using TDsMySQLResultShapePtr = std::shared_ptr<TDsMySQLResultShape>;
class TDsMySQLResultShapes;

// Rows are stored by the client (mysql_store_result) or, with use result,
// streamed (mysql_use_result): then the result set moves forwards only and
// no other query can run on the connection until it is closed. With
// KeepRows (for a cache that takes the rows) every row is read through at
// once, as a stored result is, but kept in a compact row store of its own
// (rows beyond the row limit are read and dropped), from which the cache's
// ReleaseRowsBefore frees what it has taken; but when the columns are known
// without asking the server (IsStreamOnce), the rows stay with the client's
// use result, to be read through at once, forwards, by the cache.
//
// Reading needs a current row ("Row data is not available") and a column
// number within the columns ("Column with index %d is not accessable").
// Conversions never raise: unreadable numbers give 0, unreadable dates 0
// (and null for dates and timestamps).
class TDsMySQLResultSet : public TDsAbstractResultSet {
public:
    // Takes over the connection's pending result at once.
    TDsMySQLResultSet(const IDsMySQLPlainDriverPtr& PlainDriver, const IDsStatementPtr& Statement,
                      const std::string& SQL, PMYSQL Handle, bool UseResult,
                      bool KeepRows = false, TDsMySQLResultShapes* Shapes = nullptr);
    ~TDsMySQLResultSet() override;

    void Open() override;
    bool Next() override;
    void Close() override;
    // Frees the client's stored rows; moving then finds no row.
    void ReleaseRows() override;
    void ReleaseRowsBefore(int32_t Row) override;
    // The kept rows', or the client's stored rows' count; unknown while
    // rows are streamed.
    int32_t KnownRowCount() const override;

    // A zero date ("0000-00-00") in a date or timestamp column is null too.
    bool IsNull(int32_t ColumnIndex) override;
    // The client's text itself: it ends at the first zero byte.
    const char* GetPChar(int32_t ColumnIndex) override;
    // The value's bytes by their length.
    std::string GetString(int32_t ColumnIndex) override;
    bool GetTextView(int32_t ColumnIndex, std::string_view& Text) override;
    std::u16string GetUnicodeString(int32_t ColumnIndex) override;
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
    std::unique_ptr<TStream> GetAsciiStream(int32_t ColumnIndex) override;
    // None.
    std::unique_ptr<TStream> GetUnicodeStream(int32_t ColumnIndex) override;
    std::unique_ptr<TStream> GetBinaryStream(int32_t ColumnIndex) override;
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override;

    // Converts each column's text straight into the row, as the getters do.
    void ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) override;
    bool NextRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) override;
    TRowRunEnd NextRows(TDsRowAccessor& Row, const TDsColumnInfoList& Columns, std::vector<TDsRowBuffer*>& Rows,
                        int32_t FirstIndex, int32_t Count, int32_t& Read) override;
    // Writes a column's text (never null) of Length bytes into the row; at
    // Offset of PackedRow (TDsRowAccessor::FillAt) where both are given
    // (then a text that reads as null is left so: the row starts null).
    using TCellFill = void (*)(TDsRowAccessor& Row, int32_t Column, const char* Value, size_t Length,
                               TDsMonthMemo* Memo, uint8_t* PackedRow, int32_t Offset);

    // How ReadRow writes a column's text: the commonest types at once in
    // its loop (at their place in a packed row being filled, when the row
    // has them there), any other through its routine.
    enum TCellAction : uint8_t {
        caRoutine, caIntegerAt, caLongAt, caDoubleAt, caTimestampAt, caString, caDecimal, caDate, caText
    };
    struct TCellPlan {
        TCellFill Fill;
        // The column's TDsRowAccessor::PackedFillOffset (0: none).
        int32_t Offset;
        TCellAction Action;
        // A decimal column's digits after the point, as the server sends
        // them (0: none, or more than the quick reading takes).
        uint8_t Scale;
        // Where a String, compact Date or BigDecimal or AsciiStream column
        // goes in a packed row being filled (TDsRowAccessor::DirectColumnOf).
        TDsRowAccessor::TDirectColumn Direct;
    };

    // Stored rows only; the forward-only error with use result.
    bool MoveAbsolute(int32_t Row) override;

    // Rows are being streamed and not all are read: the connection is busy.
    bool IsStreaming() const { return FUseResult && FQueryHandle && !FEndOfRows; }
    // A result for a cache whose rows are read straight from the client's
    // use result: the cache must read them all before the connection is
    // used again.
    bool IsStreamOnce() const { return FStreamOnce; }
    // The kept shape of this result's columns (with KeepRows and the shapes
    // of its connection; null when its columns were described otherwise).
    const TDsMySQLResultShapePtr& GetShape() const { return FShape; }
    // Keeps with that shape what the first cache of its columns made of them.
    void KeepCachedColumns(const TDsCachedColumnsPtr& Columns);

private:
    // The current row's text of the column (null for SQL NULL); sets last
    // was null.
    const char* Value(int32_t ColumnIndex) {
        if (!FRowHandle) LoadKeptRow();
        if (ColumnIndex < 1 || ColumnIndex > FColumnCount) RaiseColumnIndex(ColumnIndex);
        const char* value = FRowHandle[ColumnIndex - 1];
        FLastWasNull = value == nullptr;
        return value;
    }
    // The byte length of the current row's value in the column.
    size_t ValueLength(int32_t ColumnIndex);
    [[noreturn]] void RaiseNoRowData() const;
    // Makes Row, the client's next row (null at the end), current, as Next
    // does after fetching it.
    bool FetchClientRow(PMYSQL_ROW Row) {
        FRowHandle = Row;
        FLengths = nullptr;
        if (!Row) {
            EndClientRows();
            return false;
        }
        if (!FBitColumns.empty()) TakeBitRow();
        ++FRowNo;
        if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
        return true;
    }
    // The client's rows have ended (or failed): no current row.
    void EndClientRows();
    // Raises the client's error of the rows read (none: nothing), the
    // connection told of it first.
    void CheckFetchError();
    // Makes the client's current row (FRowHandle) current as a copy whose
    // BIT values read as the numbers they are: the server sends their bytes.
    void TakeBitRow();
    // The BIT values of Row (of Lengths) as decimal texts, in FBitRow and
    // FBitLengths, beside Row's other values.
    void ConvertBits(const char* const* Row, const unsigned long* Lengths);
    // Room for ConvertBits' row, of the result's columns when there are
    // BIT columns (FBitColumns).
    void KeepBitRoom();
    // Points the current row's texts and lengths at the kept row, for the
    // getters; raises without a current row.
    void LoadKeptRow();
    // No current row.
    void ClearRow() {
        FRowHandle = nullptr;
        FLengths = nullptr;
        FKeptRow = nullptr;
    }
    [[noreturn]] static void RaiseColumnIndex(int32_t ColumnIndex);
    void FreeResult();
    // Fills FColumnsInfo from the client's fields (and the kept rows'
    // longest values).
    void DescribeColumns();
    // Reads every row of a use result into FKeptRows.
    void KeepAllRows();
    // Makes kept row Row current; false when it is not kept.
    bool MoveToKeptRow(int32_t Row);
    // ReadRow of the current kept row, read in place.
    void ReadKeptRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns);
    // ReadRow's plan for each column (FCellPlans), made from the column's
    // type once for the rows of an accessor (its layout never changes).
    void MakeCellPlans(const TDsRowAccessor& Row, const TDsColumnInfoList& Columns);
    // Writes the Count cells that NextCell gives (its text, null for SQL
    // NULL, and its length) into Row, as ReadRow reads them.
    template <typename TNextCell>
    void FillCells(TDsRowAccessor& Row, const TDsColumnInfoList& Columns, TNextCell&& NextCell);
    // FillCells' checks of the columns and their plans, once for any number
    // of rows of the same layout; then the cells of each of them.
    void PlanCells(const TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
        const int32_t count = Columns.GetCount();
        if (count > FColumnCount) RaiseColumnIndex(FColumnCount + 1);
        if (Row.LayoutId() != FCellPlansLayout || static_cast<size_t>(count) != FCellPlans.size())
            TakeCellPlans(Row, Columns);
    }
    // MakeCellPlans, or the plans kept with the shape for such rows.
    void TakeCellPlans(const TDsRowAccessor& Row, const TDsColumnInfoList& Columns);
    template <typename TNextCell>
    void FillPlannedCells(TDsRowAccessor& Row, int32_t Count, TNextCell&& NextCell);
    // The cells of the client's current row as FillCells takes them (every
    // length 0 without the client's lengths, which it never lacks after a
    // row).
    auto ClientCells() const;
    // Its loop, for a packed row being filled (PackedRow) or any other.
    template <bool Packed, typename TNextCell>
    void FillCellsInto(TDsRowAccessor& Row, int32_t Count, bool NullsSet, uint8_t* PackedRow, TNextCell&& NextCell);

    PMYSQL FHandle;
    std::string FSQL;   // for the error log
    PMYSQL_RES FQueryHandle = nullptr;
    PMYSQL_ROW FRowHandle = nullptr;
    PMYSQL_LENGTHS FLengths = nullptr;
    IDsMySQLPlainDriverPtr FPlainDriver;
    // The client's row functions, asked for once.
    IDsMySQLPlainDriver::TFetchRowFunction FFetchRow = nullptr;
    IDsMySQLPlainDriver::TFetchLengthsFunction FFetchLengths = nullptr;
    // A length 0 for every column.
    std::vector<unsigned long> FNoLengths;
    bool FUseResult;
    bool FEndOfRows = false;
    bool FKeepRows;
    bool FStreamOnce = false;
    int32_t FColumnCount = 0;
    // With KeepRows: the rows, the current one, and its texts and lengths
    // once a getter has asked for them.
    std::unique_ptr<TDsTextRows> FKeptRows;
    const uint8_t* FKeptRow = nullptr;
    // The month each column read last (see TryReadPlainSqlDateTime).
    std::vector<TDsMonthMemo> FMonthMemos;
    std::vector<char*> FKeptValues;
    std::vector<TCellPlan> FCellPlans;
    // The layout (TDsRowAccessor::LayoutId) the plans were made for.
    uint64_t FCellPlansLayout = 0;
    std::vector<unsigned long> FKeptLengths;
    // The BIT columns (from 0), and the current row with their values as
    // texts (each in a text of its own) once converted.
    std::vector<unsigned int> FBitColumns;
    std::vector<char*> FBitRow;
    std::vector<unsigned long> FBitLengths;
    std::vector<std::array<char, 24>> FBitTexts;
    TDsMySQLResultShapes* FShapes;
    TDsMySQLResultShapePtr FShape;
};

// The columns of a result a cache read: the server's fields they were
// described from, what the database metadata kept of the statement's
// columns, the columns so described, and what a cache made of them:
// completed by the first cache of the columns, then only read by the result
// sets that take them.
struct TDsMySQLResultShape {
    struct TField {
        std::string Name;
        std::string Table;
        bool HasName = false;
        bool HasTable = false;
        int Type = 0;
        unsigned int Flags = 0;
        unsigned int Decimals = 0;
        unsigned int CharsetNr = 0;
        unsigned long Length = 0;
        unsigned long MaxLength = 0;
    };
    std::vector<TField> Fields;
    TDsSelectColumnLinksPtr Links;
    std::shared_ptr<const TDsColumnInfoList> Columns;
    // Set by the first cache of these columns: what it made of them, and
    // their unique labels.
    TDsCachedColumnsPtr Cached;
    TDsColumnLabelsPtr Labels;
    // How a result's reading writes the cells into rows of Cached's layout
    // (made by the first one that read rows).
    std::vector<TDsMySQLResultSet::TCellPlan> CellPlans;
};

// The shapes of the results a connection's caches read last (the most
// recent first, Capacity at most). A result whose every field attribute
// that goes into a description is the same, with the same table attributes
// kept of its statement, takes the columns of its shape as they are.
class TDsMySQLResultShapes {
public:
    using TShape = TDsMySQLResultShape;
    using TField = TDsMySQLResultShape::TField;
    using TShapePtr = TDsMySQLResultShapePtr;
    static constexpr size_t Capacity = 16;

    // The shape of Result's fields with these links; null when none is kept.
    TShapePtr Find(IDsMySQLPlainDriver& Driver, PMYSQL_RES Result, const TDsSelectColumnLinks& Links);
    // Keeps the shape of Result's fields, described as Columns with Links.
    TShapePtr Keep(IDsMySQLPlainDriver& Driver, PMYSQL_RES Result, TDsSelectColumnLinksPtr Links,
                   std::shared_ptr<const TDsColumnInfoList> Columns);
    void Clear() { FShapes.clear(); }
    size_t GetCount() const { return FShapes.size(); }

private:
    std::vector<TShapePtr> FShapes;
};
