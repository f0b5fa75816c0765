// The tweened sprites' head: keys evaluated by their easings, the palette and colour packing,
// the two quad drawers (corners, half turn, pixel and world size, blink, premultiplication,
// fog, the ground quad's near-plane refusal) and the darkening layer read back as pixels.
#include <cmath>

#include "effect_fixture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/tweened_sprites.h"
#include "engine/log.h"

namespace {

// A tweened sprite that lives its lifetime and draws its keys with the drawer's flags.
class Probe : public CTweenSprite {
 public:
  Probe(float lifetime, const TweenKey& start, const TweenKey& end, int32_t layer)
      : CTweenSprite(lifetime, start, end, layer) {}
  bool Update(float) override { return IsAlive(); }
  bool Draw() override {
    const TweenKey k = Evaluate();
    BeginDraw();
    return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, 0.0f, false, m_PixelSize, m_Layer);
  }
  bool m_PixelSize = false;
};

const EffectRect kWhole(0.0f, 0.0f, 1.0f, 1.0f);

class TweenedSpriteTest : public EffectTest {
 protected:
  // The frame's snapshot of the camera, as the render pass takes it.
  void Snapshot() {
    CD3DXInfo::Instance()->Capture();
    CD3DXInfo::Instance()->Restore();
  }
};

// Start key: origin, half size (2, 4), 0x00FF0000, the whole picture; end key: (4, -2, 8),
// (6, 4), 0x80FFFFFF, the top-right quarter; lifetime 2 s.
TEST_F(TweenedSpriteTest, KeysInterpolateByTheirEasings) {
  struct Row {
    float elapsed, positionScale;
    EffectEase position, colour;
    float x, y, z, halfWidth, r, g, a, left, bottom;
  };
  const float a80 = 128.0f / 255.0f;
  const Row rows[] = {
      // At the start: the start key.
      {0.0f, 1.0f, EaseLinear, EaseLinear, 0, 0, 0, 2, 1, 0, 0, 0, 1},
      // A quarter of the way (t 0.25), everything linear.
      {0.5f, 1.0f, EaseLinear, EaseLinear, 1, -0.5f, 2, 3, 1, 0.25f, 0.25f * a80, 0.125f, 0.875f},
      // Half way with the colour swelling: the colour is the end key's.
      {1.0f, 1.0f, EaseLinear, EaseSinPi, 2, -1, 4, 4, 1, 1, a80, 0.25f, 0.75f},
      // A quarter with the swell: sin(pi / 4) of the way.
      {0.5f, 1.0f, EaseLinear, EaseSinPi, 1, -0.5f, 2, 3, 1, 0.70710678f, 0.70710678f * a80, 0.125f, 0.875f},
      // At the end the swell is back at the start colour.
      {2.0f, 1.0f, EaseLinear, EaseSinPi, 4, -2, 8, 6, 1, 0, 0, 0.5f, 0.5f},
      // Past the end nothing is clamped.
      {3.0f, 1.0f, EaseLinear, EaseLinear, 6, -3, 12, 8, 1, 1.5f, 1.5f * a80, 0.75f, 0.25f},
      // A time scale of one half slows the position alone: at t 0.5 it stands at 0.25.
      {1.0f, 0.5f, EaseLinear, EaseLinear, 1, -0.5f, 2, 4, 1, 0.5f, 0.5f * a80, 0.25f, 0.75f},
      // The out-sine easing at t 0.5: sin(pi / 4).
      {1.0f, 1.0f, EaseOutSine, EaseLinear, 2.8284271f, -1.4142136f, 5.6568542f, 4, 1, 0.5f, 0.5f * a80, 0.25f,
       0.75f},
  };
  Probe sprite(2.0f, MakeTweenKey(D3DXVECTOR3(0, 0, 0), 2.0f, 4.0f, 0x00FF0000u, kWhole),
               MakeTweenKey(D3DXVECTOR3(4, -2, 8), 6.0f, 4.0f, 0x80FFFFFFu, EffectRect(0.5f, 0.0f, 1.0f, 0.5f)),
               kEffectLayerAdd);
  for (const Row& row : rows) {
    sprite.m_Elapsed = row.elapsed;
    sprite.m_PositionEase = row.position;
    sprite.m_ColourEase = row.colour;
    const TweenKey k = sprite.Evaluate(row.positionScale);
    const std::string at = "elapsed " + std::to_string(row.elapsed);
    EXPECT_NEAR(k.position.x, row.x, 1e-5f) << at;
    EXPECT_NEAR(k.position.y, row.y, 1e-5f) << at;
    EXPECT_NEAR(k.position.z, row.z, 1e-5f) << at;
    EXPECT_NEAR(k.halfWidth, row.halfWidth, 1e-5f) << at;
    EXPECT_NEAR(k.halfHeight, 4.0f, 1e-5f) << at;
    EXPECT_NEAR(k.colour.r, row.r, 1e-5f) << at;
    EXPECT_NEAR(k.colour.g, row.g, 1e-5f) << at;
    EXPECT_NEAR(k.colour.b, row.g, 1e-5f) << at;
    EXPECT_NEAR(k.colour.a, row.a, 1e-5f) << at;
    EXPECT_NEAR(k.rect.left, row.left, 1e-5f) << at;
    EXPECT_NEAR(k.rect.top, 0.0f, 1e-5f) << at;
    EXPECT_NEAR(k.rect.right, 1.0f, 1e-5f) << at;
    EXPECT_NEAR(k.rect.bottom, row.bottom, 1e-5f) << at;
  }
  // A new sprite: no texture, no anchor, linear easings, registered on its layer.
  Probe fresh(1.0f, TweenKey(), TweenKey(), kEffectLayerDarken);
  EXPECT_EQ(fresh.m_pTexture, nullptr);
  EXPECT_EQ(fresh.m_SizeEase, &EaseLinear);
  EXPECT_EQ(fresh.m_RectEase, &EaseLinear);
  EXPECT_TRUE(fresh.IsRegistered());
  EXPECT_EQ(GetEffectLayerCount(kEffectLayerDarken), 1);
  EXPECT_FALSE(fresh.LoadTexture("no_such_picture"));
  EXPECT_EQ(fresh.m_pTexture, nullptr);
  EXPECT_TRUE(fresh.LoadTexture("circle_02"));
}

