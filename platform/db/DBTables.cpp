#include "db/DBTables.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>

#include "db/DBConsts.h"
#include "rtl/DateUtils.h"

void Check(int32_t result) {
    if (result == DBIERR_NONE) return;
    throw EDBEngineError(result, Format("Erro %d do mecanismo de dados", result));
}

namespace {

[[noreturn]] void EngineError(int32_t code, const std::string& message) { throw EDBEngineError(code, message); }

std::string QuoteName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The largest value a field carries whole (a memo, a picture): 256 MiB.
constexpr int MaxValueLength = 256 << 20;

// Raises for a value beyond MaxValueLength, the table named by where.
[[noreturn]] void ValueTooLong(const std::string& where) {
    EngineError(DBIERR_SQLERROR,
                where + Format("um valor passa de %d bytes, o maior que um campo guarda", MaxValueLength));
}

// The work one statement may do, in steps of the engine's program: a
// filter or a trigger of a file from elsewhere (many copies of the table
// joined, a view that names itself) ran for hours. Filters over a million
// rows take a part of it; reads without a filter are not bounded.
constexpr int64_t WorkCheckEvery = 10000;
constexpr int64_t MaxWorkChecks = 20000;   // 2e8 steps

void OrderKeyOf(sqlite3_context* context, int count, sqlite3_value** args);

// One connection per database file, shared by the cursors that use it.
std::shared_ptr<sqlite3> OpenDatabase(const std::string& databaseName) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<sqlite3>> open;
    std::lock_guard<std::mutex> guard(lock);
    if (databaseName.empty()) EngineError(DBIERR_INVALIDPARAM, "Nenhum banco de dados indicado");
    // The engine reads the name up to a zero byte: "dados.db<zero byte>.bak"
    // opened dados.db.
    if (databaseName.find('\0') != std::string::npos)
        EngineError(DBIERR_INVALIDPARAM, "O nome do banco de dados contém um byte zero");
    if (auto db = open[databaseName].lock()) return db;
    // A name is a file's path: the library reads one beginning "file:" as a
    // URI whose options ("?mode=memory", "?nolock=1") would open something
    // else than the file, or open it unguarded. Such a relative name goes
    // as "./file:...", which names the same file.
    const std::string path = databaseName.compare(0, 5, "file:") == 0 ? "./" + databaseName : databaseName;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        EngineError(DBIERR_INVALIDPARAM, Format("Banco de dados '%s' não encontrado", databaseName));
    }
    sqlite3_busy_timeout(raw, 2000);
    // One value (and one row) is at most MaxValueLength bytes: a default
    // such as zeroblob(999999999) in a file from elsewhere made a new row
    // take and store a gigabyte.
    sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, MaxValueLength);
    // Double quotation marks name columns and tables, never texts.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The order of a date or text column (see OrderKey), for the engine's
    // own statements only, not for the file's views and triggers.
    sqlite3_create_function_v2(raw, "quorvia_key", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                               nullptr, OrderKeyOf, nullptr, nullptr, nullptr);
    std::shared_ptr<sqlite3> db(raw, [](sqlite3* d) { sqlite3_close(d); });
    open[databaseName] = db;
    return db;
}

// The engine reads a statement up to its first zero byte: what follows
// would be left out unseen ("DELETE FROM T\0 WHERE ..." deleted every row).
void CheckNoZeroByte(const std::string& sql) {
    if (sql.find('\0') != std::string::npos)
        EngineError(DBIERR_SQLERROR, "O comando SQL contém um byte zero, que o terminaria ali");
}

// A statement stopped when it had done the work it may do.
class EWorkLimit : public EDBEngineError {
public:
    using EDBEngineError::EDBEngineError;
};

// A statement of the table named Table (none for a query's own text).
struct TStatement {
    TStatement(sqlite3* db, const std::string& sql, std::string table = {}) : Db(db), Table(std::move(table)) {
        CheckNoZeroByte(sql);
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &Stmt, nullptr) != SQLITE_OK)
            EngineError(DBIERR_SQLERROR, sqlite3_errmsg(db));
    }
    ~TStatement() { sqlite3_finalize(Stmt); }
    bool Step() {
        // The work is counted over all the steps of the statement; the
        // connection is shared, so the count is watched only meanwhile.
        if (Bounded)
            sqlite3_progress_handler(
                Db, WorkCheckEvery,
                [](void* checks) { return ++*static_cast<int64_t*>(checks) > MaxWorkChecks ? 1 : 0; },
                &WorkChecks);
        const int rc = sqlite3_step(Stmt);
        if (Bounded) sqlite3_progress_handler(Db, 0, nullptr, nullptr);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        const std::string where = Table.empty() ? std::string() : Format("Tabela '%s': ", Table);
        if (rc == SQLITE_INTERRUPT && WorkChecks > MaxWorkChecks)
            throw EWorkLimit(DBIERR_SQLERROR, where + "o comando passou do trabalho que pode fazer e foi interrompido");
        if (rc == SQLITE_TOOBIG) ValueTooLong(where);
        EngineError(DBIERR_SQLERROR, sqlite3_errmsg(Db));
    }
    sqlite3* Db;
    std::string Table;
    sqlite3_stmt* Stmt = nullptr;
    // Whether the work is bounded: a read of a table's own rows, with no
    // filter, ends with the table however large.
    bool Bounded = true;
    int64_t WorkChecks = 0;
};

bool Contains(const std::string& upper, const char* part) { return upper.find(part) != std::string::npos; }

// The largest size a text or bytes column gets; a larger declared one is
// taken as it.
constexpr int32_t MaxColumnSize = 8192;

// The size a declared type gives in its parentheses ("VARCHAR(40)": 40),
// at most MaxColumnSize; 0 when it gives none above zero.
int32_t DeclaredSize(const std::string& type) {
    size_t at = type.find('(');
    if (at == std::string::npos) return 0;
    ++at;
    while (at < type.size() && type[at] == ' ') ++at;
    if (at < type.size() && type[at] == '+') ++at;
    int32_t size = 0;
    for (; at < type.size() && type[at] >= '0' && type[at] <= '9'; ++at)
        size = std::min(MaxColumnSize, size * 10 + (type[at] - '0'));
    return size;
}

// The field type of a declared column type ("VARCHAR(40)", "DATE", ...).
TBDEColumn ColumnOf(const std::string& name, const char* declared, int valueType) {
    TBDEColumn column{name, ftString, 255};
    const std::string type = declared ? UpperCase(declared) : std::string();
    const int32_t size = DeclaredSize(type);
    // The file's engine turns a text that reads as a number into the number
    // in a column of any type but one naming characters.
    column.KeepsNumbers = Contains(type, "INT") || !(Contains(type, "CHAR") || Contains(type, "CLOB") ||
                                                     Contains(type, "TEXT"));
    if (type.empty()) {
        column.Type = valueType == SQLITE_INTEGER ? ftInteger : valueType == SQLITE_FLOAT ? ftFloat : ftString;
        column.Size = column.Type == ftString ? 255 : 0;
        return column;
    }
    column.Size = 0;
    if (Contains(type, "BOOL")) column.Type = ftBoolean;
    else if (Contains(type, "BIGINT")) column.Type = ftLargeint;
    else if (Contains(type, "SMALLINT")) column.Type = ftSmallint;
    else if (Contains(type, "INT")) column.Type = ftInteger;
    else if (Contains(type, "FMTMEMO")) column.Type = ftFmtMemo;
    else if (Contains(type, "MEMO") || (type == "TEXT")) column.Type = ftMemo;
    else if (Contains(type, "CHAR") || Contains(type, "TEXT") || Contains(type, "STRING")) {
        column.Type = ftString;
        column.Size = size > 0 ? size : 255;
    } else if (Contains(type, "GRAPHIC") || Contains(type, "IMAGE")) column.Type = ftGraphic;
    else if (Contains(type, "VARBYTES")) column.Type = ftVarBytes, column.Size = size;
    else if (Contains(type, "BYTES")) column.Type = ftBytes, column.Size = size;
    else if (Contains(type, "BLOB")) column.Type = ftBlob;
    else if (Contains(type, "DATETIME") || Contains(type, "TIMESTAMP")) column.Type = ftDateTime;
    else if (Contains(type, "DATE")) column.Type = ftDate;
    else if (Contains(type, "TIME")) column.Type = ftTime;
    else if (Contains(type, "CURRENCY") || Contains(type, "MONEY")) column.Type = ftCurrency;
    else if (Contains(type, "REAL") || Contains(type, "FLOA") || Contains(type, "DOUB") || Contains(type, "NUM") ||
             Contains(type, "DEC"))
        column.Type = ftFloat;
    else column.Type = ftString, column.Size = 255;
    return column;
}

// Dates are kept as ISO texts ("2024-03-01", "2024-03-01 10:20:30", "10:20:30"),
// a time of day with its milliseconds where it has some ("10:20:30.125"). A
// longer fraction reads to the millisecond.
Variant DateFromText(TFieldType type, const std::string& text) {
    int y = 1899, m = 12, d = 30, hh = 0, mm = 0, ss = 0, ms = 0;
    int read = 0, end = 0;
    TDateTime date = 0, time = 0;
    if (type == ftTime) {
        read = std::sscanf(text.c_str(), "%d:%d:%d%n", &hh, &mm, &ss, &end);
        if (read < 2) return Variant::Null();
    } else {
        read = std::sscanf(text.c_str(), "%d-%d-%d%n", &y, &m, &d, &end);
        if (read < 3) return Variant::Null();
        if (!TryEncodeDate(y, m, d, date)) return Variant::Null();
        // The time of day after a blank or, in the ISO form, a "T"
        // ("2024-02-29T13:45:00"), which read as the day's midnight.
        const size_t at = static_cast<size_t>(end);
        int timeEnd = 0;
        if (at < text.size() && (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == 'T')) {
            const int times = std::sscanf(text.c_str() + at + 1, "%d:%d:%d%n", &hh, &mm, &ss, &timeEnd);
            if (times > 0) read += times;
            if (times == 3) end += 1 + timeEnd;
        }
    }
    if (read == (type == ftTime ? 3 : 6) && end > 0 && static_cast<size_t>(end) < text.size() && text[end] == '.') {
        int scale = 100;
        for (size_t i = static_cast<size_t>(end) + 1; i < text.size() && scale > 0 && text[i] >= '0' && text[i] <= '9';
             ++i, scale /= 10)
            ms += (text[i] - '0') * scale;
    }
    // A time of day the clock lacks (25:00, 10:61) is no moment, as a day
    // the calendar lacks is none.
    if (type != ftDate && !TryEncodeTime(hh, mm, ss, ms, time)) return Variant::Null();
    // Before 1899-12-30 the time of day counts forward from the day's
    // midnight: -1.25 is 1899-12-29 06:00.
    return Variant::FromDate(type == ftDate ? date : date >= 0 ? date + time : date - time);
}

