// The loader of the Firebird 1.0 client ("firebird-1.0"): the generation-6
// entry points.
#pragma once

#include <memory>

#include "dbc/drivers/interbase/DsPlainInterbase6.h"

namespace DsPlainFirebird10 {

class TDsFirebirdNativeLibraryLoader : public DsPlainInterbase6::TDsInterbaseNativeLibraryLoader {
public:
    using DsPlainInterbase6::TDsInterbaseNativeLibraryLoader::TDsInterbaseNativeLibraryLoader;
};

const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr& LibraryLoader();

}  // namespace DsPlainFirebird10
