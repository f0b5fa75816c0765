// Top-level windows on the screen, the pointer, the keyboard state and the events of SDL.
//
// A window made with CreateWindowExA is an object with a procedure (window.h). A top-level
// window (no parent, not WS_CHILD) gets an SDL window (with OpenGL, so that the Direct3D
// device can present into it) the first time it is shown; hidden helper windows never get one.
// The SDL window is the client area: its size is the window rectangle less the frame that
// AdjustWindowRectEx adds (a caption of 23 and borders of 3 pixels for WS_CAPTION; a menu bar
// of 19 pixels). The menu bar itself is drawn over the top of the picture (menu.h).
// A shown WS_POPUP window covers the whole screen (SDL's desktop full screen) without changing
// the display's mode; the device shows its picture (back buffer) there scaled with its aspect
// kept, centred between black bars. The program then sees the screen as a display switched to
// the picture's size would be: the window's client area, its window rectangle and the pointer's
// screen position are in picture pixels (origin at the picture's top left; a pointer over a bar
// stands at the picture's nearest edge). Windowed, the client area is the SDL window.
//
// Screen coordinates are the SDL desktop's; the client origin is the SDL window's position.
//
// Events: Win32_PumpEvents takes SDL's events and posts window messages to the window they belong
// to: WM_KEYDOWN/WM_KEYUP (WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held, and for F10) with
// virtual-key codes and the usual lParam bits (the repeat count 1, the key's set-1 scan code in
// bits 16 to 23 and bit 24 for an extended key, as DirectInput numbers keys; bit 29 while Alt is
// held; bits 30 and 31 for the previous and the new state), WM_CHAR with the typed text in
// Shift-JIS (a double-byte character as two WM_CHAR, lead byte first), WM_MOUSEMOVE, button
// messages and WM_MOUSEWHEEL with MK_ flags, WM_ACTIVATEAPP and WM_ACTIVATE on focus changes,
// WM_PAINT for an exposed or invalidated window, WM_CLOSE for the close box. Every key, button,
// motion, wheel and focus event is also handed to the input sink (the program connects the
// DirectInput stand-in there, which builds on this layer).
// The keyboard state behind GetAsyncKeyState is kept from the same events.
//
// The second-instance check: a shown top-level window holds a lock file in the user's runtime
// folder ($XDG_RUNTIME_DIR, else /tmp) named after its class and title; FindWindowA answers a
// window when another process holds that lock (or this process has such a window).
#pragma once
#include "platform/win32/types.h"
#include "platform/win32/window.h"

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9

// Styles beyond window.h.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_MINIMIZE 0x20000000u
#define WS_DISABLED 0x08000000u
#define WS_TABSTOP 0x00010000u
#define WS_GROUP 0x00020000u
#define WS_VSCROLL 0x00200000u
#define WS_OVERLAPPEDWINDOW 0x00CF0000u

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define HWND_TOP ((HWND)0)

// RedrawWindow flags.
#define RDW_INVALIDATE 0x0001u
#define RDW_ERASE 0x0004u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_FRAME 0x0400u

// Messages beyond message.h.
#define WM_ENDSESSION 0x0016
#define ENDSESSION_CLOSEAPP 0x00000001
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_NOTIFY 0x004E
#define WM_NCMOUSEMOVE 0x00A0
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232

// WM_SYSCOMMAND commands (wParam without its low four bits).
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170

// WM_ACTIVATE states.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// Mouse-message key flags.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define WHEEL_DELTA 120

// Virtual keys.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT;

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO;

BOOL ShowWindow(HWND window, int command);
BOOL IsIconic(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// GWL_STYLE and GWL_EXSTYLE. Setting WS_POPUP on a shown top-level window makes it cover the
// screen; setting a captioned style brings it back into a window.
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR text, int size);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
HWND GetActiveWindow();
HWND GetForegroundWindow();
HWND SetFocus(HWND window);
// Raises the window as SetFocus does; the previously active window is returned.
HWND SetActiveWindow(HWND window);

// The window's menu bar (menu.h draws it).
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
BOOL DrawMenuBar(HWND window);

// Painting: an invalidated window receives WM_PAINT from the next pump; BeginPaint validates.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL RedrawWindow(HWND window, const RECT* rect, void* region, UINT flags);
BOOL UpdateWindow(HWND window);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// A window of the class and title (either may be null: any); see the lock above.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);

// The pointer.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
#define IDC_ARROW ((LPCSTR)(uintptr_t)32512)
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// A null cursor hides the system pointer over our windows; the arrow shows it.
HCURSOR SetCursor(HCURSOR cursor);
// The display counter: the system pointer shows while it is 0 or more.
int ShowCursor(BOOL show);
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Bit 15: the key is down now; bit 0: it went down since the previous call for that key.
SHORT GetAsyncKeyState(int virtualKey);
// Bit 15: the key is down as of the last message taken from the queue.
SHORT GetKeyState(int virtualKey);

