/*
 * Shows the mouse cursor from 32-pixel cells of "cursor.png", as a hardware cursor surface or as a
 * software-cursor texture depending on g_HardwareCursor. The same file also glides the system
 * cursor toward a target point, draws an FPS overlay, switches dialog-box mode and saves numbered
 * PNG screenshots. The picture is loaded once into system memory, and each UpdateCursor copies the
 * current shape's cell into the default-pool plane or texture. ReleaseCursor drops all of these
 * objects so that the next UpdateCursor builds them again. Failure flags stop repeated loads of
 * the picture and the font until ReleaseCursor clears them.
 */
#include "device/cursor.h"
#include "engine/cursor_glide.h"

#include <dirent.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/d3d_application.h"
#include "device/font.h"
#include "device/plane.h"
#include "device/resource_report.h"
#include "device/texture.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/path.h"
#include "platform/win32/sdl_window.h"

uint32_t g_HardwareCursor = 1;
uint32_t g_CursorAutoMove = 1;
// Passed to StepCursorGlide as the glide speed.
uint32_t g_CursorSpeed = 4;

namespace {

// Hot spots of shapes 0..4; shape 2 takes its click point from pixel (12, 0) of its cell.
const POINT kHotSpots[5] = {{0, 0}, {0, 0}, {12, 0}, {0, 0}, {1, 1}};

int g_CursorShape = 0;
D3DPlane* g_CursorPicture = nullptr;   // system-memory surface of "cursor.png"
// Set when "cursor.png" failed to load: the picture is looked for again only when the cursor is
// made anew (ReleaseCursor, SetCursorShape (5)), not on every frame, so a missing file costs
// no file-system search and no log lines per frame.
bool g_CursorPictureFailed = false;
D3DPlane* g_HwCursorPlane = nullptr;   // "HW Cursor"
D3DTexture* g_SwCursorTexture = nullptr;  // "SW Cursor"
// -1 means there is no glide target.
int g_TargetX = -1, g_TargetY = -1;
// The last position the glide set, or -1 before a glide starts; the next frame compares it against
// the real cursor.
double g_GlideX = -1.0, g_GlideY = -1.0;
D3DFont* g_FpsFont = nullptr;
// Set when the FPS font could not be made: it is tried again only after ReleaseCursor, not on
// every frame (each try would log its failure and cost a font).
bool g_FpsFontFailed = false;
// 0 means the program folder has not been scanned yet; after the first save it is never 0 again.
int g_ScreenshotCounter = 0;

// With no device, the code takes the window as windowed.
bool DeviceWindowed() {
  return !g_D3DApplication || !g_D3DApplication->m_pDevice || g_D3DPresentParameters.Windowed;
}

}  // namespace

int GetCursorShape() { return g_CursorShape; }

void SetCursorShape(int shape) {
  if (shape == 5) {
    g_CursorPictureFailed = false;
    UpdateCursor();
    return;
  }
  g_CursorShape = shape;
}

