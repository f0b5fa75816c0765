/*
 * Builds the lightning-family effect controllers from bolts, bursts, walkers, sprites, light
 * flashes, camera shakes and sounds. Each controller spawns its pieces in its constructor or in an
 * opening step of Update and ends by returning false; the pieces are not kept and run on their
 * own. Stateful controllers use m_State for a one-time opening and reset m_Elapsed there, so later
 * timing counts from that step. The Create functions reject null positions before copying them.
 */
#include "effects/lightning_effects.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_track.h"
#include "effects/framework/mesh_effect.h"
#include "effects/light_flash.h"
#include "effects/lightning_bolts.h"
#include "effects/particle_spawners.h"
#include "effects/summon_cut_in.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr uint32_t kBlue = 0xFF6464C8u;
constexpr uint32_t kPurple = 0xFF643296u;
constexpr int32_t kStormCutIn = 4;
constexpr float kStormWait = 1.3f;
constexpr float kStrikeTime = 1.5f;
constexpr float kStrikeInterval = 0.15f;

void Flash(float fadeIn, float hold, float fadeOut, const D3DXVECTOR3& position, uint32_t color, float radius) {
  // Converts the packed ARGB value to a D3DXCOLOR before the light flash is created.
  const D3DXCOLOR c = EffectColorFromArgb(color);
  CreateLightFlash(fadeIn, hold, fadeOut, &position, &c, radius);
}

void KeepTextures(EffectTable* table, std::initializer_list<const char*> names) {
  for (const char* name : names) table->AddTexture(name, true);
}

// Twenty bolts from the sky onto points around the centre, with the flat discs, the ring and
// the three disc bursts of a thunder burst (ids 50 and 56).
void SkyBoltsAndDiscs(const D3DXVECTOR3& centre) {
  // Twenty crackling sky bolts with widths of 0.7 to 1.5. At width 1, each gets 4 units of jitter
  // and 8 segments.
  for (int i = 0; i < 20; ++i) {
    const D3DXVECTOR3 point = centre + RandomVectorXZ(5.0f);
    SpawnSkyBolt(point, RandomRange(0.7f, 1.5f), true);
  }
  SpawnGrowingDiscFast("circle_02", 1.0f, centre, 18.0f, kBlue, kEffectLayerAdd);
  SpawnGrowingDisc("circle_11", 0.8f, centre, 36.0f, kPurple, kEffectLayerAdd);
  SpawnGrowingSpriteFast("circle_11", 0.8f, centre, 36.0f, kPurple, kEffectLayerAdd);
  CreateDiscBurst(1.2f, &centre, 18.0f, 0.003f, kBlue, 5, false);
  CreateDiscBurst(1.2f, &centre, 18.0f, 0.01f, kBlue, 5, false);
  CreateDiscBurst(1.2f, &centre, 18.0f, 0.02f, kBlue, 3, false);
}

}  // namespace

// ---- id 8 ----------------------------------------------------------------------------------

CCasterLightning::CCasterLightning(const D3DXVECTOR3& caster, const D3DXVECTOR3& target, bool last)
    : CEffectTask(kEffectLayerControl), m_Caster(caster), m_Target(target) {
  // Each of the five bolts rises 7.2 to 8.8 above the middle. Example: caster and target 20 apart
  // on flat ground with a rise of 8 give a control polygon of about 25.6, so width 0.5 yields 10
  // segments and 1.28 of jitter.
  const D3DXVECTOR3 middle = (caster + target) * 0.5f;
  for (int i = 0; i < 5; ++i) {
    const D3DXVECTOR3 control = middle + D3DXVECTOR3(0.0f, RandomRange(0.9f, 1.1f) * 8.0f, 0.0f);
    const float width = RandomRange(0.5f, 0.8f);
    auto* bolt = new (std::nothrow) CThunderBolt(1.0f, caster, control, target, width, true, 0.0f, 0);
    if (bolt) bolt->m_Tapered = 1;
  }
  SpawnGrowingSprite("circle_11", 0.7f, target, 13.0f, kBlue, kEffectLayerAdd);
  CreateLightningBurst(1.0f, target, 10.0f, 0.7f);
  Flash(0.5f, 0.4f, 0.4f, target, kBlue, 13.0f);
  ShakeCameraScaled(1.2, 0.5f);
  // Sounds play only when last is set; the visuals are made either way.
  if (last) {
    PlaySe("ef931", 100);
    PlaySe("ef153", 100);
  }
}

