// The effect-task system as the application frame and the scene base call it.
#pragma once

void ResetEffectTasks();
void SetEffectFrameTime(float step);
void InitEffectTasks();
void RenderEffectTasks();

// Effects that the field starts. Colours are ARGB.
struct D3DXVECTOR3;
void CreateHealEffect(float first, const D3DXVECTOR3* position, float size1, float size2, unsigned int argb);
void CreateCrossSparkle(float first, const D3DXVECTOR3* position, float scale, float radius, unsigned int argb);
// With prerun set the effect system first runs up to time (1.0 s for 0) so that the smoke
// starts in full flow. Answers the effect's handle (none while the effects are stand-ins).
void* CreateSmokeEffect(float time, const D3DXVECTOR3* position, float size, unsigned int argb, int prerun);

// Installs the field's effect hooks (field/field_effect_hooks.h) with the effects above; the
// program calls it at start-up.
void Effects_InstallFieldHooks();
