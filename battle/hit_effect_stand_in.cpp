/*
 * Gives each of the eleven hit effect creators a body that adds its kind, position, size and last
 * flag to a list kept in this file and returns null, so no effect task is made. Kinds that take no
 * size record 0, and kinds that take no flag record false. GetHitEffectCalls reads the list in
 * call order until ClearHitEffectCalls empties it.
 */
#include "battle/hit_effect_stand_in.h"

namespace {

std::vector<HITEFFECT_CALL> Calls;

CEffectTask* Record(int32_t kind, const D3DXVECTOR3* position, float size, bool last) {
  // A null position is recorded as the origin instead of being dereferenced.
  Calls.push_back({kind, position ? *position : D3DXVECTOR3(0.0f, 0.0f, 0.0f), size, last});
  return nullptr;
}

}  // namespace

const std::vector<HITEFFECT_CALL>& GetHitEffectCalls() { return Calls; }
void ClearHitEffectCalls() { Calls.clear(); }

CEffectTask* CreateHitEffect1(const D3DXVECTOR3* p) { return Record(1, p, 0.0f, false); }
CEffectTask* CreateHitEffect2(const D3DXVECTOR3* p) { return Record(2, p, 0.0f, false); }
CEffectTask* CreateHitEffect3(const D3DXVECTOR3* p) { return Record(3, p, 0.0f, false); }
CEffectTask* CreateHitEffect4(const D3DXVECTOR3* p, float size, bool last) { return Record(4, p, size, last); }
CEffectTask* CreateHitEffect5(const D3DXVECTOR3* p, bool last) { return Record(5, p, 0.0f, last); }
CEffectTask* CreateHitEffect6(const D3DXVECTOR3* p, bool last) { return Record(6, p, 0.0f, last); }
CEffectTask* CreateHitEffect7(const D3DXVECTOR3* p, bool last) { return Record(7, p, 0.0f, last); }
CEffectTask* CreateHitEffect8(const D3DXVECTOR3* p, bool last) { return Record(8, p, 0.0f, last); }
CEffectTask* CreateHitEffect9(const D3DXVECTOR3* p) { return Record(9, p, 0.0f, false); }
CEffectTask* CreateHitEffect10(const D3DXVECTOR3* p) { return Record(10, p, 0.0f, false); }
CEffectTask* CreateHitEffect11(const D3DXVECTOR3* p) { return Record(11, p, 0.0f, false); }
