// Internal classes of the Direct3D 9 stand-in (OpenGL objects behind the interfaces).
#pragma once
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/d3d9.h"

struct SDL_Window;

namespace d3d9impl {

class Device;
class Texture;

// ---- formats --------------------------------------------------------------------------
// Bytes per pixel of the formats this device stores; 0 for formats it cannot store.
UINT FormatBytes(D3DFORMAT format);
bool FormatHasAlpha(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
// Converts count pixels of a row to and from A8R8G8B8 (formats without alpha read 0xFF).
void RowToArgb(D3DFORMAT format, const uint8_t* src, uint32_t* dst, UINT count);
void RowFromArgb(D3DFORMAT format, const uint32_t* src, uint8_t* dst, UINT count);

// ---- the GL context host ---------------------------------------------------------------
// One hidden SDL window with one GL context per process, shared by every Direct3D object.
struct GLHost {
  SDL_Window* window = nullptr;
  void* context = nullptr;
  SDL_Window* current = nullptr;  // the window the context is current on
  uint32_t currentId = 0;          // its SDL id: a new window may reuse a destroyed one's address
  int refs = 0;
  char renderer[256] = {};
  char version[256] = {};
  char vendor[256] = {};
  GLint maxTextureSize = 2048;
  GLfloat maxAnisotropy = 1.0f;
  bool anisotropic = false;
};
GLHost* AcquireGL();     // makes (first time) and references the host; null when GL fails
void ReleaseGL();
GLHost* CurrentGL();     // the host when it exists (no reference)
void MakeCurrent(SDL_Window* window);  // null: the hidden window
SDL_Window* AttachedWindow(HWND hwnd);

// Capability overrides (d3d9_control.h).
bool FormatRefused(D3DFORMAT format);
bool HardwareTnLOverride();
bool RenderStateRefused(D3DRENDERSTATETYPE state);

// ---- resources -------------------------------------------------------------------------
// The GL internal format of every colour texture: unsized RGBA, so that the driver stores the
// bytes in the order the device hands them over (B, G, R, A). With a sized GL_RGBA8 Mesa's
// software renderer stores R, G, B, A and converts every upload and read-back pixel by pixel;
// both hold 8 bits a channel and sample, blend and read alike.
constexpr GLint kColorInternalFormat = GL_RGBA;

// Zero-filled bytes from calloc. A large block comes from pages the system hands out zeroed and
// maps only when first written, so a level whose picture covers part of it takes memory only
// for that part, and nothing is cleared by hand first.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  ~ZeroedBytes();
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;
  bool Assign(size_t count);  // count zero bytes; false (and empty) when out of memory
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Makes a level from the one above it (A8R8G8B8 pixels, packed rows).
using LevelMaker = void (*)(const uint32_t* above, UINT aboveWidth, UINT aboveHeight, uint32_t* out, UINT width,
                            UINT height);

class Surface : public IDirect3DSurface9 {
 public:
  enum Kind { kCpu, kGpuColor, kDepth };
  Surface(Device* device, Texture* container, UINT level, UINT width, UINT height, D3DFORMAT format,
          D3DPOOL pool, DWORD usage, Kind kind, bool lockable);
  ~Surface() override;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetContainer(REFIID riid, void** container) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  // Makes the container's pending levels before this level's pixels are read or changed.
  void Settle();
  // kDepth: the renderbuffer, its storage made at the first binding (a depth surface replaced
  // before any drawing, like the automatic one the program swaps for its own, takes none).
  GLuint DepthRenderbuffer();
  // Pixel access in A8R8G8B8 (rectangles already validated).
  bool Read(const RECT& r, uint32_t* out);
  bool Write(const RECT& r, const uint32_t* in);
  void Fill(const RECT& r, D3DCOLOR color);
  RECT Whole() const { return RECT{0, 0, (LONG)width, (LONG)height}; }
  bool ValidRect(const RECT* r, RECT* out) const;

  Device* device;
  Texture* container;  // level surfaces share its reference count
  UINT level;
  UINT width, height;
  D3DFORMAT format;
  D3DPOOL pool;
  DWORD usage;
  Kind kind;
  bool lockable;
  ULONG refs = 1;
  ZeroedBytes mem;  // kCpu: pixels in the surface format, pitch = width * bytes
  UINT pitch = 0;
  GLuint glTex = 0;          // kGpuColor: the colour texture (owned by the container when any)
  GLuint glDepth = 0;        // kDepth: renderbuffer, made when first bound (DepthRenderbuffer)
  bool isLocked = false;
  RECT lockRect{};
  DWORD lockFlags = 0;
  std::vector<uint8_t> lockScratch;  // GPU surfaces: pixels of a lock
};

class Texture : public IDirect3DTexture9 {
 public:
  Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~Texture() override;
  bool Init();

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD lod) override { DWORD o = lod_; lod_ = lod; return o; }
  DWORD GetLOD() override { return lod_; }
  DWORD GetLevelCount() override { return (DWORD)levels.size(); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

  // Uploads dirty levels; the GL texture to sample (0 for system-memory textures). The GL
  // texture holds level 0 alone until a draw samples the lower levels (allLevels): a picture
  // drawn without mipmaps, as most are, never has them made or uploaded.
  GLuint Prepare(bool allLevels);
  void MarkDirty(UINT level) { dirty |= 1u << level; }
  // Levels 1.. made from level 0 when first needed (a draw samples them, or any level's pixels
  // are read or changed), by `maker`, D3DX's mipmap filter. Only where that gives the pixels
  // making them at once would: formats that keep A8R8G8B8 as written; false otherwise.
  bool DeferLevels(LevelMaker maker);
  void MakeLevels();

  Device* device;
  UINT width, height;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  ULONG refs = 1;
  DWORD lod_ = 0;
  std::vector<Surface*> levels;
  GLuint glTex = 0;
  UINT glLevels = 0;  // levels the GL texture holds
  uint32_t dirty = 0;
  LevelMaker pendingMaker = nullptr;  // levels 1.. still to be made from level 0
  // Sampler values last written to the GL texture (avoids redundant parameter calls).
  std::array<DWORD, 8> applied{};
  bool appliedValid = false;
};

class VertexBuffer : public IDirect3DVertexBuffer9 {
 public:
  VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  ~VertexBuffer() override;
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  GLuint Prepare();

  Device* device;
  DWORD usage, fvf;
  D3DPOOL pool;
  ULONG refs = 1;
  std::vector<uint8_t> mem;
  GLuint glBuf = 0;
  bool dirty = true;
  int lockCount = 0;
};

class IndexBuffer : public IDirect3DIndexBuffer9 {
 public:
  IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~IndexBuffer() override;
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  GLuint Prepare();

  Device* device;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  ULONG refs = 1;
  std::vector<uint8_t> mem;
  GLuint glBuf = 0;
  bool dirty = true;
  int lockCount = 0;
};

// ---- programs --------------------------------------------------------------------------
constexpr int kMaxLights = 8;
constexpr int kStages = 2;  // texture stages the generated programs run

struct ProgramKey {
  std::array<uint32_t, 24> w{};
  bool operator==(const ProgramKey& o) const { return w == o.w; }
};
struct ProgramKeyHash {
  size_t operator()(const ProgramKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t v : k.w) { h ^= v; h *= 1099511628211ull; }
    return (size_t)h;
  }
};

struct Program {
  GLuint id = 0;
  uint64_t serial = ~0ull;  // device uniform serial last uploaded
  GLint uWorldView = -1, uProj = -1, uWorld = -1, uNormalMat = -1, uRhw = -1, uDepth = -1;
  GLint uClip = -1, uTexMat = -1, uMatDiffuse = -1, uMatAmbient = -1, uMatSpecular = -1;
  GLint uMatEmissive = -1, uMatPower = -1, uAmbient = -1, uLightDiffuse = -1, uLightSpecular = -1;
  GLint uLightAmbient = -1, uLightPos = -1, uLightDir = -1, uLightAtt = -1, uLightSpot = -1;
  GLint uFog = -1, uFogColor = -1, uAlphaRef = -1, uTFactor = -1, uTex0 = -1, uTex1 = -1;
  GLint uBumpMat = -1, uBumpLum = -1;
};

}  // namespace d3d9impl
