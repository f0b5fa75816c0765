// The effect-id table: for every battle effect id, where CreateEffectById places the effect
// and the creator it calls. A row's creator is a small adapter that hands the call's position
// and the arguments its effect takes to the effect's own creator (declared in the effect's
// file). Every id from 1 to 79 has its row here and its creator in its own file; only ids
// outside that range get the fallback puff.
#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/framework/effect_request.h"

enum class EffectPlacement : uint8_t {
  kPerTarget,            // at every target; the last flag only at the last one
  kPerTargetFromCaster,  // as kPerTarget, with the first source position as well
  kPerTargetThenCaster,  // as kPerTarget with argument 0, then at the first source with argument 1
                         // and the last flag: that one is answered
  kFirstTarget,          // once, at the first target, with the request's flag
  kCentroid,             // once, at the centre of all targets
};

// What a row's creator is called with.
struct EffectCall {
  const D3DXVECTOR3* position = nullptr;  // the target, the first target, the centre or the caster
  const D3DXVECTOR3* source = nullptr;    // the first source, for kPerTargetFromCaster
  bool last = true;                       // the effect plays its sounds
  uint32_t flag = 0;                      // the request's flag
  int32_t level = 0;                      // the request's level
  int32_t argument = 0;                   // kPerTargetThenCaster: 0 at a target, 1 at the caster
};

using EffectCreator = CEffectTask* (*)(const EffectCall& call);

struct EffectIdRow {
  uint32_t id;
  EffectPlacement placement;
  EffectCreator create;
};

// The rows, ascending by id.
const EffectIdRow* GetEffectIdTable(size_t* count);
// The row of the id, null when it has none.
const EffectIdRow* FindEffectIdRow(uint32_t id);

// The placement and creation of one row for a request; CreateEffectById does this with the
// id's row.
CEffectTask* CreateEffectWithRow(const EffectRequest* request, const EffectIdRow* row);
