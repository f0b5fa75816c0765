// Thin stand-ins of the screen sprites and the billboard manager until they are built; each
// says once that it does nothing yet.
#include "engine/log.h"
#include "engine/not_yet.h"
#include "sprite/frame_services.h"


void ISprite_UpdateAll(int) { NOT_YET("ISprite_UpdateAll"); }
void ISprite_DrawAll(int) { NOT_YET("ISprite_DrawAll"); }
void BBControl_Body::Update(double, int) { NOT_YET("BBControl_Body::Update"); }
void BBControl_Body::ReleaseAll(int) { NOT_YET("BBControl_Body::ReleaseAll"); }
