/*
 * Offers the ADO object model of connection, command, parameters, recordset and fields on top of
 * ODBC. A connection holds a shared TOdbcConnectionState with the ODBC handle and the pending
 * statement; commands and recordsets create their statements on that state. A command prepares its
 * text, binds its parameters to buffers kept in the statement, executes and reads output values
 * back. Results are fetched into memory as a TRowsetData, which a recordset walks by position and
 * a Field reads at the current row. Statements are compared by connection state, text and
 * generation to tell whether they are still current.
 */
#include "ado/Ado.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "ado/AdoOdbc.h"
#include "rtl/DateUtils.h"

namespace {

bool SameName(const std::string& A, const std::string& B) { return SameText(A, B); }

[[noreturn]] void RaiseAdo(HRESULT Code, const std::string& Message) {
    throw EOleException(Message, Code, "ADO");
}

// Whether the connection string read with "}}" in braces as "}" or, with
// DoubledBraces false, as the end of the value, has a DRIVER attribute with
// a blank value or one that names a folder.
bool BlankDriverIn(const std::string& Text, bool DoubledBraces) {
    // Blank, or a path that ends in a folder, before any ":" that ends it
    // (the separator of the library search path): no library's name.
    auto noLibrary = [](std::string_view v) {
        // Trailing blanks and colons are ignored: "/usr/lib/:" is judged by its last "/" and
        // counts as no library, while "/usr/lib/libx.so" ends in "o" and passes.
        const size_t last = v.find_last_not_of(" \t:");
        return last == std::string_view::npos || v[last] == '/';
    };
    size_t at = 0;
    while (at < Text.size()) {
        const size_t eq = Text.find('=', at);
        const size_t semi = Text.find(';', at);
        if (eq == std::string::npos) break;
        // A stretch without "=" before the next ";" is no attribute and is skipped: in
        // "A;DRIVER=x" the "=" is at 8 and the ";" at 1, so reading goes on at 2.
        if (semi != std::string::npos && semi < eq) {
            at = semi + 1;
            continue;
        }
        const std::string_view key = std::string_view(Text).substr(at, eq - at);
        // The driver manager passes over any white space before a key
        // ("\r\nDRIVER=/" names a driver too).
        const size_t first = key.find_first_not_of(" \t\n\v\f\r");
        const size_t last = key.find_last_not_of(" \t\n\v\f\r");
        // The test for npos must come first, because substr throws when it is given npos as its
        // start.
        const bool driver = first != std::string_view::npos &&
                            SameText(std::string(key.substr(first, last - first + 1)), "DRIVER");
        size_t v = eq + 1;
        while (v < Text.size() && Text[v] == ' ') ++v;
        std::string value;
        size_t end;
        if (v < Text.size() && Text[v] == '{') {
            end = v + 1;
            while (end < Text.size()) {
                if (Text[end] == '}') {
                    // "{a}}b}" shows the two readings: with DoubledBraces the value is "a}b";
                    // without, it is "a" and the scan resumes at the second "}" as if a new
                    // attribute began there.
                    if (DoubledBraces && end + 1 < Text.size() && Text[end + 1] == '}') {
                        value += '}';
                        end += 2;
                        continue;
                    }
                    break;
                }
                value += Text[end++];
            }
            // The driver manager reads the next attribute right after the
            // closing brace, whether a ";" comes first or not.
            if (driver && noLibrary(value)) return true;
            // Steps over the closing brace and one ";" if they are there. A brace that is not
            // closed leaves end at the end of the text, which also ends the outer loop.
            if (end < Text.size()) ++end;
            if (end < Text.size() && Text[end] == ';') ++end;
            at = end;
            continue;
        } else {
            end = Text.find(';', v);
            value = Text.substr(v, end == std::string::npos ? std::string::npos : end - v);
        }
        if (driver && noLibrary(value)) return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

// Whether an ODBC connection string has a DRIVER attribute with a blank
// value or a path ending in "/" (or in "/" and ":"), plain or in braces,
// wherever it stands and whichever way a doubled closing brace is read: the
// driver manager would try to load a library of no name, and stops the
// program in the attempt.
bool HasBlankDriver(const std::string& Text) { return BlankDriverIn(Text, true) || BlankDriverIn(Text, false); }

// The shortest text that reads back as the same double, "." as the point.
std::string DoubleText(double Value) {
    char buffer[64];
    // to_chars writes no terminating zero, so the length comes from result.ptr. Unlike printf it
    // does not depend on the locale.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return std::string(buffer, result.ptr);
}

// Copies the raw bytes of a number or structure into the parameter's buffer, whose address
// BindParameters passes to ODBC. ReadOutputParameters takes numbers out again by the same sizes,
// so both must agree on the type for a CType.
template <typename T>
void StoreStruct(TBoundParameter& Bound, const T& Value) {
    Bound.Buffer.assign(reinterpret_cast<const char*>(&Value), sizeof(T));
    Bound.Indicator = static_cast<SQLLEN>(sizeof(T));
}

// Fills Bound with the value as the data type asks and gives the SQL type,
// the column size and the decimal digits to bind it with.
void PrepareParameterValue(const _Parameter& Parameter, TBoundParameter& Bound,
                           SQLSMALLINT& SqlType, SQLULEN& ColumnSize, SQLSMALLINT& Digits) {
    const Variant& value = Parameter.GetValue();
    int32_t type = Parameter.GetType();
    Digits = 0;
    // Keeps the declared type; the choice below changes just the local copy when the parameter has
    // no definite type.
    Bound.AdoType = type;
    // Without a definite type the value decides: integers of whatever width go as adBigInt,
    // currency and decimals as adNumeric, arrays as adVarBinary, and what is left, null included,
    // as adVarChar.
    if (type == adEmpty || type == adVariant) {
        switch (value.BaseType()) {
            case varBoolean: type = adBoolean; break;
            case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
            case varLongWord: case varInt64: type = adBigInt; break;
            case varSingle: case varDouble: type = adDouble; break;
            case varCurrency: case varDecimal: type = adNumeric; break;
            case varDate: type = adDBTimeStamp; break;
            default: type = value.IsArray() ? adVarBinary : adVarChar; break;
        }
    }
    SqlType = AdoTypeToOdbcType(type);
    ColumnSize = Parameter.GetSize() > 0 ? static_cast<SQLULEN>(Parameter.GetSize()) : 1;
    // Null is settled before the conversions below, which need a value. The SQL type chosen above
    // is kept, and a buffer of one byte gives SQLBindParameter an address to hold although
    // SQL_NULL_DATA says that there is nothing to read.
    if (value.IsNull() || value.IsEmpty()) {
        Bound.CType = SQL_C_CHAR;
        Bound.Buffer.assign(1, '\0');
        Bound.Indicator = SQL_NULL_DATA;
        return;
    }
    switch (type) {
        case adBoolean:
            Bound.CType = SQL_C_SBIGINT;
            StoreStruct(Bound, static_cast<SQLBIGINT>(value.ToBoolean() ? 1 : 0));
            ColumnSize = 1;
            return;
        case adTinyInt: case adUnsignedTinyInt: case adSmallInt: case adUnsignedSmallInt:
        case adInteger: case adUnsignedInt: case adBigInt: case adUnsignedBigInt:
            Bound.CType = SQL_C_SBIGINT;
            StoreStruct(Bound, static_cast<SQLBIGINT>(value.ToInt64()));
            ColumnSize = 20;
            return;
        case adSingle: case adDouble:
            Bound.CType = SQL_C_DOUBLE;
            StoreStruct(Bound, value.ToDouble());
            ColumnSize = 15;
            return;
        // Decimals travel as text, which spares those held as varDecimal the rounding of a double.
        // The digits and the column size are taken from that text: "12.34" has 5 characters and
        // its point at 2, so Digits is 5 - 2 - 1 = 2 and ColumnSize 5.
        case adCurrency: case adDecimal: case adNumeric: case adVarNumeric: {
            Bound.CType = SQL_C_CHAR;
            Bound.Buffer = DecimalText(value);
            Bound.Indicator = static_cast<SQLLEN>(Bound.Buffer.size());
            const size_t point = Bound.Buffer.find('.');
            Digits = point == std::string::npos
                         ? 0
                         : static_cast<SQLSMALLINT>(Bound.Buffer.size() - point - 1);
            ColumnSize = std::max<SQLULEN>(Bound.Buffer.size(), 1);
            return;
        }
        case adDate: case adDBTimeStamp: case adFileTime: {
            int y, mo, d, h, mi, s, ms;
            DecodeDateTime(value.ToDateTime(), y, mo, d, h, mi, s, ms);
            SQL_TIMESTAMP_STRUCT ts{};
            ts.year = static_cast<SQLSMALLINT>(y);
            ts.month = static_cast<SQLUSMALLINT>(mo);
            ts.day = static_cast<SQLUSMALLINT>(d);
            ts.hour = static_cast<SQLUSMALLINT>(h);
            ts.minute = static_cast<SQLUSMALLINT>(mi);
            ts.second = static_cast<SQLUSMALLINT>(s);
            // ODBC counts the fraction in nanoseconds: 123 milliseconds become 123000000.
            ts.fraction = static_cast<SQLUINTEGER>(ms) * 1000000u;
            Bound.CType = SQL_C_TYPE_TIMESTAMP;
            StoreStruct(Bound, ts);
            // The length of "yyyy-mm-dd hh:mm:ss.zzz": 19 characters to the second, the point and
            // the three digits given in Digits.
            ColumnSize = 23;
            Digits = 3;
            return;
        }
        case adDBDate: {
            int y, mo, d;
            DecodeDate(value.ToDateTime(), y, mo, d);
            SQL_DATE_STRUCT ds{static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(mo),
                               static_cast<SQLUSMALLINT>(d)};
            Bound.CType = SQL_C_TYPE_DATE;
            StoreStruct(Bound, ds);
            ColumnSize = 10;
            return;
        }
        case adDBTime: {
            // The time structure has no fraction: the time goes as its text
            // "hh:mm:ss", with ".zzz" when it has milliseconds, and as a text
            // to the server too (a driver refuses a fraction of a second in
            // a text it is to turn into a time).
            Bound.CType = SQL_C_CHAR;
            SqlType = SQL_VARCHAR;
            int h, mi, sec, ms;
            DecodeTime(value.ToDateTime(), h, mi, sec, ms);
            char text[16];
            if (ms == 0)
                std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, mi, sec);
            else
                std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", h, mi, sec, ms);
            Bound.Buffer = text;
            Bound.Indicator = static_cast<SQLLEN>(Bound.Buffer.size());
            ColumnSize = 12;
            Digits = 3;
            return;
        }
        case adBinary: case adVarBinary: case adLongVarBinary: {
            Bound.CType = SQL_C_BINARY;
            // An array gives its bytes; another value gives the bytes of its text. The size is
            // that of the data, at least 1 since an empty value is not null but still needs a
            // column size.
            if (value.IsArray()) {
                const std::vector<uint8_t> bytes = value.ToBytes();
                Bound.Buffer.assign(bytes.begin(), bytes.end());
            } else {
                Bound.Buffer = value.ToString();
            }
            Bound.Indicator = static_cast<SQLLEN>(Bound.Buffer.size());
            ColumnSize = std::max<SQLULEN>(Bound.Buffer.size(), 1);
            if (Bound.Buffer.size() > 8000) SqlType = SQL_LONGVARBINARY;
            return;
        }
        default: {
            Bound.CType = SQL_C_CHAR;
            // Whole numbers and booleans are written as integers and fractions through
            // DecimalText; anything else takes the variant's own text.
            if (value.IsOrdinal() || value.BaseType() == varBoolean)
                Bound.Buffer = IntToStr(value.ToInt64());
            else if (value.IsFloat() || value.BaseType() == varDecimal)
                Bound.Buffer = DecimalText(value);
            else
                Bound.Buffer = value.ToString();
            Bound.Indicator = static_cast<SQLLEN>(Bound.Buffer.size());
            ColumnSize = std::max<SQLULEN>(Bound.Buffer.size(), 1);
            if (Bound.Buffer.size() > 8000) SqlType = SQL_LONGVARCHAR;
            return;
        }
    }
}

// A return value is bound as an output parameter, matching the leading "?" that ProviderText
// writes for it. An unknown direction counts as input.
SQLSMALLINT OdbcDirection(int32_t Direction) {
    switch (Direction) {
        case adParamOutput: return SQL_PARAM_OUTPUT;
        case adParamInputOutput: return SQL_PARAM_INPUT_OUTPUT;
        case adParamReturnValue: return SQL_PARAM_OUTPUT;
        default: return SQL_PARAM_INPUT;
    }
}

// Binds every parameter of the command to the statement.
void BindParameters(TOdbcStatement& Statement, const std::vector<_ParameterPtr>& Items) {
    // The statement still holds the addresses of the former buffers, so it must let go of them
    // before Bound is cleared.
    SQLFreeStmt(Statement.Handle, SQL_RESET_PARAMS);
    Statement.Bound.clear();
    // The vector gets its full size before the first bind. SQLBindParameter stores the addresses
    // of Buffer and Indicator, and a vector that grew later would move its elements away from
    // them.
    Statement.Bound.resize(Items.size());
    for (size_t i = 0; i < Items.size(); ++i) {
        const _Parameter& parameter = *Items[i];
        TBoundParameter& bound = Statement.Bound[i];
        SQLSMALLINT sqlType = SQL_VARCHAR, digits = 0;
        SQLULEN columnSize = 1;
        PrepareParameterValue(parameter, bound, sqlType, columnSize, digits);
        const SQLSMALLINT direction = OdbcDirection(parameter.GetDirection());
        if (direction != SQL_PARAM_INPUT) {
            // Room for what comes back: numbers as 64-bit integers or
            // doubles, everything else as text.
            if (bound.CType != SQL_C_SBIGINT && bound.CType != SQL_C_DOUBLE) {
                // The driver writes into this buffer, so it must be large enough for the answer
                // and not just for the value sent: at least 8000 bytes, more if the value or the
                // declared size is larger, and one further byte for the terminating zero.
                const size_t room = std::max<size_t>(
                    std::max<size_t>(bound.Buffer.size(), static_cast<size_t>(parameter.GetSize())),
                    8000);
                if (bound.CType != SQL_C_CHAR) {
                    bound.CType = SQL_C_CHAR;
                    if (bound.Indicator != SQL_NULL_DATA) bound.Indicator = SQL_NTS;
                }
                bound.Buffer.resize(room + 1, '\0');
                // A text stands at the front of the enlarged buffer and the zero bytes added
                // behind it mark its end, so the length is given as SQL_NTS. A null keeps its
                // negative indicator and remains null.
                if (bound.Indicator >= 0) bound.Indicator = SQL_NTS;
            }
        }
        // Parameters are numbered from 1 in ODBC. The call stores addresses and copies nothing:
        // the driver reads them in SQLExecute and writes output there, so Bound must stay
        // untouched until ReadOutputParameters has run.
        const SQLRETURN rc = SQLBindParameter(
            Statement.Handle, static_cast<SQLUSMALLINT>(i + 1), direction, bound.CType, sqlType,
            columnSize, digits, bound.Buffer.data(), static_cast<SQLLEN>(bound.Buffer.size()),
            &bound.Indicator);
        CheckStatement(rc, Statement, "SQLBindParameter");
    }
}

// Reads the output parameters back from their buffers.
void ReadOutputParameters(TOdbcStatement& Statement, const std::vector<_ParameterPtr>& Items) {
    // Stops at the shorter of the two lists, so a parameter added after the binding is left alone.
    // The kind of the new value follows the C type it was bound with, not the declared type.
    for (size_t i = 0; i < Items.size() && i < Statement.Bound.size(); ++i) {
        _Parameter& parameter = *Items[i];
        if (OdbcDirection(parameter.GetDirection()) == SQL_PARAM_INPUT) continue;
        const TBoundParameter& bound = Statement.Bound[i];
        if (bound.Indicator == SQL_NULL_DATA) {
            parameter.SetValue(Variant::Null());
        } else if (bound.CType == SQL_C_SBIGINT) {
            SQLBIGINT v;
            // The buffer is plain characters with no alignment promised for a number, so its bytes
            // are copied out instead of being read through a cast pointer.
            std::memcpy(&v, bound.Buffer.data(), sizeof v);
            parameter.SetValue(Variant(static_cast<long long>(v)));
        } else if (bound.CType == SQL_C_DOUBLE) {
            double v;
            std::memcpy(&v, bound.Buffer.data(), sizeof v);
            parameter.SetValue(Variant(v));
        } else {
            // The text ends at the first zero byte, at the end of the buffer or at the length the
            // driver reported, whichever comes first. If a value was cut, the driver may report
            // its full length, which is larger than what the buffer holds and is then ignored.
            size_t length = bound.Buffer.find('\0');
            if (length == std::string::npos) length = bound.Buffer.size();
            if (bound.Indicator >= 0 && static_cast<size_t>(bound.Indicator) < length)
                length = static_cast<size_t>(bound.Indicator);
            parameter.SetValue(Variant(bound.Buffer.substr(0, length)));
        }
    }
}

// The row count of the statement's current result (-1 when unknown).
Variant RowCount(TOdbcStatement& Statement) {
    // Preset and set again on failure, because a failed call need not leave count untouched.
    SQLLEN count = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(Statement.Handle, &count))) count = -1;
    return Variant(static_cast<int>(count));
}

