/*
 * Maps window handles to their targets and carries messages to them by three routes: sent ones run
 * at once, posted ones wait in a queue, and timer ticks are sent from a QTimer. Posting wakes a
 * pump object through a Qt event, and the pump's event handler delivers the queue. The tables, the
 * queue and the handlers are shared statics without locks, so calls belong on the thread that runs
 * the Qt event loop.
 */
#include "gui/Messaging.h"

#include <chrono>
#include <deque>
#include <iostream>
#include <map>
#include <unordered_map>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include "gui/QtSupport.h"

namespace {

struct TWindowTable {
    std::unordered_map<HWND, TWindowTarget*> Targets;
    // The first handle is 0x100, the next ones 0x110 and 0x120, so null stays free to mean the
    // thread or any window.
    uintptr_t NextId = 0x100;
};

TWindowTable& Windows() {
    static TWindowTable table;
    return table;
}

std::deque<TMsg>& Queue() {
    static std::deque<TMsg> queue;
    return queue;
}

std::function<void(int)>& QuitHandler() {
    static std::function<void(int)> handler;
    return handler;
}

std::function<void(TObject*)>& ExceptionHandler() {
    static std::function<void(TObject*)> handler;
    return handler;
}

DWORD Ticks() {
    // The clock starts at the first call, which gives about 0; the cast to 32 bits wraps after
    // some 49.7 days.
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
}

// Wakes the Qt event loop once for every batch of posted messages.
class TMessagePump : public QObject {
public:
    static constexpr QEvent::Type WakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x51);

    void Wake() {
        // Ten posts before the loop runs cost one event, since the flag stays set until that event
        // arrives.
        if (FWakePending) return;
        FWakePending = true;
        QCoreApplication::postEvent(this, new QEvent(WakeEvent));
    }

    bool event(QEvent* e) override {
        if (e->type() != WakeEvent) return QObject::event(e);
        // Cleared before delivery, so a message posted by a handler asks for a new event; cleared
        // afterwards, that post would find the flag set and stay undelivered.
        FWakePending = false;
        DeliverPostedMessages();
        // Qt's own event loop goes on after the posted events to wait for
        // more; what the messages did (a modal result set, say) is seen by
        // the loop that asked for events first, as GLib's loop returns.
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
            loop && !loop->inherits("QEventDispatcherGlib"))
            loop->interrupt();
        return true;
    }

private:
    bool FWakePending = false;
};

TMessagePump& Pump() {
    // Qt needs its application object first, hence the order. The pump is never deleted, so no
    // QObject destructor runs during static teardown.
    static TMessagePump* pump = [] {
        EnsureQtApplication();
        return new TMessagePump;
    }();
    return *pump;
}

bool Matches(const TMsg& msg, HWND handle, UINT first, UINT last) {
    if (handle && msg.hwnd != handle) return false;
    if (first == 0 && last == 0) return true;
    return msg.message >= first && msg.message <= last;
}

std::map<std::pair<HWND, uintptr_t>, QTimer*>& Timers() {
    static std::map<std::pair<HWND, uintptr_t>, QTimer*> timers;
    return timers;
}

}  // namespace

HWND RegisterWindowTarget(TWindowTarget* target) {
    auto& table = Windows();
    const HWND handle = reinterpret_cast<HWND>(table.NextId);
    table.NextId += 0x10;
    table.Targets[handle] = target;
    return handle;
}

void UnregisterWindowTarget(HWND handle) {
    Windows().Targets.erase(handle);
    auto& timers = Timers();
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->first.first == handle) {
            it->second->stop();
            // A window may go while one of its own timers is firing, so the QTimer is freed later
            // by the event loop and not in the middle of its signal.
            it->second->deleteLater();
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

TWindowTarget* FindWindowTarget(HWND handle) {
    if (!handle) return nullptr;
    auto& targets = Windows().Targets;
    auto it = targets.find(handle);
    return it == targets.end() ? nullptr : it->second;
}

LRESULT SendWindowMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWindowTarget* target = FindWindowTarget(handle);
    if (!target) return 0;
    TMessage message{msg, wParam, lParam, 0};
    target->HandleWindowMessage(message);
    return message.Result;
}

