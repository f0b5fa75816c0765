// The device: creation, states, resources, copies between surfaces, clears, presentation,
// reset and the hardware cursor. Drawing is in d3d9_draw.cpp.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/d3d9/d3d9_control.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/win32/sdl_window.h"

namespace d3d9impl {

// Frame pacing (D3D9_SetFramePacing): -1 automatic, 0 never, 1 always.
static int g_framePacing = -1;
// Counts the presents that PaceToRefresh put to sleep; it only grows and is never reset, so tests
// compare it before and after the presents they make.
static unsigned g_pacedPresents = 0;
// Performance-counter time at which the previous waiting present finished. 0 means no such present
// has happened yet, so the first one never waits.
static Uint64 g_lastPresentEnd = 0;
// A present that waits for the refresh itself never comes this much sooner than a refresh after
// the one before, so the pacing below does not make it miss its refresh.
constexpr double kPacingSlack = 0.002;

// An unknown driver (SDL_GetCurrentVideoDriver gives null when video is not initialised) counts as
// headless, as do the offscreen and dummy drivers. In automatic mode, pacing is then skipped.
static bool HeadlessVideo() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return !driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0;
}

// Holds a present that waits for the display's refresh back to the refresh rate: the swap
// interval asks the driver to wait, but some drivers (software renderers among them) ignore it
// and would run as fast as they can. Called right after the swap.
static void PaceToRefresh(SDL_Window* window) {
  // Taken after the swap has returned, so the time spent waiting for the driver counts towards the
  // interval.
  Uint64 now = SDL_GetPerformanceCounter();
  // Mode 1 always paces, mode 0 never does, and mode -1 paces only with a real video driver.
  const bool pace = g_framePacing == 1 || (g_framePacing < 0 && !HeadlessVideo());
  if (pace && g_lastPresentEnd) {
    int hz = 60;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    // Falls back to 60 Hz when the window has no display index, when the mode query fails, or when
    // the mode reports a refresh rate of 0.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    // At 60 Hz, shortest = 1/60 - 0.002 ≈ 0.014667 s. A present 0.005 s after the previous one
    // then sleeps about 0.009667 s.
    const double shortest = 1.0 / hz - kPacingSlack;
    // Converts the tick difference to seconds with the counter's frequency, so the result does not
    // depend on the counter's unit.
    const double since = (double)(now - g_lastPresentEnd) / (double)SDL_GetPerformanceFrequency();
    // A present that is already later than the shortest interval is not delayed and is not
    // counted.
    if (since < shortest) {
      std::this_thread::sleep_for(std::chrono::duration<double>(shortest - since));
      ++g_pacedPresents;
      // The time is taken again after the sleep, so the next interval is measured from when this
      // present was released, not from before the wait.
      now = SDL_GetPerformanceCounter();
    }
  }
  // Recorded even when pacing is off. A switch to pacing mid-run then measures from the last real
  // present rather than from an old time.
  g_lastPresentEnd = now;
}

// Zeroes all sixteen entries, then sets the four diagonal entries to 1.
static void Identity(D3DMATRIX* m) {
  memset(m, 0, sizeof(*m));
  m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
}

