#include "script/variable_dialog.h"

#include "engine/not_yet.h"

bool VariableDialog_IsOpen() { return false; }
void VariableDialog_Open() { NOT_YET("VariableDialog_Open"); }
void VariableDialog_Refresh() {}
