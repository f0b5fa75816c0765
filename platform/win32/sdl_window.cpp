/*
 * Keeps a record per HWND of the window state that Win32 calls ask about (style, frame rectangle,
 * visibility, menu, title) and backs shown top-level windows with SDL windows, made when they
 * first become visible. Win32_PumpEvents is installed as the message queue's pump. It drains SDL's
 * events and lets the message box, menu and dialog layers take theirs first. It turns the rest
 * into posted Win32 messages, key state and calls to the input sink. In full screen, client
 * coordinates are those of the presented picture, which PicturePlace scales into the SDL window,
 * and a lock file per class and title lets FindWindowA see a window of another running copy.
 */
#include "platform/win32/sdl_window.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/dinput/events.h"
#include "platform/win32/dialog.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/memory.h"
#include "platform/win32/menu.h"
#include "platform/win32/message.h"
#include "platform/win32/timer.h"

namespace {

// Frame sizes used by FrameInsets: a captioned window has 3 pixels on each side plus 23 above for
// the caption, so an 800x600 client spans 806x629 in all, which is the default rect of TopWindow.
constexpr int kCaptionHeight = 23;
constexpr int kBorder = 3;

// The state of one window as the Win32 calls see it. rect is the outer frame rectangle in screen
// coordinates, from which ClientScreenRect derives the client. Only top-level windows get an sdl
// window and a lock, since every call of MakeSDLWindow is guarded by IsTopLevel.
struct TopWindow {
  std::string className;
  std::string title;
  DWORD style = WS_CAPTION | WS_SYSMENU;
  DWORD exStyle = 0;
  RECT rect{0, 0, 806, 629};
  bool rectKnown = false;
  HWND parent = nullptr;
  HMENU menu = nullptr;
  bool visible = false;
  bool minimized = false;
  bool enabled = true;
  bool invalid = false;
  bool paintPosted = false;
  bool fullScreen = false;
  int pictureWidth = 0, pictureHeight = 0;  // the picture presented here last (0: none yet)
  SDL_Window* sdl = nullptr;
  // Descriptor holding the flock of this window's class and title (see LockPath), or -1 when none
  // is held; closing it when the record goes releases the lock.
  int lockFd = -1;
};

// Records by handle. Find adds one for any live handle it has not seen, so a record can exist
// without Win32_NoteWindowCreated having run for it. Pointers into the map stay valid while other
// records are added.
std::map<HWND, TopWindow> g_windows;
// True only when this file started SDL's video, so shutdown quits only what it started.
bool g_videoInit = false;
std::string g_lastFindClass, g_lastFindTitle;  // identity asked for before the window existed
POINT g_pointer{0, 0};                            // screen position of the pointer
// ShowCursor's display counter: the cursor is shown while it is 0 or more, and is also hidden
// while SetCursor was last given null.
int g_showCount = 0;
bool g_systemCursorHidden = false;
// Window set by SetCapture; cleared when that window's record is dropped.
HWND g_capture = nullptr;
// Key state by virtual-key code. g_keyDown is the current state for GetKeyState. g_keyPressedSince
// is set on each up-to-down change and cleared by GetAsyncKeyState, whose low bit it gives.
BYTE g_keyDown[256] = {};
BYTE g_keyPressedSince[256] = {};
bool g_mouseButtons[3] = {};  // left, middle, right
std::vector<void (*)()> g_pumpHooks;
std::vector<void (*)(HWND, void*)> g_presentHooks;
// Guards Win32_PumpEvents against reentry: a call made while a pump runs returns at once.
bool g_inPump = false;
WIN32_INPUT_SINK g_sink{};
int g_comCount = 0;
bool g_glLoaded = false;  // this layer holds a load of SDL's GL library
bool g_pumpInstalled = false;
bool (*g_repeater)(HWND) = nullptr;  // the device layer's Win32_RepeatPicture
// A termination request (SIGINT, SIGTERM) came; it is posted once as WM_ENDSESSION.
volatile sig_atomic_t g_terminate = 0;
// Set once a WM_ENDSESSION has been posted for the request, so PostTermination posts it only once.
bool g_terminationPosted = false;

// Only sets a sig_atomic_t flag, because a signal handler must not call into SDL or the message
// queue; PostTermination turns the flag into a message on the next pump.
void OnTerminationSignal(int) { g_terminate = 1; }

// The message queue pumps SDL's events on the thread that made the first window (or started
// SDL's video): the window thread.
void InstallPump() {
  // Installed once; Win32_ShutdownWindows clears both the flag and the pump, so a later window
  // installs it again.
  if (g_pumpInstalled) return;
  g_pumpInstalled = true;
  Win32_SetMessagePump(Win32_PumpEvents);
}

// Starts SDL's video and events on first need. When video was already started elsewhere,
// g_videoInit stays false and the pump is not installed here.
bool EnsureVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  g_videoInit = true;
  InstallPump();
  return true;
}

// Drops the records of windows that were destroyed meanwhile.
void Prune() {
  // Run by the pump and by FindWindowA. Destroying the SDL window and closing lockFd also frees
  // the identity's lock for other processes.
  for (auto it = g_windows.begin(); it != g_windows.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    if (it->second.sdl) SDL_DestroyWindow(it->second.sdl);
    if (it->second.lockFd >= 0) close(it->second.lockFd);
    if (g_capture == it->first) g_capture = nullptr;
    it = g_windows.erase(it);
  }
}

// Creates a record the first time it sees a live handle. The class and title come from the last
// FindWindowA that found nothing, so a window made after such a search carries the identity asked
// for and TakeLock can lock it.
TopWindow* Find(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  auto it = g_windows.find(window);
  if (it != g_windows.end()) return &it->second;
  TopWindow& w = g_windows[window];
  w.parent = GetParent(window);
  w.className = g_lastFindClass;
  w.title = g_lastFindTitle;
  return &w;
}

// Top level means no parent and no WS_CHILD; only such windows get SDL windows.
bool IsTopLevel(const TopWindow& w) { return !w.parent && !(w.style & WS_CHILD); }

// Lock files live in XDG_RUNTIME_DIR when it is absolute, else /tmp. The class name is lowercased
// with non-alphanumerics as underscores, matching FindWindowA's case-blind class test. The title
// is hashed byte by byte into 16 hex digits, so class "Game Main" gives "game_main-" plus those
// digits plus ".lock".
std::string LockPath(const std::string& className, const std::string& title) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string base = (dir && dir[0] == '/') ? dir : "/tmp";
  // The title may be Shift-JIS: the file name carries a hash of it.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : title) { h ^= c; h *= 1099511628211ull; }
  std::string cls;
  for (char c : className) cls += (isalnum((unsigned char)c) ? (char)tolower((unsigned char)c) : '_');
  char buf[64];
  snprintf(buf, sizeof buf, "-%016llx.lock", (unsigned long long)h);
  return base + "/" + cls + buf;
}

