// The message queue: one queue of MSG records for the whole process (the game has one
// window thread). PostMessageA appends from any thread; PeekMessageA and GetMessageA take
// from the front, and when no posted message matches they produce WM_TIMER for a window
// timer that has come due (see window.h). SendMessageA calls the window procedure at once,
// on the calling thread. DispatchMessageA hands a message to its window's procedure, or a
// WM_TIMER that carries a timer procedure to that procedure.
// Input and window events come from the window layer's pump (sdl_window.h installs it): on
// the thread that installed it, PeekMessageA runs the pump before looking, and GetMessageA
// runs it whenever the queue is empty, waiting at most a few milliseconds between runs. Other
// threads never pump.
#pragma once
#include "platform/win32/types.h"

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_ACTIVATEAPP 0x001C
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MOUSEWHEEL 0x020A
#define WM_USER 0x0400

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *LPMSG;

// Filters: a window (null: any) and a message range (both 0: any).
BOOL PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT removeFlags);
// Waits for a message; FALSE for WM_QUIT, -1 for a null MSG pointer.
BOOL GetMessageA(LPMSG msg, HWND window, UINT first, UINT last);
// FALSE for a window handle that does not name a live window (null posts to the queue).
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window procedure's answer; 0 for a dead window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DispatchMessageA(const MSG* msg);
// Key messages make no character messages here (the frame reads typed text itself).
BOOL TranslateMessage(const MSG* msg);
void PostQuitMessage(int exitCode);

// Installs (null removes) the function that turns pending input and window events into posted
// messages; the calling thread becomes the pumping thread.
void Win32_SetMessagePump(void (*pump)());

// Drops the posted messages of a window (its destruction).
void Win32_RemoveWindowMessages(HWND window);
