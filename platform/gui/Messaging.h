// Window handles, the queue of posted messages and window timers.
//
// Every window (a windowed control, or a hidden utility window) registers
// itself and gets a handle that names it until it goes away; handles are
// never reused, so a message posted to a window that has gone is dropped.
// Posted messages wait in one queue that the Qt event loop delivers, in
// order, once control returns to it; PeekMessage looks into the same queue.
#pragma once

#include <cstdint>
#include <functional>

#include "rtl/SysUtils.h"
#include "win/Messages.h"

// Anything that owns a window handle and answers its messages.
class TWindowTarget {
public:
    virtual ~TWindowTarget() = default;
    // Runs the window's procedure on message.
    virtual void HandleWindowMessage(TMessage& message) = 0;
};

HWND RegisterWindowTarget(TWindowTarget* target);
// The handle stops naming anything: its timers stop, and messages still
// queued for it are dropped when their turn comes.
void UnregisterWindowTarget(HWND handle);
TWindowTarget* FindWindowTarget(HWND handle);

// Runs the window's procedure now and returns its result (0 for a handle
// that names no window).
LRESULT SendWindowMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues a message; a null handle queues a message for the thread itself.
// False when the handle names no window.
bool PostWindowMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
// The first queued message for handle (any window when null) whose number
// lies in [first, last] (any when both are 0); PM_REMOVE takes it out.
bool PeekWindowMessage(TMsg& msg, HWND handle, UINT first, UINT last, UINT removeFlags);
// Queues WM_QUIT; when it is delivered the quit handler runs.
void PostQuit(int exitCode);
void SetQuitHandler(std::function<void(int exitCode)> handler);
// Delivers the messages that are queued now (those they post wait for the
// next round).
void DeliverPostedMessages();
bool HasPostedMessages();

// Window timers: WM_TIMER with the timer's id reaches the window every
// elapse milliseconds until the timer is killed or the window goes.
bool SetWindowTimer(HWND handle, uintptr_t id, UINT elapse);
bool KillWindowTimer(HWND handle, uintptr_t id);

// Exceptions that would otherwise leave an event handler into Qt's event
// loop go to the application's handler, which shows them. The handler runs
// inside the catch block, so it can rethrow to see the exception.
void SetGuiExceptionHandler(std::function<void(TObject* sender)> handler);
// Call from a catch block.
void HandleGuiException(TObject* sender);

// Runs f, handing any exception to the application's handler.
template <typename F>
void GuardedCall(TObject* sender, F&& f) {
    try {
        f();
    } catch (...) {
        HandleGuiException(sender);
    }
}
