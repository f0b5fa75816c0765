// The unit info display on the demo HUD pictures (each cell in its own colour), over a unit at
// the origin, which the battle camera projects to the screen's centre: a 32-pixel gauge fill at
// full HP and 16 at half, the element icon (part 10 for element 3, none for 6) right of and
// below its offset, the action order's digit with its left-bottom corner 22 right and 8 below
// the ground point (none for order 0); the condition icons over the head cycling every 0.5 s
// (just over 30 steps) in list order, a single one shown and staying, none after the last ends; the depth
// priority; and a unit without a battle unit refused.
#include "battleview/hud/disp_unit_info.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "battle/battle_unit.h"
#include "battle/btl_condition.h"
#include "battle_test_env.h"
#include "battleview/objects/battle_part.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

// A status of an element of choice.
class ElementStatus : public TestStatus {
 public:
  ElementStatus(const BtEnemy* record, int32_t element) : TestStatus(record), element_(element) {}
  int32_t GetElement() const override { return element_; }
  void SetElement(int32_t e) { element_ = e; }

 private:
  int32_t element_;
};

// The colour of a battle part's cell.
uint32_t PartColour(int32_t id) {
  const BTLPART* p = GetBattlePart(id);
  const int texture = std::atoi(std::string(p->texture).substr(6).c_str());
  return Cell(texture, (int)p->source.left, (int)p->source.top, (int)p->source.right, (int)p->source.bottom);
}

class UnitInfoTest : public BattleEnv {
 protected:
  explicit UnitInfoTest(bool device = true) : BattleEnv(device) {}
  void SetUp() override {
    BattleEnv::SetUp();
    BtMap map{};
    map.hudScale = 600.0f;
    battle_->SetMapInfo(map);
    record_ = TestStatus::Record(102, 0);
    status_ = std::make_unique<ElementStatus>(&record_, 3);
    unit_ = new TestUnit(battle_, status_.get());
    ASSERT_TRUE(unit_->Start());
    status_->SetBattleUnit(unit_);
    unit_->SetSize(D3DXVECTOR2(1.0f, 2.0f));
  }
  void TearDown() override {
    status_->SetBattleUnit(nullptr);
    unit_->Release();
    status_.reset();
    BattleEnv::TearDown();
  }
  DISPUNITINFO* Show(int32_t order) {
    unit_->SetActiveOrderIndex(order);
    unit_->ShowUnitInfo(true);
    return unit_->GetUnitInfo();
  }
  void SetHp(float ratio) {
    const float max = status_->GetHp().maximum;
    status_->SetVitalAt(0, max * ratio, false);
  }
  // A timed stat condition (its icon is 22 + the stat).
  void AddCondition(int32_t stat) {
    BTLCONDITIONRECORD r{BTLCONDITION_STAT, 0, 10, 0, 0, stat};
    ASSERT_TRUE(unit_->GetConditions().Add(r, nullptr, 0));
  }

  BtEnemy record_{};
  std::unique_ptr<ElementStatus> status_;
  BATTLEUNIT* unit_ = nullptr;
};

