#include "platform/automation/automation.h"

#include <SDL2/SDL.h>
#include <png.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/dialog.h"
#include "platform/win32/menu.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"

namespace {
// Where a replayed run's calendar clock starts: 2001-01-01 00:00:00 UTC.
constexpr int64_t kReplayCalendarStart = 978307200;

struct Action {
  int frame = -1;        // at FRAME
  double seconds = -1;   // after SECONDS
  bool relative = false; // after +SECONDS: counted from the run of the action on the line before
  std::vector<std::string> words;
  bool done = false;
  double ranAt = 0;      // Elapsed() when it ran
};

struct PendingUp {
  std::vector<int> scancodes;  // released in reverse order
  int frame;
  double seconds;
  int button = 0;              // an SDL mouse button held by a click, or 0
};

// One step of a dialog answer.
struct DialogStep {
  enum Kind { kClick, kSet, kReport, kClipboard, kPoint, kMove, kPlace } kind = kClick;
  int id = 0;  // the control; for kMove the left edge
  int value = 0;  // for kMove the top edge
};

bool g_active = false;
bool g_noWindowed = false;  // "adapter no-windowed": the adapter renders full screen only
bool g_boxesInWindow = false;  // "messagebox window": boxes show in the game window, answered there
bool g_boxHandled = false;     // the box shown now has had its answer
std::vector<Action> g_actions;
std::map<int, std::deque<std::vector<DialogStep>>> g_dialogAnswers;
std::deque<int> g_boxAnswers;
double g_timeout = -1;
Uint64 g_start = 0;
int g_frames = 0;
std::vector<PendingUp> g_ups;
double (*g_clock)() = nullptr;  // tests: replaces the time since the start
double g_frameStep = 0;         // "framestep MS": the game's step per frame in seconds, or 0
bool g_hasSeed = false;         // "seed N": the random seed the game starts from
uint32_t g_seed = 0;
std::string g_frameTimesPath;   // "frametimes FILE": where the times between presents go
struct FrameTime {
  double ms;  // since the present before
  int label;  // what the program said it drew (its game mode)
};
std::vector<FrameTime> g_frameTimes;  // written at the stop
int g_frameLabel = 0;
Uint64 g_lastPresent = 0;

double Elapsed() {
  if (g_clock) return g_clock();
  return (double)(SDL_GetPerformanceCounter() - g_start) / (double)SDL_GetPerformanceFrequency();
}

// A whole decimal integer (sign allowed); false for anything else.
bool ParseInt(const std::string& text, int* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = strtol(text.c_str(), &end, 10);
  if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
  *out = (int)v;
  return true;
}

// Non-negative seconds; false for anything else.
bool ParseSeconds(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = strtod(text.c_str(), &end);
  if (*end || !(v >= 0) || v > 1e9) return false;
  *out = v;
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) c = (char)toupper((unsigned char)c);
  return s;
}

int Scancode(const std::string& name) {
  std::string n = Upper(name);
  if (n == "ENTER" || n == "RETURN") return SDL_SCANCODE_RETURN;
  if (n == "ALT") return SDL_SCANCODE_LALT;
  if (n == "RALT") return SDL_SCANCODE_RALT;
  if (n == "KP_ENTER") return SDL_SCANCODE_KP_ENTER;
  if (n == "SHIFT") return SDL_SCANCODE_LSHIFT;
  if (n == "CTRL" || n == "CONTROL") return SDL_SCANCODE_LCTRL;
  if (n == "ESC") return SDL_SCANCODE_ESCAPE;
  if (n == "PAUSE") return SDL_SCANCODE_PAUSE;
  SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
  return sc == SDL_SCANCODE_UNKNOWN ? -1 : (int)sc;
}

bool Keys(const std::string& combo, std::vector<int>* out) {
  std::stringstream ss(combo);
  std::string part;
  while (std::getline(ss, part, '+')) {
    int sc = Scancode(part);
    if (sc < 0) return false;
    out->push_back(sc);
  }
  return !out->empty();
}

