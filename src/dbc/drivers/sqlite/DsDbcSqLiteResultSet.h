// The SQLite native result set: a forward-only, read-only reader over the
// rows of a compiled statement (under a cache, or read by the caller as the
// VM steps), reading a cell by its storage class where the
// library has typed columns and through its text otherwise (the row reader
// takes a whole row in one pass); its column metadata; and the update
// resolver that also fetches the row id of an inserted row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcGenericResolver.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/sqlite/DsPlainSqLiteDriver.h"

// An auto-increment column (an INTEGER PRIMARY KEY) is nullable: a row may be
// inserted without its value.
class TDsSQLiteResultSetMetadata : public TDsAbstractResultSetMetadata {
public:
    using TDsAbstractResultSetMetadata::TDsAbstractResultSetMetadata;

    uint8_t IsNullable(int32_t Column) override;
};

// Columns are described from the names and declared types of the first
// Step: the declared type gives the SQL type, precision and scale. Reading
// needs a current row ("Row data is not available") and a column number
// within the columns ("Column with index %d is not accessable"); texts that
// are no numbers read as 0, texts that are no dates go to the compact
// timestamp reader.
class TDsSQLiteResultSet : public TDsAbstractResultSet {
public:
    // Takes over the VM and the arrays of its first Step; opened.
    TDsSQLiteResultSet(const IDsSQLitePlainDriverPtr& PlainDriver,
                       const IDsStatementPtr& Statement, const std::string& SQL, Psqlite Handle,
                       Psqlite_vm VM, int ColumnCount, TDsSQLiteTextArray ColumnNames,
                       TDsSQLiteTextArray Values);
    // Releases a VM that is still compiled.
    ~TDsSQLiteResultSet() override;

    // An updatable concurrency raises "Live query is not supported by this
    // class".
    void Open() override;
    // Steps the VM; it is released as soon as the rows end.
    bool Next() override;
    void Close() override;

    bool IsNull(int32_t ColumnIndex) override;
    const char* GetPChar(int32_t ColumnIndex) override;
    std::string GetString(int32_t ColumnIndex) override;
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
    // The whole-day part; a date the calendar lacks reads as null (0),
    // 1899-12-30 as 0 and not null.
    TDateTime GetDate(int32_t ColumnIndex) override;
    // The fraction-of-day part.
    TDateTime GetTime(int32_t ColumnIndex) override;
    // A date the calendar lacks reads as null (0), 1899-12-30 at midnight
    // as 0 and not null.
    TDateTime GetTimestamp(int32_t ColumnIndex) override;
    std::unique_ptr<TStream> GetAsciiStream(int32_t ColumnIndex) override;
    // None.
    std::unique_ptr<TStream> GetUnicodeStream(int32_t ColumnIndex) override;
    // The stored text decoded by DecodeSQLiteBinary.
    std::unique_ptr<TStream> GetBinaryStream(int32_t ColumnIndex) override;
    // Decoded for a BinaryStream column, the text as it stands otherwise;
    // an empty blob for null.
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override;
    // The current row's text of a column, as GetString reads it.
    bool GetTextView(int32_t ColumnIndex, std::string_view& Value) override;
    // One pass over the row with the readers of the getters.
    void ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) override;
    // Next and ReadRow at once: a row after the first, read into a packed
    // row being filled of the layout the pass was planned for, on a
    // connection without a mutex, is stepped and written in one go (the
    // checks of the two settled once); any other row as the base reads it.
    bool NextRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) override;
    // The rows NextRow steps and writes in one go, a run of them in one
    // call; Stopped where NextRow would read the next row as the base does.
    TRowRunEnd NextRows(TDsRowAccessor& Row, const TDsColumnInfoList& Columns, std::vector<TDsRowBuffer*>& Rows,
                        int32_t FirstIndex, int32_t Count, int32_t& Read) override;
    // SQLite keeps a text of any length in a column declared VARCHAR(n).
    bool ValuesMayExceedPrecision() const override { return true; }

    // The VM is still compiled (rows may follow).
    bool HasHandle() const { return FVM != nullptr; }

    // A result set read straight from its VM as it steps (no cache over
    // it) takes the rows it has not yet handed out, the current one
    // included, into a cache of its own and releases the VM: before any
    // other statement runs on the connection, so that what it reads is what
    // the query found, as though every row had been read at once. Its
    // getters, Next and ReadRow then read that cache. A failure reading the
    // rows is raised again by Next. Nothing to do without a VM.
    void TakeRemainingRows();
    // Read by the caller with no cache over it: each getter then answers
    // as a cached result set over this one would (a getter of a column's
    // own type reads the cell as the cache's reader does; another reads the
    // value the cache would hold, written on demand into a row of the
    // cache's layout). Before the first Next.
    void ReadAsCache();

