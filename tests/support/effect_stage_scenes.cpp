// The scenes of the effect stage. Each starts one effect (its creator, or an effect id through
// the dispatcher) and names the moments captured; tests/effects/update-references.sh makes their reference
// pictures. Add a scene here for every new effect.
#include "effects/coloured_bursts.h"
#include "effects/framework/effect_request.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/sprite_batch.h"
#include "effects/hit_effects.h"
#include "effects/light_flash.h"
#include "effects/model_effects.h"
#include "effects/screen_ripple_flash.h"
#include "effects/smoke_field_effects.h"
#include "effects/summon_cut_in.h"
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

// The hit effects at the middle target, where the battle shows them: a unit's height up for
// the kinds the battle raises, on the ground for the others.
D3DXVECTOR3 HitPoint(EffectStage& stage, bool raised) {
  return stage.Target(1) + D3DXVECTOR3(0.0f, raised ? 1.0f : 0.0f, 0.0f);
}
void StartHit1(EffectStage& stage) { const D3DXVECTOR3 p = HitPoint(stage, true); CreateHitEffect1(&p); }
void StartHit2(EffectStage& stage) { const D3DXVECTOR3 p = HitPoint(stage, true); CreateHitEffect2(&p); }
void StartHit3(EffectStage& stage) { const D3DXVECTOR3 p = HitPoint(stage, true); CreateHitEffect3(&p); }
void StartHit4(EffectStage& stage) {
  const D3DXVECTOR3 p = HitPoint(stage, false);
  CreateHitEffect4(&p, 4.0f, true);
}
void StartHit5(EffectStage& stage) { const D3DXVECTOR3 p = HitPoint(stage, false); CreateHitEffect5(&p, true); }
void StartHit6(EffectStage& stage) { const D3DXVECTOR3 p = HitPoint(stage, false); CreateHitEffect6(&p, true); }
void StartHit7(EffectStage& stage) { const D3DXVECTOR3 p = HitPoint(stage, true); CreateHitEffect7(&p, true); }
void StartHit8(EffectStage& stage) { const D3DXVECTOR3 p = HitPoint(stage, true); CreateHitEffect8(&p, true); }
void StartHit9(EffectStage& stage) { const D3DXVECTOR3 p = HitPoint(stage, false); CreateHitEffect9(&p); }
void StartHit10(EffectStage& stage) { const D3DXVECTOR3 p = HitPoint(stage, true); CreateHitEffect10(&p); }
void StartHit11(EffectStage& stage) { const D3DXVECTOR3 p = HitPoint(stage, true); CreateHitEffect11(&p); }

// A request through the dispatcher aimed at all three targets from the caster.
void Request(EffectStage& stage, uint32_t id, int32_t level = 0) {
  const D3DXVECTOR3 caster = stage.Caster() + D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  D3DXVECTOR3 targets[EffectStage::kTargetCount];
  for (int i = 0; i < EffectStage::kTargetCount; ++i) targets[i] = stage.Target(i) + D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  EffectRequest request;
  request.id = id;
  request.level = level;
  request.sourceCount = 1;
  request.sourcePositions = &caster;
  request.targetCount = EffectStage::kTargetCount;
  request.targetPositions = targets;
  CreateEffectById(&request);
}
void StartGlowBurst(EffectStage& stage) { Request(stage, 10); }
void StartRisingColumn(EffectStage& stage) { Request(stage, 43); }
void StartFallingColumn(EffectStage& stage) { Request(stage, 32); }
void StartFallback(EffectStage& stage) { Request(stage, 80); }

// The tweened-sprite chains through the dispatcher: wind columns and ice bursts in both tints,
// the chants (targets and caster), the star crosses, the caster-to-target fire and the
// critical-hit bursts.
void StartWindColumn(EffectStage& stage) { Request(stage, 16); }
void StartWindColumnCold(EffectStage& stage) { Request(stage, 22); }
void StartIceBurst(EffectStage& stage) { Request(stage, 17); }
void StartIceBurstCold(EffectStage& stage) { Request(stage, 23); }
void StartChant(EffectStage& stage) { Request(stage, 18); }
void StartChantCold(EffectStage& stage) { Request(stage, 24); }
void StartStarCross(EffectStage& stage) { Request(stage, 29); }
void StartStarCrossLarge(EffectStage& stage) { Request(stage, 30); }
void StartCasterFire(EffectStage& stage) { Request(stage, 55); }
void StartCritical(EffectStage& stage) { Request(stage, 74); }
void StartCriticalLarge(EffectStage& stage) { Request(stage, 75); }

// The field's effects as its script commands make them: the heal point on the middle target,
// a lasting sparkle on the left one and a pre-run smoke on the right one.
void StartFieldEffects(EffectStage& stage) {
  const D3DXVECTOR3 heal = stage.Target(1), sparkle = stage.Target(0), smoke = stage.Target(2);
  CreateHealEffect(0.0f, &heal, 2.0f, 5.0f, 0xA06464C8u);
  CreateCrossSparkle(0.0f, &sparkle, 1.0f, 3.0f, 0xA0648CC8u);
  CreateSmokeEffect(0.0f, &smoke, 1.0f, 0x82C85032u, 1);
}

