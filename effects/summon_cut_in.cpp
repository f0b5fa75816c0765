/*
 * Plays a summon's 2D cut-in in screen pixels. A per-kind table supplies the picture, its size
 * factor and offset, the afterimage tint and the flight's entry and optional exit directions. The
 * constructor loads the picture and calls BuildFlight, which lays four timed segments (ease in,
 * slow drift, ease out, closing hold) and makes two scrolling additive bands. Each Update reads
 * the head from HeadAt at the task's age, moves it onto the viewport, ages and drops the bands,
 * and shifts the afterimage chain one slot older on each tick of the afterimage interval. Draw
 * paints band 0, then the trail from oldest to newest with SlotQuad's rectangles and colours, then
 * band 1.
 */
#include "effects/summon_cut_in.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/state_guard.h"
#include "engine/math_util.h"
#include "platform/d3dx9/image.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kSqrt2 = 1.41421356237309504880f;
// The picture drawn at size factor 1 spans 1024 x 1024 pixels.
constexpr float kPictureHalf = 512.0f;
// The drift through the middle of the screen runs from -40 to +40 pixels along the flight.
constexpr float kMiddleDrift = 40.0f;
// Afterimages are fainter than the picture.
constexpr float kAfterimageAlpha = 0.4f;
// The bands stand at the centre of an 800 x 600 back buffer whatever the viewport.
constexpr float kBandCentreX = 400.0f;
constexpr float kBandCentreY = 300.0f;
constexpr float kBandHalf = kSqrt2 * 400.0f;
const char kBandPicture[] = "cutin";

// One row per kind. Offset is in pixels at size factor 1 and is scaled with the picture. Tint is
// the ARGB colour the afterimages fade toward. The flight runs along entry and, when hasExit is
// set, leaves along exit. Only x and y reach the screen, since SlotQuad and the band angle ignore
// z.
struct CutInKind {
  const char* picture;
  float scale;
  D3DXVECTOR2 offset;
  uint32_t tint;
  D3DXVECTOR3 entry;
  bool hasExit;
  D3DXVECTOR3 exit;
};

// Kind 0 (scale 0.9, offset 60,160) draws a square about 921.6 pixels wide, shifted 54 right and
// 144 down. Its entry (7,-2) normalises to about (0.96,-0.27).
const CutInKind kKinds[kCutInKinds] = {
    {"cut_kazura", 0.9f, {60.0f, 160.0f}, 0xFF32C832u, {7.0f, -2.0f, 0.0f}, false, {}},
    {"cut_yata", 0.7f, {0.0f, 90.0f}, 0xFF643296u, {0.0f, -1.0f, 0.0f}, false, {}},
    {"cut_seiryu", 0.88f, {0.0f, 190.0f}, 0xFF3232C8u, {-2.0f, -7.0f, 0.0f}, true, {7.0f, -2.0f, 0.0f}},
    {"cut_genbu", 1.0f, {0.0f, 140.0f}, 0xFF6464C8u, {0.0f, 1.0f, 0.0f}, false, {}},
    {"cut_byakko", 0.7f, {60.0f, 120.0f}, 0xFF969632u, {3.0f, -7.0f, 0.0f}, true, {-3.0f, 7.0f, 0.0f}},
    {"cut_suzaku", 0.86f, {50.0f, 160.0f}, 0xFFC83232u, {-7.0f, -4.0f, 0.0f}, false, {}},
    {"cut_kirin", 0.9f, {10.0f, 180.0f}, 0xFFC86432u, {3.0f, -7.0f, 0.0f}, false, {}},
    {"cut_yatufusa", 0.95f, {40.0f, 170.0f}, 0xFFC86496u, {1.0f, 1.0f, 0.0f}, true, {1.0f, -2.0f, 0.0f}},
};

float EaseSquareRoot(float x) { return SquareRoot(x); }

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &v);
  return n;
}

// A colour channel of 0..1 as the byte the picture is drawn with.
uint32_t ChannelByte(float v) { return (uint32_t)std::clamp((int32_t)(v * 255.0f), 0, 255); }

}  // namespace

const char* CutInPicture(int32_t kind) {
  return kind >= 0 && kind < (int32_t)kCutInKinds ? kKinds[kind].picture : nullptr;
}

