/*
 * Restores a form's placement when the form is shown and stores it when a close is accepted, or at
 * destruction if nothing was stored since the last restore. StoreFormState and RecallFormState
 * open the storage, run the settings step, which also notifies the registered links, fire the
 * event and close the storage again, even when an exception passes through. FActive, FRestored and
 * FSaved decide whether the form's events lead to a store. Separately, a window hook answers the
 * form's sizing messages with the limits in TWinMinMaxInfo, or with the current size while
 * resizing is prevented.
 */
#include "controls/extended/Placemnt.h"

#include <algorithm>

#include "win/Windows.h"

// ---------------------------------------------------------------------------
// TIniLink

TIniLink::~TIniLink() {
    // The handlers go first, then the link leaves its placement, whose list would otherwise keep a
    // pointer to a destroyed link.
    OnSave = nullptr;
    OnLoad = nullptr;
    SetPlacement(nullptr);
}

// FPlacement is not assigned here: UnregisterLink clears it and RegisterLink sets it, so the list
// and the back pointer change together. A null value just detaches the link.
void TIniLink::SetPlacement(TFormPlacement* value) {
    if (value == FPlacement) return;
    if (FPlacement) FPlacement->UnregisterLink(this);
    if (value) value->RegisterLink(this);
}

TObject* TIniLink::OpenStorageObject() const { return FPlacement ? FPlacement->GetStorage() : nullptr; }

std::string TIniLink::BaseSection() const {
    if (!FPlacement || FPlacement->GetStoredIniSection().empty()) return {};
    return FPlacement->GetStoredIniSection() + "\\";
}

void TIniLink::NotifySave() {
    if (OnSave) OnSave(this);
}

void TIniLink::NotifyLoad() {
    if (OnLoad) OnLoad(this);
}

// ---------------------------------------------------------------------------
// TWinMinMaxInfo

void TWinMinMaxInfo::Assign(const TPersistent* source) {
    // All eight values are copied before the owner is told, so it reacts once. A null source or
    // another type fails the cast and goes to the base class.
    if (auto* other = dynamic_cast<const TWinMinMaxInfo*>(source)) {
        FInfo = other->FInfo;
        if (FOwner) FOwner->LimitsChanged();
        return;
    }
    TPersistent::Assign(source);
}

// Takes a reference to one field of FInfo, so every setter shares the same test; an unchanged
// value does not make the owner set up its hook again.
void TWinMinMaxInfo::Set(int& field, int value) {
    if (field == value) return;
    field = value;
    if (FOwner) FOwner->LimitsChanged();
}

// Decides whether SyncHook needs to watch the form and whether ResetMaximizedPosition may act.
bool TWinMinMaxInfo::IsDefault() const {
    const TMinMaxInfo& i = FInfo;
    return i.ptMaxPosition.X == 0 && i.ptMaxPosition.Y == 0 && i.ptMaxSize.X == 0 && i.ptMaxSize.Y == 0 &&
           i.ptMaxTrackSize.X == 0 && i.ptMaxTrackSize.Y == 0 && i.ptMinTrackSize.X == 0 && i.ptMinTrackSize.Y == 0;
}

// ---------------------------------------------------------------------------
// TFormPlacement

TFormPlacement::TFormPlacement(TComponent* owner) : TComponent(owner) {
    FWinHook = new TXcWindowHook(this);
    FWinHook->AfterMessage = [this](TObject*, TMessage& msg, bool& handled) { HandleWindowMessage(msg, handled); };
    FMinMaxInfo = std::make_unique<TWinMinMaxInfo>(this);
    // Null when the owner is not a TForm. The events are then not taken over, but reading and
    // writing single values still works.
    TForm* form = Form();
    if (form) Options = {fpState, fpPosition};
    if (form && !IsDesigning()) {
        // The form's handlers run on, around the placement's work.
        FSavedOnShow = form->OnShow;
        FSavedOnCloseQuery = form->OnCloseQuery;
        FSavedOnDestroy = form->OnDestroy;
        form->OnShow = [this](TObject* sender) { HandleFormShow(sender); };
        form->OnCloseQuery = [this](TObject* sender, bool& canClose) { HandleFormCloseQuery(sender, canClose); };
        form->OnDestroy = [this](TObject* sender) { HandleFormDestroy(sender); };
        // The new handlers hold this placement, so the destructor has to put the saved ones back;
        // the flag tells it that there are any.
        FHooked = true;
    }
}

