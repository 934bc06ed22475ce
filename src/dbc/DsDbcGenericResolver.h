// The update resolver that writes one changed row of a cached result set back
// as an INSERT, UPDATE or DELETE with "?" parameters, and asks the server for
// the defaults of the columns a new row leaves empty. The statement
// properties "defaults" (true), "update" (changed / all) and "where"
// (keyonly / all) choose its behaviour; the connection's properties serve
// when the statement has none.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcIntfs.h"

// One column of a statement the resolver writes.
class TDsResolverParameter {
public:
    TDsResolverParameter(int32_t ColumnIndex, std::string ColumnName, TDsSQLType ColumnType,
                         bool NewValue, std::string DefaultValue)
        : ColumnIndex(ColumnIndex),
          ColumnName(std::move(ColumnName)),
          ColumnType(ColumnType),
          NewValue(NewValue),
          DefaultValue(std::move(DefaultValue)) {}

    // The result set's column, from 1.
    int32_t ColumnIndex;
    std::string ColumnName;
    TDsSQLType ColumnType;
    // The value comes from the new row, else from the old one.
    bool NewValue;
    // An SQL expression; may be empty.
    std::string DefaultValue;
    // For a time stamp or a time: the row's value to the millisecond, moved
    // by so many milliseconds (a bound of the range a rounded key is found
    // in).
    int32_t MSecsShift = 0;
};
using TDsResolverParameters = std::vector<TDsResolverParameter>;

// Whether New differs from Old in Column, by its value or by a write over a
// cell Old marks as read otherwise than stored: the column is to be stored.
bool ColumnWritten(TDsRowAccessor& Old, TDsRowAccessor& New, int32_t Column);

class TDsGenericCachedResolver : public TInterfacedObject, public virtual IDsCachedResolver {
public:
    // Statement is the query's; Metadata describes its columns.
    TDsGenericCachedResolver(const IDsStatementPtr& Statement,
                             const IDsResultSetMetadataPtr& Metadata);

    // Only with "defaults" on (or for a column whose default is always
    // worked out): the null columns of the row that have a table and a
    // default get the value of "SELECT <default>,...".
    void CalculateDefaults(const IDsCachedResultSetPtr& Sender,
                           TDsRowAccessor* RowAccessor) override;
    // Sends the INSERT, UPDATE or DELETE of the change, if there is anything
    // to send. "ValidateUpdateCount" among the query statement's own
    // properties makes any count but 1 an error.
    void PostUpdates(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                     TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) override;
    // Nothing.
    void UpdateAutoIncrementFields(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                                   TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor,
                                   const IDsCachedResolverPtr& Resolver) override;

