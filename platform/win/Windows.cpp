/*
 * Carries out window, message, sound, lock, metric and drawing calls on top of Qt and the gui
 * layer. Window calls turn a handle into its control and give 0 or null when there is none;
 * handles from AllocateHWnd have no widget and live in a map of their own, which the window
 * procedure calls also search. A device context is a QPainter, and what a painter does not hold is
 * kept beside it, as save depths here and as a record reached through DeviceContextState. A path
 * goes from BeginPath through EndPath to one painting call, which uses it up. The last error is
 * kept per thread.
 */
#include "win/Windows.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include <QApplication>
#include <QCursor>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include "gui/Forms.h"
#include "gui/Graphics.h"
#include "gui/Messaging.h"
#include "gui/QtSupport.h"
#include "win/WaveOut.h"

namespace {

TWinControl* ControlOf(HWND hwnd) { return TWinControl::FindControl(hwnd); }

// A window without a widget: it only has a handle and a procedure.
class TUtilityWindow : public TWindowTarget {
public:
    explicit TUtilityWindow(const TWndMethod& proc) : Proc(proc) {}
    void HandleWindowMessage(TMessage& message) override {
        // The call runs on a local copy, so the callable stays alive if the handler replaces Proc
        // through SetWindowProc or destroys this window through DeallocateHWnd while it is still
        // running.
        const TWndMethod proc = Proc;
        proc(message);
    }
    TWndMethod Proc;
};

// Owns the windows made by AllocateHWnd, keyed by handle. An entry lives until DeallocateHWnd
// erases it, and pointers handed out by UtilityOf are good for just as long.
std::unordered_map<HWND, std::unique_ptr<TUtilityWindow>>& UtilityWindows() {
    static std::unordered_map<HWND, std::unique_ptr<TUtilityWindow>> windows;
    return windows;
}

TUtilityWindow* UtilityOf(HWND hwnd) {
    auto& windows = UtilityWindows();
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

HWND HandleOf(TWinControl* control) { return control ? control->GetHandle() : nullptr; }

// Red sits in the low byte and blue in the third: 0x0000FF is pure red, 0xFF0000 pure blue.
// ToColorRef packs the same order and drops the alpha value.
QColor FromColorRef(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF ToColorRef(const QColor& c) {
    return static_cast<COLORREF>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// Counts, per painter, the SaveDC calls not yet undone by RestoreDC. The save and restore pairs
// inside the drawing functions below are balanced there and are not counted.
std::unordered_map<QPainter*, int>& SaveDepths() {
    static std::unordered_map<QPainter*, int> depths;
    return depths;
}

// The pixels a device context draws on, in its own coordinates.
QImage SourceImage(HDC source, const QRect& r) {
    if (!source) return {};
    // Pixels can be read back from a painter that draws on a QImage; for any other device the
    // result is a null image, which StretchBlt reports as failure.
    auto* image = dynamic_cast<QImage*>(source->device());
    if (!image) return {};
    // The rectangle is in the painter's coordinates and must be mapped to image pixels first: with
    // a translation of (10, 5), the rectangle at (0, 0) is copied from pixel (10, 5).
    return image->copy(source->transform().mapRect(r));
}

// Raster operations need a paint engine that supports them, so the feature is tested before the
// mode is looked up. Without it, or for a rop that RasterOpMode does not know, drawing is plain
// SourceOver. The mode stays set on the painter, so callers save and restore around it.
void SetComposition(HDC dc, DWORD rop) {
    int mode = QPainter::CompositionMode_SourceOver;
    if (dc->paintEngine() && dc->paintEngine()->hasFeature(QPaintEngine::RasterOpModes) &&
        RasterOpMode(rop, mode))
        dc->setCompositionMode(static_cast<QPainter::CompositionMode>(mode));
    else
        dc->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Fills a thin rectangle instead of stroking a line, so the painter's current pen and its width
// have no influence on the edge.
void Line(HDC dc, int x, int y, int w, int h, TColor color) {
    dc->fillRect(QRect(x, y, w, h), ToQColor(color));
}

}  // namespace

// ---------------------------------------------------------------------------
// Messages

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendWindowMessage(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PostWindowMessage(hwnd, msg, wParam, lParam);
}

BOOL PeekMessage(TMsg& msg, HWND hwnd, UINT first, UINT last, UINT removeFlags) {
    return PeekWindowMessage(msg, hwnd, first, last, removeFlags);
}

void PostQuitMessage(int exitCode) { PostQuit(exitCode); }

// ---------------------------------------------------------------------------
// Windows

BOOL IsWindow(HWND hwnd) { return FindWindowTarget(hwnd) != nullptr; }

BOOL IsWindowVisible(HWND hwnd) {
    TWinControl* control = ControlOf(hwnd);
    return control && control->IsShowing();
}

BOOL IsWindowEnabled(HWND hwnd) {
    TWinControl* control = ControlOf(hwnd);
    return control && control->GetEnabled();
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    TWinControl* control = ControlOf(hwnd);
    if (!control) return 0;
    // The result tells the earlier state, not success: 1 when the window was disabled before the
    // call, 0 when it was enabled. It has to be read before SetEnabled changes it.
    const BOOL wasDisabled = !control->GetEnabled();
    control->SetEnabled(enable != 0);
    return wasDisabled;
}

HWND GetParent(HWND hwnd) {
    TWinControl* control = ControlOf(hwnd);
    return control && control->GetParent() ? control->GetParent()->GetHandle() : nullptr;
}

BOOL GetClientRect(HWND hwnd, TRect& rect) {
    TWinControl* control = ControlOf(hwnd);
    if (!control) return 0;
    rect = control->GetClientRect();
    return 1;
}

BOOL GetWindowRect(HWND hwnd, TRect& rect) {
    TWinControl* control = ControlOf(hwnd);
    if (!control) return 0;
    QWidget* widget = control->GetWidget();
    // Measures the widget itself in screen coordinates, without the frame that the window system
    // puts around a top-level window. A 300 by 200 widget at (100, 50) gives left 100, top 50,
    // right 400, bottom 250.
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    rect = Bounds(topLeft.x(), topLeft.y(), widget->width(), widget->height());
    return 1;
}

namespace {

// The parts of a placement Qt does not keep, held on the widget.
constexpr const char* kPlacementFlags = "quorviaPlacementFlags";
constexpr const char* kMinPosition = "quorviaMinPosition";
constexpr const char* kMaxPosition = "quorviaMaxPosition";

// A property that was never set comes back as an invalid variant and is reported as (-1, -1),
// which tells "no position stored" apart from a stored (0, 0).
TPoint StoredPoint(const QWidget* widget, const char* name) {
    const QVariant value = widget->property(name);
    if (!value.isValid()) return {-1, -1};
    const QPoint p = value.toPoint();
    return {p.x(), p.y()};
}

}  // namespace

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    TWinControl* control = ControlOf(hwnd);
    if (!control || !placement) return 0;
    QWidget* widget = control->GetWidget();
    placement->flags = widget->property(kPlacementFlags).toUInt();
    placement->ptMinPosition = StoredPoint(widget, kMinPosition);
    placement->ptMaxPosition = StoredPoint(widget, kMaxPosition);
    const Qt::WindowStates states = widget->windowState();
    // Minimized is tested first because Qt can hold both flags at once: a maximized window that
    // was then minimized is reported as minimized.
    TWindowState state = states & Qt::WindowMinimized   ? TWindowState::wsMinimized
                         : states & Qt::WindowMaximized ? TWindowState::wsMaximized
                                                        : TWindowState::wsNormal;
    // A form that is not showing keeps its state for when it shows.
    if (auto* form = dynamic_cast<TCustomForm*>(control); form && !widget->isVisible()) state = form->GetWindowState();
    placement->showCmd = state == TWindowState::wsMinimized   ? SW_SHOWMINIMIZED
                         : state == TWindowState::wsMaximized ? SW_SHOWMAXIMIZED
                                                              : SW_SHOWNORMAL;
    // The rectangle SetBounds takes: the frame's place (a window's Left and
    // Top) and the client area's size.
    QRect normal = widget->geometry();
    // While the window is zoomed or minimized, geometry() is not the place it returns to, so
    // normalGeometry() is used, provided Qt has a valid one.
    if ((states & (Qt::WindowMinimized | Qt::WindowMaximized)) && widget->normalGeometry().isValid())
        normal = widget->normalGeometry();
    // geometry() starts inside the frame and pos() at the frame's corner. With geometry at (104,
    // 130) and pos at (100, 100) the shift is (-4, -30), so the rectangle starts at (100, 100) and
    // keeps the client size.
    if (widget->isWindow() && widget->isVisible()) normal.translate(widget->pos() - widget->geometry().topLeft());
    // A window first shown zoomed was placed before it had a frame: its
    // place is the one it was given (gui/Forms.cpp keeps it).
    const QVariant placed = widget->property("quorviaFramePlaceToRestore");
    if (placed.isValid()) normal.moveTopLeft(placed.toPoint());
    placement->rcNormalPosition = Bounds(normal.x(), normal.y(), normal.width(), normal.height());
    return 1;
}

// Stores the flags and positions on the widget, then sets the bounds, then applies the show state.
// GetWindowPlacement reads the same properties back.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    TWinControl* control = ControlOf(hwnd);
    if (!control || !placement) return 0;
    QWidget* widget = control->GetWidget();
    widget->setProperty(kPlacementFlags, placement->flags);
    widget->setProperty(kMinPosition, QPoint(placement->ptMinPosition.X, placement->ptMinPosition.Y));
    widget->setProperty(kMaxPosition, QPoint(placement->ptMaxPosition.X, placement->ptMaxPosition.Y));
    auto* form = dynamic_cast<TCustomForm*>(control);
    const TRect& r = placement->rcNormalPosition;
    const Qt::WindowStates states = widget->windowState();
    if (states & (Qt::WindowMinimized | Qt::WindowMaximized)) {
        // The normal rectangle is the one the window goes back to.
        widget->setWindowState(states & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        // The bounds are set while the minimized and maximized flags are off, so that they apply
        // to the normal window; the old flags are put back directly afterwards, before showCmd is
        // looked at.
        control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        widget->setWindowState(states);
    } else {
        control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    }
    TWindowState state;
    switch (placement->showCmd) {
        case SW_HIDE: return 1;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE: state = TWindowState::wsMinimized; break;
        case SW_SHOWMAXIMIZED: state = TWindowState::wsMaximized; break;
        default: state = TWindowState::wsNormal; break;
    }
    // A form takes the state through its own SetWindowState, which is also where
    // GetWindowPlacement looks while the form is hidden. Other controls have no such state, so
    // their widget is shown directly in the wanted way.
    if (form) form->SetWindowState(state);
    else if (state == TWindowState::wsMinimized) widget->showMinimized();
    else if (state == TWindowState::wsMaximized) widget->showMaximized();
    else widget->showNormal();
    return 1;
}

UINT RegisterClipboardFormat(const std::string& name) {
    static std::map<std::string, UINT> formats;
    if (name.empty()) return 0;
    const auto found = formats.find(name);
    if (found != formats.end()) return found->second;
    // Numbers are given out in order of first registration: the first name gets 0xC000, the second
    // 0xC001. Entries are not removed, so the map's size is the next free number, and a repeated
    // name gets its earlier number back.
    const UINT format = 0xC000 + static_cast<UINT>(formats.size());
    formats[name] = format;
    return format;
}

BOOL ScreenToClient(HWND hwnd, TPoint& point) {
    TWinControl* control = ControlOf(hwnd);
    if (!control) return 0;
    point = control->ScreenToClient(point);
    return 1;
}

BOOL ClientToScreen(HWND hwnd, TPoint& point) {
    TWinControl* control = ControlOf(hwnd);
    if (!control) return 0;
    point = control->ClientToScreen(point);
    return 1;
}

// A null rect marks the whole control for repainting. The last parameter, unnamed here, has no
// effect.
BOOL InvalidateRect(HWND hwnd, const TRect* rect, BOOL) {
    TWinControl* control = ControlOf(hwnd);
    if (!control) return 0;
    if (rect) control->InvalidateRect(*rect);
    else control->Invalidate();
    return 1;
}

BOOL UpdateWindow(HWND hwnd) {
    TWinControl* control = ControlOf(hwnd);
    if (!control) return 0;
    control->Update();
    return 1;
}

// Looks for the focused control in the active form, so the result is null when there is no Screen
// object, no active form, or no focus within that form.
HWND GetFocus() {
    TCustomForm* form = Screen ? Screen->GetActiveForm() : nullptr;
    if (!form) return nullptr;
    TWinControl* focused = form->GetFocusedControl();
    return focused ? focused->GetHandle() : nullptr;
}

HWND SetFocus(HWND hwnd) {
    // Read before the focus moves, since the caller gets the previous holder. An unknown handle
    // leaves the focus where it is and still returns the current holder.
    const HWND previous = GetFocus();
    if (TWinControl* control = ControlOf(hwnd)) control->SetFocus();
    return previous;
}

HWND GetActiveWindow() {
    TCustomForm* form = Screen ? Screen->GetActiveForm() : nullptr;
    return form ? HandleOf(form) : nullptr;
}

HWND SetCapture(HWND hwnd) { return SetCaptureWindow(hwnd); }

BOOL ReleaseCapture() {
    ReleaseCaptureWindow();
    return 1;
}

HWND GetCapture() { return GetCaptureWindow(); }

TWndMethod GetWindowProc(HWND hwnd) {
    if (TWinControl* control = ControlOf(hwnd)) return control->GetWindowProc();
    if (TUtilityWindow* window = UtilityOf(hwnd)) return window->Proc;
    return {};
}

// Returns the replaced procedure so that the new one can pass messages on through CallWindowProc.
// An unknown handle changes nothing and gives an empty procedure.
TWndMethod SetWindowProc(HWND hwnd, const TWndMethod& proc) {
    if (TWinControl* control = ControlOf(hwnd)) {
        TWndMethod previous = control->GetWindowProc();
        control->SetWindowProc(proc);
        return previous;
    }
    if (TUtilityWindow* window = UtilityOf(hwnd)) {
        TWndMethod previous = window->Proc;
        window->Proc = proc;
        return previous;
    }
    return {};
}

LRESULT CallWindowProc(const TWndMethod& proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // An empty procedure, such as SetWindowProc returns for an unknown handle, falls through to
    // the default handling instead of being called.
    if (!proc) return DefWindowProc(hwnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    // As in TUtilityWindow, a copy is called because the caller's variable may be reassigned by
    // the very procedure that is running.
    const TWndMethod call = proc;
    call(message);
    return message.Result;
}

// Hands the message to the control's DefaultHandler, passing by the window procedure. A utility
// window has no control, so its default result is 0.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TControl* control = ControlOf(hwnd);
    if (!control) return 0;
    TMessage message{msg, wParam, lParam, 0};
    control->DefaultHandler(message);
    return message.Result;
}

HWND AllocateHWnd(const TWndMethod& proc) {
    auto window = std::make_unique<TUtilityWindow>(proc);
    // Registration comes first because it yields the handle that serves as the map key. Moving the
    // unique_ptr into the map does not move the window object, so the registered pointer stays
    // valid.
    const HWND hwnd = RegisterWindowTarget(window.get());
    UtilityWindows()[hwnd] = std::move(window);
    return hwnd;
}

void DeallocateHWnd(HWND hwnd) {
    auto& windows = UtilityWindows();
    auto it = windows.find(hwnd);
    if (it == windows.end()) return;
    // The target is unregistered before it is destroyed, so that no message can be sent to a dead
    // object. Handles that AllocateHWnd did not make are ignored.
    UnregisterWindowTarget(hwnd);
    windows.erase(it);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse) {
    // Zero means failure, so a timer started with id 0 reports 1; a timer with id 5 reports 5.
    return SetWindowTimer(hwnd, id, elapse) ? (id == 0 ? 1 : id) : 0;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) { return KillWindowTimer(hwnd, id); }

// ---------------------------------------------------------------------------
// Dropped files

void DragAcceptFiles(HWND hwnd, BOOL accept) { SetAcceptFiles(hwnd, accept != 0); }

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    if (!IsDropHandle(drop)) return 0;
    // This index asks for the number of files. It has to be tested before the range check, which
    // would reject it.
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->Files.size());
    if (index >= drop->Files.size()) return 0;
    const std::string& name = drop->Files[index];
    // With a buffer the name is cut to fit: size 5 and "report.txt" store "repo" plus the
    // terminator and return 4. Without one the full length, 10, is returned, not counting the
    // terminator the caller must make room for. Testing size > 0 keeps size - 1 from wrapping.
    if (buffer && size > 0) {
        const size_t n = std::min<size_t>(name.size(), size - 1);
        std::memcpy(buffer, name.data(), n);
        buffer[n] = '\0';
        return static_cast<UINT>(n);
    }
    return static_cast<UINT>(name.size());
}

BOOL DragQueryPoint(HDROP drop, TPoint& point) {
    if (!IsDropHandle(drop)) return 0;
    point = drop->Point;
    return 1;
}

void DragFinish(HDROP drop) { ReleaseDrop(drop); }

// ---------------------------------------------------------------------------
// Named locks and sounds

namespace {
// One value per thread, so a CreateMutex on another thread cannot change the error a caller is
// about to read.
thread_local DWORD gLastError = 0;

// What a HANDLE from CreateMutex points to. CloseHandle casts back to this type unchecked and
// deletes it, so it must be given such a handle, and once.
struct TNamedLock {
    int Fd = -1;
};

// While a sink is set it receives the sounds in place of the audio device; an empty one means that
// WaveOut plays them.
TSoundSink& SoundSink() {
    static TSoundSink sink;
    return sink;
}
}  // namespace

DWORD GetLastError() { return gLastError; }
void SetLastError(DWORD error) { gLastError = error; }

HANDLE CreateMutex(void*, BOOL, const std::string& name) {
    // Cleared first, because a handle is returned for a new and for an existing name alike; the
    // caller tells them apart by GetLastError being 0 or ERROR_ALREADY_EXISTS.
    SetLastError(0);
    if (name.empty()) return nullptr;
    // The name becomes a file name: anything but letters, digits, "-", "_"
    // and "." is replaced.
    std::string file = "quorvia-";
    // The name "Local\App 1" becomes "quorvia-Local_App_1". The cast is needed because isalnum is
    // undefined for negative char values.
    for (char c : name) file += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Processes meet on a name only if they arrive at the same folder, so they need the same
    // XDG_RUNTIME_DIR or the same temporary folder.
    const std::filesystem::path dir =
        runtime && *runtime ? std::filesystem::path(runtime) : std::filesystem::temp_directory_path();
    const std::string path = (dir / (file + ".lock")).string();
    // Each call opens the file anew, and flock locks belong to the open file description, so a
    // second call within this process finds the name taken too. O_CLOEXEC keeps a program started
    // by exec from inheriting the descriptor and holding the lock on. The file stays behind after
    // closing; the lock, not the file, marks the name as taken.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(5);   // access denied
        return nullptr;
    }
    // The name exists while any handle to it is open: whoever takes the
    // lock alone is the first; every holder then keeps a shared lock, so a
    // later one finds the name taken even after the first has closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) SetLastError(ERROR_ALREADY_EXISTS);
    ::flock(fd, LOCK_SH);
    auto* lock = new TNamedLock;
    lock->Fd = fd;
    return lock;
}

