// The stand-in kit: what every stand-in client library of the tests reuses.
//
// A stand-in client library is a shared object built under tests/support/
// that exports a vendor's entry points with the vendor's calling shapes and
// keeps its data in a real SQLite database file, so a driver that loads it by
// name is tested as it runs against the vendor's library.
//
// How to write one:
//   1. In a CMakeLists.txt under tests/support/, build it with
//        quorvia_standin_library(<target> SOURCES a.cpp b.cpp
//                                [DEFINITIONS NAME=VALUE ...] [OUTPUT_NAME name])
//      which makes a SHARED library linked with this kit and libsqlite3.
//      Only the names marked STANDIN_EXPORT are exported; the kit's own
//      symbols stay hidden, so two stand-ins can be loaded in one process.
//      The target's file is $<TARGET_FILE:target>; a test program gets it
//      through a compile definition or an environment variable and puts it
//      in front of the driver's loader list (the drivers read an environment
//      variable for that).
//   2. Define each entry point as
//        extern "C" STANDIN_EXPORT int vendor_call(...) { ... }
//      with the structs shared with the driver taken from the driver's own
//      project header (never redefined here).
//   3. Keep one standin::Database per vendor connection: Open(file) opens
//      or creates the SQLite file, so rows persist across connections to
//      the same file. Run one statement of a batch with ExecuteOne (it
//      tells how far it read), a single statement with Execute, and use
//      Begin / Commit / Rollback for the vendor's transaction calls.
//   4. Describe result columns with ParseDeclaredType (the column's declared
//      SQL type as written in CREATE TABLE: base name, length, precision,
//      scale, identity) and encode values in the vendor's native layout.
//   5. Recognise the vendor SQL a driver sends that SQLite lacks with a
//      VendorSql<Context> router (a bounded list of anchored patterns, each
//      with a handler); text no pattern matches runs as SQL.
//   6. Turn a failure (standin::SqlError, carrying SQLite's code, extended
//      code and text) into the vendor's error number with an ErrorMap table.
//   7. Answer catalogue procedures and views from Database::Tables, Columns,
//      PrimaryKey, ForeignKeys and Indexes, filtering names with
//      LikeMatch (the SQL LIKE wildcards % and _, with an escape character).
//   8. Date and time values: ParseDateTime reads the texts SQLite keeps
//      ("yyyy-mm-dd hh:mm:ss.fff", a date or a time alone) and
//      DaysFromCivil / CivilFromDays convert to and from day numbers. A
//      date-time column declared with one of the kit's date-time collations
//      compares moments, not texts.
//
// Untrusted input: every length handed over by a caller is checked by the
// stand-in before use; the kit bounds what it reads by the given sizes.
//
// Shutdown: a driver may call the library's exit entry point from its own
// static destructors, after the stand-in's statics are gone; keep state that
// such a call touches in objects that are never destroyed
// (static auto* x = new ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#define STANDIN_EXPORT __attribute__((visibility("default")))

struct sqlite3;
struct sqlite3_stmt;

namespace standin {

// ---- values and rows ------------------------------------------------------

struct Value {
    enum Kind { Null, Integer, Float, Text, Blob };
    Kind kind = Null;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;  // Text (UTF-8) or Blob

