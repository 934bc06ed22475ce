/*
 * Moves a server cursor that a statement has opened and holds only the current row on the client,
 * in FResultSQLDA. Every move goes through Fetch, and the getters then read the column from that
 * descriptor or from FUpdateSQLDA while an edit is pending. The Update methods only fill
 * FUpdateSQLDA; InsertRow or UpdateRow sends it through the same cursor and releases it.
 * FInserting and FUpdating decide which descriptor counts, and a successful fetch clears both. A
 * blob reads its value on demand and compares FMoveSerial, so it has to be read before the next
 * successful move.
 */
#include "dbc/drivers/asa/DsDbcASAResultSet.h"

#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/DsVariant.h"

namespace {

// Marks FLastRowNo as not yet known. Passed to Fetch as Row, it says that the target's number from
// the start is unknown.
constexpr int32_t EndNotReached = 2147483647;

}  // namespace

// Statement must not be null, as its connection is read here. A connection that is no
// IDsASAConnection leaves FConnection null, which Open turns into an exception.
TDsASAResultSet::TDsASAResultSet(const IDsStatementPtr& Statement, const std::string& SQL,
                                 a_sql_statement_number StatementNumber,
                                 const std::string& CursorName, const IDsASASQLDAPtr& ResultSQLDA,
                                 const IDsASASQLDAPtr& ParamSQLDA, bool CachedBlob)
    : TDsAbstractResultSet(Statement, SQL),
      FCachedBlob(CachedBlob),
      FCursorName(CursorName),
      FStatementNumber(StatementNumber),
      FResultSQLDA(ResultSQLDA),
      FParamSQLDA(ParamSQLDA),
      FConnection(std::dynamic_pointer_cast<IDsASAConnection>(Statement->GetConnection())) {
    SetType(rtScrollSensitive);
    SetConcurrency(rcUpdatable);
    // A virtual call inside a constructor runs this class's Open, even when the object being built
    // is of a derived class.
    Open();
}

TDsASAResultSet::~TDsASAResultSet() = default;

void TDsASAResultSet::Open() {
    if (FStatementNumber == 0 || !FConnection) throw EDsSQLException(SCanNotRetrieveResultSetData);
    FColumnsInfo.Clear();
    // Descriptor variables count from 0 and result set columns from 1, hence the ColumnIndex - 1
    // throughout the getters and updaters.
    for (int32_t i = 0; i < FResultSQLDA->GetVariableCount(); ++i) {
        TDsColumnInfo& info = FColumnsInfo.Add();
        info.ColumnType = FResultSQLDA->GetVariableSQLType(i);
        info.ColumnName = FResultSQLDA->GetVariableName(i);
        info.ColumnLabel = info.ColumnName;
        if (info.ColumnType == stString || info.ColumnType == stUnicodeString) {
            info.Precision = FResultSQLDA->GetVariableLength(i);
            // The precision is the room the fetch takes in bytes (up to four
            // a character); the characters the column holds are its display
            // size, which a text field takes as its size.
            info.ColumnDisplaySize = FResultSQLDA->GetDeclaredCharacters(i);
        } else if (info.ColumnType == stBytes) {
            // A bytes field is as wide as its column.
            info.Precision = FResultSQLDA->GetDeclaredBytes(i);
        }
        // These flags are fixed, not taken from the descriptor: each column is reported as
        // writable and nullable.
        info.ReadOnly = false;
        info.Nullable = 1;
        info.Scale = FResultSQLDA->GetVariableScale(i);
        info.AutoIncrement = false;
        info.CaseSensitive = false;
    }
    FLastRowNo = EndNotReached;
    TDsAbstractResultSet::Open();
}

// Chooses per column. With only column 2 changed by an update, column 2 is read from the update
// buffer and column 1 still from the fetched row. The count is tested before HasBuffer so that the
// index stays within the descriptor. During an insert the buffer answers for all columns, set or
// not.
IDsASASQLDA& TDsASAResultSet::SourceFor(int32_t ColumnIndex) {
    if (FUpdateSQLDA &&
        (FInserting || (FUpdating && FUpdateSQLDA->GetVariableCount() > ColumnIndex - 1 &&
                        FUpdateSQLDA->HasBuffer(ColumnIndex - 1))))
        return *FUpdateSQLDA;
    return *FResultSQLDA;
}

