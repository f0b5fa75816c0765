// The program's entry, start-up, main loop and shut-down.
#pragma once
#include "engine/app_state.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// The Linux entry: the first argument, when given, is the program folder; then WinMain.
int ProgramMain(int argc, char** argv);
