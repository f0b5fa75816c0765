// Field characters: direction variants, placing on the ground, walking, patrols with their
// waits and turns, the find cone, the fade-out with its trigger, and deletion while the player
// or a trigger refers to the character. Expected positions and angles are worked by hand.
#include "field/field_sprite.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <list>

#include "field_fixture.h"
#include "sprite/bill_extra_file.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"

using namespace fieldtest;

namespace {

class FieldSpriteTest : public FieldEnv {};

bool Mirrored(FieldSprite* s) { return (*s->GetFlags() & kFieldMirrorFlag) != 0; }

TEST_F(FieldSpriteTest, DirectionLabelsFollowFacingAndCamera) {
  FieldSprite* eight = Place("eight", 0, 0);
  FieldSprite* four = Place("four", 10, 0, 0, "quad");
  ASSERT_TRUE(eight && four);
  struct Case {
    FieldSprite* s;
    float yawDeg, cameraDeg;
    const char* label;
    bool mirrored;
  } cases[] = {
      {eight, 0, 0, "stand4a", false},     // a = 0: sector 0
      {eight, 180, 0, "stand0a", false},   // sector 4
      {eight, 300, 0, "stand3a", true},    // (300 + 22.5) / 45 = 7.2: sector 7
      {eight, 0, 90, "stand2a", false},    // the camera's yaw counts too: sector 2
      {eight, -10, 0, "stand4a", false},   // 350 degrees: sector 8
      {eight, 225, 0, "stand1a", true},    // 247.5 / 45 = 5.5: sector 5
      {eight, 720 + 45, 0, "stand3a", false},  // whole turns drop out: sector 1
      {four, 0, 0, "stand3a", false},      // no "stand0a": quarters from 0 ...
      {four, 90, 0, "stand1a", false},
      {four, 180, 0, "stand1a", true},
      {four, 270, 0, "stand3a", true},
  };
  for (const Case& c : cases) {
    GetSceneEnvironment()->GetCamera()->yaw = c.cameraDeg * kPi / 180;
    c.s->SetYaw(c.yawDeg * kPi / 180);
    EXPECT_TRUE(c.s->SetDirAnime("stand", kFieldKeepFlags));
    EXPECT_STREQ(c.s->GetAnimeLabel(), c.label) << c.yawDeg << " / " << c.cameraDeg;
    EXPECT_STREQ(c.s->m_DirLabel.c_str(), c.label);
    EXPECT_EQ(Mirrored(c.s), c.mirrored) << c.label;
  }
}

TEST_F(FieldSpriteTest, ADirectionChangeKeepsTheAnimationTimeAndANewLabelStartsAtZero) {
  FieldSprite* s = Place("walker", 0, 0);
  ASSERT_TRUE(s);
  s->SetDirAnime("walk", kFieldKeepFlags);
  BBControl_Body::Instance()->Update(0.15, true);
  ASSERT_NEAR(s->GetAnimeTime(), 0.15, 1e-9);
  s->SetYaw(kPi);
  s->SetDirAnime(nullptr, kFieldKeepFlags);  // the base of the running label
  EXPECT_STREQ(s->GetAnimeLabel(), "walk0a");
  EXPECT_NEAR(s->GetAnimeTime(), 0.15, 1e-9) << "only the direction changed";
  s->SetDirAnime("stand", kFieldKeepFlags);
  EXPECT_STREQ(s->GetAnimeLabel(), "stand0a");
  EXPECT_EQ(s->GetAnimeTime(), 0.0);
}

TEST_F(FieldSpriteTest, PlacingSnapsToTheGroundAndReusesAnId) {
  Floor(2.0f);
  FieldSprite* s = Field_PlaceSprite(5, 30, -5, 90, "hero", "npc", "walk");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->m_Position, D3DXVECTOR3(5, 2, -5)) << "laid onto the floor at height 2";
  D3DXVECTOR3 b;
  s->GetPosition(&b);
  EXPECT_NEAR(b.y, 2.4f, 1e-6) << "the picture stands 0.4 above the foot point";
  EXPECT_EQ(s->GetScale(), 3.0f);
  EXPECT_NEAR(s->m_Yaw, kPi / 2, 1e-6);
  EXPECT_STREQ(s->m_Name.c_str(), "npc");
  ASSERT_EQ(Field_GetModule()->triggers.size(), 1u);
  EXPECT_EQ(Field_GetModule()->triggers[0]->owner, s);
  EXPECT_EQ(Field_GetModule()->triggers[0]->radius, 4.0f);
  // The same id again (case ignored): moved and re-animated, nothing loaded or added.
  FieldSprite* again = Field_PlaceSprite(-5, 0, 5, 0, "no_such_sprite", "NPC", nullptr);
  EXPECT_EQ(again, s);
  EXPECT_EQ(s->m_Position, D3DXVECTOR3(-5, 2, 5));
  EXPECT_EQ(Field_GetModule()->characters.size(), 1u);
  EXPECT_EQ(Field_GetModule()->triggers.size(), 1u);
  // A sprite that does not load makes nothing.
  EXPECT_EQ(Field_PlaceSprite(0, 0, 0, 0, "no_such_sprite", "other", nullptr), nullptr);
  EXPECT_EQ(Field_GetModule()->characters.size(), 1u);
  // Values that are no numbers are refused.
  EXPECT_EQ(Field_PlaceSprite(std::nanf(""), 0, 0, 0, "hero", "nan", nullptr), nullptr);
  s->SetYaw(INFINITY);
  EXPECT_NEAR(s->m_Yaw, 0.0f, 1e-6);
  EXPECT_NE(folder_->Log().find("a value that is not a finite number is refused."), std::string::npos);
}

