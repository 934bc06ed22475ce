// Loading shared libraries at run time by file name: a module handle (0 when
// nothing is loaded), entry points by name, and unloading.
#pragma once

#include <cstdint>
#include <string>

using HMODULE = uintptr_t;
using FARPROC = void*;

// Loads the library now, resolving all its symbols; 0 when it cannot be
// loaded. A name without a "/" is searched along the loader's library path.
HMODULE LoadLibrary(const std::string& fileName);
// The same; errorMode is accepted for compatibility and ignored.
HMODULE SafeLoadLibrary(const std::string& fileName, uint32_t errorMode = 0);
// The entry point of that name, or null when the module lacks it.
FARPROC GetProcAddress(HMODULE module, const std::string& procName);
// Releases one load of the module; false when the handle is not valid.
bool FreeLibrary(HMODULE module);
// The file the module was loaded from (the program's own file for 0); empty
// when unknown.
std::string GetModuleFileName(HMODULE module);
