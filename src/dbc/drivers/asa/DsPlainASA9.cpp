/*
 * Gives the common loader base the ASA 9 library and override names, and keeps one instance, built
 * once even under concurrent first calls.
 */
#include "dbc/drivers/asa/DsPlainASA9.h"

namespace DsPlainASA9 {

TDsASANativeLibraryLoader::TDsASANativeLibraryLoader()
    : TDsASALoaderBase(TStringDynArray{"libdblib9.so"}, "QUORVIA_ASA9_LIBRARY") {}

const std::shared_ptr<TDsASANativeLibraryLoader>& LibraryLoader() {
    static const auto loader = std::make_shared<TDsASANativeLibraryLoader>();
    return loader;
}

}  // namespace DsPlainASA9
