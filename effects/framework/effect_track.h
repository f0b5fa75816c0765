// Tracks, easings and emission timing: effects animate by formula. Every animated property of
// an effect sprite is a track, a combiner (how the value is formed from its start value, the
// elapsed time and up to two parameters) with an easing (how time is bent). Beside them: the
// sprite-sheet frame animation, the emission and moment tests that emitters run against their
// elapsed time and the frame step, the fog factor batched sprites give themselves, and the
// camera shake of the running battle.
#pragma once
#include <cstdint>
#include <type_traits>

#include "engine/math_util.h"
#include "platform/d3dx9/math.h"

// A texture rectangle: left u, top v, right u, bottom v. Animated as a four-float track like a
// colour.
struct EffectRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

  EffectRect() = default;
  EffectRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  EffectRect operator+(const EffectRect& o) const {
    return EffectRect(left + o.left, top + o.top, right + o.right, bottom + o.bottom);
  }
  EffectRect operator-(const EffectRect& o) const {
    return EffectRect(left - o.left, top - o.top, right - o.right, bottom - o.bottom);
  }
  EffectRect operator*(float f) const { return EffectRect(left * f, top * f, right * f, bottom * f); }
  bool operator==(const EffectRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// An easing: time (or the fraction of the lifetime) in, bent time out.
using EffectEase = float (*)(float);

float EaseLinear(float x);     // x
float EaseSinPi(float x);      // sin(pi x): 0 at 0 and 1, 1 at 0.5
float EaseRoot4(float x);      // x^(1/4)
float EaseRoot8(float x);      // x^(1/8)
float EaseSquare(float x);     // x^2
float EaseCube(float x);       // x^3
// SquareRoot (engine/math_util.h), the float square root, serves as an easing too.
float EaseFlicker10(float x);  // |sin(10 pi x)|: ten flashes over the lifetime
float EaseFlicker2(float x);   // |sin(2 pi x)|: sparks that twinkle twice
float EaseFlicker3(float x);   // |sin(3 pi x)|
float EaseFlicker4(float x);   // |sin(4 pi x)|
// x^y, for effects' own formulas.
float EffectPow(float x, float y);

// A track of a value of type T (float, D3DXVECTOR2, D3DXVECTOR3, D3DXCOLOR, EffectRect). An
// empty track (no combiner) leaves the value as it is.
template <class T>
struct EffectTrack {
  using Combiner = void (*)(T* out, const T& start, float time, float lifetime, EffectEase ease, const T& p1,
                            const T& p2);
  Combiner combine = nullptr;
  EffectEase ease = nullptr;
  T p1{};
  T p2{};

  bool IsSet() const { return combine != nullptr; }
  void Clear() { *this = EffectTrack(); }
  void Evaluate(T* out, const T& start, float time, float lifetime) const {
    if (combine) combine(out, start, time, lifetime, ease, p1, p2);
  }
};

// Combiners; t = time / lifetime. The Add and Ballistic ones take the elapsed time itself (a
// velocity or acceleration in units per second), the others the fraction of the lifetime.
void FloatLerp(float* out, const float& start, float time, float life, EffectEase ease, const float& p1, const float& p2);
void FloatAdd(float* out, const float& start, float time, float life, EffectEase ease, const float& p1, const float& p2);
// start x ease(f): f rises t / p1 while t < p1, holds 1 while t < p2, then falls (1 - t) / (1 - p2).
void FloatEnvelope(float* out, const float& start, float time, float life, EffectEase ease, const float& p1,
                   const float& p2);
void Vec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2& start, float time, float life, EffectEase ease,
              const D3DXVECTOR2& p1, const D3DXVECTOR2& p2);
void Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3& start, float time, float life, EffectEase ease,
              const D3DXVECTOR3& p1, const D3DXVECTOR3& p2);
void Vec3Add(D3DXVECTOR3* out, const D3DXVECTOR3& start, float time, float life, EffectEase ease,
             const D3DXVECTOR3& p1, const D3DXVECTOR3& p2);
