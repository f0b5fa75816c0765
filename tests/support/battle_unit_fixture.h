// The battle unit tests' world on top of the battle bodies' one: the tables of
// battle_unit_tables.h (written by the test program's global environment), sprite sets for
// characters 1, 2, 3, 101 and 102, the model "golem", the party made from the tables with
// Ren in the front middle cell, Mio in the back left and Kai in the back right, a battle map
// whose centre is (10, 0, 20) with the party side 30 toward -x and the enemy side 30 toward
// +x at map angle 0, and party and enemy units started on it. Header-only.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/btl_unit_status.h"
#include "battle/enemy_battle_unit.h"
#include "battle/player_battle_unit.h"
#include "field/collision.h"
#include "rules/bt_table.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "support/battle_body_fixture.h"
#include "support/battle_unit_tables.h"

namespace battletest {

// A square model that stands (STAND_1A) for a second.
constexpr const char* kGolemX = R"(xof 0303txt 0032
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Mesh Square {
  4;
  -1;1;0.5;, 1;1;0.5;, 1;-1;0.5;, -1;-1;0.5;;
  1;
  4;0,1,2,3;;
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
 }
}
AnimTicksPerSecond { 30; }
AnimationSet AnimationSet_STAND_1A {
 Animation { { Root } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 30;3;0.0,1.0,0.0;;; } }
}
)";

// Writes and loads the tables once per test program, with the program's own records on top.
class BattleUnitTables : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = new GameFolder();
    WriteBattleUnitTables(*folder_);
    Extend(*folder_);
  }
  void TearDown() override { delete folder_; }

 protected:
  // Writes a test program's own records over the tables into the folder and loads them.
  virtual void Extend(const GameFolder&) {}

 private:
  GameFolder* folder_ = nullptr;
};

class FormationEnv : public BattleBodyEnv {
 protected:
  static constexpr float kDegree = 0.017453292f;

  void SetUp() override {
    BattleBodyEnv::SetUp();
    for (int32_t id : {1, 2, 3, 101, 102}) WriteCharacter(id, FullSet());
    folder_->Write("mesh/enemy/golem.x", std::string(kGolemX));
    ASSERT_TRUE(GetPlayerData().Initialize(false));
    const int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS] = {{0, 1, 0}, {2, 0, 3}};
    ASSERT_TRUE(GetPlayerData().SetDeploy(grid));
  }
  void TearDown() override {
    for (UNIT_STATUS* s : battle_->GetParticipants())
      if (s) s->SetBattleUnit(nullptr);
    battle_->GetParticipants().Clear(false);
    BattleBodyEnv::TearDown();
    enemies_.clear();
    GetPlayerData().Clear();
    Collision_Clear();
  }

  // The battle map at the angle (degrees in, radians in the battle's copy) and the camera
  // system started on it.
  void StartMap(float angleDegrees, float spacing = 2.0f) {
    BtMap map{};
    map.id = 1;
    map.angle = angleDegrees * kDegree;
    map.firstEyeDistance = -30.0f;
    map.secondEyeDistance = 30.0f;
    map.formationSpacing = spacing;
    map.cameraTarget[0] = 10.0f;
    map.cameraTarget[2] = 20.0f;
    map.cameraDistance = 50.0f;
    battle_->SetMapInfo(map);
    ASSERT_TRUE(battle_->GetCameraSystem().Start());
  }
  PLAYER_UNIT* MemberStatus(int32_t id) { return GetPlayerData().GetUnit(id); }
  // A party member's unit, started; joined to the battle's participants unless told not to.
  PLAYER_BATTLEUNIT* Member(int32_t id, bool join = true) {
    PLAYER_BATTLEUNIT* u = new PLAYER_BATTLEUNIT(battle_, MemberStatus(id));
    units_.push_back(u);
    EXPECT_TRUE(u->Start()) << id;
    if (join) Join(u);
    return u;
  }
  // An enemy status of its group line, ready; kept until the test ends.
  BTLUNIT_STATUS* EnemyStatus(int32_t id, uint32_t flags = 0, int32_t row = 0, float x = 0.0f) {
    int32_t line[ENEMY_LINE_WORDS] = {id, (int32_t)flags, 1, 0, row, 0};
    std::memcpy(&line[ENEMY_LINE_X], &x, sizeof x);
    enemies_.push_back(std::make_unique<BTLUNIT_STATUS>(battle_, FindBtEnemy(id), line));
    EXPECT_TRUE(enemies_.back()->Initialize()) << id;
    return enemies_.back().get();
  }
  ENEMY_BATTLEUNIT* Enemy(int32_t id, uint32_t flags = 0, int32_t row = 0, float x = 0.0f, bool join = true) {
    ENEMY_BATTLEUNIT* u = new ENEMY_BATTLEUNIT(battle_, EnemyStatus(id, flags, row, x));
    units_.push_back(u);
    EXPECT_TRUE(u->Start()) << id;
    if (join) Join(u);
    return u;
  }
  void Join(BATTLEUNIT* u) {
    battle_->GetParticipants().AddUnit(u->GetStatus());
    u->GetStatus()->SetBattleUnit(u);
    u->SetParticipantIndex(battle_->GetParticipants().Size() - 1);
  }
  static void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
  }

  std::vector<std::unique_ptr<BTLUNIT_STATUS>> enemies_;
};

}  // namespace battletest
