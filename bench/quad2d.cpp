// 2D quad throughput of the Direct3D 9 stand-in: textured pre-transformed quads per second,
// drawn one quad per call (as D3DTexture::Draw does) and many quads per call (as the billboard
// batches do), alpha blended with the game's 2D states. Run headless with
// SDL_VIDEODRIVER=offscreen on the software renderer to compare changes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_control.h"

namespace {

// Field order has to match the vertex format set in Setup::Make (pre-transformed position with
// rhw, diffuse colour, one texture coordinate pair), because DrawPrimitiveUP reads the array with
// a stride of sizeof(TLV).
struct TLV {
  float x, y, z, rhw;
  D3DCOLOR c;
  float u, v;
};

// Make must succeed before Sync or any draw. The destructor checks each pointer, so it also tidies
// up after a Make that failed halfway, and it unbinds the texture before releasing it.
struct Setup {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;
  IDirect3DTexture9* tex = nullptr;

  bool Make() {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return false;
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev)))
      return false;
    if (FAILED(dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr))) return false;
    D3DLOCKED_RECT lr;
    tex->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ((uint32_t*)((uint8_t*)lr.pBits + y * lr.Pitch))[x] = ((uint32_t)((x ^ y) * 4) << 24) | 0x00FF8040u;
    tex->UnlockRect(0);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Alpha is the texture's alpha times the vertex diffuse alpha, which is 0xFF in every vertex
    // Quad writes.
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTexture(0, tex);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    return true;
  }
  ~Setup() {
    if (dev) dev->SetTexture(0, nullptr);
    if (tex) tex->Release();
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }
  // Waits for the renderer by reading one pixel back.
  void Sync() {
    IDirect3DSurface9* back = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    RECT r = {0, 0, 1, 1};
    uint32_t px;
    D3D9_ReadSurface(back, &r, &px);
    back->Release();
  }
};

// Writes two triangles, (0,0) (1,0) (0,1) and (0,1) (1,0) (1,1) in uv, into v, which must hold six
// vertices. The -0.5 shift lines texel centres up with pixel centres under the Direct3D 9
// rasterisation rule.
void Quad(TLV* v, float x, float y, float size) {
  TLV q[6] = {{x - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
              {x + size - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
              {x - 0.5f, y + size - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1},
              {x - 0.5f, y + size - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1},
              {x + size - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
              {x + size - 0.5f, y + size - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
  for (int i = 0; i < 6; ++i) v[i] = q[i];
}

void BM_QuadPerCall(benchmark::State& state) {
  Setup s;
  if (!s.Make()) {
    state.SkipWithError("no device");
    return;
  }
  const float size = (float)state.range(0);
  const int quads = 100;
  std::vector<TLV> v(6);
  auto frame = [&] {
    s.dev->BeginScene();
    for (int i = 0; i < quads; ++i) {
      // Positions spread in a fixed pattern: x = (i * 37) % 700 is at most 699 and y = (i * 53) %
      // 500 at most 499, so a 64-pixel quad stays inside 800x600. For example, i 20 gives x 40 and
      // y 60.
      Quad(v.data(), (float)((i * 37) % 700), (float)((i * 53) % 500), size);
      // The same six-vertex buffer is rewritten and drawn once per quad, so the time includes the
      // cost of 100 separate calls.
      s.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v.data(), sizeof(TLV));
    }
    s.dev->EndScene();
    s.Sync();
  };
  // The first frame compiles the shaders: a one-time cost, left out of the figure.
  frame();
  for (auto _ : state) frame();
  // One item per quad, so items per second reads as quads per second.
  state.SetItemsProcessed(state.iterations() * quads);
}

void BM_QuadsBatched(benchmark::State& state) {
  Setup s;
  if (!s.Make()) {
    state.SkipWithError("no device");
    return;
  }
  const float size = (float)state.range(0);
  const int quads = 1000;
  std::vector<TLV> v(6 * quads);
  // The vertices are built once, outside the timed frames, so only the single draw and the
  // readback are measured.
  for (int i = 0; i < quads; ++i) Quad(&v[6 * i], (float)((i * 37) % 700), (float)((i * 53) % 500), size);
  auto frame = [&] {
    s.dev->BeginScene();
    // One call draws 2 * 1000 = 2000 triangles.
    s.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2 * quads, v.data(), sizeof(TLV));
    s.dev->EndScene();
    s.Sync();
  };
  // Untimed first frame, for the same shader cost as in BM_QuadPerCall.
  frame();
  for (auto _ : state) frame();
  state.SetItemsProcessed(state.iterations() * quads);
}

}  // namespace

BENCHMARK(BM_QuadPerCall)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuadsBatched)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
