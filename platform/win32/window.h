// Windows as objects: a registered class gives a window its procedure; CreateWindowExA makes
// the object, tells the window layer (sdl_window.h: an SDL window comes only when a top-level
// window is shown, so helper windows never get one), sends WM_NCCREATE and WM_CREATE (-1 fails
// the creation, which then destroys the window); DestroyWindow sends WM_DESTROY and
// WM_NCDESTROY, releases the mouse capture the window holds, tells the window layer, kills the
// window's timers and drops its posted messages.
// Window timers: SetTimer keeps a period and a next due time; the queue produces WM_TIMER
// (wParam the timer id, lParam the timer procedure or 0) when it is pumped and no posted
// message matches, at most one per timer per due time. A period below 10 ms is 10 ms.
#pragma once
#include "platform/win32/message.h"
#include "platform/win32/types.h"

typedef WORD ATOM;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_EX_APPWINDOW 0x00040000u
#define USER_TIMER_MINIMUM 0x0000000Au
#define GWLP_USERDATA (-21)
#define GWLP_WNDPROC (-4)
#define GCLP_HICON (-14)

typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA;

typedef struct tagWNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA;

typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA;

// Class names compare without regard to case. Registering a name twice fails.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
// Fails while a window of the class exists.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// GWLP_USERDATA: a value of the caller's. GWLP_WNDPROC: the window's procedure; setting it
// subclasses the window (every message sent or dispatched to it from then on reaches the new
// procedure, which hands on what it does not take with CallWindowProcA); a null procedure is
// refused (0). Other indexes answer 0.
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LRESULT CallWindowProcA(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// GCLP_HICON: the icon of the window's class (WNDCLASSA::hIcon); the SDL window of a top-level
// window shows it. Other indexes answer 0.
ULONG_PTR GetClassLongPtrA(HWND window, int index);

// Starts or restarts the timer (window, id). With a null window a new id is made and
// returned. 0 on failure (a window handle that is not a live window).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// Whether the point lies in the rectangle: the left and top edges belong to it, the right and
// bottom edges do not (an empty rectangle holds no point).
BOOL PtInRect(const RECT* rect, POINT point);

// For the message queue: the procedure of a live window (null otherwise); the next due timer
// of a window (null: any) as a WM_TIMER message, taken (its next due time set) when `take`
// is true; the milliseconds until the earliest timer is due (INFINITE without timers).
WNDPROC Win32_WindowProc(HWND window);
bool Win32_DueTimer(HWND filter, bool take, MSG* out);
DWORD Win32_MillisecondsToNextTimer();
// Wakes a thread waiting in GetMessageA (a timer was set).
void Win32_WakeMessageWait();