// Render states the device knows, with their Direct3D 9 defaults (ZENABLE is set from the
// presentation parameters).
struct RsDefault {
  // The render state this default belongs to. SetDefaults uses it as an index into rs_ and
  // rsValid_.
  D3DRENDERSTATETYPE state;
  DWORD value;
};
// Besides giving defaults, the table decides which states the device accepts at all. SetDefaults
// marks only the listed states valid, and Set/GetRenderState refuse every other state.
static const RsDefault kRsDefaults[] = {
    {D3DRS_ZENABLE, 0}, {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE}, {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ALPHAREF, 0}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, FALSE}, {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE}, {D3DRS_FOGCOLOR, 0}, {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRS_FOGSTART, 0}, {D3DRS_FOGEND, 0x3F800000}, {D3DRS_FOGDENSITY, 0x3F800000},
    {D3DRS_RANGEFOGENABLE, FALSE}, {D3DRS_STENCILENABLE, FALSE}, {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP}, {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS}, {D3DRS_STENCILREF, 0}, {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF}, {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF}, {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0}, {D3DRS_WRAP2, 0}, {D3DRS_WRAP3, 0}, {D3DRS_WRAP4, 0}, {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0}, {D3DRS_WRAP7, 0}, {D3DRS_CLIPPING, TRUE}, {D3DRS_LIGHTING, TRUE}, {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE}, {D3DRS_COLORVERTEX, TRUE}, {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_NORMALIZENORMALS, FALSE}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2}, {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL}, {D3DRS_VERTEXBLEND, 0}, {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_POINTSIZE, 0x3F800000}, {D3DRS_POINTSIZE_MIN, 0x3F800000}, {D3DRS_POINTSPRITEENABLE, FALSE},
    {D3DRS_POINTSCALEENABLE, FALSE}, {D3DRS_POINTSCALE_A, 0x3F800000}, {D3DRS_POINTSCALE_B, 0},
    {D3DRS_POINTSCALE_C, 0}, {D3DRS_MULTISAMPLEANTIALIAS, TRUE}, {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_PATCHEDGESTYLE, 0}, {D3DRS_DEBUGMONITORTOKEN, 0xBAADCAFE}, {D3DRS_POINTSIZE_MAX, 0x42800000},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE}, {D3DRS_COLORWRITEENABLE, 0xF}, {D3DRS_TWEENFACTOR, 0},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_POSITIONDEGREE, 3}, {D3DRS_NORMALDEGREE, 1},
    {D3DRS_SCISSORTESTENABLE, FALSE}, {D3DRS_SLOPESCALEDEPTHBIAS, 0}, {D3DRS_ANTIALIASEDLINEENABLE, FALSE},
    {D3DRS_MINTESSELLATIONLEVEL, 0x3F800000}, {D3DRS_MAXTESSELLATIONLEVEL, 0x3F800000},
    {D3DRS_ADAPTIVETESS_X, 0}, {D3DRS_ADAPTIVETESS_Y, 0}, {D3DRS_ADAPTIVETESS_Z, 0x3F800000},
    {D3DRS_ADAPTIVETESS_W, 0}, {D3DRS_ENABLEADAPTIVETESSELLATION, FALSE}, {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP}, {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP}, {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0xF}, {D3DRS_COLORWRITEENABLE2, 0xF}, {D3DRS_COLORWRITEENABLE3, 0xF},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFF}, {D3DRS_SRGBWRITEENABLE, 0}, {D3DRS_DEPTHBIAS, 0}, {D3DRS_WRAP8, 0},
    {D3DRS_WRAP9, 0}, {D3DRS_WRAP10, 0}, {D3DRS_WRAP11, 0}, {D3DRS_WRAP12, 0}, {D3DRS_WRAP13, 0},
    {D3DRS_WRAP14, 0}, {D3DRS_WRAP15, 0}, {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE}, {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

// The default of a render state (0 for a state the table does not list).
static DWORD DefaultRenderState(D3DRENDERSTATETYPE state) {
  // Linear scan of the table, which runs on each refused-state check. ZENABLE gives the table's 0
  // here, not the value SetDefaults derives from the presentation parameters.
  for (const RsDefault& d : kRsDefaults)
    if (d.state == state) return d.value;
  return 0;
}

// Only these texture stage state numbers index tss_. Any other number makes the stage-state
// getters and setters fail with D3DERR_INVALIDCALL.
static bool ValidTss(DWORD type) {
  return (type >= 1 && type <= 11) || (type >= 22 && type <= 24) || (type >= 26 && type <= 28) || type == 32;
}

// The live devices, for D3D9_FindDeviceForWindow (main thread only).
static std::vector<Device*> g_liveDevices;

// ---------------------------------------------------------------------------------------
Device::Device(Direct3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags)
    : d3d_(d3d), adapter_(adapter), type_(type), focus_(focus), flags_(flags) {
  // Registered before anything else, so D3D9_FindDeviceForWindow can find the device as soon as it
  // exists. The destructor removes it again.
  g_liveDevices.push_back(this);
  // Holds the Direct3D object alive for the device's lifetime; released as the very last step of
  // the destructor.
  d3d_->AddRef();
  AcquireGL();
  // All render states start invalid and zero. Until Init runs SetDefaults, SetRenderState and
  // GetRenderState refuse every state.
  memset(rs_, 0, sizeof(rs_));
  memset(rsValid_, 0, sizeof(rsValid_));
}

Device::~Device() {
  // Erase-remove drops every entry equal to this device, so a later lookup cannot return a deleted
  // device.
  g_liveDevices.erase(std::remove(g_liveDevices.begin(), g_liveDevices.end(), this), g_liveDevices.end());
  if (pictureTex_) glDeleteTextures(1, &pictureTex_);
  // Texture references held by the sampler stages are released and cleared one by one; empty
  // stages are skipped.
  for (auto& t : textures_) {
    if (t) t->Release();
    t = nullptr;
  }
  if (stream_) stream_->Release();
  if (indices_) indices_->Release();
  stream_ = nullptr;
  indices_ = nullptr;
  if (renderTarget_) renderTarget_->Release();
  if (depthStencil_) depthStencil_->Release();
  renderTarget_ = depthStencil_ = nullptr;
  // The render target and depth references are released just above. ReleaseSwapChain then drops
  // the swap chain's own references to the back buffer and automatic depth surface.
  ReleaseSwapChain();
  // Each generated program in the cache is deleted while the GL context is still held; ReleaseGL
  // comes after all GL deletions.
  for (auto& kv : programs_) glDeleteProgram(kv.second.id);
  if (drawFbo_) glDeleteFramebuffers(1, &drawFbo_);
  if (readFbo_) glDeleteFramebuffers(1, &readFbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (presentProgram_) glDeleteProgram(presentProgram_);
  if (presentVao_) glDeleteVertexArrays(1, &presentVao_);
  if (presentSampler_) glDeleteSamplers(1, &presentSampler_);
  if (streamVbo_) glDeleteBuffers(1, &streamVbo_);
  if (streamIbo_) glDeleteBuffers(1, &streamIbo_);
  // The SDL cursor made by SetCursorProperties is owned by the device and freed with it.
  if (sdlCursor_) SDL_FreeCursor((SDL_Cursor*)sdlCursor_);
  // Comes after every GL object deletion, so those calls still run with the device's GL context
  // held.
  ReleaseGL();
  // Last, because the constructor's AddRef kept the Direct3D object alive for the device's
  // lifetime.
  d3d_->Release();
}

// Fills in what the caller left as zero or unknown. A zero width or height takes the attached
// window's size (device window, else focus window), or 800x600 without one. Example: width 0 and
// height 480 with a 1024x768 window gives 1024x480. Sizes are at least 1.
static void FixParams(D3DPRESENT_PARAMETERS* pp, HWND focus) {
  if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
    int w = 800, h = 600;
    SDL_Window* win = AttachedWindow(pp->hDeviceWindow ? pp->hDeviceWindow : focus);
    if (win) SDL_GetWindowSize(win, &w, &h);
    if (pp->BackBufferWidth == 0) pp->BackBufferWidth = (UINT)std::max(w, 1);
    if (pp->BackBufferHeight == 0) pp->BackBufferHeight = (UINT)std::max(h, 1);
  }
  // An unknown back-buffer format becomes X8R8G8B8, and a back-buffer count of 0 becomes 1.
  if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = D3DFMT_X8R8G8B8;
  if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
}

// Requires a current GL host. It copies and completes the parameters, creates the device's
// framebuffers, vertex array and stream buffers, then builds the swap chain, applies the default
// states and clears to black.
HRESULT Device::Init(const D3DPRESENT_PARAMETERS* params) {
  GLHost* host = CurrentGL();
  // Without a GL host nothing is created, and the caller gets D3DERR_NOTAVAILABLE.
  if (!host) return D3DERR_NOTAVAILABLE;
  pp_ = *params;
  FixParams(&pp_, focus_);
  // Only X8R8G8B8, A8R8G8B8 and R5G6B5 back buffers are accepted, after FixParams has turned
  // unknown into X8R8G8B8.
  if (pp_.BackBufferFormat != D3DFMT_X8R8G8B8 && pp_.BackBufferFormat != D3DFMT_A8R8G8B8 &&
      pp_.BackBufferFormat != D3DFMT_R5G6B5)
    return D3DERR_INVALIDCALL;
  // Two framebuffers are kept: drawFbo_ for the render target and for blit destinations, readFbo_
  // for blit sources and colour fills.
  glGenFramebuffers(1, &drawFbo_);
  glGenFramebuffers(1, &readFbo_);
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  // A new vertex array has no attribute setup yet, so the drawing code must set the attributes up
  // again.
  attribInputValid_ = false;
  glGenBuffers(1, &streamVbo_);
  glGenBuffers(1, &streamIbo_);
  *const_cast<D3DPRESENT_PARAMETERS*>(params) = pp_;  // the caller sees the sizes chosen
  // SetDefaults binds backBuffer_ as render target 0 without a null check, so the swap chain must
  // exist before it runs.
  HRESULT hr = MakeSwapChain();
  if (FAILED(hr)) return hr;
  // SetDefaults needs the back buffer and the final pp_: the viewport, scissor and ZENABLE come
  // from them.
  SetDefaults();
  // A fresh back buffer starts black.
  Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  return D3D_OK;
}

HRESULT Device::MakeSwapChain() {
  // The back buffer is a GPU colour surface of the chosen size and format. It is lockable only
  // when the caller asked with D3DPRESENTFLAG_LOCKABLE_BACKBUFFER.
  backBuffer_ = new Surface(this, nullptr, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.BackBufferFormat,
                            D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, Surface::kGpuColor,
                            (pp_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
  // With automatic depth enabled, a non-depth format fails here, after the back buffer was already
  // made. Reset checks the format earlier for that reason.
  if (pp_.EnableAutoDepthStencil) {
    if (!IsDepthFormat(pp_.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    autoDepth_ = new Surface(this, nullptr, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.AutoDepthStencilFormat,
                             D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, Surface::kDepth, false);
  }
  return D3D_OK;
}

// Releases the swap chain's own references. Any render-target or depth reference taken in
// SetDefaults must be dropped separately by the caller.
void Device::ReleaseSwapChain() {
  if (backBuffer_) {
    Surface* s = backBuffer_;
    backBuffer_ = nullptr;
    // Clears the surface's device link first. D3D9_CopyRect and Device::CopyRect refuse a surface
    // whose device is null or different, so a back buffer the program still holds after a reset
    // can no longer be copied through this device.
    s->device = nullptr;
    s->Release();
  }
  if (autoDepth_) {
    Surface* s = autoDepth_;
    autoDepth_ = nullptr;
    s->device = nullptr;
    s->Release();
  }
}

// Puts every state back to its Direct3D 9 default, as Init and Reset need. This covers render
// states, stage and sampler states, bound textures, streams, transforms, material, lights, clip
// planes, scissor, targets and viewport.
void Device::SetDefaults() {
  // Validity is rebuilt from the table, so a state outside it stays refused after any reset.
  memset(rsValid_, 0, sizeof(rsValid_));
  for (const RsDefault& d : kRsDefaults) {
    rs_[d.state] = d.value;
    rsValid_[d.state] = true;
  }
  // ZENABLE follows the automatic depth buffer: on when there is one, off otherwise.
  rs_[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  for (int s = 0; s < kMaxStages; ++s) {
    DWORD* t = tss_[s];
    memset(t, 0, sizeof(DWORD) * kTssCount);
    // Stage 0 modulates texture and current colour and passes texture alpha. Every later stage
    // starts disabled.
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage reads the texture coordinate set of its own number: stage 2 uses set 2.
    t[D3DTSS_TEXCOORDINDEX] = (DWORD)s;
    t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  for (int s = 0; s < kMaxSamplers; ++s) {
    DWORD* p = samp_[s];
    memset(p, 0, sizeof(DWORD) * kSampCount);
    // Samplers wrap in all three directions, use point filtering with no mip filter, and have an
    // anisotropy of 1.
    p[D3DSAMP_ADDRESSU] = p[D3DSAMP_ADDRESSV] = p[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    p[D3DSAMP_MAGFILTER] = p[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    p[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    p[D3DSAMP_MAXANISOTROPY] = 1;
  }
  // Reset drops the device's texture, stream and index references, so the program must bind its
  // resources again afterwards.
  for (auto& t : textures_) {
    if (t) t->Release();
    t = nullptr;
  }
  if (stream_) stream_->Release();
  if (indices_) indices_->Release();
  stream_ = nullptr;
  indices_ = nullptr;
  streamOffset_ = streamStride_ = 0;
  fvf_ = 0;
  Identity(&world_);
  Identity(&view_);
  Identity(&proj_);
  for (auto& m : texMat_) Identity(&m);
  memset(&material_, 0, sizeof(material_));
  lights_.clear();
  lightSet_.clear();
  lightOn_.clear();
  memset(clipPlanes_, 0, sizeof(clipPlanes_));
  // Scissor and viewport cover the whole back buffer, matching the render target bound below.
  scissor_ = RECT{0, 0, (LONG)pp_.BackBufferWidth, (LONG)pp_.BackBufferHeight};
  if (renderTarget_) renderTarget_->Release();
  if (depthStencil_) depthStencil_->Release();
  // The back buffer becomes render target 0 again and gains a reference for that binding. The
  // automatic depth surface, when there is one, becomes the depth target the same way.
  renderTarget_ = backBuffer_;
  renderTarget_->AddRef();
  depthStencil_ = autoDepth_;
  if (depthStencil_) depthStencil_->AddRef();
  viewport_ = D3DVIEWPORT9{0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.0f, 1.0f};
  // targetDirty_ makes BindTarget attach the new surfaces to drawFbo_ on its next call.
  targetDirty_ = true;
  StateChanged();
}

// The device answers no interface queries. The out pointer is cleared when given, and the result
// is always E_NOINTERFACE.
HRESULT Device::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Device::Release() {
  // The count is copied before a possible delete, so the value returned is not read from a freed
  // object.
  ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

// Reports the available video memory from the GL driver, clipped to what a UINT holds. When the
// driver reports nothing, avail stays 0 and 0 is returned. Example: 6 GiB available reports
// 0xFFFFFFFF.
UINT Device::GetAvailableTextureMem() {
  uint64_t total = 0, avail = 0;
  D3D9_QueryVideoMemory(&total, &avail);
  return (UINT)std::min<uint64_t>(avail, 0xFFFFFFFFu);
}

// The returned object carries a new reference, which the caller must release.
HRESULT Device::GetDirect3D(IDirect3D9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *out = d3d_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) { return d3d_->GetDeviceCaps(adapter_, type_, caps); }

// Only swap chain 0 exists. Windowed, it reports the adapter's mode. Full screen, it reports the
// back buffer's size, refresh rate and format, with A8R8G8B8 shown as X8R8G8B8.
HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
  if (pp_.Windowed) return d3d_->GetAdapterDisplayMode(adapter_, mode);
  mode->Width = pp_.BackBufferWidth;
  mode->Height = pp_.BackBufferHeight;
  mode->RefreshRate = pp_.FullScreen_RefreshRateInHz;
  mode->Format = pp_.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : pp_.BackBufferFormat;
  return D3D_OK;
}

// ---- cursor -------------------------------------------------------------------------------
HRESULT Device::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* bitmap) {
  // The cursor image must be an A8R8G8B8 surface, and its hotspot must lie inside it. Example: an
  // image 32 wide refuses hotX 32.
  if (!bitmap) return D3DERR_INVALIDCALL;
  Surface* s = static_cast<Surface*>(bitmap);
  if (s->format != D3DFMT_A8R8G8B8 || hotX >= s->width || hotY >= s->height) return D3DERR_INVALIDCALL;
  // The pixels are kept in cursorPixels_ even without a window, so the device keeps the image and
  // its hotspot.
  cursorPixels_.resize((size_t)s->width * s->height);
  if (!s->Read(s->Whole(), cursorPixels_.data())) return D3DERR_INVALIDCALL;
  cursorW_ = s->width;
  cursorH_ = s->height;
  cursorHotX_ = hotX;
  cursorHotY_ = hotY;
  // The SDL cursor is made only when the device's window (device window, else focus window) has an
  // SDL window attached.
  SDL_Window* win = AttachedWindow(pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_);
  if (win) {
    // The SDL surface borrows cursorPixels_ with a pitch of width * 4 bytes. It is freed right
    // after SDL_CreateColorCursor, which needs it only during creation.
    SDL_Surface* img = SDL_CreateRGBSurfaceWithFormatFrom(cursorPixels_.data(), (int)cursorW_, (int)cursorH_, 32,
                                                          (int)cursorW_ * 4, SDL_PIXELFORMAT_ARGB8888);
    if (img) {
      SDL_Cursor* c = SDL_CreateColorCursor(img, (int)hotX, (int)hotY);
      SDL_FreeSurface(img);
      if (c) {
        // A hidden cursor is only stored. ShowCursor sets it when it is shown.
        if (cursorShown_) SDL_SetCursor(c);
        // The old cursor is freed only after the new one has been set, so the window is never left
        // on a freed cursor. When creation fails, the old cursor stays.
        if (sdlCursor_) SDL_FreeCursor((SDL_Cursor*)sdlCursor_);
        sdlCursor_ = c;
      }
    }
  }
  return D3D_OK;
}

// Accepts and ignores every position and flag.
void Device::SetCursorPosition(int, int, DWORD) {
  // The cursor image follows the system pointer by itself.
}

// Returns the previous visibility. Without an attached window only the flag changes, and the next
// SDL call happens when a window is attached and ShowCursor is called again.
BOOL Device::ShowCursor(BOOL show) {
  BOOL old = cursorShown_;
  cursorShown_ = show ? TRUE : FALSE;
  // A cursor made by SetCursorProperties is set again before showing, so the image shown is the
  // device's own.
  if (AttachedWindow(pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_)) {
    if (show && sdlCursor_) SDL_SetCursor((SDL_Cursor*)sdlCursor_);
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }
  return old;
}

// ---- reset and present ---------------------------------------------------------------------
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  // Nothing is changed before every check has passed. The caller's parameters are updated only
  // once the format and depth checks succeed.
  if (!params) return D3DERR_INVALIDCALL;
  // A device still lost refuses to reset. D3DERR_DEVICENOTRESET allows it, and success brings the
  // level back to D3D_OK below.
  if (coop_ == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
  D3DPRESENT_PARAMETERS pp = *params;
  FixParams(&pp, focus_);
  if (pp.BackBufferFormat != D3DFMT_X8R8G8B8 && pp.BackBufferFormat != D3DFMT_A8R8G8B8 &&
      pp.BackBufferFormat != D3DFMT_R5G6B5)
    return D3DERR_INVALIDCALL;
  // The depth format is checked here, before anything is released, so MakeSwapChain's own depth
  // check cannot fail after the old swap chain is already gone.
  if (pp.EnableAutoDepthStencil && !IsDepthFormat(pp.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
  *params = pp;
  // The device's target references are dropped first. SetDefaults then binds the new back buffer
  // and depth surface with fresh references.
  if (renderTarget_) renderTarget_->Release();
  if (depthStencil_) depthStencil_->Release();
  renderTarget_ = depthStencil_ = nullptr;
  ReleaseSwapChain();
  pp_ = pp;
  HRESULT hr = MakeSwapChain();
  if (FAILED(hr)) return hr;
  // Reset also returns every state to its default, as a new device would have.
  SetDefaults();
  // A scene left open is closed. The cooperative level returns to D3D_OK, and the new back buffer
  // is cleared to black like a new device's.
  inScene_ = false;
  coop_ = D3D_OK;
  Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  return D3D_OK;
}

// Draws the back-buffer texture into the current default framebuffer with a program of its own.
// Returns false when there is no back-buffer texture or the program cannot be built; Present then
// blits instead.
bool Device::DrawBackBuffer(int width, int height) {
  if (!backBuffer_ || !backBuffer_->glTex) return false;
  // The program is built on the first call. presentProgramFailed_ is set during the attempt and
  // cleared only on success, so a link failure is not retried on later presents.
  if (!presentProgram_) {
    if (presentProgramFailed_) return false;
    presentProgramFailed_ = true;
    // One triangle over the whole window; each pixel fetches its texel, rows flipped.
    static const char* const kVertex =
        "#version 330 core\n"
        "void main() {\n"
        "  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
        "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
        "}\n";
    // texelFetch reads exact texels with no filtering, so the picture is correct only when window
    // and back buffer have the same size. Present calls this only in that case. Example: for
    // height 600, window row 0 (the bottom) reads back-buffer row 599.
    static const char* const kFragment =
        "#version 330 core\n"
        "uniform sampler2D uPicture;\n"
        "out vec4 oColor;\n"
        "void main() {\n"
        "  ivec2 p = ivec2(gl_FragCoord.xy);\n"
        "  oColor = texelFetch(uPicture, ivec2(p.x, textureSize(uPicture, 0).y - 1 - p.y), 0);\n"
        "}\n";
    // The vertex shader maps gl_VertexID 0, 1 and 2 to (-1,-1), (3,-1) and (-1,3). That single
    // triangle covers the whole viewport, and no vertex buffer is needed.
    GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    const char* sources[2] = {kVertex, kFragment};
    GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
      glShaderSource(shaders[i], 1, &sources[i], nullptr);
      glCompileShader(shaders[i]);
      glAttachShader(program, shaders[i]);
    }
    glLinkProgram(program);
    // The shaders can be deleted once linked; the program keeps what it needs.
    for (GLuint sh : shaders) glDeleteShader(sh);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A link failure prints the driver's log to stderr and deletes the program.
    // presentProgramFailed_ stays set.
    if (!linked) {
      char log[1024];
      glGetProgramInfoLog(program, sizeof log, nullptr, log);
      fprintf(stderr, "d3d9: present program: %s\n", log);
      glDeleteProgram(program);
      return false;
    }
    // The sampler uniform is set once to texture unit 0 while the program is in use; later
    // presents only bind the texture to that unit.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uPicture"), 0);
    presentProgram_ = program;
    glGenVertexArrays(1, &presentVao_);
    // A sampler of its own makes the texture complete for the fetch whatever its own filters.
    glGenSamplers(1, &presentSampler_);
    glSamplerParameteri(presentSampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(presentSampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    presentProgramFailed_ = false;
  }
  // The draw state the device keeps is applied again before its next draw (StateChanged);
  // dithering and the sampler, which it does not keep, are put back.
  const GLboolean dither = glIsEnabled(GL_DITHER);
  // The viewport covers the whole drawable, because the program's triangle fills the viewport and
  // fetches by window pixel.
  glViewport(0, 0, width, height);
  glDisable(GL_DITHER);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_CLIP_DISTANCE0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glUseProgram(presentProgram_);
  glBindVertexArray(presentVao_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, backBuffer_->glTex);
  glBindSampler(0, presentSampler_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindSampler(0, 0);
  // The device's own vertex array is bound again, because the draw code expects it bound.
  glBindVertexArray(vao_);
  if (dither) glEnable(GL_DITHER);
  return true;
}

// Ignores the rectangles, override window and dirty region: the whole back buffer always goes to
// the device's window.
HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*) {
  // Returns D3DERR_DEVICELOST while the simulated level is anything other than D3D_OK, including
  // D3DERR_DEVICENOTRESET.
  if (coop_ != D3D_OK) return D3DERR_DEVICELOST;
  SDL_Window* win = AttachedWindow(pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_);
  // Without an attached SDL window the present succeeds but nothing is shown or paced. The picture
  // stays in the back buffer.
  if (!win) return D3D_OK;
  MakeCurrent(win);
  GLHost* host = CurrentGL();
  // If the window's context cannot be made current, the present still reports D3D_OK and shows
  // nothing.
  if (!host || host->current != win) return D3D_OK;
  int dw = 0, dh = 0;
  // The size in drawable pixels, which on high-density displays can differ from the window size
  // SDL reports.
  SDL_GL_GetDrawableSize(win, &dw, &dh);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->glTex, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Where the picture goes: the whole window, or full screen its aspect between black bars.
  const int bw = (int)backBuffer_->width, bh = (int)backBuffer_->height;
  // place starts as the whole drawable. Win32_PlacePicture may narrow it, for example to a centred
  // area keeping the picture's aspect in full screen.
  RECT place{0, 0, dw, dh};
  Win32_PlacePicture(PresentWindow(), bw, bh, dw, dh, &place);
  // When the picture does not fill the window, the window is cleared to black first so the bars
  // around it are black.
  const bool whole = place.left == 0 && place.top == 0 && place.right == dw && place.bottom == dh;
  if (!whole) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The shader path is used only when the picture fills the window at exactly its own size.
  // Example: an 800x600 back buffer in an 800x600 drawable.
  bool same = whole && dw == bw && dh == bh;
  // Row 0 of the back buffer is the top of the picture; the window's row 0 is its bottom.
  // Shown 1:1, the picture is drawn by a program of the device's own: a blit runs on the
  // driver's internal blit shaders, which a software driver (Mesa's llvmpipe) compiles afresh in
  // every process, a good part of the time to the first frame, while our program is compiled
  // once and then comes from the driver's shader cache. Both give the same pixels. Scaled, the
  // blit's own filtering is kept.
  if (!same || !DrawBackBuffer(dw, dh))
    glBlitFramebuffer(0, 0, bw, bh, (GLint)place.left, dh - (GLint)place.top, (GLint)place.right,
                      dh - (GLint)place.bottom, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  // Every interval except IMMEDIATE, including DEFAULT and ONE, asks the driver to wait for the
  // refresh. Only those presents are paced.
  const bool waitForRefresh = pp_.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
  SDL_GL_SetSwapInterval(waitForRefresh ? 1 : 0);
  SDL_GL_SwapWindow(win);
  // Called after the swap, so pacing measures from when the frame actually left.
  if (waitForRefresh) PaceToRefresh(win);
  // Present changes framebuffer bindings, the viewport and other GL state behind the device's
  // back. These two calls make the next draw bind its target and apply its state again.
  targetDirty_ = true;
  StateChanged();
  return D3D_OK;
}

// Uploads a picture into the device's own texture, clears the whole back buffer to black, then
// blits the source rectangle onto the destination rectangle. It fails on a lost device, with no
// back buffer, null pixels, or a zero size.
bool Device::DrawPicture(const uint32_t* pixels, UINT width, UINT height, const RECT& source, const RECT& dest) {
  if (coop_ != D3D_OK || !backBuffer_ || !pixels || width == 0 || height == 0) return false;
  // The texture is created on the first use and kept until the device is destroyed.
  if (!pictureTex_) glGenTextures(1, &pictureTex_);
  glBindTexture(GL_TEXTURE_2D, pictureTex_);
  // Rows are tightly packed at width * 4 bytes. A row length of 0 means the upload takes rows of
  // exactly the picture's width.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Storage is allocated only when the size changes. A picture of the same size as the last one is
  // only rewritten. Example: 640x480 twice allocates once.
  if (width != pictureW_ || height != pictureH_) {
    glTexImage2D(GL_TEXTURE_2D, 0, kColorInternalFormat, (GLsizei)width, (GLsizei)height, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    pictureW_ = width;
    pictureH_ = height;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)width, (GLsizei)height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    pixels);
  }
  // The back buffer is attached to drawFbo_ directly, whatever render target is bound.
  // targetDirty_ below makes BindTarget put the render target back.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->glTex, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  // The scissor is off and all channels are writable, so the clear turns the whole back buffer
  // black, not just the parts outside dest.
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pictureTex_, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Nearest filtering when source and dest have the same size, so the copy is exact; otherwise
  // linear. Example: a 320x240 source onto 640x480 filters.
  bool same = source.right - source.left == dest.right - dest.left && source.bottom - source.top == dest.bottom - dest.top;
  // Both hold their top row first, so the copy keeps the rows in order.
  glBlitFramebuffer(source.left, source.top, source.right, source.bottom, dest.left, dest.top, dest.right,
                    dest.bottom, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  // The picture texture is detached from readFbo_ once the blit is done.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  targetDirty_ = true;
  StateChanged();
  return true;
}

// Only swap chain 0 and back buffer 0 exist. The returned surface carries a new reference for the
// caller.
HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) {
  if (!out || swapChain != 0 || index != 0 || !backBuffer_) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *out = backBuffer_;
  return D3D_OK;
}

// ---- resources ----------------------------------------------------------------------------
HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE*) {
  // The out pointer is cleared first, so it is null on every failure after this line.
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  GLHost* host = CurrentGL();
  // Sizes must be non-zero and no larger than the GL host's maximum texture size. Without a
  // current GL host the call fails.
  if (width == 0 || height == 0 || !host || width > (UINT)host->maxTextureSize ||
      height > (UINT)host->maxTextureSize)
    return D3DERR_INVALIDCALL;
  // Fails for a format with no known byte size, a format refused by a test override, or
  // depth-stencil use.
  if (!FormatBytes(format) || FormatRefused(format) || (usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  // Render-target textures must live in the default pool.
  if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  // Any pool value past D3DPOOL_SCRATCH is refused.
  if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  Texture* t = new Texture(this, width, height, levels, usage, format, pool);
  // When Init fails, the texture is released (which frees it) and the caller gets E_OUTOFMEMORY.
  if (!t->Init()) {
    t->Release();
    return E_OUTOFMEMORY;
  }
  *out = t;
  return D3D_OK;
}

// Any non-zero length in a known pool is accepted. The FVF and usage are passed to the buffer as
// given.
HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                   HANDLE*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (length == 0 || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  *out = new VertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

// Index buffers take only 16- or 32-bit index formats.
HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, HANDLE*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  *out = new IndexBuffer(this, length, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                   BOOL lockable, IDirect3DSurface9** out, HANDLE*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // The multisample type, its quality and the lockable choice pass no checks. The surface is
  // always a single-sample GPU colour surface.
  if (width == 0 || height == 0 || !FormatBytes(format) || FormatRefused(format)) return D3DERR_INVALIDCALL;
  *out = new Surface(this, nullptr, 0, width, height, format, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                     Surface::kGpuColor, lockable != FALSE);
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                          BOOL, IDirect3DSurface9** out, HANDLE*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Only depth formats that no test override refuses are accepted.
  if (width == 0 || height == 0 || !IsDepthFormat(format) || FormatRefused(format)) return D3DERR_INVALIDCALL;
  *out = new Surface(this, nullptr, 0, width, height, format, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, Surface::kDepth,
                     false);
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** out, HANDLE*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // The managed pool and unknown pools are refused. The surface lives in CPU memory, whatever pool
  // is named.
  if (width == 0 || height == 0 || !FormatBytes(format) || FormatRefused(format) || pool == D3DPOOL_MANAGED ||
      pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  Surface* s = new Surface(this, nullptr, 0, width, height, format, pool, 0, Surface::kCpu, true);
  // A surface whose memory is still empty after construction is released, and the call reports
  // E_OUTOFMEMORY.
  if (!s->mem.data()) {
    s->Release();
    return E_OUTOFMEMORY;
  }
  *out = s;
  return D3D_OK;
}

// Copies src rectangle sr into dst rectangle dr, scaling when the sizes differ.
static bool CopyScaled(Surface* src, const RECT& sr, Surface* dst, const RECT& dr, bool linear) {
  // The rectangles are already validated by the callers, so right >= left and bottom >= top, and
  // the differences fit a UINT.
  UINT sw = (UINT)(sr.right - sr.left), sh = (UINT)(sr.bottom - sr.top);
  UINT dw = (UINT)(dr.right - dr.left), dh = (UINT)(dr.bottom - dr.top);
  // Settle is called on both surfaces before any path below reads or writes them.
  src->Settle();
  dst->Settle();
  // Two CPU surfaces of the same format and size are copied row by row in their own format, with
  // no conversion through A8R8G8B8.
  if (src->kind == Surface::kCpu && dst->kind == Surface::kCpu && src->format == dst->format && sw == dw && sh == dh) {
    UINT bpp = FormatBytes(src->format);
    for (UINT y = 0; y < sh; ++y)
      memcpy(dst->mem.data() + (size_t)(dr.top + y) * dst->pitch + (size_t)dr.left * bpp,
             src->mem.data() + (size_t)(sr.top + y) * src->pitch + (size_t)sr.left * bpp, (size_t)sw * bpp);
    // A level of a texture is marked dirty after a direct memory copy. The Write path below is
    // left to keep its own container up to date.
    if (dst->container) dst->container->MarkDirty(dst->level);
    return true;
  }
  // Every other case converts through A8R8G8B8: read the source, scale when the sizes differ, then
  // write into the destination's format.
  std::vector<uint32_t> in((size_t)sw * sh);
  if (!src->Read(sr, in.data())) return false;
  if (sw == dw && sh == dh) return dst->Write(dr, in.data());
  std::vector<uint32_t> out((size_t)dw * dh);
  // A packed source, so the source pitch equals its width. The filter comes from the caller:
  // StretchRect passes linear for linear and anisotropic filters; the others pass false.
  D3D9_ScalePixels(in.data(), sw, sh, sw, out.data(), dw, dh, linear);
  return dst->Write(dr, out.data());
}

// Copies a source rectangle (whole surface when null) to a point of the destination (origin when
// null) without scaling.
HRESULT Device::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                              const POINT* destPoint) {
  if (!source || !dest) return D3DERR_INVALIDCALL;
  Surface* s = static_cast<Surface*>(source);
  Surface* d = static_cast<Surface*>(dest);
  RECT sr;
  if (!s->ValidRect(sourceRect, &sr)) return D3DERR_INVALIDCALL;
  LONG x = destPoint ? destPoint->x : 0, y = destPoint ? destPoint->y : 0;
  // The destination rectangle has the source's size. Example: a 64x32 source at (10,20) gives
  // {10,20,74,52}.
  RECT dr{x, y, x + (sr.right - sr.left), y + (sr.bottom - sr.top)};
  RECT check;
  // The destination rectangle must fit inside dest, and neither surface may be a depth surface.
  if (!d->ValidRect(&dr, &check) || s->kind == Surface::kDepth || d->kind == Surface::kDepth)
    return D3DERR_INVALIDCALL;
  return CopyScaled(s, sr, d, dr, false) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
  if (!source || !dest) return D3DERR_INVALIDCALL;
  Texture* s = static_cast<Texture*>(source);
  Texture* d = static_cast<Texture*>(dest);
  // Only the top level's size is compared. The copy then covers as many levels as both textures
  // have: 9 and 6 levels copy 6.
  if (s->width != d->width || s->height != d->height) return D3DERR_INVALIDCALL;
  // Each level is copied whole. The first level that fails ends the call with D3DERR_INVALIDCALL,
  // leaving the earlier levels already copied.
  size_t n = std::min(s->levels.size(), d->levels.size());
  for (size_t i = 0; i < n; ++i) {
    if (!CopyScaled(s->levels[i], s->levels[i]->Whole(), d->levels[i], d->levels[i]->Whole(), false))
      return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
  if (!renderTarget || !dest) return D3DERR_INVALIDCALL;
  Surface* s = static_cast<Surface*>(renderTarget);
  Surface* d = static_cast<Surface*>(dest);
  // The source must be a GPU colour surface of the destination's exact size; there is no scaling.
  if (s->width != d->width || s->height != d->height || s->kind != Surface::kGpuColor) return D3DERR_INVALIDCALL;
  return CopyScaled(s, s->Whole(), d, d->Whole(), false) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                            const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  if (!source || !dest) return D3DERR_INVALIDCALL;
  Surface* s = static_cast<Surface*>(source);
  Surface* d = static_cast<Surface*>(dest);
  RECT sr, dr;
  if (!s->ValidRect(sourceRect, &sr) || !d->ValidRect(destRect, &dr)) return D3DERR_INVALIDCALL;
  // Depth surfaces are refused on either side, and so is a copy of a surface onto itself.
  if (s->kind == Surface::kDepth || d->kind == Surface::kDepth) return D3DERR_INVALIDCALL;
  if (s == d) return D3DERR_INVALIDCALL;
  // Linear and anisotropic filtering blend; every other filter takes the nearest texel.
  bool linear = filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC;
  // Two GPU colour surfaces are copied on the GPU by a framebuffer blit. Any other pair goes
  // through CopyScaled on the CPU.
  if (s->kind == Surface::kGpuColor && d->kind == Surface::kGpuColor) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->glTex, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d->glTex, 0);
    glDisable(GL_SCISSOR_TEST);
    // Alpha is written only when the destination has an alpha channel; otherwise its alpha bits
    // keep what they held.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, FormatHasAlpha(d->format) ? GL_TRUE : GL_FALSE);
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
                      GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST);
    targetDirty_ = true;
    StateChanged();
    return D3D_OK;
  }
  // At least one side is on the CPU here, so the pixels go through a read and a write, scaled by
  // D3D9_ScalePixels when the sizes differ.
  return CopyScaled(s, sr, d, dr, linear) ? D3D_OK : D3DERR_INVALIDCALL;
}

bool Device::CopyRect(Surface* s, const RECT& sr, Surface* d, const RECT& dr) {
  // A read gives 0xFF for the alpha of a format without it, and a write stores 0xFF there: a
  // copy on the device gives that only between formats that both have alpha (making the alpha
  // opaque afterwards would cost a masked clear, which the software renderer compiles).
  if (coop_ != D3D_OK || s == d || s->kind != Surface::kGpuColor || d->kind != Surface::kGpuColor || !s->glTex ||
      !d->glTex || s->device != this || d->device != this || !FormatHasAlpha(s->format) || !FormatHasAlpha(d->format))
    return false;
  // The sizes must match; this copy never scales. A 64x64 source onto a 32x32 destination returns
  // false and does nothing.
  if (sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->glTex, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d->glTex, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Nearest filtering at equal sizes copies every texel unchanged.
  glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  targetDirty_ = true;
  StateChanged();
  return true;
}

// Fills a rectangle (whole surface when null) with one colour. GPU surfaces are cleared through
// readFbo_; CPU surfaces go through Surface::Fill.
HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  if (!surface) return D3DERR_INVALIDCALL;
  Surface* s = static_cast<Surface*>(surface);
  RECT r;
  // Depth surfaces and rectangles that do not fit the surface fail.
  if (!s->ValidRect(rect, &r) || s->kind == Surface::kDepth) return D3DERR_INVALIDCALL;
  if (s->kind == Surface::kGpuColor) {
    // readFbo_ is bound as both read and draw framebuffer so the surface can be cleared into.
    glBindFramebuffer(GL_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->glTex, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The colour is split into bytes and scaled to 0..1. Example: 0x80FF0000 on an A8R8G8B8
    // surface gives red 1, green 0, blue 0, alpha 128/255 ≈ 0.502. A format without alpha gets
    // alpha 1.
    float a = FormatHasAlpha(s->format) ? (float)(color >> 24) / 255.0f : 1.0f;
    glClearColor((float)((color >> 16) & 255) / 255.0f, (float)((color >> 8) & 255) / 255.0f,
                 (float)(color & 255) / 255.0f, a);
    glClear(GL_COLOR_BUFFER_BIT);
    targetDirty_ = true;
    StateChanged();
    return D3D_OK;
  }
  // CPU surfaces convert and store the colour themselves; no GL state is touched.
  s->Fill(r, color);
  return D3D_OK;
}

// Clears every stage that holds t, without releasing it, and marks the program for rebuilding,
// since a stage lost its texture.
void Device::ForgetTexture(Texture* t) {
  for (auto& bound : textures_) {
    if (bound == t) {
      bound = nullptr;
      programDirty_ = true;
    }
  }
}
// Only drops the device's pointers, with no Release. The attachments are rebuilt on the next
// BindTarget.
void Device::ForgetSurface(Surface* s) {
  if (renderTarget_ == s) renderTarget_ = nullptr;
  if (depthStencil_ == s) depthStencil_ = nullptr;
  if (backBuffer_ == s) backBuffer_ = nullptr;
  if (autoDepth_ == s) autoDepth_ = nullptr;
  targetDirty_ = true;
}
void Device::ForgetBuffer(IDirect3DResource9* b) {
  // The GL name of a deleted buffer comes back for the next one: nothing is taken as pointed.
  attribInputValid_ = false;
  // The pointers are compared as plain addresses, because b may be either a vertex or an index
  // buffer.
  if ((void*)stream_ == (void*)b) stream_ = nullptr;
  if ((void*)indices_ == (void*)b) indices_ = nullptr;
}

// ---- targets ------------------------------------------------------------------------------
HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  // Only render target 0 exists. Setting another index to null succeeds and does nothing; setting
  // it to a surface fails.
  if (index != 0) return surface ? D3DERR_INVALIDCALL : D3D_OK;
  if (!surface) return D3DERR_INVALIDCALL;
  Surface* s = static_cast<Surface*>(surface);
  // Only GPU colour surfaces can be render targets; CPU and depth surfaces are refused.
  if (s->kind != Surface::kGpuColor) return D3DERR_INVALIDCALL;
  // The new target gains its reference before the old one loses its own. Setting the current
  // target again therefore never drops its count to zero midway.
  s->AddRef();
  if (renderTarget_) renderTarget_->Release();
  renderTarget_ = s;
  // A new render target resets the viewport to its whole size.
  viewport_ = D3DVIEWPORT9{0, 0, s->width, s->height, 0.0f, 1.0f};
  scissor_ = RECT{0, 0, (LONG)s->width, (LONG)s->height};
  targetDirty_ = true;
  StateChanged();
  return D3D_OK;
}

// Reports D3DERR_NOTFOUND for any index but 0, or when no render target is bound. Otherwise it
// hands out a new reference.
HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (index != 0) return D3DERR_NOTFOUND;
  if (!renderTarget_) return D3DERR_NOTFOUND;
  renderTarget_->AddRef();
  *out = renderTarget_;
  return D3D_OK;
}

// A null surface unbinds the depth target. Otherwise only depth surfaces are accepted, and the
// reference is taken before the old one is released.
HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  Surface* s = static_cast<Surface*>(surface);
  if (s && s->kind != Surface::kDepth) return D3DERR_INVALIDCALL;
  if (s) s->AddRef();
  if (depthStencil_) depthStencil_->Release();
  depthStencil_ = s;
  targetDirty_ = true;
  StateChanged();
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!depthStencil_) return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  *out = depthStencil_;
  return D3D_OK;
}

// drawFbo_ is always bound. Its attachments are re-specified only when the target changed:
// SetRenderTarget, SetDepthStencilSurface, Reset, or a copy that used drawFbo_ for something else.
void Device::BindTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  // A missing render target or depth surface is attached as 0, which detaches that attachment.
  if (targetDirty_) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           renderTarget_ ? renderTarget_->glTex : 0, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthStencil_ ? depthStencil_->DepthRenderbuffer() : 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    targetDirty_ = false;
  }
}

// Nested BeginScene calls are refused. Each successful call restarts the per-scene draw and
// primitive counts.
HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  sceneDraws_ = scenePrimitives_ = 0;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  // The queued GL commands are sent to the driver at each scene end.
  glFlush();
  return D3D_OK;
}

// Clears the bound render target and, when asked, its depth and stencil. Without rectangles it
// covers the viewport; with them, each rectangle clipped to the viewport.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if (!renderTarget_) return D3DERR_INVALIDCALL;
  // A depth or stencil clear with no depth surface bound fails before anything is cleared.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
  BindTarget();
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) {
    bits |= GL_COLOR_BUFFER_BIT;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    float a = FormatHasAlpha(renderTarget_->format) ? (float)(color >> 24) / 255.0f : 1.0f;
    glClearColor((float)((color >> 16) & 255) / 255.0f, (float)((color >> 8) & 255) / 255.0f,
                 (float)(color & 255) / 255.0f, a);
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    bits |= GL_DEPTH_BUFFER_BIT;
    glDepthMask(GL_TRUE);
    // Depth is clamped to 0..1: -0.5 clears to 0 and 2 clears to 1.
    glClearDepth(std::min(1.0f, std::max(0.0f, z)));
  }
  if (flags & D3DCLEAR_STENCIL) {
    bits |= GL_STENCIL_BUFFER_BIT;
    glStencilMask(0xFF);
    // Only the low 8 bits of the stencil value are used: 0x1FF clears to 0xFF.
    glClearStencil((GLint)(stencil & 0xFF));
  }
  // Clears cover the viewport (and the scissor rectangle when scissoring is on).
  RECT area{(LONG)viewport_.X, (LONG)viewport_.Y, (LONG)(viewport_.X + viewport_.Width),
            (LONG)(viewport_.Y + viewport_.Height)};
  // With scissoring on, the area shrinks to the viewport's overlap with the scissor rectangle.
  // Example: viewport 0,0,800,600 and scissor 100,100,300,200 give an area of 100,100,300,200.
  if (rs_[D3DRS_SCISSORTESTENABLE]) {
    area.left = std::max(area.left, scissor_.left);
    area.top = std::max(area.top, scissor_.top);
    area.right = std::min(area.right, scissor_.right);
    area.bottom = std::min(area.bottom, scissor_.bottom);
  }
  // The GL scissor test is always on for the clear, so each glClear stays inside its own
  // rectangle.
  glEnable(GL_SCISSOR_TEST);
  // Each rectangle is clipped to the area. Example: {0,0,200,150} in the area 100,100,300,200
  // clears 100,100,200,150. A rectangle left empty clears nothing.
  auto clearRect = [&](RECT r) {
    r.left = std::max(r.left, area.left);
    r.top = std::max(r.top, area.top);
    r.right = std::min(r.right, area.right);
    r.bottom = std::min(r.bottom, area.bottom);
    if (r.right <= r.left || r.bottom <= r.top) return;
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glClear(bits);
  };
  // A count with null rects, or zero rects, clears the whole area.
  if (count && rects) {
    for (DWORD i = 0; i < count; ++i) clearRect(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
  } else {
    clearRect(area);
  }
  // Masks, clear values and the scissor were changed here, so the device's GL state is applied
  // again before the next draw.
  glStateDirty_ = true;
  return D3D_OK;
}

// ---- transforms, viewport, material, lights ------------------------------------------------
static D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state, D3DMATRIX* world, D3DMATRIX* view, D3DMATRIX* proj,
                                D3DMATRIX* tex) {
  // Maps a transform type to the device's matrix: view, projection, the value 256 for the world
  // matrix, and the eight texture matrices. Anything else gives null.
  switch ((DWORD)state) {
    case D3DTS_VIEW: return view;
    case D3DTS_PROJECTION: return proj;
    case 256: return world;
    default:
      if ((DWORD)state >= D3DTS_TEXTURE0 && (DWORD)state <= D3DTS_TEXTURE7) return &tex[state - D3DTS_TEXTURE0];
      return nullptr;
  }
}

// Stores the matrix and bumps uniformSerial_, so the next draw uploads its uniforms again.
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  D3DMATRIX* slot = TransformSlot(state, &world_, &view_, &proj_, texMat_);
  // Types 257 to 511 are accepted and ignored: the call succeeds and nothing is stored. Other
  // unknown types fail.
  if (!slot) return ((DWORD)state > 256 && (DWORD)state < 512) ? D3D_OK : D3DERR_INVALIDCALL;
  *slot = *m;
  ++uniformSerial_;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  D3DMATRIX* slot = TransformSlot(state, &world_, &view_, &proj_, texMat_);
  if (!slot) return D3DERR_INVALIDCALL;
  *m = *slot;
  return D3D_OK;
}

// The result is m times the current matrix, with m on the left. The new transform is applied
// before the one already set.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  D3DMATRIX* slot = TransformSlot(state, &world_, &view_, &proj_, texMat_);
  if (!slot) return D3DERR_INVALIDCALL;
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      // Row i of m times column j of the current matrix.
      for (int k = 0; k < 4; ++k) s += m->m[i][k] * slot->m[k][j];
      r.m[i][j] = s;
    }
  *slot = r;
  ++uniformSerial_;
  return D3D_OK;
}

// The viewport must have a non-zero size and lie inside the bound render target.
HRESULT Device::SetViewport(const D3DVIEWPORT9* vp) {
  if (!vp || !renderTarget_) return D3DERR_INVALIDCALL;
  // The sums are computed in 64 bits, so X = 0xFFFFFFFF with Width = 2 is refused rather than
  // wrapping round to a small value.
  if (vp->Width == 0 || vp->Height == 0 || (uint64_t)vp->X + vp->Width > renderTarget_->width ||
      (uint64_t)vp->Y + vp->Height > renderTarget_->height)
    return D3DERR_INVALIDCALL;
  viewport_ = *vp;
  StateChanged();
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = viewport_;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* m) {
  if (!m) return D3DERR_INVALIDCALL;
  material_ = *m;
  ++uniformSerial_;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* m) {
  if (!m) return D3DERR_INVALIDCALL;
  *m = material_;
  return D3D_OK;
}

// Light indices are limited to 0..4095. This bounds how far the light arrays can grow.
static const DWORD kMaxLightIndex = 4096;

// The light arrays grow on demand to index + 1. New entries are unset and disabled.
HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
  if (!light || index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
  // Only the types from D3DLIGHT_POINT to D3DLIGHT_DIRECTIONAL are accepted.
  if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  if (index >= lights_.size()) {
    lights_.resize(index + 1);
    lightSet_.resize(index + 1, false);
    lightOn_.resize(index + 1, false);
  }
  lights_[index] = *light;
  lightSet_[index] = true;
  StateChanged();
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
  if (!light || index >= lights_.size() || !lightSet_[index]) return D3DERR_INVALIDCALL;
  *light = lights_[index];
  return D3D_OK;
}

// Sets whether a light is used. An index past the arrays or never set is first given the default
// light, which also grows the arrays.
HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
  if (index >= lights_.size() || !lightSet_[index]) {
    // Enabling a light that was never set gives it the default: a white directional light
    // shining along +z.
    D3DLIGHT9 def{};
    def.Type = D3DLIGHT_DIRECTIONAL;
    def.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
    def.Direction = D3DVECTOR{0, 0, 1};
    SetLight(index, &def);
  }
  // The index is valid here: either it was already set, or SetLight has just grown the arrays.
  lightOn_[index] = enable != FALSE;
  StateChanged();
  return D3D_OK;
}