bool UpdateCursor() {
  // A hardware cursor needs 8-bit alpha; the software cursor uses 1-bit alpha.
  D3DFORMAT format = g_HardwareCursor ? D3DFMT_A8R8G8B8 : D3DFMT_A1R5G5B5;
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return false;
  if (!g_CursorPicture) {
    if (g_CursorPictureFailed) return false;
    D3DPlane* plane = nullptr;
    HRESULT hr = D3D_CreatePlaneFromFile(MakePath(PATH_BMP, "cursor.png"), &plane, FALSE, 0, format, D3DPOOL_SYSTEMMEM);
    if (FAILED(hr)) {
      if (plane) plane->Release();
      g_CursorPictureFailed = true;
      return false;
    }
    g_CursorPicture = plane;
  }
  // Selects the shape's cell in the horizontal strip: shape 2 reads x 64..96, y 0..32.
  RECT src{kCursorCell * g_CursorShape, 0, kCursorCell * g_CursorShape + kCursorCell, kCursorCell};
  IDirect3DDevice9* dev = g_D3DApplication->m_pDevice;
  HRESULT hr = D3D_OK;
  if (g_HardwareCursor) {
    if (!g_HwCursorPlane) {
      // Made once and kept; later calls only copy a new cell into it.
      hr = D3D_CreatePlaneSurface(kCursorCell, kCursorCell, &g_HwCursorPlane, format, D3DPOOL_DEFAULT);
      if (SUCCEEDED(hr)) g_HwCursorPlane->SetName("HW Cursor");
    }
    if (SUCCEEDED(hr)) hr = dev->UpdateSurface(g_CursorPicture->m_pSurface, &src, g_HwCursorPlane->m_pSurface, nullptr);
    // Shapes outside 0..4 fall back to the hot spot of shape 0.
    int shape = g_CursorShape >= 0 && g_CursorShape < 5 ? g_CursorShape : 0;
    if (SUCCEEDED(hr))
      hr = dev->SetCursorProperties((UINT)kHotSpots[shape].x, (UINT)kHotSpots[shape].y, g_HwCursorPlane->m_pSurface);
  } else {
    if (!g_SwCursorTexture) {
      hr = D3D_CreateTexture(&g_SwCursorTexture, kCursorCell, kCursorCell, 0, format, D3DPOOL_DEFAULT);
      if (SUCCEEDED(hr)) g_SwCursorTexture->SetName("SW Cursor");
    }
    if (SUCCEEDED(hr)) {
      IDirect3DSurface9* level = nullptr;
      // The copy goes into mip level 0, and the level's reference is released at once.
      hr = g_SwCursorTexture->m_pTexture->GetSurfaceLevel(0, &level);
      if (SUCCEEDED(hr)) {
        hr = dev->UpdateSurface(g_CursorPicture->m_pSurface, &src, level, nullptr);
        level->Release();
      }
    }
  }
  if (FAILED(hr)) {
    WriteLog("%s", DXGetErrorString9A(hr));
    return false;
  }
  return true;
}

// Each object is nulled after release so that UpdateCursor makes it again, and clearing the
// failure flags allows new loads.
void ReleaseCursor() {
  if (g_SwCursorTexture) g_SwCursorTexture->Release();
  g_SwCursorTexture = nullptr;
  if (g_HwCursorPlane) g_HwCursorPlane->Release();
  g_HwCursorPlane = nullptr;
  if (g_CursorPicture) g_CursorPicture->Release();
  g_CursorPicture = nullptr;
  g_CursorPictureFailed = false;
  g_FpsFont = nullptr;  // the fonts are destroyed with the device layer's font list
  g_FpsFontFailed = false;
}

D3DTexture* GetSoftwareCursorTexture() { return g_SwCursorTexture; }

void SetCursorTarget(int x, int y) {
  g_TargetX = x;
  g_TargetY = y;
}

// Call once per frame; the step argument is not used.
void UpdateCursorAutoMove(double) {
  POINT p;
  GetCursorPos(&p);
  bool windowed = DeviceWindowed();
  // Positions are kept in client coordinates when windowed and converted back before SetCursorPos.
  if (windowed) ScreenToClient(g_hWnd, &p);
  if (!g_CursorAutoMove || g_TargetX < 0) {
    g_GlideX = p.x;
    g_GlideY = p.y;
    return;
  }
  // If the cursor is not where the glide last put it, the user has moved the mouse, and the glide
  // is cancelled.
  if (g_GlideX >= 0 && ((int)g_GlideX != p.x || (int)g_GlideY != p.y)) {
    SetCursorTarget(-1, -1);
    return;
  }
  if (p.x == g_TargetX && p.y == g_TargetY) {
    SetCursorTarget(-1, -1);
    return;
  }
  // A new glide starts from the cursor's current position.
  if (g_GlideX < 0) {
    g_GlideX = p.x;
    g_GlideY = p.y;
  }
  // StepCursorGlide returning false ends the glide after this final move.
  if (!StepCursorGlide(&g_GlideX, &g_GlideY, g_TargetX, g_TargetY, (int)g_CursorSpeed)) SetCursorTarget(-1, -1);
  POINT to{(LONG)g_GlideX, (LONG)g_GlideY};
  if (windowed) ClientToScreen(g_hWnd, &to);
  SetCursorPos(to.x, to.y);
}

