/*
 * Forwards each hit effect of kinds 1 to 11 to its creator with only the arguments that kind
 * takes. It then adds one record per forwarded call to a list kept in this file, which
 * ClearHitEffectCalls empties.
 */
#include "battle/hit_effect_record.h"

#include "effects/hit_effects.h"

namespace {

std::vector<HITEFFECT_CALL> Calls;

}  // namespace

const std::vector<HITEFFECT_CALL>& GetHitEffectCalls() { return Calls; }
void ClearHitEffectCalls() { Calls.clear(); }

CEffectTask* ShowHitEffect(int32_t kind, const D3DXVECTOR3& position, float size, bool last) {
  const bool sized = kind == 4, flagged = kind >= 4 && kind <= 8;
  const D3DXVECTOR3* p = &position;
  CEffectTask* made = nullptr;
  switch (kind) {
    case 1: made = CreateHitEffect1(p); break;
    case 2: made = CreateHitEffect2(p); break;
    case 3: made = CreateHitEffect3(p); break;
    case 4: made = CreateHitEffect4(p, size, last); break;
    case 5: made = CreateHitEffect5(p, last); break;
    case 6: made = CreateHitEffect6(p, last); break;
    case 7: made = CreateHitEffect7(p, last); break;
    case 8: made = CreateHitEffect8(p, last); break;
    case 9: made = CreateHitEffect9(p); break;
    case 10: made = CreateHitEffect10(p); break;
    case 11: made = CreateHitEffect11(p); break;
    default: return nullptr;
  }
  // The record is written after the creator runs. Size is kept only for kind 4 and last only for
  // kinds 4 to 8, so kind 5 called with size 2.5 and last true records size 0 and last true.
  Calls.push_back({kind, position, sized ? size : 0.0f, flagged && last});
  return made;
}
