// The game modes that live above the script machine (the field, the battle) and that the game
// reset must end. The script library does not link them; the program installs these hooks at
// start-up. A hook left unset behaves as when its mode is not running: the reset has nothing
// to end.
#pragma once

struct SCRIPT_MODE_HOOKS {
  void (*EndBattle)() = nullptr;
  void (*EndField)() = nullptr;
};

// Installs the hooks (copied); null removes them.
void SetScriptModeHooks(const SCRIPT_MODE_HOOKS* hooks);

// Ends the battle / the field through their hooks; nothing without one.
void ScriptMode_EndBattle();
void ScriptMode_EndField();
