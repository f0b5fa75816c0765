/*
 * Builds direction-suffixed animation labels for an extended billboard and decides which suffix
 * the current view calls for. The view-angle rotation matrix is cached and rebuilt only when the
 * angle's bits change, and the projection runs at most once per render frame. m_Current holds the
 * last computed direction and m_Applied the one whose label was last handed out, which keep mode
 * compares.
 */
#include "sprite/direction_controller.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/math_util.h"
#include "sprite/bbrender_param.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

// The NaN angle makes the first UpdateDirection see a change, and the frame one behind the current
// count keeps that first call from being skipped.
DirectionController::DirectionController() : m_SeenViewAngle(GetNaN()), m_FrameSeen(GetRenderFrameCount() - 1) {
  m_Buffer.reserve(64);
  D3DXMatrixIdentity(&m_View);
}

const char* DirectionController::MakeLabel(const char* label, int32_t index, int32_t mode) {
  if (!m_Billboard || !label) {
    m_Buffer.clear();
    return m_Buffer.c_str();
  }
  if (mode < 0) mode = m_Billboard->GetDirectionMode();
  (void)mode;
  char number[16];
  std::snprintf(number, sizeof number, "%dA", index);
  m_Buffer.assign(label);
  m_Buffer += number;
  return m_Buffer.c_str();
}

int32_t DirectionController::GetDirectionMode(const char* label) {
  if (!m_Billboard || !label) return BILLEXTEND_MODE_NONE;
  // MakeLabel overwrites m_Buffer, which the caller's label may point into, so the text is copied
  // first.
  const std::string base = label;  // the label may be the buffer itself
  auto exists = [&](int32_t index) { return BillExtend::BaseIsExistAnime(m_Billboard, MakeLabel(base.c_str(), index, 0)); };
  // Example: a billboard with "walk0A", "walk2A" and "walk4A" is in eight-direction mode; with
  // only "walk1A" and "walk3A" it is in four.
  if (exists(0) && exists(2) && exists(4)) return BILLEXTEND_MODE_EIGHT;
  if (exists(1) && exists(3)) return BILLEXTEND_MODE_FOUR;
  return BILLEXTEND_MODE_NONE;
}

const char* DirectionController::GetCurrentLabel(const char* label, int32_t mode) {
  return MakeLabel(label, m_Current.index, mode);
}

int32_t DirectionController::UpdateDirection(BillExtendLabel* record, bool keep) {
  if (!m_Billboard) return 0;
  bool changed = !keep || !(m_Applied == m_Current);
  const float a = m_Billboard->GetViewAngle();
  // Comparing bits instead of values lets a NaN angle count as unchanged once stored, where ==
  // would report a change on every call.
  if (std::memcmp(&a, &m_SeenViewAngle, sizeof a) != 0) {
    m_SeenViewAngle = a;
    changed = true;
    D3DXMatrixRotationY(&m_View, kPi - a);
  }
  const uint32_t frame = GetRenderFrameCount();
  // The same frame with nothing changed returns 0 at once, without projecting again.
  if (frame == m_FrameSeen && !changed) return 0;
  m_FrameSeen = frame;

  D3DXVECTOR3 p, ahead, f;
  m_Billboard->GetRenderPosition(&p);
  const D3DXVECTOR3 unit(1, 0, 0);
  D3DXVECTOR4 turned;
  D3DXVec3Transform(&turned, &unit, &m_View);
  f = D3DXVECTOR3(turned.x, turned.y, turned.z);
  ahead = p + f;
  D3DXVECTOR3 cp, ca;
  BBRenderParam* params = GetSharedDrawParams();
  params->RenderToClient(&cp, &p);
  params->RenderToClient(&ca, &ahead);
  // Client y grows downward: an angle of pi/2 points down the screen.
  const float angle = std::fmod(std::atan2(ca.y - cp.y, ca.x - cp.x), 2 * kPi);
  AngleToDirection(&m_Current, angle);
  if (record) record->mirror = m_Current.mirror;
  // In keep mode only a direction different from the label last handed out is reported as a
  // change.
  if (keep) return m_Applied == m_Current ? 0 : 1;
  return 1;
}

bool DirectionController::AngleToDirection(BillDirection* out, float angle) {
  BillDirection d{-1, 0};
  bool ok = false;
  const int32_t mode = m_Billboard ? m_Billboard->GetDirectionMode() : BILLEXTEND_MODE_NONE;
  // Before any frame is captured the projection gives no angle: the direction of angle 0.
  if (!std::isfinite(angle)) angle = 0.0f;
  if (mode == BILLEXTEND_MODE_EIGHT) {
    // The pi/8 shift centres each eighth on its direction. Example: pi/2 (down) gives 8.5, index
    // 0; -pi/2 (up) gives 4.5, index 4; 0 (right) gives 6.5, index 6, drawn as index 2 mirrored.
    const int32_t n = (int32_t)((3 * kPi / 2 + angle + kPi / 8) / (kPi / 4));
    d.index = n % 8;
    ok = true;
  } else if (mode == BILLEXTEND_MODE_FOUR) {
    // Example: pi/4 gives 3.5, so n is 3 and the index 7, drawn as index 1 mirrored; -3pi/4 gives
    // 1.5, index 3.
    const int32_t n = (int32_t)((3 * kPi / 2 + angle) / (kPi / 2));
    d.index = 2 * (n % 4) + 1;
    ok = true;
  }
  // Indices 5 to 7 reuse the labels of 3 to 1, drawn mirrored.
  if (ok && d.index > 4) {
    d.mirror = 1;
    d.index = 8 - d.index;
  }
  if (out) *out = d;
  return ok;
}

const char* DirectionController::GetDirectedLabel(BillExtendLabel* record, bool, uint32_t, double) {
  if (!m_Billboard || !record || m_Current.index < 0) return nullptr;
  // Remembered so that a later UpdateDirection in keep mode can tell whether this label is still
  // right.
  m_Applied = m_Current;
  return MakeLabel(record->label.c_str(), m_Current.index, m_Billboard->GetDirectionMode());
}

void DirectionController::ApplyAngle() {
  if (!m_Billboard) return;
  float a = m_Angle + m_AngleOffset;
  const int32_t mode = m_Billboard->GetDirectionMode();
  // Seen from behind (indices 3 to 6), the offset turns the other way.
  if ((mode == BILLEXTEND_MODE_FOUR || mode == BILLEXTEND_MODE_EIGHT) && m_Current.index > 2 && m_Current.index <= 6)
    a = m_Angle + (2 * kPi - m_AngleOffset);
  BillExtend::BaseSetAngle(m_Billboard, a);
}

void DirectionController::SetAngles(float angle, float offset) {
  m_Angle = angle;
  m_AngleOffset = offset;
  ApplyAngle();
}

// Forgetting the applied direction makes the next UpdateDirection in keep mode report a change, so
// a directed label is fetched for the new animation.
void DirectionController::OnSetAnime(const char*, uint32_t, double) { m_Applied = BillDirection{-1, 0}; }
