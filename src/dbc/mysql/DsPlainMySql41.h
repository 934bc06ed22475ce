// The loader of the 4.1 client interface: the network client library and the
// embedded-server library, each binding the first 119 entry points of the
// record.
#pragma once

#include <memory>

#include "dbc/DsPlainLoader.h"
#include "dbc/mysql/DsPlainMysqlConstants.h"

namespace DsPlainMySql41 {

class TDsMySQLNativeLibraryLoader : public TDsNativeLibraryLoader {
public:
    explicit TDsMySQLNativeLibraryLoader(const TStringDynArray& Locations);
    // Ends the embedded server (when the library has mysql_server_end), then
    // unloads the library.
    ~TDsMySQLNativeLibraryLoader() override;

    // Loads the library and binds every entry point of the interface by name;
    // a name the library lacks leaves its slot null.
    bool Load() override;

    // The entry points, null until loaded.
    MySqlClient::TMYSQL_API API{};

protected:
    TDsMySQLNativeLibraryLoader(const TStringDynArray& Locations, int EntryPointCount);

private:
    int FEntryPointCount;
};
using TDsMySQLNativeLibraryLoaderPtr = std::shared_ptr<TDsMySQLNativeLibraryLoader>;

// The loaders, made on first use. They load nothing until a plain driver
// initialises; every plain driver keeps its loader alive, so a library stays
// loaded while any connection still uses it.
const TDsMySQLNativeLibraryLoaderPtr& LibraryLoader();          // client
const TDsMySQLNativeLibraryLoaderPtr& LibraryLoaderEmbedded();  // embedded server

}  // namespace DsPlainMySql41
