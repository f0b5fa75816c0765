// Surfaces, textures, vertex and index buffers.
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_control.h"
#include "platform/d3d9/d3d9_device.h"

namespace d3d9impl {

// One growing buffer shared by every caller. It never shrinks, so it may hold more than n entries,
// and its contents last only until the next caller uses it.
static std::vector<uint32_t>& Scratch(size_t n) {
  static std::vector<uint32_t> s;
  if (s.size() < n) s.resize(n);
  return s;
}

ZeroedBytes::~ZeroedBytes() { std::free(data_); }

// Frees any previous block first, so a failed Assign leaves the object empty rather than holding
// the old bytes. A count of 0 still asks calloc for one byte, so the call succeeds with a non-null
// data() and size 0.
bool ZeroedBytes::Assign(size_t count) {
  std::free(data_);
  data_ = static_cast<uint8_t*>(std::calloc(count ? count : 1, 1));
  size_ = data_ ? count : 0;
  return data_ != nullptr;
}

// Formats whose memory holds the A8R8G8B8 words GL takes (BGRA, 8 bits each): uploaded as they
// are. (X8R8G8B8 is not: a lock may leave any byte where the alpha reads 0xFF.)
static bool UploadsAsIs(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8; }

// Formats that give back the A8R8G8B8 pixels written to them as far as they are seen (the X of
// X8R8G8B8 reads 0xFF whatever was written): levels made from one read back equal levels made
// from the pixels first written.
static bool KeepsArgb(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; }

// ---- Surface ----------------------------------------------------------------------------
Surface::Surface(Device* dev, Texture* cont, UINT lvl, UINT w, UINT h, D3DFORMAT f, D3DPOOL p, DWORD u, Kind k,
                 bool lock)
    : device(dev), container(cont), level(lvl), width(w), height(h), format(f), pool(p), usage(u), kind(k),
      lockable(lock) {
  // A CPU surface gets pitch = width × bytes per pixel and zeroed memory; for example, a 100-wide
  // R5G6B5 surface has a pitch of 200. A colour surface with no container makes its own
  // single-level texture. A texture level gets its container's texture in Texture::Init, and depth
  // surfaces make nothing until DepthRenderbuffer.
  if (kind == kCpu) {
    pitch = width * FormatBytes(format);
    // The constructor does not report a failure here; Texture::Init checks mem.data() afterwards.
    mem.Assign((size_t)pitch * height);
  } else if (kind == kGpuColor && !container) {
    glGenTextures(1, &glTex);
    glBindTexture(GL_TEXTURE_2D, glTex);
    glTexImage2D(GL_TEXTURE_2D, 0, kColorInternalFormat, (GLsizei)w, (GLsizei)h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // MAX_LEVEL 0 makes the single level complete, so it can be sampled with no lower levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
  // A GPU colour surface's locks and reads work through 32-bit ARGB, whatever its format.
  if (kind == kGpuColor) pitch = width * 4;
}

// The device is told first so it can drop its pointers to this surface. A texture is deleted only
// when the surface owns it, that is, when it has no container.
Surface::~Surface() {
  if (device) device->ForgetSurface(this);
  if (glTex && !container) glDeleteTextures(1, &glTex);
  if (glDepth) glDeleteRenderbuffers(1, &glDepth);
}

HRESULT Surface::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

// A level surface forwards to its texture, so the texture and its levels share one count and its
// own refs field goes unused.
ULONG Surface::AddRef() {
  if (container) return container->AddRef();
  return ++refs;
}

ULONG Surface::Release() {
  if (container) return container->Release();
  ULONG r = --refs;
  if (r == 0) delete this;
  return r;
}

HRESULT Surface::GetDevice(IDirect3DDevice9** out) {
  if (!out || !device) return D3DERR_INVALIDCALL;
  device->AddRef();
  *out = device;
  return D3D_OK;
}

// No container is returned, even for a texture level.
HRESULT Surface::GetContainer(REFIID, void** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = format;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = usage;
  d->Pool = pool;
  d->MultiSampleType = D3DMULTISAMPLE_NONE;
  d->MultiSampleQuality = 0;
  d->Width = width;
  d->Height = height;
  return D3D_OK;
}

// Null means the whole surface. Otherwise the rectangle must be non-empty and inside the surface,
// with right and bottom exclusive. On a 64x32 surface, {0,0,64,32} passes, while {0,0,65,32} and
// {10,0,10,5} fail.
bool Surface::ValidRect(const RECT* r, RECT* out) const {
  if (!r) {
    *out = Whole();
    return true;
  }
  if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom || r->right > (LONG)width ||
      r->bottom > (LONG)height)
    return false;
  *out = *r;
  return true;
}

// Every depth surface gets GL_DEPTH24_STENCIL8, whatever its format. Later calls return the same
// renderbuffer, and non-depth surfaces get 0.
GLuint Surface::DepthRenderbuffer() {
  if (kind == kDepth && !glDepth) {
    glGenRenderbuffers(1, &glDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, glDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)width, (GLsizei)height);
  }
  return glDepth;
}

// Makes all pending levels of the container, not just this one, because each level is made from
// the one above it.
void Surface::Settle() {
  if (container && container->pendingMaker) container->MakeLevels();
}

// Only one lock at a time, and depth surfaces cannot be locked. Settle runs first so the caller
// sees made levels. A CPU lock points straight into memory with the full pitch. A GPU lock returns
// a packed copy whose pitch is the rectangle width × bytes per pixel.
HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked || isLocked) return D3DERR_INVALIDCALL;
  RECT r;
  if (!ValidRect(rect, &r) || kind == kDepth) return D3DERR_INVALIDCALL;
  Settle();
  UINT bpp = FormatBytes(format);
  if (kind == kCpu) {
    locked->Pitch = (INT)pitch;
    locked->pBits = mem.data() + (size_t)r.top * pitch + (size_t)r.left * bpp;
  } else {
    // A GPU surface is read back into a scratch copy in its own format.
    if (!lockable) return D3DERR_INVALIDCALL;
    UINT w = (UINT)(r.right - r.left), h = (UINT)(r.bottom - r.top);
    std::vector<uint32_t> argb((size_t)w * h);
    if (!Read(r, argb.data())) return D3DERR_INVALIDCALL;
    lockScratch.assign((size_t)w * h * bpp, 0);
    // For example, a 10x4 rectangle of R5G6B5 turns 40 ARGB words into 80 bytes with a pitch of
    // 20.
    for (UINT y = 0; y < h; ++y) RowFromArgb(format, argb.data() + (size_t)y * w, lockScratch.data() + (size_t)y * w * bpp, w);
    locked->Pitch = (INT)(w * bpp);
    locked->pBits = lockScratch.data();
  }
  isLocked = true;
  lockRect = r;
  lockFlags = flags;
  return D3D_OK;
}

