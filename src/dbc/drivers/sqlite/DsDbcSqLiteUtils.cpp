/*
 * Turns the library's results and declared types into the driver's own terms, and values into text
 * for SQL. A result code either passes quietly or ends as a logged exception. A declared type is
 * split into name and size, its blanks evened out, and then matched by name, with the size
 * refining the outcome last. The functions keep no state between calls, and the binary encoder and
 * decoder must change together.
 */
#include "dbc/drivers/sqlite/DsDbcSqLiteUtils.h"

#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "rtl/DateUtils.h"

// Takes ownership of ErrorMessage: the text is copied and freed before the code is tested, so a
// message that comes with a passing code is released too, and the caller must not use the pointer
// afterwards.
void CheckSQLiteError(const IDsSQLitePlainDriverPtr& PlainDriver, int ErrorCode,
                      char* ErrorMessage, TDsLoggingCategory LogCategory,
                      const std::string& LogMessage) {
    std::string message;
    if (ErrorMessage) {
        message = Trim(ErrorMessage);
        PlainDriver->FreeMem(ErrorMessage);
    }
    if (ErrorCode == SQLiteResultOk || ErrorCode == SQLiteResultRow || ErrorCode == SQLiteResultDone) return;
    if (message.empty()) {
        // The null test matters because a std::string must not be assigned a null pointer.
        const char* text = PlainDriver->ErrorString(ErrorCode);
        message = text ? text : "";
    }
    DriverManager()->LogError(LogCategory, PlainDriver->GetProtocol(), LogMessage, ErrorCode,
                              message);
    throw EDsSQLException(ErrorCode, Format(SSQLError1, message));
}

namespace {

bool IsTypeNameBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

TDsSQLType ConvertSQLiteTypeToSQLType(const std::string& TypeName, int32_t& Precision,
                                      int32_t& Scale) {
    std::string declared = UpperCase(TypeName);
    Precision = 0;
    Scale = 0;
    const size_t open = declared.find('(');
    const size_t close = declared.find(')');
    // Everything from "(" on leaves the name, so "INT(10) UNSIGNED" goes on as "INT" with
    // precision 10. With only one of the brackets present the text stays whole: "VARCHAR(30"
    // matches no name below and ends as a string of precision 255.
    if (open != std::string::npos && close != std::string::npos) {
        const std::string size =
            close > open ? declared.substr(open + 1, close - open - 1) : std::string();
        declared.resize(open);
        const size_t comma = size.find(',');
        if (comma != std::string::npos) {
            Precision = StrToIntDef(Trim(size.substr(0, comma)), 0);
            Scale = StrToIntDef(Trim(size.substr(comma + 1)), 0);
        } else {
            Precision = StrToIntDef(Trim(size), 0);
        }
        // A size that is no size is none.
        if (Precision < 0) Precision = 0;
        if (Scale < 0) Scale = 0;
    }
    // The library keeps the type as it was written: "DECIMAL (10,2)",
    // "UNSIGNED  BIG INT". Its words are taken one blank apart.
    std::string name;
    for (size_t i = 0; i < declared.size();) {
        while (i < declared.size() && IsTypeNameBlank(declared[i])) ++i;
        size_t end = i;
        while (end < declared.size() && !IsTypeNameBlank(declared[end])) ++end;
        // Reached when only trailing blanks were left; without it a blank would be added to the
        // name and the exact comparisons would fail.
        if (end == i) break;
        if (!name.empty()) name += ' ';
        name.append(declared, i, end - i);
        i = end;
    }

    auto contains = [&](const char* part) { return name.find(part) != std::string::npos; };
    // The first match wins, so order counts: INT2 and INT8 must be tested before the "INT" prefix,
    // which would make them plain integers. The searches inside the name come last and catch forms
    // such as "TINYTEXT".
    TDsSQLType result;
    if (StartsWith(name, "BOOL"))
        result = stBoolean;
    else if (name == "TINYINT")
        result = stByte;
    // INT2 and INT8 are the two- and eight-byte integers.
    else if (name == "SMALLINT" || name == "INT2")
        result = stShort;
    else if (name == "BIGINT" || name == "INT8" || name == "UNSIGNED BIG INT")
        result = stLong;
    else if (name == "MEDIUMINT" || StartsWith(name, "INT"))
        result = stInteger;
    else if (StartsWith(name, "REAL") || StartsWith(name, "FLOAT") || StartsWith(name, "DOUB"))
        result = stDouble;
    // A decimal column keeps whole integers and exact texts as they are.
    else if (name == "NUMERIC" || name == "DECIMAL" || name == "NUMBER" || name == "MONEY")
        result = stBigDecimal;
    else if (StartsWith(name, "CHAR") || name == "VARCHAR")
        result = stString;
    else if (name == "VARBINARY" || name == "BINARY")
        result = stBytes;
    else if (name == "DATE")
        result = stDate;
    else if (name == "TIME")
        result = stTime;
    else if (name == "TIMESTAMP" || name == "DATETIME")
        result = stTimestamp;
    else if (contains("BLOB"))
        result = stBinaryStream;
    else if (contains("CLOB") || contains("TEXT"))
        result = stAsciiStream;
    else
        result = stString;

    // Precision counts decimal digits, and each limit fits its type: INT(2) becomes a byte, INT(4)
    // a short, INT(9) stays an integer and INT(10) becomes a long. Types named outright, such as
    // BIGINT(2), are not narrowed.
    if (result == stInteger && Precision != 0) {
        if (Precision <= 2)
            result = stByte;
        else if (Precision <= 4)
            result = stShort;
        else if (Precision <= 9)
            result = stInteger;
        else
            result = stLong;
    }
    if (result == stString && Precision == 0) Precision = 255;
    return result;
}

// The bytes a, zero, %, ' become 'a%0%%''' with the outer quotes. Doubling "%" keeps a real "%0"
// in the data ("%%0") apart from an encoded zero byte.
std::string EncodeSQLiteBinary(std::string_view Value) {
    std::string result;
    result.reserve(Value.size() + 2);
    result += '\'';
    for (char c : Value) {
        switch (c) {
            case '\0': result += "%0"; break;
            case '%': result += "%%"; break;
            case '\'': result += "''"; break;
            default: result += c; break;
        }
    }
    result += '\'';
    return result;
}

// Doubled quotes are not handled here, since the SQL parser has already made them single when the
// text is stored.
std::string DecodeSQLiteBinary(std::string_view Value) {
    std::string result;
    result.reserve(Value.size());
    for (size_t i = 0; i < Value.size(); ++i) {
        char c = Value[i];
        // Both characters of a pair are consumed at once, so "%%0" gives "%0" and not "%" with a
        // zero byte. A lone "%" at the end is kept as it is.
        if (c == '%' && i + 1 < Value.size()) {
            c = Value[++i];
            if (c == '0') c = '\0';
        }
        result += c;
    }
    return result;
}

// In these formats "nn" is the minutes, as "mm" means the month. The invariant settings keep the
// separators independent of the user's locale.
std::string SQLiteMomentText(TDsSQLType Type, TDateTime Value) {
    if (Type == stDate) return FormatDateTime("yyyy-mm-dd", Value, TFormatSettings::Invariant());
    return FormatDateTime(Type == stTime ? "hh:nn:ss" : "yyyy-mm-dd hh:nn:ss", Value, TFormatSettings::Invariant()) +
           SqlSecondFraction(Value);
}
