// The smoke and the field's effects: the smoke's pre-run walks and what it advances, its light
// held and flickering, the heal circle held at full strength, a finite sparkle ending and the
// field's hooks reaching the effects.
#include <algorithm>
#include <vector>

#include "effect_fixture.h"
#include "effects/framework/mesh_effect.h"
#include "effects/light_flash.h"
#include "effects/smoke_field_effects.h"
#include "field/field_effect_hooks.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kLongStep = 1.0f / 15.0f;

template <class T>
std::vector<T*> TasksOf() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

// A task that counts its updates and the time they handed it.
struct Counter : CEffectTask {
  Counter() : CEffectTask(kEffectLayerControl) {}
  bool Update(float dt) override {
    ++updates;
    total += dt;
    return true;
  }
  int updates = 0;
  float total = 0.0f;
};

class SmokeFieldEffectTest : public EffectTest {
 protected:
  const D3DXVECTOR3 at_{0.0f, 0.0f, 4.0f};
};

TEST_F(SmokeFieldEffectTest, AnEndlessSmokesPreRunMakesSixtySixWalksOfEveryEffect) {
  // Steps of 0.015 while below the time: 0.015 .. 0.99 for 1 s, 0.015 .. 0.495 for 0.5 s.
  EXPECT_EQ(SmokePrerunSteps(0.0f), 66u);
  EXPECT_EQ(SmokePrerunSteps(1.0f), 66u);
  EXPECT_EQ(SmokePrerunSteps(0.5f), 33u);
  EXPECT_EQ(SmokePrerunSteps(0.01f), 0u);

  auto* other = new Counter();
  SetEffectFrameTime(0.02f);
  CSmoke* smoke = CreateSmokeEffect(0.0f, &at_, 1.0f, 0x82C85032u, 1);
  ASSERT_NE(smoke, nullptr);
  // The other effect was advanced with the smoke: its first walk is its first (step 0).
  EXPECT_EQ(other->updates, 66);
  EXPECT_NEAR(other->total, 65 * 0.015f, 1e-4f);
  // The smoke's age, less one step.
  EXPECT_NEAR(smoke->m_Elapsed, 64 * 0.015f, 1e-4f);
  // The frame's own step is kept for its walk.
  EXPECT_EQ(GetEffectFrameTime(), 0.02f);
  // In full flow: puffs of the last second are in the air.
  ASSERT_NE(GetEffectSpriteBatch(kEffectLayerAdd), nullptr);
  EXPECT_GE(GetEffectSpriteBatch(kEffectLayerAdd)->SpriteCount(), 40u);
}

TEST_F(SmokeFieldEffectTest, WithoutPreRunTheSmokeStartsFromNothing) {
  auto* other = new Counter();
  ASSERT_NE(CreateSmokeEffect(0.0f, &at_, 1.0f, 0x82C85032u, 0), nullptr);
  EXPECT_EQ(other->updates, 0);
  EXPECT_EQ(GetEffectSpriteBatch(kEffectLayerAdd), nullptr);
}

TEST_F(SmokeFieldEffectTest, TheSmokePuffsFollowTheEmissionTimingAtShortAndLongSteps) {
  // One puff every 0.015 s: a step of 1/60 makes one (trunc 1.11), a step of 1/15 four
  // (trunc 4.44). Puffs live 0.8 s at least, so all of the first half second are there.
  struct Case {
    float step;
    int frames;
    size_t puffs;
  };
  for (const Case& c : {Case{kStep, 31, 30}, Case{kLongStep, 8, 28}}) {
    ResetEffectTasks();
    ASSERT_NE(CreateSmokeEffect(0.0f, &at_, 1.0f, 0x82C85032u, 0), nullptr);
    for (int f = 0; f < c.frames; ++f) EffectsFrame(c.step);  // the first frame is step 0
    CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->SpriteCount(), c.puffs) << c.step;
    for (size_t i = 0; i < batch->SlotCount(); ++i)
      if (CEffectSprite* s = batch->SpriteAt(i)) {
        EXPECT_EQ(s->m_DepthTest, 1);
        EXPECT_EQ(s->m_Init.color & 0xFFFFFFu, 0xC85032u);
        // 77 .. 122 per cent of the colour's alpha 130.
        EXPECT_GE(s->m_Init.color >> 24, 100u);
        EXPECT_LE(s->m_Init.color >> 24, 158u);
      }
  }
}

TEST_F(SmokeFieldEffectTest, TheSmokesLightHoldsAndFlickersWhileTheSmokeLives) {
  CSmoke* smoke = CreateSmokeEffect(0.0f, &at_, 2.0f, 0x82C85032u, 0);
  ASSERT_TRUE(smoke && smoke->m_pFlash && smoke->m_pFlash->m_pLight);
  CPointLight* light = smoke->m_pFlash->m_pLight;
  EXPECT_FLOAT_EQ(light->m_Radius, 20.0f);
  float low = 100.0f, high = 0.0f;
  for (int f = 0; f < 15 * 12; ++f) {
    EffectsFrame(kLongStep);
    if (smoke->m_Elapsed > 1.2f) low = std::min(low, light->m_Radius), high = std::max(high, light->m_Radius);
  }
  // Twelve seconds, well past the flash's own 9: the light is still held and flickers
  // between 8.75 and 10 times the scale.
  EXPECT_EQ(TasksOf<CLightFlash>().size(), 1u);
  EXPECT_EQ(light->m_Level, 1.0f);
  EXPECT_GE(low, 17.5f);
  EXPECT_LE(high, 20.0f);
  EXPECT_LT(low, high);
  // A finite smoke lets its flash go after it.
  ResetEffectTasks();
  ASSERT_NE(CreateSmokeEffect(2.0f, &at_, 1.0f, 0x82C85032u, 0), nullptr);
  int frames = 0;
  while (HasEffectTasks() && frames < 15 * 20) EffectsFrame(kLongStep), ++frames;
  EXPECT_FALSE(HasEffectTasks());
  EXPECT_GT(frames * kLongStep, 9.0f);  // the flash held to 9 s, then faded
}

