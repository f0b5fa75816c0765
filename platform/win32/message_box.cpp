// Message boxes (dialog.h): MessageBoxA drawn in the game window with Dear ImGui, else the
// system's (SDL's) message box, else a window of its own.
//
// In the game window the box is an overlay of the picture the device presents, like the menu
// bar: it has its own ImGui context on the device's GL context and draws into the back buffer
// right before the present (Win32_BeforePresent), in picture coordinates. While it shows, its
// modal loop pumps the events (the box takes the window's input) and has the device present
// the last picture again with the box over it (Win32_RepeatPicture); the program's frames and
// its window messages wait until the box is answered.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/dialog.h"
#include "platform/win32/imgui_host.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/sdl_window.h"

namespace {

constexpr float kBoxFontSize = 16.0f;
constexpr float kButtonWidth = 96.0f;
constexpr int kButtonSets[6][3] = {{IDOK, 0, 0},          {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
                                   {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},  {IDRETRY, IDCANCEL, 0}};
// The buttons' words as the system of a Japanese player shows them (UTF-8), with the keys
// that answer them.
const char* const kButtonNames[8] = {"", "OK", "キャンセル", "中止(A)", "再試行(R)", "無視(I)", "はい(Y)", "いいえ(N)"};

struct Buttons {
  int ids[3] = {};
  int count = 0;
  int def = 0;  // the default button's id
};

Buttons ButtonsOf(UINT type) {
  Buttons b;
  UINT set = type & MB_TYPEMASK;
  if (set > 5) set = 0;
  for (int id : kButtonSets[set])
    if (id) b.ids[b.count++] = id;
  b.def = Win32_MessageBoxDefault(type);
  return b;
}

bool Has(const Buttons& b, int id) {
  for (int i = 0; i < b.count; ++i)
    if (b.ids[i] == id) return true;
  return false;
}

// What Esc answers: Cancel, else No, else the only button; 0 for none.
int EscapeAnswer(const Buttons& b) {
  if (Has(b, IDCANCEL)) return IDCANCEL;
  if (Has(b, IDNO)) return IDNO;
  return b.count == 1 ? b.ids[0] : 0;
}

std::string ToUtf8(const char* cp932) {
  std::string out;
  if (!cp932) return out;
  if (!Win32_Cp932ToUtf8(cp932, &out)) out = cp932;
  return out;
}

// The box shown in a game window.
struct ShownBox {
  bool active = false;
  HWND window = nullptr;
  std::string text, caption;  // UTF-8
  UINT type = 0;
  Buttons buttons;
  int focus = 0;          // index of the button Enter and Space press
  int pressed = -1;       // index of the button the left mouse button went down on
  bool buttonsDown[8] = {};  // mouse buttons that went down while the box showed (SDL numbers)
  int answer = 0;
  int drawn = 0;
  float pointerX = -1, pointerY = -1;  // picture coordinates
  float pictureScaleX = 1, pictureScaleY = 1;  // client = picture * scale
  ImVec2 rects[3][2] = {};  // the buttons in picture coordinates, once drawn
};
ShownBox g_box;

// The ImGui context of the overlay, made on the device's GL context at its first drawing.
struct Overlay {
  ImGuiContext* context = nullptr;
  SDL_GLContext gl = nullptr;
  bool ready = false;
};
Overlay g_overlay;

bool g_headless = false;  // Win32_ShowMessageBoxesHeadless

int ButtonAt(float x, float y) {
  if (g_box.drawn == 0) return -1;
  for (int i = 0; i < g_box.buttons.count; ++i) {
    const ImVec2* r = g_box.rects[i];
    if (x >= r[0].x && x < r[1].x && y >= r[0].y && y < r[1].y) return i;
  }
  return -1;
}

void PointerToPicture(int windowX, int windowY) {
  const POINT c = Win32_WindowPointToClient(g_box.window, windowX, windowY);
  g_box.pointerX = (float)c.x / g_box.pictureScaleX;
  g_box.pointerY = (float)c.y / g_box.pictureScaleY;
}

void OnKey(const SDL_KeyboardEvent& k) {
  const int count = g_box.buttons.count;
  switch (k.keysym.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      // Alt+Enter is the full-screen switch, not the box's Enter.
      if (Win32_IsAltKeystroke(k.keysym.scancode)) break;
      g_box.answer = g_box.buttons.ids[g_box.focus];
      break;
    case SDL_SCANCODE_SPACE:
      g_box.answer = g_box.buttons.ids[g_box.focus];
      break;
    case SDL_SCANCODE_ESCAPE:
      g_box.answer = EscapeAnswer(g_box.buttons);
      break;
    case SDL_SCANCODE_Y:
      if (Has(g_box.buttons, IDYES)) g_box.answer = IDYES;
      break;
    case SDL_SCANCODE_N:
      if (Has(g_box.buttons, IDNO)) g_box.answer = IDNO;
      break;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_UP:
      g_box.focus = (g_box.focus + count - 1) % count;
      break;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_DOWN:
      g_box.focus = (g_box.focus + 1) % count;
      break;
    case SDL_SCANCODE_TAB:
      g_box.focus = (k.keysym.mod & KMOD_SHIFT) ? (g_box.focus + count - 1) % count : (g_box.focus + 1) % count;
      break;
    default:
      break;
  }
}

bool EnsureOverlay() {
  SDL_GLContext gl = SDL_GL_GetCurrentContext();
  if (!gl) return false;
  if (g_overlay.context) return g_overlay.gl == gl && g_overlay.ready;
  ImGuiContext* prev = ImGui::GetCurrentContext();
  g_overlay.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(g_overlay.context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.WindowBorderSize = 1;
  style.WindowPadding = ImVec2(16, 12);
  style.ItemSpacing = ImVec2(10, 14);
  ImGuiHost_AddFonts(kBoxFontSize);
  g_overlay.ready = ImGui_ImplOpenGL3_Init("#version 330 core");
  g_overlay.gl = gl;
  ImGui::SetCurrentContext(prev);
  return g_overlay.ready;
}

// The modal loop of a box in the game window; false when the window shows no picture (the box
// was never shown), else true with the answer.
bool ShowInWindow(HWND window, const std::string& text, const std::string& caption, UINT type, int* answer) {
  if (g_box.active) return false;  // one box at a time in a window; a second asks elsewhere
  g_box = ShownBox{};
  g_box.active = true;
  g_box.window = window;
  g_box.text = text;
  g_box.caption = caption;
  g_box.type = type;
  g_box.buttons = ButtonsOf(type);
  for (int i = 0; i < g_box.buttons.count; ++i)
    if (g_box.buttons.ids[i] == g_box.buttons.def) g_box.focus = i;
  // The pointer where it stands now, in picture coordinates once the first drawing knows them.
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  g_box.pointerX = (float)p.x;
  g_box.pointerY = (float)p.y;
  bool shown = false;
  while (!g_box.answer) {
    Win32_PumpEvents();
    if (g_box.answer) break;
    if (Win32_TerminationRequested()) {
      g_box.answer = EscapeAnswer(g_box.buttons);
      if (!g_box.answer) g_box.answer = g_box.buttons.def;
      break;
    }
    if (!IsWindow(window) || !Win32_RepeatPicture(window) || g_box.drawn == 0) {
      if (!shown) {
        g_box = ShownBox{};
        return false;
      }
      g_box.answer = g_box.buttons.def;  // the window or its device went away meanwhile
      break;
    }
    shown = true;
    SDL_Delay(10);
  }
  *answer = g_box.answer;
  g_box = ShownBox{};
  // The game draws its picture again without the box.
  if (IsWindow(window)) InvalidateRect(window, nullptr, FALSE);
  return true;
}

// A window of its own for the box, drawn with ImGui (no game window, no system message box).
int ShowInOwnWindow(const std::string& text, const std::string& caption, UINT type) {
  const Buttons buttons = ButtonsOf(type);
  int sw = 0, sh = 0;
  Win32_GetScreenSize(&sw, &sh);
  const int width = 420, height = 170;
  ImGuiHost* host = ImGuiHost_Create(caption.c_str(), (sw - width) / 2, (sh - height) / 2, width, height);
  if (!host) return buttons.def;
  g_box = ShownBox{};
  int answer = 0;
  while (!answer) {
    // The host's own events reach it through the dialogs' event path (ImGuiHost_HandleEvent).
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      Win32_NoteKeystroke(&e);
      ImGuiHost_HandleEvent(host, &e);
    }
    if (Win32_TerminationRequested()) {
      answer = EscapeAnswer(buttons);
      if (!answer) answer = buttons.def;
      break;
    }
    if (ImGuiHost_CloseRequested(host)) {
      answer = EscapeAnswer(buttons);
      if (answer) break;
    }
    if (!ImGuiHost_BeginFrame(host)) break;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##box", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PushTextWrapPos(io.DisplaySize.x - 16);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::SetCursorPosY(io.DisplaySize.y - 44);
    ImGui::SetCursorPosX(io.DisplaySize.x - (kButtonWidth + 10) * (float)buttons.count - 6);
    for (int i = 0; i < buttons.count; ++i) {
      if (i) ImGui::SameLine();
      if (ImGui::Button(kButtonNames[buttons.ids[i]], ImVec2(kButtonWidth, 0))) answer = buttons.ids[i];
    }
    if (!answer && ImGuiHost_EnterPressed()) answer = buttons.def;
    if (!answer && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) answer = EscapeAnswer(buttons);
    ImGui::End();
    ImGuiHost_EndFrame(host);
    SDL_Delay(10);
  }
  ImGuiHost_Destroy(host);
  return answer ? answer : buttons.def;
}

// The window to draw a box in: the owner when it is a window of ours on the screen, else the
// foreground window.
HWND PictureWindow(HWND owner) {
  if (owner && IsWindow(owner) && Win32_GetSDLWindow(owner)) return owner;
  HWND fore = GetForegroundWindow();
  return fore && Win32_GetSDLWindow(fore) ? fore : nullptr;
}

}  // namespace

int Win32_MessageBoxDefault(UINT type) {
  UINT set = type & MB_TYPEMASK;
  if (set > 5) set = 0;
  UINT def = (type & MB_DEFMASK) >> 8;
  if (def > 2 || !kButtonSets[set][def]) def = 0;
  return kButtonSets[set][def];
}

void Win32_ShowMessageBoxesHeadless(bool on) { g_headless = on; }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string t = ToUtf8(text ? text : ""), c = ToUtf8(caption ? caption : "");
  if (MESSAGEBOX_ANSWER_FN answerer = Win32_MessageBoxAnswerer()) {
    if (int a = answerer(t.c_str(), type)) return a;
  }
  const int def = Win32_MessageBoxDefault(type);
  const bool display = !Win32_NoDisplay();
  if (display || g_headless) {
    if (HWND window = PictureWindow(owner)) {
      int answer = 0;
      if (ShowInWindow(window, t, c, type, &answer)) return answer;
    }
  }
  if (!display) return def;
  const Buttons buttons = ButtonsOf(type);
  SDL_MessageBoxButtonData data[3];
  for (int i = 0; i < buttons.count; ++i) {
    const int id = buttons.ids[i];
    Uint32 flags = 0;
    if (id == def) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (id == EscapeAnswer(buttons)) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data[i] = SDL_MessageBoxButtonData{flags, id, kButtonNames[id]};
  }
  SDL_MessageBoxData box{};
  const UINT icon = type & 0xF0;
  box.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
              : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                       : SDL_MESSAGEBOX_INFORMATION;
  box.title = c.c_str();
  box.message = t.c_str();
  box.numbuttons = buttons.count;
  box.buttons = data;
  int hit = 0;
  if (SDL_ShowMessageBox(&box, &hit) == 0 && hit > 0) return hit;
  // The system's box could not be shown (a desktop without the programs it needs).
  return ShowInOwnWindow(t, c, type);
}

