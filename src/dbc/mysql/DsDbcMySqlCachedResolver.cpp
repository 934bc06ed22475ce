/*
 * Posts the changed rows of a cached result set to MySQL, then brings the cached row in line with
 * what the server stored. PostUpdates drives the work: the inherited resolver sends the statement,
 * and the steps after it pad, trim, fill in the generated key and read back columns whose stored
 * value may differ from the one sent. Another group of methods gives SQL fragments and yes/no
 * answers about columns, so that a row is compared as the server holds it. Both groups rest on
 * CatalogueColumn, which looks a column up once and keeps the result. The insert id has to be
 * taken before the read-back or the sql_mode query runs, since a SELECT resets it.
 */
#include "dbc/mysql/DsDbcMySqlCachedResolver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsSysUtils.h"
#include "dbc/mysql/DsDbcMySql.h"

// The driver and handle kept here are what CurrentHandle falls back on when the statement's
// connection is not a MySQL one.
TDsMySQLCachedResolver::TDsMySQLCachedResolver(const IDsMySQLPlainDriverPtr& PlainDriver,
                                               PMYSQL Handle, const IDsStatementPtr& Statement,
                                               const IDsResultSetMetadataPtr& Metadata)
    : TDsGenericCachedResolver(Statement, Metadata),
      FPlainDriver(PlainDriver),
      FHandle(Handle) {}

// The statement goes out first, with the values as the caller set them; what follows changes the
// cached row and does not alter what was sent. A column whose stored value is in doubt is marked
// inexact first and read back at the end.
void TDsMySQLCachedResolver::PostUpdates(const IDsCachedResultSetPtr& Sender,
                                         TDsRowUpdateType UpdateType,
                                         TDsRowAccessor* OldRowAccessor,
                                         TDsRowAccessor* NewRowAccessor) {
    try {
        TDsGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
    } catch (const std::exception& E) {
        // Either raises the "commit not confirmed" error in place of this one or returns, and then
        // the original exception goes on unchanged.
        RaiseIfStoredAsItRan(E);
        throw;
    }
    if (UpdateType == utInserted || UpdateType == utModified)
        PadFixedBinaries(UpdateType, *OldRowAccessor, *NewRowAccessor);
    // Told before the row changes; trimmed once the insert id is taken.
    std::vector<int32_t> blankEnded;
    if (UpdateType == utInserted || UpdateType == utModified)
        blankEnded = BlankEndedFixedChars(UpdateType, *OldRowAccessor, *NewRowAccessor);
    // The row takes the texts it wrote as the server stored them (see
    // ColumnsStoredOtherwise). Asked before any other statement runs.
    std::vector<int32_t> warned;
    if (UpdateType == utInserted || UpdateType == utModified) {
        // An insert counts a column as written when it holds a value, so one left NULL is passed
        // over; an update counts those that differ between the old and the new row.
        const auto written = [&](int32_t Column) {
            return UpdateType == utInserted ? !NewRowAccessor->IsNull(Column)
                                            : ColumnWritten(*OldRowAccessor, *NewRowAccessor, Column);
        };
        const int32_t count = GetMetadata()->GetColumnCount();
        // A warning does not name its column here, so the written columns are all offered and
        // ColumnsStoredOtherwise keeps those of a type that can be cut or rounded.
        if (LastStatementWarned()) {
            std::vector<int32_t> columns;
            for (int32_t i = 1; i <= count; ++i)
                if (written(i)) columns.push_back(i);
            warned = ColumnsStoredOtherwise(columns);
        }
        // Adds columns the server may change without a warning, such as 2.5 sent to a column of
        // scale 0 or 24 sent to a YEAR. Looking in warned first keeps a column from being listed
        // twice, and written is tested before the value is examined.
        for (int32_t i = 1; i <= count; ++i)
            if (std::find(warned.begin(), warned.end(), i) == warned.end() &&
                ((RoundsFractionsUnnoted(i) && written(i) && HoldsFraction(*NewRowAccessor, i)) ||
                 (written(i) && ChangesValuesUnnoted(i) && StoredChanged(*NewRowAccessor, i))))
                warned.push_back(i);
        // Not what the server holds: a row without key is found without them.
        for (const int32_t column : warned) NewRowAccessor->MarkInexact(column);
    }
    // Comes before the trimming and the read-back, both of which may run a SELECT and so lose the
    // insert id.
    if (UpdateType == utInserted)
        UpdateAutoIncrementFields(Sender, UpdateType, OldRowAccessor, NewRowAccessor,
                                  As<IDsCachedResolver>());
    // Those warned of are read back below.
    blankEnded.erase(std::remove_if(blankEnded.begin(), blankEnded.end(),
                                    [&](int32_t Column) {
                                        return std::find(warned.begin(), warned.end(), Column) != warned.end();
                                    }),
                     blankEnded.end());
    if (!blankEnded.empty()) TrimFixedChars(*NewRowAccessor, blankEnded);
    // A time stamp the server sets on every change of its row (ON UPDATE
    // CURRENT_TIMESTAMP) that the change left alone holds another value
    // now: the next change found no row by the one read, and was told the
    // row changed by another user. Read back, and found without it.
    std::vector<int32_t> setByServer;
    if (UpdateType == utModified)
        for (int32_t i = 1; i <= GetMetadata()->GetColumnCount(); ++i)
            if (GetMetadata()->GetColumnType(i) == stTimestamp && HasTable(i) && HasName(i) &&
                !ColumnWritten(*OldRowAccessor, *NewRowAccessor, i) && CatalogueColumn(i).SetOnUpdate) {
                NewRowAccessor->MarkInexact(i);
                setByServer.push_back(i);
            }
    // After the insert id is taken: a SELECT resets it.
    if (FServerMadeUnread || !warned.empty() || !setByServer.empty()) {
        // The two lists cannot overlap: warned holds written columns, setByServer those the change
        // left alone. An auto-increment column is left out of the server-made ones because its
        // value comes from the insert id.
        std::vector<int32_t> columns = warned;
        columns.insert(columns.end(), setByServer.begin(), setByServer.end());
        if (FServerMadeUnread)
            for (const int32_t column : ServerMadeColumns())
                if (!GetMetadata()->IsAutoIncrement(column)) columns.push_back(column);
        ReadBackColumns(*NewRowAccessor, columns);
    }
}