IDsASASQLDA& TDsASAResultSet::Source(int32_t ColumnIndex, TDsSQLType Type) {
    CheckClosed();
    CheckColumnConvertion(ColumnIndex, Type);
    return SourceFor(ColumnIndex);
}

// A column without a buffer counts as null, such as one not yet set in a row being inserted. The
// range is checked here because this path does not pass through Source.
bool TDsASAResultSet::IsNull(int32_t ColumnIndex) {
    CheckClosed();
    if (ColumnIndex < 1 || ColumnIndex > FColumnsInfo.GetCount())
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    IDsASASQLDA& source = SourceFor(ColumnIndex);
    return !source.HasBuffer(ColumnIndex - 1) || source.IsNull(ColumnIndex - 1);
}

// The closed and conversion checks in Source come before any read, and FLastWasNull is set last,
// from the same choice of descriptor as the value.
#define QV_ASA_GETTER(type, name, sqltype)                         \
    type TDsASAResultSet::name(int32_t ColumnIndex) {              \
        IDsASASQLDA& source = Source(ColumnIndex, sqltype);        \
        const type result = source.name(ColumnIndex - 1);          \
        FLastWasNull = IsNull(ColumnIndex);                        \
        return result;                                             \
    }
QV_ASA_GETTER(std::string, GetString, stString)
QV_ASA_GETTER(bool, GetBoolean, stBoolean)
QV_ASA_GETTER(int8_t, GetByte, stByte)
QV_ASA_GETTER(int16_t, GetShort, stShort)
QV_ASA_GETTER(int32_t, GetInt, stInteger)
QV_ASA_GETTER(int64_t, GetLong, stLong)
QV_ASA_GETTER(float, GetFloat, stFloat)
QV_ASA_GETTER(double, GetDouble, stDouble)
QV_ASA_GETTER(long double, GetBigDecimal, stBigDecimal)
QV_ASA_GETTER(TByteDynArray, GetBytes, stBytes)
QV_ASA_GETTER(TDateTime, GetDate, stDate)
QV_ASA_GETTER(TDateTime, GetTime, stTime)
QV_ASA_GETTER(TDateTime, GetTimestamp, stTimestamp)
#undef QV_ASA_GETTER

IDsBlobPtr TDsASAResultSet::GetBlob(int32_t ColumnIndex) {
    CheckClosed();
    CheckBlobColumn(ColumnIndex);
    FLastWasNull = IsNull(ColumnIndex);
    // A null column gives no blob object at all, so callers must test the pointer.
    if (FLastWasNull) return nullptr;
    auto blob = std::make_shared<TDsASABlob>(
        As<TDsASAResultSet>(), ColumnIndex - 1);
    // Reading at once frees the blob from the cursor; otherwise the value is read on first use and
    // is lost to it once the cursor has moved.
    if (FCachedBlob) blob->FetchData();
    return blob;
}

std::string TDsASAResultSet::GetCursorName() { return FCursorName; }

bool TDsASAResultSet::Fetch(unsigned Kind, int32_t Offset, int32_t Row) {
    SQLCA* sqlca = FConnection->GetSQLCA();
    if (!sqlca) throw EDsSQLException(SConnectionIsNotOpened);
    const IDsASAPlainDriverPtr plain = FConnection->GetPlainDriver();
    plain->dbpp_fetch(sqlca, FCursorName.data(), Kind, Offset, FResultSQLDA->GetDescriptor(), 20, 0);
    // Runs before the test for SQLE_NOTFOUND, which therefore relies on CheckSQLCA letting that
    // code pass.
    CheckSQLCA(plain, sqlca, lcOther, "");
    if (sqlca->sqlcode == SQLE_NOTFOUND) {
        // At the end of the rows sqlerrd[2] tells how far the move overshot. Asking for row 15 of
        // 10 gives 5, and 15 - 5 = 10 is the last row. The floor of 0 covers an empty result.
        FFetchCount = sqlca->sqlerrd[2];
        if (FFetchCount > 0 && Row != EndNotReached) FLastRowNo = std::max(Row - FFetchCount, 0);
        return false;
    }
    FFetchCount = 0;
    // Clearing the flags makes the getters read the row just fetched. A fetch that finds no row
    // returns earlier and leaves them alone.
    FInserting = FUpdating = FDeleted = false;
    ++FMoveSerial;
    return true;
}

