// Hooks for tests that simulate a new run inside one test process. The game never calls them.
#pragma once

// Makes the next WriteLog behave as the first line of a run (it empties the log file).
void Log_ResetRun();
// Forgets the program folder, its prefix and the pack set, so that the next file operation
// works on the platform's current program folder and scans the packs again.
void FileLayer_Reset();
