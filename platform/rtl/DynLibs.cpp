/*
 * Runtime loading of shared libraries through the dynamic loader, where an HMODULE is the loader's
 * own handle cast to an integer and cast back on each use.
 */
#include "rtl/DynLibs.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>

HMODULE LoadLibrary(const std::string& fileName) {
    // Stopped here because glibc's dlopen takes an empty name for the main program and would hand
    // back a valid handle.
    if (fileName.empty()) return 0;
    void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    return reinterpret_cast<HMODULE>(handle);
}

HMODULE SafeLoadLibrary(const std::string& fileName, uint32_t) { return LoadLibrary(fileName); }

FARPROC GetProcAddress(HMODULE module, const std::string& procName) {
    if (module == 0 || procName.empty()) return nullptr;
    return ::dlsym(reinterpret_cast<void*>(module), procName.c_str());
}

bool FreeLibrary(HMODULE module) {
    if (module == 0) return false;
    return ::dlclose(reinterpret_cast<void*>(module)) == 0;
}

std::string GetModuleFileName(HMODULE module) {
    if (module == 0) {
        char path[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        // readlink writes no terminator, so the text's length comes from n.
        return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
    }
    struct link_map* map = nullptr;
    if (::dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return map->l_name;
}
