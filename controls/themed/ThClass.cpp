/*
 * Runs many timers from one window timer and keeps the single application object, which owns a
 * timer pool, an ini controller and a mutex named after the executable. WM_TIMER reaches
 * TimerProc, Tick picks the items that are due and Fire calls their handlers. A change of theme
 * use goes from SetUseThemes through BroadcastThemeChange to the forms. ThClassStartup has to run
 * before ThApplication gives an object.
 */
#include "ThClass.h"

#include <algorithm>
#include <cctype>

#include "controls/themed/ThIniCtrl.h"
#include "controls/themed/ThStrings.h"
#include "controls/themed/ThSysInfo.h"
#include "controls/themed/ThUtils.h"
#include "controls/themed/ThUxTheme.h"
#include "controls/themed/ThXPThemeManager.h"
#include "gui/Forms.h"
#include "gui/Graphics.h"
#include "rtl/DynLibs.h"
#include "win/Windows.h"

namespace {

constexpr UINT_PTR PoolTimerId = 1;
TThApplication* App = nullptr;
int StartCount = 0;

std::string ExeFileName() { return GetModuleFileName(0); }

}  // namespace

// ---------------------------------------------------------------------------
// Timer pool

TThTimerPool::TThTimerPool(TComponent* owner) : TThCustomComponent(owner) {}

TThTimerPool::TThTimerPool(TComponent* owner, TThTimerInterval minInterval)
    : TThCustomComponent(owner), FMinInterval(std::max<TThTimerInterval>(minInterval, 1)) {}

TThTimerPool::~TThTimerPool() {
    // Clear comes first because it kills the timer, which needs the window that is released next.
    Clear();
    if (FWindow) DeallocateHWnd(FWindow);
}

void TThTimerPool::SetMinInterval(TThTimerInterval value) {
    // A value of 0 is ignored here, whereas the constructor raises it to 1. A timer already
    // running keeps its period until the next Start.
    if ((IsLoading() || IsDesigning()) && value >= 1) FMinInterval = value;
}

void TThTimerPool::Start(bool active) {
    if (IsDesigning()) return;
    if (!FWindow) FWindow = AllocateHWnd(TWndMethod(this, &TThTimerPool::TimerProc));
    // Cleared before the tests, so Start(false), a pool without enabled items and a failed
    // SetTimer all leave the pool inactive.
    FActive = false;
    KillTimer(FWindow, PoolTimerId);
    if (active && ActiveItemCount() > 0) {
        if (SetTimer(FWindow, PoolTimerId, FMinInterval) == 0)
            throw EOutOfResources("Não há timers suficientes");
        // Counting from 1 makes an item of interval 3 fire on the third tick, then on the sixth;
        // in a 50 ms pool that is first after about 150 ms.
        FTickCounter = 1;
        FActive = true;
    }
}

void TThTimerPool::Clear() {
    Start(false);
    while (!FItems.empty()) FItems.pop_back();
}

int TThTimerPool::ActiveItemCount() const {
    return static_cast<int>(std::count_if(FItems.begin(), FItems.end(),
                                          [](const auto& item) { return item->Enabled; }));
}