TEST_F(TweenedSpriteTest, PaletteAndPackingFollowTheirBytes) {
  struct PaletteRow {
    uint32_t index, alpha, word;
  };
  const PaletteRow palette[] = {
      {0, 100, 0x64FF6464u}, {1, 0, 0x006464FFu}, {2, 0x40, 0x40FFFF64u}, {3, 0xC8, 0xC864FF64u},
      {4, 0xFF, 0xFFFFC8C8u}, {5, 1, 0x0164FFFFu}, {6, 100, 0x64FF64FFu}, {7, 0xC8, 0xC8C8C8FFu},
      {9, 0, 0x006464FFu},  // taken modulo 8
  };
  for (const PaletteRow& row : palette) EXPECT_EQ(TweenPaletteColour(row.index, row.alpha), row.word) << row.index;
  // Stage formulas may run a byte below 0: each byte is taken modulo 256.
  EXPECT_EQ(TweenArgb(100, -2, 300, 0), 0x64FE2C00u);
  // Premultiplied: a 0.5 gives 127 (127.5 truncated); r 1 -> 127, g 0.5 -> 63.75 -> 63, b 0.25 ->
  // 31.875 -> 31. An alpha of 1.2 is 306, whose low byte is 50.
  EXPECT_EQ(PremultiplyColour(D3DXCOLOR(1.0f, 0.5f, 0.25f, 0.5f)), 0x7F7F3F1Fu);
  EXPECT_EQ(PremultiplyColour(D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.2f)), 0x32000000u);
  EXPECT_EQ(PremultiplyColour(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f)), 0xFFFFFFFFu);
  // A key takes each byte over 255.
  const TweenKey k = MakeTweenKey(D3DXVECTOR3(1, 2, 3), 0.5f, 0.25f, 0x3366CCFFu, kWhole);
  EXPECT_FLOAT_EQ(k.colour.a, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(k.colour.r, 0x66 / 255.0f);
  EXPECT_FLOAT_EQ(k.colour.g, 0xCC / 255.0f);
  EXPECT_FLOAT_EQ(k.colour.b, 1.0f);
  EXPECT_FLOAT_EQ(EaseOutSine(1.0f / 3.0f), 0.5f);
}

