// The occlusion fade: closest points of two segments, the fade of a shape by its distance from
// the line of sight, and a wall drawn faded while the camera looks through it.
#include <gtest/gtest.h>

#include <cmath>

#include "device/mesh.h"
#include "device/object.h"
#include "field/field_map_mesh.h"
#include "field/map_material.h"
#include "field/xfile_extend.h"
#include "map_fixture.h"

namespace {

TEST(ClosestPointsOfSegments, CrossingAndParallelSegments) {
  D3DXVECTOR3 p, q;
  float t = -1, s = -1;
  EXPECT_EQ(ClosestPointsOfSegments(&p, &q, &t, &s, {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}), 1);
  EXPECT_EQ(t, 0.5f);
  EXPECT_EQ(s, 0.5f);
  EXPECT_EQ(p, D3DXVECTOR3(1, 0, 0));
  EXPECT_EQ(q, D3DXVECTOR3(1, 0, 1));
  // Parallel: t = c / a = 1 and s = f / e = 0.25 (d1 = (1,0,0), d2 = (4,0,0), w = (1,-1,0)).
  EXPECT_EQ(ClosestPointsOfSegments(&p, &q, &t, &s, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {4, 1, 0}), 0);
  EXPECT_EQ(t, 1.0f);
  EXPECT_EQ(s, 0.25f);
  EXPECT_EQ(p, D3DXVECTOR3(2, 0, 0));
  EXPECT_EQ(q, D3DXVECTOR3(1, 1, 0));
  // Parameters beyond the ends are clamped each on its own.
  ClosestPointsOfSegments(&p, &q, &t, &s, {0, 0, 0}, {1, 0, 0}, {5, -1, 3}, {5, 1, 3});
  EXPECT_EQ(t, 1.0f);
  EXPECT_EQ(s, 0.5f);
  // A segment of no length stays at its start.
  EXPECT_EQ(ClosestPointsOfSegments(&p, &q, &t, &s, {3, 3, 3}, {3, 3, 3}, {0, 0, 0}, {0, 0, 0}), 0);
  EXPECT_EQ(p, D3DXVECTOR3(3, 3, 3));
}

// The camera at (0, 0, -10) looks at the origin. A vertical segment at x = d in the plane z = 0
// lies beside the look-at point (c = 0), so its zone is r + 2 wide: f = (d - r) / 2.
TEST(MapMaterialTransFade, OpaqueAtTheZoneEdgeAndMinimumAlphaOnTheLineOfSight) {
  const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0);
  const float r = 1.5f, minAlpha = 0.4f;
  struct Case {
    float d;
    float fade;
  } cases[] = {
      {3.5f, 1.0f},                    // d = r + w: opaque
      {3.49f, 0.4f + 0.6f * 0.995f},   // just inside
      {2.5f, 0.7f},                    // f = 0.5
      {1.0f, 0.4f},                    // inside the radius: f = 0
  };
  for (const Case& c : cases) {
    const float fade = MapMaterial_TransFade({c.d, -5, 0}, {c.d, 5, 0}, r, r, 4.0f, minAlpha, eye, at);
    EXPECT_NEAR(fade, c.fade, 1e-5) << c.d;
  }
  // Crossing the line of sight on the camera's side: minimum alpha, whatever the spread.
  EXPECT_NEAR(MapMaterial_TransFade({-5, 0, -5}, {5, 0, -5}, 0.5f, 0.5f, 4.0f, 0.4f, eye, at), 0.4f, 1e-6);
  // A shape beyond the look-at point fades only within r + 2.
  EXPECT_EQ(MapMaterial_TransFade({-5, 2.6f, 3}, {5, 2.6f, 3}, 0.5f, 0.5f, 100.0f, 0.4f, eye, at), 1.0f);
  // The radius runs from A's to B's along the segment.
  // At its middle r = 1: d = 2.5 gives f = 0.75.
  EXPECT_NEAR(MapMaterial_TransFade({2.5f, -5, 0}, {2.5f, 5, 0}, 0.0f, 2.0f, 4.0f, 0.4f, eye, at), 0.85f, 1e-5);
}

class TransDrawTest : public MapFixture {};

// A glass wall (its own alpha 0, "@trans") across the view: looking through it, it is drawn in
// the pass of faded materials at 0.4 of its opacity; looking at a point before it, opaquely.
TEST_F(TransDrawTest, AWallBetweenCameraAndTargetIsDrawnFaded) {
  WritePicture("white.png", 0xFFFFFFFF);
  WriteModel("glass", "frame R\nmesh M R\nmaterial G 1 1 1 0 texture white.png\nwall G -5 0 5 0 0 4 uv 0.1\n");
  WriteMapFile("glass.txt", "@texture white.png @trans\n");
  CFieldMapMesh map;
  ASSERT_TRUE(map.Load(MapPath("glass").c_str()));
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  D3DLIGHT9 light = *env->GetLight();
  light.Direction = {0, 0, 1};  // head-on
  env->SetLight(light);
  uint32_t seen[2];
  for (int through = 0; through < 2; ++through) {
    env->SetCamera(CAMERA_RECORD(D3DXVECTOR3(0, 2, through ? 10.0f : -8.0f), 0.0f, 0.0f, through ? 20.0f : 2.0f));
    env->Apply();
    map.Draw(nullptr, env);
    seen[through] = At(ReadBack(), 400, 300) & 0xFF;
  }
  EXPECT_NEAR(seen[0], 178, 2);  // 0.7 light x white
  EXPECT_NEAR(seen[1], std::lround(seen[0] * 0.4), 2);
  // The wall is back in its own pass for the next frame.
  const CXFileMaterial* r = static_cast<const CXFileMaterial*>(
      static_cast<D3DMesh*>(map.GetModel()->GetFile(0)->m_pRootFrame->pMeshContainer)->m_pUserData);
  EXPECT_EQ(r[0].blend, 0u);
  EXPECT_EQ(r[0].userData->trans.fade, 1.0f);
}

}  // namespace
