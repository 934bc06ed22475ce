#include "dbc/DsDbcGenericResolver.h"

#include <algorithm>
#include <cmath>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

namespace {

// The milliseconds of Row's time stamp (DateTimeToMSecs) or time of day
// (Type stTime), as a statement writes the value: to the millisecond.
double KeptMSecs(TDsRowAccessor& Row, int32_t Column, TDsSQLType Type) {
    bool isNull = false;
    if (Type == stTime)
        return static_cast<double>(std::llround(Row.GetTime(Column, isNull) * MSecsPerDay));
    const TDateTime value = Row.GetTimestamp(Column, isNull);
    const double msecs = DateTimeToMSecs(value);
    // A moment of 9999-12-31 past its last millisecond is kept at that
    // millisecond; its key is looked for where it lies, above it.
    return std::llround(value * MSecsPerDay) != DateTimeToRoundedMSecs(value) ? msecs + 1 : msecs;
}
// The millisecond of its second (0 to 999) of Row's time stamp or time of
// day (Type stTime), as the row keeps it; -1 for a moment outside the
// calendar.
int32_t MSecOfSecond(TDsRowAccessor& Row, int32_t Column, TDsSQLType Type) {
    bool isNull = false;
    if (Type == stTime) {
        const int64_t msecs = std::llround(Row.GetTime(Column, isNull) * MSecsPerDay);
        return msecs >= 0 ? static_cast<int32_t>(msecs % 1000) : -1;
    }
    // One past its day's last millisecond is shown, and so changed, at it.
    const TDateTime value = KeptInItsDay(Row.GetTimestamp(Column, isNull));
    if (!(value > MinDateTimeBound && value < MaxDateTimeBound)) return -1;
    return static_cast<int32_t>(static_cast<int64_t>(DateTimeToMSecs(value)) % 1000);
}
// The milliseconds of the first and the last moment of the calendar, or of
// the day for a time: no bound of a range lies beyond them.
double FirstMomentMSecs(TDsSQLType Type) {
    return Type == stTime ? 0 : DateTimeToMSecs(EncodeDate(1, 1, 1));
}
double LastMomentMSecs(TDsSQLType Type) {
    return (Type == stTime ? 0 : DateTimeToMSecs(EncodeDate(9999, 12, 31))) + (MSecsPerDay - 1);
}

// Whether New differs from Old in Column: by its value, or by a write over
// a cell Old marks as read otherwise than stored (MarkInexact). Every write
// clears the mark, and the value written may read as the one marked ('abc'
// in an integer column reads as 0, and 0 was set): it is still to be stored.
bool Written(TDsRowAccessor& Old, TDsRowAccessor& New, int32_t Column) {
    if (New.CompareBuffers(Old.GetRowBuffer(), New.GetRowBuffer(), {Column}, {true}) != 0) return true;
    return TDsRowAccessor::IsMarkable(New.ColumnTypeOf(Column)) && !Old.IsExact(Column) && New.IsExact(Column);
}

// Whether Row holds a float of Column that is not a number, which "=" finds
// on few servers.
bool IsNotANumber(TDsRowAccessor& Row, int32_t Column) {
    const TDsSQLType type = Row.ColumnTypeOf(Column);
    if (type != stFloat && type != stDouble) return false;
    bool isNull = false;
    const double value = Row.GetDouble(Column, isNull);
    return !isNull && std::isnan(value);
}

}  // namespace

bool ColumnWritten(TDsRowAccessor& Old, TDsRowAccessor& New, int32_t Column) { return Written(Old, New, Column); }

TDsGenericCachedResolver::TDsGenericCachedResolver(const IDsStatementPtr& Statement,
                                                   const IDsResultSetMetadataPtr& Metadata)
    : FConnection(Statement->GetConnection()), FMetadata(Metadata) {
    FDatabaseMetadata = FConnection->GetMetadata();
    // The statement's properties, else the connection's.
    const TStrings* statementInfo = Statement->GetParameters();
    const TStrings* connectionInfo = FConnection ? FConnection->GetParameters() : nullptr;
    const auto property = [&](const std::string& Name, const std::string& Default) {
        return DefineStatementParameter(statementInfo, connectionInfo, Name, Default);
    };
    FCalcDefaults = TextToBoolean(property("defaults", "true"));
    FUpdateAll = SameText(property("update", "changed"), "ALL");
    FWhereAll = SameText(property("where", "keyonly"), "ALL");
}

const IDsIdentifierConvertorPtr& TDsGenericCachedResolver::IdentifierConvertor() {
    // Taken at the first statement formed: most result sets are only read.
    if (!FIdentifierConvertor) FIdentifierConvertor = FDatabaseMetadata->GetIdentifierConvertor();
    return FIdentifierConvertor;
}

// ---------------------------------------------------------------------------
// Columns

bool TDsGenericCachedResolver::HasTable(int32_t ColumnIndex) {
    return !FMetadata->GetTableName(ColumnIndex).empty();
}

bool TDsGenericCachedResolver::HasName(int32_t ColumnIndex) {
    return !FMetadata->GetColumnName(ColumnIndex).empty();
}

bool TDsGenericCachedResolver::WritesValue(int32_t ColumnIndex, TDsRowUpdateType UpdateType,
                                           const TDsRowAccessor* OldRow, TDsRowAccessor* NewRow) {
    if (UpdateType != utInserted && UpdateType != utModified) return false;
    if (!HasTable(ColumnIndex) || !HasName(ColumnIndex) || !FMetadata->IsWritable(ColumnIndex) ||
        NewRow->IsNull(ColumnIndex))
        return false;
    return UpdateType == utInserted ||
           NewRow->CompareBuffers(OldRow->GetRowBuffer(), NewRow->GetRowBuffer(), {ColumnIndex}, {true}) != 0;
}

std::vector<int32_t> TDsGenericCachedResolver::WrittenColumnsOf(TDsRowUpdateType UpdateType,
                                                                const TDsRowAccessor* OldRow, TDsRowAccessor* NewRow,
                                                                const std::function<bool(int32_t)>& Picks) {
    std::vector<int32_t> columns;
    for (int32_t i = 1; i <= FMetadata->GetColumnCount(); ++i)
        if (Picks(i) && WritesValue(i, UpdateType, OldRow, NewRow)) columns.push_back(i);
    return columns;
}

