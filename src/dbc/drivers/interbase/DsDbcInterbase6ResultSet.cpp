/*
 * Reads the rows of one open InterBase/Firebird cursor and the blobs they refer to. Opening works
 * out once, per column, which conversions it allows and how its value lies in the descriptor's
 * buffers. Next has the client library overwrite those buffers with the following row, and the
 * getters or ReadRow then decode from them, so a value has to be taken before the next fetch.
 * Common column kinds are decoded straight from memory and the rest go through the descriptor's
 * own conversions. A blob carries only its id and the connection until a getter needs its bytes.
 */
#include "dbc/drivers/interbase/DsDbcInterbase6ResultSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/drivers/interbase/DsDbcInterbase6Utils.h"

using namespace InterbaseClient;

// ---------------------------------------------------------------------------
// TDsInterbase6ResultSet

bool TDsInterbase6ResultSetMetadata::IgnoresTrailingBlanks(int32_t Column) {
    // The collation the column declares, else its domain's; the character
    // set's first (0) where neither does. OCTETS is set 1. A server without
    // the attributes tells nothing.
    return CataloguePadsWithBlanks(
        Column,
        "SELECT C.RDB$COLLATION_ATTRIBUTES FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
        "F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE JOIN RDB$COLLATIONS C ON "
        "C.RDB$CHARACTER_SET_ID=F.RDB$CHARACTER_SET_ID AND "
        "C.RDB$COLLATION_ID=COALESCE(RF.RDB$COLLATION_ID,F.RDB$COLLATION_ID,0) WHERE "
        "RF.RDB$RELATION_NAME=? AND RF.RDB$FIELD_NAME=? AND F.RDB$CHARACTER_SET_ID<>1",
        false,
        // The attributes' first bit: PAD SPACE.
        [](IDsResultSet& Row) { return !Row.IsNull(1) && (Row.GetInt(1) & 1) != 0; });
}

TDsInterbase6ResultSet::TDsInterbase6ResultSet(const IDsStatementPtr& Statement,
                                               const std::string& SQL,
                                               TIscStatementBox StatementHandle,
                                               const std::string& CursorName,
                                               const IDsResultSQLDAPtr& SQLData, bool CachedBlob,
                                               bool RowDelivered)
    : TDsAbstractResultSet(Statement, SQL,
                           std::make_unique<TDsInterbase6ResultSetMetadata>(
                               Statement && Statement->GetConnection() ? Statement->GetConnection()->GetMetadata()
                                                                       : nullptr,
                               SQL, nullptr)),
      FCachedBlob(CachedBlob),
      FCursorName(CursorName),
      FStatementHandle(std::move(StatementHandle)),
      FSQLData(SQLData),
      FIBConnection(std::dynamic_pointer_cast<IDsInterbase6Connection>(
          Statement ? Statement->GetConnection() : nullptr)),
      FRowDelivered(RowDelivered) {
    // The cast gives null both for a missing statement or connection and for a connection of
    // another driver; either way the error is the same. Everything below relies on FIBConnection
    // being set.
    if (!FIBConnection) throw EDsSQLException(SConnectionIsNotOpened);
    FPlainDriver = FIBConnection->GetPlainDriver().get();
    // True for every client but the InterBase 5 one. It decides in Open whether a DATE column gets
    // a direct read, so it must be set before Open runs.
    FPlainDates = !dynamic_cast<IDsInterbase5PlainDriver*>(FPlainDriver);
    SetType(rtForwardOnly);
    SetConcurrency(rcReadOnly);
    // Comes last because Open reads the connection, the descriptor and FPlainDates. A virtual call
    // in a constructor runs this class's own version, not one of a derived class.
    Open();
}

// Errors of the drop are swallowed, since an exception leaving a destructor would end the program.
TDsInterbase6ResultSet::~TDsInterbase6ResultSet() {
    try {
        DropStatementBox(FIBConnection->GetPlainDriver(), FStatementHandle);
    } catch (...) {
    }
}

