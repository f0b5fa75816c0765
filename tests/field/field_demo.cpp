// The demo field built by the project's own demo parts (map, collision mesh, description files,
// sprites, the field's extra-sprite database, splash and sounds), set up the way the demo's
// field script does it, on the headless device: the hero wears its cape, the guard patrols,
// the dancer dances on the ground, the triggers stand, and the hero's footsteps splash on the
// plaza's blue ground by the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <string>

#include "device/object.h"
#include "engine/app_state.h"
#include "field/collision.h"
#include "field/field_map_mesh.h"
#include "field/field_mode.h"
#include "field/field_object.h"
#include "field/field_sprite.h"
#include "field/field_state.h"
#include "field/field_trigger.h"
#include "map_fixture.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"

namespace {

class FieldDemoTest : public MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    if (HasFatalFailure()) return;
    const std::string src = std::string(KARVO_SOURCE_DIR) + "/tools/demo";
    const std::string out = folder_->Root();
    const std::string build = KARVO_BINARY_DIR;
    std::string script = "set -e; BUILD='" + build + "'; TOOLS='" + build + "/tools'; SRC='" + src + "'; OUT='" +
                         out + "'; mkdir -p \"$OUT\"/data \"$OUT\"/sprite \"$OUT\"/sound \"$OUT\"/mesh/map " +
                         "\"$OUT\"/mesh/obj; ";
    for (const char* part : {"50-meshes.sh", "55-fieldmap.sh", "55-sprites.sh", "65-field.sh"})
      script += "source '" + src + "/parts/" + part + "'; ";
    const std::string cmd = "bash -c \"" + Escape(script) + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void TearDown() override {
    Field_End();
    BBControl_Body::Instance()->ReleaseAll(1);
    GameMode = 9;
    MapFixture::TearDown();
  }
  static std::string Escape(const std::string& s) {
    std::string r;
    for (char c : s) {
      if (c == '"' || c == '$' || c == '\\') r += '\\';
      r += c;
    }
    return r;
  }
};

TEST_F(FieldDemoTest, ThePlazaWithItsPeopleThingsAndFootsteps) {
  ASSERT_TRUE(Field_Start("plaza", 1, 1));
  FieldSprite* hero = Field_PlaceSprite(0, 0, -8, 0, "hero", "hero", nullptr);
  FieldSprite* guard = Field_PlaceSprite(-8, 0, -8, 90, "hero", "guard", nullptr);
  ASSERT_TRUE(hero && guard);
  // "FldSprite.dat" lists the cape with the hero.
  std::string key;
  BillboardShare* cape = BBControl_Body::Instance()->GetShareForQJA("cape.qjx", &key);
  ASSERT_NE(cape, nullptr);
  EXPECT_TRUE(hero->GetCore()->IsExtraShare(cape));
  cape->Release();
  EXPECT_STREQ(hero->GetAnimeLabel(), "stand4a");

  guard->m_FindRadius = 6;
  guard->m_Patrol = {guard->m_Position, D3DXVECTOR3(8, 0, -8)};
  guard->m_PatrolIndex = 1;
  Field_AddTrigger(7.5f, 0, 2, 2.5f, "fountain");
  Field_AddHealPoint(-2.5f, 0, -2.5f);
  ASSERT_TRUE(Field_PlaceObjectOnGround(-7, 0, 2, 180, "dancer", "dancer", "idle"));
  EXPECT_EQ(Field_GetModule()->triggers.size(), 4u) << "the hero's, the guard's, the fountain and the heal point";

  Field_Enter("hero");
  EXPECT_EQ(GameMode, 2);
  EXPECT_EQ(Field_GetModule()->player, hero);
  ASSERT_NE(Field_GetFootsteps()[0].splash, nullptr) << "the demo has the splash sprite";

  // The guard walks its patrol toward +X.
  for (int i = 0; i < 5; ++i) Field_UpdateSprites(0.1, true);
  EXPECT_GT(guard->m_Position.x, -8.0f);
  EXPECT_EQ(guard->m_Position.z, -8.0f);

  // On the pool's blue ground (x 5..10, z 0..4) the hero's steps splash.
  hero->SetPosition(7.5f, 0, 1);
  D3DCOLORVALUE c;
  EXPECT_EQ(Collision_ColorWord(*Collision_GetFaceColor(&c, hero->m_Query.face)), COLLISION_SPLASH_COLOR);
  const std::list<Billboard*> before = BBControl_Body::Instance()->GetBillboards();
  hero->SetDirAnime("walk", kFieldKeepFlags);
  BBControl_Body::Instance()->Update(0.2, true);  // the first step lands at 0.15 s
  size_t splashes = 0;
  for (Billboard* b : BBControl_Body::Instance()->GetBillboards())
    if (std::find(before.begin(), before.end(), b) == before.end()) ++splashes;
  EXPECT_EQ(splashes, 1u);
}

}  // namespace