// The stage's camera looks at (0, 0.5, 2), which lands in the middle of the 800x600 screen.
TEST_F(TweenedSpriteTest, TheScreenQuadStandsUprightAtZeroAndHalfTurnedAtAnyOtherAngle) {
  Snapshot();
  const D3DXVECTOR3 at(0.0f, 0.5f, 2.0f);
  const D3DXCOLOR colour(1.0f, 0.5f, 0.25f, 0.5f);
  const EffectRect rect(0.1f, 0.2f, 0.3f, 0.4f);
  EffectVertex v[4];
  ASSERT_TRUE(WriteTweenQuad(v, at, 10.0f, 5.0f, colour, rect, 0.0f, false, true, kEffectLayerAdd));
  struct Corner {
    float x, y, u, v;
  };
  const Corner upright[4] = {{390, 295, 0.1f, 0.2f}, {410, 295, 0.3f, 0.2f}, {390, 305, 0.1f, 0.4f}, {410, 305, 0.3f, 0.4f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(v[i].x, upright[i].x, 0.01f) << i;
    EXPECT_NEAR(v[i].y, upright[i].y, 0.01f) << i;
    EXPECT_EQ(v[i].u, upright[i].u);
    EXPECT_EQ(v[i].v, upright[i].v);
    EXPECT_EQ(v[i].diffuse, 0x80FF8040u);  // packed rounding: 127.5 -> 128, 63.75 -> 64
    EXPECT_EQ(v[i].specular, 0u);
    EXPECT_EQ(v[i].z, v[0].z);
  }
  // The smallest turn already draws the picture upside down: each corner lands opposite.
  ASSERT_TRUE(WriteTweenQuad(v, at, 10.0f, 5.0f, colour, rect, 1e-6f, false, true, kEffectLayerAdd));
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(v[i].x, upright[3 - i].x, 0.01f) << i;
    EXPECT_NEAR(v[i].y, upright[3 - i].y, 0.01f) << i;
  }
  // A quarter turn: the top-left offset (-10, -5) turns to (5, -10) and is subtracted.
  ASSERT_TRUE(WriteTweenQuad(v, at, 10.0f, 5.0f, colour, rect, 1.5707964f, false, true, kEffectLayerAdd));
  EXPECT_NEAR(v[0].x, 395.0f, 0.01f);
  EXPECT_NEAR(v[0].y, 310.0f, 0.01f);
  // On the darkening layer the colour is premultiplied.
  ASSERT_TRUE(WriteTweenQuad(v, at, 10.0f, 5.0f, colour, rect, 0.0f, false, true, kEffectLayerDarken));
  EXPECT_EQ(v[0].diffuse, 0x7F7F3F1Fu);
  // World size shrinks with distance: twice as far from the eye, half as wide.
  const D3DXVECTOR3 eye(0.0f, 7.0f, -12.0f);
  const D3DXVECTOR3 far = eye + (at - eye) * 2.0f;
  EffectVertex w1[4], w2[4];
  WriteTweenQuad(w1, at, 1.0f, 1.0f, colour, rect, 0.0f, false, false, kEffectLayerAdd);
  WriteTweenQuad(w2, far, 1.0f, 1.0f, colour, rect, 0.0f, false, false, kEffectLayerAdd);
  EXPECT_NEAR((w1[1].x - w1[0].x) / (w2[1].x - w2[0].x), 2.0f, 1e-3f);
}

