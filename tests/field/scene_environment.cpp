// The scene environment on the headless device: the states it applies (read back), the view it
// builds from the orbit camera, the fog fall-back of a device without vertex fog, the filter
// levels, and what a reset keeps.
#include "field/scene_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "device/d3d_application.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/device_holder.h"
#include "support/game_folder.h"

namespace {

// Returns the raw bits of a float, because the fog start and end render states hold a float's bit
// pattern in their DWORD. memcpy copies the four bytes without breaking the strict aliasing rule,
// so the checks compare exact bits.
DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

class SceneEnvironmentTest : public ::testing::Test {
 protected:
  // Any render-state refusals left by an earlier test are cleared before the device starts. ASSERT
  // ends the test at once if no device came up, so dev_ is never read from a missing application.
  void SetUp() override {
    D3D9_ResetOverrides();
    ASSERT_TRUE(StartDeviceHolder());
    dev_ = g_D3DApplication->m_pDevice;
  }
  // Every device object is destroyed and the global pointer is cleared, so the next test starts
  // its own device instead of reaching a destroyed one.
  void TearDown() override {
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    D3D9_ResetOverrides();
  }
  DWORD State(D3DRENDERSTATETYPE s) {
    // If the getter fails, the marker stays in v. The EXPECT records the failure, and the marker
    // then also fails the caller's comparison.
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(dev_->GetRenderState(s, &v), D3D_OK);
    return v;
  }
  DWORD Sampler(DWORD stage, D3DSAMPLERSTATETYPE s) {
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(dev_->GetSamplerState(stage, s, &v), D3D_OK);
    return v;
  }
  GameFolder folder_;
  IDirect3DDevice9* dev_ = nullptr;
};

TEST_F(SceneEnvironmentTest, AFreshEnvironmentLightsGreyFromOneOneOneWithoutFog) {
  SCENE_ENVIRONMENT env;
  // Lighting is turned off and the ambient set to grey first, so the checks below show that Apply
  // overwrites both.
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFF808080);
  env.Apply();
  EXPECT_EQ(State(D3DRS_LIGHTING), 1u);
  EXPECT_EQ(State(D3DRS_AMBIENT), 0xFF000000u);
  EXPECT_EQ(State(D3DRS_FOGENABLE), 0u);
  D3DLIGHT9 l;
  ASSERT_EQ(dev_->GetLight(0, &l), D3D_OK);
  EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(l.Diffuse.r, 0.7f);
  EXPECT_EQ(l.Diffuse.g, 0.7f);
  EXPECT_EQ(l.Diffuse.b, 0.7f);
  EXPECT_EQ(l.Diffuse.a, 1.0f);
  EXPECT_EQ(l.Direction.x, 1.0f);
  EXPECT_EQ(l.Direction.y, 1.0f);
  EXPECT_EQ(l.Direction.z, 1.0f);
  EXPECT_EQ(l.Specular.r, 0.0f);
  BOOL on = FALSE;
  ASSERT_EQ(dev_->GetLightEnable(0, &on), D3D_OK);
  EXPECT_TRUE(on);
  // Projection pi/16, 4/3, 1, 2000: cot(pi/32) = 10.153170, w/h scale, far/(far-near).
  D3DMATRIX p;
  ASSERT_EQ(dev_->GetTransform(D3DTS_PROJECTION, &p), D3D_OK);
  EXPECT_NEAR(p._22, 10.153170f, 1e-4);
  EXPECT_NEAR(p._11, 10.153170f * 0.75f, 1e-4);
  // _33 is zf/(zf-zn) and _43 is -zn*zf/(zf-zn). With zn = 1 and zf = 2000, both come to 2000/1999
  // in size, and _34 = 1 is the left-handed divide by view depth.
  EXPECT_NEAR(p._33, 2000.0f / 1999.0f, 1e-6);
  EXPECT_NEAR(p._43, -2000.0f / 1999.0f, 1e-6);
  EXPECT_EQ(p._34, 1.0f);
  // Eye 240 behind and 20 degrees above the origin: (0, 240 sin 20, -240 cos 20).
  EXPECT_NEAR(g_D3DApplication->m_Eye.x, 0.0f, 1e-4);
  EXPECT_NEAR(g_D3DApplication->m_Eye.y, 82.084877f, 1e-3);
  EXPECT_NEAR(g_D3DApplication->m_Eye.z, -225.52615f, 1e-3);
  EXPECT_EQ(g_D3DApplication->m_Up.y, 1.0f);
}

