// A client library with the ASA entry points, keeping its data in an SQLite
// database file (the connect string's DBF or DBN value is the file's path).
// Users log on against the table STANDIN_USERS; procedures made with
// "CREATE PROCEDURE name (parameters) AS <statement>" live in
// STANDIN_PROCEDURES; the catalogue procedures sp_jdbc_* answer from SQLite's
// schema and the system tables SYS.SYSTABLE and SYS.SYSCOLUMN are views of
// each connection. Cursors hold their rows; positioned updates and deletes
// reach the row through its row id.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "StandinKit.h"
#include "dbc/drivers/asa/DsASAClient.h"

using namespace DsASAClient;

namespace {

// ---------------------------------------------------------------------------
// State

struct Procedure {
    // Upper-case names in the order of declaration. RunProcedure matches a name in the body
    // against this list and takes the argument at the same index, so the order must stay that of
    // the call's arguments.
    std::vector<std::string> parameters;
    // The text after AS, run through SQLite as written: unlike a prepared statement it does not
    // pass through RewriteSql.
    std::string body;
};

// What dbpp_prepare_describe leaves behind for a statement number. It is one of three kinds, and
// RunStatement tests them in this order: a catalogue call (vendor), a call of a stored procedure
// (procedure is set), or plain SQL for SQLite.
struct Statement {
    std::string sql;           // as SQLite runs it (or the procedure call)
    // A copy taken when the statement is prepared, so running it does not read STANDIN_PROCEDURES
    // again.
    std::optional<Procedure> procedure;
    std::string procedureName;
    bool vendor = false;       // answered by the library itself (exec sp_...)
    // False for a vendor statement too, although it gives rows: its columns are known only once
    // CatalogueAnswer has run. dbpp_open therefore looks at the outcome's own hasColumns before it
    // refuses a statement.
    bool hasColumns = false;
    // SQLite's count of bind parameters for plain SQL, the number of question marks for a call, 0
    // for the rest. dbpp_execute_into refuses an input descriptor whose sqld differs from it.
    int parameterCount = 0;
    standin::Rows described;   // columns only
};

// An open cursor owns its whole result, read when it was opened. Changes made elsewhere do not
// show in it; dbpp_update and dbpp_delete alter the held rows themselves after the table has been
// changed.
struct Cursor {
    short statement = 0;
    standin::Rows rows;
    // Runs parallel to rows.rows: entry i is the row id of row i. Whatever removes a row must
    // remove the entry at the same index, or later positioned changes would reach another row.
    std::vector<int64_t> rowIds;  // when the rows come from one table
    // The table that positioned inserts, updates and deletes write to. Empty means that the query
    // cannot be updated through the cursor, and those calls answer -192.
    std::string table;
    int position = 0;  // 0 before the first row, rows + 1 after the last
    bool procedure = false;
};

// The state behind one communication area. db_init creates it without a database,
// db_string_connect opens one, db_string_disconnect closes it again, and db_fini removes the
// entry.
struct Connection {
    // Null until a logon has succeeded and again after a disconnect; Connected uses this to tell
    // whether there is a connection.
    std::unique_ptr<standin::Database> db;
    // The name as STANDIN_USERS spells it, not as the connect string does. It is also the owner
    // that RewriteSql strips from table names and that the catalogue answers give as the schema.
    std::string user;
    // When on, the first statement that may write opens a transaction that lasts until a commit or
    // rollback. When off, no transaction is opened and SQLite commits by statement.
    bool chained = false;
    int isolation = 0;
    std::map<short, Statement> statements;
    short nextStatement = 1;
    std::map<std::string, Cursor> cursors;
    // The uncut text of the last failure. The area's own message field has a fixed size, so
    // sqlerror_message prefers this one.
    std::string message;
};

// Guards the map of connections, not the connections in it: Begin gives out a pointer that is used
// after the lock is released. A std::map keeps its elements in place while others come and go, so
// the pointer holds until db_fini erases that entry, but one connection must not be used by two
// threads at once.
std::mutex stateMutex;
// Never destroyed: a driver may close connections from its own static
// destructors.
std::map<SQLCA*, Connection>& Connections() {
    // The static holds a pointer, so only the pointer goes away at exit and the map on the heap
    // outlives it.
    static auto* connections = new std::map<SQLCA*, Connection>();
    return *connections;
}

// The caller's communication area, cleared for the next outcome.
Connection* Begin(SQLCA* sqlca) {
    if (!sqlca) return nullptr;
    std::lock_guard<std::mutex> lock(stateMutex);
    auto found = Connections().find(sqlca);
    // An area that db_init has not registered is left as it is: the caller gets null and no error
    // code is written.
    if (found == Connections().end()) return nullptr;
    // The code and the counts of the previous call must go before the next one runs, since the
    // entry points write sqlcode only when something is to be reported. Without this a success
    // would still show the old failure.
    sqlca->sqlcode = 0;
    std::memset(sqlca->sqlerrd, 0, sizeof sqlca->sqlerrd);
    return &found->second;
}

// Reports a failure in the area and, when there is a connection, keeps its full text there. The
// text in the area is cut to the field's size and has no terminator; sqlerrml gives its length. A
// null connection is allowed, for failures outside a registered area.
void Fail(SQLCA* sqlca, Connection* c, int32_t code, const std::string& message) {
    if (!sqlca) return;
    sqlca->sqlcode = code;
    const size_t n = std::min(message.size(), sizeof sqlca->sqlerrmc);
    std::memcpy(sqlca->sqlerrmc, message.data(), n);
    sqlca->sqlerrml = static_cast<int16_t>(n);
    if (c) c->message = message;
}

// Pairs SQLite's failures with the SQLCODE reported for them. An entry holds either an extended
// result code with no text or a piece of the message with code 0. The first text is the one
// LimitTexts raises, so the two wordings have to stay the same for an over-long text to come out
// as -638.
const standin::ErrorMap& AsaErrors() {
    static const standin::ErrorMap map{{{0, "Right truncation of string data", -638},
                                        {SQLITE_CONSTRAINT_UNIQUE, "", -196},
                                        {SQLITE_CONSTRAINT_PRIMARYKEY, "", -193},
                                        {SQLITE_CONSTRAINT_NOTNULL, "", -195},
                                        {SQLITE_CONSTRAINT_FOREIGNKEY, "", -194},
                                        {0, "no such table", -141},
                                        {0, "no such column", -143},
                                        {0, "already exists", -110},
                                        {0, "syntax error", -131}},
                                       -300};
    return map;
}

void Fail(SQLCA* sqlca, Connection* c, const standin::SqlError& e) {
    Fail(sqlca, c, AsaErrors().Map(e), e.what());
}

// Connected: the database is open.
Connection* Connected(SQLCA* sqlca) {
    // Begin runs first, so the area is cleared even when the answer is then -101. Entry points
    // that need an open database start here and return at once on null, as the outcome is already
    // in the area.
    Connection* c = Begin(sqlca);
    if (c && !c->db) {
        Fail(sqlca, c, -101, "Not connected to a database");
        return nullptr;
    }
    return c;
}

// ---------------------------------------------------------------------------
// Text helpers

bool IsWordChar(char ch) {
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 is where
    // char is signed. The extra characters belong to names, so a word such as T#1 is taken as a
    // whole.
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$' || ch == '#' ||
           ch == '@';
}

// "SYS.X" reads the view X of the connection and "<user>.T" the table T.
// A number of more digits than a REAL keeps goes as its text, and a column
// a CREATE TABLE declares for such numbers keeps each as its text.
std::string RewriteSql(const std::string& sql, const std::string& owner) {
    // The text is copied to out piece by piece, and each branch below advances i past what it
    // handled. The order of the branches counts: the quoted owner is looked for before quoted text
    // in general, because "DBA"."T" starts with a quote and would otherwise be copied with its
    // owner.
    const std::string upperOwner = standin::Upper(owner);
    static const std::regex createTable(R"(^\s*CREATE\s+(GLOBAL\s+TEMPORARY\s+)?TABLE\b)", std::regex::icase);
    const bool createsTable = std::regex_search(sql, createTable);
    std::string out;
    for (size_t i = 0; i < sql.size();) {
        const char ch = sql[i];
        // For the owner DBA, the text "DBA"."T" loses its first 6 characters: the name's 3 and the
        // two quotes and the dot, which are the 3 added below. The compare runs only after the
        // name has matched, so its position lies within the text.
        if (ch == '"' && !owner.empty() && standin::Upper(sql.substr(i + 1, owner.size())) == upperOwner &&
            sql.compare(i + 1 + owner.size(), 2, "\".") == 0) {
            i += owner.size() + 3;
            continue;
        }
        // The character before must not belong to a word, and a dot must follow the name at once.
        // With the owner DBA, DBA.T becomes T, while XDBA.T and DBAX.T stay as they are.
        if (!owner.empty() && IsWordChar(ch) && (i == 0 || !IsWordChar(sql[i - 1])) &&
            standin::Upper(sql.substr(i, owner.size())) == upperOwner &&
            sql.compare(i + owner.size(), 1, ".") == 0) {
            i += owner.size() + 1;
            continue;
        }
        // Quoted text is copied unchanged, so a literal such as 'SYS.X' is not rewritten. A
        // doubled quote does not end it: in 'it''s' the search finds the quote at index 3, sees
        // another at 4 and goes on from 5 to the closing one at 6. Without a closing quote the
        // rest of the text is copied.
        if (ch == '\'' || ch == '"') {
            size_t end = sql.find(ch, i + 1);
            while (end != std::string::npos && end + 1 < sql.size() && sql[end + 1] == ch)
                end = sql.find(ch, end + 2);
            end = end == std::string::npos ? sql.size() : end + 1;
            out.append(sql, i, end - i);
            i = end;
            continue;
        }
        // Dropping the four characters of the prefix turns SYS.SYSTABLE into SYSTABLE, the name of
        // the temporary view that CreateConnectionObjects makes. A word character has to follow
        // the dot.
        if (IsWordChar(ch) && (i == 0 || !IsWordChar(sql[i - 1])) && sql.size() - i > 4 &&
            standin::Upper(sql.substr(i, 4)) == "SYS." && (i + 4 < sql.size()) &&
            IsWordChar(sql[i + 4])) {
            i += 4;
            continue;
        }
        if (IsWordChar(ch) && (i == 0 || !IsWordChar(sql[i - 1]))) {
            size_t end = i;
            while (end < sql.size() && IsWordChar(sql[end])) ++end;
            const std::string_view rest = std::string_view(sql).substr(i);
            // The helper writes its own form of the number to out and gives the count of
            // characters it took. A result of 0 means that it took nothing, and the word goes on
            // to the branches below and is copied like another.
            if (const size_t number = std::isdigit(static_cast<unsigned char>(ch))
                                          ? standin::RewriteNumberLiteral(rest, out)
                                          : 0) {
                i += number;
                continue;
            }
            // An UNSIGNED BIGINT holds numbers past a signed 64-bit one.
            if (createsTable && standin::Upper(sql.substr(i, end - i)) == "UNSIGNED") {
                static const std::regex bigint(R"(^\s+BIGINT\b)", std::regex::icase);
                std::smatch m;
                // The next 16 characters are enough for BIGINT after up to ten blanks, and the
                // rest of a long statement need not be copied for the search.
                const std::string after = sql.substr(end, 16);
                if (std::regex_search(after, m, bigint)) {
                    out += std::string(standin::ExactUnsignedBigint) + " " + standin::ExactNumberStorage + " COLLATE " +
                           standin::NumberCollation;
                    // Both words are consumed, so that BIGINT is not met again as a word of its
                    // own and copied behind the new type.
                    i = end + static_cast<size_t>(m.length(0));
                    continue;
                }
            }
            // The word and the text behind it are passed apart because the type may go on past the
            // word, with its precision for instance. The result counts characters after the word,
            // hence end + taken. Outside a CREATE TABLE the word is left alone, as it may be a
            // column's name.
            if (const size_t taken = createsTable ? standin::RewriteWideNumberType(
                                                        rest.substr(0, end - i), rest.substr(end - i), out)
                                                  : 0) {
                i = end + taken;
                continue;
            }
            out.append(sql, i, end - i);
            i = end;
            continue;
        }
        out += ch;
        ++i;
    }
    return out;
}

// The statement's leading keyword in upper case, empty when the text has none. What
// standin::SkipSeparators passes over is not part of the word, and the callers that need the
// keyword's position call it again.
std::string FirstWord(const std::string& sql) {
    const size_t start = standin::SkipSeparators(sql);
    size_t end = start;
    while (end < sql.size() && IsWordChar(sql[end])) ++end;
    return standin::Upper(sql.substr(start, end - start));
}

// The arguments of "exec name a, b, ...": null, 'text' or "text".
std::vector<std::optional<std::string>> ParseArguments(const std::string& text) {
    std::vector<std::optional<std::string>> args;
    size_t i = 0;
    // Blanks and commas are skipped alike, so an empty place between two commas gives no argument.
    // A position is kept by writing null: 'T%', null, 'X' gives three arguments, the second
    // without a value.
    auto skip = [&] {
        while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',')) ++i;
    };
    skip();
    while (i < text.size() && text[i] != ';') {
        if (text[i] == '\'' || text[i] == '"') {
            const char q = text[i++];
            std::string value;
            while (i < text.size()) {
                // A doubled quote stands for one character of the value and a single one ends it:
                // 'a''b' gives a'b. A value without its closing quote runs to the end of the text.
                if (text[i] == q) {
                    if (i + 1 < text.size() && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            args.emplace_back(value);
        } else {
            // An unquoted argument runs to the next comma or semicolon and keeps its inner blanks.
            // CreateProcedure relies on this: a declaration such as "IN id integer" arrives as one
            // piece.
            size_t end = i;
            while (end < text.size() && text[end] != ',' && text[end] != ';') ++end;
            const std::string word = standin::Trim(text.substr(i, end - i));
            // The unquoted word NULL is a missing value, while 'null' in quotes goes through the
            // branch above and stays a text.
            if (standin::Upper(word) == "NULL") args.emplace_back(std::nullopt);
            else args.emplace_back(word);
            i = end;
        }
        skip();
    }
    return args;
}

// The items of a list such as 'TABLE','VIEW'.
std::vector<std::string> ListItems(const std::optional<std::string>& list) {
    // A null list gives no items, which SP_JDBC_TABLES takes as no restriction on the type. Null
    // items within a list are dropped and the others raised to upper case, so that they compare
    // with TABLE and VIEW.
    std::vector<std::string> items;
    if (!list) return items;
    for (const auto& item : ParseArguments(*list))
        if (item) items.push_back(standin::Upper(*item));
    return items;
}

// A missing argument of a catalogue procedure restricts nothing, so it becomes the pattern that
// matches any name.
std::string Pattern(const std::optional<std::string>& value) { return value ? *value : "%"; }

// ---------------------------------------------------------------------------
// Types: declared SQL types to DT_ codes

struct Described {
    // The code without the DT_NULLABLE bit, which FillDescriptor adds.
    int16_t type;
    uint16_t length;
};

// Chooses the client type and sqllen for a result column from its declared type. The long types
// get a nominal 32767, since sqllen cannot hold their real size, and a name that is not listed is
// described as a VARCHAR of 255.
Described Describe(const standin::Column& column) {
    const standin::DeclaredType& t = column.type;
    const std::string& n = t.name;
    // The declared length, held to 32767, or the fallback when the type was declared without one:
    // VARCHAR(40) gives 40, VARCHAR gives 255 and CHAR gives 1.
    auto len = [&](int fallback) { return static_cast<uint16_t>(t.length > 0 ? std::min(t.length, 32767) : fallback); };
    // An expression such as COUNT(*) has no declared type in SQLite, so the storage class of the
    // column has to decide.
    if (n.empty()) {
        if (column.storage == standin::Value::Integer) return {DT_BIGINT, 8};
        if (column.storage == standin::Value::Float) return {DT_DOUBLE, 8};
        return {DT_VARCHAR, 255};
    }
    if (n == "VARCHAR" || n == "CHARACTER VARYING" || n == "NVARCHAR") return {DT_VARCHAR, len(255)};
    if (n == "CHAR" || n == "CHARACTER" || n == "NCHAR") return {DT_FIXCHAR, len(1)};
    if (n == "LONG VARCHAR" || n == "TEXT" || n == "CLOB") return {DT_LONGVARCHAR, 32767};
    if (n == "INTEGER" || n == "INT") return {DT_INT, 4};
    if (n == "UNSIGNED INT" || n == "UNSIGNED INTEGER") return {DT_UNSINT, 4};
    if (n == "SMALLINT") return {DT_SMALLINT, 2};
    if (n == "TINYINT") return {DT_TINYINT, 1};
    if (n == "BIGINT") return {DT_BIGINT, 8};
    if (n == "UNSIGNED BIGINT") return {DT_UNSBIGINT, 8};
    if (n == "BIT") return {DT_BIT, 1};
    if (n == "DOUBLE" || n == "FLOAT" || n == "DOUBLE PRECISION") return {DT_DOUBLE, 8};
    if (n == "REAL") return {DT_FLOAT, 4};
    if (n == "DECIMAL" || n == "NUMERIC") {
        // A decimal's sqllen packs two numbers: the scale in the high byte and, in the low byte,
        // the precision less one, shifted left by one. NUMERIC(10,2) gives 9 << 1 = 18 and 2 << 8
        // = 512, together 530. Without a declared precision 30 is assumed, and without a scale 0.
        const int precision = t.precision > 0 ? t.precision : 30;
        const int scale = t.scale > 0 ? t.scale : 0;
        return {DT_DECIMAL, static_cast<uint16_t>(((precision - 1) << 1) | (scale << 8))};
    }
    if (n == "DATE") return {DT_DATE, 10};
    if (n == "TIME") return {DT_TIME, 8};
    if (n == "TIMESTAMP" || n == "DATETIME") return {DT_TIMESTAMP, 26};
    if (n == "BINARY" || n == "VARBINARY") return {DT_BINARY, len(255)};
    if (n == "LONG BINARY" || n == "BLOB" || n == "IMAGE") return {DT_LONGBINARY, 32767};
    return {DT_VARCHAR, 255};
}

// Describes result columns into the caller's descriptor; a null descriptor means that nobody
// asked.
void FillDescriptor(SQLDA* descriptor, const std::vector<standin::Column>& columns) {
    if (!descriptor) return;
    // sqld gets the number of columns even when the descriptor has room for fewer, and the loop
    // fills only the sqln variables that exist. With 5 columns and sqln 1 the caller sees sqld 5,
    // and can allocate a larger descriptor and describe again.
    descriptor->sqld = static_cast<int16_t>(std::min<size_t>(columns.size(), 32767));
    for (int i = 0; i < descriptor->sqln && i < static_cast<int>(columns.size()); ++i) {
        SQLVAR& v = descriptor->sqlvar[i];
        const Described d = Describe(columns[static_cast<size_t>(i)]);
        v.sqltype = static_cast<int16_t>(d.type | DT_NULLABLE);
        v.sqllen = d.length;
        const std::string& name = columns[static_cast<size_t>(i)].name;
        const size_t n = std::min(name.size(), sizeof v.sqlname.data);
        std::memcpy(v.sqlname.data, name.data(), n);
        // The length is one more than the characters copied: a column named CODE gets 5.
        v.sqlname.length = static_cast<int16_t>(n + 1);
    }
}

// ---------------------------------------------------------------------------
// Values between descriptors and SQLite

std::string DateText(const TIMESTAMP_STRUCT& t) {
    char text[40];
    // Writes the shortest form that holds the value: midnight gives the date alone, whole seconds
    // give no fraction, and otherwise microseconds are cut to milliseconds, 123456 to .123. The
    // structure counts months from 0, so month 1 is written as 02.
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.microsecond == 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month + 1, t.day);
    else if (t.microsecond == 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month + 1, t.day,
                      t.hour, t.minute, t.second);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03u", t.year, t.month + 1,
                      t.day, t.hour, t.minute, t.second, t.microsecond / 1000);
    return text;
}