// The server fills a BINARY(n) value up to n with zero bytes, so the cached row does the same
// without a query for the value: 0A 0B in a BINARY(4) becomes 0A 0B 00 00. VARBINARY also reads as
// stBytes and must keep its length, hence the test of the catalogue's type name. That test stands
// last because it may need a catalogue lookup.
void TDsMySQLCachedResolver::PadFixedBinaries(TDsRowUpdateType UpdateType, TDsRowAccessor& OldRow,
                                              TDsRowAccessor& NewRow) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i) {
        if (metadata->GetColumnType(i) != stBytes || !HasTable(i) || !HasName(i) || !metadata->IsWritable(i))
            continue;
        if (UpdateType == utInserted ? NewRow.IsNull(i) : !ColumnWritten(OldRow, NewRow, i)) continue;
        bool isNull = false;
        TByteDynArray bytes = NewRow.GetBytes(i, isNull);
        const int32_t length = metadata->GetPrecision(i);
        if (isNull || length <= 0 || bytes.size() >= static_cast<size_t>(length) ||
            CatalogueTypeName(i) != "binary")
            continue;
        bytes.resize(static_cast<size_t>(length), 0);
        NewRow.SetBytes(i, bytes);
    }
}

// Collects the written CHAR columns whose new text ends in a blank, the ones TrimFixedChars has to
// shorten. Changes nothing in the row. The catalogue is asked just for texts that do end in a
// blank, as VARCHAR has the same column type here but keeps its blanks.
std::vector<int32_t> TDsMySQLCachedResolver::BlankEndedFixedChars(TDsRowUpdateType UpdateType,
                                                                 TDsRowAccessor& OldRow, TDsRowAccessor& NewRow) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    std::vector<int32_t> columns;
    for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i) {
        const TDsSQLType type = metadata->GetColumnType(i);
        if ((type != stString && type != stUnicodeString) || !HasTable(i) || !HasName(i) ||
            !metadata->IsWritable(i))
            continue;
        if (UpdateType == utInserted ? NewRow.IsNull(i) : !ColumnWritten(OldRow, NewRow, i)) continue;
        bool isNull = false;
        // Both branches set isNull while they run, so it may be read only after this statement.
        const bool blankEnded = type == stString ? EndsWith(NewRow.GetString(i, isNull), " ")
                                                 : [&] {
                                                       const std::u16string text = NewRow.GetUnicodeString(i, isNull);
                                                       return !text.empty() && text.back() == u' ';
                                                   }();
        if (!isNull && blankEnded && CatalogueTypeName(i) == "char") columns.push_back(i);
    }
    return columns;
}

