// Window messages: their numbers, the message record and the window
// procedure. Header only, so the window classes (gui/) and the API functions
// (win/Windows.h) share it without a link between them.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "win/WinTypes.h"

// ---------------------------------------------------------------------------
// The message record. Result is what the sender gets back.

struct TMessage {
    // The fields follow the order of the Windows message parameters. Result starts at 0, so a
    // sender whose message nobody handles reads 0 back.
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;

    // The halves come back as unsigned 16-bit values. A WParam of 0x03000005 splits into 5 here
    // and 0x0300 from WParamHi().
    WORD WParamLo() const { return LOWORD(WParam); }
    WORD WParamHi() const { return HIWORD(WParam); }
    // LParam is cast to an unsigned type before it is split. Where it packs two coordinates,
    // 0x00320014 gives x = 20 here and y = 50 from LParamHi(). A negative coordinate such as -1
    // comes out as 65535, so the caller has to cast the half to a signed 16-bit type.
    WORD LParamLo() const { return LOWORD(static_cast<uintptr_t>(LParam)); }
    WORD LParamHi() const { return HIWORD(static_cast<uintptr_t>(LParam)); }
};

// A queued message as PeekMessage hands it out.
struct TMsg {
    // Unlike TMessage, this record has no Result, since nobody waits for the answer to a queued
    // message. In Windows a null hwnd marks a message for the thread and not for a window.
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    TPoint pt;
};
using MSG = TMsg;

// ---------------------------------------------------------------------------
// Window procedures. A window procedure is a value that can be copied,
// called and compared: copies of one procedure are equal, and so are two
// procedures made from the same object and method. That lets a component
// replace a control's procedure, keep the previous one, call it, and put it
// back only while the control still has its own.

class TWndMethod {
public:
    using Proc = std::function<void(TMessage&)>;

    // The empty procedure allocates nothing. It tests false, calling it does nothing, and it
    // equals any other procedure whose FState is null, including one made from nullptr.
    TWndMethod() = default;
    TWndMethod(std::nullptr_t) {}
    // A procedure with an identity of its own.
    explicit TWndMethod(Proc proc) {
        // The unique_ptr owns the block until release() hands it to FState, with Refs already at 1
        // for this holder.
        auto state = std::make_unique<State>();
        // Invoke stays null for an empty function, so the result tests false and a call does
        // nothing. It still has a State of its own, so it does not compare equal to a default
        // TWndMethod.
        if (proc) state->Invoke = &CallProc;
        state->Call = std::move(proc);
        FState = state.release();
    }
    // A method of an object; equal to every procedure made from the same pair.
    template <typename T, typename C>
    TWndMethod(T* object, void (C::*method)(TMessage&)) {
        // The size of a method pointer depends on the compiler's ABI and on the class. Two machine
        // words hold it under the Itanium ABI; a larger one stops the build here instead of
        // overrunning Method in the memcpy below.
        static_assert(sizeof method <= sizeof State::Method);
        // The method may be declared in a base class C of T. This conversion moves the address to
        // the C part before the type is erased, which CallMethod relies on when it casts the void*
        // back to C*. If C lies 16 bytes into T, the stored address is object + 16. The object is
        // not owned and has to outlive every call.
        C* target = object;
        auto state = std::make_unique<State>();
        // The instantiation remembers C once the object and the method have become plain bytes.
        state->Invoke = &CallMethod<C>;
        state->Object = static_cast<void*>(target);
        state->Type = &typeid(C);
        // A method pointer cannot be cast to void*, so its bytes are copied. Bytes beyond its size
        // keep the zeros they were initialised with, which lets operator== compare the whole
        // array.
        std::memcpy(state->Method, &method, sizeof method);
        FState = state.release();
    }