    // Whether the column may stand in a WHERE clause: it has a table and a
    // name, the metadata calls it searchable, and its type is known and not a
    // stream.
    virtual bool IsSearchable(int32_t ColumnIndex);
    // Whether the value a row keeps of the column can equal what the server
    // holds: not for times of more than three fractional digits, nor for
    // the columns IsApproximate names.
    bool IsMatchable(int32_t ColumnIndex);
    // Whether the server shows the column's values rounded, so that a value
    // read may equal none of them or another row's; none here.
    virtual bool IsApproximate(int32_t /*ColumnIndex*/) { return false; }
    // Whether Row's value of the column is one the server holds but would
    // refuse to be written again; none here.
    virtual bool IsUnwritable(int32_t /*ColumnIndex*/, TDsRowAccessor& /*Row*/) { return false; }
    // Whether the server holds a float of the column that is not a number;
    // where it does not, such a value is refused by the column's name, never
    // sent. Here it does.
    virtual bool HoldsNotANumber(int32_t /*ColumnIndex*/) { return true; }
    // Whether the column holds dates or time stamps.
    bool IsDateColumn(int32_t ColumnIndex);
    // Whether a key column of time stamps or times finer than a row keeps
    // them (to the millisecond) is found by the values within a millisecond
    // of the row's, compared with bounds written to the millisecond; not
    // here, where the key is matched as it is.
    virtual bool FindsRoundedTimeKeys() { return false; }
    // For a key column of dates (Type stDate) or time stamps whose value a
    // row read as null (a key is never null): the condition, without
    // parameters, that takes every value the server holds there that reads
    // as null; empty where the key is matched by IS NULL.
    virtual std::string EmptyDateKeyCondition(const std::string& /*QuotedColumn*/,
                                              TDsSQLType /*Type*/) {
        return {};
    }
    // What a WHERE clause compares the column with: its parameter mark, "?"
    // here.
    virtual std::string ComparedParameter(int32_t /*ColumnIndex*/) { return "?"; }
    // What an UPDATE sets a time stamp or time column finer than a row
    // keeps it (QuotedColumn) to, when the value written has the same
    // millisecond of its second as the value read (OldMSec, 0 to 999): the
    // parameter mark plus the microseconds by which the stored value lies
    // off the one read, where they are fewer than a millisecond, so that a
    // change of the date or of the whole seconds alone keeps them; the mark
    // alone here.
    virtual std::string SubMillisecondsKept(int32_t /*ColumnIndex*/, const std::string& /*QuotedColumn*/,
                                            int32_t /*OldMSec*/) {
        return "?";
    }
    // For a column a WHERE clause without a key of the table compares by
    // "=": a condition of one parameter mark, set to the column's old value
    // as well, that tells apart the values "=" takes for one (texts apart by
    // case or trailing blanks, where the server compares so); empty where
    // "=" finds the value alone, as here.
    virtual std::string ExactComparison(int32_t /*ColumnIndex*/, const std::string& /*QuotedColumn*/) {
        return {};
    }
    // Whether "=" may take another value of the column for the one compared
    // where ExactComparison gives no condition: a WHERE clause without a key
    // of the table then counts the rows it finds first, and refuses more
    // than one. Not here.
    virtual bool ComparesLoosely(int32_t /*ColumnIndex*/) { return false; }
    // For a column of instants that the rows show in the session's local
    // time, where two instants may show alike (in the hour repeated when
    // clocks go back): the expression of that local time for QuotedColumn,
    // which a WHERE clause compares in place of the column, and the rows it
    // finds are counted first; empty where the column is compared as it is,
    // as here.
    virtual std::string LocalTimeOf(int32_t /*ColumnIndex*/, const std::string& /*QuotedColumn*/) {
        return {};
    }
    // For such a column: a condition of two parameter marks, both set to the
    // row's value, that holds every instant showing that local time, so that
    // an index of the column serves the comparison; empty for none.
    virtual std::string LocalTimeBounds(const std::string& /*QuotedColumn*/) { return {}; }
    // Whether the server makes the column's values itself and refuses them
    // written (an identity generated always, a generated or computed
    // column): a new row and a change leave it out, and a value given to it
    // is refused. Here a column of a table that the catalogue calls not
    // writable.
    virtual bool IsServerMade(int32_t ColumnIndex);
    // What an INSERT or UPDATE ends with for the server to give back the
    // values of the columns Columns names (quoted, joined by ","), read into
    // the row after the statement; empty where the server gives none back,
    // as here.
    virtual std::string ReturningClause(const std::string& /*Columns*/) { return {}; }
    // The columns (from 1) a post of UpdateType writes that the server may
    // store otherwise than written (a number or a time rounded to the places
    // its column keeps): given back with those the server makes, where it
    // gives any back. None here.
    virtual std::vector<int32_t> ColumnsStoredRounded(TDsRowUpdateType /*UpdateType*/,
                                                      const TDsRowAccessor* /*OldRow*/,
                                                      TDsRowAccessor* /*NewRow*/) {
        return {};
    }
    // What an UPDATE or DELETE whose WHERE clause holds no key of the table
    // ends with to change one row alone of those it finds (rows alike in
    // every column compared, which none tells apart): " LIMIT 1" and the
    // like; empty where the server's SQL has no such ending, as here.
    virtual std::string OneRowSuffix() { return {}; }
    // For such a statement that found more rows than one, where there is no
    // OneRowSuffix: the WHERE clause, in place of Where (the clause formed,
    // of its parameters in the same order), that finds the first of them
    // alone by the server's own address of a row (" WHERE rowid=(SELECT
    // rowid FROM Table" + Where + " LIMIT 1)" and the like); empty where
    // there is none, as here, and the change is refused.
    virtual std::string OneRowWhereClause(const std::string& /*Table*/, const std::string& /*Where*/) {
        return {};
    }
    // Whether an UPDATE or DELETE of such a statement may count the rows it
    // finds in a subquery of its own table, so that it changes the row only
    // when the row is found alone, in one statement: no, here.
    virtual bool FindsRowAloneInStatement() { return false; }
    // "SELECT " and the defaults of Columns joined by ","; "NULL" for a
    // column without one. Empty for no columns.
    virtual std::string FormCalculateStatement(const TDsResolverParameters& Columns);