int BoxAnswer(const std::string& w) {
  std::string a = Upper(w);
  if (a == "YES") return IDYES;
  if (a == "NO") return IDNO;
  if (a == "OK") return IDOK;
  if (a == "CANCEL") return IDCANCEL;
  if (a == "DEFAULT") return -1;
  int n = 0;
  return ParseInt(w, &n) && n > 0 ? n : 0;
}

bool WritePng(const char* path, const uint32_t* argb, UINT w, UINT h) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row((size_t)w * 3);
  for (UINT y = 0; y < h; ++y) {
    for (UINT x = 0; x < w; ++x) {
      uint32_t p = argb[(size_t)y * w + x];
      row[x * 3] = (png_byte)(p >> 16);
      row[x * 3 + 1] = (png_byte)(p >> 8);
      row[x * 3 + 2] = (png_byte)p;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0;
}

void Capture(void* device, const std::string& path) {
  auto* dev = static_cast<IDirect3DDevice9*>(device);
  UINT w = 0, h = 0;
  if (!dev || !D3D9_ReadBackBuffer(dev, nullptr, &w, &h) || !w || !h) {
    fprintf(stderr, "automation: no back buffer to capture for %s\n", path.c_str());
    return;
  }
  std::vector<uint32_t> pixels((size_t)w * h);
  if (!D3D9_ReadBackBuffer(dev, pixels.data(), &w, &h) || !WritePng(path.c_str(), pixels.data(), w, h)) {
    fprintf(stderr, "automation: capture of frame %d to %s failed\n", g_frames, path.c_str());
    return;
  }
  fprintf(stderr, "automation: captured frame %d to %s\n", g_frames, path.c_str());
}

void ReleaseKeys(bool all) {
  double now = Elapsed();
  for (auto it = g_ups.begin(); it != g_ups.end();) {
    // Two presents after the press; or, once at least one frame has polled the input since,
    // 0.1 s; or 1 s in any case (a modal loop presents no frames). A key let go before any
    // frame has polled it would never be seen by input read once a frame. With a fixed frame
    // step (a replayed run) the time counts only for a press that no present has followed
    // (a modal loop): every run holds the key for the same two frames, however long they take.
    const bool polled = g_frames >= it->frame - 1;
    const bool byTime = g_frameStep > 0 ? !polled && now >= it->seconds + 0.9
                                        : (polled && now >= it->seconds) || now >= it->seconds + 0.9;
    if (all || g_frames >= it->frame || byTime) {
      for (auto k = it->scancodes.rbegin(); k != it->scancodes.rend(); ++k) Win32_InjectKey(*k, false);
      if (it->button) Win32_InjectMouseButton(it->button, false);
      it = g_ups.erase(it);
    } else {
      ++it;
    }
  }
}

// Runs an action; `device` is set when it runs right before a present.
void Perform(Action& a, void* device) {
  const auto& w = a.words;
  const std::string verb = w.empty() ? "" : w[0];
  a.ranAt = Elapsed();
  fprintf(stderr, "automation: frame %d: %s\n", g_frames, verb.c_str());
  if (verb == "key" || verb == "keydown" || verb == "keyup") {
    std::vector<int> keys;
    if (w.size() < 2 || !Keys(w[1], &keys)) return;
    if (verb != "keyup")
      for (int k : keys) Win32_InjectKey(k, true);
    if (verb == "keyup")
      for (auto k = keys.rbegin(); k != keys.rend(); ++k) Win32_InjectKey(*k, false);
    if (verb == "key") g_ups.push_back(PendingUp{keys, g_frames + 2, Elapsed() + 0.1});
  } else if (verb == "type" && w.size() >= 2) {
    std::string text = w[1];
    for (size_t i = 2; i < w.size(); ++i) text += " " + w[i];
    Win32_InjectText(text.c_str());
  } else if (verb == "move" && w.size() >= 3) {
    Win32_InjectMouseMove(atoi(w[1].c_str()), atoi(w[2].c_str()));
  } else if (verb == "click") {
    const std::string which = w.size() >= 2 ? Upper(w[1]) : "LEFT";
    int button = which == "RIGHT" ? SDL_BUTTON_RIGHT : which == "MIDDLE" ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT;
    // Held like a key, so that input polled once a frame sees it.
    Win32_InjectMouseButton(button, true);
    g_ups.push_back(PendingUp{{}, g_frames + 2, Elapsed() + 0.1, button});
  } else if (verb == "wheel" && w.size() >= 2) {
    Win32_InjectWheel(atoi(w[1].c_str()));
  } else if (verb == "focus" && w.size() >= 2) {
    Win32_InjectFocus(Upper(w[1]) == "IN");
  } else if (verb == "state") {
    HWND h = GetForegroundWindow();
    DWORD style = h ? (DWORD)GetWindowLongA(h, GWL_STYLE) : 0;
    fprintf(stderr, "automation: frame %d: window minimized %d fullscreen %d menu %d\n", g_frames,
            h && IsIconic(h) ? 1 : 0, (style & WS_POPUP) && !(style & WS_CAPTION) ? 1 : 0,
            h && GetMenu(h) ? 1 : 0);
    fprintf(stderr, "automation: frame %d: pop-up menu open %d\n", g_frames, Win32_MenuIsOpen() ? 1 : 0);
    fprintf(stderr, "automation: frame %d: window icon %u\n", g_frames,
            h ? (unsigned)Win32_GetIconResourceId(reinterpret_cast<HICON>(GetClassLongPtrA(h, GCLP_HICON))) : 0u);
  } else if (verb == "menu" && w.size() >= 2) {
    HWND h = GetForegroundWindow();
    if (!Win32_ChooseMenuItem(h, (UINT)atoi(w[1].c_str())))
      fprintf(stderr, "automation: menu item %s could not be chosen\n", w[1].c_str());
  } else if (verb == "command" && w.size() >= 2) {
    PostMessageA(GetForegroundWindow(), WM_COMMAND, MAKEWPARAM((UINT)atoi(w[1].c_str()), 0), 0);
  } else if (verb == "capture" && w.size() >= 2) {
    Capture(device, w[1]);
  } else if (verb == "close" || verb == "quit") {
    if (verb == "quit") g_boxAnswers.push_front(IDYES);
    HWND h = GetForegroundWindow();
    if (h) PostMessageA(h, WM_CLOSE, 0, 0);
  }
}

bool Due(const Action& a, bool atPresent) {
  if (a.done) return false;
  if (a.relative) {
    // Waits for the action on the line before; the first action counts from the start.
    size_t i = (size_t)(&a - g_actions.data());
    if (i == 0) return Elapsed() >= a.seconds;
    if (!g_actions[i - 1].done) return false;
    return Elapsed() >= g_actions[i - 1].ranAt + a.seconds;
  }
  if (a.frame >= 0) return atPresent && g_frames >= a.frame;
  return Elapsed() >= a.seconds;
}

bool IsCapture(const Action& a) { return !a.words.empty() && a.words[0] == "capture"; }

void OnPump() {
  if (g_timeout >= 0 && Elapsed() >= g_timeout) {
    fprintf(stderr, "automation: timeout after %.1f s\n", g_timeout);
    fflush(stderr);
    _exit(3);
  }
  ReleaseKeys(false);
  for (Action& a : g_actions) {
    // Captures need a picture: time-triggered ones wait for the next present.
    if (IsCapture(a) || a.frame >= 0 || !Due(a, false)) continue;
    a.done = true;
    Perform(a, nullptr);
  }
}

// A message box shown in the game window ("messagebox window") is answered as a user would:
// the next "msgbox" answer clicks its button (the pointer moved onto it, the left button held
// for two frames), and without a display an unanswered box gets Enter. It is left to show for
// two presents first, so that a capture can see it.
void AnswerShownBox() {
  const char* text = nullptr;
  UINT type = 0;
  int drawn = 0;
  if (!Win32_MessageBoxShown(&text, &type, &drawn)) {
    g_boxHandled = false;
    return;
  }
  if (g_boxHandled || drawn < 3) return;
  g_boxHandled = true;
  if (g_boxAnswers.empty()) {
    if (!Win32_NoDisplay()) return;  // a user on the display answers it
    fprintf(stderr, "automation: message box \"%s\" shown in the window, pressing ENTER\n", text);
    Win32_InjectKey(SDL_SCANCODE_RETURN, true);
    g_ups.push_back(PendingUp{{SDL_SCANCODE_RETURN}, g_frames + 2, Elapsed() + 0.1});
    return;
  }
  int answer = g_boxAnswers.front();
  g_boxAnswers.pop_front();
  if (answer < 0) answer = Win32_MessageBoxDefault(type);
  RECT r{};
  if (!Win32_MessageBoxButtonRect(answer, &r)) {
    fprintf(stderr, "automation: message box \"%s\" shown in the window has no button %d\n", text, answer);
    return;
  }
  fprintf(stderr, "automation: message box \"%s\" shown in the window, clicking %d (%s)\n", text, answer,
          Win32_MessageBoxButtonText(answer));
  Win32_InjectMouseMove((int)(r.left + r.right) / 2, (int)(r.top + r.bottom) / 2);
  Win32_InjectMouseButton(SDL_BUTTON_LEFT, true);
  g_ups.push_back(PendingUp{{}, g_frames + 2, Elapsed() + 0.1, SDL_BUTTON_LEFT});
}

void OnPresent(HWND, void* device) {
  ++g_frames;
  if (g_boxesInWindow) AnswerShownBox();
  // A replayed run's calendar clock moves with the game's fixed step, and so does its sound.
  if (g_hasSeed) Win32_AdvanceCalendarClock(g_frameStep);
  if (g_frameStep > 0) DSound_AdvanceSteppedMixing(g_frameStep);
  if (!g_frameTimesPath.empty()) {
    const Uint64 now = SDL_GetPerformanceCounter();
    // Reserved at the start: no allocation while frames run, unless a run outlasts it.
    if (g_lastPresent)
      g_frameTimes.push_back({(double)(now - g_lastPresent) * 1000.0 / (double)SDL_GetPerformanceFrequency(), g_frameLabel});
    g_lastPresent = now;
  }
  for (Action& a : g_actions) {
    bool due = a.frame >= 0 ? Due(a, true) : (IsCapture(a) && Due(a, false));
    if (!due) continue;
    a.done = true;
    Perform(a, device);
  }
}

// Text for the log: printable ASCII as it is, the rest escaped (\r, \n, \t, \\, \", \xNN).
std::string Escaped(const char* text, size_t length) {
  std::string out;
  out.reserve(length + 16);
  for (size_t i = 0; i < length; ++i) {
    unsigned char ch = (unsigned char)text[i];
    switch (ch) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (ch >= 0x20 && ch < 0x7F) {
          out += (char)ch;
        } else {
          char hex[8];
          snprintf(hex, sizeof hex, "\\x%02X", ch);
          out += hex;
        }
    }
  }
  return out;
}