// Reads a number out of a caller's buffer by copying its bytes. The buffers are plain bytes and a
// number may follow a header at any address, where reading through a cast pointer would be
// undefined for a misaligned one.
template <typename T>
T Load(const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Turns one variable of the caller into a value to bind or store, the counterpart of Deliver. A
// missing data pointer or a negative indicator is a null, and so is a type that the switch does
// not list.
standin::Value ValueOf(const SQLVAR& v) {
    if (!v.sqldata || (v.sqlind && *v.sqlind < 0)) return {};
    const char* data = static_cast<const char*>(v.sqldata);
    // The nullable bit is masked out, as each type can arrive with or without it.
    switch (v.sqltype & ~DT_NULLABLE) {
        case DT_VARCHAR:
        case DT_BINARY: {
            // The data starts with a two-byte length, and sqllen counts those two bytes as well.
            // The length is held to the room that is left: with sqllen 12 and a stated length of
            // 50, 10 bytes are read.
            const uint16_t n = std::min<uint16_t>(Load<uint16_t>(data), v.sqllen > 2 ? v.sqllen - 2 : 0);
            std::string bytes(data + 2, n);
            return (v.sqltype & ~DT_NULLABLE) == DT_BINARY ? standin::Value::Bin(bytes) : standin::Value::Str(bytes);
        }
        case DT_LONGVARCHAR:
        case DT_LONGBINARY: {
            // A long value starts with a header: the room of its array first, then the number of
            // bytes stored. The stored count is held to the room, and the bytes begin after the
            // whole header. sqllen plays no part for these types.
            const auto array = Load<uint32_t>(data);
            const auto stored = std::min(Load<uint32_t>(data + 4), array);
            std::string bytes(data + LongHeaderSize, stored);
            return (v.sqltype & ~DT_NULLABLE) == DT_LONGBINARY ? standin::Value::Bin(bytes) : standin::Value::Str(bytes);
        }
        // Dates and times in the client's own types are texts.
        case DT_STRING:
        case DT_DATE:
        case DT_TIME:
        // The search for the terminator stops at sqllen, so a text that fills its buffer without
        // one is read no further.
        case DT_TIMESTAMP: return standin::Value::Str(std::string(data, strnlen(data, v.sqllen)));
        // A fixed-length text is taken over its full length, its trailing blanks included.
        case DT_FIXCHAR: return standin::Value::Str(std::string(data, v.sqllen));
        case DT_TINYINT:
        case DT_BIT: return standin::Value::Int(Load<uint8_t>(data));
        case DT_SMALLINT: return standin::Value::Int(Load<int16_t>(data));
        case DT_UNSSMALLINT: return standin::Value::Int(Load<uint16_t>(data));
        case DT_INT: return standin::Value::Int(Load<int32_t>(data));
        case DT_UNSINT: return standin::Value::Int(Load<uint32_t>(data));
        case DT_BIGINT: return standin::Value::Int(Load<int64_t>(data));
        // Past the signed range, the number's text.
        case DT_UNSBIGINT: {
            const auto value = Load<uint64_t>(data);
            if (value > static_cast<uint64_t>(INT64_MAX)) return standin::Value::Str(std::to_string(value));
            return standin::Value::Int(static_cast<int64_t>(value));
        }
        case DT_FLOAT: return standin::Value::Real(Load<float>(data));
        case DT_DOUBLE: return standin::Value::Real(Load<double>(data));
        case DT_TIMESTAMP_STRUCT: return standin::Value::Str(DateText(Load<TIMESTAMP_STRUCT>(data)));
        default: return {};
    }
}

std::vector<standin::Value> InputValues(const SQLDA* descriptor) {
    std::vector<standin::Value> values;
    if (!descriptor) return values;
    // Bounded by both counts: sqld says how many variables are in use, sqln how many the
    // descriptor was allocated with.
    for (int i = 0; i < descriptor->sqld && i < descriptor->sqln; ++i) values.push_back(ValueOf(descriptor->sqlvar[i]));
    return values;
}

// Writes one value into a variable as its type asks.
void Deliver(SQLVAR& v, const standin::Value& value) {
    // The indicator tells the caller how the value arrived: -1 for a null or a value that could
    // not be given, 0 for one delivered, and for a cut VARCHAR or BINARY its full length. A caller
    // without an indicator gets no such sign.
    auto indicate = [&](int16_t i) {
        if (v.sqlind) *v.sqlind = i;
    };
    if (value.IsNull() || !v.sqldata) return indicate(-1);
    indicate(0);
    char* data = static_cast<char*>(v.sqldata);
    const std::string bytes = value.kind == standin::Value::Blob ? value.bytes : value.AsText();
    switch (v.sqltype & ~DT_NULLABLE) {
        case DT_VARCHAR:
        case DT_BINARY: {
            // sqllen includes the two bytes of the length, so 12 leaves room for 10. A value of 20
            // bytes then arrives as 10 bytes with the indicator at 20, held to 32767 because the
            // indicator is a 16-bit number.
            const size_t room = v.sqllen > 2 ? v.sqllen - 2u : 0u;
            const size_t n = std::min(bytes.size(), room);
            const uint16_t length = static_cast<uint16_t>(n);
            std::memcpy(data, &length, 2);
            std::memcpy(data + 2, bytes.data(), n);
            if (n < bytes.size()) indicate(static_cast<int16_t>(std::min<size_t>(bytes.size(), 32767)));
            return;
        }
        case DT_LONGVARCHAR:
        case DT_LONGBINARY: {
            // The room comes from the first field of the buffer, which the caller must have set
            // before the call. The second field receives the bytes stored and the third the
            // value's full size; a cut value shows by the difference of the two, as the indicator
            // stays 0.
            const uint32_t room = Load<uint32_t>(data);
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(bytes.size(), room));
            std::memcpy(data + 4, &n, 4);
            const uint32_t full = static_cast<uint32_t>(bytes.size());
            std::memcpy(data + 8, &full, 4);
            std::memcpy(data + LongHeaderSize, bytes.data(), n);
            return;
        }
        case DT_STRING:
        case DT_DATE:
        case DT_TIME:
        case DT_TIMESTAMP: {
            // One byte is kept for the terminator, so a date of 10 characters needs an sqllen of
            // 11. With no room even for the terminator the value is reported as null.
            if (v.sqllen == 0) return indicate(-1);
            const size_t n = std::min<size_t>(bytes.size(), v.sqllen - 1u);
            std::memcpy(data, bytes.data(), n);
            data[n] = '\0';
            return;
        }
        // Filled up with blanks to sqllen and not terminated; a longer text is cut there.
        case DT_FIXCHAR: {
            const size_t n = std::min<size_t>(bytes.size(), v.sqllen);
            std::memcpy(data, bytes.data(), n);
            std::memset(data + n, ' ', v.sqllen - n);
            return;
        }
        case DT_TINYINT:
        case DT_BIT: { const uint8_t x = static_cast<uint8_t>(value.AsInt()); std::memcpy(data, &x, 1); return; }
        // The signed and unsigned types can share a case because only the low 16 bits are stored:
        // 65535 becomes the bytes FF FF, which the caller reads back as 65535 through an unsigned
        // variable. The 32-bit pair below works the same way.
        case DT_SMALLINT:
        case DT_UNSSMALLINT: { const int16_t x = static_cast<int16_t>(value.AsInt()); std::memcpy(data, &x, 2); return; }
        case DT_INT:
        case DT_UNSINT: { const int32_t x = static_cast<int32_t>(value.AsInt()); std::memcpy(data, &x, 4); return; }
        case DT_BIGINT: { const int64_t x = value.AsInt(); std::memcpy(data, &x, 8); return; }
        // The 64 bits of the number, also past the signed range.
        case DT_UNSBIGINT: {
            const std::string text = standin::Trim(value.AsText());
            // ValueOf and the exact number columns keep a number past the signed range as text,
            // and a signed conversion could not hold it. Such a text is therefore read as
            // unsigned: 18446744073709551615 gives 64 set bits. Negative texts and the other kinds
            // go through AsInt.
            const uint64_t x = value.kind == standin::Value::Text && !text.empty() && text[0] != '-'
                                   ? std::strtoull(text.c_str(), nullptr, 10)
                                   : static_cast<uint64_t>(value.AsInt());
            std::memcpy(data, &x, 8);
            return;
        }
        case DT_FLOAT: { const float x = static_cast<float>(value.AsFloat()); std::memcpy(data, &x, 4); return; }
        case DT_DOUBLE: { const double x = value.AsFloat(); std::memcpy(data, &x, 8); return; }
        case DT_TIMESTAMP_STRUCT: {
            // A text that is not a date and time is reported as null instead of failing the fetch.
            const auto parsed = standin::ParseDateTime(value.AsText());
            if (!parsed) return indicate(-1);
            TIMESTAMP_STRUCT t{};
            t.year = static_cast<int16_t>(parsed->year);
            // The structure's months count from 0, so March is stored as 2; DateText adds the one
            // again. Milliseconds below become microseconds, 500 giving 500000.
            t.month = static_cast<uint8_t>(parsed->month - 1);
            t.day = static_cast<uint8_t>(parsed->day);
            t.hour = static_cast<uint8_t>(parsed->hour);
            t.minute = static_cast<uint8_t>(parsed->minute);
            t.second = static_cast<uint8_t>(parsed->second);
            t.microsecond = static_cast<uint32_t>(parsed->millisecond) * 1000u;
            std::memcpy(data, &t, sizeof t);
            return;
        }
        default:
            indicate(-1);
    }
}