// True when another process holds the lock of this identity.
bool LockHeldElsewhere(const std::string& className, const std::string& title) {
  // Probes by trying the lock itself: if taking it fails, some other open file description holds
  // it. The file is created when absent, and a failed open counts as not held.
  int fd = open(LockPath(className, title).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);  // closing our descriptor drops our (probe) lock
  return held;
}

// Takes the identity's lock without waiting and keeps the descriptor for the window's life. If
// another process holds the lock, the window gets none. A window with no class name takes none.
void TakeLock(TopWindow& w) {
  if (w.lockFd >= 0 || w.className.empty()) return;
  int fd = open(LockPath(w.className, w.title).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  w.lockFd = fd;
}

// Frame thickness on each side for a style. All bits of WS_CAPTION give 3 around and 26 on top,
// and any single border style gives 3 all round. A menu adds kMenuBarHeight on top, so a captioned
// window with a menu has a top of 3 + 23 + kMenuBarHeight.
void FrameInsets(DWORD style, bool menu, RECT* in) {
  *in = RECT{0, 0, 0, 0};
  if ((style & WS_CAPTION) == WS_CAPTION) {
    in->left = in->right = in->bottom = kBorder;
    in->top = kBorder + kCaptionHeight;
  } else if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) {
    in->left = in->right = in->top = in->bottom = kBorder;
  }
  if (menu) in->top += kMenuBarHeight;
}

// Where a picture of pw x ph stands in an area of aw x ah: the whole area, or with `keepAspect`
// the largest rectangle of the picture's aspect, centred (bars on two sides).
RECT PicturePlace(int pw, int ph, int aw, int ah, bool keepAspect) {
  // Without keepAspect, or with any size zero or negative, the picture fills the area. Example:
  // 640x480 into 1920x1080 compares 921600 with 691200, so the height limits. w = (691200 + 240) /
  // 480 = 1440, x = 240, giving {240,0,1680,1080}. Adding half the divisor rounds to the nearest
  // pixel.
  if (!keepAspect || pw <= 0 || ph <= 0 || aw <= 0 || ah <= 0) return RECT{0, 0, aw, ah};
  int w = aw, h = ah;
  // Compared in integers: the width limits when aw / ah < pw / ph.
  if ((long long)aw * ph < (long long)ah * pw)
    h = (int)(((long long)aw * ph + pw / 2) / pw);
  else
    w = (int)(((long long)ah * pw + ph / 2) / ph);
  const int x = (aw - w) / 2, y = (ah - h) / 2;
  return RECT{x, y, x + w, y + h};
}

// Client rectangle in screen coordinates: rect minus the frame insets, then moved below the menu
// bar. It is clamped so an undersized rect gives an empty client, not a negative one. Example:
// rect {0,0,806,629} with WS_CAPTION and no menu gives {3,26,803,626}, 800x600.
RECT ClientScreenRect(const TopWindow& w) {
  if (w.fullScreen) {
    // Full screen the display keeps its mode: the screen the program sees is the picture
    // (shown scaled onto the real one), as a display switched to the picture's mode would be.
    if (w.pictureWidth > 0 && w.pictureHeight > 0) return RECT{0, 0, w.pictureWidth, w.pictureHeight};
    int sw, sh;
    Win32_GetScreenSize(&sw, &sh);
    return RECT{0, 0, sw, sh};
  }
  RECT in;
  // The menu bar is drawn over the picture: the SDL window is the client with the bar.
  FrameInsets(w.style, false, &in);
  RECT r{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right, w.rect.bottom - in.bottom};
  if (w.menu) r.top += kMenuBarHeight;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// A point of the SDL window to client coordinates: full screen through the picture's place
// (a point on a bar goes to the nearest edge of the picture), else as it is.
POINT WindowToClient(const TopWindow& w, int x, int y) {
  // Example: picture 640x480 in a 1920x1080 window is placed at {240,0,1680,1080}. Window point
  // (960,540) gives ((720*640)/1440, (540*480)/1080) = (320,240). Points on the bars or past the
  // picture are clamped into 0..639 and 0..479.
  if (!w.fullScreen || !w.sdl || w.pictureWidth <= 0 || w.pictureHeight <= 0) return POINT{x, y};
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w.sdl, &ww, &wh);
  const RECT at = PicturePlace(w.pictureWidth, w.pictureHeight, ww, wh, true);
  // At least 1, so a degenerate place cannot divide by zero.
  const long long dw = std::max(1L, (long)(at.right - at.left)), dh = std::max(1L, (long)(at.bottom - at.top));
  long long cx = ((long long)(x - at.left) * w.pictureWidth) / dw;
  long long cy = ((long long)(y - at.top) * w.pictureHeight) / dh;
  // A point on the left or top bar maps to the picture's first column or row.
  if (x < at.left) cx = 0;
  if (y < at.top) cy = 0;
  cx = std::min<long long>(std::max<long long>(cx, 0), w.pictureWidth - 1);
  cy = std::min<long long>(std::max<long long>(cy, 0), w.pictureHeight - 1);
  return POINT{(LONG)cx, (LONG)cy};
}

// The reverse: the window point at the centre of a client pixel.
POINT ClientToWindow(const TopWindow& w, int x, int y) {
  // Example: with the place above, client pixel 320 gives 240 + (641*1440)/1280 = 961.
  // WindowToClient maps 961 back to 320, so the round trip keeps the pixel.
  if (!w.fullScreen || !w.sdl || w.pictureWidth <= 0 || w.pictureHeight <= 0) return POINT{x, y};
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w.sdl, &ww, &wh);
  const RECT at = PicturePlace(w.pictureWidth, w.pictureHeight, ww, wh, true);
  const long long dw = at.right - at.left, dh = at.bottom - at.top;
  return POINT{(LONG)(at.left + ((2LL * x + 1) * dw) / (2LL * w.pictureWidth)),
               (LONG)(at.top + ((2LL * y + 1) * dh) / (2LL * w.pictureHeight))};
}

// Titles are kept in code page 932 as the program gives them; SDL takes UTF-8.
std::string Utf8Title(const std::string& title) {
  std::string out;
  Win32_Cp932ToUtf8(title, &out);
  return out;
}

// A visible WS_POPUP window without a caption becomes desktop full screen, which leaves the
// display mode as it is. In any other state the SDL window is sized and placed at the client
// rectangle, at least 1x1. fullScreen is set first because ClientScreenRect reads it.
void ApplyToSDL(TopWindow& w) {
  if (!w.sdl) return;
  bool full = w.visible && (w.style & WS_POPUP) && !(w.style & WS_CAPTION);
  w.fullScreen = full;
  SDL_SetWindowFullscreen(w.sdl, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!full) {
    RECT c = ClientScreenRect(w);
    int cw = std::max(1, (int)(c.right - c.left)), ch = std::max(1, (int)(c.bottom - c.top));
    if (w.menu) ch -= 0;  // the bar is part of the picture
    SDL_SetWindowSize(w.sdl, cw, ch);
    SDL_SetWindowPosition(w.sdl, c.left, c.top);
  }
  if (w.visible) SDL_ShowWindow(w.sdl); else SDL_HideWindow(w.sdl);
}