void TDsInterbase6ResultSet::Open() {
    // A closed result set cannot be opened again: Close lets go of the descriptor, so this check
    // raises the error.
    if (!FStatementHandle || *FStatementHandle == 0 || !FSQLData)
        throw EDsSQLException(SCanNotRetrieveResultSetData);
    // Open may run more than once, and without the clearing the columns would be appended a second
    // time.
    FColumnsInfo.Clear();
    for (int32_t i = 0; i < FSQLData->GetFieldCount(); ++i) {
        TDsColumnInfo& info = FColumnsInfo.Add();
        info.ColumnType = FSQLData->GetSQLType(i);
        info.ColumnName = FSQLData->GetColumnName(i);
        info.TableName = FSQLData->GetRelationName(i);
        info.ColumnLabel = FSQLData->GetAliasName(i);
        if (info.ColumnType == stString || info.ColumnType == stUnicodeString ||
            info.ColumnType == stBytes)
            info.Precision = FSQLData->GetLength(i);
        // The precision is the text's room in bytes; the characters the
        // column holds are its display size, which a text field takes as
        // its size (a VARCHAR(4) in UTF8 has room for 16 bytes).
        if (info.ColumnType == stString || info.ColumnType == stUnicodeString)
            info.ColumnDisplaySize = info.Precision / CharacterSetMaxBytes(FSQLData->GetSubType(i));
        info.Nullable = FSQLData->IsNullable(i) ? 1 : 0;
        info.Scale = FSQLData->GetScale(i);
        // Times keep ten-thousandths of a second.
        if (info.ColumnType == stTime || info.ColumnType == stTimestamp) info.Scale = 4;
        info.AutoIncrement = false;
        // A column can only be written back where it names a table and a field of it. A computed
        // expression lacks one of them, RDB$DB_KEY is made by the server, and an unknown type has
        // no conversion to rely on.
        info.ReadOnly = info.TableName.empty() || info.ColumnName.empty() ||
                        info.ColumnName == "RDB$DB_KEY" || info.ColumnType == stUnknown;
    }
    // Plain pointers into the block that FSQLData holds, usable only as long as it does. Close
    // does not reset them, which is why Field tests FClosed and ReadRow tests FClosed and FSQLData
    // before any variable is touched.
    FXSQLDA = FSQLData->GetXSQLDA();
    FVars = FXSQLDA->sqlvar;
    FDialect = FIBConnection->GetDialect();
    // The conversions each column allows and how its variable is read,
    // worked out once instead of on every read.
    FReads.assign(static_cast<size_t>(FColumnsInfo.GetCount()), TColumnRead{});
    for (int32_t i = 0; i < FColumnsInfo.GetCount(); ++i) {
        TColumnRead& read = FReads[static_cast<size_t>(i)];
        // One bit for each target type: a column that converts to the type numbered 5 gets bit 5,
        // that is 0x20. Field later shifts the mask right by the wanted type and looks at the
        // lowest bit.
        for (unsigned target = 0; target <= stBinaryStream; ++target)
            if (CheckConversion(FColumnsInfo[i].ColumnType, static_cast<TDsSQLType>(target)))
                read.Convertible |= uint32_t{1} << target;
        const XSQLVAR& var = FVars[i];
        // The lowest bit of sqltype only says that the column may be null. Masking it off lets
        // SQL_LONG (496) and its nullable form (497) take the same case.
        switch (var.sqltype & ~1) {
            case SQL_SHORT: read.Width = 2; break;
            case SQL_LONG: read.Width = 4; break;
            case SQL_INT64: read.Width = 8; break;
            default: break;
        }
        // Width stays 0 for anything that is not an integer, so it doubles as the test for one. A
        // 4-byte variable of scale -2 becomes a ScaledInteger with Scale 2, where 12345 stands for
        // 123.45. An integer with a positive scale, or one below -18, reaches the switch
        // underneath, finds no case there and stays Other, which leaves it to the descriptor.
        if (read.Width != 0 && var.sqlscale == 0) {
            read.Kind = TVarKind::Integer;
        } else if (read.Width != 0 && var.sqlscale < 0 && var.sqlscale >= -18) {
            read.Kind = TVarKind::ScaledInteger;
            read.Scale = static_cast<uint8_t>(-var.sqlscale);
        } else {
            // Kinds not named here, such as a fixed-length CHAR, stay Other and are read through
            // the descriptor.
            switch (var.sqltype & ~1) {
                case SQL_DOUBLE: read.Kind = TVarKind::Double; break;
                case SQL_VARYING:
                    if (var.sqlscale == 0) read.Kind = TVarKind::Varying;
                    break;
                // A client that cannot decode dates leaves them to the descriptor.
                case SQL_TYPE_DATE:
                    if (FPlainDates) read.Kind = TVarKind::Date;
                    break;
                case SQL_TIMESTAMP: read.Kind = TVarKind::Timestamp; break;
                default: break;
            }
        }
    }
    // The plan of ReadRow was built from the old FReads and column list. Emptying it makes the
    // first row after opening plan anew.
    FFillsLayout = 0;
    FFills.clear();
    TDsAbstractResultSet::Open();
}