// Everything was spawned in the constructor, so the first update ends the controller.
bool CCasterLightning::Update(float) { return false; }

// ---- id 9 ----------------------------------------------------------------------------------

CThunderStrike::CThunderStrike(const D3DXVECTOR3& centre, float scale)
    : CEffectTask(kEffectLayerControl), m_Centre(centre), m_Scale(scale) {
  KeepTextures(&m_Textures, {kLightningTexture, "ball_02"});
  // The larger strike scales every size, radius and shake, never a duration: the glow grows
  // for 0.7 s either way, as long as the bursts it stands among.
  const float s = scale;
  SpawnGrowingSprite("circle_11", 0.7f, centre, 21.0f * s, kBlue, kEffectLayerAdd);
  // With scale 1.5 the burst radius becomes 29.4 and its bolt width 1.5, while its 1.5 s duration
  // stays unchanged.
  CreateLightningBurst(1.5f, centre, 19.6f * s, 1.0f * s);
  Flash(0.5f, 1.3f, 1.0f, centre, kBlue, 28.0f * s);
  ShakeCameraScaled(1.3, 0.7f * s);
  PlaySe("ef153", 100);
  PlaySe("ef146b", 100);
}

bool CThunderStrike::Update(float dt) {
  const float s = m_Scale;
  if (IsTimeReached(kStrikeInterval, m_Elapsed, dt))
    SpawnGrowingSprite("circle_11", 0.7f, m_Centre, 21.0f * s, kBlue, kEffectLayerAdd);
  // Fires one burst per 0.15 s tick, placed 5.6 to 14 units out times the scale with a radius of
  // 5.6 to 11.2 times the scale. Each burst comes with a shake as long as its life.
  for (uint32_t n = EmitCount(kStrikeInterval, m_Elapsed, dt); n > 0; --n) {
    const float life = RandomRange(0.7f, 1.0f);
    const D3DXVECTOR3 direction = RandomDirectionXZ();
    const D3DXVECTOR3 point = m_Centre + direction * (RandomRange(0.4f, 1.0f) * 14.0f * s);
    CreateLightningBurst(life, point, RandomRange(0.4f, 0.8f) * 14.0f * s, 0.7f * s);
    ShakeCameraScaled(life, 0.5f * s);
  }
  // Ends once 1.5 s have elapsed, about ten ticks in.
  return m_Elapsed < kStrikeTime;
}

// ---- id 50 ---------------------------------------------------------------------------------

CThunderStorm::CThunderStorm(const D3DXVECTOR3& centre) : CEffectTask(kEffectLayerControl), m_Centre(centre) {
  KeepTextures(&m_Textures, {kLightningTexture, "circle_02", "circle_11", "ball_02", "explo_00"});
  CreateCutIn(kStormCutIn);
}

bool CThunderStorm::Update(float) {
  // State 0 only waits out 1.3 s after the cut-in was created; elapsed is reset on leaving it.
  if (m_State == 0) {
    if (m_Elapsed >= kStormWait) {
      m_Elapsed = 0.0f;
      m_State = 1;
    }
    return true;
  }
  // Six walkers 60 degrees apart, each making its first hop 21 units out; for example, i = 1
  // starts at the centre plus (10.5, 0, 18.19). A point 21 out lies within twice the radius of 30,
  // so the walker can go on hopping.
  for (int i = 0; i < 6; ++i) {
    const float duration = 2.0f * RandomRange(0.9f, 1.1f);
    const float a = (float)i * kPi / 3.0f;
    const D3DXVECTOR3 first = m_Centre + D3DXVECTOR3(std::cos(a), 0.0f, std::sin(a)) * 21.0f;
    new (std::nothrow) CLightningWalker(duration, m_Centre, 30.0f, first);
  }
  SkyBoltsAndDiscs(m_Centre);
  Flash(0.1f, 2.0f, 0.5f, m_Centre, kBlue, 60.0f);
  ShakeCameraScaled(2.6, 1.5f);
  PlaySe("ef930", 100);
  PlaySe("ef153", 100);
  PlaySe("ef146b", 100);
  // The parts run on their own, so the controller ends in the step that fires them.
  return false;
}

// ---- id 56 ---------------------------------------------------------------------------------

CThunderBurst::CThunderBurst(const D3DXVECTOR3& centre, bool last)
    : CEffectTask(kEffectLayerControl), m_Centre(centre), m_Sound(last ? 1 : 0) {
  KeepTextures(&m_Textures, {kLightningTexture, "circle_02", "circle_11", "explo_00"});
}