bool Win32_MessageBoxShown(const char** textUtf8, UINT* type, int* timesDrawn) {
  if (!g_box.active || g_box.drawn == 0) return false;
  if (textUtf8) *textUtf8 = g_box.text.c_str();
  if (type) *type = g_box.type;
  if (timesDrawn) *timesDrawn = g_box.drawn;
  return true;
}

const char* Win32_MessageBoxButtonText(int id) { return id >= IDOK && id <= IDNO ? kButtonNames[id] : ""; }

bool Win32_MessageBoxButtonRect(int id, RECT* rect) {
  if (!g_box.active || g_box.drawn == 0 || !rect) return false;
  for (int i = 0; i < g_box.buttons.count; ++i) {
    if (g_box.buttons.ids[i] != id) continue;
    const ImVec2* r = g_box.rects[i];
    *rect = RECT{(LONG)(r[0].x * g_box.pictureScaleX), (LONG)(r[0].y * g_box.pictureScaleY),
                 (LONG)(r[1].x * g_box.pictureScaleX), (LONG)(r[1].y * g_box.pictureScaleY)};
    return true;
  }
  return false;
}

bool Win32_MessageBoxHandleEvent(const SDL_Event* e) {
  if (!g_box.active) return false;
  auto* sdl = static_cast<SDL_Window*>(Win32_GetSDLWindow(g_box.window));
  const Uint32 boxWindow = sdl ? SDL_GetWindowID(sdl) : 0;
  switch (e->type) {
    case SDL_KEYDOWN:
      // Every key is the box's while it shows.
      OnKey(e->key);
      return true;
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
      return true;
    case SDL_KEYUP:
      // Key releases pass: a key held when the box came up (Alt of Alt+F4) must not stay down.
      return false;
    case SDL_MOUSEMOTION:
      if (e->motion.windowID != boxWindow) return false;
      PointerToPicture(e->motion.x, e->motion.y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e->button.windowID != boxWindow) return false;
      const int b = e->button.button < 8 ? e->button.button : 0;
      PointerToPicture(e->button.x, e->button.y);
      if (e->type == SDL_MOUSEBUTTONDOWN) {
        g_box.buttonsDown[b] = true;
        if (e->button.button == SDL_BUTTON_LEFT) g_box.pressed = ButtonAt(g_box.pointerX, g_box.pointerY);
        return true;
      }
      // A release whose press came before the box belongs to the window.
      if (!g_box.buttonsDown[b]) return false;
      g_box.buttonsDown[b] = false;
      if (e->button.button == SDL_BUTTON_LEFT) {
        const int at = ButtonAt(g_box.pointerX, g_box.pointerY);
        if (at >= 0 && at == g_box.pressed) g_box.answer = g_box.buttons.ids[at];
        g_box.pressed = -1;
      }
      return true;
    }
    case SDL_MOUSEWHEEL:
      return e->wheel.windowID == boxWindow;
    case SDL_WINDOWEVENT:
      // The window's close box does nothing while the box asks.
      return e->window.windowID == boxWindow && e->window.event == SDL_WINDOWEVENT_CLOSE;
    default:
      return false;
  }
}