// A number in a date, time or date-time column is a Julian day number, as
// the file's engine reads one (date(2460000.5) is 2023-02-25): the days
// since noon of 24 November 4714 BC, read to the millisecond within the
// days that engine reads. It read as days since 1899-12-30, so that the
// day shown was thousands of years from the one the engine's own date
// functions, and a filter using them, found there.
Variant DateFromJulianDay(TFieldType type, double julianDay) {
    constexpr double lastJulianDay = 5373484.499999;   // 9999-12-31 23:59:59.999
    if (!(julianDay >= 0 && julianDay <= lastJulianDay)) return Variant::Null();
    constexpr int64_t msPerDay = 86400000;
    // From the midnight before Julian day 0.
    const int64_t ms = static_cast<int64_t>(julianDay * msPerDay + 0.5) + msPerDay / 2;
    const int64_t msOfDay = ms % msPerDay;
    TDateTime time = 0;
    if (!TryEncodeTime(static_cast<int>(msOfDay / 3600000), static_cast<int>(msOfDay / 60000 % 60),
                       static_cast<int>(msOfDay / 1000 % 60), static_cast<int>(msOfDay % 1000), time))
        return Variant::Null();
    if (type == ftTime) return Variant::FromDate(time);
    // 1899-12-30 starts at Julian day 2415018.5.
    const double date = static_cast<double>(ms / msPerDay - 2415019);
    TDateTime first = 0;
    TryEncodeDate(1, 1, 1, first);
    if (date < first) return Variant::Null();
    return Variant::FromDate(type == ftDate ? date : date >= 0 ? date + time : date - time);
}

std::string DateToText(TFieldType type, TDateTime value) {
    int y, m, d, hh, mm, ss, ms;
    DecodeDateTime(value, y, m, d, hh, mm, ss, ms);
    char text[48];
    if (type == ftDate)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    else if (type == ftTime)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hh, mm, ss);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mm, ss);
    std::string result = text;
    if (type != ftDate && ms > 0) {
        std::snprintf(text, sizeof text, ".%03d", ms);
        result += text;
    }
    return result;
}

bool IsDateType(TFieldType type) { return type == ftDate || type == ftTime || type == ftDateTime; }

// A value of a date, time or date-time column as its field reads it (as
// ReadValue reads one of a row).
Variant ReadDate(TFieldType type, sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return Variant::Null();
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return DateFromJulianDay(type, sqlite3_value_double(value));
        default: {
            const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
            return DateFromText(type, std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(value))));
        }
    }
}

bool IsTextType(TFieldType type) {
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftMemo || type == ftFmtMemo;
}

// quorvia_key(value, field type): what a column of the type is ordered by.
// A date, time or date-time value goes as the text the engine writes for
// the moment its field reads, none where it reads none; a number or bytes
// in a text column as the text its field shows; any other value as it is.
void OrderKeyOf(sqlite3_context* context, int, sqlite3_value** args) {
    try {
        const auto type = static_cast<TFieldType>(sqlite3_value_int(args[1]));
        std::string text;
        if (IsDateType(type)) {
            const Variant moment = ReadDate(type, args[0]);
            if (moment.IsNull()) return sqlite3_result_null(context);
            text = DateToText(type, moment.ToDateTime());
        } else if (IsTextType(type) && sqlite3_value_type(args[0]) == SQLITE_INTEGER) {
            text = Variant(static_cast<long long>(sqlite3_value_int64(args[0]))).ToString();
        } else if (IsTextType(type) && sqlite3_value_type(args[0]) == SQLITE_FLOAT) {
            // As ReadValue gives it: the number as the file spells it.
            text.assign(reinterpret_cast<const char*>(sqlite3_value_text(args[0])),
                        static_cast<size_t>(sqlite3_value_bytes(args[0])));
        } else if (IsTextType(type) && sqlite3_value_type(args[0]) == SQLITE_BLOB) {
            const auto* bytes = static_cast<const char*>(sqlite3_value_blob(args[0]));
            text.assign(bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(args[0])));
        } else {
            return sqlite3_result_value(context, args[0]);
        }
        sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

Variant ReadValue(sqlite3_stmt* stmt, int index, const TBDEColumn& column) {
    const int kind = sqlite3_column_type(stmt, index);
    if ((kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) && IsDateType(column.Type))
        return DateFromJulianDay(column.Type, sqlite3_column_double(stmt, index));
    switch (kind) {
        case SQLITE_NULL:
            return Variant::Null();
        case SQLITE_INTEGER:
            if (column.Type == ftBoolean) return Variant(sqlite3_column_int64(stmt, index) != 0);
            return Variant(static_cast<long long>(sqlite3_column_int64(stmt, index)));
        case SQLITE_FLOAT:
            // A text column keeping a number (its type gives it numeric
            // affinity: MEMO, STRING) shows the number's text as the file
            // spells it ("1.5"), as it was typed, not a float of the
            // field's locale ("1,5").
            if (IsTextType(column.Type))
                return Variant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, index)),
                                           static_cast<size_t>(sqlite3_column_bytes(stmt, index))));
            return Variant(sqlite3_column_double(stmt, index));
        default: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, index));
            std::string data(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, index)));
            if (IsDateType(column.Type)) return DateFromText(column.Type, data);
            // A bytes field keeps its value as a byte array.
            if (column.Type == ftBytes || column.Type == ftVarBytes)
                return Variant::FromBytes(std::vector<uint8_t>(data.begin(), data.end()));
            return Variant(std::move(data));
        }
    }
}

// A value the library refuses to take (a text or bytes beyond
// MaxValueLength) raises: its parameter stayed none, so that the edit
// stored none in its place, the former value lost, and was told stored.
void CheckBind(sqlite3_stmt* stmt, int rc) {
    if (rc == SQLITE_TOOBIG) ValueTooLong({});
    if (rc != SQLITE_OK) EngineError(DBIERR_SQLERROR, sqlite3_errmsg(sqlite3_db_handle(stmt)));
}

void BindBytes(sqlite3_stmt* stmt, int index, const std::string& bytes, bool text) {
    if (bytes.size() > static_cast<size_t>(MaxValueLength)) ValueTooLong({});
    const int size = static_cast<int>(bytes.size());
    CheckBind(stmt, text ? sqlite3_bind_text(stmt, index, bytes.data(), size, SQLITE_TRANSIENT)
                         : sqlite3_bind_blob(stmt, index, bytes.data(), size, SQLITE_TRANSIENT));
}

void BindValue(sqlite3_stmt* stmt, int index, const Variant& value, TFieldType type) {
    if (value.IsNull() || value.IsEmpty()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (type) {
        case ftDate:
        case ftTime:
        case ftDateTime: {
            BindBytes(stmt, index, DateToText(type, value.ToDateTime()), true);
            return;
        }
        case ftBoolean:
            CheckBind(stmt, sqlite3_bind_int(stmt, index, value.ToBoolean() ? 1 : 0));
            return;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
            CheckBind(stmt, sqlite3_bind_int64(stmt, index, value.ToInt64()));
            return;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            CheckBind(stmt, sqlite3_bind_double(stmt, index, value.ToDouble()));
            return;
        case ftBlob:
        case ftGraphic:
        case ftBytes:
        case ftVarBytes:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary: {
            std::string bytes;
            if (value.IsArray()) {
                const auto data = value.ToBytes();
                bytes.assign(data.begin(), data.end());
            } else {
                bytes = value.ToString();
            }
            BindBytes(stmt, index, bytes, false);
            return;
        }
        default: {
            BindBytes(stmt, index, value.ToString(), true);
        }
    }
}

// Whether a record's value is the one its row read: of one kind and equal
// (a byte array item by item).
bool SameStoredValue(const Variant& value, const Variant& stored) {
    const bool noValue = value.IsNull() || value.IsEmpty(), noStored = stored.IsNull() || stored.IsEmpty();
    if (noValue || noStored) return noValue && noStored;
    return value.VarType() == stored.VarType() && value == stored;
}

// The whole number a value is (raises where it is none); false for a
// fraction, which a whole-number field would read cut (2.5 read as 2).
bool WholeNumber(const Variant& value, int64_t& whole) {
    whole = value.ToInt64();
    if (value.BaseType() != varDouble && value.BaseType() != varString) return true;
    long double exact = 0;
    try {
        exact = value.ToExtended();
    } catch (const Exception&) {
        return true;   // a text only the whole-number reading takes ("0x10")
    }
    return exact == static_cast<long double>(whole);
}

// Whether a field of the type can read a value the file holds: a number
// beyond the field's range, a fraction in a whole-number field, or a text
// that is no number or truth, is none it can. Such a value reads as none
// and stays in the row as the file holds it, so an edit of another column
// does not write it.
bool FieldCanHold(TFieldType type, const Variant& value) {
    try {
        int64_t whole = 0;
        switch (type) {
            case ftSmallint:
                return WholeNumber(value, whole) && whole >= INT16_MIN && whole <= INT16_MAX;
            case ftWord:
                return WholeNumber(value, whole) && whole >= 0 && whole <= UINT16_MAX;
            case ftInteger:
            case ftAutoInc:
                return WholeNumber(value, whole) && whole >= INT32_MIN && whole <= INT32_MAX;
            case ftLargeint:
                return WholeNumber(value, whole);
            case ftBoolean:
                (void)value.ToBoolean();
                return true;
            case ftFloat:
            case ftCurrency:
            case ftBCD:
                (void)value.ToDouble();
                return true;
            default:
                return true;
        }
    } catch (const Exception&) {
        return false;
    }
}

int CompareText(const std::string& a, const std::string& b, bool noCase) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (noCase) {
            if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
            if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

void ExecuteOn(sqlite3* db, const std::string& sql) {
    CheckNoZeroByte(sql);
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "erro de SQL";
        sqlite3_free(message);
        EngineError(DBIERR_SQLERROR, text);
    }
}

}  // namespace

// The application's own statements are not bounded in work, unlike filters
// and the engine's writes: one may rightly change, copy or index every row
// of a large file (an UPDATE or DELETE of a whole table, CREATE INDEX,
// VACUUM), and any bound would stop some of them half-way.
void ExecuteEngineStatement(const std::string& databaseName, const std::string& sql) {
    auto db = OpenDatabase(databaseName);
    ExecuteOn(db.get(), sql);
}

int32_t FieldTypeToEngineType(TFieldType type) {
    switch (type) {
        case ftString: case ftFixedChar: case ftWideString: case ftGuid: return 1;
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return 2;
        case ftBoolean: return 3;
        case ftFloat: case ftCurrency: case ftBCD: return 4;
        case ftDate: case ftTime: case ftDateTime: return 5;
        case ftBytes: case ftVarBytes: return 6;
        default: return DBIERR_NOTSUPPORTED;
    }
}

// ---------------------------------------------------------------------------
// Cursor

