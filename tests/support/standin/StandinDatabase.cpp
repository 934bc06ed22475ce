// The SQLite core of the stand-in kit: one database file, statements with
// parameters, transactions and the schema questions the catalogue
// emulations ask.
#define SQLITE_ENABLE_COLUMN_METADATA 1
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "StandinKit.h"

namespace standin {

namespace {

// Runs a PRAGMA-style query whose rows are read by the caller.
template <typename F>
void ForEachRow(sqlite3* db, const std::string& sql, F&& each) {
    // On a failed prepare SQLite leaves `st` null, so the throw has nothing to finalize. The
    // message is copied into a string first because SQLite owns the buffer behind
    // `sqlite3_errmsg`.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        throw SqlError(sqlite3_errcode(db), sqlite3_extended_errcode(db), message);
    }
    while (sqlite3_step(st) == SQLITE_ROW) each(st);
    sqlite3_finalize(st);
}

// A NULL column comes back as an empty string, so callers that must tell the two apart check the
// column type first, as `Columns` does for defaults. The text is fetched before its size, since
// fetching may convert the value and the byte count then belongs to the converted form.
std::string Text(sqlite3_stmt* st, int i) {
    const unsigned char* p = sqlite3_column_text(st, i);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<size_t>(sqlite3_column_bytes(st, i)))
             : std::string();
}

