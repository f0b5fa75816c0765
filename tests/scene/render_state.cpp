// The blend-mode holder and the light-state records, read back from the device.
#include "scene/render_state.h"

#include <cstring>

#include "scene_fixture.h"

namespace {

class RenderStateTest : public DeviceFixture {
 protected:
  DWORD Stage0(D3DTEXTURESTAGESTATETYPE type) {
    DWORD v = 0;
    dev_->GetTextureStageState(0, type, &v);
    return v;
  }
  void EnableFog(D3DCOLOR colour) {
    dev_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    dev_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    dev_->SetRenderState(D3DRS_FOGCOLOR, colour);
    const float start = 10.0f, end = 100.0f;
    DWORD s, e;
    std::memcpy(&s, &start, 4);
    std::memcpy(&e, &end, 4);
    dev_->SetRenderState(D3DRS_FOGSTART, s);
    dev_->SetRenderState(D3DRS_FOGEND, e);
  }
};

TEST_F(RenderStateTest, TheBlendStatesAreWrittenOnlyOnAChange) {
  struct Case {
    int mode;
    DWORD src, dest;
  } table[] = {{0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
               {2, D3DBLEND_SRCALPHA, D3DBLEND_ONE},         {3, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
               {4, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {5, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO}};
  RENDERSTATE rs;
  EXPECT_EQ(rs.GetBlendMode(), 6);
  for (const Case& c : table) {
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    EXPECT_TRUE(rs.SetBlendMode(c.mode, false));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), (DWORD)TRUE) << c.mode;
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), c.src) << c.mode;
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), c.dest) << c.mode;
  }
  // The same mode again leaves the device alone (a state poked behind its back stays)...
  rs.SetBlendMode(2, false);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  EXPECT_TRUE(rs.SetBlendMode(2, false));
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), (DWORD)D3DBLEND_ZERO);
  // ...until the mode is forgotten.
  rs.InvalidateBlendMode();
  EXPECT_TRUE(rs.SetBlendMode(2, false));
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), (DWORD)D3DBLEND_ONE);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  rs.Begin();
  EXPECT_EQ(rs.GetBlendMode(), 6);
  rs.SetBlendMode(2, false);
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), (DWORD)D3DBLEND_ONE);
  // Modes outside the table change nothing.
  for (int bad : {6, -1, 100}) EXPECT_FALSE(rs.SetBlendMode(bad, false)) << bad;
  EXPECT_EQ(rs.GetBlendMode(), 2);
}

TEST_F(RenderStateTest, TheDarkeningModeNegatesTheFogColour) {
  RENDERSTATE rs;
  // Fog off: mode 3 with fog awareness leaves the fog colour alone.
  dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFF102030u);
  rs.Begin();
  rs.SetBlendMode(3, true);
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF102030u);

  EnableFog(0xFF102030u);
  rs.Begin();
  rs.SetBlendMode(0, true);
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF102030u);
  rs.SetBlendMode(3, true);
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0x01F0E0D0u);  // each byte 256 - b
  EXPECT_EQ(Stage0(D3DTSS_COLORARG2), (DWORD)(D3DTA_CURRENT | D3DTA_ALPHAREPLICATE));
  rs.SetBlendMode(3, true);  // no change: nothing written
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0x01F0E0D0u);
  rs.SetBlendMode(2, true);
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF102030u);
  EXPECT_EQ(Stage0(D3DTSS_COLORARG2), (DWORD)D3DTA_DIFFUSE);
  // Without fog awareness the colour is not touched.
  rs.SetBlendMode(3, false);
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF102030u);
}

TEST_F(RenderStateTest, LightStateKeepsLightsAndRestoresAmbientAndFog) {
  g_D3DApplication->m_Caps.MaxActiveLights = 8;
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFF111111u);
  dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFF222222u);
  {
    LIGHTSTATE state(0xFF445566u);
    EXPECT_FALSE(state.SetLight(8, D3DLIGHT9{}));  // beyond the device's lights
    EXPECT_FALSE(state.SetLight(-1, D3DLIGHT9{}));
    ASSERT_TRUE(state.SetDirectionalLight(3, D3DXVECTOR3(0, -2, 0), 255, 0, 51));
    ASSERT_EQ(state.GetCurrent().lights.size(), 4u);  // grown to index + 1, only the last used
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(state.GetCurrent().lights[i].used) << i;
    D3DLIGHT9 light;
    ASSERT_TRUE(state.GetLight(3, light));
    EXPECT_FALSE(state.GetLight(2, light));
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Diffuse.b, 0.2f);
    EXPECT_EQ(light.Direction.y, -1.0f);
    EXPECT_FALSE(state.IsLightEnabled(3));
    EXPECT_FALSE(state.EnableLight(2, true));  // not in use
    EXPECT_TRUE(state.EnableLight(3, true));

    // Vertex fog on this device: linear vertex fog.
    g_D3DApplication->m_Caps.RasterCaps |= D3DPRASTERCAPS_FOGVERTEX;
    EXPECT_TRUE(state.SetFog(0xFF00FF00u, 5.0f, 50.0f, true));
    EXPECT_EQ(state.GetCurrent().fog.values[4], (uint32_t)D3DFOG_LINEAR);
    EXPECT_TRUE(state.Save());
    EXPECT_FALSE(state.Save());
    EXPECT_EQ(state.GetSaved().ambient, 0xFF111111u);
    dev_->LightEnable(5, TRUE);
    state.Apply();
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF445566u);
    EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF00FF00u);
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), (DWORD)TRUE);
    BOOL on = FALSE;
    dev_->GetLightEnable(3, &on);
    EXPECT_TRUE(on);
    dev_->GetLightEnable(5, &on);  // beyond the record's lights: switched off
    EXPECT_FALSE(on);
    D3DLIGHT9 set;
    dev_->GetLight(3, &set);
    EXPECT_EQ(set.Diffuse.b, 0.2f);
  }
  // The destructor restores: ambient, fog, and the record's lights off.
  EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF111111u);
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF222222u);
  EXPECT_EQ(RenderState(D3DRS_FOGENABLE), (DWORD)FALSE);
  BOOL on = TRUE;
  dev_->GetLightEnable(3, &on);
  EXPECT_FALSE(on);

  // A device with neither fog kind: fog stays off.
  LIGHTSTATE plain;
  g_D3DApplication->m_Caps.RasterCaps &= ~(DWORD)(D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE);
  EXPECT_FALSE(plain.SetFog(0xFF00FF00u, 5.0f, 50.0f, true));
  g_D3DApplication->m_Caps.RasterCaps |= D3DPRASTERCAPS_FOGTABLE;
  EXPECT_TRUE(plain.SetFog(0xFF00FF00u, 5.0f, 50.0f, true));
  EXPECT_EQ(plain.GetCurrent().fog.values[3], (uint32_t)D3DFOG_LINEAR);
  EXPECT_EQ(plain.GetCurrent().fog.values[4], (uint32_t)D3DFOG_NONE);
  EXPECT_FALSE(plain.Restore());  // nothing saved
}

}  // namespace
