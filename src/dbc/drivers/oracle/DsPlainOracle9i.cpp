#include "dbc/drivers/oracle/DsPlainOracle9i.h"

#include <cstdlib>

namespace DsPlainOracle9i {

TDsOracleNativeLibraryLoader::TDsOracleNativeLibraryLoader(const TStringDynArray& Locations)
    : TDsNativeLibraryLoader(Locations) {}

TDsOracleNativeLibraryLoader::~TDsOracleNativeLibraryLoader() {
    API = {};
    FreeNativeLibrary();
}

bool TDsOracleNativeLibraryLoader::Load() {
    // The variable is read when the library is loaded, so a program may set
    // it after the loader was made.
    if (const char* own = std::getenv("QUORVIA_OCI_LIBRARY"); own && *own) {
        if (FLocations.empty() || FLocations.front() != own) FLocations.insert(FLocations.begin(), own);
    }
    const bool result = TDsNativeLibraryLoader::Load();
    API = {};
#define QV_OCI_BIND(name, params, args) BindAddress(API.name, #name);
    QV_OCI_ENTRIES(QV_OCI_BIND)
#undef QV_OCI_BIND
    return result;
}

const TDsOracleNativeLibraryLoaderPtr& LibraryLoader() {
    static const TDsOracleNativeLibraryLoaderPtr loader =
        std::make_shared<TDsOracleNativeLibraryLoader>(TStringDynArray{"liboci.so"});
    return loader;
}

}  // namespace DsPlainOracle9i