// MySQL drops the trailing blanks of a CHAR when it is read, so "ab  " has to become "ab" in the
// cached row. With PAD_CHAR_TO_FULL_LENGTH in the session's mode the blanks are returned, and the
// row is left as it is. The mode is asked for on first need and the answer kept in
// FPadsFixedChars; a query that yields no row counts as the mode being off.
void TDsMySQLCachedResolver::TrimFixedChars(TDsRowAccessor& Row, const std::vector<int32_t>& Columns) {
    if (!FPadsFixedChars) {
        IDsStatementPtr statement = GetConnection()->CreateStatement();
        IDsResultSetPtr rows = statement->ExecuteQuery("SELECT @@SESSION.sql_mode");
        FPadsFixedChars = rows && rows->Next() &&
                          UpperCase(rows->GetString(1)).find("PAD_CHAR_TO_FULL_LENGTH") != std::string::npos;
        if (rows) rows->Close();
        statement->Close();
    }
    if (*FPadsFixedChars) return;
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    for (const int32_t column : Columns) {
        bool isNull = false;
        if (metadata->GetColumnType(column) == stString) {
            std::string text = Row.GetString(column, isNull);
            // For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the
            // whole text is erased.
            text.erase(text.find_last_not_of(' ') + 1);
            Row.SetString(column, text);
        } else {
            std::u16string text = Row.GetUnicodeString(column, isNull);
            text.erase(text.find_last_not_of(u' ') + 1);
            Row.SetUnicodeString(column, text);
        }
    }
}

// Prefers the driver and handle the connection has at this moment, since a connection opened again
// may have another handle than the one given to the constructor.
void TDsMySQLCachedResolver::CurrentHandle(IDsMySQLPlainDriverPtr& PlainDriver, PMYSQL& Handle) {
    PlainDriver = FPlainDriver;
    Handle = FHandle;
    if (auto connection = std::dynamic_pointer_cast<IDsMySQLConnection>(GetConnection())) {
        PlainDriver = connection->GetPlainDriver();
        Handle = connection->GetConnectionHandle();
    }
}

// The count belongs to the last statement run on the handle, whichever that was.
bool TDsMySQLCachedResolver::LastStatementWarned() {
    IDsMySQLPlainDriverPtr plainDriver;
    PMYSQL handle;
    CurrentHandle(plainDriver, handle);
    return plainDriver->WarningCount(handle) > 0;
}

// Picks by column type, not by reading the warnings, so a column stored exactly as sent may be
// among those returned; it is then read back without need. Indexes outside 1 to the column count
// are skipped, as are columns without a table, without a name or not writable.
std::vector<int32_t> TDsMySQLCachedResolver::ColumnsStoredOtherwise(const std::vector<int32_t>& Columns) {
    std::vector<int32_t> warned;
    if (Columns.empty() || !LastStatementWarned()) return warned;
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    for (const int32_t i : Columns) {
        if (i < 1 || i > metadata->GetColumnCount()) continue;
        const TDsSQLType type = metadata->GetColumnType(i);
        if (type != stString && type != stUnicodeString && type != stAsciiStream && type != stBigDecimal) continue;
        if (HasTable(i) && HasName(i) && metadata->IsWritable(i)) warned.push_back(i);
    }
    return warned;
}

// The column's half of a test whose other half, the value, is HoldsFraction: a decimal column of
// scale 0 has no room for the .5 of 2.5.
bool TDsMySQLCachedResolver::RoundsFractionsUnnoted(int32_t ColumnIndex) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    return metadata->GetColumnType(ColumnIndex) == stBigDecimal && metadata->GetScale(ColumnIndex) == 0 &&
           HasTable(ColumnIndex) && HasName(ColumnIndex) && metadata->IsWritable(ColumnIndex);
}