bool TDsASAResultSet::MoveAbsolute(int32_t Row) {
    if (FMaxRows > 0 && Row >= FMaxRows) return false;
    if (!Fetch(CUR_ABSOLUTE, Row, Row)) return false;
    // A negative Row counts from the end and is kept as it is: after MoveAbsolute(-1), FRowNo is
    // -1.
    FRowNo = Row;
    return true;
}

bool TDsASAResultSet::MoveRelative(int32_t Rows) {
    if (FMaxRows > 0 && std::abs(FRowNo) + Rows >= FMaxRows) return false;
    const int32_t target = FRowNo + Rows;
    // The target is a true row number only when the present row was counted from the start; from 0
    // or a negative position Fetch is told that it is unknown.
    if (!Fetch(CUR_RELATIVE, Rows, FRowNo > 0 ? target : EndNotReached)) {
        // A failed forward move leaves the position one past the end: from row 10 of 10, Next
        // finds the last row to be 10 and sets FRowNo to 11.
        if (Rows > 0 && FRowNo >= 0) FRowNo = FLastRowNo == EndNotReached ? FRowNo + 1 : FLastRowNo + 1;
        return false;
    }
    // A row counted from the end stays counted from the end while the sum
    // is negative.
    FRowNo = (FRowNo < 0 && target >= 0) ? target + 1 : target;
    return true;
}

bool TDsASAResultSet::Next() { return MoveRelative(1); }
bool TDsASAResultSet::Previous() { return MoveRelative(-1); }
// A relative move by 0 fetches the same row again. It counts as a move, so pending edits are
// dropped and blobs not yet read can no longer be read.
void TDsASAResultSet::RefreshRow() { MoveRelative(0); }

bool TDsASAResultSet::Last() {
    // With the end unknown the last row is fetched as -1, counted from the end; once known, its
    // real number is used and FRowNo stays positive.
    return MoveAbsolute(FLastRowNo == EndNotReached ? -1 : FLastRowNo);
}

// True while changes are pending, and false again once UpdateRow has sent them. RowInserted
// behaves likewise, whereas RowDeleted turns true after the delete and lasts until the next
// successful fetch.
bool TDsASAResultSet::RowUpdated() { return FUpdating; }
bool TDsASAResultSet::RowInserted() { return FInserting; }
bool TDsASAResultSet::RowDeleted() { return FDeleted; }

void TDsASAResultSet::PrepareUpdateBuffer() {
    // An edit is either an insert or an update, never both, so any setter outside insert mode
    // starts an update.
    FUpdating = !FInserting;
    const int16_t count = static_cast<int16_t>(FResultSQLDA->GetVariableCount());
    if (!FUpdateSQLDA) {
        FUpdateSQLDA = std::make_shared<TDsASASQLDA>(FConnection->GetPlainDriver(),
                                                     FConnection->GetSQLCA(), FCursorName, count);
    } else if (!FUpdateSQLDA->GetDescriptor()) {
        // The wrapper is kept between edits, but its descriptor may be gone after Release. It gets
        // as many variables as the result, so both share the same indexes.
        FUpdateSQLDA->Allocate(count);
    }
    // Every variable counts: an update leaves the unset ones without buffer.
    FUpdateSQLDA->GetDescriptor()->sqld = count;
}

void TDsASAResultSet::CheckTextFits(int32_t ColumnIndex, const std::string& Value) {
    if (ColumnIndex < 1 || ColumnIndex > FColumnsInfo.GetCount()) return;
    const TDsColumnInfo& info = FColumnsInfo[ColumnIndex - 1];
    if (info.ColumnType != stString && info.ColumnType != stUnicodeString) return;
    const int32_t characters = info.ColumnDisplaySize;
    // A character takes at least one byte, so a text with no more bytes than the allowed
    // characters must fit and needs no counting.
    if (characters <= 0 || Value.size() <= static_cast<size_t>(characters)) return;
    // Characters of UTF-8: every byte but those that continue one.
    size_t count = 0;
    // For example, é is the bytes C3 A9: C3 is counted, A9 masks to 80 and is skipped, which makes
    // one character.
    for (const char c : Value)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    if (count > static_cast<size_t>(characters))
        throw EDsSQLException(Format("The value of column \"%s\" has %d characters, more than the %d "
                                     "the column holds",
                                     info.ColumnName, static_cast<int32_t>(count), characters));
}