TEST_F(FieldSpriteTest, WalkingReachesItsTargetAndStands) {
  FieldSprite* s = Place("npc", 0, 0);
  ASSERT_TRUE(s);
  Field_WalkSprite("npc", D3DXVECTOR3(10, 0, 0), 5.0f);
  EXPECT_NEAR(s->m_Yaw, kPi / 2, 1e-6) << "faces +X";
  Field_UpdateSprites(1.0, true);
  EXPECT_NEAR(s->m_Position.x, 5.0f, 1e-5);
  EXPECT_STREQ(s->GetAnimeLabel(), "walk2a");
  Field_UpdateSprites(1.0, true);  // 5 more reach the target exactly
  EXPECT_EQ(s->m_Position, D3DXVECTOR3(10, 0, 0));
  EXPECT_EQ(s->m_WalkSpeed, 0.0f);
  EXPECT_STREQ(s->GetAnimeLabel(), "stand2a");
  // Outside game mode 2 nobody walks.
  Field_MoveSprite("npc", D3DXVECTOR3(0, 0, -10), 5.0f);
  GameMode = 1;
  Field_UpdateSprites(1.0, true);
  EXPECT_EQ(s->m_Position, D3DXVECTOR3(10, 0, 0));
  // Speed 0 moves at once.
  Field_MoveSprite("npc", D3DXVECTOR3(0, 0, -10), 0);
  EXPECT_EQ(s->m_Position, D3DXVECTOR3(10, 0, -10));
}

