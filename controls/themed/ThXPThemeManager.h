// The theme manager: one open theme handle per theme class, closed again
// when the system's theme changes.
#pragma once

#include "controls/themed/ThCustomComponent.h"
#include "controls/themed/ThUxTheme.h"
#include "win/Messages.h"

constexpr int ThemeClassCount = 25;
// Theme classes by index: 0 "BUTTON" .. 24 "GLOBALS".
extern const char16_t* const ThemeClassNames[ThemeClassCount];
constexpr int tcButton = 0;

class TThXPThemeManager : public TThCustomComponent {
public:
    TThXPThemeManager();
    ~TThXPThemeManager() override;

    // The class's theme handle, opened on first use while themes are active;
    // 0 while they are not.
    HTHEME GetTheme(int classIndex);
    // Closes every open handle and refreshes ThemesActive.
    void CloseThemes();
    bool GetThemesActive() const { return FThemesActive; }
    HWND GetWindow() const { return FWindow; }

private:
    void WndProc(TMessage& message);
    HWND FWindow = nullptr;
    bool FThemesActive = false;
    HTHEME FHandles[ThemeClassCount] = {};
};

// The single manager, made on first use; FreeThemeManager ends it.
TThXPThemeManager* ThemeManager();
void FreeThemeManager();