// Moves to the next row and answers whether there is one. FFetchStat is the memory between calls:
// it stays 0 while rows come, and once it is anything else each later call returns false without
// asking the library again. HoldNoRow uses just that, setting the end before the first call.
bool TDsInterbase6ResultSet::Next() {
    if (FClosed) return false;
    RaiseFailedFetch();
    // An FMaxRows of 0 sets no limit. With a limit of 3 the fourth call finds FLastRowNo at 3 and
    // stops before fetching.
    if ((FMaxRows > 0 && FLastRowNo >= FMaxRows) || FResultSetType != rtForwardOnly ||
        FFetchStat != 0)
        return false;
    // The first call finds FRowNo at 0 and accepts the delivered row; the second finds it at 1 and
    // reports the end of the cursor.
    if (FRowDelivered) {
        // The one row came with the execution.
        FFetchStat = FRowNo == 0 ? 0 : FetchEndOfCursor;
    } else {
        // The library writes the vector on every call (its entries and
        // their end), so one vector serves every row, cleared once.
        TIscStatusVector& status = FFetchStatus;
        FFetchStat = FPlainDriver->isc_dsql_fetch(status.data(), FStatementHandle.get(), FDialect, FXSQLDA);
        // The end of the cursor also gives a nonzero return, but no error in the vector. Only a
        // vector that begins with 1 and a positive code is handed on as a failure; this call still
        // returns false.
        if (status[0] == 1 && status[1] > 0)
            KeepFetchFailure([&] { CheckStatusVector(FIBConnection->GetPlainDriver(), status, lcOther, ""); });
    }
    // Done before the status is looked at, so that nothing the descriptor cached for the previous
    // row is left, even when no new row came.
    FSQLData->ClearCache();
    if (FFetchStat != 0) return false;
    ++FRowNo;
    FLastRowNo = FRowNo;
    return true;
}

void TDsInterbase6ResultSet::Close() {
    // Without a box only the base class's closing runs. The descriptor is given up before the
    // statement is dropped; blobs already handed out are not affected, as they hold the connection
    // themselves.
    if (FStatementHandle) {
        const IDsInterbasePlainDriverPtr plain = FIBConnection->GetPlainDriver();
        FSQLData.reset();
        DropStatementBox(plain, FStatementHandle);
    }
    TDsAbstractResultSet::Close();
}

[[gnu::always_inline]] inline int32_t TDsInterbase6ResultSet::Field(int32_t ColumnIndex, TDsSQLType TargetType) {
    // Columns count from 1 and fields from 0. Column 0 or a negative one wraps round to a huge
    // unsigned number, so the single comparison with the size below catches both ends of the
    // range.
    const size_t field = static_cast<size_t>(ColumnIndex) - 1;
    // The checks raise their errors on the slow path.
    static_assert(stBinaryStream < 32, "a column's conversions are 32 bits");
    // The order of the tests matters: the size is checked before FReads is indexed, and the type
    // before the shift, because shifting a 32-bit value by 32 or more is undefined.
    if (FClosed || field >= FReads.size() || TargetType > stBinaryStream ||
        !(FReads[field].Convertible >> TargetType & 1)) [[unlikely]]
        CheckColumnConvertion(ColumnIndex, TargetType);
    return ColumnIndex - 1;
}

