#include "dbc/drivers/postgresql/DsDbcPostgreSqlResultSet.h"

#include <algorithm>
#include <cmath>

#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/DsCellText.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSql.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlStatement.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlUtils.h"

using namespace PostgreSqlClient;

namespace {

constexpr TPGOid OidBytea = 17;
constexpr TPGOid OidName = 19;
constexpr TPGOid OidRegproc = 24;
constexpr TPGOid OidMoney = 790;
constexpr TPGOid OidBpchar = 1042;
constexpr TPGOid OidTimestamptz = 1184;
constexpr TPGOid OidNumeric = 1700;
constexpr TPGOid OidInterval = 1186;
// Types of texts of any length the driver has no type of its own for.
constexpr TPGOid OidJson = 114;
constexpr TPGOid OidXml = 142;
constexpr TPGOid OidJsonb = 3802;
// Types read and written as their text: a time with its zone, a uuid, bit
// strings.
constexpr TPGOid OidTimetz = 1266;
constexpr TPGOid OidUuid = 2950;
constexpr TPGOid OidBit = 1560;
constexpr TPGOid OidVarbit = 1562;
// The longest text of an interval, every part at its limit and spelled out
// in words ("@ 178956970 years 8 mons 2147483648 days 2562047787 hours ...
// ago"), with room to spare.
constexpr int32_t IntervalTextLength = 128;
constexpr size_t LargeObjectChunk = 1024;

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

// The plain forms of numbers and moments are read in place, any other text
// by the general conversions (the same values; an empty text, as a null
// cell's, is 0 for every one of them).
int32_t TextToInt(std::string_view Text) {
    if (Text.empty()) return 0;
    int32_t value = 0;
    if (DsCellText::ReadPlainInt32(Text.data(), Text.size(), value)) return value;
    return StrToIntDef(Text, 0);
}

int64_t TextToLong(std::string_view Text) {
    if (Text.empty()) return 0;
    int64_t value = 0;
    if (DsCellText::ReadPlainInteger(Text.data(), Text.size(), value)) return value;
    return StrToInt64Def(Text, 0);
}

long double TextToDecimal(std::string_view Text) {
    if (Text.empty()) return 0;
    long double value = 0;
    if (DsCellText::ReadPlainDecimal(Text.data(), Text.size(), value)) return value;
    return SqlStrToFloatDef(Text, 0);
}

// A date no TDateTime holds: an infinity, a date before Christ (the server
// writes its era after it) or after 9999 (a year of five digits or more).
// Read as another date it would be a wrong one; it reads as null.
bool OutsideCalendar(std::string_view Text) {
    if (Text.size() > 5 && Text[4] >= '0' && Text[4] <= '9') {
        size_t digits = 0;
        while (digits < Text.size() && Text[digits] >= '0' && Text[digits] <= '9') ++digits;
        if (digits > 4 && digits < Text.size() && Text[digits] == '-') return true;
    }
    if (Text.empty() || (Text.back() != 'y' && Text.back() != 'C')) return false;
    return Text == "infinity" || Text == "-infinity" ||
           (Text.size() > 3 && Text.substr(Text.size() - 3) == " BC");
}

// Memo, when given, holds the month of the column's cell read last (the
// same value is read with or without it).
TDateTime TextToTimestamp(std::string_view Text, TDsMonthMemo* Memo = nullptr) {
    if (Text.empty()) return 0;
    TDateTime value = 0;
    if (TryReadPlainSqlDateTime(Text, value, Memo)) return value;
    return StartsWithDate(Text) ? AnsiSqlDateToDateTime(Text) : TimestampStrToDateTime(Text);
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsPostgreSQLResultSet

TDsPostgreSQLResultSet::TDsPostgreSQLResultSet(const IDsPostgreSQLPlainDriverPtr& PlainDriver,
                                               const IDsStatementPtr& Statement,
                                               const std::string& SQL, PPGconn Handle,
                                               PPGresult QueryHandle)
    : TDsAbstractResultSet(Statement, SQL),
      FHandle(Handle),
      FQueryHandle(QueryHandle),
      FPlainDriver(PlainDriver) {
    SetConcurrency(rcReadOnly);
    Open();
}

TDsPostgreSQLResultSet::~TDsPostgreSQLResultSet() {
    if (FQueryHandle) FPlainDriver->Clear(FQueryHandle);
}

bool TDsPostgreSQLResultSet::LargeObjectMode() {
    if (auto statement = std::dynamic_pointer_cast<IDsPostgreSQLStatement>(FStatement))
        return statement->OidAsBlob();
    IDsConnectionPtr connection = FStatement ? FStatement->GetConnection() : nullptr;
    auto* postgres = dynamic_cast<IDsPostgreSQLConnection*>(connection.get());
    return postgres && postgres->OidAsBlob();
}

void TDsPostgreSQLResultSet::DescribeColumnType(TDsColumnInfo& ColumnInfo, TPGOid TypeOid) {
    const bool largeObjects = LargeObjectMode();
    if (TypeOid == OidBytea && largeObjects) {
        ColumnInfo.Precision = 256;
        FBytesOfAnyLength = true;
    }
    if (TypeOid == OidName) ColumnInfo.Precision = 32;
    if (TypeOid == OidRegproc) ColumnInfo.Precision = 10;
    if (TypeOid == OidInterval) ColumnInfo.Precision = IntervalTextLength;
    if (TypeOid == OidMoney) ColumnInfo.Currency = true;
    ColumnInfo.ColumnType = SQLTypeOfPostgreSQLOid(largeObjects, TypeOid);
    if (ColumnInfo.ColumnType == stUnknown) {
        // Read as the server's text, not written; a text that may be of any
        // length is kept whole as a text stream.
        const bool anyLength = TypeOid == OidJson || TypeOid == OidXml || TypeOid == OidJsonb;
        ColumnInfo.ColumnType = anyLength ? stAsciiStream : stString;
        if (!anyLength) ColumnInfo.Precision = 255;
        ColumnInfo.ReadOnly = true;
    }
    // Room for every spelling the server reads (a uuid in braces, a zone
    // of seconds), as for a text of a type not known.
    if (TypeOid == OidTimetz || TypeOid == OidUuid) ColumnInfo.Precision = 255;
    // An interval's text is ordered by the length of time it spells, a time
    // with its zone's by the instant it names.
    ColumnInfo.Duration = (TypeOid == OidInterval || TypeOid == OidTimetz) && ColumnInfo.ColumnType == stString;
}

bool TDsPostgreSQLResultSet::IsMoney(int32_t ColumnIndex) {
    return ColumnIndex >= 1 && ColumnIndex <= FColumnsInfo.GetCount() && FColumnsInfo[ColumnIndex - 1].Currency;
}

void TDsPostgreSQLResultSet::Open() {
    if (!FQueryHandle) throw EDsSQLException(SCanNotRetrieveResultSetData);
    FLastRowNo = FPlainDriver->Ntuples(FQueryHandle);
    FRowCount = FLastRowNo;
    FReaders = FPlainDriver->CellReaders();
    FColumnsInfo.Clear();
    FBytesOfAnyLength = false;
    const int fields = FPlainDriver->Nfields(FQueryHandle);
    FFieldCount = std::max(fields, 0);
    FBlankPadded.assign(static_cast<size_t>(std::max(fields, 0)), 0);
    FLocalTime.assign(static_cast<size_t>(std::max(fields, 0)), 0);
    FSpelledByServer.assign(static_cast<size_t>(std::max(fields, 0)), 0);
    IDsConnectionPtr connection = FStatement ? FStatement->GetConnection() : nullptr;
    auto* postgres = dynamic_cast<IDsPostgreSQLConnection*>(connection.get());
    for (int i = 0; i < fields; ++i) {
        // A column of a domain is read as the domain's base type, with the
        // modifier the domain declares.
        int32_t modifier = FPlainDriver->Fmod(FQueryHandle, i);
        TPGOid type = FPlainDriver->Ftype(FQueryHandle, i);
        if (postgres) type = postgres->BaseTypeOf(type, modifier);
        FBlankPadded[static_cast<size_t>(i)] = type == OidBpchar;
        FLocalTime[static_cast<size_t>(i)] = type == OidTimestamptz;
        FSpelledByServer[static_cast<size_t>(i)] = type == OidTimetz || type == OidUuid || type == OidBit ||
                                                    type == OidVarbit || type == OidInterval;
        TDsColumnInfo& info = FColumnsInfo.Add();
        info.ColumnLabel = FPlainDriver->Fname(FQueryHandle, i);
        info.ColumnDisplaySize = 0;
        info.Scale = 0;
        info.Precision = 0;
        info.AutoIncrement = false;
        info.Signed = false;
        info.Nullable = 1;
        DescribeColumnType(info, type);
        // The fractional digits of a second a time keeps: as declared, six
        // when the column declares none.
        if (info.ColumnType == stTime || info.ColumnType == stTimestamp)
            info.Scale = modifier >= 0 ? modifier : 6;
        // A numeric's declared digits and scale: the high and the low half
        // of its modifier, after the four the server adds (none declared:
        // -1, and neither is told).
        if (type == OidNumeric && modifier >= 4) {
            info.Precision = ((modifier - 4) >> 16) & 0xFFFF;
            info.Scale = (modifier - 4) & 0xFFFF;
        }
        if (info.Precision == 0)
            info.Precision = std::max({modifier - 4, FPlainDriver->Fsize(FQueryHandle, i), 0});
        if ((info.ColumnType == stString || info.ColumnType == stUnicodeString) &&
            (info.Precision == 0 || info.ColumnLabel == "expr"))
            info.Precision = 255;
    }
    TDsAbstractResultSet::Open();
}

void TDsPostgreSQLResultSet::Close() {
    if (FQueryHandle) FPlainDriver->Clear(FQueryHandle);
    FQueryHandle = nullptr;
    FHandle = nullptr;
    TDsAbstractResultSet::Close();
}

void TDsPostgreSQLResultSet::ReleaseRows() {
    if (FQueryHandle) FPlainDriver->Clear(FQueryHandle);
    FQueryHandle = nullptr;
    FRowCount = 0;
    FLastRowNo = 0;
}

void TDsPostgreSQLResultSet::CheckColumn(int32_t ColumnIndex) {
    CheckClosed();
    if (ColumnIndex < 1 || ColumnIndex > FColumnsInfo.GetCount())
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
}

bool TDsPostgreSQLResultSet::IsNull(int32_t ColumnIndex) {
    CheckColumn(ColumnIndex);
    if (FPlainDriver->Getisnull(FQueryHandle, FRowNo - 1, ColumnIndex - 1) != 0) return true;
    // As the getters read it: a date no TDateTime holds is null.
    const TDsSQLType type = FColumnsInfo[ColumnIndex - 1].ColumnType;
    return (type == stDate || type == stTimestamp) && OutsideCalendar(CellView(ColumnIndex));
}

inline std::string_view TDsPostgreSQLResultSet::CellAt(int Row, int Column) {
    // Only an empty cell may be null.
    const int length = FReaders.Getlength(FQueryHandle, Row, Column);
    if (length <= 0) {
        FLastWasNull = FReaders.Getisnull(FQueryHandle, Row, Column) != 0;
        return {};
    }
    FLastWasNull = false;
    std::string_view text(FReaders.Getvalue(FQueryHandle, Row, Column), static_cast<size_t>(length));
    if (FBlankPadded[static_cast<size_t>(Column)]) {
        const size_t end = text.find_last_not_of(' ');
        text = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
    }
    return text;
}

std::string_view TDsPostgreSQLResultSet::CellView(int32_t ColumnIndex) {
    if (FClosed || ColumnIndex < 1 || ColumnIndex > FColumnsInfo.GetCount()) CheckColumn(ColumnIndex);
    const int row = FRowNo - 1;
    const int column = ColumnIndex - 1;
    if (FReaders.Getvalue && column < FFieldCount) {
        // A cell outside the rows reads as null, as the client answers.
        if (row < 0 || row >= FRowCount) {
            FLastWasNull = true;
            return {};
        }
        return CellAt(row, column);
    }
    FLastWasNull = FPlainDriver->Getisnull(FQueryHandle, row, column) != 0;
    if (FLastWasNull) return {};
    const char* value = FPlainDriver->Getvalue(FQueryHandle, row, column);
    if (!value) return {};
    const int length = FPlainDriver->Getlength(FQueryHandle, row, column);
    std::string_view text(value, static_cast<size_t>(std::max(length, 0)));
    if (static_cast<size_t>(column) < FBlankPadded.size() && FBlankPadded[static_cast<size_t>(column)]) {
        const size_t end = text.find_last_not_of(' ');
        text = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
    }
    return text;
}

std::string TDsPostgreSQLResultSet::CellText(int32_t ColumnIndex) {
    return std::string(CellView(ColumnIndex));
}

bool TDsPostgreSQLResultSet::GetTextView(int32_t ColumnIndex, std::string_view& Value) {
    Value = CellView(ColumnIndex);
    return true;
}

std::string TDsPostgreSQLResultSet::GetString(int32_t ColumnIndex) { return CellText(ColumnIndex); }

bool TDsPostgreSQLResultSet::GetBoolean(int32_t ColumnIndex) {
    return TextToBoolean(std::string(CellView(ColumnIndex)));
}

int8_t TDsPostgreSQLResultSet::GetByte(int32_t ColumnIndex) { return static_cast<int8_t>(TextToInt(CellView(ColumnIndex))); }

int16_t TDsPostgreSQLResultSet::GetShort(int32_t ColumnIndex) {
    return static_cast<int16_t>(TextToInt(CellView(ColumnIndex)));
}

int32_t TDsPostgreSQLResultSet::GetInt(int32_t ColumnIndex) { return TextToInt(CellView(ColumnIndex)); }

int64_t TDsPostgreSQLResultSet::GetLong(int32_t ColumnIndex) { return TextToLong(CellView(ColumnIndex)); }

float TDsPostgreSQLResultSet::GetFloat(int32_t ColumnIndex) {
    return static_cast<float>(TextToDecimal(CellView(ColumnIndex)));
}

double TDsPostgreSQLResultSet::GetDouble(int32_t ColumnIndex) {
    return static_cast<double>(TextToDecimal(CellView(ColumnIndex)));
}

long double TDsPostgreSQLResultSet::GetBigDecimal(int32_t ColumnIndex) { return TextToDecimal(CellView(ColumnIndex)); }

TByteDynArray TDsPostgreSQLResultSet::GetBytes(int32_t ColumnIndex) {
    return StrToBytes(UnquoteBinaryText(CellText(ColumnIndex)));
}

TDateTime TDsPostgreSQLResultSet::DateTimeOf(int32_t ColumnIndex) {
    const std::string_view text = CellView(ColumnIndex);
    if (OutsideCalendar(text)) {
        FLastWasNull = true;
        return 0;
    }
    return TextToTimestamp(text);
}

TDateTime TDsPostgreSQLResultSet::GetDate(int32_t ColumnIndex) { return std::trunc(DateTimeOf(ColumnIndex)); }

TDateTime TDsPostgreSQLResultSet::GetTime(int32_t ColumnIndex) {
    const std::string_view text = CellView(ColumnIndex);
    // The day's end (24:00:00) reads as the day's last millisecond, after
    // every other time of the day, as a time past that millisecond does:
    // not as its midnight, before them all.
    if (text.starts_with("24:")) return (MSecsPerDay - 1) / MSecsPerDay;
    const TDateTime value =
        ContainsTime(text) ? AnsiSqlDateToDateTime(text) : TimestampStrToDateTime(text);
    return value - std::trunc(value);
}

TDateTime TDsPostgreSQLResultSet::GetTimestamp(int32_t ColumnIndex) { return DateTimeOf(ColumnIndex); }

IDsBlobPtr TDsPostgreSQLResultSet::GetBlob(int32_t ColumnIndex) {
    CheckBlobColumn(ColumnIndex);
    const TDsSQLType type = FColumnsInfo[ColumnIndex - 1].ColumnType;
    const std::string text = CellText(ColumnIndex);
    if (type == stBinaryStream && LargeObjectMode()) {
        const auto oid = FLastWasNull ? 0u : static_cast<TPGOid>(StrToInt64Def(text, 0));
        return std::make_shared<TDsPostgreSQLBlob>(FPlainDriver, nullptr, 0, FHandle, oid);
    }
    if (FLastWasNull) return std::make_shared<TDsAbstractBlob>();
    const std::string bytes = type == stBinaryStream ? FPlainDriver->UnescapeBytea(text) : text;
    return std::make_shared<TDsAbstractBlob>(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TDsPostgreSQLResultSet::ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    const int32_t count = Columns.GetCount();
    // The row and the columns are checked once; the cells are then read
    // without the getters' checks, each as its getter reads it, and written
    // straight into the row's slots when the row has the column (a null
    // cell is not converted at all).
    const int row = FRowNo - 1;
    const bool direct = !FClosed && FReaders.Getvalue && count <= FFieldCount && row >= 0 && row < FRowCount;
    const int32_t fillable = direct ? std::min(count, Row.GetColumnCount()) : 0;
    // A packed row being filled starts with every column null, and its
    // fixed numeric columns are written at their places in it at once.
    const bool nullsSet = Row.IsFillingPacked() && count <= Row.GetColumnCount();
    uint8_t* const packedRow = nullsSet ? Row.PackedFillRow() : nullptr;
    if (FMonthMemos.size() < static_cast<size_t>(fillable)) FMonthMemos.resize(static_cast<size_t>(fillable));
    if (Row.LayoutId() != FCellPlansLayout ||
        FCellPlans.size() < static_cast<size_t>(fillable)) {
        FCellPlans.clear();
        for (int32_t i = 1; i <= std::min(count, Row.GetColumnCount()); ++i)
            FCellPlans.push_back({Row.ColumnTypeOf(i), Row.PackedFillOffset(i),
                                  i <= FFieldCount && FBlankPadded[static_cast<size_t>(i - 1)] != 0,
                                  IsMoney(i)});
        FCellPlansLayout = Row.LayoutId();
    }
    const TCellPlan* const plans = FCellPlans.data();
    // Held here, not reread from the members after every call out.
    const TDsPostgreSQLCellReaders readers = FReaders;
    PPGresult const result = FQueryHandle;
    TDsMonthMemo* const memos = FMonthMemos.data();
    // What the getters would leave as last-was-null.
    bool lastNull = FLastWasNull;
    for (int32_t i = 1; i <= fillable; ++i) {
        const int column = i - 1;
        // As CellAt reads the cell: only an empty one may be null.
        const int length = readers.Getlength(result, row, column);
        std::string_view cell;
        lastNull = false;
        if (length <= 0) {
            if (readers.Getisnull(result, row, column) != 0) {
                lastNull = true;
                if (!nullsSet) Row.SetNull(i);
                continue;
            }
        } else {
            cell = std::string_view(readers.Getvalue(result, row, column), static_cast<size_t>(length));
            if (plans[column].BlankPadded) {
                const size_t end = cell.find_last_not_of(' ');
                cell = cell.substr(0, end == std::string_view::npos ? 0 : end + 1);
            }
        }
        const TDsSQLType type = plans[column].Type;
        if ((type == stDate || type == stTimestamp) && OutsideCalendar(cell)) {
            lastNull = true;
            if (!nullsSet) Row.SetNull(i);
            // Marked, so that a post leaves it as stored until it is
            // written, null too.
            Row.MarkInexact(i);
            continue;
        }
        const int32_t offset = packedRow ? plans[column].Offset : 0;
        const auto fill = [&](auto Value) {
            if (offset != 0)
                TDsRowAccessor::FillAt(packedRow, offset, Value);
            else
                Row.FillValue(i, Value);
        };
        switch (type) {
            case stByte: Row.SetByte(i, static_cast<int8_t>(TextToInt(cell))); break;
            case stShort: Row.SetShort(i, static_cast<int16_t>(TextToInt(cell))); break;
            case stInteger: fill(TextToInt(cell)); break;
            case stLong: fill(TextToLong(cell)); break;
            case stFloat: Row.SetFloat(i, static_cast<float>(TextToDecimal(cell))); break;
            case stDouble: {
                const double value = static_cast<double>(TextToDecimal(cell));
                fill(value);
                if (plans[column].Money && !MoneyHeldByDouble(cell, value)) Row.MarkInexact(i);
                break;
            }
            // A decimal keeps every digit of its text.
            case stBigDecimal: Row.FillDecimalText(i, cell); break;
            case stString: Row.FillString(i, cell); break;
            // Bytes as the server escaped them: the row keeps the bytes.
            case stBytes: Row.SetString(i, UnquoteBinaryText(cell)); break;
            case stDate: Row.FillDate(i, std::trunc(TextToTimestamp(cell, &memos[column]))); break;
            case stTimestamp: fill(TextToTimestamp(cell, &memos[column])); break;
            case stAsciiStream: Row.SetBlobText(i, cell); break;
            default: ReadColumn(Row, i, type); break;
        }
    }
    FLastWasNull = lastNull;
    for (int32_t i = fillable + 1; i <= count; ++i) ReadColumn(Row, i, Columns[i - 1].ColumnType);
}

void TDsPostgreSQLResultSet::ReadColumn(TDsRowAccessor& Row, int32_t Column, TDsSQLType Type) {
    using Self = TDsPostgreSQLResultSet;
    const int32_t i = Column;
    switch (Type) {
        case stBoolean: Row.SetBoolean(i, Self::GetBoolean(i)); break;
        case stByte: Row.SetByte(i, Self::GetByte(i)); break;
        case stShort: Row.SetShort(i, Self::GetShort(i)); break;
        case stInteger: Row.SetInt(i, Self::GetInt(i)); break;
        case stLong: Row.SetLong(i, Self::GetLong(i)); break;
        case stFloat: Row.SetFloat(i, Self::GetFloat(i)); break;
        case stDouble: {
            const double value = Self::GetDouble(i);
            Row.SetDouble(i, value);
            // A money amount the double does not single out is marked as
            // not held exactly: it is neither written back nor looked for
            // as the amount of its neighbour.
            if (!FLastWasNull && IsMoney(i) && !MoneyHeldByDouble(CellView(i), value)) Row.MarkInexact(i);
            break;
        }
        // A decimal keeps every digit of its text.
        case stBigDecimal: Row.SetString(i, CellView(i)); break;
        // Texts and bytes go by their length: a zero byte inside is kept.
        case stString: Row.SetString(i, CellView(i)); break;
        case stBytes: Row.SetString(i, UnquoteBinaryText(CellView(i))); break;
        case stUnicodeString: Row.SetUnicodeString(i, GetUnicodeString(i)); break;
        case stDate: Row.SetDate(i, Self::GetDate(i)); break;
        case stTime:
            Row.SetTime(i, Self::GetTime(i));
            // The day's end (24:00:00) reads as its last millisecond: marked
            // as not held exactly, it is neither written back nor looked for
            // so.
            if (CellView(i).substr(0, 3) == "24:") Row.MarkInexact(i);
            break;
        case stTimestamp: Row.SetTimestamp(i, Self::GetTimestamp(i)); break;
        case stAsciiStream: Row.SetBlobText(i, CellView(i)); break;
        case stBinaryStream:
            // Bytes longer than the rows keep inline are kept as a stream.
            if (i <= FColumnsInfo.GetCount() && FColumnsInfo[i - 1].ColumnType == stBytes) {
                const std::string bytes = UnquoteBinaryText(CellView(i));
                if (FLastWasNull)
                    Row.SetNull(i);
                else
                    Row.SetBlobText(i, bytes);
                break;
            }
            Row.SetBlob(i, GetBlob(i));
            break;
        case stUnicodeStream: Row.SetBlob(i, GetBlob(i)); break;
        default: break;
    }
    if (!FLastWasNull) return;
    Row.SetNull(i);
    // A date no TDateTime holds, as the rows read above.
    if ((Type == stDate || Type == stTimestamp) && OutsideCalendar(CellView(i))) Row.MarkInexact(i);
}

bool TDsPostgreSQLResultSet::MoveAbsolute(int32_t Row) {
    if (FMaxRows > 0 && Row > FMaxRows) return false;
    if (Row < 0) return false;
    // A forward-only reader moves on, never back.
    if (FResultSetType == rtForwardOnly && Row < FRowNo) RaiseForwardOnlyException();
    if (Row > FLastRowNo + 1) return false;
    FRowNo = Row;
    return Row >= 1 && Row <= FLastRowNo;
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLBlob

TDsPostgreSQLBlob::TDsPostgreSQLBlob(const IDsPostgreSQLPlainDriverPtr& PlainDriver,
                                     const void* Data, int32_t Size, PPGconn Handle,
                                     TPGOid BlobOid)
    : TDsAbstractBlob(Data, Data ? Size : -1),
      FHandle(Handle),
      FBlobOid(BlobOid),
      FPlainDriver(PlainDriver) {}

TPGOid TDsPostgreSQLBlob::BlobOid() { return FBlobOid; }

namespace {

// Large-object calls work only inside a transaction block: outside one (auto-
// commit) the block is opened here and ended when the work is done, rolled
// back when it fails.
class TLargeObjectBlock {
public:
    TLargeObjectBlock(const IDsPostgreSQLPlainDriverPtr& PlainDriver, PPGconn Handle)
        : FPlainDriver(PlainDriver), FHandle(Handle) {
        constexpr int TransactionIdle = 0;
        if (FPlainDriver->TransactionStatus(FHandle) != TransactionIdle) return;
        Run("BEGIN");
        FOwn = true;
    }
    ~TLargeObjectBlock() {
        if (!FOwn) return;
        try {
            Run("ROLLBACK");
        } catch (...) {
        }
    }
    void End() {
        if (!FOwn) return;
        FOwn = false;
        Run("COMMIT");
    }

private:
    void Run(const char* SQL) {
        PPGresult result = FPlainDriver->Exec(FHandle, SQL);
        RaiseOnPostgreSQLError(nullptr, FPlainDriver, FHandle, lcExecute, SQL, result);
        if (result) FPlainDriver->Clear(result);
    }

    IDsPostgreSQLPlainDriverPtr FPlainDriver;
    PPGconn FHandle;
    bool FOwn = false;
};

[[noreturn]] void RaiseLargeObjectError(const IDsPostgreSQLPlainDriverPtr& PlainDriver,
                                        PPGconn Handle, const char* Action) {
    RaiseOnPostgreSQLError(nullptr, PlainDriver, Handle, lcOther, Action, nullptr);
    throw EDsSQLException(Format(SSQLError1, std::string(Action) + " failed"));
}

}  // namespace

void TDsPostgreSQLBlob::ReadBlob() {
    if (FUpdated || FBlobOid == 0) return;
    TLargeObjectBlock block(FPlainDriver, FHandle);
    const int descriptor = FPlainDriver->LoOpen(FHandle, FBlobOid, INV_READ);
    if (descriptor < 0) RaiseLargeObjectError(FPlainDriver, FHandle, "Open Large Object");
    std::string bytes;
    char buffer[LargeObjectChunk];
    for (;;) {
        const int count = FPlainDriver->LoRead(FHandle, descriptor, buffer, LargeObjectChunk);
        if (count < 0) RaiseLargeObjectError(FPlainDriver, FHandle, "Read Large Object");
        bytes.append(buffer, static_cast<size_t>(count));
        if (count < static_cast<int>(LargeObjectChunk)) break;
    }
    FPlainDriver->LoClose(FHandle, descriptor);
    block.End();
    Assign(bytes.data(), bytes.size());
    FUpdated = true;
}

void TDsPostgreSQLBlob::WriteBlob() {
    if (IsEmpty()) {
        FBlobOid = 0;
        return;
    }
    TLargeObjectBlock block(FPlainDriver, FHandle);
    if (FBlobOid == 0) {
        FBlobOid = FPlainDriver->LoCreat(FHandle, INV_WRITE);
        if (FBlobOid == 0) RaiseLargeObjectError(FPlainDriver, FHandle, "Create Large Object");
    }
    const int descriptor = FPlainDriver->LoOpen(FHandle, FBlobOid, INV_WRITE);
    if (descriptor < 0) RaiseLargeObjectError(FPlainDriver, FHandle, "Open Large Object");
    for (size_t position = 0; position < FData.size(); position += LargeObjectChunk) {
        const size_t count = std::min(LargeObjectChunk, FData.size() - position);
        if (FPlainDriver->LoWrite(FHandle, descriptor, FData.data() + position, count) < 0)
            RaiseLargeObjectError(FPlainDriver, FHandle, "Write Large Object");
    }
    if (FPlainDriver->LoClose(FHandle, descriptor) < 0)
        RaiseLargeObjectError(FPlainDriver, FHandle, "Close Large Object");
    block.End();
}

bool TDsPostgreSQLBlob::IsEmpty() {
    ReadBlob();
    return TDsAbstractBlob::IsEmpty();
}

int32_t TDsPostgreSQLBlob::Length() {
    ReadBlob();
    return TDsAbstractBlob::Length();
}

std::string TDsPostgreSQLBlob::GetString() {
    ReadBlob();
    return TDsAbstractBlob::GetString();
}

TByteDynArray TDsPostgreSQLBlob::GetBytes() {
    ReadBlob();
    return TDsAbstractBlob::GetBytes();
}

std::unique_ptr<TStream> TDsPostgreSQLBlob::GetStream() {
    ReadBlob();
    return TDsAbstractBlob::GetStream();
}

IDsBlobPtr TDsPostgreSQLBlob::Clone() {
    return std::make_shared<TDsPostgreSQLBlob>(FPlainDriver, FSize >= 0 ? FData.data() : nullptr,
                                               FSize, FHandle, FBlobOid);
}
