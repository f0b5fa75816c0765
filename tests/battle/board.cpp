// The battle's small records and boards: a panel shows its coloured rectangle in the scene's 2D
// pass with alpha blending and nothing in the other passes, its alpha fades it, a board shows
// a drawable it is given; a render-state scope puts the state back and leaves a state the
// device cannot report alone; the float rectangle's forms.
#include "battle/board.h"

#include <gtest/gtest.h>

#include "battle/renderstate_scope.h"
#include "battleview/battle_test_env.h"
#include "platform/d3d9/d3d9.h"

using namespace battletest;

namespace {

class BoardTest : public BattleEnv {
 protected:
  BoardTest() : BattleEnv(true) {}
  // One draw call of the board between a cleared picture and the read-back.
  void DrawOnce(BOARD* board, int pass, bool flag) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    battle_->GetRenderState().InvalidateBlendMode();
    dev_->BeginScene();
    board->Draw(pass, flag);
    dev_->EndScene();
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    pixels_.assign((size_t)w * h, 0);
    D3D9_ReadBackBuffer(dev_, pixels_.data(), &w, &h);
    width_ = w;
  }
};

TEST_F(BoardTest, APanelShowsItsRectangleInThe2DPass) {
  PANEL* panel = new PANEL(battle_, FRECT::FromPointSize(100, 50, 200, 100), 0xFF20A040u);
  ASSERT_TRUE(panel->Start());
  EXPECT_STREQ(panel->GetClassName(), "PANEL");
  EXPECT_TRUE(panel->IsConnectedTo(&battle_->Manager2D()));
  EXPECT_EQ(panel->GetPriorityIn(&battle_->Manager2D()), 0);
  Draw();
  EXPECT_TRUE(Area(100, 50, 300, 150, 0x20A040u));
  EXPECT_EQ(At(99, 100), 0u);
  EXPECT_EQ(At(300, 100), 0u);
  // Half transparent over black: half the colour.
  panel->SetAlpha(0x80);
  Draw();
  const uint32_t half = At(200, 100);
  EXPECT_NEAR((int)((half >> 8) & 0xFF), 0xA0 / 2, 2);
  // Moved.
  panel->SetAlpha(0xFF);
  panel->SetRect(FRECT(D3DXVECTOR2(400, 300), D3DXVECTOR2(420, 320)));
  EXPECT_EQ(panel->GetRect()->left, 400.0f);
  Draw();
  EXPECT_TRUE(Area(400, 300, 420, 320, 0x20A040u));
  EXPECT_EQ(At(200, 100), 0u);
  panel->Release();
}

TEST_F(BoardTest, ABoardDrawsOnlyInPass3WithTheFlagClear) {
  COLORRECT rect(FRECT(10, 10, 60, 40), 0xFFFFFFFFu);
  BOARD board(battle_, &rect);
  ASSERT_TRUE(board.Start());
  EXPECT_STREQ(board.GetClassName(), "BOARD");
  for (int pass = 0; pass < 4; ++pass)
    for (bool flag : {false, true}) {
      DrawOnce(&board, pass, flag);
      EXPECT_EQ(At(30, 20), pass == 3 && !flag ? 0xFFFFFFu : 0u) << pass << " " << flag;
    }
  // Corner colours: top-left, top-right, bottom-left, bottom-right.
  const uint32_t corners[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
  PANEL red(battle_, FRECT(0, 0, 8, 8), corners);
  ASSERT_TRUE(red.Start());
  DrawOnce(&red, 3, false);
  EXPECT_EQ(At(4, 4), 0xFF0000u);
}

TEST_F(BoardTest, ARenderStateScopeRestores) {
  dev_->SetRenderState(D3DRS_ALPHAREF, 7);
  {
    RENDERSTATE_SCOPE scope({D3DRS_ALPHAREF, 4});
    DWORD v = 0;
    dev_->GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(v, 4u);
    EXPECT_EQ(scope.GetState(), (uint32_t)D3DRS_ALPHAREF);
    EXPECT_EQ(scope.GetPrevious(), 7u);
  }
  DWORD v = 0;
  dev_->GetRenderState(D3DRS_ALPHAREF, &v);
  EXPECT_EQ(v, 7u);
  // A state the device cannot report: nothing kept, nothing set or restored.
  { RENDERSTATE_SCOPE unknown({0, 1}); EXPECT_EQ(unknown.GetState(), 0u); }
  { RENDERSTATE_SCOPE unknown({4000, 1}); EXPECT_EQ(unknown.GetState(), 0u); }
}

TEST(Frect, Forms) {
  const FRECT r = FRECT::FromPointSize(1.5f, 2.0f, 3.0f, 4.25f);
  EXPECT_EQ(r.left, 1.5f);
  EXPECT_EQ(r.top, 2.0f);
  EXPECT_EQ(r.right, 4.5f);
  EXPECT_EQ(r.bottom, 6.25f);
  const FRECT p(D3DXVECTOR2(1, 2), D3DXVECTOR2(3, 4));
  EXPECT_EQ(p.Width(), 2.0f);
  EXPECT_EQ(p.Height(), 2.0f);
}

}  // namespace
