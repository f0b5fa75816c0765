/*
 * Hands the program's resource table to the window layer for registration.
 */
#include "app/app_resources.h"

#include "resources/karvo2_resources.h"

void RegisterProgramResources() { Win32_RegisterResources(&karvo_resources::kTable); }