// The window shows its class's icon (WNDCLASSA::hIcon), where the desktop shows icons.
void SetSDLIcon(HWND hwnd, SDL_Window* sdl) {
  // The pixels stay with the icon layer. The surface only wraps them and SDL_SetWindowIcon takes
  // its own copy, so the surface is freed at once.
  int width = 0, height = 0;
  const uint32_t* argb = nullptr;
  if (!Win32_GetIconPixels(reinterpret_cast<HICON>(GetClassLongPtrA(hwnd, GCLP_HICON)), &width, &height, &argb)) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(sdl, s);
  SDL_FreeSurface(s);
}

// The window is made hidden, and ApplyToSDL shows it. The GL library is loaded before the first
// window because windows are created with SDL_WINDOW_OPENGL. The identity lock is taken when the
// window is first made.
void MakeSDLWindow(HWND hwnd, TopWindow& w) {
  // Dialogs are shown by the dialog layer in windows of its own.
  if (w.className == "#32770") return;
  if (w.sdl || !EnsureVideo()) return;
  // The GL library stays loaded for the life of the process: unloading it when the last GL
  // window goes would leave the driver's own allocations unreachable (reported as leaks).
  if (!g_glLoaded) g_glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
  RECT c = ClientScreenRect(w);
  int cw = std::max(1, (int)(c.right - c.left)), ch = std::max(1, (int)(c.bottom - c.top));
  w.sdl = SDL_CreateWindow(Utf8Title(w.title).c_str(), c.left, c.top, cw, ch,
                           SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (w.sdl) {
    SDL_SetWindowData(w.sdl, "karvo.hwnd", hwnd);
    SetSDLIcon(hwnd, w.sdl);
  }
  TakeLock(w);
}

// Linear search over the records; an id of 0 or an unknown id gives null.
HWND FromSDLId(Uint32 id) {
  for (auto& [h, w] : g_windows)
    if (w.sdl && SDL_GetWindowID(w.sdl) == id && IsWindow(h)) return h;
  return nullptr;
}

// Returns the window with SDL's keyboard focus, else the first visible enabled one in handle
// order, or null when none is shown. Keys whose event names no window go to it, and so do injected
// events.
HWND FocusWindow() {
  SDL_Window* k = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
  HWND fallback = nullptr;
  for (auto& [h, w] : g_windows) {
    if (!w.sdl || !w.visible || !IsWindow(h)) continue;
    if (w.sdl == k) return h;
    if (w.enabled && !fallback) fallback = h;
  }
  return fallback;
}

// Virtual-key code of an SDL scan code (0 for keys without one).
int VirtualKey(SDL_Scancode sc) {
  // Letters and digits map to their ASCII codes, as virtual keys do, and keypad digits count from
  // VK_NUMPAD0, so KP_1 gives VK_NUMPAD0 + 1. SDL scan codes are key positions, so the letter is
  // that of the key's place on a US layout, whatever layout is active.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    default: return 0;
  }
}

// Codes outside 1..255 are ignored because they fall outside the tables. The pressed-since flag is
// set only on a change to down, so auto-repeat does not set it again before GetAsyncKeyState
// clears it.
void SetKey(int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  if (down && !g_keyDown[vk]) g_keyPressedSince[vk] = 1;
  g_keyDown[vk] = down ? 1 : 0;
}

// Generic Shift, Ctrl and Alt are down while either side is, so releasing left Shift with right
// Shift held keeps VK_SHIFT down.
void UpdateSideKeys() {
  SetKey(VK_SHIFT, g_keyDown[VK_LSHIFT] || g_keyDown[VK_RSHIFT]);
  SetKey(VK_CONTROL, g_keyDown[VK_LCONTROL] || g_keyDown[VK_RCONTROL]);
  SetKey(VK_MENU, g_keyDown[VK_LMENU] || g_keyDown[VK_RMENU]);
}

// Builds the wParam bits of mouse messages from the three buttons and the generic Shift and Ctrl
// state.
WPARAM MouseKeys() {
  WPARAM k = 0;
  if (g_mouseButtons[0]) k |= MK_LBUTTON;
  if (g_mouseButtons[2]) k |= MK_RBUTTON;
  if (g_mouseButtons[1]) k |= MK_MBUTTON;
  if (g_keyDown[VK_SHIFT]) k |= MK_SHIFT;
  if (g_keyDown[VK_CONTROL]) k |= MK_CONTROL;
  return k;
}

void Post(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h) PostMessageA(h, msg, wp, lp);
}

// Posts WM_KEYDOWN/UP, or the SYS forms when Alt is held or the key is F10 or Alt itself. lParam
// is built in Win32's layout: repeat count 1 in bits 0-15, scan code in 16-23, extended flag 24,
// Alt 29, previous state 30, transition 31. Releasing a key without Alt therefore sets bits 30 and
// 31.
void OnKey(const SDL_KeyboardEvent& e, bool down) {
  HWND h = e.windowID ? FromSDLId(e.windowID) : FocusWindow();
  if (!h) h = FocusWindow();
  SDL_Scancode sc = e.keysym.scancode;
  int vk = VirtualKey(sc);
  // Read before SetKey changes it, because it sets bit 30 on a down that repeats.
  bool wasDown = vk ? g_keyDown[vk] != 0 : false;
  // The sink gets every press and release that is not a repeat, by scan code, including keys
  // without a virtual key.
  if (!e.repeat && g_sink.key) g_sink.key((int)sc, down);
  if (!vk) return;
  SetKey(vk, down);
  UpdateSideKeys();
  int generic = vk;
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) generic = VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) generic = VK_CONTROL;
  if (vk == VK_LMENU || vk == VK_RMENU) generic = VK_MENU;
  bool alt = g_keyDown[VK_MENU] != 0;
  // The key's set-1 scan code, and the extended-key flag for the keys that have one (keypad
  // Enter beside Enter): their DirectInput code without and with its bit 0x80.
  const int code = DInput_KeyFromSDLScancode(sc);
  LPARAM lp = 1 | ((LPARAM)(code & 0x7F) << 16);
  if (code & 0x80) lp |= (LPARAM)1 << 24;
  if (alt) lp |= (LPARAM)1 << 29;
  if (down && wasDown) lp |= (LPARAM)1 << 30;
  if (!down) lp |= ((LPARAM)1 << 30) | ((LPARAM)1u << 31);
  bool sys = alt || generic == VK_F10 || (generic == VK_MENU);
  if (!down && generic == VK_MENU) sys = true;
  Post(h, down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP), (WPARAM)generic, lp);
  // The keys whose characters SDL does not report as text.
  if (down && !alt && !g_keyDown[VK_CONTROL]) {
    // With Ctrl or Alt held no WM_CHAR is made here, just as OnText drops text then.
    int ch = 0;
    if (generic == VK_RETURN) ch = '\r';
    if (generic == VK_ESCAPE) ch = 0x1B;
    if (generic == VK_BACK) ch = '\b';
    if (generic == VK_TAB) ch = '\t';
    if (ch) Post(h, WM_CHAR, (WPARAM)ch, lp);
  }
}