    // Copies share the procedure. They are counted without atomics: window
    // procedures are made, copied and called on the GUI thread only, where
    // every message is sent.
    TWndMethod(const TWndMethod& other) noexcept : FState(other.FState) {
        // An empty procedure has no block to count, so copying one leaves both empty.
        if (FState) ++FState->Refs;
    }
    // The reference moves over with the pointer, so the count stays the same and the source
    // becomes empty.
    TWndMethod(TWndMethod&& other) noexcept : FState(std::exchange(other.FState, nullptr)) {}
    TWndMethod& operator=(const TWndMethod& other) noexcept {
        // The new reference is taken before the old one is dropped. In a self-assignment with Refs
        // at 1 the count goes 1, 2, 1; the other order would reach 0 and delete the block that is
        // about to be kept.
        if (other.FState) ++other.FState->Refs;
        // FState already holds the new block when Release runs, so a captured object whose
        // destructor looks at this procedure finds the new value and not the one being deleted.
        Release(std::exchange(FState, other.FState));
        return *this;
    }
    TWndMethod& operator=(TWndMethod&& other) noexcept {
        // The other side's reference is taken over without counting, and the block held before is
        // released last.
        if (this != &other) Release(std::exchange(FState, std::exchange(other.FState, nullptr)));
        return *this;
    }
    ~TWndMethod() { Release(FState); }

    // The caller holds the procedure while it runs (a copy, when the
    // procedure may free whatever keeps it).
    void operator()(TMessage& message) const {
        // Both tests are needed: a default or moved-from procedure has no block, and one made from
        // an empty function has a block without Invoke. In either case the message is left as it
        // came. The call adds no reference of its own.
        if (FState && FState->Invoke) FState->Invoke(*FState, message);
    }
    // This is the same test as in the call, so true means that a call reaches a function or
    // method.
    explicit operator bool() const { return FState && FState->Invoke; }

    friend bool operator==(const TWndMethod& a, const TWndMethod& b) {
        // This covers copies of one procedure and two empty ones.
        if (a.FState == b.FState) return true;
        // std::function cannot be compared, so a procedure without an Object equals only those
        // sharing its block. Testing a alone is enough: if just b lacks an Object, the pointer
        // comparison below fails before b's null Type is read.
        if (!a.FState || !b.FState || !a.FState->Object) return false;
        // The class is compared as well as the address, because an object and its first base or
        // member can share one address. The type_info objects are compared by value, as separately
        // linked modules may each hold their own copy for one class.
        return a.FState->Object == b.FState->Object && *a.FState->Type == *b.FState->Type &&
               std::memcmp(a.FState->Method, b.FState->Method, sizeof a.FState->Method) == 0;
    }
    friend bool operator!=(const TWndMethod& a, const TWndMethod& b) { return !(a == b); }

private:
    // The block shared by all copies of a procedure. After construction only Refs changes, so a
    // procedure is replaced by assigning another TWndMethod and not by editing the block, which
    // would change every copy.
    struct State {
        // Chosen by the constructor, this does the work of a virtual call without a class per kind
        // of procedure. Null means there is nothing to call.
        void (*Invoke)(const State&, TMessage&) = nullptr;
        unsigned Refs = 1;
        // A method's object, its class and the method's bytes.
        void* Object = nullptr;
        // A pointer, because type_info cannot be copied. The object it points to lives until the
        // program ends. It stays null for procedures that are not methods.
        const std::type_info* Type = nullptr;
        alignas(void*) unsigned char Method[2 * sizeof(void*)] = {};
        // Any other procedure.
        Proc Call;
    };

    // Reached only if the constructor found the function non-empty; calling an empty std::function
    // would throw std::bad_function_call.
    static void CallProc(const State& state, TMessage& message) { state.Call(message); }
    template <typename C>
    static void CallMethod(const State& state, TMessage& message) {
        // The method pointer is rebuilt from its bytes with the same type it was stored from. A
        // pointer to a virtual method still dispatches virtually, so an override in a derived
        // class is the one that runs.
        void (C::*method)(TMessage&);
        std::memcpy(&method, state.Method, sizeof method);
        (static_cast<C*>(state.Object)->*method)(message);
    }
    // Null is accepted, so the destructor and the assignments need no check for empty or
    // moved-from procedures.
    static void Release(State* state) noexcept {
        if (state && --state->Refs == 0) delete state;
    }

