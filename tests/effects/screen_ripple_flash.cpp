// The screen ripple and the screen flash: a ripple gives back the picture unchanged at the start
// and the end of its life and moves it in between, its disc waves as worked out by hand; the
// flash darkens, brightens and covers by the blend of its mode and follows its envelope.
#include <algorithm>
#include <cmath>
#include <vector>

#include "effect_fixture.h"
#include "effects/screen_ripple_flash.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

class ScreenEffectTest : public EffectTest {
 protected:
  // A frame over a patterned scene (squares of changing colour, so that any displacement of the
  // picture shows), then the effect pass with the step.
  std::vector<uint32_t> PatternFrame(float step) {
    SetEffectFrameTime(step);
    dev_->BeginScene();
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    for (int y = 0; y < EffectStage::kHeight; y += 20)
      for (int x = 0; x < EffectStage::kWidth; x += 20) {
        const RECT square{x, y, x + 20, y + 20};
        const uint32_t shade = (uint32_t)(((x / 20 + y / 20) & 1) ? 40 : 200);
        D3D_ColorFill(&square, 0xFF000000u | (shade << 16) | ((uint32_t)(x * 255 / 800) << 8) | (uint32_t)(y * 255 / 600));
      }
    dev_->SetRenderState(D3DRS_ZENABLE, TRUE);
    RenderEffectTasks();
    dev_->EndScene();
    return ReadBack();
  }
  // A frame of one colour, then the effect pass with the step.
  std::vector<uint32_t> PlainFrame(float step, D3DCOLOR background) {
    EffectsFrame(step, background);
    return ReadBack();
  }
  // The pixels of the picture that match none of the reference's pixels around them (3 x 3,
  // within 2 a channel). The disc's texture coordinates are exact at its vertices; across a
  // triangle they are interpolated with the perspective, so an undisturbed disc may sample a
  // pixel next to the one under it, never further.
  static int Differing(const std::vector<uint32_t>& got, const std::vector<uint32_t>& reference) {
    const int w = EffectStage::kWidth, h = EffectStage::kHeight;
    auto close = [](uint32_t a, uint32_t b) {
      return std::abs(Red(a) - Red(b)) <= 2 && std::abs(Green(a) - Green(b)) <= 2 && std::abs(Blue(a) - Blue(b)) <= 2;
    };
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool matched = false;
        for (int dy = -1; dy <= 1 && !matched; ++dy)
          for (int dx = -1; dx <= 1 && !matched; ++dx) {
            const int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
            matched = close(got[(size_t)y * w + x], reference[(size_t)sy * w + sx]);
          }
        n += matched ? 0 : 1;
      }
    return n;
  }
};

TEST_F(ScreenEffectTest, ARippleGivesThePictureBackUnchangedAtItsStartAndEndAndMovesItBetween) {
  const std::vector<uint32_t> plain = PatternFrame(kStep);
  // Flat over the middle of the ground, and standing up toward the camera.
  for (bool facing : {false, true}) {
    ResetEffectTasks();
    const D3DXVECTOR3 at(0.0f, facing ? 2.0f : 0.5f, 2.0f);
    CRipple* ripple = CreateRipple(1.0f, &at, 4.0f, 255, facing);
    ASSERT_NE(ripple, nullptr);
    // The first update is at age 0.
    EXPECT_EQ(Differing(PatternFrame(kStep), plain), 0) << facing;
    ASSERT_NE(ripple->m_pTarget, nullptr);
    // At the end of its life (drawn without an update).
    ripple->m_Elapsed = 1.0f;
    EXPECT_EQ(Differing(PatternFrame(0.0f), plain), 0) << facing;
    // Half-way the picture under the disc waves.
    ripple->m_Elapsed = 0.5f;
    const int moved = Differing(PatternFrame(0.0f), plain);
    EXPECT_GT(moved, 2000) << facing;
    // The disc spans less than the screen: the rest is untouched.
    EXPECT_LT(moved, EffectStage::kWidth * EffectStage::kHeight / 2) << facing;
  }
  // The ripple ends with its life and gives the screen copy back.
  int frames = 0;
  while (HasEffectTasks() && frames < 100) PatternFrame(kStep), ++frames;
  EXPECT_FALSE(HasEffectTasks());
}

