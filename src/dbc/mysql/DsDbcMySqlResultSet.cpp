#include "dbc/mysql/DsDbcMySqlResultSet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "dbc/DsDbcCache.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/DsCellText.h"
#include "dbc/mysql/DsDbcMySql.h"
#include "dbc/mysql/DsDbcMySqlUtils.h"
#include "rtl/DateUtils.h"

namespace {

// Field flags.
constexpr unsigned int NOT_NULL_FLAG = 1;
constexpr unsigned int UNSIGNED_FLAG = 32;
constexpr unsigned int AUTO_INCREMENT_FLAG = 512;
constexpr unsigned int TIMESTAMP_FLAG = 1024;
// The field type of a BIT column, whose values come as their bytes.
constexpr int MySQLBitType = 16;
// The field type of a TIME column, read as its text.
constexpr int MySQLTimeType = 11;

IDsDatabaseMetadataPtr StatementDatabaseMetadata(const IDsStatementPtr& Statement) {
    IDsConnectionPtr connection = Statement ? Statement->GetConnection() : nullptr;
    return connection ? connection->GetMetadata() : nullptr;
}

// The text matches "????-??-??*": a date at its start.
bool StartsWithDate(std::string_view Text) {
    return Text.size() >= 10 && Text[4] == '-' && Text[7] == '-';
}

// The text matches "*??:??:??*": a time somewhere in it.
bool ContainsTime(std::string_view Text) {
    for (size_t p = 0; p + 8 <= Text.size(); ++p)
        if (Text[p + 2] == ':' && Text[p + 5] == ':') return true;
    return false;
}

TDateTime ReadDateTime(std::string_view Text, bool SqlForm) {
    return SqlForm ? AnsiSqlDateToDateTime(Text) : TimestampStrToDateTime(Text);
}

// A plain decimal integer ("-" and up to Digits digits, as the server
// sends them) read in place; false for any other text, which the general
// reading takes.
template <typename T, int Digits>
bool ReadPlainInteger(const char* Text, T& Value) {
    const char* p = Text;
    const bool negative = *p == '-';
    if (negative) ++p;
    // Unsigned, so that a longer text wraps harmlessly before it is refused.
    uint64_t value = 0;
    const char* first = p;
    for (unsigned digit; (digit = static_cast<unsigned>(*p - '0')) <= 9; ++p) value = value * 10 + digit;
    const ptrdiff_t count = p - first;
    if (*p != '\0' || count == 0 || count > Digits) return false;
    const T magnitude = static_cast<T>(value);
    Value = negative ? -magnitude : magnitude;
    return true;
}

// A number text read with "." as decimal point. Plain decimals of up to 19
// digits are read directly: the integer of their digits divided by a power of
// ten that the extended type holds exactly is the correctly rounded value,
// the same that SqlStrToFloatDef gives; any other text goes to it. As a
// double, what that value rounds to: for up to 15 digits with
// at most 4 decimals, the double quotient of the same two numbers (both
// exact in a double, and the extended quotient then lies too far from a
// midpoint of doubles to round differently).
template <typename T>
T ReadNumber(const char* Text, size_t Length) {
    static constexpr long double PowersOfTen[] = {
        1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
        1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
    static constexpr double DoublePowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4};
    bool negative;
    uint64_t mantissa;
    size_t decimals;
    if (!DsCellText::ReadPlainDigits(Text, Length, negative, mantissa, decimals))
        return static_cast<T>(SqlStrToFloatDef(Text, 0));
    if constexpr (std::is_same_v<T, double>) {
        // A mantissa below 10^15 (so below 2^53) is exact in a double.
        if (mantissa < 1000000000000000u && decimals <= 4) {
            const double value = static_cast<double>(mantissa) / DoublePowersOfTen[decimals];
            return negative ? -value : value;
        }
    }
    const long double value = static_cast<long double>(mantissa) / PowersOfTen[decimals];
    return static_cast<T>(negative ? -value : value);
}

long double ReadFloat(const char* Text) { return ReadNumber<long double>(Text, std::strlen(Text)); }
double ReadDouble(const char* Text) { return ReadNumber<double>(Text, std::strlen(Text)); }
// A text whose length the client gave (a zero byte inside it goes to
// SqlStrToFloatDef, which ends the text there).
double ReadDouble(const char* Text, size_t Length) { return ReadNumber<double>(Text, Length); }

// The integer readers above for a text whose length the client gave, the
// digits taken eight at a time where there are as many: the same values,
// and the readers above for any text these do not read (one with a zero
// byte inside it among them).
template <typename T, size_t Digits>
[[gnu::always_inline]] inline bool ReadPlainInteger(const char* Text, size_t Length, T& Value) {
    const bool negative = Length != 0 && Text[0] == '-';
    const size_t count = Length - (negative ? 1 : 0);
    if (count == 0 || count > Digits) return false;
    uint64_t value = 0;
    if (!DsCellText::AppendDigitRun(Text + (negative ? 1 : 0), count, value)) return false;
    const T magnitude = static_cast<T>(value);
    Value = negative ? -magnitude : magnitude;
    return true;
}

// A decimal column's text in the form the server sends for the column's
// Scale (1 to 18), "[-]digits.digits" with Scale digits after the point and
// at most 18 in all, below 2^55 as an integer: the unscaled value and scale
// that TDsRowAccessor::FillDecimalTextAt reads from it (the fraction's
// trailing zeros dropped); false for any other text, which it reads.
[[gnu::always_inline]] inline bool ReadScaledDecimal(const char* Text, size_t Length, size_t Scale,
                                                     int64_t& Unscaled, int32_t& TrimmedScale) {
    const size_t sign = Length != 0 && Text[0] == '-' ? 1 : 0;
    if (Length < sign + Scale + 1) return false;
    const size_t point = Length - Scale - 1;
    const size_t whole = point - sign;
    if (Text[point] != '.' || whole + Scale > 18) return false;
    size_t kept = Scale;
    while (kept != 0 && Text[point + kept] == '0') --kept;
    // Few digits, as a rule: one by one.
    uint64_t magnitude = 0;
    unsigned digit;
    for (size_t i = sign; i < point; ++i) {
        if ((digit = static_cast<unsigned char>(Text[i]) - unsigned{'0'}) > 9) return false;
        magnitude = magnitude * 10 + digit;
    }
    for (size_t i = point + 1; i <= point + kept; ++i) {
        if ((digit = static_cast<unsigned char>(Text[i]) - unsigned{'0'}) > 9) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (magnitude >= (uint64_t{1} << 55)) return false;
    Unscaled = sign != 0 ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    TrimmedScale = static_cast<int32_t>(kept);
    return true;
}

// The conversions of a column's text (never null) that the getters and
// ReadRow share. A date or time reader also tells whether the text reads as
// null.
bool TextToBoolean(const char* Text) {
    const std::string_view text(Text);
    if (SameText(text, "Y") || SameText(text, "YES") || SameText(text, "T") ||
        SameText(text, "TRUE"))
        return true;
    return StrToIntDef(text, 0) != 0;
}

int32_t TextToInt(const char* Text) {
    int32_t number;
    return ReadPlainInteger<int32_t, 9>(Text, number) ? number : StrToIntDef(Text, 0);
}

int64_t TextToLong(const char* Text) {
    int64_t number;
    return ReadPlainInteger<int64_t, 18>(Text, number) ? number : StrToInt64Def(Text, 0);
}

// The general reading of the two below, out of their line.
[[gnu::noinline, gnu::cold]] int32_t TextToIntAny(const char* Text) { return TextToInt(Text); }
[[gnu::noinline, gnu::cold]] int64_t TextToLongAny(const char* Text) { return TextToLong(Text); }

[[gnu::always_inline]] inline int32_t TextToInt(const char* Text, size_t Length) {
    int32_t number;
    return ReadPlainInteger<int32_t, 9>(Text, Length, number) ? number : TextToIntAny(Text);
}

[[gnu::always_inline]] inline int64_t TextToLong(const char* Text, size_t Length) {
    int64_t number;
    return ReadPlainInteger<int64_t, 18>(Text, Length, number) ? number : TextToLongAny(Text);
}

// A zero date ("0000-00-00") and one that does not read are null; the
// date 1899-12-30 is not, though it reads as 0 too. The
// forms the server sends, told by Length (the client's length of the text,
// which ends at its first zero byte when it has one of those forms), read in
// place (a zero date reads as 0 there too), with the column's Memo.
[[gnu::noinline]] TDateTime TextToDateAny(const char* Text, bool& IsNull);

[[gnu::always_inline]] inline TDateTime TextToDate(const char* Text, size_t Length, bool& IsNull,
                                                   TDsMonthMemo* Memo) {
    TDateTime result = 0;
    if (TryReadPlainSqlDateTime(std::string_view(Text, Length), result, Memo)) {
        if (Length != 10) result = std::trunc(result);
        IsNull = result == 0 && !IsScaleDayZeroText(std::string_view(Text, Length));
        return result;
    }
    return TextToDateAny(Text, IsNull);
}

// The other forms.
TDateTime TextToDateAny(const char* Text, bool& IsNull) {
    TDateTime result = 0;
    const std::string_view text(Text);
    if (text.starts_with("0000-00-00")) {
        result = 0;
    } else {
        result = std::trunc(ReadDateTime(text, StartsWithDate(text)));
    }
    IsNull = result == 0 && !IsScaleDayZeroText(text);
    return result;
}

// A zero time ("00:00:00") is null; the time of a text with a date too is
// its day fraction.
TDateTime TextToTime(const char* Text, bool& IsNull) {
    const std::string_view text(Text);
    if (text.starts_with("00:00:00")) {
        IsNull = true;
        return 0;
    }
    IsNull = false;
    const TDateTime result = ReadDateTime(text, ContainsTime(text));
    return result - std::trunc(result);
}

[[gnu::noinline]] TDateTime TextToTimestampAny(const char* Text) {
    const std::string_view text(Text);
    return ReadDateTime(text, StartsWithDate(text));
}

[[gnu::always_inline]] inline TDateTime TextToTimestamp(const char* Text, size_t Length, bool& IsNull,
                                                        TDsMonthMemo* Memo) {
    TDateTime result = 0;
    if (!TryReadPlainSqlDateTime(std::string_view(Text, Length), result, Memo)) result = TextToTimestampAny(Text);
    // A date the calendar lacks with a time ("2020-00-10 10:00:00") reads as
    // that time of day 0, and is null as the date alone is.
    const bool dayZero = IsScaleDayZeroText(std::string_view(Text, Length));
    if (result > -1 && result < 1 && result != 0 && !dayZero) result = 0;
    IsNull = result == 0 && !dayZero;
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsMySQLResultSetMetadata

TDsSQLType TDsMySQLResultSetMetadata::GetColumnType(int32_t Column) {
    if (!IsLoaded()) {
        const auto* resultSet = dynamic_cast<const TDsMySQLResultSet*>(GetResultSet());
        if (!(resultSet && resultSet->IsStreaming())) LoadColumns();
    }
    return TDsAbstractResultSetMetadata::GetColumnType(Column);
}

uint8_t TDsMySQLResultSetMetadata::IsNullable(int32_t Column) {
    if (IsAutoIncrement(Column)) return 1;
    return TDsAbstractResultSetMetadata::IsNullable(Column);
}

bool TDsMySQLResultSetMetadata::IgnoresTrailingBlanks(int32_t Column) {
    const auto* resultSet = dynamic_cast<const TDsMySQLResultSet*>(GetResultSet());
    if (resultSet && resultSet->IsStreaming()) return false;
    return CataloguePadsWithBlanks(
        Column,
        "SELECT COLLATION_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=COALESCE(NULLIF(?,''),"
        "DATABASE()) AND TABLE_NAME=? AND COLUMN_NAME=?",
        true, [](IDsResultSet& Row) {
            const std::string collation = LowerCase(Row.GetString(1));
            return !collation.empty() && collation != "binary" && collation.find("nopad") == std::string::npos &&
                   collation.find("_0900_") == std::string::npos;
        });
}

// ---------------------------------------------------------------------------
// TDsMySQLResultShapes

namespace {

// Field Index of Result, as DescribeColumns reads it.
PMYSQL_FIELD FieldAt(IDsMySQLPlainDriver& Driver, PMYSQL_RES Result, unsigned int Index) {
    Driver.FieldSeek(Result, Index);
    return Driver.FetchField(Result);
}

// Text is Kept, byte for byte (a short name, as a rule: compared in line).
bool SameBytes(const std::string& Kept, const char* Text) {
    const size_t size = Kept.size();
    const char* kept = Kept.data();
    for (size_t i = 0; i < size; ++i)
        if (kept[i] != Text[i]) return false;
    return Text[size] == '\0';
}

bool SameField(IDsMySQLPlainDriver& Driver, PMYSQL_FIELD Field, const TDsMySQLResultShapes::TField& Kept) {
    if (Driver.FieldType(Field) != Kept.Type || Driver.FieldFlags(Field) != Kept.Flags ||
        Driver.FieldLength(Field) != Kept.Length || Driver.FieldMaxLength(Field) != Kept.MaxLength ||
        Driver.FieldDecimals(Field) != Kept.Decimals || Driver.FieldCharsetNr(Field) != Kept.CharsetNr)
        return false;
    const char* name = Driver.FieldName(Field);
    const char* table = Driver.FieldTable(Field);
    return (name != nullptr) == Kept.HasName && (table != nullptr) == Kept.HasTable &&
           (!name || SameBytes(Kept.Name, name)) && (!table || SameBytes(Kept.Table, table));
}

bool SameLinks(const TDsSelectColumnLinks& A, const TDsSelectColumnLinks& B) {
    if (&A == &B) return true;
    if (A.Analysed != B.Analysed || A.Labels != B.Labels || A.Columns.size() != B.Columns.size()) return false;
    for (size_t i = 0; i < A.Columns.size(); ++i) {
        const TDsSelectColumnLinks::TLink& a = A.Columns[i];
        const TDsSelectColumnLinks::TLink& b = B.Columns[i];
        if (a.Digest != b.Digest || a.Row != b.Row || a.ColumnName != b.ColumnName) return false;
    }
    return true;
}

}  // namespace

TDsMySQLResultShapePtr TDsMySQLResultShapes::Find(IDsMySQLPlainDriver& Driver, PMYSQL_RES Result,
                                                           const TDsSelectColumnLinks& Links) {
    if (FShapes.empty()) return nullptr;
    const unsigned int count = Driver.NumFields(Result);
    for (size_t s = 0; s < FShapes.size(); ++s) {
        const TShape& shape = *FShapes[s];
        if (shape.Fields.size() != count || !SameLinks(*shape.Links, Links)) continue;
        bool same = true;
        for (unsigned int i = 0; same && i < count; ++i) {
            PMYSQL_FIELD field = FieldAt(Driver, Result, i);
            same = field && SameField(Driver, field, shape.Fields[i]);
        }
        if (!same) continue;
        // The most recent first.
        std::rotate(FShapes.begin(), FShapes.begin() + static_cast<ptrdiff_t>(s),
                    FShapes.begin() + static_cast<ptrdiff_t>(s) + 1);
        return FShapes.front();
    }
    return nullptr;
}

TDsMySQLResultShapePtr TDsMySQLResultShapes::Keep(IDsMySQLPlainDriver& Driver, PMYSQL_RES Result,
                                                           TDsSelectColumnLinksPtr Links,
                                                           std::shared_ptr<const TDsColumnInfoList> Columns) {
    auto shape = std::make_shared<TShape>();
    const unsigned int count = Driver.NumFields(Result);
    shape->Fields.reserve(std::min(count, 4096u));
    for (unsigned int i = 0; i < count; ++i) {
        PMYSQL_FIELD field = FieldAt(Driver, Result, i);
        if (!field) break;
        TField& kept = shape->Fields.emplace_back();
        const char* name = Driver.FieldName(field);
        const char* table = Driver.FieldTable(field);
        kept.HasName = name != nullptr;
        kept.HasTable = table != nullptr;
        if (name) kept.Name = name;
        if (table) kept.Table = table;
        kept.Type = Driver.FieldType(field);
        kept.Flags = Driver.FieldFlags(field);
        kept.Decimals = Driver.FieldDecimals(field);
        kept.CharsetNr = Driver.FieldCharsetNr(field);
        kept.Length = Driver.FieldLength(field);
        kept.MaxLength = Driver.FieldMaxLength(field);
    }
    shape->Links = std::move(Links);
    shape->Columns = std::move(Columns);
    // A result whose fields were not all read is described as it is, but not kept.
    if (shape->Fields.size() != count || !shape->Columns ||
        shape->Columns->GetCount() != static_cast<int32_t>(count))
        return shape;
    if (FShapes.size() >= Capacity) FShapes.pop_back();
    FShapes.insert(FShapes.begin(), shape);
    return shape;
}

// ---------------------------------------------------------------------------
// TDsMySQLResultSet

void TDsMySQLResultSet::KeepCachedColumns(const TDsCachedColumnsPtr& Columns) {
    if (!FShape || FShape->Cached || !Columns) return;
    FShape->Cached = Columns;
    FShape->Labels = FMetadata->ColumnLabels();
}

TDsMySQLResultSet::TDsMySQLResultSet(const IDsMySQLPlainDriverPtr& PlainDriver,
                                     const IDsStatementPtr& Statement, const std::string& SQL,
                                     PMYSQL Handle, bool UseResult, bool KeepRows,
                                     TDsMySQLResultShapes* Shapes)
    : TDsAbstractResultSet(Statement, SQL,
                           std::make_unique<TDsMySQLResultSetMetadata>(
                               StatementDatabaseMetadata(Statement), SQL, nullptr)),
      FHandle(Handle),
      FSQL(SQL),
      FPlainDriver(PlainDriver),
      FUseResult(UseResult),
      FKeepRows(KeepRows && !UseResult),
      FShapes(Shapes) {
    SetConcurrency(rcReadOnly);
    try {
        Open();
    } catch (...) {
        FreeResult();
        throw;
    }
}

TDsMySQLResultSet::~TDsMySQLResultSet() {
    try {
        if (!FClosed || FQueryHandle) TDsMySQLResultSet::Close();
    } catch (...) {
    }
}

void TDsMySQLResultSet::FreeResult() {
    if (FQueryHandle) FPlainDriver->FreeResult(FQueryHandle);
    FQueryHandle = nullptr;
    ClearRow();
    FKeptRows.reset();
}

void TDsMySQLResultSet::KeepAllRows() {
    const unsigned int count = FPlainDriver->NumFields(FQueryHandle);
    FKeptRows = std::make_unique<TDsTextRows>(count);
    FKeptValues.assign(count, nullptr);
    FKeptLengths.assign(count, 0);
    int64_t total = 0;
    IDsMySQLPlainDriver::TFetchRowFunction fetchRow = nullptr;
    IDsMySQLPlainDriver::TFetchLengthsFunction fetchLengths = nullptr;
    FPlainDriver->GetRowFunctions(fetchRow, fetchLengths);
    while (PMYSQL_ROW row = fetchRow(FQueryHandle)) {
        // Rows beyond the limit are never read: counted, not kept.
        if (FMaxRows <= 0 || total < FMaxRows) {
            PMYSQL_LENGTHS lengths = fetchLengths(FQueryHandle);
            if (!lengths) throw EDsSQLException(SCanNotRetrieveResultSetData);
            if (FBitColumns.empty()) {
                FKeptRows->Append(row, lengths);
            } else {
                ConvertBits(row, lengths);
                FKeptRows->Append(FBitRow.data(), FBitLengths.data());
            }
        }
        ++total;
    }
    // The rows also end when the server fails while sending them.
    CheckFetchError();
    FLastRowNo = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

bool TDsMySQLResultSet::MoveToKeptRow(int32_t Row) {
    ClearRow();
    FKeptRow = FKeptRows ? FKeptRows->RowAt(Row) : nullptr;
    return FKeptRow != nullptr;
}

void TDsMySQLResultSet::LoadKeptRow() {
    if (!FKeptRow) RaiseNoRowData();
    TDsTextRowCursor cursor(FKeptRow, FKeptRows->GetColumnCount());
    for (size_t i = 0; i < FKeptValues.size(); ++i)
        FKeptValues[i] = const_cast<char*>(cursor.Next(FKeptLengths[i]));
    FKeptRows->NoteRowEnd(FKeptRow, cursor.End());
    FRowHandle = FKeptValues.data();
    FLengths = FKeptLengths.data();
}

void TDsMySQLResultSet::RaiseNoRowData() const {
    CheckClosed();
    throw EDsSQLException(SRowDataIsNotAvailable);
}

void TDsMySQLResultSet::RaiseColumnIndex(int32_t ColumnIndex) {
    throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
}

void TDsMySQLResultSet::Open() {
    if (FResultSetConcurrency == rcUpdatable)
        throw EDsSQLException(SLiveResultSetsAreNotSupported);
    if (FUseResult || FKeepRows) {
        FQueryHandle = FPlainDriver->UseResult(FHandle);
        FLastRowNo = 0;
    } else {
        FQueryHandle = FPlainDriver->StoreResult(FHandle);
        FLastRowNo = FQueryHandle ? static_cast<int32_t>(FPlainDriver->NumRows(FQueryHandle)) : 0;
    }
    if (!FQueryHandle) {
        // The server may fail a statement after announcing its columns (an
        // error while the rows are made): its message and code come first.
        CheckFetchError();
        throw EDsSQLException(SCanNotRetrieveResultSetData);
    }
    TDsSelectColumnLinksPtr links;
    if (FKeepRows && FShapes && FMetadata && (links = FMetadata->KeptColumnLinks()))
        FShape = FShapes->Find(*FPlainDriver, FQueryHandle, *links);
    if (FShape) {
        // The columns of a result met before: known without asking the
        // server, as below.
        FColumnsInfo.Share(FShape->Columns);
        FMetadata->NoteColumnsLoaded(FShape->Labels);
        FStreamOnce = true;
        FBitColumns.clear();
        for (size_t i = 0; i < FShape->Fields.size(); ++i)
            if (FShape->Fields[i].Type == MySQLBitType) FBitColumns.push_back(static_cast<unsigned int>(i));
        KeepBitRoom();
    } else {
        DescribeColumns();
    }
    if (FKeepRows && !FShape) {
        // The cache can take the rows straight from the client when the
        // columns are known without asking the server (the connection is
        // busy until every row is read): the statement was opened before.
        // Otherwise the rows are kept first, and the columns described
        // again with the longest values.
        FStreamOnce = FMetadata && (links ? FMetadata->LoadKeptColumns(links) : FMetadata->LoadKeptColumns());
        if (FStreamOnce && links && FShapes) {
            FShape = FShapes->Keep(*FPlainDriver, FQueryHandle, links,
                                   std::make_shared<const TDsColumnInfoList>(std::move(FColumnsInfo)));
            FColumnsInfo.Share(FShape->Columns);
        }
        if (!FStreamOnce) {
            KeepAllRows();
            DescribeColumns();
        }
    }
    FColumnCount = FColumnsInfo.GetCount();
    FPlainDriver->GetRowFunctions(FFetchRow, FFetchLengths);
    FNoLengths.assign(static_cast<size_t>(FColumnCount), 0);
    FMonthMemos.assign(static_cast<size_t>(FColumnCount), TDsMonthMemo{});
    // The kept rows are all the result set needs of the client's result.
    if (FKeptRows) {
        FPlainDriver->FreeResult(FQueryHandle);
        FQueryHandle = nullptr;
    }
    TDsAbstractResultSet::Open();
}

void TDsMySQLResultSet::DescribeColumns() {
    FColumnsInfo.Clear();
    FBitColumns.clear();
    const unsigned int fieldCount = FPlainDriver->NumFields(FQueryHandle);
    // The server's count (at most 4096 columns in a row).
    FColumnsInfo.Reserve(static_cast<int32_t>(std::min(fieldCount, 4096u)));
    for (unsigned int i = 0; i < fieldCount; ++i) {
        FPlainDriver->FieldSeek(FQueryHandle, i);
        PMYSQL_FIELD field = FPlainDriver->FetchField(FQueryHandle);
        if (!field) break;
        const unsigned int flags = FPlainDriver->FieldFlags(field);
        const char* name = FPlainDriver->FieldName(field);
        const char* table = FPlainDriver->FieldTable(field);
        TDsColumnInfo& info = FColumnsInfo.Add();
        info.ColumnLabel = name ? name : "";
        info.TableName = table ? table : "";
        info.ReadOnly = table == nullptr;
        info.ColumnType = ConvertMySQLHandleToSQLType(FPlainDriver, field, flags);
        info.Duration = info.ColumnType == stString && FPlainDriver->FieldType(field) == MySQLTimeType;
        if (FPlainDriver->FieldType(field) == MySQLBitType) FBitColumns.push_back(i);
        const unsigned long length = FPlainDriver->FieldLength(field);
        // A result read through by use result has no maximum lengths:
        // the kept rows tell them.
        const unsigned long maxLength =
            FKeptRows && i < FKeptRows->GetColumnCount() ? FKeptRows->GetMaxLengths()[i]
                                                         : FPlainDriver->FieldMaxLength(field);
        // The length of a text column counts the bytes its longest value
        // may take; its characters are what it holds (the size of its
        // field). The precision stays in bytes: the room of the value.
        const bool text = info.ColumnType == stString || info.ColumnType == stUnicodeString;
        const unsigned int charBytes = MySQLCharsetMaxBytes(FPlainDriver->FieldCharsetNr(field));
        if (info.ColumnType == stAsciiStream) {
            // A text blob (TINYTEXT .. MEDIUMTEXT) holds its bytes in the
            // column's own character set: the server tells them divided by
            // the fewest bytes a character of that set takes, times the most
            // a character of the result takes. Divided back, they are the
            // bytes of UTF-8 the column holds for certain (exactly its bytes
            // for the UTF-8 sets and the one-byte ones; a VARCHAR long enough
            // to be read as a stream gets its characters, as bytes). A
            // LONGTEXT's length is the largest the server tells: no limit.
            info.ColumnDisplaySize = length >= 0xFFFFFFFFul
                                         ? 0
                                         : static_cast<int32_t>(std::min<unsigned long>(length / charBytes, INT32_MAX));
        } else {
            info.ColumnDisplaySize = static_cast<int32_t>(text ? length / charBytes : length);
        }
        info.Precision = static_cast<int32_t>(std::max(length, maxLength));
        info.Scale = static_cast<int32_t>(FPlainDriver->FieldDecimals(field));
        info.AutoIncrement = (flags & (AUTO_INCREMENT_FLAG | TIMESTAMP_FLAG)) != 0;
        info.Signed = (flags & UNSIGNED_FLAG) == 0;
        info.Nullable = (flags & NOT_NULL_FLAG) != 0 ? 0 : 1;
    }
    KeepBitRoom();
}

void TDsMySQLResultSet::KeepBitRoom() {
    const size_t count = FBitColumns.empty() ? 0 : FPlainDriver->NumFields(FQueryHandle);
    FBitRow.assign(count, nullptr);
    FBitLengths.assign(count, 0);
    FBitTexts.resize(FBitColumns.size());
}

void TDsMySQLResultSet::ConvertBits(const char* const* Row, const unsigned long* Lengths) {
    for (size_t i = 0; i < FBitRow.size(); ++i) FBitRow[i] = const_cast<char*>(Row[i]);
    std::copy(Lengths, Lengths + FBitLengths.size(), FBitLengths.begin());
    for (size_t b = 0; b < FBitColumns.size(); ++b) {
        const unsigned int column = FBitColumns[b];
        if (column >= FBitRow.size() || !Row[column]) continue;
        // At most 64 bits, the first byte the highest.
        uint64_t number = 0;
        for (unsigned long i = 0; i < Lengths[column]; ++i)
            number = (number << 8) | static_cast<uint8_t>(Row[column][i]);
        char* text = FBitTexts[b].data();
        char* end = std::to_chars(text, text + FBitTexts[b].size() - 1, number).ptr;
        *end = '\0';
        FBitRow[column] = text;
        FBitLengths[column] = static_cast<unsigned long>(end - text);
    }
}

void TDsMySQLResultSet::TakeBitRow() {
    const unsigned long* lengths = FPlainDriver->FetchLengths(FQueryHandle);
    if (!lengths) return;
    ConvertBits(FRowHandle, lengths);
    FRowHandle = FBitRow.data();
    FLengths = FBitLengths.data();
}

bool TDsMySQLResultSet::Next() {
    if (FClosed || (!FQueryHandle && !FKeptRows)) return false;
    RaiseFailedFetch();
    if (FMaxRows > 0 && FRowNo >= FMaxRows) {
        // Rows beyond the limit are read and dropped, as kept rows are.
        if (FStreamOnce && !FEndOfRows) {
            while (FPlainDriver->FetchRow(FQueryHandle)) {
            }
            FEndOfRows = true;
            FRowHandle = nullptr;
            FLengths = nullptr;
            KeepFetchFailure([this] { CheckFetchError(); });
        }
        return false;
    }
    if (FKeptRows) {
        if (FRowNo < FLastRowNo && MoveToKeptRow(FRowNo + 1)) {
            ++FRowNo;
            return true;
        }
        ClearRow();
        if (FRowNo <= FLastRowNo) FRowNo = FLastRowNo + 1;
        return false;
    }
    return FetchClientRow(FPlainDriver->FetchRow(FQueryHandle));
}

void TDsMySQLResultSet::CheckFetchError() {
    // A link lost while the rows came is lost for the connection's next
    // command too, as after a statement that failed with it: that command
    // is then known never to have left.
    if (FHandle && FPlainDriver->Errno(FHandle) != 0) {
        const IDsStatementPtr statement = GetStatement();
        auto* connection =
            statement ? dynamic_cast<TDsMySQLConnection*>(statement->GetConnection().get()) : nullptr;
        if (connection && connection->GetConnectionHandle() == FHandle) connection->NoteAnswer(false);
    }
    CheckMySQLError(FPlainDriver, FHandle, lcExecute, FSQL);
}

void TDsMySQLResultSet::EndClientRows() {
    const bool streamEnded = (FUseResult || FStreamOnce) && !FEndOfRows;
    FEndOfRows = true;
    if (FRowNo <= FLastRowNo) FRowNo = FLastRowNo + 1;
    // A streamed result also ends when the server fails while sending.
    if (streamEnded) KeepFetchFailure([this] { CheckFetchError(); });
}

auto TDsMySQLResultSet::ClientCells() const {
    const unsigned long* const lengths = FLengths ? FLengths : FNoLengths.data();
    const PMYSQL_ROW values = FRowHandle;
    return [values, lengths](int32_t Index, unsigned long& Length) {
        Length = lengths[Index];
        return values[Index];
    };
}

bool TDsMySQLResultSet::NextRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    // The client's rows read forwards within the row limit, as a cache
    // takes them: the row fetched through the client's own functions and
    // written at once. Any other case as Next and ReadRow do it.
    if (FClosed || !FQueryHandle || FKeptRows || !FFetchRow || (FMaxRows > 0 && FRowNo >= FMaxRows))
        return TDsAbstractResultSet::NextRow(Row, Columns);
    RaiseFailedFetch();
    if (!FetchClientRow(FFetchRow(FQueryHandle))) return false;
    if (!FLengths) FLengths = FFetchLengths(FQueryHandle);
    FillCells(Row, Columns, ClientCells());
    return true;
}

void TDsMySQLResultSet::Close() {
    FreeResult();
    TDsAbstractResultSet::Close();
}

void TDsMySQLResultSet::ReleaseRows() {
    // A streamed result must be read to its end before the connection is
    // free again; its rows are not held anyway.
    if (!FUseResult) FreeResult();
}

int32_t TDsMySQLResultSet::KnownRowCount() const {
    if (FKeptRows) return FKeptRows->GetRowCount();
    if (FUseResult || FStreamOnce || !FQueryHandle) return -1;
    return FLastRowNo;
}

void TDsMySQLResultSet::ReleaseRowsBefore(int32_t Row) {
    if (FKeptRows) FKeptRows->ReleaseBefore(std::min(Row, FRowNo));
}

bool TDsMySQLResultSet::MoveAbsolute(int32_t Row) {
    CheckClosed();
    if (FMaxRows > 0 && Row > FMaxRows) return false;
    if (FUseResult || FStreamOnce) RaiseForwardOnlyException();
    // A negative row is refused; the cursor stays.
    if (Row < 0 || Row > FLastRowNo + 1) return false;
    FRowNo = Row;
    ClearRow();
    if (Row >= 1 && Row <= FLastRowNo && FKeptRows) {
        MoveToKeptRow(Row);
    } else if (Row >= 1 && Row <= FLastRowNo && FQueryHandle) {
        FPlainDriver->DataSeek(FQueryHandle, static_cast<uint64_t>(Row - 1));
        FRowHandle = FPlainDriver->FetchRow(FQueryHandle);
        if (FRowHandle && !FBitColumns.empty()) TakeBitRow();
    }
    return FRowHandle != nullptr || FKeptRow != nullptr;
}

size_t TDsMySQLResultSet::ValueLength(int32_t ColumnIndex) {
    if (!FLengths) FLengths = FPlainDriver->FetchLengths(FQueryHandle);
    return FLengths ? FLengths[ColumnIndex - 1] : 0;
}

// ---------------------------------------------------------------------------
// Reading

bool TDsMySQLResultSet::IsNull(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return true;
    const TDsSQLType type = FMetadata->GetColumnType(ColumnIndex);
    if (type == stDate || type == stTimestamp)
        return AnsiSqlDateToDateTime(value) == 0 && TimestampStrToDateTime(value) == 0 && !IsScaleDayZeroText(value);
    return false;
}

const char* TDsMySQLResultSet::GetPChar(int32_t ColumnIndex) {
    return Value(ColumnIndex);
}

std::string TDsMySQLResultSet::GetString(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return {};
    return std::string(value, ValueLength(ColumnIndex));
}

bool TDsMySQLResultSet::GetTextView(int32_t ColumnIndex, std::string_view& Text) {
    const char* value = Value(ColumnIndex);
    Text = value ? std::string_view(value, ValueLength(ColumnIndex)) : std::string_view();
    return true;
}

std::u16string TDsMySQLResultSet::GetUnicodeString(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return {};
    return Utf8ToUtf16(std::string_view(value, ValueLength(ColumnIndex)));
}

bool TDsMySQLResultSet::GetBoolean(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    return value && TextToBoolean(value);
}

int8_t TDsMySQLResultSet::GetByte(int32_t ColumnIndex) {
    return static_cast<int8_t>(GetInt(ColumnIndex));
}

int16_t TDsMySQLResultSet::GetShort(int32_t ColumnIndex) {
    return static_cast<int16_t>(GetInt(ColumnIndex));
}

int32_t TDsMySQLResultSet::GetInt(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    return value ? TextToInt(value) : 0;
}

int64_t TDsMySQLResultSet::GetLong(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return 0;
    int64_t number;
    if (ReadPlainInteger<int64_t, 18>(value, number) || TryStrToInt64(value, number))
        return number;
    // A whole number beyond the 64-bit range (a BIGINT UNSIGNED from 2^63
    // on) has no such value: it raises instead of reading as 0.
    const std::string_view text(value);
    const size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (text.size() > sign &&
        text.find_first_not_of("0123456789", sign) == std::string_view::npos) {
        const std::string label = ColumnIndex >= 1 && ColumnIndex <= FColumnsInfo.GetCount()
                                      ? FColumnsInfo[ColumnIndex - 1].ColumnLabel
                                      : IntToStr(ColumnIndex);
        throw EDsSQLException(Format(SErrorConvertionField, label, GetSQLTypeName(stLong)));
    }
    return 0;
}

float TDsMySQLResultSet::GetFloat(int32_t ColumnIndex) {
    return static_cast<float>(GetBigDecimal(ColumnIndex));
}

double TDsMySQLResultSet::GetDouble(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    return value ? ReadDouble(value) : 0;
}

long double TDsMySQLResultSet::GetBigDecimal(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    return value ? ReadFloat(value) : 0;
}

TByteDynArray TDsMySQLResultSet::GetBytes(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(value);
    return TByteDynArray(bytes, bytes + ValueLength(ColumnIndex));
}

TDateTime TDsMySQLResultSet::GetDate(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    return value ? TextToDate(value, ValueLength(ColumnIndex), FLastWasNull,
                              &FMonthMemos[static_cast<size_t>(ColumnIndex - 1)])
                 : 0;
}

TDateTime TDsMySQLResultSet::GetTime(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    return value ? TextToTime(value, FLastWasNull) : 0;
}

TDateTime TDsMySQLResultSet::GetTimestamp(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    return value ? TextToTimestamp(value, ValueLength(ColumnIndex), FLastWasNull,
                                   &FMonthMemos[static_cast<size_t>(ColumnIndex - 1)])
                 : 0;
}

std::unique_ptr<TStream> TDsMySQLResultSet::GetAsciiStream(int32_t ColumnIndex) {
    std::string text = GetString(ColumnIndex);
    if (FLastWasNull) return nullptr;
    return std::make_unique<TStringStream>(std::move(text));
}

std::unique_ptr<TStream> TDsMySQLResultSet::GetUnicodeStream(int32_t ColumnIndex) {
    Value(ColumnIndex);
    return nullptr;
}

std::unique_ptr<TStream> TDsMySQLResultSet::GetBinaryStream(int32_t ColumnIndex) {
    return GetAsciiStream(ColumnIndex);
}

IDsBlobPtr TDsMySQLResultSet::GetBlob(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return std::make_shared<TDsAbstractBlob>();
    return std::make_shared<TDsAbstractBlob>(value,
                                             static_cast<int32_t>(ValueLength(ColumnIndex)));
}

namespace {

// Writes a column's text (never null) into the row as ReadRow reads it;
// Length() gives the text's byte length, asked only for the types read by
// their length.
template <typename TLength>
[[gnu::always_inline]] inline void StoreText(TDsRowAccessor& Row, int32_t Column, TDsSQLType Type,
                                             const char* Value, TLength Length,
                                             TDsMonthMemo* Memo) {
    // The date readers tell which texts read as null.
    bool isNull = false;
    TDateTime moment = 0;
    switch (Type) {
        case stBoolean:
            Row.SetBoolean(Column, TextToBoolean(Value));
            // An enumeration of 'Y' and 'N' holding '', the value the server
            // puts where it was given none of its own, is neither: marked as
            // not held exactly, it is neither written back nor looked for as
            // 'N'.
            if (*Value == '\0') Row.MarkInexact(Column);
            break;
        case stByte: Row.SetByte(Column, static_cast<int8_t>(TextToInt(Value))); break;
        case stShort: Row.SetShort(Column, static_cast<int16_t>(TextToInt(Value))); break;
        case stInteger: Row.FillValue(Column, TextToInt(Value, Length())); break;
        case stLong: Row.FillValue(Column, TextToLong(Value, Length())); break;
        case stFloat: Row.SetFloat(Column, static_cast<float>(ReadFloat(Value))); break;
        case stDouble: Row.FillValue(Column, ReadDouble(Value, Length())); break;
        // A decimal keeps every digit of its text.
        case stBigDecimal: Row.FillDecimalText(Column, std::string_view(Value, Length())); break;
        // Texts and bytes go by their length: a zero byte inside is kept.
        case stString: Row.FillString(Column, std::string_view(Value, Length())); break;
        case stBytes: Row.SetString(Column, std::string_view(Value, Length())); break;
        case stUnicodeString:
            Row.SetUnicodeString(Column, Utf8ToUtf16(std::string_view(Value, Length())));
            break;
        // Whole days, a day fraction and any moment: what SetDate, SetTime
        // and SetTimestamp would store.
        case stDate:
            moment = TextToDate(Value, Length(), isNull, Memo);
            if (!isNull) Row.FillDate(Column, moment);
            break;
        case stTime:
            moment = TextToTime(Value, isNull);
            if (!isNull) Row.FillValue(Column, moment);
            break;
        case stTimestamp:
            moment = TextToTimestamp(Value, Length(), isNull, Memo);
            if (!isNull) Row.FillValue(Column, moment);
            break;
        case stAsciiStream: Row.SetBlobText(Column, std::string_view(Value, Length())); break;
        case stUnicodeStream:
        case stBinaryStream:
            Row.SetBlob(Column, std::make_shared<TDsAbstractBlob>(
                                    Value, static_cast<int32_t>(Length())));
            break;
        default: break;
    }
    if (!isNull) return;
    Row.SetNull(Column);
    // A date the calendar lacks ("0000-00-00") is held as no value: marked,
    // so that a post leaves it as stored until it is written, null too.
    if (Type == stDate || Type == stTimestamp) Row.MarkInexact(Column);
}

// StoreText of a column of type Type, the type decided when it is chosen;
// the types of PackedFillOffset straight into a packed row being filled.
template <TDsSQLType Type>
void FillCell(TDsRowAccessor& Row, int32_t Column, const char* Value, size_t Length, TDsMonthMemo* Memo,
              uint8_t* PackedRow, int32_t Offset) {
    if (PackedRow && Offset != 0) {
        if constexpr (Type == stInteger)
            return TDsRowAccessor::FillAt(PackedRow, Offset, TextToInt(Value, Length));
        if constexpr (Type == stLong)
            return TDsRowAccessor::FillAt(PackedRow, Offset, TextToLong(Value, Length));
        if constexpr (Type == stDouble)
            return TDsRowAccessor::FillAt(PackedRow, Offset, ReadDouble(Value, Length));
        if constexpr (Type == stTime) {
            bool isNull = false;
            const TDateTime moment = TextToTime(Value, isNull);
            if (!isNull) TDsRowAccessor::FillAt(PackedRow, Offset, moment);
            return;
        }
        if constexpr (Type == stTimestamp) {
            bool isNull = false;
            const TDateTime moment = TextToTimestamp(Value, Length, isNull, Memo);
            if (!isNull)
                TDsRowAccessor::FillAt(PackedRow, Offset, moment);
            else
                Row.MarkInexact(Column);  // as StoreText
            return;
        }
    }
    StoreText(Row, Column, Type, Value, [Length] { return Length; }, Memo);
}

TDsMySQLResultSet::TCellFill CellFillOf(TDsSQLType Type) {
    switch (Type) {
        case stBoolean: return FillCell<stBoolean>;
        case stByte: return FillCell<stByte>;
        case stShort: return FillCell<stShort>;
        case stInteger: return FillCell<stInteger>;
        case stLong: return FillCell<stLong>;
        case stFloat: return FillCell<stFloat>;
        case stDouble: return FillCell<stDouble>;
        case stBigDecimal: return FillCell<stBigDecimal>;
        case stString: return FillCell<stString>;
        case stBytes: return FillCell<stBytes>;
        case stUnicodeString: return FillCell<stUnicodeString>;
        case stDate: return FillCell<stDate>;
        case stTime: return FillCell<stTime>;
        case stTimestamp: return FillCell<stTimestamp>;
        case stAsciiStream: return FillCell<stAsciiStream>;
        case stUnicodeStream: return FillCell<stUnicodeStream>;
        case stBinaryStream: return FillCell<stBinaryStream>;
        default: return FillCell<stUnknown>;
    }
}

}  // namespace

// The type of column Column of Columns: Row has their layout, and its own
// list of them lies closer at hand (beyond its columns, Columns' own, for
// writing it to raise).
[[gnu::always_inline]] inline TDsSQLType TypeOf(const TDsRowAccessor& Row, int32_t Column,
                                                const TDsColumnInfoList& Columns) {
    return Column <= Row.GetColumnCount() ? Row.ColumnTypeOf(Column)
                                          : Columns[Column - 1].ColumnType;
}

void TDsMySQLResultSet::TakeCellPlans(const TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    // Rows of the layout the first cache of the shape had, of its columns:
    // the plans made for those.
    const bool shaped = FShape && FShape->Cached && FShape->Cached->Rows->LayoutId() == Row.LayoutId() &&
                        Columns.SharedList() == FShape->Cached->Columns;
    if (shaped && FShape->CellPlans.size() == static_cast<size_t>(Columns.GetCount())) {
        FCellPlans = FShape->CellPlans;
        FCellPlansLayout = Row.LayoutId();
        return;
    }
    MakeCellPlans(Row, Columns);
    if (shaped) FShape->CellPlans = FCellPlans;
}

void TDsMySQLResultSet::MakeCellPlans(const TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    const int32_t count = Columns.GetCount();
    FCellPlans.clear();
    for (int32_t i = 1; i <= count; ++i) {
        const TDsSQLType type = TypeOf(Row, i, Columns);
        // Only where the row's type is the one the routine writes.
        const int32_t offset =
            i <= Row.GetColumnCount() && Row.ColumnTypeOf(i) == type ? Row.PackedFillOffset(i) : 0;
        TCellAction action = caRoutine;
        TDsRowAccessor::TDirectColumn direct;
        if (i <= Row.GetColumnCount() && Row.ColumnTypeOf(i) == type) direct = Row.DirectColumnOf(i);
        switch (type) {
            case stInteger: action = offset != 0 ? caIntegerAt : caRoutine; break;
            case stLong: action = offset != 0 ? caLongAt : caRoutine; break;
            case stDouble: action = offset != 0 ? caDoubleAt : caRoutine; break;
            case stTimestamp: action = offset != 0 ? caTimestampAt : caRoutine; break;
            case stString: action = caString; break;
            case stBigDecimal: action = caDecimal; break;
            case stDate: action = caDate; break;
            case stAsciiStream: action = direct.Form == TDsRowAccessor::dfInlineText ? caText : caRoutine; break;
            default: break;
        }
        const int32_t scale = i <= FColumnsInfo.GetCount() ? FColumnsInfo[i - 1].Scale : 0;
        FCellPlans.push_back({CellFillOf(type), offset, action,
                              static_cast<uint8_t>(scale > 0 && scale <= 18 ? scale : 0), direct});
    }
    FCellPlansLayout = Row.LayoutId();
}

template <typename TNextCell>
[[gnu::always_inline]] inline void TDsMySQLResultSet::FillCells(TDsRowAccessor& Row,
                                                                const TDsColumnInfoList& Columns,
                                                                TNextCell&& NextCell) {
    PlanCells(Row, Columns);
    FillPlannedCells(Row, Columns.GetCount(), NextCell);
}

template <typename TNextCell>
[[gnu::always_inline]] inline void TDsMySQLResultSet::FillPlannedCells(TDsRowAccessor& Row, int32_t Count,
                                                                       TNextCell&& NextCell) {
    // A packed row being filled starts with every column null (a column it
    // lacks raises as it is written).
    const bool nullsSet = Row.IsFillingPacked() && Count <= Row.GetColumnCount();
    if (uint8_t* const packedRow = nullsSet ? Row.PackedFillRow() : nullptr)
        FillCellsInto<true>(Row, Count, true, packedRow, NextCell);
    else
        FillCellsInto<false>(Row, Count, nullsSet, nullptr, NextCell);
}

template <bool Packed, typename TNextCell>
[[gnu::always_inline]] inline void TDsMySQLResultSet::FillCellsInto(TDsRowAccessor& Row, int32_t Count, bool NullsSet,
                                                                    uint8_t* const PackedRow, TNextCell&& NextCell) {
    const TCellPlan* plans = FCellPlans.data();
    TDsMonthMemo* const memos = FMonthMemos.data();
    for (int32_t i = 1; i <= Count; ++i) {
        unsigned long length;
        const char* value = NextCell(i - 1, length);
        if (!value) {
            if (!NullsSet) Row.SetNull(i);
            continue;
        }
        const TCellPlan& plan = plans[i - 1];
        TDsMonthMemo* const memo = memos + (i - 1);
        // What the column's routine does for these types, without the call.
        switch (plan.Action) {
            case caIntegerAt:
                if constexpr (!Packed) break;
                TDsRowAccessor::FillAt(PackedRow, plan.Offset, TextToInt(value, length));
                continue;
            case caLongAt:
                if constexpr (!Packed) break;
                TDsRowAccessor::FillAt(PackedRow, plan.Offset, TextToLong(value, length));
                continue;
            case caDoubleAt:
                if constexpr (!Packed) break;
                TDsRowAccessor::FillAt(PackedRow, plan.Offset, ReadDouble(value, length));
                continue;
            case caTimestampAt: {
                if constexpr (!Packed) break;
                bool isNull = false;
                const TDateTime moment = TextToTimestamp(value, length, isNull, memo);
                if (!isNull)
                    TDsRowAccessor::FillAt(PackedRow, plan.Offset, moment);
                else
                    Row.MarkInexact(i);  // as StoreText
                continue;
            }
            case caString:
                if (Packed && plan.Direct.Form == TDsRowAccessor::dfString)
                    Row.FillStringAt(PackedRow, i, plan.Direct, std::string_view(value, length));
                else
                    Row.FillString(i, std::string_view(value, length));
                continue;
            case caDecimal:
                if (Packed && plan.Direct.Form == TDsRowAccessor::dfCompactDecimal && plan.Scale != 0) {
                    int64_t unscaled;
                    int32_t scale;
                    if (ReadScaledDecimal(value, length, plan.Scale, unscaled, scale) &&
                        Row.FillDecimalAt(PackedRow, plan.Direct, unscaled, scale))
                        continue;
                }
                if (!Packed || plan.Direct.Form != TDsRowAccessor::dfCompactDecimal ||
                    !Row.FillDecimalTextAt(PackedRow, plan.Direct, std::string_view(value, length)))
                    Row.FillDecimalText(i, std::string_view(value, length));
                continue;
            case caDate: {
                bool isNull = false;
                const TDateTime moment = TextToDate(value, length, isNull, memo);
                if (isNull) {
                    // A packed row's column is null already; marked as
                    // StoreText marks it.
                    if (!Packed) Row.SetNull(i);
                    Row.MarkInexact(i);
                } else if (!Packed || plan.Direct.Form != TDsRowAccessor::dfCompactDay ||
                           !Row.FillDayAt(PackedRow, plan.Direct, moment)) {
                    Row.FillDate(i, moment);
                }
                continue;
            }
            case caText:
                if (Packed && Row.FillTextAt(PackedRow, plan.Direct, std::string_view(value, length))) continue;
                break;
            case caRoutine: break;
            default: __builtin_unreachable();
        }
        plan.Fill(Row, i, value, length, memo, PackedRow, plan.Offset);
    }
}

void TDsMySQLResultSet::ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    if (FKeptRow) return ReadKeptRow(Row, Columns);
    if (!FRowHandle) RaiseNoRowData();
    // The row's lengths, asked for once rather than cell by cell.
    if (!FLengths) FLengths = FPlainDriver->FetchLengths(FQueryHandle);
    FillCells(Row, Columns, ClientCells());
}

void TDsMySQLResultSet::ReadKeptRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    TDsTextRowCursor cursor(FKeptRow, FKeptRows->GetColumnCount());
    FillCells(Row, Columns, [&cursor](int32_t, unsigned long& Length) { return cursor.Next(Length); });
    if (static_cast<size_t>(Columns.GetCount()) == FKeptRows->GetColumnCount())
        FKeptRows->NoteRowEnd(FKeptRow, cursor.End());
}

TDsAbstractResultSet::TRowRunEnd TDsMySQLResultSet::NextRows(TDsRowAccessor& Row, const TDsColumnInfoList& Columns,
                                                             std::vector<TDsRowBuffer*>& Rows, int32_t FirstIndex,
                                                             int32_t Count, int32_t& Read) {
    Read = 0;
    // The rows NextRow reads at once (the client's, or the kept ones, forwards
    // and within no row limit), each into a packed row begun here.
    const bool clientRows = FQueryHandle && !FKeptRows && FFetchRow;
    if (FClosed || !(clientRows || FKeptRows) || FMaxRows > 0 || Row.IsFillingPacked()) return TRowRunEnd::Stopped;
    RaiseFailedFetch();
    // The columns' plans hold for the whole run: the layout changes only
    // between runs (a cut value widens its column).
    PlanCells(Row, Columns);
    const int32_t count = Columns.GetCount();
    const bool wholeKeptRows = FKeptRows && static_cast<size_t>(count) == FKeptRows->GetColumnCount();
    return ReadPackedRun(Row, Rows, FirstIndex, Count, Read, [&](TDsRowBuffer*) {
        if (clientRows) {
            if (!FetchClientRow(FFetchRow(FQueryHandle))) return false;
            if (!FLengths) FLengths = FFetchLengths(FQueryHandle);
            FillPlannedCells(Row, count, ClientCells());
            return true;
        }
        // As Next moves over the kept rows.
        if (!(FRowNo < FLastRowNo && MoveToKeptRow(FRowNo + 1))) {
            ClearRow();
            if (FRowNo <= FLastRowNo) FRowNo = FLastRowNo + 1;
            return false;
        }
        ++FRowNo;
        TDsTextRowCursor cursor(FKeptRow, FKeptRows->GetColumnCount());
        FillPlannedCells(Row, count, [&cursor](int32_t, unsigned long& Length) { return cursor.Next(Length); });
        if (wholeKeptRows) FKeptRows->NoteRowEnd(FKeptRow, cursor.End());
        return true;
    });
}