private:
    // The getter's answer from the taken rows, and their last was null.
    template <typename TRead>
    auto FromTaken(TRead&& Read) {
        auto value = Read(*FTaken);
        FLastWasNull = FTaken->WasNull();
        return value;
    }
    // The getters past their read of a cell through RowCell, out of their
    // line (the read then keeps few registers).
    [[gnu::noinline]] std::string GeneralString(int32_t ColumnIndex);
    [[gnu::noinline]] int32_t GeneralInt(int32_t ColumnIndex);
    [[gnu::noinline]] int64_t GeneralLong(int32_t ColumnIndex);
    [[gnu::noinline]] double GeneralDouble(int32_t ColumnIndex);
    [[gnu::noinline]] TDateTime GeneralDate(int32_t ColumnIndex);
    [[gnu::noinline]] TDateTime GeneralTimestamp(int32_t ColumnIndex);
    // Next from any state, out of the line of its walk over rows read
    // straight from the VM.
    [[gnu::noinline]] bool GeneralNext();
    // The library's message of a failed step's Code (for CheckSQLiteError);
    // null for a code that is no failure.
    char* FailureMessage(int Code) const;
    // That walk's end at a step that found no row (Code): the rows end as
    // GeneralNext ends them, or its failure is raised.
    [[gnu::noinline]] bool EndStepped(int Code);
    // GetInt and GetBigDecimal as they read the cell itself.
    int32_t NativeInt(int32_t ColumnIndex);
    long double NativeBigDecimal(int32_t ColumnIndex);
    // GetDate (DateOnly: the day, without its time) and GetTimestamp as
    // they read the cell itself.
    TDateTime NativeDateTime(int32_t ColumnIndex, bool DateOnly);
    // GetDate (Type stDate) and GetTimestamp through RowCell: false where
    // the getter reads the cell its general way.
    bool RowMoment(int32_t ColumnIndex, TDsSQLType Type, TDateTime& Value);
    // The current row's text of the column (null for SQL NULL); sets last
    // was null.
    const char* Value(int32_t ColumnIndex);
    // The current row's text of the column, every byte (as Value; empty
    // for SQL NULL).
    std::string_view WholeText(int32_t ColumnIndex);
    // With typed columns: the storage class of the current row's cell (the
    // column checked as by Value; sets last was null).
    int Cell(int32_t ColumnIndex);
    // The stored class of a cell of the current row (ColumnIndex from 1,
    // checked); remembered for the row.
    int StoredClass(int32_t ColumnIndex);
    // The remembered class of a cell of the current row (-1: not yet).
    int& RememberedClass(int32_t ColumnIndex);
    // With typed columns and a BLOB cell: its bytes, every one (its text
    // would stop at the first zero byte), taken as they are stored (not
    // decoded as the driver's own escaped binary texts); false otherwise.
    bool BlobCell(int32_t ColumnIndex, std::string_view& Bytes);
    // Finalizes the VM when it is still compiled.
    void FreeHandle();
    // FreeHandle at the end of the rows, at Close and when the result set
    // goes unclosed. In auto-commit mode at a transaction level the
    // Connection's transaction then holds nothing but this read: it is
    // ended too, so that the lock the read took on the file is let go,
    // where it was kept until the connection's next change and every other
    // connection's change failed as locked meanwhile. The rows of a
    // statement that changed the file leave the transaction to the caller.
    void EndRead(const IDsConnectionPtr& Connection);
    void EndRead() { EndRead(FStatement ? FStatement->GetConnection() : nullptr); }
    // Writes a column of the current row into Row by the getter of Type
    // (null where it answers null).
    void ReadColumn(TDsRowAccessor& Row, int32_t Column, TDsSQLType Type);
    // Whether the current row's cell, read as Type (one IsMarkable names),
    // is held as it is stored: a null, or a value of the class and range of
    // the type (a truth value as the text "Y" or "N" the driver writes, a
    // date, time or time stamp, read as Moment, as the text it writes for
    // it; a date read as null too; a text as any but a blob, or a number
    // in a column declared without a type; Bytes as a blob, a binary
    // stream as the escaped text the driver writes for it);
    // ReadColumn marks any other inexact.
    bool HeldExactly(int32_t Column, TDsSQLType Type, TDateTime Moment);
    // How the one-pass reader writes a column's cells: by the setter of the
    // column's type, or through its getter (Getter); Own when the row's
    // column is of that very type, so that its value is filled in place.
    enum class TFill : uint8_t { Getter, Integer, Long, Double, Decimal, String, Bytes, AsciiStream, Date, Timestamp };
    // Where ReadRowCells puts a cell of an Own column's Class in a packed
    // row being filled: straight at its place there (see PackedFillOffset
    // and DirectColumnOf), or None, through the accessor.
    enum class TPlace : uint8_t { None, IntegerAt, LongAt, DoubleAt, TimestampAt, DecimalAt, StringAt, DayAt, TextAt };
    // Offset: where an Own column of a fixed type (see PackedFillOffset)
    // has its null byte in a packed row being filled, 0 for the others.
    // Class: the storage class the cells of an Own column mostly have
    // (-1: none), which ReadRowCells writes at once.
    struct TColumnFill {
        // The column's number (from 1).
        int32_t Column = 0;
        TDsSQLType Type = stUnknown;
        TFill Fill = TFill::Getter;
        bool Own = false;
        TPlace Place = TPlace::None;
        int Class = -1;
        int32_t Offset = 0;
        // A decimal column's scale (the decimals its reals mostly have).
        int32_t Scale = -1;
        TDsRowAccessor::TDirectColumn Direct;
        // The column's dates read last (its place in FMonthMemos, planned
        // with it).
        TDsMonthMemo* Memo = nullptr;
    };
    // Works out FFills for rows of Row's layout read as Columns.
    void PlanFills(const TDsRowAccessor& Row, const TDsColumnInfoList& Columns);
    // Writes a present cell of the one pass as the getter of the column's
    // type would; false, with nothing written, for a cell the getter reads
    // otherwise (ReadColumn then).
    // PackedRow: the packed row being filled, every column still null, or
    // null; a value of an Own fixed column then goes straight to its slot,
    // and a null one is left as it is. Memo: the column's dates read last.
    // Cell: the cell's class and its value of that class, read when asked
    // (TReadCell, TValueCell).
    template <typename TCell>
    bool ReadCell(TDsRowAccessor& Row, int32_t Column, const TColumnFill& Fill, const TCell& Cell,
                  uint8_t* PackedRow, TDsMonthMemo& Memo);
    // Writes Value into a column of a fixed type: at its slot of PackedRow
    // where the fill has an offset there, in place where the column is the
    // fill's Own, else through Set.
    template <typename T>
    static void WriteFixed(TDsRowAccessor& Row, int32_t Column, const TColumnFill& Fill, uint8_t* PackedRow, T Value,
                           void (TDsRowAccessor::*Set)(int32_t, T));
    // Writes a cell of the one pass: a null one as every getter reads it, a
    // present one by ReadCell, by ReadColumn where ReadCell does not.
    template <typename TCell>
    void FillCell(TDsRowAccessor& Row, int32_t Column, const TColumnFill& Fill, const TCell& Cell,
                  uint8_t* PackedRow, TDsMonthMemo& Memo);
    // The one pass of ReadRow reading each cell through Calls as it writes
    // it (UnlockedCellCalls), instead of reading the row first.
    void ReadRowCells(TDsRowAccessor& Row, const TDsColumnInfoList& Columns, const DsPlainSqLite3::TSQLite3API& Calls);
    // The same into PackedRow, the packed row being filled (every column
    // still null) with Columns' own layout: each cell of its column's Class
    // goes to its Place at once.
    void ReadPackedCells(TDsRowAccessor& Row, int32_t Count, uint8_t* PackedRow,
                         const DsPlainSqLite3::TSQLite3API& Calls);
    // A cell of that pass that goes the general way (FillCell), out of the
    // pass's line (the pass reads through FCellCalls); whether it was null.
    [[gnu::noinline]] bool FillPackedCell(TDsRowAccessor& Row, int32_t Column, DsPlainSqLite3::sqlite3_value* Value,
                                          int Type, uint8_t* PackedRow);
    // Its body, inline in the loop of NextRows.
    void ReadPackedRowCells(TDsRowAccessor& Row, int32_t Count, uint8_t* PackedRow,
                            const DsPlainSqLite3::TSQLite3API& Calls);
    // The same for a real cell of a decimal column and a text cell of a
    // date or timestamp column of the plain form.
    bool ReadRealDecimal(TDsRowAccessor& Row, int32_t Column, double Real);
    // Next over the taken rows.
    bool NextTaken();
    // NextRow's checks for a row of Row's layout read as Columns (Count of
    // them) by its one go, but for a packed row being filled.
    bool SteppedIntoPacked(const TDsRowAccessor& Row, const TDsColumnInfoList& Columns, int32_t Count) const {
        return FCellCalls && FCellCalls->sqlite3_step && !FClosed && !HasFetchFailure() && !FTaken && FVM &&
               FTyped && FLastRowNo != 0 && FMaxRows <= 0 && FFastCount == 0 && Count <= FColumnCount &&
               FFillsLayout == Row.LayoutId() && FFillsColumns == &Columns &&
               FFills.size() == static_cast<size_t>(Count) && Count <= Row.GetColumnCount();
    }
    // Steps the VM to its next row as NextRow does: false (the VM released)
    // at the end of the rows.
    bool StepPacked(const DsPlainSqLite3::TSQLite3API& Calls);
    bool ReadMomentCell(TDsRowAccessor& Row, int32_t Column, const TColumnFill& Fill, std::string_view Text,
                        uint8_t* PackedRow, TDsMonthMemo& Memo);

    // Read by the getter of the column's type straight from the cell, or
    // else through the row of the cache's layout (ReadAsCache).
    bool Direct(int32_t ColumnIndex, TDsSQLType Type) const {
        const int held = Held(ColumnIndex);
        return held < 0 || held == Type;
    }
    // The type the cache would hold the column as; -1 where the getters read
    // the cell whatever the type (not read as the cache, the copy row being
    // written, or no such column).
    int Held(int32_t ColumnIndex) const {
        const auto at = static_cast<size_t>(static_cast<uint32_t>(ColumnIndex) - 1u);
        return FCopyReads && at < FCopyTypes.size() ? static_cast<int>(FCopyTypes[at]) : -1;
    }
    // The row of the cache's layout with the current row's column written
    // as the cache writes it.
    TDsRowAccessor& Copied(int32_t ColumnIndex);
    // Lays out the copy row for FCopyColumns.
    void MakeCopy();
    // Writes a column of the current row into the copy row as ReadRow writes
    // it.
    void WriteCopyColumn(int32_t ColumnIndex);
    // The getter of a row accessor for a column that is not Direct.
    template <typename TRead>
    auto FromCopy(int32_t ColumnIndex, TRead&& Read) {
        return Read(Copied(ColumnIndex), FLastWasNull);
    }

    // A cell of the current row read through the library's value (on a
    // connection without a mutex, with the cells not asked before by the
    // other getters): its value and class, read once for the row.
    struct TFastCell {
        DsPlainSqLite3::sqlite3_value* Value = nullptr;
        int Class = -1;
        int32_t Row = -1;
        // The type the cache holds the column as (-1: none, see Held), and
        // the scale it has there.
        int Held = -1;
        int Scale = -1;
        // The dates of the column read last.
        TDsMonthMemo Memo;
    };
    // Null where the getter reads the cell the general way.
    [[gnu::always_inline]] TFastCell* FastCell(int32_t ColumnIndex) {
        const auto at = static_cast<size_t>(static_cast<uint32_t>(ColumnIndex) - 1u);
        if (at >= FFastCount || !FHasRow || !FVM) return nullptr;
        TFastCell& cell = FFastCells[at];
        if (cell.Row != FRowNo) {
            // A class another getter asked first is the one the cell keeps
            // for the row: that getter's reading goes on.
            if (FCellClassesRow == FRowNo && FCellClasses[at] >= 0) return nullptr;
            cell.Value = FCellCalls->sqlite3_column_value(static_cast<DsPlainSqLite3::sqlite3_stmt*>(FVM),
                                                          ColumnIndex - 1);
            cell.Class = FCellCalls->sqlite3_value_type(cell.Value);
            cell.Row = FRowNo;
        } else if (FCellClassesRow == FRowNo && FCellClasses[at] >= 0) {
            return nullptr;
        }
        return &cell;
    }
    // The same for the getter of a column, on a row read from the VM by a
    // result set read as the cache (the checks of FastCell and of the
    // getter's Direct, FromTaken and FromCopy settled once for the row by
    // FFastRow): the cell when Allowed(the type the cache holds the column
    // as, -1 for none) says the getter reads it straight; null where the
    // getter's general way decides.
    template <typename TAllowed>
    [[gnu::always_inline]] TFastCell* RowCell(int32_t ColumnIndex, TAllowed&& Allowed) {
        const auto at = static_cast<size_t>(static_cast<uint32_t>(ColumnIndex) - 1u);
        if (at >= FFastCount || FFastRow != FRowNo) return nullptr;
        TFastCell& cell = FFastCells[at];
        if (!Allowed(cell.Held)) return nullptr;
        if (FCellClassesRow == FRowNo && FCellClasses[at] >= 0) return nullptr;
        if (cell.Row != FRowNo) {
            cell.Value = FCellCalls->sqlite3_column_value(static_cast<DsPlainSqLite3::sqlite3_stmt*>(FVM),
                                                          ColumnIndex - 1);
            cell.Class = FCellCalls->sqlite3_value_type(cell.Value);
            cell.Row = FRowNo;
        }
        return &cell;
    }
    // Opens the getters' way of RowCell for the row Next moved to, where
    // the row is read from the VM as the cache would read it; closes it
    // otherwise.
    void SettleFastRow() {
        FFastRow = FFastCount != 0 && FCopyReads && FHasRow && FVM && FTyped && !FTaken && FCellCalls ? FRowNo : -1;
    }
    // GetInt of a cell read straight: a null, or an integer in range; false
    // where the getter reads the cell its general way.
    bool IntOfCell(const TFastCell& Cell, int32_t& Value);
    // A fast cell's text (its class is text).
    [[gnu::always_inline]] std::string_view FastText(const TFastCell& Cell) const {
        const auto* text = reinterpret_cast<const char*>(FCellCalls->sqlite3_value_text(Cell.Value));
        if (!text) return {};
        return std::string_view(text, static_cast<size_t>(FCellCalls->sqlite3_value_bytes(Cell.Value)));
    }
    std::vector<TFastCell> FFastCells;
    size_t FFastCount = 0;  // FFastCells.size()
    // The row RowCell answers for (-1: none; see SettleFastRow).
    int32_t FFastRow = -1;

    bool FAsCache = false;
    bool FWritingCopy = false;
    // FAsCache and not FWritingCopy.
    bool FCopyReads = false;
    TDsColumnInfoList FCopyColumns;
    std::vector<TDsSQLType> FCopyTypes;
    std::unique_ptr<TDsRowAccessor> FCopy;
    TDsRowBuffer* FCopyBuffer = nullptr;
    // The row each column of the copy was written for.
    std::vector<int32_t> FCopiedRow;
    // The row FCells was read for (-1: none).
    int32_t FCellsRow = -1;
    std::string FSQL;
    // The rows taken by TakeRemainingRows (null before), and the number of
    // rows handed out before its first.
    std::shared_ptr<TDsAbstractResultSet> FTaken;
    int32_t FTakenBase = 0;
    Psqlite FHandle;
    Psqlite_vm FVM;
    int FColumnCount;
    TDsSQLiteTextArray FColumnNames;
    TDsSQLiteTextArray FValues;
    IDsSQLitePlainDriverPtr FPlainDriver;
    // The library reads cells by column and type: rows after the first are
    // stepped without arrays and numbers are read without their text.
    bool FTyped = false;
    // A current row is there (FValues in the other case).
    bool FHasRow = false;
    // The cells of the current row as ReadRow reads them.
    std::vector<TDsSQLiteCell> FCells;
    // The plain driver's UnlockedCellCalls for the VM, once asked.
    const DsPlainSqLite3::TSQLite3API* FCellCalls = nullptr;
    bool FCellCallsKnown = false;
    // How ReadRow writes each column, for the row accessor and the column
    // list it was worked out for.
    std::vector<TColumnFill> FFills;
    uint64_t FFillsLayout = 0;  // TDsRowAccessor::LayoutId
    const TDsColumnInfoList* FFillsColumns = nullptr;
    // Per column, the dates the one pass read last (rows of a query mostly
    // share their months and days).
    std::vector<TDsMonthMemo> FMonthMemos;
    // The storage classes of the cells of row FCellClassesRow as first
    // asked (-1 not yet): the library answers text for a cell once its text
    // was read.
    std::vector<int> FCellClasses;
    int32_t FCellClassesRow = -1;
    // Per column, whether it was declared without a type (it keeps a value
    // of every class as given, a number as a number).
    std::vector<bool> FUntyped;
};