// Read-only locks write nothing back. CPU memory was changed in place, so only the dirty mark is
// needed for Texture::Prepare to upload it again. The GPU copy is converted back to ARGB and
// written into the locked rectangle.
HRESULT Surface::UnlockRect() {
  if (!isLocked) return D3DERR_INVALIDCALL;
  isLocked = false;
  if (lockFlags & D3DLOCK_READONLY) return D3D_OK;
  if (kind == kCpu) {
    if (container) container->MarkDirty(level);
  } else {
    UINT w = (UINT)(lockRect.right - lockRect.left), h = (UINT)(lockRect.bottom - lockRect.top);
    UINT bpp = FormatBytes(format);
    std::vector<uint32_t> argb((size_t)w * h);
    for (UINT y = 0; y < h; ++y) RowToArgb(format, lockScratch.data() + (size_t)y * w * bpp, argb.data() + (size_t)y * w, w);
    Write(lockRect, argb.data());
  }
  lockScratch.clear();
  return D3D_OK;
}

// A GPU read attaches level 0 of the texture to the device's read framebuffer and packs rows
// tightly. With 32-bit pixels, 4-byte alignment always holds.
bool Surface::Read(const RECT& r, uint32_t* out) {
  UINT w = (UINT)(r.right - r.left), h = (UINT)(r.bottom - r.top);
  Settle();
  if (kind == kCpu) {
    UINT bpp = FormatBytes(format);
    if (!bpp) return false;
    for (UINT y = 0; y < h; ++y)
      RowToArgb(format, mem.data() + (size_t)(r.top + y) * pitch + (size_t)r.left * bpp, out + (size_t)y * w, w);
    return true;
  }
  if (kind != kGpuColor || !device) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, device->ReadFbo());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glTex, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(r.left, r.top, (GLsizei)w, (GLsizei)h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
  // Formats without alpha read back 0xFF alpha, as RowToArgb gives for CPU surfaces.
  if (!FormatHasAlpha(format)) {
    for (size_t i = 0; i < (size_t)w * h; ++i) out[i] |= 0xFF000000u;
  }
  return true;
}