TFormPlacement::~TFormPlacement() {
    // The hook lets go of the form before its callback, which holds this placement, is cleared.
    // Further down, UnregisterLink shrinks FLinks on each pass, which is what ends the loop over
    // the links.
    FWinHook->SetWinControl(nullptr);
    FWinHook->AfterMessage = nullptr;
    CloseStorage();
    while (!FLinks.empty()) UnregisterLink(FLinks.back());
    if (FHooked) {
        if (TForm* form = Form(); form && !form->IsDestroying()) {
            form->OnShow = FSavedOnShow;
            form->OnCloseQuery = FSavedOnCloseQuery;
            form->OnDestroy = FSavedOnDestroy;
        }
    }
}

// At design time an empty name is returned as it is; the default is worked out only at run time.
std::string TFormPlacement::GetIniFileName() const {
    if (!FIniFileName.empty() || IsDesigning()) return FIniFileName;
    return UseRegistry ? DefaultRegistryKey() : DefaultIniFileName();
}

std::string TFormPlacement::GetIniSection() const {
    return FIniSection.empty() && !IsDesigning() ? DefaultSectionFor(GetOwner()) : FIniSection;
}

void TFormPlacement::OpenStorage(bool readOnly) {
    // Storage that is already open stays as it is, including its access mode, so at most one of
    // the two pointers is set.
    if (FIniFile || FRegIniFile) return;
    if (!UseRegistry) {
        FIniFile = std::make_unique<TIniFile>(GetIniFileName());
        return;
    }
    // Indexed by TPlacementRegRoot, so the order must follow that enum: prCurrentUser is 0 and
    // picks HKEY_CURRENT_USER, prDynData is 5 and picks HKEY_DYN_DATA.
    static constexpr HKEY roots[] = {HKEY_CURRENT_USER,   HKEY_LOCAL_MACHINE, HKEY_CURRENT_CONFIG,
                                     HKEY_CLASSES_ROOT,   HKEY_USERS,         HKEY_DYN_DATA};
    FRegIniFile = std::make_unique<TRegIniFile>(GetIniFileName(), readOnly ? KEY_READ : KEY_ALL_ACCESS);
    // Another root opens the key again there (created only when writing).
    if (RegistryRoot != prCurrentUser) FRegIniFile->SetRootKey(roots[RegistryRoot]);
}

void TFormPlacement::CloseStorage() {
    FIniFile.reset();
    FRegIniFile.reset();
}

TObject* TFormPlacement::GetStorage() const {
    if (FRegIniFile) return FRegIniFile.get();
    return FIniFile.get();
}

void TFormPlacement::RegisterLink(TIniLink* link) {
    // Registering the same link twice keeps one entry, so it is notified once per store or
    // restore.
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end()) FLinks.push_back(link);
    link->FPlacement = this;
}

void TFormPlacement::UnregisterLink(TIniLink* link) {
    link->FPlacement = nullptr;
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}

std::string TFormPlacement::ReadText(const std::string& section, const std::string& ident, const std::string& def) {
    // Storage opened by someone else is used and left open, so a link or event handler can read
    // values in the middle of a restore without ending it.
    if (GetStorage()) return StorageReadString(GetStorage(), section, ident, def);
    OpenStorage(true);
    const std::string value = StorageReadString(GetStorage(), section, ident, def);
    CloseStorage();
    return value;
}

