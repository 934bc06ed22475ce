// The PostgreSQL native result set: every row of a PQexec result is in client
// memory, so the cursor moves freely; each cell's text is converted to the
// requested type on every read. Also the large object of a stream column.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbc/DsDbcResultSet.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/postgresql/DsPlainPostgreSqlDriver.h"

// Conversions never raise: unreadable numbers give 0, unreadable dates the
// date routines' result. Reading checks that the result set is open and the
// column exists; a cell outside the rows reads as null.
class TDsPostgreSQLResultSet : public TDsAbstractResultSet {
public:
    // Takes over QueryHandle and opens; "Cannot retrieve Resultset data"
    // without one.
    TDsPostgreSQLResultSet(const IDsPostgreSQLPlainDriverPtr& PlainDriver,
                           const IDsStatementPtr& Statement, const std::string& SQL,
                           PPGconn Handle, PPGresult QueryHandle);
    ~TDsPostgreSQLResultSet() override;

    void Open() override;
    // Releases the result handle.
    void Close() override;
    // Releases the result handle, keeping the columns: a cache that has
    // taken every row holds them alone. Moving then finds no row.
    void ReleaseRows() override;
    // Every row of the result is in client memory: their count.
    int32_t KnownRowCount() const override { return FQueryHandle ? FRowCount : -1; }

    bool IsNull(int32_t ColumnIndex) override;
    // Exactly the cell's bytes (a bpchar cell without its trailing blanks).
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
    // In large-object mode a binary-stream column gives a large object read
    // on first use; otherwise the cell's bytes (binary data unescaped).
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override;
    // The cell's text as GetString reads it, lent from the result.
    bool GetTextView(int32_t ColumnIndex, std::string_view& Value) override;
    // One pass over the row with the readers of the getters.
    void ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) override;

    // Rows 0 (before the first) to last + 1 (after the last); true on a row.
    bool MoveAbsolute(int32_t Row) override;
    // Per column from 0: 1 for a column of instants (timestamptz), which the
    // server writes in the session's local time and the rows keep so.
    const std::vector<uint8_t>& LocalTimeColumns() const { return FLocalTime; }
    // Per column from 0: 1 for a column of a type held as its text (uuid,
    // timetz, bit strings, interval), which the server spells its own way
    // when it stores a value ("13:00+05:30" as "13:00:00+05:30"; an
    // interval rounded to its column's places).
    const std::vector<uint8_t>& ServerSpelledColumns() const { return FSpelledByServer; }
    // A bytea column read as bytes (with large objects in oid columns) is
    // described with a room of its own; its values may be longer.
    bool ValuesMayExceedPrecision() const override { return FBytesOfAnyLength; }

private:
    // The large-object mode of the statement (of the connection without one).
    bool LargeObjectMode();
    // The cell of the current row; sets last-was-null.
    std::string CellText(int32_t ColumnIndex);
    // The same, lent from the result (valid while it is open).
    std::string_view CellView(int32_t ColumnIndex);
    // The cell read as a date and time; a date no TDateTime holds is null.
    TDateTime DateTimeOf(int32_t ColumnIndex);
    void CheckColumn(int32_t ColumnIndex);
    // The cell of a row and field within the result, without checks (the
    // client's readers lent); sets last-was-null.
    std::string_view CellAt(int Row, int Column);
    // Writes a column of the current row into Row by the getter of Type
    // (null where it answers null).
    void ReadColumn(TDsRowAccessor& Row, int32_t Column, TDsSQLType Type);
    void DescribeColumnType(TDsColumnInfo& ColumnInfo, TPGOid TypeOid);
    // The column holds money amounts.
    bool IsMoney(int32_t ColumnIndex);

    PPGconn FHandle;
    PPGresult FQueryHandle;
    IDsPostgreSQLPlainDriverPtr FPlainDriver;
    // Per column: a bpchar column, whose cells lose their trailing blanks.
    std::vector<uint8_t> FBlankPadded;
    // Per column: a timestamptz column.
    std::vector<uint8_t> FLocalTime;
    // Per column: a column of a type held as its text.
    std::vector<uint8_t> FSpelledByServer;
    // A column holds bytea values read as bytes.
    bool FBytesOfAnyLength = false;
    // The rows and fields of the result, and the client's cell readers
    // (called directly where the plain driver lends them).
    int FRowCount = 0;
    int FFieldCount = 0;
    TDsPostgreSQLCellReaders FReaders;
    // Per column: the month of the date or date-time ReadRow read last.
    std::vector<TDsMonthMemo> FMonthMemos;
    // ReadRow's plan of each column it fills, made once for the rows of an
    // accessor (its layout never changes): the column's type in the row,
    // its TDsRowAccessor::PackedFillOffset (0: none), whether it is
    // blank-padded and whether it holds money.
    struct TCellPlan {
        TDsSQLType Type;
        int32_t Offset;
        bool BlankPadded;
        bool Money;
    };
    std::vector<TCellPlan> FCellPlans;
    // The layout (TDsRowAccessor::LayoutId) the plans were made for.
    uint64_t FCellPlansLayout = 0;
};

// A large object of the server, or the bytes of a stream column.
class IDsPostgreSQLBlob : public virtual IDsBlob {
public:
    virtual TPGOid BlobOid() = 0;
    virtual void ReadBlob() = 0;
    virtual void WriteBlob() = 0;
};
using IDsPostgreSQLBlobPtr = std::shared_ptr<IDsPostgreSQLBlob>;

// With an id above 0 and not updated, the bytes are still on the server:
// every reading operation reads them first (once, in 1024-byte steps).
class TDsPostgreSQLBlob : public TDsAbstractBlob, public virtual IDsPostgreSQLBlob {
public:
    // A copy of Size bytes of Data (empty for a null Data), not updated.
    TDsPostgreSQLBlob(const IDsPostgreSQLPlainDriverPtr& PlainDriver, const void* Data,
                      int32_t Size, PPGconn Handle, TPGOid BlobOid);

    bool IsEmpty() override;
    int32_t Length() override;
    std::string GetString() override;
    TByteDynArray GetBytes() override;
    std::unique_ptr<TStream> GetStream() override;
    // Same object id, a copy of the bytes, not updated.
    IDsBlobPtr Clone() override;

    TPGOid BlobOid() override;
    // Reads the object's bytes unless they are in memory already.
    void ReadBlob() override;
    // Writes the bytes into a new large object (id 0 for an empty blob).
    void WriteBlob() override;

private:
    PPGconn FHandle;
    TPGOid FBlobOid;
    IDsPostgreSQLPlainDriverPtr FPlainDriver;
};
