// Field objects placed on the ground, the distance volume of sound sources, sound sources that
// cannot be made, and field effects on the ground.
#include "field/field_object.h"

#include "device/object.h"
#include "field_fixture.h"
#include "support/xfile_fixtures.h"

using namespace fieldtest;

namespace {

class FieldObjectTest : public FieldEnv {};

TEST(FieldDistanceVolume, FullNearSilentFarLinearBetween) {
  Field_ResetCamera();
  CAMERA_RECORD* cam = Field_GetDesiredCamera();
  cam->x = cam->y = cam->z = 0;
  SoundSourceRecord r;
  struct Case {
    float x, nearR, farR;
    int32_t volume;
    const char* why;
  } cases[] = {
      {500, 0, 0, 8000, "far radius 0: full everywhere"},
      {5, 10, 30, 8000, "within the near radius"},
      {10, 10, 30, 8000, "on the near radius"},
      {20, 10, 30, 4000, "half way: 8000 x 10 / 20"},
      {25, 10, 30, 2000, "8000 x 5 / 20"},
      {29, 10, 30, 400, "8000 x 1 / 20"},
      {30, 10, 30, 0, "on the far radius"},
      {31, 10, 30, 0, "beyond"},
      {17, 10, 40, 6133, "trunc(8000 x 23 / 30) = 6133"},
  };
  for (const Case& c : cases) {
    r.position = D3DXVECTOR3(c.x, 0, 0);
    r.nearRadius = c.nearR;
    r.farRadius = c.farR;
    EXPECT_EQ(Field_DistanceVolume(8000, &r), c.volume) << c.why;
  }
  // The distance is measured from the desired camera target, in three dimensions.
  cam->x = 20;
  cam->y = 15;
  r.position = D3DXVECTOR3(20, 0, 20);  // 25 away
  r.nearRadius = 10;
  r.farRadius = 30;
  EXPECT_EQ(Field_DistanceVolume(8000, &r), 2000);
}

TEST_F(FieldObjectTest, AnObjectOnTheGroundStandsItsHeightAboveTheMesh) {
  Floor(3.0f);
  folder_->Write("mesh/obj/box.x", XText(kQuadX));
  ASSERT_TRUE(Field_PlaceObjectOnGround(4, 1.5f, -6, 90, "box", "crate", nullptr));
  ASSERT_TRUE(Field_PlaceObjectAt(4, 1.5f, -6, 0, "box", nullptr, nullptr));
  ASSERT_EQ(Field_GetModule()->objects.size(), 2u);
  D3DObject* onGround = Field_GetModule()->objects[0];
  EXPECT_EQ(onGround->m_Position, D3DXVECTOR3(4, 4.5f, -6)) << "1.5 above the floor at 3";
  EXPECT_NEAR(onGround->m_RotationY, 3.14159265f / 2, 1e-6);
  EXPECT_EQ(Field_GetModule()->objects[1]->m_Position, D3DXVECTOR3(4, 1.5f, -6)) << "placed as given";
  EXPECT_EQ(D3D_FindObject("CRATE"), onGround);
  EXPECT_FALSE(Field_PlaceObjectAt(0, 0, 0, 0, "missing", nullptr, nullptr));
  EXPECT_EQ(Field_GetModule()->objects.size(), 2u);
  Field_RemoveObject("crate");
  EXPECT_EQ(Field_GetModule()->objects.size(), 1u);
  EXPECT_EQ(D3D_FindObject("crate"), nullptr);
}

TEST_F(FieldObjectTest, AnObjectFromTheEnemyFolderAndACharacterRidingOnIt) {
  folder_->Write("mesh/enemy/beast.x", XText(kQuadX));
  ASSERT_TRUE(Field_PlaceObjectAt(10, 0, 0, 0, "beast", "beast", nullptr));
  FieldSprite* rider = Place("rider", 0, 0);
  ASSERT_TRUE(rider);
  EXPECT_FALSE(Field_AttachSprite("rider", "beast", "NoSuchFrame"));
  ASSERT_TRUE(Field_AttachSprite("rider", "beast", "Root"));
  EXPECT_NE(rider->m_AttachedFrame, nullptr);
  // The middle of the mesh's vertices under the identity base matrix: the six corners (x 0..2,
  // z 0..1) and the three copies the loader split off where a corner faces down, (1, 0, 0),
  // (1, 0, 1) and (2, 0, 1): x 10 / 9, z 5 / 9.
  EXPECT_NEAR(rider->m_AttachPoint.x, 10.0f / 9, 1e-6f);
  EXPECT_EQ(rider->m_AttachPoint.y, 0.0f);
  EXPECT_NEAR(rider->m_AttachPoint.z, 5.0f / 9, 1e-6f);
  D3DXVECTOR3 b;
  rider->GetPosition(&b);
  EXPECT_TRUE(b == D3DXVECTOR3(rider->m_AttachPoint.x, 0.4f, rider->m_AttachPoint.z))
      << "placed again on the frame: " << b.x << "," << b.y << "," << b.z;
  // Each update hangs the picture on the frame where the object stands.
  Field_AdvanceObjects(0.1);
  Field_UpdateSprites(0.1, true);
  EXPECT_EQ(rider->GetMatrix()._41, 10.0f);
  EXPECT_EQ(rider->GetMatrix()._42, 0.0f);
  // Removing the object takes the rider off it.
  Field_RemoveObject("beast");
  EXPECT_EQ(rider->m_AttachedFrame, nullptr);
  EXPECT_TRUE(Field_AttachSprite("rider", nullptr, nullptr));
  EXPECT_FALSE(Field_AttachSprite("nobody", nullptr, nullptr));
}

TEST_F(FieldObjectTest, ASoundThatCannotBeMadeIsLoggedAndLeavesNoRecord) {
  EXPECT_FALSE(Field_AddSoundSource("no_such_sound", 0, 0, 0, 1, 2));
  EXPECT_TRUE(Field_GetModule()->soundSources.empty());
  std::string log = folder_->Log();
  EXPECT_NE(log.find("Field: : "), std::string::npos) << log;
}

}  // namespace
