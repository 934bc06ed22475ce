/*
 * Moves values between the program and the ASA library's descriptors (SQLDA), and holds the steps
 * the statements share: preparing, describing an open cursor, binding parameters and wrapping
 * result sets. For results, a describe call fills the descriptor, then PrepareForFetch swaps the
 * described types for ones the getters read and adds buffers; for parameters, the setters choose
 * type and buffer themselves. FDeclaredTypes keeps the type described or set, since a date and a
 * timestamp share one fetched layout. Long column values are fetched in pieces when asked for.
 * Library errors arrive in the SQLCA and become exceptions in CheckSQLCA.
 */
#include "dbc/drivers/asa/DsDbcASAUtils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/asa/DsDbcASA.h"
#include "rtl/Classes.h"
#include "rtl/DateUtils.h"

namespace {

// The bytes asked for in one call when a long value is fetched in pieces; it has to fit the 16-bit
// sqllen.
constexpr uint32_t MaxPiece = 32700;
// A long value larger than this is refused rather than allocated.
constexpr uint32_t MaxLongValue = 256u * 1024 * 1024;

// One row of the map from a library type code to its name in messages and its SQL type. Codes are
// kept without the nullable flag, which FindType strips before it compares.
struct TTypeName {
    int16_t Code;
    const char* Name;
    TDsSQLType SQLType;
};

constexpr TTypeName TypeNames[] = {
    {DT_DATE, "DT_DATE", stDate},
    {DT_TIME, "DT_TIME", stTime},
    {DT_TIMESTAMP_STRUCT, "DT_TIMESTAMP_STRUCT", stTimestamp},
    {DT_TIMESTAMP, "DT_TIMESTAMP", stTimestamp},
    {DT_VARCHAR, "DT_VARCHAR", stString},
    {DT_FIXCHAR, "DT_FIXCHAR", stString},
    {DT_LONGVARCHAR, "DT_LONGVARCHAR", stAsciiStream},
    {DT_STRING, "DT_STRING", stString},
    {DT_DOUBLE, "DT_DOUBLE", stDouble},
    {DT_FLOAT, "DT_FLOAT", stFloat},
    {DT_DECIMAL, "DT_DECIMAL", stDouble},
    {DT_INT, "DT_INT", stInteger},
    {DT_SMALLINT, "DT_SMALLINT", stShort},
    {DT_BINARY, "DT_BINARY", stBytes},
    {DT_LONGBINARY, "DT_LONGBINARY", stBinaryStream},
    {DT_VARIABLE, "DT_VARIABLE", stString},
    // A TINYINT holds 0 to 255 and the unsigned types their whole range:
    // each is read through the next wider signed type.
    {DT_TINYINT, "DT_TINYINT", stShort},
    {DT_BIGINT, "DT_BIGINT", stLong},
    {DT_UNSINT, "DT_UNSINT", stLong},
    {DT_UNSSMALLINT, "DT_UNSSMALLINT", stInteger},
    // An unsigned 64-bit value may pass the signed range: a decimal.
    {DT_UNSBIGINT, "DT_UNSBIGINT", stBigDecimal},
    {DT_BIT, "DT_BIT", stBoolean},
};

// Gives null for a code that is not in the table; the two callers below turn that into stUnknown
// and "Unknown".
const TTypeName* FindType(int16_t Code) {
    const int16_t type = static_cast<int16_t>(Code & ~DT_NULLABLE);
    for (const TTypeName& t : TypeNames)
        if (t.Code == type) return &t;
    return nullptr;
}

int16_t BaseType(const SQLVAR& v) { return static_cast<int16_t>(v.sqltype & ~DT_NULLABLE); }

// The digits of a DT_DECIMAL variable, as its length holds them (the scale
// is in the high byte).
int32_t DecimalPrecision(uint16_t Length) { return ((Length >> 1) & 127) + 1; }

// Copied with memcpy because sqldata is an untyped buffer. T must be as wide as the variable's
// base type, so callers look at BaseType first.
template <typename T>
T Read(const SQLVAR& v) {
    T value;
    std::memcpy(&value, v.sqldata, sizeof value);
    return value;
}

// Needs a buffer already sized for T, so each setter that uses it calls SetVariableType first.
template <typename T>
void Write(SQLVAR& v, T value) {
    std::memcpy(v.sqldata, &value, sizeof value);
}

[[noreturn]] void Assertion(const char* Message, int Line) {
    throw EDsASAAssertion(Format("%s (src/dbc/DsDbcASAUtils, line %d)", Message, Line));
}

}  // namespace

TDsSQLType ASATypeToSQLType(int16_t Code) {
    const TTypeName* t = FindType(Code);
    return t ? t->SQLType : stUnknown;
}

std::string ASATypeName(int16_t Code) {
    const TTypeName* t = FindType(Code);
    return t ? t->Name : "Unknown";
}

void CheckSQLCA(const IDsASAPlainDriverPtr& PlainDriver, SQLCA* SQLCA,
                TDsLoggingCategory LogCategory, const std::string& LogMessage) {
    // Codes of zero and above return quietly, so a caller interested in one of them tests sqlcode
    // itself. A negative code is logged and then thrown with its number. The text is cut at the
    // buffer's size in case it has no terminator, and a null message becomes empty text.
    if (!SQLCA || SQLCA->sqlcode >= 0) return;
    char buffer[1025] = {};
    const char* text = PlainDriver->sqlerror_message(SQLCA, buffer, sizeof buffer);
    const std::string errorText = text ? std::string(text, strnlen(text, sizeof buffer)) : "";
    DriverManager()->LogError(LogCategory, PlainDriver->GetProtocol(), LogMessage, SQLCA->sqlcode,
                              errorText);
    throw EDsSQLException(SQLCA->sqlcode, Format(SSQLError1, errorText));
}

// ---------------------------------------------------------------------------
// TDsASASQLDA

TDsASASQLDA::TDsASASQLDA(const IDsASAPlainDriverPtr& PlainDriver, ::SQLCA* SQLCA,
                         const std::string& CursorName, int16_t NumVars)
    : FPlainDriver(PlainDriver), FSQLCA(SQLCA), FCursorName(CursorName) {
    Allocate(NumVars);
}

TDsASASQLDA::~TDsASASQLDA() {
    try {
        Release();
    } catch (...) {
        // A destructor does not raise.
    }
}

// Errors found on this side have no code from the library, so -1 is logged and thrown in its
// place. It does not return, which lets functions with a result end on it.
void TDsASASQLDA::RaiseError(const std::string& Message) {
    DriverManager()->LogError(lcOther, FPlainDriver->GetProtocol(), "", -1, Message);
    throw EDsSQLException(-1, Format(SSQLError1, Message));
}

void TDsASASQLDA::RaiseConversionError(int32_t Index, TDsSQLType /*Target*/) {
    RaiseError(Format(SErrorConvertionField, GetVariableName(Index),
                      ASATypeName(FDescriptor->sqlvar[Index].sqltype)));
}

