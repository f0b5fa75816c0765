// Group 0 of the native commands: the sub-command number (argument 0, read as 16 bits) selects
// a system, field, screen, battle or party command whose own arguments begin at argument 1.
// A sub-command without an entry does nothing and answers true.
#pragma once
#include <cstdint>

#include "script/native_commands.h"

bool ExecSystemCommand(uint16_t subCommand, const CMD_ARGS& args, float dt);