// The object behind a connection that serves the schema rowsets.
class TOdbcSession : public virtual IDBSchemaRowset {
public:
    HRESULT GetSchemas(std::vector<DBSCHEMAINFO>& Schemas) override {
        Schemas = SupportedSchemaRowsets();
        return S_OK;
    }
};

// The object behind a command: its text prepared, its parameters described.
class TOdbcCommand : public virtual ICommandPrepare, public virtual ICommandWithParameters {
public:
    explicit TOdbcCommand(std::weak_ptr<_Command> Command) : FCommand(std::move(Command)) {}

    // Turns the exceptions of PreparedStatement into a result code, as the interface reports
    // failure by HRESULT. Parameters::Refresh makes an exception of it again through OleCheck.
    HRESULT Prepare(uint32_t) override {
        auto command = FCommand.lock();
        if (!command) return E_FAIL;
        try {
            command->PreparedStatement();
        } catch (const EOleException& e) {
            return e.ErrorCode();
        }
        return S_OK;
    }

    HRESULT GetParameterInfo(std::vector<DBPARAMINFO>& Info) override {
        Info.clear();
        auto command = FCommand.lock();
        if (!command) return E_FAIL;
        // Answers for a statement that is already prepared and does not prepare one itself. If the
        // text or the connection changed since Prepare, CurrentStatement gives null and the caller
        // gets DB_E_NOTPREPARED.
        std::shared_ptr<TOdbcStatement> statement = command->CurrentStatement();
        if (!statement) return DB_E_NOTPREPARED;
        SQLSMALLINT count = 0;
        if (!SQL_SUCCEEDED(SQLNumParams(statement->Handle, &count))) return E_FAIL;
        for (SQLSMALLINT i = 1; i <= count; ++i) {
            DBPARAMINFO info;
            info.iOrdinal = static_cast<uint32_t>(i);
            info.dwFlags = DBPARAMFLAGS_ISINPUT;
            SQLSMALLINT type = SQL_VARCHAR, digits = 0, nullable = 0;
            SQLULEN size = 0;
            // A driver may be unable to describe a parameter. It is still listed, as adVarChar, so
            // the count and the ordinals stay right.
            if (SQL_SUCCEEDED(SQLDescribeParam(statement->Handle, static_cast<SQLUSMALLINT>(i),
                                               &type, &size, &digits, &nullable))) {
                info.wType = OdbcTypeToAdoType(type, false);
                info.ulParamSize = static_cast<uint32_t>(std::min<SQLULEN>(size, UINT32_MAX));
            } else {
                info.wType = adVarChar;
            }
            Info.push_back(std::move(info));
        }
        return S_OK;
    }

private:
    // Weak, because the command owns this object through FOLEDBCommand; a shared pointer back
    // would keep both alive for good.
    std::weak_ptr<_Command> FCommand;
};

