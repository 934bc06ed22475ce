// The adapter of the platform's masked edit: the control, windowed-control
// and clipboard notifications as handlers, mouse-enter and mouse-leave
// events, clipboard commands gated by a set, and an error beep switch.
#pragma once

#include "ScExControls.h"
#include "ScTypes.h"
#include "gui/Mask.h"

class TScExCustomMaskEdit : public TScWinControlAdapter<TCustomMaskEdit>, public IScEditNotify {
public:
    explicit TScExCustomMaskEdit(TComponent* Owner);

    TScClipboardCommands GetClipboardCommands() const { return FClipboardCommands; }
    virtual void SetClipboardCommands(TScClipboardCommands Value) { FClipboardCommands = Value; }
    bool GetErrorBeep() const { return FErrorBeep; }
    virtual void SetErrorBeep(bool Value) { FErrorBeep = Value; }

    // Clipboard handlers: each runs the platform's handling of its message
    // only when the command is allowed (WM_CLEAR needs caCut).
    void HandlePaste() override;
    void HandleCopy() override;
    void HandleCut() override;
    void HandleUndo() override;
    void HandleClear() override;
    // Beeps when ErrorBeep is set.
    virtual void SignalError();

private:
    TScClipboardCommands FClipboardCommands{TScClipboardCommand::caCopy, TScClipboardCommand::caCut,
                                            TScClipboardCommand::caPaste, TScClipboardCommand::caUndo};
    bool FErrorBeep = true;
};
