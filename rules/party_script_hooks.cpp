/*
 * Holds one copy of the installed hooks and forwards each party call to it; a missing hook does
 * nothing or answers false.
 */
#include "rules/party_script_hooks.h"

namespace {

PARTY_SCRIPT_HOOKS g_hooks;

}  // namespace

void SetPartyScriptHooks(const PARTY_SCRIPT_HOOKS* hooks) { g_hooks = hooks ? *hooks : PARTY_SCRIPT_HOOKS(); }

void Party_SetVar(uint32_t index, uint32_t value) {
  if (g_hooks.SetVar) g_hooks.SetVar(index, value);
}

bool Party_ShowMessageText(const char* text) { return g_hooks.ShowMessageText && g_hooks.ShowMessageText(text ? text : ""); }