TEST_F(SmokeFieldEffectTest, TheHealCirclesMagicCircleIsFullAtTwoSecondsAndStaysSo) {
  CHealCircle* heal = CreateHealEffect(0.0f, &at_, 2.0f, 5.0f, 0xA06464C8u);
  ASSERT_TRUE(heal && heal->m_pCircle);
  EXPECT_EQ(heal->m_Alpha, 64u);  // 160 / 2.5
  EXPECT_FLOAT_EQ(heal->m_pCircle->m_Init.size.x, 1.8f);
  CFlatSprite* circle = heal->m_pCircle;
  auto alpha = [&] { return circle->m_Cur.color >> 24; };
  float t = 0.0f;
  // 1 s: halfway up. 2.2 s and 30 s: the colour's full alpha.
  while (t < 1.0f) EffectsFrame(kStep), t += kStep;
  EXPECT_NEAR((double)alpha(), 80.0, 3.0);
  while (t < 2.2f) EffectsFrame(kStep), t += kStep;
  EXPECT_EQ(alpha(), 0xA0u);
  while (t < 30.0f) EffectsFrame(kLongStep), t += kLongStep;
  EXPECT_EQ(alpha(), 0xA0u);
  EXPECT_LE(circle->m_Elapsed, 2.0f + kLongStep);
  // Rings rise around it: each 2 s long, one every 0.4 s.
  auto rings = TasksOf<CMeshEffectPlain>();
  EXPECT_GE(rings.size(), 4u);
  EXPECT_LE(rings.size(), 6u);
  for (CMeshEffectPlain* ring : rings) {
    EXPECT_EQ(ring->m_Grid.GetColumns(), 12u);
    EXPECT_EQ(ring->m_Init.color, 0x406464C8u);
    EXPECT_EQ(ring->m_Init.rect.right, 4.0f);
  }
  // Only the reset ends it.
  ResetEffectTasks();
  EXPECT_FALSE(HasEffectTasks());
}

TEST_F(SmokeFieldEffectTest, AFiniteSparkleEndsAtItsTimeAndAnEndlessOneGoesOn) {
  ASSERT_NE(CreateCrossSparkle(1.0f, &at_, 1.0f, 2.4f, 0xA06464C8u), nullptr);
  int frames = 0;
  while (!TasksOf<CCrossSparkle>().empty() && frames < 200) EffectsFrame(kStep), ++frames;
  EXPECT_GE(frames, 60);
  EXPECT_LE(frames, 62);
  // One cross every 0.01 s, but a step of 1/60 s makes trunc(1.67) = 1: one a step, 59 or 60
  // steps below 1 s. They blink up to at most 160 / 255 of full.
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
  ASSERT_NE(batch, nullptr);
  EXPECT_GE(batch->SpriteCount(), 59u);
  EXPECT_LE(batch->SpriteCount(), 60u);
  for (size_t i = 0; i < batch->SlotCount(); ++i)
    if (CEffectSprite* s = batch->SpriteAt(i)) {
      EXPECT_LE(s->m_AlphaTrack.p1, 160.0f / 255.0f);
      EXPECT_EQ(s->m_Init.color >> 24, 0u);
    }
  // The crosses run out within 1.76 s more.
  while (HasEffectTasks() && frames < 300) EffectsFrame(kStep), ++frames;
  EXPECT_FALSE(HasEffectTasks());

  ASSERT_NE(CreateCrossSparkle(0.0f, &at_, 1.0f, 3.0f, 0xA0648CC8u), nullptr);
  for (int f = 0; f < 600; ++f) EffectsFrame(kLongStep);
  EXPECT_EQ(TasksOf<CCrossSparkle>().size(), 1u);
}

TEST_F(SmokeFieldEffectTest, TheFieldsHooksReachTheEffects) {
  Effects_InstallFieldHooks();
  const D3DXVECTOR3 p(1.0f, 0.0f, 2.0f);
  FieldEffect_CreateHeal(0, &p, 2.0f, 5.0f, 0xA06464C8u);
  FieldEffect_CreateCrossSparkle(0, &p, 1.0f, 3.0f, 0xA0648CC8u);
  void* smoke = FieldEffect_CreateSmoke(0, &p, 1.0f, 0x82C85032u, 0);
  EXPECT_EQ(TasksOf<CHealCircle>().size(), 1u);
  EXPECT_EQ(TasksOf<CCrossSparkle>().size(), 1u);
  auto smokes = TasksOf<CSmoke>();
  ASSERT_EQ(smokes.size(), 1u);
  EXPECT_EQ(smoke, smokes[0]);
  FieldEffect_Reset();
  EXPECT_FALSE(HasEffectTasks());
  SetFieldEffectHooks(nullptr);
}

}  // namespace