// A CPU write converts rows into the surface format and marks the level dirty. A GPU write sets
// alpha to 0xFF for formats without alpha, in a copy so the caller's pixels stay unchanged, and
// then uploads.
bool Surface::Write(const RECT& r, const uint32_t* in) {
  UINT w = (UINT)(r.right - r.left), h = (UINT)(r.bottom - r.top);
  Settle();
  if (kind == kCpu) {
    UINT bpp = FormatBytes(format);
    if (!bpp) return false;
    for (UINT y = 0; y < h; ++y)
      RowFromArgb(format, in + (size_t)y * w, mem.data() + (size_t)(r.top + y) * pitch + (size_t)r.left * bpp, w);
    if (container) container->MarkDirty(level);
    return true;
  }
  if (kind != kGpuColor) return false;
  const uint32_t* src = in;
  std::vector<uint32_t> tmp;
  if (!FormatHasAlpha(format)) {
    tmp.assign(in, in + (size_t)w * h);
    for (auto& v : tmp) v |= 0xFF000000u;
    src = tmp.data();
  }
  glBindTexture(GL_TEXTURE_2D, glTex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, (GLsizei)w, (GLsizei)h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, src);
  if (device) device->StateChanged();  // texture bindings were touched
  return true;
}

// The colour is converted once into the surface format and copied to each pixel; with 2 bytes per
// pixel, those two bytes repeat w times per row. GPU colour surfaces go through Write, and depth
// surfaces are left unchanged.
void Surface::Fill(const RECT& r, D3DCOLOR color) {
  UINT w = (UINT)(r.right - r.left), h = (UINT)(r.bottom - r.top);
  Settle();
  if (kind == kCpu) {
    UINT bpp = FormatBytes(format);
    if (!bpp) return;
    std::vector<uint8_t> px(bpp);
    RowFromArgb(format, &color, px.data(), 1);
    for (UINT y = 0; y < h; ++y) {
      uint8_t* row = mem.data() + (size_t)(r.top + y) * pitch + (size_t)r.left * bpp;
      for (UINT x = 0; x < w; ++x) memcpy(row + x * bpp, px.data(), bpp);
    }
    if (container) container->MarkDirty(level);
    return;
  }
  if (kind == kGpuColor) {
    std::vector<uint32_t> px((size_t)w * h, color);
    Write(r, px.data());
  }
}

