// The loader of the ASA 9 client library ("libdblib9.so"; the file named by
// QUORVIA_ASA9_LIBRARY is tried first).
#pragma once

#include <memory>

#include "dbc/drivers/asa/DsPlainASALoader.h"

namespace DsPlainASA9 {

class TDsASANativeLibraryLoader : public DsPlainASA::TDsASALoaderBase {
public:
    TDsASANativeLibraryLoader();
};

// The one loader of this version, made on first use; nothing is loaded
// until its plain driver initialises.
const std::shared_ptr<TDsASANativeLibraryLoader>& LibraryLoader();

}  // namespace DsPlainASA9