// Text is converted to code page 932 and posted one byte at a time, so a double-byte character
// arrives as two WM_CHARs, lead byte first. Text that does not convert, or is typed with Alt or
// Ctrl held, is dropped.
void OnText(const SDL_TextInputEvent& e) {
  if (g_keyDown[VK_MENU] || g_keyDown[VK_CONTROL]) return;
  HWND h = e.windowID ? FromSDLId(e.windowID) : FocusWindow();
  if (!h) h = FocusWindow();
  std::string sjis;
  if (!Win32_Utf8ToCp932(e.text, &sjis)) return;
  for (unsigned char c : sjis) Post(h, WM_CHAR, (WPARAM)c, 1);
}

// y is in client coordinates of the SDL window, whose top kMenuBarHeight rows show the menu bar
// over the picture.
bool InMenuBar(HWND h, int y) {
  TopWindow* w = Find(h);
  return w && w->menu && y >= 0 && y < kMenuBarHeight;
}

// g_pointer is kept in screen coordinates: the client origin plus the client point. Windowed, a
// client at {3,26,...} and window point (10,5) give (13,31).
void NotePointer(HWND h, int x, int y) {
  TopWindow* w = Find(h);
  if (!w) return;
  RECT c = ClientScreenRect(*w);
  const POINT p = WindowToClient(*w, x, y);
  g_pointer = POINT{c.left + p.x, c.top + p.y};
}

// An event's window point in client coordinates.
POINT EventPoint(HWND h, int x, int y) {
  TopWindow* w = Find(h);
  return w ? WindowToClient(*w, x, y) : POINT{x, y};
}

// Relative motion reaches the sink before any window check, so it is seen even with no window.
// Over the menu bar, or while the menu layer wants the mouse, the window gets WM_NCMOUSEMOVE at
// the screen position and a repaint instead of WM_MOUSEMOVE.
void OnMotion(HWND h, int wx, int wy, int dx, int dy) {
  if (g_sink.motion) g_sink.motion(dx, dy);
  if (!h) return;
  const POINT p = EventPoint(h, wx, wy);
  const int x = p.x, y = p.y;
  if (Win32_MenuBarWantsMouse(h) || InMenuBar(h, y)) {
    Post(h, WM_NCMOUSEMOVE, 0, MAKELPARAM(g_pointer.x, g_pointer.y));
    InvalidateRect(h, nullptr, FALSE);
    return;
  }
  Post(h, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(x, y));
}

// SDL's left, middle and right buttons become index 0, 1 and 2, which pick the virtual key and the
// message. Other buttons reach only the sink. Button state is recorded even with no window, so
// MouseKeys and GetKeyState stay right.
void OnButton(HWND h, int sdlButton, bool down, int x, int y) {
  if (g_sink.button) g_sink.button(sdlButton, down);
  int idx = sdlButton == SDL_BUTTON_LEFT ? 0 : sdlButton == SDL_BUTTON_MIDDLE ? 1 : sdlButton == SDL_BUTTON_RIGHT ? 2 : -1;
  if (idx < 0) return;
  g_mouseButtons[idx] = down;
  SetKey(idx == 0 ? VK_LBUTTON : idx == 1 ? VK_MBUTTON : VK_RBUTTON, down);
  if (!h) return;
  const POINT p = EventPoint(h, x, y);
  x = p.x;
  y = p.y;
  if (Win32_MenuBarWantsMouse(h) || InMenuBar(h, y)) {
    InvalidateRect(h, nullptr, FALSE);
    return;
  }
  static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
  static const UINT kUp[3] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
  Post(h, down ? kDown[idx] : kUp[idx], MouseKeys(), MAKELPARAM(x, y));
}

// On close, posts WM_SYSCOMMAND SC_CLOSE and then WM_CLOSE. On focus gain it posts app activation
// before activation, and on loss the reverse. Exposure and restore mark the window for a WM_PAINT
// on the next pump.
void OnWindowEvent(const SDL_WindowEvent& e) {
  HWND h = FromSDLId(e.windowID);
  TopWindow* w = Find(h);
  if (!w) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      w->invalid = true;
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Post(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      Post(h, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (g_sink.focus) g_sink.focus(true);
      Post(h, WM_ACTIVATEAPP, TRUE, 0);
      // WA_CLICKACTIVE when the left or right button is held, as when a click brought the focus.
      Post(h, WM_ACTIVATE, g_mouseButtons[0] || g_mouseButtons[2] ? WA_CLICKACTIVE : WA_ACTIVE, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (g_sink.focus) g_sink.focus(false);
      Post(h, WM_ACTIVATE, WA_INACTIVE, 0);
      Post(h, WM_ACTIVATEAPP, FALSE, 0);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      w->minimized = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
      w->minimized = false;
      w->invalid = true;
      break;
    case SDL_WINDOWEVENT_MOVED:
      // SDL reports where the client area now stands, and the frame rect is moved so its client
      // lands there, keeping its size. Example: captioned, no menu, SDL at (103,126) puts rect's
      // top-left at (100,100).
      if (!w->fullScreen) {
        RECT in;
        FrameInsets(w->style, w->menu != nullptr, &in);
        int ww = w->rect.right - w->rect.left, wh = w->rect.bottom - w->rect.top;
        w->rect.left = e.data1 - in.left;
        w->rect.top = e.data2 - in.top;
        w->rect.right = w->rect.left + ww;
        w->rect.bottom = w->rect.top + wh;
      }
      break;
    default:
      break;
  }
}

// At most one WM_PAINT waits per window: paintPosted is set here and cleared by BeginPaint, which
// also clears invalid. Hidden, minimized or destroyed windows get none.
void PostPaints() {
  for (auto& [h, w] : g_windows) {
    if (!w.visible || !w.invalid || w.paintPosted || w.minimized || !IsWindow(h)) continue;
    w.paintPosted = true;
    PostMessageA(h, WM_PAINT, 0, 0);
  }
}

}  // namespace

// ---- windows --------------------------------------------------------------------------------
void Win32_NoteWindowCreated(HWND window, LPCSTR className, LPCSTR title, DWORD style,
                             DWORD exStyle, int x, int y, int width, int height, HWND parent) {
  // Resets the whole record but keeps the SDL window and lock from an earlier note, since they
  // belong to the handle. The pump is installed here so the thread making windows drives SDL's
  // events.
  if (!window) return;
  InstallPump();
  TopWindow& w = g_windows[window];
  // Noted again (a dialog gives its real place after creation): the SDL window and lock stay.
  SDL_Window* sdl = w.sdl;
  int lockFd = w.lockFd;
  w = TopWindow{};
  w.sdl = sdl;
  w.lockFd = lockFd;
  w.className = className ? className : "";
  w.title = title ? title : "";
  w.style = style;
  w.exStyle = exStyle;
  w.parent = parent;
  w.rect = RECT{x, y, x + width, y + height};
  w.rectKnown = true;
}

// Frees the SDL window and the identity lock at once rather than at the next Prune.
void Win32_NoteWindowDestroyed(HWND window) {
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return;
  if (it->second.sdl) SDL_DestroyWindow(it->second.sdl);
  if (it->second.lockFd >= 0) close(it->second.lockFd);
  if (g_capture == window) g_capture = nullptr;
  g_windows.erase(it);
}

// Returns whether the window was visible before. Hide leaves the minimized flag alone, and the
// minimize commands show the window minimized. Every other command shows it and asks for a
// repaint, clearing minimized only for restore, show and show-normal. The SDL window is made on a
// top-level window's first show.
BOOL ShowWindow(HWND window, int command) {
  TopWindow* w = Find(window);
  if (!w) return FALSE;
  BOOL was = w->visible ? TRUE : FALSE;
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      w->visible = true;
      w->minimized = true;
      break;
    default:
      if (w->minimized && (command == SW_RESTORE || command == SW_SHOW || command == SW_SHOWNORMAL))
        w->minimized = false;
      w->visible = true;
      w->invalid = true;
      break;
  }
  if (w->visible && IsTopLevel(*w)) MakeSDLWindow(window, *w);
  if (w->sdl) {
    ApplyToSDL(*w);
    if (w->minimized) SDL_MinimizeWindow(w->sdl);
    else if (command == SW_RESTORE || command == SW_SHOW) SDL_RestoreWindow(w->sdl);
  }
  return was;
}

