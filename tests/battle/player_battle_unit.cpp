// Party members' battle units: their places at map angles 0 and 90 degrees from the deploy
// grid and the map's column spacing, the mirrored party objects, the candidate actions under
// the conditions of acting alone, the reach fallback through the weapon and the default
// action, the faint marker, the info display, and the bonus stats that end with the unit.
#include "battle/player_battle_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/battle_main.h"
#include "battleview/hud/disp_unit_info.h"
#include "battleview/hud/faint_debo.h"
#include "battleview/objects/btl_obj.h"
#include "support/battle_unit_fixture.h"

using namespace battletest;

namespace {

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BattleUnitTables);

std::vector<int32_t> Ids(const ACTION_CANDIDATES& list) {
  std::vector<int32_t> ids;
  for (const BtActionHead* a : list) ids.push_back(a ? a->id : -1);
  return ids;
}

class PlayerUnitTest : public FormationEnv {};

TEST_F(PlayerUnitTest, PlacesByTheDeployGridAtMapAngles0And90) {
  // Ren front middle, Mio back left, Kai back right; spacing 2. In formation space Ren stands
  // at (-4.5, 0, 0), Mio at (4.5, 0, -6), Kai at (4.5, 0, 6); the party side lies 30 from the
  // centre (10, 0, 20) toward -x at angle 0; at 90 degrees formation (x, z) turns to (z, -x)
  // and the side lies toward +z.
  struct Case {
    float angle;
    D3DXVECTOR3 ren, mio, kai;
    float facing;
  } cases[] = {
      {0.0f, {-24.5f, 0, 20}, {-15.5f, 0, 14}, {-15.5f, 0, 26}, 0.0f},
      {90.0f, {10, 0, 54.5f}, {4, 0, 45.5f}, {16, 0, 45.5f}, 1.5f * 3.14159265f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    StartMap(c.angle);
    PLAYER_BATTLEUNIT* ren = Member(1, false);
    PLAYER_BATTLEUNIT* mio = Member(2, false);
    PLAYER_BATTLEUNIT* kai = Member(3, false);
    ExpectNear(ren->GetHomePosition(), c.ren.x, c.ren.y, c.ren.z);
    ExpectNear(mio->GetHomePosition(), c.mio.x, c.mio.y, c.mio.z);
    ExpectNear(kai->GetHomePosition(), c.kai.x, c.kai.y, c.kai.z);
    EXPECT_NEAR(ren->GetFacing(), c.facing, 1e-4f);
    // Standing there: the object carries the lift.
    ExpectNear(*ren->GetCharacterObject()->GetPosition(), c.ren.x, c.ren.y + kBattleLift, c.ren.z);
    ExpectNear(ren->GetPosition(), c.ren.x, c.ren.y, c.ren.z);
    EXPECT_NEAR(ren->GetCharacterObject()->GetAngle(), c.facing, 1e-4f);
    battle_->GetCameraSystem().Stop();
  }
}

TEST_F(PlayerUnitTest, RowsColumnsAndTheSpacing) {
  struct Case {
    float spacing;
    float mioX;
  } cases[] = {{2.0f, -2.0f},
               {0.0f, -1.0f},
               {std::numeric_limits<float>::quiet_NaN(), -1.0f},
               {std::numeric_limits<float>::infinity(), -1.0f},
               {-0.5f, 0.5f}};
  for (const Case& c : cases) {
    StartMap(0.0f, c.spacing);
    PLAYER_BATTLEUNIT* ren = Member(1, false);
    PLAYER_BATTLEUNIT* mio = Member(2, false);
    EXPECT_EQ(ren->FormationRow(), 0);
    EXPECT_EQ(mio->FormationRow(), 1);
    EXPECT_EQ(ren->FormationX(), 0.0f);
    EXPECT_EQ(mio->FormationX(), c.mioX) << c.spacing;
    battle_->GetCameraSystem().Stop();
  }
  // A member who is not deployed stands at the side's point.
  StartMap(0.0f);
  GetPlayerData().RemoveFromDeploy(1);
  PLAYER_BATTLEUNIT* ren = Member(1, false);
  EXPECT_EQ(ren->FormationRow(), -1);
  ExpectNear(ren->GetHomePosition(), -20.0f, 0.0f, 20.0f);
}

TEST_F(PlayerUnitTest, TheObjectIsASpriteBoardMirroredForTheParty) {
  StartMap(0.0f);
  PLAYER_BATTLEUNIT* ren = Member(1);
  ASSERT_NE(ren->GetCharacterObject(), nullptr);
  EXPECT_FALSE(ren->IsModel());
  EXPECT_TRUE(ren->IsObjectReady());
  EXPECT_TRUE(ren->GetCharacterObject()->IsMirrored());
  EXPECT_EQ(ren->GetSize(), D3DXVECTOR2(1.0f, 2.0f));
  EXPECT_STREQ(ren->GetClassName(), "PLAYER_BATTLEUNIT");
  EXPECT_TRUE(ren->IsInScene());
  EXPECT_TRUE(ren->IsPresent());
  EXPECT_EQ(ren->GetStancePair().id, MOTION_STAND);
  EXPECT_EQ(ren->GetCharacterObject()->GetMotionState()->requested.id, MOTION_STAND);
  EXPECT_TRUE(ren->ReloadSpriteSet());
  EXPECT_EQ(ren->GetHitSoundId(), 7);
  EXPECT_EQ(Member(2)->GetHitSoundId(), -1);
  EXPECT_EQ(ren->GetStat2(), 50.0f);
  // The camera sees the unit's body.
  const BTLUNITBODY body = ren->GetBody();
  EXPECT_EQ(body.home, ren->GetHomePosition());
  EXPECT_EQ(body.size, D3DXVECTOR3(1.0f, 2.0f, 1.0f));
  EXPECT_EQ(body.heightOffset, 0.0f);
  std::vector<BTLUNITBODY> bodies;
  battle_->GetCameraSystem().GetUnitSource()->CollectBodies(BTLCAMERA_MASK_PLAYERS, bodies);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0].home, ren->GetHomePosition());
}

