/*
 * Supplies the common base of a result set, with defaults that a subclass replaces, and a blob
 * held in memory. Typed getters return empty values, updaters raise a read-only error, and
 * relative moves, First, Last and Next end in MoveAbsolute, which raises until overridden. Calls
 * by name resolve the name to a 1-based index through GetColumnIndex and then run the call by
 * index. FLastWasNull describes the latest read, so WasNull has to be asked right after a getter
 * and before the next one. FRowNo and FLastRowNo carry the position, with 0 meaning before the
 * first row. Close resets this state and drops the statement.
 */
#include "dbc/DsDbcResultSet.h"

#include <cstring>

#include "dbc/DsDbcCache.h"
#include "dbc/DsDbcConnection.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "rtl/DateUtils.h"

// The default MoveAbsolute ends here, so a subclass that overrides nothing refuses every move that
// goes through it.
void RaiseForwardOnlyException() {
    throw EDsSQLException(SOperationIsNotAllowed1);
}

// Default answer of the typed updaters and of inserting, updating, deleting and cancelling a row;
// a writable subclass has to override each of those it supports.
void RaiseReadOnlyException() {
    throw EDsSQLException(SOperationIsNotAllowed2);
}

namespace {

// Null at either step, no statement or no connection, gives null metadata instead of a call
// through a null pointer. The constructor relies on this, since it may be given no statement.
IDsDatabaseMetadataPtr StatementDatabaseMetadata(const IDsStatementPtr& Statement) {
    if (!Statement) return nullptr;
    IDsConnectionPtr connection = Statement->GetConnection();
    return connection ? connection->GetMetadata() : nullptr;
}

// Reduces a difference or a compare result to -1, 0 or 1, so CompareRows can negate it freely. A
// NaN fails both tests and counts as 0, that is, as equal.
int SignOf(long double Value) {
    return Value > 0 ? 1 : (Value < 0 ? -1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsAbstractResultSet

TDsAbstractResultSet::TDsAbstractResultSet(const IDsStatementPtr& Statement,
                                           const std::string& SQL,
                                           std::unique_ptr<TDsAbstractResultSetMetadata> Metadata)
    : FMetadata(std::move(Metadata)), FStatement(Statement) {
    // The statement's settings are copied once, here, and the getters for them answer from the
    // copies. Without a statement the fields keep their initial values.
    if (Statement) {
        FMaxRows = Statement->GetMaxRows();
        FFetchDirection = Statement->GetFetchDirection();
        FFetchSize = Statement->GetFetchSize();
        FResultSetType = Statement->GetResultSetType();
        FResultSetConcurrency = Statement->GetResultSetConcurrency();
        FOptionByte1 = Statement->GetOptionByte1();
        FOptionByte2 = Statement->GetOptionByte2();
    }
    // A subclass may pass its own metadata object; only when it passes none is the general one
    // built from the SQL text.
    if (!FMetadata)
        FMetadata = std::make_unique<TDsAbstractResultSetMetadata>(
            StatementDatabaseMetadata(Statement), SQL, this);
    // Metadata handed in by the caller was created before this object existed, so its back
    // reference can only be set now.
    FMetadata->FResultSet = this;
}

// Skips the work when Close has already run. Exceptions are swallowed because one leaving a
// destructor would end the program. Whatever a subclass holds must be released by its own
// destructor, as its Close is not reached from here.
TDsAbstractResultSet::~TDsAbstractResultSet() {
    if (!FClosed) {
        try {
            // Not virtual here: the subclass part is gone already.
            TDsAbstractResultSet::Close();
        } catch (...) {
        }
    }
}

// Only clears the closed flag. The statement and the column list that Close released do not come
// back through this call.
void TDsAbstractResultSet::Open() {
    FClosed = false;
}

// Passes itself twice: once as the source of the getters and once as the lender of text views, so
// text can reach the row without a copy in between.
void TDsAbstractResultSet::ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    ReadRowByGetters(*this, this, Row, Columns);
}

// TextViews may be null; every text is then fetched with GetString. Column i of the list has to
// describe column i of the result set, since only the position links them.
void TDsAbstractResultSet::ReadRowByGetters(IDsResultSet& ResultSet,
                                            TDsAbstractResultSet* TextViews, TDsRowAccessor& Row,
                                            const TDsColumnInfoList& Columns) {
    const int32_t count = Columns.GetCount();
    // Getters and row setters count from 1, the column list from 0: column 1 takes its type from
    // Columns[0].
    for (int32_t i = 1; i <= count; ++i)
        ReadColumnByGetters(ResultSet, TextViews, Row, i, Columns[i - 1].ColumnType);
}

// Picks getter and setter by the column's type, writes the value, and turns the cell into null
// last if the read reported one.
void TDsAbstractResultSet::ReadColumnByGetters(IDsResultSet& ResultSet,
                                               TDsAbstractResultSet* TextViews,
                                               TDsRowAccessor& Row, int32_t Column,
                                               TDsSQLType Type) {
    // A text column's value: the bytes the result set lends, else a copy.
    std::string_view text;
    // Declared outside the lambda because the returned view points into it; as a local of the
    // lambda it would be gone before the setter reads the text.
    std::string copy;
    // The view stays good only until the next call of textOf or until the result set takes back
    // the lent bytes, so each case uses it at once.
    const auto textOf = [&](int32_t Column) -> std::string_view {
        if (TextViews && TextViews->GetTextView(Column, text)) return text;
        copy = ResultSet.GetString(Column);
        return copy;
    };
    const int32_t i = Column;
    switch (Type) {
        case stBoolean: Row.SetBoolean(i, ResultSet.GetBoolean(i)); break;
        case stByte: Row.SetByte(i, ResultSet.GetByte(i)); break;
        case stShort: Row.SetShort(i, ResultSet.GetShort(i)); break;
        case stInteger: Row.SetInt(i, ResultSet.GetInt(i)); break;
        case stLong: Row.SetLong(i, ResultSet.GetLong(i)); break;
        case stFloat: Row.SetFloat(i, ResultSet.GetFloat(i)); break;
        case stDouble: Row.SetDouble(i, ResultSet.GetDouble(i)); break;
        // A decimal keeps every digit its text has, also more than the
        // decimal kind holds (read as a float, 65 digits were kept as 20,
        // and a post writing every column stored those); a text that is no
        // number goes by its value.
        case stBigDecimal: {
            // The text has to be read before WasNull is asked, because WasNull speaks of the
            // latest getter.
            const std::string_view number = textOf(i);
            TDsDecimal decimal;
            std::string plain;
            // Both parsers serve only as tests: their output is dropped and the original text is
            // stored, so 12.50 keeps its trailing zero. The second runs only if the first refuses.
            // GetBigDecimal is called just for a non-null text that both refuse; a null takes the
            // text branch and is marked null below.
            if (!ResultSet.WasNull() && !TryTextToDecimal(number, decimal) && !TryTextToPlainDecimal(number, plain))
                Row.SetBigDecimal(i, ResultSet.GetBigDecimal(i));
            else
                Row.SetString(i, number);
            break;
        }
        // Texts and bytes go by their length: a zero byte inside is kept.
        case stString:
        case stBytes: Row.SetString(i, textOf(i)); break;
        case stUnicodeString: Row.SetUnicodeString(i, ResultSet.GetUnicodeString(i)); break;
        case stDate: Row.SetDate(i, ResultSet.GetDate(i)); break;
        case stTime: Row.SetTime(i, ResultSet.GetTime(i)); break;
        case stTimestamp: Row.SetTimestamp(i, ResultSet.GetTimestamp(i)); break;
        // A text cell is kept as its text, small ones beside the rows
        // without a blob object each.
        case stAsciiStream: Row.SetBlobText(i, textOf(i)); break;
        case stUnicodeStream:
        case stBinaryStream: Row.SetBlob(i, ResultSet.GetBlob(i)); break;
        default: break;
    }
    // Must follow the setter: the setters above store an ordinary value such as 0 or an empty text
    // even for a null, and this call replaces it.
    if (ResultSet.WasNull()) Row.SetNull(i);
}

// From position 0 this asks for row 1, so a fresh result set needs one Next before the first read.
bool TDsAbstractResultSet::Next() {
    return MoveAbsolute(FRowNo + 1);
}

// Leaves the metadata object in place, but CheckClosed now raises, so name lookups and column
// checks fail. GetStatement returns null from here on, because the reference to the statement is
// given up.
void TDsAbstractResultSet::Close() {
    FLastWasNull = true;
    FRowNo = 0;
    FLastRowNo = 0;
    FClosed = true;
    FColumnsInfo.Clear();
    FStatement.reset();
}

bool TDsAbstractResultSet::WasNull() {
    return FLastWasNull;
}

// ---------------------------------------------------------------------------
// Checks

void TDsAbstractResultSet::CheckClosed() const {
    if (FClosed) throw EDsSQLException(SOperationIsNotAllowed3);
}

// For getters to call before they read: raises if the result set is closed, the index is outside 1
// to the column count, or the column's type cannot be converted to the target type.
void TDsAbstractResultSet::CheckColumnConvertion(int32_t ColumnIndex, TDsSQLType TargetType) {
    CheckClosed();
    // The range is tested before the type is asked for, so the metadata is not queried with an
    // index it does not have.
    if (ColumnIndex < 1 || ColumnIndex > FMetadata->GetColumnCount())
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    const TDsSQLType type = FMetadata->GetColumnType(ColumnIndex);
    if (!CheckConversion(type, TargetType))
        throw EDsSQLException(Format(SConvertionIsNotPossible, ColumnIndex, GetSQLTypeName(type),
                                     GetSQLTypeName(TargetType)));
}

void TDsAbstractResultSet::CheckBlobColumn(int32_t ColumnIndex) {
    CheckClosed();
    if (ColumnIndex < 1 || ColumnIndex > FMetadata->GetColumnCount())
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    const TDsSQLType type = FMetadata->GetColumnType(ColumnIndex);
    // Only the three stream types count as blobs; a stBytes column is refused although it also
    // holds raw bytes.
    if (type != stAsciiStream && type != stUnicodeStream && type != stBinaryStream)
        throw EDsSQLException(Format(SCanNotAccessBlobRecord, ColumnIndex, GetSQLTypeName(type)));
}

// Turns the 0 that FindColumn returns for an unknown name into an exception, so the calls by name
// never pass index 0 on.
int32_t TDsAbstractResultSet::GetColumnIndex(const std::string& ColumnName) {
    const int32_t index = FindColumn(ColumnName);
    if (index == 0) throw EDsSQLException(Format(SColumnWasNotFound, ColumnName));
    return index;
}

// Gives the text an owner so that a plain pointer can be returned. There is one buffer for the
// whole result set: the next call overwrites it and ends the life of the earlier pointer.
const char* TDsAbstractResultSet::KeepPChar(std::string Value) {
    FTemp = std::move(Value);
    return FTemp.c_str();
}

// ---------------------------------------------------------------------------
// Getters by index

bool TDsAbstractResultSet::IsNull(int32_t ColumnIndex) { return true; }

// The pointer holds until the next GetPChar on any column, so two columns cannot be compared
// through two such pointers. Seen as a C string, a value with a zero byte inside ends at that
// byte.
const char* TDsAbstractResultSet::GetPChar(int32_t ColumnIndex) {
    return KeepPChar(GetString(ColumnIndex));
}

// These defaults return empty values without touching FLastWasNull. An overriding getter has to
// set that flag itself, since GetValue and ReadColumnByGetters ask WasNull after each read.
std::string TDsAbstractResultSet::GetString(int32_t ColumnIndex) { return {}; }
std::u16string TDsAbstractResultSet::GetUnicodeString(int32_t ColumnIndex) { return {}; }
bool TDsAbstractResultSet::GetBoolean(int32_t ColumnIndex) { return false; }
int8_t TDsAbstractResultSet::GetByte(int32_t ColumnIndex) { return 0; }
int16_t TDsAbstractResultSet::GetShort(int32_t ColumnIndex) { return 0; }
int32_t TDsAbstractResultSet::GetInt(int32_t ColumnIndex) { return 0; }
int64_t TDsAbstractResultSet::GetLong(int32_t ColumnIndex) { return 0; }
float TDsAbstractResultSet::GetFloat(int32_t ColumnIndex) { return 0; }
double TDsAbstractResultSet::GetDouble(int32_t ColumnIndex) { return 0; }
long double TDsAbstractResultSet::GetBigDecimal(int32_t ColumnIndex) { return 0; }
TByteDynArray TDsAbstractResultSet::GetBytes(int32_t ColumnIndex) { return {}; }
TDateTime TDsAbstractResultSet::GetDate(int32_t ColumnIndex) { return 0; }
TDateTime TDsAbstractResultSet::GetTime(int32_t ColumnIndex) { return 0; }
TDateTime TDsAbstractResultSet::GetTimestamp(int32_t ColumnIndex) { return 0; }

// A null cell yields a null pointer, not an empty stream, so callers must test the result. The
// caller owns the stream; with TDsAbstractBlob it is a copy and outlives the temporary blob it
// came from.
std::unique_ptr<TStream> TDsAbstractResultSet::GetAsciiStream(int32_t ColumnIndex) {
    if (IsNull(ColumnIndex)) {
        FLastWasNull = true;
        return nullptr;
    }
    return GetBlob(ColumnIndex)->GetStream();
}

// The class name in the call bypasses an override of GetAsciiStream, while IsNull and GetBlob
// still reach the subclass. The blob's bytes are handed out as they are, with no change of
// encoding.
std::unique_ptr<TStream> TDsAbstractResultSet::GetUnicodeStream(int32_t ColumnIndex) {
    return TDsAbstractResultSet::GetAsciiStream(ColumnIndex);
}

std::unique_ptr<TStream> TDsAbstractResultSet::GetBinaryStream(int32_t ColumnIndex) {
    return TDsAbstractResultSet::GetAsciiStream(ColumnIndex);
}

// Returns a blob object and not a null pointer, which lets GetAsciiStream call GetStream on the
// result without a test.
IDsBlobPtr TDsAbstractResultSet::GetBlob(int32_t ColumnIndex) {
    return std::make_shared<TDsAbstractBlob>();
}

// Gathers the column types into a few kinds, reading each through its widest getter: a stShort of
// 7 goes through GetLong and becomes vtInteger 7, and a stDate goes through GetTimestamp.
// CompareRows builds on these kinds.
TDsVariant TDsAbstractResultSet::GetValue(int32_t ColumnIndex) {
    TDsVariant result;
    switch (FMetadata->GetColumnType(ColumnIndex)) {
        case stBoolean:
            result.Kind = vtBoolean;
            result.BooleanValue = GetBoolean(ColumnIndex);
            break;
        case stByte:
        case stShort:
        case stInteger:
        case stLong:
            result.Kind = vtInteger;
            result.IntegerValue = GetLong(ColumnIndex);
            break;
        case stFloat:
        case stDouble:
        case stBigDecimal:
            result.Kind = vtFloat;
            result.FloatValue = GetBigDecimal(ColumnIndex);
            break;
        case stUnicodeString:
        case stUnicodeStream:
            result.Kind = vtUnicodeString;
            result.UnicodeValue = GetUnicodeString(ColumnIndex);
            break;
        case stDate:
        case stTime:
        case stTimestamp:
            result.Kind = vtDateTime;
            result.DateTimeValue = GetTimestamp(ColumnIndex);
            break;
        case stString:
        case stBytes:
        case stAsciiStream:
        case stBinaryStream:
            result.Kind = vtString;
            result.StringValue = GetString(ColumnIndex);
            break;
        default:
            return TDsVariant();
    }
    // Asked only after the getter has run, since that read sets the answer. A null and a type the
    // switch does not know both come back as a default variant.
    if (WasNull()) return TDsVariant();
    return result;
}

// ---------------------------------------------------------------------------
// Getters by name

bool TDsAbstractResultSet::IsNullByName(const std::string& ColumnName) {
    // Here and in the calls by name below, an unknown name raises before any cell is read. They go
    // through the calls by index, so a subclass overrides only those. Each call searches the
    // labels anew; in a loop over many rows, look the index up once.
    return IsNull(GetColumnIndex(ColumnName));
}
const char* TDsAbstractResultSet::GetPCharByName(const std::string& ColumnName) {
    return GetPChar(GetColumnIndex(ColumnName));
}
std::string TDsAbstractResultSet::GetStringByName(const std::string& ColumnName) {
    return GetString(GetColumnIndex(ColumnName));
}
std::u16string TDsAbstractResultSet::GetUnicodeStringByName(const std::string& ColumnName) {
    return GetUnicodeString(GetColumnIndex(ColumnName));
}
bool TDsAbstractResultSet::GetBooleanByName(const std::string& ColumnName) {
    return GetBoolean(GetColumnIndex(ColumnName));
}
int8_t TDsAbstractResultSet::GetByteByName(const std::string& ColumnName) {
    return GetByte(GetColumnIndex(ColumnName));
}
int16_t TDsAbstractResultSet::GetShortByName(const std::string& ColumnName) {
    return GetShort(GetColumnIndex(ColumnName));
}
int32_t TDsAbstractResultSet::GetIntByName(const std::string& ColumnName) {
    return GetInt(GetColumnIndex(ColumnName));
}
int64_t TDsAbstractResultSet::GetLongByName(const std::string& ColumnName) {
    return GetLong(GetColumnIndex(ColumnName));
}
float TDsAbstractResultSet::GetFloatByName(const std::string& ColumnName) {
    return GetFloat(GetColumnIndex(ColumnName));
}
double TDsAbstractResultSet::GetDoubleByName(const std::string& ColumnName) {
    return GetDouble(GetColumnIndex(ColumnName));
}
long double TDsAbstractResultSet::GetBigDecimalByName(const std::string& ColumnName) {
    return GetBigDecimal(GetColumnIndex(ColumnName));
}
TByteDynArray TDsAbstractResultSet::GetBytesByName(const std::string& ColumnName) {
    return GetBytes(GetColumnIndex(ColumnName));
}
TDateTime TDsAbstractResultSet::GetDateByName(const std::string& ColumnName) {
    return GetDate(GetColumnIndex(ColumnName));
}
TDateTime TDsAbstractResultSet::GetTimeByName(const std::string& ColumnName) {
    return GetTime(GetColumnIndex(ColumnName));
}
TDateTime TDsAbstractResultSet::GetTimestampByName(const std::string& ColumnName) {
    return GetTimestamp(GetColumnIndex(ColumnName));
}
std::unique_ptr<TStream> TDsAbstractResultSet::GetAsciiStreamByName(const std::string& ColumnName) {
    return GetAsciiStream(GetColumnIndex(ColumnName));
}
std::unique_ptr<TStream> TDsAbstractResultSet::GetUnicodeStreamByName(
    const std::string& ColumnName) {
    return GetUnicodeStream(GetColumnIndex(ColumnName));
}
std::unique_ptr<TStream> TDsAbstractResultSet::GetBinaryStreamByName(
    const std::string& ColumnName) {
    return GetBinaryStream(GetColumnIndex(ColumnName));
}
IDsBlobPtr TDsAbstractResultSet::GetBlobByName(const std::string& ColumnName) {
    return GetBlob(GetColumnIndex(ColumnName));
}
TDsVariant TDsAbstractResultSet::GetValueByName(const std::string& ColumnName) {
    return GetValue(GetColumnIndex(ColumnName));
}

// ---------------------------------------------------------------------------
// Information

EDsSQLWarningPtr TDsAbstractResultSet::GetWarnings() { return nullptr; }
void TDsAbstractResultSet::ClearWarnings() {}
std::string TDsAbstractResultSet::GetCursorName() { return {}; }

IDsResultSetMetadataPtr TDsAbstractResultSet::GetMetadata() {
    // The metadata lives inside the result set: its reference keeps the
    // result set alive.
    return IDsResultSetMetadataPtr(weak_from_this().lock(), FMetadata.get());
}

// Tries an exact match over all labels before one that ignores case. With labels id and ID, asking
// for ID gives 2 and asking for Id gives 1. Among equal labels the first wins; 0 means not found
// and cannot be mistaken for a column, as they count from 1.
int32_t TDsAbstractResultSet::FindColumn(const std::string& ColumnName) {
    CheckClosed();
    const int32_t count = FMetadata->GetColumnCount();
    for (int32_t i = 1; i <= count; ++i)
        if (FMetadata->GetColumnLabel(i) == ColumnName) return i;
    const std::string upper = AnsiUpperCase(ColumnName);
    for (int32_t i = 1; i <= count; ++i)
        if (AnsiUpperCase(FMetadata->GetColumnLabel(i)) == upper) return i;
    return 0;
}

// ---------------------------------------------------------------------------
// Positions

bool TDsAbstractResultSet::IsBeforeFirst() { return FRowNo == 0; }
// Depends on FLastRowNo being kept up to date by the subclass; with 10 rows, position 11 is after
// the last.
bool TDsAbstractResultSet::IsAfterLast() { return FRowNo > FLastRowNo; }
bool TDsAbstractResultSet::IsFirst() { return FRowNo == 1; }
bool TDsAbstractResultSet::IsLast() { return FRowNo == FLastRowNo; }
void TDsAbstractResultSet::BeforeFirst() { MoveAbsolute(0); }

// Goes to the last row and then one step further: with FLastRowNo at 10 it asks for row 11, the
// position IsAfterLast recognises.
void TDsAbstractResultSet::AfterLast() {
    Last();
    Next();
}

bool TDsAbstractResultSet::First() { return MoveAbsolute(1); }
// Goes to the last row number known at this moment, so a subclass that fetches rows on demand has
// to fetch them all first.
bool TDsAbstractResultSet::Last() { return MoveAbsolute(FLastRowNo); }
int32_t TDsAbstractResultSet::GetRow() { return FRowNo; }

// The one method a scrollable subclass must supply; First, Last, Next, Previous, MoveRelative and
// BeforeFirst compute a row number and leave the range check to it. Previous from position 0, for
// instance, asks for row -1.
bool TDsAbstractResultSet::MoveAbsolute(int32_t Row) {
    RaiseForwardOnlyException();
}

bool TDsAbstractResultSet::MoveRelative(int32_t Rows) { return MoveAbsolute(FRowNo + Rows); }
bool TDsAbstractResultSet::Previous() { return MoveAbsolute(FRowNo - 1); }

// ---------------------------------------------------------------------------
// Options and row state

void TDsAbstractResultSet::SetFetchDirection(TDsFetchDirection Value) {
    // Accepts forward only and stores nothing: GetFetchDirection goes on reporting the value taken
    // from the statement.
    if (Value != fdForward) RaiseUnsupportedException();
}

TDsFetchDirection TDsAbstractResultSet::GetFetchDirection() { return FFetchDirection; }
void TDsAbstractResultSet::SetFetchSize(int32_t Value) { FFetchSize = Value; }
int32_t TDsAbstractResultSet::GetFetchSize() { return FFetchSize; }
TDsResultSetType TDsAbstractResultSet::GetType() { return FResultSetType; }
TDsResultSetConcurrency TDsAbstractResultSet::GetConcurrency() { return FResultSetConcurrency; }
uint8_t TDsAbstractResultSet::GetOptionByte1() { return FOptionByte1; }
uint8_t TDsAbstractResultSet::GetOptionByte2() { return FOptionByte2; }

bool TDsAbstractResultSet::RowUpdated() { return false; }
bool TDsAbstractResultSet::RowInserted() { return false; }
bool TDsAbstractResultSet::RowDeleted() { return false; }

// ---------------------------------------------------------------------------
// Updaters

void TDsAbstractResultSet::UpdateNull(int32_t) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateBoolean(int32_t, bool) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateByte(int32_t, int8_t) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateShort(int32_t, int16_t) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateInt(int32_t, int32_t) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateLong(int32_t, int64_t) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateFloat(int32_t, float) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateDouble(int32_t, double) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateBigDecimal(int32_t, long double) { RaiseReadOnlyException(); }

// A null pointer is passed on as an empty text, because building a std::string from null is
// undefined. To store a null, call UpdateNull.
void TDsAbstractResultSet::UpdatePChar(int32_t ColumnIndex, const char* Value) {
    UpdateString(ColumnIndex, Value ? std::string(Value) : std::string());
}

void TDsAbstractResultSet::UpdateString(int32_t, const std::string&) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateUnicodeString(int32_t, const std::u16string&) {
    RaiseReadOnlyException();
}
void TDsAbstractResultSet::UpdateBytes(int32_t, const TByteDynArray&) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateDate(int32_t, TDateTime) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateTime(int32_t, TDateTime) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateTimestamp(int32_t, TDateTime) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateAsciiStream(int32_t, TStream*) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateUnicodeStream(int32_t, TStream*) { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateBinaryStream(int32_t, TStream*) { RaiseReadOnlyException(); }

// The counterpart of GetValue: the kind of the variant picks the updater, not the type of the
// column. An integer thus arrives through UpdateLong even for a stByte column, and a kind not
// listed, null included, clears the cell.
void TDsAbstractResultSet::UpdateValue(int32_t ColumnIndex, const TDsVariant& Value) {
    switch (Value.Kind) {
        case vtBoolean:
            UpdateBoolean(ColumnIndex, Value.BooleanValue);
            break;
        case vtInteger:
            UpdateLong(ColumnIndex, Value.IntegerValue);
            break;
        case vtFloat:
            UpdateBigDecimal(ColumnIndex, Value.FloatValue);
            break;
        case vtString:
            UpdateString(ColumnIndex, Value.StringValue);
            break;
        case vtUnicodeString:
            UpdateUnicodeString(ColumnIndex, Value.UnicodeValue);
            break;
        case vtDateTime:
            UpdateTimestamp(ColumnIndex, Value.DateTimeValue);
            break;
        default:
            UpdateNull(ColumnIndex);
    }
}

// As with the getters, the name is resolved first, so an unknown name raises its own error before
// the updater can raise the read-only one.
void TDsAbstractResultSet::UpdateNullByName(const std::string& ColumnName) {
    UpdateNull(GetColumnIndex(ColumnName));
}
void TDsAbstractResultSet::UpdateBooleanByName(const std::string& ColumnName, bool Value) {
    UpdateBoolean(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateByteByName(const std::string& ColumnName, int8_t Value) {
    UpdateByte(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateShortByName(const std::string& ColumnName, int16_t Value) {
    UpdateShort(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateIntByName(const std::string& ColumnName, int32_t Value) {
    UpdateInt(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateLongByName(const std::string& ColumnName, int64_t Value) {
    UpdateLong(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateFloatByName(const std::string& ColumnName, float Value) {
    UpdateFloat(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateDoubleByName(const std::string& ColumnName, double Value) {
    UpdateDouble(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateBigDecimalByName(const std::string& ColumnName,
                                                  long double Value) {
    UpdateBigDecimal(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdatePCharByName(const std::string& ColumnName, const char* Value) {
    UpdatePChar(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateStringByName(const std::string& ColumnName,
                                              const std::string& Value) {
    UpdateString(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateUnicodeStringByName(const std::string& ColumnName,
                                                     const std::u16string& Value) {
    UpdateUnicodeString(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateBytesByName(const std::string& ColumnName,
                                             const TByteDynArray& Value) {
    UpdateBytes(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateDateByName(const std::string& ColumnName, TDateTime Value) {
    UpdateDate(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateTimeByName(const std::string& ColumnName, TDateTime Value) {
    UpdateTime(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateTimestampByName(const std::string& ColumnName, TDateTime Value) {
    UpdateTimestamp(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateAsciiStreamByName(const std::string& ColumnName, TStream* Value) {
    UpdateAsciiStream(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateUnicodeStreamByName(const std::string& ColumnName,
                                                     TStream* Value) {
    UpdateUnicodeStream(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateBinaryStreamByName(const std::string& ColumnName,
                                                    TStream* Value) {
    UpdateBinaryStream(GetColumnIndex(ColumnName), Value);
}
void TDsAbstractResultSet::UpdateValueByName(const std::string& ColumnName,
                                             const TDsVariant& Value) {
    UpdateValue(GetColumnIndex(ColumnName), Value);
}

// ---------------------------------------------------------------------------
// Row changes

void TDsAbstractResultSet::InsertRow() { RaiseReadOnlyException(); }
void TDsAbstractResultSet::UpdateRow() { RaiseReadOnlyException(); }
void TDsAbstractResultSet::DeleteRow() { RaiseReadOnlyException(); }
// Raises the unsupported error and not the read-only one, as refreshing does not write to the row.
void TDsAbstractResultSet::RefreshRow() { RaiseUnsupportedException(); }
void TDsAbstractResultSet::CancelRowUpdates() { RaiseReadOnlyException(); }
void TDsAbstractResultSet::MoveToInsertRow() { RaiseReadOnlyException(); }
// Does nothing and does not raise: without an insert row the cursor is already on the current row.
void TDsAbstractResultSet::MoveToCurrentRow() {}

// Returns -1, 0 or 1 for Row1 against Row2, taking the columns in order until one differs. It
// moves the real cursor, twice for each column, so it needs a result set that can go back. The old
// position is restored on both ways out, by return and by exception.
int TDsAbstractResultSet::CompareRows(int32_t Row1, int32_t Row2,
                                      const TIntegerDynArray& ColumnIndices,
                                      const TBooleanDynArray& ColumnDirs) {
    const int32_t savedRowNo = FRowNo;
    int result = 0;
    try {
        for (size_t i = 0; i < ColumnIndices.size() && result == 0; ++i) {
            MoveAbsolute(Row1);
            const TDsVariant value1 = GetValue(ColumnIndices[i]);
            MoveAbsolute(Row2);
            const TDsVariant value2 = GetValue(ColumnIndices[i]);
            // Two nulls are equal and the next column decides. A single null ranks below any
            // value, so it comes first in ascending order and, as the sign is turned below, last
            // in descending order.
            const bool null1 = value1.Kind == vtNull;
            const bool null2 = value2.Kind == vtNull;
            if (null1 && null2) continue;
            if (null1 || null2) {
                result = null1 ? -1 : 1;
            } else {
                // The first value's kind rules and the second is converted to it. Both come from
                // the same column, so the kinds normally agree already.
                switch (value1.Kind) {
                    case vtBoolean:
                        if (value1.BooleanValue != DefaultVariantManager()->GetAsBoolean(value2))
                            result = value1.BooleanValue ? 1 : -1;
                        break;
                    case vtInteger: {
                        const int64_t other = SoftVariantManager()->GetAsInteger(value2);
                        // Compares instead of subtracting, since the difference of two 64-bit
                        // numbers can overflow and come out with the wrong sign.
                        result = value1.IntegerValue > other ? 1
                                 : value1.IntegerValue < other ? -1
                                                               : 0;
                        break;
                    }
                    case vtFloat:
                        result = SignOf(value1.FloatValue - SoftVariantManager()->GetAsFloat(value2));
                        break;
                    // As raw numbers, -1.25 is 06:00 and -1.75 is 18:00 on 1899-12-29, so a plain
                    // subtraction would place the evening before the morning.
                    case vtDateTime:
                        // On the line of days: before 1899-12-30 the time
                        // of day counts forward from a day's midnight.
                        result = SignOf(DateTimeToDays(value1.DateTimeValue) -
                                        DateTimeToDays(SoftVariantManager()->GetAsDateTime(value2)));
                        break;
                    case vtString:
                        result = SignOf(AnsiCompareStr(value1.StringValue,
                                                     SoftVariantManager()->GetAsString(value2)));
                        break;
                    case vtUnicodeString:
                        // Both texts are converted to UTF-8 first, so they go through the same
                        // comparison as vtString.
                        result = SignOf(AnsiCompareStr(
                            Utf16ToUtf8(value1.UnicodeValue),
                            Utf16ToUtf8(SoftVariantManager()->GetAsUnicodeString(value2))));
                        break;
                    default:
                        break;
                }
            }
            // False in ColumnDirs means descending: 5 against 9 gives -1, turned into 1. A column
            // without an entry there is sorted ascending.
            if (i < ColumnDirs.size() && !ColumnDirs[i]) result = -result;
        }
    } catch (...) {
        MoveAbsolute(savedRowNo);
        throw;
    }
    MoveAbsolute(savedRowNo);
    return result;
}

IDsStatementPtr TDsAbstractResultSet::GetStatement() { return FStatement; }

// ---------------------------------------------------------------------------
// TDsAbstractBlob

TDsAbstractBlob::TDsAbstractBlob(TStream* Stream) {
    // A null stream gives a null blob, one of size zero an empty blob; LoadStream makes the
    // difference through FSize.
    LoadStream(Stream);
}

TDsAbstractBlob::TDsAbstractBlob(const void* Buffer, int32_t Length) {
    // A negative length assigns nothing and leaves the fields at their initial values, while
    // length 0 gives an empty blob that is not null.
    if (Length >= 0) Assign(static_cast<const char*>(Buffer), static_cast<size_t>(Length));
}

TDsAbstractBlob::~TDsAbstractBlob() = default;

// Copies the bytes, so the caller keeps its buffer. A null buffer or a length of 0 gives size 0,
// which is empty but not null. FUpdated stays as it was, so building a blob does not by itself
// mark it as changed.
void TDsAbstractBlob::Assign(const char* Buffer, size_t Length) {
    FData.assign(Length > 0 && Buffer ? Buffer : "", Length > 0 && Buffer ? Length : 0);
    FSize = static_cast<int32_t>(FData.size());
}

// Replaces the content with the whole stream, whatever position the caller left it at; afterwards
// the stream stands at its end. The size is first set to -1, so a null stream leaves a null blob.
void TDsAbstractBlob::LoadStream(TStream* Stream) {
    FData.clear();
    FSize = -1;
    if (!Stream) return;
    const int64_t size = Stream->GetSize();
    FData.resize(static_cast<size_t>(size > 0 ? size : 0));
    if (size > 0) {
        Stream->SetPosition(0);
        Stream->ReadBuffer(FData.data(), size);
    }
    FSize = static_cast<int32_t>(FData.size());
}

// Means null, not zero length: a blob holding an empty text has Length 0 and is not empty here.
// For a null blob Length returns -1, so test this before using Length as a byte count.
bool TDsAbstractBlob::IsEmpty() { return FSize < 0; }
bool TDsAbstractBlob::IsUpdated() { return FUpdated; }
int32_t TDsAbstractBlob::Length() { return FSize; }
std::string TDsAbstractBlob::GetString() { return FData; }

// Clear marks the blob as updated and Assign then sets the size, so an empty text ends as a value
// of length 0 and not as null.
void TDsAbstractBlob::SetString(const std::string& Value) {
    Clear();
    Assign(Value.data(), Value.size());
}

std::u16string TDsAbstractBlob::GetUnicodeString() { return Utf8ToUtf16(FData); }

// The text is held as UTF-8, so Length counts bytes: a single é gives 2. GetUnicodeString converts
// back from the same bytes.
void TDsAbstractBlob::SetUnicodeString(const std::u16string& Value) {
    SetString(Utf16ToUtf8(Value));
}

TByteDynArray TDsAbstractBlob::GetBytes() {
    return TByteDynArray(FData.begin(), FData.end());
}

void TDsAbstractBlob::SetBytes(const TByteDynArray& Value) {
    // An empty array makes the blob null, unlike an empty text in SetString, which stays a value
    // of length 0.
    if (Value.empty()) {
        Clear();
        return;
    }
    Clear();
    Assign(reinterpret_cast<const char*>(Value.data()), Value.size());
}

// Hands out an independent copy, so writing to the stream does not change the blob. A null blob
// and an empty one both give an empty stream.
std::unique_ptr<TStream> TDsAbstractBlob::GetStream() {
    auto stream = std::make_unique<TMemoryStream>();
    if (!FData.empty()) stream->WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
    // Writing leaves the position at the end; without going back to 0 the caller's first read
    // would find nothing.
    stream->SetPosition(0);
    return stream;
}

void TDsAbstractBlob::SetStream(TStream* Value) {
    LoadStream(Value);
    // LoadStream also serves the constructor and therefore leaves this flag alone, so it is set
    // here.
    FUpdated = true;
}

// Makes the blob null and counts as a change even if it was null before. The capacity is given
// back too, as clear alone would keep the memory of a large value.
void TDsAbstractBlob::Clear() {
    FData.clear();
    FData.shrink_to_fit();
    FSize = -1;
    FUpdated = true;
}

// The copy has its own bytes, zero bytes included, since it goes by FSize. Null stays null and
// empty stays empty, but the updated mark is not carried over.
IDsBlobPtr TDsAbstractBlob::Clone() {
    if (FSize < 0) return std::make_shared<TDsAbstractBlob>();
    return std::make_shared<TDsAbstractBlob>(FData.data(), FSize);
}
