/*
 * Gives the driver its SQLite 3 functions through pointers looked up at run time instead of
 * linking to the library. The shared loader object owns the loaded library together with the table
 * of pointers, and a load refills that table from scratch. Callers reach the functions through
 * this table, so it must be filled before the first call and outlive the last.
 */
#include "dbc/drivers/sqlite/DsPlainSqLite3.h"

namespace DsPlainSqLite3 {

TDsSQLiteNativeLibraryLoader::TDsSQLiteNativeLibraryLoader(const TStringDynArray& Locations)
    : TDsNativeLibraryLoader(Locations) {}

TDsSQLiteNativeLibraryLoader::~TDsSQLiteNativeLibraryLoader() {
    // The pointers go first, because unloading the library makes their addresses invalid.
    API = {};
    FreeNativeLibrary();
}

bool TDsSQLiteNativeLibraryLoader::Load() {
    const bool result = TDsNativeLibraryLoader::Load();
    TSQLite3API& e = API;
    // Starts from an empty table, so no address from an earlier load survives beside the new ones.
    e = {};
// Expands to the field and its name as text; a new entry point therefore needs a field in the
// record, named as the symbol, and a line here.
#define QV_BIND(name) BindAddress(e.name, #name)
    QV_BIND(sqlite3_open);
    QV_BIND(sqlite3_open_v2);
    QV_BIND(sqlite3_close);
    QV_BIND(sqlite3_column_count);
    QV_BIND(sqlite3_column_text);
    QV_BIND(sqlite3_column_name);
    QV_BIND(sqlite3_column_decltype);
    QV_BIND(sqlite3_column_type);
    QV_BIND(sqlite3_column_bytes);
    QV_BIND(sqlite3_column_int64);
    QV_BIND(sqlite3_column_double);
    QV_BIND(sqlite3_column_value);
    QV_BIND(sqlite3_value_type);
    QV_BIND(sqlite3_value_int64);
    QV_BIND(sqlite3_value_double);
    QV_BIND(sqlite3_value_text);
    QV_BIND(sqlite3_value_bytes);
    QV_BIND(sqlite3_db_handle);
    QV_BIND(sqlite3_db_mutex);
    QV_BIND(sqlite3_mutex_enter);
    QV_BIND(sqlite3_mutex_leave);
    QV_BIND(sqlite3_exec);
    QV_BIND(sqlite3_last_insert_rowid);
    QV_BIND(sqlite3_changes);
    QV_BIND(sqlite3_errmsg);
    QV_BIND(sqlite3_interrupt);
    QV_BIND(sqlite3_complete);
    QV_BIND(sqlite3_busy_handler);
    QV_BIND(sqlite3_busy_timeout);
    QV_BIND(sqlite3_get_table);
    QV_BIND(sqlite3_free_table);
    QV_BIND(sqlite3_free);
    QV_BIND(sqlite3_libversion);
    QV_BIND(sqlite3_result_string);
    QV_BIND(sqlite3_result_int);
    QV_BIND(sqlite3_result_double);
    QV_BIND(sqlite3_result_error);
    QV_BIND(sqlite3_user_data);
    QV_BIND(sqlite3_aggregate_context);
    QV_BIND(sqlite3_aggregate_count);
    QV_BIND(sqlite3_set_authorizer);
    QV_BIND(sqlite3_trace);
    QV_BIND(sqlite3_prepare);
    QV_BIND(sqlite3_step);
    QV_BIND(sqlite3_finalize);
    QV_BIND(sqlite3_reset);
    QV_BIND(sqlite3_progress_handler);
    QV_BIND(sqlite3_commit_hook);
    // The key functions belong to builds with encryption; the ordinary library does not export
    // them, so both pointers stay null there.
    QV_BIND(sqlite3_rekey);
    QV_BIND(sqlite3_key);
    QV_BIND(sqlite3_prepare_v2);
    QV_BIND(sqlite3_get_autocommit);
    QV_BIND(sqlite3_stmt_readonly);
    QV_BIND(sqlite3_malloc);
    QV_BIND(sqlite3_column_database_name);
    QV_BIND(sqlite3_column_table_name);
    QV_BIND(sqlite3_column_origin_name);
    QV_BIND(sqlite3_table_column_metadata);
#undef QV_BIND
    return result;
}

const TDsSQLiteNativeLibraryLoaderPtr& LibraryLoader() {
    // A function-local static is built once, even when several threads make the first call
    // together. Building it only records the file name; Load is a separate step.
    static const TDsSQLiteNativeLibraryLoaderPtr loader =
        std::make_shared<TDsSQLiteNativeLibraryLoader>(TStringDynArray{"libsqlite3.so.0"});
    return loader;
}

}  // namespace DsPlainSqLite3