BOOL IsIconic(HWND window) {
  TopWindow* w = Find(window);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  TopWindow* w = Find(window);
  return w && w->visible ? TRUE : FALSE;
}

// The flags decide which of position and size take the new values; the z-order argument is
// ignored. The window is marked for repainting even when only show flags are given.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
  TopWindow* w = Find(window);
  if (!w) return FALSE;
  int ww = w->rect.right - w->rect.left, wh = w->rect.bottom - w->rect.top;
  if (!(flags & SWP_NOMOVE)) {
    w->rect.left = x;
    w->rect.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    ww = width;
    wh = height;
  }
  w->rect.right = w->rect.left + ww;
  w->rect.bottom = w->rect.top + wh;
  w->rectKnown = true;
  if (flags & SWP_SHOWWINDOW) w->visible = true;
  if (flags & SWP_HIDEWINDOW) w->visible = false;
  if (w->visible && IsTopLevel(*w)) MakeSDLWindow(window, *w);
  ApplyToSDL(*w);
  w->invalid = true;
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

// Full screen there is no frame, so the window rect is the client rect: the picture's size at 0,0.
BOOL GetWindowRect(HWND window, RECT* rect) {
  TopWindow* w = Find(window);
  if (!w || !rect) return FALSE;
  if (w->fullScreen) {
    *rect = ClientScreenRect(*w);
    return TRUE;
  }
  *rect = w->rect;
  return TRUE;
}

// The size of ClientScreenRect at origin 0,0. In full screen this is the picture's size, so the
// program sees its own resolution.
BOOL GetClientRect(HWND window, RECT* rect) {
  TopWindow* w = Find(window);
  if (!w || !rect) return FALSE;
  RECT c = ClientScreenRect(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

// The reverse of ClientScreenRect for a style. Example: client {0,0,800,600} with WS_CAPTION and
// no menu becomes {-3,-26,803,603}, 806x629.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD) {
  if (!rect) return FALSE;
  RECT in;
  FrameInsets(style, menu != FALSE, &in);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

LONG GetWindowLongA(HWND window, int index) {
  TopWindow* w = Find(window);
  if (!w) return 0;
  // WS_VISIBLE and WS_MINIMIZE come from the visible and minimized flags, not from style;
  // SetWindowLongA strips them back out.
  if (index == GWL_STYLE) return (LONG)(w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0));
  if (index == GWL_EXSTYLE) return (LONG)w->exStyle;
  return (LONG)GetWindowLongPtrA(window, index);
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  TopWindow* w = Find(window);
  if (!w) return 0;
  if (index == GWL_STYLE) {
    LONG old = (LONG)w->style;
    w->style = (DWORD)value & ~(WS_VISIBLE | WS_MINIMIZE);
    if ((DWORD)value & WS_VISIBLE) w->visible = true;
    if (w->visible && IsTopLevel(*w)) MakeSDLWindow(window, *w);
    // Reapplied so that a change between a captioned style and a caption-less popup switches full
    // screen.
    ApplyToSDL(*w);
    return old;
  }
  if (index == GWL_EXSTYLE) {
    LONG old = (LONG)w->exStyle;
    w->exStyle = (DWORD)value;
    return old;
  }
  return (LONG)SetWindowLongPtrA(window, index, value);
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  // The dialog layer's windows are tried first. Otherwise the record's title is set, and its SDL
  // window shows it when there is one.
  if (Win32_DialogSetText(window, text)) return TRUE;
  TopWindow* w = Find(window);
  if (!w) return FALSE;
  w->title = text ? text : "";
  if (w->sdl) SDL_SetWindowTitle(w->sdl, Utf8Title(w->title).c_str());
  return TRUE;
}

int GetWindowTextA(HWND window, LPSTR text, int size) {
  // A negative result means the window is not the dialog layer's. Otherwise the title is cut to
  // size-1 bytes, terminated, and the count of bytes copied is returned.
  int n = Win32_DialogGetText(window, text, size);
  if (n >= 0) return n;
  TopWindow* w = Find(window);
  if (!w || !text || size <= 0) return 0;
  int len = (int)std::min<size_t>(w->title.size(), (size_t)size - 1);
  memcpy(text, w->title.data(), (size_t)len);
  text[len] = 0;
  return len;
}

// Returns whether the window was disabled before. The enabled flag is read only by IsWindowEnabled
// and by FocusWindow's fallback choice.
BOOL EnableWindow(HWND window, BOOL enable) {
  int r = Win32_DialogEnable(window, enable);
  if (r >= 0) return r ? TRUE : FALSE;
  TopWindow* w = Find(window);
  if (!w) return FALSE;
  BOOL wasDisabled = w->enabled ? FALSE : TRUE;
  w->enabled = enable != FALSE;
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  int r = Win32_DialogIsEnabled(window);
  if (r >= 0) return r ? TRUE : FALSE;
  TopWindow* w = Find(window);
  return w && w->enabled ? TRUE : FALSE;
}

// Active and foreground both mean the focus window; there is no separate activation state.
HWND GetActiveWindow() { return FocusWindow(); }
HWND GetForegroundWindow() { return FocusWindow(); }
// Raises the SDL window and returns the focus window from before; focus itself moves when SDL
// reports it.
HWND SetFocus(HWND window) {
  HWND old = FocusWindow();
  TopWindow* w = Find(window);
  if (w && w->sdl) SDL_RaiseWindow(w->sdl);
  return old;
}
HWND SetActiveWindow(HWND window) { return SetFocus(window); }

// The menu bar is drawn inside the SDL window, so setting it only marks a repaint, while
// ClientScreenRect moves the client below the bar at once.
BOOL SetMenu(HWND window, HMENU menu) {
  TopWindow* w = Find(window);
  if (!w) return FALSE;
  w->menu = menu;
  w->invalid = true;
  return TRUE;
}

HMENU GetMenu(HWND window) {
  TopWindow* w = Find(window);
  return w ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND window) { return InvalidateRect(window, nullptr, FALSE); }

// The rectangle is ignored and the whole window becomes invalid; a null window invalidates every
// live one.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  if (!window) {
    for (auto& [h, w] : g_windows)
      if (IsWindow(h)) w.invalid = true;
    return TRUE;
  }
  TopWindow* w = Find(window);
  if (!w) return FALSE;
  w->invalid = true;
  return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, void*, UINT flags) {
  if (flags & (RDW_INVALIDATE | RDW_FRAME)) InvalidateRect(window, rect, FALSE);
  if (flags & RDW_UPDATENOW) UpdateWindow(window);
  return TRUE;
}

