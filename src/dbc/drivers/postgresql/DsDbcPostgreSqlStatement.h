// The PostgreSQL driver's statements and update resolver: the plain
// statement sends SQL text with PQexec and turns the answer into a result
// set or an update count; the prepared statement pastes every parameter into
// the SQL text as a PostgreSQL literal, so the server only ever receives
// plain SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcGenericResolver.h"
#include "dbc/DsDbcStatement.h"
#include "dbc/drivers/postgresql/DsPlainPostgreSqlDriver.h"

class IDsPostgreSQLStatement : public virtual IDsStatement {
public:
    // The large-object mode of this statement's results.
    virtual bool OidAsBlob() = 0;
};
using IDsPostgreSQLStatementPtr = std::shared_ptr<IDsPostgreSQLStatement>;

// Runs on the connection's client handle of the moment. Results are
// scrollable; they are wrapped in a cached result set with the PostgreSQL
// resolver when the statement asks for updatable rows. In auto-commit mode
// every change is followed by the connection's Commit.
//
// A server error raises EDsSQLException "SQL Error: %s" with the SQLSTATE as
// its status text (rolling the connection back first in auto-commit mode).
class TDsPostgreSQLStatement : public TDsAbstractStatement, public virtual IDsPostgreSQLStatement {
public:
    // "oidasblob" among the statement's own properties, else the
    // connection's large-object mode.
    TDsPostgreSQLStatement(const IDsPostgreSQLPlainDriverPtr& PlainDriver, const TStrings* Info,
                           const IDsConnectionPtr& Connection);

    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    // The count of affected rows; 0 when the server names none.
    int32_t ExecuteUpdate(const std::string& SQL) override;
    bool Execute(const std::string& SQL) override;
    bool OidAsBlob() override;

private:
    // Sends the text; raises on failure, logs on success.
    PPGresult ExecuteText(const std::string& SQL);
    PPGconn Handle();
    void CommitIfAutoCommit();
    IDsResultSetPtr CreateResultSet(const std::string& SQL, PPGresult QueryHandle);

    IDsPostgreSQLPlainDriverPtr FPlainDriver;
    bool FOidAsBlob;
};

// Parameter literals: NULL; TRUE / FALSE; numbers bare with "." as decimal
// point; texts quoted by QuoteTextLiteral for the connection's character set
// (as E'...' on servers from 8.1, where a plain literal keeps backslashes);
// dates '...'::date, times '...'::time, timestamps '...'::timestamp; byte
// arrays and binary streams escaped by the client as binary data (in
// large-object mode a binary stream becomes a new large object and its id);
// text streams quoted as binary literals. An empty stream is NULL.
class TDsPostgreSQLPreparedStatement : public TDsEmulatedPreparedStatement {
public:
    TDsPostgreSQLPreparedStatement(const IDsPostgreSQLPlainDriverPtr& PlainDriver,
                                   const TStrings* Info, const std::string& SQL,
                                   const IDsConnectionPtr& Connection);

protected:
    IDsStatementPtr CreateExecStatement() override;
    std::string PrepareSQLParam(int32_t ParamIndex) override;
    // The driver's, or one that reads a backslash in any text as an escape
    // where the server has standard_conforming_strings off.
    IDsTokenizerPtr GetSQLTokenizer() override;

private:
    // "E" when the server reads escapes only in escape-string literals.
    std::string EscapeStringPrefix();

    IDsPostgreSQLPlainDriverPtr FPlainDriver;
    uint8_t FCharacterSetCode;
};

