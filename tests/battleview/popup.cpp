// Pop-ups: the bounce curve at hand-checked times, the phases, the fade's alpha, the release
// after the fade, the offset above the unit's head on screen, and a pop-up still running when
// the battle ends.
#include "battleview/hud/popup.h"

#include <cmath>

#include "battle_test_env.h"
#include "battleview/camera/btl_unit_body.h"
#include "battleview/hud/draw_something.h"

using namespace battletest;

namespace {

const POPUPTIMING kResultTiming = {0.7, 0.3, 0.2, 1.0f};

class Popup : public BattleEnv {
 protected:
  Popup() : BattleEnv(true) {}
  void SetUp() override {
    BattleEnv::SetUp();
    BtMap map{};
    map.hudScale = 60.0f;
    battle_->SetMapInfo(map);
  }
  void StepOnce(bool advance = true) { battle_->UpdateManager().Update(Step(advance)); }
};

TEST_F(Popup, BouncesHoldsFadesAndGoes) {
  NUMBER* number = nullptr;
  POPUP* popup = NUMBER::CreatePopup(battle_, &g_DamageDigitSheetA, &number, kResultTiming);
  ASSERT_NE(nullptr, popup);
  ASSERT_NE(nullptr, number);
  EXPECT_STREQ("POPUP", popup->GetClassName());
  EXPECT_EQ(2, popup->GetReleasePolicy());
  EXPECT_TRUE(popup->IsConnectedTo(&battle_->UpdateManager()));
  EXPECT_TRUE(popup->IsConnectedTo(&battle_->Manager2D()));
  // Our own reference tells when the pop-up lets its drawable go.
  number->AddRef();
  number->SetValue(12);
  // Without the advance switch the clock stands.
  StepOnce(false);
  EXPECT_EQ(0.0, popup->GetClock());
  // f = 0.7 t / 0.7 - 0.4; bounce = 6 f^2 - 0.16: 0.7217 after one step (f = -0.3833),
  // -0.16 at t = 0.4 (24 steps, f = 0), 0.38 at t = 0.7 (42 steps, f = 0.3).
  StepOnce();
  EXPECT_NEAR(0.7216667f, popup->GetBounceOffset(), 1e-5f);
  for (int n = 2; n <= 24; ++n) StepOnce();
  EXPECT_NEAR(-0.16f, popup->GetBounceOffset(), 1e-5f);
  EXPECT_EQ((uint32_t)POPUP_RISE, popup->GetPhase());
  for (int n = 25; n <= 42; ++n) StepOnce();
  EXPECT_NEAR(0.38f, popup->GetBounceOffset(), 1e-5f);
  // The rise's clock passed 0.7 at step 42; the hold's passes 0.3 at its 19th step.
  EXPECT_EQ((uint32_t)POPUP_HOLD, popup->GetPhase());
  for (int n = 43; n <= 61; ++n) StepOnce();
  EXPECT_EQ((uint32_t)POPUP_FADE, popup->GetPhase());
  EXPECT_EQ(255, number->GetAlpha());
  // Half the fade (6 steps of 0.2 s): 255 - trunc(127.5) = 128.
  for (int n = 62; n <= 67; ++n) StepOnce();
  EXPECT_EQ(128, number->GetAlpha());
  EXPECT_NEAR(0.38f, popup->GetBounceOffset(), 1e-5f);
  for (int n = 68; n <= 74; ++n) StepOnce();
  EXPECT_EQ(0, number->GetAlpha());
  EXPECT_EQ(2, number->GetRefCount());
  // The step after the fade: the pop-up releases itself, and with it its drawable (1.25 s).
  StepOnce();
  EXPECT_EQ(1, number->GetRefCount());
  EXPECT_TRUE(battle_->UpdateManager().IsEmpty());
  EXPECT_TRUE(battle_->Manager2D().IsEmpty());
  number->Release();
}

TEST_F(Popup, StartsAboveTheUnitsHead) {
  BTLUNITBODY unit;
  unit.home = D3DXVECTOR3(0, 0, 0);
  unit.position = D3DXVECTOR3(5, 0, 5);
  unit.elevation = 0.0f;
  unit.size = D3DXVECTOR3(10, 40, 0);
  ICON* icon = nullptr;
  POPUP* popup = ICON::CreatePopup(battle_, 17, &icon, kResultTiming);
  ASSERT_NE(nullptr, popup);
  EXPECT_FALSE(popup->SetAnchorUnit(nullptr));
  EXPECT_TRUE(popup->SetAnchorUnit(&unit));
  EXPECT_EQ(-40.0f, popup->GetHeadOffset());
  EXPECT_EQ(D3DXVECTOR3(0, 0, 0), popup->GetAnchor());
  // The camera looks at the unit's home: projected to (400, 300), then 40 world units up at
  // 60 / (fov x distance) pixels each.
  const float s = 60.0f / (battle_->GetView().GetParams().fov * battle_->GetBattleCamera().GetParams().distance);
  Draw();
  EXPECT_NEAR(400.0f, icon->GetPosition().x, 0.01f);
  EXPECT_NEAR(300.0f - 40.0f * s, icon->GetPosition().y, 0.01f);
  EXPECT_TRUE(Area(388, 288 - (int)std::lround(40.0f * s), 412, 312 - (int)std::lround(40.0f * s),
                   Cell(4, 0, 0, 24, 24)));
  // After a step the bounce joins the head offset.
  StepOnce();
  Draw();
  EXPECT_NEAR(300.0f + (-40.0f + 0.7216667f) * s, icon->GetPosition().y, 0.01f);
  // Still running when the battle ends: its managers release it.
}

TEST_F(Popup, AFigureOfTheBattlesDamageSheet) {
  NUMBER* number = nullptr;
  POPUP* popup = NUMBER::CreatePopup(battle_, &g_DamageDigitSheetB, &number, kResultTiming);
  ASSERT_NE(nullptr, popup);
  number->SetValue(12);
  number->SetAlignX(1);
  number->SetAlignY(2);
  popup->SetAnchor(0, 0, 0);
  Draw();
  // 12 + 14 = 26 wide, centred on x 400, its bottom at y 300.
  EXPECT_NEAR(387.0f, number->GetDrawPosition().x, 0.01f);
  EXPECT_NEAR(280.0f, number->GetDrawPosition().y, 0.01f);
  EXPECT_TRUE(Area(387, 280, 399, 300, Cell(5, 17, 26, 31, 46)));
  EXPECT_TRUE(Area(399, 280, 413, 300, Cell(5, 33, 26, 47, 46)));
}

}  // namespace
