/*
 * Reuses the generation-6 loader with a shorter list of entry points.
 */
#include "dbc/drivers/interbase/DsPlainInterbase5.h"

namespace DsPlainInterbase5 {

// Load() stops after entry 45, isc_free, so isc_rollback_retaining and the six date and time
// conversions stay null.
TDsInterbaseNativeLibraryLoader::TDsInterbaseNativeLibraryLoader(const TStringDynArray& Locations)
    : DsPlainInterbase6::TDsInterbaseNativeLibraryLoader(
          Locations, InterbaseClient::Interbase5EntryPointCount) {}

const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr& LibraryLoader() {
    static const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr loader =
        std::make_shared<TDsInterbaseNativeLibraryLoader>(
            TStringDynArray{"libfbclient.so.2", "gds32.dll"});
    return loader;
}

}  // namespace DsPlainInterbase5
