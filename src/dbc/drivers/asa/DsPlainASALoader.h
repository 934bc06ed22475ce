// What the three ASA loaders share: the record of the 43 entry points and the
// binding by name. Each loader unit (DsPlainASA7, DsPlainASA8, DsPlainASA9)
// derives its own loader with its library file.
#pragma once

#include <string>

#include "dbc/DsPlainLoader.h"
#include "dbc/drivers/asa/DsASAClient.h"

namespace DsPlainASA {

using namespace DsASAClient;

// The library's entry points; a name the library does not export stays null.
struct TASAAPI {
#define QV_ASA_POINTER(result, name, params) result(*name) params = nullptr;
    QV_ASA_ENTRIES(QV_ASA_POINTER)
#undef QV_ASA_POINTER
};

class TDsASALoaderBase : public TDsNativeLibraryLoader {
public:
    // Variable: the environment variable whose file, when set, is tried
    // before the Linux names when the library loads.
    TDsASALoaderBase(const TStringDynArray& Locations, std::string Variable);
    ~TDsASALoaderBase() override;

    // Loads the library, then binds every entry point in list order.
    bool Load() override;

    TASAAPI API{};

private:
    std::string FVariable;
};

}  // namespace DsPlainASA
