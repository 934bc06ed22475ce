// The loader of the SQLite 3 library: it loads the library file on first use
// and binds its entry points by name into one process-wide record.
#pragma once

#include <cstdint>
#include <memory>

#include "dbc/DsPlainLoader.h"

namespace DsPlainSqLite3 {

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;
struct sqlite3_mutex;

// The library's entry points; a name the library does not export stays null.
struct TSQLite3API {
    int (*sqlite3_open)(const char* filename, sqlite3** handle) = nullptr;
    int (*sqlite3_open_v2)(const char* filename, sqlite3** handle, int flags, const char* vfs) = nullptr;
    int (*sqlite3_close)(sqlite3* handle) = nullptr;
    int (*sqlite3_column_count)(sqlite3_stmt* vm) = nullptr;
    const unsigned char* (*sqlite3_column_text)(sqlite3_stmt* vm, int column) = nullptr;
    const char* (*sqlite3_column_name)(sqlite3_stmt* vm, int column) = nullptr;
    const char* (*sqlite3_column_decltype)(sqlite3_stmt* vm, int column) = nullptr;
    int (*sqlite3_column_type)(sqlite3_stmt* vm, int column) = nullptr;
    int (*sqlite3_column_bytes)(sqlite3_stmt* vm, int column) = nullptr;
    int64_t (*sqlite3_column_int64)(sqlite3_stmt* vm, int column) = nullptr;
    double (*sqlite3_column_double)(sqlite3_stmt* vm, int column) = nullptr;
    sqlite3_value* (*sqlite3_column_value)(sqlite3_stmt* vm, int column) = nullptr;
    int (*sqlite3_value_type)(sqlite3_value* value) = nullptr;
    int64_t (*sqlite3_value_int64)(sqlite3_value* value) = nullptr;
    double (*sqlite3_value_double)(sqlite3_value* value) = nullptr;
    const unsigned char* (*sqlite3_value_text)(sqlite3_value* value) = nullptr;
    int (*sqlite3_value_bytes)(sqlite3_value* value) = nullptr;
    sqlite3* (*sqlite3_db_handle)(sqlite3_stmt* vm) = nullptr;
    sqlite3_mutex* (*sqlite3_db_mutex)(sqlite3* handle) = nullptr;
    void (*sqlite3_mutex_enter)(sqlite3_mutex* mutex) = nullptr;
    void (*sqlite3_mutex_leave)(sqlite3_mutex* mutex) = nullptr;
    int (*sqlite3_exec)(sqlite3* handle, const char* sql, int (*callback)(void*, int, char**, char**),
                        void* data, char** errmsg) = nullptr;
    int64_t (*sqlite3_last_insert_rowid)(sqlite3* handle) = nullptr;
    int (*sqlite3_changes)(sqlite3* handle) = nullptr;
    const char* (*sqlite3_errmsg)(sqlite3* handle) = nullptr;
    void (*sqlite3_interrupt)(sqlite3* handle) = nullptr;
    int (*sqlite3_complete)(const char* sql) = nullptr;
    int (*sqlite3_busy_handler)(sqlite3* handle, void* handler, void* data) = nullptr;
    int (*sqlite3_busy_timeout)(sqlite3* handle, int ms) = nullptr;
    int (*sqlite3_get_table)(sqlite3* handle, const char* sql, char*** result, int* rows,
                             int* columns, char** errmsg) = nullptr;
    void (*sqlite3_free_table)(char** result) = nullptr;
    void (*sqlite3_free)(void* pointer) = nullptr;
    const char* (*sqlite3_libversion)() = nullptr;
    void (*sqlite3_result_string)(sqlite3_context* context, const char* text, int length,
                                  void (*destructor)(void*)) = nullptr;
    void (*sqlite3_result_int)(sqlite3_context* context, int value) = nullptr;
    void (*sqlite3_result_double)(sqlite3_context* context, double value) = nullptr;
    void (*sqlite3_result_error)(sqlite3_context* context, const char* text, int length) = nullptr;
    void* (*sqlite3_user_data)(sqlite3_context* context) = nullptr;
    void* (*sqlite3_aggregate_context)(sqlite3_context* context, int bytes) = nullptr;
    int (*sqlite3_aggregate_count)(sqlite3_context* context) = nullptr;
    int (*sqlite3_set_authorizer)(sqlite3* handle, void* callback, void* data) = nullptr;
    void* (*sqlite3_trace)(sqlite3* handle, void* callback, void* data) = nullptr;
    int (*sqlite3_prepare)(sqlite3* handle, const char* sql, int length, sqlite3_stmt** vm,
                           const char** tail) = nullptr;
    int (*sqlite3_step)(sqlite3_stmt* vm) = nullptr;
    int (*sqlite3_finalize)(sqlite3_stmt* vm) = nullptr;
    int (*sqlite3_reset)(sqlite3_stmt* vm) = nullptr;
    void (*sqlite3_progress_handler)(sqlite3* handle, int count, void* callback,
                                     void* data) = nullptr;
    void* (*sqlite3_commit_hook)(sqlite3* handle, void* callback, void* data) = nullptr;
    int (*sqlite3_rekey)(sqlite3* handle, const void* key, int length) = nullptr;
    int (*sqlite3_key)(sqlite3* handle, const void* key, int length) = nullptr;
    // Compiles as sqlite3_prepare, but a statement compiled before another
    // connection changed the schema is compiled again as it steps.
    int (*sqlite3_prepare_v2)(sqlite3* handle, const char* sql, int length, sqlite3_stmt** vm,
                              const char** tail) = nullptr;
    int (*sqlite3_get_autocommit)(sqlite3* handle) = nullptr;
    int (*sqlite3_stmt_readonly)(sqlite3_stmt* vm) = nullptr;
    void* (*sqlite3_malloc)(int bytes) = nullptr;
    // Present where the library was built with its column metadata.
    const char* (*sqlite3_column_database_name)(sqlite3_stmt* vm, int column) = nullptr;
    const char* (*sqlite3_column_table_name)(sqlite3_stmt* vm, int column) = nullptr;
    const char* (*sqlite3_column_origin_name)(sqlite3_stmt* vm, int column) = nullptr;
    int (*sqlite3_table_column_metadata)(sqlite3* handle, const char* database, const char* table,
                                         const char* column, const char** declaredType,
                                         const char** collation, int* notNull, int* primaryKey,
                                         int* autoIncrement) = nullptr;
};

class TDsSQLiteNativeLibraryLoader : public TDsNativeLibraryLoader {
public:
    explicit TDsSQLiteNativeLibraryLoader(const TStringDynArray& Locations);
    ~TDsSQLiteNativeLibraryLoader() override;

    // Loads the library, then binds every entry point in list order.
    bool Load() override;

    // The entry points, null until the library is loaded.
    TSQLite3API API{};
};
using TDsSQLiteNativeLibraryLoaderPtr = std::shared_ptr<TDsSQLiteNativeLibraryLoader>;

// The one loader ("libsqlite3.so.0"), made on first use; nothing is loaded
// until a plain driver initialises. Every plain driver keeps it alive, so the
// library stays loaded while a connection may still use it.
const TDsSQLiteNativeLibraryLoaderPtr& LibraryLoader();

}  // namespace DsPlainSqLite3
