// What the themed controls know of the system: the Windows version class,
// the display's colour depth, the logged-on user and a few optional entry
// points that are looked up but never called.
#pragma once

#include <cstdint>
#include <string>

#include "win/WinSys.h"

struct TThSystemInfo {
    // 0 Windows 95, 1 98, 2 ME, 3 NT or another version, 4 2000, 5 XP,
    // 6 .Net Server, 7 Vista.
    uint8_t OSKind = 3;
    bool IsWin95 = false, IsWin98 = false, IsWinME = false;
    bool IsNTPlatform = false, HasWindowsExtension = false;
    bool IsWin2000 = false, IsWin2000Enterprise = false;
    bool IsXP = false, IsXPSP2 = false, IsServer = false, IsServerEnterprise = false;
    bool IsXPSuite3 = false, IsMediaCenter = false, IsTabletPC = false, IsXPProfessional = false;
    bool IsVista = false;
    bool IsWin2000OrLater = false, IsNTFamily = false, IsVistaOrLater = false, IsXPOrLater = false;
    bool IsServer2003OrLater = false, IsXPSP2OrLater = false;
};

// Classifies a version record; mediaCenter and tabletPC are the system
// metrics of those names, windowsExtension the 9x extension query.
TThSystemInfo ClassifySystem(const TOSVersionInfoEx& v, int mediaCenter, int tabletPC,
                             bool windowsExtension);
// The classification made when the framework started.
const TThSystemInfo& SysInfo();
extern const char* const OSKindNames[8];
extern const char* const ClipboardFormatNames[16];

// Planes times bits per pixel of the display.
uint8_t DisplayColorDepth();
// A field of the version record: 0 major, 1 minor, 2 platform id, 3 build,
// 4 and 5 service-pack major and minor, 6 suite mask, 7 product type; 0 for
// another index or when the query fails.
int32_t OSVersionField(int index);
// The user's name, or "(Ignorado)" when it cannot be found.
std::string GetLoggedOnUserName();

// Start-up and shutdown of the unit (counted: the work runs on the first
// start and the last shutdown): classifies the system, binds the theme
// library and looks up the optional entries.
void ThSysInfoStartup();
void ThSysInfoShutdown();