// Each eye is the target moved back along the facing direction by the distance. Yaw 90 faces +X,
// so x = 10 - 100 = -90; yaw 180 faces -Z, so z = 0 + 10; pitch 90 lifts the eye straight up, so y
// = 2 + 50 = 52.
TEST_F(SceneEnvironmentTest, TheEyeOrbitsTheTargetByYawAndPitch) {
  struct Case {
    CAMERA_RECORD camera;
    D3DXVECTOR3 eye;
  } cases[] = {
      {CAMERA_RECORD(D3DXVECTOR3(10, 0, 0), 1.5707964f, 0.0f, 100.0f), D3DXVECTOR3(-90, 0, 0)},   // yaw 90: faces +X
      {CAMERA_RECORD(D3DXVECTOR3(0, 5, 0), 3.1415927f, 0.0f, 10.0f), D3DXVECTOR3(0, 5, 10)},      // faces -Z
      {CAMERA_RECORD(D3DXVECTOR3(1, 2, 3), 0.0f, 1.5707964f, 50.0f), D3DXVECTOR3(1, 52, 3)},      // straight above
  };
  for (const Case& c : cases) {
    SCENE_ENVIRONMENT env;
    env.SetCamera(c.camera);
    env.ApplyView();
    const D3DXVECTOR3& eye = g_D3DApplication->m_Eye;
    EXPECT_NEAR(eye.x, c.eye.x, 1e-3);
    EXPECT_NEAR(eye.y, c.eye.y, 1e-3);
    EXPECT_NEAR(eye.z, c.eye.z, 1e-3);
    EXPECT_EQ(g_D3DApplication->m_LookAt, D3DXVECTOR3(c.camera.x, c.camera.y, c.camera.z));
  }
}

TEST_F(SceneEnvironmentTest, FogFallsBackToTableFogWhereVertexFogIsRefused) {
  SCENE_ENVIRONMENT env;
  env.SetFogEnable(1);
  env.SetFogColor(0xFF405060);
  env.SetFogRange(10.0f, 20.5f);
  for (bool refused : {false, true}) {
    D3D9_SetRenderStateRefused(D3DRS_FOGVERTEXMODE, refused);
    // Table mode is set to EXP before each apply, so the result shows ApplyFog writing it: NONE
    // when vertex fog is accepted, and LINEAR when vertex mode is refused and stays NONE.
    dev_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
    env.ApplyFog();
    EXPECT_EQ(State(D3DRS_FOGENABLE), 1u);
    EXPECT_EQ(State(D3DRS_FOGCOLOR), 0xFF405060u);
    EXPECT_EQ(State(D3DRS_RANGEFOGENABLE), 1u);
    EXPECT_EQ(State(D3DRS_FOGVERTEXMODE), refused ? (DWORD)D3DFOG_NONE : (DWORD)D3DFOG_LINEAR);
    EXPECT_EQ(State(D3DRS_FOGTABLEMODE), refused ? (DWORD)D3DFOG_LINEAR : (DWORD)D3DFOG_NONE);
    EXPECT_EQ(State(D3DRS_FOGSTART), Bits(10.0f));
    EXPECT_EQ(State(D3DRS_FOGEND), Bits(20.5f));
  }
  // Fog off sets nothing else.
  D3D9_ResetOverrides();
  // With fog off, only FOGENABLE is written: the colour keeps the value from the loop above, not
  // the new one.
  env.SetFogEnable(0);
  env.SetFogColor(0xFF000001);
  env.ApplyFog();
  EXPECT_EQ(State(D3DRS_FOGENABLE), 0u);
  EXPECT_EQ(State(D3DRS_FOGCOLOR), 0xFF405060u);
}

TEST_F(SceneEnvironmentTest, LightingOffLeavesLightZeroAlone) {
  SCENE_ENVIRONMENT env;
  // With lighting off, ApplyLight sets no light, so GetLight on light 0 of this fresh device
  // fails.
  env.SetLightEnable(0);
  env.ApplyLight();
  EXPECT_EQ(State(D3DRS_LIGHTING), 0u);
  D3DLIGHT9 l;
  EXPECT_NE(dev_->GetLight(0, &l), D3D_OK);  // never set
}

