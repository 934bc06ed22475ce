// The loader of the generation-6 client interface ("interbase-6"): it loads
// the client library by name and binds the 52 entry points into its own
// record. The loaders of the other generations derive from it.
#pragma once

#include <memory>

#include "dbc/DsPlainLoader.h"
#include "dbc/drivers/interbase/DsPlainFirebirdInterbaseConstants.h"

namespace DsPlainInterbase6 {

class TDsInterbaseNativeLibraryLoader : public TDsNativeLibraryLoader {
public:
    explicit TDsInterbaseNativeLibraryLoader(const TStringDynArray& Locations);

    // Loads the library, then binds the entry points by name in their order;
    // a name the library lacks leaves its slot null.
    bool Load() override;
    void FreeNativeLibrary() override;
    ~TDsInterbaseNativeLibraryLoader() override;

    // The entry points of this loader, null until loaded.
    InterbaseClient::TINTERBASE_API API{};

protected:
    // A loader that binds only the first EntryPointCount entry points.
    TDsInterbaseNativeLibraryLoader(const TStringDynArray& Locations, size_t EntryPointCount);

private:
    size_t FEntryPointCount;
    // This loader counts among the holders of the library's fb_shutdown.
    bool FHoldsShutdown = false;
};
using TDsInterbaseNativeLibraryLoaderPtr = std::shared_ptr<TDsInterbaseNativeLibraryLoader>;

// Ends the work of every loaded client library (its attachments and
// threads) once, at program exit, before the library's own exit handlers
// run; a connection left open then cannot take the program down. Call it
// after the first attach: handlers run in the reverse order of their
// registration.
void ShutdownClientsAtExit();
// Hook runs in the exit handler before the clients shut down (the driver
// frees what it holds there).
void SetBeforeClientShutdown(void (*Hook)());
// Whether the exit handler has shut the clients down: nothing may call them
// after it, and the handles they gave are gone with them.
bool ClientsShutDown();

// The loader, made on first use; it loads nothing until a plain driver
// initialises.
const TDsInterbaseNativeLibraryLoaderPtr& LibraryLoader();

}  // namespace DsPlainInterbase6
