/*
 * Turns what PostgreSQL sends or expects as text into values the driver can use, and back:
 * literals, binary text, type names, money amounts and errors. The code LookupCharacterSetCode
 * gives for a character set steers NextMultiByteState, which QuoteTextLiteral calls for each byte
 * to tell a real backslash from one half of a character. Both literal writers use octal escapes,
 * so their result must stand where the server reads backslash escapes; PrepareSQLParam puts the E
 * prefix before it on servers that need one. MoneyHeldByDouble rests on MoneyCentsOfDouble, which
 * the update resolver also asks before it writes an amount. Nothing is remembered between calls.
 */
#include "dbc/drivers/postgresql/DsDbcPostgreSqlUtils.h"

#include <array>
#include <cmath>

#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"

namespace {

// The position of a name is its character set code, and NextMultiByteState switches on these
// positions as bare numbers. A name inserted or moved here shifts the codes after it and must be
// followed there.
constexpr std::array<const char*, 38> CharacterSetNames = {
    "SQL_ASCII", "EUC_JP",     "EUC_CN",     "EUC_KR",     "EUC_TW",   "JOHAB",   "UTF8",
    "MULE_INTERNAL", "LATIN1", "LATIN2",     "LATIN3",     "LATIN4",   "LATIN5",  "LATIN6",
    "LATIN7",    "LATIN8",     "LATIN9",     "LATIN10",    "WIN1256",  "WIN1258", "WIN874",
    "KOI8",      "WIN1251",    "WIN866",     "ISO_8859_5", "ISO_8859_6", "ISO_8859_7",
    "ISO_8859_8", "SJIS",      "BIG5",       "GBK",        "UHC",      "WIN1250", "GB18030",
    "UNICODE",   "TCVN",       "ALT",        "WIN"};
// One past the last position of the table; NextMultiByteState treats it as a set of single bytes.
constexpr uint8_t OtherCharacterSet = 38;

// Writes three octal digits at all times, so a digit that follows in the text cannot be read as
// part of the escape. A quote, byte 39, gives 0, 4, 7 and so \047.
void AppendOctalEscape(std::string& Out, uint8_t Byte) {
    Out += '\\';
    Out += static_cast<char>('0' + (Byte >> 6));
    Out += static_cast<char>('0' + ((Byte >> 3) & 7));
    Out += static_cast<char>('0' + (Byte & 7));
}

bool IsOctalDigit(char Ch) { return Ch >= '0' && Ch <= '7'; }

// Gives -1 for a character that is no hex digit, since 0 is a digit's value.
int HexValue(char Ch) {
    if (Ch >= '0' && Ch <= '9') return Ch - '0';
    if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
    if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
    return -1;
}

}  // namespace

// An exact match in any case wins. Otherwise the longest table name found inside Name is taken,
// this time with case respected: "X_WIN1251" holds both WIN and WIN1251 and gets the code of
// WIN1251.
uint8_t LookupCharacterSetCode(const std::string& Name) {
    const std::string upper = UpperCase(Name);
    for (size_t i = 0; i < CharacterSetNames.size(); ++i)
        if (upper == CharacterSetNames[i]) return static_cast<uint8_t>(i);
    int found = -1;
    size_t foundLength = 0;
    for (size_t i = 0; i < CharacterSetNames.size(); ++i) {
        const std::string_view name = CharacterSetNames[i];
        if (Name.find(name) != std::string::npos && name.size() >= foundLength) {
            found = static_cast<int>(i);
            foundLength = name.size();
        }
    }
    return found >= 0 ? static_cast<uint8_t>(found) : OtherCharacterSet;
}

