/*
 * Runs one Dear ImGui window on its own SDL window and OpenGL 3.3 core context, leaving the
 * caller's GL and ImGui contexts as they were. Create builds everything and then makes the
 * previous contexts current again. BeginFrame switches to the host's contexts with Enter, and
 * EndFrame renders, swaps and switches back with Leave, so the two calls must be paired.
 * HandleEvent passes only this window's events to ImGui and turns a close click into a flag that
 * CloseRequested reads once. The last two functions serve overlays drawn into another device's
 * framebuffer.
 */
#include "platform/win32/imgui_host.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/win32/dialog.h"

// The host's window and contexts, plus the contexts that were current when Enter last ran; Leave
// puts those back.
struct ImGuiHost {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* context = nullptr;
  // Set by HandleEvent on a close event and cleared when CloseRequested reads it.
  bool closeRequested = false;
  SDL_Window* prevWindow = nullptr;
  SDL_GLContext prevGl = nullptr;
  ImGuiContext* prevContext = nullptr;
};

namespace {

// Tried in order; the first file that is readable and loads is the only font added.
const char* const kFontFiles[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
    "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf",
};

// Saves whatever is current now, so that another host or the game's own context comes back on
// Leave.
void Enter(ImGuiHost* h) {
  h->prevWindow = SDL_GL_GetCurrentWindow();
  h->prevGl = SDL_GL_GetCurrentContext();
  h->prevContext = ImGui::GetCurrentContext();
  SDL_GL_MakeCurrent(h->window, h->gl);
  ImGui::SetCurrentContext(h->context);
}

// When no GL context was current before, the host's context is released on its window rather than
// left current.
void Leave(ImGuiHost* h) {
  if (h->prevGl) SDL_GL_MakeCurrent(h->prevWindow, h->prevGl);
  else SDL_GL_MakeCurrent(h->window, nullptr);
  ImGui::SetCurrentContext(h->prevContext);
}

}  // namespace

bool ImGuiHost_EnterPressed() {
  // The backend keeps its keys by SDL scan code; the named keys say which index is which.
  for (ImGuiKey key : {ImGuiKey_Enter, ImGuiKey_KeyPadEnter}) {
    // Turns the named key into the backend's index, which is the form Win32_IsAltKeystroke takes.
    const int index = ImGui::GetKeyIndex(key);
    if (ImGui::IsKeyPressed(index) && !Win32_IsAltKeystroke(index)) return true;
  }
  return false;
}

void ImGuiHost_AddFonts(float pixelSize) {
  ImGuiIO& io = ImGui::GetIO();
  for (const char* f : kFontFiles) {
    // Files that are missing or unreadable are skipped before ImGui is asked to open them.
    if (access(f, R_OK) != 0) continue;
    if (io.Fonts->AddFontFromFileTTF(f, pixelSize, nullptr, io.Fonts->GetGlyphRangesJapanese())) return;
  }
  // Reached only when no listed font loaded.
  io.Fonts->AddFontDefault();
}

ImGuiHost* ImGuiHost_Create(const char* title, int x, int y, int width, int height) {
  // Video is started only if it is not already running; a failure returns null and creates
  // nothing.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  auto* h = new ImGuiHost;
  // Recorded before the GL context is created, because creating it makes it current.
  h->prevWindow = SDL_GL_GetCurrentWindow();
  h->prevGl = SDL_GL_GetCurrentContext();
  h->prevContext = ImGui::GetCurrentContext();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  h->window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL);
  if (h->window) h->gl = SDL_GL_CreateContext(h->window);
  // On failure the window is destroyed and the earlier GL context is made current again before
  // null is returned.
  if (!h->window || !h->gl) {
    if (h->window) SDL_DestroyWindow(h->window);
    if (h->prevGl) SDL_GL_MakeCurrent(h->prevWindow, h->prevGl);
    delete h;
    return nullptr;
  }
  h->context = ImGui::CreateContext();
  // Made current explicitly, since the font set-up and both backends below act on the current
  // ImGui context.
  ImGui::SetCurrentContext(h->context);
  ImGuiIO& io = ImGui::GetIO();
  // No settings or log files are written.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGuiHost_AddFonts(15.0f);
  ImGui_ImplSDL2_InitForOpenGL(h->window, h->gl);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  // Leave restores the contexts captured above.
  Leave(h);
  return h;
}

