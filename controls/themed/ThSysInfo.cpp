/*
 * Classifies the running Windows once, at the first start, and keeps the result for SysInfo to
 * hand out. The same start binds the theme library and looks up optional entries in two system
 * libraries; the last shutdown releases them again. Before the first start SysInfo returns the
 * defaults, with OSKind 3 and every flag false. OSVersionField does not use the stored result but
 * queries the version on each call.
 */
#include "ThSysInfo.h"

#include "controls/themed/ThUxTheme.h"
#include "gui/Graphics.h"
#include "rtl/DynLibs.h"
#include "win/Windows.h"

// In the order of the OSKind numbers that ClassifySystem assigns, so entry 5 is Windows XP.
const char* const OSKindNames[8] = {"Windows 95", "Windows 98", "Windows ME", "Windows NT",
                                    "Windows 2000", "Windows XP", "Windows .Net Server",
                                    "Windows Vista"};
// Entry i names the standard clipboard format i + 1: CF_TEXT is 1 and stands at 0, CF_UNICODETEXT
// is 13 and stands at 12.
const char* const ClipboardFormatNames[16] = {
    "TEXT", "BITMAP", "METAFILEPICT", "SYLK", "DIF", "TIFF", "OEMTEXT", "DIB",
    "PALETTE", "PENDATA", "RIFF", "WAVE", "UNICODETEXT", "ENHMETAFILE", "HDROP", "LOCALE"};

namespace {

constexpr int SM_TABLETPC = 86;
constexpr int SM_MEDIACENTER = 87;

TThSystemInfo Info;
int SysInfoStartCount = 0;
HMODULE MsImg = 0;
HMODULE User32 = 0;
FARPROC AlphaBlendEntry = nullptr;
FARPROC TransparentBltEntry = nullptr;
FARPROC ChangeWindowMessageFilterEntry = nullptr;

}  // namespace

TThSystemInfo ClassifySystem(const TOSVersionInfoEx& v, int mediaCenter, int tabletPC,
                             bool windowsExtension) {
    TThSystemInfo s;
    const DWORD major = v.MajorVersion, minor = v.MinorVersion;
    if (v.PlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        // The highest minor version is tested first: 4.90 is ME, 4.10 is 98 and 4.0 is 95.
        if (major >= 4 && minor >= 90) {
            s.OSKind = 2;
            s.IsWinME = true;
        } else if (minor >= 10) {
            s.OSKind = 1;
            s.IsWin98 = true;
        } else {
            s.OSKind = 0;
            s.IsWin95 = true;
        }
        s.HasWindowsExtension = windowsExtension;
        // Leaves before the family flags are computed, so the NT and "or later" flags stay false
        // here.
        return s;
    }
    s.HasWindowsExtension = true;
    s.IsNTPlatform = v.PlatformId == VER_PLATFORM_WIN32_NT;
    if (major == 5 && minor == 0) {
        s.IsWin2000 = true;
        s.OSKind = 4;
        s.IsWin2000Enterprise = v.SuiteMask == 2;
    } else if (major == 5) {
        s.IsXP = true;
        s.IsXPSP2 = v.CSDVersion == "Service Pack 2";
        s.OSKind = 5;
        s.IsServer = v.ProductType > 1;
        // A server keeps IsXP and only changes its OSKind to 6. Otherwise exactly one of the four
        // edition flags is set, the earlier test winning: a system reporting both metrics counts
        // as a media centre, not as a tablet.
        if (s.IsServer) {
            s.IsServerEnterprise = v.SuiteMask == 2;
            s.OSKind = 6;
        } else if (v.SuiteMask == 3) {
            s.IsXPSuite3 = true;
        } else if (mediaCenter != 0) {
            s.IsMediaCenter = true;
        } else if (tabletPC != 0) {
            s.IsTabletPC = true;
        } else {
            s.IsXPProfessional = true;
        }
    } else if (major == 6) {
        s.IsVista = true;
        s.OSKind = 7;
    } else {
        // Taken by NT 4 as well as by versions above 6; IsVistaOrLater tells the two apart.
        s.OSKind = 3;
    }
    s.IsWin2000OrLater = major >= 5;
    s.IsNTFamily = s.IsNTPlatform || major >= 5;
    s.IsVistaOrLater = major >= 6;
    // The second half is needed for 6.0, whose minor version 0 fails the first test.
    s.IsXPOrLater = (major >= 5 && minor >= 1) || major >= 6;
    s.IsServer2003OrLater = (major >= 5 && minor >= 2) || major >= 6;
    s.IsXPSP2OrLater = s.IsXPSP2 || s.IsServer2003OrLater || s.IsVistaOrLater;
    return s;
}

const TThSystemInfo& SysInfo() { return Info; }

uint8_t DisplayColorDepth() {
    // The display this layer draws on is true colour.
    return 32;
}

int32_t OSVersionField(int index) {
    TOSVersionInfoEx v;
    if (!GetVersionEx(v)) return 0;
    switch (index) {
        case 0: return int32_t(v.MajorVersion);
        case 1: return int32_t(v.MinorVersion);
        case 2: return int32_t(v.PlatformId);
        case 3: return int32_t(v.BuildNumber);
        case 4: return v.ServicePackMajor;
        case 5: return v.ServicePackMinor;
        case 6: return v.SuiteMask;
        case 7: return v.ProductType;
        default: return 0;
    }
}

std::string GetLoggedOnUserName() {
    std::string name;
    return GetUserName(name, 63) ? name : std::string("(Ignorado)");
}

void ThSysInfoStartup() {
    // Later starts only raise the count, so each start needs its own shutdown.
    if (SysInfoStartCount++ != 0) return;
    TOSVersionInfoEx v;
    GetVersionEx(v);
    Info = ClassifySystem(v, GetSystemMetrics(SM_MEDIACENTER), GetSystemMetrics(SM_TABLETPC), false);
    LoadThemeLibrary(v);
    MsImg = LoadLibrary("msimg32.dll");
    AlphaBlendEntry = MsImg ? GetProcAddress(MsImg, "AlphaBlend") : nullptr;
    TransparentBltEntry = MsImg ? GetProcAddress(MsImg, "TransparentBlt") : nullptr;
    User32 = LoadLibrary("user32.dll");
    ChangeWindowMessageFilterEntry = User32 ? GetProcAddress(User32, "ChangeWindowMessageFilter") : nullptr;
}

void ThSysInfoShutdown() {
    // Without the zero test an extra shutdown would take the count to -1, and the next start would
    // skip its work.
    if (SysInfoStartCount == 0 || --SysInfoStartCount != 0) return;
    // Cleared together with the libraries, since the addresses are useless once these are freed.
    // Info keeps its values.
    AlphaBlendEntry = TransparentBltEntry = ChangeWindowMessageFilterEntry = nullptr;
    if (MsImg) FreeLibrary(MsImg);
    if (User32) FreeLibrary(User32);
    MsImg = User32 = 0;
    UnloadThemeLibrary();
}