// Reads up to the first character that is no digit: "12beta" gives 12, while an empty text or one
// that starts with a sign gives 0.
int32_t LeadingDigitsValue(std::string_view Text) {
    int64_t value = 0;
    for (const char ch : Text) {
        if (ch < '0' || ch > '9') break;
        value = value * 10 + (ch - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the run of
        // digits is; a larger number stops at INT32_MAX.
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

// Judges by the connection's error message alone: an empty one, or no handle, means success and
// the result stays the caller's. On an error the result is cleared here before the throw, so the
// caller must not clear it again.
void RaiseOnPostgreSQLError(IDsConnection* Connection,
                            const IDsPostgreSQLPlainDriverPtr& PlainDriver, PPGconn Handle,
                            TDsLoggingCategory LogCategory, const std::string& LogMessage,
                            PPGresult ResultHandle) {
    // Copied before the rollback below, which runs on the same connection and may replace the
    // message.
    const std::string errorText = Handle ? Trim(std::string(PlainDriver->ErrorMessage(Handle)))
                                         : std::string();
    if (errorText.empty()) return;
    // The SQLSTATE lives in the result, so it has to be read before the result is cleared.
    const std::string statusText =
        ResultHandle ? Trim(PlainDriver->ResultErrorField(ResultHandle,
                                                          PostgreSqlClient::PG_DIAG_SQLSTATE))
                     : std::string();
    if (ResultHandle) PlainDriver->Clear(ResultHandle);
    if (Connection && Connection->GetAutoCommit()) {
        try {
            Connection->Rollback();
        } catch (const std::exception&) {
            // The first error is the one to report.
        }
    }
    DriverManager()->LogError(LogCategory, PlainDriver->GetProtocol(), LogMessage, 0, errorText);
    throw EDsSQLException::CreateWithStatus(statusText, Format(SSQLError1, errorText));
}

// Returns the state after Byte, given the state before it. 0 is a byte on its own or, in UTF8,
// also the last of a character; 2 and above mean more bytes are to come; 1 marks the last byte of
// a character in the other multi-byte sets. In SJIS the bytes 0x95 0x5C give 2, then 1, so the
// second is not taken for a backslash.
int NextMultiByteState(int State, uint8_t Byte, uint8_t CharacterSetCode) {
    // A zero byte ends a character left incomplete, so its state does not reach the text that
    // follows.
    if (Byte == 0) State = 0;
    const int code = CharacterSetCode & 0x7F;
    const bool digit = Byte >= '0' && Byte <= '9';
    switch (code) {
        case 6:   // UTF8
        case 34:  // UNICODE
            if (State < 2 && Byte >= 128) {
                if (Byte >= 252) return 6;
                if (Byte >= 248) return 5;
                if (Byte >= 240) return 4;
                if (Byte >= 224) return 3;
                if (Byte >= 192) return 2;
                return State;
            }
            // The euro sign, 0xE2 0x82 0xAC, goes through 3, 2 and 0. A byte below 128 drops to 0
            // even inside an unfinished character, so a backslash there is still escaped.
            if (State > 2 && Byte >= 128) return State - 1;
            return 0;
        case 28:  // SJIS
            if (State < 2 && Byte > 128 && (Byte <= 159 || Byte >= 224)) return 2;
            if (State == 2) return 1;
            return 0;
        case 2:   // EUC_CN
        case 3:   // EUC_KR
        case 5:   // JOHAB
        case 29:  // BIG5
            if (State < 2 && Byte > 160) return 2;
            if (State == 2) return 1;
            return 0;
        case 30:  // GBK
        case 31:  // UHC
            if (State < 2 && Byte > 127) return 2;
            if (State == 2) return 1;
            return 0;
        case 1:  // EUC_JP
            // A three-byte character starts with 143 and goes through 3, 2, 1; the other lead
            // bytes start a pair at 2.
            if (State < 3 && Byte == 143) return 3;
            if (State == 2) return 1;
            if (Byte == 142 || Byte > 160) return 2;
            return 0;
        case 4:  // EUC_TW
            // A lead byte of 142 opens a four-byte character, counted down 4, 3, 2, 1.
            if (State < 4 && Byte == 142) return 4;
            if (State == 4 && Byte > 160) return 3;
            if ((State == 3 || State < 2) && Byte > 160) return 2;
            if (State == 2) return 1;
            return 0;
        case 33:  // GB18030
            if (State < 2 && Byte > 128) return 2;
            // A digit as second byte marks the four-byte form: 0x81 0x30 0x81 0x30 gives 2, 3, 3,
            // 1. Any other second byte ends a two-byte character.
            if (State == 2) return digit ? 3 : 1;
            if (State == 3) return digit ? 1 : 3;
            return 0;
        default:
            return 0;
    }
}

// Gives the quoted text without an E prefix: O'Neil becomes 'O\047Neil'. Zero bytes and quotes are
// escaped in any state, a backslash only where it is a character of its own.
std::string QuoteTextLiteral(uint8_t CharacterSetCode, std::string_view Text) {
    std::string result;
    result.reserve(Text.size() + 2);
    result += '\'';
    int state = 0;
    for (const char ch : Text) {
        const auto byte = static_cast<uint8_t>(ch);
        // The state must take in this byte before the test below, which asks what the byte itself
        // is.
        state = NextMultiByteState(state, byte, CharacterSetCode);
        if (byte == 0 || byte == '\'' || (byte == '\\' && state == 0))
            AppendOctalEscape(result, byte);
        else
            result += ch;
    }
    result += '\'';
    return result;
}

// Looks at each byte by itself, with no character set, so every backslash is escaped.
std::string QuoteBinaryLiteral(std::string_view Bytes) {
    std::string result;
    result.reserve(Bytes.size() + 2);
    result += '\'';
    for (const char ch : Bytes) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte == 0 || byte == '\'' || byte == '\\')
            AppendOctalEscape(result, byte);
        else
            result += ch;
    }
    result += '\'';
    return result;
}

// Reads both output forms of bytea: hex after \x, and the older escape form. The two cannot be
// confused, as the escape form doubles a backslash in the data.
std::string UnquoteBinaryText(std::string_view Text) {
    std::string result;
    if (Text.size() >= 2 && Text[0] == '\\' && Text[1] == 'x') {
        result.reserve((Text.size() - 2) / 2);
        for (size_t i = 2; i + 1 < Text.size(); i += 2) {
            const int high = HexValue(Text[i]);
            const int low = HexValue(Text[i + 1]);
            // A pair that is not hex ends the reading and what was decoded so far is returned; a
            // single digit left at the end is dropped.
            if (high < 0 || low < 0) break;
            result += static_cast<char>(high * 16 + low);
        }
        return result;
    }
    result.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char ch = Text[i];
        if (ch == '\\' && i + 1 < Text.size()) {
            const char next = Text[i + 1];
            if (next == '\\' || next == '\'') {
                result += next;
                ++i;
                continue;
            }
            // Needs three octal digits after the backslash: \101 gives 64 + 0 + 1 = 65, the letter
            // A. A backslash that starts no known escape is kept as it is.
            if (i + 3 < Text.size() && IsOctalDigit(next) && IsOctalDigit(Text[i + 2]) &&
                IsOctalDigit(Text[i + 3])) {
                result += static_cast<char>(((next - '0') << 6) | ((Text[i + 2] - '0') << 3) |
                                            (Text[i + 3] - '0'));
                i += 3;
                continue;
            }
        }
        result += ch;
    }
    return result;
}