    static Value Int(int64_t v) { Value r; r.kind = Integer; r.integer = v; return r; }
    static Value Real(double v) { Value r; r.kind = Float; r.real = v; return r; }
    static Value Str(std::string v) { Value r; r.kind = Text; r.bytes = std::move(v); return r; }
    static Value Bin(std::string v) { Value r; r.kind = Blob; r.bytes = std::move(v); return r; }
    bool IsNull() const { return kind == Null; }
    // The value as an integer, a float or a text, converted the SQLite way.
    int64_t AsInt() const;
    double AsFloat() const;
    std::string AsText() const;
};

// A declared column type as written in CREATE TABLE, e.g. "char(5)",
// "numeric(10,2)", "int identity", "varchar(max)".
struct DeclaredType {
    std::string name;   // upper case, blanks folded: "CHAR", "DOUBLE PRECISION"
    int length = -1;    // first number in parentheses (-1 when none, or "max")
    int precision = -1; // the same first number, for numeric types
    int scale = -1;     // second number in parentheses
    bool identity = false;  // "identity" or "autoincrement" follows the type
    bool unsignedFlag = false;
};
DeclaredType ParseDeclaredType(std::string_view declared);

struct Column {
    std::string name;
    std::string declared;     // the declared type text, empty for an expression
    DeclaredType type;        // parsed from declared
    std::string table;        // originating table, empty for an expression
    std::string origin;       // originating column name
    // The SQLite storage class of the first non-null value (Value::Kind),
    // Null when every value is null: what an expression column holds.
    Value::Kind storage = Value::Null;
};

struct Rows {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

// The characters (of UTF-8) a text column holds by its declared type, as a
// stand-in reads it (nullopt: any number).
using TextLimitOf = std::function<std::optional<int64_t>(const DeclaredType& type, std::string_view declared)>;
// The vendor's error text for a value of Actual characters given to Column
// of Table, which holds Limit.
using TextLimitMessage = std::function<std::string(std::string_view table, std::string_view column,
                                                   int64_t actual, int64_t limit)>;

// The result of one statement.
struct Outcome {
    bool hasColumns = false;  // a statement that returns rows (even none)
    Rows rows;
    int64_t changes = 0;      // rows changed by an INSERT, UPDATE or DELETE
    bool changedRows = false; // the statement was an INSERT, UPDATE or DELETE
};

// A failed SQLite call: SQLite's primary and extended result codes and its text.
class SqlError : public std::runtime_error {
public:
    SqlError(int code, int extended, const std::string& message)
        : std::runtime_error(message), code(code), extended(extended) {}
    int code;
    int extended;
};

// ---- the SQLite core ------------------------------------------------------

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when missing) the database file; raises SqlError.
    void Open(const std::string& file);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& File() const { return file_; }

    // Runs the first statement of text with the given parameters (bound
    // 1-based to "?" placeholders) and tells through consumed how many bytes
    // of text it read (0 when text holds only blanks and comments, then the
    // outcome is empty). Raises SqlError.
    Outcome ExecuteOne(std::string_view text, size_t& consumed,
                       const std::vector<Value>& params = {});
    // The same, binding named placeholders ("@name", ":name", "$name") to
    // what names answers for the name without its mark; nullopt or no
    // binder binds NULL. "?" placeholders take params in order.
    using NameBinder = std::function<std::optional<Value>(std::string_view name)>;
    Outcome ExecuteOne(std::string_view text, size_t& consumed, const std::vector<Value>& params,
                       const NameBinder& names);
    // Runs one statement; raises SqlError.
    Outcome Execute(std::string_view sql, const std::vector<Value>& params = {});
    // Runs every statement of the text, dropping the rows.
    void ExecuteAll(std::string_view sql);

    void Begin();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    int64_t LastInsertRowId() const;
    int64_t TotalChanges() const;

    // ---- catalogue helpers (from SQLite's schema) ----
    struct TableInfo {
        std::string name;
        std::string type;  // "TABLE" or "VIEW"
    };
    struct ColumnInfo {
        int position = 0;  // 1-based
        std::string name;
        std::string declared;
        DeclaredType type;
        bool notNull = false;
        std::optional<std::string> defaultValue;
        int primaryKey = 0;   // position in the primary key, 0 when not in it
        bool identity = false;  // INTEGER PRIMARY KEY, or declared identity
    };
    struct ForeignKeyInfo {
        std::string name;        // "FK_<table>_<n>" when unnamed
        std::string table;       // the referencing table
        std::string column;
        std::string refTable;
        std::string refColumn;   // empty: the referenced table's primary key
        int sequence = 0;        // 1-based position in the key
        std::string onUpdate, onDelete;  // "CASCADE", "NO ACTION", ...
    };
    struct IndexInfo {
        std::string name;
        std::string table;
        bool unique = false;
        bool primaryKey = false;
        int sequence = 0;  // 1-based position of the column in the index
        std::string column;
    };
    // Tables and views whose names match the pattern (LIKE, case-insensitive);
    // SQLite's own tables are left out.
    // The tables and views whose name matches the LIKE pattern (with the
    // escape character escape, none when 0).
    std::vector<TableInfo> Tables(std::string_view pattern = "%", char escape = 0) const;
    std::vector<ColumnInfo> Columns(std::string_view table) const;
    std::vector<std::string> PrimaryKey(std::string_view table) const;
    std::vector<ForeignKeyInfo> ForeignKeys(std::string_view table) const;
    std::vector<IndexInfo> Indexes(std::string_view table) const;