// The object behind a recordset: its column descriptions.
class TOdbcRowset : public virtual IColumnsInfo {
public:
    explicit TOdbcRowset(std::shared_ptr<TRowsetData> Data) : FData(std::move(Data)) {}
    HRESULT GetColumnInfo(std::vector<DBCOLUMNINFO>& Info) override {
        Info.clear();
        if (!FData) return E_FAIL;
        uint32_t ordinal = 0;
        for (const TColumnData& column : FData->Columns) {
            DBCOLUMNINFO info;
            info.pwszName = column.Name;
            // Ordinals count from 1 here, while the Index of Fields::Item counts from 0.
            info.iOrdinal = ++ordinal;
            info.dwFlags = column.Flags;
            info.ulColumnSize = static_cast<uint32_t>(std::max(column.DefinedSize, 0));
            info.wType = column.Type;
            Info.push_back(std::move(info));
        }
        return S_OK;
    }

private:
    // Shared with the recordset, so the columns can still be described after the recordset was
    // closed.
    std::shared_ptr<TRowsetData> FData;
};

// Translates the ADO level. A result of 0 tells SetIsolationLevel and Open to leave the driver's
// level as it is.
int32_t OdbcIsolation(int32_t Level) {
    switch (Level) {
        case adXactReadUncommitted: return SQL_TXN_READ_UNCOMMITTED;
        case adXactReadCommitted: return SQL_TXN_READ_COMMITTED;
        case adXactRepeatableRead: return SQL_TXN_REPEATABLE_READ;
        case adXactSerializable: return SQL_TXN_SERIALIZABLE;
        default: return 0;  // chaos and unspecified: the provider's own
    }
}

// Runs an executed statement's first result into a recordset: open with
// rows, closed with a count, sharing the statement for further results.
Recordset15Ptr TakeExecuted(const std::shared_ptr<TOdbcStatement>& Statement,
                            const Connection15Ptr& Connection, int32_t Options,
                            int32_t MaxRecords) {
    // The data stays null for adExecuteNoRecords, which makes the recordset a closed one. Options
    // of -1 must be tested apart: it has all its bits set, so the test of the flag would succeed
    // for it too.
    std::shared_ptr<TRowsetData> data;
    if (!(Options != -1 && (Options & adExecuteNoRecords)))
        data = FetchResult(*Statement, MaxRecords);
    return Recordset15::FromData(std::move(data), Statement, Connection);
}

}  // namespace