// The large-object mode swaps two types: an oid becomes the binary stream and bytea plain bytes.
// PrepareSQLParam stores a binary stream as a large object in that mode, so bytea has to be told
// apart from it.
TDsSQLType SQLTypeOfPostgreSQLOid(bool OidAsBlob, TPGOid Oid) {
    switch (Oid) {
        case 16: return stBoolean;
        case 17: return OidAsBlob ? stBytes : stBinaryStream;
        case 18: case 19: case 24: return stString;
        case 20: return stLong;
        case 21: return stShort;
        case 22: case 30: return stAsciiStream;
        case 23: return stInteger;
        case 25: return stAsciiStream;
        // An oid is unsigned: its upper half does not fit 32 signed bits.
        case 26: return OidAsBlob ? stBinaryStream : stLong;
        case 651: return stAsciiStream;
        case 700: return stFloat;
        // Money keeps cents beyond the seven digits of a single float.
        case 701: case 790: return stDouble;
        case 1700: return stBigDecimal;
        case 702: case 1114: case 1184: return stTimestamp;
        case 1042: case 1043: case 1186: return stString;
        case 1082: return stDate;
        case 1083: return stTime;
        // A time with its zone and a uuid are written and compared as their
        // text, which the server reads as the column's type; bit strings
        // the same, of any length.
        case 1266: case 2950: return stString;
        case 1560: case 1562: return stAsciiStream;
        default:
            // Reached only by ids with no case of their own.
            if (Oid >= 1000 && Oid <= 1028) return stAsciiStream;
            return stUnknown;
    }
}

