// The scenes of the effect stage. Each starts one effect (its creator, or later an effect id)
// and names the moments captured; tests/effects/update-references.sh makes their reference
// pictures. Add a scene here for every new effect.
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/sprite_batch.h"
#include "effects/light_flash.h"
#include "support/effect_stage.h"

namespace {

// The sprite framework on every drawing layer: a glowing additive ball that swells and fades,
// a darkening smoke puff, a ring changing colour in the overlay layer, a flat ring turning on
// the ground, a trail of balls thrown from the caster to the right target, and a screen
// sparkle in the corner.
void StartSprites(EffectStage& stage) {
  const D3DXVECTOR3 up(0.0f, 1.2f, 0.0f);

  auto* glow = new CEffectSprite(MakeSpriteDesc(stage.Target(1) + up, D3DXVECTOR2(0.6f, 0.6f), 0.0f, 0xFFFF9040u,
                                                FullTextureRect()),
                                 1.5f, kEffectLayerAdd);
  SetTrack(&glow->m_SizeTrack, D3DXVECTOR2(1.6f, 1.6f), EaseRoot4, Vec2Lerp);
  SetTrack(&glow->m_AlphaTrack, 0.2f, 0.6f, EaseLinear, FloatEnvelope);
  AddSpriteWithTexture("ball_03", glow);

  auto* smoke = new CEffectSprite(MakeSpriteDesc(stage.Target(0) + up, D3DXVECTOR2(1.0f, 1.0f), 0.0f, 0xC0FFFFFFu,
                                                 FullTextureRect()),
                                  2.0f, kEffectLayerDarken);
  SetTrack(&smoke->m_PositionTrack, D3DXVECTOR3(0.0f, 0.8f, 0.0f), EaseLinear, Vec3Add);
  SetTrack(&smoke->m_RotationTrack, 1.5f, EaseLinear, FloatAdd);
  AddSpriteWithTexture("smoke_00", smoke);

  auto* ring = new CEffectSprite(MakeSpriteDesc(stage.Target(2) + up, D3DXVECTOR2(1.0f, 1.0f), 0.0f, 0xFF40A0FFu,
                                                FullTextureRect()),
                                 2.0f, kEffectLayerOverlay);
  SetTrack(&ring->m_ColorTrack, D3DXCOLOR(1.0f, 0.3f, 0.6f, 0.3f), EaseLinear, ColorLerp);
  AddSpriteWithTexture("circle_02", ring);

  auto* floor = new CFlatSprite(MakeSpriteDesc(stage.Centre() + D3DXVECTOR3(0.0f, 0.05f, 0.0f),
                                               D3DXVECTOR2(1.5f, 1.5f), 0.0f, 0xFF60FF80u, FullTextureRect()),
                                2.0f, kEffectLayerAdd);
  SetTrack(&floor->m_RotationTrack, 3.0f, EaseLinear, FloatAdd);
  SetTrack(&floor->m_SizeTrack, D3DXVECTOR2(2.5f, 2.5f), EaseSquare, Vec2Lerp);
  AddSpriteWithTexture("circle_11", floor);

  auto* trail = new CTrailSprite(MakeSpriteDesc(stage.Caster() + D3DXVECTOR3(0.0f, 1.0f, 0.0f),
                                                D3DXVECTOR2(0.35f, 0.35f), 0.0f, 0xFFFFE080u, FullTextureRect()),
                                 1.0f, kEffectLayerAdd);
  const D3DXVECTOR3 toTarget = stage.Target(2) - stage.Caster();
  SetTrack(&trail->m_PositionTrack, D3DXVECTOR3(toTarget.x, 9.0f, toTarget.z), D3DXVECTOR3(0.0f, -18.0f, 0.0f),
           EaseLinear, Vec3Ballistic);
  SetTrack(&trail->m_AlphaTrack, 0.0f, EaseLinear, FloatLerp);
  trail->m_EmitInterval = 0.05f;
  trail->m_CopyLifetime = 0.4f;
  AddSpriteWithTexture("ball_05", trail);

  auto* sparkle = new CScreenSprite(MakeSpriteDesc(D3DXVECTOR3(90.0f, 90.0f, 0.0f), D3DXVECTOR2(48.0f, 48.0f), 0.0f,
                                                   0xFFFFFFFFu, FullTextureRect()),
                                    2.0f, kEffectLayerLast);
  SetTrack(&sparkle->m_RotationTrack, 0.785f, EaseSinPi, FloatLerp);
  AddSpriteWithTexture("cross_00", sparkle);
}

// The small hit flash over the middle of the ground: full strength from 0.1 to 0.4 s, gone at
// about 0.7 s.
void StartLightFlash(EffectStage& stage) {
  const D3DXVECTOR3 at = stage.Centre() + D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  const D3DXCOLOR color(1.0f, 0.55f, 0.2f, 1.0f);
  CreateLightFlash(0.1f, 0.3f, 0.3f, &at, &color, 4.0f);
}

}  // namespace

const std::vector<EffectStageScene>& EffectStageScenes() {
  static const std::vector<EffectStageScene> scenes = {
      {"sprites", StartSprites, {0.1, 0.5, 1.0}},
      {"light-flash", StartLightFlash, {0.05, 0.25, 0.8}},
  };
  return scenes;
}