BOOL CloseHandle(HANDLE handle) {
    auto* lock = static_cast<TNamedLock*>(handle);
    if (!lock) return 0;
    if (lock->Fd >= 0) ::close(lock->Fd);   // closing drops the lock
    delete lock;
    return 1;
}

BOOL PlaySound(const void* buffer, size_t size, UINT flags) {
    // A null buffer means stop. The sink learns of it by an empty string, otherwise the player is
    // stopped.
    if (!buffer) {
        if (const TSoundSink& sink = SoundSink()) sink(std::string(), flags);
        else WaveOutStop();
        return 1;
    }
    // Sounds are taken from memory, not by file or resource name. Twelve bytes cover "RIFF", the
    // size field and "WAVE", so the reads below stay inside the buffer.
    if (!(flags & SND_MEMORY) || size < 12) return 0;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return 0;
    // The size is little-endian: bytes 24 08 00 00 (hex) give 0x0824, or 2084. The top byte is
    // made unsigned before the shift because a value of 0x80 or more would not fit an int.
    const uint32_t riffSize = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
    // The field counts what follows it, from "WAVE" on, so it is at least 4 and the whole image is
    // 8 bytes longer. A 2092-byte buffer allows at most 2084. Since size is at least 12 here, size
    // - 8 cannot wrap.
    if (riffSize < 4 || riffSize > size - 8) return 0;
    const std::string wave(reinterpret_cast<const char*>(bytes), riffSize + 8);
    if (const TSoundSink& sink = SoundSink()) {
        sink(wave, flags);
        return 1;
    }
    // Playing is synchronous unless SND_ASYNC is given, so without that flag the call blocks until
    // the sound ends.
    return WaveOutPlay(wave, !(flags & SND_ASYNC), (flags & SND_LOOP) != 0) ? 1 : 0;
}

