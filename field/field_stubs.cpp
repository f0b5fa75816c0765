// Thin stand-ins of the field frame until it is built; each says once that it does nothing yet.
#include "engine/log.h"
#include "engine/not_yet.h"
#include "field/field_mode.h"


int Field_Frame(double, int) { NOT_YET("Field_Frame"); return 0; }
LRESULT Field_WndProc(HWND, UINT, WPARAM, LPARAM) { NOT_YET("Field_WndProc"); return 1; }
