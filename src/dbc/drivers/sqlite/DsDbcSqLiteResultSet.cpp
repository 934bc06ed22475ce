#include "dbc/drivers/sqlite/DsDbcSqLiteResultSet.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsMatchPattern.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/sqlite/DsDbcSqLiteUtils.h"

namespace {

IDsDatabaseMetadataPtr StatementDatabaseMetadata(const IDsStatementPtr& Statement) {
    IDsConnectionPtr connection = Statement ? Statement->GetConnection() : nullptr;
    return connection ? connection->GetMetadata() : nullptr;
}

// The wildcard patterns of a text that starts with a date and of one that
// holds a time (kept apart so that no "??-" is read as a trigraph).
constexpr char DatePattern[] = "????" "-??" "-??*";
constexpr char TimePattern[] = "*??:??:??*";

// What IsMatch answers for the two patterns, without folding the text's case
// (which only matters outside ASCII, left to IsMatch).
bool MatchesDateTime(const char* Text, const char* Pattern) {
    const std::string_view text(Text);
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return IsMatch(Pattern, text);
    if (Pattern == DatePattern) return text.size() >= 10 && text[4] == '-' && text[7] == '-';
    if (Pattern == TimePattern) {
        for (std::size_t t = 2; t + 5 < text.size(); ++t)
            if (text[t] == ':' && text[t + 3] == ':') return true;
        // A time without seconds, alone or after a date: "hh:nn",
        // "yyyy-mm-dd hh:nn".
        const std::size_t size = text.size();
        return (size == 5 || (size == 16 && text[10] == ' ')) && text[size - 3] == ':';
    }
    return IsMatch(Pattern, text);
}

// A plain date or date-time text read for the row cache, which takes its
// value as the very one stored: a time of day out of range ("24:00:00",
// "23:59:60", minute 60) reads as the date alone, another moment than the
// text, so that text goes the general way, which marks it as not held
// exactly (an edit then never finds another row by the date alone).
[[gnu::always_inline]] inline bool ReadCachedMoment(std::string_view Text, TDateTime& Value, TDsMonthMemo* Memo) {
    return TryReadPlainSqlDateTime<true>(Text, Value, Memo);
}

// Whether a column of Type holds Number as it is (a Byte, Short or Integer
// column holds 8, 16 or 32 bits of it).
bool FitsIntegerType(TDsSQLType Type, int64_t Number) {
    switch (Type) {
        case stByte: return Number >= INT8_MIN && Number <= INT8_MAX;
        case stShort: return Number >= INT16_MIN && Number <= INT16_MAX;
        case stInteger: return Number >= INT32_MIN && Number <= INT32_MAX;
        default: return true;
    }
}

// Whether the time of day of Text (after its date, if it has one) is past
// the day's last moment: the day's end "24:00:00", or the leap second
// "23:59:60[.f]".
bool IsPastDaysEnd(std::string_view Text) {
    if (Text.size() > 10 && Text[4] == '-' && Text[7] == '-' && (Text[10] == ' ' || Text[10] == 'T'))
        Text.remove_prefix(11);
    const bool end = Text.starts_with("24:00:00");
    if (!end && !Text.starts_with("23:59:60")) return false;
    Text.remove_prefix(8);
    if (Text.empty()) return true;
    if (Text[0] != '.' || Text.size() < 2) return false;
    for (const char c : Text.substr(1))
        if (c < '0' || c > '9' || (end && c != '0')) return false;
    return true;
}

// Whether Text names the day's first moment: a time of day of zeros only
// ("00:00", "00:00:00.000"), alone or after a date, or a date alone.
bool NamesMidnight(std::string_view Text) {
    const bool dated = Text.size() >= 10 && Text[4] == '-' && Text[7] == '-';
    if (dated && Text.size() == 10) return true;
    if (dated) {
        if (Text[10] != ' ' && Text[10] != 'T') return false;
        Text.remove_prefix(11);
    }
    if (!Text.starts_with("00:00")) return false;
    for (const char c : Text)
        if (c != '0' && c != ':' && c != '.') return false;
    return true;
}

// A text that matches Pattern is read as an SQL date-time, any other as a
// compact timestamp. A time past the day's last moment reads as its last
// millisecond, in that day: read alone it would be the day's first moment.
TDateTime ReadDateTime(const char* Text, const char* Pattern) {
    if (!MatchesDateTime(Text, Pattern)) return TimestampStrToDateTime(Text);
    const TDateTime result = AnsiSqlDateToDateTime(Text);
    if (!IsPastDaysEnd(Text)) return result;
    const TDateTime last = EncodeTime(23, 59, 59, 999);
    return result >= 0 ? result + last : result - last;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsSQLiteResultSetMetadata

uint8_t TDsSQLiteResultSetMetadata::IsNullable(int32_t Column) {
    if (IsAutoIncrement(Column)) return 1;
    return TDsAbstractResultSetMetadata::IsNullable(Column);
}

// ---------------------------------------------------------------------------
// TDsSQLiteResultSet

TDsSQLiteResultSet::TDsSQLiteResultSet(const IDsSQLitePlainDriverPtr& PlainDriver,
                                       const IDsStatementPtr& Statement, const std::string& SQL,
                                       Psqlite Handle, Psqlite_vm VM, int ColumnCount,
                                       TDsSQLiteTextArray ColumnNames, TDsSQLiteTextArray Values)
    : TDsAbstractResultSet(Statement, SQL,
                           std::make_unique<TDsSQLiteResultSetMetadata>(
                               StatementDatabaseMetadata(Statement), SQL, nullptr)),
      FSQL(SQL),
      FHandle(Handle),
      FVM(VM),
      FColumnCount(ColumnCount < 0 ? 0 : ColumnCount),
      FColumnNames(std::move(ColumnNames)),
      FValues(std::move(Values)),
      FPlainDriver(PlainDriver),
      FTyped(PlainDriver && PlainDriver->HasTypedColumns()),
      FHasRow(FValues != nullptr) {
    SetConcurrency(rcReadOnly);
    Open();
}

TDsSQLiteResultSet::~TDsSQLiteResultSet() {
    try {
        EndRead();
    } catch (...) {
        // A destructor does not raise; the VM is released either way.
    }
    if (FCopy && FCopyBuffer) FCopy->DisposeBuffer(FCopyBuffer);
}

void TDsSQLiteResultSet::ReadAsCache() {
    TDsCachedResultSet::DescribeColumns(*GetMetadata(), FCopyColumns);
    FCopyTypes.clear();
    for (int32_t i = 0; i < FCopyColumns.GetCount(); ++i) FCopyTypes.push_back(FCopyColumns[i].ColumnType);
    FAsCache = true;
    FCopyReads = true;
    if (FTyped && FVM && FPlainDriver) {
        FCellCalls = FPlainDriver->UnlockedCellCalls(FVM);
        FCellCallsKnown = true;
        if (FCellCalls) FFastCells.assign(static_cast<size_t>(FColumnCount), TFastCell{});
        FFastCount = FFastCells.size();
        for (size_t i = 0; i < FFastCount && i < FCopyTypes.size(); ++i) {
            FFastCells[i].Held = static_cast<int>(FCopyTypes[i]);
            FFastCells[i].Scale = FCopyColumns[static_cast<int32_t>(i)].Scale;
        }
    }
}

void TDsSQLiteResultSet::MakeCopy() {
    if (FCopy && FCopyBuffer) FCopy->DisposeBuffer(FCopyBuffer);
    FCopyBuffer = nullptr;
    FCopy = std::make_unique<TDsRowAccessor>(FCopyColumns);
    FCopy->AllocBuffer(FCopyBuffer);
    FCopy->SetRowBuffer(FCopyBuffer);
    FCopiedRow.assign(static_cast<size_t>(FCopyColumns.GetCount()), -1);
    FFillsLayout = 0;
}

TDsRowAccessor& TDsSQLiteResultSet::Copied(int32_t ColumnIndex) {
    if (!FHasRow) {
        CheckClosed();
        throw EDsSQLException(SRowDataIsNotAvailable);
    }
    if (ColumnIndex < 1 || ColumnIndex > FColumnCount || ColumnIndex > FCopyColumns.GetCount())
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    if (!FCopy) MakeCopy();
    int32_t& copied = FCopiedRow[static_cast<size_t>(ColumnIndex - 1)];
    if (copied == FRowNo) return *FCopy;
    FWritingCopy = true;
    FCopyReads = false;
    try {
        for (;;) {
            WriteCopyColumn(ColumnIndex);
            // A value longer than its column's room: the column widened as
            // the cache widens it, and the value written again.
            int32_t column = 0;
            size_t size = 0;
            if (!FCopy->TakeCutValue(column, size)) break;
            TDsColumnInfo& info = FCopyColumns[column - 1];
            const TDsSQLType type = FCopy->GetColumnType(column);
            if (type != stString && type != stBytes) throw EDsSQLException(SInternalError);
            if (size > TDsAbstractCachedResultSet::WidestRowValue)
                info.ColumnType = type == stString ? stAsciiStream : stBinaryStream;
            else
                info.Precision = static_cast<int32_t>(size);
            MakeCopy();
        }
    } catch (...) {
        FWritingCopy = false;
        FCopyReads = true;
        throw;
    }
    FWritingCopy = false;
    FCopyReads = true;
    FCopiedRow[static_cast<size_t>(ColumnIndex - 1)] = FRowNo;
    return *FCopy;
}

void TDsSQLiteResultSet::Open() {
    if (FResultSetConcurrency == rcUpdatable)
        throw EDsSQLException(SLiveResultSetsAreNotSupported);
    FLastRowNo = 0;
    FColumnsInfo.Clear();
    FUntyped.assign(static_cast<size_t>(FColumnCount), false);
    for (int i = 0; i < FColumnCount; ++i) {
        const char* name = FColumnNames ? FColumnNames[static_cast<size_t>(i)] : nullptr;
        const char* declared =
            FColumnNames ? FColumnNames[static_cast<size_t>(FColumnCount + i)] : nullptr;
        TDsColumnInfo& info = FColumnsInfo.Add();
        info.ColumnLabel = name ? name : "";
        info.ReadOnly = false;
        info.AutoIncrement = false;
        info.Signed = true;
        info.Nullable = 1;
        info.ColumnType =
            ConvertSQLiteTypeToSQLType(declared ? declared : "", info.Precision, info.Scale);
        // A key column declared INTEGER holds 64 bits (the row id), as the
        // catalogue describes it.
        if (info.ColumnType == stInteger && declared && IsSQLiteIntegerKeyType(declared) && FPlainDriver &&
            FPlainDriver->ColumnIsIntegerKey(FVM, i))
            info.ColumnType = stLong;
        // The library keeps a text or bytes of any length in any column:
        // a long one (a stream) is bounded by no declared size.
        const bool stream = info.ColumnType == stAsciiStream || info.ColumnType == stUnicodeStream ||
                            info.ColumnType == stBinaryStream;
        info.ColumnDisplaySize = stream ? 0 : info.Precision;
        FUntyped[static_cast<size_t>(i)] = !declared || !*declared;
    }
    TDsAbstractResultSet::Open();
}

bool TDsSQLiteResultSet::Next() {
    // On from a row the getters read straight from the VM (SettleFastRow
    // opened their way for it: a typed VM stepped with the unlocked calls,
    // no rows taken): a row found is only counted, and no row ends the rows
    // as the general way ends them (EndStepped); from any other state, the
    // general way.
    if (FFastRow > 0 && FFastRow == FRowNo && FMaxRows <= 0 && !FClosed && !HasFetchFailure() && !FValues) {
        FFastRow = -1;
        FHasRow = false;
        const int code = FCellCalls->sqlite3_step(static_cast<DsPlainSqLite3::sqlite3_stmt*>(FVM));
        if (code == SQLiteResultRow) {
            FHasRow = true;
            ++FRowNo;
            if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
            SettleFastRow();
            return true;
        }
        return EndStepped(code);
    }
    return GeneralNext();
}

char* TDsSQLiteResultSet::FailureMessage(int Code) const {
    if (Code == SQLiteResultOk || Code == SQLiteResultRow || Code == SQLiteResultDone || !FPlainDriver) return nullptr;
    return FPlainDriver->LastErrorMessage(FHandle);
}

bool TDsSQLiteResultSet::EndStepped(int Code) {
    if (Code != SQLiteResultDone) CheckSQLiteError(FPlainDriver, Code, FailureMessage(Code), lcOther, "FETCH");
    if (FLastRowNo >= FRowNo) FRowNo = FLastRowNo + 1;
    EndRead();
    if (FFastCount != 0) SettleFastRow();
    return false;
}

bool TDsSQLiteResultSet::GeneralNext() {
    FFastRow = -1;
    if (FClosed) return false;
    RaiseFailedFetch();
    if (FTaken) return NextTaken();
    bool result = false;
    if (FMaxRows > 0 && FRowNo >= FMaxRows) {
        result = false;
    } else if (FLastRowNo == 0) {
        // The first Step ran with the statement; its row is here already.
        if (FHasRow) {
            FLastRowNo = 1;
            ++FRowNo;
            result = true;
        } else {
            FRowNo = 1;
        }
    } else {
        FValues.reset();
        FHasRow = false;
        if (FVM && FTyped) {
            // The library's step itself where its unlocked calls are known
            // (what StepRow calls).
            const int code = FCellCalls ? FCellCalls->sqlite3_step(static_cast<DsPlainSqLite3::sqlite3_stmt*>(FVM))
                                        : FPlainDriver->StepRow(FVM);
            if (code != SQLiteResultRow && code != SQLiteResultDone)
                CheckSQLiteError(FPlainDriver, code, FailureMessage(code), lcOther, "FETCH");
            FHasRow = code == SQLiteResultRow;
        } else if (FVM) {
            FColumnNames.reset();
            int columnCount = FColumnCount;
            const int code = FPlainDriver->Step(FVM, columnCount, FValues, FColumnNames);
            CheckSQLiteError(FPlainDriver, code, FailureMessage(code), lcOther, "FETCH");
            FHasRow = FValues != nullptr;
        }
        if (FHasRow) {
            ++FRowNo;
            if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
            result = true;
        } else if (FLastRowNo >= FRowNo) {
            FRowNo = FLastRowNo + 1;
        }
    }
    if (!result) EndRead();
    if (FFastCount != 0) SettleFastRow();
    return result;
}

[[gnu::always_inline]] inline bool TDsSQLiteResultSet::StepPacked(const DsPlainSqLite3::TSQLite3API& Calls) {
    FFastRow = -1;
    if (FValues) FValues.reset();
    FHasRow = false;
    const int code = Calls.sqlite3_step(static_cast<DsPlainSqLite3::sqlite3_stmt*>(FVM));
    if (code != SQLiteResultRow) {
        if (code != SQLiteResultDone) CheckSQLiteError(FPlainDriver, code, FailureMessage(code), lcOther, "FETCH");
        if (FLastRowNo >= FRowNo) FRowNo = FLastRowNo + 1;
        EndRead();
        return false;
    }
    FHasRow = true;
    ++FRowNo;
    if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
    return true;
}

bool TDsSQLiteResultSet::NextRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    const int32_t count = Columns.GetCount();
    // What Next and ReadRow would check for the row, settled here once: a
    // row stepped as Next steps it and read by the pass ReadRow takes.
    if (!SteppedIntoPacked(Row, Columns, count) || !Row.IsFillingPacked())
        return TDsAbstractResultSet::NextRow(Row, Columns);
    const DsPlainSqLite3::TSQLite3API& calls = *FCellCalls;
    if (!StepPacked(calls)) return false;
    // A class a getter asked of the row's cells sends it the other way.
    if (FCellClassesRow == FRowNo)
        ReadRow(Row, Columns);
    else
        ReadPackedCells(Row, count, Row.PackedFillRow(), calls);
    return true;
}

TDsAbstractResultSet::TRowRunEnd TDsSQLiteResultSet::NextRows(TDsRowAccessor& Row, const TDsColumnInfoList& Columns,
                                                              std::vector<TDsRowBuffer*>& Rows, int32_t FirstIndex,
                                                              int32_t Count, int32_t& Read) {
    Read = 0;
    const int32_t count = Columns.GetCount();
    if (!SteppedIntoPacked(Row, Columns, count) || Row.IsFillingPacked()) return TRowRunEnd::Stopped;
    const DsPlainSqLite3::TSQLite3API& calls = *FCellCalls;
    return ReadPackedRun(Row, Rows, FirstIndex, Count, Read, [&](TDsRowBuffer* PackedRow) {
        if (!StepPacked(calls)) return false;
        if (FCellClassesRow == FRowNo)
            ReadRow(Row, Columns);
        else
            ReadPackedRowCells(Row, count, reinterpret_cast<uint8_t*>(PackedRow), calls);
        return true;
    });
}

void TDsSQLiteResultSet::FreeHandle() {
    FFastRow = -1;
    if (!FVM) return;
    // The texts of a typed row belong to the VM.
    if (FTyped) FHasRow = false;
    char* errorMessage = nullptr;
    const int code = FPlainDriver->Finalize(FVM, errorMessage);
    FVM = nullptr;
    CheckSQLiteError(FPlainDriver, code, errorMessage, lcOther, "FINALIZE SQLite VM");
}

void TDsSQLiteResultSet::EndRead(const IDsConnectionPtr& connection) {
    const bool reading = FVM != nullptr;
    // The rows of a statement that changed the file (RETURNING): the
    // transaction holds that change, which its caller commits and hears of
    // a commit refused. Ended here, a commit refused for a lock rolled the
    // change back unheard of, and the caller's own commit then found
    // nothing to store.
    const bool wrote = reading && FPlainDriver->StatementWrites(FVM);
    FreeHandle();
    if (!reading || wrote) return;
    if (!connection || connection->IsClosed() || !connection->GetAutoCommit() || !connection->HoldsTransactions())
        return;
    try {
        connection->Commit();
    } catch (const std::exception&) {
        // The rows are read; a transaction that cannot end now ends with
        // the connection's next statement.
    }
}

void TDsSQLiteResultSet::Close() {
    // The base lets go of the statement, and so of the connection whose
    // transaction the read may hold.
    const IDsConnectionPtr connection = FStatement ? FStatement->GetConnection() : nullptr;
    TDsAbstractResultSet::Close();
    if (std::shared_ptr<TDsAbstractResultSet> taken = std::move(FTaken)) taken->Close();
    EndRead(connection);
}

bool TDsSQLiteResultSet::NextTaken() {
    if (FTaken->Next()) {
        FRowNo = FTakenBase + FTaken->GetRow();
        if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
        return true;
    }
    if (FLastRowNo >= FRowNo) FRowNo = FLastRowNo + 1;
    return false;
}

void TDsSQLiteResultSet::TakeRemainingRows() {
    if (FTaken || !FVM || FClosed) return;
    FFastRow = -1;
    // Without a row held the query has ended.
    if (!FTyped || !FHasRow) {
        FreeHandle();
        return;
    }
    try {
        KeepFetchFailure([&] {
            // A reader of the VM as it stands: its first Next hands out the
            // row held now (the current one, or the first when none was
            // handed out yet), as a new result set does with the row of the
            // statement's first Step.
            const size_t count = static_cast<size_t>(FColumnCount);
            TDsSQLiteTextArray names(new const char*[2 * count + 2]());
            if (FColumnNames)
                for (size_t i = 0; i < 2 * count; ++i) names[i] = FColumnNames[i];
            TDsSQLiteTextArray held(new const char*[count + 1]());
            auto rest = std::make_shared<TDsSQLiteResultSet>(FPlainDriver, FStatement, FSQL, FHandle, FVM,
                                                             FColumnCount, std::move(names), std::move(held));
            FVM = nullptr;
            FHasRow = false;
            const bool current = FLastRowNo > 0;
            // The classes a getter already asked of the current row's cells.
            if (current && FCellClassesRow == FRowNo) {
                rest->FCellClasses = FCellClasses;
                rest->FCellClassesRow = 1;
            }
            FTakenBase = current ? FRowNo - 1 : 0;
            if (FMaxRows > 0) rest->FMaxRows = FMaxRows - FTakenBase;
            auto taken = std::make_shared<TDsCachedResultSet>(rest, FSQL, nullptr);
            taken->FetchAll();
            if (current) taken->Next();
            FTaken = std::move(taken);
        });
    } catch (const EDsSQLException&) {
        // Raised again by Next.
    }
}

const char* TDsSQLiteResultSet::Value(int32_t ColumnIndex) {
    if (!FHasRow) {
        CheckClosed();
        throw EDsSQLException(SRowDataIsNotAvailable);
    }
    if (ColumnIndex < 1 || ColumnIndex > FColumnCount)
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    const char* value = nullptr;
    if (FTyped) {
        StoredClass(ColumnIndex);
        value = FPlainDriver->ColumnText(FVM, ColumnIndex - 1);
    } else {
        value = FValues[static_cast<size_t>(ColumnIndex - 1)];
    }
    FLastWasNull = value == nullptr;
    return value;
}

int& TDsSQLiteResultSet::RememberedClass(int32_t ColumnIndex) {
    if (FCellClassesRow != FRowNo || FCellClasses.size() != static_cast<size_t>(FColumnCount)) {
        FCellClasses.assign(static_cast<size_t>(FColumnCount), -1);
        FCellClassesRow = FRowNo;
    }
    return FCellClasses[static_cast<size_t>(ColumnIndex - 1)];
}

int TDsSQLiteResultSet::StoredClass(int32_t ColumnIndex) {
    int& stored = RememberedClass(ColumnIndex);
    if (stored < 0) stored = FPlainDriver->ColumnType(FVM, ColumnIndex - 1);
    return stored;
}

int TDsSQLiteResultSet::Cell(int32_t ColumnIndex) {
    if (!FHasRow) {
        CheckClosed();
        throw EDsSQLException(SRowDataIsNotAvailable);
    }
    if (ColumnIndex < 1 || ColumnIndex > FColumnCount)
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    const int type = StoredClass(ColumnIndex);
    FLastWasNull = type == SQLiteNull;
    return type;
}

bool TDsSQLiteResultSet::BlobCell(int32_t ColumnIndex, std::string_view& Bytes) {
    if (!FTyped || Cell(ColumnIndex) != SQLiteBlob) return false;
    // Its text is its bytes, closed by a zero byte of the library's.
    const char* value = FPlainDriver->ColumnText(FVM, ColumnIndex - 1);
    const int length = value ? FPlainDriver->ColumnBytes(FVM, ColumnIndex - 1) : 0;
    Bytes = length > 0 ? std::string_view(value, static_cast<size_t>(length)) : std::string_view();
    return true;
}

std::string_view TDsSQLiteResultSet::WholeText(int32_t ColumnIndex) {
    const char* value = Value(ColumnIndex);
    if (!value) return {};
    // Typed, the library tells the length (zero bytes inside counted); the
    // texts of a stepped row end at their first zero byte.
    if (!FTyped) return value;
    const int length = FPlainDriver->ColumnBytes(FVM, ColumnIndex - 1);
    return length > 0 ? std::string_view(value, static_cast<size_t>(length)) : std::string_view(value);
}

bool TDsSQLiteResultSet::GetTextView(int32_t ColumnIndex, std::string_view& Value) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetTextView(ColumnIndex, Value); });
    if (const int held = Held(ColumnIndex); held >= 0 && held != stString && held != stBytes)
        return Copied(ColumnIndex).GetStringView(ColumnIndex, Value, FLastWasNull);
    if (BlobCell(ColumnIndex, Value)) return true;
    Value = WholeText(ColumnIndex);
    return true;
}