// A sink counts as one device and is tested first, so the audio library is not tried while a sink
// is set.
UINT waveOutGetNumDevs() { return SoundSink() || WaveOutAvailable() ? 1 : 0; }

// Returns the earlier sink so that the caller can put it back; passing an empty one returns
// playback to the audio device.
TSoundSink SetSoundSink(TSoundSink sink) {
    TSoundSink previous = SoundSink();
    SoundSink() = std::move(sink);
    return previous;
}

// ---------------------------------------------------------------------------
// System

int GetSystemMetrics(int index) {
    // The style and the screen size are asked for below, so the Qt application has to exist first.
    // Scroll bar, caption and drag sizes follow Qt; the other sizes are fixed numbers, and an
    // unknown index gives 0.
    EnsureQtApplication();
    QStyle* style = QApplication::style();
    switch (index) {
        case SM_CXSCREEN: return Screen->GetWidth();
        case SM_CYSCREEN: return Screen->GetHeight();
        case SM_CXVSCROLL:
        case SM_CYHSCROLL: return style->pixelMetric(QStyle::PM_ScrollBarExtent);
        case SM_CYCAPTION: return style->pixelMetric(QStyle::PM_TitleBarHeight);
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXEDGE:
        case SM_CYEDGE: return 2;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 3;
        case SM_CXFRAME:
        case SM_CYFRAME: return 4;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CYMENU: return 19;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 4;
        case SM_CXDRAG:
        case SM_CYDRAG: return QApplication::startDragDistance();
        default: return 0;
    }
}