CCutIn::CCutIn(int32_t kind, float brightness, const D3DXVECTOR3* startPosition, const D3DXVECTOR2* startSize,
               uint32_t trailLength)
    : CEffectTask(kEffectLayerLast),
      m_Kind(kind),
      m_TrailLength(std::min(trailLength, kCutInMaxTrail)),
      m_Brightness(brightness) {
  for (uint32_t i = 0; i < kCutInMaxTrail; ++i) {
    m_TrailPositions[i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_TrailSizes[i] = D3DXVECTOR2(1.0f, 1.0f);
  }
  // For a kind outside the table, m_Durations stays empty. Update then keeps the task alive, and
  // Draw returns at once for want of a picture.
  if (const char* picture = CutInPicture(kind)) {
    const CutInKind& k = kKinds[kind];
    m_Textures.AddTexture(picture, false);
    LoadEffectTexture(&m_pPicture, picture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE);
    m_Scale = D3DXVECTOR2(k.scale, k.scale);
    m_Offset = k.offset;
    m_Tint = EffectColorFromArgb(k.tint);
    BuildFlight(k.entry, kCutInTravel, k.hasExit ? &k.exit : nullptr);
  }
  // This runs after BuildFlight, so given start values replace its placement at the entry key. The
  // first Update moves every active slot onto the head anyway.
  for (uint32_t i = 0; i < kCutInMaxTrail; ++i) {
    if (startPosition) m_TrailPositions[i] = *startPosition;
    if (startSize) m_TrailSizes[i] = *startSize;
  }
}

CCutIn::~CCutIn() {
  for (CScreenSprite*& band : m_pBands) {
    delete band;
    band = nullptr;
  }
  if (m_pPicture) m_pPicture->Release();
  m_pPicture = nullptr;
}

void CCutIn::BuildFlight(const D3DXVECTOR3& entry, float distance, const D3DXVECTOR3* exit) {
  D3DXVECTOR3 u = Normalised(entry);
  // For the travel of 1500 this is about 2121.3 pixels from the centre.
  const float far = kSqrt2 * distance;
  // With the usual trail of 10 at 0.1 s the segments last 0.4, 0.9, 0.4 and 1.0 s, 2.7 s in all.
  // The hold gives the oldest afterimage, ten ticks behind, time to leave.
  m_Durations = {0.4f, 0.9f, 0.4f, (float)m_TrailLength * m_AfterimageInterval};
  // In from far outside, a slow drift through the middle, out again (turned to the exit
  // direction when there is one), and a hold outside while the afterimages catch up.
  m_Keys = {-far * u, -kMiddleDrift * u, kMiddleDrift * u};
  // u is replaced here, so the bands below take their angle from the exit direction when there is
  // one.
  if (exit) u = Normalised(*exit);
  m_Keys.push_back(far * u);
  // Segment i reads keys i and i + 1, so there is one more key than eased segments. The null
  // fourth easing makes HeadAt hold key 3.
  m_Easings = {EaseSquareRoot, EaseLinear, EaseSquare, nullptr};
  for (uint32_t i = 0; i < kCutInMaxTrail; ++i) {
    m_TrailPositions[i] = m_Keys[0];
    m_TrailSizes[i] = D3DXVECTOR2(1.0f, 1.0f);
  }

  // The bands last 1.7 s, the three moving segments without the closing hold.
  const float bandLife = m_Durations[0] + m_Durations[1] + m_Durations[2];
  for (uint32_t i = 0; i < 2; ++i) {
    // Deleting first lets BuildFlight run again without leaving a previous band behind.
    delete m_pBands[i];
    m_pBands[i] = nullptr;
    // Band 0 repeats the stripe twice across at alpha 200, and band 1 once at alpha 100, because
    // (2 - i) * 100 goes into the top colour byte.
    const float repeats = (float)(2 - i);
    auto* band = new (std::nothrow) CScreenSprite(
        MakeSpriteDesc(D3DXVECTOR3(kBandCentreX, kBandCentreY, 0.0f), D3DXVECTOR2(kBandHalf, kBandHalf),
                       std::atan2(u.y, u.x) + kPi / 2.0f, ((2u - i) * 100u) << 24 | 0x00FFFFFFu,
                       EffectRect(0.0f, 0.0f, repeats, 1.0f)),
        bandLife, kEffectLayerAdd);
    // A failed allocation leaves that band null; Update and Draw skip null bands.
    if (!band) continue;
    LoadEffectTexture(&band->m_pTexture, kBandPicture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE);
    SetTrack(&band->m_AlphaTrack, 0.25f, 0.75f, EaseLinear, FloatEnvelope);
    // The stripes run along the band ever faster, the second band twice as fast.
    const float scroll = (float)(i + 1);
    SetTrack(&band->m_RectTrack, EffectRect(0.0f, scroll, 0.0f, scroll), EaseSquare, ColorAdd);
    m_pBands[i] = band;
  }
}

// Walks the segments with a running start time. With the default durations, age 0.5 lies 0.1 s
// into the 0.9 s drift, so the head is -40u + 80u * 0.111, about -31u. Age 2.0 falls in the hold
// (1.7 to 2.7) and gives key 3. From 2.7 on it answers false, which ends the task.
bool CCutIn::HeadAt(float age, D3DXVECTOR3* out) const {
  float start = 0.0f;
  for (size_t i = 0; i < m_Durations.size(); ++i) {
    const float duration = m_Durations[i];
    if (m_Easings[i]) {
      if (age < start + duration) {
        *out = m_Keys[i] + (m_Keys[i + 1] - m_Keys[i]) * m_Easings[i]((age - start) / duration);
        return true;
      }
      start += duration;
      continue;
    }
    if (age >= start + duration) return false;
    *out = m_Keys[i];
    return true;
  }
  return false;
}

bool CCutIn::Update(float dt) {
  if (m_Durations.empty()) return true;  // no flight: waits for the reset
  D3DXVECTOR3 head;
  if (!HeadAt(m_Elapsed, &head)) return false;
  const CD3DXInfo* info = CD3DXInfo::Instance();
  // Keys are relative to the viewport's centre; adding the half size turns them into screen
  // pixels.
  head.x += info->GetHalfWidth();
  head.y += info->GetHalfHeight();
  m_TrailPositions[0] = head;
  if (!m_TrailPlaced) {
    // The afterimages start where the picture enters, out of sight.
    for (uint32_t i = 1; i < m_TrailLength; ++i) m_TrailPositions[i] = head;
    m_TrailPlaced = true;
  }

  for (CScreenSprite*& band : m_pBands) {
    if (!band) continue;
    // The cut-in advances each band's age itself before its Update. A band whose Update answers
    // false is deleted, and its slot stays null for Draw.
    band->m_Elapsed += dt;
    if (!band->Update(dt)) {
      delete band;
      band = nullptr;
    }
  }

  // Each tick copies slot k into k + 1 from the back, dropping the oldest. Slot 0 was set this
  // frame, so slot 1 receives the current head, and slot 9 shows the picture from about nine ticks
  // earlier.
  for (uint32_t tick = EmitCount(m_AfterimageInterval, m_Elapsed, dt); tick > 0; --tick) {
    for (int32_t slot = (int32_t)m_TrailLength - 2; slot >= 0; --slot) {
      m_TrailPositions[slot + 1] = m_TrailPositions[slot];
      m_TrailSizes[slot + 1] = m_TrailSizes[slot];
    }
  }
  return true;
}

// f runs from 1 at slot 0 down to 1/L at the oldest slot. With L = 10 and brightness 1, slot 5 has
// f = 0.5: half-way between tint and white, at alpha 0.5 * 0.4 * 255 = 51. Slot 0 is white at
// alpha 255.
void CCutIn::SlotQuad(uint32_t slot, RECT* rect, uint32_t* color) const {
  const D3DXVECTOR3& at = m_TrailPositions[slot];
  const float w = m_TrailSizes[slot].x * m_Scale.x, h = m_TrailSizes[slot].y * m_Scale.y;
  const LONG dx = (LONG)(w * m_Offset.x), dy = (LONG)(h * m_Offset.y);
  rect->left = (LONG)(at.x - kPictureHalf * w) + dx;
  rect->top = (LONG)(at.y - kPictureHalf * h) + dy;
  rect->right = (LONG)(at.x + kPictureHalf * w) + dx;
  rect->bottom = (LONG)(at.y + kPictureHalf * h) + dy;
  // The picture itself is white (untinted), the oldest afterimage nearly the pure tint.
  const float f = (float)(m_TrailLength - slot) / (float)m_TrailLength;
  const D3DXCOLOR c(m_Tint.r + (1.0f - m_Tint.r) * f, m_Tint.g + (1.0f - m_Tint.g) * f,
                    m_Tint.b + (1.0f - m_Tint.b) * f, 1.0f);
  const float alpha = f * m_Brightness * (slot == 0 ? 1.0f : kAfterimageAlpha) * 255.0f;
  *color = (ChannelByte(c.r) << 16) | (ChannelByte(c.g) << 8) | ChannelByte(c.b) |
           (((uint32_t)(int32_t)alpha & 0xFFu) << 24);
}

bool CCutIn::Draw() {
  // A zero brightness, or a missing picture, texture or device, draws nothing but still answers
  // true, so the task lives on.
  if (m_Brightness == 0.0f || !m_pPicture || !m_pPicture->m_pTexture || !D3D_GetDevice()) return true;
  // The picture is modulated by its vertex colour and alpha-blended, with depth neither tested nor
  // written, so it lies over the scene.
  EffectStateGuard colorOp, srcBlend, destBlend, zEnable, zWrite;
  colorOp.BeginStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  srcBlend.BeginRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  destBlend.BeginRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  zEnable.BeginRenderState(D3DRS_ZENABLE, FALSE);
  zWrite.BeginRenderState(D3DRS_ZWRITEENABLE, FALSE);

  // Bands blend additively (destination ONE) and wrap both texture coordinates, so their repeat
  // counts of 2 and 1 tile the stripe.
  auto drawBand = [](CScreenSprite* band) {
    if (!band) return;
    EffectStateGuard addressU, addressV, bandSrc, bandDest;
    addressU.BeginSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    addressV.BeginSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    bandSrc.BeginRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    bandDest.BeginRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    band->Draw();
  };

  drawBand(m_pBands[0]);
  // Oldest first, so newer afterimages and finally the picture in slot 0 land on top.
  for (int32_t slot = (int32_t)m_TrailLength - 1; slot >= 0; --slot) {
    RECT rect;
    uint32_t color;
    SlotQuad((uint32_t)slot, &rect, &color);
    m_pPicture->DrawRect(&rect, nullptr, color);
  }
  drawBand(m_pBands[1]);
  return true;
}

CCutIn* CreateCutIn(int32_t kind) {
  const D3DXVECTOR3 start(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR2 size(1.0f, 1.0f);
  return new (std::nothrow) CCutIn(kind, 1.0f, &start, &size, kCutInTrail);
}