bool PostWindowMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (handle && !FindWindowTarget(handle)) return false;
    TMsg queued;
    queued.hwnd = handle;
    queued.message = msg;
    queued.wParam = wParam;
    queued.lParam = lParam;
    queued.time = Ticks();
    if (QCoreApplication::instance()) {
        const QPoint pos = QCursor::pos();
        queued.pt = {pos.x(), pos.y()};
    }
    Queue().push_back(queued);
    Pump().Wake();
    return true;
}

bool PeekWindowMessage(TMsg& msg, HWND handle, UINT first, UINT last, UINT removeFlags) {
    auto& queue = Queue();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, handle, first, last)) continue;
        msg = *it;
        if (removeFlags & PM_REMOVE) queue.erase(it);
        return true;
    }
    return false;
}

void PostQuit(int exitCode) {
    TMsg quit;
    quit.message = WM_QUIT;
    quit.wParam = static_cast<WPARAM>(exitCode);
    quit.time = Ticks();
    Queue().push_back(quit);
    Pump().Wake();
}

void SetQuitHandler(std::function<void(int)> handler) { QuitHandler() = std::move(handler); }

bool HasPostedMessages() { return !Queue().empty(); }

void DeliverPostedMessages() {
    auto& queue = Queue();
    // The count is fixed at the start: with 3 messages queued, one that posts a fourth leaves it
    // for the next wake. The empty test is for handlers that shrink the queue meanwhile, by
    // peeking with PM_REMOVE or by running a nested event loop.
    for (size_t count = queue.size(); count > 0 && !queue.empty(); --count) {
        const TMsg msg = queue.front();
        queue.pop_front();
        if (!msg.hwnd) {
            // Other thread messages are discarded here; only PeekWindowMessage can pick them up
            // earlier.
            if (msg.message == WM_QUIT && QuitHandler()) QuitHandler()(static_cast<int>(msg.wParam));
            continue;
        }
        TWindowTarget* target = FindWindowTarget(msg.hwnd);
        if (!target) continue;
        GuardedCall(nullptr, [&] {
            TMessage message{msg.message, msg.wParam, msg.lParam, 0};
            target->HandleWindowMessage(message);
        });
    }
}

bool SetWindowTimer(HWND handle, uintptr_t id, UINT elapse) {
    if (!FindWindowTarget(handle)) return false;
    EnsureQtApplication();
    auto& timers = Timers();
    // A new key gives a null entry that is filled below; a known id keeps its QTimer, which start
    // then restarts with the new interval, so ticks are not doubled.
    QTimer*& timer = timers[{handle, id}];
    if (!timer) {
        timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [handle, id] {
            GuardedCall(nullptr, [&] { SendWindowMessage(handle, WM_TIMER, id, 0); });
        });
    }
    timer->start(static_cast<int>(std::max<UINT>(elapse, 1)));
    return true;
}

bool KillWindowTimer(HWND handle, uintptr_t id) {
    auto& timers = Timers();
    auto it = timers.find({handle, id});
    if (it == timers.end()) return false;
    it->second->stop();
    it->second->deleteLater();
    timers.erase(it);
    return true;
}

void SetGuiExceptionHandler(std::function<void(TObject*)> handler) {
    ExceptionHandler() = std::move(handler);
}

void HandleGuiException(TObject* sender) {
    if (ExceptionHandler()) {
        try {
            ExceptionHandler()(sender);
            return;
        } catch (...) {
            // A failing handler must not take the event loop down either.
        }
    }
    // Reached with no handler set or after one has failed. The inner catch has ended by then, so
    // the bare throw raises the original exception again, not the handler's; outside a catch block
    // it would terminate the program.
    try {
        throw;
    } catch (const std::exception& e) {
        std::cerr << "quorvia: unhandled exception: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "quorvia: unhandled exception\n";
    }
}