void DrawFpsOverlay(int frames, double seconds) {
  if (!g_ShowFps || !g_D3DApplication || !g_D3DApplication->m_pDevice) return;
  if (!g_FpsFont) {
    if (g_FpsFontFailed) return;
    LOGFONTA lf{};
    // A bold monospace font 21 pixels high, made once and kept in g_FpsFont.
    lf.lfHeight = 21;
    lf.lfWeight = 700;
    snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "DejaVu Sans Mono");
    D3DFont* font = nullptr;
    if (FAILED(D3D_CreateFont(&font, &lf, 256))) {
      delete font;  // the factory hands out the font even when making it failed
      g_FpsFontFailed = true;
      return;
    }
    g_FpsFont = font;
  }
  if (!g_FpsFont) return;
  IDirect3DDevice9* dev = g_D3DApplication->m_pDevice;
  // Alpha blending is switched on so that the font's alpha edges blend; these states stay set
  // after the call.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  D3DDISPLAYMODE mode{};
  g_D3DApplication->m_pD3D->GetAdapterDisplayMode(g_D3DApplication->m_Adapter, &mode);
  char text[256];
  // The divisor is at least 1 second: 90 frames in 0.5 s show 90.00 and 180 frames in 3 s show
  // 60.00.
  snprintf(text, sizeof text, "FPS=%.02f\n%dx%d(%s)\n%s(%s)", frames / (seconds > 1.0 ? seconds : 1.0),
           (int)mode.Width, (int)mode.Height, g_D3DPresentParameters.Windowed ? "Win" : "Full",
           D3D_GetFormatName(mode.Format, nullptr),
           D3D_GetFormatName(g_D3DPresentParameters.AutoDepthStencilFormat, nullptr));
  // Draws black text two pixels down and right first, then green on top, which gives a drop
  // shadow.
  g_FpsFont->SetColor(0xFF000000);
  g_FpsFont->Draw(2, 2, text, nullptr);
  g_FpsFont->SetColor(0xFF00FF00);
  g_FpsFont->Draw(0, 0, text, nullptr);
}

void SetDialogBoxMode(uint32_t on) {
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return;
  g_DialogBoxMode = on;
  // Dialog-box mode also pauses the game through g_Paused.
  g_Paused = on;
  g_D3DApplication->m_pDevice->SetDialogBoxMode(on ? TRUE : FALSE);
  // No Windows 9x platform here: the reset of step 3 never applies.
  SetCursorShape(5);
}

// Saves the surface as "<program folder>\NNNNN.png", numbered one past the highest numbered PNG
// already there.
HRESULT SaveScreenshot(IDirect3DSurface9* surface) {
  std::string folder = Win32_GetProgramFolder();
  if (g_ScreenshotCounter == 0) {
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Only names ending in ".png" (any case) count. atoi reads "00007.png" as 7, which gives
        // 8; a name such as "title.png" reads as 0, which gives at least 1.
        if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".png") != 0) continue;
        int value = atoi(name.substr(0, name.size() - 4).c_str());
        if (value >= g_ScreenshotCounter) g_ScreenshotCounter = value + 1;
      }
      closedir(d);
    }
  }
  char path[520];
  // %05d pads the counter to five digits, so counter 42 writes "00042.png".
  snprintf(path, sizeof path, "%s\\%05d.png", folder.c_str(), g_ScreenshotCounter);
  ++g_ScreenshotCounter;
  return D3DXSaveSurfaceToFileA(path, D3DXIFF_PNG, surface, nullptr, nullptr);
}