// COM needs nothing here; the calls balance.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// Waits (pumping SDL's events) until a posted message or a due window timer is there.
// PeekMessageA and GetMessageA pump by themselves (the window layer installs its pump into the
// message queue when the first window is made or SDL's video starts), so a loop needs no
// WaitMessage before GetMessageA.
BOOL WaitMessage();

// The clipboard: text only (CF_TEXT, Shift-JIS), kept in SDL's clipboard as UTF-8.
#define CF_TEXT 1
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The data is a LocalAlloc block holding NUL-terminated Shift-JIS text; the clipboard owns it.
HANDLE SetClipboardData(UINT format, HANDLE data);
// A block owned by the clipboard (valid until the clipboard closes).
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

// Termination requests: Win32_CatchTermination makes SIGINT (Ctrl+C in the terminal) and
// SIGTERM requests to end the program rather than ending the process (SDL's own handlers, which
// would turn them into an event nobody reads, are then not installed). The next pump posts a
// request once as WM_ENDSESSION (wParam TRUE, lParam ENDSESSION_CLOSEAPP: the program must
// close) to every shown top-level window; the program ends there as after a confirmed quit.
// Modal loops of this layer end first as if cancelled (a dialog as with Esc, a message box as
// dialog.h says). Win32_TerminationRequested tells whether a request came.
void Win32_CatchTermination();
bool Win32_TerminationRequested();

// ---- platform-internal -------------------------------------------------------------------
// Takes SDL's pending events and turns them into window messages (see above). Runs the pump
// hooks first. Main thread only.
void Win32_PumpEvents();
// Functions called at every pump (automation's timed input). At most four.
void Win32_AddPumpHook(void (*hook)());
void Win32_RemovePumpHook(void (*hook)());
// Screen size (the SDL desktop; 1024x768 when SDL reports none).
void Win32_GetScreenSize(int* width, int* height);
// The device presents a picture of pictureWidth x pictureHeight into the window, whose
// drawable is areaWidth x areaHeight: notes the picture's size (the full-screen coordinates
// above follow it) and answers in `place` where the picture goes in the drawable (top row 0):
// full screen the centred rectangle of the picture's aspect, else the whole drawable.
void Win32_PlacePicture(HWND window, int pictureWidth, int pictureHeight, int areaWidth, int areaHeight,
                        RECT* place);
// A point of the window's SDL window (as SDL reports it) in client coordinates.
POINT Win32_WindowPointToClient(HWND window, int x, int y);
// The SDL_Window* behind a window, or null.
void* Win32_GetSDLWindow(HWND window);
// A window was made (class, title, style, rectangle of its creation) or has been destroyed.
// CreateWindowExA and DestroyWindow call these; a later call for the same window (a dialog
// placing itself) replaces the record but keeps its SDL window.
void Win32_NoteWindowCreated(HWND window, LPCSTR className, LPCSTR title, DWORD style,
                             DWORD exStyle, int x, int y, int width, int height, HWND parent);
void Win32_NoteWindowDestroyed(HWND window);
// Called right before the device presents a picture of the window: draws the menu bar
// overlay (menu.h) and runs the present hooks (automation's frame captures). `device` is the
// presenting IDirect3DDevice9*.
void Win32_BeforePresent(HWND window, void* device);
void Win32_AddPresentHook(void (*hook)(HWND window, void* device));
// The device layer's way to show a window's last picture again (with the overlays above) while
// a modal loop of this layer runs without the program's frames (a message box drawn in the
// window). Win32_RepeatPicture is false when no repeater is set or no device presents there.
void Win32_SetPictureRepeater(bool (*repeat)(HWND window));
bool Win32_RepeatPicture(HWND window);
void Win32_RemovePresentHook(void (*hook)(HWND window, void* device));
// Injected input takes this road too: a key, text, pointer or wheel event as SDL would report
// it (automation). x, y are client coordinates of the focus window.
void Win32_InjectKey(int sdlScancode, bool down);
void Win32_InjectText(const char* utf8);
void Win32_InjectMouseMove(int x, int y);
void Win32_InjectMouseButton(int button /* 1 left, 2 middle, 3 right */, bool down);
void Win32_InjectWheel(int notches);
// The focus window loses or gains the focus (as Alt+Tab away and back would).
void Win32_InjectFocus(bool gained);
// Where raw input goes besides the window messages (the DirectInput stand-in). Buttons are
// SDL's numbers (1 left, 2 middle, 3 right, 4 and 5 side); motion is relative.
struct WIN32_INPUT_SINK {
  void (*key)(int sdlScancode, bool down);
  void (*motion)(int dx, int dy);
  void (*button)(int sdlButton, bool down);
  void (*wheel)(int notches);
  void (*focus)(bool focused);
};
void Win32_SetInputSink(const WIN32_INPUT_SINK* sink);
// Releases every SDL window and lock; for the end of the program and tests.
void Win32_ShutdownWindows();