    // Holds one counted reference to the block, or null when the procedure is empty.
    State* FState = nullptr;
};

// ---------------------------------------------------------------------------
// Window messages (the Windows numbers)

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
// Listed out of numeric order: 0x0087 lies below the two non-client mouse messages above it.
constexpr UINT WM_GETDLGCODE = 0x0087;
// WM_KEYFIRST and WM_KEYLAST bound the keyboard range for tests of the form first <= Msg <= last.
// WM_KEYFIRST has the same value as WM_KEYDOWN, so one switch cannot have a case for both.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
// The bound lies beyond WM_SYSCHAR, so a range test also accepts 0x0107 and 0x0108, which have no
// name here.
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
// The mouse range works like the keyboard range and starts at WM_MOUSEMOVE's own number.
// WM_CAPTURECHANGED, WM_MOUSELEAVE and the non-client mouse messages lie outside it and need tests
// of their own.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// In Windows the high word of WParam is the signed wheel turn. One notch backwards, -120, comes
// out of WParamHi() as 65416 until it is cast to a signed 16-bit type. The low word holds the MK_
// flags.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020A;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_THEMECHANGED = 0x031A;
// From here on a number has a meaning only together with the window class that receives it.
// WM_USER + 1 is SB_SETTEXT to a status bar and may be something else to another control.
constexpr UINT WM_USER = 0x0400;

// Edit controls
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SETRECT = 0x00B3;
constexpr UINT EM_SETRECTNP = 0x00B4;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_SETREADONLY = 0x00CF;

// Buttons
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_CLICK = 0x00F5;
// The check states are WPARAM because BM_SETCHECK takes one there. BM_GETCHECK answers through
// Result, which is signed, so comparing the two may need a cast.
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr WPARAM BST_INDETERMINATE = 2;

// Combo boxes
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;

// Status bars
constexpr UINT SB_SETTEXT = WM_USER + 1;
constexpr UINT SB_GETTEXT = WM_USER + 2;
constexpr UINT SB_GETTEXTLENGTH = WM_USER + 3;
constexpr UINT SB_SETPARTS = WM_USER + 4;
constexpr UINT SB_GETPARTS = WM_USER + 6;
constexpr UINT SB_SIMPLE = WM_USER + 9;
constexpr UINT SB_GETRECT = WM_USER + 10;
// The largest part number that fits in the low byte, standing for the single part of a bar in
// simple mode. The drawing styles below start at 0x0100 and can be combined with it.
constexpr WPARAM SB_SIMPLEID = 0xFF;
constexpr WPARAM SBT_NOBORDERS = 0x0100;
// SB_SETTEXT takes the part in the low byte of WParam and the style above it: part 2 with this
// style is 0x0202.
constexpr WPARAM SBT_POPOUT = 0x0200;
constexpr WPARAM SBT_RTLREADING = 0x0400;
constexpr WPARAM SBT_OWNERDRAW = 0x1000;

// Notification codes carried in the high word of WM_COMMAND's WParam
constexpr WORD BN_CLICKED = 0;
// The codes are numbered per control family, so the receiver has to know which control sent
// WM_COMMAND before it reads one. The low word of WParam is the control's identifier.
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD EN_CHANGE = 0x0300;

// ---------------------------------------------------------------------------
// The control library's own notifications. Private messages of the control
// families are numbered from CM_BASE + 81 on, so they are kept free here.