// ---- Texture ----------------------------------------------------------------------------
Texture::Texture(Device* dev, UINT w, UINT h, UINT lv, DWORD u, D3DFORMAT f, D3DPOOL p)
    : device(dev), width(w), height(h), usage(u), format(f), pool(p) {
  // A count of 0 means the full chain down to 1x1, halving each side until both reach 1. For
  // example, 256x64 gives 256x64, 128x32, 64x16, 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1, which is 9
  // levels.
  UINT count = lv;
  if (count == 0) {
    count = 1;
    for (UINT a = w, b = h; a > 1 || b > 1; a = a > 1 ? a / 2 : 1, b = b > 1 ? b / 2 : 1) ++count;
  }
  if (usage & D3DUSAGE_RENDERTARGET) count = 1;
  levels.resize(count, nullptr);
  // Each texture holds a device reference, dropped last in its destructor.
  device->AddRef();
}

// Only render-target, default-pool and managed textures get a GL texture; others keep glTex at 0,
// so Prepare returns 0 for them. Render-target levels are GPU surfaces sharing that texture, and
// all other levels keep pixels in CPU memory. The result is false when a level's memory is not
// allocated; the surfaces already made stay in levels for the destructor.
bool Texture::Init() {
  bool rt = (usage & D3DUSAGE_RENDERTARGET) != 0;
  if (rt || pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED) {
    // Level 0 only: lower levels join when a draw first samples them (Prepare).
    glGenTextures(1, &glTex);
    glBindTexture(GL_TEXTURE_2D, glTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, kColorInternalFormat, (GLsizei)width, (GLsizei)height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glLevels = 1;
    device->StateChanged();
  }
  UINT w = width, h = height;
  for (size_t i = 0; i < levels.size(); ++i) {
    levels[i] = new Surface(device, this, (UINT)i, w, h, format, pool, usage,
                            rt ? Surface::kGpuColor : Surface::kCpu, true);
    if (rt) levels[i]->glTex = glTex;
    if (!rt && !levels[i]->mem.data()) return false;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  // Every CPU level starts dirty so the first Prepare uploads it: 3 levels give 0b111. A chain of
  // 32 or more uses the full mask, because shifting by 32 is undefined.
  dirty = rt ? 0 : (levels.size() >= 32 ? 0xFFFFFFFFu : ((1u << levels.size()) - 1));
  return true;
}

// Needs at least two levels with CPU pixels at level 0. It only records the maker, and no pixels
// are computed until MakeLevels.
bool Texture::DeferLevels(LevelMaker maker) {
  // Other formats would make the levels from pixels already converted: the caller makes them.
  if (levels.size() < 2 || !levels[0] || levels[0]->kind != Surface::kCpu || !KeepsArgb(format)) return false;
  pendingMaker = maker;
  return true;
}

// pendingMaker is cleared before any work, so the Read and Write calls below, which call Settle,
// do not start MakeLevels again. Level 0 is read once; each later level is made from the one just
// made, which is handed on by swapping the buffers, and Write marks it dirty.
void Texture::MakeLevels() {
  LevelMaker maker = pendingMaker;
  if (!maker) return;
  pendingMaker = nullptr;
  Surface* top = levels[0];
  std::vector<uint32_t> above((size_t)top->width * top->height), below;
  top->Read(top->Whole(), above.data());
  for (size_t i = 1; i < levels.size(); ++i) {
    Surface* s = levels[i];
    const Surface* up = levels[i - 1];
    below.resize((size_t)s->width * s->height);
    maker(above.data(), up->width, up->height, below.data(), s->width, s->height);
    s->Write(s->Whole(), below.data());
    above.swap(below);
  }
}

// Each level is detached first, with its container cleared and glTex zeroed, so its destructor
// does not delete the shared texture; the texture is deleted once afterwards, and the device
// reference goes last.
Texture::~Texture() {
  device->ForgetTexture(this);
  for (Surface* s : levels) {
    if (s) {
      s->container = nullptr;
      s->glTex = 0;
      delete s;
    }
  }
  if (glTex) glDeleteTextures(1, &glTex);
  device->Release();
}

HRESULT Texture::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Texture::AddRef() { return ++refs; }

ULONG Texture::Release() {
  ULONG r = --refs;
  if (r == 0) delete this;
  return r;
}

HRESULT Texture::GetDevice(IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  device->AddRef();
  *out = device;
  return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->GetDesc(desc);
}

// The reference goes on the texture, because the levels share its count.
HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
  if (!out || level >= levels.size()) return D3DERR_INVALIDCALL;
  AddRef();
  *out = levels[level];
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->UnlockRect();
}

// Grows the GL texture to the levels the draw needs, then uploads the dirty levels it holds. Other
// levels stay dirty. For example, with 3 levels, Prepare(false) uploads level 0 and leaves dirty
// at 0b110; a later Prepare(true) allocates levels 1 and 2 and uploads them.
GLuint Texture::Prepare(bool allLevels) {
  if (!glTex) return 0;
  const UINT want = allLevels ? (UINT)levels.size() : 1;
  bool bound = false;
  if (want > glLevels) {
    // Pending levels are made before storage is allocated and uploaded, so the new levels receive
    // made pixels.
    MakeLevels();
    glBindTexture(GL_TEXTURE_2D, glTex);
    bound = true;
    UINT w = width, h = height;
    for (UINT i = 0; i < want; ++i) {
      if (i >= glLevels) {
        glTexImage2D(GL_TEXTURE_2D, (GLint)i, kColorInternalFormat, (GLsizei)w, (GLsizei)h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        // New storage is empty, so the level must be uploaded even if it was already clean.
        if (i < 32) dirty |= 1u << i;
      }
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
    // Limits sampling to the levels allocated, which keeps the texture complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)want - 1);
    glLevels = want;
  }
  // The levels the GL texture holds; for example, glLevels 2 gives 0b11.
  const uint32_t held = glLevels >= 32 ? 0xFFFFFFFFu : ((1u << glLevels) - 1);
  if (dirty & held) {
    if (!bound) glBindTexture(GL_TEXTURE_2D, glTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (size_t i = 0; i < levels.size() && i < 32; ++i) {
      if (!(dirty & held & (1u << i))) continue;
      Surface* s = levels[i];
      const void* px = s->mem.data();
      // A8R8G8B8 memory is uploaded as it is; other formats are converted to ARGB through Read
      // into the shared scratch buffer.
      if (!UploadsAsIs(s->format)) {
        std::vector<uint32_t>& argb = Scratch((size_t)s->width * s->height);
        s->Read(s->Whole(), argb.data());
        px = argb.data();
      }
      glTexSubImage2D(GL_TEXTURE_2D, (GLint)i, 0, 0, (GLsizei)s->width, (GLsizei)s->height, GL_BGRA,
                      GL_UNSIGNED_INT_8_8_8_8_REV, px);
    }
    // Only the held levels are cleared; dirty levels not yet allocated wait for a later Prepare.
    dirty &= ~held;
  }
  return glTex;
}

// ---- buffers -----------------------------------------------------------------------------
VertexBuffer::VertexBuffer(Device* dev, UINT length, DWORD u, DWORD f, D3DPOOL p)
    : device(dev), usage(u), fvf(f), pool(p), mem(length, 0) {
  device->AddRef();
}
VertexBuffer::~VertexBuffer() {
  device->ForgetBuffer(this);
  if (glBuf) glDeleteBuffers(1, &glBuf);
  device->Release();
}
HRESULT VertexBuffer::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}
ULONG VertexBuffer::Release() {
  ULONG r = --refs;
  if (r == 0) delete this;
  return r;
}
HRESULT VertexBuffer::GetDevice(IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  device->AddRef();
  *out = device;
  return D3D_OK;
}
// A size of 0 means from offset to the end, and an offset equal to the length gives an empty
// range. Locks are counted, not exclusive. Any lock that is not read-only marks the whole buffer
// for upload at the next Prepare, whether or not it has been unlocked by then.
HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  if (!data || offset > mem.size() || (size && offset + (size_t)size > mem.size())) return D3DERR_INVALIDCALL;
  *data = mem.data() + offset;
  ++lockCount;
  if (!(flags & D3DLOCK_READONLY)) dirty = true;
  return D3D_OK;
}
HRESULT VertexBuffer::Unlock() {
  if (lockCount <= 0) return D3DERR_INVALIDCALL;
  --lockCount;
  return D3D_OK;
}
HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = D3DFMT_VERTEXDATA;
  d->Type = D3DRTYPE_VERTEXBUFFER;
  d->Usage = usage;
  d->Pool = pool;
  d->Size = (UINT)mem.size();
  d->FVF = fvf;
  return D3D_OK;
}
// The GL buffer is made on first use and left bound to GL_ARRAY_BUFFER. When dirty, the whole CPU
// copy is uploaded again.
GLuint VertexBuffer::Prepare() {
  if (!glBuf) glGenBuffers(1, &glBuf);
  glBindBuffer(GL_ARRAY_BUFFER, glBuf);
  if (dirty) {
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)mem.size(), mem.data(), GL_DYNAMIC_DRAW);
    dirty = false;
  }
  return glBuf;
}

