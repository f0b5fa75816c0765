// Stand-in of the battle command manager (BTLCMDMANAGER) until it is built: its camera switch,
// which is on except while a command whose visual record has flag 0x20 runs, so that walks do
// not move the camera during such a command. Without a command manager it is always on. The
// command manager replaces this header.
#pragma once

class BATTLEMAIN;

inline bool IsBattleCameraSwitchOn(BATTLEMAIN*) { return true; }
