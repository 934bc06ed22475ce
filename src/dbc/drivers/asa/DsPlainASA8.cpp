/*
 * Gives the common loader base the ASA 8 library and override names, and keeps one instance, built
 * once even under concurrent first calls.
 */
#include "dbc/drivers/asa/DsPlainASA8.h"

namespace DsPlainASA8 {

TDsASANativeLibraryLoader::TDsASANativeLibraryLoader()
    : TDsASALoaderBase(TStringDynArray{"libdblib8.so"}, "QUORVIA_ASA8_LIBRARY") {}

const std::shared_ptr<TDsASANativeLibraryLoader>& LibraryLoader() {
    static const auto loader = std::make_shared<TDsASANativeLibraryLoader>();
    return loader;
}

}  // namespace DsPlainASA8