    // For the statement that just wrote Columns (from 1) of a row, on this
    // resolver's connection, asked before any other statement runs: those
    // the server may have stored otherwise than written, where it said it
    // changed a value (a text cut to its column, or a character its
    // character set lacks stored as another); none here.
    virtual std::vector<int32_t> ColumnsStoredOtherwise(const std::vector<int32_t>& /*Columns*/) {
        return {};
    }
    // Reads Columns (from 1) of Row, a row just written, back from the row
    // the table holds, as the server stored them; where they cannot be read,
    // they stay as they are. Nothing here.
    virtual void ReadBackColumns(TDsRowAccessor& /*Row*/, const std::vector<int32_t>& /*Columns*/) {}
    // For the statement that just ran on this resolver's connection, asked
    // before any other statement runs: where Row, a new row, leaves the
    // table's auto-increment column null or 0 and the statement generated a
    // value for it, writes that value into Row and answers true. False, Row
    // as it was, where the driver learns none, as here.
    virtual bool TakeGeneratedKey(TDsRowAccessor& /*Row*/) { return false; }
    // For the statement SQL that just ran on this resolver's connection and
    // counted UpdateCount rows, asked before any other statement runs: the
    // rows it reached. Where the server counts the rows a statement changed,
    // a row written with the values it held counts 0 though it was reached;
    // the count as given here.
    virtual int64_t RowsReached(const std::string& /*SQL*/, int64_t UpdateCount) { return UpdateCount; }
    // For a change that failed with E on this resolver's connection: where
    // the server stores each statement as it runs (no transaction holds it)
    // and the link is found dead, raises the error of a commit not confirmed,
    // since what was sent may have been stored, only its answer lost; one
    // told as failed would be made twice. Returns otherwise, as here.
    virtual void RaiseIfStoredAsItRan(const std::exception& /*E*/) {}

    // The quoted, fully qualified table every column with a table belongs to.
    // Raises "Cannot update a complex query with more then one table" for
    // two tables and "Cannot update this query type" for none.
    std::string DefineTableName();
    // The statement text of a change and its parameters, in order; an empty
    // text when there is nothing to send.
    std::string FormStatement(TDsRowUpdateType UpdateType, TDsRowAccessor* OldRowAccessor,
                              TDsRowAccessor* NewRowAccessor, TDsResolverParameters& Parameters);
    // What an UPDATE sets the column to: its parameter mark, or for a time
    // stamp or time finer than a row keeps, written with the millisecond
    // of its second it was read with, SubMillisecondsKept.
    std::string AssignedParameter(int32_t ColumnIndex, const std::string& QuotedColumn, TDsRowAccessor& Old,
                                  TDsRowAccessor& New);

    // The first column (from 1) the metadata calls auto-increment whose type
    // is an integer (stByte .. stLong); 0 when none. Found on first use, not
    // at creation: a query whose rows are never changed asks no catalogue
    // question, and a streamed result does not ask while its rows arrive.
    int32_t GetAutoColumnIndex();

    const IDsConnectionPtr& GetConnection() const { return FConnection; }
    const IDsResultSetMetadataPtr& GetMetadata() const { return FMetadata; }
    const IDsDatabaseMetadataPtr& GetDatabaseMetadata() const { return FDatabaseMetadata; }
    bool IsCalculateDefaults() const { return FCalcDefaults; }
    bool IsUpdateAll() const { return FUpdateAll; }
    bool IsWhereAll() const { return FWhereAll; }

protected:
    // Whether a null column's default is worked out before an insert with
    // "defaults" off too: none here.
    virtual bool DefaultAlwaysCalculated(int32_t) { return false; }
    // Column tests of the metadata.
    bool HasTable(int32_t ColumnIndex);
    bool HasName(int32_t ColumnIndex);
    // Whether a post of UpdateType writes a value to the column: one not
    // null of a new row, or one a change made.
    bool WritesValue(int32_t ColumnIndex, TDsRowUpdateType UpdateType, const TDsRowAccessor* OldRow,
                     TDsRowAccessor* NewRow);
    // The columns (from 1) Picks chooses that a post of UpdateType writes a
    // value to (WritesValue).
    std::vector<int32_t> WrittenColumnsOf(TDsRowUpdateType UpdateType, const TDsRowAccessor* OldRow,
                                          TDsRowAccessor* NewRow, const std::function<bool(int32_t)>& Picks);
    bool IsStreamType(TDsSQLType Type) const {
        return Type == stAsciiStream || Type == stUnicodeStream || Type == stBinaryStream;
    }