// Starts over with an empty descriptor. The old one and its buffers are freed, so a pointer from
// an earlier GetDescriptor call is stale and must be fetched again. A negative count becomes 0.
// FDeclaredTypes gets one entry per place, so it can be indexed like sqlvar.
void TDsASASQLDA::Allocate(int16_t NumVars) {
    Release();
    FDescriptor = FPlainDriver->alloc_sqlda(static_cast<unsigned>(NumVars < 0 ? 0 : NumVars));
    if (!FDescriptor) RaiseError("Not enough memory for SQLDA");
    FDeclaredTypes.assign(static_cast<size_t>(FDescriptor->sqln), TDeclared());
}

void TDsASASQLDA::Release() {
    if (FDescriptor) {
        // Goes through all sqln places, not just the sqld in use, since a buffer may lie beyond
        // the current count. The buffers come from realloc in SetVariableType, hence std::free;
        // the pointers are cleared before the library frees the descriptor itself.
        for (int16_t i = 0; i < FDescriptor->sqln; ++i) {
            std::free(FDescriptor->sqlvar[i].sqldata);
            FDescriptor->sqlvar[i].sqldata = nullptr;
        }
        FPlainDriver->free_sqlda(FDescriptor);
    }
    FDescriptor = nullptr;
    FDeclaredTypes.clear();
}

SQLDA* TDsASASQLDA::GetDescriptor() { return FDescriptor; }

// An index must lie below both sqld, the variables described, and sqln, the places allocated. If a
// describe found 25 columns for 20 places, index 22 is refused although the library counted it.
SQLVAR& TDsASASQLDA::CheckIndex(int32_t Index) {
    if (!FDescriptor) Assertion("SQLDA not initialized.", 280);
    if (static_cast<uint16_t>(Index) >= static_cast<uint16_t>(FDescriptor->sqld) || Index < 0 ||
        Index >= FDescriptor->sqln)
        Assertion("Out of Range.", 281);
    return FDescriptor->sqlvar[Index];
}

// For the getters, which read through sqldata: a described variable has no buffer until
// PrepareForFetch or a setter gives it one.
SQLVAR& TDsASASQLDA::CheckBuffer(int32_t Index) {
    SQLVAR& v = CheckIndex(Index);
    if (!v.sqldata) Assertion("No memory for variable in SQLDA.", 288);
    return v;
}

// Gives a variable its type and a matching buffer; the old value is not kept. Long types get 16
// bytes on top of Length for their header, so 1000 takes 1016. VARCHAR and BINARY get 4 more, so
// 40 takes 44. Other types take Length as it is. A length below zero counts as 0.
void TDsASASQLDA::SetVariableType(int32_t Index, int16_t Type, int32_t Length,
                                  bool RecordDeclared) {
    SQLVAR& v = CheckIndex(Index);
    const int16_t base = static_cast<int16_t>(Type & ~DT_NULLABLE);
    if (Length < 0) Length = 0;
    size_t size;
    if (base == DT_LONGBINARY || base == DT_LONGVARCHAR) {
        size = static_cast<size_t>(Length) + 16;
        // The result goes into a pointer of its own first: if realloc fails, the old buffer is
        // still in sqldata, where Release finds and frees it.
        void* data = std::realloc(v.sqldata, size);
        if (!data) RaiseError("Not enough memory for SQLDA");
        v.sqldata = data;
        auto* header = static_cast<LONGVARCHAR_VALUE*>(v.sqldata);
        // Tells ReadLongData where the value is: above 0 the bytes lie in this buffer, and 0 means
        // that they are still to be fetched through the cursor.
        header->array_len = static_cast<uint32_t>(Length);
        header->stored_len = 0;
        header->untrunc_len = 0;
        header->array[0] = 0;
        Length += 16;
    } else {
        if (base == DT_BINARY || base == DT_VARCHAR) Length += 4;
        // At least one byte, because realloc with a size of 0 may return null, which would be
        // taken for a lack of memory.
        size = static_cast<size_t>(Length > 0 ? Length : 1);
        void* data = std::realloc(v.sqldata, size);
        if (!data) RaiseError("Not enough memory for SQLDA");
        v.sqldata = data;
        if (base == DT_BINARY || base == DT_VARCHAR) static_cast<VARCHAR_VALUE*>(v.sqldata)->len = 0;
    }
    v.sqltype = Type;
    v.sqllen = static_cast<uint16_t>(Length);
    // The setters record the type they chose. PrepareForFetch passes false, having already saved
    // the described type, which this would overwrite.
    if (RecordDeclared) FDeclaredTypes[static_cast<size_t>(Index)] = {v.sqltype, v.sqllen};
}

// Must follow the describe call that filled the descriptor, and run once for it: a second run
// would record the replaced types as the described ones. Variables beyond the allocated places are
// left out.
void TDsASASQLDA::PrepareForFetch() {
    if (!FDescriptor) Assertion("SQLDA not initialized.", 280);
    for (int16_t i = 0; i < FDescriptor->sqld && i < FDescriptor->sqln; ++i) {
        SQLVAR& v = FDescriptor->sqlvar[i];
        FDeclaredTypes[static_cast<size_t>(i)] = {v.sqltype, v.sqllen};
        const int16_t nullable = static_cast<int16_t>(v.sqltype & DT_NULLABLE);
        int16_t type = BaseType(v);
        int32_t length = v.sqllen;
        switch (type) {
            // All three are fetched as one struct. The type saved above still tells which it was,
            // so GetString can write a date without a time or a time without a date.
            case DT_DATE:
            case DT_TIME:
            case DT_TIMESTAMP:
                type = DT_TIMESTAMP_STRUCT;
                length = 14;
                break;
            case DT_VARCHAR:
            case DT_FIXCHAR:
            case DT_LONGVARCHAR:
            case DT_STRING:
                if (v.sqllen < 256) {
                    // The length counts characters: each takes up to four bytes.
                    type = DT_VARCHAR;
                    // A column of 100 characters asks for 400 bytes, which SetVariableType raises
                    // to 404.
                    length = v.sqllen * 4;
                } else {
                    // From 256 characters on, length 0 reserves little more than the header. The
                    // bytes are left for ReadLongData, which fetches them when a getter asks for
                    // them.
                    type = DT_LONGVARCHAR;
                    length = 0;
                }
                break;
            // The described length packs two numbers: 0x0212 has scale 2 in its high byte and
            // stands for 10 digits, so such a column is fetched as a double.
            case DT_DECIMAL:
                // A double holds 15 digits: a wider decimal is read as its
                // exact text.
                if (DecimalPrecision(v.sqllen) > 15) {
                    type = DT_VARCHAR;
                    length = 80;
                } else {
                    type = DT_DOUBLE;
                    length = 8;
                }
                break;
            case DT_BINARY:
            case DT_LONGBINARY:
                // A binary length already counts bytes, so there is no factor of four as there is
                // for text.
                if (v.sqllen < 256) {
                    type = DT_BINARY;
                } else {
                    type = DT_LONGBINARY;
                    length = 0;
                }
                break;
            default:
                break;
        }
        // The nullable flag was masked off for the switch and goes back on here, so IsNullable
        // gives the same answer as before.
        SetVariableType(i, static_cast<int16_t>(type | nullable), length, false);
    }
}

