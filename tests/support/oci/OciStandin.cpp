// A client library with the Oracle call interface's entry points, keeping its
// data in an SQLite database file (the connect identifier is the file's
// path). Users log on against the table STANDIN_USERS; the dictionary views
// SYS.ALL_* and DUAL are views of each session, sequences live in
// STANDIN_SEQUENCES. Every handle a caller passes is checked to be one this
// library made and is still alive; every length is checked before use.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "StandinKit.h"
#include "dbc/drivers/oracle/DsOracleClient.h"

using namespace DsOracleClient;

namespace {

// ---------------------------------------------------------------------------
// Handles

enum class Kind { Env, Error, Server, Context, Session, Trans, Stmt, Define, Bind, Param, Lob, Timestamp };

// The common base of everything handed to a caller as an opaque pointer. The live set stores plain
// addresses and As casts them straight back to Object, so Object has to stay the first base of
// each handle type. The destructor is virtual because Destroy deletes through this type.
struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    // Tells As which type stands behind the pointer. It has to agree with the real type, since the
    // downcast relies on it alone.
    Kind kind;
};

// Guards the set of live objects, not the objects themselves. A caller that shares a handle
// between threads has to keep its calls apart, above all a free from any other use.
std::mutex liveMutex;
// Never destroyed: a driver may free handles from its own static destructors.
std::set<const void*>& Live() {
    static auto* live = new std::set<const void*>();
    return *live;
}

// The way handles come into being: only an object made here is in the live set and so accepted by
// As. It has to go through Destroy, because a plain delete would leave its address in the set.
template <typename T>
T* Make() {
    T* object = new T();
    std::lock_guard<std::mutex> lock(liveMutex);
    Live().insert(object);
    return object;
}

// The object behind a caller's pointer when it is a live object of kind K.
template <typename T>
T* As(const void* pointer, Kind k) {
    if (!pointer) return nullptr;
    {
        std::lock_guard<std::mutex> lock(liveMutex);
        // The address is looked up before anything behind it is read, so a freed or foreign
        // pointer is refused without being dereferenced.
        if (!Live().count(pointer)) return nullptr;
    }
    auto* object = static_cast<Object*>(const_cast<void*>(pointer));
    // As<Object> with the wanted kind is fine for any handle; every other T has to be the type
    // that carries kind K, or the cast would be wrong.
    return object->kind == k ? static_cast<T*>(object) : nullptr;
}

// Takes the object out of the live set first, so that no later call can find it, and then deletes
// it. The lock must be released before the delete: the destructor of Stmt calls Destroy for its
// own objects, and a std::mutex cannot be locked twice by one thread.
void Destroy(Object* object) {
    {
        std::lock_guard<std::mutex> lock(liveMutex);
        Live().erase(object);
    }
    delete object;
}

// Carries no state. It only serves as the parent that OCIHandleAlloc and OCIDescriptorAlloc ask
// for; freeing it does not free what was allocated under it.
struct Env : Object {
    Env() : Object(Kind::Env) {}
};

// Keeps the last failure recorded through this handle. A call that succeeds does not clear it, so
// it says something only after a call has returned an error. Code 0 means that nothing has failed
// yet.
struct Error : Object {
    Error() : Object(Kind::Error) {}
    sb4 code = 0;
    std::string text;
};

struct Session;

// Owns the database connection. The pointer is empty until OCIServerAttach succeeds and again
// after OCIServerDetach; ContextOf reports both states as not connected.
struct Server : Object {
    Server() : Object(Kind::Server) {}
    std::unique_ptr<standin::Database> db;
};

// A user's logon. Its address is given to SQLite as the data of the sequence functions, so it has
// to outlive every statement that may call them.
struct Session : Object {
    Session() : Object(Kind::Session) {}
    std::string user, password;
    // True between OCISessionBegin and OCISessionEnd. OCIStmtExecute refuses to run anything
    // without it.
    bool begun = false;
    // The last number this session drew from each sequence, by upper-case name. It is kept per
    // session because CURRVAL must not show what another session drew.
    std::map<std::string, int64_t> currentValues;
    Server* server = nullptr;
};

// Has no content: whether a transaction is open is known to the database object alone. The handle
// exists so that a caller can allocate it and set it on its context.
struct Trans : Object {
    Trans() : Object(Kind::Trans) {}
};

// Ties server, session and transaction together for the calls that run something. The pointers are
// set through OCIAttrSet and are not owned, so freeing a context leaves the three handles alive.
struct Context : Object {
    Context() : Object(Kind::Context) {}
    Server* server = nullptr;
    Session* session = nullptr;
    Trans* trans = nullptr;
    // Set by OCITransStart. While it is true, EndTransaction opens the next transaction as soon as
    // one ends, and Run does the same after a definition of data.
    bool serializable = false;
};

// The description of one result column. It belongs to its statement, which destroys it when it is
// prepared or described again, so callers only borrow the pointers they get from OCIParamGet.
struct Param : Object {
    Param() : Object(Kind::Param) {}
    std::string name;
    ub2 type = SQLT_CHR;
    ub2 size = 0;
    sb2 precision = 0;
    sb1 scale = 0;
};

// One attached buffer, used for defines and binds alike. Value, indicator and length point into
// the caller's memory: binds are read when the statement runs and defines are written at each
// delivered row, so that memory must still be valid then.
struct Slot : Object {
    Slot() : Object(Kind::Define) {}
    ub4 position = 0;
    void* value = nullptr;
    sb4 size = 0;
    ub2 type = 0;
    sb2* indicator = nullptr;
    ub2* length = nullptr;
};

// The content is held in memory as bytes. A locator is of use only once initialized is true, which
// happens when a row is delivered into it or OCILobCreateTemporary is called; only a temporary one
// can be written or trimmed.
struct Lob : Object {
    Lob() : Object(Kind::Lob) {}
    bool initialized = false;
    bool temporary = false;
    bool open = false;
    std::string content;
};

// Keeps the whole fraction of the second in nanoseconds beside the date parts. TimestampText and
// OCIDateTimeGetTime take the fraction from there.
struct Timestamp : Object {
    Timestamp() : Object(Kind::Timestamp) {}
    standin::DateTime value;
    ub4 nanoseconds = 0;
};

struct Stmt : Object {
    Stmt() : Object(Kind::Stmt) {}
    ~Stmt() override {
        // Destroy and not delete, so that the handles also leave the live set and a caller that
        // still holds one is refused.
        for (Param* p : params) Destroy(p);
        for (auto& [position, slot] : defines) Destroy(slot);
        for (auto& [position, slot] : binds) Destroy(slot);
    }
    std::string text;  // as prepared
    std::string sql;   // as SQLite runs it
    ub2 type = 0;
    bool prepared = false;
    // Empty until the statement is described. OCIStmtExecute takes an empty list of a query as the
    // sign that it has to describe it first.
    std::vector<Param*> params;
    std::map<ub4, Slot*> defines;
    std::map<ub4, Slot*> binds;
    // A query's rows are all read when it runs; fetching only moves cursor through them, so it
    // does not see later changes of the table.
    standin::Outcome result;
    size_t cursor = 0;
    bool executed = false;
    // For a query the rows delivered so far, for other statements the rows changed. OCIAttrGet
    // returns it as the row count.
    ub4 rowCount = 0;
};

// ---------------------------------------------------------------------------
// Errors

sword Fail(Error* error, sb4 code, const std::string& text) {
    // Works without an error handle too: the text is lost but the caller still gets OCI_ERROR,
    // which is what lets the entry points simply return this call.
    if (error) {
        error->code = code;
        char head[16];
        // Pads the number to five digits, as the server prints it: 942 gives "ORA-00942: ".
        std::snprintf(head, sizeof head, "ORA-%05d: ", static_cast<int>(code));
        error->text = head + text;
    }
    return OCI_ERROR;
}

// Several of these texts are written in this file: the sequence functions and DROP SEQUENCE raise
// "sequence does not exist", CurrentValue raises "not yet defined in this session" and LimitTexts
// builds "value too large for column". Changing the wording in one place means changing it here as
// well.
const standin::ErrorMap& OracleErrors() {
    static const standin::ErrorMap map{{{0, "value too large for column", 12899},
                                        {SQLITE_CONSTRAINT_UNIQUE, "", 1},
                                        {SQLITE_CONSTRAINT_PRIMARYKEY, "", 1},
                                        {SQLITE_CONSTRAINT_NOTNULL, "", 1400},
                                        {SQLITE_CONSTRAINT_FOREIGNKEY, "", 2291},
                                        {0, "sequence does not exist", 2289},
                                        {0, "not yet defined in this session", 8002},
                                        {0, "no such table", 942},
                                        {0, "no such column", 904},
                                        {0, "already exists", 955},
                                        {0, "syntax error", 900}},
                                       900};
    return map;
}

sword Fail(Error* error, const standin::SqlError& e) {
    return Fail(error, OracleErrors().Map(e), e.what());
}

// ---------------------------------------------------------------------------
// SQL the library understands besides SQLite's own

