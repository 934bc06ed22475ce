// The loader of the Oracle client library: it loads the library file on
// first use and binds its 71 entry points by name into one process-wide
// record.
#pragma once

#include <memory>

#include "dbc/DsPlainLoader.h"
#include "dbc/drivers/oracle/DsOracleClient.h"

namespace DsPlainOracle9i {

using namespace DsOracleClient;

// The library's entry points; a name the library does not export stays null.
struct TOracleAPI {
#define QV_OCI_POINTER(name, params, args) sword(*name) params = nullptr;
    QV_OCI_ENTRIES(QV_OCI_POINTER)
#undef QV_OCI_POINTER
};

class TDsOracleNativeLibraryLoader : public TDsNativeLibraryLoader {
public:
    explicit TDsOracleNativeLibraryLoader(const TStringDynArray& Locations);
    ~TDsOracleNativeLibraryLoader() override;

    // Loads the library, then binds every entry point in list order.
    bool Load() override;

    TOracleAPI API{};
};
using TDsOracleNativeLibraryLoaderPtr = std::shared_ptr<TDsOracleNativeLibraryLoader>;

// The one loader, made on first use: when it loads, the file named by the
// environment variable QUORVIA_OCI_LIBRARY (when set) is tried before
// "liboci.so". Nothing is loaded until a plain driver initialises.
const TDsOracleNativeLibraryLoaderPtr& LibraryLoader();

}  // namespace DsPlainOracle9i
