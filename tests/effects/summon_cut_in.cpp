// The summon cut-in: the picture at its sampled positions along the flight (in from one edge,
// a slow drift through the middle, out through the other), the afterimages recording where it
// was, the bands turned to the exit, the trail clamped, the kinds without a picture, and a
// brightness of 0 hiding everything while it still moves.
#include <cmath>

#include "effect_fixture.h"
#include "effects/summon_cut_in.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kFar = 1.41421356f * 1500.0f;  // 2121.32

class CutInTest : public EffectTest {
 protected:
  // Runs frames of the step until the cut-in's age reaches the time.
  void RunTo(CCutIn* cut, float age, float step = kStep) {
    while (cut->m_Elapsed < age - 1e-4f) EffectsFrame(step);
  }
};

TEST_F(CutInTest, KindOneRisesFromTheBottomAndLeavesThroughTheTop) {
  CCutIn* cut = CreateCutIn(1);
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(cut->m_pPicture, nullptr);
  EXPECT_EQ(cut->m_TrailLength, 10u);
  EXPECT_EQ(cut->m_Scale, D3DXVECTOR2(0.7f, 0.7f));
  // Keys along (0, -1): far below, 40 below the centre, 40 above, far above.
  ASSERT_EQ(cut->m_Keys.size(), 4u);
  EXPECT_NEAR(cut->m_Keys[0].y, kFar, 0.01f);
  EXPECT_NEAR(cut->m_Keys[1].y, 40.0f, 1e-4f);
  EXPECT_NEAR(cut->m_Keys[2].y, -40.0f, 1e-4f);
  EXPECT_NEAR(cut->m_Keys[3].y, -kFar, 0.01f);
  struct Sample {
    float age;
    float y;  // screen pixels, the viewport's centre at 300
  };
  const Sample samples[] = {
      {0.1f, 300.0f + kFar - (kFar - 40.0f) * 0.5f},  // square root of 1/4 of the way in
      {0.85f, 300.0f},                                // half the drift
      {1.5f, 300.0f - 40.0f - (kFar - 40.0f) * 0.25f},  // the square of half the way out
      {2.5f, 300.0f - kFar},                          // the hold outside
  };
  for (const Sample& s : samples) {
    D3DXVECTOR3 head;
    ASSERT_TRUE(cut->HeadAt(s.age, &head)) << s.age;
    EXPECT_NEAR(head.x + 400.0f, 400.0f, 1e-3f) << s.age;
    EXPECT_NEAR(head.y + 300.0f, s.y, 0.01f) << s.age;
  }
  D3DXVECTOR3 head;
  EXPECT_FALSE(cut->HeadAt(2.7f, &head));
  // The picture itself, half-way through the drift: white, opaque, its 1024-pixel square at
  // factor 0.7 centred on the centre and moved down by 0.7 x 90.
  RunTo(cut, 0.85f);
  EXPECT_NEAR(cut->m_TrailPositions[0].y, 300.0f, 0.05f);
  RECT rect;
  uint32_t color;
  cut->m_TrailPositions[0] = D3DXVECTOR3(400.0f, 300.0f, 0.0f);
  cut->SlotQuad(0, &rect, &color);
  EXPECT_EQ(rect.left, 41);
  EXPECT_EQ(rect.right, 758);
  EXPECT_EQ(rect.top, -58 + 63);
  EXPECT_EQ(rect.bottom, 658 + 63);
  EXPECT_EQ(color, 0xFFFFFFFFu);
  // The oldest afterimage: a tenth of the way from the tint to white, at 0.4 x 0.1 of full.
  cut->SlotQuad(9, &rect, &color);
  EXPECT_EQ(color >> 24, 10u);
  EXPECT_EQ(color & 0xFFFFFFu, 0x7346A0u);
}

