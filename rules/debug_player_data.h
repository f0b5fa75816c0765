// The developer's command set over the party: fills the stocks, changes membership, levels and
// gems, switches the free-use switches, and prints party overviews as message text (one
// Party_ShowMessageText call per line). Scripts reach it through a command of group 0, which
// passes 0 for an absent sub-command and INT32_MIN for an absent argument.
#pragma once
#include <cstdint>

// The magic that sub-commands 9 and 11 use.
constexpr int32_t DEBUG_MAGIC_ID = 19;

// Sub-commands 1 to 21 answer true (whatever they achieved) and log that they were processed;
// 0 does nothing and answers false; any other number is logged as strange and answers false.
bool DebugPlayerData(int32_t command, int32_t a, int32_t b, int32_t c);
