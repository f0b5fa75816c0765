// The effect system's entry points as the application frame, the scene base and the field call
// them. The task list and its walks are in effects/framework/effect_task.h, the render pass in
// effects/framework/effect_render.cpp.
#pragma once

// Deletes every effect task, releases the preloaded effect pictures and the screen copy (the
// end of the field, program shut-down).
void ResetEffectTasks();
// Stores the step of the next update walk (the frame's clamped step, 0 while paused).
void SetEffectFrameTime(float step);
// ResetEffectTasks, then updating and drawing enabled (the scene base finalising a scene).
void InitEffectTasks();
// Updates every task once with the stored step and draws the layers; inside the scene.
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