bool TDsASASQLDA::IsBlob(int32_t Index) {
    const TDsSQLType type = GetVariableSQLType(Index);
    return type == stAsciiStream || type == stUnicodeStream || type == stBinaryStream;
}

bool TDsASASQLDA::IsNullable(int32_t Index) { return (CheckIndex(Index).sqltype & 1) != 0; }

int32_t TDsASASQLDA::GetVariableCount() { return FDescriptor ? FDescriptor->sqld : 0; }

std::string TDsASASQLDA::GetVariableName(int32_t Index) {
    const SQLVAR& v = CheckIndex(Index);
    // The stored length is taken as one more than the characters, so 5 gives a name of four. The
    // clamp turns a length of 0 into an empty name and keeps a large one inside the array.
    const int length = std::clamp<int>(v.sqlname.length - 1, 0, sizeof v.sqlname.data);
    return std::string(v.sqlname.data, static_cast<size_t>(length));
}

// Compares without regard to case and returns the first match, so of two columns with one name the
// later can be reached by index but not by name. An unknown name raises; there is no -1 to test
// for.
int32_t TDsASASQLDA::FindVariable(const std::string& Name) {
    for (int32_t i = 0; i < GetVariableCount(); ++i)
        if (SameText(GetVariableName(i), Name)) return i;
    RaiseError(Format(SFieldNotFound1, Name));
}

int32_t TDsASASQLDA::GetVariableScale(int32_t Index) {
    const SQLVAR& v = CheckIndex(Index);
    // A time stamp and a time keep microseconds: six digits of a second's
    // fraction, finer than a row's milliseconds.
    const TDeclared& declared = FDeclaredTypes[static_cast<size_t>(Index)];
    const int16_t type = static_cast<int16_t>(declared.Type & ~DT_NULLABLE);
    if (type == DT_TIMESTAMP || type == DT_TIME) return 6;
    // A decimal's scale as the library described it, also once it is
    // fetched as a double or as its text.
    if (type == DT_DECIMAL) return declared.Length >> 8;
    return BaseType(v) == DT_DECIMAL ? v.sqllen >> 8 : 0;
}

TDsSQLType TDsASASQLDA::GetVariableSQLType(int32_t Index) {
    const SQLVAR& v = CheckIndex(Index);
    const TDeclared& declared = FDeclaredTypes[static_cast<size_t>(Index)];
    // The struct alone cannot say whether the column is a date, a time or a timestamp, and VARCHAR
    // may stand for a wide decimal, so the recorded type decides. A decimal of up to 15 digits has
    // become a double by then and is reported as stDouble.
    if (BaseType(v) == DT_TIMESTAMP_STRUCT) return ASATypeToSQLType(declared.Type);
    if (BaseType(v) == DT_VARCHAR && (declared.Type & ~DT_NULLABLE) == DT_DECIMAL) return stBigDecimal;
    return ASATypeToSQLType(v.sqltype);
}

// For text and binary this is the size of the buffer, not of the column: ten characters prepared
// for fetching give 44 here and 10 from GetDeclaredCharacters. A variable still typed as a decimal
// gives its number of digits.
int32_t TDsASASQLDA::GetVariableLength(int32_t Index) {
    const SQLVAR& v = CheckIndex(Index);
    if (BaseType(v) == DT_DECIMAL) return ((v.sqllen >> 1) & 127) + 1;
    return v.sqllen;
}

// Gives 0 from 256 characters on, the limit at which PrepareForFetch turns text into a long value,
// and for types other than the three listed.
int32_t TDsASASQLDA::GetDeclaredCharacters(int32_t Index) {
    CheckIndex(Index);
    const TDeclared& declared = FDeclaredTypes[static_cast<size_t>(Index)];
    switch (declared.Type & ~DT_NULLABLE) {
        case DT_VARCHAR:
        case DT_FIXCHAR:
        case DT_STRING: return declared.Length < 256 ? declared.Length : 0;
        default: return 0;
    }
}

int32_t TDsASASQLDA::GetDeclaredBytes(int32_t Index) {
    CheckIndex(Index);
    const TDeclared& declared = FDeclaredTypes[static_cast<size_t>(Index)];
    return (declared.Type & ~DT_NULLABLE) == DT_BINARY && declared.Length < 256 ? declared.Length : 0;
}

// ---- setters ---------------------------------------------------------------

namespace {

// The indicator outlives the value: without this, a value stored after a SetNull would still count
// as null.
void ClearIndicator(SQLVAR& v) {
    if (v.sqlind) *v.sqlind = 0;
}

}  // namespace

// A variable without a buffer first gets a one-byte nullable type, so that the null goes out with
// a type and a buffer. One that has a buffer keeps its type. With IsNull false and a buffer
// present, the old value counts again.
void TDsASASQLDA::SetNull(int32_t Index, bool IsNull) {
    SQLVAR& v = CheckIndex(Index);
    if (!v.sqldata) SetVariableType(Index, DT_TINYINT | DT_NULLABLE, 1, true);
    if (v.sqlind) *v.sqlind = IsNull ? -1 : 0;
}

// The fixed-size setters below follow the same steps: SetVariableType checks the index, sets the
// type and sizes the buffer, then the value is written and the indicator cleared. That check is
// why the variable can be reached directly afterwards.
void TDsASASQLDA::SetBoolean(int32_t Index, bool Value) {
    SetVariableType(Index, DT_BIT | DT_NULLABLE, 1, true);
    SQLVAR& v = FDescriptor->sqlvar[Index];
    Write<uint8_t>(v, Value ? 1 : 0);
    ClearIndicator(v);
}

// The client's tiny integer holds 0 to 255: a signed byte goes as a small
// integer, so that one below zero is not read as 256 more.
void TDsASASQLDA::SetByte(int32_t Index, int8_t Value) { SetShort(Index, Value); }

void TDsASASQLDA::SetShort(int32_t Index, int16_t Value) {
    SetVariableType(Index, DT_SMALLINT | DT_NULLABLE, 2, true);
    SQLVAR& v = FDescriptor->sqlvar[Index];
    Write(v, Value);
    ClearIndicator(v);
}

void TDsASASQLDA::SetInt(int32_t Index, int32_t Value) {
    SetVariableType(Index, DT_INT | DT_NULLABLE, 4, true);
    SQLVAR& v = FDescriptor->sqlvar[Index];
    Write(v, Value);
    ClearIndicator(v);
}

void TDsASASQLDA::SetLong(int32_t Index, int64_t Value) {
    SetVariableType(Index, DT_BIGINT | DT_NULLABLE, 8, true);
    SQLVAR& v = FDescriptor->sqlvar[Index];
    Write(v, Value);
    ClearIndicator(v);
}

void TDsASASQLDA::SetFloat(int32_t Index, float Value) {
    SetVariableType(Index, DT_FLOAT | DT_NULLABLE, 4, true);
    SQLVAR& v = FDescriptor->sqlvar[Index];
    Write(v, Value);
    ClearIndicator(v);
}