// Writes a number with "." as the point and without an exponent when it is a varDecimal. A string
// is returned as it stands, unchecked, and a double gets the shortest text that reads back the
// same.
std::string DecimalText(const Variant& Value) {
    if (Value.IsStringType()) return Value.ToString();
    if (Value.BaseType() == varDecimal) {
        const TDecimal& d = Value.RawDecimal();
        // The decimal's 96 bits are put together as Hi32 * 2^64 + Lo64, which needs the 128-bit
        // type.
        unsigned __int128 magnitude = (static_cast<unsigned __int128>(d.Hi32) << 64) | d.Lo64;
        std::string digits;
        // The body runs at least once, so a magnitude of 0 gives "0" and not an empty text.
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
            magnitude /= 10;
        } while (magnitude != 0);
        while (digits.size() <= d.Scale) digits.insert(digits.begin(), '0');
        // The zeros put in front above guarantee a digit before the point: a magnitude of 5 with
        // scale 2 grows from "5" to "005" and becomes "0.05".
        if (d.Scale > 0) digits.insert(digits.end() - d.Scale, '.');
        return d.Negative ? "-" + digits : digits;
    }
    if (Value.IsOrdinal()) return IntToStr(Value.ToInt64());
    return DoubleText(Value.ToDouble());
}

// ---------------------------------------------------------------------------

bool TGUID::operator==(const TGUID& Other) const {
    return D1 == Other.D1 && D2 == Other.D2 && D3 == Other.D3 &&
           std::memcmp(D4, Other.D4, sizeof D4) == 0;
}

// The GUIDs made here differ in their first field alone; the other fields are common to them.
TGUID SchemaRowsetGuid(uint32_t First) {
    return TGUID{First, 0x5CF3, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
}

void OleCheck(HRESULT Result, const std::string& Message) {
    if (Failed(Result)) throw EOleException(Message, Result, "ADO");
}

// ---------------------------------------------------------------------------
// Properties, errors

PropertyPtr Properties::Item(int32_t Index) const {
    if (Index < 0 || Index >= GetCount())
        RaiseAdo(adErrItemNotFound,
                 "Item cannot be found in the collection corresponding to the requested name or "
                 "ordinal.");
    return FItems[static_cast<size_t>(Index)];
}

PropertyPtr Properties::Item(const std::string& Name) const {
    for (const PropertyPtr& item : FItems)
        if (SameName(item->GetName(), Name)) return item;
    RaiseAdo(adErrItemNotFound,
             "Item cannot be found in the collection corresponding to the requested name or "
             "ordinal.");
}

// Does not look for an equal name. If a name is added twice, Item finds the first one.
void Properties::Add(const std::string& Name, const Variant& Value) {
    FItems.push_back(std::make_shared<Property>(Name, Value));
}

const Error& Errors::Item(int32_t Index) const {
    if (Index < 0 || Index >= GetCount())
        RaiseAdo(adErrItemNotFound,
                 "Item cannot be found in the collection corresponding to the requested name or "
                 "ordinal.");
    return FItems[static_cast<size_t>(Index)];
}

// ---------------------------------------------------------------------------
// Connection15

Connection15::Connection15() : FOdbc(std::make_shared<TOdbcConnectionState>()) {
    // The state points back at this object's error list, so that errors raised deep in the ODBC
    // calls can be collected there. The pointer is plain and does not keep the connection alive.
    FOdbc->ErrorList = &FErrors;
}

Connection15::~Connection15() {
    try {
        Close();
    } catch (...) {
        // A destructor does not raise; the handle is freed with the state.
    }
    // Others may still hold the state, and FErrors is about to go, so the pointer to it must be
    // cleared.
    FOdbc->ErrorList = nullptr;
}

void Connection15::CheckOpen() const {
    if (!FOdbc->Connected)
        RaiseAdo(adErrObjectClosed, "Operation is not allowed when the object is closed.");
}

void Connection15::SetConnectionString(const std::string& Value) {
    if (FOdbc->Connected)
        RaiseAdo(adErrObjectOpen, "Operation is not allowed when the object is open.");
    FConnectionString = Value;
}

void Connection15::SetMode(int32_t Value) {
    if (FOdbc->Connected)
        RaiseAdo(adErrObjectOpen, "Operation is not allowed when the object is open.");
    // Has its effect in Open, which asks the driver for read-only access when the mode is
    // adModeRead; this is why it cannot change while connected.
    FMode = Value;
}

int32_t Connection15::GetState() const { return FOdbc->Connected ? adStateOpen : adStateClosed; }

void Connection15::SetIsolationLevel(int32_t Value) {
    // On a closed connection the level is just remembered, and Open applies it once connected. On
    // an open one the driver is asked first, so a refusal that raises leaves FIsolationLevel at
    // its former value.
    if (FOdbc->Connected) {
        FOdbc->ReleasePending();
        const int32_t level = OdbcIsolation(Value);
        if (level != 0) {
            const SQLRETURN rc = SQLSetConnectAttr(
                FOdbc->Handle, SQL_ATTR_TXN_ISOLATION,
                reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(level)), 0);
            CheckOdbc(rc, SQL_HANDLE_DBC, FOdbc->Handle, &FErrors, "IsolationLevel");
        }
    }
    FIsolationLevel = Value;
}