// Fails for a light that was never set, even within the array's size.
HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  if (!enable || index >= lights_.size() || !lightSet_[index]) return D3DERR_INVALIDCALL;
  *enable = lightOn_[index] ? TRUE : FALSE;
  return D3D_OK;
}

// Six clip planes, indices 0 to 5. Each holds four floats.
HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
  if (!plane || index >= 6) return D3DERR_INVALIDCALL;
  memcpy(clipPlanes_[index], plane, sizeof(float) * 4);
  ++uniformSerial_;
  return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
  if (!plane || index >= 6) return D3DERR_INVALIDCALL;
  memcpy(plane, clipPlanes_[index], sizeof(float) * 4);
  return D3D_OK;
}

// ---- states -------------------------------------------------------------------------------
// What a render state feeds: the GL state applied before a draw (ApplyGLState), the key of the
// generated program (SelectProgram), the program's uniforms (UploadUniforms). A change marks
// only what it feeds, so that a blend change between two draws does not send every uniform
// again. A state not listed is taken to feed all three.
enum : uint8_t { kFeedsGL = 1, kFeedsProgram = 2, kFeedsUniforms = 4, kFeedsAll = 7 };
// Decides what a changed render state marks dirty: the GL state for depth, stencil, blend, cull,
// fill, colour mask, bias and point size; the program key; or the uniforms. Clip-plane enable
// marks both GL and the program; a state not listed marks all three.
static uint8_t RenderStateFeeds(D3DRENDERSTATETYPE state) {
  switch (state) {
    case D3DRS_SCISSORTESTENABLE:
    case D3DRS_ZENABLE:
    case D3DRS_ZFUNC:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOP:
    case D3DRS_BLENDOPALPHA:
    case D3DRS_BLENDFACTOR:
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
    case D3DRS_POINTSIZE:
      return kFeedsGL;
    case D3DRS_CLIPPLANEENABLE:
      return kFeedsGL | kFeedsProgram;
    case D3DRS_LIGHTING:
    case D3DRS_SPECULARENABLE:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
      return kFeedsProgram;
    case D3DRS_AMBIENT:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_ALPHAREF:
      return kFeedsUniforms;
    default:
      return kFeedsAll;
  }
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Refuses a state outside the render-state array and any state the defaults table does not list.
  if ((DWORD)state >= (DWORD)kRenderStateCount || !rsValid_[state]) return D3DERR_INVALIDCALL;
  // Under a test override, only the state's default value is still accepted. Example:
  // FOGVERTEXMODE refused accepts D3DFOG_NONE and fails for anything else.
  if (RenderStateRefused(state) && value != DefaultRenderState(state)) return D3DERR_INVALIDCALL;
  // Setting a value it already has marks nothing dirty.
  if (rs_[state] != value) {
    rs_[state] = value;
    const uint8_t feeds = RenderStateFeeds(state);
    if (feeds & kFeedsGL) glStateDirty_ = true;
    if (feeds & kFeedsProgram) programDirty_ = true;
    if (feeds & kFeedsUniforms) ++uniformSerial_;
  }
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || (DWORD)state >= (DWORD)kRenderStateCount || !rsValid_[state]) return D3DERR_INVALIDCALL;
  *value = rs_[state];
  return D3D_OK;
}

