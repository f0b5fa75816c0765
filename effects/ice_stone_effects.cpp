/*
 * Builds the ice and stone spells and the pieces other effects borrow from them: falling or rising
 * crystals and rocks made as mesh tasks, with pillars, discs, debris, flashes, camera shakes and
 * sounds. Each controller is a control-layer task whose constructor keeps its textures and starts
 * the mesh, and whose Update waits on m_Elapsed, spawns the impact and answers false to end.
 * Crystals come from IceCrystal and shatter through ShatterIceCrystal, which reads the spark
 * distance packed into m_pEndUser. The ice field places its crystals along a direction table
 * shared by all ice fields and built once. The per-target controllers play their sounds only when
 * their last flag is set.
 */
#include "effects/ice_stone_effects.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "device/texture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_track.h"
#include "effects/framework/mesh_effect.h"
#include "effects/framework/sprite_batch.h"
#include "effects/light_flash.h"
#include "effects/lightning_bolts.h"
#include "effects/particle_spawners.h"
#include "effects/screen_ripple_flash.h"
#include "engine/math_util.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = kPi / 2.0f;
// Drops start this far above the target and fall onto it over their 0.5 s life.
constexpr float kDropHeight = 30.0f;
constexpr uint32_t kBlue = 0xFF6464C8u;
constexpr uint32_t kOrange = 0xFFC86432u;
constexpr uint32_t kDebris = 0xC8FFFFFFu;
constexpr uint32_t kDust = 0xFFC89664u;
const EffectRect kIceRect(0.0f, 0.0f, 2.0f, 3.0f);

// The point light copies the position and colour into its own light description, so the addresses
// of the local colour and the caller's vector only have to live through the call.
void Flash(float fadeIn, float hold, float fadeOut, const D3DXVECTOR3& position, uint32_t color, float radius) {
  const D3DXCOLOR c = EffectColorFromArgb(color);
  CreateLightFlash(fadeIn, hold, fadeOut, &position, &c, radius);
}

void KeepTextures(EffectTable* table, std::initializer_list<const char*> names) {
  for (const char* name : names) table->AddTexture(name, true);
}

// One burst per stone texture, so count is per texture: a count of 8 throws 16 pieces.
void StoneDebris(const D3DXVECTOR3& position, float radius, float speed, float size, uint32_t count) {
  CreateDebrisBurst("stone_06", &position, radius, speed, size, kDebris, kEffectLayerDepth, count);
  CreateDebrisBurst("stone_07", &position, radius, speed, size, kDebris, kEffectLayerDepth, count);
}

// The horizontal plane through the point, keeping what lies above it.
D3DXPLANE GroundThrough(const D3DXVECTOR3& point) {
  // With normal (0, 1, 0) the plane is (0, 1, 0, -y). A point at height 5 gives (0, 1, 0, -5),
  // which is positive above 5 and negative below.
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXPLANE plane;
  D3DXPlaneFromPointNormal(&plane, &point, &up);
  return plane;
}

// A billboard standing on its bottom edge that shoots up to the height as it narrows to the end
// width, fading in and out.
CEffectSprite* Pillar(const char* texture, const D3DXVECTOR3& position, float width, float endWidth, float height,
                      uint32_t color, float lifetime) {
  CEffectSprite* pillar = AdoptSprite(
      texture, new (std::nothrow) CEffectSprite(MakeSpriteDesc(position, D3DXVECTOR2(width, 0.0f),
                                                               D3DXVECTOR2(0.0f, 1.0f), 0.0f, color, FullTextureRect()),
                                                lifetime, kEffectLayerAdd));
  if (!pillar) return nullptr;
  // The size track runs from the start size (width, 0) to (endWidth, height), so the pillar grows
  // upward from its base.
  SetTrack(&pillar->m_SizeTrack, D3DXVECTOR2(endWidth, height), EaseRoot4, Vec2Lerp);
  SetTrack(&pillar->m_AlphaTrack, 0.0f, 0.7f, EaseLinear, FloatEnvelope);
  return pillar;
}