bool TDsInterbase6ResultSet::IsNull(int32_t ColumnIndex) {
    CheckClosed();
    // The range is checked here by hand because a null test asks for no conversion and so does not
    // go through Field. FLastWasNull is left alone; only reading a value sets it.
    if (ColumnIndex < 1 || ColumnIndex > FColumnsInfo.GetCount())
        throw EDsSQLException(Format(SColumnIsNotAccessable, ColumnIndex));
    return FSQLData->IsNull(ColumnIndex - 1);
}

namespace {

// Copies the bytes instead of casting the pointer, since a buffer address need not be aligned for
// T and a cast would break the aliasing rules.
template <typename T>
T Load(const char* Data) {
    T value;
    std::memcpy(&value, Data, sizeof value);
    return value;
}

// A variable without an indicator cannot hold a null, so the pointer is tested before it is
// followed.
[[gnu::always_inline]] inline bool IsNullVar(const XSQLVAR& Var) { return Var.sqlind && *Var.sqlind == -1; }

// An integer variable of Width bytes (2, 4 or 8).
[[gnu::always_inline]] inline int64_t LoadInteger(const char* Data, uint8_t Width) {
    // Signed loads carry the sign over to 64 bits, so a SMALLINT of -1 stays -1. Any width but 2
    // and 4 reads 8 bytes; call it only for the Integer and ScaledInteger kinds, whose Width Open
    // has set.
    switch (Width) {
        case 2: return Load<int16_t>(Data);
        case 4: return Load<int32_t>(Data);
        default: return Load<int64_t>(Data);
    }
}

// The text of a VARCHAR variable, cut to the variable's room.
[[gnu::always_inline]] inline std::string_view VaryingText(const XSQLVAR& Var) {
    // The buffer starts with a 2-byte length and the text follows. A stored length of 12 in a
    // variable with room for 10 gives 10 bytes, and a negative sqllen counts as no room. The view
    // points into the buffer, so it must be copied before the next fetch.
    const size_t room = static_cast<size_t>(std::max<int16_t>(Var.sqllen, 0));
    return {Var.sqldata + 2, std::min<size_t>(Load<uint16_t>(Var.sqldata), room)};
}

// The value of a scaled integer as the descriptor's GetDouble reads it.
[[gnu::always_inline]] inline double ScaledDouble(const XSQLVAR& Var, uint8_t Width) {
    // Passes the variable's own negative sqlscale, not the Scale of TColumnRead, which is the same
    // number with its sign turned.
    return static_cast<double>(ScaledIntegerValue(LoadInteger(Var.sqldata, Width), Var.sqlscale));
}

}  // namespace

// A null reads as the type's empty value; the column kinds of FReads are read
// from the variable at once, the others through the descriptor's conversions.

std::string TDsInterbase6ResultSet::GetString(int32_t ColumnIndex) {
    const int32_t field = Field(ColumnIndex, stString);
    const XSQLVAR& var = FVars[field];
    // The flag is set by each read, for whoever asks afterwards whether the last value was null.
    // Returning here also means that the stale bytes under a null are never decoded.
    FLastWasNull = IsNullVar(var);
    if (FLastWasNull) return {};
    if (FReads[static_cast<size_t>(field)].Kind == TVarKind::Varying) return std::string(VaryingText(var));
    return FSQLData->GetString(field);
}

// The integer getters: an unscaled integer variable at once.
#define QV_IB_INTEGER(Type, Name, SqlType)                                                \
    Type TDsInterbase6ResultSet::Name(int32_t ColumnIndex) {                              \
        const int32_t field = Field(ColumnIndex, SqlType);                                \
        const XSQLVAR& var = FVars[field];                                                \
        FLastWasNull = IsNullVar(var);                                                    \
        if (FLastWasNull) return Type{};                                                  \
        const TColumnRead& read = FReads[static_cast<size_t>(field)];                     \
        if (read.Kind == TVarKind::Integer) return static_cast<Type>(LoadInteger(var.sqldata, read.Width)); \
        return FSQLData->Name(field);                                                     \
    }