std::shared_ptr<TBDECursor> TBDECursor::OpenTable(const std::string& databaseName, const std::string& tableName,
                                                  bool readOnly) {
    std::shared_ptr<TBDECursor> cursor(new TBDECursor);
    cursor->FDatabase = OpenDatabase(databaseName);
    cursor->FTableName = tableName;
    cursor->FReadOnly = readOnly;
    TStatement info(cursor->FDatabase.get(), "PRAGMA table_info(" + QuoteName(tableName) + ")");
    std::vector<size_t> keys;
    while (info.Step()) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(info.Stmt, 1));
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(info.Stmt, 2));
        if (sqlite3_column_int(info.Stmt, 5) > 0) keys.push_back(cursor->FColumns.size());
        cursor->FColumns.push_back(ColumnOf(name ? name : "", type ? type : "", SQLITE_TEXT));
        cursor->FColumns.back().RowIdKey = type && SameText(type, "INTEGER");
    }
    if (cursor->FColumns.empty()) EngineError(DBIERR_NOSUCHTABLE, Format("Tabela '%s' não encontrada", tableName));
    {
        // The name as the engine finds it: a temporary table or view before
        // one of the file.
        TStatement kind(cursor->FDatabase.get(),
                        "SELECT type FROM sqlite_temp_master WHERE type IN ('table', 'view') AND name = ?1 "
                        "COLLATE NOCASE UNION ALL SELECT type FROM sqlite_master WHERE type IN ('table', 'view') "
                        "AND name = ?1 COLLATE NOCASE");
        sqlite3_bind_text(kind.Stmt, 1, tableName.data(), static_cast<int>(tableName.size()), SQLITE_TRANSIENT);
        cursor->FView = kind.Step() && sqlite3_column_type(kind.Stmt, 0) == SQLITE_TEXT &&
                        std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(kind.Stmt, 0)), "view") == 0;
    }
    // A view's rows have no row ids to reach them by (see SelectText):
    // an edit of one was refused as a row not found, and a delete was told
    // done and left the row. A view is read only.
    cursor->FReadOnly = readOnly || cursor->FView;
    // An INTEGER key alone is the row id itself, unless the file keeps an
    // index of its own for it: declared "INTEGER PRIMARY KEY DESC" on its
    // column it is an ordinary column, which another program may leave
    // without a value, beside row ids VACUUM numbers again. Taken for the
    // row id, a row appended without a key was refused as damaged, and an
    // edit reached the row that had taken a deleted row's id.
    bool ownIndex = false;
    {
        TStatement indexes(cursor->FDatabase.get(), "PRAGMA index_list(" + QuoteName(tableName) + ")");
        while (indexes.Step()) {
            const char* origin = reinterpret_cast<const char*>(sqlite3_column_text(indexes.Stmt, 3));
            ownIndex = ownIndex || (origin && std::strcmp(origin, "pk") == 0);
        }
    }
    for (size_t c = 0; c < cursor->FColumns.size(); ++c)
        cursor->FColumns[c].RowIdKey =
            cursor->FColumns[c].RowIdKey && keys.size() == 1 && keys[0] == c && !ownIndex;
    // The row id goes by the first of its names that no column of the table
    // takes (a column named "rowid" read for it made every row's id 0, and
    // the table was refused as damaged).
    cursor->FRowIdName.clear();
    for (const char* name : {"rowid", "_rowid_", "oid"})
        if (cursor->ColumnIndex(name) < 0) {
            cursor->FRowIdName = name;
            break;
        }
    if (cursor->FRowIdName.empty())
        EngineError(DBIERR_NOTSUPPORTED, Format("Tabela '%s': as colunas rowid, _rowid_ e oid escondem a "
                                                "identificação das linhas",
                                                tableName));
    cursor->Reload();
    cursor->WidenTextColumns();
    return cursor;
}

std::shared_ptr<TBDECursor> TBDECursor::OpenStatement(const std::string& databaseName, const std::string& sql) {
    std::shared_ptr<TBDECursor> cursor(new TBDECursor);
    cursor->FDatabase = OpenDatabase(databaseName);
    cursor->FStatement = sql;
    cursor->FReadOnly = true;
    TStatement statement(cursor->FDatabase.get(), sql);
    const int count = sqlite3_column_count(statement.Stmt);
    if (count == 0) {
        statement.Step();
        return nullptr;
    }
    bool row = statement.Step();
    std::vector<bool> untyped;
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement.Stmt, i);
        const char* declared = sqlite3_column_decltype(statement.Stmt, i);
        untyped.push_back(!declared || !*declared);
        cursor->FColumns.push_back(
            ColumnOf(name ? name : "", declared, row ? sqlite3_column_type(statement.Stmt, i) : SQLITE_TEXT));
    }
    for (int64_t n = 1; row; ++n, row = statement.Step()) {
        TBDERow r{n, {}};
        for (int i = 0; i < count; ++i) r.Values.push_back(ReadValue(statement.Stmt, i, cursor->FColumns[i]));
        cursor->FRows.push_back(std::move(r));
    }
    cursor->IndexRows();
    // A column of an expression declares no type: its first row's value gave
    // it one, which a later value may not fit (a whole number beyond 32 bits,
    // a fraction after whole numbers, a text), and such a value read as none
    // or rounded; a 64-bit MAX(ID) alone, too. The column takes the widest
    // kind its rows hold: whole number, 64-bit whole number, real, text.
    static const TFieldType kinds[] = {ftInteger, ftLargeint, ftFloat, ftString};
    for (int i = 0; i < count; ++i) {
        TBDEColumn& column = cursor->FColumns[static_cast<size_t>(i)];
        const auto at = std::find(std::begin(kinds), std::end(kinds), column.Type);
        if (!untyped[static_cast<size_t>(i)] || at == std::end(kinds)) continue;
        ptrdiff_t widest = at - std::begin(kinds);
        for (const TBDERow& r : cursor->FRows) {
            const Variant& value = r.Values[static_cast<size_t>(i)];
            ptrdiff_t kind = 3;
            if (value.IsNull() || value.IsEmpty())
                kind = 0;
            else if (value.BaseType() == varInt64)
                kind = value.RawInt() >= INT32_MIN && value.RawInt() <= INT32_MAX ? 0 : 1;
            else if (value.BaseType() == varDouble)
                kind = 2;
            widest = std::max(widest, kind);
        }
        if (kinds[widest] == column.Type) continue;
        column.Type = kinds[widest];
        column.Size = column.Type == ftString ? 255 : 0;
    }
    cursor->WidenTextColumns();
    return cursor;
}

// The file keeps a text of any length in any column, whatever size the
// column declares (or none, 255, for an expression). A text column takes
// the size of the longest value its rows hold, so that its field reads each
// one whole, where it read the first characters only; one whose longest
// value is beyond the largest field becomes a memo, read whole through its
// blob. A longer value that a row brings after the fields were made reads
// as the field holds it; an edit of another column leaves it in the file.
void TBDECursor::WidenTextColumns() {
    for (size_t c = 0; c < FColumns.size(); ++c) {
        TBDEColumn& column = FColumns[c];
        if (column.Type != ftString) continue;
        size_t needed = static_cast<size_t>(column.Size);
        for (const TBDERow& row : FRows) {
            const Variant& value = row.Values[c];
            if (value.IsNull() || value.IsEmpty()) continue;
            const bool isText = value.BaseType() == varString;
            const std::string other = isText ? std::string() : value.ToString();
            const std::string& whole = isText ? value.RawString() : other;
            if (whole.size() <= needed) continue;
            // Room for its characters and, where broken sequences count
            // fewer characters than bytes, for its bytes.
            size_t characters = 0;
            for (unsigned char b : whole) characters += (b & 0xC0) != 0x80;
            needed = std::max({needed, characters, (whole.size() + 3) / 4});
        }
        if (needed <= static_cast<size_t>(column.Size)) continue;
        if (needed > static_cast<size_t>(MaxColumnSize)) {
            column.Type = ftMemo;
            column.TextSize = static_cast<int32_t>(std::min<size_t>(needed, INT32_MAX / 4));
            column.Size = 0;
        } else {
            column.Size = static_cast<int32_t>(needed);
        }
    }
}

std::shared_ptr<TBDECursor> TBDECursor::Clone(bool readOnly) const {
    std::shared_ptr<TBDECursor> clone(new TBDECursor(*this));
    clone->FReadOnly = FReadOnly || readOnly;
    clone->FFilters.clear();
    return clone;
}

int32_t TBDECursor::SetToCursor(const TBDECursor& other) {
    if (other.Current < 1 || other.Current > other.GetRowCount()) return DBIERR_NA;
    const int position = PositionOf(other.GetRow(other.Current).Id);
    if (position == 0) return DBIERR_NA;
    Current = position;
    return DBIERR_NONE;
}

int32_t TBDECursor::ResetRange() {
    if (!FHasRange) return DBIERR_NONE;
    ChangeReading([this] {
        FHasRange = false;
        FRangeLow.clear();
        FRangeHigh.clear();
    });
    return DBIERR_NONE;
}

// An order, range or filter the engine cannot read the rows by (an index
// over a column whose name holds the ";" between index fields, a filter it
// refuses) leaves the former one with its rows: kept, it failed every later
// reading, so that no post was stored and the table could not be refreshed
// until it was closed.
void TBDECursor::ChangeReading(const std::function<void()>& change) {
    std::vector<std::string> fields = FOrderFields;
    const bool descending = FOrderDescending, noCase = FOrderNoCase, hasRange = FHasRange;
    std::vector<Variant> low = FRangeLow, high = FRangeHigh;
    std::string filter = FFilterText;
    change();
    try {
        Reload();
    } catch (...) {
        FOrderFields = std::move(fields);
        FOrderDescending = descending;
        FOrderNoCase = noCase;
        FHasRange = hasRange;
        FRangeLow = std::move(low);
        FRangeHigh = std::move(high);
        FFilterText = std::move(filter);
        throw;
    }
}

int32_t TBDECursor::AddFilter(TBDERowFilter filter, int& id) {
    id = FNextFilterId++;
    FFilters.emplace_back(id, std::move(filter));
    return DBIERR_NONE;
}

int32_t TBDECursor::DropFilter(int id) {
    auto it = std::find_if(FFilters.begin(), FFilters.end(), [id](const auto& f) { return f.first == id; });
    if (it == FFilters.end()) return DBIERR_INVALIDPARAM;
    FFilters.erase(it);
    return DBIERR_NONE;
}

bool TBDECursor::Accepts(const TBDERow& row) const {
    for (const auto& [id, filter] : FFilters)
        if (filter && !filter(row)) return false;
    return true;
}

int TBDECursor::ColumnIndex(const std::string& name) const {
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (SameText(FColumns[i].Name, name)) return static_cast<int>(i);
    return -1;
}

void TBDECursor::SetOrder(std::vector<std::string> fields, bool descending, bool noCase) {
    if (fields == FOrderFields && descending == FOrderDescending && noCase == FOrderNoCase) return;
    ChangeReading([&] {
        FOrderFields = std::move(fields);
        FOrderDescending = descending;
        FOrderNoCase = noCase;
        FHasRange = false;
    });
}

void TBDECursor::SetRange(std::vector<Variant> low, std::vector<Variant> high) {
    ChangeReading([&] {
        FRangeLow = std::move(low);
        FRangeHigh = std::move(high);
        FHasRange = true;
    });
}

