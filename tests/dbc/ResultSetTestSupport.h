// Helpers of the result-set tests: column lists, variant values, an
// in-memory result set over variant rows and a resolver that records what it
// is asked to post.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDbcStatement.h"

// The message of the SQL error an action raises, or "no error" when it
// raises none.
template <typename F>
std::string ErrorOf(F&& Action) {
    // Only EDsSQLException is turned into text. An exception of another type passes through to the
    // caller, so it can't be mistaken for an SQL error or for "no error".
    try {
        Action();
    } catch (const EDsSQLException& e) {
        return e.Message();
    }
    return "no error";
}

// Precision comes last and has a default, so a column can be written as just {label, type}.
struct TestColumn {
    std::string Label;
    TDsSQLType Type;
    int32_t Precision = 0;
};

inline TDsColumnInfoList MakeColumns(const std::vector<TestColumn>& Columns) {
    TDsColumnInfoList list;
    for (const auto& c : Columns) {
        TDsColumnInfo& info = list.Add();
        info.ColumnLabel = c.Label;
        info.ColumnType = c.Type;
        info.Precision = c.Precision;
    }
    return list;
}

// Relies on a default-made variant having the kind vtNull, which is what IsNull and Read of the
// result set compare against.
inline TDsVariant Null() { return TDsVariant(); }

// Sets the kind together with the one field that belongs to it; Text and Float follow the same
// pattern. A new helper must keep the two in step.
inline TDsVariant Int(int64_t Value) {
    TDsVariant v;
    v.Kind = vtInteger;
    v.IntegerValue = Value;
    return v;
}

inline TDsVariant Text(const std::string& Value) {
    TDsVariant v;
    v.Kind = vtString;
    v.StringValue = Value;
    return v;
}

inline TDsVariant Float(long double Value) {
    TDsVariant v;
    v.Kind = vtFloat;
    v.FloatValue = Value;
    return v;
}

using TestRow = std::vector<TDsVariant>;

// A scrollable, read-only result set over variant rows.
class TTestResultSet : public TDsAbstractResultSet {
public:
    TTestResultSet(const IDsStatementPtr& Statement, const std::vector<TestColumn>& Columns,
                   std::vector<TestRow> Rows,
                   std::unique_ptr<TDsAbstractResultSetMetadata> Metadata = nullptr)
        : TDsAbstractResultSet(Statement, "SELECT", std::move(Metadata)), FRows(std::move(Rows)) {
        CopyColumns(Columns);
        // Counts FRows, not the parameter Rows, which has already been moved from here. The
        // columns and the last row number are both set before Open is called.
        FLastRowNo = static_cast<int32_t>(FRows.size());
        Open();
    }

    // Accepts the rows and one position on either side of them, but returns true only on a row.
    // With 3 rows, 0 and 4 move the cursor and return false, while -1 and 5 return false and leave
    // both FRowNo and Moves as they were.
    bool MoveAbsolute(int32_t Row) override {
        CheckClosed();
        if (Row < 0 || Row > FLastRowNo + 1) return false;
        FRowNo = Row;
        ++Moves;
        return Row >= 1 && Row <= FLastRowNo;
    }

