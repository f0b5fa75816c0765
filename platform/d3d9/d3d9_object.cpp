// The Direct3D object: adapter queries, capabilities and device creation, and the one GL
// context of the process on a hidden SDL window.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/d3d9/d3d9_control.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/win32/sdl_window.h"

namespace d3d9impl {

// The one host of the process, valid only while g_hostMade is set; CurrentGL and AcquireGL hand
// out its address, so every caller sees the same fields.
static GLHost g_host;
// Set once the first AcquireGL has made the window and context, and cleared nowhere in this file,
// because ReleaseGL only counts references down.
static bool g_hostMade = false;
// SDL windows handed in through D3D9_AttachWindow, keyed by HWND; attaching null removes the
// entry.
static std::map<HWND, SDL_Window*> g_attached;
// Formats refused by D3D9_SetFormatRefused, stored as DWORD; CheckDeviceFormat fails every use of
// them.
static std::set<DWORD> g_refused;
// Stored inverted so the default false means hardware transform and lighting is offered.
static bool g_noHwTnL = false;
// Stored inverted so the default false means windowed devices are allowed; CheckDeviceType reads
// it.
static bool g_noWindowed = false;
static std::set<DWORD> g_refusedStates;

GLHost* CurrentGL() { return g_hostMade ? &g_host : nullptr; }

// Later calls only count a reference. The first call starts SDL video if needed, makes a hidden
// 16x16 window with a double-buffered core 3.3 context, and caches the strings and limits that
// GetAdapterIdentifier and GetDeviceCaps report. Any failure returns null and keeps nothing, so a
// later call tries again from the start.
GLHost* AcquireGL() {
  if (g_hostMade) {
    ++g_host.refs;
    return &g_host;
  }
  // Video is started only when it is not running yet, so a program that already runs SDL video
  // keeps its own setup.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "d3d9: SDL video: %s\n", SDL_GetError());
    return nullptr;
  }
  // The attributes must be set before the window and context are made, because SDL reads them at
  // creation.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The hidden window needs no depth buffer of its own; depth surfaces are renderbuffers made by
  // Surface::DepthRenderbuffer.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_Window* w = SDL_CreateWindow("karvo2-gl", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) {
    fprintf(stderr, "d3d9: GL window: %s\n", SDL_GetError());
    return nullptr;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    fprintf(stderr, "d3d9: GL context: %s\n", SDL_GetError());
    // The window is destroyed so that a failed attempt leaves nothing behind for the next try.
    SDL_DestroyWindow(w);
    return nullptr;
  }
  // Reset to the defaults first, so maxTextureSize stays 2048 and maxAnisotropy stays 1 when a
  // query below does not write them.
  g_host = GLHost{};
  g_host.window = w;
  g_host.context = ctx;
  g_host.current = w;
  // The id is kept beside the pointer; MakeCurrent compares both before it skips a switch.
  g_host.currentId = SDL_GetWindowID(w);
  g_host.refs = 1;
  // The context must be current before the glGetString and glGetIntegerv calls below, which read
  // from the current context.
  SDL_GL_MakeCurrent(w, ctx);
  // glGetString can return null; an empty string is copied then. snprintf cuts longer text so that
  // the fixed 256-byte fields stay terminated.
  auto copy = [](char* dst, GLenum name) {
    const char* s = (const char*)glGetString(name);
    snprintf(dst, 256, "%s", s ? s : "");
  };
  copy(g_host.renderer, GL_RENDERER);
  copy(g_host.version, GL_VERSION);
  copy(g_host.vendor, GL_VENDOR);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g_host.maxTextureSize);
  // Either extension name allows the same query. Without them anisotropy stays off, and
  // GetDeviceCaps reports MaxAnisotropy 1.
  if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
      epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
    g_host.anisotropic = true;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &g_host.maxAnisotropy);
  }
  // Set last, so any failure above leaves CurrentGL returning null.
  g_hostMade = true;
  return &g_host;
}

