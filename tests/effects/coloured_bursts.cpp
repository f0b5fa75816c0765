// The coloured bursts: a column request for three targets sounds once at its start and once at
// 0.8 s, the white column's streaks keep their alpha in range, the falling column falls, and
// the glow burst leaves its glow at 0.4 s.
#include <algorithm>
#include <typeinfo>
#include <vector>

#include "effect_fixture.h"
#include "effects/coloured_bursts.h"
#include "effects/framework/effect_request.h"
#include "effects/framework/effect_sound.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

template <class T>
std::vector<T*> TasksOf() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

// The camera-facing sprites of the additive layer that do not trail (the columns' streaks and
// the glow).
std::vector<CEffectSprite*> PlainSprites() {
  std::vector<CEffectSprite*> found;
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
  for (size_t i = 0; batch && i < batch->SlotCount(); ++i) {
    CEffectSprite* s = batch->SpriteAt(i);
    if (s && !dynamic_cast<CTrailSprite*>(s) && typeid(*s) == typeid(CEffectSprite)) found.push_back(s);
  }
  return found;
}

using ColouredBurstTest = EffectTest;

TEST_F(ColouredBurstTest, TheWhiteColumnsStreaksStayBetween39And78) {
  const D3DXVECTOR3 at(0.0f, 0.0f, 4.0f);
  ASSERT_NE(CreateRisingColumn28(&at, false), nullptr);
  for (int frame = 0; frame < 60; ++frame) EffectsFrame(kStep);
  // Copies left by the trailing sparks are plain sprites too: the streaks are the ones drawn
  // from "effect06" or "effect12" with no rotation.
  int streaks = 0;
  for (CEffectSprite* s : PlainSprites()) {
    if (s->m_Init.rotation != 0.0f || s->m_RotationTrack.IsSet()) continue;
    const uint32_t alpha = s->m_Init.color >> 24;
    EXPECT_GE(alpha, 39u);
    EXPECT_LE(alpha, 78u);
    EXPECT_EQ(s->m_Init.color & 0xFFFFFFu, 0xFFFFFFu);
    // Below the point and rising: the rate track points up.
    EXPECT_GT(s->m_PositionTrack.p1.y, 0.0f);
    ++streaks;
  }
  EXPECT_GE(streaks, 15);  // one every 0.05 s
}

TEST_F(ColouredBurstTest, TheFallingColumnStartsAboveAndFalls) {
  const D3DXVECTOR3 at(0.0f, 0.0f, 4.0f);
  ASSERT_NE(CreateFallingColumn35(&at, false), nullptr);
  for (int frame = 0; frame < 30; ++frame) EffectsFrame(kStep);
  int streaks = 0;
  for (CEffectSprite* s : PlainSprites()) {
    if (s->m_Init.rotation != 0.0f || s->m_RotationTrack.IsSet()) continue;
    EXPECT_LT(s->m_PositionTrack.p1.y, 0.0f);
    EXPECT_GE(s->m_Init.position.y, 0.0f);  // raised by 2 to 4 from within 2 of the point
    ++streaks;
  }
  EXPECT_GE(streaks, 5);
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
  ASSERT_NE(batch, nullptr);
  size_t trails = 0;
  for (size_t i = 0; i < batch->SlotCount(); ++i)
    if (auto* t = dynamic_cast<CTrailSprite*>(batch->SpriteAt(i))) {
      ++trails;
      EXPECT_LT(t->m_PositionTrack.p1.y, 0.0f);
    }
  EXPECT_GE(trails, 8u);  // two every 0.1 s
}

TEST_F(ColouredBurstTest, TheGlowBurstLeavesItsGlowAtPointFourAndEnds) {
  const D3DXVECTOR3 at(0.0f, 1.0f, 4.0f);
  ASSERT_NE(CreateGlowBurst10(&at, false), nullptr);
  int frames = 0;
  while (!TasksOf<CGlowBurst>().empty() && frames < 100) EffectsFrame(kStep), ++frames;
  // Step 0, then 24 steps of 1/60 reach 0.4 s (or 25, as the sum rounds).
  EXPECT_GE(frames, 25);
  EXPECT_LE(frames, 26);
  int glows = 0;
  for (CEffectSprite* s : PlainSprites())
    if (s->m_Init.size.x == 4.0f) {
      ++glows;
      EXPECT_EQ(s->m_Init.color, 0xFF6464C8u);
      EXPECT_EQ(s->m_Lifetime, 2.0f);
    }
  EXPECT_EQ(glows, 1);
}

class ColouredBurstSoundTest : public EffectSoundTest {};

TEST_F(ColouredBurstSoundTest, AColumnForThreeTargetsSoundsOnceAtTheStartAndOnceAtPointEight) {
  g_Main.SoundVolume = 5000;
  const D3DXVECTOR3 targets[3] = {D3DXVECTOR3(-3.5f, 0.0f, 3.0f), D3DXVECTOR3(0.0f, 0.0f, 4.0f),
                                  D3DXVECTOR3(3.5f, 0.0f, 3.0f)};
  EffectRequest request;
  request.id = 28;
  request.targetCount = 3;
  request.targetPositions = targets;
  ASSERT_NE(CreateEffectById(&request), nullptr);
  EXPECT_EQ(TasksOf<CRisingColumn>().size(), 3u);
  const std::vector<int16_t> start = soundtest::Mix(22050);
  PlaySe("ef109", 100);
  EXPECT_EQ(soundtest::Mix(22050), start);
  // Up to 0.8 s of age nothing more sounds; the update that crosses it plays "ef103" once.
  int frames = 0;
  while (TasksOf<CRisingColumn>()[0]->m_Elapsed < 0.75f) EffectsFrame(kStep), ++frames;
  const std::vector<int16_t> quiet = soundtest::Mix(2205);
  EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t s) { return s == 0; }));
  for (int i = 0; i < 6; ++i) EffectsFrame(kStep);
  const std::vector<int16_t> late = soundtest::Mix(22050);
  PlaySe("ef103", 100);
  EXPECT_EQ(soundtest::Mix(22050), late);
  EXPECT_FALSE(std::all_of(late.begin(), late.end(), [](int16_t s) { return s == 0; }));
}

}  // namespace
