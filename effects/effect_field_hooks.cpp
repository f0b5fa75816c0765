#include "effects/effect_tasks.h"
#include "effects/smoke_field_effects.h"
#include "field/field_effect_hooks.h"

namespace {

// The field asks for its effects in its own terms: it keeps no heal circle or sparkle, and the
// smoke only as a handle.
void FieldHeal(float duration, const D3DXVECTOR3* position, float radius, float height, unsigned int argb) {
  CreateHealEffect(duration, position, radius, height, argb);
}

void FieldCrossSparkle(float duration, const D3DXVECTOR3* position, float radius, float height, unsigned int argb) {
  CreateCrossSparkle(duration, position, radius, height, argb);
}

void* FieldSmoke(float duration, const D3DXVECTOR3* position, float scale, unsigned int argb, int prerun) {
  return CreateSmokeEffect(duration, position, scale, argb, prerun);
}

}  // namespace

void Effects_InstallFieldHooks() {
  FIELD_EFFECT_HOOKS hooks;
  hooks.Render = RenderEffectTasks;
  hooks.Reset = ResetEffectTasks;
  hooks.CreateHeal = FieldHeal;
  hooks.CreateCrossSparkle = FieldCrossSparkle;
  hooks.CreateSmoke = FieldSmoke;
  SetFieldEffectHooks(&hooks);
}