TEST_F(PlayerUnitTest, CandidatesOfAMemberActingAlone) {
  StartMap(0.0f);
  PLAYER_BATTLEUNIT* ren = Member(1);
  PLAYER_BATTLEUNIT* mio = Member(2);
  PLAYER_BATTLEUNIT* kai = Member(3);
  DEBUG_PLAYER_FLAGS& debug = GetDebugPlayerFlags();
  const DEBUG_PLAYER_FLAGS saved = debug;
  debug.flags[1] = debug.flags[2] = 1;  // magic and techniques free of gems, levels and MP
  GetPlayerData().SetItemCount(400, 1, false);
  GetPlayerData().SetItemCount(401, 0, false);
  ACTION_CANDIDATES list;
  struct Case {
    PLAYER_BATTLEUNIT* unit;
    uint32_t statusWord;
    std::vector<int32_t> ids;
  } cases[] = {
      {ren, 0x00, {501}},                 // the weapon only
      {mio, 0x00, {10}},                  // no weapon: the default action
      {ren, 0x20, {501, 200, 300, 400}},  // kind 5: magic, techniques and items in stock
      {ren, 0x28, {501, 300, 400}},       // kind 5 and 3: no magic
      {ren, 0x60, {501}},                 // kind 5 and 6
      {mio, 0x20, {10, 200, 400}},        // technique 300 is Ren's
  };
  for (const Case& c : cases) {
    c.unit->GetStatus()->SetStatusBits(c.statusWord);
    EXPECT_EQ(c.unit->GetCandidates(list), !c.ids.empty());
    EXPECT_EQ(Ids(list), c.ids) << c.unit->GetStatus()->GetName() << " " << c.statusWord;
  }
  // Kai's default action does not exist: nothing to do.
  EXPECT_FALSE(kai->GetCandidates(list));
  EXPECT_EQ(kai->ChooseCommand(), nullptr);
  debug = saved;
}

