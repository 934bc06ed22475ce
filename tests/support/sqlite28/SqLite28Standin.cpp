// Our own SQLite 2.8 client library for the tests: the 2.8 entry points the
// driver binds, over a SQLite 3 database file kept by the stand-in kit.
//
// What the 2.8 library does and this one does as well: every value travels
// as text; a handle's statements run one after another through sqlite_exec
// (with a row callback) or a compiled VM stepped row by row, whose row hands
// out the values, then the column names followed by their types; errors are
// the library's result codes with a message the caller frees with
// sqlite_freemem; user functions and aggregates see their arguments as
// texts. "PRAGMA show_datatypes" decides whether sqlite_exec's callback gets
// the types after the names. The columns of a SELECT have types: a column's
// is its declared type, an expression's "TEXT" when its value is a text and
// "NUMERIC" otherwise; those of other statements (a PRAGMA) have none.
// The encryption entry points are not exported (an unencrypted build).
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "StandinKit.h"

namespace {

// A text the caller releases with sqlite_freemem; null when it cannot be made.
char* NewText(std::string_view text) {
    auto* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

void SetMessage(char** out, std::string_view text) {
    if (out) *out = NewText(text);
}

// The primary result code of a SQLite 3 code (extended codes are on).
int Primary(int code) { return code & 0xff; }

}  // namespace

// The database handle.
struct sqlite {
    standin::Database db;
    bool showDatatypes = false;
    int changes = 0;                // rows changed by the last exec or VM
    int lastStatementChanges = 0;   // by the last statement of those
    int (*busy)(void*, const char*, int) = nullptr;
    void* busyData = nullptr;
};

// A compiled statement.
struct sqlite_vm {
    sqlite* owner = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool done = false;
    int error = SQLITE_OK;          // the failure of the last step, told by finalize and reset
    std::string message;
    std::vector<std::string> texts;  // the current row's values
    std::vector<const char*> values;
    std::vector<std::string> heads;  // names, then types
    std::vector<bool> typed;         // which types are there (a PRAGMA has none)
    std::vector<const char*> names;
};

// A user function's or aggregate's call.
struct sqlite_func {
    sqlite3_context* context = nullptr;
    std::string result;
};

namespace {

// What a user function was registered with.
struct TFunction {
    void (*function)(sqlite_func*, int, const char**) = nullptr;
    void (*step)(sqlite_func*, int, const char**) = nullptr;
    void (*finalize)(sqlite_func*) = nullptr;
    void* data = nullptr;
};

// The arguments of a call as texts (null for NULL).
std::vector<const char*> ArgumentTexts(int count, sqlite3_value** arguments) {
    std::vector<const char*> texts(static_cast<size_t>(count < 0 ? 0 : count) + 1, nullptr);
    for (int i = 0; i < count; ++i)
        texts[static_cast<size_t>(i)] = reinterpret_cast<const char*>(sqlite3_value_text(arguments[i]));
    return texts;
}

void CallFunction(sqlite3_context* context, int count, sqlite3_value** arguments) {
    auto* f = static_cast<TFunction*>(sqlite3_user_data(context));
    std::vector<const char*> texts = ArgumentTexts(count, arguments);
    sqlite_func call{context, {}};
    f->function(&call, count, texts.data());
}

void CallStep(sqlite3_context* context, int count, sqlite3_value** arguments) {
    auto* f = static_cast<TFunction*>(sqlite3_user_data(context));
    std::vector<const char*> texts = ArgumentTexts(count, arguments);
    sqlite_func call{context, {}};
    f->step(&call, count, texts.data());
}

void CallFinal(sqlite3_context* context) {
    auto* f = static_cast<TFunction*>(sqlite3_user_data(context));
    sqlite_func call{context, {}};
    f->finalize(&call);
}

void FreeFunction(void* data) { delete static_cast<TFunction*>(data); }

int CallBusy(void* data, int count) {
    auto* handle = static_cast<sqlite*>(data);
    return handle->busy ? handle->busy(handle->busyData, "", count) : 0;
}

// Whether the statement is a SELECT, the one kind whose columns have types.
bool IsSelect(std::string_view sql) {
    sql.remove_prefix(std::min(sql.size(), standin::SkipSeparators(sql)));
    return sql.size() >= 6 && standin::Upper(sql.substr(0, 6)) == "SELECT";
}

// The type a row shows for a column of a SELECT: its declared type, or for
// an expression TEXT or NUMERIC by its value. Other statements (a PRAGMA)
// show none (null).
std::optional<std::string> ColumnType(sqlite3_stmt* statement, int column, bool hasRow) {
    if (!IsSelect(sqlite3_sql(statement))) return std::nullopt;
    const char* declared = sqlite3_column_decltype(statement, column);
    if (declared && *declared) return declared;
    const int type = hasRow ? sqlite3_column_type(statement, column) : SQLITE_NULL;
    return type == SQLITE_TEXT || type == SQLITE_BLOB ? "TEXT" : "NUMERIC";
}

// "PRAGMA show_datatypes = ON|OFF" at the start of text: the pragma's length
// (setting the flag), or 0 when text holds another statement.
size_t ShowDatatypes(sqlite* handle, std::string_view text) {
    static const auto* router = [] {
        auto* r = new standin::VendorSql<sqlite>;
        r->Add(R"(\s*PRAGMA\s+show_datatypes\s*=\s*'?(\w+)'?\s*;?)",
               [](const std::cmatch& m, sqlite& h) {
                   const std::string value = standin::Upper(m[1].str());
                   h.showDatatypes = value == "ON" || value == "1" || value == "TRUE" || value == "YES";
                   return true;
               });
        return r;
    }();
    size_t consumed = 0;
    return router->Try(text, *handle, consumed) ? consumed : 0;
}

const char* const ErrorTexts[] = {
    "not an error",
    "SQL logic error or missing database",
    "internal SQLite implementation flaw",
    "access permission denied",
    "callback requested query abort",
    "database is locked",
    "database table is locked",
    "out of memory",
    "attempt to write a readonly database",
    "interrupted",
    "disk I/O error",
    "database disk image is malformed",
    "table or record not found",
    "database is full",
    "unable to open database file",
    "database locking protocol failure",
    "table contains no data",
    "database schema has changed",
    "too much data for one table row",
    "constraint failed",
    "datatype mismatch",
    "library routine called out of sequence",
    "kernel lacks large file support",
    "authorization denied",
    "auxiliary database format error",
    "bind index out of range",
    "file is encrypted or is not a database",
};

}  // namespace

extern "C" {

STANDIN_EXPORT sqlite* sqlite_open(const char* filename, int /*mode*/, char** errmsg) {
    if (errmsg) *errmsg = nullptr;
    if (!filename) {
        SetMessage(errmsg, "unable to open database: (null)");
        return nullptr;
    }
    auto handle = std::make_unique<sqlite>();
    try {
        handle->db.Open(filename);
        // The 2.8 library enforces no foreign keys, and reads the file at
        // once: a file that is no database is refused here.
        handle->db.ExecuteAll("PRAGMA foreign_keys = OFF");
        handle->db.Execute("SELECT count(*) FROM sqlite_master");
    } catch (const standin::SqlError&) {
        SetMessage(errmsg, std::string("unable to open database: ") + filename);
        return nullptr;
    }
    return handle.release();
}

STANDIN_EXPORT void sqlite_close(sqlite* handle) { delete handle; }

STANDIN_EXPORT int sqlite_exec(sqlite* handle, const char* sql,
                               int (*callback)(void*, int, char**, char**), void* data,
                               char** errmsg) {
    if (errmsg) *errmsg = nullptr;
    if (!handle || !sql) return SQLITE_MISUSE;
    std::string_view text(sql);
    handle->changes = 0;
    try {
        while (!text.empty()) {
            if (const size_t pragma = ShowDatatypes(handle, text)) {
                text.remove_prefix(pragma);
                continue;
            }
            size_t consumed = 0;
            standin::Outcome outcome = handle->db.ExecuteOne(text, consumed);
            if (consumed == 0) break;
            const std::string_view statement = text.substr(0, consumed);
            text.remove_prefix(consumed);
            if (outcome.changedRows) {
                handle->changes += static_cast<int>(outcome.changes);
                handle->lastStatementChanges = static_cast<int>(outcome.changes);
            }
            if (!callback || !outcome.hasColumns) continue;
            const size_t n = outcome.rows.columns.size();
            std::vector<std::string> heads;
            for (const standin::Column& c : outcome.rows.columns) heads.push_back(c.name);
            for (size_t i = 0; i < n; ++i) {
                const standin::Column& c = outcome.rows.columns[i];
                heads.push_back(!c.declared.empty() ? c.declared
                                : c.storage == standin::Value::Text || c.storage == standin::Value::Blob
                                    ? "TEXT"
                                    : "NUMERIC");
            }
            // The types follow the names when asked for, and for a SELECT.
            const bool typed = handle->showDatatypes && IsSelect(statement);
            std::vector<char*> names(2 * n + 1, nullptr);
            for (size_t i = 0; i < (typed ? 2 * n : n); ++i) names[i] = heads[i].data();
            for (const std::vector<standin::Value>& row : outcome.rows.rows) {
                std::vector<std::string> texts;
                std::vector<char*> values(n + 1, nullptr);
                texts.reserve(n);
                for (size_t i = 0; i < n; ++i) texts.push_back(row[i].AsText());
                for (size_t i = 0; i < n; ++i)
                    if (!row[i].IsNull()) values[i] = texts[i].data();
                if (callback(data, static_cast<int>(n), values.data(), names.data()) != 0) {
                    SetMessage(errmsg, ErrorTexts[SQLITE_ABORT]);
                    return SQLITE_ABORT;
                }
            }
        }
    } catch (const standin::SqlError& e) {
        SetMessage(errmsg, e.what());
        return Primary(e.code);
    }
    return SQLITE_OK;
}

STANDIN_EXPORT int sqlite_last_insert_rowid(sqlite* handle) {
    return handle ? static_cast<int>(handle->db.LastInsertRowId()) : 0;
}

STANDIN_EXPORT int sqlite_changes(sqlite* handle) { return handle ? handle->changes : 0; }

STANDIN_EXPORT int sqlite_last_statement_changes(sqlite* handle) {
    return handle ? handle->lastStatementChanges : 0;
}

STANDIN_EXPORT const char* sqlite_error_string(int code) {
    const auto index = static_cast<unsigned>(code);
    if (index < std::size(ErrorTexts)) return ErrorTexts[index];
    return "unknown error";
}

STANDIN_EXPORT void sqlite_interrupt(sqlite* handle) {
    if (handle) sqlite3_interrupt(handle->db.Handle());
}

STANDIN_EXPORT int sqlite_complete(const char* sql) { return sql ? sqlite3_complete(sql) : 0; }

STANDIN_EXPORT void sqlite_busy_handler(sqlite* handle, void* handler, void* data) {
    if (!handle) return;
    handle->busy = reinterpret_cast<int (*)(void*, const char*, int)>(handler);
    handle->busyData = data;
    sqlite3_busy_handler(handle->db.Handle(), handler ? CallBusy : nullptr, handle);
}

STANDIN_EXPORT void sqlite_busy_timeout(sqlite* handle, int ms) {
    if (handle) sqlite3_busy_timeout(handle->db.Handle(), ms);
}

// The table: a block whose first slot counts the texts, then the column
// names and the rows' values, all released by sqlite_free_table.
STANDIN_EXPORT int sqlite_get_table(sqlite* handle, const char* sql, char*** result, int* rows,
                                    int* columns, char** errmsg) {
    if (errmsg) *errmsg = nullptr;
    if (result) *result = nullptr;
    if (rows) *rows = 0;
    if (columns) *columns = 0;
    if (!handle || !sql || !result) return SQLITE_MISUSE;
    std::vector<std::string> names;
    std::vector<standin::Value> cells;
    size_t width = 0;
    bool described = false;
    std::string_view text(sql);
    try {
        while (!text.empty()) {
            size_t consumed = 0;
            standin::Outcome outcome = handle->db.ExecuteOne(text, consumed);
            if (consumed == 0) break;
            text.remove_prefix(consumed);
            if (!outcome.hasColumns) continue;
            if (!described) {
                described = true;
                width = outcome.rows.columns.size();
                for (const standin::Column& c : outcome.rows.columns) names.push_back(c.name);
            }
            if (outcome.rows.columns.size() != width) {
                SetMessage(errmsg, "sqlite_get_table() called with two or more incompatible queries");
                return SQLITE_ERROR;
            }
            for (auto& row : outcome.rows.rows)
                for (auto& cell : row) cells.push_back(std::move(cell));
        }
    } catch (const standin::SqlError& e) {
        SetMessage(errmsg, e.what());
        return Primary(e.code);
    }
    const size_t count = names.size() + cells.size();
    auto** block = static_cast<char**>(std::calloc(count + 1, sizeof(char*)));
    if (!block) return SQLITE_NOMEM;
    block[0] = reinterpret_cast<char*>(static_cast<uintptr_t>(count));
    size_t at = 1;
    for (const std::string& name : names) block[at++] = NewText(name);
    for (const standin::Value& cell : cells) {
        block[at++] = cell.IsNull() ? nullptr : NewText(cell.AsText());
    }
    *result = block + 1;
    if (rows) *rows = width ? static_cast<int>(cells.size() / width) : 0;
    if (columns) *columns = static_cast<int>(width);
    return SQLITE_OK;
}

STANDIN_EXPORT void sqlite_free_table(char** result) {
    if (!result) return;
    char** block = result - 1;
    const auto count = reinterpret_cast<uintptr_t>(block[0]);
    for (uintptr_t i = 1; i <= count; ++i) std::free(block[i]);
    std::free(block);
}

STANDIN_EXPORT void sqlite_freemem(void* pointer) { std::free(pointer); }

STANDIN_EXPORT const char* sqlite_libversion() { return "2.8.17"; }

STANDIN_EXPORT const char* sqlite_libencoding() { return "UTF-8"; }

STANDIN_EXPORT int sqlite_create_function(sqlite* handle, const char* name, int arguments,
                                          void* function, void* data) {
    if (!handle || !name) return SQLITE_MISUSE;
    auto* f = function ? new TFunction{reinterpret_cast<void (*)(sqlite_func*, int, const char**)>(function),
                                       nullptr, nullptr, data}
                       : nullptr;
    const int code = sqlite3_create_function_v2(handle->db.Handle(), name, arguments, SQLITE_UTF8, f,
                                                f ? CallFunction : nullptr, nullptr, nullptr,
                                                f ? FreeFunction : nullptr);
    return Primary(code);
}

STANDIN_EXPORT int sqlite_create_aggregate(sqlite* handle, const char* name, int arguments,
                                           void* step, void* finalize, void* data) {
    if (!handle || !name || !step != !finalize) return SQLITE_MISUSE;
    auto* f = step ? new TFunction{nullptr, reinterpret_cast<void (*)(sqlite_func*, int, const char**)>(step),
                                   reinterpret_cast<void (*)(sqlite_func*)>(finalize), data}
                   : nullptr;
    const int code = sqlite3_create_function_v2(handle->db.Handle(), name, arguments, SQLITE_UTF8, f,
                                                nullptr, f ? CallStep : nullptr, f ? CallFinal : nullptr,
                                                f ? FreeFunction : nullptr);
    return Primary(code);
}

// Every value is a text here, so the result type a function declares
// changes nothing.
STANDIN_EXPORT int sqlite_function_type(sqlite* handle, const char* name, int /*type*/) {
    return handle && name ? SQLITE_OK : SQLITE_MISUSE;
}

STANDIN_EXPORT char* sqlite_set_result_string(sqlite_func* call, const char* text, int length) {
    if (!call) return nullptr;
    if (!text) {
        sqlite3_result_null(call->context);
        return nullptr;
    }
    call->result = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    sqlite3_result_text(call->context, call->result.c_str(), static_cast<int>(call->result.size()),
                        SQLITE_TRANSIENT);
    return call->result.data();
}

STANDIN_EXPORT void sqlite_set_result_int(sqlite_func* call, int value) {
    if (call) sqlite3_result_int(call->context, value);
}

STANDIN_EXPORT void sqlite_set_result_double(sqlite_func* call, double value) {
    if (call) sqlite3_result_double(call->context, value);
}

STANDIN_EXPORT void sqlite_set_result_error(sqlite_func* call, const char* text, int length) {
    if (call) sqlite3_result_error(call->context, text ? text : "", text ? length : 0);
}

STANDIN_EXPORT void* sqlite_user_data(sqlite_func* call) {
    if (!call) return nullptr;
    return static_cast<TFunction*>(sqlite3_user_data(call->context))->data;
}

STANDIN_EXPORT void* sqlite_aggregate_context(sqlite_func* call, int bytes) {
    if (!call || bytes <= 0) return nullptr;
    return sqlite3_aggregate_context(call->context, bytes);
}

STANDIN_EXPORT int sqlite_aggregate_count(sqlite_func* call) {
    return call ? sqlite3_aggregate_count(call->context) : 0;
}

STANDIN_EXPORT int sqlite_set_authorizer(sqlite* handle, void* callback, void* data) {
    if (!handle) return SQLITE_MISUSE;
    return Primary(sqlite3_set_authorizer(
        handle->db.Handle(),
        reinterpret_cast<int (*)(void*, int, const char*, const char*, const char*, const char*)>(callback),
        data));
}

STANDIN_EXPORT void* sqlite_trace(sqlite* handle, void* callback, void* data) {
    if (!handle) return nullptr;
    return sqlite3_trace(handle->db.Handle(), reinterpret_cast<void (*)(void*, const char*)>(callback), data);
}

STANDIN_EXPORT int sqlite_compile(sqlite* handle, const char* sql, const char** tail, sqlite_vm** vm,
                                  char** errmsg) {
    if (errmsg) *errmsg = nullptr;
    if (vm) *vm = nullptr;
    if (!handle || !sql || !vm) return SQLITE_MISUSE;
    sqlite3_stmt* statement = nullptr;
    const char* rest = nullptr;
    const int code = sqlite3_prepare_v2(handle->db.Handle(), sql, -1, &statement, &rest);
    if (tail) *tail = rest;
    if (code != SQLITE_OK) {
        SetMessage(errmsg, sqlite3_errmsg(handle->db.Handle()));
        return Primary(code);
    }
    auto* made = new sqlite_vm;
    made->owner = handle;
    made->statement = statement;  // null for blanks and comments: done at once
    made->done = statement == nullptr;
    handle->changes = 0;
    *vm = made;
    return SQLITE_OK;
}

// One row: the values (null for NULL, the array null once done), then the
// names and types of the columns, valid until the next step, reset or
// finalize of the VM.
STANDIN_EXPORT int sqlite_step(sqlite_vm* vm, int* count, const char*** values, const char*** names) {
    if (!vm) return SQLITE_MISUSE;
    if (vm->error != SQLITE_OK) return SQLITE_MISUSE;
    int code = SQLITE_DONE;
    if (!vm->done) {
        code = Primary(sqlite3_step(vm->statement));
        // A busy file may be tried again; any other failure ends the run,
        // and finalize tells its code and message.
        if (code == SQLITE_BUSY) return code;
        if (code != SQLITE_ROW && code != SQLITE_DONE) {
            vm->error = code;
            vm->message = sqlite3_errmsg(vm->owner->db.Handle());
            return code == SQLITE_MISUSE ? SQLITE_MISUSE : SQLITE_ERROR;
        }
    } else if (vm->statement == nullptr) {
        if (count) *count = 0;
        if (values) *values = nullptr;
        vm->names.assign(1, nullptr);
        if (names) *names = vm->names.data();
        return SQLITE_DONE;
    } else {
        return SQLITE_MISUSE;
    }
    const bool row = code == SQLITE_ROW;
    const int n = sqlite3_column_count(vm->statement);
    const size_t columns = static_cast<size_t>(n < 0 ? 0 : n);
    vm->heads.assign(2 * columns, std::string());
    vm->typed.assign(2 * columns, true);
    vm->names.assign(2 * columns + 1, nullptr);
    for (size_t i = 0; i < columns; ++i) {
        const int c = static_cast<int>(i);
        const char* name = sqlite3_column_name(vm->statement, c);
        vm->heads[i] = name ? name : "";
        const std::optional<std::string> type = ColumnType(vm->statement, c, row);
        vm->typed[columns + i] = type.has_value();
        vm->heads[columns + i] = type.value_or("");
    }
    for (size_t i = 0; i < 2 * columns; ++i)
        if (vm->typed[i]) vm->names[i] = vm->heads[i].c_str();
    vm->texts.assign(columns, std::string());
    vm->values.assign(columns + 1, nullptr);
    if (row) {
        for (size_t i = 0; i < columns; ++i) {
            const int c = static_cast<int>(i);
            // Numbers are written as the library writes them ("%.15g").
            if (sqlite3_column_type(vm->statement, c) == SQLITE_FLOAT) {
                vm->texts[i] = standin::Value::Real(sqlite3_column_double(vm->statement, c)).AsText();
                continue;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(vm->statement, c));
            if (!text) continue;
            vm->texts[i].assign(text, static_cast<size_t>(sqlite3_column_bytes(vm->statement, c)));
        }
        for (size_t i = 0; i < columns; ++i)
            if (sqlite3_column_type(vm->statement, static_cast<int>(i)) != SQLITE_NULL)
                vm->values[i] = vm->texts[i].c_str();
    } else {
        vm->done = true;
        const int changed = sqlite3_changes(vm->owner->db.Handle());
        if (!sqlite3_stmt_readonly(vm->statement)) {
            vm->owner->changes = changed;
            vm->owner->lastStatementChanges = changed;
        }
    }
    if (count) *count = n;
    if (values) *values = row ? vm->values.data() : nullptr;
    if (names) *names = vm->names.data();
    return code;
}

// Ends the VM: the failure of its run (with its message), or 0.
STANDIN_EXPORT int sqlite_finalize(sqlite_vm* vm, char** errmsg) {
    if (errmsg) *errmsg = nullptr;
    if (!vm) return SQLITE_OK;
    const int code = vm->error;
    if (code != SQLITE_OK) SetMessage(errmsg, vm->message);
    sqlite3_finalize(vm->statement);
    delete vm;
    return code;
}

STANDIN_EXPORT int sqlite_reset(sqlite_vm* vm, char** errmsg) {
    if (errmsg) *errmsg = nullptr;
    if (!vm) return SQLITE_MISUSE;
    const int code = vm->error;
    if (code != SQLITE_OK) SetMessage(errmsg, vm->message);
    if (vm->statement) sqlite3_reset(vm->statement);
    vm->error = SQLITE_OK;
    vm->message.clear();
    vm->done = vm->statement == nullptr;
    vm->values.clear();
    vm->names.clear();
    return code;
}

// Binds a text to the index-th "?" (from 1); length counts the closing zero
// byte when there is one, a negative length reads up to it; a null value
// binds NULL. The text is always copied.
STANDIN_EXPORT int sqlite_bind(sqlite_vm* vm, int index, const char* value, int length, int /*copy*/) {
    if (!vm) return SQLITE_MISUSE;
    if (!vm->statement || index < 1 || index > sqlite3_bind_parameter_count(vm->statement))
        return SQLITE_RANGE;
    int code;
    if (!value) {
        code = sqlite3_bind_null(vm->statement, index);
    } else {
        size_t size = length < 0 ? std::strlen(value) : static_cast<size_t>(length);
        if (length > 0 && value[size - 1] == '\0') --size;
        code = sqlite3_bind_text(vm->statement, index, value, static_cast<int>(size), SQLITE_TRANSIENT);
    }
    return Primary(code);
}

STANDIN_EXPORT void sqlite_progress_handler(sqlite* handle, int count, void* callback, void* data) {
    if (handle)
        sqlite3_progress_handler(handle->db.Handle(), count, reinterpret_cast<int (*)(void*)>(callback), data);
}

STANDIN_EXPORT void* sqlite_commit_hook(sqlite* handle, void* callback, void* data) {
    if (!handle) return nullptr;
    return sqlite3_commit_hook(handle->db.Handle(), reinterpret_cast<int (*)(void*)>(callback), data);
}

}  // extern "C"