bool TDsSQLiteResultSet::IsNull(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.IsNull(ColumnIndex); });
    // A date, time or time stamp is null as its getter read it into the row.
    const int held = Held(ColumnIndex);
    if (held == stDate || held == stTime || held == stTimestamp) return Copied(ColumnIndex).IsNull(ColumnIndex);
    // A whole number beyond the 32 bits of its column is null too (NativeInt).
    if ((held == stByte || held == stShort || held == stInteger) && FTyped && Cell(ColumnIndex) == SQLiteInteger) {
        const int64_t number = FPlainDriver->ColumnInt64(FVM, ColumnIndex - 1);
        return number < INT32_MIN || number > INT32_MAX;
    }
    return Value(ColumnIndex) == nullptr;
}

const char* TDsSQLiteResultSet::GetPChar(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetPChar(ColumnIndex); });
    if (!Direct(ColumnIndex, stString))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetPChar(ColumnIndex, N); });
    return Value(ColumnIndex);
}

std::string TDsSQLiteResultSet::GetString(int32_t ColumnIndex) {
    if (const TFastCell* cell = RowCell(ColumnIndex, [](int Held) {
            return Held < 0 || Held == stString || Held == stBytes || Held == stAsciiStream;
        });
        cell && (cell->Class == SQLiteText || cell->Class == SQLiteNull)) {
        FLastWasNull = cell->Class == SQLiteNull;
        return FLastWasNull ? std::string() : std::string(FastText(*cell));
    }
    return GeneralString(ColumnIndex);
}

