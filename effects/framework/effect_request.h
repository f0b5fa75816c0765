// Effect requests and the dispatcher: a battle motion asks for a visual effect by number. It
// fills an EffectRequest (effect id, flag, level, the source and target positions) and calls
// CreateEffectById, which looks the id up in the effect-id table (effect_id_table.h) and
// creates the effect where the row's placement says: once per target, per target from the
// caster, per target and then at the caster, once at the first target, or once at the centre of
// the targets. An id outside 1 to 79 (which has no row) gets the grey fallback puff at the first
// target.
//
// The request is the motion's listener part: the motion derives from it and hears through it
// of the effect's events. The effects here never call it.
#pragma once
#include <cstdint>

#include "platform/d3dx9/math.h"

class CEffectTask;

class EFFECTLISTENER {
 public:
  virtual ~EFFECTLISTENER() = default;
  // Two notifications no listener acts on; both answer 0.
  virtual int32_t NotifyReserved1(uint32_t, uint32_t, uint32_t) { return 0; }
  virtual int32_t NotifyReserved2(uint32_t, uint32_t, uint32_t) { return 0; }
  // Kind 0: the effect reached the target of the index; kind 1: the effect ended.
  virtual bool Notify(int32_t kind, int32_t targetIndex, int32_t parameter);
};

// Effect ids run from 1 to 79.
constexpr uint32_t kEffectIdCount = 79;

class EffectRequest : public EFFECTLISTENER {
 public:
  uint32_t id = 0;
  uint32_t flag = 0;  // 1: the large variant of the effects placed once at the first target
  int32_t level = 0;  // for the ids that take one
  uint32_t sourceCount = 0;
  const void* const* sourceUnits = nullptr;  // the battle's units, never read here
  const D3DXVECTOR3* sourcePositions = nullptr;
  uint32_t targetCount = 0;
  const void* const* targetUnits = nullptr;
  const D3DXVECTOR3* targetPositions = nullptr;
};

// Creates the effect of the request and answers the effect made last (for per-target ids the
// one of the last target, or the one at the caster): null when nothing was made, as for a
// request without the targets its placement needs (or without the caster position the caster
// placements start from).
CEffectTask* CreateEffectById(const EffectRequest* request);

// The mean of count consecutive positions (the origin for none).
void EffectCentroid(D3DXVECTOR3* out, const D3DXVECTOR3* positions, uint32_t count);

// Keeps the pictures of the common hit effects loaded until the effects are reset, so that the
// first hit of a battle does not wait for them. The battle calls it when it starts.
void PreloadBattleEffectTextures();
