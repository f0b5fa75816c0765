// Scoped device states, the game-mode switch and the render-target texture.
#include "scene/state_block.h"

#include "device/texture.h"
#include "engine/app_state.h"
#include "scene/finish_base.h"
#include "scene/render_texture.h"
#include "scene/virtual_screen.h"
#include "scene_fixture.h"

namespace {

// D3D9 has no render state 3: the device cannot report it.
constexpr D3DRENDERSTATETYPE kUnknownState = static_cast<D3DRENDERSTATETYPE>(3);

class StateBlockTest : public DeviceFixture {
 protected:
  DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    DWORD v = 0;
    dev_->GetTextureStageState(stage, type, &v);
    return v;
  }
  DWORD Sampler(DWORD sampler, D3DSAMPLERSTATETYPE type) {
    DWORD v = 0;
    dev_->GetSamplerState(sampler, type, &v);
    return v;
  }
};

TEST_F(StateBlockTest, BlocksSetTheirStatesAndPutTheFormerValuesBack) {
  dev_->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev_->SetRenderState(D3DRS_ALPHAREF, 7);
  dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  dev_->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  {
    const RENDERSTATE_VALUE states[] = {{D3DRS_ZENABLE, FALSE}, {D3DRS_ALPHAREF, 99}};
    const RENDERSTATE_BLOCK block(states, 2);
    const TEXTURESTAGE_VALUE stages[] = {{1, D3DTSS_COLOROP, D3DTOP_DISABLE}};
    const TEXTURESTAGE_BLOCK stageBlock(stages, 1);
    const SAMPLERSTATE_VALUE samplers[] = {{1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}};
    const SAMPLERSTATE_BLOCK samplerBlock(samplers, 1);
    const D3DRenderState one(D3DRS_LIGHTING, FALSE);
    const D3DSamplerState two(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), (DWORD)FALSE);
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 99u);
    EXPECT_EQ(Stage(1, D3DTSS_COLOROP), (DWORD)D3DTOP_DISABLE);
    EXPECT_EQ(Sampler(1, D3DSAMP_ADDRESSU), (DWORD)D3DTADDRESS_CLAMP);
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), (DWORD)FALSE);
    EXPECT_EQ(Sampler(0, D3DSAMP_MAGFILTER), (DWORD)D3DTEXF_POINT);
    dev_->SetRenderState(D3DRS_ALPHAREF, 50);  // changed inside the scope: still restored
  }
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), (DWORD)TRUE);
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 7u);
  EXPECT_EQ(Stage(1, D3DTSS_COLOROP), (DWORD)D3DTOP_ADD);
  EXPECT_EQ(Sampler(1, D3DSAMP_ADDRESSU), (DWORD)D3DTADDRESS_WRAP);
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), (DWORD)TRUE);
  EXPECT_EQ(Sampler(0, D3DSAMP_MAGFILTER), (DWORD)D3DTEXF_LINEAR);
}

TEST_F(StateBlockTest, SaveOnlyNestedAndUnreadableStates) {
  dev_->SetRenderState(D3DRS_ALPHAREF, 1);
  {
    // Save-only: the listed value is not set, the former one comes back.
    const RENDERSTATE_VALUE saved[] = {{D3DRS_ALPHAREF, 200}};
    const RENDERSTATE_BLOCK block(RENDERSTATE_BLOCK::SaveOnly{}, saved, 1);
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 1u);
    dev_->SetRenderState(D3DRS_ALPHAREF, 2);
    {
      // Nested over the same state: the inner block restores 2, the outer one 1 last.
      const RENDERSTATE_VALUE inner[] = {{D3DRS_ALPHAREF, 3}};
      const RENDERSTATE_BLOCK innerBlock(inner, 1);
      EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 3u);
    }
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 2u);
  }
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 1u);

  // A state the device cannot report is neither changed nor restored; its neighbours are.
  DWORD v;
  ASSERT_NE(dev_->GetRenderState(kUnknownState, &v), D3D_OK);
  dev_->SetRenderState(D3DRS_ALPHAREF, 5);
  {
    const RENDERSTATE_VALUE states[] = {{kUnknownState, 1}, {D3DRS_ALPHAREF, 6}};
    RENDERSTATE_BLOCK block(states, 2);
    EXPECT_EQ(block.Entries()[0].state, 0u);  // marked invalid
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 6u);
    // Destroy restores now; the destructor then has nothing left to do.
    block.Destroy();
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 5u);
    dev_->SetRenderState(D3DRS_ALPHAREF, 8);
  }
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 8u);
  EXPECT_NE(dev_->GetRenderState(kUnknownState, &v), D3D_OK);
}

