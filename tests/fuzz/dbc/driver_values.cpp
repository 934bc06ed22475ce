// The drivers' decoders of the values their client libraries hand back, on
// any bytes (the first byte picks the decoder): SQLite's stored binary text,
// PostgreSQL's text form of binary data, the C-string escapes of MySQL and
// the expressions, DB-Library's money and date-time, catalogue patterns, and
// the texts of moments and durations servers send (MariaDB TIME, PostgreSQL
// intervals and times with zones). Each ends without a fault, and what an
// encoder writes decodes back exactly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/dblib/DsDbcDBLibUtils.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlUtils.h"
#include "dbc/drivers/sqlite/DsDbcSqLiteUtils.h"
#include "support/FuzzSeeds.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The text a server holds for a literal in apostrophes: without them and
// with each doubled apostrophe single.
std::string InsideLiteral(const std::string& literal) {
    Check(literal.size() >= 2 && literal.front() == '\'' && literal.back() == '\'');
    std::string inside;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        inside += literal[i];
        if (literal[i] == '\'') {
            Check(literal[i + 1] == '\'');
            ++i;
        }
    }
    return inside;
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\\x";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace std::string_literals;
    MaybeWriteFuzzSeeds({
        "\0a%0b%%c%"s,
        "\1\\x00ff7f\\\\\\'\\101\\1"s,
        "\2a\\0001\\n\\r\\t\\x\\"s,
        "\3\x80\0\0\0\0\0\0\0"s,
        "\4\xff\xff\xff\xff\x01\0\0\0"s,
        "\5\\_a%b\\\\c_"s,
        "\6-838:59:59.999999"s,
        "\0061 year 2 mons -3 days +04:05:06.5"s,
        "\0062020-02-30 10:00:00"s,
        "\00623:59:59.999999-14:59:59"s,
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 7) {
        case 0:
            (void)DecodeSQLiteBinary(value);
            Check(DecodeSQLiteBinary(InsideLiteral(EncodeSQLiteBinary(value))) == value);
            break;
        case 1:
            (void)UnquoteBinaryText(value);
            Check(UnquoteBinaryText(Hex(value)) == value);
            Check(UnquoteBinaryText(InsideLiteral(QuoteBinaryLiteral(value))) == value);
            break;
        case 2:
            (void)DecodeCString(value);
            Check(DecodeCString(EncodeCString(value)) == value);
            break;
        case 3:
        case 4: {
            uint8_t bytes[8] = {};
            std::memcpy(bytes, value.data(), std::min<size_t>(value.size(), sizeof bytes));
            const std::string money = DBLibMoneyToText(bytes);
            Check(!money.empty());
            (void)DBLibMoneyToDouble(bytes);
            (void)DBLibDateTimeToDateTime(bytes);
            break;
        }
        case 5: {
            // The escape: the text's first one or two characters.
            const std::string escape = value.substr(0, value.empty() ? 0 : 1 + (value[0] & 1));
            const TDsCatalogPattern pattern = ParseCatalogPattern(value, escape);
            if (pattern.IsName) Check(pattern.Name.size() <= value.size());
            break;
        }
        case 6: {
            TDateTime moment = 0;
            (void)TryTextToDateTime(value, moment);
            (void)AnsiSqlDateToDateTime(value);
            // A time with its zone, and the keys of a text set beside itself.
            int64_t key = 0, keyA = 0, keyB = 0;
            (void)TimeWithZoneOf(value, key);
            if (OrderKeysOf(value, value, keyA, keyB)) Check(keyA == keyB);
            int64_t micros = 0;
            if (DurationOf(value, micros)) {
                // A duration spelled "[-]h:mm:ss.ffffff" reads back as itself.
                const uint64_t size = micros < 0 ? 0 - static_cast<uint64_t>(micros) : static_cast<uint64_t>(micros);
                const uint64_t hours = size / 3600000000u;
                if (hours < 1000000000u) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%s%llu:%02llu:%02llu.%06llu", micros < 0 ? "-" : "",
                                  static_cast<unsigned long long>(hours),
                                  static_cast<unsigned long long>(size / 60000000u % 60),
                                  static_cast<unsigned long long>(size / 1000000u % 60),
                                  static_cast<unsigned long long>(size % 1000000u));
                    int64_t again = 0;
                    Check(DurationOf(text, again) && again == micros);
                }
            }
            break;
        }
    }
    return 0;
}
