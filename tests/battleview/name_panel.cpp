// The name banner: a 10-byte name without icon is 120 wide and drawn at (340, 20); an icon id
// 7 to 12 shows parts 104 to 109 with the icon's right edge at the text's start at y 32; two
// shows and one hide keep the second line; a minimum time of 1 s holds a hidden line at full
// alpha for that long before it fades over 0.5 s; lines fade in over 0.25 s; and, drawn over a
// white screen, the band's centre darkens by its corners' alpha (80 at half alpha) and fades
// to nothing at the screen's edges, with the text over it.
#include "battleview/hud/name_panel.h"

#include <cmath>

#include "battle/board.h"
#include "battle_test_env.h"
#include "battleview/hud/draw_something.h"
#include "battleview/objects/battle_part.h"

using namespace battletest;

namespace {

constexpr const char* kTenBytes = "ABCDEFGHIJ";

class NamePanelTest : public BattleEnv {
 protected:
  NamePanelTest() : BattleEnv(true) {}
  void SetUp() override {
    BattleEnv::SetUp();
    battle_->SetClearColor(0xFFFFFFFFu);
    ASSERT_TRUE(Panel().Start());
  }
  NAMEPANEL& Panel() { return battle_->GetNamePanel(); }
  const NAMELINE& Newest() { return Panel().GetLines().front(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) battle_->UpdateManager().Update(Step());
  }
  static int Grey(uint32_t rgb) { return (int)(rgb & 0xFF); }
};

TEST_F(NamePanelTest, LinesAreCentredWithTheirIconBeforeThem) {
  EXPECT_STREQ(Panel().GetClassName(), "NAMEPANEL");
  EXPECT_TRUE(Panel().Show(kTenBytes, 0, 0.0));
  EXPECT_EQ(Newest().x, 340);
  EXPECT_EQ(Newest().y, 20);
  EXPECT_EQ(Newest().icon, nullptr);
  // Icon id 8: part 105, right edge at the text's start, at y 32.
  Panel().Show(kTenBytes, 8, 0.0);
  ASSERT_NE(Newest().icon, nullptr);
  EXPECT_EQ(Newest().icon->GetPartId(), 105);
  const int w = (int)GetBattlePart(105)->source.Width();
  EXPECT_EQ(Newest().x, (800 - (120 + w)) / 2 + w);
  EXPECT_EQ(Newest().icon->GetPosition(), D3DXVECTOR3((float)Newest().x, 32.0f, 1.0f));
  EXPECT_EQ(Newest().icon->GetAlignX(), 2);
  EXPECT_FALSE(Newest().icon->GetClampToScreen());
  // Other ids are parts themselves; an id without a part shows none.
  Panel().Show(kTenBytes, 3, 0.0);
  ASSERT_NE(Newest().icon, nullptr);
  EXPECT_EQ(Newest().icon->GetPartId(), 3);
  Panel().Show(kTenBytes, 500, 0.0);
  EXPECT_EQ(Newest().icon, nullptr);
  EXPECT_EQ(Newest().x, 340);
  EXPECT_EQ(Panel().GetShowCount(), 4);
  // Without a text nothing is shown and the count falls.
  EXPECT_FALSE(Panel().Show(nullptr, 0, 0.0));
  EXPECT_EQ(Panel().GetShowCount(), 3);
  EXPECT_EQ(Panel().GetLines().size(), 4u);
}

TEST_F(NamePanelTest, TwoShowsAndOneHideKeepTheSecondLine) {
  Panel().Show("first", 0, 0.0);
  Steps(20);
  Panel().Show("second", 0, 0.0);
  EXPECT_FALSE(Panel().Hide());
  EXPECT_EQ(Panel().GetShowCount(), 1);
  // The first fades out over 0.5 s while the second fades in over 0.25 s and stays.
  Steps(15);
  EXPECT_NEAR(Newest().alpha, 1.0f, 1e-5f);
  Steps(20);
  ASSERT_EQ(Panel().GetLines().size(), 1u);
  EXPECT_EQ(Newest().text, "second");
  Steps(100);
  EXPECT_TRUE(Newest().active);
  EXPECT_EQ(Newest().alpha, 1.0f);
  // The second hide fades it out.
  EXPECT_TRUE(Panel().Hide());
  Steps(31);
  EXPECT_TRUE(Panel().GetLines().empty());
}

TEST_F(NamePanelTest, AMinimumTimeHoldsAHiddenLine) {
  Panel().Show(kTenBytes, 0, 1.0);
  EXPECT_TRUE(Panel().Hide());
  std::vector<float> alphas;
  while (!Panel().GetLines().empty() && alphas.size() < 200) {
    Steps(1);
    alphas.push_back(Panel().GetLines().empty() ? -1.0f : Newest().alpha);
  }
  // In over 0.25 s (1/15 a step), full until the time runs out in step 60, then out by 1/30
  // a step from that step on: gone after 0.5 s, in step 89 or 90.
  EXPECT_NEAR(alphas[6], 7.0f / 15.0f, 1e-4f);
  EXPECT_NEAR(alphas[14], 1.0f, 1e-5f);
  EXPECT_EQ(alphas[58], 1.0f);
  EXPECT_NEAR(alphas[74], 1.0f - 16.0f / 30.0f, 1e-4f);
  EXPECT_GE((int)alphas.size(), 89);
  EXPECT_LE((int)alphas.size(), 90);
}

TEST_F(NamePanelTest, TheBandDarkensTheCentreByItsAlpha) {
  Panel().Show(kTenBytes, 0, 0.0);
  Steps(15);
  Draw();
  ASSERT_NE(Panel().GetBandPiece(0), nullptr);
  // At full alpha: 0xA0 at the centre, nothing at the edges.
  EXPECT_EQ(Panel().GetBandPiece(0)->GetColorRect().GetCornerColor(1) >> 24, 0xA0u);
  EXPECT_NEAR(Grey(At(399, 46)), 255 - 0xA0, 2);
  EXPECT_NEAR(Grey(At(1, 46)), 255, 2);
  EXPECT_NEAR(Grey(At(798, 46)), 255, 2);
  EXPECT_EQ(At(400, 14), 0xFFFFFFu);
  EXPECT_EQ(At(400, 49), 0xFFFFFFu);
  // The text: white over the dark band between x 340 and 460.
  int bright = 0;
  for (int y = 20; y < 44; ++y)
    for (int x = 340; x < 460; ++x) bright += Grey(At(x, y)) > 200 ? 1 : 0;
  EXPECT_GT(bright, 20);
  for (int x = 300; x < 336; ++x) EXPECT_LT(Grey(At(x, 32)), 200) << x;
  // Half alpha: 80 at the centre.
  Panel().Hide();
  Steps(15);
  const float a = Newest().alpha;
  ASSERT_NEAR(a, 0.5f, 0.01f);
  Draw();
  const uint32_t centre = Panel().GetBandPiece(1)->GetColorRect().GetCornerColor(0) >> 24;
  EXPECT_EQ(centre, (uint32_t)std::trunc(160.0f * a));
  EXPECT_NEAR((int)centre, 80, 1);
  EXPECT_NEAR(Grey(At(401, 46)), 255 - 80, 2);
}

}  // namespace