// Covers three kinds of column: FLOAT, which shortens a double; ENUM and SET, which return the
// spelling and order of their definition ("b,a" may come back as "a,b"); and YEAR, which expands
// two digits. Whether the value at hand is concerned is left to StoredChanged.
bool TDsMySQLCachedResolver::ChangesValuesUnnoted(int32_t ColumnIndex) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    const TDsSQLType type = metadata->GetColumnType(ColumnIndex);
    const bool text = type == stString || type == stUnicodeString;
    if ((type != stDouble && type != stShort && type != stInteger && !text) || !HasTable(ColumnIndex) ||
        !HasName(ColumnIndex) || !metadata->IsWritable(ColumnIndex))
        return false;
    // The row is stored: a catalogue that cannot be read leaves the value
    // as written, not the post failed.
    try {
        if (type == stDouble) return IsApproximate(ColumnIndex);
        const std::string typeName = LowerCase(CatalogueTypeName(ColumnIndex));
        if (text) return StartsWith(typeName, "enum") || StartsWith(typeName, "set");
        return StartsWith(typeName, "year");
    } catch (const std::exception&) {
        return false;
    }
}

// Expects a column that ChangesValuesUnnoted accepted, as the default branch takes the value for a
// year. The test is broad on purpose of reading back: a finite double or a text that is not NULL
// counts as possibly changed, without working out the stored value.
bool TDsMySQLCachedResolver::StoredChanged(TDsRowAccessor& Row, int32_t ColumnIndex) {
    bool isNull = false;
    switch (GetMetadata()->GetColumnType(ColumnIndex)) {
        case stDouble: {
            const double value = Row.GetDouble(ColumnIndex, isNull);
            return !isNull && std::isfinite(value);
        }
        case stString:
        case stUnicodeString: return !Row.IsNull(ColumnIndex);
        default: {
            const int64_t year = Row.GetLong(ColumnIndex, isNull);
            // Years 1 to 99 are stored with a century, 24 as 2024 and 99 as 1999. A 0 stays 0 and
            // four digits stay as they are.
            return !isNull && year > 0 && year < 100;
        }
    }
}

// NULL and text that does not convert to a decimal count as having no fraction.
bool TDsMySQLCachedResolver::HoldsFraction(TDsRowAccessor& Row, int32_t ColumnIndex) {
    bool isNull = false;
    const std::string text = Row.GetString(ColumnIndex, isNull);
    std::string plain;
    return !isNull && TryTextToPlainDecimal(text, plain) && plain.find('.') != std::string::npos;
}

// When the outcome is in doubt the row keeps the values it has, and the columns are marked inexact
// so that a later search for the row does not rely on them.
void TDsMySQLCachedResolver::ReadBackColumns(TDsRowAccessor& Row, const std::vector<int32_t>& Columns) {
    if (ReadColumnsBack(Row, Columns, {}, " LIMIT 2") == rbDoubt)
        for (const int32_t column : Columns) Row.MarkInexact(column);
}

// Matches dates with a zero part, which are no real calendar dates: 0000-00-00 falls under the
// first test, 2024-00-10 under the month test and 2024-05-00 under the day test.
std::string TDsMySQLCachedResolver::EmptyDateKeyCondition(const std::string& QuotedColumn,
                                                          TDsSQLType /*Type*/) {
    const std::string& k = QuotedColumn;
    return "(" + k + " < '0001-01-01' OR MONTH(" + k + ") = 0 OR DAYOFMONTH(" + k + ") = 0)";
}

// Each slot is filled on first use. The empty entry is put in place before the lookup, so a column
// without a table, or one the catalogue does not list, keeps an empty type name and is not looked
// up again; the same holds when the lookup raises.
const TDsMySQLCachedResolver::TCatalogueColumn& TDsMySQLCachedResolver::CatalogueColumn(int32_t ColumnIndex) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    // Slots are indexed from 1 like the columns, leaving slot 0 unused. Room is made for all
    // columns at once, because growing the vector later would invalidate references already
    // returned.
    if (FCatalogueColumns.size() <= static_cast<size_t>(ColumnIndex))
        FCatalogueColumns.resize(static_cast<size_t>(std::max(metadata->GetColumnCount(), ColumnIndex)) + 1);
    std::optional<TCatalogueColumn>& found = FCatalogueColumns[static_cast<size_t>(ColumnIndex)];
    if (!found) {
        found.emplace();
        const IDsDatabaseMetadataPtr& catalogue = GetDatabaseMetadata();
        const std::string table = metadata->GetTableName(ColumnIndex);
        if (!catalogue || table.empty()) return *found;
        const std::string column = metadata->GetColumnName(ColumnIndex);
        IDsResultSetPtr columns = catalogue->GetColumns(
            metadata->GetCatalogName(ColumnIndex), metadata->GetSchemaName(ColumnIndex),
            catalogue->AddEscapeCharToWildcards(table), "");
        // The table name goes in as a pattern, so its wildcards are escaped: "a_b" would match
        // "axb" too. Names are still compared exactly here before a row is taken.
        while (columns && columns->Next())
            if (columns->GetString(3) == table && columns->GetString(4) == column) {
                found->TypeName = columns->GetString(6);
                // The server's words of the column ("on update
                // current_timestamp()"), as SHOW COLUMNS gives them.
                found->SetOnUpdate = LowerCase(columns->GetString(12)).find("on update") != std::string::npos;
            }
    }
    return *found;
}

