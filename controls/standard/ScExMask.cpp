/*
 * Lets a masked edit refuse clipboard and undo messages. A handler sends its message on with
 * BaseDispatch when FClipboardCommands holds the matching command, and otherwise does nothing, so
 * the platform's own handling does not run.
 */
#include "ScExMask.h"

#include "win/Windows.h"

TScExCustomMaskEdit::TScExCustomMaskEdit(TComponent* Owner) : TScWinControlAdapter<TCustomMaskEdit>(Owner) {}

void TScExCustomMaskEdit::HandlePaste() {
    if (FClipboardCommands.Contains(TScClipboardCommand::caPaste)) BaseDispatch(this, WM_PASTE);
}

void TScExCustomMaskEdit::HandleCopy() {
    if (FClipboardCommands.Contains(TScClipboardCommand::caCopy)) BaseDispatch(this, WM_COPY);
}

void TScExCustomMaskEdit::HandleCut() {
    if (FClipboardCommands.Contains(TScClipboardCommand::caCut)) BaseDispatch(this, WM_CUT);
}

void TScExCustomMaskEdit::HandleUndo() {
    if (FClipboardCommands.Contains(TScClipboardCommand::caUndo)) BaseDispatch(this, WM_UNDO);
}

void TScExCustomMaskEdit::HandleClear() {
    if (FClipboardCommands.Contains(TScClipboardCommand::caCut)) BaseDispatch(this, WM_CLEAR);
}

void TScExCustomMaskEdit::SignalError() {
    // 0 asks Windows for its default sound.
    if (FErrorBeep) MessageBeep(0);
}