// Delivers a row by position. The loop ends at the shortest of the variables in use, the variables
// allocated and the row's values, and variables past that keep what they held.
void DeliverRow(SQLDA* descriptor, const std::vector<standin::Value>& row) {
    if (!descriptor) return;
    for (int i = 0; i < descriptor->sqld && i < descriptor->sqln && i < static_cast<int>(row.size()); ++i)
        Deliver(descriptor->sqlvar[i], row[static_cast<size_t>(i)]);
}

// ---------------------------------------------------------------------------
// Connection set-up

std::string UserName(const Connection& c) { return c.user; }

// Gives a freshly opened database what the client expects of the server: the function USER_NAME,
// the table of procedures and the two system views. It needs c.db to be set, and c must be the
// entry in the map itself and not a copy, because SQLite keeps its address.
void CreateConnectionObjects(Connection& c) {
    standin::Database& db = *c.db;
    sqlite3_create_function(
        db.Handle(), "USER_NAME", 1, SQLITE_UTF8, &c,
        [](sqlite3_context* context, int, sqlite3_value**) {
            // The user is read when the function is called, through the pointer registered with
            // it. SQLITE_TRANSIENT makes SQLite take its own copy of the text.
            const auto* connection = static_cast<Connection*>(sqlite3_user_data(context));
            sqlite3_result_text(context, connection->user.c_str(), -1, SQLITE_TRANSIENT);
        },
        nullptr, nullptr);
    // The views are temporary, so they belong to this connection and leave the file unchanged.
    // Both take the rowid of sqlite_master as table_id, so that a join of the two works. SYSTABLE
    // hides SQLite's own tables and those starting with STANDIN_; the escape makes the underscore
    // an ordinary character. In SYSCOLUMN the hidden values 2 and 3 mark generated columns, shown
    // as type C.
    db.ExecuteAll(
        "CREATE TABLE IF NOT EXISTS STANDIN_PROCEDURES (NAME TEXT PRIMARY KEY, PARAMETERS TEXT, BODY TEXT);"
        "CREATE TEMP VIEW SYSTABLE AS SELECT m.rowid AS table_id, m.name AS table_name, 1 AS creator "
        "FROM main.sqlite_master m WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "AND m.name NOT LIKE 'STANDIN\\_%' ESCAPE '\\';"
        "CREATE TEMP VIEW SYSCOLUMN AS SELECT m.rowid AS table_id, p.cid + 1 AS column_id, p.name AS "
        "column_name, CASE WHEN p.\"notnull\" THEN 'N' ELSE 'Y' END AS nulls, CASE WHEN p.hidden IN (2, 3) "
        "THEN 'C' ELSE 'R' END AS column_type FROM main.sqlite_master m JOIN pragma_table_xinfo(m.name) p "
        "WHERE m.type = 'table'");
}

// A text of more characters than its column holds is refused, as the
// server refuses it (SQLCODE -638): a CHAR, VARCHAR, NCHAR or NVARCHAR
// counts characters. (The server drops blanks past the length instead,
// which the file could not do: they are refused too, so that nothing is
// stored longer than its column.)
void LimitTexts(standin::Database& db) {
    db.LimitTexts(
        [](const standin::DeclaredType& type, std::string_view) -> std::optional<int64_t> {
            // A type without a length, or one that is not in this list of character types, has no
            // limit.
            const std::string& n = type.name;
            if (type.length <= 0 || (n != "VARCHAR" && n != "CHARACTER VARYING" && n != "NVARCHAR" && n != "CHAR" &&
                                     n != "CHARACTER" && n != "NCHAR"))
                return std::nullopt;
            return type.length;
        },
        [](std::string_view, std::string_view, int64_t, int64_t) {
            // AsaErrors looks for this wording to give -638, so the two must be changed together.
            return std::string("Right truncation of string data");
        });
    // A REAL keeps a number as a 4-byte float.
    db.RoundFloats([](const standin::DeclaredType& type) { return type.name == "REAL"; });
}

// "KEY=value; ..." with values optionally in double quotes.
std::map<std::string, std::string> ParseConnectString(const char* parms) {
    std::map<std::string, std::string> result;
    if (!parms) return result;
    const std::string text(parms, strnlen(parms, 64 * 1024));
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ';')) ++i;
        // Pairs are read from left to right, and text without a further equals sign ends the
        // reading. Keys are raised to upper case, so callers look them up as UID or DBF.
        const size_t equals = text.find('=', i);
        if (equals == std::string::npos) break;
        const std::string key = standin::Upper(standin::Trim(text.substr(i, equals - i)));
        i = equals + 1;
        std::string value;
        // A value in double quotes may hold semicolons; it ends at the next double quote, or at
        // the end of the text when there is none.
        if (i < text.size() && text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            value = text.substr(i + 1, (close == std::string::npos ? text.size() : close) - i - 1);
            i = close == std::string::npos ? text.size() : close + 1;
        } else {
            // Semicolons within parentheses belong to the value. In LINKS=tcpip(a=1;b=2);DBF=t.db
            // the first semicolon is met at depth 1 and kept, the second at depth 0 ends the
            // value.
            int depth = 0;
            while (i < text.size() && (text[i] != ';' || depth > 0)) {
                if (text[i] == '(') ++depth;
                if (text[i] == ')') --depth;
                value += text[i++];
            }
        }
        // A key given twice keeps its last value.
        result[key] = standin::Trim(value);
    }
    return result;
}

// Called before statements that may write. In chained mode it opens a transaction unless one is
// open, so that the work of several statements is committed or rolled back together; in unchained
// mode it does nothing.
void EnsureTransaction(Connection& c) {
    if (c.chained && !c.db->InTransaction()) c.db->Begin();
}