const std::string& TDsMySQLCachedResolver::CatalogueTypeName(int32_t ColumnIndex) {
    return CatalogueColumn(ColumnIndex).TypeName;
}

// A FLOAT holds about seven significant digits, so a double such as 0.123456789 is stored
// shortened and does not compare equal to the value sent.
bool TDsMySQLCachedResolver::IsApproximate(int32_t ColumnIndex) {
    // The rows read give a FLOAT the type of a DOUBLE.
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    if (metadata->GetColumnType(ColumnIndex) != stDouble || metadata->GetTableName(ColumnIndex).empty())
        return false;
    return StartsWith(CatalogueTypeName(ColumnIndex), "float");
}

// The parameter carries milliseconds, so writing it plainly would clear the stored microseconds
// below them. With .123456 stored and OldMSec 123 the offset is 123456 - 123000 = 456, which is
// added to the new value. If the column meanwhile holds .500000, the offset is 377000, beyond the
// limit of 1000, and 0 is added.
std::string TDsMySQLCachedResolver::SubMillisecondsKept(int32_t ColumnIndex, const std::string& QuotedColumn,
                                                        int32_t OldMSec) {
    if (GetMetadata()->GetColumnType(ColumnIndex) != stTimestamp) return "?";
    // The column on the right still names the value stored before the
    // change; one changed by another since, beyond a millisecond, adds
    // nothing.
    const std::string offset = "MICROSECOND(" + QuotedColumn + ")-" + IntToStr(OldMSec * 1000);
    return "CAST(? AS DATETIME(6))+INTERVAL IF(ABS(" + offset + ")<1000," + offset + ",0) MICROSECOND";
}

// Casts the parameter to the column's own precision so that both sides of a comparison are rounded
// alike. A plain "?" is the answer where no cast applies or its sizes would be out of range.
std::string TDsMySQLCachedResolver::ComparedParameter(int32_t ColumnIndex) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    const TDsSQLType type = metadata->GetColumnType(ColumnIndex);
    const int32_t places = metadata->GetScale(ColumnIndex);
    if (places < 0) return "?";
    // A TIME reads as its text (it spans beyond a day).
    if (type == stTimestamp && places < 3) return "CAST(? AS DATETIME(" + IntToStr(places) + "))";
    // A signed DECIMAL(10,2) reports a precision of 12; less one for the point and one for the
    // sign, that gives DECIMAL(10,2) again.
    if (type == stBigDecimal) {
        // The length counts the point and a sign besides the digits.
        const int32_t digits = metadata->GetPrecision(ColumnIndex) - (places > 0 ? 1 : 0) -
                               (metadata->IsSigned(ColumnIndex) ? 1 : 0);
        // 65 digits and 30 places are the most a MySQL DECIMAL takes; a larger cast would make the
        // statement fail.
        if (digits < 1 || digits > 65 || places > 30 || places > digits) return "?";
        return "CAST(? AS DECIMAL(" + IntToStr(digits) + "," + IntToStr(places) + "))";
    }
    if (type == stString && places < 6 && CatalogueTypeName(ColumnIndex) == "time")
        return "CAST(? AS TIME(" + IntToStr(places) + "))";
    return "?";
}

// TIMESTAMP and DATETIME share the type stTimestamp, and the catalogue's name tells them apart.
// The server keeps a TIMESTAMP as an instant and shows it in the session's time zone, so one shown
// time can stand for two instants when clocks are set back.
bool TDsMySQLCachedResolver::ShowsLocalTime(int32_t ColumnIndex) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    return metadata->GetColumnType(ColumnIndex) == stTimestamp && !metadata->GetTableName(ColumnIndex).empty() &&
           StartsWith(LowerCase(CatalogueTypeName(ColumnIndex)), "timestamp");
}

