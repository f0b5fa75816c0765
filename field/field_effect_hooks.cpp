/*
 * Forwards each field effect call to the installed hook of the same kind; while that hook is unset
 * the call does nothing, and smoke answers null.
 */
#include "field/field_effect_hooks.h"

namespace {
// Value-initialised with every pointer null, so the forwarders stay no-ops until hooks are
// installed.
FIELD_EFFECT_HOOKS Hooks;
}

void SetFieldEffectHooks(const FIELD_EFFECT_HOOKS* hooks) { Hooks = hooks ? *hooks : FIELD_EFFECT_HOOKS{}; }

void FieldEffect_Render() {
  if (Hooks.Render) Hooks.Render();
}

void FieldEffect_Reset() {
  if (Hooks.Reset) Hooks.Reset();
}

void FieldEffect_CreateHeal(float first, const D3DXVECTOR3* position, float size1, float size2, unsigned int argb) {
  if (Hooks.CreateHeal) Hooks.CreateHeal(first, position, size1, size2, argb);
}

void FieldEffect_CreateCrossSparkle(float first, const D3DXVECTOR3* position, float scale, float radius,
                                    unsigned int argb) {
  if (Hooks.CreateCrossSparkle) Hooks.CreateCrossSparkle(first, position, scale, radius, argb);
}

void* FieldEffect_CreateSmoke(float time, const D3DXVECTOR3* position, float size, unsigned int argb, int prerun) {
  return Hooks.CreateSmoke ? Hooks.CreateSmoke(time, position, size, argb, prerun) : nullptr;
}
