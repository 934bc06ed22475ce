// The loader of the ASA 7 client library ("libdblib7.so"; the file named by
// QUORVIA_ASA7_LIBRARY is tried first).
#pragma once

#include <memory>

#include "dbc/drivers/asa/DsPlainASALoader.h"

namespace DsPlainASA7 {

class TDsASANativeLibraryLoader : public DsPlainASA::TDsASALoaderBase {
public:
    TDsASANativeLibraryLoader();
};

// The one loader of this version, made on first use; nothing is loaded
// until its plain driver initialises.
const std::shared_ptr<TDsASANativeLibraryLoader>& LibraryLoader();

}  // namespace DsPlainASA7