TEST_F(CutInTest, TheCutInLivesItsFlightAndItsHoldAtEitherStep) {
  for (float step : {1.0f / 60.0f, 1.0f / 15.0f}) {
    ResetEffectTasks();
    ASSERT_NE(CreateCutIn(3), nullptr);
    float age = -step;  // the first update is at age 0
    while (HasEffectTasks() && age < 10.0f) EffectsFrame(step), age += step;
    EXPECT_GE(age, 2.7f - 1e-3f) << step;
    EXPECT_LT(age, 2.7f + step + 1e-3f) << step;
  }
}

TEST_F(CutInTest, AfterimagesRecordWhereThePictureWasAtEachTick) {
  CCutIn* cut = CreateCutIn(0);
  ASSERT_NE(cut, nullptr);
  EffectsFrame(kStep);
  // From the first update on every afterimage stands where the picture enters, out of sight.
  for (uint32_t slot = 0; slot < 10; ++slot) EXPECT_EQ(cut->m_TrailPositions[slot], cut->m_TrailPositions[0]) << slot;
  // At the ticks of 0.1 s the chain moves back one slot: slot k holds the head of k ticks ago.
  std::vector<D3DXVECTOR3> heads;
  while (cut->m_Elapsed < 0.55f) {
    const float before = cut->m_Elapsed;
    EffectsFrame(kStep);
    if (std::floor(cut->m_Elapsed / 0.1f) != std::floor(before / 0.1f)) heads.push_back(cut->m_TrailPositions[0]);
  }
  ASSERT_GE(heads.size(), 5u);
  for (size_t k = 1; k <= 4; ++k) EXPECT_EQ(cut->m_TrailPositions[k], heads[heads.size() - k]) << k;
}

TEST_F(CutInTest, KindsTwoFourAndSevenLeaveAnotherWayWithTheirBandsTurnedToIt) {
  struct Case {
    int32_t kind;
    D3DXVECTOR2 entry, exit;
  };
  const Case cases[] = {{2, {-2, -7}, {7, -2}}, {4, {3, -7}, {-3, 7}}, {7, {1, 1}, {1, -2}}, {5, {-7, -4}, {-7, -4}}};
  for (const Case& c : cases) {
    ResetEffectTasks();
    CCutIn* cut = CreateCutIn(c.kind);
    ASSERT_NE(cut, nullptr);
    const float in = std::sqrt(c.entry.x * c.entry.x + c.entry.y * c.entry.y);
    const float out = std::sqrt(c.exit.x * c.exit.x + c.exit.y * c.exit.y);
    EXPECT_NEAR(cut->m_Keys[0].x, -kFar * c.entry.x / in, 0.01f) << c.kind;
    EXPECT_NEAR(cut->m_Keys[2].y, 40.0f * c.entry.y / in, 1e-3f) << c.kind;
    EXPECT_NEAR(cut->m_Keys[3].x, kFar * c.exit.x / out, 0.01f) << c.kind;
    EXPECT_NEAR(cut->m_Keys[3].y, kFar * c.exit.y / out, 0.01f) << c.kind;
    for (int i = 0; i < 2; ++i) {
      ASSERT_NE(cut->m_pBands[i], nullptr);
      EXPECT_NEAR(cut->m_pBands[i]->m_Init.rotation, std::atan2(c.exit.y, c.exit.x) + 1.5707963f, 1e-5f);
      EXPECT_EQ(cut->m_pBands[i]->m_Init.position, D3DXVECTOR3(400.0f, 300.0f, 0.0f));
      EXPECT_EQ(cut->m_pBands[i]->m_Init.color >> 24, (uint32_t)(2 - i) * 100u);
      EXPECT_FLOAT_EQ(cut->m_pBands[i]->m_Lifetime, 1.7f);
    }
  }
}

