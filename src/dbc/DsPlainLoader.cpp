/*
 * Opens the first library in a candidate list that loads and looks up entry points in it.
 * LoadIfNeeded goes through the virtual Load to LoadNativeLibrary, so a derived loader can bind
 * its entry points on the way; FHandle and FLoaded hold the state they share.
 */
#include "dbc/DsPlainLoader.h"

#include "dbc/DsMessages.h"

TDsNativeLibraryLoader::TDsNativeLibraryLoader(const TStringDynArray& Locations)
    : FLocations(Locations) {}

TDsNativeLibraryLoader::~TDsNativeLibraryLoader() {
    // Qualified, since overrides of derived classes are out of reach in a destructor.
    if (FLoaded) TDsNativeLibraryLoader::FreeNativeLibrary();
}

bool TDsNativeLibraryLoader::LoadNativeLibrary() {
    FLoaded = false;
    std::string tried;
    // A handle already held is kept, and no candidate is tried again.
    if (FHandle == 0) {
        for (const std::string& location : FLocations) {
            FHandle = LoadLibrary(location);
            if (FHandle != 0) {
                FLoaded = true;
                break;
            }
            if (!tried.empty()) tried += ", ";
            tried += location;
        }
    } else {
        FLoaded = true;
    }
    if (!FLoaded) throw Exception(Format(SLibraryNotFound, tried));
    return true;
}

void TDsNativeLibraryLoader::FreeNativeLibrary() {
    if (FHandle != 0 && FLoaded) FreeLibrary(FHandle);
    FHandle = 0;
    FLoaded = false;
}

bool TDsNativeLibraryLoader::Load() {
    return LoadNativeLibrary();
}

void TDsNativeLibraryLoader::LoadIfNeeded() {
    if (!FLoaded) Load();
}

void* TDsNativeLibraryLoader::GetAddress(const std::string& Name) const {
    if (FHandle == 0) return nullptr;
    return GetProcAddress(FHandle, Name);
}