// Posts like the generic resolver; after an INSERT that left the
// auto-increment column null, the new row gets the value of
// "SELECT LAST_INSERT_ROWID()".
class TDsSQLiteCachedResolver : public TDsGenericCachedResolver {
public:
    TDsSQLiteCachedResolver(const IDsSQLitePlainDriverPtr& PlainDriver, Psqlite Handle,
                            const IDsStatementPtr& Statement,
                            const IDsResultSetMetadataPtr& Metadata);

    void PostUpdates(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                     TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) override;
    // The library stores a float that is not a number as NULL.
    bool HoldsNotANumber(int32_t /*ColumnIndex*/) override { return false; }
    // A text compared by its bytes: a column declared COLLATE NOCASE or
    // RTRIM takes 'a', 'A' and 'a ' for one.
    std::string ExactComparison(int32_t ColumnIndex, const std::string& QuotedColumn) override;
    // The first of the rows Where finds, by its rowid (a table of no
    // primary key always has one).
    std::string OneRowWhereClause(const std::string& Table, const std::string& Where) override {
        return " WHERE rowid=(SELECT rowid FROM " + Table + Where + " LIMIT 1)";
    }
    // The rows are counted by the statement that changes them.
    bool FindsRowAloneInStatement() override { return true; }
    // " RETURNING " and the columns, from library 3.35 on (a generated
    // column's value is read back); none before.
    std::string ReturningClause(const std::string& Columns) override;

private:
    IDsSQLitePlainDriverPtr FPlainDriver;
    Psqlite FHandle;
};
