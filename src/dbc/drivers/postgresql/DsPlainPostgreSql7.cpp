/*
 * Binds the PostgreSQL client library at run time instead of at link time. A table pairs the name
 * of each client function with the offset of its slot in the TPOSTGRESQL_API record, and Load
 * walks that table, looks each name up in the loaded library and stores the address at the offset.
 * The 8.x loader reuses the same Load by handing its own longer table to the protected
 * constructor. One loader per process is shared through LibraryLoader, and the slots stay null
 * until its Load has run.
 */
#include "dbc/drivers/postgresql/DsPlainPostgreSql7.h"

#include <cstring>

using namespace PostgreSqlClient;

namespace DsPlainPostgreSql7 {

// Takes name and offset from one token so that they cannot drift apart: QV_PG_ENTRY(PQexec) gives
// {"PQexec", offsetof(TPOSTGRESQL_API, PQexec)}. A function that is not a member of the record
// fails to compile.
#define QV_PG_ENTRY(name) TPostgreSqlEntryPoint{#name, offsetof(TPOSTGRESQL_API, name)}

const TPostgreSqlEntryPoints& EntryPoints() {
    // Static because loaders keep a reference to this table, not a copy.
    static const TPostgreSqlEntryPoints entries = {
        QV_PG_ENTRY(PQconnectdb),     QV_PG_ENTRY(PQsetdbLogin),
        QV_PG_ENTRY(PQconndefaults),  QV_PG_ENTRY(PQfinish),
        QV_PG_ENTRY(PQreset),         QV_PG_ENTRY(PQrequestCancel),
        QV_PG_ENTRY(PQdb),            QV_PG_ENTRY(PQuser),
        QV_PG_ENTRY(PQpass),          QV_PG_ENTRY(PQhost),
        QV_PG_ENTRY(PQport),          QV_PG_ENTRY(PQtty),
        QV_PG_ENTRY(PQoptions),       QV_PG_ENTRY(PQstatus),
        QV_PG_ENTRY(PQerrorMessage),  QV_PG_ENTRY(PQsocket),
        QV_PG_ENTRY(PQbackendPID),    QV_PG_ENTRY(PQtrace),
        QV_PG_ENTRY(PQuntrace),       QV_PG_ENTRY(PQsetNoticeProcessor),
        QV_PG_ENTRY(PQexec),          QV_PG_ENTRY(PQnotifies),
        QV_PG_ENTRY(PQfreeNotify),    QV_PG_ENTRY(PQsendQuery),
        QV_PG_ENTRY(PQgetResult),     QV_PG_ENTRY(PQisBusy),
        QV_PG_ENTRY(PQconsumeInput),  QV_PG_ENTRY(PQgetline),
        QV_PG_ENTRY(PQputline),       QV_PG_ENTRY(PQgetlineAsync),
        QV_PG_ENTRY(PQputnbytes),     QV_PG_ENTRY(PQendcopy),
        QV_PG_ENTRY(PQfn),            QV_PG_ENTRY(PQresultStatus),
        QV_PG_ENTRY(PQresultErrorMessage),
        QV_PG_ENTRY(PQntuples),       QV_PG_ENTRY(PQnfields),
        QV_PG_ENTRY(PQbinaryTuples),  QV_PG_ENTRY(PQfname),
        QV_PG_ENTRY(PQfnumber),       QV_PG_ENTRY(PQftype),
        QV_PG_ENTRY(PQfsize),         QV_PG_ENTRY(PQfmod),
        QV_PG_ENTRY(PQcmdStatus),     QV_PG_ENTRY(PQoidValue),
        QV_PG_ENTRY(PQoidStatus),     QV_PG_ENTRY(PQcmdTuples),
        QV_PG_ENTRY(PQgetvalue),      QV_PG_ENTRY(PQgetlength),
        QV_PG_ENTRY(PQgetisnull),     QV_PG_ENTRY(PQclear),
        QV_PG_ENTRY(PQmakeEmptyPGresult),
        QV_PG_ENTRY(lo_open),         QV_PG_ENTRY(lo_close),
        QV_PG_ENTRY(lo_read),         QV_PG_ENTRY(lo_write),
        QV_PG_ENTRY(lo_lseek),        QV_PG_ENTRY(lo_creat),
        QV_PG_ENTRY(lo_tell),         QV_PG_ENTRY(lo_unlink),
        QV_PG_ENTRY(lo_import),       QV_PG_ENTRY(lo_export),
    };
    return entries;
}

#undef QV_PG_ENTRY

TDsPostgreSQLNativeLibraryLoader::TDsPostgreSQLNativeLibraryLoader(
    const TStringDynArray& Locations)
    : TDsPostgreSQLNativeLibraryLoader(Locations, EntryPoints()) {}

// FEntryPoints is a reference, so the table passed in must outlive the loader; a temporary would
// leave it dangling.
TDsPostgreSQLNativeLibraryLoader::TDsPostgreSQLNativeLibraryLoader(
    const TStringDynArray& Locations, const TPostgreSqlEntryPoints& EntryPoints)
    : TDsNativeLibraryLoader(Locations), FEntryPoints(EntryPoints) {}

bool TDsPostgreSQLNativeLibraryLoader::Load() {
    const bool result = TDsNativeLibraryLoader::Load();
    // Clears the record first, so slots that this table does not name are null and no address of
    // an earlier load survives.
    API = {};
    for (const auto& entry : FEntryPoints) {
        void* address = GetAddress(entry.Name);
        // Copies the address as raw bytes because the slots have many different function pointer
        // types. This relies on function pointers having the size of void*, as they do on POSIX
        // platforms.
        std::memcpy(reinterpret_cast<char*>(&API) + entry.Offset, &address, sizeof address);
    }
    return result;
}

const TDsPostgreSQLNativeLibraryLoaderPtr& LibraryLoader() {
    // A function-local static is built once, even when several threads make the first call.
    static const TDsPostgreSQLNativeLibraryLoaderPtr loader =
        std::make_shared<TDsPostgreSQLNativeLibraryLoader>(
            TStringDynArray{"libpq.so.5", "libpq.so"});
    return loader;
}

}  // namespace DsPlainPostgreSql7