std::string TDsSQLiteResultSet::GeneralString(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetString(ColumnIndex); });
    // A text stream holds the text as a String does.
    if (const int held = Held(ColumnIndex); held >= 0 && held != stString && held != stBytes && held != stAsciiStream)
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetString(ColumnIndex, N); });
    if (const TFastCell* cell = FastCell(ColumnIndex);
        cell && (cell->Class == SQLiteText || cell->Class == SQLiteNull)) {
        FLastWasNull = cell->Class == SQLiteNull;
        return FLastWasNull ? std::string() : std::string(FastText(*cell));
    }
    if (std::string_view bytes; BlobCell(ColumnIndex, bytes)) return std::string(bytes);
    return std::string(WholeText(ColumnIndex));
}

bool TDsSQLiteResultSet::GetBoolean(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetBoolean(ColumnIndex); });
    if (!Direct(ColumnIndex, stBoolean))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetBoolean(ColumnIndex, N); });
    const char* value = Value(ColumnIndex);
    return value && TextToBoolean(value);
}

int8_t TDsSQLiteResultSet::GetByte(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetByte(ColumnIndex); });
    if (!Direct(ColumnIndex, stByte))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetByte(ColumnIndex, N); });
    return static_cast<int8_t>(NativeInt(ColumnIndex));
}

int16_t TDsSQLiteResultSet::GetShort(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetShort(ColumnIndex); });
    if (!Direct(ColumnIndex, stShort))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetShort(ColumnIndex, N); });
    return static_cast<int16_t>(NativeInt(ColumnIndex));
}

[[gnu::always_inline]] inline bool TDsSQLiteResultSet::IntOfCell(const TFastCell& Cell, int32_t& Value) {
    if (Cell.Class == SQLiteNull) {
        FLastWasNull = true;
        Value = 0;
        return true;
    }
    if (Cell.Class != SQLiteInteger) return false;
    const int64_t number = FCellCalls->sqlite3_value_int64(Cell.Value);
    if (number < INT32_MIN || number > INT32_MAX) return false;
    FLastWasNull = false;
    Value = static_cast<int32_t>(number);
    return true;
}

// An integer cell is read as the number its text spells; another cell, and
// an integer out of range, through its text.
int32_t TDsSQLiteResultSet::GetInt(int32_t ColumnIndex) {
    int32_t value;
    if (const TFastCell* cell = RowCell(ColumnIndex, [](int Held) { return Held < 0 || Held == stInteger; });
        cell && IntOfCell(*cell, value))
        return value;
    return GeneralInt(ColumnIndex);
}

int32_t TDsSQLiteResultSet::GeneralInt(int32_t ColumnIndex) {
    int32_t value;
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetInt(ColumnIndex); });
    if (!Direct(ColumnIndex, stInteger))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetInt(ColumnIndex, N); });
    if (const TFastCell* cell = FastCell(ColumnIndex); cell && IntOfCell(*cell, value)) return value;
    return NativeInt(ColumnIndex);
}

int32_t TDsSQLiteResultSet::NativeInt(int32_t ColumnIndex) {
    // A whole number beyond 32 bits (SQLite keeps 64 whatever the column
    // declares) reads as null: read as 0 it would pass for another value,
    // and its row, where the column is a key, for the row of that key.
    int64_t number = 0;
    if (FTyped && Cell(ColumnIndex) == SQLiteInteger) {
        number = FPlainDriver->ColumnInt64(FVM, ColumnIndex - 1);
        if (number >= INT32_MIN && number <= INT32_MAX) return static_cast<int32_t>(number);
        FLastWasNull = true;
        return 0;
    }
    const char* value = Value(ColumnIndex);
    if (!value) return 0;
    if (TryStrToInt64(value, number) && (number < INT32_MIN || number > INT32_MAX)) {
        FLastWasNull = true;
        return 0;
    }
    return StrToIntDef(value, 0);
}