// ---------------------------------------------------------------------------
// Procedures

std::optional<Procedure> LoadProcedure(Connection& c, const std::string& name) {
    // Procedure names are compared without regard to case, and the name is bound, not pasted into
    // the text. No row means that there is no such procedure, and the callers answer -265.
    const standin::Outcome found = c.db->Execute(
        "SELECT PARAMETERS, BODY FROM STANDIN_PROCEDURES WHERE UPPER(NAME) = UPPER(?)", {standin::Value::Str(name)});
    if (found.rows.rows.empty()) return std::nullopt;
    Procedure p;
    // The column holds the list that CreateProcedure wrote, quoted names separated by commas such
    // as 'id','name', which ParseArguments takes apart again.
    for (const auto& item : ParseArguments(found.rows.rows[0][0].AsText()))
        if (item) p.parameters.push_back(standin::Upper(*item));
    p.body = found.rows.rows[0][1].AsText();
    return p;
}

// Runs the body with the arguments given by position. SQLite's parameters are resolved by name
// through the callback: with the parameters ID and NAME and the one argument 7, ID gives 7 and
// NAME, having no argument, a null. A name that is not a parameter gives nullopt, which sets it
// apart from a null value.
standin::Outcome RunProcedure(Connection& c, const Procedure& p, const std::vector<standin::Value>& args) {
    size_t consumed = 0;
    return c.db->ExecuteOne(p.body, consumed, {}, [&](std::string_view name) -> std::optional<standin::Value> {
        const std::string upper = standin::Upper(name);
        for (size_t i = 0; i < p.parameters.size(); ++i)
            if (p.parameters[i] == upper) return i < args.size() ? args[i] : standin::Value();
        return std::nullopt;
    });
}

// ---------------------------------------------------------------------------
// The catalogue procedures

standin::Column TextColumn(const char* name) {
    // The type is set through a declaration, so that Describe treats an answer's columns like
    // those of a table: this one comes out as a VARCHAR of 128.
    standin::Column c;
    c.name = name;
    c.declared = "varchar(128)";
    c.type = standin::ParseDeclaredType(c.declared);
    return c;
}

standin::Column IntColumn(const char* name) {
    standin::Column c;
    c.name = name;
    c.declared = "integer";
    c.type = standin::ParseDeclaredType(c.declared);
    return c;
}

// An empty answer with its columns; the flag is true for an integer column. The rows added later
// must give their values in this same order and number, as nothing checks them against the
// columns.
standin::Rows Answer(std::initializer_list<std::pair<const char*, bool>> columns) {
    standin::Rows rows;
    for (const auto& [name, integer] : columns) rows.columns.push_back(integer ? IntColumn(name) : TextColumn(name));
    return rows;
}

int16_t JdbcType(const standin::DeclaredType& t) {
    const std::string& n = t.name;
    // The numbers are the type codes of java.sql.Types, which the catalogue answers give as
    // DATA_TYPE; 1111 is OTHER, for a type that is not listed.
    if (n == "VARCHAR" || n == "CHARACTER VARYING") return 12;
    if (n == "CHAR" || n == "CHARACTER") return 1;
    if (n == "LONG VARCHAR" || n == "TEXT") return -1;
    if (n == "INTEGER" || n == "INT") return 4;
    if (n == "SMALLINT") return 5;
    if (n == "TINYINT") return -6;
    if (n == "BIGINT") return -5;
    if (n == "BIT") return -7;
    if (n == "DOUBLE" || n == "FLOAT") return 8;
    if (n == "REAL") return 7;
    if (n == "DECIMAL" || n == "NUMERIC") return 3;
    if (n == "DATE") return 91;
    if (n == "TIME") return 92;
    if (n == "TIMESTAMP" || n == "DATETIME") return 93;
    if (n == "BINARY" || n == "VARBINARY") return -3;
    if (n == "LONG BINARY" || n == "BLOB" || n == "IMAGE") return -4;
    return 1111;
}

using S = standin::Value;

// A literal default ('text') as its text; any other default as written.
std::string Unquoted(const std::string& text) {
    // The outer quotes go and a doubled quote inside becomes one: 'it''s' gives it's, because
    // after the first of the pair the loop steps over the second.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        std::string out;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            out += text[i];
            if (text[i] == '\'' && text[i + 1] == '\'') ++i;
        }
        return out;
    }
    return text;
}

// Every column of a table, computed ones included.
std::vector<standin::Database::ColumnInfo> AllColumns(standin::Database& db, const std::string& table) {
    std::vector<standin::Database::ColumnInfo> columns;
    const auto plain = db.Columns(table);
    const standin::Outcome rows = db.Execute(
        "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?) ORDER BY cid",
        {S::Str(table)});
    for (const auto& row : rows.rows.rows) {
        standin::Database::ColumnInfo column;
        // SQLite counts columns from 0, the catalogue from 1.
        column.position = static_cast<int>(row[0].AsInt()) + 1;
        column.name = row[1].AsText();
        column.declared = row[2].AsText();
        column.type = standin::ParseDeclaredType(column.declared);
        column.notNull = row[3].AsInt() != 0;
        // A column without a default is left unset, which differs from one whose default is an
        // empty text.
        if (!row[4].IsNull()) column.defaultValue = row[4].AsText();
        column.primaryKey = static_cast<int>(row[5].AsInt());
        for (const auto& known : plain)
            if (known.name == column.name) column.identity = known.identity;
        columns.push_back(column);
    }
    return columns;
}