// An identifier quoted for SQLite.
std::string Ident(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // An embedded quote is doubled, so the name `a"b` becomes `"a""b"` and cannot end the
        // identifier early.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Text and blobs give the whole number they begin with and ignore the rest: "12abc" is 12, "1e3"
// is 1, and "abc" is 0. A float loses its fraction toward zero, and Null is 0.
int64_t Value::AsInt() const {
    switch (kind) {
        case Integer: return integer;
        case Float: return static_cast<int64_t>(real);
        case Text:
        case Blob: return std::strtoll(bytes.c_str(), nullptr, 10);
        default: return 0;
    }
}

// Works like `AsInt`, but the text may carry a fraction and an exponent, so "1e3" gives 1000 here.
// Text that begins with no number gives 0, as Null does.
double Value::AsFloat() const {
    switch (kind) {
        case Integer: return static_cast<double>(integer);
        case Float: return real;
        case Text:
        case Blob: return std::strtod(bytes.c_str(), nullptr);
        default: return 0;
    }
}

std::string Value::AsText() const {
    switch (kind) {
        case Integer: return std::to_string(integer);
        case Float: {
            // The fewest digits that read back as the same double: 0.1 stays
            // "0.1", and 0.1234567890123456 keeps its sixteenth digit (cut
            // to fifteen, a value read as text came back changed).
            char buf[64];
            // Seventeen significant digits are enough to reproduce a finite double, so the loop
            // ends with an exact text in `buf` even when the two shorter tries fail.
            for (int digits = 15; digits <= 17; ++digits) {
                std::snprintf(buf, sizeof buf, "%.*g", digits, real);
                if (std::strtod(buf, nullptr) == real) break;
            }
            return buf;
        }
        case Text:
        case Blob: return bytes;
        default: return std::string();
    }
}

namespace {

int64_t SchemaVersion(sqlite3* db, const char* schema) {
    int64_t version = -1;
    ForEachRow(db, std::string("PRAGMA ") + schema + ".schema_version",
               [&](sqlite3_stmt* st) { version = sqlite3_column_int64(st, 0); });
    return version;
}

// standin_text_check(value, limit, table, column): 0 for a value of no more
// characters than limit, the error of the connection's message otherwise.
void TextCheck(sqlite3_context* context, int, sqlite3_value** argv) {
    // NULL has no length, so it passes whatever the limit is.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_int(context, 0);
    const bool blob = sqlite3_value_type(argv[0]) == SQLITE_BLOB;
    // A blob's bytes are counted as they are, while other types are read in their text form. The
    // size is asked for afterwards because it describes the form last fetched.
    const void* data = blob ? sqlite3_value_blob(argv[0]) : sqlite3_value_text(argv[0]);
    const int size = sqlite3_value_bytes(argv[0]);
    // An empty value may come with a null pointer, and the size is then forced to 0 so the view
    // covers nothing.
    const std::string_view value(static_cast<const char*>(data), data && size > 0 ? static_cast<size_t>(size) : 0);
    const int64_t limit = sqlite3_value_int64(argv[1]);
    // Characters of UTF-8: every byte but those that continue one.
    int64_t actual = 0;
    // Continuation bytes have the top bits 10. The letter é is C3 A9: C3 masks to C0 and is
    // counted, A9 masks to 80 and is not, so "né" is three bytes but two characters.
    for (const char c : value)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++actual;
    if (actual <= limit) return sqlite3_result_int(context, 0);
    // `LimitTexts` registered its own Database as the user data, so the object has to stay at the
    // same address while the connection is open.
    const auto* database = static_cast<const Database*>(sqlite3_user_data(context));
    const auto text = [&](int i) {
        const unsigned char* p = sqlite3_value_text(argv[i]);
        return std::string(p ? reinterpret_cast<const char*>(p) : "");
    };
    const std::string message = database->LimitMessage()(text(2), text(3), actual, limit);
    // An error result stops the statement whose trigger made this call, so the overlong value is
    // not stored. SQLite copies the message, which lets the local string go away.
    sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

// 25920000 is 86400 seconds times 300 ticks. `Open` hands the addresses of these constants to
// SQLite as collation contexts, so they must outlive any connection; moving them into a function
// as locals would leave dangling pointers.
const int64_t TicksOfDay = 25920000, MinutesOfDay = 1440, NanosecondsOfDay = 86400000000000;

// The moment a text names as its day from 1970-01-01 and the ticks (PerDay
// of them to a day) into that day; nullopt for a text that names none.
std::optional<std::pair<int64_t, int64_t>> MomentOf(const void* data, int length, int64_t perDay) {
    if (!data || length < 0) return std::nullopt;
    const auto value = ParseDateTime(std::string_view(static_cast<const char*>(data), static_cast<size_t>(length)));
    if (!value) return std::nullopt;
    int64_t day = DaysFromCivil(value->year, value->month, value->day);
    // 60LL makes the arithmetic 64-bit before the later factors, which matters for the nanosecond
    // count, far beyond 32 bits.
    const int64_t seconds = (value->hour * 60LL + value->minute) * 60 + value->second;
    // Nanoseconds, whole.
    if (perDay == NanosecondsOfDay) return std::pair{day, seconds * 1000000000 + value->nanosecond};
    const int64_t ms = seconds * 1000 + value->millisecond;
    // Ticks of 1/300 second, the nearest one (which may be the next day's
    // first); minutes, the seconds dropped.
    int64_t tick = perDay == MinutesOfDay ? ms / 60000 : (ms * 300 + 500) / 1000;
    // Rounding can fill the day. 23:59:59.999 is 86399999 ms, and (86399999 * 300 + 500) / 1000 is
    // 25920000, equal to `perDay`, so it becomes tick 0 of the following day. Without the carry
    // that moment would compare as different from the next midnight.
    if (tick >= perDay) {
        ++day;
        tick -= perDay;
    }
    return std::pair{day, tick};
}

// A date-time collation: moments in time order, then the texts that name
// none, by their bytes.
int CompareMoments(void* perDay, int length1, const void* data1, int length2, const void* data2) {
    // The context is one of the per-day constants, which is how one function serves three
    // collations with different precision.
    const int64_t ticks = *static_cast<const int64_t*>(perDay);
    const auto a = MomentOf(data1, length1, ticks), b = MomentOf(data2, length2, ticks);
    // Pairs compare by day and then by tick, so two spellings of one moment are equal, as are two
    // times that fall on the same tick.
    if (a && b) return *a < *b ? -1 : *a > *b ? 1 : 0;
    // Putting moments before other texts keeps the order consistent. Falling back to bytes for a
    // mixed pair could give a cycle among three values, and SQLite's sorting and indexes need a
    // true ordering.
    if (a || b) return a ? -1 : 1;
    const int common = std::memcmp(data1, data2, static_cast<size_t>(std::min(length1, length2)));
    if (common != 0) return common;
    // With equal common bytes the shorter text comes first, so only identical texts of this sort
    // are equal.
    return length1 < length2 ? -1 : length1 > length2 ? 1 : 0;
}

// A number a text names, as its sign, its significant digits (no zero
// first or last) and the power of ten of the place before the first one:
// 0.d1d2... x 10^exponent. Zero has no digits.
struct ExactNumber {
    bool negative = false;
    std::string digits;
    int64_t exponent = 0;
};

// Turns a decimal text into one normal form, so that equal numbers have equal fields however they
// were written. "-0012.50" gives negative, digits "125" and exponent 2, that is -0.125 x 10^2.
// Working on digits instead of a double keeps numbers longer than 17 digits exact.
std::optional<ExactNumber> ReadNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    ExactNumber n;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) n.negative = text[i++] == '-';
    bool wide = false;
    const size_t length = NumberLiteral(text.substr(i), wide);
    // The literal has to reach the end of the trimmed text. Trailing characters make the whole
    // text a non-number rather than a number with leftovers.
    if (length == 0 || i + length != text.size()) return std::nullopt;
    int64_t point = 0;  // digits kept before the point
    bool seenPoint = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            seenPoint = true;
            continue;
        }
        if (n.digits.empty() && text[i] == '0') {
            // A zero between the point and the first significant digit moves that digit one place
            // down. "0.0045" passes two such zeros, so `point` is -2 and the value is 0.45 x
            // 10^-2. Zeros before the point carry no information and are just skipped.
            if (seenPoint) --point;
            continue;
        }
        n.digits += text[i];
        if (!seenPoint) ++point;
    }
    int64_t power = 0;
    if (i < text.size()) {
        ++i;
        const bool down = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        // Bounded: a power past a million names no number of any column.
        for (; i < text.size(); ++i) power = std::min<int64_t>(power * 10 + (text[i] - '0'), 1000000);
        if (down) power = -power;
    }
    while (!n.digits.empty() && n.digits.back() == '0') n.digits.pop_back();
    // A zero returns the default fields, dropping its sign and power, so "-0.00", "0" and "0e5"
    // are the same number.
    if (n.digits.empty()) return ExactNumber{};
    // For "1.5e3" one digit stood before the point and the power is 3, giving exponent 4: 0.15 x
    // 10^4 is 1500.
    n.exponent = point + power;
    return n;
}