void TDsASASQLDA::SetDouble(int32_t Index, double Value) {
    SetVariableType(Index, DT_DOUBLE | DT_NULLABLE, 8, true);
    SQLVAR& v = FDescriptor->sqlvar[Index];
    Write(v, Value);
    ClearIndicator(v);
}

// A number a double holds goes as one; any other as its text with every
// digit that tells it apart, which the server reads as a number of the
// column's type (through a double it lost the digits past the fifteenth).
void TDsASASQLDA::SetBigDecimal(int32_t Index, long double Value) {
    const double asDouble = static_cast<double>(Value);
    // 0.5 comes through a double unchanged and goes as one. 0.1L does not where long double is the
    // wider type, and goes as text. NaN equals nothing, itself included, so the test for finite
    // values sends it, like the infinities, to SetDouble.
    if (!std::isfinite(Value) || static_cast<long double>(asDouble) == Value)
        SetDouble(Index, asDouble);
    else
        SetString(Index, FloatToExactSqlStr(Value));
}

// Up to 255 bytes go into a short variable whose room is 255 whatever the value's length; from 256
// on the value becomes a long one sized to fit, so 300 bytes of text go as DT_LONGVARCHAR. The
// upper limit is tested before memory is taken.
void TDsASASQLDA::StoreText(int32_t Index, const char* Data, size_t Length, bool Binary) {
    CheckIndex(Index);
    if (Length > MaxLongValue) RaiseError("Value is too long");
    const bool isLong = Binary ? Length > 255 : Length >= 256;
    if (isLong) {
        SetVariableType(Index, Binary ? DT_LONGBINARY | DT_NULLABLE : DT_LONGVARCHAR | DT_NULLABLE,
                        static_cast<int32_t>(Length), true);
        SQLVAR& v = FDescriptor->sqlvar[Index];
        auto* header = static_cast<LONGVARCHAR_VALUE*>(v.sqldata);
        if (Length) std::memcpy(header->array, Data, Length);
        // Both lengths equal array_len, as ReadLongData demands before it copies a stored value
        // back out of the buffer.
        header->stored_len = static_cast<uint32_t>(Length);
        header->untrunc_len = static_cast<uint32_t>(Length);
    } else {
        SetVariableType(Index, Binary ? DT_BINARY | DT_NULLABLE : DT_VARCHAR | DT_NULLABLE, 255,
                        true);
        SQLVAR& v = FDescriptor->sqlvar[Index];
        auto* value = static_cast<VARCHAR_VALUE*>(v.sqldata);
        value->len = static_cast<uint16_t>(Length);
        if (Length) std::memcpy(value->array, Data, Length);
        // With its two-byte count a value of 255 bytes fills 257, and this zero is byte 258 of the
        // 259 that SetVariableType allocated.
        value->array[Length] = 0;
    }
    ClearIndicator(FDescriptor->sqlvar[Index]);
}

// A null pointer is stored as empty text, not as a database null; that takes SetNull.
void TDsASASQLDA::SetPChar(int32_t Index, const char* Value) {
    StoreText(Index, Value ? Value : "", Value ? std::strlen(Value) : 0, false);
}

void TDsASASQLDA::SetString(int32_t Index, const std::string& Value) {
    StoreText(Index, Value.data(), Value.size(), false);
}

void TDsASASQLDA::SetBytes(int32_t Index, const TByteDynArray& Value) {
    StoreText(Index, reinterpret_cast<const char*>(Value.data()), Value.size(), true);
}

void TDsASASQLDA::StoreDateTime(int32_t Index, TDateTime Value, int16_t Declared) {
    SetVariableType(Index, DT_TIMESTAMP_STRUCT | DT_NULLABLE, 14, true);
    SQLVAR& v = FDescriptor->sqlvar[Index];
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(Value, year, month, day, hour, minute, second, msec);
    TIMESTAMP_STRUCT t{};
    t.year = static_cast<int16_t>(year);
    // The struct counts months from 0, so January goes as 0; GetTimestamp adds the 1 back.
    t.month = static_cast<uint8_t>(month - 1);
    t.day = static_cast<uint8_t>(day);
    t.hour = static_cast<uint8_t>(hour);
    t.minute = static_cast<uint8_t>(minute);
    t.second = static_cast<uint8_t>(second);
    t.microsecond = static_cast<uint32_t>(msec) * 1000u;
    std::memcpy(v.sqldata, &t, sizeof t);
    // SetVariableType has just recorded the struct type. The caller's DT_DATE or DT_TIMESTAMP
    // takes its place, so that GetString and GetVariableSQLType report what was set.
    FDeclaredTypes[static_cast<size_t>(Index)].Type = Declared;
    ClearIndicator(v);
}

void TDsASASQLDA::SetDate(int32_t Index, TDateTime Value) { StoreDateTime(Index, Value, DT_DATE); }
// A time of day goes as its text, which the server reads as the type of the
// column or of the value it meets; as a timestamp it would carry the day
// before the calendar's first into the column and into a comparison.
void TDsASASQLDA::SetTime(int32_t Index, TDateTime Value) {
    int hour, minute, second, msec;
    DecodeTime(Value, hour, minute, second, msec);
    char text[16];
    if (msec == 0)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", hour, minute, second, msec);
    const size_t length = std::strlen(text);
    // The length includes the terminating zero: "10:00:00" takes 9 bytes and "10:00:00.250" takes
    // 13.
    SetVariableType(Index, DT_TIME | DT_NULLABLE, static_cast<int32_t>(length + 1), true);
    SQLVAR& v = FDescriptor->sqlvar[Index];
    std::memcpy(v.sqldata, text, length + 1);
    ClearIndicator(v);
}
void TDsASASQLDA::SetTimestamp(int32_t Index, TDateTime Value) {
    StoreDateTime(Index, Value, DT_TIMESTAMP);
}

// Arrays are tested first, before the base type is looked at. A byte goes as a 16-bit integer, and
// a word or long word as a 64-bit one, so that their upper halves do not turn negative. A variant
// type with no case here raises.
void TDsASASQLDA::SetValue(int32_t Index, const Variant& Value) {
    if (Value.IsArray()) {
        const std::vector<uint8_t> bytes = Value.ToBytes();
        SetBytes(Index, TByteDynArray(bytes.begin(), bytes.end()));
        return;
    }
    switch (Value.BaseType()) {
        case varEmpty:
        case varNull: SetNull(Index, true); break;
        case varSmallint: SetShort(Index, static_cast<int16_t>(Value.ToInteger())); break;
        case varInteger: SetInt(Index, Value.ToInteger()); break;
        case varShortInt:
        case varWord:
        case varLongWord:
        case varInt64: SetLong(Index, Value.ToInt64()); break;
        case varSingle: SetFloat(Index, static_cast<float>(Value.ToDouble())); break;
        case varDouble: SetDouble(Index, Value.ToDouble()); break;
        case varCurrency:
        case varDecimal: SetBigDecimal(Index, Value.ToExtended()); break;
        case varDate: SetTimestamp(Index, Value.ToDateTime()); break;
        case varOleStr:
        case varString: SetString(Index, Value.ToString()); break;
        case varBoolean: SetBoolean(Index, Value.ToBoolean()); break;
        case varByte: SetShort(Index, static_cast<int16_t>(Value.ToInteger())); break;
        default: RaiseError(SUnsupportedParameterType);
    }
}

