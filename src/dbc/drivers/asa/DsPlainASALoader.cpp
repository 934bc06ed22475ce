/*
 * Loads an ASA client library and binds its entry points by name, trying the file named by an
 * environment variable first.
 */
#include "dbc/drivers/asa/DsPlainASALoader.h"

#include <cstdlib>

namespace DsPlainASA {

TDsASALoaderBase::TDsASALoaderBase(const TStringDynArray& Locations, std::string Variable)
    : TDsNativeLibraryLoader(Locations), FVariable(std::move(Variable)) {}

TDsASALoaderBase::~TDsASALoaderBase() {
    API = {};
    FreeNativeLibrary();
}

bool TDsASALoaderBase::Load() {
    if (const char* own = std::getenv(FVariable.c_str()); own && *own) {
        if (FLocations.empty() || FLocations.front() != own) FLocations.insert(FLocations.begin(), own);
    }
    const bool result = TDsNativeLibraryLoader::Load();
    // Pointers left from an earlier load are cleared before the names are bound again.
    API = {};
#define QV_ASA_BIND(result, name, params) BindAddress(API.name, #name);
    QV_ASA_ENTRIES(QV_ASA_BIND)
#undef QV_ASA_BIND
    return result;
}

}  // namespace DsPlainASA