standin::Rows CatalogueAnswer(Connection& c, const std::string& name,
                              const std::vector<std::optional<std::string>>& args) {
    standin::Database& db = *c.db;
    // An argument left off the end counts the same as one written as null.
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::nullopt; };
    const std::string owner = UserName(c);
    // The file has no owners of its own, so its tables are all reported under the connected user,
    // and an owner pattern either fits that one name or empties the answer.
    auto ownerMatches = [&](const std::optional<std::string>& pattern) {
        return standin::LikeMatch(Pattern(pattern), owner, '\\');
    };
    // The tables and views whose names fit the pattern. The backslash escapes a wildcard, and the
    // tables starting with STANDIN_ are kept out of sight.
    auto tablesLike = [&](const std::optional<std::string>& pattern) {
        std::vector<standin::Database::TableInfo> tables;
        for (auto& t : db.Tables("%"))
            if (standin::LikeMatch(Pattern(pattern), t.name, '\\') && t.name.rfind("STANDIN_", 0) != 0)
                tables.push_back(t);
        return tables;
    };
    if (name == "SP_JDBC_TABLES") {
        standin::Rows r = Answer({{"TABLE_CAT", false}, {"TABLE_SCHEM", false}, {"TABLE_NAME", false},
                                  {"TABLE_TYPE", false}, {"REMARKS", false}});
        const std::vector<std::string> types = ListItems(arg(3));
        if (!ownerMatches(arg(1))) return r;
        for (const auto& t : tablesLike(arg(0))) {
            const std::string type = t.type == "VIEW" ? "VIEW" : "TABLE";
            // An empty list of types lets both kinds through; otherwise the type must be among the
            // names asked for.
            if (!types.empty() && std::find(types.begin(), types.end(), type) == types.end()) continue;
            r.rows.push_back({S(), S::Str(owner), S::Str(t.name), S::Str(type), S()});
        }
        return r;
    }
    if (name == "SP_JDBC_COLUMNS") {
        standin::Rows r = Answer({{"TABLE_CAT", false}, {"TABLE_SCHEM", false}, {"TABLE_NAME", false},
                                  {"COLUMN_NAME", false}, {"DATA_TYPE", true}, {"TYPE_NAME", false},
                                  {"COLUMN_SIZE", true}, {"BUFFER_LENGTH", true}, {"DECIMAL_DIGITS", true},
                                  {"NUM_PREC_RADIX", true}, {"NULLABLE", true}, {"REMARKS", false},
                                  {"COLUMN_DEF", false}, {"SQL_DATA_TYPE", true}, {"SQL_DATETIME_SUB", true},
                                  {"CHAR_OCTET_LENGTH", true}, {"ORDINAL_POSITION", true}, {"IS_NULLABLE", false}});
        if (!ownerMatches(arg(1))) return r;
        for (const auto& t : tablesLike(arg(0)))
            for (const auto& col : AllColumns(db, t.name)) {
                if (!standin::LikeMatch(Pattern(arg(3)), col.name, '\\')) continue;
                // SQLite does not mark a primary key column as NOT NULL unless it was declared so,
                // but the catalogue reports key columns as not nullable.
                const bool notNull = col.notNull || col.primaryKey > 0;
                std::string def = col.defaultValue ? Unquoted(*col.defaultValue) : "";
                // An identity column without a default of its own is reported with the default
                // autoincrement, which is how the caller can recognise it.
                if (col.identity && def.empty()) def = "autoincrement";
                r.rows.push_back({S(), S::Str(owner), S::Str(t.name), S::Str(col.name), S::Int(JdbcType(col.type)),
                                  S::Str(standin::Upper(col.type.name)), S::Int(col.type.length > 0 ? col.type.length : 0),
                                  S(), S::Int(col.type.scale > 0 ? col.type.scale : 0), S::Int(10),
                                  S::Int(notNull ? 0 : 1), S(), def.empty() ? S() : S::Str(def), S(), S(), S(),
                                  S::Int(col.position), S::Str(notNull ? "NO" : "YES")});
            }
        return r;
    }
    if (name == "SP_JDBC_PRIMARYKEY") {
        standin::Rows r = Answer({{"TABLE_CAT", false}, {"TABLE_SCHEM", false}, {"TABLE_NAME", false},
                                  {"COLUMN_NAME", false}, {"KEY_SEQ", true}, {"PK_NAME", false}});
        // The arguments stand in another order than for tables and columns: here the owner is the
        // second and the table the third, as a name. Without a table the answer has no rows.
        if (!arg(2) || (arg(1) && !standin::LikeMatch(*arg(1), owner))) return r;
        const auto key = db.PrimaryKey(*arg(2));
        // KEY_SEQ counts from 1 in the order of the key. The key's name is made up from the
        // table's, and the foreign key answers build PK_NAME the same way, so the two can be
        // matched.
        for (size_t i = 0; i < key.size(); ++i)
            r.rows.push_back({S(), S::Str(owner), S::Str(*arg(2)), S::Str(key[i]), S::Int(static_cast<int64_t>(i + 1)),
                              S::Str("PK_" + *arg(2))});
        return r;
    }
    if (name == "SP_JDBC_GETSCHEMAS") {
        standin::Rows r = Answer({{"TABLE_SCHEM", false}});
        r.rows.push_back({S::Str(owner)});
        return r;
    }
    if (name == "SP_JDBC_GETINDEXINFO") {
        standin::Rows r = Answer({{"TABLE_CAT", false}, {"TABLE_SCHEM", false}, {"TABLE_NAME", false},
                                  {"NON_UNIQUE", true}, {"INDEX_QUALIFIER", false}, {"INDEX_NAME", false},
                                  {"TYPE", true}, {"ORDINAL_POSITION", true}, {"COLUMN_NAME", false},
                                  {"ASC_OR_DESC", false}, {"CARDINALITY", true}, {"PAGES", true},
                                  {"FILTER_CONDITION", false}});
        if (!arg(2)) return r;
        // The fourth argument is a text, and "1" asks for unique indexes alone. The answer has one
        // row for a column of an index, and its NON_UNIQUE is the reverse of the flag held by the
        // index.
        const bool unique = arg(3) && *arg(3) == "1";
        for (const auto& i : db.Indexes(*arg(2))) {
            if (unique && !i.unique) continue;
            r.rows.push_back({S(), S::Str(owner), S::Str(*arg(2)), S::Int(i.unique ? 0 : 1), S(), S::Str(i.name),
                              S::Int(3), S::Int(i.sequence), S::Str(i.column), S::Str("A"), S::Int(0), S::Int(0), S()});
        }
        return r;
    }
    if (name == "SP_JDBC_IMPORTKEY" || name == "SP_JDBC_EXPORTKEY" || name == "SP_JDBC_GETCROSSREFERENCES") {
        standin::Rows r = Answer({{"PKTABLE_CAT", false}, {"PKTABLE_SCHEM", false}, {"PKTABLE_NAME", false},
                                  {"PKCOLUMN_NAME", false}, {"FKTABLE_CAT", false}, {"FKTABLE_SCHEM", false},
                                  {"FKTABLE_NAME", false}, {"FKCOLUMN_NAME", false}, {"KEY_SEQ", true},
                                  {"UPDATE_RULE", true}, {"DELETE_RULE", true}, {"FK_NAME", false},
                                  {"PK_NAME", false}, {"DEFERRABILITY", true}});
        // The three procedures share one answer and differ in which side is fixed: the referring
        // table for imported keys, the referenced one for exported keys, both for a cross
        // reference. A side left unset does not restrict the rows.
        std::optional<std::string> pkTable, fkTable;
        if (name == "SP_JDBC_IMPORTKEY") fkTable = arg(2);
        else if (name == "SP_JDBC_EXPORTKEY") pkTable = arg(2);
        else { pkTable = arg(2); fkTable = arg(5); }
        // The codes are those of JDBC: 0 for cascade, 2 for set null and 3 for no action, which
        // stands for any other rule as well.
        auto rule = [](const std::string& text) { return text == "CASCADE" ? 0 : text == "SET NULL" ? 2 : 3; };
        for (const auto& t : db.Tables("%"))
            for (const auto& fk : db.ForeignKeys(t.name)) {
                if (fkTable && !standin::LikeMatch(*fkTable, fk.table)) continue;
                if (pkTable && !standin::LikeMatch(*pkTable, fk.refTable)) continue;
                std::string refColumn = fk.refColumn;
                // A foreign key may name its table without a column, and then refers to the
                // primary key. The column is found by position: with the key (A, B), the second
                // column of the foreign key refers to B.
                if (refColumn.empty()) {
                    const auto key = db.PrimaryKey(fk.refTable);
                    if (fk.sequence >= 1 && static_cast<size_t>(fk.sequence) <= key.size()) refColumn = key[fk.sequence - 1];
                }
                r.rows.push_back({S(), S::Str(owner), S::Str(fk.refTable), S::Str(refColumn), S(), S::Str(owner),
                                  S::Str(fk.table), S::Str(fk.column), S::Int(fk.sequence), S::Int(rule(fk.onUpdate)),
                                  S::Int(rule(fk.onDelete)), S::Str(fk.name), S::Str("PK_" + fk.refTable), S::Int(7)});
            }
        return r;
    }
    if (name == "SP_JDBC_STORED_PROCEDURES") {
        standin::Rows r = Answer({{"PROCEDURE_CAT", false}, {"PROCEDURE_SCHEM", false}, {"PROCEDURE_NAME", false},
                                  {"REMARKS", false}, {"PROCEDURE_TYPE", true}});
        for (const auto& row : db.Execute("SELECT NAME FROM STANDIN_PROCEDURES ORDER BY NAME").rows.rows)
            if (standin::LikeMatch(Pattern(arg(2)), row[0].AsText(), '\\'))
                r.rows.push_back({S(), S::Str(owner), row[0], S(), S::Int(1)});
        return r;
    }
    if (name == "SP_JDBC_GETPROCEDURECOLUMNS") {
        standin::Rows r = Answer({{"PROCEDURE_CAT", false}, {"PROCEDURE_SCHEM", false}, {"PROCEDURE_NAME", false},
                                  {"COLUMN_NAME", false}, {"COLUMN_TYPE", true}, {"DATA_TYPE", true},
                                  {"TYPE_NAME", false}, {"PRECISION", true}, {"LENGTH", true}, {"SCALE", true},
                                  {"RADIX", true}, {"NULLABLE", true}, {"REMARKS", false}});
        for (const auto& row : db.Execute("SELECT NAME FROM STANDIN_PROCEDURES ORDER BY NAME").rows.rows) {
            if (!standin::LikeMatch(Pattern(arg(2)), row[0].AsText(), '\\')) continue;
            const auto p = LoadProcedure(c, row[0].AsText());
            // CreateProcedure keeps the parameters' names but not their types, so each is reported
            // as an input of type VARCHAR(255).
            for (const std::string& parameter : p->parameters)
                if (standin::LikeMatch(Pattern(arg(3)), parameter, '\\'))
                    r.rows.push_back({S(), S::Str(owner), row[0], S::Str(parameter), S::Int(1), S::Int(12),
                                      S::Str("VARCHAR"), S::Int(255), S::Int(255), S::Int(0), S::Int(10), S::Int(1), S()});
        }
        return r;
    }
    if (name == "SP_JDBC_DATATYPE_INFO") {
        standin::Rows r = Answer({{"TYPE_NAME", false}, {"DATA_TYPE", true}, {"PRECISION", true},
                                  {"LITERAL_PREFIX", false}, {"LITERAL_SUFFIX", false}, {"CREATE_PARAMS", false},
                                  {"NULLABLE", true}, {"CASE_SENSITIVE", true}, {"SEARCHABLE", true},
                                  {"UNSIGNED_ATTRIBUTE", true}, {"FIXED_PREC_SCALE", true}, {"AUTO_INCREMENT", true},
                                  {"LOCAL_TYPE_NAME", false}, {"MINIMUM_SCALE", true}, {"MAXIMUM_SCALE", true},
                                  {"SQL_DATA_TYPE", true}, {"SQL_DATETIME_SUB", true}, {"NUM_PREC_RADIX", true}});
        const struct { const char* name; int type; int precision; } types[] = {
            {"integer", 4, 10}, {"smallint", 5, 5}, {"bigint", -5, 19}, {"double", 8, 15},
            {"varchar", 12, 32767}, {"long varchar", -1, 2147483647}, {"date", 91, 10},
            {"timestamp", 93, 26}, {"long binary", -4, 2147483647}};
        for (const auto& t : types)
            r.rows.push_back({S::Str(t.name), S::Int(t.type), S::Int(t.precision), S(), S(), S(), S::Int(1),
                              S::Int(0), S::Int(3), S::Int(0), S::Int(0), S::Int(0), S::Str(t.name), S::Int(0),
                              S::Int(0), S(), S(), S::Int(10)});
        return r;
    }
    // The answers from here on have their columns but no rows, so that a caller can still read the
    // columns of an empty result.
    if (name == "SP_JDBC_GETCOLUMNPRIVILEGES")
        return Answer({{"TABLE_CAT", false}, {"TABLE_SCHEM", false}, {"TABLE_NAME", false}, {"COLUMN_NAME", false},
                       {"GRANTOR", false}, {"GRANTEE", false}, {"PRIVILEGE", false}, {"IS_GRANTABLE", false}});
    if (name == "SP_JDBC_GETTABLEPRIVILEGES")
        return Answer({{"TABLE_CAT", false}, {"TABLE_SCHEM", false}, {"TABLE_NAME", false}, {"GRANTOR", false},
                       {"GRANTEE", false}, {"PRIVILEGE", false}, {"IS_GRANTABLE", false}});
    if (name == "SP_JDBC_GETVERSIONCOLUMNS")
        return Answer({{"SCOPE", true}, {"COLUMN_NAME", false}, {"DATA_TYPE", true}, {"TYPE_NAME", false},
                       {"COLUMN_SIZE", true}, {"BUFFER_LENGTH", true}, {"DECIMAL_DIGITS", true}, {"PSEUDO_COLUMN", true}});
    if (name == "SP_JDBC_GETUDTS")
        return Answer({{"TYPE_CAT", false}, {"TYPE_SCHEM", false}, {"TYPE_NAME", false}, {"JAVA_CLASS", false},
                       {"DATA_TYPE", true}, {"REMARKS", false}});
    // Preparing a catalogue call does not look at the name, so an unknown one is reported when the
    // statement is opened or executed.
    throw standin::SqlError(SQLITE_ERROR, SQLITE_ERROR, "Procedure '" + name + "' not found");
}

// "exec <name> <arguments>": the catalogue procedure's name and arguments.
bool ParseExec(const std::string& sql, std::string& name, std::vector<std::optional<std::string>>& args) {
    if (FirstWord(sql) != "EXEC") return false;
    // The 4 is the length of EXEC, counted from where the keyword begins.
    size_t i = standin::SkipSeparators(sql) + 4;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    size_t end = i;
    while (end < sql.size() && IsWordChar(sql[end])) ++end;
    // Raised to upper case because CatalogueAnswer compares the name with constants in upper case.
    name = standin::Upper(sql.substr(i, end - i));
    args = ParseArguments(sql.substr(end));
    return true;
}

// "call <name>[(?,...)]": the procedure's name.
bool ParseCall(const std::string& sql, std::string& name) {
    if (FirstWord(sql) != "CALL") return false;
    size_t i = standin::SkipSeparators(sql) + 4;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    size_t end = i;
    while (end < sql.size() && IsWordChar(sql[end])) ++end;
    // The name keeps its case, as LoadProcedure ignores it and error messages repeat it. The
    // argument list is left to the caller; a CALL without a name counts as no call.
    name = sql.substr(i, end - i);
    return !name.empty();
}

// CREATE PROCEDURE name (p1 type, ...) AS statement
bool CreateProcedure(Connection& c, const std::string& sql) {
    // The parameter list runs to the first closing parenthesis that is followed by AS, so a type
    // such as varchar(10) may stand in it. A statement that does not match gives false, and the
    // callers go on to treat it as something else.
    static const std::regex pattern(
        R"(^\s*CREATE\s+PROCEDURE\s+([A-Za-z_][A-Za-z0-9_]*)\s*\(([\s\S]*?)\)\s+AS\s+([\s\S]+)$)",
        std::regex::icase);
    std::smatch m;
    if (!std::regex_match(sql, m, pattern)) return false;
    std::string parameters;
    for (const auto& piece : ParseArguments(m[2].str())) {
        if (!piece) continue;
        // Reduces a declaration to its name: "IN id integer" loses its mode, leaving "id integer",
        // and is cut at the blank to id. The modes are compared with their trailing blank, so that
        // a parameter named INDEX_ID keeps its first letters.
        std::string word = standin::Trim(*piece);
        for (const char* mode : {"IN ", "OUT ", "INOUT "})
            if (standin::Upper(word).rfind(mode, 0) == 0) word = standin::Trim(word.substr(std::strlen(mode)));
        const size_t blank = word.find(' ');
        if (!parameters.empty()) parameters += ",";
        parameters += standin::QuoteLiteral(word.substr(0, blank));
    }
    // The name is the table's primary key, so creating the same name a second time fails with an
    // exception that the entry points report.
    c.db->Execute("INSERT INTO STANDIN_PROCEDURES (NAME, PARAMETERS, BODY) VALUES (?, ?, ?)",
                  {S::Str(m[1].str()), S::Str(parameters), S::Str(m[3].str())});
    return true;
}

// The columns a prepared SQL statement gives, without running it.
bool DescribeSql(Connection& c, const std::string& sql, std::vector<standin::Column>& columns, int& parameters) {
    // The statement is compiled and not stepped, so describing an INSERT changes nothing. When
    // compiling fails SQLite leaves st null, so there is nothing to release before the exception.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db->Handle(), sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
        throw standin::SqlError(sqlite3_errcode(c.db->Handle()), sqlite3_extended_errcode(c.db->Handle()),
                                sqlite3_errmsg(c.db->Handle()));
    // A text of blanks or comments compiles to no statement at all, and the outputs stay as they
    // were.
    if (!st) return false;
    parameters = sqlite3_bind_parameter_count(st);
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
        standin::Column column;
        const char* name = sqlite3_column_name(st, i);
        // Null for a column that is an expression; the empty declaration then makes Describe go by
        // the storage class.
        const char* declared = sqlite3_column_decltype(st, i);
        column.name = name ? name : "";
        column.declared = declared ? declared : "";
        column.type = standin::ParseDeclaredType(column.declared);
        columns.push_back(column);
    }
    sqlite3_finalize(st);
    return true;
}

