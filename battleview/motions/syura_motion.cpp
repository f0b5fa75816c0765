/*
 * Moves the attacking unit along a fixed closed path of arcs around the point where it started,
 * while the standard attack motion runs. The same class makes each keyframe event strike only the
 * accepted target nearest to the unit. OnBegin records the start, and OnUpdate advances elapsed_
 * only on advancing frames. It places the unit at the start plus PathOffset, which is static and
 * depends only on the elapsed time and the segment tables.
 */
#include "battleview/motions/syura_motion.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_advance.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "rules/command_result.h"
#include "rules/unit_status.h"
#include "scene/view.h"

namespace {

// Per segment: the arc's base angle in quarter turns, its turn direction, and the place of its
// circle's centre in radii.
constexpr int32_t kBase[kSyuraSegments] = {3, 3, 0, 1, 2, 1, 0, 3, 2, 3, 0, 1, 2, 1, 0, 3, 2, 3, 2, 1, 1};
// kTurn gives the sign of the arc parameter for segments 2 to 18; the first two and last two
// segments do not read it.
constexpr int32_t kTurn[kSyuraSegments] = {-1, -1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1, 1, -1, -1, -1};
// Centres are given in radii, so -3 places the circle's centre 12 units along negative x.
constexpr int32_t kCentreX[kSyuraSegments] = {0,  0,  -3, -3, -3, -3, -3, -3, -3, -3, -3,
                                              -3, -3, -3, -3, -3, -3, -3, -1, -1, -1};
constexpr int32_t kCentreZ[kSyuraSegments] = {1, 1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 0, 0};

// A point of the circle of the radius, t quarter turns past the base angle, stretched on x and z.
D3DXVECTOR3 Arc(float t, int32_t base, float sx, float sz) {
  // The angle is (t + base) quarter turns; sx and sz then stretch the point into an ellipse.
  D3DXVECTOR3 p = SphericalToVector(D3DXVECTOR3(kHalfPi * t + kHalfPi * (float)base, 0.0f, kSyuraRadius));
  p.x *= sx;
  p.z *= sz;
  return p;
}

}  // namespace

SYURAMOTION::SYURAMOTION(BATTLEMAIN* battle, BTLCMD* command) : STDATTACKMOTION(battle, command) {}

const char* SYURAMOTION::GetClassName() const { return "SYURAMOTION"; }

bool SYURAMOTION::OnBegin(bool interrupt) {
  if (!STDATTACKMOTION::OnBegin(interrupt)) return false;
  elapsed_ = 0.0;
  start_ = unit_->GetPosition();
  return true;
}

D3DXVECTOR3 SYURAMOTION::PathOffset(double elapsed) {
  elapsed = std::clamp(elapsed, 0.0, kSyuraDuration);
  // The segment index and the fraction within it come from the elapsed time. For example, 1.0 s
  // gives 21 × 1.0 / 5.98 ≈ 3.51, so i is 3 and f is about 0.51.
  int32_t i = (int32_t)std::trunc(kSyuraSegments * elapsed / kSyuraDuration);
  float f = (float)(kSyuraSegments * (elapsed - kSyuraDuration * i / kSyuraSegments) / kSyuraDuration);
  // At exactly the full duration i would be 21, past the tables, so the last segment is held at
  // its end.
  if (i >= kSyuraSegments) {
    i = kSyuraSegments - 1;
    f = 1.0f;
  }
  D3DXVECTOR3 offset;
  // Segments 0 and 1 each run half a quarter turn backward, from t = 0 to -0.5 and then to -1,
  // doubled on x. Segments 19 and 20 do the same, doubled on z.
  if (i <= 1)
    offset = Arc(-(f / 2.0f + (i == 0 ? 0.0f : 0.5f)), kBase[i], 2.0f, 1.0f);
  else if (i <= 18)
    offset = Arc(f * (float)kTurn[i], kBase[i], 1.0f, 1.0f);
  else
    offset = Arc(-(f / 2.0f + (i == 19 ? 0.0f : 0.5f)), kBase[i], 1.0f, 2.0f);
  // This moves the arc from the origin onto its own circle's centre.
  offset.x += kSyuraRadius * (float)kCentreX[i];
  offset.z += kSyuraRadius * (float)kCentreZ[i];
  return offset;
}

bool SYURAMOTION::OnUpdate(const FRAMETIME& t) {
  // The base update runs on every frame, even on frames that do not advance the path.
  STDATTACKMOTION::OnUpdate(t);
  if (!IsBattleAdvance(t) || !unit_) return true;
  // Capping elapsed_ keeps the unit resting on the path's end once the dance is over.
  elapsed_ = std::min(elapsed_ + t.step, kSyuraDuration);
  unit_->SetPosition(start_ + PathOffset(elapsed_));
  return true;
}

bool SYURAMOTION::OnEvent(int32_t channel) {
  // The hit is counted before any check, so every event counts even without a command or unit.
  CountHit();
  if (!command_ || !unit_) return !IsFinished();
  const D3DXVECTOR3 here = unit_->GetPosition();
  COMMAND_RESULT* nearest = nullptr;
  float best = 0.0f;
  // Distances are straight-line; on a tie, the earlier result in the list is kept.
  for (COMMAND_RESULT* r : command_->GetResults()) {
    BATTLEUNIT* u = r && r->unit ? r->unit->GetBattleUnit() : nullptr;
    // The dancer's own result stands nearest of all and would take every strike.
    if (!u || u == unit_ || !AcceptTarget(channel, r)) continue;
    const D3DXVECTOR3 d = u->GetPosition() - here;
    const float distance = D3DXVec3Length(&d);
    if (!nearest || distance < best) {
      nearest = r;
      best = distance;
    }
  }
  if (nearest) {
    ShowResultEffects(nearest);
    // Only HIT_YES does damage and HIT_MISSED takes the other handling; any other value only shows
    // its effects.
    if (nearest->hit == HIT_YES)
      ApplyDamage(nearest);
    else if (nearest->hit == HIT_MISSED)
      ApplyOther(nearest);
  }
  return !IsFinished();
}
