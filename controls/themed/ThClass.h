// The timer pool (one hidden-window timer driving many timer items) and the
// framework's single application object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/themed/ThCustomComponent.h"
#include "controls/themed/ThTypes.h"
#include "win/Messages.h"
#include "win/WinSys.h"

// Announces a theme change to the framework's controls.
constexpr UINT CM_THTHEMECHANGED = CM_BASE + 214;

class TThTimerPool;
using TThTimerInterval = uint16_t;   // 1..65535 milliseconds
using TThTimerPoolEvent = std::function<void(TObject* sender, uint16_t ident, int32_t counter)>;

// One timer of a pool: fires every Interval ticks of the pool.
class TThTimerItem {
public:
    int32_t MaxCount = 0;   // 0: unlimited
    int32_t Count = 0;      // times fired
    bool Enabled = true;
    uint16_t Ident = 0;
    int32_t Interval = 1;   // in pool ticks, at least 1
    TThTimerPool* Pool = nullptr;
    TNotifyEvent OnItemTimer;
};

class TThTimerPool : public TThCustomComponent {
public:
    explicit TThTimerPool(TComponent* owner);
    TThTimerPool(TComponent* owner, TThTimerInterval minInterval);
    ~TThTimerPool() override;

    TThTimerInterval GetMinInterval() const { return FMinInterval; }
    // Takes effect only while loading or designing.
    void SetMinInterval(TThTimerInterval value);
    bool GetActive() const { return FActive; }
    int32_t GetTickCounter() const { return FTickCounter; }
    HWND GetWindow() const { return FWindow; }

    // Stops the window timer and, when active and an item is enabled, starts
    // it again; raises EOutOfResources when no timer can be had.
    void Start(bool active);
    // Stops and frees every item.
    void Clear();
    int ActiveItemCount() const;

    // Items: added with an interval of at least one tick.
    TThTimerItem* AddItem(uint16_t ident, int32_t interval, int32_t maxCount = 0);
    TThTimerItem* FindItem(uint16_t ident) const;
    void RemoveItem(TThTimerItem* item);
    int GetItemCount() const { return static_cast<int>(FItems.size()); }
    TThTimerItem* GetItem(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }

    TThTimerPoolEvent OnTimer;

private:
    void TimerProc(TMessage& message);
    void Tick();
    void Fire(TThTimerItem* item);
    bool FActive = false;
    bool FInTick = false;
    HWND FWindow = nullptr;
    int32_t FTickCounter = 0;
    TThTimerInterval FMinInterval = 1000;
    std::vector<std::unique_ptr<TThTimerItem>> FItems;
};

class TThIniCtrl;

class TThApplication : public TComponent {
public:
    TThApplication();
    ~TThApplication() override;

    std::string CompanyName;
    std::string SubKey;
    // Bit 0: select a bitmap's palette only on displays of more than 8 bits.
    uint8_t Options = 54;
    TThPathPrefix LogFileKind = TThPathPrefix::ppProgram;

    bool ThemesAvailable() const;
    bool ThemesInUse() const { return FUseThemes && ThemesAvailable(); }
    bool GetUseThemes() const { return FUseThemes; }
    void SetUseThemes(bool value);
    // The theme manager drops its handles; every form, its children and
    // windowed descendants hear of the change.
    void BroadcastThemeChange();

    std::string RegistryRoot() const;
    const std::string& GetLogFile() const { return FLogFile; }
    void SetLogFile(const std::string& name);
    bool AlreadyRunning() const { return FAlreadyRunning; }
    TThIniCtrl* IniCtrl() const { return FIniCtrl; }
    TThTimerPool* TimerPool() const { return FTimerPool; }

    // "Software\" + company\ + title (or the executable's full name)\ + subkey\,
    // leaving out the blank parts.
    static std::string RegistryRootFor(const std::string& company, const std::string& title,
                                       const std::string& exeName, const std::string& subKey);
    // The executable's file name in upper case, extension included.
    static std::string MutexNameFor(const std::string& exeName);

private:
    std::string FLogFile;
    bool FUseThemes = true;
    HANDLE FMutex = nullptr;
    bool FAlreadyRunning = false;
    TThTimerPool* FTimerPool = nullptr;
    TThIniCtrl* FIniCtrl = nullptr;
};

// The application object while the unit runs (null before and after).
TThApplication* ThApplication();

// Start-up and shutdown of the unit; counted, so only the first start and
// the last shutdown do the work (the application object, the system
// information and the theme binding beneath it).
void ThClassStartup();
void ThClassShutdown();