// Paints at once by sending WM_PAINT rather than waiting for the posted one; BeginPaint then
// clears the flags.
BOOL UpdateWindow(HWND window) {
  TopWindow* w = Find(window);
  if (!w) return FALSE;
  if (w->invalid && w->visible) SendMessageA(window, WM_PAINT, 0, 0);
  return TRUE;
}

// Every paint covers the whole client, and the HDC returned is the window handle itself.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  TopWindow* w = Find(window);
  if (paint) {
    memset(paint, 0, sizeof *paint);
    if (w) GetClientRect(window, &paint->rcPaint);
  }
  if (w) {
    w->invalid = false;
    w->paintPosted = false;
  }
  return reinterpret_cast<HDC>(window);
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

// Looks only at windows that have SDL windows, matching the class without regard to case and the
// title exactly. When none matches, the names are remembered for the next new record (see Find).
// If both names were given and another process holds their lock, a non-null handle standing for
// that process's window is returned.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  Prune();
  for (auto& [h, w] : g_windows) {
    if (!w.sdl) continue;
    if (className && strcasecmp(w.className.c_str(), className) != 0) continue;
    if (windowName && w.title != windowName) continue;
    return h;
  }
  g_lastFindClass = className ? className : "";
  g_lastFindTitle = windowName ? windowName : "";
  if (className && windowName && LockHeldElsewhere(className, windowName))
    return reinterpret_cast<HWND>((uintptr_t)0xF1D0);  // a window of another process
  return nullptr;
}

// ---- pointer and keys -----------------------------------------------------------------------
BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = g_pointer;
  return TRUE;
}

// The SDL pointer moves only within a window that has the mouse focus and contains the point;
// elsewhere only GetCursorPos sees the new position.
BOOL SetCursorPos(int x, int y) {
  g_pointer = POINT{x, y};
  for (auto& [h, w] : g_windows) {
    if (!w.sdl || !w.visible) continue;
    RECT c = ClientScreenRect(w);
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom && SDL_GetMouseFocus() == w.sdl) {
      const POINT at = ClientToWindow(w, x - c.left, y - c.top);
      SDL_WarpMouseInWindow(w.sdl, at.x, at.y);
    }
  }
  return TRUE;
}

// Uses the client's screen origin, which is 0,0 in full screen, so there client and screen points
// are both the picture's pixels.
BOOL ClientToScreen(HWND window, POINT* point) {
  TopWindow* w = Find(window);
  if (!w || !point) return FALSE;
  RECT c = ClientScreenRect(*w);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  TopWindow* w = Find(window);
  if (!w || !point) return FALSE;
  RECT c = ClientScreenRect(*w);
  point->x -= c.left;
  point->y -= c.top;
  return TRUE;
}

// Only the arrow exists, as a fixed handle; any other name gives null.
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  return name == IDC_ARROW ? reinterpret_cast<HCURSOR>((uintptr_t)32512) : nullptr;
}

// Null hides the system cursor and any other cursor shows the arrow. The cursor is visible only
// while ShowCursor's count is also 0 or more. The return is the arrow or null according to the
// state before.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = g_systemCursorHidden ? nullptr : LoadCursorA(nullptr, IDC_ARROW);
  g_systemCursorHidden = cursor == nullptr;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(g_systemCursorHidden || g_showCount < 0 ? SDL_DISABLE : SDL_ENABLE);
  return old;
}

// Returns the new count, so two hides from 0 need two shows to reach 0 again.
int ShowCursor(BOOL show) {
  g_showCount += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(g_systemCursorHidden || g_showCount < 0 ? SDL_DISABLE : SDL_ENABLE);
  return g_showCount;
}

// SDL's mouse capture keeps motion and button events coming while the pointer is outside the
// window.
HWND SetCapture(HWND window) {
  HWND old = g_capture;
  g_capture = window;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(window ? SDL_TRUE : SDL_FALSE);
  return old;
}

BOOL ReleaseCapture() {
  g_capture = nullptr;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(SDL_FALSE);
  return TRUE;
}

HWND GetCapture() { return g_capture; }

// Bit 15 is set while the key is down, bit 0 when it was pressed since the last call, and reading
// clears bit 0. A tap between two calls gives 1, then 0.
SHORT GetAsyncKeyState(int vk) {
  if (vk <= 0 || vk > 255) return 0;
  SHORT r = (SHORT)(g_keyDown[vk] ? 0x8000 : 0);
  if (g_keyPressedSince[vk]) r |= 1;
  g_keyPressedSince[vk] = 0;
  return r;
}

SHORT GetKeyState(int vk) {
  if (vk <= 0 || vk > 255) return 0;
  return (SHORT)(g_keyDown[vk] ? 0x8000 : 0);
}

// Only counts calls; calls after the first get S_FALSE, as a nested initialization does.
HRESULT CoInitialize(void*) {
  ++g_comCount;
  return g_comCount == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (g_comCount > 0) --g_comCount;
}

