// The loaders of the Firebird 2.0 client and of its embedded engine: the generation-6
// entry points.
#pragma once

#include <memory>

#include "dbc/drivers/interbase/DsPlainInterbase6.h"

namespace DsPlainFirebird20 {

class TDsFirebirdNativeLibraryLoader : public DsPlainInterbase6::TDsInterbaseNativeLibraryLoader {
public:
    using DsPlainInterbase6::TDsInterbaseNativeLibraryLoader::TDsInterbaseNativeLibraryLoader;
};

// The client loader and the embedded loader; each binds its own record.
const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr& LibraryLoader();
const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr& EmbeddedLibraryLoader();

}  // namespace DsPlainFirebird20