    sqlite3* Handle() const { return db_; }

    // From now on a statement of this connection that stores a text longer
    // than its column holds (by LimitOf) fails with a SqlError of Message's
    // text, and stores nothing, as the vendor's server refuses it: SQLite
    // keeps a text of any length. A text already stored stays; only a
    // value given anew is checked. The checks are temporary triggers of
    // this connection, made again whenever the schema has changed, so that
    // a test's own connection to the file may still store what it likes.
    void LimitTexts(TextLimitOf limitOf, TextLimitMessage message);

    // From now on a number this connection stores in a column that IsFloat
    // names (by its declared type) is kept as the 4-byte float the vendor's
    // server keeps there (1.2 as 1.2000000476837158), also when an update
    // gives it anew; SQLite keeps a double. Made as LimitTexts' checks are.
    using FloatColumnOf = std::function<bool(const DeclaredType& type)>;
    void RoundFloats(FloatColumnOf isFloat);

private:
    [[noreturn]] void Fail(int code) const;
    // Makes the checks of LimitTexts and the roundings of RoundFloats
    // again where the schema has changed since they were made.
    void GuardTexts();
    sqlite3* db_ = nullptr;
    std::string file_;
    TextLimitOf limitOf_;
    TextLimitMessage limitMessage_;
    FloatColumnOf floatOf_;
    // The schema versions (main, temp) the checks were made at; the names
    // of the triggers made.
    int64_t guardedMain_ = -1, guardedTemp_ = -1;
    std::vector<std::string> guards_;

public:
    // For the checks' SQL function.
    const TextLimitMessage& LimitMessage() const { return limitMessage_; }
};

// The SQL LIKE match: % any run, _ one character, escape (when not 0)
// makes the next character literal; letter case is ignored for ASCII.
bool LikeMatch(std::string_view pattern, std::string_view text, char escape = 0);

// ---- error mapping --------------------------------------------------------

// A table from SQLite failures to a vendor's error numbers. The first entry
// whose code (primary or extended, 0 = any) matches and whose text fragment
// (empty = any) occurs in the message wins; fallback otherwise.
struct ErrorRule {
    int sqliteCode;
    std::string_view fragment;
    int vendorCode;
};
struct ErrorMap {
    std::vector<ErrorRule> rules;
    int fallback;
    int Map(int code, int extended, std::string_view message) const;
    int Map(const SqlError& e) const { return Map(e.code, e.extended, e.what()); }
};

// ---- vendor SQL router ----------------------------------------------------

// A bounded list of vendor statements a stand-in recognises. Each pattern is
// anchored at the start of the remaining batch text and matched without
// letter case; the handler gets the match and the stand-in's context and
// answers whether it handled the statement. The match length is what the
// statement consumed.
template <typename Context>
class VendorSql {
public:
    using Handler = std::function<bool(const std::cmatch&, Context&)>;
    void Add(const std::string& pattern, Handler handler) {
        entries_.push_back({std::regex(pattern, std::regex::icase | std::regex::ECMAScript),
                            std::move(handler)});
    }
    // Tries each pattern on text; consumed gets the match length when one
    // handled it.
    bool Try(std::string_view text, Context& context, size_t& consumed) const {
        for (const Entry& e : entries_) {
            std::cmatch m;
            if (std::regex_search(text.data(), text.data() + text.size(), m, e.pattern,
                                  std::regex_constants::match_continuous) &&
                e.handler(m, context)) {
                consumed = static_cast<size_t>(m.length(0));
                return true;
            }
        }
        return false;
    }

private:
    struct Entry {
        std::regex pattern;
        Handler handler;
    };
    std::vector<Entry> entries_;
};

// Skips blanks, ";" separators and SQL comments ("--" lines, "/* */" blocks).
size_t SkipSeparators(std::string_view text, size_t from = 0);

// ---- text, date and time helpers -------------------------------------------

std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
std::string Trim(std::string_view text);
// The text in single quotes with single quotes inside doubled.
std::string QuoteLiteral(std::string_view text);

