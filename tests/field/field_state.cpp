// The field module state: the field-state snapshot and its pending apply, entering the field,
// the end (twice), the script requests and the position variables.
#include "field/field_state.h"

#include <cstring>

#include "field/field_object.h"
#include "field_fixture.h"
#include "script/script_machine.h"

using namespace fieldtest;

namespace {

// Holds no members of its own; everything comes from FieldEnv and the fieldtest helpers.
class FieldStateTest : public FieldEnv {};

// Script variables hold raw 32-bit words, and the float position variables store a float's bits.
// memcpy reads those bits back as a float without breaking aliasing rules.
float FloatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Field_SaveRestoreState(1) takes the snapshot at once. Field_SaveRestoreState(0) only queues a
// restore, which Field_ApplyPendingState carries out on the next frame. Both calls return
// sizeof(FIELD_STATE).
TEST_F(FieldStateTest, SnapshotRoundTripRestoresPlayerQueryAndCamera) {
  FieldSprite* hero = Place("hero", 12, -7, 45);
  ASSERT_TRUE(hero);
  Field_GetModule()->player = hero;
  Field_SetCamera(1, 2, 3, 0.5f, 0.4f, 90, 0);
  // The floor query is copied now so that, after the move, the test can check that the same face
  // comes back.
  const COLLISION_QUERY placed = hero->m_Query;
  ASSERT_NE(placed.face, -1);
  EXPECT_EQ(Field_SaveRestoreState(1), (int32_t)sizeof(FIELD_STATE));

  // Everything moves on.
  Field_MoveSprite("hero", D3DXVECTOR3(30, 0, 30), 0);
  hero->SetYaw(2.0f);
  Field_SetCamera(9, 9, 9, 1.5f, 0.6f, 120, 0);
  EXPECT_EQ(Field_SaveRestoreState(0), (int32_t)sizeof(FIELD_STATE));
  EXPECT_EQ(hero->m_Position, D3DXVECTOR3(42, 0, 23)) << "nothing happens before the next frame applies it";

  // Applying restores the position and the yaw (45 degrees in radians). It sets the target yaw
  // equal to the yaw so the sprite does not turn back, restores the query face and sets both the
  // desired and the scene camera. Then it clears pendingState.
  Field_ApplyPendingState();
  EXPECT_EQ(hero->m_Position, D3DXVECTOR3(12, 0, -7));
  EXPECT_NEAR(hero->m_Yaw, 45 * kPi / 180, 1e-6);
  EXPECT_EQ(hero->m_TargetYaw, hero->m_Yaw);
  EXPECT_EQ(hero->m_Query.face, placed.face);
  const CAMERA_RECORD* d = Field_GetDesiredCamera();
  const CAMERA_RECORD* s = GetSceneEnvironment()->GetCamera();
  EXPECT_EQ(d->x, 1.0f);
  EXPECT_EQ(d->yaw, 0.5f);
  EXPECT_EQ(d->distance, 90.0f);
  EXPECT_EQ(s->z, 3.0f) << "the scene camera is set at once";
  EXPECT_EQ(s->pitch, 0.4f);
  EXPECT_EQ(Field_GetModule()->pendingState, nullptr);
}

TEST_F(FieldStateTest, WithoutAPlayerOnlyTheCameraIsSavedAndTheOldNameMovesItsCharacter) {
  FieldSprite* a = Place("alice", 0, 0);
  FieldSprite* b = Place("bob", -5, 5);
  ASSERT_TRUE(a && b);
  FIELD_STATE st;
  std::strcpy(st.name, "bob");
  st.position = D3DXVECTOR3(-8, 0, 8);
  // The floor face is taken from bob's own query so it is valid; only its position is moved to the
  // new spot.
  st.query = b->m_Query;  // the same floor triangle
  st.query.position = st.position;
  Field_GetModule()->player = nullptr;
  Field_SetCamera(4, 5, 6, 0.25f, 0.5f, 70, 0);
  // With no player, Field_GetState fills only the camera part. Given a null pointer, it still
  // returns the size.
  EXPECT_EQ(Field_GetState(&st), (int32_t)sizeof(FIELD_STATE));
  EXPECT_EQ(Field_GetState(nullptr), (int32_t)sizeof(FIELD_STATE));
  EXPECT_STREQ(st.name, "bob") << "the player's part is left as it was";
  EXPECT_EQ(st.camera.x, 4.0f);
  // The state is matched to a character by its name, so bob moves and alice stays where she was.
  Field_SetState(&st);
  Field_ApplyPendingState();
  EXPECT_EQ(b->m_Position, D3DXVECTOR3(-8, 0, 8));
  EXPECT_EQ(a->m_Position, D3DXVECTOR3(0, 0, 0));
  // A state naming nobody applies only its camera.
  std::strcpy(st.name, "nobody");
  st.camera.x = 77;
  Field_SetState(&st);
  Field_ApplyPendingState();
  EXPECT_EQ(Field_GetDesiredCamera()->x, 77.0f);
  // Setting the camera outright drops a pending state.
  Field_SetState(&st);
  // Field_SetCamera drops any queued state, so a later apply cannot overwrite the camera set here.
  Field_SetCamera(0, 0, 0, 0, 0.5f, 80, 0);
  EXPECT_EQ(Field_GetModule()->pendingState, nullptr);
}

TEST_F(FieldStateTest, EnterTakesTheNamedPlayerOrDoesNothing) {
  FieldSprite* hero = Place("hero", 0, 0);
  ASSERT_TRUE(hero);
  // An unknown name leaves both GameMode and player unchanged.
  GameMode = 1;
  Field_Enter("nobody");
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(Field_GetModule()->player, nullptr);
  Field_GetModule()->inputLock = false;
  Field_GetModule()->lastTrigger = Field_AddTrigger(0, 0, 0, 1, "x");
  // The second argument counts tenths of a second, so 15 becomes a duration of 1.5.
  Field_SetFade(1, 15);
  EXPECT_EQ(Field_GetModule()->fadeDuration, 1.5);
  // The name is matched without regard to case. Entering sets GameMode to 2, locks input, and
  // clears the last trigger and the fade duration.
  Field_Enter("HERO");
  EXPECT_EQ(GameMode, 2);
  EXPECT_EQ(Field_GetModule()->player, hero);
  EXPECT_TRUE(Field_GetModule()->inputLock);
  EXPECT_EQ(Field_GetModule()->lastTrigger, nullptr);
  EXPECT_EQ(Field_GetModule()->fadeDuration, 0.0);
  // The footstep row is made (its files are missing here: both parts stay empty).
  EXPECT_EQ(Field_GetFootsteps()[0].color, 0xFF0000FFu);
  EXPECT_EQ(Field_GetFootsteps()[0].splash, nullptr);
  EXPECT_EQ(Field_GetFootsteps()[1].color, 0u);
}

TEST_F(FieldStateTest, EndReleasesEverythingAndCanRunTwice) {
  Place("hero", 0, 0);
  Place("npc", 3, 3);
  Field_AddTrigger(1, 1, 1, 1, "t");
  Field_GetModule()->areaName = "plaza";
  Field_SetEncounter(5, 100);
  Field_GetModule()->walkedDistance = 12;
  Field_GetModule()->radarRange = 50;
  // Setting a fade must not reset walkedDistance, as the next line checks.
  Field_SetFade(0, 10);
  EXPECT_EQ(Field_GetModule()->walkedDistance, 12.0f);
  // After the end, every list, pointer, counter, the fade and the collision mesh are back to empty
  // or zero.
  Field_End();
  FIELD_MODULE* f = Field_GetModule();
  EXPECT_TRUE(f->characters.empty());
  EXPECT_TRUE(f->triggers.empty());
  EXPECT_EQ(f->mapMesh, nullptr);
  EXPECT_EQ(f->player, nullptr);
  EXPECT_TRUE(f->areaName.empty());
  EXPECT_EQ(f->encounterRate, 0);
  EXPECT_EQ(f->encounterScale, 0.0f);
  EXPECT_EQ(f->walkedDistance, 0.0f);
  EXPECT_EQ(f->radarRange, 0);
  EXPECT_EQ(f->fadeDuration, 0.0);
  EXPECT_EQ(g_CollisionMesh.m_FaceCount, 0u);
  // A second end on a field that is already empty leaves it empty.
  Field_End();
  EXPECT_TRUE(f->characters.empty());
  EXPECT_EQ(GameMode, 2) << "the end leaves the game mode alone";
}

TEST_F(FieldStateTest, RequestsAndEncounterSettings) {
  // Setting the encounter stores the rate and scale and sets walkedDistance back to 0.
  Field_SetEncounter(7, 250);
  EXPECT_EQ(Field_GetModule()->encounterRate, 7);
  EXPECT_EQ(Field_GetModule()->encounterScale, 250.0f);
  EXPECT_EQ(Field_GetModule()->walkedDistance, 0.0f);
  Field_RequestScriptMode();
  EXPECT_TRUE(Field_GetModule()->scriptModeRequest);
  // walking is set first so the test can show that Field_SetFade stops it.
  Field_GetModule()->walking = true;
  Field_SetFade(3, 25);
  EXPECT_EQ(Field_GetModule()->fadeDirection, 3);
  EXPECT_EQ(Field_GetModule()->fadeRemaining, 2.5);
  EXPECT_FALSE(Field_GetModule()->walking);
  Field_UnlockInput();
  EXPECT_FALSE(Field_GetModule()->inputLock);
}

TEST_F(FieldStateTest, PositionVariables) {
  FieldSprite* hero = Place("hero", -12.75f, 8.5f, -100);
  ASSERT_TRUE(hero);
  Field_GetModule()->player = hero;
  hero->SetYaw(-1.0f);
  Field_SetCamera(0, 0, 0, 0.75f, 0.5f, 95, 0);
  Field_WritePositionVars();
  EXPECT_EQ(FloatOf(GetVar(15)), -12.75f);
  EXPECT_EQ(FloatOf(GetVar(17)), 8.5f);
  EXPECT_EQ((int32_t)GetVar(18), -57) << "-57.29578 degrees, truncated toward zero";
  EXPECT_EQ(FloatOf(GetVar(12)), 0.75f);
  EXPECT_EQ(FloatOf(GetVar(14)), 95.0f);
  EXPECT_EQ((int32_t)GetVar(23), -12);
  EXPECT_EQ((int32_t)GetVar(25), 8);
}

}  // namespace