TEST_F(CutInTest, TheBandsEndAndScrollEverFaster) {
  CCutIn* cut = CreateCutIn(6);
  ASSERT_NE(cut, nullptr);
  RunTo(cut, 1.0f);
  ASSERT_NE(cut->m_pBands[1], nullptr);
  // The second band has moved (i + 1) t^2 = 2 x 1^2 along its texture.
  EXPECT_NEAR(cut->m_pBands[1]->m_Cur.rect.top, 2.0f * cut->m_pBands[1]->m_Elapsed * cut->m_pBands[1]->m_Elapsed, 1e-4f);
  EXPECT_NEAR(cut->m_pBands[1]->m_Elapsed, 1.0f, 0.02f);
  RunTo(cut, 1.75f);
  EXPECT_EQ(cut->m_pBands[0], nullptr);
  EXPECT_EQ(cut->m_pBands[1], nullptr);
  EXPECT_TRUE(HasEffectTasks());  // the afterimages still catch up
}

TEST_F(CutInTest, TheTrailIsClampedAndATrailOfOneHoldsATenthOfASecond) {
  const D3DXVECTOR3 start(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR2 size(1.0f, 1.0f);
  CCutIn* longTrail = new CCutIn(1, 1.0f, &start, &size, 40);
  EXPECT_EQ(longTrail->m_TrailLength, 16u);
  EXPECT_NEAR(longTrail->m_Durations[3], 1.6f, 1e-6f);
  ResetEffectTasks();
  CCutIn* one = new CCutIn(1, 1.0f, &start, &size, 1);
  EXPECT_NEAR(one->m_Durations[3], 0.1f, 1e-6f);
  // Band 0, the picture alone, band 1.
  EffectsFrame(kStep);
  EffectsFrame(kStep);
  EXPECT_EQ(EffectsFrame(kStep).draws, 3u);
  int frames = 3;
  while (HasEffectTasks() && frames < 400) EffectsFrame(kStep), ++frames;
  EXPECT_GE(frames, 108);  // 1.8 s of 1/60 and the first step
  EXPECT_LE(frames, 110);
}

TEST_F(CutInTest, AKindWithoutAPictureDrawsNothingAndStays) {
  for (int32_t kind : {8, -1}) {
    ResetEffectTasks();
    CCutIn* cut = CreateCutIn(kind);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->m_pPicture, nullptr);
    EXPECT_TRUE(cut->m_Keys.empty());
    for (int i = 0; i < 5 * 15; ++i) EXPECT_EQ(EffectsFrame(1.0f / 15.0f).draws, 0u);
    EXPECT_TRUE(HasEffectTasks()) << kind;
  }
}

TEST_F(CutInTest, ABrightnessOfZeroHidesEverythingWhileItMoves) {
  const D3DXVECTOR3 start(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR2 size(1.0f, 1.0f);
  CCutIn* cut = new CCutIn(2, 0.0f, &start, &size, 10);
  EffectsFrame(kStep);
  const D3DXVECTOR3 first = cut->m_TrailPositions[0];
  for (int i = 0; i < 30; ++i) EXPECT_EQ(EffectsFrame(kStep).draws, 0u);
  EXPECT_NE(cut->m_TrailPositions[0], first);
  // Shown, the same frame draws the first band, ten pictures and the second band.
  cut->m_Brightness = 1.0f;
  EXPECT_EQ(EffectsFrame(kStep).draws, 12u);
}

TEST_F(CutInTest, ThePictureFollowsTheViewportWhileTheBandsStandAt400By300) {
  D3DVIEWPORT9 vp{100, 50, 400, 300, 0.0f, 1.0f};
  dev_->SetViewport(&vp);
  CCutIn* cut = CreateCutIn(3);
  ASSERT_NE(cut, nullptr);
  RunTo(cut, 0.85f);
  // Half the drift: the head at the centre of the 400 x 300 viewport's half size.
  EXPECT_NEAR(cut->m_TrailPositions[0].x, 200.0f, 0.05f);
  EXPECT_NEAR(cut->m_TrailPositions[0].y, 150.0f, 0.05f);
  EXPECT_EQ(cut->m_pBands[0]->m_Cur.position, D3DXVECTOR3(400.0f, 300.0f, 0.0f));
  D3DVIEWPORT9 full{0, 0, EffectStage::kWidth, EffectStage::kHeight, 0.0f, 1.0f};
  dev_->SetViewport(&full);
}

}  // namespace
