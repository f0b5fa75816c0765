// The field's script commands (group 0 sub-commands 100 to 157 and 197 to 199) and the small
// field operations that only they use.
#pragma once
#include <cstdint>

class CMD_ARGS;

// Runs one field sub-command; true lets the script go on in the same frame, false yields.
bool Field_ExecCommand(uint16_t subCommand, const CMD_ARGS& args, float dt);
// Hands the field's sub-commands to the dispatcher.
void Field_InstallCommands();

// The ARGB word of the ground under the player (alpha 0xFF); black without a player.
uint32_t Field_GetGroundColor();
// The map mesh plays the named animation set from start seconds (nothing without a map).
void Field_SetMapAnime(const char* animation, double start);
// With a texture name the map scrolls the textures of that file by (u, v, w); without, the
// scene environment's general scroll vector becomes (u, v).
void Field_SetScroll(float u, float v, float w, const char* texture);
