// Thin stand-ins of the billboard manager until it is built; each says once that it does
// nothing yet.
#include "engine/log.h"
#include "engine/not_yet.h"
#include "sprite/frame_services.h"


void BBControl_Body::Update(double, int) { NOT_YET("BBControl_Body::Update"); }
void BBControl_Body::ReleaseAll(int) { NOT_YET("BBControl_Body::ReleaseAll"); }
