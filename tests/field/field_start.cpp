// Field_Start on the demo map built by the project's tools (the drawn map, its collision mesh
// and its two description files), on the headless device: both meshes load, the environment
// file's camera settings land over the start values, and a map that is missing leaves no field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "field/collision.h"
#include "field/field_camera.h"
#include "field/field_map_mesh.h"
#include "field/field_mode.h"
#include "field/field_state.h"
#include "map_fixture.h"

namespace {

constexpr float kDegree = 0.017453292f;

class FieldStartTest : public MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    if (HasFatalFailure()) return;
    const std::string src = std::string(KARVO_SOURCE_DIR) + "/tools/demo";
    const std::string map = folder_->Linux("mesh/map");
    folder_->Write("mesh/map/.keep", "");
    const std::string cmds[] = {
        "'" + Tool("xmodel") + "' '" + src + "/models/map/plaza.txt' '" + map + "/plaza.x' text",
        "'" + Tool("xmodel") + "' '" + src + "/models/map/plazaway.txt' '" + map + "/plazaway.x' bzip",
        "'" + Tool("maptex") + "' '" + map + "'",
        "cp '" + src + "/fieldmap/plaza.txt' '" + src + "/fieldmap/plaza_env.txt' '" + map + "/'",
    };
    for (const std::string& cmd : cmds) ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void TearDown() override {
    Field_End();
    MapFixture::TearDown();
  }
};

TEST_F(FieldStartTest, LoadsBothMeshesAndThenTheEnvironmentOverTheStartValues) {
  // Whatever an earlier field left behind.
  Field_SetCameraZoomRange(1, 2);
  Field_SetCamera(5, 5, 5, 1, 1, 300, 0);
  Field_GetModule()->inputLock = false;
  Field_SetEncounter(9, 9);
  ASSERT_TRUE(Field_Start("plaza", 1, 1));
  FIELD_MODULE* f = Field_GetModule();
  ASSERT_NE(f->mapMesh, nullptr);
  EXPECT_TRUE(f->mapMesh->IsLoaded());
  EXPECT_GT(g_CollisionMesh.m_FaceCount, 0u);
  EXPECT_EQ(f->areaName, "plaza");
  EXPECT_TRUE(f->inputLock);
  EXPECT_EQ(f->encounterRate, 0);
  // "@camera 0 0 0 0 30 24", "@camera_zoom 12 40", "@camera_angle 10 60" over the start values
  // (distance 80, zoom 80..80, pitch 20..40 degrees).
  const CAMERA_RECORD* d = Field_GetDesiredCamera();
  EXPECT_EQ(d->x, 0.0f);
  EXPECT_NEAR(d->pitch, 30 * kDegree, 1e-6);
  EXPECT_EQ(d->distance, 24.0f);
  EXPECT_EQ(Field_GetCameraZoomRange()->min, 12.0f);
  EXPECT_EQ(Field_GetCameraZoomRange()->max, 40.0f);
  EXPECT_NEAR(Field_GetCameraAngleRange()->min, 10 * kDegree, 1e-6);
  // The collision mesh carries the ground under the plaza: a body placed above it lands.
  COLLISION_QUERY q;
  D3DXVECTOR3 above(0, 10, 0);
  EXPECT_TRUE(Collision_Place(&q, &above, 2.0f));

  Field_End();
  Field_End();
  EXPECT_EQ(f->mapMesh, nullptr);
  EXPECT_EQ(g_CollisionMesh.m_FaceCount, 0u);
}

TEST_F(FieldStartTest, AMissingMapLeavesNoField) {
  EXPECT_FALSE(Field_Start("nowhere", 1, 1));
  EXPECT_EQ(Field_GetModule()->mapMesh, nullptr);
  EXPECT_EQ(g_CollisionMesh.m_FaceCount, 0u);
  EXPECT_TRUE(Field_GetModule()->areaName.empty());
  // A map without its collision mesh is no field either.
  std::remove(folder_->Linux("mesh/map/plazaway.x").c_str());
  EXPECT_FALSE(Field_Start("plaza", 1, 1));
  EXPECT_EQ(Field_GetModule()->mapMesh, nullptr);
}

}  // namespace