// ---- clipboard ------------------------------------------------------------------------------
namespace {
// One opener at a time: a second OpenClipboard fails until CloseClipboard.
bool g_clipOpen = false;
HANDLE g_clipData = nullptr;  // what SetClipboardData handed over, or what we read
// Freed with LocalFree. Data handed to SetClipboardData becomes owned here, and GetClipboardData's
// copy lasts until the next call that frees it or CloseClipboard.
void FreeClip() {
  if (g_clipData) LocalFree(g_clipData);
  g_clipData = nullptr;
}
}  // namespace

BOOL OpenClipboard(HWND) {
  if (g_clipOpen) return FALSE;
  g_clipOpen = true;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!g_clipOpen) return FALSE;
  g_clipOpen = false;
  FreeClip();
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!g_clipOpen) return FALSE;
  FreeClip();
  if (EnsureVideo()) SDL_SetClipboardText("");
  return TRUE;
}

// Only CF_TEXT, read as a null-terminated code page 932 string and put on SDL's clipboard as
// UTF-8. On success the handle is kept and freed later; on failure null is returned and the caller
// keeps the data.
HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!g_clipOpen || format != CF_TEXT || !data) return nullptr;
  std::string utf8;
  Win32_Cp932ToUtf8(static_cast<const char*>(data), &utf8);
  if (!EnsureVideo() || SDL_SetClipboardText(utf8.c_str()) != 0) return nullptr;
  FreeClip();
  g_clipData = data;
  return data;
}

// Converts SDL's UTF-8 text to code page 932, keeping the raw bytes when it does not convert. The
// copy lasts only until the next clipboard call that frees it, so callers copy the text out first.
HANDLE GetClipboardData(UINT format) {
  if (!g_clipOpen || format != CF_TEXT || !EnsureVideo()) return nullptr;
  char* text = SDL_GetClipboardText();
  if (!text) return nullptr;
  std::string sjis;
  if (!Win32_Utf8ToCp932(text, &sjis)) sjis = text;
  SDL_free(text);
  FreeClip();
  g_clipData = LocalAlloc(0, sjis.size() + 1);
  if (g_clipData) memcpy(g_clipData, sjis.c_str(), sjis.size() + 1);
  return g_clipData;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  return format == CF_TEXT && EnsureVideo() && SDL_HasClipboardText() ? TRUE : FALSE;
}

// ---- events ---------------------------------------------------------------------------------
void Win32_AddPumpHook(void (*hook)()) {
  // A hook already in the list is not added again, so each runs once per pump.
  if (hook && std::find(g_pumpHooks.begin(), g_pumpHooks.end(), hook) == g_pumpHooks.end())
    g_pumpHooks.push_back(hook);
}
void Win32_RemovePumpHook(void (*hook)()) {
  g_pumpHooks.erase(std::remove(g_pumpHooks.begin(), g_pumpHooks.end(), hook), g_pumpHooks.end());
}
void Win32_AddPresentHook(void (*hook)(HWND, void*)) {
  if (hook && std::find(g_presentHooks.begin(), g_presentHooks.end(), hook) == g_presentHooks.end())
    g_presentHooks.push_back(hook);
}
void Win32_RemovePresentHook(void (*hook)(HWND, void*)) {
  g_presentHooks.erase(std::remove(g_presentHooks.begin(), g_presentHooks.end(), hook), g_presentHooks.end());
}

void Win32_SetPictureRepeater(bool (*repeat)(HWND)) { g_repeater = repeat; }

bool Win32_RepeatPicture(HWND window) { return g_repeater && window && g_repeater(window); }

// Draws the menu bar and message box over the picture, then runs the present hooks over a copy of
// the list, so a hook may add or remove hooks meanwhile.
void Win32_BeforePresent(HWND window, void* device) {
  Win32_DrawMenuBar(window);
  Win32_DrawMessageBox(window);
  auto hooks = g_presentHooks;
  for (auto hook : hooks) hook(window, device);
}

namespace {
// Hands a termination request to the shown top-level windows once there is one to hear it
// (dialogs end by themselves: their loops see the request).
void PostTermination() {
  // g_terminationPosted stays false until some shown window got the message, so a request that
  // came before any window was shown is posted once one is.
  if (!g_terminate || g_terminationPosted) return;
  bool posted = false;
  for (auto& [h, w] : g_windows)
    if (w.sdl && w.visible && IsWindow(h)) {
      PostMessageA(h, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
      posted = true;
    }
  g_terminationPosted = posted;
}
}  // namespace

void Win32_CatchTermination() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by the signal resume rather than fail with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool Win32_TerminationRequested() { return g_terminate != 0; }

namespace {
// Keys held now (whichever window took their events), and those of them that went down while
// Alt was held.
bool g_strokeDown[SDL_NUM_SCANCODES];
bool g_altStroke[SDL_NUM_SCANCODES];
}  // namespace

// Runs for every event before the other layers take theirs, so this state follows keys whichever
// layer used them. A key's Alt flag is fixed at its first press: Alt down, F4 down, Alt up leaves
// F4 marked until F4 is released.
void Win32_NoteKeystroke(const SDL_Event* e) {
  if (!e || (e->type != SDL_KEYDOWN && e->type != SDL_KEYUP)) return;
  const int sc = (int)e->key.keysym.scancode;
  if (sc <= 0 || sc >= SDL_NUM_SCANCODES) return;
  if (e->type == SDL_KEYUP) {
    g_strokeDown[sc] = g_altStroke[sc] = false;
    return;
  }
  if (g_strokeDown[sc]) return;  // a repeat keeps what its press was
  g_altStroke[sc] = g_strokeDown[SDL_SCANCODE_LALT] || g_strokeDown[SDL_SCANCODE_RALT];
  g_strokeDown[sc] = true;
}

bool Win32_IsAltKeystroke(int sdlScancode) {
  return sdlScancode > 0 && sdlScancode < SDL_NUM_SCANCODES && g_altStroke[sdlScancode];
}

// Pump hooks run first, over a copy of the list, then each SDL event goes in turn to the message
// box, menu and dialog layers before the windows. Termination and paints are posted after all
// events, so a WM_PAINT follows the input of the same pump.
void Win32_PumpEvents() {
  if (g_inPump) return;
  g_inPump = true;
  Prune();
  auto hooks = g_pumpHooks;
  for (auto hook : hooks) hook();
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // The pointer's position follows every motion, also those an open menu takes.
      if (e.type == SDL_MOUSEMOTION) NotePointer(FromSDLId(e.motion.windowID), e.motion.x, e.motion.y);
      Win32_NoteKeystroke(&e);
      if (Win32_MessageBoxHandleEvent(&e)) continue;
      if (Win32_MenuHandleEvent(&e)) continue;
      if (Win32_DialogHandleEvent(&e)) continue;
      switch (e.type) {
        case SDL_KEYDOWN: OnKey(e.key, true); break;
        case SDL_KEYUP: OnKey(e.key, false); break;
        case SDL_TEXTINPUT: OnText(e.text); break;
        case SDL_MOUSEMOTION: OnMotion(FromSDLId(e.motion.windowID), e.motion.x, e.motion.y, e.motion.xrel, e.motion.yrel); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          OnButton(FromSDLId(e.button.windowID), e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
          break;
        case SDL_MOUSEWHEEL: {
          if (g_sink.wheel) g_sink.wheel(e.wheel.y);
          HWND h = FromSDLId(e.wheel.windowID);
          // Each notch is WHEEL_DELTA, and the point is the pointer's screen position.
          if (h && e.wheel.y)
            Post(h, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(), (WORD)(SHORT)(e.wheel.y * WHEEL_DELTA)),
                 MAKELPARAM(g_pointer.x, g_pointer.y));
          break;
        }
        case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
        default: break;
      }
    }
  }
  PostTermination();
  PostPaints();
  g_inPump = false;
}