bool IsWordChar(char c) {
    // The cast matters because isalnum is undefined for negative values, which bytes above 127
    // have where char is signed. "$" and "#" count because Oracle names may contain them.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// Applies Rewrite to every stretch of text outside quotes; a name in double
// quotes equal to Owner and followed by "." is left out (the session's own
// schema is the database itself).
template <typename F>
std::string OutsideLiterals(const std::string& sql, const std::string& Owner, F Rewrite) {
    // Plain collects the text since the last literal. It is passed through Rewrite when a quote
    // begins and once more at the end, so Rewrite never sees the inside of a literal or of a
    // quoted name.
    std::string result, plain;
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        // With the owner SCOTT, the eight characters "SCOTT". are skipped and "SCOTT"."EMP" is
        // left as "EMP". The comparison is exact, so Owner has to be in the case the text uses,
        // here upper case.
        if (c == '"' && sql.compare(i + 1, Owner.size(), Owner) == 0 &&
            sql.compare(i + 1 + Owner.size(), 2, "\".") == 0) {
            i += Owner.size() + 3;
            continue;
        }
        if (c == '\'' || c == '"') {
            // The text before the literal has to be put out first, both to keep the order and
            // because joined looks at the end of result.
            result += Rewrite(plain);
            plain.clear();
            size_t end = i + 1;
            while (end < sql.size()) {
                if (sql[end] == c) {
                    // A doubled quote stands for one quote inside the literal and does not end it,
                    // as in 'it''s'.
                    if (end + 1 < sql.size() && sql[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // A literal that is never closed runs to the end of the text, and SQLite is left to
            // report it.
            end = std::min(end + 1, sql.size());
            // An empty text is NULL to the server; beside "||", which
            // skips a NULL there, it stays the empty text SQLite joins.
            const auto joined = [](const std::string& side, bool before) {
                // Finds the nearest character that is no blank and tests whether "||" ends or
                // begins there. A side that holds only blanks has no operator.
                const size_t at = before ? side.find_last_not_of(" \t\r\n") : side.find_first_not_of(" \t\r\n");
                if (at == std::string::npos) return false;
                return before ? at >= 1 && side.compare(at - 1, 2, "||") == 0 : side.compare(at, 2, "||") == 0;
            };
            // Two quotes with nothing between them: VALUES ('') becomes VALUES (NULL), while NAME
            // || '' stays as it is.
            if (c == '\'' && end == i + 2 && !joined(result, true) && !joined(sql.substr(end), false))
                result += "NULL";
            else
                result.append(sql, i, end - i);
            i = end;
        } else {
            plain += c;
            ++i;
        }
    }
    return result + Rewrite(plain);
}

// "SYS.ALL_x" reads the session's view ALL_x and "<owner>.T" the table T;
// "S.NEXTVAL" and "S.CURRVAL" call the sequence functions; SYSDATE is the
// current date and time. A TIMESTAMP column a CREATE TABLE declares compares
// the moments its texts name, to the nanosecond, as the server compares
// time stamps ("...00.5" is "...00.500").
std::string RewriteSql(const std::string& sql, const std::string& Owner) {
    static const std::regex createTable(R"(^\s*CREATE\s+(GLOBAL\s+TEMPORARY\s+)?TABLE\b)", std::regex::icase);
    // Decided once for the whole statement, since the type names below may be rewritten only where
    // columns are declared. Elsewhere TIMESTAMP can be an ordinary word.
    const bool createsTable = std::regex_search(sql, createTable);
    return OutsideLiterals(sql, Owner, [&Owner, createsTable](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size();) {
            // Characters outside words are copied one by one. The second test keeps the rest of a
            // word from being taken for a new word when a number literal ended in its middle.
            if (!IsWordChar(text[i]) || (i > 0 && IsWordChar(text[i - 1]))) {
                out += text[i++];
                continue;
            }
            // A number of more digits than a REAL keeps goes as its text.
            if (std::isdigit(static_cast<unsigned char>(text[i]))) {
                // The call returns how many characters it took and has written their replacement
                // to out. With 0 nothing was written and the digits go on as an ordinary word.
                if (const size_t number = standin::RewriteNumberLiteral(std::string_view(text).substr(i), out)) {
                    i += number;
                    continue;
                }
            }
            size_t end = i;
            while (end < text.size() && IsWordChar(text[end])) ++end;
            const std::string word = text.substr(i, end - i);
            const std::string upper = standin::Upper(word);
            // Only the prefix and its dot are dropped; the name after it goes through the loop
            // again. That way SCOTT.SEQ.NEXTVAL first loses SCOTT and then becomes a sequence
            // call. This test must therefore stay before the one for NEXTVAL.
            if ((upper == "SYS" || upper == Owner) && end < text.size() && text[end] == '.') {
                i = end + 1;
                continue;
            }
            if (upper == "SYSDATE") {
                out += "STANDIN_SYSDATE()";
                i = end;
                continue;
            }
            // A number of more digits than a REAL keeps is kept as its text
            // and compared as the number it names.
            if (createsTable) {
                // What is returned counts only the characters after the word, such as the digits
                // in brackets, so the next position is reckoned from end.
                if (const size_t taken = standin::RewriteWideNumberType(word, std::string_view(text).substr(end), out)) {
                    i = end + taken;
                    continue;
                }
            }
            if (createsTable && upper == "TIMESTAMP") {
                // The type, its digits of a second's fraction, then the
                // collation (none for one WITH a time zone).
                size_t after = text.find_first_not_of(" \t\r\n", end);
                // Steps over the digits in brackets so that the collation lands after the whole
                // type: TIMESTAMP(3) NOT NULL gets it between the bracket and NOT NULL. Right
                // after the name it would break the declaration.
                if (after != std::string::npos && text[after] == '(') {
                    const size_t close = text.find(')', after);
                    end = close == std::string::npos ? text.size() : close + 1;
                    after = text.find_first_not_of(" \t\r\n", end);
                }
                out += text.substr(i, end - i);
                i = end;
                if (after == std::string::npos || standin::Upper(text.substr(after, 4)) != "WITH")
                    out += std::string(" COLLATE ") + standin::TimestampCollation;
                continue;
            }
            if (end < text.size() && text[end] == '.') {
                // Reads the word after the dot: seq.nextval becomes STANDIN_NEXTVAL('SEQ'). The
                // name is made upper case because sequences are stored that way. Any other member
                // leaves the word as it is, and the dot is copied in the next round.
                size_t after = end + 1;
                while (after < text.size() && IsWordChar(text[after])) ++after;
                const std::string member = standin::Upper(text.substr(end + 1, after - end - 1));
                if (member == "NEXTVAL" || member == "CURRVAL") {
                    out += (member == "NEXTVAL" ? "STANDIN_NEXTVAL(" : "STANDIN_CURRVAL(") +
                           standin::QuoteLiteral(upper) + ")";
                    i = after;
                    continue;
                }
            }
            out += word;
            i = end;
        }
        return out;
    });
}

// Looks at the first word only, after what SkipSeparators passes over. A query that begins with
// WITH counts as a SELECT. An unknown word gives 0, which Run treats like a write: it opens a
// transaction and delivers no rows.
ub2 StatementType(const std::string& sql) {
    const size_t start = standin::SkipSeparators(sql);
    size_t end = start;
    while (end < sql.size() && IsWordChar(sql[end])) ++end;
    const std::string word = standin::Upper(sql.substr(start, end - start));
    if (word == "SELECT" || word == "WITH") return OCI_STMT_SELECT;
    if (word == "UPDATE") return OCI_STMT_UPDATE;
    if (word == "DELETE") return OCI_STMT_DELETE;
    if (word == "INSERT") return OCI_STMT_INSERT;
    if (word == "CREATE") return OCI_STMT_CREATE;
    if (word == "DROP") return OCI_STMT_DROP;
    if (word == "ALTER") return OCI_STMT_ALTER;
    if (word == "BEGIN") return OCI_STMT_BEGIN;
    if (word == "DECLARE") return OCI_STMT_DECLARE;
    return 0;
}

// What the handlers below get to work with. They run in the transaction Run has already opened, so
// a sequence is created or dropped in the same transaction as other definitions.
struct VendorContext {
    standin::Database& db;
};

// The statements SQLite has no grammar for. Run offers each text to this router first and passes
// it to SQLite only when no pattern matches. The router is built once, on first use.
const standin::VendorSql<VendorContext>& VendorStatements() {
    static const standin::VendorSql<VendorContext> router = [] {
        standin::VendorSql<VendorContext> r;
        r.Add(R"(\s*CREATE\s+SEQUENCE\s+([A-Za-z_][A-Za-z0-9_$#]*)(?:\s+START\s+WITH\s+(-?\d+))?(?:\s+INCREMENT\s+BY\s+(-?\d+))?\s*;?\s*$)",
              [](const std::cmatch& m, VendorContext& c) {
                  const int64_t start = m[2].matched ? std::stoll(m[2].str()) : 1;
                  const int64_t step = m[3].matched ? std::stoll(m[3].str()) : 1;
                  c.db.Execute("INSERT INTO STANDIN_SEQUENCES (NAME, VALUE, INCREMENT) VALUES (?, ?, ?)",
                               {standin::Value::Str(standin::Upper(m[1].str())),
                                standin::Value::Int(start - step), standin::Value::Int(step)});
                  return true;
              });
        r.Add(R"(\s*DROP\s+SEQUENCE\s+([A-Za-z_][A-Za-z0-9_$#]*)\s*;?\s*$)",
              [](const std::cmatch& m, VendorContext& c) {
                  const standin::Outcome o =
                      c.db.Execute("DELETE FROM STANDIN_SEQUENCES WHERE NAME = ?",
                                   {standin::Value::Str(standin::Upper(m[1].str()))});
                  // A DELETE that finds nothing is no error to SQLite, so the missing sequence has
                  // to be reported here. OracleErrors knows the wording and has the number 2289
                  // for it.
                  if (o.changes == 0) throw standin::SqlError(SQLITE_ERROR, SQLITE_ERROR, "sequence does not exist");
                  return true;
              });
        return r;
    }();
    return router;
}

// Oracle's type name, length, precision and scale of a declared type.
struct OracleType {
    std::string name;
    int length = 0;
    int precision = 0;
    int scale = 0;
    ub2 code = SQLT_CHR;
    // False for a column without a declared type, that is an expression. Describe then looks at a
    // first value to find a better type than the VARCHAR2 given here.
    bool known = true;
};

// The single place where a declared type becomes an Oracle type. Both the dictionary views,
// through TypePart, and the descriptions of result columns use it, so the two cannot disagree
// about a column.
OracleType TypeOf(const std::string& declared) {
    const standin::DeclaredType t = standin::ParseDeclaredType(declared);
    OracleType o;
    o.name = t.name;
    auto number = [&](int precision, int scale) {
        o.name = "NUMBER";
        o.code = SQLT_NUM;
        o.length = 22;
        o.precision = precision;
        o.scale = scale;
    };
    if (t.name.empty()) {
        o.known = false;
        o.name = "VARCHAR2";
        o.length = 4000;
    } else if (t.name == "VARCHAR2" || t.name == "VARCHAR" || t.name == "NVARCHAR2" ||
               t.name == "TEXT") {
        // The dictionary names VARCHAR columns VARCHAR2, as the server does.
        if (t.name != "NVARCHAR2") o.name = "VARCHAR2";
        o.length = t.length > 0 ? t.length : 4000;
    } else if (t.name == "CHAR" || t.name == "NCHAR") {
        o.code = SQLT_AFC;
        o.length = t.length > 0 ? t.length : 1;
    } else if (t.name == "NUMBER" || t.name == "NUMERIC" || t.name == "DECIMAL") {
        // NUMBER(10,2) keeps its digits and NUMBER(10) gets scale 0. A NUMBER without digits is
        // marked by precision 0 and scale -127, which TypePart shows as NULL.
        if (t.precision > 0)
            number(t.precision, t.scale > 0 ? t.scale : 0);
        else
            number(0, -127);
    } else if (t.name == "INTEGER" || t.name == "INT" || t.name == "SMALLINT") {
        number(38, 0);
        o.name = "NUMBER";
    } else if (t.name == "FLOAT" || t.name == "REAL" || t.name == "DOUBLE" ||
               t.name == "DOUBLE PRECISION") {
        // The lambda sets the name to NUMBER, so the name FLOAT has to be set after the call.
        number(126, -127);
        o.name = "FLOAT";
    } else if (t.name == "BINARY_DOUBLE" || t.name == "BINARY_FLOAT") {
        o.code = t.name == "BINARY_DOUBLE" ? SQLT_IBDOUBLE : SQLT_IBFLOAT;
        o.length = t.name == "BINARY_DOUBLE" ? 8 : 4;
    } else if (t.name == "DATE") {
        o.code = SQLT_DAT;
        o.length = 7;
    } else if (t.name.rfind("TIMESTAMP", 0) == 0) {
        o.code = SQLT_TIMESTAMP;
        // The fractional seconds' digits, 6 unless declared.
        o.scale = t.precision >= 0 ? std::min(t.precision, 9) : 6;
        o.length = 11;
    } else if (t.name == "CLOB") {
        o.code = SQLT_CLOB;
        o.length = 4000;
    } else if (t.name == "BLOB") {
        o.code = SQLT_BLOB;
        o.length = 4000;
    } else if (t.name == "RAW") {
        o.code = SQLT_BIN;
        o.length = t.length > 0 ? t.length : 2000;
    } else if (t.name == "LONG RAW") {
        o.code = SQLT_LBI;
        o.length = 0;
    } else if (t.name == "LONG") {
        o.code = SQLT_LNG;
        o.length = 0;
    } else {
        // An unknown type keeps its own name and is treated as text, because the code still has
        // its default SQLT_CHR.
        o.length = 4000;
    }
    return o;
}

// ---------------------------------------------------------------------------
// Session set-up: functions and dictionary views

void ResultText(sqlite3_context* context, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, which is needed because callers pass
    // strings that die when they return.
    sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ArgText(sqlite3_value* value) {
    // The text has to be asked for before the length: the first call may convert the value, and
    // only after it does the second report the length of the converted text. NULL becomes an empty
    // string.
    const unsigned char* text = sqlite3_value_text(value);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_value_bytes(value)))
                : std::string();
}

// Runs inside the statement that uses NEXTVAL, on the same connection and so in the same
// transaction. A rollback therefore takes the stored number back too.
void NextValue(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* session = static_cast<Session*>(sqlite3_user_data(context));
    const std::string name = standin::Upper(ArgText(argv[0]));
    // An exception must not pass through SQLite's C frames, so each one becomes the error of the
    // calling statement.
    try {
        standin::Database& db = *session->server->db;
        // Raised first and read afterwards. A sequence stored as 5 with step 5 becomes 10, and 10
        // is what the caller gets. An update that changes no row means there is no such sequence.
        const standin::Outcome changed = db.Execute(
            "UPDATE STANDIN_SEQUENCES SET VALUE = VALUE + INCREMENT WHERE NAME = ?",
            {standin::Value::Str(name)});
        if (changed.changes == 0) {
            sqlite3_result_error(context, "sequence does not exist", -1);
            return;
        }
        const standin::Outcome value =
            db.Execute("SELECT VALUE FROM STANDIN_SEQUENCES WHERE NAME = ?", {standin::Value::Str(name)});
        const int64_t next = value.rows.rows.at(0).at(0).AsInt();
        // Remembered for CurrentValue, which answers from this map alone.
        session->currentValues[name] = next;
        sqlite3_result_int64(context, next);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

void CurrentValue(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* session = static_cast<Session*>(sqlite3_user_data(context));
    // Does not read the table: before the first NEXTVAL of this session there is no current value,
    // even when the sequence exists and others have used it.
    const auto found = session->currentValues.find(standin::Upper(ArgText(argv[0])));
    if (found == session->currentValues.end())
        sqlite3_result_error(context, "sequence CURRVAL is not yet defined in this session", -1);
    else
        sqlite3_result_int64(context, found->second);
}

// TO_DATE(text, picture) for the pictures with "YYYY-MM-DD" and an optional
// "HH24:MI:SS": the text SQLite keeps dates in.
void ToDate(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The picture in argv[1] is not consulted; the text is read by the kit's own parser, and one
    // it cannot read fails with the server's message.
    const auto value = standin::ParseDateTime(ArgText(argv[0]));
    if (!value) {
        sqlite3_result_error(context, "literal does not match format string", -1);
        return;
    }
    std::string text = standin::FormatDateTime(*value);
    // Nineteen characters are "YYYY-MM-DD HH:MM:SS". The cut drops the fraction, as an Oracle DATE
    // has whole seconds, and leaves the same form SysDate produces, so that dates compare
    // correctly as texts.
    ResultText(context, text.substr(0, 19));
}

// Gives the local time in whole seconds. It is registered without SQLITE_DETERMINISTIC, because
// its answer changes from call to call.
void SysDate(sqlite3_context* context, int, sqlite3_value**) {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    ResultText(context, text);
}

// The dictionary's view of a declared type: part 0 is the name, 1 the length, 2 the precision and
// 3 the scale. NUMBER(10,2) gives NUMBER, 22, 10 and 2. A bare NUMBER has NULL for both digits,
// and a type that is no number has them NULL as well, even a TIMESTAMP with its scale.
void TypePart(sqlite3_context* context, int, sqlite3_value** argv) {
    const OracleType type = TypeOf(ArgText(argv[0]));
    const int part = sqlite3_value_int(argv[1]);
    if (part == 0)
        ResultText(context, type.name);
    else if (part == 1)
        sqlite3_result_int(context, type.length);
    else if (type.code != SQLT_NUM || (part == 2 && type.precision == 0) ||
             (part == 3 && type.scale < 0))
        sqlite3_result_null(context);
    else
        sqlite3_result_int(context, part == 2 ? type.precision : type.scale);
}

// Prepares the connection for one user: the functions RewriteSql refers to and the dictionary as
// temporary views. The session's server must be set before. The views are created without IF NOT
// EXISTS, so OCISessionEnd has to drop them before another session can begin on the same
// connection.
void CreateSessionObjects(Session& session) {
    standin::Database& db = *session.server->db;
    sqlite3* handle = db.Handle();
    sqlite3_create_function(handle, "STANDIN_NEXTVAL", 1, SQLITE_UTF8, &session, NextValue, nullptr, nullptr);
    sqlite3_create_function(handle, "STANDIN_CURRVAL", 1, SQLITE_UTF8, &session, CurrentValue, nullptr, nullptr);
    sqlite3_create_function(handle, "TO_DATE", 2, SQLITE_UTF8, nullptr, ToDate, nullptr, nullptr);
    sqlite3_create_function(handle, "STANDIN_SYSDATE", 0, SQLITE_UTF8, nullptr, SysDate, nullptr, nullptr);
    // May be marked deterministic because its answer depends on its arguments alone.
    sqlite3_create_function(handle, "STANDIN_TYPE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            TypePart, nullptr, nullptr);
    // The owner is written into the views as a literal, so it is quoted here; a quote in a user
    // name would otherwise end the text.
    const std::string owner = standin::QuoteLiteral(standin::Upper(session.user));
    // Leaves out SQLite's own tables and those this library keeps its data in. The underscores are
    // escaped because LIKE takes a bare one for any character. The blanks at both ends keep the
    // pieces of SQL apart.
    const std::string own =
        " m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND m.name NOT LIKE 'STANDIN\\_%' ESCAPE '\\' ";
    // SQLite keeps no separate index for every primary key, so the index views make up one named
    // SYS_PK_ and the table's name, and add those of origin 'c', which a CREATE INDEX made. Column
    // positions are raised by one since SQLite counts them from 0. Synonyms and privileges do not
    // exist here: their views have the columns but never a row.
    const std::string views[] = {
        "CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY",
        "CREATE TEMP VIEW ALL_USERS AS SELECT UPPER(USERNAME) AS USERNAME FROM main.STANDIN_USERS",
        "CREATE TEMP VIEW ALL_TABLES AS SELECT " + owner +
            " AS OWNER, m.name AS TABLE_NAME FROM main.sqlite_master m WHERE m.type = 'table' AND" + own,
        "CREATE TEMP VIEW ALL_VIEWS AS SELECT " + owner +
            " AS OWNER, m.name AS VIEW_NAME FROM main.sqlite_master m WHERE m.type = 'view' AND" + own,
        "CREATE TEMP VIEW ALL_SYNONYMS AS SELECT NULL AS OWNER, NULL AS SYNONYM_NAME WHERE 0",
        "CREATE TEMP VIEW ALL_SEQUENCES AS SELECT " + owner +
            " AS SEQUENCE_OWNER, NAME AS SEQUENCE_NAME FROM main.STANDIN_SEQUENCES",
        "CREATE TEMP VIEW ALL_TAB_COLUMNS AS SELECT " + owner +
            " AS OWNER, m.name AS TABLE_NAME, p.name AS COLUMN_NAME, STANDIN_TYPE(p.type, 0) AS "
            "DATA_TYPE, STANDIN_TYPE(p.type, 1) AS DATA_LENGTH, STANDIN_TYPE(p.type, 2) AS "
            "DATA_PRECISION, STANDIN_TYPE(p.type, 3) AS DATA_SCALE, CASE WHEN p.\"notnull\" OR "
            "p.pk > 0 THEN 'N' ELSE 'Y' END AS NULLABLE, p.dflt_value AS DATA_DEFAULT, p.cid + 1 "
            "AS COLUMN_ID FROM main.sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.type "
            "IN ('table', 'view') AND" + own,
        "CREATE TEMP VIEW ALL_INDEXES AS SELECT " + owner + " AS OWNER, 'SYS_PK_' || m.name AS "
            "INDEX_NAME, " + owner + " AS TABLE_OWNER, m.name AS TABLE_NAME, 'UNIQUE' AS "
            "UNIQUENESS, 'Y' AS GENERATED FROM main.sqlite_master m WHERE m.type = 'table' AND" +
            own + "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) p WHERE p.pk > 0) UNION "
            "ALL SELECT " + owner + ", i.name, " + owner + ", m.name, CASE i.\"unique\" WHEN 1 "
            "THEN 'UNIQUE' ELSE 'NONUNIQUE' END, 'N' FROM main.sqlite_master m JOIN "
            "pragma_index_list(m.name) i WHERE m.type = 'table' AND i.origin = 'c' AND" + own,
        "CREATE TEMP VIEW ALL_IND_COLUMNS AS SELECT " + owner + " AS INDEX_OWNER, 'SYS_PK_' || "
            "m.name AS INDEX_NAME, " + owner + " AS TABLE_OWNER, m.name AS TABLE_NAME, p.name AS "
            "COLUMN_NAME, p.pk AS COLUMN_POSITION, 'ASC' AS DESCEND FROM main.sqlite_master m "
            "JOIN pragma_table_info(m.name) p WHERE m.type = 'table' AND p.pk > 0 AND" + own +
            "UNION ALL SELECT " + owner + ", i.name, " + owner + ", m.name, x.name, x.seqno + 1, "
            "CASE x.\"desc\" WHEN 1 THEN 'DESC' ELSE 'ASC' END FROM main.sqlite_master m JOIN "
            "pragma_index_list(m.name) i JOIN pragma_index_xinfo(i.name) x WHERE m.type = "
            "'table' AND i.origin = 'c' AND x.key = 1 AND" + own,
        "CREATE TEMP VIEW ALL_TAB_PRIVS AS SELECT NULL AS TABLE_SCHEMA, NULL AS TABLE_NAME, NULL "
            "AS GRANTOR, NULL AS GRANTEE, NULL AS PRIVILEGE, NULL AS GRANTABLE WHERE 0",
        "CREATE TEMP VIEW ALL_COL_PRIVS AS SELECT NULL AS TABLE_SCHEMA, NULL AS TABLE_NAME, NULL "
            "AS COLUMN_NAME, NULL AS GRANTOR, NULL AS GRANTEE, NULL AS PRIVILEGE, NULL AS "
            "GRANTABLE WHERE 0"};
    for (const std::string& view : views) db.ExecuteAll(view);
}

// ---------------------------------------------------------------------------
// Values between SQLite and the caller's buffers

// The time stamp as text, with as many digits of its fraction as tell it
// (three, six or nine).
std::string TimestampText(const Timestamp& t) {
    std::string text = standin::FormatDateTime(t.value).substr(0, 19);
    // The modulo keeps the fraction within nine digits. 500000000 ns print as ".500", 123456000 as
    // ".123456" and 1 as ".000000001"; a whole second gets no fraction at all.
    const ub4 ns = t.nanoseconds % 1000000000u;
    if (ns != 0) {
        char fraction[16];
        if (ns % 1000000u == 0)
            std::snprintf(fraction, sizeof fraction, ".%03u", ns / 1000000u);
        else if (ns % 1000u == 0)
            std::snprintf(fraction, sizeof fraction, ".%06u", ns / 1000u);
        else
            std::snprintf(fraction, sizeof fraction, ".%09u", ns);
        text += fraction;
    }
    return text;
}

standin::Value BufferValue(const Slot& b);

// The value bound to a placeholder, read from the caller's buffer; an empty
// text is NULL, as the server stores it.
standin::Value BoundValue(const Slot& b) {
    standin::Value v = BufferValue(b);
    // A CLOB is left out because an empty large object is a value of its own and not NULL.
    if (v.kind == standin::Value::Text && v.bytes.empty() && b.type != SQLT_CLOB) return {};
    return v;
}

// Reads the buffer by the type and size given at the bind. A negative indicator, no buffer, or a
// size that does not suit the type gives NULL. The bytes are copied, so the caller may reuse its
// buffer after the statement has run.
standin::Value BufferValue(const Slot& b) {
    if ((b.indicator && *b.indicator < 0) || !b.value) return {};
    const auto* data = static_cast<const char*>(b.value);
    const size_t size = b.size > 0 ? static_cast<size_t>(b.size) : 0;
    switch (b.type) {
        case SQLT_STR:
            // strnlen stops at the end of the buffer, so a text without its closing NUL is taken
            // up to size and not read beyond.
            return standin::Value::Str(std::string(data, strnlen(data, size)));
        case SQLT_CHR:
        case SQLT_AFC:
        case SQLT_AVC:
            // The length the caller gives is used when there is one, but never beyond the buffer.
            // Blanks at the end of a fixed-length text are kept.
            return standin::Value::Str(std::string(data, b.length ? std::min<size_t>(*b.length, size) : size));
        case SQLT_INT:
            // Copied and not cast, because the caller's buffer need not be aligned. The size
            // decides which integer it holds.
            if (size == 8) { int64_t v; std::memcpy(&v, data, 8); return standin::Value::Int(v); }
            if (size == 4) { int32_t v; std::memcpy(&v, data, 4); return standin::Value::Int(v); }
            if (size == 2) { int16_t v; std::memcpy(&v, data, 2); return standin::Value::Int(v); }
            if (size == 1) return standin::Value::Int(static_cast<int8_t>(data[0]));
            return {};
        case SQLT_FLT:
            if (size == 8) { double v; std::memcpy(&v, data, 8); return standin::Value::Real(v); }
            if (size == 4) { float v; std::memcpy(&v, data, 4); return standin::Value::Real(v); }
            return {};
        case SQLT_BIN:
        case SQLT_LBI:
            return standin::Value::Bin(std::string(data, b.length ? std::min<size_t>(*b.length, size) : size));
        case SQLT_LVC:
        case SQLT_LVB: {
            if (size < 4) return {};
            int32_t length;
            std::memcpy(&length, data, 4);
            // The first four bytes hold the length and the data follows. A buffer of 10 bytes
            // whose prefix says 50 yields 6, and a negative prefix yields none.
            const size_t n = std::min<size_t>(length > 0 ? static_cast<size_t>(length) : 0, size - 4);
            std::string bytes(data + 4, n);
            return b.type == SQLT_LVC ? standin::Value::Str(bytes) : standin::Value::Bin(bytes);
        }
        case SQLT_TIMESTAMP: {
            // For descriptor types the buffer holds a pointer to the descriptor and not the value
            // itself. As checks that pointer before it is used, as it comes from the caller's
            // memory.
            if (size < sizeof(void*)) return {};
            void* descriptor;
            std::memcpy(&descriptor, data, sizeof descriptor);
            const Timestamp* t = As<Timestamp>(descriptor, Kind::Timestamp);
            return t ? standin::Value::Str(TimestampText(*t)) : standin::Value();
        }
        case SQLT_CLOB:
        case SQLT_BLOB: {
            if (size < sizeof(void*)) return {};
            void* descriptor;
            std::memcpy(&descriptor, data, sizeof descriptor);
            const Lob* lob = As<Lob>(descriptor, Kind::Lob);
            // A locator that was never given content is bound as NULL, which differs from one that
            // is initialized and empty.
            if (!lob || !lob->initialized) return {};
            return b.type == SQLT_CLOB ? standin::Value::Str(lob->content)
                                       : standin::Value::Bin(lob->content);
        }
        default:
            return {};
    }
}

// Writes one fetched value into a define's buffer.
void Deliver(const Slot& d, const standin::Value& v) {
    auto setIndicator = [&](sb2 value) {
        if (d.indicator) *d.indicator = value;
    };
    // For NULL the buffer is left as it was. Only the indicator tells the caller, so one who
    // passes no indicator cannot see it.
    if (v.IsNull() || d.type == 0 || !d.value) {
        setIndicator(-1);
        return;
    }
    // Set before the conversion; the branches below overwrite it when the value was cut or cannot
    // be delivered.
    setIndicator(0);
    auto* data = static_cast<char*>(d.value);
    const size_t size = d.size > 0 ? static_cast<size_t>(d.size) : 0;
    auto putLength = [&](size_t n) {
        if (d.length) *d.length = static_cast<ub2>(std::min<size_t>(n, 0xFFFF));
    };
    // A value cut to the buffer: the indicator holds its whole length, or
    // -2 when that is beyond what the indicator holds.
    auto setCut = [&](size_t whole) { setIndicator(whole > 0x7FFF ? sb2{-2} : static_cast<sb2>(whole)); };
    switch (d.type) {
        case SQLT_STR: {
            if (size == 0) return setIndicator(-1);
            const std::string text = v.AsText();
            // One byte is kept for the closing NUL. "abcdefg" in a buffer of 5 arrives as "abcd"
            // with length 4 and the indicator 7.
            const size_t n = std::min(text.size(), size - 1);
            std::memcpy(data, text.data(), n);
            data[n] = '\0';
            putLength(n);
            if (n < text.size()) setCut(text.size());
            return;
        }
        case SQLT_CHR:
        case SQLT_AFC:
        case SQLT_BIN:
        case SQLT_LBI: {
            const std::string bytes = v.kind == standin::Value::Blob ? v.bytes : v.AsText();
            // No closing NUL is written for these types and a short text is not filled up, so the
            // length is the caller's only way to know where the data ends.
            const size_t n = std::min(bytes.size(), size);
            std::memcpy(data, bytes.data(), n);
            putLength(n);
            if (n < bytes.size()) setCut(bytes.size());
            return;
        }
        case SQLT_INT:
            if (size == 8) { const int64_t x = v.AsInt(); std::memcpy(data, &x, 8); }
            else if (size == 4) { const int32_t x = static_cast<int32_t>(v.AsInt()); std::memcpy(data, &x, 4); }
            else if (size == 2) { const int16_t x = static_cast<int16_t>(v.AsInt()); std::memcpy(data, &x, 2); }
            else setIndicator(-1);
            return;
        case SQLT_FLT:
            if (size == 8) { const double x = v.AsFloat(); std::memcpy(data, &x, 8); }
            else if (size == 4) { const float x = static_cast<float>(v.AsFloat()); std::memcpy(data, &x, 4); }
            else setIndicator(-1);
            return;
        case SQLT_LVC:
        case SQLT_LVB: {
            if (size < 4) return setIndicator(-1);
            const std::string bytes = v.kind == standin::Value::Blob ? v.bytes : v.AsText();
            const size_t n = std::min(bytes.size(), size - 4);
            // The prefix counts the bytes actually delivered; the whole length of a cut value is
            // in the indicator.
            const int32_t length = static_cast<int32_t>(n);
            std::memcpy(data, &length, 4);
            std::memcpy(data + 4, bytes.data(), n);
            if (n < bytes.size()) setCut(bytes.size());
            return;
        }
        case SQLT_TIMESTAMP: {
            void* descriptor = nullptr;
            // The caller has put the pointer to its descriptor into the buffer before the fetch.
            // The value goes into the descriptor, and the buffer itself is not changed.
            if (size >= sizeof descriptor) std::memcpy(&descriptor, data, sizeof descriptor);
            Timestamp* t = As<Timestamp>(descriptor, Kind::Timestamp);
            const auto parsed = standin::ParseDateTime(v.AsText());
            if (!t || !parsed) return setIndicator(-1);
            t->value = *parsed;
            t->nanoseconds = static_cast<ub4>(parsed->nanosecond);
            return;
        }
        case SQLT_CLOB:
        case SQLT_BLOB: {
            void* descriptor = nullptr;
            if (size >= sizeof descriptor) std::memcpy(&descriptor, data, sizeof descriptor);
            Lob* lob = As<Lob>(descriptor, Kind::Lob);
            if (!lob) return setIndicator(-1);
            lob->initialized = true;
            // A large object that came from a row is read-only here: OCILobWrite and OCILobTrim
            // accept temporary ones only.
            lob->temporary = false;
            lob->content = v.kind == standin::Value::Blob ? v.bytes : v.AsText();
            return;
        }
        default:
            setIndicator(-1);
    }
}

// Parameters of the statement as SQLite numbers them: placeholder n (in the
// order the text names them) is the caller's position n.
standin::Database::NameBinder Binder(Stmt& s) {
    // Shared, so that copies of the returned function go on with the same count. Each run needs a
    // fresh Binder, since the count starts at 1 for the first placeholder. The function refers to
    // the statement and must not outlive it.
    auto counter = std::make_shared<ub4>(0);
    return [&s, counter](std::string_view) -> std::optional<standin::Value> {
        const auto found = s.binds.find(++*counter);
        // Nothing bound at this position is told apart from a bound NULL: the first gives no
        // answer at all, the second an empty value.
        if (found == s.binds.end()) return std::nullopt;
        return BoundValue(*found->second);
    };
}

// Delivers the next row into the defines and moves on; false means that the rows are used up and
// no buffer was touched. Columns without a define are passed over, as are defines beyond the last
// column.
bool DeliverRow(Stmt& s) {
    if (s.cursor >= s.result.rows.rows.size()) return false;
    const std::vector<standin::Value>& row = s.result.rows.rows[s.cursor++];
    for (auto& [position, slot] : s.defines)
        if (position >= 1 && position <= row.size()) Deliver(*slot, row[position - 1]);
    ++s.rowCount;
    return true;
}

// Prepares the rewritten query on its own to learn its columns, then replaces the statement's
// params. When the text does not compile the old ones stay; SQLite leaves no statement behind in
// that case, so nothing has to be finalized.
sword Describe(Stmt& s, Context& c, Error* error) {
    standin::Database& db = *c.server->db;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), s.sql.c_str(), static_cast<int>(s.sql.size()), &st,
                           nullptr) != SQLITE_OK)
        return Fail(error, standin::SqlError(sqlite3_errcode(db.Handle()),
                                             sqlite3_extended_errcode(db.Handle()),
                                             sqlite3_errmsg(db.Handle())));
    // From here on the descriptors a caller got earlier from OCIParamGet are gone, and using one
    // gives OCI_INVALID_HANDLE.
    for (Param* p : s.params) Destroy(p);
    s.params.clear();
    const int count = sqlite3_column_count(st);
    // The columns without a declared type, which the steps below try to describe better.
    std::vector<int> probe;
    for (int i = 0; i < count; ++i) {
        Param* p = Make<Param>();
        const char* name = sqlite3_column_name(st, i);
        p->name = standin::Upper(name ? name : "");
        const char* declared = sqlite3_column_decltype(st, i);
        const OracleType type = TypeOf(declared ? declared : "");
        p->type = type.code;
        p->size = static_cast<ub2>(type.length);
        p->precision = static_cast<sb2>(type.precision);
        p->scale = static_cast<sb1>(type.scale);
        if (!type.known) probe.push_back(i);
        s.params.push_back(p);
    }
    // An expression column is described by the kind of its first value,
    // when reading it changes nothing.
    const bool sequence = s.sql.find("STANDIN_NEXTVAL") != std::string::npos ||
                          s.sql.find("STANDIN_CURRVAL") != std::string::npos;
    // Stepping such a query would draw a number from the sequence just to describe it, so its
    // expression columns are all taken to be NUMBER(38,0) without running it.
    if (!probe.empty() && sequence) {
        for (int i : probe) {
            s.params[static_cast<size_t>(i)]->type = SQLT_NUM;
            s.params[static_cast<size_t>(i)]->size = 22;
            s.params[static_cast<size_t>(i)]->precision = 38;
            s.params[static_cast<size_t>(i)]->scale = 0;
        }
    } else if (!probe.empty() && sqlite3_stmt_readonly(st)) {
        standin::Database::NameBinder binder = Binder(s);
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
            // The binder counts calls and ignores the name, so it must be called exactly once for
            // each parameter, in order, even when the value is then skipped. A parameter left
            // unbound is NULL to SQLite.
            const std::optional<standin::Value> v = binder("");
            if (!v || v->IsNull()) continue;
            if (v->kind == standin::Value::Integer) sqlite3_bind_int64(st, i, v->integer);
            else if (v->kind == standin::Value::Float) sqlite3_bind_double(st, i, v->real);
            else sqlite3_bind_text(st, i, v->bytes.data(), static_cast<int>(v->bytes.size()), SQLITE_TRANSIENT);
        }
        // Only the first row is read. When there is none, or the value is a text or NULL, the
        // column stays the VARCHAR2 of 4000 that TypeOf gave it.
        if (sqlite3_step(st) == SQLITE_ROW) {
            for (int i : probe) {
                Param* p = s.params[static_cast<size_t>(i)];
                const int kind = sqlite3_column_type(st, i);
                if (kind == SQLITE_INTEGER) {
                    p->type = SQLT_NUM; p->size = 22; p->precision = 38; p->scale = 0;
                } else if (kind == SQLITE_FLOAT) {
                    p->type = SQLT_NUM; p->size = 22; p->precision = 0; p->scale = -127;
                } else if (kind == SQLITE_BLOB) {
                    p->type = SQLT_BIN; p->size = 2000;
                }
            }
        }
    }
    sqlite3_finalize(st);
    return OCI_SUCCESS;
}

// A write or a definition of data starts the transaction when none is open.
void EnsureTransaction(standin::Database& db) {
    if (!db.InTransaction()) db.Begin();
}

// Runs the statement and keeps all it returns in s.result. Errors of the database come back
// through the error handle, with the transaction left for the caller to end.
sword Run(Stmt& s, Context& c, Error* error, ub4 iters) {
    standin::Database& db = *c.server->db;
    s.result = standin::Outcome();
    s.cursor = 0;
    s.rowCount = 0;
    try {
        // A query alone opens no transaction. Everything else does, so that the caller's commit or
        // rollback decides about it.
        if (s.type != OCI_STMT_SELECT) EnsureTransaction(db);
        size_t consumed = 0;
        VendorContext vendor{db};
        // The router comes first because SQLite would reject CREATE SEQUENCE as a syntax error. A
        // statement handled there reports no changed rows.
        if (!VendorStatements().Try(s.sql, vendor, consumed))
            s.result = db.ExecuteOne(s.sql, consumed, {}, Binder(s));
        else
            s.result.changedRows = false;
        if (s.result.changedRows) s.rowCount = static_cast<ub4>(s.result.changes);
        // Definitions end the transaction, as the server commits them.
        if (s.type == OCI_STMT_CREATE || s.type == OCI_STMT_DROP || s.type == OCI_STMT_ALTER) {
            db.Commit();
            // A serializable context must not be left without a transaction, or the next query
            // would not read from a snapshot.
            if (c.serializable) db.Begin();
        }
    } catch (const standin::SqlError& e) {
        return Fail(error, e);
    }
    s.executed = true;
    // With iters above 0 the first row is delivered by the execution itself, and OCIStmtFetch goes
    // on with the second. An empty result gives OCI_NO_DATA although the query ran. With iters 0
    // every row is left to the fetches.
    if (s.type == OCI_STMT_SELECT && iters > 0 && !DeliverRow(s)) return OCI_NO_DATA;
    return OCI_SUCCESS;
}

// Callers have to test both answers: a null pointer means a wrong handle, while a context that is
// returned may still come with an error status when its server is missing or closed. Status is set
// in every case.
Context* ContextOf(const void* svchp, Error* error, sword& status) {
    Context* c = As<Context>(svchp, Kind::Context);
    status = OCI_SUCCESS;
    if (!c) status = OCI_INVALID_HANDLE;
    else if (!c->server || !c->server->db || !c->server->db->IsOpen())
        status = Fail(error, 3114, "not connected to ORACLE");
    return c;
}

std::atomic<int> initializeCount{0};

// The answer of an entry point this library does not offer: an error through
// the first error handle among the arguments.
struct Unimplemented {
    const char* name;
    template <typename... A>
    sword operator()(A... args) const {
        Error* error = nullptr;
        auto look = [&](auto argument) {
            // Only pointers can be handles, so numbers are skipped at compile time. Passing any
            // pointer to As does no harm, since it is looked up in the live set before it is read.
            // The arguments are taken from left to right and the first match stays.
            if constexpr (std::is_pointer_v<decltype(argument)>)
                if (!error) error = As<Error>(static_cast<const void*>(argument), Kind::Error);
        };
        (look(args), ...);
        return Fail(error, 3001, std::string("unimplemented feature: ") + name);
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// The entry points

#define QV_CAT(a, b) QV_CAT_(a, b)
// The pasting needs this second macro: ## does not expand its operands, so QV_CAT expands them
// first and then hands them on.
#define QV_CAT_(a, b) a##b
#define QV_SECOND(a, b, ...) b
// Answers with the second argument. The added zeros make sure there is one, even when a single
// token is passed.
#define QV_IS_PROBE(...) QV_SECOND(__VA_ARGS__, 0, 0)
#define QV_PROBE_1 ~, 1
// Yields 1 or 0. For OCIEnvCreate the inner pasting gives 1, then QV_PROBE_1, which expands to two
// arguments whose second is 1. For a name without a QV_IMPL_ line the pasted token means nothing,
// stays one argument, and the second is the 0.
#define QV_IMPLEMENTED(name) QV_IS_PROBE(QV_CAT(QV_PROBE_, QV_CAT(QV_IMPL_, name)))
// One line for each entry point written out below. Adding a function means adding its line here,
// or the generated one would define it twice; a line without a function leaves the entry point
// undefined.
#define QV_IMPL_OCIEnvCreate 1
#define QV_IMPL_OCIInitialize 1
#define QV_IMPL_OCIEnvInit 1
#define QV_IMPL_OCIHandleAlloc 1
#define QV_IMPL_OCIHandleFree 1
#define QV_IMPL_OCIAttrSet 1
#define QV_IMPL_OCIAttrGet 1
#define QV_IMPL_OCIDescriptorAlloc 1
#define QV_IMPL_OCIDescriptorFree 1
#define QV_IMPL_OCIErrorGet 1
#define QV_IMPL_OCIServerAttach 1
#define QV_IMPL_OCIServerDetach 1
#define QV_IMPL_OCISessionBegin 1
#define QV_IMPL_OCISessionEnd 1
#define QV_IMPL_OCITransStart 1
#define QV_IMPL_OCITransCommit 1
#define QV_IMPL_OCITransRollback 1
#define QV_IMPL_OCIStmtPrepare 1
#define QV_IMPL_OCIStmtExecute 1
#define QV_IMPL_OCIStmtFetch 1
#define QV_IMPL_OCIParamGet 1
#define QV_IMPL_OCIDefineByPos 1
#define QV_IMPL_OCIBindByPos 1
#define QV_IMPL_OCILobOpen 1
#define QV_IMPL_OCILobClose 1
#define QV_IMPL_OCILobRead 1
#define QV_IMPL_OCILobWrite 1
#define QV_IMPL_OCILobTrim 1
#define QV_IMPL_OCILobGetLength 1
#define QV_IMPL_OCILobCreateTemporary 1
#define QV_IMPL_OCILobFreeTemporary 1
#define QV_IMPL_OCILobIsTemporary 1
#define QV_IMPL_OCIDateTimeConstruct 1
#define QV_IMPL_OCIDateTimeGetDate 1
#define QV_IMPL_OCIDateTimeGetTime 1

// Declares every entry point before any is defined, so that the definitions below take over the C
// linkage and the export without repeating them.
#define QV_DECLARE(name, params, args) extern "C" STANDIN_EXPORT sword name params;
QV_OCI_ENTRIES(QV_DECLARE)
#define QV_UNIMPLEMENTED_0(name, params, args) \
    sword name params { return Unimplemented{#name} args; }
#define QV_UNIMPLEMENTED_1(name, params, args)
#define QV_UNIMPLEMENTED(name, params, args) \
    QV_CAT(QV_UNIMPLEMENTED_, QV_IMPLEMENTED(name))(name, params, args)
QV_OCI_ENTRIES(QV_UNIMPLEMENTED)

std::atomic<int> temporaryLobs{0};

// A hook of the tests: the temporary large objects not freed yet.
extern "C" STANDIN_EXPORT int QvOciStandinTemporaryLobs() { return temporaryLobs.load(); }

// A hook of the tests: how often OCIInitialize ran in this process.
extern "C" STANDIN_EXPORT int QvOciStandinInitializeCount() { return initializeCount.load(); }

// Only counts, so that a test can check how often a driver initializes the library in one process.
sword OCIInitialize(ub4, void*, OCICallback, OCICallback, OCICallback) {
    ++initializeCount;
    return OCI_SUCCESS;
}

// Mode and the caller's memory are ignored. The new environment belongs to the caller, who returns
// it with OCIHandleFree.
sword OCIEnvInit(OCIHandle** envp, ub4, size_t, void**) {
    if (!envp) return OCI_INVALID_HANDLE;
    *envp = Make<Env>();
    return OCI_SUCCESS;
}

sword OCIEnvCreate(OCIHandle** envhpp, ub4 mode, void*, OCICallback, OCICallback, OCICallback,
                   size_t xtramem_sz, void** usrmempp) {
    return OCIEnvInit(envhpp, mode, xtramem_sz, usrmempp);
}

// The parent only has to be a live environment; the new handle is not tied to it, and each has to
// be freed by itself. On a refused type nothing is written to hndlpp.
sword OCIHandleAlloc(const OCIHandle* parenth, OCIHandle** hndlpp, ub4 type, size_t, void**) {
    if (!As<Env>(parenth, Kind::Env) || !hndlpp) return OCI_INVALID_HANDLE;
    switch (type) {
        case OCI_HTYPE_ERROR: *hndlpp = Make<Error>(); break;
        case OCI_HTYPE_SERVER: *hndlpp = Make<Server>(); break;
        case OCI_HTYPE_SVCCTX: *hndlpp = Make<Context>(); break;
        case OCI_HTYPE_SESSION: *hndlpp = Make<Session>(); break;
        case OCI_HTYPE_TRANS: *hndlpp = Make<Trans>(); break;
        case OCI_HTYPE_STMT: *hndlpp = Make<Stmt>(); break;
        default: return OCI_INVALID_HANDLE;
    }
    return OCI_SUCCESS;
}

// The type the caller names must match the real kind of the handle. A second free of the same
// handle is refused, because Destroy has taken it out of the live set.
sword OCIHandleFree(OCIHandle* hndlp, ub4 type) {
    static const std::map<ub4, Kind> kinds = {
        {OCI_HTYPE_ENV, Kind::Env}, {OCI_HTYPE_ERROR, Kind::Error},
        {OCI_HTYPE_SERVER, Kind::Server}, {OCI_HTYPE_SVCCTX, Kind::Context},
        {OCI_HTYPE_SESSION, Kind::Session}, {OCI_HTYPE_TRANS, Kind::Trans},
        {OCI_HTYPE_STMT, Kind::Stmt}};
    const auto kind = kinds.find(type);
    // Descriptors, defines, binds and params are not in the table. The first have their own call,
    // the others go with their statement.
    if (kind == kinds.end()) return OCI_INVALID_HANDLE;
    Object* object = As<Object>(hndlp, kind->second);
    if (!object) return OCI_INVALID_HANDLE;
    Destroy(object);
    return OCI_SUCCESS;
}

// Makes the two descriptors a caller can own, a large object and a time stamp. Both start out
// empty, and a large object cannot be opened or read before it has been initialized.
sword OCIDescriptorAlloc(const OCIHandle* parenth, OCIHandle** descpp, ub4 type, size_t, void**) {
    if (!As<Env>(parenth, Kind::Env) || !descpp) return OCI_INVALID_HANDLE;
    if (type == OCI_DTYPE_LOB) *descpp = Make<Lob>();
    else if (type == OCI_DTYPE_TIMESTAMP) *descpp = Make<Timestamp>();
    else return OCI_INVALID_HANDLE;
    return OCI_SUCCESS;
}

sword OCIDescriptorFree(OCIHandle* descp, ub4 type) {
    // A column description is refused on purpose: it belongs to its statement, which would
    // otherwise destroy it a second time.
    Object* object = type == OCI_DTYPE_LOB ? static_cast<Object*>(As<Lob>(descp, Kind::Lob))
                     : type == OCI_DTYPE_TIMESTAMP
                         ? static_cast<Object*>(As<Timestamp>(descp, Kind::Timestamp))
                     : type == OCI_DTYPE_PARAM ? nullptr : nullptr;
    if (!object) return OCI_INVALID_HANDLE;
    Destroy(object);
    return OCI_SUCCESS;
}

sword OCIErrorGet(OCIHandle* hndlp, ub4 recordno, OraText*, sb4* errcodep, OraText* bufp,
                  ub4 bufsiz, ub4 type) {
    Error* error = type == OCI_HTYPE_ERROR ? As<Error>(hndlp, Kind::Error) : nullptr;
    if (!error) return OCI_INVALID_HANDLE;
    // There is only one record, the last failure. A caller that loops over the record numbers
    // until OCI_NO_DATA stops at number 2.
    if (recordno != 1 || error->code == 0) return OCI_NO_DATA;
    if (errcodep) *errcodep = error->code;
    if (bufp && bufsiz > 0) {
        // A text longer than the buffer is cut so that the closing NUL fits: with 10 bytes the
        // caller gets 9 characters.
        const size_t n = std::min<size_t>(error->text.size(), bufsiz - 1);
        std::memcpy(bufp, error->text.data(), n);
        bufp[n] = '\0';
    }
    return OCI_SUCCESS;
}

sword OCIAttrSet(OCIHandle* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,
                 OCIHandle* errhp) {
    Error* error = As<Error>(errhp, Kind::Error);
    if (trghndltyp == OCI_HTYPE_SVCCTX) {
        Context* c = As<Context>(trgthndlp, Kind::Context);
        if (!c) return OCI_INVALID_HANDLE;
        if (attrtype == OCI_ATTR_SERVER) {
            // The attribute is overwritten even when the given handle is not valid, so after
            // OCI_INVALID_HANDLE the context has none set and later calls report that.
            c->server = As<Server>(attributep, Kind::Server);
            return c->server ? OCI_SUCCESS : OCI_INVALID_HANDLE;
        }
        if (attrtype == OCI_ATTR_SESSION) {
            c->session = As<Session>(attributep, Kind::Session);
            return c->session ? OCI_SUCCESS : OCI_INVALID_HANDLE;
        }
        if (attrtype == OCI_ATTR_TRANS) {
            c->trans = As<Trans>(attributep, Kind::Trans);
            return c->trans ? OCI_SUCCESS : OCI_INVALID_HANDLE;
        }
    } else if (trghndltyp == OCI_HTYPE_SESSION) {
        Session* s = As<Session>(trgthndlp, Kind::Session);
        if (!s) return OCI_INVALID_HANDLE;
        // The size comes from the caller, so it is limited before any bytes are copied, and a null
        // pointer is accepted only with size 0.
        if (size > 4096 || (size > 0 && !attributep)) return Fail(error, 1017, "invalid username/password; logon denied");
        // Copied by length: the text needs no closing NUL and the caller may release it
        // afterwards. It is compared with the table only in OCISessionBegin.
        const std::string text(static_cast<const char*>(attributep), size);
        if (attrtype == OCI_ATTR_USERNAME) { s->user = text; return OCI_SUCCESS; }
        if (attrtype == OCI_ATTR_PASSWORD) { s->password = text; return OCI_SUCCESS; }
    }
    return Fail(error, 24315, "illegal attribute type");
}

sword OCIAttrGet(const OCIHandle* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep,
                 ub4 attrtype, OCIHandle* errhp) {
    Error* error = As<Error>(errhp, Kind::Error);
    if (!attributep) return OCI_INVALID_HANDLE;
    if (trghndltyp == OCI_HTYPE_STMT) {
        Stmt* s = As<Stmt>(trgthndlp, Kind::Stmt);
        if (!s) return OCI_INVALID_HANDLE;
        switch (attrtype) {
            // The answers are copied with fixed widths, 4 bytes for counts, 2 for types, sizes and
            // the precision, 1 for the scale. The caller's variable must have that width, because
            // the call has no size to check.
            case OCI_ATTR_PARAM_COUNT: { const ub4 n = static_cast<ub4>(s->params.size()); std::memcpy(attributep, &n, 4); return OCI_SUCCESS; }
            case OCI_ATTR_ROW_COUNT: std::memcpy(attributep, &s->rowCount, 4); return OCI_SUCCESS;
            case OCI_ATTR_STMT_TYPE: std::memcpy(attributep, &s->type, 2); return OCI_SUCCESS;
            default: break;
        }
    } else if (trghndltyp == OCI_DTYPE_PARAM) {
        Param* p = As<Param>(trgthndlp, Kind::Param);
        if (!p) return OCI_INVALID_HANDLE;
        switch (attrtype) {
            case OCI_ATTR_DATA_SIZE: std::memcpy(attributep, &p->size, 2); return OCI_SUCCESS;
            case OCI_ATTR_DATA_TYPE: std::memcpy(attributep, &p->type, 2); return OCI_SUCCESS;
            case OCI_ATTR_PRECISION: std::memcpy(attributep, &p->precision, 2); return OCI_SUCCESS;
            case OCI_ATTR_SCALE: std::memcpy(attributep, &p->scale, 1); return OCI_SUCCESS;
            case OCI_ATTR_NAME: {
                // The caller gets a pointer into the description, not a copy. It must not be
                // freed, and it is valid only until the statement is prepared, described again or
                // freed. Its length goes to sizep when that is given.
                const OraText* name = reinterpret_cast<const OraText*>(p->name.c_str());
                std::memcpy(attributep, &name, sizeof name);
                if (sizep) *sizep = static_cast<ub4>(p->name.size());
                return OCI_SUCCESS;
            }
            default: break;
        }
    }
    return Fail(error, 24315, "illegal attribute type");
}

// A text longer than its column is refused, as the server refuses it
// (ORA-12899): a VARCHAR2, VARCHAR, CHAR, NVARCHAR2 or NCHAR counts
// characters, as in a database whose length semantics are CHAR (SQLite takes
// no "BYTE" or "CHAR" after a length).
void LimitTexts(standin::Database& db, const std::string& owner) {
    db.LimitTexts(
        [](const standin::DeclaredType& type, std::string_view) -> std::optional<int64_t> {
            const std::string& n = type.name;
            // No limit for a type without a length or for one that is not a character type, so a
            // CLOB or a bare VARCHAR2 takes any text. VARCHAR2(10) gives 10.
            if (type.length <= 0 || (n != "VARCHAR2" && n != "VARCHAR" && n != "CHAR" && n != "NVARCHAR2" &&
                                     n != "NCHAR" && n != "CHARACTER" && n != "CHARACTER VARYING"))
                return std::nullopt;
            return type.length;
        },
        [owner](std::string_view table, std::string_view column, int64_t actual, int64_t limit) {
            // The wording begins with the text OracleErrors maps to 12899. The owner is captured
            // by value, because the database calls this function long after LimitTexts has
            // returned.
            return "value too large for column \"" + owner + "\".\"" + std::string(table) + "\".\"" +
                   std::string(column) + "\" (actual: " + std::to_string(actual) +
                   ", maximum: " + std::to_string(limit) + ")";
        });
    // A BINARY_FLOAT keeps a number as a 4-byte float.
    db.RoundFloats([](const standin::DeclaredType& type) { return type.name == "BINARY_FLOAT"; });
}

// Opens the database file the connect identifier names and makes sure the library's two tables
// exist. The users table starts empty in a new file, so somebody has to add a row before a logon
// can succeed.
sword OCIServerAttach(OCIHandle* srvhp, OCIHandle* errhp, const OraText* dblink, sb4 dblink_len,
                      ub4) {
    Server* server = As<Server>(srvhp, Kind::Server);
    Error* error = As<Error>(errhp, Kind::Error);
    if (!server || !error) return OCI_INVALID_HANDLE;
    if (!dblink || dblink_len <= 0 || dblink_len > 4096)
        return Fail(error, 12154, "TNS:could not resolve the connect identifier specified");
    // The identifier is counted, not NUL-terminated; its length was checked above to be between 1
    // and 4096.
    const std::string file(reinterpret_cast<const char*>(dblink), static_cast<size_t>(dblink_len));
    try {
        auto db = std::make_unique<standin::Database>();
        db->Open(file);
        // With a write-ahead log readers go on while another connection writes, and each sees the
        // state from its start.
        db->ExecuteAll("PRAGMA journal_mode = WAL");
        db->ExecuteAll("CREATE TABLE IF NOT EXISTS STANDIN_USERS (USERNAME TEXT PRIMARY KEY, PASSWORD TEXT)");
        db->ExecuteAll("CREATE TABLE IF NOT EXISTS STANDIN_SEQUENCES (NAME TEXT PRIMARY KEY, VALUE INTEGER, INCREMENT INTEGER)");
        // Handed over only when every step has succeeded. After a failure the server keeps what it
        // had before, and the half-made connection is closed with the local pointer.
        server->db = std::move(db);
    } catch (const standin::SqlError& e) {
        return Fail(error, 12154, std::string("TNS:could not resolve the connect identifier specified: ") + e.what());
    }
    return OCI_SUCCESS;
}

// Drops the connection. Contexts that still point to this server are refused by ContextOf from
// then on; a second detach reports that there is no connection.
sword OCIServerDetach(OCIHandle* srvhp, OCIHandle* errhp, ub4) {
    Server* server = As<Server>(srvhp, Kind::Server);
    if (!server) return OCI_INVALID_HANDLE;
    if (!server->db) return Fail(As<Error>(errhp, Kind::Error), 3114, "not connected to ORACLE");
    server->db.reset();
    return OCI_SUCCESS;
}

// Checks the user against the table and then sets up the connection for that user. The context is
// not told about the session here: the caller does that with OCIAttrSet, and OCIStmtExecute
// insists on it.
sword OCISessionBegin(OCIHandle* svchp, OCIHandle* errhp, OCIHandle* usrhp, ub4, ub4) {
    Error* error = As<Error>(errhp, Kind::Error);
    Session* session = As<Session>(usrhp, Kind::Session);
    sword status;
    Context* c = ContextOf(svchp, error, status);
    if (!c || !session || !error) return OCI_INVALID_HANDLE;
    if (status != OCI_SUCCESS) return status;
    try {
        const standin::Outcome found = c->server->db->Execute(
            "SELECT PASSWORD FROM STANDIN_USERS WHERE UPPER(USERNAME) = UPPER(?)",
            {standin::Value::Str(session->user)});
        // The user name is compared without regard to case, the password exactly. An unknown user
        // and a wrong password give the same error.
        if (found.rows.rows.empty() || found.rows.rows[0][0].AsText() != session->password)
            return Fail(error, 1017, "invalid username/password; logon denied");
        // Must come before CreateSessionObjects, which reaches the database through this pointer,
        // as NextValue does later.
        session->server = c->server;
        session->begun = true;
        CreateSessionObjects(*session);
        LimitTexts(*c->server->db, standin::Upper(session->user));
    } catch (const standin::SqlError& e) {
        return Fail(error, e);
    }
    return OCI_SUCCESS;
}

sword OCISessionEnd(OCIHandle* svchp, OCIHandle* errhp, OCIHandle* usrhp, ub4) {
    Error* error = As<Error>(errhp, Kind::Error);
    Session* session = As<Session>(usrhp, Kind::Session);
    sword status;
    Context* c = ContextOf(svchp, error, status);
    if (!c || !session) return OCI_INVALID_HANDLE;
    if (status != OCI_SUCCESS) return status;
    try {
        // Work that was not committed is undone when the session ends.
        c->server->db->Rollback();
        // The views carry the user's name as the owner, so they must go before another user can
        // begin a session on this connection. IF EXISTS lets this succeed when only some of them
        // were made.
        c->server->db->ExecuteAll(
            "DROP VIEW IF EXISTS temp.DUAL; DROP VIEW IF EXISTS temp.ALL_USERS; DROP VIEW IF EXISTS temp.ALL_TABLES;"
            "DROP VIEW IF EXISTS temp.ALL_VIEWS; DROP VIEW IF EXISTS temp.ALL_SYNONYMS;"
            "DROP VIEW IF EXISTS temp.ALL_SEQUENCES; DROP VIEW IF EXISTS temp.ALL_TAB_COLUMNS;"
            "DROP VIEW IF EXISTS temp.ALL_INDEXES; DROP VIEW IF EXISTS temp.ALL_IND_COLUMNS;"
            "DROP VIEW IF EXISTS temp.ALL_TAB_PRIVS; DROP VIEW IF EXISTS temp.ALL_COL_PRIVS");
    } catch (const standin::SqlError& e) {
        return Fail(error, e);
    }
    session->begun = false;
    return OCI_SUCCESS;
}

// Opens a transaction only for the serializable mode. In the other modes the flag alone is
// cleared, and the first write opens the transaction in Run.
sword OCITransStart(OCIHandle* svchp, OCIHandle* errhp, ub4, ub4 flags) {
    Error* error = As<Error>(errhp, Kind::Error);
    sword status;
    Context* c = ContextOf(svchp, error, status);
    if (!c) return OCI_INVALID_HANDLE;
    if (status != OCI_SUCCESS) return status;
    c->serializable = (flags & OCI_TRANS_SERIALIZABLE) != 0;
    try {
        // A serializable transaction reads one snapshot from its start.
        if (c->serializable && !c->server->db->InTransaction()) c->server->db->Begin();
    } catch (const standin::SqlError& e) {
        return Fail(error, e);
    }
    return OCI_SUCCESS;
}

// Commit and rollback share this path. A serializable context gets its next transaction at once,
// so that its following queries again read one snapshot.
static sword EndTransaction(OCIHandle* svchp, OCIHandle* errhp, bool commit) {
    Error* error = As<Error>(errhp, Kind::Error);
    sword status;
    Context* c = ContextOf(svchp, error, status);
    if (!c) return OCI_INVALID_HANDLE;
    if (status != OCI_SUCCESS) return status;
    try {
        if (commit) c->server->db->Commit();
        else c->server->db->Rollback();
        if (c->serializable) c->server->db->Begin();
    } catch (const standin::SqlError& e) {
        return Fail(error, e);
    }
    return OCI_SUCCESS;
}

sword OCITransCommit(OCIHandle* svchp, OCIHandle* errhp, ub4) { return EndTransaction(svchp, errhp, true); }
sword OCITransRollback(OCIHandle* svchp, OCIHandle* errhp, ub4) { return EndTransaction(svchp, errhp, false); }

// Only stores the text and its type. SQLite does not see the text before execution, since the
// rewriting needs the name of the session's user, so a syntax error shows up there. Defines and
// binds made earlier stay attached.
sword OCIStmtPrepare(OCIHandle* stmtp, OCIHandle* errhp, const OraText* stmt, ub4 stmt_len, ub4, ub4) {
    Stmt* s = As<Stmt>(stmtp, Kind::Stmt);
    Error* error = As<Error>(errhp, Kind::Error);
    if (!s || !error) return OCI_INVALID_HANDLE;
    // Longer texts are refused before anything is copied; the limit is 16 MB.
    if (!stmt || stmt_len == 0 || stmt_len > 16 * 1024 * 1024)
        return Fail(error, 900, "invalid SQL statement");
    const std::string text(reinterpret_cast<const char*>(stmt), stmt_len);
    s->text = text;
    s->type = StatementType(text);
    s->prepared = true;
    s->executed = false;
    s->result = standin::Outcome();
    // The columns of the old text no longer hold. With the list empty, the next execution
    // describes the new one.
    for (Param* p : s->params) Destroy(p);
    s->params.clear();
    return OCI_SUCCESS;
}

// Checks the handles, the connection, the preparation and the logon in that order, then rewrites,
// describes if needed and runs. Nothing reaches the database until all of these hold.
sword OCIStmtExecute(OCIHandle* svchp, OCIHandle* stmtp, OCIHandle* errhp, ub4 iters, ub4,
                     const OCIHandle*, OCIHandle*, ub4 mode) {
    Error* error = As<Error>(errhp, Kind::Error);
    Stmt* s = As<Stmt>(stmtp, Kind::Stmt);
    sword status;
    Context* c = ContextOf(svchp, error, status);
    if (!c || !s || !error) return OCI_INVALID_HANDLE;
    if (status != OCI_SUCCESS) return status;
    if (!s->prepared) return Fail(error, 24337, "statement handle not prepared");
    if (!c->session || !c->session->begun) return Fail(error, 1012, "not logged on");
    // Done at each execution and from the original text, so the same statement can run under
    // another user and is never rewritten twice.
    s->sql = RewriteSql(s->text, standin::Upper(c->session->user));
    // Describing alone runs no write and leaves the rows of an earlier execution as they are.
    // Statements other than queries have no columns and simply succeed.
    if (mode & OCI_DESCRIBE_ONLY) return s->type == OCI_STMT_SELECT ? Describe(*s, *c, error) : OCI_SUCCESS;
    // Described once after each preparation, so that the caller can ask for the columns after
    // executing; repeated executions skip the extra work.
    if (s->type == OCI_STMT_SELECT && s->params.empty()) {
        const sword described = Describe(*s, *c, error);
        if (described != OCI_SUCCESS) return described;
    }
    return Run(*s, *c, error, iters);
}

sword OCIStmtFetch(OCIHandle* stmtp, OCIHandle* errhp, ub4 nrows, ub2, ub4) {
    Stmt* s = As<Stmt>(stmtp, Kind::Stmt);
    Error* error = As<Error>(errhp, Kind::Error);
    if (!s || !error) return OCI_INVALID_HANDLE;
    if (!s->executed || s->type != OCI_STMT_SELECT) return Fail(error, 1002, "fetch out of sequence");
    // Each row goes into the same buffers, so after a call for several rows they hold the last
    // one. When the rows run out on the way, the answer is OCI_NO_DATA although earlier rows of
    // this call were delivered; the row count tells how many.
    for (ub4 i = 0; i < nrows; ++i)
        if (!DeliverRow(*s)) return OCI_NO_DATA;
    return OCI_SUCCESS;
}

sword OCIParamGet(const OCIHandle* hndlp, ub4 htype, OCIHandle* errhp, OCIHandle** parmdpp, ub4 pos) {
    Stmt* s = htype == OCI_HTYPE_STMT ? As<Stmt>(hndlp, Kind::Stmt) : nullptr;
    if (!s || !parmdpp) return OCI_INVALID_HANDLE;
    // Positions count from 1. Before the first description the list is empty and every position is
    // refused.
    if (pos < 1 || pos > s->params.size()) return Fail(As<Error>(errhp, Kind::Error), 24334, "no descriptor for this position");
    *parmdpp = s->params[pos - 1];
    return OCI_SUCCESS;
}

static sword Attach(Stmt* s, std::map<ub4, Slot*>& slots, Kind kind, OCIHandle** handle, ub4 position,
                    void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* lengthp) {
    // Checked before the map is touched, because slots[position] creates an entry. The upper bound
    // keeps the number of buffers of one statement within reason.
    if (!s || !handle || position == 0 || position > 1000 || value_sz < 0) return OCI_INVALID_HANDLE;
    Slot*& slot = slots[position];
    // A position attached again keeps its handle and only gets new values, so the pointer the
    // caller received the first time stays valid.
    if (!slot) slot = Make<Slot>();
    // A Slot is made as a Define; this turns it into a Bind where needed, so that the handle
    // answers to its real kind.
    slot->kind = kind;
    slot->position = position;
    slot->value = valuep;
    slot->size = value_sz;
    slot->type = dty;
    slot->indicator = static_cast<sb2*>(indp);
    slot->length = lengthp;
    *handle = slot;
    return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIHandle* stmtp, OCIHandle** defnp, OCIHandle*, ub4 position, void* valuep,
                     sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2*, ub4) {
    Stmt* s = As<Stmt>(stmtp, Kind::Stmt);
    // Stands in for the map when the statement is not valid, since a reference has to refer to
    // something. Attach returns before using it.
    static std::map<ub4, Slot*> none;
    return Attach(s, s ? s->defines : none, Kind::Define, defnp, position,
                  valuep, value_sz, dty, indp, rlenp);
}

sword OCIBindByPos(OCIHandle* stmtp, OCIHandle** bindp, OCIHandle*, ub4 position, void* valuep,
                   sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2*, ub4, ub4*, ub4) {
    Stmt* s = As<Stmt>(stmtp, Kind::Stmt);
    static std::map<ub4, Slot*> none;
    return Attach(s, s ? s->binds : none, Kind::Bind, bindp, position, valuep, value_sz, dty, indp, alenp);
}

// ---- large objects -------------------------------------------------------

static Lob* LobOf(OCIHandle* svchp, OCIHandle* locp, Error*& error, sword& status) {
    // The common opening of most large object calls: a null result means the caller just returns
    // status, which then says whether a handle was wrong or the connection is missing.
    Context* c = ContextOf(svchp, error, status);
    Lob* lob = As<Lob>(locp, Kind::Lob);
    if (!c || !lob) status = OCI_INVALID_HANDLE;
    return status == OCI_SUCCESS ? lob : nullptr;
}

sword OCILobOpen(OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub1) {
    Error* error = As<Error>(errhp, Kind::Error);
    sword status;
    Lob* lob = LobOf(svchp, locp, error, status);
    if (!lob) return status;
    if (!lob->initialized) return Fail(error, 22275, "invalid LOB locator specified");
    // Open and close must come in pairs: a second open is an error, as is closing one that is not
    // open. Reading and writing do not ask for an open locator.
    if (lob->open) return Fail(error, 22293, "LOB already opened in the same transaction");
    lob->open = true;
    return OCI_SUCCESS;
}

sword OCILobClose(OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp) {
    Error* error = As<Error>(errhp, Kind::Error);
    sword status;
    Lob* lob = LobOf(svchp, locp, error, status);
    if (!lob) return status;
    if (!lob->open) return Fail(error, 22289, "cannot perform operation on an unopened file or LOB");
    lob->open = false;
    return OCI_SUCCESS;
}

sword OCILobRead(OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub4* amtp, ub4 offset,
                 void* bufp, ub4 bufl, void*, OCICallback, ub2, ub1) {
    Error* error = As<Error>(errhp, Kind::Error);
    sword status;
    Lob* lob = LobOf(svchp, locp, error, status);
    if (!lob) return status;
    if (!amtp || !bufp || offset == 0) return Fail(error, 24801, "illegal parameter value in OCI lob function");
    if (!lob->initialized) return Fail(error, 22275, "invalid LOB locator specified");
    // Offsets count from 1, so a caller that reads on after the last byte arrives here and learns
    // that it is done. An empty object gives OCI_NO_DATA at offset 1 already.
    if (offset > lob->content.size()) {
        *amtp = 0;
        return OCI_NO_DATA;
    }
    // The smallest of what is asked for, what the buffer holds and what is left. With 10 bytes of
    // content, offset 8 and an amount of 5, 3 bytes are copied and the amount is set to 3.
    const size_t n = std::min<size_t>({*amtp, bufl, lob->content.size() - (offset - 1)});
    std::memcpy(bufp, lob->content.data() + offset - 1, n);
    *amtp = static_cast<ub4>(n);
    return OCI_SUCCESS;
}

sword OCILobWrite(OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub4* amtp, ub4 offset,
                  void* bufp, ub4 buflen, ub1 piece, void*, OCICallback, ub2, ub1) {
    Error* error = As<Error>(errhp, Kind::Error);
    sword status;
    Lob* lob = LobOf(svchp, locp, error, status);
    if (!lob) return status;
    // Only writes in one piece are supported, and the amount must not exceed the buffer, as that
    // many bytes are read from it below.
    if (!amtp || (!bufp && buflen > 0) || offset == 0 || piece != OCI_ONE_PIECE || *amtp > buflen)
        return Fail(error, 24801, "illegal parameter value in OCI lob function");
    if (!lob->temporary) return Fail(error, 22920, "row containing the LOB value is not locked");
    // A write beyond the end fills the gap with NUL bytes: with 3 bytes of content and offset 6 it
    // first grows to 5.
    if (offset - 1 > lob->content.size()) lob->content.resize(offset - 1, '\0');
    // Overwrites what is there and grows for the rest. Writing "XYZ" at offset 5 of "abcdef"
    // replaces the last two characters and gives "abcdXYZ".
    lob->content.replace(offset - 1, std::min<size_t>(*amtp, lob->content.size() - (offset - 1)),
                         static_cast<const char*>(bufp), *amtp);
    return OCI_SUCCESS;
}

// Can only shorten a temporary object; a length above the present one is an error and not an
// extension. The present length itself is accepted and changes nothing.
sword OCILobTrim(OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub4 newlen) {
    Error* error = As<Error>(errhp, Kind::Error);
    sword status;
    Lob* lob = LobOf(svchp, locp, error, status);
    if (!lob) return status;
    if (!lob->temporary) return Fail(error, 22920, "row containing the LOB value is not locked");
    if (newlen > lob->content.size()) return Fail(error, 22926, "specified trim length is greater than current LOB value's length");
    lob->content.resize(newlen);
    return OCI_SUCCESS;
}

// Counts bytes, in the same unit as the amounts and offsets of OCILobRead and OCILobWrite.
sword OCILobGetLength(OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub4* lenp) {
    Error* error = As<Error>(errhp, Kind::Error);
    sword status;
    Lob* lob = LobOf(svchp, locp, error, status);
    if (!lob) return status;
    if (!lenp) return OCI_INVALID_HANDLE;
    *lenp = static_cast<ub4>(lob->content.size());
    return OCI_SUCCESS;
}

sword OCILobCreateTemporary(OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub2, ub1, ub1 lobtype,
                            oboolean, ub2) {
    Error* error = As<Error>(errhp, Kind::Error);
    sword status;
    Lob* lob = LobOf(svchp, locp, error, status);
    if (!lob) return status;
    if (lobtype != OCI_TEMP_BLOB && lobtype != OCI_TEMP_CLOB) return Fail(error, 24801, "illegal parameter value in OCI lob function");
    // A locator that is already temporary is emptied and used again, so it is counted once. The
    // count lets a test find objects that were never freed.
    if (!lob->temporary) ++temporaryLobs;
    lob->initialized = true;
    lob->temporary = true;
    lob->content.clear();
    return OCI_SUCCESS;
}

// Lowers the count and puts the locator back into its unusable state, so that opening or reading
// it is refused. The descriptor itself lives on and still has to go through OCIDescriptorFree.
sword OCILobFreeTemporary(OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp) {
    Error* error = As<Error>(errhp, Kind::Error);
    sword status;
    Lob* lob = LobOf(svchp, locp, error, status);
    if (!lob) return status;
    if (!lob->temporary) return Fail(error, 22275, "invalid LOB locator specified");
    --temporaryLobs;
    lob->temporary = false;
    lob->initialized = false;
    lob->content.clear();
    return OCI_SUCCESS;
}

// Needs neither connection nor error handle, so it can also be asked after the server has been
// detached.
sword OCILobIsTemporary(OCIHandle*, OCIHandle*, OCIHandle* locp, oboolean* is_temporary) {
    Lob* lob = As<Lob>(locp, Kind::Lob);
    if (!lob || !is_temporary) return OCI_INVALID_HANDLE;
    *is_temporary = lob->temporary ? 1 : 0;
    return OCI_SUCCESS;
}

// ---- date and time -------------------------------------------------------

sword OCIDateTimeConstruct(OCIHandle*, OCIHandle* err, OCIHandle* datetime, sb2 yr, ub1 mnth, ub1 dy,
                           ub1 hr, ub1 mm, ub1 ss, ub4 fsec, OraText*, size_t) {
    Timestamp* t = As<Timestamp>(datetime, Kind::Timestamp);
    if (!t) return OCI_INVALID_HANDLE;
    // The parts are checked before anything is stored, so a refused call leaves the descriptor's
    // old value in place.
    if (mnth < 1 || mnth > 12 || dy < 1 || dy > 31 || hr > 23 || mm > 59 || ss > 59 || fsec > 999999999u)
        return Fail(As<Error>(err, Kind::Error), 1858, "a non-numeric character was found where a numeric was expected");
    // The fraction is kept both in whole milliseconds and in nanoseconds: 123456789 ns give 123 ms
    // beside the full number. The copy in nanoseconds is the one used when the time stamp is
    // bound.
    t->value = standin::DateTime{yr, mnth, dy, hr, mm, ss, static_cast<int>(fsec / 1000000u), static_cast<int>(fsec)};
    t->nanoseconds = fsec;
    return OCI_SUCCESS;
}

// All three outputs are required; when one is missing nothing is written. A descriptor filled by a
// fetch and one made by OCIDateTimeConstruct are read in the same way.
sword OCIDateTimeGetDate(OCIHandle*, OCIHandle*, const OCIHandle* date, sb2* yr, ub1* mnth, ub1* dy) {
    const Timestamp* t = As<Timestamp>(date, Kind::Timestamp);
    if (!t || !yr || !mnth || !dy) return OCI_INVALID_HANDLE;
    *yr = static_cast<sb2>(t->value.year);
    *mnth = static_cast<ub1>(t->value.month);
    *dy = static_cast<ub1>(t->value.day);
    return OCI_SUCCESS;
}

// The fraction comes back in nanoseconds and not in milliseconds: half a second is 500000000.
sword OCIDateTimeGetTime(OCIHandle*, OCIHandle*, OCIHandle* datetime, ub1* hr, ub1* mm, ub1* ss, ub4* fsec) {
    const Timestamp* t = As<Timestamp>(datetime, Kind::Timestamp);
    if (!t || !hr || !mm || !ss || !fsec) return OCI_INVALID_HANDLE;
    *hr = static_cast<ub1>(t->value.hour);
    *mm = static_cast<ub1>(t->value.minute);
    *ss = static_cast<ub1>(t->value.second);
    *fsec = t->nanoseconds;
    return OCI_SUCCESS;
}