// The generic resolver, with text (AsciiStream) columns allowed in WHERE
// clauses; a time stamp or time key kept finer than a millisecond is found
// within the millisecond of the row's. Money travels as a double: a WHERE
// clause compares it with the amount cast to money (the type compares with
// no number), and an amount the double does not single out
// (MoneyCentsOfDouble) is refused rather than written as its neighbour.
class TDsPostgreSQLCachedResolver : public TDsGenericCachedResolver {
public:
    using TDsGenericCachedResolver::TDsGenericCachedResolver;
    bool IsSearchable(int32_t ColumnIndex) override;
    // Money by a cast; a time or time stamp of fewer places of a second than
    // a row keeps, and a numeric of declared digits, cast to the column's
    // own places: the server stored a value given finer rounded so, and "="
    // with the value as given found no row (the next edit of a row given
    // the moment, with its milliseconds, or 1.005 for a numeric(10,2), was
    // told the row was changed or deleted by another user). A timestamptz
    // as the local time of the instant the value stands for, so stored.
    std::string ComparedParameter(int32_t ColumnIndex) override;
    // A time stamp, timestamptz or time: the value written plus the
    // microseconds the stored value lies off the one read.
    std::string SubMillisecondsKept(int32_t ColumnIndex, const std::string& QuotedColumn,
                                    int32_t OldMSec) override;
    // Raises "The value of %s cannot be bound" for a money amount a new row
    // or a change would write that the double does not single out; one of
    // zero below zero is written as zero.
    void PostUpdates(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                     TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) override;
    // Money is read as its nearest double, which beyond the cents a double
    // holds is another amount or one the type refuses, and a timestamptz as
    // its local time, which in the hour repeated when clocks go back is
    // written as the other instant: an unchanged value is left to the
    // server.
    bool IsUnwritable(int32_t ColumnIndex, TDsRowAccessor& Row) override;
    // Where no transaction level is asked for, a link the client library
    // finds bad.
    void RaiseIfStoredAsItRan(const std::exception& E) override;
    // Time stamps and times of microseconds compare with those written to
    // the millisecond.
    bool FindsRoundedTimeKeys() override { return true; }

protected:
    // A serial or identity column (its default is the next value of its
    // sequence) that takes no null, left null: an insert names every
    // column, and the server refuses the NULL, so the value is taken before
    // the insert even with "defaults" off, and the new row is found by it.
    bool DefaultAlwaysCalculated(int32_t ColumnIndex) override;

public:
    // The result's timestamptz columns (per column from 0, 1 for one).
    void SetLocalTimeColumns(std::vector<uint8_t> Columns) { FLocalTime = std::move(Columns); }
    // The result's columns of types held as their text (per column from 0,
    // 1 for one).
    void SetServerSpelledColumns(std::vector<uint8_t> Columns) { FSpelledByServer = std::move(Columns); }
    // A timestamptz, read in the session's local time, is compared so:
    // "CAST(k AS timestamp)", among the instants within 16 hours of that
    // time read as universal time. Two instants of the hour repeated when
    // clocks go back show alike, so the rows found are counted first.
    std::string LocalTimeOf(int32_t ColumnIndex, const std::string& QuotedColumn) override;
    std::string LocalTimeBounds(const std::string& QuotedColumn) override;
    // " RETURNING " and the columns.
    std::string ReturningClause(const std::string& Columns) override;
    // The numerics of a declared scale and the time stamps and times of
    // fewer than three places of a second written: the server rounds what
    // is finer; and the values of types held as their text written, which
    // the server spells its own way (the row finds itself again by what it
    // shows). Not a time the server rounds up to the day's end: that reads
    // as midnight, which the row would take for its value (the value as
    // given finds it, cast to the column's places).
    std::vector<int32_t> ColumnsStoredRounded(TDsRowUpdateType UpdateType, const TDsRowAccessor* OldRow,
                                              TDsRowAccessor* NewRow) override;
    // The first of the rows Where finds, by its ctid (its place in the
    // table, which the statement reads and changes at once).
    std::string OneRowWhereClause(const std::string& Table, const std::string& Where) override {
        return " WHERE ctid=(SELECT ctid FROM " + Table + Where + " LIMIT 1)";
    }
    // The rows are counted by the statement that changes them.
    bool FindsRowAloneInStatement() override { return true; }

private:
    bool ShowsLocalTime(int32_t ColumnIndex) const;
    // Row's time in the column, rounded to Places digits of a second, is
    // the end of the day (24:00:00).
    static bool RoundsToDayEnd(TDsRowAccessor& Row, int32_t ColumnIndex, int32_t Places);
    // A time stamp of a column of Places (0 to 2) places that would round
    // past 9999-12-31 is set to the last moment of that day the column holds.
    static void KeepInCalendarAtPlaces(TDsRowAccessor& Row, int32_t ColumnIndex, int32_t Places);

    std::vector<uint8_t> FLocalTime;
    std::vector<uint8_t> FSpelledByServer;
};