void TFormPlacement::WriteText(const std::string& section, const std::string& ident, const std::string& value) {
    if (GetStorage()) {
        StorageWriteString(GetStorage(), section, ident, value);
        return;
    }
    OpenStorage();
    try {
        StorageWriteString(GetStorage(), section, ident, value);
    } catch (...) {
        // Closed before the exception goes on; storage left open would be taken over by the next
        // OpenStorage call, whatever mode that one asks for.
        CloseStorage();
        throw;
    }
    CloseStorage();
}

int TFormPlacement::ReadNumber(const std::string& ident, int def) {
    // The default travels as text and is also the fallback of the conversion, so a missing value
    // and one that is not a number both give def.
    return StrToIntDef(ReadText(GetIniSection(), ident, std::to_string(def)), def);
}

void TFormPlacement::WriteNumber(const std::string& ident, int value) {
    WriteText(GetIniSection(), ident, std::to_string(value));
}

// Needs open storage: without a registry object it writes straight through FIniFile.
void TFormPlacement::WriteSettings() {
    const std::string section = GetIniSection();
    if (TForm* form = Form()) {
        if (Options.Contains(fpState) || Options.Contains(fpPosition)) {
            WriteWindowPlacement(form, GetStorage(), section);
            // FSavingOnDestroy is true only during a store started by HandleFormDestroy, so a
            // store on closing writes false here.
            if (FRegIniFile) FRegIniFile->WriteBool(section, "Visible", FSavingOnDestroy);
            else FIniFile->WriteBool(section, "Visible", FSavingOnDestroy);
        }
        if (Options.Contains(fpActiveControl) && form->GetActiveControl())
            StorageWriteString(GetStorage(), section, "ActiveControl", form->GetActiveControl()->GetName());
    }
    // Runs over a copy, so a handler may register or unregister links without upsetting the loop.
    for (TIniLink* link : std::vector<TIniLink*>(FLinks)) link->NotifySave();
}

void TFormPlacement::ReadSettings() {
    if (TForm* form = Form())
        ReadWindowPlacement(form, GetStorage(), GetIniSection(), Options.Contains(fpPosition),
                            Options.Contains(fpState));
    for (TIniLink* link : std::vector<TIniLink*>(FLinks)) link->NotifyLoad();
}

void TFormPlacement::FireSaveEvent() {
    if (OnSavePlacement) OnSavePlacement(this);
}

void TFormPlacement::FireRestoreEvent() {
    if (OnRestorePlacement) OnRestorePlacement(this);
}

void TFormPlacement::StoreFormState() {
    // While active, a form that was never restored is not stored, as that would overwrite the
    // saved placement with one that never took it into account. With FActive off, a direct call
    // stores regardless.
    if (!FRestored && FActive) return;
    OpenStorage();
    try {
        StorageWriteInteger(GetStorage(), GetIniSection(), "FormVersion", Version);
        WriteSettings();
        FireSaveEvent();
        // An INI file may hold its writes in memory, so they are flushed before the object is
        // released.
        if (FIniFile) FIniFile->UpdateFile();
    } catch (...) {
        CloseStorage();
        throw;
    }
    CloseStorage();
    // Reached only when everything was written; after a failure FSaved keeps its value and
    // HandleFormDestroy can try again.
    FSaved = true;
}

