// The HUD drawables on the demo HUD pictures (each cell in its own colour): a number's digits,
// size and place, the damage sheets' second row, clamping at the screen's edge, a bar's fill,
// depth keys ordering the drawers, and a 3D drawer following its anchor with a scaled offset.
#include "battleview/hud/draw_something.h"

#include <deque>

#include "battle_test_env.h"
#include "battleview/hud/draw_something_system.h"

using namespace battletest;

namespace {

// The unit info gauge's bar: frame 84 x 14, fill 80 x 10 two pixels in.
const BARSTYLE kHpBar = {"btltex00", {91, 123, 171, 133}, {1, 121, 85, 135}, {2, 2}};

// The colour of digit d of a btltex00 sheet at a texture row.
uint32_t HudDigit(int row, int d) { return Cell(0, 2 + 16 * d, row, 14 + 16 * d, row + 18); }

class Hud : public BattleEnv {
 protected:
  Hud() : BattleEnv(true) {}
  void TearDown() override {
    for (SYSTEM_BASE* s : drawers_) s->Release();
    drawers_.clear();
    BattleEnv::TearDown();
  }
  template <typename T>
  T* Keep(T* drawer) {
    EXPECT_NE(nullptr, drawer);
    if (drawer) drawers_.push_back(drawer);
    return drawer;
  }
  std::vector<SYSTEM_BASE*> drawers_;
};

TEST(HudDepthKey, TruncatesTowardZero) {
  EXPECT_EQ(-6998, HudDepthKey(0.5f));
  EXPECT_EQ(-7248, HudDepthKey(1.0f));
  EXPECT_EQ(-6748, HudDepthKey(0.0f));
  EXPECT_EQ(-7148, HudDepthKey(0.8f));
  EXPECT_EQ(-6848, HudDepthKey(0.2f));
  EXPECT_EQ(-6998, HudDepthKey(0.501f));  // 0.5 of a key
}

TEST_F(Hud, NumbersShowNonNegativeDigits) {
  NUMBER* number = nullptr;
  Keep(NUMBER::Create2D(battle_, &g_HudDigitSheets[0], &number));
  ASSERT_NE(nullptr, number);
  EXPECT_STREQ("NUMBER", number->GetClassName());
  const struct {
    int value;
    std::deque<int32_t> digits;
  } cases[] = {{0, {0}}, {-5, {0}}, {7, {7}}, {1000, {1, 0, 0, 0}}, {123, {1, 2, 3}}};
  for (const auto& c : cases) {
    number->SetValue(c.value);
    EXPECT_TRUE(number->Layout()) << c.value;
    EXPECT_EQ(c.digits, number->GetDigits()) << c.value;
    EXPECT_EQ(2 * (int)c.digits.size(), number->GetQuads().GetTriangleCount()) << c.value;
  }
}

TEST_F(Hud, AThreeDigitNumberHasItsSizeAndPlace) {
  NUMBER* number = nullptr;
  DRAWSOMETHING2D* drawer = Keep(NUMBER::Create2D(battle_, &g_HudDigitSheets[0], &number));
  ASSERT_NE(nullptr, drawer);
  number->SetValue(123);
  number->SetAlignX(1);
  number->SetAlignY(2);
  number->SetPosition(400, 300, 0.5f);
  Draw();
  // 9 x 2 + 12 = 30 wide, 18 high, centred on x 400 with its bottom on y 300.
  EXPECT_EQ(D3DXVECTOR2(30, 18), number->GetSize());
  EXPECT_EQ(D3DXVECTOR2(385, 282), number->GetDrawPosition());
  // Each digit 9 apart; the next one covers the last 3 pixels of its left neighbour.
  EXPECT_TRUE(Area(385, 282, 394, 300, HudDigit(7, 1)));
  EXPECT_TRUE(Area(394, 282, 403, 300, HudDigit(7, 2)));
  EXPECT_TRUE(Area(403, 282, 415, 300, HudDigit(7, 3)));
  EXPECT_EQ(0u, At(384, 290));
  EXPECT_EQ(0u, At(415, 290));
  EXPECT_EQ(0u, At(400, 281));
  EXPECT_EQ(0u, At(400, 300));
  EXPECT_FALSE(number->IsLayoutNeeded());
  // Another sheet of the same texture: the row of the pinch sheet.
  number->SetDigitSheet(&g_HudDigitSheets[2]);
  Draw();
  EXPECT_TRUE(Area(403, 282, 415, 300, HudDigit(71, 3)));
}

TEST_F(Hud, DamageFiguresTakeSevenToNineFromTheSecondRow) {
  NUMBER* number = nullptr;
  Keep(NUMBER::Create2D(battle_, &g_DamageDigitSheetA, &number));
  number->SetValue(786);
  number->SetPosition(200, 200, 0.5f);
  Draw();
  // 14 x 20 glyphs 12 apart: 7 at texel (1, 50), 8 at (17, 50), 6 in the first row at (97, 2).
  EXPECT_EQ(D3DXVECTOR2(38, 20), number->GetSize());
  EXPECT_TRUE(Area(200, 200, 212, 220, Cell(5, 1, 50, 15, 70)));
  EXPECT_TRUE(Area(212, 200, 224, 220, Cell(5, 17, 50, 31, 70)));
  EXPECT_TRUE(Area(224, 200, 238, 220, Cell(5, 97, 2, 111, 22)));
  // The other sheet: row 26.
  number->SetDigitSheet(&g_DamageDigitSheetB);
  number->SetValue(1);
  Draw();
  EXPECT_TRUE(Area(200, 200, 214, 220, Cell(5, 17, 26, 31, 46)));
}

TEST_F(Hud, ANewSheetOfAnotherSizeMovesTheAlignedNumber) {
  NUMBER* number = nullptr;
  Keep(NUMBER::Create2D(battle_, &g_HudDigitSheets[0], &number));
  number->SetValue(5);
  number->SetAlignX(1);
  number->SetAlignY(2);
  number->SetPosition(400, 300, 0.5f);
  Draw();
  EXPECT_EQ(D3DXVECTOR2(394, 282), number->GetDrawPosition());
  // One digit still, but 14 x 20 now: the number stays centred on its point.
  number->SetDigitSheet(&g_DamageDigitSheetA);
  Draw();
  EXPECT_EQ(D3DXVECTOR2(14, 20), number->GetSize());
  EXPECT_EQ(D3DXVECTOR2(393, 280), number->GetDrawPosition());
  EXPECT_TRUE(Area(393, 280, 407, 300, Cell(5, 81, 2, 95, 22)));
}

TEST_F(Hud, IconsAreClampedAtTheRightEdge) {
  ICON* clamped = nullptr;
  ICON* loose = nullptr;
  Keep(ICON::Create2D(battle_, 17, &clamped));
  Keep(ICON::Create2D(battle_, 17, &loose));
  EXPECT_STREQ("ICON", clamped->GetClassName());
  EXPECT_TRUE(clamped->GetClampToScreen());
  clamped->SetPosition(790, 300, 0.5f);
  loose->SetClampToScreen(false);
  loose->SetPosition(790, 400, 0.5f);
  Draw();
  const uint32_t part = Cell(4, 0, 0, 24, 24);
  // Centred on x 790 it would reach 802: kept inside, from 776.
  EXPECT_EQ(D3DXVECTOR2(776, 288), clamped->GetDrawPosition());
  EXPECT_TRUE(Area(776, 288, 800, 312, part));
  EXPECT_EQ(0u, At(775, 300));
  // Unclamped at its own place, partly off the screen.
  EXPECT_EQ(D3DXVECTOR2(778, 388), loose->GetDrawPosition());
  EXPECT_TRUE(Area(778, 388, 800, 412, part));
  EXPECT_EQ(0u, At(777, 400));
  // Off the top-left: kept at 0.
  clamped->SetPosition(-30, -30, 0.5f);
  Draw();
  EXPECT_EQ(D3DXVECTOR2(0, 0), clamped->GetDrawPosition());
  EXPECT_TRUE(Area(0, 0, 24, 24, part));
}

TEST_F(Hud, IconPartsChangeLazily) {
  ICON* icon = nullptr;
  Keep(ICON::Create2D(battle_, 8, &icon));
  icon->SetPosition(100, 100, 0.5f);
  Draw();
  EXPECT_TRUE(Area(88, 88, 112, 112, Cell(2, 4, 4, 28, 28)));
  Draw();
  EXPECT_FALSE(icon->IsLayoutNeeded());
  icon->SetPart(8);
  EXPECT_FALSE(icon->IsLayoutNeeded());
  // A part on another picture.
  icon->SetPart(1);
  EXPECT_TRUE(icon->IsLayoutNeeded());
  Draw();
  EXPECT_TRUE(Area(88, 88, 112, 112, Cell(3, 0, 0, 24, 24)));
  // Ids 0 and 112 show nothing.
  for (int id : {0, 112}) {
    icon->SetPart(id);
    Draw();
    EXPECT_EQ(nullptr, icon->GetPart()) << id;
    EXPECT_EQ(0u, At(100, 100)) << id;
  }
}

TEST_F(Hud, ABarShowsItsRatioFromTheLeft) {
  BAR* bar = nullptr;
  Keep(BAR::Create2D(battle_, &kHpBar, &bar));
  EXPECT_STREQ("BAR", bar->GetClassName());
  bar->SetRatio(1.5f);
  EXPECT_EQ(1.0f, bar->GetRatio());
  bar->SetRatio(-0.2f);
  EXPECT_EQ(0.0f, bar->GetRatio());
  bar->SetRatio(0.5f);
  bar->SetPosition(100, 50, 0.5f);
  Draw();
  const uint32_t frame = Cell(0, 1, 121, 85, 135), fill = Cell(0, 91, 123, 171, 133);
  EXPECT_TRUE(Area(100, 50, 184, 52, frame));
  EXPECT_TRUE(Area(102, 52, 142, 62, fill));
  EXPECT_TRUE(Area(142, 52, 184, 62, frame));
  EXPECT_EQ(0u, At(184, 55));
  bar->SetRatio(0.0f);
  Draw();
  EXPECT_TRUE(Area(100, 50, 184, 64, frame));
  // The constructor keeps its ratio as given until the style is set.
  BAR* loose = new BAR(&kHpBar, 1.5f);
  EXPECT_EQ(1.5f, loose->GetRatio());
  loose->SetStyle(nullptr);
  EXPECT_EQ(1.0f, loose->GetRatio());
  EXPECT_FALSE(loose->Layout());
  loose->Release();
}

TEST_F(Hud, DepthKeysOrderTheDrawables) {
  ICON* nearIcon = nullptr;
  ICON* farIcon = nullptr;
  DRAWSOMETHING2D* nearDrawer = Keep(ICON::Create2D(battle_, 17, &nearIcon));
  DRAWSOMETHING2D* farDrawer = Keep(ICON::Create2D(battle_, 18, &farIcon));
  // The far one is connected last, but its larger depth draws it first: the near one covers it.
  // A drawer learns its key while it draws; the new order holds from the next picture.
  nearIcon->SetPosition(400, 300, 0.2f);
  farIcon->SetPosition(410, 300, 0.8f);
  Draw();
  Draw();
  EXPECT_EQ(-6848, nearDrawer->GetPriority());
  EXPECT_EQ(-7148, farDrawer->GetPriority());
  EXPECT_EQ(-6848, nearDrawer->GetPriorityIn(&battle_->Manager2D()));
  EXPECT_TRUE(Area(388, 288, 412, 312, Cell(4, 0, 0, 24, 24)));
  EXPECT_TRUE(Area(412, 288, 422, 312, Cell(4, 48, 0, 72, 24)));
  // Swapped depths swap the order.
  nearIcon->SetPosition(400, 300, 0.9f);
  Draw();
  Draw();
  EXPECT_TRUE(Area(398, 288, 422, 312, Cell(4, 48, 0, 72, 24)));
  EXPECT_TRUE(Area(388, 288, 398, 312, Cell(4, 0, 0, 24, 24)));
  // A hidden drawer draws nothing.
  farDrawer->SetVisible(false);
  Draw();
  EXPECT_TRUE(Area(388, 288, 412, 312, Cell(4, 0, 0, 24, 24)));
  EXPECT_EQ(0u, At(415, 300));
}

TEST_F(Hud, ADrawerWithoutADrawableDoesNotStart) {
  DRAWSOMETHING2D* flat = new DRAWSOMETHING2D(battle_, nullptr);
  EXPECT_FALSE(flat->Start());
  EXPECT_STREQ("DRAWSOMETHING2D", flat->GetClassName());
  flat->Release();
  DRAWSOMETHING3D* anchored = new DRAWSOMETHING3D(battle_, nullptr);
  EXPECT_FALSE(anchored->Start());
  EXPECT_STREQ("DRAWSOMETHING3D", anchored->GetClassName());
  anchored->Release();
  // A drawer holds the only reference of its drawable and lets it go when stopped.
  ICON* icon = nullptr;
  DRAWSOMETHING2D* drawer = ICON::Create2D(battle_, 17, &icon);
  ASSERT_NE(nullptr, drawer);
  EXPECT_TRUE(drawer->IsConnectedTo(&battle_->Manager2D()));
  icon->AddRef();
  EXPECT_EQ(2, icon->GetRefCount());
  drawer->Stop();
  EXPECT_EQ(1, icon->GetRefCount());
  EXPECT_FALSE(drawer->IsConnectedTo(&battle_->Manager2D()));
  drawer->Release();
  icon->Release();
}

TEST_F(Hud, A3DDrawerFollowsItsAnchorWithAScaledOffset) {
  BtMap map{};
  map.hudScale = 600.0f;
  battle_->SetMapInfo(map);
  ICON* icon = nullptr;
  DRAWSOMETHING3D* drawer = Keep(ICON::CreateIn3D(battle_, 17, &icon));
  ASSERT_NE(nullptr, drawer);
  EXPECT_TRUE(drawer->IsConnectedTo(&battle_->UpdateManager()));
  // The camera looks at the origin from 300 away: the origin projects to the screen's centre.
  drawer->SetAnchor(0, 0, 0);
  Draw();
  EXPECT_NEAR(400.0f, icon->GetPosition().x, 0.01f);
  EXPECT_NEAR(300.0f, icon->GetPosition().y, 0.01f);
  EXPECT_TRUE(Area(388, 288, 412, 312, Cell(4, 0, 0, 24, 24)));
  // A world-sized offset: 10 units up at 600 / (fov x distance) pixels per unit.
  drawer->SetOffset(D3DXVECTOR3(0, -10, 0));
  drawer->SetScaledOffset(true);
  Draw();
  const float s = 600.0f / (battle_->GetView().GetParams().fov * battle_->GetBattleCamera().GetParams().distance);
  EXPECT_NEAR(300.0f - 10.0f * s, icon->GetPosition().y, 0.01f);
  // Until the next step the projection is not made again.
  battle_->GetBattleCamera().SetDistance(150.0f);
  Draw();
  EXPECT_NEAR(300.0f - 10.0f * s, icon->GetPosition().y, 0.01f);
  battle_->UpdateManager().Update(Step());
  EXPECT_EQ(-1, drawer->GetProjectionKey());
  Draw();
  EXPECT_NEAR(300.0f - 20.0f * s, icon->GetPosition().y, 0.05f);
}

}  // namespace