// For an unscaled column the value is narrowed without a range check and keeps its low bits: 300
// read by GetByte gives 44. Scaled integers and all other kinds take the descriptor's conversion.
QV_IB_INTEGER(int8_t, GetByte, stByte)
QV_IB_INTEGER(int16_t, GetShort, stShort)
QV_IB_INTEGER(int32_t, GetInt, stInteger)
QV_IB_INTEGER(int64_t, GetLong, stLong)

#undef QV_IB_INTEGER

float TDsInterbase6ResultSet::GetFloat(int32_t ColumnIndex) {
    const int32_t field = Field(ColumnIndex, stFloat);
    const XSQLVAR& var = FVars[field];
    FLastWasNull = IsNullVar(var);
    if (FLastWasNull) return 0;
    // Only a DOUBLE PRECISION column is read directly here. A scaled integer goes to the
    // descriptor, unlike in GetDouble.
    if (FReads[static_cast<size_t>(field)].Kind == TVarKind::Double) return static_cast<float>(Load<double>(var.sqldata));
    return FSQLData->GetFloat(field);
}

double TDsInterbase6ResultSet::GetDouble(int32_t ColumnIndex) {
    const int32_t field = Field(ColumnIndex, stDouble);
    const XSQLVAR& var = FVars[field];
    FLastWasNull = IsNullVar(var);
    if (FLastWasNull) return 0;
    // Unscaled integers have no shortcut here and fall through to the descriptor with the
    // remaining kinds.
    const TColumnRead& read = FReads[static_cast<size_t>(field)];
    if (read.Kind == TVarKind::Double) return Load<double>(var.sqldata);
    if (read.Kind == TVarKind::ScaledInteger) return ScaledDouble(var, read.Width);
    return FSQLData->GetDouble(field);
}

TDateTime TDsInterbase6ResultSet::GetTimestamp(int32_t ColumnIndex) {
    const int32_t field = Field(ColumnIndex, stTimestamp);
    const XSQLVAR& var = FVars[field];
    FLastWasNull = IsNullVar(var);
    if (FLastWasNull) return 0;
    if (FReads[static_cast<size_t>(field)].Kind == TVarKind::Timestamp)
        return DateTimeOfIscTimestamp(Load<ISC_TIMESTAMP>(var.sqldata));
    return FSQLData->GetTimestamp(field);
}

TDateTime TDsInterbase6ResultSet::GetDate(int32_t ColumnIndex) {
    const int32_t field = Field(ColumnIndex, stDate);
    const XSQLVAR& var = FVars[field];
    FLastWasNull = IsNullVar(var);
    if (FLastWasNull) return 0;
    // A TDateTime counts days, with the time of day as its fraction, so truncating leaves the
    // date: 45000.75 becomes 45000. Cutting towards zero also suits days before the epoch, where
    // -1.25 is a time on day -1.
    switch (FReads[static_cast<size_t>(field)].Kind) {
        case TVarKind::Date: return DateOfIscDate(Load<ISC_DATE>(var.sqldata));
        case TVarKind::Timestamp: return std::trunc(DateTimeOfIscTimestamp(Load<ISC_TIMESTAMP>(var.sqldata)));
        // A client that cannot decode dates leaves them to the descriptor,
        // which raises its error.
        default: return FSQLData->GetDate(field);
    }
}

// The descriptor's conversion, for the types without a read of their own.
#define QV_IB_CONVERTED(Type, Name, SqlType)                                            \
    Type TDsInterbase6ResultSet::Name(int32_t ColumnIndex) {                            \
        const int32_t field = Field(ColumnIndex, SqlType);                              \
        const Type result = FSQLData->Name(field);                                      \
        FLastWasNull = FSQLData->IsNull(field);                                         \
        return result;                                                                  \
    }