Statement* FindStatement(SQLCA* sqlca, Connection* c, const a_sql_statement_number* number) {
    if (!number) return nullptr;
    // The pointer given back leads into the connection's map and holds until that statement is
    // dropped or its number is used again.
    const auto found = c->statements.find(*number);
    if (found == c->statements.end()) {
        Fail(sqlca, c, -130, "Invalid statement");
        return nullptr;
    }
    return &found->second;
}

Cursor* FindCursor(SQLCA* sqlca, Connection* c, const char* name) {
    // The name is cut at 256 characters just as in dbpp_open and dbpp_close, so that the three
    // agree on the key.
    const auto found = name ? c->cursors.find(std::string(name, strnlen(name, 256))) : c->cursors.end();
    if (found == c->cursors.end()) {
        Fail(sqlca, c, -180, "Cursor not open");
        return nullptr;
    }
    return &found->second;
}

// Runs a statement with its inputs, giving the rows it produced.
standin::Outcome RunStatement(Connection& c, Statement& s, const std::vector<standin::Value>& inputs) {
    if (s.vendor) {
        std::string name;
        std::vector<std::optional<std::string>> args;
        // The text was recognised as an EXEC when it was prepared and is taken apart again here
        // for its arguments. Catalogue calls only read, so they open no transaction.
        ParseExec(s.sql, name, args);
        standin::Outcome out;
        out.hasColumns = true;
        out.rows = CatalogueAnswer(c, name, args);
        return out;
    }
    if (s.procedure) {
        // A procedure's body may write, and this is not examined: in chained mode a call opens a
        // transaction even when it only reads.
        EnsureTransaction(c);
        return RunProcedure(c, *s.procedure, inputs);
    }
    // A SELECT opens no transaction, so reading leaves none behind in chained mode. Whatever
    // begins with another word, WITH included, is treated as if it wrote.
    if (FirstWord(s.sql) != "SELECT") EnsureTransaction(c);
    return c.db->Execute(s.sql, inputs);
}

}  // namespace

// ---------------------------------------------------------------------------
// The entry points

#define QV_DECLARE(result, name, params) extern "C" STANDIN_EXPORT result name params;
// Declares the entry points with C linkage and exports them. The definitions below do not repeat
// this: they take the linkage from these declarations, so a function missing from the list would
// get a C++ name that the driver could not find.
QV_ASA_ENTRIES(QV_DECLARE)
#undef QV_DECLARE

char* sqlerror_message(SQLCA* sqlca, char* buffer, int max_size) {
    if (!buffer || max_size <= 0) return buffer;
    std::string message = "Unknown error";
    {
        // The lock covers the look-up and the copy of the message. The connection's full text
        // comes first, then the text in the area, which is read by its length because it has no
        // terminator.
        std::lock_guard<std::mutex> lock(stateMutex);
        const auto found = Connections().find(sqlca);
        if (found != Connections().end() && !found->second.message.empty()) message = found->second.message;
        else if (sqlca && sqlca->sqlerrml > 0)
            message.assign(sqlca->sqlerrmc, std::min<size_t>(static_cast<size_t>(sqlca->sqlerrml), sizeof sqlca->sqlerrmc));
    }
    // One byte is kept for the terminator: a buffer of 10 receives at most 9 characters.
    const size_t n = std::min(message.size(), static_cast<size_t>(max_size - 1));
    std::memcpy(buffer, message.data(), n);
    buffer[n] = '\0';
    return buffer;
}

unsigned short db_init(SQLCA* sqlca) {
    if (!sqlca) return 0;
    std::memset(sqlca, 0, sizeof *sqlca);
    std::memcpy(sqlca->sqlcaid, "SQLCA   ", 8);
    sqlca->sqlcabc = sizeof *sqlca;
    std::lock_guard<std::mutex> lock(stateMutex);
    // Registers the area by its address, which must stay the same until db_fini. An area that is
    // initialised a second time starts over, and the connection it had is discarded.
    Connections()[sqlca] = Connection();
    return 1;
}

int db_fini(SQLCA* sqlca) {
    std::lock_guard<std::mutex> lock(stateMutex);
    // Erasing the entry destroys the connection with its statements, cursors and database, so
    // pointers that Begin gave out for this area are invalid afterwards. An unknown area gives 0.
    return Connections().erase(sqlca) ? 1 : 0;
}

unsigned db_string_connect(SQLCA* sqlca, char* parms) {
    // Begin and not Connected, because there is no database yet at this point.
    Connection* c = Begin(sqlca);
    if (!c) return 0;
    const auto values = ParseConnectString(parms);
    auto value = [&](const char* key) {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    // DBF wins when both are given.
    const std::string file = !value("DBF").empty() ? value("DBF") : value("DBN");
    if (file.empty()) {
        Fail(sqlca, c, -83, "Specified database not found");
        return 0;
    }
    try {
        // The database stays in a local variable until the user is accepted, so a refused logon
        // closes it and leaves the connection unconnected.
        auto db = std::make_unique<standin::Database>();
        db->Open(file);
        // Write-ahead logging lets other connections read the file while one writes to it. In a
        // new file STANDIN_USERS is created empty, so a logon is refused until a user has been
        // added.
        db->ExecuteAll("PRAGMA journal_mode = WAL;"
                       "CREATE TABLE IF NOT EXISTS STANDIN_USERS (USERNAME TEXT PRIMARY KEY, PASSWORD TEXT)");
        const standin::Outcome user = db->Execute(
            "SELECT USERNAME, PASSWORD FROM STANDIN_USERS WHERE UPPER(USERNAME) = UPPER(?)", {S::Str(value("UID"))});
        // The user's name is found without regard to case, but the password must match exactly. An
        // unknown user and a wrong password give the same answer.
        if (user.rows.rows.empty() || user.rows.rows[0][1].AsText() != value("PWD")) {
            Fail(sqlca, c, -103, "Invalid user ID or password");
            return 0;
        }
        c->user = user.rows.rows[0][0].AsText();
        // The database has to be in place before the next two calls, which work through c->db. If
        // one of them throws, the handler takes it away again, so that Connected does not see a
        // half-prepared connection.
        c->db = std::move(db);
        CreateConnectionObjects(*c);
        LimitTexts(*c->db);
    } catch (const standin::SqlError& e) {
        c->db.reset();
        Fail(sqlca, c, -83, std::string("Specified database not found: ") + e.what());
        return 0;
    }
    return 1;
}

unsigned db_string_disconnect(SQLCA* sqlca, char*) {
    Connection* c = Connected(sqlca);
    if (!c) return 0;
    try {
        // Work that was not committed is undone. A failure is ignored, since the connection is
        // closed whatever the rollback did.
        c->db->Rollback();
    } catch (const standin::SqlError&) {
    }
    c->cursors.clear();
    c->statements.clear();
    // The entry itself stays in the map until db_fini, so the same area can connect again.
    c->db.reset();
    return 1;
}

void dbpp_setoption(SQLCA* sqlca, int, char*, char* option, SQLDA* descriptor) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    const std::string name = option ? standin::Upper(std::string(option, strnlen(option, 128))) : "";
    std::string value;
    // The option's value comes in the first variable, as a text or a number; ValueOf and AsText
    // bring both to a text, so an isolation level of 1 may arrive in either form.
    if (descriptor && descriptor->sqld >= 1 && descriptor->sqlvar[0].sqldata)
        value = ValueOf(descriptor->sqlvar[0]).AsText();
    value = standin::Upper(standin::Trim(value));
    if (name == "CHAINED" && (value == "ON" || value == "OFF")) {
        c->chained = value == "ON";
        // Leaving chained mode commits what is pending. Otherwise the open transaction would stay
        // open, although later statements are meant to commit by themselves.
        if (!c->chained) c->db->Commit();
    } else if (name == "ISOLATION_LEVEL" && value.size() == 1 && value[0] >= '0' && value[0] <= '3') {
        c->isolation = value[0] - '0';
    } else {
        // A known option with a value it does not take ends here too, for example ISOLATION_LEVEL
        // with 4.
        Fail(sqlca, c, -200, "Invalid option '" + name + "' -- no PUBLIC setting exists");
    }
}

void dbpp_commit(SQLCA* sqlca, int) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    try {
        // Open cursors are not touched: they hold their rows and can be fetched from after a
        // commit or a rollback.
        c->db->Commit();
    } catch (const standin::SqlError& e) {
        Fail(sqlca, c, e);
    }
}

void dbpp_rollback(SQLCA* sqlca, int) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    try {
        c->db->Rollback();
    } catch (const standin::SqlError& e) {
        Fail(sqlca, c, e);
    }
}

SQLDA* alloc_sqlda(unsigned numvar) {
    // sqln is a signed 16-bit number, so no descriptor can have more variables than this.
    if (numvar > 32767) return nullptr;
    const size_t size = SQLDASize(numvar);
    // Header and variables lie in one zeroed block. The zeros matter: the data pointers start out
    // null, which free_sqlda may free, and sqld starts at 0 until a describe or the caller sets
    // it.
    auto* descriptor = static_cast<SQLDA*>(std::calloc(1, size));
    if (!descriptor) return nullptr;
    std::memcpy(descriptor->sqldaid, "SQLDA   ", 8);
    descriptor->sqldabc = static_cast<int32_t>(size);
    descriptor->sqln = static_cast<int16_t>(numvar);
    for (unsigned i = 0; i < numvar; ++i) {
        // Each variable gets an indicator of its own. When one cannot be allocated, those before
        // it are released with the block, so that the caller gets either a whole descriptor or
        // null.
        descriptor->sqlvar[i].sqlind = static_cast<int16_t*>(std::calloc(1, sizeof(int16_t)));
        if (!descriptor->sqlvar[i].sqlind) {
            for (unsigned j = 0; j < i; ++j) std::free(descriptor->sqlvar[j].sqlind);
            std::free(descriptor);
            return nullptr;
        }
    }
    return descriptor;
}

void free_sqlda(SQLDA* sqlda) {
    if (!sqlda) return;
    // The data buffers are freed as well, although the caller attached them, so they must come
    // from malloc or its relatives or be null. The loop goes by sqln, the allocated count, and not
    // by the variables in use.
    for (int i = 0; i < sqlda->sqln; ++i) {
        std::free(sqlda->sqlvar[i].sqldata);
        std::free(sqlda->sqlvar[i].sqlind);
    }
    std::free(sqlda);
}

// For a descriptor whose indicators belong to the caller: it frees the data buffers and the block
// and leaves the indicators alone.
void free_sqlda_noind(SQLDA* sqlda) {
    if (!sqlda) return;
    for (int i = 0; i < sqlda->sqln; ++i) std::free(sqlda->sqlvar[i].sqldata);
    std::free(sqlda);
}

void free_filled_sqlda(SQLDA* sqlda) { free_sqlda(sqlda); }