int64_t TDsSQLiteResultSet::GetLong(int32_t ColumnIndex) {
    if (const TFastCell* cell = RowCell(ColumnIndex, [](int Held) { return Held < 0 || Held == stLong; });
        cell && (cell->Class == SQLiteInteger || cell->Class == SQLiteNull)) {
        FLastWasNull = cell->Class == SQLiteNull;
        return FLastWasNull ? 0 : FCellCalls->sqlite3_value_int64(cell->Value);
    }
    return GeneralLong(ColumnIndex);
}

int64_t TDsSQLiteResultSet::GeneralLong(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetLong(ColumnIndex); });
    if (!Direct(ColumnIndex, stLong))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetLong(ColumnIndex, N); });
    if (const TFastCell* cell = FastCell(ColumnIndex);
        cell && (cell->Class == SQLiteInteger || cell->Class == SQLiteNull)) {
        FLastWasNull = cell->Class == SQLiteNull;
        return FLastWasNull ? 0 : FCellCalls->sqlite3_value_int64(cell->Value);
    }
    if (FTyped && Cell(ColumnIndex) == SQLiteInteger) return FPlainDriver->ColumnInt64(FVM, ColumnIndex - 1);
    const char* value = Value(ColumnIndex);
    return value ? StrToInt64Def(value, 0) : 0;
}

float TDsSQLiteResultSet::GetFloat(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetFloat(ColumnIndex); });
    if (!Direct(ColumnIndex, stFloat))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetFloat(ColumnIndex, N); });
    if (FTyped && Cell(ColumnIndex) == SQLiteFloat)
        return static_cast<float>(FPlainDriver->ColumnDouble(FVM, ColumnIndex - 1));
    return static_cast<float>(NativeBigDecimal(ColumnIndex));
}

// A real cell is read as the double it stores (its text holds only 15
// digits of it).
double TDsSQLiteResultSet::GetDouble(int32_t ColumnIndex) {
    // A decimal column's real by its shortest digits, as below; a double
    // column's real or null.
    if (const TFastCell* cell = RowCell(ColumnIndex, [](int Held) { return Held == stBigDecimal; });
        cell && cell->Class == SQLiteFloat) {
        const double real = FCellCalls->sqlite3_value_double(cell->Value);
        uint64_t scaled = 0;
        int decimals = 0;
        // Digits that divide back to the real exactly: the decimal the cache
        // would hold rounds to that very real (found at the column's scale
        // first, without the search).
        if (DigitsAtScale(real, cell->Scale, scaled) || ScaledDoubleDigits(real, cell->Scale, scaled, decimals)) {
            FLastWasNull = false;
            return real;
        }
    } else if (const TFastCell* cell = RowCell(ColumnIndex, [](int Held) { return Held < 0 || Held == stDouble; });
               cell && (cell->Class == SQLiteFloat || cell->Class == SQLiteNull)) {
        FLastWasNull = cell->Class == SQLiteNull;
        return FLastWasNull ? 0 : FCellCalls->sqlite3_value_double(cell->Value);
    }
    return GeneralDouble(ColumnIndex);
}

double TDsSQLiteResultSet::GeneralDouble(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetDouble(ColumnIndex); });
    if (!Direct(ColumnIndex, stDouble)) {
        if (Direct(ColumnIndex, stBigDecimal)) {
            // As the cache holds a decimal: a real by its shortest digits,
            // an integer whole, each rounded once to a double.
            if (const TFastCell* cell = FastCell(ColumnIndex)) {
                FLastWasNull = cell->Class == SQLiteNull;
                if (FLastWasNull) return 0;
                if (cell->Class == SQLiteInteger)
                    return DecimalToDouble(TDsDecimal{FCellCalls->sqlite3_value_int64(cell->Value), 0});
                const double real = cell->Class == SQLiteFloat ? FCellCalls->sqlite3_value_double(cell->Value) : 0;
                uint64_t scaled = 0;
                int decimals = 0;
                // Digits that divide back to the real exactly: the decimal
                // rounds to that very real.
                if (cell->Class == SQLiteFloat && (DigitsAtScale(real, cell->Scale, scaled) ||
                                                   ScaledDoubleDigits(real, cell->Scale, scaled, decimals)))
                    return real;
            }
        }
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetDouble(ColumnIndex, N); });
    }
    if (const TFastCell* cell = FastCell(ColumnIndex)) {
        FLastWasNull = cell->Class == SQLiteNull;
        if (FLastWasNull) return 0;
        if (cell->Class == SQLiteFloat) return FCellCalls->sqlite3_value_double(cell->Value);
        // Through the extended type, as from the general reading.
        if (cell->Class == SQLiteInteger)
            return static_cast<double>(static_cast<long double>(FCellCalls->sqlite3_value_int64(cell->Value)));
    }
    if (FTyped && Cell(ColumnIndex) == SQLiteFloat) return FPlainDriver->ColumnDouble(FVM, ColumnIndex - 1);
    return static_cast<double>(NativeBigDecimal(ColumnIndex));
}

long double TDsSQLiteResultSet::GetBigDecimal(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetBigDecimal(ColumnIndex); });
    // A decimal column holds a real by its shortest digits: read as held.
    if (FCopyReads)
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetBigDecimal(ColumnIndex, N); });
    return NativeBigDecimal(ColumnIndex);
}

long double TDsSQLiteResultSet::NativeBigDecimal(int32_t ColumnIndex) {
    if (FTyped && Cell(ColumnIndex) == SQLiteInteger)
        return static_cast<long double>(FPlainDriver->ColumnInt64(FVM, ColumnIndex - 1));
    const char* value = Value(ColumnIndex);
    return value ? SqlStrToFloatDef(value, 0) : 0;
}

TByteDynArray TDsSQLiteResultSet::GetBytes(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetBytes(ColumnIndex); });
    if (!Direct(ColumnIndex, stBytes))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetBytes(ColumnIndex, N); });
    if (std::string_view bytes; BlobCell(ColumnIndex, bytes))
        return TByteDynArray(bytes.begin(), bytes.end());
    const std::string_view text = WholeText(ColumnIndex);
    return TByteDynArray(text.begin(), text.end());
}

// Inlined into GetDate and GetTimestamp: a plain text or null cell of a
// column read straight (see RowCell), as NativeDateTime reads it.
[[gnu::always_inline]] inline bool TDsSQLiteResultSet::RowMoment(int32_t ColumnIndex, TDsSQLType Type,
                                                                 TDateTime& Value) {
    TFastCell* cell = RowCell(ColumnIndex, [Type](int Held) { return Held < 0 || Held == Type; });
    if (!cell) return false;
    if (cell->Class == SQLiteNull) {
        FLastWasNull = true;
        Value = 0;
        return true;
    }
    Value = 0;
    if (cell->Class != SQLiteText || !TryReadPlainSqlDateTime(FastText(*cell), Value, &cell->Memo)) return false;
    if (Type == stDate) Value = std::trunc(Value);
    FLastWasNull = Value == 0 && !IsScaleDayZeroText(FastText(*cell));
    return true;
}

// Inlined into GetDate and GetTimestamp.
[[gnu::always_inline]] inline TDateTime TDsSQLiteResultSet::NativeDateTime(int32_t ColumnIndex, bool DateOnly) {
    // A plain text read as the cache's reader reads it, any other the
    // general way.
    if (TFastCell* cell = FastCell(ColumnIndex)) {
        if (cell->Class == SQLiteNull) {
            FLastWasNull = true;
            return 0;
        }
        TDateTime value = 0;
        if (cell->Class == SQLiteText &&
            TryReadPlainSqlDateTime(FastText(*cell), value, &cell->Memo)) {
            if (DateOnly) value = std::trunc(value);
            FLastWasNull = value == 0 && !IsScaleDayZeroText(FastText(*cell));
            return value;
        }
    }
    const char* value = Value(ColumnIndex);
    if (!value) return 0;
    TDateTime result = ReadDateTime(value, DatePattern);
    // A date the calendar lacks with a time ("2020-02-30 10:00:00", or a
    // number read as a compact time stamp, 2458849.5) reads as that time of
    // day 0, and is null as the date alone is.
    if (result > -1 && result < 1 && result != 0 && !IsScaleDayZeroText(value) &&
        !std::string_view(value).starts_with("18991230"))
        result = 0;
    if (DateOnly) result = std::trunc(result);
    // 0 is a text of no date, or one the calendar lacks (null), or the day
    // 1899-12-30 itself.
    FLastWasNull = result == 0 && !IsScaleDayZeroText(value);
    return result;
}

// With the reading of the text inline (the general way stays out of line).
[[gnu::flatten]] TDateTime TDsSQLiteResultSet::GetDate(int32_t ColumnIndex) {
    if (TDateTime value; RowMoment(ColumnIndex, stDate, value)) return value;
    return GeneralDate(ColumnIndex);
}

TDateTime TDsSQLiteResultSet::GeneralDate(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetDate(ColumnIndex); });
    if (!Direct(ColumnIndex, stDate))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetDate(ColumnIndex, N); });
    return NativeDateTime(ColumnIndex, true);
}