bool TDsGenericCachedResolver::IsSearchable(int32_t ColumnIndex) {
    const TDsSQLType type = FMetadata->GetColumnType(ColumnIndex);
    return HasTable(ColumnIndex) && HasName(ColumnIndex) && FMetadata->IsSearchable(ColumnIndex) &&
           type != stUnknown && !IsStreamType(type);
}

bool TDsGenericCachedResolver::IsDateColumn(int32_t ColumnIndex) {
    const TDsSQLType type = FMetadata->GetColumnType(ColumnIndex);
    return type == stDate || type == stTimestamp;
}

bool TDsGenericCachedResolver::IsMatchable(int32_t ColumnIndex) {
    // A row keeps times to the millisecond.
    const TDsSQLType type = FMetadata->GetColumnType(ColumnIndex);
    if (type == stTime || type == stTimestamp) return FMetadata->GetScale(ColumnIndex) <= 3;
    return !IsApproximate(ColumnIndex);
}

std::string TDsGenericCachedResolver::QuotedColumn(const TDsResolverParameter& Parameter) {
    return IdentifierConvertor()->Quote(Parameter.ColumnName);
}

std::string TDsGenericCachedResolver::DefineTableName() {
    std::string result;
    for (int32_t i = 1; i <= FMetadata->GetColumnCount(); ++i) {
        std::string name;
        const std::string table = FMetadata->GetTableName(i);
        if (!table.empty()) {
            name = IdentifierConvertor()->Quote(table);
            const std::string schema = FMetadata->GetSchemaName(i);
            if (!schema.empty()) name = IdentifierConvertor()->Quote(schema) + "." + name;
            const std::string catalog = FMetadata->GetCatalogName(i);
            if (!catalog.empty()) name = IdentifierConvertor()->Quote(catalog) + "." + name;
        }
        if (name.empty()) continue;
        if (result.empty())
            result = name;
        else if (result != name)
            throw EDsSQLException(SCanNotUpdateComplexQuery);
    }
    if (result.empty()) throw EDsSQLException(SCanNotUpdateThisQueryType);
    return result;
}

void TDsGenericCachedResolver::CopyParameters(const TDsResolverParameters& From,
                                              TDsResolverParameters& To) {
    for (const TDsResolverParameter& parameter : From)
        if (!parameter.ColumnName.empty())
            To.emplace_back(parameter.ColumnIndex, parameter.ColumnName, parameter.ColumnType,
                            parameter.NewValue, "");
}

void TDsGenericCachedResolver::DefineInsertColumns(TDsResolverParameters& Parameters) {
    if (!FInsertColumnsDefined) {
        for (int32_t i = 1; i <= FMetadata->GetColumnCount(); ++i)
            if (HasTable(i) && HasName(i) && FMetadata->IsWritable(i))
                FInsertColumns.emplace_back(i, FMetadata->GetColumnName(i),
                                            FMetadata->GetColumnType(i), true, "");
        FInsertColumnsDefined = true;
    }
    CopyParameters(FInsertColumns, Parameters);
}

void TDsGenericCachedResolver::DefineUpdateColumns(TDsResolverParameters& Parameters,
                                                   TDsRowAccessor* OldRowAccessor,
                                                   TDsRowAccessor* NewRowAccessor) {
    if (FUpdateAll) {
        if (!FUpdateColumnsDefined) {
            TDsResolverParameters insertColumns;
            DefineInsertColumns(insertColumns);
            FUpdateColumns = std::move(insertColumns);
            FUpdateColumnsDefined = true;
        }
        const size_t first = Parameters.size();
        CopyParameters(FUpdateColumns, Parameters);
        // A decimal held only as its nearest value and a time stamp finer
        // than a row keeps would be written rounded, a date the calendar
        // lacks ("0000-00-00"), read as null, as null, a value the row
        // marks as read otherwise than stored (MarkInexact) as it was read,
        // and a value the server would refuse not at all; left as they were
        // while unchanged (not written since read), the server keeps them.
        Parameters.erase(
            std::remove_if(Parameters.begin() + static_cast<ptrdiff_t>(first), Parameters.end(),
                           [&](const TDsResolverParameter& Parameter) {
                               const int32_t i = Parameter.ColumnIndex;
                               const auto unchanged = [&] {
                                   return !Written(*OldRowAccessor, *NewRowAccessor, i);
                               };
                               if (IsDateColumn(i) && OldRowAccessor->IsNull(i) &&
                                   NewRowAccessor->IsNull(i) && unchanged())
                                   return true;
                               if (!NewRowAccessor->IsExact(i) || !OldRowAccessor->IsExact(i) ||
                                   !IsMatchable(i))
                                   return unchanged();
                               return unchanged() && IsUnwritable(i, *NewRowAccessor);
                           }),
            Parameters.end());
        return;
    }
    // Only the columns whose value changed.
    for (int32_t i = 1; i <= FMetadata->GetColumnCount(); ++i) {
        if (!HasTable(i) || !HasName(i) || !FMetadata->IsWritable(i)) continue;
        if (!Written(*OldRowAccessor, *NewRowAccessor, i)) continue;
        Parameters.emplace_back(i, FMetadata->GetColumnName(i), FMetadata->GetColumnType(i), true,
                                "");
    }
}

