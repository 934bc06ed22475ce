// The loader of the generation-5 client interface ("interbase-5"): the first
// 45 entry points only (that generation has no retaining rollback and no SQL
// date and time conversions).
#pragma once

#include <memory>

#include "dbc/drivers/interbase/DsPlainInterbase6.h"

namespace DsPlainInterbase5 {

class TDsInterbaseNativeLibraryLoader : public DsPlainInterbase6::TDsInterbaseNativeLibraryLoader {
public:
    explicit TDsInterbaseNativeLibraryLoader(const TStringDynArray& Locations);
};

const DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr& LibraryLoader();

}  // namespace DsPlainInterbase5