constexpr UINT CM_BASE = 0xB000;
// The offsets have gaps, and CM_DRAG stands out of order further down, so look through the whole
// list before taking a number. Offsets have to stay below 0xC00, where CN_BASE begins.
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_GETDATALINK = CM_BASE + 45;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
// A drag over a control (WParam: TDragMessage, LParam: TDragRec*).
constexpr UINT CM_DRAG = CM_BASE + 41;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_CHANGED = CM_BASE + 55;
constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;

// Messages a parent reflects back to the child control that sent them.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
// Adding the base keeps the original number recoverable: WM_COMMAND 0x0111 becomes 0xBD11, and
// subtracting CN_BASE gives it back. The control can thus tell its own reflected message from a
// WM_COMMAND sent by one of its children. Messages below WM_USER land below 0xC000, where Windows
// begins its registered messages.
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// ---------------------------------------------------------------------------
// Message parameters

// WM_GETDLGCODE answers
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
// These are bits to be combined in Result. A control that wants the arrows and characters but
// leaves Tab to the dialog answers 0x0001 | 0x0080 = 0x0081.
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Mouse key state in the WParam of mouse messages
constexpr WPARAM MK_LBUTTON = 0x0001;
// Several bits can be set at once: the left button with Shift held is 0x0005. Test them with & and
// not with ==.
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// The Alt bit of a key message's LParam
constexpr LPARAM KF_ALTDOWN_LPARAM = 0x20000000;

// WM_NCHITTEST / CM_HITTEST answers
constexpr LRESULT HTTRANSPARENT = -1;
// Equal to the initial Result of a TMessage, so a hit test that no handler answers reads as
// nowhere.
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
// The eight sizing edges and corners run from 10 to 17 without a gap, so one range test finds
// them. HTBORDER, at 18, falls outside.
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;

// What WM_GETMINMAXINFO's LParam points at: the sizes a window may take.
struct TMinMaxInfo {
    // Windows does not use this field, but it has to stay first so that the others keep their
    // places in the Windows layout.
    TPoint ptReserved;
    TPoint ptMaxSize;
    TPoint ptMaxPosition;
    // The track sizes limit dragging the frame, while ptMaxSize and ptMaxPosition place the
    // maximised window. A handler writes through the pointer, so a field it leaves alone keeps the
    // sender's value.
    TPoint ptMinTrackSize;
    TPoint ptMaxTrackSize;
};
using MINMAXINFO = TMinMaxInfo;

// What WM_NCCALCSIZE's LParam points at: rgrc[0] comes in as the window's
// rectangle and goes out as its client area's.
struct TNCCalcSizeParams {
    // The handler edits the rectangle in place. For a border one pixel wide, 0, 0, 100, 50 becomes
    // 1, 1, 99, 49.
    TRect rgrc[3];
};

// The frame styles a window declares.
constexpr DWORD WS_BORDER = 0x00800000;
// An extended style, kept by Windows in a separate word from WS_BORDER. The two must not be
// combined into one value, since the same bit can mean something else in the other word.
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

// WM_SIZE kinds
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// PeekMessage
constexpr UINT PM_NOREMOVE = 0x0000;
// Without this flag the message stays in the queue, and a loop that only peeks would find the same
// one again.
constexpr UINT PM_REMOVE = 0x0001;

