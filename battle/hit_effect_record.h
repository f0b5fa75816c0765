// The hit effects the battle shows: the hit spawner and the motions show them through
// ShowHitEffect, which calls the effect's creator (effects/hit_effects.h) with the arguments of
// its kind and records the call (kind, position, size, last flag), so that a battle can be
// followed hit by hit. The record starts anew with every battle.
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

// Hit effect kind 1 to 11 at the position: size is kind 4's, last the flag of kinds 4 to 8
// (the other kinds take neither). Answers what the creator answers; null, recording nothing,
// for another kind.
CEffectTask* ShowHitEffect(int32_t kind, const D3DXVECTOR3& position, float size, bool last);
