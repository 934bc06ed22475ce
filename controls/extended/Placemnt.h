// TFormPlacement: saves its form's placement (position, size, state), its
// active control and the settings of linked components (TIniLink) to an INI
// file when the form closes, and restores them when the form is shown. It
// takes over the form's OnShow, OnCloseQuery and OnDestroy when it is made
// and runs the handlers it found there, so a form built in code assigns its
// own handlers first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/extended/AppUtils.h"
#include "controls/extended/XcHook.h"
#include "rtl/Registry.h"
#include "gui/Forms.h"

enum TPlacementOption : uint8_t { fpState, fpPosition, fpActiveControl };
// The registry root a placement kept in the registry lives under.
enum TPlacementRegRoot : uint8_t { prCurrentUser, prLocalMachine, prCurrentConfig, prClassesRoot, prUsers, prDynData };
using TPlacementOptions = TSet<TPlacementOption>;

class TFormPlacement;

// The tracking limits a placement puts on its form: the WM_GETMINMAXINFO
// record, each value 0 when not set.
class TWinMinMaxInfo : public TPersistent {
public:
    explicit TWinMinMaxInfo(TFormPlacement* owner) : FOwner(owner) {}
    void Assign(const TPersistent* source) override;

    int GetMaxPosLeft() const { return FInfo.ptMaxPosition.X; }
    void SetMaxPosLeft(int value) { Set(FInfo.ptMaxPosition.X, value); }
    int GetMaxPosTop() const { return FInfo.ptMaxPosition.Y; }
    void SetMaxPosTop(int value) { Set(FInfo.ptMaxPosition.Y, value); }
    int GetMaxSizeHeight() const { return FInfo.ptMaxSize.Y; }
    void SetMaxSizeHeight(int value) { Set(FInfo.ptMaxSize.Y, value); }
    int GetMaxSizeWidth() const { return FInfo.ptMaxSize.X; }
    void SetMaxSizeWidth(int value) { Set(FInfo.ptMaxSize.X, value); }
    int GetMaxTrackHeight() const { return FInfo.ptMaxTrackSize.Y; }
    void SetMaxTrackHeight(int value) { Set(FInfo.ptMaxTrackSize.Y, value); }
    int GetMaxTrackWidth() const { return FInfo.ptMaxTrackSize.X; }
    void SetMaxTrackWidth(int value) { Set(FInfo.ptMaxTrackSize.X, value); }
    int GetMinTrackHeight() const { return FInfo.ptMinTrackSize.Y; }
    void SetMinTrackHeight(int value) { Set(FInfo.ptMinTrackSize.Y, value); }
    int GetMinTrackWidth() const { return FInfo.ptMinTrackSize.X; }
    void SetMinTrackWidth(int value) { Set(FInfo.ptMinTrackSize.X, value); }
    // All eight values are 0.
    bool IsDefault() const;
    const TMinMaxInfo& Info() const { return FInfo; }

private:
    void Set(int& field, int value);
    TFormPlacement* FOwner;
    TMinMaxInfo FInfo{};
};

// Another component's settings in a placement's storage.
class TIniLink : public TPersistent {
public:
    TIniLink() = default;
    ~TIniLink() override;

    TFormPlacement* GetPlacement() const { return FPlacement; }
    // Moves the link from its placement to value.
    void SetPlacement(TFormPlacement* value);
    // The placement's open storage, or none.
    TObject* OpenStorageObject() const;
    // The placement's own IniSection (not the default) and "\", or empty.
    std::string BaseSection() const;

    virtual void NotifySave();
    virtual void NotifyLoad();

    TNotifyEvent OnSave;
    TNotifyEvent OnLoad;

private:
    friend class TFormPlacement;
    TFormPlacement* FPlacement = nullptr;
};

class TFormPlacement : public TComponent {
public:
    explicit TFormPlacement(TComponent* owner);
    ~TFormPlacement() override;

    bool GetActive() const { return FActive; }
    void SetActive(bool value) { FActive = value; }
    // Kept in the registry (a registry INI object on the key IniFileName)
    // instead of an INI file.
    bool UseRegistry = false;
    TPlacementRegRoot RegistryRoot = prCurrentUser;
    // Empty: the executable's name with ".INI", or with UseRegistry
    // "Software\" and the executable's name.
    std::string GetIniFileName() const;
    void SetIniFileName(const std::string& value) { FIniFileName = value; }
    // Empty: the owner's default section.
    std::string GetIniSection() const;
    const std::string& GetStoredIniSection() const { return FIniSection; }
    void SetIniSection(const std::string& value) { FIniSection = value; }
    TPlacementOptions Options;
    int32_t Version = 0;

    void StoreFormState();
    void RecallFormState();
    bool GetSaved() const { return FSaved; }
    bool GetRestored() const { return FRestored; }

    // One value: through the open storage, or opening and closing it.
    std::string ReadText(const std::string& section, const std::string& ident, const std::string& def);
    void WriteText(const std::string& section, const std::string& ident, const std::string& value);
    int ReadNumber(const std::string& ident, int def);
    void WriteNumber(const std::string& ident, int value);

    // Tracking limits for the form, and no resizing at all with
    // PreventResize; both work through a hook on the form's messages.
    TWinMinMaxInfo* GetMinMaxInfo() const { return FMinMaxInfo.get(); }
    void SetMinMaxInfo(const TWinMinMaxInfo* value) { FMinMaxInfo->Assign(value); }
    bool GetPreventResize() const { return FPreventResize; }
    void SetPreventResize(bool value);
    // The MinMaxInfo values changed.
    void LimitsChanged();

    void RegisterLink(TIniLink* link);
    void UnregisterLink(TIniLink* link);
    // The open storage: an INI file or a registry INI object; none while closed.
    TObject* GetStorage() const;

    TNotifyEvent OnSavePlacement;
    TNotifyEvent OnRestorePlacement;

protected:
    virtual void WriteSettings();
    virtual void ReadSettings();
    virtual void FireSaveEvent();
    virtual void FireRestoreEvent();
    // Read-only opens a registry key without creating it.
    void OpenStorage(bool readOnly = false);
    void CloseStorage();

private:
    TForm* Form() const { return dynamic_cast<TForm*>(GetOwner()); }
    void HandleFormShow(TObject* sender);
    void HandleFormCloseQuery(TObject* sender, bool& canClose);
    void HandleFormDestroy(TObject* sender);
    void SyncHook();
    void ResetMaximizedPosition();
    void ApplyPreventResize();
    void HandleWindowMessage(TMessage& msg, bool& handled);

    bool FActive = true;
    std::string FIniFileName;
    std::string FIniSection;
    std::unique_ptr<TIniFile> FIniFile;
    std::unique_ptr<TRegIniFile> FRegIniFile;
    std::vector<TIniLink*> FLinks;
    bool FSaved = false;
    bool FRestored = false;
    bool FSavingOnDestroy = false;
    TNotifyEvent FSavedOnShow;
    TCloseQueryEvent FSavedOnCloseQuery;
    TNotifyEvent FSavedOnDestroy;
    bool FHooked = false;
    bool FPreventResize = false;
    bool FDefaultMaximize = false;
    std::unique_ptr<TWinMinMaxInfo> FMinMaxInfo;
    TXcWindowHook* FWinHook = nullptr;
};