void Win32_DrawMessageBox(HWND window) {
  if (!g_box.active || window != g_box.window) return;
  if (!EnsureOverlay()) return;
  int pw = 0, ph = 0;
  if (!ImGuiHost_BoundTargetSize(&pw, &ph)) return;
  RECT client{};
  GetClientRect(window, &client);
  const float scaleX = client.right > 0 ? (float)client.right / (float)pw : 1.0f;
  const float scaleY = client.bottom > 0 ? (float)client.bottom / (float)ph : 1.0f;
  if (g_box.drawn == 0) {
    // The pointer noted at the start was in client coordinates.
    g_box.pointerX /= scaleX;
    g_box.pointerY /= scaleY;
  }
  g_box.pictureScaleX = scaleX;
  g_box.pictureScaleY = scaleY;

  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(g_overlay.context);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2((float)pw, (float)ph);
  io.DisplayFramebufferScale = ImVec2(1, 1);
  io.DeltaTime = 1.0f / 60.0f;
  // The pointer only lights the button under it; presses are the box's own (above).
  io.MousePos = ImVec2(g_box.pointerX, g_box.pointerY);
  GLint rowLength = 0, alignment = 4;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  const float textWidth = std::min((float)pw * 0.7f, 520.0f);
  ImGui::SetNextWindowPos(ImVec2((float)pw * 0.5f, (float)ph * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(std::min((float)pw, 300.0f), 0), ImVec2((float)pw, (float)ph));
  const std::string title = (g_box.caption.empty() ? std::string(" ") : g_box.caption) + "##messagebox";
  ImGui::Begin(title.c_str(), nullptr,
               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + textWidth);
  ImGui::TextUnformatted(g_box.text.c_str());
  ImGui::PopTextWrapPos();
  // The buttons in a row at the right.
  const float row = (kButtonWidth + ImGui::GetStyle().ItemSpacing.x) * (float)g_box.buttons.count -
                    ImGui::GetStyle().ItemSpacing.x;
  const float avail = std::max(ImGui::GetContentRegionAvail().x, textWidth);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, avail - row));
  for (int i = 0; i < g_box.buttons.count; ++i) {
    if (i) ImGui::SameLine();
    const bool focused = i == g_box.focus;
    if (focused) ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.10f, 0.35f, 0.85f, 1.0f));
    if (focused) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
    ImGui::Button(kButtonNames[g_box.buttons.ids[i]], ImVec2(kButtonWidth, 0));
    if (focused) {
      ImGui::PopStyleVar();
      ImGui::PopStyleColor();
    }
    g_box.rects[i][0] = ImGui::GetItemRectMin();
    g_box.rects[i][1] = ImGui::GetItemRectMax();
  }
  ImGui::End();
  ImGui::Render();
  ImGuiHost_FlipDrawData(ImGui::GetDrawData(), (float)ph);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  ImGui::SetCurrentContext(prev);
  ++g_box.drawn;
}

void Win32_MessageBoxShutdown() {
  if (!g_overlay.context) return;
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(g_overlay.context);
  if (g_overlay.ready) {
    // The renderer's GL objects belong to the device's context; when it is not current, a
    // small hidden GL window makes it current for this.
    SDL_Window* prevWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext prevGl = SDL_GL_GetCurrentContext();
    SDL_Window* helper = nullptr;
    bool current = prevGl == g_overlay.gl;
    if (!current) {
      helper = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      current = helper && SDL_GL_MakeCurrent(helper, g_overlay.gl) == 0;
    }
    if (current) ImGui_ImplOpenGL3_Shutdown();
    if (helper) {
      if (prevGl) SDL_GL_MakeCurrent(prevWindow, prevGl);
      else SDL_GL_MakeCurrent(helper, nullptr);
      SDL_DestroyWindow(helper);
    }
  }
  ImGui::DestroyContext(g_overlay.context);
  ImGui::SetCurrentContext(prev == g_overlay.context ? nullptr : prev);
  g_overlay = Overlay{};
}