void ReportControl(int dialogId, HWND dialog, int id) {
  HWND c = Win32_DialogFindControl(dialog, id);
  if (!c) {
    fprintf(stderr, "automation: dialog %d control %d missing\n", dialogId, id);
    return;
  }
  char text[8192];
  int n = GetWindowTextA(c, text, sizeof text);
  fprintf(stderr, "automation: dialog %d control %d: position %d checked %d selection %d enabled %d visible %d text \"%s\"\n",
          dialogId, id, (int)SendMessageA(c, TBM_GETPOS, 0, 0), (int)SendMessageA(c, BM_GETCHECK, 0, 0),
          (int)SendMessageA(c, CB_GETCURSEL, 0, 0), IsWindowEnabled(c) ? 1 : 0, IsWindowVisible(c) ? 1 : 0,
          Escaped(text, n > 0 ? (size_t)n : 0).c_str());
}

void ReportClipboard() {
  std::string text;
  bool has = false;
  if (OpenClipboard(nullptr)) {
    if (const char* data = static_cast<const char*>(GetClipboardData(CF_TEXT))) {
      text = data;
      has = true;
    }
    CloseClipboard();
  }
  if (has) fprintf(stderr, "automation: clipboard \"%s\"\n", Escaped(text.data(), text.size()).c_str());
  else fprintf(stderr, "automation: clipboard empty\n");
}