// ---- screen effects, the summon cut-in, the space ring, magic and techniques ----------------

// A ripple lying over the middle of the ground, half-way through its life at 0.5 s, and one
// standing up toward the camera.
void StartRipples(EffectStage& stage) {
  const D3DXVECTOR3 flat = stage.Centre() + D3DXVECTOR3(0.0f, 0.5f, 0.0f);
  CreateRipple(1.0f, &flat, 4.0f, 255, false);
  const D3DXVECTOR3 up = stage.Target(2) + D3DXVECTOR3(0.0f, 2.5f, 0.0f);
  CreateRipple(1.0f, &up, 2.5f, 200, true);
}
void StartFlashBrighten(EffectStage&) { CreateScreenFlash(1.0f, 0.3f, 0.7f, 0xFF808080u, kScreenFlashBrighten); }
void StartFlashDarken(EffectStage&) { CreateScreenFlash(1.0f, 0.3f, 0.7f, 0xFF808080u, kScreenFlashDarken); }
void StartFlashNormal(EffectStage&) { CreateScreenFlash(1.0f, 0.3f, 0.7f, 0xC0FFE0A0u, 0); }
void StartCutIn(EffectStage&) { CreateCutIn(2); }

// The ring hangs behind the targets with a small stream of stones near it (the battle's stream
// stands far away) and dims to a third over a second.
void StartSpaceRing(EffectStage& stage) {
  CSpaceRing* ring = new CSpaceRing(stage.Centre() + D3DXVECTOR3(0.0f, 3.0f, 20.0f));
  CSpaceRing::FadeTo(ring, 0.3f, 1.0f);
  const D3DXVECTOR3 stones = stage.Centre() + D3DXVECTOR3(-9.0f, 10.0f, 24.0f);
  CreateSpaceStoneEmitter(0.0f, &stones, 4.0f);
}

// A request with the large variant's flag.
void RequestLarge(EffectStage& stage, uint32_t id) {
  const D3DXVECTOR3 caster = stage.Caster() + D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  D3DXVECTOR3 targets[EffectStage::kTargetCount];
  for (int i = 0; i < EffectStage::kTargetCount; ++i) targets[i] = stage.Target(i) + D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  EffectRequest request;
  request.id = id;
  request.flag = 1;
  request.sourceCount = 1;
  request.sourcePositions = &caster;
  request.targetCount = EffectStage::kTargetCount;
  request.targetPositions = targets;
  CreateEffectById(&request);
}

template <uint32_t Id>
void StartId(EffectStage& stage) {
  Request(stage, Id);
}
template <uint32_t Id>
void StartIdLarge(EffectStage& stage) {
  RequestLarge(stage, Id);
}
template <uint32_t Id, int32_t Level>
void StartIdLevel(EffectStage& stage) {
  Request(stage, Id, Level);
}

}  // namespace