TDateTime TDsSQLiteResultSet::GetTime(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetTime(ColumnIndex); });
    if (!Direct(ColumnIndex, stTime))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetTime(ColumnIndex, N); });
    const char* value = Value(ColumnIndex);
    if (!value) return 0;
    const TDateTime result = ReadDateTime(value, TimePattern);
    const TDateTime time = result - std::trunc(result);
    // A time of day the clock lacks ("25:00:00", "10:61:00"), or a number
    // or text that names none, reads as 0: null, as a date the calendar
    // lacks is, not as midnight.
    FLastWasNull = time == 0 && !NamesMidnight(value);
    return time;
}

// With the reading of the text inline, as GetDate.
[[gnu::flatten]] TDateTime TDsSQLiteResultSet::GetTimestamp(int32_t ColumnIndex) {
    if (TDateTime value; RowMoment(ColumnIndex, stTimestamp, value)) return value;
    return GeneralTimestamp(ColumnIndex);
}

TDateTime TDsSQLiteResultSet::GeneralTimestamp(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetTimestamp(ColumnIndex); });
    if (!Direct(ColumnIndex, stTimestamp))
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetTimestamp(ColumnIndex, N); });
    return NativeDateTime(ColumnIndex, false);
}

std::u16string TDsSQLiteResultSet::GetUnicodeString(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetUnicodeString(ColumnIndex); });
    if (FCopyReads)
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetUnicodeString(ColumnIndex, N); });
    return TDsAbstractResultSet::GetUnicodeString(ColumnIndex);
}

std::unique_ptr<TStream> TDsSQLiteResultSet::GetAsciiStream(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetAsciiStream(ColumnIndex); });
    if (FCopyReads) return TDsAbstractResultSet::GetAsciiStream(ColumnIndex);
    if (std::string_view bytes; BlobCell(ColumnIndex, bytes))
        return std::make_unique<TStringStream>(std::string(bytes));
    return std::make_unique<TStringStream>(std::string(WholeText(ColumnIndex)));
}

std::unique_ptr<TStream> TDsSQLiteResultSet::GetUnicodeStream(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetUnicodeStream(ColumnIndex); });
    if (FCopyReads) return TDsAbstractResultSet::GetUnicodeStream(ColumnIndex);
    Value(ColumnIndex);
    return nullptr;
}

std::unique_ptr<TStream> TDsSQLiteResultSet::GetBinaryStream(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetBinaryStream(ColumnIndex); });
    if (FCopyReads) return TDsAbstractResultSet::GetBinaryStream(ColumnIndex);
    if (std::string_view bytes; BlobCell(ColumnIndex, bytes))
        return std::make_unique<TStringStream>(std::string(bytes));
    const char* value = Value(ColumnIndex);
    return std::make_unique<TStringStream>(value ? DecodeSQLiteBinary(value) : std::string());
}

IDsBlobPtr TDsSQLiteResultSet::GetBlob(int32_t ColumnIndex) {
    if (FTaken) return FromTaken([&](TDsAbstractResultSet& R) { return R.GetBlob(ColumnIndex); });
    if (FCopyReads)
        return FromCopy(ColumnIndex, [&](TDsRowAccessor& R, bool& N) { return R.GetBlob(ColumnIndex, N); });
    if (std::string_view bytes; BlobCell(ColumnIndex, bytes)) {
        TStringStream stream{std::string(bytes)};
        return std::make_shared<TDsAbstractBlob>(&stream);
    }
    const std::string_view text = WholeText(ColumnIndex);
    if (FLastWasNull) return std::make_shared<TDsAbstractBlob>();
    std::string data = FColumnsInfo[ColumnIndex - 1].ColumnType == stBinaryStream
                           ? DecodeSQLiteBinary(text)
                           : std::string(text);
    TStringStream stream(std::move(data));
    return std::make_shared<TDsAbstractBlob>(&stream);
}

void TDsSQLiteResultSet::ReadColumn(TDsRowAccessor& Row, int32_t Column, TDsSQLType Type) {
    std::string_view text;
    TDateTime moment = 0;
    switch (Type) {
        case stBoolean: Row.SetBoolean(Column, GetBoolean(Column)); break;
        case stByte: Row.SetByte(Column, GetByte(Column)); break;
        case stShort: Row.SetShort(Column, GetShort(Column)); break;
        case stInteger: Row.SetInt(Column, GetInt(Column)); break;
        case stLong: Row.SetLong(Column, GetLong(Column)); break;
        case stFloat: Row.SetFloat(Column, GetFloat(Column)); break;
        case stDouble: Row.SetDouble(Column, GetDouble(Column)); break;
        // A real cell as the double it stores, an integer whole, a text
        // with every digit it has.
        case stBigDecimal:
            if (FTyped && Cell(Column) == SQLiteFloat)
                Row.SetDouble(Column, FPlainDriver->ColumnDouble(FVM, Column - 1));
            else if (FTyped && Cell(Column) == SQLiteInteger)
                Row.SetLong(Column, FPlainDriver->ColumnInt64(FVM, Column - 1));
            else
                Row.SetString(Column, GetString(Column));
            break;
        case stString:
        case stBytes:
            GetTextView(Column, text);
            Row.SetString(Column, text);
            break;
        case stUnicodeString: Row.SetUnicodeString(Column, GetUnicodeString(Column)); break;
        case stDate:
            moment = GetDate(Column);
            Row.SetDate(Column, moment);
            break;
        case stTime:
            moment = GetTime(Column);
            Row.SetTime(Column, moment);
            break;
        case stTimestamp:
            moment = GetTimestamp(Column);
            Row.SetTimestamp(Column, moment);
            break;
        case stAsciiStream:
            GetTextView(Column, text);
            Row.SetBlobText(Column, text);
            break;
        case stUnicodeStream:
        case stBinaryStream: Row.SetBlob(Column, GetBlob(Column)); break;
        default: break;
    }
    if (FLastWasNull) Row.SetNull(Column);
    // A stored value the column's type does not hold as it is: marked, so
    // that a post does not write back what was read of it.
    if (FTyped && FHasRow && FVM && TDsRowAccessor::IsMarkable(Type) && !HeldExactly(Column, Type, moment))
        Row.MarkInexact(Column);
}

bool TDsSQLiteResultSet::HeldExactly(int32_t Column, TDsSQLType Type, TDateTime Moment) {
    // By the class the cell was stored with (a getter's read of its text
    // may have made it text since).
    const int stored = StoredClass(Column);
    if (stored == SQLiteNull) return true;
    switch (Type) {
        // A text as a text (a blob's bytes would be written back as one;
        // a number's text stays text in a column declared without a type),
        // bytes as a blob.
        case stString: {
            const bool untyped =
                static_cast<size_t>(Column) <= FUntyped.size() && FUntyped[static_cast<size_t>(Column - 1)];
            return stored == SQLiteText || (stored != SQLiteBlob && !untyped);
        }
        case stAsciiStream: return stored != SQLiteBlob;
        case stBytes: return stored == SQLiteBlob;
        // A binary stream as the text the driver writes for the bytes read
        // of it: every zero byte and percent sign escaped by a percent sign.
        case stBinaryStream: {
            if (stored != SQLiteText) return false;
            const char* text = FPlainDriver->ColumnText(FVM, Column - 1);
            const auto length = text ? static_cast<size_t>(FPlainDriver->ColumnBytes(FVM, Column - 1)) : 0;
            for (size_t i = 0; i < length; ++i) {
                if (text[i] == '\0') return false;
                if (text[i] != '%') continue;
                if (i + 1 == length || (text[i + 1] != '0' && text[i + 1] != '%')) return false;
                ++i;
            }
            return true;
        }
        // A truth value is held exactly as the text the driver writes.
        case stBoolean: {
            if (stored != SQLiteText) return false;
            const char* text = FPlainDriver->ColumnText(FVM, Column - 1);
            return text && FPlainDriver->ColumnBytes(FVM, Column - 1) == 1 && (text[0] == 'Y' || text[0] == 'N');
        }
        // A date, time or time stamp as the very text the driver writes for
        // it. One read as null (a date the calendar lacks) is marked as
        // well: set to null, it is still written.
        case stDate:
        case stTime:
        case stTimestamp: {
            if (stored != SQLiteText || FLastWasNull) return false;
            const char* text = FPlainDriver->ColumnText(FVM, Column - 1);
            return text && std::string_view(text, static_cast<size_t>(FPlainDriver->ColumnBytes(FVM, Column - 1))) ==
                               SQLiteMomentText(Type, Moment);
        }
        // A whole number as a double only where the double keeps it.
        case stDouble: {
            if (stored == SQLiteFloat) return true;
            if (stored != SQLiteInteger) return false;
            const int64_t number = FPlainDriver->ColumnInt64(FVM, Column - 1);
            return number >= -(int64_t{1} << 53) && number <= (int64_t{1} << 53);
        }
        default: break;
    }
    if (stored != SQLiteInteger) return false;
    return FitsIntegerType(Type, FPlainDriver->ColumnInt64(FVM, Column - 1));
}

template <typename T>
[[gnu::always_inline]] inline void TDsSQLiteResultSet::WriteFixed(TDsRowAccessor& Row, int32_t Column,
                                                                 const TColumnFill& Fill, uint8_t* PackedRow, T Value,
                                                                 void (TDsRowAccessor::*Set)(int32_t, T)) {
    if (PackedRow && Fill.Offset != 0)
        TDsRowAccessor::FillAt(PackedRow, Fill.Offset, Value);
    else if (Fill.Own)
        Row.FillValue<T>(Column, Value);
    else
        (Row.*Set)(Column, Value);
}

