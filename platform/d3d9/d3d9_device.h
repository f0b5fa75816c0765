// Internal: the device object of the Direct3D 9 stand-in.
#pragma once
#include "platform/d3d9/d3d9_internal.h"

namespace d3d9impl {

class Direct3D9;

// rs_ and rsValid_ are indexed directly by the D3DRENDERSTATETYPE value, so this count bounds the
// render-state numbers that can be stored.
constexpr int kRenderStateCount = 256;
// The second dimension of tss_, indexed directly by the D3DTEXTURESTAGESTATETYPE value.
constexpr int kTssCount = 33;
constexpr int kMaxStages = 8;
// The second dimension of samp_, indexed directly by the D3DSAMPLERSTATETYPE value; BindTextures
// reads the address, filter, anisotropy, border colour and max-mip-level entries from it.
constexpr int kSampCount = 14;
constexpr int kMaxSamplers = 16;

// The device keeps the Direct3D 9 state in plain fields. Draw in d3d9_draw.cpp turns that state
// into GL fixed-function state, a generated GLSL program, its uniforms, bound textures and vertex
// attributes, and then issues one GL draw call.
class Device : public IDirect3DDevice9 {
 public:
  Device(Direct3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags);
  ~Device() override;
  HRESULT Init(const D3DPRESENT_PARAMETERS* params);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  // refs_ starts at 1, so whoever creates the device already holds the first reference.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  // Returns whatever SetCoop last stored. While it is not D3D_OK, Draw still reports success but
  // draws nothing.
  HRESULT TestCooperativeLevel() override { return coop_; }
  UINT GetAvailableTextureMem() override;
  HRESULT GetDirect3D(IDirect3D9** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* bitmap) override;
  void SetCursorPosition(int x, int y, DWORD flags) override;
  BOOL ShowCursor(BOOL show) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
  // Only records the flag; no other shown method reads dialogBoxMode_.
  HRESULT SetDialogBoxMode(BOOL enable) override { dialogBoxMode_ = enable; return D3D_OK; }

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                             BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                    DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                    HANDLE* shared) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const POINT* destPoint) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;

  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT GetMaterial(D3DMATERIAL9* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetScissorRect(const RECT* rect) override;
  HRESULT GetScissorRect(RECT* rect) override;

  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                 UINT stride) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;

  // Internal services.
  void SetCoop(HRESULT level) { coop_ = level; }
  Surface* BackBuffer() { return backBuffer_; }
  GLuint ReadFbo() { return readFbo_; }
  // Marks everything derived from device state as stale. ApplyGLState runs again on the next Draw,
  // SelectProgram rebuilds its key, and bumping uniformSerial_ makes every cached Program's serial
  // out of date, so UploadUniforms sends its uniforms again.
  void StateChanged() { glStateDirty_ = true; programDirty_ = true; ++uniformSerial_; }
  void ForgetTexture(Texture* t);        // a texture dies: drop bindings
  void ForgetSurface(Surface* s);
  void ForgetBuffer(IDirect3DResource9* b);
  bool InScene() const { return inScene_; }
  // Draw calls that reached the renderer and their primitives: of the current (or last) scene,
  // and since the device was made.
  void CountDraw(UINT primitives) {
    // The comma operator makes each line one statement that updates a draw counter and a primitive
    // counter together.
    ++sceneDraws_, scenePrimitives_ += primitives;
    ++totalDraws_, totalPrimitives_ += primitives;
  }
  // These are public so that D3D9_GetDrawCounts can read them through the device pointer without
  // an accessor.
  UINT sceneDraws_ = 0, scenePrimitives_ = 0, totalDraws_ = 0, totalPrimitives_ = 0;
  // Presents go to the window named in the presentation parameters, or to the focus window when
  // that handle is null.
  HWND PresentWindow() const { return pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_; }
  bool DrawPicture(const uint32_t* pixels, UINT width, UINT height, const RECT& source, const RECT& dest);
  // Copies between two GPU colour surfaces without a read-back (D3D9_CopyRect).
  bool CopyRect(Surface* source, const RECT& sourceRect, Surface* dest, const RECT& destRect);

 private:
  void SetDefaults();
  HRESULT MakeSwapChain();
  void ReleaseSwapChain();
  void BindTarget();
  void ApplyGLState();
  // Returns the cached program_ unless the state is dirty or the FVF differs from the last call;
  // returns null when a needed program fails to build.
  Program* SelectProgram(DWORD fvf);
  // Generates, compiles and links the program for one key and stores it in programs_; returns null
  // on failure, and nothing is cached in that case.
  Program* BuildProgram(const ProgramKey& key);
  void UploadUniforms(Program* p, bool rhw);
  void BindTextures();
  // Points the attributes of vao_ into `buffer` (bound to GL_ARRAY_BUFFER) unless they point so
  // already.
  void SetupAttributes(GLuint buffer, DWORD fvf, UINT stride, GLintptr base);
  // Draws the back buffer 1:1 into the window's framebuffer (bound); false when the program for
  // it cannot be made.
  bool DrawBackBuffer(int width, int height);
  // The shared path of the four draw entry points. fromBuffers picks the bound stream and index
  // buffers over the caller's memory, and a non-null indexData means an indexed draw. For buffer
  // draws, numVertices is one past the last vertex the indices may reach.
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride,
               const void* indexData, D3DFORMAT indexFormat, UINT numVertices, UINT startVertex,
               INT baseVertex, UINT startIndex, bool fromBuffers, UINT minVertex = 0);

  ULONG refs_ = 1;
  Direct3D9* d3d_;
  UINT adapter_;
  D3DDEVTYPE type_;
  HWND focus_;
  DWORD flags_;
  // The device's cooperative level, as set by SetCoop and returned by TestCooperativeLevel.
  HRESULT coop_ = D3D_OK;
  BOOL dialogBoxMode_ = FALSE;
  D3DPRESENT_PARAMETERS pp_{};
  bool inScene_ = false;

  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  // Draw refuses to draw while this is null. ApplyGLState reads its format to decide whether alpha
  // may be written.
  Surface* renderTarget_ = nullptr;  // referenced
  // While this is null, ApplyGLState keeps depth test, depth writes and stencil test off, whatever
  // the render states say.
  Surface* depthStencil_ = nullptr;  // referenced
  // vao_ holds the vertex input of every draw, and SetupAttributes keeps a record of what it
  // points at in attribInput_.
  GLuint drawFbo_ = 0, readFbo_ = 0, vao_ = 0;
  // Streaming buffers that take the vertices and indices of the ...UP draws, which come from the
  // caller's memory.
  GLuint streamVbo_ = 0, streamIbo_ = 0;
  GLuint presentProgram_ = 0, presentVao_ = 0, presentSampler_ = 0;  // made at the first present
  bool presentProgramFailed_ = false;
  // Sizes and next-write byte positions of the streaming buffers. A position only grows, and goes
  // back to 0 when the buffer is given new storage because the next copy would not fit.
  GLsizeiptr streamVboSize_ = 0, streamVboPos_ = 0, streamIboSize_ = 0, streamIboPos_ = 0;
  bool targetDirty_ = true;

  // Raw DWORD values of the render states. States that hold floats keep the float's bit pattern,
  // which draw code reads back with BitsFloat.
  DWORD rs_[kRenderStateCount];
  bool rsValid_[kRenderStateCount];
  // Per-stage texture stage states. SelectProgram copies the ops, arguments, coordinate index and
  // transform flags of the first kStages stages into the program key.
  DWORD tss_[kMaxStages][kTssCount];
  DWORD samp_[kMaxSamplers][kSampCount];
  // Textures by sampler. Only the first kStages entries are bound and consulted when programs are
  // chosen.
  IDirect3DBaseTexture9* textures_[kMaxSamplers] = {};
  // texMat_ has eight matrices, but UploadUniforms sends only the first two to the shader.
  D3DMATRIX world_, view_, proj_, texMat_[8];
  D3DVIEWPORT9 viewport_{};
  D3DMATERIAL9 material_{};
  // Three parallel vectors indexed by light number. A light reaches the shader only when both
  // lightSet_ and lightOn_ are true, and then only among the first kMaxLights such lights.
  std::vector<D3DLIGHT9> lights_;
  std::vector<bool> lightSet_;
  std::vector<bool> lightOn_;
  // Only plane 0 reaches the shader; it is used while bit 0 of D3DRS_CLIPPLANEENABLE is set.
  float clipPlanes_[6][4] = {};
  RECT scissor_{};
  // Draw rejects any draw while this is 0.
  DWORD fvf_ = 0;
  VertexBuffer* stream_ = nullptr;
  // streamStride_ is the stride that DrawPrimitive and DrawIndexedPrimitive pass on to Draw.
  UINT streamOffset_ = 0, streamStride_ = 0;
  IndexBuffer* indices_ = nullptr;

  // glStateDirty_ makes the next Draw call ApplyGLState. programDirty_ makes SelectProgram rebuild
  // its key. uniformSerial_ is compared with each Program's serial to decide whether its uniforms
  // must be sent again.
  bool glStateDirty_ = true;
  bool programDirty_ = true;
  uint64_t uniformSerial_ = 0;
  // The vertex input last set up in vao_: the buffer its attributes point into, the FVF, stride
  // and byte offset, and (implied by the FVF) the constant values of the attributes left off.
  // A draw with the same input sets nothing again: the GL implementation revalidates (and
  // re-uploads the constant attributes) whenever an attribute is pointed or given a value.
  struct AttribInput {
    GLuint buffer = 0;
    DWORD fvf = 0;
    UINT stride = 0;
    GLintptr base = 0;
  };
  AttribInput attribInput_{};
  // Stays false until the first SetupAttributes, so that call always sets up every attribute.
  bool attribInputValid_ = false;
  // Points into programs_. std::unordered_map keeps element addresses stable across inserts and
  // rehashes, so this pointer stays valid as new programs are added.
  Program* program_ = nullptr;
  // With program_ still null, this start value does not matter: the first SelectProgram always
  // builds a key.
  DWORD programFvf_ = 0xFFFFFFFF;
  // Owns every built program, keyed by the packed state words that decide its generated source.
  std::unordered_map<ProgramKey, Program, ProgramKeyHash> programs_;

  // Hardware cursor.
  std::vector<uint32_t> cursorPixels_;
  UINT cursorW_ = 0, cursorH_ = 0, cursorHotX_ = 0, cursorHotY_ = 0;
  // An opaque handle kept as void*, so SDL types are not needed in this header.
  void* sdlCursor_ = nullptr;
  BOOL cursorShown_ = FALSE;

  // The picture of D3D9_DrawPicture (a movie's frame), uploaded before it is drawn.
  GLuint pictureTex_ = 0;
  // The current size of pictureTex_'s image.
  UINT pictureW_ = 0, pictureH_ = 0;
};

// The factory object. It reports exactly one adapter and creates Device objects through
// CreateDevice.
class Direct3D9 : public IDirect3D9 {
 public:
  Direct3D9();
  ~Direct3D9() override;
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

 private:
  // Starts at 1 for the creator's reference, as in Device.
  ULONG refs_ = 1;
};

}  // namespace d3d9impl