// The context outlives its last user: it is made once per process and kept, so that the GL
// driver stays loaded (unloading and reloading it per device costs time and leaves the driver's
// own allocations without an owner).
void ReleaseGL() {
  // Only the count moves: the window and context stay even at zero. The check keeps an unmatched
  // call from taking the count below zero.
  if (g_hostMade && g_host.refs > 0) --g_host.refs;
}

// Switches the one context between windows and skips the SDL call when it is already current on
// the same window, with the same pointer and id. If SDL refuses the window, the context goes back
// to the hidden window, so current and currentId always name a window the context is really
// current on.
void MakeCurrent(SDL_Window* window) {
  if (!g_hostMade) return;
  if (!window) window = g_host.window;
  const uint32_t id = SDL_GetWindowID(window);
  if (g_host.current == window && g_host.currentId == id) return;
  if (SDL_GL_MakeCurrent(window, (SDL_GLContext)g_host.context) == 0) {
    g_host.current = window;
    g_host.currentId = id;
  } else {
    SDL_GL_MakeCurrent(g_host.window, (SDL_GLContext)g_host.context);
    g_host.current = g_host.window;
    g_host.currentId = SDL_GetWindowID(g_host.window);
  }
}

SDL_Window* AttachedWindow(HWND hwnd) {
  auto it = g_attached.find(hwnd);
  return it == g_attached.end() ? nullptr : it->second;
}

// Each reads state set by the D3D9_Set* controls below. With no overrides, nothing is refused and
// hardware transform is offered.
bool FormatRefused(D3DFORMAT f) { return g_refused.count((DWORD)f) != 0; }
bool HardwareTnLOverride() { return !g_noHwTnL; }
bool RenderStateRefused(D3DRENDERSTATETYPE state) { return g_refusedStates.count((DWORD)state) != 0; }

// Fills in the desktop mode of display 0. It falls back to 800x600 X8R8G8B8 at refresh 0 when SDL
// video is not running or the query fails. A 16-bit desktop maps to R5G6B5 and any other depth to
// X8R8G8B8; for example, a 24-bit or 32-bit desktop reads X8R8G8B8.
static void DesktopMode(D3DDISPLAYMODE* mode) {
  SDL_DisplayMode m{};
  mode->Width = 800;
  mode->Height = 600;
  mode->RefreshRate = 0;
  mode->Format = D3DFMT_X8R8G8B8;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &m) == 0) {
    mode->Width = (UINT)m.w;
    mode->Height = (UINT)m.h;
    mode->RefreshRate = (UINT)m.refresh_rate;
    mode->Format = SDL_BITSPERPIXEL(m.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
  }
}

// ---------------------------------------------------------------------------------------
Direct3D9::Direct3D9() {}
// Balances the AcquireGL that Direct3DCreate9 made before constructing this object.
Direct3D9::~Direct3D9() { ReleaseGL(); }

// Every interface query fails and clears the out pointer, when one is given.
HRESULT Direct3D9::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

// Deleting at zero runs the destructor, which drops this object's GL reference.
ULONG Direct3D9::Release() {
  ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

// Only adapter 0 exists. Without GL the identifier stays all zero, and the call still succeeds.
HRESULT Direct3D9::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
  if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
  memset(id, 0, sizeof(*id));
  GLHost* host = AcquireGL();
  if (host) {
    snprintf(id->Description, sizeof(id->Description), "%s", host->renderer);
    snprintf(id->Driver, sizeof(id->Driver), "OpenGL %s", host->version);
    snprintf(id->DeviceName, sizeof(id->DeviceName), "\\\\.\\DISPLAY1");
    // The driver version from the leading numbers of the GL version text.
    int a = 0, b = 0, c = 0;
    sscanf(host->version, "%d.%d.%d", &a, &b, &c);
    // For example, the version text "4.6.0 Core" gives a=4, b=6, c=0, so HighPart is (4 << 16) | 6
    // and LowPart is 0. A number sscanf cannot read stays 0: "3.3 Core" leaves c at 0.
    id->DriverVersion.u.HighPart = (LONG)(((DWORD)a << 16) | (DWORD)b);
    id->DriverVersion.u.LowPart = (DWORD)c;
    // The reference taken above is dropped; the context itself stays, as described at ReleaseGL.
    ReleaseGL();
  }
  return D3D_OK;
}

