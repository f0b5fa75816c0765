// The demo field built by the project's own demo parts (map, collision mesh, description files,
// sprites, the field's extra-sprite database, splash and sounds), set up the way the demo's
// field script does it, on the headless device: the hero wears its cape, the guard patrols,
// the dancer dances on the ground, the triggers stand, and the hero's footsteps splash on the
// plaza's blue ground by the pool. The drawn walls agree with the walkable ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <list>
#include <sstream>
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

// Whether walkable ground lies under (x, z): a face of the collision mesh holds the point when
// seen from above.
bool WalkableAt(float x, float z) {
  const COLLISION_MESH& m = g_CollisionMesh;
  for (uint32_t f = 0; f < m.m_FaceCount; ++f) {
    const D3DXVECTOR3 &a = m.Corner((int32_t)f, 0), &b = m.Corner((int32_t)f, 1), &c = m.Corner((int32_t)f, 2);
    const float d0 = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
    const float d1 = (c.x - b.x) * (z - b.z) - (c.z - b.z) * (x - b.x);
    const float d2 = (a.x - c.x) * (z - c.z) - (a.z - c.z) * (x - c.x);
    if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return true;
  }
  return false;
}

// The plaza's full-height walls (3 units, the walls round it) stand on the edge of the walkable
// ground, drawn toward it: along every one of them the ground lies just in front of its drawn
// face and none just behind it, so the hero neither walks through a wall nor behind one (the
// steps of the pool in their alcove, the exit's channel through its opening in the south wall).
// The lower faces (the ledge's sides) and the glass screen stand on open ground by design.
TEST_F(FieldDemoTest, EveryFullHeightWallStandsOnTheEdgeOfTheWalkableGroundFacingIt) {
  ASSERT_TRUE(Field_Start("plaza", 1, 1));
  ASSERT_GT(g_CollisionMesh.m_FaceCount, 0u);
  std::ifstream in(std::string(KARVO_SOURCE_DIR) + "/tools/demo/models/map/plaza.txt");
  ASSERT_TRUE(in) << "plaza.txt";
  int walls = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string op, material;
    float x0, z0, x1, z1, y0, y1;
    if (!(words >> op) || op != "wall" || !(words >> material >> x0 >> z0 >> x1 >> z1 >> y0 >> y1)) continue;
    if (y1 - y0 < 3) continue;
    ++walls;
    // A wall from (x0, z0) to (x1, z1) shows its face on the side of (z1 - z0, x0 - x1).
    const float length = std::hypot(x1 - x0, z1 - z0);
    const float nx = (z1 - z0) / length, nz = (x0 - x1) / length;
    for (float t = 0.05f; t < 1; t += 0.1f) {
      const float x = x0 + (x1 - x0) * t, z = z0 + (z1 - z0) * t;
      EXPECT_TRUE(WalkableAt(x + 0.25f * nx, z + 0.25f * nz)) << line << ": no ground in front at " << t;
      EXPECT_FALSE(WalkableAt(x - 0.25f * nx, z - 0.25f * nz)) << line << ": ground behind at " << t;
    }
  }
  EXPECT_EQ(walls, 9) << "the walls round the plaza, its alcove and its exit";
}

}  // namespace
