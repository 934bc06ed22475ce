/*
 * Carries the SQLite driver's calls to one of two C libraries, each reached through a table of
 * entry points held by a loader. Handles, statements and function contexts travel as untyped
 * pointers and are cast back to the library's types just before the call. A query goes through
 * Open, Compile, repeated Step and Finalize; the 3 driver can also step with StepRow and then read
 * typed cells one by one or a row at a time. Several 3 library calls are optional, so the methods
 * that use them test the table first and fall back or report that they cannot tell.
 */
#include "dbc/drivers/sqlite/DsPlainSqLiteDriver.h"

#include <cstring>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsPlainEntryPoint.h"

using namespace DsPlainSqLite28;
using namespace DsPlainSqLite3;

namespace {

// FreeMem of the 3 driver recognises this text by its address, not by its content, so
// OpenEncrypted must hand out this very array and not a literal with the same words.
constexpr char SFunctionIsNotUsed[] =
    "function is not used in the current version of the library";

// Looks the entry point up in the table of whichever driver the calling method belongs to, so it
// works only where API() is in scope. The stringised name is what the exception for a missing
// entry point reports; a plain API().name call skips that check and needs a test of its own.
#define QV_CALL(name) RequireEntryPoint(API().name, #name)

// A zero-filled array of Count text pointers.
TDsSQLiteTextArray NewTextArray(size_t Count) {
    // The closing parentheses zero the slots. Both Step methods ask for more slots than they fill
    // and rely on the rest being null as the end mark.
    return TDsSQLiteTextArray(new const char*[Count]());
}

// Indexed directly by result code, so the order is the meaning: entry 5 is the text of code 5, and
// the last entry is 26. An insertion in the middle would shift the texts of the codes after it.
constexpr const char* SQLite3ErrorTexts[] = {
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
    "file is encrypted or is not a database"};

// Nothing checks the type behind the pointer: a handle, statement or context must go back to the
// same generation of driver that produced it.
template <typename T>
T* Cast(void* Pointer) {
    return static_cast<T*>(Pointer);
}

}  // namespace