void TDsASASQLDA::SetStream(int32_t Index, TStream* Stream) {
    CheckIndex(Index);
    // A null stream is stored as a long value of no bytes, not as a database null.
    const int64_t size = Stream ? Stream->GetSize() : 0;
    if (size < 0 || size > MaxLongValue) RaiseError("Value is too long");
    SetVariableType(Index, DT_LONGBINARY | DT_NULLABLE, static_cast<int32_t>(size), true);
    SQLVAR& v = FDescriptor->sqlvar[Index];
    auto* header = static_cast<LONGVARCHAR_VALUE*>(v.sqldata);
    if (size > 0) {
        // Reads from the beginning wherever the caller left the stream, and winds it back
        // afterwards, so the same stream can be bound again.
        Stream->SetPosition(0);
        Stream->ReadBuffer(header->array, size);
        Stream->SetPosition(0);
    }
    header->stored_len = static_cast<uint32_t>(size);
    header->untrunc_len = static_cast<uint32_t>(size);
    ClearIndicator(v);
}

// ---- getters ---------------------------------------------------------------

namespace {

// The bytes of a VARCHAR or BINARY variable: as many as the library counts,
// never beyond the variable's room. A value the library cut (its full
// length in the indicator) is refused, never handed on in part.
template <typename TName>
std::string VaryingValue(const SQLVAR& v, TName Name) {
    if (v.sqlind && *v.sqlind > 0)
        throw EDsSQLException(Format("SQL Error: the value of column \"%s\" is longer than the room "
                                     "the server described for it",
                                     Name()));
    const auto* value = static_cast<const VARCHAR_VALUE*>(v.sqldata);
    // sqllen includes the two-byte count in front of the text: a ten-character column has a sqllen
    // of 44 and so 42 bytes of room.
    const size_t room = v.sqllen > 2 ? static_cast<size_t>(v.sqllen) - 2 : 0;
    return std::string(value->array, std::min<size_t>(value->len, room));
}

}  // namespace

bool TDsASASQLDA::IsNull(int32_t Index) {
    const SQLVAR& v = CheckIndex(Index);
    return v.sqlind && *v.sqlind < 0;
}

bool TDsASASQLDA::HasBuffer(int32_t Index) { return CheckIndex(Index).sqldata != nullptr; }

// Expects the caller to have checked index, buffer and null. Unsigned types are read at their own
// width and then widened, so 255 in a TINYINT stays 255. Target goes along for the conversion
// checks and errors and does not change how whole numbers are read.
int64_t TDsASASQLDA::IntegerOf(int32_t Index, TDsSQLType Target) {
    const SQLVAR& v = FDescriptor->sqlvar[Index];
    switch (BaseType(v)) {
        case DT_BIGINT: return Read<int64_t>(v);
        // Past the signed range the value is no 64-bit integer: refused,
        // never read as the negative number of its bits.
        case DT_UNSBIGINT:
            return CheckedFloatToInteger(static_cast<long double>(Read<uint64_t>(v)), GetVariableName(Index),
                                         Target);
        case DT_UNSINT: return Read<uint32_t>(v);
        case DT_UNSSMALLINT: return Read<uint16_t>(v);
        case DT_BIT:
        case DT_TINYINT: return Read<uint8_t>(v);
        case DT_INT: return Read<int32_t>(v);
        case DT_SMALLINT: return Read<int16_t>(v);
        case DT_FLOAT: return CheckedFloatToInteger(Read<float>(v), GetVariableName(Index), Target);
        case DT_DOUBLE:
            return CheckedFloatToInteger(Read<double>(v), GetVariableName(Index), Target);
        case DT_VARCHAR: {
            return StrToInt64(VaryingValue(v, [&] { return GetVariableName(Index); }));
        }
        default: RaiseConversionError(Index, Target);
    }
}

// Handles the types whose value a 64-bit integer would cut or refuse: floating ones, unsigned
// 64-bit ones and text, which may be a wide decimal. The rest go through IntegerOf.
long double TDsASASQLDA::NumberOf(int32_t Index, TDsSQLType Target) {
    const SQLVAR& v = FDescriptor->sqlvar[Index];
    switch (BaseType(v)) {
        case DT_FLOAT: return Read<float>(v);
        case DT_DOUBLE: return Read<double>(v);
        // A long double holds every 64-bit value.
        case DT_UNSBIGINT: return static_cast<long double>(Read<uint64_t>(v));
        case DT_VARCHAR: {
            return StrToFloat(VaryingValue(v, [&] { return GetVariableName(Index); }));
        }
        default: return static_cast<long double>(IntegerOf(Index, Target));
    }
}

bool TDsASASQLDA::GetBoolean(int32_t Index) {
    CheckBuffer(Index);
    if (IsNull(Index)) return false;
    const SQLVAR& v = FDescriptor->sqlvar[Index];
    // Text counts as true when it reads as the number 1; for the other types any number but 0 is
    // true.
    if (BaseType(v) == DT_VARCHAR) return IntegerOf(Index, stBoolean) == 1;
    return NumberOf(Index, stBoolean) != 0;
}

int8_t TDsASASQLDA::GetByte(int32_t Index) {
    // Like the number getters after it, this one gives 0 for a null, so a caller that must tell
    // the two apart asks IsNull.
    CheckBuffer(Index);
    return IsNull(Index) ? 0 : static_cast<int8_t>(IntegerOf(Index, stByte));
}
int16_t TDsASASQLDA::GetShort(int32_t Index) {
    CheckBuffer(Index);
    return IsNull(Index) ? 0 : static_cast<int16_t>(IntegerOf(Index, stShort));
}
int32_t TDsASASQLDA::GetInt(int32_t Index) {
    CheckBuffer(Index);
    return IsNull(Index) ? 0 : static_cast<int32_t>(IntegerOf(Index, stInteger));
}
int64_t TDsASASQLDA::GetLong(int32_t Index) {
    CheckBuffer(Index);
    return IsNull(Index) ? 0 : IntegerOf(Index, stLong);
}
float TDsASASQLDA::GetFloat(int32_t Index) {
    CheckBuffer(Index);
    return IsNull(Index) ? 0 : static_cast<float>(NumberOf(Index, stFloat));
}
double TDsASASQLDA::GetDouble(int32_t Index) {
    CheckBuffer(Index);
    return IsNull(Index) ? 0 : static_cast<double>(NumberOf(Index, stDouble));
}
long double TDsASASQLDA::GetBigDecimal(int32_t Index) {
    CheckBuffer(Index);
    return IsNull(Index) ? 0 : NumberOf(Index, stBigDecimal);
}