// Blink takes one number of the C runtime's generator per draw: seed 37 gives 159 (odd: the
// quad is invisible), then 12194 and 26852 (even: it shows).
TEST_F(TweenedSpriteTest, ABlinkingQuadVanishesOnOddDraws) {
  Snapshot();
  const D3DXVECTOR3 at(0.0f, 0.5f, 2.0f);
  const D3DXCOLOR colour(1.0f, 1.0f, 1.0f, 1.0f);
  EffectVertex v[4];
  SeedRandom(37);
  const uint32_t expected[3] = {0x00FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (uint32_t want : expected) {
    WriteTweenQuad(v, at, 1.0f, 1.0f, colour, kWhole, 0.0f, true, false, kEffectLayerAdd);
    EXPECT_EQ(v[0].diffuse, want);
  }
  // Without blink nothing is drawn from the generator.
  SeedRandom(37);
  WriteTweenQuad(v, at, 1.0f, 1.0f, colour, kWhole, 0.0f, false, false, kEffectLayerAdd);
  EXPECT_EQ(Random(32768), 159);
}

// With the snapshot's fog on, the specular alpha is the fog factor at the quad's w: linear fog
// from 0 to 2w leaves half (127).
TEST_F(TweenedSpriteTest, FogGoesIntoTheSpecularAlpha) {
  Snapshot();
  CD3DXInfo* info = CD3DXInfo::Instance();
  const D3DXVECTOR3 at(0.0f, 0.5f, 2.0f);
  D3DXVECTOR4 clip;
  D3DXVec3Transform(&clip, &at, &info->GetViewProjection());
  const uint8_t valid = info->m_FogValid;
  const DWORD mode = info->m_FogMode;
  const float start = info->m_FogStart, end = info->m_FogEnd;
  info->m_FogValid = 1;
  info->m_FogMode = D3DFOG_LINEAR;
  info->m_FogStart = 0.0f;
  info->m_FogEnd = 2.0f * clip.w;
  EffectVertex v[4];
  WriteTweenQuad(v, at, 1.0f, 1.0f, D3DXCOLOR(1, 1, 1, 1), kWhole, 0.0f, false, false, kEffectLayerAdd);
  info->m_FogValid = valid;
  info->m_FogMode = mode;
  info->m_FogStart = start;
  info->m_FogEnd = end;
  EXPECT_EQ(v[0].specular, 0x7F000000u);
  EXPECT_EQ(v[3].specular, 0x7F000000u);
}

TEST_F(TweenedSpriteTest, AGroundQuadLiesFlatAndRefusesCornersNearerThanTheNearPlane) {
  Snapshot();
  const D3DXCOLOR colour(1.0f, 1.0f, 1.0f, 1.0f);
  const D3DXVECTOR3 at(0.0f, 0.0f, 4.0f), none(0.0f, 0.0f, 0.0f);
  EffectVertex flat[4];
  ASSERT_TRUE(WriteTweenGroundQuad(flat, at, 2.0f, 2.0f, colour, kWhole, 0.0f, false, none, kEffectLayerAdd));
  // Corner 0 is (-w, 0, -h): left of corner 1 and, nearer the eye, lower on the screen than
  // corner 2 at (-w, 0, h).
  EXPECT_LT(flat[0].x, flat[1].x);
  EXPECT_GT(flat[0].y, flat[2].y);
  EXPECT_EQ(flat[0].u, 0.0f);
  EXPECT_EQ(flat[3].v, 1.0f);
  // Tilted to face the eye (up turned onto -Z) the quad stands and spans more of the screen.
  EffectVertex standing[4];
  ASSERT_TRUE(WriteTweenGroundQuad(standing, at, 2.0f, 2.0f, colour, kWhole, 0.0f, false, D3DXVECTOR3(0, 0, -3),
                                   kEffectLayerAdd));
  EXPECT_GT(std::fabs(standing[2].y - standing[0].y), 2.0f * std::fabs(flat[2].y - flat[0].y));
  // At the eye itself the corners lie behind the near plane: nothing is drawn.
  EffectVertex behind[4];
  EXPECT_FALSE(WriteTweenGroundQuad(behind, D3DXVECTOR3(0.0f, 7.0f, -12.0f), 2.0f, 2.0f, colour, kWhole, 0.0f, false,
                                    none, kEffectLayerAdd));
  const D3D9_DRAWCOUNTS before = Counts();
  EXPECT_FALSE(DrawTweenGroundQuad(D3DXVECTOR3(0.0f, 7.0f, -12.0f), 2.0f, 2.0f, colour, kWhole, 0.0f, false, false,
                                   none, kEffectLayerAdd));
  EXPECT_EQ(Counts().draws, before.draws);
}

// On the darkening layer a white quad of alpha 1 blacks out the grey background; at alpha 0.5
// it takes away half as much.
TEST_F(TweenedSpriteTest, OnTheDarkeningLayerHalfTheAlphaDarkensHalfAsMuch) {
  const D3DCOLOR grey = 0xFFC8C8C8u;
  auto darkened = [&](uint32_t colour) {
    ResetEffectTasks();
    auto* quad = new Probe(10.0f, MakeTweenKey(D3DXVECTOR3(0.0f, 0.5f, 2.0f), 40.0f, 40.0f, colour, kWhole),
                           MakeTweenKey(D3DXVECTOR3(0.0f, 0.5f, 2.0f), 40.0f, 40.0f, colour, kWhole), kEffectLayerDarken);
    quad->m_PixelSize = true;
    EffectsFrame(1.0f / 60.0f, grey);
    EffectsFrame(1.0f / 60.0f, grey);
    const std::vector<uint32_t> px = ReadBack();
    EXPECT_EQ(Red(At(px, 10, 10)), 0xC8);  // outside the quad
    return 0xC8 - Red(At(px, 400, 300));
  };
  const int full = darkened(0xFFFFFFFFu), half = darkened(0x80FFFFFFu);
  EXPECT_NEAR(full, 200, 2);
  EXPECT_NEAR(half, 100, 3);
}

}  // namespace
