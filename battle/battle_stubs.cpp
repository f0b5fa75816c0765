// Thin stand-ins of the battle until it is built; each says once that it does nothing yet.
#include "battle/battle_mode.h"
#include "engine/log.h"

#define NOT_YET(name)                                    \
  do {                                                   \
    static bool said = false;                            \
    if (!said) WriteLog("%s: not available yet.", name); \
    said = true;                                         \
  } while (0)

bool BattleFrame(double) { NOT_YET("BattleFrame"); return true; }
LRESULT BattleWindowMessage(HWND, UINT, WPARAM, LPARAM) { NOT_YET("BattleWindowMessage"); return 1; }
