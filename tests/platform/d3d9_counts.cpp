// The draw counter of the Direct3D 9 stand-in: every draw form that reaches the renderer counts
// one draw and its primitives, per scene and in total; refused, empty and lost draws do not.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/d3d9_params.h"

namespace {

// Checks the draw counter of the Direct3D 9 device: TLV is the pre-transformed, coloured vertex
// that the FVF set in SetUp describes, and the fixture owns a 32×32 windowed device plus a
// six-vertex quad. The test draws that quad through user pointers and through vertex and index
// buffers, reading per-scene counts through Scene and running totals through D3D9_GetDrawCounts.
struct TLV {
  float x, y, z, rhw;
  D3DCOLOR c;
};

class DrawCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedParams(32, 32);
    pp.BackBufferCount = 1;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_), D3D_OK);
    // The FVF must match TLV's layout (four floats, then a colour), or the draws would read the
    // wrong stride.
    dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  }
  void TearDown() override {
    // Bindings the test made are dropped first, so that both Release calls can return 0.
    dev_->SetStreamSource(0, nullptr, 0, 0);
    dev_->SetIndices(nullptr);
    EXPECT_EQ(dev_->Release(), 0u);
    EXPECT_EQ(d3d_->Release(), 0u);
  }
  // Only the scene counts are read; the total pointer is null.
  D3D9_DRAWCOUNTS Scene() {
    D3D9_DRAWCOUNTS c{};
    EXPECT_TRUE(D3D9_GetDrawCounts(dev_, &c, nullptr));
    return c;
  }
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  // Two triangles covering an 8×8 square.
  TLV quad_[6] = {{0, 0, 0, 1, 0xFFFFFFFF}, {8, 0, 0, 1, 0xFFFFFFFF}, {0, 8, 0, 1, 0xFFFFFFFF},
                  {0, 8, 0, 1, 0xFFFFFFFF}, {8, 0, 0, 1, 0xFFFFFFFF}, {8, 8, 0, 1, 0xFFFFFFFF}};
};

TEST_F(DrawCountTest, EveryDrawFormCountsOneDrawAndItsPrimitives) {
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 5};
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(sizeof quad_, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  ASSERT_EQ(dev_->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  void* p = nullptr;
  vb->Lock(0, 0, &p, 0);
  memcpy(p, quad_, sizeof quad_);
  vb->Unlock();
  ib->Lock(0, 0, &p, 0);
  memcpy(p, indices, sizeof indices);
  ib->Unlock();

  // The total is read before the scene, so the later difference counts only this test's draws.
  D3D9_DRAWCOUNTS total0{};
  D3D9_GetDrawCounts(dev_, nullptr, &total0);
  dev_->BeginScene();
  EXPECT_EQ(Scene().draws, 0u);
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad_, sizeof(TLV));
  dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 1, indices, D3DFMT_INDEX16, quad_, sizeof(TLV));
  dev_->SetStreamSource(0, vb, 0, sizeof(TLV));
  dev_->SetIndices(ib);
  // A strip of 3 triangles over vertices 0–4.
  dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 3);
  dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2);
  // Not counted: nothing to draw, a refused draw.
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, quad_, sizeof(TLV));
  EXPECT_NE(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, nullptr, sizeof(TLV)), D3D_OK);
  dev_->EndScene();
  D3D9_DRAWCOUNTS scene = Scene();
  // 2 + 1 + 3 + 2 = 8 primitives, from four counted draws.
  EXPECT_EQ(scene.draws, 4u);
  EXPECT_EQ(scene.primitives, 8u);

  // The next scene starts from 0; the total goes on.
  dev_->BeginScene();
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, quad_, sizeof(TLV));
  dev_->EndScene();
  scene = Scene();
  EXPECT_EQ(scene.draws, 1u);
  EXPECT_EQ(scene.primitives, 1u);
  D3D9_DRAWCOUNTS total{};
  D3D9_GetDrawCounts(dev_, nullptr, &total);
  // 4 + 1 = 5 draws, and 8 + 1 = 9 primitives, across both scenes.
  EXPECT_EQ(total.draws - total0.draws, 5u);
  EXPECT_EQ(total.primitives - total0.primitives, 9u);

  // A lost device drops its draws.
  D3D9_SetCooperativeLevel(dev_, D3DERR_DEVICELOST);
  dev_->BeginScene();
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad_, sizeof(TLV));
  dev_->EndScene();
  D3D9_SetCooperativeLevel(dev_, D3D_OK);
  // The lost scene started from 0, and its draw was not added.
  EXPECT_EQ(Scene().draws, 0u);

  // A null device gives false.
  EXPECT_FALSE(D3D9_GetDrawCounts(nullptr, &scene, &total));
  vb->Release();
  ib->Release();
}

}  // namespace
