/*
 * Implements the easings, the track combiners, the sprite-sheet frame lookup, the emission and
 * moment tests, the fog alpha and the ARGB conversions that effect tasks use. Combiners are
 * stateless functions that a track calls with its start value, the elapsed time, the lifetime, its
 * easing and two parameters. The Lerp ones divide the time by the lifetime before easing it, while
 * the Add and Ballistic ones feed raw seconds to the easing. A track's value therefore depends
 * only on its start value and the elapsed time.
 */
#include "effects/framework/effect_track.h"

#include <cmath>

#include "effects/effect_battle_hooks.h"
#include "effects/framework/d3dx_info.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// The base of the exponential fog, as the fog factor is written.
constexpr float kE = 2.718282f;

// T needs +, - and scaling by a float; f 0 gives start and f 1 gives target.
template <class T>
T Lerp(const T& start, const T& target, float f) {
  return start + (target - start) * f;
}

}  // namespace

float EaseLinear(float x) { return x; }
float EaseSinPi(float x) { return std::sin(kPi * x); }
float EaseRoot4(float x) { return std::sqrt(std::sqrt(x)); }
float EaseRoot8(float x) { return std::sqrt(std::sqrt(std::sqrt(x))); }
float EaseSquare(float x) { return x * x; }
float EaseCube(float x) { return x * x * x; }
float EaseFlicker10(float x) { return std::fabs(std::sin(10.0f * kPi * x)); }
float EaseFlicker2(float x) { return std::fabs(std::sin(2.0f * kPi * x)); }
float EaseFlicker3(float x) { return std::fabs(std::sin(3.0f * kPi * x)); }
float EaseFlicker4(float x) { return std::fabs(std::sin(4.0f * kPi * x)); }
float EffectPow(float x, float y) { return std::pow(x, y); }

void FloatLerp(float* out, const float& start, float time, float life, EffectEase ease, const float& p1, const float&) {
  *out = start + ease(time / life) * (p1 - start);
}

// The lifetime is ignored. With EaseLinear and p1 2, the value after 1.5 s is start + 3.
void FloatAdd(float* out, const float& start, float time, float, EffectEase ease, const float& p1, const float&) {
  *out = start + ease(time) * p1;
}

void FloatEnvelope(float* out, const float& start, float time, float life, EffectEase ease, const float& p1,
                   const float& p2) {
  // Worked: p1 0 and p2 0.7 skip the rise, since t < 0 never holds. The factor holds 1 up to t
  // 0.7, and at t 0.85 it gives (1 - 0.85) / 0.3 = 0.5.
  const float t = time / life;
  float f;
  if (t < p1)
    f = t / p1;
  else if (t < p2)
    f = 1.0f;
  else
    f = (1.0f - t) / (1.0f - p2);
  *out = start * ease(f);
}

void Vec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2& start, float time, float life, EffectEase ease,
              const D3DXVECTOR2& p1, const D3DXVECTOR2&) {
  *out = Lerp(start, p1, ease(time / life));
}

void Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3& start, float time, float life, EffectEase ease,
              const D3DXVECTOR3& p1, const D3DXVECTOR3&) {
  *out = Lerp(start, p1, ease(time / life));
}

void Vec3Add(D3DXVECTOR3* out, const D3DXVECTOR3& start, float time, float, EffectEase ease, const D3DXVECTOR3& p1,
             const D3DXVECTOR3&) {
  *out = start + p1 * ease(time);
}

void Vec3Ballistic(D3DXVECTOR3* out, const D3DXVECTOR3& start, float time, float, EffectEase ease,
                   const D3DXVECTOR3& p1, const D3DXVECTOR3& p2) {
  // With EaseLinear, e is the elapsed seconds, so p1 acts as a velocity and p2 as a constant
  // acceleration.
  const float e = ease(time);
  *out = start + p1 * e + p2 * (0.5f * e * e);
}

void ColorLerp(D3DXCOLOR* out, const D3DXCOLOR& start, float time, float life, EffectEase ease, const D3DXCOLOR& p1,
               const D3DXCOLOR&) {
  *out = Lerp(start, p1, ease(time / life));
}

void ColorAdd(D3DXCOLOR* out, const D3DXCOLOR& start, float time, float, EffectEase ease, const D3DXCOLOR& p1,
              const D3DXCOLOR&) {
  *out = start + p1 * ease(time);
}

void ColorLerp(EffectRect* out, const EffectRect& start, float time, float life, EffectEase ease, const EffectRect& p1,
               const EffectRect&) {
  *out = Lerp(start, p1, ease(time / life));
}

void ColorAdd(EffectRect* out, const EffectRect& start, float time, float, EffectEase ease, const EffectRect& p1,
              const EffectRect&) {
  *out = start + p1 * ease(time);
}

