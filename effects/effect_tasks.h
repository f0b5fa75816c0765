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

// Installs the field's effect hooks (field/field_effect_hooks.h): the render pass, the reset and
// the field's effects (effects/smoke_field_effects.h). The program calls it at start-up.
void Effects_InstallFieldHooks();