void TFormPlacement::RecallFormState() {
    FSaved = false;
    OpenStorage(true);
    try {
        // Settings stored under a lower version are ignored: with Version 2, a stored 1 is
        // skipped. A missing entry reads as 0, which passes only while Version is 0 or less.
        if (StorageReadInteger(GetStorage(), GetIniSection(), "FormVersion", 0) >= Version) {
            ReadSettings();
            // Set before the event, so a handler that asks GetRestored sees true.
            FRestored = true;
            FireRestoreEvent();
            TForm* form = Form();
            if (form && Options.Contains(fpActiveControl)) {
                const std::string name = StorageReadString(GetStorage(), GetIniSection(), "ActiveControl", "");
                // A null result or a component that is not a TWinControl gives null, and the
                // active control stays as it was.
                auto* control = dynamic_cast<TWinControl*>(form->FindComponent(name));
                if (control && control->CanFocus()) form->SetActiveControl(control);
            }
        }
    } catch (...) {
        // A failed attempt counts as restored too; otherwise StoreFormState would refuse to save
        // for as long as the placement is active.
        FRestored = true;
        CloseStorage();
        throw;
    }
    FRestored = true;
    CloseStorage();
    ResetMaximizedPosition();
}

void TFormPlacement::SetPreventResize(bool value) {
    if (!Form() || value == FPreventResize) return;
    // The flag changes before both calls because each reads it: ResetMaximizedPosition does
    // nothing once resizing is prevented, and ApplyPreventResize picks the icons by it.
    FPreventResize = value;
    ResetMaximizedPosition();
    ApplyPreventResize();
}

void TFormPlacement::LimitsChanged() {
    ResetMaximizedPosition();
    if (!IsLoading()) SyncHook();
}

void TFormPlacement::SyncHook() {
    TForm* form = Form();
    // The hook is attached only when there is something to enforce: at least one limit, or
    // prevented resizing.
    const bool watch = form && !IsDesigning() && (!FMinMaxInfo->IsDefault() || FPreventResize);
    FWinHook->SetWinControl(watch ? form : nullptr);
    FWinHook->SetActive(watch);
    // The form's sizing limits come from its WM_GETMINMAXINFO answer.
    if (form && !form->IsDestroying()) form->TrackingLimitsChanged();
}

void TFormPlacement::ResetMaximizedPosition() {
    TForm* form = Form();
    if (!form || !form->HandleAllocated() || IsLoading() || FPreventResize || !FMinMaxInfo->IsDefault()) return;
    WINDOWPLACEMENT placement;
    GetWindowPlacement(form->GetHandle(), &placement);
    int x = 0, y = 0;
    switch (form->GetBorderStyle()) {
        case TFormBorderStyle::bsSingle:
        case TFormBorderStyle::bsToolWindow: x = GetSystemMetrics(SM_CXBORDER); y = GetSystemMetrics(SM_CYBORDER); break;
        case TFormBorderStyle::bsSizeable:
        case TFormBorderStyle::bsSizeToolWin: x = GetSystemMetrics(SM_CXFRAME); y = GetSystemMetrics(SM_CYFRAME); break;
        case TFormBorderStyle::bsDialog: x = GetSystemMetrics(SM_CXDLGFRAME); y = GetSystemMetrics(SM_CYDLGFRAME); break;
        case TFormBorderStyle::bsNone: break;
    }
    // Moves the maximized window out by its border, so the border falls outside the screen: a
    // frame of 4 by 4 gives (-4, -4).
    placement.ptMaxPosition = {-x, -y};
    // SetWindowPlacement also applies showCmd, so a hidden form needs SW_HIDE here or the call
    // could show it.
    if (!form->GetVisible()) placement.showCmd = SW_HIDE;
    SetWindowPlacement(form->GetHandle(), &placement);
}

void TFormPlacement::ApplyPreventResize() {
    TForm* form = Form();
    if (!form || IsDesigning()) return;
    // Remembers whether the form had a maximize button before it is removed, so that switching the
    // option off brings back only a button that was there.
    if (FPreventResize) FDefaultMaximize = form->GetBorderIcons().Contains(TBorderIcon::biMaximize);
    const bool active = FActive;
    // Off while the icons change, so show, close or destroy events raised by that neither restore
    // nor store the placement; the earlier value returns afterwards.
    FActive = false;
    TBorderIcons icons = form->GetBorderIcons();
    if (FPreventResize || !FDefaultMaximize || form->GetBorderStyle() == TFormBorderStyle::bsDialog)
        icons.Exclude(TBorderIcon::biMaximize);
    else
        icons.Include(TBorderIcon::biMaximize);
    form->SetBorderIcons(icons);
    FActive = active;
    if (!IsLoading()) SyncHook();
}