// In contrast to the getters above, these convert first and ask for the null afterwards, so the
// descriptor's getter is called for a null cell too and its answer is returned.
QV_IB_CONVERTED(bool, GetBoolean, stBoolean)
QV_IB_CONVERTED(long double, GetBigDecimal, stBigDecimal)
QV_IB_CONVERTED(TByteDynArray, GetBytes, stBytes)
QV_IB_CONVERTED(TDateTime, GetTime, stTime)

#undef QV_IB_CONVERTED

void TDsInterbase6ResultSet::PlanFills(const TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    // Each column starts out as Getter and gets a direct fill only if the type asked for, the type
    // of the cursor's column and the kind found by Open all fit together. A combination not listed
    // below therefore still works, only by the slower way.
    const int32_t count = Columns.GetCount();
    FFills.assign(static_cast<size_t>(count), TColumnFill{});
    // A row with fewer columns than the list cannot be asked for the type of each one, so in that
    // case no cell is filled in place.
    const bool rowShape = Row.GetColumnCount() >= count;
    for (int32_t i = 1; i <= count; ++i) {
        TColumnFill& fill = FFills[static_cast<size_t>(i - 1)];
        fill.Type = Columns[i - 1].ColumnType;
        // The own type of the column only: another asks the getter's checks.
        if (fill.Type != FColumnsInfo[i - 1].ColumnType) continue;
        const TVarKind kind = FReads[static_cast<size_t>(i - 1)].Kind;
        // The row stores the column in the very type it is read as, so the value can go into its
        // slot without a conversion by the setter.
        const bool own = rowShape && Row.ColumnTypeOf(i) == fill.Type;
        switch (fill.Type) {
            case stInteger:
            case stLong:
                if (kind == TVarKind::Integer) fill.Fill = fill.Type == stInteger ? TFill::Integer : TFill::Long;
                break;
            case stDouble:
                if (kind == TVarKind::Double) fill.Fill = TFill::Double;
                // A NUMERIC column that is reported as a double but stored as a scaled integer
                // takes this fill.
                if (kind == TVarKind::ScaledInteger) fill.Fill = TFill::ScaledDouble;
                break;
            case stString:
                if (kind == TVarKind::Varying) fill.Fill = TFill::String;
                fill.RowString = own;
                break;
            case stBigDecimal:
                if (kind == TVarKind::ScaledInteger) fill.Fill = TFill::Decimal;
                break;
            case stDate:
                if (kind == TVarKind::Date) fill.Fill = TFill::Date;
                fill.RowDate = own;
                break;
            case stTimestamp:
                if (kind == TVarKind::Timestamp) fill.Fill = TFill::Timestamp;
                break;
            default: break;
        }
        // The offset stays 0 for a Getter column or one the row stores in another type, and
        // FillCell then uses the setter.
        if (own && fill.Fill != TFill::Getter) fill.Offset = Row.PackedFillOffset(i);
    }
    // The plan is recognised by the layout's id, the address of the column list and the count. The
    // types in the list must therefore stay as they are while rows of this layout are being read.
    FFillsLayout = Row.LayoutId();
    FFillsColumns = &Columns;
}

