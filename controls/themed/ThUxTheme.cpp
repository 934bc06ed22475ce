/*
 * Fills one shared table with entry points looked up by name, which ThemeApi hands out for
 * reading. LoadThemeLibrary checks the version, loads the library and leaves the lookup to
 * BindThemeEntries; UnloadThemeLibrary resets everything, so a later load can bind again. A single
 * entry may be null even while ThemeLibraryAvailable is true.
 */
#include "ThUxTheme.h"

#include <exception>

// The accessors of TThemeEntries use fixed positions, such as 5 for DrawThemeBackground and 44 for
// SetThemeAppProperties, so the order must not change.
const char* const ThemeEntryNames[ThemeEntryCount] = {
    "IsThemeActive", "EnableTheming", "OpenThemeData", "CloseThemeData",
    "DrawThemeParentBackground", "DrawThemeBackground", "DrawThemeText",
    "GetThemeBackgroundContentRect", "GetThemeBackgroundExtent", "GetThemePartSize",
    "GetThemeTextExtent", "GetThemeTextMetrics", "GetThemeBackgroundRegion",
    "HitTestThemeBackground", "DrawThemeEdge", "DrawThemeIcon", "IsThemePartDefined",
    "IsThemeBackgroundPartiallyTransparent", "GetThemeColor", "GetThemeMetric", "GetThemeString",
    "GetThemeBool", "GetThemeInt", "GetThemeEnumValue", "GetThemeFilename", "GetThemePosition",
    "GetThemeFont", "GetThemeRect", "GetThemeMargins", "GetThemeIntList", "GetThemePropertyOrigin",
    "SetWindowTheme", "GetThemeSysColor", "GetThemeSysColorBrush", "GetThemeSysSize",
    "GetThemeSysBool", "GetThemeSysFont", "GetThemeSysString", "GetThemeSysInt", "IsAppThemed",
    "GetWindowTheme", "EnableThemeDialogTexture", "IsThemeDialogTextureEnabled",
    "GetThemeAppProperties", "SetThemeAppProperties", "GetThemeDocumentationProperty",
    "GetCurrentThemeName"};

namespace {

constexpr uint32_t SEM_NOOPENFILEERRORBOX = 32768;

TThemeEntries Entries;
HMODULE Library = 0;
bool Available = false;
bool Loaded = false;

}  // namespace

const TThemeEntries& ThemeApi() { return Entries; }

bool ThemeLibraryAvailable() { return Available; }

void BindThemeEntries(const std::function<FARPROC(const char* name)>& lookup) {
    for (int i = 0; i < ThemeEntryCount; ++i) Entries.Entry[i] = lookup(ThemeEntryNames[i]);
    Available = true;
    Loaded = true;
}

void LoadThemeLibrary(const TOSVersionInfoEx& version) {
    if (Loaded || version.PlatformId != VER_PLATFORM_WIN32_NT) return;
    // Version 5.0 is turned away; 5.1 and 6.0 pass.
    if (version.MajorVersion < 5 || (version.MajorVersion == 5 && version.MinorVersion < 1)) return;
    Library = SafeLoadLibrary("UxTheme.dll", SEM_NOOPENFILEERRORBOX);
    // Loaded stays false, so a later call tries again.
    if (Library == 0) return;
    BindThemeEntries([](const char* name) { return GetProcAddress(Library, name); });
}

void UnloadThemeLibrary() {
    try {
        if (Loaded) {
            Entries = TThemeEntries{};
            // Library is 0 when the entries were bound from another source, and then there is
            // nothing to free.
            if (Library != 0) FreeLibrary(Library);
            Library = 0;
        }
        Available = false;
        Loaded = false;
    } catch (const std::exception& e) {
        DebugOutput(std::string("ERROR finalization ThUxTheme: ") + e.what());
    }
}

void DebugOutput(const std::string&) {}
