// Thin stand-ins of the script-driven screens until they are built: each says once in the log
// that it does nothing yet.
#include "engine/not_yet.h"
#include "script/story.h"

// No status screen is open before it is built.
void Status_End() {}

int Status_Frame(double) { NOT_YET("Status_Frame"); return 0; }
LRESULT Status_WndProc(HWND, UINT, WPARAM, LPARAM) { NOT_YET("Status_WndProc"); return 1; }