TEST_F(PlayerUnitTest, ReachThroughTheWeaponAndTheDefaultAction) {
  StartMap(0.0f);
  PLAYER_BATTLEUNIT* ren = Member(1);  // front row, sword rules {0, 5}
  PLAYER_BATTLEUNIT* mio = Member(2);  // back row, no weapon: action 10 {4, 4}
  PLAYER_BATTLEUNIT* kai = Member(3);  // back row, no default action
  ENEMY_BATTLEUNIT* slime = Enemy(101, 0, 0, 0.0f);
  ENEMY_BATTLEUNIT* bat = Enemy(102, 0, 1, 0.0f);
  EXPECT_EQ(ren->UpdateCover(), 0);
  EXPECT_EQ(mio->UpdateCover(), 1);
  EXPECT_EQ(mio->GetStatus()->GetCover(), 1u);
  EXPECT_EQ(bat->UpdateCover(), 1);
  BtActionHead byCover = ActionHead(1, 1);
  byCover.reachRules[0] = 0;  // from the open: only uncovered targets
  byCover.reachRules[1] = 1;  // from cover: only covered ones
  BtActionHead fallback = ActionHead(2, 1);
  fallback.reachRules[0] = 5;
  fallback.reachRules[1] = 5;
  EXPECT_TRUE(ren->CanReach(&byCover, slime));
  EXPECT_FALSE(ren->CanReach(&byCover, bat));
  EXPECT_TRUE(mio->CanReach(&byCover, bat));
  EXPECT_FALSE(mio->CanReach(&byCover, slime));
  EXPECT_TRUE(ren->CanReach(&fallback, slime));   // sword rule 0: the slime is uncovered
  EXPECT_FALSE(ren->CanReach(&fallback, bat));
  EXPECT_TRUE(mio->CanReach(&fallback, bat));     // action 10's rule 4
  EXPECT_FALSE(kai->CanReach(&fallback, slime));  // no record: 3
  EXPECT_EQ(ren->ReachRuleFallback(1), 4);        // the sword's 5 gives way to action 10's
  EXPECT_FALSE(ren->CanReach(nullptr, slime));
  EXPECT_FALSE(ren->CanReach(&byCover, nullptr));
  // With Ren out of action Mio stands in the open.
  ren->GetStatus()->SetEscaped(true);
  EXPECT_EQ(mio->UpdateCover(), 0);
  EXPECT_EQ(mio->GetStatus()->GetCover(), 0u);
}

