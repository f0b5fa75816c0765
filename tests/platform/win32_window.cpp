// Hidden windows, the message queue and window timers.
#include "platform/win32/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"

namespace {

// Both window procedures append every message they receive to this list, in order. Each test
// clears it right before the step it checks.
std::vector<UINT> g_seen;
int g_timerProcCalls = 0;

// This procedure answers WM_USER + 7 with wParam + 1, so 5 gives 6, and passes every other message
// to DefWindowProcA.
LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back(m);
  if (m == WM_USER + 7) return (LRESULT)(wp + 1);
  return DefWindowProcA(w, m, wp, lp);
}

// Returning -1 from WM_CREATE makes CreateWindowExA return null. The test still expects WM_DESTROY
// and WM_NCDESTROY to follow.
LRESULT RefusingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back(m);
  if (m == WM_CREATE) return -1;
  return DefWindowProcA(w, m, wp, lp);
}

void CountingTimer(HWND, UINT, UINT_PTR, DWORD) { ++g_timerProcCalls; }

// For ms milliseconds, this drains and dispatches all queued messages about once a millisecond.
// WM_TIMER messages and timer callbacks only arrive while it runs.
void PumpFor(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// This object registers both classes for the length of a test and unregisters them when it goes
// out of scope, so a later test can register them again.
struct Classes {
  Classes() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Recording";
    EXPECT_NE(0, RegisterClassA(&wc));
    EXPECT_EQ(0, RegisterClassA(&wc));  // a name registers once
    wc.lpfnWndProc = RefusingProc;
    wc.lpszClassName = "Refusing";
    EXPECT_NE(0, RegisterClassA(&wc));
  }
  ~Classes() {
    UnregisterClassA("Recording", nullptr);
    UnregisterClassA("Refusing", nullptr);
  }
};

