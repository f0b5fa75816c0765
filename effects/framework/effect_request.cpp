/*
 * Dispatches effect requests to rows of the effect-id table, or to the fallback puff, and supplies
 * the helpers those placements use. CreateEffectById bounds the id, finds its row and hands off to
 * CreateEffectWithRow. That function fills one EffectCall from the request and calls the row's
 * creator once per placement position, reusing the call between targets. The task it answers is
 * the one from the last creator call. The file also holds the listener's default Notify and the
 * preload of the common hit pictures.
 */
#include "effects/framework/effect_request.h"

#include "effects/framework/effect_id_table.h"
#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "effects/smoke_field_effects.h"

namespace {

// The pictures of the common hit effects.
const char* const kPreloaded[] = {"ball_03", "ball_05", "circle_11", "circle_10", "effect09"};

// A count with a null array, or an array with count 0, both count as having no targets.
bool HasTargets(const EffectRequest& r) { return r.targetCount != 0 && r.targetPositions; }
bool HasSource(const EffectRequest& r) { return r.sourceCount != 0 && r.sourcePositions; }

}  // namespace

bool EFFECTLISTENER::Notify(int32_t, int32_t, int32_t) { return false; }

void EffectCentroid(D3DXVECTOR3* out, const D3DXVECTOR3* positions, uint32_t count) {
  if (!out) return;
  D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
  if (!positions || count == 0) {
    *out = sum;
    return;
  }
  // Positions (0,0,0) and (2,4,6) sum to (2,4,6) and divide by 2 to give (1,2,3).
  for (uint32_t i = 0; i < count; ++i) sum += positions[i];
  *out = sum / (float)count;
}

CEffectTask* CreateEffectWithRow(const EffectRequest* request, const EffectIdRow* row) {
  if (!request || !row || !row->create) return nullptr;
  const EffectRequest& r = *request;
  EffectCall call;
  call.flag = r.flag;
  call.level = r.level;
  // Every placement needs a target; there is nothing to place without one.
  if (!HasTargets(r)) return nullptr;
  switch (row->placement) {
    case EffectPlacement::kPerTarget:
    case EffectPlacement::kPerTargetFromCaster:
    case EffectPlacement::kPerTargetThenCaster: {
      const bool fromCaster = row->placement == EffectPlacement::kPerTargetFromCaster;
      const bool thenCaster = row->placement == EffectPlacement::kPerTargetThenCaster;
      if ((fromCaster || thenCaster) && !HasSource(r)) return nullptr;
      if (fromCaster) call.source = &r.sourcePositions[0];
      CEffectTask* made = nullptr;
      // With three targets, last is true only at i = 2. made keeps only the latest creator's task,
      // so the earlier ones are not returned.
      for (uint32_t i = 0; i < r.targetCount; ++i) {
        call.position = &r.targetPositions[i];
        call.last = i + 1 == r.targetCount;
        call.argument = 0;
        made = row->create(call);
      }
      // This runs after the targets, so for kPerTargetThenCaster the caster's effect is the one
      // returned.
      if (thenCaster) {
        call.position = &r.sourcePositions[0];
        call.last = true;
        call.argument = 1;
        made = row->create(call);
      }
      return made;
    }
    case EffectPlacement::kFirstTarget:
      // last keeps its default of true here, since only one effect is made.
      call.position = &r.targetPositions[0];
      return row->create(call);
    case EffectPlacement::kCentroid: {
      D3DXVECTOR3 centre;
      EffectCentroid(&centre, r.targetPositions, r.targetCount);
      call.position = &centre;
      return row->create(call);
    }
  }
  return nullptr;
}

CEffectTask* CreateEffectById(const EffectRequest* request) {
  if (!request) return nullptr;
  // Ids 0 and above 79 are outside the table (the test on id - 1 also catches 0); every id
  // within it has its row.
  const EffectIdRow* row = request->id - 1u < kEffectIdCount ? FindEffectIdRow(request->id) : nullptr;
  if (row) return CreateEffectWithRow(request, row);
  // Without a row the puff still needs a target position; with none, nothing is made.
  if (!HasTargets(*request)) return nullptr;
  return CreateFallbackPuff(&request->targetPositions[0]);
}

void PreloadBattleEffectTextures() {
  for (const char* name : kPreloaded) GetEffectPreloadTextures().AddTexture(name, true);
}