namespace {

bool IsNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// A filter is one condition inside the brackets the statement puts round
// it: a bracket it closes without opening it, a ";", a comment left open or
// a parameter marker would change the rest of the statement, so that rows
// outside the range, out of order or of another condition were shown.
// Texts, quoted names and comments are passed over whole; a "--" comment
// ends at the line's end, which the statement puts after the filter. A
// common table expression ("WITH") is refused too: one that names itself
// is read again and again, so that reading the rows never ended.
void CheckFilterText(const std::string& text) {
    const auto refuse = [&] { EngineError(DBIERR_SQLERROR, Format("Filtro inválido: %s", text)); };
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        size_t end = std::string::npos;
        switch (c) {
            case '\'':
            case '"':
            case '`':
            case '[':
                // A doubled quote inside is read as two quoted pieces.
                end = text.find(c == '[' ? ']' : c, i + 1);
                if (end == std::string::npos) refuse();
                i = end;
                break;
            case '-':
                if (next != '-') break;
                end = text.find('\n', i);
                i = end == std::string::npos ? text.size() : end;
                break;
            case '/':
                if (next != '*') break;
                end = text.find("*/", i + 2);
                if (end == std::string::npos) refuse();
                i = end + 1;
                break;
            case '(':
                ++depth;
                break;
            case ')':
                if (--depth < 0) refuse();
                break;
            case ';':
            case '?':
            case ':':
            case '@':
            case '#':
            case '\0':
                refuse();
                break;
            case '$':
                if (i == 0 || !IsNameByte(text[i - 1])) refuse();
                break;
            default:
                if (IsNameByte(c)) {
                    size_t wordEnd = i;
                    while (wordEnd < text.size() && IsNameByte(text[wordEnd])) ++wordEnd;
                    if (wordEnd - i == 4 && SameText(text.substr(i, 4), "WITH")) refuse();
                    i = wordEnd - 1;
                }
                break;
        }
    }
    if (depth != 0) refuse();
}

}  // namespace

void TBDECursor::SetFilterText(const std::string& text) {
    if (text == FFilterText) return;
    CheckFilterText(text);
    ChangeReading([&] { FFilterText = text; });
}

namespace {

bool IsByteArray(const Variant& value) { return value.IsArray() && value.BaseType() == varByte; }

// A byte array's bytes as a text; any other value as it is.
Variant BytesAsText(const Variant& value) {
    if (!IsByteArray(value)) return value;
    const std::vector<uint8_t> bytes = value.ToBytes();
    return Variant(std::string(bytes.begin(), bytes.end()));
}

}  // namespace