COLORREF GetSysColor(int index) { return GetSystemColorRGB(index); }

BOOL MessageBeep(UINT) {
    EnsureQtApplication();
    QApplication::beep();
    return 1;
}

int16_t GetKeyState(int virtualKey) {
    // The high bit marks a pressed key, which makes the int16_t negative, so callers can test for
    // < 0. The low bit, the toggle state of keys such as Caps Lock, is not reported.
    return IsKeyDown(static_cast<WORD>(virtualKey)) ? static_cast<int16_t>(0x8000) : 0;
}

int16_t GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

BOOL GetCursorPos(TPoint& point) {
    EnsureQtApplication();
    const QPoint pos = QCursor::pos();
    point = {pos.x(), pos.y()};
    return 1;
}

// ---------------------------------------------------------------------------
// Drawing

int GetDeviceCaps(HDC dc, int index) {
    if (!dc || !dc->device()) return 0;
    QPaintDevice* device = dc->device();
    // Null for anything but a printer. On a printer the physical size is that of the whole sheet
    // and the offsets are where the printable page begins on it; other devices have no margins, so
    // they give their own size and offset 0.
    auto* printer = dynamic_cast<QPrinter*>(device);
    switch (index) {
        case HORZRES: return device->width();
        case VERTRES: return device->height();
        case BITSPIXEL: return device->depth();
        case PLANES: return 1;
        case LOGPIXELSX: return device->logicalDpiX();
        case LOGPIXELSY: return device->logicalDpiY();
        case PHYSICALWIDTH:
            return printer ? static_cast<int>(printer->paperRect(QPrinter::DevicePixel).width()) : device->width();
        case PHYSICALHEIGHT:
            return printer ? static_cast<int>(printer->paperRect(QPrinter::DevicePixel).height()) : device->height();
        case PHYSICALOFFSETX:
            return printer ? static_cast<int>(printer->pageRect(QPrinter::DevicePixel).left()) : 0;
        case PHYSICALOFFSETY:
            return printer ? static_cast<int>(printer->pageRect(QPrinter::DevicePixel).top()) : 0;
        default: return 0;
    }
}

