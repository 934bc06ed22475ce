#include "dbc/drivers/interbase/DsPlainFirebird20.h"

namespace DsPlainFirebird20 {

// The Firebird 3 client library serves both: it reaches a server for a
// name with a host and opens the file itself (embedded) for a bare path.
const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr& LibraryLoader() {
    static const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr loader =
        std::make_shared<TDsFirebirdNativeLibraryLoader>(
            TStringDynArray{"libfbclient.so.2", "fbclient20.dll", "fbclient.dll"});
    return loader;
}

const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr& EmbeddedLibraryLoader() {
    static const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr loader =
        std::make_shared<TDsFirebirdNativeLibraryLoader>(
            TStringDynArray{"libfbclient.so.2", "fbclientd20.dll", "fbclientd.dll"});
    return loader;
}

}  // namespace DsPlainFirebird20