// Virtual key codes
constexpr WORD VK_LBUTTON = 0x01;
constexpr WORD VK_RBUTTON = 0x02;
constexpr WORD VK_CANCEL = 0x03;
constexpr WORD VK_MBUTTON = 0x04;
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_CLEAR = 0x0C;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
// The Alt key.
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_PAUSE = 0x13;
constexpr WORD VK_CAPITAL = 0x14;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
// Page Up, with VK_NEXT as Page Down.
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_EXECUTE = 0x2B;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_HELP = 0x2F;
constexpr WORD VK_LWIN = 0x5B;
constexpr WORD VK_APPS = 0x5D;
// The digits of the numeric pad follow one another up to 0x69, just before VK_MULTIPLY, so digit 5
// is VK_NUMPAD0 + 5 = 0x65. The digits and letters of the main keyboard have no constants: Windows
// uses their upper-case ASCII codes.
constexpr WORD VK_NUMPAD0 = 0x60;
constexpr WORD VK_MULTIPLY = 0x6A;
constexpr WORD VK_ADD = 0x6B;
constexpr WORD VK_SUBTRACT = 0x6D;
constexpr WORD VK_DECIMAL = 0x6E;
constexpr WORD VK_DIVIDE = 0x6F;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F2 = 0x71;
constexpr WORD VK_F3 = 0x72;
constexpr WORD VK_F4 = 0x73;
constexpr WORD VK_F5 = 0x74;
// The function keys are consecutive, so key n is VK_F1 + n - 1, here 0x70 + 11 = 0x7B. F6 to F11
// are reached the same way.
constexpr WORD VK_F12 = 0x7B;
constexpr WORD VK_NUMLOCK = 0x90;
constexpr WORD VK_SCROLL = 0x91;
// A key that gives a character of no key code of its own (a letter of
// another script, an accented letter).
constexpr WORD VK_PACKET = 0xE7;

// Message box styles and answers
// Help commands (TApplication::HelpCommand).
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_FINDER = 0x000B;

constexpr UINT MB_OK = 0x00000000;
// The button sets are numbers from 0 to 5 and not bits: 3 is Yes, No, Cancel and no mixture of 1
// and 2. A style combines one set, one icon and one default button, such as MB_YESNO |
// MB_ICONQUESTION | MB_DEFBUTTON2 = 0x0124.
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
// 0x30 contains the bits of both MB_ICONHAND and MB_ICONQUESTION, so mask the style with 0xF0 and
// compare the whole value to find the icon.
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
// The answers start at 1, which leaves 0 free to mean that no button was chosen.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// DrawText formats
constexpr UINT DT_TOP = 0x00000000;
// Top and left are the absence of other flags, so they cannot be tested with &. Text is
// left-aligned when neither DT_CENTER nor DT_RIGHT is set.
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
// Windows honours vertical centring and DT_BOTTOM only together with DT_SINGLELINE.
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
// Measures without drawing and writes the size into the caller's rectangle.
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_INTERNAL = 0x00001000;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
// Lets the shortened text be written back into the caller's string, which must then be writable.
constexpr UINT DT_MODIFYSTRING = 0x00010000;
constexpr UINT DT_RTLREADING = 0x00020000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;

// DrawEdge
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
// An edge is two nested lines, with the outer one in bits 0x3 and the inner one in 0xC. Raised is
// 0x5, sunken 0xA, etched 0x6 and bump 0x9.
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
// Shrinks the caller's rectangle to what is left inside the edge, ready for drawing the content.
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;

// DrawFrameControl
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
// The low bits are read according to the DFC_ kind: 0 is a check box with DFC_BUTTON and an up
// arrow with DFC_SCROLL.
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_INACTIVE = 0x0100;
// The state flags start at 0x0100 and combine with a shape: a pressed down arrow is 0x0201.
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_FLAT = 0x4000;

// Raster operations of CopyMode and BitBlt
constexpr DWORD SRCCOPY = 0x00CC0020;
// The third byte is the truth table of the operation, with 0xCC for the source and 0xAA for the
// destination. Source OR destination is 0xCC | 0xAA = 0xEE; SRCAND gives 0x88 and SRCINVERT 0x66.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// System metrics
constexpr int SM_CXSCREEN = 0;
// SM_CX names ask for widths and SM_CY names for heights. The numbers are those of Windows, gaps
// included.
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;

// System colour indexes
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
// The indexes run from 0 without a gap, so a table of all the colours here needs COLOR_ENDCOLORS +
// 1 = 25 entries. Move this bound when adding an index.
constexpr int COLOR_ENDCOLORS = COLOR_INFOBK;