// Counts display 0's SDL modes whose depth matches the format: 16-bit modes for R5G6B5 and all
// others for X8R8G8B8. Another adapter or format, or SDL video not running, gives 0.
UINT Direct3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  if (adapter != 0 || (format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5)) return 0;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  int n = SDL_GetNumDisplayModes(0);
  UINT count = 0;
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    // Modes SDL cannot describe are skipped here and in EnumAdapterModes alike, so the indexes of
    // the two calls line up.
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    bool is16 = SDL_BITSPERPIXEL(m.format) == 16;
    if (is16 == (format == D3DFMT_R5G6B5)) ++count;
  }
  return count;
}

// Walks the same filtered list as GetAdapterModeCount and returns the entry at position mode. For
// example, with SDL modes of 32, 16 and 32 bits and format X8R8G8B8, mode 1 is SDL's third mode.
// An index past the end gives D3DERR_INVALIDCALL.
HRESULT Direct3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return D3DERR_INVALIDCALL;
  int n = SDL_GetNumDisplayModes(0);
  UINT count = 0;
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    bool is16 = SDL_BITSPERPIXEL(m.format) == 16;
    if (is16 != (format == D3DFMT_R5G6B5)) continue;
    if (count++ == mode) {
      out->Width = (UINT)m.w;
      out->Height = (UINT)m.h;
      out->RefreshRate = (UINT)m.refresh_rate;
      out->Format = format;
      return D3D_OK;
    }
  }
  return D3DERR_INVALIDCALL;
}

// Succeeds for adapter 0 even without SDL video, because DesktopMode has a fallback.
HRESULT Direct3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
  DesktopMode(mode);
  return D3D_OK;
}

// The two formats DesktopMode can report.
static bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5; }

// HAL and REF are accepted and treated alike. A windowed request is refused when windowed
// rendering has been switched off, and otherwise needs the display format to equal the current
// desktop format.
HRESULT Direct3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                                   BOOL windowed) {
  if (adapter != 0 || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)) return D3DERR_INVALIDCALL;
  if (!IsDisplayFormat(display)) return D3DERR_NOTAVAILABLE;
  if (windowed) {
    if (g_noWindowed) return D3DERR_NOTAVAILABLE;
    D3DDISPLAYMODE m;
    DesktopMode(&m);
    if (display != m.Format) return D3DERR_NOTAVAILABLE;
  }
  // Accepted back buffers are the display format itself, A8R8G8B8 over an X8R8G8B8 display, or
  // UNKNOWN when windowed. For example, an R5G6B5 display with an A8R8G8B8 back buffer gives
  // NOT_AVAILABLE.
  bool bbOk = backBuffer == display || (display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8) ||
              (windowed && backBuffer == D3DFMT_UNKNOWN);
  return bbOk ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// The first check that applies decides. A refused format fails every use. A depth-stencil request