// Expects two nonzero numbers and ignores their signs. As the first digit is never zero, the
// larger exponent means the larger number. With equal exponents the digits are fractions, so text
// order is number order: "125" is below "13", as 0.125 is below 0.13, and a prefix is below its
// extension.
int CompareMagnitudes(const ExactNumber& a, const ExactNumber& b) {
    if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
    const int c = a.digits.compare(b.digits);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The number collation: numbers in order, then the texts that name none,
// by their bytes.
int CompareNumbers(void*, int length1, const void* data1, int length2, const void* data2) {
    const auto text = [](const void* data, int length) {
        return std::string_view(static_cast<const char*>(data), length > 0 ? static_cast<size_t>(length) : 0);
    };
    const auto a = ReadNumber(text(data1, length1)), b = ReadNumber(text(data2, length2));
    if (a && b) {
        // Zero is taken out by sign before the magnitudes are compared, because its exponent of 0
        // would otherwise place it above 0.05, whose exponent is -1.
        const bool aZero = a->digits.empty(), bZero = b->digits.empty();
        const int aSign = aZero ? 0 : a->negative ? -1 : 1, bSign = bZero ? 0 : b->negative ? -1 : 1;
        if (aSign != bSign) return aSign < bSign ? -1 : 1;
        if (aSign == 0) return 0;
        const int m = CompareMagnitudes(*a, *b);
        // Among negatives the larger magnitude is the smaller number. For -2 and -10 the
        // magnitudes compare as -1, which is flipped to 1, so -2 sorts later.
        return aSign < 0 ? -m : m;
    }
    // As in `CompareMoments`, a readable value goes before an unreadable one, so that mixed
    // columns still have a single consistent order.
    if (a || b) return a ? -1 : 1;
    const int common = std::memcmp(data1, data2, static_cast<size_t>(std::min(length1, length2)));
    if (common != 0) return common;
    return length1 < length2 ? -1 : length1 > length2 ? 1 : 0;
}

// standin_number(value): a number as the plain decimal text that names it
// exactly (a REAL by its shortest digits that read back as it), so that a
// number is kept one way however it was given; any other value, and a
// number of a power past 400, as it is.
void CanonicalNumber(sqlite3_context* context, int, sqlite3_value** argv) {
    std::string text;
    switch (sqlite3_value_type(argv[0])) {
        case SQLITE_INTEGER: text = std::to_string(sqlite3_value_int64(argv[0])); break;
        case SQLITE_FLOAT: {
            const double v = sqlite3_value_double(argv[0]);
            // Infinity has no decimal digits to write, so it is passed through unchanged.
            if (!std::isfinite(v)) return sqlite3_result_value(context, argv[0]);
            char buf[64];
            for (int digits = 15; digits <= 17; ++digits) {
                // The exponent form prints one digit before the point, hence `digits - 1` for the
                // precision. 0.1 prints as 1.00000000000000e-01, and `ReadNumber` then strips the
                // zeros and works out the place, leading to "0.1".
                std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
                if (std::strtod(buf, nullptr) == v) break;
            }
            text = buf;
            break;
        }
        case SQLITE_TEXT: {
            const unsigned char* p = sqlite3_value_text(argv[0]);
            text.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(argv[0])));
            break;
        }
        default: return sqlite3_result_value(context, argv[0]);
    }
    const auto n = ReadNumber(text);
    // The bound also limits the length of the result: the plain form writes a zero for each empty
    // place, so a short text such as 1e1000000 would otherwise grow to a million characters.
    if (!n || n->exponent > 400 || n->exponent < -400) return sqlite3_result_value(context, argv[0]);
    std::string plain;
    if (n->digits.empty()) {
        plain = "0";
    } else if (n->exponent <= 0) {
        // The digits start after the point. For 0.0045 the exponent is -2, so two zeros are put
        // between "0." and "45".
        plain = "0." + std::string(static_cast<size_t>(-n->exponent), '0') + n->digits;
    } else if (static_cast<size_t>(n->exponent) >= n->digits.size()) {
        // The digits end at or before the units place. 1500 is held as "15" with exponent 4, so
        // two zeros are appended and no point is written.
        plain = n->digits + std::string(static_cast<size_t>(n->exponent) - n->digits.size(), '0');
    } else {
        // The point falls inside the digits: "125" with exponent 2 becomes "12.5". Since the
        // digits have no trailing zeros, the fraction has none either.
        plain = n->digits.substr(0, static_cast<size_t>(n->exponent)) + "." +
                n->digits.substr(static_cast<size_t>(n->exponent));
    }
    if (n->negative && !n->digits.empty()) plain.insert(0, "-");
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because `plain` is destroyed on
    // return.
    sqlite3_result_text(context, plain.c_str(), static_cast<int>(plain.size()), SQLITE_TRANSIENT);
}

