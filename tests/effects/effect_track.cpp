// Tracks, easings and emission timing, with values worked out by hand.
#include <gtest/gtest.h>

#include "effects/effect_battle_hooks.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_track.h"

namespace {

// The cases count the interval boundaries that fall after time minus dt and no later than time:
// 0.1 to 0.2 with an interval of 0.1 crosses one, 0.1 to 0.35 crosses two (0.2 and 0.3), and a
// zero interval or a zero step gives none.
TEST(EffectTimingTest, EmitCountCountsTheIntervalSlotsAStepCrosses) {
  struct Case {
    float interval, time, dt;
    uint32_t count;
  };
  const Case cases[] = {
      {0.03f, 0.10f, 0.016f, 1},  // 0.084 and 0.10 lie in slots 2 and 3
      {0.03f, 0.05f, 0.016f, 0},  // 0.034 and 0.05 both in slot 1
      {0.03f, 1.0f, 0.1f, 3},     // a step longer than the interval: truncate(0.1 / 0.03)
      {0.1f, 0.2f, 0.1f, 1},      // a step of exactly one interval
      {0.1f, 0.35f, 0.25f, 2},
      {0.0f, 1.0f, 0.5f, 0},      // no interval: never
      {0.1f, 0.0f, 0.0f, 0},      // the first update (step 0)
  };
  for (const Case& c : cases)
    EXPECT_EQ(EmitCount(c.interval, c.time, c.dt), c.count) << c.interval << " " << c.time << " " << c.dt;
}

// A moment is reached when it lies after time minus dt and no later than time: at 0.51 with a step
// of 0.016 the step began at 0.494, before 0.5, so it counts, while at 0.6 with a step of 0.05 the
// step began at 0.55, already past.
TEST(EffectTimingTest, AMomentIsReachedInTheStepThatCarriesTimeOverIt) {
  struct Case {
    float moment, time, dt;
    bool reached;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.016f, true},    // exactly at the end of the step
      {0.5f, 0.6f, 0.05f, false},    // passed in an earlier step
      {0.5f, 0.51f, 0.016f, true},
      {0.5f, 0.484f, 0.016f, false},  // not yet
      {0.0f, 0.0f, 0.0f, false},      // a step of 0 crosses nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsTimeReached(c.moment, c.time, c.dt), c.reached) << c.moment << " " << c.time << " " << c.dt;
}

// SinPi takes sin(pi x), so 0.25 gives 0.7071 and 1 returns to 0; Root4 of 0.0625 and Root8 of 2
// to the minus 8 both give 0.5; Flicker10 alternates 1 and 0 in tenths.
TEST(EffectEaseTest, EasingsBendTimeAsNamed) {
  struct Case {
    EffectEase ease;
    float x, y;
  };
  const Case cases[] = {
      {EaseLinear, 0.25f, 0.25f},     {EaseSinPi, 0.5f, 1.0f},       {EaseSinPi, 0.25f, 0.70710678f},
      {EaseSinPi, 1.0f, 0.0f},        {EaseRoot4, 0.0625f, 0.5f},    {EaseRoot8, 0.00390625f, 0.5f},
      {EaseSquare, 0.5f, 0.25f},      {EaseCube, 0.5f, 0.125f},      {SquareRoot, 0.25f, 0.5f},
      {EaseFlicker10, 0.05f, 1.0f},   {EaseFlicker10, 0.1f, 0.0f},   {EaseFlicker10, 0.15f, 1.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.ease(c.x), c.y, 1e-6f) << c.x;
  EXPECT_NEAR(EffectPow(2.0f, 10.0f), 1024.0f, 1e-3f);
}

// FloatLerp eases the fraction elapsed over lifetime, 1 of 4 giving a quarter, while FloatAdd
// eases the elapsed time itself: EaseSquare turns 0.5 s into 0.25 before multiplying by the rate.
TEST(EffectTrackTest, FloatCombinersUseTheFractionOrTheElapsedTime) {
  float out = 0;
  FloatLerp(&out, 2.0f, 1.0f, 4.0f, EaseLinear, 6.0f, 0.0f);  // a quarter of the way from 2 to 6
  EXPECT_FLOAT_EQ(out, 3.0f);
  FloatAdd(&out, 2.0f, 0.5f, 4.0f, EaseLinear, 3.0f, 0.0f);  // 2 + 3 per second x 0.5 s
  EXPECT_FLOAT_EQ(out, 3.5f);
  FloatAdd(&out, 2.0f, 0.5f, 4.0f, EaseSquare, 4.0f, 0.0f);  // 2 + 4 x 0.25
  EXPECT_FLOAT_EQ(out, 3.0f);
}

// With a peak of 10, the value rises linearly to 10 by 0.3, holds to 0.7 and falls back to 0 by 1,
// so 0.15 and 0.85 both give 5; out starts at -1 to show every case overwrites it.
TEST(EffectTrackTest, TheEnvelopeRisesHoldsAndFalls) {
  // p1 0.3, p2 0.7, start 10, lifetime 1.
  struct Case {
    float t, value;
  };
  for (const Case& c : {Case{0.0f, 0.0f}, Case{0.15f, 5.0f}, Case{0.3f, 10.0f}, Case{0.5f, 10.0f},
                        Case{0.85f, 5.0f}, Case{1.0f, 0.0f}}) {
    float out = -1;
    FloatEnvelope(&out, 10.0f, c.t, 1.0f, EaseLinear, 0.3f, 0.7f);
    EXPECT_NEAR(out, c.value, 1e-5f) << c.t;
  }
}

// The path is start plus velocity times t plus half the acceleration times t squared: at 0.25 that
// is 1.25 - 0.3125 = 0.9375, and x and z keep the start because neither vector has a component
// there.
TEST(EffectTrackTest, TheBallisticPathPeaksWhereItsVelocityRunsOut) {
  // Up at 5 per second, down at 10 per second squared: 5t - 5t^2, highest 1.25 at 0.5 s.
  struct Case {
    float t, y;
  };
  for (const Case& c : {Case{0.25f, 0.9375f}, Case{0.5f, 1.25f}, Case{0.75f, 0.9375f}, Case{1.0f, 0.0f}}) {
    D3DXVECTOR3 out;
    Vec3Ballistic(&out, D3DXVECTOR3(1, 0, 2), c.t, 1.0f, EaseLinear, D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(0, -10, 0));
    EXPECT_NEAR(out.y, c.y, 1e-5f) << c.t;
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.z, 2.0f);
  }
}

// Lerps go by the fraction (1 of 2 halves each component, 3 of 4 gives three quarters); Vec3Add
// and ColorAdd add rate times elapsed time, so (1,1,1) plus (0.5,0,-1) times 2 s gives (2,1,-1)
// whatever the lifetime of 100, and ColorAdd's alpha drops from 1 by 0.5.
TEST(EffectTrackTest, VectorAndColourCombinersWorkPerComponent) {
  D3DXVECTOR2 v2;
  Vec2Lerp(&v2, D3DXVECTOR2(0, 10), 1.0f, 2.0f, EaseLinear, D3DXVECTOR2(4, 0), D3DXVECTOR2());
  EXPECT_EQ(v2, D3DXVECTOR2(2, 5));
  D3DXVECTOR3 v3;
  Vec3Lerp(&v3, D3DXVECTOR3(0, 0, 0), 3.0f, 4.0f, EaseLinear, D3DXVECTOR3(4, 8, -4), D3DXVECTOR3());
  EXPECT_EQ(v3, D3DXVECTOR3(3, 6, -3));
  Vec3Add(&v3, D3DXVECTOR3(1, 1, 1), 2.0f, 100.0f, EaseLinear, D3DXVECTOR3(0.5f, 0, -1), D3DXVECTOR3());
  EXPECT_EQ(v3, D3DXVECTOR3(2, 1, -1));
  D3DXCOLOR c;
  ColorLerp(&c, D3DXCOLOR(0, 0, 0, 1), 0.5f, 1.0f, EaseLinear, D3DXCOLOR(1, 0.5f, 0, 0), D3DXCOLOR());
  EXPECT_EQ(c, D3DXCOLOR(0.5f, 0.25f, 0, 0.5f));
  ColorAdd(&c, D3DXCOLOR(0, 0, 0, 1), 0.5f, 1.0f, EaseLinear, D3DXCOLOR(1, 0.5f, 0, -1), D3DXCOLOR());
  EXPECT_EQ(c, D3DXCOLOR(0.5f, 0.25f, 0, 0.5f));
  EffectRect r;
  // ColorLerp also takes an EffectRect, blending its four edges halfway.
  ColorLerp(&r, EffectRect(0, 0, 0.25f, 0.25f), 1.0f, 2.0f, EaseLinear, EffectRect(0.5f, 0.5f, 0.75f, 0.75f), EffectRect());
  EXPECT_EQ(r, EffectRect(0.25f, 0.25f, 0.5f, 0.5f));
}

TEST(EffectTrackTest, AnEmptyTrackLeavesTheValueAndASetTrackEvaluates) {
  EffectTrack<float> track;
  EXPECT_FALSE(track.IsSet());
  float value = 7.0f;
  track.Evaluate(&value, 1.0f, 0.5f, 1.0f);
  EXPECT_EQ(value, 7.0f);
  // Evaluate's arguments are start, time and lifetime: 1 blended halfway to 3 gives 2, which shows
  // a null easing behaves as linear.
  SetTrack(&track, 3.0f, nullptr, FloatLerp);  // no easing: linear
  track.Evaluate(&value, 1.0f, 0.5f, 1.0f);
  EXPECT_EQ(value, 2.0f);
  EffectTrack<D3DXVECTOR3> path;
  SetTrack(&path, D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(0, -10, 0), EaseLinear, Vec3Ballistic);
  D3DXVECTOR3 at;
  path.Evaluate(&at, D3DXVECTOR3(0, 0, 0), 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(at.y, 1.25f);
  path.Clear();
  EXPECT_FALSE(path.IsSet());
}

// The frame is the eased fraction times the frame count less one half, truncated; kOnce past the
// end gives frame 0, kLoop wraps 1.5 s to 0.5 and 2.25 s to 0.25, and kHold stays on the last
// frame.
TEST(EffectFrameAnimTest, TheFrameFollowsTheEasedTimeAndTheMode) {
  // A 4 x 4 sheet of 16 frames over 1 s; a cell is 0.25 wide.
  struct Case {
    int32_t mode;
    float time;
    uint32_t frame;
  };
  const Case cases[] = {
      {EffectFrameAnim::kOnce, 0.0f, 0},  {EffectFrameAnim::kOnce, 0.5f, 7},   // truncate(15.5 x 0.5)
      {EffectFrameAnim::kOnce, 1.0f, 15}, {EffectFrameAnim::kOnce, 1.5f, 0},   // over: frame 0
      {EffectFrameAnim::kLoop, 1.5f, 7},  {EffectFrameAnim::kLoop, 2.25f, 3},  // truncate(0.25 x 15.5)
      {EffectFrameAnim::kHold, 1.5f, 15},
  };
  for (const Case& c : cases) {
    EffectFrameAnim anim(1.0f, 4, EaseLinear);
    anim.mode = c.mode;
    EffectRect r;
    anim.GetRect(&r, c.time);
    // Frame n sits in column n mod 4 and row n / 4, each cell 0.25 on a side.
    EXPECT_FLOAT_EQ(r.left, 0.25f * (float)(c.frame % 4)) << c.mode << " " << c.time;
    EXPECT_FLOAT_EQ(r.top, 0.25f * (float)(c.frame / 4)) << c.mode << " " << c.time;
    EXPECT_FLOAT_EQ(r.right, r.left + 0.25f);
    EXPECT_FLOAT_EQ(r.bottom, r.top + 0.25f);
  }
  // Four frames from frame 2: at the end truncate(3.5) = 3, shown as cell 5.
  EffectFrameAnim part(2.0f, 4, EaseLinear, 4, 2);
  EffectRect r;
  part.GetRect(&r, 2.0f);
  EXPECT_FLOAT_EQ(r.left, 0.25f);
  EXPECT_FLOAT_EQ(r.top, 0.25f);
  EXPECT_EQ(part.frameCount, 4u);
  EXPECT_EQ(EffectFrameAnim(1.0f, 4, EaseLinear).frameCount, 16u);
}

// The fog factor is truncated to a byte and replaces only the alpha, keeping the low 24 bits;
// linear fog at 30 between 10 and 50 gives (50 - 30) / 40 = 0.5, so 127.
TEST(EffectFogTest, TheFogFactorReplacesTheAlphaByte) {
  CD3DXInfo* info = CD3DXInfo::Instance();
  struct Case {
    DWORD mode;
    float start, end, distance;
    uint32_t alpha;
  };
  const Case cases[] = {
      {D3DFOG_EXP, 0.1f, 0, 10.0f, 93},     // 1 / e = 0.3679 x 255 = 93.8
      {D3DFOG_EXP2, 0.1f, 0, 10.0f, 93},    // 1 / e^(1^2)
      {D3DFOG_EXP2, 0.1f, 0, 20.0f, 4},     // 1 / e^4 = 0.0183 x 255 = 4.67
      {D3DFOG_LINEAR, 10.0f, 50.0f, 30.0f, 127},
      {D3DFOG_LINEAR, 10.0f, 50.0f, 60.0f, 0},    // clamped below
      {D3DFOG_LINEAR, 10.0f, 50.0f, 5.0f, 255},   // clamped above
  };
  for (const Case& c : cases) {
    info->m_FogMode = c.mode;
    info->m_FogStart = c.start;
    info->m_FogEnd = c.end;
    EXPECT_EQ(FogAlpha(0xFF123456u, c.distance), (c.alpha << 24) | 0x123456u) << c.mode << " " << c.distance;
  }
  // The fog settings live on a shared instance, so the test ends with fog off; with no fog the
  // colour passes through unchanged.
  info->m_FogMode = D3DFOG_NONE;
  EXPECT_EQ(FogAlpha(0xAB123456u, 10.0f), 0xAB123456u);
}

// A channel is scaled by 255, truncated and masked to its low byte rather than clamped: 1.2 gives
// 306 and so 50, -0.1 gives -25 and so 231.
TEST(EffectColourTest, ChannelsAreTruncatedAndKeepTheirLowByte) {
  EXPECT_EQ(EffectChannelByte(1.0f), 255u);
  EXPECT_EQ(EffectChannelByte(0.5f), 127u);
  EXPECT_EQ(EffectChannelByte(1.2f), 50u);    // 306 & 0xFF
  EXPECT_EQ(EffectChannelByte(-0.1f), 231u);  // -25 & 0xFF
  EXPECT_EQ(EffectChannelByte(1e30f), 0u);
}

TEST(EffectShakeTest, CameraShakesGoToTheRunningBattle) {
  // The values sit in statics because the hook is a lambda without captures.
  static double duration = 0;
  static float amplitude = 0;
  static int32_t kind = -1;
  ShakeCamera(1.0, 2.0f);  // no battle: nothing happens
  EFFECT_BATTLE_HOOKS hooks;
  hooks.ShakeCamera = [](double d, float a, int32_t k) {
    duration = d, amplitude = a, kind = k;
    return true;
  };
  SetEffectBattleHooks(&hooks);
  ShakeCamera(0.5, 2.0f);
  EXPECT_EQ(duration, 0.5);
  EXPECT_EQ(amplitude, 2.0f);
  EXPECT_EQ(kind, 0);
  // The scaled shake forwards an amplitude of 3 for 2.
  ShakeCameraScaled(0.25, 2.0f);
  EXPECT_EQ(amplitude, 3.0f);
  // Clearing the hooks leaves no battle for later tests.
  SetEffectBattleHooks(nullptr);
}

}  // namespace