[[gnu::always_inline]] inline void TDsInterbase6ResultSet::FillCell(TDsRowAccessor& Row, int32_t Column,
                                                                    const TColumnFill& Fill, const XSQLVAR& Var,
                                                                    const TColumnRead& Read, uint8_t* PackedRow) {
    // A fixed column of a packed row being filled takes its value in its slot.
    const auto fixed = [&](auto Value, void (TDsRowAccessor::*Set)(int32_t, decltype(Value))) {
        // Both conditions are needed: the row must be a packed one being filled, and the column
        // must have a slot of its own. Otherwise the setter finds the place by column number.
        if (PackedRow && Fill.Offset != 0)
            TDsRowAccessor::FillAt(PackedRow, Fill.Offset, Value);
        else
            (Row.*Set)(Column, Value);
    };
    switch (Fill.Fill) {
        case TFill::Integer:
            // The cast is needed for more than the range: the lambda deduces the setter's
            // parameter from Value, and SetInt would not match the 64-bit result of LoadInteger.
            fixed(static_cast<int32_t>(LoadInteger(Var.sqldata, Read.Width)), &TDsRowAccessor::SetInt);
            break;
        case TFill::Long: fixed(LoadInteger(Var.sqldata, Read.Width), &TDsRowAccessor::SetLong); break;
        case TFill::Double: fixed(Load<double>(Var.sqldata), &TDsRowAccessor::SetDouble); break;
        case TFill::ScaledDouble: fixed(ScaledDouble(Var, Read.Width), &TDsRowAccessor::SetDouble); break;
        case TFill::String:
            // A String column of the row takes the text at once.
            if (Fill.RowString)
                Row.FillString(Column, VaryingText(Var));
            else
                Row.SetString(Column, VaryingText(Var));
            break;
        // A scaled integer as the decimal of its text (every digit, the
        // fraction's trailing zeros dropped, in 64 bits where dividing by
        // ten is cheap).
        case TFill::Decimal: {
            int64_t unscaled = LoadInteger(Var.sqldata, Read.Width);
            // A zero has no digits worth keeping, so it gets scale 0 at once, where the loop would
            // end anyway.
            int32_t scale = unscaled == 0 ? 0 : Read.Scale;
            // For 1250 with scale 2 the loop drops one zero and stops at 125 with scale 1, that is
            // 12.5. For 12000 with scale 2 it stops at 120 because the scale has reached 0: zeros
            // before the point belong to the value.
            while (scale > 0 && unscaled % 10 == 0) {
                unscaled /= 10;
                --scale;
            }
            Row.FillDecimal(Column, TDsDecimal{unscaled, scale});
            break;
        }
        case TFill::Date: {
            // Whole days already, as SetDate keeps them.
            const TDateTime day = DateOfIscDate(Load<ISC_DATE>(Var.sqldata));
            if (Fill.RowDate)
                Row.FillDate(Column, day);
            else
                Row.SetDate(Column, day);
            break;
        }
        case TFill::Timestamp:
            fixed(DateTimeOfIscTimestamp(Load<ISC_TIMESTAMP>(Var.sqldata)), &TDsRowAccessor::SetTimestamp);
            break;
        // ReadRow sends these columns to the getters before it gets here; the case only completes
        // the switch.
        case TFill::Getter: break;
    }
}

void TDsInterbase6ResultSet::ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
    const int32_t count = Columns.GetCount();
    // Without an open descriptor, or when more columns are asked for than the cursor has, the base
    // class's reading takes over. The pointers below rely on this check, as they walk count
    // entries without testing a bound.
    if (FClosed || !FSQLData || !FVars || count > FColumnsInfo.GetCount()) {
        TDsAbstractResultSet::ReadRow(Row, Columns);
        return;
    }
    // How each column is written is settled once for the rows' layout.
    if (FFillsLayout != Row.LayoutId() || FFillsColumns != &Columns || FFills.size() != static_cast<size_t>(count))
        PlanFills(Row, Columns);
    // A packed row being filled starts with every column null: a null cell
    // leaves its column as it is.
    uint8_t* packedRow = Row.IsFillingPacked() && count <= Row.GetColumnCount() ? Row.PackedFillRow() : nullptr;
    // The three pointers advance together with i, so fill, read and var always belong to the same
    // column.
    const TColumnFill* fill = FFills.data();
    const TColumnRead* read = FReads.data();
    const XSQLVAR* var = FVars;
    for (int32_t i = 1; i <= count; ++i, ++fill, ++read, ++var) {
        if (fill->Fill == TFill::Getter) {
            ReadColumnByGetters(*this, this, Row, i, fill->Type);
        } else if (IsNullVar(*var)) {
            // The getters of these types answer null (the value under a null
            // is never read).
            if (!packedRow) Row.SetNull(i);
        } else {
            FillCell(Row, i, *fill, *var, *read, packedRow);
        }
    }
    // Leaves the flag as it would be had the columns been read one after another by getters, the
    // last one deciding. A row of no columns clears it.
    FLastWasNull = count > 0 && IsNullVar(FVars[count - 1]);
}