std::string Connection15::GetDefaultDatabase() {
    if (!FOdbc->Connected) return FDefaultDatabase;
    // The buffer is zeroed and its last byte is withheld from the driver, so the text is
    // terminated whatever the driver writes; strnlen then finds its end.
    char buffer[1024] = {};
    SQLINTEGER length = 0;
    const SQLRETURN rc = SQLGetConnectAttr(FOdbc->Handle, SQL_ATTR_CURRENT_CATALOG, buffer,
                                           sizeof buffer - 1, &length);
    CheckOdbc(rc, SQL_HANDLE_DBC, FOdbc->Handle, &FErrors, "DefaultDatabase");
    return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

void Connection15::SetDefaultDatabase(const std::string& Value) {
    CheckOpen();
    FOdbc->ReleasePending();
    // ODBC takes a pointer that is not const, so it is given a copy.
    std::string copy = Value;
    const SQLRETURN rc =
        SQLSetConnectAttr(FOdbc->Handle, SQL_ATTR_CURRENT_CATALOG, copy.data(),
                          static_cast<SQLINTEGER>(copy.size()));
    CheckOdbc(rc, SQL_HANDLE_DBC, FOdbc->Handle, &FErrors, "DefaultDatabase");
    FDefaultDatabase = Value;
}

void Connection15::Open(const std::string& ConnectionString, const std::string& UserID,
                        const std::string& Password, int32_t) {
    if (FOdbc->Connected)
        RaiseAdo(adErrObjectOpen, "Operation is not allowed when the object is open.");
    FErrors.Clear();
    // An empty argument means the string set before. The user and password go into the local text
    // below and do not end up in FConnectionString.
    if (!ConnectionString.empty()) FConnectionString = ConnectionString;
    std::string text = FConnectionString;
    auto add = [&](const char* Key, const std::string& Value) {
        if (Value.empty()) return;
        if (!text.empty() && text.back() != ';') text += ';';
        // A value with a ";" or a brace is written in braces, closing
        // braces doubled.
        std::string quoted = Value;
        // The value "a;b}c" becomes "{a;b}}c}"; unquoted, its ";" would end the attribute and the
        // rest would be read as another one. A leading space needs the braces as well, since
        // spaces before a plain value are skipped. Value.front() is allowed because empty values
        // returned above.
        if (Value.find_first_of(";{}") != std::string::npos || Value.front() == ' ') {
            quoted = "{";
            for (char c : Value) {
                if (c == '}') quoted += '}';
                quoted += c;
            }
            quoted += '}';
        }
        text += std::string(Key) + "=" + quoted;
    };
    add("UID", UserID);
    add("PWD", Password);
    // The driver manager takes at most 32767 bytes; a cut string could
    // name another server or lose the password.
    if (text.size() > 32767) RaiseAdo(E_INVALIDARG, "The connection string is too long.");
    // The driver manager reads the string up to a zero byte: what follows
    // would be lost (a password cut short) or read as something else.
    if (text.find('\0') != std::string::npos)
        RaiseAdo(E_INVALIDARG, "The connection string holds a zero byte.");
    // Looks at the finished text, with user and password included, because that is what the driver
    // manager will parse.
    if (HasBlankDriver(text)) RaiseAdo(E_INVALIDARG, "The connection string names no driver.");

    // The new connection is built in a state of its own. FOdbc is replaced after the connect has
    // succeeded, so a failed Open leaves this object closed and ready for another attempt.
    auto state = std::make_shared<TOdbcConnectionState>();
    state->Environment = TOdbcEnvironment::Get();
    state->ErrorList = &FErrors;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, state->Environment->Handle, &state->Handle);
    if (!SQL_SUCCEEDED(rc)) {
        // No connection handle exists yet, so the error has to be read from the environment
        // handle.
        state->Handle = SQL_NULL_HDBC;
        RaiseOdbcError(SQL_HANDLE_ENV, state->Environment->Handle, &FErrors,
                       "Cannot allocate a connection");
    }
    if (FMode == adModeRead)
        SQLSetConnectAttr(state->Handle, SQL_ATTR_ACCESS_MODE,
                          reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(SQL_MODE_READ_ONLY)),
                          0);
    // The access mode and the login timeout, in seconds, must be set before the connect to count
    // for it. Their results are not looked at: a driver that does not know them can still connect.
    SQLSetConnectAttr(state->Handle, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(30)), 0);
    // The limit of 32767 above is also the largest SQLSMALLINT, so the length survives the cast.
    // SQL_DRIVER_NOPROMPT makes an incomplete string fail instead of opening a dialog.
    rc = SQLDriverConnect(state->Handle, nullptr,
                          reinterpret_cast<SQLCHAR*>(text.data()),
                          static_cast<SQLSMALLINT>(text.size()), nullptr,
                          0, nullptr, SQL_DRIVER_NOPROMPT);
    CheckOdbc(rc, SQL_HANDLE_DBC, state->Handle, &FErrors, "Cannot connect");
    state->Connected = true;
    // A command or recordset from an earlier Open may still hold the old state; from here on it no
    // longer writes into this connection's errors.
    FOdbc->ErrorList = nullptr;
    FOdbc = state;
    FInTransaction = false;

    auto info = [&](SQLUSMALLINT Kind) {
        char buffer[512] = {};
        SQLSMALLINT length = 0;
        // A driver that does not answer gives an empty string, so the property is present in
        // either case.
        if (!SQL_SUCCEEDED(SQLGetInfo(FOdbc->Handle, Kind, buffer, sizeof buffer - 1, &length)))
            return std::string();
        return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
    };
    // Starts from an empty collection, since Add does not replace and a second Open would
    // otherwise list the names twice.
    FProperties = Properties();
    FProperties.Add("DBMS Name", Variant(info(SQL_DBMS_NAME)));
    FProperties.Add("DBMS Version", Variant(info(SQL_DBMS_VER)));
    FProperties.Add("Driver Name", Variant(info(SQL_DRIVER_NAME)));
    FProperties.Add("Search Pattern Escape", Variant(info(SQL_SEARCH_PATTERN_ESCAPE)));
    FProperties.Add("Identifier Quote Char", Variant(info(SQL_IDENTIFIER_QUOTE_CHAR)));
    // Applies a level that was chosen while the connection was closed; it needs the connected
    // state set above.
    if (OdbcIsolation(FIsolationLevel) != 0) SetIsolationLevel(FIsolationLevel);
}

void Connection15::Close() {
    if (!FOdbc->Connected) return;
    if (FInTransaction) {
        // The open transaction is rolled back first, because ODBC refuses to disconnect while one
        // is active.
        SQLEndTran(SQL_HANDLE_DBC, FOdbc->Handle, SQL_ROLLBACK);
        FInTransaction = false;
    }
    SQLDisconnect(FOdbc->Handle);
    // The state object lives on, marked as closed, so whoever shares it can see that the
    // connection has gone.
    FOdbc->Connected = false;
    FSession.reset();
}

Recordset15Ptr Connection15::Execute(const std::string& CommandText, Variant& RecordsAffected,
                                     int32_t Options) {
    CheckOpen();
    FErrors.Clear();
    auto statement = std::make_shared<TOdbcStatement>(FOdbc);
    std::string text = CommandText;
    const SQLRETURN rc = SQLExecDirect(statement->Handle, reinterpret_cast<SQLCHAR*>(text.data()),
                                       static_cast<SQLINTEGER>(text.size()));
    // The statement is recorded as pending before the result is checked, so it is known to the
    // connection even when CheckStatement raises.
    FOdbc->Pending = statement;
    CheckStatement(rc, *statement, CommandText);
    RecordsAffected = RowCount(*statement);
    // shared_from_this needs a connection held by a shared pointer, as CoConnection::Create makes
    // it. The recordset keeps the connection alive through it.
    return TakeExecuted(statement, shared_from_this(), Options, 0);
}

int32_t Connection15::BeginTrans() {
    CheckOpen();
    FOdbc->ReleasePending();
    if (FInTransaction)
        RaiseAdo(XACT_E_XTIONEXISTS, "Only one transaction can be active on this session.");
    // ODBC has no call to begin a transaction. With autocommit off, the next statement starts one,
    // which lasts until SQLEndTran.
    const SQLRETURN rc =
        SQLSetConnectAttr(FOdbc->Handle, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(SQL_AUTOCOMMIT_OFF)),
                          0);
    CheckOdbc(rc, SQL_HANDLE_DBC, FOdbc->Handle, &FErrors, "BeginTrans");
    FInTransaction = true;
    // Transactions do not nest here, so the level returned is 1.
    return 1;
}

void Connection15::EndTransaction(bool Commit) {
    CheckOpen();
    FOdbc->ReleasePending();
    if (!FInTransaction) RaiseAdo(XACT_E_NOTRANSACTION, "No transaction is active.");
    const SQLRETURN rc =
        SQLEndTran(SQL_HANDLE_DBC, FOdbc->Handle, Commit ? SQL_COMMIT : SQL_ROLLBACK);
    CheckOdbc(rc, SQL_HANDLE_DBC, FOdbc->Handle, &FErrors, Commit ? "CommitTrans" : "RollbackTrans");
    // Reached after the commit or rollback succeeded. If CheckOdbc raises, the transaction still
    // counts as active and can be ended again, and Close would roll it back.
    FInTransaction = false;
    // Back to autocommit, so that statements outside a transaction take effect at once.
    SQLSetConnectAttr(FOdbc->Handle, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(SQL_AUTOCOMMIT_ON)), 0);
}

void Connection15::CommitTrans() { EndTransaction(true); }
void Connection15::RollbackTrans() { EndTransaction(false); }

Recordset15Ptr Connection15::OpenSchema(int32_t Schema, const Variant& Restrictions) {
    CheckOpen();
    FErrors.Clear();
    std::vector<Variant> restrictions;
    // The elements are passed on in their order, whatever the array's lower bound. Null or empty
    // means no restrictions, and any other single value is an error.
    if (Restrictions.IsArray()) {
        for (int i = Restrictions.ArrayLowBound(); i <= Restrictions.ArrayHighBound(); ++i)
            restrictions.push_back(Restrictions.GetElement(i));
    } else if (!Restrictions.IsNull() && !Restrictions.IsEmpty()) {
        RaiseAdo(E_INVALIDARG, "Restrictions must be an array");
    }
    auto data = FetchSchemaRowset(*this, Schema, restrictions);
    // There is no statement behind these rows, so NextRecordset on this recordset returns null.
    return Recordset15::FromData(std::move(data), nullptr, shared_from_this());
}

IUnknownPtr Connection15::GetSession() {
    if (!FOdbc->Connected) return nullptr;
    if (!FSession) FSession = std::make_shared<TOdbcSession>();
    return FSession;
}

