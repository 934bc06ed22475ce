/*
 * Gives the common loader base the ASA 7 library and override names, and keeps one instance, built
 * once even under concurrent first calls.
 */
#include "dbc/drivers/asa/DsPlainASA7.h"

namespace DsPlainASA7 {

TDsASANativeLibraryLoader::TDsASANativeLibraryLoader()
    : TDsASALoaderBase(TStringDynArray{"libdblib7.so"}, "QUORVIA_ASA7_LIBRARY") {}

const std::shared_ptr<TDsASANativeLibraryLoader>& LibraryLoader() {
    static const auto loader = std::make_shared<TDsASANativeLibraryLoader>();
    return loader;
}

}  // namespace DsPlainASA7