// An ice crystal mesh of "ice_00" on the additive layer (a sphere band of two rows is a double
// pyramid), shattering at the end of its life. Null (and nothing left) when its grid cannot be
// built.
CMeshEffect* IceCrystal(uint32_t columns, uint32_t rows, const EffectMeshDesc& desc, float lifetime,
                        uint32_t sparkWord) {
  auto* crystal = new (std::nothrow) CMeshEffect(desc, lifetime, kEffectLayerAdd);
  if (!crystal) return nullptr;
  // Only rows 0 to rows of the band are built. Two rows give a point, a ring of columns and a
  // point.
  if (!crystal->m_Grid.MakeSphereBand(columns, rows, 0, rows)) {
    delete crystal;
    return nullptr;
  }
  crystal->LoadTexture("ice_00");
  crystal->m_pEndCallback = ShatterIceCrystal;
  // The spark distance is carried as the pointer value itself. ShatterIceCrystal turns it back
  // into a number, so no memory is owned or freed.
  crystal->m_pEndUser = IceCrystalSparkWord(sparkWord);
  return crystal;
}

// Filled lazily on first use and shared by every ice field; the flag keeps later calls from
// rebuilding it.
D3DXVECTOR3 g_IceFieldDirections[CIceField::kCrystals];
bool g_IceFieldDirectionsBuilt = false;

void BuildIceFieldDirections() {
  if (g_IceFieldDirectionsBuilt) return;
  D3DXVECTOR3* d = g_IceFieldDirections;
  // 1 + 3 + 6 + 9 + 6 = 25 entries, exactly kCrystals. Any change to the ring counts must keep
  // that sum, or the writes overrun the table or leave entries unset.
  int k = 0;
  d[k++] = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  for (int i = 0; i < 3; ++i) d[k++] = DirectionFromAngles((float)i * kTwoPi / 3.0f, 3.0f * kPi / 8.0f);
  for (int i = 0; i < 6; ++i) d[k++] = DirectionFromAngles((float)i * kPi / 3.0f + kPi / 3.0f, kPi / 4.0f);
  for (int i = 0; i < 9; ++i) d[k++] = DirectionFromAngles((float)i * kTwoPi / 9.0f + kPi / 6.0f, kPi / 8.0f);
  for (int i = 0; i < 6; ++i) d[k++] = DirectionFromAngles((float)i * kPi / 3.0f + kPi / 9.0f, 0.0f);
  g_IceFieldDirectionsBuilt = true;
}