std::string TDsMySQLCachedResolver::LocalTimeOf(int32_t ColumnIndex, const std::string& QuotedColumn) {
    // Its local time: compared with a time stamp as it is, the server takes
    // the first of the two instants alone, and the change reached another
    // row than the one read.
    return ShowsLocalTime(ColumnIndex) ? "CAST(" + QuotedColumn + " AS DATETIME(6))" : std::string();
}

// Names values that may not survive being written back as they were read: a TIMESTAMP, whose local
// time can be ambiguous, and the empty text of an ENUM, which the server also shows for an invalid
// member.
bool TDsMySQLCachedResolver::IsUnwritable(int32_t ColumnIndex, TDsRowAccessor& Row) {
    const TDsSQLType type = GetMetadata()->GetColumnType(ColumnIndex);
    if (type == stTimestamp) return ShowsLocalTime(ColumnIndex);
    if (type != stString && type != stUnicodeString) return false;
    bool isNull = false;
    // GetString has to run first, as it sets the isNull tested after it.
    if (!Row.GetString(ColumnIndex, isNull).empty() || isNull) return false;
    return CatalogueTypeName(ColumnIndex) == "enum";
}

// Narrows the inherited answer by excluding SET columns. The catalogue is consulted for text
// columns alone.
bool TDsMySQLCachedResolver::IsSearchable(int32_t ColumnIndex) {
    if (!TDsGenericCachedResolver::IsSearchable(ColumnIndex)) return false;
    const TDsSQLType type = GetMetadata()->GetColumnType(ColumnIndex);
    if (type != stString && type != stUnicodeString) return true;
    return CatalogueTypeName(ColumnIndex) != "set";
}

// A collation may find "abc" equal to "ABC", so the row could be matched after another user
// changed the case. Comparing bytes prevents that. Both sides are converted to utf8mb4 first,
// since the same letter has different bytes in different character sets: é is E9 in latin1 and C3
// A9 in utf8mb4. An empty result means the column gets no such comparison.
std::string TDsMySQLCachedResolver::ExactComparison(int32_t ColumnIndex,
                                                    const std::string& QuotedColumn) {
    const TDsSQLType type = GetMetadata()->GetColumnType(ColumnIndex);
    if (type != stString && type != stUnicodeString) return {};
    // Not a binary string, compared by its bytes already (and not a text of
    // utf8mb4), nor an enumeration, whose members the collation tells apart.
    const std::string& typeName = CatalogueTypeName(ColumnIndex);
    if (typeName != "char" && typeName != "varchar") return {};
    return "CAST(CONVERT(" + QuotedColumn + " USING utf8mb4) AS BINARY)=CAST(CONVERT(? USING utf8mb4) AS BINARY)";
}

// Returns normally when the original error tells the whole story, and raises when the change may
// be stored although it failed.
void TDsMySQLCachedResolver::RaiseIfStoredAsItRan(const std::exception& E) {
    // In auto-commit the server stores the statement as it runs: a change
    // that failed on a link found dead may have been stored, only its
    // answer lost. One whose statement never left (the link was lost
    // before it) failed: nothing of it was sent.
    const IDsConnectionPtr& connection = GetConnection();
    // Outside auto-commit the change still waits for a COMMIT, so its fate is not in question
    // here. An error that already says the commit is unconfirmed is not wrapped again.
    if (!connection || connection->IsClosed() || !connection->GetAutoCommit() ||
        dynamic_cast<const EDsSQLCommitNotConfirmed*>(&E))
        return;
    const auto* mysql = dynamic_cast<const TDsMySQLConnection*>(connection.get());
    // Read before the ping, which is itself a command on the same link.
    if (mysql && mysql->LastCommandNotSent()) return;
    // A server that answers the ping is still connected, so the error was its reply to the
    // statement and stands as it is.
    if (connection->PingServer() != 0) RaiseCommitNotConfirmed(E);
}