TEST_F(FieldSpriteTest, PatrolWalksWaitsTurnsAndWalksBack) {
  FieldSprite* s = Place("guard", 0, 0, 90);
  ASSERT_TRUE(s);
  s->m_Patrol = {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0)};
  s->m_PatrolIndex = 1;
  // Facing the point already: it walks at speed 8 in the same update.
  Field_UpdateSprites(0.5, true);
  EXPECT_NEAR(s->m_Position.x, 4.0f, 1e-5);
  Field_UpdateSprites(0.5, true);
  EXPECT_NEAR(s->m_Position.x, 8.0f, 1e-5);
  Field_UpdateSprites(0.5, true);  // 4 more would pass it: arrives
  EXPECT_EQ(s->m_Position, D3DXVECTOR3(10, 0, 0));
  EXPECT_EQ(s->m_WaitTimer, 2.0);
  EXPECT_EQ(s->m_PatrolIndex, 0u);
  Field_UpdateSprites(1.25, true);  // waiting: 0.75 left
  EXPECT_NEAR(s->m_Yaw, kPi / 2, 1e-6);
  // The wait runs out in this update: the point lies pi behind, more than the step pi x 0.75,
  // so it turns by the step.
  Field_UpdateSprites(0.75, true);
  EXPECT_NEAR(s->m_Yaw, 1.25f * kPi, 1e-5);
  EXPECT_EQ(s->m_Position, D3DXVECTOR3(10, 0, 0));
  // Now a quarter turn away, less than the step: it faces the point and walks 8 x 0.75 = 6.
  Field_UpdateSprites(0.75, true);
  EXPECT_NEAR(s->m_Position.x, 4.0f, 1e-5);
  EXPECT_NEAR(s->m_Yaw, -kPi / 2, 1e-6);
}