// The same mapping by type name, in any case. Nothing ties it to the table by id above, so a
// change to one has to be carried to the other by hand.
TDsSQLType SQLTypeOfPostgreSQLTypeName(bool OidAsBlob, const std::string& TypeName) {
    const std::string name = LowerCase(TypeName);
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == n) return true;
        return false;
    };
    if (is({"interval", "char", "varchar"})) return stString;
    if (name == "text") return stAsciiStream;
    if (name == "oid") return OidAsBlob ? stBinaryStream : stLong;
    if (is({"name", "cidr", "inet", "macaddr"})) return stString;
    if (name == "int2") return stShort;
    if (name == "int4") return stInteger;
    if (name == "int8") return stLong;
    if (name == "float4") return stFloat;
    if (is({"float8", "money"})) return stDouble;
    // A numeric may hold more digits than a double: kept as a decimal.
    if (is({"decimal", "numeric"})) return stBigDecimal;
    if (name == "bool") return stBoolean;
    if (name == "date") return stDate;
    if (name == "time") return stTime;
    if (is({"timetz", "uuid"})) return stString;
    if (is({"bit", "varbit"})) return stAsciiStream;
    if (is({"datetime", "timestamp", "timestamptz", "abstime"})) return stTimestamp;
    if (name == "regproc") return stString;
    if (name == "bytea") return OidAsBlob ? stBytes : stBinaryStream;
    if (name == "bpchar") return stString;
    // PostgreSQL names an array type by its element type with an underscore in front, so arrays
    // are read as text.
    if (is({"int2vector", "oidvector", "_aclitem"}) || (!name.empty() && name[0] == '_'))
        return stAsciiStream;
    return stUnknown;
}

// Rounds Value to cents and succeeds only if no neighbouring cent reads back as the same double.
// 1e16 is refused: doubles lie 2 apart there, so an amount one cent higher gives 1e16 too. Cents
// is set only on success.
bool MoneyCentsOfDouble(double Value, __int128& Cents) {
    // Beyond the type's range; there no double tells cents apart either.
    if (!std::isfinite(Value) || std::fabs(Value) >= 1e17) return false;
    TDsDecimal written;
    if (!TryTextToDecimal(FloatToExactSqlStr(Value), written)) return false;
    // 128 bits are needed: amounts just below 1e17 come to nearly 1e19 cents, more than 64 signed
    // bits hold.
    __int128 cents = written.Unscaled;
    if (written.Scale <= 2) {
        for (int32_t scale = written.Scale; scale < 2; ++scale) cents *= 10;
    } else {
        // Halves away from zero.
        __int128 divisor = 1;
        for (int32_t scale = written.Scale; scale > 2; --scale) divisor *= 10;
        const __int128 rest = cents % divisor;
        cents /= divisor;
        // The remainder has the sign of the amount, so the step does too: 12.345 leaves 1234 and 5
        // and becomes 1235, -12.345 becomes -1235.
        if (2 * (rest < 0 ? -rest : rest) >= divisor) cents += rest < 0 ? -1 : 1;
    }
    for (const int step : {-1, 1})
        if (DecimalToDouble(TDsDecimal{cents + step, 2}) == Value) return false;
    Cents = cents;
    return true;
}

// Tells whether Value stands for exactly the amount in Text. A text that cannot be read, or one
// with more than two decimals, gives false and is not rounded.
bool MoneyHeldByDouble(std::string_view Text, double Value) {
    std::string plain;
    if (!MoneyPlainText(Text, plain)) return false;
    TDsDecimal amount;
    __int128 cents = 0;
    if (!TryTextToDecimal(plain, amount) || amount.Scale > 2 || !MoneyCentsOfDouble(Value, cents)) return false;
    // Brings the amount to cents for the comparison: 12.5 is held as 125 with one decimal and
    // becomes 1250.
    for (int32_t scale = amount.Scale; scale < 2; ++scale) amount.Unscaled *= 10;
    return amount.Unscaled == cents;
}
