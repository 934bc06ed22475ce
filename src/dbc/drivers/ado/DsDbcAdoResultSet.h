// The ADO result set: an open Recordset presented as the system's result
// set, its columns described from the Fields and the column descriptions of
// the rowset behind it, moving with the Recordset's own cursor and reading
// each value as the Field's Variant converted to the asked type. And the
// resolver that writes changes back with the generic resolver's SQL and
// fills an auto-increment key after an INSERT from "SELECT @@IDENTITY".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ado/Ado.h"
#include "dbc/DsDbcGenericResolver.h"
#include "dbc/DsDbcResultSet.h"

class TDsAdoResultSet : public TDsAbstractResultSet {
public:
    // Opened: raises "Cannot retrieve Resultset data" for a missing or
    // closed Recordset.
    TDsAdoResultSet(const IDsStatementPtr& Statement, const std::string& SQL,
                    const Recordset15Ptr& AdoRecordSet);
    ~TDsAdoResultSet() override;

    void Open() override;
    // The first Next stays on the row the Recordset opened on.
    bool Next() override;
    // Releases the Recordset (without closing it).
    void Close() override;
    bool MoveAbsolute(int32_t Row) override;
    // -1 off the rows.
    int32_t GetRow() override;

    // Null or empty.
    bool IsNull(int32_t ColumnIndex) override;
    // Trailing spaces removed; a decimal with "." as its point.
    std::string GetString(int32_t ColumnIndex) override;
    std::u16string GetUnicodeString(int32_t ColumnIndex) override;
    // The numeric getters give 0 (false) where the value does not convert.
    bool GetBoolean(int32_t ColumnIndex) override;
    int8_t GetByte(int32_t ColumnIndex) override;
    int16_t GetShort(int32_t ColumnIndex) override;
    int32_t GetInt(int32_t ColumnIndex) override;
    // In 64 bits.
    int64_t GetLong(int32_t ColumnIndex) override;
    float GetFloat(int32_t ColumnIndex) override;
    double GetDouble(int32_t ColumnIndex) override;
    long double GetBigDecimal(int32_t ColumnIndex) override;
    TByteDynArray GetBytes(int32_t ColumnIndex) override;
    // The date-time value as it stands (no truncation to date or time).
    TDateTime GetDate(int32_t ColumnIndex) override;
    TDateTime GetTime(int32_t ColumnIndex) override;
    TDateTime GetTimestamp(int32_t ColumnIndex) override;
    // A text or byte array as a blob; an empty blob for null.
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override;
    // A time the provider gives as its text, being no time of day, is null,
    // marked in the row as read otherwise than stored; so is a text read
    // without the blanks that end it. A long text keeps them.
    void ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) override;

    // The ADO data type of each column.
    const std::vector<int32_t>& GetFieldTypes() const { return FFieldTypes; }

private:
    // The current value of column ColumnIndex (from 1), checked.
    const Variant& Value(int32_t ColumnIndex);
    // Sets last-was-null; true when the value is null.
    bool CheckNull(int32_t ColumnIndex);
    // Whether Value of date or time column ColumnIndex is a text the
    // provider gave for a value of no moment (a time beyond a day).
    bool IsTextOfNoMoment(int32_t ColumnIndex, const Variant& Value) const;

    std::vector<int32_t> FFieldTypes;
    int32_t FColumnCount = 0;
    bool FFirstFetch = true;
    Recordset15Ptr FAdoRecordSet;
};

class TDsAdoCachedResolver : public TDsGenericCachedResolver {
public:
    TDsAdoCachedResolver(const Connection15Ptr& AdoConnection, const IDsStatementPtr& Statement,
                         const IDsResultSetMetadataPtr& Metadata);

    // After an INSERT that left the auto-increment column null, the new row
    // gets the value (in 64 bits) of "SELECT @@IDENTITY" on the same ADO
    // connection.
    // A decimal of more places than its column keeps, a time of
    // milliseconds in a column of whole seconds or a double in a column of
    // single floats is stored rounded: the row reads it back as stored, so
    // the next change of the row finds it.
    void PostUpdates(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                     TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) override;
    // The ADO data type of each column of the result (a single-precision
    // float is read as a double, and stored as the float nearest it).
    void SetFieldTypes(const std::vector<int32_t>& FieldTypes) { FFieldTypes = FieldTypes; }

protected:
    // Reads Columns of Row, just written, back from the row the table
    // holds; found by the other columns (or the key), only one row. Where
    // they cannot be read, they are marked as read otherwise than stored.
    void ReadBackColumns(TDsRowAccessor& Row, const std::vector<int32_t>& Columns) override;

private:
    // After an INSERT that left the auto-increment column null.
    void TakeIdentity(TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor);
    // The columns the post writes with finer values than they keep.
    std::vector<int32_t> FinerThanKept(TDsRowUpdateType UpdateType, TDsRowAccessor& OldRow,
                                       TDsRowAccessor& NewRow);

    _CommandPtr FIdentityCommand;
    std::vector<int32_t> FFieldTypes;
};
