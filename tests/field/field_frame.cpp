// The field frame on a floor built in memory (no device: the frame still runs its steps and
// leaves the drawing out): the slope slides the player at 28 units per second along its
// downhill direction, a time step of 0 or another game mode stops everything, and the
// encounter roll against the runtime's random numbers (seed 1: the first Random (100) is 41)
// sets variable 9 and the story mode, and starts nothing when the label is missing, even with a
// chance beyond the range of a whole number.
#include <gtest/gtest.h>

#include <climits>

#include "engine/log.h"
#include "field/field_fixture.h"
#include "script/script_machine.h"

using fieldtest::FieldEnv;

namespace {

class FieldFrameTest : public FieldEnv {
 protected:
  void SetUp() override {
    FieldEnv::SetUp();
    // White ground south of z = 0, a magenta slope rising from z 0 to z 10 (y 0 to 5).
    FloorBuilder b;
    const DWORD ground = b.Material(1, 1, 1);
    const DWORD slope = b.Material(1, 0, 1);
    b.Rect(ground, -50, -50, 50, 0, 0);
    b.Ramp(slope, -50, 0, 50, 10, 0, 5);
    ID3DXMesh* m = b.Mesh();
    ASSERT_EQ(g_CollisionMesh.SetCollisionFromMesh(m, b.materials.data(), (uint32_t)b.materials.size()), S_OK);
    m->Release();
    player_ = Place("hero", 0, 6);
    ASSERT_NE(player_, nullptr);
    Field_GetModule()->player = player_;
    Field_GetModule()->areaName = "area";
    for (uint32_t v = 0; v < 32; ++v) SetVar(v, 0);
    SeedRandom(1);
  }
  FieldSprite* player_ = nullptr;
};

TEST_F(FieldFrameTest, SlopeSlidesDownhillAtWalkingSpeed) {
  // 0.02 s a frame: 0.56 units a frame toward -z, yaw atan2(0, 1) = 0.
  const float z0 = player_->m_Position.z;
  Field_Frame(0.02, nullptr);
  EXPECT_NEAR(player_->m_Position.z, z0 - 0.56f, 1e-4f);
  EXPECT_NEAR(player_->m_Position.x, 0.0f, 1e-5f);
  EXPECT_NEAR(player_->m_Position.y, (z0 - 0.56f) / 2, 1e-3f);  // laid onto the ramp
  EXPECT_NEAR(player_->m_Yaw, 0.0f, 1e-6f);
  EXPECT_NEAR(Field_GetModule()->walkedDistance, 0.56f, 1e-5f);
  // From z 6 it takes 11 frames to leave the slope (6 - 11 * 0.56 = -0.16), then it stands.
  for (int i = 0; i < 12; ++i) Field_Frame(0.02, nullptr);
  EXPECT_NEAR(player_->m_Position.z, 6.0f - 11 * 0.56f, 1e-3f);
  // The position variables of the last frame: x 0, z as a float pattern, yaw 0.
  float z;
  const uint32_t bits = GetVar(17);
  memcpy(&z, &bits, 4);
  EXPECT_EQ(z, player_->m_Position.z);
  EXPECT_EQ(GetVar(25), 0u);  // -0.16 truncated toward zero
}

TEST_F(FieldFrameTest, NothingMovesWithoutTimeOrInAnotherMode) {
  const struct {
    const char* name;
    double dt;
    int mode;
  } cases[] = {{"time step 0", 0.0, 2}, {"story mode", 0.02, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameMode = c.mode;
    Field_GetModule()->encounterRate = 100;
    Field_GetModule()->encounterScale = 1;
    const D3DXVECTOR3 before = player_->m_Position;
    Field_Frame(c.dt, nullptr);
    EXPECT_EQ(player_->m_Position.z, before.z);
    EXPECT_EQ(GetVar(9), 0u);
    EXPECT_EQ(GetVar(17), 0u) << "no position variables without can-act";
  }
  // No draw was taken: the first draw is still the seed's first number.
  EXPECT_EQ(Random(100), 41);
}

TEST_F(FieldFrameTest, EncounterRollsAgainstTheChance) {
  // chance = trunc(rate * walked / scale); one slide frame walks 0.56. The seed's first draw
  // is 41: a chance of 41 does not start an encounter, 42 does, and so does a chance far
  // beyond a whole number (it saturates rather than wrapping to a negative one).
  const struct {
    const char* name;
    int32_t rate;
    float scale;
    bool encounter;
  } cases[] = {
      {"chance 41: 7322 * 0.56 / 100 = 41.003", 7322, 100, false},
      {"chance 42: 7500 * 0.56 / 100 = 42", 7500, 100, true},
      {"chance beyond the range", INT_MAX, 0.001f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeedRandom(1);
    SetVar(9, 0);
    player_->SetPosition(0, 0, 6);
    FIELD_MODULE* f = Field_GetModule();
    f->encounterRate = c.rate;
    f->encounterScale = c.scale;
    f->walkedDistance = 0;
    GameMode = 2;
    Field_Frame(0.02, nullptr);
    EXPECT_EQ(GetVar(9), c.encounter ? 1000u : 0u);
    // A roll that hits starts the walk again and hands the game to the story before its label
    // starts (none here: no script runs).
    EXPECT_NEAR(f->walkedDistance, c.encounter ? 0.0f : 0.56f, 1e-5f);
    EXPECT_EQ(GameMode, c.encounter ? 1 : 2);
  }
}

}  // namespace

TEST_F(FieldFrameTest, AScriptSetCameraTargetHoldsWhileTheFieldRunsUnderAScript) {
  // Under a running script (game mode 1) the player may not act: the target a script set (here
  // kept, followed at half the way a frame) holds, and the scene camera moves toward it.
  GameMode = 1;
  Field_SetCameraSpeed(2, 0, 0, 0);
  Field_SetCameraTarget(40, 0, -20, 1);
  const CAMERA_RECORD* desired = Field_GetDesiredCamera();
  const CAMERA_RECORD* scene = GetSceneEnvironment()->GetCamera();
  Field_Frame(0.02, nullptr);
  EXPECT_EQ(desired->x, 40.0f);
  EXPECT_EQ(desired->z, -20.0f);
  EXPECT_EQ(scene->x, 20.0f);
  EXPECT_EQ(scene->z, -10.0f);
  Field_Frame(0.02, nullptr);
  EXPECT_EQ(desired->x, 40.0f);
  EXPECT_EQ(scene->x, 30.0f);
  EXPECT_EQ(scene->z, -15.0f);
  // Back in the field's own mode the player acts again: the target is the player once more,
  // and player control puts the divisors back to 1.
  GameMode = 2;
  Field_Frame(0.02, nullptr);
  EXPECT_EQ(desired->x, player_->m_Position.x);
  EXPECT_EQ(desired->z, player_->m_Position.z);
  EXPECT_FLOAT_EQ(scene->x, player_->m_Position.x);
  EXPECT_FLOAT_EQ(scene->z, player_->m_Position.z);
}
