// Save games as the story commands reach them.
#pragma once

// Collects the current game into the pending save (title; resume label, or the label at or
// before the script's position when null); with write it is saved into the automatic slot.
bool PushGameData(const char* title, const char* label, int write);