// A column count of 0 becomes one column with a full-texture cell. The default frame count reads
// the member columns, which is declared, and so initialised, before frameCount. Example: 4 columns
// give a cell of 0.25 and 16 frames.
EffectFrameAnim::EffectFrameAnim(float duration_, uint32_t columns_, EffectEase ease_, uint32_t frameCount_,
                                 uint32_t firstFrame_)
    : duration(duration_),
      cell(columns_ ? 1.0f / (float)columns_ : 1.0f),
      columns(columns_ ? columns_ : 1),
      frameCount(frameCount_ == 0xFFFFFFFFu ? columns * columns : frameCount_),
      firstFrame(firstFrame_),
      ease(ease_ ? ease_ : EaseLinear) {}

void EffectFrameAnim::GetRect(EffectRect* out, float time) const {
  const float f = ease(time / duration);
  // count - 0.5 makes f 1 land inside the last frame. With 16 frames, f 1 gives 15.5, frame 15,
  // and f 0.5 gives 7.75, frame 7. In a loop, f 1.25 gives 0.25 x 15.5 = 3.875, frame 3.
  const float span = (float)frameCount - 0.5f;
  float frame = 0.0f;
  if (f <= 1.0f) {
    frame = span * f;
  } else if (mode == kLoop) {
    frame = (f - std::floor(f)) * span;
  } else if (mode == kHold) {
    frame = (float)frameCount - 1.0f;
  }
  // Truncated toward zero; a time before the start (or NaN) shows the first frame.
  uint32_t index = frame >= 0.0f && frame < 4294967296.0f ? (uint32_t)frame : 0u;
  if (index >= frameCount) index = 0;
  index += firstFrame;
  // Example: index 6 on a 4-column sheet gives left 0.5 and top 0.25.
  out->left = (float)(index % columns) * cell;
  out->top = (float)(index / columns) * cell;
  out->right = out->left + cell;
  out->bottom = out->top + cell;
}

uint32_t EmitCount(float interval, float time, float dt) {
  // A zero interval never emits, which avoids a division by zero.
  if (interval == 0.0f) return 0;
  // Worked: with interval 0.1, a step of 0.25 gives 2.5, so two emissions and the fraction is
  // dropped. With time 0.32 and dt 0.05, the slots are 3 and 2, which differ, so there is one
  // emission.
  if (dt >= interval) {
    const float n = dt / interval;
    return n < 4294967296.0f ? (uint32_t)n : 0xFFFFFFFFu;
  }
  return std::trunc(time / interval) != std::trunc((time - dt) / interval) ? 1u : 0u;
}

// The half-open window counts each moment in exactly one of two consecutive steps. A moment equal
// to time - dt belongs to the step before.
bool IsTimeReached(float moment, float time, float dt) { return time - dt < moment && moment <= time; }

uint32_t FogAlpha(uint32_t color, float distance) {
  const CD3DXInfo* info = CD3DXInfo::Instance();
  float factor;
  switch (info->m_FogMode) {
    // Both exponential modes scale the distance by m_FogStart before raising e to it.
    case D3DFOG_EXP: factor = 1.0f / std::pow(kE, distance * info->m_FogStart); break;
    case D3DFOG_EXP2: {
      const float d = distance * info->m_FogStart;
      factor = 1.0f / std::pow(kE, d * d);
      break;
    }
    // Example: start 10, end 30 and distance 20 give a factor of 0.5, which becomes an alpha byte
    // of 127.
    case D3DFOG_LINEAR: factor = (info->m_FogEnd - distance) / (info->m_FogEnd - info->m_FogStart); break;
    default: return color;
  }
  // NaN (start equal to end at that very distance) counts as no fog.
  if (!(factor >= 0.0f)) factor = factor < 0.0f ? 0.0f : 1.0f;
  if (factor > 1.0f) factor = 1.0f;
  return (color & 0x00FFFFFFu) | ((uint32_t)(factor * 255.0f) << 24);
}

void ShakeCamera(double duration, float amplitude) {
  // Without an installed battle hook, nothing happens.
  const EFFECT_BATTLE_HOOKS& hooks = GetEffectBattleHooks();
  if (hooks.ShakeCamera) hooks.ShakeCamera(duration, amplitude, 0);
}

void ShakeCameraScaled(double duration, float amplitude) { ShakeCamera(duration, amplitude * 1.5f); }

uint32_t EffectChannelByte(float v) {
  const float x = v * 255.0f;
  // The range is checked before the int64 cast, and a NaN fails both tests. Only the low byte
  // survives, so 1.5 gives 382, kept as 126.
  if (!(x > -9.0e18f && x < 9.0e18f)) return 0;
  return (uint32_t)((int64_t)x & 0xFF);
}

D3DXCOLOR EffectColorFromArgb(uint32_t argb) {
  return D3DXCOLOR((float)((argb >> 16) & 0xFF) / 255.0f, (float)((argb >> 8) & 0xFF) / 255.0f,
                   (float)(argb & 0xFF) / 255.0f, (float)(argb >> 24) / 255.0f);
}

uint32_t EffectColorToArgb(const D3DXCOLOR& c) {
  return (EffectChannelByte(c.a) << 24) | (EffectChannelByte(c.r) << 16) | (EffectChannelByte(c.g) << 8) |
         EffectChannelByte(c.b);
}
