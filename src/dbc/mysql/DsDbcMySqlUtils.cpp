#include "dbc/mysql/DsDbcMySqlUtils.h"

#include <cctype>
#include <utility>

#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"

namespace {

thread_local int32_t SilentMySQLError = 0;

constexpr char SUnknownMySQLDataType[] = "Unknown MySQL data type!";

// MySQL field type codes.
enum : int {
    FIELD_TYPE_DECIMAL = 0, FIELD_TYPE_TINY = 1, FIELD_TYPE_SHORT = 2, FIELD_TYPE_LONG = 3,
    FIELD_TYPE_FLOAT = 4, FIELD_TYPE_DOUBLE = 5, FIELD_TYPE_NULL = 6, FIELD_TYPE_TIMESTAMP = 7,
    FIELD_TYPE_LONGLONG = 8, FIELD_TYPE_INT24 = 9, FIELD_TYPE_DATE = 10, FIELD_TYPE_TIME = 11,
    FIELD_TYPE_DATETIME = 12, FIELD_TYPE_YEAR = 13, FIELD_TYPE_NEWDATE = 14,
    FIELD_TYPE_VARCHAR = 15, FIELD_TYPE_BIT = 16, FIELD_TYPE_NEWDECIMAL = 246,
    FIELD_TYPE_ENUM = 247, FIELD_TYPE_SET = 248, FIELD_TYPE_TINY_BLOB = 249,
    FIELD_TYPE_MEDIUM_BLOB = 250, FIELD_TYPE_LONG_BLOB = 251, FIELD_TYPE_BLOB = 252,
    FIELD_TYPE_VAR_STRING = 253, FIELD_TYPE_STRING = 254, FIELD_TYPE_GEOMETRY = 255,
};

}  // namespace

void EnterSilentMySQLError() { ++SilentMySQLError; }
void LeaveSilentMySQLError() { --SilentMySQLError; }

TAudibleMySQLErrors::TAudibleMySQLErrors() : FSilenced(std::exchange(SilentMySQLError, 0)) {}
TAudibleMySQLErrors::~TAudibleMySQLErrors() { SilentMySQLError = FSilenced; }

void CheckMySQLError(const IDsMySQLPlainDriverPtr& PlainDriver, PMYSQL Handle,
                     TDsLoggingCategory Category, const std::string& LogMessage) {
    const char* text = PlainDriver->Error(Handle);
    const std::string errorMessage = Trim(text ? text : "");
    const int32_t errorCode = PlainDriver->Errno(Handle);
    if (errorCode == 0 || errorMessage.empty()) return;
    if (SilentMySQLError > 0) throw EDsMySQLSilentException(Format(SSQLError1, errorMessage), errorCode);
    DriverManager()->LogError(Category, PlainDriver->GetProtocol(), LogMessage, errorCode,
                              errorMessage);
    throw EDsSQLException(errorCode, Format(SSQLError1, errorMessage));
}

