// Top-level windows on SDL: SDL's events as window messages (virtual keys, Shift-JIS characters,
// pointer, wheel, activation, close), the queue pumping by itself, the asynchronous key state,
// the clipboard, the second-instance lock and the screen metrics.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/dialog.h"
#include "platform/win32/memory.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/sysparams.h"
#include "platform/win32/window.h"

namespace {

// One message as the window procedure received it, kept so the tests can check the exact wParam
// and lParam encodings after the fact.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Every message RecordingProc saw, in arrival order. SetUp and the looping tests clear it, so each
// check sees only the messages its own injected events produced.
std::vector<Seen> g_seen;

// Records the message, then hands it to DefWindowProcA so the default handling still runs after
// the recording.
LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back(Seen{m, wp, lp});
  return DefWindowProcA(w, m, wp, lp);
}

// Messages of input and window events only (no paints or timers).
std::vector<Seen> InputMessages() {
  // Keeps the recorded order and drops paints, timers and non-client moves. The message counts the
  // tests assert hold only after this filter; e.g. a plain key press and release counts as exactly
  // 2.
  std::vector<Seen> out;
  for (const Seen& s : g_seen)
    if (s.message != WM_PAINT && s.message != WM_TIMER && s.message != WM_NCMOUSEMOVE) out.push_back(s);
  return out;
}

// All tests share one window, created and shown once for the suite. Showing it gives it the SDL
// window that SetUp checks for and that SDL events are addressed to.
class SdlWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Locks of this run stay in a folder of their own.
    char dir[] = "/tmp/karvo-sdlwin-XXXXXX";
    // mkdtemp fills in the XXXXXX in place. XDG_RUNTIME_DIR is redirected only when that succeeds;
    // otherwise the environment's own value stays.
    if (mkdtemp(dir)) {
      runtimeDir_ = dir;
      setenv("XDG_RUNTIME_DIR", dir, 1);
    }
    // Zero-initialised, so every field not set below (style, instance, cursor, menu) is zero.
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "SdlWindowTest";
    RegisterClassA(&wc);
    // The outer size of 406×329 leaves a 400×300 client area, going by the same style's borders
    // measured in CreateAndDestroyReachTheWindowLayer: 6 across and 29 down.
    window_ = CreateWindowExA(0, "SdlWindowTest", "events", WS_CAPTION | WS_SYSMENU, 40, 30, 406, 329, nullptr,
                              nullptr, nullptr, nullptr);
    // Showing is what creates the SDL window; before this call Win32_GetSDLWindow answers null.
    ShowWindow(window_, SW_SHOW);
  }
  // The window is destroyed before its class is unregistered and before the window layer shuts
  // down. The runtime folder goes last, since the window may have held locks in it.
  static void TearDownTestSuite() {
    DestroyWindow(window_);
    UnregisterClassA("SdlWindowTest", nullptr);
    Win32_ShutdownWindows();
    if (!runtimeDir_.empty()) {
      std::string cmd = "rm -rf '" + runtimeDir_ + "'";
      if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << runtimeDir_;
    }
  }
  // Leftover messages from the previous test, such as the WM_CLOSE of the close-box test, are
  // pumped away and the record cleared, so each test starts from an empty g_seen.
  void SetUp() override {
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(Win32_GetSDLWindow(window_), nullptr);
    Pump();
    g_seen.clear();
  }

  // Takes every pending message through the queue (which pumps SDL's events itself).
  static void Pump() {
    MSG m;
    // Each pass empties the queue. Repeating the pass also catches messages that dispatching
    // itself posts or that arrive after a pass found the queue empty.
    for (int i = 0; i < 3; ++i)
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // Addresses the event by the SDL id of window_, as SDL's own events are addressed, so the layer
  // maps it to this window. It only reaches RecordingProc on the next Pump.
  static void PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(Win32_GetSDLWindow(window_)));
    SDL_PushEvent(&e);
  }

  // The suite's shared window; null if creation failed, which SetUp turns into a failure of every
  // test.
  static HWND window_;
  // Empty when mkdtemp failed, in which case teardown removes nothing.
  static std::string runtimeDir_;
};