// start + p1 e + p2 e^2 / 2 with e = ease(time): velocity p1, acceleration p2.
void Vec3Ballistic(D3DXVECTOR3* out, const D3DXVECTOR3& start, float time, float life, EffectEase ease,
                   const D3DXVECTOR3& p1, const D3DXVECTOR3& p2);
void ColorLerp(D3DXCOLOR* out, const D3DXCOLOR& start, float time, float life, EffectEase ease, const D3DXCOLOR& p1,
               const D3DXCOLOR& p2);
void ColorAdd(D3DXCOLOR* out, const D3DXCOLOR& start, float time, float life, EffectEase ease, const D3DXCOLOR& p1,
              const D3DXCOLOR& p2);
void ColorLerp(EffectRect* out, const EffectRect& start, float time, float life, EffectEase ease, const EffectRect& p1,
               const EffectRect& p2);
void ColorAdd(EffectRect* out, const EffectRect& start, float time, float life, EffectEase ease, const EffectRect& p1,
              const EffectRect& p2);

// Track setters: (track, first parameter, easing, combiner) and (track, first, second
// parameter, easing, combiner). A null easing is linear.
template <class T>
void SetTrack(EffectTrack<T>* track, const std::type_identity_t<T>& p1, EffectEase ease,
              typename EffectTrack<T>::Combiner combine) {
  track->combine = combine;
  track->ease = ease ? ease : EaseLinear;
  track->p1 = p1;
  track->p2 = T{};
}
template <class T>
void SetTrack(EffectTrack<T>* track, const std::type_identity_t<T>& p1, const std::type_identity_t<T>& p2,
              EffectEase ease, typename EffectTrack<T>::Combiner combine) {
  track->combine = combine;
  track->ease = ease ? ease : EaseLinear;
  track->p1 = p1;
  track->p2 = p2;
}

// Sprite-sheet frame animation over a square sheet of columns x columns cells.
struct EffectFrameAnim {
  enum Mode : int32_t { kOnce = 0, kLoop = 1, kHold = 2 };

  // frameCount 0xFFFFFFFF means columns x columns. Mode kOnce.
  EffectFrameAnim(float duration, uint32_t columns, EffectEase ease, uint32_t frameCount = 0xFFFFFFFFu,
                  uint32_t firstFrame = 0);
  // The cell shown at the time (seconds): f = ease(time / duration); frame truncate((count -
  // 0.5) f) while f <= 1; afterwards the loop's frame (kLoop), the last frame (kHold) or frame 0.
  void GetRect(EffectRect* out, float time) const;

  int32_t mode = kOnce;
  float duration;
  float cell;  // 1 / columns
  uint32_t columns;
  uint32_t frameCount;
  uint32_t firstFrame;
  EffectEase ease;
};

// The number of emissions due in the step (dt) that has just brought the elapsed time to
// `time`: 0 for interval 0; truncate(dt / interval) when dt >= interval; else 1 when time and
// time - dt lie in different interval slots.
uint32_t EmitCount(float interval, float time, float dt);
// True when the moment falls into the step: time - dt < moment <= time.
bool IsTimeReached(float moment, float time, float dt);
// The colour with its alpha byte replaced by the fog factor at the distance, from the fog of the
// frame's snapshot (exponential, squared exponential or linear); other modes return the colour
// unchanged. Called only while the snapshot's fog is valid.
uint32_t FogAlpha(uint32_t color, float distance);

// A camera shake of the running battle (kind 0); nothing outside a battle. The scaled form
// shakes 1.5 times as far.
void ShakeCamera(double duration, float amplitude);
void ShakeCameraScaled(double duration, float amplitude);

// ARGB <-> four floats 0..1, as the sprites' colour tracks convert: back to ARGB each channel
// x 255 truncated, its low byte kept.
D3DXCOLOR EffectColorFromArgb(uint32_t argb);
uint32_t EffectColorToArgb(const D3DXCOLOR& color);
// truncate(v x 255), its low byte (0 for values too large to truncate).
uint32_t EffectChannelByte(float v);