// accepts the depth formats except the two lockable ones. A render target accepts only the six
// listed colour formats. Anything else must be a texture or surface in a format FormatBytes
// stores, that is, with nonzero bytes per pixel.
HRESULT Direct3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE rtype,
                                     D3DFORMAT f) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (FormatRefused(f)) return D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    return (IsDepthFormat(f) && f != D3DFMT_D32F_LOCKABLE && f != D3DFMT_D16_LOCKABLE) ? D3D_OK
                                                                                        : D3DERR_NOTAVAILABLE;
  }
  if (usage & D3DUSAGE_RENDERTARGET) {
    switch (f) {
      case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_R5G6B5: case D3DFMT_A1R5G5B5:
      case D3DFMT_X1R5G5B5: case D3DFMT_A4R4G4B4:
        return D3D_OK;
      default:
        return D3DERR_NOTAVAILABLE;
    }
  }
  if (rtype != D3DRTYPE_TEXTURE && rtype != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
  return FormatBytes(f) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Any depth format matches, whatever the display and render-target formats are.
HRESULT Direct3D9::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depth) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  return IsDepthFormat(depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Mixes fixed values with the GL limits cached in the host; without GL the call gives
// NOT_AVAILABLE.
HRESULT Direct3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (adapter != 0 || !caps || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)) return D3DERR_INVALIDCALL;
  GLHost* host = AcquireGL();
  if (!host) return D3DERR_NOTAVAILABLE;
  // Cleared first, so every capability not set below reads 0.
  memset(caps, 0, sizeof(*caps));
  caps->DeviceType = type;
  caps->AdapterOrdinal = adapter;
  caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  caps->CursorCaps = D3DCURSORCAPS_COLOR | D3DCURSORCAPS_LOWRES;
  caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                  D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_HWRASTERIZATION;
  // Left out after D3D9_SetHardwareTransformAndLight(false); CreateDevice enforces the same
  // choice.
  if (HardwareTnLOverride()) caps->DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                     D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE;
  caps->ZCmpCaps = caps->AlphaCmpCaps = 0xFF;
  caps->SrcBlendCaps = caps->DestBlendCaps = 0x1FFF;
  // Textures of any size, with mip chains and every address mode (OpenGL 3 takes them all).
  caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
  caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                            D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  caps->MaxAnisotropy = 1;
  // Advertised only when the extension was found and the driver reports more than 1. The float
  // limit is truncated, so 16.0 gives 16.
  if (host->anisotropic && host->maxAnisotropy > 1.0f) {
    caps->RasterCaps |= D3DPRASTERCAPS_ANISOTROPY;
    caps->TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    caps->MaxAnisotropy = (DWORD)host->maxAnisotropy;
  }
  caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                             D3DPTADDRESSCAPS_BORDER;
  // Width, height and aspect ratio all follow the GL maximum texture size, which is 2048 when the
  // query wrote nothing.
  caps->MaxTextureWidth = caps->MaxTextureHeight = (DWORD)host->maxTextureSize;
  caps->MaxTextureRepeat = 8192;
  caps->MaxTextureAspectRatio = (DWORD)host->maxTextureSize;
  caps->MaxVertexW = 1e10f;
  caps->GuardBandLeft = caps->GuardBandTop = -8192.0f;
  caps->GuardBandRight = caps->GuardBandBottom = 8192.0f;
  caps->FVFCaps = 8;  // texture coordinate sets
  // The texture operations the generated programs carry out (bump mapping on stage 0).
  caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                        D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                        D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_SUBTRACT |
                        D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                        D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_BUMPENVMAP |
                        D3DTEXOPCAPS_BUMPENVMAPLUMINANCE;
  caps->MaxTextureBlendStages = kStages;
  caps->MaxSimultaneousTextures = kStages;
  caps->VertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS |
                               D3DVTXPCAPS_LOCALVIEWER;
  caps->MaxActiveLights = kMaxLights;
  caps->MaxUserClipPlanes = 1;
  caps->MaxPointSize = 64.0f;
  caps->MaxPrimitiveCount = 0xFFFFF;
  caps->MaxVertexIndex = 0xFFFFFF;
  caps->MaxStreams = 1;
  caps->MaxStreamStride = 255;
  // Drops the reference taken at the start; all values came from the host fields read above.
  ReleaseGL();
  return D3D_OK;
}