struct DateTime {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    // The whole fraction of the second to the nanosecond (millisecond is
    // its first three digits).
    int nanosecond = 0;
};
// Reads "yyyy-mm-dd[ hh:mm[:ss[.fff]]]", "yyyy-mm-ddThh:mm...", the compact
// "yyyymmdd[ hh:mm[:ss[:fff]]]" or a time alone "hh:mm[:ss[.fff]]" (then the
// date is 1900-01-01); the fraction may follow "." or ":" and is read to
// the nanosecond (digits past the ninth dropped). nullopt otherwise.
std::optional<DateTime> ParseDateTime(std::string_view text);
// "yyyy-mm-dd hh:mm:ss.fff"
std::string FormatDateTime(const DateTime& value);
// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

// Collations every Database has: a column declared "COLLATE
// STANDIN_DATETIME" compares its texts as the moments ParseDateTime reads
// in them, to the 1/300 of a second its server counts a time of day in (the
// nearest tick), and "COLLATE STANDIN_SMALLDATETIME" to the minute (the
// seconds dropped), as a server that stores such a column compares it: the
// same moment written in two ways is one value, also in a key. A text that
// names no moment sorts after every moment, by its bytes.
// "COLLATE STANDIN_TIMESTAMP" compares to the nanosecond, as a server that
// keeps a second's fraction to nine digits does ("...00.5" is "...00.500").
inline constexpr const char* DateTimeCollation = "STANDIN_DATETIME";
inline constexpr const char* SmallDateTimeCollation = "STANDIN_SMALLDATETIME";
inline constexpr const char* TimestampCollation = "STANDIN_TIMESTAMP";

// A column that holds numbers of more digits than SQLite's REAL keeps (15)
// is declared by a stand-in as "<type> STANDIN_TEXT(p,s) COLLATE
// STANDIN_NUMBER": SQLite then keeps each value as its text, every digit,
// and compares the numbers the texts name exactly ("1.50" is "1.5", and
// 9223372036854775806 sorts before ...807); a text that names no number
// sorts after every number, by its bytes. Each number is stored as the
// plain decimal text that names it ("-0.50" as "-0.5", 1e30 as
// "1000000000000000000000000000000"), so that it is kept one way and a key
// refuses it twice. ParseDeclaredType leaves the
// word ExactNumberStorage out of the type's name. A literal of such a
// number is written in the statement as a text (WideNumberLiteral), or
// SQLite would read it as a REAL first.
inline constexpr const char* ExactNumberStorage = "STANDIN_TEXT";
// An UNSIGNED BIGINT of such a column is declared by this name (SQLite
// would read any name with "INT" in it as an integer type), which
// ParseDeclaredType reads as "UNSIGNED BIGINT".
inline constexpr const char* ExactUnsignedBigint = "STANDIN_UNSIGNED_BIGNUM";
inline constexpr const char* NumberCollation = "STANDIN_NUMBER";
// Whether a declared NUMERIC, DECIMAL or NUMBER column is wider than a REAL
// keeps.
bool WideNumberType(const DeclaredType& type);
// The length of the number literal at the start of text (digits, a point,
// digits, an exponent), 0 when none starts there; wide tells whether it
// has more significant digits than a REAL keeps and no exponent.
size_t NumberLiteral(std::string_view text, bool& wide);
// For a CREATE TABLE's rewrite: when Word (a type's name) and the
// "(p[,s])" that starts Rest declare a wide number, appends the exact
// declaration to out and tells how much of Rest it took; 0 otherwise.
size_t RewriteWideNumberType(std::string_view word, std::string_view rest, std::string& out);
// For a statement's rewrite, at the start of a word: appends the number
// literal that starts text (a wide one as a text, with the "-" that ends
// out when it is the number's sign) and tells its length; 0 when none
// starts there.
size_t RewriteNumberLiteral(std::string_view text, std::string& out);

// The SQL function every Database has, for a column's CHECK constraint:
// standin_moment_check(value, 'datetime' | 'smalldatetime') is 1 for NULL,
// for a text that names no moment and for a moment the type holds
// (DATETIME 1753-01-01 to 9999-12-31, SMALLDATETIME 1900-01-01 to
// 2079-06-06 23:59 once its seconds are rounded to the minute); for any
// other moment it fails, as a server refuses it, with "The conversion of a
// varchar data type to a <type> data type resulted in an out-of-range
// value." (MomentOutOfRange is its end).
inline constexpr const char* MomentCheckFunction = "standin_moment_check";
inline constexpr const char* MomentOutOfRange = "data type resulted in an out-of-range value.";

}  // namespace standin
