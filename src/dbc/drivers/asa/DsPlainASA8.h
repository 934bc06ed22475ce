// The loader of the ASA 8 client library ("libdblib8.so"; the file named by
// QUORVIA_ASA8_LIBRARY is tried first).
#pragma once

#include <memory>

#include "dbc/drivers/asa/DsPlainASALoader.h"

namespace DsPlainASA8 {

class TDsASANativeLibraryLoader : public DsPlainASA::TDsASALoaderBase {
public:
    TDsASANativeLibraryLoader();
};

// The one loader of this version, made on first use; nothing is loaded
// until its plain driver initialises.
const std::shared_ptr<TDsASANativeLibraryLoader>& LibraryLoader();

}  // namespace DsPlainASA8