// Stored as given, with no checks. Clear and the GL state read it.
HRESULT Device::SetScissorRect(const RECT* r) {
  if (!r) return D3DERR_INVALIDCALL;
  scissor_ = *r;
  glStateDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* r) {
  if (!r) return D3DERR_INVALIDCALL;
  *r = scissor_;
  return D3D_OK;
}

// Binds a texture to a sampler stage, holding a reference to it; null unbinds.
HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  if (stage >= (DWORD)kMaxSamplers) return D3DERR_INVALIDCALL;
  // Binding the texture already there changes nothing, so no reference counts move.
  if (textures_[stage] == texture) return D3D_OK;
  // The program's key holds whether a stage has a texture to sample, not which.
  const auto sampleable = [](IDirect3DBaseTexture9* t) { return t && static_cast<Texture*>(t)->glTex != 0; };
  // A swap between two usable textures keeps the program. Going between none and one, or to a
  // texture without a GL name, rebuilds it.
  if (sampleable(textures_[stage]) != sampleable(texture)) programDirty_ = true;
  // The new texture's reference is taken before the old one's is dropped, so re-binding cannot
  // free it midway.
  if (texture) texture->AddRef();
  if (textures_[stage]) textures_[stage]->Release();
  textures_[stage] = texture;
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
  if (!out || stage >= (DWORD)kMaxSamplers) return D3DERR_INVALIDCALL;
  *out = textures_[stage];
  if (*out) (*out)->AddRef();
  return D3D_OK;
}

