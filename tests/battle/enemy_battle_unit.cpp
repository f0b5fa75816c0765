// Enemies' battle units: their places from the group line at map angles 0 and 90 degrees, the
// flying height, the depth offset of record flag 0x20, models, hidden starts, a start that
// cannot make its object, and the candidates of the four action sets under the conditions and
// the battle-wide conditions.
#include "battle/enemy_battle_unit.h"

#include <gtest/gtest.h>

#include "battle/battle_main.h"
#include "battleview/objects/btl_obj.h"
#include "battleview/objects/btl_obj_d3dobj.h"
#include "support/battle_unit_fixture.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BattleUnitTables);

std::vector<int32_t> Ids(const ACTION_CANDIDATES& list) {
  std::vector<int32_t> ids;
  for (const BtActionHead* a : list) ids.push_back(a ? a->id : -1);
  return ids;
}

class EnemyUnitTest : public FormationEnv {};

TEST_F(EnemyUnitTest, PlacesByTheGroupLineAtMapAngles0And90) {
  // The slime in the front row at x 1.0 stands at (4.5, 0, 3) of the enemy formation space,
  // the bat in the back row at x -1.0 at (-4.5, 0, -3); the enemy side lies 30 from the
  // centre (10, 0, 20) toward +x at angle 0, toward -z at 90 degrees, where (x, z) turns to
  // (z, -x).
  struct Case {
    float angle;
    D3DXVECTOR3 slime, bat;
    float facing;
  } cases[] = {
      {0.0f, {44.5f, 0, 23}, {35.5f, 0, 17}, 3.14159265f},
      {90.0f, {13, 0, -14.5f}, {7, 0, -5.5f}, 0.5f * 3.14159265f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    StartMap(c.angle);
    ENEMY_BATTLEUNIT* slime = Enemy(101, 0, 0, 1.0f, false);
    ENEMY_BATTLEUNIT* bat = Enemy(102, 0, 1, -1.0f, false);
    ExpectNear(slime->GetHomePosition(), c.slime.x, c.slime.y, c.slime.z);
    ExpectNear(bat->GetHomePosition(), c.bat.x, c.bat.y, c.bat.z);
    EXPECT_NEAR(slime->GetFacing(), c.facing, 1e-4f);
    // The bat flies 2.5 above its feet.
    EXPECT_EQ(bat->GetElevation(), 2.5f);
    ExpectNear(*bat->GetCharacterObject()->GetPosition(), c.bat.x, c.bat.y + kBattleLift + 2.5f, c.bat.z);
    ExpectNear(bat->GetPosition(), c.bat.x, c.bat.y, c.bat.z);
    battle_->GetCameraSystem().Stop();
  }
}

TEST_F(EnemyUnitTest, ObjectsOfEnemies) {
  StartMap(0.0f);
  ENEMY_BATTLEUNIT* slime = Enemy(101);
  ENEMY_BATTLEUNIT* bat = Enemy(102, 0, 1);
  EXPECT_FALSE(slime->GetCharacterObject()->IsMirrored());
  EXPECT_EQ(slime->GetSize(), D3DXVECTOR2(3.0f, 2.0f));
  EXPECT_STREQ(slime->GetClassName(), "ENEMY_BATTLEUNIT");
  EXPECT_NE(slime->GetCharacterObject()->GetDepthBias(kBtlObjDepthBiasLevel), -0.0009775162f);
  EXPECT_EQ(bat->GetCharacterObject()->GetDepthBias(kBtlObjDepthBiasLevel), -0.0009775162f);
  EXPECT_EQ(slime->FormationRow(), 0);
  EXPECT_EQ(bat->FormationRow(), 1);
  EXPECT_EQ(slime->GetHitSoundId(), 5);
  EXPECT_EQ(slime->ReachRuleFallback(0), 3);
  EXPECT_EQ(slime->GetBody().heightOffset, 0.0f);
  EXPECT_EQ(bat->GetBody().heightOffset, 2.5f);
  // An object record makes a model.
  ENEMY_BATTLEUNIT* golem = Enemy(103);
  EXPECT_TRUE(golem->IsModel());
  EXPECT_NE(dynamic_cast<BTLOBJD3DOBJ*>(golem->GetCharacterObject()), nullptr);
  EXPECT_FALSE(golem->ReloadSpriteSet());
  // An enemy whose line has flag 8 waits hidden, out of action.
  ENEMY_BATTLEUNIT* hidden = Enemy(101, ENEMY_LINE_FLAG_HIDDEN);
  EXPECT_EQ(hidden->GetStatus()->GetHp().current, 0.0f);
  EXPECT_TRUE(hidden->IsOutOfAction());
  EXPECT_EQ(hidden->ObjGetScale(), D3DXVECTOR2(0.0f, 0.0f));
  // Record 300 has neither a sprite set nor a model: the start fails and leaves no object.
  ENEMY_BATTLEUNIT* none = new ENEMY_BATTLEUNIT(battle_, EnemyStatus(300));
  units_.push_back(none);
  EXPECT_FALSE(none->Start());
  EXPECT_EQ(none->GetCharacterObject(), nullptr);
}

TEST_F(EnemyUnitTest, CandidatesOfTheActionSets) {
  StartMap(0.0f);
  ENEMY_BATTLEUNIT* slime = Enemy(101);  // set 20: {11, 12 (usage flag 0x1)}
  ENEMY_BATTLEUNIT* bat = Enemy(102);    // sets 21: {13 (usage flag 0x2)}, 22: {14}
  BTLGLOBALCONDITIONS& global = battle_->GetGlobalConditions();
  struct Case {
    ENEMY_BATTLEUNIT* unit;
    uint32_t statusWord;
    int32_t globalSlot;
    std::vector<int32_t> ids;
  } cases[] = {
      {slime, 0x00, -1, {11, 12}},
      {slime, 0x80, -1, {11}},  // kind 7 bars usage flag 0x1
      {slime, 0x00, 1, {11}},   // so does battle-wide condition 1
      {slime, 0x00, 2, {11, 12}},
      {bat, 0x00, -1, {13, 14}},
      {bat, 0x40, -1, {13}},    // kind 6: the first set with a usable action
      {bat, 0x48, -1, {14}},    // kind 3 bars an enemy's usage flag 0x2: the second set
      {bat, 0x08, -1, {14}},
      {bat, 0x00, 2, {14}},     // battle-wide condition 2 bars usage flag 0x2
      {bat, 0x80, 1, {13, 14}},
  };
  ACTION_CANDIDATES list;
  for (const Case& c : cases) {
    c.unit->GetStatus()->SetStatusBits(c.statusWord);
    if (c.globalSlot >= 0) global.Set(c.globalSlot, 100, 0, 0);
    EXPECT_EQ(c.unit->GetCandidates(list), !c.ids.empty());
    EXPECT_EQ(Ids(list), c.ids) << c.unit->GetStatus()->GetName() << " " << c.statusWord << " " << c.globalSlot;
    if (c.globalSlot >= 0) global.Remove(c.globalSlot);
  }
  // Action 13 with flag 0x8 would stay usable under condition 2; the usage test reads it.
  BtActionHead exempt = FindBtAction(13)->head;
  exempt.actionFlags |= ACTION_FLAG_FIELD_EFFECT2_OK;
  bat->GetStatus()->SetStatusBits(0);
  global.Set(2, 100, 0, 0);
  EXPECT_TRUE(bat->CanUseAction(&exempt));
  EXPECT_FALSE(bat->CanUseAction(&FindBtAction(13)->head));
  EXPECT_FALSE(bat->CanUseAction(nullptr));
  global.Remove(2);
  // The slime's choice among 11 (weight 3) and 12 (weight 2): no swap, then a draw of 3 of 5
  // passes 11 and lands on 12.
  slime->GetStatus()->SetStatusBits(0);
  ScriptedRandom random({ScriptedRandom::WordForInt(2, 1), ScriptedRandom::WordForInt(5, 3)});
  const BtActionHead* chosen = slime->ChooseCommand();
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->id, 12);
  EXPECT_EQ(random.Drawn(), 2u);
}

}  // namespace
