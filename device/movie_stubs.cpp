// Thin stand-ins of the movie players until they are built: no movie ever plays.
#include "device/movie.h"

BOOL DSMovie_IsPlaying() { return FALSE; }
BOOL DSMovie9_IsPlaying() { return FALSE; }
void DSMovie_Close() {}
void DSMovie9_Close() {}
void DSMovie_OnGraphEvent(HWND) {}
void DSMovie9_OnGraphEvent(HWND) {}
