// The loader of the 5.x client interface: the 4.1 entry points and
// mysql_get_character_set_info, for the network client library and the
// embedded-server library.
#pragma once

#include <memory>

#include "dbc/mysql/DsPlainMySql41.h"

namespace DsPlainMySql5 {

class TDsMySQLNativeLibraryLoader : public DsPlainMySql41::TDsMySQLNativeLibraryLoader {
public:
    explicit TDsMySQLNativeLibraryLoader(const TStringDynArray& Locations);
};
using TDsMySQLNativeLibraryLoaderPtr = std::shared_ptr<TDsMySQLNativeLibraryLoader>;

// The loaders, made on first use (see DsPlainMySql41).
const TDsMySQLNativeLibraryLoaderPtr& LibraryLoader();          // client
const TDsMySQLNativeLibraryLoaderPtr& LibraryLoaderEmbedded();  // embedded server

}  // namespace DsPlainMySql5
