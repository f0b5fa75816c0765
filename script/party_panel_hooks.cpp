/*
 * Holds a copy of the installed panel hooks and forwards create, draw and delete to them; nothing
 * happens without a hook or with a null panel.
 */
#include "script/party_panel_hooks.h"

namespace {
PARTY_PANEL_HOOKS Hooks;
}

void SetPartyPanelHooks(const PARTY_PANEL_HOOKS* hooks) { Hooks = hooks ? *hooks : PARTY_PANEL_HOOKS{}; }

void* PartyPanel_Create() { return Hooks.Create ? Hooks.Create() : nullptr; }

void PartyPanel_Draw(void* panel) {
  if (panel && Hooks.Draw) Hooks.Draw(panel);
}

void PartyPanel_Delete(void* panel) {
  if (panel && Hooks.Delete) Hooks.Delete(panel);
}