[[gnu::always_inline]] inline bool TDsSQLiteResultSet::ReadMomentCell(TDsRowAccessor& Row, int32_t Column,
                                                                     const TColumnFill& Fill, std::string_view Text,
                                                                     uint8_t* PackedRow, TDsMonthMemo& Memo) {
    TDateTime value = 0;
    if (!ReadCachedMoment(Text, value, &Memo)) return false;
    // 0 (a date the calendar lacks, null, or the day 1899-12-30) goes the
    // general way, which tells them apart, as a date with a time. A time
    // stamp of a time of day alone goes the general way too (ReadColumn
    // tells a date the calendar lacks).
    if (value == 0) return false;
    if (Fill.Fill == TFill::Date) {
        if (Text.size() != 10) return false;
    } else if (value > 0 && value < 1) {
        return false;
    }
    FLastWasNull = false;
    if (Fill.Fill == TFill::Date) {
        if (Fill.Own)
            Row.FillDate(Column, value);
        else
            Row.SetDate(Column, value);
    } else {
        WriteFixed<TDateTime>(Row, Column, Fill, PackedRow, value, &TDsRowAccessor::SetTimestamp);
    }
    return true;
}

void TDsSQLiteResultSet::PlanFills(const TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    const int32_t count = Columns.GetCount();
    FFills.assign(static_cast<size_t>(count), TColumnFill{});
    FMonthMemos.assign(static_cast<size_t>(count), TDsMonthMemo{});
    const bool rowShape = Row.GetColumnCount() >= count;
    for (int32_t i = 1; i <= count; ++i) {
        TColumnFill& fill = FFills[static_cast<size_t>(i - 1)];
        fill.Column = i;
        fill.Memo = &FMonthMemos[static_cast<size_t>(i - 1)];
        fill.Type = Columns[i - 1].ColumnType;
        fill.Scale = Columns[i - 1].Scale;
        fill.Own = rowShape && Row.ColumnTypeOf(i) == fill.Type;
        if (fill.Own) fill.Offset = Row.PackedFillOffset(i);
        switch (fill.Type) {
            case stInteger: fill.Fill = TFill::Integer; break;
            case stLong: fill.Fill = TFill::Long; break;
            case stDouble: fill.Fill = TFill::Double; break;
            // A decimal goes into a decimal slot only.
            case stBigDecimal: fill.Fill = fill.Own ? TFill::Decimal : TFill::Getter; break;
            case stString: fill.Fill = TFill::String; break;
            case stBytes: fill.Fill = TFill::Bytes; break;
            case stAsciiStream: fill.Fill = TFill::AsciiStream; break;
            case stDate: fill.Fill = TFill::Date; break;
            case stTimestamp: fill.Fill = TFill::Timestamp; break;
            default: fill.Fill = TFill::Getter; break;
        }
        if (fill.Own) switch (fill.Fill) {
                case TFill::Integer:
                case TFill::Long: fill.Class = SQLiteInteger; break;
                case TFill::Double:
                case TFill::Decimal: fill.Class = SQLiteFloat; break;
                case TFill::String:
                case TFill::AsciiStream:
                case TFill::Date:
                case TFill::Timestamp: fill.Class = SQLiteText; break;
                default: break;
            }
        if (!fill.Own) continue;
        fill.Direct = Row.DirectColumnOf(i);
        const TDsRowAccessor::TDirectForm form = fill.Direct.Form;
        switch (fill.Fill) {
            case TFill::Integer: fill.Place = fill.Offset != 0 ? TPlace::IntegerAt : TPlace::None; break;
            case TFill::Long: fill.Place = fill.Offset != 0 ? TPlace::LongAt : TPlace::None; break;
            case TFill::Double: fill.Place = fill.Offset != 0 ? TPlace::DoubleAt : TPlace::None; break;
            case TFill::Timestamp: fill.Place = fill.Offset != 0 ? TPlace::TimestampAt : TPlace::None; break;
            case TFill::Decimal:
                fill.Place = form == TDsRowAccessor::dfCompactDecimal ? TPlace::DecimalAt : TPlace::None;
                break;
            case TFill::String: fill.Place = form == TDsRowAccessor::dfString ? TPlace::StringAt : TPlace::None; break;
            case TFill::Date: fill.Place = form == TDsRowAccessor::dfCompactDay ? TPlace::DayAt : TPlace::None; break;
            case TFill::AsciiStream:
                fill.Place = form == TDsRowAccessor::dfInlineText ? TPlace::TextAt : TPlace::None;
                break;
            default: break;
        }
    }
    FFillsLayout = Row.LayoutId();
    FFillsColumns = &Columns;
}

namespace {

// A cell read before its row is written (TDsSQLiteCell), as ReadCell takes
// it.
struct TReadCell {
    const TDsSQLiteCell& Cell;
    [[gnu::always_inline]] int Type() const { return Cell.Type; }
    [[gnu::always_inline]] int64_t Integer() const { return Cell.Integer; }
    [[gnu::always_inline]] double Real() const { return Cell.Real; }
    [[gnu::always_inline]] bool Text(std::string_view& Text) const {
        if (!Cell.Text) return false;
        Text = std::string_view(Cell.Text, static_cast<size_t>(Cell.Length));
        return true;
    }
};

// A cell of the library's current row read as it is written: only the
// value of the class it is asked for, as ReadCells would read it (the
// length after the text).
struct TValueCell {
    const DsPlainSqLite3::TSQLite3API& Calls;
    DsPlainSqLite3::sqlite3_value* Value;
    int Class;
    [[gnu::always_inline]] int Type() const { return Class; }
    [[gnu::always_inline]] int64_t Integer() const { return Calls.sqlite3_value_int64(Value); }
    [[gnu::always_inline]] double Real() const { return Calls.sqlite3_value_double(Value); }
    [[gnu::always_inline]] bool Text(std::string_view& Text) const {
        const auto* text = reinterpret_cast<const char*>(Calls.sqlite3_value_text(Value));
        if (!text) return false;
        Text = std::string_view(text, static_cast<size_t>(Calls.sqlite3_value_bytes(Value)));
        return true;
    }
};

}  // namespace

// Inlined into the row loops of ReadRow.
template <typename TCell>
[[gnu::always_inline]] inline bool TDsSQLiteResultSet::ReadCell(TDsRowAccessor& Row, int32_t Column,
                                                               const TColumnFill& Fill, const TCell& Cell,
                                                               uint8_t* PackedRow, TDsMonthMemo& Memo) {
    // Each cell written as the getter of its column's type would; a text
    // by the library's length, so that a zero byte inside is kept. A
    // number of a fixed column of the packed row goes to its slot at once.
    const int type = Cell.Type();
    std::string_view text;
    switch (Fill.Fill) {
        case TFill::Integer: {
            if (type != SQLiteInteger) return false;
            const int64_t value = Cell.Integer();
            if (value < INT32_MIN || value > INT32_MAX) return false;
            WriteFixed<int32_t>(Row, Column, Fill, PackedRow, static_cast<int32_t>(value), &TDsRowAccessor::SetInt);
            break;
        }
        case TFill::Long:
            if (type != SQLiteInteger) return false;
            WriteFixed<int64_t>(Row, Column, Fill, PackedRow, Cell.Integer(), &TDsRowAccessor::SetLong);
            break;
        case TFill::Double: {
            double value = 0;
            if (type == SQLiteFloat)
                value = Cell.Real();
            else if (type == SQLiteInteger)
                // Through the extended type, as GetDouble reads it.
                value = static_cast<double>(static_cast<long double>(Cell.Integer()));
            else
                return false;
            WriteFixed<double>(Row, Column, Fill, PackedRow, value, &TDsRowAccessor::SetDouble);
            break;
        }
        case TFill::Decimal:
            // A whole number as the getter's SetLong writes it (its exact
            // text, the digits alone), a real as ReadRealDecimal.
            if (type == SQLiteInteger) {
                Row.FillDecimal(Column, TDsDecimal{Cell.Integer(), 0});
                break;
            }
            if (type != SQLiteFloat || !ReadRealDecimal(Row, Column, Cell.Real())) return false;
            break;
        case TFill::String:
            if (type != SQLiteText || !Cell.Text(text)) return false;
            if (Fill.Own)
                Row.FillString(Column, text);
            else
                Row.SetString(Column, text);
            break;
        case TFill::Bytes:
            if (type != SQLiteText || !Cell.Text(text)) return false;
            Row.SetString(Column, text);
            // Written back, the text would be stored as a blob.
            Row.MarkInexact(Column);
            break;
        case TFill::AsciiStream:
            if (type != SQLiteText || !Cell.Text(text)) return false;
            Row.SetBlobText(Column, text);
            break;
        case TFill::Date:
        case TFill::Timestamp:
            // Sets last was null itself.
            return type == SQLiteText && Cell.Text(text) && ReadMomentCell(Row, Column, Fill, text, PackedRow, Memo);
        case TFill::Getter: return false;
    }
    FLastWasNull = false;
    return true;
}

// Inlined into the two row loops of ReadRow.
template <typename TCell>
[[gnu::always_inline]] inline void TDsSQLiteResultSet::FillCell(TDsRowAccessor& Row, int32_t Column,
                                                               const TColumnFill& Fill, const TCell& Cell,
                                                               uint8_t* PackedRow, TDsMonthMemo& Memo) {
    const int type = Cell.Type();
    if (type == SQLiteNull) {
        // Every getter answers null for a null cell (and the value under a
        // null is never read).
        if (Fill.Type != stUnknown) {
            if (!PackedRow) Row.SetNull(Column);
            FLastWasNull = true;
            return;
        }
    } else if (type == SQLiteBlob) {
        // A BLOB cell is read by the getters, which are told its class: a
        // read of its text makes it text for the library.
        RememberedClass(Column) = SQLiteBlob;
    } else if (ReadCell(Row, Column, Fill, Cell, PackedRow, Memo)) {
        return;
    }
    ReadColumn(Row, Column, Fill.Type);
}