// Reads one stage state of stages 0 to kMaxStages - 1, for the state numbers ValidTss accepts.
HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= (DWORD)kMaxStages || !ValidTss(type)) return D3DERR_INVALIDCALL;
  *value = tss_[stage][type];
  return D3D_OK;
}

// Any changed stage state triggers the full StateChanged; an unchanged value does nothing.
HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= (DWORD)kMaxStages || !ValidTss(type)) return D3DERR_INVALIDCALL;
  if (tss_[stage][type] != value) {
    tss_[stage][type] = value;
    StateChanged();
  }
  return D3D_OK;
}

// Valid sampler state types run from 1 to kSampCount - 1.
HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (!value || sampler >= (DWORD)kMaxSamplers || type < 1 || type >= kSampCount) return D3DERR_INVALIDCALL;
  *value = samp_[sampler][type];
  return D3D_OK;
}

// The value is only stored here; no dirty flag is set.
HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= (DWORD)kMaxSamplers || type < 1 || type >= kSampCount) return D3DERR_INVALIDCALL;
  samp_[sampler][type] = value;
  return D3D_OK;
}

// A changed FVF marks the program for rebuilding; setting the same FVF again does nothing.
HRESULT Device::SetFVF(DWORD fvf) {
  if (fvf_ != fvf) {
    fvf_ = fvf;
    programDirty_ = true;
  }
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = fvf_;
  return D3D_OK;
}

