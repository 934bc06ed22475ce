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
    const bool result = TDsNativeLibraryLoader::Load();
    API = {};
#define QV_OCI_BIND(name, params, args) BindAddress(API.name, #name);
    QV_OCI_ENTRIES(QV_OCI_BIND)
#undef QV_OCI_BIND
    return result;
}

const TDsOracleNativeLibraryLoaderPtr& LibraryLoader() {
    static const TDsOracleNativeLibraryLoaderPtr loader = [] {
        TStringDynArray names;
        if (const char* own = std::getenv("QUORVIA_OCI_LIBRARY"); own && *own) names.push_back(own);
        names.push_back("liboci.so");
        return std::make_shared<TDsOracleNativeLibraryLoader>(names);
    }();
    return loader;
}

}  // namespace DsPlainOracle9i
