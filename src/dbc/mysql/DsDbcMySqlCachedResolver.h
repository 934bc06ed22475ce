// The update resolver of the MySQL driver: it posts like the generic resolver
// and, after an INSERT, writes the value the server generated for the
// auto-increment column into the new row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbc/DsDbcGenericResolver.h"
#include "dbc/mysql/DsPlainMySqlDriver.h"

class TDsMySQLCachedResolver : public TDsGenericCachedResolver {
public:
    // The auto-increment column is the first whose metadata says so and whose
    // type is an integer (stByte .. stLong).
    TDsMySQLCachedResolver(const IDsMySQLPlainDriverPtr& PlainDriver, PMYSQL Handle,
                           const IDsStatementPtr& Statement,
                           const IDsResultSetMetadataPtr& Metadata);

    // The generic posting; after an INSERT, UpdateAutoIncrementFields; then
    // the values of generated columns the server made for the row are read
    // back into it (the server gives none back with an UPDATE).
    void PostUpdates(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                     TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) override;
    // When the inserted row left the auto-increment column null or 0, the
    // new row gets the connection's last insert id; a statement that
    // generated none (an id of 0) leaves the column as it is.
    // In auto-commit, a link found dead by a ping.
    void RaiseIfStoredAsItRan(const std::exception& E) override;
    // The server counts the rows changed: of an UPDATE that changed none,
    // the rows it matched, as the server tells them; an INSERT that changed
    // none without a warning met its key and found the row holding the
    // values (ON DUPLICATE KEY UPDATE), one ignored says why.
    int64_t RowsReached(const std::string& SQL, int64_t UpdateCount) override;
    void UpdateAutoIncrementFields(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                                   TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor,
                                   const IDsCachedResolverPtr& Resolver) override;
    // Time stamps of microseconds compare with those written to the
    // millisecond.
    bool FindsRoundedTimeKeys() override { return true; }
    // The zero date and dates of a zero year, month or day: the values a row
    // reads as null (1899-12-30 is a date like any other). IS NULL would
    // find the zero date alone, and that also for another row's key.
    std::string EmptyDateKeyCondition(const std::string& QuotedColumn, TDsSQLType Type) override;
    // A single-precision float (FLOAT), which the server shows to six
    // digits; the catalogue tells it from a DOUBLE, asked once per column.
    bool IsApproximate(int32_t ColumnIndex) override;
    // A time stamp of a column that keeps fewer places of a second than a
    // row (a DATETIME or TIMESTAMP of fewer than 3), a TIME of fewer than
    // 6, and a decimal, compared with the row's value cast to the column's
    // places: the server stored a value given finer so cut or rounded, and
    // "=" with the value as given found no row (a time stamp set to the
    // moment, with its milliseconds, made the next edit of the row fail).
    std::string ComparedParameter(int32_t ColumnIndex) override;
    // A time stamp: the moment written plus the microseconds the stored
    // value lies off the one read (TIME columns read as their text).
    std::string SubMillisecondsKept(int32_t ColumnIndex, const std::string& QuotedColumn,
                                    int32_t OldMSec) override;
    // " LIMIT 1": of rows alike found without a key, one changes.
    std::string OneRowSuffix() override { return " LIMIT 1"; }
    // No float column holds a value that is not a number.
    bool HoldsNotANumber(int32_t /*ColumnIndex*/) override { return false; }
    // An enumeration holding '', the value the server gives it where it was
    // given none of its own, which strict SQL mode refuses to write; and a
    // TIMESTAMP, read as its local time in the session's time zone, which in
    // the hour repeated when clocks go back is written as the other instant.
    bool IsUnwritable(int32_t ColumnIndex, TDsRowAccessor& Row) override;
    // A TIMESTAMP: its local time in the session's time zone, where the two
    // instants of an hour the clocks repeat show alike; the rows found are
    // counted first.
    std::string LocalTimeOf(int32_t ColumnIndex, const std::string& QuotedColumn) override;
    // Not a SET: the server keeps its members in the order of their
    // declaration, so the text a row keeps of one typed in another order
    // ("c,a" for 'a,c') is not the text the server compares with.
    bool IsSearchable(int32_t ColumnIndex) override;
    // A CHAR or VARCHAR column compared by its characters' bytes:
    // its collation takes 'a', 'A' and 'a ' (and often 'e' and 'é') for one.
    // Both sides go to utf8mb4 first, which holds every character of every
    // character set, so that the column's own one counts not.
    std::string ExactComparison(int32_t ColumnIndex, const std::string& QuotedColumn) override;
    // Outside strict SQL mode the server stores a text it cannot hold
    // changed, with a warning (cut to the column's length, a character its
    // character set lacks as "?"), and in any mode a decimal of more digits
    // after the point than its column keeps rounded, with a note: when the
    // last statement left a warning or a note, the text and decimal columns
    // of a table among Columns.
    std::vector<int32_t> ColumnsStoredOtherwise(const std::vector<int32_t>& Columns) override;
    // Reads the columns of Row the server made and the post left unread,
    // or stored otherwise than written (Columns, from 1), from the row the
    // table holds, found as a WHERE clause finds it, by Row's values (a new
    // row's by the key it was given or its auto-increment id). Where it
    // cannot be found alone, or the reading fails (the row is stored,
    // whatever the reading), they stay marked as read otherwise than stored.
    void ReadBackColumns(TDsRowAccessor& Row, const std::vector<int32_t>& Columns) override;
    // The connection's last insert id, where Row's auto-increment column
    // is null or 0 and the id is not 0.
    bool TakeGeneratedKey(TDsRowAccessor& Row) override;

private:
    // The server pads a BINARY value shorter than its column with zero
    // bytes: the new row takes each one it wrote so padded, so that the
    // next change or deletion finds the row by the value stored (it was
    // told changed or deleted by another user).
    void PadFixedBinaries(TDsRowUpdateType UpdateType, TDsRowAccessor& OldRow, TDsRowAccessor& NewRow);
    // The CHAR columns whose value written ends in blanks: the server keeps
    // and gives them back without those blanks (padded to the column's
    // length in a session of PAD_CHAR_TO_FULL_LENGTH), and a collation of
    // NO PAD, or the exact comparison of a WHERE clause of every column,
    // found no row by the value as written (the next change was told the
    // row was changed or deleted by another user).
    std::vector<int32_t> BlankEndedFixedChars(TDsRowUpdateType UpdateType, TDsRowAccessor& OldRow,
                                              TDsRowAccessor& NewRow);
    // The row takes those values without their trailing blanks, as the
    // server gives them back, unless the session pads them.
    void TrimFixedChars(TDsRowAccessor& Row, const std::vector<int32_t>& Columns);
    // A whole-number column the driver reads as a decimal (an unsigned
    // BIGINT, a DECIMAL without digits after the point): the server stores
    // a value with a fraction rounded, for an integer without a warning or a
    // note, so the row reads the column back as it does one it was warned of.
    bool RoundsFractionsUnnoted(int32_t ColumnIndex);
    // A FLOAT, which the server stores as the nearest single-precision
    // number and gives back to six digits; a YEAR, which takes 1 to 99 as
    // 2001 to 2069 and 1970 to 1999; an ENUM or a SET, which keeps its
    // members as declared ('B' as 'b', 'y,x' as 'x,y'): changed so without
    // a warning or a note, and read back as a column the server warned of is.
    bool ChangesValuesUnnoted(int32_t ColumnIndex);
    // Row's value of such a column may read back otherwise: any number of
    // a FLOAT, a year of two digits, any text of an ENUM or a SET.
    bool StoredChanged(TDsRowAccessor& Row, int32_t ColumnIndex);
    // Row's value of the column has digits after the point.
    static bool HoldsFraction(TDsRowAccessor& Row, int32_t ColumnIndex);
    // The connection's client library and handle of the moment: the last
    // statement ran on them, and the handle the resolver was made with is
    // gone once the connection reopens.
    void CurrentHandle(IDsMySQLPlainDriverPtr& PlainDriver, PMYSQL& Handle);
    // The auto-increment column: an integer one, else one the driver reads
    // as a decimal of no fraction (BIGINT UNSIGNED, beyond the signed
    // range); 0 for none.
    int32_t AutoIncrementColumn();
    // Whether Row leaves Column null or 0.
    bool LeavesKeyEmpty(TDsRowAccessor& Row, int32_t Column);
    // The connection's last insert id into Column of Row, where it is not 0.
    bool StoreInsertId(TDsRowAccessor& Row, int32_t Column);
    // The last statement left the server's warnings.
    bool LastStatementWarned();
    // What the catalogue tells of a column: its type name ("float",
    // "enum", ...), and whether the server sets it on every change of its
    // row (ON UPDATE CURRENT_TIMESTAMP). Asked once per column; nothing for
    // a column of no table.
    struct TCatalogueColumn {
        std::string TypeName;
        bool SetOnUpdate = false;
    };
    const TCatalogueColumn& CatalogueColumn(int32_t ColumnIndex);
    // Its type name.
    const std::string& CatalogueTypeName(int32_t ColumnIndex);
    // Whether the column is a table's TIMESTAMP, shown in local time.
    bool ShowsLocalTime(int32_t ColumnIndex);

    // Per column from 1: the CatalogueColumn, once asked.
    std::vector<std::optional<TCatalogueColumn>> FCatalogueColumns;
    // Whether the session's sql_mode has PAD_CHAR_TO_FULL_LENGTH, once asked.
    std::optional<bool> FPadsFixedChars;
    IDsMySQLPlainDriverPtr FPlainDriver;
    PMYSQL FHandle;
};