TEST_F(PlayerUnitTest, TheFaintMarkerAndTheInfoDisplay) {
  // The marker's sprite file, so that its ring has boards to place.
  WriteSprite("option.qja", {{"STAND1A", kPass}, {"STAND3A", kPass}}, true);
  StartMap(0.0f);
  PLAYER_BATTLEUNIT* ren = Member(1);
  ASSERT_TRUE(ren->PlayMotionId(MOTION_FAINT, &g_ForeverTimer, 0.0));
  FAINTDEBO* marker = ren->GetFaintMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(marker->IsStarted());
  EXPECT_EQ(marker->GetSlotCount(), kFaintMarkerCount);
  ASSERT_EQ(marker->GetBoards().size(), (size_t)kFaintMarkerCount);
  // Playing the faint stance again keeps the marker and places its ring anew around the unit.
  const D3DXVECTOR3 away(99.0f, 99.0f, 99.0f);
  marker->GetBoards()[0]->SetPosition(&away);
  ASSERT_TRUE(ren->PlayMotionId(MOTION_FAINTEX, &g_ForeverTimer, 0.0));
  EXPECT_EQ(ren->GetFaintMarker(), marker);
  const D3DXVECTOR3 placed = *marker->GetBoards()[0]->GetPosition();
  const D3DXVECTOR3 ground = ren->GetPosition();
  EXPECT_NEAR(std::hypot(placed.x - ground.x, placed.z - ground.z), ren->GetSize().x, 1e-3f);
  ASSERT_TRUE(ren->PlayMotionId(MOTION_STAND, &g_ForeverTimer, 0.0));
  EXPECT_EQ(ren->GetFaintMarker(), nullptr);
  // Too small to be seen: none.
  ren->ObjSetScale(D3DXVECTOR2(0.4f, 1.0f));
  ASSERT_TRUE(ren->PlayMotionId(MOTION_FAINT, &g_ForeverTimer, 0.0));
  EXPECT_EQ(ren->GetFaintMarker(), nullptr);
  ren->ObjSetScale(D3DXVECTOR2(0.5f, 0.1f));
  ASSERT_TRUE(ren->PlayMotionId(MOTION_FAINT, &g_ForeverTimer, 0.0));
  ASSERT_NE(ren->GetFaintMarker(), nullptr);
  ren->OnEscaped(false);
  EXPECT_NE(ren->GetFaintMarker(), nullptr);
  ren->OnEscaped(true);
  EXPECT_EQ(ren->GetFaintMarker(), nullptr);
  // The info display shows the active order and is refreshed when asked again.
  ren->SetActiveOrderIndex(2);
  ren->ShowUnitInfo(true);
  DISPUNITINFO* info = ren->GetUnitInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetOrder(), 2);
  EXPECT_TRUE(info->IsStarted());
  EXPECT_EQ(info->GetHpRatio(), 1.0f);
  ren->SetActiveOrderIndex(3);
  const float half = std::trunc(ren->GetStatus()->GetHp().maximum / 2.0f);
  ren->GetStatus()->SetVitalAt(0, half, false);
  ren->ShowUnitInfo(true);
  EXPECT_EQ(ren->GetUnitInfo(), info);
  EXPECT_NEAR(info->GetHpRatio(), half / std::trunc(ren->GetStatus()->GetHp().maximum), 1e-6f);
  EXPECT_EQ(info->GetOrder(), 3);
  ren->ShowUnitInfo(false);
  EXPECT_EQ(ren->GetUnitInfo(), nullptr);
  ren->GetStatus()->SetEscaped(true);
  ren->ShowUnitInfo(true);
  EXPECT_EQ(ren->GetUnitInfo(), nullptr);
}

TEST_F(PlayerUnitTest, TheBonusStatsEndWithTheUnit) {
  StartMap(0.0f);
  PLAYER_BATTLEUNIT* ren = Member(1, false);
  PLAYER_UNIT* member = MemberStatus(1);
  STAT_VALUES bonus;
  const float stats[7] = {5, 5, 5, 5, 5, 5, 5};
  bonus.stats.Assign(stats, false);
  member->SetBonusStats(bonus, false);
  EXPECT_EQ(member->GetBonusStats().GetStats().Get(0), 5.0f);
  units_.erase(std::find(units_.begin(), units_.end(), ren));
  ren->Release();
  EXPECT_EQ(member->GetBonusStats().GetStats().Get(0), 0.0f);
}

TEST_F(PlayerUnitTest, TheStatusWordFollowsTheConditionsFromTheStart) {
  StartMap(0.0f);
  PLAYER_BATTLEUNIT* ren = new PLAYER_BATTLEUNIT(battle_, MemberStatus(1));
  units_.push_back(ren);
  ren->GetConditions().Add({5, 0, 100, 0, 0, 0}, nullptr, 0);
  MemberStatus(1)->SetStatusBits(0x1);
  ASSERT_TRUE(ren->Start());
  EXPECT_EQ(MemberStatus(1)->GetStatusBits(), 0x20u);
}

}  // namespace
