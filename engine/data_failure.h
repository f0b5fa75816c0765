// The end of a game that cannot go on because a file it needs did not load: no start script,
// no title screen, no field map. Rather than leaving the player before a black window, the game
// says which file is missing or damaged, in the log and in a message box, and ends as when its
// start script ends (the main window is destroyed and the main loop takes the quit message).
#pragma once

// Why the file at the game path could not be used, judged from the file alone: "not found",
// "empty", or `otherwise` when the file is there and holds bytes (the loader found them
// unusable; its own log line says more).
const char* DataFailure_Reason(const char* path, const char* otherwise);

// The game cannot go on without the file at the game path: logs "data: cannot go on without
// "PATH": REASON" once, shows an error box naming the file (relative to the program folder)
// and the reason, owned by the main window, and ends the program. Only the first call of a run
// acts; later ones (a frame after the first) do nothing.
void DataFailure_Stop(const char* path, const char* reason);

// Whether DataFailure_Stop has ended this run.
bool DataFailure_Stopped();
