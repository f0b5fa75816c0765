#include "platform/automation/automation.h"

#include <SDL2/SDL.h>
#include <png.h>
#include <unistd.h>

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
#include "platform/win32/dialog.h"
#include "platform/win32/menu.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"

namespace {

struct Action {
  int frame = -1;        // at FRAME
  double seconds = -1;   // after SECONDS
  bool relative = false; // after +SECONDS: counted from the previous action's run
  std::vector<std::string> words;
  bool done = false;
};

struct PendingUp {
  std::vector<int> scancodes;  // released in reverse order
  int frame;
  Uint32 ticks;
};

bool g_active = false;
std::vector<Action> g_actions;
std::map<int, std::deque<std::vector<int>>> g_dialogAnswers;
std::deque<int> g_boxAnswers;
double g_timeout = -1;
Uint64 g_start = 0;
int g_frames = 0;
std::vector<PendingUp> g_ups;
double g_lastRun = 0;  // Elapsed() when the last action ran

double Elapsed() {
  return (double)(SDL_GetPerformanceCounter() - g_start) / (double)SDL_GetPerformanceFrequency();
}

std::string Upper(std::string s) {
  for (char& c : s) c = (char)toupper((unsigned char)c);
  return s;
}

int Scancode(const std::string& name) {
  std::string n = Upper(name);
  if (n == "ENTER" || n == "RETURN") return SDL_SCANCODE_RETURN;
  if (n == "ALT") return SDL_SCANCODE_LALT;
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
  return atoi(w.c_str());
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
  Uint32 now = SDL_GetTicks();
  for (auto it = g_ups.begin(); it != g_ups.end();) {
    if (all || g_frames >= it->frame || (Sint32)(now - it->ticks) >= 0) {
      for (auto k = it->scancodes.rbegin(); k != it->scancodes.rend(); ++k) Win32_InjectKey(*k, false);
      it = g_ups.erase(it);
    } else {
      ++it;
    }
  }
}

// Runs an action; `device` is set when it runs right before a present.
void Perform(const Action& a, void* device) {
  const auto& w = a.words;
  const std::string verb = w.empty() ? "" : w[0];
  g_lastRun = Elapsed();
  fprintf(stderr, "automation: frame %d: %s\n", g_frames, verb.c_str());
  if (verb == "key" || verb == "keydown" || verb == "keyup") {
    std::vector<int> keys;
    if (w.size() < 2 || !Keys(w[1], &keys)) return;
    if (verb != "keyup")
      for (int k : keys) Win32_InjectKey(k, true);
    if (verb == "keyup")
      for (auto k = keys.rbegin(); k != keys.rend(); ++k) Win32_InjectKey(*k, false);
    if (verb == "key") g_ups.push_back(PendingUp{keys, g_frames + 2, SDL_GetTicks() + 100});
  } else if (verb == "type" && w.size() >= 2) {
    std::string text = w[1];
    for (size_t i = 2; i < w.size(); ++i) text += " " + w[i];
    Win32_InjectText(text.c_str());
  } else if (verb == "move" && w.size() >= 3) {
    Win32_InjectMouseMove(atoi(w[1].c_str()), atoi(w[2].c_str()));
  } else if (verb == "click") {
    int button = w.size() >= 2 && Upper(w[1]) == "RIGHT" ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
    Win32_InjectMouseButton(button, true);
    Win32_InjectMouseButton(button, false);
  } else if (verb == "wheel" && w.size() >= 2) {
    Win32_InjectWheel(atoi(w[1].c_str()));
  } else if (verb == "menu" && w.size() >= 2) {
    HWND h = GetForegroundWindow();
    if (!Win32_ChooseMenuItem(h, (UINT)atoi(w[1].c_str())))
      fprintf(stderr, "automation: menu item %s could not be chosen\n", w[1].c_str());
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
    // Waits for the action before it in the script.
    size_t i = (size_t)(&a - g_actions.data());
    if (i > 0 && !g_actions[i - 1].done) return false;
    return Elapsed() >= g_lastRun + a.seconds;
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

void OnPresent(HWND, void* device) {
  ++g_frames;
  for (Action& a : g_actions) {
    bool due = a.frame >= 0 ? Due(a, true) : (IsCapture(a) && Due(a, false));
    if (!due) continue;
    a.done = true;
    Perform(a, device);
  }
}

bool OnDialog(int id, int* clicks, int* count) {
  auto it = g_dialogAnswers.find(id);
  if (it == g_dialogAnswers.end() || it->second.empty()) return false;
  std::vector<int> c = it->second.front();
  it->second.pop_front();
  *count = 0;
  for (int v : c)
    if (*count < 16) clicks[(*count)++] = v;
  fprintf(stderr, "automation: dialog %d answered\n", id);
  return true;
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
    if (w[0] == "dialog" && w.size() >= 3) {
      std::vector<int> clicks;
      for (size_t i = 2; i < w.size(); ++i) clicks.push_back(atoi(w[i].c_str()));
      g_dialogAnswers[atoi(w[1].c_str())].push_back(clicks);
    } else if (w[0] == "msgbox" && w.size() == 2) {
      g_boxAnswers.push_back(BoxAnswer(w[1]));
    } else if ((w[0] == "at" || w[0] == "after") && w.size() >= 3) {
      Action a;
      if (w[0] == "at") {
        a.frame = atoi(w[1].c_str());
      } else {
        a.relative = w[1][0] == '+';
        a.seconds = atof(w[1].c_str() + (a.relative ? 1 : 0));
      }
      a.words.assign(w.begin() + 2, w.end());
      g_actions.push_back(a);
    } else if (w[0] == "timeout" && w.size() == 2) {
      g_timeout = atof(w[1].c_str());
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
  Win32_SetDialogAnswerer(OnDialog, OnMessageBox);
  g_active = true;
  return true;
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

void Automation_Stop() {
  if (g_active) {
    ReleaseKeys(true);
    Win32_RemovePumpHook(OnPump);
    Win32_RemovePresentHook(OnPresent);
    Win32_SetDialogAnswerer(nullptr, nullptr);
  }
  g_active = false;
  g_actions.clear();
  g_dialogAnswers.clear();
  g_boxAnswers.clear();
  g_ups.clear();
  g_timeout = -1;
  g_frames = 0;
  g_lastRun = 0;
}

int Automation_FrameCount() { return g_frames; }
