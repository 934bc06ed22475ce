// Loading a database client library at run time: a list of candidate file
// names tried in order, and the lookup of entry points by name. Each client
// binding derives a loader that also fills its record of entry points.
#pragma once

#include <string>

#include "rtl/DynLibs.h"
#include "rtl/SysUtils.h"
#include "rtl/Types.h"

class TDsNativeLibraryLoader : public TObject {
public:
    // Keeps the candidate names; loads nothing yet.
    explicit TDsNativeLibraryLoader(const TStringDynArray& Locations);
    // Unloads the library when it is loaded.
    ~TDsNativeLibraryLoader() override;

    TDsNativeLibraryLoader(const TDsNativeLibraryLoader&) = delete;
    TDsNativeLibraryLoader& operator=(const TDsNativeLibraryLoader&) = delete;

    // Tries the candidates in order and keeps the first that loads; raises
    // Exception "None of the dynamic libraries can be found: %s" with the
    // names tried when none does.
    virtual bool LoadNativeLibrary();
    virtual void FreeNativeLibrary();
    // Loads the library; a binding's loader also binds its entry points here.
    virtual bool Load();
    // Load, unless the library is loaded already.
    virtual void LoadIfNeeded();

    // The entry point of that name; null when the library lacks it (or
    // nothing is loaded).
    void* GetAddress(const std::string& Name) const;
    // The same, stored into a typed function-pointer slot.
    template <typename F>
    void BindAddress(F& Slot, const char* Name) const {
        Slot = reinterpret_cast<F>(GetAddress(Name));
    }

    const TStringDynArray& GetLocations() const { return FLocations; }
    HMODULE GetHandle() const { return FHandle; }
    bool GetLoaded() const { return FLoaded; }

protected:
    TStringDynArray FLocations;
    HMODULE FHandle = 0;
    bool FLoaded = false;
};
