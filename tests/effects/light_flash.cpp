// The light flash: its three phases, the device light slot it takes and frees, and the light it
// throws on the stage's lit ground.
#include "effect_fixture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/light_flash.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

class LightFlashTest : public EffectTest {
 protected:
  bool Enabled(DWORD slot) {
    BOOL on = FALSE;
    return SUCCEEDED(dev_->GetLightEnable(slot, &on)) && on;
  }
  int ControlTasks() { return GetEffectLayerCount(kEffectLayerControl); }
  const D3DXVECTOR3 at_{0.0f, 1.0f, 2.0f};
  const D3DXCOLOR orange_{1.0f, 0.5f, 0.25f, 1.0f};
};

TEST_F(LightFlashTest, TheSmallHitFlashRisesHoldsAndDiesAway) {
  CLightFlash* flash = CreateLightFlash(0.1f, 0.3f, 0.3f, &at_, &orange_, 4.0f);
  ASSERT_NE(flash, nullptr);
  CPointLight* light = flash->m_pLight;
  EXPECT_EQ(ControlTasks(), 2);
  // Levels at frames k (age k / 60), away from the phase edges.
  // The release comes at age 0.4 (frame 24 or, rounded, 25); level 0.5 is 0.15 s later.
  struct Mark {
    int frame;
    float level, tolerance;
  };
  const Mark marks[] = {{3, 0.5f, 0.02f}, {12, 1.0f, 0.0f}, {21, 1.0f, 0.0f}, {32, 0.5f, 0.06f}};
  int frame = 0;
  for (const Mark& m : marks) {
    while (frame <= m.frame) EffectsFrame(kStep), ++frame;
    EXPECT_NEAR(light->m_Level, m.level, m.tolerance + 1e-6f) << "frame " << m.frame;
    EXPECT_EQ(light->m_Light.m_Slot, 1);  // slot 0 holds the stage's sun
    EXPECT_TRUE(Enabled(1));
  }
  EXPECT_EQ(ControlTasks(), 1);  // the controller ended at the end of the hold
  // Range and attenuation follow the level: radius 4 at 0.5 is 2: range 2 pi^2, 2 pi / 4.
  D3DLIGHT9 desc;
  ASSERT_EQ(dev_->GetLight(1, &desc), D3D_OK);
  EXPECT_EQ(desc.Type, D3DLIGHT_POINT);
  EXPECT_NEAR(desc.Range, light->m_Level * 4.0f * 9.8696f, 0.01f);
  EXPECT_NEAR(desc.Attenuation1, 6.2831853f / (16.0f * light->m_Level * light->m_Level), 0.01f);
  EXPECT_FLOAT_EQ(desc.Attenuation2, desc.Attenuation1);
  EXPECT_EQ(desc.Attenuation0, 0.0f);
  EXPECT_EQ(desc.Diffuse.g, 0.5f);
  EXPECT_EQ(desc.Position.y, 1.0f);
  // Dark and gone at about 0.7 s.
  while (ControlTasks() > 0 && frame < 120) EffectsFrame(kStep), ++frame;
  EXPECT_GE(frame, 42);
  EXPECT_LE(frame, 45);
  EXPECT_FALSE(Enabled(1));
}

TEST_F(LightFlashTest, AFlashWithoutFadeInNeverLightsAndEndsOneUpdateAfterItsRelease) {
  CLightFlash* flash = CreateLightFlash(0.0f, 0.1f, 0.2f, &at_, &orange_, 4.0f);
  CPointLight* light = flash->m_pLight;
  int frame = 0;
  while (ControlTasks() == 2 && frame < 60) {
    EXPECT_EQ(light->m_Light.m_Slot, -1);
    EXPECT_FALSE(Enabled(1));
    EffectsFrame(kStep), ++frame;
  }
  // The release came at the end of the hold (age 0.1); the light's update right after it in
  // the same walk found its fade-out over and ended it.
  EXPECT_GE(frame, 7);
  EXPECT_LE(frame, 8);
  EXPECT_EQ(ControlTasks(), 0);
  EXPECT_FALSE(Enabled(1));
}