IDsBlobPtr TDsInterbase6ResultSet::GetBlob(int32_t ColumnIndex) {
    CheckClosed();
    CheckBlobColumn(ColumnIndex);
    const int32_t field = ColumnIndex - 1;
    // Tested before the id is taken, as a null column holds no id to open a blob with.
    FLastWasNull = FSQLData->IsNull(field);
    if (FLastWasNull) return nullptr;
    const ISC_QUAD blobId = FSQLData->GetQuad(field);
    // This blob is not read yet. It shares the connection, so it may outlive the result set, but
    // its bytes are read with whatever transaction the connection has at that time.
    if (!FCachedBlob) return std::make_shared<TDsInterbase6Blob>(FIBConnection, blobId);
    const std::string data =
        ReadWholeBlob(FIBConnection->GetPlainDriver(), FIBConnection->GetDBHandle(),
                      FIBConnection->GetTrHandle(), blobId);
    return std::make_shared<TDsAbstractBlob>(data.data(), static_cast<int32_t>(data.size()));
}

std::string TDsInterbase6ResultSet::GetCursorName() { return FCursorName; }

bool TDsInterbase6ResultSet::MoveAbsolute(int32_t) { RaiseForwardOnlyException(); }

// ---------------------------------------------------------------------------
// TDsInterbase6Blob

TDsInterbase6Blob::TDsInterbase6Blob(const IDsInterbase6ConnectionPtr& Connection,
                                     const ISC_QUAD& BlobId)
    : FConnection(Connection), FBlobId(BlobId) {}

// Fetches the content once; later calls return at once. FLoaded is set last, so that a read that
// throws is tried again by the next getter.
void TDsInterbase6Blob::ReadBlob() {
    if (FLoaded) return;
    const std::string data = ReadWholeBlob(FConnection->GetPlainDriver(),
                                           FConnection->GetDBHandle(),
                                           FConnection->GetTrHandle(), FBlobId);
    Assign(data.data(), data.size());
    // Bytes that come from the database are not a change made by the user, so the blob must not
    // count as updated after loading.
    FUpdated = false;
    FLoaded = true;
}

// The id tells nothing about the length, so even this question reads the whole blob. The getters
// below load in the same way before the base class answers.
bool TDsInterbase6Blob::IsEmpty() {
    ReadBlob();
    return TDsAbstractBlob::IsEmpty();
}
std::string TDsInterbase6Blob::GetString() {
    ReadBlob();
    return TDsAbstractBlob::GetString();
}
std::u16string TDsInterbase6Blob::GetUnicodeString() {
    ReadBlob();
    return TDsAbstractBlob::GetUnicodeString();
}
TByteDynArray TDsInterbase6Blob::GetBytes() {
    ReadBlob();
    return TDsAbstractBlob::GetBytes();
}
std::unique_ptr<TStream> TDsInterbase6Blob::GetStream() {
    ReadBlob();
    return TDsAbstractBlob::GetStream();
}

// The mark matters as much as the value: without it the next getter would load the stored bytes
// over the new ones. It is set after the base class has taken the value, and the other setters
// follow the same order.
void TDsInterbase6Blob::SetString(const std::string& Value) {
    TDsAbstractBlob::SetString(Value);
    FLoaded = true;
}
void TDsInterbase6Blob::SetUnicodeString(const std::u16string& Value) {
    TDsAbstractBlob::SetUnicodeString(Value);
    FLoaded = true;
}
void TDsInterbase6Blob::SetBytes(const TByteDynArray& Value) {
    TDsAbstractBlob::SetBytes(Value);
    FLoaded = true;
}
void TDsInterbase6Blob::SetStream(TStream* Value) {
    TDsAbstractBlob::SetStream(Value);
    FLoaded = true;
}
// Clearing counts as loaded as well, or the old content would come back from the database with the
// next getter.
void TDsInterbase6Blob::Clear() {
    TDsAbstractBlob::Clear();
    FLoaded = true;
}

IDsBlobPtr TDsInterbase6Blob::Clone() {
    // Only the connection and the id are passed on. The copy reads the stored content for itself,
    // and a value set on this blob does not appear in it.
    return std::make_shared<TDsInterbase6Blob>(FConnection, FBlobId);
}
