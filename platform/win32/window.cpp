/*
 * Keeps window classes, windows and timers in process-wide tables guarded by one recursive lock.
 * An HWND is the address of its WindowObject and is accepted only while it is in g_windows.
 * Creation and destruction call the window procedure with the lock released, and tell the window
 * layer about the window through the Win32_Note calls. The message queue polls timers through
 * Win32_DueTimer and Win32_MillisecondsToNextTimer, which compare due times by their wrapping
 * signed difference.
 */
#include "platform/win32/window.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/timer.h"

namespace {

// Allocated on the heap and freed only by UnregisterClassA. That call is refused while any window
// points at the class.
struct WindowClass {
  std::string name;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  UINT style = 0;
  HICON icon = nullptr;
  ATOM atom = 0;
};

struct WindowObject {
  WindowClass* windowClass = nullptr;
  // Copied from the class at creation. SetWindowLongPtrA replaces it for this window only; the
  // class keeps its own procedure.
  WNDPROC proc = nullptr;
  HWND parent = nullptr;
  HINSTANCE instance = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR userData = 0;
  // Set as DestroyWindow begins, so a second DestroyWindow on the same window, for example from
  // inside WM_DESTROY, fails. Other calls still see the window as live until it leaves g_windows.
  bool destroying = false;
};

struct Timer {
  HWND window;
  UINT_PTR id;
  DWORD period;
  DWORD due;  // timeGetTime of the next tick
  TIMERPROC proc;
};

// One recursive lock for classes, windows and timers; never held while a procedure runs.
std::recursive_mutex g_lock;
std::vector<WindowClass*> g_classes;
std::set<HWND> g_windows;
std::vector<Timer> g_timers;
// Each registration takes the next atom. Atoms are not reused after a class is unregistered.
ATOM g_nextAtom = 0xC000;
// Each SetTimer with a null window draws a fresh id from here, so it always adds a new timer
// instead of restarting one.
UINT_PTR g_nextThreadTimer = 0x7F00;

WindowClass* FindClass(LPCSTR name) {
  if (!name) return nullptr;
  // A linear scan with a case-insensitive compare, so "Main" and "MAIN" name the same class.
  for (WindowClass* c : g_classes)
    if (strcasecmp(c->name.c_str(), name) == 0) return c;
  return nullptr;
}

WindowObject* Object(HWND window) {
  // The membership test comes before the cast: a destroyed handle, or one that was never created
  // here, yields null.
  if (!window || !g_windows.count(window)) return nullptr;
  return reinterpret_cast<WindowObject*>(window);
}

ATOM Register(const char* name, WNDPROC proc, HINSTANCE instance, UINT style, HICON icon) {
  if (!name || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The lookup and the insertion happen under one lock, so two threads cannot both register the
  // same name.
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  if (FindClass(name)) {
    SetLastError(1410);  // the class already exists
    return 0;
  }
  auto* c = new WindowClass;
  c->name = name;
  c->proc = proc;
  c->instance = instance;
  c->style = style;
  c->icon = icon;
  c->atom = g_nextAtom++;
  g_classes.push_back(c);
  return c->atom;
}

// Signed difference of two wrapping millisecond counts.
int32_t Until(DWORD due, DWORD now) { return (int32_t)(due - now); }

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  return Register(wc->lpszClassName, wc->lpfnWndProc, wc->hInstance, wc->style, wc->hIcon);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // cbSize must equal the size of WNDCLASSEXA exactly.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(wc->lpszClassName, wc->lpfnWndProc, wc->hInstance, wc->style, wc->hIcon);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  WindowClass* c = FindClass(className);
  if (!c) {
    SetLastError(1411);  // the class does not exist
    return FALSE;
  }
  for (HWND w : g_windows)
    if (reinterpret_cast<WindowObject*>(w)->windowClass == c) {
      SetLastError(1412);  // the class still has windows
      return FALSE;
    }
  g_classes.erase(std::find(g_classes.begin(), g_classes.end(), c));
  delete c;
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  // The handle is this object's address. It is allocated before the lock is taken and freed again
  // if the class is not found.
  auto* w = new WindowObject;
  {
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    WindowClass* c = FindClass(className);
    if (!c) {
      delete w;
      SetLastError(1407);  // no such class
      return nullptr;
    }
    w->windowClass = c;
    w->proc = c->proc;
    w->parent = parent;
    w->instance = instance;
    w->title = windowName ? windowName : "";
    w->style = style;
    w->exStyle = exStyle;
    // The handle is added before any message is sent, so IsWindow and the other calls accept it
    // during WM_NCCREATE and WM_CREATE.
    g_windows.insert(reinterpret_cast<HWND>(w));
  }
  HWND hwnd = reinterpret_cast<HWND>(w);
  // The window layer knows the window (style, rectangle) before its procedure runs, so that
  // WM_CREATE can already show or place it.
  Win32_NoteWindowCreated(hwnd, className, windowName, style, exStyle, x, y, width, height, parent);
  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cy = height;
  cs.cx = width;
  cs.y = y;
  cs.x = x;
  cs.style = (LONG)style;
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // The lock is already released here, so the procedure may call back into these functions.
  // DefWindowProcA answers TRUE to WM_NCCREATE; a zero answer destroys the window and creation
  // returns null.
  if (!w->proc(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // On failure the window still receives WM_DESTROY and WM_NCDESTROY through DestroyWindow.
  if (w->proc(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND window) {
  WNDPROC proc;
  {
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    WindowObject* w = Object(window);
    if (!w || w->destroying) {
      SetLastError(1400);  // not a window
      return FALSE;
    }
    w->destroying = true;
    proc = w->proc;
  }
  // Called with the lock released. The procedure may replace itself while handling this message,
  // and the next line picks that change up.
  proc(window, WM_DESTROY, 0, 0);
  // A subclassing procedure gives the window back to the one before it in WM_DESTROY; the
  // last message goes to whichever procedure the window has now.
  if (WNDPROC now = Win32_WindowProc(window)) proc = now;
  proc(window, WM_NCDESTROY, 0, 0);
  // A window that goes lets go of the mouse capture.
  if (GetCapture() == window) ReleaseCapture();
  // After the procedure has let go of the window (the device detaches in WM_DESTROY).
  Win32_NoteWindowDestroyed(window);
  {
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    // All of the window's timers go, so no WM_TIMER can name the freed handle.
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                  [&](const Timer& t) { return t.window == window; }),
                   g_timers.end());
    g_windows.erase(window);
  }
  Win32_RemoveWindowMessages(window);
  // The object is freed last, after it has left every table. From here on the handle no longer
  // passes Object.
  delete reinterpret_cast<WindowObject*>(window);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  return Object(window) ? TRUE : FALSE;
}

HWND GetParent(HWND window) {
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  WindowObject* w = Object(window);
  return w ? w->parent : nullptr;
}

LRESULT DefWindowProcA(HWND, UINT message, WPARAM, LPARAM) {
  // Answering TRUE to WM_NCCREATE lets creation go on; every other message gets 0.
  if (message == WM_NCCREATE) return TRUE;
  return 0;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  WindowObject* w = Object(window);
  if (!w) return 0;
  if (index == GWLP_USERDATA) return w->userData;
  if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(w->proc);
  return 0;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  WindowObject* w = Object(window);
  if (!w) return 0;
  if (index == GWLP_USERDATA) {
    LONG_PTR old = w->userData;
    w->userData = value;
    return old;
  }
  // Setting a null procedure changes nothing and returns 0.
  if (index == GWLP_WNDPROC && value) {
    LONG_PTR old = reinterpret_cast<LONG_PTR>(w->proc);
    w->proc = reinterpret_cast<WNDPROC>(value);
    return old;
  }
  return 0;
}

LRESULT CallWindowProcA(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return previous ? previous(window, message, wParam, lParam) : 0;
}

ULONG_PTR GetClassLongPtrA(HWND window, int index) {
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  WindowObject* w = Object(window);
  // GCLP_HICON is the only index answered; the icon is read from the window's class.
  if (!w || index != GCLP_HICON) return 0;
  return reinterpret_cast<ULONG_PTR>(w->windowClass->icon);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  {
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    if (window && !Object(window)) {
      SetLastError(1400);
      return 0;
    }
    // With a null window the id passed in is ignored and replaced by a new one.
    if (!window) id = g_nextThreadTimer++;
    // Short periods are raised to the minimum: an elapse of 0 or 5 becomes 10 ms.
    DWORD period = elapse < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : elapse;
    DWORD due = timeGetTime() + period;
    bool found = false;
    // A timer with the same window and id is restarted in place, with a new period, due time and
    // procedure, instead of being added a second time.
    for (Timer& t : g_timers)
      if (t.window == window && t.id == id) {
        t.period = period;
        t.due = due;
        t.proc = proc;
        found = true;
      }
    if (!found) g_timers.push_back(Timer{window, id, period, due, proc});
  }
  // Called after the lock is released, so that a thread waiting for messages recomputes its
  // timeout with the new timer.
  Win32_WakeMessageWait();
  return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  auto it = std::find_if(g_timers.begin(), g_timers.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  // The match is exact on both window and id, so a thread timer must be killed with a null window.
  if (it == g_timers.end()) return FALSE;
  g_timers.erase(it);
  return TRUE;
}

WNDPROC Win32_WindowProc(HWND window) {
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  WindowObject* w = Object(window);
  return w ? w->proc : nullptr;
}

bool Win32_DueTimer(HWND filter, bool take, MSG* out) {
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  DWORD now = timeGetTime();
  Timer* best = nullptr;
  for (Timer& t : g_timers) {
    if (filter && t.window != filter) continue;
    if (Until(t.due, now) > 0) continue;
    // The earliest due time wins. On a tie the timer found first in g_timers is kept.
    if (!best || Until(t.due, best->due) < 0) best = &t;
  }
  if (!best) return false;
  out->hwnd = best->window;
  out->message = WM_TIMER;
  out->wParam = best->id;
  // The procedure travels in lParam; it is 0 when SetTimer was given none.
  out->lParam = (LPARAM)best->proc;
  out->time = now;
  out->pt = POINT{0, 0};
  // The next due time counts from now, not from the missed due time, so a late pump gives one tick
  // rather than a burst of catch-up ticks. With take false the timer stays due and is reported
  // again.
  if (take) best->due = now + best->period;
  return true;
}

DWORD Win32_MillisecondsToNextTimer() {
  std::lock_guard<std::recursive_mutex> lk(g_lock);
  DWORD now = timeGetTime();
  // 0xFFFFFFFF equals INFINITE, which is what callers get when there are no timers.
  DWORD best = 0xFFFFFFFFu;
  for (const Timer& t : g_timers) {
    int32_t d = Until(t.due, now);
    // An overdue timer counts as 0 ms, never as a negative wait.
    DWORD w = d < 0 ? 0 : (DWORD)d;
    if (w < best) best = w;
  }
  return best;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  if (!rect) return FALSE;
  // For example, with left 0 and right 10, x = 0 lies inside and x = 10 does not; equal edges hold
  // no point.
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