void dbpp_prepare_describe(SQLCA* sqlca, char*, char*, a_sql_statement_number* stmt, char* sql, SQLDA*,
                           SQLDA* descriptor, unsigned what, unsigned short) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    if (!stmt || !sql) return Fail(sqlca, c, -131, "Syntax error");
    const std::string text(sql, strnlen(sql, 16 * 1024 * 1024));
    try {
        Statement s;
        std::vector<standin::Column> columns;
        std::string name;
        std::vector<std::optional<std::string>> args;
        // The order of these tests decides the kind of statement. A CREATE PROCEDURE is carried
        // out at once, while it is being prepared; what is stored in its place is a query without
        // rows, so that executing it later does not create the procedure twice.
        if (CreateProcedure(*c, text)) {
            s.sql = "SELECT 1 WHERE 0";
        } else if (ParseExec(text, name, args)) {
            s.vendor = true;
            s.sql = text;
        } else if (ParseCall(text, name)) {
            s.procedure = LoadProcedure(*c, name);
            if (!s.procedure) return Fail(sqlca, c, -265, "Procedure '" + name + "' not found");
            s.procedureName = name;
            s.sql = text;
            // SQLite does not see the text of the call, so the parameters are counted by their
            // marks: call P(?, ?) has 2. The body is compiled only to learn its columns, and its
            // own parameter count is not used.
            s.parameterCount = static_cast<int>(std::count(text.begin(), text.end(), '?'));
            int ignored = 0;
            DescribeSql(*c, s.procedure->body, columns, ignored);
        } else {
            s.sql = RewriteSql(text, c->user);
            DescribeSql(*c, s.sql, columns, s.parameterCount);
        }
        s.described.columns = columns;
        s.hasColumns = !columns.empty();
        const short number = c->nextStatement++;
        // After 32767 the counter turns negative and is set back to 1, so 0 and negative numbers
        // are not given out. A number used again replaces the statement stored under it.
        if (c->nextStatement <= 0) c->nextStatement = 1;
        c->statements[number] = s;
        *stmt = number;
        // Results of procedures and catalogue procedures are known only from
        // the open cursor.
        sqlca->sqlerrd[2] = (s.vendor || (s.procedure && s.hasColumns)) ? 0 : 1;
        if (descriptor) {
            // The bit 0x200 asks for the parameters and 0x100 for the result columns; with both
            // set the parameters win. SQLite's parameters have no type, so they are described as
            // nullable VARCHARs of 255.
            if (what & 0x200) {
                descriptor->sqld = static_cast<int16_t>(s.parameterCount);
                for (int i = 0; i < descriptor->sqln && i < s.parameterCount; ++i) {
                    descriptor->sqlvar[i].sqltype = DT_VARCHAR | DT_NULLABLE;
                    descriptor->sqlvar[i].sqllen = 255;
                }
            } else if (what & 0x100) {
                // For procedures and catalogue calls no columns are reported at this point. The
                // caller opens the cursor and asks dbpp_describe_cursor.
                FillDescriptor(descriptor, s.vendor || s.procedure ? std::vector<standin::Column>() : columns);
            }
        }
    } catch (const standin::SqlError& e) {
        Fail(sqlca, c, e);
    }
}

void dbpp_prepare_into(SQLCA* sqlca, char*, char* prog, a_sql_statement_number* stmt, char* sql, SQLDA* descriptor1,
                       SQLDA*, unsigned what) {
    dbpp_prepare_describe(sqlca, nullptr, prog, stmt, sql, nullptr, descriptor1, what, 0);
}

void dbpp_describe(SQLCA* sqlca, char*, char*, a_sql_statement_number* stmt, SQLDA* descriptor, unsigned short what) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    Statement* s = FindStatement(sqlca, c, stmt);
    if (!s || !descriptor) return;
    // The value 2 asks for the parameters, described as they are at prepare time; any other value
    // asks for the result columns. Unlike a describe at prepare time, this one also gives the
    // columns of a procedure.
    if (what == 2) {
        descriptor->sqld = static_cast<int16_t>(s->parameterCount);
        for (int i = 0; i < descriptor->sqln && i < s->parameterCount; ++i) {
            descriptor->sqlvar[i].sqltype = DT_VARCHAR | DT_NULLABLE;
            descriptor->sqlvar[i].sqllen = 255;
        }
    } else {
        FillDescriptor(descriptor, s->vendor ? std::vector<standin::Column>() : s->described.columns);
    }
}

void dbpp_describe_cursor(SQLCA* sqlca, char* cursor, SQLDA* descriptor, unsigned) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    Cursor* k = FindCursor(sqlca, c, cursor);
    // The columns come from the rows the cursor holds, so this also answers for catalogue calls,
    // whose columns no prepared statement knows.
    if (k) FillDescriptor(descriptor, k->rows.columns);
}

void dbpp_dropstmt(SQLCA* sqlca, char*, char*, a_sql_statement_number* stmt) {
    Connection* c = Connected(sqlca);
    if (!c || !stmt) return;
    // Cursors opened from the statement stay usable, as they own their rows. Dropping a number
    // that is not there is no error.
    c->statements.erase(*stmt);
}

void dbpp_open(SQLCA* sqlca, char* cursor, char*, char*, a_sql_statement_number* stmt, SQLDA* descriptor, short,
               short, unsigned short) {
    Connection* c = Connected(sqlca);
    if (!c || !cursor) return;
    Statement* s = FindStatement(sqlca, c, stmt);
    if (!s) return;
    const std::string name(cursor, strnlen(cursor, 256));
    try {
        // Built apart and stored under its name at the very end, so that a failed open leaves an
        // earlier cursor of that name as it was.
        Cursor k;
        k.statement = *stmt;
        k.procedure = s->procedure.has_value();
        // A query of one table also reads the row ids, for positioned
        // updates and deletes.
        standin::Outcome out;
        bool withRowIds = false;
        if (!s->vendor && !s->procedure && s->hasColumns && !s->described.columns.empty()) {
            sqlite3_stmt* st = nullptr;
            std::string table;
            // Compiled once more only to ask SQLite which table the columns come from. A column
            // without a table, such as an expression, or a second table empties the name, and the
            // cursor cannot be updated then.
            if (sqlite3_prepare_v2(c->db->Handle(), s->sql.c_str(), -1, &st, nullptr) == SQLITE_OK && st) {
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    const char* origin = sqlite3_column_table_name(st, i);
                    if (!origin || (!table.empty() && table != origin)) {
                        table.clear();
                        break;
                    }
                    table = origin;
                }
                sqlite3_finalize(st);
            }
            const size_t select = standin::SkipSeparators(s->sql);
            if (!table.empty() && FirstWord(s->sql) == "SELECT") {
                // The row id goes in right after the keyword, whose length is the 6: select A from
                // T becomes select "T".rowid AS STANDIN_ROWID, A from T.
                const std::string augmented = s->sql.substr(0, select + 6) + " \"" + table + "\".rowid AS STANDIN_ROWID," +
                                              s->sql.substr(select + 6);
                // Some queries do not bear the added column: with SELECT DISTINCT it breaks the
                // syntax, and with a table alias the table's own name is unknown. The failure is
                // swallowed and the query runs below as it was written, giving a cursor that can
                // be read but not updated.
                try {
                    out = c->db->Execute(augmented, InputValues(descriptor));
                    withRowIds = true;
                    k.table = table;
                } catch (const standin::SqlError&) {
                    withRowIds = false;
                }
            }
        }
        if (!withRowIds) out = RunStatement(*c, *s, InputValues(descriptor));
        if (!out.hasColumns) return Fail(sqlca, c, -185, "Statement has no result");
        k.rows = std::move(out.rows);
        // The added column is taken out again from both the columns and the rows, so that
        // positions agree with what was described. The ids move to rowIds in the order of the
        // rows.
        if (withRowIds) {
            k.rows.columns.erase(k.rows.columns.begin());
            for (auto& row : k.rows.rows) {
                k.rowIds.push_back(row.front().AsInt());
                row.erase(row.begin());
            }
        }
        c->cursors[name] = std::move(k);
    } catch (const standin::SqlError& e) {
        Fail(sqlca, c, e);
    }
}

void dbpp_close(SQLCA* sqlca, char* cursor) {
    Connection* c = Connected(sqlca);
    if (!c || !cursor) return;
    // Closing a name that is not open is no error.
    c->cursors.erase(std::string(cursor, strnlen(cursor, 256)));
}

void dbpp_fetch(SQLCA* sqlca, char* cursor, unsigned short offset_kind, int offset, SQLDA* descriptor, short,
                unsigned short) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    Cursor* k = FindCursor(sqlca, c, cursor);
    if (!k) return;
    const int count = static_cast<int>(k->rows.rows.size());
    // Wider than the offset, so that adding an offset near the limits of an int to the position
    // cannot overflow.
    int64_t target;
    // An absolute offset below zero counts from the end: with 5 rows, -1 gives 5 + 1 - 1 = 5, the
    // last row. The other kinds are relative to the current position, so an offset of 1 on a new
    // cursor gives the first row.
    if (offset_kind == CUR_ABSOLUTE)
        target = offset >= 0 ? offset : static_cast<int64_t>(count) + 1 + offset;
    else
        target = static_cast<int64_t>(k->position) + offset;
    // The position comes to rest just outside the rows, and sqlerrd[2] tells how far the target
    // missed them. With 5 rows a target of 7 gives 2 and position 6, from where -1 reaches the
    // last row; a target of 0 gives -1 and position 0.
    if (target < 1 || target > count) {
        sqlca->sqlcode = SQLE_NOTFOUND;
        if (target > count) {
            sqlca->sqlerrd[2] = static_cast<int32_t>(std::min<int64_t>(target - count, INT32_MAX));
            k->position = count + 1;
        } else {
            sqlca->sqlerrd[2] = static_cast<int32_t>(std::max<int64_t>(target - 1, INT32_MIN));
            k->position = 0;
        }
        return;
    }
    k->position = static_cast<int>(target);
    // Positions count from 1 and the vector from 0. A null descriptor moves the cursor without
    // delivering anything, after which dbpp_get_data can read the row.
    DeliverRow(descriptor, k->rows.rows[static_cast<size_t>(target - 1)]);
}

void dbpp_fetch_array(SQLCA* sqlca, char* cursor, unsigned short offset_kind, int offset, SQLDA* descriptor,
                      short block_size, unsigned short options, unsigned short) {
    // One row is delivered per call, whatever the block size.
    dbpp_fetch(sqlca, cursor, offset_kind, offset, descriptor, block_size, options);
}

// Shared by all connections, which may run in different threads, hence atomic. It is not set back,
// so a test compares the values before and after.
static std::atomic<int> getDataCalls{0};

// A hook of the tests: how many pieces of long values were read.
extern "C" STANDIN_EXPORT int QvAsaStandinGetDataCalls() { return getDataCalls.load(); }

void dbpp_get_data(SQLCA* sqlca, char* cursor, unsigned short column, int offset, SQLDA* descriptor,
                   unsigned short) {
    // Counted before the checks, so a call that fails counts too.
    ++getDataCalls;
    Connection* c = Connected(sqlca);
    if (!c) return;
    Cursor* k = FindCursor(sqlca, c, cursor);
    if (!k) return;
    if (!descriptor || descriptor->sqln < 1 || !descriptor->sqlvar[0].sqldata || offset < 0)
        return Fail(sqlca, c, -158, "Value out of range for destination");
    if (k->position < 1 || k->position > static_cast<int>(k->rows.rows.size()))
        return Fail(sqlca, c, -197, "No current row of cursor");
    const auto& row = k->rows.rows[static_cast<size_t>(k->position - 1)];
    if (column < 1 || column > row.size()) return Fail(sqlca, c, -158, "Value out of range for destination");
    SQLVAR& v = descriptor->sqlvar[0];
    const standin::Value& value = row[column - 1u];
    // A null sets the indicator to -1 and the length to 0, and leaves the buffer untouched.
    if (value.IsNull()) {
        if (v.sqlind) *v.sqlind = -1;
        v.sqllen = 0;
        return;
    }
    const std::string bytes = value.kind == standin::Value::Blob ? value.bytes : value.AsText();
    // An offset past the end is drawn back to it, which gives a piece of 0 bytes and not an error.
    const size_t start = std::min(static_cast<size_t>(offset), bytes.size());
    const size_t n = std::min<size_t>(v.sqllen, bytes.size() - start);
    std::memcpy(v.sqldata, bytes.data() + start, n);
    // sqllen is the room on the way in and the bytes copied on the way out, so the caller must set
    // it again before the next piece. The piece has no header and no terminator.
    v.sqllen = static_cast<uint16_t>(n);
    // The indicator gets what is left after this piece, held to 32767. For a value of 100 bytes
    // and room for 40, offset 0 copies 40 and leaves 60; offset 80 copies 20 and leaves 0, which
    // marks the end.
    const size_t rest = bytes.size() - start - n;
    if (v.sqlind) *v.sqlind = static_cast<int16_t>(std::min<size_t>(rest, 32767));
}

