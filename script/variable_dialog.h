// The developer's list of script variables that typing "checkvar" opens while the story runs
// in a window, as the story frame reaches it.
#pragma once

bool VariableDialog_IsOpen();
// Opens the list modeless beside the main window.
void VariableDialog_Open();
// Makes an open list show the variables' current values (sends it WM_USER).
void VariableDialog_Refresh();