// Binds the vertex buffer, offset and stride of stream 0.
HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  // Only stream 0 exists. Other streams accept null and ignore it; a buffer for them fails.
  if (stream != 0) return buffer ? D3DERR_INVALIDCALL : D3D_OK;
  VertexBuffer* vb = static_cast<VertexBuffer*>(buffer);
  // The new buffer's reference is taken before the old one's is dropped, so setting the same
  // buffer again keeps it alive.
  if (vb) vb->AddRef();
  if (stream_) stream_->Release();
  stream_ = vb;
  streamOffset_ = offset;
  streamStride_ = stride;
  return D3D_OK;
}

// All three outputs must be given. The buffer comes back with a new reference, or as null when
// none is bound.
HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  if (!buffer || !offset || !stride || stream != 0) return D3DERR_INVALIDCALL;
  *buffer = stream_;
  if (stream_) stream_->AddRef();
  *offset = streamOffset_;
  *stride = streamStride_;
  return D3D_OK;
}

// Null unbinds. The reference is taken before the old one is released.
HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer) {
  IndexBuffer* ib = static_cast<IndexBuffer*>(buffer);
  if (ib) ib->AddRef();
  if (indices_) indices_->Release();
  indices_ = ib;
  return D3D_OK;
}

// The buffer comes back with a new reference, or as null when none is bound.
HRESULT Device::GetIndices(IDirect3DIndexBuffer9** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = indices_;
  if (indices_) indices_->AddRef();
  return D3D_OK;
}

}  // namespace d3d9impl