std::string TDsASASQLDA::GetPChar(int32_t Index) { return GetString(Index); }

std::string TDsASASQLDA::GetString(int32_t Index) {
    CheckBuffer(Index);
    if (IsNull(Index)) return {};
    const SQLVAR& v = FDescriptor->sqlvar[Index];
    switch (BaseType(v)) {
        case DT_SMALLINT:
        case DT_UNSSMALLINT:
        case DT_INT:
        case DT_UNSINT:
        case DT_TINYINT:
        case DT_BIGINT:
            return IntToStr(IntegerOf(Index, stString));
        case DT_UNSBIGINT:
            // Read directly, because IntegerOf refuses a value past the signed 64-bit range, while
            // its text can still be written exactly.
            return std::to_string(Read<uint64_t>(v));
        case DT_FLOAT:
        case DT_DOUBLE:
            return FloatToStr(NumberOf(Index, stString));
        case DT_BIT:
            return Read<uint8_t>(v) == 1 ? "True" : "False";
        // Bytes as they are, zero bytes and all.
        case DT_VARCHAR:
        case DT_BINARY:
            return VaryingValue(v, [&] { return GetVariableName(Index); });
        case DT_LONGVARCHAR:
            return ReadLong(Index);
        case DT_TIME:
            return TimeToStr(GetTimestamp(Index));
        case DT_TIMESTAMP_STRUCT: {
            // The text of what the column holds: a date, a time or both.
            const TDateTime value = GetTimestamp(Index);
            switch (FDeclaredTypes[static_cast<size_t>(Index)].Type & ~DT_NULLABLE) {
                case DT_DATE: return DateToStr(value);
                case DT_TIME: return TimeToStr(value);
                default: return DateTimeToStr(value);
            }
        }
        default:
            RaiseConversionError(Index, stString);
    }
}

TByteDynArray TDsASASQLDA::GetBytes(int32_t Index) {
    CheckBuffer(Index);
    if (IsNull(Index)) return {};
    const SQLVAR& v = FDescriptor->sqlvar[Index];
    // The bytes of a long value may still have to come through the cursor, so they go through
    // ReadLong; those of a short one already lie in the buffer.
    if (BaseType(v) == DT_LONGBINARY || BaseType(v) == DT_LONGVARCHAR) {
        const std::string bytes = ReadLong(Index);
        return TByteDynArray(bytes.begin(), bytes.end());
    }
    if (BaseType(v) != DT_BINARY) RaiseConversionError(Index, stBytes);
    const std::string bytes = VaryingValue(v, [&] { return GetVariableName(Index); });
    return TByteDynArray(bytes.begin(), bytes.end());
}

TDateTime TDsASASQLDA::GetTimestamp(int32_t Index) {
    CheckBuffer(Index);
    if (IsNull(Index)) return 0;
    const SQLVAR& v = FDescriptor->sqlvar[Index];
    if (BaseType(v) == DT_TIME) {
        // The text SetTime wrote: "hh:nn:ss" with the milliseconds after a
        // point when there are any.
        const std::string text(static_cast<const char*>(v.sqldata),
                               strnlen(static_cast<const char*>(v.sqldata), v.sqllen));
        int hour = 0, minute = 0, second = 0, msec = 0;
        TDateTime time = 0;
        // Hour, minute and second must all be read; the milliseconds may be missing and then stay
        // 0. "10:00:00.250" gives an msec of 250.
        if (std::sscanf(text.c_str(), "%d:%d:%d.%d", &hour, &minute, &second, &msec) < 3 ||
            !TryEncodeTime(hour, minute, second, msec, time))
            RaiseConversionError(Index, stTime);
        return time;
    }
    if (BaseType(v) != DT_TIMESTAMP_STRUCT) RaiseConversionError(Index, stTimestamp);
    TIMESTAMP_STRUCT t;
    std::memcpy(&t, v.sqldata, sizeof t);
    TDateTime date = 0, time = 0;
    // Microseconds are cut to milliseconds, so 123456 gives 123. A time that cannot be encoded
    // counts as midnight and does not raise.
    if (!TryEncodeTime(t.hour, t.minute, t.second, static_cast<int>(t.microsecond / 1000 % 1000),
                       time))
        time = 0;
    // A TIME is its time of day alone, whatever day the library fills in:
    // taken back off a day's number it lost its last digits (10:00:00 read
    // a few microseconds early, and no row was found by it).
    if ((FDeclaredTypes[static_cast<size_t>(Index)].Type & ~DT_NULLABLE) == DT_TIME) return time;
    // A date that cannot be encoded becomes day 0, which leaves the time of day alone as the
    // result.
    if (!TryEncodeDate(t.year, t.month + 1, t.day, date)) date = 0;
    // Before day 0 the time is subtracted, because a TDateTime keeps its fraction as a magnitude:
    // day -1 at 06:00 is -1.25, not -0.75.
    return date >= 0 ? date + time : date - time;
}

// Cutting toward zero suits that form: -1.25 gives day -1, where rounding down would give -2.
TDateTime TDsASASQLDA::GetDate(int32_t Index) { return std::trunc(GetTimestamp(Index)); }

TDateTime TDsASASQLDA::GetTime(int32_t Index) {
    const TDateTime value = GetTimestamp(Index);
    // The absolute value undoes the subtraction made for days before 0: -1.25 gives 0.25, which is
    // 06:00.
    return std::fabs(value - std::trunc(value));
}

Variant TDsASASQLDA::GetValue(int32_t Index) {
    CheckBuffer(Index);
    if (IsNull(Index)) return Variant::Null();
    const SQLVAR& v = FDescriptor->sqlvar[Index];
    switch (BaseType(v)) {
        case DT_TIME:
        case DT_TIMESTAMP_STRUCT: return Variant::FromDate(GetTimestamp(Index));
        // A decimal of more than 15 digits was fetched as text and stays text here, so no digit is
        // lost.
        case DT_VARCHAR: return Variant(GetString(Index));
        case DT_LONGVARCHAR:
        case DT_LONGBINARY: return ReadLongToVariant(Index);
        case DT_DOUBLE: return Variant(Read<double>(v));
        case DT_FLOAT: return Variant(static_cast<double>(Read<float>(v)));
        case DT_INT: return Variant(static_cast<int>(Read<int32_t>(v)));
        case DT_SMALLINT: return Variant(static_cast<int>(Read<int16_t>(v)));
        case DT_TINYINT: return Variant(static_cast<int>(Read<uint8_t>(v)));
        case DT_UNSSMALLINT: return Variant(static_cast<int>(Read<uint16_t>(v)));
        // 64-bit values keep their 64 bits, an unsigned 32-bit one its value.
        case DT_BIGINT: return Variant(static_cast<long long>(Read<int64_t>(v)));
        // Past the signed range, the exact text.
        case DT_UNSBIGINT: {
            const uint64_t value = Read<uint64_t>(v);
            if (value <= static_cast<uint64_t>(INT64_MAX)) return Variant(static_cast<long long>(value));
            return Variant(std::to_string(value));
        }
        case DT_UNSINT: return Variant(static_cast<long long>(Read<uint32_t>(v)));
        case DT_BIT: return Variant(Read<uint8_t>(v) != 0);
        default: RaiseConversionError(Index, stUnknown);
    }
}

