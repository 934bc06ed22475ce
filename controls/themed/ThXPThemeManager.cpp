/*
 * Hands out the system's theme handles, opening one on first request and keeping it in a table by
 * class index. The manager has a window that waits for WM_THEMECHANGED; WndProc then closes the
 * handles, so that a later GetTheme opens them afresh under the new theme. The manager is made by
 * the first call of ThemeManager and lives until FreeThemeManager.
 */
#include "ThXPThemeManager.h"

#include "controls/themed/ThClass.h"
#include "win/Windows.h"

const char16_t* const ThemeClassNames[ThemeClassCount] = {
    u"BUTTON", u"CLOCK", u"COMBOBOX", u"EDIT", u"EXPLORERBAR", u"HEADER", u"LISTVIEW",
    u"MENU", u"PAGE", u"PROGRESS", u"REBAR", u"SCROLLBAR", u"SPIN", u"STARTPANEL",
    u"STATUS", u"TAB", u"TASKBAND", u"TASKBAR", u"TOOLBAR", u"TOOLTIP", u"TRACKBAR",
    u"TRAYNOTIFY", u"TREEVIEW", u"WINDOW", u"GLOBALS"};

namespace {

TThXPThemeManager* Manager = nullptr;

bool AppThemesInUse() { return ThApplication() && ThApplication()->ThemesInUse(); }

}  // namespace

TThXPThemeManager::TThXPThemeManager() : TThCustomComponent(nullptr) {
    FThemesActive = AppThemesInUse();
    FWindow = AllocateHWnd(TWndMethod(this, &TThXPThemeManager::WndProc));
}

TThXPThemeManager::~TThXPThemeManager() {
    // The window goes first, so no theme message can reach WndProc while the handles are being
    // closed.
    DeallocateHWnd(FWindow);
    CloseThemes();
}

HTHEME TThXPThemeManager::GetTheme(int classIndex) {
    if (classIndex < 0 || classIndex >= ThemeClassCount || !FThemesActive) return 0;
    // A class that fails to open stays 0 and is tried again at the next call.
    if (FHandles[classIndex] == 0 && ThemeApi().OpenThemeData())
        FHandles[classIndex] = ThemeApi().OpenThemeData()(nullptr, ThemeClassNames[classIndex]);
    return FHandles[classIndex];
}

void TThXPThemeManager::CloseThemes() {
    for (HTHEME& h : FHandles) {
        if (h != 0 && ThemeApi().CloseThemeData()) ThemeApi().CloseThemeData()(h);
        h = 0;
    }
    FThemesActive = AppThemesInUse();
}

void TThXPThemeManager::WndProc(TMessage& message) {
    if (message.Msg != WM_THEMECHANGED) {
        message.Result = DefWindowProc(FWindow, message.Msg, message.WParam, message.LParam);
        return;
    }
    const bool inUse = AppThemesInUse();
    CloseThemes();
    if (inUse) {
        // Switching off and on again re-broadcasts the change to every form.
        ThApplication()->SetUseThemes(false);
        ThApplication()->SetUseThemes(true);
    }
}

TThXPThemeManager* ThemeManager() {
    if (!Manager) Manager = new TThXPThemeManager();
    return Manager;
}

void FreeThemeManager() {
    delete Manager;
    Manager = nullptr;
}