HWND SdlWindowTest::window_ = nullptr;
std::string SdlWindowTest::runtimeDir_;

// One key, pressed and released on its own, with the messages it must produce.
struct KeyCase {
  int scancode;
  UINT down, up;
  WPARAM vk;
  int character;  // WM_CHAR that follows the key, or 0
  int scan;       // the set-1 scan code in lParam bits 16 to 23
  bool extended;  // lParam bit 24
};

// Each key gives its down message, an optional WM_CHAR, then its up message. For example, Return
// gives 3 messages (WM_KEYDOWN VK_RETURN, WM_CHAR '\r', WM_KEYUP), while F3 gives 2. F10 is a
// system key even without Alt. Keypad Enter shares VK_RETURN and scan code 0x1C with Return and
// differs only by the extended bit.
TEST_F(SdlWindowTest, KeysBecomeVirtualKeyMessages) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_A, WM_KEYDOWN, WM_KEYUP, 'A', 0, 0x1E, false},
      {SDL_SCANCODE_7, WM_KEYDOWN, WM_KEYUP, '7', 0, 0x08, false},
      {SDL_SCANCODE_F3, WM_KEYDOWN, WM_KEYUP, VK_F3, 0, 0x3D, false},
      {SDL_SCANCODE_F10, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F10, 0, 0x44, false},
      {SDL_SCANCODE_RETURN, WM_KEYDOWN, WM_KEYUP, VK_RETURN, '\r', 0x1C, false},
      {SDL_SCANCODE_KP_ENTER, WM_KEYDOWN, WM_KEYUP, VK_RETURN, '\r', 0x1C, true},
      {SDL_SCANCODE_ESCAPE, WM_KEYDOWN, WM_KEYUP, VK_ESCAPE, 0x1B, 0x01, false},
      {SDL_SCANCODE_BACKSPACE, WM_KEYDOWN, WM_KEYUP, VK_BACK, '\b', 0x0E, false},
      {SDL_SCANCODE_PAUSE, WM_KEYDOWN, WM_KEYUP, VK_PAUSE, 0, 0x45, true},
      {SDL_SCANCODE_LSHIFT, WM_KEYDOWN, WM_KEYUP, VK_SHIFT, 0, 0x2A, false},
      {SDL_SCANCODE_RCTRL, WM_KEYDOWN, WM_KEYUP, VK_CONTROL, 0, 0x1D, true},
      {SDL_SCANCODE_KP_0, WM_KEYDOWN, WM_KEYUP, VK_NUMPAD0, 0, 0x52, false},
      {SDL_SCANCODE_LEFT, WM_KEYDOWN, WM_KEYUP, VK_LEFT, 0, 0x4B, true},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName((SDL_Scancode)c.scancode));
    g_seen.clear();
    Win32_InjectKey(c.scancode, true);
    Win32_InjectKey(c.scancode, false);
    Pump();
    std::vector<Seen> got = InputMessages();
    ASSERT_EQ(got.size(), c.character ? 3u : 2u);
    EXPECT_EQ(got[0].message, c.down);
    EXPECT_EQ(got[0].wParam, c.vk);
    // lParam layout: bits 0–15 are the repeat count, 16–23 the scan code, 24 the extended flag, 30
    // the previous state and 31 the transition. A fresh press has 0 in both 30 and 31; a release
    // has 1 in both, so the two bits read 3.
    EXPECT_EQ(got[0].lParam & 0xFFFF, 1) << "repeat count";
    EXPECT_EQ((got[0].lParam >> 16) & 0xFF, c.scan) << "scan code";
    EXPECT_EQ((got[0].lParam >> 24) & 1, c.extended ? 1 : 0) << "extended key";
    EXPECT_EQ((got[0].lParam >> 30) & 3, 0) << "was up, goes down";
    if (c.character) {
      EXPECT_EQ(got[1].message, (UINT)WM_CHAR);
      EXPECT_EQ(got[1].wParam, (WPARAM)c.character);
    }
    const Seen& up = got.back();
    EXPECT_EQ(up.message, c.up);
    EXPECT_EQ(up.wParam, c.vk);
    EXPECT_EQ((up.lParam >> 30) & 3, 3) << "was down, goes up";
  }
}