// ---- long values -----------------------------------------------------------

void TDsASASQLDA::ReadLongData(int32_t Index, char* Buffer, uint32_t Length) {
    // Fills Buffer with exactly Length bytes or raises. A value stored by a setter lies in the
    // variable's own buffer and is copied from there; a fetched one has an array_len of 0 and is
    // read from the open cursor through a second descriptor with one variable.
    SQLVAR& v = FDescriptor->sqlvar[Index];
    const auto* header = static_cast<const LONGVARCHAR_VALUE*>(v.sqldata);
    if (header->array_len != 0) {
        if (header->array_len != header->untrunc_len)
            Assertion("Blob Record is not correctly initialized", 1613);
        if (Length != header->array_len || header->stored_len < Length)
            RaiseError("Could'nt complete BLOB-Read");
        if (Length) std::memcpy(Buffer, header->array, Length);
        return;
    }
    SQLDA* piece = FPlainDriver->alloc_sqlda(1);
    if (!piece) RaiseError("Not enough memory for SQLDA");
    SQLVAR& p = piece->sqlvar[0];
    // Buffer belongs to the caller, so the pointer is taken out before the descriptor is freed.
    // This runs on both ways out, after an error and at the end.
    auto freePiece = [&]() {
        p.sqldata = nullptr;
        FPlainDriver->free_sqlda(piece);
    };
    try {
        p.sqltype = DT_FIXCHAR;
        p.sqlname.length = 0;
        piece->sqld = piece->sqln;
        uint32_t offset = 0, sum = 0;
        p.sqldata = Buffer;
        p.sqllen = static_cast<uint16_t>(std::min(Length, MaxPiece));
        // 70000 bytes are asked for as 32700, 32700 and 4600. After a call sqllen is taken as the
        // bytes delivered, and a positive indicator as a sign that more remain. An empty piece
        // also ends the loop, since offset would no longer move.
        for (;;) {
            // Columns are counted from 1 in this call and from 0 in the rest of the class.
            FPlainDriver->dbpp_get_data(FSQLCA, FCursorName.data(), static_cast<unsigned>(Index + 1),
                                        static_cast<int>(offset), piece);
            CheckSQLCA(FPlainDriver, FSQLCA, lcOther, "");
            if (p.sqlind && *p.sqlind < 0) break;
            // Capped so that sum cannot pass Length, the size of the caller's buffer.
            const uint32_t got = std::min<uint32_t>(p.sqllen, Length - sum);
            sum += got;
            if (!p.sqlind || *p.sqlind == 0 || got == 0 || sum >= Length) break;
            offset += got;
            p.sqldata = Buffer + offset;
            p.sqllen = static_cast<uint16_t>(std::min(Length - sum, MaxPiece));
        }
        // Reached also after a null or an empty piece, so a value that ended early raises and is
        // not handed on in part.
        if (sum != Length) RaiseError("Could'nt complete BLOB-Read");
        DriverManager()->LogMessage(lcExecute, FPlainDriver->GetProtocol(),
                                    Format("GET DATA for Column: %s", GetVariableName(Index)));
    } catch (...) {
        freePiece();
        throw;
    }
    freePiece();
}

std::string TDsASASQLDA::ReadLong(int32_t Index) {
    CheckBuffer(Index);
    if (IsNull(Index)) return {};
    const SQLVAR& v = FDescriptor->sqlvar[Index];
    if (BaseType(v) != DT_LONGVARCHAR && BaseType(v) != DT_LONGBINARY)
        RaiseConversionError(Index, stAsciiStream);
    // The full length of the value, which the header holds even while the bytes are still to be
    // fetched. It is tested before the string of that size is allocated.
    const uint32_t length = static_cast<const LONGVARCHAR_VALUE*>(v.sqldata)->untrunc_len;
    if (length > MaxLongValue) RaiseError("Value is too long");
    std::string result(length, '\0');
    ReadLongData(Index, result.data(), length);
    return result;
}

std::string TDsASASQLDA::ReadLongToString(int32_t Index) { return ReadLong(Index); }

