// The loader of the 8.x client interface: the 7.x entry points with
// PQresultErrorField, and the binary escaping routines with PQfreemem.
#pragma once

#include <memory>

#include "dbc/drivers/postgresql/DsPlainPostgreSql7.h"

namespace DsPlainPostgreSql8 {

class TDsPostgreSQLNativeLibraryLoader : public DsPlainPostgreSql7::TDsPostgreSQLNativeLibraryLoader {
public:
    explicit TDsPostgreSQLNativeLibraryLoader(const TStringDynArray& Locations);
};
using TDsPostgreSQLNativeLibraryLoaderPtr = std::shared_ptr<TDsPostgreSQLNativeLibraryLoader>;

// The 67 entry points of the 8.x interface, in binding order.
const PostgreSqlClient::TPostgreSqlEntryPoints& EntryPoints();

// The loader, made on first use (see DsPlainPostgreSql7).
const TDsPostgreSQLNativeLibraryLoaderPtr& LibraryLoader();

}  // namespace DsPlainPostgreSql8
