/*
 * Posted messages of every window live in one queue guarded by one mutex; PostMessageA and
 * PostQuitMessage append to it and signal the condition. GetMessageA and PeekMessageA take the
 * first message that matches the filter, or else a due timer, and run the registered event pump
 * only on the thread that registered it. SendMessageA calls the window procedure directly and
 * never touches the queue. GetMessageA waits on the condition with a bounded timeout, because
 * events of the window system do not signal it.
 */
#include "platform/win32/message.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/win32/timer.h"
#include "platform/win32/window.h"

namespace {

std::mutex g_queueLock;
std::condition_variable g_queueSignal;
std::deque<MSG> g_queue;

// How long GetMessageA sleeps between runs of the event pump: events of the window system do
// not wake the queue's condition.
constexpr DWORD kPumpInterval = 5;
void (*g_pump)() = nullptr;
std::thread::id g_pumpThread;

// The pump pointer is copied under the lock and called outside it, so the pump may post messages
// without deadlocking on g_queueLock.
bool PumpHere() {
  void (*pump)() = nullptr;
  {
    std::lock_guard<std::mutex> lk(g_queueLock);
    if (g_pump && std::this_thread::get_id() == g_pumpThread) pump = g_pump;
  }
  if (!pump) return false;
  pump();
  return true;
}

// A null window matches any window, and first and last both zero match every message.
bool Matches(const MSG& m, HWND window, UINT first, UINT last) {
  if (window && m.hwnd != window) return false;
  if ((first || last) && (m.message < first || m.message > last)) return false;
  return true;
}

// Takes (or looks at) the first posted message that matches; then a due timer.
bool TakeMessage(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
  {
    std::lock_guard<std::mutex> lk(g_queueLock);
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
      if (!Matches(*it, window, first, last)) continue;
      *msg = *it;
      if (remove) g_queue.erase(it);
      return true;
    }
  }
  // Timers are consulted only when there is no filter or the filter's range includes WM_TIMER.
  if ((first || last) && (WM_TIMER < first || WM_TIMER > last)) return false;
  return Win32_DueTimer(window, remove, msg);
}

}  // namespace

BOOL PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT removeFlags) {
  if (!msg) return FALSE;
  PumpHere();
  return TakeMessage(msg, window, first, last, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT first, UINT last) {
  if (!msg) return -1;
  for (;;) {
    // WM_QUIT yields FALSE, which ends a typical message loop; a null msg yields -1.
    if (TakeMessage(msg, window, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    bool pumped = PumpHere();
    if (pumped && TakeMessage(msg, window, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    DWORD wait = Win32_MillisecondsToNextTimer();
    // The wait is the time to the next timer, capped at 5 ms after a pump run or 50 ms otherwise.
    DWORD bound = pumped ? kPumpInterval : 50;  // so that a timer set meanwhile is not missed
    if (wait > bound) wait = bound;
    std::unique_lock<std::mutex> lk(g_queueLock);
    // A message posted after the checks above is seen here under the lock, and the loop starts
    // again instead of waiting.
    if (!g_queue.empty()) continue;
    g_queueSignal.wait_for(lk, std::chrono::milliseconds(wait));
  }
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window is accepted, which queues a message addressed to no window.
  if (window && !IsWindow(window)) return FALSE;
  MSG m{};
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = timeGetTime();
  std::lock_guard<std::mutex> lk(g_queueLock);
  g_queue.push_back(m);
  g_queueSignal.notify_all();
  return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = Win32_WindowProc(window);
  return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A timer message carrying a callback in lParam runs that callback and skips the window
  // procedure.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, (UINT_PTR)msg->wParam,
                                             msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) { return msg ? FALSE : FALSE; }

void PostQuitMessage(int exitCode) {
  MSG m{};
  m.message = WM_QUIT;
  m.wParam = (WPARAM)exitCode;
  m.time = timeGetTime();
  std::lock_guard<std::mutex> lk(g_queueLock);
  g_queue.push_back(m);
  g_queueSignal.notify_all();
}

void Win32_SetMessagePump(void (*pump)()) {
  std::lock_guard<std::mutex> lk(g_queueLock);
  g_pump = pump;
  g_pumpThread = std::this_thread::get_id();
}

void Win32_RemoveWindowMessages(HWND window) {
  std::lock_guard<std::mutex> lk(g_queueLock);
  for (auto it = g_queue.begin(); it != g_queue.end();) {
    if (it->hwnd == window) it = g_queue.erase(it); else ++it;
  }
}

// Lets a waiting GetMessageA recheck the queue and timers before its timeout ends.
void Win32_WakeMessageWait() {
  std::lock_guard<std::mutex> lk(g_queueLock);
  g_queueSignal.notify_all();
}