// Each updater only stores the value in the buffer; the server sees nothing before InsertRow or
// UpdateRow.
#define QV_ASA_UPDATER(name, type, setter)                            \
    void TDsASAResultSet::name(int32_t ColumnIndex, type Value) {     \
        PrepareUpdateBuffer();                                        \
        FUpdateSQLDA->setter(ColumnIndex - 1, Value);                 \
    }
QV_ASA_UPDATER(UpdateBoolean, bool, SetBoolean)
QV_ASA_UPDATER(UpdateByte, int8_t, SetByte)
QV_ASA_UPDATER(UpdateShort, int16_t, SetShort)
QV_ASA_UPDATER(UpdateInt, int32_t, SetInt)
QV_ASA_UPDATER(UpdateLong, int64_t, SetLong)
QV_ASA_UPDATER(UpdateFloat, float, SetFloat)
QV_ASA_UPDATER(UpdateDouble, double, SetDouble)
QV_ASA_UPDATER(UpdateBigDecimal, long double, SetBigDecimal)
QV_ASA_UPDATER(UpdateBytes, const TByteDynArray&, SetBytes)
QV_ASA_UPDATER(UpdateDate, TDateTime, SetDate)
QV_ASA_UPDATER(UpdateTime, TDateTime, SetTime)
QV_ASA_UPDATER(UpdateTimestamp, TDateTime, SetTimestamp)
QV_ASA_UPDATER(UpdateAsciiStream, TStream*, SetStream)
QV_ASA_UPDATER(UpdateUnicodeStream, TStream*, SetStream)
QV_ASA_UPDATER(UpdateBinaryStream, TStream*, SetStream)
#undef QV_ASA_UPDATER

void TDsASAResultSet::UpdateNull(int32_t ColumnIndex) {
    PrepareUpdateBuffer();
    FUpdateSQLDA->SetNull(ColumnIndex - 1, true);
}

void TDsASAResultSet::UpdatePChar(int32_t ColumnIndex, const char* Value) {
    // A null pointer is stored as an empty text, not as SQL NULL; UpdateNull is the way to set
    // that.
    UpdateString(ColumnIndex, Value ? std::string(Value) : std::string());
}

void TDsASAResultSet::UpdateString(int32_t ColumnIndex, const std::string& Value) {
    // Checked before the buffer is prepared, so a text that is refused does not put the row into
    // update mode.
    CheckTextFits(ColumnIndex, Value);
    PrepareUpdateBuffer();
    FUpdateSQLDA->SetString(ColumnIndex - 1, Value);
}

void TDsASAResultSet::UpdateUnicodeString(int32_t ColumnIndex, const std::u16string& Value) {
    UpdateString(ColumnIndex, Utf16ToUtf8(Value));
}

void TDsASAResultSet::UpdateValue(int32_t ColumnIndex, const TDsVariant& Value) {
    if (Value.Kind == vtString) CheckTextFits(ColumnIndex, Value.StringValue);
    PrepareUpdateBuffer();
    // A decimal goes as its text, every digit, which the server reads as a
    // number of the column's type: as the platform's variant it is a double.
    if (Value.Kind == vtDecimal || Value.Kind == vtWideDecimal) {
        // A vtWideDecimal already carries its digits as text in StringValue, while a vtDecimal has
        // to be converted first.
        FUpdateSQLDA->SetString(ColumnIndex - 1, Value.Kind == vtDecimal ? DecimalToText(Value.DecimalValue)
                                                                         : DecimalParamText(Value.StringValue));
        return;
    }
    FUpdateSQLDA->SetValue(ColumnIndex - 1, DsVariantToOleVariant(Value));
}

// Only sets the mode; the buffer comes with the first Update call, and without one InsertRow
// returns without doing anything.
void TDsASAResultSet::MoveToInsertRow() { FInserting = true; }

void TDsASAResultSet::MoveToCurrentRow() {
    FInserting = false;
    if (FUpdateSQLDA) FUpdateSQLDA->Release();
}

void TDsASAResultSet::InsertRow() {
    if (!FUpdateSQLDA || !FInserting) return;
    SQLCA* sqlca = FConnection->GetSQLCA();
    const IDsASAPlainDriverPtr plain = FConnection->GetPlainDriver();
    // The first descriptor carries the new values, the second receives the inserted row, so the
    // getters find it in FResultSQLDA when insert mode ends.
    plain->dbpp_put_into(sqlca, FCursorName.data(), FUpdateSQLDA->GetDescriptor(),
                         FResultSQLDA->GetDescriptor());
    CheckSQLCA(plain, sqlca, lcOther, "Insert row");
    FInserting = false;
    FUpdateSQLDA->Release();
}