void TDsASASQLDA::ReadLongToStream(int32_t Index, TStream* Stream) {
    const std::string bytes = ReadLong(Index);
    // Only a memory stream is accepted, as the bytes are copied straight into its memory. What it
    // held before is dropped.
    auto* memory = dynamic_cast<TMemoryStream*>(Stream);
    if (!memory) RaiseConversionError(Index, stBinaryStream);
    memory->Clear();
    memory->SetSize(static_cast<int64_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(memory->Memory(), bytes.data(), bytes.size());
}

Variant TDsASASQLDA::ReadLongToVariant(int32_t Index) {
    CheckBuffer(Index);
    if (IsNull(Index)) return Variant::Null();
    const std::string bytes = ReadLong(Index);
    return Variant::FromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// ---------------------------------------------------------------------------
// The statements' shared steps

void PrepareASAStatement(IDsASAConnection& Connection, IDsASASQLDA& ResultSQLDA,
                         IDsASASQLDA& ParamSQLDA, const std::string& SQL,
                         a_sql_statement_number& StatementNumber, bool& Prepared,
                         bool& HasMoreResults) {
    RefuseZeroByteInStatement(SQL);
    const IDsASAPlainDriverPtr plain = Connection.GetPlainDriver();
    ::SQLCA* sqlca = Connection.GetSQLCA();
    // For a caller that prepares again without closing: both descriptors start empty and the old
    // statement is dropped, because its number is about to be overwritten.
    if (Prepared) {
        ResultSQLDA.Allocate(20);
        ParamSQLDA.Allocate(20);
        if (StatementNumber != 0) {
            plain->dbpp_dropstmt(sqlca, nullptr, nullptr, &StatementNumber);
            StatementNumber = 0;
        }
    }
    try {
        std::string text = SQL;
        // Prepares the statement and describes its parameters in one call; the result columns are
        // described separately below, into the other descriptor.
        plain->dbpp_prepare_describe(sqlca, nullptr, &StatementNumber, text.data(),
                                     ParamSQLDA.GetDescriptor(), 0xA03, 0);
        CheckSQLCA(plain, sqlca, lcExecute, SQL);
        // Read at once, as the next library call reuses the SQLCA. When true, the result columns
        // are unknown until a cursor opens, so their describe is skipped here and left to
        // DescribeOpenCursor.
        HasMoreResults = sqlca->sqlerrd[2] == 0;
        SQLDA* params = ParamSQLDA.GetDescriptor();
        if (params->sqld > params->sqln) {
            // Allocate frees the descriptor that params points to. The count is passed by value
            // before that, and the call below asks for the new descriptor instead of using params.
            ParamSQLDA.Allocate(params->sqld);
            plain->dbpp_describe(sqlca, nullptr, &StatementNumber, ParamSQLDA.GetDescriptor(), 2);
            CheckSQLCA(plain, sqlca, lcExecute, SQL);
        }
        if (!HasMoreResults) {
            plain->dbpp_describe(sqlca, nullptr, &StatementNumber, ResultSQLDA.GetDescriptor(), 1);
            CheckSQLCA(plain, sqlca, lcExecute, SQL);
            SQLDA* results = ResultSQLDA.GetDescriptor();
            if (results->sqld > results->sqln) {
                ResultSQLDA.Allocate(results->sqld);
                plain->dbpp_describe(sqlca, nullptr, &StatementNumber,
                                     ResultSQLDA.GetDescriptor(), 1);
                CheckSQLCA(plain, sqlca, lcExecute, SQL);
            }
            ResultSQLDA.PrepareForFetch();
        }
        Prepared = true;
        DriverManager()->LogMessage(lcExecute, plain->GetProtocol(), "Prepare: " + SQL);
    } catch (...) {
        // The statement may exist on the server although a later describe failed. Clearing its
        // number keeps a following CloseCursor from dropping it a second time.
        if (StatementNumber != 0) {
            plain->dbpp_dropstmt(sqlca, nullptr, nullptr, &StatementNumber);
            StatementNumber = 0;
        }
        throw;
    }
}

void DescribeOpenCursor(IDsASAConnection& Connection, IDsASASQLDA& SQLDA,
                        const std::string& CursorName, const std::string& LogMessage) {
    const IDsASAPlainDriverPtr plain = Connection.GetPlainDriver();
    ::SQLCA* sqlca = Connection.GetSQLCA();
    std::string cursor = CursorName;
    // Frees the previous result's buffers too, since its columns may not match the new ones. Up to
    // 20 columns are described at the first attempt; more take a larger descriptor and a second
    // describe.
    SQLDA.Allocate(20);
    plain->dbpp_describe_cursor(sqlca, cursor.data(), SQLDA.GetDescriptor(), 1);
    CheckSQLCA(plain, sqlca, lcExecute, LogMessage);
    const ::SQLDA* descriptor = SQLDA.GetDescriptor();
    if (descriptor->sqld == 0) throw EDsSQLException(SCanNotRetrieveResultSetData);
    if (descriptor->sqld > descriptor->sqln) {
        SQLDA.Allocate(descriptor->sqld);
        plain->dbpp_describe_cursor(sqlca, cursor.data(), SQLDA.GetDescriptor(), 1);
        CheckSQLCA(plain, sqlca, lcExecute, LogMessage);
    }
    SQLDA.PrepareForFetch();
}

void BindASAParameters(const std::vector<TDsVariant>& Values, const std::vector<TDsSQLType>& Types,
                       int32_t Count, IDsASASQLDA& ParamSQLDA) {
    // The server's count of parameters must match, and this is tested before a single one is
    // changed.
    if (ParamSQLDA.GetVariableCount() != Count) throw EDsSQLException(SInvalidInputParameterCount);
    const IDsVariantManagerPtr& soft = SoftVariantManager();
    for (int32_t i = 0; i < Count; ++i) {
        const TDsVariant& value = Values[static_cast<size_t>(i)];
        // Nulls are bound before the type is looked at, so a null passes even with a type that has
        // no case below.
        if (DefaultVariantManager()->IsNull(value)) {
            ParamSQLDA.SetNull(i, true);
            continue;
        }
        switch (Types[static_cast<size_t>(i)]) {
            case stBoolean: ParamSQLDA.SetBoolean(i, soft->GetAsBoolean(value)); break;
            case stByte:
            case stShort: ParamSQLDA.SetShort(i, static_cast<int16_t>(soft->GetAsInteger(value))); break;
            case stInteger: ParamSQLDA.SetInt(i, static_cast<int32_t>(soft->GetAsInteger(value))); break;
            case stLong: ParamSQLDA.SetLong(i, soft->GetAsInteger(value)); break;
            case stFloat: ParamSQLDA.SetFloat(i, static_cast<float>(soft->GetAsFloat(value))); break;
            case stDouble: ParamSQLDA.SetDouble(i, static_cast<double>(soft->GetAsFloat(value))); break;
            // A decimal given by its text goes as that text, every digit,
            // which the server reads as a number of the column's type.
            case stBigDecimal:
                if (value.Kind == vtString)
                    ParamSQLDA.SetString(i, DecimalParamText(value.StringValue));
                else
                    ParamSQLDA.SetBigDecimal(i, soft->GetAsFloat(value));
                break;
            case stString:
            case stUnicodeString: ParamSQLDA.SetString(i, soft->GetAsString(value)); break;
            case stBytes: ParamSQLDA.SetBytes(i, StrToBytes(soft->GetAsString(value))); break;
            case stDate: ParamSQLDA.SetDate(i, soft->GetAsDateTime(value)); break;
            case stTime: ParamSQLDA.SetTime(i, soft->GetAsDateTime(value)); break;
            case stTimestamp: ParamSQLDA.SetTimestamp(i, soft->GetAsDateTime(value)); break;
            case stAsciiStream:
            case stUnicodeStream:
            case stBinaryStream: {
                auto blob = std::dynamic_pointer_cast<IDsBlob>(
                    DefaultVariantManager()->GetAsInterface(value));
                // No blob, an object that is not an IDsBlob and an empty blob are all bound as
                // null.
                if (!blob || blob->IsEmpty()) {
                    ParamSQLDA.SetNull(i, true);
                } else {
                    std::unique_ptr<TStream> stream = blob->GetStream();
                    ParamSQLDA.SetStream(i, stream.get());
                }
                break;
            }
            default:
                throw EDsASAConvertError(SUnsupportedParameterType);
        }
    }
}

IDsResultSetPtr WrapASAResultSet(const std::string& SQL, const IDsStatementPtr& Statement,
                                 const IDsResultSetPtr& NativeResultSet) {
    // A statement that is both read-only and forward-only gets the bare cursor. Any other
    // combination, including the updatable and scroll-sensitive one set by ApplyDefaults, is
    // wrapped in a cached result set that takes over the statement's concurrency.
    if (Statement->GetResultSetConcurrency() == rcReadOnly &&
        Statement->GetResultSetType() == rtForwardOnly)
        return NativeResultSet;
    auto cached = std::make_shared<TDsCachedResultSet>(
        NativeResultSet, SQL,
        std::make_shared<TDsASACachedResolver>(Statement, NativeResultSet->GetMetadata()));
    cached->SetConcurrency(Statement->GetResultSetConcurrency());
    return cached;
}

std::string RandomDigitString(int32_t Length) {
    static std::mt19937 generator{std::random_device{}()};
    // The upper limit has ten digits, so a draw adds one to ten. Draws of 1804289383 and 84693
    // join to 15 digits, cut to 180428938384 for a length of 12. A length of 0 or less gives empty
    // text.
    std::uniform_int_distribution<int32_t> digits(0, 2147483646);
    std::string result;
    while (static_cast<int32_t>(result.size()) < Length) result += std::to_string(digits(generator));
    result.resize(static_cast<size_t>(Length > 0 ? Length : 0));
    return result;
}