TEST_F(UnitInfoTest, GaugeElementAndOrderAroundTheGroundPoint) {
  DISPUNITINFO* info = Show(3);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->GetClassName(), "DISPUNITINFO");
  EXPECT_TRUE(info->IsConnectedTo(&battle_->Manager2D()));
  Draw();
  EXPECT_NEAR(info->GetScreenPoint().x, 400.0f, 0.01f);
  EXPECT_NEAR(info->GetScreenPoint().y, 300.0f, 0.01f);
  // The gauge: a 36 x 7 frame centred on x with its bottom at y 308, the fill 32 x 3 two in.
  const uint32_t frame = Cell(0, 181, 124, 217, 131), fill = Cell(0, 183, 142, 215, 145);
  EXPECT_TRUE(Area(384, 303, 416, 306, fill));
  EXPECT_TRUE(Area(382, 301, 418, 303, frame));
  // Element 3: part 10, its right-bottom corner at (382, 312).
  EXPECT_EQ(info->GetElementPart(), 10);
  const BTLPART* part = GetBattlePart(10);
  const int w = (int)part->source.Width(), h = (int)part->source.Height();
  EXPECT_TRUE(Area(382 - w + 1, 312 - h + 1, 381, 311, PartColour(10)));
  // Order 3: the digit "3" (12 x 18) with its left-bottom corner at (422, 308).
  const uint32_t three = Cell(0, 2 + 16 * 3, 7, 14 + 16 * 3, 25);
  EXPECT_TRUE(Area(423, 291, 433, 307, three));
  EXPECT_NE(At(421, 300), three);
  // Half HP: a 16-pixel fill, the frame to its right.
  SetHp(0.5f);
  info = Show(3);
  Draw();
  EXPECT_TRUE(Area(384, 303, 400, 306, fill));
  EXPECT_TRUE(Area(401, 303, 416, 306, frame));
  // No element, no order: neither drawn; the gauge stays.
  status_->SetElement(6);
  info = Show(0);
  Draw();
  EXPECT_EQ(info->GetElementIcon(), nullptr);
  EXPECT_EQ(info->GetOrderNumber(), nullptr);
  EXPECT_NE(At(380, 310), PartColour(10));
  EXPECT_NE(At(425, 300), three);
  EXPECT_TRUE(Area(384, 303, 400, 306, fill));
  // The depth priority follows the screen depth.
  const float z = info->GetScreenPoint().z;
  EXPECT_EQ(info->GetPriority(), -9000 - (int32_t)std::trunc((z - 0.5f) * 500.0f));
}

TEST_F(UnitInfoTest, ConditionIconsCycleOverTheHead) {
  AddCondition(0);
  AddCondition(1);
  AddCondition(2);
  DISPUNITINFO* info = Show(1);
  ASSERT_NE(info, nullptr);
  // Collected newest first.
  ASSERT_EQ(info->GetConditionIcons(), (std::deque<int32_t>{24, 23, 22}));
  EXPECT_EQ(info->GetConditionIcon(), nullptr);
  battle_->UpdateManager().Update(Step());
  ASSERT_NE(info->GetConditionIcon(), nullptr);
  std::vector<int32_t> shown{info->GetConditionIcon()->GetPartId()};
  std::vector<int> changes;
  for (int i = 2; i <= 100; ++i) {
    battle_->UpdateManager().Update(Step());
    if (info->GetConditionIcon()->GetPartId() != shown.back()) {
      shown.push_back(info->GetConditionIcon()->GetPartId());
      changes.push_back(i);
    }
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{24, 23, 22, 24}));
  ASSERT_EQ(changes.size(), 3u);
  // Just over 0.5 s: every 31 steps.
  EXPECT_NEAR(changes[1] - changes[0], 31, 1);
  EXPECT_NEAR(changes[2] - changes[1], 31, 1);
  // Over the head: (elevation + height) at 600 / (fov x distance) pixels a unit above.
  Draw();
  const float s = 600.0f / (battle_->GetView().GetParams().fov * battle_->GetBattleCamera().GetParams().distance);
  EXPECT_NEAR(info->GetConditionIcon()->GetPosition().y, 300.0f - 2.0f * s, 0.01f);
  EXPECT_TRUE(Area(398, (int)(300.0f - 2.0f * s) - 2, 402, (int)(300.0f - 2.0f * s), PartColour(info->GetConditionIcon()->GetPartId())));
  // A refresh down to one other icon shows it (at the next step), and it stays; none after the
  // last ends (at the next refresh).
  unit_->GetConditions().Clear(true);
  AddCondition(4);
  info = Show(1);
  for (int i = 0; i < 100; ++i) {
    battle_->UpdateManager().Update(Step());
    ASSERT_EQ(info->GetConditionIcon()->GetPartId(), 26);
  }
  unit_->GetConditions().Clear(true);
  battle_->UpdateManager().Update(Step());
  EXPECT_NE(info->GetConditionIcon(), nullptr);
  info = Show(1);
  battle_->UpdateManager().Update(Step());
  EXPECT_EQ(info->GetConditionIcon(), nullptr);
}

TEST_F(UnitInfoTest, AStatusWithoutABattleUnitIsRefused) {
  status_->SetBattleUnit(nullptr);
  DISPUNITINFO* info = new DISPUNITINFO(battle_, status_.get(), 1);
  EXPECT_FALSE(info->Start());
  EXPECT_FALSE(info->IsStarted());
  info->Release();
  status_->SetBattleUnit(unit_);
}

}  // namespace