// ---------------------------------------------------------------------------
// Parameters, _Command

int32_t Parameters::GetCount() {
    // The provider's description of the command fills an empty collection
    // on first use; a command it cannot describe keeps an empty one.
    if (FItems.empty() && !FRefreshed && FOwner->GetActiveConnection() &&
        FOwner->GetActiveConnection()->GetState() == adStateOpen) {
        try {
            Refresh();
        } catch (const EOleException&) {
            FItems.clear();
        }
    }
    return static_cast<int32_t>(FItems.size());
}

_ParameterPtr Parameters::Item(int32_t Index) {
    if (Index < 0 || Index >= GetCount())
        RaiseAdo(adErrItemNotFound,
                 "Item cannot be found in the collection corresponding to the requested name or "
                 "ordinal.");
    return FItems[static_cast<size_t>(Index)];
}

_ParameterPtr Parameters::Item(const std::string& Name) {
    // Called for its side effect: it fills an empty collection from the provider before the names
    // are searched.
    GetCount();
    for (const _ParameterPtr& item : FItems)
        if (SameName(item->GetName(), Name)) return item;
    RaiseAdo(adErrItemNotFound,
             "Item cannot be found in the collection corresponding to the requested name or "
             "ordinal.");
}

void Parameters::Append(const _ParameterPtr& Parameter) {
    if (!Parameter) RaiseAdo(E_INVALIDARG, "No parameter to append");
    // Parameters added by hand count as the final list; without the mark, the description by the
    // provider could be fetched once the collection was found empty again.
    FRefreshed = true;
    FItems.push_back(Parameter);
}

void Parameters::Refresh() {
    // Set before the work starts, so an attempt that fails is not repeated at each GetCount. A
    // direct call of Refresh does try again.
    FRefreshed = true;
    FItems.clear();
    const Connection15Ptr& connection = FOwner->GetActiveConnection();
    if (!connection) RaiseAdo(adErrInvalidConnection, "The command has no active connection.");
    connection->CheckOpen();
    // A plain text command is prepared and the driver asked about its markers. That tells neither
    // names nor directions, so they become "Param1", "Param2" and so on, and count as input.
    // Prepare must come before GetParameterInfo, which needs the prepared statement.
    if (FOwner->GetCommandType() != adCmdStoredProc) {
        std::vector<DBPARAMINFO> info;
        auto command = std::dynamic_pointer_cast<ICommandWithParameters>(FOwner->GetOLEDBCommand());
        auto prepare = std::dynamic_pointer_cast<ICommandPrepare>(command);
        if (!command || !prepare) return;
        OleCheck(prepare->Prepare(0), "Prepare");
        OleCheck(command->GetParameterInfo(info), "GetParameterInfo");
        for (const DBPARAMINFO& p : info)
            FItems.push_back(std::make_shared<_Parameter>(
                "Param" + IntToStr(p.iOrdinal), p.wType, adParamInput,
                static_cast<int32_t>(p.ulParamSize), Variant()));
        return;
    }
    TOdbcStatement statement(connection->GetOdbc());
    std::string name = FOwner->GetCommandText();
    // Null for catalog, schema and column name sets no limit on them, so the procedure is looked
    // up by its name alone.
    const SQLRETURN rc = SQLProcedureColumns(
        statement.Handle, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(name.data()),
        static_cast<SQLSMALLINT>(std::min<size_t>(name.size(), 32767)), nullptr, 0);
    CheckStatement(rc, statement, "SQLProcedureColumns");
    auto rows = FetchResult(statement, 0);
    if (!rows) return;
    for (const auto& row : rows->Rows) {
        // Columns 3, 4, 5 and 7 of the row, counted from 0, are used below: the parameter's name,
        // its kind, its data type and its size. A row with fewer than 8 columns cannot supply
        // them.
        if (row.size() < 8) break;
        int32_t direction;
        // A null kind is taken as 0, which matches no case, so the row is skipped like a result
        // column.
        switch (row[4].IsNull() ? 0 : row[4].ToInteger()) {
            case SQL_PARAM_INPUT: direction = adParamInput; break;
            case SQL_PARAM_INPUT_OUTPUT: direction = adParamInputOutput; break;
            case SQL_PARAM_OUTPUT: direction = adParamOutput; break;
            case SQL_RETURN_VALUE: direction = adParamReturnValue; break;
            default: continue;  // result columns are no parameters
        }
        const int32_t type = OdbcTypeToAdoType(
            static_cast<SQLSMALLINT>(row[5].IsNull() ? SQL_VARCHAR : row[5].ToInteger()), false);
        int32_t size = 0;
        // Long types may report a size beyond 32 bits; it is held to 0..INT32_MAX instead of
        // wrapping round. Null leaves 0.
        if (!row[7].IsNull()) size = static_cast<int32_t>(std::clamp<int64_t>(row[7].ToInt64(), 0, INT32_MAX));
        FItems.push_back(std::make_shared<_Parameter>(VarToStr(row[3]), type, direction, size,
                                                      Variant()));
    }
}

_Command::_Command() = default;

std::shared_ptr<TOdbcStatement> _Command::CurrentStatement() {
    // Opening a connection again makes a new state, so a statement from before the reconnect fails
    // this comparison.
    if (!FStatement || !FActiveConnection || FStatement->Connection != FActiveConnection->GetOdbc())
        return nullptr;
    // For a stored procedure the text contains the parameter marks, so adding a parameter also
    // makes the prepared statement out of date.
    return FPreparedText == ProviderText() ? FStatement : nullptr;
}
_Command::~_Command() = default;

void _Command::SetActiveConnection(const Connection15Ptr& Value) {
    FActiveConnection = Value;
    FStatement.reset();
}

void _Command::SetCommandText(const std::string& Value) {
    FCommandText = Value;
    FStatement.reset();
}

_ParameterPtr _Command::CreateParameter(const std::string& Name, int32_t Type, int32_t Direction,
                                        int32_t Size, const Variant& Value) {
    // Creates the parameter without adding it to the collection; the caller passes it to
    // Parameters::Append.
    return std::make_shared<_Parameter>(Name, Type, Direction, Size, Value);
}

// Builds the ODBC call syntax for a stored procedure: a return value followed by two inputs on
// "Total" gives "{? = call Total(?,?)}", and no parameters give "{call Total()}". A return value
// is recognised in the first place alone. The number of marks must equal the number of parameters
// that BindParameters binds.
std::string _Command::ProviderText() {
    if (FCommandType != adCmdStoredProc) return FCommandText;
    const std::vector<_ParameterPtr>& items = FParameters.Items();
    std::string marks;
    bool returnValue = false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i == 0 && items[i]->GetDirection() == adParamReturnValue) {
            returnValue = true;
            continue;
        }
        marks += marks.empty() ? "?" : ",?";
    }
    return std::string(returnValue ? "{? = call " : "{call ") + FCommandText + "(" + marks + ")}";
}

std::shared_ptr<TOdbcStatement> _Command::PreparedStatement() {
    if (!FActiveConnection) RaiseAdo(adErrInvalidConnection, "The command has no active connection.");
    FActiveConnection->CheckOpen();
    FActiveConnection->GetOdbc()->ReleasePending();
    // ProviderText reads the items as they are and does not fill them, so the description has to
    // be fetched before the call text is built.
    if (FCommandType == adCmdStoredProc) FParameters.GetCount();
    const std::string text = ProviderText();
    if (text.empty()) RaiseAdo(DB_E_NOCOMMAND, "No command text was set for the command object.");
    // Reuses the statement while text and connection state are unchanged, which saves a new
    // SQLPrepare at repeated executions.
    if (FStatement && FPreparedText == text &&
        FStatement->Connection == FActiveConnection->GetOdbc())
        return FStatement;
    auto statement = std::make_shared<TOdbcStatement>(FActiveConnection->GetOdbc());
    std::string copy = text;
    const SQLRETURN rc = SQLPrepare(statement->Handle, reinterpret_cast<SQLCHAR*>(copy.data()),
                                    static_cast<SQLINTEGER>(copy.size()));
    CheckStatement(rc, *statement, text);
    // Kept after the check, so a text that could not be prepared does not replace the statement
    // and text held before.
    FStatement = statement;
    FPreparedText = text;
    return FStatement;
}