TEST_F(FieldSpriteTest, OnePatrolPointOrAWaitHoldsTheCharacter) {
  FieldSprite* s = Place("post", 0, 0);
  ASSERT_TRUE(s);
  s->m_Patrol = {D3DXVECTOR3(10, 0, 0)};
  for (int i = 0; i < 5; ++i) Field_UpdateSprites(0.5, true);
  EXPECT_EQ(s->m_Position, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(s->m_Yaw, 0.0f);
  s->m_Patrol.push_back(D3DXVECTOR3(0, 0, 10));
  s->m_WaitTimer = 3.0;
  Field_UpdateSprites(1.0, true);
  EXPECT_EQ(s->m_Yaw, 0.0f) << "a wait holds the patrol";
}

TEST_F(FieldSpriteTest, FindConeAngleAndHeight) {
  FieldSprite* player = Place("hero", 0, 0);
  FieldSprite* npc = Place("watcher", 0, 0);  // yaw 0: faces -Z
  ASSERT_TRUE(player && npc);
  Field_GetModule()->player = player;
  npc->m_FindRadius = 10;
  struct Case {
    D3DXVECTOR3 p;
    bool found;
    const char* why;
  } cases[] = {
      {D3DXVECTOR3(0, 0, -5), true, "straight ahead"},
      {D3DXVECTOR3(4, 0, -5), true, "atan(4/5) = 38.7 degrees, inside the 45-degree half cone"},
      {D3DXVECTOR3(6, 0, -5), false, "atan(6/5) = 50.2 degrees"},
      {D3DXVECTOR3(0, 0, 5), false, "behind"},
      {D3DXVECTOR3(0, 0, -10), true, "on the radius"},
      {D3DXVECTOR3(0, 0, -10.5f), false, "beyond the radius"},
      {D3DXVECTOR3(0, 3.9f, -5), true, "3.9 above"},
      {D3DXVECTOR3(0, 4.0f, -5), false, "4 above"},
      {D3DXVECTOR3(0, -4.5f, -5), false, "4.5 below"},
  };
  for (const Case& c : cases) {
    npc->SetYaw(0);
    npc->m_WalkSpeed = 0;
    Field_GetModule()->inputLock = false;
    player->m_Position = c.p;
    bool found = Field_UpdateSprites(0.1, true);
    EXPECT_EQ(found, c.found) << c.why;
    EXPECT_EQ(Field_GetModule()->inputLock, c.found) << c.why;
    if (c.found) {
      EXPECT_NEAR(npc->m_Yaw, std::atan2(c.p.x, -c.p.z), 1e-6) << "turns to the player";
      EXPECT_EQ(npc->m_TargetYaw, 0.0f) << "and keeps the yaw it returns to";
      EXPECT_EQ(std::string(npc->GetAnimeLabel()).substr(0, 4), "find");
    }
  }
  // Only in game mode 2.
  player->m_Position = D3DXVECTOR3(0, 0, -5);
  GameMode = 1;
  EXPECT_FALSE(Field_UpdateSprites(0.1, true));
}

TEST_F(FieldSpriteTest, FadeOutRemovesTheCharacterAndItsTriggerAfterTwoSeconds) {
  FieldSprite* s = Place("ghost", 0, 0);
  Field_AddTrigger(50, 0, 50, 1, "other");
  ASSERT_TRUE(s);
  ASSERT_EQ(Field_GetModule()->triggers.size(), 2u);
  Field_FadeOutSprite("ghost");
  Field_UpdateSprites(1.0, true);
  BBControl_Body::Instance()->Update(0.05, true);
  EXPECT_EQ(s->GetColour() >> 24, 127u) << "trunc(255 x 1 / 2)";
  Field_UpdateSprites(1.0, true);
  BBControl_Body::Instance()->Update(0.05, true);
  EXPECT_EQ(Field_FindSprite("ghost"), nullptr);
  EXPECT_TRUE(Field_GetModule()->characters.empty());
  ASSERT_EQ(Field_GetModule()->triggers.size(), 1u);
  EXPECT_EQ(Field_GetModule()->triggers[0]->label, "other");
}

TEST_F(FieldSpriteTest, DeletedCharactersLeaveNoReferenceBehind) {
  FieldSprite* player = Place("hero", 0, 0);
  FieldSprite* npc = Place("npc", 5, 0);
  ASSERT_TRUE(player && npc);
  Field_GetModule()->player = player;
  // The empty name is the player.
  EXPECT_EQ(Field_FindSprite(""), player);
  Field_RemoveSprite("");
  EXPECT_EQ(Field_GetModule()->player, nullptr);
  EXPECT_EQ(Field_FindSprite(nullptr), nullptr);
  // A character deleted some other way takes its triggers with it.
  ASSERT_EQ(Field_GetModule()->triggers.size(), 1u);
  Field_GetModule()->lastTrigger = Field_GetModule()->triggers[0];
  npc->Delete();
  EXPECT_TRUE(Field_GetModule()->triggers.empty());
  EXPECT_EQ(Field_GetModule()->lastTrigger, nullptr);
}

TEST_F(FieldSpriteTest, FootstepsOnBlueGroundSplashAndTheSplashGoesAtItsEnd) {
  Sprite("step_splash.qja", {"step"});
  FloorBuilder b;
  b.Rect(b.Material(0, 0, 1), -50, -50, 0, 50, 0);   // blue: splash ground
  b.Rect(b.Material(1, 1, 1), 0, -50, 50, 50, 0);
  ID3DXMesh* m = b.Mesh();
  ASSERT_EQ(g_CollisionMesh.SetCollisionFromMesh(m, b.materials.data(), (uint32_t)b.materials.size()), S_OK);
  m->Release();
  Field_LoadFootsteps();
  ASSERT_NE(Field_GetFootsteps()[0].splash, nullptr);
  const size_t templates = BBControl_Body::Instance()->GetBillboards().size();
  Field_LoadFootsteps();  // a second entry replaces the template instead of adding one
  EXPECT_EQ(BBControl_Body::Instance()->GetBillboards().size(), templates);
  FieldSprite* wet = Place("wet", -10, 0);
  FieldSprite* dry = Place("dry", 10, 0);
  ASSERT_TRUE(wet && dry);
  const std::list<Billboard*> old = BBControl_Body::Instance()->GetBillboards();
  const size_t before = old.size();
  // The walk passes its footstep event (marker A) on its second page, at 0.1 s.
  dry->SetDirAnime("walk", kFieldKeepFlags);
  BBControl_Body::Instance()->Update(0.15, true);
  EXPECT_EQ(BBControl_Body::Instance()->GetBillboards().size(), before) << "no splash on dry ground";
  wet->SetDirAnime("walk", kFieldKeepFlags);
  BBControl_Body::Instance()->Update(0.15, true);
  ASSERT_EQ(BBControl_Body::Instance()->GetBillboards().size(), before + 1);
  Billboard* splash = nullptr;
  for (Billboard* x : BBControl_Body::Instance()->GetBillboards())
    if (std::find(old.begin(), old.end(), x) == old.end()) splash = x;
  ASSERT_NE(splash, nullptr);
  EXPECT_STREQ(splash->GetAnimeLabel(), "step");
  D3DXVECTOR3 at;
  splash->GetPosition(&at);
  EXPECT_TRUE(at == D3DXVECTOR3(-10, 0.4f, 0)) << at.x << "," << at.y << "," << at.z;
  EXPECT_EQ(splash->GetScale(), 3.0f);
  EXPECT_EQ(*splash->GetFlags() & BB_FLAG_PLANE, 0u);
  // Its animation (three pages of 0.1 s) ends: the splash deletes itself. The walk stops first,
  // so that no further footstep makes a new splash; the splash's end shows in the count of
  // billboards (a new one may take a freed one's address, so addresses prove nothing).
  wet->SetDirAnime("stand", kFieldKeepFlags);
  for (int i = 0; i < 6; ++i) BBControl_Body::Instance()->Update(0.1, true);
  EXPECT_EQ(BBControl_Body::Instance()->GetBillboards().size(), before);
}

TEST_F(FieldSpriteTest, ASpriteListedInTheFieldDatabaseWearsItsExtras) {
  std::vector<BillExtraRecord> records(2);
  ASSERT_TRUE(BillExtraFile_MakeRecord(1, "body.qja", {2}, &records[0]));
  ASSERT_TRUE(BillExtraFile_MakeRecord(2, "cape.qja", {}, &records[1]));
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BillExtraFile_Write(records, &bytes, &error)) << error;
  folder_->Write("data/FldSprite.dat", bytes);
  Sprite("body.qja", {"stand4a", "stand0a"});
  Sprite("cape.qja", {"stand4a", "stand0a"});
  FieldSprite* dressed = Place("dressed", 0, 0, 0, "body");
  FieldSprite* plain = Place("plain", 5, 0, 0, "hero");
  ASSERT_TRUE(dressed && plain);
  std::string key;
  BillboardShare* cape = BBControl_Body::Instance()->GetShareForQJA("cape.qja", &key);
  ASSERT_NE(cape, nullptr);
  EXPECT_TRUE(dressed->GetCore()->IsExtraShare(cape));
  EXPECT_FALSE(plain->GetCore()->IsExtraShare(cape));
  EXPECT_STREQ(dressed->GetShare()->GetName().c_str(), "body.qja");
  cape->Release();
}

TEST(FieldAngles, WrappingUsesARemainder) {
  struct Case {
    double a, low, high;
  } cases[] = {
      {0, 0, 0},
      {3.5, 3.5 - 2 * M_PI, 3.5 - 2 * M_PI},
      {M_PI, -M_PI, M_PI},
      {-M_PI, -M_PI, M_PI},
      {7 * M_PI / 2, -M_PI / 2, -M_PI / 2},
      {1e300, Field_WrapAngleLow(1e300), Field_WrapAngleLow(1e300)},
      {INFINITY, 0, 0},
      {NAN, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Field_WrapAngleLow(c.a), c.low, 1e-9) << c.a;
    EXPECT_NEAR(Field_WrapAngleHigh(c.a), c.high, 1e-9) << c.a;
    EXPECT_GE(Field_WrapAngleLow(c.a), -M_PI);
    EXPECT_LT(Field_WrapAngleLow(c.a), M_PI);
  }
}

}  // namespace