void dbpp_execute_imm(SQLCA* sqlca, char* sql, unsigned short) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    if (!sql) return Fail(sqlca, c, -131, "Syntax error");
    const std::string text(sql, strnlen(sql, 16 * 1024 * 1024));
    try {
        // Tried first, as SQLite itself knows no CREATE PROCEDURE, and before EnsureTransaction,
        // so creating a procedure does not open a transaction.
        if (CreateProcedure(*c, text)) return;
        EnsureTransaction(*c);
        std::string name;
        if (ParseCall(text, name)) {
            const auto procedure = LoadProcedure(*c, name);
            if (!procedure) return Fail(sqlca, c, -265, "Procedure '" + name + "' not found");
            std::vector<standin::Value> args;
            // The arguments are what stands between the first opening and the last closing
            // parenthesis: call P('a', null) passes the text a and a null. Values that are not
            // null are passed as texts, numbers included, and a call without parentheses passes
            // none.
            const size_t open = text.find('(');
            const size_t close = text.rfind(')');
            if (open != std::string::npos && close != std::string::npos && close > open)
                for (const auto& arg : ParseArguments(text.substr(open + 1, close - open - 1)))
                    args.push_back(arg ? S::Str(*arg) : S());
            sqlca->sqlerrd[2] = static_cast<int32_t>(RunProcedure(*c, *procedure, args).changes);
            return;
        }
        const standin::Outcome out = c->db->Execute(RewriteSql(text, c->user));
        sqlca->sqlerrd[2] = static_cast<int32_t>(out.changes);
    } catch (const standin::SqlError& e) {
        Fail(sqlca, c, e);
    }
}

void dbpp_execute_into(SQLCA* sqlca, char* sql, char*, a_sql_statement_number* stmt, SQLDA* in, SQLDA* out) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    // A text takes precedence over a statement number and runs as an immediate statement, without
    // the two descriptors.
    if (sql) return dbpp_execute_imm(sqlca, sql, 2);
    Statement* s = FindStatement(sqlca, c, stmt);
    if (!s) return;
    // Checked only when an input descriptor is given, and for equality, so too many values are
    // refused as well as too few.
    if (in && in->sqld != s->parameterCount) return Fail(sqlca, c, -188, "Not enough values for host variables");
    try {
        const standin::Outcome result = RunStatement(*c, *s, InputValues(in));
        sqlca->sqlerrd[2] = static_cast<int32_t>(result.changes);
        if (result.hasColumns && !result.rows.columns.empty()) {
            if (!out) return Fail(sqlca, c, -185, "SELECT returns more than one row");
            // The first row is delivered and further ones are dropped. Without a row the
            // indicators are set to -1, so that the caller does not take old buffer contents for a
            // result.
            if (!result.rows.rows.empty()) DeliverRow(out, result.rows.rows.front());
            else
                for (int i = 0; i < out->sqld && i < out->sqln; ++i)
                    if (out->sqlvar[i].sqlind) *out->sqlvar[i].sqlind = -1;
        }
    } catch (const standin::SqlError& e) {
        Fail(sqlca, c, e);
    }
}

void dbpp_put_into(SQLCA* sqlca, char* cursor, SQLDA* descriptor, SQLDA*) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    Cursor* k = FindCursor(sqlca, c, cursor);
    if (!k) return;
    if (k->table.empty() || !descriptor) return Fail(sqlca, c, -192, "Update operation attempted on non-updatable query");
    std::string names, marks;
    std::vector<standin::Value> values;
    for (int i = 0; i < descriptor->sqld && i < descriptor->sqln && i < static_cast<int>(k->rows.columns.size()); ++i) {
        // A variable without a buffer leaves its column out of the INSERT, so the table's default
        // applies. One with a buffer and a negative indicator writes a null.
        if (!descriptor->sqlvar[i].sqldata) continue;
        if (!names.empty()) { names += ", "; marks += ", "; }
        // The origin is used and not the result column's name, which may be an alias that the
        // table does not know.
        names += "\"" + k->rows.columns[static_cast<size_t>(i)].origin + "\"";
        marks += "?";
        values.push_back(ValueOf(descriptor->sqlvar[i]));
    }
    try {
        EnsureTransaction(*c);
        // The new row goes into the table only. The cursor's rows and ids stay as they were read,
        // so it is not seen before the query is opened again.
        const standin::Outcome out = c->db->Execute(
            "INSERT INTO \"" + k->table + "\" (" + names + ") VALUES (" + marks + ")", values);
        sqlca->sqlerrd[2] = static_cast<int32_t>(out.changes);
    } catch (const standin::SqlError& e) {
        Fail(sqlca, c, e);
    }
}

void dbpp_put_array(SQLCA* sqlca, char* cursor, SQLDA* descriptor, SQLDA* result, unsigned short) {
    dbpp_put_into(sqlca, cursor, descriptor, result);
}

void dbpp_update(SQLCA* sqlca, char* cursor, SQLDA* descriptor) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    Cursor* k = FindCursor(sqlca, c, cursor);
    if (!k) return;
    if (k->table.empty() || !descriptor) return Fail(sqlca, c, -192, "Update operation attempted on non-updatable query");
    if (k->position < 1 || k->position > static_cast<int>(k->rows.rows.size()))
        return Fail(sqlca, c, -197, "No current row of cursor");
    auto& row = k->rows.rows[static_cast<size_t>(k->position - 1)];
    std::string sets;
    std::vector<standin::Value> values;
    // The new values are kept aside until the UPDATE has succeeded and are then copied into the
    // held row. A refused update thus leaves the cursor showing what the table still holds, and a
    // later fetch of the row shows the change.
    std::vector<std::pair<size_t, standin::Value>> changed;
    for (int i = 0; i < descriptor->sqld && i < descriptor->sqln && i < static_cast<int>(row.size()); ++i) {
        if (!descriptor->sqlvar[i].sqldata) continue;
        if (!sets.empty()) sets += ", ";
        sets += "\"" + k->rows.columns[static_cast<size_t>(i)].origin + "\" = ?";
        values.push_back(ValueOf(descriptor->sqlvar[i]));
        changed.emplace_back(static_cast<size_t>(i), values.back());
    }
    // With no variable given there is nothing to set, and the call counts as a success without
    // running a statement.
    if (sets.empty()) return;
    // Bound last because its mark stands last, in the WHERE after the SET list.
    values.push_back(S::Int(k->rowIds[static_cast<size_t>(k->position - 1)]));
    try {
        EnsureTransaction(*c);
        const standin::Outcome out =
            c->db->Execute("UPDATE \"" + k->table + "\" SET " + sets + " WHERE rowid = ?", values);
        sqlca->sqlerrd[2] = static_cast<int32_t>(out.changes);
        for (auto& [index, value] : changed) row[index] = value;
    } catch (const standin::SqlError& e) {
        Fail(sqlca, c, e);
    }
}

void dbpp_delete(SQLCA* sqlca, char* cursor, char*, char*) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    Cursor* k = FindCursor(sqlca, c, cursor);
    if (!k) return;
    if (k->table.empty()) return Fail(sqlca, c, -192, "Update operation attempted on non-updatable query");
    if (k->position < 1 || k->position > static_cast<int>(k->rows.rows.size()))
        return Fail(sqlca, c, -197, "No current row of cursor");
    const size_t index = static_cast<size_t>(k->position - 1);
    try {
        EnsureTransaction(*c);
        const standin::Outcome out = c->db->Execute("DELETE FROM \"" + k->table + "\" WHERE rowid = ?",
                                                    {S::Int(k->rowIds[index])});
        sqlca->sqlerrd[2] = static_cast<int32_t>(out.changes);
        // The row and its id leave together, and only after the DELETE has gone through, so the
        // two lists stay in step and a failure leaves the cursor unchanged.
        k->rows.rows.erase(k->rows.rows.begin() + static_cast<std::ptrdiff_t>(index));
        k->rowIds.erase(k->rowIds.begin() + static_cast<std::ptrdiff_t>(index));
        // The rows behind the deleted one have moved up, so the position steps back one. After
        // deleting row 2 of 3 it is 1, and a relative fetch of 1 gives what was row 3.
        --k->position;
    } catch (const standin::SqlError& e) {
        Fail(sqlca, c, e);
    }
}

void dbpp_resume(SQLCA* sqlca, char* cursor) {
    Connection* c = Connected(sqlca);
    if (!c) return;
    Cursor* k = FindCursor(sqlca, c, cursor);
    if (!k) return;
    // A procedure gives one result set here: after it nothing follows.
    sqlca->sqlcode = SQLE_PROCEDURE_COMPLETE;
}

// The calls of this library finish before they return and leave nothing running to cancel, so the
// answer only tells whether the area is connected.
int db_cancel_request(SQLCA* sqlca) { return Connected(sqlca) ? 1 : 0; }

// The entry points no driver part calls answer an error.
static void NotOffered(SQLCA* sqlca, const char* name) {
    // Begin and not Connected, as some of these calls may come before a logon. For an area that is
    // not registered Fail gets a null connection and writes the error into the area alone.
    Connection* c = Begin(sqlca);
    Fail(sqlca, c, -134, std::string("Feature '") + name + "' not implemented");
}

unsigned short db_find_engine(SQLCA* sqlca, char*) { NotOffered(sqlca, "db_find_engine"); return 0; }
unsigned db_start_engine(SQLCA* sqlca, char*) { NotOffered(sqlca, "db_start_engine"); return 0; }
unsigned db_stop_engine(SQLCA* sqlca, char*) { NotOffered(sqlca, "db_stop_engine"); return 0; }
unsigned db_start_database(SQLCA* sqlca, char*) { NotOffered(sqlca, "db_start_database"); return 0; }
unsigned db_stop_database(SQLCA* sqlca, char*) { NotOffered(sqlca, "db_stop_database"); return 0; }
// Without a communication area there is no place for an error code, so null is the whole answer of
// this function and the next.
SQLDA* fill_sqlda(SQLDA*) { return nullptr; }
SQLDA* fill_s_sqlda(SQLDA*, unsigned) { return nullptr; }
void dbpp_setconnect(SQLCA* sqlca, char*) { NotOffered(sqlca, "dbpp_setconnect"); }
void dbpp_disconnect(SQLCA* sqlca, char*) { NotOffered(sqlca, "dbpp_disconnect"); }
void dbpp_declare(SQLCA* sqlca, char*, char*, char*, a_sql_statement_number*, unsigned short) {
    NotOffered(sqlca, "dbpp_declare");
}
void dbpp_select(SQLCA* sqlca, char*, char*, a_sql_statement_number*, SQLDA*, SQLDA*) {
    NotOffered(sqlca, "dbpp_select");
}
void dbpp_explain(SQLCA* sqlca, char*, unsigned short, SQLDA*) { NotOffered(sqlca, "dbpp_explain"); }
void db_register_a_callback(SQLCA* sqlca, int, void*) { NotOffered(sqlca, "db_register_a_callback"); }