void TDsGenericCachedResolver::DefineWhereKeyColumns(TDsResolverParameters& Parameters) {
    if (!FWhereColumnsDefined) {
        {
            // The primary key of the table, when every key column is in the
            // result: the WHERE columns in key-only mode; in a WHERE clause
            // of every column it finds the row alone.
            int32_t first = 1;
            while (first <= FMetadata->GetColumnCount() && !HasTable(first)) ++first;
            if (first <= FMetadata->GetColumnCount()) {
                const std::string table = FMetadata->GetTableName(first);
                IDsResultSetPtr keys = FDatabaseMetadata->GetPrimaryKeys(
                    FMetadata->GetCatalogName(first), FMetadata->GetSchemaName(first), table);
                TDsResolverParameters keyColumns;
                bool allFound = true;
                while (allFound && keys->Next()) {
                    const std::string keyName = keys->GetString(4);
                    int32_t found = 0;
                    for (int32_t i = 1; i <= FMetadata->GetColumnCount() && found == 0; ++i)
                        if (FMetadata->GetColumnName(i) == keyName &&
                            FMetadata->GetTableName(i) == table)
                            found = i;
                    if (found == 0 || (FWhereAll && !IsSearchable(found)))
                        allFound = false;
                    else
                        keyColumns.emplace_back(found, keyName, stUnknown, false, "");
                }
                FWhereHasKey = allFound && !keyColumns.empty();
                if (FWhereHasKey)
                    for (const TDsResolverParameter& key : keyColumns) FKeyColumns.push_back(key.ColumnIndex);
                if (FWhereHasKey && !FWhereAll) FWhereColumns = std::move(keyColumns);
                FWhereIsKey = FWhereHasKey && !FWhereAll;
            }
        }
        if (FWhereColumns.empty()) {
            for (int32_t i = 1; i <= FMetadata->GetColumnCount(); ++i)
                if (IsSearchable(i))
                    FWhereColumns.emplace_back(i, FMetadata->GetColumnName(i),
                                               FMetadata->GetColumnType(i), false, "");
                else if (FLeftOutColumn.empty() && HasTable(i) && HasName(i))
                    FLeftOutColumn = FMetadata->GetColumnName(i);
        }
        FWhereColumnsDefined = true;
    }
    CopyParameters(FWhereColumns, Parameters);
}

