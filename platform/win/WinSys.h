// System information and named objects the controls ask the system for: the
// version record, the Windows and system folders, the logged-on user, and
// named mutexes (a lock file per name, so another process sees it too).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "win/WinTypes.h"
#include "win/Windows.h"

constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// The extended version record.
struct TOSVersionInfoEx {
    DWORD MajorVersion = 0;
    DWORD MinorVersion = 0;
    DWORD BuildNumber = 0;
    DWORD PlatformId = 0;
    std::string CSDVersion;   // "Service Pack 2"
    WORD ServicePackMajor = 0;
    WORD ServicePackMinor = 0;
    WORD SuiteMask = 0;
    BYTE ProductType = 0;     // 1 workstation, 2 domain controller, 3 server
};

// The version this platform layer reports: an NT-platform workstation of
// version 5.1, service pack 2.
BOOL GetVersionEx(TOSVersionInfoEx& info);

// The Windows folder and the system folder, without a trailing "/": folders
// under the user's configuration folder ($XDG_CONFIG_HOME/quorvia/windows and
// .../windows/system), created on first use.
std::string GetWindowsDirectory();
std::string GetSystemDirectory();

// The logged-on user's name, cut to bufferSize - 1 characters; false when
// it cannot be found or does not fit.
BOOL GetUserName(std::string& name, DWORD bufferSize);

// The named single-instance mutex is CreateMutex of win/Windows.h.

// Sound output (PlaySound, waveOutGetNumDevs) is in win/Windows.h.