void ImGuiHost_Destroy(ImGuiHost* h) {
  if (!h) return;
  // The backends shut down against the host's own contexts, so both contexts are made current
  // first.
  Enter(h);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(h->context);
  // When the destroyed context was also the saved one, null is restored instead, so a freed
  // context never becomes current.
  if (h->prevContext == h->context) h->prevContext = nullptr;
  ImGui::SetCurrentContext(h->prevContext);
  if (h->prevGl) SDL_GL_MakeCurrent(h->prevWindow, h->prevGl);
  else SDL_GL_MakeCurrent(h->window, nullptr);
  // The GL context is deleted only after another context, or none, has been made current.
  SDL_GL_DeleteContext(h->gl);
  SDL_DestroyWindow(h->window);
  delete h;
}

bool ImGuiHost_BeginFrame(ImGuiHost* h) {
  // A null host starts no frame; only a true result must be followed by EndFrame.
  if (!h) return false;
  Enter(h);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  return true;
}

void ImGuiHost_EndFrame(ImGuiHost* h) {
  // Assumes BeginFrame ran, so the host's contexts are current here; the Leave at the end undoes
  // its Enter.
  ImGui::Render();
  int w = 0, hh = 0;
  // The viewport follows the drawable size, which can differ from the window size on high-density
  // displays.
  SDL_GL_GetDrawableSize(h->window, &w, &hh);
  glViewport(0, 0, w, hh);
  glClearColor(0.94f, 0.94f, 0.94f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(h->window);
  Leave(h);
}

bool ImGuiHost_HandleEvent(ImGuiHost* h, const SDL_Event* e) {
  // Only input and window event types carry a window ID; every other type is left to the caller.
  Uint32 id = SDL_GetWindowID(h->window);
  Uint32 evWin = 0;
  switch (e->type) {
    case SDL_WINDOWEVENT: evWin = e->window.windowID; break;
    case SDL_KEYDOWN: case SDL_KEYUP: evWin = e->key.windowID; break;
    case SDL_TEXTINPUT: evWin = e->text.windowID; break;
    case SDL_MOUSEMOTION: evWin = e->motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: evWin = e->button.windowID; break;
    case SDL_MOUSEWHEEL: evWin = e->wheel.windowID; break;
    default: return false;
  }
  if (evWin != id) return false;
  // A close request is recorded and is not passed on to ImGui.
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE) {
    h->closeRequested = true;
    return true;
  }
  // The backend writes into the current ImGui context, so the host's context is swapped in only
  // around the call; the GL context is left untouched.
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(h->context);
  ImGui_ImplSDL2_ProcessEvent(e);
  ImGui::SetCurrentContext(prev);
  return true;
}

bool ImGuiHost_CloseRequested(ImGuiHost* h) {
  // One-shot: each close request is reported once and then cleared.
  bool r = h && h->closeRequested;
  if (h) h->closeRequested = false;
  return r;
}

bool ImGuiHost_GetPosition(ImGuiHost* host, int* x, int* y) {
  if (!host || !host->window) return false;
  SDL_GetWindowPosition(host->window, x, y);
  return true;
}

// The size of the colour attachment of the bound draw framebuffer; false for the window's own
// framebuffer or an attachment that is not a texture.
bool ImGuiHost_BoundTargetSize(int* width, int* height) {
  GLint fbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
  // Zero is the default framebuffer, whose size this does not report.
  if (fbo == 0) return false;
  GLint type = GL_NONE, name = 0;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type != GL_TEXTURE) return false;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  GLint active = 0, bound = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // Querying the texture needs it bound. Unit 0 and its 2D binding are saved and put back, so the
  // caller's texture state is unchanged.
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, (GLuint)name);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
  glActiveTexture((GLenum)active);
  // A level 0 with no size is refused, and the outputs are left untouched.
  if (w <= 0 || h <= 0) return false;
  *width = w;
  *height = h;
  return true;
}

// Turns the draw lists upside down: picture row y goes to GL row y.
void ImGuiHost_FlipDrawData(ImDrawData* data, float height) {
  for (int n = 0; n < data->CmdListsCount; ++n) {
    ImDrawList* list = data->CmdLists[n];
    // With height 600, a vertex at y 10 moves to y 590.
    for (ImDrawVert& v : list->VtxBuffer) v.pos.y = height - v.pos.y;
    for (ImDrawCmd& c : list->CmdBuffer) {
      // Mirroring swaps the clip edges: y 10 and w 50 become top 550 and bottom 590, so top stays
      // below bottom.
      float top = height - c.ClipRect.w, bottom = height - c.ClipRect.y;
      c.ClipRect.y = top;
      c.ClipRect.w = bottom;
    }
  }
}