int DrawText(HDC dc, const std::string& text, TRect& rect, UINT format) {
    return DrawTextOn(dc, text, rect, format);
}

// Draws up to two one-pixel rings and shrinks a working copy after each. EDGE_RAISED with BF_RECT
// on (0, 0, 20, 20) draws the outer ring at 0 and 19 and the inner one at 1 and 18, leaving (2, 2,
// 18, 18).
BOOL DrawEdge(HDC dc, TRect& rect, UINT edge, UINT flags) {
    if (!dc) return 0;
    TRect r = rect;
    const bool mono = flags & BF_MONO;
    const bool flat = flags & BF_FLAT;
    // Outer edge, then inner edge: (top-left colour, bottom-right colour).
    struct TEdge {
        UINT Raised, Sunken;
        TColor RaisedTL, RaisedBR, SunkenTL, SunkenBR;
    };
    const TEdge edges[2] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, cl3DLight, cl3DDkShadow, clBtnShadow, clBtnHighlight},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, clBtnHighlight, clBtnShadow, cl3DDkShadow, cl3DLight},
    };
    for (const TEdge& e : edges) {
        TColor tl, br;
        // If both the raised and the sunken bit of a ring are set, raised wins; with neither, the
        // ring is skipped and takes up no space.
        if (edge & e.Raised) {
            tl = e.RaisedTL;
            br = e.RaisedBR;
        } else if (edge & e.Sunken) {
            tl = e.SunkenTL;
            br = e.SunkenBR;
        } else {
            continue;
        }
        if (mono) tl = br = clWindowFrame;
        else if (flat) tl = br = clBtnShadow;
        // Bottom and right are drawn after top and left, so the two corners they share get the
        // bottom-right colour. Right and Bottom lie just outside the rectangle, hence the - 1.
        if (flags & BF_TOP) Line(dc, r.Left, r.Top, r.Width(), 1, tl);
        if (flags & BF_LEFT) Line(dc, r.Left, r.Top, 1, r.Height(), tl);
        if (flags & BF_BOTTOM) Line(dc, r.Left, r.Bottom - 1, r.Width(), 1, br);
        if (flags & BF_RIGHT) Line(dc, r.Right - 1, r.Top, 1, r.Height(), br);
        // The copy shrinks just on the sides that were asked for, so the next ring, and the
        // middle, reach up to the border where a side is missing.
        if (flags & BF_LEFT) ++r.Left;
        if (flags & BF_TOP) ++r.Top;
        if (flags & BF_RIGHT) --r.Right;
        if (flags & BF_BOTTOM) --r.Bottom;
    }
    if (flags & BF_MIDDLE) Line(dc, r.Left, r.Top, r.Width(), r.Height(), mono ? clWindow : clBtnFace);
    // The caller's rectangle changes only with BF_ADJUST, to the area left inside the drawn rings.
    if (flags & BF_ADJUST) rect = r;
    return 1;
}