TEST_F(SceneEnvironmentTest, FilterLevelsSetEveryStageOfTheRange) {
  struct Case {
    uint32_t minLevel, magLevel;
    DWORD minType, magType, anisotropy;
  } cases[] = {
      {0, 0, D3DTEXF_POINT, D3DTEXF_POINT, 1},
      {1, 3, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 4},
      {4, 2, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, 8},
      {1, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 1},
  };
  for (const Case& c : cases) {
    // Stage 3 is primed with NONE so the check after the loop shows that the range 0 to 2 stops at
    // stage 2. Level 0 gives point, 1 gives linear and 2 or more gives anisotropic. The anisotropy
    // follows the higher level (3 gives 4, 4 gives 8), and is otherwise 1.
    dev_->SetSamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_NONE);
    SetTextureFilter(0, 2, c.minLevel, c.magLevel);
    for (DWORD stage = 0; stage <= 2; ++stage) {
      EXPECT_EQ(Sampler(stage, D3DSAMP_MINFILTER), c.minType) << c.minLevel << " " << c.magLevel;
      EXPECT_EQ(Sampler(stage, D3DSAMP_MAGFILTER), c.magType);
      EXPECT_EQ(Sampler(stage, D3DSAMP_MAXANISOTROPY), c.anisotropy);
    }
    EXPECT_EQ(Sampler(3, D3DSAMP_MINFILTER), (DWORD)D3DTEXF_NONE);
  }
  DWORD aniso = 0;
  EXPECT_EQ(FilterLevelToType(40, &aniso), D3DTEXF_ANISOTROPIC);
  EXPECT_EQ(aniso, 0x80000000u);
  SetTextureFilter(15, 0xFFFFFFFF, 0, 0);  // ends at the last sampler
  EXPECT_EQ(Sampler(15, D3DSAMP_MINFILTER), (DWORD)D3DTEXF_POINT);
}

TEST(SceneEnvironmentReset, KeepsCameraProjectionAndNamesButZeroesTheScrolls) {
  // The environment is a shared instance that outlives each test, so it is first set back to a
  // default-constructed value.
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  *env = SCENE_ENVIRONMENT();
  env->SetCamera(CAMERA_RECORD(D3DXVECTOR3(1, 2, 3), 0.5f, 0.25f, 60.0f));
  env->SetProjection(PROJECTION_RECORD{0.5f, 2.0f, 3.0f, 400.0f});
  env->SetSkyTexture("sky.png");
  env->SetLayerTexture("layer.png");
  env->SetLayerAlpha(17);
  env->SetFogRange(5, 6);
  env->SetScroll(1, 2);
  env->SetSkyScroll(3, 4);
  env->SetLayerScroll(5, 6);
  env->SetLightEnable(0);
  env->SetAmbient(0xFF112233);
  env->SetFogEnable(1);
  env->SetFogColor(0xFFFFFFFF);
  // The reset keeps the camera, projection, sky and layer names, layer alpha and fog range. It
  // zeroes all three scroll pairs and turns the light on, the fog off and the ambient and fog
  // colour to opaque black.
  ResetSceneEnvironment();
  EXPECT_EQ(env->GetCamera()->distance, 60.0f);
  EXPECT_EQ(env->GetCamera()->x, 1.0f);
  EXPECT_EQ(env->GetProjection().zFar, 400.0f);
  EXPECT_STREQ(env->GetSkyTexture(), "sky.png");
  EXPECT_EQ(env->GetSky().layerTexture, "layer.png");
  EXPECT_EQ(env->GetSky().layerAlpha, 17);
  EXPECT_EQ(env->GetFogEnd(), 6.0f);
  for (const float* v : {env->GetSky().scroll, env->GetSky().skyScroll, env->GetSky().layerScroll}) {
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
  }
  EXPECT_EQ(env->GetLightEnable(), 1);
  EXPECT_EQ(env->GetAmbient(), 0xFF000000u);
  EXPECT_EQ(env->GetFogEnable(), 0);
  EXPECT_EQ(env->GetFogColor(), 0xFF000000u);
  // A null sky name reads back as null, not as an empty string.
  env->SetSkyTexture(nullptr);
  EXPECT_EQ(env->GetSkyTexture(), nullptr);
}

}  // namespace