// By default MySQL counts the rows an UPDATE changed, not those it found, so setting a row to the
// values it already has gives 0 and looks like a missing row. The client's info text tells them
// apart: "Rows matched: 1  Changed: 0  Warnings: 0" yields 1. Counts other than 0 are returned
// untouched.
int64_t TDsMySQLCachedResolver::RowsReached(const std::string& SQL, int64_t UpdateCount) {
    // Asked of the handle the statement ran on: the connection's own.
    auto* mysql = dynamic_cast<TDsMySQLConnection*>(GetConnection().get());
    const PMYSQL handle = mysql ? mysql->GetConnectionHandle() : nullptr;
    if (UpdateCount != 0 || !handle) return UpdateCount;
    const char* info = FPlainDriver->Info(handle);
    // Gives the number after the label when the info text starts with it; strtoll skips the blank
    // between them and stops at the next word.
    const auto countAfter = [info](const char* Label) -> std::optional<int64_t> {
        const size_t length = std::strlen(Label);
        if (!info || std::strncmp(info, Label, length) != 0) return std::nullopt;
        return std::strtoll(info + length, nullptr, 10);
    };
    if (const auto matched = countAfter("Rows matched:")) return *matched;
    if (const auto records = countAfter("Records:")) return *records;
    // An INSERT of a single row leaves no info text, so without a warning it is taken to have
    // stored its row.
    if (!info && BeginsWithWord(SQL, "INSERT") && FPlainDriver->WarningCount(handle) == 0) return 1;
    return UpdateCount;
}

// Whether the key was left empty is read from the old accessor, while the id goes into the new
// one. A key the caller supplied is therefore not overwritten by this step.
void TDsMySQLCachedResolver::UpdateAutoIncrementFields(const IDsCachedResultSetPtr& Sender,
                                                       TDsRowUpdateType UpdateType,
                                                       TDsRowAccessor* OldRowAccessor,
                                                       TDsRowAccessor* NewRowAccessor,
                                                       const IDsCachedResolverPtr& Resolver) {
    TDsGenericCachedResolver::UpdateAutoIncrementFields(Sender, UpdateType, OldRowAccessor,
                                                        NewRowAccessor, Resolver);
    const int32_t column = AutoIncrementColumn();
    if (column <= 0 || !LeavesKeyEmpty(*OldRowAccessor, column)) return;
    StoreInsertId(*NewRowAccessor, column);
}

// The same test and store on a single row. True only when an id was put into the row; the insert
// id is not asked for when the key was supplied.
bool TDsMySQLCachedResolver::TakeGeneratedKey(TDsRowAccessor& Row) {
    const int32_t column = AutoIncrementColumn();
    return column > 0 && LeavesKeyEmpty(Row, column) && StoreInsertId(Row, column);
}

// Takes the inherited column when there is one, otherwise the first auto-increment column read as
// a decimal without places. The result is 0 or less when neither exists.
int32_t TDsMySQLCachedResolver::AutoIncrementColumn() {
    int32_t column = GetAutoColumnIndex();
    for (int32_t i = 1; column <= 0 && i <= GetMetadata()->GetColumnCount(); ++i)
        if (GetMetadata()->IsAutoIncrement(i) && GetMetadata()->GetColumnType(i) == stBigDecimal &&
            GetMetadata()->GetScale(i) == 0)
            column = i;
    return column;
}

// NULL and 0 both make MySQL generate a number in its usual mode, so either counts as empty. A
// decimal key is compared as text, since its range may exceed int64_t.
bool TDsMySQLCachedResolver::LeavesKeyEmpty(TDsRowAccessor& Row, int32_t Column) {
    bool isNull = false;
    if (GetMetadata()->GetColumnType(Column) == stBigDecimal) {
        const std::string value = Row.GetString(Column, isNull);
        return isNull || value == "0";
    }
    const int64_t value = Row.GetLong(Column, isNull);
    return isNull || value == 0;
}

bool TDsMySQLCachedResolver::StoreInsertId(TDsRowAccessor& Row, int32_t Column) {
    // The INSERT ran on the connection's handle of the moment.
    IDsMySQLPlainDriverPtr plainDriver;
    PMYSQL handle;
    CurrentHandle(plainDriver, handle);
    const int64_t id = plainDriver->InsertId(handle);
    // An id of 0 means the statement generated none, and the row keeps its value.
    if (id == 0) return false;
    // The id is unsigned but arrives as int64_t: 9223372036854775808 shows up as a negative
    // number, and the cast restores it before it becomes text.
    if (GetMetadata()->GetColumnType(Column) == stBigDecimal)
        Row.SetString(Column, std::to_string(static_cast<uint64_t>(id)));
    else
        Row.SetLong(Column, id);
    return true;
}