using namespace d3d9impl;

// Reports the back buffer's size, then reads it whole. Fails without a device or with no back
// buffer.
bool D3D9_ReadBackBuffer(IDirect3DDevice9* device, uint32_t* out, UINT* width, UINT* height) {
  if (!device) return false;
  Device* d = static_cast<Device*>(device);
  Surface* bb = d->BackBuffer();
  if (!bb) return false;
  if (width) *width = bb->width;
  if (height) *height = bb->height;
  // A null out asks only for the size and succeeds.
  if (!out) return true;
  return bb->Read(bb->Whole(), out);
}

// Clips both rectangles through ValidRect, then lets the source's device do the copy. Every check
// of Device::CopyRect applies, so false means nothing was copied.
bool D3D9_CopyRect(IDirect3DSurface9* source, const RECT& sourceRect, IDirect3DSurface9* dest, const RECT& destRect) {
  if (!source || !dest) return false;
  Surface* s = static_cast<Surface*>(source);
  Surface* d = static_cast<Surface*>(dest);
  RECT sr, dr;
  // A surface detached from its device, such as a back buffer the program kept after a reset,
  // gives false.
  if (!s->device || !s->ValidRect(&sourceRect, &sr) || !d->ValidRect(&destRect, &dr)) return false;
  return s->device->CopyRect(s, sr, d, dr);
}

