/*
 * Keeps one copy of the installed mode hooks and calls each end hook only when it is set.
 */
#include "script/mode_hooks.h"

namespace {
SCRIPT_MODE_HOOKS Hooks;
}

void SetScriptModeHooks(const SCRIPT_MODE_HOOKS* hooks) { Hooks = hooks ? *hooks : SCRIPT_MODE_HOOKS{}; }

void ScriptMode_EndBattle() {
  if (Hooks.EndBattle) Hooks.EndBattle();
}

void ScriptMode_EndField() {
  if (Hooks.EndField) Hooks.EndField();
}