bool IsMySQLCharacterSetName(const std::string& Name) {
    if (Name.empty() || Name.size() > 64) return false;
    for (const char ch : Name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
    return true;
}

unsigned int MySQLCharsetMaxBytes(unsigned int CharsetNr) {
    // The servers number the pad-free twins of their collations 1024 above
    // the padded ones.
    if (CharsetNr >= 1024 && CharsetNr < 2048) CharsetNr -= 1024;
    // The collations of the newer Unicode tables come in blocks of 256:
    // utf8mb3's first, then utf8mb4's.
    if (CharsetNr >= 2048 && CharsetNr < 2304) return 3;
    if (CharsetNr >= 2304 && CharsetNr < 2560) return 4;
    switch (CharsetNr) {
        case 1: case 84:     // big5
        case 13: case 88:    // sjis
        case 19: case 85:    // euckr
        case 24: case 86:    // gb2312
        case 28: case 87:    // gbk
        case 95: case 96:    // cp932
            return 2;
        case 12: case 91:    // ujis
        case 97: case 98:    // eucjpms
        case 33: case 83:    // utf8mb3
        case 223: case 576: case 577: case 578:
            return 3;
        case 45: case 46:    // utf8mb4
        case 248: case 249: case 250:   // gb18030
        case 608: case 609: case 610:
            return 4;
        default:
            break;
    }
    if (CharsetNr >= 192 && CharsetNr <= 215) return 3;   // utf8mb3 language collations
    if (CharsetNr >= 224 && CharsetNr <= 247) return 4;   // utf8mb4 language collations
    if (CharsetNr >= 255 && CharsetNr <= 323) return 4;   // utf8mb4 collations of newer servers
    return 1;
}

void DecodeMySQLVersion(int32_t Version, int32_t& Major, int32_t& Minor, int32_t& Sub) {
    Major = Version / 10000;
    Minor = (Version % 10000) / 100;
    Sub = Version % 100;
}

int32_t ConvertMySQLVersion(int32_t Version) {
    int32_t major, minor, sub;
    DecodeMySQLVersion(Version, major, minor, sub);
    return ComposeVersionNumber(major, minor, sub);
}

TDsSQLType ConvertMySQLHandleToSQLType(const IDsMySQLPlainDriverPtr& PlainDriver,
                                       PMYSQL_FIELD Field, unsigned int Flags) {
    const bool isUnsigned = (Flags & MySqlClient::FIELD_FLAG_UNSIGNED) != 0;
    switch (PlainDriver->FieldType(Field)) {
        case FIELD_TYPE_DECIMAL:
        case FIELD_TYPE_NEWDECIMAL: {
            // A decimal keeps every digit; a whole one goes to the integer
            // that holds all its digits (its length counts a sign unless
            // unsigned).
            if (PlainDriver->FieldDecimals(Field) > 0) return stBigDecimal;
            const auto digits = static_cast<int64_t>(PlainDriver->FieldLength(Field)) - (isUnsigned ? 0 : 1);
            return digits <= 9 ? stInteger : digits <= 18 ? stLong : stBigDecimal;
        }
        case FIELD_TYPE_TINY:
            return isUnsigned ? stShort : stByte;
        case FIELD_TYPE_SHORT:
        case FIELD_TYPE_YEAR:
            return isUnsigned ? stInteger : stShort;
        case FIELD_TYPE_LONG:
        case FIELD_TYPE_INT24:
            return isUnsigned ? stLong : stInteger;
        case FIELD_TYPE_LONGLONG:
            return isUnsigned ? stBigDecimal : stLong;
        case FIELD_TYPE_FLOAT:
        case FIELD_TYPE_DOUBLE:
            return stDouble;
        case FIELD_TYPE_TIMESTAMP:
        case FIELD_TYPE_DATETIME:
            return stTimestamp;
        case FIELD_TYPE_DATE:
        case FIELD_TYPE_NEWDATE:
            return stDate;
        // A TIME spans -838:59:59 to 838:59:59, beyond any time of day: its
        // text as the server gives it is the one type that shows it.
        case FIELD_TYPE_TIME:
            return stString;
        case FIELD_TYPE_TINY_BLOB:
        case FIELD_TYPE_MEDIUM_BLOB:
        case FIELD_TYPE_LONG_BLOB:
        case FIELD_TYPE_BLOB:
            return (Flags & MySqlClient::FIELD_FLAG_BINARY) != 0 ? stBinaryStream : stAsciiStream;
        // A BIT value is the number of its bits (read as such by the result
        // set); 64 of them go beyond a signed 64-bit value.
        case FIELD_TYPE_BIT:
            return PlainDriver->FieldLength(Field) < 64 ? stLong : stBigDecimal;
        case FIELD_TYPE_GEOMETRY:
            return stBinaryStream;
        case FIELD_TYPE_NULL:
        case FIELD_TYPE_VARCHAR:
        case FIELD_TYPE_ENUM:
        case FIELD_TYPE_SET:
        case FIELD_TYPE_VAR_STRING:
        case FIELD_TYPE_STRING:
            return PlainDriver->FieldLength(Field) > 8192 ? stAsciiStream : stString;
        default:
            throw Exception(SUnknownMySQLDataType);
    }
}

TDsSQLType ConvertMySQLTypeToSQLType(const std::string& TypeName,
                                     const std::string& TypeNameFull) {
    std::string name = UpperCase(TypeName);
    const std::string full = UpperCase(TypeNameFull);
    if (const auto blank = name.find(' '); blank != std::string::npos) name.resize(blank);
    const auto fullBlank = full.find(' ');
    const bool isUnsigned =
        fullBlank != std::string::npos && full.find("UNSIGNED", fullBlank + 1) != std::string::npos;
    auto is = [&name](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == n) return true;
        return false;
    };

    if (is({"TINYINT"})) return isUnsigned ? stShort : stByte;
    if (is({"YEAR"})) return stShort;
    if (is({"SMALLINT"})) return isUnsigned ? stInteger : stShort;
    if (is({"MEDIUMINT"})) return stInteger;
    if (is({"INT", "INTEGER"})) return isUnsigned ? stLong : stInteger;
    // An unsigned BIGINT reaches 2^64 - 1, beyond a signed 64-bit value: the
    // extended type keeps every one of them exactly.
    if (is({"BIGINT"})) return isUnsigned ? stBigDecimal : stLong;
    if (is({"INT24"})) return stLong;
    if (is({"REAL"})) return isUnsigned ? stDouble : stFloat;
    if (is({"FLOAT", "DOUBLE"})) return stDouble;
    if (is({"DECIMAL"})) {
        if (EndsWith(full, ",0)")) {
            // "DECIMAL(" is 8 characters; the precision runs up to the comma.
            const auto comma = full.find(',');
            const std::string precision = comma > 8 ? full.substr(8, comma - 8) : "";
            const int32_t digits = StrToIntDef(precision, 0);
            return digits < 10 ? stInteger : digits <= 18 ? stLong : stBigDecimal;
        }
        return stBigDecimal;
    }
    if (is({"CHAR", "VARCHAR"})) return stString;
    if (is({"VARBINARY", "BINARY"})) return stBytes;
    if (is({"DATE"})) return stDate;
    if (is({"TIME"})) return stString;  // beyond a time of day, as a result column
    if (is({"TIMESTAMP", "DATETIME"})) return stTimestamp;
    if (is({"TINYBLOB", "BLOB", "MEDIUMBLOB", "LONGBLOB"})) return stBinaryStream;
    if (is({"TINYTEXT", "TEXT", "MEDIUMTEXT", "LONGTEXT"})) return stAsciiStream;
    if (is({"ENUM"}))
        return full == "ENUM('Y','N')" || full == "ENUM('N','Y')" ? stBoolean : stString;
    if (is({"SET"})) return stString;
    // Addresses and identifiers of the server's own types go as their text.
    if (is({"INET4", "INET6", "UUID"})) return stString;
    if (is({"BIT"})) {
        // "BIT(64)"; a BIT alone has one bit.
        const auto open = full.find('(');
        const int32_t bits =
            open == std::string::npos ? 1 : StrToIntDef(full.substr(open + 1, full.find(')') - open - 1), 0);
        return bits < 64 ? stLong : stBigDecimal;
    }
    if (is({"POINT", "LINESTRING", "POLYGON", "GEOMETRY", "MULTIPOINT",
            "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"}))
        return stBinaryStream;
    throw Exception(SUnknownMySQLDataType);
}
