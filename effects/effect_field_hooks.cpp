#include "effects/effect_tasks.h"
#include "field/field_effect_hooks.h"

void Effects_InstallFieldHooks() {
  FIELD_EFFECT_HOOKS hooks;
  hooks.Render = RenderEffectTasks;
  hooks.Reset = ResetEffectTasks;
  hooks.CreateHeal = CreateHealEffect;
  hooks.CreateCrossSparkle = CreateCrossSparkle;
  hooks.CreateSmoke = CreateSmokeEffect;
  SetFieldEffectHooks(&hooks);
}
