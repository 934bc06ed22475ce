// The Windows API functions the controls call, on top of the window
// classes (gui/): messages to window handles, the posted-message queue,
// window procedures, hidden utility windows, timers, system metrics and
// colours, key state, and drawing on a device context (a painter).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gui/ShellDrop.h"
#include "win/Messages.h"
#include "win/WinTypes.h"

using COLORREF = uint32_t;   // 0x00BBGGRR
using UINT_PTR = uintptr_t;

// ---------------------------------------------------------------------------
// Messages

// Runs the window's procedure now; 0 for a handle that names no window.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message for the window (null: for the thread); false when the
// handle names no window.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The first queued message for hwnd (any window when null) whose number is
// in [first, last] (any when both are 0); PM_REMOVE takes it out.
BOOL PeekMessage(TMsg& msg, HWND hwnd, UINT first, UINT last, UINT removeFlags);
void PostQuitMessage(int exitCode);

// ---------------------------------------------------------------------------
// Windows

BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
HWND GetParent(HWND hwnd);
BOOL GetClientRect(HWND hwnd, TRect& rect);
// The window's rectangle in screen coordinates.
BOOL GetWindowRect(HWND hwnd, TRect& rect);
BOOL ScreenToClient(HWND hwnd, TPoint& point);
BOOL ClientToScreen(HWND hwnd, TPoint& point);
// Null rect: the whole client area.
BOOL InvalidateRect(HWND hwnd, const TRect* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
HWND GetFocus();
// Gives the window the keyboard; returns the window that had it.
HWND SetFocus(HWND hwnd);
HWND GetActiveWindow();
// Mouse capture (gui/Controls.h): every mouse message goes to the holder.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Where a top-level window stands in each of its states: flags (WPF_...),
// the show command of its state (SW_SHOWNORMAL, SW_SHOWMINIMIZED or
// SW_SHOWMAXIMIZED), its minimised and maximised positions, and the
// rectangle it has when neither minimised nor maximised.
constexpr UINT WPF_SETMINPOSITION = 0x0001;
constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;
constexpr UINT SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5,
               SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_RESTORE = 9;
struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = SW_SHOWNORMAL;
    TPoint ptMinPosition{-1, -1};
    TPoint ptMaxPosition{-1, -1};
    TRect rcNormalPosition{};
};
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// Records the flags and positions, gives the window its normal rectangle
// (kept for later when it is minimised or maximised now) and puts it in the
// state of showCmd; SW_HIDE leaves the state and the visibility alone.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

// A clipboard format of the program's own, by name: the same name gives the
// same number (0xC000 and above) for the life of the process.
UINT RegisterClipboardFormat(const std::string& name);

// Window procedures. GetWindowProc and SetWindowProc read and replace the
// procedure messages to the window run; SetWindowProc returns the one it
// replaced, so a hook can call it on and put it back later.
TWndMethod GetWindowProc(HWND hwnd);
TWndMethod SetWindowProc(HWND hwnd, const TWndMethod& proc);
LRESULT CallWindowProc(const TWndMethod& proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The window's own default handling of a message.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A hidden window that only receives messages, for code that needs a
// handle to post to; messages its procedure leaves alone answer 0.
HWND AllocateHWnd(const TWndMethod& proc);
void DeallocateHWnd(HWND hwnd);

// Window timers: WM_TIMER (WParam = id) every elapse milliseconds.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---------------------------------------------------------------------------
// Files dropped from the desktop (gui/ShellDrop.h)

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. Otherwise copies the name into
// buffer (at most size - 1 bytes and a terminating null, nothing when buffer
// is null) and returns the name's length; 0 for a bad handle or index.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
BOOL DragQueryPoint(HDROP drop, TPoint& point);
void DragFinish(HDROP drop);

// ---------------------------------------------------------------------------
// Named locks and sounds

// The error of the last call that sets one (0: none).
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
DWORD GetLastError();
void SetLastError(DWORD error);

// A named mutex, as a program uses one to run once per user: a lock file
// under the runtime folder ($XDG_RUNTIME_DIR, else the temporary folder),
// held while the handle is open. When another holder (this process or
// another) has it, the handle is still returned, holds nothing, and
// GetLastError answers ERROR_ALREADY_EXISTS. Null for an empty name.
using HANDLE = void*;
HANDLE CreateMutex(void* attributes, BOOL initialOwner, const std::string& name);
BOOL CloseHandle(HANDLE handle);

// Sound output. A played wave goes to the sound sink in use; without one
// (the default) it plays on the machine's audio output (win/WaveOut.h),
// when there is one. A test installs a sink to observe what is played.
constexpr UINT SND_ASYNC = 0x0001;
constexpr UINT SND_NODEFAULT = 0x0002;
constexpr UINT SND_MEMORY = 0x0004;
constexpr UINT SND_LOOP = 0x0008;
// Plays a wave held in memory (SND_MEMORY): false for a buffer that is not
// a RIFF/WAVE image of at most size bytes, and, without a sink, for a wave
// the audio output cannot play or when there is none. A null buffer stops
// what is playing.
BOOL PlaySound(const void* buffer, size_t size, UINT flags);
// The sink gets the wave's bytes (up to its own RIFF size) and the flags;
// an empty wave means stop.
using TSoundSink = std::function<void(const std::string& wave, UINT flags)>;
// Installs a sink (null: the default); returns the previous.
TSoundSink SetSoundSink(TSoundSink sink);
// The wave output devices: 1 while a sink is installed or the audio output
// is there, else 0.
UINT waveOutGetNumDevs();

// ---------------------------------------------------------------------------
// System

int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);
BOOL MessageBeep(UINT type);
// Negative (high bit set) while the key is down.
int16_t GetKeyState(int virtualKey);
int16_t GetAsyncKeyState(int virtualKey);
BOOL GetCursorPos(TPoint& point);

// ---------------------------------------------------------------------------
// Drawing on a device context

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

int GetDeviceCaps(HDC dc, int index);
int DrawText(HDC dc, const std::string& text, TRect& rect, UINT format);
BOOL DrawEdge(HDC dc, TRect& rect, UINT edge, UINT flags);
BOOL DrawFrameControl(HDC dc, TRect& rect, UINT type, UINT state);
BOOL DrawFocusRect(HDC dc, const TRect& rect);
// Copies pixels between device contexts with a raster operation; the
// source must draw on an image (a bitmap's canvas).
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                int sh, DWORD rop);
// Fills with the context's brush under a raster operation.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
int SaveDC(HDC dc);
// Back to the state SaveDC returned savedState for; -1: the last one.
BOOL RestoreDC(HDC dc, int savedState);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

// Pixels added after each character of the text drawn next; returns the
// previous value (0x80000000 for a null context).
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
// A line of text with its cell's top-left corner at (x, y), in the
// context's font, text colour and background mode, turned by the
// orientation of the font of the canvas drawing on the context.
// ETO_OPAQUE fills rect with the background colour first, ETO_CLIPPED
// keeps the text inside rect.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, const std::string& text);
// Paths: between BeginPath and EndPath, text drawn on the context (TextOut,
// ExtTextOut, DrawText) adds its outline to the path and paints nothing.
// StrokePath draws the outline with the pen (the canvas's pen when a canvas
// draws on the context), FillPath fills it with the brush; either uses the
// path up. False when no closed path is there.
BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL StrokePath(HDC dc);
BOOL FillPath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