TEST(Win32Window, CreationAndDestructionSendTheirMessages) {
  Classes classes;
  g_seen.clear();
  // Class names match without regard to case, so "recording" finds the "Recording" class.
  HWND w = CreateWindowExA(0, "recording", "t", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ((std::vector<UINT>{WM_NCCREATE, WM_CREATE}), g_seen);
  EXPECT_EQ(6, SendMessageA(w, WM_USER + 7, 5, 0));
  EXPECT_FALSE(UnregisterClassA("Recording", nullptr));  // a window of it still exists
  g_seen.clear();
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_EQ((std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}), g_seen);
  EXPECT_FALSE(IsWindow(w));
  // A destroyed handle reaches no procedure, and SendMessageA returns 0 for it.
  EXPECT_EQ(0, SendMessageA(w, WM_USER + 7, 5, 0));
  g_seen.clear();
  EXPECT_EQ(nullptr, CreateWindowExA(0, "Refusing", "t", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ((std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}), g_seen);
  // An unregistered class name creates no window and sends no messages.
  EXPECT_EQ(nullptr, CreateWindowExA(0, "NoSuchClass", "t", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
}

// A class keeps its icon for its windows.
TEST(Win32Window, TheClassIconIsTheWindowsIcon) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "WithIcon";
  // The icon value is only stored and read back, never drawn.
  wc.hIcon = reinterpret_cast<HICON>((uintptr_t)0x1970);
  ASSERT_NE(0, RegisterClassA(&wc));
  HWND w = CreateWindowExA(0, "WithIcon", "t", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(GetClassLongPtrA(w, GCLP_HICON), (ULONG_PTR)0x1970);
  // Index 0 reads as 0 for a class that has no extra bytes.
  EXPECT_EQ(GetClassLongPtrA(w, 0), 0u);
  // A window destroyed while it holds the mouse capture lets go of it.
  SetCapture(w);
  ASSERT_EQ(GetCapture(), w);
  DestroyWindow(w);
  EXPECT_EQ(GetCapture(), nullptr);
  // Once the window is gone, class data read through its stale handle is 0.
  EXPECT_EQ(GetClassLongPtrA(w, GCLP_HICON), 0u);
  UnregisterClassA("WithIcon", nullptr);
}

TEST(Win32Window, PostedMessagesComeInOrderAndFilter) {
  Classes classes;
  HWND a = CreateWindowExA(0, "Recording", "a", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Recording", "b", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(PostMessageA(a, WM_USER + 1, 1, 0));
  EXPECT_TRUE(PostMessageA(b, WM_USER + 2, 2, 0));
  EXPECT_TRUE(PostMessageA(a, WM_USER + 3, 3, 0));
  MSG m;
  // PM_NOREMOVE with a window filter finds b's message without taking it, so the message stays
  // queued until DestroyWindow(b) drops it.
  ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(WM_USER + 2u, m.message);
  // A message range takes the later message out of order, which leaves WM_USER + 1 as the oldest.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(3u, m.wParam);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(WM_USER + 1u, m.message);
  DestroyWindow(b);  // drops its posted message
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessageA(b, WM_USER, 0, 0));
  PostQuitMessage(3);
  // GetMessageA returns false for the quit message and puts the exit code in wParam.
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(3u, m.wParam);
  DestroyWindow(a);
}

TEST(Win32Window, TimersTickWhenThePumpRunsAndStopWhenKilled) {
  Classes classes;
  HWND w = CreateWindowExA(0, "Recording", "t", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  g_seen.clear();
  g_timerProcCalls = 0;
  ASSERT_NE(0u, SetTimer(w, 5, 20, nullptr));
  // Over 230 ms, the 10 ms callback timer allows at most 23 calls and the 20 ms window timer at
  // most 12 ticks. The lower bounds of 4 and 2 allow for a pump that runs late.
  ASSERT_NE(0u, SetTimer(w, 6, 0, CountingTimer));  // the shortest period: 10 ms
  PumpFor(230);
  int windowTicks = (int)std::count(g_seen.begin(), g_seen.end(), (UINT)WM_TIMER);
  // Due ticks are not queued up: a pump held back by a loaded machine sees fewer of them, never
  // more than the periods allow.
  EXPECT_GE(windowTicks, 2);
  EXPECT_LE(windowTicks, 12);
  EXPECT_GE(g_timerProcCalls, 4);
  EXPECT_LE(g_timerProcCalls, 23);
  EXPECT_TRUE(KillTimer(w, 5));
  // Killing a timer id a second time fails because it no longer exists.
  EXPECT_FALSE(KillTimer(w, 5));
  g_seen.clear();
  PumpFor(60);
  EXPECT_EQ(0, std::count(g_seen.begin(), g_seen.end(), (UINT)WM_TIMER));
  // Restarting a timer replaces it; destroying the window ends its timers.
  int calls = g_timerProcCalls;
  // Setting id 6 again with a 1000 ms period replaces the 10 ms timer, so no call arrives within
  // 40 ms.
  SetTimer(w, 6, 1000, CountingTimer);
  PumpFor(40);
  EXPECT_EQ(calls, g_timerProcCalls);
  // Even a fresh 10 ms timer never fires once its window is destroyed.
  SetTimer(w, 6, 10, CountingTimer);
  DestroyWindow(w);
  PumpFor(40);
  EXPECT_EQ(calls, g_timerProcCalls);
  // SetTimer on a destroyed window returns 0.
  EXPECT_EQ(0u, SetTimer(w, 1, 10, nullptr));
}

TEST(Win32Window, GetMessageWaitsForTimersAndPostsFromOtherThreads) {
  Classes classes;
  HWND w = CreateWindowExA(0, "Recording", "t", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // GetMessageA blocks until this 30 ms timer posts WM_TIMER, with the timer id 9 in wParam.
  SetTimer(w, 9, 30, nullptr);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ((UINT)WM_TIMER, m.message);
  EXPECT_EQ(9u, m.wParam);
  KillTimer(w, 9);
  // The post from another thread after 20 ms wakes the blocked GetMessageA. The join makes sure
  // that thread has finished before the window is destroyed.
  std::thread poster([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessageA(w, WM_USER + 4, 44, 0);
  });
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(WM_USER + 4u, m.message);
  poster.join();
  DestroyWindow(w);
}

}  // namespace

TEST(Win32Window, PointInRectangleTakesLeftAndTopEdgesOnly) {
  // Here left is 10, top 20, right 30 and bottom 50, so x is inside for 10 to 29 and y for 20 to
  // 49.
  const RECT r = {10, 20, 30, 50};
  const struct {
    POINT p;
    BOOL inside;
  } cases[] = {
      {{10, 20}, TRUE},   // the top-left corner belongs to it
      {{29, 49}, TRUE},   // the last pixel inside
      {{30, 30}, FALSE},  // the right edge does not
      {{15, 50}, FALSE},  // nor the bottom edge
      {{9, 30}, FALSE},   {{15, 19}, FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(PtInRect(&r, c.p), c.inside) << c.p.x << "," << c.p.y;
  const RECT empty = {0, 0, 0, 0};
  // An empty rectangle contains no point, not even its own corner, and a null rectangle contains
  // none either.
  EXPECT_FALSE(PtInRect(&empty, POINT{0, 0}));
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}