TEST_F(LightFlashTest, AReleaseDuringTheFadeInFadesFromTheLevelReached) {
  CPointLight* light = new CPointLight(1.0f, &at_, &orange_, 4.0f);
  for (int i = 0; i <= 30; ++i) EffectsFrame(kStep);  // age 0.5
  EXPECT_NEAR(light->m_Level, 0.5f, 1e-3f);
  light->Release(1.0f);
  EXPECT_NEAR(light->m_Elapsed, 0.5f, 1e-3f);  // the age the fade-out starts from
  int frames = 0;
  while (ControlTasks() > 0 && frames < 100) {
    EffectsFrame(kStep), ++frames;
    if (ControlTasks() > 0 && frames == 15) { EXPECT_NEAR(light->m_Level, 0.25f, 0.02f); }
  }
  // 0.5 s to dark, then one update more.
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 32);
}

// A fade-out of 0 would read as "not fading out": the light would climb back to full and
// hold its slot until the effects reset. A release without a fade-out ends the flash at once.
TEST_F(LightFlashTest, AReleaseWithoutFadeOutEndsTheFlashAtOnce) {
  CreateLightFlash(0.1f, 0.1f, 0.0f, &at_, &orange_, 4.0f);
  int frame = 0;
  for (; frame < 9; ++frame) EffectsFrame(kStep);
  EXPECT_TRUE(Enabled(1));
  // The hold ends at age 0.2 (frame 12 or 13); one update later both tasks are gone.
  while (ControlTasks() > 0 && frame < 60) EffectsFrame(kStep), ++frame;
  EXPECT_GE(frame, 12);
  EXPECT_LE(frame, 14);
  EXPECT_FALSE(Enabled(1));

  // Released by hand at full strength: dark at once, ended by its next update.
  CPointLight* light = new CPointLight(0.05f, &at_, &orange_, 4.0f);
  for (int i = 0; i < 10; ++i) EffectsFrame(kStep);
  EXPECT_EQ(light->m_Level, 1.0f);
  EXPECT_TRUE(Enabled(1));
  light->Release(0.0f);
  EXPECT_FALSE(Enabled(1));
  EXPECT_EQ(light->m_Level, 0.0f);
  EffectsFrame(kStep);
  EXPECT_EQ(ControlTasks(), 0);
  EXPECT_FALSE(Enabled(1));
}

TEST_F(LightFlashTest, SurplusFlashesStayDarkUntilASlotFrees) {
  const DWORD slots = g_D3DApplication->m_Caps.MaxActiveLights;
  ASSERT_GE(slots, 2u);
  // The first flash is short; the others hold long. Slot 0 is the sun's.
  CreateLightFlash(0.05f, 0.05f, 0.05f, &at_, &orange_, 4.0f);
  std::vector<CLightFlash*> holding;
  for (DWORD i = 1; i < slots - 1; ++i) holding.push_back(CreateLightFlash(0.05f, 10.0f, 0.1f, &at_, &orange_, 4.0f));
  CLightFlash* late = CreateLightFlash(0.05f, 10.0f, 0.1f, &at_, &orange_, 4.0f);
  EffectsFrame(kStep);
  EffectsFrame(kStep);
  for (CLightFlash* f : holding) EXPECT_GE(f->m_pLight->m_Light.m_Slot, 1);
  EXPECT_EQ(late->m_pLight->m_Light.m_Slot, -1);
  int lit = 0;
  for (DWORD i = 0; i < slots; ++i) lit += Enabled(i) ? 1 : 0;
  EXPECT_EQ(lit, (int)slots);
  for (int i = 0; i < 30; ++i) EffectsFrame(kStep);  // the short flash is gone
  EXPECT_GE(late->m_pLight->m_Light.m_Slot, 1);
  EXPECT_GT(late->m_pLight->m_Level, 0.0f);
}