Recordset15Ptr _Command::Execute(Variant& RecordsAffected, const Variant& Values,
                                 int32_t Options) {
    if (Values.IsArray()) {
        // i runs over the array's own bounds and k over the parameters from 0. With bounds 1..3,
        // element 1 goes to parameter 0. Surplus values are ignored, and parameters without one
        // keep theirs.
        for (int i = Values.ArrayLowBound(), k = 0; i <= Values.ArrayHighBound(); ++i, ++k)
            if (k < FParameters.GetCount()) FParameters.Item(k)->SetValue(Values.GetElement(i));
    }
    std::shared_ptr<TOdbcStatement> statement = PreparedStatement();
    FActiveConnection->GetErrors().Clear();
    statement->Connection->ReleasePending(statement.get());
    // The prepared statement may still have the cursor of its last run open, and ODBC refuses to
    // execute it again until that is closed. With no cursor open this does nothing.
    SQLFreeStmt(statement->Handle, SQL_CLOSE);
    // Recordsets from the last run remember the old number; NextRecordset compares it and so does
    // not take results that belong to this run.
    ++statement->Generation;
    BindParameters(*statement, FParameters.Items());
    const SQLRETURN rc = SQLExecute(statement->Handle);
    statement->Connection->Pending = statement;
    CheckStatement(rc, *statement, ProviderText());
    // The count belongs to the first result, so it is read before SQLMoreResults can move on.
    RecordsAffected = RowCount(*statement);
    const bool hasOutput =
        std::any_of(FParameters.Items().begin(), FParameters.Items().end(),
                    [](const _ParameterPtr& p) { return p->GetDirection() != adParamInput; });
    if (hasOutput) {
        // Output values are complete once every result of the call is read.
        SQLSMALLINT columns = 0;
        SQLNumResultCols(statement->Handle, &columns);
        // No columns means no rows to hand out, so the remaining results can be passed over to
        // complete the output values. The recordset returned is a closed one, as there is nothing
        // left to fetch.
        if (columns == 0) {
            while (SQL_SUCCEEDED(SQLMoreResults(statement->Handle))) {
            }
            ReadOutputParameters(*statement, FParameters.Items());
            return TakeExecuted(statement, FActiveConnection, adExecuteNoRecords, 0);
        }
    }
    ReadOutputParameters(*statement, FParameters.Items());
    return TakeExecuted(statement, FActiveConnection, Options, 0);
}

IUnknownPtr _Command::GetOLEDBCommand() {
    if (!FActiveConnection) return nullptr;
    // Made once and kept. weak_from_this gives the object a usable link only if the command is
    // held by a shared pointer, as CoCommand::Create makes it.
    if (!FOLEDBCommand) FOLEDBCommand = std::make_shared<TOdbcCommand>(weak_from_this());
    return FOLEDBCommand;
}

// ---------------------------------------------------------------------------
// Field, Fields

std::shared_ptr<Recordset15> Field::Owner() const {
    // A Field has no data of its own, just a weak link and a column index. This check therefore
    // comes before each access: the recordset may have gone, been closed, or hold another result
    // with fewer columns.
    std::shared_ptr<Recordset15> owner = FOwner.lock();
    if (!owner || !owner->GetData() ||
        FIndex >= static_cast<int32_t>(owner->GetData()->Columns.size()))
        RaiseAdo(adErrObjectClosed, "Operation is not allowed when the object is closed.");
    return owner;
}

TColumnData& Field::Column() const {
    // The reference points into the recordset's data and is valid as long as that data is kept.
    return Owner()->GetData()->Columns[static_cast<size_t>(FIndex)];
}

const std::string& Field::GetName() const { return Column().Name; }
int32_t Field::GetType() const { return Column().Type; }
int32_t Field::GetDefinedSize() const { return Column().DefinedSize; }
int32_t Field::GetNumericScale() const { return Column().NumericScale; }
int32_t Field::GetAttributes() const { return static_cast<int32_t>(Column().Flags); }
Properties& Field::GetProperties() { return Column().Props; }

const Variant& Field::GetValue() const {
    std::shared_ptr<Recordset15> owner = Owner();
    const auto& data = owner->GetData();
    // The position is read at the time of the call, so one Field follows the cursor: after
    // MoveNext the same object gives the value of the next row.
    const int32_t row = owner->GetPosition();
    if (row < 0 || row >= static_cast<int32_t>(data->Rows.size()))
        RaiseAdo(adErrNoCurrentRecord,
                 "Either BOF or EOF is True, or the current record has been deleted. Requested "
                 "operation requires a current record.");
    return data->Rows[static_cast<size_t>(row)][static_cast<size_t>(FIndex)];
}

int32_t Fields::GetCount() const {
    const auto& data = FOwner->GetData();
    if (!data) RaiseAdo(adErrObjectClosed, "Operation is not allowed when the object is closed.");
    return static_cast<int32_t>(data->Columns.size());
}

FieldPtr Fields::Item(int32_t Index) const {
    if (Index < 0 || Index >= GetCount())
        RaiseAdo(adErrItemNotFound,
                 "Item cannot be found in the collection corresponding to the requested name or "
                 "ordinal.");
    // Makes a new Field at each call. The link needs a recordset held by a shared pointer, see
    // CoRecordset::Create.
    return std::make_shared<Field>(FOwner->weak_from_this(), Index);
}

FieldPtr Fields::Item(const std::string& Name) const {
    const auto& data = FOwner->GetData();
    if (!data) RaiseAdo(adErrObjectClosed, "Operation is not allowed when the object is closed.");
    const int32_t index = data->Find(Name);
    if (index < 0)
        RaiseAdo(adErrItemNotFound,
                 "Item cannot be found in the collection corresponding to the requested name or "
                 "ordinal.");
    return std::make_shared<Field>(FOwner->weak_from_this(), index);
}

// ---------------------------------------------------------------------------
// Recordset15

Recordset15::Recordset15() = default;
Recordset15::~Recordset15() = default;

Recordset15Ptr Recordset15::FromData(std::shared_ptr<TRowsetData> Data,
                                     std::shared_ptr<TOdbcStatement> Statement,
                                     const Connection15Ptr& Connection) {
    auto result = CoRecordset::Create();
    // Null data is allowed and makes a closed recordset. It still holds the statement, so
    // NextRecordset can reach the results that follow.
    result->FData = std::move(Data);
    result->FStatement = std::move(Statement);
    result->FActiveConnection = Connection;
    // The position is the row's index from 0, with -1 before the first row and the number of rows
    // after the last. An empty result starts at -1.
    result->FPosition = result->FData && !result->FData->Rows.empty() ? 0 : -1;
    if (result->FStatement) result->FGeneration = result->FStatement->Generation;
    return result;
}

void Recordset15::CheckOpen() const {
    if (!FData) RaiseAdo(adErrObjectClosed, "Operation is not allowed when the object is closed.");
}

void Recordset15::TakeResult() {
    FData = FetchResult(*FStatement, FMaxRecords);
    FPosition = FData && !FData->Rows.empty() ? 0 : -1;
    // The rowset object describes the columns of the former data and must be made anew for these.
    FRowset.reset();
}