void TDsASAResultSet::UpdateRow() {
    if (!FUpdateSQLDA || !FUpdating) return;
    SQLCA* sqlca = FConnection->GetSQLCA();
    const IDsASAPlainDriverPtr plain = FConnection->GetPlainDriver();
    plain->dbpp_update(sqlca, FCursorName.data(), FUpdateSQLDA->GetDescriptor());
    // If this raises, FUpdating and the buffer are still in place, and the changes can be
    // corrected and sent again or cancelled.
    CheckSQLCA(plain, sqlca, lcOther, "Update row:" + IntToStr(FRowNo));
    FUpdating = false;
    FUpdateSQLDA->Release();
}

void TDsASAResultSet::DeleteRow() {
    SQLCA* sqlca = FConnection->GetSQLCA();
    const IDsASAPlainDriverPtr plain = FConnection->GetPlainDriver();
    plain->dbpp_delete(sqlca, FCursorName.data());
    CheckSQLCA(plain, sqlca, lcOther, "Delete row:" + IntToStr(FRowNo));
    FDeleted = true;
    // A known last row shrinks by the number of rows deleted, from 10 to 9 for one row. An unknown
    // end must keep its marker value, hence the test.
    if (FLastRowNo != EndNotReached) FLastRowNo -= sqlca->sqlerrd[2];
}

void TDsASAResultSet::CancelRowUpdates() {
    // Ends an update without contacting the server. Insert mode is left to MoveToCurrentRow.
    FUpdating = false;
    if (FUpdateSQLDA) FUpdateSQLDA->Release();
}

// ---------------------------------------------------------------------------
// TDsASABlob

TDsASABlob::TDsASABlob(const std::shared_ptr<TDsASAResultSet>& ResultSet, int32_t ColumnIndex)
    : FResultSet(ResultSet), FColumnIndex(ColumnIndex), FMoveSerial(ResultSet->GetMoveSerial()) {
    FSize = 0;
}

// Such a blob has no result set behind it; marking it as fetched keeps FetchData from looking for
// one. A negative size is taken as empty.
TDsASABlob::TDsASABlob(const char* Buffer, int32_t Size) : FFetchDone(true) {
    Assign(Buffer, Size > 0 ? static_cast<size_t>(Size) : 0);
}

void TDsASABlob::FetchData() {
    if (FFetchDone) return;
    std::shared_ptr<TDsASAResultSet> resultSet = FResultSet.lock();
    // The weak pointer lets the result set be destroyed while blobs remain. A blob made at serial
    // 5 refuses once a move has raised it to 6, since the cursor would deliver another row's
    // value.
    if (!resultSet || resultSet->GetMoveSerial() != FMoveSerial)
        throw EDsSQLException("Cannot read the blob: its row is no longer the current row");
    // SourceFor takes the column from 1, ReadLongToString from 0.
    const std::string bytes = resultSet->SourceFor(FColumnIndex + 1).ReadLongToString(FColumnIndex);
    Assign(bytes.data(), bytes.size());
    // Set last, so a read that raised is tried again on the next call.
    FFetchDone = true;
}

// Even the question whether it is empty reads the whole value first, and can raise if the cursor
// has moved. The other readers below work the same way: fetch once, then answer from the base
// class.
bool TDsASABlob::IsEmpty() {
    FetchData();
    return TDsAbstractBlob::IsEmpty();
}

std::string TDsASABlob::GetString() {
    FetchData();
    return TDsAbstractBlob::GetString();
}

std::u16string TDsASABlob::GetUnicodeString() {
    FetchData();
    return TDsAbstractBlob::GetUnicodeString();
}

TByteDynArray TDsASABlob::GetBytes() {
    FetchData();
    return TDsAbstractBlob::GetBytes();
}

std::unique_ptr<TStream> TDsASABlob::GetStream() {
    FetchData();
    return TDsAbstractBlob::GetStream();
}

IDsBlobPtr TDsASABlob::Clone() {
    return std::make_shared<TDsASABlob>(FSize > 0 ? FData.data() : nullptr, FSize);
}
