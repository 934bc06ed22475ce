// Window-procedure hooks: any number of TXcWindowHook components watch the
// messages of one windowed control, before and after the control's own
// procedure. The hooks of one control share one TControlHook, which
// replaces the control's procedure once; every TControlHook belongs to the
// process-wide THookList, whose hidden window re-installs a hook after the
// control's window is re-created and frees a TControlHook that lost its last
// hook, once the message being handled is done.
#pragma once

#include <functional>
#include <vector>

#include "gui/Controls.h"

using THookMessageEvent = std::function<void(TObject* Sender, TMessage& Msg, bool& Handled)>;
enum TMessagePhase : uint8_t { mpBefore, mpAfter };

constexpr UINT CM_REHOOKCONTROL = CM_BASE + 82;
constexpr UINT CM_FREECONTROLHOOK = CM_BASE + 83;

class TControlHook;

class TXcWindowHook : public TComponent {
public:
    explicit TXcWindowHook(TComponent* owner);
    ~TXcWindowHook() override;

    bool GetActive() const { return FActive; }
    void SetActive(bool value);
    TWinControl* GetWinControl() const;
    void SetWinControl(TWinControl* value);
    TControlHook* GetControlHook() const { return FControlHook; }

    THookMessageEvent BeforeMessage;
    THookMessageEvent AfterMessage;

protected:
    friend class TControlHook;
    virtual void FireBeforeMessage(TMessage& msg, bool& handled);
    virtual void FireAfterMessage(TMessage& msg, bool& handled);
    void Notification(TComponent* component, TOperation operation) override;

private:
    void Attach();
    TControlHook* Detach();
    bool FActive = false;
    TWinControl* FControl = nullptr;
    TControlHook* FControlHook = nullptr;
};

class TControlHook : public TObject {
public:
    TControlHook();
    ~TControlHook() override;

    TWinControl* GetControl() const { return FControl; }
    int GetHookCount() const { return static_cast<int>(FHooks.size()); }
    void AttachHook(TXcWindowHook* hook);
    void DetachHook(TXcWindowHook* hook);
    void AssignControl(TWinControl* control);
    void SubclassControl();
    void RestoreControlProc();

private:
    friend class THookList;
    void ControlWndProc(TMessage& msg);
    void BroadcastToHooks(TMessagePhase order, TMessage& msg, bool& handled);
    TWinControl* FControl = nullptr;
    TWndMethod FNewWndProc;
    TWndMethod FPrevWndProc;
    std::vector<TXcWindowHook*> FHooks;
    bool FDestroying = false;
};

class THookList : public TObject {
public:
    THookList();
    ~THookList() override;
    TControlHook* LookupControlHook(TWinControl* control) const;
    TControlHook* ObtainControlHook(TWinControl* control);
    bool Contains(const TControlHook* hook) const;
    void Remove(TControlHook* hook);
    HWND GetHandle() const { return FHandle; }
    int GetCount() const { return static_cast<int>(FItems.size()); }

private:
    void UtilityWndProc(TMessage& msg);
    std::vector<TControlHook*> FItems;
    HWND FHandle = nullptr;
};

// The shared list (made on first use when create is set; null otherwise).
THookList* SharedHookList(bool create = true);
// Frees the shared list and every TControlHook in it.
void FreeSharedHookList();