// A null device is ignored. Otherwise the level goes straight to the device.
void D3D9_SetCooperativeLevel(IDirect3DDevice9* device, HRESULT level) {
  if (device) static_cast<Device*>(device)->SetCoop(level);
}

// For each destination pixel the code finds the matching source position at pixel centres, then
// takes the nearest texel or blends the four around it.
void D3D9_ScalePixels(const uint32_t* src, UINT sw, UINT sh, UINT srcPitch, uint32_t* dst, UINT dw,
                      UINT dh, bool linear) {
  for (UINT y = 0; y < dh; ++y) {
    for (UINT x = 0; x < dw; ++x) {
      // Centre mapping. Halving with sw = 4 and dw = 2 gives fx = 0.5 for x = 0 and fx = 2.5 for x
      // = 1.
      float fx = ((float)x + 0.5f) * (float)sw / (float)dw - 0.5f;
      float fy = ((float)y + 0.5f) * (float)sh / (float)dh - 0.5f;
      if (!linear) {
        // Rounds to the nearest texel, clamped to the edges. With the numbers above, x = 0 takes
        // column 1 and x = 1 takes column 3.
        UINT ix = std::min(sw - 1, (UINT)std::max(0.0f, std::floor(fx + 0.5f)));
        UINT iy = std::min(sh - 1, (UINT)std::max(0.0f, std::floor(fy + 0.5f)));
        dst[(size_t)y * dw + x] = src[(size_t)iy * srcPitch + ix];
        continue;
      }
      // Positions before the first texel centre are clamped to 0, so the left and top edges repeat
      // the edge texel instead of blending outside.
      fx = std::max(0.0f, fx);
      fy = std::max(0.0f, fy);
      // x1 and y1 are clamped to the last column and row, so the right and bottom edges blend with
      // themselves.
      UINT x0 = std::min(sw - 1, (UINT)fx), y0 = std::min(sh - 1, (UINT)fy);
      UINT x1 = std::min(sw - 1, x0 + 1), y1 = std::min(sh - 1, y0 + 1);
      // Blend weights. fx = 0.5 gives ax = 0.5, half of each neighbour.
      float ax = fx - (float)x0, ay = fy - (float)y0;
      uint32_t c = 0;
      // Each of the four 8-bit channels is blended separately, so channel order does not matter.
      for (int shift = 0; shift < 32; shift += 8) {
        auto ch = [&](UINT xx, UINT yy) { return (float)((src[(size_t)yy * srcPitch + xx] >> shift) & 255); };
        float top = ch(x0, y0) + (ch(x1, y0) - ch(x0, y0)) * ax;
        float bot = ch(x0, y1) + (ch(x1, y1) - ch(x0, y1)) * ax;
        float v = top + (bot - top) * ay;
        // Rounded and clamped to 0..255 before being put back. Example: neighbours 100 and 201 at
        // weight 0.5 give 150.5, which rounds to 151.
        c |= (uint32_t)std::min(255.0f, std::max(0.0f, v + 0.5f)) << shift;
      }
      dst[(size_t)y * dw + x] = c;
    }
  }
}

// Searches the live devices in creation order and returns the first whose present window matches.
// A null window always gives null.
IDirect3DDevice9* D3D9_FindDeviceForWindow(HWND window) {
  if (!window) return nullptr;
  for (Device* d : g_liveDevices)
    if (d->PresentWindow() == window) return d;
  return nullptr;
}

// A null device counts as not in a scene.
bool D3D9_InScene(IDirect3DDevice9* device) { return device && static_cast<Device*>(device)->InScene(); }

bool D3D9_DrawPicture(IDirect3DDevice9* device, const uint32_t* pixels, UINT width, UINT height,
                      const RECT* source, const RECT* dest) {
  if (!device) return false;
  Device* d = static_cast<Device*>(device);
  Surface* back = d->BackBuffer();
  if (!back) return false;
  // A null source is the whole picture, and a null dest is the whole back buffer.
  RECT src = source ? *source : RECT{0, 0, (LONG)width, (LONG)height};
  RECT dst = dest ? *dest : RECT{0, 0, (LONG)back->width, (LONG)back->height};
  // The source must lie inside the picture and be non-empty. The destination is only required to
  // be non-empty.
  if (src.left < 0 || src.top < 0 || src.right > (LONG)width || src.bottom > (LONG)height ||
      src.left >= src.right || src.top >= src.bottom || dst.left >= dst.right || dst.top >= dst.bottom)
    return false;
  return d->DrawPicture(pixels, width, height, src, dst);
}

// Any negative mode becomes -1 and any positive mode becomes 1: 5 acts as 1 and -3 as -1.
void D3D9_SetFramePacing(int mode) { g_framePacing = mode < 0 ? -1 : mode > 0 ? 1 : 0; }

unsigned D3D9_PacedPresentCount() { return g_pacedPresents; }

// Presents the last picture again with the window layer's overlays. Target and viewport are
// restored afterwards, so the frame the program was drawing continues unchanged.
bool D3D9_RepeatPicture(HWND window) {
  IDirect3DDevice9* device = D3D9_FindDeviceForWindow(window);
  // Only a device at D3D_OK repeats; a lost device, or one waiting for its reset, gives false.
  if (!device || device->TestCooperativeLevel() != D3D_OK) return false;
  // The overlays draw into the back buffer as the frame leaves it: bound as render target 0
  // (a modal loop may have begun in the middle of a frame that draws elsewhere), then restored.
  IDirect3DSurface9* back = nullptr;
  // The back buffer comes with a reference, released once the present is done.
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return false;
  IDirect3DSurface9* target = nullptr;
  // The current target may be null. It is restored further down only when there was one.
  device->GetRenderTarget(0, &target);
  D3DVIEWPORT9 viewport{};
  device->GetViewport(&viewport);
  // This also resets the viewport and scissor to the whole back buffer, so the overlays can cover
  // all of it.
  device->SetRenderTarget(0, back);
  // Clearing an empty rectangle binds the render target for the overlays and changes no pixel.
  const D3DRECT nothing{0, 0, 0, 0};
  device->Clear(1, &nothing, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // The overlays are drawn through the device between the binding and the present.
  Win32_BeforePresent(window, device);
  const HRESULT hr = device->Present(nullptr, nullptr, nullptr, nullptr);
  // The old target is bound again, and the reference GetRenderTarget added is dropped.
  if (target) {
    device->SetRenderTarget(0, target);
    target->Release();
  }
  // SetRenderTarget resets the viewport to the target's full size, so the saved viewport is set
  // again after it.
  device->SetViewport(&viewport);
  back->Release();
  return SUCCEEDED(hr);
}
