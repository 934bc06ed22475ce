/*
 * Loads a client library and fills a record of function pointers by name, from the front of a
 * shared entry-point table. A derived loader binds more of the table by passing a larger count.
 */
#include "dbc/mysql/DsPlainMySql41.h"

namespace DsPlainMySql41 {

TDsMySQLNativeLibraryLoader::TDsMySQLNativeLibraryLoader(const TStringDynArray& Locations)
    : TDsMySQLNativeLibraryLoader(Locations, MySqlClient::MySQL41EntryPointCount) {}

TDsMySQLNativeLibraryLoader::TDsMySQLNativeLibraryLoader(const TStringDynArray& Locations,
                                                         int EntryPointCount)
    : TDsNativeLibraryLoader(Locations), FEntryPointCount(EntryPointCount) {}

TDsMySQLNativeLibraryLoader::~TDsMySQLNativeLibraryLoader() {
    // Runs before the unload, since the function lives in the library.
    if (FLoaded && API.mysql_server_end) API.mysql_server_end();
    FreeNativeLibrary();
}

bool TDsMySQLNativeLibraryLoader::Load() {
    bool result = TDsNativeLibraryLoader::Load();
    // Cleared first, so no pointer from an earlier load stays in a slot past FEntryPointCount.
    API = {};
    for (int i = 0; i < FEntryPointCount; ++i) {
        const auto& entry = MySqlClient::MySqlEntryPoints[i];
        MySqlClient::SetEntryPoint(API, entry, GetAddress(entry.Name));
    }
    return result;
}

const TDsMySQLNativeLibraryLoaderPtr& LibraryLoader() {
    // A function-local static is made once, even when several threads arrive together.
    static const TDsMySQLNativeLibraryLoaderPtr loader =
        std::make_shared<TDsMySQLNativeLibraryLoader>(
            TStringDynArray{"libmariadb.so.3", "libmysqlclient.so"});
    return loader;
}

const TDsMySQLNativeLibraryLoaderPtr& LibraryLoaderEmbedded() {
    static const TDsMySQLNativeLibraryLoaderPtr loader =
        std::make_shared<TDsMySQLNativeLibraryLoader>(
            TStringDynArray{"libmariadbd.so.19", "libmysqld.so"});
    return loader;
}

}  // namespace DsPlainMySql41
