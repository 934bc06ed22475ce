/*
 * Checks the loader of native client libraries against the real dynamic linker: candidates are
 * tried in order, loading happens on demand and once, and freeing or destroying the loader lets
 * the library go. The tests need the MariaDB client library installed, and the last one also needs
 * it to be absent from the process when it starts.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "dbc/DsPlainLoader.h"

namespace {

// A library present on every Debian system with the client installed, and
// loaded by nothing else in this program.
constexpr char PresentLibrary[] = "libmariadb.so.3";

// RTLD_NOLOAD makes dlopen return a handle only for a library already resident, so asking does not
// load it.
bool IsLoadedInProcess(const char* name) {
    void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return false;
    // The successful dlopen added a reference; unless it is given back, the library would stay
    // resident after its loader is gone.
    dlclose(handle);
    return true;
}

class TCountingLoader : public TDsNativeLibraryLoader {
public:
    using TDsNativeLibraryLoader::TDsNativeLibraryLoader;
    bool Load() override {
        // Counted before the base call, so a failed attempt counts too.
        ++Loads;
        return TDsNativeLibraryLoader::Load();
    }
    int Loads = 0;
};

}  // namespace

TEST(DsNativeLibraryLoader, LoadsNothingUntilAsked) {
    TDsNativeLibraryLoader loader({"libqv-missing-a.so", PresentLibrary});
    EXPECT_FALSE(loader.GetLoaded());
    EXPECT_EQ(loader.GetHandle(), 0u);
    EXPECT_EQ(loader.GetAddress("mysql_init"), nullptr);
}

TEST(DsNativeLibraryLoader, TakesTheFirstCandidateThatLoads) {
    TDsNativeLibraryLoader loader({"libqv-missing-a.so", "libqv-missing-b.so", PresentLibrary});
    EXPECT_TRUE(loader.LoadNativeLibrary());
    EXPECT_TRUE(loader.GetLoaded());
    EXPECT_NE(loader.GetHandle(), 0u);
    EXPECT_NE(loader.GetAddress("mysql_init"), nullptr);
    // An unknown entry point gives null rather than an exception.
    EXPECT_EQ(loader.GetAddress("mysql_no_such_entry_point"), nullptr);
}

TEST(DsNativeLibraryLoader, NamesEveryTriedCandidateWhenNoneLoads) {
    TDsNativeLibraryLoader loader({"a", "b", "c"});
    try {
        loader.LoadNativeLibrary();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "None of the dynamic libraries can be found: a, b, c");
    }
    EXPECT_FALSE(loader.GetLoaded());
    // Not loaded, so the next attempt tries every name again.
    EXPECT_THROW(loader.LoadIfNeeded(), Exception);
}

TEST(DsNativeLibraryLoader, LoadIfNeededLoadsOnce) {
    TCountingLoader loader({PresentLibrary});
    loader.LoadIfNeeded();
    loader.LoadIfNeeded();
    EXPECT_EQ(loader.Loads, 1);
    loader.FreeNativeLibrary();
    EXPECT_FALSE(loader.GetLoaded());
    EXPECT_EQ(loader.GetHandle(), 0u);
    // Freeing resets the loaded state, so this call loads again.
    loader.LoadIfNeeded();
    EXPECT_EQ(loader.Loads, 2);
}

TEST(DsNativeLibraryLoader, DestroyingALoadedLoaderUnloadsTheLibrary) {
    // If something else already held the library, destroying the loader could not unload it and
    // the final check would prove nothing.
    ASSERT_FALSE(IsLoadedInProcess(PresentLibrary));
    {
        TDsNativeLibraryLoader loader({PresentLibrary});
        loader.LoadIfNeeded();
        EXPECT_TRUE(IsLoadedInProcess(PresentLibrary));
    }
    EXPECT_FALSE(IsLoadedInProcess(PresentLibrary));
}
