/*
 * Fills a table of function pointers from the SQLite 2.8 library, so that the program needs no
 * link-time dependency on it. One shared loader object holds both the library and the table;
 * loading comes first, then each field is looked up by its own name. The pointers are valid only
 * while that library stays loaded.
 */
#include "dbc/drivers/sqlite/DsPlainSqLite28.h"

#include <cstdlib>

namespace DsPlainSqLite28 {

TDsSQLiteNativeLibraryLoader::TDsSQLiteNativeLibraryLoader(const TStringDynArray& Locations)
    : TDsNativeLibraryLoader(Locations) {}

TDsSQLiteNativeLibraryLoader::~TDsSQLiteNativeLibraryLoader() {
    // Cleared before the library is unloaded, so that the table never holds addresses into
    // unmapped code.
    API = {};
    FreeNativeLibrary();
}

bool TDsSQLiteNativeLibraryLoader::Load() {
    // A library file named by QUORVIA_SQLITE28_LIBRARY is tried first; the
    // variable is read when the library is loaded.
    if (const char* own = std::getenv("QUORVIA_SQLITE28_LIBRARY"); own && *own) {
        // The comparison with the first entry keeps a repeated Load from inserting the same path
        // again.
        if (FLocations.empty() || FLocations.front() != own) FLocations.insert(FLocations.begin(), own);
    }
    const bool result = TDsNativeLibraryLoader::Load();
    TSQLite28API& e = API;
    e = {};
// The field name doubles as the symbol looked up, so a field must be spelled exactly as the
// library's export.
#define QV_BIND(name) BindAddress(e.name, #name)
    QV_BIND(sqlite_open);
    QV_BIND(sqlite_close);
    QV_BIND(sqlite_exec);
    QV_BIND(sqlite_last_insert_rowid);
    QV_BIND(sqlite_changes);
    QV_BIND(sqlite_last_statement_changes);
    QV_BIND(sqlite_error_string);
    QV_BIND(sqlite_interrupt);
    QV_BIND(sqlite_complete);
    QV_BIND(sqlite_busy_handler);
    QV_BIND(sqlite_busy_timeout);
    QV_BIND(sqlite_get_table);
    QV_BIND(sqlite_free_table);
    QV_BIND(sqlite_freemem);
    QV_BIND(sqlite_libversion);
    QV_BIND(sqlite_libencoding);
    QV_BIND(sqlite_create_function);
    QV_BIND(sqlite_create_aggregate);
    QV_BIND(sqlite_function_type);
    QV_BIND(sqlite_set_result_string);
    QV_BIND(sqlite_set_result_int);
    QV_BIND(sqlite_set_result_double);
    QV_BIND(sqlite_set_result_error);
    QV_BIND(sqlite_user_data);
    QV_BIND(sqlite_aggregate_context);
    QV_BIND(sqlite_aggregate_count);
    QV_BIND(sqlite_set_authorizer);
    QV_BIND(sqlite_trace);
    QV_BIND(sqlite_compile);
    QV_BIND(sqlite_step);
    QV_BIND(sqlite_finalize);
    QV_BIND(sqlite_reset);
    QV_BIND(sqlite_bind);
    QV_BIND(sqlite_progress_handler);
    QV_BIND(sqlite_commit_hook);
    QV_BIND(sqlite_open_encrypted);
    QV_BIND(sqlite_rekey);
    QV_BIND(sqlite_key);
#undef QV_BIND
    // Tells how the base class's load went, not whether each name was found; an entry point that
    // may be absent needs its own null test.
    return result;
}

const TDsSQLiteNativeLibraryLoaderPtr& LibraryLoader() {
    static const TDsSQLiteNativeLibraryLoaderPtr loader =
        std::make_shared<TDsSQLiteNativeLibraryLoader>(TStringDynArray{"libsqlite.so.0"});
    return loader;
}

}  // namespace DsPlainSqLite28