// standin_moment_check(value, type): see MomentCheckFunction.
void MomentCheck(sqlite3_context* context, int, sqlite3_value** argv) {
    // The check refuses only texts that name a moment outside the type's range. Values of other
    // types, and texts that name no moment, give 1 like those in range.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_int(context, 1);
    const unsigned char* text = sqlite3_value_text(argv[0]);
    const auto value = ParseDateTime(std::string_view(reinterpret_cast<const char*>(text),
                                                      static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
    if (!value) return sqlite3_result_int(context, 1);
    const unsigned char* type = sqlite3_value_text(argv[1]);
    // Anything other than smalldatetime, including a NULL type, is held to the datetime range.
    const bool small = type && Lower(reinterpret_cast<const char*>(type)) == "smalldatetime";
    const int64_t day = DaysFromCivil(value->year, value->month, value->day);
    const int64_t ms = ((value->hour * 60LL + value->minute) * 60 + value->second) * 1000 + value->millisecond;
    bool held;
    if (small) {
        // The last minute is 2079-06-06 23:59, which 23:59:29.998 rounds to.
        const int64_t last = DaysFromCivil(2079, 6, 6);
        // The final day is cut at 86369999 ms: 23:59:29.998 is 86369998 and is accepted, while
        // 23:59:29.999 is refused because it would round up to a minute past the last one.
        held = day >= DaysFromCivil(1900, 1, 1) && (day < last || (day == last && ms < 86370000 - 1));
    } else {
        held = day >= DaysFromCivil(1753, 1, 1) && value->year <= 9999;
    }
    if (held) return sqlite3_result_int(context, 1);
    const std::string message = std::string("The conversion of a varchar data type to a ") +
                                (small ? "smalldatetime " : "datetime ") + MomentOutOfRange;
    sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

// standin_float4(value): a number as the nearest 4-byte float; any other
// value as it is.
void Float4(sqlite3_context* context, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return sqlite3_result_value(context, argv[0]);
    // Going through float and back drops the digits a 4-byte value cannot hold, so 0.1 becomes
    // about 0.10000000149. Applying it again changes nothing, which the triggers of `GuardTexts`
    // rely on.
    sqlite3_result_double(context, static_cast<double>(static_cast<float>(sqlite3_value_double(argv[0]))));
}

}  // namespace

// Needs an open connection, since the function is registered on it. The callback decides by column
// type which columns are rounded, and it replaces an earlier one.
void Database::RoundFloats(FloatColumnOf isFloat) {
    if (!db_) throw SqlError(SQLITE_MISUSE, SQLITE_MISUSE, "database is not open");
    if (sqlite3_create_function_v2(db_, "standin_float4", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Float4,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(sqlite3_errcode(db_));
    floatOf_ = std::move(isFloat);
    // The schema itself has not changed, so without this reset `GuardTexts` could return early and
    // leave triggers that know nothing of the new callback.
    guardedMain_ = guardedTemp_ = -1;
    GuardTexts();
}

// Works like `RoundFloats`, for character limits. The function is registered with this object as
// its context, and `TextCheck` fetches the message builder through it when a value is too long.
void Database::LimitTexts(TextLimitOf limitOf, TextLimitMessage message) {
    if (!db_) throw SqlError(SQLITE_MISUSE, SQLITE_MISUSE, "database is not open");
    if (sqlite3_create_function_v2(db_, "standin_text_check", 4, SQLITE_UTF8, this, TextCheck, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        Fail(sqlite3_errcode(db_));
    limitOf_ = std::move(limitOf);
    limitMessage_ = std::move(message);
    guardedMain_ = guardedTemp_ = -1;
    GuardTexts();
}

// Keeps temporary triggers in step with the tables of the main schema. `ExecuteOne` calls it
// before preparing a statement, so a table made by one statement is guarded before the next one
// writes to it. Being temporary, the triggers are not written to the database file.
void Database::GuardTexts() {
    if (!db_) return;
    // The usual path ends here. Both versions are checked because the tables live in main and the
    // triggers in temp, and a change to either may leave the guards incomplete.
    if (SchemaVersion(db_, "main") == guardedMain_ && SchemaVersion(db_, "temp") == guardedTemp_) return;
    // Goes straight to `sqlite3_exec`, because `ExecuteOne` would call `GuardTexts` again and
    // recurse.
    const auto run = [this](const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        if (rc != SQLITE_OK) throw SqlError(rc & 0xff, rc, message);
    };
    // IF EXISTS is needed because a trigger may already have gone, for instance together with a
    // dropped table.
    for (const std::string& name : guards_) run("DROP TRIGGER IF EXISTS temp." + Ident(name));
    guards_.clear();
    for (const TableInfo& table : Tables()) {
        // Views store no rows, and tables whose names begin with STANDIN_ in any letter case are
        // left unguarded.
        if (table.type != "TABLE" || Upper(table.name).rfind("STANDIN_", 0) == 0) continue;
        const std::string on = "main." + Ident(table.name);
        std::string checks;
        for (const ColumnInfo& column : Columns(table.name)) {
            // Exact number columns are recognised by their declared text and get their trigger
            // even if no float callback was set. That is why `Open` registers `standin_number`
            // itself.
            const bool exact = Upper(column.declared).find(ExactNumberStorage) != std::string::npos;
            if ((floatOf_ && floatOf_(column.type)) || exact) {
                // SQLite cannot change NEW: the row is rounded (a wide
                // number written as its plain text, compared as texts, not
                // by the column's collation) once stored (a trigger names
                // the table it updates unqualified).
                const std::string c = Ident(column.name),
                                  rounded = std::string(exact ? "standin_number" : "standin_float4") + "(NEW." + c + ")";
                for (const std::string& event : {std::string("INSERT"), "UPDATE OF " + c}) {
                    // The number of guards so far serves as a suffix. Each created trigger is
                    // added to the list, so the names do not repeat.
                    const std::string name = "standin_float_" + std::to_string(guards_.size());
                    // The WHEN test skips rows already in the right form, and it also ends the
                    // chain: the UPDATE made after an insert can fire the update trigger, but the
                    // stored value then equals its rounded form. IS NOT treats two NULLs as equal,
                    // so a NULL is left alone.
                    run("CREATE TEMP TRIGGER " + Ident(name) + " AFTER " + event + " ON " + on + " WHEN NEW." + c +
                        " IS NOT " + rounded + " COLLATE BINARY BEGIN UPDATE " + Ident(table.name) + " SET " + c + " = " + rounded +
                        " WHERE rowid = NEW.rowid; END");
                    guards_.push_back(name);
                }
            }
            if (!limitOf_) continue;
            const std::optional<int64_t> limit = limitOf_(column.type, column.declared);
            // No limit, or one of zero or less, means the column's length is not checked.
            if (!limit || *limit <= 0) continue;
            const auto check = [&](const std::string& value) {
                return "standin_text_check(" + value + ", " + std::to_string(*limit) + ", " +
                       QuoteLiteral(table.name) + ", " + QuoteLiteral(column.name) + ")";
            };
            const std::string value = "NEW." + Ident(column.name);
            // Insert checks are gathered into one list for a single trigger per table, while
            // updates get a trigger per column so that only the columns being set are examined.
            checks += (checks.empty() ? "" : ", ") + check(value);
            // A value an update leaves as it was is not given anew.
            const std::string name = "standin_text_" + std::to_string(guards_.size());
            run("CREATE TEMP TRIGGER " + Ident(name) + " BEFORE UPDATE OF " + Ident(column.name) + " ON " + on +
                " WHEN " + value + " IS NOT OLD." + Ident(column.name) + " BEGIN SELECT " + check(value) + "; END");
            guards_.push_back(name);
        }
        if (checks.empty()) continue;
        const std::string name = "standin_text_" + std::to_string(guards_.size());
        // The SELECT is run just for its side effect: a check that fails raises an error before
        // the row is stored. For two limited columns it holds two calls separated by a comma.
        run("CREATE TEMP TRIGGER " + Ident(name) + " BEFORE INSERT ON " + on + " BEGIN SELECT " + checks + "; END");
        guards_.push_back(name);
    }
    // Read after the triggers are made, because creating them changes the temp version itself.
    // Versions taken earlier would never match, and each statement would rebuild the guards.
    guardedMain_ = SchemaVersion(db_, "main");
    guardedTemp_ = SchemaVersion(db_, "temp");
}

Database::~Database() { Close(); }

// Always throws. The text comes from the connection's latest error, so call it before anything
// else uses the connection. The low byte is the primary code: 2067, a unique constraint failure,
// becomes 19, a constraint failure in general, while the extended code is kept beside it.
void Database::Fail(int code) const {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    throw SqlError(code & 0xff, db_ ? sqlite3_extended_errcode(db_) : code, message);
}

void Database::Open(const std::string& file) {
    // Reopening drops the previous connection first, so if the new file cannot be opened the
    // object is left closed.
    Close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually supplies a handle even when opening fails. It holds the error text and
        // still has to be closed, in that order.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (db) sqlite3_close(db);
        throw SqlError(rc & 0xff, rc, message);
    }
    db_ = db;
    file_ = file;
    // A lock held by another connection is waited for up to 5000 ms before the statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);
    // SQLite keeps this setting per connection and normally starts with it off, so it has to be
    // repeated at each opening.
    ExecuteAll("PRAGMA foreign_keys = ON");
    // Collations also belong to the connection and not to the file. A table whose columns name one
    // of them cannot be sorted or searched by it until it is registered again.
    for (const auto& [name, perDay] : {std::pair{DateTimeCollation, &TicksOfDay},
                                       std::pair{SmallDateTimeCollation, &MinutesOfDay},
                                       std::pair{TimestampCollation, &NanosecondsOfDay}})
        if (sqlite3_create_collation_v2(db_, name, SQLITE_UTF8, const_cast<int64_t*>(perDay), CompareMoments,
                                        nullptr) != SQLITE_OK)
            Fail(sqlite3_errcode(db_));
    if (sqlite3_create_collation_v2(db_, NumberCollation, SQLITE_UTF8, nullptr, CompareNumbers, nullptr) !=
        SQLITE_OK)
        Fail(sqlite3_errcode(db_));
    if (sqlite3_create_function_v2(db_, "standin_number", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   CanonicalNumber, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(sqlite3_errcode(db_));
    if (sqlite3_create_function_v2(db_, MomentCheckFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   MomentCheck, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(sqlite3_errcode(db_));
}

void Database::Close() {
    // The v2 form tolerates statements that are still unfinalized, and the connection is then
    // freed once they are gone. Clearing the pointer makes a second call harmless, which `Open`
    // and the destructor depend on.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

Outcome Database::ExecuteOne(std::string_view text, size_t& consumed,
                             const std::vector<Value>& params) {
    // With an empty binder, named parameters are bound as NULL and only the positional ones take
    // values from `params`.
    return ExecuteOne(text, consumed, params, NameBinder());
}

Outcome Database::ExecuteOne(std::string_view text, size_t& consumed,
                             const std::vector<Value>& params, const NameBinder& names) {
    if (!db_) throw SqlError(SQLITE_MISUSE, SQLITE_MISUSE, "database is not open");
    // The prepare call takes the length as an int, so a longer text would be cut or turned
    // negative by the cast.
    if (text.size() > static_cast<size_t>(INT32_MAX))
        throw SqlError(SQLITE_TOOBIG, SQLITE_TOOBIG, "statement too long");
    GuardTexts();
    Outcome out;
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, text.data(), static_cast<int>(text.size()), &st, &tail);
    if (rc != SQLITE_OK) Fail(rc);
    // SQLite compiles one statement and points `tail` just past it. The difference tells the
    // caller where the next begins, and it is set even when the text held nothing to run.
    consumed = static_cast<size_t>(tail - text.data());
    if (!st) return out;  // blanks and comments only
    // `Fail` may throw from the binding and stepping below, and this releases the statement on
    // those paths too. The exception has its message by then, as it is built before the destructor
    // runs.
    struct Finalizer {
        sqlite3_stmt* s;
        ~Finalizer() { sqlite3_finalize(s); }
    } finalizer{st};

    const int placeholders = sqlite3_bind_parameter_count(st);
    size_t positional = 0;
    for (int i = 1; i <= placeholders; ++i) {
        const char* name = sqlite3_bind_parameter_name(st, i);
        std::optional<Value> named;
        const Value* v = nullptr;
        // A bare ? has no name and ?3 has one starting with a question mark; both go by index. For
        // a statement with just ?3 the count is 3, so the third value reaches it. Other names lose
        // their leading sign before the binder sees them, and a name used twice is one index,
        // asked for once.
        if (name && name[0] != '?') {
            if (names) named = names(std::string_view(name + 1));
            if (named) v = &*named;
        } else {
            // Too few values is not an error: the parameters left over are bound as NULL. Named
            // parameters do not advance this position.
            v = positional < params.size() ? &params[positional] : nullptr;
            ++positional;
        }
        int b = SQLITE_OK;
        if (!v || v->kind == Value::Null) b = sqlite3_bind_null(st, i);
        else if (v->kind == Value::Integer) b = sqlite3_bind_int64(st, i, v->integer);
        else if (v->kind == Value::Float) b = sqlite3_bind_double(st, i, v->real);
        else if (v->kind == Value::Text)
            b = sqlite3_bind_text64(st, i, v->bytes.data(), v->bytes.size(), SQLITE_TRANSIENT,
                                    SQLITE_UTF8);
        else
            b = sqlite3_bind_blob64(st, i, v->bytes.data(), v->bytes.size(), SQLITE_TRANSIENT);
        if (b != SQLITE_OK) Fail(b);
    }

    const int columns = sqlite3_column_count(st);
    out.hasColumns = columns > 0;
    for (int i = 0; i < columns; ++i) {
        Column c;
        c.name = sqlite3_column_name(st, i) ? sqlite3_column_name(st, i) : "";
        // Only a result column taken directly from a table column has a declared type, table and
        // origin. An expression such as a + 1 gives null pointers, kept here as empty strings.
        const char* decl = sqlite3_column_decltype(st, i);
        c.declared = decl ? decl : "";
        c.type = ParseDeclaredType(c.declared);
        const char* table = sqlite3_column_table_name(st, i);
        const char* origin = sqlite3_column_origin_name(st, i);
        c.table = table ? table : "";
        c.origin = origin ? origin : "";
        out.rows.columns.push_back(std::move(c));
    }
    // The counter runs for the connection's whole life, so this statement's share is the
    // difference from the value taken before the first step.
    const int before = sqlite3_total_changes(db_);
    for (;;) {
        const int s = sqlite3_step(st);
        if (s == SQLITE_DONE) break;
        if (s != SQLITE_ROW) Fail(s);
        std::vector<Value> row(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            Value& v = row[static_cast<size_t>(i)];
            // The type is asked for before the value is read, because reading a column in another
            // form can convert it. A NULL leaves the default Value in place.
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: v = Value::Int(sqlite3_column_int64(st, i)); break;
                case SQLITE_FLOAT: v = Value::Real(sqlite3_column_double(st, i)); break;
                case SQLITE_TEXT: v = Value::Str(Text(st, i)); break;
                case SQLITE_BLOB: {
                    const void* p = sqlite3_column_blob(st, i);
                    const int n = sqlite3_column_bytes(st, i);
                    v = Value::Bin(p ? std::string(static_cast<const char*>(p),
                                                   static_cast<size_t>(n))
                                     : std::string());
                    break;
                }
                default: break;
            }
            Column& c = out.rows.columns[static_cast<size_t>(i)];
            // A column's storage is taken from its first value that is not NULL, and later rows do
            // not change it. If there is none it stays Null.
            if (c.storage == Value::Null) c.storage = v.kind;
        }
        out.rows.rows.push_back(std::move(row));
    }
    if (!sqlite3_stmt_readonly(st) && columns == 0) {
        // INSERT, UPDATE and DELETE change rows; DDL and transaction
        // statements do not count.
        const std::string_view head = text.substr(0, consumed);
        // Eight characters cover the longest keyword tested, REPLACE, and upper case makes the
        // test independent of how the statement was typed.
        const std::string up = Upper(Trim(head).substr(0, 8));
        out.changedRows = up.rfind("INSERT", 0) == 0 || up.rfind("UPDATE", 0) == 0 ||
                          up.rfind("DELETE", 0) == 0 || up.rfind("REPLACE", 0) == 0 ||
                          up.rfind("WITH", 0) == 0;
        out.changes = out.changedRows ? sqlite3_total_changes(db_) - before : 0;
    }
    return out;
}

// Runs the first statement of the text. Whatever follows it is not run, and its position is not
// reported, so use `ExecuteAll` for scripts.
Outcome Database::Execute(std::string_view sql, const std::vector<Value>& params) {
    size_t consumed = 0;
    return ExecuteOne(sql, consumed, params);
}

// Runs a script statement by statement, discarding rows. An error throws out of the loop, leaving
// earlier statements done unless a surrounding transaction is rolled back.
void Database::ExecuteAll(std::string_view sql) {
    while (!sql.empty()) {
        size_t consumed = 0;
        ExecuteOne(sql, consumed);
        // A step that used up no text would repeat forever.
        if (consumed == 0) break;
        sql.remove_prefix(consumed);
    }
}

// SQLite does not nest BEGIN, so calling this inside an open transaction throws.
void Database::Begin() { ExecuteAll("BEGIN"); }
void Database::Commit() {
    // COMMIT outside a transaction is an error in SQLite. The test makes a repeated call harmless,
    // also after SQLite has ended the transaction by itself on a serious error. `Rollback` does
    // the same.
    if (InTransaction()) ExecuteAll("COMMIT");
}
void Database::Rollback() {
    if (InTransaction()) ExecuteAll("ROLLBACK");
}
// SQLite turns autocommit off for the length of an explicit transaction, so 0 means one is open. A
// closed database reports none.
bool Database::InTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

int64_t Database::LastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int64_t Database::TotalChanges() const { return db_ ? sqlite3_total_changes64(db_) : 0; }

std::vector<Database::TableInfo> Database::Tables(std::string_view pattern, char escape) const {
    std::vector<TableInfo> out;
    // The underscore is escaped because LIKE takes it for any single character; unescaped, a user
    // table named sqliteX would be hidden along with SQLite's own. Tables come before views, each
    // group by name.
    ForEachRow(db_,
               "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') "
               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type, name",
               [&](sqlite3_stmt* st) {
                   // The type is put in upper case, the form `GuardTexts` compares with. The
                   // pattern is applied here by `LikeMatch` so that the caller's escape character
                   // is honoured.
                   TableInfo t{Text(st, 0), Upper(Text(st, 1))};
                   if (LikeMatch(pattern, t.name, escape)) out.push_back(std::move(t));
               });
    return out;
}

std::vector<Database::ColumnInfo> Database::Columns(std::string_view table) const {
    std::vector<ColumnInfo> out;
    int pkCount = 0;
    ForEachRow(db_, "PRAGMA table_info(" + Ident(table) + ")", [&](sqlite3_stmt* st) {
        ColumnInfo c;
        // SQLite numbers columns from 0, and positions here start at 1.
        c.position = sqlite3_column_int(st, 0) + 1;
        c.name = Text(st, 1);
        c.declared = Text(st, 2);
        c.type = ParseDeclaredType(c.declared);
        c.notNull = sqlite3_column_int(st, 3) != 0;
        // Set only when the column has a default, so a missing one remains distinct from one whose
        // text is empty.
        if (sqlite3_column_type(st, 4) != SQLITE_NULL) c.defaultValue = Text(st, 4);
        // This is the column's place in the primary key, counted from 1, or 0 outside it. The
        // count of such columns later tells a lone key from a composite one, where an INTEGER
        // column is not the row id.
        c.primaryKey = sqlite3_column_int(st, 5);
        if (c.primaryKey > 0) ++pkCount;
        c.identity = c.type.identity;
        out.push_back(std::move(c));
    });
    // A lone INTEGER PRIMARY KEY column is SQLite's row id: numbered by the
    // database like an identity column.
    if (pkCount == 1)
        for (ColumnInfo& c : out)
            if (c.primaryKey == 1 && Upper(Trim(c.declared)).rfind("INTEGER", 0) == 0)
                c.identity = true;
    return out;
}

// Lists the names in key order, which can differ from column order. With columns a and b and
// PRIMARY KEY (b, a), b has place 1 and a has place 2, so the result is b, a. The search stops at
// the first place nobody holds, so a table without a key gives an empty list.
std::vector<std::string> Database::PrimaryKey(std::string_view table) const {
    std::vector<ColumnInfo> cols = Columns(table);
    std::vector<std::string> out;
    for (int seq = 1;; ++seq) {
        bool found = false;
        for (const ColumnInfo& c : cols)
            if (c.primaryKey == seq) {
                out.push_back(c.name);
                found = true;
            }
        if (!found) break;
    }
    return out;
}

std::vector<Database::ForeignKeyInfo> Database::ForeignKeys(std::string_view table) const {
    std::vector<ForeignKeyInfo> out;
    ForEachRow(db_, "PRAGMA foreign_key_list(" + Ident(table) + ")", [&](sqlite3_stmt* st) {
        ForeignKeyInfo f;
        // SQLite gives the columns of one foreign key the same id, so they share a generated name
        // such as FK_Orders_0 and are told apart by their sequence.
        const int id = sqlite3_column_int(st, 0);
        f.sequence = sqlite3_column_int(st, 1) + 1;
        f.table = std::string(table);
        f.name = "FK_" + f.table + "_" + std::to_string(id);
        f.refTable = Text(st, 2);
        f.column = Text(st, 3);
        f.refColumn = Text(st, 4);
        f.onUpdate = Text(st, 5);
        f.onDelete = Text(st, 6);
        out.push_back(std::move(f));
    });
    // A key declared as REFERENCES t without columns points to that table's primary key and has no
    // column name here. It is filled in by position: the second column of the key takes the second
    // of `PrimaryKey`. When the parent has fewer, the name stays empty.
    for (ForeignKeyInfo& f : out)
        if (f.refColumn.empty()) {
            const std::vector<std::string> pk = PrimaryKey(f.refTable);
            if (static_cast<size_t>(f.sequence) <= pk.size()) f.refColumn = pk[f.sequence - 1];
        }
    return out;
}

std::vector<Database::IndexInfo> Database::Indexes(std::string_view table) const {
    struct Entry {
        std::string name;
        bool unique;
        bool pk;
    };
    std::vector<Entry> lists;
    // The index list is read to its end before the columns of any index are queried. The origin
    // text "pk" marks an index made for a PRIMARY KEY; a lone INTEGER PRIMARY KEY is the row id
    // itself and has no index to list.
    ForEachRow(db_, "PRAGMA index_list(" + Ident(table) + ")", [&](sqlite3_stmt* st) {
        lists.push_back({Text(st, 1), sqlite3_column_int(st, 2) != 0, Text(st, 3) == "pk"});
    });
    std::vector<IndexInfo> out;
    // The result has one entry per indexed column, so an index on two columns appears twice with
    // sequences 1 and 2. A position that holds an expression has no column name and gets an empty
    // one.
    for (const Entry& e : lists)
        ForEachRow(db_, "PRAGMA index_info(" + Ident(e.name) + ")", [&](sqlite3_stmt* st) {
            IndexInfo i;
            i.name = e.name;
            i.table = std::string(table);
            i.unique = e.unique;
            i.primaryKey = e.pk;
            i.sequence = sqlite3_column_int(st, 0) + 1;
            i.column = Text(st, 2);
            out.push_back(std::move(i));
        });
    return out;
}

}  // namespace standin
