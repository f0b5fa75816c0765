// Thin stand-ins of the effect tasks until they are built; each says once that it does
// nothing yet.
#include "effects/effect_tasks.h"
#include "engine/log.h"
#include "engine/not_yet.h"


void ResetEffectTasks() { NOT_YET("ResetEffectTasks"); }
void SetEffectFrameTime(float) { NOT_YET("SetEffectFrameTime"); }
void InitEffectTasks() { NOT_YET("InitEffectTasks"); }
void RenderEffectTasks() { NOT_YET("RenderEffectTasks"); }
