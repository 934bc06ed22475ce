// The loader of the SQLite 2.8 library: it loads the library file on first
// use and binds its entry points by name into the loader's record. No Debian
// package ships this generation; the binding is kept so that a library put on
// the loader path by hand (or named by the environment variable
// QUORVIA_SQLITE28_LIBRARY, tried first) is found, and a missing one is
// reported by the loader's "None of the dynamic libraries can be found" error.
#pragma once

#include <memory>

#include "dbc/DsPlainLoader.h"

namespace DsPlainSqLite28 {

struct sqlite;
struct sqlite_vm;
struct sqlite_func;

// The library's entry points; a name the library does not export stays null.
struct TSQLite28API {
    sqlite* (*sqlite_open)(const char* filename, int mode, char** errmsg) = nullptr;
    void (*sqlite_close)(sqlite* handle) = nullptr;
    int (*sqlite_exec)(sqlite* handle, const char* sql, int (*callback)(void*, int, char**, char**),
                       void* data, char** errmsg) = nullptr;
    int (*sqlite_last_insert_rowid)(sqlite* handle) = nullptr;
    int (*sqlite_changes)(sqlite* handle) = nullptr;
    int (*sqlite_last_statement_changes)(sqlite* handle) = nullptr;
    const char* (*sqlite_error_string)(int code) = nullptr;
    void (*sqlite_interrupt)(sqlite* handle) = nullptr;
    int (*sqlite_complete)(const char* sql) = nullptr;
    void (*sqlite_busy_handler)(sqlite* handle, void* handler, void* data) = nullptr;
    void (*sqlite_busy_timeout)(sqlite* handle, int ms) = nullptr;
    int (*sqlite_get_table)(sqlite* handle, const char* sql, char*** result, int* rows,
                            int* columns, char** errmsg) = nullptr;
    void (*sqlite_free_table)(char** result) = nullptr;
    void (*sqlite_freemem)(void* pointer) = nullptr;
    const char* (*sqlite_libversion)() = nullptr;
    const char* (*sqlite_libencoding)() = nullptr;
    int (*sqlite_create_function)(sqlite* handle, const char* name, int arguments, void* function,
                                  void* data) = nullptr;
    int (*sqlite_create_aggregate)(sqlite* handle, const char* name, int arguments, void* step,
                                   void* finalize, void* data) = nullptr;
    int (*sqlite_function_type)(sqlite* handle, const char* name, int type) = nullptr;
    char* (*sqlite_set_result_string)(sqlite_func* context, const char* text,
                                      int length) = nullptr;
    void (*sqlite_set_result_int)(sqlite_func* context, int value) = nullptr;
    void (*sqlite_set_result_double)(sqlite_func* context, double value) = nullptr;
    void (*sqlite_set_result_error)(sqlite_func* context, const char* text, int length) = nullptr;
    void* (*sqlite_user_data)(sqlite_func* context) = nullptr;
    void* (*sqlite_aggregate_context)(sqlite_func* context, int bytes) = nullptr;
    int (*sqlite_aggregate_count)(sqlite_func* context) = nullptr;
    int (*sqlite_set_authorizer)(sqlite* handle, void* callback, void* data) = nullptr;
    void* (*sqlite_trace)(sqlite* handle, void* callback, void* data) = nullptr;
    int (*sqlite_compile)(sqlite* handle, const char* sql, const char** tail, sqlite_vm** vm,
                          char** errmsg) = nullptr;
    int (*sqlite_step)(sqlite_vm* vm, int* columns, const char*** values,
                       const char*** names) = nullptr;
    int (*sqlite_finalize)(sqlite_vm* vm, char** errmsg) = nullptr;
    int (*sqlite_reset)(sqlite_vm* vm, char** errmsg) = nullptr;
    int (*sqlite_bind)(sqlite_vm* vm, int index, const char* value, int length,
                       int copy) = nullptr;
    void (*sqlite_progress_handler)(sqlite* handle, int count, void* callback,
                                    void* data) = nullptr;
    void* (*sqlite_commit_hook)(sqlite* handle, void* callback, void* data) = nullptr;
    sqlite* (*sqlite_open_encrypted)(const char* filename, const void* key, int length,
                                     int* errcode, char** errmsg) = nullptr;
    int (*sqlite_rekey)(sqlite* handle, const void* key, int length) = nullptr;
    int (*sqlite_key)(sqlite* handle, const void* key, int length) = nullptr;
};

class TDsSQLiteNativeLibraryLoader : public TDsNativeLibraryLoader {
public:
    explicit TDsSQLiteNativeLibraryLoader(const TStringDynArray& Locations);
    ~TDsSQLiteNativeLibraryLoader() override;

    // Loads the library, then binds every entry point in list order.
    bool Load() override;

    // The entry points, null until the library is loaded.
    TSQLite28API API{};
};
using TDsSQLiteNativeLibraryLoaderPtr = std::shared_ptr<TDsSQLiteNativeLibraryLoader>;

// The one loader ("libsqlite.so.0"), made on first use and kept alive by
// every plain driver.
const TDsSQLiteNativeLibraryLoaderPtr& LibraryLoader();

}  // namespace DsPlainSqLite28
