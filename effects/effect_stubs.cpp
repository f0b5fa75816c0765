// Thin stand-ins of the effect tasks until they are built; each says once that it does
// nothing yet.
#include "effects/effect_tasks.h"
#include "engine/log.h"

#define NOT_YET(name)                                    \
  do {                                                   \
    static bool said = false;                            \
    if (!said) WriteLog("%s: not available yet.", name); \
    said = true;                                         \
  } while (0)

void ResetEffectTasks() { NOT_YET("ResetEffectTasks"); }
void SetEffectFrameTime(float) { NOT_YET("SetEffectFrameTime"); }
void InitEffectTasks() { NOT_YET("InitEffectTasks"); }
void RenderEffectTasks() { NOT_YET("RenderEffectTasks"); }