TEST_F(ScreenEffectTest, TheDiscWavesAsWorkedOutByHand) {
  const D3DXVECTOR3 at(0.0f, 1.0f, 2.0f);
  CRipple* ripple = CreateRipple(2.0f, &at, 7.0f, 200, false);
  ASSERT_NE(ripple, nullptr);
  EXPECT_EQ(ripple->m_Disc.GetColumns(), 14u);
  EXPECT_EQ(ripple->m_Disc.GetRows(), 14u);
  EXPECT_EQ(ripple->m_Disc.m_Color, 0xC8FFFFFFu);
  auto ringY = [&](uint32_t ring, uint32_t spoke) {
    const EffectGridVertex* v = ripple->m_Disc.LockVertices(0, 0, 0);
    const float y = v[ring * 15 + spoke].y;
    ripple->m_Disc.UnlockVertices();
    return y;
  };
  struct Case {
    float age;  // of 2 s
    uint32_t ring;
    float y;
  };
  // Amplitude 7/4 sin(pi p), phase p, six pi waves: y = (1 - i/14) sin((i/14 + p) 6 pi) A.
  const Case cases[] = {
      {0.5f, 0, -1.23744f},   // p 1/4: sin(3/2 pi) = -1, A = 1.75 sin(pi/4)
      {1.0f, 0, 0.0f},        // p 1/2: sin(3 pi)
      {1.0f, 1, -1.58428f},   // 13/14 sin(24/7 pi) 1.75
      {1.0f, 2, -0.65083f},   // 6/7 sin(27/7 pi) 1.75
      {1.0f, 7, 0.0f},        // 1/2 sin(6 pi)
      {1.0f / 6.0f, 0, 0.45293f},  // p 1/12: sin(pi/2) A, A = 1.75 sin(pi/12)
      {1.0f / 6.0f, 14, 0.0f},     // the rim never moves
      {0.0f, 3, 0.0f},             // p 0
  };
  for (const Case& c : cases) {
    ripple->m_Elapsed = c.age;
    ripple->Displace();
    for (uint32_t spoke : {0u, 5u, 14u}) EXPECT_NEAR(ringY(c.ring, spoke), c.y, 2e-4f) << c.age << " " << c.ring;
  }
}

TEST_F(ScreenEffectTest, TheFlashBlendsByItsMode) {
  struct Case {
    uint32_t mode;
    uint32_t color;
    D3DCOLOR background;
    int r, g, b;
  };
  const Case cases[] = {
      // Darkening by 0x80: every channel times 1 - 128/255.
      {kScreenFlashDarken, 0xFF808080u, 0xFFC86432u, 100, 50, 25},
      // Brightening adds the colour at its alpha.
      {kScreenFlashBrighten, 0xFF808080u, 0xFF646464u, 228, 228, 228},
      {kScreenFlashBrighten, 0x80FF4000u, 0xFF101010u, 144, 48, 16},
      // Any other mode covers at the alpha.
      {0, 0x80FF0000u, 0xFF0000C8u, 128, 0, 100},
      {7, 0xFF00FF00u, 0xFF0000C8u, 0, 255, 0},
  };
  for (const Case& c : cases) {
    ResetEffectTasks();
    CScreenFlash* flash = CreateScreenFlash(1.0f, 0.3f, 0.7f, c.color, c.mode);
    ASSERT_NE(flash, nullptr);
    PlainFrame(kStep, c.background);  // its first update, at age 0 (alpha 0)
    flash->m_Elapsed = 0.5f;           // held at full strength
    const std::vector<uint32_t> px = PlainFrame(0.0f, c.background);
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{400, 300}, std::pair{790, 590}}) {
      const uint32_t p = At(px, x, y);
      EXPECT_NEAR(Red(p), c.r, 1) << c.mode << " " << x;
      EXPECT_NEAR(Green(p), c.g, 1) << c.mode << " " << x;
      EXPECT_NEAR(Blue(p), c.b, 1) << c.mode << " " << x;
    }
  }
}

TEST_F(ScreenEffectTest, TheFlashFollowsItsEnvelopeAndEndsWithItsDuration) {
  CScreenFlash* flash = CreateScreenFlash(2.0f, 0.3f, 0.7f, 0xFF808080u, kScreenFlashDarken);
  ASSERT_NE(flash, nullptr);
  struct Case {
    float age;
    uint32_t fill;
  };
  // Half-way up the rise: alpha 127, and the darkening colour scaled by it (128 x 127 / 255).
  const Case cases[] = {{0.0f, 0x00000000u}, {0.3f, 0x7F3F3F3Fu}, {1.0f, 0xFF808080u}, {1.7f, 0x7F3F3F3Fu}};
  for (const Case& c : cases) {
    flash->m_Elapsed = c.age;
    EXPECT_EQ(flash->FillColor(), c.fill) << c.age;
  }
  flash->m_Mode = kScreenFlashBrighten;
  flash->m_Elapsed = 0.3f;
  EXPECT_EQ(flash->FillColor(), 0x7F808080u);
  flash->m_Elapsed = 0.0f;
  int frames = 0;
  while (HasEffectTasks() && frames < 300) EffectsFrame(1.0f / 15.0f), ++frames;
  // Step 0, then 30 steps of 1/15 s reach 2 s (or 31 as the sum rounds).
  EXPECT_GE(frames, 31);
  EXPECT_LE(frames, 32);
}

}  // namespace