void Recordset15::Open(const std::string& Source, const Connection15Ptr& ActiveConnection,
                       int32_t, int32_t, int32_t) {
    if (FData) RaiseAdo(adErrObjectOpen, "Operation is not allowed when the object is open.");
    // Without an argument the connection from before is used, so a recordset that was closed can
    // be opened again on it.
    if (ActiveConnection) FActiveConnection = ActiveConnection;
    if (!FActiveConnection)
        RaiseAdo(adErrInvalidConnection, "The connection cannot be used to perform this operation.");
    FActiveConnection->CheckOpen();
    FActiveConnection->GetErrors().Clear();
    FStatement = std::make_shared<TOdbcStatement>(FActiveConnection->GetOdbc());
    std::string text = Source;
    const SQLRETURN rc = SQLExecDirect(FStatement->Handle, reinterpret_cast<SQLCHAR*>(text.data()),
                                       static_cast<SQLINTEGER>(text.size()));
    FActiveConnection->GetOdbc()->Pending = FStatement;
    CheckStatement(rc, *FStatement, Source);
    // A statement without a result set may leave FData null; the recordset then stays closed,
    // though FStatement is kept for NextRecordset.
    TakeResult();
}

void Recordset15::Open(const _CommandPtr& Source, int32_t, int32_t, int32_t) {
    if (FData) RaiseAdo(adErrObjectOpen, "Operation is not allowed when the object is open.");
    if (!Source) RaiseAdo(E_INVALIDARG, "No command to open");
    Variant affected;
    Recordset15Ptr first = Source->Execute(affected, Variant(), adCmdUnspecified);
    FActiveConnection = Source->GetActiveConnection();
    // Takes over what the temporary recordset holds. The generation goes along with the statement,
    // or NextRecordset would take it for one that was executed again.
    FStatement = first->FStatement;
    FGeneration = first->FGeneration;
    FData = first->FData;
    // The command ran without this recordset's limit, so surplus rows are dropped here: 10 rows
    // with FMaxRecords 3 leave the first 3. A limit of 0 keeps them.
    if (FData && FMaxRecords > 0 && static_cast<int32_t>(FData->Rows.size()) > FMaxRecords)
        FData->Rows.resize(static_cast<size_t>(FMaxRecords));
    FPosition = FData && !FData->Rows.empty() ? 0 : -1;
}

void Recordset15::Close() {
    // Closing a closed recordset raises an error. The connection is kept for a later Open.
    CheckOpen();
    FData.reset();
    FStatement.reset();
    FRowset.reset();
    FPosition = -1;
}

bool Recordset15::GetBOF() const {
    CheckOpen();
    // An empty recordset is at both ends at once: this and GetEOF are true together.
    return FData->Rows.empty() || FPosition < 0;
}

bool Recordset15::GetEOF() const {
    CheckOpen();
    return FData->Rows.empty() || FPosition >= static_cast<int32_t>(FData->Rows.size());
}

void Recordset15::MoveFirst() {
    CheckOpen();
    FPosition = FData->Rows.empty() ? -1 : 0;
}

void Recordset15::MoveLast() {
    CheckOpen();
    // With no rows this gives 0 - 1 = -1, the position before the first row.
    FPosition = static_cast<int32_t>(FData->Rows.size()) - 1;
}

void Recordset15::MoveNext() {
    CheckOpen();
    // From the last row the step leads to the end position and is allowed; a further one raises.
    // From before the first row it leads to row 0.
    if (GetEOF())
        RaiseAdo(adErrNoCurrentRecord,
                 "Either BOF or EOF is True, or the current record has been deleted. Requested "
                 "operation requires a current record.");
    ++FPosition;
}

void Recordset15::Move(int32_t NumRecords, int32_t Start) {
    CheckOpen();
    const int64_t count = static_cast<int64_t>(FData->Rows.size());
    int64_t base = FPosition;
    if (Start == adBookmarkFirst) base = 0;
    else if (Start == adBookmarkLast) base = count - 1;
    // The sum is taken in 64 bits, so a large NumRecords cannot overflow. It is then held between
    // the two end positions: with 5 rows and position 3, moving by 10 gives 5, which is EOF, and
    // by -10 gives -1, which is BOF.
    int64_t target = base + NumRecords;
    if (target < 0) target = -1;
    if (target > count) target = count;
    FPosition = static_cast<int32_t>(target);
}

int32_t Recordset15::GetAbsolutePosition() const {
    CheckOpen();
    // Tested first, so an empty recordset, which is at both ends, answers adPosBOF. Rows are
    // counted from 1 here.
    if (GetBOF()) return adPosBOF;
    if (GetEOF()) return adPosEOF;
    return FPosition + 1;
}

int32_t Recordset15::GetRecordCount() const {
    CheckOpen();
    return static_cast<int32_t>(FData->Rows.size());
}

void Recordset15::SetSort(const std::string& Value) {
    CheckOpen();
    std::string name = Trim(Value);
    bool descending = false;
    // The first blank separates the column's name from the direction. Anything other than DESC
    // after it sorts upwards.
    const size_t blank = name.find(' ');
    if (blank != std::string::npos) {
        descending = SameText(Trim(name.substr(blank + 1)), "DESC");
        name = name.substr(0, blank);
    }
    const int32_t column = FData->Find(name);
    if (column < 0)
        RaiseAdo(adErrItemNotFound,
                 "Item cannot be found in the collection corresponding to the requested name or "
                 "ordinal.");
    const size_t c = static_cast<size_t>(column);
    auto less = [&](const std::vector<Variant>& A, const std::vector<Variant>& B) {
        const Variant& a = A[c];
        const Variant& b = B[c];
        // Nulls come before values and two nulls count as equal, as the strict order needed by the
        // sort demands.
        if (a.IsNull() || b.IsNull()) return a.IsNull() && !b.IsNull();
        // Numbers are compared as numbers, because as text "10" would come before "9".
        if (a.IsNumeric() && b.IsNumeric()) return a.ToDouble() < b.ToDouble();
        return a.ToString() < b.ToString();
    };
    // The descending order swaps the arguments instead of negating the result: a negated test
    // would call equal rows less than each other, which std::stable_sort does not permit. Equal
    // rows keep their order in both directions.
    if (descending)
        std::stable_sort(FData->Rows.begin(), FData->Rows.end(),
                         [&](const auto& A, const auto& B) { return less(B, A); });
    else
        std::stable_sort(FData->Rows.begin(), FData->Rows.end(), less);
    // The old position now names another row, so the cursor goes back to the start.
    MoveFirst();
}

Recordset15Ptr Recordset15::NextRecordset(Variant& RecordsAffected) {
    RecordsAffected = Variant();
    // A statement executed again since has no more results of this one.
    if (!FStatement || FStatement->Generation != FGeneration) return nullptr;
    const SQLRETURN rc = SQLMoreResults(FStatement->Handle);
    if (rc == SQL_NO_DATA) return nullptr;
    CheckStatement(rc, *FStatement, "NextRecordset");
    RecordsAffected = RowCount(*FStatement);
    auto next = FromData(nullptr, FStatement, FActiveConnection);
    // Must be set before TakeResult, which passes the limit on to FetchResult. The present
    // recordset keeps its own rows.
    next->FMaxRecords = FMaxRecords;
    next->TakeResult();
    return next;
}

IUnknownPtr Recordset15::GetRowset() {
    if (!FData) return nullptr;
    if (!FRowset) FRowset = std::make_shared<TOdbcRowset>(FData);
    return FRowset;
}

// ---------------------------------------------------------------------------

Connection15Ptr CoConnection::Create() { return std::make_shared<Connection15>(); }
_CommandPtr CoCommand::Create() { return std::make_shared<_Command>(); }
// These factories use make_shared because the classes hand out links to themselves through
// shared_from_this or weak_from_this, which work only for an object that a shared pointer owns.
Recordset15Ptr CoRecordset::Create() { return std::make_shared<Recordset15>(); }
