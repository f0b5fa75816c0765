// Registers the program's menus, accelerators and dialog templates with the window layer.
#pragma once

void RegisterProgramResources();