// With Alt down, Return makes system key messages and no WM_CHAR. The five messages are Alt down,
// Return down, the Return repeat, Return up and Alt up, against the three of a plain Return.
TEST_F(SdlWindowTest, AltMakesSystemKeysWithoutCharacters) {
  Win32_InjectKey(SDL_SCANCODE_LALT, true);
  Win32_InjectKey(SDL_SCANCODE_RETURN, true);
  Win32_InjectKey(SDL_SCANCODE_RETURN, true);  // held: a repeat
  Win32_InjectKey(SDL_SCANCODE_RETURN, false);
  Win32_InjectKey(SDL_SCANCODE_LALT, false);
  Pump();
  std::vector<Seen> got = InputMessages();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].message, (UINT)WM_SYSKEYDOWN);
  EXPECT_EQ(got[0].wParam, (WPARAM)VK_MENU);
  EXPECT_EQ(got[1].message, (UINT)WM_SYSKEYDOWN);
  EXPECT_EQ(got[1].wParam, (WPARAM)VK_RETURN);
  EXPECT_EQ((got[1].lParam >> 29) & 1, 1) << "context code: Alt held";
  // The repeated press keeps bit 30 set because the key was already down.
  EXPECT_EQ((got[2].lParam >> 30) & 1, 1) << "previous state: down";
  EXPECT_EQ(got[3].message, (UINT)WM_SYSKEYUP);
  EXPECT_EQ(got[4].message, (UINT)WM_SYSKEYUP);
  EXPECT_EQ(got[4].wParam, (WPARAM)VK_MENU);
}

// Dialogs and message boxes ask whether a held key went down with Alt (Alt+Enter is the program's
// full-screen switch, not their Enter): it stays so while the key is held, also after Alt is
// let go and through repeats, and a plain press after its release is plain again.
TEST_F(SdlWindowTest, AnAltKeystrokeStaysOneUntilItsKeyGoesUp) {
  struct Step {
    int scancode;
    bool down;
    bool enterIsAltStroke;
  };
  // Trace: Enter goes down while left Alt is held, so it is an Alt stroke. It stays one after Alt
  // goes up and through the repeat, and is cleared by its release. A fresh press without Alt is
  // plain. Right Alt going down while that Enter is held does not change it, even through its
  // repeat.
  const Step steps[] = {
      {SDL_SCANCODE_LALT, true, false},   {SDL_SCANCODE_RETURN, true, true},   {SDL_SCANCODE_LALT, false, true},
      {SDL_SCANCODE_RETURN, true, true},  {SDL_SCANCODE_RETURN, false, false}, {SDL_SCANCODE_RETURN, true, false},
      {SDL_SCANCODE_RALT, true, false},   {SDL_SCANCODE_RETURN, true, false},  {SDL_SCANCODE_RETURN, false, false},
  };
  int i = 0;
  for (const Step& st : steps) {
    Win32_InjectKey(st.scancode, st.down);
    Pump();
    EXPECT_EQ(Win32_IsAltKeystroke(SDL_SCANCODE_RETURN), st.enterIsAltStroke) << "step " << i++;
  }
  // Right Alt is still down here, so this press counts as an Alt stroke.
  Win32_InjectKey(SDL_SCANCODE_KP_ENTER, true);
  Pump();
  EXPECT_TRUE(Win32_IsAltKeystroke(SDL_SCANCODE_KP_ENTER)) << "right Alt held";
  EXPECT_FALSE(Win32_IsAltKeystroke(SDL_SCANCODE_RALT));
  Win32_InjectKey(SDL_SCANCODE_KP_ENTER, false);
  Win32_InjectKey(SDL_SCANCODE_RALT, false);
  Pump();
  EXPECT_FALSE(Win32_IsAltKeystroke(SDL_SCANCODE_KP_ENTER));
  // Scan codes outside the table, below 0 or at SDL_NUM_SCANCODES, answer false.
  EXPECT_FALSE(Win32_IsAltKeystroke(-1));
  EXPECT_FALSE(Win32_IsAltKeystroke(SDL_NUM_SCANCODES));
}

