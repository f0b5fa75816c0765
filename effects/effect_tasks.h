// The effect-task system as the application frame and the scene base call it.
#pragma once

void ResetEffectTasks();
void SetEffectFrameTime(float step);
void InitEffectTasks();
void RenderEffectTasks();