bool CThunderBurst::Update(float) {
  // The opening runs at the first update; resetting elapsed makes the cloud wait 0.3 s from then.
  if (m_State == 0) {
    SkyBoltsAndDiscs(m_Centre);
    Flash(0.1f, 1.0f, 0.5f, m_Centre, kBlue, 36.0f);
    ShakeCameraScaled(2.0, 1.3f);
    if (m_Sound) {
      PlaySe("ef930", 100);
      PlaySe("ef146b", 100);
    }
    m_Elapsed = 0.0f;
    m_State = 1;
    return true;
  }
  if (m_Elapsed > 0.3f) {
    CreateExplosionCloud(1.0f, &m_Centre, 4.5f, 3.6f, 10.8f, false, 0xC8643296u);
    return false;
  }
  return true;
}

// ---- id 57 ---------------------------------------------------------------------------------

CStoneWindBurst::CStoneWindBurst(const D3DXVECTOR3& centre, bool last)
    : CEffectTask(kEffectLayerControl), m_Centre(centre), m_Sound(last ? 1 : 0) {
  KeepTextures(&m_Textures, {"circle_11", "explo_00", "wind_00", "stone_06", "stone_07"});
}

bool CStoneWindBurst::Update(float dt) {
  if (m_State == 0) {
    SpawnGrowingDisc("circle_11", 0.8f, m_Centre, 27.0f, 0xFFC85032u, kEffectLayerAdd);
    CreateDebrisBurst("stone_06", &m_Centre, 4.5f, 27.0f, 0.6f, 0xC8FFFFFFu, kEffectLayerDepth, 8);
    CreateDebrisBurst("stone_07", &m_Centre, 4.5f, 27.0f, 0.6f, 0xC8FFFFFFu, kEffectLayerDepth, 8);
    CreateWhirlwind(&m_Centre, 0xA0C85032u, kEffectLayerAdd);
    CreateExplosionCloud(1.0f, &m_Centre, 2.7f, 2.7f, 8.1f, false, 0xC8C85032u);
    Flash(0.1f, 1.0f, 0.5f, m_Centre, 0xFFC86432u, 18.0f);
    ShakeCameraScaled(1.7, 1.0f);
    if (m_Sound) {
      PlaySe("ef060", 100);
      PlaySe("ef061", 100);
      PlaySe("ef803", 100);
    }
    m_Elapsed = 0.0f;
    m_State = 1;
    return true;
  }
  // Makes one wind ring per 0.1 s tick, with an inner size of 0.2 of m, which ranges from 14.4 to
  // 21.6. The count is checked per ring, so the fourth ends the task even in the middle of a step.
  for (uint32_t n = EmitCount(0.1f, m_Elapsed, dt); n > 0; --n) {
    const float life = RandomRange(1.4f, 1.8f);
    const float m = RandomRange(0.8f, 1.2f) * 18.0f;
    SpawnWindRing(life, m_Centre, 0.2f * m, m, 0x64C85032u, kEffectLayerAdd);
    if (++m_Rings >= 4) return false;
  }
  return true;
}

// ---- creators ------------------------------------------------------------------------------

CCasterLightning* CreateCasterLightning(const D3DXVECTOR3* caster, const D3DXVECTOR3* target, bool last) {
  // A null position yields null without creating anything.
  if (!caster || !target) return nullptr;
  return new (std::nothrow) CCasterLightning(*caster, *target, last);
}

CThunderStrike* CreateThunderStrike(const D3DXVECTOR3* target, uint32_t flag) {
  if (!target) return nullptr;
  // A nonzero flag selects the 1.5 scale.
  return new (std::nothrow) CThunderStrike(*target, flag ? 1.5f : 1.0f);
}

CThunderStorm* CreateThunderStorm(const D3DXVECTOR3* centroid) {
  if (!centroid) return nullptr;
  return new (std::nothrow) CThunderStorm(*centroid);
}

CThunderBurst* CreateThunderBurst(const D3DXVECTOR3* target, bool last) {
  if (!target) return nullptr;
  return new (std::nothrow) CThunderBurst(*target, last);
}

CStoneWindBurst* CreateStoneWindBurst(const D3DXVECTOR3* target, bool last) {
  if (!target) return nullptr;
  return new (std::nothrow) CStoneWindBurst(*target, last);
}