    // Uses Cell instead of Read, so asking about a null leaves FLastWasNull as the last getter set
    // it.
    bool IsNull(int32_t ColumnIndex) override { return Cell(ColumnIndex).Kind == vtNull; }
    std::string GetString(int32_t ColumnIndex) override {
        return SoftVariantManager()->GetAsString(Read(ColumnIndex));
    }
    std::u16string GetUnicodeString(int32_t ColumnIndex) override {
        return SoftVariantManager()->GetAsUnicodeString(Read(ColumnIndex));
    }
    bool GetBoolean(int32_t ColumnIndex) override {
        return SoftVariantManager()->GetAsBoolean(Read(ColumnIndex));
    }
    // The narrower integer getters cut down the GetLong value without a range check: 300 read as a
    // byte gives 44.
    int8_t GetByte(int32_t ColumnIndex) override { return static_cast<int8_t>(GetLong(ColumnIndex)); }
    int16_t GetShort(int32_t ColumnIndex) override {
        return static_cast<int16_t>(GetLong(ColumnIndex));
    }
    int32_t GetInt(int32_t ColumnIndex) override { return static_cast<int32_t>(GetLong(ColumnIndex)); }
    int64_t GetLong(int32_t ColumnIndex) override {
        return SoftVariantManager()->GetAsInteger(Read(ColumnIndex));
    }
    float GetFloat(int32_t ColumnIndex) override { return static_cast<float>(GetBigDecimal(ColumnIndex)); }
    double GetDouble(int32_t ColumnIndex) override {
        return static_cast<double>(GetBigDecimal(ColumnIndex));
    }
    long double GetBigDecimal(int32_t ColumnIndex) override {
        return SoftVariantManager()->GetAsFloat(Read(ColumnIndex));
    }
    TByteDynArray GetBytes(int32_t ColumnIndex) override {
        const std::string text = GetString(ColumnIndex);
        return TByteDynArray(text.begin(), text.end());
    }
    TDateTime GetTimestamp(int32_t ColumnIndex) override {
        return SoftVariantManager()->GetAsDateTime(Read(ColumnIndex));
    }
    TDateTime GetDate(int32_t ColumnIndex) override { return GetTimestamp(ColumnIndex); }
    TDateTime GetTime(int32_t ColumnIndex) override { return GetTimestamp(ColumnIndex); }
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override {
        const std::string text = GetString(ColumnIndex);
        // FLastWasNull is fresh here because GetString has just gone through Read, so the text
        // must be fetched before this test. A null gives a blob made without data.
        if (FLastWasNull) return std::make_shared<TDsAbstractBlob>();
        return std::make_shared<TDsAbstractBlob>(text.data(), static_cast<int32_t>(text.size()));
    }

    // Counts the accepted moves, including those to the positions before the first and after the
    // last row.
    int Moves = 0;

private:
    void CopyColumns(const std::vector<TestColumn>& Columns) {
        for (const auto& c : Columns) {
            TDsColumnInfo& info = FColumnsInfo.Add();
            info.ColumnLabel = c.Label;
            info.ColumnType = c.Type;
            info.Precision = c.Precision;
        }
    }
    // Rows and columns count from 1. Off a row, at() throws std::out_of_range: FRowNo 0 becomes
    // -1, which as size_t is far beyond any index.
    const TDsVariant& Cell(int32_t ColumnIndex) {
        return FRows.at(static_cast<size_t>(FRowNo - 1)).at(static_cast<size_t>(ColumnIndex - 1));
    }
    // The value getters come through here, directly or by way of another getter, which keeps
    // FLastWasNull in line with the last value read.
    const TDsVariant& Read(int32_t ColumnIndex) {
        const TDsVariant& value = Cell(ColumnIndex);
        FLastWasNull = value.Kind == vtNull;
        return value;
    }

    std::vector<TestRow> FRows;
};

// Records every change it is asked to post; fails while Fail is set.
class TRecordingResolver : public TInterfacedObject, public virtual IDsCachedResolver {
public:
    // Holds copies of the texts, so a record stays as it was when the row accessors later change.
    struct Post {
        TDsRowUpdateType Type;
        std::string OldValue;  // column 1 of the old row ("null" when null)
        std::string NewValue;  // column 1 of the new row
    };

    // Only counts the call; the row gets no default values.
    void CalculateDefaults(const IDsCachedResultSetPtr& Sender, TDsRowAccessor* Row) override {
        ++Defaults;
    }
    void PostUpdates(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                     TDsRowAccessor* OldRow, TDsRowAccessor* NewRow) override {
        // Throws before anything is recorded, so Posts holds accepted changes only. Fail stays set
        // until the test clears it.
        if (Fail) throw EDsSQLException(1062, "SQL Error: Duplicate entry");
        // Both rows are read whatever the update type, so neither pointer may be null, even for an
        // insert or a delete.
        Posts.push_back({UpdateType, Column1(OldRow), Column1(NewRow)});
    }
    void UpdateAutoIncrementFields(const IDsCachedResultSetPtr&, TDsRowUpdateType,
                                   TDsRowAccessor*, TDsRowAccessor*,
                                   const IDsCachedResolverPtr&) override {}

    std::vector<Post> Posts;
    int Defaults = 0;
    bool Fail = false;

private:
    static std::string Column1(TDsRowAccessor* Row) {
        bool isNull = false;
        std::string value = Row->GetString(1, isNull);
        // A column that holds the text "null" looks the same as a null one in the record.
        return isNull ? "null" : value;
    }
};