// The pool owns the item, and the pointer is good until RemoveItem or Clear. Adding does not start
// the timer; in a running pool the item joins the count already under way. Idents are not checked
// for duplicates, and FindItem gives the first match.
TThTimerItem* TThTimerPool::AddItem(uint16_t ident, int32_t interval, int32_t maxCount) {
    auto item = std::make_unique<TThTimerItem>();
    item->Ident = ident;
    // Tick divides by the interval, so it must not be 0.
    item->Interval = std::max(interval, 1);
    item->MaxCount = std::max(maxCount, 0);
    item->Pool = this;
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

TThTimerItem* TThTimerPool::FindItem(uint16_t ident) const {
    for (const auto& item : FItems)
        if (item->Ident == ident) return item.get();
    return nullptr;
}

void TThTimerPool::RemoveItem(TThTimerItem* item) {
    std::erase_if(FItems, [item](const auto& p) { return p.get() == item; });
}

void TThTimerPool::TimerProc(TMessage& message) {
    if (message.Msg == WM_TIMER) {
        Tick();
        return;
    }
    message.Result = DefWindowProc(FWindow, message.Msg, message.WParam, message.LParam);
}

void TThTimerPool::Tick() {
    // A handler that pumps messages can let another WM_TIMER in; that tick is dropped without
    // advancing the counter.
    if (FInTick) return;
    FInTick = true;
    try {
        // Items may be removed by a handler: walk by index over what is left.
        for (size_t i = 0; i < FItems.size(); ++i) {
            TThTimerItem* item = FItems[i].get();
            if (item->Enabled && FTickCounter % item->Interval == 0) Fire(item);
        }
        FTickCounter = FTickCounter == INT32_MAX ? 0 : FTickCounter + 1;
    } catch (...) {
        // The pool keeps running after a handler's error.
        FTickCounter = FTickCounter == INT32_MAX ? 0 : FTickCounter + 1;
        // The error ended the walk, so the items behind the failing one miss this tick. The flag
        // is cleared before HandleException, so ticks arriving meanwhile still run.
        FInTick = false;
        if (Application) Application->HandleException(this);
        return;
    }
    FInTick = false;
}

void TThTimerPool::Fire(TThTimerItem* item) {
    if (!item->Enabled) return;
    item->Count = item->Count == INT32_MAX ? 0 : item->Count + 1;
    // With MaxCount 3 the third firing disables the item before its handler runs, so the handler
    // may enable it again.
    if (item->Count == item->MaxCount) item->Enabled = false;
    // An item's own handler takes the place of the pool's OnTimer; both get the pool as sender.
    if (item->OnItemTimer) item->OnItemTimer(this);
    else if (OnTimer) OnTimer(this, item->Ident, item->Count);
}

// ---------------------------------------------------------------------------
// Application object

TThApplication::TThApplication() : TComponent(nullptr) {
    SetLogFile("");
    FMutex = CreateMutex(nullptr, 0, MutexNameFor(ExeFileName()));
    // CreateMutex gives a handle even when the mutex exists, and only the error code tells the
    // difference, so it must be read before another call changes it. The handle stays open for the
    // object's life so that later instances find it.
    FAlreadyRunning = FMutex != 0 && GetLastError() == ERROR_ALREADY_EXISTS;
    FTimerPool = new TThTimerPool(nullptr, 50);
    FIniCtrl = new TThIniCtrl(nullptr);
}

TThApplication::~TThApplication() {
    delete FIniCtrl;
    delete FTimerPool;
    if (FMutex) CloseHandle(FMutex);
}

bool TThApplication::ThemesAvailable() const {
    // The first parentheses fetch the bound function, which is tested for null; the second call
    // it.
    return ThemeLibraryAvailable() && ThemeApi().IsThemeActive() && ThemeApi().IsThemeActive()() != 0;
}

void TThApplication::SetUseThemes(bool value) {
    // Turning themes on while none are available leaves the flag unchanged; turning them off needs
    // no such check.
    if (value == FUseThemes || (value && !ThemesAvailable())) return;
    FUseThemes = value;
    if (IsDesigning() || !ThemeLibraryAvailable()) return;
    if (ThemeApi().SetThemeAppProperties()) ThemeApi().SetThemeAppProperties()(value ? 3 : 0);
    BroadcastThemeChange();
}

namespace {

void SendThemeChangedToDescendants(TWinControl* parent) {
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(parent->GetControl(i));
        // A child without a window handle is skipped together with all below it.
        if (!child || !child->HandleAllocated()) continue;
        child->Perform(WM_THEMECHANGED);
        SendThemeChangedToDescendants(child);
    }
}

}  // namespace

void TThApplication::BroadcastThemeChange() {
    // The old handles go before any control hears of the change, so none repaints with them.
    ThemeManager()->CloseThemes();
    if (!Screen) return;
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        TCustomForm* form = Screen->GetForms(i);
        form->Perform(CM_THTHEMECHANGED);
        // Hidden forms get only the framework's message. For visible ones the descendants get
        // WM_THEMECHANGED before the form itself.
        if (!form->GetVisible()) continue;
        TMessage m;
        m.Msg = CM_THTHEMECHANGED;
        form->Broadcast(m);
        SendThemeChangedToDescendants(form);
        form->Perform(WM_THEMECHANGED);
    }
}

// Company "Firm", title "Editor" and subkey "View" give Software\Firm\Editor\View\, with the
// closing backslash.
std::string TThApplication::RegistryRootFor(const std::string& company, const std::string& title,
                                            const std::string& exeName, const std::string& subKey) {
    std::string root = "Software\\";
    if (!IsBlank(company)) root += company + "\\";
    root += (IsBlank(title) ? exeName : title) + "\\";
    if (!IsBlank(subKey)) root += subKey + "\\";
    return root;
}

std::string TThApplication::RegistryRoot() const {
    const std::string title = Application ? Application->GetTitle() : std::string();
    return RegistryRootFor(CompanyName, title, ExeFileName(), SubKey);
}

std::string TThApplication::MutexNameFor(const std::string& exeName) {
    std::string name = ExtractFileName(exeName);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

void TThApplication::SetLogFile(const std::string& name) {
    std::string file = IsBlank(name) ? ChangeFileExt(ExeFileName(), ".LOG") : name;
    if (ExtractFileExt(file).empty()) file += ".LOG";
    // LogFileKind is read only here, so it has to be set before the call. For kinds other than
    // ppFixed a folder in the name is dropped and the special folder takes its place.
    if (LogFileKind == TThPathPrefix::ppFixed) {
        FLogFile = file;
        return;
    }
    std::string folder;
    GetSpecialFolder(LogFileKind, true, folder);
    FLogFile = folder + ExtractFileName(file);
}

TThApplication* ThApplication() { return App; }

void ThClassStartup() {
    if (StartCount++ != 0) return;
    ThSysInfoStartup();
    App = new TThApplication();
}

void ThClassShutdown() {
    // A shutdown without a matching start is ignored, so the count cannot go below zero.
    if (StartCount == 0 || --StartCount != 0) return;
    delete App;
    App = nullptr;
    FreeThemeManager();
    ThSysInfoShutdown();
}