// The arguments are checked before any object is made. If Init fails, the device is released,
// which frees it, and *out stays null.
HRESULT Direct3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                                D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (adapter != 0 || !params || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)) return D3DERR_INVALIDCALL;
  // Refused when the override turns hardware vertex processing off, matching the capability
  // GetDeviceCaps then leaves out. At least one vertex-processing flag is also required.
  if ((flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && !HardwareTnLOverride()) return D3DERR_INVALIDCALL;
  if (!(flags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                 D3DCREATE_MIXED_VERTEXPROCESSING)))
    return D3DERR_INVALIDCALL;
  Device* dev = new Device(this, adapter, type, focus, flags);
  HRESULT hr = dev->Init(params);
  if (FAILED(hr)) {
    dev->Release();
    return hr;
  }
  *out = dev;
  return D3D_OK;
}

}  // namespace d3d9impl

using namespace d3d9impl;

// A version mismatch or a failed GL setup returns null. The reference taken here is released by
// the object's destructor.
IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  // The object holds the process's GL context for its lifetime; without GL there is none.
  if (!AcquireGL()) return nullptr;
  return new Direct3D9();
}

// A non-null window maps the HWND to it and installs the picture repeater; null detaches the HWND.
// When the previously attached window was the one the context was current on, the context moves to
// the hidden window, so it is not left current on a window no longer attached.
void D3D9_AttachWindow(HWND hwnd, void* sdlWindow) {
  SDL_Window* old = AttachedWindow(hwnd);
  if (sdlWindow) {
    g_attached[hwnd] = (SDL_Window*)sdlWindow;
    Win32_SetPictureRepeater(D3D9_RepeatPicture);
  } else {
    g_attached.erase(hwnd);
  }
  GLHost* host = CurrentGL();
  if (host && old && host->current == old) MakeCurrent(nullptr);
}

// std::set makes a repeated insert or the erase of an absent format harmless.
void D3D9_SetFormatRefused(D3DFORMAT format, bool refused) {
  if (refused) g_refused.insert((DWORD)format); else g_refused.erase((DWORD)format);
}
void D3D9_SetHardwareTransformAndLight(bool available) { g_noHwTnL = !available; }
void D3D9_SetWindowedRendering(bool available) { g_noWindowed = !available; }
void D3D9_SetRenderStateRefused(D3DRENDERSTATETYPE state, bool refused) {
  if (refused) g_refusedStates.insert((DWORD)state); else g_refusedStates.erase((DWORD)state);
}
// Puts every override back to its default: nothing refused, and hardware transform and windowed
// rendering available.
void D3D9_ResetOverrides() {
  g_refused.clear();
  g_noHwTnL = false;
  g_noWindowed = false;
  g_refusedStates.clear();
}

// Both outputs are zeroed first, so a false return leaves them at 0. The extensions are tried in
// order, and their values in KiB are scaled to bytes; for example, 524288 KiB gives 536870912. The
// result is false when neither extension exists or the total read is 0.
bool D3D9_QueryVideoMemory(uint64_t* total, uint64_t* available) {
  if (total) *total = 0;
  if (available) *available = 0;
  GLHost* host = AcquireGL();
  if (!host) return false;
  bool ok = false;
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint t = 0, a = 0;
    glGetIntegerv(0x9048, &t);  // total available memory, KiB
    glGetIntegerv(0x9049, &a);  // current available memory, KiB
    if (total) *total = (uint64_t)t * 1024;
    if (available) *available = (uint64_t)a * 1024;
    ok = t > 0;
  } else if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    // The query fills up to four integers, and only the first is used; it is reported as both
    // total and available.
    GLint v[4] = {};
    glGetIntegerv(0x87FC, v);  // texture free memory, KiB
    if (total) *total = (uint64_t)v[0] * 1024;
    if (available) *available = (uint64_t)v[0] * 1024;
    ok = v[0] > 0;
  }
  ReleaseGL();
  return ok;
}