BOOL DrawFrameControl(HDC dc, TRect& rect, UINT type, UINT state) {
    if (!dc) return 0;
    EnsureQtApplication();
    QStyle* style = QApplication::style();
    // A button option: the styles draw check marks only from one.
    QStyleOptionButton option;
    option.rect = ToQRect(rect);
    option.state = QStyle::State_None;
    if (!(state & DFCS_INACTIVE)) option.state |= QStyle::State_Enabled;
    if (state & DFCS_PUSHED) option.state |= QStyle::State_Sunken;
    else option.state |= QStyle::State_Raised;
    option.palette = QApplication::palette();
    // An inactive control draws in the disabled colours.
    if (state & DFCS_INACTIVE) option.palette.setCurrentColorGroup(QPalette::Disabled);
    if (type == DFC_BUTTON) {
        // The low five bits choose the shape; the pushed, checked, flat and inactive flags are
        // tested on the full value.
        const UINT kind = state & 0x1F;
        if (kind == DFCS_BUTTONPUSH) {
            TRect r = rect;
            DrawEdge(dc, r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
            return 1;
        }
        option.state |= (state & DFCS_CHECKED) ? QStyle::State_On : QStyle::State_Off;
        // Every kind that is neither a push button nor a radio button is drawn as a check box.
        style->drawPrimitive(kind == DFCS_BUTTONRADIO ? QStyle::PE_IndicatorRadioButton
                                                      : QStyle::PE_IndicatorCheckBox,
                             &option, dc);
        return 1;
    }
    if (type == DFC_SCROLL) {
        TRect r = rect;
        DrawEdge(dc, r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED,
                 (state & DFCS_FLAT) ? BF_RECT | BF_MIDDLE | BF_FLAT : BF_RECT | BF_MIDDLE);
        QStyleOption arrow = option;
        // DrawEdge was called without BF_ADJUST, so r still covers the whole button. The inset of
        // 2 keeps the arrow off the two edge rings: a 16 by 16 button leaves 12 by 12.
        arrow.rect = ToQRect(r).adjusted(2, 2, -2, -2);
        QStyle::PrimitiveElement element = QStyle::PE_IndicatorArrowDown;
        switch (state & 0x1F) {
            case DFCS_SCROLLUP: element = QStyle::PE_IndicatorArrowUp; break;
            case DFCS_SCROLLLEFT: element = QStyle::PE_IndicatorArrowLeft; break;
            case DFCS_SCROLLRIGHT: element = QStyle::PE_IndicatorArrowRight; break;
            default: break;
        }
        style->drawPrimitive(element, &arrow, dc);
        return 1;
    }
    return 0;
}

BOOL DrawFocusRect(HDC dc, const TRect& rect) {
    if (!dc) return 0;
    DrawFocusFrame(dc, QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
    return 1;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                int sh, DWORD rop) {
    if (!dest) return 0;
    // These operations use no source pixels, so they go to PatBlt before the source is looked at,
    // and source may be null for them.
    if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS)
        return PatBlt(dest, x, y, width, height, rop);
    const QImage image = SourceImage(source, QRect(sx, sy, sw, sh));
    // Tested before dest->save(), so the early return leaves no unmatched save on the painter.
    if (image.isNull()) return 0;
    dest->save();
    SetComposition(dest, rop);
    dest->drawImage(QRect(x, y, width, height), image);
    dest->restore();
    return 1;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (!dc) return 0;
    dc->save();
    const QRect r(x, y, width, height);
    switch (rop) {
        // Source mode replaces the pixels, alpha included, instead of blending a translucent brush
        // over them.
        case PATCOPY: dc->setCompositionMode(QPainter::CompositionMode_Source); dc->fillRect(r, dc->brush()); break;
        // The pattern inversion is the source inversion with the brush in the source's place, so
        // it shares SRCINVERT's mode.
        case PATINVERT: SetComposition(dc, SRCINVERT); dc->fillRect(r, dc->brush()); break;
        default: SetComposition(dc, rop); dc->fillRect(r, Qt::black); break;
    }
    dc->restore();
    return 1;
}

int SaveDC(HDC dc) {
    if (!dc) return 0;
    dc->save();
    // The result is the new depth, 1 for the first save and 2 for the next, and is the number
    // RestoreDC takes to return to that save.
    return ++SaveDepths()[dc];
}

BOOL RestoreDC(HDC dc, int savedState) {
    if (!dc) return 0;
    int& depth = SaveDepths()[dc];
    // Negative values count back from now, positive ones name a save. At depth 3, -1 gives target
    // 2 and undoes one save, while 1 gives target 0 and undoes all three. Zero, and numbers beyond
    // the current depth, fail without touching the painter.
    const int target = savedState < 0 ? depth + savedState : savedState - 1;
    if (target < 0 || target >= depth) return 0;
    while (depth > target) {
        dc->restore();
        --depth;
    }
    // Erasing ends the life of the depth reference, so it comes last. It also lets a later painter
    // at the same address start from zero.
    if (depth == 0) SaveDepths().erase(dc);
    return 1;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!dc) return 0;
    // A QRect built from two points includes both, so the exclusive right and bottom edges lose
    // one: 0 to 10 covers columns 0 to 9.
    const QRect r(QPoint(left, top), QPoint(right - 1, bottom - 1));
    dc->setClipRect(r, dc->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    const QRegion clip = dc->clipRegion();
    return clip.isEmpty() ? NULLREGION : (clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!dc || !dc->device()) return 0;
    // Without a clip there is no region to subtract from, so the whole device area, mapped back
    // into the painter's coordinates, is the start. On a 100 by 100 device, excluding the top 20
    // rows leaves one rectangle, a SIMPLEREGION; a hole in the middle leaves several, a
    // COMPLEXREGION.
    QRegion current = dc->hasClipping()
                          ? dc->clipRegion()
                          : QRegion(dc->transform().inverted().mapRect(
                                QRect(0, 0, dc->device()->width(), dc->device()->height())));
    current = current.subtracted(QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))));
    dc->setClipRegion(current);
    return current.isEmpty() ? NULLREGION : (current.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!dc) return 0;
    const COLORREF previous = ToColorRef(dc->pen().color());
    // The text colour is the pen's colour, so lines drawn with this pen afterwards take it too.
    // Setting a pen from a colour also makes it a solid line of width 1.
    dc->setPen(FromColorRef(color));
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (!dc) return 0;
    const COLORREF previous = ToColorRef(dc->background().color());
    // The background brush shows where ExtTextOut fills: in its opaque rectangle, and behind the
    // text when SetBkMode chose OPAQUE.
    dc->setBackground(QBrush(FromColorRef(color)));
    return previous;
}

