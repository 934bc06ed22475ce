#include "dbc/drivers/interbase/DsPlainInterbase6.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

using namespace InterbaseClient;

namespace InterbaseClient {

#define QV_IB_ENTRY(name) TInterbaseEntryPoint{#name, offsetof(TINTERBASE_API, name)}

const TInterbaseEntryPoints& InterbaseEntryPoints() {
    static const TInterbaseEntryPoints entries = {
        QV_IB_ENTRY(isc_sqlcode),
        QV_IB_ENTRY(isc_sql_interprete),
        QV_IB_ENTRY(isc_interprete),
        QV_IB_ENTRY(isc_vax_integer),
        QV_IB_ENTRY(isc_array_gen_sdl),
        QV_IB_ENTRY(isc_array_get_slice),
        QV_IB_ENTRY(isc_array_lookup_bounds),
        QV_IB_ENTRY(isc_array_lookup_desc),
        QV_IB_ENTRY(isc_array_set_desc),
        QV_IB_ENTRY(isc_array_put_slice),
        QV_IB_ENTRY(isc_blob_info),
        QV_IB_ENTRY(isc_open_blob2),
        QV_IB_ENTRY(isc_close_blob),
        QV_IB_ENTRY(isc_cancel_blob),
        QV_IB_ENTRY(isc_get_segment),
        QV_IB_ENTRY(isc_put_segment),
        QV_IB_ENTRY(isc_create_blob2),
        QV_IB_ENTRY(isc_decode_date),
        QV_IB_ENTRY(isc_encode_date),
        QV_IB_ENTRY(isc_dsql_free_statement),
        QV_IB_ENTRY(isc_dsql_execute2),
        QV_IB_ENTRY(isc_dsql_execute),
        QV_IB_ENTRY(isc_dsql_set_cursor_name),
        QV_IB_ENTRY(isc_dsql_fetch),
        QV_IB_ENTRY(isc_dsql_sql_info),
        QV_IB_ENTRY(isc_dsql_allocate_statement),
        QV_IB_ENTRY(isc_dsql_alloc_statement2),
        QV_IB_ENTRY(isc_dsql_prepare),
        QV_IB_ENTRY(isc_dsql_describe_bind),
        QV_IB_ENTRY(isc_dsql_describe),
        QV_IB_ENTRY(isc_dsql_execute_immediate),
        QV_IB_ENTRY(isc_drop_database),
        QV_IB_ENTRY(isc_detach_database),
        QV_IB_ENTRY(isc_attach_database),
        QV_IB_ENTRY(isc_database_info),
        QV_IB_ENTRY(isc_start_multiple),
        QV_IB_ENTRY(isc_start_transaction),
        QV_IB_ENTRY(isc_commit_transaction),
        QV_IB_ENTRY(isc_commit_retaining),
        QV_IB_ENTRY(isc_rollback_transaction),
        QV_IB_ENTRY(isc_cancel_events),
        QV_IB_ENTRY(isc_que_events),
        QV_IB_ENTRY(isc_event_counts),
        QV_IB_ENTRY(isc_event_block),
        QV_IB_ENTRY(isc_free),
        QV_IB_ENTRY(isc_rollback_retaining),
        QV_IB_ENTRY(isc_decode_sql_date),
        QV_IB_ENTRY(isc_decode_sql_time),
        QV_IB_ENTRY(isc_decode_timestamp),
        QV_IB_ENTRY(isc_encode_sql_date),
        QV_IB_ENTRY(isc_encode_sql_time),
        QV_IB_ENTRY(isc_encode_timestamp),
    };
    return entries;
}

#undef QV_IB_ENTRY

}  // namespace InterbaseClient

namespace DsPlainInterbase6 {

namespace {

using TShutdown = int (*)(unsigned int, int);
// fb_shutdown of the loaded library; null while no loader holds it.
TShutdown LoadedShutdown = nullptr;
int LoadedCount = 0;

void (*BeforeShutdown)() = nullptr;
// The exit handler is registered after at most this many attaches.
constexpr int MaxExitRegistrations = 32;
std::atomic<bool> ShutDown{false};

// Once: the driver frees what it holds, then every loaded client ends its
// work. Run by the exit handler, or by the first loader that static
// destruction frees, whichever comes first.
void ShutdownClients() {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return;
    if (BeforeShutdown) BeforeShutdown();
    // No time limit; the reason: the program stops.
    if (LoadedShutdown) LoadedShutdown(0, -3);
    ShutDown = true;
}

}  // namespace

void SetBeforeClientShutdown(void (*Hook)()) { BeforeShutdown = Hook; }

bool ClientsShutDown() { return ShutDown; }

void ShutdownClientsAtExit() {
    // The client registers exit handlers of its own as it attaches; handlers
    // run in the reverse order of registration, so the shutdown is
    // registered again after each of the first attaches to run before them.
    static std::atomic<int> registrations{0};
    if (registrations.fetch_add(1) < MaxExitRegistrations) std::atexit(ShutdownClients);
}

TDsInterbaseNativeLibraryLoader::TDsInterbaseNativeLibraryLoader(const TStringDynArray& Locations)
    : TDsInterbaseNativeLibraryLoader(Locations, InterbaseEntryPoints().size()) {}

TDsInterbaseNativeLibraryLoader::TDsInterbaseNativeLibraryLoader(const TStringDynArray& Locations,
                                                                 size_t EntryPointCount)
    : TDsNativeLibraryLoader(Locations),
      FEntryPointCount(std::min(EntryPointCount, InterbaseEntryPoints().size())) {}

bool TDsInterbaseNativeLibraryLoader::Load() {
    const bool result = TDsNativeLibraryLoader::Load();
    API = {};
    const TInterbaseEntryPoints& entries = InterbaseEntryPoints();
    for (size_t i = 0; i < FEntryPointCount; ++i) {
        void* address = GetAddress(entries[i].Name);
        std::memcpy(reinterpret_cast<char*>(&API) + entries[i].Offset, &address, sizeof address);
    }
    if (auto shutdown = reinterpret_cast<TShutdown>(GetAddress("fb_shutdown"))) {
        LoadedShutdown = shutdown;
        ++LoadedCount;
        FHoldsShutdown = true;
    }
    return result;
}

TDsInterbaseNativeLibraryLoader::~TDsInterbaseNativeLibraryLoader() {
    TDsInterbaseNativeLibraryLoader::FreeNativeLibrary();
}

void TDsInterbaseNativeLibraryLoader::FreeNativeLibrary() {
    // The shutdown itself runs from the exit handler: by the time static
    // loaders go, the library's own objects may be gone.
    if (FHoldsShutdown && --LoadedCount == 0) LoadedShutdown = nullptr;
    FHoldsShutdown = false;
    API = {};
    TDsNativeLibraryLoader::FreeNativeLibrary();
}

const TDsInterbaseNativeLibraryLoaderPtr& LibraryLoader() {
    static const TDsInterbaseNativeLibraryLoaderPtr loader =
        std::make_shared<TDsInterbaseNativeLibraryLoader>(
            TStringDynArray{"libfbclient.so.2", "gds32.dll"});
    return loader;
}

}  // namespace DsPlainInterbase6