TEST_F(StateBlockTest, LongListsGoBeyondTheInlineEntries) {
  RENDERSTATE_VALUE states[20];
  for (int i = 0; i < 20; ++i) {
    states[i] = RENDERSTATE_VALUE{static_cast<uint32_t>(D3DRS_WRAP0 + (i % 8)), 0};
    if (i >= 8) states[i] = RENDERSTATE_VALUE{D3DRS_ALPHAREF, static_cast<uint32_t>(i)};
  }
  dev_->SetRenderState(D3DRS_ALPHAREF, 77);
  {
    const RENDERSTATE_BLOCK block(states, 20);
    EXPECT_EQ(block.Entries().Size(), 20u);
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 19u);  // the last write wins
  }
  // Restored in list order: every ALPHAREF entry saved the value before it was written; the
  // last restore is the 19th entry's saved 18.
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 18u);
}

TEST(GameModeSwitch, EntersOnceAndPutsTheModeBack) {
  GameMode = 1;
  {
    GAME_MODE_SWITCH mode;
    EXPECT_FALSE(mode.Enter(9));
    EXPECT_EQ(GameMode, 1);
    EXPECT_TRUE(mode.Enter(3));
    EXPECT_EQ(GameMode, 3);
    EXPECT_FALSE(mode.Enter(2));
    EXPECT_EQ(GameMode, 3);
    mode.Leave();
    EXPECT_EQ(GameMode, 1);
    GameMode = 4;
    mode.Leave();  // nothing remembered any more
    EXPECT_EQ(GameMode, 4);
    EXPECT_TRUE(mode.Enter(2));  // armed again; the destructor leaves
    FINISH_BASE* finish = &mode;
    finish->Finish();
    EXPECT_EQ(GameMode, 4);
    EXPECT_TRUE(mode.Enter(6));
  }
  EXPECT_EQ(GameMode, 4);
}

class RenderTextureTest : public DeviceFixture {
 protected:
  void TearDown() override {
    GetVirtualScreen().SetRealSize(SIZE{800, 600});
    DeviceFixture::TearDown();
  }
};

TEST_F(RenderTextureTest, TheTargetIsMadeOnceFollowsTheScreenAndIsDrawnBack) {
  RENDERTEXTURE target;
  int w = 0, h = 0;
  EXPECT_FALSE(target.GetSize(&w, &h));  // the back buffer's size
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  target.End();  // without Begin: nothing
  EXPECT_FALSE(target.IsActive());
  ASSERT_TRUE(target.Begin());
  D3DTexture* texture = target.Texture();
  ASSERT_NE(texture, nullptr);
  char name[32];
  EXPECT_STREQ(texture->GetName(name), "RENDER");
  EXPECT_TRUE(target.Begin());
  EXPECT_EQ(target.Texture(), texture);
  EXPECT_TRUE(target.GetSize(&w, &h));  // the texture's surface
  EXPECT_EQ(w, (int)texture->GetWidth());
  EXPECT_EQ(h, (int)texture->GetHeight());
  EXPECT_FALSE(target.Draw());  // not while it is the target

  // Red into the texture, black into the back buffer, then the texture drawn over the screen.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
  target.End();
  EXPECT_FALSE(target.IsActive());
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  EXPECT_TRUE(target.Draw());
  const std::vector<uint32_t> px = ReadBack();
  EXPECT_EQ(At(px, 10, 10) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(At(px, 790, 590) & 0xFFFFFF, 0xFF0000u);

  EXPECT_EQ(target.Texture(), texture);
  // A new real size makes a new texture of that size with the new display rectangle. The old
  // texture is kept alive by the test's own reference, so that the new one cannot take its
  // address; the target lets go of it (only the test's reference is left).
  texture->AddRef();
  GetVirtualScreen().SetRealSize(SIZE{400, 300});
  D3DTexture* smaller = target.Texture();
  ASSERT_NE(smaller, nullptr);
  EXPECT_NE(smaller, texture);
  EXPECT_EQ(texture->GetRefCount(), 1u);
  texture->Release();
  EXPECT_EQ(smaller->GetImageWidth(), 400u);
  EXPECT_EQ(target.Texture(), smaller);  // kept while the size stays
  EXPECT_EQ(target.GetDisplayRect().right, 400);
  EXPECT_EQ(target.GetDisplayRect().bottom, 300);
}

}  // namespace