int SetBkMode(HDC dc, int mode) {
    if (!dc) return 0;
    const int previous = dc->backgroundMode() == Qt::OpaqueMode ? OPAQUE : TRANSPARENT;
    dc->setBackgroundMode(mode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    return previous;
}

int SetTextCharacterExtra(HDC dc, int extra) {
    // This value marks failure, since 0 is an ordinary spacing.
    if (!dc) return static_cast<int>(0x80000000u);
    TDeviceContextState* state = DeviceContextState(dc, true);
    const int previous = state->CharacterExtra;
    // ApplyCharacterExtra receives just the painter, so the new spacing has to be stored first.
    // The record is not touched again after ReleaseDeviceContextState.
    state->CharacterExtra = extra;
    ApplyCharacterExtra(dc);
    ReleaseDeviceContextState(dc);
    return previous;
}

int GetTextCharacterExtra(HDC dc) {
    if (!dc) return static_cast<int>(0x80000000u);
    const TDeviceContextState* state = DeviceContextState(dc, false);
    return state ? state->CharacterExtra : 0;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, const std::string& text) {
    if (!dc) return 0;
    dc->save();
    // The rectangle is filled before the text so that it lies beneath it, and regardless of the
    // background mode, which governs just the brush handed to TextLineOn. The clip set next is
    // undone by the restore at the end.
    if (rect && (options & ETO_OPAQUE)) dc->fillRect(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()), dc->background());
    if (rect && (options & ETO_CLIPPED))
        dc->setClipRect(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()), Qt::IntersectClip);
    const QBrush background = dc->background();
    const bool opaque = dc->backgroundMode() == Qt::OpaqueMode;
    TextLineOn(dc, x, y, text, DeviceContextOrientation(dc), opaque ? &background : nullptr);
    dc->restore();
    return 1;
}

