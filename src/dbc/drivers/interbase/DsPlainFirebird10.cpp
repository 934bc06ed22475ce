/*
 * Builds, on the first call, the one loader that all later calls share, set to bind all 52 entry
 * points.
 */
#include "dbc/drivers/interbase/DsPlainFirebird10.h"

namespace DsPlainFirebird10 {

const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr& LibraryLoader() {
    static const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr loader =
        std::make_shared<TDsFirebirdNativeLibraryLoader>(
            TStringDynArray{"libfbclient.so.2", "gds32.dll"});
    return loader;
}

}  // namespace DsPlainFirebird10