int TBDECursor::CompareValues(const Variant& a, const Variant& b) const {
    const bool nullA = a.IsNull() || a.IsEmpty(), nullB = b.IsNull() || b.IsEmpty();
    if (nullA || nullB) return nullA == nullB ? 0 : nullA ? -1 : 1;
    // Bytes (a column of bytes is read as their text) go byte by byte, as
    // the file orders them, whatever case the order ignores.
    if (IsByteArray(a) || IsByteArray(b))
        return CompareText(BytesAsText(a).ToString(), BytesAsText(b).ToString(), false);
    // Moments by their places on the line, as the texts the file holds sort:
    // before 1899-12-30 the time of day counts forward from a day below
    // zero, so that 06:00 of such a day came after its noon and a key
    // search missed the rows of those days' afternoons.
    if (a.BaseType() == varDate && b.BaseType() == varDate) {
        const double x = DateTimeToDays(a.ToDateTime()), y = DateTimeToDays(b.ToDateTime());
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if ((a.IsNumeric() || a.BaseType() == varDate || a.BaseType() == varBoolean) &&
        (b.IsNumeric() || b.BaseType() == varDate || b.BaseType() == varBoolean)) {
        // Integers and decimals by their digits: 64-bit neighbours have one
        // double. An integer beside a float through the extended float,
        // which holds both whole.
        if (std::string da, db; VarExactDigits(a, da) && VarExactDigits(b, db)) return ComparePlainDecimals(da, db);
        const long double x = a.ToExtended(), y = b.ToExtended();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return CompareText(a.ToString(), b.ToString(), FOrderNoCase);
}

namespace {

// What the rows are ordered and ranged by for an order field, as the key
// searches compare its values. A date, time or date-time column goes by the
// text the engine writes for the moment each value reads as: a number
// another program stored there (a Julian day) sorted before every text, and
// a text of another form ("T" before the time, a month of one digit)
// elsewhere than its moment, so that a key search or a range over the index
// missed rows. A text column that keeps numbers (its type gives it no text
// affinity: STRING, MEMO, none) goes by the texts its field shows, where its
// numbers sorted before its texts and by value ("7" before "10"). The texts
// the engine writes in a date column are their own keys, and keep their
// order; a text column of CHAR, CLOB or TEXT holds texts alone.
std::string OrderKey(const std::string& name, const TBDEColumn& column) {
    const std::string quoted = QuoteName(name);
    if (!IsDateType(column.Type) && !(IsTextType(column.Type) && column.KeepsNumbers)) return quoted;
    return "quorvia_key(" + quoted + ", " + std::to_string(static_cast<int>(column.Type)) + ")";
}

}  // namespace

std::string TBDECursor::SelectText() const {
    if (FTableName.empty()) return FStatement;
    const auto orderKey = [&](const std::string& field) {
        const int column = ColumnIndex(field);
        return column >= 0 ? OrderKey(field, FColumns[static_cast<size_t>(column)]) : QuoteName(field);
    };
    std::string sql = "SELECT " + FRowIdName;
    for (const TBDEColumn& c : FColumns) sql += ", " + QuoteName(c.Name);
    // A view's rows have no row ids (each reads the same none, and a view
    // of more than one row was refused as damaged): they are numbered in
    // the view's own order, before the filter, so that a row keeps its
    // number in every cursor on the view, whatever each filters out.
    if (FView)
        sql += " FROM (SELECT row_number() OVER () AS " + FRowIdName + ", * FROM " + QuoteName(FTableName) + ")";
    else
        sql += " FROM " + QuoteName(FTableName);
    std::vector<std::string> where;
    if (!FFilterText.empty()) where.push_back("(" + FFilterText + "\n)");
    // Texts compare byte by byte unless the order ignores case, as the key
    // searches compare them, also in a column that declares another way
    // ("COLLATE RTRIM" made "a" and "a  " one key, and a search missed one).
    const std::string collate = FOrderNoCase ? " COLLATE NOCASE" : " COLLATE BINARY";
    if (FHasRange) {
        // Both ends over the leading order fields they give, compared as one key.
        auto bound = [&](size_t count, const char* op) {
            if (count == 0) return;
            std::string left = "(", right = "(";
            for (size_t i = 0; i < count; ++i) {
                left += (i ? ", " : "") + orderKey(FOrderFields[i]) + collate;
                right += (i ? ", " : "") + std::string("?");
            }
            where.push_back(left + ") " + op + " " + right + ")");
        };
        bound(std::min(FRangeLow.size(), FOrderFields.size()), ">=");
        bound(std::min(FRangeHigh.size(), FOrderFields.size()), "<=");
    }
    for (size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : " WHERE ") + where[i];
    sql += " ORDER BY ";
    for (const std::string& f : FOrderFields)
        sql += orderKey(f) + collate + (FOrderDescending ? " DESC" : "") + ", ";
    return sql + FRowIdName;
}

void TBDECursor::Reload() {
    if (FTableName.empty()) return;   // a statement's rows are read once
    TakeRows(ReadRows());
}

void TBDECursor::TakeRows(std::vector<TBDERow> rows) {
    const int64_t currentId = Current >= 1 && Current <= GetRowCount() ? GetRow(Current).Id : 0;
    FRows = std::move(rows);
    IndexRows();
    const int position = currentId ? PositionOf(currentId) : 0;
    Current = position ? position : std::min(Current, GetRowCount() + 1);
}

std::vector<TBDERow> TBDECursor::ReadRows() const {
    try {
        return ReadSelectedRows();
    } catch (const EWorkLimit&) {
        // Under a filter it is the filter that asked for so much.
        if (!FFilterText.empty()) EngineError(DBIERR_SQLERROR, Format("Filtro inválido: %s", FFilterText));
        throw;
    }
}

std::vector<TBDERow> TBDECursor::ReadSelectedRows() const {
    TStatement statement(FDatabase.get(), SelectText(), FTableName);
    // A view of a file from elsewhere can read for ever (a recursive one
    // whose rows never pass its condition), where a table ends.
    statement.Bounded = !FFilterText.empty() || FView;
    int bind = 1;
    if (FHasRange) {
        auto bindAll = [&](const std::vector<Variant>& values) {
            const size_t count = std::min(values.size(), FOrderFields.size());
            for (size_t i = 0; i < count; ++i) {
                const int column = ColumnIndex(FOrderFields[i]);
                BindValue(statement.Stmt, bind++, values[i], column >= 0 ? FColumns[column].Type : ftString);
            }
        };
        bindAll(FRangeLow);
        bindAll(FRangeHigh);
    }
    // A row id names one row: a damaged file whose table gives one twice is
    // refused, where the second row could never be reached (moving on from
    // it found the first again, and a pass over the rows never ended). The
    // rows read before stay until the new ones are all read.
    std::vector<TBDERow> rows;
    std::unordered_set<int64_t> ids;
    while (statement.Step()) {
        TBDERow row{sqlite3_column_int64(statement.Stmt, 0), {}};
        if (!ids.insert(row.Id).second)
            EngineError(DBIERR_SQLERROR, Format("Tabela '%s' danificada: a linha %s aparece mais de uma vez",
                                                FTableName, IntToStr(row.Id)));
        for (size_t i = 0; i < FColumns.size(); ++i)
            row.Values.push_back(ReadValue(statement.Stmt, static_cast<int>(i) + 1, FColumns[i]));
        CheckRowIdKey(row);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A change is stored together with the rows read after it: under a
// savepoint, given up when they cannot be read (a row another program
// added meanwhile whose key the table's field cannot hold). Stored and
// still told failed, the change was made again by the user, and a new row
// stored twice. Answers what change answers.
int64_t TBDECursor::StoreChange(const std::function<int64_t()>& change) {
    sqlite3* db = FDatabase.get();
    const bool outermost = sqlite3_get_autocommit(db) != 0;
    // Outside a transaction of the application's own the change takes the
    // file's write lock first, waiting for another program's write to end:
    // a change reads its row before it writes it (see UpdateRow), and
    // holding a read the engine may not wait for the write lock, so that
    // the post was refused at once.
    if (outermost) ExecuteOn(db, "BEGIN IMMEDIATE");
    int64_t answer = 0;
    std::vector<TBDERow> rows;
    try {
        ExecuteOn(db, "SAVEPOINT quorvia_change");
        answer = change();
        rows = ReadRows();
        ExecuteOn(db, "RELEASE quorvia_change");
        if (outermost) ExecuteOn(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK TO quorvia_change; RELEASE quorvia_change", nullptr, nullptr, nullptr);
        // The commit that stores the change fails while another program
        // reads the file, and the transaction stayed open: every later
        // change was told stored and kept only in it, lost when the file
        // was closed. It is ended here.
        if (outermost && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    TakeRows(std::move(rows));
    return answer;
}

// The row id is kept in a 32-bit field (the searches go by its kind): a
// row whose id that field cannot hold would show no key, and its value
// copied elsewhere would be none. Such a table is refused with a message
// naming the key, and a new row that would get such an id is not stored.
void TBDECursor::CheckRowIdKey(const TBDERow& row) const {
    for (size_t c = 0; c < FColumns.size() && c < row.Values.size(); ++c) {
        if (!FColumns[c].RowIdKey || FieldCanHold(FColumns[c].Type, row.Values[c])) continue;
        EngineError(DBIERR_SQLERROR, Format("Tabela '%s': " + std::string(SFieldRangeError), FTableName,
                                            row.Values[c].ToString(), FColumns[c].Name, IntToStr(INT32_MIN),
                                            IntToStr(INT32_MAX)));
    }
}

// The rows' positions by their ids: looked up at every move, a pass over the
// rows from the first made reading a table of a few hundred thousand rows
// from first to last take minutes.
void TBDECursor::IndexRows() {
    FPositions.clear();
    FPositions.reserve(FRows.size());
    for (size_t i = 0; i < FRows.size(); ++i) FPositions.emplace(FRows[i].Id, static_cast<int>(i) + 1);
}

int TBDECursor::PositionOf(int64_t id) const {
    const auto found = FPositions.find(id);
    return found == FPositions.end() ? 0 : found->second;
}

// A column whose declared type makes numbers of texts that read as numbers
// (MEMO, STRING: "007" is kept as 7, "1.50" as 1.5) is given no text that
// would read back as another: it was told stored and then read changed.
// The statement's row gives the columns written after the row id.
void TBDECursor::CheckStoredTexts(sqlite3_stmt* stmt, const std::vector<size_t>& columns,
                                  const std::vector<Variant>& values) const {
    for (size_t k = 0; k < columns.size(); ++k) {
        const size_t i = columns[k];
        const Variant& given = values[i];
        const int kind = sqlite3_column_type(stmt, static_cast<int>(k) + 1);
        if (given.IsArray() || given.BaseType() != varString || (kind != SQLITE_INTEGER && kind != SQLITE_FLOAT))
            continue;
        const std::string stored = ReadValue(stmt, static_cast<int>(k) + 1, FColumns[i]).ToString();
        if (stored != given.RawString())
            EngineError(DBIERR_SQLERROR, Format("Tabela '%s': a coluna '%s' guardaria o texto '%s' como o número %s",
                                                FTableName, FColumns[i].Name, given.RawString(), stored));
    }
}

int64_t TBDECursor::InsertRow(const std::vector<Variant>& values) {
    if (FReadOnly || FTableName.empty()) EngineError(DBIERR_NA, SDataSetReadOnly);
    // A column left without a value is not named: the table gives it its
    // default (null where it declares none), as a NOT NULL column with a
    // default needs.
    std::vector<size_t> given;
    for (size_t i = 0; i < FColumns.size() && i < values.size(); ++i)
        if (!values[i].IsNull() && !values[i].IsEmpty()) given.push_back(i);
    std::string names, marks;
    for (size_t i : given) {
        names += (names.empty() ? "" : ", ") + QuoteName(FColumns[i].Name);
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO " + QuoteName(FTableName) +
                            (given.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")") +
                            " RETURNING " + FRowIdName + (given.empty() ? "" : ", " + names);
    // The row is stored only where its key reads back: given up when the id
    // the file gave it is beyond its field.
    const int64_t id = StoreChange([&] {
        TStatement statement(FDatabase.get(), sql, FTableName);
        int bind = 1;
        for (size_t i : given) BindValue(statement.Stmt, bind++, values[i], FColumns[i].Type);
        // A row the table leaves out unstored (a trigger of the file that
        // ignores it, a key the table declares to ignore when given twice)
        // is refused: the id of the row stored before it was taken for its
        // own, so that the post was told stored and the next edit of the
        // new row reached that other row.
        if (!statement.Step())
            EngineError(DBIERR_SQLERROR, Format("Tabela '%s': a tabela não gravou a nova linha", FTableName));
        const int64_t stored = sqlite3_column_int64(statement.Stmt, 0);
        CheckStoredTexts(statement.Stmt, given, values);
        while (statement.Step()) {
        }
        TBDERow row{stored, std::vector<Variant>(FColumns.size(), Variant::Null())};
        for (size_t c = 0; c < FColumns.size(); ++c)
            if (FColumns[c].RowIdKey) row.Values[c] = Variant(static_cast<long long>(stored));
        CheckRowIdKey(row);
        return stored;
    });
    Current = PositionOf(id);
    return id;
}

// Whether the row under id is still the one this cursor read; false where
// no row has the id (see UpdateRow and DeleteRow). A table whose INTEGER
// PRIMARY KEY is its row id finds its row by that key, and the columns
// given (those an edit writes) are compared. Other tables go by row ids the
// file may give to other rows (VACUUM numbers the rows again, a new row
// takes the id of a deleted last one), so every column read is compared:
// an edit or a delete reached the row that had taken the id, and was told
// done. A value another table object (or program) stored meanwhile is not
// written over unseen either: SRecordChanged.
bool TBDECursor::CheckRowAsRead(int64_t id, std::vector<size_t> columns) const {
    const int position = PositionOf(id);
    static const std::vector<Variant> none;
    const std::vector<Variant>& read = position == 0 ? none : GetRow(position).Values;
    if (position == 0) {
        columns.clear();   // a row this cursor did not read is only looked for
    } else if (!RowIdIsKey()) {
        columns.clear();
        for (size_t i = 0; i < FColumns.size(); ++i) columns.push_back(i);
    }
    std::string names;
    for (size_t i : columns) names += ", " + QuoteName(FColumns[i].Name);
    TStatement current(FDatabase.get(),
                       "SELECT " + FRowIdName + names + " FROM " + QuoteName(FTableName) + " WHERE " + FRowIdName +
                           " = ?",
                       FTableName);
    sqlite3_bind_int64(current.Stmt, 1, id);
    if (!current.Step()) return false;
    for (size_t k = 0; k < columns.size(); ++k)
        if (columns[k] < read.size() &&
            !SameStoredValue(ReadValue(current.Stmt, static_cast<int>(k) + 1, FColumns[columns[k]]),
                             read[columns[k]]))
            DatabaseError(SRecordChanged);
    return true;
}

bool TBDECursor::RowIdIsKey() const {
    for (const TBDEColumn& column : FColumns)
        if (column.RowIdKey) return true;
    return false;
}

void TBDECursor::UpdateRow(int64_t id, const std::vector<Variant>& values) {
    if (FReadOnly || FTableName.empty()) EngineError(DBIERR_NA, SDataSetReadOnly);
    // Only the columns whose value changed are written: the others stay as
    // the file holds them, where reading them through their field would
    // change them (a date in a form the engine does not read, a fraction of
    // a second past the millisecond).
    const int position = PositionOf(id);
    const std::vector<Variant>* stored = position == 0 ? nullptr : &GetRow(position).Values;
    std::vector<size_t> changed;
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (!stored || i >= stored->size() || !SameStoredValue(values[i], (*stored)[i])) changed.push_back(i);
    if (changed.empty()) {
        Reload();
    } else {
        std::string sets, names;
        for (size_t i : changed) {
            sets += (sets.empty() ? "" : ", ") + QuoteName(FColumns[i].Name) + " = ?";
            names += ", " + QuoteName(FColumns[i].Name);
        }
        const std::string sql = "UPDATE " + QuoteName(FTableName) + " SET " + sets + " WHERE " + FRowIdName +
                                " = ? RETURNING " + FRowIdName + names;
        // The row is checked under the savepoint of the write: another
        // program's change stored between the check and the write was
        // written over unseen. The other columns of a keyed table are not
        // looked at: their changes stay beside the edit.
        id = StoreChange([&] {
            // A row another table object (or program) deleted meanwhile takes
            // no change: the edit is refused, not lost as if it were stored.
            if (!CheckRowAsRead(id, changed)) DatabaseError(SRecordNotFound);
            TStatement statement(FDatabase.get(), sql, FTableName);
            int bind = 1;
            for (size_t i : changed) BindValue(statement.Stmt, bind++, values[i], FColumns[i].Type);
            sqlite3_bind_int64(statement.Stmt, bind, id);
            // The row is there (checked above): a trigger of the file ignored
            // the change, which was refused as a row not found.
            if (!statement.Step())
                EngineError(DBIERR_SQLERROR, Format("Tabela '%s': a tabela não alterou a linha", FTableName));
            // The row keeps its place under the id it now has (an edit of its
            // INTEGER PRIMARY KEY gives it another).
            const int64_t now = sqlite3_column_int64(statement.Stmt, 0);
            CheckStoredTexts(statement.Stmt, changed, values);
            while (statement.Step()) {
            }
            return now;
        });
    }
    Current = PositionOf(id);
}

void TBDECursor::DeleteRow(int64_t id) {
    if (FReadOnly || FTableName.empty()) EngineError(DBIERR_NA, SDataSetReadOnly);
    const int at = Current;
    StoreChange([&] {
        // A row another program deleted meanwhile is gone as asked; a table
        // without a key deletes only the row it read (see CheckRowAsRead).
        if (!RowIdIsKey() && !CheckRowAsRead(id, {})) return id;
        TStatement statement(FDatabase.get(),
                             "DELETE FROM " + QuoteName(FTableName) + " WHERE " + FRowIdName + " = ?", FTableName);
        sqlite3_bind_int64(statement.Stmt, 1, id);
        statement.Step();
        // One the table keeps (a trigger of the file that ignores the
        // delete) is refused, where the delete was told done.
        if (sqlite3_changes(FDatabase.get()) == 0) {
            TStatement kept(FDatabase.get(),
                            "SELECT 1 FROM " + QuoteName(FTableName) + " WHERE " + FRowIdName + " = ?", FTableName);
            sqlite3_bind_int64(kept.Stmt, 1, id);
            if (kept.Step())
                EngineError(DBIERR_SQLERROR, Format("Tabela '%s': a tabela não apagou a linha", FTableName));
        }
        return id;
    });
    Current = std::min(at, GetRowCount());
}

// ---------------------------------------------------------------------------
// Index definitions

const TIndexDef* TIndexDefs::Find(const std::string& name) const {
    for (const TIndexDef& def : FItems)
        if (SameText(def.Name, name)) return &def;
    return nullptr;
}

void TIndexDefs::Update() {
    FItems.clear();
    if (!FTable || FTable->GetTableName().empty()) return;
    auto db = OpenDatabase(FTable->GetDatabaseName());
    const std::string table = QuoteName(FTable->GetTableName());
    // A row-id primary key has no index of its own: it is the primary index.
    {
        TStatement info(db.get(), "PRAGMA table_info(" + table + ")");
        std::vector<std::pair<int, std::string>> key;
        std::string keyType;
        while (info.Step()) {
            const int pk = sqlite3_column_int(info.Stmt, 5);
            if (pk <= 0) continue;
            key.emplace_back(pk, reinterpret_cast<const char*>(sqlite3_column_text(info.Stmt, 1)));
            const char* type = reinterpret_cast<const char*>(sqlite3_column_text(info.Stmt, 2));
            keyType = type ? UpperCase(type) : "";
        }
        if (key.size() == 1 && keyType == "INTEGER")
            FItems.push_back({"PrimaryKey", key[0].second, TIndexOptions{ixPrimary, ixUnique}});
    }
    TStatement list(db.get(), "PRAGMA index_list(" + table + ")");
    while (list.Step()) {
        TIndexDef def;
        def.Name = reinterpret_cast<const char*>(sqlite3_column_text(list.Stmt, 1));
        if (sqlite3_column_int(list.Stmt, 2)) def.Options.Include(ixUnique);
        const char* origin = reinterpret_cast<const char*>(sqlite3_column_text(list.Stmt, 3));
        if (origin && std::strcmp(origin, "pk") == 0) {
            def.Options.Include(ixPrimary);
            def.Name = "PrimaryKey";
        }
        TStatement info(db.get(), "PRAGMA index_xinfo(" + QuoteName(reinterpret_cast<const char*>(
                                                                sqlite3_column_text(list.Stmt, 1))) + ")");
        bool allDescending = true, anyNoCase = false, any = false;
        while (info.Step()) {
            if (sqlite3_column_int(info.Stmt, 5) == 0) continue;   // the row id behind every key
            any = true;
            if (sqlite3_column_int(info.Stmt, 1) == -2) def.Options.Include(ixExpression);
            const char* name = reinterpret_cast<const char*>(sqlite3_column_text(info.Stmt, 2));
            if (name) def.Fields += (def.Fields.empty() ? "" : ";") + std::string(name);
            if (!sqlite3_column_int(info.Stmt, 3)) allDescending = false;
            const char* collation = reinterpret_cast<const char*>(sqlite3_column_text(info.Stmt, 4));
            if (collation && SameText(collation, "NOCASE")) anyNoCase = true;
        }
        if (any && allDescending) def.Options.Include(ixDescending);
        if (anyNoCase) def.Options.Include(ixCaseInsensitive);
        FItems.push_back(std::move(def));
    }
}

// ---------------------------------------------------------------------------
// TBDEDataSet

struct TBDEDataSet::TRecord {
    int64_t Id = 0;
    TBookmarkFlag Flag = bfCurrent;
    std::vector<Variant> Values;      // one per field, in field order
    std::vector<bool> Assigned;       // key buffers: the field was given
};

// A blob stream that stores what was written into the record when released.
class TBDEDataSet::TBlobWriter : public TMemoryStream {
public:
    TBlobWriter(TBDEDataSet* dataSet, TField* field, TRecord* record, bool keep)
        : FDataSet(dataSet), FField(field), FRecord(record) {
        if (keep && !record->Values[field->GetIndex()].IsNull()) {
            const std::string data = record->Values[field->GetIndex()].ToString();
            WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
            SetPosition(0);
        }
    }
    ~TBlobWriter() override {
        const auto& bytes = Bytes();
        FRecord->Values[FField->GetIndex()] =
            bytes.empty() ? Variant::Null() : Variant(std::string(bytes.begin(), bytes.end()));
        try {
            FDataSet->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
        } catch (const std::exception& e) {
            ShowException(e);
        }
    }

private:
    TBDEDataSet* FDataSet;
    TField* FField;
    TRecord* FRecord;
};

TBDEDataSet::TBDEDataSet(TComponent* owner) : TDataSet(owner) {}

TBDEDataSet::~TBDEDataSet() {
    Destroying();
    Close();
}

bool TBDEDataSet::CanModify() const {
    return !FReadOnly && FHandle && !FHandle->GetReadOnly() && !FHandle->GetTableName().empty();
}

void TBDEDataSet::OpenCursor() {
    FHandle = CreateHandle();
    if (!FHandle) DatabaseError("O comando não devolveu um conjunto de registros");
    FHandle->Current = 0;
    BuildFieldDefs();
    if (GetFieldCount() == 0) CreateDefaultFields();
    BindFields(true);
    SetBookmarkSize(sizeof(int64_t));
    for (auto& key : FKeys) key.reset();
    FHandle->SetFilterText(GetFiltered() ? GetFilter() : "");
}

void TBDEDataSet::SetFilter(const std::string& value) {
    if (value == GetFilter()) return;
    // A filter the cursor refuses leaves the one in force as the filter.
    const std::string previous = GetFilter();
    TDataSet::SetFilter(value);
    try {
        FilterChanged();
    } catch (...) {
        TDataSet::SetFilter(previous);
        throw;
    }
}

void TBDEDataSet::SetFiltered(bool value) {
    if (value == GetFiltered()) return;
    TDataSet::SetFiltered(value);
    try {
        FilterChanged();
    } catch (...) {
        TDataSet::SetFiltered(!value);
        throw;
    }
}

void TBDEDataSet::FilterChanged() {
    if (!GetActive()) return;
    CheckBrowseMode();
    FHandle->SetFilterText(GetFiltered() ? GetFilter() : "");
    First();
}

void TBDEDataSet::CloseCursor() {
    FHandle.reset();
    for (auto& key : FKeys) key.reset();
    BindFields(false);
    DestroyDefaultFields();
    // The fields widened to their columns take their own sizes again (those
    // still in the dataset).
    for (const auto& [field, size] : FWidenedFields)
        for (int i = 0; i < GetFieldCount(); ++i)
            if (GetFields()->GetField(i) == field) field->SetSize(size);
    FWidenedFields.clear();
}

void TBDEDataSet::VerifyFieldAgainstDef(TField* field, const TFieldDef* def) {
    const auto& columns = FHandle->GetColumns();
    const TBDEColumn* column =
        def->FieldNo >= 1 && def->FieldNo <= static_cast<int>(columns.size()) ? &columns[def->FieldNo - 1] : nullptr;
    if (field->GetDataType() == ftString && column && (column->Type == ftString || column->TextSize > 0)) {
        // A text column its long texts made a memo is a text column still.
        const int32_t size = column->Type == ftString ? column->Size : column->TextSize;
        if (field->GetSize() < size) {
            FWidenedFields.emplace_back(field, field->GetSize());
            field->SetSize(size);
        }
        return;
    }
    TDataSet::VerifyFieldAgainstDef(field, def);
}

void TBDEDataSet::BuildFieldDefs() {
    GetFieldDefs()->Clear();
    const auto& columns = FHandle->GetColumns();
    for (size_t c = 0; c < columns.size(); ++c)
        GetFieldDefs()->Add(columns[c].Name, columns[c].Type, columns[c].Size, static_cast<int32_t>(c) + 1);
}

int TBDEDataSet::RecordBufferSize() { return static_cast<int>(sizeof(TRecord)); }

TRecordBuffer TBDEDataSet::AllocateRecordBuffer() {
    auto* record = new TRecord;
    record->Values.assign(GetFieldCount(), Variant::Null());
    return reinterpret_cast<TRecordBuffer>(record);
}

void TBDEDataSet::ReleaseRecordBuffer(TRecordBuffer& buffer) {
    delete RecordOf(buffer);
    buffer = nullptr;
}

void TBDEDataSet::ClearRecordBuffer(TRecordBuffer buffer) {
    TRecord* record = RecordOf(buffer);
    record->Id = 0;
    std::fill(record->Values.begin(), record->Values.end(), Variant::Null());
}

void TBDEDataSet::ClearCalculatedFields(TRecordBuffer buffer) {
    TRecord* record = RecordOf(buffer);
    for (int i = 0; i < GetFieldCount(); ++i) {
        const TFieldKind kind = GetFields()->GetField(i)->GetFieldKind();
        if (kind == fkCalculated || kind == fkLookup) record->Values[i] = Variant::Null();
    }
}

void TBDEDataSet::CopyRow(int position, TRecord* record) {
    const TBDERow& row = FHandle->GetRow(position);
    record->Id = row.Id;
    record->Flag = bfCurrent;
    for (int i = 0; i < GetFieldCount(); ++i) {
        const int column = GetFields()->GetField(i)->GetFieldNo();
        if (column >= 1 && column <= static_cast<int>(row.Values.size())) record->Values[i] = row.Values[column - 1];
    }
}

bool TBDEDataSet::RecordAccepted(TRecordBuffer buffer) {
    if (!GetFiltered() || !OnFilterRecord) return true;
    // The filter reads the candidate through the fields in the filter state.
    FFilterRecord = RecordOf(buffer);
    const TDataSetState state = SetTempState(dsFilter);
    bool accept = true;
    try {
        OnFilterRecord(this, accept);
    } catch (...) {
        RestoreState(state);
        FFilterRecord = nullptr;
        throw;
    }
    RestoreState(state);
    FFilterRecord = nullptr;
    return accept;
}

TGetResult TBDEDataSet::FetchRecord(TRecordBuffer buffer, TGetMode mode, bool reportErrors) {
    TBDECursor& cursor = *FHandle;
    const int count = cursor.GetRowCount();
    auto accepted = [&](int position) {
        if (!cursor.Accepts(cursor.GetRow(position))) return false;
        CopyRow(position, RecordOf(buffer));
        return RecordAccepted(buffer);
    };
    switch (mode) {
        case gmCurrent:
            if (cursor.Current < 1 || cursor.Current > count || !accepted(cursor.Current)) {
                if (reportErrors) DatabaseError(SRecordNotFound);
                return grError;
            }
            break;
        case gmNext:
            for (;;) {
                if (cursor.Current >= count) {
                    cursor.Current = count + 1;
                    return grEOF;
                }
                ++cursor.Current;
                if (accepted(cursor.Current)) break;
            }
            break;
        case gmPrior:
            for (;;) {
                if (cursor.Current <= 1) {
                    cursor.Current = 0;
                    return grBOF;
                }
                cursor.Current = std::min(cursor.Current, count + 1) - 1;
                if (accepted(cursor.Current)) break;
            }
            break;
    }
    CopyRow(cursor.Current, RecordOf(buffer));
    CalculateFields(buffer);
    return grOK;
}

void TBDEDataSet::MoveBeforeFirst() { FHandle->Current = 0; }

void TBDEDataSet::MoveAfterLast() { FHandle->Current = FHandle->GetRowCount() + 1; }

void TBDEDataSet::GotoBookmarkRow(const TBookmark& bookmark) {
    int64_t id = 0;
    if (bookmark.size() == sizeof(id)) std::memcpy(&id, bookmark.data(), sizeof(id));
    const int position = FHandle->PositionOf(id);
    if (position == 0) DatabaseError(SRecordNotFound);
    FHandle->Current = position;
}

void TBDEDataSet::PositionOnBuffer(TRecordBuffer buffer) {
    const int position = FHandle->PositionOf(RecordOf(buffer)->Id);
    if (position) FHandle->Current = position;
}

void TBDEDataSet::ReadBookmark(TRecordBuffer buffer, void* data) { std::memcpy(data, &RecordOf(buffer)->Id, sizeof(int64_t)); }

void TBDEDataSet::WriteBookmark(TRecordBuffer buffer, const void* data) {
    std::memcpy(&RecordOf(buffer)->Id, data, sizeof(int64_t));
}

TBookmarkFlag TBDEDataSet::ReadBookmarkFlag(TRecordBuffer buffer) { return RecordOf(buffer)->Flag; }

void TBDEDataSet::WriteBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) { RecordOf(buffer)->Flag = flag; }

bool TBDEDataSet::IsBookmarkValid(const TBookmark& bookmark) {
    if (!FHandle || bookmark.size() != sizeof(int64_t)) return false;
    int64_t id = 0;
    std::memcpy(&id, bookmark.data(), sizeof(id));
    return FHandle->PositionOf(id) > 0;
}

int TBDEDataSet::CompareBookmarkPositions(const TBookmark& a, const TBookmark& b) {
    if (!FHandle || a.size() != sizeof(int64_t) || b.size() != sizeof(int64_t)) return 0;
    int64_t x = 0, y = 0;
    std::memcpy(&x, a.data(), sizeof(x));
    std::memcpy(&y, b.data(), sizeof(y));
    const int px = FHandle->PositionOf(x), py = FHandle->PositionOf(y);
    return px < py ? -1 : px > py ? 1 : 0;
}

TBDEDataSet::TRecord* TBDEDataSet::StateRecord() {
    switch (GetState()) {
        case dsBrowse:
        case dsBlockRead:
            return IsEmpty() ? nullptr : RecordOf(ActiveBuffer());
        case dsEdit:
        case dsInsert:
        case dsNewValue:
        case dsCurValue:
            return RecordOf(ActiveBuffer());
        case dsCalcFields:
            return RecordOf(GetCalcBuffer());
        case dsSetKey:
            return FKeys[FKeyIndex].get();
        case dsFilter:
            return FFilterRecord;
        default:
            return nullptr;
    }
}

bool TBDEDataSet::ReadFieldData(TField* field, void* buffer) {
    Variant value;
    if (GetState() == dsOldValue) {
        TRecord* record = RecordOf(ActiveBuffer());
        const int position = record ? FHandle->PositionOf(record->Id) : 0;
        const int column = field->GetFieldNo();
        if (position == 0 || column < 1) return false;
        value = FHandle->GetRow(position).Values[column - 1];
    } else {
        TRecord* record = StateRecord();
        if (!record) return false;
        value = record->Values[field->GetIndex()];
    }
    if (value.IsNull() || value.IsEmpty()) return false;
    if (field->IsBlob()) return !value.ToString().empty();
    if (!FieldCanHold(field->GetDataType(), value)) return false;
    if (buffer) VariantToExchange(field->GetDataType(), field->GetSize(), value, buffer);
    return true;
}

bool TBDEDataSet::ReadFieldTextView(TField* field, std::string_view& text) {
    const TFieldType type = field->GetDataType();
    if (type != ftString && type != ftFixedChar && type != ftGuid) return false;
    // The value as ReadFieldData finds it.
    const Variant* value = nullptr;
    if (GetState() == dsOldValue) {
        TRecord* record = RecordOf(ActiveBuffer());
        const int position = record ? FHandle->PositionOf(record->Id) : 0;
        const int column = field->GetFieldNo();
        if (position > 0 && column >= 1) value = &FHandle->GetRow(position).Values[column - 1];
    } else if (TRecord* record = StateRecord()) {
        value = &record->Values[field->GetIndex()];
    }
    text = {};
    if (!value || value->IsNull() || value->IsEmpty()) return true;
    std::string_view whole;
    if (value->BaseType() == varString && !value->IsArray()) {
        whole = value->RawString();
    } else {
        FFieldText = value->ToString();
        whole = FFieldText;
    }
    // At most the field's size in characters, as its buffer holds them.
    const int32_t size = field->GetSize();
    whole = whole.substr(0, StringByteRoom(size));
    text = std::string_view(whole.data(), CharactersLength(whole.data(), whole.size(), size));
    return true;
}

void TBDEDataSet::WriteFieldData(TField* field, const void* buffer) {
    const TDataSetState state = GetState();
    if (state != dsEdit && state != dsInsert && state != dsSetKey && state != dsCalcFields && state != dsFilter &&
        state != dsNewValue && state != dsInternalCalc)
        DatabaseError(SNotEditing);
    if (field->GetReadOnly() && field->GetFieldKind() != fkLookup && state != dsSetKey && state != dsCalcFields &&
        state != dsFilter && state != dsInternalCalc)
        DatabaseErrorFmt(SFieldReadOnly, field->GetDisplayName());
    TRecord* record = StateRecord();
    if (!record) DatabaseError(SNotEditing);
    if (state == dsEdit || state == dsInsert) field->Validate(buffer);
    record->Values[field->GetIndex()] = buffer ? ExchangeToVariant(field->GetDataType(), buffer) : Variant::Null();
    if (state == dsSetKey) record->Assigned[field->GetIndex()] = true;
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

std::unique_ptr<TStream> TBDEDataSet::OpenBlobStream(TField* field, TBlobStreamMode mode) {
    TRecord* record = StateRecord();
    if (!record) return std::make_unique<TMemoryStream>();
    if (mode != bmRead) {
        if (!CanModify()) DatabaseError(SDataSetReadOnly);
        return std::make_unique<TBlobWriter>(this, field, record, mode == bmReadWrite);
    }
    auto stream = std::make_unique<TMemoryStream>();
    const Variant& value = record->Values[field->GetIndex()];
    if (!value.IsNull()) {
        const std::string data = value.ToString();
        stream->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        stream->SetPosition(0);
    }
    return stream;
}

std::vector<Variant> TBDEDataSet::RowValues(TRecord* record, const std::vector<Variant>& base) {
    std::vector<Variant> values = base;
    values.resize(FHandle->GetColumns().size(), Variant::Null());
    for (int i = 0; i < GetFieldCount(); ++i) {
        TField* field = GetFields()->GetField(i);
        if (field->GetFieldKind() == fkData && field->GetFieldNo() >= 1)
            values[field->GetFieldNo() - 1] = record->Values[i];
    }
    return values;
}

void TBDEDataSet::PostRecord() {
    TRecord* record = RecordOf(ActiveBuffer());
    if (GetState() == dsInsert) {
        AppendRecordRow(ActiveBuffer(), false);
        return;
    }
    const int position = FHandle->PositionOf(record->Id);
    if (position == 0) DatabaseError(SRecordNotFound);
    FHandle->UpdateRow(record->Id, RowValues(record, FHandle->GetRow(position).Values));
}

void TBDEDataSet::CancelEdits() {
    if (GetState() != dsEdit) return;
    const int position = FHandle->PositionOf(RecordOf(ActiveBuffer())->Id);
    if (position) CopyRow(position, RecordOf(ActiveBuffer()));
}

void TBDEDataSet::DeleteCurrentRow() {
    if (!CanModify()) DatabaseError(SDataSetReadOnly);
    FHandle->DeleteRow(FHandle->GetRow(FHandle->Current).Id);
}

void TBDEDataSet::AppendRecordRow(TRecordBuffer buffer, bool append) {
    if (!CanModify()) DatabaseError(SDataSetReadOnly);
    RecordOf(buffer)->Id = FHandle->InsertRow(RowValues(RecordOf(buffer), {}));
}

int TBDEDataSet::CountRecords() {
    CheckActive();
    int count = 0;
    TRecordBuffer scratch = AllocateRecordBuffer();
    try {
        for (int p = 1; p <= FHandle->GetRowCount(); ++p) {
            if (!FHandle->Accepts(FHandle->GetRow(p))) continue;
            CopyRow(p, RecordOf(scratch));
            if (RecordAccepted(scratch)) ++count;
        }
    } catch (...) {
        ReleaseRecordBuffer(scratch);
        throw;
    }
    ReleaseRecordBuffer(scratch);
    return count;
}

int TBDEDataSet::GetCurrentRecordNumber() {
    UpdateCursorPos();
    return FHandle->Current;
}

void TBDEDataSet::MoveToRecordNumber(int value) {
    CheckActive();
    DoBeforeScroll();
    FHandle->Current = std::clamp(value, 1, std::max(1, FHandle->GetRowCount()));
    Resync(TResyncMode{});
    DoAfterScroll();
}

void TBDEDataSet::RefreshCursor() { FHandle->Reload(); }

int TBDEDataSet::FindRow(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    std::vector<TField*> keys;
    GetFieldList(keys, keyFields);
    for (int position = 1; position <= FHandle->GetRowCount(); ++position) {
        const TBDERow& row = FHandle->GetRow(position);
        if (!FHandle->Accepts(row)) continue;
        bool match = true;
        for (size_t k = 0; k < keys.size() && match; ++k) {
            const Variant key = keys.size() == 1 ? keyValues : keyValues.GetElement(static_cast<int>(k));
            const int column = keys[k]->GetFieldNo();
            if (column < 1) return 0;
            // What the key field cannot hold is none, as the field reads it
            // (2.5 in a whole-number column is found by no number).
            static const Variant none = Variant::Null();
            const Variant& stored = row.Values[column - 1];
            const Variant& value = FieldCanHold(keys[k]->GetDataType(), stored) ? stored : none;
            if (key.IsNull() || key.IsEmpty() || value.IsNull()) {
                match = (key.IsNull() || key.IsEmpty()) && value.IsNull();
            } else if (keys[k]->GetDataType() == ftString || keys[k]->GetDataType() == ftMemo) {
                std::string text = value.ToString();
                const std::string wanted = key.ToString();
                if (options.Contains(loPartialKey) && text.size() > wanted.size()) text.resize(wanted.size());
                match = options.Contains(loCaseInsensitive) ? AnsiCompareText(text, wanted) == 0 : text == wanted;
            } else {
                match = FHandle->CompareValues(value, key) == 0;
            }
        }
        if (match) return position;
    }
    return 0;
}

bool TBDEDataSet::LocateRecord(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    const int position = FindRow(keyFields, keyValues, options);
    if (position > 0) {
        DoBeforeScroll();
        FHandle->Current = position;
        Resync(TResyncMode{rmExact, rmCenter});
        DoAfterScroll();
    }
    SetFound(position > 0);
    return position > 0;
}

Variant TBDEDataSet::LookupValues(const std::string& keyFields, const Variant& keyValues,
                                  const std::string& resultFields) {
    const int position = FindRow(keyFields, keyValues, {});
    if (position == 0) return Variant::Null();
    // Several result fields (";" between them) answer an array of their
    // values, in the order given.
    std::vector<TField*> results;
    GetFieldList(results, resultFields);
    if (results.empty()) results.push_back(FieldByName(resultFields));
    TRecordBuffer scratch = nullptr;
    TVariantArray values;
    try {
        for (TField* result : results) {
            if (result->GetFieldNo() < 1) {
                // A calculated or lookup field has no column (it read before
                // the row's values): it is calculated for the row in a record
                // of its own, as a fetch calculates it.
                if (!scratch) {
                    scratch = AllocateRecordBuffer();
                    CopyRow(position, RecordOf(scratch));
                    CalculateFields(scratch);
                }
                values.push_back(RecordOf(scratch)->Values[result->GetIndex()]);
                continue;
            }
            const Variant& value = FHandle->GetRow(position).Values[result->GetFieldNo() - 1];
            // What the result field cannot hold is none, as the field reads it.
            values.push_back(FieldCanHold(result->GetDataType(), value) ? value : Variant::Null());
        }
    } catch (...) {
        if (scratch) ReleaseRecordBuffer(scratch);
        throw;
    }
    if (scratch) ReleaseRecordBuffer(scratch);
    return values.size() == 1 ? values[0] : VarArrayOf(values);
}

void TBDEDataSet::EnterKeyState(TKeyIndex index, bool clear) {
    CheckBrowseMode();
    auto& key = FKeys[index];
    if (!key || clear) {
        key = std::make_unique<TRecord>();
        key->Values.assign(GetFieldCount(), Variant::Null());
        key->Assigned.assign(GetFieldCount(), false);
    }
    FKeyIndex = index;
    SetState(dsSetKey);
    DataEvent(deDataSetChange);
}

std::vector<Variant> TBDEDataSet::KeyValues(TKeyIndex index) {
    std::vector<Variant> values;
    const TRecord* key = FKeys[index].get();
    if (!key) return values;
    for (const std::string& name : FHandle->GetOrderFields()) {
        TField* field = FindField(name);
        if (!field || !key->Assigned[field->GetIndex()]) break;
        values.push_back(key->Values[field->GetIndex()]);
    }
    return values;
}

int TBDEDataSet::FindKeyRow(const std::vector<Variant>& key, bool exact) {
    const TBDECursor& cursor = *FHandle;
    std::vector<int> columns;
    for (size_t i = 0; i < key.size(); ++i) columns.push_back(cursor.ColumnIndex(cursor.GetOrderFields()[i]));
    const int sign = cursor.GetOrderDescending() ? -1 : 1;
    for (int position = 1; position <= cursor.GetRowCount(); ++position) {
        const TBDERow& row = cursor.GetRow(position);
        if (!cursor.Accepts(row)) continue;
        int order = 0;
        for (size_t i = 0; i < key.size() && order == 0; ++i)
            order = cursor.CompareValues(row.Values[columns[i]], key[i]) * sign;
        if (order == 0) return position;
        if (order > 0) return exact ? 0 : position;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// TDBDataSet

void TDBDataSet::SetDatabaseName(const std::string& value) {
    if (value == FDatabaseName) return;
    CheckInactive();
    FDatabaseName = value;
}

void TDBDataSet::SetSessionName(const std::string& value) {
    if (value == FSessionName) return;
    CheckInactive();
    FSessionName = value;
}

// ---------------------------------------------------------------------------
// TTable

TTable::TTable(TComponent* owner) : TDBDataSet(owner) { FIndexDefs.FTable = this; }

void TTable::SetTableName(const std::string& value) {
    if (value == FTableName) return;
    CheckInactive();
    FTableName = value;
    FIndexDefs.FItems.clear();
}

void TTable::SetTableType(TTableType value) {
    CheckInactive();
    FTableType = value;
}

void TTable::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    CheckInactive();
    FReadOnly = value;
}

hDBICur TTable::CreateHandle() { return TBDECursor::OpenTable(FDatabaseName, FTableName, FReadOnly); }

void TTable::OpenCursor() {
    TBDEDataSet::OpenCursor();
    try {
        FIndexDefs.Update();
        ApplyIndex();
    } catch (...) {
        FHandle.reset();
        throw;
    }
}

const TIndexDef* TTable::SelectedIndex() {
    if (!FIndexName.empty()) {
        if (FIndexDefs.GetCount() == 0) FIndexDefs.Update();
        const TIndexDef* def = FIndexDefs.Find(FIndexName);
        if (!def) EngineError(DBIERR_NOSUCHINDEX, Format("Índice '%s' não encontrado", FIndexName));
        return def;
    }
    if (!FIndexFieldNames.empty()) {
        if (FIndexDefs.GetCount() == 0) FIndexDefs.Update();
        // An ascending index serves before a descending one.
        const std::string wanted = UpperCase(FIndexFieldNames);
        const TIndexDef* found = nullptr;
        for (const TIndexDef& def : FIndexDefs.FItems) {
            if (def.Options.Contains(ixExpression)) continue;
            const std::string fields = UpperCase(def.Fields);
            if (fields != wanted && fields.rfind(wanted + ";", 0) != 0) continue;
            if (!def.Options.Contains(ixDescending)) return &def;
            if (!found) found = &def;
        }
        if (found) return found;
        EngineError(DBIERR_NOSUCHINDEX, Format("Nenhum índice para os campos '%s'", FIndexFieldNames));
    }
    return nullptr;
}

void TTable::ApplyIndex() {
    if (!FHandle) return;
    const TIndexDef* def = SelectedIndex();
    std::vector<std::string> fields;
    bool descending = false, noCase = false;
    if (def) {
        const std::string& list = def->Fields;
        size_t start = 0;
        while (start <= list.size()) {
            const size_t end = std::min(list.find(';', start), list.size());
            if (end > start) fields.push_back(Trim(list.substr(start, end - start)));
            start = end + 1;
        }
        descending = def->Options.Contains(ixDescending);
        noCase = def->Options.Contains(ixCaseInsensitive);
    }
    FHandle->SetOrder(fields, descending, noCase);
}

void TTable::SetIndexName(const std::string& value) { SwitchIndex(value, ""); }

void TTable::SetIndexFieldNames(const std::string& value) { SwitchIndex("", value); }

void TTable::SwitchIndex(const std::string& name, const std::string& fields) {
    const std::string oldName = FIndexName, oldFields = FIndexFieldNames;
    FIndexName = name;
    FIndexFieldNames = fields;
    if (!GetActive()) return;
    try {
        CheckBrowseMode();
        ApplyIndex();
    } catch (...) {
        FIndexName = oldName;
        FIndexFieldNames = oldFields;
        throw;
    }
    Resync(TResyncMode{});
}

int TTable::GetIndexFieldCount() const { return FHandle ? static_cast<int>(FHandle->GetOrderFields().size()) : 0; }

TField* TTable::GetIndexField(int index) const {
    if (!FHandle || index < 0 || index >= GetIndexFieldCount()) return nullptr;
    return FindField(FHandle->GetOrderFields()[static_cast<size_t>(index)]);
}

void TTable::SetKey() {
    CheckActive();
    EnterKeyState(kiLookup, true);
}

void TTable::EditKey() {
    CheckActive();
    EnterKeyState(kiLookup, false);
}

void TTable::LeaveKeyState() {
    if (GetState() == dsSetKey) {
        SetState(dsBrowse);
        DataEvent(deDataSetChange);
    }
}

void TTable::CheckIndex() const {
    if (GetIndexFieldCount() == 0) EngineError(DBIERR_NOSUCHINDEX, "Nenhum índice corrente");
}

bool TTable::GotoKey() {
    CheckActive();
    LeaveKeyState();
    CheckIndex();
    const int position = FindKeyRow(KeyValues(kiLookup), true);
    if (position == 0) return false;
    DoBeforeScroll();
    FHandle->Current = position;
    Resync(TResyncMode{rmExact, rmCenter});
    DoAfterScroll();
    return true;
}

void TTable::GotoNearest() {
    CheckActive();
    LeaveKeyState();
    CheckIndex();
    int position = FindKeyRow(KeyValues(kiLookup), false);
    DoBeforeScroll();
    if (position == 0) {
        MoveAfterLast();
        Resync(TResyncMode{});
    } else {
        FHandle->Current = position;
        Resync(TResyncMode{rmExact, rmCenter});
    }
    DoAfterScroll();
}

void TTable::AssignKey(const std::vector<Variant>& values) {
    const int count = std::min(static_cast<int>(values.size()), GetIndexFieldCount());
    for (int i = 0; i < count; ++i) GetIndexField(i)->SetAsVariant(values[static_cast<size_t>(i)]);
}

void TTable::SetKeyValues(const std::vector<Variant>& values) {
    SetKey();
    try {
        AssignKey(values);
    } catch (...) {
        LeaveKeyState();
        throw;
    }
}

bool TTable::FindKey(const std::vector<Variant>& values) {
    SetKeyValues(values);
    return GotoKey();
}

void TTable::FindNearest(const std::vector<Variant>& values) {
    SetKeyValues(values);
    GotoNearest();
}

void TTable::SetRangeStart() {
    CheckActive();
    EnterKeyState(kiRangeStart, true);
}

void TTable::SetRangeEnd() {
    CheckActive();
    EnterKeyState(kiRangeEnd, true);
}

void TTable::EditRangeStart() {
    CheckActive();
    EnterKeyState(kiRangeStart, false);
}

void TTable::EditRangeEnd() {
    CheckActive();
    EnterKeyState(kiRangeEnd, false);
}

void TTable::ApplyRange() {
    CheckActive();
    LeaveKeyState();
    CheckBrowseMode();
    FHandle->SetRange(KeyValues(kiRangeStart), KeyValues(kiRangeEnd));
    FHandle->Current = 0;
    First();
}

void TTable::CancelRange() {
    CheckActive();
    LeaveKeyState();
    CheckBrowseMode();
    if (!FHandle->HasRange()) return;
    Check(FHandle->ResetRange());
    FHandle->Current = 0;
    First();
}

void TTable::SetRange(const std::vector<Variant>& start, const std::vector<Variant>& end) {
    SetRangeStart();
    AssignKey(start);
    SetRangeEnd();
    AssignKey(end);
    ApplyRange();
}

// ---------------------------------------------------------------------------
// TQuery

TQuery::TQuery(TComponent* owner) : TDBDataSet(owner), FSQL(new TStringList) {
    FSQL->OnChange = [this](TObject*) { QueryChanged(); };
    FReadOnly = true;
}

TQuery::~TQuery() {
    Destroying();
    Close();
    delete FSQL;
}

void TQuery::SetSQL(TStrings* value) { FSQL->Assign(value); }

void TQuery::QueryChanged() {
    if (ComponentState().Contains(TComponentStateFlag::csDestroying)) return;
    Close();
    UnPrepare();
}

void TQuery::Prepare() {
    if (FPrepared) return;
    // The engine checks the statement as it would run it.
    auto db = TBDECursor::OpenStatement(FDatabaseName, "EXPLAIN " + FSQL->GetText());
    FPrepared = true;
}

void TQuery::UnPrepare() { FPrepared = false; }

void TQuery::ExecSQL() {
    CheckInactive();
    ExecuteEngineStatement(FDatabaseName, FSQL->GetText());
}

hDBICur TQuery::CreateHandle() { return TBDECursor::OpenStatement(FDatabaseName, FSQL->GetText()); }