const std::vector<EffectStageScene>& EffectStageScenes() {
  static const std::vector<EffectStageScene> scenes = {
      {"sprites", StartSprites, {0.1, 0.5, 1.0}},
      {"light-flash", StartLightFlash, {0.05, 0.25, 0.8}},
      {"hit-1", StartHit1, {0.1, 0.3}},
      {"hit-2", StartHit2, {0.1, 0.3}},
      {"hit-3", StartHit3, {0.1, 0.3}},
      {"hit-4", StartHit4, {0.5, 1.1}},
      {"hit-5", StartHit5, {0.3, 0.8}},
      {"hit-6", StartHit6, {0.5, 1.0}},
      {"hit-7", StartHit7, {0.1, 0.3}},
      {"hit-8", StartHit8, {0.1, 0.3}},
      {"hit-9", StartHit9, {0.2, 0.6}},
      {"hit-10", StartHit10, {0.2, 0.6}},
      {"hit-11", StartHit11, {0.3, 0.8}},
      {"glow-burst", StartGlowBurst, {0.3, 0.8}},
      {"rising-column", StartRisingColumn, {0.6}},
      {"falling-column", StartFallingColumn, {0.6}},
      {"fallback-puff", StartFallback, {0.5}},
      {"field-effects", StartFieldEffects, {0.1, 1.5}},
      // Tweened-sprite chains.
      {"wind-column", StartWindColumn, {0.6}},
      {"wind-column-cold", StartWindColumnCold, {0.6}},
      {"ice-burst", StartIceBurst, {0.3}},
      {"ice-burst-cold", StartIceBurstCold, {0.5}},
      {"chant", StartChant, {1.0}},
      {"chant-cold", StartChantCold, {1.0}},
      {"star-cross", StartStarCross, {1.0}},
      {"star-cross-large", StartStarCrossLarge, {1.0}},
      {"caster-fire", StartCasterFire, {0.5, 1.3}},
      {"critical", StartCritical, {0.5, 1.4}},
      {"critical-large", StartCriticalLarge, {1.6, 3.6}},
      // Screen effects, the summon cut-in, the space ring, magic and techniques. The "-15" scenes
      // run at 1/15 s steps: those whose emissions or phases lean most on the step (every id
      // runs to its end at both steps in test_effects_magic_effects).
      {"ripple", StartRipples, {0.0, 0.5}},
      {"screen-flash-brighten", StartFlashBrighten, {0.5}},
      {"screen-flash-darken", StartFlashDarken, {0.5}},
      {"screen-flash-normal", StartFlashNormal, {0.5}},
      {"cut-in", StartCutIn, {0.2, 0.85, 1.55, 2.2}},
      {"space-ring", StartSpaceRing, {0.1, 2.0}},
      {"id-02", StartId<2>, {0.4, 1.2}},
      {"id-03", StartId<3>, {0.5, 1.6}},
      {"id-03-15", StartIdLarge<3>, {1.6}, 1.0 / 15.0},
      {"id-14", StartId<14>, {0.15, 0.5}},
      {"id-15", StartId<15>, {0.4, 1.2}},
      {"id-15-15", StartIdLarge<15>, {1.2}, 1.0 / 15.0},
      {"id-19", StartId<19>, {0.8, 1.9}},
      {"id-20", StartId<20>, {0.3, 1.2}},
      {"id-21", StartId<21>, {0.5, 1.5}},
      {"id-25", StartId<25>, {0.3, 0.9}},
      {"id-26", StartId<26>, {0.3, 0.9}},
      {"id-27", StartId<27>, {0.4, 1.0}},
      {"id-33", StartId<33>, {0.4, 1.0}},
      {"id-36", StartId<36>, {0.3, 1.2}},
      {"id-36-15", StartId<36>, {1.2}, 1.0 / 15.0},
      {"id-39", StartId<39>, {0.3, 1.2}},
      {"id-42", StartId<42>, {0.4, 1.0}},
      {"id-45", StartId<45>, {0.3, 0.9}},
      {"id-48", StartId<48>, {0.5, 2.0}},
      {"id-48-15", StartId<48>, {2.0}, 1.0 / 15.0},
      {"id-58", StartId<58>, {0.5, 1.8}},
      {"id-68", StartId<68>, {0.3, 1.0}},
      // Lightning and storms, ice and stone spells, the four summons and the armour pieces: the
      // moments that show each stage (every id runs to its end at 1/60 and 1/15 s in their
      // own tests).
      {"id-05", StartId<5>, {0.47, 0.8}},
      {"id-06", StartId<6>, {0.2, 0.6}},
      {"id-08", StartId<8>, {0.3}},
      {"id-09", StartId<9>, {0.5}},
      {"id-11", StartId<11>, {0.45, 0.8}},
      {"id-12", StartId<12>, {1.0, 2.2}},
      {"id-46", StartId<46>, {2.2}},
      {"id-47", StartId<47>, {1.5, 2.6, 4.0}},
      {"id-49", StartId<49>, {1.8, 2.9, 3.4}},
      {"id-50", StartId<50>, {1.6, 2.5}},
      {"id-52", StartId<52>, {2.0, 3.0}},
      {"id-56", StartId<56>, {0.2, 0.6}},
      {"id-57", StartId<57>, {0.3, 0.8}},
      {"id-76", StartIdLevel<76, 0>, {0.3, 0.95}},
      {"id-76-level1", StartIdLevel<76, 1>, {0.4, 1.2}},
      {"id-76-level2", StartIdLevel<76, 2>, {0.5}},
      {"id-77", StartId<77>, {0.5}},
      // The summon bursts, the stone storm and the falling wind, the smoke swirls, the waves and
      // bubbles with their levels: moments that show each phase (every id runs to its end at
      // 1/60 and 1/15 s in its own tests).
      {"id-51", StartId<51>, {2.0, 4.2}},
      {"id-51-15", StartId<51>, {2.0}, 1.0 / 15.0},
      {"id-53", StartId<53>, {1.15, 4.0, 8.0}},
      {"id-54", StartId<54>, {1.0, 2.5}},
      {"id-54-15", StartId<54>, {2.5}, 1.0 / 15.0},
      {"id-59", StartId<59>, {0.5}},
      {"id-72", StartId<72>, {0.5, 1.2}},
      {"id-73", StartId<73>, {1.2, 1.8}},
      {"id-73-15", StartId<73>, {1.8}, 1.0 / 15.0},
      {"id-78", StartIdLevel<78, 0>, {1.3}},
      {"id-78-level2", StartIdLevel<78, 2>, {1.3}},
      {"id-79", StartIdLevel<79, 0>, {0.5, 1.5}},
      {"id-79-level1", StartIdLevel<79, 1>, {1.5}},
  };
  return scenes;
}