// The blanks are trimmed on the view only, and the rest must match letter for letter. " integer "
// is cut to 7 characters and matches; "INT" (3 characters) and "INTEGER(8)" (10 characters)
// already fail on length.
bool IsSQLiteIntegerKeyType(std::string_view Declared) {
    constexpr std::string_view Integer = "INTEGER";
    while (!Declared.empty() && (Declared.front() == ' ' || Declared.front() == '\t')) Declared.remove_prefix(1);
    while (!Declared.empty() && (Declared.back() == ' ' || Declared.back() == '\t')) Declared.remove_suffix(1);
    // Equal lengths also keep the index in the loop below within Declared.
    if (Declared.size() != Integer.size()) return false;
    for (size_t i = 0; i < Integer.size(); ++i) {
        char c = Declared[i];
        // Only ASCII letters are folded, by hand, so the result does not depend on the process
        // locale.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != Integer[i]) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// TDsSQLite28PlainDriver

TDsSQLite28PlainDriver::TDsSQLite28PlainDriver() : FLoader(DsPlainSqLite28::LibraryLoader()) {}

std::string TDsSQLite28PlainDriver::GetProtocol() { return "sqlite-2.8"; }
std::string TDsSQLite28PlainDriver::GetDescription() {
    return "Native Plain Driver for SQLite 2.8";
}
void TDsSQLite28PlainDriver::Initialize() { FLoader->LoadIfNeeded(); }

Psqlite TDsSQLite28PlainDriver::Open(const char* FileName, int Mode, char*& ErrorMessage) {
    return QV_CALL(sqlite_open)(FileName, Mode, &ErrorMessage);
}

void TDsSQLite28PlainDriver::Close(Psqlite Handle) { QV_CALL(sqlite_close)(Cast<sqlite>(Handle)); }

// A callback that returns non-zero stops the query, and the library then answers code 4 (abort).
int TDsSQLite28PlainDriver::Execute(Psqlite Handle, const char* SQL,
                                    TDsSQLiteExecCallback Callback, void* CallbackData,
                                    char*& ErrorMessage) {
    return QV_CALL(sqlite_exec)(Cast<sqlite>(Handle), SQL, Callback, CallbackData, &ErrorMessage);
}

int64_t TDsSQLite28PlainDriver::LastInsertRowId(Psqlite Handle) {
    return QV_CALL(sqlite_last_insert_rowid)(Cast<sqlite>(Handle));
}

int TDsSQLite28PlainDriver::Changes(Psqlite Handle) {
    return QV_CALL(sqlite_changes)(Cast<sqlite>(Handle));
}

int TDsSQLite28PlainDriver::LastStatementChanges(Psqlite Handle) {
    return QV_CALL(sqlite_last_statement_changes)(Cast<sqlite>(Handle));
}

const char* TDsSQLite28PlainDriver::ErrorString(int Code) {
    return QV_CALL(sqlite_error_string)(Code);
}

void TDsSQLite28PlainDriver::Interrupt(Psqlite Handle) {
    QV_CALL(sqlite_interrupt)(Cast<sqlite>(Handle));
}

int TDsSQLite28PlainDriver::Complete(const char* SQL) { return QV_CALL(sqlite_complete)(SQL); }

void TDsSQLite28PlainDriver::BusyHandler(Psqlite Handle, void* Handler, void* UserData) {
    QV_CALL(sqlite_busy_handler)(Cast<sqlite>(Handle), Handler, UserData);
}

// The library keeps one busy handler for a connection and the timeout is built on it, so this call
// replaces a handler set by BusyHandler, and the other way round. Zero or a negative time removes
// the handler.
void TDsSQLite28PlainDriver::BusyTimeout(Psqlite Handle, int Milliseconds) {
    QV_CALL(sqlite_busy_timeout)(Cast<sqlite>(Handle), Milliseconds);
}

// Table receives one flat array with the column names as its first row, so it holds (RowCount + 1)
// * ColumnCount pointers: 2 rows of 3 columns give 9, and the first data cell is Table[3]. It is
// released with FreeTable, not FreeMem, because the texts inside it have to go as well.
int TDsSQLite28PlainDriver::GetTable(Psqlite Handle, const char* SQL, char**& Table,
                                     int& RowCount, int& ColumnCount, char*& ErrorMessage) {
    return QV_CALL(sqlite_get_table)(Cast<sqlite>(Handle), SQL, &Table, &RowCount, &ColumnCount,
                                     &ErrorMessage);
}

void TDsSQLite28PlainDriver::FreeTable(char** Table) { QV_CALL(sqlite_free_table)(Table); }
void TDsSQLite28PlainDriver::FreeMem(void* Pointer) { QV_CALL(sqlite_freemem)(Pointer); }
const char* TDsSQLite28PlainDriver::LibVersion() { return QV_CALL(sqlite_libversion)(); }
const char* TDsSQLite28PlainDriver::LibEncoding() { return QV_CALL(sqlite_libencoding)(); }

int TDsSQLite28PlainDriver::CreateFunction(Psqlite Handle, const char* Name, int ArgumentCount,
                                           void* Function, void* UserData) {
    return QV_CALL(sqlite_create_function)(Cast<sqlite>(Handle), Name, ArgumentCount, Function,
                                           UserData);
}

int TDsSQLite28PlainDriver::CreateAggregate(Psqlite Handle, const char* Name, int ArgumentCount,
                                            void* StepFunction, void* FinalFunction,
                                            void* UserData) {
    return QV_CALL(sqlite_create_aggregate)(Cast<sqlite>(Handle), Name, ArgumentCount, StepFunction,
                                            FinalFunction, UserData);
}

int TDsSQLite28PlainDriver::FunctionType(Psqlite Handle, const char* Name, int DataType) {
    return QV_CALL(sqlite_function_type)(Cast<sqlite>(Handle), Name, DataType);
}

const char* TDsSQLite28PlainDriver::SetResultString(Psqlite_func Context, const char* Text,
                                                    int Length) {
    return QV_CALL(sqlite_set_result_string)(Cast<sqlite_func>(Context), Text, Length);
}

void TDsSQLite28PlainDriver::SetResultInt(Psqlite_func Context, int Value) {
    QV_CALL(sqlite_set_result_int)(Cast<sqlite_func>(Context), Value);
}

void TDsSQLite28PlainDriver::SetResultDouble(Psqlite_func Context, double Value) {
    QV_CALL(sqlite_set_result_double)(Cast<sqlite_func>(Context), Value);
}

void TDsSQLite28PlainDriver::SetResultError(Psqlite_func Context, const char* Text, int Length) {
    QV_CALL(sqlite_set_result_error)(Cast<sqlite_func>(Context), Text, Length);
}

void* TDsSQLite28PlainDriver::UserData(Psqlite_func Context) {
    return QV_CALL(sqlite_user_data)(Cast<sqlite_func>(Context));
}

void* TDsSQLite28PlainDriver::AggregateContext(Psqlite_func Context, int ByteCount) {
    return QV_CALL(sqlite_aggregate_context)(Cast<sqlite_func>(Context), ByteCount);
}

int TDsSQLite28PlainDriver::AggregateCount(Psqlite_func Context) {
    return QV_CALL(sqlite_aggregate_count)(Cast<sqlite_func>(Context));
}

int TDsSQLite28PlainDriver::SetAuthorizer(Psqlite Handle, void* Callback, void* UserData) {
    return QV_CALL(sqlite_set_authorizer)(Cast<sqlite>(Handle), Callback, UserData);
}

// The returned pointer is the user data of the callback that was registered before, which lets a
// caller put the earlier one back.
void* TDsSQLite28PlainDriver::Trace(Psqlite Handle, void* Callback, void* UserData) {
    return QV_CALL(sqlite_trace)(Cast<sqlite>(Handle), Callback, UserData);
}

// Tail is set to the text after the first statement, so a caller runs a script by compiling again
// from Tail.
int TDsSQLite28PlainDriver::Compile(Psqlite Handle, const char* SQL, int /*Length*/,
                                    const char*& Tail, Psqlite_vm& VM, char*& ErrorMessage) {
    // The library wants the address of a typed pointer, which the untyped VM reference cannot
    // give, so a local takes the result. VM is written after a failure too and is then null.
    sqlite_vm* vm = nullptr;
    const int code = QV_CALL(sqlite_compile)(Cast<sqlite>(Handle), SQL, &Tail, &vm, &ErrorMessage);
    VM = vm;
    return code;
}

// The library's arrays are its own and change with the next step, so the pointers are copied into
// arrays for the caller. The texts themselves are not copied.
int TDsSQLite28PlainDriver::Step(Psqlite_vm VM, int& ColumnCount, TDsSQLiteTextArray& Values,
                                 TDsSQLiteTextArray& ColumnNames) {
    int count = 0;
    const char** values = nullptr;
    const char** names = nullptr;
    const int code = QV_CALL(sqlite_step)(Cast<sqlite_vm>(VM), &count, &values, &names);
    // Any other code, such as 5 for a locked database, returns before an out-parameter is written,
    // so the caller still has what it had from the previous step.
    if (code != SQLiteResultRow && code != SQLiteResultDone) return code;
    // A negative count would turn into a huge size once converted, so it counts as 0 for the
    // arrays.
    const size_t n = static_cast<size_t>(count < 0 ? 0 : count);
    ColumnCount = count;
    if (values) {
        // One slot more than there are columns, which leaves the closing null. With 3 columns
        // there are 4 slots and the last stays null.
        Values = NewTextArray(n + 1);
        std::memcpy(Values.get(), values, n * sizeof(const char*));
    } else {
        Values.reset();
    }
    // The library lists the names first and the declared types right after them, hence twice the
    // count. With 3 columns there are 8 slots: 0 to 2 hold names, 3 to 5 types, and 6 and 7 stay
    // null. The array is made even when the library gives no names, so ColumnNames is not null
    // after code 100 or 101.
    ColumnNames = NewTextArray(2 * n + 2);
    if (names) std::memcpy(ColumnNames.get(), names, 2 * n * sizeof(const char*));
    return code;
}

int TDsSQLite28PlainDriver::Finalize(Psqlite_vm VM, char*& ErrorMessage) {
    return QV_CALL(sqlite_finalize)(Cast<sqlite_vm>(VM), &ErrorMessage);
}

int TDsSQLite28PlainDriver::Reset(Psqlite_vm VM, char*& ErrorMessage) {
    return QV_CALL(sqlite_reset)(Cast<sqlite_vm>(VM), &ErrorMessage);
}

// Index counts parameters from 1. With Copy at 0 the library keeps just the pointer, so Value must
// stay valid and unchanged while it is bound; any other Copy makes it take a copy.
int TDsSQLite28PlainDriver::Bind(Psqlite_vm VM, int Index, const char* Value, int Length,
                                 int Copy) {
    return QV_CALL(sqlite_bind)(Cast<sqlite_vm>(VM), Index, Value, Length, Copy);
}

void TDsSQLite28PlainDriver::ProgressHandler(Psqlite Handle, int Count, void* Callback,
                                             void* UserData) {
    QV_CALL(sqlite_progress_handler)(Cast<sqlite>(Handle), Count, Callback, UserData);
}

void* TDsSQLite28PlainDriver::CommitHook(Psqlite Handle, void* Callback, void* UserData) {
    return QV_CALL(sqlite_commit_hook)(Cast<sqlite>(Handle), Callback, UserData);
}

Psqlite TDsSQLite28PlainDriver::OpenEncrypted(const char* FileName, const void* Key,
                                              int KeyLength, int& ErrorCode,
                                              char*& ErrorMessage) {
    // Without the entry point the answer is null, and ErrorCode and ErrorMessage keep what the
    // caller put in them.
    if (!API().sqlite_open_encrypted) return nullptr;
    return API().sqlite_open_encrypted(FileName, Key, KeyLength, &ErrorCode, &ErrorMessage);
}

int TDsSQLite28PlainDriver::ReKey(Psqlite Handle, const void* Key, int KeyLength) {
    if (!API().sqlite_rekey) return SQLiteResultOk;
    return API().sqlite_rekey(Cast<sqlite>(Handle), Key, KeyLength);
}

int TDsSQLite28PlainDriver::Key(Psqlite Handle, const void* Key, int KeyLength) {
    if (!API().sqlite_key) return SQLiteResultOk;
    return API().sqlite_key(Cast<sqlite>(Handle), Key, KeyLength);
}

// ---------------------------------------------------------------------------
// TDsSQLite3PlainDriver

TDsSQLite3PlainDriver::TDsSQLite3PlainDriver() : FLoader(DsPlainSqLite3::LibraryLoader()) {}

std::string TDsSQLite3PlainDriver::GetProtocol() { return "sqlite-3"; }
std::string TDsSQLite3PlainDriver::GetDescription() { return "Native Plain Driver for SQLite 3"; }
void TDsSQLite3PlainDriver::Initialize() { FLoader->LoadIfNeeded(); }

Psqlite TDsSQLite3PlainDriver::Open(const char* FileName, int /*Mode*/, char*& /*ErrorMessage*/) {
    sqlite3* handle = nullptr;
    // A connection is used by one thread at a time (none of the driver's
    // objects is synchronised), so the library need not lock it for every
    // call: read-write, created when missing, as the plain open does, but
    // without the connection's mutex.
    constexpr int ReadWrite = 0x2, Create = 0x4, NoMutex = 0x8000;
    // The flags add up to 0x8006. An older library without the v2 call opens through the plain
    // one, and the connection may then have a mutex. This is why ReadCells and UnlockedCellCalls
    // ask for the mutex instead of assuming there is none.
    const int code = API().sqlite3_open_v2
                         ? API().sqlite3_open_v2(FileName, &handle, ReadWrite | Create | NoMutex, nullptr)
                         : QV_CALL(sqlite3_open)(FileName, &handle);
    if (code != SQLiteResultOk) {
        // The library makes a handle even for a file it cannot open; it is
        // of no use and is released here.
        if (handle) QV_CALL(sqlite3_close)(handle);
        return nullptr;
    }
    return handle;
}

void TDsSQLite3PlainDriver::Close(Psqlite Handle) { QV_CALL(sqlite3_close)(Cast<sqlite3>(Handle)); }

int TDsSQLite3PlainDriver::Execute(Psqlite Handle, const char* SQL,
                                   TDsSQLiteExecCallback Callback, void* CallbackData,
                                   char*& ErrorMessage) {
    // Cleared before the entry point is looked up, so that even when the lookup raises, the caller
    // holds no stale pointer that it might pass to FreeMem.
    ErrorMessage = nullptr;
    return QV_CALL(sqlite3_exec)(Cast<sqlite3>(Handle), SQL, Callback, CallbackData, &ErrorMessage);
}

int64_t TDsSQLite3PlainDriver::LastInsertRowId(Psqlite Handle) {
    return QV_CALL(sqlite3_last_insert_rowid)(Cast<sqlite3>(Handle));
}

int TDsSQLite3PlainDriver::Changes(Psqlite Handle) {
    return QV_CALL(sqlite3_changes)(Cast<sqlite3>(Handle));
}

int TDsSQLite3PlainDriver::LastStatementChanges(Psqlite /*Handle*/) { return SQLiteResultMisuse; }

const char* TDsSQLite3PlainDriver::ErrorString(int Code) {
    // The unsigned conversion covers negative codes with the same single test: -1 becomes the
    // largest value and falls outside the table. So do 100 and 101, and extended codes such as
    // 2067, which all give "unknown error".
    const auto index = static_cast<unsigned int>(Code);
    if (index < std::size(SQLite3ErrorTexts)) return SQLite3ErrorTexts[index];
    return "unknown error";
}

void TDsSQLite3PlainDriver::Interrupt(Psqlite Handle) {
    QV_CALL(sqlite3_interrupt)(Cast<sqlite3>(Handle));
}

int TDsSQLite3PlainDriver::Complete(const char* SQL) { return QV_CALL(sqlite3_complete)(SQL); }

void TDsSQLite3PlainDriver::BusyHandler(Psqlite Handle, void* Handler, void* UserData) {
    QV_CALL(sqlite3_busy_handler)(Cast<sqlite3>(Handle), Handler, UserData);
}

void TDsSQLite3PlainDriver::BusyTimeout(Psqlite Handle, int Milliseconds) {
    QV_CALL(sqlite3_busy_timeout)(Cast<sqlite3>(Handle), Milliseconds);
}

int TDsSQLite3PlainDriver::GetTable(Psqlite Handle, const char* SQL, char**& Table,
                                    int& RowCount, int& ColumnCount, char*& ErrorMessage) {
    return QV_CALL(sqlite3_get_table)(Cast<sqlite3>(Handle), SQL, &Table, &RowCount, &ColumnCount,
                                      &ErrorMessage);
}

void TDsSQLite3PlainDriver::FreeTable(char** Table) { QV_CALL(sqlite3_free_table)(Table); }

void TDsSQLite3PlainDriver::FreeMem(void* Pointer) {
    // OpenEncrypted hands out a constant array as its message. Receivers release messages without
    // knowing where they came from, and passing that array to the library's free would corrupt its
    // heap.
    if (Pointer == static_cast<const void*>(SFunctionIsNotUsed)) return;
    QV_CALL(sqlite3_free)(Pointer);
}

const char* TDsSQLite3PlainDriver::LibVersion() { return QV_CALL(sqlite3_libversion)(); }
const char* TDsSQLite3PlainDriver::LibEncoding() { return nullptr; }

int TDsSQLite3PlainDriver::CreateFunction(Psqlite, const char*, int, void*, void*) {
    return SQLiteResultMisuse;
}

int TDsSQLite3PlainDriver::CreateAggregate(Psqlite, const char*, int, void*, void*, void*) {
    return SQLiteResultMisuse;
}

int TDsSQLite3PlainDriver::FunctionType(Psqlite, const char*, int) { return SQLiteResultMisuse; }

const char* TDsSQLite3PlainDriver::SetResultString(Psqlite_func Context, const char* Text,
                                                   int Length) {
    // The null destructor tells the library that the text is constant: it keeps the pointer and
    // makes no copy. Text must therefore outlive the library's use of the result, so a local
    // buffer of the user function will not do. The 3 call returns nothing, hence the null answer.
    QV_CALL(sqlite3_result_string)(Cast<sqlite3_context>(Context), Text, Length, nullptr);
    return nullptr;
}

void TDsSQLite3PlainDriver::SetResultInt(Psqlite_func Context, int Value) {
    QV_CALL(sqlite3_result_int)(Cast<sqlite3_context>(Context), Value);
}

void TDsSQLite3PlainDriver::SetResultDouble(Psqlite_func Context, double Value) {
    QV_CALL(sqlite3_result_double)(Cast<sqlite3_context>(Context), Value);
}

void TDsSQLite3PlainDriver::SetResultError(Psqlite_func Context, const char* Text, int Length) {
    QV_CALL(sqlite3_result_error)(Cast<sqlite3_context>(Context), Text, Length);
}

void* TDsSQLite3PlainDriver::UserData(Psqlite_func Context) {
    return QV_CALL(sqlite3_user_data)(Cast<sqlite3_context>(Context));
}

// The first call within a group gives a zeroed block of ByteCount bytes, and later calls in the
// same group give the same block. The library owns and frees it, so it must not go to FreeMem.
void* TDsSQLite3PlainDriver::AggregateContext(Psqlite_func Context, int ByteCount) {
    return QV_CALL(sqlite3_aggregate_context)(Cast<sqlite3_context>(Context), ByteCount);
}

int TDsSQLite3PlainDriver::AggregateCount(Psqlite_func Context) {
    return QV_CALL(sqlite3_aggregate_count)(Cast<sqlite3_context>(Context));
}

int TDsSQLite3PlainDriver::SetAuthorizer(Psqlite Handle, void* Callback, void* UserData) {
    return QV_CALL(sqlite3_set_authorizer)(Cast<sqlite3>(Handle), Callback, UserData);
}

void* TDsSQLite3PlainDriver::Trace(Psqlite Handle, void* Callback, void* UserData) {
    return QV_CALL(sqlite3_trace)(Cast<sqlite3>(Handle), Callback, UserData);
}

// Tail is left as the caller set it, so only the first statement of SQL is compiled and the caller
// cannot learn from here where the next begins. SQL of nothing but blanks or comments gives code 0
// with a null VM.
int TDsSQLite3PlainDriver::Compile(Psqlite Handle, const char* SQL, int /*Length*/,
                                   const char*& /*Tail*/, Psqlite_vm& VM, char*& ErrorMessage) {
    sqlite3_stmt* vm = nullptr;
    const int code = API().sqlite3_prepare_v2
                         ? API().sqlite3_prepare_v2(Cast<sqlite3>(Handle), SQL, -1, &vm, nullptr)
                         : QV_CALL(sqlite3_prepare)(Cast<sqlite3>(Handle), SQL, -1, &vm, nullptr);
    VM = vm;
    // Fetched at once, because the library's message describes its latest call on the handle and
    // another call could replace it.
    ErrorMessage = code == SQLiteResultOk ? nullptr : LastErrorMessage(Handle);
    return code;
}

char* TDsSQLite3PlainDriver::LastErrorMessage(Psqlite Handle) {
    const auto& api = API();
    // The free call is required too, although it is not used here: without it the caller would
    // have no way to release the copy through FreeMem.
    if (!Handle || !api.sqlite3_errmsg || !api.sqlite3_malloc || !api.sqlite3_free) return nullptr;
    const char* text = api.sqlite3_errmsg(Cast<sqlite3>(Handle));
    if (!text) return nullptr;
    // A copy (of a bounded length): the library's text goes with the next
    // call on the handle.
    constexpr size_t Longest = 4096;
    const size_t length = strnlen(text, Longest);
    // Taken from the library's own allocator because FreeMem returns it with sqlite3_free; memory
    // from new or malloc would not match. The extra byte holds the closing zero, so the block is
    // at most 4097 bytes.
    auto* copy = static_cast<char*>(api.sqlite3_malloc(static_cast<int>(length + 1)));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

int TDsSQLite3PlainDriver::InTransaction(Psqlite Handle) {
    const auto& api = API();
    if (!Handle || !api.sqlite3_get_autocommit) return -1;
    // The library answers the opposite question, whether each statement commits by itself, so its
    // non-zero becomes 0 and its zero becomes 1.
    return api.sqlite3_get_autocommit(Cast<sqlite3>(Handle)) ? 0 : 1;
}

bool TDsSQLite3PlainDriver::StatementWrites(Psqlite_vm VM) {
    const auto& api = API();
    // A null VM or a library without the call gives false, so false means "not known to write" and
    // not "known to only read".
    return VM && api.sqlite3_stmt_readonly && !api.sqlite3_stmt_readonly(Cast<sqlite3_stmt>(VM));
}

// Steps once and then builds, from single column calls, the arrays that the 2.8 library hands out
// ready-made. The new arrays stay local until they are complete: if an entry point is missing
// halfway and the lookup raises, Values and ColumnNames keep their old content, though ColumnCount
// is already set.
int TDsSQLite3PlainDriver::Step(Psqlite_vm VM, int& ColumnCount, TDsSQLiteTextArray& Values,
                                TDsSQLiteTextArray& ColumnNames) {
    auto* vm = Cast<sqlite3_stmt>(VM);
    const int code = QV_CALL(sqlite3_step)(vm);
    if (code != SQLiteResultRow && code != SQLiteResultDone) return code;
    const int count = QV_CALL(sqlite3_column_count)(vm);
    const size_t n = static_cast<size_t>(count < 0 ? 0 : count);
    ColumnCount = count;
    // After code 101 there is no current row to read, so Values ends up null while the names and
    // types are still delivered.
    TDsSQLiteTextArray values = code == SQLiteResultRow ? NewTextArray(n + 1) : nullptr;
    TDsSQLiteTextArray names = NewTextArray(2 * n + 2);
    // Without typed calls nobody reads the cell again by its class, so a BLOB cell then goes
    // through the text call like the others.
    const bool typed = HasTypedColumns();
    for (size_t i = 0; i < n; ++i) {
        const int column = static_cast<int>(i);
        // Asking a BLOB cell for its text would turn it into a text cell for
        // the typed reads that follow.
        if (values && typed && API().sqlite3_column_type(vm, column) == SQLiteBlob)
            values[i] = "";
        else if (values)
            values[i] = reinterpret_cast<const char*>(QV_CALL(sqlite3_column_text)(vm, column));
        // Names fill the first half and declared types the second. For columns id and name
        // declared INTEGER and TEXT, slots 0 and 1 hold the names, 2 and 3 the types, and 4 and 5
        // stay null. An expression has no declared type and leaves a null in its slot.
        names[i] = QV_CALL(sqlite3_column_name)(vm, column);
        names[n + i] = QV_CALL(sqlite3_column_decltype)(vm, column);
    }
    Values = std::move(values);
    ColumnNames = std::move(names);
    return code;
}

// The condition for StepRow and the typed column methods together. The byte count call is not part
// of it, since ColumnBytes has an answer of its own when that call is missing.
bool TDsSQLite3PlainDriver::HasTypedColumns() {
    const auto& api = API();
    return api.sqlite3_column_type && api.sqlite3_column_int64 && api.sqlite3_column_double &&
           api.sqlite3_column_text && api.sqlite3_step;
}

int TDsSQLite3PlainDriver::StepRow(Psqlite_vm VM) {
    return QV_CALL(sqlite3_step)(Cast<sqlite3_stmt>(VM));
}

int TDsSQLite3PlainDriver::ColumnType(Psqlite_vm VM, int Column) {
    // This and the next three methods call through the table without a check, to keep the cost of
    // each cell low. A caller must have had true from HasTypedColumns first; otherwise the pointer
    // may be null.
    return API().sqlite3_column_type(Cast<sqlite3_stmt>(VM), Column);
}

int64_t TDsSQLite3PlainDriver::ColumnInt64(Psqlite_vm VM, int Column) {
    return API().sqlite3_column_int64(Cast<sqlite3_stmt>(VM), Column);
}

double TDsSQLite3PlainDriver::ColumnDouble(Psqlite_vm VM, int Column) {
    return API().sqlite3_column_double(Cast<sqlite3_stmt>(VM), Column);
}

const char* TDsSQLite3PlainDriver::ColumnText(Psqlite_vm VM, int Column) {
    return reinterpret_cast<const char*>(API().sqlite3_column_text(Cast<sqlite3_stmt>(VM), Column));
}

int TDsSQLite3PlainDriver::ColumnBytes(Psqlite_vm VM, int Column) {
    const auto& api = API();
    return api.sqlite3_column_bytes ? api.sqlite3_column_bytes(Cast<sqlite3_stmt>(VM), Column) : 0;
}

// Count is not checked against the row's columns, and Cells must have room for Count entries. Only
// the field that belongs to a cell's class is written, so in an array reused from row to row the
// others keep older values: for SQL NULL only Type changes. Readers must look at Type first.
bool TDsSQLite3PlainDriver::ReadCells(Psqlite_vm VM, int Count, TDsSQLiteCell* Cells) {
    const auto& api = API();
    // All calls are tested before anything is read, so false means that Cells is untouched. The
    // length call is missing from the test because strlen can stand in for it below.
    if (!api.sqlite3_column_value || !api.sqlite3_value_type || !api.sqlite3_value_int64 ||
        !api.sqlite3_value_double || !api.sqlite3_value_text || !api.sqlite3_db_handle ||
        !api.sqlite3_db_mutex || !api.sqlite3_mutex_enter || !api.sqlite3_mutex_leave)
        return false;
    auto* vm = Cast<sqlite3_stmt>(VM);
    // The values of a row are the library's own: read with the connection
    // held, as its column calls read them, but taken once for the row.
    // (A connection opened without its mutex has none to take.)
    sqlite3_mutex* mutex = api.sqlite3_db_mutex(api.sqlite3_db_handle(vm));
    // Enter and leave are paired by hand. A return or an exception between them would leave the
    // connection locked, so the loop must not gain either.
    if (mutex) api.sqlite3_mutex_enter(mutex);
    for (int i = 0; i < Count; ++i) {
        TDsSQLiteCell& cell = Cells[i];
        sqlite3_value* value = api.sqlite3_column_value(vm, i);
        // The class is read before the value, because asking for the text may convert the value
        // and its class would then no longer be reliable.
        cell.Type = api.sqlite3_value_type(value);
        switch (cell.Type) {
            case SQLiteInteger: cell.Integer = api.sqlite3_value_int64(value); break;
            case SQLiteFloat: cell.Real = api.sqlite3_value_double(value); break;
            case SQLiteText:
            case SQLiteBlob:
                // The length after the text, as the library asks.
                cell.Text = reinterpret_cast<const char*>(api.sqlite3_value_text(value));
                // Where the library cannot give a length, strlen takes its place and stops at the
                // first zero byte. A null text counts as length 0.
                cell.Length = !cell.Text                  ? 0
                              : api.sqlite3_value_bytes ? api.sqlite3_value_bytes(value)
                                                        : static_cast<int>(std::strlen(cell.Text));
                break;
            default: break;
        }
    }
    if (mutex) api.sqlite3_mutex_leave(mutex);
    return true;
}

const TSQLite3API* TDsSQLite3PlainDriver::UnlockedCellCalls(Psqlite_vm VM) {
    const auto& api = API();
    if (!api.sqlite3_column_value || !api.sqlite3_value_type || !api.sqlite3_value_int64 ||
        !api.sqlite3_value_double || !api.sqlite3_value_text || !api.sqlite3_value_bytes ||
        !api.sqlite3_db_handle || !api.sqlite3_db_mutex)
        return nullptr;
    // The result points at the loader's own table and is not a copy, so it must not be used after
    // the loader is gone. Unlike ReadCells, the test above insists on the length call, because the
    // reader's own loop has no strlen to fall back on here.
    return api.sqlite3_db_mutex(api.sqlite3_db_handle(Cast<sqlite3_stmt>(VM))) ? nullptr : &api;
}

bool TDsSQLite3PlainDriver::TellsIntegerKeys() {
    const auto& api = API();
    return api.sqlite3_column_database_name && api.sqlite3_column_table_name && api.sqlite3_column_origin_name &&
           api.sqlite3_table_column_metadata && api.sqlite3_db_handle;
}

bool TDsSQLite3PlainDriver::ColumnIsIntegerKey(Psqlite_vm VM, int Column) {
    // Testing the whole set once lets the calls below go through the table unchecked.
    if (!VM || !TellsIntegerKeys()) return false;
    const auto& api = API();
    auto* vm = Cast<sqlite3_stmt>(VM);
    // A column of no table (an expression) has no origin.
    const char* database = api.sqlite3_column_database_name(vm, Column);
    const char* table = api.sqlite3_column_table_name(vm, Column);
    const char* origin = api.sqlite3_column_origin_name(vm, Column);
    if (!database || !table || !origin) return false;
    const char* declared = nullptr;
    const char* collation = nullptr;
    int notNull = 0, primaryKey = 0, autoIncrement = 0;
    // The origin names are the real ones behind any alias, so for SELECT id AS x the lookup is
    // made for id. Any failure of the lookup counts as "not an integer key".
    if (api.sqlite3_table_column_metadata(api.sqlite3_db_handle(vm), database, table, origin, &declared, &collation,
                                          &notNull, &primaryKey, &autoIncrement) != SQLiteResultOk)
        return false;
    // Both conditions are needed: a key declared INT is refused, since only the exact type INTEGER
    // makes a single key column stand for the row id, and an INTEGER column outside the key is
    // refused as well.
    return primaryKey != 0 && declared && IsSQLiteIntegerKeyType(declared);
}

// The statement is gone whatever the code says; an error code here repeats the failure of its last
// step. ErrorMessage is null even then, and the text can be had from LastErrorMessage with the
// connection's handle.
int TDsSQLite3PlainDriver::Finalize(Psqlite_vm VM, char*& ErrorMessage) {
    const int code = QV_CALL(sqlite3_finalize)(Cast<sqlite3_stmt>(VM));
    ErrorMessage = nullptr;
    return code;
}

int TDsSQLite3PlainDriver::Reset(Psqlite_vm VM, char*& ErrorMessage) {
    const int code = QV_CALL(sqlite3_reset)(Cast<sqlite3_stmt>(VM));
    ErrorMessage = nullptr;
    return code;
}

int TDsSQLite3PlainDriver::Bind(Psqlite_vm, int, const char*, int, int) { return SQLiteResultMisuse; }

void TDsSQLite3PlainDriver::ProgressHandler(Psqlite Handle, int Count, void* Callback,
                                            void* UserData) {
    QV_CALL(sqlite3_progress_handler)(Cast<sqlite3>(Handle), Count, Callback, UserData);
}

// As with Trace, the pointer returned is the user data of the hook that this one replaces. A hook
// that returns non-zero turns the commit into a rollback.
void* TDsSQLite3PlainDriver::CommitHook(Psqlite Handle, void* Callback, void* UserData) {
    return QV_CALL(sqlite3_commit_hook)(Cast<sqlite3>(Handle), Callback, UserData);
}

Psqlite TDsSQLite3PlainDriver::OpenEncrypted(const char*, const void*, int, int& ErrorCode,
                                             char*& ErrorMessage) {
    ErrorCode = SQLiteResultMisuse;
    // The cast only fits the out-parameter's type. The text is constant, so the receiver may read
    // it and pass it to FreeMem but must not write to it.
    ErrorMessage = const_cast<char*>(SFunctionIsNotUsed);
    return nullptr;
}

int TDsSQLite3PlainDriver::ReKey(Psqlite Handle, const void* Key, int KeyLength) {
    if (!API().sqlite3_rekey) return SQLiteResultOk;
    return API().sqlite3_rekey(Cast<sqlite3>(Handle), Key, KeyLength);
}

int TDsSQLite3PlainDriver::Key(Psqlite Handle, const void* Key, int KeyLength) {
    if (!API().sqlite3_key) return SQLiteResultOk;
    return API().sqlite3_key(Cast<sqlite3>(Handle), Key, KeyLength);
}