void TDsSQLiteResultSet::ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    if (!FTyped || FTaken) {
        TDsAbstractResultSet::ReadRow(Row, Columns);
        return;
    }
    const int32_t count = Columns.GetCount();
    const bool current = FHasRow && FVM && count <= FColumnCount;
    // On a connection without a mutex, each cell is read and written in one
    // loop; a class a getter asked before (below) sends the row the other way.
    if (current && FCellClassesRow != FRowNo) {
        if (!FCellCallsKnown) {
            FCellCalls = FPlainDriver->UnlockedCellCalls(FVM);
            FCellCallsKnown = true;
        }
        if (const DsPlainSqLite3::TSQLite3API* calls = FCellCalls) {
            ReadRowCells(Row, Columns, *calls);
            return;
        }
    }
    // The whole row in one pass where the library can; a cell the pass does
    // not read as its column's type goes through the getter of the type.
    bool cells = false;
    if (current) {
        if (FCells.size() < static_cast<size_t>(count)) FCells.resize(static_cast<size_t>(count));
        cells = FPlainDriver->ReadCells(FVM, count, FCells.data());
        // A class a getter asked before this pass is the one the cell was
        // stored with (the getter's read may have made it text since): such
        // a cell is left to the getters, which read it by that class.
        if (cells && FCellClassesRow == FRowNo)
            for (int32_t i = 1; i <= count; ++i) {
                int& type = FCells[static_cast<size_t>(i - 1)].Type;
                if (const int stored = RememberedClass(i); stored >= 0 && stored != type)
                    type = stored == SQLiteBlob ? SQLiteBlob : -1;
            }
    }
    if (!cells) {
        for (int32_t i = 1; i <= count; ++i) ReadColumn(Row, i, Columns[i - 1].ColumnType);
        return;
    }
    // How each column is written is settled once for the rows' layout.
    if (FFillsLayout != Row.LayoutId() || FFillsColumns != &Columns || FFills.size() != static_cast<size_t>(count))
        PlanFills(Row, Columns);
    // A packed row being filled starts with every column null: a null cell
    // leaves its column as it is.
    uint8_t* packedRow = Row.IsFillingPacked() && count <= Row.GetColumnCount() ? Row.PackedFillRow() : nullptr;
    const TDsSQLiteCell* cell = FCells.data();
    const TColumnFill* fill = FFills.data();
    TDsMonthMemo* memo = FMonthMemos.data();
    for (int32_t i = 1; i <= count; ++i, ++cell, ++fill, ++memo)
        FillCell(Row, i, *fill, TReadCell{*cell}, packedRow, *memo);
}

void TDsSQLiteResultSet::ReadRowCells(TDsRowAccessor& Row, const TDsColumnInfoList& Columns,
                                      const DsPlainSqLite3::TSQLite3API& Calls) {
    using namespace DsPlainSqLite3;
    const int32_t count = Columns.GetCount();
    if (FFillsLayout != Row.LayoutId() || FFillsColumns != &Columns || FFills.size() != static_cast<size_t>(count))
        PlanFills(Row, Columns);
    uint8_t* packedRow = Row.IsFillingPacked() && count <= Row.GetColumnCount() ? Row.PackedFillRow() : nullptr;
    if (packedRow) return ReadPackedCells(Row, count, packedRow, Calls);
    auto* vm = static_cast<sqlite3_stmt*>(FVM);
    const auto columnValue = Calls.sqlite3_column_value;
    const auto valueType = Calls.sqlite3_value_type;
    const auto valueText = Calls.sqlite3_value_text;
    const auto valueBytes = Calls.sqlite3_value_bytes;
    const TColumnFill* fill = FFills.data();
    TDsMonthMemo* memo = FMonthMemos.data();
    for (int32_t i = 1; i <= count; ++i, ++fill, ++memo) {
        sqlite3_value* value = columnValue(vm, i - 1);
        const int type = valueType(value);
        // A cell of the class its column mostly holds is written at once, as
        // ReadCell would write it; a null one of a packed row being filled
        // is left null. Any other goes the general way (a BLOB cell's bytes
        // to the getters).
        if (type == fill->Class) {
            const auto text = [&]() -> std::string_view {
                const auto* chars = reinterpret_cast<const char*>(valueText(value));
                return chars ? std::string_view(chars, static_cast<size_t>(valueBytes(value))) : std::string_view();
            };
            switch (fill->Fill) {
                case TFill::Integer:
                    if (const int64_t number = Calls.sqlite3_value_int64(value);
                        number >= INT32_MIN && number <= INT32_MAX) {
                        WriteFixed<int32_t>(Row, i, *fill, packedRow, static_cast<int32_t>(number),
                                            &TDsRowAccessor::SetInt);
                        FLastWasNull = false;
                        continue;
                    }
                    break;
                case TFill::Long:
                    WriteFixed<int64_t>(Row, i, *fill, packedRow, Calls.sqlite3_value_int64(value),
                                        &TDsRowAccessor::SetLong);
                    FLastWasNull = false;
                    continue;
                case TFill::Double:
                    WriteFixed<double>(Row, i, *fill, packedRow, Calls.sqlite3_value_double(value),
                                       &TDsRowAccessor::SetDouble);
                    FLastWasNull = false;
                    continue;
                case TFill::Decimal:
                    if (ReadRealDecimal(Row, i, Calls.sqlite3_value_double(value))) {
                        FLastWasNull = false;
                        continue;
                    }
                    break;
                case TFill::String:
                    // A text the library cannot give (out of memory) goes the
                    // general way, as every other.
                    if (const std::string_view chars = text(); chars.data()) {
                        Row.FillString(i, chars);
                        FLastWasNull = false;
                        continue;
                    }
                    break;
                case TFill::AsciiStream:
                    if (const std::string_view chars = text(); chars.data()) {
                        Row.FillBlobText(i, chars);
                        FLastWasNull = false;
                        continue;
                    }
                    break;
                case TFill::Date:
                case TFill::Timestamp:
                    if (const std::string_view chars = text();
                        chars.data() && ReadMomentCell(Row, i, *fill, chars, packedRow, *memo))
                        continue;
                    break;
                default: break;
            }
        } else if (type == SQLiteNull && packedRow && fill->Type != stUnknown) {
            FLastWasNull = true;
            continue;
        }
        FillCell(Row, i, *fill, TValueCell{Calls, value, type}, packedRow, *memo);
    }
}

void TDsSQLiteResultSet::ReadPackedCells(TDsRowAccessor& Row, int32_t Count, uint8_t* PackedRow,
                                         const DsPlainSqLite3::TSQLite3API& Calls) {
    ReadPackedRowCells(Row, Count, PackedRow, Calls);
}

[[gnu::always_inline]] inline void TDsSQLiteResultSet::ReadPackedRowCells(TDsRowAccessor& Row, int32_t Count,
                                                                          uint8_t* PackedRow,
                                                                          const DsPlainSqLite3::TSQLite3API& Calls) {
    using namespace DsPlainSqLite3;
    // Few values live across the library's calls: the VM, the calls, and a
    // column's number and month memo (from its fill, which the loop walks
    // alone) are looked up where they are needed.
    const TColumnFill* fill = FFills.data();
    const TColumnFill* const end = fill + Count;
    // Whether the cell written last was null, told once for the row.
    bool lastNull = false;
    for (; fill != end; ++fill) {
        sqlite3_value* value = Calls.sqlite3_column_value(static_cast<sqlite3_stmt*>(FVM), fill->Column - 1);
        const int type = Calls.sqlite3_value_type(value);
        if (type == fill->Class) {
            // The text of a text cell (null when the library cannot give it:
            // that cell goes the general way).
            const auto text = [&]() __attribute__((always_inline)) -> std::string_view {
                const auto* chars = reinterpret_cast<const char*>(Calls.sqlite3_value_text(value));
                return chars ? std::string_view(chars, static_cast<size_t>(Calls.sqlite3_value_bytes(value)))
                             : std::string_view();
            };
            // A date-time text read as ReadMomentCell reads it; false for a
            // text of another form.
            const auto moment = [&](std::string_view Chars, TDateTime& Moment) __attribute__((always_inline)) {
                return Chars.data() && ReadCachedMoment(Chars, Moment, fill->Memo);
            };
            switch (fill->Place) {
                case TPlace::IntegerAt:
                    if (const int64_t number = Calls.sqlite3_value_int64(value);
                        number >= INT32_MIN && number <= INT32_MAX) {
                        TDsRowAccessor::FillAt(PackedRow, fill->Offset, static_cast<int32_t>(number));
                        lastNull = false;
                        continue;
                    }
                    break;
                case TPlace::LongAt:
                    TDsRowAccessor::FillAt(PackedRow, fill->Offset, Calls.sqlite3_value_int64(value));
                    lastNull = false;
                    continue;
                case TPlace::DoubleAt:
                    TDsRowAccessor::FillAt(PackedRow, fill->Offset, Calls.sqlite3_value_double(value));
                    lastNull = false;
                    continue;
                case TPlace::DecimalAt: {
                    // By its shortest digits, as ReadRealDecimal.
                    const double real = Calls.sqlite3_value_double(value);
                    uint64_t scaled = 0;
                    int decimals = 0;
                    if (ScaledDoubleDigits(real, fill->Scale, scaled, decimals) &&
                        Row.FillDecimalAt(PackedRow, fill->Direct,
                                          real < 0 ? -static_cast<int64_t>(scaled) : static_cast<int64_t>(scaled),
                                          decimals)) {
                        lastNull = false;
                        continue;
                    }
                    break;
                }
                case TPlace::StringAt:
                    if (const std::string_view chars = text(); chars.data()) {
                        Row.FillStringAt(PackedRow, fill->Column, fill->Direct, chars);
                        lastNull = false;
                        continue;
                    }
                    break;
                case TPlace::TextAt:
                    if (const std::string_view chars = text(); chars.data() && Row.FillTextAt(PackedRow, fill->Direct, chars)) {
                        lastNull = false;
                        continue;
                    }
                    break;
                case TPlace::DayAt: {
                    // As GetDate: the whole days. A date with a time, and
                    // 0 (1899-12-30, or a date the calendar lacks, null),
                    // go the general way, which tells them apart.
                    TDateTime day = 0;
                    const std::string_view chars = text();
                    if (chars.size() != 10 || !moment(chars, day) || day == 0) break;
                    lastNull = false;
                    if (!Row.FillDayAt(PackedRow, fill->Direct, day)) Row.FillDate(fill->Column, day);
                    continue;
                }
                case TPlace::TimestampAt: {
                    TDateTime stamp = 0;
                    // A time of day alone is the time of a date the calendar
                    // lacks, or of 1899-12-30: the general way tells (a
                    // date the calendar lacks at midnight is null).
                    if (!moment(text(), stamp) || (stamp >= 0 && stamp < 1)) break;
                    lastNull = false;
                    TDsRowAccessor::FillAt(PackedRow, fill->Offset, stamp);
                    continue;
                }
                case TPlace::None: break;
            }
        } else if (type == SQLiteNull && fill->Type != stUnknown) {
            // Null as the row started.
            lastNull = true;
            continue;
        }
        lastNull = FillPackedCell(Row, fill->Column, value, type, PackedRow);
    }
    FLastWasNull = lastNull;
}