// The picture's name from a texture's file path: no folder, no extension.
std::string TextureName(D3DTexture* texture) {
  // A null texture or a null path gives an empty name. For example "maps\ice_00.dds" gives
  // "ice_00".
  const char* path = texture ? texture->GetFilePath() : nullptr;
  if (!path) return std::string();
  std::string name(path);
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

// x = 0.0375 gives sqrt(0.25) = 0.5, and from x = 0.15 on the value stays 1.
float EaseRiseEarly(float x) { return x < 0.15f ? SquareRoot(x / 0.15f) : 1.0f; }
float EaseConstantOne(float) { return 1.0f; }

// Safe to call before any ice field exists, since it builds the table on demand.
const D3DXVECTOR3* GetIceFieldDirections() {
  BuildIceFieldDirections();
  return g_IceFieldDirections;
}

bool ShatterIceCrystal(CMeshEffect* crystal) {
  if (!crystal) return false;
  const uint32_t n = (uint32_t)reinterpret_cast<uintptr_t>(crystal->m_pEndUser);
  // The fragments get the crystal's own picture by name, along with its world and texture
  // matrices.
  const std::string name = TextureName(crystal->m_pTexture);
  D3DXMATRIX world, texture;
  crystal->GetWorld(&world);
  crystal->GetTextureMatrix(&texture);
  crystal->m_Grid.Shatter(name.c_str(), 1.0f, 13.0f, crystal->m_Layer, &world, &texture);
  // A spark word of 0 leaves only the broken triangles.
  if (n != 0) {
    for (int i = 0; i < 8; ++i) {
      const float lifetime = RandomRange(0.7f, 1.1f);
      const float size = RandomRange(0.6f, 1.2f);
      // With n = 12 (a dropped crystal) the sparks travel 8.4 to 15.6 units.
      const float travel = RandomRange(0.7f, 1.3f) * (float)n;
      // A random alpha from 80 to 180 goes in the top byte, over the same blue as kBlue.
      const uint32_t color = (RandomUIntRange(80, 180) << 24) | 0x6464C8u;
      CTrailSprite* spark =
          SpawnTrailSpark("cross_00", lifetime, crystal->m_Position, size, travel, color, EaseFlicker10);
      if (spark) spark->m_CopyLifetime = lifetime / 3.0f;
    }
  }
  // False lets the mesh task end after its pieces are spawned.
  return false;
}

bool SpawnRockSpike(float lifetime, const D3DXVECTOR3& position, float width, float height) {
  // The sphere starts at height 0 and is scaled by EaseSinPi toward (width, height, width), so it
  // rises and sinks back. The ground clip hides whatever lies below the position.
  CMeshEffect* rock = CreateSphereEffect(lifetime, &position, width, 0.0f, 0xFFFFFFFFu, "stone_00", kEffectLayerDepth);
  if (rock) {
    SetTrack(&rock->m_ScaleTrack, D3DXVECTOR3(width, height, width), EaseSinPi, Vec3Lerp);
    SetTrack(&rock->m_RotationTrack, kHalfPi, EaseLinear, FloatLerp);
    rock->m_DepthTest = 1;
    rock->m_Clip = 1;
    rock->m_ClipPlane = GroundThrough(position);
  }
  // The dust disc lasts twice the spike and spreads to 1.7 times its width.
  SpawnGrowingDiscFast("circle_02", 2.0f * lifetime, position, 1.7f * width, kDust, kEffectLayerAdd);
  StoneDebris(position, width, 2.5f * height, 0.6f, 8);
  CreateExplosionCloudRed(1.0f, &position, 0.7f * width, 1.3f * width, 3.0f * width, false);
  return true;
}

bool SpawnStoneBallBurst(float lifetime, const D3DXVECTOR3& position, float a, float b, bool stones) {
  Pillar("ball_05", position, 2.0f * a, 0.0f, b, 0x64C86432u, lifetime);
  SpawnGrowingDiscFast("circle_02", 2.0f * lifetime, position, 1.7f * a, kDust, kEffectLayerAdd);
  // The stones branch returns here and skips the balls and the second disc.
  if (stones) {
    StoneDebris(position, a, 2.5f * b, 0.6f, 8);
    CreateExplosionCloudRed(1.0f, &position, 0.6f * a, 1.3f * a, 3.0f * a, false);
    return true;
  }
  for (int i = 0; i < 8; ++i) {
    const float size = RandomRange(0.3f, 1.5f);
    const uint32_t color = (RandomUIntRange(140, 255) << 24) | 0xC86432u;
    const float life = RandomRange(0.8f, 1.2f);
    D3DXVECTOR3 v = RandomVector(1.0f, 5.0f);
    // Each ball gets a strong upward push of 20 to 40, and its sideways part is stretched by a
    // factor of 1 to 2.
    v.y += RandomRange(20.0f, 40.0f);
    const float spread = RandomRange(1.0f, 2.0f);
    v.x *= spread;
    v.z *= spread;
    CEffectSprite* ball = AdoptSprite(
        "ball_02", new (std::nothrow) CEffectSprite(MakeSpriteDesc(position, D3DXVECTOR2(size, size), 0.0f, color,
                                                                   FullTextureRect()),
                                                    life, kEffectLayerAdd));
    if (!ball) continue;
    // The track starts from velocity v with a constant (0, -30, 0), so the balls arc up and fall
    // back.
    SetTrack(&ball->m_PositionTrack, v, D3DXVECTOR3(0.0f, -30.0f, 0.0f), EaseLinear, Vec3Ballistic);
    SetTrack(&ball->m_AlphaTrack, 0.0f, 0.7f, EaseLinear, FloatEnvelope);
  }
  SpawnGrowingDiscFast("circle_10", 0.7f, position, 2.2f * a, 0x64C89664u, kEffectLayerAdd);
  return true;
}

// ---- id 11 ---------------------------------------------------------------------------------

CIceCrystal::CIceCrystal(const D3DXVECTOR3& target, bool last)
    : CEffectTask(kEffectLayerControl),
      m_Target(target),
      m_DropPosition(target + D3DXVECTOR3(0.0f, kDropHeight, 0.0f)),
      m_Last(last ? 1 : 0) {
  KeepTextures(&m_Textures, {"ice_00", "smoke_00"});
  // The crystal mesh is turned by the camera's yaw.
  const float yaw = CD3DXInfo::Instance()->GetCameraAngles().x;
  CMeshEffect* crystal =
      IceCrystal(5, 5, MakeMeshDesc(m_DropPosition, D3DXVECTOR3(3.0f, 7.5f, 3.0f), yaw, kBlue, kIceRect), 0.5f, 12);
  // Its 0.5 s life matches the wait in Update, so it shatters on landing as the impact fires.
  if (crystal) SetTrack(&crystal->m_PositionTrack, target, EaseSquare, Vec3Lerp);
}

bool CIceCrystal::Update(float) {
  // Nothing happens until the crystal lands. The impact runs once, on the first update at 0.5 s or
  // later, and the task then ends.
  if (m_Elapsed < 0.5f) return true;
  CreateSmokeBloom(&m_Target, 7.5f, 0x32FFFFFFu, true);
  Flash(0.2f, 0.6f, 0.5f, m_Target, kBlue, 12.0f);
  ShakeCameraScaled(1.0, 0.5f);
  // Only the last target's crystal plays the sounds, so a group of targets hears them once.
  if (m_Last) {
    PlaySe("ef093", 100);
    PlaySe("ef095", 100);
    PlaySe("ef376", 100);
  }
  return false;
}

// ---- id 12 ---------------------------------------------------------------------------------

CIceField::CIceField(const D3DXVECTOR3& position, float scale)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Scale(scale) {
  KeepTextures(&m_Textures, {"ice_00", "cross_00", "wind_00"});
  // Update indexes the table directly, so it has to be built before the first update.
  BuildIceFieldDirections();
  // The flash radius scales with the spell: 20.4 at scale 1, 30.6 at 1.5.
  Flash(0.2f, 0.8f, 0.8f, position, 0xFF3232C8u, 20.4f * scale);
  ShakeCameraScaled(0.5, 0.7f * scale);
  PlaySe("ef376", 100);
  PlaySe("ef051", 100);
}

bool CIceField::Update(float dt) {
  const float s = m_Scale;
  // Only frames that begin before 0.6 s emit wind rings, one pair per 0.1 s period, each pair an
  // outer ring of radius r and an inner one of 0.7 r.
  if (m_Elapsed - dt < 0.6f) {
    for (uint32_t n = EmitCount(0.1f, m_Elapsed, dt); n > 0; --n) {
      const float life = RandomRange(1.4f, 1.8f);
      const float r = RandomRange(0.8f, 1.2f) * 23.8f * s;
      SpawnWindRing(life, m_Position, 0.4f * r, r, kDebris, kEffectLayerOverlay);
      SpawnWindRing(life, m_Position, 0.2f * r, 0.7f * r, kDebris, kEffectLayerOverlay);
    }
  }
  if (m_Spawned < kCrystals) {
    // One crystal per 0.01 s, so all 25 are out after about 0.25 s. The count is checked inside
    // the loop, so a long frame never goes past 25.
    for (uint32_t n = EmitCount(0.01f, m_Elapsed, dt); n > 0 && m_Spawned < kCrystals; --n) {
      const uint32_t index = m_Spawned++;
      // Each life ends at field age 2 s, so every crystal shatters together. One spawned at 0.1 s
      // lives 1.9 s.
      const float life = 2.0f - m_Elapsed;
      const float w = RandomRange(0.8f, 1.2f) * 3.0f * s;
      const uint32_t sides = RandomUIntRange(3, 5);
      CMeshEffect* crystal =
          IceCrystal(sides, 2, MakeMeshDesc(m_Position, D3DXVECTOR3(w, 0.0f, w), 0.0f, 0x006464C8u, kIceRect), life,
                     (uint32_t)(17.0f * s));
      if (!crystal) continue;
      // Opaque from its first update, fading out toward its lower tip.
      crystal->SetAlphaPair(255, -240);
      SetTrack(&crystal->m_AlphaTrack, 1.0f, EaseConstantOne, FloatLerp);
      const float left = RandomUnitScaled(0.1f);
      const float top = RandomRange(0.1f, 0.3f);
      SetTrack(&crystal->m_RectTrack, EffectRect(left, top, 2.0f, 3.0f), EaseLinear, ColorLerp);
      const D3DXVECTOR3& d = g_IceFieldDirections[index];
      crystal->m_Axis = d;
      crystal->m_Orient = 1;
      // Steeper crystals grow longer. The straight-up one has d.y = 1, asin = pi/2, factor 2,
      // length 24 s. A level one (d.y = 0) reaches 12 s.
      const float length = (std::asin(d.y) / kHalfPi + 1.0f) * 12.0f * s;
      SetTrack(&crystal->m_ScaleTrack, D3DXVECTOR3(w, length, w), EaseRiseEarly, Vec3Lerp);
    }
  }
  // The field ends only when all crystals are out and 2 s have passed, with the final flash and
  // shake at the moment they shatter.
  if (m_Spawned >= kCrystals && m_Elapsed >= 2.0f) {
    Flash(0.2f, 0.6f, 0.5f, m_Position, kBlue, 30.6f * s);
    ShakeCameraScaled(1.0, 0.7f * s);
    PlaySe("ef093", 100);
    PlaySe("ef095", 100);
    PlaySe("ef376", 100);
    PlaySe("ef806", 100);
    return false;
  }
  return true;
}

// ---- id 5 ----------------------------------------------------------------------------------

CStoneDrop::CStoneDrop(const D3DXVECTOR3& target, bool last)
    : CEffectTask(kEffectLayerControl),
      m_Target(target),
      m_DropPosition(target + D3DXVECTOR3(0.0f, kDropHeight, 0.0f)),
      m_Last(last ? 1 : 0) {
  KeepTextures(&m_Textures, {"stone_06", "stone_07", "explo_00", "circle_02"});
  CMeshEffect* rock = CreateSphereEffect(0.5f, &m_DropPosition, 3.0f, 7.5f, 0xFFFFFFFFu, "stone_00", kEffectLayerDepth);
  // Without the rock the task still runs and shows the impact at 0.5 s.
  if (!rock) return;
  SetTrack(&rock->m_PositionTrack, target, EaseSquare, Vec3Lerp);
  SetTrack(&rock->m_RotationTrack, kHalfPi, EaseLinear, FloatLerp);
  rock->m_DepthTest = 1;
  rock->m_Clip = 1;
  // Clipping at the target's ground plane makes the rock vanish as it sinks below the target.
  rock->m_ClipPlane = GroundThrough(target);
}

bool CStoneDrop::Update(float) {
  if (m_Elapsed < 0.5f) return true;
  Pillar("effect01", m_Target, 5.25f, 0.0f, 11.25f, kOrange, 0.8f);
  // The disc reaches 5.25 x 1.275, about 6.69 units.
  SpawnGrowingDiscFast("circle_02", 1.0f, m_Target, 5.25f * 1.275f, kDust, kEffectLayerAdd);
  StoneDebris(m_Target, 3.75f, 18.75f, 0.6f, 16);
  CreateExplosionCloudRed(1.0f, &m_Target, 2.625f, 3.75f, 7.5f, false);
  Flash(0.15f, 0.85f, 0.5f, m_Target, kOrange, 10.5f);
  ShakeCameraScaled(1.4, 0.5f);
  if (m_Last) {
    PlaySe("ef060", 100);
    PlaySe("ef803", 100);
  }
  return false;
}

// ---- id 6 ----------------------------------------------------------------------------------

CStoneSpikes::CStoneSpikes(const D3DXVECTOR3& position, float scale, uint32_t multiTarget)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Scale(scale), m_MultiTarget(multiTarget) {
  KeepTextures(&m_Textures, {"stone_06", "stone_07", "effect01", "circle_02"});
  const float s = scale;
  CreateRipple(2.5f, &position, 21.0f * s, 128, true);
  SpawnRockSpike(0.8f, position, 5.0f * s, 15.0f * s);
  Flash(0.3f, 1.0f, 0.4f, position, kOrange, 27.0f * s);
  ShakeCameraScaled(2.4, 0.7f * s);
  PlaySe("ef078b", 100);
}

bool CStoneSpikes::Update(float dt) {
  const float s = m_Scale;
  const float yaw = CD3DXInfo::Instance()->GetCameraAngles().x;
  // One wave per 0.05 s period of the task's age.
  const uint32_t emissions = EmitCount(0.05f, m_Elapsed, dt);
  for (uint32_t i = 0; i < emissions; ++i) {
    // te is the age at which this wave falls, over 0.3 s. A wave at 0.15 s puts its spots about
    // 7.5 s units out, and one at 0.3 s about 15.
    const float te = (m_Elapsed - dt + 0.05f * (float)i) / 0.3f;
    // The first wave is a single spot; the later ones have four, one per diagonal direction.
    const uint32_t spots = m_Waves == 0 ? 1 : 4;
    for (uint32_t j = 0; j < spots; ++j) {
      // With multiTarget 0, only j = 1 and j = 3 remain after the first wave. These are opposite
      // directions along one diagonal through the position.
      if (m_MultiTarget == 0 && m_Waves != 0 && (j & 1) == 0) continue;
      const float dist = 15.0f * te * RandomRange(0.9f, 1.1f);
      const float w = 3.0f * s * RandomRange(0.6f, 1.2f);
      const float h = 8.0f * s * RandomRange(0.6f, 1.2f);
      // The spots lie on the diagonals as the camera sees the ground.
      const float a = yaw + kPi / 4.0f + (float)j * kHalfPi;
      const D3DXVECTOR3 q = m_Position + D3DXVECTOR3(std::cos(a), 0.0f, std::sin(a)) * (dist * s);
      Pillar("effect01", q, w, RandomRange(0.2f, 0.4f) * w, h, 0x50C86432u, 1.0f);
      CFlatSprite* dust = AdoptSprite(
          "circle_02", new (std::nothrow) CFlatSprite(MakeSpriteDesc(q, D3DXVECTOR2(2.0f * w, 2.0f * w), 0.0f,
                                                                     0x78C89664u, FullTextureRect()),
                                                      1.2f, kEffectLayerAdd));
      if (dust) SetTrack(&dust->m_AlphaTrack, 0.2f, 0.7f, EaseRoot4, FloatEnvelope);
      StoneDebris(q, 4.0f * s, h * s, 0.6f * s, 4);
    }
    // The task ends the moment the sixth wave is out, even if this frame owed more emissions.
    if (++m_Waves >= kWaves) return false;
  }
  return true;
}

// ---- creators ------------------------------------------------------------------------------

CIceCrystal* CreateIceCrystal(const D3DXVECTOR3* position, bool last) {
  // A null position makes no task and answers null.
  if (!position) return nullptr;
  return new (std::nothrow) CIceCrystal(*position, last);
}

CIceField* CreateIceField(const D3DXVECTOR3* position, uint32_t flag) {
  if (!position) return nullptr;
  return new (std::nothrow) CIceField(*position, flag ? 1.5f : 1.0f);
}

CStoneDrop* CreateStoneDrop(const D3DXVECTOR3* position, bool last) {
  if (!position) return nullptr;
  return new (std::nothrow) CStoneDrop(*position, last);
}

CStoneSpikes* CreateStoneSpikes(const D3DXVECTOR3* position, uint32_t flag) {
  if (!position) return nullptr;
  // The flag both sets the scale and goes in as multiTarget, so a nonzero flag keeps all four
  // spots in each wave.
  return new (std::nothrow) CStoneSpikes(*position, flag ? 1.5f : 1.0f, flag);
}
