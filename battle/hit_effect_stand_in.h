// Stand-in of the eleven hit effects (CreateHitEffect1 to CreateHitEffect11) until the effects
// build them: each creator records its call (kind, position, size, last flag) and creates
// nothing, so that the battle's hit spawner and the motions can be followed hit by hit. The
// hit effects' own header replaces this one.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3dx9/math.h"

class CEffectTask;

struct HITEFFECT_CALL {
  int32_t kind;
  D3DXVECTOR3 position;
  float size;  // kind 4 only; 0 otherwise
  bool last;   // kinds 4 to 8 only; false otherwise
};

// Every call since the last clear, in order.
const std::vector<HITEFFECT_CALL>& GetHitEffectCalls();
void ClearHitEffectCalls();

CEffectTask* CreateHitEffect1(const D3DXVECTOR3* position);
CEffectTask* CreateHitEffect2(const D3DXVECTOR3* position);
CEffectTask* CreateHitEffect3(const D3DXVECTOR3* position);
CEffectTask* CreateHitEffect4(const D3DXVECTOR3* position, float size, bool last);
CEffectTask* CreateHitEffect5(const D3DXVECTOR3* position, bool last);
CEffectTask* CreateHitEffect6(const D3DXVECTOR3* position, bool last);
CEffectTask* CreateHitEffect7(const D3DXVECTOR3* position, bool last);
CEffectTask* CreateHitEffect8(const D3DXVECTOR3* position, bool last);
CEffectTask* CreateHitEffect9(const D3DXVECTOR3* position);
CEffectTask* CreateHitEffect10(const D3DXVECTOR3* position);
CEffectTask* CreateHitEffect11(const D3DXVECTOR3* position);
