// Thin stand-ins of the field's effects until they are built; each says once that it does
// nothing yet.
#include "effects/effect_tasks.h"
#include "engine/log.h"
#include "engine/not_yet.h"

void CreateHealEffect(float, const D3DXVECTOR3*, float, float, unsigned int) { NOT_YET("CreateHealEffect"); }
void CreateCrossSparkle(float, const D3DXVECTOR3*, float, float, unsigned int) { NOT_YET("CreateCrossSparkle"); }
void* CreateSmokeEffect(float, const D3DXVECTOR3*, float, unsigned int, int) {
  NOT_YET("CreateSmokeEffect");
  return nullptr;
}
