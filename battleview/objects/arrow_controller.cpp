/*
 * Gives arrows a sixteen-direction mode when the billboard has an animation named by the label
 * plus "08". In that mode the facing comes from the arrow's movement on screen rather than from
 * the view angle. Sub-steps within each direction are shown by rolling the billboard about z.
 * Otherwise each method defers to DirectionController. UpdateDirection keeps the last screen point
 * and turns movement into an angle; AngleToDirection maps the angle to an index, a mirror and a
 * tilt, and ApplyAngle picks the billboard angle by index.
 */
#include "battleview/objects/arrow_controller.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/math_util.h"
#include "sprite/bbrender_param.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
// Screen moves shorter than this keep the previous direction.
constexpr float kShortestMove = 1.1920929e-06f;

}  // namespace

int32_t ARROWCONTROLLER::GetDirectionMode(const char* label) {
  if (!m_Billboard || !label) return BILLEXTEND_MODE_NONE;
  const std::string probe = std::string(label) + "08";
  if (BillExtend::BaseIsExistAnime(m_Billboard, probe.c_str())) return ARROW_MODE_SIXTEEN;
  return DirectionController::GetDirectionMode(label);
}

const char* ARROWCONTROLLER::MakeLabel(const char* label, int32_t index, int32_t mode) {
  // A negative mode means the billboard's own mode is used.
  if (m_Billboard && label && mode < 0) mode = m_Billboard->GetDirectionMode();
  if (!m_Billboard || !label || mode != ARROW_MODE_SIXTEEN) return DirectionController::MakeLabel(label, index, mode);
  char number[16];
  // For example, label "arrow" with index 3 gives "arrow03". The pointer stays valid only until
  // m_Buffer is next changed.
  std::snprintf(number, sizeof number, "%02d", (int)index);
  m_Buffer.assign(label);
  m_Buffer += number;
  return m_Buffer.c_str();
}

int32_t ARROWCONTROLLER::UpdateDirection(BillExtendLabel* record, bool keep) {
  if (!m_Billboard) return 0;
  BBRenderParam* params = GetSharedDrawParams();
  D3DXVECTOR3 p, screen;
  // The first call only records the screen point and leaves the direction to the base.
  if (!hasPoint_) {
    m_Billboard->GetRenderPosition(&p);
    params->RenderToClient(&point_, &p);
    hasPoint_ = true;
    return DirectionController::UpdateDirection(record, keep);
  }
  bool changed = !keep || !(m_Applied == m_Current);
  const float a = m_Billboard->GetViewAngle();
  // The comparison is bitwise, so any change in the angle's bits counts as a change.
  if (std::memcmp(&a, &m_SeenViewAngle, sizeof a) != 0) {
    m_SeenViewAngle = a;
    changed = true;
  }
  const uint32_t frame = GetRenderFrameCount();
  // Without a change, the work runs at most once per render frame.
  if (frame == m_FrameSeen && !changed) return 0;
  m_FrameSeen = frame;
  m_Billboard->GetRenderPosition(&p);
  params->RenderToClient(&screen, &p);
  const float dx = screen.x - point_.x;
  const float dy = screen.y - point_.y;
  if (std::sqrt(dx * dx + dy * dy) >= kShortestMove) {
    point_ = screen;
    // atan2 is wrapped into [0, 2π) and shifted by π.
    const float angle = WrapFloat(std::atan2(dy, dx), 0.0f, kTwoPi) + kPi;
    AngleToDirection(&m_Current, angle);
    if (record) record->mirror = m_Current.mirror;
  }
  if (keep) return m_Applied == m_Current ? 0 : 1;
  return 1;
}

bool ARROWCONTROLLER::AngleToDirection(BillDirection* out, float angle) {
  if (!m_Billboard || m_Billboard->GetDirectionMode() != ARROW_MODE_SIXTEEN)
    return DirectionController::AngleToDirection(out, angle);
  // Steps are 1/160 turn. For example, a move along screen +x gives an angle of π, so steps is 205
  // and n is 45. That gives index 4, tilt 0 and no mirror.
  float steps = (3.0f * kPi / 2.0f + angle + kPi / 16.0f) / (kPi / 80.0f);
  if (!std::isfinite(steps) || steps < 0.0f) steps = 0.0f;
  const int32_t n = (int32_t)std::fmod(std::trunc(steps), 160.0f);
  // The tilt runs from +5 to -4 sub-steps of 2π/160 around the direction's centre.
  float tilt = (kTwoPi / 160.0f) * (float)(5 - n % 10);
  BillDirection d;
  d.index = n / 10;
  // Indexes 9 to 15 become mirrored 7 to 1, with the tilt reversed.
  d.mirror = d.index > 8 ? 1 : 0;
  if (d.mirror) {
    d.index = 16 - d.index;
    tilt = -tilt;
  }
  m_Billboard->SetRotation(D3DXVECTOR3(0.0f, 0.0f, tilt));
  if (out) *out = d;
  return true;
}

void ARROWCONTROLLER::ApplyAngle() {
  if (!m_Billboard || m_Billboard->GetDirectionMode() != ARROW_MODE_SIXTEEN) {
    DirectionController::ApplyAngle();
    return;
  }
  const int32_t index = m_Current.index;
  // Indexes 5 to 12 take 2π minus the offset plus the angle; the others take the angle plus the
  // offset.
  const float a = (index >= 5 && index <= 12) ? kTwoPi - m_AngleOffset + m_Angle : m_Angle + m_AngleOffset;
  BillExtend::BaseSetAngle(m_Billboard, a);
}