// Typed text is converted to Shift-JIS and sent as one WM_CHAR per byte, lead byte first. A
// double-byte character gives two messages and half-width katakana gives one.
TEST_F(SdlWindowTest, TypedTextArrivesAsShiftJisCharacters) {
  struct {
    const char* utf8;
    std::vector<unsigned> bytes;
  } cases[] = {
      {"a", {'a'}},
      {"Z9", {'Z', '9'}},
      {"\xE3\x81\x82", {0x82, 0xA0}},                          // hiragana a: lead byte first
      {"\xE6\x97\xA5\xE6\x9C\xAC", {0x93, 0xFA, 0x96, 0x7B}},  // two kanji
      {"\xEF\xBD\xB1", {0xB1}},                                // half-width katakana: one byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    g_seen.clear();
    Win32_InjectText(c.utf8);
    Pump();
    std::vector<Seen> got = InputMessages();
    ASSERT_EQ(got.size(), c.bytes.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].message, (UINT)WM_CHAR);
      EXPECT_EQ(got[i].wParam, (WPARAM)c.bytes[i]);
    }
  }
}

// Each button message's wParam carries the buttons held after the event. So WM_RBUTTONDOWN shows
// left and right, and WM_RBUTTONUP shows left only.
TEST_F(SdlWindowTest, PointerButtonsAndWheel) {
  Win32_InjectMouseMove(10, 20);
  Win32_InjectMouseButton(1, true);
  Win32_InjectMouseButton(3, true);
  Win32_InjectMouseButton(3, false);
  Win32_InjectMouseButton(1, false);
  Win32_InjectWheel(2);
  Win32_InjectWheel(-1);
  Pump();
  std::vector<Seen> got = InputMessages();
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0].message, (UINT)WM_MOUSEMOVE);
  EXPECT_EQ(got[0].lParam, MAKELPARAM(10, 20));
  EXPECT_EQ(got[1].message, (UINT)WM_LBUTTONDOWN);
  EXPECT_EQ(got[1].wParam, (WPARAM)MK_LBUTTON);
  EXPECT_EQ(got[1].lParam, MAKELPARAM(10, 20));
  EXPECT_EQ(got[2].message, (UINT)WM_RBUTTONDOWN);
  EXPECT_EQ(got[2].wParam, (WPARAM)(MK_LBUTTON | MK_RBUTTON));
  EXPECT_EQ(got[3].message, (UINT)WM_RBUTTONUP);
  EXPECT_EQ(got[3].wParam, (WPARAM)MK_LBUTTON);
  EXPECT_EQ(got[4].message, (UINT)WM_LBUTTONUP);
  EXPECT_EQ(got[4].wParam, 0u);
  EXPECT_EQ(got[5].message, (UINT)WM_MOUSEWHEEL);
  // Each wheel step is WHEEL_DELTA in the high word, read as signed: 2 steps give 240 and -1 gives
  // -120.
  EXPECT_EQ((SHORT)HIWORD(got[5].wParam), 2 * WHEEL_DELTA);
  EXPECT_EQ((SHORT)HIWORD(got[6].wParam), -WHEEL_DELTA);

  // The pointer's screen position is the client point moved by the client origin.
  POINT client{10, 20}, cursor{};
  ASSERT_TRUE(ClientToScreen(window_, &client));
  ASSERT_TRUE(GetCursorPos(&cursor));
  EXPECT_EQ(cursor.x, client.x);
  EXPECT_EQ(cursor.y, client.y);
  ScreenToClient(window_, &cursor);
  EXPECT_EQ(cursor.x, 10);
  EXPECT_EQ(cursor.y, 20);
}