bool OnDialog(int id, HWND dialog) {
  auto it = g_dialogAnswers.find(id);
  if (it == g_dialogAnswers.end() || it->second.empty()) return false;
  std::vector<DialogStep> steps = it->second.front();
  it->second.pop_front();
  fprintf(stderr, "automation: dialog %d answered\n", id);
  for (const DialogStep& s : steps) {
    if (Win32_DialogEnded(dialog)) break;
    bool ok = true;
    switch (s.kind) {
      case DialogStep::kClick: ok = Win32_DialogPress(dialog, s.id); break;
      case DialogStep::kSet: ok = Win32_DialogSetValue(dialog, s.id, s.value); break;
      case DialogStep::kReport: ReportControl(id, dialog, s.id); break;
      case DialogStep::kClipboard: ReportClipboard(); break;
      case DialogStep::kPoint: ok = Win32_DialogPointAt(dialog, s.id); break;
      case DialogStep::kMove:
        // As the user drags the dialog's window by its caption.
        ok = SetWindowPos(dialog, nullptr, s.id, s.value, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
        break;
      case DialogStep::kPlace: {
        RECT r{};
        GetWindowRect(dialog, &r);
        fprintf(stderr, "automation: dialog %d place %d %d %d %d\n", id, (int)r.left, (int)r.top, (int)r.right,
                (int)r.bottom);
        break;
      }
    }
    if (!ok) fprintf(stderr, "automation: dialog %d: control %d could not be used\n", id, s.id);
  }
  return true;
}

// One dialog step: ID (click), ID=VALUE (set), ?ID (report), ?clipboard, >ID (point at),
// @X,Y (move the dialog), ?place (report where it stands).
bool ParseDialogStep(const std::string& word, DialogStep* out) {
  if (word == "?place") {
    out->kind = DialogStep::kPlace;
    return true;
  }
  if (!word.empty() && word[0] == '@') {
    size_t comma = word.find(',');
    out->kind = DialogStep::kMove;
    return comma != std::string::npos && ParseInt(word.substr(1, comma - 1), &out->id) &&
           ParseInt(word.substr(comma + 1), &out->value);
  }
  if (!word.empty() && word[0] == '>') {
    out->kind = DialogStep::kPoint;
    return ParseInt(word.substr(1), &out->id);
  }
  if (word == "?clipboard") {
    out->kind = DialogStep::kClipboard;
    return true;
  }
  if (!word.empty() && word[0] == '?') {
    out->kind = DialogStep::kReport;
    return ParseInt(word.substr(1), &out->id);
  }
  size_t eq = word.find('=');
  if (eq != std::string::npos) {
    out->kind = DialogStep::kSet;
    return ParseInt(word.substr(0, eq), &out->id) && ParseInt(word.substr(eq + 1), &out->value);
  }
  out->kind = DialogStep::kClick;
  return ParseInt(word, &out->id);
}

// Whether the words (verb first) make an action that can run.
bool ValidAction(const std::vector<std::string>& w) {
  if (w.empty()) return false;
  const std::string& verb = w[0];
  if (verb == "key" || verb == "keydown" || verb == "keyup") {
    std::vector<int> keys;
    return w.size() == 2 && Keys(w[1], &keys);
  }
  int n = 0;
  if (verb == "type") return w.size() >= 2;
  if (verb == "move") return w.size() == 3 && ParseInt(w[1], &n) && ParseInt(w[2], &n);
  if (verb == "click")
    return w.size() == 1 || (w.size() == 2 && (Upper(w[1]) == "LEFT" || Upper(w[1]) == "RIGHT" || Upper(w[1]) == "MIDDLE"));
  if (verb == "wheel" || verb == "menu" || verb == "command") return w.size() == 2 && ParseInt(w[1], &n);
  if (verb == "capture") return w.size() == 2;
  if (verb == "focus") return w.size() == 2 && (Upper(w[1]) == "IN" || Upper(w[1]) == "OUT");
  if (verb == "state") return w.size() == 1;
  if (verb == "close" || verb == "quit") return w.size() == 1;
  return false;
}

int OnMessageBox(const char* text, UINT type) {
  if (g_boxAnswers.empty()) return 0;
  int a = g_boxAnswers.front();
  g_boxAnswers.pop_front();
  if (a < 0) a = Win32_MessageBoxDefault(type);
  fprintf(stderr, "automation: message box \"%s\" answered %d\n", text, a);
  return a;
}

bool Parse(const std::string& text) {
  std::string all = text;
  for (char& c : all)
    if (c == ';') c = '\n';
  std::stringstream in(all);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::stringstream ls(line);
    std::vector<std::string> w;
    for (std::string s; ls >> s;) w.push_back(s);
    if (w.empty()) continue;
    bool ok = true;
    int dialogId = 0;
    if (w[0] == "dialog" && w.size() >= 3 && ParseInt(w[1], &dialogId)) {
      std::vector<DialogStep> steps;
      for (size_t i = 2; i < w.size() && ok; ++i) {
        DialogStep step;
        ok = ParseDialogStep(w[i], &step);
        steps.push_back(step);
      }
      if (ok) g_dialogAnswers[dialogId].push_back(steps);
    } else if (w[0] == "msgbox" && w.size() == 2) {
      int answer = BoxAnswer(w[1]);
      ok = answer != 0;
      g_boxAnswers.push_back(answer);
    } else if ((w[0] == "at" || w[0] == "after") && w.size() >= 3) {
      Action a;
      if (w[0] == "at") {
        ok = ParseInt(w[1], &a.frame) && a.frame >= 0;
      } else {
        a.relative = w[1][0] == '+';
        ok = ParseSeconds(w[1].substr(a.relative ? 1 : 0), &a.seconds);
      }
      a.words.assign(w.begin() + 2, w.end());
      ok = ok && ValidAction(a.words);
      g_actions.push_back(a);
    } else if (w[0] == "timeout" && w.size() == 2) {
      ok = ParseSeconds(w[1], &g_timeout);
    } else if (w[0] == "framestep" && w.size() == 2) {
      double ms = 0;
      ok = ParseSeconds(w[1], &ms) && ms > 0 && ms <= 1000;
      g_frameStep = ms / 1000.0;
    } else if (w[0] == "seed" && w.size() == 2) {
      char* end = nullptr;
      errno = 0;
      unsigned long long v = strtoull(w[1].c_str(), &end, 10);
      ok = isdigit((unsigned char)w[1][0]) && !errno && !*end && v <= UINT32_MAX;
      g_seed = (uint32_t)v;
      g_hasSeed = ok;
    } else if (w[0] == "frametimes" && w.size() == 2) {
      g_frameTimesPath = w[1];
    } else if (w[0] == "adapter" && w.size() == 2 && w[1] == "no-windowed") {
      g_noWindowed = true;
    } else if (w[0] == "messagebox" && w.size() == 2 && w[1] == "window") {
      g_boxesInWindow = true;
    } else {
      ok = false;
    }
    if (!ok) {
      fprintf(stderr, "automation: line %d does not parse: %s\n", number, line.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

bool Automation_StartScript(const char* text) {
  Automation_Stop();
  if (!text || !Parse(text)) {
    Automation_Stop();
    return false;
  }
  if (!SDL_WasInit(SDL_INIT_TIMER)) SDL_InitSubSystem(SDL_INIT_TIMER);
  g_start = SDL_GetPerformanceCounter();
  Win32_AddPumpHook(OnPump);
  Win32_AddPresentHook(OnPresent);
  // With boxes in the window the answers click their buttons there (AnswerShownBox).
  Win32_SetDialogAnswerer(OnDialog, g_boxesInWindow ? nullptr : OnMessageBox);
  if (g_boxesInWindow) Win32_ShowMessageBoxesHeadless(true);
  // The fixed step replays frame by frame: presents are not held to the display's refresh, and
  // sounds play by the presented frames (a sound's end is the same frame in every run).
  if (g_frameStep > 0) {
    D3D9_SetFramePacing(0);
    DSound_SetSteppedMixing(true);
  }
  if (g_noWindowed) D3D9_SetWindowedRendering(false);
  if (!g_frameTimesPath.empty()) g_frameTimes.reserve(1 << 16);
  // A fixed seed also fixes the calendar: runs that read the time replay alike.
  if (g_hasSeed) {
    const FILETIME start = Win32_FileTimeFromUnix(kReplayCalendarStart, 0);
    Win32_PinCalendarClock(&start);
  }
  g_active = true;
  return true;
}

bool Automation_Requested() {
  const char* file = getenv("KARVO_AUTOMATION");
  return getenv("KARVO_AUTOMATION_SCRIPT") || (file && *file);
}

bool Automation_Start() {
  if (const char* inline_ = getenv("KARVO_AUTOMATION_SCRIPT")) return Automation_StartScript(inline_);
  const char* file = getenv("KARVO_AUTOMATION");
  if (!file || !*file) return false;
  std::ifstream f(file);
  if (!f) {
    fprintf(stderr, "automation: cannot read %s\n", file);
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return Automation_StartScript(ss.str().c_str());
}

void WriteFrameTimes() {
  if (g_frameTimesPath.empty()) return;
  FILE* f = fopen(g_frameTimesPath.c_str(), "w");
  if (!f) {
    fprintf(stderr, "automation: cannot write %s\n", g_frameTimesPath.c_str());
    return;
  }
  for (const FrameTime& t : g_frameTimes) fprintf(f, "%.4f %d\n", t.ms, t.label);
  fclose(f);
  fprintf(stderr, "automation: wrote %zu frame times to %s\n", g_frameTimes.size(), g_frameTimesPath.c_str());
}

void Automation_Stop() {
  if (g_active) {
    WriteFrameTimes();
    ReleaseKeys(true);
    Win32_RemovePumpHook(OnPump);
    Win32_RemovePresentHook(OnPresent);
    Win32_SetDialogAnswerer(nullptr, nullptr);
  }
  if (g_noWindowed) D3D9_SetWindowedRendering(true);
  if (g_hasSeed) Win32_PinCalendarClock(nullptr);
  if (g_boxesInWindow) Win32_ShowMessageBoxesHeadless(false);
  if (g_frameStep > 0) {
    D3D9_SetFramePacing(-1);
    DSound_SetSteppedMixing(false);
  }
  g_noWindowed = false;
  g_boxesInWindow = false;
  g_boxHandled = false;
  g_active = false;
  g_actions.clear();
  g_dialogAnswers.clear();
  g_boxAnswers.clear();
  g_ups.clear();
  g_timeout = -1;
  g_frames = 0;
  g_frameStep = 0;
  g_hasSeed = false;
  g_seed = 0;
  g_frameTimesPath.clear();
  g_frameTimes.clear();
  g_lastPresent = 0;
  g_frameLabel = 0;
}

void Automation_SetClock(double (*seconds)()) { g_clock = seconds; }

int Automation_FrameCount() { return g_frames; }

double Automation_FrameStep() { return g_frameStep; }

bool Automation_RandomSeed(uint32_t* seed) {
  if (!g_hasSeed) return false;
  if (seed) *seed = g_seed;
  return true;
}

void Automation_SetFrameLabel(int label) { g_frameLabel = label; }