void TFormPlacement::HandleWindowMessage(TMessage& msg, bool&) {
    TForm* form = Form();
    if (!form) return;
    // Prevented resizing takes over completely; the limits in FMinMaxInfo are not looked at.
    if (FPreventResize) {
        if (msg.Msg == WM_GETMINMAXINFO && form->HandleAllocated() && form->GetVisible()) {
            auto* info = reinterpret_cast<TMinMaxInfo*>(msg.LParam);
            // The smallest and largest tracking size are both the current size, so a 300 by 200
            // form can only stay 300 by 200.
            info->ptMinTrackSize = {form->GetWidth(), form->GetHeight()};
            info->ptMaxTrackSize = {form->GetWidth(), form->GetHeight()};
            msg.Result = 1;
        } else if (msg.Msg == WM_NCHITTEST && msg.Result >= HTLEFT && msg.Result <= HTBOTTOMRIGHT) {
            // HTLEFT to HTBOTTOMRIGHT are consecutive codes for the sizing borders and corners;
            // turning them into HTNOWHERE leaves no edge to drag.
            msg.Result = HTNOWHERE;
        }
        return;
    }
    if (msg.Msg != WM_GETMINMAXINFO) return;
    auto* info = reinterpret_cast<TMinMaxInfo*>(msg.LParam);
    const TMinMaxInfo& mine = FMinMaxInfo->Info();
    if (FMinMaxInfo->IsDefault()) {
        info->ptMaxPosition = {0, 0};
    } else {
        // A 0 means not set and keeps the value already in the record, so setting only a minimum
        // width of 400 changes that one field.
        auto take = [](int& target, int value) {
            if (value != 0) target = value;
        };
        take(info->ptMaxPosition.X, mine.ptMaxPosition.X);
        take(info->ptMaxPosition.Y, mine.ptMaxPosition.Y);
        take(info->ptMaxSize.X, mine.ptMaxSize.X);
        take(info->ptMaxSize.Y, mine.ptMaxSize.Y);
        take(info->ptMaxTrackSize.X, mine.ptMaxTrackSize.X);
        take(info->ptMaxTrackSize.Y, mine.ptMaxTrackSize.Y);
        take(info->ptMinTrackSize.X, mine.ptMinTrackSize.X);
        take(info->ptMinTrackSize.Y, mine.ptMinTrackSize.Y);
    }
    msg.Result = 1;
}

void TFormPlacement::HandleFormShow(TObject* sender) {
    if (FActive) {
        try {
            // The restore comes before the form's own OnShow, which therefore sees the restored
            // placement. A failure is reported and the handler still runs.
            RecallFormState();
        } catch (const Exception&) {
            Application->HandleException(this);
        }
    }
    if (FSavedOnShow) FSavedOnShow(sender);
}

void TFormPlacement::HandleFormCloseQuery(TObject* sender, bool& canClose) {
    // The form's own handler goes first because it can refuse the close, and a refused close
    // stores nothing.
    if (FSavedOnCloseQuery) FSavedOnCloseQuery(sender, canClose);
    if (!canClose || !FActive) return;
    try {
        StoreFormState();
    } catch (const Exception&) {
        Application->HandleException(this);
    }
}

void TFormPlacement::HandleFormDestroy(TObject* sender) {
    // Catches a form destroyed without a successful store on closing. The form's own OnDestroy
    // runs after it.
    if (FActive && !FSaved) {
        FSavingOnDestroy = true;
        try {
            StoreFormState();
        } catch (const Exception&) {
            Application->HandleException(this);
        }
        FSavingOnDestroy = false;
    }
    if (FSavedOnDestroy) FSavedOnDestroy(sender);
}