// Losing focus sends WM_ACTIVATE before WM_ACTIVATEAPP; gaining it sends them the other way round.
// The close event comes as WM_SYSCOMMAND SC_CLOSE followed by WM_CLOSE.
TEST_F(SdlWindowTest, FocusChangesActivateAndTheCloseBoxCloses) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  Pump();
  std::vector<Seen> got = InputMessages();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].message, (UINT)WM_ACTIVATE);
  EXPECT_EQ(LOWORD(got[0].wParam), WA_INACTIVE);
  EXPECT_EQ(got[1].message, (UINT)WM_ACTIVATEAPP);
  EXPECT_EQ(got[1].wParam, (WPARAM)FALSE);
  EXPECT_EQ(got[2].message, (UINT)WM_ACTIVATEAPP);
  EXPECT_EQ(got[2].wParam, (WPARAM)TRUE);
  EXPECT_EQ(got[3].message, (UINT)WM_ACTIVATE);
  EXPECT_EQ(LOWORD(got[3].wParam), WA_ACTIVE);
  EXPECT_EQ(got[4].message, (UINT)WM_SYSCOMMAND);
  // The low four bits of an SC_ code's wParam are masked off by 0xFFF0 before comparing.
  EXPECT_EQ(got[4].wParam & 0xFFF0, (WPARAM)SC_CLOSE);
  EXPECT_EQ(got[5].message, (UINT)WM_CLOSE);

  // Focus that comes with a held button is a click activation.
  g_seen.clear();
  // The left button is pumped down before the focus event, so the layer sees it held when focus
  // arrives.
  Win32_InjectMouseButton(1, true);
  Pump();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Pump();
  Win32_InjectMouseButton(1, false);
  Pump();
  bool clickActivated = false;
  // Searched over the whole record, since the button messages around the activation vary in
  // number.
  for (const Seen& s : g_seen)
    if (s.message == WM_ACTIVATE && LOWORD(s.wParam) == WA_CLICKACTIVE) clickActivated = true;
  EXPECT_TRUE(clickActivated);
}

// Bit 0x8000 means down now, and bit 0x0001 means went down since the last call. The second query
// of B therefore drops to 0x8000.
TEST_F(SdlWindowTest, AsyncKeyStateFollowsTheEvents) {
  Win32_InjectKey(SDL_SCANCODE_B, true);
  Win32_InjectKey(SDL_SCANCODE_LSHIFT, true);
  Pump();
  EXPECT_EQ((unsigned short)GetAsyncKeyState('B'), 0x8001u) << "down, and went down since the last call";
  EXPECT_EQ((unsigned short)GetAsyncKeyState('B'), 0x8000u);
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000) << "either shift key is Shift";
  EXPECT_TRUE(GetAsyncKeyState(VK_LSHIFT) & 0x8000);
  EXPECT_FALSE(GetAsyncKeyState(VK_RSHIFT) & 0x8000);
  Win32_InjectKey(SDL_SCANCODE_B, false);
  Win32_InjectKey(SDL_SCANCODE_LSHIFT, false);
  Win32_InjectMouseButton(3, true);
  Pump();
  EXPECT_EQ(GetAsyncKeyState('B'), 0);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_TRUE(GetAsyncKeyState(VK_RBUTTON) & 0x8000) << "buttons are keys too";
  Win32_InjectMouseButton(3, false);
  Pump();
  EXPECT_FALSE(GetAsyncKeyState(VK_RBUTTON) & 0x8000);
  // Codes 0 and 300 lie outside the key table and answer 0.
  EXPECT_EQ(GetAsyncKeyState(0), 0);
  EXPECT_EQ(GetAsyncKeyState(300), 0) << "codes outside the table";
}

// If GetMessageA did not fetch SDL events itself, this call would block, because nothing is in the
// Win32 queue yet.
TEST_F(SdlWindowTest, GetMessagePumpsEventsByItself) {
  // No explicit pump and no WaitMessage: the queue takes SDL's events when it is empty.
  Win32_InjectKey(SDL_SCANCODE_Q, true);
  MSG m{};
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_KEYDOWN);
  EXPECT_EQ(m.wParam, (WPARAM)'Q');
  EXPECT_EQ(m.hwnd, window_);
  Win32_InjectKey(SDL_SCANCODE_Q, false);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "PeekMessage pumps too";
  EXPECT_EQ(m.message, (UINT)WM_KEYUP);
}