std::string TDsGenericCachedResolver::FormWhereClause(TDsResolverParameters& Parameters,
                                                      size_t FirstWhere,
                                                      TDsRowAccessor* OldRowAccessor) {
    std::string result;
    for (size_t i = FirstWhere; i < Parameters.size();) {
        const int32_t column = Parameters[i].ColumnIndex;
        // A decimal of more digits than a row keeps exactly, a value the
        // row marks as read otherwise than stored and a time with finer
        // fractions than a row keeps cannot be matched, nor a float that is
        // not a number; beside other columns they are left out.
        // A date read as null may be one the calendar lacks, which IS NULL
        // does not find. The other columns may find another row as well,
        // told apart only by the value left out: the rows they find are
        // counted first.
        const bool emptyDate = IsDateColumn(column) && OldRowAccessor->IsNull(column);
        if (!FWhereIsKey && (!OldRowAccessor->IsExact(column) || !IsMatchable(column) ||
                             IsNotANumber(*OldRowAccessor, column) || emptyDate)) {
            FLastOtherDoubt = true;
            if (FLastRoundedKey.empty()) {
                FLastRoundedKey = Parameters[i].ColumnName;
                FLastLooseKeyMessage = SRowNotAloneWithout;
            }
            Parameters.erase(Parameters.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        // A key held only as its nearest value could find another row (or,
        // compared as a double, none while a check finds one): refused. A
        // date read as null is marked so too; it is looked for below.
        if (FWhereIsKey && !emptyDate && !OldRowAccessor->IsExact(column))
            throw EDsSQLException(Format(SKeyNotExact, Parameters[i].ColumnName));
        // A key shown rounded matches no row, or another row's.
        if (FWhereIsKey && !OldRowAccessor->IsNull(column) && IsApproximate(column))
            throw EDsSQLException(Format(SKeyApproximate, Parameters[i].ColumnName));
        if (!result.empty()) result += " AND ";
        const TDsSQLType type = FMetadata->GetColumnType(column);
        // A time stamp shown in local time is compared so, among the
        // instants that may show it (bounds of the column itself, of two
        // parameters of the row's value); two instants may show alike, so
        // the rows found are counted first.
        const std::string quoted = QuotedColumn(Parameters[i]);
        const std::string local = type == stTimestamp && !OldRowAccessor->IsNull(column)
                                      ? LocalTimeOf(column, quoted)
                                      : std::string();
        const auto addLocalTimeBounds = [&](std::string& Condition) {
            const std::string bounds = LocalTimeBounds(quoted);
            if (bounds.empty()) return;
            Condition += bounds + " AND ";
            TDsResolverParameter value = Parameters[i];
            value.MSecsShift = 0;
            Parameters.insert(Parameters.begin() + static_cast<ptrdiff_t>(i), 2, value);
            i += 2;
        };
        // A key kept rounded is found within a millisecond either side of
        // the value kept, the bounds left out, if alone there. A bound
        // beyond the first or last moment of the calendar (of the day, for
        // a time), which no server takes or which would be written as the
        // next day's midnight, is left open: the values end within it.
        if (FWhereIsKey && !IsMatchable(column) && !OldRowAccessor->IsNull(column) &&
            (type == stTimestamp || type == stTime) && FindsRoundedTimeKeys()) {
            const double kept = KeptMSecs(*OldRowAccessor, column, type);
            const std::string key = local.empty() ? quoted : local;
            std::string condition;
            if (!local.empty()) addLocalTimeBounds(condition);
            TDsResolverParameter bound = Parameters[i];
            Parameters.erase(Parameters.begin() + static_cast<ptrdiff_t>(i));
            const size_t rangeStart = condition.size();
            if (kept - 1 >= FirstMomentMSecs(type)) {
                condition += key + " > " + ComparedParameter(column);
                bound.MSecsShift = -1;
                Parameters.insert(Parameters.begin() + static_cast<ptrdiff_t>(i++), bound);
            }
            if (kept + 1 <= LastMomentMSecs(type)) {
                condition += (condition.size() == rangeStart ? "" : " AND ") + key + " < " + ComparedParameter(column);
                bound.MSecsShift = 1;
                Parameters.insert(Parameters.begin() + static_cast<ptrdiff_t>(i++), bound);
            }
            result += "(" + condition + ")";
            FLastOtherDoubt = true;
            FLastRoundedKey = bound.ColumnName;
            FLastLooseKeyMessage = local.empty() ? SKeyNotExactTime : SRowNotAloneLocalTime;
            continue;
        }
        // A key is never null: a date read as null is one the calendar
        // lacks (an infinite one too), which IS NULL finds not or as another
        // row's; found among the values read so, if alone there.
        if (FWhereIsKey && emptyDate) {
            const std::string condition = EmptyDateKeyCondition(
                QuotedColumn(Parameters[i]), FMetadata->GetColumnType(column));
            if (!condition.empty()) {
                result += condition;
                FLastOtherDoubt = true;
                FLastRoundedKey = Parameters[i].ColumnName;
                FLastLooseKeyMessage = SKeyEmptyDate;
                Parameters.erase(Parameters.begin() + static_cast<ptrdiff_t>(i));
                continue;
            }
            // Where the server's SQL has no such condition, no value written
            // for the date matches it: refused.
            throw EDsSQLException(Format(SKeyDateNotShown, Parameters[i].ColumnName));
        }
        if (!local.empty()) {
            std::string condition;
            addLocalTimeBounds(condition);
            result += "(" + condition + local + "=" + ComparedParameter(column) + ")";
            FLastOtherDoubt = true;
            if (FLastRoundedKey.empty()) {
                FLastRoundedKey = Parameters[i].ColumnName;
                FLastLooseKeyMessage = SRowNotAloneLocalTime;
            }
            ++i;
            continue;
        }
        result += quoted;
        if (OldRowAccessor->IsNull(column)) {
            result += " IS NULL ";
            // A server may keep null in a key column (SQLite, in a primary
            // key that is no row id), in several rows: the key then finds
            // them all, so the rows found are counted first.
            if (FWhereHasKey && std::find(FKeyColumns.begin(), FKeyColumns.end(), column) != FKeyColumns.end()) {
                FLastOtherDoubt = true;
                if (FLastRoundedKey.empty()) {
                    FLastRoundedKey = Parameters[i].ColumnName;
                    FLastLooseKeyMessage = SKeyNullNotAlone;
                }
            }
            Parameters.erase(Parameters.begin() + static_cast<ptrdiff_t>(i));
        } else {
            result += "=" + ComparedParameter(column);
            ++i;
            // Without a key, values the server's "=" takes for one (texts
            // apart by case, accents or trailing blanks) would find another
            // row as well: compared again exactly, by the old value again.
            const std::string exact =
                FWhereHasKey ? std::string() : ExactComparison(column, QuotedColumn(Parameters[i - 1]));
            if (!exact.empty()) {
                result += " AND " + exact;
                Parameters.insert(Parameters.begin() + static_cast<ptrdiff_t>(i), Parameters[i - 1]);
                ++i;
            } else if (!FWhereHasKey && ComparesLoosely(column)) {
                // Else the rows found are counted first.
                FLooseTexts.push_back(column);
                if (FLastRoundedKey.empty()) {
                    FLastRoundedKey = Parameters[i - 1].ColumnName;
                    FLastLooseKeyMessage = SRowNotAloneLoose;
                }
            }
        }
    }
    // Without a condition the statement would reach every row.
    if (result.empty()) throw EDsSQLException(SCanNotUpdateThisQueryType);
    return " WHERE " + result;
}

std::string TDsGenericCachedResolver::FormStatement(TDsRowUpdateType UpdateType,
                                                    TDsRowAccessor* OldRowAccessor,
                                                    TDsRowAccessor* NewRowAccessor,
                                                    TDsResolverParameters& Parameters) {
    Parameters.clear();
    const std::string table = DefineTableName();
    auto joinColumns = [&](const char* Suffix) {
        std::string result;
        for (const TDsResolverParameter& parameter : Parameters) {
            if (!result.empty()) result += ",";
            result += QuotedColumn(parameter) + Suffix;
        }
        return result;
    };
    // An UPDATE or DELETE without a WHERE clause would reach every row.
    auto addWhereColumns = [&]() {
        const size_t first = Parameters.size();
        FLastRoundedKey.clear();
        FLooseTexts.clear();
        FLastOtherDoubt = false;
        DefineWhereKeyColumns(Parameters);
        if (Parameters.size() == first) throw EDsSQLException(SCanNotUpdateThisQueryType);
        FLastWhereClause = FormWhereClause(Parameters, first, OldRowAccessor);
        // Rows told apart only by a column no WHERE clause compares (a
        // text or binary stream) are all found by the others: counted first.
        if (!FWhereHasKey && !FLeftOutColumn.empty()) {
            FLastOtherDoubt = true;
            if (FLastRoundedKey.empty()) {
                FLastRoundedKey = FLeftOutColumn;
                FLastLooseKeyMessage = SRowNotAloneWithout;
            }
        }
        FLastWhereFirst = first;
        FLastTable = table;
        return FLastWhereClause;
    };

    switch (UpdateType) {
        case utInserted: {
            DefineInsertColumns(Parameters);
            if (Parameters.empty()) return {};
            std::string marks;
            for (size_t i = 0; i < Parameters.size(); ++i) marks += i == 0 ? "?" : ",?";
            return Format("INSERT INTO %s (%s) VALUES (%s)", table, joinColumns(""), marks);
        }
        case utModified: {
            DefineUpdateColumns(Parameters, OldRowAccessor, NewRowAccessor);
            if (Parameters.empty()) return {};
            std::string assignments;
            for (const TDsResolverParameter& parameter : Parameters) {
                if (!assignments.empty()) assignments += ",";
                const std::string quoted = QuotedColumn(parameter);
                assignments += quoted + "=" + AssignedParameter(parameter.ColumnIndex, quoted, *OldRowAccessor,
                                                                *NewRowAccessor);
            }
            return Format("UPDATE %s SET %s", table, assignments) + addWhereColumns();
        }
        case utDeleted: return Format("DELETE FROM %s", table) + addWhereColumns();
        default: return {};
    }
}

std::string TDsGenericCachedResolver::AssignedParameter(int32_t ColumnIndex, const std::string& QuotedColumn,
                                                        TDsRowAccessor& Old, TDsRowAccessor& New) {
    const TDsSQLType type = FMetadata->GetColumnType(ColumnIndex);
    if ((type != stTimestamp && type != stTime) || IsMatchable(ColumnIndex) || Old.IsNull(ColumnIndex) ||
        New.IsNull(ColumnIndex) || !Old.IsExact(ColumnIndex))
        return "?";
    const int32_t oldMSec = MSecOfSecond(Old, ColumnIndex, type);
    if (oldMSec < 0 || oldMSec != MSecOfSecond(New, ColumnIndex, type)) return "?";
    return SubMillisecondsKept(ColumnIndex, QuotedColumn, oldMSec);
}

std::string TDsGenericCachedResolver::FormCalculateStatement(const TDsResolverParameters& Columns) {
    std::string result;
    for (const TDsResolverParameter& column : Columns) {
        result += result.empty() ? "SELECT " : ",";
        result += column.DefaultValue.empty() ? "NULL" : column.DefaultValue;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Posting

void TDsGenericCachedResolver::FillParameter(IDsPreparedStatement& Statement, int32_t Index,
                                             const TDsResolverParameter& Parameter,
                                             TDsRowAccessor& Row) {
    const int32_t column = Parameter.ColumnIndex;
    const TDsSQLType type = FMetadata->GetColumnType(column);
    bool isNull = false;
    const auto held = [&](double Value) {
        if (!isNull && std::isnan(Value) && !HoldsNotANumber(column))
            throw EDsSQLException(Format(SNotANumberNotHeld, Parameter.ColumnName));
        return Value;
    };
    switch (type) {
        case stBoolean: Statement.SetBoolean(Index, Row.GetBoolean(column, isNull)); break;
        case stByte: Statement.SetByte(Index, Row.GetByte(column, isNull)); break;
        case stShort: Statement.SetShort(Index, Row.GetShort(column, isNull)); break;
        case stInteger: Statement.SetInt(Index, Row.GetInt(column, isNull)); break;
        case stLong: Statement.SetLong(Index, Row.GetLong(column, isNull)); break;
        case stFloat: Statement.SetFloat(Index, static_cast<float>(held(Row.GetFloat(column, isNull)))); break;
        case stDouble: Statement.SetDouble(Index, held(Row.GetDouble(column, isNull))); break;
        // A decimal goes by its exact text; an infinity or not a number,
        // whose text is no number, as the float it is.
        case stBigDecimal: {
            const std::string text = Row.GetString(column, isNull);
            if (isNull) break;
            if (IsNumberText(text))
                Statement.SetBigDecimalText(Index, text);
            else
                Statement.SetBigDecimal(Index, held(static_cast<double>(Row.GetBigDecimal(column, isNull))));
            break;
        }
        case stString: Statement.SetString(Index, Row.GetString(column, isNull)); break;
        case stUnicodeString:
            Statement.SetUnicodeString(Index, Row.GetUnicodeString(column, isNull));
            break;
        case stBytes: Statement.SetBytes(Index, Row.GetBytes(column, isNull)); break;
        case stDate: Statement.SetDate(Index, Row.GetDate(column, isNull)); break;
        case stTime: {
            TDateTime value = Row.GetTime(column, isNull);
            if (!isNull && Parameter.MSecsShift != 0)
                value = (KeptMSecs(Row, column, type) + Parameter.MSecsShift) / MSecsPerDay;
            Statement.SetTime(Index, value);
            break;
        }
        case stTimestamp: {
            TDateTime value = Row.GetTimestamp(column, isNull);
            if (!isNull && Parameter.MSecsShift != 0)
                value = MSecsToDateTime(KeptMSecs(Row, column, type) + Parameter.MSecsShift);
            Statement.SetTimestamp(Index, value);
            break;
        }
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream: Statement.SetBlob(Index, type, Row.GetBlob(column, isNull)); break;
        default: break;
    }
    if (isNull) Statement.SetNull(Index, type);
}

void TDsGenericCachedResolver::PostUpdates(const IDsCachedResultSetPtr& Sender,
                                           TDsRowUpdateType UpdateType,
                                           TDsRowAccessor* OldRowAccessor,
                                           TDsRowAccessor* NewRowAccessor) {
    // A row inserted and deleted again before posting never reached the server.
    if (UpdateType == utDeleted && OldRowAccessor->GetRowBuffer() &&
        OldRowAccessor->GetRowBuffer()->UpdateType == utInserted)
        return;
    if (UpdateType != utInserted && UpdateType != utModified && UpdateType != utDeleted) return;

    FServerMadeUnread = false;
    CheckServerMadeUntouched(UpdateType, OldRowAccessor, NewRowAccessor);
    TDsResolverParameters parameters;
    std::string sql = FormStatement(UpdateType, OldRowAccessor, NewRowAccessor, parameters);
    // Of the rows within the rounding of a key, the row's own must be
    // alone. A WHERE clause without the table's key may find rows alike in
    // every column compared as well: one of them alone is changed, by the
    // server's own means, else the change is refused. Never do two rows
    // change for one.
    // Without a key the rows are counted within the statement itself where
    // the server allows it (FindsRowAloneInStatement): a row made alike by
    // another connection between a count and the change could not be told
    // from the row's own. Such a change that reached no row is looked at
    // after.
    TDsResolverParameters guardedParameters;
    std::string guardedHead;
    bool guarded = false;
    if (!sql.empty() && UpdateType != utInserted) {
        const std::string oneRowSuffix = FWhereHasKey ? std::string() : OneRowSuffix();
        if (FLastRoundedKey.empty() && !FWhereHasKey && oneRowSuffix.empty() && FindsRowAloneInStatement()) {
            guarded = true;
            guardedParameters = parameters;
            for (size_t i = FLastWhereFirst; i < parameters.size(); ++i) guardedParameters.push_back(parameters[i]);
            guardedHead = sql.substr(0, sql.size() - FLastWhereClause.size());
            sql = guardedHead + " WHERE (" +
                  FLastWhereClause.substr(std::string(" WHERE ").size()) + ") AND (SELECT COUNT(*) FROM " +
                  FLastTable + FLastWhereClause + ")=1";
        } else if (!FLastRoundedKey.empty() || (!FWhereHasKey && oneRowSuffix.empty())) {
            const int64_t found = CountMatchingRows(parameters, *OldRowAccessor);
            if (found == 0)
                throw EDsSQLException(UpdateType == utDeleted ? SRowNotFoundForDelete
                                                              : SRowNotFoundForUpdate);
            // Texts the server compares loosely found in more rows are
            // refused, unless each row found holds the very same texts:
            // then they are rows alike, one of which is changed alone.
            const bool alike = found > 1 && !FLastRoundedKey.empty() && !FLastOtherDoubt &&
                               FLastLooseKeyMessage == SRowNotAloneLoose && !FLooseTexts.empty() &&
                               FoundRowsHoldLooseTextsAlike(parameters, *OldRowAccessor);
            if (found > 1 && !FLastRoundedKey.empty() && !alike)
                throw EDsSQLException(Format(FLastLooseKeyMessage, FLastRoundedKey));
            if (found > 1 && !oneRowSuffix.empty()) {
                sql += oneRowSuffix;
            } else if (found > 1) {
                const std::string where = OneRowWhereClause(FLastTable, FLastWhereClause);
                if (where.empty()) throw EDsSQLException(SRowNotAloneAlike);
                sql = sql.substr(0, sql.size() - FLastWhereClause.size()) + where;
            }
        } else {
            sql += oneRowSuffix;
        }
    }
    // The values the server makes, and those it may have rounded, are read
    // back into the row, where it gives them back: a new row shows its key,
    // a field what was stored, and the next change finds the row by what the
    // server holds.
    std::vector<int32_t> returned;
    std::string returningText;
    if (UpdateType != utDeleted) {
        std::vector<int32_t> wanted = ServerMadeColumns();
        for (const int32_t column : ColumnsStoredRounded(UpdateType, OldRowAccessor, NewRowAccessor))
            if (std::find(wanted.begin(), wanted.end(), column) == wanted.end()) wanted.push_back(column);
        std::string columns;
        for (const int32_t column : wanted)
            columns += (columns.empty() ? "" : ",") + IdentifierConvertor()->Quote(FMetadata->GetColumnName(column));
        const std::string returning = columns.empty() ? std::string() : ReturningClause(columns);
        if (!returning.empty()) {
            returned = wanted;
            // A new row of nothing but what the server makes.
            if (sql.empty() && UpdateType == utInserted) sql = "INSERT INTO " + DefineTableName() + " DEFAULT VALUES";
            if (!sql.empty()) sql += returning;
            returningText = returning;
        }
    }
    if (sql.empty()) return;

    const auto execute = [&](const std::string& Text, const TDsResolverParameters& Parameters) -> int32_t {
        IDsPreparedStatementPtr statement = FConnection->PrepareStatement(Text);
        for (size_t i = 0; i < Parameters.size(); ++i) {
            const TDsResolverParameter& parameter = Parameters[i];
            const auto index = static_cast<int32_t>(i + 1);
            if (FCalcDefaults)
                statement->SetDefaultValue(index, FMetadata->GetDefaultValue(parameter.ColumnIndex));
            FillParameter(*statement, index, parameter,
                          parameter.NewValue ? *NewRowAccessor : *OldRowAccessor);
        }
        int32_t count = 0;
        if (returned.empty()) return statement->ExecuteUpdatePrepared();
        // The rows changed come back, the values of the first read.
        IDsResultSetPtr rows = statement->ExecuteQueryPrepared();
        try {
            while (rows && rows->Next())
                if (++count == 1)
                    for (size_t i = 0; i < returned.size(); ++i)
                        CopyResultValue(*rows, static_cast<int32_t>(i + 1), *NewRowAccessor, returned[i],
                                        FMetadata->GetColumnType(returned[i]));
        } catch (...) {
            if (rows) rows->Close();
            throw;
        }
        if (rows) rows->Close();
        if (FConnection->GetAutoCommit()) FConnection->Commit();
        return count;
    };

    // Only the query statement's own properties count here.
    bool validateUpdateCount = false;
    if (IDsStatementPtr query = Sender ? Sender->GetStatement() : nullptr)
        if (const TStrings* properties = query->GetParameters())
            validateUpdateCount = TextToBoolean(properties->GetValue("ValidateUpdateCount"));

    // The values read back go into the row before the statement is done
    // (its commit may still be refused, for a lock): a statement that
    // fails leaves the row as it was, so that the change is made again from
    // what the caller gave, not from values of a change never stored (a
    // column the server makes then counted as written by the caller).
    TDsRowBuffer* rowBefore = nullptr;
    if (!returned.empty() && NewRowAccessor->GetRowBuffer()) {
        NewRowAccessor->AllocBuffer(rowBefore);
        NewRowAccessor->CloneBuffer(NewRowAccessor->GetRowBuffer(), rowBefore);
    }
    struct TRowBefore {
        TDsRowAccessor& Row;
        TDsRowBuffer* Buffer;
        ~TRowBefore() { Row.DisposeBuffer(Buffer); }
    } keptRow{*NewRowAccessor, rowBefore};
    const auto executeWhole = [&](const std::string& Text, const TDsResolverParameters& Parameters) {
        try {
            return execute(Text, Parameters);
        } catch (...) {
            if (rowBefore) NewRowAccessor->CopyBuffer(rowBefore, NewRowAccessor->GetRowBuffer());
            throw;
        }
    };

    int32_t updateCount = executeWhole(sql, guarded ? guardedParameters : parameters);
    if (guarded && updateCount == 0) {
        // Not found alone: gone, or rows alike, one of which changes by the
        // server's own address of it, in one statement again.
        if (CountMatchingRows(parameters, *OldRowAccessor) == 0)
            throw EDsSQLException(UpdateType == utDeleted ? SRowNotFoundForDelete : SRowNotFoundForUpdate);
        const std::string where = OneRowWhereClause(FLastTable, FLastWhereClause);
        if (where.empty()) throw EDsSQLException(SRowNotAloneAlike);
        updateCount = executeWhole(guardedHead + where + returningText, parameters);
        // These servers count the rows found: none is a row gone meanwhile.
        if (updateCount == 0)
            throw EDsSQLException(UpdateType == utDeleted ? SRowNotFoundForDelete : SRowNotFoundForUpdate);
    }
    // A change that reached no row is lost: the row was changed or deleted
    // since it was read, or its values cannot be matched exactly.
    if (updateCount == 0 && UpdateType == utDeleted) throw EDsSQLException(SRowNotFoundForDelete);
    if (updateCount == 0 && UpdateType == utModified &&
        !RowStillMatches(parameters, *OldRowAccessor))
        throw EDsSQLException(SRowNotFoundForUpdate);
    if (validateUpdateCount && updateCount > 1)
        throw EDsSQLException(Format(SUpdateSQLRecordCount, updateCount));
    // What the server made (a generated or computed column) and gave not
    // back is unknown to the row: the next change finds the row without
    // it, as a value read otherwise than stored. An identity keeps its
    // value once made, which a driver reads for a new row itself.
    if (returned.empty() && UpdateType != utDeleted)
        for (const int32_t column : ServerMadeColumns())
            if (!FMetadata->IsAutoIncrement(column)) {
                NewRowAccessor->MarkInexact(column);
                FServerMadeUnread = true;
            }
}

TDsGenericCachedResolver::TReadBack TDsGenericCachedResolver::ReadColumnsBack(
    TDsRowAccessor& Row, const std::vector<int32_t>& Columns, const std::vector<int32_t>& LeftOut,
    const std::string& Tail) {
    std::string selected;
    for (const int32_t column : Columns)
        selected += (selected.empty() ? "" : ",") + IdentifierConvertor()->Quote(FMetadata->GetColumnName(column));
    if (Columns.empty()) return rbNoRow;

    // The WHERE clause of an UPDATE by the row's values now; the columns
    // marked unread are left out of a clause of every column.
    const std::string roundedKey = FLastRoundedKey;
    const char* const looseKeyMessage = FLastLooseKeyMessage;
    const std::vector<int32_t> looseTexts = FLooseTexts;
    const bool otherDoubt = FLastOtherDoubt;
    TDsResolverParameters parameters;
    std::string where;
    try {
        FLastRoundedKey.clear();
        DefineWhereKeyColumns(parameters);
        parameters.erase(std::remove_if(parameters.begin(), parameters.end(),
                                        [&](const TDsResolverParameter& Parameter) {
                                            return std::find(LeftOut.begin(), LeftOut.end(),
                                                             Parameter.ColumnIndex) != LeftOut.end();
                                        }),
                         parameters.end());
        if (!parameters.empty()) where = FormWhereClause(parameters, 0, &Row);
    } catch (const EDsSQLException&) {
        where.clear();
    }
    FLastRoundedKey = roundedKey;
    FLastLooseKeyMessage = looseKeyMessage;
    FLooseTexts = looseTexts;
    FLastOtherDoubt = otherDoubt;
    if (where.empty()) return rbNoRow;

    TReadBack result = rbNoRow;
    try {
        IDsPreparedStatementPtr statement =
            FConnection->PrepareStatement("SELECT " + selected + " FROM " + DefineTableName() + where + Tail);
        for (size_t i = 0; i < parameters.size(); ++i)
            FillParameter(*statement, static_cast<int32_t>(i + 1), parameters[i], Row);
        IDsResultSetPtr rows = statement->ExecuteQueryPrepared();
        try {
            if (rows && rows->Next()) {
                for (size_t i = 0; i < Columns.size(); ++i)
                    CopyResultValue(*rows, static_cast<int32_t>(i + 1), Row, Columns[i],
                                    FMetadata->GetColumnType(Columns[i]));
                // Another row alike may hold other values.
                result = rows->Next() ? rbDoubt : rbRead;
            }
        } catch (...) {
            if (rows) rows->Close();
            throw;
        }
        if (rows) rows->Close();
        statement->Close();
    } catch (const std::exception&) {
        return rbDoubt;
    }
    return result;
}

bool TDsGenericCachedResolver::RowStillMatches(const TDsResolverParameters& Parameters,
                                               TDsRowAccessor& OldRow) {
    // Some servers count the rows an UPDATE changed, not those it found: a
    // row whose new values equal the stored ones counts 0 though it is there.
    return CountMatchingRows(Parameters, OldRow) > 0;
}

int64_t TDsGenericCachedResolver::CountMatchingRows(const TDsResolverParameters& Parameters,
                                                   TDsRowAccessor& OldRow) {
    IDsPreparedStatementPtr statement =
        FConnection->PrepareStatement("SELECT COUNT(*) FROM " + FLastTable + FLastWhereClause);
    for (size_t i = FLastWhereFirst; i < Parameters.size(); ++i)
        FillParameter(*statement, static_cast<int32_t>(i - FLastWhereFirst + 1), Parameters[i],
                      OldRow);
    IDsResultSetPtr rows = statement->ExecuteQueryPrepared();
    const int64_t count = rows && rows->Next() ? rows->GetLong(1) : 0;
    if (rows) rows->Close();
    statement->Close();
    return count;
}

bool TDsGenericCachedResolver::FoundRowsHoldLooseTextsAlike(const TDsResolverParameters& Parameters,
                                                           TDsRowAccessor& OldRow) {
    std::string columns;
    for (const int32_t column : FLooseTexts)
        columns += (columns.empty() ? "" : ",") + IdentifierConvertor()->Quote(FMetadata->GetColumnName(column));
    IDsPreparedStatementPtr statement =
        FConnection->PrepareStatement("SELECT " + columns + " FROM " + FLastTable + FLastWhereClause);
    for (size_t i = FLastWhereFirst; i < Parameters.size(); ++i)
        FillParameter(*statement, static_cast<int32_t>(i - FLastWhereFirst + 1), Parameters[i], OldRow);
    IDsResultSetPtr rows = statement->ExecuteQueryPrepared();
    bool alike = true;
    try {
        while (alike && rows && rows->Next())
            for (size_t i = 0; alike && i < FLooseTexts.size(); ++i) {
                bool isNull = false;
                const std::string own = OldRow.GetString(FLooseTexts[i], isNull);
                alike = !isNull && !rows->IsNull(static_cast<int32_t>(i + 1)) &&
                        rows->GetString(static_cast<int32_t>(i + 1)) == own;
            }
    } catch (...) {
        if (rows) rows->Close();
        throw;
    }
    if (rows) rows->Close();
    statement->Close();
    return alike;
}

void TDsGenericCachedResolver::CalculateDefaults(const IDsCachedResultSetPtr& Sender,
                                                 TDsRowAccessor* RowAccessor) {
    TDsResolverParameters columns;
    for (int32_t i = 1; i <= FMetadata->GetColumnCount(); ++i) {
        // A time finer than a row keeps is left to the server, as a decimal
        // of more digits is below.
        if (!RowAccessor->IsNull(i) || !HasTable(i) || !IsMatchable(i)) continue;
        if (!FCalcDefaults && !DefaultAlwaysCalculated(i)) continue;
        const std::string defaultValue = FMetadata->GetDefaultValue(i);
        if (!defaultValue.empty())
            columns.emplace_back(i, FMetadata->GetColumnName(i), FMetadata->GetColumnType(i), true,
                                 defaultValue);
    }
    const std::string sql = FormCalculateStatement(columns);
    if (sql.empty()) return;

    IDsStatementPtr statement = FConnection->CreateStatement();
    IDsResultSetPtr result = statement->ExecuteQuery(sql);
    try {
        if (result->Next()) {
            const auto count =
                std::min<size_t>(columns.size(), result->GetMetadata()->GetColumnCount());
            for (size_t i = 0; i < count; ++i) {
                const int32_t from = static_cast<int32_t>(i + 1);
                const int32_t to = columns[i].ColumnIndex;
                try {
                    if (!CopyResultValue(*result, from, *RowAccessor, to, columns[i].ColumnType))
                        continue;  // the other streams keep their value
                    // A default of more digits than a row keeps is left to
                    // the server, which writes it whole.
                    if (!RowAccessor->IsExact(to)) RowAccessor->SetNull(to);
                } catch (const std::exception&) {
                    // A default that does not fit its column leaves it as it was.
                }
            }
        }
    } catch (...) {
        result->Close();
        statement->Close();
        throw;
    }
    result->Close();
    statement->Close();
}

bool TDsGenericCachedResolver::CopyResultValue(IDsResultSet& Result, int32_t From, TDsRowAccessor& Row,
                                               int32_t To, TDsSQLType Type) {
    switch (Type) {
        case stBoolean: Row.SetBoolean(To, Result.GetBoolean(From)); break;
        case stByte: Row.SetByte(To, Result.GetByte(From)); break;
        case stShort: Row.SetShort(To, Result.GetShort(From)); break;
        case stInteger: Row.SetInt(To, Result.GetInt(From)); break;
        case stLong: Row.SetLong(To, Result.GetLong(From)); break;
        case stFloat: Row.SetFloat(To, Result.GetFloat(From)); break;
        case stDouble: Row.SetDouble(To, Result.GetDouble(From)); break;
        case stBigDecimal: {
            // A decimal read as one is kept by its text, every digit.
            const TDsSQLType read = Result.GetMetadata()->GetColumnType(From);
            if (read == stBigDecimal || read == stString || (read >= stByte && read <= stLong))
                Row.SetString(To, Result.GetString(From));
            else
                Row.SetBigDecimal(To, Result.GetBigDecimal(From));
            break;
        }
        case stString:
        case stAsciiStream: Row.SetString(To, Result.GetString(From)); break;
        case stUnicodeString: Row.SetUnicodeString(To, Result.GetUnicodeString(From)); break;
        case stBytes: Row.SetBytes(To, Result.GetBytes(From)); break;
        case stDate: Row.SetDate(To, Result.GetDate(From)); break;
        case stTime: Row.SetTime(To, Result.GetTime(From)); break;
        case stTimestamp: Row.SetTimestamp(To, Result.GetTimestamp(From)); break;
        default: return false;
    }
    if (Result.WasNull()) Row.SetNull(To);
    return true;
}

bool TDsGenericCachedResolver::IsServerMade(int32_t ColumnIndex) {
    // The result's metadata takes its column's flags from the catalogue,
    // but may call a column not writable for its type alone: the
    // catalogue's own row of the column settles it.
    if (!HasTable(ColumnIndex) || !HasName(ColumnIndex) || FMetadata->IsWritable(ColumnIndex)) return false;
    const IDsDatabaseMetadataPtr& catalogue = GetDatabaseMetadata();
    if (!catalogue) return false;
    const std::string table = FMetadata->GetTableName(ColumnIndex);
    const std::string column = FMetadata->GetColumnName(ColumnIndex);
    IDsResultSetPtr columns = catalogue->GetColumns(FMetadata->GetCatalogName(ColumnIndex),
                                                    FMetadata->GetSchemaName(ColumnIndex),
                                                    catalogue->AddEscapeCharToWildcards(table), "");
    bool serverMade = false;
    while (columns && columns->Next())
        if (columns->GetStringByName("TABLE_NAME") == table && columns->GetStringByName("COLUMN_NAME") == column)
            serverMade = !columns->GetBooleanByName("WRITABLE");
    return serverMade;
}

const std::vector<int32_t>& TDsGenericCachedResolver::ServerMadeColumns() {
    if (!FServerMadeColumnsDefined) {
        for (int32_t i = 1; i <= FMetadata->GetColumnCount(); ++i)
            if (IsServerMade(i)) FServerMadeColumns.push_back(i);
        FServerMadeColumnsDefined = true;
    }
    return FServerMadeColumns;
}

void TDsGenericCachedResolver::CheckServerMadeUntouched(TDsRowUpdateType UpdateType,
                                                        TDsRowAccessor* OldRowAccessor,
                                                        TDsRowAccessor* NewRowAccessor) {
    if (UpdateType != utInserted && UpdateType != utModified) return;
    for (const int32_t column : ServerMadeColumns()) {
        const bool given = UpdateType == utInserted ? !NewRowAccessor->IsNull(column)
                                                    : Written(*OldRowAccessor, *NewRowAccessor, column);
        if (given) throw EDsSQLException(Format(SValueServerMade, FMetadata->GetColumnName(column)));
    }
}

void TDsGenericCachedResolver::UpdateAutoIncrementFields(const IDsCachedResultSetPtr& Sender,
                                                         TDsRowUpdateType UpdateType,
                                                         TDsRowAccessor* OldRowAccessor,
                                                         TDsRowAccessor* NewRowAccessor,
                                                         const IDsCachedResolverPtr& Resolver) {}

int32_t TDsGenericCachedResolver::GetAutoColumnIndex() {
    if (FAutoColumnIndex >= 0) return FAutoColumnIndex;
    FAutoColumnIndex = 0;
    for (int32_t i = 1; i <= FMetadata->GetColumnCount(); ++i) {
        const TDsSQLType type = FMetadata->GetColumnType(i);
        if (FMetadata->IsAutoIncrement(i) && type >= stByte && type <= stLong) {
            FAutoColumnIndex = i;
            break;
        }
    }
    return FAutoColumnIndex;
}
