// The menu bar of a window, drawn with Dear ImGui over the top rows of the device's picture.
//
// The bar has its own ImGui context on the device's GL context (the one current when the
// device is about to present). It draws into the framebuffer the device has bound, whose colour
// attachment is the render target of the frame (the back buffer); the back buffer keeps the top
// row of the picture at GL row 0, so the draw lists are turned upside down before rendering.
//
// Input: the pointer and button events of the window are queued as they come and handed to
// ImGui one button change per drawn frame (ImGui 1.86 reads the button state once a frame, so a
// press and release that arrive together would otherwise be lost). Pointer coordinates are
// taken from the window to the picture (full screen shows the picture scaled between bars).
// While a pop-up is open the bar takes every pointer event, as the system's menu loop does.
//
// A pop-up opens on the first click whenever it is asked for: the bar's window never takes the
// focus when it appears (ImGui closes every pop-up outside the window it focuses, so a bar drawn
// for the first time would close the pop-up opened in the same frame), and a bar that was not
// part of the last drawn frame while no pop-up is open is laid out by a frame of its own first,
// without new input (ImGui finds the window under the pointer among the windows of the frame
// before, so a press in the frame that first shows the bar would otherwise fall on nothing).
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/win32/imgui_host.h"
#include "platform/win32/menu.h"
#include "platform/win32/menu_internal.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"