namespace {

// Gives the record only when EndPath has finished the path, so one that is still open, or was
// never begun, cannot be painted.
TDeviceContextState* ClosedPath(HDC dc) {
    TDeviceContextState* state = DeviceContextState(dc, false);
    return state && state->Path == TDeviceContextState::TPath::Closed ? state : nullptr;
}

// Paints the closed path with the pen, the brush or both, and uses it up.
BOOL PaintPath(HDC dc, bool stroke, bool fill) {
    TDeviceContextState* state = ClosedPath(dc);
    if (!state) return 0;
    dc->save();
    // The fill goes first; the other way round it would cover the inner half of the outline.
    if (fill) dc->fillPath(*state->Outline, DeviceContextBrush(dc));
    if (stroke) dc->strokePath(*state->Outline, DeviceContextPen(dc));
    dc->restore();
    // The path is cleared before the record is released, and a second painting call then finds no
    // closed path and returns 0.
    state->Path = TDeviceContextState::TPath::None;
    state->Outline.reset();
    ReleaseDeviceContextState(dc);
    return 1;
}

}  // namespace

BOOL BeginPath(HDC dc) {
    if (!dc) return 0;
    TDeviceContextState* state = DeviceContextState(dc, true);
    state->Path = TDeviceContextState::TPath::Open;
    // A fresh outline replaces any earlier one, so beginning again discards a path that was not
    // painted.
    state->Outline = std::make_shared<QPainterPath>();
    return 1;
}

BOOL EndPath(HDC dc) {
    TDeviceContextState* state = DeviceContextState(dc, false);
    // Needs an open path, so a second EndPath in a row, or one without BeginPath, returns 0.
    if (!state || state->Path != TDeviceContextState::TPath::Open) return 0;
    state->Path = TDeviceContextState::TPath::Closed;
    return 1;
}

BOOL AbortPath(HDC dc) {
    TDeviceContextState* state = DeviceContextState(dc, false);
    if (!state) return 0;
    // Drops the path whether open or closed. The character spacing kept in the same record is left
    // as it is.
    state->Path = TDeviceContextState::TPath::None;
    state->Outline.reset();
    ReleaseDeviceContextState(dc);
    return 1;
}

BOOL StrokePath(HDC dc) { return PaintPath(dc, true, false); }
BOOL FillPath(HDC dc) { return PaintPath(dc, false, true); }
// Does both in one call because FillPath followed by StrokePath would fail: the first uses the
// path up.
BOOL StrokeAndFillPath(HDC dc) { return PaintPath(dc, true, true); }