// Outer 206×129 gives a 200×100 client area, the same 6 across and 29 down lost to borders and
// caption as the suite window.
TEST_F(SdlWindowTest, CreateAndDestroyReachTheWindowLayer) {
  // Created through the window functions alone: the layer knows style and rectangle.
  HWND w = CreateWindowExA(0, "SdlWindowTest", "second", WS_CAPTION | WS_SYSMENU, 100, 50, 206, 129, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  RECT r{};
  ASSERT_TRUE(GetWindowRect(w, &r));
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 206);
  EXPECT_EQ(r.bottom - r.top, 129);
  ASSERT_TRUE(GetClientRect(w, &r));
  EXPECT_EQ(r.right, 200) << "less the borders";
  EXPECT_EQ(r.bottom, 100) << "less the caption and borders";
  EXPECT_EQ(Win32_GetSDLWindow(w), nullptr) << "no SDL window until shown";
  ShowWindow(w, SW_SHOW);
  EXPECT_NE(Win32_GetSDLWindow(w), nullptr);
  EXPECT_EQ(FindWindowA("SdlWindowTest", "second"), w);
  // Destroying the window removes both its SDL window and its entry for FindWindowA.
  DestroyWindow(w);
  EXPECT_EQ(Win32_GetSDLWindow(w), nullptr);
  EXPECT_EQ(FindWindowA("SdlWindowTest", "second"), nullptr);
}

TEST_F(SdlWindowTest, ClipboardKeepsShiftJisText) {
  // Setting data fails while the clipboard is not open.
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr) << "closed clipboard";
  const char sjis[] = "\x82\xA0\x82\xA2 abc";  // "あい abc"
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_FALSE(OpenClipboard(window_)) << "open once";
  ASSERT_TRUE(EmptyClipboard());
  // The block is handed to the clipboard by SetClipboardData and is not freed here.
  HANDLE block = LocalAlloc(0, sizeof sjis);
  memcpy(block, sjis, sizeof sjis);
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
  ASSERT_TRUE(CloseClipboard());

  // Other programs read the Shift-JIS text as UTF-8 through SDL; the SDL copy must be released
  // with SDL_free.
  char* utf8 = SDL_GetClipboardText();
  ASSERT_NE(utf8, nullptr);
  EXPECT_STREQ(utf8, "\xE3\x81\x82\xE3\x81\x84 abc") << "other programs see UTF-8";
  SDL_free(utf8);

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Only CF_TEXT is offered, so format 2 has no data.
  EXPECT_FALSE(IsClipboardFormatAvailable(2));
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto* text = static_cast<const char*>(GetClipboardData(CF_TEXT));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, sjis);
  EXPECT_EQ(GetClipboardData(2), nullptr);
  CloseClipboard();
}

TEST_F(SdlWindowTest, FindWindowSeesTheWindowOfAnotherProcess) {
  EXPECT_EQ(FindWindowA("SdlLockTest", "held"), nullptr);
  // ready carries one byte from child to parent once the child's window is shown. done carries one
  // byte from parent to child to let it exit.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other copy: shows its window (taking the lock) and keeps it until told.
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "SdlLockTest";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "SdlLockTest", "held", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(w, SW_SHOW);
    // 'y' tells the parent that showing created the SDL window, and with it the lock.
    char c = Win32_GetSDLWindow(w) ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    if (read(done[0], &c, 1) != 1) _exit(3);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_NE(FindWindowA("SdlLockTest", "held"), nullptr) << "held by the other process";
  EXPECT_EQ(FindWindowA("SdlLockTest", "other title"), nullptr);
  c = 'x';
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child has exited, so its window is no longer found.
  EXPECT_EQ(FindWindowA("SdlLockTest", "held"), nullptr) << "the lock goes with its process";
  // Both ends of both pipes are closed here only, after the child has exited.
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// The screen metrics read display 0's desktop mode; the button-swap metric and an unknown index
// both answer 0.
TEST_F(SdlWindowTest, ScreenMetricsAreTheDesktopSize) {
  SDL_DisplayMode mode{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), mode.w);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), mode.h);
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
  EXPECT_EQ(GetSystemMetrics(9999), 0);
}

}  // namespace