namespace {

constexpr float kBarFontSize = 13.0f;
constexpr int kSettleFrames = 4;  // frames drawn after an input event (hover, pop-up opening)
constexpr int kDefaultPictureWidth = 800;
constexpr int kDefaultPictureHeight = 600;

struct PointerEvent {
  bool button;  // false: a move
  int index;    // ImGui button index
  bool down;
  float x, y;   // picture coordinates
};

struct ItemRect {
  MenuObject* menu;
  size_t index;
  RECT rect;
};

struct BarState {
  ImGuiContext* context = nullptr;
  SDL_GLContext gl = nullptr;
  bool backendReady = false;
  HWND window = nullptr;
  float pointerX = -1, pointerY = -1;
  bool buttonDown[3] = {};
  std::deque<PointerEvent> pending;
  int settle = 0;
  bool inLoop = false;
  std::vector<MenuObject*> open;      // pop-ups open at the last drawn frame
  std::vector<MenuObject*> openNow;   // pop-ups open in the frame being drawn
  MenuObject* hoveredMenu = nullptr;
  UINT hoveredKey = 0xFFFFFFFFu;
  UINT chosen = 0;
  bool haveChosen = false;
  int pictureWidth = kDefaultPictureWidth;
  int pictureHeight = kDefaultPictureHeight;
  std::vector<ItemRect> rects;  // where the items were drawn (tests)
  Uint32 lastTicks = 0;
  // A pop-up menu tracked at a point (TrackPopupMenu) over the picture of `window`.
  MenuObject* tracked = nullptr;
  float trackX = 0, trackY = 0;  // picture coordinates
  float pivotX = 0, pivotY = 0;  // the point's place on the pop-up (0 left/top, 0.5 centre, 1 right/bottom)
  bool trackOpening = false;     // opened by the next drawn frame
  bool barDrawn = false;         // the bar was part of the last drawn frame
};

BarState g_bar;

HWND WindowOf(Uint32 sdlId) {
  SDL_Window* w = SDL_GetWindowFromID(sdlId);
  return w ? static_cast<HWND>(SDL_GetWindowData(w, "karvo.hwnd")) : nullptr;
}

// Client coordinates to picture coordinates (the same unless a window's size differs from its
// picture's).
void ClientToPicture(HWND h, int x, int y, float* px, float* py) {
  RECT c{};
  GetClientRect(h, &c);
  *px = c.right > 0 ? (float)x * (float)g_bar.pictureWidth / (float)c.right : (float)x;
  *py = c.bottom > 0 ? (float)y * (float)g_bar.pictureHeight / (float)c.bottom : (float)y;
}

// SDL window coordinates to picture coordinates.
void ToPicture(HWND h, int x, int y, float* px, float* py) {
  const POINT c = Win32_WindowPointToClient(h, x, y);
  ClientToPicture(h, c.x, c.y, px, py);
}

bool PopupOpen() { return !g_bar.open.empty() || !g_bar.openNow.empty() || g_bar.tracked; }

bool Tracking(HWND h) { return g_bar.tracked && h == g_bar.window; }

void EnterLoop(HWND h) {
  if (g_bar.inLoop) return;
  g_bar.inLoop = true;
  g_bar.hoveredMenu = nullptr;
  g_bar.hoveredKey = 0xFFFFFFFFu;
  SendMessageA(h, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageA(h, WM_INITMENU, (WPARAM)GetMenu(h), 0);
}

void ExitLoop(HWND h) {
  if (!g_bar.inLoop) return;
  g_bar.inLoop = false;
  SendMessageA(h, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  SendMessageA(h, WM_EXITMENULOOP, FALSE, 0);
  if (g_bar.haveChosen) PostMessageA(h, WM_COMMAND, MAKEWPARAM(g_bar.chosen, 0), 0);
  g_bar.haveChosen = false;
}

void NoteRect(MenuObject* m, size_t index) {
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  g_bar.rects.push_back(ItemRect{m, index, RECT{(LONG)a.x, (LONG)a.y, (LONG)b.x, (LONG)b.y}});
}

void NoteHover(HWND h, MenuObject* m, size_t index) {
  if (!g_bar.inLoop || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  const MenuEntry& it = m->items[index];
  UINT key = it.sub ? (UINT)index : it.id;
  if (g_bar.hoveredMenu == m && g_bar.hoveredKey == key) return;
  g_bar.hoveredMenu = m;
  g_bar.hoveredKey = key;
  UINT flags = MF_HILITE | MF_MOUSESELECT;
  if (it.sub) flags |= MF_POPUP;
  if (it.grayed) flags |= MF_GRAYED;
  if (it.checked) flags |= MF_CHECKED;
  SendMessageA(h, WM_MENUSELECT, MAKEWPARAM(key, flags), (LPARAM)m);
}

void DrawItems(HWND h, MenuObject* m);

// A pop-up entry; its pop-up is initialised by the window the frame it opens.
void DrawPopupEntry(HWND h, MenuObject* parent, size_t index, bool onBar) {
  MenuEntry& it = parent->items[index];
  MenuObject* sub = it.sub;
  std::string label = Win32_MenuDisplayText(it.text) + "##" + std::to_string(index);
  bool opened = ImGui::BeginMenu(label.c_str(), !it.grayed);
  NoteRect(parent, index);
  if (!onBar) NoteHover(h, parent, index);
  if (!opened) return;
  if (!Win32_Menu(reinterpret_cast<HMENU>(sub))) {
    ImGui::EndMenu();
    return;
  }
  g_bar.openNow.push_back(sub);
  if (std::find(g_bar.open.begin(), g_bar.open.end(), sub) == g_bar.open.end()) {
    EnterLoop(h);
    SendMessageA(h, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM(index, 0));
  }
  DrawItems(h, sub);
  ImGui::EndMenu();
}

void DrawItems(HWND h, MenuObject* m) {
  // Indexes, not iterators: the window may relabel items while they are drawn.
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuEntry& it = m->items[i];
    if (it.separator) {
      ImGui::Separator();
      continue;
    }
    if (it.sub) {
      DrawPopupEntry(h, m, i, false);
      continue;
    }
    std::string text = Win32_MenuDisplayText(it.text);
    std::string shortcut;
    size_t tab = text.find('\t');
    if (tab != std::string::npos) {
      shortcut = text.substr(tab + 1);
      text.resize(tab);
    }
    text += "##" + std::to_string(i);
    bool clicked = ImGui::MenuItem(text.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), it.checked,
                                   !it.grayed);
    NoteRect(m, i);
    NoteHover(h, m, i);
    if (clicked && !it.grayed) {
      g_bar.chosen = it.id;
      g_bar.haveChosen = true;
    }
  }
}

// The menu bar along the top of the picture, as ImGui's main menu bar, but its window does not
// take the focus when it appears. Ended with ImGui::EndMainMenuBar.
bool BeginBar() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiStyle& style = g.Style;
  g.NextWindowData.MenuBarOffsetMinVal =
      ImVec2(style.DisplaySafeAreaPadding.x, std::max(style.DisplaySafeAreaPadding.y - style.FramePadding.y, 0.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoFocusOnAppearing;
  const bool open = ImGui::BeginViewportSideBar("##MainMenuBar", ImGui::GetMainViewport(), ImGuiDir_Up,
                                                ImGui::GetFrameHeight(), flags);
  g.NextWindowData.MenuBarOffsetMinVal = ImVec2(0.0f, 0.0f);
  if (!open) {
    ImGui::End();
    return false;
  }
  ImGui::BeginMenuBar();
  return true;
}

bool EnsureContext() {
  SDL_GLContext gl = SDL_GL_GetCurrentContext();
  if (!gl) return false;
  if (g_bar.context && g_bar.gl != gl) return false;  // another GL context: not ours to draw in
  if (g_bar.context) return true;
  ImGuiContext* prev = ImGui::GetCurrentContext();
  g_bar.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(g_bar.context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.FramePadding.y = ((float)kMenuBarHeight - kBarFontSize) * 0.5f;
  style.WindowRounding = 0;
  style.PopupRounding = 0;
  style.WindowBorderSize = 1;
  style.PopupBorderSize = 1;
  ImGuiHost_AddFonts(kBarFontSize);
  g_bar.backendReady = ImGui_ImplOpenGL3_Init("#version 330 core");
  g_bar.gl = gl;
  ImGui::SetCurrentContext(prev);
  return g_bar.backendReady;
}

// Hands queued input to ImGui: moves up to the first button change, which ends the batch.
void FeedInput(ImGuiIO& io) {
  while (!g_bar.pending.empty()) {
    PointerEvent e = g_bar.pending.front();
    g_bar.pending.pop_front();
    io.MousePos = ImVec2(e.x, e.y);
    if (e.button) {
      io.MouseDown[e.index] = e.down;
      break;
    }
  }
}

void Reset(HWND h) {
  if (g_bar.inLoop && h && IsWindow(h)) {
    g_bar.haveChosen = false;
    ExitLoop(h);
  }
  g_bar.inLoop = false;
  g_bar.open.clear();
  g_bar.openNow.clear();
  g_bar.pending.clear();
  g_bar.haveChosen = false;
  g_bar.tracked = nullptr;
  if (g_bar.context) {
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(g_bar.context);
    ImGui::ClosePopupsOverWindow(nullptr, false);
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    for (bool& d : ImGui::GetIO().MouseDown) d = false;
    ImGui::SetCurrentContext(prev);
  }
}

}  // namespace

bool Win32_MenuBarWantsMouse(HWND window) {
  if (!window || !GetMenu(window)) return false;
  if (window == g_bar.window && PopupOpen()) return true;
  return window == g_bar.window && g_bar.pointerY >= 0 && g_bar.pointerY < (float)kMenuBarHeight;
}

bool Win32_MenuHandleEvent(const SDL_Event* e) {
  Uint32 id = 0;
  switch (e->type) {
    case SDL_MOUSEMOTION: id = e->motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = e->button.windowID; break;
    case SDL_MOUSEWHEEL: id = e->wheel.windowID; break;
    case SDL_KEYDOWN: id = e->key.windowID; break;
    default: return false;
  }
  HWND h = WindowOf(id);
  if (!h) return false;
  if (!GetMenu(h) && !Tracking(h)) {
    // The pointer is followed without a menu too: a menu attached on a move (full screen, top
    // row) shows at the next frame.
    if (e->type == SDL_MOUSEMOTION && (h == g_bar.window || !g_bar.inLoop)) {
      g_bar.window = h;
      ToPicture(h, e->motion.x, e->motion.y, &g_bar.pointerX, &g_bar.pointerY);
    }
    return false;
  }
  if (h != g_bar.window) {
    Reset(g_bar.window);
    g_bar.window = h;
  }
  bool open = PopupOpen();
  switch (e->type) {
    case SDL_MOUSEMOTION: {
      float x, y;
      ToPicture(h, e->motion.x, e->motion.y, &x, &y);
      g_bar.pointerX = x;
      g_bar.pointerY = y;
      bool inBar = y >= 0 && y < (float)kMenuBarHeight;
      if (!open && !inBar) {
        // Leaving the bar: one more frame draws it away.
        if (!g_bar.pending.empty() || g_bar.settle > 0) g_bar.pending.push_back(PointerEvent{false, 0, false, x, y});
        return false;
      }
      g_bar.pending.push_back(PointerEvent{false, 0, false, x, y});
      g_bar.settle = kSettleFrames;
      InvalidateRect(h, nullptr, FALSE);
      return open;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int index = e->button.button == SDL_BUTTON_LEFT ? 0 : e->button.button == SDL_BUTTON_RIGHT ? 1
                  : e->button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      float x, y;
      ToPicture(h, e->button.x, e->button.y, &x, &y);
      g_bar.pointerX = x;
      g_bar.pointerY = y;
      bool inBar = y >= 0 && y < (float)kMenuBarHeight;
      bool down = e->type == SDL_MOUSEBUTTONDOWN;
      if (index < 0) return open;
      // A release whose press the bar took belongs to the bar.
      bool ours = open || inBar || (!down && g_bar.buttonDown[index]);
      if (!ours) return false;
      g_bar.buttonDown[index] = down;
      g_bar.pending.push_back(PointerEvent{true, index, down, x, y});
      g_bar.settle = kSettleFrames;
      InvalidateRect(h, nullptr, FALSE);
      // Pressed on the bar: the game does not see it (the press opens a menu).
      return true;
    }
    case SDL_MOUSEWHEEL:
      return open;
    case SDL_KEYDOWN:
      if (open && e->key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        if (g_bar.context) {
          ImGuiContext* prev = ImGui::GetCurrentContext();
          ImGui::SetCurrentContext(g_bar.context);
          ImGui::ClosePopupsOverWindow(nullptr, false);
          ImGui::SetCurrentContext(prev);
        }
        g_bar.settle = kSettleFrames;
        InvalidateRect(h, nullptr, FALSE);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void Win32_DrawMenuBar(HWND window) {
  MenuObject* bar = Win32_Menu(GetMenu(window));
  if (!bar && !Tracking(window)) {
    if (window == g_bar.window && g_bar.inLoop) Reset(window);
    return;
  }
  if (window != g_bar.window) return;  // no input has reached this window's bar yet
  bool inBar = g_bar.pointerY >= 0 && g_bar.pointerY < (float)kMenuBarHeight && g_bar.pointerX >= 0;
  if (!inBar && !PopupOpen() && g_bar.pending.empty() && g_bar.settle <= 0) return;
  if (!EnsureContext()) return;
  int pw = kDefaultPictureWidth, ph = kDefaultPictureHeight;
  if (!ImGuiHost_BoundTargetSize(&pw, &ph)) return;
  g_bar.pictureWidth = pw;
  g_bar.pictureHeight = ph;

  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(g_bar.context);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2((float)pw, (float)ph);
  io.DisplayFramebufferScale = ImVec2(1, 1);
  Uint32 now = SDL_GetTicks();
  io.DeltaTime = g_bar.lastTicks && now > g_bar.lastTicks ? (float)(now - g_bar.lastTicks) / 1000.0f : 1.0f / 60.0f;
  g_bar.lastTicks = now;

  // The texture upload of the first frame changes the unpack state the device relies on.
  GLint rowLength = 0, alignment = 4;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  ImGui_ImplOpenGL3_NewFrame();
  if (bar && !g_bar.barDrawn && !PopupOpen()) {
    // The bar's window first, in a frame of its own with the input of the frame before: the
    // pointer and a press of this frame then find it. Not while a pop-up is open: left out of
    // that frame, its window would lose the focus to the bar, which closes it (and a press on
    // the bar closes it anyway).
    ImGui::NewFrame();
    if (BeginBar()) ImGui::EndMainMenuBar();
    ImGui::EndFrame();
  }
  FeedInput(io);
  if (g_bar.pending.empty() && g_bar.settle > 0) --g_bar.settle;
  ImGui::NewFrame();
  g_bar.rects.clear();
  g_bar.openNow.clear();
  bool trackedShown = false;
  if (Tracking(window)) {
    if (g_bar.trackOpening) ImGui::OpenPopup("##tracked");
    ImGui::SetNextWindowPos(ImVec2(g_bar.trackX, g_bar.trackY), ImGuiCond_Appearing,
                            ImVec2(g_bar.pivotX, g_bar.pivotY));
    if (ImGui::BeginPopup("##tracked")) {
      trackedShown = true;
      g_bar.openNow.push_back(g_bar.tracked);
      DrawItems(window, g_bar.tracked);
      ImGui::EndPopup();
    }
    g_bar.trackOpening = false;
  }
  g_bar.barDrawn = bar != nullptr;
  if (bar && BeginBar()) {
    for (size_t i = 0; i < bar->items.size(); ++i) {
      MenuEntry& it = bar->items[i];
      if (it.separator) continue;
      if (it.sub) {
        DrawPopupEntry(window, bar, i, true);
        continue;
      }
      std::string label = Win32_MenuDisplayText(it.text) + "##" + std::to_string(i);
      bool clicked = ImGui::MenuItem(label.c_str(), nullptr, it.checked, !it.grayed);
      NoteRect(bar, i);
      if (clicked && !it.grayed) {
        EnterLoop(window);
        g_bar.chosen = it.id;
        g_bar.haveChosen = true;
      }
    }
    ImGui::EndMainMenuBar();
  }
  ImGui::Render();
  ImGuiHost_FlipDrawData(ImGui::GetDrawData(), (float)ph);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  ImGui::SetCurrentContext(prev);

  g_bar.open = g_bar.openNow;
  g_bar.openNow.clear();
  // A tracked pop-up ends with a choice, a press outside it or Esc.
  if (Tracking(window) && (g_bar.haveChosen || !trackedShown)) g_bar.tracked = nullptr;
  if (g_bar.haveChosen) {
    // The chosen item closes the menus; ImGui shows them closed from the next frame.
    g_bar.open.clear();
    ExitLoop(window);
  } else if (g_bar.open.empty() && g_bar.inLoop) {
    ExitLoop(window);
  }
  // The game is paused while the menus are open and draws only when asked: keep frames coming
  // while they are open, settle or input waits (at the pace the game itself runs).
  if (!g_bar.pending.empty() || g_bar.settle > 0 || !g_bar.open.empty() || g_bar.tracked)
    InvalidateRect(window, nullptr, FALSE);
}

bool Win32_ChooseTrackedItem(UINT command) {
  if (!g_bar.tracked || !g_bar.window) return false;
  for (const MenuEntry& it : g_bar.tracked->items) {
    if (it.sub || it.separator || it.id != command) continue;
    HWND h = g_bar.window;
    g_bar.tracked = nullptr;
    SendMessageA(h, WM_MENUSELECT, MAKEWPARAM(command, MF_HILITE | MF_MOUSESELECT | (it.grayed ? MF_GRAYED : 0)), 0);
    g_bar.haveChosen = !it.grayed;
    g_bar.chosen = command;
    ExitLoop(h);
    Reset(h);
    return !it.grayed;
  }
  return false;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  MenuObject* m = Win32_Menu(menu);
  if (!m || !owner || !IsWindow(owner) || g_bar.tracked) return FALSE;
  if (owner != g_bar.window) {
    Reset(g_bar.window);
    g_bar.window = owner;
  }
  POINT p{x, y};
  ScreenToClient(owner, &p);
  ClientToPicture(owner, p.x, p.y, &g_bar.trackX, &g_bar.trackY);
  g_bar.pivotX = (flags & TPM_RIGHTALIGN) ? 1.0f : (flags & TPM_CENTERALIGN) ? 0.5f : 0.0f;
  g_bar.pivotY = (flags & TPM_BOTTOMALIGN) ? 1.0f : (flags & TPM_VCENTERALIGN) ? 0.5f : 0.0f;
  g_bar.tracked = m;
  g_bar.trackOpening = true;
  g_bar.inLoop = true;
  g_bar.hoveredMenu = nullptr;
  g_bar.hoveredKey = 0xFFFFFFFFu;
  SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
  SendMessageA(owner, WM_INITMENUPOPUP, (WPARAM)menu, 0);
  g_bar.settle = kSettleFrames;
  InvalidateRect(owner, nullptr, FALSE);
  // The menu loop: the window goes on painting (which draws the pop-up) until it closes.
  while (g_bar.tracked) {
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      PostQuitMessage((int)msg.wParam);
      Reset(owner);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (!IsWindow(owner)) {
      g_bar.tracked = nullptr;
      g_bar.inLoop = false;
      break;
    }
  }
  if (g_bar.inLoop && IsWindow(owner)) ExitLoop(owner);
  return TRUE;
}

void Win32_MenuShutdown() {
  g_bar.pending.clear();
  g_bar.open.clear();
  g_bar.openNow.clear();
  g_bar.inLoop = false;
  g_bar.window = nullptr;
  g_bar.rects.clear();
  if (!g_bar.context) return;
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(g_bar.context);
  if (g_bar.backendReady) {
    // The renderer's GL objects belong to the device's context, which lives as long as the
    // process; when it is not current, a small hidden GL window makes it current for this.
    SDL_Window* prevWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext prevGl = SDL_GL_GetCurrentContext();
    SDL_Window* helper = nullptr;
    bool current = prevGl == g_bar.gl;
    if (!current) {
      helper = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      current = helper && SDL_GL_MakeCurrent(helper, g_bar.gl) == 0;
    }
    if (current) ImGui_ImplOpenGL3_Shutdown();
    if (helper) {
      if (prevGl) SDL_GL_MakeCurrent(prevWindow, prevGl);
      else SDL_GL_MakeCurrent(helper, nullptr);
      SDL_DestroyWindow(helper);
    }
  }
  ImGui::DestroyContext(g_bar.context);
  ImGui::SetCurrentContext(prev == g_bar.context ? nullptr : prev);
  g_bar = BarState{};
}

bool Win32_GetMenuItemRect(HMENU menu, UINT position, RECT* rect) {
  MenuObject* m = Win32_Menu(menu);
  if (!m || !rect) return false;
  for (const ItemRect& r : g_bar.rects)
    if (r.menu == m && r.index == position) {
      *rect = r.rect;
      return true;
    }
  return false;
}

bool Win32_MenuIsOpen() { return PopupOpen(); }