IndexBuffer::IndexBuffer(Device* dev, UINT length, DWORD u, D3DFORMAT f, D3DPOOL p)
    : device(dev), usage(u), format(f), pool(p), mem(length, 0) {
  device->AddRef();
}
IndexBuffer::~IndexBuffer() {
  device->ForgetBuffer(this);
  if (glBuf) glDeleteBuffers(1, &glBuf);
  device->Release();
}
HRESULT IndexBuffer::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}
ULONG IndexBuffer::Release() {
  ULONG r = --refs;
  if (r == 0) delete this;
  return r;
}
HRESULT IndexBuffer::GetDevice(IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  device->AddRef();
  *out = device;
  return D3D_OK;
}
// Same range rules and dirty marking as VertexBuffer::Lock.
HRESULT IndexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  if (!data || offset > mem.size() || (size && offset + (size_t)size > mem.size())) return D3DERR_INVALIDCALL;
  *data = mem.data() + offset;
  ++lockCount;
  if (!(flags & D3DLOCK_READONLY)) dirty = true;
  return D3D_OK;
}
HRESULT IndexBuffer::Unlock() {
  if (lockCount <= 0) return D3DERR_INVALIDCALL;
  --lockCount;
  return D3D_OK;
}
HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = format;
  d->Type = D3DRTYPE_INDEXBUFFER;
  d->Usage = usage;
  d->Pool = pool;
  d->Size = (UINT)mem.size();
  return D3D_OK;
}
// Same as VertexBuffer::Prepare, but bound to GL_ELEMENT_ARRAY_BUFFER.
GLuint IndexBuffer::Prepare() {
  if (!glBuf) glGenBuffers(1, &glBuf);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glBuf);
  if (dirty) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)mem.size(), mem.data(), GL_DYNAMIC_DRAW);
    dirty = false;
  }
  return glBuf;
}

}  // namespace d3d9impl

using namespace d3d9impl;

// The interface pointer is cast to this library's Surface. A null rect means the whole surface,
// and out receives packed ARGB rows of the rectangle's width.
bool D3D9_ReadSurface(IDirect3DSurface9* surface, const RECT* rect, uint32_t* out) {
  if (!surface || !out) return false;
  Surface* s = static_cast<Surface*>(surface);
  RECT r;
  if (!s->ValidRect(rect, &r)) return false;
  return s->Read(r, out);
}

// Same rules as D3D9_ReadSurface. The input is packed ARGB rows, converted into the surface's own
// format.
bool D3D9_WriteSurface(IDirect3DSurface9* surface, const RECT* rect, const uint32_t* in) {
  if (!surface || !in) return false;
  Surface* s = static_cast<Surface*>(surface);
  RECT r;
  if (!s->ValidRect(rect, &r)) return false;
  return s->Write(r, in);
}
