// The developer's list of script variables that typing "checkvar" opens while the story runs
// in a window, as the story frame reaches it.
#pragma once
#include <vector>

#include "platform/win32/types.h"

bool VariableDialog_IsOpen();
// Opens the list modeless beside the main window.
void VariableDialog_Open();
// Makes an open list show the variables' current values (sends it WM_USER).
void VariableDialog_Refresh();
// The open list's window, or null.
HWND VariableDialog_Window();
// The list's dialog procedure.
INT_PTR VariableDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Reads "script\variable.txt" as opening the list does: the names of variables 0, 1, 2, ... in
// order (empty without the file), kept until the next read or VariableDialog_ReleaseNames.
const std::vector<const char*>& VariableDialog_ReadNames();
void VariableDialog_ReleaseNames();