// Pumps until a message waits, blocking at most 10 ms at a time or until the next timer, so a due
// timer or a termination request is seen within about that time.
BOOL WaitMessage() {
  for (;;) {
    Win32_PumpEvents();
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    DWORD wait = Win32_MillisecondsToNextTimer();
    if (wait > 10) wait = 10;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WaitEventTimeout(nullptr, (int)wait);
    else Sleep(wait);
  }
}

// Falls back to 1024x768 when video cannot start or the display reports no usable mode.
void Win32_GetScreenSize(int* width, int* height) {
  int w = 1024, h = 768;
  SDL_DisplayMode mode;
  if (EnsureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    w = mode.w;
    h = mode.h;
  }
  if (width) *width = w;
  if (height) *height = h;
}

// Records the presented picture's size, which becomes the client size in full screen. The picture
// is letterboxed only in full screen; windowed it fills the area. Example: 640x480 into 1920x1080
// in full screen gives {240,0,1680,1080}.
void Win32_PlacePicture(HWND window, int pictureWidth, int pictureHeight, int areaWidth, int areaHeight,
                        RECT* place) {
  TopWindow* w = Find(window);
  if (w) {
    w->pictureWidth = pictureWidth;
    w->pictureHeight = pictureHeight;
  }
  if (place) *place = PicturePlace(pictureWidth, pictureHeight, areaWidth, areaHeight, w && w->fullScreen);
}

POINT Win32_WindowPointToClient(HWND window, int x, int y) {
  TopWindow* w = Find(window);
  return w ? WindowToClient(*w, x, y) : POINT{x, y};
}

void* Win32_GetSDLWindow(HWND window) {
  TopWindow* w = Find(window);
  return w ? w->sdl : nullptr;
}

namespace {
// Injected events go to the focus window; the id is 0 when that window has no SDL window.
HWND InjectTarget(Uint32* id) {
  HWND h = FocusWindow();
  TopWindow* w = Find(h);
  *id = w && w->sdl ? SDL_GetWindowID(w->sdl) : 0;
  return h;
}
}  // namespace

void Win32_InjectKey(int sdlScancode, bool down) {
  if (!EnsureVideo()) return;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  InjectTarget(&e.key.windowID);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = (SDL_Scancode)sdlScancode;
  e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)sdlScancode);
  SDL_PushEvent(&e);
}

void Win32_InjectText(const char* utf8) {
  if (!utf8 || !EnsureVideo()) return;
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  InjectTarget(&e.text.windowID);
  snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  SDL_PushEvent(&e);
}

// x and y are client coordinates of the target. The relative motion is measured from the current
// pointer in window points, so in full screen the sink sees deltas in window pixels.
void Win32_InjectMouseMove(int x, int y) {
  if (!EnsureVideo()) return;
  Uint32 id;
  HWND h = InjectTarget(&id);
  POINT p = g_pointer;
  ScreenToClient(h, &p);
  // SDL reports window points; full screen the client is the picture scaled into the window.
  TopWindow* w = Find(h);
  const POINT at = w ? ClientToWindow(*w, x, y) : POINT{x, y};
  const POINT before = w ? ClientToWindow(*w, p.x, p.y) : p;
  // The pointer is there at once, as SDL's own mouse state is: a click injected next lands on
  // the new position.
  NotePointer(h, at.x, at.y);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = id;
  e.motion.x = at.x;
  e.motion.y = at.y;
  e.motion.xrel = at.x - before.x;
  e.motion.yrel = at.y - before.y;
  SDL_PushEvent(&e);
}

// Clicks at the pointer's current position, turned into a window point of the target.
void Win32_InjectMouseButton(int button, bool down) {
  if (!EnsureVideo()) return;
  Uint32 id;
  HWND h = InjectTarget(&id);
  POINT p = g_pointer;
  ScreenToClient(h, &p);
  if (TopWindow* w = Find(h)) p = ClientToWindow(*w, p.x, p.y);
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = id;
  e.button.button = (Uint8)button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = p.x;
  e.button.y = p.y;
  SDL_PushEvent(&e);
}

void Win32_InjectWheel(int notches) {
  if (!EnsureVideo()) return;
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  InjectTarget(&e.wheel.windowID);
  e.wheel.y = notches;
  SDL_PushEvent(&e);
}

void Win32_InjectFocus(bool gained) {
  if (!EnsureVideo()) return;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  InjectTarget(&e.window.windowID);
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
}

// A copy is kept, and null clears every callback.
void Win32_SetInputSink(const WIN32_INPUT_SINK* sink) { g_sink = sink ? *sink : WIN32_INPUT_SINK{}; }

// The message box, menu and dialog layers shut down first. Then every SDL window and lock goes,
// and input state, hooks and the pump are reset, so a later window starts as at launch. The GL
// load and the video it needs stay.
void Win32_ShutdownWindows() {
  Win32_MessageBoxShutdown();
  Win32_MenuShutdown();
  Win32_DialogShutdown();
  for (auto& [h, w] : g_windows) {
    if (w.sdl) SDL_DestroyWindow(w.sdl);
    if (w.lockFd >= 0) close(w.lockFd);
  }
  g_windows.clear();
  g_capture = nullptr;
  g_pumpHooks.clear();
  g_presentHooks.clear();
  g_sink = WIN32_INPUT_SINK{};
  Win32_SetMessagePump(nullptr);
  g_pumpInstalled = false;
  memset(g_keyDown, 0, sizeof g_keyDown);
  memset(g_keyPressedSince, 0, sizeof g_keyPressedSince);
  // Once the GL library is loaded, SDL's video stays up for the rest of the process, as the
  // device's GL context does: quitting it would drop the loader's data while the library
  // stays loaded, and unloading the library would orphan the driver's own allocations.
  if (g_videoInit && !g_glLoaded) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_videoInit = false;
  }
}
