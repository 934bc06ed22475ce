/*
 * Extends the 7.x binding to the functions the 8.x driver needs on top: bytea and string escaping,
 * PQfreemem, the transaction status and the SQLSTATE field. The table is the 7.x table with these
 * entries added, and the inherited Load binds it into a record that belongs to this loader,
 * separate from that of the 7.x loader.
 */
#include "dbc/drivers/postgresql/DsPlainPostgreSql8.h"

#include <cstring>

using namespace PostgreSqlClient;

namespace DsPlainPostgreSql8 {

const TPostgreSqlEntryPoints& EntryPoints() {
    // The lambda runs once, on the first call, and the finished table then stays in place for the
    // loader that refers to it.
    static const TPostgreSqlEntryPoints entries = [] {
        TPostgreSqlEntryPoints result = {
            {"PQfreemem", offsetof(TPOSTGRESQL_API, PQfreemem)},
            {"PQescapeByteaConn", offsetof(TPOSTGRESQL_API, PQescapeByteaConn)},
            {"PQescapeBytea", offsetof(TPOSTGRESQL_API, PQescapeBytea)},
            {"PQunescapeBytea", offsetof(TPOSTGRESQL_API, PQunescapeBytea)},
            {"PQescapeStringConn", offsetof(TPOSTGRESQL_API, PQescapeStringConn)},
            {"PQtransactionStatus", offsetof(TPOSTGRESQL_API, PQtransactionStatus)},
        };
        for (const auto& entry : DsPlainPostgreSql7::EntryPoints()) {
            result.push_back(entry);
            // Puts PQresultErrorField right behind its sibling. The match is by text: without a
            // 7.x entry of that name the field would not be added and its slot would stay null.
            if (std::strcmp(entry.Name, "PQresultErrorMessage") == 0)
                result.push_back(
                    {"PQresultErrorField", offsetof(TPOSTGRESQL_API, PQresultErrorField)});
        }
        return result;
    }();
    return entries;
}

TDsPostgreSQLNativeLibraryLoader::TDsPostgreSQLNativeLibraryLoader(
    const TStringDynArray& Locations)
    : DsPlainPostgreSql7::TDsPostgreSQLNativeLibraryLoader(Locations, EntryPoints()) {}

const TDsPostgreSQLNativeLibraryLoaderPtr& LibraryLoader() {
    static const TDsPostgreSQLNativeLibraryLoaderPtr loader =
        std::make_shared<TDsPostgreSQLNativeLibraryLoader>(
            TStringDynArray{"libpq.so.5", "libpq.so"});
    return loader;
}

}  // namespace DsPlainPostgreSql8