    // The column's name as SQL writes it.
    std::string QuotedColumn(const TDsResolverParameter& Parameter);
    const IDsIdentifierConvertorPtr& IdentifierConvertor();
    // Appends the cached list to Parameters (entries with a name only, and
    // without defaults).
    static void CopyParameters(const TDsResolverParameters& From, TDsResolverParameters& To);
    void DefineInsertColumns(TDsResolverParameters& Parameters);
    void DefineUpdateColumns(TDsResolverParameters& Parameters, TDsRowAccessor* OldRowAccessor,
                             TDsRowAccessor* NewRowAccessor);
    void DefineWhereKeyColumns(TDsResolverParameters& Parameters);
    // " WHERE a IS NULL  AND b=?" for the where parameters from FirstWhere
    // on; those whose old value is null take no parameter and are removed.
    std::string FormWhereClause(TDsResolverParameters& Parameters, size_t FirstWhere,
                                TDsRowAccessor* OldRowAccessor);
    // Sets parameter Index of Statement to the column's value in Row.
    void FillParameter(IDsPreparedStatement& Statement, int32_t Index,
                       const TDsResolverParameter& Parameter, TDsRowAccessor& Row);
    // Writes column From of the current row of Result into column To of
    // Row, read as Type (the result's null as null); false for a type no
    // value is read of (a stream but a text).
    static bool CopyResultValue(IDsResultSet& Result, int32_t From, TDsRowAccessor& Row, int32_t To,
                                TDsSQLType Type);
    // How ReadColumnsBack ended: the values read from the one row found;
    // no row to read (none found, or no WHERE clause to find it by); or
    // values that may be another row's (a second row found, or a failure).
    enum TReadBack { rbRead, rbNoRow, rbDoubt };
    // Reads Columns (from 1) of Row, a row just written, back from the row
    // the table holds, found by the WHERE clause of a change of Row now
    // without the columns LeftOut; Tail ends the SELECT (" LIMIT 2"). The
    // state of the last statement formed is kept.
    TReadBack ReadColumnsBack(TDsRowAccessor& Row, const std::vector<int32_t>& Columns,
                              const std::vector<int32_t>& LeftOut, const std::string& Tail);
    // The columns of the result the server makes (IsServerMade), from 1.
    const std::vector<int32_t>& ServerMadeColumns();
    // Raises SValueServerMade for a column the server makes that a new row
    // gives a value to or a change writes.
    void CheckServerMadeUntouched(TDsRowUpdateType UpdateType, TDsRowAccessor* OldRowAccessor,
                                  TDsRowAccessor* NewRowAccessor);

    // Whether the row an UPDATE counted 0 for is still there unchanged, by
    // the WHERE clause of the last statement formed.
    bool RowStillMatches(const TDsResolverParameters& Parameters, TDsRowAccessor& OldRow);
    // The rows the WHERE clause of the last statement formed finds.
    int64_t CountMatchingRows(const TDsResolverParameters& Parameters, TDsRowAccessor& OldRow);
    // Whether every row the WHERE clause of the last statement formed finds
    // holds the very texts of OldRow in the columns FLooseTexts names, byte
    // for byte: rows alike, not texts the server's "=" takes for one.
    bool FoundRowsHoldLooseTextsAlike(const TDsResolverParameters& Parameters, TDsRowAccessor& OldRow);

    IDsConnectionPtr FConnection;
    IDsResultSetMetadataPtr FMetadata;
    IDsDatabaseMetadataPtr FDatabaseMetadata;
    IDsIdentifierConvertorPtr FIdentifierConvertor;
    TDsResolverParameters FInsertColumns;
    TDsResolverParameters FUpdateColumns;
    TDsResolverParameters FWhereColumns;
    // The table and WHERE clause of the last UPDATE or DELETE formed, and
    // the index of its first WHERE parameter.
    std::string FLastTable;
    std::string FLastWhereClause;
    size_t FLastWhereFirst = 0;
    // The key column of the last WHERE clause found by a range (a time kept
    // rounded) or an EmptyDateKeyCondition, or the first column left
    // out of a WHERE clause of every column (empty for none): the rows it
    // finds are counted first, and more than one are refused with the
    // message FLastLooseKeyMessage.
    std::string FLastRoundedKey;
    // The first column of the table a WHERE clause of every column leaves
    // out (one it cannot compare, a stream); empty for none.
    std::string FLeftOutColumn;
    const char* FLastLooseKeyMessage = nullptr;
    // The text columns the last WHERE clause compares by a loose "="
    // (ComparesLoosely, no ExactComparison), and whether anything else in
    // it may find another row as well (a column left out, a rounded or
    // local time): rows found alike in those texts alone are rows alike.
    std::vector<int32_t> FLooseTexts;
    bool FLastOtherDoubt = false;
    bool FInsertColumnsDefined = false;
    bool FUpdateColumnsDefined = false;
    bool FWhereColumnsDefined = false;
    // The WHERE columns are the table's primary key.
    bool FWhereIsKey = false;
    // The WHERE columns hold the table's primary key (are it, or every
    // column beside it).
    bool FWhereHasKey = false;
    // The result's columns of that key, where FWhereHasKey.
    std::vector<int32_t> FKeyColumns;
    // The result's columns the server makes, found on first use.
    std::vector<int32_t> FServerMadeColumns;
    bool FServerMadeColumnsDefined = false;
    // Set by the last PostUpdates that sent an INSERT or UPDATE whose row
    // has columns the server made and gave not back (no ReturningClause):
    // the row marks them as read otherwise than stored, for a driver to
    // read them itself.
    bool FServerMadeUnread = false;
    bool FCalcDefaults;
    bool FUpdateAll;
    bool FWhereAll;
    int32_t FAutoColumnIndex = -1;
};
