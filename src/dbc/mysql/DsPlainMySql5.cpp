/*
 * Reuses the 4.1 loader with a larger entry-point count, so loading, binding and unloading are
 * inherited.
 */
#include "dbc/mysql/DsPlainMySql5.h"

namespace DsPlainMySql5 {

TDsMySQLNativeLibraryLoader::TDsMySQLNativeLibraryLoader(const TStringDynArray& Locations)
    : DsPlainMySql41::TDsMySQLNativeLibraryLoader(Locations,
                                                  MySqlClient::MySQL5EntryPointCount) {}

const TDsMySQLNativeLibraryLoaderPtr& LibraryLoader() {
    // Separate from the 4.1 loader: each has its own record and library handle, even where both
    // name the same library.
    static const TDsMySQLNativeLibraryLoaderPtr loader =
        std::make_shared<TDsMySQLNativeLibraryLoader>(
            TStringDynArray{"libmariadb.so.3", "libmysqlclient.so.21", "libmysqlclient.so"});
    return loader;
}

const TDsMySQLNativeLibraryLoaderPtr& LibraryLoaderEmbedded() {
    static const TDsMySQLNativeLibraryLoaderPtr loader =
        std::make_shared<TDsMySQLNativeLibraryLoader>(
            TStringDynArray{"libmariadbd.so.19", "libmysqld.so"});
    return loader;
}

}  // namespace DsPlainMySql5
