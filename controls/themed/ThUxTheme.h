// Binding of the optional visual-styles library, loaded by name at start-up.
// Every entry point is optional: a missing library or entry leaves the
// themed drawing off. BindThemeEntries is also the seam through which a test
// supplies a theme API of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rtl/DynLibs.h"
#include "win/WinSys.h"
#include "win/WinTypes.h"

using HTHEME = uintptr_t;
using HRESULT = int32_t;

constexpr int ThemeEntryCount = 47;
// The entry points' names, in binding order.
extern const char* const ThemeEntryNames[ThemeEntryCount];

// The signatures of the entry points the controls call.
using TIsThemeActive = BOOL (*)();
using TSetThemeAppProperties = void (*)(DWORD flags);
using TOpenThemeData = HTHEME (*)(HWND hwnd, const char16_t* classList);
using TCloseThemeData = HRESULT (*)(HTHEME theme);
using TDrawThemeParentBackground = HRESULT (*)(HWND hwnd, HDC dc, const TRect* rect);
using TDrawThemeBackground = HRESULT (*)(HTHEME theme, HDC dc, int part, int state, const TRect* rect,
                                         const TRect* clip);
using TGetThemePartSize = HRESULT (*)(HTHEME theme, HDC dc, int part, int state, const TRect* rect,
                                      int sizeKind, TSize* size);

struct TThemeEntries {
    FARPROC Entry[ThemeEntryCount] = {};
    TIsThemeActive IsThemeActive() const { return reinterpret_cast<TIsThemeActive>(Entry[0]); }
    TOpenThemeData OpenThemeData() const { return reinterpret_cast<TOpenThemeData>(Entry[2]); }
    TCloseThemeData CloseThemeData() const { return reinterpret_cast<TCloseThemeData>(Entry[3]); }
    TDrawThemeParentBackground DrawThemeParentBackground() const {
        return reinterpret_cast<TDrawThemeParentBackground>(Entry[4]);
    }
    TDrawThemeBackground DrawThemeBackground() const {
        return reinterpret_cast<TDrawThemeBackground>(Entry[5]);
    }
    TGetThemePartSize GetThemePartSize() const { return reinterpret_cast<TGetThemePartSize>(Entry[9]); }
    TSetThemeAppProperties SetThemeAppProperties() const {
        return reinterpret_cast<TSetThemeAppProperties>(Entry[44]);
    }
};

// The bound entries (all null while the library is not bound).
const TThemeEntries& ThemeApi();
// True once every entry has been looked up.
bool ThemeLibraryAvailable();

// Loads the library when the system is an NT platform of version 5.1 or
// later and binds its entries; nothing when already loaded or unavailable.
void LoadThemeLibrary(const TOSVersionInfoEx& version);
// Binds the entries through lookup (null answers leave an entry empty) and
// marks the library bound; for a library of another source, such as a test's.
void BindThemeEntries(const std::function<FARPROC(const char* name)>& lookup);
// Clears the entries and frees the library.
void UnloadThemeLibrary();

// Does nothing: the framework's debug output.
void DebugOutput(const std::string& text);