bool TDsSQLiteResultSet::FillPackedCell(TDsRowAccessor& Row, int32_t Column, DsPlainSqLite3::sqlite3_value* Value,
                                        int Type, uint8_t* PackedRow) {
    const TColumnFill& fill = FFills[static_cast<size_t>(Column - 1)];
    FillCell(Row, Column, fill, TValueCell{*FCellCalls, Value, Type}, PackedRow, *fill.Memo);
    return FLastWasNull;
}

void TDsSQLiteResultSet::WriteCopyColumn(int32_t ColumnIndex) {
    TDsRowAccessor& row = *FCopy;
    // A stream column is written from null.
    row.SetNull(ColumnIndex);
    const int32_t count = FCopyColumns.GetCount();
    if (FFillsLayout != row.LayoutId() || FFillsColumns != &FCopyColumns || FFills.size() != static_cast<size_t>(count))
        PlanFills(row, FCopyColumns);
    const TColumnFill& fill = FFills[static_cast<size_t>(ColumnIndex - 1)];
    TDsMonthMemo& memo = FMonthMemos[static_cast<size_t>(ColumnIndex - 1)];
    if (!FTyped || !FVM) {
        ReadColumn(row, ColumnIndex, fill.Type);
        return;
    }
    // The cell as ReadRow reads it: by the class it was stored with (one a
    // getter asked before this may have made it text since).
    if (!FCellCallsKnown) {
        FCellCalls = FPlainDriver->UnlockedCellCalls(FVM);
        FCellCallsKnown = true;
    }
    const int stored = FCellClassesRow == FRowNo ? RememberedClass(ColumnIndex) : -1;
    const auto settle = [&](int Class) {
        return stored < 0 || stored == Class ? Class : stored == SQLiteBlob ? SQLiteBlob : -1;
    };
    if (const DsPlainSqLite3::TSQLite3API* calls = FCellCalls) {
        auto* value = calls->sqlite3_column_value(static_cast<DsPlainSqLite3::sqlite3_stmt*>(FVM), ColumnIndex - 1);
        FillCell(row, ColumnIndex, fill, TValueCell{*calls, value, settle(calls->sqlite3_value_type(value))}, nullptr,
                 memo);
        return;
    }
    if (FCellsRow != FRowNo) {
        if (FCells.size() < static_cast<size_t>(FColumnCount)) FCells.resize(static_cast<size_t>(FColumnCount));
        if (!FPlainDriver->ReadCells(FVM, FColumnCount, FCells.data())) {
            ReadColumn(row, ColumnIndex, fill.Type);
            return;
        }
        FCellsRow = FRowNo;
    }
    TDsSQLiteCell cell = FCells[static_cast<size_t>(ColumnIndex - 1)];
    cell.Type = settle(cell.Type);
    FillCell(row, ColumnIndex, fill, TReadCell{cell}, nullptr, memo);
}

bool TDsSQLiteResultSet::ReadRealDecimal(TDsRowAccessor& Row, int32_t Column, double Real) {
    // A real as the shortest text that reads back as it, every digit kept
    // (as SetDouble writes a decimal): the decimal of that text, at once.
    int decimals = 0;
    if (uint64_t scaled = 0; ShortDoubleDigits(Real, scaled, decimals)) {
        const __int128 magnitude = static_cast<__int128>(scaled);
        Row.FillDecimal(Column, TDsDecimal{Real < 0 ? -magnitude : magnitude, decimals});
        return true;
    }
    if (!std::isfinite(Real)) return false;
    char number[ExactDoubleRoom];
    Row.SetString(Column, std::string_view(number, FiniteDoubleToExactSqlChars(Real, number)));
    return true;
}

// ---------------------------------------------------------------------------
// TDsSQLiteCachedResolver

TDsSQLiteCachedResolver::TDsSQLiteCachedResolver(const IDsSQLitePlainDriverPtr& PlainDriver,
                                                 Psqlite Handle, const IDsStatementPtr& Statement,
                                                 const IDsResultSetMetadataPtr& Metadata)
    : TDsGenericCachedResolver(Statement, Metadata), FPlainDriver(PlainDriver), FHandle(Handle) {}

std::string TDsSQLiteCachedResolver::ExactComparison(int32_t ColumnIndex,
                                                     const std::string& QuotedColumn) {
    const TDsSQLType type = GetMetadata()->GetColumnType(ColumnIndex);
    if (type != stString && type != stUnicodeString) return {};
    return QuotedColumn + "=? COLLATE BINARY";
}

std::string TDsSQLiteCachedResolver::ReturningClause(const std::string& Columns) {
    const char* version = FPlainDriver ? FPlainDriver->LibVersion() : nullptr;
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return {};
    if (major < 3 || (major == 3 && minor < 35)) return {};
    return " RETURNING " + Columns;
}

namespace {

// Whether the library keeps Text, a decimal written into a column of
// numeric affinity, as that very number: a whole number of 64 bits as an
// integer, any other as a real, which reads back by its shortest digits or,
// where those are not its own, by every digit of the real. A text that is
// no number is kept as written.
bool SQLiteKeepsDecimal(const std::string& Text) {
    std::string plain;
    if (!TryTextToPlainDecimal(Text, plain)) return true;
    if (int64_t whole = 0; plain.find('.') == std::string::npos && TryStrToInt64(plain, whole)) return true;
    double real = 0;
    const std::from_chars_result read = std::from_chars(plain.data(), plain.data() + plain.size(), real);
    if (read.ec != std::errc() || !std::isfinite(real)) return false;
    std::string back;
    if (TDsDecimal shortest; TryFloatToDecimal(real, shortest) &&
                             TryTextToPlainDecimal(DecimalToText(shortest), back) && back == plain)
        return true;
    char number[ExactDoubleRoom];
    return TryTextToPlainDecimal(std::string_view(number, FiniteDoubleToExactSqlChars(real, number)), back) &&
           back == plain;
}

}  // namespace

void TDsSQLiteCachedResolver::PostUpdates(const IDsCachedResultSetPtr& Sender,
                                          TDsRowUpdateType UpdateType,
                                          TDsRowAccessor* OldRowAccessor,
                                          TDsRowAccessor* NewRowAccessor) {
    // A decimal column keeps a number beyond 64 bits, or one of more digits
    // than a double keeps, as its nearest real: such a value, written new
    // or changed, is refused rather than stored as another number.
    // (The 2.8 library keeps every value as its text.)
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    const bool typed = FPlainDriver->GetProtocol() == "sqlite-3";
    for (int32_t i = 1; typed && i <= metadata->GetColumnCount(); ++i) {
        bool isNull = false;
        if (metadata->GetColumnType(i) == stBigDecimal &&
            WritesValue(i, UpdateType, OldRowAccessor, NewRowAccessor) &&
            !SQLiteKeepsDecimal(NewRowAccessor->GetString(i, isNull)))
            throw EDsSQLException(Format(SValueNotKeptWhole, metadata->GetColumnName(i)));
    }
    TDsGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
    if (UpdateType != utInserted) return;
    const int32_t column = GetAutoColumnIndex();
    if (column <= 0 || !OldRowAccessor->IsNull(column)) return;

    IDsStatementPtr statement = GetConnection()->CreateStatement();
    try {
        IDsResultSetPtr rows = statement->ExecuteQuery("SELECT LAST_INSERT_ROWID()");
        try {
            if (rows->Next()) {
                // A row id beyond the column's type (an INTEGER key past 32
                // bits) would be kept cut, which is another row's key: it is
                // marked as not held, as the reader marks it.
                const int64_t id = rows->GetLong(1);
                if (FitsIntegerType(NewRowAccessor->ColumnTypeOf(column), id)) {
                    NewRowAccessor->SetLong(column, id);
                } else {
                    NewRowAccessor->SetNull(column);
                    NewRowAccessor->MarkInexact(column);
                }
            }
        } catch (...) {
            rows->Close();
            throw;
        }
        rows->Close();
    } catch (...) {
        statement->Close();
        throw;
    }
    statement->Close();
}