TEST_F(LightFlashTest, ResettingTheEffectsSwitchesTheLightOff) {
  CreateLightFlash(0.1f, 1.0f, 0.3f, &at_, &orange_, 4.0f);
  for (int i = 0; i < 10; ++i) EffectsFrame(kStep);
  EXPECT_TRUE(Enabled(1));
  ResetEffectTasks();
  EXPECT_FALSE(Enabled(1));
  EXPECT_TRUE(Enabled(0));  // the scene's own light stays
}

TEST_F(LightFlashTest, APointLightBrightensTheLitGround) {
  // The ground point below the light, on screen.
  auto groundPixel = [&]() {
    stage_->Frame();
    D3DXVECTOR4 c;
    const D3DXVECTOR3 below(at_.x, 0.0f, at_.z);
    D3DXVec3Transform(&c, &below, &CD3DXInfo::Instance()->GetViewProjection());
    const int x = (int)((c.x / c.w + 1.0f) * 400.0f), y = (int)((1.0f - c.y / c.w) * 300.0f);
    return At(ReadBack(), x, y);
  };
  // An unrelated task keeps the pass (and its snapshot) running.
  struct Keep : CEffectTask {
    Keep() : CEffectTask(kEffectLayerControl) {}
    bool Update(float) override { return true; }
  };
  new Keep();
  const uint32_t dark = groundPixel();
  CreateLightFlash(0.05f, 1.0f, 0.3f, &at_, &orange_, 4.0f);
  for (int i = 0; i < 10; ++i) stage_->Frame();
  const uint32_t lit = groundPixel();
  EXPECT_GT(Red(lit), Red(dark) + 40) << std::hex << dark << " " << lit;
  EXPECT_GT(Green(lit), Green(dark) + 10);
  EXPECT_GT(Red(lit) - Red(dark), Blue(lit) - Blue(dark));  // orange light
}

TEST_F(LightFlashTest, ASceneLightSetIntoTheFlashsSlotStaysTheScenes) {
  // The scene's sun is off while a flash comes (as while a field starts): the flash takes its
  // slot. Then the scene sets its sun again: the flash moves on and never switches it off.
  D3DLIGHT9 sun;
  ASSERT_EQ(dev_->GetLight(0, &sun), D3D_OK);
  dev_->LightEnable(0, FALSE);
  CLightFlash* flash = CreateLightFlash(0.05f, 0.1f, 0.1f, &at_, &orange_, 4.0f);
  CPointLight* light = flash->m_pLight;
  EffectsFrame(kStep);
  EffectsFrame(kStep);
  EXPECT_EQ(light->m_Light.m_Slot, 0);
  dev_->SetLight(0, &sun);
  dev_->LightEnable(0, TRUE);
  EffectsFrame(kStep);
  EXPECT_EQ(light->m_Light.m_Slot, 1);
  D3DLIGHT9 now;
  ASSERT_EQ(dev_->GetLight(0, &now), D3D_OK);
  EXPECT_EQ(now.Type, D3DLIGHT_DIRECTIONAL);
  // The flash ends and frees its own slot only.
  int frames = 0;
  while (ControlTasks() > 0 && frames < 60) EffectsFrame(kStep), ++frames;
  EXPECT_EQ(ControlTasks(), 0);
  EXPECT_TRUE(Enabled(0));
  EXPECT_FALSE(Enabled(1));
  // Had the scene set its light in while the flash was being reset, the reset would leave it
  // on too.
  CreateLightFlash(0.05f, 1.0f, 0.1f, &at_, &orange_, 4.0f);
  dev_->LightEnable(0, FALSE);
  EffectsFrame(kStep);
  EffectsFrame(kStep);
  dev_->SetLight(0, &sun);
  dev_->LightEnable(0, TRUE);
  ResetEffectTasks();
  EXPECT_TRUE(Enabled(0));
}

}  // namespace
